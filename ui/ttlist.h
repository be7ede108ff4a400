// The TrueType family list file of the NT 4.0 printer-interface DLL: at
// each load it writes the installed TrueType families' face names into
// "qmxttpcl.tmp" in the system directory, where the kernel-mode graphics DLL
// reads them (it cannot enumerate fonts itself).
//
// Layout (little-endian): a 4-byte count N of the bytes that follow, at
// most 0x100000, then each face name in UTF-16 with its NUL and one more
// NUL. The file is exactly N + 4 bytes; the reader refuses any other
// length.
//
// The new list is written to a file of its own in the same folder and put
// in place of the old one only when it is whole, so that a load in another
// process never leaves the reader an empty or half-written file and a
// failure keeps the old list.
#pragma once
#include "plat/win.h"

#define TTLIST_FILE_NAME u"\\qmxttpcl.tmp"
#define TTLIST_MAX_BYTES 0x100000u

// Writes the list file; 1 when the whole file is in place, else 0 (the old
// file, if any, is kept). The argument is not read.
BOOL SetSystemTrueTypeFontFamilyList(LPVOID unused);
// Creates (CREATE_ALWAYS, no sharing) the file `fileName` in the system
// directory; 1 with the handle, 0 with INVALID_HANDLE_VALUE.
BOOL OpenSysTTFListFile(HANDLE* file, LPCWSTR fileName);
// "\\?\" + system directory + fileName in a LocalAlloc block the caller
// frees; null when the system directory cannot be read or memory runs out.
LPWSTR GetSysTTFListFileName(LPCWSTR fileName);
void CloseSysTTFListFile(HANDLE file);
