// The start-of-document escape batch and the JCLHeader block it carries.
#include <cstdint>
#include <cstring>

#include "cddd/cddd.h"
#include "docevent.h"
#include "docmon/docmon.h"
#include "jobheader/jobheader.h"
#include "nondev/nondev.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "util/qmlib.h"

namespace {

// These ids are passed to docEvent_Value or CoreDDM_GetValueEx, so the fax tests below read the
// record's own DEVMODE and printer data.
constexpr WORD kFaxSendSheet = 376, kFaxOneJob = 379, kFaxRecipients = 380, kFaxSheetOnly = 381;
constexpr WORD kMonitorHeader = 1333;
constexpr DWORD kItemFlags = 26;
constexpr DWORD kFlagFollowLocale = 0x400000;

// The job's fax address list: the record's own, else the printer's stored
// one (a new global block, DeleteFaxAddressInfo frees it); its size into
// *size.
BYTE* faxAddresses(DocEventData* d, DWORD* size) {
  WORD count = 0;
  BYTE* list = d->faxAddress
                   ? CreateFaxAddressInfoFromMem(d->hPrinter, 0, d->faxAddressSize, d->faxAddress, &count)
                   : CreateFaxAddressInfoFromMem(d->hPrinter, 0, 0, nullptr, &count);
  *size = list ? FaxAddressSize(count) : 0;
  // A null list leaves *size at 0, so callers test the pointer before they send or walk it.
  return list;
}

}  // namespace

// *recipients is written before the test, because the header builder needs the number for its
// single slot even when the answer is FALSE. One recipient answers FALSE too: one slot is then
// enough either way.
BOOL docEvent_FaxPerRecipient(DocEventData* d, WORD* recipients) {
  *recipients = (WORD)docEvent_Value(d, kFaxRecipients, DDMT_WORD);
  // Only when the graphics DLL sends the job once per recipient (a send
  // sheet with the document, setting 379 = 0); otherwise it sends the job
  // once, with the header of slot 0, which must then name every recipient.
  return docEvent_Value(d, kFaxOneJob, DDMT_WORD) == 0 && *recipients >= 2 &&
         docEvent_Value(d, kFaxSendSheet, DDMT_WORD) == 1 &&
         CoreDDM_GetValueEx(d->devmode, d->printerData, kFaxSheetOnly, DDMT_WORD) != 1;
}

// Returns 1 when the block was built and also when none was needed or possible, so the caller
// tests jclHeader to learn whether there is one. Only a header that fails or does not fit gives
// -1.
INT __GetJCLHeader_StartDocPost(HANDLE hPrinter, HDC hdc) {
  DocEventData* d = __GetDocEventData(hPrinter);
  if (!d) return 1;
  if (docEvent_Value(d, kMonitorHeader, DDMT_BOOL) != 1) return 1;
  DWORD isFax = 0;
  if (docEvent_Escape(hdc, ESC_GETISFAX, nullptr, 0, &isFax, sizeof isFax) <= 0) return 1;
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return 1;

  KovlHeaderParams params{};
  params.pDevmode = d->devmode;
  params.pPrinterData = d->printerData;
  params.pDocumentName = d->docName;
  params.dwHardCodeCommands = 1;
  params.hPrinter = hPrinter;

  const bool fax = isFax && docEvent_Value(d, DDMID_JOB_TYPE, DDMT_WORD) == 5;
  WORD recipients = 0;
  const bool perRecipient = docEvent_FaxPerRecipient(d, &recipients);
  const bool oneForAll = !perRecipient;
  // With 3 recipients this is 3 slots when the job is sent once per recipient, otherwise 1. No
  // recipients gives 0 and skips the block; a job that is no fax has 1.
  const DWORD count = fax ? (oneForAll ? (recipients ? 1 : 0) : recipients) : 1;
  DWORD listSize = 0;
  BYTE* list = fax ? faxAddresses(d, &listSize) : nullptr;
  const INT slotSize = kovl_bufferSizeHead(cddd->pPrimary, cddd->pCompanion);

  INT result = 1;
  BYTE* block = nullptr;
  // A fax job without recipients or without their list has no header of its
  // own here; the graphics DLL then writes the header itself.
  if (count && (!fax || list) && slotSize > 4) {
    const uint64_t S = (uint64_t)slotSize;
    // The layout is 16 bytes of head, count slots of S bytes, then one 4-byte offset per slot. For
    // 2 slots of 1000 bytes 2024 bytes are sent and 2032 allocated. The 64-bit sums cannot wrap
    // before the test against the DWORD size.
    const uint64_t room = (uint64_t)count * (S + 8) + 16;
    const uint64_t sent = (uint64_t)count * (S + 4) + 16;
    if (sent <= 0xFFFFFFFFu) block = (BYTE*)GlobalAlloc(GPTR, (SIZE_T)room);
    if (block) {
      const JclHeaderHead head{count, (DWORD)S, 0, 0};
      std::memcpy(block, &head, sizeof head);
      BYTE* offsets = block + 16 + count * S;
      FaxRecipientRange range{};
      for (DWORD i = 0; i < count; ++i) {
        BYTE* slot = block + 16 + i * S;
        params.dwJobClientIDValid = 0;
        params.szJobClientID[0] = 0;
        // Monitor identifiers pair with slots by index. The two resets above matter because params
        // is reused: a slot beyond the list must not inherit the previous slot's identifier.
        if (d->monitorJobs && i < d->monitorJobs->count) {
          std::memcpy(params.szJobClientID, d->monitorJobs->ids[i], 64);
          params.szJobClientID[63] = 0;
          params.dwJobClientIDValid = zqdm_IsValid() ? 1 : 0;
        }
        params.pFaxRange = nullptr;
        if (fax) {
          // For 3 recipients the single slot covers 0 to 2, while slot 1 of three covers 1 to 1.
          // The subtraction cannot wrap, since a fax job with no recipients has count 0 and never
          // gets here.
          range.wFirst = oneForAll ? 0 : (WORD)i;
          range.wLast = oneForAll ? (WORD)(recipients - 1) : (WORD)i;
          range.pFaxAddresses = list;
          params.pFaxRange = &range;
        }
        params.dwBookletPlaceholder = 0;
        // The text and its NUL stay within the slot's S - 4 bytes.
        const INT n = kovl_getKOVLCommandsHead(cddd->pPrimary, cddd->pCompanion, &params, (char*)slot + 4,
                                               (DWORD)(S - 4));
        // With S = 1000 the text area is 996 bytes, so the longest accepted text is 995 bytes plus
        // its NUL. The placeholder offset may be at most n. One bad slot abandons the whole block.
        if (n < 0 || (uint64_t)n + 1 > S - 4 || params.dwBookletPlaceholder >= (DWORD)n + 1) {
          result = -1;
          break;
        }
        const DWORD length = (DWORD)n, placeholder = params.dwBookletPlaceholder;
        // The slot starts with the text length, and the text itself follows at byte 4, where it
        // was written above.
        std::memcpy(slot, &length, 4);
        std::memcpy(offsets + i * 4, &placeholder, 4);
      }
      if (result == 1) {
        // The record takes ownership of the new block here, so the one it held must go first.
        if (d->jclHeader) GlobalFree(d->jclHeader);
        d->jclHeader = block;
        d->jclHeaderSize = (DWORD)sent;
      } else {
        GlobalFree(block);
        // Dropping the earlier block as well keeps the batch from sending a header that belongs to
        // a previous build.
        if (d->jclHeader) GlobalFree(d->jclHeader);
        d->jclHeader = nullptr;
        d->jclHeaderSize = 0;
      }
    }
  }
  // The list can go only now, because range pointed into it for every slot.
  if (list) DeleteFaxAddressInfo(list);
  cddd_Close(cddd);
  return result;
}

INT __PutEscapeInStartDocPost(HANDLE hPrinter, HDC hdc) {
  DocEventData* d = __GetDocEventData(hPrinter);
  if (!d) return -1;
  if (!d->startDoc) return 1;
  // This comes first because the header builder and the fax test below read their settings from
  // d->devmode.
  docEvent_Escape(hdc, ESC_GETDEVMODE, nullptr, 0, d->devmode, YNLDEVMODE_SIZE);
  INT result = __GetJCLHeader_StartDocPost(hPrinter, hdc);
  // A failure only sets result to -1 and nothing sets it back, so the closing status is still sent
  // after an error.
  auto send = [&](ULONG escape, const void* in, DWORD size) {
    if (docEvent_Escape(hdc, escape, in, size) <= 0) result = -1;
  };
  const WORD begin = 0, end = 1;
  send(ESC_SETSTATUS, &begin, sizeof begin);
  if (CdddHandle* cddd = cddd_Open(hPrinter)) {
    DWORD flags = 0;
    // Unreadable flags count as 0, so the letter flag is still sent.
    if (ddd_GetPrinterInfo_orderedItem(cddd->pPrimary, kItemFlags, 4, 0, &flags) != DDD_SUCCESS) flags = 0;
    cddd_Close(cddd);
    const WORD letter = driver_get_letter_flag(flags & kFlagFollowLocale);
    send(ESC_SETLETTERFLAG, &letter, sizeof letter);
  } else {
    result = -1;
  }
  send(ESC_SETDOCNAME, d->docName, sizeof d->docName);
  send(ESC_SETDEVMODE, d->devmode, YNLDEVMODE_SIZE);
  send(ESC_SETPRINTERDATA, d->printerData, PD_BLOCK_SIZE);
  send(ESC_SETHEADERFOOTER, &d->headerFooter, sizeof d->headerFooter);
  send(ESC_SETPESCAPESTATUS, &d->escapeStatus, sizeof d->escapeStatus);
  if (d->formFileDisable) send(ESC_DISABLEFORMFILE, &d->formFileDisable, sizeof d->formFileDisable);
  // Only a fax job with a list of recipients carries one.
  if (docEvent_IsFaxJob(d)) {
    DWORD size = 0;
    // This list is separate from the one the header builder used, and is freed as soon as the
    // escape returns. Without a list the escape is skipped and the result stays as it was.
    if (BYTE* list = faxAddresses(d, &size)) {
      send(ESC_SETFAXADDRESSINFO, list, size);
      DeleteFaxAddressInfo(list);
    }
  }
  if (d->jclHeader) send(ESC_SETJCLHEADER, d->jclHeader, d->jclHeaderSize);
  send(ESC_SETSTATUS, &end, sizeof end);
  return result;
}
