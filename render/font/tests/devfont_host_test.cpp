// Device fonts through the driver host: what the engine learns of the
// colour model's fonts when it enables a device, the fonts it realizes from
// logical fonts with their faces, and the driver's answers to its font
// queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddi/tests/host_fixture.h"
#include "font/devfont.h"
#include "plat/engine_text_build.h"

namespace {

class DeviceFontHostTest : public dditest::HostTest {
 protected:
  void TearDown() override {
    for (STROBJ* s : strings_) plat_EngDeleteString(s);
    for (FONTOBJ* f : fonts_) plat_EngDeleteFont(f);
    if (dev_) drvhost_DisableDevice(host_, dev_);
    dev_ = nullptr;
    HostTest::TearDown();
  }
  void enable() {
    load("c35");
    dev_ = drvhost_EnableDevice(host_, dm_.data(), name_.c_str());
    ASSERT_NE(dev_, nullptr);
  }
  FONTOBJ* font(const char16_t* face, LONG em = 50, LONG escapement = 0) {
    LOGFONTW lf{};
    lf.lfHeight = -em;
    lf.lfWeight = 400;
    lf.lfEscapement = escapement;
    std::u16string s(face);
    memcpy(lf.lfFaceName, s.data(), s.size() * sizeof(WCHAR));
    FONTOBJ* f = plat_EngCreateDeviceFont(dev_->hdev, &lf, 600, 600);
    fonts_.push_back(f);
    return f;
  }
  template <class F>
  F fn(ULONG index) {
    return drvhost_Get<F>(host_, index);
  }
  DrvHostDevice* dev_ = nullptr;
  std::vector<FONTOBJ*> fonts_;
  std::vector<STROBJ*> strings_;
};

TEST_F(DeviceFontHostTest, TheEngineLearnsTheModelsFontsAndMapsTheirFaces) {
  enable();
  EXPECT_EQ(dev_->devInfo.cFonts, 2u);
  EXPECT_EQ(std::u16string((const char16_t*)dev_->devInfo.lfDefaultFont.lfFaceName), u"Courier");
  EXPECT_EQ(dev_->devInfo.lfDefaultFont.lfPitchAndFamily, 0x30);
  const auto faces = plat_EngDeviceFontFaces(dev_->hdev);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0], u"Courier");
  EXPECT_EQ(faces[1], u"Helvetica");
  FONTOBJ* helvetica = font(u"HELVETICA");
  ASSERT_NE(helvetica, nullptr);
  EXPECT_EQ(helvetica->flFontType & (DEVICE_FONTTYPE | TRUETYPE_FONTTYPE), (FLONG)DEVICE_FONTTYPE);
  EXPECT_EQ(helvetica->iFace, 2u);
  FONTOBJ* arial = font(u"Arial");
  ASSERT_NE(arial, nullptr);
  EXPECT_EQ(arial->flFontType & TRUETYPE_FONTTYPE, (FLONG)TRUETYPE_FONTTYPE);
  // A string in the device font: glyph handles are the 8-bit codes, the
  // advances the driver's widths at a 50-pixel em ("A" is 667/1000 em).
  STROBJ* s = plat_EngCreateString(helvetica, u"AVA", 3, POINTL{100, 200}, nullptr);
  ASSERT_NE(s, nullptr);
  strings_.push_back(s);
  EXPECT_EQ(s->pgp[0].hg, (HGLYPH)'A');
  EXPECT_EQ(s->pgp[1].ptl.x, 133);
  EXPECT_EQ(s->pgp[2].ptl.x, 166);
  EXPECT_EQ(s->ulCharInc, 0u);
  // Fixed pitch: Courier's 600/1000 em gives 30 pixels a glyph.
  STROBJ* c = plat_EngCreateString(font(u"Courier"), u"abc", 3, POINTL{0, 0}, nullptr);
  ASSERT_NE(c, nullptr);
  strings_.push_back(c);
  EXPECT_EQ(c->ulCharInc, 30u);
}

TEST_F(DeviceFontHostTest, FontAndTreeQueries) {
  enable();
  auto queryFont = fn<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
  auto queryTree = fn<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
  ASSERT_TRUE(queryFont && queryTree);
  ULONG_PTR id = 7;
  IFIMETRICS* ifi = queryFont(dev_->dhpdev, 0, 1, &id);
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(ifi->fwdAveCharWidth, 600);
  for (ULONG face : {0u, 3u}) {
    SetLastError(0);
    EXPECT_EQ(queryFont(dev_->dhpdev, 0, face, &id), nullptr) << face;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  auto* pairs = (FD_KERNINGPAIR*)queryTree(dev_->dhpdev, 0, 2, QFT_KERNPAIRS, &id);
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs[2].wcFirst, u'T');
  EXPECT_EQ(pairs[2].wcSecond, u'o');
  EXPECT_EQ(pairs[2].fwdKern, -80);
  EXPECT_EQ(queryTree(dev_->dhpdev, 0, 1, QFT_KERNPAIRS, &id), nullptr);
  // The Western faces share the 256-code glyph set of the ANSI code page.
  auto* gs = (FD_GLYPHSET*)queryTree(dev_->dhpdev, 0, 1, QFT_GLYPHSET, &id);
  ASSERT_NE(gs, nullptr);
  EXPECT_EQ(gs, queryTree(dev_->dhpdev, 0, 2, QFT_GLYPHSET, &id));
  EXPECT_EQ(gs->cGlyphsSupported, 256u);
  bool euro = false;
  for (ULONG r = 0; r < gs->cRuns; ++r)
    for (USHORT k = 0; k < gs->awcrun[r].cGlyphs; ++k)
      if (gs->awcrun[r].wcLow + k == 0x20AC) euro = gs->awcrun[r].phg[k] == 0x80;
  EXPECT_TRUE(euro);
  SetLastError(0);
  EXPECT_EQ(queryTree(dev_->dhpdev, 0, 1, 7, &id), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(DeviceFontHostTest, WidthsAndGlyphDataScaleTheMetricsToWholePixels) {
  enable();
  auto widths = fn<PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths);
  auto data = fn<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData);
  ASSERT_TRUE(widths && data);
  FONTOBJ* helvetica = font(u"Helvetica");
  HGLYPH hg[] = {'A', 'i', 200};
  USHORT w[3] = {};
  ASSERT_TRUE(widths(dev_->dhpdev, helvetica, QAW_GETWIDTHS, hg, w, 3));
  EXPECT_EQ(w[0], 33 * 16);  // 667/1000 of 50 pixels
  EXPECT_EQ(w[1], 11 * 16);  // 222
  EXPECT_EQ(w[2], 26 * 16);  // no width: the average 513
  EXPECT_TRUE(widths(dev_->dhpdev, helvetica, QAW_GETWIDTHS, hg, w, 0));
  EXPECT_FALSE(widths(dev_->dhpdev, helvetica, 2, hg, w, 1));

  GLYPHDATA gd{};
  EXPECT_EQ(data(dev_->dhpdev, helvetica, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr, 0), 0);
  EXPECT_EQ(gd.fxD, 33 * 16);
  EXPECT_EQ(gd.fxAB, 33 * 16);
  EXPECT_EQ(gd.hg, (HGLYPH)'A');
  EXPECT_EQ(gd.fxInkTop, 45 * 16);     // ascent 905 of 50
  EXPECT_EQ(gd.fxInkBottom, -5 * 16);  // descent 95
  EXPECT_EQ(gd.ptqD.x >> 32, 33 * 16);
  EXPECT_EQ(data(dev_->dhpdev, helvetica, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
  FD_DEVICEMETRICS dm{};
  ASSERT_EQ(data(dev_->dhpdev, helvetica, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 124);
  EXPECT_FLOAT_EQ(dm.pteBase.x, 1.0f);
  EXPECT_FLOAT_EQ(dm.pteSide.y, -1.0f);
  EXPECT_EQ(dm.cxMax, 51u);                     // 1015/1000 of 50
  EXPECT_EQ(dm.lNonLinearExtLeading, 16 * 16);  // 2 points at 600 dpi
  EXPECT_EQ(dm.lNonLinearIntLeading, 0);
  EXPECT_EQ(dm.lD, 0);
  // A fixed-pitch font has no leading of either kind.
  FONTOBJ* courier = font(u"Courier");
  ASSERT_EQ(data(dev_->dhpdev, courier, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 124);
  EXPECT_EQ(dm.lNonLinearExtLeading, 0);
  EXPECT_EQ(dm.lNonLinearIntLeading, 0);
  EXPECT_EQ(dm.lD, 30);
  EXPECT_EQ(data(dev_->dhpdev, courier, 9, 0, nullptr, &dm, sizeof dm), -1);
  SetLastError(0);
  EXPECT_EQ(data(dev_->dhpdev, nullptr, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // Turned by 90 degrees: the same lengths along the new baseline.
  FONTOBJ* turned = font(u"Helvetica", 50, 900);
  ASSERT_TRUE(widths(dev_->dhpdev, turned, QAW_GETWIDTHS, hg, w, 1));
  EXPECT_EQ(w[0], 33 * 16);
  ASSERT_EQ(data(dev_->dhpdev, turned, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 124);
  EXPECT_FLOAT_EQ(dm.pteBase.y, -1.0f);
}

// The external leading follows the em in whole points, rounded: a
// proportional Swiss face takes 2 points up to 12 points, 3 below 14 and 4
// from there (ext = leading points x 600 / 72 pixels, in 28.4).
TEST_F(DeviceFontHostTest, TheLeadingFollowsTheEmRoundedToWholePoints) {
  enable();
  auto data = fn<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData);
  ASSERT_NE(data, nullptr);
  const struct {
    LONG em;  // pixels at 600 dpi
    LONG ext;
  } cases[] = {
      {50, 16 * 16},   // 6 points
      {103, 16 * 16},  // 12.36: 12
      {105, 25 * 16},  // 12.6: 13
      {108, 25 * 16},  // 12.96: 13
      {112, 25 * 16},  // 13.44: 13
      {113, 33 * 16},  // 13.56: 14
  };
  for (const auto& c : cases) {
    FONTOBJ* helvetica = font(u"Helvetica", c.em);
    FD_DEVICEMETRICS dm{};
    ASSERT_EQ(data(dev_->dhpdev, helvetica, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 124);
    EXPECT_EQ(dm.lNonLinearExtLeading, c.ext) << c.em;
  }
}

TEST_F(DeviceFontHostTest, APdevWithoutDeviceFontsRefusesTheQueries) {
  PDEV* pdev = make();
  pdev->dwSignature = PDEV_SIGNATURE;
  *pdev_EndSignature(pdev) = PDEV_SIGNATURE;
  pdev_AddLive(pdev);
  SetLastError(0);
  ULONG_PTR id = 0;
  EXPECT_EQ(DDI_DrvQueryFont((DHPDEV)pdev, 0, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DDI_DrvQueryFontTree((DHPDEV)pdev, 0, 1, QFT_GLYPHSET, &id), nullptr);
  FONTOBJ fo{};
  fo.iFace = 1;
  EXPECT_EQ(DDI_DrvQueryFontData((DHPDEV)pdev, &fo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), -1);
  pdev_RemoveLive(pdev);
  // A pointer that is no PDEV of this DLL.
  SetLastError(0);
  EXPECT_EQ(DDI_DrvQueryFont((DHPDEV)&fo, 0, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

}  // namespace
