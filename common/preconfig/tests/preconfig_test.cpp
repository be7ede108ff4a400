// The pre-configuration file and the log switch, read from files in the
// driver directory of an installed sample model.
#include "preconfig/preconfig.h"

#include <gtest/gtest.h>

#include "defaults/testsupport/settings_fixture.h"

using settingstest::Buffers;
using settingstest::set;
using settingstest::value;

namespace {

// Each handle that openText returns belongs to the fixture, so a test must not close it itself. A
// failed open returns null and is not recorded.
class PreConfig : public settingstest::SettingsTest {
 protected:
  // Opens `text` written as the file "presets.cfg" for the model name.
  PreConfigHandle* openText(const std::string& text, LPCWSTR model = u"ombr C3500 PCL6") {
    // A model is installed only when the test has not done so, which lets a test install one first
    // and write other driver files before opening.
    if (driverDir_.empty()) installModel("c35");
    // Each call overwrites the same file. Handles opened earlier keep their contents, since the
    // file is read only while opening.
    writeDriverFile(u"presets.cfg", text);
    std::u16string path = driverDir_ + u"presets.cfg";
    auto* h = (PreConfigHandle*)PreConfig_OpenFileEx(model, path.c_str());
    if (h) opened_.push_back(h);
    return h;
  }
  void TearDown() override {
    // The handles go before the base class takes down the setup they were made in.
    for (auto* h : opened_) PreConfig_CloseFileEx(h);
    SettingsTest::TearDown();
  }
  std::vector<PreConfigHandle*> opened_;
};

// `value` has a meaning only when `found` is 1; `flags` stands on its own.
struct Preset {
  INT found;
  INT value;
  WORD flags;
};

// Joins the two queries on one setting. The result of the flag query is dropped because a setting
// the file does not mention already shows as flags 0.
Preset lookUp(WORD id, void* h) {
  Preset p{};
  DWORD v = 0;
  p.found = PreConfig_GetDefaultData(id, h, &v, DDMT_DWORD);
  p.value = (INT)v;
  PreConfig_GetPropertyFlg(id, h, &p.flags);
  return p;
}

// Only the x of the prefix must be lower case; digits may be either, so 0x1F gives 16 + 15 = 31.
// Nine digits, a stray letter or a blank at either end give 0, which therefore cannot be told from
// a switch set to 0.
TEST(LogSwitch, OnlyLowerCaseHexWithAtMostEightDigits) {
  struct {
    const char16_t* text;
    DWORD value;
  } cases[] = {
      {u"0x1F", 31},       {u"0x", 0},    {u"0X1F", 0},
      {u"0x123456789", 0}, {u"0x12G", 0}, {u"0xffffffff", 0xffffffff},
      {u"0x00000001", 1},  {u"1F", 0},    {u"", 0},
      {u" 0x1F", 0},       {u"0x1F ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Logout_ParseLogValue(c.text), c.value);
  EXPECT_EQ(Logout_ParseLogValue(nullptr), 0u);
}

TEST_F(PreConfig, LogSwitchIsReadWithAnExistingFileOnly) {
  installModel("c35");
  writeDriverFile(u".cfg", "[DEFAULT]\r\nLog=0x1F\r\n");
  // Both variables are process-wide, so values left by an earlier open must be cleared first.
  DebugFlag = 0;
  iReadCfg = 0;
  std::u16string missing = driverDir_ + u"absent.cfg";
  EXPECT_EQ(PreConfig_OpenFileEx(u"ombr C3500 PCL6", missing.c_str()), nullptr);
  EXPECT_EQ(iReadCfg, 0);  // no file, no switch
  openText("[default]\r\nJobType.enforced=1\r\n");
  EXPECT_EQ(iReadCfg, 1);
  EXPECT_EQ(DebugFlag, 31u);
  // The new text is malformed, so the second read must replace the old 31 with 0 and not keep it.
  writeDriverFile(u".cfg", "[DEFAULT]\r\nLog=0X1F\r\n");
  EXPECT_EQ(Logout_SetLogoutStatus(), 1);
  EXPECT_EQ(DebugFlag, 0u);
}

// To find its section, the model name has blank, hyphen and slash turned into underscores and is
// compared without regard to case: "AB-1 2/3" matches [ab_1_2_3].
TEST_F(PreConfig, ModelSectionWinsOverDefault) {
  const std::string file =
      "[default]\r\nJobType.enforced=fax\r\n"
      "[ab_1_2_3]\r\nJobType.enforced=secure_print\r\n";
  PreConfigHandle* h = openText(file, u"AB-1 2/3");
  ASSERT_TRUE(h);
  Preset p = lookUp(0x14E, h);
  EXPECT_EQ(p.found, 1);
  EXPECT_EQ(p.value, 1);
  EXPECT_EQ(p.flags, PRECONFIG_FLG_ENFORCED);
  // Another model falls back to "default".
  h = openText(file, u"XY 9");
  ASSERT_TRUE(h);
  EXPECT_EQ(lookUp(0x14E, h).value, 5);
  // Neither section: no pre-configuration.
  EXPECT_EQ(openText("[other]\r\nJobType.enforced=1\r\n", u"XY 9"), nullptr);
  // An empty file or a matching section without keys also yields null rather than a handle with no
  // entries.
  EXPECT_EQ(openText("", u"XY 9"), nullptr);
  EXPECT_EQ(openText("[default]\r\n", u"XY 9"), nullptr);
}

// Each line of the text exercises one reading rule. With USE_SPECIAL1 on, setting 0x1421 reports
// the macro's value and flags, and the DEFAULT flag of its own key Special1.default does not show.
TEST_F(PreConfig, KeysValuesAndFlags) {
  PreConfigHandle* h = openText(
      "[default]\r\n"
      "staple.enforced=9\r\n"                // a row that is not read
      "Paper_Setting.default=ab_series\r\n"  // file value 2 -> setting value 1
      "Paper_Setting.display=dimout\r\n"
      "Punch_Hole.display=hide\r\n"  // a property without a value
      "Special1.default=0\r\n"
      "USE_SPECIAL1=on\r\n"
      "Option_Interposer.enforced=\r\n"      // empty value: not found
      "option_interposer.default=ON\r\n"     // keys and names without regard to case
      "Option_HiCapacityTray.default=7\r\n"  // no pair for 7
      "Unknown.default=1\r\nno equals sign\r\n=1\r\n");
  ASSERT_TRUE(h);
  struct {
    WORD id;
    Preset want;
  } cases[] = {
      {0x0140, {0, 0, 0}},
      {0x1104, {1, 1, PRECONFIG_FLG_DEFAULT | PRECONFIG_FLG_DIMOUT}},
      {0x1422, {0, 0, PRECONFIG_FLG_HIDE}},
      {0x1421, {1, 1, PRECONFIG_FLG_ENFORCED | PRECONFIG_FLG_SHOW}},
      {0x100E, {1, 1, PRECONFIG_FLG_DEFAULT}},
      {0x110A, {0, 0, PRECONFIG_FLG_DEFAULT}},
      {0x014E, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Preset got = lookUp(c.id, h);
    EXPECT_EQ(got.found, c.want.found);
    // A failed lookup promises no value, so only the flags are compared then. For 0x110A the
    // DEFAULT flag stays although 7 cannot be converted: a flag alone does not prove a usable
    // value.
    if (c.want.found) {
      EXPECT_EQ(got.value, c.want.value);
    }
    EXPECT_EQ(got.flags, c.want.flags);
  }
  // Entries are kept in the reverse of the table order.
  ASSERT_GE(h->entryCount, 2);
  // Applying walks the array from the front, so the last matching table row is written first.
  EXPECT_EQ(h->entries[0].id, 0x1104);
  EXPECT_EQ(h->entries[h->entryCount - 1].id, 0x1421);
}

TEST_F(PreConfig, MalformedValuesCountAsZeroAndLongOnesAreCut) {
  PreConfigHandle* h = openText(
      "[default]\r\n"
      "JobType.enforced=junk\r\n"                                 // neither name nor number: 0
      "Option_HiCapacityTray.enforced=3rd\r\n"                    // leading digits
      "Option_FoldedPaperTray.enforced=99999999999999999999\r\n"  // huge: no pair
      "Punch_Hole.enforced=1xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n");
  ASSERT_TRUE(h);
  EXPECT_EQ(lookUp(0x14E, h).value, 0);
  // Unreadable text is not the same as a missing key: it enforces the value 0.
  EXPECT_EQ(lookUp(0x14E, h).found, 1);
  EXPECT_EQ(lookUp(0x110A, h).value, 3);
  // The oversized number is read, but has no conversion pair, so the lookup fails instead of
  // giving a wrong value.
  EXPECT_EQ(lookUp(0x1019, h).found, 0);
  EXPECT_EQ(lookUp(0x1422, h).value, 1);
}

// Both macros preset 0x14E. Applying runs through the reversed macro array and the last write
// wins, so the earlier table row decides and leaves 1, the value of secure_print. The lookup
// answers with the later row, 5 as for fax. The file's own JobType key loses both times.
TEST_F(PreConfig, EarlierMacroPrevailsWhenAppliedLaterOneWhenLookedUp) {
  installModel("c35");
  PreConfigHandle* h =
      openText("[default]\r\nFAX_MODE=1\r\nSECURE_PRINT=on\r\nJobType.enforced=box_print\r\n");
  ASSERT_TRUE(h);
  EXPECT_EQ(lookUp(0x14E, h).value, 5);
  Buffers b;
  EXPECT_EQ(PreConfig_SetAllDataToDDM(h, b.dm.data(), b.pd.data(), PRECONFIG_APPLY_ENFORCED), 1);
  EXPECT_EQ(value(0x14E, b.dm.data(), b.pd.data()), 1u);
  EXPECT_EQ(value(0x1003, b.dm.data(), b.pd.data()), 1u);
  EXPECT_EQ(value(0x101D, b.dm.data(), b.pd.data()), 1u);
  EXPECT_EQ(PreConfig_SetAllDataToDDM(nullptr, b.dm.data(), b.pd.data(), 1), 0);
}

TEST_F(PreConfig, KindOneAppliesEnforcedValuesOnly) {
  PreConfigHandle* h = openText(
      "[default]\r\nPaper_Setting.default=inch_series\r\nOption_Interposer.enforced=1\r\nMONOCOLOR_PRINT="
      "1\r\n");
  ASSERT_TRUE(h);
  Buffers b;
  set(0x050F, b.dm.data(), b.pd.data(), 1);
  // Setting 0x050F was put to 1 beforehand, so the 0 found below can only come from the macro.
  PreConfig_SetAllDataToDDM(h, b.dm.data(), b.pd.data(), PRECONFIG_APPLY_ENFORCED);
  // Paper_Setting carries the DEFAULT flag alone; 1 & 2 is 0, so kind 1 skips it.
  EXPECT_EQ(value(0x1104, b.dm.data(), b.pd.data()), 0u);
  EXPECT_EQ(value(0x100E, b.dm.data(), b.pd.data()), 1u);
  EXPECT_EQ(value(0x010E, b.dm.data(), b.pd.data()), 1u);
  EXPECT_EQ(value(0x050F, b.dm.data(), b.pd.data()), 0u);
  PreConfig_SetAllDataToDDM(h, b.dm.data(), b.pd.data(), PRECONFIG_APPLY_DEFAULT);
  EXPECT_EQ(value(0x1104, b.dm.data(), b.pd.data()), 4u);
  // Printer data alone: the DEVMODE settings are passed over.
  Buffers c;
  // Without a DEVMODE, settings that live there fail their read and are skipped, yet the call
  // still returns 1.
  EXPECT_EQ(PreConfig_SetAllDataToDDM(h, nullptr, c.pd.data(), PRECONFIG_APPLY_DEFAULT), 1);
  EXPECT_EQ(value(0x1104, nullptr, c.pd.data()), 4u);
}

TEST_F(PreConfig, TheHandleFindsTheFileNamedAfterTheCompanion) {
  HANDLE printer = installModel("m28");
  // The file must exist before the printer is opened, because the handle reads its presets at that
  // moment.
  writeDriverFile(u"ombrm28x.cfg", "[Ombr_M2800_pcl6]\r\nOption_FinisherD.enforced=available\r\n");
  CdddHandle* h = open(printer);
  ASSERT_TRUE(h);
  LPWSTR name = PreConfig_GetPreConfigFileName(h);
  ASSERT_TRUE(name);
  EXPECT_EQ(std::u16string(name), driverDir_ + u"ombrm28x.cfg");
  // The name is a global block that the caller frees.
  GlobalFree(name);
  ASSERT_TRUE(h->pPreConfig);
  EXPECT_EQ(lookUp(0x1014, h->pPreConfig).value, 1);
  // A model without companion file names it after its own file.
  CdddHandle* c = open(installModel("c35"));
  name = PreConfig_GetPreConfigFileName(c);
  ASSERT_TRUE(name);
  EXPECT_EQ(std::u16string(name), driverDir_ + u"ombrc35.cfg");
  GlobalFree(name);
  // A file name is returned even though nothing was loaded, so it does not promise that presets
  // exist.
  EXPECT_EQ(c->pPreConfig, nullptr);
}

TEST_F(PreConfig, NullArgumentsAndNoFile) {
  EXPECT_EQ(PreConfig_OpenFile(nullptr, u"x.cfg", PreConfigFuncIdTbl, PreConfigValueTbl, PreConfigMacroIdTbl),
            nullptr);
  EXPECT_EQ(PreConfig_OpenFileEx(u"m", nullptr), nullptr);
  EXPECT_EQ(PreConfig_CloseFileEx(nullptr), 1);
  EXPECT_EQ(PreConfig_CloseFile(nullptr), 1);
  // Starts nonzero to show that the flags are cleared even for a null handle.
  WORD flags = 7;
  EXPECT_EQ(PreConfig_GetPropertyFlg(0x14E, nullptr, &flags), 0);
  EXPECT_EQ(flags, 0);
  DWORD v = 0;
  EXPECT_EQ(PreConfig_GetDefaultData(0x14E, nullptr, &v, DDMT_DWORD), 0);
  EXPECT_EQ(PreConfig_GetPreConfigFileName(nullptr), nullptr);
}

}  // namespace
