// Module entry of the Windows 2000/XP printer-interface DLL.
#include "plat/win.h"

DRVEXPORT BOOL WINAPI DllInitialize(HMODULE module, ULONG reason, LPVOID reserved) {
  (void)module;
  (void)reason;
  (void)reserved;
  return TRUE;
}
