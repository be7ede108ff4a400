#include "ui_com.h"

#include <string>

#include "defaults/cdm_defaults.h"
#include "settings/ddm_access.h"
#include "ui_text.h"
#include "util/codepage.h"
#include "util/ordered_sprintf.h"

INT uiCom_CheckPrinterSupportColor(CdddHandle* cddd) {
  switch (cdmGetPrinterColor(cddd)) {
    case 2:
      return 1;
    case 1:
      return 2;
    default:
      return -1;
  }
}

INT uiCom_IsUiGray(LPVOID devmode, CdddHandle* cddd) {
  INT colour = uiCom_CheckPrinterSupportColor(cddd);
  if (colour == -1 || !devmode) return -1;
  if (colour == 2) return 1;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(270, devmode, nullptr, &type, &size, &value) != 0) return -1;
  return value == 1 ? 1 : 2;
}

INT uiComExistDir(LPCWSTR path) {
  if (!path || !*path) return 0;
  WCHAR current[MAX_PATH + 1] = {};
  DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, current);
  if (!SetCurrentDirectoryW(path)) return 0;
  if (n > 0 && n <= MAX_PATH) SetCurrentDirectoryW(current);
  return 1;
}

INT uiCom_IsAdmin(void) {
  DWORD one = 1;
  if (RegSetValueExW(HKEY_LOCAL_MACHINE, u"WriteCheck", 0, REG_DWORD, (const BYTE*)&one, sizeof one) !=
      ERROR_SUCCESS)
    return 0;
  RegDeleteValueW(HKEY_LOCAL_MACHINE, u"WriteCheck");
  return 1;
}

INT uiCom_MakeMmInchRangeString(HINSTANCE resources, LONG minimum, LONG maximum, INT places, INT unit,
                                LPWSTR* out) {
  if (!out) return 0;
  *out = nullptr;
  LPWSTR lo = nullptr, hi = nullptr;
  bool ok =
      uiNumtoStr(&lo, places, TRUE, 4, (DWORD)minimum) && uiNumtoStr(&hi, places, TRUE, 4, (DWORD)maximum);
  WCHAR unitText[64] = {}, format[256] = {};
  ok = ok && LoadStringW(resources, unit == 1 ? IDS_UNIT_INCH : IDS_UNIT_MM, unitText, 64) > 0 &&
       LoadStringW(resources, IDS_RANGE_TEXT, format, 256) > 0;
  if (ok) {
    WCHAR text[512] = {};
    OrderedSprintf(text, 512, format, lo, hi, unitText);
    INT n = lstrlenW(text);
    *out = (LPWSTR)GlobalAlloc(GPTR, (SIZE_T)(n + 1) * sizeof(WCHAR));
    if (*out) lstrcpyW(*out, text);
  }
  if (lo) GlobalFree(lo);
  if (hi) GlobalFree(hi);
  return *out ? 1 : 0;
}

INT uiComNotFileChar(LPWSTR text, LPCWSTR characters) {
  if (!text || !characters) return 0;
  const UINT cp = GetValidCodePage(CP_ACP);
  std::u16string kept;
  for (LPCWSTR p = text; *p; ++p) {
    bool drop = false;
    for (LPCWSTR c = characters; *c && !drop; ++c) drop = *p == *c;
    if (drop) {
      // Only a character that is one byte of the ANSI form is removed.
      char bytes[4] = {};
      int n = WideCharToMultiByte(cp, 0, p, 1, bytes, 4, nullptr, nullptr);
      drop = n == 1;
    }
    if (!drop) kept += *p;
  }
  lstrcpyW(text, kept.c_str());
  return 1;
}

namespace {
INT wideToAnsi(UINT codePage, LPCWSTR text, LPSTR* out, INT* length) {
  if (out) *out = nullptr;
  if (length) *length = 0;
  if (!text || !out) return 0;
  *out = allocAndCopyWC2MB(codePage, text);
  if (!*out) return 0;
  if (length) *length = lstrlenA(*out);
  return 1;
}
INT ansiToWide(UINT codePage, LPCSTR text, LPWSTR* out, INT* count) {
  if (out) *out = nullptr;
  if (count) *count = 0;
  if (!text || !out) return 0;
  INT n = 0;
  *out = allocAndCopyMB2WC(codePage, text, &n);
  if (!*out) return 0;
  if (count) *count = lstrlenW(*out) + 1;
  return 1;
}
}  // namespace

INT uiComWideCharToMultiByte(LPCWSTR text, LPSTR* out, INT* length) {
  return wideToAnsi(GetValidCodePage(CP_ACP), text, out, length);
}
INT uiComMultiByteToWideChar(LPCSTR text, LPWSTR* out, INT* count) {
  return ansiToWide(GetValidCodePage(CP_ACP), text, out, count);
}
INT uiComWideCharToMultiByte_forDeviceUI(LPCWSTR text, LPSTR* out, INT* length) {
  return wideToAnsi(GetValidCodePage(CP_ACP), text, out, length);
}
INT uiComMultiByteToWideChar_forDeviceUI(LPCSTR text, LPWSTR* out, INT* count) {
  return ansiToWide(GetValidCodePage(CP_ACP), text, out, count);
}
