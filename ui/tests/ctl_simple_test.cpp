// The simple control types on a root page of the monochrome model, driven as
// a user would: check box, radio group with a hidden item, scroll bar over a
// negative range, up-down controls with their edits (typed values beyond the
// range, the wrapping delay hour), trackbar, static and help texts, the
// dummy's constraint state and the subclassed icon.
#include "ctl_simple.h"

#include <gtest/gtest.h>

#include <vector>

#include "control_page_fixture.h"
#include "ctl_edit.h"
#include "plat/control.h"

namespace {

constexpr WORD kMargin = 268, kCollate = 18, kNup = 295, kLine = 1825, kPosition = 460, kDelayHour = 451,
               kScale = 1826, kSheets = 465, kStaple = 320, kDuplex = 16;
constexpr int kCheck = 3001, kRadio1 = 3011, kRadio2 = 3012, kRadio4 = 3013, kScrollBar = 3021, kSpin = 3031,
              kSpinEdit = 3032, kHourSpin = 3033, kHourEdit = 3371, kTrack = 3041, kName = 3051,
              kColon = 3052, kHelp = 3053, kDummy = 3061, kIcon = 3071, kMarginEdit = 3081,
              kMarginSpin = 3082;

const INT kNupIds[] = {kRadio1, kRadio2, kRadio4};
const RadioTbl kNupGroup{3, kNupIds};
const ScrollTbl kScrollParam{0, 5};
const SpinTbl kSpinParam{0, 1757};  // the second word is never read
const SpinTbl kMarginSpinParam{1, 0x30523};
EditNum gMarginNum{0, 1};
EditInfo gMarginInfo{UI_EDIT_NUMERIC | UI_EDIT_SIGNED | UI_EDIT_MMINCH, 4, nullptr, &gMarginNum, 0xFFFF};
EditInfo* gMarginTbl[] = {&gMarginInfo};
const SldTbl kScaleParam{10, 100, 0};
const StaticTextParam kNameParam{UI_STATIC_ITEMNAME, 0};
const StaticTextParam kColonParam{UI_STATIC_RESSTR, 466};
const IconParam kIconParam{1, 1, 0};
EditInfo gNumber{UI_EDIT_NUMERIC | UI_EDIT_SIGNED, 4, nullptr, nullptr, 0xFFFF};
EditInfo* gNumberTbl[] = {&gNumber};

const DspInfo kCollateDsp[] = {{kCollate, 3}};
const DspInfo kNupDsp[] = {{kNup, 3}};
const DspInfo kLineDsp[] = {{kLine, 3}};
const DspInfo kPositionDsp[] = {{kPosition, 3}};
const DspInfo kHourDsp[] = {{kDelayHour, 3}};
const DspInfo kScaleDsp[] = {{kScale, 3}};
const DspInfo kSheetsDsp[] = {{kSheets, 3}};
const DspInfo kStapleDsp[] = {{kStaple, 3}};
const DspInfo kDuplexDsp[] = {{kDuplex, 3}};
const DspInfo kMarginDsp[] = {{kMargin, 3}};

#define ROW(id, dsp, type, param) \
  { id, 1, dsp, type, nullptr, (LPVOID)(param), UI_ID_NONE, UI_ID_NONE, nullptr }
const ControlTbl kRows[] = {
    ROW(kCheck, kCollateDsp, UI_CTL_CHECKBOX, nullptr),
    ROW(kRadio1, kNupDsp, UI_CTL_RADIO, &kNupGroup),
    ROW(kRadio2, kNupDsp, UI_CTL_RADIO, &kNupGroup),
    ROW(kRadio4, kNupDsp, UI_CTL_RADIO, &kNupGroup),
    ROW(kScrollBar, kLineDsp, UI_CTL_SCROLL, &kScrollParam),
    ROW(kSpinEdit, kPositionDsp, UI_CTL_EDIT, gNumberTbl),
    ROW(kSpin, kPositionDsp, UI_CTL_SPIN, &kSpinParam),
    ROW(kHourEdit, kHourDsp, UI_CTL_EDIT, gNumberTbl),
    ROW(kHourSpin, kHourDsp, UI_CTL_SPIN, &kSpinParam),
    ROW(kTrack, kScaleDsp, UI_CTL_SLIDER, &kScaleParam),
    ROW(kName, kCollateDsp, UI_CTL_STATICTEXT, &kNameParam),
    ROW(kColon, kCollateDsp, UI_CTL_STATICTEXT, &kColonParam),
    ROW(kHelp, kSheetsDsp, UI_CTL_HELPTEXT, nullptr),
    ROW(kDummy, kStapleDsp, UI_CTL_DUMMY, nullptr),
    ROW(UI_ID_FOLD_FRAME, kStapleDsp, UI_CTL_DUMMY, nullptr),
    ROW(kIcon, kDuplexDsp, UI_CTL_ICON, &kIconParam),
    ROW(kMarginEdit, kMarginDsp, UI_CTL_EDIT, gMarginTbl),
    ROW(kMarginSpin, kMarginDsp, UI_CTL_SPIN, &kMarginSpinParam),
};
#undef ROW

std::string option(const std::string& setting, const std::string& name, int method, const std::string& items,
                   const std::string& type = "") {
  return "  - setting: " + setting + "\n    name: " + name + "\n    method: " + std::to_string(method) +
         (type.empty() ? "" : "\n    type: " + type) + "\n    default: 1\n    items:\n" + items;
}

// A top margin (0..50 mm); four pages per sheet hidden without the
// stapler; ranges for the line (-10..10), the position (0..20), the delay
// hour (0..23) and the scale (25..400); the sheet count's help; an icon on
// the first duplex item.
const dddqtest::Edits kModel = {
    {"\nsettings:\n",
     "\nsettings:\n  margin_top: {id: 268, type: u16}\n  line: {id: 1825, type: i32}\n  position: {id: 460, "
     "type: i16}\n"
     "  delay_hour: {id: 451, type: u8}\n  scale: {id: 1826, type: i32}\n  sheets: {id: 465, type: u8}\n"},
    {"\noptions:\n",
     "\noptions:\n" +
         option("line", "Line", 4, "      - {name: \"-10\", value: -10}\n      - {name: \"10\", value: 10}\n",
                "i32") +
         option("position", "Position", 4,
                "      - {name: \"0\", value: 0}\n      - {name: \"20\", value: 20}\n") +
         option("delay_hour", "Hour", 4,
                "      - {name: \"0\", value: 0}\n      - {name: \"23\", value: 23}\n", "u32") +
         option("margin_top", "Top margin", 4,
                "      - {name: \"0\", value: 0}\n      - {name: \"50\", value: 500}\n") +
         option("scale", "Scale", 4,
                "      - {name: \"25\", value: 25}\n      - {name: \"400\", value: 400}\n") +
         option("sheets", "Sheets", 2,
                "      - {name: \"Sheets\\rUp to %d sheets or %d pages\", value: 1}\n"
                "      - {name: \"Other\\rNot %s here\", value: 2}\n")},
    {"name: Pages per sheet\n", "name: Pages per sheet\n    method: 2\n"},
    {"\nconstraints:\n",
     "\nconstraints:\n  - key: four_up_hidden\n    item: {setting: nup, value: 4}\n    action: 6\n"
     "    message: \"Four pages per sheet need the stapler.\"\n    conditions: [{setting: opt_staple, value: "
     "0}]\n"},
    {"\nimages:\n",
     "\nicons:\n  - {key: one_icon, bitmap: {width: 16, height: 16, color: [200, 30, 30], "
     "frame: [0, 0, 0]}}\n\nimages:\n"},
    {"- \\{name: \"Off\", value: 1\\}", "- {name: \"Off\", value: 1, icon: one_icon}"},
};

class SimpleTest : public uitest::ControlPageTest {
 protected:
  void SetUp() override {
    ControlPageTest::SetUp();
    usePage(kModel, kRows, sizeof kRows / sizeof kRows[0]);
    // The sheet's whole-settings check is not what these tests look at.
    uiData_SetAllConstCheckDone(&ui_, 1);
  }
  HWND show() {
    page_ = page();
    add(page_, u"BUTTON", kCheck, BS_AUTOCHECKBOX, u"Collate");
    add(page_, u"BUTTON", kRadio1, BS_AUTORADIOBUTTON | WS_GROUP, u"1");
    add(page_, u"BUTTON", kRadio2, BS_AUTORADIOBUTTON, u"2");
    add(page_, u"BUTTON", kRadio4, BS_AUTORADIOBUTTON, u"4");
    add(page_, u"SCROLLBAR", kScrollBar, SBS_HORZ);
    add(page_, u"EDIT", kSpinEdit);
    add(page_, UPDOWN_CLASSW, kSpin);
    add(page_, u"EDIT", kHourEdit);
    add(page_, UPDOWN_CLASSW, kHourSpin);
    add(page_, TRACKBAR_CLASSW, kTrack);
    add(page_, u"STATIC", kName);
    add(page_, u"STATIC", kColon);
    add(page_, u"STATIC", kHelp);
    add(page_, u"BUTTON", kDummy, BS_GROUPBOX);
    add(page_, u"BUTTON", UI_ID_FOLD_FRAME, BS_GROUPBOX);
    add(page_, u"STATIC", kIcon, SS_ICON);
    add(page_, u"EDIT", kMarginEdit);
    add(page_, UPDOWN_CLASSW, kMarginSpin);
    notify(page_, PSN_SETACTIVE);
    return page_;
  }
  HWND item(int id) { return GetDlgItem(page_, id); }
  PlatControlState state(int id) {
    PlatControlState s;
    EXPECT_TRUE(plat_GetControlState(item(id), &s)) << id;
    return s;
  }
  HWND page_ = nullptr;
};

TEST_F(SimpleTest, ACheckBoxShowsItemZeroAsCheckedAndStoresClicks) {
  rec_.set(kCollate, 0);
  show();
  EXPECT_EQ(IsDlgButtonChecked(page_, kCheck), (UINT)BST_UNCHECKED);
  EXPECT_EQ(text(item(kName)), u"Off");
  EXPECT_EQ(text(item(kColon)), u":");
  ASSERT_TRUE(plat_Click(item(kCheck)));
  EXPECT_EQ(work(page_, kCollate), 1u);
  EXPECT_EQ(text(item(kName)), u"On");  // the update reached the static text
  ASSERT_TRUE(plat_Click(item(kCheck)));
  EXPECT_EQ(work(page_, kCollate), 0u);
  notify(page_, PSN_RESET);
}

TEST_F(SimpleTest, ARadioGroupStoresItsButtonAndHidesAHiddenItem) {
  rec_.set(kNup, 1);
  show();
  EXPECT_EQ(IsDlgButtonChecked(page_, kRadio1), (UINT)BST_CHECKED);
  EXPECT_FALSE(IsWindowVisible(item(kRadio4)));  // four-up is hidden without the stapler
  ASSERT_TRUE(plat_Click(item(kRadio2)));
  EXPECT_EQ(work(page_, kNup), 2u);
  EXPECT_EQ(IsDlgButtonChecked(page_, kRadio2), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page_, kRadio1), (UINT)BST_UNCHECKED);
  notify(page_, PSN_RESET);

  // The selected item is the hidden one: no visible button is checked.
  rec_.set(kNup, 4);
  HWND second = show();
  for (int id : kNupIds) {
    if (IsWindowVisible(GetDlgItem(second, id))) {
      EXPECT_NE(IsDlgButtonChecked(second, id), (UINT)BST_CHECKED) << id;
    }
  }
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(second, kRadio4)));
  notify(second, PSN_RESET);
}

TEST_F(SimpleTest, AScrollBarOverANegativeRangeStartsAtZero) {
  rec_.set(kLine, (DWORD)-3);
  show();
  PlatControlState s = state(kScrollBar);
  EXPECT_EQ(s.minPos, 0);
  EXPECT_EQ(s.maxPos, 20);
  EXPECT_EQ(s.pos, 7);
  const struct {
    int code, thumb;
    SHORT value;
  } moves[] = {
      {SB_THUMBPOSITION, 15, 5}, {SB_LINEUP, 0, 6},   {SB_PAGEUP, 0, 10},    {SB_PAGEUP, 0, 10},
      {SB_PAGEDOWN, 0, 5},       {SB_BOTTOM, 0, -10}, {SB_LINEDOWN, 0, -10}, {SB_TOP, 0, 10},
  };
  for (const auto& m : moves) {
    ASSERT_TRUE(plat_Scroll(item(kScrollBar), m.code, m.thumb));
    EXPECT_EQ((LONG)work(page_, kLine), m.value) << m.code;
    EXPECT_EQ(state(kScrollBar).pos, m.value + 10) << m.code;
  }
  notify(page_, PSN_RESET);
}

TEST_F(SimpleTest, AnUpDownStepsFromTheTypedValueAndTheDelayHourWraps) {
  rec_.set(kPosition, 10);
  rec_.set(kDelayHour, 23);
  show();
  EXPECT_EQ(text(item(kSpinEdit)), u"10");
  EXPECT_EQ(state(kSpin).pos, 10);
  ASSERT_TRUE(plat_Spin(item(kSpin), 1));
  EXPECT_EQ(work(page_, kPosition), 11u);
  EXPECT_EQ(text(item(kSpinEdit)), u"11");
  // A typed value above the maximum: one step down stores maximum - 1, and
  // the half-typed text was not stored when the arrows took the focus.
  ASSERT_TRUE(plat_Type(item(kSpinEdit), u"35", TRUE));
  ASSERT_TRUE(plat_Spin(item(kSpin), -1));
  EXPECT_EQ(work(page_, kPosition), 19u);
  EXPECT_EQ(text(item(kSpinEdit)), u"19");
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  // A typed value inside the range is the base of the step.
  ASSERT_TRUE(plat_Type(item(kSpinEdit), u"4", TRUE));
  ASSERT_TRUE(plat_Spin(item(kSpin), 1));
  EXPECT_EQ(work(page_, kPosition), 5u);
  // The hour at 23 goes on to 0, and back down to 23.
  ASSERT_TRUE(plat_Spin(item(kHourSpin), 1));
  EXPECT_EQ(work(page_, kDelayHour), 0u);
  EXPECT_EQ(text(item(kHourEdit)), u"0");
  ASSERT_TRUE(plat_Spin(item(kHourSpin), -1));
  EXPECT_EQ(work(page_, kDelayHour), 23u);
  // A read-only edit keeps its up-down from storing.
  SendMessageW(item(kSpinEdit), EM_SETREADONLY, TRUE, 0);
  ASSERT_TRUE(plat_Spin(item(kSpin), 1));
  EXPECT_EQ(work(page_, kPosition), 5u);
  notify(page_, PSN_RESET);
}

TEST_F(SimpleTest, AnUpDownWithTheItemConversionStepsInShownUnits) {
  rec_.set(kMargin, 50);  // 5 mm in tenths
  rec_.set(kDelayHour, 12);
  show();
  PlatControlState s = state(kMarginSpin);
  EXPECT_EQ(s.minPos, 0);
  EXPECT_EQ(s.maxPos, 50);
  EXPECT_EQ(s.pos, 5);
  EXPECT_EQ(text(item(kMarginEdit)), u"5");
  ASSERT_TRUE(plat_Spin(item(kMarginSpin), 2));
  EXPECT_EQ(work(page_, kMargin), 70u);
  EXPECT_EQ(text(item(kMarginEdit)), u"7");
  // The delay hour's edit selects its two digits when it takes the focus.
  SetFocus(item(kHourEdit));
  DWORD from = 9, to = 9;
  SendMessageW(item(kHourEdit), EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 2u);
  notify(page_, PSN_RESET);
}

TEST_F(SimpleTest, ATrackbarStoresPageMovesAtTheEndOfTracking) {
  rec_.set(kScale, 100);
  show();
  PlatControlState s = state(kTrack);
  EXPECT_EQ(s.minPos, 25);
  EXPECT_EQ(s.maxPos, 400);
  EXPECT_EQ(s.pos, 100);
  // Page Down alone moves the bar and stores nothing.
  SendMessageW(item(kTrack), TBM_SETPOS, TRUE, 110);
  SendMessageW(page_, WM_HSCROLL, MAKEWPARAM(TB_PAGEDOWN, 0), (LPARAM)item(kTrack));
  EXPECT_EQ(work(page_, kScale), 100u);
  SendMessageW(page_, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)item(kTrack));
  EXPECT_EQ(work(page_, kScale), 110u);
  ASSERT_TRUE(plat_Slide(item(kTrack), TB_PAGEDOWN, 0));
  EXPECT_EQ(work(page_, kScale), 120u);
  ASSERT_TRUE(plat_Slide(item(kTrack), TB_THUMBTRACK, 300));
  EXPECT_EQ(work(page_, kScale), 300u);
  notify(page_, PSN_RESET);
}

TEST_F(SimpleTest, TheSheetHelpCountsFromThePrinterDataAndRefusesOtherFormats) {
  rec_.set(kSheets, 1);
  rec_.set(UI_DDMID_SHEET_COUNT, 2);
  show();
  EXPECT_EQ(text(item(kHelp)), u"Up to 2 sheets or 8 pages");
  notify(page_, PSN_RESET);
  // A device-data text asking for a string is shown as it stands.
  rec_.set(kSheets, 2);
  HWND second = show();
  EXPECT_EQ(text(GetDlgItem(second, kHelp)), u"Not %s here");
  notify(second, PSN_RESET);
}

TEST_F(SimpleTest, TheDummyFollowsTheConstraintAndTheFoldFrameFollowsFolding) {
  rec_.set(UI_DDMID_FOLD, 0);
  show();
  EXPECT_FALSE(IsWindowEnabled(item(kDummy)));  // the staple setting is off without the stapler
  EXPECT_FALSE(IsWindowEnabled(item(UI_ID_FOLD_FRAME)));
  notify(page_, PSN_RESET);
  rec_.set(UI_DDMID_FOLD, 5);
  HWND second = show();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(second, kDummy)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(second, UI_ID_FOLD_FRAME)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(second, UI_ID_FOLD_FRAME)));
  notify(second, PSN_RESET);
}

TEST_F(SimpleTest, AnIconPaintsTheSelectedItemsIconUntilThePageEnds) {
  rec_.set(kDuplex, 1);
  show();
  HWND icon = item(kIcon);
  RECT client{};
  GetClientRect(icon, &client);
  EXPECT_EQ(client.right, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(client.bottom, GetSystemMetrics(SM_CYICON));
  EXPECT_EQ((LONG_PTR)uiIconSelectDispProc, GetWindowLongPtrW(icon, GWLP_WNDPROC));
  const int before = state(kIcon).paints;
  ASSERT_TRUE(plat_Paint(icon));
  EXPECT_EQ(state(kIcon).paints, before + 1);
  // The control hands out its parameter.
  LPVOID param = nullptr;
  SendMessageW(page_, UI_MSG_CONTROL, kIcon, (LPARAM)&param);
  EXPECT_EQ(param, &kIconParam);
  notify(page_, PSN_APPLY);
  EXPECT_NE((LONG_PTR)uiIconSelectDispProc, GetWindowLongPtrW(icon, GWLP_WNDPROC));
}

// Pages per sheet as the device data offers it, a single choice: the radios
// (whose own handler records the control return each click leaves) and the
// item name show the current value.
std::vector<DWORD> gRadioReturns;
INT recordReturn(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                 LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (message == WM_COMMAND) gRadioReturns.push_back(uiMsgInf_GetCtrRet(msg));
  return result;
}
#define CHOICE(id, type, handler, param) \
  { id, 1, kNupDsp, type, handler, (LPVOID)(param), UI_ID_NONE, UI_ID_NONE, nullptr }
const ControlTbl kChoiceRows[] = {
    CHOICE(kRadio1, UI_CTL_RADIO, recordReturn, &kNupGroup),
    CHOICE(kRadio2, UI_CTL_RADIO, recordReturn, &kNupGroup),
    CHOICE(kRadio4, UI_CTL_RADIO, recordReturn, &kNupGroup),
    CHOICE(kName, UI_CTL_STATICTEXT, nullptr, &kNameParam),
};
#undef CHOICE

dddqtest::Edits singleChoiceModel() {
  dddqtest::Edits edits = kModel;
  std::erase_if(edits, [](const auto& e) { return e.first == "name: Pages per sheet\n"; });
  EXPECT_EQ(edits.size(), kModel.size() - 1);
  return edits;
}

class SingleChoiceTest : public uitest::ControlPageTest {
 protected:
  void SetUp() override {
    ControlPageTest::SetUp();
    usePage(singleChoiceModel(), kChoiceRows, sizeof kChoiceRows / sizeof kChoiceRows[0]);
    uiData_SetAllConstCheckDone(&ui_, 1);
  }
};

TEST_F(SingleChoiceTest, RadiosAndTheItemNameShowTheCurrentChoiceAndAClickReportsItsStore) {
  rec_.set(kNup, 2);
  HWND p = page();
  add(p, u"BUTTON", kRadio1, BS_AUTORADIOBUTTON | WS_GROUP, u"1");
  add(p, u"BUTTON", kRadio2, BS_AUTORADIOBUTTON, u"2");
  add(p, u"BUTTON", kRadio4, BS_AUTORADIOBUTTON, u"4");
  add(p, u"STATIC", kName);
  notify(p, PSN_SETACTIVE);
  EXPECT_EQ(IsDlgButtonChecked(p, kRadio1), (UINT)BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(p, kRadio2), (UINT)BST_CHECKED);
  EXPECT_EQ(text(GetDlgItem(p, kName)), u"2");

  gRadioReturns.clear();
  ASSERT_TRUE(plat_Click(GetDlgItem(p, kRadio1)));
  EXPECT_EQ(work(p, kNup), 1u);
  EXPECT_EQ(IsDlgButtonChecked(p, kRadio1), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(p, kRadio2), (UINT)BST_UNCHECKED);
  EXPECT_EQ(text(GetDlgItem(p, kName)), u"1");
  ASSERT_FALSE(gRadioReturns.empty());
  EXPECT_EQ(gRadioReturns.back(), 1u);  // stored
  // The same choice again stores nothing new, and says so.
  ASSERT_TRUE(plat_Click(GetDlgItem(p, kRadio1)));
  EXPECT_EQ(gRadioReturns.back(), 3u);
  notify(p, PSN_RESET);
}

}  // namespace
