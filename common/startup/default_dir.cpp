// Default folders the driver proposes for forms, favourites and accounting
// files: <root>\<base folder>[\<kind's folder>], the names taken from the
// resource file.
#include <algorithm>

#include "startup/startup.h"
#include "startup/startup_state.h"

namespace {

constexpr size_t kWork = MAX_PATH + 1;     // working buffer, terminator included
constexpr UINT kIdsSecondLevelNT4 = 9375;  // the NT 4.0 build's folder below the base

// The root the folders hang from, without a final backslash.
void defaultRoot(WCHAR (&work)[kWork]) {
  DWORD room = kWork;
  work[0] = 0;
  local_GetRootDirectory(work, &room);
}

// Appends "\" + string `id` of the resource file; false when the string is
// missing or it and its backslash do not fit the remaining room.
bool join(WCHAR (&work)[kWork], UINT id) {
  HINSTANCE res = resource_get_hInstance();
  WCHAR name[kWork];
  int n = res ? LoadStringW(res, id, name, kWork) : 0;
  if (n <= 0) return false;
  size_t len = startup::wlen(work);
  if (len + 1 + (size_t)n > kWork - 1) return false;
  work[len] = u'\\';
  std::copy_n(name, n + 1, work + len + 1);
  return true;
}

}  // namespace

INT local_GetRootDirectory(LPWSTR out, DWORD* remaining) {
  if (!out || !remaining) return 0;
  WCHAR root[kWork] = {};
  if (startup::state().build == STARTUP_BUILD_NT4) {
    // NT 4.0 has no shared documents folder: the drive of the Windows
    // directory (a directory without a backslash is taken whole).
    WCHAR win[kWork] = {};
    const UINT n = GetWindowsDirectoryW(win, kWork);
    if (n > 0 && n < kWork) {
      size_t cut = 0;
      while (win[cut] && win[cut] != u'\\') ++cut;
      std::copy_n(win, cut, root);
      root[cut] = 0;
    }
  } else if (SUCCEEDED(
                 SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, root))) {
    root[kWork - 1] = 0;
  } else {
    root[0] = 0;
  }
  size_t len = startup::wlen(root);
  if (len == 0 || len + 1 > *remaining) {
    std::copy_n(u"C:", 3, root);
    len = 2;
    if (len + 1 > *remaining) return 1;
  }
  std::copy_n(root, len + 1, out);
  *remaining -= (DWORD)len;
  return 1;
}

BOOL qmLib_GetDefaultDirectory(int kind, LPWSTR dest, DWORD capacityChars) {
  static const UINT kSub[] = {0, IDS_FORM_FOLDER, IDS_FAVORITE_FOLDER, IDS_ACCOUNTING_FOLDER};
  if (!dest || kind < QMLIB_DIR_BASE || kind > QMLIB_DIR_ACCOUNTING) return FALSE;
  WCHAR work[kWork];
  defaultRoot(work);
  if (!join(work, IDS_DEFAULT_FOLDER)) return FALSE;
  // Below a drive root the NT 4.0 build keeps its folders one level deeper.
  if (startup::state().build == STARTUP_BUILD_NT4 && !join(work, kIdsSecondLevelNT4)) return FALSE;
  if (kind != QMLIB_DIR_BASE && !join(work, kSub[kind])) return FALSE;
  size_t len = startup::wlen(work);
  if (len >= capacityChars) return FALSE;
  std::copy_n(work, len + 1, dest);
  return TRUE;
}

LPWSTR qmLib_GetFormDirDefault(void) {
  // Room for the folder, its final backslash and the terminator.
  auto* buf = static_cast<LPWSTR>(GlobalAlloc(GPTR, (MAX_PATH + 1) * sizeof(WCHAR)));
  if (!buf) return nullptr;
  if (!qmLib_GetDefaultDirectory(QMLIB_DIR_FORMS, buf, MAX_PATH)) {
    GlobalFree(buf);
    return nullptr;
  }
  size_t len = startup::wlen(buf);
  buf[len] = u'\\';
  buf[len + 1] = 0;
  return buf;
}
