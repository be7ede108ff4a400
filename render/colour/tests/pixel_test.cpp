// Transforms from a white point and gamma and the per-pixel operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "colour/cil_engine.h"
#include "plat/control.h"

using namespace cil;

namespace {

// BGR pixels of one colour.
std::vector<BYTE> bgr(std::initializer_list<std::array<int, 3>> rgbs) {
  // Colours are written as red, green, blue but stored as blue, green, red, so in the tests below
  // px[2] is red and px[0] is blue.
  std::vector<BYTE> v;
  for (auto& c : rgbs) v.insert(v.end(), {(BYTE)c[2], (BYTE)c[1], (BYTE)c[0]});
  return v;
}

}  // namespace

TEST(ColourWhitePoint, D65Gamma22IsSrgbPrimariesThroughTheMatrix) {
  CST_Param p;
  ASSERT_EQ(cil_Create_CST_Param_WpGm(&p, 6500, 22), 0);
  EXPECT_EQ(p.Mode, CST_MODE_MATRIX);
  EXPECT_EQ(p.NearWhiteFlag, 0u);
  // 512 bytes are the 256 entries of 2 bytes. The curve has to be the shared gamma table itself,
  // bit for bit.
  EXPECT_EQ(std::memcmp(p.RTrc, gamma22TRC.data(), 512), 0);
  EXPECT_EQ(std::memcmp(p.BTrc, gamma22TRC.data(), 512), 0);
  // Each column is the XYZ of one primary, and the rows are X, Y and Z.
  const double prim[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += XYZ2sRGBMatrix[i * 3 + k] * prim[k][j];
      // The elements have 16 fraction bits, and the cast truncates towards zero.
      EXPECT_EQ(p.Matrix[i * 3 + j], (LONG)(v * 65536.0));
      EXPECT_NEAR(p.Matrix[i * 3 + j], i == j ? 65536 : 0, 150);  // close to identity
    }
  // Gamma 2.2 in, sRGB out.
  for (int v = 0; v < 256; ++v) {
    auto px = bgr({{v, v, v}});
    cil_CST_Conv_sBGR(&p, px.data(), px.data(), 1);
    const double lin = std::pow(v / 255.0, 2.2);
    const double e = lin <= 0.0031308 ? 12.92 * lin : 1.055 * std::pow(lin, 1 / 2.4) - 0.055;
    // The encoding table has 4096 entries, so the linear value is cut to 12 bits before it is
    // encoded. The tolerance leaves room for that cut on top of the rounding to a byte.
    EXPECT_NEAR(px[1], 255 * e, 1.5) << v;
    EXPECT_NEAR(px[0], px[2], 1);
  }
}

TEST(ColourWhitePoint, NearWhiteCornersFor5000And9300) {
  for (WORD wp : {5000, 9300}) {
    CST_Param p;
    ASSERT_EQ(cil_Create_CST_Param_WpGm(&p, wp, 18), 0);
    EXPECT_EQ(p.NearWhiteFlag, 1u);
    // NearWhite holds eight corners of three outputs. Corner 7, with all inputs high, starts at 7
    // x 3 = 21 and is set to full white.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.NearWhite[21 + k], 0xFFFF);
    // Corner (hi, lo, lo): the matrix at 16 bits.
    for (int k = 0; k < 3; ++k) {
      // Corner 1 has only the first input high. The low end 0xEFFF is 0x1000 below 0xFFFF, so a
      // position inside the cube is a 12-bit fraction. Two bits come off each element before the
      // product and 14 after the sum, together the 16 fraction bits.
      const LONG* m = p.Matrix + k * 3;
      long long s =
          (long long)(m[0] >> 2) * 0xFFFF + (long long)(m[1] >> 2) * 0xEFFF + (long long)(m[2] >> 2) * 0xEFFF;
      EXPECT_EQ(p.NearWhite[3 + k], (LONG)(s >> 14));
    }
    // White stays white; the greys near white do not fall back.
    auto px = bgr({{255, 255, 255}});
    cil_CST_Conv_sBGR(&p, px.data(), px.data(), 1);
    EXPECT_EQ(px, bgr({{255, 255, 255}}));
    int last = 0;
    // On a 1.8 curve 246 gives about 61431, just below 0xEFFF = 61439, and 247 lies above it. The
    // loop thus crosses from the plain matrix range into the near-white cube, where a jump between
    // the two would show.
    for (int v = 230; v <= 255; ++v) {
      auto g = bgr({{v, v, v}});
      cil_CST_Conv_sBGR(&p, g.data(), g.data(), 1);
      // A grey may come out one level below its predecessor, but no more.
      EXPECT_GE(g[1] + 1, last) << wp << " " << v;
      last = g[1];
    }
  }
}

TEST(ColourWhitePoint, RefusesUnknownValues) {
  CST_Param p;
  // The gamma is given in tenths. The pairs spoil the white point alone, the gamma alone, or both,
  // and a single unknown value is enough for refusal.
  const std::pair<int, int> bad[] = {{6000, 22}, {6500, 20}, {0, 0}, {9300, 27}};
  for (auto [wp, g] : bad) {
    // Reset for each pair, so that the mode checked below cannot be left over from the pair
    // before.
    p.Mode = 0;
    EXPECT_EQ(cil_Create_CST_Param_WpGm(&p, (WORD)wp, (WORD)g), -1);
    EXPECT_EQ(p.Mode, CST_MODE_UNUSABLE);
  }
  EXPECT_EQ(cil_Create_CST_Param_WpGm(nullptr, 6500, 22), -1);
  EXPECT_EQ(cil_Dispose_CST_Param(nullptr), -1);
}

TEST(ColourTransform, TableModeUsesCellFifteenForFullInput) {
  CST_Param p{};
  for (int i = 0; i < 256; ++i) p.RTrc[i] = p.GTrc[i] = p.BTrc[i] = (WORD)(i * 257);
  // The table comes from the engine's own allocator because cil_Dispose_CST_Param frees it at the
  // end of this test.
  p.Dlut = static_cast<WORD*>(cil_MAlloc(CST_DLUT_BYTES));
  ASSERT_NE(p.Dlut, nullptr);
  p.Mode = CST_MODE_DLUT;
  // The grid has 17 points a side with blue running fastest, and each point holds three outputs in
  // the order red, green, blue.
  auto at = [&](int r, int g, int b) { return p.Dlut + ((r * 17 + g) * 17 + b) * 3; };
  // 65535 = 15 x 4096 + 4095, so full input falls in cell 15 with fraction 4095 and never quite
  // reaches grid point 16. That leaves a weight of 1 for point 15, which is why both points are
  // filled.
  WORD* top = at(16, 16, 16);
  top[0] = 65535, top[1] = 0, top[2] = 32768;
  WORD* below = at(15, 15, 15);
  below[0] = 65535, below[1] = 65535, below[2] = 0;
  auto px = bgr({{255, 255, 255}, {0, 0, 0}});
  cil_CST_Conv_sBGR(&p, px.data(), px.data(), 2);
  // (4095 x top + 1 x below) >> 16 per output.
  EXPECT_EQ(px[2], 255);                // red 4095
  EXPECT_EQ(px[1], XYZ2sRGBTrc[0]);     // green 65535 >> 16 = 0
  EXPECT_EQ(px[0], XYZ2sRGBTrc[2047]);  // blue 4095 x 32768 >> 16
  EXPECT_EQ(px[3] + px[4] + px[5], 0);  // grid (0, 0, 0) is zero

  const size_t before = plat_LiveGlobalBlocks();
  EXPECT_EQ(cil_Dispose_CST_Param(&p), 0);
  // The table is the one block released. The cleared pointer and the unusable mode keep later
  // calls from using it.
  EXPECT_EQ(plat_LiveGlobalBlocks(), before - 1);
  EXPECT_EQ(p.Dlut, nullptr);
  EXPECT_EQ(p.Mode, CST_MODE_UNUSABLE);
}

TEST(ColourTransform, WideGamutMatrixSumsDoNotOverflow) {
  // Elements of 4.0 and -3.0: each product passes 32 bits, the sum does not.
  CST_Param p{};
  for (int i = 0; i < 256; ++i) p.RTrc[i] = p.GTrc[i] = p.BTrc[i] = (WORD)(i * 257);
  // Each row gives one output from the red, green and blue inputs. 4.0 x 65535 is 262144 x 65535,
  // about 17 thousand million, so the products and their sum need 64 bits.
  const LONG m[9] = {4 << 16, -3 << 16, 0, 0, 1 << 16, 0, -(3 << 16), 0, 4 << 16};
  std::memcpy(p.Matrix, m, sizeof m);
  p.Mode = CST_MODE_MATRIX;
  auto px = bgr({{255, 255, 255}, {255, 0, 0}, {0, 0, 128}, {0, 64, 16}});
  cil_CST_Conv_sBGR(&p, px.data(), px.data(), 4);
  // White: 4 x 65535 - 3 x 65535 = 65535, full; pure red: 4 x 65535 clamps
  // to full, its blue -3 x 65535 to zero; blue 128: 4 x 32896 clamps to full.
  // Last: red -3 x 16448 clamps to zero; green 16448 and blue 4 x 4112
  // both give 1028.
  EXPECT_EQ(px, bgr({{255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {0, XYZ2sRGBTrc[1028], XYZ2sRGBTrc[1028]}}));
}

TEST(ColourTransform, UnusableOrMissingTransformCopies) {
  CST_Param p{};
  p.Mode = CST_MODE_UNUSABLE;
  auto src = bgr({{1, 2, 3}, {200, 100, 50}});
  std::vector<BYTE> dst(6, 0xAA);
  cil_CST_Conv_sBGR(&p, src.data(), dst.data(), 2);
  EXPECT_EQ(dst, src);
  // Filled again, so that the next comparison cannot pass on the bytes of the first copy.
  std::fill(dst.begin(), dst.end(), 0xAA);
  cil_CST_Conv_sBGR(nullptr, src.data(), dst.data(), 2);
  EXPECT_EQ(dst, src);
  p.Mode = CST_MODE_DLUT;  // a table mode without a table
  cil_CST_Conv_sBGR(&p, src.data(), dst.data(), 2);
  EXPECT_EQ(dst, src);
  cil_CST_Conv_sBGR(&p, nullptr, dst.data(), 2);  // nothing happens
}

TEST(ColourAdjust, BrightnessShiftsEveryComponent) {
  LCC_Param p;
  // The arguments are brightness, saturation and contrast; the grey form further down has no
  // saturation. Brightness 40 moves each component by half as many levels, held with 16 fraction
  // bits.
  ASSERT_EQ(cil_Create_LCC_Param_sBGR(&p, 40, 0, 0), 0);
  EXPECT_EQ(p.BGR.Offset[0], 20 * 65536);
  auto px = bgr({{0, 0, 0}, {10, 128, 235}, {250, 255, 1}});
  cil_LCC_Conv_sBGR(&p, px.data(), px.data(), 3);
  EXPECT_EQ(px, bgr({{20, 20, 20}, {30, 148, 255}, {255, 255, 21}}));

  LCC_Param g;
  ASSERT_EQ(cil_Create_LCC_Param_sGray(&g, 40, 0), 0);
  std::vector<BYTE> grey = {0, 100, 240, 255};
  cil_LCC_Conv_sGray(&g, grey.data(), grey.data(), 4);
  EXPECT_EQ(grey, (std::vector<BYTE>{20, 120, 255, 255}));
}

TEST(ColourAdjust, ContrastScalesAroundWhite) {
  LCC_Param p;
  ASSERT_EQ(cil_Create_LCC_Param_sBGR(&p, 0, 0, 100), 0);
  // Contrast 100 is a gain of 1.3, and 255 - 1.3 x 255 = -76.5 holds white in place. Then 128
  // gives 166.4 - 76.5 = 89.9, rounded to 90, and 0 goes negative and is clamped.
  EXPECT_EQ(p.BGR.Offset[1], -5013504);  // -76.5
  auto px = bgr({{255, 255, 255}, {128, 128, 128}, {0, 0, 0}});
  cil_LCC_Conv_sBGR(&p, px.data(), px.data(), 3);
  EXPECT_EQ(px, bgr({{255, 255, 255}, {90, 90, 90}, {0, 0, 0}}));

  LCC_Param g;
  ASSERT_EQ(cil_Create_LCC_Param_sGray(&g, 0, 100), 0);
  // 1.3 x 65536 = 85196.8, truncated. With an offset of -76.5 white comes to 254.997, so the
  // result must be rounded, not truncated, to stay 255.
  EXPECT_EQ(g.Gray.Gain, 85196);
  std::vector<BYTE> grey = {255, 128, 0};
  cil_LCC_Conv_sGray(&g, grey.data(), grey.data(), 3);
  EXPECT_EQ(grey, (std::vector<BYTE>{255, 90, 0}));
}

TEST(ColourAdjust, SaturationScalesColourDifferences) {
  LCC_Param p;
  ASSERT_EQ(cil_Create_LCC_Param_sBGR(&p, 0, -100, 0), 0);
  // Saturation -100 scales colour differences by 0.5 and 100 scales them by 2. With factor s, an
  // output takes w + (1 - w) x s of its own component and w x (1 - s) of each other one, w being
  // that component's luminance weight. Each row then adds up to 1, which keeps greys unchanged.
  EXPECT_EQ(p.BGR.Coef[0], (LONG)((0.3 + 0.7 * 0.5) * 65536));
  EXPECT_EQ(p.BGR.Coef[1], (LONG)(0.59 * 0.5 * 65536));
  ASSERT_EQ(cil_Create_LCC_Param_sBGR(&p, 0, 100, 0), 0);
  EXPECT_EQ(p.BGR.Coef[0], (LONG)((0.3 + 0.7 * 2) * 65536));
  EXPECT_EQ(p.BGR.Coef[4], (LONG)((0.59 + 0.41 * 2) * 65536));
  EXPECT_EQ(p.BGR.Coef[1], (LONG)(0.59 * -1 * 65536));
  // Luminance 0.3 x 200 + 0.59 x 100 + 0.11 x 100 = 130; differences doubled.
  auto px = bgr({{200, 100, 100}, {77, 77, 77}});
  cil_LCC_Conv_sBGR(&p, px.data(), px.data(), 2);
  EXPECT_EQ(px[2], 255);  // 270 clamped
  // 130 + 2 x (100 - 130) = 70; the tolerance allows for the truncated coefficients.
  EXPECT_NEAR(px[1], 70, 1);
  EXPECT_NEAR(px[0], 70, 1);
  EXPECT_NEAR(px[3], 77, 1);  // grey stays grey
  EXPECT_EQ(px[3], px[5]);
}

TEST(ColourAdjust, ValuesAreClampedAndMissingArgumentsHandled) {
  LCC_Param a, b;
  ASSERT_EQ(cil_Create_LCC_Param_sBGR(&a, -150, 150, -32768), 0);
  ASSERT_EQ(cil_Create_LCC_Param_sBGR(&b, -100, 100, -100), 0);
  // Neither struct was initialised, so comparing them whole also requires the call to set every
  // byte. -32768 is the lowest 16-bit value and has no positive counterpart in 16 bits.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  ASSERT_EQ(cil_Create_LCC_Param_sGray(&a, 150, 150), 0);
  ASSERT_EQ(cil_Create_LCC_Param_sGray(&b, 100, 100), 0);
  EXPECT_EQ(a.Gray.Gain, b.Gray.Gain);
  EXPECT_EQ(a.Gray.Offset, b.Gray.Offset);
  EXPECT_EQ(cil_Create_LCC_Param_sBGR(nullptr, 0, 0, 0), -1);
  EXPECT_EQ(cil_Create_LCC_Param_sGray(nullptr, 0, 0), -1);

  auto src = bgr({{1, 2, 3}});
  std::vector<BYTE> dst(3, 0);
  cil_LCC_Conv_sBGR(nullptr, src.data(), dst.data(), 1);
  EXPECT_EQ(dst, src);
  std::vector<BYTE> gs = {9, 8}, gd(2, 0);
  cil_LCC_Conv_sGray(nullptr, gs.data(), gd.data(), 2);
  EXPECT_EQ(gd, gs);
  cil_LCC_Conv_sBGR(&b, nullptr, dst.data(), 1);  // nothing happens
}

TEST(ColourReduce, FlatGreyAndBlack) {
  // Two rows of two pixels.
  auto px = bgr({{30, 20, 10}, {7, 7, 7}, {254, 255, 255}, {255, 255, 255}});
  // Rows are packed without padding: 2 x 2 pixels take 12 bytes of colour and 4 of grey.
  std::vector<BYTE> grey(4);
  cil_ColorToFlatGray(px.data(), grey.data(), 2, 2);
  // ((30 + 10) x 85 + 20 x 86) >> 8 = 5120 >> 8 = 20;
  // (509 x 85 + 255 x 86) >> 8 = 254
  EXPECT_EQ(grey, (std::vector<BYTE>{20, 7, 254, 255}));

  // 0x55 is neither black nor white, so a byte that was not written would show.
  std::vector<BYTE> out(12, 0x55);
  cil_ColorToBlack(px.data(), out.data(), 2, 2, 0);
  // Only exact white stays white here; 254, 255, 255 already turns black.
  EXPECT_EQ(out, bgr({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}}));
}
