// What the reader asks of the system: mapping a file, converting ANSI text,
// and loading string libraries from the driver directory.
#include <cstring>

#include "ddd/ddd.h"
#include "ddd/ddd_internal.h"
#include "startup/startup.h"

namespace ddd_internal {

WORD ansiToWide(const CHAR* text, LPWSTR* out, DWORD* bytes) {
  *out = nullptr;
  *bytes = 0;
  int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (chars <= 0) chars = 1;  // an unconvertible text reads as empty
  auto* w = (LPWSTR)allocMem((size_t)chars * sizeof(WCHAR));
  if (!w) return DDD_NO_MEMORY;
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, w, chars) <= 0) w[0] = 0;
  w[chars - 1] = 0;
  DWORD n = 0;
  while (w[n]) ++n;
  *out = w;
  *bytes = (n + 1) * (DWORD)sizeof(WCHAR);
  return DDD_SUCCESS;
}

WORD mapFileToImage(LPCWSTR path, const void** view, BYTE** image, DWORD* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || !file) return DDD_ERROR;
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  if ((low == INVALID_FILE_SIZE && high == 0) || high != 0 || low == 0) {
    CloseHandle(file);
    return DDD_ERROR;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) {
    CloseHandle(file);
    return DDD_ERROR;
  }
  const BYTE* v = (const BYTE*)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  // The view stays valid on its own.
  CloseHandle(mapping);
  CloseHandle(file);
  if (!v) return DDD_ERROR;
  BYTE* copy = (BYTE*)allocMem(low);
  if (!copy) {
    UnmapViewOfFile(v);
    return DDD_NO_MEMORY;
  }
  std::memcpy(copy, v, low);
  UnmapViewOfFile(v);
  *view = v;
  *image = copy;
  *size = low;
  return DDD_SUCCESS;
}

HMODULE loadStringLibrary(LPCWSTR name) {
  // Only a plain file name, joined to the driver directory: the name comes
  // from the device-data file.
  if (!DFILE_IsPlainFileName(name)) return nullptr;
  WCHAR path[MAX_PATH];
  if (!qmlib_GetDriverDirectory(path, sizeof(path))) return nullptr;
  size_t dirLen = 0, nameLen = 0;
  while (path[dirLen]) ++dirLen;
  while (name[nameLen]) ++nameLen;
  if (dirLen == 0 || dirLen + nameLen >= MAX_PATH) return nullptr;
  std::memcpy(path + dirLen, name, (nameLen + 1) * sizeof(WCHAR));
  return LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | DONT_RESOLVE_DLL_REFERENCES);
}

void freeStringLibrary(HMODULE module) {
  if (module) FreeLibrary(module);
}

int loadLibraryString(HMODULE module, WORD id, LPWSTR buffer, int maxChars) {
  return LoadStringW(module, id, buffer, maxChars);
}

}  // namespace ddd_internal
