// The printer of the kernel build: printer data and forms come through the
// engine; nothing is written back, and no printer is opened, because the
// engine offers neither.
#include <cstring>

#include "km_platform.h"

// Reading goes to the engine: printer data and the form list are passed straight through, and
// GetFormW picks one form out of that list. The other calls do no work and only report failure.
// They report it in two ways: the printer data functions return an error code as their result,
// while the BOOL functions return FALSE and leave the reason in the engine's last error. Where a
// failing call has a handle or size to give back, it clears it first.
PLATAPI DWORD WINAPI GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                                     LPDWORD needed) {
  return EngGetPrinterData(printer, valueName, type, data, size, needed);
}

PLATAPI DWORD WINAPI SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size) {
  (void)printer;
  (void)valueName;
  (void)type;
  (void)data;
  (void)size;
  // The code is the return value itself; the last error is not touched.
  return ERROR_ACCESS_DENIED;
}

PLATAPI DWORD WINAPI DeletePrinterDataW(HANDLE printer, LPWSTR valueName) {
  (void)printer;
  (void)valueName;
  return ERROR_ACCESS_DENIED;
}

PLATAPI BOOL WINAPI EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                               LPDWORD returned) {
  return EngEnumForms(printer, level, buffer, size, needed, returned);
}

// One form by its exact name, from the whole list.
PLATAPI BOOL WINAPI GetFormW(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE buffer, DWORD size,
                             LPDWORD needed) {
  if (needed) *needed = 0;
  if (level != 1 || !formName) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD all = 0, count = 0;
  // With no buffer the size query is expected to fail with ERROR_INSUFFICIENT_BUFFER and leave the
  // byte count in all. Success here means there was nothing to copy, so no form can match.
  if (EngEnumForms(printer, 1, nullptr, 0, &all, &count) || EngGetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return FALSE;
  auto* list = (BYTE*)EngAllocMem(0, all, KM_TAG_MEM);
  if (!list) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  BOOL ok = FALSE;
  if (EngEnumForms(printer, 1, list, all, &all, &count)) {
    // Set before the search, so it stands when no name matches; a match with too small a buffer
    // replaces it below.
    EngSetLastError(ERROR_INVALID_FORM_NAME);
    const auto* forms = (const FORM_INFO_1W*)list;
    for (DWORD i = 0; i < count; ++i) {
      const WCHAR* n = forms[i].pName;
      size_t len = 0;
      while (n && n[len]) ++len;
      // The comparison takes in the NUL at index len, so a prefix does not match: "A4" against "A4
      // Small" stops at k = 2. It also stops at the end of the shorter name.
      size_t k = 0;
      while (k <= len && n[k] == formName[k]) ++k;
      if (!n || k <= len) continue;
      // The name is stored right behind the structure; "A4" needs 3 characters with its NUL.
      DWORD want = (DWORD)(sizeof(FORM_INFO_1W) + (len + 1) * sizeof(WCHAR));
      if (needed) *needed = want;
      if (!buffer || size < want) {
        EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
        break;
      }
      auto* out = (FORM_INFO_1W*)buffer;
      *out = forms[i];
      // The copied pName still points into list, which is freed below, so it must be turned to the
      // caller's own copy.
      out->pName = (LPWSTR)(buffer + sizeof(FORM_INFO_1W));
      memcpy(out->pName, n, (len + 1) * sizeof(WCHAR));
      ok = TRUE;
      break;
    }
  }
  EngFreeMem(list);
  return ok;
}

PLATAPI BOOL WINAPI OpenPrinterW(LPWSTR printerName, PHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
  (void)printerName;
  (void)defaults;
  // The caller is left with a null handle, not an old value.
  if (printer) *printer = nullptr;
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

PLATAPI BOOL WINAPI ClosePrinter(HANDLE printer) {
  (void)printer;
  EngSetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

PLATAPI BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  (void)printer;
  (void)level;
  (void)buffer;
  (void)size;
  if (needed) *needed = 0;
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

PLATAPI BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer,
                                      DWORD size, LPDWORD needed) {
  (void)printer;
  (void)environment;
  (void)level;
  (void)buffer;
  (void)size;
  if (needed) *needed = 0;
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
