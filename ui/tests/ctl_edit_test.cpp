// Edit controls on a root page of the monochrome model, driven by typing and
// focus changes: fixed-point numbers with snapping and cutting, numbers that
// cannot be read or do not fit, a margin in millimetres and inches, password
// and authentication texts, the validation box and Cancel, and the roll-back
// of an over-long text.
#include "ctl_edit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "control_page_fixture.h"
#include "plat/control.h"
#include "tallisk.h"
#include "ui_update.h"

namespace {

constexpr int kFormDirEdit = 1539, kSizeEdit = 2001, kMarginEdit = 2002, kUserEdit = 1512, kPassEdit = 1514,
              kCancel = 1091, kOther = 2009;
constexpr WORD kFormDir = 1829, kFontSize = 385, kMargin = 268, kUser = 0x143c, kPass = 0x143e;

EditNum gSizeNum{1, 0};
EditInfo gSize{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED | UI_EDIT_DECIMAL | UI_EDIT_SNAP5, 6, nullptr, &gSizeNum,
               0xFFFF};
EditInfo* gSizeTbl[] = {&gSize};
EditNum gMarginNum{0, 1};
EditInfo gMarginInfo{UI_EDIT_NUMERIC | UI_EDIT_SIGNED | UI_EDIT_MMINCH, 5, nullptr, &gMarginNum, 0xFFFF};
EditInfo* gMarginTbl[] = {&gMarginInfo};
const UINT kDigits[] = {9219, 0};
EditStr gUserRules{kDigits, nullptr, nullptr, nullptr, IDS_EDIT_DIGITS, 0};
EditInfo gUserInfo{UI_EDIT_TEXT | UI_EDIT_EMPTYOK, 30, &gUserRules, nullptr, 0xFFFF};
EditInfo* gUserTbl[] = {&gUserInfo};
EditInfo gPassInfo{UI_EDIT_TEXT | UI_EDIT_EMPTYOK | UI_EDIT_PASSWORD, 12, nullptr, nullptr, 0xFFFF};
EditInfo* gPassTbl[] = {&gPassInfo};
EditStr gDirRules{kDigits, nullptr, nullptr, nullptr, IDS_EDIT_FORMDIR, 0};
EditInfo gDirInfo{UI_EDIT_TEXT | UI_EDIT_EMPTYOK, 127, &gDirRules, nullptr, 0xFFFF};
EditInfo* gDirTbl[] = {&gDirInfo};

INT gCancelResult = -1;
// Cancel as the child dialogs' button does it: the button kind recorded,
// every control re-shows its value, then the leave.
INT cancelButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  const ControlTbl* rows = nullptr;
  DWORD count = 0;
  uiGetControlTblPtrAndNum(msg->hWnd, 0, &rows, &count);
  uiSetDialogButtonKind(msg, UI_BUTTON_KIND_CANCEL);
  uiAllControl(msg, UI_MSG_RESTORE, 0, 0, rows, count, 0);
  NMHDR kill{msg->hWnd, 0, (UINT)PSN_KILLACTIVE};
  gCancelResult = uiAllControl(msg, WM_NOTIFY, 0, (LPARAM)&kill, rows, count, 0);
  uiSetDialogButtonKind(msg, 0);
  return 0;
}

// The control return the edit leaves at each focus loss, as a page's own
// handler sees it after the edit's.
std::vector<std::pair<INT, DWORD>> gKillReturns;  // control, return
INT recordReturn(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                 LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS)
    gKillReturns.emplace_back(row->iResId, uiMsgInf_GetCtrRet(msg));
  return result;
}

const DspInfo kSizeDsp[] = {{kFontSize, 3}};
const DspInfo kMarginDsp[] = {{kMargin, 3}};
const DspInfo kUserDsp[] = {{kUser, 3}};
const DspInfo kPassDsp[] = {{kPass, 3}};
const DspInfo kDirDsp[] = {{kFormDir, 3}};
const ControlTbl kRows[] = {
    {kSizeEdit, 1, kSizeDsp, UI_CTL_EDIT, recordReturn, gSizeTbl, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kMarginEdit, 1, kMarginDsp, UI_CTL_EDIT, nullptr, gMarginTbl, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kUserEdit, 1, kUserDsp, UI_CTL_EDIT, recordReturn, gUserTbl, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kPassEdit, 1, kPassDsp, UI_CTL_EDIT, nullptr, gPassTbl, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kFormDirEdit, 1, kDirDsp, UI_CTL_EDIT, nullptr, gDirTbl, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kCancel, 0, nullptr, UI_CTL_BUTTON, cancelButton, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};

// The font size and the margin as ranges, the authentication user and
// password as free texts of at most 24 and 12 bytes.
const dddqtest::Edits kModel = {
    {"\nsettings:\n",
     "\nsettings:\n  margin_top: {id: 268, type: u16}\n  auth_user: {id: 0x143c, type: str}\n"
     "  auth_pass: {id: 0x143e, type: str}\n  form_dir: {id: 1829, type: str}\n"},
    {"\noptions:\n",
     "\noptions:\n"
     "  - setting: margin_top\n    name: Top margin\n    method: 4\n    default: 1\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"50\", value: 500}\n"
     "  - setting: auth_user\n    name: Authentication user ID\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"24\", value: 24}\n"
     "  - setting: auth_pass\n    name: Authentication password\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"12\", value: 12}\n"
     "  - setting: form_dir\n    name: Form folder\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"1\", value: 1}\n      - {name: \"127\", value: 127}\n"},
    {"name: Default font size\n    default: 12 pt\n    items:\n      - \\{name: 10 pt, value: 100\\}\n"
     "      - \\{name: 12 pt, value: 120\\}",
     "name: Default font size\n    method: 4\n    default: 1\n    items:\n      - {name: \"5\", value: 50}\n"
     "      - {name: \"24\", value: 240}"},
};

std::u16string encoded(const char16_t* text) {
  LPWSTR out = nullptr;
  EXPECT_EQ(uiEncodeOrDecodeData(1, text, &out), 1);
  std::u16string s = out ? out : u"";
  if (out) GlobalFree(out);
  return s;
}

class EditTest : public uitest::ControlPageTest {
 protected:
  void SetUp() override {
    ControlPageTest::SetUp();
    usePage(kModel, kRows, sizeof kRows / sizeof kRows[0]);
    gSize.dwFlags = UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED | UI_EDIT_DECIMAL | UI_EDIT_SNAP5;
    gPassInfo.dwFlags = UI_EDIT_TEXT | UI_EDIT_EMPTYOK | UI_EDIT_PASSWORD;
    gUserInfo.dwFlags = UI_EDIT_TEXT | UI_EDIT_EMPTYOK;
    gCancelResult = -1;
  }
  HWND show() {
    page_ = page();
    size_ = add(page_, u"EDIT", kSizeEdit);
    margin_ = add(page_, u"EDIT", kMarginEdit);
    user_ = add(page_, u"EDIT", kUserEdit);
    pass_ = add(page_, u"EDIT", kPassEdit, ES_PASSWORD);
    dir_ = add(page_, u"EDIT", kFormDirEdit);
    add(page_, u"BUTTON", kCancel, 0, u"Cancel");
    other_ = add(page_, u"BUTTON", kOther, 0, u"Other");
    notify(page_, PSN_SETACTIVE);
    return page_;
  }
  size_t boxes() { return plat_MessageBoxLog().size(); }
  HWND page_ = nullptr, size_ = nullptr, margin_ = nullptr, user_ = nullptr, pass_ = nullptr,
       other_ = nullptr, dir_ = nullptr;
};

TEST(EditNumbers, FixedPointTexts) {
  const struct {
    const char* text;
    DWORD places, flags;
    INT ok;
    LONG value;
  } cases[] = {
      {"10.7", 1, UI_EDIT_SNAP5, 1, 105},
      {"10.3", 1, UI_EDIT_SNAP5, 1, 100},
      {"10.5", 1, UI_EDIT_SNAP5, 1, 105},
      {"10.75", 1, UI_EDIT_SNAP5, 0, 0},
      {"10.75", 1, UI_EDIT_SNAP5 | UI_EDIT_EMPTYOK, 1, 105},
      {"10.79", 2, UI_EDIT_SNAP5, 1, 1059},
      {"12.", 1, 0, 1, 120},
      {"12", 2, 0, 1, 1200},
      {"-1.25", 2, 0, 1, -125},
      {"1.2.3", 1, 0, 0, 0},
      {".5", 1, 0, 0, 0},
      {"--1", 1, 0, 0, 0},
      {"-+1", 1, 0, 0, 0},
      {"1.-2", 2, 0, 0, 0},
      {"1a.2", 1, 0, 0, 0},
      {"4294967295.9", 1, 0, 0, 0},
      {"429496729.5", 1, 0, 1, (LONG)4294967295u},
      {"", 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    LONG v = 77;
    EXPECT_EQ(uiEditGetFloatData(c.text, &v, c.places, c.flags), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  const struct {
    const char16_t* text;
    INT blanks;
  } spaces[] = {{u"   ", 1}, {u" ", 1}, {u"", 0}, {u" a ", 0}, {u"\t", 0}, {nullptr, 0}};
  for (const auto& s : spaces) EXPECT_EQ(IsSpaceOnly(s.text), s.blanks);
}

TEST_F(EditTest, TypedSizesAreSnappedCutOrRefusedBeforeAnyValueIsMade) {
  rec_.set(kFontSize, 120);
  show();
  EXPECT_EQ(text(size_), u"12.0");
  const struct {
    const char16_t* typed;
    DWORD stored;
    const char16_t* shown;
    bool rangeBox;  // the store's out-of-range message
  } cases[] = {
      {u"10.7", 105, u"10.5", false},  // the stored value is shown
      {u"10.3", 100, u"10.0", false},
      {u"12.", 120, u"12.0", false},
      {u"10.75", 120, u"12.0", false},  // too many places: refused, value shown again
      {u"1.2.3", 120, u"12.0", false},
      {u"7000", 120, u"12.0", false},  // 70000 does not fit the setting: refused, never cut
      {u"25", 120, u"12.0", true},     // a readable value outside the range: the store refuses it
  };
  for (const auto& c : cases) {
    plat_ClearMessageBoxes();
    typeAndLeave(size_, c.typed, other_);
    EXPECT_EQ(work(page_, kFontSize), c.stored) << (int)(&c - cases);
    EXPECT_EQ(text(size_), c.shown);
    EXPECT_EQ(boxes(), c.rangeBox ? 1u : 0u) << (int)(&c - cases);
  }
  // With surplus places cut, 10.75 reads 10.7 and snaps to 10.5.
  gSize.dwFlags |= UI_EDIT_EMPTYOK;
  typeAndLeave(size_, u"10.75", other_);
  EXPECT_EQ(work(page_, kFontSize), 105u);
  notify(page_, PSN_RESET);
}

// A focus loss leaves the store's answer for the page's handler: 1 stored,
// 2 refused (by the edit's own check or by the store), 3 unchanged.
TEST_F(EditTest, AFocusLossLeavesTheStoresAnswerAsTheControlReturn) {
  rec_.set(kFontSize, 120);
  rec_.setText(kUser, u"5");
  show();
  const struct {
    HWND* edit;
    const char16_t* typed;
    DWORD ret;
    size_t boxes;
  } cases[] = {
      {&size_, u"10.5", 1, 0}, {&size_, u"10.5", 3, 0}, {&size_, u"1.2.3", 2, 0}, {&size_, u"25", 2, 1},
      {&user_, u"12", 1, 0},   {&user_, u"12", 3, 0},   {&user_, u"1a", 2, 1},
  };
  for (const auto& c : cases) {
    const size_t before = boxes();
    for (size_t i = 0; i < c.boxes; ++i) plat_PushMessageBoxAnswer(IDOK);
    gKillReturns.clear();
    typeAndLeave(*c.edit, c.typed, other_);
    // A refused entry kept the focus in its edit: the next case's typing
    // makes that edit lose it first.
    ASSERT_FALSE(gKillReturns.empty()) << (int)(&c - cases);
    EXPECT_EQ(gKillReturns.back(), std::make_pair(GetDlgCtrlID(*c.edit), c.ret)) << (int)(&c - cases);
    EXPECT_EQ(boxes() - before, c.boxes) << (int)(&c - cases);
  }
  EXPECT_EQ(work(page_, kFontSize), 105u);
  EXPECT_EQ(workText(page_, kUser), u"12");
  notify(page_, PSN_RESET);
}

TEST_F(EditTest, AMarginFollowsTheDisplayUnit) {
  rec_.set(kMargin, 50);  // 5 mm
  show();
  EXPECT_EQ(text(margin_), u"5");
  MsgInfo m = msgOf(page_);
  uiData_SetDspUnit(&ui_, UI_UNIT_INCH);
  ASSERT_EQ(uiUpdateDisplay(&m, nullptr), 1);
  EXPECT_EQ(text(margin_), u"0.2");
  EXPECT_EQ(gMarginNum.dwDotPos, 1u);
  typeAndLeave(margin_, u"0.4", other_);
  EXPECT_EQ(work(page_, kMargin), 100u);  // 0.4 inch = 10 mm, in tenths
  uiData_SetDspUnit(&ui_, UI_UNIT_MM);
  ASSERT_EQ(uiUpdateDisplay(&m, nullptr), 1);
  EXPECT_EQ(text(margin_), u"10");
  EXPECT_EQ(gMarginInfo.dwFlags & UI_EDIT_DECIMAL, 0u);
  if (m.pChangedId) GlobalFree(m.pChangedId);
  notify(page_, PSN_RESET);
}

TEST_F(EditTest, PasswordsAreStoredEncodedAndAnEmptyUserClearsThem) {
  rec_.setText(kPass, encoded(u"old"));
  show();
  // No user: the stored password is cleared when the page shows.
  EXPECT_EQ(workText(page_, kPass), u"");
  typeAndLeave(user_, u"123", other_);
  EXPECT_EQ(workText(page_, kUser), u"123");
  typeAndLeave(pass_, u"pw12", other_);
  EXPECT_EQ(workText(page_, kPass), encoded(u"pw12"));
  EXPECT_NE(workText(page_, kPass), u"pw12");
  // The password-style control holds the text, the settings only its code.
  PlatControlState state;
  ASSERT_TRUE(plat_GetControlState(pass_, &state));
  EXPECT_EQ(state.text, u"pw12");
  EXPECT_TRUE(state.style & ES_PASSWORD);
  // Emptying the user empties the password and its edit.
  ASSERT_TRUE(plat_Type(user_, u"", TRUE));
  EXPECT_EQ(workText(page_, kUser), u"");
  EXPECT_EQ(workText(page_, kPass), u"");
  EXPECT_EQ(text(pass_), u"");
  notify(page_, PSN_RESET);
}

TEST_F(EditTest, ARefusedTextWarnsOnceAndCancelNeverValidates) {
  show();
  typeAndLeave(user_, u"42", other_);
  EXPECT_EQ(workText(page_, kUser), u"42");
  EXPECT_EQ(boxes(), 0u);
  // Letters are stored while typed, then refused when the edit is left.
  ASSERT_TRUE(plat_Type(user_, u"12a", TRUE));
  EXPECT_EQ(workText(page_, kUser), u"12a");
  SetFocus(other_);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, u"Printer Driver");
  EXPECT_EQ(log[0].text, u"The Authentication user ID may only hold the digits 0 to 9, 0 to 24 of them.");
  EXPECT_TRUE(log[0].flags & MB_ICONWARNING);
  EXPECT_EQ(workText(page_, kUser), u"42");  // the last accepted text is back
  EXPECT_EQ(text(user_), u"42");
  EXPECT_EQ(GetFocus(), user_);
  // Leaving the page with a refused text keeps it.
  ASSERT_TRUE(plat_Type(user_, u"x", TRUE));
  EXPECT_NE(notify(page_, PSN_KILLACTIVE), 0);
  EXPECT_EQ(boxes(), 2u);
  // Cancel (here from the keyboard, without a focus change) shows nothing.
  ASSERT_TRUE(plat_Type(user_, u"9z", TRUE));
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(kCancel, BN_CLICKED), (LPARAM)GetDlgItem(page_, kCancel));
  EXPECT_EQ(gCancelResult, 0);
  EXPECT_EQ(boxes(), 2u);
  notify(page_, PSN_RESET);
  EXPECT_EQ(boxes(), 2u);
}

TEST_F(EditTest, TheWarningsNameTheItemAndItsLimits) {
  show();
  const struct {
    INT id;
    const char16_t* text;
  } cases[] = {
      {IDS_EDIT_LENGTH, u"The Authentication user ID must be 0 to 24 characters long."},
      {IDS_EDIT_EMPTY_OR_LENGTH, u"The Authentication user ID must be empty or 0 to 24 characters long."},
      {IDS_EDIT_TOO_LONG, u"The Authentication user ID can be at most 24 characters long."},
      {IDS_EDIT_CHARACTERS,
       u"The Authentication user ID must hold at least 4 and at most 24 characters, and only characters that "
       u"can be used there."},
      {4726, u"Enter the box number as digits only."},
  };
  for (const auto& c : cases) {
    gUserRules.iMsgId = c.id;
    plat_ClearMessageBoxes();
    typeAndLeave(user_, u"1x", other_);
    auto log = plat_MessageBoxLog();
    ASSERT_EQ(log.size(), 1u) << c.id;
    EXPECT_EQ(log[0].text, c.text);
  }
  // Without a message id the text is refused without a box.
  gUserRules.iMsgId = UI_ID_NONE;
  plat_ClearMessageBoxes();
  typeAndLeave(user_, u"1x", other_);
  EXPECT_EQ(boxes(), 0u);
  EXPECT_EQ(workText(page_, kUser), u"");
  gUserRules.iMsgId = IDS_EDIT_DIGITS;
  notify(page_, PSN_RESET);
}

TEST_F(EditTest, AFormFolderTheStampPageRefusesIsNotCheckedOnFocusLoss) {
  show();
  // Nine characters behind the last backslash, or blanks: left to the page.
  for (const char16_t* folder : {u"x\\abcdefghi", u"abcdefghi", u"x\\   ", u"x\\"}) {
    typeAndLeave(dir_, folder, other_);
    EXPECT_EQ(boxes(), 0u) << std::string(folder, folder + 3);
  }
  // A name the page takes is checked against the field's rules (digits here).
  typeAndLeave(dir_, u"x\\abcdefgh", other_);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].text.find(u"Form folder"), std::u16string::npos);
  typeAndLeave(dir_, u"12345678", other_);
  EXPECT_EQ(workText(page_, kFormDir), u"12345678");
  EXPECT_EQ(boxes(), 1u);
  notify(page_, PSN_RESET);
}

TEST_F(EditTest, AnOverlongTextIsRolledBackWhileTyped) {
  show();
  const std::u16string digits(24, u'7');
  ASSERT_TRUE(plat_Type(user_, digits + u"8", TRUE));  // the item holds 24 bytes
  EXPECT_EQ(text(user_), digits);
  EXPECT_EQ(workText(page_, kUser), digits);
  notify(page_, PSN_RESET);
}

// A text edit with the unit flag runs the whole check after every stored
// keystroke: each keystroke asks for one display update, and the lists of
// changed settings of both stores are released (the fixture counts the
// blocks left behind), also when the check refuses the text.
TEST_F(EditTest, ATextEditWithTheUnitFlagChecksEveryKeystrokeWithoutLeaking) {
  gPassInfo.dwFlags |= UI_EDIT_MMINCH;
  rec_.setText(kUser, u"5");
  show();
  typeAndLeave(pass_, u"pw12", other_);
  EXPECT_EQ(workText(page_, kPass), encoded(u"pw12"));
  EXPECT_EQ(text(pass_), u"pw12");
  // The user id refuses letters: with the flag each refused keystroke
  // brings the last accepted text back.
  gUserInfo.dwFlags |= UI_EDIT_MMINCH;
  plat_PushMessageBoxAnswer(IDOK);
  ASSERT_TRUE(plat_Type(user_, u"12a", TRUE));
  EXPECT_EQ(boxes(), 1u);
  EXPECT_EQ(workText(page_, kUser), u"12");
  notify(page_, PSN_RESET);
}

// The same edits while the user types: a keystroke whose text is the value
// already stored (the first key typed over a one-character text) leaves the
// caret where it is, so the next key lands behind it; after a refused key
// typing goes on at the end of the text put back.
TEST_F(EditTest, TypingIntoATextEditWithTheUnitFlagKeepsTheCaret) {
  gUserInfo.dwFlags |= UI_EDIT_MMINCH;
  gPassInfo.dwFlags |= UI_EDIT_MMINCH;
  rec_.setText(kUser, u"1");
  show();
  typeAndLeave(pass_, u"p", other_);
  ASSERT_EQ(workText(page_, kPass), encoded(u"p"));
  const struct {
    HWND edit;
    WORD setting;
    const char16_t *typed, *shown;
    size_t boxes;
  } cases[] = {
      {user_, kUser, u"12", u"12", 0},
      {pass_, kPass, u"pq", u"pq", 0},
      // The letter is refused.
      {user_, kUser, u"12a3", u"123", 1},
  };
  for (const auto& c : cases) {
    const std::u16string typed = c.typed;
    const size_t before = boxes();
    if (c.boxes) plat_PushMessageBoxAnswer(IDOK);
    ASSERT_TRUE(plat_Type(c.edit, typed, TRUE));
    EXPECT_EQ(text(c.edit), c.shown) << std::string(typed.begin(), typed.end());
    const std::u16string stored = c.setting == kPass ? encoded(c.shown) : std::u16string(c.shown);
    EXPECT_EQ(workText(page_, c.setting), stored) << std::string(typed.begin(), typed.end());
    EXPECT_EQ(boxes() - before, c.boxes) << std::string(typed.begin(), typed.end());
    SetFocus(other_);
  }
  notify(page_, PSN_RESET);
}

}  // namespace
