// Palettes, device bitmaps, icons, font families and character sets of the
// GDI stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/control.h"
#include "plat/win.h"

namespace {

TEST(Gdi, PaletteSelectedRealizedAndDeleted) {
  size_t before = plat_OpenGdiObjects();
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
  auto* lp = (LOGPALETTE*)buf.data();
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  lp->palPalEntry[0] = {1, 2, 3, 0};
  lp->palPalEntry[1] = {4, 5, 6, 0};
  lp->palPalEntry[2] = {7, 8, 9, 0};
  HPALETTE pal = CreatePalette(lp);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
  PALETTEENTRY e[3] = {};
  EXPECT_EQ(GetPaletteEntries(pal, 1, 5, e), 2u);
  EXPECT_EQ(e[1].peRed, 7);

  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(RealizePalette(dc), 3u);
  // A selected palette stays until it is selected out.
  EXPECT_FALSE(DeleteObject(pal));
  EXPECT_EQ(SelectPalette(dc, old, FALSE), pal);
  EXPECT_TRUE(DeleteObject(pal));
  EXPECT_FALSE(DeleteObject(pal));
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  EXPECT_EQ(plat_OpenGdiObjects(), before);

  lp->palVersion = 0x200;
  EXPECT_EQ(CreatePalette(lp), nullptr);
  lp->palVersion = 0x300;
  lp->palNumEntries = 0;
  EXPECT_EQ(CreatePalette(lp), nullptr);
}

TEST(Gdi, DeviceBitmapFromBottomUpIndexedAndTrueColourBits) {
  HDC dc = GetDC(nullptr);
  // 2 x 2, 4 bits per pixel, two colours; rows bottom-up, 4 bytes each.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[2];
  } info{};
  info.h = {40, 2, 2, 1, 4, BI_RGB, 0, 0, 0, 2, 0};
  info.c[0] = {0x10, 0x20, 0x30, 0};
  info.c[1] = {0xA0, 0xB0, 0xC0, 0};
  const BYTE bits[8] = {0x01, 0, 0, 0, /* top row */ 0x10, 0, 0, 0};
  HBITMAP bm = CreateDIBitmap(dc, &info.h, CBM_INIT, bits, (BITMAPINFO*)&info, DIB_RGB_COLORS);
  ASSERT_NE(bm, nullptr);
  BYTE out[16] = {};
  ASSERT_EQ(GetBitmapBits(bm, sizeof out, out), 16);
  const BYTE expect[16] = {0xA0, 0xB0, 0xC0, 0, 0x10, 0x20, 0x30, 0,
                           0x10, 0x20, 0x30, 0, 0xA0, 0xB0, 0xC0, 0};
  EXPECT_EQ(std::memcmp(out, expect, 16), 0);
  EXPECT_TRUE(DeleteObject(bm));

  // 24 bits, top-down.
  BITMAPINFO tc{};
  tc.bmiHeader = {40, 1, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE rgb[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  bm = CreateDIBitmap(dc, &tc.bmiHeader, CBM_INIT, rgb, &tc, DIB_RGB_COLORS);
  ASSERT_NE(bm, nullptr);
  ASSERT_EQ(GetBitmapBits(bm, 8, out), 8);
  const BYTE expect2[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  EXPECT_EQ(std::memcmp(out, expect2, 8), 0);
  EXPECT_TRUE(DeleteObject(bm));

  // Compressed bits are refused.
  tc.bmiHeader.biCompression = 1;
  EXPECT_EQ(CreateDIBitmap(dc, &tc.bmiHeader, CBM_INIT, rgb, &tc, DIB_RGB_COLORS), nullptr);
  ReleaseDC(nullptr, dc);
}

TEST(Gdi, DeviceBitmapSuitsAMonochromeMemoryContext) {
  // Dark and light colours of a 24-bit picture: on a memory context still
  // holding its monochrome stock bitmap they become black and white; on the
  // screen they stay.
  BITMAPINFO tc{};
  tc.bmiHeader = {40, 2, -1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE rgb[8] = {0x20, 0x30, 0x40, 0xD0, 0xE0, 0xC0, 0, 0};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  const struct {
    HDC dc;
    WORD bits;
    BYTE expect[8];
  } cases[] = {{screen, 32, {0x20, 0x30, 0x40, 0, 0xD0, 0xE0, 0xC0, 0}},
               {memory, 1, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}}};
  for (const auto& c : cases) {
    HBITMAP bm = CreateDIBitmap(c.dc, &tc.bmiHeader, CBM_INIT, rgb, &tc, DIB_RGB_COLORS);
    ASSERT_NE(bm, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bm, sizeof info, &info), (int)sizeof info);
    EXPECT_EQ(info.bmBitsPixel, c.bits);
    BYTE out[8] = {};
    ASSERT_EQ(GetBitmapBits(bm, 8, out), 8);
    EXPECT_EQ(std::memcmp(out, c.expect, 8), 0) << c.bits;
    EXPECT_TRUE(DeleteObject(bm));
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST(Gdi, IconKeepsItsMaskAndColourBits) {
  size_t before = plat_OpenGdiObjects();
  BYTE mask[2 * 2] = {0x3F, 0xFF, 0xC0, 0x00};  // 2 rows of one 16-bit word
  BYTE colour[2 * 2 * 4] = {};
  colour[0] = 0x55;
  HICON icon = CreateIcon(nullptr, 2, 2, 1, 32, mask, colour);
  ASSERT_NE(icon, nullptr);
  PlatIconBits bits;
  ASSERT_TRUE(plat_GetIconBits(icon, &bits));
  EXPECT_EQ(bits.width, 2);
  EXPECT_EQ(bits.bitsPixel, 32);
  EXPECT_EQ(bits.mask, std::vector<BYTE>(mask, mask + 4));
  EXPECT_EQ(bits.colour.size(), 16u);
  EXPECT_EQ(bits.colour[0], 0x55);
  EXPECT_FALSE(DeleteObject(icon));  // icons go with DestroyIcon
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(plat_OpenGdiObjects(), before);
  EXPECT_EQ(CreateIcon(nullptr, 0, 2, 1, 32, mask, colour), nullptr);
}

struct Enumerated {
  std::vector<std::u16string> names;
  std::vector<DWORD> types;
  int stopAfter = -1;
};

int CALLBACK collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* e = (Enumerated*)param;
  e->names.push_back((const char16_t*)lf->lfFaceName);
  e->types.push_back(type);
  return (int)e->names.size() == e->stopAfter ? 0 : 1;
}

TEST(Gdi, FontFamiliesAreEnumeratedWithTheirTypes) {
  const PlatFontFamily mine[] = {{"Serif Only", PLAT_FONT_TRUETYPE, "DejaVu Serif", 0},
                                 {"Dots", PLAT_FONT_RASTER, "DejaVu Sans Mono", 0},
                                 {"Lines", PLAT_FONT_VECTOR, "DejaVu Sans", 0},
                                 {"Mono", PLAT_FONT_TRUETYPE, "DejaVu Sans Mono", 0}};
  ASSERT_TRUE(plat_SetFontFamilies(mine, 4));
  HDC dc = GetDC(GetDesktopWindow());
  Enumerated all;
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, collect, (LPARAM)&all), 1);
  EXPECT_EQ(all.names, (std::vector<std::u16string>{u"Serif Only", u"Dots", u"Lines", u"Mono"}));
  EXPECT_EQ(all.types,
            (std::vector<DWORD>{TRUETYPE_FONTTYPE_ENUM, RASTER_FONTTYPE_ENUM, 0, TRUETYPE_FONTTYPE_ENUM}));
  Enumerated one;
  EXPECT_EQ(EnumFontFamiliesW(dc, u"mono", collect, (LPARAM)&one), 1);
  // A TrueType family named: its four styles.
  EXPECT_EQ(one.names, std::vector<std::u16string>(4, u"Mono"));
  Enumerated stopped;
  stopped.stopAfter = 2;
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, collect, (LPARAM)&stopped), 0);
  EXPECT_EQ(stopped.names.size(), 2u);
  EXPECT_EQ(EnumFontFamiliesW((HDC)(uintptr_t)0x1234, nullptr, collect, (LPARAM)&one), 0);
  ReleaseDC(GetDesktopWindow(), dc);
  ASSERT_TRUE(plat_SetFontFamilies(nullptr, 0));
  // The character set that goes with a code page, and back.
  CHARSETINFO info{};
  ASSERT_TRUE(TranslateCharsetInfo((DWORD*)(uintptr_t)128, &info, TCI_SRCCHARSET));
  EXPECT_EQ(info.ciACP, 932u);
  ASSERT_TRUE(TranslateCharsetInfo((DWORD*)(uintptr_t)1250, &info, TCI_SRCCODEPAGE));
  EXPECT_EQ(info.ciCharset, 238u);
  EXPECT_FALSE(TranslateCharsetInfo((DWORD*)(uintptr_t)2, &info, TCI_SRCCHARSET));
}

}  // namespace
