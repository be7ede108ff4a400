// Code-page conversion and string helpers.
#pragma once
#include <cstdarg>

#include "plat/types.h"

#ifndef WINAPIV
#define WINAPIV
#endif

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DEFAULTCHAR 0x00000040
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

// Code pages: 1252, the other Windows single-byte pages, UTF-8, and
// the double-byte pages 932, 936, 949 and 950. A length of -1 converts up to
// and including the terminator; an output size of 0 asks for the size needed.
// Characters without a mapping become "?" (or the given default character,
// and *usedDefaultChar is set).
PLATAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out,
                                       int outChars);
PLATAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int chars, LPSTR out,
                                       int outBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);
PLATAPI BOOL WINAPI IsDBCSLeadByte(BYTE b);
PLATAPI BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE b);
PLATAPI BOOL WINAPI IsValidCodePage(UINT codePage);
PLATAPI UINT WINAPI GetACP(void);
PLATAPI UINT WINAPI GetOEMCP(void);

// String helpers. The comparisons order letters alphabetically before case
// (lower case first among equals), as Windows' word sort does for letters.
PLATAPI int WINAPI lstrlenW(LPCWSTR s);
PLATAPI LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src);
PLATAPI LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
PLATAPI LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src);
PLATAPI int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
PLATAPI int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
PLATAPI int WINAPI lstrlenA(LPCSTR s);
PLATAPI LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src);
PLATAPI LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max);
PLATAPI LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src);
PLATAPI int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
PLATAPI int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);

// Formatting: %s %S %c %C %d %i %u %x %X %%, with the flags "-", "0", "#",
// a width and a precision (strings), and the "l"/"h" size prefixes (in the
// wide form %s and %ls are UTF-16, %S and %hs ANSI; the reverse in the ANSI
// form). %ld and %lu read 32-bit values, as LONG is 32-bit. At most 1024
// characters are written including the terminator; the result is the
// number of characters written without it.
PLATAPI int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...);
PLATAPI int WINAPI wvsprintfW(LPWSTR out, LPCWSTR format, va_list args);
PLATAPI int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...);
PLATAPI int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args);
