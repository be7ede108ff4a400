// Form files: form registration writes the job's first page into a form
// file; form use jobs embed it as the stream "MACRO" and execute it on every
// page.
//
// The form name comes from the settings, which any application can set, so
// the name is held to the form folder: a colon in the file part, a ".."
// component (with any separator), a second "\\" anywhere, an absolute path
// that does not lie under the form folder, or a link on the way is refused.
#include <cstring>
#include <string>
#include <vector>

#include "job/page_store.h"
#include "jobdata.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "xl_ops.h"

namespace {

using WString = std::u16string;

constexpr WORD kFormNameSetting = 1829;
constexpr UINT kCaption = 6;
constexpr UINT kWriteError = 4;
constexpr DWORD kPiece = 2048;
constexpr const char16_t* kExtension = u".kvf";
const uint8_t kStreamName[] = {'M', 'A', 'C', 'R', 'O'};
constexpr char16_t kYen = 0x00A5;
constexpr DWORD kReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT: a link

bool isSep(char16_t c) { return c == u'\\' || c == u'/' || c == kYen; }

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c + 32) : c; }

bool startsWithFolder(const WString& path, const WString& folder) {
  if (path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    const char16_t a = lower(path[i]), b = lower(folder[i]);
    if (a != b && !(isSep(a) && isSep(b))) return false;
  }
  return true;
}

// A drive path: its first separator follows a colon.
bool drivePath(const WString& name) {
  const size_t sep = name.find_first_of(u"\\/\u00A5");
  const size_t colon = name.find(u':');
  return colon != WString::npos && (sep == WString::npos || colon < sep);
}

// The name rules of both registration and use.
bool nameRefused(const WString& name) {
  if (name.empty()) return true;
  size_t lastSep = 0;
  bool any = false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (isSep(name[i])) {
      lastSep = i;
      any = true;
    }
  }
  const WString file = any ? name.substr(lastSep + 1) : name;
  if (file.empty() || file.find(u':') != WString::npos) return true;
  // "\\" only as the very start of a UNC name, and never three in a row.
  const size_t dbl = name.find(u"\\\\");
  if (dbl != WString::npos && dbl != 0) return true;
  if (dbl == 0 && (name.size() < 3 || isSep(name[2]) || name.find(u"\\\\", 2) != WString::npos)) return true;
  // No ".." component with any separator, nor a leading one.
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == u'.' && name[i + 1] == u'.' && (i == 0 || isSep(name[i - 1]))) return true;
  }
  return false;
}

bool isLink(const WString& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & kReparsePoint);
}

// A link at any level below the form folder.
bool linkOnTheWay(const WString& full, const WString& folder) {
  for (size_t i = folder.size(); i <= full.size(); ++i) {
    if (i == full.size() || isSep(full[i])) {
      if (i > 0 && isLink(full.substr(0, i))) return true;
    }
  }
  return false;
}

WString loadString(HINSTANCE instance, UINT id) {
  WCHAR buffer[512] = {};
  if (!instance || LoadStringW(instance, id, buffer, 512) <= 0) return WString();
  return WString(buffer);
}

WString formFolder() {
  WString folder;
  LPWSTR dir = qmLib_GetFormDirDefault();
  if (dir) {
    folder = dir;
    GlobalFree(dir);
  }
  if (!folder.empty() && !isSep(folder.back())) folder += u'\\';
  return folder;
}

void refusalBox(HINSTANCE instance) {
  const WString text = loadString(instance, IDS_FORM_NAME_REFUSED);
  const WString caption = loadString(instance, kCaption);
  MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(),
              MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

// The form file's size, opened for reading (created empty when missing);
// -1 when it cannot be opened.
LONGLONG formFileSize(const WString& path, HANDLE* keep) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  std::vector<BYTE> piece(kPiece);
  LONGLONG size = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, piece.data(), kPiece, &got, nullptr)) {
      CloseHandle(h);
      return -1;
    }
    if (!got) break;
    size += got;
  }
  if (keep) {
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    *keep = h;
  } else {
    CloseHandle(h);
  }
  return size;
}

WString formNameSetting(JobState* job) {
  const WCHAR* text =
      (const WCHAR*)ctl_GetDDMValue(job->devmode, job->printerData, kFormNameSetting, DDMT_STRING);
  return text ? WString(text) : WString();
}

// The form file of a form use job; empty when the name is not used.
WString formUsePath(JobState* job) {
  WCHAR path[MAX_PATH] = {};
  if (_formFile_makeName(job, formNameSetting(job).c_str(), path, TRUE, FALSE) != 0) return WString();
  return WString(path);
}

}  // namespace

INT _formFile_makeName(JobState* job, LPCWSTR nameIn, LPWSTR out, BOOL forUse, BOOL create) {
  if (!job || !nameIn || !out) return -1;
  out[0] = 0;
  WString name(nameIn);
  if (nameRefused(name)) return -1;
  const WString folder = formFolder();
  WString full;
  if (name.rfind(u"\\\\", 0) == 0 || drivePath(name)) {
    full = name;
  } else {
    if (folder.empty()) return -1;
    full = folder + (isSep(name[0]) ? name.substr(1) : name);
  }
  // Whatever the name, the file lies in the form folder or below it.
  if (folder.empty() || !startsWithFolder(full, folder)) return -1;
  size_t lastSep = WString::npos;
  for (size_t i = 0; i < full.size(); ++i)
    if (isSep(full[i])) lastSep = i;
  const WString dir = full.substr(0, lastSep + 1);
  const WString file = full.substr(lastSep + 1);
  if (create) {
    const INT made = _CreateFormDirectory((HINSTANCE)job->resourceModule, dir.c_str());
    if (made != 0) return made;
  }
  WCHAR shortDir[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(dir.c_str(), shortDir, MAX_PATH);
  WString result = n > 0 && n < MAX_PATH ? WString(shortDir) : dir;
  if (result.empty() || !isSep(result.back())) result += u'\\';
  result += file;
  result += kExtension;
  if (result.size() >= MAX_PATH || linkOnTheWay(result, folder)) return -1;
  (void)forUse;
  std::memcpy(out, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  return 0;
}

INT _FormWarningMsg(HINSTANCE, LPCWSTR text, LPCWSTR caption) {
  return MessageBoxW(GetActiveWindow(), text, caption, MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND);
}

INT _CreateDirectoryForForm(HINSTANCE instance, LPCWSTR) {
  const WString text = loadString(instance, IDS_FORM_NAME_REFUSED);
  const WString caption = loadString(instance, kCaption);
  return _FormWarningMsg(instance, text.c_str(), caption.c_str()) == IDOK ? 0xFFFF : 0xFFFE;
}

INT _CreateFormDirectory(HINSTANCE instance, LPCWSTR pathIn) {
  if (!pathIn || !pathIn[0]) return 0;
  const WString path(pathIn);
  size_t i = 0;
  if (path.size() >= 2 && isSep(path[0]) && isSep(path[1])) {
    // UNC: the server and the share are not created.
    i = 2;
    for (int part = 0; part < 2 && i < path.size(); ++part) {
      while (i < path.size() && !isSep(path[i])) ++i;
      if (i < path.size()) ++i;
    }
  } else if (path.size() >= 2 && path[1] == u':') {
    i = path.size() > 2 && isSep(path[2]) ? 3 : 2;
  } else if (isSep(path[0])) {
    i = 1;
  }
  while (i < path.size()) {
    while (i < path.size() && !isSep(path[i])) ++i;
    const WString level = path.substr(0, i);
    if (!level.empty() && !isSep(level.back())) {
      if (!CreateDirectoryW(level.c_str(), nullptr)) {
        const DWORD a = GetFileAttributesW(level.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
          return _CreateDirectoryForForm(instance, pathIn);
      }
    }
    ++i;
  }
  return 0;
}

INT jobOutput_changeSpool_forFormRegister(JobState* job) {
  if (!job || !job->jobData) return -1;
  HINSTANCE instance = (HINSTANCE)job->resourceModule;
  WCHAR path[MAX_PATH] = {};
  const INT made = _formFile_makeName(job, formNameSetting(job).c_str(), path, FALSE, TRUE);
  if (made == 0xFFFF) return 0;  // the user goes on without the form file
  if (made == 0xFFFE) return -1;
  if (made != 0) {
    refusalBox(instance);
    return -1;
  }
  job->jobData->dwWriteErrorMessage = kWriteError;
  // A file that cannot be made shows up as failing writes with their box.
  jobData_startOutputPrinterAndFile(job->jobData, path);
  return 0;
}

INT jobOutput_stopSpool_forFormRegister(JobState* job) {
  if (!job || !job->jobData) return -1;
  if (job->jobData->sDirection != JOBDATA_FILE) return 0;
  return jobData_finishOutputPrinterAndFile(job->jobData);
}

INT _formUse_embed(JobState* job) {
  if (!job || !job->writer) return -1;
  if (!job->jobInfo.booklet && job->pageCtrl.physicalPages != 0) return 0;
  const WString path = formUsePath(job);
  if (path.empty()) return 0;
  HANDLE h = INVALID_HANDLE_VALUE;
  const LONGLONG size = formFileSize(path, &h);
  if (size < 0) return 0;
  if (size == 0 || size > 0xFFFFFFFFLL) {
    CloseHandle(h);
    if (size == 0) DeleteFileW(path.c_str());
    return 0;
  }
  XlWriter* w = job->writer;
  INT rc = xl_beginstream(w, sizeof kStreamName, kStreamName);
  rc |= xl_readstream(w, (uint32_t)size);
  rc |= xl_embeddeddata_hdr(w, (uint64_t)size);
  std::vector<BYTE> piece(kPiece);
  LONGLONG left = size;
  while (rc == 0 && left > 0) {
    DWORD got = 0;
    const DWORD want = left < (LONGLONG)kPiece ? (DWORD)left : kPiece;
    if (!ReadFile(h, piece.data(), want, &got, nullptr) || got != want) {
      rc = -1;
      break;
    }
    rc |= xl_embeddeddata_data(w, got, piece.data());
    left -= got;
  }
  CloseHandle(h);
  rc |= xl_tag(w, XL_OP_EndStream);
  return rc ? -1 : 0;
}

INT _formUse_overlay(JobState* job) {
  if (!job || !job->writer) return -1;
  const WString path = formUsePath(job);
  if (path.empty()) return 0;
  const LONGLONG size = formFileSize(path, nullptr);
  if (size == 0) DeleteFileW(path.c_str());
  if (size <= 0) return 0;
  INT rc = xl_pushgs(job->writer);
  rc |= xl_execstream(job->writer, sizeof kStreamName, kStreamName);
  rc |= xl_popgs(job->writer);
  return rc ? -1 : 0;
}
