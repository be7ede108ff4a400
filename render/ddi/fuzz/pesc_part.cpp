// Fuzzes the direct-image blocks applications send with escape 4210: the
// block reader, the JPEG header walk and the continuity of the parts, over a
// copy exactly as long as the input. Whatever arrives, nothing outside the
// block is read, a part that is taken lies whole inside its block and inside
// its image's total, and a walk that finds a frame header found it inside
// the bytes it was given.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ddi/pesc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PescPdev state = [] {
    PescPdev s{};
    pesc_ctl_initPescPdev(&s, 0x02010000, 1, 1);
    return s;
  }();
  std::vector<BYTE> block(data, data + size);
  PescPart part{};
  const INT rc = pesc_readDirectBltPart(block.data(), (DWORD)block.size(), &part);
  if (rc == 1) {
    if (part.partSize &&
        (part.jpeg < block.data() || (uint64_t)(part.jpeg - block.data()) + part.partSize > block.size()))
      __builtin_trap();
    const bool first = state.currentImageId == 0;
    const DWORD before = first ? 0 : state.imageReceived;
    const DWORD total = first ? part.imageTotal : state.imageTotalSize;
    const WORD id = pesc_imageContinue(&state, part.imageId, part.partOffset, part.partSize, part.imageTotal);
    if (id != 0) {
      if (id > PESC_IMAGE_ID_MAX || part.partOffset != before) __builtin_trap();
      if ((uint64_t)part.partOffset + part.partSize > total) __builtin_trap();
    }
  }
  DWORD components = 0;
  jpeg_GetParam(block.data(), &components, (DWORD)block.size());
  if (size > 1) jpeg_GetNextFFOffset(block.data(), data[0], (DWORD)block.size());
  return 0;
}
