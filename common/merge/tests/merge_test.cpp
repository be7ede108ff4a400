// Merging DEVMODEs on the compiled sample models: round trips, values the
// checks refuse, the paper search against the spooler's forms, and the
// adjustment steps.
#include <gtest/gtest.h>

#include <cstring>

#include "defaults/cdm_defaults.h"
#include "defaults/testsupport/settings_fixture.h"
#include "merge/cdm_merge.h"
#include "merge/merge_internal.h"
#include "startup/startup.h"

using settingstest::Buffers;
using settingstest::set;
using settingstest::text;
using settingstest::value;

namespace {

// Runs whole merges through cdm_ModifyDevmode, and tries the paper search and several adjustment
// steps on their own. start() installs and opens a model and fills def_ with that model's default
// records. A merge test typically copies def_ as the destination, builds a source DEVMODE in a
// second buffer, merges, and reads single settings back by number. The tests leave def_ alone
// after start(), so it stands for the state before the merge; it has to be filled by start()
// before a test copies it.
class Merge : public settingstest::SettingsTest {
 protected:
  // Opens a model and makes its default records.
  CdddHandle* start(const char* model) {
    // Kept in the fixture because the merge and the paper search take the printer handle beside
    // the model handle.
    printer_ = installModel(model);
    CdddHandle* h = open(printer_);
    if (h) {
      // An ASSERT cannot be used in a function that returns a value, so a failure here is recorded
      // and the handle is still returned.
      EXPECT_EQ(cdm_SetDefaultDevmode(h, def_.dm.data(), def_.pd.data(), u"P"), 1);
    }
    // Null when the model could not be opened, which is why the tests assert on the result before
    // using it.
    return h;
  }
  HANDLE printer_ = nullptr;
  Buffers def_;
};

// The parameter pairs a model name with a merge mode, so one test body covers both.
class RoundTrip : public Merge, public ::testing::WithParamInterface<std::tuple<const char*, WORD>> {};

TEST_P(RoundTrip, ADefaultDevmodeMergesUnchanged) {
  CdddHandle* h = start(std::get<0>(GetParam()));
  ASSERT_TRUE(h);
  // The printer data has no separate source: the merge takes one block for both DEVMODEs, so only
  // the DEVMODE is copied a second time.
  Buffers b = def_;
  std::vector<BYTE> source = def_.dm;
  // Makes sure the source counts as the driver's own; a foreign one would have its private part
  // ignored and the comparison would prove less.
  ASSERT_EQ(cdm_IsDevmode(h, source.data(), b.pd.data()), 1);
  ASSERT_EQ(cdm_ModifyDevmode(h, b.dm.data(), source.data(), b.pd.data(), printer_, std::get<1>(GetParam())),
            1);
  // Comparing byte by byte stops at the first difference and names its offset, which a comparison
  // of whole vectors would not do as plainly.
  for (size_t i = 0; i < b.dm.size(); ++i) ASSERT_EQ(b.dm[i], def_.dm[i]) << "DEVMODE byte " << i;
  EXPECT_EQ(b.pd, def_.pd);
}

// Two models times two modes give four runs.
INSTANTIATE_TEST_SUITE_P(Models, RoundTrip,
                         ::testing::Combine(::testing::Values("c35", "m28"),
                                            ::testing::Values(CDM_MODE_CHECK, CDM_MODE_LENIENT)));

TEST_F(Merge, AForeignDevmodeGivesOnlyCheckedPublicValues) {
  CdddHandle* h = start("c35");
  ASSERT_TRUE(h);
  // Destination and source are rebuilt inside the loop, so what one mode merged cannot satisfy the
  // checks of the next.
  for (WORD mode : {CDM_MODE_CHECK, CDM_MODE_LENIENT}) {
    SCOPED_TRACE(mode);
    Buffers b = def_;
    // A foreign DEVMODE: another driver's versions and private part.
    Buffers foreign;
    BYTE* f = foreign.dm.data();
    ASSERT_TRUE(set(0x002, f, nullptr, 0x401));
    // The same 220 is the offset at which the filler below starts.
    ASSERT_TRUE(set(0x004, f, nullptr, 220));
    // A value counts as given when its bit is set here. The four bits cover two values the checks
    // refuse and two they take.
    ASSERT_TRUE(set(0x006, f, nullptr, DM_COPIES | DM_ORIENTATION | DM_COLLATE | DM_DUPLEX));
    ASSERT_TRUE(set(0x00c, f, nullptr, 0));  // no copies: refused
    ASSERT_TRUE(set(0x007, f, nullptr, 2));  // landscape: taken
    ASSERT_TRUE(set(0x012, f, nullptr, 7));  // no such collate value: refused
    ASSERT_TRUE(set(0x010, f, nullptr, 2));
    // A recognisable filler over the private part: had the merge copied from it, the text of
    // setting 0x103 would no longer match the default.
    std::memset(f + 220, 0x5A, 1360);
    EXPECT_EQ(cdm_IsDevmode(h, f, b.pd.data()), 0);
    ASSERT_EQ(cdm_ModifyDevmode(h, b.dm.data(), f, b.pd.data(), printer_, mode), 1);
    BYTE* d = b.dm.data();
    // The source's 0 copies is refused, and the destination keeps its own 1.
    EXPECT_EQ(value(0x00c, d, b.pd.data()), 1u);
    EXPECT_EQ(value(0x007, d, b.pd.data()), 2u);
    // Compared with the default record instead of a literal, since the expected value is whatever
    // the destination held before.
    EXPECT_EQ(value(0x012, d, b.pd.data()), value(0x012, def_.dm.data(), def_.pd.data()));
    EXPECT_EQ(value(0x010, d, b.pd.data()), 2u);
    EXPECT_EQ(text(0x103, d, b.pd.data()), text(0x103, def_.dm.data(), def_.pd.data()));  // private part kept
    DWORD fields = value(0x006, d, b.pd.data());
    EXPECT_TRUE(fields & DM_ORIENTATION);
    EXPECT_TRUE(fields & DM_COPIES);  // the destination's own bit stays
  }
  Buffers b = def_;
  // A null source is allowed: the call succeeds and the destination stays byte for byte the same.
  EXPECT_EQ(cdm_ModifyDevmode(h, b.dm.data(), nullptr, b.pd.data(), printer_, CDM_MODE_CHECK), 1);
  EXPECT_EQ(b.dm, def_.dm);
  // A null destination or null printer data, unlike a null source, makes the call return 0.
  EXPECT_EQ(cdm_ModifyDevmode(h, nullptr, b.dm.data(), b.pd.data(), printer_, CDM_MODE_CHECK), 0);
  EXPECT_EQ(cdm_ModifyDevmode(h, b.dm.data(), b.dm.data(), nullptr, printer_, CDM_MODE_CHECK), 0);
}

// A foreign DEVMODE that gives its paper by dimensions as well as by number:
// the dimensions decide, whatever number came with them.
TEST_F(Merge, AForeignPaperGivenByItsDimensionsIsFound) {
  CdddHandle* h = start("c35");
  ASSERT_TRUE(h);
  for (WORD mode : {CDM_MODE_CHECK, CDM_MODE_LENIENT}) {
    // 9 repeats the paper the destination already has and 0 names none, so neither number could
    // lead to Legal by itself.
    for (DWORD number : {9u, 0u}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " number " << number);
      Buffers b = def_;
      // Without this starting point, finding 5 at the end would not show that the merge changed
      // the paper.
      ASSERT_EQ(value(0x008, b.dm.data(), nullptr), 9u);  // A4 before the merge
      Buffers foreign;
      BYTE* f = foreign.dm.data();
      ASSERT_TRUE(set(0x002, f, nullptr, 0x401));
      ASSERT_TRUE(set(0x004, f, nullptr, 0));
      ASSERT_TRUE(set(0x006, f, nullptr, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH));
      ASSERT_TRUE(set(0x008, f, nullptr, number));
      // DEVMODE sizes are in tenths of a millimetre: 2159 by 3556 is 215.9 by 355.6 mm.
      ASSERT_TRUE(set(0x00a, f, nullptr, 2159));  // Legal's width and length
      ASSERT_TRUE(set(0x009, f, nullptr, 3556));
      ASSERT_EQ(cdm_IsDevmode(h, f, b.pd.data()), 0);
      ASSERT_EQ(cdm_ModifyDevmode(h, b.dm.data(), f, b.pd.data(), printer_, mode), 1);
      EXPECT_EQ(value(0x008, b.dm.data(), nullptr), 5u);
      // The form name has to follow the number, or the two would name different papers.
      EXPECT_EQ(text(0x013, b.dm.data(), nullptr), u"Legal");
      EXPECT_TRUE(value(0x006, b.dm.data(), nullptr) & DM_PAPERSIZE);
    }
  }
}

TEST_F(Merge, TheDriversOwnDevmodeCarriesScaleOnlyWithApplicationZoom) {
  CdddHandle* h = start("c35");
  ASSERT_TRUE(h);
  for (DWORD zoom : {0u, 1u}) {
    SCOPED_TRACE(zoom);
    Buffers b = def_;
    std::vector<BYTE> src = def_.dm;
    // The switch is set in the source; the destination starts from the defaults in both passes.
    ASSERT_TRUE(set(0x52c, src.data(), b.pd.data(), zoom));
    ASSERT_TRUE(set(0x00b, src.data(), b.pd.data(), 50));
    // The bit is added to the existing mask so that the other fields still count as given.
    ASSERT_TRUE(set(0x006, src.data(), b.pd.data(), value(0x006, src.data(), b.pd.data()) | DM_SCALE));
    ASSERT_EQ(cdm_ModifyDevmode(h, b.dm.data(), src.data(), b.pd.data(), printer_, CDM_MODE_CHECK), 1);
    DWORD fields = value(0x006, b.dm.data(), b.pd.data());
    // Bit and value go together: with zoom 1 the bit and the 50 both arrive, with zoom 0 the bit
    // is absent and the default scale stays.
    EXPECT_EQ((fields & DM_SCALE) != 0, zoom == 1);
    EXPECT_EQ(value(0x00b, b.dm.data(), b.pd.data()),
              zoom == 1 ? 50u : value(0x00b, def_.dm.data(), nullptr));
  }
}

TEST_F(Merge, ACustomA4SizedPaperIsMatchedToA4) {
  CdddHandle* h = start("c35");
  ASSERT_TRUE(h);
  Buffers b = def_;
  std::vector<BYTE> src = def_.dm;
  BYTE* s = src.data();
  // 256 is Windows' number for a user-defined paper, so only the 210 by 297 mm given next can lead
  // to A4.
  ASSERT_TRUE(set(0x008, s, nullptr, 256));
  ASSERT_TRUE(set(0x00a, s, nullptr, 2100));
  ASSERT_TRUE(set(0x009, s, nullptr, 2970));
  ASSERT_TRUE(set(0x008, b.dm.data(), nullptr, 1));  // Letter before the merge
  ASSERT_EQ(cdmCheckAndModifyPaper(h, b.dm.data(), s, b.pd.data(), printer_, DM_PAPERSIZE), 1);
  EXPECT_EQ(value(0x008, b.dm.data(), nullptr), 9u);
  EXPECT_EQ(text(0x013, b.dm.data(), nullptr), u"A4");
  EXPECT_TRUE(value(0x006, b.dm.data(), nullptr) & DM_PAPERSIZE);
  // Crosswise it is the same size.
  ASSERT_TRUE(set(0x00a, s, nullptr, 2970));
  // The destination already holds A4 when this second call starts, so the checks are that the
  // turned size is accepted and that 9 stays.
  ASSERT_TRUE(set(0x009, s, nullptr, 2100));
  ASSERT_EQ(cdmCheckAndModifyPaper(h, b.dm.data(), s, b.pd.data(), printer_, DM_PAPERSIZE), 1);
  EXPECT_EQ(value(0x008, b.dm.data(), nullptr), 9u);
}

TEST_F(Merge, PapersByNumberAndName) {
  CdddHandle* h = start("c35");
  ASSERT_TRUE(h);
  CdmPaperDesc src{}, found{};
  src.paperSize = 5;  // Legal: known to the system and the device
  // The mask says which part of the description to search by: the number here, the form name
  // further down.
  ASSERT_EQ(cdmSearchPaper(h, printer_, def_.pd.data(), &src, DM_PAPERSIZE, &found), 1);
  EXPECT_EQ(found.paperSize, 5);
  EXPECT_EQ(std::u16string(found.formName), u"Legal");
  // Cleared between searches so that the number of one case is not left over in the next.
  src = {};
  // Six bytes are two characters and the terminator, at two bytes each.
  std::memcpy(src.formName, u"A5", 6);
  ASSERT_EQ(cdmSearchPaper(h, printer_, def_.pd.data(), &src, DM_FORMNAME, &found), 1);
  EXPECT_EQ(found.paperSize, 11);
  src = {};
  std::memcpy(src.formName, u"No such form", 26);
  EXPECT_EQ(cdmSearchPaper(h, printer_, def_.pd.data(), &src, DM_FORMNAME, &found), 0);
  // A size the device cannot print at all.
  src = {};
  src.paperSize = 256;
  // 50 by 50 is a square of 5 mm.
  src.width = 50;
  src.length = 50;
  EXPECT_EQ(cdmSearchPaper(h, printer_, def_.pd.data(), &src, DM_PAPERSIZE, &found), 0);
}

TEST_F(Merge, AdjustmentSteps) {
  CdddHandle* h = start("c35");
  ASSERT_TRUE(h);
  // Default source 0 becomes automatic or "form source" by the input tray.
  struct {
    DWORD tray;
    DWORD want;
  } sources[] = {{258, 7}, {1, 15}};
  for (const auto& c : sources) {
    Buffers b = def_;
    ASSERT_TRUE(set(0x00d, b.dm.data(), b.pd.data(), 0));
    ASSERT_TRUE(set(0x109, b.dm.data(), b.pd.data(), c.tray));
    EXPECT_EQ(local_CheckAndModifyDefaultSource(b.dm.data(), b.pd.data()), 1);
    EXPECT_EQ(value(0x00d, b.dm.data(), b.pd.data()), c.want);
  }
  // A resolution below 600 x 600 clears the font threshold.
  struct {
    WORD x, y;
  } resolutions[] = {{600, 300}, {300, 600}, {600, 600}, {1200, 1200}};
  for (const auto& c : resolutions) {
    SCOPED_TRACE(testing::Message() << c.x << "x" << c.y);
    Buffers b = def_;
    ASSERT_TRUE(set(0x014, b.dm.data(), b.pd.data(), c.x));
    ASSERT_TRUE(set(0x015, b.dm.data(), b.pd.data(), c.y));
    // Starts at 1 so that clearing it to 0 can be seen.
    ASSERT_TRUE(set(0x15a, b.dm.data(), b.pd.data(), 1));
    EXPECT_EQ(cdmResolutionToFontThreshold(b.dm.data(), b.pd.data()), 1);
    // 0x0258 is 600, with x in the high word and y in the low word. 600 x 300 gives 0x0258012C,
    // which is below the limit; 300 x 600 gives 0x012C0258, also below. x therefore decides first,
    // and y counts only when x is exactly 600.
    bool below = (DWORD)value(0x00e, b.dm.data(), b.pd.data()) < 0x02580258u;
    EXPECT_EQ(value(0x15a, b.dm.data(), b.pd.data()), below ? 0u : 1u);
    // Checks that the combined setting 0x00e follows the x and y written separately through 0x014
    // and 0x015.
    EXPECT_EQ(below, c.x < 600 || (c.x == 600 && c.y < 600));
  }
  // ICM mode 3 selects the system's colour management.
  Buffers b = def_;
  ASSERT_TRUE(set(0x125, b.dm.data(), b.pd.data(), 3));
  EXPECT_EQ(cdmIcmModeToIcmMethod(b.dm.data(), b.pd.data()), 1);
  EXPECT_EQ(value(0x016, b.dm.data(), b.pd.data()), 2u);
  EXPECT_TRUE(value(0x006, b.dm.data(), b.pd.data()) & DM_ICMMETHOD);
  // Adjustment sets: per object, each non-zero set adds its bit.
  ASSERT_TRUE(set(0x522, b.dm.data(), b.pd.data(), 1));
  ASSERT_TRUE(set(0x117, b.dm.data(), b.pd.data(), 5));
  // A negative adjustment must count as non-zero too.
  ASSERT_TRUE(set(0x11d, b.dm.data(), b.pd.data(), (DWORD)-3));
  EXPECT_EQ(cdmAdjustObjectSet(b.dm.data(), b.pd.data()), 1);
  // 5 is binary 101: two sets are non-zero, so two bits are present.
  EXPECT_EQ(value(0x111, b.dm.data(), b.pd.data()), 5u);
  // With 0x522 off the result is 0, although both sets still hold their values.
  ASSERT_TRUE(set(0x522, b.dm.data(), b.pd.data(), 0));
  EXPECT_EQ(cdmAdjustObjectSet(b.dm.data(), b.pd.data()), 1);
  EXPECT_EQ(value(0x111, b.dm.data(), b.pd.data()), 0u);
}

// NT 4.0 applications mark intent, media and dither type with higher
// dmFields bits, and the ICM method is marked with NT 4.0's bit.
TEST_F(Merge, NT40MarksColourMediaAndDitherWithItsOwnBits) {
  CdddHandle* h = start("c35");
  ASSERT_TRUE(h);
  struct Case {
    StartupBuild build;
    DWORD intentBit, methodBit;
  } cases[] = {{STARTUP_BUILD_2000, DM_ICMINTENT, DM_ICMMETHOD}, {STARTUP_BUILD_NT4, 0x04000000, 0x02000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE((int)c.build);
    // The build is set outside the fixture, so it is put back at the end for the tests that
    // follow.
    startup_SetBuild(c.build);
    Buffers b = def_;
    Buffers foreign;
    BYTE* f = foreign.dm.data();
    ASSERT_TRUE(set(0x002, f, nullptr, 0x400));
    ASSERT_TRUE(set(0x004, f, nullptr, 220));
    ASSERT_TRUE(set(0x017, f, nullptr, 2));
    // The other build's intent bit alone: the intent is not taken.
    const DWORD other = c.intentBit == DM_ICMINTENT ? 0x04000000 : DM_ICMINTENT;
    ASSERT_TRUE(set(0x006, f, nullptr, other));
    const DWORD before = value(0x017, b.dm.data(), b.pd.data());
    // The default must differ from the source's 2, or a refused and an accepted intent would look
    // alike.
    ASSERT_NE(before, 2u);
    ASSERT_EQ(cdm_ModifyDevmode(h, b.dm.data(), f, b.pd.data(), printer_, CDM_MODE_CHECK), 1);
    EXPECT_EQ(value(0x017, b.dm.data(), b.pd.data()), before);
    // Only the mask changes between the two merges, so the bit alone explains the different
    // result.
    ASSERT_TRUE(set(0x006, f, nullptr, c.intentBit));
    ASSERT_EQ(cdm_ModifyDevmode(h, b.dm.data(), f, b.pd.data(), printer_, CDM_MODE_CHECK), 1);
    EXPECT_EQ(value(0x017, b.dm.data(), b.pd.data()), 2u);
    const DWORD fields = value(0x006, b.dm.data(), b.pd.data());
    EXPECT_TRUE(fields & c.intentBit);
    // The source never marks the method, yet the destination must end up with this build's bit for
    // it.
    EXPECT_TRUE(fields & c.methodBit);
  }
  startup_SetBuild(STARTUP_BUILD_2000);
}

TEST_F(Merge, EnforcedPresetsFollowTheMerge) {
  HANDLE printer = installModel("c35");
  // The file has to exist before the model is opened, as the presets are expected on the handle at
  // once. That is why start(), which installs and opens in one go, is not used.
  writeDriverFile(u"ombrc35.cfg", "[default]\r\nJobType.enforced=secure_print\r\n");
  CdddHandle* h = open(printer);
  ASSERT_TRUE(h && h->pPreConfig);
  Buffers b;
  ASSERT_EQ(cdm_SetDefaultDevmode(h, b.dm.data(), b.pd.data(), u"P"), 1);
  EXPECT_EQ(value(0x14E, b.dm.data(), b.pd.data()), 1u);
  std::vector<BYTE> src = b.dm;
  // The source asks for 0, and the enforced preset has to bring the 1 back after the merge.
  ASSERT_TRUE(set(0x14E, src.data(), b.pd.data(), 0));
  ASSERT_EQ(cdm_ModifyDevmode(h, b.dm.data(), src.data(), b.pd.data(), printer, CDM_MODE_CHECK), 1);
  EXPECT_EQ(value(0x14E, b.dm.data(), b.pd.data()), 1u);
}

TEST_F(Merge, SupportedFields) {
  CdddHandle* h = start("c35");
  ASSERT_TRUE(h);
  DWORD accept = 0, defaults = 0;
  ASSERT_EQ(cdmGetFields(h, &accept, CDM_FIELDS_ACCEPT), 1);
  ASSERT_EQ(cdmGetFields(h, &defaults, CDM_FIELDS_DEFAULT), 1);
  EXPECT_TRUE(accept & DM_FORMNAME);
  EXPECT_TRUE(accept & DM_COPIES);
  // For this model the fields accepted from a source and those set by default are the same mask.
  EXPECT_EQ(accept, defaults);
  EXPECT_EQ(cdmGetFields(h, nullptr, CDM_FIELDS_ACCEPT), 0);
}

}  // namespace
