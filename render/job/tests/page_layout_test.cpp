// Page layout geometry checked by where pages land on the sheet: each
// logical page's imageable area is mapped through its device matrix (y
// downward, sheet pixels) and the result is compared with the cell, corner
// or half of the sheet it belongs to; reading orders are checked in the
// frame of a reader who turns the sheet so that the pages stand upright.
#include "job/page_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "a4_fixture.h"
#include "job/job_records.h"
#include "job/pagemat.h"
#include "job_fixture.h"

namespace {

using jobtest::a4;
using jobtest::apply;
using jobtest::Pt;
using jobtest::px;

// A4 on A4 at 600 dpi with `pages` pages per sheet in N-up orientation
// `orientation` (0 portrait, 1 landscape), as the job records set it up.
LayoutInfo a4Job(WORD pages = 1, DWORD orientation = 0, DWORD landscapeDoc = 0) {
  LayoutInfo li{};
  li.inputPaper = a4();
  li.outputPaper = a4();
  li.resolutionX = li.resolutionY = 600;
  li.zoom = 100;
  li.documentOrientation = landscapeDoc;
  li.orientation = orientation;
  li.pagesPerSheet = pages;
  EXPECT_EQ(SetNupDividedNumber(&li, pages), 0);
  EXPECT_EQ(SetNupNumberGrp(&li, pages), 0);
  EXPECT_EQ(SetNupOutPaperDirection(&li), 0);
  li.posterColumns = li.posterRows = 1;
  return li;
}

// The logical page's imageable area (surface pixels) on the sheet.
struct Placed {
  Pt corner[4];  // top-left, top-right, bottom-right, bottom-left of the page
  Pt centre;
  float left, top, right, bottom;  // bounding box on the sheet
  Pt right_, down_;                // unit vectors of the page's x and y on the sheet
};
Placed place(const LayoutInfo& li, INT index, INT side = 0) {
  ynlxform m{};
  EXPECT_EQ(pagemat_setPageMatrix_byLayoutInfo(&m, &li, index, side), 0);
  const bool land = li.documentOrientation != 0;
  const float w = px(land ? li.inputPaper.imageableLength : li.inputPaper.imageableWidth);
  const float h = px(land ? li.inputPaper.imageableWidth : li.inputPaper.imageableLength);
  Placed p{};
  const Pt c[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  p.left = p.top = 1e9f;
  p.right = p.bottom = -1e9f;
  for (int i = 0; i < 4; ++i) {
    p.corner[i] = apply(m, c[i]);
    p.left = std::min(p.left, p.corner[i].x), p.right = std::max(p.right, p.corner[i].x);
    p.top = std::min(p.top, p.corner[i].y), p.bottom = std::max(p.bottom, p.corner[i].y);
  }
  p.centre = apply(m, {w / 2, h / 2});
  const float sx = std::hypot(m.m11, m.m12), sy = std::hypot(m.m21, m.m22);
  p.right_ = {m.m11 / sx, m.m12 / sx};
  p.down_ = {m.m21 / sy, m.m22 / sy};
  return p;
}

// The sheet's size in pixels.
const float kW = px(2100), kH = px(2970);

// ---- N-up ------------------------------------------------------------------------------

struct NupCase {
  WORD pages;
  DWORD orientation;  // of the N-up layout
  DWORD landscapeDoc;
  int readerColumns, readerRows;  // the grid as the reader sees it
};

// Each page lies whole inside its own cell of the sheet, all pages share
// one turn, and read in the reader's frame page 0 comes first in reading
// order (left to right, top to bottom) for order 3.
TEST(PageLayout, NupPagesFillTheirCellsInReadingOrder) {
  const NupCase cases[] = {
      {2, 0, 0, 2, 1}, {2, 1, 1, 1, 2}, {4, 0, 0, 2, 2},  {4, 1, 1, 2, 2},
      {8, 0, 0, 4, 2}, {8, 1, 1, 2, 4}, {16, 0, 0, 4, 4}, {16, 1, 1, 4, 4},
  };
  for (const NupCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << "-up orientation " << c.orientation);
    LayoutInfo li = a4Job(c.pages, c.orientation, c.landscapeDoc);
    li.nupOrder = 3;
    const int n = c.pages;
    std::vector<Placed> pl;
    for (int i = 0; i < n; ++i) pl.push_back(place(li, i));
    // The cells of the output's imageable area: each page inside one, no
    // two in the same.
    std::set<std::pair<int, int>> cells;
    const float x0 = px(42), y0 = px(42);
    const float cw = px(2016) / li.gridColumns, ch = px(2886) / li.gridRows;
    for (int i = 0; i < n; ++i) {
      const int col = (int)((pl[i].centre.x - x0) / cw), row = (int)((pl[i].centre.y - y0) / ch);
      EXPECT_GE(pl[i].left, x0 + col * cw - 0.5) << i;
      EXPECT_LE(pl[i].right, x0 + (col + 1) * cw + 0.5) << i;
      EXPECT_GE(pl[i].top, y0 + row * ch - 0.5) << i;
      EXPECT_LE(pl[i].bottom, y0 + (row + 1) * ch + 0.5) << i;
      cells.insert({col, row});
      // Every page turned the same way.
      EXPECT_NEAR(pl[i].right_.x, pl[0].right_.x, 1e-4);
      EXPECT_NEAR(pl[i].down_.y, pl[0].down_.y, 1e-4);
    }
    EXPECT_EQ(cells.size(), (size_t)n);
    // Reading order in the reader's frame: the page's own right and down.
    auto reader = [&](const Placed& p) {
      const Pt c0 = p.centre;
      return Pt{c0.x * pl[0].right_.x + c0.y * pl[0].right_.y, c0.x * pl[0].down_.x + c0.y * pl[0].down_.y};
    };
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      const Pt pa = reader(pl[a]), pb = reader(pl[b]);
      if (std::fabs(pa.y - pb.y) > 10) return pa.y < pb.y;
      return pa.x < pb.x;
    });
    for (int i = 0; i < n; ++i) EXPECT_EQ(order[i], i) << "reading position " << i;
    std::set<int> readerXs, readerYs;
    for (const Placed& p : pl) {
      readerXs.insert((int)std::lround(reader(p).x / 10));
      readerYs.insert((int)std::lround(reader(p).y / 10));
    }
    EXPECT_EQ(readerXs.size(), (size_t)c.readerColumns);
    EXPECT_EQ(readerYs.size(), (size_t)c.readerRows);
    // The page fills its cell as far as its shape allows: one side reaches
    // the cell's, the other stays inside.
    const bool turned = std::fabs(pl[0].right_.x) < 0.5f;
    const float cellW = turned ? ch : cw, cellH = turned ? cw : ch;
    const float pw = std::hypot(pl[0].corner[1].x - pl[0].corner[0].x, pl[0].corner[1].y - pl[0].corner[0].y);
    const float ph = std::hypot(pl[0].corner[3].x - pl[0].corner[0].x, pl[0].corner[3].y - pl[0].corner[0].y);
    EXPECT_TRUE(std::fabs(pw - cellW) < 1 || std::fabs(ph - cellH) < 1) << pw << " x " << ph;
    EXPECT_LE(pw, cellW + 1);
    EXPECT_LE(ph, cellH + 1);
  }
}

// The orders 3-6 on a 4-up sheet: page by page, the reader's cell.
TEST(PageLayout, NupOrdersWalkTheGridTheirWay) {
  struct OrderCase {
    DWORD order;
    int cells[4][2];  // reader's (column, row) of pages 0..3
  };
  const OrderCase cases[] = {
      {3, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // across, then down
      {4, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},  // down, then across
      {5, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},  // across from the right
      {6, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},  // down from the right
  };
  for (DWORD orientation : {0u, 1u}) {
    for (const OrderCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "order " << c.order << " orientation " << orientation);
      LayoutInfo li = a4Job(4, orientation, orientation);
      li.nupOrder = c.order;
      const Placed p0 = place(li, 0);
      for (int i = 0; i < 4; ++i) {
        const Placed p = place(li, i);
        // The reader's frame: the page's own right and down on the sheet,
        // measured from the sheet's centre.
        const Pt d{p.centre.x - kW / 2, p.centre.y - kH / 2};
        const float rx = d.x * p0.right_.x + d.y * p0.right_.y;
        const float ry = d.x * p0.down_.x + d.y * p0.down_.y;
        EXPECT_EQ(rx > 0 ? 1 : 0, c.cells[i][0]) << "page " << i;
        EXPECT_EQ(ry > 0 ? 1 : 0, c.cells[i][1]) << "page " << i;
      }
    }
  }
}

TEST(PageLayout, FourUpOrderThreePlacesPageZeroInTheLastRow) {
  XupStyle s{};
  s.pagesPerSheet = 4;
  s.order = 3;
  s.columns = s.rows = 2;
  ASSERT_EQ(GetXupLayout(&s), 0);
  EXPECT_EQ(s.layout, 4);
  INT col = -1, row = -1;
  ASSERT_EQ(GetXupCell(&s, 0, &col, &row), 0);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 1);  // rows count upward: the last row is the sheet's top
  // The placement codes of the table.
  struct {
    SHORT pages;
    LONG turned, order;
    INT code;
  } const table[] = {{1, 0, 5, 4}, {1, 1, 0, 4}, {2, 0, 1, 5},  {2, 0, 3, 5}, {2, 0, 4, 5},  {2, 0, 5, 1},
                     {2, 1, 3, 1}, {2, 1, 6, 5}, {4, 0, 3, 4},  {8, 0, 4, 5}, {16, 0, 5, 6}, {32, 0, 6, 7},
                     {4, 1, 3, 1}, {8, 1, 4, 0}, {16, 1, 5, 5}, {32, 1, 6, 4}};
  for (const auto& t : table) {
    XupStyle x{};
    x.pagesPerSheet = t.pages;
    x.outputTurned = t.turned;
    x.order = t.order;
    ASSERT_EQ(GetXupLayout(&x), 0);
    EXPECT_EQ(x.layout, t.code) << t.pages << " " << t.turned << " " << t.order;
  }
}

// The back side of a duplex sheet mirrors the page's corner.
TEST(PageLayout, PlacementCornersAndTheirMirrorOnTheBack) {
  // A 50 % page on the sheet leaves room to move it around.
  LayoutInfo li = a4Job();
  li.zoomOn = 1;
  li.zoom = 50;
  const float ox = px(42), oy = px(42);
  struct {
    DWORD placement;
    bool right, bottom, centred;
  } const cases[] = {{0, false, false, false},
                     {1, true, false, false},
                     {2, true, true, false},
                     {3, false, true, false},
                     {4, false, false, true}};
  for (const auto& c : cases) {
    li.placement = c.placement;
    const Placed p = place(li, 0);
    SCOPED_TRACE(testing::Message() << "placement " << c.placement);
    EXPECT_NEAR(p.right - p.left, px(1008), 1);
    if (c.centred) {
      EXPECT_NEAR((p.left + p.right) / 2, kW / 2, px(42));
      EXPECT_NEAR((p.top + p.bottom) / 2, kH / 2, px(42));
    } else {
      EXPECT_NEAR(c.right ? p.right : p.left, c.right ? kW - ox : ox, px(42) + 1);
      EXPECT_NEAR(c.bottom ? p.bottom : p.top, c.bottom ? kH - oy : oy, px(42) + 1);
    }
  }
  // Long-edge binding: the back side's corner is the front's mirrored
  // across the binding (upper right becomes upper left).
  li.duplexBinding = 2;
  li.placement = 1;
  EXPECT_GT(place(li, 0, 0).left, kW / 3);
  EXPECT_LT(place(li, 0, 1).left, kW / 3);
  EXPECT_EQ(GetPrintOriginBack(2, 0, 1), 0);
  EXPECT_EQ(GetPrintOriginBack(2, 0, 2), 3);
  EXPECT_EQ(GetPrintOriginBack(1, 0, 1), 2);
  EXPECT_EQ(GetPrintOriginBack(1, 0, 0), 3);
  EXPECT_EQ(GetPrintOriginBack(1, 3, 0), 1);
  EXPECT_EQ(GetPrintOriginBack(2, 3, 2), 1);
  EXPECT_EQ(GetPrintOriginBack(1, 0, 4), 4);
}

// ---- Zoom, margins, half turn -------------------------------------------------------------

TEST(PageLayout, FiftyPercentZoomHalvesTheMatrixBeforeTheCell) {
  LayoutInfo li = a4Job();
  PageInfoStruct info{};
  ASSERT_EQ(pagemat_setPageInfoStruct(&info, &li), 0);
  ynlxform full{}, half{};
  ASSERT_EQ(SetXupMatrix(&full, &info, 0, 1.0f, nullptr), 0);
  info.zoomOn = 1;
  info.zoom = 50;
  float ratio = 0;
  ASSERT_EQ(SetXupMatrix(&half, &info, 0, GetZoom(&info), &ratio), 0);
  EXPECT_EQ(ratio, 1.0f);
  // The cell matrix adds the cell's corner (x0, y1) after the zoom.
  const float x0 = info.outLeft, y1 = info.outBottom;
  EXPECT_FLOAT_EQ(half.m11, full.m11 / 2);
  EXPECT_FLOAT_EQ(half.m22, full.m22 / 2);
  EXPECT_FLOAT_EQ(half.m12, 0);
  EXPECT_FLOAT_EQ(half.m21, 0);
  EXPECT_NEAR(half.dx - x0, (full.dx - x0) / 2, 1e-3);
  EXPECT_NEAR(half.dy - y1, (full.dy - y1) / 2, 1e-3);
  // On the sheet: half the size from the imageable area's upper left.
  li.zoomOn = 1;
  li.zoom = 50;
  const Placed p = place(li, 0);
  EXPECT_NEAR(p.left, px(42), 0.5);
  EXPECT_NEAR(p.top, px(42), 0.5);
  EXPECT_NEAR(p.right - p.left, px(1008), 0.5);
  EXPECT_NEAR(p.bottom - p.top, px(1443), 0.5);
}

TEST(PageLayout, ApplicationMarginsMoveTheDrawingAreasCorner) {
  LayoutInfo li = a4Job();
  li.inputPaper.marginLeft = 200;
  li.inputPaper.marginTop = 150;
  li.inputPaper.marginBottom = 150 + 84;  // the area keeps its height
  ynlxform m{};
  ASSERT_EQ(pagemat_setPageMatrix_byLayoutInfo(&m, &li, 0, 0), 0);
  const Pt o = apply(m, {0, 0});
  EXPECT_NEAR(o.x, px(200), 0.5);
  EXPECT_NEAR(o.y, px(150), 0.5);
}

TEST(PageLayout, BindingMarginMovesOrNarrowsTheArea) {
  LayoutInfo li = a4Job();
  li.bindingEdge = 1;          // left
  li.bindingMarginFront = 50;  // 5 mm: the area starts 4.2 mm in, moves 0.8 mm
  EXPECT_NEAR(place(li, 0).left, px(50), 0.5);
  li.bindingMarginFront = 40;  // inside the unprintable edge: nothing moves
  EXPECT_NEAR(place(li, 0).left, px(42), 0.5);
  PageInfoStruct info{};
  li.inputPaper.offsetLeft = 60;  // the imageable area starts 6 mm in
  li.outputPaper.offsetLeft = 60;
  li.bindingMarginFront = 50;
  ASSERT_EQ(pagemat_setPageInfoStruct(&info, &li), 0);
  PageInfoStruct moved = info;
  ASSERT_EQ(SetMarginOnOutputPaper(&moved, 1), 0);
  EXPECT_EQ(std::memcmp(&moved, &info, sizeof info), 0);

  li = a4Job();
  li.bindingEdge = 1;
  li.bindingMarginFront = 200;
  const Placed shifted = place(li, 0);
  EXPECT_NEAR(shifted.left, px(200), 0.5);
  EXPECT_NEAR(shifted.right - shifted.left, px(2016), 0.5);  // moved whole
  li.bindingNarrows = 1;
  const Placed narrowed = place(li, 0);
  EXPECT_NEAR(narrowed.left, px(200), 0.5);
  EXPECT_LE(narrowed.right, kW - px(42) + 0.5);  // shrunk to fit
  EXPECT_LT(narrowed.right - narrowed.left, px(2016) - px(100));

  // A top margin moves the page down, a bottom one up.
  li = a4Job();
  li.bindingEdge = 4;
  li.bindingMarginFront = 200;
  EXPECT_NEAR(place(li, 0).top, px(200), 0.5);
  li.bindingEdge = 3;
  EXPECT_NEAR(place(li, 0).bottom, kH - px(200), 0.5);
  // On a turned sheet (landscape pages) the page's left edge is the
  // sheet's bottom.
  li = a4Job(1, 1, 1);
  li.bindingEdge = 1;
  li.bindingMarginFront = 200;
  EXPECT_NEAR(place(li, 0).bottom, kH - px(200), 0.5);

  // Long-edge duplex: the back side's margin is on the right.
  li = a4Job();
  li.duplexBinding = 2;
  li.bindingEdge = 1;
  li.bindingMarginFront = li.bindingMarginBack = 200;
  EXPECT_NEAR(place(li, 0, 0).left, px(200), 0.5);
  EXPECT_NEAR(place(li, 0, 1).right, kW - px(200), 0.5);
}

// The horizontal print position adjustment moves the page along its own x
// axis, also where the page lies turned on the sheet.
TEST(PageLayout, PrintPositionAdjustmentFollowsThePage) {
  for (DWORD landscape : {0u, 1u}) {
    LayoutInfo li = a4Job(1, landscape, landscape);
    const Placed before = place(li, 0);
    li.positionAdjust = 1;
    li.adjustX = 50;
    const Placed after = place(li, 0);
    const Pt moved{after.corner[0].x - before.corner[0].x, after.corner[0].y - before.corner[0].y};
    EXPECT_NEAR(moved.x, px(50) * before.right_.x, 0.5) << landscape;
    EXPECT_NEAR(moved.y, px(50) * before.right_.y, 0.5) << landscape;
  }
}

TEST(PageLayout, HalfTurnFollowsTheRuleAndTheOrientation) {
  EXPECT_EQ(isRotate180Original(0, 0), 0);
  EXPECT_EQ(isRotate180Original(1, 1), 1);
  EXPECT_EQ(isRotate180Original(1, 0), 0);
  EXPECT_EQ(isRotate180Original(2, 0), 1);
  EXPECT_EQ(isRotate180Original(2, 1), 0);
  EXPECT_EQ(isRotate180Original(3, 0), 1);
  EXPECT_EQ(isRotate180Original(0x103, 1), 1);  // only the low byte counts
  LayoutInfo li = a4Job();
  li.rotate180 = 2;
  const Placed p = place(li, 0);
  // Upside down in the same place.
  EXPECT_LT(p.right_.x, -0.99);
  EXPECT_LT(p.down_.y, -0.99);
  EXPECT_NEAR(p.left, px(42), 0.5);
  EXPECT_NEAR(p.top, px(42), 0.5);
  EXPECT_NEAR(p.corner[0].x, kW - px(42), 0.5);
}

TEST(PageLayout, LandscapeOneUpStandsOnThePortraitSheetTurned) {
  LayoutInfo li = a4Job(1, 1, 1);
  const Placed p = place(li, 0);
  EXPECT_NEAR(p.right - p.left, px(2016), 0.5);
  EXPECT_NEAR(p.bottom - p.top, px(2886), 0.5);
  EXPECT_NEAR(p.left, px(42), 0.5);
  EXPECT_NEAR(p.top, px(42), 0.5);
  EXPECT_NEAR(std::fabs(p.right_.y), 1, 1e-5);  // the page's x runs along the sheet's y
  float area[4];
  PageInfoStruct info{};
  ynlxform m{};
  ASSERT_EQ(pagemat_setPageInfoStruct(&info, &li), 0);
  ASSERT_EQ(comm_Page_Layout(&m, &info, 1, 1, area), 0);
  EXPECT_NEAR(area[0], px(42), 0.5);
  EXPECT_NEAR(area[1], px(42), 0.5);
  EXPECT_NEAR(area[2], kW - px(42), 0.5);
  EXPECT_NEAR(area[3], kH - px(42), 0.5);
  EXPECT_EQ(comm_Page_Layout(nullptr, &info, 1, 1, area), -1);
  EXPECT_EQ(comm_Page_Layout(&m, nullptr, 1, 1, area), -1);
}

// ---- Poster ------------------------------------------------------------------------------------

TEST(PageLayout, PosterTilesCoverTheEnlargedPageEdgeToEdge) {
  LayoutInfo li = a4Job();
  li.outputPaper.imageableWidth = li.inputPaper.imageableWidth = 1900;
  li.outputPaper.imageableLength = li.inputPaper.imageableLength = 2770;
  li.outputPaper.offsetLeft = li.inputPaper.offsetLeft = 100;
  li.outputPaper.offsetTop = li.inputPaper.offsetTop = 100;
  li.inputPaper.marginLeft = li.inputPaper.marginRight = li.inputPaper.marginTop =
      li.inputPaper.marginBottom = 100;
  li.posterColumns = li.posterRows = 2;
  PosterLayoutParam param{};
  ASSERT_EQ(pstrJob_getLayoutParam(&li, &param), 0);
  EXPECT_EQ(param.columns, 2);
  EXPECT_EQ(param.rows, 2);
  EXPECT_EQ(param.notTurned, 1);
  EXPECT_EQ(param.rowStep, 1);
  EXPECT_EQ(param.lastColumn, 1);
  EXPECT_EQ(param.lastRow, 1);
  EXPECT_NEAR(param.tileWidth, px(1900), 0.01);
  EXPECT_NEAR(param.tileHeight, px(2770), 0.01);
  // The enlarged paper is 4000 x 5740: the page doubles and its imageable
  // area starts at the enlarged paper's (100, 100).
  EXPECT_NEAR(param.pageXform.m11, 2, 1e-4);
  EXPECT_NEAR(param.pageXform.m22, 2, 1e-4);
  EXPECT_NEAR(param.pageXform.dx, px(100), 0.5);
  EXPECT_NEAR(param.pageXform.dy, px(100), 0.5);
  // Each tile shows its quarter on the tile's imageable area; the quarters
  // meet without gap or overlap.
  const float w = px(1900), h = px(2770);
  for (int tile = 0; tile < 4; ++tile) {
    ynlxform m{};
    ASSERT_EQ(pstrJob_getPageXform(&m, &param, tile), 0);
    const int g = tile % 2, r = tile / 2;
    // The logical point at the start of the tile's quarter lands on the
    // tile's imageable corner.
    const Pt start = apply(m, {g * w / 2, r * h / 2});
    EXPECT_NEAR(start.x, px(100), 0.5) << tile;
    EXPECT_NEAR(start.y, px(100), 0.5) << tile;
    const Pt end = apply(m, {(g + 1) * w / 2, (r + 1) * h / 2});
    EXPECT_NEAR(end.x, px(100) + w, 0.5) << tile;
    EXPECT_NEAR(end.y, px(100) + h, 0.5) << tile;
  }
  ynlxform m{};
  EXPECT_EQ(pstrJob_getPageXform(&m, &param, 4), -1);
  EXPECT_EQ(pstrJob_getPageXform(&m, &param, -1), -1);
}

TEST(PageLayout, TurnedPosterWalksColumnByColumnFromTheLastRow) {
  LayoutInfo li = a4Job(1, 1, 1);
  li.posterColumns = 2;
  li.posterRows = 3;
  PosterLayoutParam param{};
  ASSERT_EQ(pstrJob_getLayoutParam(&li, &param), 0);
  EXPECT_EQ(param.notTurned, 0);
  EXPECT_EQ(param.rowStep, -1);
  EXPECT_EQ(param.firstRow, 2);
  EXPECT_EQ(param.lastRow, 0);
  std::set<std::pair<int, int>> shifts;
  for (int tile = 0; tile < 6; ++tile) {
    ynlxform m{};
    ASSERT_EQ(pstrJob_getPageXform(&m, &param, tile), 0) << tile;
    const int g = (int)std::lround((param.pageXform.dx - m.dx) / param.tileWidth);
    const int r = (int)std::lround((param.pageXform.dy - m.dy) / param.tileHeight);
    EXPECT_EQ(g, tile / 3) << tile;
    EXPECT_EQ(r, 2 - tile % 3) << tile;
    shifts.insert({g, r});
  }
  EXPECT_EQ(shifts.size(), 6u);
  // A freely turned page has no tile walk.
  PosterLayoutParam free = param;
  free.pageXform = ynlxform{0.8f, 0.6f, -0.6f, 0.8f, 0, 0};
  EXPECT_EQ(_pstrJob_getDirection(&free), -1);
  // A tile the walk does not reach is refused.
  PosterLayoutParam bad = param;
  bad.firstRow = 1;
  ynlxform m{};
  EXPECT_EQ(pstrJob_getPageXform(&m, &bad, 2), -1);
}

// ---- Booklet -------------------------------------------------------------------------------------

TEST(PageLayout, BookletSidesSectionsAndDivision) {
  EXPECT_EQ(booklet_getNumOfPaperSurfaces(0, 7, FALSE), 4);
  EXPECT_EQ(booklet_getNumOfPaperSurfaces(8, 15, FALSE), 4);
  EXPECT_EQ(booklet_getNumOfPaperSurfaces(0, 5, FALSE), 4);
  EXPECT_EQ(booklet_getNumOfPaperSurfaces(0, 9, TRUE), 5);
  EXPECT_EQ(booklet_getNumOfPaperSurfaces(4, 9, TRUE), 4);  // the cover only counts in the first section
  // The 8-page booklet bound on side 2, not mirrored: (left, right) per side.
  const std::pair<int, int> sides[] = {{4, 3}, {2, 5}, {6, 1}, {0, 7}};
  for (WORD s = 0; s < 4; ++s) {
    EXPECT_EQ(booklet_getLogicalPage(0, 7, s, 2, 0, FALSE, FALSE), sides[s].first) << s;
    EXPECT_EQ(booklet_getLogicalPage(0, 7, s, 2, 1, FALSE, FALSE), sides[s].second) << s;
  }
  EXPECT_EQ(booklet_getLogicalPage(0, 7, 4, 2, 0, FALSE, FALSE), -1);
  // Six pages: the missing two are blank.
  EXPECT_EQ(booklet_getLogicalPage(0, 5, 2, 2, 0, FALSE, FALSE), BOOKLET_BLANK_PAGE);
  EXPECT_EQ(booklet_getLogicalPage(0, 5, 3, 2, 1, FALSE, FALSE), BOOKLET_BLANK_PAGE);
  // Sections complete at 4 x sheets pages, two fewer with a one-sided cover.
  EXPECT_EQ(booklet_checkSession(0, 11, 3, FALSE), 1);
  EXPECT_EQ(booklet_checkSession(0, 10, 3, FALSE), 2);
  EXPECT_EQ(booklet_checkSession(0, 9, 3, TRUE), 1);
  EXPECT_EQ(booklet_checkSession(12, 21, 3, TRUE), 2);
  EXPECT_EQ(booklet_checkSession(0, 99, 0, FALSE), 2);
  // 40 pages, 3 sheets a section: 10 sheets in 4 sections of 3, 3, 2, 2.
  ASSERT_EQ(booklet_getBookletPartitionList(40, FALSE, 3, nullptr, 0), 4);
  BookletSection list[4] = {};
  ASSERT_EQ(booklet_getBookletPartitionList(40, FALSE, 3, list, 4), 4);
  const BookletSection expected[] = {{0, 11}, {12, 23}, {24, 31}, {32, 39}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i].first, expected[i].first) << i;
    EXPECT_EQ(list[i].last, expected[i].last) << i;
  }
  ASSERT_EQ(booklet_getBookletPartitionList(40, TRUE, 3, list, 4), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i].first, expected[3 - i].first) << i;
  // The last section is cut at the last page; a short list is refused.
  ASSERT_EQ(booklet_getBookletPartitionList(38, FALSE, 3, list, 4), 4);
  EXPECT_EQ(list[3].last, 37);
  EXPECT_EQ(booklet_getBookletPartitionList(40, FALSE, 3, list, 3), -1);
  EXPECT_EQ(booklet_getBookletPartitionList(0, FALSE, 3, nullptr, 0), -1);
  EXPECT_EQ(booklet_getBookletPartitionList(40, FALSE, 0, nullptr, 0), -1);
}

// A booklet page fills one half of the portrait sheet, turned by a quarter,
// at about 70 % (A4 on A5); the two pages of a side lie alike on either side
// of the fold, the adjustment moves both that much further from it, and
// side-2 binding exchanges the halves.
TEST(PageLayout, BookletPagesSitOnTheirHalvesOfTheSheet) {
  for (DWORD binding : {1u, 2u}) {
    float gaps[2][2] = {};  // [adjust][position]
    for (int a = 0; a < 2; ++a) {
      const WORD adjust = a ? 50 : 0;
      LayoutInfo li = a4Job();
      li.bookletBinding = binding;
      li.bookletAdjust = adjust ? 1 : 0;
      li.bookletAdjustAmount = adjust;
      bool topHalf[2] = {false, false};
      for (INT position : {0, 1}) {
        SCOPED_TRACE(testing::Message()
                     << "binding " << binding << " adjust " << adjust << " position " << position);
        // The booklet puts even pages on the left half when bound on side
        // 2, odd ones when bound on side 1.
        const INT page = (position == 0) == (binding == 2) ? 0 : 1;
        BookletParams params{};
        ASSERT_EQ(_set_bookletParams(&params, &li, position, binding == 2, page), 0);
        ynlxform m{};
        ASSERT_EQ(booklet_getLayoutMatrics(&m, &params), 0);
        const Pt c[4] = {apply(m, {0, 0}), apply(m, {px(2016), 0}), apply(m, {px(2016), px(2886)}),
                         apply(m, {0, px(2886)})};
        float l = 1e9f, r = -1e9f, t = 1e9f, b = -1e9f;
        for (const Pt& p : c) {
          l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
        }
        // Turned by a quarter: the page's x runs along the sheet's y.
        EXPECT_NEAR(std::fabs(m.m11), 0, 1e-5);
        EXPECT_NEAR(std::fabs(m.m12), 0.699, 0.01);
        // Inside the sheet's width and inside one half.
        EXPECT_GE(l, px(42) - 0.5);
        EXPECT_LE(r, kW - px(42) + 0.5);
        const bool top = b <= kH / 2 + 0.5;
        EXPECT_TRUE(top || t >= kH / 2 - 0.5) << t << " .. " << b;
        if (!adjust) {
          EXPECT_TRUE(t >= 0 && b <= kH) << t << " .. " << b;
        }
        topHalf[position] = top;
        gaps[a][position] = top ? kH / 2 - b : t - kH / 2;
      }
      EXPECT_NE(topHalf[0], topHalf[1]);
      // Side-1 binding puts the left half (position 0) on the sheet's bottom.
      EXPECT_EQ(!topHalf[0], binding == 1);
      EXPECT_NEAR(gaps[a][0], gaps[a][1], 1);
    }
    EXPECT_NEAR(gaps[1][0] - gaps[0][0], px(50), 1);
    EXPECT_NEAR(gaps[1][1] - gaps[0][1], px(50), 1);
  }
  // In the narrowing mode the half shrinks on the fold's side instead: the
  // page keeps the gap and stays on the sheet.
  LayoutInfo li = a4Job();
  li.bookletBinding = 2;
  li.bookletAdjust = li.bookletAdjustMode = 1;
  li.bookletAdjustAmount = 50;
  for (INT position : {0, 1}) {
    BookletParams params{};
    ASSERT_EQ(_set_bookletParams(&params, &li, position, 1, position), 0);
    ynlxform m{};
    ASSERT_EQ(booklet_getLayoutMatrics(&m, &params), 0);
    const Pt a = apply(m, {0, 0}), c = apply(m, {px(2016), px(2886)});
    const float t = std::min(a.y, c.y), b = std::max(a.y, c.y);
    EXPECT_TRUE(t >= 0 && b <= kH) << t << " .. " << b;
    EXPECT_GE(b <= kH / 2 + 0.5 ? kH / 2 - b : t - kH / 2, px(50) - 1) << position;
  }
}

TEST(PageLayout, BookletPlacementMirrorsOnOddPages) {
  LayoutInfo li = a4Job();
  li.placement = 1;
  BookletParams even{}, odd{};
  ASSERT_EQ(_set_bookletParams(&even, &li, 0, 0, 4), 0);
  ASSERT_EQ(_set_bookletParams(&odd, &li, 0, 0, 5), 0);
  EXPECT_EQ(even.placement, 1);
  EXPECT_EQ(odd.placement, 0);
  li.documentOrientation = 1;
  ASSERT_EQ(_set_bookletParams(&odd, &li, 0, 0, 5), 0);
  EXPECT_EQ(odd.placement, 2);
  li.placement = 4;
  ASSERT_EQ(_set_bookletParams(&odd, &li, 0, 0, 5), 0);
  EXPECT_EQ(odd.placement, 4);
}

// ---- Paper direction, image rotation --------------------------------------------------------------

TEST(PageLayout, PaperDirectionCodes) {
  JobInfo ji{};
  LayoutInfo li = a4Job();
  DWORD code = 99;
  ASSERT_EQ(_get_PaperDirection(&ji, &li, &code, TRUE), 0);
  EXPECT_EQ(code, 1u);
  li.documentOrientation = 1;
  ASSERT_EQ(_get_PaperDirection(&ji, &li, &code, FALSE), 0);
  EXPECT_EQ(code, 3u);
  // N-up: from the sheet's turn, at the job start only.
  li = a4Job(4, 1, 1);
  ASSERT_EQ(_get_PaperDirection(&ji, &li, &code, TRUE), 0);
  EXPECT_EQ(code, 3u);
  code = 7;
  ASSERT_EQ(_get_PaperDirection(&ji, &li, &code, FALSE), 0);
  EXPECT_EQ(code, 7u);
  li = a4Job(2);  // portrait 2-up: turned sheet
  ASSERT_EQ(_get_PaperDirection(&ji, &li, &code, TRUE), 0);
  EXPECT_EQ(code, 3u);
  // Booklets: by binding side and orientation.
  ji.booklet = 1;
  li = a4Job();
  const struct { DWORD binding, landscape, code; } booklet[] = {{1, 0, 3}, {1, 1, 2}, {2, 0, 4}, {2, 1, 1}};
  for (const auto& b : booklet) {
    li.bookletBinding = b.binding;
    li.documentOrientation = b.landscape;
    ASSERT_EQ(_get_PaperDirection(&ji, &li, &code, TRUE), 0);
    EXPECT_EQ(code, b.code) << b.binding << " " << b.landscape;
  }
  code = 5;
  ASSERT_EQ(_get_PaperDirection(&ji, &li, &code, FALSE), 0);
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(_get_PaperDirection(nullptr, &li, &code, TRUE), -1);
}

TEST(PageLayout, ImageRotationFromFinishingAgainstTheLayout) {
  // Finishing positions: staple first, then punch.
  EXPECT_EQ(_Judge_WithFinishing(257, 0, 9), 1);
  EXPECT_EQ(_Judge_WithFinishing(514, 771, 9), 1);
  EXPECT_EQ(_Judge_WithFinishing(1028, 0, 9), 2);
  EXPECT_EQ(_Judge_WithFinishing(0, 771, 9), 2);
  EXPECT_EQ(_Judge_WithFinishing(1542, 0, 9), 2);
  EXPECT_EQ(_Judge_WithFinishing(1542, 0, 8), 1);
  EXPECT_EQ(_Judge_WithFinishing(1542, 257, 5), 1);  // an unknown paper tries the punch
  EXPECT_EQ(_Judge_WithFinishing(1542, 0, 5), 0);
  EXPECT_EQ(_Judge_WithFinishing(0, 0, 9), 0);
  EXPECT_EQ(_Judge_WithLayout(1, 0), 1);
  EXPECT_EQ(_Judge_WithLayout(1, 1), 2);
  EXPECT_EQ(_Judge_WithLayout(2, 0), 2);
  EXPECT_EQ(_Judge_WithLayout(8, 1), 1);
  EXPECT_EQ(_Judge_WithLayout(4, 1), 2);
  ImageRotationInput in{};
  in.paperId = 9;
  in.pagesPerSheet = 1;
  in.staple = 771;  // landscape-like finishing on a portrait page: turn
  EXPECT_EQ(JudgeImageRotation(nullptr, &in), 1u);
  in.landscape = 1;
  EXPECT_EQ(JudgeImageRotation(nullptr, &in), 0u);
  in.pagesPerSheet = 2;  // 2-up landscape pages lie portrait-like
  EXPECT_EQ(JudgeImageRotation(nullptr, &in), 1u);
  // Without finishing the feed decides; without device data it is unknown.
  in.staple = 0;
  EXPECT_EQ(_Judge_PaperFeedOrient(nullptr, 4, 9, 1), 0);
  EXPECT_EQ(JudgeImageRotation(nullptr, &in), 0u);
  EXPECT_EQ(JudgeImageRotation(nullptr, nullptr), 0u);
}

}  // namespace

// ---- The feed direction from the colour model's tray records ---------------------------------

namespace {

class FeedTest : public jobtest::JobTest {};

TEST_F(FeedTest, TrayRecordsGiveEachPapersFeed) {
  // Tray 1 feeds A4 (9) long edge first and A3 (8) short edge first.
  EXPECT_EQ(_ddd_getFeedableOrientation(ddd_, 1, 9), 2);
  EXPECT_EQ(_ddd_getFeedableOrientation(ddd_, 1, 8), 1);
  EXPECT_EQ(_ddd_getFeedableOrientation(ddd_, 1, 262), 0);  // not listed
  EXPECT_EQ(_ddd_getFeedableOrientation(ddd_, 99, 9), 0);   // no such tray
  EXPECT_EQ(_Judge_PaperFeedOrient(ddd_, 1, 9, 0), 2);
  // A portrait A4 page fed long edge first has its images turned; a
  // landscape one does not.
  ImageRotationInput in{};
  in.paperId = 9;
  in.tray = 1;
  in.pagesPerSheet = 1;
  EXPECT_EQ(JudgeImageRotation(ddd_, &in), 1u);
  in.landscape = 1;
  EXPECT_EQ(JudgeImageRotation(ddd_, &in), 0u);
  in.paperId = 8;
  EXPECT_EQ(JudgeImageRotation(ddd_, &in), 1u);

  JobState job;
  job.ddd = ddd_;
  job.layoutInfo.outputPaper.paperId = 267;  // follows the input paper
  job.layoutInfo.inputPaper.paperId = 9;
  job.layoutInfo.tray = 1;
  job.jobInfo.pagesPerSheet = 1;
  EXPECT_EQ(_get_ImageRotation_Flag(&job), 1u);
  job.jobInfo.imageRotationOff = 1;
  EXPECT_EQ(_get_ImageRotation_Flag(&job), 0u);
}

}  // namespace
