// Module entry of the Windows NT 4.0 printer-interface DLL.
#include "plat/win.h"
#include "startup/startup.h"

DRVEXPORT BOOL WINAPI DllInitialize(HMODULE module, ULONG reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    startup_SetBuild(STARTUP_BUILD_NT4);
    resource_startToUse(module, nullptr);
    // TODO(value accessor): ddm_AccessInit(module) loads ombrmon here.
    // TODO(TrueType family list): the list file is written here.
  } else if (reason == DLL_PROCESS_DETACH) {
    resource_finishToUse();
    // TODO(value accessor): ddm_AccessEnd() releases ombrmon here.
  }
  return TRUE;
}
