// The device-data reader's system side in the kernel build: a device-data
// file is loaded and mapped through the engine's module functions (MAPFILE)
// and copied, ANSI text converts in the engine's code page, and the string
// libraries named by the device data load from the driver directory as
// engine modules, their strings read with km_LoadString.
#include <cstring>

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "km_platform.h"
#include "startup/startup.h"

// The reader's own declarations of its system side (common/ddd).
namespace ddd_internal {
void* allocMem(size_t bytes);
WORD ansiToWide(const CHAR* text, LPWSTR* out, DWORD* bytes);
WORD mapFileToImage(LPCWSTR path, const void** view, BYTE** image, DWORD* size);
HMODULE loadStringLibrary(LPCWSTR name);
void freeStringLibrary(HMODULE module);
int loadLibraryString(HMODULE module, WORD id, LPWSTR buffer, int maxChars);
}  // namespace ddd_internal

BOOL MAPFILE(LPCWSTR path, HANDLE* module, PVOID* view, ULONG* size) {
  if (!path || !module || !view) return 0;
  HANDLE m = EngLoadModule((LPWSTR)path);
  if (!m) return 0;
  ULONG n = 0;
  PVOID v = EngMapModule(m, &n);
  if (!v) {
    EngFreeModule(m);
    return 0;
  }
  *module = m;
  *view = v;
  if (size) *size = n;
  return 1;
}

namespace ddd_internal {

WORD ansiToWide(const CHAR* text, LPWSTR* out, DWORD* bytes) {
  *out = nullptr;
  *bytes = 0;
  size_t len = 0;
  while (text[len]) ++len;
  if (len > 0x3FFFFFFF) return DDD_ERROR;
  auto* w = (LPWSTR)allocMem((len + 1) * sizeof(WCHAR));
  if (!w) return DDD_NO_MEMORY;
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  INT got =
      len ? EngMultiByteToWideChar(ansi, w, (INT)((len + 1) * sizeof(WCHAR)), (LPSTR)text, (INT)len) : 0;
  // An unconvertible text reads as empty.
  size_t n = got > 0 ? (size_t)got / sizeof(WCHAR) : 0;
  w[n] = 0;
  n = 0;
  while (w[n]) ++n;
  *out = w;
  *bytes = (DWORD)((n + 1) * sizeof(WCHAR));
  return DDD_SUCCESS;
}

WORD mapFileToImage(LPCWSTR path, const void** view, BYTE** image, DWORD* size) {
  HANDLE module = nullptr;
  PVOID v = nullptr;
  ULONG n = 0;
  if (!MAPFILE(path, &module, &v, &n)) return DDD_ERROR;
  if (n == 0) {
    EngFreeModule(module);
    return DDD_ERROR;
  }
  BYTE* copy = (BYTE*)allocMem(n);
  if (!copy) {
    EngFreeModule(module);
    return DDD_NO_MEMORY;
  }
  std::memcpy(copy, v, n);
  EngFreeModule(module);
  *view = copy;
  *image = copy;
  *size = n;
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
  return (HMODULE)EngLoadModule(path);
}

void freeStringLibrary(HMODULE module) {
  if (module) EngFreeModule((HANDLE)module);
}

int loadLibraryString(HMODULE module, WORD id, LPWSTR buffer, int maxChars) {
  return km_LoadString((HANDLE)module, id, buffer, maxChars);
}

}  // namespace ddd_internal

// No pre-configuration file in kernel mode: the device data's defaults
// stand.
LPWSTR PreConfig_GetPreConfigFileName(CdddHandle*) { return nullptr; }
