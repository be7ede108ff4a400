// The helper of qmlib.h that reads the resource file.
#include "plat/resource.h"
#include "plat/text.h"
#include "startup/startup.h"
#include "util/qmlib.h"

INT qmLib_GetUsrDefPap_DefaultName(DWORD slot, LPWSTR destination) {
  if (!destination) return 0;
  // The resource string may hold up to 31 characters; the name is then cut to
  // the caller's room.
  WCHAR base[32] = {};
  HINSTANCE resources = resource_get_hInstance();
  if (!resources || LoadStringW(resources, QMLIB_IDS_USRDEFPAP_NAME, base, 32) <= 0)
    lstrcpynW(base, QMLIB_USRDEFPAP_DEFAULT_BASE, 32);
  return qmLib_MakeUsrDefPapName(base, slot, destination);
}
