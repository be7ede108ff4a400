// The whole-settings check on the sample models: default settings filled from
// the device data, then spoiled the way foreign settings are, checked and
// corrected; the texts come from the driver's resource file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constraint/cnst_msg.h"
#include "constraint/constraint.h"
#include "dddquery/testsupport/model_fixture.h"
#include "defaults/cdm_defaults.h"
#include "fault_driver.h"
#include "forms/forms.h"
#include "plat/control.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "settings/transedge.h"
#include "startup/startup.h"

namespace {

// Copies exactly n words, so a changed list can be compared by value; the length comes from the
// count, not from a closing 0.
std::vector<WORD> entries(const WORD* p, WORD n) { return std::vector<WORD>(p, p + n); }
std::u16string text(LPCWSTR p) { return p ? std::u16string(p) : std::u16string(u"(null)"); }
// Used for failure output alone: characters from 0x80 up become '?', and null gives an empty
// string.
std::string narrow(LPCWSTR p) {
  std::string out;
  for (; p && *p; ++p) out += *p < 0x80 ? (char)*p : '?';
  return out;
}
// Null contains nothing, but an empty needle is found in any text that exists, so callers must not
// pass an empty name.
bool contains(LPCWSTR haystack, const std::u16string& needle) {
  return haystack && std::u16string(haystack).find(needle) != std::u16string::npos;
}

// kPoster, kOverlap and kOverlapOn repeat the ids 296, 263 and 1281 written into kPosterModel
// below; change both together.
constexpr WORD kOrientation = 7, kPaper = 8, kDuplex = 16, kOutputPaper = 262, kOverlap = 263, kPoster = 296,
               kLayout = 321, kJobMode = 334, kOverlapOn = 1281, kUserId = 5129, kOptDuplex = 0x1007;

// Poster settings with names and values, so that messages can list them.
const dddqtest::Edits kPosterModel = {
    {"\nsettings:\n",
     "\nsettings:\n  poster_size: {id: 296, type: u16}\n  overlap: {id: 263, type: u16}\n"
     "  overlap_on: {id: 1281, type: bool}\n"},
    {"\noptions:\n",
     "\noptions:\n"
     "  - {setting: poster_size, name: Poster size, default: 2 x 2,"
     " items: [{name: 2 x 2, value: 0x0202}, {name: 3 x 3, value: 0x0303}]}\n"
     "  - {setting: overlap, name: Overlap width, default: \"0\","
     " items: [{name: \"0\", value: 0}, {name: \"500\", value: 500}]}\n"
     "  - {setting: overlap_on, name: Overlap, default: \"Off\","
     " items: [{name: \"Off\", value: 0}, {name: \"On\", value: 1}]}\n"}};

// Each test calls useModel() before anything else, because the handle, the resource instance and
// the filled settings exist only after it. Tests then spoil single values in rec_ and run a check
// on the same records.
class DevmodeCheck : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
  }
  // Works backwards: use of the resource module ends before the DLL is unloaded. It also runs
  // after a useModel() that stopped early, hence the test of dll_.
  void TearDown() override {
    freeMessage();
    resource_finishToUse();
    if (dll_) FreeLibrary(dll_);
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
  }

  // Installs the monochrome model (or a variant) with the resource file in
  // its driver directory, starts the module there (where pre-configuration
  // files are looked for), and fills the settings with the model's defaults.
  // `preConfig` is written into the driver directory first.
  void useModel(const dddqtest::Edits& edits = {}, const std::string& preConfig = "") {
    std::string primary = sample("ombrm28.ddd"), companion = sample("ombrm28x.ddd");
    // With edits, both files come from the same compile, so the primary file and its companion
    // stay a matching pair.
    if (!edits.empty()) {
      std::string dir = compile("ombrm28", edits);
      primary = dir + "/ombrm28.ddd";
      companion = dir + "/ombrm28x.ddd";
    }
    printer_ = install("M28", "ombrm28.ddd", {primary, companion});
    LPWSTR path = cdddGetFileName(printer_);
    // ASSERT_ macros return from the function they stand in, which requires useModel() to return
    // void.
    ASSERT_TRUE(path);
    std::u16string dir(path);
    GlobalFree(path);
    // Keeps the closing backslash, since file names are appended directly: "C:\drv\a.ddd" is cut
    // after "drv\".
    dir.resize(dir.rfind(u'\\') + 1);
    ASSERT_TRUE(plat_InstallDriverFiles(dir.c_str(), ombrtest::buildDir().c_str()));
    // Maps the DLL without running its DllMain or loading its imports; reading resources needs
    // neither. It comes after the installation because the DLL is loaded from that directory.
    dll_ = LoadLibraryExW((dir + u"ombrui.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
    // Has to happen before open(), or the handle would be made without the pre-configuration.
    if (!preConfig.empty()) {
      HANDLE f = CreateFileW((dir + u"ombrm28x.cfg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(f, INVALID_HANDLE_VALUE);
      DWORD written = 0;
      WriteFile(f, preConfig.data(), (DWORD)preConfig.size(), &written, nullptr);
      // The file was opened with share mode 0, so nobody else can open it until this handle is
      // closed.
      CloseHandle(f);
    }
    h_ = open(printer_);
    ASSERT_TRUE(h_);
    res_ = resource_get_hInstance();
    ASSERT_NE(res_, nullptr);
    // The starting point of each test: whatever a check reports later comes from the values the
    // test spoils after this.
    ASSERT_EQ(cdm_SetDefaultDevmode(h_, rec_.dm(), rec_.pd(), u"M28"), 1);
  }

  // Frees the text of the previous run and clears the pointer first, so a test may call this
  // repeatedly and a null message_ afterwards means that this run gave no text.
  WORD checkAll(BOOL formConversion = FALSE) {
    if (message_) GlobalFree(message_);
    message_ = nullptr;
    return const_CheckAndSolveDEVMODE(formConversion, res_, printer_, h_, rec_.dm(), rec_.pd(),
                                      CNST_MSG_BARE_LIST, &message_);
  }
  // Asks the message code for the name instead of spelling it out, so the tests don't depend on
  // the wording in the resources. A failure gives "(no name)" and not an empty string, which
  // contains() would find in any message.
  std::u16string name(WORD id) {
    LPWSTR n = nullptr;
    CnstSettings s{h_, rec_.dm(), rec_.pd()};
    if (!CnsMkMsg_MakeFunctionItemName(FALSE, res_, &s, &n, id, nullptr) || !n) return u"(no name)";
    std::u16string out(n);
    GlobalFree(n);
    return out;
  }
  // Clears the pointer as well, so TearDown() and checkAll() can follow without freeing the block
  // twice.
  void freeMessage() {
    if (message_) GlobalFree(message_);
    message_ = nullptr;
  }

  ombrtest::SettingsRecords rec_;
  HANDLE printer_ = nullptr;
  CdddHandle* h_ = nullptr;
  HINSTANCE res_ = nullptr;
  // Owned by the fixture; the check allocates it and freeMessage() or the next checkAll() releases
  // it.
  LPWSTR message_ = nullptr;
  HMODULE dll_ = nullptr;
};

TEST_F(DevmodeCheck, DefaultSettingsNeedNothing) {
  useModel();
  // A copy of the whole record, so a value that the check changes for a while and fails to restore
  // is noticed, even if the result says no change.
  const std::vector<BYTE> before = rec_.devmodeBytes();
  EXPECT_EQ(checkAll(), CNST_NO_CHANGE);
  EXPECT_EQ(message_, nullptr);
  EXPECT_TRUE(rec_.devmodeBytes() == before) << "nothing touched, the orientation put back";
}

TEST_F(DevmodeCheck, PaperTheModelDoesNotKnowBecomesItsDefaultPaper) {
  useModel();
  rec_.set(kPaper, 8);  // a form of the system, not a paper of this model
  // A second, independent conflict: one run has to correct both the paper and the duplex value and
  // name both in one message.
  rec_.set(kOptDuplex, 0);
  rec_.set(kDuplex, 2);  // the rule switches 2-sided printing off without the unit
  ASSERT_EQ(checkAll(), CNST_CHANGED);
  EXPECT_EQ(rec_.get(kPaper), 9u);
  EXPECT_EQ(rec_.get(kDuplex), 1u);
  EXPECT_TRUE(contains(message_, name(kPaper))) << narrow(message_);
  EXPECT_TRUE(contains(message_, u"A4")) << narrow(message_);
  EXPECT_TRUE(contains(message_, name(kDuplex))) << narrow(message_);
  freeMessage();

  // The paper comes first in the changed list.
  rec_.set(kPaper, 8);
  CnstSettings s{h_, rec_.dm(), rec_.pd()};
  // The list is read back through `changed`, not through the array, because the checks receive the
  // pointer's address and could redirect it.
  WORD inlineList[CNST_INVOLVED_INLINE] = {};
  WORD* changed = inlineList;
  WORD count = 0;
  // Both checks share one list and one count, so the order of the calls is the order of the
  // entries. Duplex was already corrected to 1 by the run above, which leaves the paper as the
  // single entry.
  ASSERT_EQ(cnstDev_CheckPaperSize(FALSE, printer_, &s, &changed, &count), 0);
  ASSERT_EQ(cnstDev_CheckDDD(printer_, &s, &changed, &count), 0);
  EXPECT_EQ(entries(changed, count), std::vector<WORD>{kPaper});
}

TEST_F(DevmodeCheck, FormNamedLikeAPaperOfTheModelBecomesThatPaper) {
  // The paper needs two edits: its definition and an item in the paper option, without which 70
  // would not be a selectable value. The search texts are patterns, hence the escaped braces; the
  // replacements are plain.
  useModel({{"\npapers:\n",
             "\npapers:\n  - {id: 70, name: Office Size, size: [2150, 3300], imageable: [2066, 3216],"
             " margins: [[42, 42], [42, 42]]}\n"},
            {"      - \\{name: Legal, value: 5, ref: \\{paper: 5\\}\\}",
             "      - {name: Legal, value: 5, ref: {paper: 5}}\n      - {name: Office Size, value: 70, ref: "
             "{paper: 70}}"}});
  // Forms are measured in thousandths of a millimetre, so 215000 x 330000 is the same 215 x 330 mm
  // sheet that the added paper states as 2150 x 3300.
  FORM_INFO_1W office{FORM_PRINTER, (LPWSTR)u"Office Size", {215000, 330000}, {0, 0, 215000, 330000}};
  FORM_INFO_1W other{FORM_PRINTER, (LPWSTR)u"Nothing Like It", {100000, 100000}, {0, 0, 100000, 100000}};
  ASSERT_TRUE(AddFormW(printer_, 1, (LPBYTE)&office));
  ASSERT_TRUE(AddFormW(printer_, 1, (LPBYTE)&other));
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  ASSERT_EQ(MyEnumForms(printer_, &forms, &needed, &count), 1);
  GlobalFree(forms);
  // A form's paper number is its position counted from 1, and the two new forms come last. With
  // 120 forms in all, Office Size is 119 and the other one 120.
  const WORD officeIndex = (WORD)(count - 1), otherIndex = (WORD)count;

  rec_.set(kPaper, officeIndex);
  EXPECT_EQ(checkAll(TRUE), CNST_NO_CHANGE) << "a replaced form is no change to tell";
  EXPECT_EQ(rec_.get(kPaper), 70u);

  // No paper of the model has this name, so conversion finds nothing and the ordinary paper check
  // falls back to 9, which is a change to tell.
  rec_.set(kPaper, otherIndex);
  EXPECT_EQ(checkAll(TRUE), CNST_CHANGED);
  EXPECT_EQ(rec_.get(kPaper), 9u);
  freeMessage();

  rec_.set(kPaper, officeIndex);
  EXPECT_EQ(checkAll(FALSE), CNST_CHANGED) << "without conversion the form is just an unknown paper";
  EXPECT_EQ(rec_.get(kPaper), 9u);

  // The conversion is called alone here, so the value read back is its own result and not that of
  // the paper check that follows it in a whole run.
  CnstSettings s{h_, rec_.dm(), rec_.pd()};
  rec_.set(kPaper, 11);  // a built-in form the model lists stays
  EXPECT_EQ(cnstDev_ChangeFormIdToPaperId(printer_, &s), 0);
  EXPECT_EQ(rec_.get(kPaper), 11u);
  // Must stay above the number of installed forms, otherwise it would name a real one.
  rec_.set(kPaper, 4000);  // no form at all
  EXPECT_EQ(cnstDev_ChangeFormIdToPaperId(printer_, &s), 2);
}

TEST_F(DevmodeCheck, JobModeThatNeedsAUserIdWithoutOne) {
  useModel();
  rec_.setText(kUserId, u"");
  rec_.set(kJobMode, 2);
  ASSERT_EQ(checkAll(), CNST_CHANGED);
  EXPECT_EQ(rec_.get(kJobMode), 0u);
  EXPECT_TRUE(contains(message_, name(kJobMode))) << narrow(message_);
  freeMessage();

  // The same job mode with a user id is left alone, which shows that the empty id caused the
  // correction and not the mode itself.
  rec_.setText(kUserId, u"1234");
  rec_.set(kJobMode, 2);
  EXPECT_EQ(checkAll(), CNST_NO_CHANGE);
  EXPECT_EQ(rec_.get(kJobMode), 2u);
}

TEST_F(DevmodeCheck, EnforcedJobModeCannotBeCorrected) {
  useModel({}, "[default]\r\nJobType.enforced=box_print\r\n");
  // Makes sure the file was really picked up; without it the check would simply correct the job
  // mode as in the test before.
  ASSERT_TRUE(h_->pPreConfig);
  rec_.setText(kUserId, u"");
  rec_.set(kJobMode, 2);
  // The only way out would be to change the job mode, which is enforced, so the run ends with an
  // error, gives no text and leaves the value at 2.
  EXPECT_EQ(checkAll(), CNST_ERROR);
  EXPECT_EQ(message_, nullptr);
  EXPECT_EQ(rec_.get(kJobMode), 2u);
}

TEST_F(DevmodeCheck, ChangesThatNoMessageNamesAreNotTold) {
  // Setting 342 gets an id but no entry under options, so there is no name for a message to list.
  // The added rule moves it to 1 when the duplex unit is missing.
  useModel({{"\nsettings:\n", "\nsettings:\n  unlisted: {id: 342, type: u16}\n"},
            {"\nconstraints:\n",
             "\nconstraints:\n  - {item: {setting: opt_duplex_unit, value: 0}, action: 4, message: \"u\","
             " conditions: [{setting: nup, value: 1}], solutions: [{setting: unlisted, value: 1}]}\n"}});
  rec_.set(kOptDuplex, 0);
  // Must differ from the rule's solution, or there would be nothing to correct: 0 becomes 1, yet
  // the result is no change.
  rec_.set(342, 0);
  EXPECT_EQ(checkAll(), CNST_NO_CHANGE);
  EXPECT_EQ(message_, nullptr);
  EXPECT_EQ(rec_.get(342), 1u) << "the correction stays";
}

TEST_F(DevmodeCheck, RulesThatSkipValidationAreNotApplied) {
  useModel({{"\nconstraints:\n",
             "\nconstraints:\n  - {item: {setting: duplex, value: 2}, action: 4, message: \"v\","
             " skip_when_validating: 1, conditions: [{setting: nup, value: 1}],"
             " solutions: [{setting: nup, value: 2}]}\n"}});
  // With the unit present, 2-sided printing is allowed, so the added rule is the only one that
  // could object. Were it applied, nup would go to 2 and a change would be reported.
  rec_.set(kOptDuplex, 1);
  rec_.set(kDuplex, 2);
  EXPECT_EQ(checkAll(), CNST_NO_CHANGE);
  EXPECT_EQ(rec_.get(295), 1u);
}

TEST_F(DevmodeCheck, BindingEdgePositionsFollowOrientationAndSide) {
  useModel();
  CnstSettings s{h_, rec_.dm(), rec_.pd()};
  rec_.set(kOrientation, 1);
  rec_.set(295, 1);
  rec_.set(325, 1);
  TransEdgeRecord edge{1, 1, 0, 1};
  WORD margin = 0;
  ASSERT_EQ(TransEdge_TranslateOtherToMargin(&edge, &margin), 0);
  // Takes the expected position from the translation table and then stores a different one: 6 if
  // the table says 5, otherwise 5. The check therefore always has something to put right.
  rec_.set(267, margin == 5 ? 6 : 5);
  WORD inlineList[CNST_INVOLVED_INLINE] = {};
  WORD* changed = inlineList;
  WORD count = 0;
  ASSERT_EQ(cnstDev_CheckDDD(printer_, &s, &changed, &count), 0);
  EXPECT_EQ(rec_.get(267), margin);
  EXPECT_EQ(entries(changed, count), std::vector<WORD>{267});

  // The checks append behind the current count, so it must go back to 0 before a second run can
  // show that nothing was added.
  count = 0;
  ASSERT_EQ(cnstDev_CheckDDD(printer_, &s, &changed, &count), 0);
  EXPECT_EQ(count, 0) << "in line now";

  rec_.set(295, 0);  // a binding side without a row
  EXPECT_EQ(cnstDev_CheckDDD(printer_, &s, &changed, &count), CNST_ERROR);
}

TEST_F(DevmodeCheck, PosterTooSmallForItsOverlap) {
  useModel(kPosterModel);
  LPWSTR poster = nullptr;
  // The untouched defaults fit, and a fitting poster leaves the message pointer null.
  EXPECT_EQ(const_CheckDEVMODE_POSTER(res_, printer_, h_, rec_.dm(), rec_.pd(), &poster), CNST_POSTER_FITS);
  EXPECT_EQ(poster, nullptr);

  rec_.set(kLayout, 1);
  rec_.set(kOverlapOn, 1);
  rec_.set(kPoster, 0x0202);
  rec_.set(kOverlap, 201);
  rec_.set(kOutputPaper, 267);
  ASSERT_EQ(const_CheckDEVMODE_POSTER(res_, printer_, h_, rec_.dm(), rec_.pd(), &poster), CNST_MESSAGE);
  LPWSTR expected = nullptr;
  CnstSettings s{h_, rec_.dm(), rec_.pd()};
  // No value is being changed here, the settings are judged as they stand, so the message gets an
  // empty value and the poster setting itself appears in the list below. The closing 0 ends that
  // list.
  DevmodeValue none{0, 0, nullptr};
  const WORD involved[] = {kPaper, kOutputPaper, kPoster, kOverlapOn, kOverlap, 0};
  ASSERT_TRUE(
      cnsMkMsg_MakePOSTERMessage(&expected, 19, res_, &s, &none, nullptr, nullptr, nullptr, involved));
  EXPECT_EQ(text(poster), text(expected));
  // The text comes in a buffer of fixed size, whatever its length: 1024 bytes, or 512 UTF-16
  // units.
  EXPECT_EQ(GlobalSize(poster), 1024u);
  GlobalFree(expected);
  GlobalFree(poster);

  // A smaller overlap still gives a message, but a different one: text 18 where 201 gave text 19.
  rec_.set(kOverlap, 100);
  ASSERT_EQ(const_CheckDEVMODE_POSTER(res_, printer_, h_, rec_.dm(), rec_.pd(), &poster), CNST_MESSAGE);
  ASSERT_TRUE(
      cnsMkMsg_MakePOSTERMessage(&expected, 18, res_, &s, &none, nullptr, nullptr, nullptr, involved));
  EXPECT_EQ(text(poster), text(expected));
  GlobalFree(expected);
  GlobalFree(poster);
}

TEST_F(DevmodeCheck, PosterChangeShowsItsMessageAndTakesTheAnswer) {
  useModel(kPosterModel);
  rec_.set(kLayout, 1);
  rec_.set(kOverlapOn, 1);
  rec_.set(kOverlap, 201);
  rec_.set(kOutputPaper, 267);
  CnstSettings s{h_, rec_.dm(), rec_.pd()};
  WORD poster = 0x0202;
  // The new poster size travels in this value and is not written to rec_, because the check
  // decides whether the change may happen. That is also why kPoster is missing from the involved
  // list below.
  DevmodeValue v{kPoster, 3, &poster};
  plat_ClearMessageBoxes();
  EXPECT_EQ(cnst_HardCheckPOSTER(nullptr, &s, &v), CNST_ACCEPT);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  // MB_OK is 0 and can't be tested as a bit; the low four bits hold the choice of buttons and are
  // compared as a whole.
  EXPECT_EQ(log[0].flags & 0xF, (UINT)MB_OK);
  EXPECT_EQ(log[0].flags & MB_ICONINFORMATION, (UINT)MB_ICONINFORMATION);
  LPWSTR expected = nullptr;
  const WORD involved[] = {kPaper, kOutputPaper, kOverlapOn, kOverlap, 0};
  ASSERT_TRUE(cnsMkMsg_MakePOSTERMessage(&expected, 17, res_, &s, &v, nullptr, nullptr, nullptr, involved));
  EXPECT_EQ(log[0].text, text(expected));
  GlobalFree(expected);

  plat_ClearMessageBoxes();
  // Has to be queued before the call that shows the box.
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(cnst_HardCheckPOSTER(nullptr, &s, &v), CNST_NO_CHANGE) << "the box did not end with OK";
  rec_.set(kOverlap, 150);
  plat_ClearMessageBoxes();
  EXPECT_EQ(cnst_HardCheckPOSTER(nullptr, &s, &v), CNST_ACCEPT);
  EXPECT_TRUE(plat_MessageBoxLog().empty()) << "a poster that fits needs no message";
  plat_ClearMessageBoxes();
}

TEST_F(DevmodeCheck, NothingLeaksWhenMemoryRunsOut) {
  useModel(kPosterModel);
  // Set before the copies are taken, so every restored state has the duplex unit missing and the
  // duplex value set by spoil() is in conflict.
  rec_.set(kOptDuplex, 0);
  const std::vector<BYTE> good = rec_.devmodeBytes();
  const std::vector<BYTE> goodPd = rec_.printerDataBytes();
  // A run corrects the records in place, so each one must start from the saved copies again;
  // otherwise later runs would find nothing to fix and take fewer allocations.
  auto spoil = [&] {
    rec_.devmodeBytes() = good;
    rec_.printerDataBytes() = goodPd;
    rec_.set(kPaper, 8);
    rec_.set(kDuplex, 2);
    rec_.setText(kUserId, u"");
    rec_.set(kJobMode, 1);
  };
  // One whole run first: the string buffers the device-data handle keeps for
  // later lookups are not a leak.
  spoil();
  ASSERT_EQ(checkAll(), CNST_CHANGED);
  freeMessage();
  const size_t before = plat_LiveGlobalBlocks();
  // Every allocation of a whole run fails in turn.
  spoil();
  // The counter only grows, so the difference across one run is the number of allocations that run
  // makes, and with it the least number of faults to expect below.
  uint64_t first = plat_AllocationsSoFar();
  ASSERT_EQ(checkAll(), CNST_CHANGED);
  freeMessage();
  uint64_t allocations = plat_AllocationsSoFar() - first;
  // Guards against a run that hardly allocates, which would let the fault loop pass without
  // testing much.
  ASSERT_GT(allocations, 10u);
  ombrtest::FaultDriverOptions respoil;
  respoil.prepare = spoil;
  const uint32_t faults = ombrtest::runWithAllocationFaults(
      [&](uint32_t n) {
        LPWSTR out = nullptr;
        WORD st = const_CheckAndSolveDEVMODE(FALSE, res_, printer_, h_, rec_.dm(), rec_.pd(),
                                             CNST_MSG_BARE_LIST, &out);
        // There are two permitted outcomes: a full result with its text, or an error with no text.
        // A change reported without its message would be a failure.
        if (st == CNST_CHANGED) {
          EXPECT_NE(out, nullptr) << n;
          if (out) GlobalFree(out);
        } else {
          EXPECT_EQ(st, CNST_ERROR) << n;
          EXPECT_EQ(out, nullptr) << n;
        }
      },
      respoil);
  EXPECT_GE(faults, allocations);
  // Blocks are counted after all the failed runs together, so even one left behind by a single
  // early exit shows here.
  EXPECT_EQ(plat_LiveGlobalBlocks(), before);

  rec_.devmodeBytes() = good;
  rec_.set(kLayout, 1);
  rec_.set(kOverlapOn, 1);
  rec_.set(kPoster, 0x0202);
  rec_.set(kOverlap, 201);
  rec_.set(kOutputPaper, 267);
  LPWSTR poster = nullptr;
  first = plat_AllocationsSoFar();
  ASSERT_EQ(const_CheckDEVMODE_POSTER(res_, printer_, h_, rec_.dm(), rec_.pd(), &poster), CNST_MESSAGE);
  GlobalFree(poster);
  allocations = plat_AllocationsSoFar() - first;
  // No prepare step this time: the settings are made once and serve every run, as the poster check
  // reports without correcting.
  EXPECT_GE(ombrtest::runWithAllocationFaults([&](uint32_t n) {
              LPWSTR out = nullptr;
              WORD st = const_CheckDEVMODE_POSTER(res_, printer_, h_, rec_.dm(), rec_.pd(), &out);
              if (st == CNST_MESSAGE) {
                GlobalFree(out);
              } else {
                EXPECT_EQ(st, CNST_ERROR) << n;
                EXPECT_EQ(out, nullptr) << n;
              }
            }),
            allocations);
  // Compared with the same count as before, so the poster runs must not leave blocks behind
  // either.
  EXPECT_EQ(plat_LiveGlobalBlocks(), before);
}

}  // namespace
