// Module entry of the Windows 2000/XP printer-interface DLL.
#include "plat/win.h"
#include "startup/startup.h"

DRVEXPORT BOOL WINAPI DllInitialize(HMODULE module, ULONG reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    resource_startToUse(module, nullptr);
    // TODO(value accessor): ddm_AccessInit(module) loads ombrmon here.
  } else if (reason == DLL_PROCESS_DETACH) {
    resource_finishToUse();
    // TODO(value accessor): ddm_AccessEnd() releases ombrmon here.
  }
  return TRUE;
}
