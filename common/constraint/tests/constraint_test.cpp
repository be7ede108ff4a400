// The constraint engine on its own lists and on rules compiled by dddc.
#include <gtest/gtest.h>

#include <vector>

#include "constraint/constraint.h"
#include "dddquery/testsupport/model_fixture.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"

namespace {

std::vector<WORD> entries(const WORD* p, WORD n) { return std::vector<WORD>(p, p + n); }

// ---- Lists and actions ---------------------------------------------------------------------

class ConstInfoTest : public ombrtest::MachineTest {};

TEST_F(ConstInfoTest, RuleListGrowsInStepsOfFiveAndIsFreedOnce) {
  const size_t before = plat_LiveGlobalBlocks();
  ConstInfo* info = const_AllocConstData();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->rulesA.pEntries, info->rulesA.aInline);
  for (WORD v = 1; v <= 8; ++v) EXPECT_EQ(cnstUtil_WriteConstInfo(FALSE, info, v), 0);
  EXPECT_EQ(info->rulesA.pEntries, info->rulesA.aInline) << "eight entries stay inline";
  EXPECT_EQ(cnstUtil_WriteConstInfo(FALSE, info, 3), 0) << "a present value is not added";
  EXPECT_EQ(info->rulesA.wCount, 8);

  EXPECT_EQ(cnstUtil_WriteConstInfo(FALSE, info, 9), 0);
  ASSERT_NE(info->rulesA.pEntries, info->rulesA.aInline);
  EXPECT_EQ(GlobalSize(info->rulesA.pEntries), 13u * 2);
  for (WORD v = 10; v <= 14; ++v) EXPECT_EQ(cnstUtil_WriteConstInfo(FALSE, info, v), 0);
  EXPECT_EQ(GlobalSize(info->rulesA.pEntries), 18u * 2);
  std::vector<WORD> want;
  for (WORD v = 1; v <= 14; ++v) want.push_back(v);
  EXPECT_EQ(entries(info->rulesA.pEntries, info->rulesA.wCount), want);
  EXPECT_EQ(info->rulesB.wCount, 0);

  EXPECT_EQ(const_FreeConstData(info), 1);
  EXPECT_EQ(plat_LiveGlobalBlocks(), before);
  EXPECT_EQ(const_FreeConstData(nullptr), 0);
}

TEST_F(ConstInfoTest, CopyGivesEveryGrownListItsOwnBlock) {
  const size_t before = plat_LiveGlobalBlocks();
  ConstInfo* src = const_AllocConstData();
  ConstInfo* dst = const_AllocConstData();
  for (WORD v = 100; v < 125; ++v)
    ASSERT_EQ(cnstUtil_AddWordArray(v, CNST_RELATION_INLINE, &src->relations.pEntries, &src->relations.wCount), 0);
  cnstUtil_WriteConstInfo(TRUE, src, 7);
  src->wAction = 2;
  src->wSizeBits = 0x03;
  ASSERT_EQ(cnstUtil_CopyConstInfo(dst, src), 0);
  EXPECT_NE(dst->relations.pEntries, src->relations.pEntries);
  EXPECT_EQ(GlobalSize(dst->relations.pEntries), 25u * 2);
  EXPECT_EQ(entries(dst->relations.pEntries, 25), entries(src->relations.pEntries, 25));
  EXPECT_EQ(dst->rulesB.pEntries, dst->rulesB.aInline);
  EXPECT_EQ(entries(dst->rulesB.pEntries, dst->rulesB.wCount), std::vector<WORD>{7});
  EXPECT_EQ(dst->wAction, 2);
  EXPECT_EQ(dst->wSizeBits, 0x03);

  cnstUtil_ClearConstInfo(src);
  EXPECT_EQ(src->relations.wCount, 0);
  EXPECT_EQ(src->relations.pEntries, src->relations.aInline);
  const_FreeConstData(src);
  const_FreeConstData(dst);
  EXPECT_EQ(plat_LiveGlobalBlocks(), before);
}

TEST_F(ConstInfoTest, ListArgumentsAndMerge) {
  WORD inlineArray[5] = {};
  WORD* p = inlineArray;
  WORD n = 0;
  EXPECT_EQ(cnstUtil_AddWordArray(1, 5, nullptr, &n), 1);
  EXPECT_EQ(cnstUtil_AddWordArray(1, 5, &p, nullptr), 1);
  const WORD values[] = {4, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(cnstUtil_MergeWordArray(5, &p, &n, nullptr, 3), 0);
  EXPECT_EQ(cnstUtil_MergeWordArray(5, nullptr, &n, values, 3), 1);
  EXPECT_EQ(cnstUtil_MergeWordArray(5, &p, &n, values, 7), 0);
  EXPECT_EQ(entries(p, n), (std::vector<WORD>{4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(GlobalSize(p), 10u * 2);
  GlobalFree(p);
}

TEST(ConstAction, HigherPriorityWins) {
  struct Case {
    WORD current, next, want;
  } cases[] = {
      {3, 2, 2}, {2, 3, 2}, {0, 4, 4}, {6, 1, 6}, {1, 6, 6}, {9, 3, 3}, {12, 10, 12}, {11, 13, 13},
      {2, 99, 2},  // an unknown action never wins
      {99, 0, 0},  // any known action replaces an unknown one
  };
  for (const Case& c : cases) {
    WORD a = c.current;
    cnstUtil_UpdateAction(&a, c.next);
    EXPECT_EQ(a, c.want) << c.current << " then " << c.next;
  }
}

TEST(ConstCompare, OperatorsAndTypes) {
  const SHORT minus = -5, plus = 3;
  const WORD big = 0xFFF0, small = 3;
  const DWORD flag = 1;
  LPCWSTR abc = u"abc", abd = u"abd";
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(3, 2, &plus, 2, &minus), CNST_CMP_HOLDS) << "-5 < 3 signed";
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(3, 3, &big, 3, &small), CNST_CMP_HOLDS) << "3 < 0xFFF0 unsigned";
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(6, 3, &big, 3, &small), CNST_CMP_FAILS);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(7, 2, &plus, 2, &plus), CNST_CMP_HOLDS) << "tray operators compare equal";
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(2, 6, &abc, 6, &abd), CNST_CMP_HOLDS);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, 6, &abc, 6, &abd), CNST_CMP_FAILS);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(3, 6, &abc, 6, &abd), CNST_CMP_BAD_OPERATOR);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(5, 1, &flag, 1, &flag), CNST_CMP_BAD_OPERATOR);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(9, 2, &plus, 2, &plus), CNST_CMP_BAD_OPERATOR);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, 2, &plus, 3, &small), CNST_CMP_TYPES_DIFFER);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, 7, &flag, 7, &flag), CNST_CMP_BAD_TYPE);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, 2, nullptr, 2, &plus), CNST_CMP_NULL);
}

// ---- Rules compiled by dddc ---------------------------------------------------------------

constexpr WORD kDuplex = 16, kStaple = 320, kComposition = 321, kPaper = 8, kNup = 295;
constexpr WORD kOptDuplex = 0x1007, kOptStaple = 0x1005;

class RuleTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    info_ = const_AllocConstData();
  }
  void TearDown() override {
    const_FreeConstData(info_);
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
  }

  // Checks a setting (with a proposed 16-bit value, or none) in a mode.
  WORD check(WORD id, const WORD* value, WORD mode = CNST_MODE_INTERACTIVE, WORD** involved = nullptr) {
    WORD v = value ? *value : 0;
    const WORD type = id == kDuplex ? 2 : 3;  // duplex is signed, the others unsigned
    return const_UpdateConstDataX(mode, printer_, h_, rec_.dm(), rec_.pd(), nullptr, id, type, value ? &v : nullptr,
                                  info_, involved, 0);
  }
  std::vector<WORD> rulesA() const { return entries(info_->rulesA.pEntries, info_->rulesA.wCount); }
  std::vector<WORD> rulesB() const { return entries(info_->rulesB.pEntries, info_->rulesB.wCount); }

  void openVariant(const dddqtest::Edits& edits) {
    h_ = openMonoVariant(edits);
    printer_ = printers_.back();
  }

  // Adds rules at the front of the constraints (they become rules 1, 2, ...).
  static dddqtest::Edits rulesFirst(const std::string& yaml) { return {{"\nconstraints:\n", "\nconstraints:\n" + yaml}}; }

  ombrtest::SettingsRecords rec_;
  CdddHandle* h_ = nullptr;
  HANDLE printer_ = nullptr;
  ConstInfo* info_ = nullptr;
};

TEST_F(RuleTest, MissingDuplexUnitDisablesTwoSidedPrinting) {
  h_ = openMono();
  printer_ = printers_.back();
  const WORD longEdge = 2, off = 1;
  rec_.set(kOptDuplex, 0);
  WORD* involved = nullptr;
  ASSERT_EQ(check(kDuplex, &longEdge, CNST_MODE_INTERACTIVE, &involved), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_DISABLE);
  EXPECT_EQ(rulesA(), std::vector<WORD>{1});
  EXPECT_EQ(entries(info_->relations.pEntries, info_->relations.wCount), std::vector<WORD>{kOptDuplex});
  ASSERT_NE(involved, nullptr);
  EXPECT_EQ(entries(involved, 3), (std::vector<WORD>{kOptDuplex, kDuplex, 0}));
  GlobalFree(involved);

  ASSERT_EQ(check(kDuplex, &off), 0);
  EXPECT_EQ(info_->wAction, 0);
  EXPECT_TRUE(rulesA().empty());

  rec_.set(kOptDuplex, 1);
  ASSERT_EQ(check(kDuplex, &longEdge, CNST_MODE_INTERACTIVE, &involved), 0);
  EXPECT_EQ(info_->wAction, 0);
  EXPECT_TRUE(rulesA().empty());
  EXPECT_EQ(involved, nullptr) << "no chain held";
}

TEST_F(RuleTest, ProhibitionOutranksWarningAndBothRulesAreListed) {
  openVariant(rulesFirst(
      "  - {item: {setting: composition, value: 2}, action: 3, message: \"w\", conditions: [{setting: nup, value: 1}]}\n"));
  const WORD booklet = 2;
  rec_.set(kOptDuplex, 0);
  rec_.set(kNup, 1);
  ASSERT_EQ(check(kComposition, &booklet), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_PROHIBIT);
  EXPECT_EQ(rulesA(), (std::vector<WORD>{1, 4}));
}

TEST_F(RuleTest, OrGroupSkipsToItsLastMember) {
  // staple != 0 when (no stapler OR 4-up) AND 2-sided.
  openVariant(rulesFirst("  - item: {setting: staple, value: 1}\n    action: 3\n    message: \"w\"\n"
                         "    conditions: [{setting: opt_staple, value: 0, connect: 2}, {setting: nup, value: 4},"
                         " {setting: duplex, value: 2}]\n"));
  const WORD topLeft = 1;
  struct Case {
    DWORD stapler, nup, duplex;
    bool holds;
  } cases[] = {
      {0, 1, 2, true},   // first alternative holds; nup is not looked at
      {0, 1, 1, false},  // the chain's last condition fails
      {1, 4, 2, true},   // second alternative
      {1, 1, 2, false},  // neither alternative
  };
  for (const Case& c : cases) {
    rec_.set(kOptStaple, c.stapler);
    rec_.set(kNup, c.nup);
    rec_.set(kDuplex, c.duplex);
    ASSERT_EQ(check(kStaple, &topLeft), 0);
    bool listed = false;
    for (WORD r : rulesA()) listed = listed || r == 1;
    EXPECT_EQ(listed, c.holds) << c.stapler << " " << c.nup << " " << c.duplex;
  }
}

TEST_F(RuleTest, RequirementHoldsWhenItsItemConditionFails) {
  openVariant({{"\nfonts:\n",
                "\nrequirements:\n  - {item: {setting: nup, value: 4}, action: 2, message: \"r\","
                " conditions: [{setting: duplex, value: 1}]}\n\nfonts:\n"}});
  const WORD four = 4;
  rec_.set(kNup, 1);
  ASSERT_EQ(check(kNup, &four), 0);
  EXPECT_EQ(rulesB(), std::vector<WORD>{1});
  EXPECT_EQ(info_->wAction, CNST_ACT_PROHIBIT);
  rec_.set(kNup, 4);
  ASSERT_EQ(check(kNup, &four), 0);
  EXPECT_TRUE(rulesB().empty());
  EXPECT_EQ(info_->wAction, 0);
}

TEST_F(RuleTest, SweepIgnoresAWholeSettingThatIsSwitchedOff) {
  // The staple setting as a whole is off without a stapler.
  openVariant(rulesFirst("  - {item: {setting: staple}, action: 1, message: \"s\", conditions: [{setting: opt_staple, "
                         "value: 0}]}\n"));
  const WORD topLeft = 1;
  rec_.set(kOptStaple, 0);
  ASSERT_EQ(check(kStaple, &topLeft, CNST_MODE_SWEEP), 0);
  EXPECT_EQ(info_->wAction, 0) << "its current value is no conflict";
  EXPECT_EQ(rulesA(), std::vector<WORD>{1});
  ASSERT_EQ(check(kStaple, &topLeft, CNST_MODE_INTERACTIVE), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_DISABLE);
  EXPECT_EQ(rulesA(), std::vector<WORD>{3}) << "the item's own rule";
  ASSERT_EQ(check(kStaple, nullptr, CNST_MODE_INTERACTIVE), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_DISABLE);
  EXPECT_EQ(rulesA(), std::vector<WORD>{1});
}

TEST_F(RuleTest, SweepDropsChainsOnDisabledSettingsAndModesSkipRules) {
  // Booklet needs 2-sided printing; in the sweep a chain that rests on the
  // (disabled) duplex setting does not count.
  openVariant(rulesFirst(
      "  - {item: {setting: duplex}, action: 1, message: \"d\", conditions: [{setting: opt_duplex_unit, value: 0}]}\n"
      "  - {item: {setting: composition, value: 2}, action: 3, message: \"b\", skip_when_validating: 1,"
      " conditions: [{setting: duplex, value: 1}]}\n"));
  const WORD booklet = 2;
  rec_.set(kOptDuplex, 0);
  rec_.set(kDuplex, 1);
  ASSERT_EQ(check(kComposition, &booklet, CNST_MODE_INTERACTIVE), 0);
  EXPECT_EQ(rulesA(), (std::vector<WORD>{2, 5}));
  ASSERT_EQ(check(kComposition, &booklet, CNST_MODE_SWEEP), 0);
  EXPECT_EQ(rulesA(), std::vector<WORD>{5}) << "rule 2 rests on a disabled setting";
  ASSERT_EQ(check(kComposition, &booklet, CNST_MODE_DEVMODE), 0);
  EXPECT_EQ(rulesA(), std::vector<WORD>{5}) << "rule 2 is skipped when validating";
  ASSERT_EQ(check(kComposition, &booklet, CNST_MODE_DEFAULTS), 0);
  EXPECT_TRUE(rulesA().empty());
}

TEST_F(RuleTest, DefaultPaperMarkerWritesTheDefaultPaper) {
  openVariant(rulesFirst("  - {item: {setting: staple, value: 1}, action: 4, message: \"p\", conditions: "
                         "[{setting: opt_staple, value: 0}], solutions: [{setting: paper, value: -32767}, "
                         "{setting: nup, value: 2}]}\n"));
  CnstSettings s{h_, rec_.dm(), rec_.pd()};
  void* def = nullptr;
  WORD defType = 0;
  ASSERT_EQ(ddma_GetDefaultPDEV(h_->pPrimary, h_->pCompanion, kPaper, &def, &defType), 0);
  const WORD want = *(const WORD*)def;
  ddd_Free(&def, 0);
  rec_.set(kPaper, want == 1 ? 9 : 1);

  WORD inlineList[5] = {};
  WORD* changed = inlineList;
  WORD count = 0;
  const WORD rule = 1;
  EXPECT_EQ(cnstDDD_ApplySolution(TRUE, &s, &changed, &count, 1, &rule), CNST_CHANGED);
  EXPECT_EQ(rec_.get(kPaper) & 0xFFFF, want);
  EXPECT_EQ(rec_.get(kNup), 2u);
  EXPECT_EQ(entries(changed, count), (std::vector<WORD>{kPaper, kNup}));

  const WORD noSolutions = 1;  // this model has no category-8 rules
  count = 0;
  EXPECT_EQ(cnstDDD_ApplySolution(FALSE, &s, &changed, &count, 1, &noSolutions), CNST_ERROR);
}

TEST_F(RuleTest, UserPaperOutsideTheItemsSizeRangeMakesThePaperConditionHold) {
  openVariant({{"- \\{name: Top left, value: 1\\}",
                "- {name: Top left, value: 1, size: {min: [1000, 1480], max: [2970, 4200]}}"},
               {"\nconstraints:\n",
                "\nconstraints:\n  - {item: {setting: staple, value: 1}, action: 2, message: \"z\","
                " conditions: [{setting: staple, op: paper_size, value: 1}]}\n"}});
  const WORD topLeft = 1;
  rec_.set(kOptStaple, 1);
  ASSERT_EQ(rec_.set(262, 267), 0);  // the paper comes from the paper size setting
  ASSERT_EQ(rec_.set(kPaper, 262), 0);  // user-defined paper, slot 0
  ASSERT_EQ(rec_.set(5889, 3000), 0);
  ASSERT_EQ(rec_.set(5909, 2000), 0);
  ASSERT_EQ(check(kStaple, &topLeft), 0);
  EXPECT_EQ(rulesA(), std::vector<WORD>{1});
  EXPECT_EQ(info_->wAction, CNST_ACT_PROHIBIT);
  EXPECT_EQ(info_->wSizeBits, 0x03);

  rec_.set(5889, 2900);
  ASSERT_EQ(check(kStaple, &topLeft), 0);
  EXPECT_TRUE(rulesA().empty()) << "the paper fits";
  rec_.set(5889, 3000);
  rec_.set(kPaper, 9);
  ASSERT_EQ(check(kStaple, &topLeft), 0);
  EXPECT_TRUE(rulesA().empty()) << "a standard paper never conflicts";
}

TEST_F(RuleTest, SizeCheckKindFiveNamesTheBypassSettingsInConflict) {
  openVariant({{"media_source: 3, papers: \\[9, 11, 1, 5\\]", "media_source: 3, papers: [9, 11, 1, 5, 262]"},
               {"\npapers:\n", "\npapers:\n  - {id: 262, name: Custom, size: [1480, 2100], imageable: [1396, 2016],"
                               " margins: [[42, 42], [42, 42]], media_size: 16}\n"},
               {"\nconstraints:\n",
                "\nconstraints:\n  - {item: {setting: staple, value: 1}, action: 2, size_check: 5, message: \"k\"}\n"}});
  const WORD topLeft = 1;
  rec_.set(kOptStaple, 1);
  ASSERT_EQ(rec_.set(410, 262), 0);
  ASSERT_EQ(rec_.set(408, 4), 0);
  ASSERT_EQ(rec_.set(5889, 3000), 0);
  ASSERT_EQ(rec_.set(5909, 2000), 0);
  ASSERT_EQ(check(kStaple, &topLeft), 0);
  EXPECT_EQ(rulesA(), std::vector<WORD>{1});
  EXPECT_EQ(info_->wSizeBits, 0x40 | 0x200);

  rec_.set(5889, 2000);
  rec_.set(5909, 3000);
  ASSERT_EQ(check(kStaple, &topLeft), 0);
  EXPECT_TRUE(rulesA().empty()) << "the paper fits the bypass tray";
  EXPECT_EQ(info_->wSizeBits, 0);
}

TEST(ConstCheckKind, KindsChooseStatusAndMessage) {
  ConstInfo info{};
  DevmodeValue v{16, 2, nullptr};
  CnstSettings s{};
  auto* range = reinterpret_cast<CnstRangeInfo*>(&info);
  struct Case {
    WORD kind, status, message;
  } cases[] = {{1, 3, 1}, {4, 11, 1}, {36, 11, 1}, {132, 11, 1}, {68, 11, 4}, {100, 11, 4}, {2, 1, 1},
               {8, 9, 1}, {12, 11, 1}};
  for (const Case& c : cases) {
    WORD message = 0;
    EXPECT_EQ(const_CheckConstToChangeDevValue(nullptr, &s, &v, &info, c.kind, &message, range), c.status) << c.kind;
    EXPECT_EQ(message, c.message) << c.kind;
  }
  WORD message = 0;
  EXPECT_EQ(const_CheckConstToChangeDevValue(nullptr, &s, &v, nullptr, 4, &message, range), 1);
}

}  // namespace
