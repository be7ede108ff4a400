// The path calls through the driver host: figures, clips and line
// attributes, read back from the job with the strict PCL XL reader.
#include <gtest/gtest.h>

#include "ddi/graph.h"
#include "graph_fixture.h"

namespace {

using namespace graphtest;

// Each test draws a few figures through the GraphHost helpers, ends the document and then checks
// the operators that came out. Graphics state in the stream stays in force until it is set again,
// so the checks find a figure first and then look backwards for the last operator that set its
// pen, brush, ROP or clip. Order and number of operators matter as much as their values, because
// the driver leaves out state that is already in force.
class GraphPaths : public GraphHost {};

TEST_F(GraphPaths, FilledAndStrokedFiguresGoWhereTheyWereDrawn) {
  ASSERT_NO_FATAL_FAILURE(open("c35"));
  ASSERT_NO_FATAL_FAILURE(startPage());
  LINEATTRS thin = cosmetic(1);
  // Six figures that take different routes: rectangles and the first two ellipses have operators
  // of their own, while the ellipse with the wide geometric pen and the triangle have to be sent
  // as paths.
  ASSERT_TRUE(fillP(rect(100, 120, 300, 220), nullptr, solid(0xFF0000)));
  ASSERT_TRUE(strokeP(rect(400, 120, 500, 260), nullptr, solid(0x0000FF), &thin));
  ASSERT_TRUE(fillP(ellipse(600, 100, 800, 200), nullptr, solid(0x00FF00), 0x0D0D, FM_WINDING));
  ASSERT_TRUE(strokeP(ellipse(600, 300, 800, 400), nullptr, solid(0x000000), &thin));
  LINEATTRS wide = geometric(8, JOIN_BEVEL, ENDCAP_SQUARE);
  ASSERT_TRUE(strokeP(ellipse(100, 500, 300, 700), nullptr, solid(0x000000), &wide));
  // A triangle is a path.
  ASSERT_TRUE(strokeFillP(polygon({{1000, 1000}, {1200, 1000}, {1100, 1300}}), nullptr, solid(0x000000),
                          &thin, solid(0x808080)));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));

  // The first clip decision of the page goes to the page.
  ASSERT_LT(indexOf(p, kSetClipToPage), indexOf(p, kRectangle));
  auto rects = only(p, kRectangle);
  ASSERT_EQ(rects.size(), 2u);
  const pxl::Attribute* box = rects[0]->find(aBoundingBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->value.v, (std::vector<double>{100, 120, 300, 220}));
  EXPECT_EQ(rects[1]->find(aBoundingBox)->value.v, (std::vector<double>{400, 120, 500, 260}));
  // The fill: red brush, no pen, copy-pen ROP, even-odd fill.
  size_t r0 = indexOf(p, kRectangle);
  // The state that governs a figure is the last one set before it, wherever that was, so this
  // search does not demand that the operator stands right in front of the rectangle.
  const pxl::Operator* brush = lastBefore(p, r0, kSetBrushSource);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->find(aRGBColor)->value.bytes(), (std::vector<uint8_t>{255, 0, 0}));
  EXPECT_TRUE(lastBefore(p, r0, kSetPenSource)->has(aNullPen));
  // The mix 0x0D0D that fillP passes by default is copy pen for foreground and background, which
  // is ROP3 0xF0. FM_ALTERNATE, the default fill option, comes out as fill mode 1.
  EXPECT_EQ(lastBefore(p, r0, kSetROP)->num(aROP3), 0xF0);
  EXPECT_EQ(lastBefore(p, r0, kSetFillMode)->num(aFillMode), 1);
  EXPECT_EQ(lastBefore(p, r0, kSetColorSpace)->num(aColorSpace), 2);
  // The stroke: blue pen of width 1, no brush.
  size_t r1 = indexOf(p, kRectangle, r0 + 1);
  EXPECT_EQ(lastBefore(p, r1, kSetPenSource)->find(aRGBColor)->value.bytes(),
            (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_TRUE(lastBefore(p, r1, kSetBrushSource)->has(aNullBrush));
  EXPECT_EQ(lastBefore(p, r1, kSetPenWidth)->num(aPenWidth), 1);

  // Filled ellipse and cosmetic stroked ellipse: Ellipse with the bounds.
  auto ellipses = only(p, kEllipse);
  ASSERT_EQ(ellipses.size(), 2u);
  EXPECT_EQ(ellipses[0]->find(aBoundingBox)->value.v, (std::vector<double>{600, 100, 800, 200}));
  EXPECT_EQ(ellipses[1]->find(aBoundingBox)->value.v, (std::vector<double>{600, 300, 800, 400}));
  size_t e0 = indexOf(p, kEllipse);
  // This ellipse was filled with FM_WINDING, which the stream writes as 0, so the mode had to
  // change after the first rectangle's 1.
  EXPECT_EQ(lastBefore(p, e0, kSetFillMode)->num(aFillMode), 0);

  // The geometric ellipse is a path of curves, the triangle one of lines.
  auto newPaths = only(p, kNewPath);
  // Just two paths are begun although six figures were drawn, which shows that the rectangles and
  // the other ellipses did not fall back to paths.
  ASSERT_EQ(newPaths.size(), 2u);
  size_t n0 = indexOf(p, kNewPath);
  // The checks from here to n0 + 4 expect NewPath, SetCursor, the curves, CloseSubPath and
  // PaintPath directly after one another, with no state operator in between.
  ASSERT_EQ(p[n0 + 1]->tag, kSetCursor);
  Pt cur{(int)p[n0 + 1]->find(aPoint)->value.at(0), (int)p[n0 + 1]->find(aPoint)->value.at(1)};
  EXPECT_EQ(cur, (Pt{300, 600}));
  // The driver may write points as absolute or as relative ones. pathPoints takes the current
  // point and gives absolute points for either form, so the test does not depend on the choice.
  ASSERT_TRUE(p[n0 + 2]->tag == kBezierPath || p[n0 + 2]->tag == kBezierRelPath) << listPage(p);
  std::vector<Pt> curve = pathPoints(*p[n0 + 2], cur);
  // Four curves of three points. For the box 100, 500, 300, 700 the centre is (200, 600), so the
  // points on the curve, at 2, 5, 8 and 11, are bottom (200, 700), left (100, 600), top (200, 500)
  // and the start (300, 600).
  ASSERT_EQ(curve.size(), 12u);
  EXPECT_EQ(curve[2], (Pt{200, 700}));
  EXPECT_EQ(curve[5], (Pt{100, 600}));
  EXPECT_EQ(curve[8], (Pt{200, 500}));
  EXPECT_EQ(curve[11], (Pt{300, 600}));
  EXPECT_EQ(p[n0 + 3]->tag, kCloseSubPath);
  EXPECT_EQ(p[n0 + 4]->tag, kPaintPath);
  // The stream numbers joins and caps differently from LINEATTRS: bevel is 2 and a square cap is
  // 2, while JOIN_BEVEL and ENDCAP_SQUARE are both 1.
  EXPECT_EQ(lastBefore(p, n0, kSetLineJoin)->num(aLineJoinStyle), 2);
  EXPECT_EQ(lastBefore(p, n0, kSetLineCap)->num(aLineCapStyle), 2);
  EXPECT_EQ(lastBefore(p, n0, kSetPenWidth)->num(aPenWidth), 8);

  size_t n1 = indexOf(p, kNewPath, n0 + 1);
  Pt c1{(int)p[n1 + 1]->find(aPoint)->value.at(0), (int)p[n1 + 1]->find(aPoint)->value.at(1)};
  EXPECT_EQ(c1, (Pt{1000, 1000}));
  std::vector<Pt> lines = pathPoints(*p[n1 + 2], c1);
  // Two points are enough for the triangle: the cursor gives the first corner and closing the
  // subpath draws the third side.
  EXPECT_EQ(lines, (std::vector<Pt>{{1200, 1000}, {1100, 1300}}));
  // Stroke and fill: both sources, winding fill.
  size_t paint = indexOf(p, kPaintPath, n1);
  EXPECT_EQ(lastBefore(p, paint, kSetBrushSource)->find(aRGBColor)->value.bytes(),
            (std::vector<uint8_t>{128, 128, 128}));
  EXPECT_EQ(lastBefore(p, paint, kSetPenSource)->find(aRGBColor)->value.bytes(),
            (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(lastBefore(p, paint, kSetFillMode)->num(aFillMode), 0);
}

// Gives left, top, right, bottom. The operator must be there and have a bounding box, since
// neither is checked.
std::vector<double> boxOf(const pxl::Operator* op) { return op->find(aBoundingBox)->value.v; }

// A rectangle can be cut to a rectangular clip by arithmetic, so it needs no clip in the stream;
// other paths that reach outside do. The calls are ordered so that each one changes a single thing
// about the clip in force.
TEST_F(GraphPaths, RectangleClipsAreSentOnlyWhenNeededAndOnce) {
  ASSERT_NO_FATAL_FAILURE(open("c35"));
  ASSERT_NO_FATAL_FAILURE(startPage());
  CLIPOBJ* clip = clipRect(100, 100, 300, 300);
  // Crossing the clip: cut to it, no clip.
  ASSERT_TRUE(fillP(rect(200, 200, 400, 400), clip, solid(0xFF0000)));
  // Inside the clip: as drawn, no clip.
  ASSERT_TRUE(fillP(rect(150, 150, 250, 250), clip, solid(0xFF0000)));
  // Two paths reaching out of the clip: one clip rectangle.
  ASSERT_TRUE(fillP(polygon({{50, 50}, {250, 80}, {150, 350}}), clip, solid(0x00FF00)));
  // A different triangle under the same clip: it also reaches outside, but the clip is in force
  // already and must not be sent again.
  ASSERT_TRUE(fillP(polygon({{60, 60}, {260, 90}, {160, 360}}), clip, solid(0x00FF00)));
  // No clip any more.
  ASSERT_TRUE(fillP(polygon({{60, 60}, {260, 90}, {160, 360}}), nullptr, solid(0x00FF00)));
  // A clip inside the one in force narrows it without going back to the page.
  ASSERT_TRUE(fillP(polygon({{50, 50}, {250, 80}, {150, 350}}), clip, solid(0x00FF00)));
  ASSERT_TRUE(
      fillP(polygon({{50, 50}, {250, 80}, {150, 350}}), clipRect(120, 120, 280, 280), solid(0x00FF00)));
  sendPage();
  // The next page starts from an undetermined clip.
  ASSERT_NO_FATAL_FAILURE(startPage());
  // The clip object is the one used on page 1, so a state wrongly kept across pages would show up
  // as a missing SetClipToPage.
  ASSERT_TRUE(fillP(rect(150, 150, 250, 250), clip, solid(0xFF0000)));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 2u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));

  auto rects = only(p, kRectangle);
  ASSERT_EQ(rects.size(), 2u);
  // The rectangle 200 to 400 cut to the clip 100 to 300 leaves 200 to 300 in both directions.
  EXPECT_EQ(boxOf(rects[0]), (std::vector<double>{200, 200, 300, 300}));
  EXPECT_EQ(boxOf(rects[1]), (std::vector<double>{150, 150, 250, 250}));
  const size_t firstRect = indexOf(p, kRectangle);
  EXPECT_LT(indexOf(p, kSetClipToPage), firstRect);
  // The first clip rectangle comes after both Rectangle operators, so neither was drawn with the
  // help of a clip.
  EXPECT_GT(indexOf(p, kSetClipRectangle), indexOf(p, kRectangle, firstRect + 1));

  auto clips = only(p, kSetClipRectangle);
  // Five triangles need three clip rectangles: 100 to 300 for the first two, the same again after
  // the unclipped one, and 120 to 280 for the last.
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(boxOf(clips[0]), (std::vector<double>{100, 100, 300, 300}));
  EXPECT_EQ(clips[0]->num(aClipRegion), 0);
  EXPECT_EQ(boxOf(clips[2]), (std::vector<double>{120, 120, 280, 280}));
  auto paints = only(p, kPaintPath);
  ASSERT_EQ(paints.size(), 5u);
  // Clip rectangle, two paints, to the page for the unclipped one, the
  // clip again, then the narrower one directly.
  const size_t c0 = indexOf(p, kSetClipRectangle);
  const size_t c1 = indexOf(p, kSetClipRectangle, c0 + 1);
  const size_t c2 = indexOf(p, kSetClipRectangle, c1 + 1);
  int paintsBetween = 0;
  // Each comparison adds 0 or 1. The three paints before the second clip rectangle are the two
  // clipped triangles and the unclipped one, which is why a SetClipToPage must also lie in this
  // stretch.
  for (size_t i = c0; i < c1; ++i) paintsBetween += p[i]->tag == kPaintPath;
  EXPECT_EQ(paintsBetween, 3);
  size_t toPage = indexOf(p, kSetClipToPage, c0);
  EXPECT_LT(toPage, c1);
  // Not found is p.size(), so this says that no SetClipToPage follows the second clip rectangle.
  // The new box lies inside the old one, and clipping further gives the right region directly.
  EXPECT_EQ(indexOf(p, kSetClipToPage, c1), p.size()) << "the narrower clip needs no page clip first";
  EXPECT_LT(c2, p.size());

  // Page 2: the rectangle inside the clip goes unclipped after the page's
  // first SetClipToPage.
  const Page& q = pages[1];
  EXPECT_LT(indexOf(q, kSetClipToPage), indexOf(q, kRectangle)) << listPage(q);
  EXPECT_EQ(only(q, kSetClipRectangle).size(), 0u);
}

TEST_F(GraphPaths, AComplexClipIsSentAsAPathOnceUntilItChanges) {
  ASSERT_NO_FATAL_FAILURE(open("m28"));
  ASSERT_NO_FATAL_FAILURE(startPage());
  CLIPOBJ* clip = clipComplex({{100, 100, 200, 200}, {300, 100, 400, 200}});
  // Differs from the first clip in one coordinate, the bottom of the second square. Figures and
  // point counts are the same, so only a comparison of the points themselves can tell the two
  // apart.
  CLIPOBJ* other = clipComplex({{100, 100, 200, 200}, {300, 100, 400, 210}});
  ASSERT_TRUE(fillP(rect(50, 50, 450, 250), clip, solid(0x000000)));
  ASSERT_TRUE(fillP(rect(60, 60, 440, 240), clip, solid(0x000000)));
  ASSERT_TRUE(fillP(rect(60, 60, 440, 240), other, solid(0x000000)));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));
  auto replaces = only(p, kSetClipReplace);
  // Three fills but two clip paths: the second fill has the clip of the first and reuses it.
  ASSERT_EQ(replaces.size(), 2u);
  auto modes = only(p, kSetClipMode);
  ASSERT_GE(modes.size(), 1u);
  EXPECT_EQ(modes[0]->num(aClipMode), 1);
  // The first clip path: two closed rectangles.
  const size_t r0 = indexOf(p, kSetClipReplace);
  const size_t n0 = indexOf(p, kNewPath);
  ASSERT_LT(n0, r0);
  std::vector<Pt> pts;
  Pt cur{0, 0};
  int closes = 0;
  // Between NewPath and SetClipReplace stands just the clip outline. Each cursor starts a figure
  // and is itself the first point; the line operators add the rest relative to that start.
  for (size_t i = n0 + 1; i < r0; ++i) {
    if (p[i]->tag == kSetCursor) {
      cur = Pt{(int)p[i]->num(aPoint, 0), (int)p[i]->find(aPoint)->value.at(1)};
      pts.push_back(cur);
    } else if (p[i]->tag == kLinePath || p[i]->tag == kLineRelPath) {
      for (Pt q : pathPoints(*p[i], cur)) pts.push_back(q);
    } else if (p[i]->tag == kCloseSubPath) {
      ++closes;
    }
  }
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(
      pts,
      (std::vector<Pt>{
          {100, 100}, {200, 100}, {200, 200}, {100, 200}, {300, 100}, {400, 100}, {400, 200}, {300, 200}}));
  // Both fills under the first clip come after it, the different clip goes
  // back to the page first.
  auto rects = only(p, kRectangle);
  ASSERT_EQ(rects.size(), 3u);
  const size_t r1 = indexOf(p, kSetClipReplace, r0 + 1);
  // The inner search finds the first rectangle after the clip, the outer one the second. If the
  // clip had been replaced between them, the second would lie beyond r1.
  EXPECT_LT(indexOf(p, kRectangle, indexOf(p, kRectangle, r0) + 1), r1);
  // A new clip path would otherwise be combined with the one in force, so the driver resets to the
  // page before it sends another outline.
  EXPECT_LT(indexOf(p, kSetClipToPage, r0), r1);
}

TEST_F(GraphPaths, LineAttributesBecomeThePenState) {
  ASSERT_NO_FATAL_FAILURE(open("c35"));
  ASSERT_NO_FATAL_FAILURE(startPage());
  // Cosmetic style units are stretched with the resolution, in whole numbers: 600 would give 48 *
  // 600 / 1200 = 24. Below 25 the division gives 0, and the check that follows keeps the dash
  // comparisons from passing on zeros.
  const int scale = 48 * resolution_ / 1200;
  ASSERT_GT(scale, 0);
  // Cosmetic start-gap style {3, 1, 2} with state 1.
  FLOAT_LONG styles[3];
  styles[0].l = 3, styles[1].l = 1, styles[2].l = 2;
  LINEATTRS dashed = cosmetic(2);
  dashed.fl = LA_STARTGAP;
  dashed.cstyle = 3;
  // Only the pointer is stored, so the style arrays have to live until the stroke call returns.
  dashed.pstyle = styles;
  dashed.elStyleState.l = 1;
  ASSERT_TRUE(strokeP(polygon({{100, 100}, {500, 100}, {500, 400}}), nullptr, solid(0), &dashed));
  // Alternate: {1, 1}.
  LINEATTRS alt = cosmetic(1);
  alt.fl = LA_ALTERNATE;
  ASSERT_TRUE(strokeP(polygon({{100, 500}, {500, 500}, {500, 600}}), nullptr, solid(0), &alt));
  // Geometric, round joins, butt caps, miter limit 0.5, float dash.
  FLOAT_LONG fstyles[2];
  // The fractions are there to show the rounding: 20.7 and 10.2 must become 20 and 10, and the
  // width 12.9 must become 12, all cut down and not rounded to nearest.
  fstyles[0].e = 20.7f, fstyles[1].e = 10.2f;
  LINEATTRS geo = geometric(12.9f, JOIN_MITER, ENDCAP_BUTT, 0.5f);
  geo.cstyle = 2;
  geo.pstyle = fstyles;
  ASSERT_TRUE(strokeP(polygon({{100, 700}, {500, 700}, {500, 900}}), nullptr, solid(0), &geo));
  // The driver writes the raised miter limit back into the caller's LINEATTRS, so the structure is
  // not pure input and the next stroke with it starts from 1.
  EXPECT_EQ(geo.eMiterLimit, 1.0f);
  // A styled rectangle is stroked as a path; a solid geometric one as a
  // rectangle; one of no size with round joins whatever was asked.
  ASSERT_TRUE(strokeP(rect(600, 700, 700, 800), nullptr, solid(0), &geo));
  // Asks for a miter join, so that the round join expected for the rectangle of no size can only
  // come from the driver's own choice.
  LINEATTRS square = geometric(4, JOIN_MITER, ENDCAP_ROUND, 3);
  ASSERT_TRUE(strokeP(rect(800, 700, 900, 800), nullptr, solid(0), &square));
  ASSERT_TRUE(strokeP(rect(950, 750, 950, 750), nullptr, solid(0), &square));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));

  auto paints = only(p, kPaintPath);
  // Three polygons and the styled rectangle. The two solid rectangles are sent as Rectangle
  // operators and do not count here.
  ASSERT_EQ(paints.size(), 4u);
  const size_t p0 = indexOf(p, kPaintPath);
  const pxl::Operator* dash = lastBefore(p, p0, kSetLineDash);
  ASSERT_NE(dash, nullptr);
  // The stream's dash pattern begins with a dash, but this style begins with a gap, so the last
  // element moves to the front: gap 3, dash 1, gap 2 becomes dash 2, gap 3, dash 1. The odd length
  // makes dashes and gaps swap on each repeat, and the sequence stays the same.
  std::vector<double> want = {2.0 * scale, 3.0 * scale, 1.0 * scale};
  EXPECT_EQ(dash->find(aLineDashStyle)->value.v, want);
  // The offset skips the element of 2 that was moved to the front and then the style state of 1,
  // so 3 units in all, scaled like the pattern.
  EXPECT_EQ(dash->num(aDashOffset), 3 * scale);
  EXPECT_EQ(lastBefore(p, p0, kSetPenWidth)->num(aPenWidth), 2);
  // Searching from the start and from the first paint gives the same index just when no
  // SetLineJoin comes before that paint.
  EXPECT_EQ(indexOf(p, kSetLineJoin), indexOf(p, kSetLineJoin, p0)) << "cosmetic lines set no join";

  const size_t p1 = indexOf(p, kPaintPath, p0 + 1);
  dash = lastBefore(p, p1, kSetLineDash);
  // The alternate style is one pixel on and one off, so unlike other cosmetic styles it is not
  // scaled. It has no offset either, so the one of the line before must not reappear.
  EXPECT_EQ(dash->find(aLineDashStyle)->value.v, (std::vector<double>{1, 1}));
  EXPECT_FALSE(dash->has(aDashOffset));

  const size_t p2 = indexOf(p, kPaintPath, p1 + 1);
  EXPECT_EQ(lastBefore(p, p2, kSetLineDash)->find(aLineDashStyle)->value.v, (std::vector<double>{20, 10}));
  EXPECT_EQ(lastBefore(p, p2, kSetLineJoin)->num(aLineJoinStyle), 0);
  EXPECT_EQ(lastBefore(p, p2, kSetLineCap)->num(aLineCapStyle), 0);
  EXPECT_EQ(lastBefore(p, p2, kSetMiterLimit)->num(aMiterLength), 1);
  EXPECT_EQ(lastBefore(p, p2, kSetPenWidth)->num(aPenWidth), 12);

  // The styled rectangle is the fourth path; then two rectangles.
  auto rects = only(p, kRectangle);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(boxOf(rects[0]), (std::vector<double>{800, 700, 900, 800}));
  EXPECT_EQ(boxOf(rects[1]), (std::vector<double>{950, 750, 950, 750}));
  const size_t q0 = indexOf(p, kRectangle);
  const size_t q1 = indexOf(p, kRectangle, q0 + 1);
  // Here the numbers of the stream are 0 for miter and 1 for a round cap. The pen before this had
  // a dash and a butt cap, so solid line and cap must both be set anew.
  EXPECT_EQ(lastBefore(p, q0, kSetLineJoin)->num(aLineJoinStyle), 0);
  EXPECT_EQ(lastBefore(p, q0, kSetLineCap)->num(aLineCapStyle), 1);
  EXPECT_TRUE(lastBefore(p, q0, kSetLineDash)->has(aSolidLine));
  EXPECT_EQ(lastBefore(p, q1, kSetLineJoin)->num(aLineJoinStyle), 1);
}

// The pen of a geometric line is shaped by its transform, the outline is not. The driver therefore
// writes the path in device pixels, changes the page scale just for the paint and then puts it
// back.
TEST_F(GraphPaths, AGeometricLineIsPaintedUnderItsTransformAndThePageMatrixComesBack) {
  ASSERT_NO_FATAL_FAILURE(open("c35"));
  ASSERT_NO_FATAL_FAILURE(startPage());
  LINEATTRS geo = geometric(3, JOIN_ROUND, ENDCAP_ROUND);
  ASSERT_TRUE(
      strokeP(polygon({{100, 100}, {500, 100}, {500, 400}}), nullptr, solid(0), &geo, 0x0D0D, xform(2, 3)));
  // Identity: the page matrix stays.
  ASSERT_TRUE(strokeP(polygon({{100, 500}, {500, 500}, {500, 800}}), nullptr, solid(0), &geo));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));
  const size_t n0 = indexOf(p, kNewPath);
  const size_t p0 = indexOf(p, kPaintPath);
  // The scale in force when the path begins is the page's own and serves as the base for the other
  // comparisons, so the test needs no fixed numbers for it.
  const pxl::Operator* page = lastBefore(p, n0, kSetPageScale);
  ASSERT_NE(page, nullptr);
  const double sx = page->find(aPageScale)->value.at(0), sy = page->find(aPageScale)->value.at(1);
  const pxl::Operator* geoScale = lastBefore(p, p0, kSetPageScale);
  // Compares operators by address, not by value: a second SetPageScale must have been written
  // between NewPath and PaintPath.
  ASSERT_NE(geoScale, page);
  // The transform multiplies the page scale on each axis, here by 2 and 3. The comparison is made
  // in float precision, which leaves room for the rounding of the stored values.
  EXPECT_FLOAT_EQ(geoScale->find(aPageScale)->value.at(0), 2 * sx);
  EXPECT_FLOAT_EQ(geoScale->find(aPageScale)->value.at(1), 3 * sy);
  // Points of the path are device pixels, written before the change.
  EXPECT_LT(indexOf(p, kSetPageScale, n0), p0);
  ASSERT_EQ(p[n0 + 1]->tag, kSetCursor);
  EXPECT_TRUE(p[n0 + 2]->tag == kLinePath || p[n0 + 2]->tag == kLineRelPath);
  EXPECT_LT(n0 + 2, indexOf(p, kSetPageScale, n0));
  const size_t back = indexOf(p, kSetPageScale, p0);
  ASSERT_LT(back, p.size());
  EXPECT_FLOAT_EQ(p[back]->find(aPageScale)->value.at(0), sx);
  EXPECT_FLOAT_EQ(p[back]->find(aPageScale)->value.at(1), sy);
  const size_t p1 = indexOf(p, kPaintPath, p0 + 1);
  // No scale operator lies between the restored page scale and the second paint. If there is none
  // at all, the search gives p.size(), which also lies behind p1.
  EXPECT_GT(indexOf(p, kSetPageScale, back + 1), p1);
}

TEST_F(GraphPaths, MissingArgumentsAndAFailedDocumentDrawNothing) {
  ASSERT_NO_FATAL_FAILURE(open("m28"));
  ASSERT_NO_FATAL_FAILURE(startPage());
  LINEATTRS geo = geometric(2, JOIN_ROUND, ENDCAP_ROUND);
  POINTL org{0, 0};
  PATHOBJ* p = rect(10, 10, 20, 20);
  // Cleared before each call, so that an error code left by the call before cannot satisfy the
  // check.
  SetLastError(0);
  // Goes to the driver function directly, because strokeP would supply an identity transform and
  // read the line attributes.
  EXPECT_FALSE(stroke_(so_, p, nullptr, nullptr, solid(0), &org, &geo, 0x0D0D))
      << "geometric without transform";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(stroke_(so_, p, nullptr, xform(1, 1), solid(0), &org, nullptr, 0x0D0D));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(fill_(nullptr, p, nullptr, solid(0), &org, 0x0D0D, FM_ALTERNATE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(strokeFill_(so_, nullptr, nullptr, xform(1, 1), solid(0), &geo, solid(0), &org, 0x0D0D, 1));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // A fill mode the printer does not have.
  EXPECT_FALSE(fillP(p, nullptr, solid(0), 0x0D0D, 3));
  // After a failed document step every drawing call fails at once.
  pdev()->dwStateFlags |= PDEVF_ERROR;
  EXPECT_FALSE(fillP(rect(30, 30, 40, 40), nullptr, solid(0)));
  // The flag was set by hand and is removed again before the page and document are ended in the
  // ordinary way.
  pdev()->dwStateFlags &= ~PDEVF_ERROR;
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  // A refused call must not leave a figure behind; every path in this test is a rectangle, so that
  // is the operator to look for.
  EXPECT_EQ(only(pages[0], kRectangle).size(), 0u) << listPage(pages[0]);
}

TEST_F(GraphPaths, MixesBecomeRopsForPensAndBrushes) {
  // The low byte of a mix is the foreground and the high byte the background, and the ROP4 keeps
  // that order. So 0x0B0D gives 0xAA for the high byte (leave the destination) and 0xF0 for the
  // low one (copy pen), and 0x1001 gives white over black, 0xFF00.
  EXPECT_EQ(MixToRop4(0x0D0D), 0xF0F0u);
  EXPECT_EQ(Rop4ToMix(0xF0F0), 0x0D0Du);
  EXPECT_EQ(MixToRop4(0x0B0D), 0xAAF0u);
  EXPECT_EQ(Rop4ToMix(0xAAF0) >> 8, GRAPH_R2_NOP);
  EXPECT_EQ(MixToRop4(0x1001), 0xFF00u);
  EXPECT_EQ(Rop4ToMix(0xCCCC), 0x0D0Du) << "a ROP3 no mix gives reads as copy pen";
  // These four ROPs pass through unchanged for a pen. The exclusive-or 0x5A does not and falls
  // back to copy pen, while a brush keeps it.
  for (int rop : {0xA0, 0xAA, 0xF0, 0xFA}) EXPECT_EQ(XlRop3Convert(nullptr, GRAPH_KIND_PEN, rop), rop);
  EXPECT_EQ(XlRop3Convert(nullptr, GRAPH_KIND_PEN, 0x5A), 0xF0);
  EXPECT_EQ(XlRop3Convert(nullptr, GRAPH_KIND_BRUSH, 0x5A), 0x5A);

  ASSERT_NO_FATAL_FAILURE(open("m28"));
  ASSERT_NO_FATAL_FAILURE(startPage());
  LINEATTRS thin = cosmetic(1);
  // Mix 7 is exclusive-or with the pen, ROP3 0x5A. The same mix on a stroke and a fill shows the
  // conversion rule above at work in a real job: 0xF0 for the first paint, 0x5A for the second.
  ASSERT_TRUE(strokeP(polygon({{100, 100}, {500, 100}, {500, 400}}), nullptr, solid(0), &thin, 0x0707));
  ASSERT_TRUE(fillP(polygon({{100, 500}, {500, 500}, {500, 800}}), nullptr, solid(0), 0x0707));
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));
  const size_t p0 = indexOf(p, kPaintPath);
  EXPECT_EQ(lastBefore(p, p0, kSetROP)->num(aROP3), 0xF0);
  EXPECT_EQ(lastBefore(p, indexOf(p, kPaintPath, p0 + 1), kSetROP)->num(aROP3), 0x5A);
}

}  // namespace

namespace {

using namespace graphtest;

struct PageCase {
  const char* model;
  // Grey objects in the grey colour space (setting 455 = 3); the monochrome
  // model leaves its colours to the printer.
  bool grey;
};

// Runs the same page once for each case, with a fresh host, device and document every time, so no
// graphics state carries over from one case to the next.
class WholePage : public GraphHost, public ::testing::WithParamInterface<PageCase> {};

// Every kind of drawing on one page: each shows up as its figure, where it
// was drawn, under the clip it was drawn with.
TEST_P(WholePage, EveryShapeDecodesWhereItWasDrawn) {
  const PageCase& pc = GetParam();
  std::vector<Setting> settings;
  if (pc.grey) settings.push_back({455, 3, 8});
  ASSERT_NO_FATAL_FAILURE(open(pc.model, settings));
  ASSERT_NO_FATAL_FAILURE(startPage());
  LINEATTRS thin = cosmetic(1);
  FLOAT_LONG styles[2];
  styles[0].l = 2, styles[1].l = 1;
  LINEATTRS dashed = cosmetic(1);
  dashed.cstyle = 2;
  dashed.pstyle = styles;
  LINEATTRS wide = geometric(20, JOIN_ROUND, ENDCAP_SQUARE);
  SURFOBJ* mono = bitmap(8, 8, BMF_1BPP);
  // Rows are found through lDelta, as the distance between them need not be the one byte the
  // pixels take. The values are 0x81, 0x40, 0x20, 0x10 and then the same four again; row 1 is
  // looked for in the pattern data below.
  for (int y = 0; y < 8; ++y) *((BYTE*)mono->pvScan0 + y * mono->lDelta) = (BYTE)(0x81 >> (y % 4));
  PATHOBJ* curve = path();
  plat_EngPathMoveTo(curve, fx(1000, 1000));
  POINTFIX c[6] = {fx(1100, 900),  fx(1200, 1100), fx(1300, 1000),
                   fx(1350, 1200), fx(1100, 1300), fx(1000, 1000)};
  // Two curves that end at the starting point, so closing the figure adds no visible side.
  plat_EngPathBeziersTo(curve, c, 6);
  plat_EngPathCloseFigure(curve);

  // The number after each call is the index of that figure in `figures` below. A call added or
  // moved here shifts the indexes in all the checks.
  ASSERT_TRUE(fillP(rect(100, 100, 300, 200), nullptr, solid(0xFF8000)));                                // 0
  ASSERT_TRUE(strokeP(rect(400, 100, 600, 200), nullptr, solid(0x000080), &thin));                       // 1
  ASSERT_TRUE(fillP(ellipse(700, 100, 900, 300), nullptr, solid(0x00C000)));                             // 2
  ASSERT_TRUE(fillP(curve, nullptr, solid(0x4040FF)));                                                   // 3
  ASSERT_TRUE(strokeP(polygon({{100, 400}, {600, 400}, {600, 450}}), nullptr, solid(0), &dashed));       // 4
  ASSERT_TRUE(strokeP(polygon({{100, 500}, {600, 500}, {350, 700}}), nullptr, solid(0x800000), &wide));  // 5
  ASSERT_TRUE(fillP(rect(100, 800, 300, 1000), nullptr, hatch(HS_BDIAGONAL, 0x000000, 0xFFFFFF)));       // 6
  ASSERT_TRUE(fillP(rect(400, 800, 600, 1000), nullptr, pattern(mono, table({0x000000, 0xFFFF00}))));    // 7
  ASSERT_TRUE(fillP(polygon({{100, 1100}, {500, 1100}, {300, 1500}}), clipRect(150, 1150, 450, 1400),
                    solid(0x808080)));  // 8
  ASSERT_TRUE(fillP(rect(600, 1100, 900, 1400), clipComplex({{650, 1150, 700, 1200}, {750, 1250, 850, 1350}}),
                    solid(0x202020)));  // 9
  sendPage();
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));

  // Figures in drawing order: the rectangles, ellipse and paths.
  std::vector<const pxl::Operator*> figures;
  // PaintPath stands for a whole path. The outline of the complex clip ends in SetClipReplace and
  // is never painted, so it does not count as a figure.
  for (const pxl::Operator* op : p)
    if (op->tag == kRectangle || op->tag == kEllipse || op->tag == kPaintPath) figures.push_back(op);
  ASSERT_EQ(figures.size(), 10u);
  const std::vector<uint8_t> kinds = {kRectangle, kRectangle, kEllipse,   kPaintPath, kPaintPath,
                                      kPaintPath, kRectangle, kRectangle, kPaintPath, kRectangle};
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(figures[i]->tag, kinds[i]) << i;
  EXPECT_EQ(boxOf(figures[0]), (std::vector<double>{100, 100, 300, 200}));
  EXPECT_EQ(boxOf(figures[1]), (std::vector<double>{400, 100, 600, 200}));
  EXPECT_EQ(boxOf(figures[2]), (std::vector<double>{700, 100, 900, 300}));
  EXPECT_EQ(boxOf(figures[6]), (std::vector<double>{100, 800, 300, 1000}));
  EXPECT_EQ(boxOf(figures[7]), (std::vector<double>{400, 800, 600, 1000}));
  // The rectangle keeps its full size: unlike a rectangular clip, a complex one cannot be applied
  // by cutting the box, so the clip path does the work.
  EXPECT_EQ(boxOf(figures[9]), (std::vector<double>{600, 1100, 900, 1400}));

  // The points of each path, from its NewPath to its PaintPath.
  auto pointsOf = [&](const pxl::Operator* paint) {
    // Finds the paint by address and then walks back to the nearest NewPath. The operator must
    // come from this page and must close a path, as neither loop has a bound of its own.
    size_t end = 0;
    while (p[end] != paint) ++end;
    size_t start = end;
    while (p[start]->tag != kNewPath) --start;
    std::vector<Pt> pts;
    Pt cur{0, 0};
    for (size_t i = start + 1; i < end; ++i) {
      if (p[i]->tag == kSetCursor) {
        // The cursor is the start of a figure and also the base from which relative points are
        // counted.
        cur = Pt{(int)p[i]->find(aPoint)->value.at(0), (int)p[i]->find(aPoint)->value.at(1)};
        pts.push_back(cur);
      } else if (p[i]->tag == kLinePath || p[i]->tag == kLineRelPath || p[i]->tag == kBezierPath ||
                 p[i]->tag == kBezierRelPath) {
        for (Pt q : pathPoints(*p[i], cur)) pts.push_back(q);
      }
    }
    return pts;
  };
  EXPECT_EQ(
      pointsOf(figures[3]),
      (std::vector<Pt>{
          {1000, 1000}, {1100, 900}, {1200, 1100}, {1300, 1000}, {1350, 1200}, {1100, 1300}, {1000, 1000}}));
  // The closing side is not in the list, as it comes from CloseSubPath. The curve above does
  // repeat its start, since its last Bezier ends there.
  EXPECT_EQ(pointsOf(figures[4]), (std::vector<Pt>{{100, 400}, {600, 400}, {600, 450}}));
  EXPECT_EQ(pointsOf(figures[5]), (std::vector<Pt>{{100, 500}, {600, 500}, {350, 700}}));
  // All three corners are sent as drawn, although the clip 150, 1150, 450, 1400 cuts off each of
  // them: a path is limited by the printer's clip and not by changing its points.
  EXPECT_EQ(pointsOf(figures[8]), (std::vector<Pt>{{100, 1100}, {500, 1100}, {300, 1500}}));

  // Attributes of the line drawings.
  auto before = [&](const pxl::Operator* figure, uint8_t tag) {
    // The figure must be from this page, or the search would not end. The result is null when the
    // state was never set before the figure, which some of the checks below rely on.
    size_t at = 0;
    while (p[at] != figure) ++at;
    return lastBefore(p, at, tag);
  };
  const int scale = 48 * resolution_ / 1200;
  // An even style without a start gap keeps its order, so the elements 2 and 1 are just multiplied
  // by the scale.
  EXPECT_EQ(before(figures[4], kSetLineDash)->find(aLineDashStyle)->value.v,
            (std::vector<double>{2.0 * scale, 1.0 * scale}));
  EXPECT_EQ(before(figures[5], kSetPenWidth)->num(aPenWidth), 20);
  EXPECT_EQ(before(figures[5], kSetLineJoin)->num(aLineJoinStyle), 1);
  EXPECT_EQ(before(figures[5], kSetLineCap)->num(aLineCapStyle), 2);
  // The line before this one was dashed, so the wide pen has to switch back to solid.
  EXPECT_TRUE(before(figures[5], kSetLineDash)->has(aSolidLine));
  // Brushes: hatch and pattern are raster patterns, 16 and 8 pixels wide.
  EXPECT_EQ(before(figures[6], kBeginRastPattern)->num(aSourceWidth), 16);
  EXPECT_EQ(before(figures[7], kBeginRastPattern)->num(aSourceWidth), 8);
  // Pattern rows are padded to four bytes, so byte 4 is the start of row 1, which was filled with
  // 0x81 >> 1 = 0x40.
  EXPECT_EQ(before(figures[7], kReadRastPattern)->data[4 * 1], 0x40);
  EXPECT_EQ(before(figures[7], kSetBrushSource)->num(aPatternSelectID), 0);
  // Clips: the rectangle for the triangle, the complex path for the last.
  const pxl::Operator* clip = before(figures[8], kSetClipRectangle);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(boxOf(clip), (std::vector<double>{150, 1150, 450, 1400}));
  EXPECT_EQ(before(figures[7], kSetClipRectangle), nullptr);
  const pxl::Operator* replace = before(figures[9], kSetClipReplace);
  ASSERT_NE(replace, nullptr);
  EXPECT_EQ(before(figures[8], kSetClipReplace), nullptr);
  // Two different operators by address: the rectangle of the triangle was dropped by going back to
  // the page before the complex clip was set.
  EXPECT_NE(before(figures[9], kSetClipToPage), before(figures[8], kSetClipToPage));

  // Colours: a colour object in RGB; grey objects (the black-on-white hatch,
  // the grey fills) in the grey space when grey is asked for.
  EXPECT_EQ(before(figures[0], kSetColorSpace)->num(aColorSpace), 2);
  EXPECT_EQ(before(figures[0], kSetBrushSource)->find(aRGBColor)->value.bytes(),
            (std::vector<uint8_t>{255, 128, 0}));
  const pxl::Operator* greyFill = before(figures[8], kSetBrushSource);
  const pxl::Operator* hatchSpace = before(figures[6], kSetColorSpace);
  // In both palettes black, the colour of the lines, is entry 0 and white is entry 1, although
  // hatch() lists the background first. An entry takes one byte in the grey space and three in
  // RGB.
  std::vector<uint8_t> hatchPalette = hatchSpace->find(aPaletteData)->value.bytes();
  if (pc.grey) {
    EXPECT_EQ(before(figures[8], kSetColorSpace)->num(aColorSpace), 1);
    // Equal red, green and blue shrink to one level: 0x808080 becomes 128 and 0x202020 becomes 32.
    EXPECT_EQ(greyFill->num(aGrayLevel), 128);
    EXPECT_EQ(before(figures[9], kSetBrushSource)->num(aGrayLevel), 32);
    EXPECT_EQ(hatchSpace->num(aColorSpace), 1);
    ASSERT_GE(hatchPalette.size(), 2u);
    EXPECT_EQ(hatchPalette[0], 0);
    EXPECT_EQ(hatchPalette[1], 255);
  } else {
    EXPECT_EQ(greyFill->find(aRGBColor)->value.bytes(), (std::vector<uint8_t>{128, 128, 128}));
    EXPECT_EQ(hatchSpace->num(aColorSpace), 2);
    EXPECT_EQ(std::vector<uint8_t>(hatchPalette.begin(), hatchPalette.begin() + 6),
              (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
  }
}

INSTANTIATE_TEST_SUITE_P(Models, WholePage,
                         ::testing::Values(PageCase{"c35", false}, PageCase{"c35", true},
                                           PageCase{"m28", false}),
                         [](const auto& info) {
                           // Makes the test names c35Colour, c35Grey and m28Colour. They have to
                           // be unique, so a new case that differs in something else needs a
                           // further part in the name.
                           return std::string(info.param.model) + (info.param.grey ? "Grey" : "Colour");
                         });

}  // namespace
