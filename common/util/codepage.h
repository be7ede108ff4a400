// Conversions between UTF-16 and 8-bit texts of a code page. Code page 0 is
// the ANSI code page; a code page the system does not know is replaced by it.
#pragma once
#include "plat/win.h"

// The code page itself when the system knows it, else the ANSI code page.
UINT GetValidCodePage(UINT codePage);

// Number of characters of the 8-bit source (a lead byte and its trail byte
// count as one). With a capacity above 0 also converts the source into the
// destination, at most capacity - 1 characters, and terminates it.
INT CopyStr2WideChar(UINT codePage, LPWSTR destination, LPCSTR source, INT capacity);

// With capacity 0: the bytes the converted source needs, terminator included.
// A negative capacity, or a positive one without a destination, gives 0.
// Otherwise converts at most capacity - 1 bytes (never half of a double-byte
// character), terminates, and answers the bytes written.
INT copyWideCharStr2MultiByteStr(UINT codePage, LPCWSTR source, LPSTR destination, INT capacity);

// A new zero-filled global buffer holding the converted string (the caller
// frees it with GlobalFree); null for a null string or on failure.
LPSTR allocAndCopyWC2MB(UINT codePage, LPCWSTR text);
// Likewise for the wide form; *count (when given) receives its number of
// characters without the terminator.
LPWSTR allocAndCopyMB2WC(UINT codePage, LPCSTR text, INT* count);
