// Fuzzes the strict PCL XL reader: whole jobs, fragments in each starting
// state, and the listing of whatever was read.
#include <cstddef>
#include <cstdint>

#include "pxl_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pxl::Result whole = pxl::decode(data, size);
  (void)pxl::listing(whole.job);
  (void)whole.describe();
  if (size > 0) {
    auto start = static_cast<pxl::Start>(data[0] % 3);
    pxl::Result part = pxl::decodeFragment(data + 1, size - 1, start);
    (void)pxl::listing(part.job);
  }
  return 0;
}
