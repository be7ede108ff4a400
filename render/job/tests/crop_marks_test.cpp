// Poster crop marks and N-up frames written through a job's writer and
// read back with the strict PCL XL reader: the pen, the lines at their
// positions and the identity coordinate system that ends each drawing.
#include "job/crop_marks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "a4_fixture.h"
#include "job/pagemat.h"
#include "job_fixture.h"
#include "pxl_decoder.h"
#include "xl_ops.h"
#include "xl_printer.h"

namespace jobtest {
namespace {

using Line = std::array<long, 4>;

const pxl::Attribute* attr(const pxl::Operator& op, const char* name) {
  for (const pxl::Attribute& a : op.attributes)
    if (a.name == name) return &a;
  return nullptr;
}
// A missing attribute gives -1, the same value a Drawing field has when its operator was not
// written at all, so an expected 0 or 1 fails in both cases. An index past the end of the value
// throws from at().
double num(const pxl::Operator& op, const char* name, size_t i = 0) {
  const pxl::Attribute* a = attr(op, name);
  return a ? a->value.at(i) : -1;
}

// What one drawing wrote: the pen's attributes, the lines (NewPath,
// SetCursor, LinePath, PaintPath each) and what came after the last line.
struct Drawing {
  std::vector<std::string> names;
  double penWidth = -1, join = -1, cap = -1, rop = -1, colorSpace = -1;
  std::vector<double> dash;
  bool solid = false, nullBrush = false, blackPen = false, clipToPage = false;
  std::vector<Line> lines;
  std::vector<std::string> after;  // operator names after the last line
  double originX = -1, originY = -1, scaleX = -1, scaleY = -1, angle = -1;
};

// Decodes the bytes as a fragment that begins inside a page and gathers them in one pass. Where an
// operator occurs more than once the last one wins, so originX and its neighbours describe the
// coordinate system at the end of the drawing.
Drawing read(const std::vector<uint8_t>& bytes) {
  pxl::Result r = pxl::decodeFragment(bytes, pxl::Start::Page);
  EXPECT_TRUE(r.ok) << r.describe() << "\n" << pxl::listing(r.job);
  Drawing d;
  const auto& ops = r.job.ops;
  size_t lastPaint = 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    const pxl::Operator& op = ops[i];
    d.names.push_back(op.name);
    if (op.name == "SetPenWidth") d.penWidth = num(op, "PenWidth");
    if (op.name == "SetLineJoin") d.join = num(op, "LineJoinStyle");
    if (op.name == "SetLineCap") d.cap = num(op, "LineCapStyle");
    if (op.name == "SetROP") d.rop = num(op, "ROP3");
    if (op.name == "SetColorSpace") d.colorSpace = num(op, "ColorSpace");
    if (op.name == "SetClipToPage") d.clipToPage = true;
    if (op.name == "SetLineDash") {
      if (const pxl::Attribute* a = attr(op, "LineDashStyle")) d.dash = a->value.v;
      if (attr(op, "SolidLine")) d.solid = true;
    }
    if (op.name == "SetBrushSource" && attr(op, "NullBrush")) d.nullBrush = true;
    if (op.name == "SetPenSource") {
      const pxl::Attribute* a = attr(op, "RGBColor");
      d.blackPen = a && a->value.v == std::vector<double>{0, 0, 0};
    }
    if (op.name == "SetPageOrigin")
      d.originX = num(op, "PageOrigin", 0), d.originY = num(op, "PageOrigin", 1);
    if (op.name == "SetPageScale") d.scaleX = num(op, "PageScale", 0), d.scaleY = num(op, "PageScale", 1);
    if (op.name == "SetPageRotation") d.angle = num(op, "PageAngle");
    if (op.name == "NewPath") {
      // EXPECT_LT does not stop the function, so the test is repeated as a plain condition to keep
      // the three look-aheads inside the vector.
      EXPECT_LT(i + 3, ops.size());
      if (i + 3 >= ops.size()) break;
      EXPECT_EQ(ops[i + 1].name, "SetCursor");
      EXPECT_EQ(ops[i + 2].name, "LinePath");
      EXPECT_EQ(ops[i + 3].name, "PaintPath");
      // i still advances by one afterwards, so SetCursor, LinePath and PaintPath also get into
      // names.
      d.lines.push_back({(long)num(ops[i + 1], "Point", 0), (long)num(ops[i + 1], "Point", 1),
                         (long)num(ops[i + 2], "EndPoint", 0), (long)num(ops[i + 2], "EndPoint", 1)});
      lastPaint = i + 3;
    }
  }
  // lastPaint is 0 both at the start and for no lines, hence the extra test: without lines the
  // copy starts at operator 0, while a last PaintPath at index 8 makes it start at 9.
  for (size_t i = lastPaint + (d.lines.empty() ? 0 : 1); i < ops.size(); ++i) d.after.push_back(ops[i].name);
  return d;
}

class CropMarksTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    apply(basePreset());
    // The layout is filled in after prepare() so that the sheet, resolution and grid set here are
    // the ones the tests see.
    prepare(job_);
    LayoutInfo& li = job_.layoutInfo;
    li.inputPaper = li.outputPaper = a4Paper();
    li.resolutionX = li.resolutionY = 600;
    li.zoom = 100;
    li.pagesPerSheet = 1;
    li.gridColumns = li.gridRows = 1;
    job_.printer = Printer_Create(job_.writer);
    ASSERT_NE(job_.printer, nullptr);
  }
  void TearDown() override {
    // The printer was made on job_.writer, so it goes before the base fixture is taken down.
    Printer_Delete(job_.printer);
    JobTest::TearDown();
  }
  static PaperInfo a4Paper() {
    PaperInfo p = a4();
    p.flag = 0;
    return p;
  }
  // Sets the resolution both in the job's layout and in the preset, so the two agree.
  void resolution(WORD dpi) {
    job_.layoutInfo.resolutionX = job_.layoutInfo.resolutionY = dpi;
    apply({{20, dpi}, {21, dpi}});
  }
  JobState job_;
};

// The twelve marks on the imageable area of W x H pixels, inset by h.
std::vector<Line> expectedMarks(long W, long H, long h, long l) {
  // The order of the list counts, because the tests compare whole vectors: two strokes at each of
  // the four corners, then the four middle marks. With W = 4762, h = 2 and l = 236, mx is 2381 and
  // the horizontal middle marks run from 2263 to 2499.
  const long xR = W - h, yB = H - h, mx = W / 2, my = H / 2;
  return {{h, yB, h + l, yB},
          {h, yB, h, yB - l},
          {h, h, h + l, h},
          {h, h, h, h + l},
          {xR, yB, xR - l, yB},
          {xR, yB, xR, yB - l},
          {xR, h, xR - l, h},
          {xR, h, xR, h + l},
          {mx - l / 2, yB, mx + l / 2, yB},
          {mx - l / 2, h, mx + l / 2, h},
          {h, my - l / 2, h, my + l / 2},
          {xR, my - l / 2, xR, my + l / 2}};
}

TEST_F(CropMarksTest, MarksAt600And1200Dpi) {
  struct Case {
    WORD dpi;
    double pen;
    std::vector<double> dash;
    // Pen and dashes double with the resolution but the inset goes from 2 to 3, so it is listed by
    // itself and not worked out from the pen.
    long half;
  } const cases[] = {{600, 2, {40, 10}, 2}, {1200, 4, {80, 20}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    resolution(c.dpi);
    // Drops the bytes of the case before, which read() would otherwise count as part of this
    // drawing.
    sink_.bytes.clear();
    ASSERT_EQ(pstrJob_drawPosterTonbo(&job_), 0);
    const Drawing d = read(sink_.bytes);
    EXPECT_TRUE(d.clipToPage);
    EXPECT_EQ(d.penWidth, c.pen);
    EXPECT_EQ(d.join, 1);
    EXPECT_EQ(d.cap, 1);
    EXPECT_EQ(d.dash, c.dash);
    EXPECT_TRUE(d.nullBrush);
    EXPECT_EQ(d.rop, 0xF0);
    EXPECT_EQ(d.colorSpace, 1);  // RGB
    EXPECT_TRUE(d.blackPen);
    // The imageable area of A4 in pixels; 10 mm marks.
    const long W = (long)(2016.0f * c.dpi / 254.0f), H = (long)(2886.0f * c.dpi / 254.0f);
    // The casts cut off the fraction: at 600 dpi 236.2 becomes 236 and the area is 4762 x 6817
    // pixels; at 1200 dpi the mark is 472.
    const long l = (long)(100.0f * c.dpi / 254.0f);
    EXPECT_EQ(d.lines, expectedMarks(W, H, c.half, l));
    // The drawing ends with the identity coordinate system.
    EXPECT_EQ(d.after, (std::vector<std::string>{"SetPageDefaultCTM", "SetPageOrigin", "SetPageScale",
                                                 "SetPageRotation"}));
    EXPECT_EQ(d.originX, 0);
    EXPECT_EQ(d.originY, 0);
    EXPECT_EQ(d.scaleX, 1);
    EXPECT_EQ(d.angle, 0);
  }
}

TEST_F(CropMarksTest, ALandscapeSheetExchangesTheAxesAndAZeroResolutionCountsAs600) {
  job_.layoutInfo.documentOrientation = 1;
  // Zero is set in the layout alone, and both helpers must then give the same 2 as the inset at
  // 600 dpi. The real resolution is put back before drawing.
  job_.layoutInfo.resolutionX = job_.layoutInfo.resolutionY = 0;
  EXPECT_EQ(frame_quarterPoint(&job_.layoutInfo, PAGEMAT_AXIS_X), 2);
  EXPECT_EQ(frame_halfPen(&job_.layoutInfo, PAGEMAT_AXIS_Y), 2);
  resolution(600);
  ASSERT_EQ(pstrJob_drawPosterTonbo(&job_), 0);
  const Drawing d = read(sink_.bytes);
  // Width and height change places against the upright sheet: 6817 x 4762.
  EXPECT_EQ(d.lines, expectedMarks(6817, 4762, 2, 236));
}

// The whole sheet's coordinate system first: the marks sit on the output's
// imageable area.
TEST_F(CropMarksTest, MarksAreDrawnOnTheOutputsImageableArea) {
  ASSERT_EQ(_drawPosterTonbo(&job_), 0);
  const Drawing d = read(sink_.bytes);
  ASSERT_GE(d.names.size(), 5u);
  EXPECT_EQ(d.names[0], "SetPageDefaultCTM");
  // Drawing keeps the last origin, so the one written first has to be taken from the operators
  // themselves. The margin of 42 gives 42 * 600 / 254 = 99.2, cut to 99.
  pxl::Result r = pxl::decodeFragment(sink_.bytes, pxl::Start::Page);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(num(r.job.ops[1], "PageOrigin", 0), 99);  // 4.2 mm at 600 dpi
  EXPECT_EQ(num(r.job.ops[1], "PageOrigin", 1), 99);
  EXPECT_EQ(d.lines.size(), 12u);
}

TEST_F(CropMarksTest, FramesAroundEachLogicalPage) {
  LayoutInfo& li = job_.layoutInfo;
  li.pagesPerSheet = 4;
  li.gridColumns = li.gridRows = 2;
  li.nupOrder = 3;
  // Three pages on a sheet of four cells must give 3 * 4 = 12 lines, not 16; the empty cell gets
  // no frame.
  job_.pageCtrl.logicalOnPhysical = 3;  // a partly filled sheet
  ASSERT_EQ(_drawNupFrame(&job_), 0);
  const Drawing d = read(sink_.bytes);
  EXPECT_TRUE(d.solid);
  EXPECT_TRUE(d.dash.empty());
  EXPECT_EQ(d.penWidth, 2);
  EXPECT_TRUE(d.nullBrush);
  EXPECT_TRUE(d.blackPen);
  // The cells of the imageable area, 2 x 2, inset by the half pen, in
  // reading order; each drawn left, bottom, right, top.
  ASSERT_EQ(d.lines.size(), 12u);
  for (int i = 0; i < 3; ++i) {
    LONG a[4];
    // The expected frame comes from the same area function the job uses, as left, top, right,
    // bottom. The checks at the end of the loop therefore test that area against figures worked
    // out here: a cell is 2381 x 3408 pixels, so cell 1 starts near x = 2480 and cell 2 near y =
    // 3507. The tolerance of 2 takes up rounding.
    ASSERT_EQ(pagemat_setLogPageArea_current(&job_, a, i), 0);
    const long l = a[0] + 2, t = a[1] + 2, r = a[2] - 2, b = a[3] - 2;
    EXPECT_EQ(d.lines[4 * i + 0], (Line{l, t, l, b})) << i;
    EXPECT_EQ(d.lines[4 * i + 1], (Line{l, b, r, b})) << i;
    EXPECT_EQ(d.lines[4 * i + 2], (Line{r, b, r, t})) << i;
    EXPECT_EQ(d.lines[4 * i + 3], (Line{r, t, l, t})) << i;
    // Reading order on the sheet: across, then down.
    const long cw = (long)(2016 * 600 / 254 / 2), ch = (long)(2886 * 600 / 254 / 2);
    EXPECT_NEAR(a[0], 99 + (i % 2) * cw, 2) << i;
    EXPECT_NEAR(a[1], 99 + (i / 2) * ch, 2) << i;
  }
  EXPECT_EQ(d.after.back(), "SetPageRotation");
}

TEST_F(CropMarksTest, AFrameOfNoPagesStillEndsTheDrawing) {
  // With a count of 0 the pen may still be set up, so the test looks at the last four operators
  // and not at the whole list.
  ASSERT_EQ(nupFrame_drawNupFrame(&job_, 0), 0);
  const Drawing d = read(sink_.bytes);
  EXPECT_TRUE(d.lines.empty());
  ASSERT_GE(d.names.size(), 4u);
  EXPECT_EQ(
      std::vector<std::string>(d.names.end() - 4, d.names.end()),
      (std::vector<std::string>{"SetPageDefaultCTM", "SetPageOrigin", "SetPageScale", "SetPageRotation"}));
  // The graphics state was re-initialised: the same pen is written again.
  sink_.bytes.clear();
  // A writer that still remembered a width of 2 would have nothing to write here.
  ASSERT_EQ(xl_setpenwidth(job_.writer, 2), 0);
  EXPECT_FALSE(sink_.bytes.empty());
  // And the coordinate system comparison is back on.
  ynlxform id{1, 0, 0, 1, 0, 0};
  // The first call puts the printer in a known state and its bytes are thrown away. The second,
  // with an equal matrix, must then write nothing.
  ASSERT_EQ(Printer_SetCoordinate(job_.printer, &id), 0);
  sink_.bytes.clear();
  ASSERT_EQ(Printer_SetCoordinate(job_.printer, &id), 0);
  EXPECT_TRUE(sink_.bytes.empty());
  EXPECT_EQ(nupFrame_drawNupFrame(nullptr, 0), -1);
  EXPECT_EQ(pstrJob_drawPosterTonbo(nullptr), -1);
}

}  // namespace
}  // namespace jobtest
