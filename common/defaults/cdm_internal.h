// Shared inside the defaults module.
#pragma once
#include "plat/win.h"

namespace cdm {

// The default name of a user-defined paper slot (0-19): the resource file's
// base text without trailing digits, followed by slot + 1. `name` holds
// QMLIB_USRDEFPAP_NAME_CCH characters. 1, or 0 for a bad slot or null.
INT defineDefaultName(DWORD slot, LPWSTR name);

}  // namespace cdm
