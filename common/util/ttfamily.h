// The installed TrueType families' face names, as one list: each name with
// its NUL, then one more NUL. Both graphics DLLs' user-mode text code reads
// it, and the NT 4.0 printer-interface DLL writes it into a file for the
// kernel-mode build, which cannot enumerate fonts itself.
#pragma once
#include <cstddef>

#include "plat/gdi.h"

// The enumeration's state: with out null only the characters are counted
// (used), else the names are copied behind one another up to chars.
struct FamilyWalk {
  LPWSTR out = nullptr;
  size_t used = 0;
  size_t chars = 0;
};

// EnumFontFamiliesW callback: skips families that are not TrueType, counts
// or copies each face name with its NUL. 0 (stop) when a copy would not fit.
int CALLBACK EnumFontFamilyProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM param);

// Enumerates the desktop's families twice (count, then copy) into a
// zero-filled GlobalAlloc block of (*chars) characters, the final NUL
// included; the caller frees it. Null when the device context or the memory
// is missing, or when a family appeared between the two passes.
LPWSTR ttfamily_CollectList(size_t* chars);
