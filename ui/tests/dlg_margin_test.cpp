// The print-position page of the margin sheet on the colour model: the
// shift controls follow "adjust the print position", and the two position
// pictures follow the position and the image rotation.
#include "dlg_margin.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "page_data_fixture.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "ui_engine.h"
#include "ui_tabdef.h"
#include "ui_update.h"

namespace {

constexpr WORD kPosition = 0x17E, kAdjust = 0x1CB, kRotation = 0x1B5;
constexpr int kShiftControls[] = {2781, 2782, 2785, 2784, 2771, 2772};

class PrintPositionPage : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    list_[0] = uiWndInfoByDlgNo[29];
    useColourModel(model(), list_, 1);
  }
  void TearDown() override {
    for (HWND dlg : dialogs_) {
      MsgInfo m = msgOf(dlg, 29);
      uiTabFreeAllDataTbl(&m, UiIdTblPrintPosition, UI_PRINTPOS_ROWS);
    }
    SheetTest::TearDown();
  }
  // The colour model as it stands offers all five positions.
  virtual dddqtest::Edits model() const { return {}; }
  // The page's template with the sheet's table; messages go to the handlers.
  HWND page() {
    HWND dlg =
        CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(2770), nullptr, uitest::plainProc, 0);
    EXPECT_NE(dlg, nullptr);
    SettingData s{rec_.dm(), rec_.pd()};
    LParamTbl* table = uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
    SetWindowLongPtrW(dlg, DWLP_USER, (LONG_PTR)table);
    ShowWindow(dlg, SW_SHOW);
    dialogs_.push_back(dlg);
    // The runtime tables, as the page's start builds them.
    MsgInfo m = msgOf(dlg, 29);
    EXPECT_EQ(uiTabMakeAllDataTbl(dlg, &m, table, UiIdTblPrintPosition, UI_PRINTPOS_ROWS), 1);
    return dlg;
  }
  // A setting of the page's working settings.
  void set(WORD id, DWORD v) {
    ASSERT_FALSE(dialogs_.empty());
    LParamTbl* t = uiTabGetUiLParamTblPtr(dialogs_.back());
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(id, t->work.pDevmode, t->work.pPrinterData, &type, &size, &old), 0);
    ASSERT_EQ(ddm_SetValue(id, t->work.pDevmode, t->work.pPrinterData, type, size, &v), 0);
  }
  WndInfo* list_[1] = {};
};

TEST_F(PrintPositionPage, ShiftControlsFollowTheAdjustSetting) {
  HWND p = page();
  NMHDR active{p, 0, (UINT)PSN_SETACTIVE};
  for (DWORD adjust : {0u, 1u, 0u}) {
    set(kAdjust, adjust);
    MsgInfo m = msgOf(p, 29);
    EXPECT_EQ(uiPrintPositionShowChange(&m, WM_NOTIFY, 0, (LPARAM)&active, &UiIdTblPrintPosition[0], nullptr),
              0);
    for (int id : kShiftControls) {
      EXPECT_EQ(IsWindowVisible(GetDlgItem(p, id)) != 0, adjust == 1) << id << " " << adjust;
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(p, id)) != 0, adjust == 1) << id << " " << adjust;
    }
  }
  // A display update acts only when the adjust setting changed.
  set(kAdjust, 1);
  MsgInfo m = msgOf(p, 29);
  WORD other[] = {kPosition, 0};
  m.pChangedId = other;
  uiPrintPositionShowChange(&m, UI_MSG_UPDATE, 0, 0, &UiIdTblPrintPosition[0], nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(p, 2771)));
  WORD adjust[] = {kPosition, kAdjust, 0};
  m.pChangedId = adjust;
  uiPrintPositionShowChange(&m, UI_MSG_UPDATE, 0, 0, &UiIdTblPrintPosition[0], nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(p, 2771)));
  m.pChangedId = nullptr;
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(p, 2774)));  // the edits stay
}

TEST_F(PrintPositionPage, PicturesFollowPositionAndRotation) {
  HWND p = page();
  struct Case {
    DWORD position, rotation;
    INT front, side;
  } cases[] = {{0, 0, 893, 891}, {1, 1, 875, 898}, {2, 2, 1004, 894}, {3, 3, 1002, 889}, {4, 0, 887, 885}};
  for (const Case& c : cases) {
    set(kPosition, c.position);
    set(kRotation, c.rotation);
    MsgInfo m = msgOf(p, 29);
    INT icon = 0;
    EXPECT_EQ(uiPrp_GetPrpIconID(&m, kPosition, 1645, &icon), 0);
    EXPECT_EQ(icon, c.front) << c.position << " " << c.rotation;
    EXPECT_EQ(uiPrp_GetPrpIconID(&m, kPosition, 1646, &icon), 0);
    EXPECT_EQ(icon, c.side) << c.position << " " << c.rotation;
    // Drawn into the pictures at activation.
    NMHDR active{p, 0, (UINT)PSN_SETACTIVE};
    uiPrp_PrintPositionIcon(&m, WM_NOTIFY, 0, (LPARAM)&active, &UiIdTblPrintPosition[2], nullptr);
    HICON drawn = (HICON)SendDlgItemMessageW(p, 1645, STM_GETICON, 0, 0);
    EXPECT_EQ(plat_PictureResourceNumber(drawn), c.front);
  }
  set(kPosition, 5);
  MsgInfo m = msgOf(p, 29);
  INT icon = 0;
  EXPECT_EQ(uiPrp_GetPrpIconID(&m, kPosition, 1645, &icon), 1);
  const std::string dir = ombrtest::buildDir() + "/test-pictures";
  std::filesystem::create_directories(dir);
  set(kAdjust, 1);
  set(kPosition, 1);
  NMHDR active{p, 0, (UINT)PSN_SETACTIVE};
  m = msgOf(p, 29);
  for (const ControlTbl& row : UiIdTblPrintPosition)
    if (row.pfnFunc == uiPrintPositionShowChange || row.pfnFunc == uiPrp_PrintPositionIcon)
      row.pfnFunc(&m, WM_NOTIFY, 0, (LPARAM)&active, &row, row.lpParam);
  EXPECT_TRUE(plat_WriteWindowPicture(p, (dir + "/print_position.png").c_str()));
}

// A device with three positions has pictures for those only.
class ThreePositionPage : public PrintPositionPage {
 protected:
  // The colour model without its two bottom positions.
  dddqtest::Edits model() const override {
    return {{"      - \\{name: Bottom left, value: 3\\}\n      - \\{name: Bottom right, value: 4\\}\n", ""}};
  }
};

TEST_F(ThreePositionPage, OnlyOfferedPositionsHavePictures) {
  HWND p = page();
  for (DWORD position : {0u, 1u, 2u, 3u, 4u}) {
    set(kPosition, position);
    MsgInfo m = msgOf(p, 29);
    INT icon = 0;
    EXPECT_EQ(uiPrp_GetPrpIconID(&m, kPosition, 1645, &icon), position < 3 ? 0 : 1) << position;
  }
}

}  // namespace
