// Form re-entry: a captured form file sent again as a RAW job.
#include "formreentry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "jobheader/jobheader.h"
#include "jobinfo/jobinfo.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "startup/startup.h"
#include "util/qmlib.h"

namespace {

using WString = std::u16string;

constexpr char kUniversalExit[] = "\x1b%-12345X";
constexpr size_t kUniversalExitLength = sizeof kUniversalExit - 1;
constexpr char kInfoEnd[] = "\n@PJL COMMENT QMJOBINFO END";
constexpr size_t kInfoEndLength = sizeof kInfoEnd - 1;
constexpr char kStreamHeader[] = ") HP-PCL XL;";
constexpr size_t kStreamHeaderLength = sizeof kStreamHeader - 1;
constexpr DWORD kLineMax = 1024;
constexpr DWORD kPiece = 512;
constexpr DWORD kReparsePoint = 0x400;

// ---- Classification ---------------------------------------------------------------------------

// Bytes of the file read in small windows, never beyond its size.
struct Window {
  FormRentReader read;
  void* context;
  DWORD size;
  bool at(DWORD offset, void* out, DWORD count) const {
    if (offset > size || count > size - offset) return false;
    return count == 0 || read(context, offset, out, count) == count;
  }
};

bool startsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The body start and the kind from the first marker line.
bool scanHead(const Window& w, DWORD* bodyStart, INT* kind) {
  DWORD pos = 0;
  std::vector<char> chunk(kLineMax + 2);
  while (pos < w.size) {
    const DWORD want = std::min<DWORD>(kLineMax + 2, w.size - pos);
    if (!w.at(pos, chunk.data(), want)) return false;
    DWORD n = 0;
    while (n < want && n < kLineMax && chunk[n] != '\n') ++n;
    DWORD next;
    if (n < want && chunk[n] == '\n') {
      next = pos + n + 1;
    } else if (n == kLineMax && n < want && chunk[n] == '\n') {
      next = pos + n + 1;
    } else if (n == kLineMax && n + 1 < want && chunk[n] == '\r' && chunk[n + 1] == '\n') {
      next = pos + n + 2;
    } else {
      return false;  // a line too long, or the file ends inside a line
    }
    const std::string line(chunk.data(), n);
    if (startsWith(line, "@PL>")) {
      *kind = FORMRENT_KIND_KOVL;
      *bodyStart = next;
      return true;
    }
    if (startsWith(line, "@PJL ENTER LANGUAGE=")) {
      *kind = FORMRENT_KIND_PJL;
      *bodyStart = next;
      return true;
    }
    pos = next;
  }
  return false;
}

// A form this driver captured: its first line, LF-terminated within 1024
// bytes, is the PCL XL stream header.
bool capturedForm(const Window& w) {
  const DWORD want = std::min<DWORD>(kLineMax + 1, w.size);
  if (want <= kStreamHeaderLength) return false;
  std::vector<char> line(want);
  if (!w.at(0, line.data(), want)) return false;
  if (std::memcmp(line.data(), kStreamHeader, kStreamHeaderLength) != 0) return false;
  return std::find(line.begin(), line.end(), '\n') != line.end();
}

// The last Universal Exit within the last 1024 bytes, read backwards.
bool scanTail(const Window& w, DWORD* tailPosition, bool* infoTail) {
  const DWORD span = std::min<DWORD>(FORMRENT_SCAN, w.size);
  const DWORD start = w.size - span;
  std::vector<char> tail(span);
  if (!w.at(start, tail.data(), span)) return false;
  *infoTail = false;
  for (DWORD i = span; i-- > 0;) {
    const char c = tail[i];
    if (c == '\0') return false;
    // What follows is read from the file itself, never past its end.
    auto followedBy = [&](const char* text, size_t length) {
      const DWORD at = start + i;
      if (length > w.size - at) return false;
      std::vector<char> bytes(length);
      return w.at(at, bytes.data(), (DWORD)length) && std::memcmp(bytes.data(), text, length) == 0;
    };
    if (c == '\n' && followedBy(kInfoEnd, kInfoEndLength)) *infoTail = true;
    if (c == '\x1b' && followedBy(kUniversalExit, kUniversalExitLength)) {
      *tailPosition = start + i;
      return true;
    }
  }
  return false;
}

DWORD readFile(void* context, DWORD offset, void* out, DWORD count) {
  HANDLE file = static_cast<HANDLE>(context);
  if (SetFilePointer(file, (LONG)offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  DWORD got = 0;
  if (!ReadFile(file, out, count, &got, nullptr)) return 0;
  return got;
}

// ---- The form folder -------------------------------------------------------------------------

bool isSep(char16_t c) { return c == u'\\' || c == u'/' || c == 0x00A5; }
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c + 32) : c; }

WString formFolder() {
  WString folder;
  LPWSTR dir = qmLib_GetFormDirDefault();
  if (dir) {
    folder = (const char16_t*)dir;
    GlobalFree(dir);
  }
  if (!folder.empty() && !isSep(folder.back())) folder += u'\\';
  return folder;
}

bool isLink(const WString& path) {
  const DWORD a = GetFileAttributesW((LPCWSTR)path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & kReparsePoint);
}

// ---- Output ----------------------------------------------------------------------------------

bool writeAll(HANDLE printer, const void* bytes, DWORD count) {
  return local_FormRent_WritePrinter(printer, bytes, count) == count;
}

std::string ansi(const WString& text, size_t maxBytes) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)text.c_str(), (int)text.size(), out.data(), n, nullptr, nullptr);
  if (out.size() > maxBytes) out.resize(maxBytes);
  return out;
}

WString fileNamePart(const WString& path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i)
    if (isSep(path[i]) || path[i] == u':') cut = i + 1;
  return path.substr(cut);
}

bool bitSetting(LPVOID devmode, LPVOID printerData, WORD id) {
  const DWORD_PTR v = CoreDDM_GetValueEx(devmode, printerData, id, DDMT_BOOL);
  return v != DDM_VALUE_ERROR && v != 0;
}

void setWord(LPVOID devmode, LPVOID printerData, WORD id, WORD value) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR current = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &current) != DDM_OK) return;
  DWORD v = value;
  ddm_SetValue(id, devmode, printerData, type, size, &v);
}

INT dialectOf(CdddHandle* ddd) {
  if (!ddd || !ddd->pPrimary) return FORMRENT_KIND_KOVL;
  const DWORD flags = ddd_GetPrinterInfo_orderedItem_Indirect(ddd->pPrimary, 26, 4, 0);
  return (flags & KOVL_FLAG_PJL) ? FORMRENT_KIND_PJL_TAIL : FORMRENT_KIND_KOVL;
}

}  // namespace

BOOL formRent_Classify(FormRentReader read, void* context, DWORD size, DWORD* bodyStart, DWORD* tailPosition,
                       INT* kind) {
  if (!read || !bodyStart || !tailPosition || !kind) return FALSE;
  const Window w{read, context, size};
  if (capturedForm(w)) {
    *bodyStart = 0;
    *tailPosition = size;
    *kind = FORMRENT_KIND_CAPTURED;
    return TRUE;
  }
  DWORD body = 0, tail = 0;
  INT k = 0;
  bool infoTail = false;
  if (!scanHead(w, &body, &k) || !scanTail(w, &tail, &infoTail)) return FALSE;
  if (tail < body) return FALSE;
  *bodyStart = body;
  *tailPosition = tail;
  *kind = infoTail ? FORMRENT_KIND_PJL_TAIL : k;
  return TRUE;
}

BOOL local_FormRent_GetFileInfo_NT(HANDLE file, DWORD* size, DWORD* bodyStart, DWORD* tailPosition,
                                   INT* kind) {
  if (!file || file == INVALID_HANDLE_VALUE || !size) return FALSE;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE || high != 0) return FALSE;
  *size = low;
  return formRent_Classify(readFile, file, low, bodyStart, tailPosition, kind);
}

BOOL formRent_IsInFormFolder(LPCWSTR pathIn) {
  if (!pathIn) return FALSE;
  const WString path((const char16_t*)pathIn);
  const WString folder = formFolder();
  if (folder.empty() || path.size() <= folder.size() || path.size() >= MAX_PATH) return FALSE;
  for (size_t i = 0; i < folder.size(); ++i) {
    const char16_t a = lower(path[i]), b = lower(folder[i]);
    if (a != b && !(isSep(a) && isSep(b))) return FALSE;
  }
  const WString rest = path.substr(folder.size());
  if (rest.find(u':') != WString::npos || isSep(rest[0]) || isSep(rest.back())) return FALSE;
  // No "." or ".." component, no empty one.
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || isSep(rest[i])) {
      const WString part = rest.substr(start, i - start);
      if (part.empty() || part == u"." || part == u"..") return FALSE;
      if (isLink(folder + rest.substr(0, i))) return FALSE;
      start = i + 1;
    }
  }
  return TRUE;
}

DWORD local_FormRent_WritePrinter(HANDLE printer, const void* bytes, DWORD count) {
  DWORD written = 0;
  if (!WritePrinter(printer, const_cast<void*>(bytes), count, &written)) return 0;
  return written;
}

INT local_FormRent_getKOVLComment(char* out) {
  if (!out) return -1;
  IJList* list = IJ_lInit(10, 10);
  if (!list) return -1;
  IJ_lSetCRPut(list, FALSE);
  char version[16];
  std::snprintf(version, sizeof version, "%d.%d.%d", 1, 8, 2);
  IJ_lSetPdlType(list, 1, version);
  IJ_lSetJobType(list, IJ_JOB_FORMREGISTRATION);
  INT more = 0;
  WORD warnings = 0;
  const INT n = IJ_lGetComment(list, out, FORMRENT_COMMENT_SIZE, &more, &warnings);
  IJ_lEnd(list);
  return n < 0 || more ? -1 : n;
}

BOOL local_FormREnt_WriteKOVLCommands(CdddHandle* ddd, LPVOID devmode, LPVOID printerData, HANDLE printer,
                                      const char* jobClientId, BOOL tail, INT dialect) {
  if (!ddd || !ddd->pPrimary || !devmode || !printer) return FALSE;
  DddFile* primary = ddd->pPrimary;
  DddFile* companion = ddd->pCompanion;
  if (!tail) {
    std::vector<BYTE> copy(YNLDEVMODE_SIZE);
    std::memcpy(copy.data(), devmode, YNLDEVMODE_SIZE);
    setWord(copy.data(), printerData, 336, 1);
    setWord(copy.data(), printerData, 321, 0);
    setWord(copy.data(), printerData, 295, 1);
    KovlHeaderParams params{};
    params.pDevmode = copy.data();
    params.pPrinterData = printerData;
    params.hPrinter = printer;
    params.dwHardCodeCommands = 1;
    if (jobClientId && jobClientId[0]) {
      params.dwJobClientIDValid = 1;
      lstrcpynA(params.szJobClientID, jobClientId, (int)KOVL_JOB_CLIENT_ID_MAX + 1);
    }
    const INT size = kovl_bufferSizeHead(primary, companion);
    if (size <= 0) return FALSE;
    std::vector<char> buffer((size_t)size + 1, 0);
    const INT n = kovl_getKOVLCommandsHead(primary, companion, &params, buffer.data(), (DWORD)buffer.size());
    return n >= 0 && writeAll(printer, buffer.data(), (DWORD)n);
  }
  if (dialect == FORMRENT_KIND_PJL_TAIL) {
    char comment[FORMRENT_COMMENT_SIZE] = {};
    const INT n = local_FormRent_getKOVLComment(comment);
    static const char kEndOfJob[] = "@PJL EOJ\n";
    return n >= 0 && writeAll(printer, kUniversalExit, (DWORD)kUniversalExitLength) &&
           writeAll(printer, comment, (DWORD)n) && writeAll(printer, kEndOfJob, sizeof kEndOfJob - 1);
  }
  const INT size = kovl_bufferSizeTail(primary, companion);
  if (size < 0) return FALSE;
  std::vector<char> buffer((size_t)size + 1, 0);
  const INT n = kovl_getKOVLCommandsTail(primary, companion, buffer.data(), (DWORD)buffer.size());
  return n >= 0 && writeAll(printer, buffer.data(), (DWORD)n);
}

HANDLE local_FormRent_GetJCID(char* jobClientId, LPVOID devmode, LPVOID printerData, LPCWSTR printerName,
                              LPCWSTR documentName) {
  if (!jobClientId) return nullptr;
  const WCHAR* form = (const WCHAR*)ctl_GetDDMValue(devmode, printerData, 338, DDMT_STRING);
  WString formName;
  if (form && (DWORD_PTR)form != DDM_VALUE_ERROR) {
    size_t n = 0;
    while (n < 260 && form[n]) ++n;
    formName.assign((const char16_t*)form, n);
  }
  const std::string document = ansi(documentName ? WString((const char16_t*)documentName) : WString(), 260);
  const std::string port = ansi(formName, 260);
  const std::string destination = ansi(formName, 80);
  const std::string printer = ansi(printerName ? WString((const char16_t*)printerName) : WString(), 256);
  WCHAR user[64] = {};
  DWORD userSize = 64;
  std::string userName;
  if (qmLib_GetUserName(user, &userSize)) {
    size_t n = 0;
    while (n < 64 && user[n]) ++n;
    userName = ansi(WString((const char16_t*)user, n), 64);
  }
  char slot[64] = {};
  HANDLE client = nullptr;
  if (zqdm_ReadyEx(&client, slot, 0, 0, 0, 8, port.c_str(), document.c_str(), destination.c_str(),
                   printer.c_str(), userName.c_str(), 0, nullptr, nullptr, 0) != 1)
    return nullptr;
  lstrcpynA(jobClientId, slot, (int)FORMRENT_JCID_SIZE);
  return client;
}

INT FormReEntry_NT(CdddHandle* ddd, LPVOID devmode, LPVOID printerData, LPCWSTR formPath, LPCWSTR printerName,
                   LPCWSTR documentName) {
  if (!formPath || !formRent_IsInFormFolder(formPath)) return -2;
  HANDLE file =
      CreateFileW(formPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -2;
  HANDLE printer = nullptr;
  bool ok = printerName && devmode && OpenPrinterW((LPWSTR)printerName, &printer, nullptr);
  bool docStarted = false;
  HANDLE monitor = nullptr;
  if (ok) {
    WString name = fileNamePart(WString((const char16_t*)formPath));
    DOC_INFO_1W doc{(LPWSTR)name.c_str(), nullptr, nullptr};
    docStarted = StartDocPrinterW(printer, 1, (LPBYTE)&doc) != 0;
    ok = docStarted && StartPagePrinter(printer);
  }
  DWORD size = 0, body = 0, tail = 0;
  INT kind = 0;
  if (ok) ok = local_FormRent_GetFileInfo_NT(file, &size, &body, &tail, &kind) != FALSE;
  char jobClientId[FORMRENT_JCID_SIZE] = {};
  if (ok && bitSetting(devmode, printerData, 8201) && bitSetting(devmode, printerData, 1321) &&
      zqdm_IsValid() == 1) {
    monitor = local_FormRent_GetJCID(jobClientId, devmode, printerData, printerName, documentName);
    if (!monitor) std::memset(jobClientId, 0, sizeof jobClientId);
  }
  const INT dialect = dialectOf(ddd);
  if (ok)
    ok = local_FormREnt_WriteKOVLCommands(ddd, devmode, printerData, printer, jobClientId, FALSE, dialect);
  if (ok) {
    const DWORD end = kind == dialect ? size : tail;
    std::vector<BYTE> piece(kPiece);
    for (DWORD pos = body; ok && pos < end;) {
      const DWORD want = std::min<DWORD>(kPiece, end - pos);
      ok = readFile(file, pos, piece.data(), want) == want && writeAll(printer, piece.data(), want);
      pos += want;
    }
  }
  if (ok && kind != dialect)
    ok = local_FormREnt_WriteKOVLCommands(ddd, devmode, printerData, printer, jobClientId, TRUE, dialect);
  if (ok) {
    ok = EndPagePrinter(printer) && EndDocPrinter(printer);
  } else if (docStarted) {
    AbortPrinter(printer);
  }
  if (printer) ClosePrinter(printer);
  CloseHandle(file);
  if (!ok) return -1;
  if (monitor) zqdm_Go(monitor);
  return 0;
}
