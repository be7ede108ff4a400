// The full-scale printing page of the margin sheet on the colour model: the
// page opened through its dialog
// procedure in a frame, driven by typing, stepping and clicking, and applied;
// the margins are read back from the printer's margin stores.
#include "dlg_fullscale.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/holders.h"
#include "ddd/ddd.h"
#include "page_data_fixture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "ui_docprop.h"
#include "ui_engine.h"
#include "ui_tabdef.h"
#include "ui_update.h"
#include "ui_usersel.h"
#include "userstore/userstore.h"

namespace {

constexpr WORD kOrientation = 7, kPaper = 8, kPrintArea = 0x17F, kUse = 0x183, kUserFirst = 0x1CF,
               kShown = 0x720, kLeft = 0x721, kUserWidth0 = 5889;
constexpr int kCheck = 1658, kList = 1361, kMm = 1674, kInch = 1690, kDefault = 1090;
// Edits and spins in side order: left, top, right, bottom.
constexpr int kEdits[4] = {1666, 1676, 1681, 1686};
constexpr int kSpins[4] = {1667, 1677, 1682, 1687};
constexpr WORD kA3 = 8, kA4 = 9, kB4 = 12, kUser1 = 262;

class FullScalePage : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    list_[0] = uiWndInfoByDlgNo[UI_FULLSCALE_DLGNO];
    useColourModel({}, list_, 1);
    ui_.wSheetKind = UI_SHEETKIND_DOCUMENT;
    prepareStores();
  }
  void TearDown() override {
    closePages();
    local_FreeImageableAreaInfo(&ui_);
    startup_SetBuild(STARTUP_BUILD_2000);
    SheetTest::TearDown();
  }
  // Leaves every page with Cancel and frees its table.
  void closePages() {
    for (HWND dlg : dialogs_) {
      LParamTbl* t = uiTabGetUiLParamTblPtr(dlg);
      if (t && GetParent(dlg)) notify(dlg, PSN_RESET);
      DestroyWindow(dlg);
      uiLParamDeleteLParamTbl(&t);
    }
    dialogs_.clear();
  }
  // The user's margin store of the printer needs the printer's identity.
  void prepareStores() {
    LPWSTR raw = nullptr;
    ASSERT_EQ(ddd_GetRegistry(h_->pPrimary, 0, &raw), DDD_SUCCESS);
    base_ = raw;
    GlobalFree(raw);
    BYTE id[16] = {};
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &admin, &all));
    EXPECT_EQ(EnsurePRNID(admin, id), 1);
    ClosePrinter(admin);
    plat_ClearMessageBoxes();
  }
  // The page in a frame below `owner`, activated.
  HWND page(HWND owner = nullptr) {
    HWND p = keepPage(sheetPage_, frame_, 2440, uiDlgFullScalePrinting, uitest::plainProc, owner);
    notify(p, PSN_SETACTIVE);
    return p;
  }
  static LRESULT notify(HWND p, UINT code, LPARAM ok = 1) {
    PSHNOTIFY n{{GetParent(p), 0, code}, ok};
    return SendMessageW(p, WM_NOTIFY, 0, (LPARAM)&n);
  }
  // Apply: the page's answer and whether it let the sheet close.
  bool apply(HWND p) {
    SetWindowLongPtrW(p, DWLP_MSGRESULT, 0);
    notify(p, PSN_APPLY);
    return GetWindowLongPtrW(p, DWLP_MSGRESULT) != PSNRET_INVALID_NOCHANGEPAGE;
  }
  LParamTbl* table(HWND p) { return uiTabGetUiLParamTblPtr(p); }
  DWORD work(HWND p, WORD id) { return value(table(p)->work.pDevmode, table(p)->work.pPrinterData, id); }
  void setSetting(WORD id, DWORD v) { uitest::setSetting(rec_.dm(), rec_.pd(), id, v); }
  static std::u16string text(HWND p, int id) {
    WCHAR buf[256] = {};
    GetDlgItemTextW(p, id, buf, 256);
    return buf;
  }
  static bool readOnly(HWND p, int id) {
    return (GetWindowLongW(GetDlgItem(p, id), GWL_STYLE) & ES_READONLY) != 0;
  }
  // Types into an edit and moves the focus on, as a user leaving it does.
  static void type(HWND p, int id, const std::u16string& s) {
    ASSERT_TRUE(plat_Type(GetDlgItem(p, id), s, TRUE));
    SetFocus(GetDlgItem(p, kList));
  }
  static std::vector<std::u16string> messages() { return uitest::messageBoxTexts(); }
  std::u16string resourceString(UINT id) {
    WCHAR buf[512] = {};
    LoadStringW(resource_get_hInstance(), id, buf, 512);
    return buf;
  }
  // A paper's margins in the user's store, in the page's side order.
  bool userMargins(WORD paper, LONG side[4], WORD orientation = 1) {
    LONG ui[4] = {};
    if (PpMgn_GetUiMargin(printer_, paper, ui, base_.c_str(), orientation) != PPMGN_OK) return false;
    uiFll_StoreToSide(ui, side);
    return true;
  }
  void storeUserMargins(WORD paper, const LONG side[4]) {
    LONG store[4];
    uiFll_SideToStore(side, store);
    ASSERT_EQ(PpMgn_SetUiMargin(printer_, paper, store, base_.c_str(), 1), PPMGN_OK);
  }
  static void expectSides(const LONG* got, std::vector<LONG> want, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << what << " side " << i;
  }
  void writePicture(HWND p, const char* name) {
    const std::string dir = ombrtest::buildDir() + "/test-pictures";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(plat_WriteWindowPicture(p, (dir + "/" + name).c_str()));
  }

  WndInfo* list_[1] = {};
  PROPSHEETPAGEW sheetPage_{};
  HWND frame_ = nullptr;
  std::u16string base_;
};

TEST(FullScaleSides, StoreOrderAndSettingsMapToSides) {
  const LONG store[4] = {1, 2, 3, 4};  // top, bottom, right, left
  LONG side[4] = {}, back[4] = {};
  uiFll_StoreToSide(store, side);
  EXPECT_EQ(side[0], 4);  // left
  EXPECT_EQ(side[1], 1);  // top
  EXPECT_EQ(side[2], 3);  // right
  EXPECT_EQ(side[3], 2);  // bottom
  uiFll_SideToStore(side, back);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], store[i]);
  EXPECT_EQ(FuncIDtoSide(0x721), 0);
  EXPECT_EQ(FuncIDtoSide(0x723), 1);
  EXPECT_EQ(FuncIDtoSide(0x722), 2);
  EXPECT_EQ(FuncIDtoSide(0x724), 3);
  EXPECT_EQ(FuncIDtoSide(0x720), -1);
}

TEST_F(FullScalePage, DeviceMarginsFollowTheOrientationSlots) {
  // The model's papers have both default-margin slots at {42, 42}; a
  // variant with four different values shows which slot feeds which side.
  local_FreeImageableAreaInfo(&ui_);
  dddqtest::Edits edits = {
      {"name: A4,     size: \\[2100, 2970\\], imageable: \\[2016, 2886\\], margins: \\[\\[42, 42\\], \\[42, "
       "42\\]\\]",
       "name: A4,     size: [2100, 2970], imageable: [2016, 2886], margins: [[11, 12], [21, 22]]"}};
  CdddHandle* variant = open(install("C35V", "ombrc35.ddd", {compile("ombrc35", edits) + "/ombrc35.ddd"}));
  ASSERT_TRUE(variant);
  struct Case {
    WORD orientation;
    std::vector<LONG> sides;  // left, top, right, bottom
  } cases[] = {{1, {11, 22, 21, 12}}, {2, {12, 11, 22, 21}}};
  for (const Case& c : cases) {
    ImageableAreaInfo info{};
    ASSERT_EQ(local_GetDefaultMarginFromDDD(variant, c.orientation, &info), 1);
    const PaperMargin* a4 = nullptr;
    for (WORD i = 0; i < info.wDddCount; ++i)
      if (info.pDddMargin[i].wPaperID == kA4) a4 = &info.pDddMargin[i];
    ASSERT_TRUE(a4);
    expectSides(a4->lMargin, c.sides, c.orientation == 1 ? "portrait" : "landscape");
    GlobalFree(info.pDddMargin);
  }
  ImageableAreaInfo info{};
  EXPECT_EQ(local_GetDefaultMarginFromDDD(variant, 3, &info), 0);
  EXPECT_EQ(info.pDddMargin, nullptr);
}

TEST_F(FullScalePage, WithPaperMarginsOffTheEditsShowTheDeviceMarginsReadOnly) {
  const LONG stored[4] = {100, 110, 120, 130};
  storeUserMargins(kA4, stored);
  setSetting(kUserFirst, 1);
  struct Case {
    DWORD use, area;
    const char16_t* left;
    bool readOnly;
  } cases[] = {{0, 0, u"4.2", true}, {0, 1, u"0.0", true}, {1, 0, u"10.0", false}, {1, 1, u"10.0", false}};
  for (const Case& c : cases) {
    setSetting(kUse, c.use);
    setSetting(kPrintArea, c.area);
    HWND p = page();
    // The page opens on the document's paper.
    EXPECT_EQ(work(p, kShown), kA4);
    PlatControlState list;
    ASSERT_TRUE(plat_GetControlState(GetDlgItem(p, kList), &list));
    ASSERT_EQ(list.lines.size(), 5u);
    EXPECT_EQ(list.selection, 1);
    EXPECT_EQ(text(p, kEdits[0]), c.left) << c.use << " " << c.area;
    for (int side = 0; side < 4; ++side) {
      EXPECT_EQ(readOnly(p, kEdits[side]), c.readOnly) << side;
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, kEdits[side])));
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(p, kSpins[side])) != 0, !c.readOnly) << side;
    }
    if (c.use == 1) {
      EXPECT_EQ(text(p, kEdits[1]), u"11.0");
      EXPECT_EQ(text(p, kEdits[2]), u"12.0");
      EXPECT_EQ(text(p, kEdits[3]), u"13.0");
    }
    // A read-only edit holds nothing to check when the page is left.
    plat_ClearMessageBoxes();
    notify(p, PSN_KILLACTIVE);
    EXPECT_TRUE(messages().empty());
  }
}

TEST_F(FullScalePage, ClickingPaperMarginsOnAndChoosingAPaperShowsItsWorkingMargins) {
  const LONG a3[4] = {50, 60, 70, 80};
  storeUserMargins(kA3, a3);
  setSetting(kUserFirst, 1);
  HWND p = page();
  EXPECT_TRUE(readOnly(p, kEdits[0]));
  EXPECT_EQ(IsDlgButtonChecked(p, kCheck), (UINT)BST_UNCHECKED);
  ASSERT_TRUE(plat_Click(GetDlgItem(p, kCheck)));
  EXPECT_EQ(work(p, kUse), 1u);
  EXPECT_EQ(IsDlgButtonChecked(p, kCheck), (UINT)BST_CHECKED);
  EXPECT_FALSE(readOnly(p, kEdits[0]));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, kSpins[0])));
  // A4 has nothing stored: the built-in margins.
  EXPECT_EQ(text(p, kEdits[0]), u"4.6");
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, kList), 0, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kShown), kA3);
  EXPECT_EQ(text(p, kEdits[0]), u"5.0");
  EXPECT_EQ(text(p, kEdits[3]), u"8.0");
  EXPECT_EQ(work(p, kLeft), 50u);
  // Side pictures follow the orientation.
  EXPECT_EQ(plat_PictureResourceNumber((HICON)SendDlgItemMessageW(p, 1661, STM_GETICON, 0, 0)), 876);
  EXPECT_EQ(plat_PictureResourceNumber((HICON)SendDlgItemMessageW(p, 1664, STM_GETICON, 0, 0)), 880);
  writePicture(p, "full_scale_printing.png");
}

TEST_F(FullScalePage, SidePicturesByOrientation) {
  HWND p = page();
  struct Case {
    DWORD orientation;
    int control, icon;
  } cases[] = {{1, 1661, 876}, {1, 1662, 882}, {1, 1663, 884}, {1, 1664, 880},
               {2, 1661, 900}, {2, 1662, 881}, {2, 1663, 883}, {2, 1664, 879}};
  LParamTbl* t = table(p);
  for (const Case& c : cases) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(kOrientation, t->work.pDevmode, t->work.pPrinterData, &type, &size, &old), 0);
    DWORD v = c.orientation;
    ASSERT_EQ(ddm_SetValue(kOrientation, t->work.pDevmode, t->work.pPrinterData, type, size, &v), 0);
    MsgInfo m = msgOf(p, UI_FULLSCALE_DLGNO);
    INT icon = 0;
    EXPECT_EQ(uiFll_GetSpaceIconID(&m, 0, c.control, &icon), 0);
    EXPECT_EQ(icon, c.icon) << c.orientation << " " << c.control;
  }
  DWORD_PTR old = 0;
  WORD type = 0;
  DWORD size = 0;
  ASSERT_EQ(ddm_GetValue(kOrientation, t->work.pDevmode, t->work.pPrinterData, &type, &size, &old), 0);
  DWORD v = 3;
  ASSERT_EQ(ddm_SetValue(kOrientation, t->work.pDevmode, t->work.pPrinterData, type, size, &v), 0);
  MsgInfo m = msgOf(p, UI_FULLSCALE_DLGNO);
  INT icon = 0;
  EXPECT_EQ(uiFll_GetSpaceIconID(&m, 0, 1661, &icon), 1);
}

TEST_F(FullScalePage, EntriesOutsideTheLimitsOrTheImageableAreaAreRefused) {
  setSetting(kUse, 1);
  // User paper 1 at 90 mm wide: 50 + 45 mm of margins leave nothing.
  setSetting(kUserWidth0, 900);
  HWND p = page();
  ASSERT_FALSE(readOnly(p, kEdits[0]));
  // Below the minimum, above the maximum, unreadable: message 700 with the
  // limits in millimetres with one decimal.
  for (const char16_t* entry : {u"1.0", u"60", u"x"}) {
    plat_ClearMessageBoxes();
    type(p, kEdits[0], entry);
    ASSERT_EQ(messages().size(), 1u) << std::string(entry, entry + 1);
    EXPECT_NE(messages()[0].find(u"Left margin"), std::u16string::npos);
    EXPECT_NE(messages()[0].find(u"4.2"), std::u16string::npos);
    EXPECT_NE(messages()[0].find(u"50.0"), std::u16string::npos);
    EXPECT_EQ(text(p, kEdits[0]), u"4.6");
    EXPECT_EQ(GetFocus(), GetDlgItem(p, kEdits[0]));
  }
  // Inches: two decimals.
  ASSERT_TRUE(plat_Click(GetDlgItem(p, kInch)));
  EXPECT_EQ(text(p, kEdits[0]), u"0.18");
  EXPECT_EQ(text(p, 1668), resourceString(461));
  plat_ClearMessageBoxes();
  type(p, kEdits[0], u"0.10");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find(u"0.17"), std::u16string::npos);
  EXPECT_NE(messages()[0].find(u"1.97"), std::u16string::npos);
  ASSERT_TRUE(plat_Click(GetDlgItem(p, kMm)));
  EXPECT_EQ(text(p, 1668), resourceString(460));
  // Accepted: stored in the working margins and the setting.
  plat_ClearMessageBoxes();
  type(p, kEdits[0], u"12.5");
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(work(p, kLeft), 125u);
  EXPECT_EQ(text(p, kEdits[0]), u"12.5");

  // The user paper: left 50 mm, then right 45 mm leaves no width (727).
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, kList), 4, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kShown), kUser1);
  type(p, kEdits[0], u"50");
  EXPECT_TRUE(messages().empty());
  type(p, kEdits[2], u"45");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], resourceString(IDS_FLL_NO_AREA));
  EXPECT_EQ(text(p, kEdits[2]), u"4.6");
  // Leaving the page keeps it while an entry is refused.
  plat_Type(GetDlgItem(p, kEdits[2]), u"45", TRUE);
  plat_ClearMessageBoxes();
  notify(p, PSN_KILLACTIVE);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(text(p, kEdits[2]), u"4.6");
  // Shown again, the page is on the document's paper.
  notify(p, PSN_SETACTIVE);
  EXPECT_EQ(work(p, kShown), kA4);
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, kList), 4, PLAT_DROPDOWN_KEEP));
  // A spin step that leaves no area is refused with 727 too.
  plat_ClearMessageBoxes();
  type(p, kEdits[2], u"35.0");
  EXPECT_TRUE(messages().empty());
  for (int i = 0; i < 60 && messages().empty(); ++i) ASSERT_TRUE(plat_Spin(GetDlgItem(p, kSpins[2]), 1));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], resourceString(IDS_FLL_NO_AREA));
  EXPECT_EQ(text(p, kEdits[2]), u"39.9");
  // Back on A4 the left margin kept its entry.
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, kList), 1, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(text(p, kEdits[0]), u"12.5");
  writePicture(p, "full_scale_printing_refused.png");
}

TEST_F(FullScalePage, ApplyStoresTheUsersMarginsAndDefaultDeletesFirst) {
  const LONG b4[4] = {90, 91, 92, 93};
  storeUserMargins(kB4, b4);  // a paper the page does not list
  setSetting(kUse, 1);
  setSetting(kUserFirst, 0);
  HWND p = page();
  type(p, kEdits[0], u"12.5");
  type(p, kEdits[1], u"7");
  ASSERT_TRUE(apply(p));
  LONG got[4] = {};
  ASSERT_TRUE(userMargins(kA4, got));
  expectSides(got, {125, 70, 46, 46}, "A4");
  ASSERT_TRUE(userMargins(kA3, got));
  expectSides(got, {46, 46, 46, 46}, "A3");
  ASSERT_TRUE(userMargins(kB4, got));  // nothing deleted without Default
  EXPECT_EQ(work(p, kUserFirst), 1u);

  // Default, then Apply: the user's margins are deleted before the defaults
  // are stored.
  setSetting(kUserFirst, 1);
  HWND q = page();
  EXPECT_EQ(text(q, kEdits[0]), u"12.5");
  ASSERT_TRUE(plat_Click(GetDlgItem(q, kDefault)));
  EXPECT_EQ(work(q, kUse), 0u);  // the device default of the check box
  ASSERT_TRUE(plat_Click(GetDlgItem(q, kCheck)));
  EXPECT_EQ(text(q, kEdits[0]), u"4.6");
  ASSERT_TRUE(apply(q));
  EXPECT_FALSE(userMargins(kB4, got));
  ASSERT_TRUE(userMargins(kA4, got));
  expectSides(got, {46, 46, 46, 46}, "A4 after Default");
}

TEST_F(FullScalePage, WithPaperMarginsOffApplyStoresNothing) {
  const LONG b4[4] = {90, 91, 92, 93};
  storeUserMargins(kB4, b4);
  HWND p = page();
  ASSERT_TRUE(apply(p));
  LONG got[4] = {};
  EXPECT_FALSE(userMargins(kA4, got));
  EXPECT_TRUE(userMargins(kB4, got));
  EXPECT_EQ(work(p, kUserFirst), 0u);
}

TEST_F(FullScalePage, TheShellsPreferencesStoreTheAdministratorSetAndClearUserFirst) {
  WCHAR resources[MAX_PATH + 1] = {};
  ASSERT_TRUE(GetModuleFileNameW(resource_get_hInstance(), resources, MAX_PATH + 1));
  CreateDirectoryW(u"C:\\Windows", nullptr);
  CreateDirectoryW(u"C:\\Windows\\system32", nullptr);
  ASSERT_TRUE(CopyFileW(resources, u"C:\\Windows\\system32\\SHELL32.dll", FALSE));
  HMODULE shell = LoadLibraryExW(u"C:\\Windows\\system32\\SHELL32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(shell);
  HWND top = plat_CreateWindow(nullptr, shell);
  HWND below = plat_CreateWindow(top, nullptr);
  SetWindowTextW(below, u"Printing Preferences");
  setSetting(kUse, 1);
  setSetting(kUserFirst, 1);
  // The shell's preferences of an administrator may write the printer's data.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &admin, &all));
  ui_.hPrinter = admin;
  HWND p = page(below);
  ASSERT_EQ(GetDocuPropTypeWin2K(p), UI_OPENER_SHELL);
  type(p, kEdits[0], u"20");
  ASSERT_TRUE(apply(p));
  EXPECT_EQ(work(p, kUserFirst), 0u);
  LONG got[4] = {};
  EXPECT_FALSE(userMargins(kA4, got));
  PpMgnDefaultSetting* set = PpMgn_DefaultSetting_Init(printer_);
  ASSERT_TRUE(set);
  LONG ui[4] = {};
  EXPECT_EQ(PpMgn_DefaultSetting_GetUiMargin(printer_, kA4, ui, set, 1), PPMGN_OK);
  uiFll_StoreToSide(ui, got);
  expectSides(got, {200, 46, 46, 46}, "administrator A4");
  PpMgn_DefaultSetting_End(set);
  // A document without user margins first reads the administrator's set.
  setSetting(kUserFirst, 0);
  HWND q = page(below);
  EXPECT_EQ(text(q, kEdits[0]), u"20.0");
  closePages();
  DestroyWindow(top);
  FreeLibrary(shell);
  ui_.hPrinter = printer_;
  ClosePrinter(admin);
}

TEST_F(FullScalePage, TheNt4BuildClearsAndStoresTheUsersMarginsOnly) {
  startup_SetBuild(STARTUP_BUILD_NT4);
  const LONG b4[4] = {90, 91, 92, 93};
  storeUserMargins(kB4, b4);
  setSetting(kUse, 1);
  setSetting(kUserFirst, 0);
  HWND p = page();
  type(p, kEdits[0], u"15");
  ASSERT_TRUE(apply(p));
  LONG got[4] = {};
  ASSERT_TRUE(userMargins(kA4, got));
  expectSides(got, {150, 46, 46, 46}, "A4");
  EXPECT_FALSE(userMargins(kB4, got));  // cleared before all papers were stored
  EXPECT_EQ(work(p, kUserFirst), 0u);   // never written there
  PpMgnDefaultSetting* set = PpMgn_DefaultSetting_Init(printer_);
  LONG ui[4] = {};
  EXPECT_NE(PpMgn_DefaultSetting_GetUiMargin(printer_, kA4, ui, set, 1), PPMGN_OK);
  PpMgn_DefaultSetting_End(set);
}

// The Output page's margin button opens the margin sheet; its full-scale
// page stores the margins the user typed when the sheet closes with OK.
class MarginSheetFromOutput : public FullScalePage {
 protected:
  void SetUp() override {
    uitest::SheetTest::SetUp();
    for (int i = 0; i < 5; ++i) pages_[i] = uiWndInfoByDlgNo[kPages[i]];
    useColourModel({}, pages_, 5);
    ui_.wSheetKind = UI_SHEETKIND_DOCUMENT;
    prepareStores();
  }
  void TearDown() override {
    plat_SetModalHandler(nullptr);
    closePages();
    uiFreeToolTip(&ui_);
    FullScalePage::TearDown();
  }
  // The Output page in a frame, activated.
  HWND output() {
    HWND p = keepPage(sheetPage_, frame_, 521, uiDlgOutput);
    notify(p, PSN_SETACTIVE);
    return p;
  }
  static constexpr int kPages[5] = {1, 14, 29, 28, 34};
  WndInfo* pages_[5] = {};
};

TEST_F(MarginSheetFromOutput, FullScaleMarginsForA4ReachTheUsersStore) {
  HWND p = output();
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(p, 1354)));
  int sheets = 0;
  std::u16string shownLeft;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    ++sheets;
    // The print-position page, once visited, lets the sheet go on and close.
    ASSERT_TRUE(plat_SheetSelectPage(m.window, 1));
    HWND position = plat_SheetPage(m.window, 1);
    EXPECT_EQ(plat_DialogTemplate(position), 2770);
    EXPECT_EQ(text(position, 2774), u"0.0");
    ASSERT_TRUE(plat_Click(GetDlgItem(position, 2786)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(position, 2771)));
    ASSERT_TRUE(plat_Type(GetDlgItem(position, 2774), u"-12.5", TRUE));
    SetFocus(GetDlgItem(position, 2778));
    ASSERT_TRUE(plat_SheetSelectPage(m.window, 2));
    HWND page = plat_SheetPage(m.window, 2);
    ASSERT_TRUE(page);
    EXPECT_EQ(plat_DialogTemplate(page), 2440);
    ASSERT_TRUE(plat_Click(GetDlgItem(page, kCheck)));
    shownLeft = text(page, kEdits[0]);
    type(page, kEdits[0], u"12.5");
    type(page, kEdits[3], u"8.4");
    writePicture(m.window, "margin_sheet_full_scale.png");
    ASSERT_TRUE(plat_Click(GetDlgItem(m.window, IDOK)));
  });
  ASSERT_TRUE(plat_Click(GetDlgItem(p, 1354)));
  plat_SetModalHandler(nullptr);
  EXPECT_EQ(sheets, 1);
  for (const auto& r : plat_ModalReports()) ADD_FAILURE() << r.what << " " << r.modal.templateId;
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(shownLeft, u"4.6");
  LONG got[4] = {};
  ASSERT_TRUE(userMargins(kA4, got));
  expectSides(got, {125, 46, 46, 84}, "A4");
  // The Output page's settings now ask for the user's margins first.
  EXPECT_EQ(work(p, kUserFirst), 1u);
  EXPECT_EQ(work(p, kUse), 1u);
  // And the horizontal shift of the print-position page.
  EXPECT_EQ(work(p, 0x1CB), 1u);
  EXPECT_EQ((SHORT)work(p, 0x1CC), -125);
}

}  // namespace
