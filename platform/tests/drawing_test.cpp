// The desktop's drawing: memory contexts and blits with the mask operations
// the preview pictures use, stretching, palette colours, right-to-left
// contexts, text measures, the installed fonts, pictures and icons from a
// module's resources, and PNG pictures of dialogs and sheets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "picture.h"
#include "plat/fontenum.h"

namespace {

using desktoptest::DesktopTest;

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// The pixels of a bitmap as COLORREFs, rows top-down (a 32-bit copy).
std::vector<COLORREF> pixels(HDC dc, HBITMAP bm, int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> raw((size_t)w * h);
  EXPECT_EQ(GetDIBits(dc, bm, 0, (UINT)h, raw.data(), &bi, DIB_RGB_COLORS), h);
  std::vector<COLORREF> out;
  for (uint32_t p : raw) out.push_back(RGB(p >> 16 & 255, p >> 8 & 255, p & 255));
  return out;
}

// A memory context with a fresh bitmap of the display's format.
struct MemBitmap {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  int w, h;
  MemBitmap(HDC screen, int width, int height) : w(width), h(height) {
    dc = CreateCompatibleDC(screen);
    bm = CreateCompatibleBitmap(screen, w, h);
    old = SelectObject(dc, bm);
  }
  ~MemBitmap() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  void fill(COLORREF c, RECT r) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  std::vector<COLORREF> px() { return pixels(dc, bm, w, h); }
};

class Drawing : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    screen_ = GetDC(nullptr);
  }
  void TearDown() override {
    ReleaseDC(nullptr, screen_);
    EXPECT_EQ(plat_OpenGdiObjects(), 0u) << "a GDI object outlived its test";
    DesktopTest::TearDown();
  }
  HDC screen_ = nullptr;
};

// The transparent drawing of the preview pictures: a mask from the picture
// (magenta becomes white through the 8-bit copy's two-value rule), ANDed
// onto the target, its inverse ANDed with the picture, the result ORed on.
TEST_F(Drawing, TheMaskSequenceKeepsTheBackgroundWhereThePictureIsMagenta) {
  const int w = 4, h = 2;
  MemBitmap target(screen_, w, h), pic(screen_, w, h), mask(screen_, w, h), work(screen_, w, h);
  target.fill(RGB(10, 20, 30), RECT{0, 0, w, h});
  pic.fill(kMagenta, RECT{0, 0, w, h});
  pic.fill(RGB(200, 0, 0), RECT{0, 0, 1, 2});
  pic.fill(RGB(0, 0, 0), RECT{3, 0, 4, 1});
  pic.fill(RGB(0, 0, 255), RECT{2, 1, 3, 2});

  mask.fill(kMagenta, RECT{0, 0, w, h});
  ASSERT_TRUE(BitBlt(mask.dc, 0, 0, w, h, nullptr, 0, 0, DSTINVERT));
  ASSERT_TRUE(BitBlt(mask.dc, 0, 0, w, h, pic.dc, 0, 0, SRCINVERT));
  // Two-value mask: every pixel that is not white becomes black, through an
  // 8-bit copy whose table holds white and black.
  std::vector<BYTE> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bi = (BITMAPINFO*)buf.data();
  bi->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<BYTE> bits(4 * h);
  ASSERT_EQ(GetDIBits(mask.dc, mask.bm, 0, h, bits.data(), bi, DIB_RGB_COLORS), h);
  int white = -1, black = -1;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD q = bi->bmiColors[i];
    if (white < 0 && q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255) white = i;
    if (black < 0 && q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0) black = i;
  }
  ASSERT_GE(white, 0);
  ASSERT_GE(black, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (bits[(size_t)y * 4 + x] != white) bits[(size_t)y * 4 + x] = (BYTE)black;
  ASSERT_EQ(SetDIBits(mask.dc, mask.bm, 0, h, bits.data(), bi, DIB_RGB_COLORS), h);

  ASSERT_TRUE(BitBlt(target.dc, 0, 0, w, h, mask.dc, 0, 0, SRCAND));
  ASSERT_TRUE(BitBlt(mask.dc, 0, 0, w, h, nullptr, 0, 0, DSTINVERT));
  ASSERT_TRUE(BitBlt(work.dc, 0, 0, w, h, pic.dc, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(work.dc, 0, 0, w, h, mask.dc, 0, 0, SRCAND));
  ASSERT_TRUE(BitBlt(target.dc, 0, 0, w, h, work.dc, 0, 0, SRCPAINT));

  const COLORREF bg = RGB(10, 20, 30);
  const std::vector<COLORREF> want = {RGB(200, 0, 0), bg, bg, RGB(0, 0, 0), RGB(200, 0, 0), bg,
                                      RGB(0, 0, 255), bg};
  EXPECT_EQ(target.px(), want);
}

// A 1-bit mask on a colour target: 0 bits take the text colour, 1 bits the
// background colour; a colour source on a 1-bit target: its background
// colour becomes white.
TEST_F(Drawing, MonochromeBlitsFollowTheColourRules) {
  HDC monoDc = CreateCompatibleDC(screen_);
  const BYTE rows[4] = {0x80, 0, 0x40, 0};  // 2 x 2: (0,0) and (1,1) set
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
  HGDIOBJ old = SelectObject(monoDc, mono);
  MemBitmap colour(screen_, 2, 2);
  SetTextColor(colour.dc, RGB(1, 2, 3));
  SetBkColor(colour.dc, RGB(9, 8, 7));
  ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 2, 2, monoDc, 0, 0, SRCCOPY));
  EXPECT_EQ(colour.px(), (std::vector<COLORREF>{RGB(9, 8, 7), RGB(1, 2, 3), RGB(1, 2, 3), RGB(9, 8, 7)}));

  colour.fill(RGB(50, 50, 50), RECT{0, 0, 2, 2});
  colour.fill(RGB(9, 8, 7), RECT{1, 0, 2, 1});
  SetBkColor(colour.dc, RGB(9, 8, 7));
  ASSERT_TRUE(BitBlt(monoDc, 0, 0, 2, 2, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(pixels(monoDc, mono, 2, 2), (std::vector<COLORREF>{0, RGB(255, 255, 255), 0, 0}));
  SelectObject(monoDc, old);
  DeleteObject(mono);
  DeleteDC(monoDc);
}

TEST_F(Drawing, StretchBltDoublesA2x2CheckerboardTo4x4) {
  MemBitmap src(screen_, 2, 2), dst(screen_, 4, 4);
  const COLORREF a = RGB(255, 255, 255), b = RGB(0, 0, 128);
  src.fill(a, RECT{0, 0, 2, 2});
  src.fill(b, RECT{1, 0, 2, 1});
  src.fill(b, RECT{0, 1, 1, 2});
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  const std::vector<COLORREF> want = {a, a, b, b, a, a, b, b, b, b, a, a, b, b, a, a};
  EXPECT_EQ(dst.px(), want);
  // A negative width mirrors.
  ASSERT_TRUE(StretchBlt(dst.dc, 4, 0, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  const std::vector<COLORREF> mirrored = {b, b, a, a, b, b, a, a, a, a, b, b, a, a, b, b};
  EXPECT_EQ(dst.px(), mirrored);
}

// The stamp palette's light entries: 128 + c / 2 of the stamp colours; the
// stamp preview draws with entry 15 as a palette-relative colour.
TEST_F(Drawing, PaletteRelativeColoursGoThroughTheSelectedPalette) {
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + 15 * sizeof(PALETTEENTRY));
  auto* lp = (LOGPALETTE*)buf.data();
  lp->palVersion = 0x300;
  lp->palNumEntries = 16;
  for (int i = 0; i < 8; ++i) {
    const BYTE r = (BYTE)(i * 30), g = (BYTE)(200 - i * 20), b = (BYTE)(i * 7);
    lp->palPalEntry[i] = {r, g, b, PC_NOCOLLAPSE};
    lp->palPalEntry[i + 8] = {(BYTE)(128 + r / 2), (BYTE)(128 + g / 2), (BYTE)(128 + b / 2), PC_NOCOLLAPSE};
  }
  const PALETTEENTRY light = lp->palPalEntry[15];
  HPALETTE pal = CreatePalette(lp);
  MemBitmap m(screen_, 3, 1);
  HPALETTE before = SelectPalette(m.dc, pal, FALSE);
  const COLORREF entry15 = RGB(light.peRed, light.peGreen, light.peBlue);
  // A colour near entry 15 lands on it; an index names it.
  m.fill(0x02000000 | RGB(light.peRed + 1, light.peGreen, light.peBlue - 1), RECT{0, 0, 1, 1});
  m.fill(0x01000000 | 15, RECT{1, 0, 2, 1});
  m.fill(RGB(1, 2, 3), RECT{2, 0, 3, 1});
  EXPECT_EQ(m.px(), (std::vector<COLORREF>{entry15, entry15, RGB(1, 2, 3)}));
  SetTextColor(m.dc, 0x02000000 | entry15);
  SelectPalette(m.dc, before, FALSE);
  EXPECT_TRUE(DeleteObject(pal));
}

TEST_F(Drawing, ARightToLeftContextMirrorsX) {
  MemBitmap m(screen_, 10, 1);
  m.fill(RGB(255, 255, 255), RECT{0, 0, 10, 1});
  EXPECT_EQ(GetLayout(m.dc), 0u);
  EXPECT_EQ(SetLayout(m.dc, LAYOUT_RTL), 0u);
  EXPECT_EQ(GetLayout(m.dc), (DWORD)LAYOUT_RTL);
  m.fill(RGB(0, 0, 0), RECT{0, 0, 2, 1});
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(m.dc, pen);
  MoveToEx(m.dc, 3, 0, nullptr);
  LineTo(m.dc, 5, 0);
  SelectObject(m.dc, old);
  DeleteObject(pen);
  SetLayout(m.dc, 0);
  const COLORREF W = RGB(255, 255, 255), K = 0, R = RGB(255, 0, 0);
  // Logical x becomes the width minus x: the line from 3 to 5 runs from 7
  // down to 5 (without its last point), the rectangle [0, 2) covers 8 and 9.
  EXPECT_EQ(m.px(), (std::vector<COLORREF>{W, W, W, W, W, W, R, R, K, K}));
}

TEST_F(Drawing, FillsShapesWithSolidNullAndPatternBrushes) {
  MemBitmap m(screen_, 8, 8);
  m.fill(RGB(255, 255, 255), RECT{0, 0, 8, 8});
  HBRUSH solid = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ oldBrush = SelectObject(m.dc, solid);
  HGDIOBJ oldPen = SelectObject(m.dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Rectangle(m.dc, 1, 1, 4, 4));  // without a pen: 1..2 filled
  SelectObject(m.dc, GetStockObject(NULL_BRUSH));
  SelectObject(m.dc, GetStockObject(BLACK_PEN));
  ASSERT_TRUE(Rectangle(m.dc, 4, 4, 8, 8));  // a frame, inside untouched
  auto px = m.px();
  const COLORREF W = RGB(255, 255, 255), B = RGB(0, 0, 255);
  EXPECT_EQ(px[1 * 8 + 1], B);
  EXPECT_EQ(px[2 * 8 + 2], B);
  EXPECT_EQ(px[3 * 8 + 3], W);
  EXPECT_EQ(px[4 * 8 + 4], 0u);
  EXPECT_EQ(px[7 * 8 + 7], 0u);
  EXPECT_EQ(px[5 * 8 + 5], W);
  // A pattern brush of a 2 x 2 DIB repeats from the brush origin.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[2];
    DWORD rows[2];
  } dib{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 1, BI_RGB, 0, 0, 0, 2, 0},
        {{0, 0, 0, 0}, {0, 255, 0, 0}},
        {0x40, 0x80}};  // bottom row 01, top row 10
  HBRUSH pattern = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
  RECT all{0, 0, 8, 8};
  FillRect(m.dc, &all, pattern);
  px = m.px();
  EXPECT_EQ(px[0], RGB(0, 255, 0));
  EXPECT_EQ(px[1], 0u);
  EXPECT_EQ(px[8], 0u);
  EXPECT_EQ(px[9], RGB(0, 255, 0));
  EXPECT_EQ(px[2], RGB(0, 255, 0));
  // An ellipse and a triangle with a black pen and the blue brush.
  m.fill(RGB(255, 255, 255), RECT{0, 0, 8, 8});
  SelectObject(m.dc, solid);
  ASSERT_TRUE(Ellipse(m.dc, 0, 0, 8, 8));
  px = m.px();
  EXPECT_EQ(px[3 * 8 + 3], B);   // inside
  EXPECT_EQ(px[0], W);           // the corner stays
  EXPECT_EQ(px[3 * 8 + 0], 0u);  // the outline at the left end
  m.fill(RGB(255, 255, 255), RECT{0, 0, 8, 8});
  const POINT tri[3] = {{0, 0}, {7, 0}, {0, 7}};
  ASSERT_TRUE(Polygon(m.dc, tri, 3));
  px = m.px();
  EXPECT_EQ(px[1 * 8 + 1], B);
  EXPECT_EQ(px[0 * 8 + 4], 0u);
  EXPECT_EQ(px[6 * 8 + 6], W);
  SelectObject(m.dc, oldBrush);
  SelectObject(m.dc, oldPen);
  DeleteObject(solid);
  DeleteObject(pattern);
}

// A DIB section's bits are its pixels both ways.
TEST_F(Drawing, ADibSectionsBitsAreItsPixels) {
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP sec = CreateDIBSection(screen_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(sec, nullptr);
  ASSERT_NE(bits, nullptr);
  auto* b = (BYTE*)bits;  // rows of 8 bytes (6 and 2 of padding), top-down
  b[0] = 255;             // (0, 0) blue
  b[8 + 3 + 1] = 255;     // (1, 1) green
  HDC dc = CreateCompatibleDC(screen_);
  HGDIOBJ old = SelectObject(dc, sec);
  MemBitmap out(screen_, 2, 2);
  ASSERT_TRUE(BitBlt(out.dc, 0, 0, 2, 2, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(out.px(), (std::vector<COLORREF>{RGB(0, 0, 255), 0, 0, RGB(0, 255, 0)}));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{1, 0, 2, 1};
  FillRect(dc, &r, red);
  EXPECT_EQ(b[3 + 2], 255);  // (1, 0) red, written into the bits
  BITMAP info{};
  ASSERT_EQ(GetObjectW(sec, sizeof info, &info), (int)sizeof info);
  EXPECT_EQ(info.bmBitsPixel, 24);
  EXPECT_EQ(info.bmBits, bits);
  SelectObject(dc, old);
  DeleteObject(red);
  DeleteObject(sec);
  DeleteDC(dc);
}

LOGFONTW font(const char16_t* face, LONG height, LONG weight = 400) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
  return lf;
}

TEST_F(Drawing, TextMeasuresAreFixedNumbers) {
  MemBitmap m(screen_, 200, 40);
  struct Case {
    const char16_t* face;
    LONG height, weight;
    LONG cx, cy, ascent;
  } cases[] = {
      {u"Arial", -13, 400, 113, 15, 12},
      {u"Times New Roman", -16, 400, 140, 19, 15},
      {u"Arial", -13, 700, 126, 15, 12},
  };
  for (const Case& c : cases) {
    LOGFONTW lf = font(c.face, c.height, c.weight);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(m.dc, f);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(m.dc, u"Hamburgefonstiv", 15, &size));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(m.dc, &tm));
    EXPECT_EQ(size.cx, c.cx) << (const char*)c.face << " " << c.weight;
    EXPECT_EQ(size.cy, c.cy);
    EXPECT_EQ(tm.tmAscent, c.ascent);
    EXPECT_EQ(tm.tmHeight, size.cy);
    SelectObject(m.dc, old);
    DeleteObject(f);
  }
  // The text drawn is as wide as measured, and DrawTextW's DT_CALCRECT agrees.
  LOGFONTW lf = font(u"Arial", -13);
  HFONT f = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(m.dc, f);
  m.fill(RGB(255, 255, 255), RECT{0, 0, 200, 40});
  SetBkMode(m.dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(m.dc, 0, 0, u"Hamburgefonstiv", 15));
  auto px = m.px();
  int right = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (px[(size_t)y * 200 + x] != RGB(255, 255, 255)) right = std::max(right, x);
  EXPECT_GT(right, 100);
  EXPECT_LE(right, 113);
  RECT r{0, 0, 0, 0};
  EXPECT_EQ(DrawTextW(m.dc, u"Hamburgefonstiv", -1, &r, DT_CALCRECT | DT_NOPREFIX), 15);
  EXPECT_EQ(r.right, 113);
  SelectObject(m.dc, old);
  DeleteObject(f);
}

struct Seen {
  std::vector<std::u16string> names, full;
  std::vector<DWORD> types;
};
int CALLBACK collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) {
  auto* s = (Seen*)p;
  s->names.emplace_back(lf->lfFaceName);
  s->full.emplace_back(((const ENUMLOGFONTW*)lf)->elfFullName);
  s->types.push_back(type);
  return 1;
}

TEST_F(Drawing, EnumFontFamiliesListsTheTableInOrder) {
  const PlatFontFamily table[] = {{"Arial", PLAT_FONT_TRUETYPE, "DejaVu Sans", 0},
                                  {"Times New Roman", PLAT_FONT_TRUETYPE, "DejaVu Serif", 0},
                                  {"Symbol", PLAT_FONT_TRUETYPE, "DejaVu Sans", 2},
                                  {"@Arial", PLAT_FONT_TRUETYPE, "DejaVu Sans", 0},
                                  {"System", PLAT_FONT_RASTER, "DejaVu Sans", 0},
                                  {"Modern", PLAT_FONT_VECTOR, "DejaVu Sans", 255}};
  ASSERT_TRUE(plat_SetFontFamilies(table, 6));
  Seen s;
  EXPECT_EQ(EnumFontFamiliesW(screen_, nullptr, collect, (LPARAM)&s), 1);
  EXPECT_EQ(s.names, (std::vector<std::u16string>{u"Arial", u"Times New Roman", u"Symbol", u"@Arial",
                                                  u"System", u"Modern"}));
  EXPECT_EQ(s.types, (std::vector<DWORD>{TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE,
                                         TRUETYPE_FONTTYPE, RASTER_FONTTYPE, 0}));
  // One family: its styles with their full names.
  Seen one;
  EnumFontFamiliesW(screen_, u"times new roman", collect, (LPARAM)&one);
  EXPECT_EQ(one.full,
            (std::vector<std::u16string>{u"Times New Roman", u"Times New Roman Bold",
                                         u"Times New Roman Italic", u"Times New Roman Bold Italic"}));
  // The Ex form filters by character set; a callback answering 0 stops.
  LOGFONTW lf{};
  lf.lfCharSet = SYMBOL_CHARSET;
  Seen sym;
  EnumFontFamiliesExW(screen_, &lf, collect, (LPARAM)&sym, 0);
  EXPECT_EQ(sym.names, (std::vector<std::u16string>{u"Symbol"}));
  auto stop = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) -> int { return ++*(int*)p, 0; };
  int calls = 0;
  EXPECT_EQ(EnumFontFamiliesW(screen_, nullptr, stop, (LPARAM)&calls), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(EnumFontFamiliesW((HDC)(uintptr_t)0x1234, nullptr, collect, (LPARAM)&s), 0);
}

// ---- pictures from resources --------------------------------------------------------

void putFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}
template <class T>
void append(std::vector<uint8_t>& v, const T& x) {
  const auto* p = (const uint8_t*)&x;
  v.insert(v.end(), p, p + sizeof x);
}

// A 3 x 2 24-bit bitmap file: bottom row blue, green, red; top row white,
// black, magenta.
std::vector<uint8_t> bmpFile() {
  std::vector<uint8_t> v = {'B', 'M'};
  const uint32_t size = 14 + 40 + 2 * 12;
  append(v, size);
  append(v, (uint32_t)0);
  append(v, (uint32_t)54);
  append(v, BITMAPINFOHEADER{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0});
  const uint8_t rows[2][12] = {{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0},
                               {255, 255, 255, 0, 0, 0, 255, 0, 255, 0, 0, 0}};
  for (auto& r : rows) v.insert(v.end(), r, r + 12);
  return v;
}

// A 2 x 2 icon: colours in 4 bits (red, green / blue, white), mask with the
// top-right pixel transparent.
std::vector<uint8_t> icoFile() {
  std::vector<uint8_t> img;
  append(img, BITMAPINFOHEADER{40, 2, 4, 1, 4, BI_RGB, 0, 0, 0, 0, 0});
  for (int i = 0; i < 16; ++i) {
    RGBQUAD q{0, 0, 0, 0};
    if (i == 1) q = {0, 0, 255, 0};
    if (i == 2) q = {0, 255, 0, 0};
    if (i == 3) q = {255, 0, 0, 0};
    if (i == 4) q = {255, 255, 255, 0};
    append(img, q);
  }
  // Bottom row blue, white; top row red and, under the transparent mask
  // bit, black.
  const uint8_t colour[8] = {0x34, 0, 0, 0, 0x10, 0, 0, 0};
  img.insert(img.end(), colour, colour + 8);
  const uint8_t mask[8] = {0x00, 0, 0, 0, 0x40, 0, 0, 0};  // top row: second pixel transparent
  img.insert(img.end(), mask, mask + 8);
  std::vector<uint8_t> v = {0, 0, 1, 0, 1, 0};
  const uint8_t entry[8] = {2, 2, 16, 0, 1, 0, 4, 0};
  v.insert(v.end(), entry, entry + 8);
  append(v, (uint32_t)img.size());
  append(v, (uint32_t)22);
  v.insert(v.end(), img.begin(), img.end());
  return v;
}

TEST_F(Drawing, BitmapsAndIconsComeFromTheModulesResourcesWithTheirPixels) {
  putFile(root_ + "/pic.bmp", bmpFile());
  putFile(root_ + "/pic.ico", icoFile());
  HMODULE mod = loadTemplates("bitmaps: {373: pic.bmp}\nicons: {358: pic.ico}\n", "pics");
  ASSERT_NE(mod, nullptr);
  HBITMAP bm = LoadBitmapW(mod, MAKEINTRESOURCEW(373));
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(plat_PictureResourceNumber(bm), 373);
  const COLORREF W = RGB(255, 255, 255), M = RGB(255, 0, 255);
  EXPECT_EQ(pixels(screen_, bm, 3, 2),
            (std::vector<COLORREF>{W, 0, M, RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 0, 0)}));
  BITMAP info{};
  EXPECT_EQ(GetObjectW(bm, sizeof info, &info), (int)sizeof info);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  DeleteObject(bm);
  EXPECT_EQ(LoadBitmapW(mod, MAKEINTRESOURCEW(999)), nullptr);

  // The icon drawn over grey: the transparent pixel keeps the grey.
  HICON icon = LoadIconW(mod, MAKEINTRESOURCEW(358));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(plat_PictureResourceNumber(icon), 358);
  EXPECT_EQ(LoadIconW(mod, MAKEINTRESOURCEW(358)), icon);  // shared
  MemBitmap m(screen_, 2, 2);
  m.fill(RGB(128, 128, 128), RECT{0, 0, 2, 2});
  ASSERT_TRUE(DrawIconEx(m.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(m.px(), (std::vector<COLORREF>{RGB(255, 0, 0), RGB(128, 128, 128), RGB(0, 0, 255), W}));
  EXPECT_TRUE(DestroyIcon(icon));
  // A bitmap file through LoadImageW.
  HANDLE fromFile = LoadImageW(nullptr, u"C:\\test\\..\\..\\pic.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  EXPECT_EQ(fromFile, nullptr);  // no such file under C:
  std::filesystem::copy_file(root_ + "/pic.bmp", plat_HostPath("C:\\pic.bmp"));
  fromFile = LoadImageW(nullptr, u"C:\\pic.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(pixels(screen_, (HBITMAP)fromFile, 3, 2)[2], M);
  DeleteObject(fromFile);
}

// Headers are checked before any pixel is read: sizes, depths, colour
// counts and whole rows, in 64 bits.
TEST_F(Drawing, BadBitmapHeadersFailWithoutAPixelRead) {
  std::vector<uint8_t> good = bmpFile();
  struct Case {
    const char* what;
    void (*spoil)(BITMAPINFOHEADER&);
  } cases[] = {
      {"bit count 7", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
      {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
      {"huge", [](BITMAPINFOHEADER& h) { h.biWidth = 0x7FFFFFFF, h.biHeight = 0x7FFFFFFF; }},
      {"colours beyond the depth", [](BITMAPINFOHEADER& h) { h.biBitCount = 1, h.biClrUsed = 3; }},
      {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
      {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
      {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
      {"more rows than bytes", [](BITMAPINFOHEADER& h) { h.biHeight = 40; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    // The header follows the 14-byte file header, off its natural alignment.
    BITMAPINFOHEADER header;
    std::memcpy(&header, bad.data() + 14, sizeof header);
    c.spoil(header);
    std::memcpy(bad.data() + 14, &header, sizeof header);
    putFile(plat_HostPath("C:\\bad.bmp"), bad);
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\bad.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr) << c.what;
    // The packed form through StretchDIBits, handed no rows at all.
    MemBitmap m(screen_, 4, 4);
    // Handed over as an application holds it: on its natural alignment.
    std::vector<uint32_t> aligned((bad.size() - 14 + 3) / 4);
    std::memcpy(aligned.data(), bad.data() + 14, bad.size() - 14);
    const auto* info = (const BITMAPINFO*)aligned.data();
    if (std::string(c.what) != "more rows than bytes") {
      std::vector<uint8_t> rows(1 << 16);
      EXPECT_EQ(StretchDIBits(m.dc, 0, 0, 4, 4, 0, 0, 3, 2, rows.data(), info, DIB_RGB_COLORS, SRCCOPY), 0)
          << c.what;
    }
  }
}

// ---- pictures of windows -------------------------------------------------------------

const char* kDialog = R"(
dialogs:
  100:
    caption: "Test dialog"
    style: "WS_POPUP | WS_CAPTION | DS_MODALFRAME"
    rect: [0, 0, 220, 120]
    controls:
      - {id: 1001, class: EDIT, text: "abc", style: "WS_VISIBLE | WS_TABSTOP", rect: [10, 10, 80, 12]}
      - {id: 1002, class: BUTTON, text: "Check", style: "WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX", rect: [10, 26, 80, 12]}
      - {id: 1003, class: EDIT, text: "secret", style: "WS_VISIBLE | ES_PASSWORD", rect: [100, 10, 80, 12]}
      - {id: 1004, class: LISTBOX, style: "WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS", rect: [10, 42, 80, 40]}
      - {id: 1005, class: combobox, style: "WS_VISIBLE | CBS_DROPDOWNLIST", rect: [100, 26, 80, 60]}
      - {id: 1014, class: BUTTON, text: "Off", style: "WS_VISIBLE | WS_DISABLED", rect: [100, 60, 50, 14]}
      - {id: 1015, class: BUTTON, text: "Gone", style: "BS_PUSHBUTTON", rect: [150, 60, 50, 14]}
      - {id: 1016, class: STATIC, text: "", style: "WS_VISIBLE", rect: [160, 80, 30, 10]}
      - {id: 1, class: BUTTON, text: "OK", style: "WS_VISIBLE | BS_DEFPUSHBUTTON", rect: [100, 100, 50, 14]}
  200:
    caption: "First"
    style: "WS_CHILD | DS_CONTROL"
    rect: [0, 0, 200, 100]
    controls:
      - {id: 1002, class: BUTTON, text: "Check", style: "WS_VISIBLE | BS_AUTOCHECKBOX", rect: [10, 26, 80, 12]}
      - {id: 1004, class: LISTBOX, style: "WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS", rect: [10, 42, 80, 40]}
      - {id: 1014, class: BUTTON, text: "Off", style: "WS_VISIBLE | WS_DISABLED", rect: [100, 60, 50, 14]}
  201:
    caption: "Second"
    style: "WS_CHILD | DS_CONTROL"
    rect: [0, 0, 200, 100]
    controls:
      - {id: 2011, class: BUTTON, text: "Flag", style: "WS_VISIBLE | BS_AUTOCHECKBOX", rect: [10, 10, 80, 12]}
)";

constexpr COLORREF kLineColour = RGB(0, 160, 80);
int g_drawItems;

// A subclassed static that paints itself red.
LRESULT CALLBACK redProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_PAINT) return DefWindowProcW(h, m, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  HBRUSH b = CreateSolidBrush(RGB(200, 0, 0));
  FillRect(dc, &r, b);
  DeleteObject(b);
  EndPaint(h, &ps);
  return 0;
}

// Checks the box, fills the list and draws line 1 in a colour of its own.
INT_PTR CALLBACK pictureProc(HWND h, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    CheckDlgButton(h, 1002, BST_CHECKED);
    for (const char16_t* s : {u"alpha", u"beta", u"gamma"})
      SendDlgItemMessageW(h, 1004, LB_ADDSTRING, 0, (LPARAM)s);
    SendDlgItemMessageW(h, 1005, CB_ADDSTRING, 0, (LPARAM)u"choice");
    SendDlgItemMessageW(h, 1005, CB_SETCURSEL, 0, 0);
    if (HWND red = GetDlgItem(h, 1016)) SetWindowLongPtrW(red, GWLP_WNDPROC, (LONG_PTR)redProc);
    return TRUE;
  }
  if (m == WM_DRAWITEM) {
    auto* d = (DRAWITEMSTRUCT*)lp;
    if (d->CtlType != ODT_LISTBOX) return FALSE;
    ++g_drawItems;
    HBRUSH b = CreateSolidBrush(d->itemID == 1 ? kLineColour : RGB(255, 255, 255));
    FillRect(d->hDC, &d->rcItem, b);
    DeleteObject(b);
    return TRUE;
  }
  return FALSE;
}

// Where a control lies in the picture: its rectangle in the top window,
// whose picture has a frame when it has a caption.
RECT placeOf(HWND top, HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  POINT o{0, 0};
  ClientToScreen(top, &o);
  OffsetRect(&r, -o.x, -o.y);
  if ((GetWindowLongW(top, GWL_STYLE) & (WS_CAPTION | WS_CHILD)) == WS_CAPTION)
    OffsetRect(&r, PLAT_PICTURE_BORDER, PLAT_PICTURE_BORDER + PLAT_PICTURE_CAPTION);
  return r;
}

struct Looks {
  int tick = 0, grey = 0, black = 0, line = 0;
};

// Counts in the picture: dark pixels inside the check box, grey pixels of
// the disabled button's text (the grey text colour blended with the button
// face) and darker ones, and pixels of the owner-drawn line.
Looks look(const ombrtest::Picture& p, RECT check, RECT off, RECT list, int dy) {
  Looks l;
  const int top = (check.top + check.bottom - 13) / 2 + dy;
  for (int y = top + 2; y < top + 11; ++y)
    for (int x = check.left + 2; x < check.left + 11; ++x) l.tick += p.at(x, y) == 0;
  for (int y = off.top + dy + 2; y < off.bottom + dy - 2; ++y)
    for (int x = off.left + 2; x < off.right - 2; ++x) {
      const uint32_t v = p.at(x, y), r = v >> 16, g = v >> 8 & 255, b = v & 255;
      l.grey += r == g && g == b && r < 0xB0;
      l.black += r < 0x70;
    }
  for (int y = list.top + dy; y < list.bottom + dy; ++y)
    for (int x = list.left; x < list.right; ++x) l.line += p.at(x, y) == 0x00A050;
  return l;
}

TEST_F(Drawing, APictureOfTheDialogShowsTheCheckedBoxGreyTextAndTheOwnerDrawnLine) {
  HMODULE mod = loadTemplates(kDialog);
  ASSERT_NE(mod, nullptr);
  g_drawItems = 0;
  Looks checked, unchecked;
  int width = 0, red = 0, redArea = 0;
  plat_SetModalHandler([&](const PlatModal& m) {
    const std::string path = root_ + "/dialog.png";
    ASSERT_TRUE(plat_WriteWindowPicture(m.window, path.c_str()));
    ombrtest::Picture p;
    ASSERT_TRUE(ombrtest::readPng(path, p));
    width = p.width;
    HWND box = GetDlgItem(m.window, 1002);
    const RECT check = placeOf(m.window, box), off = placeOf(m.window, GetDlgItem(m.window, 1014)),
               list = placeOf(m.window, GetDlgItem(m.window, 1004));
    checked = look(p, check, off, list, 0);
    const RECT redRect = placeOf(m.window, GetDlgItem(m.window, 1016));
    redArea = (redRect.right - redRect.left) * (redRect.bottom - redRect.top);
    for (int y = redRect.top; y < redRect.bottom; ++y)
      for (int x = redRect.left; x < redRect.right; ++x) red += p.at(x, y) == 0xC80000;
    CheckDlgButton(m.window, 1002, BST_UNCHECKED);
    ASSERT_TRUE(plat_WriteWindowPicture(m.window, path.c_str()));
    ASSERT_TRUE(ombrtest::readPng(path, p));
    unchecked = look(p, check, off, list, 0);
    EXPECT_FALSE(plat_WriteWindowPicture(m.window, (root_ + "/no/such/folder/x.png").c_str()));
    EndDialog(m.window, IDOK);
  });
  EXPECT_EQ(DialogBoxParamW(mod, MAKEINTRESOURCEW(100), nullptr, pictureProc, 0), IDOK);
  plat_SetModalHandler(nullptr);
  // Without a font of its own the dialog has the system font's units; its
  // frame lies around it.
  EXPECT_EQ(width, 220 * 6 / 4 + 2 * PLAT_PICTURE_BORDER);
  EXPECT_GT(checked.tick, 8);
  EXPECT_EQ(unchecked.tick, 0);
  EXPECT_GT(checked.grey, 3);
  EXPECT_EQ(checked.black, 0);
  // Line 1 of the list: its whole row in the line's colour.
  EXPECT_GT(checked.line, 60 * 10);
  EXPECT_GE(g_drawItems, 6);
  // The subclassed control painted itself through BeginPaint.
  EXPECT_EQ(red, redArea);
  EXPECT_GT(redArea, 100);
}

// With OMBR_UI_PICTURES set, each dialog a test shows is written as a
// picture with its dump; without it nothing is written.
TEST_F(Drawing, TheRecordingHelperWritesEachShownDialogOnlyWhenAsked) {
  HMODULE mod = loadTemplates(kDialog);
  ASSERT_NE(mod, nullptr);
  const std::string dir = root_ + "/pictures";
  const char* given = std::getenv("OMBR_UI_PICTURES");
  const std::string before = given ? given : "";
  plat_SetModalHandler([](const PlatModal& m) { EndDialog(m.window, IDOK); });
  ombrtest::stopRecordingPictures();
  unsetenv("OMBR_UI_PICTURES");
  ombrtest::recordPictures("off");
  DialogBoxParamW(mod, MAKEINTRESOURCEW(100), nullptr, pictureProc, 0);
  EXPECT_FALSE(std::filesystem::exists(dir));
  setenv("OMBR_UI_PICTURES", dir.c_str(), 1);
  ombrtest::recordPictures("Suite.on");
  DialogBoxParamW(mod, MAKEINTRESOURCEW(100), nullptr, pictureProc, 0);
  ombrtest::stopRecordingPictures();
  if (given)
    setenv("OMBR_UI_PICTURES", before.c_str(), 1);
  else
    unsetenv("OMBR_UI_PICTURES");
  plat_SetModalHandler(nullptr);
  ombrtest::Picture p;
  EXPECT_TRUE(ombrtest::readPng(dir + "/Suite_on-1.png", p));
  EXPECT_EQ(p.width, 220 * 6 / 4 + 2 * PLAT_PICTURE_BORDER);
  std::ifstream dump(dir + "/Suite_on-1.dump");
  std::string first;
  std::getline(dump, first);
  EXPECT_EQ(first, "#32770 \"Test dialog\" template=100");
}

TEST_F(Drawing, APictureOfTheTwoPageSheetShowsTheTabsAndThePage) {
  HMODULE mod = loadTemplates(kDialog);
  ASSERT_NE(mod, nullptr);
  PROPSHEETPAGEW psp[2] = {};
  for (int i = 0; i < 2; ++i) {
    psp[i].dwSize = 48;
    psp[i].hInstance = mod;
    psp[i].pszTemplate = MAKEINTRESOURCEW(200 + i);
    psp[i].pfnDlgProc = pictureProc;
  }
  PROPSHEETHEADERW h{};
  h.dwSize = 52;
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.pszCaption = u"Printer";
  h.nPages = 2;
  h.ppsp = psp;
  Looks seen;
  plat_SetModalHandler([&](const PlatModal& m) {
    const std::string path = root_ + "/sheet.png";
    ASSERT_TRUE(plat_WriteWindowPicture(m.window, path.c_str()));
    ombrtest::Picture p;
    ASSERT_TRUE(ombrtest::readPng(path, p));
    HWND page = plat_SheetPage(m.window, 0);
    // The pages sit below the tabs in the picture, within the frame.
    RECT client;
    GetClientRect(m.window, &client);
    const int tabs = p.height - client.bottom - 2 * PLAT_PICTURE_BORDER - PLAT_PICTURE_CAPTION;
    EXPECT_GT(tabs, 10);
    seen = look(p, placeOf(m.window, GetDlgItem(page, 1002)), placeOf(m.window, GetDlgItem(page, 1014)),
                placeOf(m.window, GetDlgItem(page, 1004)), tabs);
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  PropertySheetW(&h);
  plat_SetModalHandler(nullptr);
  EXPECT_GT(seen.tick, 8);
  EXPECT_GT(seen.grey, 3);
  EXPECT_GT(seen.line, 60 * 10);
}

const char* kFontDialogs = R"(
dialogs:
  102:
    caption: "Font dialog"
    style: "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT"
    font: {name: "MS Shell Dlg", size: 8}
    rect: [0, 0, 160, 60]
    controls:
      - {id: 1101, class: STATIC, text: "Label", style: "WS_VISIBLE", rect: [10, 10, 100, 10]}
  103:
    caption: "Texts"
    style: "WS_POPUP | WS_CAPTION | DS_SETFONT"
    font: {name: "MS Shell Dlg", size: 8}
    rect: [0, 0, 200, 160]
    controls:
      - {id: 1201, class: STATIC, text: "A label far too long for its room", style: "WS_VISIBLE", rect: [10, 10, 30, 8]}
      - {id: 1202, class: STATIC, text: "Fits", style: "WS_VISIBLE", rect: [10, 22, 100, 8]}
      - {id: 1203, class: BUTTON, text: "A check box with a long title", style: "WS_VISIBLE | BS_AUTOCHECKBOX", rect: [10, 34, 40, 10]}
      - {id: 1204, class: BUTTON, text: "Push", style: "WS_VISIBLE | BS_PUSHBUTTON", rect: [10, 46, 50, 14]}
      - {id: 1205, class: LISTBOX, style: "WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS", rect: [10, 64, 40, 30]}
      - {id: 1206, class: STATIC, text: "alpha beta gamma delta", style: "WS_VISIBLE", rect: [110, 10, 50, 20]}
      - {id: 1207, class: STATIC, text: "alpha beta gamma delta", style: "WS_VISIBLE", rect: [110, 34, 50, 8]}
      - {id: 1208, class: LISTBOX, style: "WS_VISIBLE | LBS_USETABSTOPS", rect: [110, 64, 80, 30]}
      - {id: 1209, class: STATIC, text: "Hidden and far too long for its room", style: "SS_LEFT", rect: [10, 100, 20, 8]}
)";

// The long line of the owner-drawn list, drawn from the item's left edge.
INT_PTR CALLBACK textsProc(HWND h, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    SendDlgItemMessageW(h, 1205, LB_ADDSTRING, 0, (LPARAM)u"a line longer than the list is wide");
    SendDlgItemMessageW(h, 1208, LB_ADDSTRING, 0, (LPARAM)u"a\tb");
    return TRUE;
  }
  if (m == WM_DRAWITEM) {
    auto* d = (DRAWITEMSTRUCT*)lp;
    const std::u16string line = u"a line longer than the list is wide";
    TextOutW(d->hDC, d->rcItem.left + 2, d->rcItem.top, line.c_str(), (int)line.size());
    return TRUE;
  }
  return FALSE;
}

// A dialog whose template names a font is laid out in that font's units, as
// Windows computes them (the average width of the 52 Latin letters and the
// cell height), shows its texts in it and keeps it while it lives; its
// picture has the frame and the caption bar with its title.
TEST_F(Drawing, ADialogIsLaidOutInItsFontsUnitsAndShowsItsCaption) {
  HMODULE mod = loadTemplates(kFontDialogs);
  ASSERT_NE(mod, nullptr);
  const size_t objects = plat_OpenGdiObjects();
  HWND dlg = CreateDialogParamW(mod, MAKEINTRESOURCEW(102), nullptr, textsProc, 0);
  ASSERT_NE(dlg, nullptr);
  HWND label = GetDlgItem(dlg, 1101);
  HFONT font = (HFONT)SendMessageW(dlg, WM_GETFONT, 0, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ((HFONT)SendMessageW(label, WM_GETFONT, 0, 0), font);
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), (int)sizeof lf);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg");
  EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 pixels per inch
  // The units measured with the font on a device context of its own.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE letters{};
  ASSERT_TRUE(
      GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters));
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  SelectObject(dc, old);
  DeleteDC(dc);
  const int unitX = (letters.cx / 26 + 1) / 2, unitY = tm.tmHeight;
  RECT units{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dlg, &units));
  EXPECT_EQ(units.right, unitX);
  EXPECT_EQ(units.bottom, unitY);
  RECT r;
  GetClientRect(label, &r);
  // Each edge is turned into pixels on its own.
  EXPECT_EQ(r.right, MulDiv(110, unitX, 4) - MulDiv(10, unitX, 4));
  EXPECT_EQ(r.bottom, MulDiv(20, unitY, 8) - MulDiv(10, unitY, 8));
  GetClientRect(dlg, &r);
  EXPECT_EQ(r.right, MulDiv(160, unitX, 4));

  // The caption bar starts in the active caption colour and shows the title.
  const std::string path = root_ + "/font.png";
  ASSERT_TRUE(plat_WriteWindowPicture(dlg, path.c_str()));
  ombrtest::Picture p;
  ASSERT_TRUE(ombrtest::readPng(path, p));
  EXPECT_EQ(p.width, r.right + 2 * PLAT_PICTURE_BORDER);
  EXPECT_EQ(p.height, r.bottom + 2 * PLAT_PICTURE_BORDER + PLAT_PICTURE_CAPTION);
  const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
  EXPECT_EQ(p.at(PLAT_PICTURE_BORDER, PLAT_PICTURE_BORDER + 1),
            (uint32_t)((caption & 0xFF) << 16 | (caption & 0xFF00) | (caption >> 16 & 0xFF)));
  int title = 0;
  for (int y = PLAT_PICTURE_BORDER; y < PLAT_PICTURE_BORDER + PLAT_PICTURE_CAPTION; ++y)
    for (int x = PLAT_PICTURE_BORDER; x < p.width / 2; ++x) title += p.at(x, y) == 0xFFFFFF;
  EXPECT_GT(title, 20);
  DestroyWindow(dlg);
  // The dialog's font went with it.
  EXPECT_EQ(plat_OpenGdiObjects(), objects);
}

// The dump marks what shows its text cut: the desktop's own controls and
// what an owner draws for them; hidden windows and lines that fit, or wrap
// within their room, are not marked.
TEST_F(Drawing, ADumpMarksTheTextsThatDoNotFit) {
  HMODULE mod = loadTemplates(kFontDialogs);
  ASSERT_NE(mod, nullptr);
  HWND dlg = CreateDialogParamW(mod, MAKEINTRESOURCEW(103), nullptr, textsProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  const std::string dump = plat_DumpWindow(dlg);
  DestroyWindow(dlg);
  const struct {
    int id;
    bool clipped;
  } cases[] = {{1201, true},  {1202, false}, {1203, true},  {1204, false}, {1205, true},
               {1206, false}, {1207, true},  {1208, false}, {1209, false}};
  for (const auto& c : cases) {
    const size_t at = dump.find("\n  " + std::to_string(c.id) + " ");
    ASSERT_NE(at, std::string::npos) << c.id << "\n" << dump;
    const std::string line = dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
    EXPECT_EQ(line.size() > 8 && line.compare(line.size() - 8, 8, " clipped") == 0, c.clipped) << line;
  }
}

}  // namespace
