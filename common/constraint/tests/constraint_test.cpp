// The constraint engine on its own lists and on the rules of the sample
// models as dddc compiles them.
#include "constraint/constraint.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "constraint/constraint_internal.h"
#include "dddquery/ddd_query.h"
#include "defaults/cdm_defaults.h"
#include "defaults/testsupport/settings_fixture.h"
#include "settings/ddm_access.h"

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
    ASSERT_EQ(
        cnstUtil_AddWordArray(v, CNST_RELATION_INLINE, &src->relations.pEntries, &src->relations.wCount), 0);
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
      {3, 2, 2},  {2, 3, 2},    {0, 4, 4},    {6, 1, 6},  {1, 6, 6},
      {9, 3, 3},  {12, 10, 12}, {11, 13, 13}, {2, 99, 2},  // an unknown action never wins
      {99, 0, 0},                                          // any known action replaces an unknown one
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
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(7, 2, &plus, 2, &plus), CNST_CMP_HOLDS)
      << "tray operators compare equal";
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(2, 6, &abc, 6, &abd), CNST_CMP_HOLDS);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, 6, &abc, 6, &abd), CNST_CMP_FAILS);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(3, 6, &abc, 6, &abd), CNST_CMP_BAD_OPERATOR);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(5, 1, &flag, 1, &flag), CNST_CMP_BAD_OPERATOR);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(9, 2, &plus, 2, &plus), CNST_CMP_BAD_OPERATOR);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, 2, &plus, 3, &small), CNST_CMP_TYPES_DIFFER);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, 7, &flag, 7, &flag), CNST_CMP_BAD_TYPE);
  EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, 2, nullptr, 2, &plus), CNST_CMP_NULL);
}

// ---- Rules of the compiled sample models ------------------------------------------------

// Setting identifiers the sample models' rules name.
constexpr WORD kOrientation = 7, kPaper = 8, kCopies = 12, kResolution = 14, kDuplex = 16, kCollate = 18,
               kMediaType = 24, kOutputPaper = 262, kInputTray = 265, kOutputTray = 266, kColorMode = 270,
               kNup = 295, kPoster = 296, kStamp = 297, kStaple = 320, kComposition = 321, kSheetTrayOn = 332,
               kSheetTray = 333, kJobType = 334, kPunch = 341, kSecondTray = 389, kBackCoverTray = 408,
               kInsertTray = 409, kBypassInsertPaper = 410, kInserterPaper = 411, kSecondTrayOn = 1313,
               kUserWidth0 = 5889, kUserLength0 = 5909, kOptHardDisk = 0x1003, kOptFinisher = 0x1005,
               kOptStaple = 0x1005, kOptDuplex = 0x1007, kMemory = 0x1103;
constexpr WORD kUserPaper = 262;  // user-defined paper slot 0
constexpr DWORD k1200dpi = 0x04B004B0, k600dpi = 0x02580258;

// Rule numbers of the colour model (category 7, then category 8).
enum C35Rule : WORD {
  kStapleWithoutFinisher = 4,
  kPaperFitsTray = 7,
  kStoredJobsNeedDisk = 8,
  kFineColourNeedsMemory = 9,
  kManyPagesNeedMemory = 10,
  kPosterPortrait = 11,
  kNoStampOnManyPages = 12,
  kNoDraftStampOnSamples = 13,
  kCollateNeedsCopies = 14,
  kTwoStaplesLayout = 15,
  kPunchMedia = 16,
  kSmallBookletsTwoSided = 17,
  kBypassOp7 = 18,
  kBypassOp10 = 19,
  kBypassOp11 = 20,
  kBypassOp12 = 21,
  kSecondTrayOp8 = 22,
  kKind2 = 23,
  kKind3 = 24,
  kKind4 = 25,
  kKind5 = 26,
  kKind6 = 27,
  kKind7 = 28,
  kKind8 = 29,
  kKind9 = 30,
  kStaplePaperSize = 31,
};
enum C35Requirement : WORD { kConfirmDuplex = 1, kConfirmSecurePrint = 2, kConfirmLargePoster = 3 };
// Rule numbers of the fax model.
enum M28Rule : WORD {
  kDuplexNeedsUnit = 1,
  kStapleNeedsStapler = 2,
  kStapleSettingNeedsStapler = 4,
  kBookletNotStapled = 5
};

using Sets = std::vector<std::pair<WORD, DWORD>>;

struct RecordDeleter {
  void operator()(void* record) const {
    if (record) ddd_Free(&record, DDD_KIND_OWN);
  }
};
using Record = std::unique_ptr<void, RecordDeleter>;

// A sample model installed as a printer, with its default DEVMODE and
// printer data.
class SampleRules : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    info_ = const_AllocConstData();
  }
  void TearDown() override {
    const_FreeConstData(info_);
    SettingsTest::TearDown();
  }

  void load(const std::string& model) {
    printer_ = installModel(model);
    h_ = open(printer_);
    ASSERT_NE(h_, nullptr);
    resetDefaults();
  }
  void resetDefaults() { ASSERT_EQ(cdm_SetDefaultDevmode(h_, dm(), pd(), u"P"), 1); }

  BYTE* dm() { return b_.dm.data(); }
  BYTE* pd() { return b_.pd.data(); }
  CnstSettings settings() { return CnstSettings{h_, dm(), pd()}; }

  void set(WORD id, DWORD v) { ASSERT_TRUE(settingstest::set(id, dm(), pd(), v)) << id << " = " << v; }
  void set(const Sets& sets) {
    for (const auto& [id, v] : sets) set(id, v);
  }
  void setText(WORD id, std::u16string_view text) {
    std::u16string copy(text);
    LPCWSTR p = copy.c_str();
    ASSERT_EQ(ddm_SetValue(id, dm(), pd(), DDMT_STRING, (DWORD)(copy.size() + 1) * 2, &p), 0) << id;
  }
  DWORD get(WORD id) { return settingstest::value(id, dm(), pd()); }
  std::u16string text(WORD id) { return settingstest::text(id, dm(), pd()); }
  WORD typeOf(WORD id) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    EXPECT_EQ(ddm_GetValue(id, dm(), pd(), &type, &size, &v), 0) << id;
    return type;
  }

  // Checks a setting, with a proposed value or (nullopt) as a whole.
  WORD check(WORD id, std::optional<DWORD> value, WORD mode = CNST_MODE_INTERACTIVE,
             WORD** involved = nullptr, const WORD* filter = nullptr) {
    DWORD_PTR buffer = value ? *value : 0;
    return const_UpdateConstDataX(mode, printer_, h_, dm(), pd(), filter, id, typeOf(id),
                                  value ? &buffer : nullptr, info_, involved, 0);
  }
  WORD checkText(WORD id, LPCWSTR text, WORD mode = CNST_MODE_INTERACTIVE) {
    LPCWSTR p = text;
    return const_UpdateConstDataX(mode, printer_, h_, dm(), pd(), nullptr, id, DDMT_STRING, &p, info_,
                                  nullptr, 0);
  }

  std::vector<WORD> rulesA() const { return entries(info_->rulesA.pEntries, info_->rulesA.wCount); }
  std::vector<WORD> rulesB() const { return entries(info_->rulesB.pEntries, info_->rulesB.wCount); }
  std::vector<WORD> relations() const { return entries(info_->relations.pEntries, info_->relations.wCount); }
  bool lists(WORD rule, bool categoryB = false) const {
    for (WORD r : categoryB ? rulesB() : rulesA())
      if (r == rule) return true;
    return false;
  }

  // A rule as the device data holds it (by its number).
  Record rule(WORD number, bool categoryB = false) {
    void* r = nullptr;
    EXPECT_EQ(ddd_GetDataByIndexX(TRUE, h_->pPrimary, h_->pCompanion,
                                  categoryB ? DDD_CAT_CONSTRAINT_B : DDD_CAT_CONSTRAINT_A, number, &r),
              0);
    return Record(r);
  }
  // The record of a setting's select item with a 16-bit value.
  Record item(WORD id, WORD value) {
    void* r = nullptr;
    WORD kind = 0;
    EXPECT_EQ(ddma_GetDataX(TRUE, h_->pPrimary, h_->pCompanion, id, &value, &kind, &r), 0)
        << id << " " << value;
    return Record(r);
  }

  settingstest::Buffers b_;
  HANDLE printer_ = nullptr;
  CdddHandle* h_ = nullptr;
  ConstInfo* info_ = nullptr;
};

TEST_F(SampleRules, TheDefaultSettingsOfBothModelsHoldNoConflict) {
  for (const char* model : {"c35", "m28"}) {
    load(model);
    WORD checked = 0;
    for (WORD category : {WORD(DDD_CAT_OPTION_PD), WORD(DDD_CAT_OPTION_DM)}) {
      const WORD n = ddd_GetNumOfData(h_->pPrimary, category);
      for (WORD i = 1; i <= n; ++i) {
        void* option = nullptr;
        ASSERT_EQ(ddd_GetDataByIndexX(TRUE, h_->pPrimary, h_->pCompanion, category, i, &option), 0);
        const WORD id = ((DddRecordHeader*)option)->wID;
        ddd_Free(&option, DDD_KIND_OWN);
        // Functions without a value (such as the favourite list 0x9018) hold
        // no setting to check.
        if (id >= 0x9000 && id <= 0x9028) continue;
        WORD type = 0;
        DWORD size = 0;
        DWORD_PTR current = 0;  // for a string: its pointer, as a proposed value wants it
        ASSERT_EQ(ddm_GetValue(id, dm(), pd(), &type, &size, &current), 0) << id;
        for (WORD mode : {CNST_MODE_SWEEP, CNST_MODE_DEVMODE}) {
          DWORD_PTR value = current;
          ASSERT_EQ(const_UpdateConstDataX(mode, printer_, h_, dm(), pd(), nullptr, id, type, &value, info_,
                                           nullptr, 0),
                    0);
          EXPECT_EQ(info_->wAction, CNST_ACT_NONE)
              << model << " setting " << std::hex << id << " mode " << mode;
          cnstUtil_ClearConstInfo(info_);
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, 20u) << model;
    for (CdddHandle* h : handles_) cddd_Close(h);
    handles_.clear();
  }
}

// Operators, connectors, grouped and string values, negation and the
// mode-skip bits, each on a rule of the colour model.
TEST_F(SampleRules, ConditionsOperatorsAndModesOnTheColourModel) {
  load("c35");
  struct Case {
    const char* what;
    WORD id;
    DWORD value;
    LPCWSTR proposedText;  // a string proposal instead of value
    Sets sets;
    LPCWSTR stamp;  // current stamp text, when given
    WORD mode;
    WORD rule;
    bool categoryB;
    bool holds;
  } cases[] = {
      {"grouped rule item, second value",
       kJobType,
       2,
       nullptr,
       {{kOptHardDisk, 0}},
       nullptr,
       0,
       kStoredJobsNeedDisk,
       false,
       true},
      {"grouped rule item, last value",
       kJobType,
       5,
       nullptr,
       {{kOptHardDisk, 0}},
       nullptr,
       0,
       kStoredJobsNeedDisk,
       false,
       true},
      {"grouped rule item, condition fails",
       kJobType,
       2,
       nullptr,
       {{kOptHardDisk, 1}},
       nullptr,
       0,
       kStoredJobsNeedDisk,
       false,
       false},
      {"< and >= joined by connector 0",
       kResolution,
       k1200dpi,
       nullptr,
       {{kMemory, 1}, {kColorMode, 2}},
       nullptr,
       0,
       kFineColourNeedsMemory,
       false,
       true},
      {"< fails",
       kResolution,
       k1200dpi,
       nullptr,
       {{kMemory, 2}, {kColorMode, 2}},
       nullptr,
       0,
       kFineColourNeedsMemory,
       false,
       false},
      {">= fails",
       kResolution,
       k1200dpi,
       nullptr,
       {{kMemory, 1}, {kColorMode, 1}},
       nullptr,
       0,
       kFineColourNeedsMemory,
       false,
       false},
      {"<= as the first alternative",
       kNup,
       8,
       nullptr,
       {{kMemory, 1}},
       nullptr,
       0,
       kManyPagesNeedMemory,
       false,
       true},
      {"> (unsigned 32-bit) as the second",
       kNup,
       16,
       nullptr,
       {{kResolution, k1200dpi}},
       nullptr,
       0,
       kManyPagesNeedMemory,
       false,
       true},
      {"neither alternative", kNup, 32, nullptr, {}, nullptr, 0, kManyPagesNeedMemory, false, false},
      {"operator 0 compares equal",
       kComposition,
       1,
       nullptr,
       {{kOrientation, 2}},
       nullptr,
       0,
       kPosterPortrait,
       false,
       true},
      {"operator 0, different value",
       kComposition,
       1,
       nullptr,
       {{kOrientation, 1}},
       nullptr,
       0,
       kPosterPortrait,
       false,
       false},
      {"string condition !=", kNup, 8, nullptr, {}, u"DRAFT", 0, kNoStampOnManyPages, false, true},
      {"string condition != on the empty text",
       kNup,
       8,
       nullptr,
       {},
       u"",
       0,
       kNoStampOnManyPages,
       false,
       false},
      {"string rule item",
       kStamp,
       0,
       u"DRAFT",
       {{kJobType, 2}},
       nullptr,
       0,
       kNoDraftStampOnSamples,
       false,
       true},
      {"string rule item, condition fails",
       kStamp,
       0,
       u"DRAFT",
       {{kJobType, 0}},
       nullptr,
       0,
       kNoDraftStampOnSamples,
       false,
       false},
      {"sweep-skip bit: interactive",
       kCollate,
       1,
       nullptr,
       {{kCopies, 1}},
       nullptr,
       CNST_MODE_INTERACTIVE,
       kCollateNeedsCopies,
       false,
       true},
      {"sweep-skip bit: sweep",
       kCollate,
       1,
       nullptr,
       {{kCopies, 1}},
       nullptr,
       CNST_MODE_SWEEP,
       kCollateNeedsCopies,
       false,
       false},
      {"sweep-skip bit: validation",
       kCollate,
       1,
       nullptr,
       {{kCopies, 1}},
       nullptr,
       CNST_MODE_DEVMODE,
       kCollateNeedsCopies,
       false,
       true},
      {"validation-skip bit: interactive",
       kComposition,
       2,
       nullptr,
       {{kOptDuplex, 0}},
       nullptr,
       CNST_MODE_INTERACTIVE,
       6,
       false,
       true},
      {"validation-skip bit: sweep",
       kComposition,
       2,
       nullptr,
       {{kOptDuplex, 0}},
       nullptr,
       CNST_MODE_SWEEP,
       6,
       false,
       true},
      {"validation-skip bit: validation",
       kComposition,
       2,
       nullptr,
       {{kOptDuplex, 0}},
       nullptr,
       CNST_MODE_DEVMODE,
       6,
       false,
       false},
      {"defaults mode: no rule with conditions",
       kComposition,
       2,
       nullptr,
       {{kOptDuplex, 0}},
       nullptr,
       CNST_MODE_DEFAULTS,
       6,
       false,
       false},
      {"defaults mode: a rule without conditions",
       kDuplex,
       2,
       nullptr,
       {},
       nullptr,
       CNST_MODE_DEFAULTS,
       kConfirmDuplex,
       true,
       true},
      {"!= several values: A3 is neither",
       kStaple,
       2,
       nullptr,
       {{kPaper, 8}},
       nullptr,
       0,
       kTwoStaplesLayout,
       false,
       true},
      {"!= several values: Letter is one",
       kStaple,
       2,
       nullptr,
       {{kPaper, 1}},
       nullptr,
       0,
       kTwoStaplesLayout,
       false,
       false},
      {"chain ended by connector 4",
       kStaple,
       2,
       nullptr,
       {{kOrientation, 2}},
       nullptr,
       0,
       kTwoStaplesLayout,
       false,
       true},
      {"last chain", kStaple, 2, nullptr, {{kMediaType, 3}}, nullptr, 0, kTwoStaplesLayout, false, true},
      {"grouped condition, first value",
       kPunch,
       1,
       nullptr,
       {{kPaper, 11}},
       nullptr,
       0,
       kPunchMedia,
       false,
       true},
      {"grouped condition, second value",
       kPunch,
       1,
       nullptr,
       {{kPaper, 13}},
       nullptr,
       0,
       kPunchMedia,
       false,
       true},
      {"grouped condition, none", kPunch, 1, nullptr, {{kPaper, 9}}, nullptr, 0, kPunchMedia, false, false},
      {"OR group, first member",
       kComposition,
       2,
       nullptr,
       {{kPaper, 11}, {kDuplex, 1}},
       nullptr,
       0,
       kSmallBookletsTwoSided,
       false,
       true},
      {"OR group, last member",
       kComposition,
       2,
       nullptr,
       {{kPaper, 5}, {kDuplex, 1}},
       nullptr,
       0,
       kSmallBookletsTwoSided,
       false,
       true},
      {"OR group holds, the AND after it fails",
       kComposition,
       2,
       nullptr,
       {{kPaper, 13}, {kDuplex, 2}},
       nullptr,
       0,
       kSmallBookletsTwoSided,
       false,
       false},
      {"OR group fails",
       kComposition,
       2,
       nullptr,
       {{kPaper, 9}, {kDuplex, 1}},
       nullptr,
       0,
       kSmallBookletsTwoSided,
       false,
       false},
      {"requirement: current value differs",
       kJobType,
       1,
       nullptr,
       {},
       nullptr,
       0,
       kConfirmSecurePrint,
       true,
       true},
      {"requirement: current value satisfies it",
       kJobType,
       1,
       nullptr,
       {{kJobType, 1}},
       nullptr,
       0,
       kConfirmSecurePrint,
       true,
       false},
      {"requirement with several values",
       kPoster,
       771,
       nullptr,
       {},
       nullptr,
       0,
       kConfirmLargePoster,
       true,
       true},
      {"requirement, proposed another of them",
       kPoster,
       1028,
       nullptr,
       {{kPoster, 771}},
       nullptr,
       0,
       kConfirmLargePoster,
       true,
       true},
      {"requirement, proposed the current one",
       kPoster,
       1028,
       nullptr,
       {{kPoster, 1028}},
       nullptr,
       0,
       kConfirmLargePoster,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetDefaults();
    set(c.sets);
    if (c.stamp) setText(kStamp, c.stamp);
    ASSERT_EQ(c.proposedText ? checkText(c.id, c.proposedText, c.mode) : check(c.id, c.value, c.mode), 0);
    EXPECT_EQ(lists(c.rule, c.categoryB), c.holds);
  }
}

TEST_F(SampleRules, ARuleItemWithSeveralValuesIsEvaluatedOnlyForOneOfThem) {
  load("c35");
  CnstSettings s = settings();
  // job_type 1 lists the rule for the values 1, 2, 3 and 4; 5 is none of them.
  Record secure = item(kJobType, 1);
  set(kOptHardDisk, 0);
  // Without a proposal each value is compared with the current one.
  struct Case {
    std::optional<WORD> proposed;
    DWORD current;
    bool holds;
  } cases[] = {{5, 0, false}, {2, 0, true}, {std::nullopt, 3, true}, {std::nullopt, 0, false}};
  for (const Case& c : cases) {
    cnstUtil_ClearConstInfo(info_);
    set(kJobType, c.current);
    WORD v = c.proposed.value_or(0);
    DevmodeValue dv{kJobType, DDMT_WORD, c.proposed ? &v : nullptr};
    ASSERT_EQ(cnstUtil_CheckConstAcceptX(0, TRUE, FALSE, printer_, &s, &dv, info_, secure.get(), nullptr,
                                         nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(lists(kStoredJobsNeedDisk), c.holds);
    // Not evaluated at all: its conditions' settings are not even related.
    EXPECT_EQ(relations().empty(), c.proposed == WORD(5));
  }

  // A rule without conditions holds for any value, except a proposed value
  // outside its several 16-bit values.
  Record longEdge = item(kDuplex, 2);
  struct Free {
    std::optional<SHORT> proposed;
    bool holds;
  } free[] = {{1, false}, {3, true}, {std::nullopt, true}};
  for (const Free& c : free) {
    cnstUtil_ClearConstInfo(info_);
    SHORT v = c.proposed.value_or(0);
    DevmodeValue dv{kDuplex, DDMT_SHORT, c.proposed ? &v : nullptr};
    ASSERT_EQ(cnstUtil_CheckConstAcceptX(0, TRUE, TRUE, printer_, &s, &dv, info_, longEdge.get(), nullptr,
                                         nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(lists(kConfirmDuplex, true), c.holds);
  }
}

// The tray conditions: equality on the tray, then whether the user-defined
// paper fits the bypass tray (900..2970 x 1480..4318) as it is (7, 10),
// turned (11) or either way (12); 8 asks the tray of setting 389 instead.
TEST_F(SampleRules, TrayConditionsTestTheUserDefinedPaperAgainstTheTray) {
  load("c35");
  const WORD ops[] = {kBypassOp7, kBypassOp10, kBypassOp11, kBypassOp12, kSecondTrayOp8};
  struct Case {
    const char* what;
    Sets sets;
    WORD bits[5];  // per rule above: 0 does not hold, else its size-conflict bits
  } cases[] = {
      {"3000 x 2000 fits only turned", {{kUserWidth0, 3000}, {kUserLength0, 2000}}, {0x0B, 0x0B, 0, 0, 0x13}},
      {"2000 x 3000 fits only as it is", {{kUserWidth0, 2000}, {kUserLength0, 3000}}, {0, 0, 0x0B, 0, 0}},
      {"1000 x 1000 fits neither way",
       {{kUserWidth0, 1000}, {kUserLength0, 1000}},
       {0x0B, 0x0B, 0x0B, 0x0B, 0x13}},
      {"second tray takes no user-defined paper",
       {{kUserWidth0, 2000}, {kUserLength0, 3000}, {kSecondTray, 1}},
       {0, 0, 0x0B, 0, 0x13}},
      {"another tray is selected",
       {{kUserWidth0, 1000}, {kUserLength0, 1000}, {kInputTray, 1}},
       {0, 0, 0, 0, 0}},
      {"the output paper is a standard one",
       {{kUserWidth0, 1000}, {kUserLength0, 1000}, {kOutputPaper, 9}},
       {0, 0, 0, 0, 0}},
  };
  CnstSettings s = settings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetDefaults();
    set({{kInputTray, 4}, {kSecondTray, 4}});
    set(c.sets);
    ASSERT_EQ(get(kOutputPaper) == 267, c.what != std::string("the output paper is a standard one"));
    ASSERT_EQ(check(kPaper, kUserPaper), 0);
    WORD paper = kUserPaper;
    DevmodeValue dv{kPaper, DDMT_SHORT, &paper};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(lists(ops[i]), c.bits[i] != 0) << "rule " << ops[i];
      Record r = rule(ops[i]);
      auto* cond = &((DddConstraint*)r.get())->conditions.pEntries[0].item;
      WORD bits = 0xFFFF;
      EXPECT_EQ(cnstUtil_CheckConstAcceptCondition(&s, &dv, cond, nullptr, &bits), c.bits[i] ? 1 : 0)
          << ops[i];
      EXPECT_EQ(bits, c.bits[i]) << "rule " << ops[i];
    }
  }
}

// Size checks of rules: the paper against a tray's user-defined range (kinds
// 1-3, 5-9) or against the range of the paper itself (kind 4).
TEST_F(SampleRules, SizeCheckKindsOfRules) {
  load("c35");
  constexpr WORD kAnyBits = 0xFFFF;
  struct Case {
    const char* what;
    WORD rule;
    WORD id;                     // checked setting
    std::optional<DWORD> value;  // proposed value
    Sets sets;
    bool conflict;
    WORD bits;
  } cases[] = {
      {"kind 1: the bypass tray",
       kPaperFitsTray,
       kInputTray,
       4,
       {{kPaper, kUserPaper}, {kUserWidth0, 3000}, {kUserLength0, 2000}},
       true,
       0x0B},
      {"kind 1: fits",
       kPaperFitsTray,
       kInputTray,
       4,
       {{kPaper, kUserPaper}, {kUserWidth0, 2000}, {kUserLength0, 3000}},
       false,
       0},
      {"kind 1: tray without user-defined papers",
       kPaperFitsTray,
       kInputTray,
       1,
       {{kPaper, kUserPaper}, {kUserWidth0, 3000}, {kUserLength0, 2000}},
       false,
       0},
      {"kind 2: the tray of 389",
       kKind2,
       kPaper,
       kUserPaper,
       {{kSecondTrayOn, 1}, {kSecondTray, 4}, {kUserWidth0, 3000}, {kUserLength0, 2000}},
       true,
       0x13},
      {"kind 2: setting 1313 off",
       kKind2,
       kPaper,
       kUserPaper,
       {{kSecondTrayOn, 0}, {kSecondTray, 4}, {kUserWidth0, 3000}, {kUserLength0, 2000}},
       false,
       0},
      {"kind 3: the output tray",
       kKind3,
       kPaper,
       kUserPaper,
       {{kOutputTray, 3}, {kUserWidth0, 3000}, {kUserLength0, 2000}},
       true,
       0x23},
      {"kind 3: fits",
       kKind3,
       kPaper,
       kUserPaper,
       {{kOutputTray, 3}, {kUserWidth0, 2000}, {kUserLength0, 3000}},
       false,
       0},
      {"kind 4: the paper's own range",
       kKind4,
       kPaper,
       kUserPaper,
       {{kUserWidth0, 3000}, {kUserLength0, 2000}},
       true,
       kAnyBits},
      {"kind 4: within it",
       kKind4,
       kPaper,
       kUserPaper,
       {{kUserWidth0, 2000}, {kUserLength0, 3000}},
       false,
       kAnyBits},
      {"kind 5: insert paper in the bypass tray",
       kKind5,
       kInputTray,
       std::nullopt,
       {{kBypassInsertPaper, kUserPaper}, {kBackCoverTray, 4}, {kUserWidth0, 3000}, {kUserLength0, 2000}},
       true,
       0x240},
      {"kind 5: A4 fits",
       kKind5,
       kInputTray,
       std::nullopt,
       {{kBypassInsertPaper, 9}, {kBackCoverTray, 4}},
       false,
       0},
      {"kind 6: inserter paper in the inserter",
       kKind6,
       kInputTray,
       std::nullopt,
       {{kInserterPaper, kUserPaper}, {kInsertTray, 264}, {kUserWidth0, 1000}, {kUserLength0, 1000}},
       true,
       0x480},
      {"kind 6: A4 fits", kKind6, kInputTray, std::nullopt, {{kInserterPaper, 9}}, false, 0},
      {"kind 7: inserter paper in the output tray",
       kKind7,
       kInputTray,
       std::nullopt,
       {{kOutputTray, 3}, {kInserterPaper, kUserPaper}, {kUserWidth0, 3000}, {kUserLength0, 2000}},
       true,
       0xA0},
      {"kind 8: bypass insert paper in the output tray",
       kKind8,
       kInputTray,
       std::nullopt,
       {{kOutputTray, 3}, {kBypassInsertPaper, kUserPaper}, {kUserWidth0, 3000}, {kUserLength0, 2000}},
       true,
       0x60},
      {"kind 8: fits",
       kKind8,
       kInputTray,
       std::nullopt,
       {{kOutputTray, 3}, {kBypassInsertPaper, kUserPaper}, {kUserWidth0, 2000}, {kUserLength0, 3000}},
       false,
       0},
      {"kind 9: the tray of 333",
       kKind9,
       kPaper,
       kUserPaper,
       {{kSheetTrayOn, 1}, {kSheetTray, 4}, {kUserWidth0, 3000}, {kUserLength0, 2000}},
       true,
       0x803},
      {"kind 9: setting 332 off",
       kKind9,
       kPaper,
       kUserPaper,
       {{kSheetTrayOn, 0}, {kSheetTray, 4}, {kUserWidth0, 3000}, {kUserLength0, 2000}},
       false,
       0},
  };
  CnstSettings s = settings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetDefaults();
    set(c.sets);
    ASSERT_EQ(check(c.id, c.value), 0);
    EXPECT_EQ(lists(c.rule), c.conflict);

    Record r = rule(c.rule);
    auto* rr = (DddConstraint*)r.get();
    DWORD_PTR buffer = c.value.value_or(0);
    DevmodeValue dv{c.id, typeOf(c.id), c.value ? &buffer : nullptr};
    if (cnst_RuleSizeKind(rr->wAction) == 4) {
      EXPECT_EQ(local_Check_UserDefRange(0, &s, &dv, rr), c.conflict ? 1 : 0);
      continue;
    }
    WORD bits = c.conflict ? 0 : 0x1234;  // a fitting paper resets the caller's bits
    EXPECT_EQ(local_Check_PaperTraySize(0, &s, &dv, rr, info_, nullptr, nullptr, nullptr, &bits),
              c.conflict ? 1 : 0);
    EXPECT_EQ(bits, c.bits);
    // The mode gate: nothing is tested while defaults are set.
    bits = 0;
    EXPECT_EQ(
        local_Check_PaperTraySize(CNST_MODE_DEFAULTS, &s, &dv, rr, info_, nullptr, nullptr, nullptr, &bits),
        0);
  }
}

TEST_F(SampleRules, UserPaperOutsideTheStaplersRangeIsResetToTheDefaultPaper) {
  load("c35");
  struct Case {
    const char* what;
    Sets sets;
    bool holds;
  } cases[] = {
      {"3000 x 2000 against 1000..2970 x 1480..4200", {{kUserWidth0, 3000}, {kUserLength0, 2000}}, true},
      {"2900 x 2000 fits", {{kUserWidth0, 2900}, {kUserLength0, 2000}}, false},
      {"800 x 2000 is too narrow", {{kUserWidth0, 800}, {kUserLength0, 2000}}, true},
      {"a standard paper", {{kPaper, 9}}, false},
      {"output paper of its own", {{kOutputPaper, 9}, {kUserWidth0, 3000}, {kUserLength0, 2000}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetDefaults();
    set({{kOptFinisher, 1}, {kPaper, kUserPaper}});
    set(c.sets);
    ASSERT_EQ(check(kStaple, 1), 0);
    EXPECT_EQ(lists(kStaplePaperSize), c.holds);
    EXPECT_EQ(info_->wAction, c.holds ? CNST_ACT_WARNING : CNST_ACT_NONE);
    EXPECT_EQ(info_->wSizeBits, c.holds ? 0x03 : 0);  // settings 262 and 8
  }

  // The warning resets the paper to the device-data default (0x8001) and the
  // output paper to "same as the paper".
  resetDefaults();
  set({{kOptFinisher, 1}, {kPaper, kUserPaper}, {kOutputPaper, 9}});
  CnstSettings s = settings();
  WORD inlineList[5] = {};
  WORD* changed = inlineList;
  WORD count = 0;
  const WORD numbers[] = {kStaplePaperSize};
  ASSERT_EQ(cnstDDD_ApplySolution(TRUE, &s, &changed, &count, 1, numbers), CNST_CHANGED);
  EXPECT_EQ(get(kPaper), 9u);
  EXPECT_EQ(get(kOutputPaper), 267u);
  EXPECT_EQ(entries(changed, count), (std::vector<WORD>{kPaper, kOutputPaper}));
}

TEST_F(SampleRules, AProhibitionOutranksAWarningAndBothRulesAreListed) {
  load("c35");
  // A booklet on A5 without the duplex unit: prohibited (action 2) and
  // warned about (action 3).
  set({{kOptDuplex, 0}, {kPaper, 11}, {kDuplex, 1}});
  ASSERT_EQ(check(kComposition, 2), 0);
  EXPECT_EQ(rulesA(), (std::vector<WORD>{6, kSmallBookletsTwoSided}));
  EXPECT_EQ(info_->wAction, CNST_ACT_PROHIBIT);
  set(kOptDuplex, 1);
  ASSERT_EQ(check(kComposition, 2), 0);
  EXPECT_EQ(rulesA(), std::vector<WORD>{kSmallBookletsTwoSided});
  EXPECT_EQ(info_->wAction, CNST_ACT_WARNING);
}

// Nine rules about a user-defined paper hold at once: the rule list leaves its
// inline array, and the prohibition of the paper's own range outranks the
// warnings.
TEST_F(SampleRules, ManyHoldingRulesGrowTheListAndTheHighestActionWins) {
  load("c35");
  set({{kInputTray, 4},
       {kSecondTray, 4},
       {kSecondTrayOn, 1},
       {kOutputTray, 3},
       {kSheetTrayOn, 1},
       {kSheetTray, 4},
       {kUserWidth0, 1000},
       {kUserLength0, 1000}});
  ASSERT_EQ(check(kPaper, kUserPaper), 0);
  EXPECT_EQ(rulesA(), (std::vector<WORD>{kBypassOp7, kBypassOp10, kBypassOp11, kBypassOp12, kSecondTrayOp8,
                                         kKind2, kKind3, kKind4, kKind9}));
  ASSERT_NE(info_->rulesA.pEntries, info_->rulesA.aInline);
  EXPECT_EQ(GlobalSize(info_->rulesA.pEntries), 13u * 2);
  EXPECT_EQ(info_->wAction, CNST_ACT_PROHIBIT);
  // Only rules with conditions relate settings: here the tray of the tray
  // conditions.
  EXPECT_EQ(relations(), std::vector<WORD>{kInputTray});

  // The paper fits everything either way: no rule holds and the list is back
  // inline.
  set({{kUserWidth0, 2000}, {kUserLength0, 2500}});
  ASSERT_EQ(check(kPaper, kUserPaper), 0);
  EXPECT_TRUE(rulesA().empty());
  EXPECT_EQ(info_->rulesA.pEntries, info_->rulesA.aInline);
  EXPECT_EQ(info_->wAction, CNST_ACT_NONE);
}

TEST_F(SampleRules, SolutionsOfTheColourModel) {
  load("c35");
  struct Case {
    const char* what;
    bool categoryA;
    std::vector<WORD> rules;
    Sets sets;
    LPCWSTR stamp;
    WORD status;
    std::vector<WORD> changed;
    Sets want;
    LPCWSTR wantStamp;
  } cases[] = {
      {"0x8000: the setting's own default",
       true,
       {kManyPagesNeedMemory},
       {{kNup, 16}},
       nullptr,
       CNST_CHANGED,
       {kNup},
       {{kNup, 1}},
       nullptr},
      {"a 32-bit value",
       true,
       {kFineColourNeedsMemory},
       {{kResolution, k1200dpi}},
       nullptr,
       CNST_CHANGED,
       {kResolution},
       {{kResolution, k600dpi}},
       nullptr},
      {"a string", true, {kNoStampOnManyPages}, {}, u"DRAFT", CNST_CHANGED, {kStamp}, {}, u""},
      {"two rules in order",
       true,
       {kTwoStaplesLayout, kPunchMedia},
       {{kStaple, 2}, {kPunch, 1}},
       nullptr,
       CNST_CHANGED,
       {kStaple, kPunch},
       {{kStaple, 1}, {kPunch, 0}},
       nullptr},
      {"a rule without solutions", true, {kCollateNeedsCopies}, {}, nullptr, CNST_NO_CHANGE, {}, {}, nullptr},
      {"a requirement without solutions",
       false,
       {kConfirmDuplex},
       {},
       nullptr,
       CNST_NO_CHANGE,
       {},
       {},
       nullptr},
      {"a rule that does not exist", true, {99}, {}, nullptr, CNST_ERROR, {}, {}, nullptr},
  };
  CnstSettings s = settings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetDefaults();
    set(c.sets);
    if (c.stamp) setText(kStamp, c.stamp);
    WORD inlineList[5] = {};
    WORD* changed = inlineList;
    WORD count = 0;
    EXPECT_EQ(cnstDDD_ApplySolution(c.categoryA, &s, &changed, &count, (WORD)c.rules.size(), c.rules.data()),
              c.status);
    EXPECT_EQ(entries(changed, count), c.changed);
    for (const auto& [id, v] : c.want) EXPECT_EQ(get(id), v) << id;
    if (c.wantStamp) {
      EXPECT_EQ(text(kStamp), c.wantStamp);
    }
  }
}

TEST_F(SampleRules, SolutionItemsAreWrittenInOrder) {
  load("c35");
  CnstSettings s = settings();
  WORD four = 4;
  SHORT longEdge = 2;
  LPCWSTR draft = u"DRAFT";
  DWORD fine = k1200dpi;
  DWORD finisher = 1;
  BYTE memory = 3;
  float unsupported = 1.0f;
  const CnstSolutionItem items[] = {
      {kNup, DDMT_WORD, 2, &four},
      {kStamp, DDMT_STRING, 4, &draft},
      {kDuplex, DDMT_SHORT, 2, &longEdge},
      {kResolution, DDMT_DWORD, 4, &fine},
      {kOptFinisher, DDMT_BOOL, 4, &finisher},
      {kMemory, DDMT_BYTE, 1, &memory},
  };
  WORD inlineList[5] = {};
  WORD* changed = inlineList;
  WORD count = 0;
  ASSERT_EQ(cnstDDD_ApplySolutionData(&s, &changed, &count, 6, items), CNST_CHANGED);
  EXPECT_EQ(get(kNup), 4u);
  EXPECT_EQ(text(kStamp), u"DRAFT");
  EXPECT_EQ(get(kDuplex), 2u);
  EXPECT_EQ(get(kResolution), k1200dpi);
  EXPECT_EQ(get(kOptFinisher), 1u);
  EXPECT_EQ(get(kMemory), 3u);
  // The sixth setting moved the changed list into a block of its own.
  EXPECT_EQ(entries(changed, count),
            (std::vector<WORD>{kNup, kStamp, kDuplex, kResolution, kOptFinisher, kMemory}));
  ASSERT_NE(changed, inlineList);
  GlobalFree(changed);

  // The written values read back as the current ones.
  WORD two = 2;
  LPCWSTR other = u"DRAFTS";
  struct Same {
    DevmodeValue value;
    WORD status;
  } same[] = {
      {{kNup, DDMT_WORD, &four}, CNST_CMP_HOLDS},         {{kNup, DDMT_WORD, &two}, CNST_CMP_FAILS},
      {{kStamp, DDMT_STRING, &draft}, CNST_CMP_HOLDS},    {{kStamp, DDMT_STRING, &other}, CNST_CMP_FAILS},
      {{kResolution, DDMT_DWORD, &fine}, CNST_CMP_HOLDS}, {{0xFFF0, DDMT_WORD, &four}, CNST_ERROR},
  };
  for (Same& c : same) EXPECT_EQ(cnstUtil_IsDevmodeUpdated(&s, &c.value), c.status) << c.value.wID;

  // A type that cannot be written stops the items; those before it stay.
  resetDefaults();
  const CnstSolutionItem mixed[] = {
      {kNup, DDMT_WORD, 2, &four}, {kNup, 7, 4, &unsupported}, {kDuplex, DDMT_SHORT, 2, &longEdge}};
  changed = inlineList;
  count = 0;
  EXPECT_EQ(cnstDDD_ApplySolutionData(&s, &changed, &count, 3, mixed), CNST_ERROR);
  EXPECT_EQ(get(kNup), 4u);
  EXPECT_EQ(get(kDuplex), 1u);
  EXPECT_EQ(cnstDDD_ApplySolutionData(&s, &changed, &count, 0, mixed), CNST_NO_CHANGE);
  EXPECT_EQ(cnstDDD_ApplySolutionData(&s, nullptr, &count, 1, mixed), CNST_ERROR);
  EXPECT_EQ(cnstDDD_ApplySolutionData(&s, &changed, &count, 1, nullptr), CNST_ERROR);
}

// The apply form writes the solutions of the rules that hold for an item.
TEST_F(SampleRules, TheApplyFormWritesTheSolutionsOfHoldingRules) {
  load("c35");
  CnstSettings s = settings();
  Record twoHoles = item(kPunch, 1);
  set({{kPunch, 1}, {kOptFinisher, 1}, {kPaper, 13}});
  WORD v = 1;
  DevmodeValue dv{kPunch, DDMT_WORD, &v};
  WORD inlineList[5] = {};
  WORD* changed = inlineList;
  WORD count = 0;
  ASSERT_EQ(cnstUtil_CheckConstAcceptX(0, FALSE, FALSE, printer_, &s, &dv, nullptr, twoHoles.get(), &changed,
                                       &count, nullptr, nullptr),
            0);
  EXPECT_EQ(get(kPunch), 0u) << "the punch rule on B5 paper holds";
  EXPECT_EQ(entries(changed, count), std::vector<WORD>{kPunch});

  // Nothing holds on A4: nothing is written.
  set({{kPunch, 1}, {kPaper, 9}});
  count = 0;
  ASSERT_EQ(cnstUtil_CheckConstAcceptX(0, FALSE, FALSE, printer_, &s, &dv, nullptr, twoHoles.get(), &changed,
                                       &count, nullptr, nullptr),
            0);
  EXPECT_EQ(get(kPunch), 1u);
  EXPECT_EQ(count, 0);

  // Each form needs its own outputs.
  EXPECT_EQ(cnstUtil_CheckConstAcceptX(0, FALSE, FALSE, printer_, &s, &dv, nullptr, twoHoles.get(), nullptr,
                                       &count, nullptr, nullptr),
            CNST_ERROR);
  EXPECT_EQ(cnstUtil_CheckConstAcceptX(0, TRUE, FALSE, printer_, &s, &dv, nullptr, twoHoles.get(), &changed,
                                       &count, nullptr, nullptr),
            CNST_ERROR);
}

TEST_F(SampleRules, TheFilterListLimitsTheCheckToRelatedSettings) {
  load("c35");
  set(kOptFinisher, 0);
  ASSERT_EQ(check(kStaple, 1), 0);
  ASSERT_EQ(rulesA(), std::vector<WORD>{kStapleWithoutFinisher});
  // The finisher is fitted; a filter that names nothing related leaves the
  // previous result standing.
  set(kOptFinisher, 1);
  const WORD unrelated[] = {kColorMode, kNup, 0};
  ASSERT_EQ(check(kStaple, 1, CNST_MODE_INTERACTIVE, nullptr, unrelated), 0);
  EXPECT_EQ(rulesA(), std::vector<WORD>{kStapleWithoutFinisher});
  EXPECT_EQ(info_->wAction, CNST_ACT_DISABLE);
  struct Case {
    const char* what;
    std::vector<WORD> filter;
  } cases[] = {
      {"a related setting", {kColorMode, kOptFinisher, 0}},
      {"the checked setting", {kStaple, 0}},
      {"an empty filter", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set(kOptFinisher, 0);
    ASSERT_EQ(check(kStaple, 1), 0);
    ASSERT_EQ(rulesA(), std::vector<WORD>{kStapleWithoutFinisher});
    set(kOptFinisher, 1);
    ASSERT_EQ(check(kStaple, 1, CNST_MODE_INTERACTIVE, nullptr, c.filter.data()), 0);
    EXPECT_TRUE(rulesA().empty());
    EXPECT_EQ(info_->wAction, CNST_ACT_NONE);
  }
}

TEST_F(SampleRules, InvolvedListsNameTheSettingsOfEveryHoldingChain) {
  load("c35");
  // All five chains of the two-staples rule hold, and the finisher rule: the
  // list outgrows its inline array and is handed over as it is.
  set({{kOptFinisher, 0}, {kOrientation, 2}, {kDuplex, 3}, {kNup, 2}, {kPaper, 8}, {kMediaType, 3}});
  WORD* involved = nullptr;
  ASSERT_EQ(check(kStaple, 2, CNST_MODE_INTERACTIVE, &involved), 0);
  ASSERT_NE(involved, nullptr);
  EXPECT_EQ(entries(involved, 8),
            (std::vector<WORD>{kOptFinisher, kOrientation, kDuplex, kNup, kPaper, kMediaType, kStaple, 0}));
  EXPECT_EQ(GlobalSize(involved), 10u * 2);
  GlobalFree(involved);
  EXPECT_EQ(rulesA(), (std::vector<WORD>{kStapleWithoutFinisher, kTwoStaplesLayout}));
  EXPECT_EQ(info_->wAction, CNST_ACT_DISABLE);

  // Without a list the first holding chain decides; the result is the same.
  ASSERT_EQ(check(kStaple, 2), 0);
  EXPECT_EQ(rulesA(), (std::vector<WORD>{kStapleWithoutFinisher, kTwoStaplesLayout}));

  // A short list comes in a block of exactly its length.
  resetDefaults();
  set({{kOptFinisher, 1}, {kMediaType, 3}});
  ASSERT_EQ(check(kStaple, 2, CNST_MODE_INTERACTIVE, &involved), 0);
  ASSERT_NE(involved, nullptr);
  EXPECT_EQ(entries(involved, 3), (std::vector<WORD>{kMediaType, kStaple, 0}));
  EXPECT_EQ(GlobalSize(involved), 3u * 2);
  GlobalFree(involved);

  // No chain holds: no list.
  set(kMediaType, 1);
  ASSERT_EQ(check(kStaple, 2, CNST_MODE_INTERACTIVE, &involved), 0);
  EXPECT_EQ(involved, nullptr);
}

TEST_F(SampleRules, MissingDuplexUnitDisablesTwoSidedPrinting) {
  load("m28");
  set(kOptDuplex, 0);
  WORD* involved = nullptr;
  ASSERT_EQ(check(kDuplex, 2, CNST_MODE_INTERACTIVE, &involved), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_DISABLE);
  EXPECT_EQ(rulesA(), std::vector<WORD>{kDuplexNeedsUnit});
  EXPECT_EQ(relations(), std::vector<WORD>{kOptDuplex});
  ASSERT_NE(involved, nullptr);
  EXPECT_EQ(entries(involved, 3), (std::vector<WORD>{kOptDuplex, kDuplex, 0}));
  GlobalFree(involved);

  ASSERT_EQ(check(kDuplex, 1), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_NONE);
  EXPECT_TRUE(rulesA().empty());

  set(kOptDuplex, 1);
  ASSERT_EQ(check(kDuplex, 2, CNST_MODE_INTERACTIVE, &involved), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_NONE);
  EXPECT_TRUE(rulesA().empty());
  EXPECT_EQ(involved, nullptr) << "no chain held";
}

// Without the stapler the fax model switches the staple setting off as a
// whole: the sweep does not report its current value, and a chain that rests
// on it does not count in the sweep.
TEST_F(SampleRules, TheSweepPassesOverASettingThatIsOffAsAWhole) {
  load("m28");
  set({{kOptStaple, 0}, {kStaple, 1}});
  struct Case {
    const char* what;
    std::optional<DWORD> value;
    WORD mode;
    WORD action;
    std::vector<WORD> rules;
  } cases[] = {
      {"interactive, as a whole",
       std::nullopt,
       CNST_MODE_INTERACTIVE,
       CNST_ACT_DISABLE,
       {kStapleSettingNeedsStapler}},
      {"interactive, top left", 1, CNST_MODE_INTERACTIVE, CNST_ACT_DISABLE, {kStapleNeedsStapler}},
      {"sweep, top left", 1, CNST_MODE_SWEEP, CNST_ACT_NONE, {kStapleSettingNeedsStapler}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(check(kStaple, c.value, c.mode), 0);
    EXPECT_EQ(info_->wAction, c.action);
    EXPECT_EQ(rulesA(), c.rules);
  }

  set(kOptDuplex, 1);
  ASSERT_EQ(check(kComposition, 2, CNST_MODE_INTERACTIVE), 0);
  EXPECT_EQ(rulesA(), std::vector<WORD>{kBookletNotStapled});
  EXPECT_EQ(info_->wAction, CNST_ACT_WARNING);
  ASSERT_EQ(check(kComposition, 2, CNST_MODE_SWEEP), 0);
  EXPECT_TRUE(rulesA().empty()) << "the chain rests on the switched-off staple setting";
  set(kOptStaple, 1);
  ASSERT_EQ(check(kComposition, 2, CNST_MODE_SWEEP), 0);
  EXPECT_EQ(rulesA(), std::vector<WORD>{kBookletNotStapled});
}

TEST_F(SampleRules, NeitherRuleKindConcernsTheSettingThePreviousResultStands) {
  load("c35");
  info_->wAction = CNST_ACT_WARNING;
  cnstUtil_WriteConstInfo(FALSE, info_, 42);
  // Setting 0x1601 has no device-data record and no built-in rule.
  ASSERT_EQ(const_UpdateConstDataX(0, printer_, h_, dm(), pd(), nullptr, 0x1601, DDMT_WORD, nullptr, info_,
                                   nullptr, 0),
            0);
  EXPECT_EQ(info_->wAction, CNST_ACT_WARNING);
  EXPECT_EQ(rulesA(), std::vector<WORD>{42});
}

TEST(ConstCheckKind, KindsChooseStatusAndMessage) {
  ConstInfo info{};
  WORD fontSize = 120;  // within the built-in range of setting 385
  DevmodeValue v{385, 3, &fontSize};
  CnstSettings s{};
  CnstRangeInfo rangeInfo{};
  rangeInfo.wFlags = CNST_RANGE_BUILTIN;
  auto* range = &rangeInfo;
  struct Case {
    WORD kind, status, message;
  } cases[] = {{1, 3, 1},    {4, 11, 1}, {36, 11, 1}, {132, 11, 1}, {68, 11, 4},
               {100, 11, 4}, {2, 1, 1},  {8, 9, 1},   {12, 11, 1}};
  for (const Case& c : cases) {
    WORD message = 0;
    EXPECT_EQ(const_CheckConstToChangeDevValue(nullptr, &s, &v, &info, c.kind, &message, range), c.status)
        << c.kind;
    EXPECT_EQ(message, c.message) << c.kind;
  }
  WORD message = 0;
  EXPECT_EQ(const_CheckConstToChangeDevValue(nullptr, &s, &v, nullptr, 4, &message, range), 1);
}

// The walk over a rule's condition chains, on conditions built in memory over
// the colour model's settings. A condition that is evaluated as "bad" makes
// the rule an error (2): where it stands in a skipped part of an OR group or
// of a failed chain, the walk must not look at it.
TEST_F(SampleRules, TheConditionWalkPassesOverWhatItNeedNotTest) {
  load("c35");
  CnstSettings s = settings();
  const WORD type = typeOf(kCopies);
  WORD same = (WORD)get(kCopies), other = (WORD)(same + 1);
  enum Kind { kHolds, kFails, kBad };
  struct Cond {
    Kind kind;
    BYTE connector;
  };
  struct Case {
    const char* what;
    std::vector<Cond> conds;
    WORD result;
  } cases[] = {
      {"c1 holds (OR), c2 passed over, c3 ends the chain", {{kHolds, 2}, {kBad, 0}, {kHolds, 3}}, 1},
      {"c3 fails after the OR group", {{kHolds, 2}, {kBad, 0}, {kFails, 3}}, 0},
      {"a longer OR group is passed over to its last member", {{kHolds, 2}, {kBad, 2}, {kBad, 3}}, 1},
      {"the first alternative fails, the second holds", {{kFails, 2}, {kHolds, 3}}, 1},
      {"a failed chain is passed over to its end", {{kFails, 0}, {kBad, 3}, {kHolds, 3}}, 1},
      {"conditions without a chain end never complete a chain", {{kHolds, 0}, {kHolds, 0}}, 0},
      {"an OR group at the rule's end has no chain end", {{kHolds, 2}}, 0},
      {"an evaluated bad condition is an error", {{kHolds, 0}, {kBad, 3}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DddConditionItem> items(c.conds.size());
    for (size_t i = 0; i < items.size(); ++i) {
      DddItem& it = items[i].item;
      it.bOperator = 1;
      // The stamp text compared as a 16-bit value cannot be compared.
      it.wSettingID = c.conds[i].kind == kBad ? kStamp : kCopies;
      it.value = DddDevValue{type, 2, c.conds[i].kind == kFails ? &other : &same, 1, FALSE};
      items[i].bConnective = c.conds[i].connector;
    }
    DddConstraint rule{};
    rule.wAction = CNST_ACT_WARNING;
    rule.conditions = {(WORD)items.size(), items.data()};
    WORD proposed = same, bits = 0;
    DevmodeValue dv{kCopies, type, &proposed};
    EXPECT_EQ(cnstUtil_CheckConstAccept(CNST_MODE_INTERACTIVE, FALSE, printer_, &s, &dv, nullptr, &rule,
                                        nullptr, nullptr, &bits),
              c.result);
  }
}

}  // namespace
