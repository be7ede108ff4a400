// The graphics DLL loaded by its Windows name through the driver host:
// driver entry, PDEV enable, reset and disable for each sample model, the
// PDEV test of every handler, and brush realization.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddi/brush.h"
#include "host_fixture.h"
#include "plat/engine_build.h"

namespace {

class Host : public dditest::HostTest {};

TEST_F(Host, DriverEntryRefusesOldEnginesAndShortRecords) {
  load("c35");
  const DRVENABLEDATA* ded = drvhost_EnableData(host_);
  EXPECT_EQ(ded->iDriverVersion, (ULONG)DDI_DRIVER_VERSION_NT4);
  // The 25 hooked functions by their engine index, in the table's order,
  // each with its exported forwarder.
  const std::vector<std::pair<ULONG, const char*>> table = {
      {0, "DrvEnablePDEV"},     {7, "DrvResetPDEV"},
      {1, "DrvCompletePDEV"},   {2, "DrvDisablePDEV"},
      {3, "DrvEnableSurface"},  {4, "DrvDisableSurface"},
      {18, "DrvBitBlt"},        {20, "DrvStretchBlt"},
      {19, "DrvCopyBits"},      {23, "DrvTextOut"},
      {26, "DrvQueryFont"},     {27, "DrvQueryFontTree"},
      {28, "DrvQueryFontData"}, {53, "DrvQueryAdvanceWidths"},
      {32, "DrvSendPage"},      {14, "DrvStrokePath"},
      {15, "DrvFillPath"},      {16, "DrvStrokeAndFillPath"},
      {12, "DrvRealizeBrush"},  {33, "DrvStartPage"},
      {35, "DrvStartDoc"},      {24, "DrvEscape"},
      {34, "DrvEndDoc"},        {37, "DrvGetGlyphMode"},
      {69, "DrvStretchBltROP"},
  };
  ASSERT_EQ(ded->c, table.size());
  for (ULONG i = 0; i < ded->c; ++i) {
    EXPECT_EQ(ded->pdrvfn[i].iFunc, table[i].first) << i;
    EXPECT_EQ((void*)ded->pdrvfn[i].pfn, (void*)entry<void*>(table[i].second)) << table[i].second;
  }

  auto enable = entry<PFN_DrvEnableDriver>("DrvEnableDriver");
  ASSERT_NE(enable, nullptr);
  DRVENABLEDATA d{};
  SetLastError(0);
  EXPECT_FALSE(enable(0x1FFFF, sizeof d, &d));
  EXPECT_EQ(GetLastError(), 119u);
  SetLastError(0);
  EXPECT_FALSE(enable(0x20000, 11, &d));
  EXPECT_EQ(GetLastError(), 119u);
  EXPECT_FALSE(enable(0x20000, sizeof d - 1, &d));

  auto query = entry<PFN_DrvQueryDriverInfo>("DrvQueryDriverInfo");
  ASSERT_NE(query, nullptr);
  DWORD out = 0, needed = 0;
  EXPECT_FALSE(query(DRVQUERY_USERMODE, &out, 3, &needed));
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(query(DRVQUERY_USERMODE, &out, 4, &needed));
  EXPECT_EQ(out, 1u);
  EXPECT_FALSE(query(2, &out, 4, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  // Functions the driver did not hook are never reached (index 5 is
  // DrvAssertMode, which only display drivers hook).
  ULONG before = drvhost_Refusals(host_);
  EXPECT_EQ(drvhost_Function(host_, 5), nullptr);
  EXPECT_EQ(drvhost_Refusals(host_), before + 1);
}

class HostModels : public Host, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostModels, EnableResetAndDisableLeaveNothingBehind) {
  size_t engine = plat_EngLiveObjects();
  load(GetParam());
  size_t blocks = plat_LiveGlobalBlocks();
  size_t handles = plat_OpenHandles();
  const bool colour = std::string(GetParam()) == "c35";

  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr) << GetLastError();
  EXPECT_EQ(dev->gdiInfo.ulVersion, 0x400u);
  EXPECT_EQ(dev->gdiInfo.flTextCaps, 0x19F7u);
  EXPECT_EQ(dev->gdiInfo.cBitsPixel, colour ? 24u : 1u);
  // The model's default DEVMODE prints at 100 %, so applications measure in
  // the device's own resolution, never in 0 pixels per inch.
  EXPECT_EQ(dev->gdiInfo.ulLogPixelsX, 600u);
  EXPECT_EQ(dev->gdiInfo.ulLogPixelsY, 600u);
  EXPECT_NE(dev->devInfo.hpalDefault, 0u);
  EXPECT_EQ(dev->devInfo.iDitherFormat, (ULONG)BMF_24BPP);
  EXPECT_EQ(plat_EngSurfaceHooks(dev->hsurf), 0x24EBu);
  SURFOBJ* so = EngLockSurface(dev->hsurf);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->dhpdev, dev->dhpdev);
  EXPECT_EQ(so->iBitmapFormat, (ULONG)BMF_24BPP);
  // The surface is the imageable area, the GDIINFO the printable one.
  EXPECT_NEAR(so->sizlBitmap.cx, (LONG)dev->gdiInfo.ulHorzRes, 2);
  EngUnlockSurface(so);
  const bool portrait = dev->gdiInfo.ulHorzRes < dev->gdiInfo.ulVertRes;
  EXPECT_TRUE(portrait);

  // Reset to landscape: the host enables the new PDEV, resets, and disables
  // the old one.
  std::vector<BYTE> dm2 = dm_;
  set(dm2, 6, (WORD)(get(dm2, 6) | 1), 5);
  set(dm2, 7, 2);
  ASSERT_TRUE(drvhost_ResetDevice(host_, &dev, dm2.data(), name_.data()));
  EXPECT_GT(dev->gdiInfo.ulHorzRes, dev->gdiInfo.ulVertRes);

  drvhost_DisableDevice(host_, dev);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks);
  EXPECT_EQ(plat_OpenHandles(), handles);
  drvhost_Unload(host_);
  host_ = nullptr;
  EXPECT_EQ(plat_EngLiveObjects(), engine);
}

INSTANTIATE_TEST_SUITE_P(Samples, HostModels, ::testing::Values("c35", "m28"));

TEST_F(Host, ApplicationMarginsAreTakenOnlyFromTheirOwnSize) {
  load("c35");
  set(dm_, 387, 1, 3);
  set(dm_, 5, 1370, 3);
  AppMarginInfo m{get(dm_, 8), 300, 300, 300, 300};
  memcpy(dm_.data() + YNLDEVMODE_DEVICE_SIZE, &m, sizeof m);
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(get(dm_, 5), 1360);
  LONG res = get(dm_, 20);
  EXPECT_EQ(dev->gdiInfo.ptlPhysOffset.x, w40c_Round(300, res, 254));
  drvhost_DisableDevice(host_, dev);

  set(dm_, 5, 1380, 3);
  dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(get(dm_, 5), 1380);
  EXPECT_NE(dev->gdiInfo.ptlPhysOffset.x, w40c_Round(300, res, 254));
  drvhost_DisableDevice(host_, dev);
}

// DEVINFO of the colour model, whose two device fonts are Courier (font ID
// 0x1001, modern fixed pitch 0x30) and Helvetica (0x1002, swiss
// proportional 0x21): the default font is the one setting 384 names, at
// setting 385 tenths of a point (height -(size x 600 / 720) at 600 dpi),
// weight 400; the ANSI fonts are copies named Helvetica (pitch and family
// 0x22) and Courier (0x31) in character set 0. A font ID the device does
// not have fails the device.
TEST_F(Host, DevinfoNamesTheDefaultDeviceFontAndTheAnsiFonts) {
  load("c35");
  struct Case {
    WORD font, size;
    const char16_t* face;
    LONG height;
    BYTE pitch;
  } cases[] = {{0x1001, 120, u"Courier", -100, 0x30}, {0x1002, 105, u"Helvetica", -87, 0x21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    std::vector<BYTE> dm = dm_;
    set(dm, 20, 600);
    set(dm, 384, c.font, 3);
    set(dm, 385, c.size, 3);
    DrvHostDevice* dev = drvhost_EnableDevice(host_, dm.data(), name_.data());
    ASSERT_NE(dev, nullptr) << GetLastError();
    const DEVINFO& di = dev->devInfo;
    EXPECT_EQ(di.cFonts, 2u);
    const LOGFONTW& def = di.lfDefaultFont;
    EXPECT_EQ(std::u16string((const char16_t*)def.lfFaceName), c.face);
    EXPECT_EQ(def.lfHeight, c.height);
    EXPECT_EQ(def.lfWidth, 0);
    EXPECT_EQ(def.lfEscapement, 0);
    EXPECT_EQ(def.lfWeight, 400);
    EXPECT_EQ(def.lfItalic | def.lfUnderline | def.lfStrikeOut, 0);
    EXPECT_EQ(def.lfCharSet, 0);
    EXPECT_EQ(def.lfPitchAndFamily, c.pitch);
    const struct {
      const LOGFONTW& font;
      const char16_t* face;
      BYTE pitch;
    } ansi[] = {{di.lfAnsiVarFont, u"Helvetica", 0x22}, {di.lfAnsiFixFont, u"Courier", 0x31}};
    for (const auto& a : ansi) {
      EXPECT_EQ(std::u16string((const char16_t*)a.font.lfFaceName), a.face);
      EXPECT_EQ(a.font.lfHeight, c.height);
      EXPECT_EQ(a.font.lfWeight, 400);
      EXPECT_EQ(a.font.lfCharSet, 0);
      EXPECT_EQ(a.font.lfPitchAndFamily, a.pitch);
    }
    drvhost_DisableDevice(host_, dev);
  }
  std::vector<BYTE> unknown = dm_;
  set(unknown, 384, 0x1234, 3);
  EXPECT_EQ(drvhost_EnableDevice(host_, unknown.data(), name_.data()), nullptr);
}

TEST_F(Host, ADevmodeWithoutTheDriversPartsIsRefused) {
  load("c35");
  size_t blocks = plat_LiveGlobalBlocks();
  std::vector<BYTE> bare(dm_.begin(), dm_.begin() + sizeof(DEVMODEW));
  ((DEVMODEW*)bare.data())->dmDriverExtra = 0;
  SetLastError(0);
  EXPECT_EQ(drvhost_EnableDevice(host_, bare.data(), name_.data()), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  std::vector<BYTE> shortPrivate = dm_;
  ((DEVMODEW*)shortPrivate.data())->dmDriverExtra = 100;
  EXPECT_EQ(drvhost_EnableDevice(host_, shortPrivate.data(), name_.data()), nullptr);
  std::vector<BYTE> oldSize = dm_;
  ((DEVMODEW*)oldSize.data())->dmSize = 156;
  EXPECT_EQ(drvhost_EnableDevice(host_, oldSize.data(), name_.data()), nullptr);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks);
}

TEST_F(Host, DamagedOrForeignPdevIsRefusedByEveryCall) {
  load("c35");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  DrvHostDevice* other = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(other, nullptr);
  auto* pdev = (PDEV*)dev->dhpdev;
  DWORD* last = pdev_EndSignature(pdev);
  const DWORD saved = *last;
  *last = 0;

  auto surface = drvhost_Get<PFN_DrvEnableSurface>(host_, INDEX_DrvEnableSurface);
  auto reset = drvhost_Get<PFN_DrvResetPDEV>(host_, INDEX_DrvResetPDEV);
  auto disable = drvhost_Get<PFN_DrvDisablePDEV>(host_, INDEX_DrvDisablePDEV);
  auto complete = drvhost_Get<PFN_DrvCompletePDEV>(host_, INDEX_DrvCompletePDEV);
  auto realize = drvhost_Get<PFN_DrvRealizeBrush>(host_, INDEX_DrvRealizeBrush);
  SetLastError(0);
  EXPECT_EQ(surface(dev->dhpdev), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
  SetLastError(0);
  EXPECT_FALSE(reset(dev->dhpdev, other->dhpdev));
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_FALSE(reset(other->dhpdev, dev->dhpdev));
  SetLastError(0);
  disable(dev->dhpdev);  // refused: the PDEV stays
  EXPECT_EQ(GetLastError(), 87u);
  SetLastError(0);
  complete(dev->dhpdev, nullptr);
  EXPECT_EQ(GetLastError(), 87u);

  SURFOBJ* target = EngLockSurface(dev->hsurf);
  HBITMAP pat = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
  SURFOBJ* ps = EngLockSurface((HSURF)pat);
  XLATEOBJ* xo = plat_EngCreateXlateIdentity();
  BRUSHOBJ* bo = plat_EngCreatePatternBrush(target, ps, nullptr, xo, HS_DDI_MAX, 0);
  SetLastError(0);
  EXPECT_FALSE(realize(bo, target, ps, nullptr, xo, HS_DDI_MAX));
  EXPECT_EQ(GetLastError(), 87u);
  plat_EngDeleteBrush(bo);

  // A block that merely looks like a PDEV is not one.
  std::vector<BYTE> fake(PDEV_BLOCK_SIZE, 0);
  *(DWORD*)fake.data() = PDEV_SIGNATURE;
  *pdev_EndSignature((PDEV*)fake.data()) = PDEV_SIGNATURE;
  SetLastError(0);
  EXPECT_EQ(surface((DHPDEV)fake.data()), nullptr);
  EXPECT_EQ(GetLastError(), 87u);

  *last = saved;
  plat_EngDeleteXlate(xo);
  EngUnlockSurface(ps);
  EngDeleteSurface((HSURF)pat);
  EngUnlockSurface(target);
  drvhost_DisableDevice(host_, other);
  drvhost_DisableDevice(host_, dev);
}

TEST_F(Host, RealizedBrushesHoldRowsOfWholeWords) {
  load("c35");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  SURFOBJ* target = EngLockSurface(dev->hsurf);

  // 8 x 8 at 32 bits per pixel: 8 rows of 24 bytes, blue-green-red.
  HBITMAP p32 = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* s32 = EngLockSurface((HSURF)p32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      DWORD v = 0x00102030u + (DWORD)(y * 8 + x);
      memcpy((BYTE*)s32->pvScan0 + y * s32->lDelta + 4 * x, &v, 4);
    }
  XLATEOBJ* id = plat_EngCreateXlateIdentity();
  BRUSHOBJ* b32 = plat_EngCreatePatternBrush(target, s32, nullptr, id, HS_DDI_MAX, 0);
  auto* rb = (RBRUSH*)BRUSHOBJ_pvGetRbrush(b32);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->cx, 8u);
  EXPECT_EQ(rb->cy, 8u);
  EXPECT_EQ(rb->iFormat, (ULONG)BMF_24BPP);
  EXPECT_EQ(rb->fl & BMF_TOPDOWN, (ULONG)BMF_TOPDOWN);
  EXPECT_EQ(rb->offPalette, 36u + 8 * 24);
  EXPECT_EQ(rb->cPalette, 0u);
  const BYTE* bits = (const BYTE*)(rb + 1);
  EXPECT_EQ(bits[0], 0x30);  // pixel (0,0): low byte first
  EXPECT_EQ(bits[2], 0x10);
  EXPECT_EQ(bits[24 + 3], 0x30 + 9);  // row 1, pixel 1

  // 8 x 8 at 1 bit per pixel, bottom-up: 8 rows of 4 bytes from the top row
  // down, with the two-colour table.
  HBITMAP p1 = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
  SURFOBJ* s1 = EngLockSurface((HSURF)p1);
  for (int y = 0; y < 8; ++y) *((BYTE*)s1->pvScan0 + y * s1->lDelta) = (BYTE)(1 << y);
  ULONG table[2] = {0x000000, 0xFFFFFF};
  XLATEOBJ* tb = plat_EngCreateXlateTable(table, 2, nullptr, 0);
  BRUSHOBJ* b1 = plat_EngCreatePatternBrush(target, s1, nullptr, tb, HS_DDI_MAX, 0);
  rb = (RBRUSH*)BRUSHOBJ_pvGetRbrush(b1);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->iFormat, (ULONG)BMF_1BPP);
  EXPECT_EQ(rb->offPalette, 36u + 8 * 4);
  EXPECT_EQ(rb->cPalette, 2u);
  bits = (const BYTE*)(rb + 1);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(bits[4 * y], (BYTE)(1 << y)) << y;
  EXPECT_EQ(((const ULONG*)((const BYTE*)rb + rb->offPalette))[1], 0xFFFFFFu);

  // A hatch brush: no bits, the hatch index and the palette.
  BRUSHOBJ* bh = plat_EngCreatePatternBrush(target, s1, nullptr, tb, HS_CROSS, 0);
  rb = (RBRUSH*)BRUSHOBJ_pvGetRbrush(bh);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->iHatch, (ULONG)HS_CROSS);
  EXPECT_EQ(rb->offPalette, 36u);
  EXPECT_EQ(rb->cPalette, 2u);

  for (BRUSHOBJ* b : {b32, b1, bh}) plat_EngDeleteBrush(b);
  plat_EngDeleteXlate(id);
  plat_EngDeleteXlate(tb);
  for (SURFOBJ* s : {s32, s1}) {
    HSURF h = s->hsurf;
    EngUnlockSurface(s);
    EngDeleteSurface(h);
  }
  EngUnlockSurface(target);
  drvhost_DisableDevice(host_, dev);
}

}  // namespace
