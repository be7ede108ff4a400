// The rules built into the driver, the poster size check and the range check,
// on the sample models compiled by dddc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constraint/constraint.h"
#include "dddquery/testsupport/model_fixture.h"
#include "fault_driver.h"
#include "plat/control.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "stamp/stamp.h"
#include "startup/startup.h"

namespace {

// Copies exactly n words, zeros included, unlike terminated(). Asking for one word more than the
// expected ids therefore also proves the closing zero of a list.
std::vector<WORD> entries(const WORD* p, WORD n) { return std::vector<WORD>(p, p + n); }
// A zero-terminated list without its terminator.
std::vector<WORD> terminated(const WORD* p) {
  // A null list gives an empty vector, so a check that returned no list fails a comparison instead
  // of reading through null.
  std::vector<WORD> out;
  while (p && *p) out.push_back(*p++);
  return out;
}

// Reads from the module that resource_startToUse was given, so useResources has to run first. An
// id without a text leaves the zeroed buffer as it is and gives an empty string; two such failures
// would compare equal, which is why the tests also assert that a text is not empty.
std::u16string loaded(UINT id) {
  WCHAR text[256] = {};
  LoadStringW(resource_get_hInstance(), id, text, 256);
  return text;
}

constexpr WORD kPaper = 8, kOutputPaper = 262, kOverlap = 263, kPoster = 296, kStamp = 297, kStamp2 = 299,
               kLayout = 321, kOverlapOn = 1281;
// These are paper values, not setting ids like the constants above. The number 262 occurs in both
// groups: as a setting it is kOutputPaper, as a paper it is kUserPaper.
constexpr WORD kA4 = 9, kA5 = 11, kSameAsPaper = 267, kUserPaper = 262;

// A custom paper record for user-defined paper slot 0 (paper 262).
const dddqtest::Edits kCustomPaper = {
    {"\npapers:\n",
     "\npapers:\n  - {id: 262, name: Custom, size: {min: [1000, 1480], max: [3000, 4200]},"
     " imageable: {min: [916, 1396], max: [2916, 4116]}, margins: [[40, 30], [44, 50]]}\n"}};

// Fixture for checks that run against a compiled model. A test first picks its model with useMono
// or useVariant, which fill h_ and printer_, then changes the settings in rec_ and reads the
// outcome of a check from info_. Helpers that use the handles, such as settings() and check(),
// give nothing useful before a model is open.
class BuiltinTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    info_ = const_AllocConstData();
  }
  void TearDown() override {
    const_FreeConstData(info_);
    // Resource use ends before the library it was started with is unloaded. This also runs for
    // tests that never called useResources, where dll_ is still null and FreeLibrary is skipped.
    resource_finishToUse();
    if (dll_) FreeLibrary(dll_);
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
  }

  void useMono() {
    h_ = openMono();
    printer_ = printers_.back();
  }
  void useVariant(const dddqtest::Edits& edits) {
    h_ = openMonoVariant(edits);
    printer_ = printers_.back();
  }
  // The resource file of an installed driver, for the texts of the messages.
  void useResources() {
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    // The flag maps the DLL without running its entry point or loading its imports; only its
    // string resources are needed here.
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
    ASSERT_NE(resource_get_hInstance(), nullptr);
  }

  // The stamp store keeps its records under the printer's identifier, which
  // only an administrator's full-access handle can create.
  void useAdministratorHandle() {
    plat_SetAdministrator(TRUE);
    // The extra handle may hold global blocks for as long as it is open. Their number is added to
    // live_ below, so that they count as expected and not as a leak.
    const size_t before = plat_LiveGlobalBlocks();
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"M28", &admin, &d));
    printers_.push_back(admin);
    // Replaces the handle taken from the model, so this helper must run after useMono, which would
    // otherwise set printer_ back to the ordinary handle.
    printer_ = admin;
    live_ += plat_LiveGlobalBlocks() - before;
  }

  // The result points into rec_ and does not copy it: a test may take it once and go on calling
  // rec_.set, and later checks see the new values. It does copy h_, so the model must already be
  // open.
  CnstSettings settings() { return CnstSettings{h_, rec_.dm(), rec_.pd()}; }

  // Checks a setting with a proposed 16-bit value (or none) through the
  // check entry.
  WORD check(WORD id, const WORD* value, WORD** involved = nullptr) {
    // The caller's constant is copied because the entry takes a writable pointer. Without a value
    // the entry gets null, which asks about the control itself and not about one of its choices.
    // The type is fixed at 3, so tests of other types call the entry directly. A list returned
    // through `involved` belongs to the caller, who releases it with GlobalFree.
    WORD v = value ? *value : 0;
    return const_UpdateConstDataX(CNST_MODE_INTERACTIVE, printer_, h_, rec_.dm(), rec_.pd(), nullptr, id, 3,
                                  value ? &v : nullptr, info_, involved, 0);
  }
  std::vector<WORD> relations() const { return entries(info_->relations.pEntries, info_->relations.wCount); }

  ombrtest::SettingsRecords rec_;
  CdddHandle* h_ = nullptr;
  HANDLE printer_ = nullptr;
  ConstInfo* info_ = nullptr;
  HMODULE dll_ = nullptr;
};

// ---- Built-in rules ---------------------------------------------------------------------------

TEST_F(BuiltinTest, PosterLayoutWithAStampWarnsAndNamesTheStamp) {
  useMono();
  const WORD poster = 1, normal = 0;
  ASSERT_EQ(rec_.setText(kStamp, u"Secret"), 0);
  WORD* involved = nullptr;
  ASSERT_EQ(check(kLayout, &poster, &involved), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_WARNING);
  ASSERT_NE(involved, nullptr);
  // Three words are compared for two ids, so the terminating zero is part of the test. The stamp
  // that stands in the way comes first, the checked setting after it.
  EXPECT_EQ(entries(involved, 3), (std::vector<WORD>{kStamp, kLayout, 0}));
  GlobalFree(involved);

  ASSERT_EQ(check(kLayout, &normal), 0);
  EXPECT_EQ(info_->wAction, 0);
  rec_.setText(kStamp, u"");
  ASSERT_EQ(check(kLayout, &poster), 0);
  EXPECT_EQ(info_->wAction, 0) << "no stamp, nothing to warn about";
}

TEST_F(BuiltinTest, SystemColourMatchingNeedsTheSystemsColourManagement) {
  useMono();
  // The two values separate the causes: on 4.0 only value 3 is disabled while 1 stays available,
  // and on 5.1 value 3 is available too. The rule thus depends on value and system version
  // together.
  const WORD system = 3, driver = 1;
  plat_SetVersion(4, 0, 1381, 6);  // a system without colour management
  ASSERT_EQ(check(293, &system), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_DISABLE);
  ASSERT_EQ(check(293, &driver), 0);
  EXPECT_EQ(info_->wAction, 0);
  plat_SetVersion(5, 1, 2600, 2);
  ASSERT_EQ(check(293, &system), 0);
  EXPECT_EQ(info_->wAction, 0);

  // The colour-management setting takes only unsigned 16-bit values.
  DWORD wide = 3;
  // The number is again 3, which has just been accepted as a 16-bit value; only the type code 5
  // differs, so the error comes from the type. check() cannot be used because it passes type 3.
  EXPECT_EQ(const_UpdateConstDataX(CNST_MODE_INTERACTIVE, printer_, h_, rec_.dm(), rec_.pd(), nullptr, 293, 5,
                                   &wide, info_, nullptr, 0),
            CNST_ERROR);
}

TEST_F(BuiltinTest, FixedActionsAndRelatedSettings) {
  useMono();
  ASSERT_EQ(check(1284, nullptr), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_HIDE);

  CnstSettings s = settings();
  // A second record stands for the previous state. It is required: the last call of this test
  // passes null in its place and gets an error.
  ConstInfo* previous = const_AllocConstData();
  // The related ids are compared in order, not as a set. The status is independent of them:
  // CNST_NO_RULE comes with relations for 272 and without any for 16, while 1333 returns CNST_OK
  // with an empty list.
  struct Case {
    WORD id;
    WORD status;
    std::vector<WORD> related;
  } cases[] = {
      {272, CNST_NO_RULE, {271, 270, 293, 1314}},
      {283, CNST_NO_RULE, {271, 270, 293}},
      {279, CNST_NO_RULE, {293, 270}},
      {kPoster, CNST_NO_RULE, {kStamp}},
      {5121, CNST_NO_RULE, {5127}},
      {1333, CNST_OK, {}},
      {16, CNST_NO_RULE, {}},
  };
  for (const Case& c : cases) {
    // Relations are added to the record, so it is emptied before each case; otherwise the ids of
    // an earlier case would show up in the comparison.
    cnstUtil_ClearConstInfo(info_);
    DevmodeValue v{c.id, 3, nullptr};
    EXPECT_EQ(const_HardUpdateConstData(printer_, &s, &v, previous, info_, nullptr, nullptr), c.status)
        << c.id;
    EXPECT_EQ(relations(), c.related) << c.id;
  }
  DevmodeValue v{kLayout, 3, nullptr};
  WORD* list = nullptr;
  EXPECT_EQ(const_HardUpdateConstData(printer_, &s, &v, previous, info_, &list, nullptr), CNST_ERROR)
      << "a list without its count";
  EXPECT_EQ(const_HardUpdateConstData(printer_, &s, &v, nullptr, info_, nullptr, nullptr), CNST_ERROR);
  const_FreeConstData(previous);
}

TEST_F(BuiltinTest, BuiltInCheckOfAButton) {
  useMono();
  CnstSettings s = settings();
  // Setting 272 has a built-in check and is accepted, 16 has none and gives an error. The general
  // entry called with CNST_KIND_BUILTIN must give the same answer for 272 as the direct call.
  DevmodeValue colour{272, 3, nullptr}, other{16, 2, nullptr};
  WORD message = 0;
  EXPECT_EQ(const_HardCheckConstraints(printer_, &s, &colour, info_, &message), CNST_ACCEPT);
  EXPECT_EQ(const_HardCheckConstraints(printer_, &s, &other, info_, &message), CNST_ERROR);
  EXPECT_EQ(const_HardCheckConstraints(printer_, nullptr, &colour, info_, &message), CNST_ERROR);
  CnstRangeInfo range{};
  EXPECT_EQ(
      const_CheckConstToChangeDevValue(printer_, &s, &colour, info_, CNST_KIND_BUILTIN, &message, &range),
      CNST_ACCEPT);
}

// Stores own text stamps until the store holds `total` stamps (the six
// built-in ones come first).
void fillStampStore(HANDLE printer, CdddHandle* h, DWORD total) {
  // The function returns void because the ASSERT macros leave it with a plain return.
  DWORD stored = 0;
  ASSERT_EQ(qmStamp_GetEntryNum(printer, &stored, h), QMSTAMP_OK);
  // Numbering goes on from the stored count, so repeated calls add only what is lacking and names
  // do not collide. With the six built-in stamps a total of 7 stores just "S7"; raising the total
  // from 31 to 32 stores just "S32".
  for (DWORD i = stored + 1; i <= total; ++i) {
    StampInfo s{};
    std::u16string name = u"S";
    for (char c : std::to_string(i)) name += (char16_t)c;
    // Copies the characters without a terminator; the zero initialisation of the record supplies
    // it.
    std::copy(name.begin(), name.end(), s.szName);
    s.szText[0] = u'T';
    ASSERT_EQ(qmStamp_Registration(printer, &s, h), QMSTAMP_OK) << i;
  }
}

TEST_F(BuiltinTest, StampButtonsFollowTheStampStore) {
  useResources();
  useMono();
  useAdministratorHandle();
  // With 31 stamps one place is left, so the button is free to act. The 32nd stamp, added further
  // down, turns the same button into a warning.
  fillStampStore(printer_, h_, 31);
  WORD message = 0;
  CnstSettings s = settings();
  CnstRangeInfo range{};
  DevmodeValue press{36865, 3, nullptr};

  ASSERT_EQ(check(36865, nullptr), 0);
  EXPECT_EQ(info_->wAction, 0);
  EXPECT_EQ(relations(), (std::vector<WORD>{kPoster, kStamp}));
  EXPECT_EQ(
      const_CheckConstToChangeDevValue(printer_, &s, &press, info_, CNST_KIND_BUILTIN, &message, &range),
      CNST_NO_CHANGE)
      << "room for one more: the button acts";

  fillStampStore(printer_, h_, 32);
  WORD* involved = nullptr;
  ASSERT_EQ(check(36865, nullptr, &involved), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_BUTTON_WARNING);
  EXPECT_EQ(terminated(involved), (std::vector<WORD>{kStamp, 36865}));
  GlobalFree(involved);
  EXPECT_EQ(
      const_CheckConstToChangeDevValue(printer_, &s, &press, info_, CNST_KIND_BUILTIN, &message, &range),
      CNST_MESSAGE);
  EXPECT_EQ(message, CNST_MSG_STAMP_FULL);
  // The stamp store belongs to a printer, so without a printer handle the stamps cannot be counted
  // and the check reports an error, not a full store.
  EXPECT_EQ(const_HardCheckConstraints(nullptr, &s, &press, info_, &message), CNST_ERROR);

  // The store still holds 32 stamps here, so two rules apply at once. Disabling for the poster
  // layout wins over the warning about the full store.
  rec_.set(kLayout, 1);
  ASSERT_EQ(check(36865, nullptr), 0);
  EXPECT_EQ(info_->wAction, CNST_ACT_DISABLE) << "no stamps on a poster";
}

TEST_F(BuiltinTest, StampControlsAreOffWithoutAStampOrOnAPoster) {
  useResources();
  useMono();
  useAdministratorHandle();
  fillStampStore(printer_, h_, 7);  // own stamp "S7"
  std::vector<WCHAR> names(64 * QMSTAMP_NAME_CCH);
  // The size is given in bytes, two for each character of the buffer, not as a count of names or
  // characters.
  DWORD count = 0, size = (DWORD)names.size() * 2;
  ASSERT_EQ(qmStamp_GetStampList(printer_, names.data(), &count, &size, h_), QMSTAMP_OK);
  // The string stops at the first zero, so this takes only the first name out of the whole list.
  const std::u16string builtIn(names.data());  // the first listed is a built-in stamp

  // Each case needs both inputs: the name "S7" leaves a control on with layout 0 and off with
  // layout 1, the poster. Control 36867 asks for more than a name, since the stamp must be stored
  // and must not be built in.
  struct Case {
    WORD id;
    DWORD layout;
    std::u16string stamp;
    WORD action;
  } cases[] = {
      {36866, 0, u"", CNST_ACT_DISABLE},
      {36866, 0, u"S7", 0},
      {36866, 1, u"S7", CNST_ACT_DISABLE},
      {1286, 0, u"", CNST_ACT_DISABLE},
      {1286, 0, u"S7", 0},
      {36867, 0, u"S7", 0},
      {36867, 0, builtIn, CNST_ACT_DISABLE},  // built-in stamps cannot be deleted
      {36867, 0, u"Gone", CNST_ACT_DISABLE},  // nothing stored of that name
      {36867, 1, u"S7", CNST_ACT_DISABLE},
      {36867, 0, u"", CNST_ACT_DISABLE},
  };
  for (const Case& c : cases) {
    rec_.set(kLayout, c.layout);
    rec_.setText(kStamp, c.stamp);
    ASSERT_EQ(check(c.id, nullptr), 0);
    EXPECT_EQ(info_->wAction, c.action)
        << c.id << " " << c.layout << " " << std::string(c.stamp.begin(), c.stamp.end());
  }
  // The last case left layout 0 and an empty stamp, the very state in which 36866 was disabled
  // above. Only the proposed value differs now, so it alone accounts for the action 0.
  const WORD some = 1;
  ASSERT_EQ(check(36866, &some), 0);
  EXPECT_EQ(info_->wAction, 0) << "a value of the control is never switched off";
}

// ---- The stamp-removing solution ----------------------------------------------------------

TEST_F(BuiltinTest, PosterLayoutOffersToRemoveTheStamp) {
  useMono();
  useResources();
  ASSERT_EQ(rec_.setText(kStamp, u"Secret"), 0);
  ASSERT_EQ(rec_.setText(kStamp2, u"Second"), 0);
  CnstSettings s = settings();
  WORD poster = 1;
  DevmodeValue v{kLayout, 3, &poster};
  CnstSolutionData data{};
  ASSERT_EQ(const_MakeHardSolution(printer_, &s, &v, &data, info_), 0);
  const std::u16string name = loaded(302);
  ASSERT_FALSE(name.empty());
  // Only the first stamp appears in the texts, although the solution clears both. Each text is a
  // line break, four spaces, the setting's name, a colon and the value.
  EXPECT_EQ(std::u16string(data.pLineBefore), u"\n    " + name + u" : Secret");
  EXPECT_EQ(std::u16string(data.pLineAfter), u"\n    " + name + u" : " + loaded(426));
  // Size in bytes with the terminator: a text of 20 characters must occupy 42 bytes, without spare
  // room.
  EXPECT_EQ(GlobalSize(data.pLineBefore), (std::u16string(data.pLineBefore).size() + 1) * 2)
      << "exactly its length";
  ASSERT_EQ(data.wCount, 2);
  EXPECT_EQ(data.pItems[0].wID, kStamp);
  EXPECT_EQ(data.pItems[1].wID, kStamp2);

  // Written, the solution leaves no stamp.
  WORD inlineList[CNST_INVOLVED_INLINE] = {};
  WORD* changed = inlineList;
  WORD count = 0;
  EXPECT_EQ(cnstDDD_ApplySolutionData(&s, &changed, &count, data.wCount, data.pItems), CNST_CHANGED);
  EXPECT_EQ(rec_.getText(kStamp), u"");
  EXPECT_EQ(rec_.getText(kStamp2), u"");
  EXPECT_EQ(entries(changed, count), (std::vector<WORD>{kStamp, kStamp2}));
  // The same data record receives the next solutions, so its blocks are released first.
  cnstUtil_FreeHardSolution(&data.pLineBefore, &data.pLineAfter, &data.wCount, &data.pItems);

  // Nothing to remove, or nothing that needs it.
  EXPECT_EQ(const_MakeHardSolution(printer_, &s, &v, &data, info_), 0);
  EXPECT_EQ(data.wCount, 0);
  EXPECT_EQ(data.pLineBefore, nullptr);
  // With a stamp set again, an empty result below can only come from the normal layout and not
  // from the lack of a stamp.
  rec_.setText(kStamp, u"Secret");
  WORD normal = 0;
  DevmodeValue n{kLayout, 3, &normal}, size{kPoster, 3, nullptr}, other{16, 2, nullptr};
  EXPECT_EQ(const_MakeHardSolution(printer_, &s, &n, &data, info_), 0);
  EXPECT_EQ(data.wCount, 0);
  EXPECT_EQ(const_MakeHardSolution(printer_, &s, &other, &data, info_), CNST_ERROR);
  EXPECT_EQ(const_MakeHardSolution(printer_, &s, &size, &data, info_), 0) << "the poster size with a stamp";
  // Two items although only the first stamp was set again: the solution clears both settings
  // whichever of them holds a name.
  EXPECT_EQ(data.wCount, 2);
  cnstUtil_FreeHardSolution(&data.pLineBefore, &data.pLineAfter, &data.wCount, &data.pItems);
}

TEST_F(BuiltinTest, StampSolutionFreesEverythingWhenMemoryRunsOut) {
  useMono();
  ASSERT_EQ(rec_.setText(kStamp, u"Secret"), 0);
  // Counted after the stamp text is set, so the comparison at the end covers only what the
  // solution builder allocates.
  const size_t before = plat_LiveGlobalBlocks();
  LPWSTR lineBefore = nullptr, lineAfter = nullptr;
  // Starts at a value other than zero, so the zero expected after a failure must have been written
  // by the function.
  WORD count = 7;
  CnstSolutionItem* items = nullptr;
  bool built = false;
  ombrtest::runWithAllocationFaults([&](uint32_t) {
    // Every run may either fail or succeed. After a failure the outputs have to be empty, since
    // the caller then frees nothing; after success they are released here. `built` makes sure that
    // at least one run got through, so the test cannot pass on failures alone.
    WORD st = const_SetSolution_StampNone(rec_.dm(), rec_.pd(), &lineBefore, &lineAfter, &count, &items);
    if (st == CNST_NO_MEMORY) {
      EXPECT_EQ(lineBefore, nullptr);
      EXPECT_EQ(lineAfter, nullptr);
      EXPECT_EQ(items, nullptr);
      EXPECT_EQ(count, 0);
    } else {
      ASSERT_EQ(st, 0);
      built = true;
      cnstUtil_FreeHardSolution(&lineBefore, &lineAfter, &count, &items);
    }
  });
  EXPECT_TRUE(built);
  EXPECT_EQ(plat_LiveGlobalBlocks(), before);
}

// ---- Poster size --------------------------------------------------------------------------

TEST_F(BuiltinTest, PosterTilesAgainstTheOverlap) {
  useMono();  // A4 prints 2016 x 2886, A5 1396 x 2016
  CnstSettings s = settings();
  // The fault depends on comparing areas. In the A5 and A4 rows the sheet gives 2886 x 200 =
  // 577200; an overlap of 287 needs 2016 x 287 = 578592 and fails, while 286 needs 576576 and
  // fits. The table has such pairs on both sides of a limit so that a shifted comparison is
  // noticed.
  struct Case {
    WORD poster;
    DWORD layout, overlapOn;
    WORD paper, output, overlap;
    WORD want;
  } cases[] = {
      {0x0202, 1, 1, kA4, kSameAsPaper, 201, CNST_POSTER_FAULT_OVERLAP},  // 2016 x 200 < 2016 x 201
      {0x0202, 1, 1, kA4, kSameAsPaper, 150, 0},
      {0x0202, 1, 1, kA4, kSameAsPaper, 100, CNST_POSTER_FAULT_SHEET},    // both ways a whole sheet is left
      {0x0302, 1, 1, kA4, kSameAsPaper, 201, CNST_POSTER_FAULT_OVERLAP},  // the down count falls short
      {0x0203, 1, 1, kA4, kSameAsPaper, 199, 0},
      {0x0202, 1, 0, kA4, kSameAsPaper, 201, 0},  // overlap off: no check
      {0x0202, 0, 1, kA4, kSameAsPaper, 201, 0},  // not a poster
      // Output on A4, overlap measured on A5: 2886 x 200 < 2016 x 287.
      {0x0202, 1, 1, kA5, kA4, 287, CNST_POSTER_FAULT_OVERLAP},
      {0x0202, 1, 1, kA5, kA4, 286, 0},
  };
  // Each case writes all five settings, so nothing carries over from the case before.
  for (const Case& c : cases) {
    rec_.set(kLayout, c.layout);
    rec_.set(kOverlapOn, c.overlapOn);
    rec_.set(kPaper, c.paper);
    rec_.set(kOutputPaper, c.output);
    rec_.set(kOverlap, c.overlap);
    // The poster size is only proposed and not written to the record; the check has to take it
    // from v and the other values from the record.
    WORD proposedPoster = c.poster;
    DevmodeValue v{kPoster, 3, &proposedPoster};
    WORD* list = nullptr;
    EXPECT_EQ(cnst_HardCheckPOSTERCheck(&s, &v, &list), c.want)
        << std::hex << c.poster << std::dec << " " << c.overlap;
    if (c.want) {
      // The list names the other settings that take part and leaves out the checked one, here
      // kPoster. The next test checks kOverlap and finds kPoster listed in its place.
      EXPECT_EQ(terminated(list), (std::vector<WORD>{kPaper, kOutputPaper, kOverlapOn, kOverlap}));
      GlobalFree(list);
    } else {
      EXPECT_EQ(list, nullptr);
    }
  }
}

TEST_F(BuiltinTest, PosterCheckTakesTheProposedValueOfTheCheckedSetting) {
  useMono();
  CnstSettings s = settings();
  rec_.set(kLayout, 1);
  rec_.set(kOverlapOn, 1);
  rec_.set(kPaper, kA4);
  rec_.set(kOutputPaper, kSameAsPaper);
  rec_.set(kPoster, 0x0202);
  rec_.set(kOverlap, 150);
  // The stored overlap of 150 passes with these settings, as the table above shows, while 201 does
  // not. The fault therefore proves that the proposed value replaced the stored one.
  WORD overlap = 201;
  DevmodeValue v{kOverlap, 3, &overlap};
  WORD* list = nullptr;
  ASSERT_EQ(cnst_HardCheckPOSTERCheck(&s, &v, &list), CNST_POSTER_FAULT_OVERLAP);
  EXPECT_EQ(terminated(list), (std::vector<WORD>{kPaper, kOutputPaper, kPoster, kOverlapOn}));
  GlobalFree(list);

  DevmodeValue none{kPoster, 3, nullptr};
  EXPECT_EQ(cnst_HardCheckPOSTERCheck(&s, &none, &list), CNST_ERROR) << "the checked setting needs its value";
  EXPECT_EQ(cnst_HardCheckPOSTERCheck(&s, &v, nullptr), CNST_ERROR);
  rec_.set(kPaper, 4711);  // a paper the model does not have
  // Id 0 matches none of the settings involved, so all values come from the record and no proposed
  // value is needed. The error is then due to the unknown paper.
  DevmodeValue current{0, 0, nullptr};
  EXPECT_EQ(cnst_HardCheckPOSTERCheck(&s, &current, &list), CNST_ERROR);
  // GlobalFree left the old address in the variable, so null here shows that a failing call clears
  // the output and the caller cannot free the list twice.
  EXPECT_EQ(list, nullptr);
}

TEST_F(BuiltinTest, PrintableSizeOfAUserDefinedPaperKeepsWithinThePaperRecord) {
  useVariant(kCustomPaper);
  CnstSettings s = settings();
  WORD w = 0, l = 0;
  ASSERT_EQ(cnstUtil_GetRealImageableArea(&s, kA4, &w, &l), 0);
  EXPECT_EQ(w, 2016);
  EXPECT_EQ(l, 2886);
  // The custom record's margins add up to 40 + 44 = 84 across and 30 + 50 = 80 along. Width 950
  // gives 866 and is raised to 916; width 3100 gives 3016 and is lowered to 2916. Length 60 is
  // less than its margins, so the difference would be negative and must still end at 1396, not
  // wrap round to a huge unsigned number.
  struct Case {
    DWORD width, length;
    WORD w, l;
  } cases[] = {
      {2100, 2970, 2100 - 84, 2970 - 80},  // less the two margins
      {950, 1400, 916, 1396},              // at least the smallest printable size
      {900, 60, 916, 1396},                // even smaller than the margins
      {3100, 4300, 2916, 4116},            // at most the largest
  };
  for (const Case& c : cases) {
    // Settings 5889 and 5909 hold the width and length of user-defined slot 0, the one paper 262
    // refers to.
    rec_.set(5889, c.width);
    rec_.set(5909, c.length);
    ASSERT_EQ(cnstUtil_GetRealImageableArea(&s, kUserPaper, &w, &l), 0);
    EXPECT_EQ(w, c.w) << c.width;
    EXPECT_EQ(l, c.l) << c.length;
  }
  EXPECT_EQ(cnstUtil_GetRealImageableArea(&s, 4711, &w, &l), CNST_ERROR);
  EXPECT_EQ(cnstUtil_GetRealImageableArea(&s, 263, &w, &l), CNST_ERROR) << "a user paper without a record";
}

// ---- Range check --------------------------------------------------------------------------

TEST_F(BuiltinTest, BuiltInRanges) {
  useMono();
  useResources();
  CnstSettings s = settings();
  // The reported limits need not have the unit of the value: 385 accepts 50 to 240 but reports 5
  // to 24, a tenth of it, with divisor 1. The rows for 310 keep the raw limits -900 to 900 and
  // report divisor 10 instead. Text 300 goes with divisor 10, text 301 with divisor 1.
  struct Case {
    WORD id, type;
    LONG value;
    WORD status;
    LONG minimum, maximum;
    WORD divisor;
    UINT text;
  } cases[] = {
      {385, 3, 45, CNST_MESSAGE, 5, 24, 1, 301},
      {385, 3, 50, CNST_ACCEPT, 0, 0, 0, 0},
      {385, 3, 240, CNST_ACCEPT, 0, 0, 0, 0},
      {385, 3, 241, CNST_MESSAGE, 5, 24, 1, 301},
      {359, 10, 25, CNST_MESSAGE, 5, 24, 1, 301},
      {359, 10, -1, CNST_MESSAGE, 5, 24, 1, 301},  // unsigned: not below the minimum but far above
      {306, 10, 600, CNST_ACCEPT, 0, 0, 0, 0},
      {306, 10, 6, CNST_MESSAGE, 7, 600, 1, 301},
      {310, 10, -901, CNST_MESSAGE, -900, 900, 10, 300},
      {310, 10, -900, CNST_ACCEPT, 0, 0, 0, 0},
      {309, 10, 901, CNST_MESSAGE, -900, 900, 10, 300},
      {311, 2, -900, CNST_ACCEPT, 0, 0, 0, 0},
      {1856, 3, 10001, CNST_MESSAGE, 0, 10000, 10, 300},
      {1856, 3, 10000, CNST_ACCEPT, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CnstRangeInfo range{};
    // The flag selects the built-in limits. Without it the limits come from the model, as in the
    // next test, where 385 has the range 100 to 120 instead.
    range.wFlags = CNST_RANGE_BUILTIN;
    // Held as a LONG for every type; the check reads as many bytes as c.type calls for, and on
    // this little-endian platform the low bytes come first, so -900 also arrives correctly as a
    // 16-bit value.
    LONG value = c.value;
    DevmodeValue v{c.id, c.type, &value};
    WORD message = 1;
    EXPECT_EQ(const_RangeCheckConstraints(&s, &v, info_, &message, &range), c.status)
        << c.id << " " << c.value;
    // Limits are compared only for rejected values; the zeros in the accepted rows are fillers.
    if (c.status != CNST_MESSAGE) continue;
    EXPECT_EQ(message, CNST_MSG_RANGE);
    EXPECT_EQ(range.lMinimum, c.minimum) << c.id;
    EXPECT_EQ(range.lMaximum, c.maximum) << c.id;
    EXPECT_EQ(range.wDivisor, c.divisor) << c.id;
    EXPECT_EQ(range.iWholeNumber, 1);
    EXPECT_EQ(range.wValueType, c.type);
    EXPECT_EQ(std::u16string(range.text), loaded(c.text)) << c.id;
    EXPECT_FALSE(std::u16string(range.text).empty());
  }
  CnstRangeInfo range{};
  range.wFlags = CNST_RANGE_BUILTIN;
  WORD value = 1, message = 0;
  // Two different refusals: a setting without a built-in range is an error, while a known setting
  // without a proposed value means that there is nothing to change.
  DevmodeValue unknown{16, 2, &value}, none{385, 3, nullptr};
  EXPECT_EQ(const_RangeCheckConstraints(&s, &unknown, info_, &message, &range), CNST_ERROR);
  EXPECT_EQ(const_RangeCheckConstraints(&s, &none, info_, &message, &range), CNST_NO_CHANGE);
}

TEST_F(BuiltinTest, RangeOfTheDeviceDataIsItsFirstTwoItems) {
  useMono();  // the default font size offers 100 and 120
  CnstSettings s = settings();
  // The divisor is ten to the number of decimals, but only with the CALC or MM_INCH flag; without
  // a flag two decimals still give divisor 1 and a whole number. In inches the limits are divided
  // by 2.54: 100 gives 39.37 and 120 gives 47.24, reported as 39 and 47. CALC leaves the limits as
  // they are.
  struct Case {
    WORD flags;
    DWORD unit;
    INT decimals;
    WORD value;
    WORD status;
    LONG minimum, maximum;
    INT whole;
    WORD divisor;
  } cases[] = {
      {0, 0, 0, 110, CNST_ACCEPT, 0, 0, 0, 0},
      {0, 0, 0, 121, CNST_MESSAGE, 100, 120, 1, 1},
      {0, 0, 2, 99, CNST_MESSAGE, 100, 120, 1, 1},  // decimals count only for converted controls
      {CNST_RANGE_CALC, 0, 1, 99, CNST_MESSAGE, 100, 120, 0, 10},
      {CNST_RANGE_MM_INCH, 0, 2, 99, CNST_MESSAGE, 100, 120, 0, 100},  // shown in mm
      {CNST_RANGE_MM_INCH, 1, 2, 99, CNST_MESSAGE, 39, 47, 0, 100},    // shown in inches
  };
  for (const Case& c : cases) {
    CnstRangeInfo range{};
    // A leftover character, so the empty text expected below must come from the check itself.
    range.text[0] = u'x';
    range.wFlags = c.flags;
    range.dwUnit = c.unit;
    range.iDecimals = c.decimals;
    WORD value = c.value, message = 1;
    DevmodeValue v{385, 3, &value};
    EXPECT_EQ(const_RangeCheckConstraints(&s, &v, info_, &message, &range), c.status) << c.value;
    if (c.status != CNST_MESSAGE) continue;
    EXPECT_EQ(message, CNST_MSG_RANGE);
    EXPECT_EQ(range.text[0], 0) << "ranges of the device data have no head";
    EXPECT_EQ(range.lMinimum, c.minimum);
    EXPECT_EQ(range.lMaximum, c.maximum);
    EXPECT_EQ(range.iWholeNumber, c.whole);
    EXPECT_EQ(range.wDivisor, c.divisor);
  }
  CnstRangeInfo range{};
  WORD value = 1, message = 0;
  // The value 1 lies between the first two items, 0 and 2, and that is enough to be accepted: the
  // range check does not ask whether the value is itself an item.
  DevmodeValue noRange{kLayout, 3, &value};  // one item per value, no second item
  EXPECT_EQ(const_RangeCheckConstraints(&s, &noRange, info_, &message, &range), CNST_ACCEPT)
      << "layout 0 and 2 read as the range 0..2";
  DevmodeValue missing{306, 10, &value};
  EXPECT_EQ(const_RangeCheckConstraints(&s, &missing, info_, &message, &range), CNST_ERROR)
      << "no range known";
}

TEST_F(BuiltinTest, OverlapIsOnlyCheckedWhileOverlapIsOn) {
  useMono();
  WORD overlap = 5000, message = 0;
  DevmodeValue v{kOverlap, 3, &overlap};
  CnstRangeInfo range{};
  rec_.set(kOverlapOn, 0);
  // A null model handle makes visible whether the device data is needed. With overlap off even
  // 5000 is accepted without it; with overlap on the range has to be looked up, and the same call
  // fails.
  CnstSettings noDeviceData{nullptr, rec_.dm(), rec_.pd()};
  EXPECT_EQ(const_RangeCheckConstraints(&noDeviceData, &v, info_, &message, &range), CNST_ACCEPT);
  rec_.set(kOverlapOn, 1);
  EXPECT_EQ(const_RangeCheckConstraints(&noDeviceData, &v, info_, &message, &range), CNST_ERROR);
}

TEST_F(BuiltinTest, CopiesOverTheirLimitAskForTheRuleMessage) {
  // The model gets a setting with id 323 whose two items, 1 and 999, serve as its range.
  useVariant({{"\nsettings:\n", "\nsettings:\n  limited_copies: {id: 323, type: u16}\n"},
              {"\noptions:\n",
               "\noptions:\n  - setting: limited_copies\n    name: Copies\n    default: \"1\"\n"
               "    items:\n      - {name: \"1\", value: 1}\n      - {name: \"999\", value: 999}\n"}});
  CnstSettings s = settings();
  CnstRangeInfo range{};
  WORD copies = 50, message = 0;
  DevmodeValue v{323, 3, &copies};
  // Setting 5158 holds the limit for the copies: 50 passes under 60 and is refused over 40,
  // although both times it lies well inside 1 to 999.
  rec_.set(5158, 60);
  EXPECT_EQ(const_CheckConstToChangeDevValue(printer_, &s, &v, info_, CNST_KIND_RANGE, &message, &range),
            CNST_ACCEPT);
  rec_.set(5158, 40);
  EXPECT_EQ(const_CheckConstToChangeDevValue(printer_, &s, &v, info_, CNST_KIND_RANGE, &message, &range),
            CNST_MESSAGE);
  EXPECT_EQ(message, CNST_MSG_RULE) << "the rule message, not the range message";
  // v points at this variable, so the new value is checked without rebuilding v. 1000 exceeds both
  // the limit of 40 and the range up to 999; the range message shows that the range is reported
  // ahead of the limit.
  copies = 1000;
  EXPECT_EQ(const_CheckConstToChangeDevValue(printer_, &s, &v, info_, CNST_KIND_RANGE_RULE, &message, &range),
            CNST_MESSAGE);
  EXPECT_EQ(message, CNST_MSG_RANGE);
  EXPECT_EQ(range.lMaximum, 999);
}

}  // namespace
