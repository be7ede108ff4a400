#include "ttlist.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "util/ttfamily.h"

LPWSTR GetSysTTFListFileName(LPCWSTR fileName) {
  if (!fileName) return nullptr;
  WCHAR dir[MAX_PATH + 1] = {};
  UINT n = GetSystemDirectoryW(dir, MAX_PATH + 1);
  std::u16string system;
  if (n > MAX_PATH) {
    // A longer directory: ask again with the size the system gave.
    system.assign(n, u'\0');
    const UINT again = GetSystemDirectoryW(system.data(), n);
    if (again == 0 || again >= n) return nullptr;
    system.resize(again);
  } else if (n == 0) {
    return nullptr;
  } else {
    system.assign(dir, n);
  }
  const std::u16string path = u"\\\\?\\" + system + (const char16_t*)fileName;
  auto* out = (LPWSTR)LocalAlloc(LPTR, (path.size() + 1) * sizeof(WCHAR));
  if (!out) return nullptr;
  memcpy(out, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return out;
}

BOOL OpenSysTTFListFile(HANDLE* file, LPCWSTR fileName) {
  if (!file) return FALSE;
  *file = INVALID_HANDLE_VALUE;
  LPWSTR path = GetSysTTFListFileName(fileName);
  if (!path) return FALSE;
  *file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  LocalFree(path);
  return *file != INVALID_HANDLE_VALUE;
}

void CloseSysTTFListFile(HANDLE file) {
  if (file != INVALID_HANDLE_VALUE && file) CloseHandle(file);
}

namespace {

bool writeAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

}  // namespace

BOOL SetSystemTrueTypeFontFamilyList(LPVOID) {
  size_t chars = 0;
  LPWSTR list = ttfamily_CollectList(&chars);
  if (!list) return FALSE;
  const size_t bytes = chars * sizeof(WCHAR);
  BOOL ok = FALSE;
  if (bytes <= TTLIST_MAX_BYTES) {
    // The new list goes into a file named for this process, so that two
    // processes loading the DLL at once never write one file.
    char16_t name[32];
    char ascii[32];
    snprintf(ascii, sizeof ascii, "\\qmxttpcl.%08x", (unsigned)GetCurrentProcessId());
    for (size_t i = 0; i < sizeof ascii; ++i) name[i] = (char16_t)(unsigned char)ascii[i];
    HANDLE file = INVALID_HANDLE_VALUE;
    if (OpenSysTTFListFile(&file, name)) {
      const DWORD count = (DWORD)bytes;
      ok = writeAll(file, &count, sizeof count) && writeAll(file, list, count);
      CloseSysTTFListFile(file);
      LPWSTR from = GetSysTTFListFileName(name);
      LPWSTR to = GetSysTTFListFileName(TTLIST_FILE_NAME);
      if (ok) ok = from && to && MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING);
      if (!ok && from) DeleteFileW(from);
      if (from) LocalFree(from);
      if (to) LocalFree(to);
    }
  }
  GlobalFree((HGLOBAL)list);
  return ok;
}
