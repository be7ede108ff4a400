// Compression states of the outside compression library (methods 6 to 8).
//
// The driver never loads that library, so the PDEV's two slots for its
// states stay empty; releasing one still follows the library's contract so
// that a state handed in by a later build is not leaked: its release entry
// runs with the state's data, the library module is freed, then the handle.
#pragma once

#include "plat/win.h"

// The block a compression-state handle points to (allocated with
// GlobalAlloc by whoever made it).
struct Compress32State {
  INT(WINAPI* release)(LPVOID data);  // the library's release entry, may be null
  LPVOID data;                        // the library's own state
  HMODULE module;                     // the loaded library, may be null
};

// Releases a compression state: 1 for an empty handle, else the release
// entry's answer (1 when the state has no release entry).
INT Compress_FreeCompress32(void* handle);
