// Background snapshots of the picture controls and the repaint requests
// that follow them: a control whose snapshot asks for it repaints through
// its page (which redraws its background there) once, the others repaint
// alone; systems before Windows XP keep no snapshots.
#include <gtest/gtest.h>

#include <cstring>

#include "picture_fixture.h"
#include "plat/control.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "settings/ddm_layout.h"
#include "startup/startup.h"

namespace {

using uitest::PictureTest;

int invalidated(HWND window) {
  PlatControlState s;
  EXPECT_TRUE(plat_GetControlState(window, &s));
  return s.invalidated;
}

TEST_F(PictureTest, TheOptionPictureRepaintsThroughItsPageOncePerSnapshot) {
  useColour();
  HWND dlg = pictureDialog({{1187, {0, 0, 80, 60}}, {1186, {100, 0, 80, 60}}});
  HWND options = GetDlgItem(dlg, 1187), layout = GetDlgItem(dlg, 1186);
  const ControlTbl rows[] = {
      {1187, 0, nullptr, UI_CTL_DUMMY, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
      {1186, 0, nullptr, UI_CTL_DUMMY, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
  };
  MsgInfo msg = msgOf(dlg);
  for (const ControlTbl& row : rows) ASSERT_EQ(uiBitmap(&msg, WM_INITDIALOG, 0, 0, &row, nullptr), 0);
  EXPECT_EQ(GetWindowLongPtrW(options, GWLP_WNDPROC), (LONG_PTR)bmp_ControlPaintProc);
  EXPECT_EQ(ui_.pfnBmpPaintProc, bmp_ControlPaintProc);
  EXPECT_NE(ui_.pfnBmpPrevProc, nullptr);

  // The first erase takes a snapshot that asks for nothing.
  EXPECT_EQ(SendMessageW(options, WM_ERASEBKGND, 0, 0), 1);
  BmpBgInfo* info = uiData_GetBmpBgInfo(options);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dwValue1, 0u);
  // Activation asks for the page's background: the request moves into the
  // erase-done value and the page, not the control, is invalidated.
  const int page = invalidated(dlg), control = invalidated(options);
  NMHDR active{dlg, 0, PSN_SETACTIVE};
  EXPECT_EQ(uiBitmap(&msg, WM_NOTIFY, 0, (LPARAM)&active, &rows[0], nullptr), 0);
  EXPECT_EQ(info->dwValue1, 0u);
  EXPECT_EQ(info->dwValue2, 1u);
  EXPECT_EQ(invalidated(dlg), page + 1);
  EXPECT_EQ(invalidated(options), control);
  // The erase that follows takes a new snapshot that asks for nothing; the
  // next one asks again.
  EXPECT_EQ(SendMessageW(options, WM_ERASEBKGND, 0, 0), 1);
  info = uiData_GetBmpBgInfo(options);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dwValue1, 0u);
  EXPECT_EQ(SendMessageW(options, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(uiData_GetBmpBgInfo(options)->dwValue1, 1u);

  // A layout picture keeps no snapshot and repaints alone.
  EXPECT_EQ(SendMessageW(layout, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(uiData_GetBmpBgInfo(layout), nullptr);
  const int before = invalidated(layout);
  EXPECT_EQ(uiBitmap(&msg, UI_MSG_UPDATE, 0, 0, &rows[1], nullptr), 0);
  EXPECT_EQ(invalidated(layout), before + 1);
  EXPECT_EQ(bmp_SendWmPaintMsg(dlg, 4444), 6);
}

TEST_F(PictureTest, NoSnapshotsBeforeWindowsXp) {
  useColour();
  HWND dlg = pictureDialog({{1105, {0, 0, 80, 60}}});
  plat_SetVersion(5, 0, 2195, 4);
  EXPECT_EQ(bmp_SaveInitBmp(GetDlgItem(dlg, 1105), 1, 0), 0);
  EXPECT_EQ(uiData_GetBmpBgInfo(GetDlgItem(dlg, 1105)), nullptr);
  plat_SetVersion(5, 1, 2600, 2);
  EXPECT_EQ(bmp_SaveInitBmp(GetDlgItem(dlg, 1105), 1, 0), 0);
  ASSERT_NE(uiData_GetBmpBgInfo(GetDlgItem(dlg, 1105)), nullptr);
  EXPECT_EQ(uiData_GetBmpBgInfo(GetDlgItem(dlg, 1105))->dwValue1, 1u);
}

// The NT 4.0 build keeps no snapshots on any system: a repaint request goes
// to the control itself, without erasing.
TEST_F(PictureTest, TheNT4BuildKeepsNoSnapshots) {
  useColour();
  HWND dlg = pictureDialog({{1105, {0, 0, 80, 60}}});
  plat_SetVersion(5, 1, 2600, 2);
  startup_SetBuild(STARTUP_BUILD_NT4);
  EXPECT_EQ(bmp_SaveInitBmp(GetDlgItem(dlg, 1105), 1, 0), 0);
  EXPECT_EQ(uiData_GetBmpBgInfo(GetDlgItem(dlg, 1105)), nullptr);
  const int before = invalidated(GetDlgItem(dlg, 1105)), page = invalidated(dlg);
  EXPECT_EQ(bmp_SendWmPaintMsg(dlg, 1105), 0);
  EXPECT_EQ(invalidated(GetDlgItem(dlg, 1105)), before + 1);
  EXPECT_EQ(invalidated(dlg), page);
  startup_SetBuild(STARTUP_BUILD_2000);
}

// A damaged DEVMODE holding a margin side outside 0 to 8 (the settings
// refuse to store one) leaves the icon as it is.
TEST_F(PictureTest, AMarginSideOutsideTheTableLeavesTheIcon) {
  useColour();
  HWND dlg = pictureDialog({{1199, {0, 0, 32, 32}, SS_ICON}});
  set(dlg, 267, 5);
  set(dlg, 437, 0);
  ASSERT_EQ(bmp_DrawMarginIcon(resource_get_hInstance(), dlg, devmode(dlg), 1199), 0);
  const DdmGroupRow* group = nullptr;
  const DdmTableRow* row = ddm_FindRow(267, &group);
  ASSERT_TRUE(row && group && group->area != DDMA_PRINTERDATA);
  BYTE* at = (BYTE*)devmode(dlg) + (group->area == DDMA_NONDEV ? 1580 : 0) + row->offset;
  const DWORD nine = 9;
  std::memcpy(at, &nine, ddm_NumberWidth(row->type));
  EXPECT_EQ(bmp_DrawMarginIcon(resource_get_hInstance(), dlg, devmode(dlg), 1199), 1);
  EXPECT_EQ(plat_PictureResourceNumber((HANDLE)SendDlgItemMessageW(dlg, 1199, STM_GETICON, 0, 0)), 362);
}

}  // namespace
