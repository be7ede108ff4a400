// Module entry of the Windows 2000/XP user-mode graphics DLL. It loads the
// value-access library per device (DrvEnablePDEV), not here.
#include "plat/win.h"
#include "startup/startup.h"

DRVEXPORT BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH)
    resource_startToUse(instance, nullptr);
  else if (reason == DLL_PROCESS_DETACH)
    resource_finishToUse();
  return TRUE;
}
