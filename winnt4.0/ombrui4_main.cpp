// Module entry of the Windows NT 4.0 printer-interface DLL.
#include "plat/win.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "upgrade/upgrade.h"

// The printer-interface functions live in the static settings library; taking
// their addresses here makes the linker put them into this shared object.
__attribute__((used)) static const auto kDrvUpgradePrinter = &DrvUpgradePrinter;

DRVEXPORT BOOL WINAPI DllInitialize(HMODULE module, ULONG reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    startup_SetBuild(STARTUP_BUILD_NT4);
    resource_startToUse(module, nullptr);
    ddm_AccessInit(module);
    // TODO(TrueType family list): the list file is written here.
  } else if (reason == DLL_PROCESS_DETACH) {
    resource_finishToUse();
    ddm_AccessEnd();
  }
  return TRUE;
}
