// The spooler-side DLL name and the registry checks of the NT 4.0 build.
#include "printerdata/printerdata.h"

#include <cstring>
#include <string>

#include "cddd/cddd.h"
#include "core/holders.h"

namespace {

constexpr DWORD kUmDllNameType = 2;

using GlobalPtr = GlobalBlock<BYTE>;

}  // namespace

LPWSTR MakeUMDllName(HANDLE hPrinter) {
  // The spooler loads this file from the driver directory: only a plain
  // file name may be registered.
  std::u16string text;
  if (!cddd_GetPlainDllName(hPrinter, kUmDllNameType, text)) return nullptr;
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR));
  if (out) std::memcpy(out, text.c_str(), text.size() * sizeof(WCHAR));
  return out;
}

BOOL SetSPLUMName(HANDLE hPrinter) {
  GlobalPtr name((BYTE*)MakeUMDllName(hPrinter));
  if (!name) return FALSE;
  GlobalPtr info((BYTE*)MyGetPrinter(hPrinter, 2));
  if (!info) return FALSE;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  if (!OpenPrinterW(((PRINTER_INFO_2W*)info.get())->pPrinterName, &admin, &defaults)) return FALSE;
  auto* text = (LPWSTR)name.get();
  DWORD bytes = (DWORD)(std::char_traits<char16_t>::length(text) * sizeof(WCHAR));
  DWORD r = SetPrinterDataW(admin, (LPWSTR)u"SPLUserModePrinterDriver", REG_SZ, (LPBYTE)text, bytes);
  ClosePrinter(admin);
  return r == ERROR_SUCCESS;
}
