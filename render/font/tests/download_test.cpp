// Font download: TrueType and bitmap font headers and characters written on
// a PDEV's writer and read back by the strict PCL XL reader, over fonts made
// in the test and DejaVu Sans from the engine's font table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ddi/tests/ddi_fixture.h"
#include "font/tests/ttfont.h"
#include "font/xlfont_cache.h"
#include "font/xltext.h"
#include "font/xltext_internal.h"
#include "plat/control.h"
#include "plat/engine_text_build.h"
#include "pxl_decoder.h"
#include "xl/tests/capture_sink.h"

namespace {

using fonttest::Bytes;
using fonttest::FontSpec;
using fonttest::makeFont;

const dddqtest::Edits kNoHMetrics = {{"  flags: 0x40400", "  flags: 0x20040400"}};

XlFontGS fontGS(const char* name, WORD symbolSet = 590, float charSize = 100) {
  XlFontGS gs = {};
  std::snprintf(gs.fontName, sizeof gs.fontName, "%s", name);
  gs.symbolSet = symbolSet;
  gs.charSize = charSize;
  return gs;
}

class DownloadTest : public dditest::PdevTest {
 protected:
  Capture cap;
  PDEV* pdev = nullptr;
  void open(const dddqtest::Edits& edits = {}) {
    pdev = make(edits);
    pdev->job.writer = &cap.w;
    xlfont_InitCache(pdev);
  }
  void TearDown() override {
    if (pdev) xlfont_DeleteCache(pdev);
    plat_SetVersion(5, 1, 2600, 0);
    PdevTest::TearDown();
  }
  pxl::Job decode() {
    pxl::Result r = pxl::decodeFragment(cap.take(), pxl::Start::Page);
    EXPECT_TRUE(r.ok) << r.describe();
    return r.job;
  }
  TableInfo tableInfo(const Bytes& file) {
    TableInfo ti;
    EXPECT_EQ(xltext_TableInfoFromFile(pdev, file.data(), (DWORD)file.size(), u"Test", &ti), 0);
    return ti;
  }
  // A string of glyphs downloaded in one call, as the text code does.
  int send(const std::vector<WORD>& glyphs, int kind, XlFontGS* gs, TableInfo* ti, std::vector<WORD>* codes,
           FONTOBJ* pfo = nullptr, GLYPHPOS* pgp = nullptr) {
    *codes = glyphs;
    if (xltext_SendFontHeader(pdev, pfo, nullptr, (ULONG)glyphs.size(), kind, gs, ti) != 0) return -1;
    return xltext_SendChar(pdev, pfo, nullptr, (ULONG)glyphs.size(), pgp, kind, gs, ti, codes->data());
  }
  static std::vector<std::string> tags(const pxl::FontHeader& f) {
    std::vector<std::string> t;
    for (const auto& e : f.tables) t.push_back(e.tag);
    return t;
  }
  static WORD be16(const std::vector<uint8_t>& d, size_t at) { return (WORD)(d[at] << 8 | d[at + 1]); }
  // An engine font of `face` at `height` (negative: the em) on a 600 dpi
  // device; the caller deletes it.
  static FONTOBJ* engineFont(std::u16string_view face, LONG height, LONG weight = 0) {
    LOGFONTW lf = {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::memcpy(lf.lfFaceName, face.data(), face.size() * sizeof(WCHAR));
    return plat_EngCreateFont(&lf, 600, 600);
  }
};

TEST_F(DownloadTest, AFontWithoutInstructionTablesListsGdirAndLeavesZeroEntries) {
  open();
  Bytes file = makeFont({});
  TableInfo ti = tableInfo(file);
  XlFontGS gs = fontGS("Test:OL");
  std::vector<WORD> codes;
  ASSERT_EQ(send({1, 2, 1}, 1, &gs, &ti, &codes), 0);
  EXPECT_EQ(codes, (std::vector<WORD>{0, 1, 0}));
  pxl::Job j = decode();
  ASSERT_EQ(j.fonts.size(), 1u);
  const pxl::FontHeader& f = j.fonts[0];
  EXPECT_EQ(f.name, "Test:OL");
  EXPECT_EQ(f.technology, 1);
  EXPECT_EQ(f.symbolSet, 590);
  EXPECT_EQ(f.numChars, 1024);
  EXPECT_EQ(f.numTables, 8);
  EXPECT_EQ(tags(f), (std::vector<std::string>{"gdir", "head", "hhea", "hmtx", "maxp", "", "", ""}));
  EXPECT_EQ(f.tables[0].offset, 0u);
  EXPECT_EQ(f.tables[1].offset, 12u + 16 * 8);
  EXPECT_EQ(f.numGlyphs, 8);
  // Class 0 characters with the glyph data of the file.
  auto chars = j.all(0x53);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0]->num(0xA2), 0);
  EXPECT_EQ(chars[1]->num(0xA2), 1);
  EXPECT_EQ(chars[0]->data[1], 0);
  EXPECT_EQ(be16(chars[0]->data, 4), 1);
  // A glyph runs to the next 'loca' entry (the file pads glyphs to 4 bytes).
  EXPECT_EQ(chars[0]->data.size(), 6u + 16);
  EXPECT_EQ(chars[1]->data.size(), 6u + 24);
  EXPECT_EQ(chars[1]->data[6 + 22], 0xB2);
  // A known font and known glyphs send nothing more.
  ASSERT_EQ(send({2, 1}, 1, &gs, &ti, &codes), 0);
  EXPECT_EQ(codes, (std::vector<WORD>{1, 0}));
  EXPECT_TRUE(cap.take().empty());
}

TEST_F(DownloadTest, InstructionTablesComeInListOrder) {
  open();
  Bytes file = makeFont({8, 4, 10, 7, 5});
  TableInfo ti = tableInfo(file);
  XlFontGS gs = fontGS("T");
  std::vector<WORD> codes;
  ASSERT_EQ(send({1}, 1, &gs, &ti, &codes), 0);
  pxl::Job j = decode();
  ASSERT_EQ(j.fonts.size(), 1u);
  EXPECT_EQ(tags(j.fonts[0]),
            (std::vector<std::string>{"cvt ", "fpgm", "gdir", "head", "hhea", "hmtx", "maxp", "prep"}));
  EXPECT_EQ(j.fonts[0].tables[0].length, 10u);
  EXPECT_EQ(j.fonts[0].tables[1].offset, 12u + 16 * 8 + 12);
}

TEST_F(DownloadTest, WithoutHorizontalMetricsCharactersCarryTheirOwn) {
  open(kNoHMetrics);
  Bytes file = makeFont({});
  TableInfo ti = tableInfo(file);
  XlFontGS gs = fontGS("T");
  std::vector<WORD> codes;
  // Glyph 1 has a long metric; glyph 6 takes the last advance and its own bearing.
  ASSERT_EQ(send({1, 6}, 1, &gs, &ti, &codes), 0);
  pxl::Job j = decode();
  ASSERT_EQ(j.fonts.size(), 1u);
  EXPECT_EQ(j.fonts[0].numTables, 6);
  EXPECT_EQ(tags(j.fonts[0]), (std::vector<std::string>{"gdir", "head", "maxp", "", "", ""}));
  auto chars = j.all(0x53);
  ASSERT_EQ(chars.size(), 2u);
  const auto& a = chars[0]->data;
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(be16(a, 2), a.size() - 2);
  EXPECT_EQ(be16(a, 4), 11);    // left side bearing
  EXPECT_EQ(be16(a, 6), 1001);  // advance width
  EXPECT_EQ(be16(a, 8), 1);
  const auto& b = chars[1]->data;
  EXPECT_EQ((SHORT)be16(b, 4), -6);
  EXPECT_EQ(be16(b, 6), 1003);
  EXPECT_EQ(be16(b, 8), 6);
  EXPECT_EQ(b.size(), 10u);  // no outline
}

TEST_F(DownloadTest, ALongHeaderGoesInBlocksOf65535Bytes) {
  open();
  Bytes file = makeFont({8, 4, 0, 140000, 0});
  TableInfo ti = tableInfo(file);
  XlFontGS gs = fontGS("Long");
  std::vector<WORD> codes;
  ASSERT_EQ(send({2}, 1, &gs, &ti, &codes), 0);
  pxl::Job j = decode();
  auto blocks = j.all(0x50);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0]->data.size(), 65535u);
  EXPECT_EQ(blocks[1]->data.size(), 65535u);
  ASSERT_EQ(j.fonts.size(), 1u);
  EXPECT_EQ(blocks[2]->data.size(), j.fonts[0].bytes.size() - 2 * 65535);
  EXPECT_TRUE(j.fonts[0].hasTable("fpgm"));
}

TEST_F(DownloadTest, ReachingThe1024thCodeSendsTheFontAgainFromCode0) {
  open();
  Bytes file = makeFont({1100, 1100});
  TableInfo ti = tableInfo(file);
  XlFontGS gs = fontGS("T");
  std::vector<WORD> glyphs;
  for (WORD g = 0; g < 1000; ++g) glyphs.push_back(g + 6);
  std::vector<WORD> codes;
  for (size_t at = 0; at < glyphs.size(); at += 100) {
    std::vector<WORD> part(glyphs.begin() + at, glyphs.begin() + at + 100);
    ASSERT_EQ(send(part, 1, &gs, &ti, &codes), 0);
  }
  EXPECT_EQ(codes.back(), 999);
  decode();
  // 23 more keep the font; then 30 glyphs it already has overflow it.
  std::vector<WORD> more(glyphs.begin(), glyphs.begin() + 23);
  ASSERT_EQ(send(more, 1, &gs, &ti, &codes), 0);
  EXPECT_TRUE(cap.take().empty());
  std::vector<WORD> again(glyphs.begin() + 970, glyphs.end());
  ASSERT_EQ(send(again, 1, &gs, &ti, &codes), 0);
  pxl::Job j = decode();
  EXPECT_EQ(j.tags().front(), 0x55);  // RemoveFont first
  ASSERT_EQ(j.fonts.size(), 1u);
  auto chars = j.all(0x53);
  ASSERT_EQ(chars.size(), 30u);
  for (WORD i = 0; i < 30; ++i) EXPECT_EQ(chars[i]->num(0xA2), i);
  EXPECT_EQ(codes.front(), 0);
  EXPECT_EQ(codes.back(), 29);
}

TEST_F(DownloadTest, A1024GlyphStringMakesALargeFont) {
  open();
  Bytes file = makeFont({1100, 4});
  TableInfo ti = tableInfo(file);
  XlFontGS gs = fontGS("Big");
  std::vector<WORD> glyphs;
  for (WORD g = 0; g < 1030; ++g) glyphs.push_back(g % 1024 + 6);
  std::vector<WORD> codes;
  ASSERT_EQ(send(glyphs, 1, &gs, &ti, &codes), 0);
  EXPECT_EQ(codes[1025], 1);
  pxl::Job j = decode();
  ASSERT_EQ(j.fonts.size(), 1u);
  EXPECT_EQ(j.fonts[0].numChars, 1100);
  EXPECT_EQ(j.all(0x53).size(), 1024u);
  ASSERT_NE(pdev->pFontCache, nullptr);
  EXPECT_EQ(pdev->pFontCache->large, 1u);
  // It never overflows.
  EXPECT_EQ(xlfont_CheckOverflow(pdev, "Big", 5000), 0);
}

TEST_F(DownloadTest, CompositeGlyphsSendTheirComponentsUnderFFFF) {
  open();
  Bytes file = makeFont({});
  TableInfo ti = tableInfo(file);
  XlFontGS gs = fontGS("C");
  std::vector<WORD> codes;
  ASSERT_EQ(send({4, 2}, 1, &gs, &ti, &codes), 0);
  pxl::Job j = decode();
  std::vector<std::pair<int, int>> got;  // code, glyph
  for (const auto* c : j.all(0x53)) got.push_back({(int)c->num(0xA2), be16(c->data, 4)});
  // 4 = (3 = (1, 2), 1), then glyph 2 of the string.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{
                     {0, 4}, {0xFFFF, 3}, {0xFFFF, 1}, {0xFFFF, 2}, {0xFFFF, 1}, {1, 2}}));
  // A composite that names itself is not sent instead of looping.
  EXPECT_EQ(send({5}, 1, &gs, &ti, &codes), 0);
  EXPECT_EQ(codes, (std::vector<WORD>{XLTEXT_NO_CODE}));
  EXPECT_TRUE(decode().all(0x53).empty());
}

// A glyph that cannot be read (a composite nested without end, a 'loca'
// entry beyond 'glyf') writes nothing, gives its code back and is drawn as
// nothing; the string's BeginChar is closed, the rest of the string is sent
// and drawn where it stands, and the next string goes on in the same font.
TEST_F(DownloadTest, AGlyphThatCannotBeReadIsLeftOutOfItsString) {
  open();
  Bytes file = makeFont({});
  TableInfo ti = tableInfo(file);
  DWORD len;
  const BYTE* loca;
  ASSERT_EQ(xltext_GetTable(pdev, &ti, "loca", &len, &loca), 0);
  const_cast<BYTE*>(loca)[4 * 8 + 1] = 0x7F;  // the end of glyph 7, far beyond 'glyf'
  XlFontGS gs = fontGS("D");
  std::vector<WORD> codes;
  ASSERT_EQ(send({2, 5, 7, 1}, 1, &gs, &ti, &codes), 0);
  EXPECT_EQ(codes, (std::vector<WORD>{0, XLTEXT_NO_CODE, XLTEXT_NO_CODE, 1}));
  // Drawn: glyphs 2 and 1 at their own places.
  GLYPHPOS pgp[4] = {};
  for (int i = 0; i < 4; ++i) pgp[i].ptl = POINTL{100 + 30 * i, 50};
  STROBJ str = {};
  str.cGlyphs = 4;
  str.flAccel = SO_HORIZONTAL;
  str.pgp = pgp;
  ASSERT_EQ(xltext_Show(pdev, nullptr, &str, 4, pgp, codes.data(), &gs, u"abcd"), 0);
  // The next string: glyph 6 takes the next code after 1.
  ASSERT_EQ(send({6, 5}, 1, &gs, &ti, &codes), 0);
  EXPECT_EQ(codes, (std::vector<WORD>{2, XLTEXT_NO_CODE}));
  // One left out first and last: the cursor moves to the one drawn.
  codes = {XLTEXT_NO_CODE, 2, XLTEXT_NO_CODE};
  ASSERT_EQ(xltext_Show(pdev, nullptr, &str, 3, pgp, codes.data(), &gs, u"abc"), 0);
  // A string of nothing but such glyphs draws nothing.
  codes = {XLTEXT_NO_CODE, XLTEXT_NO_CODE};
  ASSERT_EQ(xltext_Show(pdev, nullptr, &str, 2, pgp, codes.data(), &gs, u"ab"), 0);

  pxl::Job j = decode();
  EXPECT_EQ(j.all(0x52).size(), 2u);
  EXPECT_EQ(j.all(0x54).size(), 2u);
  std::vector<std::pair<int, int>> got;  // code, glyph
  for (const auto* c : j.all(0x53)) got.push_back({(int)c->num(0xA2), be16(c->data, 4)});
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 2}, {1, 1}, {2, 6}}));
  const auto texts = j.all(0xA8);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->find(0xAB)->value.v, (std::vector<double>{0, 1}));
  EXPECT_EQ(texts[0]->find(0xAF)->value.v, (std::vector<double>{90, 0}));
  EXPECT_EQ(texts[1]->find(0xAB)->value.v, (std::vector<double>{2}));
  EXPECT_EQ(texts[1]->find(0xAF)->value.v, (std::vector<double>{0}));
  const auto cursors = j.all(0x6B);
  ASSERT_EQ(cursors.size(), 2u);
  EXPECT_EQ(cursors[0]->find(0x4C)->value.v, (std::vector<double>{100, 50}));
  EXPECT_EQ(cursors[1]->find(0x4C)->value.v, (std::vector<double>{130, 50}));
}

TEST_F(DownloadTest, DamagedFontsAreRefused) {
  open();
  Bytes good = makeFont({});
  TableInfo ti;
  // A table running past the end of the file.
  Bytes shortFile(good.begin(), good.end() - 40);
  EXPECT_EQ(xltext_TableInfoFromFile(pdev, shortFile.data(), (DWORD)shortFile.size(), u"T", &ti), -1);
  EXPECT_EQ(xltext_TableInfoFromFile(pdev, good.data(), 11, u"T", &ti), -1);
  // A directory claiming more records than the file holds.
  Bytes many = good;
  many[4] = 0x7F;
  EXPECT_EQ(xltext_TableInfoFromFile(pdev, many.data(), (DWORD)many.size(), u"T", &ti), -1);
  // A 'loca' entry beyond 'glyf'.
  ti = tableInfo(good);
  DWORD len;
  const BYTE* loca;
  ASSERT_EQ(xltext_GetTable(pdev, &ti, "loca", &len, &loca), 0);
  BYTE* entry = const_cast<BYTE*>(loca) + 4 * 2;  // end of glyph 1
  entry[1] = 0x7F;
  DWORD glen;
  const BYTE* gdata;
  BOOL composite;
  EXPECT_EQ(xltext_GetGlyph(pdev, 1, &glen, &gdata, &composite, &ti), -1);
  EXPECT_EQ(xltext_GetGlyph(pdev, 8, &glen, &gdata, &composite, &ti), -1);  // beyond numGlyphs
  EXPECT_EQ(xltext_GetGlyph(pdev, 0, &glen, &gdata, &composite, &ti), 0);   // empty
  EXPECT_EQ(glen, 0u);
  // A table the directory lists twice is taken once.
  EXPECT_EQ(xltext_GetTable(pdev, &ti, "name", &len, &loca), -1);
  EXPECT_EQ(len, 0u);
}

TEST_F(DownloadTest, BitmapFontsCarryTheResolutionAndTheRows) {
  open();
  FONTOBJ* pfo = engineFont(u"DejaVu Sans", -100);
  ASSERT_NE(pfo, nullptr);
  const char16_t text[] = u"Hi Hi";
  STROBJ* so = plat_EngCreateString(pfo, (const WCHAR*)text, 5, {100, 200}, nullptr);
  ASSERT_NE(so, nullptr);
  XlFontGS gs = fontGS("DejaVu Sans:42C80000:0000:3F800000:BM", 309, 100);
  std::vector<WORD> glyphs;
  for (ULONG i = 0; i < so->cGlyphs; ++i) glyphs.push_back((WORD)so->pgp[i].hg);
  std::vector<WORD> codes;
  ASSERT_EQ(send(glyphs, 2, &gs, nullptr, &codes, pfo, so->pgp), 0);
  EXPECT_EQ(codes, (std::vector<WORD>{0, 1, 2, 0, 1}));
  pxl::Job j = decode();
  ASSERT_EQ(j.fonts.size(), 1u);
  EXPECT_EQ(j.fonts[0].technology, 254);
  EXPECT_EQ(j.fonts[0].symbolSet, 309);
  EXPECT_EQ(j.fonts[0].xRes, DDMS_GetWord(pdev, 20));
  EXPECT_EQ(j.fonts[0].bytes.size(), 24u);
  auto chars = j.all(0x53);
  ASSERT_EQ(chars.size(), 3u);
  // "H" at a 100-pixel em: as tall as the capital height, left offset its bearing.
  HGLYPH h = glyphs[0];
  GLYPHDATA* gd = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &h, (PVOID*)&gd), 1u);
  const auto& c = chars[0]->data;
  EXPECT_EQ((SHORT)be16(c, 2), gd->gdf.pgb->ptlOrigin.x);
  EXPECT_EQ((SHORT)be16(c, 4), -gd->gdf.pgb->ptlOrigin.y);
  EXPECT_EQ(be16(c, 6), gd->gdf.pgb->sizlBitmap.cx);
  EXPECT_EQ(be16(c, 8), gd->gdf.pgb->sizlBitmap.cy);
  EXPECT_GT(be16(c, 8), 60);
  // The space: no pixel set.
  const auto& space = chars[2]->data;
  EXPECT_TRUE(std::all_of(space.begin() + 10, space.end(), [](uint8_t b) { return b == 0; }));
  plat_EngDeleteString(so);
  plat_EngDeleteFont(pfo);
}

TEST_F(DownloadTest, SimulatedBoldWidensBitmapsBeforeVersion51) {
  open();
  // A 3 x 2 glyph: 101 / 010.
  std::vector<uint8_t> block(offsetof(GLYPHBITS, aj) + 2);
  auto* gb = reinterpret_cast<GLYPHBITS*>(block.data());
  gb->ptlOrigin = {1, -2};
  gb->sizlBitmap = {3, 2};
  gb->aj[0] = 0xA0 | 0x1F;  // bits beyond the width are ignored
  gb->aj[1] = 0x40;
  XlFontGS gs = fontGS("B", 309, 100);  // 12 points at 600 dpi: 1200
  SIZEL size;
  LONG m[4];
  BOOL changed;
  ASSERT_EQ(xltext_CalcSimBoldBitmap(pdev, gb, &gs, &size, m, &changed), 0);
  EXPECT_FALSE(changed);  // 5.1: the engine's bitmaps are bold already
  plat_SetVersion(5, 0, 2195, 0);
  struct {
    float size;
    LONG m[4];
  } cases[] = {{50, {0, 0, 0, 0}},  {100, {0, 1, 1, 0}}, {150, {1, 1, 1, 1}}, {200, {1, 2, 2, 1}},
               {240, {2, 2, 2, 2}}, {250, {2, 3, 3, 2}}, {450, {4, 5, 5, 4}}, {500, {5, 5, 5, 5}}};
  for (const auto& c : cases) {
    gs.charSize = c.size;
    ASSERT_EQ(xltext_CalcSimBoldBitmap(pdev, gb, &gs, &size, m, &changed), 0);
    EXPECT_EQ(std::vector<LONG>(m, m + 4), std::vector<LONG>(c.m, c.m + 4)) << c.size;
  }
  gs.charSize = 100;
  ASSERT_EQ(xltext_CalcSimBoldBitmap(pdev, gb, &gs, &size, m, &changed), 0);
  ASSERT_TRUE(changed);
  EXPECT_EQ(size.cx, 4);
  EXPECT_EQ(size.cy, 3);
  BYTE out[3] = {};
  ASSERT_EQ(xltext_MakeSimBoldBitmap(pdev, gb, m, out), 0);
  // Copies at (0,0), (1,0), (0,1), (1,1): 1111 / 1111 / 0110.
  EXPECT_EQ(out[0], 0xF0);
  EXPECT_EQ(out[1], 0xF0);
  EXPECT_EQ(out[2], 0x60);
  // Through the download: one more column and one more row on top.
  FONTOBJ* pfo = engineFont(u"DejaVu Sans Mono", -100, 700);
  ASSERT_NE(pfo, nullptr);
  pfo->flFontType |= FO_SIM_BOLD;
  GLYPHDEF def = {gb};
  GLYPHPOS pos = {7, &def, {0, 0}};
  std::vector<WORD> codes;
  ASSERT_EQ(send({7}, 2, &gs, nullptr, &codes, pfo, &pos), 0);
  pxl::Job j = decode();
  auto chars = j.all(0x53);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0]->data, (std::vector<uint8_t>{0, 0, 0, 1, 0, 3, 0, 4, 0, 3, 0xF0, 0xF0, 0x60}));
  plat_EngDeleteFont(pfo);
}

TEST_F(DownloadTest, ALargeBitmapFontIsSentAgainWhenAStringBringsMoreNewGlyphsThanItHolds) {
  open();
  FONTOBJ* pfo = engineFont(u"DejaVu Sans", -8);
  ASSERT_NE(pfo, nullptr);
  XlFontGS gs = fontGS("Small:BM", 309, 8);
  std::vector<WORD> glyphs;
  for (WORD g = 0; g < 1024; ++g) glyphs.push_back(g % 1020 + 3);
  std::vector<WORD> codes;
  ASSERT_EQ(send(glyphs, 2, &gs, nullptr, &codes, pfo), 0);
  pxl::Job j = decode();
  ASSERT_EQ(j.fonts.size(), 1u);
  EXPECT_EQ(j.fonts[0].numChars, 1024);  // the string's glyphs
  EXPECT_EQ(j.all(0x53).size(), 1020u);
  // Four codes are left and four new glyphs take them.
  ASSERT_EQ(send({3, 2000, 2001, 2002, 2003}, 2, &gs, nullptr, &codes, pfo), 0);
  EXPECT_EQ(codes, (std::vector<WORD>{0, 1020, 1021, 1022, 1023}));
  j = decode();
  EXPECT_TRUE(j.all(0x55).empty());
  EXPECT_EQ(j.all(0x53).size(), 4u);
  // Five more start the font anew, sized for the string.
  ASSERT_EQ(send({3, 2004, 2005, 2006, 2007, 2008}, 2, &gs, nullptr, &codes, pfo), 0);
  j = decode();
  EXPECT_EQ(j.tags().front(), 0x55);
  ASSERT_EQ(j.fonts.size(), 1u);
  EXPECT_EQ(j.fonts[0].numChars, 1024);
  EXPECT_EQ(j.all(0x53).size(), 6u);
  EXPECT_EQ(codes, (std::vector<WORD>{0, 1, 2, 3, 4, 5}));
  plat_EngDeleteFont(pfo);
}

TEST_F(DownloadTest, DejaVuSansDownloadsHamburgefonstiv) {
  open();
  FONTOBJ* pfo = engineFont(u"DejaVu Sans", -100);
  ASSERT_NE(pfo, nullptr);
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  ASSERT_NE(ifi, nullptr);
  TableInfo ti;
  ASSERT_EQ(xltext_CreateTableInfo(pdev, pfo, ifi_Text(ifi, ifi->dpwszFaceName), &ti), 0);
  const char16_t text[] = u"Hamburgefonstiv";
  STROBJ* so = plat_EngCreateString(pfo, (const WCHAR*)text, 15, {0, 0}, nullptr);
  ASSERT_NE(so, nullptr);
  std::vector<WORD> glyphs;
  for (ULONG i = 0; i < 15; ++i) glyphs.push_back((WORD)so->pgp[i].hg);
  XlFontGS gs = fontGS("DejaVu Sans:OL");
  std::vector<WORD> codes;
  ASSERT_EQ(send(glyphs, 1, &gs, &ti, &codes, pfo, so->pgp), 0);
  std::vector<WORD> want;
  for (WORD i = 0; i < 15; ++i) want.push_back(i);
  EXPECT_EQ(codes, want);  // fifteen different letters
  pxl::Job j = decode();
  ASSERT_EQ(j.fonts.size(), 1u);
  const pxl::FontHeader& f = j.fonts[0];
  EXPECT_EQ(f.numTables, 8);
  EXPECT_TRUE(f.hasTable("fpgm") && f.hasTable("prep") && f.hasTable("cvt ") && f.hasTable("hmtx"));
  EXPECT_EQ(f.numGlyphs, ti.numGlyphs);
  auto chars = j.all(0x53);
  ASSERT_EQ(chars.size(), 15u);
  for (size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(chars[i]->num(0xA2), i);
    EXPECT_EQ(be16(chars[i]->data, 4), glyphs[i]);
    DWORD len;
    const BYTE* data;
    BOOL composite;
    ASSERT_EQ(xltext_GetGlyph(pdev, glyphs[i], &len, &data, &composite, &ti), 0);
    ASSERT_EQ(chars[i]->data.size(), 6u + len);
    EXPECT_EQ(std::memcmp(chars[i]->data.data() + 6, data, len), 0);
    EXPECT_GT(len, 10u);
  }
  plat_EngDeleteString(so);
  plat_EngDeleteFont(pfo);
  EXPECT_EQ(plat_EngLiveTextObjects(), 0u);
}

TEST_F(DownloadTest, FailuresLeaveNoFontRegistered) {
  open();
  Bytes file = makeFont({});
  TableInfo ti = tableInfo(file);
  XlFontGS gs = fontGS("W");
  std::vector<WORD> codes;
  cap.sink.failAt = 0;
  EXPECT_EQ(send({1}, 1, &gs, &ti, &codes), -1);
  EXPECT_EQ(pdev->pFontCache, nullptr);
  // A writer that failed writes no more; the next job's would.
  cap.sink.failAt = -1;
  cap.take();
  xlwriter_init(&cap.w, &cap.sink);
  ASSERT_EQ(send({1}, 1, &gs, &ti, &codes), 0);
  pxl::Result r = pxl::decodeFragment(cap.take(), pxl::Start::Page);
  EXPECT_EQ(r.job.fonts.size(), 1u);
}

}  // namespace
