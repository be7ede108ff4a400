// Watermark placement: tiling counts, aligned copies and the mapping of the
// box's corners onto the page.
#include "watermark/watermark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct Bounds {
  float left, top, right, bottom;
};

// Where the four corners of a w x h box land for one copy.
Bounds mappedCorners(const WmlContext& c, float w, float h, INT tile = 0) {
  Bounds b{1e9f, 1e9f, -1e9f, -1e9f};
  for (WmlPoint p : {WmlPoint{0, 0}, WmlPoint{w, 0}, WmlPoint{0, h}, WmlPoint{w, h}}) {
    WmlPoint out{};
    EXPECT_EQ(wml_transPos(&c, &p, tile, &out), 0);
    b.left = std::min(b.left, out.x);
    b.right = std::max(b.right, out.x);
    b.top = std::min(b.top, out.y);
    b.bottom = std::max(b.bottom, out.y);
  }
  return b;
}

constexpr float kTol = 1e-3f;

}  // namespace

TEST(Watermark, TilesCoverThePage) {
  WmlSize page{210, 297}, box{100, 50};
  WmlContext c{};
  ASSERT_EQ(wml_create_wmc(&page, &box, 0, 0, WML_ALIGN_TILE, &c), 18);
  EXPECT_EQ(c.across, 3);
  EXPECT_EQ(c.down, 6);
  EXPECT_FLOAT_EQ(c.tileW, 100);
  EXPECT_FLOAT_EQ(c.tileH, 50);
  WmlPoint p{10, 20}, out{};
  ASSERT_EQ(wml_transPos(&c, &p, 17, &out), 0);  // last tile: column 2, row 5
  EXPECT_FLOAT_EQ(out.x, 210);
  EXPECT_FLOAT_EQ(out.y, 270);
  EXPECT_EQ(wml_transPos(&c, &p, 18, &out), -1);
  EXPECT_EQ(wml_transPos(&c, &p, -1, &out), -1);

  // A page that is an exact multiple needs no cut-off copy.
  page = {200, 300};
  ASSERT_EQ(wml_create_wmc(&page, &box, 0, 0, WML_ALIGN_TILE, &c), 12);
  EXPECT_EQ(c.across, 2);
  EXPECT_EQ(c.down, 6);
}

TEST(Watermark, TiledCopiesNeverOverlap) {
  // At 30 degrees each tile is the rotated box's bounding box, so the
  // corners of neighbouring copies stay inside their own tiles.
  WmlSize page{600, 800}, box{120, 40};
  WmlContext c{};
  INT tiles = wml_create_wmc(&page, &box, 30, 0, WML_ALIGN_TILE, &c);
  ASSERT_GT(tiles, 1);
  for (INT i : {0, 1, (INT)c.across, tiles - 1}) {
    Bounds b = mappedCorners(c, 120, 40, i);
    float left = (i % c.across) * c.tileW, top = (i / c.across) * c.tileH;
    EXPECT_NEAR(b.left, left, kTol) << i;
    EXPECT_NEAR(b.top, top, kTol) << i;
    EXPECT_NEAR(b.right, left + c.tileW, kTol) << i;
    EXPECT_NEAR(b.bottom, top + c.tileH, kTol) << i;
  }
}

TEST(Watermark, RightAngleCentred) {
  WmlSize page{210, 297}, box{100, 50};
  WmlContext c{};
  ASSERT_EQ(wml_create_wmc(&page, &box, 90, 0, WML_ALIGN_HCENTRE | WML_ALIGN_VCENTRE, &c), 1);
  EXPECT_EQ(c.across, 0);
  EXPECT_EQ(c.down, 0);
  Bounds b = mappedCorners(c, 100, 50);
  EXPECT_NEAR(b.right - b.left, 50, kTol);
  EXPECT_NEAR(b.bottom - b.top, 100, kTol);
  EXPECT_NEAR(b.left, 80, kTol);
  EXPECT_NEAR(b.top, 98.5f, kTol);
  // An aligned placement has one copy only.
  WmlPoint p{0, 0}, out{};
  EXPECT_EQ(wml_transPos(&c, &p, 1, &out), -1);
}

TEST(Watermark, AlignmentCorners) {
  WmlSize page{200, 100}, box{40, 20};
  struct Case {
    WORD alignment;
    float left, top;
  } cases[] = {
      {WML_ALIGN_LEFT | WML_ALIGN_TOP, 0, 0},          {WML_ALIGN_RIGHT | WML_ALIGN_TOP, 160, 0},
      {WML_ALIGN_LEFT | WML_ALIGN_BOTTOM, 0, 80},      {WML_ALIGN_RIGHT | WML_ALIGN_BOTTOM, 160, 80},
      {WML_ALIGN_HCENTRE | WML_ALIGN_VCENTRE, 80, 40},
  };
  for (const Case& k : cases) {
    for (SHORT angle : {0, 45, -45}) {
      WmlContext c{};
      ASSERT_EQ(wml_create_wmc(&page, &box, angle, 0, k.alignment, &c), 1);
      Bounds b = mappedCorners(c, 40, 20);
      float bw = b.right - b.left, bh = b.bottom - b.top;
      // The rotated box's bounding box sits at the chosen edge or centre.
      float wantLeft = k.left == 0 ? 0 : k.left == 160 ? 200 - bw : 100 - bw / 2;
      float wantTop = k.top == 0 ? 0 : k.top == 80 ? 100 - bh : 50 - bh / 2;
      EXPECT_NEAR(b.left, wantLeft, kTol) << std::hex << k.alignment << std::dec << " " << angle;
      EXPECT_NEAR(b.top, wantTop, kTol) << std::hex << k.alignment << std::dec << " " << angle;
    }
  }
}

TEST(Watermark, NegativeAngleHangsFromTheLeft) {
  WmlSize page{210, 297}, box{100, 50};
  WmlContext c{};
  ASSERT_EQ(wml_create_wmc(&page, &box, -30, 0, WML_ALIGN_LEFT | WML_ALIGN_TOP, &c), 1);
  EXPECT_NEAR(c.originX, 50 * std::sin(30 * 3.1415926536 / 180), kTol);
  EXPECT_FLOAT_EQ(c.originY, 0);
  EXPECT_FLOAT_EQ(c.m12, -0.5f);  // the rotation keeps the signed angle
  EXPECT_FLOAT_EQ(c.m21, 0.5f);
  Bounds b = mappedCorners(c, 100, 50);
  EXPECT_NEAR(b.left, 0, kTol);
  EXPECT_NEAR(b.top, 0, kTol);
}

TEST(Watermark, CentreModeTurnsAboutTheMiddle) {
  WmlSize page{210, 297}, box{100, 50};
  WmlContext c{};
  ASSERT_EQ(wml_create_wmc(&page, &box, 37, WML_MODE_CENTRE, WML_ALIGN_HCENTRE | WML_ALIGN_VCENTRE, &c), 1);
  WmlPoint centre{50, 25}, out{};
  ASSERT_EQ(wml_transPos(&c, &centre, 0, &out), 0);
  EXPECT_NEAR(out.x, 105, kTol);
  EXPECT_NEAR(out.y, 148.5f, kTol);
  // Tiled, the tiles are the box's own size.
  EXPECT_EQ(wml_create_wmc(&page, &box, 37, WML_MODE_CENTRE, WML_ALIGN_TILE, &c), 18);
}

TEST(Watermark, DegenerateAndMissingArguments) {
  WmlSize page{210, 297}, box{100, 50}, empty{0, 50};
  WmlContext c{};
  EXPECT_EQ(wml_create_wmc(nullptr, &box, 0, 0, 0, &c), -1);
  EXPECT_EQ(wml_create_wmc(&page, nullptr, 0, 0, 0, &c), -1);
  EXPECT_EQ(wml_create_wmc(&page, &box, 0, 0, 0, nullptr), -1);
  // A box without width covers nothing instead of dividing by zero.
  EXPECT_EQ(wml_create_wmc(&page, &empty, 0, 0, WML_ALIGN_TILE, &c), 0);
  // A tiny box on a page hits the limits instead of overflowing the counts.
  WmlSize tiny{1e-6f, 1e-6f};
  EXPECT_EQ(wml_create_wmc(&page, &tiny, 0, 0, WML_ALIGN_TILE, &c), WML_MAX_TILES);
  EXPECT_EQ(c.across, 0xFFFF);
  WmlPoint p{0, 0}, out{};
  EXPECT_EQ(wml_transPos(&c, &p, WML_MAX_TILES, &out), -1);
  EXPECT_EQ(wml_transPos(&c, &p, WML_MAX_TILES - 1, &out), 0);
  EXPECT_EQ(wml_transPos(nullptr, &p, 0, &out), -1);
  EXPECT_EQ(wml_transPos(&c, nullptr, 0, &out), -1);
  EXPECT_EQ(wml_transPos(&c, &p, 0, nullptr), -1);
}
