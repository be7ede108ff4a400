// Downloaded fonts in the strict PCL XL reader: font headers read at
// EndFontHeader, characters checked against their font, font names defined
// once and used only while defined. The bytes are laid out by hand here from
// the published font format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pxl_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put(Bytes& b, uint32_t v, int size) {
  for (int i = size - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void add(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

Bytes nameAttr(const std::string& name) {
  Bytes b = {0xC8, 0xC0, static_cast<uint8_t>(name.size())};
  b.insert(b.end(), name.begin(), name.end());
  add(b, {0xF8, 0xA8});
  return b;
}

Bytes embedded(const Bytes& data) {
  Bytes b;
  if (data.size() < 256) {
    b = {0xFB, static_cast<uint8_t>(data.size())};
  } else {
    b = {0xFA};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
  }
  add(b, data);
  return b;
}

// BeginFontHeader, the header in blocks of at most `block` bytes, EndFontHeader.
Bytes download(const std::string& name, const Bytes& header, size_t block = 65535) {
  Bytes b = nameAttr(name);
  add(b, {0xC0, 0x00, 0xF8, 0xA9, 0x4F});
  for (size_t at = 0; at < header.size(); at += block) {
    size_t n = std::min(block, header.size() - at);
    add(b, {0xC1, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0xF8, 0xA7, 0x50});
    add(b, embedded(Bytes(header.begin() + at, header.begin() + at + n)));
  }
  b.push_back(0x51);
  return b;
}

Bytes chars(const std::string& name, const std::vector<std::pair<uint16_t, Bytes>>& list) {
  Bytes b = nameAttr(name);
  b.push_back(0x52);
  for (const auto& [code, data] : list) {
    add(b, {0xC1, static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8), 0xF8, 0xA2});
    add(b,
        {0xC1, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8), 0xF8, 0xA3, 0x53});
    add(b, embedded(data));
  }
  b.push_back(0x54);
  return b;
}

Bytes removeFont(const std::string& name) {
  Bytes b = nameAttr(name);
  b.push_back(0x55);
  return b;
}

struct Table {
  std::string tag;
  Bytes data;
};

uint32_t sum(const Bytes& d) {
  uint32_t s = 0;
  for (size_t i = 0; i < d.size(); i += 4) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < d.size() ? d[i + k] : 0);
    s += w;
  }
  return s;
}

// A TrueType font header: the tables in the order given, `empty` zero
// entries after them.
Bytes ttHeader(const std::vector<Table>& tables, uint16_t numChars = 1024, int empty = 0) {
  uint32_t n = static_cast<uint32_t>(tables.size() + empty);
  uint32_t p = 1, e = 0;
  while (p * 2 <= n) p *= 2, ++e;
  Bytes gt;
  put(gt, 0x00010000, 4);
  put(gt, n, 2);
  put(gt, 16 * p, 2);
  put(gt, e, 2);
  put(gt, 16 * n - 16 * p, 2);
  uint32_t offset = 12 + 16 * n;
  Bytes data;
  for (const auto& t : tables) {
    gt.insert(gt.end(), t.tag.begin(), t.tag.end());
    bool none = t.tag == "gdir";
    put(gt, none ? 0 : sum(t.data), 4);
    put(gt, none ? 0 : offset + static_cast<uint32_t>(data.size()), 4);
    put(gt, static_cast<uint32_t>(t.data.size()), 4);
    add(data, t.data);
    while (data.size() % 4) data.push_back(0);
  }
  gt.resize(gt.size() + 16 * empty, 0);
  add(gt, data);
  Bytes h = {0, 0};
  put(h, 590, 2);
  add(h, {1, 0});
  put(h, numChars, 2);
  add(h, {'G', 'T'});
  put(h, static_cast<uint32_t>(gt.size()), 4);
  add(h, gt);
  add(h, {0xFF, 0xFF, 0, 0, 0, 0});
  return h;
}

Bytes head() {
  Bytes h(54, 0);
  h[1] = 1;
  h[12] = 0x5F, h[13] = 0x0F, h[14] = 0x3C, h[15] = 0xF5;
  h[19] = 0x08;  // 2048 units
  return h;
}
Bytes maxp(uint16_t glyphs) {
  Bytes m = {0, 0, 0x50, 0};
  put(m, glyphs, 2);
  return m;
}

const std::vector<Table> kNoMetrics = {{"gdir", {}}, {"head", head()}, {"maxp", maxp(5)}};
const std::vector<Table> kMetrics = {
    {"gdir", {}}, {"head", head()}, {"hhea", Bytes(36, 1)}, {"hmtx", Bytes(20, 2)}, {"maxp", maxp(5)}};

Bytes bitmapHeader(uint16_t numChars = 1024, uint16_t xres = 600) {
  Bytes h = {0, 0};
  put(h, 309, 2);
  add(h, {254, 0});
  put(h, numChars, 2);
  add(h, {'B', 'R', 0, 0, 0, 4});
  put(h, xres, 2);
  put(h, 600, 2);
  add(h, {0xFF, 0xFF, 0, 0, 0, 0});
  return h;
}

// TrueType characters: class 0 or 1 with a glyph of `glyf` bytes.
Bytes ttChar(int cls, uint16_t glyph, size_t glyf = 12) {
  Bytes c = {1, static_cast<uint8_t>(cls)};
  size_t total = (cls == 0 ? 6 : 10) + glyf;
  put(c, static_cast<uint32_t>(total - 2), 2);
  if (cls == 1) add(c, {0, 5, 4, 0});
  put(c, glyph, 2);
  c.resize(total, 0x11);
  return c;
}

Bytes bmChar(uint16_t w, uint16_t h, int extra = 0) {
  Bytes c = {0, 0, 0, 0, 0xFF, 0xF0};
  put(c, w, 2);
  put(c, h, 2);
  c.resize(10 + h * ((w + 7) / 8) + extra, 0x80);
  return c;
}

pxl::Result fragment(const Bytes& b) { return pxl::decodeFragment(b, pxl::Start::Page); }

TEST(PxlFonts, ReadsTrueTypeAndBitmapFontsWithTheirCharacters) {
  Bytes s = download("TT", ttHeader(kMetrics, 1024, 3));
  add(s, chars("TT", {{0, ttChar(0, 4)}, {1, ttChar(1, 2, 0)}, {0xFFFF, ttChar(0, 3)}}));
  add(s, download("BM", bitmapHeader(2)));
  add(s, chars("BM", {{1, bmChar(9, 3)}, {0, bmChar(0, 0)}}));
  add(s, removeFont("TT"));
  // Once removed, the name can be defined anew.
  add(s, download("TT", ttHeader(kNoMetrics, 20), 7));
  add(s, chars("TT", {{19, ttChar(1, 4)}}));
  pxl::Result r = fragment(s);
  ASSERT_TRUE(r.ok) << r.describe();
  ASSERT_EQ(r.job.fonts.size(), 3u);
  const pxl::FontHeader& f = r.job.fonts[0];
  EXPECT_EQ(f.name, "TT");
  EXPECT_EQ(f.technology, 1);
  EXPECT_EQ(f.symbolSet, 590);
  EXPECT_EQ(f.numChars, 1024);
  EXPECT_EQ(f.numTables, 8);
  ASSERT_EQ(f.tables.size(), 8u);
  EXPECT_EQ(f.tables[0].tag, "gdir");
  EXPECT_EQ(f.tables[4].tag, "maxp");
  EXPECT_EQ(f.tables[5].tag, "");
  EXPECT_EQ(f.numGlyphs, 5);
  EXPECT_TRUE(f.hasTable("hmtx"));
  ASSERT_EQ(f.segments.size(), 2u);
  EXPECT_EQ(f.segments[0].id, "GT");
  const pxl::FontHeader& b = r.job.fonts[1];
  EXPECT_EQ(b.technology, 254);
  EXPECT_EQ(b.xRes, 600);
  EXPECT_EQ(r.job.fonts[2].numTables, 3);
}

TEST(PxlFonts, ReadsAFontWholeInAJob) {
  std::string h = "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1;Test\n";
  Bytes s(h.begin(), h.end());
  add(s, {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41,  // session
          0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x00, 0xF8, 0x82, 0x48});                  // data source
  add(s, download("F", bitmapHeader()));
  add(s, chars("F", {{3, bmChar(1, 1)}}));
  add(s, removeFont("F"));
  add(s, {0x49, 0x42});
  pxl::Result r = pxl::decode(s);
  ASSERT_TRUE(r.ok) << r.describe();
  // In a whole job every font must have been downloaded in it.
  Bytes undefined(s.begin(), s.begin() + static_cast<long>(h.size() + 21));
  add(undefined, chars("F", {{3, bmChar(1, 1)}}));
  add(undefined, {0x49, 0x42});
  r = pxl::decode(undefined);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("BeginChar: font \"F\" is not defined"), std::string::npos) << r.describe();
}

TEST(PxlFonts, RefusesMalformedFontsAndCharacters) {
  auto tt = [](std::vector<Table> t, uint16_t chars = 1024) { return download("T", ttHeader(t, chars)); };
  auto with = [](Bytes a, const Bytes& b) {
    add(a, b);
    return a;
  };
  Bytes wrongSum = ttHeader(kNoMetrics);
  wrongSum[8 + 6 + 12 + 16 + 7] ^= 1;  // the checksum of 'head'
  Bytes noNull = bitmapHeader();
  noNull.resize(noNull.size() - 6);
  Bytes trailing = bitmapHeader();
  trailing.push_back(0);
  Bytes badRange = ttHeader(kNoMetrics);
  badRange[8 + 6 + 7] = 16;  // searchRange of 3 tables is 32
  Bytes outside = ttHeader(kNoMetrics);
  outside[8 + 6 + 12 + 32 + 11] = 0xF0;  // 'maxp' offset far out
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"checksum", download("T", wrongSum), "checksum"},
      {"no null segment", download("B", noNull), "no null segment"},
      {"bytes after the null segment", download("B", trailing), "after the null segment"},
      {"search range", download("T", badRange), "searchRange"},
      {"table outside", download("T", outside), "outside the segment"},
      {"tables out of order", tt({{"head", head()}, {"gdir", {}}, {"maxp", maxp(5)}}), "out of order"},
      {"no gdir", tt({{"head", head()}, {"maxp", maxp(5)}}), "without \"gdir\""},
      {"no maxp", tt({{"gdir", {}}, {"head", head()}}), "without \"maxp\""},
      {"only hmtx", tt({{"gdir", {}}, {"head", head()}, {"hmtx", Bytes(4, 0)}, {"maxp", maxp(5)}}),
       "only one of"},
      {"bad head", tt({{"gdir", {}}, {"head", Bytes(54, 0)}, {"maxp", maxp(5)}}), "\"head\" table malformed"},
      {"no characters", download("B", bitmapHeader(0)), "number of characters 0"},
      {"zero resolution", download("B", bitmapHeader(4, 0)), "resolution of 0"},
      {"defined twice", with(download("B", bitmapHeader()), download("B", bitmapHeader())),
       "already defined"},
      {"class 0 without metrics", with(tt(kNoMetrics), chars("T", {{0, ttChar(0, 1)}})), "class 0 in a font"},
      {"glyph beyond the font", with(tt(kMetrics), chars("T", {{0, ttChar(0, 5)}})), "glyph index 5"},
      {"code beyond the font", with(tt(kMetrics, 8), chars("T", {{8, ttChar(0, 1)}})), "code beyond"},
      {"bitmap code 0xFFFF", with(download("B", bitmapHeader()), chars("B", {{0xFFFF, bmChar(1, 1)}})),
       "code beyond"},
      {"size field",
       with(tt(kMetrics), chars("T", {{0,
                                       [] {
                                         Bytes c = ttChar(0, 1);
                                         c[3]++;
                                         return c;
                                       }()}})),
       "size field"},
      {"bitmap rows", with(download("B", bitmapHeader()), chars("B", {{0, bmChar(9, 2, 1)}})), "pixels take"},
      {"TrueType character in a bitmap font",
       with(download("B", bitmapHeader()), chars("B", {{0, ttChar(0, 1)}})), "in a bitmap font"},
      {"removed font",
       with(with(download("B", bitmapHeader()), removeFont("B")), chars("B", {{0, bmChar(1, 1)}})),
       "is not defined"},
  };
  for (const auto& c : cases) {
    pxl::Result r = fragment(c.bytes);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.describe();
  }
}

}  // namespace
