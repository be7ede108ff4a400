// Fax control of the user-mode build: the address list, the send sheet's
// paper and default form file, and one spooler job per address. The send
// sheet itself is fax_sheet.cpp's, which both builds share.
#include "job/fax_ctrl.h"

#include <cstring>
#include <memory>
#include <vector>

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "dddquery/ddd_query.h"
#include "job/job_ctrl.h"
#include "job/job_output_sink.h"
#include "job/job_services.h"
#include "job/job_settings.h"
#include "nondev/nondev.h"
#include "settings/ddm_access.h"
#include "xl_printer.h"

using namespace jobset;

namespace {

// A text field of a fixed number of characters, taken up to its end.
std::u16string field(const WCHAR* text, size_t chars) {
  size_t n = 0;
  while (n < chars && text[n]) ++n;
  return std::u16string(text, n);
}

}  // namespace

BOOL GetFaxAddressInfo(const BYTE* addressInfo, WORD index, FaxAddressRecord* record) {
  if (!addressInfo || !record) return FALSE;
  FaxAddressHeader head{};
  FaxAddressEntry entry{};
  if (!GetFaxAddressHeaderInfo(addressInfo, &head) || !GetFaxAddressData(addressInfo, index, &entry))
    return FALSE;
  std::memset(record, 0, sizeof *record);
  std::memcpy(record, &entry, sizeof entry);
  std::memcpy(record->first, head.szFirst, sizeof record->first);
  std::memcpy(record->second, head.szSecond, sizeof record->second);
  return TRUE;
}

// ---- The default form ---------------------------------------------------------------------------

INT jobOutput_SendsheetDefault(JobState* job, const BYTE*) {
  std::u16string path;
  if (!faxctrl_GetDefaultFormPath(job, &path)) return -1;
  HANDLE file = CreateFileW((LPCWSTR)path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  std::vector<BYTE> piece(FAX_FORM_PIECE_BYTES);
  INT rc = 0;
  for (bool more = true; more && rc == 0;) {
    DWORD filled = 0;
    while (filled < piece.size()) {
      DWORD got = 0;
      if (!ReadFile(file, piece.data() + filled, 512, &got, nullptr)) {
        rc = -1;
        break;
      }
      if (got == 0) {
        more = false;
        break;
      }
      filled += got;
    }
    if (rc == 0 && filled) rc |= jobOutput_spool_write(job, filled, piece.data());
  }
  CloseHandle(file);
  return rc ? -1 : 0;
}

// ---- Address information ----------------------------------------------------------------------

namespace {

void faxctrl_InitAddressInfo(JobState* job) {
  if (job->faxCtrl.addressInfo) DeleteFaxAddressInfo(static_cast<BYTE*>(job->faxCtrl.addressInfo));
  job->faxCtrl.addressInfo = nullptr;
}

INT faxctrl_CreateAddressInfoFromMem(JobState* job, DWORD size, const BYTE* block) {
  WORD count = 0;
  BYTE* copy =
      CreateFaxAddressInfoFromMem((HANDLE)(uintptr_t)job->jobInfo.spoolerHandle, 1, size, block, &count);
  if (!copy) return -1;
  job->faxCtrl.addressInfo = copy;
  return 0;
}

}  // namespace

INT _faxCtrl_setFaxInfo(JobState* job, DWORD size, const BYTE* block) {
  if (!job) return -1;
  if (!job->faxCtrl.faxDevice) return 0;
  _faxctrl_initJobStart(job);
  faxctrl_InitAddressInfo(job);
  if (!block || size == 0) return -1;
  return faxctrl_CreateAddressInfoFromMem(job, size, block);
}

INT faxctrl_GetAddressInfo(JobState* job, WORD index, BYTE* record) {
  if (!job || !record) return -1;
  FaxAddressRecord r;
  if (!GetFaxAddressInfo(static_cast<const BYTE*>(job->faxCtrl.addressInfo), index, &r)) return -1;
  std::memcpy(record, &r, sizeof r);
  return 0;
}

INT faxctrl_DeleteAddressInfo(JobState* job) {
  if (!job) return -1;
  faxctrl_InitAddressInfo(job);
  return 0;
}

BOOL faxctrl_isAddressFile(LPCWSTR path) {
  if (!path) return FALSE;
  const std::u16string p = field(path, MAX_PATH);
  const size_t slash = p.rfind(u'\\');
  if (slash == std::u16string::npos) return FALSE;
  auto upper = [](std::u16string s) {
    for (auto& c : s)
      if (c >= u'a' && c <= u'z') c = (char16_t)(c - u'a' + u'A');
    return s;
  };
  const std::u16string folder = upper(p.substr(0, slash + 1)), name = upper(p.substr(slash + 1));
  if (name.size() < 8 || name.compare(0, 3, u"FAX") != 0 || name.compare(name.size() - 4, 4, u".TMP") != 0)
    return FALSE;
  if (name.find_first_of(u"/:") != std::u16string::npos) return FALSE;
  WCHAR dir[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, dir);
  if (!n || n >= MAX_PATH) return FALSE;
  std::u16string d((const char16_t*)dir, n);
  if (d.back() != u'\\') d += u'\\';
  return upper(d) == folder ? TRUE : FALSE;
}

INT _faxctrl_DeleteAddressFile(JobState* job) {
  if (!job) return -1;
  const WCHAR* path = (const WCHAR*)CoreDDM_GetValueEx(job->devmode, job->printerData, 375, DDMT_STRING);
  if (!path || (DWORD_PTR)path == DDM_VALUE_ERROR || !path[0]) return 0;
  const std::u16string p = field(path, 129);
  if (!faxctrl_isAddressFile((LPCWSTR)p.c_str())) return 0;
  if (GetFileAttributesW((LPCWSTR)p.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  return DeleteFileW((LPCWSTR)p.c_str()) ? 0 : -1;
}

INT _faxctrl_RepeatSendJob(JobState* job) {
  if (!job) return -1;
  FaxCtrlInfo& fax = job->faxCtrl;
  auto record = std::make_unique<BYTE[]>(FAX_ADDRESS_RECORD_SIZE);
  const int32_t control = job->printer ? Printer_SetCGSControl(job->printer, 0) : 0;
  INT result = 0;
  for (WORD i = 0; i < fax.addressCount; ++i) {
    INT rc = 0;
    if (i > 0) rc |= jobOutput_openPrinter(job);
    if (rc == 0 && fax.sendSheetOn) rc |= faxctrl_GetAddressInfo(job, i, record.get());
    if (rc == 0) rc |= _sendJobHeader(job, i);
    if (rc == 0 && fax.sendSheetOn) rc |= _faxctrl_SendSheetPage(job, record.get());
    if (rc == 0) rc |= _storeAllPage_finish(job);
    if (rc == 0) rc |= _sendJobFooter(job);
    // Each address's spooler job ends by its own result: an address that
    // failed before it does not make a whole job of a later one fail.
    const INT closed = jobOutput_closePrinter(job, rc == 0 ? TRUE : FALSE);
    _Halvicor_Go(job);
    result |= rc | closed;
  }
  if (job->printer) Printer_SetCGSControl(job->printer, control);
  return result ? -1 : 0;
}
