// Every control type on one child dialog of the colour model: a root page's
// button opens the dialog on a copy of the page's settings, the script drives
// each row as a user would (choosing, typing, stepping, scrolling, sliding,
// clicking), a picture of the dialog is written, and OK hands the values to
// the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ctl_button.h"
#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "page_data_fixture.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "ui_engine.h"

namespace {

// kScale is the id of the right margin's setting, which kModel turns into a scale; the scroll bar
// and the trackbar both work on it.
constexpr WORD kOrientation = 7, kScale = 1826, kCopies = 12, kDuplex = 16, kNup = 295, kColorMode = 270,
               kStaple = 320, kReverse = 1312;
constexpr int kOpen = 3100;
// The ids tie three places together: kChildRows names them, childProc creates a control for each,
// and the test finds the controls by them. A new row needs all three.
constexpr int kCombo = 3001, kList = 3002, kEdit = 3003, kSpin = 3004, kRadioOff = 3005, kRadioLong = 3006,
              kRadioShort = 3007, kCheck = 3008, kScroll = 3009, kSlider = 3010, kName = 3011, kHelp = 3012,
              kIcon = 3013, kDummy = 3014, kHelpButton = 3015;
// The child template brings its own buttons, among them 1092, the OK button; the controls for the
// rows are created in code.
constexpr int kPageTemplate = 520, kChildTemplate = 869;
// This number must agree in kChildBox, in gChild and in childProc's call to the engine. The page
// uses 0 in the same way, in gPage and pageProc.
constexpr INT kChildDlgNo = 1;

// Each array binds a row to one setting. Copies serves both the edit and the up-down control, and
// the scale both the scroll bar and the trackbar, so a change through one control must show in the
// other.
const DspInfo kOrientationDsp[] = {{kOrientation, 3}};
const DspInfo kNupDsp[] = {{kNup, 3}};
const DspInfo kCopiesDsp[] = {{kCopies, 3}};
const DspInfo kDuplexDsp[] = {{kDuplex, 3}};
const DspInfo kReverseDsp[] = {{kReverse, 3}};
const DspInfo kScrollDsp[] = {{kScale, 3}};
const DspInfo kSliderDsp[] = {{kScale, 3}};
const DspInfo kColorDsp[] = {{kColorMode, 3}};
const DspInfo kStapleDsp[] = {{kStaple, 3}};

EditNum gCopiesNum{0, 0};
EditInfo gCopies{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED, 3, nullptr, &gCopiesNum, 0xFFFF};
// The edit row takes an array of EditInfo pointers, where the other rows with a parameter take the
// address of a single structure.
EditInfo* gCopiesTbl[] = {&gCopies};
const SpinTbl kSpinParam{0, 0};
// The three radio rows share this group and one setting. The test expects the first button checked
// by default, and a click on the third to store 3.
const INT kDuplexIds[] = {kRadioOff, kRadioLong, kRadioShort};
const RadioTbl kDuplexGroup{3, kDuplexIds};
const ScrollTbl kScrollParam{0, 25};
const SldTbl kSliderParam{25, 0, 0};
const StaticTextParam kNameParam{UI_STATIC_ITEMNAME, 0};
// The help text belongs to the list box: selecting its line for 2 pages must put that choice's
// help text into the static control.
const HelpTextParam kHelpParam{kList};
const IconParam kIconParam{1, 1, 0};
const ButtonParam kHelpButtonParam{UI_BTN_HELP, nullptr, 0, 0};

// The setting count comes from sizeof, so dsp must be a real array and not a pointer. That is why
// the help button, which has no settings, is written out below with a count of 0.
#define ROW(id, dsp, type, param) \
  { id, sizeof(dsp) / sizeof(DspInfo), dsp, type, nullptr, (LPVOID)(param), UI_ID_NONE, UI_ID_NONE, nullptr }
const ControlTbl kChildRows[] = {
    ROW(kCombo, kOrientationDsp, UI_CTL_COMBOBOX, &LbCbNormal),
    ROW(kList, kNupDsp, UI_CTL_LISTBOX, &LbCbNormalBitmap),
    ROW(kEdit, kCopiesDsp, UI_CTL_EDIT, gCopiesTbl),
    ROW(kSpin, kCopiesDsp, UI_CTL_SPIN, &kSpinParam),
    ROW(kRadioOff, kDuplexDsp, UI_CTL_RADIO, &kDuplexGroup),
    ROW(kRadioLong, kDuplexDsp, UI_CTL_RADIO, &kDuplexGroup),
    ROW(kRadioShort, kDuplexDsp, UI_CTL_RADIO, &kDuplexGroup),
    ROW(kCheck, kReverseDsp, UI_CTL_CHECKBOX, nullptr),
    ROW(kScroll, kScrollDsp, UI_CTL_SCROLL, &kScrollParam),
    ROW(kSlider, kSliderDsp, UI_CTL_SLIDER, &kSliderParam),
    ROW(kName, kColorDsp, UI_CTL_STATICTEXT, &kNameParam),
    ROW(kHelp, kNupDsp, UI_CTL_HELPTEXT, &kHelpParam),
    ROW(kIcon, kColorDsp, UI_CTL_ICON, &kIconParam),
    ROW(kDummy, kStapleDsp, UI_CTL_DUMMY, nullptr),
    {kHelpButton, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kHelpButtonParam, UI_ID_NONE, UI_ID_NONE,
     nullptr},
};
#undef ROW

// Declared ahead of its body because kChildBox needs its address. A click on kOpen leads from
// kOpenParam through kOpenDisp to kChildBox, and from there to this procedure.
INT_PTR CALLBACK childProc(HWND, UINT, WPARAM, LPARAM);
const DialogBox kChildBox{kChildTemplate, childProc, kChildDlgNo, UI_ID_NONE, 0};
const BtnMakeDisp kOpenDisp{&kChildBox, 0, 0, 0};
const ButtonParam kOpenParam{UI_BTN_DIALOG, &kOpenDisp, 0, 0};
const ControlTbl kPageRows[] = {
    {kOpen, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kOpenParam, UI_ID_NONE, UI_ID_NONE, nullptr},
};

ControlInfo gPageInfo{kPageRows, 1, 0, nullptr, nullptr, 0};
// 4242 sits in the field that supplies the help context in the button tests. The row count is
// computed, so rows can be added freely, while gPageInfo's literal 1 must be changed by hand.
ControlInfo gChildInfo{kChildRows, sizeof kChildRows / sizeof kChildRows[0], 4242, nullptr, nullptr, 0};
WndInfo gPage{0, &gPageInfo, nullptr};
WndInfo gChild{kChildDlgNo, &gChildInfo, nullptr};
WndInfo* const gList[] = {&gPage, &gChild};

HWND add(HWND dialog, const char16_t* cls, int id, DWORD style, int x, int y, int cx, int cy,
         const char16_t* text = u"") {
  // For a child window the menu argument carries the control id, which is what GetDlgItem looks up
  // later.
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, cx, cy, dialog,
                         (HMENU)(INT_PTR)id, nullptr, nullptr);
}

INT_PTR CALLBACK pageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The button is created before the engine gets the same message, so it already exists when the
  // engine sets up the page's rows.
  if (message == WM_INITDIALOG)
    add(window, u"BUTTON", kOpen, BS_PUSHBUTTON, 10, 10, 120, 24, u"Every control...");
  return uitest::engineDispatch(window, message, wParam, lParam, 0, UI_WND_ROOT);
}

// The dialog's own controls, laid out in two columns above its buttons.
INT_PTR CALLBACK childProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowPos(window, nullptr, 0, 0, 560, 420, SWP_NOMOVE | SWP_NOZORDER);
    // The template's buttons keep their x and move to y 350, clear of the lowest added control,
    // which ends at 249 (225 + 24). GetWindowRect answers in screen coordinates, so the corner is
    // converted to the dialog's first.
    for (int id : {1092, 1091, 1341}) {
      RECT r{};
      HWND button = GetDlgItem(window, id);
      GetWindowRect(button, &r);
      POINT at{r.left, r.top};
      ScreenToClient(window, &at);
      SetWindowPos(button, nullptr, at.x, 350, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    add(window, u"COMBOBOX", kCombo, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10, 200,
        120);
    // LBS_NOTIFY makes the list box report selection changes to the dialog. LBS_HASSTRINGS keeps
    // the text of owner-drawn lines, so it can be read back.
    add(window, u"LISTBOX", kList,
        WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT, 10, 40, 200,
        95);
    add(window, u"STATIC", kHelp, 0, 10, 140, 260, 16);
    add(window, u"EDIT", kEdit, WS_BORDER, 10, 165, 60, 22);
    add(window, UPDOWN_CLASSW, kSpin, 0, 72, 165, 16, 22);
    // WS_GROUP starts the group within which Windows clears the other automatic radio buttons; the
    // next two buttons must follow directly without it.
    add(window, u"BUTTON", kRadioOff, BS_AUTORADIOBUTTON | WS_GROUP, 10, 195, 80, 20, u"Off");
    add(window, u"BUTTON", kRadioLong, BS_AUTORADIOBUTTON, 95, 195, 90, 20, u"Long edge");
    add(window, u"BUTTON", kRadioShort, BS_AUTORADIOBUTTON, 190, 195, 100, 20, u"Short edge");
    add(window, u"BUTTON", kCheck, BS_AUTOCHECKBOX, 10, 225, 200, 20, u"Reverse order");
    add(window, u"SCROLLBAR", kScroll, SBS_HORZ, 290, 10, 250, 18);
    add(window, TRACKBAR_CLASSW, kSlider, 0, 290, 40, 250, 30);
    add(window, u"STATIC", kName, 0, 330, 90, 200, 16);
    add(window, u"STATIC", kIcon, SS_ICON, 290, 86, 32, 32);
    add(window, u"BUTTON", kDummy, BS_GROUPBOX, 290, 130, 250, 60, u"Staple");
    add(window, u"BUTTON", kHelpButton, BS_PUSHBUTTON, 290, 225, 120, 24, u"Help for these");
  }
  return uitest::engineDispatch(window, message, wParam, lParam, kChildDlgNo, UI_WND_CHILDDLG);
}

// The colour model with a scale of its own in the right margin's setting
// (25..400; the DEVMODE's scale is kept apart from the page), the help texts
// of the pages-per-sheet choices behind their names, and pages per sheet,
// 2-sided printing and the colour mode offered as lists.
const dddqtest::Edits kModel = {
    {"  - setting: margin_right\n(?:    [^\n]*\n)*",
     "  - setting: margin_right\n    name: Scale\n    method: 4\n    default: \"25\"\n"
     "    items:\n      - {name: \"25\", value: 25}\n      - {name: \"400\", value: 400}\n"},
    {"- \\{name: \"2\", value: 2\\}", "- {name: \"2\\rTwo pages on each sheet\", value: 2}"},
    {"- \\{name: \"4\", value: 4\\}", "- {name: \"4\\rFour pages on each sheet\", value: 4}"},
    {"name: Pages per sheet\n", "name: Pages per sheet\n    method: 2\n"},
    {"name: 2-sided printing\n", "name: 2-sided printing\n    method: 2\n"},
    {"name: Colour mode\n", "name: Colour mode\n    method: 2\n"},
};

class ControlsEndToEnd : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    useColourModel(kModel, gList, 2);
    uiData_SetAllConstCheckDone(&ui_, 1);
    std::u16string help = u"C:\\help\\ombr.hlp";
    std::copy(help.begin(), help.end(), ui_.szHelpFile);
    // Emptied here so that the help entry checked at the end can only come from this test.
    plat_ClearDesktopLogs();
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    // The handler captures the test's locals by reference. Dropping it here also covers a test
    // that an ASSERT ended early.
    plat_SetModalHandler(nullptr);
    SheetTest::TearDown();
  }
  HWND rootPage() { return keepPage(psp_, kPageTemplate, pageProc); }
  // Sends the page what its property sheet would send. SendMessageW returns only after the page
  // has handled it, so the structure can live on the stack.
  static LRESULT notify(HWND page, UINT code) {
    PSHNOTIFY n{{GetParent(page), 0, code}, 0};
    return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
  }
  // Reads the working settings of the window given. The dialog and the page have separate copies,
  // so the same id can give different values until OK.
  DWORD work(HWND window, WORD id) {
    LParamTbl* t = uiTabGetUiLParamTblPtr(window);
    return value(t->work.pDevmode, t->work.pPrinterData, id);
  }
  static std::u16string text(HWND control) {
    WCHAR buf[300] = {};
    GetWindowTextW(control, buf, 300);
    return buf;
  }
  PROPSHEETPAGEW psp_{};
};

TEST_F(ControlsEndToEnd, EveryRowIsDrivenAndOkHandsTheValuesToThePage) {
  HWND page = rootPage();
  notify(page, PSN_SETACTIVE);
  const std::string pictures = root_ + "/pictures";
  std::filesystem::create_directories(pictures);
  const std::string picture = pictures + "/every_control.png";
  bool ran = false;
  // The handler must be set before the click that opens the dialog, because it runs while that
  // click is still in progress. A failing ASSERT inside leaves only the handler, not the test.
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_DIALOG) return;
    ran = true;
    HWND d = m.window;
    auto item = [&](int id) { return GetDlgItem(d, id); };
    // What the dialog shows of the defaults.
    PlatControlState list;
    ASSERT_TRUE(plat_GetControlState(item(kList), &list));
    ASSERT_EQ(list.lines.size(), 6u);
    EXPECT_EQ(list.lines[1].text, u"2");  // the help text is not part of the line
    EXPECT_EQ(list.selection, 0);
    EXPECT_EQ(text(item(kEdit)), u"1");
    EXPECT_EQ(IsDlgButtonChecked(d, kRadioOff), BST_CHECKED);
    EXPECT_EQ(text(item(kName)), u"Colour");

    // Combo box and list box.
    ASSERT_TRUE(plat_SelectLine(item(kCombo), 1, PLAT_DROPDOWN_KEEP));
    EXPECT_EQ(work(d, kOrientation), 2u);
    ASSERT_TRUE(plat_SelectLine(item(kList), 1, PLAT_DROPDOWN_KEEP));
    EXPECT_EQ(work(d, kNup), 2u);
    EXPECT_EQ(text(item(kHelp)), u"Two pages on each sheet");
    // Edit, then its up-down control.
    ASSERT_TRUE(plat_Type(item(kEdit), u"3", TRUE));
    // Moving the focus away makes the edit give up its text; the value is checked only after that.
    // The up-down control then goes two steps on from 3, to 5.
    SetFocus(item(kCombo));
    EXPECT_EQ(work(d, kCopies), 3u);
    ASSERT_TRUE(plat_Spin(item(kSpin), 2));
    EXPECT_EQ(work(d, kCopies), 5u);
    EXPECT_EQ(text(item(kEdit)), u"5");
    // Radio buttons and check box.
    ASSERT_TRUE(plat_Click(item(kRadioShort)));
    EXPECT_EQ(work(d, kDuplex), 3u);
    const DWORD reverse = work(d, kReverse);
    ASSERT_TRUE(plat_Click(item(kCheck)));
    EXPECT_NE(work(d, kReverse), reverse);
    // Scroll bar and trackbar on the scale: the trackbar follows the scroll
    // bar's change, then sets its own.
    const DWORD scale = work(d, kScale);
    ASSERT_TRUE(plat_Scroll(item(kScroll), SB_PAGELEFT, 0));
    const DWORD scrolled = work(d, kScale);
    // Paging left is expected to raise the value by 25, for instance from 25 to 50.
    EXPECT_EQ(scrolled, scale + 25);
    EXPECT_EQ(SendMessageW(item(kSlider), TBM_GETPOS, 0, 0), (LRESULT)scrolled);
    ASSERT_TRUE(plat_Slide(item(kSlider), TB_THUMBPOSITION, 200));
    EXPECT_EQ(work(d, kScale), 200u);
    // The static text and icon follow the colour mode, the dummy the staple
    // rules; the help button asks for the dialog's help.
    EXPECT_TRUE(IsWindowVisible(item(kDummy)));
    EXPECT_TRUE(plat_Click(item(kHelpButton)));
    EXPECT_TRUE(plat_Paint(item(kIcon)));

    // The picture has to be taken before the click on OK, which ends the dialog.
    EXPECT_TRUE(plat_WriteWindowPicture(d, picture.c_str()));
    // The page still shows its own values until OK.
    EXPECT_EQ(work(page, kOrientation), 1u);
    EXPECT_TRUE(plat_Click(item(1092)));
  });
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kOpen)));
  plat_SetModalHandler(nullptr);
  // Without this check the test could pass with no dialog opened, since the checks on its controls
  // are all in the handler.
  EXPECT_TRUE(ran);
  EXPECT_TRUE(plat_ModalReports().empty());
  // OK handed every value to the page.
  EXPECT_EQ(work(page, kOrientation), 2u);
  EXPECT_EQ(work(page, kNup), 2u);
  EXPECT_EQ(work(page, kCopies), 5u);
  EXPECT_EQ(work(page, kDuplex), 3u);
  EXPECT_EQ(work(page, kScale), 200u);
  EXPECT_FALSE(plat_HelpLog().empty());
  ombrtest::Picture png;
  ASSERT_TRUE(ombrtest::readPng(picture, png));
  // The dialog is sized 560 by 420 as a whole window; the lower limits leave room for its frame
  // and caption.
  EXPECT_GE(png.width, 500);
  EXPECT_GE(png.height, 380);
  notify(page, PSN_RESET);
}

}  // namespace
