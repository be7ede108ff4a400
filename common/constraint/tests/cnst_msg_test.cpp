// Constraint messages: texts built from the resource file and the device data
// of a sample model, shown through scripted message boxes.
#include "constraint/cnst_msg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dddquery/testsupport/model_fixture.h"
#include "fault_driver.h"
#include "plat/control.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "startup/startup.h"
#include "util/ordered_sprintf.h"

namespace {

using Text = std::u16string;

// Setting ids. The same number serves as the key for writing a value with rec_.set and as the id
// handed to the message functions. For kOptDuplex and kOptStaple, the value 0 reads "Not
// installed" in the messages.
constexpr WORD kPaper = 8, kSource = 13, kDuplex = 16, kOutputPaper = 262, kTray = 265, kNup = 295;
constexpr WORD kStaple = 320, kComposition = 321, kFontSize = 385, kOptDuplex = 0x1007, kOptStaple = 0x1005;

// Takes over a text block that the message functions allocated: copies it, then frees it, so the
// caller's pointer is stale afterwards and GlobalSize has to be asked first. A null block turns
// into "(none)", which makes a missing text show up as a failed comparison instead of a crash.
Text takeText(LPWSTR text) {
  Text out = text ? Text(text) : Text(u"(none)");
  if (text) GlobalFree(text);
  return out;
}

// Fixture for the tests that need a device model. A test opens a model, writes settings into rec_,
// lets check() collect the matching rules into info_, then passes info_ to a message function and
// compares the logged box with a text built by format(). The settings can be written after the
// model is opened, because s_ refers to the records and sees later changes.
class MessageTest : public dddqtest::ModelTest {
 protected:
  // The order matters: the driver files must be installed before ombrui.dll can be loaded from
  // that directory, and the module must be registered with resource_startToUse before
  // resource_get_hInstance can give the handle the texts are read from. Clearing the boxes last
  // lets each test start with an empty log.
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    // The boxes of the rule messages find the resource file through the
    // driver's start-up.
    ui_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(ui_, nullptr);
    resource_startToUse(ui_, nullptr);
    res_ = resource_get_hInstance();
    ASSERT_NE(res_, nullptr);
    plat_ClearMessageBoxes();
    info_ = const_AllocConstData();
  }
  // The check for leftover answers comes before the clear so that it sees the state the test left:
  // an answer pushed for a box that did not appear fails the test. The resource use is ended
  // before the library behind it is freed.
  void TearDown() override {
    const_FreeConstData(info_);
    EXPECT_EQ(plat_PendingMessageBoxAnswers(), 0u) << "a scripted box was not shown";
    plat_ClearMessageBoxes();
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
    resource_finishToUse();
    FreeLibrary(ui_);
  }

  // Opens the plain model, or a variant with text replacements applied. The printer is taken from
  // the end of printers_, so this must directly follow the open that added it. Calling this comes
  // before check() or any use of s_, which are empty until then.
  void openModel(const dddqtest::Edits& edits = {}) {
    h_ = edits.empty() ? openMono() : openMonoVariant(edits);
    printer_ = printers_.back();
    s_ = CnstSettings{h_, rec_.dm(), rec_.pd()};
  }
  // Adds rules at the front of the constraints (they become rules 1, 2, ...).
  void openWithRules(const std::string& yaml) {
    // Replaces the section heading with itself plus the new rules, which leaves the model's own
    // rules in force behind them. The text has to be indented as list items and end in a line
    // break, or the rule that follows would be joined to it.
    openModel({{"\nconstraints:\n", "\nconstraints:\n" + yaml}});
  }

  // Checks a setting with a proposed 16-bit value into info_.
  void check(WORD id, WORD value) {
    // The value and its descriptor are members because dv_ keeps a pointer to value_, and the
    // tests pass dv_ on to the message functions after this helper returns. Paper and duplex go in
    // as type 2, signed 16 bit, the others as type 3, unsigned. A failed ASSERT leaves just this
    // helper, so the tests check info_->wAction themselves.
    value_ = value;
    dv_ = DevmodeValue{id, (WORD)(id == kDuplex || id == kPaper ? 2 : 3), &value_};
    ASSERT_EQ(const_UpdateConstDataX(CNST_MODE_INTERACTIVE, printer_, h_, rec_.dm(), rec_.pd(), nullptr, id,
                                     dv_.wType, &value_, info_, nullptr, 0),
              0);
  }

  // A resource formatted as the messages format it.
  Text format(UINT id, std::vector<Text> args) {
    // Reads the same resource the driver reads, so the tests compare the chosen message and its
    // arguments rather than repeat its wording.
    WCHAR fmt[2048] = {};
    EXPECT_GT(LoadStringW(res_, id, fmt, 2048), 0) << id;
    // Pads the list to nine entries, so each of the nine pointers below is valid and an argument
    // the test left out prints as empty text.
    args.resize(9);
    WCHAR out[4096] = {};
    OrderedSprintf(out, 4096, fmt, args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str(),
                   args[4].c_str(), args[5].c_str(), args[6].c_str(), args[7].c_str(), args[8].c_str());
    return out;
  }
  // One list entry as the messages lay it out. It starts with its own line break, so entries can
  // be joined without a separator.
  Text line(const Text& name, const Text& value) { return u"\n    " + name + u" : " + value; }

  // Expects exactly one box since the last clear, which is why tests clear the log before
  // provoking another. With an empty log it returns a blank box, so the test reports the failure
  // and does not read past the end.
  static PlatMessageBox onlyBox() {
    auto log = plat_MessageBoxLog();
    EXPECT_EQ(log.size(), 1u);
    return log.empty() ? PlatMessageBox{} : log.back();
  }

  ombrtest::SettingsRecords rec_;
  HMODULE ui_ = nullptr;
  HINSTANCE res_ = nullptr;
  CdddHandle* h_ = nullptr;
  HANDLE printer_ = nullptr;
  CnstSettings s_{};
  ConstInfo* info_ = nullptr;
  WORD value_ = 0;
  DevmodeValue dv_{};
};

// ---- Value texts ------------------------------------------------------------------------------------

TEST(ConstMessageValue, TextsByTypeDivisorAndForm) {
  // The value is divided by the divisor; the whole form drops the decimals. So -901 by 10 gives
  // "-90.1", 105 by 100 gives "1.05" with two decimals, and -5 by 10 in whole form gives "0"
  // without a minus sign. The type decides the sign: -1 reads as "-1" for type 4 but as 4294967295
  // for type 5.
  struct Case {
    LONG value;
    WORD type, divisor;
    BOOL whole;
    const char16_t* want;
  } cases[] = {
      {-900, 2, 10, FALSE, u"-90.0"}, {-900, 2, 10, TRUE, u"-90"},     {900, 2, 10, FALSE, u"90.0"},
      {-901, 4, 10, FALSE, u"-90.1"}, {-5, 10, 10, FALSE, u"-0.5"},    {-5, 10, 10, TRUE, u"0"},
      {45, 3, 1, TRUE, u"45"},        {240, 3, 10, TRUE, u"24"},       {105, 5, 100, FALSE, u"1.05"},
      {-1, 4, 1, TRUE, u"-1"},        {-1, 5, 1, TRUE, u"4294967295"}, {0xFFFF, 2, 1, TRUE, u"-1"},
      {0xFFFF, 3, 1, TRUE, u"65535"}, {200, 8, 1, TRUE, u"200"},
  };
  for (const Case& c : cases) {
    LPWSTR text = nullptr;
    // The value is passed by address, and the type tells how to read it. A LONG can stand in for
    // the 16-bit types because its low half comes first in memory: 0xFFFF read as type 2 is -1,
    // read as type 3 it is 65535.
    ASSERT_TRUE(cnstUtil_ValueToString(c.whole, &text, c.divisor, c.type, &c.value)) << c.value;
    EXPECT_EQ(takeText(text), Text(c.want)) << c.value << " / " << c.divisor << " type " << c.type;
  }
  LPCWSTR s = u"Confidential";
  LPWSTR text = nullptr;
  // For type 6 the argument is the address of a string pointer, not the string itself.
  ASSERT_TRUE(cnstUtil_ValueToString(TRUE, &text, 1, 6, &s));
  EXPECT_EQ(takeText(text), u"Confidential");
  const LONG v = 1;
  // The pointer still holds the block freed just above, so finding it null proves that the
  // function resets it on failure.
  for (WORD badType : {1, 7, 9}) {
    EXPECT_FALSE(cnstUtil_ValueToString(TRUE, &text, 1, badType, &v)) << badType;
    EXPECT_EQ(text, nullptr);
  }
  EXPECT_FALSE(cnstUtil_ValueToString(TRUE, &text, 0, 3, &v)) << "divisor 0";
  EXPECT_FALSE(cnstUtil_ValueToString(TRUE, &text, 10, 6, &s)) << "a string has no quotient";
}

TEST(ConstMessageValue, UsedListKeepsNineteenDistinctEntries) {
  // The list ends at its first zero entry, so it has to start zeroed.
  WORD used[CNST_USED_LIST_CCH] = {};
  // The result tells whether the id was added: 1 for a new one, 0 for one already listed.
  EXPECT_EQ(cnstUtil_AddChangedID(used, 8), 1);
  EXPECT_EQ(cnstUtil_AddChangedID(used, 8), 0);
  // Offers 30 more distinct ids after the 8, 31 in total. The list takes ids until 19 are stored
  // and ignores the rest, which keeps the entry at index 19 zero as the end mark.
  for (WORD id = 100; id < 130; ++id) cnstUtil_AddChangedID(used, id);
  int n = 0;
  while (n < CNST_USED_LIST_CCH && used[n]) ++n;
  EXPECT_EQ(n, 19);
  EXPECT_EQ(used[19], 0) << "the list stays terminated";
}

// ---- Names ------------------------------------------------------------------------------------------

TEST_F(MessageTest, NamesOfSettingsValuesUserPapersAndTrays) {
  // The bypass tray takes user-defined papers.
  openModel({{"media_source: 3, papers: \\[9, 11, 1, 5\\]", "media_source: 3, papers: [9, 11, 1, 5, 262]"},
             {"\npapers:\n",
              "\npapers:\n  - {id: 262, name: Custom, size: [1480, 2100], imageable: [1396, 2016],"
              " margins: [[42, 42], [42, 42]], media_size: 16}\n"}});
  // The return value is ignored on purpose of brevity: a failed call leaves a null text, which
  // takeText turns into "(none)" and the comparison then reports.
  auto name = [&](BOOL suffix, WORD id, const void* value) {
    LPWSTR text = nullptr;
    CnsMkMsg_MakeFunctionItemName(suffix, res_, &s_, &text, id, value);
    return takeText(text);
  };
  const WORD booklet = 2, userPaper = 262, sameAsPaper = 267, bypass = 4, copies = 25, autoTray = 258;
  // Without a value the function names the setting itself; with one it names that value of the
  // setting.
  EXPECT_EQ(name(FALSE, kComposition, nullptr), u"Page composition");
  EXPECT_EQ(name(FALSE, kComposition, &booklet), u"Booklet");
  EXPECT_EQ(name(FALSE, 12, &copies), u"25") << "copies show their number";
  EXPECT_EQ(name(FALSE, kOutputPaper, &sameAsPaper), u"Same as paper size");

  // The user-defined paper takes its name and size from the settings records, not from the
  // "Custom" entry of the model. The sizes are in tenths of a millimetre: 2100 and 2970 show as
  // 210 x 297 mm.
  rec_.set(5889, 2100);
  rec_.set(5909, 2970);
  rec_.setText(5929, u"Poster sheet");
  EXPECT_EQ(name(FALSE, kPaper, &userPaper), u"Poster sheet (210 x 297 mm)");

  EXPECT_EQ(name(FALSE, kTray, &bypass), u"Bypass tray");
  // The suffix flag adds the range of paper sizes the tray accepts; the line above asks for the
  // same tray without it.
  EXPECT_EQ(name(TRUE, kTray, &bypass), u"Bypass tray (148 - 215 x 210 - 355 mm)");
  EXPECT_EQ(name(TRUE, kTray, &autoTray), u"Automatic") << "the automatic tray has no range";

  LPCWSTR empty = u"", user = u"Ann";
  // An empty string value gets a text of its own, so the message does not show a blank after the
  // setting's name.
  EXPECT_EQ(name(FALSE, 5129, &empty), u"(no user ID)");
  EXPECT_EQ(name(FALSE, 5129, &user), u"Ann");
  LPWSTR text = nullptr;
  const WORD unknown = 77;
  // A value the model does not list is a failure with a null text, not a fallback to the number.
  // Copies differ: there the number itself is the text.
  EXPECT_FALSE(CnsMkMsg_MakeFunctionItemName(FALSE, res_, &s_, &text, kComposition, &unknown));
  EXPECT_EQ(text, nullptr);
}

TEST_F(MessageTest, NameStopsAtTheFirstLineBreak) {
  // The escape is read by the YAML parser, so the model's name really contains a line break.
  openModel({{"name: Page composition", "name: \"Page\\ncomposition\""}});
  LPWSTR text = nullptr;
  ASSERT_TRUE(CnsMkMsg_MakeFunctionItemName(FALSE, res_, &s_, &text, kComposition, nullptr));
  EXPECT_EQ(takeText(text), u"Page");
}

// ---- Range messages -----------------------------------------------------------------------------

TEST_F(MessageTest, RangeMessageShowsTheRangeByDivisorAndForm) {
  openModel();
  const LONG lo = 5, hi = 24;
  // A null name makes the function look the setting's name up in the model. The result 0 means the
  // box was shown.
  ASSERT_EQ(cnstMsg_ConfirmRangeOver(nullptr, res_, &s_, 1, TRUE, kFontSize, nullptr, 3, &lo, &hi), 0);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.text, format(IDS_CNST_RANGE_OVER, {u"Default font size", u"5", u"24"}));
  // Checks the real wording as well. The comparison above builds its text from the same resource,
  // so it would not notice low and high swapped there.
  EXPECT_NE(box.text.find(u"5 to 24"), Text::npos);
  EXPECT_EQ(box.caption, u"Printer Driver");
  EXPECT_EQ(box.flags, (UINT)(MB_ICONWARNING | MB_OK));

  plat_ClearMessageBoxes();
  const LONG low = -900, high = 900;
  // A name from the caller is used as it is. The limits are stored in tenths, so -900 to 900 with
  // divisor 10 reads -90 to 90 in whole form, and -90.0 to 90.0 when the builder below is asked
  // for decimals.
  ASSERT_EQ(cnstMsg_ConfirmRangeOver(nullptr, res_, &s_, 10, TRUE, 310, u"Shift", 2, &low, &high), 0);
  EXPECT_EQ(onlyBox().text, format(IDS_CNST_RANGE_OVER, {u"Shift", u"-90", u"90"}));
  LPWSTR text = nullptr;
  ASSERT_TRUE(cnsMkMsg_RangeOver(&text, res_, &s_, 10, FALSE, 310, u"Shift", 2, &low, &high));
  EXPECT_EQ(takeText(text), format(IDS_CNST_RANGE_OVER, {u"Shift", u"-90.0", u"90.0"}));

  plat_ClearMessageBoxes();
  // When the name cannot be found the text cannot be built: the result is 1 and no box opens.
  EXPECT_EQ(cnstMsg_ConfirmRangeOver(nullptr, res_, &s_, 1, TRUE, 0x7FFF, nullptr, 3, &lo, &hi), 1)
      << "a setting without a name gives no text";
  EXPECT_TRUE(plat_MessageBoxLog().empty());
}

TEST_F(MessageTest, OutOfRangeValuesShowTheirRangeAsEntered) {
  openModel();
  // Each case is one step outside or well beyond its range: 45 against 5 to 24, and -901 against
  // -900 to 900, which the box shows as -90 to 90. The head is the string resource that holds the
  // name expected in the message.
  struct Case {
    WORD id, type;
    LONG value;
    UINT head;
    const char16_t *low, *high;
  } cases[] = {{kFontSize, 3, 45, 301, u"5", u"24"}, {310, 2, -901, 300, u"-90", u"90"}};
  for (const Case& c : cases) {
    plat_ClearMessageBoxes();
    LONG entered = c.value;
    DevmodeValue v{c.id, c.type, &entered};
    CnstRangeInfo range{};
    range.wFlags = CNST_RANGE_BUILTIN;
    WORD kind = 0;
    // The range check fills in the divisor, form, type, name and limits, and these go unchanged
    // into the message call below. This ties the two functions together: a change to the units in
    // one has to be matched in the other.
    ASSERT_EQ(const_RangeCheckConstraints(&s_, &v, info_, &kind, &range), CNST_MESSAGE) << c.id;
    ASSERT_EQ(kind, CNST_MSG_RANGE);
    EXPECT_EQ(cnstMsg_ConfirmRangeOver(nullptr, res_, &s_, range.wDivisor, range.iWholeNumber, c.id,
                                       range.text, range.wValueType, &range.lMinimum, &range.lMaximum),
              0);
    WCHAR head[128] = {};
    ASSERT_GT(LoadStringW(res_, c.head, head, 128), 0);
    EXPECT_EQ(onlyBox().text, format(IDS_CNST_RANGE_OVER, {head, c.low, c.high})) << c.id;
  }
}

// ---- Rule messages ------------------------------------------------------------------------------

TEST_F(MessageTest, ProhibitionListsTheConditionsAndRefuses) {
  openModel();
  // With the duplex unit absent, the model's own rule against booklet applies, so no rule has to
  // be added here.
  rec_.set(kOptDuplex, 0);
  check(kComposition, 2);
  ASSERT_EQ(info_->wAction, CNST_ACT_PROHIBIT);
  // A prohibition has just an OK button and reports that the setting stays as it was. No answer
  // needs to be scripted for it.
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, nullptr, nullptr, 0, nullptr, info_),
            CNST_NO_CHANGE);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.text, format(IDS_CNST_PROHIBIT_VALUE,
                             {u"Page composition", u"Booklet", line(u"Duplex unit", u"Not installed")}));
  EXPECT_EQ(box.flags, (UINT)(MB_ICONWARNING | MB_OK));
  EXPECT_EQ(box.caption, u"Printer Driver");

  // Without a proposed value, with the caller's line after the conditions.
  plat_ClearMessageBoxes();
  // A null value selects the message that names just the setting. The caller's extra line is
  // placed behind the conditions taken from the rules.
  DevmodeValue whole{kComposition, 3, nullptr};
  EXPECT_EQ(cnstDDD_MsgConstraintsERROR(nullptr, &s_, &whole, u"\n    Stamp : Secret", info_),
            CNST_NO_CHANGE);
  EXPECT_EQ(onlyBox().text,
            format(IDS_CNST_PROHIBIT, {u"Page composition",
                                       line(u"Duplex unit", u"Not installed") + line(u"Stamp", u"Secret")}));
}

TEST_F(MessageTest, WarningListsEachSettingOnceAndLeavesHiddenSolutionsOut) {
  // Both rules test the stapler and both propose A4, to show that a setting met twice is listed
  // once. Setting 346 is a hidden one, so its solution must not appear. In the first rule, connect
  // 3 separates two alternatives, so the rule holds through the stapler although the 4-up
  // condition fails.
  openWithRules(
      "  - {item: {setting: composition, value: 2}, action: 3, message: \"a\","
      " conditions: [{setting: opt_staple, value: 0, connect: 3}, {setting: nup, value: 4}],"
      " solutions: [{setting: 346, type: u16, value: 1}, {setting: paper, value: 9}]}\n"
      "  - {item: {setting: composition, value: 2}, action: 3, message: \"b\","
      " conditions: [{setting: opt_staple, value: 0}, {setting: staple, value: 0}],"
      " solutions: [{setting: paper, value: 9}, {setting: nup, value: 1}]}\n");
  // Having the duplex unit installed keeps the model's own prohibition of booklet out of the way;
  // otherwise the action would be a prohibition and not the warning under test.
  rec_.set(kOptDuplex, 1);
  rec_.set(kOptStaple, 0);
  rec_.set(kNup, 2);
  rec_.set(kStaple, 0);
  rec_.set(kPaper, 11);
  check(kComposition, 2);
  ASSERT_EQ(info_->wAction, CNST_ACT_WARNING);
  ASSERT_EQ(info_->rulesA.wCount, 2);

  // The first rule's second chain (4-up) does not hold; the stapler is
  // tested by both rules and shows once.
  const Text conditions =
      line(u"Stapler", u"Not installed") + line(u"Staple", u"Off") + u"\n    Stamp : Secret";
  const Text solutions =
      line(u"Paper size", u"A4") + line(u"Pages per sheet", u"1") + u"\n    Stamp : (none)";
  const Text want = format(IDS_CNST_WARNING_VALUE, {u"Page composition", u"Booklet", conditions, solutions});

  // The answer has to be queued before the call, because the box is opened and answered inside it.
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, u"\n    Stamp : Secret", u"\n    Stamp : (none)", 0,
                                      nullptr, info_),
            CNST_ACCEPT);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.text, want);
  EXPECT_EQ(box.flags, (UINT)(MB_ICONINFORMATION | MB_OKCANCEL));

  plat_ClearMessageBoxes();
  // Cancel on a setting's warning means the old value stays, which is CNST_NO_CHANGE.
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, u"\n    Stamp : Secret", u"\n    Stamp : (none)", 0,
                                      nullptr, info_),
            CNST_NO_CHANGE);

  // The same rules guarding a button: Cancel means the button does not act.
  plat_ClearMessageBoxes();
  // Overwrites the action in place and keeps the rules already collected, so the same conditions
  // now guard a button. Cancel then gives CNST_REFUSE, since there is no value to keep.
  info_->wAction = CNST_ACT_BUTTON_WARNING;
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, nullptr, nullptr, 0, nullptr, info_), CNST_REFUSE);
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, nullptr, nullptr, 0, nullptr, info_), CNST_ACCEPT);
}

TEST_F(MessageTest, MixedSizeStapleAndPunchPickTheirResource) {
  openModel();
  // Holds the address of value_, so the assignment that follows is what the messages see.
  DevmodeValue v{kStaple, 3, &value_};
  value_ = 1;
  struct Case {
    WORD action;
    UINT resource;
  } cases[] = {{10, 708}, {11, 708}, {12, 4733}, {13, 4733}};
  for (const Case& c : cases) {
    plat_ClearMessageBoxes();
    // These actions are set by hand because their text needs no rule data: the setting and its
    // value are the two arguments. Actions 10 and 11 share one resource, 12 and 13 the other.
    info_->wAction = c.action;
    EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &v, nullptr, nullptr, 0, nullptr, info_),
              CNST_NO_CHANGE);
    PlatMessageBox box = onlyBox();
    EXPECT_EQ(box.text, format(c.resource, {u"Staple", u"Top left"})) << c.action;
    EXPECT_EQ(box.flags, (UINT)(MB_ICONWARNING | MB_OK));
  }
  // An action outside that group makes the builder fail and leave a null text.
  info_->wAction = 3;
  LPWSTR text = nullptr;
  EXPECT_FALSE(cnsMkMsg_ConfirmMixStaplePunch(&text, res_, &s_, &v, info_));
  EXPECT_EQ(text, nullptr);
}

TEST_F(MessageTest, ActionsWithoutMessageAndTheStampStoreNotice) {
  openModel();
  DevmodeValue v{kStaple, 3, &value_};
  // These actions let the change pass without asking, so the log must still be empty after both
  // loops.
  for (WORD action : {0, 4, 9}) {
    info_->wAction = action;
    EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &v, nullptr, nullptr, 0, nullptr, info_), CNST_ACCEPT);
  }
  // Values that this function has no handling for end in CNST_ERROR, also without a box. 99 stands
  // for a number beyond the known ones.
  for (WORD action : {1, 6, 14, 99}) {
    info_->wAction = action;
    EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &v, nullptr, nullptr, 0, nullptr, info_), CNST_ERROR);
  }
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, nullptr, &v, nullptr, nullptr, 0, nullptr, info_), CNST_ERROR);

  EXPECT_EQ(cnstMsg_StampStoreFull(nullptr, nullptr), CNST_REFUSE);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.text, format(IDS_CNST_STAMP_FULL, {}));
  EXPECT_EQ(box.flags, (UINT)(MB_ICONWARNING | MB_OK));
}

TEST_F(MessageTest, MarginWarningNamesTheMarginValue) {
  // The message has a place for the margin setting's value as its third argument. Of the two
  // conditions it picks the staple one, "Top left", and passes over pages per sheet; the solutions
  // fill the fourth argument in the order the rule lists them.
  openWithRules(
      "  - {item: {setting: composition, value: 2}, action: 5, message: \"m\","
      " conditions: [{setting: nup, value: 2, connect: 1}, {setting: staple, value: 1}],"
      " solutions: [{setting: staple, value: 0}, {setting: nup, value: 1}]}\n");
  rec_.set(kOptDuplex, 1);
  rec_.set(kNup, 2);
  rec_.set(kStaple, 1);
  check(kComposition, 2);
  ASSERT_EQ(info_->wAction, CNST_ACT_MARGIN_WARNING);
  const Text want = format(IDS_CNST_MARGIN, {u"Page composition", u"Booklet", u"Top left",
                                             line(u"Staple", u"Off") + line(u"Pages per sheet", u"1")});
  // The action is read from info_ anew at each call, so the same data can be shown twice, first
  // cancelled and then accepted.
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, nullptr, nullptr, 0, nullptr, info_),
            CNST_NO_CHANGE);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.text, want);
  EXPECT_EQ(box.flags, (UINT)(MB_ICONINFORMATION | MB_OKCANCEL));
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, nullptr, nullptr, 0, nullptr, info_), CNST_ACCEPT);
}

TEST_F(MessageTest, MarginWarningWithoutAMarginConditionShowsNothing) {
  // The same action as in the test above, but its one condition is pages per sheet, which offers
  // no margin value. The text cannot be built, and the change is turned down without a box.
  openWithRules(
      "  - {item: {setting: composition, value: 2}, action: 5, message: \"m\","
      " conditions: [{setting: nup, value: 2}], solutions: [{setting: nup, value: 1}]}\n");
  rec_.set(kOptDuplex, 1);
  rec_.set(kNup, 2);
  check(kComposition, 2);
  ASSERT_EQ(info_->wAction, CNST_ACT_MARGIN_WARNING);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, nullptr, nullptr, 0, nullptr, info_),
            CNST_NO_CHANGE);
  EXPECT_TRUE(plat_MessageBoxLog().empty());
}

TEST_F(MessageTest, DialogThatMayNotOpenIsRefusedWhateverTheAnswer) {
  // The rule's item has no value, so it applies to the setting as a whole. That is why the update
  // below is called directly with a null value; check() would propose one.
  openWithRules(
      "  - {item: {setting: composition}, action: 7, message: \"n\", conditions: [{setting: opt_staple, "
      "value: 0}]}\n");
  rec_.set(kOptStaple, 0);
  DevmodeValue whole{kComposition, 3, nullptr};
  ASSERT_EQ(const_UpdateConstDataX(CNST_MODE_INTERACTIVE, printer_, h_, rec_.dm(), rec_.pd(), nullptr,
                                   kComposition, 3, nullptr, info_, nullptr, 0),
            0);
  ASSERT_EQ(info_->wAction, CNST_ACT_NO_DIALOG);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &whole, nullptr, nullptr, 0, nullptr, info_),
            CNST_REFUSE);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.text, format(IDS_CNST_NOT_OPEN, {u"Page composition", line(u"Stapler", u"Not installed")}));
  EXPECT_EQ(box.flags, (UINT)(MB_ICONWARNING | MB_OK));
}

TEST_F(MessageTest, ChangeConfirmationListsOnlyTheRulesThatChangeSilently) {
  // Both rules hold when pages per sheet is 2, but just the first has action 9, the silent change.
  // Its solution is listed, while the staple solution of the warning rule must be missing.
  openWithRules(
      "  - {item: {setting: composition, value: 2}, action: 9, message: \"c\","
      " conditions: [{setting: nup, value: 2}], solutions: [{setting: nup, value: 1}]}\n"
      "  - {item: {setting: composition, value: 2}, action: 3, message: \"w\","
      " conditions: [{setting: nup, value: 2}], solutions: [{setting: staple, value: 0}]}\n");
  rec_.set(kOptDuplex, 1);
  rec_.set(kNup, 2);
  check(kComposition, 2);
  ASSERT_EQ(info_->rulesA.wCount, 2);
  EXPECT_EQ(cnstDDD_MsgConstraintsCHANGE_CONFIRM(nullptr, &s_, info_), CNST_CHANGED);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.text, format(IDS_CNST_CHANGED, {line(u"Pages per sheet", u"1")}));
  EXPECT_EQ(box.flags, (UINT)(MB_ICONINFORMATION | MB_OK));

  plat_ClearMessageBoxes();
  // Fresh data without rules still reports CNST_CHANGED, but opens no box. The test frees this
  // block itself, since TearDown frees info_ alone.
  ConstInfo* none = const_AllocConstData();
  EXPECT_EQ(cnstDDD_MsgConstraintsCHANGE_CONFIRM(nullptr, &s_, none), CNST_CHANGED);
  EXPECT_TRUE(plat_MessageBoxLog().empty()) << "nothing changed silently: no box";
  const_FreeConstData(none);
}

TEST_F(MessageTest, SizeConflictNamesThePaperSettingsWithTheirSizes) {
  // Gives the "Top left" staple position a size range, in tenths of a millimetre, and adds a rule
  // that tests the paper against it.
  openModel({{"- \\{name: Top left, value: 1\\}",
              "- {name: Top left, value: 1, size: {min: [1000, 1480], max: [2970, 4200]}}"},
             {"\nconstraints:\n",
              "\nconstraints:\n  - {item: {setting: staple, value: 1}, action: 2, message: \"z\","
              " conditions: [{setting: staple, op: paper_size, value: 1}]}\n"}});
  rec_.set(kOptStaple, 1);
  // The output paper follows the paper size, so one unsuitable paper puts both settings in
  // conflict. The custom paper is 3000 by 2000, and 3000 lies above the first maximum of 2970.
  rec_.set(kOutputPaper, 267);
  rec_.set(kPaper, 262);
  rec_.set(5889, 3000);
  rec_.set(5909, 2000);
  rec_.setText(5929, u"Banner");
  check(kStaple, 1);
  // Both bits are set, one for the paper size and one for the output paper size, and each yields a
  // line in the message.
  ASSERT_EQ(info_->wSizeBits, 0x03);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, nullptr, nullptr, 0, nullptr, info_),
            CNST_NO_CHANGE);
  // The paper-size condition itself gives no line; the bits name the papers.
  EXPECT_EQ(onlyBox().text,
            format(IDS_CNST_PROHIBIT_VALUE, {u"Staple", u"Top left",
                                             line(u"Paper size", u"Banner (300 x 200 mm)") +
                                                 line(u"Output paper size", u"Same as paper size")}));
}

// ---- Settings lists --------------------------------------------------------------------------------

TEST_F(MessageTest, CorrectedSettingsAreListedOnceAndHiddenOnesLeftOut) {
  openModel();
  rec_.set(kPaper, 9);
  rec_.set(kDuplex, 1);
  // Paper is given twice and must appear once, in its first place; 342 and 443 are hidden settings
  // and are skipped.
  const WORD ids[] = {kPaper, 342, kDuplex, kPaper, 443};
  const Text lines = line(u"Paper size", u"A4") + line(u"2-sided printing", u"Off");

  LPWSTR text = nullptr;
  ASSERT_TRUE(cnsMkMsg_ConfirmUpdatedDEVMODE(&text, res_, &s_, ids, 5, IDS_CNST_DEVMODE_CHANGED));
  EXPECT_EQ(takeText(text), format(IDS_CNST_DEVMODE_CHANGED, {lines}));
  ASSERT_TRUE(cnsMkMsg_ConfirmUpdatedDEVMODE(&text, res_, &s_, ids, 5, CNST_MSG_BARE_LIST));
  // The block is 2048 bytes, room for 1024 characters with the end mark. The size must be read
  // before takeText frees the block.
  EXPECT_EQ(GlobalSize(text), 2048u);
  EXPECT_EQ(takeText(text), lines);

  const WORD hidden[] = {342, 346, 8205, 0};
  // With a count of 0 the list runs to its zero entry. When all its settings are hidden the call
  // succeeds with an empty text, whereas the empty list below is a failure with a null text.
  // Callers need to tell the two apart.
  ASSERT_TRUE(cnsMkMsg_ConfirmUpdatedDEVMODE(&text, res_, &s_, hidden, 0, IDS_CNST_DEVMODE_CHANGED));
  EXPECT_EQ(GlobalSize(text), 2048u);
  EXPECT_EQ(takeText(text), u"") << "nothing to tell: an empty text";
  const WORD noIds[] = {0};
  EXPECT_FALSE(cnsMkMsg_ConfirmUpdatedDEVMODE(&text, res_, &s_, noIds, 0, IDS_CNST_DEVMODE_CHANGED));
  EXPECT_EQ(text, nullptr);
  // Builds the message for a single setting and reads its current value from the records.
  ASSERT_TRUE(cnsMkMsg_MakeConfirm40(&text, res_, &s_, kPaper));
  EXPECT_EQ(takeText(text), format(IDS_CNST_CURRENT_VALUE, {u"Paper size", u"A4"}));
  const WORD unnamed[] = {kPaper, 1281, 0};
  // Unlike a hidden setting, one without a name is not skipped: it makes the whole message fail,
  // although paper size before it could be named.
  EXPECT_FALSE(cnsMkMsg_ConfirmUpdatedDEVMODE(&text, res_, &s_, unnamed, 0, IDS_CNST_DEVMODE_CHANGED))
      << "a setting without a name";
  EXPECT_EQ(text, nullptr);
}

TEST_F(MessageTest, SettingsChangedBoxAnswers) {
  openModel();
  rec_.set(kPaper, 9);
  rec_.set(kDuplex, 1);
  const WORD ids[] = {kPaper, kDuplex};
  // Here a count of 0 is an error and not a request to read up to a zero entry, as it is in the
  // builder. These ids have no zero at the end, so the count is required.
  EXPECT_EQ(const_ShowChengeDevmodeConfirm(nullptr, h_, rec_.dm(), rec_.pd(), ids, 0), CNST_ERROR);
  EXPECT_EQ(const_ShowChengeDevmodeConfirm(nullptr, nullptr, rec_.dm(), rec_.pd(), ids, 2), CNST_ERROR);
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(const_ShowChengeDevmodeConfirm(nullptr, h_, rec_.dm(), rec_.pd(), ids, 2), 0);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.flags, (UINT)(MB_ICONINFORMATION | MB_OKCANCEL));
  EXPECT_EQ(box.caption, u"Printer Driver");
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(const_ShowChengeDevmodeConfirm(nullptr, h_, rec_.dm(), rec_.pd(), ids, 2), CNST_MSG_CANCELLED);
  plat_ClearMessageBoxes();
  const WORD hidden[] = {342, 346};
  // With nothing visible to report, the result is the same 0 as for OK, and the user is not asked.
  EXPECT_EQ(const_ShowChengeDevmodeConfirm(nullptr, h_, rec_.dm(), rec_.pd(), hidden, 2), 0);
  EXPECT_TRUE(plat_MessageBoxLog().empty());
}

TEST_F(MessageTest, PosterMessagesByNumber) {
  openModel();
  rec_.set(kPaper, 9);
  rec_.set(kOutputPaper, 267);
  const WORD ids[] = {kPaper, kOutputPaper, 0};
  const Text lines = line(u"Paper size", u"A4") + line(u"Output paper size", u"Same as paper size");
  DevmodeValue v{kComposition, 3, &value_};
  value_ = 2;
  // Numbers 16 and 17 put the setting and value names before the list; 18 and 19 pass the list as
  // the first argument.
  struct Case {
    WORD number;
    UINT resource;
    bool names;
  } cases[] = {{16, 716, true}, {17, 715, true}, {18, 714, false}, {19, 713, false}};
  for (const Case& c : cases) {
    plat_ClearMessageBoxes();
    EXPECT_EQ(cnstMsg_POSTERMessage(nullptr, c.number, res_, &s_, &v, nullptr, nullptr, ids), 0);
    PlatMessageBox box = onlyBox();
    EXPECT_EQ(box.text, c.names ? format(c.resource, {u"Page composition", u"Booklet", lines})
                                : format(c.resource, {lines}))
        << c.number;
    EXPECT_EQ(box.flags, (UINT)(MB_ICONINFORMATION | MB_OK)) << "all poster numbers carry bit 0x10";
  }
  plat_ClearMessageBoxes();
  plat_PushMessageBoxAnswer(IDCANCEL);
  // Number 1 uses the same resource as 17 but lacks bit 0x10, so the box has a Cancel button,
  // which returns 1. The names given by the caller replace those looked up from the setting.
  EXPECT_EQ(cnstMsg_POSTERMessage(nullptr, 1, res_, &s_, &v, u"Layout", u"Poster", ids), 1);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.flags, (UINT)(MB_ICONINFORMATION | MB_OKCANCEL));
  EXPECT_EQ(box.text, format(715, {u"Layout", u"Poster", lines}));

  LPWSTR text = nullptr;
  const WORD empty[] = {0};
  // An empty list and an unknown number are both refused.
  EXPECT_FALSE(cnsMkMsg_MakePOSTERMessage(&text, 19, res_, &s_, &v, nullptr, nullptr, nullptr, empty));
  EXPECT_FALSE(cnsMkMsg_MakePOSTERMessage(&text, 20, res_, &s_, &v, nullptr, nullptr, nullptr, ids));
  EXPECT_EQ(text, nullptr);
}

// ---- Bounds and failures ----------------------------------------------------------------------------

TEST_F(MessageTest, LongListsAreCutAfterAWholeLine) {
  // Each line holds 110 filler characters plus its name and value, so ten of them exceed the 1023
  // characters a message can hold and the list has to be cut.
  const std::string longName(110, 'x');
  dddqtest::Edits edits;
  for (const char* name : {"Paper size", "2-sided printing", "Pages per sheet", "Staple", "Page composition",
                           "Orientation", "Collate", "Resolution", "Paper source", "Paper tray"})
    edits.push_back(
        {std::string("name: ") + name + "\n", "name: " + std::string(name) + " " + longName + "\n"});
  openModel(edits);
  const WORD ids[] = {kPaper, kDuplex, kNup, kStaple, kComposition, 7, 18, 14, kSource, kTray, 0};
  rec_.set(kPaper, 9);
  rec_.set(kDuplex, 1);
  rec_.set(kNup, 1);
  rec_.set(7, 1);
  // Both 16-bit halves hold 600.
  rec_.set(14, 0x02580258);
  rec_.set(kSource, 7);
  rec_.set(kTray, 1);
  std::vector<Text> lines;
  Text all;
  // Builds each line by itself first. These single lines are the reference for judging where the
  // full list was cut.
  for (const WORD* id = ids; *id; ++id) {
    LPWSTR one = nullptr;
    const WORD single[] = {*id, 0};
    ASSERT_TRUE(cnsMkMsg_ConfirmUpdatedDEVMODE(&one, res_, &s_, single, 0, CNST_MSG_BARE_LIST)) << *id;
    lines.push_back(takeText(one));
    all += lines.back();
  }
  ASSERT_GT(all.size(), 1100u) << "the lines together exceed a message";

  // True if the list equals the first lines joined, from none of them up to all. A line cut in the
  // middle matches no such prefix.
  auto wholeLines = [&](const Text& list) {
    Text prefix;
    for (const Text& l : lines) {
      if (prefix == list) return true;
      prefix += l;
    }
    return prefix == list;
  };
  LPWSTR text = nullptr;
  ASSERT_TRUE(cnsMkMsg_ConfirmUpdatedDEVMODE(&text, res_, &s_, ids, 0, CNST_MSG_BARE_LIST));
  Text bare = takeText(text);
  EXPECT_LE(bare.size(), 1023u);
  // The lower bound catches a builder that gives up too early, since an empty list would also
  // count as whole lines.
  EXPECT_GT(bare.size(), 800u);
  EXPECT_TRUE(wholeLines(bare));

  ASSERT_TRUE(cnsMkMsg_ConfirmUpdatedDEVMODE(&text, res_, &s_, ids, 0, IDS_CNST_DEVMODE_CHANGED));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(GlobalSize(text), 2048u);
  Text wrapped = takeText(text);
  EXPECT_LT(wrapped.size(), 1023u);
  const Text head = format(IDS_CNST_DEVMODE_CHANGED, {u""});
  bool found = false;
  Text prefix;
  // The resource's text surrounds the list, so the cut is found by formatting each possible prefix
  // and comparing the complete message.
  for (const Text& l : lines) {
    prefix += l;
    found = found || format(IDS_CNST_DEVMODE_CHANGED, {prefix}) == wrapped;
  }
  EXPECT_TRUE(found) << "the message holds the first lines, each whole";

  // A poster message keeps to its 512 characters.
  DevmodeValue v{kComposition, 3, &value_};
  value_ = 2;
  ASSERT_TRUE(cnsMkMsg_MakePOSTERMessage(&text, 16, res_, &s_, &v, nullptr, nullptr, nullptr, ids));
  EXPECT_LT(takeText(text).size(), (size_t)CNST_MSG_POSTER_CCH - 1);

  // The plain builder refuses a result that does not fit.
  EXPECT_FALSE(CnsMkMsg_MakeMsg(res_, &text, 20, IDS_CNST_RANGE_OVER, u"Font size", u"5", u"24"));
  EXPECT_EQ(text, nullptr);
  // A limit of 0 selects the default size of 2048 bytes.
  ASSERT_TRUE(CnsMkMsg_MakeMsg(res_, &text, 0, IDS_CNST_RANGE_OVER, u"Font size", u"5", u"24"));
  EXPECT_EQ(GlobalSize(text), 2048u);
  EXPECT_EQ(takeText(text), format(IDS_CNST_RANGE_OVER, {u"Font size", u"5", u"24"}));
  EXPECT_FALSE(CnsMkMsg_MakeMsg(res_, &text, 0, 7777));
  // Both lengths exceed the default 1024 characters, one moderately and one by far, and both must
  // be refused with the pointer reset.
  for (size_t length : {2000u, 20000u}) {
    const Text huge(length, u'h');
    EXPECT_FALSE(CnsMkMsg_MakeMsg(res_, &text, 0, IDS_CNST_RANGE_OVER, huge.c_str(), u"5", u"24")) << length;
    EXPECT_EQ(text, nullptr);
  }
}

TEST_F(MessageTest, FailedAllocationsLeaveNoTextAndNoBlock) {
  openWithRules(
      "  - {item: {setting: composition, value: 2}, action: 3, message: \"w\","
      " conditions: [{setting: opt_staple, value: 0}], solutions: [{setting: paper, value: -32767}]}\n");
  rec_.set(kOptDuplex, 1);
  rec_.set(kOptStaple, 0);
  check(kComposition, 2);
  ASSERT_EQ(info_->wAction, CNST_ACT_WARNING);
  // One complete build with two lists, repeated below under injected failures.
  auto build = [&](LPWSTR* text) {
    return cnsMkMsg_MakeConfirm7or8(text, TRUE, res_, &s_, &dv_, u"\n    a : b", nullptr, nullptr, nullptr,
                                    info_);
  };
  // Baseline for the leak checks: every block made after this point must be gone again at the end.
  const size_t live = plat_LiveGlobalBlocks();
  const uint64_t before = plat_AllocationsSoFar();
  LPWSTR text = nullptr;
  ASSERT_TRUE(build(&text));
  const Text want = takeText(text);
  // Counts the allocations of one undisturbed build. More than one is required, because a failure
  // after the first is what could leave an earlier block behind.
  const uint64_t needed = plat_AllocationsSoFar() - before;
  ASSERT_GT(needed, 1u);
  bool sawFailure = false;
  ombrtest::runWithAllocationFaults([&](uint32_t n) {
    text = nullptr;
    // Each run must end in one of two ways: the complete text, or failure with a null pointer. A
    // shortened text reported as success would be caught here.
    BOOL ok = build(&text);
    sawFailure = sawFailure || !ok;
    if (ok)
      EXPECT_EQ(takeText(text), want) << n;
    else
      EXPECT_EQ(text, nullptr) << n;
  });
  EXPECT_EQ(plat_LiveGlobalBlocks(), live);
  EXPECT_TRUE(sawFailure) << "the injected failures reached the builder";

  // The box path: a message that cannot be built is a refusal, never a leak.
  ombrtest::runWithAllocationFaults([&](uint32_t n) {
    // Clearing inside the loop makes the log tell whether this run opened its box. A shown box
    // counts as accepted although no answer is scripted, and a run without one must report
    // CNST_NO_CHANGE.
    plat_ClearMessageBoxes();
    WORD status = constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, u"\n    a : b", nullptr, 0, nullptr, info_);
    const size_t boxes = plat_MessageBoxLog().size();
    EXPECT_EQ(status, boxes ? CNST_ACCEPT : CNST_NO_CHANGE) << n;
  });
  EXPECT_EQ(plat_LiveGlobalBlocks(), live);
}

}  // namespace
