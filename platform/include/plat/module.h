// Loading modules by their Windows names: the driver's own shared objects,
// resource containers mapped as data-only modules, in-process stand-ins for
// outside libraries, and the built-in system modules "compstui.dll" (the
// common property-sheet library) and "KERNEL32" (the loader functions).
//
// How a name resolves and how a file loads:
//
// One rule finds the file behind a name:
//
// 1. A name registered with `plat_RegisterFakeModule` (matched by its file
//    name in any folder, without regard to case, ".dll" assumed when the name
//    has no extension) is that in-process fake: its `GetProcAddress` answers
//    from the registered table. Tests use fakes for the outside libraries
//    (image/colour engine, document monitor, document-handling library,
//    device-configuration library).
// 2. A path with a drive (`C:\...`, also `\\?\C:\...`) maps into the machine
//    root like every other Windows path (`plat_HostPath`).
// 3. A name without a drive is looked for in the folder of the module whose
//    code asks for it, then in the system directory `C:\Windows\system32`.
//
// Names of 260 characters or more are refused (`ERROR_FILENAME_EXCED_RANGE`).
// An installed printer's driver directory is a folder of the machine root that
// holds the deliverables and data files under the names the driver uses:
// `plat_InstallDriverFiles(driverDir, buildDir)` (control interface) copies
// `build/lib/libombrX.so` to `<driverDir>\ombrX.dll` for the six deliverables
// and `build/share/ombrres.vzk`, `ombrres4.vzk` beside them, so
// `LoadLibraryW("<driver directory>\ombrmon.dll")` loads `libombrmon.so`.
//
// What a file is decides how it loads:
//
// - an ELF shared object is opened with `dlopen` (local symbols); the loader
//   calls its own `DllInitialize`, or else `DllEntryPoint`, with reason 1 at the
//   first load and 0 at the last release (loads are counted per file); an entry
//   point answering FALSE fails the load (`ERROR_DLL_INIT_FAILED`).
//   `GetProcAddress` answers only symbols the object itself exports;
// - with `DONT_RESOLVE_DLL_REFERENCES` or `LOAD_LIBRARY_AS_DATAFILE`, or when
//   the file is not an ELF object, the file is a data-only module: nothing runs,
//   only its resources are read. A data-only load of a file that is neither an
//   ELF object nor a sound resource container fails (`ERROR_BAD_EXE_FORMAT`).
//
// The loader lock is recursive: entry points may load and free modules.
// `plat_TakeEntryCalls` lists the entry-point calls made, for tests.
//
// Module handles are numbers from 0x60000000 on (steps of 0x10, never given
// out twice), so a stale handle never names a later module and every handle
// fits in 32 bits.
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
