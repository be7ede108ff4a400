// Chunked printer-data values and the spooler information helpers.
#include <algorithm>
#include <cstring>
#include <string>

#include "printerdata/printerdata.h"

namespace {

const char16_t* const kBaseNames[] = {u"FontSubTable", u"SysTTFontList", u"PrinterData", u"UserSettingInfo",
                                      u"PaperMarginArray"};

bool local_KnownKind(INT kind) { return kind >= 0 && kind <= PD_KIND_PAPERMARGIN; }

std::u16string local_SizeName(INT kind) { return std::u16string(kBaseNames[kind]) + u"Size"; }

std::u16string local_PartName(INT kind, DWORD part) {
  std::u16string name = kBaseNames[kind];
  for (char c : std::to_string(part)) name += (char16_t)c;
  return name;
}

DWORD local_PartCount(DWORD size) { return (size + PD_CHUNK_SIZE - 1) / PD_CHUNK_SIZE; }

// The stored length; false when it is missing or not a 4-byte value.
bool local_ReadSize(HANDLE hPrinter, INT kind, DWORD* size) {
  std::u16string name = local_SizeName(kind);
  DWORD type = 0, needed = 0, value = 0;
  if (GetPrinterDataW(hPrinter, (LPWSTR)name.c_str(), &type, (LPBYTE)&value, sizeof value, &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof value)
    return false;
  *size = value;
  return true;
}

}  // namespace

BOOL qmSavePrinterDataToRegistry(HANDLE hPrinter, LPCVOID data, DWORD size, INT kind, DWORD /*reserved*/) {
  if (!hPrinter || !data || !size || !local_KnownKind(kind)) return FALSE;
  DWORD parts = local_PartCount(size);
  if (parts >= PD_CHUNK_LIMIT) return FALSE;
  std::u16string sizeName = local_SizeName(kind);
  if (SetPrinterDataW(hPrinter, (LPWSTR)sizeName.c_str(), REG_DWORD, (LPBYTE)&size, sizeof size) !=
      ERROR_SUCCESS)
    return FALSE;
  auto* bytes = (const BYTE*)data;
  for (DWORD i = 1, done = 0; i <= parts; ++i) {
    DWORD n = std::min<DWORD>(PD_CHUNK_SIZE, size - done);
    std::u16string name = local_PartName(kind, i);
    if (SetPrinterDataW(hPrinter, (LPWSTR)name.c_str(), REG_BINARY, (LPBYTE)(bytes + done), n) !=
        ERROR_SUCCESS)
      return FALSE;
    done += n;
  }
  return TRUE;
}

BOOL qmGetPrinterDataFromRegistry(HANDLE hPrinter, DWORD* size, INT kind, DWORD capacity, LPVOID* buffer,
                                  BOOL callerBuffer) {
  if (!hPrinter || !size || !buffer || !local_KnownKind(kind)) return FALSE;
  if (callerBuffer && !*buffer) return FALSE;
  DWORD total = 0;
  if (!local_ReadSize(hPrinter, kind, &total) || total == 0) return FALSE;
  DWORD parts = local_PartCount(total);
  if (parts >= PD_CHUNK_LIMIT) return FALSE;
  if (callerBuffer && total > capacity) return FALSE;

  BYTE* out = callerBuffer ? (BYTE*)*buffer : (BYTE*)GlobalAlloc(GPTR, total);
  if (!out) return FALSE;
  bool ok = true;
  for (DWORD i = 1, done = 0; i <= parts && ok; ++i) {
    DWORD want = std::min<DWORD>(PD_CHUNK_SIZE, total - done);
    std::u16string name = local_PartName(kind, i);
    DWORD type = 0, needed = 0;
    // The read carries the room left for this part, so a part stored larger
    // than its place allows is refused by the spooler (ERROR_MORE_DATA) and
    // a shorter one is caught by its length.
    ok = GetPrinterDataW(hPrinter, (LPWSTR)name.c_str(), &type, out + done, want, &needed) == ERROR_SUCCESS &&
         needed == want;
    done += want;
  }
  if (!ok) {
    if (!callerBuffer) {
      GlobalFree(out);
      *buffer = nullptr;
    }
    return FALSE;
  }
  *size = total;
  *buffer = out;
  return TRUE;
}

BOOL qmDeleatePrinterData(HANDLE hPrinter, INT kind) {
  if (!hPrinter || !local_KnownKind(kind)) return FALSE;
  DWORD total = 0;
  if (!local_ReadSize(hPrinter, kind, &total)) return TRUE;  // nothing stored
  if (total == 0) return FALSE;
  DWORD parts = local_PartCount(total);
  if (parts >= PD_CHUNK_LIMIT) return FALSE;
  for (DWORD i = 1; i <= parts; ++i) {
    std::u16string name = local_PartName(kind, i);
    DWORD r = DeletePrinterDataW(hPrinter, (LPWSTR)name.c_str());
    // A part already gone (an earlier delete that stopped half-way) does
    // not keep the rest of the record alive.
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return FALSE;
  }
  std::u16string sizeName = local_SizeName(kind);
  return DeletePrinterDataW(hPrinter, (LPWSTR)sizeName.c_str()) == ERROR_SUCCESS;
}
