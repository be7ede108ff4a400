// Brushes, object colours and raster operations through the driver host:
// hatches, mask and colour patterns, their shortcuts to solid and null
// sources, destination sizes and the transparent stamp, read back from the
// job with the strict PCL XL reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "ddi/graph.h"
#include "graph_fixture.h"

namespace {

using namespace graphtest;

class GraphBrushes : public GraphHost {
 protected:
  // The brush state the page's n-th Rectangle was filled with.
  struct Fill {
    const pxl::Operator* brush = nullptr;
    const pxl::Operator* space = nullptr;
    const pxl::Operator* begin = nullptr;
    const pxl::Operator* read = nullptr;
    const pxl::Operator* paintTx = nullptr;
    const pxl::Operator* sourceTx = nullptr;
    const pxl::Operator* rop = nullptr;
  };
  static Fill fillOf(const Page& p, int n) {
    size_t at = 0;
    for (int i = 0; i <= n; ++i) at = indexOf(p, kRectangle, i ? at + 1 : 0);
    Fill f;
    if (at >= p.size()) return f;
    f.brush = lastBefore(p, at, kSetBrushSource);
    f.space = lastBefore(p, at, kSetColorSpace);
    f.begin = lastBefore(p, at, kBeginRastPattern);
    f.read = lastBefore(p, at, kReadRastPattern);
    f.paintTx = lastBefore(p, at, kSetPaintTxMode);
    f.sourceTx = lastBefore(p, at, kSetSourceTxMode);
    f.rop = lastBefore(p, at, kSetROP);
    return f;
  }
};

TEST_F(GraphBrushes, HatchBrushesAreSixteenPixelMaskPatterns) {
  ASSERT_NO_FATAL_FAILURE(open("c35", {{386, 0, 3}, {348, 300, 3}}));
  ASSERT_EQ(resolution_, 600);
  ASSERT_NO_FATAL_FAILURE(startPage());
  // Red lines on white, opaque.
  ASSERT_TRUE(fillP(rect(100, 100, 300, 300), nullptr, hatch(HS_HORIZONTAL, 0xFF0000, 0xFFFFFF)));
  // White lines on a transparent background.
  ASSERT_TRUE(fillP(rect(400, 100, 600, 300), nullptr, hatch(HS_CROSS, 0xFFFFFF, 0x000000), 0x0B0D));
  // Diagonal cross, blue on yellow.
  ASSERT_TRUE(fillP(rect(700, 100, 900, 300), nullptr, hatch(HS_DIAGCROSS, 0x0000FF, 0xFFFF00), 0x0D0D,
                    FM_ALTERNATE, POINTL{3, 5}));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));

  Fill f = fillOf(p, 0);
  ASSERT_TRUE(f.brush && f.space && f.begin && f.read);
  EXPECT_EQ(f.brush->num(aPatternSelectID), 0);
  EXPECT_EQ(f.space->num(aColorSpace), 2);
  EXPECT_EQ(f.space->num(aPaletteDepth), 2);
  std::vector<uint8_t> pal = f.space->find(aPaletteData)->value.bytes();
  ASSERT_GE(pal.size(), 6u);
  EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 6),
            (std::vector<uint8_t>{255, 0, 0, 255, 255, 255}));
  EXPECT_EQ(f.begin->num(aColorMapping), 1);
  EXPECT_EQ(f.begin->num(aColorDepth), 0);
  EXPECT_EQ(f.begin->num(aSourceWidth), 16);
  EXPECT_EQ(f.begin->num(aSourceHeight), 16);
  // Hatches at half the pattern stretch: 1200 / 300 / 2 = 2, 600 x 16 x 2 / 1200.
  EXPECT_EQ(f.begin->find(aDestinationSize)->value.v, (std::vector<double>{16, 16}));
  ASSERT_EQ(f.read->data.size(), 64u);
  for (int row = 0; row < 16; ++row) {
    const bool line = row == 7 || row == 8;
    EXPECT_EQ(f.read->data[4 * row], line ? 0x00 : 0xFF) << row;
    EXPECT_EQ(f.read->data[4 * row + 1], line ? 0x00 : 0xFF) << row;
  }
  EXPECT_EQ(f.paintTx->num(aTxMode), 0);
  EXPECT_EQ(f.rop->num(aROP3), 0xF0);

  f = fillOf(p, 1);
  pal = f.space->find(aPaletteData)->value.bytes();
  // A white foreground on a transparent background stays visible.
  EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 6),
            (std::vector<uint8_t>{254, 254, 254, 255, 255, 255}));
  EXPECT_EQ(f.paintTx->num(aTxMode), 1);
  EXPECT_EQ(f.sourceTx->num(aTxMode), 1);
  EXPECT_EQ(f.rop->num(aROP3), 0xF0);
  // Cross: rows 7 and 8 and columns 7 and 8.
  EXPECT_EQ(f.read->data[0], 0xFE);
  EXPECT_EQ(f.read->data[1], 0x7F);
  EXPECT_EQ(f.read->data[4 * 7], 0x00);

  f = fillOf(p, 2);
  pal = f.space->find(aPaletteData)->value.bytes();
  EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 6),
            (std::vector<uint8_t>{0, 0, 255, 255, 255, 0}));
  EXPECT_EQ(f.brush->find(aPatternOrigin)->value.v, (std::vector<double>{3, 5}));
  // Diagonal cross row 0: columns 0, 1 and 15, 0.
  EXPECT_EQ(f.read->data[0], 0x3F);
  EXPECT_EQ(f.read->data[1], 0xFE);
}

struct StretchCase {
  WORD devicePixels;  // setting 386
  WORD patternRes;    // setting 348
  int dest;           // the 8 x 8 brush's destination size at 600 dpi
};

class PatternStretch : public GraphBrushes, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(PatternStretch, BitmapBrushesCoverTheirDestinationSize) {
  const StretchCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open("c35", {{386, c.devicePixels, 3}, {348, c.patternRes, 3}}));
  ASSERT_EQ(resolution_, 600);
  ASSERT_NO_FATAL_FAILURE(startPage());
  // A one-bit checker, opaque: black and white.
  SURFOBJ* mono = bitmap(8, 8, BMF_1BPP);
  for (int y = 0; y < 8; ++y) *((BYTE*)mono->pvScan0 + y * mono->lDelta) = y % 2 ? 0x55 : 0xAA;
  ASSERT_TRUE(fillP(rect(100, 100, 300, 300), nullptr, pattern(mono, table({0x000000, 0xFFFFFF}))));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  Fill f = fillOf(pages[0], 0);
  ASSERT_NE(f.begin, nullptr) << listPage(pages[0]);
  EXPECT_EQ(f.begin->find(aDestinationSize)->value.v, (std::vector<double>{(double)c.dest, (double)c.dest}));
  EXPECT_EQ(f.begin->num(aSourceWidth), 8);
  ASSERT_EQ(f.read->data.size(), 32u);
  EXPECT_EQ(f.read->data[0], 0xAA);
  EXPECT_EQ(f.read->data[4], 0x55);
  std::vector<uint8_t> pal = f.space->find(aPaletteData)->value.bytes();
  EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 6),
            (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Settings, PatternStretch,
                         ::testing::Values(StretchCase{1, 300, 8}, StretchCase{0, 300, 16},
                                           StretchCase{0, 600, 8}));

TEST_F(GraphBrushes, UniformPatternsBecomeSolidOrNullSources) {
  ASSERT_NO_FATAL_FAILURE(open("c35"));
  ASSERT_NO_FATAL_FAILURE(startPage());
  // All ones on a transparent background: nothing to fill.
  SURFOBJ* ones = bitmap(8, 8, BMF_1BPP);
  for (int y = 0; y < 8; ++y) *((BYTE*)ones->pvScan0 + y * ones->lDelta) = 0xFF;
  ASSERT_TRUE(fillP(rect(100, 100, 300, 300), nullptr, pattern(ones, table({0x00FF00, 0x0000FF})), 0x0B0D));
  // The same opaque: the colour of 1 bits.
  ASSERT_TRUE(fillP(rect(100, 100, 300, 300), nullptr, pattern(ones, table({0x00FF00, 0x0000FF}))));
  // A colour brush whose palette entries are all one colour.
  SURFOBJ* eight = bitmap(8, 8, BMF_8BPP);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ((BYTE*)eight->pvScan0)[y * eight->lDelta + x] = (BYTE)((x + y) % 4);
  ASSERT_TRUE(fillP(rect(400, 100, 600, 300), nullptr,
                    pattern(eight, table({0x123456, 0x123456, 0x123456, 0x123456}))));
  // A 24-bit brush of one colour.
  SURFOBJ* deep = bitmap(3, 2, BMF_24BPP);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      BYTE* px = (BYTE*)deep->pvScan0 + y * deep->lDelta + 3 * x;
      px[0] = 0x30, px[1] = 0x20, px[2] = 0x10;
    }
  XLATEOBJ* ident = objects_.identity();
  ASSERT_TRUE(fillP(rect(700, 100, 900, 300), nullptr, pattern(deep, ident)));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));
  EXPECT_TRUE(fillOf(p, 0).brush->has(aNullBrush));
  EXPECT_EQ(fillOf(p, 1).brush->find(aRGBColor)->value.bytes(), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(fillOf(p, 2).brush->find(aRGBColor)->value.bytes(), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
  EXPECT_EQ(fillOf(p, 3).brush->find(aRGBColor)->value.bytes(), (std::vector<uint8_t>{0x10, 0x20, 0x30}));
  EXPECT_EQ(only(p, kBeginRastPattern).size(), 0u);
}

TEST_F(GraphBrushes, ColourBrushesAreIndexedOrDirectPatterns) {
  ASSERT_NO_FATAL_FAILURE(open("c35", {{386, 1, 3}}));
  ASSERT_NO_FATAL_FAILURE(startPage());
  SURFOBJ* eight = bitmap(5, 2, BMF_8BPP);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) ((BYTE*)eight->pvScan0)[y * eight->lDelta + x] = (BYTE)((x + y) % 3);
  ASSERT_TRUE(
      fillP(rect(100, 100, 300, 300), nullptr, pattern(eight, table({0x0000FF, 0x00FF00, 0xFF0000}))));
  // 24 bits, 3 pixels a row: rows of 9 bytes padded to 12 in the brush.
  SURFOBJ* deep = bitmap(3, 2, BMF_24BPP);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      BYTE* px = (BYTE*)deep->pvScan0 + y * deep->lDelta + 3 * x;
      px[0] = (BYTE)(10 * x), px[1] = (BYTE)(100 + y), px[2] = 200;  // blue, green, red
    }
  XLATEOBJ* ident = objects_.identity();
  LINEATTRS thin = cosmetic(1);
  ASSERT_TRUE(strokeFillP(rect(400, 100, 600, 300), nullptr, solid(0), &thin, pattern(deep, ident)));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));

  Fill f = fillOf(p, 0);
  ASSERT_TRUE(f.begin && f.read && f.space);
  EXPECT_EQ(f.begin->num(aColorMapping), 1);
  EXPECT_EQ(f.begin->num(aColorDepth), 2);
  EXPECT_EQ(f.begin->find(aDestinationSize)->value.v, (std::vector<double>{5, 2}));
  // A three-colour table under an 8-bit brush: a palette of all 256
  // entries the depth can index, black after the table's.
  std::vector<uint8_t> pal = f.space->find(aPaletteData)->value.bytes();
  ASSERT_EQ(pal.size(), 768u);
  EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 9),
            (std::vector<uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0}));
  EXPECT_EQ(std::count(pal.begin() + 9, pal.end(), 0), 768 - 9);
  ASSERT_EQ(f.read->data.size(), 16u);  // rows of 8 bytes
  EXPECT_EQ(std::vector<uint8_t>(f.read->data.begin(), f.read->data.begin() + 5),
            (std::vector<uint8_t>{0, 1, 2, 0, 1}));
  EXPECT_EQ(std::vector<uint8_t>(f.read->data.begin() + 8, f.read->data.begin() + 13),
            (std::vector<uint8_t>{1, 2, 0, 1, 2}));

  f = fillOf(p, 1);
  ASSERT_TRUE(f.begin && f.read && f.space);
  EXPECT_EQ(f.begin->num(aColorMapping), 0);
  EXPECT_EQ(f.begin->num(aColorDepth), 2);
  EXPECT_EQ(f.read->num(aPadBytesMultiple), 1);
  EXPECT_EQ(f.space->num(aColorSpace), 2);
  // Red, green, blue, rows without their padding.
  std::vector<uint8_t> want;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) want.insert(want.end(), {200, (uint8_t)(100 + y), (uint8_t)(10 * x)});
  EXPECT_EQ(f.read->data, want);
}

TEST_F(GraphBrushes, GreyBrushesAreSentInTheGreySpace) {
  // Grey objects of graphics go grey (setting 455 = 3).
  ASSERT_NO_FATAL_FAILURE(open("c35", {{455, 3, 8}, {386, 1, 3}}));
  ASSERT_NO_FATAL_FAILURE(startPage());
  // White lines on a transparent background.
  ASSERT_TRUE(fillP(rect(100, 100, 300, 300), nullptr, hatch(HS_VERTICAL, 0xFFFFFF, 0x000000), 0x0B0D));
  // A 24-bit grey brush: one byte a pixel.
  SURFOBJ* deep = bitmap(3, 2, BMF_24BPP);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      BYTE* px = (BYTE*)deep->pvScan0 + y * deep->lDelta + 3 * x;
      px[0] = px[1] = px[2] = (BYTE)(40 * x + 100 * y);
    }
  XLATEOBJ* ident = objects_.identity();
  ASSERT_TRUE(fillP(rect(400, 100, 600, 300), nullptr, pattern(deep, ident)));
  // An indexed brush of grey entries: a grey palette.
  SURFOBJ* four = bitmap(4, 1, BMF_4BPP);
  *(BYTE*)four->pvScan0 = 0x01, *((BYTE*)four->pvScan0 + 1) = 0x21;
  ASSERT_TRUE(fillP(rect(700, 100, 900, 300), nullptr, pattern(four, table({0x000000, 0x808080, 0xFFFFFF}))));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));

  Fill f = fillOf(p, 0);
  ASSERT_TRUE(f.space && f.begin);
  EXPECT_EQ(f.space->num(aColorSpace), 1);
  std::vector<uint8_t> pal = f.space->find(aPaletteData)->value.bytes();
  ASSERT_GE(pal.size(), 2u);
  EXPECT_EQ(pal[0], 254);
  EXPECT_EQ(pal[1], 255);

  f = fillOf(p, 1);
  ASSERT_TRUE(f.space && f.read);
  EXPECT_EQ(f.space->num(aColorSpace), 1);
  EXPECT_EQ(f.begin->num(aColorMapping), 0);
  EXPECT_EQ(f.read->data, (std::vector<uint8_t>{0, 40, 80, 100, 140, 180}));

  f = fillOf(p, 2);
  ASSERT_TRUE(f.space && f.read);
  EXPECT_EQ(f.space->num(aColorSpace), 1);
  EXPECT_EQ(f.begin->num(aColorDepth), 1);
  pal = f.space->find(aPaletteData)->value.bytes();
  ASSERT_EQ(pal.size(), 16u);  // one grey level for each of the 16 indexes
  EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 3), (std::vector<uint8_t>{0, 128, 255}));
  ASSERT_EQ(f.read->data.size(), 4u);
  EXPECT_EQ(f.read->data[0], 0x01);
  EXPECT_EQ(f.read->data[1], 0x21);
}

TEST_F(GraphBrushes, TheTransparentStampIsDrawnTwiceOverTheMesh) {
  ASSERT_NO_FATAL_FAILURE(open("c35", {{301, 0x40C0, 5}}));
  ASSERT_NO_FATAL_FAILURE(startPage());
  ASSERT_TRUE(fillP(rect(10, 10, 20, 20), nullptr, solid(0)));
  PDEV* pd = pdev();
  pd->job.jobInfo.pageStamp = 1;
  pd->job.jobInfo.stampTransparency = 1;
  pd->job.pageCtrl.stampDrawMode = 1;
  const DWORD stamp = DDMS_GetBool(pd, 301);
  ASSERT_TRUE(fillP(polygon({{100, 100}, {300, 100}, {200, 300}}), nullptr, solid(0x00FF00)));
  pd->job.pageCtrl.stampDrawMode = 0;
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));
  auto paints = only(p, kPaintPath);
  ASSERT_EQ(paints.size(), 2u);
  const size_t p0 = indexOf(p, kPaintPath), p1 = indexOf(p, kPaintPath, p0 + 1);
  EXPECT_EQ(lastBefore(p, p0, kSetROP)->num(aROP3), 0xA0);
  EXPECT_EQ(lastBefore(p, p1, kSetROP)->num(aROP3), 0xFA);
  const pxl::Operator* read = lastBefore(p, p0, kReadRastPattern);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->data.size(), 32u);
  const uint8_t mesh[8] = {0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE, 0xEE};
  for (int row = 0; row < 8; ++row) EXPECT_EQ(read->data[4 * row], mesh[row]);
  std::vector<uint8_t> pal = lastBefore(p, p0, kSetColorSpace)->find(aPaletteData)->value.bytes();
  EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 6),
            (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
  pal = lastBefore(p, p1, kSetColorSpace)->find(aPaletteData)->value.bytes();
  // The stamp colour (red in the low byte) on black.
  EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 6),
            (std::vector<uint8_t>{(uint8_t)stamp, (uint8_t)(stamp >> 8), (uint8_t)(stamp >> 16), 0, 0, 0}));
  EXPECT_EQ(lastBefore(p, p1, kSetPaintTxMode)->num(aTxMode), 0) << "mask patterns are opaque";
}

}  // namespace
