// The received job-header block comes from the printer-interface DLL through
// an escape: every count, size and offset in it is checked before a slot is
// used. Any block and any recipient: the slot found lies inside the block and
// a patch of the asked length fits inside the slot.
#include <cstdint>
#include <cstring>
#include <vector>

#include "job/job_startend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  WORD recipient = (WORD)(data[0] | data[1] << 8);
  DWORD patch = data[2] % 64;
  std::vector<BYTE> block(data + 4, data + size);  // exactly as long as the block says
  const BYTE* bytes = nullptr;
  DWORD length = 0, offset = 0;
  if (jclHeader_getSlot(block.data(), (DWORD)block.size(), recipient, patch, &bytes, &length, &offset)) {
    if (bytes < block.data() || bytes + length > block.data() + block.size()) __builtin_trap();
    if (offset && (uint64_t)offset + patch > length) __builtin_trap();
    volatile BYTE sink = 0;
    for (DWORD i = 0; i < length; ++i) sink ^= bytes[i];
    (void)sink;
  }
  return 0;
}
