// Memory and last error of the kernel build: the shared code's heaps are PDEV
// heaps (HEAPCREATE and its kin), its global blocks engine memory of the
// general tag, its last error the engine's.
#include <cstring>

#include "km_platform.h"

PLATAPI HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (bytes > 0xFFFFFFFFu) return nullptr;
  // Fixed blocks only: the handle is the address, as the shared code expects.
  void* p = EngAllocMem((flags & GMEM_ZEROINIT) ? FL_ZERO_MEMORY : 0, (ULONG)bytes, KM_TAG_MEM);
  return (HGLOBAL)p;
}

PLATAPI HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
  EngFreeMem((void*)mem);
  return nullptr;
}

PLATAPI HLOCAL WINAPI LocalFree(HLOCAL mem) {
  EngFreeMem((void*)mem);
  return nullptr;
}

PLATAPI LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (bytes > 0xFFFFFFFFu) return nullptr;
  void* p = _HEAPALLOC(heap, (DWORD)bytes, 0);
  if (p && (flags & HEAP_ZERO_MEMORY)) memset(p, 0, bytes);
  return p;
}

PLATAPI BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID p) {
  (void)flags;
  HEAPFREE(heap, p);
  return TRUE;
}

PLATAPI BOOL WINAPI HeapDestroy(HANDLE heap) {
  HEAPDESTROY(heap);
  return TRUE;
}

PLATAPI void WINAPI SetLastError(DWORD code) { EngSetLastError(code); }
PLATAPI DWORD WINAPI GetLastError(void) { return EngGetLastError(); }

// Global blocks are fixed here: the handle is the address, and locking
// keeps no count.
PLATAPI LPVOID WINAPI GlobalLock(HGLOBAL mem) { return (LPVOID)mem; }
PLATAPI BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
  (void)mem;
  return FALSE;
}
