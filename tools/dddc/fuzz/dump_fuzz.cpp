// Feeds arbitrary bytes to the dump as a primary file, and the second half of
// the input as its companion: it must report damage, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "dddc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dddc::Bytes whole(data, data + size);
  std::ostringstream out;
  dddc::dump(whole, {}, out);
  size_t half = size / 2;
  dddc::Bytes first(data, data + half), second(data + half, data + size);
  std::ostringstream out2;
  dddc::dump(first, second, out2);
  return 0;
}
