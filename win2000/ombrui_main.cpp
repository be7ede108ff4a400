// Module entry of the Windows 2000/XP printer-interface DLL.
#include "devcaps/devcaps.h"
#include "docevent.h"
#include "plat/win.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_entry.h"
#include "upgrade/upgrade.h"

DRVEXPORT BOOL WINAPI DllInitialize(HMODULE module, ULONG reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    resource_startToUse(module, nullptr);
    ddm_AccessInit(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    resource_finishToUse();
    ddm_AccessEnd();
  }
  return TRUE;
}

// The printer-interface functions live in the settings library and ui/; naming them
// here links them into the DLL, whose export map publishes them.
[[gnu::used]] static const void* const kInterfaceFunctions[] = {
    (const void*)&DrvDeviceCapabilities,     (const void*)&DrvDocumentEvent,
    (const void*)&DrvQueryColorProfile,      (const void*)&DrvUpgradePrinter,
    (const void*)&DrvDocumentPropertySheets, (const void*)&DrvDevicePropertySheets,
    (const void*)&DrvDocumentProperties,     (const void*)&DrvAdvancedDocumentProperties,
    (const void*)&DrvConvertDevMode,         (const void*)&PrinterProperties,
    (const void*)&DrvPrinterEvent,           (const void*)&DevQueryPrintEx,
};
