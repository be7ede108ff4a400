// GDIINFO and DEVINFO as the driver reports them for a PDEV.
#include <gtest/gtest.h>

#include <vector>

#include "ddi_fixture.h"
#include "plat/engine_build.h"

namespace {

using dditest::ps;

class Caps : public dditest::PdevTest {
 protected:
  // A PDEV printing A4 at 600 dpi and 100 percent.
  void makeA4() {
    make();
    setFields(0x10000);
    setText(19, u"A4");
    setWord(20, 600);
    setWord(11, 100);
    setWord(15, 2);
    ASSERT_TRUE(SetFormMetrics(pdev_));
    pdev_->lLogicalResolution = 600;
  }
  GDIINFO caps(const AppMarginInfo* app = nullptr) {
    GDIINFO gi{};
    EXPECT_TRUE(FillPsDevCaps(pdev_, app, sizeof gi, (ULONG*)&gi));
    return gi;
  }
};

TEST_F(Caps, A4PortraitAt600Dpi) {
  makeA4();
  GDIINFO gi = caps();
  EXPECT_EQ(gi.ulVersion, 0x400u);
  EXPECT_EQ(gi.ulTechnology, 2u);
  EXPECT_EQ(gi.ulHorzRes, 4762u);  // 2016 dmm
  EXPECT_EQ(gi.ulHorzSize, 202u);
  EXPECT_EQ(gi.ulVertRes, (ULONG)w40c_Round(2970 - 84, 600, 254));
  EXPECT_EQ(gi.szlPhysSize.cx, w40c_Round(2100, 600, 254));
  EXPECT_EQ(gi.ptlPhysOffset.x, w40c_Round(42, 600, 254));
  EXPECT_EQ(gi.flTextCaps, 0x19F7u);
  EXPECT_EQ(gi.cBitsPixel, 24u);
  EXPECT_EQ(gi.cPlanes, 1u);
  EXPECT_EQ(gi.ulLogPixelsX, 600u);
  EXPECT_EQ(gi.ulAspectXY, 848u);
  EXPECT_EQ(gi.denStyleStep, 24);
  EXPECT_EQ(gi.xStyleStep, 1);
  EXPECT_EQ(gi.ulHTPatternSize, 7u);
  EXPECT_EQ(gi.flHTFlags, 2u);
  EXPECT_EQ(gi.ciDevice.Red.x, 6380);
  EXPECT_EQ(gi.ciDevice.AlignmentWhite.y, 3290);
  EXPECT_EQ(gi.ciDevice.MagentaInYellowDye, 10000);
  EXPECT_EQ(gi.ulVRefresh, 0u);
}

TEST_F(Caps, CopiesNoMoreThanTheCallersBuffer) {
  makeA4();
  std::vector<BYTE> buf(sizeof(GDIINFO) + 8, 0xEE);
  ASSERT_TRUE(FillPsDevCaps(pdev_, nullptr, 8, (ULONG*)buf.data()));
  EXPECT_EQ(buf[8], 0xEE);
  EXPECT_EQ(*(ULONG*)buf.data(), 0x400u);
  std::vector<BYTE> di(sizeof(DEVINFO) + 4, 0xEE);
  ASSERT_TRUE(FillPsDevInfo(pdev_, sizeof(DEVINFO), (DEVINFO*)di.data()));
  EXPECT_EQ(di[sizeof(DEVINFO)], 0xEE);
  EngDeletePalette(pdev_->hDefaultPalette);
}

TEST_F(Caps, FormWithoutPaperIsCentred) {
  makeA4();
  form_FreePaper(&pdev_->docForm);
  PrinterForm& f = pdev_->docForm;
  f.width = ps(2100);
  f.height = ps(2970);
  f.imageableLeft = ps(30);
  f.imageableRight = ps(2030);
  f.imageableTop = ps(70);
  f.imageableBottom = ps(2940);
  GDIINFO gi = caps();
  EXPECT_EQ(gi.ptlPhysOffset.x, w40c_Round(50, 600, 254));
  EXPECT_EQ(gi.ptlPhysOffset.y, w40c_Round(50, 600, 254));
  EXPECT_EQ(gi.ulHorzRes, (ULONG)w40c_Round(2000, 600, 254));
}

TEST_F(Caps, FullSheetAndApplicationMargins) {
  makeA4();
  setWord(383, 1, 3);
  GDIINFO gi = caps();
  EXPECT_EQ(gi.ptlPhysOffset.x, 0);
  EXPECT_EQ(gi.ptlPhysOffset.y, 0);
  EXPECT_EQ((LONG)gi.ulHorzRes, gi.szlPhysSize.cx);
  setWord(383, 0, 3);

  setWord(387, 1, 3);
  setWord(8, 9);
  setWord(7, 1);
  AppMarginInfo other{8, 100, 200, 300, 400};
  gi = caps(&other);  // another paper: ignored
  EXPECT_EQ(gi.ptlPhysOffset.x, w40c_Round(42, 600, 254));
  AppMarginInfo mine{9, 100, 200, 300, 400};
  gi = caps(&mine);
  EXPECT_EQ(gi.ptlPhysOffset.x, w40c_Round(100, 600, 254));
  EXPECT_EQ(gi.ptlPhysOffset.y, w40c_Round(300, 600, 254));
  EXPECT_EQ(gi.ulHorzRes, (ULONG)w40c_Round(2100 - 300, 600, 254));
  EXPECT_EQ(gi.ulVertRes, (ULONG)w40c_Round(2970 - 700, 600, 254));
  setWord(7, 2);  // turned: bottom, left, and the other pairs
  gi = caps(&mine);
  EXPECT_EQ(gi.ptlPhysOffset.x, w40c_Round(400, 600, 254));
  EXPECT_EQ(gi.ptlPhysOffset.y, w40c_Round(100, 600, 254));
  EXPECT_EQ(gi.ulHorzRes, (ULONG)w40c_Round(2100 - 700, 600, 254));
}

TEST_F(Caps, MonochromeAndColourDepth) {
  makeA4();
  setWord(15, 1);
  GDIINFO gi = caps();
  EXPECT_EQ(gi.cBitsPixel, 1u);
  EXPECT_EQ(gi.ulNumColors, 2u);
  EXPECT_EQ(gi.ulHTOutputFormat, 0u);
  setWord(15, 2);
  setWord(270, 2, 3);
  gi = caps();
  EXPECT_EQ(gi.cBitsPixel, 24u);
  EXPECT_EQ(gi.ulNumColors, 16u);
  EXPECT_EQ(gi.ulHTOutputFormat, 2u);
  setWord(270, 1, 3);
  EXPECT_EQ(caps().ulHTOutputFormat, 0u);
}

TEST_F(Caps, DevInfoAndItsPalette) {
  makeA4();
  DEVINFO di{};
  ASSERT_TRUE(FillPsDevInfo(pdev_, sizeof di, &di));
  EXPECT_EQ(di.flGraphicsCaps & 0x11Fu, 0x11Fu);
  EXPECT_EQ(di.iDitherFormat, (ULONG)BMF_24BPP);
  EXPECT_EQ(di.cFonts, 0u);
  EXPECT_EQ(di.cxDither, 0);
  ASSERT_NE(di.hpalDefault, 0u);
  EXPECT_EQ(di.hpalDefault, plat_HandleToDword(pdev_->hDefaultPalette));
  ULONG mode = 0;
  EXPECT_TRUE(plat_EngPaletteInfo(pdev_->hDefaultPalette, &mode, nullptr));
  EXPECT_EQ(mode, (ULONG)PAL_BGR);
  // A second fill replaces the palette.
  HPALETTE first = pdev_->hDefaultPalette;
  ASSERT_TRUE(FillPsDevInfo(pdev_, sizeof di, &di));
  EXPECT_FALSE(plat_EngPaletteInfo(first, nullptr, nullptr));
  EXPECT_TRUE(EngDeletePalette(pdev_->hDefaultPalette));
}

}  // namespace
