// Global memory (fixed and movable) and private heaps.
#pragma once
#include "plat/types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008

// A fixed block's handle is its address, as the driver code relies on
// (it casts the result of GlobalAlloc(GPTR, ...) straight to a pointer).
// A movable block's handle is a small number; GlobalLock gives its address.
PLATAPI HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
PLATAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
PLATAPI LPVOID WINAPI GlobalLock(HGLOBAL mem);
PLATAPI BOOL WINAPI GlobalUnlock(HGLOBAL mem);
PLATAPI HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
PLATAPI SIZE_T WINAPI GlobalSize(HGLOBAL mem);
PLATAPI HGLOBAL WINAPI GlobalHandle(LPCVOID p);
PLATAPI HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
PLATAPI HLOCAL WINAPI LocalFree(HLOCAL mem);

// Private heaps: destroying a heap frees every block in it.
PLATAPI HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initial, SIZE_T maximum);
PLATAPI BOOL WINAPI HeapDestroy(HANDLE heap);
PLATAPI LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
PLATAPI LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T bytes);
PLATAPI BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID p);
PLATAPI SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID p);
PLATAPI HANDLE WINAPI GetProcessHeap(void);
