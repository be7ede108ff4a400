#include "userstore/userstore_res.h"

namespace userstore {

// The resource file is not bound into this library yet: every text counts as
// missing, and callers use their fallbacks.
int resourceString(UINT, LPWSTR buffer, int maxChars) {
  if (buffer && maxChars > 0) buffer[0] = 0;
  return 0;
}

}  // namespace userstore
