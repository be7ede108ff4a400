// The script reader and the BMP reader on their own: what a script becomes,
// and headers that do not add up refused before any pixel is read.
#include "script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ombrprint;

TEST(Script, ItemsKeepWhatTheScriptSays) {
  const Document d = parseScript(
      "pages:\n"
      "  - - text: \"Gr\xC3\xBC\xC3\x9F\x65\"\n"
      "      at: [10, 20]\n"
      "      font: Courier\n"
      "      size: 9.5\n"
      "      colour: \"#12ab34\"\n"
      "      angle: 90\n"
      "      bold: true\n"
      "      underline: yes\n"
      "    - polygon: [[0, 0], [10, 0], [5, 9]]\n"
      "      fill: winding\n"
      "      pen: {style: dashdot, width: 3, cap: square, join: bevel, colour: \"#0000ff\"}\n"
      "      brush: {hatch: bdiagonal}\n"
      "  -\n"
      "  - - clip: {polygon: [[0, 0], [10, 0], [5, 9]]}\n"
      "    - photo: [40, 30]\n"
      "      at: [0, 0, 40, 30]\n"
      "    - clip: none\n",
      ".");
  ASSERT_EQ(d.pages.size(), 3u);
  const Item& t = d.pages[0].items[0];
  EXPECT_EQ(t.kind, Item::Text);
  EXPECT_EQ(t.text, u"Grüße");
  EXPECT_EQ(t.font, u"Courier");
  EXPECT_DOUBLE_EQ(t.size, 9.5);
  EXPECT_EQ(t.colour, 0x12ab34u);
  EXPECT_TRUE(t.bold && t.underline && !t.italic);
  EXPECT_EQ(t.line, 2);
  const Item& p = d.pages[0].items[1];
  EXPECT_TRUE(p.winding);
  EXPECT_EQ(p.pen.style, 3);
  EXPECT_EQ(p.pen.cap, 1);
  EXPECT_EQ(p.pen.join, 1);
  EXPECT_EQ(p.brush.hatch, 3);
  EXPECT_TRUE(d.pages[1].items.empty());
  EXPECT_TRUE(d.pages[2].items[0].clipPolygon);
  EXPECT_EQ(d.pages[2].items[1].image->width, 40);
  EXPECT_EQ(d.pages[2].items[1].image->bits.size(), 120u * 30);  // rows of 120 bytes
  EXPECT_TRUE(d.pages[2].items[2].clipNone);
}

TEST(Script, TheBuiltInDocumentCyclesThroughItsThreePages) {
  const Document d = builtIn(4);
  ASSERT_EQ(d.pages.size(), 4u);
  EXPECT_EQ(d.pages[0].items[0].kind, Item::Text);
  EXPECT_EQ(d.pages[1].items[0].kind, Item::Rect);
  EXPECT_EQ(d.pages[2].items[0].kind, Item::Picture);
  EXPECT_EQ(d.pages[3].items.size(), d.pages[0].items.size());
}

// A long script is read a page at a time where its form allows; every form
// of the pages list reads the same, and errors keep their lines.
TEST(Script, EveryFormOfThePagesListReadsTheSame) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::vector<std::u16string>> pages;  // the texts of each page
  };
  const Case cases[] = {
      {"indented, a comment, an empty page",
       "# a script\npages:\n  - - {text: a, at: [1, 2]}\n    - {text: b, at: [1, 2]}\n  - # the second\n"
       "    - {text: c, at: [1, 2]}\n  -\n  - - {text: d, at: [1, 2]}\n",
       {{u"a", u"b"}, {u"c"}, {}, {u"d"}}},
      {"at the key's column, a page below its dash",
       "pages:\n- - {text: a, at: [1, 2]}\n-\n  - {text: b, at: [1, 2]}\n- - text: c\n    at: [1, 2]\n",
       {{u"a"}, {u"b"}, {u"c"}}},
      {"flow style", "pages: [[{text: a, at: [1, 2]}], [], [{text: b, at: [1, 2]}]]", {{u"a"}, {}, {u"b"}}},
      {"an alias to another page's item",
       "pages:\n  - - &t {text: a, at: [1, 2]}\n  - - *t\n",
       {{u"a"}, {u"a"}}},
      {"a text continued on a line that looks like a page",
       "pages:\n  - - {text: \"x\n  - y\", at: [1, 2]}\n  - - {text: b, at: [1, 2]}\n",
       {{u"x - y"}, {u"b"}}},
      {"a literal text holding a dash",
       "pages:\n  - - text: |\n        - z\n      at: [1, 2]\n  - - {text: b, at: [1, 2]}\n",
       {{u"- z\n"}, {u"b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Document d = parseScript(c.text, ".");
    ASSERT_EQ(d.pages.size(), c.pages.size());
    for (size_t p = 0; p < c.pages.size(); ++p) {
      ASSERT_EQ(d.pages[p].items.size(), c.pages[p].size()) << p;
      for (size_t i = 0; i < c.pages[p].size(); ++i) EXPECT_EQ(d.pages[p].items[i].text, c.pages[p][i]);
    }
  }
  // Errors on later pages name their own lines, however the pages are read.
  struct Bad {
    const char* text;
    int line;
  };
  const Bad bad[] = {
      {"pages:\n  - - {text: a, at: [1, 2]}\n  - - {text: b, at: [1, 2]}\n    - {rect: [1, 2, 3]}\n", 4},
      {"pages:\n  - - {text: a, at: [1, 2]}\n\n  -\n    - {text: b, at: [1, 2], size: 0}\n", 5},
      {"pages:\n  - - {text: a, at: [1, 2]}\n  - - {text: b, at: [1, 2}\n", 3},
  };
  for (const Bad& b : bad) {
    try {
      parseScript(b.text, ".");
      ADD_FAILURE() << b.text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line, b.line) << b.text << e.what();
    }
  }
}

std::vector<uint8_t> bmp(int width, int height, int bpp, uint32_t colours) {
  const uint32_t stride = ((uint32_t)width * bpp + 31) / 32 * 4;
  const uint32_t table = (bpp <= 8 ? (colours ? colours : 1u << bpp) : 0) * 4;
  const uint32_t off = 14 + 40 + table, size = off + stride * (uint32_t)std::abs(height);
  std::vector<uint8_t> b(size, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'B', b[1] = 'M';
  put32(2, size);
  put32(10, off);
  put32(14, 40);
  put32(18, (uint32_t)width);
  put32(22, (uint32_t)height);
  b[26] = 1;
  b[28] = (uint8_t)bpp;
  put32(46, colours);
  return b;
}

TEST(Bmp, HeadersAreCheckedBeforeThePixels) {
  Image img = readBmp(bmp(3, -2, 24, 0));
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.bits.size(), 24u);
  img = readBmp(bmp(9, 4, 1, 2));
  EXPECT_EQ(img.info.size(), 40u + 8);
  struct Bad {
    std::vector<uint8_t> bytes;
    const char* says;
  };
  std::vector<uint8_t> shortRows = bmp(8, 8, 8, 0);
  shortRows.resize(shortRows.size() - 1);
  std::vector<uint8_t> rle = bmp(8, 8, 8, 0);
  rle[30] = 1;
  std::vector<uint8_t> header = bmp(8, 8, 8, 0);
  header[14] = 0;
  header[15] = 0x10;  // a header of 4096 bytes
  const Bad bad[] = {
      {bmp(8, 8, 16, 0), "bits per pixel"},
      {bmp(8, 8, 4, 17), "colours"},
      {bmp(0, 8, 24, 0), "size"},
      {bmp(20000, 1, 24, 0), "size"},
      {shortRows, "shorter"},
      {rle, "compressed"},
      {header, "damaged"},
      {std::vector<uint8_t>(10), "not a BMP"},
  };
  for (const Bad& b : bad) {
    try {
      readBmp(b.bytes);
      ADD_FAILURE() << b.says;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
    }
  }
}

// One picture on every page of a long document is read once: the items
// share it and the bound on a script's images counts it once; distinct
// pictures still count each.
TEST(Script, APictureRepeatedOnEveryPageIsHeldOnce) {
  char tmpl[] = "/tmp/ombr-script-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::vector<uint8_t> file = bmp(1000, 1000, 24, 0);  // 3 MB of pixels
  {
    std::ofstream out(dir + "/p.bmp", std::ios::binary);
    out.write((const char*)file.data(), (std::streamsize)file.size());
  }
  std::string text = "pages:\n";
  for (int i = 0; i < 120; ++i)  // 360 MB were each page to hold its own
    text += "  - - {image: p.bmp, at: [0, 0, 10, 10]}\n    - {photo: [40, 30], at: [0, 0, 10, 10]}\n";
  const Document d = parseScript(text, dir);
  ASSERT_EQ(d.pages.size(), 120u);
  EXPECT_EQ(d.pages[0].items[0].image->bits.size(), 3000u * 1000);
  EXPECT_NE(d.pages[0].items[0].image, d.pages[0].items[1].image);
  for (const Page& p : d.pages) {
    EXPECT_EQ(p.items[0].image, d.pages[0].items[0].image);
    EXPECT_EQ(p.items[1].image, d.pages[0].items[1].image);
  }
  std::string many = "pages:\n  -\n";
  for (int i = 0; i < 6; ++i)
    many += "    - {photo: [4096, " + std::to_string(4000 - i) + "], at: [0, 0, 10, 10]}\n";
  try {
    parseScript(many, dir);
    ADD_FAILURE() << "six distinct 48 MB photos were taken";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("256 MB"), std::string::npos) << e.what();
    EXPECT_EQ(e.line, 8);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
