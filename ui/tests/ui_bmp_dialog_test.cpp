// Every picture control on one test dialog, subclassed by its row's handler
// and drawn by the desktop's picture of the dialog, for two sets of
// settings: the PNG files are kept in build/test-pictures and checked at
// known places.
#include <gtest/gtest.h>

#include "picture.h"
#include "picture_fixture.h"
#include "plat/prsht.h"

namespace {

using uitest::PictureTest;
using uitest::Place;

const WORD kPaper = 530, kLandscapePaper = 529, kLogo = 5787;
#define ROW(id, param) \
  { id, 0, nullptr, UI_CTL_DUMMY, uiBitmap, (LPVOID)(param), UI_ID_NONE, UI_ID_NONE, nullptr }
const ControlTbl kRows[] = {
    ROW(1186, nullptr), ROW(1527, nullptr),          ROW(1766, nullptr), ROW(3836, nullptr),
    ROW(1187, nullptr), ROW(1310, nullptr),          ROW(1217, nullptr), ROW(1697, nullptr),
    ROW(1110, nullptr), ROW(1111, nullptr),          ROW(1282, nullptr), ROW(1285, nullptr),
    ROW(1105, &kPaper), ROW(1761, &kLandscapePaper), ROW(1762, &kLogo),  ROW(1199, nullptr),
    ROW(1205, nullptr), ROW(1508, nullptr),          ROW(1531, nullptr),
};
#undef ROW
const DWORD kRowCount = sizeof kRows / sizeof kRows[0];
ControlInfo gInfo{kRows, kRowCount, 0, nullptr, nullptr, 0};
WndInfo gDialog{0, &gInfo, nullptr};
WndInfo* const gList[] = {&gDialog};

const std::vector<Place> kPlaces = {
    {1186, {10, 10, 180, 170}},          {1527, {200, 10, 180, 170}},
    {1766, {390, 10, 120, 120}},         {3836, {520, 10, 96, 128}},
    {1187, {10, 190, 80, 60}},           {1310, {100, 190, 80, 60}},
    {1217, {190, 190, 64, 24}},          {1697, {190, 220, 96, 32}},
    {1110, {300, 190, 128, 48}},         {1111, {300, 245, 128, 48}},
    {1282, {440, 190, 160, 100}},        {1285, {10, 300, 96, 64}},
    {1105, {240, 260, 110, 155}},        {1761, {360, 300, 155, 110}},
    {1762, {530, 300, 96, 32}},          {1199, {10, 375, 32, 32}, SS_ICON},
    {1205, {50, 375, 32, 32}, SS_ICON},  {1508, {90, 375, 32, 32}, SS_ICON},
    {1531, {130, 375, 32, 32}, SS_ICON},
};

class PictureDialogTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    useColour({}, gList, 1);
    dlg_ = pictureDialog(kPlaces);
    allowLayoutSettings(dlg_);
    MsgInfo msg = msgOf(dlg_);
    for (const ControlTbl& row : kRows) EXPECT_EQ(uiBitmap(&msg, WM_INITDIALOG, 0, 0, &row, nullptr), 0);
  }
  // Activates the page for the settings and writes its picture.
  void draw(const std::string& name) {
    MsgInfo msg = msgOf(dlg_);
    NMHDR active{dlg_, 0, PSN_SETACTIVE};
    for (const ControlTbl& row : kRows) uiBitmap(&msg, WM_NOTIFY, 0, (LPARAM)&active, &row, nullptr);
    const std::string path = pictureFolder() + "/" + name + ".png";
    ASSERT_TRUE(plat_WriteWindowPicture(dlg_, path.c_str()));
    ASSERT_TRUE(ombrtest::readPng(path, png_));
  }
  // A pixel of the picture at a place of a control.
  uint32_t at(INT id, int x, int y) const {
    for (const Place& p : kPlaces)
      if (p.id == id) return png_.at(p.r.left + x, p.r.top + y);
    ADD_FAILURE() << "no control " << id;
    return 0;
  }
  static bool pattern(uint32_t c) { return c == 0xE0E0E8 || c == 0xD0D0DC; }
  static uint32_t face() {
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  }
  HWND dlg_ = nullptr;
  ombrtest::Picture png_;
};

TEST_F(PictureDialogTest, EveryPictureForTwoSetsOfSettings) {
  // Set A: portrait, one page, colour, no options, no fold.
  set(dlg_, 7, 1);
  set(dlg_, 295, 1);
  set(dlg_, 270, 2);
  set(dlg_, 293, 1);
  set(dlg_, 1314, 0);
  for (WORD id = 274; id <= 285; ++id) set(dlg_, id, 0);
  set(dlg_, 0x1005, 0);
  set(dlg_, 448, 0);
  set(dlg_, 465, 0);
  set(dlg_, 320, 0);
  set(dlg_, 267, 0);
  set(dlg_, 437, 0);
  set(dlg_, 8, 9);
  draw("pictures-portrait-colour");

  EXPECT_EQ(at(1186, 55, 130), 0xFFFFFFu);  // the portrait sheet
  EXPECT_TRUE(pattern(at(1186, 45, 118)));
  EXPECT_EQ(at(1186, 49, 49), 0x0050C8u);  // the page mark
  EXPECT_EQ(at(1527, 35, 110), 0xFFFFFFu);
  EXPECT_EQ(at(1766, 61, 79), bitmapPixel(1018, 30, 40));
  EXPECT_EQ(at(3836, 48, 64), face());  // hidden
  EXPECT_EQ(at(1187, 24, 24), 0xDCDCDCu);
  EXPECT_EQ(at(1187, 60, 24), face());
  EXPECT_EQ(at(1310, 60, 24), face());
  EXPECT_EQ(at(1217, 10, 10), 0x005AAAu);
  EXPECT_EQ(at(1697, 48, 16), bitmapPixel(5787, 48, 16));
  EXPECT_EQ(at(1110, 60, 24), bitmapPixel(5788, 30, 12));
  EXPECT_EQ(at(1111, 60, 24), bitmapPixel(5789, 30, 12));
  const uint32_t sample = at(1282, 16 + 10, 10 + 40);
  EXPECT_EQ(sample, bitmapPixel(373, 10, 40));
  EXPECT_EQ(at(1285, 50, 5), bitmapPixel(896, 50, 5));
  EXPECT_EQ(at(1105, 50, 50), 0xFFFFFFu);
  EXPECT_EQ(at(1105, 0, 0), face());  // transparent corner
  EXPECT_EQ(at(1761, 100, 50), 0xFFFFFFu);
  EXPECT_EQ(at(1762, 48, 16), bitmapPixel(5787, 48, 16));
  EXPECT_EQ(plat_PictureResourceNumber((HANDLE)SendDlgItemMessageW(dlg_, 1199, STM_GETICON, 0, 0)), 358);

  // Set B: landscape, grey, the finisher, a fold.
  set(dlg_, 7, 2);
  set(dlg_, 270, 1);
  set(dlg_, 271, 1);
  set(dlg_, 0x1005, 1);
  set(dlg_, 448, 1);
  set(dlg_, 449, 0);
  set(dlg_, 267, 4);
  set(dlg_, 437, 2);
  draw("pictures-landscape-grey");

  EXPECT_EQ(at(1186, 45, 118), 0xFFFFFFu);  // the landscape sheet
  EXPECT_TRUE(pattern(at(1186, 55, 130)));
  EXPECT_EQ(at(1186, 39, 51), 0x0050C8u);  // rotated: the mark of the generated rows
  EXPECT_EQ(at(1766, 57, 32), bitmapPixel(1019, 3, 3));
  EXPECT_EQ(at(3836, 21, 81), bitmapPixel(1036, 10, 40));  // stretched twice
  EXPECT_EQ(at(1187, 60, 24), 0xC8C8D2u);                  // the finisher
  EXPECT_EQ(at(1310, 60, 24), 0xC8C8D2u);
  const uint32_t grey = at(1282, 16 + 10, 10 + 40);
  EXPECT_EQ(grey >> 16, grey & 0xFF);
  EXPECT_EQ(grey >> 8 & 0xFF, grey & 0xFF);
  EXPECT_NE(grey, sample);
  EXPECT_EQ(at(1285, 50, 5), bitmapPixel(903, 50, 5));
  EXPECT_EQ(at(1105, 50, 50), 0xFFFFFFu);
  EXPECT_EQ(plat_PictureResourceNumber((HANDLE)SendDlgItemMessageW(dlg_, 1199, STM_GETICON, 0, 0)), 996);
}

// Busier layouts for the record: four pages with staples at the side and
// duplex (the pages move aside, the stapled sheet stays), a collated
// booklet, a 3 x 3 poster with margins on transparencies.
TEST_F(PictureDialogTest, BusyLayouts) {
  set(dlg_, 270, 2);
  set(dlg_, 7, 1);
  set(dlg_, 295, 4);
  set(dlg_, 264, 4);
  set(dlg_, 16, 2);
  set(dlg_, 320, 5);
  set(dlg_, 18, 1);
  draw("layout-fourup-staple5-duplex");
  // The pages moved 57 left and everything 20 right: the sheet with the
  // pages at 52 - 57 + 20 = 15, the stapled sheet at 52 + 20 = 72.
  EXPECT_EQ(at(1186, 17, 138), 0xFFFFFFu);
  EXPECT_EQ(at(1186, 74, 138), bitmapPixel(2404, 2, 98));
  set(dlg_, 16, 1);
  set(dlg_, 320, 0);
  set(dlg_, 295, 1);
  set(dlg_, 321, 2);
  draw("layout-booklet-collated");
  EXPECT_EQ(at(1186, 20 - 13 + 2, 31 - 13 + 2), 0xFFFFFFu);  // the spread moved by (-13, -13)
  set(dlg_, 18, 0);
  set(dlg_, 321, 1);
  set(dlg_, 296, 771);
  set(dlg_, 1285, 1);
  set(dlg_, 265, 4);
  set(dlg_, 388, 3);
  draw("layout-poster-transparency");
  EXPECT_EQ(at(1186, 35 + 2, 24 + 2), 0xC8F0FAu);  // the transparency
}

}  // namespace
