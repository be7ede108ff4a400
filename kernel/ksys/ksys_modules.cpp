// Modules, strings and code pages of the kernel build: a module is a file the
// engine loads as data, its strings are read through EngFindResource, and
// text converts in the engine's ANSI code page. Nothing is ever run from a
// module, so no entry point is ever found in one.
#include "km_platform.h"

PLATAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags) {
  (void)reserved;
  (void)flags;
  return (HMODULE)EngLoadModule((LPWSTR)fileName);
}

PLATAPI HMODULE WINAPI LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

PLATAPI BOOL WINAPI FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  EngFreeModule((HANDLE)module);
  return TRUE;
}

PLATAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  (void)module;
  (void)procName;
  EngSetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

PLATAPI DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  (void)module;
  if (fileName && size) fileName[0] = 0;
  return 0;
}

PLATAPI int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  return km_LoadString((HANDLE)instance, id, buffer, bufferMax);
}

PLATAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out,
                                       int outChars) {
  (void)flags;
  if (!text) return 0;
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  // Code page 0 is the engine's ANSI one; any other converts as asked (the
  // kerning pairs of a device font convert in the code page of its charset).
  const UINT cp = codePage ? codePage : ansi;
  int n = bytes;
  if (n < 0) {
    n = 0;
    while (text[n]) ++n;
    ++n;  // the NUL too
  }
  if (!out || outChars == 0) {
    // Only the count asked: convert into a scratch block of the worst size.
    auto* scratch = (LPWSTR)EngAllocMem(0, (ULONG)(n ? n : 1) * sizeof(WCHAR), KM_TAG_MEM);
    if (!scratch) return 0;
    INT got = n ? EngMultiByteToWideChar(cp, scratch, n * (INT)sizeof(WCHAR), (LPSTR)text, n) : 0;
    EngFreeMem(scratch);
    return got > 0 ? got / (int)sizeof(WCHAR) : 0;
  }
  INT got = n ? EngMultiByteToWideChar(cp, out, outChars * (INT)sizeof(WCHAR), (LPSTR)text, n) : 0;
  if (got < 0) {
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return got / (int)sizeof(WCHAR);
}
