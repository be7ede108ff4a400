// The stamp preview on a test dialog of the colour model: the three preview
// controls subclassed by their row's handler and drawn by the desktop's
// picture of the dialog. PNG files are kept in build/test-pictures and
// checked at known places.
#include "ui_stamppv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "docstamp.h"
#include "picture.h"
#include "picture_fixture.h"
#include "plat/control.h"
#include "plat/prsht.h"
#include "startup/startup.h"
#include "ui_dib.h"

namespace {

using uitest::PictureTest;
using uitest::Place;

#define ROW(id) \
  { id, 0, nullptr, UI_CTL_DUMMY, uiStampPreview, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr }
const ControlTbl kRows[] = {ROW(1451), ROW(1453), ROW(1470)};
#undef ROW
ControlInfo gInfo{kRows, 3, 0, nullptr, nullptr, 0};
WndInfo gDialog{0, &gInfo, nullptr};
WndInfo* const gList[] = {&gDialog};

// 1451 is wider than the picture (centred across), 1453 taller (centred
// down), 1470 exactly a landscape picture's size.
const std::vector<Place> kPlaces = {
    {1451, {10, 10, 170, 175}},
    {1453, {200, 10, 180, 180}},
    {1470, {400, 10, 155, 110}},
};

// Where a preview's paper starts for a picture of w x h in the control.
POINT paperOrigin(const Place& p, LONG w, LONG h) {
  return POINT{p.r.left + (p.r.right - w) / 2 + 2, p.r.top + (p.r.bottom - h) / 2 + 2};
}

class StampPreviewTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    useColour({}, gList, 1);
    dlg_ = pictureDialog(kPlaces, 600, 220);
    edit_ = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 195, 100, 14, dlg_, (HMENU)1474,
                            nullptr, nullptr);
    ASSERT_NE(edit_, nullptr);
    MsgInfo msg = msgOf(dlg_);
    for (const ControlTbl& row : kRows)
      EXPECT_EQ(uiStampPreview(&msg, WM_INITDIALOG, 0, 0, &row, nullptr), 0);
    // A text stamp: red text in a rectangle frame, 600 dpi.
    set(dlg_, 7, 1);
    set(dlg_, 20, 600);
    set(dlg_, 270, 2);
    setText(297, u"Proof");
    setText(299, u"PROOF");
    setText(305, u"Arial");
    set(dlg_, 301, RGB(255, 0, 0));
    set(dlg_, 302, 1);
    set(dlg_, 303, 0x202);
    setInt(306, 60);
    setInt(319, 0);
    setInt(307, 700);
    set(dlg_, 308, 0);
    setInt(311, 0);
    set(dlg_, 1287, 0);
    set(dlg_, 1288, 0);
    set(dlg_, 1856, 1000);
    setText(1857, u"");
  }
  void TearDown() override {
    bColorMode = FALSE;
    startup_SetBuild(STARTUP_BUILD_2000);
    PictureTest::TearDown();
  }
  void setText(WORD id, const char16_t* text) { set(dlg_, id, (DWORD_PTR)text); }
  // The members of the stamp font block are 32-bit ints.
  void setInt(WORD id, INT value) {
    DWORD_PTR v = (DWORD)value;
    ASSERT_EQ(ddm_SetValue(id, devmode(dlg_), printerData(dlg_), DDMT_INT, 4, &v), DDM_OK) << id;
  }
  // Activates the previews and writes the dialog's picture.
  void draw(const std::string& name) {
    MsgInfo msg = msgOf(dlg_);
    NMHDR active{dlg_, 0, PSN_SETACTIVE};
    for (const ControlTbl& row : kRows) uiStampPreview(&msg, WM_NOTIFY, 0, (LPARAM)&active, &row, nullptr);
    const std::string path = pictureFolder() + "/" + name + ".png";
    ASSERT_TRUE(plat_WriteWindowPicture(dlg_, path.c_str()));
    ASSERT_TRUE(ombrtest::readPng(path, png_));
  }
  const Place& place(INT id) const {
    for (const Place& p : kPlaces)
      if (p.id == id) return p;
    return kPlaces[0];
  }
  // Pixels of colour c inside the paper of control id, in a grid of n x n
  // cells (row-major counts).
  std::vector<int> cells(INT id, bool portrait, uint32_t c, int n) const {
    const LONG w = portrait ? 110 : 155, h = portrait ? 155 : 110;
    const POINT o = paperOrigin(place(id), w, h);
    const LONG pw = w - 4, ph = h - 4;
    std::vector<int> out((size_t)n * n, 0);
    for (LONG y = 0; y < ph; ++y)
      for (LONG x = 0; x < pw; ++x)
        if (png_.at(o.x + x, o.y + y) == c) ++out[(size_t)(y * n / ph) * n + (size_t)(x * n / pw)];
    return out;
  }
  int count(INT id, bool portrait, uint32_t c) const {
    int total = 0;
    for (int v : cells(id, portrait, c, 1)) total += v;
    return total;
  }
  uint32_t paperPixel(INT id, bool portrait, LONG x, LONG y) const {
    const POINT o = paperOrigin(place(id), portrait ? 110 : 155, portrait ? 155 : 110);
    return png_.at(o.x + x, o.y + y);
  }
  // A 4 x 4 bitmap file of 24 bits, one colour, at 3780 pixels per metre
  // unless told.
  std::u16string bitmapFile(const std::string& name, uint32_t rgb, LONG pelsPerMeter = 3780) {
    std::vector<BYTE> b(14 + 40 + 4 * 12, 0);
    auto put32 = [&](size_t at, DWORD v) { memcpy(&b[at], &v, 4); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, (DWORD)b.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 4);
    b[26] = 1;
    b[28] = 24;
    put32(38, (DWORD)pelsPerMeter);
    put32(42, (DWORD)pelsPerMeter);
    for (size_t i = 0; i < 16; ++i) {
      const size_t at = 54 + (i / 4) * 12 + (i % 4) * 3;
      b[at] = (BYTE)(rgb & 0xFF);
      b[at + 1] = (BYTE)(rgb >> 8 & 0xFF);
      b[at + 2] = (BYTE)(rgb >> 16 & 0xFF);
    }
    const std::string host = plat_HostPath(("C:\\stamps\\" + name).c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    return u"C:\\stamps\\" + std::u16string(name.begin(), name.end());
  }
  HWND dlg_ = nullptr;
  HWND edit_ = nullptr;
  ombrtest::Picture png_;
};

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kLightRed = 0xFF8080;

TEST_F(StampPreviewTest, TextStampInColourAndLightForTransparency) {
  draw("stamp-text-colour");
  // The paper is centred in each control; its corner pixel is white.
  EXPECT_EQ(paperPixel(1451, true, 0, 0), kWhite);
  EXPECT_EQ(paperPixel(1453, true, 0, 0), kWhite);
  // The Stamp page's preview stands on the pattern, the editors' on the
  // button face.
  const uint32_t pattern = png_.at(10 + 5, 10 + 5);
  EXPECT_TRUE(pattern == 0xE0E0E8u || pattern == 0xD0D0DCu) << std::hex << pattern;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(png_.at(200 + 5, 10 + 5), (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF));
  // The framed stamp once, in the middle: red frame pixels, none near the
  // corners of the paper.
  const std::vector<int> c = cells(1451, true, kRed, 3);
  EXPECT_GT(c[4], 20);
  EXPECT_EQ(c[0] + c[2] + c[6] + c[8], 0);
  EXPECT_EQ(count(1451, true, kLightRed), 0);

  set(dlg_, 1287, 1);
  draw("stamp-text-transparent");
  EXPECT_EQ(count(1451, true, kRed), 0);
  EXPECT_GT(count(1451, true, kLightRed), 20);  // palette entry 15
  EXPECT_GT(count(1453, true, kLightRed), 20);
}

TEST_F(StampPreviewTest, GreyModeDrawsGreyAndSetsTheReaderGrey) {
  set(dlg_, 270, 1);
  draw("stamp-text-grey");
  EXPECT_TRUE(bColorMode);
  const uint32_t grey = (255 * 85 / 256) * 0x010101u;
  EXPECT_EQ(count(1451, true, kRed), 0);
  EXPECT_GT(count(1451, true, grey), 20);
  set(dlg_, 270, 2);
  draw("stamp-text-colour-again");
  EXPECT_FALSE(bColorMode);
}

TEST_F(StampPreviewTest, TiledTextStampFillsThePaper) {
  set(dlg_, 1288, 1);
  setInt(306, 24);
  draw("stamp-text-tiled");
  for (int v : cells(1451, true, kRed, 3)) EXPECT_GT(v, 0);
  set(dlg_, 7, 2);
  draw("stamp-text-tiled-landscape");
  for (int v : cells(1451, false, kRed, 3)) EXPECT_GT(v, 0);
}

TEST_F(StampPreviewTest, ResolutionBelowOneShowsTheEmptyPaper) {
  for (LONG resolution : {0L, -2L}) {
    set(dlg_, 20, (DWORD_PTR)(WORD)(SHORT)resolution);
    draw("stamp-text-no-resolution");
    EXPECT_EQ(count(1451, true, kRed), 0) << resolution;
    EXPECT_EQ(paperPixel(1451, true, 53, 75), kWhite) << resolution;
  }
}

TEST_F(StampPreviewTest, BitmapStampPlacedTiledAndHiddenWhileItsPathIsEdited) {
  const uint32_t green = 0x00A040;
  setText(1857, bitmapFile("green.bmp", green).c_str());
  // 4 pixels at 96 dpi are 1.06 mm, at 2000% 21.2 mm; 210 mm over 110
  // preview pixels make that 11 pixels.
  set(dlg_, 1856, 20000);
  set(dlg_, 303, 0x101);  // top left
  draw("stamp-bitmap-top-left");
  EXPECT_EQ(paperPixel(1451, true, 1, 1), green);
  EXPECT_EQ(paperPixel(1451, true, 9, 9), green);
  EXPECT_EQ(paperPixel(1451, true, 60, 80), kWhite);

  // The focus in the path edit: the empty paper.
  SetFocus(edit_);
  draw("stamp-bitmap-editing");
  EXPECT_EQ(paperPixel(1451, true, 1, 1), kWhite);
  SetFocus(nullptr);

  set(dlg_, 1288, 1);
  draw("stamp-bitmap-tiled");
  for (int v : cells(1451, true, green, 3)) EXPECT_GT(v, 0);
  EXPECT_EQ(count(1451, true, kWhite), 0);

  // Copies below one pixel (a huge resolution): nothing, and no endless
  // tiling.
  setText(1857, bitmapFile("dense.bmp", green, 100000000).c_str());
  draw("stamp-bitmap-too-small");
  EXPECT_EQ(count(1451, true, green), 0);
  EXPECT_EQ(paperPixel(1451, true, 53, 75), kWhite);

  // A file that cannot be read: the empty paper.
  setText(1857, u"C:\\stamps\\missing.bmp");
  draw("stamp-bitmap-missing");
  EXPECT_EQ(count(1451, true, green), 0);
}

TEST_F(StampPreviewTest, GreyBitmapStampIsReadGrey) {
  set(dlg_, 270, 1);
  setText(1857, bitmapFile("blue.bmp", 0x0000FF).c_str());
  set(dlg_, 1856, 20000);
  set(dlg_, 303, 0x202);
  set(dlg_, 7, 2);
  draw("stamp-bitmap-grey-landscape");
  const uint32_t grey = (255 * 85 / 256) * 0x010101u;
  EXPECT_GT(count(1470, false, grey), 50);
  EXPECT_EQ(count(1470, false, 0x0000FF), 0);
}

TEST_F(StampPreviewTest, TheNT4BuildMeasuresTheTextAlikeAndKeepsNoPageBackground) {
  // An italic framed stamp, where the text's lean widens the frame.
  set(dlg_, 308, 1);
  draw("stamp-text-italic-2000");
  const ombrtest::Picture windows2000 = png_;
  startup_SetBuild(STARTUP_BUILD_NT4);
  draw("stamp-text-italic-nt4");
  EXPECT_GT(count(1451, true, kRed), 20);
  for (INT id : {1451, 1453}) {
    const Place& p = place(id);
    int differing = 0;
    for (LONG y = p.r.top; y < p.r.top + p.r.bottom; ++y)
      for (LONG x = p.r.left; x < p.r.left + p.r.right; ++x)
        differing += png_.at(x, y) != windows2000.at(x, y);
    EXPECT_EQ(differing, 0) << id;
  }

  // Erasing the page's preview: the 2000/XP build drops the control's saved
  // background (and takes a new one); the NT 4.0 build leaves both alone.
  HWND control = GetDlgItem(dlg_, 1451);
  UiData* ui = uiGetUiData(dlg_);
  ASSERT_TRUE(control && ui);
  for (StartupBuild build : {STARTUP_BUILD_2000, STARTUP_BUILD_NT4}) {
    startup_SetBuild(build);
    uiData_DeleteSelectBmpBgInfo(ui, 1451);
    ASSERT_EQ(uiData_SetBmpBgInfo(control, CreateBitmap(1, 1, 1, 32, nullptr), nullptr, 7, 0), 1);
    HDC dc = GetDC(control);
    SendMessageW(control, WM_ERASEBKGND, (WPARAM)dc, 0);
    ReleaseDC(control, dc);
    const BmpBgInfo* kept = uiData_GetBmpBgInfo(control);
    EXPECT_EQ(kept && kept->dwValue1 == 7, build == STARTUP_BUILD_NT4) << build;
  }
}

TEST_F(StampPreviewTest, TheTextBoxLeansOutForItalics) {
  HDC dc = GetDC(dlg_);
  LOGFONTW lf{};
  lf.lfHeight = -40;
  std::u16string face = u"Arial";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  RECT box{0, 0, 0, 0};
  DrawTextW(dc, u"PROOF", -1, &box, DT_CALCRECT | DT_NOCLIP);
  ASSERT_GT(box.right, 0);
  ASSERT_GT(box.bottom, 0);
  FLOAT w = 0, h = 0;
  ASSERT_EQ(uiStamp_GetTextBBox(dc, u"PROOF", 0, &w, &h), 1);
  EXPECT_EQ(w, (FLOAT)box.right);
  EXPECT_EQ(h, (FLOAT)box.bottom);
  ASSERT_EQ(uiStamp_GetTextBBox(dc, u"PROOF", 1, &w, &h), 1);
  EXPECT_FLOAT_EQ(w, (FLOAT)box.right + (FLOAT)box.bottom * 0.2679492f);
  // The document-event stamp measures the same way.
  FLOAT w2 = 0, h2 = 0;
  GetTextBBoxSize(dc, u"PROOF", 1, &w2, &h2);
  EXPECT_EQ(w2, w);
  EXPECT_EQ(h2, h);
  EXPECT_EQ(uiStamp_GetTextBBox(nullptr, u"PROOF", 0, &w, &h), 0);
  EXPECT_EQ(uiStamp_GetTextBBox(dc, nullptr, 0, &w, &h), 0);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(dlg_, dc);
}

}  // namespace
