// The page geometry in both number types: the float form (what ombrgr runs)
// and the kernel's FLOATOBJ form, compared over a table of layouts; the
// kernel-only helpers; and the frames and crop marks of a kernel job read
// with the strict PCL XL reader.
//
// Tolerance: the engine's FLOATOBJ holds binary64, so the kernel form
// rounds only where a record stores float32 while the float form rounds
// every step. The linear terms agree within 1e-5 relative; the translations
// within 1/256 pixel: the float form rounds at the sheet's magnitude (a
// float32 step is 1/2048 pixel at 4096 to 8192 pixels) before the terms
// cancel, so a small result can carry a few such steps. Integers truncated
// from them may differ by 1 where a value lies that close to a whole pixel.
#include "km_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "km_float.h"
#include "km_xl.h"
#include "pxl_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

PaperInfo a4() {
  PaperInfo p{};
  p.paperId = 9;
  p.width = 2100;
  p.length = 2970;
  p.imageableWidth = 2016;
  p.imageableLength = 2886;
  p.offsetLeft = 42;
  p.offsetTop = 42;
  return p;
}

// A4 on A4 at 600 dpi with `pages` per sheet, as the job records set it up.
LayoutInfo job(WORD pages, DWORD orientation = 0, DWORD landscape = 0) {
  LayoutInfo li{};
  li.inputPaper = a4();
  li.outputPaper = a4();
  li.resolutionX = li.resolutionY = 600;
  li.zoom = 100;
  li.documentOrientation = landscape;
  li.orientation = orientation;
  li.pagesPerSheet = pages;
  li.nonSquareGrid = (pages == 2 || pages == 8 || pages == 32) ? 1 : 0;
  static const SHORT grid[][3] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {8, 2, 4}, {16, 4, 4}};
  for (const auto& g : grid)
    if (g[0] == pages) li.gridColumns = g[1], li.gridRows = g[2];
  li.outputTurned = (li.orientation ^ li.nonSquareGrid) & 1;
  li.posterColumns = li.posterRows = 1;
  return li;
}

bool closeLinear(float a, float b) {
  return std::fabs(a - b) <= std::max(1e-6, 1e-5 * std::max(std::fabs(a), std::fabs(b)));
}
bool closeShift(float a, float b) { return std::fabs(a - b) <= 1.0 / 256; }

void expectTwins(const ynlxform& f, const ynlxform& k, const std::string& what) {
  const float fa[6] = {f.m11, f.m12, f.m21, f.m22, f.dx, f.dy};
  const float ka[6] = {k.m11, k.m12, k.m21, k.m22, k.dx, k.dy};
  for (int i = 0; i < 6; ++i)
    EXPECT_PRED2(i < 4 ? closeLinear : closeShift, fa[i], ka[i]) << what << " term " << i;
}

struct Case {
  const char* name;
  LayoutInfo li;
  INT sides;
};

std::vector<Case> layouts() {
  std::vector<Case> cases;
  cases.push_back({"1-up", job(1), 1});
  cases.push_back({"2-up", job(2), 1});
  LayoutInfo duplex = job(4);
  duplex.duplexBinding = 2;
  duplex.bindingEdge = 1;
  duplex.bindingMarginFront = 150;
  duplex.bindingMarginBack = 120;
  duplex.placement = 2;
  cases.push_back({"4-up duplex", duplex, 2});
  LayoutInfo zoom = job(1);
  zoom.zoomOn = 1;
  zoom.zoom = 50;
  zoom.placement = 4;
  cases.push_back({"zoom 50 %", zoom, 1});
  LayoutInfo margins = job(1, 1, 1);
  margins.inputPaper.marginLeft = 50;
  margins.inputPaper.marginRight = 60;
  margins.inputPaper.marginTop = 70;
  margins.inputPaper.marginBottom = 80;
  margins.rotate180 = 3;
  margins.positionAdjust = 1;
  margins.adjustX = 13;
  margins.adjustY = -7;
  margins.resolutionX = 300;
  cases.push_back({"margins, half turn, adjustment", margins, 1});
  cases.push_back({"8-up landscape", job(8, 1, 1), 1});
  return cases;
}

TEST(KmGeometry, LayoutsGiveTheSameMatricesInBothNumberTypes) {
  for (const Case& c : layouts()) {
    for (INT side = 0; side < c.sides; ++side) {
      for (INT i = 0; i < c.li.pagesPerSheet; ++i) {
        const std::string what =
            std::string(c.name) + " page " + std::to_string(i) + " side " + std::to_string(side);
        ynlxform f{}, k{};
        ASSERT_EQ(pagegeom::setPageMatrix_byLayoutInfo<float>(&f, &c.li, i, side), 0) << what;
        ASSERT_EQ(km::_setPageMatrix_byLayoutInfo(&k, &c.li, i, side), 0) << what;
        expectTwins(f, k, what);
        LONG af[4], ak[4];
        ASSERT_EQ(pagegeom::setLogPageArea_byLayoutInfo<float>(af, &c.li, i, side), 0);
        ASSERT_EQ(km::_setLogPageArea_byLayoutInfo(ak, &c.li, i, side), 0);
        for (int e = 0; e < 4; ++e) EXPECT_LE(std::labs(af[e] - ak[e]), 1) << what << " edge " << e;
      }
    }
  }
}

TEST(KmGeometry, PosterTilesAndBookletPagesAgree) {
  LayoutInfo poster = job(1);
  poster.posterColumns = poster.posterRows = 2;
  PosterLayoutParam pf{}, pk{};
  ASSERT_EQ(pagegeom::pstrJob_getLayoutParam<float>(&poster, &pf), 0);
  ASSERT_EQ(km::pstrJob_getLayoutParam(&poster, &pk), 0);
  EXPECT_EQ(pf.notTurned, pk.notTurned);
  EXPECT_EQ(pf.rowStep, pk.rowStep);
  for (INT t = 0; t < 4; ++t) {
    ynlxform f{}, k{};
    ASSERT_EQ(pagegeom::pstrJob_getPageXform<float>(&f, &pf, t), 0);
    ASSERT_EQ(km::pstrJob_getPageXform(&k, &pk, t), 0);
    expectTwins(f, k, "poster tile " + std::to_string(t));
  }
  // A tile number of columns x rows or more is refused.
  ynlxform m{};
  EXPECT_EQ(km::pstrJob_getPageXform(&m, &pk, 4), -1);
  EXPECT_EQ(km::pstrJob_getPageXform(&m, &pk, -1), -1);

  LayoutInfo booklet = job(1);
  booklet.bookletAdjust = 1;
  booklet.bookletAdjustAmount = 33;
  for (INT landscape : {0, 1}) {
    booklet.documentOrientation = landscape;
    for (INT position : {0, 1}) {
      for (INT side2 : {0, 1}) {
        const std::string what =
            "booklet " + std::to_string(landscape) + std::to_string(position) + std::to_string(side2);
        BookletParams bf{}, bk{};
        ASSERT_EQ(pagegeom::set_bookletParams<float>(&bf, &booklet, position, side2, position), 0);
        ASSERT_EQ(km::_set_bookletParams(&bk, &booklet, position, side2, position), 0);
        ynlxform f{}, k{};
        ASSERT_EQ(pagegeom::booklet_getLayoutMatrics<float>(&f, &bf), 0) << what;
        ASSERT_EQ(km::booklet_getLayoutMatrics(&k, &bk), 0) << what;
        expectTwins(f, k, what);
      }
    }
  }
}

TEST(KmGeometry, LogicalPageAndSideOutsideTheirRangeAreRefused) {
  const LayoutInfo li = job(4);
  ynlxform m{};
  EXPECT_EQ(km::_setPageMatrix_byLayoutInfo(&m, &li, 32, 0), -1);
  EXPECT_EQ(km::_setPageMatrix_byLayoutInfo(&m, &li, 31, 0), 0);
  EXPECT_EQ(km::_setPageMatrix_byLayoutInfo(&m, &li, 0, 2), -1);
  LONG a[4];
  EXPECT_EQ(km::_setLogPageArea_byLayoutInfo(a, &li, 32, 0), -1);
}

TEST(KmGeometry, ConversionsTruncateAndClamp) {
  LayoutInfo li = job(1);
  EXPECT_EQ(km::l_dmm2dev(&li, 254, 1), 600);
  EXPECT_EQ(km::l_dmm2dev(&li, 2100, 1), 4960);  // 4960.63
  EXPECT_EQ(km::l_dmm2dev(&li, -2100, 2), -4960);
  EXPECT_EQ(km::l_dmm2dev(&li, 0x7FFFFFFF, 1), 0x7FFFFFFF);  // clamped, never undefined
  li.resolutionY = 0;
  FLOAT out = 7.0f;
  EXPECT_EQ(km::FLOATOBJ_set_dmm2device(&li, &out, 100, 2), 0);
  EXPECT_EQ(out, 7.0f);  // a resolution of 0 leaves the value
  EXPECT_EQ(km::l_dmm2dev(nullptr, 100, 1), 0);
  EXPECT_EQ(km::layout_FLOATOBJ_GetFloatLong(-12), -12.0f);
  const FLOAT third = 1.0f / 3.0f;
  EXPECT_EQ(km::PFLOAT2FLOATLONG(&third), third);
}

TEST(KmGeometry, CombineXformOfTheIdentityIsThePageMatrix) {
  const FLOAT identity[6] = {1, 0, 0, 1, 0, 0};
  const FLOATOBJ page[6] = {fo_Float(0.5f),  fo_Float(-2), fo_Float(3),
                            fo_Float(0.25f), fo_Long(100), fo_Long(-7)};
  FLOATOBJ out[6];
  km::CombineXform(out, identity, page);
  for (int i = 0; i < 6; ++i) {
    FLOATOBJ a = out[i], b = page[i];
    EXPECT_TRUE(FLOATOBJ_Equal(&a, &b)) << i;
  }
  // A shift of the line transform goes through the page matrix.
  const FLOAT shift[6] = {1, 0, 0, 1, 10, 20};
  km::CombineXform(out, shift, page);
  EXPECT_EQ(FLOATOBJ_GetLong(&out[4]), 10 * 0.5 + 20 * 3 + 100);
  EXPECT_EQ(FLOATOBJ_GetLong(&out[5]), 10 * -2 + 20 * 0.25 - 7);
}

struct KmJob {
  PDEV* pdev;
  PdevBuildPart* part;
  KmJob() {
    pdev = (PDEV*)calloc(1, PDEV_BLOCK_SIZE);
    part = (PdevBuildPart*)calloc(1, sizeof(PdevBuildPart));
    pdev->pBuild = part;
    psinitbuf(pdev);
    pdev->job.layoutInfo = job(1);
  }
  ~KmJob() {
    init_cgs(pdev);
    free(part);
    free(pdev);
  }
  Bytes take() {
    Bytes b(part->out.bytes, part->out.bytes + part->out.count);
    psinitbuf(pdev);
    return b;
  }
};

// The spooler side's step: "ubyte k, attribute 254" out of SetColorSpace.
Bytes stripObjectKinds(const Bytes& in) {
  Bytes out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (i + 4 < in.size() && in[i] == 0xC0 && in[i + 2] == 0xF8 && in[i + 3] == 0xFE && in[i + 4] == 0x6A) {
      i += 3;
      continue;
    }
    out.push_back(in[i]);
  }
  return out;
}

TEST(KmGeometry, TheFramePenIsAQuarterPoint) {
  KmJob k;
  EXPECT_EQ(km::frame_penWidth(k.pdev, 1), 2);      // 0.25 x 600 / 72 = 2.083
  EXPECT_EQ(km::frame_penHalfWidth(k.pdev, 1), 2);  // (2.083 + 1.999) / 2 = 2.041
  k.pdev->job.layoutInfo.resolutionY = 0;           // none: 600
  EXPECT_EQ(km::frame_penWidth(k.pdev, 2), 2);
  k.pdev->job.layoutInfo.resolutionX = 1200;
  EXPECT_EQ(km::frame_penWidth(k.pdev, 1), 4);      // 4.166
  EXPECT_EQ(km::frame_penHalfWidth(k.pdev, 1), 3);  // 3.08
  LONG hx = 0, hy = 0;
  EXPECT_EQ(km::frame_drawNupFrame_Init(k.pdev, &hx, &hy), 0);
  EXPECT_EQ(hx, 3);
  EXPECT_EQ(hy, 2);
}

TEST(KmGeometry, PosterCropMarksAreAKernelJobTheReaderAccepts) {
  KmJob k;
  EXPECT_EQ(km::pstrJob_drawPosterTonbo(k.pdev), 0);
  pxl::Result r = pxl::decodeFragment(stripObjectKinds(k.take()), pxl::Start::Page);
  ASSERT_TRUE(r.ok) << r.describe();
  const pxl::Job& j = r.job;
  EXPECT_EQ(j.ops.front().tag, 0x69);  // clipped to the page first
  EXPECT_EQ(j.all(0x79).size(), 1u);   // the black pen
  EXPECT_EQ(j.all(0x7A).front()->num(0x4B), 2);
  ASSERT_EQ(j.all(0x86).size(), 12u);  // twelve lines
  // The first: the bottom-left corner's horizontal line, inset by the half
  // pen, 10 mm long (236 pixels): W x H = 4762 x 6817.
  const auto cursors = j.all(0x6B);
  const auto ends = j.all(0x9B);
  ASSERT_EQ(cursors.size(), 12u);
  EXPECT_EQ(cursors[0]->find(0x4C)->value.typeName(), "sint16_xy");
  EXPECT_EQ(cursors[0]->find(0x4C)->value.v, (std::vector<double>{2, 6815}));
  EXPECT_EQ(ends[0]->find(0x45)->value.v, (std::vector<double>{2 + 236, 6815}));
  // Then the identity page matrix, the page direction first.
  const std::vector<uint8_t> tags = j.tags();
  EXPECT_EQ(std::vector<uint8_t>(tags.end() - 5, tags.end()),
            (std::vector<uint8_t>{0x76, 0x74, 0x75, 0x77, 0x76}));
  // The graphics state is clear again: the next font setter writes.
  EXPECT_EQ(k.part->xl.font.force, 1);
}

TEST(KmGeometry, AFrameLineOutsideTheSixteenBitRangeFails) {
  KmJob k;
  EXPECT_EQ(km::frame_drawFrameLine(k.pdev, 0, 0, 40000, 0), -1);
}

}  // namespace
