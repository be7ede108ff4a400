// Constraint messages: texts built from the resource file and the device data
// of a sample model, shown through scripted message boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constraint/cnst_msg.h"
#include "dddquery/testsupport/model_fixture.h"
#include "plat/control.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "startup/startup.h"
#include "util/ordered_sprintf.h"

namespace {

using Text = std::u16string;

constexpr WORD kPaper = 8, kSource = 13, kDuplex = 16, kOutputPaper = 262, kTray = 265, kNup = 295;
constexpr WORD kStaple = 320, kComposition = 321, kFontSize = 385, kOptDuplex = 0x1007, kOptStaple = 0x1005;

Text takeText(LPWSTR text) {
  Text out = text ? Text(text) : Text(u"(none)");
  if (text) GlobalFree(text);
  return out;
}

class MessageTest : public dddqtest::ModelTest {
 protected:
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
  void TearDown() override {
    const_FreeConstData(info_);
    EXPECT_EQ(plat_PendingMessageBoxAnswers(), 0u) << "a scripted box was not shown";
    plat_ClearMessageBoxes();
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
    resource_finishToUse();
    FreeLibrary(ui_);
  }

  void openModel(const dddqtest::Edits& edits = {}) {
    h_ = edits.empty() ? openMono() : openMonoVariant(edits);
    printer_ = printers_.back();
    s_ = CnstSettings{h_, rec_.dm(), rec_.pd()};
  }
  // Adds rules at the front of the constraints (they become rules 1, 2, ...).
  void openWithRules(const std::string& yaml) { openModel({{"\nconstraints:\n", "\nconstraints:\n" + yaml}}); }

  // Checks a setting with a proposed 16-bit value into info_.
  void check(WORD id, WORD value) {
    value_ = value;
    dv_ = DevmodeValue{id, (WORD)(id == kDuplex || id == kPaper ? 2 : 3), &value_};
    ASSERT_EQ(const_UpdateConstDataX(CNST_MODE_INTERACTIVE, printer_, h_, rec_.dm(), rec_.pd(), nullptr, id,
                                     dv_.wType, &value_, info_, nullptr, 0),
              0);
  }

  // A resource formatted as the messages format it.
  Text format(UINT id, std::vector<Text> args) {
    WCHAR fmt[2048] = {};
    EXPECT_GT(LoadStringW(res_, id, fmt, 2048), 0) << id;
    args.resize(9);
    WCHAR out[4096] = {};
    OrderedSprintf(out, 4096, fmt, args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str(),
                   args[4].c_str(), args[5].c_str(), args[6].c_str(), args[7].c_str(), args[8].c_str());
    return out;
  }
  Text line(const Text& name, const Text& value) { return u"\n    " + name + u" : " + value; }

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
  struct Case {
    LONG value;
    WORD type, divisor;
    BOOL whole;
    const char16_t* want;
  } cases[] = {
      {-900, 2, 10, FALSE, u"-90.0"}, {-900, 2, 10, TRUE, u"-90"},   {900, 2, 10, FALSE, u"90.0"},
      {-901, 4, 10, FALSE, u"-90.1"}, {-5, 10, 10, FALSE, u"-0.5"},  {-5, 10, 10, TRUE, u"0"},
      {45, 3, 1, TRUE, u"45"},        {240, 3, 10, TRUE, u"24"},     {105, 5, 100, FALSE, u"1.05"},
      {-1, 4, 1, TRUE, u"-1"},        {-1, 5, 1, TRUE, u"4294967295"}, {0xFFFF, 2, 1, TRUE, u"-1"},
      {0xFFFF, 3, 1, TRUE, u"65535"}, {200, 8, 1, TRUE, u"200"},
  };
  for (const Case& c : cases) {
    LPWSTR text = nullptr;
    ASSERT_TRUE(cnstUtil_ValueToString(c.whole, &text, c.divisor, c.type, &c.value)) << c.value;
    EXPECT_EQ(takeText(text), Text(c.want)) << c.value << " / " << c.divisor << " type " << c.type;
  }
  LPCWSTR s = u"Confidential";
  LPWSTR text = nullptr;
  ASSERT_TRUE(cnstUtil_ValueToString(TRUE, &text, 1, 6, &s));
  EXPECT_EQ(takeText(text), u"Confidential");
  const LONG v = 1;
  for (WORD badType : {1, 7, 9}) {
    EXPECT_FALSE(cnstUtil_ValueToString(TRUE, &text, 1, badType, &v)) << badType;
    EXPECT_EQ(text, nullptr);
  }
  EXPECT_FALSE(cnstUtil_ValueToString(TRUE, &text, 0, 3, &v)) << "divisor 0";
  EXPECT_FALSE(cnstUtil_ValueToString(TRUE, &text, 10, 6, &s)) << "a string has no quotient";
}

TEST(ConstMessageValue, UsedListKeepsNineteenDistinctEntries) {
  WORD used[CNST_USED_LIST_CCH] = {};
  EXPECT_EQ(cnstUtil_AddChangedID(used, 8), 1);
  EXPECT_EQ(cnstUtil_AddChangedID(used, 8), 0);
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
             {"\npapers:\n", "\npapers:\n  - {id: 262, name: Custom, size: [1480, 2100], imageable: [1396, 2016],"
                             " margins: [[42, 42], [42, 42]], media_size: 16}\n"}});
  auto name = [&](BOOL suffix, WORD id, const void* value) {
    LPWSTR text = nullptr;
    CnsMkMsg_MakeFunctionItemName(suffix, res_, &s_, &text, id, value);
    return takeText(text);
  };
  const WORD booklet = 2, userPaper = 262, sameAsPaper = 267, bypass = 4, copies = 25, autoTray = 258;
  EXPECT_EQ(name(FALSE, kComposition, nullptr), u"Page composition");
  EXPECT_EQ(name(FALSE, kComposition, &booklet), u"Booklet");
  EXPECT_EQ(name(FALSE, 12, &copies), u"25") << "copies show their number";
  EXPECT_EQ(name(FALSE, kOutputPaper, &sameAsPaper), u"Same as paper size");

  rec_.set(5889, 2100);
  rec_.set(5909, 2970);
  rec_.setText(5929, u"Poster sheet");
  EXPECT_EQ(name(FALSE, kPaper, &userPaper), u"Poster sheet (210 x 297 mm)");

  EXPECT_EQ(name(FALSE, kTray, &bypass), u"Bypass tray");
  EXPECT_EQ(name(TRUE, kTray, &bypass), u"Bypass tray (148 - 215 x 210 - 355 mm)");
  EXPECT_EQ(name(TRUE, kTray, &autoTray), u"Automatic") << "the automatic tray has no range";

  LPCWSTR empty = u"", user = u"Ann";
  EXPECT_EQ(name(FALSE, 5129, &empty), u"(no user ID)");
  EXPECT_EQ(name(FALSE, 5129, &user), u"Ann");
  LPWSTR text = nullptr;
  const WORD unknown = 77;
  EXPECT_FALSE(CnsMkMsg_MakeFunctionItemName(FALSE, res_, &s_, &text, kComposition, &unknown));
  EXPECT_EQ(text, nullptr);
}

TEST_F(MessageTest, NameStopsAtTheFirstLineBreak) {
  openModel({{"name: Page composition", "name: \"Page\\ncomposition\""}});
  LPWSTR text = nullptr;
  ASSERT_TRUE(CnsMkMsg_MakeFunctionItemName(FALSE, res_, &s_, &text, kComposition, nullptr));
  EXPECT_EQ(takeText(text), u"Page");
}

// ---- Range messages -----------------------------------------------------------------------------

TEST_F(MessageTest, RangeMessageShowsTheRangeByDivisorAndForm) {
  openModel();
  const LONG lo = 5, hi = 24;
  ASSERT_EQ(cnstMsg_ConfirmRangeOver(nullptr, res_, &s_, 1, TRUE, kFontSize, nullptr, 3, &lo, &hi), 0);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.text, format(IDS_CNST_RANGE_OVER, {u"Default font size", u"5", u"24"}));
  EXPECT_NE(box.text.find(u"5 to 24"), Text::npos);
  EXPECT_EQ(box.caption, u"Printer Driver");
  EXPECT_EQ(box.flags, (UINT)(MB_ICONWARNING | MB_OK));

  plat_ClearMessageBoxes();
  const LONG low = -900, high = 900;
  ASSERT_EQ(cnstMsg_ConfirmRangeOver(nullptr, res_, &s_, 10, TRUE, 310, u"Shift", 2, &low, &high), 0);
  EXPECT_EQ(onlyBox().text, format(IDS_CNST_RANGE_OVER, {u"Shift", u"-90", u"90"}));
  LPWSTR text = nullptr;
  ASSERT_TRUE(cnsMkMsg_RangeOver(&text, res_, &s_, 10, FALSE, 310, u"Shift", 2, &low, &high));
  EXPECT_EQ(takeText(text), format(IDS_CNST_RANGE_OVER, {u"Shift", u"-90.0", u"90.0"}));

  plat_ClearMessageBoxes();
  EXPECT_EQ(cnstMsg_ConfirmRangeOver(nullptr, res_, &s_, 1, TRUE, 0x7FFF, nullptr, 3, &lo, &hi), 1)
      << "a setting without a name gives no text";
  EXPECT_TRUE(plat_MessageBoxLog().empty());
}

// ---- Rule messages ------------------------------------------------------------------------------

TEST_F(MessageTest, ProhibitionListsTheConditionsAndRefuses) {
  openModel();
  rec_.set(kOptDuplex, 0);
  check(kComposition, 2);
  ASSERT_EQ(info_->wAction, CNST_ACT_PROHIBIT);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, nullptr, nullptr, 0, nullptr, info_), CNST_NO_CHANGE);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.text, format(IDS_CNST_PROHIBIT_VALUE,
                             {u"Page composition", u"Booklet", line(u"Duplex unit", u"Not installed")}));
  EXPECT_EQ(box.flags, (UINT)(MB_ICONWARNING | MB_OK));
  EXPECT_EQ(box.caption, u"Printer Driver");

  // Without a proposed value, with the caller's line after the conditions.
  plat_ClearMessageBoxes();
  DevmodeValue whole{kComposition, 3, nullptr};
  EXPECT_EQ(cnstDDD_MsgConstraintsERROR(nullptr, &s_, &whole, u"\n    Stamp : Secret", info_), CNST_NO_CHANGE);
  EXPECT_EQ(onlyBox().text, format(IDS_CNST_PROHIBIT, {u"Page composition", line(u"Duplex unit", u"Not installed") +
                                                                                  line(u"Stamp", u"Secret")}));
}

TEST_F(MessageTest, WarningListsEachSettingOnceAndLeavesHiddenSolutionsOut) {
  openWithRules(
      "  - {item: {setting: composition, value: 2}, action: 3, message: \"a\","
      " conditions: [{setting: opt_staple, value: 0, connect: 3}, {setting: nup, value: 4}],"
      " solutions: [{setting: 346, type: u16, value: 1}, {setting: paper, value: 9}]}\n"
      "  - {item: {setting: composition, value: 2}, action: 3, message: \"b\","
      " conditions: [{setting: opt_staple, value: 0}, {setting: staple, value: 0}],"
      " solutions: [{setting: paper, value: 9}, {setting: nup, value: 1}]}\n");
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
  const Text solutions = line(u"Paper size", u"A4") + line(u"Pages per sheet", u"1") + u"\n    Stamp : (none)";
  const Text want = format(IDS_CNST_WARNING_VALUE, {u"Page composition", u"Booklet", conditions, solutions});

  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, u"\n    Stamp : Secret", u"\n    Stamp : (none)", 0,
                                      nullptr, info_),
            CNST_ACCEPT);
  PlatMessageBox box = onlyBox();
  EXPECT_EQ(box.text, want);
  EXPECT_EQ(box.flags, (UINT)(MB_ICONINFORMATION | MB_OKCANCEL));

  plat_ClearMessageBoxes();
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, u"\n    Stamp : Secret", u"\n    Stamp : (none)", 0,
                                      nullptr, info_),
            CNST_NO_CHANGE);

  // The same rules guarding a button: Cancel means the button does not act.
  plat_ClearMessageBoxes();
  info_->wAction = CNST_ACT_BUTTON_WARNING;
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, nullptr, nullptr, 0, nullptr, info_), CNST_REFUSE);
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &dv_, nullptr, nullptr, 0, nullptr, info_), CNST_ACCEPT);
}

TEST_F(MessageTest, MixedSizeStapleAndPunchPickTheirResource) {
  openModel();
  DevmodeValue v{kStaple, 3, &value_};
  value_ = 1;
  struct Case {
    WORD action;
    UINT resource;
  } cases[] = {{10, 708}, {11, 708}, {12, 4733}, {13, 4733}};
  for (const Case& c : cases) {
    plat_ClearMessageBoxes();
    info_->wAction = c.action;
    EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &v, nullptr, nullptr, 0, nullptr, info_), CNST_NO_CHANGE);
    PlatMessageBox box = onlyBox();
    EXPECT_EQ(box.text, format(c.resource, {u"Staple", u"Top left"})) << c.action;
    EXPECT_EQ(box.flags, (UINT)(MB_ICONWARNING | MB_OK));
  }
  info_->wAction = 3;
  LPWSTR text = nullptr;
  EXPECT_FALSE(cnsMkMsg_ConfirmMixStaplePunch(&text, res_, &s_, &v, info_));
  EXPECT_EQ(text, nullptr);
}

TEST_F(MessageTest, ActionsWithoutMessageAndTheStampStoreNotice) {
  openModel();
  DevmodeValue v{kStaple, 3, &value_};
  for (WORD action : {0, 4, 9}) {
    info_->wAction = action;
    EXPECT_EQ(constDDD_ActionConfirmMsg(nullptr, &s_, &v, nullptr, nullptr, 0, nullptr, info_), CNST_ACCEPT);
  }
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

}  // namespace
