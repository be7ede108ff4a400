// Registering a job with the document-monitor client (docmon.h): the job's
// description gathered from the settings, the records handed over.
#include <cstring>
#include <string>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "docmon/docmon.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "util/qmlib.h"
#include "util/spooler_info.h"

namespace {

constexpr WORD kJobMode = 334, kDelayedFax = 1800, kDestinationMode = 336, kDestinationText = 338,
               kOutputTray = 266, kBox = 435, kDelayHour = 451, kDelayMinute = 452, kSetting320 = 320,
               kFaxArgumentBase = 1799;
constexpr WORD kUserSource = 5163, kUserFlag0 = 5164, kUserKind0 = 5127, kUserFlag1 = 5165, kUserKind1 = 5178,
               kUserFixed = 5174, kUserKind1Text = 5121, kUserKind5Text = 5150;
constexpr UINT kIdsBoxSeparator = 5144;
constexpr const char* kUnknownUser = "UnknownUser";

// Field sizes of the records (terminator included).
constexpr size_t kPort = 260, kPrinter = 256, kUser = 64, kDocument = 260, kDestination = 80, kFax = 32,
                 kId = 64, kJobIdMax = 48;

// One setting; false when it cannot be read.
bool setting(const HalvicorReadyRecord* r, WORD id, DWORD_PTR* value, DWORD* size = nullptr) {
  WORD type = 0;
  DWORD s = 0;
  DWORD_PTR v = 0;
  // Zero means success. The outputs are written only then, so the caller's initial values survive
  // a failure.
  if (ddm_GetValue(id, r->devmode, r->printerData, &type, &s, &v) != 0) return false;
  *value = v;
  if (size) *size = s;
  return true;
}
// A setting that cannot be read counts as 0 and so takes the same path as one that holds 0.
DWORD number(const HalvicorReadyRecord* r, WORD id) {
  DWORD_PTR v = 0;
  return setting(r, id, &v) ? (DWORD)v : 0;
}
// A text setting, read only within its field.
std::u16string text(const HalvicorReadyRecord* r, WORD id) {
  DWORD_PTR v = 0;
  DWORD size = 0;
  if (!setting(r, id, &v, &size) || !v) return {};
  // Packed layouts put some texts at odd offsets: read them bytewise.
  std::u16string out;
  const auto* p = (const BYTE*)v;
  // The size counts bytes, and a character is read only when both its bytes lie inside: with size
  // 5 those at 0 and 2 are read and byte 4 is left out. The field's end stops the loop when there
  // is no terminator.
  for (DWORD i = 0; i + 1 < size; i += 2) {
    char16_t c;
    std::memcpy(&c, p + i, sizeof c);
    if (c == 0) break;
    out += c;
  }
  return out;
}

// A text in the ANSI code page, cut to fit `room` bytes with its terminator.
std::string ansi(const std::u16string& s, size_t room) {
  if (s.empty() || room == 0) return {};
  // The first call only measures; the length -1 makes n include the terminator, which the resize
  // to strlen removes again.
  const int n = WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)s.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)s.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(std::strlen(out.c_str()));
  // The room counts bytes, and a character may take more than one in the ANSI code page, so the
  // cut comes after the conversion. Room 64 leaves 63 bytes of text.
  if (out.size() > room - 1) out.resize(room - 1);
  return out;
}
std::u16string wide(LPCWSTR s) { return s ? std::u16string((const char16_t*)s) : std::u16string(); }

// The device data's display name of a setting (of one of its values when
// `value` is given).
std::u16string ddName(const HalvicorReadyRecord* r, WORD id, const DWORD_PTR* value) {
  if (!r->cddd) return {};
  LPWSTR name = nullptr;
  std::u16string out;
  if (ddma_GetNameFromDDD(r->cddd->pPrimary, r->cddd->pCompanion, id, value, &name) == DDD_SUCCESS && name)
    out = wide(name);
  // The name is freed whenever it was set, even if the lookup did not report success; out holds
  // its own copy by then.
  if (name) ddd_Free((void**)&name, 0);
  return out;
}

// Clearing the whole field first terminates the text and leaves no old bytes in the records handed
// to the client. A 40-byte text in a field of 32 keeps 31 bytes and a zero. The room must be at
// least 1.
void copyField(char* to, size_t room, const std::string& from) {
  std::memset(to, 0, room);
  std::memcpy(to, from.data(), from.size() < room ? from.size() : room - 1);
}

}  // namespace

// ---- the parts of a job's description -------------------------------------------------------

void _Get_PrinterInfoForZQ(const HalvicorReadyRecord* record, char* printerName, char* portName) {
  printerName[0] = portName[0] = 0;
  std::u16string printer = wide(record->printerName), port = wide(record->portName);
  // The printer is asked only when a name is missing, and its answer fills just the missing one.
  if ((printer.empty() || port.empty()) && record->hPrinter) {
    auto* info = (PRINTER_INFO_2W*)MyGetPrinter(record->hPrinter, 2);
    if (info) {
      if (printer.empty()) printer = wide(info->pPrinterName);
      if (port.empty()) port = wide(info->pPortName);
      // The names in the information block point into the block itself, so it is freed only after
      // both were copied.
      GlobalFree(info);
    }
  }
  copyField(printerName, kPrinter, ansi(printer, kPrinter));
  copyField(portName, kPort, ansi(port, kPort));
}

void _Get_UserNameForZQ(const HalvicorReadyRecord* record, char* userName) {
  std::u16string user;
  DWORD flag = 0, kind = 0;
  bool known = true;
  // The source decides which pair of settings gives flag and kind. A value other than 0 and 1 ends
  // in "UnknownUser" even when the record carries a user name.
  switch (number(record, kUserSource)) {
    case 0:
      flag = number(record, kUserFlag0);
      kind = number(record, kUserKind0);
      break;
    case 1:
      flag = number(record, kUserFlag1);
      kind = number(record, kUserKind1);
      break;
    default:
      known = false;
  }
  if (known) {
    // The flag is tested before the kind, so with flag 1 the kind has no effect. A chosen text
    // that is empty does not fall back to the record's or the logged-on user but ends in
    // "UnknownUser".
    if (flag == 1) {
      user = text(record, kUserFixed);
    } else if (kind == 1) {
      user = text(record, kUserKind1Text);
    } else if (kind == 5) {
      user = text(record, kUserKind5Text);
    } else if (record->userName && record->userName[0]) {
      user = wide(record->userName);
    } else {
      WCHAR logged[kUser + 1] = {};
      DWORD size = kUser + 1;
      if (qmLib_GetUserName(logged, &size)) user = wide(logged);
    }
  }
  const std::string name = ansi(user, kUser);
  copyField(userName, kUser, name.empty() ? kUnknownUser : name);
}

void _Get_OutputTrayNameForZQ(const HalvicorReadyRecord* record, char* destination) {
  DWORD_PTR tray = 0;
  std::u16string name;
  // The value comes from setting 266, but its display name is looked up under the separate id
  // DDMID_PSEUDO_OUTTRAY.
  if (setting(record, kOutputTray, &tray)) name = ddName(record, DDMID_PSEUDO_OUTTRAY, &tray);
  const size_t cr = name.find(u'\r');
  if (cr != std::u16string::npos) name.resize(cr);
  copyField(destination, kDestination, ansi(name, kDestination));
}

void _Get_QuendelBoxDestinationForZQ(const HalvicorReadyRecord* record, char* destination) {
  // The null value asks for the name of the setting itself, not of one of its values. A part that
  // cannot be found is left out and the rest still joined: name "Box", separator ": " and text
  // "12" give "Box: 12".
  std::u16string out = ddName(record, kBox, nullptr);
  WCHAR separator[32] = {};
  if (record->resources && LoadStringW(record->resources, kIdsBoxSeparator, separator, 32) > 0)
    out += wide(separator);
  out += text(record, kBox);
  copyField(destination, kDestination, ansi(out, kDestination));
}

BOOL _GetRecipNameForZQ(const HalvicorReadyRecord* record, char* recipientName, char* secondString) {
  // Emptied first, so every FALSE below leaves both strings empty.
  recipientName[0] = secondString[0] = 0;
  // The base path is a DEVMODE text the application controls: only a file of
  // the driver's own name form directly inside the temporary folder is read
  // (the form its writer keeps to).
  const std::u16string base = text(record, kFaxArgumentBase);
  if (!docmon_IsFaxArgumentBase((LPCWSTR)base.c_str())) return FALSE;
  const std::u16string path = base + u".zq";
  // Share mode 0 keeps others from opening the file meanwhile. Closing the handle deletes it even
  // when the read failed, so a second call for the same base finds nothing unless the file is
  // written again.
  HANDLE file =
      CreateFileW((LPCWSTR)path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_SYSTEM | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  char bytes[2 * kFax] = {};
  DWORD got = 0;
  // The file has to supply two 32-byte strings, 64 bytes together; a shorter one is refused as a
  // whole.
  const BOOL ok = ReadFile(file, bytes, sizeof bytes, &got, nullptr) && got == sizeof bytes;
  CloseHandle(file);
  if (!ok) return FALSE;
  // Each string at most 31 characters, terminated within its 32 bytes.
  std::memcpy(recipientName, bytes, kFax - 1);
  recipientName[kFax - 1] = 0;
  std::memcpy(secondString, bytes + kFax, kFax - 1);
  secondString[kFax - 1] = 0;
  return TRUE;
}

BOOL docmon_IsFaxArgumentBase(LPCWSTR path) {
  if (!path) return FALSE;
  WCHAR temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  if (!n || n >= MAX_PATH) return FALSE;
  std::u16string folder((const char16_t*)temp, n);
  // The closing backslash makes the comparison end at a folder border: without it C:\Temp would
  // also match C:\Temp2\QMZ1.
  if (folder.back() != u'\\') folder += u'\\';
  auto upper = [](std::u16string s) {
    for (auto& c : s)
      if (c >= u'a' && c <= u'z') c = (char16_t)(c - u'a' + u'A');
    return s;
  };
  const std::u16string p = (const char16_t*)path;
  // The size test comes first so that at least one character is left for the name.
  if (p.size() <= folder.size() || upper(p.substr(0, folder.size())) != upper(folder)) return FALSE;
  const std::u16string name = upper(p.substr(folder.size()));
  if (name.size() < 4 || name.size() > 16 || name.compare(0, 3, u"QMZ") != 0) return FALSE;
  // Backslash, dot and colon all fail here, so the name cannot lead into a subfolder or bring its
  // own extension: QMZ1A passes, QMZ\A and QMZ.1 do not.
  for (char16_t c : name)
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))) return FALSE;
  return TRUE;
}

// ---- registering ---------------------------------------------------------------------------

DWORD zqdm_DelaySeconds(DWORD targetSecondOfDay) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const LONG current = (LONG)now.wHour * 3600 + (LONG)now.wMinute * 60 + now.wSecond;
  const LONG difference = (LONG)targetSecondOfDay - current;
  return (DWORD)(difference > 0 ? difference : difference + 86400);
}

INT zqdm_ReadyEx(HANDLE* client, char* jobIdSlot, DWORD faxFlag, DWORD setting320Flag, DWORD, DWORD jobKind,
                 const char* portName, const char* documentName, const char* destination,
                 const char* printerName, const char* userName, DWORD, const char* recipientName,
                 const char* secondFaxString, DWORD delayTime) {
  // All argument checks come before the client is touched, so their statuses need no release. On
  // success the client stays open, and the caller ends it with zqdm_Go or zqdm_Reset.
  if (!client || !jobIdSlot || !documentName || !portName || !printerName || !userName) return 6;
  if (faxFlag == 1) {
    if (!recipientName || !secondFaxString) return 6;
  } else if (faxFlag == 0) {
    if (!destination) return 6;
  } else {
    return 7;
  }
  // The field sizes include the terminator: a port name of 259 bytes passes, one of 260 is
  // refused. Halvicor_Ready cuts its texts to the fields beforehand, so they get through these
  // tests.
  if (std::strlen(portName) >= kPort || std::strlen(documentName) >= kDocument ||
      std::strlen(printerName) >= kPrinter || std::strlen(userName) >= kUser)
    return 5;
  if (faxFlag == 1 ? std::strlen(recipientName) >= kFax || std::strlen(secondFaxString) >= kFax
                   : std::strlen(destination) >= kDestination)
    return 5;

  HANDLE handle = InitializePelvant(0);
  // Every failure from here releases the client again (with the handle 0
  // when there is none), so that the instance count stays balanced.
  auto fail = [&](INT status) {
    UnInitializePelvant(handle);
    return status;
  };
  if (!handle) return fail(3);
  // One byte more than the 64-byte IDs, so the text ends even if the client fills all 64; such an
  // ID is refused below.
  char clientId[kId + 1] = {}, clientJobId[kId + 1] = {};
  if (!CreateClientId(handle, clientId) || !CreateJobId(handle, clientJobId)) return fail(3);
  if (strnlen(clientId, kId) >= kId || strnlen(clientJobId, kId) >= kId) return fail(5);
  std::string jobId = std::string(clientId) + "." + clientJobId;
  // The dot counts too: IDs of 23 and 23 bytes give 47 and pass, 24 and 23 give 48 and fail.
  if (jobId.size() >= kJobIdMax) return fail(5);
  // Filled before the hand-over, so the slot still holds an ID when SetTykDataEx fails;
  // Halvicor_Ready empties it in that case.
  copyField(jobIdSlot, kId, jobId);

  // The header and its one job record in one block.
  struct Block {
    TykDataEx head;
    TykJobInfo job;
  } block{};
  // The job record must follow the header without a gap, 600 + 812 = 1412 bytes, because
  // ConvertTyk4To3 looks for it directly behind the header.
  static_assert(sizeof(Block) == sizeof(TykDataEx) + sizeof(TykJobInfo));
  TykJobInfo& j = block.job;
  j.size = sizeof(TykJobInfo);
  j.jobKind = jobKind;
  j.submitTime = (DWORD)_time32(nullptr);
  copyField(j.portName, sizeof j.portName, portName);
  copyField(j.jobId, sizeof j.jobId, jobId);
  copyField(j.documentName, sizeof j.documentName, documentName);
  if (faxFlag == 1) {
    copyField(j.recipientName, sizeof j.recipientName, recipientName);
    copyField(j.faxString, sizeof j.faxString, secondFaxString);
  } else {
    copyField(j.destination, sizeof j.destination, destination);
    // Stays 0 for kind 8 whatever the argument says, and for a fax job, which does not come
    // through this branch.
    j.setting320 = setting320Flag && jobKind != 8 ? 1 : 0;
  }
  // For the other kinds delayTime is ignored and the field keeps its 0.
  if (jobKind == 5) j.delaySeconds = zqdm_DelaySeconds(delayTime);
  TykDataEx& h = block.head;
  h.size = sizeof(TykDataEx);
  h.jobCount = 1;
  h.third = 3;
  h.fourth = 11;
  copyField(h.portName, sizeof h.portName, portName);
  copyField(h.printerName, sizeof h.printerName, printerName);
  copyField(h.userName, sizeof h.userName, userName);
  if (!SetTykDataEx(handle, &block.head)) return fail(3);
  *client = handle;
  return 1;
}

HANDLE Halvicor_Ready(const HalvicorReadyRecord* record, char* jobClientId) {
  // Emptied before the other checks, so a null record leaves no old ID in the slot either.
  if (jobClientId) jobClientId[0] = 0;
  if (!record || !jobClientId || !record->devmode) return nullptr;
  char printer[kPrinter], port[kPort], user[kUser], document[kDocument] = {}, destination[kDestination] = {};
  char recipient[kFax] = {}, second[kFax] = {};
  _Get_PrinterInfoForZQ(record, printer, port);
  _Get_UserNameForZQ(record, user);
  copyField(document, kDocument, ansi(wide(record->documentName), kDocument));

  DWORD kind = 0, fax = 0, delay = 0;
  const DWORD mode = number(record, kJobMode);
  // The order of the tests decides: a fax job never looks at setting 336, while setting 336 = 1
  // goes before the box of mode 3 and the output tray of the other modes.
  if (mode == 5) {
    fax = 1;
    kind = number(record, kDelayedFax) == 1 ? 6 : 1;
    // Nothing has been initialised at this point, so leaving here needs no release.
    if (!_GetRecipNameForZQ(record, recipient, second)) return nullptr;
  } else if (number(record, kDestinationMode) == 1) {
    kind = 8;
    copyField(destination, kDestination, ansi(text(record, kDestinationText), kDestination));
  } else if (mode == 3) {
    kind = 9;
    _Get_QuendelBoxDestinationForZQ(record, destination);
  } else {
    kind = mode == 1 ? 3 : mode == 2 ? 4 : mode == 4 ? 5 : 0;
    _Get_OutputTrayNameForZQ(record, destination);
    // Hour 7 and minute 30 give 7 x 3600 + 30 x 60 = 27000 seconds after midnight.
    if (kind == 5) delay = number(record, kDelayHour) * 3600 + number(record, kDelayMinute) * 60;
  }
  HANDLE client = nullptr;
  // Destination and fax strings are both passed; the fax flag decides which of them is checked and
  // used, and the others stay empty.
  if (zqdm_ReadyEx(&client, jobClientId, fax, number(record, kSetting320) != 0, 0, kind, port, document,
                   destination, printer, user, 0, recipient, second, delay) != 1) {
    jobClientId[0] = 0;
    return nullptr;
  }
  return client;
}
