// Module entry of the NT 4.0 spooler-side stream processor.
#include "plat/win.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"

DRVEXPORT BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    startup_SetBuild(STARTUP_BUILD_NT4);
    resource_startToUse(instance, nullptr);
    ddm_AccessInit(instance);
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    resource_finishToUse();
    ddm_AccessEnd();
  }
  return TRUE;
}
