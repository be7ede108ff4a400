// Full paths of the modules that the device data names.
#include <cstring>
#include <string>

#include "forms/helpers.h"
#include "printerdata/services.h"

namespace {

// A module name from the device data is outside input: it must be a plain
// file name, so that joining it to the driver folder cannot leave that folder.
bool local_IsPlainFileName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return false;
  return true;
}

}  // namespace

LPWSTR MakeDllFullPath(HANDLE hPrinter, DWORD dllType) {
  if (!hPrinter) return nullptr;
  LPWSTR dir = MyGetDriverDirectory(hPrinter);
  if (!dir) return nullptr;
  std::u16string folder(dir);
  GlobalFree(dir);

  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return nullptr;
  LPWSTR name = nullptr;
  std::u16string module;
  bool ok = ddd_GetDLLName(cddd->pPrimary, dllType, &name) == 0 && name;
  if (ok) module = name;
  if (name) ddd_Free((void**)&name, 0);
  cddd_Close(cddd);
  if (!ok || !local_IsPlainFileName(module)) return nullptr;

  std::u16string full = folder + module;
  if (full.size() >= MAX_PATH) return nullptr;
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (full.size() + 1) * sizeof(WCHAR));
  if (!out) return nullptr;
  std::memcpy(out, full.c_str(), full.size() * sizeof(WCHAR));
  return out;
}
