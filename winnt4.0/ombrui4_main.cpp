// Module entry of the Windows NT 4.0 printer-interface DLL.
#include "devcaps/devcaps.h"
#include "docevent.h"
#include "plat/win.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ttlist.h"
#include "ui_entry.h"
#include "upgrade/upgrade.h"

DRVEXPORT BOOL WINAPI DllInitialize(HMODULE module, ULONG reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    startup_SetBuild(STARTUP_BUILD_NT4);
    resource_startToUse(module, nullptr);
    ddm_AccessInit(module);
    // The kernel-mode graphics DLL reads the installed TrueType families
    // from this file; a failure leaves the old list (or none), which only
    // costs the kernel build its TrueType choices.
    SetSystemTrueTypeFontFamilyList(nullptr);
  } else if (reason == DLL_PROCESS_DETACH) {
    resource_finishToUse();
    ddm_AccessEnd();
  }
  return TRUE;
}

// The printer-interface functions live in the settings library; naming them
// here links them into the DLL, whose export map publishes them. NT 4.0 has
// no colour-profile query, so DrvQueryColorProfile is left out.
[[gnu::used]] static const void* const kInterfaceFunctions[] = {
    (const void*)&DrvDeviceCapabilities,     (const void*)&DrvUpgradePrinter,
    (const void*)&DrvDocumentPropertySheets, (const void*)&DrvDevicePropertySheets,
    (const void*)&DrvDocumentProperties,     (const void*)&DrvAdvancedDocumentProperties,
    (const void*)&DrvConvertDevMode,         (const void*)&PrinterProperties,
    (const void*)&DrvPrinterEvent,           (const void*)&DevQueryPrintEx,
    (const void*)&DrvDocumentEvent,
};
