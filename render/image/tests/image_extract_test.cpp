// Source bitmap extraction from engine surfaces.
#include "image_extract.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "plat/engine_build.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A top-down surface over caller-owned rows.
SURFOBJ surface(Bytes& bits, LONG cx, LONG cy, LONG stride, ULONG format) {
  SURFOBJ so{};
  so.sizlBitmap = {cx, cy};
  so.pvBits = bits.data();
  so.pvScan0 = bits.data();
  so.lDelta = stride;
  so.cjBits = static_cast<ULONG>(bits.size());
  so.iBitmapFormat = format;
  so.iType = STYPE_BITMAP;
  return so;
}

// Runs the extraction and answers the data (freeing the block).
Bytes extract(SURFOBJ* so, LONG w, LONG h, POINTL at, XLATEOBJ* xlo, BOOL mask, DWORD mirror, size_t bytes,
              ImageResoConv* reso = nullptr) {
  HGLOBAL handle = reinterpret_cast<HGLOBAL>(1);
  LPBYTE data = Image_ExtractImage(so, w, h, &at, xlo, mask, &handle, reso, mirror);
  EXPECT_NE(data, nullptr);
  if (!data) {
    EXPECT_EQ(handle, nullptr);
    return {};
  }
  Bytes out(data, data + bytes);
  GlobalUnlock(handle);
  GlobalFree(handle);
  return out;
}

struct Xlate {
  XLATEOBJ* x;
  explicit Xlate(XLATEOBJ* p) : x(p) {}
  ~Xlate() { plat_EngDeleteXlate(x); }
};

TEST(ImageExtract, FormatsToBitsPerPixel) {
  const ULONG formats[] = {0, BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP, 7, 8};
  const uint32_t bits[] = {0, 1, 4, 8, 16, 24, 32, 0, 0};
  for (size_t i = 0; i < std::size(formats); ++i)
    EXPECT_EQ(Image_ConvertBpp(formats[i]), bits[i]) << formats[i];
}

TEST(ImageExtract, TranslationProbes) {
  Xlate identity(plat_EngCreateXlateIdentity());
  Xlate same(plat_EngCreateXlateMasks(0xFF0000, 0xFF00, 0xFF, 0xFF0000, 0xFF00, 0xFF));
  Xlate swap(plat_EngCreateXlateMasks(0xFF0000, 0xFF00, 0xFF, 0xFF, 0xFF00, 0xFF0000));
  const ULONG odd[] = {1, 2, 3};
  Xlate table(plat_EngCreateXlateTable(odd, 3, nullptr, 0));
  EXPECT_EQ(Image_CheckXlateObj(nullptr, 24), 0);
  EXPECT_EQ(Image_CheckXlateObj(identity.x, 8), 0) << "palette sources keep their indexes";
  EXPECT_EQ(Image_CheckXlateObj(identity.x, 16), 0x2);
  // All four probes unchanged: nothing to do for 24 bits, translate for 32.
  EXPECT_EQ(Image_CheckXlateObj(identity.x, 24), 0);
  EXPECT_EQ(Image_CheckXlateObj(identity.x, 32), 0x2);
  // The fourth probe comes back 0: translate 24 bits, drop the byte of 32.
  EXPECT_EQ(Image_CheckXlateObj(same.x, 24), 0x2);
  EXPECT_EQ(Image_CheckXlateObj(same.x, 32), 0xA);
  EXPECT_EQ(Image_CheckXlateObj(swap.x, 24), 0x6);
  EXPECT_EQ(Image_CheckXlateObj(swap.x, 32), 0x6);
  EXPECT_EQ(Image_CheckXlateObj(table.x, 24), 0x2);
}

TEST(ImageExtract, OneBitSourceAtX3IsShiftedLeftBy3) {
  // 2 rows of 24 pixels, stride 4; take 13 pixels from x = 3.
  Bytes bits = {0b10110011, 0b01011100, 0b11100001, 0, 0b00011111, 0b11111111, 0b00000000, 0};
  SURFOBJ so = surface(bits, 24, 2, 4, BMF_1BPP);
  const Bytes out = extract(&so, 13, 2, {3, 0}, nullptr, FALSE, 0, 4);
  // Row 0 from bit 3: 10011 01011100 111... -> 13 bits 1001101011100.
  EXPECT_EQ(out[0], 0b10011010);
  EXPECT_EQ(out[1] & 0xF8, 0b11100000);
  EXPECT_EQ(out[2], 0b11111111);
  EXPECT_EQ(out[3] & 0xF8, 0b11111000);
  // The last byte of the shifted row is never read past the 16 bits it needs.
  uint8_t row[2] = {0xFF, 0x80}, shifted[2] = {};
  Image_ShiftLeft(row, shifted, 13, 3);
  EXPECT_EQ(shifted[0], 0xFC);
  EXPECT_EQ(shifted[1], 0x00);
}

TEST(ImageExtract, ThirtyTwoBitSourceWithRedBlueExchangeBecomesThreeBytePixels) {
  Xlate swap(plat_EngCreateXlateMasks(0xFF0000, 0xFF00, 0xFF, 0xFF, 0xFF00, 0xFF0000));
  Bytes bits(3 * 2 * 4);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i + 1);
  SURFOBJ so = surface(bits, 3, 2, 12, BMF_32BPP);
  const Bytes out = extract(&so, 2, 2, {1, 0}, swap.x, FALSE, 0, 12);
  // Pixel (1,0) is bytes 5 6 7 8: out 7 6 5.
  EXPECT_EQ(out, (Bytes{7, 6, 5, 11, 10, 9, 19, 18, 17, 23, 22, 21}));
}

TEST(ImageExtract, TwentyFourBitSourcesTranslatedOnlyWhenTheProbesSaySo) {
  Bytes bits = {1, 2, 3, 4, 5, 6};
  SURFOBJ so = surface(bits, 2, 1, 6, BMF_24BPP);
  Xlate identity(plat_EngCreateXlateIdentity());
  EXPECT_EQ(extract(&so, 2, 1, {0, 0}, identity.x, FALSE, 0, 6), bits);
  // A table translation is applied pixel by pixel (value 0x030201 -> index).
  std::vector<ULONG> table(0x060506, 0);
  table[0x030201] = 0xAABBCC;
  table[0x060504] = 0x112233;
  Xlate tab(plat_EngCreateXlateTable(table.data(), static_cast<ULONG>(table.size()), nullptr, 0));
  EXPECT_EQ(extract(&so, 2, 1, {0, 0}, tab.x, FALSE, 0, 6), (Bytes{0xCC, 0xBB, 0xAA, 0x33, 0x22, 0x11}));
  // Sixteen bits through the translation as well.
  Bytes b16 = {0x34, 0x12};
  SURFOBJ s16 = surface(b16, 1, 1, 2, BMF_16BPP);
  std::vector<ULONG> t16(0x1235, 0);
  t16[0x1234] = 0x00FFFFFF;
  Xlate x16(plat_EngCreateXlateTable(t16.data(), static_cast<ULONG>(t16.size()), nullptr, 0));
  EXPECT_EQ(extract(&s16, 1, 1, {0, 0}, x16.x, FALSE, 0, 3), (Bytes{0xFF, 0xFF, 0xFF}));
}

TEST(ImageExtract, MirrorRowsAndRowOrder) {
  // 1 bit, 10 pixels: pixel 9 moves into the top bit of the first byte.
  uint8_t row[2] = {0b10000000, 0b01000000};  // pixels 0 and 9
  SetMirrorX(row, 10, 2, 1);
  EXPECT_EQ(row[0], 0b10000000);               // old pixel 9
  EXPECT_EQ(row[1], 0b01000000);               // old pixel 0 at position 9
  uint8_t row2[2] = {0b11000000, 0b00000000};  // pixels 0, 1
  SetMirrorX(row2, 10, 2, 1);
  EXPECT_EQ(row2[0], 0);
  EXPECT_EQ(row2[1], 0b11000000);
  uint8_t odd[3] = {0x01, 0x80, 0xFF};  // 17 pixels
  SetMirrorX(odd, 17, 3, 1);
  EXPECT_EQ(odd[0], 0x80);
  EXPECT_EQ(odd[1], 0xC0);  // old pixels 8 and 7
  EXPECT_EQ(odd[2], 0x00);
  uint8_t nib[3] = {0x12, 0x34, 0x50};  // 5 pixels of 4 bits
  SetMirrorX(nib, 5, 3, 4);
  EXPECT_EQ(Bytes(nib, nib + 3), (Bytes{0x54, 0x32, 0x10}));
  uint8_t bytes8[3] = {1, 2, 3};
  SetMirrorX(bytes8, 3, 3, 8);
  EXPECT_EQ(Bytes(bytes8, bytes8 + 3), (Bytes{3, 2, 1}));
  uint8_t px24[6] = {1, 2, 3, 4, 5, 6};
  SetMirrorX(px24, 2, 6, 24);
  EXPECT_EQ(Bytes(px24, px24 + 6), (Bytes{4, 5, 6, 1, 2, 3}));
  uint8_t px16[4] = {1, 2, 3, 4};
  SetMirrorX(px16, 2, 4, 16);
  EXPECT_EQ(Bytes(px16, px16 + 4), (Bytes{1, 2, 3, 4})) << "other depths stay";

  // Mirror flag 2: the first output row is the last source row; with flag 1
  // each row is reversed as well.
  Bytes bits = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  SURFOBJ so = surface(bits, 3, 3, 4, BMF_8BPP);
  EXPECT_EQ(extract(&so, 2, 2, {1, 1}, nullptr, FALSE, IMAGE_MIRROR_Y, 4), (Bytes{8, 9, 5, 6}));
  EXPECT_EQ(extract(&so, 2, 2, {1, 1}, nullptr, FALSE, IMAGE_MIRROR_X | IMAGE_MIRROR_Y, 4),
            (Bytes{9, 8, 6, 5}));
}

TEST(ImageExtract, MaskModeMarksWhitePixels) {
  // 24 bits without translation: all three bytes 0xFF.
  Bytes bits = {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF};
  SURFOBJ so = surface(bits, 4, 1, 12, BMF_24BPP);
  EXPECT_EQ(extract(&so, 4, 1, {0, 0}, nullptr, TRUE, 0, 1), (Bytes{0b10010000}));
  // 4-bit indexes through the palette (high nibble first).
  const ULONG pal[16] = {0, 0xFFFFFF, 0x00FF00, 0xFFFFFF};
  Xlate table(plat_EngCreateXlateTable(pal, 16, nullptr, 0));
  Bytes b4 = {0x01, 0x23, 0x10, 0};
  SURFOBJ s4 = surface(b4, 6, 1, 4, BMF_4BPP);
  EXPECT_EQ(extract(&s4, 6, 1, {0, 0}, table.x, TRUE, 0, 1), (Bytes{0b01011000}));
  // 32 bits with the red/blue exchange: the first three bytes are white.
  Xlate swap(plat_EngCreateXlateMasks(0xFF0000, 0xFF00, 0xFF, 0xFF, 0xFF00, 0xFF0000));
  Bytes b32 = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0x7F, 0};
  SURFOBJ s32 = surface(b32, 2, 1, 8, BMF_32BPP);
  EXPECT_EQ(extract(&s32, 2, 1, {0, 0}, swap.x, TRUE, 0, 1), (Bytes{0b10000000}));
  // 1-bit sources are taken as they are.
  Bytes b1 = {0b10100000};
  SURFOBJ s1 = surface(b1, 3, 1, 1, BMF_1BPP);
  EXPECT_EQ(extract(&s1, 3, 1, {0, 0}, nullptr, TRUE, 0, 1), (Bytes{0b10100000}));
}

TEST(ImageExtract, EngineBitmapBottomUpWithReduction) {
  // A bottom-up 24-bit engine bitmap of 30 x 20, reduced to 10 x 10 while
  // extracted.
  HBITMAP hbm = EngCreateBitmap({30, 20}, 0, BMF_24BPP, 0, nullptr);
  ASSERT_NE(hbm, nullptr);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  ASSERT_NE(so, nullptr);
  ASSERT_LT(so->lDelta, 0);
  for (int y = 0; y < 20; ++y) {
    uint8_t* row = static_cast<uint8_t*>(so->pvScan0) + y * so->lDelta;
    for (int x = 0; x < 30; ++x) {
      row[x * 3] = static_cast<uint8_t>(y * 10);
      row[x * 3 + 1] = static_cast<uint8_t>(x * 5);
      row[x * 3 + 2] = 77;
    }
  }
  ResoConvParam* rc = ResoConv_GetHandle();
  ASSERT_EQ(ResoConv_Init(rc, 1, 600, 600, 200), 1);
  ASSERT_EQ(ResoConv_CreateConvParam(rc, 30, 20, 10, 10), 1);
  ImageResoConv reso{1, rc, 10, 10};
  const Bytes out = extract(so, 30, 20, {0, 0}, nullptr, FALSE, 0, 10 * 10 * 3, &reso);
  ASSERT_EQ(out.size(), 300u);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(out[(y * 10 + x) * 3], y * 20 + 5) << x << "," << y;      // mean of rows 2y, 2y+1
      EXPECT_EQ(out[(y * 10 + x) * 3 + 1], x * 15 + 5) << x << "," << y;  // mean of 3 columns
      EXPECT_EQ(out[(y * 10 + x) * 3 + 2], 77);
    }
  ResoConv_FreeHandle(rc);
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

TEST(ImageExtract, RectanglesOutsideTheSurfaceAndBadSurfacesAreRefused) {
  Bytes bits(4 * 4, 0);
  SURFOBJ so = surface(bits, 4, 4, 4, BMF_8BPP);
  struct Case {
    LONG x, y, w, h;
  } cases[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {3, 0, 2, 1},         {0, 3, 1, 2},
               {0, 0, 0, 1},  {0, 0, 1, 0},  {0, 0, 0x7FFFFFFF, 1}};
  for (const Case& c : cases) {
    HGLOBAL h = reinterpret_cast<HGLOBAL>(1);
    POINTL at{c.x, c.y};
    EXPECT_EQ(Image_ExtractImage(&so, c.w, c.h, &at, nullptr, FALSE, &h, nullptr, 0), nullptr)
        << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(h, nullptr);
  }
  HGLOBAL h = nullptr;
  POINTL at{0, 0};
  SURFOBJ narrow = surface(bits, 4, 4, 3, BMF_8BPP);  // stride shorter than a row
  EXPECT_EQ(Image_ExtractImage(&narrow, 1, 1, &at, nullptr, FALSE, &h, nullptr, 0), nullptr);
  SURFOBJ unknown = surface(bits, 4, 4, 4, 9);
  EXPECT_EQ(Image_ExtractImage(&unknown, 1, 1, &at, nullptr, FALSE, &h, nullptr, 0), nullptr);
  EXPECT_EQ(Image_ExtractImage(nullptr, 1, 1, &at, nullptr, FALSE, &h, nullptr, 0), nullptr);
}

}  // namespace
