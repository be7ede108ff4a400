// List and combo boxes on a root page of the colour model, driven with real
// window messages and user actions: the lines and selection each mode shows,
// values stored by selection, keys and double clicks, the constraint
// markers, the line of a list with nothing to show, the scroll position
// across refills and the common pictures' lifetime.
#include "ctl_lbcb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defaults/cdm_values.h"
#include "page_data_fixture.h"
#include "plat/control.h"
#include "plat/gdipic.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "ui_engine.h"

namespace {

constexpr int kList = 3001, kMany = 3002, kCombo = 3003, kEditCombo = 3004;
constexpr WORD kPaper = 8, kOrientation = 7, kDuplex = 16, kStaple = 320, kPunch = 341, kCollate = 18,
               kFontSize = 385, kReverse = 1312, kLightColours = 1289, kStampColour = 300;
constexpr int kTemplate = 520;

const DspInfo kPaperInfo[] = {{kPaper, 3}};
const DspInfo kOrientationInfo[] = {{kOrientation, 3}};
const DspInfo kDuplexInfo[] = {{kDuplex, 3}};
const DspInfo kStapleInfo[] = {{kStaple, 3}};
const DspInfo kFontSizeInfo[] = {{kFontSize, 3}};
const DspInfo kStampColourInfo[] = {{kStampColour, 3}};
const DspInfo kSwitches[] = {{kReverse, 3}, {kLightColours, 3}, {kCollate, 3}};
const DspInfo kOptions[] = {{kStaple, 3}, {kPunch, 3}, {kCollate, 3}};

const LbCbParam kOptList = {
    UI_LBCB_MODE_MANY, UI_LBCB_COL_NAME | UI_LBCB_COL_VALUE, 100, UI_LBCB_DBLCLK, nullptr, {nullptr}};

// Font sizes typed in points with one decimal (stored in tenths).
EditNum gTenths{1, 0};
EditInfo gFontSizeEdit{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED | UI_EDIT_DECIMAL, 5, nullptr, &gTenths, 0xFFFF};
const LbCbParam kFontSizeList = {UI_LBCB_MODE_NORMAL, 0, 0, UI_LBCB_EDIT, &gFontSizeEdit, {nullptr}};

#define ROW(id, info, type, param)                                                                    \
  {                                                                                                   \
    id, sizeof(info) / sizeof(DspInfo), info, type, nullptr, (LPVOID)(param), UI_ID_NONE, UI_ID_NONE, \
        nullptr                                                                                       \
  }

// Dialog 0: a paper list, an orientation combo box and a list of options.
const ControlTbl kRows0[] = {
    ROW(kList, kPaperInfo, UI_CTL_LISTBOX, &LbCbNormal),
    ROW(kCombo, kOrientationInfo, UI_CTL_COMBOBOX, &LbCbNormal),
    ROW(kMany, kOptions, UI_CTL_LISTBOX, &kOptList),
};
// Dialog 1: duplex with markers, staple as a plain list.
const ControlTbl kRows1[] = {
    ROW(kList, kDuplexInfo, UI_CTL_LISTBOX, &LbCbNormalBitmap),
    ROW(kMany, kStapleInfo, UI_CTL_LISTBOX, &LbCbNormal),
    ROW(kEditCombo, kFontSizeInfo, UI_CTL_COMBOBOX, &kFontSizeList),
};
// Dialog 2: on/off settings, lines replaced in place.
const LbCbParam kSwitchList = {
    UI_LBCB_MODE_MANY, UI_LBCB_COL_NAME | UI_LBCB_COL_VALUE, 200, UI_LBCB_ONOFF | UI_LBCB_INPLACE, nullptr,
    {nullptr}};
const LbCbParam kColourList = {UI_LBCB_MODE_NORMAL, 0, 0, UI_LBCB_COLOR, nullptr, {nullptr}};
const ControlTbl kRows2[] = {ROW(kMany, kSwitches, UI_CTL_LISTBOX, &kSwitchList),
                             ROW(kList, kStampColourInfo, UI_CTL_LISTBOX, &kColourList)};
// Dialog 3: the orientation combo box and the paper list with a page's own
// handler, which records the control return each message leaves.
struct Return {
  UINT message, code;
  DWORD value;
};
std::vector<Return> gReturns;
INT recordReturn(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                 LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (message == WM_COMMAND || message == WM_VKEYTOITEM)
    gReturns.push_back(
        {message, message == WM_COMMAND ? HIWORD(wParam) : LOWORD(wParam), uiMsgInf_GetCtrRet(msg)});
  return result;
}
// Settings this model leaves out around one it offers.
const DspInfo kWithMissing[] = {{0x536, 3}, {kCollate, 3}, {0x528, 3}};
const ControlTbl kRows3[] = {
    {kCombo, 1, kOrientationInfo, UI_CTL_COMBOBOX, recordReturn, (LPVOID)&LbCbNormal, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {kList, 1, kPaperInfo, UI_CTL_LISTBOX, recordReturn, (LPVOID)&LbCbNormal, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    ROW(kMany, kWithMissing, UI_CTL_LISTBOX, &kOptList),
};
ControlInfo gInfo0{kRows0, 3, 0, nullptr, nullptr, 0};
ControlInfo gInfo1{kRows1, 3, 0, nullptr, nullptr, 0};
WndInfo gPage0{0, &gInfo0, nullptr};
ControlInfo gInfo2{kRows2, 2, 0, nullptr, nullptr, 0};
WndInfo gPage1{1, &gInfo1, nullptr};
WndInfo gPage2{2, &gInfo2, nullptr};
ControlInfo gInfo3{kRows3, 3, 0, nullptr, nullptr, 0};
WndInfo gPage3{3, &gInfo3, nullptr};
WndInfo* const gList[] = {&gPage0, &gPage1, &gPage2, &gPage3};

int gDlgNo = 0;

void makeControls(HWND page) {
  const DWORD list = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                     LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT | LBS_USETABSTOPS;
  CreateWindowExW(0, u"ListBox", nullptr, list, 10, 10, 160, 60, page, (HMENU)(INT_PTR)kList, nullptr,
                  nullptr);
  CreateWindowExW(0, u"ListBox", nullptr, list, 10, 80, 240, 90, page, (HMENU)(INT_PTR)kMany, nullptr,
                  nullptr);
  CreateWindowExW(0, u"ComboBox", nullptr,
                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                  10, 180, 160, 100, page, (HMENU)(INT_PTR)kCombo, nullptr, nullptr);
  CreateWindowExW(0, u"ComboBox", nullptr,
                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                  180, 180, 80, 100, page, (HMENU)(INT_PTR)kEditCombo, nullptr, nullptr);
}

INT_PTR CALLBACK pageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) makeControls(window);
  return uitest::engineDispatch(window, message, wParam, lParam, gDlgNo, UI_WND_ROOT);
}

// Rules the tests add to the model.
std::string rules(const std::string& text) { return "constraints:\n" + text; }

class LbCbTest : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    gDlgNo = 0;
  }
  void use(const std::string& extraRules = "", dddqtest::Edits edits = {}) {
    if (!extraRules.empty()) edits.push_back({"\nconstraints:\n", "\n" + rules(extraRules)});
    useColourModel(edits, gList, 4);
  }
  HINSTANCE res() { return resource_get_hInstance(); }
  HWND page(int dlgNo) {
    gDlgNo = dlgNo;
    return keepPage(psp_, kTemplate, pageProc);
  }
  static LRESULT notify(HWND page, UINT code, WPARAM wParam = 0) {
    PSHNOTIFY n{{GetParent(page), 0, code}, 0};
    return SendMessageW(page, WM_NOTIFY, wParam, (LPARAM)&n);
  }
  static PlatControlState state(HWND page, int id) {
    PlatControlState s;
    EXPECT_TRUE(plat_GetControlState(GetDlgItem(page, id), &s));
    return s;
  }
  static std::vector<std::u16string> lines(HWND page, int id) {
    std::vector<std::u16string> out;
    for (auto& l : state(page, id).lines) out.push_back(l.text);
    return out;
  }
  DWORD work(HWND page, WORD id) {
    LParamTbl* t = uiTabGetUiLParamTblPtr(page);
    return value(t->work.pDevmode, t->work.pPrinterData, id);
  }
  MsgInfo context(HWND page) {
    MsgInfo m{};
    uiInitMsgInfo(&m, page, GetParent(page), gDlgNo, WM_NOTIFY, UI_WND_ROOT);
    return m;
  }
  PROPSHEETPAGEW psp_{};
};

TEST_F(LbCbTest, ANormalListShowsTheChoicesAndStoresWhatIsChosen) {
  use();
  HWND p = page(0);
  notify(p, PSN_SETACTIVE);
  auto paper = state(p, kList);
  ASSERT_EQ(paper.lines.size(), 27u);
  EXPECT_EQ(paper.lines[0].text, u"A3");
  EXPECT_EQ(paper.lines[1].text, u"A4");
  EXPECT_EQ(paper.selection, 1);  // the default A4
  EXPECT_EQ(lines(p, kCombo), (std::vector<std::u16string>{u"Portrait", u"Landscape"}));
  EXPECT_EQ(state(p, kCombo).selection, 0);

  // A combo box stores its choice when it closes.
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, kCombo), 1, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kOrientation), 2u);
  EXPECT_EQ(state(p, kCombo).selection, 1);
  // A cancelled drop-down stores nothing.
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, kCombo), 0, PLAT_DROPDOWN_CANCEL));
  EXPECT_EQ(work(p, kOrientation), 2u);

  // Keys: Down moves to the next paper, Home stores the first one.
  HWND list = GetDlgItem(p, kList);
  ASSERT_TRUE(plat_Key(list, VK_DOWN));
  EXPECT_EQ(work(p, kPaper), 11u);  // A5
  EXPECT_EQ(state(p, kList).selection, 2);
  ASSERT_TRUE(plat_Key(list, VK_HOME));
  EXPECT_EQ(work(p, kPaper), 8u);  // A3
  EXPECT_EQ(state(p, kList).selection, 0);
  // Up at the first line goes nowhere; a letter is left to the list.
  ASSERT_TRUE(plat_Key(list, VK_UP));
  EXPECT_EQ(work(p, kPaper), 8u);
  ASSERT_TRUE(plat_Key(list, VK_END));
  EXPECT_EQ(work(p, kPaper), 301u);  // the last user-defined paper
  notify(p, PSN_RESET);
}

TEST_F(LbCbTest, ARefillKeepsTheTopLineWhileTheSelectionIsInView) {
  use();
  HWND p = page(0);
  notify(p, PSN_SETACTIVE);
  HWND list = GetDlgItem(p, kList);
  // Four lines fit. The user scrolls, then chooses the second line in view.
  SendMessageW(list, LB_SETTOPINDEX, 18, 0);
  ASSERT_TRUE(plat_SelectLine(list, 19, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kPaper), 294u);  // user defined 13
  EXPECT_EQ(state(p, kList).lines.size(), 27u);
  EXPECT_EQ(state(p, kList).selection, 19);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 18);
  // A choice out of view comes in near the bottom: the user scrolled to the
  // top and the value changes through the orientation's refill of the list.
  SendMessageW(list, LB_SETTOPINDEX, 0, 0);
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, kCombo), 1, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(state(p, kList).selection, 19);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 17);
  notify(p, PSN_RESET);
}

TEST_F(LbCbTest, ADoubleClickAdvancesToTheNextChoosableItem) {
  // Only the second staple position (1) needs the finisher, which is not
  // there.
  use("",
      {{"item: \\{setting: staple, op: \"!=\", value: 0\\}", "item: {setting: staple, value: 1}"},
       {"      - \\{name: Mixed sizes at top left, value: 9\\}\n      - \\{name: Mixed sizes two at left, "
        "value: 10\\}\n",
        ""}});
  HWND p = page(0);
  notify(p, PSN_SETACTIVE);
  HWND many = GetDlgItem(p, kMany);
  EXPECT_EQ(lines(p, kMany), (std::vector<std::u16string>{u"Staple\tOff", u"Punch\tOff", u"Collate\tOff"}));
  ASSERT_TRUE(plat_DoubleClick(many, 0));
  EXPECT_EQ(work(p, kStaple), 2u);  // "Top left" skipped
  EXPECT_EQ(lines(p, kMany)[0], u"Staple\tTwo at left");
  EXPECT_EQ(state(p, kMany).selection, 0);
  ASSERT_TRUE(plat_DoubleClick(many, 0));
  EXPECT_EQ(work(p, kStaple), 0u);  // wrapped to the first
  // Choosing a line makes its setting the list's current one.
  ASSERT_TRUE(plat_SelectLine(many, 2, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(uiTab_GetNowFuncID(p, &kRows0[2]), kCollate);
  EXPECT_EQ(state(p, kMany).selection, 2);
  ASSERT_TRUE(plat_DoubleClick(many, 2));
  EXPECT_EQ(work(p, kCollate), 1u);
  EXPECT_EQ(lines(p, kMany)[2], u"Collate\tOn");
  notify(p, PSN_RESET);
}

TEST_F(LbCbTest, AListWhoseSettingsAreAllHiddenShowsOneLine) {
  use("  - key: hide_staple\n"
      "    item: {setting: staple}\n"
      "    action: 6\n"
      "    conditions: [{setting: opt_finisher, value: 0}]\n"
      "  - key: hide_punch\n"
      "    item: {setting: punch}\n"
      "    action: 6\n"
      "    conditions: [{setting: opt_finisher, value: 0}]\n"
      "  - key: hide_collate\n"
      "    item: {setting: collate}\n"
      "    action: 6\n"
      "    conditions: [{setting: opt_finisher, value: 0}]\n");
  HWND p = page(0);
  notify(p, PSN_SETACTIVE);
  EXPECT_EQ(lines(p, kMany), std::vector<std::u16string>{u"No settings to show"});
  notify(p, PSN_RESET);
}

TEST_F(LbCbTest, ADisabledSettingListsItsItemsWithoutSelection) {
  use("  - key: staple_setting_needs_finisher\n"
      "    item: {setting: staple}\n"
      "    action: 1\n"
      "    conditions: [{setting: opt_finisher, value: 0}]\n");
  HWND p = page(1);
  notify(p, PSN_SETACTIVE);
  auto staple = state(p, kMany);
  // Only "Off": the other positions need the finisher.
  EXPECT_EQ(lines(p, kMany), std::vector<std::u16string>{u"Off"});
  EXPECT_EQ(staple.selection, -1);
  EXPECT_FALSE(staple.enabled);
  notify(p, PSN_RESET);
}

TEST_F(LbCbTest, MarkersTellProhibitedItemsAndThePicturesLiveWithThePage) {
  use();
  rec_.set(kPaper, 11);  // A5: 2-sided printing is prohibited
  HWND p = page(1);
  notify(p, PSN_SETACTIVE);
  auto duplex = state(p, kList);
  ASSERT_EQ(duplex.lines.size(), 3u);
  EXPECT_EQ(duplex.lines[0].data, 0);
  EXPECT_EQ(plat_PictureResourceNumber((HANDLE)duplex.lines[1].data), IDB_LBCB_ERROR);
  EXPECT_EQ(plat_PictureResourceNumber((HANDLE)duplex.lines[2].data), IDB_LBCB_ERROR);
  MsgInfo m = context(p);
  EXPECT_EQ(plat_PictureResourceNumber(uiGetCommonBitmap(&m, IDB_LBCB_WARNING)), IDB_LBCB_WARNING);
  EXPECT_EQ(plat_PictureResourceNumber(uiGetCommonIcon(&m, IDI_LBCB_ON)), IDI_LBCB_ON);
  // Drawn lines: the marker's red in front of the text.
  EXPECT_TRUE(plat_Paint(GetDlgItem(p, kList)));
  notify(p, PSN_APPLY);
  EXPECT_EQ(uiGetCommonBitmap(&m, IDB_LBCB_ERROR), nullptr);
  EXPECT_EQ(uiGetCommonIcon(&m, IDI_LBCB_OFF), nullptr);
}

TEST_F(LbCbTest, AnEditableComboChecksWhatIsTypedBeforeThePageIsLeft) {
  use();
  uiData_SetAllConstCheckDone(&ui_, 1);
  HWND p = page(1);
  notify(p, PSN_SETACTIVE);
  HWND combo = GetDlgItem(p, kEditCombo);
  EXPECT_EQ(lines(p, kEditCombo), (std::vector<std::u16string>{u"10 pt", u"12 pt"}));
  EXPECT_EQ(state(p, kEditCombo).selection, 1);
  // A size the list does not offer is stored when the combo box loses the
  // focus.
  ASSERT_TRUE(plat_Type(combo, u"11", TRUE));
  SetFocus(GetDlgItem(p, kList));
  EXPECT_EQ(work(p, kFontSize), 110u);
  // One above the largest size keeps the page and stores nothing.
  ASSERT_TRUE(plat_Type(combo, u"24.5", TRUE));
  EXPECT_NE(notify(p, PSN_KILLACTIVE), 0);
  EXPECT_EQ(work(p, kFontSize), 110u);
  ASSERT_TRUE(plat_Type(combo, u"9.5", TRUE));
  EXPECT_EQ(notify(p, PSN_KILLACTIVE), 0);
  EXPECT_EQ(work(p, kFontSize), 95u);
  notify(p, PSN_RESET);
}

TEST_F(LbCbTest, OnOffLinesToggleBySelectionAndSpaceAndShowTheirIcons) {
  use();
  HWND p = page(2);
  notify(p, PSN_SETACTIVE);
  HWND many = GetDlgItem(p, kMany);
  auto icons = [&] {
    std::vector<int> out;
    for (auto& l : state(p, kMany).lines) out.push_back(plat_PictureResourceNumber((HANDLE)l.data));
    return out;
  };
  EXPECT_EQ(lines(p, kMany),
            (std::vector<std::u16string>{u"Reverse order\tOff", u"Count light colours as colour\tOff",
                                         u"Collate\tOff"}));
  EXPECT_EQ(icons(), (std::vector<int>{IDI_LBCB_OFF, IDI_LBCB_OFF, IDI_LBCB_OFF}));
  ASSERT_TRUE(plat_SelectLine(many, 0, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kReverse), 1u);
  EXPECT_EQ(lines(p, kMany)[0], u"Reverse order\tOn");
  EXPECT_EQ(icons(), (std::vector<int>{IDI_LBCB_ON, IDI_LBCB_OFF, IDI_LBCB_OFF}));
  ASSERT_TRUE(plat_SelectLine(many, 2, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kCollate), 1u);
  EXPECT_EQ(state(p, kMany).selection, 2);
  // Space toggles the selected line back.
  ASSERT_TRUE(plat_Key(many, VK_SPACE));
  EXPECT_EQ(work(p, kCollate), 0u);
  EXPECT_EQ(lines(p, kMany),
            (std::vector<std::u16string>{u"Reverse order\tOn", u"Count light colours as colour\tOff",
                                         u"Collate\tOff"}));
  EXPECT_EQ(icons(), (std::vector<int>{IDI_LBCB_ON, IDI_LBCB_OFF, IDI_LBCB_OFF}));
  notify(p, PSN_RESET);
}

// Many-mode lists over a model without the punch and light-colour choices
// (nor the punch rules):
// those settings get no line, and every line still stands for its own
// setting when it is chosen, toggled or replaced in place.
TEST_F(LbCbTest, ManyModeListsGiveNoLineToASettingTheModelLacks) {
  use("", {{"  - setting: vague_auto_color\n(?:    .*\n)+", ""},
           {"  - setting: punch\n    name: Punch\n    default: \"Off\"\n    items:\n"
            "      - \\{name: \"Off\", value: 0\\}\n      - \\{name: 2 holes, value: 1\\}\n"
            "      - \\{name: 4 holes, value: 2\\}\n",
            ""},
           {"  - key: punch_without_finisher\n(?:    .*\n)+", ""},
           {"  - key: punch_media\n(?:    .*\n)+", ""}});
  HWND p = page(0);
  notify(p, PSN_SETACTIVE);
  HWND many = GetDlgItem(p, kMany);
  EXPECT_EQ(lines(p, kMany), (std::vector<std::u16string>{u"Staple\tOff", u"Collate\tOff"}));
  ASSERT_TRUE(plat_DoubleClick(many, 1));
  EXPECT_EQ(work(p, kCollate), 1u);
  EXPECT_EQ(work(p, kStaple), 0u);
  EXPECT_EQ(uiTab_GetNowFuncID(p, &kRows0[2]), kCollate);
  EXPECT_EQ(lines(p, kMany), (std::vector<std::u16string>{u"Staple\tOff", u"Collate\tOn"}));
  EXPECT_EQ(state(p, kMany).selection, 1);
  ASSERT_TRUE(plat_Key(many, VK_UP));
  EXPECT_EQ(uiTab_GetNowFuncID(p, &kRows0[2]), kStaple);
  EXPECT_EQ(state(p, kMany).selection, 0);
  notify(p, PSN_RESET);

  // On/off lines replaced in place.
  p = page(2);
  notify(p, PSN_SETACTIVE);
  many = GetDlgItem(p, kMany);
  EXPECT_EQ(lines(p, kMany), (std::vector<std::u16string>{u"Reverse order\tOff", u"Collate\tOff"}));
  ASSERT_TRUE(plat_SelectLine(many, 1, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kCollate), 1u);
  EXPECT_EQ(work(p, kReverse), 0u);
  EXPECT_EQ(lines(p, kMany), (std::vector<std::u16string>{u"Reverse order\tOff", u"Collate\tOn"}));
  ASSERT_TRUE(plat_Key(many, VK_UP));
  ASSERT_TRUE(plat_Key(many, VK_SPACE));
  EXPECT_EQ(work(p, kReverse), 1u);
  EXPECT_EQ(work(p, kCollate), 1u);
  EXPECT_EQ(lines(p, kMany), (std::vector<std::u16string>{u"Reverse order\tOn", u"Collate\tOn"}));
  notify(p, PSN_RESET);
}

TEST_F(LbCbTest, ColourLinesCarryTheColourOfTheirStampColourCode) {
  // Stamp colours by code (8, the custom colour, comes from another setting).
  use("", {{"\nsettings:\n", "\nsettings:\n  stamp_colour: {id: 300, type: u16}\n"},
           {"\noptions:\n",
            "\noptions:\n  - setting: stamp_colour\n    name: Stamp colour\n    default: Red\n    items:\n"
            "      - {name: Black, value: 1}\n      - {name: Red, value: 2}\n      - {name: Custom, value: "
            "8}\n"}});
  HWND p = page(2);
  notify(p, PSN_SETACTIVE);
  auto colours = state(p, kList);
  ASSERT_EQ(colours.lines.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    COLORREF expected = 0xFFFFFFFF;
    ASSERT_TRUE(cdmStampColorGet((DWORD)i + 1, &expected, -1));
    EXPECT_EQ((COLORREF)colours.lines[i].data, expected) << i;
  }
  EXPECT_EQ(colours.selection, 1);
  EXPECT_TRUE(plat_Paint(GetDlgItem(p, kList)));
  notify(p, PSN_RESET);
}

// A page's own handler acts on a stored choice: the control return is 1
// after exactly the message that stored it, 3 after one that stored the
// value already there, and 0 after any other.
TEST_F(LbCbTest, APageHandlerSeesWhichMessageStoredAChoice) {
  use();
  HWND p = page(3);
  notify(p, PSN_SETACTIVE);
  auto stored = [](UINT message, UINT code) {
    std::vector<DWORD> out;
    for (const Return& r : gReturns)
      if (r.message == message && r.code == code) out.push_back(r.value);
    return out;
  };
  auto ones = [] {
    int n = 0;
    for (const Return& r : gReturns) n += r.value == 1;
    return n;
  };

  gReturns.clear();
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, kCombo), 1, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(p, kOrientation), 2u);
  EXPECT_EQ(stored(WM_COMMAND, CBN_DROPDOWN), std::vector<DWORD>{3});  // the shown choice again
  EXPECT_EQ(stored(WM_COMMAND, CBN_SELENDOK), std::vector<DWORD>{1});
  EXPECT_EQ(stored(WM_COMMAND, CBN_CLOSEUP), std::vector<DWORD>{0});
  EXPECT_EQ(ones(), 1);
  // A cancelled drop-down leaves nothing behind for the handler.
  gReturns.clear();
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, kCombo), 0, PLAT_DROPDOWN_CANCEL));
  EXPECT_EQ(work(p, kOrientation), 2u);
  EXPECT_FALSE(gReturns.empty());
  EXPECT_EQ(ones(), 0);
  // A key that stores in the list, then one that goes nowhere.
  gReturns.clear();
  ASSERT_TRUE(plat_Key(GetDlgItem(p, kList), VK_HOME));
  EXPECT_EQ(work(p, kPaper), 8u);
  EXPECT_EQ(stored(WM_VKEYTOITEM, VK_HOME), std::vector<DWORD>{1});
  gReturns.clear();
  ASSERT_TRUE(plat_Key(GetDlgItem(p, kList), VK_UP));
  EXPECT_EQ(stored(WM_VKEYTOITEM, VK_UP), std::vector<DWORD>{0});
  notify(p, PSN_RESET);
}

// Settings the model does not offer get no line of their own in a list of
// several settings; the list works on the lines it shows.
TEST_F(LbCbTest, AManyListLeavesOutSettingsTheModelDoesNotOffer) {
  use();
  HWND p = page(3);
  notify(p, PSN_SETACTIVE);
  EXPECT_EQ(lines(p, kMany), std::vector<std::u16string>{u"Collate\tOff"});
  EXPECT_EQ(state(p, kMany).selection, 0);
  ASSERT_TRUE(plat_DoubleClick(GetDlgItem(p, kMany), 0));
  EXPECT_EQ(work(p, kCollate), 1u);
  EXPECT_EQ(lines(p, kMany), std::vector<std::u16string>{u"Collate\tOn"});
  notify(p, PSN_RESET);
}

}  // namespace
