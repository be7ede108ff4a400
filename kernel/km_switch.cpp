// The kernel build's switch file: the log status read from the text of
// "<driver directory>\.cfg" (the file has no base name), searched for
// "LOG=0x" followed by at most eight hexadecimal digits and nothing else.
// Nothing else in the driver depends on the status.
#include "km_switch.h"

#include <cstdlib>
#include <cstring>

#include "km_platform.h"

namespace {

DWORD g_logStatus = 0;
BOOL g_logRead = FALSE;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

INT km_ParseSwitchText(const BYTE* bytes, ULONG size, DWORD* value) {
  if (value) *value = 0;
  if (!bytes || !value) return 0;
  // The text ends at its first NUL or at the end of the file.
  ULONG n = 0;
  while (n < size && bytes[n]) ++n;
  if (n == 0xFFFFFFFFu) return 0;
  auto* text = (char*)NTKernel_MAlloc(n + 1);
  if (!text) return 0;
  memcpy(text, bytes, n);
  static const char kKey[] = "LOG=0x";
  const char* at = strstr(text, kKey);
  INT found = 0;
  if (at) {
    const char* digits = at + sizeof kKey - 1;
    size_t len = strlen(digits);
    bool ok = len <= 8;
    for (size_t i = 0; ok && i < len; ++i) ok = isHex(digits[i]);
    if (ok) {
      DWORD v = (DWORD)strtoul(digits, nullptr, 16);
      if (v) {
        *value = v;
        found = 1;
      }
    }
  }
  EngFreeMem(text);
  return found;
}

INT _Logout_GetLogValue(LPCWSTR path, DWORD* value) {
  if (value) *value = 0;
  HANDLE module = nullptr;
  PVOID view = nullptr;
  ULONG size = 0;
  if (!value || !MAPFILE(path, &module, &view, &size)) return 0;
  INT found = km_ParseSwitchText((const BYTE*)view, size, value);
  EngFreeModule(module);
  return found;
}

void _Logout_GetPreConfigFileInfo(void) {
  static char kDir[] = "\\SystemRoot\\system32\\spool\\drivers\\w32x86\\2\\";
  WCHAR path[MAX_PATH] = {};
  INT bytes = EngMultiByteToWideChar(1252, path, (INT)(sizeof path - 5 * sizeof(WCHAR)), kDir,
                                     (INT)(sizeof kDir - 1));
  if (bytes > 0) {
    size_t n = (size_t)bytes / sizeof(WCHAR);
    memcpy(path + n, u".cfg", 5 * sizeof(WCHAR));
    DWORD v = 0;
    g_logStatus = _Logout_GetLogValue(path, &v) ? v : 0;
  } else {
    g_logStatus = 0;
  }
  g_logRead = TRUE;
}

DWORD km_LogStatus(BOOL* read) {
  if (read) *read = g_logRead;
  return g_logStatus;
}
