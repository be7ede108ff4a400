// The page engine on a child dialog of the monochrome model: the message
// table, a child dialog activated during its WM_INITDIALOG, messages routed
// to the addressed control with the display update it asks for, Apply and a
// new activation, help, item heights and the dialog number.
#include "ui_engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "page_data_fixture.h"
#include "plat/script.h"
#include "ui_update.h"

namespace {

// Everything a test compares later is copied out while the row is being called. lParam is kept as
// a bare number, since what it pointed to can be gone by the time the test looks.
struct Seen {
  INT row;
  UINT message;
  UINT code;  // of WM_NOTIFY
  LPARAM lParam;
  WORD firstChanged;  // of a display update's list, read while it lives
};
std::vector<Seen> gSeen;

// Looks behind lParam only for a notification or a display update, and only when it is not null.
// For other messages both derived fields are 0.
INT recordRow(INT row, UINT message, LPARAM lParam) {
  gSeen.push_back({row, message, message == WM_NOTIFY && lParam ? ((const NMHDR*)lParam)->code : 0, lParam,
                   message == UI_MSG_UPDATE && lParam ? ((const WORD*)lParam)[0] : (WORD)0});
  return 0;
}
INT orientationRow(MsgInfo*, UINT m, WPARAM, LPARAM l, const ControlTbl*, LPVOID) {
  return recordRow(0, m, l);
}
INT watcherRow(MsgInfo*, UINT m, WPARAM, LPARAM l, const ControlTbl*, LPVOID) { return recordRow(1, m, l); }
// A click on the user edit asks for a display update of orientation.
INT clickRow(MsgInfo* msg, UINT m, WPARAM, LPARAM l, const ControlTbl* row, LPVOID) {
  // Recorded before the update is asked for, so the click stands ahead of the updates in gSeen
  // whenever they are delivered.
  recordRow(2, m, l);
  if (m == WM_COMMAND) {
    // The list holds one setting and a terminating 0, which the zero-filled block already
    // supplies. The block is passed on with the request and not freed here.
    auto* list = (WORD*)GlobalAlloc(GPTR, 2 * sizeof(WORD));
    list[0] = 7;
    uiSetUpDateMsgInfo(msg, 1, list, row);
  }
  return 0;
}

const DspInfo kOrientation[] = {{7, 3}};
// The row number each procedure records is its position here, and the tests expect messages in
// this order. The middle row has no control of its own but still hears initialisation, activation
// and updates.
const ControlTbl kRows[] = {
    {IDC_TAL_USER_LABEL, 1, kOrientation, 0, orientationRow, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {UI_ID_NONE, 0, nullptr, 0, watcherRow, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {IDC_TAL_USER, 0, nullptr, 0, clickRow, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
// Pairs of control and help number, closed by a pair of zeros. IDC_TAL_PASS must stay out, because
// the help test uses it as the control without help.
const DWORD kHelpPairs[] = {IDC_TAL_USER, 4711, 0, 0};
// The 3 has to match the rows in kRows. 1990 is the number the help test expects for the page as a
// whole, as against 4711 for the single control.
ControlInfo gInfo{kRows, 3, 1990, kHelpPairs, nullptr, 0};
// The 20 must agree with the number in childProc, in close and in the lookups by dialog number.
WndInfo gDialog{20, &gInfo, nullptr};
WndInfo* const gList[] = {&gDialog};

INT_PTR CALLBACK childProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uitest::engineDispatch(w, m, wp, lp, 20, UI_WND_CHILDDLG);
}

class EngineTest : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    useModel({}, gList, 1);
    gSeen.clear();
  }
  // A child dialog with its own table over the sheet's context.
  HWND open() {
    // The table travels as the creation parameter and so reaches the engine with WM_INITDIALOG.
    // The first dialog test checks that the window hands back this same pointer.
    SettingData s{rec_.dm(), rec_.pd()};
    table_ = uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
    HWND dlg = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr, childProc,
                                  (LPARAM)table_);
    EXPECT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    return dlg;
  }
  // The order matters: the rows' data is looked up through the window, so it is freed while the
  // window exists, and the table the window was given goes last.
  void close(HWND dlg) {
    MsgInfo m{};
    uiInitMsgInfo(&m, dlg, nullptr, 20, 0, UI_WND_CHILDDLG);
    uiTabFreeAllDataTbl(&m, kRows, 3);
    DestroyWindow(dlg);
    uiLParamDeleteLParamTbl(&table_);
  }
  // Puts the notification code in place of WM_NOTIFY, so one flat list shows both the messages and
  // the kind of each notification.
  std::vector<std::pair<INT, UINT>> seen() {
    std::vector<std::pair<INT, UINT>> out;
    for (auto& s : gSeen) out.push_back({s.row, s.message == WM_NOTIFY ? s.code : s.message});
    return out;
  }
  LParamTbl* table_ = nullptr;
};

TEST(MessageTable, SlotsByMessageAndWindowKind) {
  NMHDR apply{nullptr, 0, (UINT)PSN_APPLY}, other{nullptr, 0, 12345};
  struct {
    UINT message;
    LPARAM lParam;
    SHORT kind;
    // 1 when the table knows the message for this window kind. That is separate from having a
    // handler: WM_ERASEBKGND is found in slot 14 with a null one.
    INT found;
    WORD slot;
    UiMsgFnc handler;
  } cases[] = {
      {WM_COMMAND, 0, UI_WND_ROOT, 1, 0, uiMsg_SndMsgTargetControl},
      {WM_INITDIALOG, 0, UI_WND_ROOT, 1, 1, uiMsg_InitDialogRoot},
      {WM_INITDIALOG, 0, UI_WND_CHILDTAB, 1, 1, uiMsg_InitDialogChildTab},
      {WM_INITDIALOG, 0, UI_WND_CHILDDLG, 1, 1, uiMsg_InitDialogChildDlg},
      {WM_NOTIFY, (LPARAM)&apply, UI_WND_CHILDTAB, 1, 5, uiMsg_Apply},
      {WM_NOTIFY, (LPARAM)&other, UI_WND_ROOT, 0, 0, nullptr},
      {WM_ERASEBKGND, 0, UI_WND_ROOT, 1, 14, nullptr},
      {UI_MSG_ALLCONST, 0, UI_WND_CHILDDLG, 1, 24, uiMsg_DisplayConstMsg},
      {WM_TIMER, 0, UI_WND_ROOT, 0, 0, nullptr},
      {WM_COMMAND, 0, 2, 0, 0, nullptr},
  };
  for (auto& c : cases) {
    // Start values that no expected result uses, so an output the lookup failed to write would
    // show up.
    UiMsgFnc handler = reinterpret_cast<UiMsgFnc>(1);
    WORD slot = 99;
    ASSERT_EQ(uiMsg_GetMsgFncTemplete(c.message, 0, c.lParam, c.kind, &handler, &slot), c.found) << c.message;
    if (!c.found) continue;
    EXPECT_EQ(slot, c.slot) << c.message;
    EXPECT_EQ(handler, c.handler) << c.message;
  }
  UiMsgFnc handler = uiMsg_Help;
  // The handler is exchanged only where both slot numbers agree. With 6 and 6 uiMsg_GetDlgNo
  // replaces uiMsg_Help; with 7 and 6 the call still returns 1 but changes nothing. Slot 25, one
  // past the 24 found above, and a null handler pointer both give 0.
  EXPECT_EQ(uiMsg_ReplaceMsgFnc(uiMsg_GetDlgNo, 6, &handler, 6), 1);
  EXPECT_EQ(handler, uiMsg_GetDlgNo);
  EXPECT_EQ(uiMsg_ReplaceMsgFnc(uiMsg_Help, 7, &handler, 6), 1);
  EXPECT_EQ(handler, uiMsg_GetDlgNo);
  EXPECT_EQ(uiMsg_ReplaceMsgFnc(uiMsg_Help, 25, &handler, 6), 0);
  EXPECT_EQ(uiMsg_ReplaceMsgFnc(uiMsg_Help, 6, nullptr, 6), 0);
  EXPECT_EQ(uiMsg_CallMsgFnc(nullptr, WM_COMMAND, 0, 0, 0, UI_WND_ROOT, nullptr), 0);
}

TEST_F(EngineTest, AChildDialogIsActiveAfterItsInitialisation) {
  HWND dlg = open();
  using P = std::pair<INT, UINT>;
  EXPECT_EQ(seen(), (std::vector<P>{{0, WM_INITDIALOG},
                                    {1, WM_INITDIALOG},
                                    {2, WM_INITDIALOG},
                                    {0, (UINT)PSN_SETACTIVE},
                                    {1, (UINT)PSN_SETACTIVE},
                                    {2, (UINT)PSN_SETACTIVE}}));
  EXPECT_EQ(uiTabGetUiLParamTblPtr(dlg), table_);
  EXPECT_EQ(ui_.iDspDlgNo, 20);
  EXPECT_EQ(ui_.dwAllConstCheckDone, 1u);
  EXPECT_EQ(uiTab_GetNowFuncID(dlg, &kRows[0]), 7);

  // A click on the edit goes to its row; its update reaches every control.
  gSeen.clear();
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_TAL_USER, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDC_TAL_USER));
  // One entry for the click, which goes to its own row only, and three for the update, one for
  // each row.
  ASSERT_EQ(gSeen.size(), 4u);
  EXPECT_EQ(gSeen[0].row, 2);
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(gSeen[i].message, (UINT)UI_MSG_UPDATE);
    EXPECT_EQ(gSeen[i].firstChanged, 7);
  }
  // Item heights, the dialog number.
  MEASUREITEMSTRUCT item{};
  SendMessageW(dlg, WM_MEASUREITEM, 0, (LPARAM)&item);
  EXPECT_EQ(item.itemHeight, 15u);
  // The answer comes back through the pointer in lParam; -1 is no dialog number, so an unanswered
  // message would be noticed.
  INT number = -1;
  SendMessageW(dlg, UI_MSG_GETDLGNO, 0, (LPARAM)&number);
  EXPECT_EQ(number, 20);

  // Apply releases the tables and marks the dialog for rebuilding; the next
  // activation builds them again.
  gSeen.clear();
  // In PSN_APPLY an lParam of 1 stands for the OK button, 0 for Apply.
  PSHNOTIFY apply{{dlg, 0, (UINT)PSN_APPLY}, 1};
  SendMessageW(dlg, WM_NOTIFY, 0, (LPARAM)&apply);
  EXPECT_EQ(seen(), (std::vector<P>{{0, (UINT)PSN_APPLY}, {1, (UINT)PSN_APPLY}, {2, (UINT)PSN_APPLY}}));
  EXPECT_EQ(uiTabGetCtlDspDataState(dlg, &kRows[0]), nullptr);
  EXPECT_EQ(uiGetControlInfoByDlgNo(dlg, 20)->dwRebuild, 1u);
  // Set together with dwRebuild by Apply; the activation below takes both back to 0.
  EXPECT_EQ(ui_.dwEndCopy, 1u);
  NMHDR active{dlg, 0, (UINT)PSN_SETACTIVE};
  SendMessageW(dlg, WM_NOTIFY, 0, (LPARAM)&active);
  EXPECT_NE(uiTabGetCtlDspDataState(dlg, &kRows[0]), nullptr);
  EXPECT_EQ(uiGetControlInfoByDlgNo(dlg, 20)->dwRebuild, 0u);
  EXPECT_EQ(ui_.dwEndCopy, 0u);
  close(dlg);
}

TEST_F(EngineTest, HelpOnlyForControlsOfTheHelpPairs) {
  // 15 characters and the terminating null make the 16 copied.
  memcpy(ui_.szHelpFile, u"C:\\Drv\\ombr.hlp", 16 * sizeof(WCHAR));
  HWND dlg = open();
  plat_ClearDesktopLogs();
  // Both controls ask for help, but only IDC_TAL_USER has a pair. With the page's own request that
  // makes two log entries out of three requests.
  for (INT id : {IDC_TAL_PASS, IDC_TAL_USER}) {
    HELPINFO help{};
    help.cbSize = sizeof help;
    help.hItemHandle = GetDlgItem(dlg, id);
    SendMessageW(dlg, WM_HELP, 0, (LPARAM)&help);
  }
  NMHDR page{dlg, 0, (UINT)PSN_HELP};
  SendMessageW(dlg, WM_NOTIFY, 0, (LPARAM)&page);
  auto log = plat_HelpLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].command, (UINT)HELP_WM_HELP);
  EXPECT_EQ(log[0].window, GetDlgItem(dlg, IDC_TAL_USER));
  EXPECT_EQ(log[1].command, (UINT)HELP_CONTEXT);
  EXPECT_EQ(log[1].data, 1990u);
  close(dlg);
}

}  // namespace
