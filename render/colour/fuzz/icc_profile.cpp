// Fuzzes the ICC profile reader: the header check and building a transform
// (matrix or lookup table), then one pass of pixels through the result.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "colour/cil.h"

namespace {

// One in-memory file reopened by path on every run.
int memFile() {
  static int fd = memfd_create("icc", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> buf(data, data + size);
  // A set low bit of the first byte makes the header acceptable, so that
  // most runs reach the tag table; the next bits pick class and PCS.
  if (size >= 132 && (buf[0] & 1)) {
    std::memcpy(&buf[36], "acsp", 4);
    std::memcpy(&buf[16], "RGB ", 4);
    std::memcpy(&buf[20], (buf[0] & 2) ? "Lab " : "XYZ ", 4);
    std::memcpy(&buf[12], (buf[0] & 4) ? "mntr" : "scnr", 4);
    // And each tag entry's signature one the reader knows.
    if (buf[0] & 8) {
      static const char* const known[] = {"A2B0", "rTRC", "gTRC", "bTRC", "rXYZ", "gXYZ", "bXYZ", "wtpt"};
      for (size_t at = 132; at + 12 <= size && at < 132 + 12 * 16; at += 12)
        std::memcpy(&buf[at], known[buf[at] % 8], 4);
    }
  }
  const int fd = memFile();
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (!buf.empty() && pwrite(fd, buf.data(), buf.size(), 0) != (ssize_t)buf.size()) return 0;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);

  cil_Check_ICC_Prof(path);
  CST_Param param;
  if (cil_Create_CST_Param_Prof(&param, path) == 0) {
    BYTE px[3 * 6] = {0, 0, 0, 255, 255, 255, 1, 128, 254, 250, 251, 252, 17, 34, 51, 240, 0, 255};
    cil_CST_Conv_sBGR(&param, px, px, 6);
    cil_Dispose_CST_Param(&param);
  }
  return 0;
}
