// The cover and insert sheet dialog, the fold dialog and the Fax page: the
// position list's check and text, and the dialogs opened from a page of the
// colour model through their real procedures, templates and tables.
#include "dlg_cover.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ctl_button.h"
#include "page_data_fixture.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "ui_engine.h"
#include "ui_tabdef.h"

namespace {

// ---- The position list ---------------------------------------------------------------

const UINT kRange1[] = {9219, 9227, 0};
const UINT kRange2[] = {9233, 0};
// Both lists end in 0. The 4730 is also the message number the dialog test below expects for 1000,
// 1+2 and an empty list.
const EditStr kRules{kRange1, kRange2, nullptr, nullptr, 4730, 0};

struct CheckCase {
  const char16_t* text;
  INT result;
  std::vector<WORD> numbers;
};

class CoverPositions : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    useColourModel();
  }
};

TEST_F(CoverPositions, TypedListsAreTakenInOrderOrRefusedWithTheirReason) {
  std::u16string many;
  for (int i = 1; i <= 21; ++i) {
    if (i > 1) many += u",";
    for (char c : std::to_string(i)) many.push_back((char16_t)c);
  }
  // Empty pieces between commas are skipped, so 3,,5 gives 3 and 5. An empty text is accepted with
  // no numbers, yet commas alone are refused as CVI_BAD_CHAR. The range rows depend on the limits
  // 1 and 9999 passed below: 0 and 10000 lie one step outside them.
  const CheckCase cases[] = {
      {u"5,3,9", CVI_OK, {5, 3, 9}},
      {u"3,,5", CVI_OK, {3, 5}},
      {u",7,", CVI_OK, {7}},
      {u"", CVI_OK, {}},
      {u"3,3", CVI_DUPLICATE, {}},
      {u"9,4,9", CVI_DUPLICATE, {}},
      {many.c_str(), CVI_TOO_MANY, {}},
      {u"10000", CVI_RANGE, {}},
      {u"0", CVI_RANGE, {}},
      {u"1234567890", CVI_RANGE, {}},  // 10 digits: longer than 9 bytes
      {u"4,a", CVI_BAD_CHAR, {}},
      {u" 4", CVI_BAD_CHAR, {}},
      {u",,,", CVI_BAD_CHAR, {}},
      {u"1+2", CVI_NOT_NUMBER, {}},
      {u"--3", CVI_NOT_NUMBER, {}},
  };
  for (const CheckCase& c : cases) {
    WORD numbers[CVI_MAX_POSITIONS] = {};
    // Starts at -1 so that the empty text passes only if the call itself writes a count of 0.
    INT count = -1;
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(local_CheckDispString(c.text, &kRules, 1, 9999, numbers, &count), c.result);
    if (c.result == CVI_OK) {
      EXPECT_EQ(std::vector<WORD>(numbers, numbers + count), c.numbers);
    }
  }
}

TEST_F(CoverPositions, SortAndDuplicateCheck) {
  WORD n[] = {9, 1, 7, 3, 3, 8, 2};
  local_SortData(n, 0, 6);
  EXPECT_EQ(std::vector<WORD>(n, n + 7), (std::vector<WORD>{1, 2, 3, 3, 7, 8, 9}));
  const WORD unique[] = {4, 1, 3};
  // Takes a count here, not a last index, and finds equal values that are not neighbours: 4, 1, 4
  // is reported without sorting first.
  EXPECT_EQ(local_CheckDupliData(unique, 3), 0);
  const WORD twice[] = {4, 1, 4};
  EXPECT_EQ(local_CheckDupliData(twice, 3), 1);
}

TEST_F(CoverPositions, TextOfStoredPositionsStopsAtTheFirstGap) {
  const WORD values[] = {0, 5, 3, 0, 9};
  // Zero stands for an unused position. The leading 0 is passed over, 5 and 3 are taken, and the
  // next 0 ends the list, so the stored 9 does not reach the text.
  for (int i = 0; i < 5; ++i) rec_.set(DspInfoInsertPosition[i].wDdmId, values[i]);
  WCHAR text[64] = {};
  // The size is in bytes. The text 5,3 with its terminating zero takes four characters, or 8
  // bytes, which is why the later call with 6 bytes fails although the three visible characters
  // would fit.
  ASSERT_EQ(uiCvi_MakeDispPosStrByDmValue(text, sizeof text, nullptr, rec_.dm(), DspInfoInsertPosition, 20),
            1);
  EXPECT_EQ(std::u16string(text), u"5,3");
  // Too small a buffer fails.
  EXPECT_EQ(uiCvi_MakeDispPosStrByDmValue(text, 6, nullptr, rec_.dm(), DspInfoInsertPosition, 20), 0);
  for (int i = 0; i < 20; ++i) rec_.set(DspInfoInsertPosition[i].wDdmId, 0);
  ASSERT_EQ(uiCvi_MakeDispPosStrByDmValue(text, sizeof text, nullptr, rec_.dm(), DspInfoInsertPosition, 20),
            1);
  EXPECT_EQ(std::u16string(text), u"");
}

// The key text names its letter after the marker. If the name contains that letter, the marker
// goes in front of its first occurrence and the rest of the key text is dropped; otherwise the
// whole key text is appended, as in Right(&L).
TEST(FoldShortCut, AccessKeyLetterIsMarkedOrAppended) {
  struct Case {
    const char16_t* name;
    const char16_t* key;
    const char16_t* expected;
  } cases[] = {
      {u"Left", u"(&L)", u"&Left"},
      {u"Fold to the left", u"(&L)", u"Fo&ld to the left"},  // first occurrence, either case
      {u"inside", u"(&I)", u"&inside"},
      {u"Right", u"(&L)", u"Right(&L)"},
      {u"Right", u"(L)", u"Right(L)"},  // no marker: appended
  };
  for (const Case& c : cases) {
    WCHAR out[64] = {};
    ASSERT_EQ(uiFprInsertShortCutKey(out, 64, c.name, c.key, u"&"), 1);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  // Room for three characters and the terminating zero: Right(&X) is cut to Rig, and the call
  // still returns 1, so a caller cannot detect the cut from the result.
  WCHAR small[4] = {};
  ASSERT_EQ(uiFprInsertShortCutKey(small, 4, u"Right", u"(&X)", u"&"), 1);
  EXPECT_EQ(std::u16string(small), u"Rig");
  EXPECT_EQ(local_ShortCutID(FPR_DIRECTION_A, 0), 9215u);
  EXPECT_EQ(local_ShortCutID(FPR_DIRECTION_B, 1), 9218u);
  EXPECT_EQ(local_ShortCutID(FPR_DIRECTION_B, 2), 0u);
  EXPECT_EQ(local_ShortCutID(7, 0), 0u);
}

// ---- The dialogs ---------------------------------------------------------------------------

constexpr int kOpenCover = 3100, kOpenFold = 3101, kEdit = 1632;
constexpr WORD kFoldType = FPR_FOLD_TYPE, kPrintType = 334;

// Each button reaches its dialog through a chain: row, ButtonParam, BtnMakeDisp, DialogBox. The 32
// here and the 33 below match the indexes of the window tables that CoverDialogs::SetUp registers,
// so these places must change together.
const DialogBox kCoverBox{867, uiDlgCoverInsert, 32, UI_ID_NONE, 0};
const DialogBox kFoldBox{934, uiDlgFoldPaper, 33, UI_ID_NONE, 0};
const BtnMakeDisp kCoverDisp{&kCoverBox, 0, 0, 0};
const BtnMakeDisp kFoldDisp{&kFoldBox, 0, 0, 0};
const ButtonParam kCoverParam{UI_BTN_DIALOG, &kCoverDisp, 0, 0};
const ButtonParam kFoldParam{UI_BTN_DIALOG, &kFoldDisp, 0, 0};
const ControlTbl kPageRows[] = {
    {kOpenCover, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kCoverParam, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kOpenFold, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kFoldParam, UI_ID_NONE, UI_ID_NONE, nullptr},
};
ControlInfo gPageInfo{kPageRows, 2, 0, nullptr, nullptr, 0};
WndInfo gPage{0, &gPageInfo, nullptr};

// The buttons are created before the message is dispatched, so they already exist when the engine
// handles WM_INITDIALOG for the rows of kPageRows. The 0 passed on is the number that gPage
// carries.
INT_PTR CALLBACK pageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    for (int id : {kOpenCover, kOpenFold})
      CreateWindowExW(0, u"BUTTON", u"...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10,
                      10 + (id - kOpenCover) * 30, 100, 24, window, (HMENU)(INT_PTR)id, nullptr, nullptr);
  }
  return uitest::engineDispatch(window, message, wParam, lParam, 0, UI_WND_ROOT);
}

class CoverDialogs : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // gPage serves the test's own page, 32 and 33 the two dialogs it opens, and 4 the Fax test.
    // useColourModel receives a bare pointer to the elements, so the list is a member and outlives
    // the test body.
    list_ = {&gPage, uiWndInfoByDlgNo[32], uiWndInfoByDlgNo[33], uiWndInfoByDlgNo[4]};
    useColourModel({}, list_.data(), (DWORD)list_.size());
    uiData_SetAllConstCheckDone(&ui_, 1);
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    // The handlers capture locals of the test body by reference, and these are gone by now, so the
    // handler is removed before anything else is torn down.
    plat_SetModalHandler(nullptr);
    SheetTest::TearDown();
  }
  HWND rootPage() {
    HWND page = keepPage(psp_, 520, pageProc);
    notify(page, PSN_SETACTIVE);
    return page;
  }
  static LRESULT notify(HWND page, UINT code) {
    PSHNOTIFY n{{GetParent(page), 0, code}, 0};
    return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
  }
  DWORD work(HWND window, WORD id) {
    LParamTbl* t = uiTabGetUiLParamTblPtr(window);
    return value(t->work.pDevmode, t->work.pPrinterData, id);
  }
  static std::u16string text(HWND control) {
    WCHAR buf[300] = {};
    GetWindowTextW(control, buf, 300);
    return buf;
  }
  std::vector<std::u16string> boxes() {
    std::vector<std::u16string> out;
    for (const auto& b : plat_MessageBoxLog()) out.push_back(b.text);
    return out;
  }
  std::string picture(const char* name) {
    const std::string dir = root_ + "/pictures";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
  }
  std::vector<WndInfo*> list_;
  PROPSHEETPAGEW psp_{};
};

std::u16string loadText(UINT id) {
  WCHAR buf[300] = {};
  LoadStringW(resource_get_hInstance(), id, buf, 300);
  return buf;
}

TEST_F(CoverDialogs, PositionsAreStoredInTheOrderTypedAndRefusalsKeepTheDialog) {
  HWND page = rootPage();
  const std::string png = picture("cover_insert.png");
  bool ran = false;
  // The dialog is modal, so this handler runs inside the plat_Click on kOpenCover further down and
  // has to close the dialog itself. The ran flag proves that the dialog was really opened.
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_DIALOG) return;
    ran = true;
    HWND d = m.window;
    HWND edit = GetDlgItem(d, kEdit);
    EXPECT_EQ(text(edit), u"1");  // the model's default position
    // Duplicate, then too many, then an unreadable piece, then empty: each
    // refused with its message and the dialog stays.
    struct Step {
      const char16_t* typed;
      UINT message;
    } steps[] = {{u"3,3", 4731},
                 {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", 4732},
                 {u"1000", 4730},
                 {u"1+2", 4730},
                 {u"", 4730}};
    // The dialog is stricter than the bare list check: it refuses an empty text, and also 1000,
    // which lies within the 1 to 9999 used above. Button 1092 is its OK. The log is cleared in
    // each round so that the one box counted belongs to that step.
    for (const Step& s : steps) {
      SCOPED_TRACE((int)s.message);
      plat_ClearMessageBoxes();
      ASSERT_TRUE(plat_Type(edit, s.typed, TRUE));
      EXPECT_TRUE(plat_Click(GetDlgItem(d, 1092)));
      EXPECT_TRUE(IsWindow(d));
      ASSERT_EQ(boxes().size(), 1u);
      EXPECT_EQ(boxes()[0], loadText(s.message));
      EXPECT_EQ(GetFocus(), edit);
    }
    // The empty piece is skipped, so 5, 3 and 9 land in 0x72A to 0x72C and 0x72D stays 0. The
    // picture is taken before the click because an accepted OK closes the dialog.
    ASSERT_TRUE(plat_Type(edit, u"5,3,,9", TRUE));
    EXPECT_TRUE(plat_WriteWindowPicture(d, png.c_str()));
    plat_ClearMessageBoxes();
    EXPECT_TRUE(plat_Click(GetDlgItem(d, 1092)));
    EXPECT_TRUE(boxes().empty());
  });
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kOpenCover)));
  ASSERT_TRUE(ran);
  EXPECT_EQ(work(page, 0x72A), 5u);
  EXPECT_EQ(work(page, 0x72B), 3u);
  EXPECT_EQ(work(page, 0x72C), 9u);
  EXPECT_EQ(work(page, 0x72D), 0u);
  // Opened again it shows the stored list; Cancel keeps it.
  std::u16string shown;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_DIALOG) return;
    shown = text(GetDlgItem(m.window, kEdit));
    ASSERT_TRUE(plat_Type(GetDlgItem(m.window, kEdit), u"7", TRUE));
    EXPECT_TRUE(plat_Click(GetDlgItem(m.window, 1091)));
  });
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kOpenCover)));
  EXPECT_EQ(shown, u"5,3,9");
  EXPECT_EQ(work(page, 0x72A), 5u);
  ombrtest::Picture pic;
  ASSERT_TRUE(ombrtest::readPng(png, pic));
  notify(page, PSN_RESET);
}

TEST_F(CoverDialogs, FoldTypeChoosesTheDirectionSettingAndItsAccessKeys) {
  HWND page = rootPage();
  const std::string png = picture("fold_paper.png");
  struct Seen {
    std::u16string frame, first, second;
  };
  // Sets the fold type in the page's working settings, opens the dialog from there, keeps its
  // three captions and leaves with Cancel. The captions have to be read before that click, while
  // the controls still exist.
  auto open = [&](DWORD foldType) {
    Seen seen;
    LParamTbl* t = uiTabGetUiLParamTblPtr(page);
    BYTE v = (BYTE)foldType;
    EXPECT_EQ(cdm_SetValue(kFoldType, t->work.pDevmode, t->work.pPrinterData, -1, DDMT_BYTE, &v), 1);
    plat_SetModalHandler([&](const PlatModal& m) {
      if (m.kind != PLAT_MODAL_DIALOG) return;
      seen = {text(GetDlgItem(m.window, 1772)), text(GetDlgItem(m.window, 1773)),
              text(GetDlgItem(m.window, 1774))};
      if (foldType == 2) {
        EXPECT_TRUE(plat_WriteWindowPicture(m.window, png.c_str()));
      }
      EXPECT_TRUE(plat_Click(GetDlgItem(m.window, 1091)));
    });
    EXPECT_TRUE(plat_Click(GetDlgItem(page, kOpenFold)));
    return seen;
  };
  Seen half = open(0);
  EXPECT_EQ(half.frame, u"Half fold direction");
  EXPECT_EQ(half.first, u"&Left");  // 9215 "(&L)"
  EXPECT_EQ(half.second, u"&Right");
  Seen letter = open(2);
  EXPECT_EQ(letter.frame, u"Letter fold direction");
  EXPECT_EQ(letter.first, u"&Inside");
  EXPECT_EQ(letter.second, u"Backwards(&O)");  // no "o" in the name: the key text appended
  ombrtest::Picture pic;
  ASSERT_TRUE(ombrtest::readPng(png, pic));
  notify(page, PSN_RESET);
}

TEST_F(CoverDialogs, FaxPageFollowsFaxUnitAndPrintType) {
  HWND dlg = dialog();
  for (int id : {6000, 6005, 6010, 1090})
    CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, dlg, (HMENU)(INT_PTR)id, nullptr,
                    nullptr);
  MsgInfo msg = msgOf(dlg, 4);
  auto run = [&](UINT message) {
    // Calls the procedure of one Fax table row directly, without a running Fax dialog; it works on
    // the four bare buttons made above and the settings in msg.
    return uiShowWindowPhonebookButton(&msg, message, 0, 0, &UiIdTblFax[11], nullptr);
  };
  auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; };
  WORD type = 0;
  cdm_SetValue(kPrintType, msg.pDevmode, msg.pPrinterData, -1, DDMT_WORD, &type);
  EXPECT_EQ(run(WM_INITDIALOG), 1);
  EXPECT_FALSE(enabled(6010));  // no fax unit
  EXPECT_FALSE(enabled(6000));
  EXPECT_FALSE(enabled(6005));
  EXPECT_FALSE(enabled(1090));
  // Fax print type: a paint sees the change.
  type = FAX_PRINT_TYPE_FAX;
  cdm_SetValue(kPrintType, msg.pDevmode, msg.pPrinterData, -1, DDMT_WORD, &type);
  EXPECT_EQ(run(WM_PAINT), 1);
  EXPECT_TRUE(enabled(6000));
  EXPECT_TRUE(enabled(6005));
  EXPECT_TRUE(enabled(1090));
  // The last seen print type is kept in a global, as is the fax unit in bFaxUnit. The phone book
  // button 6010 needs the unit and stays disabled while only the print type has changed.
  EXPECT_EQ(bytePrintType, FAX_PRINT_TYPE_FAX);
  EXPECT_FALSE(enabled(6010));
  // A fax unit installed: the phone book opens.
  DWORD unit = 1;
  cdm_SetValue(FAX_UNIT_OPTION, msg.pDevmode, msg.pPrinterData, -1, DDMT_BOOL, &unit);
  EXPECT_EQ(run(WM_PAINT), 1);
  EXPECT_TRUE(enabled(6010));
  EXPECT_TRUE(bFaxUnit);
  // Another dialog or another message: nothing.
  EXPECT_EQ(run(WM_COMMAND), 0);
  // WM_INITDIALOG was answered with 1 before, so the 0 now comes from the dialog number alone.
  msg.iDlgNo = 1;
  EXPECT_EQ(run(WM_INITDIALOG), 0);
}

}  // namespace
