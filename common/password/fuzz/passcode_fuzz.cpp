// Stored pass codes come back from DEVMODEs, printer data and user settings
// that applications and files can hand in: decode anything.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "password/wbnenc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  std::vector<BYTE> out((size + 3) / 4 * 3);
  INT n = 0;
  WBNB64ToBin((const CHAR*)data, (INT)size, out.data(), &n, (INT)out.size());
  return 0;
}
