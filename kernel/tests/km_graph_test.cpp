// The kernel build's paths, clip, brushes and line attributes: what the
// three path entries write into the control stream, read back with the
// strict PCL XL reader.
#include "km_graph.h"

#include <gtest/gtest.h>

#include "km_draw_fixture.h"

namespace {

using kmtest::fx;

enum : uint8_t {
  kSetBrushSource = 0x63,
  kSetClipReplace = 0x62,
  kSetClipRectangle = 0x68,
  kSetClipToPage = 0x69,
  kSetCursor = 0x6B,
  kSetLineCap = 0x71,
  kSetPenSource = 0x79,
  kSetClipMode = 0x7F,
  kCloseSubPath = 0x84,
  kNewPath = 0x85,
  kPaintPath = 0x86,
  kEllipse = 0x98,
  kLinePath = 0x9B,
  kLineRelPath = 0x9D,
  kRectangle = 0xA0,
  kBeginRastPattern = 0xB3,
  kReadRastPattern = 0xB4,
};
enum : uint16_t {
  aRGBColor = 0x0B,
  aBoundingBox = 0x42,
  aEndPoint = 0x45,
  aLineCapStyle = 0x47,
  aPoint = 0x4C,
  aDestinationSize = 0x67,
};

constexpr MIX kCopyPen = 0x0D0D;

// The palette of the first SetColorSpace that carries one.
std::vector<uint8_t> paletteOf(const kmtest::Stream& s) {
  for (const pxl::Operator* op : s.job().all(0x6A))
    if (const pxl::Attribute* a = op->find(0x06)) return a->value.bytes();
  return {};
}

const pxl::Operator* firstLine(const kmtest::Stream& s) {
  for (const pxl::Operator& op : s.job().ops)
    if (op.tag == kLinePath || op.tag == kLineRelPath) return &op;
  return nullptr;
}

class KmGraph : public kmtest::KmDraw {
 protected:
  BOOL fill(PATHOBJ* p, CLIPOBJ* c, BRUSHOBJ* b = nullptr, MIX mix = kCopyPen, FLONG opts = FM_WINDING) {
    return DDI_DrvFillPath(so_, p, c, b ? b : solid(0x000080), nullptr, mix, opts);
  }
  BOOL stroke(PATHOBJ* p, CLIPOBJ* c, LINEATTRS* la, XFORMOBJ* xo = nullptr) {
    return DDI_DrvStrokePath(so_, p, c, xo, solid(0), nullptr, la, kCopyPen);
  }
};

TEST_F(KmGraph, AnUnchangedRectangleClipIsSentOnceAndATrivialClipReturnsToThePage) {
  CLIPOBJ* clip = clipRect(100, 100, 500, 500);
  ASSERT_TRUE(fill(polygon({fx(50, 50), fx(300, 80), fx(200, 300)}), clip));
  ASSERT_TRUE(fill(polygon({fx(60, 60), fx(310, 90), fx(210, 310)}), clip));
  ASSERT_TRUE(fill(polygon({fx(60, 60), fx(310, 90), fx(210, 310)}), clipTrivial()));
  ASSERT_TRUE(fill(polygon({fx(60, 60), fx(310, 90), fx(210, 310)}), clipTrivial()));
  kmtest::Stream s = stream();
  ASSERT_TRUE(s.xl.ok);
  // The page start left the clip undetermined: the first decision starts
  // from the page, then the rectangle once, then the page once.
  const std::vector<uint8_t> tags = s.tags();
  std::vector<uint8_t> clips;
  for (uint8_t t : tags)
    if (t == kSetClipToPage || t == kSetClipRectangle) clips.push_back(t);
  EXPECT_EQ(clips, (std::vector<uint8_t>{kSetClipToPage, kSetClipRectangle, kSetClipToPage}));
  const pxl::Operator* r = s.job().all(kSetClipRectangle)[0];
  EXPECT_EQ(r->find(aBoundingBox)->value.v, (std::vector<double>{100, 100, 500, 500}));
  EXPECT_EQ(s.count(kPaintPath), 4u);
}

TEST_F(KmGraph, EveryPagesFirstClipDecisionStartsFromThePage) {
  for (int page = 0; page < 2; ++page) {
    init_cgs(pdev());
    ASSERT_TRUE(fill(polygon({fx(10, 10), fx(30, 10), fx(20, 30)}), clipTrivial()));
    kmtest::Stream s = stream();
    EXPECT_EQ(s.count(kSetClipToPage), 1u) << page;
    EXPECT_EQ(s.tags().front(), kSetClipToPage);
  }
}

TEST_F(KmGraph, AComplexClipPathIsSentAgainOnlyWhenItChanges) {
  auto outline = [&](int moved) { return polygon({fx(0, 0), fx(400, 0), fx(400 + moved, 300), fx(0, 300)}); };
  PATHOBJ* shape = polygon({fx(10, 10), fx(600, 20), fx(300, 500)});
  ASSERT_TRUE(fill(shape, clipPath(outline(0))));
  ASSERT_TRUE(fill(shape, clipPath(outline(0))));
  kmtest::Stream first = stream();
  EXPECT_EQ(first.count(kSetClipReplace), 1u);
  EXPECT_EQ(first.count(kSetClipMode), 1u);
  EXPECT_EQ(first.job().all(kSetClipMode)[0]->num(0x54), 1);  // even-odd
  // The clip path and the two drawn paths.
  EXPECT_EQ(first.count(kNewPath), 3u);

  // The same size, one point moved: sent again, from the page.
  ASSERT_TRUE(fill(shape, clipPath(outline(7))));
  kmtest::Stream second = stream();
  EXPECT_EQ(second.count(kSetClipReplace), 1u);
  EXPECT_EQ(second.tags().front(), kSetClipToPage);
  // The moved corner is in the clip path sent.
  std::vector<kmtest::Pt> pts;
  kmtest::Pt cur{0, 0};
  for (const pxl::Operator& op : second.job().ops) {
    if (op.tag == kSetCursor) cur = kmtest::Pt{(int)op.num(aPoint, 0), (int)op.num(aPoint, 1)};
    if (op.tag == kLinePath || op.tag == kLineRelPath) {
      for (const kmtest::Pt& p : kmtest::pathPoints(op, cur)) pts.push_back(p);
      break;
    }
  }
  EXPECT_EQ(pts, (std::vector<kmtest::Pt>{{400, 0}, {407, 300}, {0, 300}}));
}

TEST_F(KmGraph, AClosedFigureOfNoAreaUnderCopyPenBecomesAOnePixelBand) {
  struct Case {
    POINTFIX a, b;
    std::vector<double> cursor, ends;
  };
  // Wider than tall: the band goes one pixel down; taller: one to the right.
  const Case cases[] = {
      {fx(10, 20), fx(110, 25), {10, 20}, {110, 25, 110, 26, 10, 21}},
      {fx(10, 20), fx(12, 220), {10, 20}, {12, 220, 13, 220, 11, 20}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(fill(polygon({c.a, c.b}), nullptr));
    kmtest::Stream s = stream();
    ASSERT_EQ(s.count(kCloseSubPath), 1u);
    EXPECT_EQ(s.job().all(kSetCursor)[0]->find(aPoint)->value.v, c.cursor);
    // The three further corners, one run from the cursor.
    kmtest::Pt cur{(int)c.cursor[0], (int)c.cursor[1]};
    std::vector<double> pts;
    for (const kmtest::Pt& p : kmtest::pathPoints(*firstLine(s), cur)) {
      pts.push_back(p.x);
      pts.push_back(p.y);
    }
    EXPECT_EQ(pts, c.ends);
  }
}

TEST_F(KmGraph, ARectangleReachingOutOfARectangleClipIsCutAndSentWithoutClip) {
  ASSERT_TRUE(fill(rect(50, 60, 300, 400), clipRect(100, 100, 200, 250)));
  kmtest::Stream s = stream();
  EXPECT_EQ(s.count(kSetClipRectangle), 0u);
  ASSERT_EQ(s.count(kRectangle), 1u);
  EXPECT_EQ(s.job().all(kRectangle)[0]->find(aBoundingBox)->value.v,
            (std::vector<double>{100, 100, 200, 250}));
  // Wholly inside: no clip either, and the rectangle as it is.
  ASSERT_TRUE(fill(rect(120, 130, 150, 160), clipRect(100, 100, 200, 250)));
  kmtest::Stream inside = stream();
  EXPECT_EQ(inside.count(kSetClipRectangle), 0u);
  EXPECT_EQ(inside.job().all(kRectangle)[0]->find(aBoundingBox)->value.v,
            (std::vector<double>{120, 130, 150, 160}));
}

TEST_F(KmGraph, ABezierRecordWhosePointsAreNotWholeCurvesFails) {
  const POINTFIX pts[5] = {fx(0, 0), fx(10, 0), fx(20, 10), fx(30, 30), fx(40, 40)};
  const PATHDATA rec{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, 5, const_cast<POINTFIX*>(pts)};
  SetLastError(0);
  BOOL drawn = TRUE;
  EXPECT_FALSE(DrvCommonPath(pdev(), nullptr, &rec, 1, &drawn, KM_PATH_FILL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // Four points after the cursor are one curve and one stray point; three
  // are one curve.
  const PATHDATA whole{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, 4, const_cast<POINTFIX*>(pts)};
  take();
  EXPECT_TRUE(DrvCommonPath(pdev(), nullptr, &whole, 1, &drawn, KM_PATH_FILL));
  EXPECT_TRUE(drawn);
}

TEST_F(KmGraph, AGeometricPenEllipseIsStrokedAsAPath) {
  auto ellipse = [&]() {
    PATHOBJ* p = path();
    plat_EngPathMoveTo(p, fx(100, 50));
    const POINTFIX c[6] = {fx(150, 50), fx(150, 100), fx(100, 100), fx(50, 100), fx(50, 50), fx(100, 50)};
    plat_EngPathBeziersTo(p, c, 6);
    plat_EngPathCloseFigure(p);
    plat_EngPathSetEllipse(p);
    return p;
  };
  LINEATTRS thin = cosmetic();
  ASSERT_TRUE(stroke(ellipse(), nullptr, &thin));
  EXPECT_EQ(stream().count(kEllipse), 1u);

  LINEATTRS wide = cosmetic();
  wide.fl = LA_GEOMETRIC;
  wide.elWidth.e = 5.0f;
  wide.iEndCap = ENDCAP_BUTT;
  ASSERT_TRUE(stroke(ellipse(), nullptr, &wide, xform(XFORML{1, 0, 0, 1, 0, 0})));
  kmtest::Stream s = stream();
  EXPECT_EQ(s.count(kEllipse), 0u);
  EXPECT_EQ(s.count(kPaintPath), 1u);
  EXPECT_EQ(s.count(0x93) + s.count(0x95), 1u);  // one Bezier run
  // Engine cap 2 (butt) is the printer's cap 0.
  ASSERT_EQ(s.count(kSetLineCap), 1u);
  EXPECT_EQ(s.job().all(kSetLineCap)[0]->num(aLineCapStyle), 0);
}

TEST_F(KmGraph, AWideLineUnderATransformIsPaintedUnderItsMatrixAndThePageMatrixComesBack) {
  LINEATTRS wide = cosmetic();
  wide.fl = LA_GEOMETRIC;
  wide.elWidth.e = 3.0f;
  ASSERT_TRUE(stroke(polygon({fx(10, 10), fx(200, 40), fx(90, 300)}, false), nullptr, &wide,
                     xform(XFORML{2, 0, 0, 2, 0, 0})));
  kmtest::Stream s = stream();
  // 137 before the PaintPath, 137 after it.
  ASSERT_EQ(s.codes(), (std::vector<int>{137, 137}));
  const size_t paint = s.tags().size() - 1;
  EXPECT_EQ(s.tags()[paint], kPaintPath);
  EXPECT_EQ(s.commands[0].beforeOp, paint);
  EXPECT_EQ(s.commands[1].beforeOp, paint + 1);
  EXPECT_EQ(pdev()->pBuild->gs.flags & KM_GS_TEMPMATRIX, 0u);
}

TEST_F(KmGraph, SolidColoursGoOutAsRgbInTheDevicesByteOrder) {
  // Device colour 0x112233: blue 0x33 in the low byte; the stream carries
  // blue, green, red.
  ASSERT_TRUE(fill(rect(0, 0, 10, 10), nullptr, solid(0x112233)));
  kmtest::Stream s = stream();
  const pxl::Operator* brush = s.job().all(kSetBrushSource)[0];
  EXPECT_EQ(brush->find(aRGBColor)->value.v, (std::vector<double>{0x33, 0x22, 0x11}));
  EXPECT_EQ(s.job().all(kSetPenSource)[0]->has(0x05), true);  // pen none
}

TEST_F(KmGraph, RealizedBrushesBecomeMaskAndColourPatterns) {
  // A 1-bit 8 x 8 checker with black and white.
  BYTE checker[8 * 4] = {};
  for (int y = 0; y < 8; ++y) checker[4 * y] = y % 2 ? 0x55 : 0xAA;
  SURFOBJ* one = bitmap(8, 8, BMF_1BPP, checker, 4);
  ASSERT_TRUE(fill(rect(0, 0, 100, 100), nullptr, pattern(one, table({0x000000, 0xFFFFFF}))));
  kmtest::Stream s = stream();
  ASSERT_EQ(s.count(kBeginRastPattern), 1u);
  const pxl::Operator* begin = s.job().all(kBeginRastPattern)[0];
  // Stretch kind 0: a pattern pixel covers resolution / 1200 device pixels.
  const double res = DDMS_GetWord(pdev(), 20);
  EXPECT_EQ(begin->find(aDestinationSize)->value.v, (std::vector<double>{8 * res / 1200, 8 * res / 1200}));
  EXPECT_EQ(paletteOf(s), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));

  // An 8-bit pattern of two colours: a palette of 256 entries, blue first.
  BYTE idx[4 * 4] = {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0};
  SURFOBJ* eight = bitmap(4, 4, BMF_8BPP, idx, 4);
  ASSERT_TRUE(fill(rect(0, 0, 100, 100), nullptr, pattern(eight, table({0x0000FF, 0x00FF00}))));
  kmtest::Stream e = stream();
  ASSERT_EQ(e.count(kReadRastPattern), 1u);
  const std::vector<uint8_t> palette = paletteOf(e);
  ASSERT_EQ(palette.size(), 768u);
  EXPECT_EQ(std::vector<uint8_t>(palette.begin(), palette.begin() + 6),
            (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));

  // A 4-bit pattern: a palette of 16 entries, rows of 32 bits.
  BYTE nibbles[3 * 4] = {0x01, 0x20, 0, 0, 0x12, 0x00, 0, 0, 0x00, 0x21, 0, 0};
  ASSERT_TRUE(fill(rect(0, 0, 100, 100), nullptr,
                   pattern(bitmap(3, 3, BMF_4BPP, nibbles, 4), table({0x000000, 0x0000FF, 0x00FF00}))));
  kmtest::Stream f = stream();
  EXPECT_EQ(paletteOf(f).size(), 48u);
  ASSERT_EQ(f.count(kBeginRastPattern), 1u);
  EXPECT_EQ(f.job().all(kBeginRastPattern)[0]->num(0x62), 1);  // colour depth 4 bits
  EXPECT_EQ(f.job().all(kReadRastPattern)[0]->data, (std::vector<uint8_t>(nibbles, nibbles + 12)));

  // A 24-bit pattern of one colour is a solid colour.
  BYTE flat[4 * 12];
  for (int i = 0; i < 4 * 12; i += 3) flat[i] = 1, flat[i + 1] = 2, flat[i + 2] = 3;
  SURFOBJ* deep = bitmap(4, 4, BMF_24BPP, flat, 12);
  ASSERT_TRUE(fill(rect(0, 0, 100, 100), nullptr, pattern(deep, objects_.identity())));
  kmtest::Stream d = stream();
  EXPECT_EQ(d.count(kBeginRastPattern), 0u);
  EXPECT_EQ(d.job().all(kSetBrushSource)[0]->find(aRGBColor)->value.v, (std::vector<double>{1, 2, 3}));
}

TEST_F(KmGraph, ARealizedPaletteBeyondTwoHundredFiftySixEntriesIsCut) {
  std::vector<ULONG> big(300);
  for (ULONG i = 0; i < big.size(); ++i) big[i] = i * 0x010101u;
  BYTE idx[4 * 2] = {0, 1, 2, 3, 255, 254, 253, 252};
  ASSERT_TRUE(fill(rect(0, 0, 100, 100), nullptr, pattern(bitmap(4, 2, BMF_8BPP, idx, 4), table(big))));
  kmtest::Stream s = stream();
  const std::vector<uint8_t> palette = paletteOf(s);
  ASSERT_EQ(palette.size(), 768u);
  EXPECT_EQ(palette[3 * 255], 255);
  ASSERT_EQ(s.count(kReadRastPattern), 1u);
  EXPECT_EQ(s.job().all(kReadRastPattern)[0]->data.size(), 8u);
}

TEST_F(KmGraph, HatchesUseTheSharedSixteenBySixteenPatterns) {
  ASSERT_TRUE(fill(rect(0, 0, 100, 100), nullptr, pattern(so_, table({0x0000FF, 0xFFFFFF}), HS_CROSS)));
  kmtest::Stream s = stream();
  ASSERT_EQ(s.count(kReadRastPattern), 1u);
  const pxl::Operator* read = s.job().all(kReadRastPattern)[0];
  EXPECT_EQ(read->data.size(), 64u);
  EXPECT_EQ(std::vector<uint8_t>(read->data.begin(), read->data.begin() + 4),
            (std::vector<uint8_t>({0xFE, 0x7F, 0xFF, 0xFF})));
}

TEST_F(KmGraph, PatternStretchWithoutItsSettingIsOne) {
  pdev()->pBuild->dwCachedPrintOrder = 0;
  EXPECT_EQ(GetPatternStretchSize(pdev(), 1), 1u);
  EXPECT_EQ(GetPatternStretchSize(pdev(), 2), 48u);
  pdev()->pBuild->dwCachedPrintOrder = 300;
  EXPECT_EQ(GetPatternStretchSize(pdev(), 0), 2u);
  EXPECT_EQ(GetPatternStretchSize(pdev(), 1), 4u);
  pdev()->pBuild->dwCachedPrintOrder = 1000;
  EXPECT_EQ(GetPatternStretchSize(pdev(), 0), 1u);  // half of 1 would draw nothing
}

// Stamps drawn with transparency: stroking and filling draw twice over the
// stamp mesh (black under ROP 0xA0, then the colour under 0xFA, each after
// the mix's own ROP); stroke and fill together draw once. A physical stamp
// sends no clip.
TEST_F(KmGraph, TransparentStampsDrawTwiceExceptStrokeAndFill) {
  pdev()->job.pageCtrl.stampDrawMode = 1;
  pdev()->job.jobInfo.pageStamp = 1;
  pdev()->job.jobInfo.stampTransparency = 1;
  LINEATTRS la = cosmetic();
  ASSERT_TRUE(fill(polygon({fx(10, 10), fx(300, 80), fx(200, 300)}), nullptr));
  kmtest::Stream f = stream();
  EXPECT_EQ(f.count(kPaintPath), 2u);
  std::vector<double> rops;
  for (const pxl::Operator* op : f.job().all(0x7B)) rops.push_back(op->num(0x2C));
  EXPECT_EQ(rops, (std::vector<double>{0xF0, 0xA0, 0xF0, 0xFA}));  // the mix first, then the mesh pass
  EXPECT_EQ(f.count(kBeginRastPattern), 2u);
  ASSERT_TRUE(stroke(polygon({fx(10, 10), fx(300, 80), fx(200, 300)}, false), nullptr, &la));
  EXPECT_EQ(stream().count(kPaintPath), 2u);
  ASSERT_TRUE(DDI_DrvStrokeAndFillPath(so_, polygon({fx(10, 10), fx(300, 80), fx(200, 300)}), nullptr,
                                       nullptr, solid(0), &la, solid(0xFF), nullptr, kCopyPen, FM_WINDING));
  EXPECT_EQ(stream().count(kPaintPath), 1u);

  pdev()->job.pageCtrl.stampPhysical = 1;
  ASSERT_TRUE(fill(polygon({fx(10, 10), fx(300, 80), fx(200, 300)}), clipRect(50, 50, 100, 100)));
  kmtest::Stream p = stream();
  EXPECT_EQ(p.count(kSetClipRectangle) + p.count(kSetClipToPage), 0u);
}

TEST_F(KmGraph, AFailedOutputFailsEveryPathCallAndWritesNothing) {
  failOutput();
  LINEATTRS la = cosmetic();
  EXPECT_FALSE(fill(rect(0, 0, 10, 10), nullptr));
  EXPECT_FALSE(stroke(rect(0, 0, 10, 10), nullptr, &la));
  EXPECT_FALSE(DDI_DrvStrokeAndFillPath(so_, rect(0, 0, 10, 10), nullptr, nullptr, solid(0), &la, solid(0),
                                        nullptr, kCopyPen, FM_WINDING));
  EXPECT_TRUE(take().empty());
}

TEST_F(KmGraph, AFailingEngineWriteFailsTheCallThatMeetsIt) {
  // Fill the buffer so the next write flushes, and make the flush fail.
  EndDocPrinter(printer_);
  KmOutBuf* b = km_OutBuf(pdev());
  b->count = b->position = KM_OUTBUF_SIZE - 4;
  EXPECT_FALSE(fill(polygon({fx(10, 10), fx(300, 80), fx(200, 300)}), clipTrivial()));
  EXPECT_TRUE(pdev()->dwStateFlags & PDEVF_OUTPUTFAILED);
  EXPECT_FALSE(fill(rect(0, 0, 10, 10), nullptr));
  DOC_INFO_1W di{(LPWSTR)u"Doc", nullptr, (LPWSTR)u"RAW"};
  StartDocPrinterW(printer_, 1, (BYTE*)&di);
}

TEST_F(KmGraph, MissingArgumentsAreRefused) {
  LINEATTRS la = cosmetic();
  la.fl = LA_GEOMETRIC;
  SetLastError(0);
  EXPECT_FALSE(DDI_DrvStrokePath(so_, rect(0, 0, 1, 1), nullptr, nullptr, solid(0), nullptr, &la, kCopyPen));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(DDI_DrvFillPath(so_, nullptr, nullptr, solid(0), nullptr, kCopyPen, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // Drawing suppressed: TRUE, nothing written.
  pdev()->dwStateFlags |= PDEVF_NODRAW;
  EXPECT_TRUE(fill(rect(0, 0, 10, 10), nullptr));
  EXPECT_TRUE(take().empty());
}

}  // namespace
