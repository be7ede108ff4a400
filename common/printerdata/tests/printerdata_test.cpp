/*
 * Runs pd_GetPrinterData and pd_SetPrinterData against an installed sample printer while the
 * functions defined here answer for the services around them. Those functions count their calls in
 * the shared `w` and take their outcomes from it, so a test sets `w`, stores a block, reads or
 * writes, then compares bytes and counters. Each source of data has its own fill byte, which lets
 * a comparison tell where a range came from. The fixture resets `w` in SetUp, so a test may change
 * it only in its own body.
 */
#include "printerdata/printerdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "settings/ddm_access.h"
#include "upgrade/printer_block.h"

// ---- stand-ins for the defaults, the presets, the conversion and the
// per-user store (the device data is the sample model's own) -----------------
// The per-user store keeps one record; its "per-user part" of a block is,
// for these tests, the 16 bytes at offset 200.
#include "printerdata/testsupport/model_variant.h"

namespace {

// Covers bytes 200 to 215, clear of offsets 0x300 and 4000, which the tests probe for the rest of
// the block.
constexpr size_t kUserAt = 200, kUserLen = 16;

// The counters are not reset between reads, so expectations later in a test are running totals.
struct World {
  bool hasPrnid = false;
  int prnidsCreated = 0;
  bool userRecord = false;  // the current user has a stored record
  std::vector<BYTE> userBytes = std::vector<BYTE>(kUserLen, 0);
  int userSaves = 0;
  int defaults = 0;
  bool defaultsFail = false;
  int conversions = 0;
  INT conversionResult = 0;
  int presets = 0;
  INT presetKind = -1;
} w;

}  // namespace

INT cdm_SetDefaultDevmode(CdddHandle*, LPVOID devmode, LPVOID pd, LPCWSTR name) {
  ++w.defaults;
  EXPECT_EQ(std::u16string(name), u"DummyName");
  EXPECT_NE(devmode, nullptr);
  // Returns before touching `pd`, so a failing call leaves the block as it was.
  if (w.defaultsFail) return 0;
  std::memset(pd, 0xDF, PD_BLOCK_SIZE);
  return 1;
}
INT PreConfig_SetAllDataToDDM(void* preConfig, LPVOID devmode, LPVOID pd, INT kind) {
  EXPECT_EQ(preConfig, nullptr);  // the sample model has no pre-configuration file
  EXPECT_EQ(devmode, nullptr);
  EXPECT_NE(pd, nullptr);
  ++w.presets;
  w.presetKind = kind;
  return 1;
}
INT CommonConvertPrinterData(LPVOID stored, LPVOID out, CdddHandle*) {
  ++w.conversions;
  // Fills the output even when the result reports failure, so a test can prove that defaults
  // replace a half-accepted conversion. The mark at 4000 differs from the pattern of block(),
  // which gives 4000 * 13 = 0x20 there.
  std::memcpy(out, stored, PD_BLOCK_SIZE);
  ((BYTE*)out)[4000] = 0xC0;
  return w.conversionResult;
}
INT getPRNID(HANDLE, BYTE* id) {
  if (w.hasPrnid) std::memset(id, 0x11, 16);
  return w.hasPrnid;
}
// The assignment is intended: it records the identifier as present and returns 1.
INT setPRNID(HANDLE, const BYTE*) { return w.hasPrnid = true; }
INT CrUsrReg_QmzCreatePRNID(HANDLE, BYTE* id) {
  // Leaves hasPrnid alone; an identifier counts as present only once setPRNID has been called.
  ++w.prnidsCreated;
  std::memset(id, 0x22, 16);
  return 1;
}
INT GetCurrentUserSettingInfo(HANDLE, LPVOID pd, BYTE* record) {
  std::memcpy(record, (BYTE*)pd + kUserAt, kUserLen);
  return 1;
}
INT SetCurrentUserSettingInfo(LPVOID pd, const BYTE* record, INT) {
  std::memcpy((BYTE*)pd + kUserAt, record, kUserLen);
  return 1;
}
INT SaveCurrentUserSettingInfo(HANDLE, BYTE* record, INT) {
  ++w.userSaves;
  w.userRecord = true;
  w.userBytes.assign(record, record + kUserLen);
  return 1;
}
INT LoadCurrentUserSettingInfo(HANDLE, BYTE* record, INT) {
  // Without a record the 0xAA filler is handed out. The temporary vector lives until the end of
  // the full expression, so its pointer is still valid during the copy.
  std::memcpy(record, w.userRecord ? w.userBytes.data() : std::vector<BYTE>(kUserLen, 0xAA).data(), kUserLen);
  return 1;
}
// Needs both the identifier and the record; either one alone counts as no user settings.
INT CurrentUserSettingInfoRegCheck(HANDLE) { return w.hasPrnid && w.userRecord; }
INT SetDefaultCurrentUserSettingInfo(BYTE* record) {
  std::memset(record, 0x5A, kUserLen);
  return 1;
}

namespace {

class PrinterData : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // `w` is global and would otherwise carry counts and flags over from the previous test.
    w = World{};
    ddm_AccessUseLinked(TRUE);
    install(ombrtest::buildDir() + "/share/ombrc35.ddd");
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"Printer", &h_, &d));
    cddd_ = cddd_Open(h_);
    // Taken after cddd_Open, so blocks held by the open handle belong to the baseline.
    live_ = plat_LiveGlobalBlocks();
  }
  void TearDown() override {
    // Must come before cddd_Close, which could release blocks counted in the baseline. A test
    // therefore has to free every global block it receives.
    EXPECT_EQ(plat_LiveGlobalBlocks(), live_);
    cddd_Close(cddd_);
    ClosePrinter(h_);
    ddm_AccessUseLinked(FALSE);
    MachineTest::TearDown();
  }
  // Also called in mid-test to give the same printer other device data; the file passed must be
  // named ombrc35.ddd to match dataFile.
  void install(const std::string& ddd) {
    const char* copies[] = {ddd.c_str(), nullptr};
    PlatPrinterSetup s{};
    s.name = "Printer";
    s.dataFile = "ombrc35.ddd";
    s.copyFiles = copies;
    ASSERT_TRUE(plat_InstallPrinter(&s));
  }
  // A block of the given versions with a recognisable body.
  std::vector<BYTE> block(WORD structure, WORD driver) {
    std::vector<BYTE> b(PD_BLOCK_SIZE);
    // Repeats only every 256 bytes, so shifted data shows. Offset 200 gets 2600 mod 256 = 0x28,
    // unlike any user fill byte used here.
    for (size_t i = 0; i < b.size(); ++i) b[i] = (BYTE)(i * 13);
    DWORD s = structure, d = driver;
    // The versions go in after the pattern, which would otherwise overwrite them.
    EXPECT_EQ(ddm_SetValue(0x200c, nullptr, b.data(), DDMT_WORD, 2, &s), DDM_OK);
    EXPECT_EQ(ddm_SetValue(0x200b, nullptr, b.data(), DDMT_WORD, 2, &d), DDM_OK);
    return b;
  }
  void store(const std::vector<BYTE>& b) {
    ASSERT_TRUE(qmSavePrinterDataToRegistry(h_, b.data(), (DWORD)b.size(), PD_KIND_PRINTERDATA, 0));
  }
  std::vector<BYTE> read() {
    // The 0xEE fill exposes bytes that a read reports as done but never wrote.
    std::vector<BYTE> out(PD_BLOCK_SIZE, 0xEE);
    EXPECT_TRUE(pd_GetPrinterData(h_, out.data(), cddd_));
    return out;
  }
  HANDLE h_ = nullptr;
  CdddHandle* cddd_ = nullptr;
  size_t live_ = 0;
};

TEST_F(PrinterData, CurrentBlockIsTakenWithTheUsersValuesOverIt) {
  auto stored = block(0x4005, PD_CURRENT_DRIVER_VERSION);
  store(stored);
  w.userRecord = true;
  w.userBytes.assign(kUserLen, 0x77);
  auto got = read();
  auto want = stored;
  std::fill(want.begin() + kUserAt, want.begin() + kUserAt + kUserLen, 0x77);
  EXPECT_EQ(got, want);
  EXPECT_EQ(w.prnidsCreated, 1);  // the printer had no identifier yet
  EXPECT_EQ(w.defaults, 0);
  EXPECT_EQ(w.conversions, 0);
  // The presets are applied even to a block that needs neither defaults nor conversion.
  EXPECT_EQ(w.presets, 1);
  EXPECT_EQ(w.presetKind, 1);
}

TEST_F(PrinterData, OlderStructureHandsTheBlocksValuesToTheUser) {
  // One below the 0x4005 of the previous test, with neither a user record nor an identifier
  // present.
  auto stored = block(0x4004, PD_CURRENT_DRIVER_VERSION);
  store(stored);
  auto got = read();
  EXPECT_EQ(got, stored);
  EXPECT_EQ(w.userSaves, 1);
  EXPECT_EQ(w.userBytes, std::vector<BYTE>(stored.begin() + kUserAt, stored.begin() + kUserAt + kUserLen));
  EXPECT_EQ(w.prnidsCreated, 0);
  // Once the user has a record and the printer an identifier, it is laid over.
  w.hasPrnid = true;
  // The first read's save already set userRecord, so only the identifier was lacking. The
  // unchanged save count below shows that the block's values are not handed over twice.
  w.userBytes.assign(kUserLen, 0x31);
  got = read();
  EXPECT_EQ(got[kUserAt], 0x31);
  EXPECT_EQ(w.userSaves, 1);
}

TEST_F(PrinterData, NoRightsNoNewIdentifierButTheBlockIsRead) {
  auto stored = block(0x4010, PD_CURRENT_DRIVER_VERSION);
  store(stored);
  plat_SetAdministrator(FALSE);
  auto got = read();
  EXPECT_EQ(w.prnidsCreated, 0);
  EXPECT_EQ(got[kUserAt], 0xAA);  // the user's (default) record still applies
  EXPECT_EQ(got[0x300], stored[0x300]);
}

TEST_F(PrinterData, OtherLayoutsAreConvertedAndFailuresFallBackToDefaults) {
  store(block(0x4005, 0x2102));
  auto got = read();
  EXPECT_EQ(w.conversions, 1);
  EXPECT_EQ(got[4000], 0xC0);
  EXPECT_EQ(w.defaults, 0);

  // The stored block is still the old layout, so this read converts again and then rejects the
  // result.
  w.conversionResult = -1;
  got = read();
  EXPECT_EQ(w.defaults, 1);
  EXPECT_EQ(got, std::vector<BYTE>(PD_BLOCK_SIZE, 0xDF));

  // Nothing stored, or a damaged store: defaults, and still the presets.
  ASSERT_TRUE(qmDeleatePrinterData(h_, PD_KIND_PRINTERDATA));
  got = read();
  EXPECT_EQ(w.defaults, 2);
  // One for each of the three reads, whichever way the block was obtained.
  EXPECT_EQ(w.presets, 3);
  w.defaultsFail = true;
  std::vector<BYTE> out(PD_BLOCK_SIZE);
  // Called directly because read() expects success; with nothing stored and no defaults there is
  // no block to return.
  EXPECT_FALSE(pd_GetPrinterData(h_, out.data(), cddd_));
  EXPECT_FALSE(pd_GetPrinterData(nullptr, out.data(), cddd_));
  EXPECT_FALSE(pd_GetPrinterData(h_, nullptr, cddd_));
  EXPECT_FALSE(pd_GetPrinterData(h_, out.data(), nullptr));
}

TEST_F(PrinterData, WritingStoresUserDefaultsAndLeavesTheCallersBlock) {
  auto mine = block(0x4005, PD_CURRENT_DRIVER_VERSION);
  std::fill(mine.begin() + kUserAt, mine.begin() + kUserAt + kUserLen, 0x44);
  auto before = mine;
  ASSERT_TRUE(pd_SetPrinterData(h_, mine.data(), TRUE));
  // The user range is replaced in what gets stored, so the caller's 0x44 bytes must survive.
  EXPECT_EQ(mine, before);
  DWORD size = 0;
  LPVOID stored = nullptr;
  ASSERT_TRUE(qmGetPrinterDataFromRegistry(h_, &size, PD_KIND_PRINTERDATA, 0, &stored, FALSE));
  ASSERT_EQ(size, (DWORD)PD_BLOCK_SIZE);
  auto want = before;
  std::fill(want.begin() + kUserAt, want.begin() + kUserAt + kUserLen, 0x5A);
  EXPECT_EQ(std::vector<BYTE>((BYTE*)stored, (BYTE*)stored + size), want);
  // The caller owns the returned block; keeping it would fail the count in TearDown.
  GlobalFree(stored);
}

TEST_F(PrinterData, SpoolerSideDllNameIsRegisteredEvenWithoutSave) {
  auto mine = block(0x4005, PD_CURRENT_DRIVER_VERSION);
  // The call reports FALSE because nothing is saved, yet the name must be registered as a side
  // effect.
  EXPECT_FALSE(pd_SetPrinterData(h_, mine.data(), FALSE));
  WCHAR name[32] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(
      GetPrinterDataW(h_, (LPWSTR)u"SPLUserModePrinterDriver", &type, (LPBYTE)name, sizeof name, &needed),
      (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  // Eleven characters of two bytes each; the zeroed buffer supplies the terminator for the
  // comparison.
  EXPECT_EQ(needed, 22u);  // "ombrsp4.dll" without its terminator
  EXPECT_EQ(std::u16string(name), u"ombrsp4.dll");
  // The missing size value shows that the block itself was not written.
  EXPECT_EQ(GetPrinterDataW(h_, (LPWSTR)u"PrinterDataSize", &type, nullptr, 0, &needed),
            (DWORD)ERROR_FILE_NOT_FOUND);

  // A name that is not a plain file name is never registered.
  std::string ddd = ombrtest::compileModelVariant("ombrc35", "spooler_module: ombrsp4.dll",
                                                  "spooler_module: \"..\\\\spool.dll\"", root_);
  ASSERT_FALSE(ddd.empty());
  install(ddd);
  EXPECT_EQ(MakeUMDllName(h_), nullptr);
  EXPECT_FALSE(SetSPLUMName(h_));
}

TEST_F(PrinterData, WritingNeedsRights) {
  auto mine = block(0x4005, PD_CURRENT_DRIVER_VERSION);
  plat_SetAdministrator(FALSE);
  HANDLE user = nullptr;
  // Opened after the rights are withdrawn and without asking for any access, unlike the fixture's
  // own handle.
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"Printer", &user, nullptr));
  EXPECT_FALSE(SetSPLUMName(user));
  EXPECT_FALSE(pd_SetPrinterData(user, mine.data(), TRUE));
  ClosePrinter(user);
}

}  // namespace
