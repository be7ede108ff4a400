// The NT 4.0 spooler's side towards a printer's spooler-side stream
// processor: the DLL that the printer data "SPLUserModePrinterDriver" names,
// loaded from the printer's driver directory, and its seven hooks. The
// spooler routes the jobs of a kernel-mode driver through them (the engine's
// job start, platform/src/spl_route.h); the spooler-side tests drive them
// directly.
#pragma once
#include "plat/types.h"

struct PlatSplHooks {
  HANDLE(WINAPI* startDoc)(HANDLE, DWORD);
  BOOL(WINAPI* writePrinter)(HANDLE, LPVOID, DWORD, LPDWORD);
  BOOL(WINAPI* startPage)(HANDLE);
  BOOL(WINAPI* endPage)(HANDLE);
  BOOL(WINAPI* endDoc)(HANDLE);
  BOOL(WINAPI* abort)(HANDLE);
  void(WINAPI* close)(HANDLE);
};

// The name "SPLUserModePrinterDriver" gives for the printer (a REG_SZ value,
// read bounded and terminated), copied into `name` (room for `capacity`
// characters with the terminator); FALSE when it is missing, empty, of
// another type or not a plain file name.
PLATAPI BOOL plat_SplDriverName(HANDLE printer, WCHAR* name, DWORD capacity);
// Loads the printer's spooler-side DLL (the registered name, else
// `fallbackName` when given) from the printer's driver directory and binds
// its hooks: the module, to be released with FreeLibrary, and every hook in
// *hooks; null with the last error when the name is missing, the DLL does
// not load (its error) or a hook is missing (ERROR_PROC_NOT_FOUND; the DLL
// is released again).
PLATAPI HMODULE plat_SplLoadDriver(HANDLE printer, LPCWSTR fallbackName, PlatSplHooks* hooks);
