// GDI objects, regions and the state of a device context: what is refused,
// what selection and deletion do, how regions combine.
#include <gtest/gtest.h>

#include <vector>

#include "plat/control.h"
#include "plat/win.h"

namespace {

TEST(GdiObjects, StockObjectsAreNeverDeletedAndNotCounted) {
  const size_t before = plat_OpenGdiObjects();
  for (int i : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                DEFAULT_PALETTE}) {
    HGDIOBJ o = GetStockObject(i);
    ASSERT_NE(o, nullptr) << i;
    EXPECT_TRUE(DeleteObject(o)) << i;
    EXPECT_EQ(GetStockObject(i), o) << i;
    EXPECT_NE(GetObjectType(o), 0u) << i;
  }
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(plat_OpenGdiObjects(), before);
}

TEST(GdiObjects, PensKeepWhatTheyWereMadeWith) {
  const size_t before = plat_OpenGdiObjects();
  HPEN thin = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
  LOGPEN lp{};
  ASSERT_EQ(GetObjectW(thin, sizeof lp, &lp), (int)sizeof lp);
  EXPECT_EQ(lp.lopnStyle, (UINT)PS_DASH);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  EXPECT_EQ(GetObjectType(thin), (DWORD)OBJ_PEN);
  // A wide pen is a solid geometric one.
  HPEN wide = CreatePen(PS_DASH, 5, 0);
  ASSERT_EQ(GetObjectW(wide, sizeof lp, &lp), (int)sizeof lp);
  EXPECT_EQ(lp.lopnStyle, (UINT)(PS_GEOMETRIC | PS_SOLID));
  EXPECT_EQ(lp.lopnWidth.x, 5);

  LOGBRUSH solid{BS_SOLID, RGB(9, 8, 7), 0};
  const DWORD dashes[] = {30, 10, 5, 10};
  HPEN user =
      ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 12, &solid, 4, dashes);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(GetObjectType(user), (DWORD)OBJ_EXTPEN);
  std::vector<BYTE> buf(GetObjectW(user, 0, nullptr));
  ASSERT_EQ(buf.size(), offsetof(EXTLOGPEN, elpStyleEntry) + 16);
  ASSERT_EQ(GetObjectW(user, (int)buf.size(), buf.data()), (int)buf.size());
  auto* e = (EXTLOGPEN*)buf.data();
  EXPECT_EQ(e->elpWidth, 12u);
  EXPECT_EQ(e->elpNumEntries, 4u);
  EXPECT_EQ(e->elpStyleEntry[2], 5u);

  struct Bad {
    DWORD style, width;
    LOGBRUSH brush;
    DWORD count;
    const DWORD* styles;
  };
  const DWORD zeros[] = {0, 0};
  const Bad bad[] = {
      {PS_COSMETIC | PS_SOLID, 3, solid, 0, nullptr},                         // cosmetic pens are one pixel
      {PS_COSMETIC | PS_SOLID, 1, {BS_HATCHED, 0, HS_CROSS}, 0, nullptr},     // with a solid brush
      {PS_GEOMETRIC | PS_ALTERNATE, 4, solid, 0, nullptr},                    // alternate is cosmetic only
      {PS_GEOMETRIC | PS_USERSTYLE, 4, solid, 0, nullptr},                    // a user style needs entries
      {PS_GEOMETRIC | PS_USERSTYLE, 4, solid, 2, zeros},                      // not all zero
      {PS_GEOMETRIC | PS_SOLID, 4, solid, 2, dashes},                         // entries only for user styles
      {PS_GEOMETRIC | PS_SOLID, 4, {BS_HATCHED, 0, HS_DDI_MAX}, 0, nullptr},  // no such hatch
      {PS_GEOMETRIC | 0x300, 4, solid, 0, nullptr},                           // no such end cap
      {PS_GEOMETRIC | 0x3000, 4, solid, 0, nullptr},                          // no such join
  };
  for (const Bad& b : bad) {
    SetLastError(0);
    EXPECT_EQ(ExtCreatePen(b.style, b.width, &b.brush, b.count, b.styles), nullptr) << std::hex << b.style;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  for (HGDIOBJ o : {(HGDIOBJ)thin, (HGDIOBJ)wide, (HGDIOBJ)user}) EXPECT_TRUE(DeleteObject(o));
  EXPECT_EQ(plat_OpenGdiObjects(), before);
}

TEST(GdiObjects, BrushesAndTheirChecks) {
  const size_t before = plat_OpenGdiObjects();
  EXPECT_EQ(CreateHatchBrush(HS_DDI_MAX, 0), nullptr);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255));
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(hatch, sizeof lb, &lb), (int)sizeof lb);
  EXPECT_EQ(lb.lbStyle, (UINT)BS_HATCHED);
  EXPECT_EQ(lb.lbHatch, (ULONG_PTR)HS_DIAGCROSS);

  // An 8 x 8 one-bit pattern: header, two colours, eight rows of 4 bytes.
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 8 + 32, 0);
  auto* h = (BITMAPINFOHEADER*)dib.data();
  *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, 8, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
  HBRUSH pattern = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
  ASSERT_NE(pattern, nullptr);
  // A header that does not add up is refused before any pixel is read.
  for (auto spoil :
       {+[](BITMAPINFOHEADER* x) { x->biBitCount = 3; }, +[](BITMAPINFOHEADER* x) { x->biClrUsed = 3; },
        +[](BITMAPINFOHEADER* x) { x->biWidth = -8; }, +[](BITMAPINFOHEADER* x) { x->biCompression = 1; },
        +[](BITMAPINFOHEADER* x) { x->biWidth = 1000; }, +[](BITMAPINFOHEADER* x) { x->biSizeImage = 31; }}) {
    BITMAPINFOHEADER keep = *h;
    spoil(h);
    EXPECT_EQ(CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS), nullptr);
    *h = keep;
  }
  EXPECT_EQ(CreateDIBPatternBrushPt(dib.data(), DIB_PAL_COLORS), nullptr);
  EXPECT_TRUE(DeleteObject(hatch));
  EXPECT_TRUE(DeleteObject(pattern));
  EXPECT_EQ(plat_OpenGdiObjects(), before);
}

TEST(GdiObjects, HandlesOfAnotherKindOrDeletedAreRefused) {
  HDC dc = GetDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  const LOGFONTW lf{};
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_TRUE(DeleteObject(font));
  SetLastError(0);
  EXPECT_EQ(SelectObject(dc, font), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DeleteObject(font));
  // A brush is no context, a context no object to delete.
  EXPECT_EQ(SetBkMode((HDC)brush, TRANSPARENT), 0);
  EXPECT_FALSE(DeleteObject(dc));
  EXPECT_EQ(GetObjectW(dc, 0, nullptr), 0);
  EXPECT_EQ(SelectObject(dc, (HGDIOBJ)(uintptr_t)0x7FFFFFF0), nullptr);
  EXPECT_EQ(SelectObject(dc, (HGDIOBJ)(uintptr_t)0x123456789ull), nullptr);
  EXPECT_FALSE(DeleteDC(dc));  // a display context goes with ReleaseDC
  // Selected objects stay until they are selected out.
  HGDIOBJ old = SelectObject(dc, brush);
  EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(dc, old), brush);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
}

TEST(GdiState, SaveAndRestoreKeepTheWholeState) {
  HDC dc = GetDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 255, 0));
  SelectObject(dc, pen);
  SetTextColor(dc, RGB(1, 1, 1));
  SetBkMode(dc, TRANSPARENT);
  SetViewportOrgEx(dc, 10, 20, nullptr);
  IntersectClipRect(dc, 0, 0, 50, 50);
  ASSERT_EQ(SaveDC(dc), 1);
  SelectObject(dc, GetStockObject(NULL_PEN));
  SetTextColor(dc, RGB(2, 2, 2));
  SetBkMode(dc, OPAQUE);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SelectClipRgn(dc, nullptr);
  ASSERT_EQ(SaveDC(dc), 2);
  SetROP2(dc, R2_XORPEN);
  EXPECT_FALSE(RestoreDC(dc, 3));
  EXPECT_FALSE(RestoreDC(dc, 0));
  ASSERT_TRUE(RestoreDC(dc, -2));  // back to level 1, both dropped
  EXPECT_FALSE(RestoreDC(dc, 1));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 1, 1));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  POINT org{};
  GetViewportOrgEx(dc, &org);
  EXPECT_EQ(org.x, 10);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 50);
  // Only MM_TEXT is kept; bad modes and mixes are refused.
  EXPECT_EQ(SetMapMode(dc, 2), 0);
  EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
  EXPECT_EQ(SetROP2(dc, 17), 0);
  EXPECT_EQ(SetBkMode(dc, 3), 0);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));
  ReleaseDC(nullptr, dc);
}

std::vector<RECT> rectsOf(HRGN r) {
  // Walk the region's pixels by its box: enough for the small cases here.
  std::vector<RECT> out;
  RECT box{};
  GetRgnBox(r, &box);
  for (LONG y = box.top; y < box.bottom; ++y)
    for (LONG x = box.left; x < box.right; ++x)
      if (PtInRegion(r, x, y)) out.push_back(RECT{x, y, x + 1, y + 1});
  return out;
}

TEST(GdiRegions, CombinationsAndPolygons) {
  const size_t before = plat_OpenGdiObjects();
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode, result;
    size_t pixels;
  };
  for (Case c :
       {Case{RGN_AND, SIMPLEREGION, 25}, Case{RGN_OR, COMPLEXREGION, 175}, Case{RGN_XOR, COMPLEXREGION, 150},
        Case{RGN_DIFF, COMPLEXREGION, 75}, Case{RGN_COPY, SIMPLEREGION, 100}}) {
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.result) << c.mode;
    EXPECT_EQ(rectsOf(out).size(), c.pixels) << c.mode;
  }
  EXPECT_EQ(CombineRgn(out, a, (HRGN)GetStockObject(WHITE_BRUSH), RGN_AND), RGN_ERROR);
  // Two disjoint pieces stay two; touching ones merge into one rectangle.
  HRGN c = CreateRectRgn(0, 10, 10, 20);
  EXPECT_EQ(CombineRgn(out, a, c, RGN_OR), SIMPLEREGION);
  RECT box{};
  EXPECT_EQ(GetRgnBox(out, &box), SIMPLEREGION);
  EXPECT_EQ(box.bottom, 20);

  // A triangle: pixel centres inside it.
  const POINT tri[] = {{0, 0}, {8, 0}, {0, 8}};
  HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(t, 0, 0));
  EXPECT_TRUE(PtInRegion(t, 6, 0));
  EXPECT_FALSE(PtInRegion(t, 7, 1));
  EXPECT_EQ(rectsOf(t).size(), 28u);  // 7 + 6 + ... + 1 pixel centres
  // A self-overlapping star: the centre is out with ALTERNATE, in with WINDING.
  const POINT star[] = {{50, 0}, {80, 100}, {0, 35}, {100, 35}, {20, 100}};
  HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
  EXPECT_FALSE(PtInRegion(alt, 50, 50));
  EXPECT_TRUE(PtInRegion(wind, 50, 50));
  EXPECT_TRUE(PtInRegion(alt, 50, 10));
  EXPECT_EQ(CreatePolygonRgn(star, 2, WINDING), nullptr);
  EXPECT_EQ(CreatePolygonRgn(star, 5, 3), nullptr);
  // Far out of any page: bounded, no crash.
  const POINT huge[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  HRGN h = CreatePolygonRgn(huge, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(h, 0, 0));
  EXPECT_EQ(OffsetRgn(a, 100, 100), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(a, 100, 100));
  for (HRGN r : {a, b, c, out, t, alt, wind, h}) EXPECT_TRUE(DeleteObject(r));
  EXPECT_EQ(plat_OpenGdiObjects(), before);
}

}  // namespace
