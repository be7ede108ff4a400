// Module entry of the Windows 2000/XP user-mode graphics DLL.
#include "plat/win.h"

DRVEXPORT BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
