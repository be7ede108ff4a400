// Module entry of the NT 4.0 spooler-side stream processor.
#include "plat/win.h"

DRVEXPORT BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
