// Path, string and comparison helpers of the graphics DLL.
#pragma once
#include "plat/win.h"

// The folder of the printer driver's graphics DLL with its trailing
// backslash (the driver path cut after the last backslash before ".DLL",
// case ignored), as a new global string; null when it cannot be found.
LPWSTR MyGetDriverDirectory(HANDLE hPrinter);
// The driver folder followed by the device-data module name of a type, as a
// new global string (GlobalFree). Null when the folder or the device data
// cannot be read, there is no name of that type, the name is not a plain
// file name, or memory runs out.
LPWSTR MakeDllFullPath(HANDLE hPrinter, DWORD dllType);

// MultiByteToWideChar with the ANSI code page into a buffer of outBytes
// bytes; answers (and writes to *written when given) the bytes written.
INT MyMultiByteToUnicode(LPWSTR out, INT outBytes, INT* written, LPCSTR text, INT length);
// Converts an ANSI text into at most count - 1 characters and a terminator
// (the whole text when count <= 0); answers out.
LPWSTR CopyStr2Unicode(LPWSTR out, LPCSTR text, INT count);
// Copies at most count - 1 characters and fills the rest of the count
// characters with zeros; nothing for a count of 0.
void CopyStringW(LPWSTR out, LPCWSTR text, DWORD count);
// 0 when equal, 1 when b < a, -1 when b > a.
INT cdmCompareL(LONG a, LONG b);
