// Defaults of every setting on the compiled sample models, the presets that
// replace them, and the typed-value helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "defaults/cdm_defaults.h"
#include "defaults/cdm_defaults_internal.h"
#include "defaults/testsupport/settings_fixture.h"
#include "plat/control.h"
#include "preconfig/preconfig.h"
#include "startup/startup.h"

using settingstest::Buffers;
using settingstest::text;
using settingstest::value;

namespace {

// Parameterised form of the settings fixture. The parameter is passed to installModel, which knows
// "c35" and takes any other name as the m28 model, so a further model needs its own branch there
// first.
class Defaults : public settingstest::SettingsTest, public ::testing::WithParamInterface<const char*> {};

// A full pass over both records must yield the fixed defaults, the model's own values and the
// numbered paper slots, for each model name listed in the instantiation below.
TEST_P(Defaults, FillBothRecordsWithTheDriversAndTheModelsDefaults) {
  CdddHandle* h = open(installModel(GetParam()));
  ASSERT_TRUE(h);
  Buffers b;
  // The 0xAB fill shows that the call clears the records itself: the last checks expect 0 for an
  // identifier that no handler fills, which leftover bytes would spoil.
  std::memset(b.dm.data(), 0xAB, b.dm.size());
  std::memset(b.pd.data(), 0xAB, b.pd.size());
  ASSERT_EQ(
      cdm_SetDefaultDevmode(h, b.dm.data(), b.pd.data(), u"A printer name longer than thirty-one characters"),
      1);
  BYTE* dm = b.dm.data();
  BYTE* pd = b.pd.data();
  // Expected values after widening to 32 bits. An unreadable setting comes back as 0xDEADBEEF and
  // so fails here instead of passing as 0. The paper slots are checked at both ends: 0x1701 + 19 =
  // 0x1714 for widths, 0x1715 + 19 = 0x1728 for lengths.
  struct {
    WORD id;
    DWORD want;
  } cases[] = {
      {0x002, 0x401},  {0x003, 0x5040}, {0x004, 220},     {0x005, 1360},    {0x101, 0x5040},
      {0x701, 0x5040}, {0x102, 0x2103}, {0x200b, 0x2103}, {0x200c, 0x5040}, {0x200a, 4492},
      {0x00c, 1},      {0x016, 1},      {0x00a, 2100},    {0x009, 2970},    {0x1701, 2100},
      {0x1714, 2100},  {0x1715, 2970},  {0x1728, 2970},   {0x008, 9},
  };
  for (const auto& c : cases) EXPECT_EQ(value(c.id, dm, pd), c.want) << std::hex << c.id;
  // The name is cut to 31 characters, which leaves room for the terminator in a field of 32: "A
  // printer name longer than " takes 27, then "thir" takes 4.
  EXPECT_EQ(text(0x001, dm, pd), u"A printer name longer than thir");
  EXPECT_EQ(text(0x013, dm, pd), u"A4");
  // Without the resource file the slots take the built-in base name.
  EXPECT_EQ(text(0x1729, dm, pd), u"User Defined1");
  // Slots count from 0 in the identifiers and from 1 in the names: 0x1729 + 19 = 0x173c is "User
  // Defined20".
  EXPECT_EQ(text(0x173c, dm, pd), u"User Defined20");
  WORD err = 0;
  // The caller owns the returned name, so it is compared through a copy and then released with
  // GlobalFree.
  LPWSTR model = cdddGetModelName(h, &err);
  ASSERT_TRUE(model);
  EXPECT_EQ(text(0x103, dm, pd), std::u16string(model));
  GlobalFree(model);
  // Identifiers without a handler row keep the zero of the cleared record.
  EXPECT_EQ(value(0x1601, dm, pd), 0u);
  EXPECT_NE(value(0x006, dm, pd), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, Defaults, ::testing::Values("c35", "m28"));

class Pass : public settingstest::SettingsTest {};

// Either record may be null and is then left out. The remaining one must match the full pass byte
// for byte, so no default may depend on the other record being present. A null model handle gives
// 0 even with both buffers.
TEST_F(Pass, PrinterDataAloneOrDevmodeAlone) {
  CdddHandle* h = open(installModel("c35"));
  ASSERT_TRUE(h);
  Buffers full, pdOnly, dmOnly;
  ASSERT_EQ(cdm_SetDefaultDevmode(h, full.dm.data(), full.pd.data(), u"P"), 1);
  ASSERT_EQ(cdm_SetDefaultDevmode(h, nullptr, pdOnly.pd.data(), u"P"), 1);
  ASSERT_EQ(cdm_SetDefaultDevmode(h, dmOnly.dm.data(), nullptr, u"P"), 1);
  EXPECT_EQ(pdOnly.pd, full.pd);
  EXPECT_EQ(dmOnly.dm, full.dm);
  EXPECT_EQ(cdm_SetDefaultDevmode(nullptr, full.dm.data(), full.pd.data(), u"P"), 0);
}

TEST_F(Pass, AnOptionWithoutAUsableDefaultLeavesOnlyItselfZero) {
  // The orientation option names no default item: the setting offers no
  // value, and the rest of its group is still filled.
  std::string dir = compile("ombrc35", {{"default: Portrait", "default: 0"}});
  CdddHandle* h = open(install("C35V", "ombrc35.ddd", {dir + "/ombrc35.ddd"}));
  ASSERT_TRUE(h);
  Buffers b;
  ASSERT_EQ(cdm_SetDefaultDevmode(h, b.dm.data(), b.pd.data(), u"P"), 1);
  // Zero here means readable and empty, because an unreadable setting would give 0xDEADBEEF. The
  // three checks after it show that the pass went on beyond the failing option.
  EXPECT_EQ(value(0x007, b.dm.data(), b.pd.data()), 0u);
  EXPECT_EQ(value(0x008, b.dm.data(), b.pd.data()), 9u);
  EXPECT_EQ(value(0x00c, b.dm.data(), b.pd.data()), 1u);
  EXPECT_EQ(value(0x016, b.dm.data(), b.pd.data()), 1u);
}

TEST_F(Pass, PresetsReplaceTheDefault) {
  HANDLE printer = installModel("m28");
  // The order matters: installModel sets the driver directory, the preset file is written into it,
  // and only then is the model opened, since the handle is expected to carry the presets in
  // pPreConfig.
  writeDriverFile(u"ombrm28x.cfg",
                  "[default]\r\nPaper_Setting.default=ab_series\r\nJobType.enforced=box_print\r\n");
  CdddHandle* h = open(printer);
  ASSERT_TRUE(h && h->pPreConfig);
  DWORD_PTR v = 0;
  WORD type = 0;
  DWORD size = 0;
  ASSERT_EQ(cdmGetDefaultData(h, 0x1104, &v, &type, &size), 1);
  // The value arrives in a pointer-sized variable together with its type. The conversion gets the
  // variable's address and reads just the width that the type calls for.
  EXPECT_EQ(cdmDmConvertDWORD(type, &v), 1u);
  ASSERT_EQ(cdmGetDefaultData(h, 0x14E, &v, &type, &size), 1);
  EXPECT_EQ(cdmDmConvertDWORD(type, &v), 3u);
  Buffers b;
  ASSERT_EQ(cdm_SetDefaultDevmode(h, b.dm.data(), b.pd.data(), u"P"), 1);
  EXPECT_EQ(value(0x1104, b.dm.data(), b.pd.data()), 1u);
  EXPECT_EQ(value(0x14E, b.dm.data(), b.pd.data()), 3u);
  // Writes the default of one setting alone, where cdm_SetDefaultDevmode runs through them all.
  EXPECT_EQ(cdmSetDefaultData(h, b.dm.data(), 0x14E, b.pd.data()), 1);
  EXPECT_EQ(cdmGetDefaultData(h, 0x1601, &v, &type, &size), -1);  // no row
}

TEST_F(Pass, ChecksStrictAndLenient) {
  CdddHandle* h = open(installModel("c35"));
  ASSERT_TRUE(h);
  Buffers b;
  ASSERT_EQ(cdm_SetDefaultDevmode(h, b.dm.data(), b.pd.data(), u"P"), 1);
  BYTE* dm = b.dm.data();
  BYTE* pd = b.pd.data();
  // A maximum above 1 keeps the rows for 1 copy and for the maximum distinct.
  INT maxCopies = cdddGetMaxCopies(h);
  ASSERT_GT(maxCopies, 1);
  // Lenient is not simply a wider strict: one copy above the maximum passes only lenient, as does
  // 9999 for 0x00d, while size 1580 passes only strict. Zero copies fail both.
  struct {
    WORD id;
    DWORD v;
    INT strict, lenient;
  } cases[] = {
      {0x00c, 0, 0, 0},
      {0x00c, 1, 1, 1},
      {0x00c, (DWORD)maxCopies, 1, 1},
      {0x00c, (DWORD)maxCopies + 1, 0, 1},
      {0x007, 1, 1, 1},
      {0x007, 3, 0, 0},
      {0x004, 1580, 1, 0},
      {0x004, 221, 0, 0},
      {0x010, 3, 1, 1},
      {0x010, 4, 0, 0},
      {0x00d, 9999, 0, 1},
      {0x002, 0x400, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << c.v);
    // Each row overwrites the setting in the same two buffers and nothing is put back, so later
    // rows run with the values left by earlier ones.
    ASSERT_TRUE(settingstest::set(c.id, dm, pd, c.v));
    EXPECT_EQ(cdmCheckData(h, c.id, dm, pd, CDM_MODE_CHECK), c.strict);
    EXPECT_EQ(cdmCheckData(h, c.id, dm, pd, CDM_MODE_LENIENT), c.lenient);
  }
  EXPECT_EQ(cdmCheckData(h, 0x1601, dm, pd, CDM_MODE_CHECK), 0);
}

// The ICM intent by build and system: the NT 4.0 build knows 1 to 3, the
// 2000/XP build 1 to 4; on NT 4.0 itself every value passes; only the two
// check kinds answer.
TEST_F(Pass, IcmIntentByBuildAndSystem) {
  CdddHandle* h = open(installModel("c35"));
  ASSERT_TRUE(h);
  Buffers b;
  ASSERT_EQ(cdm_SetDefaultDevmode(h, b.dm.data(), b.pd.data(), u"P"), 1);
  // Value 4 shows all three cases: accepted by the 2000 build, refused by the NT 4.0 build on
  // version 5, accepted by that same build on version 4. The last row shows that the running
  // system lifts the check, not the build, as even 0 then passes.
  struct {
    StartupBuild build;
    DWORD major;
    DWORD v;
    INT strict, lenient;
  } cases[] = {
      {STARTUP_BUILD_2000, 5, 0, 0, 0}, {STARTUP_BUILD_2000, 5, 1, 1, 1}, {STARTUP_BUILD_2000, 5, 4, 1, 1},
      {STARTUP_BUILD_2000, 5, 5, 0, 0}, {STARTUP_BUILD_NT4, 5, 1, 1, 1},  {STARTUP_BUILD_NT4, 5, 3, 1, 1},
      {STARTUP_BUILD_NT4, 5, 4, 0, 0},  {STARTUP_BUILD_NT4, 5, 0, 0, 0},  {STARTUP_BUILD_NT4, 4, 4, 1, 1},
      {STARTUP_BUILD_NT4, 4, 99, 1, 1}, {STARTUP_BUILD_2000, 4, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.build << " " << c.major << " " << c.v);
    startup_SetBuild(c.build);
    // Major 4 stands for NT 4.0 (build 1381), any other row for Windows XP (5.1, build 2600).
    plat_SetVersion(c.major, c.major == 4 ? 0 : 1, c.major == 4 ? 1381 : 2600, 6);
    ASSERT_TRUE(settingstest::set(0x017, b.dm.data(), b.pd.data(), c.v));
    EXPECT_EQ(cdmCheckData(h, 0x017, b.dm.data(), b.pd.data(), CDM_MODE_CHECK), c.strict);
    EXPECT_EQ(cdmCheckData(h, 0x017, b.dm.data(), b.pd.data(), CDM_MODE_LENIENT), c.lenient);
  }
  // Build and system version are state shared by the whole process, so they are set back for the
  // tests that follow.
  startup_SetBuild(STARTUP_BUILD_2000);
  plat_SetVersion(5, 1, 2600, 2);
}

// The older public DEVMODE size each build accepts: Windows 95's 212 in the
// 2000/XP build, NT 4.0's 228 in the NT 4.0 build.
TEST_F(Pass, DevmodeSizesByBuild) {
  CdddHandle* h = open(installModel("c35"));
  ASSERT_TRUE(h);
  Buffers b;
  ASSERT_EQ(cdm_SetDefaultDevmode(h, b.dm.data(), b.pd.data(), u"P"), 1);
  struct {
    StartupBuild build;
    DWORD size;
    INT accepted;
  } cases[] = {{STARTUP_BUILD_2000, 212, 1}, {STARTUP_BUILD_2000, 228, 0}, {STARTUP_BUILD_NT4, 228, 1},
               {STARTUP_BUILD_NT4, 212, 0},  {STARTUP_BUILD_NT4, 220, 1},  {STARTUP_BUILD_NT4, 1580, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.build << " " << c.size);
    startup_SetBuild(c.build);
    // Only the size field's value changes here; the buffer behind it keeps its full length.
    ASSERT_TRUE(settingstest::set(0x004, b.dm.data(), b.pd.data(), c.size));
    EXPECT_EQ(cdmCheckData(h, 0x004, b.dm.data(), b.pd.data(), CDM_MODE_CHECK), c.accepted);
  }
  startup_SetBuild(STARTUP_BUILD_2000);
}

TEST(Values, CompareAndConvert) {
  // For type 6 the comparison takes the address of a string pointer. Hence &none is a valid
  // address holding a null string, and both it and a plain null argument give 2.
  LPCWSTR a = u"abc", b = u"abc", c = u"abd", none = nullptr;
  EXPECT_EQ(cdmCompare(6, &a, &b), 0);
  EXPECT_EQ(cdmCompare(6, &a, &c), -1);
  EXPECT_EQ(cdmCompare(6, &c, &a), 1);
  EXPECT_EQ(cdmCompare(6, &a, &none), 2);
  EXPECT_EQ(cdmCompare(6, nullptr, &a), 2);
  int16_t s1 = -1, s2 = 1;
  uint16_t u1 = 0xFFFF, u2 = 1;
  EXPECT_EQ(cdmCompare(2, &s1, &s2), -1);
  EXPECT_EQ(cdmCompare(3, &u1, &u2), 1);
  // The same 32 bits order differently by type: as type 4 they are -1 and smaller than 1, as type
  // 5 they are 0xFFFFFFFF and larger.
  int32_t l1 = -1, l2 = 1;
  EXPECT_EQ(cdmCompare(4, &l1, &l2), -1);
  EXPECT_EQ(cdmCompare(5, &l1, &l2), 1);
  EXPECT_EQ(cdmCompare(9, &l1, &l2), 2);
  EXPECT_EQ(cdmCompare(7, &l1, &l2), 2);
  EXPECT_EQ(cdmDmConvertINT(2, &s1), -1);
  EXPECT_EQ(cdmDmConvertDWORD(3, &u1), 0xFFFFu);
  EXPECT_EQ(cdmDmConvertWORD(4, &l1), 0xFFFF);
  // The size call takes the string itself, not the address of its pointer as cdmCompare does. Two
  // characters and the terminator make 3 * 2 = 6 bytes.
  EXPECT_EQ(cdmSetParamSize(u"ab", 6, -1), 6u);
  EXPECT_EQ(cdmSetParamSize(nullptr, 6, -1), 0u);
  EXPECT_EQ(cdmSetParamSize(nullptr, 9, -1), 92u);
  EXPECT_EQ(cdmSetParamSize(nullptr, 8, -1), 1u);
  EXPECT_EQ(cdmGetMaxDefineNum(), 20);
}

TEST(Values, StampColoursAndUserPaperSlots) {
  // Starts at a value that is no expected colour, so the 0 for code 7 must have been written by
  // the call.
  COLORREF c = 123;
  EXPECT_EQ(cdmStampColorGet(7, &c, -1), 1);
  EXPECT_EQ(c, 0u);
  EXPECT_EQ(cdmStampColorGet(1, &c, -1), 1);
  EXPECT_EQ(c, 0x0033ffu);
  EXPECT_EQ(cdmStampColorGet(8, &c, -1), 0);
  // With an index of 0 or more the code is ignored: 0 is no valid code, yet position 2 succeeds.
  // Position 7 is one past the last.
  EXPECT_EQ(cdmStampColorGet(0, &c, 2), 1);
  EXPECT_EQ(c, 0x00ccffu);
  EXPECT_EQ(cdmStampColorGet(0, &c, 7), 0);
  // Paper 287 belongs to slot 5 counted from 0, so the identifiers are 0x1706, 0x171A and 0x172E.
  // Paper 9 is a standard size and has no slot.
  WORD paper = 287, w = 0, l = 0, n = 0;
  EXPECT_EQ(cdmSearchDefineId(&paper, 3, &w, &l, &n, nullptr), 1);
  EXPECT_EQ(w, 0x1701 + 5);
  EXPECT_EQ(l, 0x1715 + 5);
  EXPECT_EQ(n, 0x1729 + 5);
  paper = 9;
  EXPECT_EQ(cdmSearchDefineId(&paper, 3, &w, &l, &n, nullptr), 0);
}

TEST(Tables, EveryGroupIsFoundAndRowsMatchTheLayout) {
  for (DWORD g = 0; g < CDM_GROUP_COUNT; ++g) {
    const CdmFuncTblRow* t = local_GetCdmDmDataFuncTbl(g);
    ASSERT_TRUE(t);
    for (WORD i = 0; i < t->count; ++i) {
      // Comparing addresses, not contents, also catches an identifier listed twice, since a lookup
      // can return only one of the two rows.
      EXPECT_EQ(cdmSerchDmDataFuncTbl((WORD)t->rows[i].id), &t->rows[i]);
      EXPECT_TRUE(ddm_FindRow((WORD)t->rows[i].id)) << std::hex << t->rows[i].id;
    }
    // The count leaves out a closing row with identifier 0, so tables can be walked by count or up
    // to that row.
    EXPECT_EQ(t->rows[t->count].id, 0u);
  }
  EXPECT_EQ(local_GetCdmDmDataFuncTbl(12), nullptr);
  EXPECT_EQ(local_IsLocalFuncSupported(cdmSerchDmDataFuncTbl(0x007), CDM_MODE_DEFAULT), 0);
  EXPECT_EQ(local_IsLocalFuncSupported(cdmSerchDmDataFuncTbl(0x00c), CDM_MODE_DEFAULT), 1);
}

}  // namespace
