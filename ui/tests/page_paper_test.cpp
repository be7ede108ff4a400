// The Paper and Output pages and their dialogs on the colour model: the real
// pages (templates 520 and 521 of the resource file, their procedures and
// rows) in a frame, activated and driven as a user would, and the handlers
// that decide on their own (zoom ratios, copies limit, favourites, dialogs
// that open by themselves, the paper-source offer, the mixed-staple list and
// help, the poster/booklet controls).
#include "page_paper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ddd/ddd.h"
#include "dlg_small.h"
#include "favorite/favorite.h"
#include "margins/ppmgn.h"
#include "page_data_fixture.h"
#include "page_output.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "settings/ddm_access.h"
#include "ui_engine.h"
#include "ui_tabdef.h"
#include "ui_update.h"
#include "ui_usersel.h"
#include "userstore/userstore.h"

namespace {

constexpr WORD kPaper = 0x8, kOutput = 0x106, kZoom = 0x107, kZoomGiven = 0x501, kDuplex = 0x10, kNup = 0x127,
               kFavourite = 0x1BA, kStaple = 0x140, kPunch = 0x155, kPrintType = 0x14E, kSource = 0x109,
               kLayout = 0x141;
constexpr WORD kUserWidth = 0x1701, kUserLength = 0x1715;  // user paper 1 (262)

WndInfo* const kList[] = {uiWndInfoByDlgNo[0],  uiWndInfoByDlgNo[1],  uiWndInfoByDlgNo[10],
                          uiWndInfoByDlgNo[14], uiWndInfoByDlgNo[16], uiWndInfoByDlgNo[20],
                          uiWndInfoByDlgNo[21], uiWndInfoByDlgNo[34], uiWndInfoByDlgNo[35],
                          uiWndInfoByDlgNo[36]};

// The row handed to the type handler, recorded.
const ControlTbl* gHandedRow = nullptr;
INT recordRow(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl* row, LPVOID) {
  gHandedRow = row;
  return 0;
}

// The icons of the colour model's three favourites: near white, blue and grey.
constexpr uint32_t kStandardColour = 0xFAFAFA, kDuplexColour = 0x0000C8, kDraftColour = 0x787878;

class PaperPageTest : public uitest::SheetTest {
 protected:
  void open(dddqtest::Edits edits = {}, bool mono = false) {
    if (mono)
      useModel(edits, kList, sizeof kList / sizeof kList[0]);
    else
      useColourModel(edits, kList, sizeof kList / sizeof kList[0]);
    ui_.wSheetKind = UI_SHEETKIND_DOCUMENT;
    // The user's store of the printer (favourites) needs its identity.
    BYTE id[16] = {};
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)(mono ? u"M28" : u"C35"), &admin, &all));
    EXPECT_EQ(EnsurePRNID(admin, id), 1);
    ClosePrinter(admin);
    ASSERT_EQ(uiUedAllocUserSelWorkArea(&ui_), 1);
    plat_ClearMessageBoxes();
  }
  // A page of the document sheet in a frame (not yet activated).
  HWND page(INT templateId, DLGPROC proc) { return keepPage(sheetPage_, frame_, templateId, proc); }
  static LRESULT notify(HWND p, UINT code) {
    PSHNOTIFY n{{GetParent(p), 0, code}, 0};
    return SendMessageW(p, WM_NOTIFY, 0, (LPARAM)&n);
  }
  HWND activePaper() {
    HWND p = page(520, uiDlgPaper);
    notify(p, PSN_SETACTIVE);
    return p;
  }
  LParamTbl* table(HWND p) { return uiTabGetUiLParamTblPtr(p); }
  DWORD work(HWND p, WORD id) { return value(table(p)->work.pDevmode, table(p)->work.pPrinterData, id); }
  void setWork(HWND p, WORD id, DWORD v) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(id, table(p)->work.pDevmode, table(p)->work.pPrinterData, &type, &size, &old), 0);
    ASSERT_EQ(ddm_SetValue(id, table(p)->work.pDevmode, table(p)->work.pPrinterData, type, size, &v), 0);
  }
  void setPd(WORD id, DWORD v) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(id, rec_.dm(), rec_.pd(), &type, &size, &old), 0);
    ASSERT_EQ(ddm_SetValue(id, rec_.dm(), rec_.pd(), type, size, &v), 0);
  }
  static std::u16string text(HWND control) {
    WCHAR buf[300] = {};
    GetWindowTextW(control, buf, 300);
    return buf;
  }
  // The line of a combo box whose text begins with `prefix`; -1 when none.
  static int lineOf(HWND combo, const std::u16string& prefix) {
    const int n = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      WCHAR buf[300] = {};
      SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)buf);
      if (std::u16string(buf).rfind(prefix, 0) == 0) return i;
    }
    return -1;
  }
  // A context for calling a handler of the page directly; `changed` ends
  // with 0.
  MsgInfo msgOf(HWND p, std::vector<WORD> changed = {}, INT dlgNo = 0) {
    MsgInfo m{};
    EXPECT_EQ(uiInitMsgInfo(&m, p, GetParent(p), dlgNo, UI_MSG_UPDATE, UI_WND_ROOT), 1);
    if (!changed.empty()) {
      changed.push_back(0);
      m.pChangedId = static_cast<WORD*>(GlobalAlloc(GPTR, changed.size() * sizeof(WORD)));
      std::copy(changed.begin(), changed.end(), m.pChangedId);
    }
    owned_.push_back(m.pChangedId);
    return m;
  }
  // Delivers what the page posted to itself: the template of the dialog
  // that opened (closed with Cancel), or -1.
  static int openedDialog() {
    int opened = -1;
    plat_SetModalHandler([&](const PlatModal& m) {
      if (opened < 0) opened = m.templateId;
      plat_Click(GetDlgItem(m.window, 1091));
    });
    plat_PumpMessages();
    plat_SetModalHandler(nullptr);
    return opened;
  }
  void TearDown() override {
    // The picture controls reach the sheet's data while they are destroyed:
    // the windows go before their tables.
    for (HWND dlg : dialogs_) {
      LParamTbl* t = uiTabGetUiLParamTblPtr(dlg);
      // Leaving with Cancel releases the page's tables.
      if (dlg != frame_) notify(dlg, PSN_RESET);
      DestroyWindow(dlg);
      uiLParamDeleteLParamTbl(&t);
    }
    dialogs_.clear();
    uiFreeToolTip(&ui_);
    uiUedFreeUserSelWorkArea(&ui_);
    for (WORD* w : owned_)
      if (w) GlobalFree(w);
    SheetTest::TearDown();
  }
  void checkMixedStapleList(bool empty);
  PROPSHEETPAGEW sheetPage_{};
  HWND frame_ = nullptr;
  std::vector<WORD*> owned_;
};

TEST(PaperZoom, FixedRatiosNeedNoPaperRecords) {
  // Without device data: the five papers' table and "same as paper size".
  EXPECT_EQ(uiEditZoomGetScaleValue(nullptr, nullptr, nullptr, 9, 8), 141);    // A4 -> A3
  EXPECT_EQ(uiEditZoomGetScaleValue(nullptr, nullptr, nullptr, 8, 11), 50);    // A3 -> A5
  EXPECT_EQ(uiEditZoomGetScaleValue(nullptr, nullptr, nullptr, 13, 12), 141);  // B5 -> B4
  EXPECT_EQ(uiEditZoomGetScaleValue(nullptr, nullptr, nullptr, 5, UI_OUTPUT_SAME_AS_PAPER), 100);
  // Other pairs need the paper records: none, no ratio.
  EXPECT_EQ(uiEditZoomGetScaleValue(nullptr, nullptr, nullptr, 9, 1), 0);
  EXPECT_EQ(uiCopiesLimitChars(999), 3u);
  EXPECT_EQ(uiCopiesLimitChars(1000), 4u);
  EXPECT_EQ(uiCopiesLimitChars(9), 1u);
}

TEST_F(PaperPageTest, ZoomOfOtherPapersAndUserPapersFromImageableSizes) {
  open();
  // A4 (2016 x 2886) to Letter (2075 x 2710): the smaller ratio, 93.
  EXPECT_EQ(uiEditZoomGetScaleValue(h_, rec_.dm(), rec_.pd(), 9, 1), 93);
  struct Case {
    DWORD width, length;
    INT ok;
    WORD w, l;
  } cases[] = {
      {2000, 3000, 1, 1916, 2916},  // less both default margins (42 + 42)
      {4000, 5000, 1, 2886, 4234},  // clipped to the largest imageable size
      {80, 3000, 0, 0, 0},          // margins wider than the paper: nothing
      {2000, 84, 0, 0, 0},          // margins as long as the paper: nothing
  };
  for (const Case& c : cases) {
    setPd(kUserWidth, c.width);
    setPd(kUserLength, c.length);
    WORD w = 0, l = 0;
    EXPECT_EQ(uiEditZoomGetImageableArea(h_, rec_.dm(), rec_.pd(), 262, &w, &l), c.ok) << c.width;
    EXPECT_EQ(w, c.w) << c.width;
    EXPECT_EQ(l, c.l) << c.width;
    // No division by a size of 0 or less: no ratio.
    if (!c.ok) {
      EXPECT_EQ(uiEditZoomGetScaleValue(h_, rec_.dm(), rec_.pd(), 262, 9), 0);
    }
  }
}

TEST_F(PaperPageTest, OutputPaperA3SetsZoom141AndAGivenZoomStays) {
  open();
  HWND p = activePaper();
  EXPECT_EQ(work(p, kZoom), 100u);
  EXPECT_EQ(text(GetDlgItem(p, 1010)), u"100");
  HWND output = GetDlgItem(p, 1008);
  const int a3 = lineOf(output, u"A3");
  ASSERT_GE(a3, 0);
  ASSERT_TRUE(plat_SelectLine(output, a3, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kOutput), 8u);
  EXPECT_EQ(work(p, kZoom), 141u);
  EXPECT_EQ(text(GetDlgItem(p, 1010)), u"141");
  // The range text after the zoom's name.
  EXPECT_NE(text(GetDlgItem(p, 1177)).find(u"(25-400%)"), std::u16string::npos);
  // The user gives the zoom: it starts at 100 and follows no paper.
  ASSERT_TRUE(plat_Click(GetDlgItem(p, 1184)));
  EXPECT_EQ(work(p, kZoomGiven), 1u);
  EXPECT_EQ(work(p, kZoom), 100u);
  ASSERT_TRUE(plat_SelectLine(output, lineOf(output, u"Same"), PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kZoom), 100u);
}

TEST_F(PaperPageTest, AModelWithoutZoomLeavesTheZoomAloneAndThePageGoes) {
  // The monochrome model offers no zoom: the edit is not offered, and
  // neither leaving the page nor OK is refused on its account.
  open({}, true);
  HWND p = activePaper();
  auto leaveRefused = [&] { return notify(p, PSN_KILLACTIVE) != 0; };
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, 1010)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, 1184)));
  EXPECT_FALSE(leaveRefused());
  MsgInfo m = msgOf(p);
  EXPECT_EQ(uiAllControl(&m, UI_MSG_CHECK, 0, 0, UiIdTblPaper, UI_PAPER_ROWS, 0), 0);
  // Shown again after another setting changed: still not offered.
  notify(p, PSN_SETACTIVE);
  HWND paper = GetDlgItem(p, 1006);
  ASSERT_TRUE(plat_SelectLine(paper, lineOf(paper, u"A5"), PLAT_DROPDOWN_KEEP));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, 1010)));
  EXPECT_FALSE(leaveRefused());
  EXPECT_TRUE(plat_MessageBoxLog().empty());
}

TEST_F(PaperPageTest, CopiesLimitIsTheMaximumsDigitsAndStaysPerDialog) {
  open();
  HWND p = activePaper();
  EXPECT_EQ(SendDlgItemMessageW(p, 1011, EM_GETLIMITTEXT, 0, 0), 3);
  // The shared row parameter keeps its own limit.
  EXPECT_EQ(static_cast<EditInfo* const*>(UiIdTblPaper[5].lpParam)[0]->dwMaxChars, 4u);
  ASSERT_TRUE(plat_Type(GetDlgItem(p, 1011), u"1234", TRUE));
  EXPECT_EQ(text(GetDlgItem(p, 1011)), u"123");
}

TEST_F(PaperPageTest, FavouritesComboCancelledDropDownKeepsTheFavourite) {
  open();
  HWND p = activePaper();
  HWND combo = GetDlgItem(p, 1013);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(lineOf(combo, u"Standard"), 0);
  EXPECT_EQ(lineOf(combo, u"2-sided, 2 pages per sheet"), 1);
  EXPECT_EQ(lineOf(combo, u"Black and white draft"), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  const DWORD colour = work(p, 0x10E);
  // Browsing the dropped-down list and pressing Escape: the selection change
  // the list reports afterwards is not applied.
  ASSERT_TRUE(plat_SelectLine(combo, 2, PLAT_DROPDOWN_CANCEL));
  SendMessageW(p, WM_COMMAND, MAKEWPARAM(1013, CBN_SELCHANGE), (LPARAM)combo);
  EXPECT_EQ(work(p, kFavourite), 0u);
  EXPECT_EQ(work(p, 0x10E), colour);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  // A kept choice applies the favourite.
  ASSERT_TRUE(plat_SelectLine(combo, 2, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kFavourite), 2u);
  EXPECT_EQ(work(p, 0x10E), 1u);
  ASSERT_TRUE(plat_SelectLine(combo, 1, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kFavourite), 1u);
  EXPECT_EQ(work(p, kDuplex), 2u);
  EXPECT_EQ(work(p, kNup), 2u);
  auto* area = static_cast<UserSelWorkArea*>(ui_.pUserSelWorkArea);
  EXPECT_EQ(std::u16string(area->szComment), u"Saves paper");
  // The list's first item, which makes no favourite, marks the user's own.
  EXPECT_EQ(area->iUserIcon, 1);
  EXPECT_EQ(area->dwModified, 0u);
}

// True when a pixel of the colour lies in the rows [top, bottom) of the
// picture, left of x = 20 (where a favourite's icon is drawn).
bool iconIn(const ombrtest::Picture& picture, uint32_t colour, int top, int bottom) {
  for (int y = std::max(top, 0); y < std::min(bottom, picture.height); ++y)
    for (int x = 0; x < std::min(20, picture.width); ++x)
      if (picture.at(x, y) == colour) return true;
  return false;
}

TEST_F(PaperPageTest, TheFavouritesComboShowsTheFavouritesIcon) {
  open();
  HWND p = activePaper();
  HWND combo = GetDlgItem(p, 1013);
  const std::string dir = ombrtest::buildDir() + "/test-pictures/favourites";
  std::filesystem::create_directories(dir);
  // The selected built-in favourite shows the icon of the item it was made
  // from; the other one too once chosen.
  struct Case {
    int line;
    uint32_t shown, notShown;
  } cases[] = {{0, kStandardColour, kDuplexColour},
               {1, kDuplexColour, kDraftColour},
               {2, kDraftColour, kDuplexColour}};
  for (const Case& c : cases) {
    ASSERT_TRUE(plat_SelectLine(combo, c.line, PLAT_DROPDOWN_KEEP));
    const std::string path = dir + "/paper-combo-" + std::to_string(c.line) + ".png";
    ASSERT_TRUE(plat_WriteWindowPicture(combo, path.c_str()));
    ombrtest::Picture picture;
    ASSERT_TRUE(ombrtest::readPng(path, picture));
    EXPECT_TRUE(iconIn(picture, c.shown, 0, picture.height)) << c.line;
    EXPECT_FALSE(iconIn(picture, c.notShown, 0, picture.height)) << c.line;
  }
}

TEST_F(PaperPageTest, AppliedFavouritesMarginsBecomeTheUsersMargins) {
  open();
  HWND p = activePaper();
  HWND combo = GetDlgItem(p, 1013);
  LPWSTR base = nullptr;
  ASSERT_EQ(ddd_GetRegistry(h_->pPrimary, 0, &base), DDD_SUCCESS);
  constexpr WORD kUserFirst = 0x1CF, kPortrait = 1;
  // The draft favourite (slot 2) keeps A4 margins of its own and says the
  // administrator's margins come first.
  std::vector<BYTE> draft(USERSEL_DEVMODE_SIZE);
  ASSERT_EQ(
      LoadCurrentUserUserSel(printer_, rec_.dm(), rec_.pd(), 2, draft.data(), nullptr, nullptr, nullptr), 1);
  DWORD zero = 0;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR old = 0;
  ASSERT_EQ(ddm_GetValue(kUserFirst, draft.data(), nullptr, &type, &size, &old), 0);
  ASSERT_EQ(ddm_SetValue(kUserFirst, draft.data(), nullptr, type, size, &zero), 0);
  ASSERT_EQ(SaveCurrentUserUserSel(printer_, 2, draft.data(), nullptr, nullptr, nullptr), 1);
  struct Case {
    StartupBuild build;
    LONG margin[4];
    DWORD userFirst;  // setting 463 afterwards
  } cases[] = {
      {STARTUP_BUILD_2000, {50, 60, 70, 80}, 1},
      // The NT 4.0 build neither reads nor writes 463.
      {STARTUP_BUILD_NT4, {90, 100, 110, 120}, 0},
  };
  for (const Case& c : cases) {
    startup_SetBuild(c.build);
    ASSERT_EQ(SaveCurrentUserUserSelPpMgnbyPaperID(printer_, 2, kPortrait, u"9", c.margin), 1);
    ASSERT_EQ(SaveCurrentUserUserSelPpMgnNum(printer_, 2, 1), 1);
    ASSERT_TRUE(plat_SelectLine(combo, 0, PLAT_DROPDOWN_KEEP));
    ASSERT_TRUE(plat_SelectLine(combo, 1, PLAT_DROPDOWN_KEEP));
    ASSERT_EQ(work(p, 0x7), kPortrait);
    LONG got[4] = {};
    ASSERT_EQ(PpMgn_GetUiMargin(printer_, 9, got, base, kPortrait), PPMGN_OK);
    EXPECT_EQ(std::vector<LONG>(got, got + 4), std::vector<LONG>(c.margin, c.margin + 4)) << c.build;
    EXPECT_EQ(work(p, kUserFirst), c.userFirst) << c.build;
  }
  startup_SetBuild(STARTUP_BUILD_2000);
  GlobalFree(base);
}

TEST_F(PaperPageTest, AFavouriteIndexBeyondTheListSelectsSlotOne) {
  open();
  HWND p = page(520, uiDlgPaper);
  setWork(p, kFavourite, 7);
  setWork(p, kNup, 2);
  notify(p, PSN_SETACTIVE);
  EXPECT_EQ(work(p, kFavourite), 0u);
  EXPECT_EQ(SendDlgItemMessageW(p, 1013, CB_GETCURSEL, 0, 0), 0);
  // The working settings are not the favourite's (the printer's own, one
  // page per sheet): marked as changed.
  EXPECT_EQ(static_cast<UserSelWorkArea*>(ui_.pUserSelWorkArea)->dwModified, 1u);
}

TEST_F(PaperPageTest, StaplePositionsNineAndTenAndPunchFiveOpenTheMixedStapleDialog) {
  open();
  HWND p = activePaper();
  const ControlTbl* row = &UiIdTblPaper[12];
  ASSERT_EQ(row->iResId, 1003);
  struct Case {
    WORD staple, punch;
    std::vector<WORD> changed;
    bool opens;
  } cases[] = {
      {9, 0, {kStaple}, true},          {10, 0, {kStaple}, true}, {1, 0, {kStaple}, false},
      {0, 5, {kPunch}, true},           {0, 1, {kPunch}, false},  {9, 0, {kDuplex}, false},
      {1, 5, {kStaple, kPunch}, false},  // the staple decides when it changed
  };
  for (const Case& c : cases) {
    setWork(p, kStaple, c.staple);
    setWork(p, kPunch, c.punch);
    MsgInfo m = msgOf(p, c.changed);
    uiOutMixStaple(&m, UI_MSG_UPDATE, 0, 0, row, row->lpParam);
    EXPECT_EQ(openedDialog(), c.opens ? 532 : -1) << c.staple << " " << c.punch;
  }
}

TEST_F(PaperPageTest, PrintTypeButtonHandsTheRowOfThePrintTypeAndOpensByItself) {
  open();
  HWND p = activePaper();
  const ControlTbl* row = &UiIdTblPaper[34];
  ASSERT_EQ(row->iResId, 3833);
  for (DWORD type : {0u, 1u, 2u, 3u, 4u}) {
    setWork(p, kPrintType, type);
    MsgInfo m = msgOf(p);
    m.pfnCommon = recordRow;
    gHandedRow = nullptr;
    uiPrintTypeBtn(&m, WM_COMMAND, MAKEWPARAM(3833, BN_CLICKED), 0, row, row->lpParam);
    EXPECT_EQ(gHandedRow, &UiIdTblPrintTypeBtn[type]) << type;
  }
  // A changed print type opens its dialog only with the capability bit.
  MsgInfo m = msgOf(p, {kPrintType});
  setWork(p, kPrintType, 1);
  uiPrintTypeBtn(&m, UI_MSG_UPDATE, 0, 0, row, row->lpParam);
  EXPECT_EQ(openedDialog(), -1);
  ui_.dwCaps[0] |= 0x10000000;
  uiPrintTypeBtn(&m, UI_MSG_UPDATE, 0, 0, row, row->lpParam);
  EXPECT_EQ(openedDialog(), 533);  // secure print
  // Without an enforced print type, activation asks nothing.
  EXPECT_EQ(needSecurePrintPopup(&m), 0);
}

TEST_F(PaperPageTest, CoverSheetButtonRowByFaxModeAndCapability) {
  open();
  HWND p = page(521, uiDlgOutput);
  notify(p, PSN_SETACTIVE);
  const ControlTbl* row = &UiIdTblOutput[3];
  ASSERT_EQ(row->iResId, 1004);
  struct Case {
    DWORD type, caps;
    const ControlTbl* expected;
  } cases[] = {{0, 0, &UiIdTblCoverSheetBtn[0]},
               {0, 0x8000000, &UiIdTblCoverSheetBtn[1]},
               {5, 0x8000000, row},
               {5, 0, row}};
  for (const Case& c : cases) {
    setWork(p, kPrintType, c.type);
    ui_.dwCaps[0] = c.caps;
    MsgInfo m = msgOf(p, {}, 1);
    m.pfnCommon = recordRow;
    gHandedRow = nullptr;
    uiOutCoverSheet(&m, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0, row, row->lpParam);
    EXPECT_EQ(gHandedRow, c.expected) << c.type << " " << c.caps;
  }
}

TEST_F(PaperPageTest, PaperSourceOfferShiftsByHiddenItemsAndAsksNothingWhenManual) {
  open();
  HWND p = page(521, uiDlgOutput);
  notify(p, PSN_SETACTIVE);
  const ControlTbl* button = &UiIdTblOutput[1];
  ASSERT_EQ(button->iResId, 1006);
  // Tray 1 (position 1) hidden: the bypass tray (position 4) is line 3.
  ASSERT_EQ(uiTabSetConstInfoByAppointDdmId(p, kSource, 1, 6), 1);
  plat_PushMessageBoxAnswer(IDYES);
  MsgInfo m = msgOf(p, {}, 1);
  EXPECT_EQ(local_CheckAndSolvePaperSourceCnst(&m, button, kSource, 1016, 4, 5189), 1);
  EXPECT_EQ(work(p, kSource), 4u);
  EXPECT_EQ(SendDlgItemMessageW(p, 1016, CB_GETCURSEL, 0, 0), 3);
  ASSERT_EQ(plat_MessageBoxLog().size(), 1u);
  EXPECT_EQ(plat_MessageBoxLog()[0].flags & MB_YESNO, (UINT)MB_YESNO);
  // Already manual: no question.
  MsgInfo again = msgOf(p, {}, 1);
  EXPECT_EQ(local_CheckAndSolvePaperSourceCnst(&again, button, kSource, 1016, 4, 5189), 0);
  EXPECT_EQ(plat_MessageBoxLog().size(), 1u);
  // Fax mode: the button offers nothing.
  setWork(p, kSource, 258);
  setWork(p, kPrintType, 5);
  MsgInfo fax = msgOf(p, {}, 1);
  fax.pfnCommon = recordRow;
  uiOutManualTray(&fax, WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0, button, button->lpParam);
  EXPECT_EQ(plat_MessageBoxLog().size(), 1u);
  EXPECT_EQ(gHandedRow, button);
  // Declined: the source stays, the dialog opens all the same.
  setWork(p, kPrintType, 0);
  plat_PushMessageBoxAnswer(IDNO);
  gHandedRow = nullptr;
  MsgInfo declined = msgOf(p, {}, 1);
  declined.pfnCommon = recordRow;
  uiOutManualTray(&declined, WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0, button, button->lpParam);
  EXPECT_EQ(work(p, kSource), 258u);
  EXPECT_EQ(gHandedRow, button);
}

// Every paper whose value is not in the model's mixed-staple list is shown
// disabled.
void PaperPageTest::checkMixedStapleList(bool empty) {
  open(empty ? dddqtest::Edits{{"visible_papers: \\[8, 9, 11, 12, 13, 1, 5, 262\\]", "visible_papers: []"}}
             : dddqtest::Edits{});
  HWND p = activePaper();
  MsgInfo m = msgOf(p);
  PSHNOTIFY n{{frame_, 0, (UINT)PSN_SETACTIVE}, 0};
  uiMixPaperSize(&m, WM_NOTIFY, 0, (LPARAM)&n, &UiIdTblMixStaple[1], nullptr);
  const WORD papers[] = {8, 9, 11, 12, 13, 1, 5, 262, 263};
  for (INT i = 0; i < 9; ++i) {
    WORD action = 0;
    ASSERT_EQ(uiTabGetItemConstAction(p, kPaper, i, &action, nullptr), 1);
    const bool listed = !empty && papers[i] != 263;
    EXPECT_EQ(action == 1, !listed) << papers[i];
  }
  // A drop-down never reaches the list.
  EXPECT_EQ(uiMixPaperSize(&m, WM_COMMAND, MAKEWPARAM(1529, CBN_DROPDOWN), 0, &UiIdTblMixStaple[1], nullptr),
            0);
}

TEST_F(PaperPageTest, MixedStapleListDisablesPapersOutsideItsList) { checkMixedStapleList(false); }
TEST_F(PaperPageTest, AnEmptyMixedStapleListDisablesEveryPaper) { checkMixedStapleList(true); }

TEST(MixedStapleHelp, StringByPaperGroupOrientationsAndRotation) {
  struct Case {
    WORD paper, orientation, mixed, rotation;
    BOOL second;
    INT string;
  } cases[] = {
      {9, 1, 2, 0, FALSE, 442},                           // g 1 = the first group's reference: B
      {9, 1, 1, 0, FALSE, 441},                           // g 0: A
      {9, 1, 2, 1, FALSE, 441},                           // rotated: swapped
      {9, 1, 2, 3, FALSE, 442},                           // rotation 3 swaps nothing
      {8, 2, 1, 0, FALSE, 442},                           // g 2 = the second group's reference
      {8, 2, 1, 0, TRUE, 749},                            // the second set of strings
      {8, 2, 2, 0, TRUE, 748},  {11, 1, 2, 0, FALSE, 0},  // A5: no text
      {9, 3, 1, 0, FALSE, 0},                             // orientation outside 1..2
  };
  for (const Case& c : cases)
    EXPECT_EQ(uiMixStapleHelpString(c.paper, c.orientation, c.mixed, c.rotation, c.second), c.string)
        << c.paper << " " << c.orientation << c.mixed << " " << c.rotation;
}

TEST_F(PaperPageTest, PosterBookletControlsFollowTheLayout) {
  open();
  HWND p = activePaper();
  const INT ids[] = {1519, 1498, 1504, 1531, 1508, 1503};
  // A bare dialog over the page's settings holds the six controls.
  HWND dlg = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr,
                                uitest::plainProc, 0);
  ASSERT_TRUE(dlg);
  ShowWindow(dlg, SW_SHOW);
  SetWindowLongPtrW(dlg, DWLP_USER, (LONG_PTR)table(p));
  for (INT id : ids)
    CreateWindowExW(0, u"Static", u"before", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, dlg, (HMENU)(INT_PTR)id,
                    nullptr, nullptr);
  MsgInfo m = msgOf(p);
  m.hWnd = dlg;
  PSHNOTIFY n{{dlg, 0, (UINT)PSN_SETACTIVE}, 0};
  setWork(p, kLayout, 0);
  uiPosterBookletShowChange(&m, WM_NOTIFY, 0, (LPARAM)&n, &UiIdTblPosterBookle[0], nullptr);
  for (INT id : ids) EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, id))) << id;
  EXPECT_EQ(text(GetDlgItem(dlg, 1519)), u"before");
  setWork(p, kLayout, 1);
  uiPosterBookletShowChange(&m, WM_NOTIFY, 0, (LPARAM)&n, &UiIdTblPosterBookle[0], nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, 1519)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 1498)));
  EXPECT_EQ(text(GetDlgItem(dlg, 1519)), u"Poster options");
  // A display update acts only when the layout is among the changes.
  setWork(p, kLayout, 2);
  MsgInfo other = msgOf(p, {kNup});
  other.hWnd = dlg;
  uiPosterBookletShowChange(&other, UI_MSG_UPDATE, 0, 0, &UiIdTblPosterBookle[0], nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 1498)));
  MsgInfo layout = msgOf(p, {kLayout});
  layout.hWnd = dlg;
  uiPosterBookletShowChange(&layout, UI_MSG_UPDATE, 0, 0, &UiIdTblPosterBookle[0], nullptr);
  for (INT id : ids) EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, id))) << id;
  EXPECT_EQ(text(GetDlgItem(dlg, 1519)), u"Booklet options");
  SetWindowLongPtrW(dlg, DWLP_USER, 0);
  DestroyWindow(dlg);
}

TEST(SmallDialogs, MessagesOutsideTheEnginesTableAreNotHandled) {
  for (DLGPROC proc : {uiDlgPrintArea, uiDlgManualTray, uiDlgPaperTypeForAPS})
    EXPECT_EQ(proc(nullptr, WM_TIMER, 1, 0), 0);
  EXPECT_EQ(DialogPprMargin[3].pfnDlgProc, uiDlgPrintArea);
  EXPECT_EQ(uiWndInfoByDlgNo[34]->pControlInfo->pControlTbl, UiIdTblPrintArea);
  EXPECT_EQ(uiWndInfoByDlgNo[35]->pControlInfo->dwControlNum, 3u);
  EXPECT_EQ(uiWndInfoByDlgNo[36]->pControlInfo->dwControlNum, 1u);
}

}  // namespace

namespace {

TEST_F(PaperPageTest, AnEnforcedSecurePrintWithoutUserIdOpensItsDialogAtActivation) {
  open();
  ui_.dwCaps[0] |= 0x10000000;
  HWND p = page(520, uiDlgPaper);
  setWork(p, kPrintType, 1);
  // Not enforced: activation asks nothing.
  notify(p, PSN_SETACTIVE);
  EXPECT_EQ(openedDialog(), -1);
  // The administrator enforces secure printing in the driver folder's
  // pre-configuration file.
  LPWSTR path = cdddGetFileName(printer_);
  ASSERT_TRUE(path);
  std::u16string dir(path);
  GlobalFree(path);
  dir.resize(dir.rfind(u'\\') + 1);
  HANDLE cfg =
      CreateFileW((dir + u"ombrc35.cfg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(cfg, INVALID_HANDLE_VALUE);
  const char text[] = "[default]\r\nJobType.enforced=secure_print\r\n";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(cfg, text, sizeof text - 1, &written, nullptr));
  CloseHandle(cfg);
  MsgInfo m = msgOf(p);
  EXPECT_EQ(needSecurePrintPopup(&m), 1);
  notify(p, PSN_KILLACTIVE);
  notify(p, PSN_SETACTIVE);
  EXPECT_EQ(openedDialog(), 533);
  // With a user ID nothing opens; sample print asks as secure print does.
  setWork(p, kPrintType, 2);
  EXPECT_EQ(needSecurePrintPopup(&m), 1);
  ui_.dwCaps[0] = 0;
  notify(p, PSN_KILLACTIVE);
  notify(p, PSN_SETACTIVE);
  EXPECT_EQ(openedDialog(), -1);  // without the capability bit
}

}  // namespace
