// Texts of the driver's resource file used by the stores.
#pragma once
#include "plat/win.h"

namespace userstore {

// Loads resource string `id` (at most maxChars - 1 characters and the
// terminator) into buffer; 0 when the string is missing or empty.
int resourceString(UINT id, LPWSTR buffer, int maxChars);

}  // namespace userstore
