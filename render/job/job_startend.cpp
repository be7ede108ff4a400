#include "job/job_startend.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "docmon/docmon.h"
#include "job/job_records.h"
#include "job/job_settings.h"
#include "job/kovlcmnt.h"
#include "jobdata.h"
#include "jobheader/jobheader.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "startup/startup.h"
#include "util/qmlib.h"
#include "xl_ops.h"
#include "xl_writer.h"

namespace {

DddFile* primaryOf(JobState* job) { return job->ddd ? job->ddd->pPrimary : nullptr; }
DddFile* companionOf(JobState* job) { return job->ddd ? job->ddd->pCompanion : nullptr; }

INT putBytes(JobState* job, const void* bytes, DWORD count) {
  XlWriter* w = job->xlWriter;
  if (!count) return 0;
  return w && xlputbulkdata(w, count, bytes) == 0 ? 0 : -1;
}

INT putText(JobState* job, const std::string& text) { return putBytes(job, text.data(), (DWORD)text.size()); }

std::string toAnsi(const WCHAR* text, size_t maxBytes) {
  if (!text || !*text) return {};
  std::string out(maxBytes + 8, '\0');
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), (int)out.size(), nullptr, nullptr);
  if (n <= 0) return {};
  out.resize(std::strlen(out.c_str()));
  if (out.size() > maxBytes) out.resize(maxBytes);
  return out;
}

// Clears memory that held pass codes; the compiler may not drop it.
void wipe(void* p, size_t n) {
  volatile BYTE* b = static_cast<volatile BYTE*>(p);
  while (n--) *b++ = 0;
}

bool formRegistration(const JobState* job) { return job->jobInfo.formRegistration != 0; }

}  // namespace

// ---- Stream header ------------------------------------------------------------------

const KovlBuild KOVL_BUILD_GRAPHICS = {TRUE, 5, 0, nullptr, FALSE, TRUE, TRUE, nullptr, nullptr, nullptr};

INT kovl_streamHeader(JobState* job, const KovlBuild& build) {
  if (!job) return -1;
  DWORD v = 0;
  if (build.limitVersion) {
    v = _getPDLVersion(job);
    if (v < 0x02000000) v = 0x02000000;
    if (v > 0x02010000) v = 0x02010000;
  } else {
    const BYTE* dm = build.versionDevmode ? build.versionDevmode : job->devmode;
    const DWORD_PTR read =
        dm ? CoreDDM_GetValueEx((LPVOID)dm, job->printerData, DDMID_PDL_VERSION, DDMT_DWORD)
           : DDM_VALUE_ERROR;
    v = read == DDM_VALUE_ERROR ? 0 : (DWORD)read;
  }
  char head[64];
  std::snprintf(head, sizeof head, ") HP-PCL XL;2;1;RARIV2-%d.%d.%d,", (int)((v >> 16) & 0xFF),
                (int)((v >> 8) & 0xFF), (int)(v & 0xFF));
  if (putText(job, head) != 0) return -1;
  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof os;
  DWORD major = build.fallbackMajor, minor = build.fallbackMinor;
  if (GetVersionExW(&os)) {
    major = os.dwMajorVersion;
    minor = os.dwMinorVersion;
  }
  char tail[96];
  std::snprintf(tail, sizeof tail, "%s%x.%x,%s%d.%d.%d.%d%c", "WINNT-", (unsigned)major, (unsigned)minor,
                "KWT2DRV-", 2, 4, 3, 7, '\n');
  return putText(job, tail);
}

INT _ctl2k_ynlInit(JobState* job) { return kovl_streamHeader(job, KOVL_BUILD_GRAPHICS); }

INT _output_ynlInit(JobState* job) { return _ctl2k_ynlInit(job); }

// ---- Session ----------------------------------------------------------------------

INT _spoolout_startjob(JobState* job) {
  XlWriter* w = job->xlWriter;
  if (!w) return -1;
  LONG errorReport = jobset::plain(job->jobDevmode, job->printerData, DDMID_ERROR_REPORT) ? 3 : 0;
  if (xl_beginsession(w, job->layoutInfo.resolutionX, job->layoutInfo.resolutionY, 0, errorReport) != 0)
    return -1;
  return xl_opendatasource(w, 0, 1) == 0 ? 0 : -1;
}

INT _spoolout_endjob(JobState* job) {
  if (!job) return -1;
  if (formRegistration(job)) return 0;
  XlWriter* w = job->xlWriter;
  if (!w) return -1;
  if (xl_closedatasource(w) != 0) return -1;
  return xl_endsession(w) == 0 ? 0 : -1;
}

INT jobOutput_spoolout_startjob(JobState* job) { return job ? _spoolout_startjob(job) : -1; }
INT jobOutput_spoolout_endjob(JobState* job) { return job ? _spoolout_endjob(job) : -1; }

// ---- Time marks --------------------------------------------------------------------

INT _ctl2k_timestamp(JobState* job, const char* label, DWORD flags) {
  if (!job) return -1;
  if (flags & TIMESTAMP_SET_BASE) job->pageCtrl.startTick = GetTickCount();
  if (!label) return 0;
  std::string text = "\"";
  if (flags & TIMESTAMP_DOCUMENT) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char when[64];
    std::snprintf(when, sizeof when, "[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    text += when;
    std::string port;
    DWORD needed = 0;
    if (job->hPrinter) {
      GetPrinterW(job->hPrinter, 5, nullptr, 0, &needed);
      if (needed >= sizeof(PRINTER_INFO_5W)) {
        std::vector<BYTE> info(needed);
        if (GetPrinterW(job->hPrinter, 5, info.data(), needed, &needed))
          port = toAnsi(reinterpret_cast<PRINTER_INFO_5W*>(info.data())->pPortName, 260);
      }
    }
    std::string names = "[" + toAnsi(job->jobInfo.documentName, 260) + "][" + port + "]";
    if (names.size() > 260) names.resize(260);  // 261 bytes with the terminator
    text += names;
  }
  if (flags & TIMESTAMP_ELAPSED) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "[%ldms]", (long)(LONG)(GetTickCount() - job->pageCtrl.startTick));
    text += ms;
  }
  text += std::string(label).substr(0, 260);
  text += "\"";
  XlWriter* w = job->xlWriter;
  return w && xl_comment(w, text.c_str()) == 0 ? 0 : -1;
}

INT _timestamp_init(JobState* job) { return _ctl2k_timestamp(job, nullptr, TIMESTAMP_SET_BASE); }

INT _timestamp_show(JobState* job, INT label) {
  static const char* const kLabels[] = {nullptr,
                                        "StartPage",
                                        "EndPage of Physical",
                                        "EndPage of Logical",
                                        "EndJob",
                                        nullptr,
                                        "EndJob without EndPage",
                                        "EndJob with left Nup",
                                        "skip backface of duplex"};
  if (label < 1 || label > 8 || !kLabels[label]) return -1;
  return _ctl2k_timestamp(job, kLabels[label], TIMESTAMP_ELAPSED);
}

INT _output_sendJobStartComment(JobState* job) { return _ctl2k_timestamp(job, "", TIMESTAMP_DOCUMENT); }

// ---- Job owner ---------------------------------------------------------------------

INT kovlinfo_initInfo(DWORD* info, HANDLE, DWORD jobId) {
  if (!info) return -1;
  info[0] = jobId;
  info[1] = 0;
  return 0;
}

INT kovlinfo_getJobOwner(DWORD*, HANDLE, LPWSTR owner) {
  if (!owner) return -1;
  constexpr DWORD kMax = 64;
  owner[0] = 0;
  WCHAR name[kMax + 1] = {};
  DWORD size = kMax + 1;
  bool have = GetUserNameW(name, &size) && name[0] && lstrcmpiW(name, u"SYSTEM") != 0;
  if (!have) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD type = 0, bytes = 0;
      if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
          type == REG_SZ && bytes >= sizeof(WCHAR)) {
        std::vector<WCHAR> value(bytes / sizeof(WCHAR) + 1, 0);
        DWORD got = bytes;
        if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, (LPBYTE)value.data(), &got) ==
            ERROR_SUCCESS) {
          value[std::min<size_t>(got / sizeof(WCHAR), value.size() - 1)] = 0;
          lstrcpynW(name, value.data(), kMax + 1);
          have = name[0] != 0;
        }
      }
      RegCloseKey(key);
    }
  }
  if (!have) return -1;
  lstrcpynW(owner, name, kMax + 1);
  return 0;
}

// ---- Accounting hand-over ------------------------------------------------------------

INT _ctl2k_isAccountingFile(LPCWSTR path) { return kovl_isAccountingFile(path, TRUE); }

INT kovl_isAccountingFile(LPCWSTR path, BOOL tempToo) {
  if (!path) return 0;
  std::u16string p(path);
  size_t slash = p.rfind(u'\\');
  if (slash == std::u16string::npos) return 0;
  std::u16string folder = p.substr(0, slash + 1), name = p.substr(slash + 1);
  auto upper = [](std::u16string s) {
    for (auto& c : s)
      if (c >= u'a' && c <= u'z') c = (char16_t)(c - u'a' + u'A');
    return s;
  };
  name = upper(name);
  if (name.size() < 7 || name.compare(0, 3, u"QMA") != 0 || name.compare(name.size() - 4, 4, u".TMP") != 0)
    return 0;
  if (name.find_first_of(u"/:") != std::u16string::npos) return 0;
  // Directly inside the folder the accounting dialog writes to, or the
  // temporary folder.
  WCHAR dir[MAX_PATH];
  if (qmLib_GetDefaultDirectory(QMLIB_DIR_ACCOUNTING, dir, MAX_PATH)) {
    std::u16string d(dir);
    if (!d.empty() && d.back() != u'\\') d += u'\\';
    if (upper(d) == upper(folder)) return 1;
  }
  if (!tempToo) return 0;
  DWORD n = GetTempPathW(MAX_PATH, dir);
  if (n && n < MAX_PATH) {
    std::u16string d(dir, n);
    if (d.back() != u'\\') d += u'\\';
    if (upper(d) == upper(folder)) return 1;
  }
  return 0;
}

INT _ctl2k_readAccountingFile(JobState* job) { return kovl_readAccountingFile(job, KOVL_BUILD_GRAPHICS); }

INT kovl_readAccountingFile(JobState* job, const KovlBuild& build) {
  if (!job || !job->printerData) return 0;
  auto byteSetting = [&](WORD id) { return jobset::plain(job->jobDevmode, job->printerData, id); };
  LONG s5163 = byteSetting(DDMID_ACCOUNT_MODE), s5164 = byteSetting(DDMID_ACCOUNT_ASK),
       s5165 = byteSetting(DDMID_ACCOUNT_SET);
  if (!((s5164 == 1 && s5163 == 0) || (s5165 == 1 && s5163 == 1))) return 0;
  WCHAR path[209] = {};
  auto text = (LPCWSTR)ctl_GetDDMValue(job->jobDevmode, job->printerData, DDMID_ACCOUNT_FILE, DDMT_STRING);
  if (!text) return 0;
  lstrcpynW(path, text, 209);
  if (!kovl_isAccountingFile(path, build.handOverInTemp)) return 0;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  WCHAR content[257] = {};
  DWORD got = 0;
  BOOL ok = ReadFile(file, content, 512, &got, nullptr);
  CloseHandle(file);
  DeleteFileW(path);
  if (!ok) got = 0;
  content[got / sizeof(WCHAR)] = 0;
  // Six fields, each ended by a line feed.
  static const WORD kIds[5] = {DDMID_ACCOUNT_FIELD_2, DDMID_ACCOUNT_FIELD_3, DDMID_ACCOUNT_FIELD_4,
                               DDMID_ACCOUNT_FIELD_5, DDMID_ACCOUNT_FIELD_6};
  static const size_t kMax[5] = {32, 16, 32, 24, 16};
  WCHAR field[64];
  const WCHAR* p = content;
  for (int i = 0; i < 6; ++i) {
    size_t n = 0;
    while (p[n] && p[n] != u'\n') ++n;
    size_t keep = i == 0 ? std::min<size_t>(n, 63) : std::min(n, kMax[i - 1]);
    std::memcpy(field, p, keep * sizeof(WCHAR));
    field[keep] = 0;
    if (i == 0) {
      BYTE mode = (keep == 1 && field[0] == u'0') ? 0 : 1;
      CoreDDM_SetValue(job->jobDevmode, job->printerData, DDMID_ACCOUNT_KIND, DDMT_BYTE, &mode);
    } else {
      LPCWSTR value = field;
      CoreDDM_SetValue(job->jobDevmode, job->printerData, kIds[i - 1], DDMT_STRING, &value);
    }
    p += n;
    if (*p == u'\n') ++p;
  }
  BYTE one = 1;
  CoreDDM_SetValue(job->jobDevmode, job->printerData, DDMID_ACCOUNT_SET, DDMT_BYTE, &one);
  // The pass codes do not stay in memory beyond the printer data.
  wipe(content, sizeof content);
  wipe(field, sizeof field);
  return 1;
}

// ---- Job header ----------------------------------------------------------------------

namespace {

// The text that replaces a BKTP placeholder; its length, 0 when it cannot be
// made.
DWORD bktpText(DddFile* primary, WORD count, char* text, DWORD cap) {
  DWORD flags = 0;
  if (ddd_GetPrinterInfo_orderedItem(primary, 26, 4, 0, &flags) != DDD_SUCCESS) flags = 0;
  if (flags & KOVL_FLAG_PJL) {
    int n = std::snprintf(text, cap, "@PJL SET JOBATTR=\"@BKTP=%d\"", (int)count);
    return n > 0 && (DWORD)n < cap ? (DWORD)n : 0;
  }
  WCHAR number[16];
  wsprintfW(number, u"%d", (int)count);
  KovlCursor cursor{text, cap, 0, FALSE};
  if (kovlUtil_WriteCommandDirect(u"@BKTP=", number, &cursor) < 0) return 0;
  return cursor.dwPos;
}

}  // namespace

INT kovl_overwriteKOVLCommandsBKTP(DddFile* primary, DddFile*, WORD count, DWORD offset, char* header) {
  if (offset == 0) return 1;
  if (!header) return 0;
  char text[128] = {};
  DWORD length = bktpText(primary, count, text, sizeof text);
  if (!length) return 0;
  std::memcpy(header + offset, text, length);
  return 1;
}

BOOL jclHeader_getSlot(const BYTE* block, DWORD size, WORD recipient, DWORD patchLength, const BYTE** bytes,
                       DWORD* length, DWORD* bktpOffset) {
  if (!block || size < 16 || !bytes || !length || !bktpOffset) return FALSE;
  DWORD count = 0, slotSize = 0;
  std::memcpy(&count, block, 4);
  std::memcpy(&slotSize, block + 4, 4);
  // Each factor is bounded by the block first, so the 64-bit products and
  // sums below cannot wrap.
  if (slotSize < 4 || slotSize > size || count > size / 4) return FALSE;
  const uint64_t offsetsAt = JCLHEADER_SLOTS_AT + (uint64_t)count * slotSize;
  const uint64_t end = offsetsAt + (uint64_t)count * 4;
  if (count == 0 || recipient >= count || end > size) return FALSE;
  const uint64_t slot = JCLHEADER_SLOTS_AT + (uint64_t)recipient * slotSize;
  DWORD len = 0, bktp = 0;
  std::memcpy(&len, block + slot, 4);
  std::memcpy(&bktp, block + offsetsAt + (uint64_t)recipient * 4, 4);
  if (len > slotSize - 4) return FALSE;
  if (bktp != 0 && (uint64_t)bktp + patchLength > len) return FALSE;
  *bytes = block + slot + 4;
  *length = len;
  *bktpOffset = bktp;
  return TRUE;
}

DWORD jclHeader_checkBlock(const BYTE* block, DWORD size) {
  if (!block || size < 16) return 0;
  DWORD count = 0, slotSize = 0;
  std::memcpy(&count, block, 4);
  std::memcpy(&slotSize, block + 4, 4);
  if (count == 0 || slotSize < 4 || slotSize > size || count > size / 4) return 0;
  const uint64_t total = ((uint64_t)slotSize + 4) * count + 16;
  if (total > size) return 0;
  // Recipients are numbered by a WORD; a block of more slots is refused.
  if (count > 0xFFFF) return 0;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* bytes = nullptr;
    DWORD length = 0, bktp = 0;
    if (!jclHeader_getSlot(block, (DWORD)total, (WORD)i, 0, &bytes, &length, &bktp)) return 0;
  }
  return (DWORD)total;
}

JclHeaderCopy* jclHeader_makeCopy(const BYTE* block, DWORD size) {
  const DWORD total = jclHeader_checkBlock(block, size);
  if (!total) return nullptr;
  auto* copy = (JclHeaderCopy*)GlobalAlloc(GPTR, offsetof(JclHeaderCopy, bytes) + (SIZE_T)total);
  if (!copy) return nullptr;
  std::memcpy(copy->bytes, block, total);
  DWORD count = 0, slotSize = 0;
  std::memcpy(&count, block, 4);
  std::memcpy(&slotSize, block + 4, 4);
  copy->size = total;
  copy->slots = copy->bytes + JCLHEADER_SLOTS_AT;
  copy->offsets = copy->slots + (size_t)count * slotSize;
  return copy;
}

namespace {

// The booklet sheet-side count of the header, else 0: the graphics DLL's
// for a deferred header, the spooler side's for any booklet job.
WORD deferredSheets(JobState* job, const KovlBuild& build) {
  if (build.sheetsFromBookletFlag)
    return job->jobInfo.booklet == 1
               ? kovl_bookletSheets(job->pageCtrl.storedPageCount, job->jobInfo.coverNoDuplex != 0)
               : 0;
  if (!job->jobInfo.headerDeferred || job->pageCtrl.storedPageCount == 0) return 0;
  // A cover only its one side of which is printed takes one side less.
  INT n = booklet_getNumOfPaperSurfaces(0, (WORD)(job->pageCtrl.storedPageCount - 1),
                                        job->jobInfo.coverNoDuplex ? TRUE : FALSE);
  return n > 0 ? (WORD)n : 0;
}

INT sendReceivedHead(JobState* job, const JclHeaderCopy* block, WORD recipient, const KovlBuild& build) {
  const BYTE* bytes = nullptr;
  DWORD length = 0, bktp = 0;
  const bool deferred =
      build.sheetsFromBookletFlag ? job->jobInfo.booklet == 1 : job->jobInfo.headerDeferred != 0;
  char patch[128] = {};
  DWORD patchLength = 0;
  if (deferred) {
    patchLength = bktpText(primaryOf(job), deferredSheets(job, build), patch, sizeof patch);
    if (!patchLength) return -1;
  }
  // The patch must fit inside the slot at its placeholder, or the block is
  // not used at all.
  if (!jclHeader_getSlot(block->bytes, block->size, recipient, patchLength, &bytes, &length, &bktp))
    return -2;
  std::vector<char> copy(bytes, bytes + length);
  if (deferred && bktp) std::memcpy(copy.data() + bktp, patch, patchLength);
  return putBytes(job, copy.data(), (DWORD)copy.size());
}

INT sendBuiltHead(JobState* job, WORD recipient, const KovlBuild& build) {
  DddFile* primary = primaryOf(job);
  DddFile* companion = companionOf(job);
  INT size = kovl_bufferSizeHead(primary, companion);
  if (size <= 0) return -1;
  std::vector<char> buffer((size_t)size + 1, 0);
  KovlHeaderParams params{};
  params.pDevmode = job->jobDevmode;
  params.pPrinterData = job->printerData;
  LPCWSTR documentName = build.documentName ? build.documentName : job->jobInfo.documentName;
  params.pDocumentName = documentName;
  params.dwHardCodeCommands = 1;
  params.hPrinter = job->hPrinter;
  params.wBookletSheets = deferredSheets(job, build);
  FaxRecipientRange range{};
  const FaxCtrlInfo& fax = job->faxCtrl;
  if (fax.faxDevice && !fax.sendSheetOnly && fax.addressInfo) {
    range.wFirst = fax.repeatPerAddress ? recipient : 0;
    range.wLast = fax.repeatPerAddress ? recipient : (WORD)(fax.addressCount ? fax.addressCount - 1 : 0);
    range.pFaxAddresses = static_cast<const BYTE*>(fax.addressInfo);
    params.pFaxRange = &range;
  }
  WCHAR owner[65] = {};
  if (kovlinfo_getJobOwner(job->kovlJobInfo, job->hPrinter, owner) != 0 && build.ownerRequired) return -1;
  params.dwJobClientIDValid = 0;
  if (jobset::plain(job->jobDevmode, job->printerData, DDMID_DOC_MONITOR) &&
      jobset::plain(job->jobDevmode, job->printerData, DDMID_DOC_MONITOR_JOB) && zqdm_IsValid() == 1) {
    char id[KOVL_JOB_CLIENT_ID_MAX + 1] = {};
    const HalvicorReadyRecord record{(HINSTANCE)job->resourceModule,
                                     job->hPrinter,
                                     job->ddd,
                                     job->jobDevmode,
                                     job->printerData,
                                     fax.faxDevice,
                                     owner,
                                     documentName,
                                     build.portName,
                                     build.printerName ? build.printerName : job->deviceName,
                                     0,
                                     static_cast<const BYTE*>(fax.addressInfo),
                                     recipient};
    HANDLE handle = Halvicor_Ready(&record, id);
    if (handle) {
      job->deviceMonitor = handle;
      params.dwJobClientIDValid = 1;
      lstrcpynA(params.szJobClientID, id, (int)KOVL_JOB_CLIENT_ID_MAX + 1);
    }
  }
  INT n = kovl_getKOVLCommandsHead(primary, companion, &params, buffer.data(), (DWORD)buffer.size());
  if (n < 0) return -1;
  return putBytes(job, buffer.data(), (DWORD)n);
}

INT sendTail(JobState* job) {
  DddFile* primary = primaryOf(job);
  DddFile* companion = companionOf(job);
  if (!job->jobInfo.pjlDialect) {
    INT size = kovl_bufferSizeTail(primary, companion);
    if (size < 0) return -1;
    std::vector<char> buffer((size_t)size + 1, 0);
    INT n = kovl_getKOVLCommandsTail(primary, companion, buffer.data(), (DWORD)buffer.size());
    return n < 0 ? -1 : putBytes(job, buffer.data(), (DWORD)n);
  }
  INT size = kovl_bufferSizeUniversalExit();
  if (size < 0) return -1;
  std::vector<char> exitBytes((size_t)size + 1, 0);
  INT n = kovl_getKOVLCommandsUniversalExit(exitBytes.data(), (DWORD)exitBytes.size());
  if (n < 0 || putBytes(job, exitBytes.data(), (DWORD)n) != 0) return -1;
  // The whole comment, piece by piece, however long it is.
  if (job->jobInfoList) {
    std::vector<char> piece(KOVLCMNT_PIECE_SIZE, 0);
    INT more = 1;
    while (more) {
      INT got = kovlcmnt_getKOVLComment(job, piece.data(), &more);
      if (got < 0 || putBytes(job, piece.data(), (DWORD)got) != 0) return -1;
    }
  }
  size = kovl_bufferSizeEndOfJob(primary, companion);
  if (size < 0) return -1;
  std::vector<char> end((size_t)size + 1, 0);
  n = kovl_getKOVLCommandsEndOfJob(primary, companion, end.data(), (DWORD)end.size());
  return n < 0 ? -1 : putBytes(job, end.data(), (DWORD)n);
}

}  // namespace

WORD kovl_bookletSheets(WORD storedPages, BOOL oneSidedCover) {
  const DWORD n = storedPages;
  return (WORD)(oneSidedCover ? (n + 5) / 4 * 2 - 1 : (n + 3) / 4 * 2);
}

INT kovl_send(JobState* job, INT which, WORD recipient, const KovlBuild& build) {
  if (!job) return -1;
  if (which == KOVL_TAIL) return sendTail(job);
  kovl_readAccountingFile(job, build);
  if (job->jclHeader) {
    INT r = sendReceivedHead(job, static_cast<const JclHeaderCopy*>(job->jclHeader), recipient, build);
    if (r != -2) return r;
  }
  return sendBuiltHead(job, recipient, build);
}

INT _ctl2k_sendKovl(JobState* job, INT which, WORD recipient) {
  return kovl_send(job, which, recipient, KOVL_BUILD_GRAPHICS);
}

INT _sendKovl(JobState* job, INT which, WORD recipient) { return _ctl2k_sendKovl(job, which, recipient); }

INT _sendJobHeader(JobState* job, WORD recipient) {
  if (!job) return -1;
  const bool form = formRegistration(job);
  if (!form && _sendKovl(job, KOVL_HEAD, recipient) != 0) return -1;
  if (_output_ynlInit(job) != 0) return -1;
  if (form) {
    XlWriter* w = job->xlWriter;
    return w && xl_formregister_begin(w) == 0 ? 0 : -1;
  }
  if (jobOutput_spoolout_startjob(job) != 0) return -1;
  if (job->jobInfo.formUse && jobset::deviceSupports(job->jobDevmode, job->printerData, 0x1010902)) {
    XlWriter* w = job->xlWriter;
    if (!w || xl_formregister_begin(w) != 0) return -1;
  }
  return _output_sendJobStartComment(job);
}

INT _sendJobFooter(JobState* job) {
  if (!job) return -1;
  _timestamp_show(job, 4);
  INT result = jobOutput_spoolout_endjob(job);
  kovlcmnt_setJobInfo(job);
  if (!formRegistration(job) && _sendKovl(job, KOVL_TAIL, 0) != 0) result = -1;
  return result;
}

INT _Halvicor_Go(JobState* job) {
  if (!job) return -1;
  if (!job->deviceMonitor) return 0;
  INT r = zqdm_Go(job->deviceMonitor);
  job->deviceMonitor = nullptr;
  return r == 1 ? 0 : -1;
}
