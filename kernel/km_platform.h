// The kernel build's platform layer: what the shared code of the graphics
// DLL gets from the operating system in user mode, made of the kernel
// engine's services (plat/engine_km.h) alone.
//
// - The PDEV heap: a list head of engine memory ("Dpsh"); every block carries
//   a link in front of the caller's area and is linked at the head, so
//   destroying the heap frees every block still in it. Blocks are not
//   cleared. The link is pointer-sized and the caller's area keeps the
//   alignment of engine memory.
// - NTKernel_MAlloc: zero-filled engine memory ("Dpsm"), freed with
//   EngFreeMem.
// - km_LoadString: a string of a module's string table, found through
//   EngFindResource (blocks of 16 counted strings).
#pragma once
#include "plat/engine_km.h"
#include "plat/win.h"

// Pool tags, four characters with the first in the least significant byte.
constexpr ULONG km_Tag(const char (&t)[5]) {
  return (ULONG)(unsigned char)t[0] | (ULONG)(unsigned char)t[1] << 8 | (ULONG)(unsigned char)t[2] << 16 |
         (ULONG)(unsigned char)t[3] << 24;
}
inline constexpr ULONG KM_TAG_HEAP = km_Tag("Dpsh");
inline constexpr ULONG KM_TAG_MEM = km_Tag("Dpsm");
inline constexpr ULONG KM_TAG_RESCONV = km_Tag("Dvcr");

HANDLE HEAPCREATE(void);
void HEAPDESTROY(HANDLE heap);
// `flags` is always 0; the block is not cleared.
LPVOID _HEAPALLOC(HANDLE heap, DWORD size, DWORD flags);
// An address the heap did not hand out is ignored.
void HEAPFREE(HANDLE heap, LPVOID p);

LPVOID NTKernel_MAlloc(DWORD size);

// Loads a file as an engine module and maps it: 1 with the module, its view
// and (when asked) its size; 0 when either step fails (nothing is left
// loaded). The caller frees the module with EngFreeModule.
BOOL MAPFILE(LPCWSTR path, HANDLE* module, PVOID* view, ULONG* size);

// Copies at most length - 1 characters of string `id` of the module and ends
// them with NUL; the characters copied, 0 when the string does not exist (or
// length is 0, when nothing is written).
INT km_LoadString(HANDLE module, UINT id, LPWSTR buffer, INT length);
