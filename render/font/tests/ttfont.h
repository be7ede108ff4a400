// A small TrueType font made in the test: 'head', 'maxp', 'hhea', 'hmtx',
// 'loca' (long format), 'glyf', optionally 'cvt ', 'fpgm' and 'prep' of
// given sizes. Glyph 0 is empty, 1 and 2 are simple, 3 is a composite of
// 1 and 2 (word arguments, then a scaled byte-argument component), 4 a
// composite of 3 and 1, 5 a composite of itself; every further glyph is
// empty.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

using Bytes = std::vector<uint8_t>;

inline void put(Bytes& b, uint64_t v, int size) {
  for (int i = size - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct FontSpec {
  uint16_t numGlyphs = 8;
  uint16_t numHMetrics = 4;
  size_t cvt = 0, fpgm = 0, prep = 0;  // 0: no such table
};

inline Bytes simpleGlyph(uint8_t fill, size_t size) {
  Bytes g;
  put(g, 1, 2);  // one contour
  put(g, 0, 2), put(g, 0, 2), put(g, 100, 2), put(g, 200, 2);
  while (g.size() < size) g.push_back(fill);
  return g;
}

inline Bytes composite(std::vector<std::pair<uint16_t, uint16_t>> parts) {  // glyph, flags
  Bytes g;
  put(g, 0xFFFF, 2);  // numberOfContours -1
  put(g, 0, 2), put(g, 0, 2), put(g, 100, 2), put(g, 200, 2);
  for (size_t i = 0; i < parts.size(); ++i) {
    uint16_t flags = parts[i].second | (i + 1 < parts.size() ? 0x20 : 0);
    put(g, flags, 2);
    put(g, parts[i].first, 2);
    g.resize(g.size() + ((flags & 1) ? 4 : 2), 0);
    if (flags & 0x08) g.resize(g.size() + 2, 0x40);
  }
  return g;
}

inline Bytes makeFont(const FontSpec& s) {
  std::vector<std::pair<std::string, Bytes>> tables;
  Bytes head(54, 0);
  head[1] = 1;
  head[12] = 0x5F, head[13] = 0x0F, head[14] = 0x3C, head[15] = 0xF5;
  head[18] = 0x08;  // 2048 units per em
  head[51] = 1;     // long 'loca'
  Bytes maxp;
  put(maxp, 0x00010000, 4);
  put(maxp, s.numGlyphs, 2);
  maxp.resize(32, 0);
  Bytes hhea(36, 0);
  hhea[1] = 1;
  hhea[34] = static_cast<uint8_t>(s.numHMetrics >> 8), hhea[35] = static_cast<uint8_t>(s.numHMetrics);
  Bytes hmtx;
  for (uint16_t i = 0; i < s.numHMetrics; ++i) put(hmtx, 1000 + i, 2), put(hmtx, 10 + i, 2);
  for (uint16_t i = s.numHMetrics; i < s.numGlyphs; ++i) put(hmtx, static_cast<uint16_t>(-(int)i), 2);
  std::vector<Bytes> glyphs(s.numGlyphs);
  glyphs[1] = simpleGlyph(0xA1, 14);
  glyphs[2] = simpleGlyph(0xB2, 23);  // padded to 24 in 'glyf'
  if (s.numGlyphs > 5) {
    glyphs[3] = composite({{1, 0x0001}, {2, 0x0008}});
    glyphs[4] = composite({{3, 0}, {1, 0}});
    glyphs[5] = composite({{5, 0}});
  }
  Bytes glyf, loca;
  for (const auto& g : glyphs) {
    put(loca, static_cast<uint32_t>(glyf.size()), 4);
    glyf.insert(glyf.end(), g.begin(), g.end());
    while (glyf.size() % 4) glyf.push_back(0);
  }
  put(loca, static_cast<uint32_t>(glyf.size()), 4);
  if (s.cvt) tables.push_back({"cvt ", Bytes(s.cvt, 0x0C)});
  if (s.fpgm) tables.push_back({"fpgm", Bytes(s.fpgm, 0x0F)});
  tables.push_back({"glyf", glyf});
  tables.push_back({"head", head});
  tables.push_back({"hhea", hhea});
  tables.push_back({"hmtx", hmtx});
  tables.push_back({"loca", loca});
  tables.push_back({"maxp", maxp});
  if (s.prep) tables.push_back({"prep", Bytes(s.prep, 0x0E)});
  Bytes f;
  put(f, 0x00010000, 4);
  put(f, static_cast<uint32_t>(tables.size()), 2);
  put(f, 0, 6);
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
  Bytes data;
  for (const auto& [tag, t] : tables) {
    f.insert(f.end(), tag.begin(), tag.end());
    put(f, 0, 4);
    put(f, offset + static_cast<uint32_t>(data.size()), 4);
    put(f, static_cast<uint32_t>(t.size()), 4);
    data.insert(data.end(), t.begin(), t.end());
    while (data.size() % 4) data.push_back(0);
  }
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

}  // namespace fonttest
