// Full paths of the modules that the device data names.
#include <cstring>
#include <string>

#include "cddd/cddd.h"
#include "forms/helpers.h"

LPWSTR MakeDllFullPath(HANDLE hPrinter, DWORD dllType) {
  if (!hPrinter) return nullptr;
  LPWSTR dir = MyGetDriverDirectory(hPrinter);
  if (!dir) return nullptr;
  std::u16string folder(dir);
  GlobalFree(dir);

  // A module name from the device data is outside input: only a plain file
  // name keeps the joined path inside the driver folder.
  std::u16string module;
  if (!cddd_GetPlainDllName(hPrinter, dllType, module)) return nullptr;

  std::u16string full = folder + module;
  if (full.size() >= MAX_PATH) return nullptr;
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (full.size() + 1) * sizeof(WCHAR));
  if (!out) return nullptr;
  std::memcpy(out, full.c_str(), full.size() * sizeof(WCHAR));
  return out;
}
