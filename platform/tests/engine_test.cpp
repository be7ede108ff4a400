// The graphics-engine stand-in: surfaces of every format, blits, palettes,
// brushes realized through a driver, translations, clips, paths, transforms.
#include "plat/engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/engine_build.h"
#include "plat/error.h"

namespace {

// One parameter set for the layout test. The bits per pixel are given beside the format so that
// the test can work out the row length itself instead of asking the engine.
struct BitmapCase {
  ULONG format;
  ULONG bpp;
  bool topDown;
};

class EngineBitmap : public ::testing::TestWithParam<BitmapCase> {};

// A bitmap's scan lines are padded to 32 bits, and its first scan line is
// the top row whichever way the rows are stored.
TEST_P(EngineBitmap, LayoutAndCopyRoundTrip) {
  const BitmapCase c = GetParam();
  size_t before = plat_EngLiveObjects();
  HBITMAP hb = EngCreateBitmap(SIZEL{5, 3}, 0, c.format, c.topDown ? BMF_TOPDOWN : 0, nullptr);
  ASSERT_NE(hb, nullptr);
  SURFOBJ* so = EngLockSurface((HSURF)hb);
  ASSERT_NE(so, nullptr);
  // Five pixels at 1 bit need 5 bits and round up to 4 bytes. At 24 bits they need 120 bits, which
  // round up to 128, or 16 bytes.
  LONG row = (LONG)(((5 * c.bpp + 31) / 32) * 4);
  EXPECT_EQ(so->iType, STYPE_BITMAP);
  EXPECT_EQ(so->cjBits, (ULONG)(row * 3));
  EXPECT_EQ(so->lDelta, c.topDown ? row : -row);
  // In a bottom-up bitmap the top row is stored last, two rows past the start of the three, and a
  // negative lDelta steps from it to the next row down.
  EXPECT_EQ(so->pvScan0, c.topDown ? so->pvBits : (BYTE*)so->pvBits + 2 * row);

  // Erase the middle pixel of the top row to the highest colour of the format.
  ULONG top = c.bpp == 32 ? 0xFFFFFFFFu : ((1u << c.bpp) - 1);
  // Right and bottom are exclusive, so this rectangle covers the single pixel at column 2, row 0.
  RECTL one{2, 0, 3, 1};
  ASSERT_TRUE(EngEraseSurface(so, &one, top));

  // Copy it into a second bitmap of the other row order, one row down.
  HBITMAP hb2 = EngCreateBitmap(SIZEL{5, 3}, 0, c.format, c.topDown ? 0 : BMF_TOPDOWN, nullptr);
  SURFOBJ* so2 = EngLockSurface((HSURF)hb2);
  RECTL dst{0, 1, 5, 2};
  POINTL src{0, 0};
  ASSERT_TRUE(EngCopyBits(so2, so, nullptr, nullptr, &dst, &src));
  // Adding lDelta to pvScan0 reaches the second row from the top in either row order, so the
  // checks need no case for it.
  const BYTE* r1 = (const BYTE*)so2->pvScan0 + so2->lDelta;
  const BYTE* r0 = (const BYTE*)so2->pvScan0;
  // The copied pixel is set and nothing else is.
  std::vector<BYTE> expect((size_t)row, 0);
  // Pixels fill a byte from its high bit. At 1 bit per pixel, column 2 is mask 0x20 of byte 0; at
  // 4 bits it is the high half of byte 1.
  size_t bit = 2 * c.bpp;
  for (size_t b = bit; b < bit + c.bpp; ++b) expect[b / 8] |= (BYTE)(0x80 >> (b % 8));
  // From 8 bits up a pixel is made of whole bytes: at 24 bits, column 2 takes bytes 6 to 8.
  if (c.bpp >= 8) {
    std::fill(expect.begin(), expect.end(), 0);
    std::fill(expect.begin() + (ptrdiff_t)(2 * c.bpp / 8), expect.begin() + (ptrdiff_t)(3 * c.bpp / 8), 0xFF);
  }
  // The comparison covers the whole row with its padding, so the copy must not write past the
  // fifth pixel.
  EXPECT_EQ(0, memcmp(r1, expect.data(), (size_t)row));
  std::vector<BYTE> zero((size_t)row, 0);
  EXPECT_EQ(0, memcmp(r0, zero.data(), (size_t)row));

  EngUnlockSurface(so);
  EngUnlockSurface(so2);
  EXPECT_TRUE(EngDeleteSurface((HSURF)hb));
  EXPECT_TRUE(EngDeleteSurface((HSURF)hb2));
  // A handle that was already deleted is refused, and the live count below shows that nothing was
  // released twice or left behind.
  EXPECT_FALSE(EngDeleteSurface((HSURF)hb));
  EXPECT_EQ(plat_EngLiveObjects(), before);
}

// The second bitmap in the test always has the opposite row order, so each format is exercised
// both top-down and bottom-up although it is listed once.
INSTANTIATE_TEST_SUITE_P(Formats, EngineBitmap,
                         ::testing::Values(BitmapCase{BMF_1BPP, 1, true}, BitmapCase{BMF_4BPP, 4, false},
                                           BitmapCase{BMF_8BPP, 8, true}, BitmapCase{BMF_16BPP, 16, false},
                                           BitmapCase{BMF_24BPP, 24, true},
                                           BitmapCase{BMF_32BPP, 32, false}));

TEST(Engine, BitmapRefusesBadFormatAndSize) {
  EXPECT_EQ(EngCreateBitmap(SIZEL{4, 4}, 0, 7, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap(SIZEL{0, 4}, 0, BMF_8BPP, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{-1, 4}, BMF_24BPP), nullptr);
}

TEST(Engine, DeviceSurfaceRecordsDrawingAndTakesHooks) {
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT4, 0, nullptr};
  HDEV hdev = plat_EngCreateDevice(&ded);
  ASSERT_NE(hdev, nullptr);
  plat_EngSetDevicePdev(hdev, (DHPDEV)0x1234);
  HSURF hs = EngCreateDeviceSurface((DHSURF)0x1234, SIZEL{100, 200}, BMF_24BPP);
  ASSERT_NE(hs, nullptr);
  // The handle must fit in 32 bits even when pointers are wider.
  EXPECT_LE((uintptr_t)hs, 0xFFFFFFFFu);
  ASSERT_TRUE(EngAssociateSurface(hs, hdev, HOOK_BITBLT | HOOK_TEXTOUT));
  EXPECT_EQ(plat_EngSurfaceHooks(hs), (FLONG)(HOOK_BITBLT | HOOK_TEXTOUT));
  SURFOBJ* so = EngLockSurface(hs);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhpdev, (DHPDEV)0x1234);
  // A device surface has no pixels the engine could change, so drawing on it is checked through
  // the recorded calls instead.
  EXPECT_EQ(so->pvBits, nullptr);
  RECTL rc{10, 20, 30, 40};
  BRUSHOBJ* bo = plat_EngCreateSolidBrush(0, 0);
  // ROP 0xF0F0 copies the pattern alone, so the call needs neither a source surface nor a source
  // point.
  EXPECT_TRUE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &rc, nullptr, nullptr, bo, nullptr, 0xF0F0));
  auto calls = plat_EngRecordedCalls(hs);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "EngBitBlt");
  EXPECT_EQ(calls[0].rclTarget.right, 30);
  EXPECT_EQ(calls[0].rop4, 0xF0F0u);
  EngUnlockSurface(so);
  plat_EngDeleteBrush(bo);
  // A device handle that was never created is refused.
  EXPECT_FALSE(EngAssociateSurface(hs, (HDEV)0x99, 0));
  EngDeleteSurface(hs);
  plat_EngDeleteDevice(hdev);
}

TEST(Engine, BitBltAppliesRopBrushClipAndTranslation) {
  HBITMAP hd = EngCreateBitmap(SIZEL{4, 2}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  HBITMAP hs = EngCreateBitmap(SIZEL{4, 2}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* d = EngLockSurface((HSURF)hd);
  SURFOBJ* s = EngLockSurface((HSURF)hs);
  BYTE* sp = (BYTE*)s->pvScan0;
  // The top source row holds 0 to 3 and the second row 4 to 7, so each result shows which pixel it
  // came from.
  for (int i = 0; i < 4; ++i) sp[i] = (BYTE)i, sp[s->lDelta + i] = (BYTE)(i + 4);
  ULONG table[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  XLATEOBJ* xo = plat_EngCreateXlateTable(table, 8, nullptr, 0);
  // The clip leaves only columns 1 and 2. Source values 1 and 2 come out of the table as 11 and
  // 12, while columns 0 and 3 keep their initial zero.
  RECTL clipRc{1, 0, 3, 2};
  CLIPOBJ* co = plat_EngCreateClipRect(&clipRc);
  RECTL all{0, 0, 4, 2};
  POINTL org{0, 0};
  ASSERT_TRUE(EngBitBlt(d, s, nullptr, co, xo, &all, &org, nullptr, nullptr, nullptr, 0xCCCC));
  const BYTE* dp = (const BYTE*)d->pvScan0;
  EXPECT_EQ(dp[0], 0);
  EXPECT_EQ(dp[1], 11);
  EXPECT_EQ(dp[2], 12);
  EXPECT_EQ(dp[3], 0);
  // Row 1, column 1 holds 5 in the source, which the table turns into 15.
  EXPECT_EQ(dp[d->lDelta + 1], 15);
  // Pattern XOR destination (0x5A) with a solid brush of 0xFF.
  BRUSHOBJ* bo = plat_EngCreateSolidBrush(0xFF, 0xFFFFFF);
  ASSERT_TRUE(EngBitBlt(d, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, bo, nullptr, 0x5A5A));
  EXPECT_EQ(dp[0], 0xFF);
  // XOR with 0xFF inverts the 11 left by the first blit, giving 0xF4. The cast is needed because
  // ~11 is a negative int.
  EXPECT_EQ(dp[1], (BYTE)~11);
  // A source ROP without a source fails.
  EXPECT_FALSE(EngBitBlt(d, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, bo, nullptr, 0xCCCC));
  // A stretch doubles the source columns.
  HBITMAP hw = EngCreateBitmap(SIZEL{8, 1}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* w = EngLockSurface((HSURF)hw);
  RECTL wide{0, 0, 8, 1}, srcRc{0, 0, 4, 1};
  ASSERT_TRUE(
      EngStretchBlt(w, s, nullptr, nullptr, nullptr, nullptr, nullptr, &wide, &srcRc, nullptr, COLORONCOLOR));
  const BYTE* wp = (const BYTE*)w->pvScan0;
  // No translation is passed this time, so the raw source values appear, each one twice.
  EXPECT_EQ(std::vector<BYTE>(wp, wp + 8), (std::vector<BYTE>{0, 0, 1, 1, 2, 2, 3, 3}));
  plat_EngDeleteBrush(bo);
  plat_EngDeleteClip(co);
  plat_EngDeleteXlate(xo);
  for (SURFOBJ* so : {d, s, w}) {
    // The handle is read before the unlock, since the surface object may not be used afterwards.
    HSURF h = so->hsurf;
    EngUnlockSurface(so);
    EngDeleteSurface(h);
  }
}

TEST(Engine, PalettesKeepModeAndColours) {
  ULONG cols[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  HPALETTE p = EngCreatePalette(PAL_INDEXED, 3, cols, 0, 0, 0);
  ASSERT_NE(p, nullptr);
  // A BGR palette is described by its mode alone and takes no colour list.
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ASSERT_NE(bgr, nullptr);
  ULONG mode = 0;
  std::vector<ULONG> got;
  ASSERT_TRUE(plat_EngPaletteInfo(p, &mode, &got));
  EXPECT_EQ(mode, (ULONG)PAL_INDEXED);
  EXPECT_EQ(got, (std::vector<ULONG>{0x0000FF, 0x00FF00, 0xFF0000}));
  EXPECT_EQ(EngCreatePalette(0x80, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_TRUE(EngDeletePalette(p));
  EXPECT_TRUE(EngDeletePalette(bgr));
  EXPECT_FALSE(EngDeletePalette(p));
}

TEST(Engine, TranslationsIdentityTableAndMasks) {
  XLATEOBJ* id = plat_EngCreateXlateIdentity();
  EXPECT_EQ(id->flXlate & XO_TRIVIAL, (FLONG)XO_TRIVIAL);
  EXPECT_EQ(XLATEOBJ_iXlate(id, 0x123456), 0x123456u);
  // An identity translation has no palette to hand out, so the count is zero.
  EXPECT_EQ(XLATEOBJ_cGetPalette(id, XO_SRCPALETTE, 0, nullptr), 0u);

  ULONG table[2] = {0x000000, 0xFFFFFF};
  XLATEOBJ* tb = plat_EngCreateXlateTable(table, 2, nullptr, 0);
  EXPECT_EQ(tb->cEntries, 2u);
  EXPECT_EQ(tb->pulXlate[1], 0xFFFFFFu);
  EXPECT_EQ(XLATEOBJ_iXlate(tb, 1), 0xFFFFFFu);
  EXPECT_EQ(XLATEOBJ_iXlate(tb, 7), 0u);  // beyond the table
  ULONG pal[4] = {};
  // The result is the number of entries the table has, not the four the caller has room for.
  EXPECT_EQ(XLATEOBJ_cGetPalette(tb, XO_SRCPALETTE, 4, pal), 2u);
  EXPECT_EQ(pal[1], 0xFFFFFFu);

  // 5-6-5 to 8-8-8: full red becomes 0xFF, half green 0x80-ish, blue 0.
  XLATEOBJ* mk = plat_EngCreateXlateMasks(0xF800, 0x07E0, 0x001F, 0xFF0000, 0x00FF00, 0x0000FF);
  EXPECT_EQ(XLATEOBJ_iXlate(mk, 0xF800), 0xFF0000u);
  EXPECT_EQ(XLATEOBJ_iXlate(mk, 0x001F), 0x0000FFu);
  // The green field of 0x0400 is 32 out of 63, which scales to 0x82. A bare shift would give 0x80.
  // The mask keeps the other two channels out of the comparison.
  EXPECT_EQ(XLATEOBJ_iXlate(mk, 0x0400) & 0x00FF00, 0x008200u);
  plat_EngDeleteXlate(id);
  plat_EngDeleteXlate(tb);
  plat_EngDeleteXlate(mk);
}

TEST(Engine, ClipEnumeratesInTheAskedDirectionAndInBatches) {
  RECTL rects[3] = {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}};
  CLIPOBJ* co = plat_EngCreateClipComplex(rects, 3, nullptr);
  ASSERT_NE(co, nullptr);
  EXPECT_EQ(co->iDComplexity, DC_COMPLEX);
  // Three rectangles fall in the class for regions of up to four.
  EXPECT_EQ(co->iFComplexity, FC_RECT4);
  EXPECT_EQ(co->rclBounds.right, 30);
  EXPECT_EQ(co->rclBounds.bottom, 30);
  EXPECT_EQ(CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_LEFTUP, 0), 3u);
  // The enumeration writes a count followed by the rectangles. With room for two, the three
  // rectangles arrive as a batch of 2 and a batch of 1.
  struct {
    ULONG c;
    RECTL r[2];
  } e{};
  EXPECT_TRUE(CLIPOBJ_bEnum(co, sizeof(e), (ULONG*)&e));
  ASSERT_EQ(e.c, 2u);
  EXPECT_EQ(e.r[0].top, 20);   // bottom row first
  EXPECT_EQ(e.r[1].left, 20);  // then right to left
  // False means that no more rectangles follow, not that this batch is empty. A caller must use
  // the batch before it acts on the result.
  EXPECT_FALSE(CLIPOBJ_bEnum(co, sizeof(e), (ULONG*)&e));
  EXPECT_EQ(e.c, 1u);
  // The region has three rectangles and the limit is 2, so the count is reported as 0xFFFFFFFF.
  EXPECT_EQ(CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu);

  PATHOBJ* po = CLIPOBJ_ppoGetPath(co);
  ASSERT_NE(po, nullptr);
  // Each rectangle is a start point, three lines and a closed figure. The closing edge is not
  // counted, so three rectangles make 9 curves.
  EXPECT_EQ(po->cCurves, 9u);
  PATHDATA pd{};
  PATHOBJ_vEnumStart(po);
  EXPECT_TRUE(PATHOBJ_bEnum(po, &pd));
  EXPECT_EQ(pd.flags, (FLONG)(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE));
  ASSERT_EQ(pd.count, 4u);
  // Path coordinates are fixed point with four fraction bits, so pixel 10 is stored as 160.
  EXPECT_EQ(pd.pptfx[2].x, 10 * 16);
  // The path is deleted separately from the clip it was made from.
  EngDeletePath(po);
  plat_EngDeleteClip(co);

  CLIPOBJ* triv = plat_EngCreateClipTrivial();
  EXPECT_EQ(triv->iDComplexity, DC_TRIVIAL);
  plat_EngDeleteClip(triv);
}

TEST(Engine, PathRecordsSplitFiguresAndKeepFlags) {
  PATHOBJ* po = plat_EngCreatePath();
  ASSERT_TRUE(plat_EngPathMoveTo(po, {0, 0}));
  POINTFIX lines[5] = {{16, 0}, {32, 0}, {48, 0}, {64, 0}, {80, 16}};
  ASSERT_TRUE(plat_EngPathLinesTo(po, lines, 5));
  POINTFIX bez[6] = {{90, 20}, {100, 30}, {110, 40}, {120, 50}, {130, 60}, {140, 70}};
  ASSERT_TRUE(plat_EngPathBeziersTo(po, bez, 6));
  ASSERT_TRUE(plat_EngPathCloseFigure(po));
  EXPECT_FALSE(plat_EngPathBeziersTo(po, bez, 2));  // no open figure, and not whole curves
  ASSERT_TRUE(plat_EngPathMoveTo(po, {-16, -32}));
  ASSERT_TRUE(plat_EngPathLinesTo(po, lines, 1));
  plat_EngPathSetEllipse(po);
  // The limit is set after the points were added and still decides how they are split into
  // records.
  plat_EngPathSetRecordLimit(po, 4);
  // Five lines, two Bezier curves and the one line of the second figure. The refused call must add
  // nothing, and closing the figure is not counted.
  EXPECT_EQ(po->cCurves, 5u + 2u + 1u);
  EXPECT_EQ(po->fl, (FLONG)(PO_BEZIERS | PO_ELLIPSE));

  PATHOBJ_vEnumStart(po);
  std::vector<std::pair<FLONG, ULONG>> recs;
  PATHDATA pd{};
  BOOL more;
  // The last record comes together with a false result, so it has to be stored before the loop
  // tests for more.
  do {
    more = PATHOBJ_bEnum(po, &pd);
    recs.push_back({pd.flags, pd.count});
  } while (more);
  // Start + 3 lines, 2 lines, 3 Bezier points, 3 Bezier points (closed), then
  // the second figure.
  std::vector<std::pair<FLONG, ULONG>> want = {{PD_BEGINSUBPATH, 4},
                                               {0, 2},
                                               {PD_BEZIERS, 3},
                                               {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, 3},
                                               {PD_BEGINSUBPATH | PD_ENDSUBPATH, 2}};
  EXPECT_EQ(recs, want);
  RECTFX b{};
  PATHOBJ_vGetBounds(po, &b);
  // The bounds span both figures: the top left comes from the start of the second, the bottom
  // right from the last Bezier point of the first.
  EXPECT_EQ(b.xLeft, -16);
  EXPECT_EQ(b.yTop, -32);
  EXPECT_EQ(b.xRight, 140);
  EXPECT_EQ(b.yBottom, 70);
  EngDeletePath(po);
}

TEST(Engine, TransformsClassifyAndApply) {
  XFORML idm{1, 0, 0, 1, 0, 0}, scale{2, 0, 0, 3, 5, 0}, rot{0, 1, -1, 0, 0, 0};
  XFORMOBJ* a = plat_EngCreateXform(&idm);
  XFORMOBJ* b = plat_EngCreateXform(&scale);
  XFORMOBJ* c = plat_EngCreateXform(&rot);
  XFORML got{};
  EXPECT_EQ(XFORMOBJ_iGetXform(a, &got), (ULONG)GX_IDENTITY);
  // The class stays "scale" although this transform also moves x by 5.
  EXPECT_EQ(XFORMOBJ_iGetXform(b, &got), (ULONG)GX_SCALE);
  EXPECT_EQ(got.eM22, 3.0f);
  // The output may be null when only the class is wanted.
  EXPECT_EQ(XFORMOBJ_iGetXform(c, nullptr), (ULONG)GX_GENERAL);
  POINTL in[1] = {{10, 10}}, out[1] = {};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(b, XF_LTOL, 1, in, out));
  // x is 2 * 10 + 5 = 25 and y is 3 * 10 = 30.
  EXPECT_EQ(out[0].x, 25);
  EXPECT_EQ(out[0].y, 30);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(b, XF_LTOFX, 1, in, out));
  EXPECT_EQ(out[0].x, 25 * 16);
  POINTL back[1] = {};
  // The input is the fixed-point result from above. It goes from 400 to 25 and then to (25 - 5) /
  // 2 = 10.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(b, XF_INV_FXTOL, 1, out, back));
  EXPECT_EQ(back[0].x, 10);
  EXPECT_EQ(back[0].y, 10);
  // Row vectors: (10, 10) turned by rot gives (-10, 10).
  ASSERT_TRUE(XFORMOBJ_bApplyXform(c, XF_LTOL, 1, in, out));
  EXPECT_EQ(out[0].x, -10);
  EXPECT_EQ(out[0].y, 10);
  // An all-zero matrix has determinant 0 and therefore no inverse, so an inverse mapping must
  // fail.
  XFORML flat{0, 0, 0, 0, 0, 0};
  XFORMOBJ* d = plat_EngCreateXform(&flat);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(d, XF_INV_LTOL, 1, in, out));
  for (XFORMOBJ* x : {a, b, c, d}) plat_EngDeleteXform(x);
}

// A pattern brush is realized once, through the driver that owns the target.
BRUSHOBJ* gSeenBrush = nullptr;
// The callback is a plain function pointer with no room for test state, so it reports what it saw
// through these globals.
ULONG gSeenHatch = 0;
// Plays the driver's part in realizing a brush. It allocates and fills the memory before it
// decides on the result, so a refusal leaves the engine with an allocation to discard.
BOOL fakeRealize(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG iHatch) {
  gSeenBrush = pbo;
  gSeenHatch = iHatch;
  void* p = BRUSHOBJ_pvAllocRbrush(pbo, 16);
  if (!p) return FALSE;
  memset(p, 0xAB, 16);
  return iHatch != 3;  // hatch 3 refuses
}

TEST(Engine, PatternBrushRealizedLazilyThroughTheDriver) {
  DRVFN fns[1] = {{INDEX_DrvRealizeBrush, (PFN)&fakeRealize}};
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT4, 1, fns};
  HDEV hdev = plat_EngCreateDevice(&ded);
  HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
  // The association ties the target to the device whose function table holds fakeRealize, which is
  // how the brush finds its driver.
  ASSERT_TRUE(EngAssociateSurface(hs, hdev, 0));
  SURFOBJ* target = EngLockSurface(hs);
  HBITMAP pat = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
  SURFOBJ* ps = EngLockSurface((HSURF)pat);
  XLATEOBJ* xo = plat_EngCreateXlateIdentity();

  BRUSHOBJ* bo = plat_EngCreatePatternBrush(target, ps, nullptr, xo, HS_DDI_MAX, 0x123456);
  // This colour value marks a brush that is not solid and has to be realized before use.
  EXPECT_EQ(bo->iSolidColor, 0xFFFFFFFFu);
  EXPECT_EQ(bo->pvRbrush, nullptr);
  EXPECT_EQ(plat_EngRealizeCount(bo), 0u);
  // The first request runs fakeRealize. The second must return the same pointer and leave the
  // count at 1.
  void* rb = BRUSHOBJ_pvGetRbrush(bo);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(((BYTE*)rb)[15], 0xAB);
  EXPECT_EQ(gSeenBrush, bo);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(bo), rb);
  EXPECT_EQ(plat_EngRealizeCount(bo), 1u);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(bo), 0x123456u);

  BRUSHOBJ* refused = plat_EngCreatePatternBrush(target, ps, nullptr, xo, 3, 0);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(refused), nullptr);
  // Memory was allocated for this brush before the driver refused, yet no half-made realization
  // may stay visible.
  EXPECT_EQ(refused->pvRbrush, nullptr);
  EXPECT_EQ(gSeenHatch, 3u);

  // A solid brush is never realized.
  BRUSHOBJ* solid = plat_EngCreateSolidBrush(5, 0xFF);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid), nullptr);

  // The brushes go before the translation and the surfaces they were created from, and the device
  // goes last, after the surface associated with it.
  plat_EngDeleteBrush(bo);
  plat_EngDeleteBrush(refused);
  plat_EngDeleteBrush(solid);
  plat_EngDeleteXlate(xo);
  EngUnlockSurface(ps);
  EngUnlockSurface(target);
  EngDeleteSurface((HSURF)pat);
  EngDeleteSurface(hs);
  plat_EngDeleteDevice(hdev);
}

}  // namespace
