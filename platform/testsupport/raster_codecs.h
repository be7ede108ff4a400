// Reference decoders of the two compressed raster row formats the writer
// sends in image data, written from the formats'
// definitions and sharing nothing with the encoders: tests expand what the
// driver wrote and compare it with the rows it was given.
#pragma once
#include <cstdint>
#include <vector>

namespace rastertest {

using Bytes = std::vector<uint8_t>;

// Run-length: a control byte c (signed) of 0..127 is followed by c + 1
// literal bytes; -1..-127 by one byte repeated 1 - c times; -128 is a no-op.
inline bool unpackRle(const Bytes& in, Bytes& out) {
  size_t i = 0;
  while (i < in.size()) {
    const int c = static_cast<int8_t>(in[i++]);
    if (c >= 0) {
      if (i + c + 1 > in.size()) return false;
      out.insert(out.end(), in.begin() + static_cast<long>(i), in.begin() + static_cast<long>(i + c + 1));
      i += c + 1;
    } else if (c != -128) {
      if (i >= in.size()) return false;
      out.insert(out.end(), static_cast<size_t>(1 - c), in[i++]);
    }
  }
  return true;
}

// Delta-row: each row is a 2-byte little-endian length and that many bytes of
// commands. A command byte holds the replacement count - 1 in its top three
// bits and the offset from the end of the previous replacement in its low
// five; an offset of 31 continues in the following bytes, each added, while
// they are 255. The replacement bytes follow. Rows start as the previous row.
inline bool undoDeltaRow(const Bytes& in, size_t rowBytes, Bytes& seed, std::vector<Bytes>& rows) {
  size_t i = 0;
  while (i < in.size()) {
    if (i + 2 > in.size()) return false;
    const size_t len = in[i] | (in[i + 1] << 8);
    i += 2;
    const size_t end = i + len;
    if (end > in.size()) return false;
    Bytes row = seed;
    size_t pos = 0;
    while (i < end) {
      const uint8_t cmd = in[i++];
      const size_t count = (cmd >> 5) + 1;
      size_t offset = cmd & 31;
      if (offset == 31) {
        uint8_t more;
        do {
          if (i >= end) return false;
          more = in[i++];
          offset += more;
        } while (more == 255);
      }
      pos += offset;
      if (pos + count > rowBytes || i + count > end) return false;
      for (size_t k = 0; k < count; ++k) row[pos++] = in[i++];
    }
    rows.push_back(row);
    seed = row;
  }
  return true;
}

}  // namespace rastertest
