// Loading modules by their Windows names: the driver's own shared objects,
// resource containers mapped as data-only modules, in-process stand-ins for
// outside libraries, and the built-in system modules "compstui.dll" (the
// common property-sheet library) and "KERNEL32" (the loader functions). The
// name rule is in docs/ARCHITECTURE.md.
#pragma once
#include "plat/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_DLL_INIT_FAILED 1114L

// The entry point a module may export: DllInitialize, or else DllEntryPoint.
typedef BOOL(WINAPI* PLAT_DLL_ENTRY)(HINSTANCE instance, DWORD reason, LPVOID reserved);

PLATAPI HMODULE WINAPI LoadLibraryW(LPCWSTR fileName);
PLATAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
// ANSI forms: the name is converted from the ANSI code page.
PLATAPI HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
PLATAPI HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags);
PLATAPI HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
PLATAPI BOOL WINAPI FreeLibrary(HMODULE module);
PLATAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
// The Windows path the module was loaded by; cut and terminated when the
// buffer is too small (the result is then `size` with ERROR_INSUFFICIENT_BUFFER).
PLATAPI DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
// A loaded module by its name or path; null asks for the program itself.
PLATAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
// Thread notifications are never sent, so this only answers success.
PLATAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);
