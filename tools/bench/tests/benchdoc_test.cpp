// The benchmark document in both forms: the script read back by ombrprint's
// own reader, the photo against its formula, the PostScript's pages.
#include "benchdoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "script.h"

namespace {

using namespace ombrbench;

TEST(BenchDoc, ThePhotoFollowsItsFormulaWithBoundedNoise) {
  const std::vector<uint8_t> rgb = benchPhoto();
  ASSERT_EQ(rgb.size(), 1200u * 800 * 3);
  EXPECT_EQ(rgb, benchPhoto());  // a fixed seed
  int noiseSeen[25] = {};
  for (int y = 0; y < 800; y += 7)
    for (int x = 0; x < 1200; x += 13) {
      const uint8_t* p = &rgb[((size_t)y * 1200 + x) * 3];
      const int r = 255 * x / 1200, g = 255 * y / 800, b = 127 * (x + y) / 2000 + 64;
      // One n a pixel for all three channels; clamping only at the ends.
      const int n = p[2] - b;
      ASSERT_GE(n, -12);
      ASSERT_LE(n, 12);
      ++noiseSeen[n + 12];
      EXPECT_EQ(p[0], std::clamp(r + n, 0, 255)) << x << "," << y;
      EXPECT_EQ(p[1], std::clamp(g + n, 0, 255)) << x << "," << y;
    }
  for (int k = 0; k < 25; ++k) EXPECT_GT(noiseSeen[k], 100) << "n = " << k - 12;
}

TEST(BenchDoc, TheScriptHoldsThePagesInTheScriptsCoordinates) {
  char tmpl[] = "/tmp/ombr-benchdoc-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::vector<uint8_t> rgb = benchPhoto();
  const std::vector<uint8_t> bmp = photoBmp(rgb);
  std::ofstream(dir + "/photo.bmp", std::ios::binary)
      .write((const char*)bmp.data(), (std::streamsize)bmp.size());
  const double margin = 12;
  const ombrprint::Document d = ombrprint::parseScript(script(3, "photo.bmp", margin), dir);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(d.pages.size(), 3u);
  for (size_t p = 0; p < 3; ++p) {
    const auto& items = d.pages[p].items;
    ASSERT_EQ(items.size(), 3u + 10 + 1 + 1 + 1);
    EXPECT_EQ(items[1].text, u"Page " + std::u16string(1, (char16_t)(u'1' + p)) +
                                 u", line 2: The quick brown fox jumps over the lazy dog 0123456789.");
    EXPECT_EQ(items[1].font, u"Helvetica");
    EXPECT_DOUBLE_EQ(items[1].size, 12);
    EXPECT_NEAR(items[1].points[0].x, 72 - margin, 1e-3);
    EXPECT_NEAR(items[1].points[0].y, 841.89 - 764 - margin, 1e-3);
    // Rectangle 7: x = 72 + 2 * 90, y = 600 - 90 (its bottom), 70 x 60.
    const ombrprint::Item& r = items[3 + 7];
    EXPECT_EQ(r.kind, ombrprint::Item::Rect);
    EXPECT_NEAR(r.points[0].x, 252 - margin, 1e-3);
    EXPECT_NEAR(r.points[0].y, 841.89 - 570 - margin, 1e-3);
    EXPECT_NEAR(r.points[1].x, 322 - margin, 1e-3);
    EXPECT_NEAR(r.points[1].y, 841.89 - 510 - margin, 1e-3);
    EXPECT_EQ(r.brush.colour, (uint32_t)((37 * 7 % 255) << 16 | (91 * 7 % 255) << 8 | (53 * 7 % 255)));
    EXPECT_DOUBLE_EQ(r.pen.width, 1.5);
    EXPECT_EQ(items[13].kind, ombrprint::Item::Ellipse);
    EXPECT_TRUE(items[13].pen.null);
    EXPECT_EQ(items[13].brush.colour, 0x0000FFu);
    EXPECT_EQ(items[14].kind, ombrprint::Item::Line);
    EXPECT_EQ(items[14].points.size(), 4u);
    EXPECT_EQ(items[14].pen.style, 1);  // dashed
    const ombrprint::Item& im = items[15];
    ASSERT_EQ(im.kind, ombrprint::Item::Picture);
    EXPECT_EQ(im.image, d.pages[0].items[15].image);  // one picture for every page
    EXPECT_NEAR(im.points[1].x - im.points[0].x, 283.5, 1e-3);
    EXPECT_NEAR(im.points[1].y, 841.89 - 60 - margin, 1e-3);
    // The BMP's rows (bottom-up, blue green red) give back the photo.
    ASSERT_EQ(im.image->width, 1200);
    ASSERT_EQ(im.image->height, 800);
    for (int y : {0, 1, 399, 799})
      for (int x : {0, 1, 600, 1199}) {
        const uint8_t* src = &rgb[((size_t)y * 1200 + x) * 3];
        const uint8_t* bgr = &im.image->bits[(size_t)(799 - y) * 3600 + (size_t)x * 3];
        EXPECT_EQ(bgr[0], src[2]);
        EXPECT_EQ(bgr[1], src[1]);
        EXPECT_EQ(bgr[2], src[0]);
      }
  }
}

TEST(BenchDoc, ThePostScriptDrawsEachPageOnceWithThePhotoInline) {
  const std::vector<uint8_t> rgb = benchPhoto();
  const std::string ps = postScript(4, rgb);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = ps.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  };
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_EQ(count("showpage"), 4u);
  EXPECT_EQ(count("BenchImage\n"), 4u);
  EXPECT_EQ(count("rectstroke"), 40u);
  EXPECT_EQ(count("(Page 4, line 3: The quick brown fox jumps over the lazy dog 0123456789.) show"), 1u);
  EXPECT_EQ(count("[6 3] 0 setdash"), 4u);
  // 800 rows of 3600 bytes as hex, once.
  EXPECT_EQ(count(">\n"), 800u);
  std::string last = "<";
  for (size_t i = 799 * 3600; i < rgb.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", rgb[i]);
    last += hex;
  }
  EXPECT_EQ(count(last + ">\n] def"), 1u);
}

}  // namespace
