/*
 * Fetches texts from the resource module that startup supplies, leaving an accepted buffer as an
 * empty string when the load fails.
 */
#include "userstore/userstore_res.h"

#include "startup/startup.h"

namespace userstore {

int resourceString(UINT id, LPWSTR buffer, int maxChars) {
  if (!buffer || maxChars <= 0) return 0;
  buffer[0] = 0;
  HINSTANCE res = resource_get_hInstance();
  if (!res) return 0;
  int n = LoadStringW(res, id, buffer, maxChars);
  if (n <= 0) {
    buffer[0] = 0;
    return 0;
  }
  return n;
}

}  // namespace userstore
