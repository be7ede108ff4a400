// Fuzzes the ICC profile reader: the header check and building a transform
// (matrix or lookup table), then one pass of pixels through the result.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "colour/cil.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

// One profile file of a machine of its own, rewritten on every run and
// opened by its Windows name as the driver opens profiles.
const char* profileFile() {
  static const bool ready = [] {
    char tmpl[] = "/tmp/ombr-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    plat_SetMachineRoot(tmpl);
    return CreateDirectoryW(u"C:\\f", nullptr) != FALSE;
  }();
  if (!ready) std::abort();
  return "C:\\f\\in.icc";
}

// Input bytes handed out in turn (zeros once used up).
struct Source {
  const uint8_t* p;
  size_t n, at = 0;
  uint8_t byte() { return at < n ? p[at++] : 0; }
  uint16_t u16() { return (uint16_t)(byte() << 8 | byte()); }
};

void be16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}
void be32(std::vector<uint8_t>& b, uint32_t v) {
  be16(b, v >> 16);
  be16(b, v & 0xFFFF);
}
void sig(std::vector<uint8_t>& b, const char* s) { b.insert(b.end(), s, s + 4); }

// A well-formed profile whose numbers come from the input, then one byte of
// it changed, so that runs reach the curves, the matrix and the tables.
std::vector<uint8_t> shapedProfile(Source in) {
  const uint8_t flags = in.byte();
  std::vector<std::pair<const char*, std::vector<uint8_t>>> tags;
  for (const char* s : {"wtpt", "rXYZ", "gXYZ", "bXYZ"}) {
    std::vector<uint8_t> t;
    sig(t, "XYZ ");
    be32(t, 0);
    for (int k = 0; k < 3; ++k) be32(t, (uint32_t)in.u16() << (in.byte() % 12));
    tags.push_back({s, t});
  }
  for (const char* s : {"rTRC", "gTRC", "bTRC"}) {
    std::vector<uint8_t> t;
    sig(t, "curv");
    be32(t, 0);
    const uint8_t c = in.byte();
    const uint32_t n = c < 64 ? c % 4 : c < 128 ? 256 : c;
    be32(t, n);
    for (uint32_t i = 0; i < n; ++i) be16(t, in.u16());
    tags.push_back({s, t});
  }
  if (flags & 1) {
    const bool wide = flags & 2;
    const int grid = 2 + in.byte() % 4;
    std::vector<uint8_t> t;
    sig(t, wide ? "mft2" : "mft1");
    be32(t, 0);
    t.insert(t.end(), {3, 3, (uint8_t)grid, 0});
    for (int i = 0; i < 9; ++i) be32(t, 0);
    const int nIn = wide ? 2 + in.byte() % 7 : 256, nOut = wide ? 2 + in.byte() % 7 : 256;
    if (wide) be16(t, nIn), be16(t, nOut);
    const int values = 3 * nIn + grid * grid * grid * 3 + 3 * nOut;
    for (int i = 0; i < values; ++i) {
      if (wide)
        be16(t, in.u16());
      else
        t.push_back(in.byte());
    }
    tags.push_back({"A2B0", t});
  }
  std::vector<uint8_t> b(128, 0);
  std::memcpy(&b[12], (flags & 4) ? "mntr" : "scnr", 4);
  std::memcpy(&b[16], "RGB ", 4);
  std::memcpy(&b[20], (flags & 8) ? "Lab " : "XYZ ", 4);
  std::memcpy(&b[36], "acsp", 4);
  be32(b, (uint32_t)tags.size());
  uint32_t at = (uint32_t)(b.size() + 12 * tags.size());
  for (auto& [s, t] : tags) {
    sig(b, s);
    be32(b, at);
    be32(b, (uint32_t)t.size());
    at += (uint32_t)t.size();
  }
  for (auto& [s, t] : tags) b.insert(b.end(), t.begin(), t.end());
  const uint16_t spoil = in.u16();
  if (flags & 16) b[spoil % b.size()] ^= (uint8_t)(1 + in.byte());
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses between the input as a file and a profile
  // shaped from the input.
  std::vector<uint8_t> buf = (size > 0 && data[0] == 'S') ? shapedProfile({data + 1, size - 1})
                                                          : std::vector<uint8_t>(data, data + size);
  size = buf.size();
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
  const char* path = profileFile();
  std::ofstream(plat_HostPath(path), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(buf.data()), (std::streamsize)buf.size());

  cil_Check_ICC_Prof(path);
  CST_Param param;
  if (cil_Create_CST_Param_Prof(&param, path) == 0) {
    BYTE px[3 * 6] = {0, 0, 0, 255, 255, 255, 1, 128, 254, 250, 251, 252, 17, 34, 51, 240, 0, 255};
    cil_CST_Conv_sBGR(&param, px, px, 6);
    cil_Dispose_CST_Param(&param);
  }
  return 0;
}
