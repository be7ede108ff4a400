// A small writer of ICC version 2 profiles for the colour engine's tests:
// header, tag table and the tag types the engine reads (XYZ, curv, lut8,
// lut16), plus a parametric curve it must not take for a curv. Every field
// can be spoiled to make broken profiles.
#pragma once
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace icctest {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
inline void putSig(Bytes& b, const std::string& s) {
  for (int i = 0; i < 4; ++i) b.push_back(i < (int)s.size() ? (uint8_t)s[i] : ' ');
}
inline void set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (24 - 8 * i));
}
inline int32_t s15f16(double v) { return (int32_t)std::lround(v * 65536.0); }

// Tag types ------------------------------------------------------------------
inline Bytes xyzType(double X, double Y, double Z) {
  Bytes b;
  putSig(b, "XYZ ");
  put32(b, 0);
  put32(b, (uint32_t)s15f16(X));
  put32(b, (uint32_t)s15f16(Y));
  put32(b, (uint32_t)s15f16(Z));
  return b;
}

// A curv with the given entries (none: identity; one: gamma in 8.8).
inline Bytes curvType(const std::vector<uint16_t>& entries) {
  Bytes b;
  putSig(b, "curv");
  put32(b, 0);
  put32(b, (uint32_t)entries.size());
  for (uint16_t e : entries) put16(b, e);
  return b;
}

inline Bytes curvGamma(double gamma) { return curvType({(uint16_t)std::lround(gamma * 256.0)}); }

// A parametric curve (function type 0: Y = X^gamma).
inline Bytes paraType(double gamma) {
  Bytes b;
  putSig(b, "para");
  put32(b, 0);
  put16(b, 0);
  put16(b, 0);
  put32(b, (uint32_t)s15f16(gamma));
  return b;
}

// Grid value of (r, g, b) in 0..1 for output k, as a 16-bit value.
using Grid = std::function<void(double r, double g, double b, uint16_t out[3])>;

struct Lut16 {
  int grid = 17;
  std::vector<uint16_t> in[3] = {{0, 65535}, {0, 65535}, {0, 65535}};
  std::vector<uint16_t> out[3] = {{0, 65535}, {0, 65535}, {0, 65535}};
  Grid values;
};

inline void putGrid(Bytes& b, int n, const Grid& values, bool wide) {
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g)
      for (int bl = 0; bl < n; ++bl) {
        uint16_t v[3];
        values(r / double(n - 1), g / double(n - 1), bl / double(n - 1), v);
        for (uint16_t x : v) {
          if (wide)
            put16(b, x);
          else
            b.push_back((uint8_t)(x >> 8));
        }
      }
}

inline void putIdentityMatrix(Bytes& b) {
  for (int i = 0; i < 9; ++i) put32(b, i % 4 == 0 ? 0x10000 : 0);
}

inline Bytes lut16Type(const Lut16& l) {
  Bytes b;
  putSig(b, "mft2");
  put32(b, 0);
  b.push_back(3);
  b.push_back(3);
  b.push_back((uint8_t)l.grid);
  b.push_back(0);
  putIdentityMatrix(b);
  put16(b, (uint32_t)l.in[0].size());
  put16(b, (uint32_t)l.out[0].size());
  for (auto& t : l.in)
    for (uint16_t v : t) put16(b, v);
  putGrid(b, l.grid, l.values, true);
  for (auto& t : l.out)
    for (uint16_t v : t) put16(b, v);
  return b;
}

// lut8: identity input and output tables; the grid's high bytes.
inline Bytes lut8Type(int grid, const Grid& values) {
  Bytes b;
  putSig(b, "mft1");
  put32(b, 0);
  b.push_back(3);
  b.push_back(3);
  b.push_back((uint8_t)grid);
  b.push_back(0);
  putIdentityMatrix(b);
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 256; ++i) b.push_back((uint8_t)i);
  putGrid(b, grid, values, false);
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 256; ++i) b.push_back((uint8_t)i);
  return b;
}

// The profile ------------------------------------------------------------------
struct Tag {
  std::string sig;
  Bytes data;
  // When set, the table entry says this instead of where the data lies.
  bool forceEntry = false;
  uint32_t offset = 0, size = 0;
};

struct Profile {
  std::string cls = "mntr";
  std::string space = "RGB ";
  std::string pcs = "XYZ ";
  std::string magic = "acsp";
  std::vector<Tag> tags;

  Profile& add(const std::string& sig, Bytes data) {
    tags.push_back({sig, std::move(data)});
    return *this;
  }
  // A table entry with a chosen offset and size and no data of its own.
  Profile& addEntry(const std::string& sig, uint32_t offset, uint32_t size) {
    tags.push_back({sig, {}, true, offset, size});
    return *this;
  }

  Bytes bytes() const {
    Bytes b(128, 0);
    set32(b, 4, 0x02100000);  // version 2.1
    for (int i = 0; i < 4; ++i) {
      b[12 + i] = (uint8_t)cls[i];
      b[16 + i] = (uint8_t)space[i];
      b[20 + i] = (uint8_t)pcs[i];
      b[36 + i] = (uint8_t)magic[i];
    }
    set32(b, 68, (uint32_t)s15f16(0.9642));  // illuminant
    set32(b, 72, (uint32_t)s15f16(1.0));
    set32(b, 76, (uint32_t)s15f16(0.8249));
    put32(b, (uint32_t)tags.size());
    size_t dataAt = b.size() + 12 * tags.size();
    std::vector<uint32_t> offsets;
    for (const Tag& t : tags) {
      offsets.push_back((uint32_t)dataAt);
      dataAt += (t.data.size() + 3) & ~size_t(3);
    }
    for (size_t i = 0; i < tags.size(); ++i) {
      putSig(b, tags[i].sig);
      put32(b, tags[i].forceEntry ? tags[i].offset : offsets[i]);
      put32(b, tags[i].forceEntry ? tags[i].size : (uint32_t)tags[i].data.size());
    }
    for (const Tag& t : tags) {
      b.insert(b.end(), t.data.begin(), t.data.end());
      while (b.size() % 4) b.push_back(0);
    }
    set32(b, 0, (uint32_t)b.size());
    return b;
  }

  void write(const std::string& path) const { writeFile(path, bytes()); }

  static void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
  }
};

// A display profile of the sRGB primaries adapted to D50, with the given
// curve for all three channels.
inline Profile srgbLikeMatrixProfile(const Bytes& trc) {
  Profile p;
  p.cls = "mntr";
  p.add("wtpt", xyzType(0.9642, 1.0, 0.8249))
      .add("rXYZ", xyzType(0.4361, 0.2225, 0.0139))
      .add("gXYZ", xyzType(0.3851, 0.7169, 0.0971))
      .add("bXYZ", xyzType(0.1431, 0.0606, 0.7141))
      .add("rTRC", trc)
      .add("gTRC", trc)
      .add("bTRC", trc);
  return p;
}

}  // namespace icctest
