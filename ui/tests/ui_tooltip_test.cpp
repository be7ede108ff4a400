// Paper-tray tooltips on a variant of the colour model whose trays have
// picture areas and tray settings: which tools exist, where they answer
// (hit tests on the tooltip window) and what they say.
#include "ui_tooltip.h"

#include <gtest/gtest.h>

#include <string>

#include "dvq_fixture.h"
#include "plat/controls.h"
#include "plat/script.h"
#include "ui_usersel.h"

namespace {

class TrayTipTest : public uitest::ColourSheetTest {
 protected:
  // A dialog with the printer picture at (50, 60).
  HWND pictureDialog() {
    HWND dlg = dialog();
    HWND picture = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 50, 60, 100, 100, dlg,
                                   (HMENU)(INT_PTR)TRAYTOOLTIP_PICTURE_ID, nullptr, nullptr);
    EXPECT_NE(picture, nullptr);
    return dlg;
  }
  std::u16string tipAt(HWND dlg, LONG x, LONG y) {
    auto* record = (TrayToolTip*)ui_.pTrayToolTip;
    std::u16string text;
    if (!record || !plat_TipAt(record->hToolTip, dlg, POINT{x, y}, &text)) return u"(none)";
    return text;
  }
  void TearDown() override {
    uiFreeToolTip(&ui_);
    ColourSheetTest::TearDown();
  }
};

TEST_F(TrayTipTest, ToolsAnswerOverInstalledTraysWithTheirPaper) {
  useModel(uitest::trayModelEdits());
  set(0x1201, 1, 1);
  set(0x1203, 1, 0);
  set(0x1202, 1, 1);
  set(0x1205, 1, 1);
  set(0x1208, 1, 0);  // the LCT's picture flag is not what says it is installed
  set(0x1001, 1, 1);
  set(0x1801, 3, 9);
  set(0x1810, 3, 2);
  set(0x1803, 3, 8);
  set(0x1812, 3, 1);
  set(0x1802, 3, 262);  // not a paper of tray 3
  set(0x1811, 3, 1);
  set(0x1807, 3, 9);
  set(0x1816, 3, 1);
  HWND dlg = pictureDialog();
  ASSERT_EQ(uiCreateToolTip(dlg), 1);
  auto* record = (TrayToolTip*)ui_.pTrayToolTip;
  ASSERT_TRUE(record && record->hToolTip);
  EXPECT_EQ(record->dwTray, 0x1u | 0x2 | 0x4 | 0x40 | 0x800);
  EXPECT_EQ(uiCreateToolTip(dlg), 1);
  EXPECT_EQ(ui_.pTrayToolTip, record);  // made once
  ASSERT_EQ(uiAddtooltoToolTip(dlg), 1);
  EXPECT_EQ(SendMessageW(record->hToolTip, TTM_GETTOOLCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessageW(record->hToolTip, TTM_GETMAXTIPWIDTH, 0, 0), 256);
  // Until the first refresh every rectangle is empty.
  EXPECT_EQ(tipAt(dlg, 70, 85), u"(none)");

  MsgInfo msg = msgOf(dlg);
  ASSERT_EQ(uiSettooltoToolTip(&msg, dlg), 1);
  // Tray 1: A4 (feed 2) set landscape with capability bit 31 clear.
  EXPECT_EQ(tipAt(dlg, 70, 85), u"A4 Landscape");
  // Tray 2 is not installed: its tool exists but shows nothing.
  EXPECT_EQ(tipAt(dlg, 70, 105), u"(none)");
  // Tray 3: a paper it does not take shows the first choice, cut to the slot.
  EXPECT_EQ(tipAt(dlg, 70, 125), std::u16string(127, u'L'));
  // The manual feed shows the paper-source choice of value 4.
  EXPECT_EQ(tipAt(dlg, 110, 85), u"Bypass tray");
  // The LCT is installed by 0x1001 and takes its area from 0x1208; feed 3.
  EXPECT_EQ(tipAt(dlg, 110, 105), u"A4 Portrait");
  EXPECT_EQ(tipAt(dlg, 5, 5), u"(none)");

  // Tray 1 set portrait: with the capability clear, feed 2 wants landscape.
  set(0x1810, 3, 1);
  ASSERT_EQ(uiSettooltoToolTip(&msg, dlg), 1);
  EXPECT_EQ(tipAt(dlg, 70, 85), u"Auto size");
  ui_.dwCaps[0] |= 0x80000000u;
  ASSERT_EQ(uiSettooltoToolTip(&msg, dlg), 1);
  EXPECT_EQ(tipAt(dlg, 70, 85), u"A4 Portrait");
  // A3 (feed 1) with the capability set wants landscape.
  set(0x1801, 3, 8);
  set(0x1810, 3, 2);
  ASSERT_EQ(uiSettooltoToolTip(&msg, dlg), 1);
  EXPECT_EQ(tipAt(dlg, 70, 85), u"A3 Landscape");

  // Uninstalling tray 1 empties its rectangle at the next refresh.
  set(0x1201, 1, 0);
  ASSERT_EQ(uiSettooltoToolTip(&msg, dlg), 1);
  EXPECT_EQ(tipAt(dlg, 70, 85), u"(none)");
}

TEST_F(TrayTipTest, AFailedRefreshKeepsTheRowsAfterIt) {
  useModel(uitest::trayModelEdits());
  for (WORD id : {0x1201, 0x1202, 0x1205, 0x1001}) set(id, 1, 1);
  set(0x1203, 1, 0);
  set(0x1801, 3, 9);
  set(0x1810, 3, 2);
  set(0x1803, 3, 8);
  set(0x1812, 3, 1);
  set(0x1802, 3, 9);
  set(0x1811, 3, 1);
  set(0x1807, 3, 9);
  set(0x1816, 3, 1);
  HWND dlg = pictureDialog();
  ASSERT_EQ(uiCreateToolTip(dlg), 1);
  ASSERT_EQ(uiAddtooltoToolTip(dlg), 1);
  MsgInfo msg = msgOf(dlg);
  ASSERT_EQ(uiSettooltoToolTip(&msg, dlg), 1);
  EXPECT_EQ(tipAt(dlg, 70, 125), std::u16string(127, u'L'));
  EXPECT_EQ(tipAt(dlg, 110, 105), u"A4 Portrait");
  // Tray 3 (the second row) is set to a paper it takes that has no choice to
  // name: the refresh stops there, after tray 1 and before the LCT.
  set(0x1801, 3, 8);
  set(0x1810, 3, 1);
  set(0x1802, 3, 12);
  set(0x1816, 3, 2);
  EXPECT_EQ(uiSettooltoToolTip(&msg, dlg), 0);
  EXPECT_EQ(tipAt(dlg, 70, 85), u"A3 Portrait");
  EXPECT_EQ(tipAt(dlg, 110, 105), u"A4 Portrait");
}

TEST_F(TrayTipTest, NoPictureOrNoRecordRefreshesNothing) {
  useModel(uitest::trayModelEdits());
  HWND plain = dialog();
  MsgInfo msg = msgOf(plain);
  EXPECT_EQ(uiAddtooltoToolTip(plain), 0);
  EXPECT_EQ(uiSettooltoToolTip(&msg, plain), 0);
  ASSERT_EQ(uiCreateToolTip(plain), 1);
  EXPECT_EQ(uiSettooltoToolTip(&msg, plain), 0);  // no control 1187
}

TEST_F(TrayTipTest, ADeviceDataWithoutTraysMakesNoTooltips) {
  useModel({{"input_trays:\n(?:  .*\n)*", "input_trays: []\n"}, {", ref: \\{input_tray: \\d+\\}", ""}});
  HWND dlg = pictureDialog();
  EXPECT_EQ(uiCreateToolTip(dlg), 0);
  EXPECT_EQ(ui_.pTrayToolTip, nullptr);
  DWORD mask = 7;
  EXPECT_EQ(local_SetdwTray(h_, &mask), 0);
}

TEST(TrayTipTable, RowsMatchTheMaskBitsAndSlots) {
  DWORD seen = 0;
  int rows = 0;
  for (const auto& row : TrayToolTip_TrayInfo) {
    if (!row.dwBin) break;
    EXPECT_EQ(row.dwTextOffset, offsetof(TrayToolTip, szText) + 256u * rows) << rows;
    EXPECT_EQ(seen & row.dwTrayBit, 0u);
    seen |= row.dwTrayBit;
    ++rows;
  }
  EXPECT_EQ(rows, 11);
  EXPECT_EQ(seen, 0xBFFu);
  const auto& lct = TrayToolTip_TrayInfo[6];
  EXPECT_EQ(lct.dwBin, 0xBu);
  EXPECT_EQ(lct.wPosDdmId, 0x1208);
  EXPECT_EQ(lct.wInstallDdmId, 0x1001);
}

TEST(TrayTipWrappers, NullTextsAreRefused) {
  HWND owner =
      CreateWindowExW(0, u"Static", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND tip = uiTltp_InitToolTip(owner, 0);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), -1);
  EXPECT_EQ(uiTltp_AddTool(owner, tip, 5, TTF_SUBCLASS, nullptr), 0);
  WCHAR text[] = u"Favourite";
  EXPECT_EQ(uiTltp_AddTool(owner, tip, 5, TTF_SUBCLASS, text), 1);
  EXPECT_EQ(uiTltp_UpdateText(owner, tip, 5, TTF_SUBCLASS, nullptr), 0);
  EXPECT_EQ(uiTltp_NewToolRect(owner, tip, 5, TTF_SUBCLASS, 0, 0, 10, 10), 1);
  std::u16string shown;
  ASSERT_TRUE(plat_TipAt(tip, owner, POINT{5, 5}, &shown));
  EXPECT_EQ(shown, u"Favourite");
  DestroyWindow(tip);
  DestroyWindow(owner);
}

}  // namespace
