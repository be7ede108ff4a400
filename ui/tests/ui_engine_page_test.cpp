// The page lifecycle driven through a root page's dialog procedure with real
// window messages on the monochrome model: a stored change and the display
// update it causes, Apply and Cancel with the sheet result, a refused leave,
// and the dim-out without permission.
#include <gtest/gtest.h>

#include <vector>

#include "page_data_fixture.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "ui_engine.h"
#include "ui_update.h"

namespace {

struct Seen {
  UINT message;
  UINT code;  // WM_NOTIFY: the notification
  LPARAM lParam;
  std::vector<WORD> changed;  // 2524: the list
};
std::vector<Seen> gSeen;
INT gKillAnswer = 0;

INT record(MsgInfo*, UINT message, WPARAM, LPARAM lParam, const ControlTbl*, LPVOID) {
  Seen s{message, message == WM_NOTIFY && lParam ? ((NMHDR*)lParam)->code : 0, lParam, {}};
  if (message == UI_MSG_UPDATE)
    for (auto* id = (const WORD*)lParam; id && *id; ++id) s.changed.push_back(*id);
  gSeen.push_back(s);
  return message == WM_NOTIFY && s.code == PSN_KILLACTIVE ? gKillAnswer : 0;
}

// The orientation combo box stores landscape when its selection changes
// and asks for a display update.
INT gStoreResult = 0;
INT orientation(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl* row, LPVOID) {
  if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  WORD* changed = nullptr;
  DWORD_PTR landscape = 2;
  gStoreResult =
      uiSetRightData(msg, nullptr, uiGetNowDmData(uiGetDlgHWnd(msg), row), nullptr, &landscape, &changed);
  if (gStoreResult == 1) uiSetUpDateMsgInfo(msg, 1, changed, row);
  return 0;
}

const DspInfo kOrientation[] = {{7, 3}};
const DspInfo kCopies[] = {{12, 3}};
const WORD kKeep = UI_SUBID_KEEP_ENABLED;
const ControlTbl kRows[] = {
    {IDC_TAL_USER, 1, kOrientation, UI_CTL_COMBOBOX, orientation, nullptr, IDC_TAL_USER_LABEL, UI_ID_NONE,
     nullptr},
    {IDC_TAL_ACCOUNT, 1, kCopies, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, &kKeep},
    {UI_ID_NONE, 0, nullptr, 0, record, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
const DWORD kHelpPairs[] = {IDC_TAL_USER, 777, 0, 0};
const INT kDimOut[] = {IDC_TAL_PASS, UI_ID_NONE};
ControlInfo gInfo{kRows, 3, 4321, kHelpPairs, kDimOut, 0};
WndInfo gPage{0, &gInfo, nullptr};
WndInfo* const gList[] = {&gPage};

INT_PTR CALLBACK rootProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uitest::engineDispatch(w, m, wp, lp, 0, UI_WND_ROOT);
}

// The sheet frame: counts the pages' PSM_CHANGED.
int gChanged = 0;
INT_PTR CALLBACK frameProc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == PSM_CHANGED) ++gChanged;
  return message == WM_INITDIALOG;
}

std::vector<LPARAM> gResults;
LONG_PTR CALLBACK comPropSheet(HANDLE, UINT function, LPARAM, LPARAM result) {
  if (function == CPSFUNC_SET_RESULT) gResults.push_back(result);
  return 1;
}

class PageTest : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // Orientation offered as a list.
    useModel({{"name: Orientation\n", "name: Orientation\n    method: 2\n"}}, gList, 1);
    ui_.pfnComPropSheet = comPropSheet;
    gSeen.clear();
    gResults.clear();
    gKillAnswer = 0;
    gChanged = 0;
    gStoreResult = 0;
    plat_ClearDesktopLogs();
  }
  HINSTANCE res() { return resource_get_hInstance(); }
  LParamTbl* newTable() {
    SettingData s{rec_.dm(), rec_.pd()};
    LParamTbl* table = uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
    EXPECT_TRUE(table);
    return table;
  }
  // A root page inside a frame, as the sheet makes it.
  HWND rootPage() {
    page_.lParam = (LPARAM)newTable();
    HWND page = CreateDialogParamW(res(), MAKEINTRESOURCEW(IDD_TALLISK), frame(), rootProc, (LPARAM)&page_);
    EXPECT_TRUE(page);
    dialogs_.insert(dialogs_.begin(), page);
    return page;
  }
  HWND frame() {
    if (!frame_) {
      frame_ = CreateDialogParamW(res(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr, frameProc, 0);
      dialogs_.push_back(frame_);
    }
    return frame_;
  }
  static LRESULT notify(HWND page, UINT code, LPARAM lParam = 0) {
    PSHNOTIFY n{{GetParent(page), 0, code}, lParam};
    return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
  }
  size_t count(UINT message, UINT code = 0) {
    size_t n = 0;
    for (auto& s : gSeen) n += s.message == message && s.code == code;
    return n;
  }
  DWORD work(HWND page, WORD id) {
    LParamTbl* t = uiTabGetUiLParamTblPtr(page);
    return value(t->work.pDevmode, t->work.pPrinterData, id);
  }
  PROPSHEETPAGEW page_{};
  HWND frame_ = nullptr;
};

TEST_F(PageTest, AChangeIsStoredShownAndAppliedOnce) {
  HWND page = rootPage();
  ASSERT_EQ(uiTabGetUiLParamTblPtr(page), (LParamTbl*)page_.lParam);
  EXPECT_EQ(((LParamTbl*)page_.lParam)->hWndOwner, frame());
  EXPECT_EQ(count(WM_INITDIALOG), 1u);
  notify(page, PSN_SETACTIVE);
  EXPECT_EQ(count(WM_NOTIFY, PSN_SETACTIVE), 1u);
  EXPECT_EQ(ui_.iDspDlgNo, 0);
  WCHAR title[64] = {};
  GetDlgItemTextW(page, IDC_TAL_USER_LABEL, title, 64);
  EXPECT_EQ(std::u16string(title), u"Orientation:");
  DWORD paper = work(page, 8);

  // The combo box's change: stored, then every row hears 2524 with the list.
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_TAL_USER, CBN_SELCHANGE),
               (LPARAM)GetDlgItem(page, IDC_TAL_USER));
  EXPECT_EQ(gStoreResult, 1);
  EXPECT_EQ(work(page, 7), 2u);
  EXPECT_EQ(value(rec_.dm(), rec_.pd(), 7), 1u);  // the caller's settings wait for Apply
  ASSERT_EQ(count(UI_MSG_UPDATE), 1u);
  EXPECT_EQ(gSeen.back().changed.at(0), 7);
  EXPECT_EQ(gChanged, 1);  // the sheet's Apply button lights up
  EXPECT_EQ(ui_.dwChangeBusy, 0u);
  // The same value again stores nothing and updates nothing.
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_TAL_USER, CBN_SELCHANGE), 0);
  EXPECT_EQ(gStoreResult, 3);
  EXPECT_EQ(count(UI_MSG_UPDATE), 1u);

  // Apply: one OK to the sheet, even when a second page hears it too.
  EXPECT_EQ(notify(page, PSN_APPLY, 0), PSNRET_NOERROR);
  EXPECT_EQ(notify(page, PSN_APPLY, 0), PSNRET_NOERROR);
  EXPECT_EQ(gResults, std::vector<LPARAM>{CPSUI_OK});
  EXPECT_EQ(ui_.dwApplied, 1u);
  EXPECT_EQ(uiGetControlInfoByDlgNo(page, 0)->dwRebuild, 1u);
  LParamTbl* table = uiTabGetUiLParamTblPtr(page);
  ASSERT_TRUE(uiSetDat_IsExistSettingData(&table->applied));
  EXPECT_EQ(value(table->applied.pDevmode, table->applied.pPrinterData, 7), 2u);

  // Back on the page: tables rebuilt, the paper as before the hand-over.
  notify(page, PSN_SETACTIVE);
  EXPECT_EQ(uiGetControlInfoByDlgNo(page, 0)->dwRebuild, 0u);
  EXPECT_EQ(work(page, 8), paper);
  EXPECT_TRUE(uiTab_GetNowFuncID(page, &kRows[0]) == 7);
  // Cancel after Apply: the applied settings come back, the sheet ends OK.
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_TAL_USER, CBN_SELCHANGE), 0);
  notify(page, PSN_RESET);
  EXPECT_EQ(work(page, 7), 2u);
  EXPECT_EQ((std::vector<LPARAM>{CPSUI_OK, CPSUI_OK}), gResults);
  EXPECT_EQ(count(UI_MSG_RESTORE), 1u);
  EXPECT_EQ(count(WM_NOTIFY, PSN_RESET), 1u);
}

TEST_F(PageTest, ARefusedLeaveKeepsThePageAndItsUnit) {
  HWND page = rootPage();
  notify(page, PSN_SETACTIVE);
  uiData_SetDspUnit(&ui_, UI_UNIT_INCH);
  gKillAnswer = 1;
  EXPECT_NE(notify(page, PSN_KILLACTIVE), 0);
  EXPECT_EQ(count(WM_NOTIFY, PSN_SETACTIVE), 2u);  // refreshed in place
  EXPECT_EQ(uiData_GetDspUnit(&ui_), UI_UNIT_INCH);
  gKillAnswer = 0;
  EXPECT_EQ(notify(page, PSN_KILLACTIVE), 0);
  EXPECT_EQ(count(WM_NOTIFY, PSN_SETACTIVE), 2u);
  // An ordinary activation starts with the default unit.
  notify(page, PSN_SETACTIVE);
  EXPECT_EQ(uiData_GetDspUnit(&ui_), UI_UNIT_MM);
  notify(page, PSN_RESET);
  EXPECT_TRUE(gResults.empty());  // nothing was applied
}

TEST_F(PageTest, WithoutPermissionOnlyMarkedControlsStayEnabled) {
  ui_.dwPermission = 0;
  HWND page = rootPage();
  HWND defaultButton = CreateWindowExW(0, u"BUTTON", u"Default", WS_CHILD | WS_VISIBLE, 0, 0, 40, 12, page,
                                       (HMENU)(INT_PTR)1090, nullptr, nullptr);
  ASSERT_TRUE(defaultButton);
  notify(page, PSN_SETACTIVE);
  struct {
    int id;
    bool enabled;
  } cases[] = {{1092, true},          {IDCANCEL, true},      {1341, true},           {1090, false},
               {IDC_TAL_USER, false}, {IDC_TAL_PASS, false}, {IDC_TAL_ACCOUNT, true}};
  for (auto& c : cases) EXPECT_EQ(!!IsWindowEnabled(GetDlgItem(page, c.id)), c.enabled) << c.id;
  notify(page, PSN_RESET);
}

TEST_F(PageTest, TheSheetKeepsARefusingPageAndEndsWithOkAfterApply) {
  LParamTbl* table = newTable();
  PROPSHEETPAGEW pages[2] = {};
  for (auto& p : pages) {
    p.dwSize = PLAT_PROPSHEETPAGEW_SIZE;
    p.hInstance = res();
    p.pszTemplate = MAKEINTRESOURCEW(IDD_TALLISK);
    p.pfnDlgProc = rootProc;
    p.lParam = (LPARAM)table;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = PLAT_PROPSHEETHEADERW_SIZE;
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.nPages = 2;
  header.ppsp = pages;
  bool ran = false;
  plat_SetModalHandler([&](const PlatModal& modal) {
    if (modal.kind != PLAT_MODAL_SHEET) return;
    ran = true;
    HWND sheet = modal.window;
    HWND page = plat_SheetPage(sheet, 0);
    ASSERT_TRUE(page);
    gKillAnswer = 1;
    EXPECT_FALSE(plat_SheetSelectPage(sheet, 1));
    EXPECT_EQ(plat_SheetCurrentPage(sheet), 0);
    gKillAnswer = 0;
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_TAL_USER, CBN_SELCHANGE), 0);
    EXPECT_EQ(gStoreResult, 1);
    // The change lit the Apply button.
    EXPECT_TRUE(plat_Click(GetDlgItem(sheet, PLAT_ID_APPLY_NOW)));
    EXPECT_EQ(gResults, std::vector<LPARAM>{CPSUI_OK});
    EXPECT_TRUE(plat_Click(GetDlgItem(sheet, IDCANCEL)));
  });
  EXPECT_EQ(PropertySheetW(&header), 1);
  plat_SetModalHandler(nullptr);
  EXPECT_TRUE(ran);
  // Cancel went back to the applied settings and still reported OK.
  EXPECT_EQ((std::vector<LPARAM>{CPSUI_OK, CPSUI_OK}), gResults);
  EXPECT_EQ(value(table->work.pDevmode, table->work.pPrinterData, 7), 2u);
  uiLParamDeleteLParamTbl(&table);
}

TEST_F(PageTest, TheWholeSettingsMessagesShowOnceAfterTheFirstPage) {
  rec_.set(8, 8);  // a form of the system that is no paper of this model: solved to A4
  plat_ClearMessageBoxes();
  HWND page = rootPage();
  EXPECT_TRUE(plat_MessageBoxLog().empty());  // not before the page is up
  plat_PumpMessages();
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].text.find(u"A4"), std::u16string::npos);
  EXPECT_EQ(ui_.pAllConstCheck, nullptr);
  // A second page of the sheet shows nothing again.
  HWND second = rootPage();
  plat_PumpMessages();
  EXPECT_EQ(plat_MessageBoxLog().size(), 1u);
  notify(page, PSN_RESET);
  notify(second, PSN_RESET);
}

}  // namespace
