// Object colours through the driver host's path calls, read back with the
// strict PCL XL reader: grey graphics in the grey colour space, other
// colours through the white-point and gamma transform to the value, and
// automatic colour deciding each page by what was drawn on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour/cil.h"
#include "ddi/tests/graph_fixture.h"

namespace {

using namespace graphtest;

constexpr uint8_t kComment = 0x47;
constexpr uint16_t kCommentData = 0x81;
constexpr int kGraySpace = 1, kRgbSpace = 2;

class ColourThroughHost : public GraphHost {
 protected:
  // The colour space and brush source the page's n-th Rectangle was filled with.
  static std::pair<const pxl::Operator*, const pxl::Operator*> fillOf(const Page& p, int n) {
    size_t at = 0;
    for (int i = 0; i <= n; ++i) at = indexOf(p, kRectangle, i ? at + 1 : 0);
    if (at >= p.size()) return {nullptr, nullptr};
    return {lastBefore(p, at, kSetColorSpace), lastBefore(p, at, kSetBrushSource)};
  }
  std::vector<std::string> colourMarkers() const {
    std::vector<std::string> out;
    for (const pxl::Operator& op : result_.job.ops) {
      if (op.tag != kComment) continue;
      const pxl::Attribute* a = op.find(kCommentData);
      if (a && a->value.text().rfind("QMPC=", 0) == 0) out.push_back(a->value.text());
    }
    return out;
  }
};

TEST_F(ColourThroughHost, GreyGraphicsInTheGreySpaceColoursThroughTheTransform) {
  // Colour output with colour management: white point 6500 K, gamma 2.2;
  // graphics colours that are grey go out as grey (455 = 1).
  ASSERT_NO_FATAL_FAILURE(
      open("c35", {{293, 2, 3}, {270, 2, 3}, {286, 1, 3}, {287, 1, 3}, {288, 3, 3}, {455, 1, 8}}));
  ASSERT_NO_FATAL_FAILURE(startPage());
  ASSERT_TRUE(fillP(rect(100, 100, 300, 300), nullptr, solid(0x808080)));
  ASSERT_TRUE(fillP(rect(400, 100, 600, 300), nullptr, solid(0xFF8000)));
  ASSERT_NO_FATAL_FAILURE(sendPage());
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  SCOPED_TRACE(listPage(p));
  auto [greySpace, greyBrush] = fillOf(p, 0);
  ASSERT_TRUE(greySpace && greyBrush);
  EXPECT_EQ(greySpace->num(aColorSpace), kGraySpace);
  EXPECT_EQ(greyBrush->num(aGrayLevel), 0x80);
  // The colour goes through the transform the settings name, to the value.
  CST_Param t{};
  ASSERT_EQ(cil_Create_CST_Param_WpGm(&t, 6500, 22), 0);
  const BYTE bgr[3] = {0x00, 0x80, 0xFF};
  BYTE want[3];
  cil_CST_Conv_sBGR(&t, bgr, want, 1);
  cil_Dispose_CST_Param(&t);
  auto [rgbSpace, rgbBrush] = fillOf(p, 1);
  ASSERT_TRUE(rgbSpace && rgbBrush);
  EXPECT_EQ(rgbSpace->num(aColorSpace), kRgbSpace);
  EXPECT_EQ(rgbBrush->find(aRGBColor)->value.bytes(), (std::vector<uint8_t>{want[2], want[1], want[0]}));
  EXPECT_NE(rgbBrush->find(aRGBColor)->value.bytes(), (std::vector<uint8_t>{0xFF, 0x80, 0x00}));
}

TEST_F(ColourThroughHost, AutomaticColourDecidesEachPageByWhatWasDrawn) {
  ASSERT_NO_FATAL_FAILURE(open("c35", {{270, 0, 3}}));
  // Page 1: greys only. Page 2: a grey, then red. Page 3: a vague grey,
  // which the strict test of this job takes as colour.
  ASSERT_NO_FATAL_FAILURE(startPage());
  ASSERT_TRUE(fillP(rect(100, 100, 300, 300), nullptr, solid(0x404040)));
  ASSERT_TRUE(fillP(rect(400, 100, 600, 300), nullptr, solid(0xFFFFFF)));
  ASSERT_NO_FATAL_FAILURE(sendPage());
  ASSERT_NO_FATAL_FAILURE(startPage());
  ASSERT_TRUE(fillP(rect(100, 100, 300, 300), nullptr, solid(0x404040)));
  ASSERT_TRUE(fillP(rect(400, 100, 600, 300), nullptr, solid(0xFF0000)));
  ASSERT_NO_FATAL_FAILURE(sendPage());
  ASSERT_NO_FATAL_FAILURE(startPage());
  ASSERT_TRUE(fillP(rect(100, 100, 300, 300), nullptr, solid(0xC8CAC6)));
  ASSERT_NO_FATAL_FAILURE(sendPage());
  std::vector<Page> pages = finish();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(colourMarkers(), (std::vector<std::string>{"QMPC=01", "QMPC=03", "QMPC=03"}))
      << pxl::listing(result_.job);
}

}  // namespace
