// Stand-ins for platform services that have not landed yet; removed once the
// platform provides them.
#include "plat/win.h"

// Makes each file and mapping call report failure, while text conversion widens every byte to one
// 16-bit unit, whatever the code page.
int WINAPI MultiByteToWideChar(UINT, DWORD, LPCSTR text, int bytes, LPWSTR out, int outChars) {
  int n = 0;
  // A negative length means zero-terminated text, and the terminator is counted and copied: "A4"
  // gives 3.
  if (bytes < 0) {
    while (text[n]) ++n;
    ++n;
  } else {
    n = bytes;
  }
  if (outChars == 0) return n;
  if (outChars < n) return 0;
  for (int k = 0; k < n; ++k) out[k] = (WCHAR)(unsigned char)text[k];
  return n;
}
HANDLE WINAPI CreateFileW(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  return INVALID_HANDLE_VALUE;
}
DWORD WINAPI GetFileSize(HANDLE, LPDWORD) { return INVALID_FILE_SIZE; }
HANDLE WINAPI CreateFileMappingW(HANDLE, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD, LPCWSTR) { return nullptr; }
LPVOID WINAPI MapViewOfFile(HANDLE, DWORD, DWORD, DWORD, SIZE_T) { return nullptr; }
BOOL WINAPI UnmapViewOfFile(LPCVOID) { return FALSE; }
