// Decisions of the image dispatcher.
#include "image_blt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image_extract.h"
#include "plat/engine_build.h"

namespace {

using Bytes = std::vector<uint8_t>;

SURFOBJ surface(Bytes& bits, LONG cx, LONG cy, LONG stride, ULONG format) {
  SURFOBJ so{};
  so.sizlBitmap = {cx, cy};
  so.pvBits = so.pvScan0 = bits.data();
  so.lDelta = stride;
  so.iBitmapFormat = format;
  return so;
}

// Without a translation object a deep source is read as its own colours in
// every mode: a 32-bit black-and-white source that the mask test takes is
// drawn as that mask (white 1, black 0), and the image rows carry the same
// colours (16 bits: each value as it is, 32 bits: the fourth byte dropped).
TEST(ImageBlt, WithoutATranslationTheMaskTestTheMaskAndTheImageReadAlike) {
  BRUSHOBJ solid{0, nullptr, 0};
  const POINTL at{0, 0};
  struct Case {
    ULONG format;
    Bytes pixels;  // one row of three pixels
    bool mask;     // what the mask test answers
    uint8_t maskRow;
    Bytes image;  // the image row, 3 bytes a pixel
  } cases[] = {
      {BMF_32BPP,
       {0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF},
       true,
       0xA0,
       {0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF}},
      {BMF_32BPP,
       {0xFF, 0xFF, 0xFF, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0},
       false,
       0x80,
       {0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0, 0, 0}},
      {BMF_16BPP, {0, 0, 0, 0, 0, 0}, true, 0x00, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {BMF_16BPP, {0xFF, 0x7F, 0, 0, 0x34, 0x12}, false, 0x00, {0xFF, 0x7F, 0, 0, 0, 0, 0x34, 0x12, 0}},
  };
  for (Case& c : cases) {
    const LONG stride = (LONG)c.pixels.size();
    SURFOBJ so = surface(c.pixels, 3, 1, stride, c.format);
    SCOPED_TRACE(c.format == BMF_32BPP ? "32 bits" : "16 bits");
    EXPECT_EQ(Image_IsRop184(&so, nullptr, &solid, 3, 1, &at, 2, 0xB8) != FALSE, c.mask);
    for (BOOL maskMode : {TRUE, FALSE}) {
      HGLOBAL handle = nullptr;
      LPBYTE data = Image_ExtractImage(&so, 3, 1, &at, nullptr, maskMode, &handle, nullptr, 0);
      ASSERT_NE(data, nullptr);
      if (maskMode)
        EXPECT_EQ(data[0], c.maskRow);
      else
        EXPECT_EQ(Bytes(data, data + 9), c.image);
      GlobalUnlock(handle);
      GlobalFree(handle);
    }
  }
}

TEST(ImageBlt, Rop184NeedsAPlainBlitASolidBrushAndOnlyBlackAndWhite) {
  BRUSHOBJ solid{0, nullptr, 0}, pattern{0xFFFFFFFF, nullptr, 0};
  Bytes bw = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF};
  SURFOBJ so = surface(bw, 2, 2, 6, BMF_24BPP);
  const POINTL at{0, 0};
  EXPECT_TRUE(Image_IsRop184(&so, nullptr, &solid, 2, 2, &at, 2, 0xB8));
  EXPECT_TRUE(Image_IsRop184(&so, nullptr, &solid, 2, 2, &at, 2, 0xE2));
  EXPECT_FALSE(Image_IsRop184(&so, nullptr, &solid, 2, 2, &at, 2, 0xCC));
  EXPECT_FALSE(Image_IsRop184(&so, nullptr, &solid, 2, 2, &at, 3, 0xB8));
  EXPECT_FALSE(Image_IsRop184(&so, nullptr, &pattern, 2, 2, &at, 2, 0xB8));
  EXPECT_FALSE(Image_IsRop184(&so, nullptr, nullptr, 2, 2, &at, 2, 0xB8));
  EXPECT_FALSE(Image_IsRop184(&so, nullptr, &solid, 3, 2, &at, 2, 0xB8)) << "outside the source";
  bw[4] = 0xFE;  // one grey pixel
  EXPECT_FALSE(Image_IsRop184(&so, nullptr, &solid, 2, 2, &at, 2, 0xB8));
  const POINTL second{0, 1};
  EXPECT_TRUE(Image_IsRop184(&so, nullptr, &solid, 2, 1, &second, 2, 0xB8)) << "only the rectangle counts";

  // 1 bit: the two palette entries decide.
  Bytes b1 = {0xAA, 0, 0, 0};
  SURFOBJ s1 = surface(b1, 8, 1, 4, BMF_1BPP);
  const ULONG bwPal[2] = {0xFFFFFF, 0};
  const ULONG redPal[2] = {0xFFFFFF, 0x0000FF};
  XLATEOBJ* xbw = plat_EngCreateXlateTable(bwPal, 2, nullptr, 0);
  XLATEOBJ* xred = plat_EngCreateXlateTable(redPal, 2, nullptr, 0);
  EXPECT_TRUE(Image_IsRop184(&s1, xbw, &solid, 8, 1, &at, 2, 0xB8));
  EXPECT_FALSE(Image_IsRop184(&s1, xred, &solid, 8, 1, &at, 2, 0xB8));
  // 8 bits: only the entries of the pixels used.
  Bytes b8 = {0, 0, 1, 0};
  SURFOBJ s8 = surface(b8, 4, 1, 4, BMF_8BPP);
  EXPECT_TRUE(Image_IsRop184(&s8, xred, &solid, 2, 1, &at, 2, 0xB8));
  EXPECT_FALSE(Image_IsRop184(&s8, xred, &solid, 3, 1, &at, 2, 0xB8));
  plat_EngDeleteXlate(xbw);
  plat_EngDeleteXlate(xred);
  // Other depths are never masks.
  SURFOBJ odd = surface(bw, 2, 2, 6, 9);
  EXPECT_FALSE(Image_IsRop184(&odd, nullptr, &solid, 2, 2, &at, 2, 0xB8));
}

TEST(ImageBlt, BrushTakesPartUnlessTheRopIsSourceAndDestinationOnly) {
  const BYTE none[] = {0x11, 0x22, 0x33, 0x44, 0x66, 0x77, 0x88, 0x99, 0xBB, 0xCC, 0xDD, 0xEE};
  int zero = 0;
  for (int rop = 0; rop < 256; ++rop) {
    const bool sourceOnly = std::find(std::begin(none), std::end(none), rop) != std::end(none);
    EXPECT_EQ(_CheckUseBrushNTKM(static_cast<BYTE>(rop)), sourceOnly ? 0 : 1) << rop;
    zero += sourceOnly;
  }
  EXPECT_EQ(zero, 12);
}

TEST(ImageBlt, SelfClipOfASingleRectangle) {
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = {10, 10, 100, 100};
  RECTL rect{50, 50, 150, 120};
  EXPECT_TRUE(Image_IsSelfClipImage(100, 70, &clip, &rect));
  EXPECT_FALSE(Image_IsSelfClipImage(99, 70, &clip, &rect)) << "scaled";
  RECTL inside{20, 20, 60, 60};
  EXPECT_FALSE(Image_IsSelfClipImage(40, 40, &clip, &inside));
  RECTL flipped{150, 120, 50, 50};
  EXPECT_TRUE(Image_IsSelfClipImage(100, 70, &clip, &flipped));
  clip.iDComplexity = DC_TRIVIAL;
  EXPECT_FALSE(Image_IsSelfClipImage(100, 70, &clip, &rect));
  EXPECT_FALSE(Image_IsSelfClipImage(100, 70, nullptr, &rect));
  clip.iDComplexity = DC_RECT;
  Image_SelfClipImage(&clip, &rect);
  EXPECT_EQ(rect.left, 50);
  EXPECT_EQ(rect.top, 50);
  EXPECT_EQ(rect.right, 100);
  EXPECT_EQ(rect.bottom, 100);
}

TEST(ImageBlt, RowBitsByColourSpaceAndDepth) {
  EXPECT_EQ(GetBPP(2, 0, 2), 24u);
  EXPECT_EQ(GetBPP(1, 0, 2), 8u);
  EXPECT_EQ(GetBPP(2, 1, 0), 1u);
  EXPECT_EQ(GetBPP(2, 1, 1), 4u);
  EXPECT_EQ(GetBPP(1, 1, 2), 8u);
}

}  // namespace
