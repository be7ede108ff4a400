// Code pages, character sets, resources and locks of the kernel build's text
// code: conversions through the engine's code-page services in the code page
// asked (0 the engine's ANSI one), the charset table of the kernel text code,
// resources found with EngFindResource and critical sections on engine
// semaphores.
#include <atomic>

#include "km_codepage.h"
#include "km_platform.h"
#include "km_text.h"
#include "plat/gdi.h"

namespace {

UINT codePageOf(UINT codePage) { return codePage == CP_ACP ? MyGetACP() : codePage; }

// A found resource: its data and size. The records are reused in turn; a
// caller reads a resource at once after finding it.
struct FoundResource {
  PVOID data;
  ULONG size;
};
FoundResource g_found[16];
std::atomic<unsigned> g_nextFound{0};

}  // namespace

PLATAPI UINT WINAPI GetACP(void) { return MyGetACP(); }

PLATAPI BOOL WINAPI IsDBCSLeadByte(BYTE b) { return MyIsDBCSLeadByteEx(MyGetACP(), b) != 0; }

PLATAPI int WINAPI lstrlenW(LPCWSTR s) {
  int n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

PLATAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int chars, LPSTR out,
                                       int outBytes, LPCSTR defaultChar, LPBOOL usedDefault) {
  (void)flags, (void)defaultChar;
  if (usedDefault) *usedDefault = FALSE;
  if (!text) return 0;
  int n = chars < 0 ? lstrlenW(text) + 1 : chars;
  if (n == 0) return 0;
  char scratch[8];
  const bool count = !out || outBytes == 0;
  // Only the count asked: convert one character at a time into a scratch.
  if (count) {
    int total = 0;
    for (int i = 0; i < n; ++i) {
      const INT got = EngWideCharToMultiByte(codePageOf(codePage), (LPWSTR)(text + i), (INT)sizeof(WCHAR),
                                             scratch, (INT)sizeof scratch);
      if (got < 0) return 0;
      total += got;
    }
    return total;
  }
  const INT got =
      EngWideCharToMultiByte(codePageOf(codePage), (LPWSTR)text, n * (INT)sizeof(WCHAR), out, outBytes);
  if (got < 0) {
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return got;
}

PLATAPI BOOL WINAPI TranslateCharsetInfo(DWORD* source, LPCHARSETINFO out, DWORD flags) {
  KmCharsetInfo info{};
  if (!out || !MyTranslateCharsetInfo((UINT)(uintptr_t)source, &info, flags)) return FALSE;
  out->ciCharset = info.charset;
  out->ciACP = info.codePage;
  return TRUE;
}

PLATAPI HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  ULONG size = 0;
  PVOID data = EngFindResource((HANDLE)module, (int)(uintptr_t)name, (int)(uintptr_t)type, &size);
  if (!data) return nullptr;
  FoundResource* r = &g_found[g_nextFound++ % 16];
  r->data = data;
  r->size = size;
  return (HRSRC)r;
}

PLATAPI HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
  return resource ? (HGLOBAL)((FoundResource*)resource)->data : nullptr;
}

PLATAPI LPVOID WINAPI LockResource(HGLOBAL resourceData) { return (LPVOID)resourceData; }

PLATAPI DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
  return resource ? ((FoundResource*)resource)->size : 0;
}

PLATAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) cs->lock = (void*)EngCreateSemaphore();
}
PLATAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs && cs->lock) EngAcquireSemaphore((HSEMAPHORE)cs->lock);
}
PLATAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs && cs->lock) EngReleaseSemaphore((HSEMAPHORE)cs->lock);
}
PLATAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs && cs->lock) EngDeleteSemaphore((HSEMAPHORE)cs->lock);
  if (cs) cs->lock = nullptr;
}
