// Entry of the NT 4.0 kernel-mode graphics DLL.
#include "plat/win.h"

DRVEXPORT BOOL WINAPI DrvEnableDriver(ULONG engineVersion, ULONG size, void* driverEnableData) {
  (void)engineVersion;
  (void)size;
  (void)driverEnableData;
  return FALSE;
}
