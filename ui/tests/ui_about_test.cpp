// The About dialog of the colour model from its template: the version
// block's lines for device data of several versions, the split of item 35,
// the fonts, and the dialog as the desktop paints it for two sets of device
// data (PNG files in build/test-pictures, checked at known places).
#include "ui_about.h"

#include <gtest/gtest.h>

#include <memory>

#include "picture.h"
#include "picture_fixture.h"
#include "plat/control.h"
#include "plat/prsht.h"
#include "startup/startup.h"

namespace {

using uitest::PictureTest;

WndInfo gInfo8{8, nullptr, nullptr};

INT_PTR CALLBACK aboutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UI_MSG_GETDLGNO && lParam) {
    *(INT*)lParam = 8;
    return 1;
  }
  if (message == WM_PAINT) return uiDlgVersion(window, message, wParam, lParam);
  return message == WM_INITDIALOG;
}

class AboutTest : public PictureTest {
 protected:
  void open(const dddqtest::Edits& edits) {
    ControlInfo* info = new ControlInfo{UiIdTblVersion, 3, 9999, UiHelpIdsVersion, nullptr, 0};
    info_.reset(info);
    gInfo8.pControlInfo = info;
    static WndInfo* const list[] = {&gInfo8};
    useColour(edits, list, 1);
    dlg_ = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_ABOUT), nullptr, aboutProc, 0);
    ASSERT_NE(dlg_, nullptr);
    attachTable(dlg_);
    ASSERT_NE(uiTabGetUiLParamTblPtr(dlg_), nullptr);
    MsgInfo msg = msgOf(dlg_, 8);
    NMHDR active{dlg_, 0, PSN_SETACTIVE};
    for (const ControlTbl& row : UiIdTblVersion) {
      if (row.pfnFunc) row.pfnFunc(&msg, WM_INITDIALOG, 0, 0, &row, nullptr);
      if (row.pfnFunc) row.pfnFunc(&msg, WM_NOTIFY, 0, (LPARAM)&active, &row, nullptr);
    }
  }
  std::vector<std::u16string> versionLines() {
    LPWSTR lines[ABOUT_VERSION_LINES] = {};
    EXPECT_EQ(local_setVersionString(dlg_, lines), 1);
    std::vector<std::u16string> out;
    for (LPWSTR& l : lines) {
      out.push_back(l ? std::u16string(l) : u"(none)");
      if (l) GlobalFree(l);
    }
    return out;
  }
  void draw(const std::string& name) {
    const std::string path = pictureFolder() + "/" + name + ".png";
    ASSERT_TRUE(plat_WriteWindowPicture(dlg_, path.c_str()));
    ASSERT_TRUE(ombrtest::readPng(path, png_));
  }
  // Dark (text) pixels in a band of the rectangle of a placeholder.
  int inkIn(INT id, LONG top, LONG bottom) {
    RECT r{};
    EXPECT_EQ(local_setResourcePos(dlg_, id, &r), 1);
    const POINT client = clientInPicture(dlg_);
    OffsetRect(&r, client.x, client.y);
    int n = 0;
    for (LONG y = r.top + top; y < r.top + bottom && y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) {
        const uint32_t p = png_.at(x, y);
        if ((p >> 16 & 0xFF) < 0x80 && (p >> 8 & 0xFF) < 0x80 && (p & 0xFF) < 0x80) ++n;
      }
    return n;
  }
  INT versionStep() {
    HDC dc = GetDC(dlg_);
    const INT step = MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(dlg_, dc);
    return step;
  }
  std::unique_ptr<ControlInfo> info_;
  HWND dlg_ = nullptr;
  ombrtest::Picture png_;
};

const char* const kVersion = "version: \"C3500:1\\.0\\.3\"";

TEST_F(AboutTest, BuildNumberOfVersion24AndWholeNumberOtherwise) {
  EXPECT_EQ(local_setVersionNum(0x02040011), 17u);
  EXPECT_EQ(local_setVersionNum(0x03000005), 0x03000005u);
  EXPECT_EQ(local_setVersionNum(0x02050011), 0x02050011u);
  open({{kVersion, "version: \"C3500:2.4.17\""}});
  std::vector<std::u16string> lines = versionLines();
  EXPECT_EQ(lines[0], u"Version 1.0.3 Driver 2.4.3.7 (build 17)");
  EXPECT_EQ(lines[1], u"All rights reserved.");
  EXPECT_EQ(lines[2], u"");
  EXPECT_EQ(lines[3], u"Device data 1.0");
  EXPECT_EQ(lines[4], u"(none)");  // one line without a line feed
}

TEST_F(AboutTest, OtherVersionShowsThePackedNumber) {
  open({{kVersion, "version: \"C3500:3.0.5\""}});
  EXPECT_EQ(versionLines()[0], u"Version 1.0.3 Driver 2.4.3.7 (build 50331653)");
}

TEST_F(AboutTest, LineFeedSplitsItem35AndMissingItem34MovesLinesUp) {
  open({{"about_version2: \"Device data 1\\.0\"", "about_version2: \"Device data 1.0\\nSecond line\""},
        {"  about_version: \"Version 1\\.0\\.3\"\\n", ""}});
  std::vector<std::u16string> lines = versionLines();
  EXPECT_EQ(lines[0], u"All rights reserved.");
  EXPECT_EQ(lines[1], u"");
  EXPECT_EQ(lines[2], u"Device data 1.0");
  EXPECT_EQ(lines[3], u"Second line");
  EXPECT_EQ(lines[4], u"(none)");
}

// The NT 4.0 build reads its second line from string 384, which only its
// own resource file carries: with the 2000/XP file the line stays empty.
TEST_F(AboutTest, TheNT4BuildTakesItsOwnSecondLine) {
  open({{kVersion, "version: \"C3500:2.4.17\""}});
  EXPECT_EQ(versionLines()[1], u"All rights reserved.");
  startup_SetBuild(STARTUP_BUILD_NT4);
  const std::vector<std::u16string> lines = versionLines();
  startup_SetBuild(STARTUP_BUILD_2000);
  EXPECT_EQ(lines[1], u"(none)");
  EXPECT_EQ(lines[2], u"");
}

TEST_F(AboutTest, FontsFollowTheResourceStrings) {
  open({});
  HDC dc = GetDC(dlg_);
  const INT dpi = GetDeviceCaps(dc, LOGPIXELSY);
  LOGFONTW product{}, version{};
  INT productStep = 0, versionStep = 0;
  EXPECT_EQ(local_setFontInfoforProduct(dlg_, dc, &product, &productStep), 1);
  EXPECT_EQ(local_setFontInfoforVersion(dlg_, dc, &version, &versionStep), 1);
  ReleaseDC(dlg_, dc);
  EXPECT_EQ(product.lfWeight, FW_BOLD);
  EXPECT_EQ(product.lfHeight, -MulDiv(14, dpi, 72));
  EXPECT_EQ(productStep, MulDiv(18, dpi, 72));
  EXPECT_EQ(version.lfWeight, FW_NORMAL);
  EXPECT_EQ(version.lfHeight, -MulDiv(9, dpi, 72));
  EXPECT_EQ(versionStep, MulDiv(12, dpi, 72));
  EXPECT_EQ(std::u16string(version.lfFaceName), u"Arial");
  EXPECT_EQ(product.lfCharSet, 0);

  // An East Asian dialog font keeps the default character set; another
  // one's set is taken (string 1790 then sets 0 again for the blocks).
  LOGFONTW lf = lfDefaultFont;
  for (BYTE set : {128, 129, 134, 136, 161}) {
    LOGFONTW dialogFont = lfDefaultFont;
    dialogFont.lfCharSet = set;
    HFONT f = CreateFontIndirectW(&dialogFont);
    SendMessageW(dlg_, WM_SETFONT, (WPARAM)f, 0);
    lf.lfCharSet = 0;
    EXPECT_EQ(local_replaceCharSet(dlg_, &lf), 1);
    EXPECT_EQ(lf.lfCharSet, set == 161 ? 161 : 0) << (int)set;
    SendMessageW(dlg_, WM_SETFONT, 0, 0);
    DeleteObject(f);
  }
}

// The two sets: version 2.4.17 with a one-line item 35, version 3.0.5 with
// a two-line one.
TEST_F(AboutTest, PaintedDialogWithOneLineItem35) {
  open({{kVersion, "version: \"C3500:2.4.17\""}});
  draw("about-one-line");
  WCHAR title[129] = {};
  GetDlgItemTextW(dlg_, ABOUT_ID_TITLE, title, 129);
  EXPECT_EQ(std::u16string(title), u"About this printer driver");
  const INT step = versionStep();
  EXPECT_GT(inkIn(ABOUT_ID_PRODUCT, 0, 30), 50);           // the product name
  EXPECT_GT(inkIn(ABOUT_ID_VERSION, 0, step), 50);         // the version line
  EXPECT_GT(inkIn(ABOUT_ID_VERSION, step, 2 * step), 20);  // string 444
  EXPECT_EQ(inkIn(ABOUT_ID_VERSION, 2 * step, 3 * step), 0);
  EXPECT_GT(inkIn(ABOUT_ID_VERSION, 3 * step, 4 * step), 20);
  EXPECT_EQ(inkIn(ABOUT_ID_VERSION, 4 * step, 5 * step), 0);
  RECT logo{};
  ASSERT_EQ(local_setResourcePos(dlg_, ABOUT_ID_LOGO, &logo), 1);
  const POINT client = clientInPicture(dlg_);
  EXPECT_EQ(png_.at(client.x + logo.left + 10, client.y + logo.top + 10), 0x005AAAu);
}

TEST_F(AboutTest, PaintedDialogWithTwoLineItem35) {
  open({{kVersion, "version: \"C3500:3.0.5\""},
        {"about_version2: \"Device data 1\\.0\"", "about_version2: \"Device data 1.0\\nSecond line\""}});
  draw("about-two-lines");
  const INT step = versionStep();
  EXPECT_GT(inkIn(ABOUT_ID_VERSION, 0, step), 50);
  EXPECT_GT(inkIn(ABOUT_ID_VERSION, 3 * step, 4 * step), 20);
  EXPECT_GT(inkIn(ABOUT_ID_VERSION, 4 * step, 5 * step), 20);  // item 35's second line
  EXPECT_EQ(inkIn(ABOUT_ID_VERSION, 5 * step, 7 * step), 0);
}

}  // namespace
