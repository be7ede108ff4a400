// Private-profile (INI) files: sections of "key=value" lines. Section and key
// names compare case-insensitively. A file that starts with a UTF-16LE byte
// order mark is read and written as UTF-16; any other file in the ANSI code
// page. A bare file name lives in the Windows folder.
#pragma once
#include "plat/types.h"

// With a null section: the section names, each NUL-terminated, and a final
// NUL. With a null key: the key names of the section, likewise. Otherwise the
// value (surrounding quotes removed), or the default when the key is missing.
// Returns the characters copied without the final NUL; a list cut short by
// the buffer returns size - 2, a value cut short size - 1.
PLATAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out,
                                              DWORD size, LPCWSTR fileName);
PLATAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
// "key=value" lines of a section, each NUL-terminated, and a final NUL.
PLATAPI DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR fileName);
PLATAPI DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR fileName);
// A null value deletes the key; a null key deletes the whole section.
PLATAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
