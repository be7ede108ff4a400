// Page matrices: dmm to pixels, the half turn of a sheet, the layout record
// of a LayoutInfo, and device matrices checked by the points they map.
#include "job/pagemat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "a4_fixture.h"

namespace {

using jobtest::a4;
using jobtest::apply;
using jobtest::Pt;
using jobtest::px;

// A4 on A4 at 600 dpi, one page a sheet.
LayoutInfo a4Job() {
  LayoutInfo li{};
  li.inputPaper = a4();
  li.outputPaper = a4();
  li.resolutionX = li.resolutionY = 600;
  li.zoom = 100;
  li.pagesPerSheet = 1;
  li.gridColumns = li.gridRows = 1;
  return li;
}

TEST(Pagemat, TenthsOfAMillimetreBecomeDevicePixels) {
  LayoutInfo li = a4Job();
  li.resolutionY = 300;
  float out = 0;
  ASSERT_EQ(FLOATOBJ_set_dmm2device(&li, &out, 2100, PAGEMAT_AXIS_X), 0);
  EXPECT_NEAR(out, 4960.63f, 0.005f);
  ASSERT_EQ(FLOATOBJ_set_dmm2device(&li, &out, 2100, PAGEMAT_AXIS_Y), 0);
  EXPECT_NEAR(out, 2480.31f, 0.005f);
  EXPECT_NEAR(f_dmm2dev(&li, 2100, PAGEMAT_AXIS_X), 4960.63f, 0.005f);
  EXPECT_EQ(l_dmm2dev(&li, 2100, PAGEMAT_AXIS_X), 4960);
  EXPECT_EQ(l_dmm2dev(&li, -2100, PAGEMAT_AXIS_X), -4960);
  // Without a resolution the output stays as it was.
  li.resolutionX = 0;
  out = 123.5f;
  ASSERT_EQ(FLOATOBJ_set_dmm2device(&li, &out, 2100, PAGEMAT_AXIS_X), 0);
  EXPECT_EQ(out, 123.5f);
  EXPECT_EQ(FLOATOBJ_set_dmm2device(nullptr, &out, 1, PAGEMAT_AXIS_X), -1);
  EXPECT_EQ(FLOATOBJ_set_dmm2device(&li, nullptr, 1, PAGEMAT_AXIS_X), -1);
  EXPECT_EQ(f_dmm2dev(nullptr, 2100, PAGEMAT_AXIS_X), 0.0f);
}

TEST(Pagemat, HalfTurnOfAnA4Sheet) {
  const LayoutInfo li = a4Job();
  ynlxform id{}, out{};
  ASSERT_EQ(pagemat_setBaseMatrix(&id), 0);
  ASSERT_EQ(_rotetePaper180(&li, &out, &id, 2100, 2970), 0);
  EXPECT_EQ(out.m11, -1.0f);
  EXPECT_EQ(out.m12, 0.0f);
  EXPECT_EQ(out.m21, 0.0f);
  EXPECT_EQ(out.m22, -1.0f);
  EXPECT_NEAR(out.dx, 4960.63f, 0.005f);
  EXPECT_NEAR(out.dy, 7015.75f, 0.005f);
  // Twice is no turn at all.
  ASSERT_EQ(_rotetePaper180(&li, &out, &out, 2100, 2970), 0);
  EXPECT_EQ(out.m11, 1.0f);
  EXPECT_NEAR(out.dx, 0.0f, 0.001f);
  EXPECT_NEAR(out.dy, 0.0f, 0.001f);
  EXPECT_EQ(_rotetePaper180(nullptr, &out, &id, 1, 1), -1);
}

TEST(Pagemat, TheLayoutRecordTakesTheJobsGeometryInPixels) {
  LayoutInfo li = a4Job();
  li.outputPaper.length = 4200;  // A3 output
  li.outputPaper.imageableLength = 4116;
  li.outputPaper.reserved14 = 10;  // offsets taken off the output area
  li.outputPaper.reserved16 = 20;
  li.rotate180 = 0x103;  // only its low byte travels
  li.zoomOn = 1;
  li.zoom = 141;
  li.duplexBinding = 2;
  li.nupOrder = 3;
  li.pagesPerSheet = 4;
  li.gridColumns = li.gridRows = 2;
  li.outputTurned = 1;
  li.bindingEdge = 4;
  li.bindingMarginFront = 254;
  li.bindingMarginBack = 127;
  li.placement = 2;
  li.positionAdjust = 1;
  li.adjustX = 254;
  li.adjustY = -254;
  PageInfoStruct p;
  std::memset(&p, 0xA5, sizeof p);
  ASSERT_EQ(pagemat_setPageInfoStruct(&p, &li), 0);
  EXPECT_NEAR(p.docWidth, px(2100), 0.01f);
  EXPECT_NEAR(p.docHeight, px(2970), 0.01f);
  EXPECT_NEAR(p.docLeft, px(42), 0.01f);
  EXPECT_NEAR(p.docBottom, px(42 + 2886), 0.01f);
  EXPECT_NEAR(p.docRight, px(42 + 2016), 0.01f);
  EXPECT_NEAR(p.docTop, px(42), 0.01f);
  EXPECT_NEAR(p.outHeight, px(4200), 0.01f);
  EXPECT_NEAR(p.outLeft, px(32), 0.01f);
  EXPECT_NEAR(p.outBottom, px(22 + 4116), 0.01f);
  EXPECT_NEAR(p.outRight, px(32 + 2016), 0.01f);
  EXPECT_NEAR(p.outTop, px(22), 0.01f);
  EXPECT_EQ(p.rotate180, 3);
  EXPECT_EQ(p.reserved49[0] | p.reserved49[1] | p.reserved49[2], 0);
  EXPECT_EQ(p.zoomOn, 1);
  EXPECT_EQ(p.zoom, 141);
  EXPECT_EQ(p.docLandscape, 0);
  EXPECT_EQ(p.outputTurnedBooklet, 0);
  EXPECT_EQ(p.duplexBinding, 2);
  EXPECT_EQ(p.nupOrder, 3);
  EXPECT_EQ(p.pagesPerSheet, 4);
  EXPECT_EQ(p.gridColumns, 2);
  EXPECT_EQ(p.outputTurned, 1);
  EXPECT_EQ(p.bindingEdge, 4);
  EXPECT_NEAR(p.bindingMarginFront, 600.0f, 0.001f);
  EXPECT_NEAR(p.bindingMarginBack, 300.0f, 0.001f);
  EXPECT_EQ(p.placement, 2);
  EXPECT_NEAR(p.appMarginLeft, px(42), 0.01f);
  EXPECT_EQ(p.positionAdjust, 1);
  EXPECT_NEAR(p.adjustX, 600.0f, 0.001f);
  EXPECT_NEAR(p.adjustY, -600.0f, 0.001f);

  // A turned (landscape) page: width and height and its edges exchanged,
  // the drawing-area edges with the resolutions exchanged.
  li = a4Job();
  li.documentOrientation = 1;
  li.resolutionY = 300;
  li.inputPaper.offsetLeft = 40;
  li.inputPaper.offsetTop = 50;
  li.inputPaper.marginLeft = 254;
  li.inputPaper.marginTop = 127;
  ASSERT_EQ(_setPageInfoStruct(&p, &li), 0);
  EXPECT_EQ(p.docLandscape, 1);
  EXPECT_NEAR(p.docWidth, 2970 * 600 / 254.0f, 0.01f);
  EXPECT_NEAR(p.docHeight, 2100 * 300 / 254.0f, 0.01f);
  EXPECT_NEAR(p.docLeft, 50 * 600 / 254.0f, 0.01f);
  EXPECT_NEAR(p.docBottom, (40 + 2016) * 300 / 254.0f, 0.01f);
  EXPECT_NEAR(p.docRight, (50 + 2886) * 600 / 254.0f, 0.01f);
  EXPECT_NEAR(p.docTop, 40 * 300 / 254.0f, 0.01f);
  EXPECT_NEAR(p.appMarginLeft, 300.0f, 0.001f);
  EXPECT_NEAR(p.appMarginTop, 300.0f, 0.001f);
  EXPECT_EQ(_setPageInfoStruct(nullptr, &li), -1);
}

TEST(Pagemat, APageOutsideTheSheetIsRefusedAndNothingIsWritten) {
  const LayoutInfo li = a4Job();
  const ynlxform marker{7, 7, 7, 7, 7, 7};
  struct Case {
    INT index, side;
  } cases[] = {{32, 0}, {0, 2}, {-1, 0}, {0, -1}, {100, 1}};
  for (const Case& c : cases) {
    ynlxform m = marker;
    EXPECT_EQ(pagemat_setPageMatrix_byLayoutInfo(&m, &li, c.index, c.side), -1) << c.index << "/" << c.side;
    EXPECT_EQ(std::memcmp(&m, &marker, sizeof m), 0);
    LONG area[4] = {7, 7, 7, 7};
    EXPECT_EQ(_setLogPageArea_byLayoutInfo(area, &li, c.index, c.side), -1);
    EXPECT_EQ(area[0], 7);
  }
  ynlxform m = marker;
  EXPECT_EQ(pagemat_setPageMatrix_byLayoutInfo(&m, &li, 31, 1), 0);
  EXPECT_EQ(pagemat_setPageMatrix_byLayoutInfo(nullptr, &li, 0, 0), -1);
  EXPECT_EQ(pagemat_setPageMatrix_byLayoutInfo(&m, nullptr, 0, 0), -1);
}

TEST(Pagemat, OneUpPortraitPutsTheImageableAreaOnTheOutputPapers) {
  JobState job;
  job.layoutInfo = a4Job();
  ynlxform m{};
  ASSERT_EQ(pagemat_setPageMatrix_current(&job, &m), 0);
  // No turn, no scale.
  EXPECT_NEAR(m.m11, 1.0f, 1e-6f);
  EXPECT_NEAR(m.m12, 0.0f, 1e-6f);
  EXPECT_NEAR(m.m21, 0.0f, 1e-6f);
  EXPECT_NEAR(m.m22, 1.0f, 1e-6f);
  // The surface's origin and far corner land on the output paper's
  // imageable origin and far corner.
  const Pt origin = apply(m, {0, 0});
  EXPECT_NEAR(origin.x, px(42), 0.5f);
  EXPECT_NEAR(origin.y, px(42), 0.5f);
  const Pt corner = apply(m, {px(2016), px(2886)});
  EXPECT_NEAR(corner.x, px(42 + 2016), 0.5f);
  EXPECT_NEAR(corner.y, px(42 + 2886), 0.5f);
  // The same as the page of that index and side.
  ynlxform direct{};
  ASSERT_EQ(_setPageMatrix_byLayoutInfo(&direct, &job.layoutInfo, 0, 0), 0);
  EXPECT_EQ(std::memcmp(&m, &direct, sizeof m), 0);
  LONG area[4] = {};
  ASSERT_EQ(pagemat_setLogPageArea_current(&job, area, 0), 0);
  EXPECT_NEAR(area[0], px(42), 1.0f);
  EXPECT_NEAR(area[2], px(42 + 2016), 1.0f);
  EXPECT_EQ(pagemat_setPageMatrix_current(nullptr, &m), -1);
}

TEST(Pagemat, TheDeviceMatrixTurnsYUpAndDownAroundTheLayout) {
  // T x O x M x S with explicit values: a layout that moves by (10, 20) in
  // y-up coordinates moves a point by (10, -20) on the sheet.
  const ynlxform layout{1, 0, 0, 1, 10, 20};
  const float logicalHeight = 1000, shiftX = 5, shiftY = 7, outputHeight = 1000;
  ynlxform m{};
  ASSERT_EQ(
      layout_culcDeviceMatrix(&layout, &m, nullptr, nullptr, &logicalHeight, &shiftX, &shiftY, &outputHeight),
      0);
  const Pt p = apply(m, {100, 200});
  EXPECT_FLOAT_EQ(p.x, 100 + 5 + 10);
  EXPECT_FLOAT_EQ(p.y, 200 + 7 - 20);
  const ynlxform marker{7, 7, 7, 7, 7, 7};
  m = marker;
  EXPECT_EQ(layout_culcDeviceMatrix(&layout, &m, nullptr, nullptr, nullptr, &shiftX, &shiftY, &outputHeight),
            -1);
  EXPECT_EQ(std::memcmp(&m, &marker, sizeof m), 0);
}

void expectMatrix(const ynlxform& m, const ynlxform& e, const std::string& what) {
  EXPECT_NEAR(m.m11, e.m11, 1e-5f) << what;
  EXPECT_NEAR(m.m12, e.m12, 1e-5f) << what;
  EXPECT_NEAR(m.m21, e.m21, 1e-5f) << what;
  EXPECT_NEAR(m.m22, e.m22, 1e-5f) << what;
  EXPECT_NEAR(m.dx, e.dx, 0.01f) << what;
  EXPECT_NEAR(m.dy, e.dy, 0.01f) << what;
}

// The matrices that draw on the sheet rather than on a logical page, for an
// A4 sheet at 600 dpi whose job lays its pages out at 50 percent with a
// placement, margins and (for the frames and stamps) 4-up: none of that
// plays a part. The N-up frames are drawn in the sheet's own pixels (the
// drawing area starts at the sheet's corner). Whole-sheet and stamp drawing
// put the origin on the output's imageable corner moved by the paper offset
// (60 and 120 pixels: 25 and 50 dmm by 254 / 600, truncated): its left edge
// 42 + 25 in from the left, and its top edge, in the layout's upward
// coordinates 42 - 50 above the bottom of the 2886 high area, 2970 - (-8) -
// 2886 = 92 down from the sheet's top. The stamp is turned half about the
// sheet (-1, 0, 0, -1, 4960.63, 7015.75) after, for a 1-up job under the
// half-turn rule 2 or 3 and for a booklet, twice (not at all) for a booklet
// bound on side 2.
TEST(Pagemat, SheetMatricesIgnoreTheJobsLayout) {
  JobState job;
  LayoutInfo& li = job.layoutInfo;
  li = a4Job();
  li.zoomOn = 1;
  li.zoom = 50;
  li.placement = 4;
  li.inputPaper.marginLeft = 300;
  ynlxform m{};
  // A poster's crop marks are drawn on its whole sheet: one page a sheet.
  ASSERT_EQ(pagemat_setPageMatrix_outputPaper(&job, &m, 60, 120, FALSE), 0);
  const ynlxform moved{1, 0, 0, 1, px(42 + 25), px(92)};
  expectMatrix(m, moved, "whole sheet");

  li.pagesPerSheet = 4;
  li.gridColumns = li.gridRows = 2;
  li.nupOrder = 3;
  job.pageCtrl.logicalOnPhysical = 2;
  ASSERT_EQ(pagemat_setPageMatrix_NupFrame(&job, &m), 0);
  expectMatrix(m, {1, 0, 0, 1, 0, 0}, "frames");

  const ynlxform turned{-1, 0, 0, -1, px(2100) - px(67), px(2970) - px(92)};
  struct Case {
    const char* what;
    WORD pagesPerSheet;
    DWORD booklet, rule, binding;
    ynlxform expected;
  } cases[] = {
      {"4-up", 4, 0, 3, 0, moved},
      {"1-up", 1, 0, 0, 0, moved},
      {"1-up, rule 1 (turned sheets only)", 1, 0, 1, 0, moved},
      {"1-up, rule 2", 1, 0, 2, 0, turned},
      {"1-up, rule 3", 1, 0, 3, 0, turned},
      {"booklet", 1, 1, 0, 1, turned},
      {"booklet bound on side 2", 1, 1, 0, 2, moved},
  };
  for (const Case& c : cases) {
    li.pagesPerSheet = c.pagesPerSheet;
    li.rotate180 = c.rule;
    li.bookletBinding = c.binding;
    job.jobInfo.booklet = c.booklet;
    ASSERT_EQ(pagemat_setPageMatrix_phsycalStamppPaper(&job, &m, 60, 120, FALSE), 0) << c.what;
    expectMatrix(m, c.expected, c.what);
  }
  EXPECT_EQ(pagemat_setPageMatrix_NupFrame(nullptr, &m), -1);
  EXPECT_EQ(pagemat_setPageMatrix_outputPaper(&job, nullptr, 0, 0, FALSE), -1);
  EXPECT_EQ(pagemat_setPageMatrix_phsycalStamppPaper(nullptr, &m, 0, 0, FALSE), -1);
}

TEST(Pagemat, TheOutputSheetsOrientation) {
  JobState job;
  struct Case {
    DWORD booklet, documentOrientation, orientation, nonSquare;
    WORD pagesPerSheet;
    INT expected;
  } cases[] = {
      {0, 0, 0, 0, 1, 0}, {0, 1, 1, 0, 1, 1},  // one page a sheet: the document's orientation
      {0, 0, 0, 1, 2, 1}, {0, 0, 1, 1, 2, 0},  // 2-up: turned against the pages
      {0, 0, 1, 0, 4, 1}, {0, 1, 0, 0, 4, 0},  // 4-up: the pages' orientation
      {1, 0, 0, 0, 1, 1}, {1, 0, 1, 0, 1, 0},  // booklets: turned against the pages
  };
  for (const Case& c : cases) {
    job.jobInfo.booklet = c.booklet;
    job.layoutInfo.documentOrientation = c.documentOrientation;
    job.layoutInfo.orientation = c.orientation;
    job.layoutInfo.nonSquareGrid = c.nonSquare;
    job.layoutInfo.pagesPerSheet = c.pagesPerSheet;
    EXPECT_EQ(pagemat_getOutputPaperOrient(&job), c.expected)
        << c.booklet << c.documentOrientation << c.orientation << c.nonSquare << c.pagesPerSheet;
  }
  EXPECT_EQ(pagemat_getOutputPaperOrient(nullptr), 1);
}

}  // namespace
