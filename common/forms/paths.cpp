// The driver directory of a printer.
#include <string>

#include "forms/helpers.h"
#include "printerdata/printerdata.h"

namespace {

char16_t local_Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? (char16_t)(c - 32) : c; }

}  // namespace

LPWSTR MyGetDriverDirectory(HANDLE hPrinter) {
  if (!hPrinter) return nullptr;
  auto* info = (DRIVER_INFO_2W*)MyGetPrinterDriver(hPrinter, 2);
  if (!info) return nullptr;
  std::u16string path = info->pDriverPath ? info->pDriverPath : u"";
  // The path was copied above because pDriverPath points into this block.
  GlobalFree(info);
  // The last ".DLL" (any case), then the last backslash before it.
  size_t dll = std::u16string::npos;
  // The bound keeps path[i + 3] in range. There is no break, so a later match replaces an earlier
  // one.
  for (size_t i = 0; i + 4 <= path.size(); ++i) {
    if (path[i] == u'.' && local_Upper(path[i + 1]) == u'D' && local_Upper(path[i + 2]) == u'L' &&
        local_Upper(path[i + 3]) == u'L')
      dll = i;
  }
  if (dll == std::u16string::npos) return nullptr;
  size_t slash = path.rfind(u'\\', dll);
  if (slash == std::u16string::npos) return nullptr;
  // Holds slash + 1 characters, backslash included, and a terminator that comes from the zero
  // fill, as path.copy writes none.
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (slash + 2) * sizeof(WCHAR));
  if (!out) return nullptr;
  path.copy(out, slash + 1);
  return out;
}
