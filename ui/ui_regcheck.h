// The check that a printer can print through the NT 4.0 path: the NT 4.0
// spooler loads the spooler-side DLL named by printer data
// "SPLUserModePrinterDriver", and without it no job of the driver prints.
// The property sheets check it as they open and repair it (which needs an
// administrator's access to the printer; otherwise it fails quietly).
//
// Only the NT 4.0 build checks: the 2000/XP build has no spooler-side DLL,
// so there the check answers 0 and the repair 1.
#pragma once
#include "plat/win.h"

// Check flag: the spooler-side DLL's registration.
#define CHECKREG_SPLUM 8
// Check flag of this system: check without showing the warnings (the
// document-properties call without dialogs repairs silently).
#define CHECKREG_QUIET 0x100

// 0 when everything asked for is in place (also without a printer), 8 when
// the registration is missing, empty or unreadable. Unless CHECKREG_QUIET
// is given, a missing registration is shown in two warning boxes owned by
// the active window: strings 399 and 400 to an administrator, 397 and 398
// to anyone else, under the title string 265 of `resource`.
DWORD CheckRegistryData(HANDLE hPrinter, HINSTANCE resource, DWORD flags, DWORD reserved);
// Repairs what the check's result names (bit 8: writes the registration
// anew). 1 when nothing had to be done or the repair succeeded; 0
// otherwise, also for a null printer.
BOOL ValidateRegistryData(HANDLE hPrinter, DWORD result);
