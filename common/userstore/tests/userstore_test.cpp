#include "userstore/userstore.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "upgrade/printer_block.h"
#include "userstore/userstore_internal.h"

namespace {

std::u16string field(const BYTE* record, DWORD offset) {
  return std::u16string((const char16_t*)(record + offset));
}
void putString(BYTE* record, DWORD offset, const std::u16string& s) {
  std::memcpy(record + offset, s.c_str(), (s.size() + 1) * 2);
}

class UserStore : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    ASSERT_TRUE(ombrtest::installColourPrinter(&h_));
  }
  void TearDown() override {
    ClosePrinter(h_);
    ddm_AccessUseLinked(FALSE);
    MachineTest::TearDown();
  }
  bool hasPrnid() {
    BYTE id[16];
    return getPRNID(h_, id) == 1;
  }
  // The stored per-user "UserSettingInfo" bytes, as they lie in the registry.
  std::vector<BYTE> storedUserValue() {
    std::vector<BYTE> buf(4096);
    DWORD size = 0;
    LPWSTR path = nullptr;
    EXPECT_TRUE(GetCurrentUserPpMgnKey(h_, &path));
    std::u16string key(path);
    GlobalFree((HGLOBAL)path);
    key.resize(key.size() - std::u16string(u"\\Paper Margin").size());
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
    DWORD type = 0;
    size = (DWORD)buf.size();
    LONG rc = RegQueryValueExW(k, u"UserSettingInfo", nullptr, &type, buf.data(), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return {};
    buf.resize(size);
    return buf;
  }
  HANDLE h_ = nullptr;
};

TEST(Prnid, KeyPathSpellsBytesInUpperCaseHex) {
  BYTE id[16];
  for (int i = 0; i < 16; ++i) id[i] = (BYTE)i;
  LPWSTR out = nullptr;
  ASSERT_EQ(local_CreatePRNIDKey(u"Software\\Base\\", id, nullptr, &out), 1);
  EXPECT_EQ(std::u16string(out), u"Software\\Base\\000102030405060708090A0B0C0D0E0F");
  GlobalFree((HGLOBAL)out);
  for (int i = 0; i < 16; ++i) id[i] = (BYTE)(0xF0 + i);
  ASSERT_EQ(local_CreatePRNIDKey(u"B\\", id, u"Stamps\\Others", &out), 1);
  EXPECT_EQ(std::u16string(out), u"B\\F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF\\Stamps\\Others");
  GlobalFree((HGLOBAL)out);
  // The digits follow the base path as it stands: no separator is added.
  ASSERT_EQ(local_CreatePRNIDKey(u"Software\\Base", id, nullptr, &out), 1);
  EXPECT_EQ(std::u16string(out), u"Software\\BaseF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF");
  GlobalFree((HGLOBAL)out);
  EXPECT_EQ(local_CreatePRNIDKey(nullptr, id, nullptr, &out), 0);
}

TEST_F(UserStore, IdentifierIsTheDigestOfTimeAndName) {
  plat_SetClock(0x5F5E1234, 0);
  BYTE id[16] = {};
  ASSERT_EQ(CrUsrReg_QmzCreatePRNID(h_, id), 1);
  const BYTE seconds[4] = {0x34, 0x12, 0x5E, 0x5F};
  const std::u16string name = u"Printer";
  BYTE expect[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  EVP_DigestUpdate(ctx, seconds, 4);
  EVP_DigestUpdate(ctx, name.data(), name.size() * 2);
  EVP_DigestFinal_ex(ctx, expect, &len);
  EVP_MD_CTX_free(ctx);
  ASSERT_EQ(len, 16u);
  EXPECT_EQ(0, std::memcmp(id, expect, 16));
  EXPECT_EQ(CrUsrReg_QmzCreatePRNID(h_, nullptr), 0);
}

TEST_F(UserStore, StoredIdentifierIsNeverReplaced) {
  BYTE a[16], b[16], got[16];
  std::memset(a, 0xA1, 16);
  std::memset(b, 0xB2, 16);
  EXPECT_EQ(getPRNID(h_, got), 0);
  ASSERT_EQ(setPRNID(h_, a), 1);
  EXPECT_EQ(setPRNID(h_, b), 1);
  ASSERT_EQ(getPRNID(h_, got), 1);
  EXPECT_EQ(0, std::memcmp(got, a, 16));
}

TEST_F(UserStore, ReadersCreateNothingAndTheFirstWriterMakesTheIdentifier) {
  DWORD value = 0;
  EXPECT_EQ(LoadCurrentUserData(h_, &value, sizeof value, REG_DWORD, nullptr, u"X"), 1);
  EXPECT_FALSE(hasPrnid());
  EXPECT_EQ(CurrentUserSettingInfoRegCheck(h_), 0);
  DWORD seven = 7;
  ASSERT_EQ(SaveCurrentUserData(h_, &seven, 4, REG_DWORD, u"Sub", u"X"), 1);
  EXPECT_TRUE(hasPrnid());
  EXPECT_EQ(LoadCurrentUserData(h_, &value, sizeof value, REG_DWORD, u"Sub", u"X"), 0);
  EXPECT_EQ(value, 7u);
  // A stored value larger than the buffer is refused, not cut.
  BYTE big[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(SaveCurrentUserData(h_, big, 8, REG_BINARY, u"Sub", u"Big"), 1);
  value = 0x55;
  EXPECT_EQ(LoadCurrentUserData(h_, &value, sizeof value, REG_BINARY, u"Sub", u"Big"), 1);
  EXPECT_EQ(DeleteCurrentUser(h_, u"Sub"), 1);
  EXPECT_EQ(LoadCurrentUserData(h_, &value, sizeof value, REG_DWORD, u"Sub", u"X"), 1);
}

TEST_F(UserStore, RegCopyAllCopiesValuesAndSubkeys) {
  HKEY src = nullptr, dst = nullptr, sub = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Src", &src), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyW(src, u"Child\\Grand", &sub), ERROR_SUCCESS);
  DWORD v = 42;
  RegSetValueExW(src, u"A", 0, REG_DWORD, (BYTE*)&v, 4);
  RegSetValueExW(sub, u"B", 0, REG_SZ, (const BYTE*)u"hi", 6);
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Dst", &dst), ERROR_SUCCESS);
  ASSERT_EQ(RegCopyAll(dst, src), 1);
  DWORD type = 0, size = 4, got = 0;
  EXPECT_EQ(RegQueryValueExW(dst, u"A", nullptr, &type, (BYTE*)&got, &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 42u);
  HKEY copied = nullptr;
  ASSERT_EQ(RegOpenKeyW(dst, u"Child\\Grand", &copied), ERROR_SUCCESS);
  WCHAR text[8] = {};
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(copied, u"B", nullptr, &type, (BYTE*)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"hi");
  for (HKEY k : {src, dst, sub, copied}) RegCloseKey(k);
}

TEST_F(UserStore, RecordIsStoredProtectedAndReadBack) {
  BYTE rec[USERSETTINGINFO_SIZE] = {};
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, rec, 0), 1);
  EXPECT_EQ(rec[0], 2);
  putString(rec, 124, u"pw1");      // 0x140A
  putString(rec, 788, u"secret!");  // 0x1437
  putString(rec, 428, u"owner");    // 0x141E
  ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, 0), 1);
  auto stored = storedUserValue();
  ASSERT_GT(stored.size(), (size_t)USERSETTINGINFO_SIZE);
  const std::u16string pw = u"secret!";
  EXPECT_EQ(std::search(stored.begin(), stored.end(), (const BYTE*)pw.data(), (const BYTE*)pw.data() + 14),
            stored.end());
  BYTE back[USERSETTINGINFO_SIZE] = {};
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, back, 0), 1);
  EXPECT_EQ(0, std::memcmp(back, rec, USERSETTINGINFO_SIZE));
  EXPECT_EQ(CurrentUserSettingInfoRegCheck(h_), 1);

  // The printer's copy opens on the same machine for any user, not elsewhere.
  ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, 3), 1);
  plat_SetUser("other");
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, back, 3), 1);
  EXPECT_EQ(field(back, 788), u"secret!");
  plat_SetComputerName("ELSEWHERE");
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, back, 3), 1);
  EXPECT_EQ(field(back, 788), u"");
}

TEST_F(UserStore, VersionOneRecordIsReLaidAndKeepsItsPassword) {
  std::vector<BYTE> v1(USERSETTINGINFO_V1_SIZE, 0);
  v1[0] = 1;
  putString(v1.data(), 72, u"Owner");   // job owner name
  putString(v1.data(), 214, u"123");    // secure-print password, 8 bytes
  putString(v1.data(), 164, u"Alice");  // secure-print user
  v1[482] = 0x5A;                       // 0x142D
  // Plain records written before protection stay readable.
  ASSERT_EQ(SaveCurrentUserData(h_, v1.data(), (DWORD)v1.size(), REG_BINARY, nullptr, u"UserSettingInfo"), 1);
  BYTE rec[USERSETTINGINFO_SIZE];
  std::memset(rec, 0xCC, sizeof rec);
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, rec, 0), 1);
  EXPECT_EQ(field(rec, 124), u"123");
  EXPECT_EQ(field(rec, 428), u"Owner");
  EXPECT_EQ(field(rec, 74), u"Alice");
  EXPECT_EQ(rec[554], 0x5A);
  EXPECT_EQ(field(rec, 392), u"");  // 0x1427: default
  EXPECT_EQ(field(rec, 520), u"");  // 0x1429: default
  EXPECT_EQ(rec[72] | rec[73] << 8, USERSETTINGINFO_DOC_SIZE);
  EXPECT_EQ(rec[426] | rec[427] << 8, USERSETTINGINFO_PRN_SIZE);

  // An unknown version gives the defaults.
  v1.assign(USERSETTINGINFO_SIZE, 0);
  v1[0] = 9;
  putString(v1.data(), 124, u"x");
  ASSERT_EQ(SaveCurrentUserData(h_, v1.data(), (DWORD)v1.size(), REG_BINARY, nullptr, u"UserSettingInfo"), 1);
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, rec, 0), 1);
  EXPECT_EQ(field(rec, 124), u"");
  EXPECT_EQ(rec[0], 2);
}

TEST_F(UserStore, ModesChooseWhichPartIsWrittenIntoTheBlock) {
  std::vector<BYTE> block(PD_BLOCK_SIZE, 0);
  BYTE before[USERSETTINGINFO_SIZE], rec[USERSETTINGINFO_SIZE], after[USERSETTINGINFO_SIZE];
  ASSERT_EQ(GetCurrentUserSettingInfo(h_, block.data(), before), 1);
  std::memcpy(rec, before, sizeof rec);
  putString(rec, 74, u"DocUser");   // 0x1409
  putString(rec, 428, u"PrnUser");  // 0x141E
  rec[2] = 0x77;                    // 0x200B: never written from a record
  ASSERT_EQ(SetCurrentUserSettingInfo(block.data(), rec, 2), 1);
  ASSERT_EQ(GetCurrentUserSettingInfo(h_, block.data(), after), 1);
  EXPECT_EQ(field(after, 74), u"DocUser");
  EXPECT_EQ(field(after, 428), field(before, 428));
  EXPECT_EQ(after[2], before[2]);
  ASSERT_EQ(SetCurrentUserSettingInfo(block.data(), rec, 1), 1);
  ASSERT_EQ(GetCurrentUserSettingInfo(h_, block.data(), after), 1);
  EXPECT_EQ(field(after, 428), u"PrnUser");
  EXPECT_EQ(after[2], before[2]);
}

// The secure-print password (0x140A) holds up to four characters; the
// record's field has 8 bytes, so four characters fill it without a
// terminator. They are stored and read back within the field, and the other
// settings are saved with them.
TEST_F(UserStore, AFourCharacterPasswordFillsItsFieldWithoutBlockingTheRest) {
  std::vector<BYTE> block(PD_BLOCK_SIZE, 0);
  const WCHAR* four = u"1234";
  ASSERT_EQ(ddm_SetValue(0x140A, nullptr, block.data(), 6, 10, &four), 0);
  const WCHAR* user = u"Alice";
  ASSERT_EQ(ddm_SetValue(0x1409, nullptr, block.data(), 6, 12, &user), 0);
  BYTE rec[USERSETTINGINFO_SIZE];
  std::memset(rec, 0xCC, sizeof rec);
  ASSERT_EQ(GetCurrentUserSettingInfo(h_, block.data(), rec), 1);
  EXPECT_EQ(0, std::memcmp(rec + 124, u"1234", 8));
  EXPECT_EQ(field(rec, 74), u"Alice");
  EXPECT_EQ(rec[132] | rec[133] << 8, 0);  // 0x141A after it is untouched

  // Back into a block whose setting held other bytes: the four characters,
  // terminated.
  std::vector<BYTE> back(PD_BLOCK_SIZE, 0);
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  ASSERT_EQ(ddm_GetValue(0x140A, nullptr, back.data(), &type, &size, &value), 0);
  std::memset((void*)value, 0xEE, 10);
  ASSERT_EQ(SetCurrentUserSettingInfo(back.data(), rec, 0), 1);
  ASSERT_EQ(ddm_GetValue(0x140A, nullptr, back.data(), &type, &size, &value), 0);
  EXPECT_EQ(std::u16string((const WCHAR*)value), u"1234");

  // Through the user's store and back.
  ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, 0), 1);
  BYTE loaded[USERSETTINGINFO_SIZE];
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, loaded, 0), 1);
  EXPECT_EQ(0, std::memcmp(loaded + 124, u"1234", 8));

  // The printer's settings are saved, carrying the default (empty) password
  // for everyone.
  ASSERT_TRUE(pd_SetPrinterData(h_, block.data(), TRUE));
  DWORD stored = 0;
  LPVOID saved = nullptr;
  ASSERT_TRUE(qmGetPrinterDataFromRegistry(h_, &stored, PD_KIND_PRINTERDATA, 0, &saved, FALSE));
  ASSERT_EQ(stored, (DWORD)PD_BLOCK_SIZE);
  ASSERT_EQ(ddm_GetValue(0x140A, nullptr, saved, &type, &size, &value), 0);
  EXPECT_EQ(std::u16string((const WCHAR*)value), u"");
  GlobalFree(saved);
}

// Settings of a layout that kept the per-user values in the printer data
// become the user's own, a full-length password among them.
TEST_F(UserStore, AnOlderLayoutHandsAFourCharacterPasswordToTheUser) {
  std::vector<BYTE> block(PD_BLOCK_SIZE, 0);
  DWORD structure = PD_USERSTORE_STRUCTURE_VERSION, driver = PD_CURRENT_DRIVER_VERSION;
  ASSERT_EQ(ddm_SetValue(0x200c, nullptr, block.data(), DDMT_WORD, 2, &structure), 0);
  ASSERT_EQ(ddm_SetValue(0x200b, nullptr, block.data(), DDMT_WORD, 2, &driver), 0);
  const WCHAR* four = u"9876";
  ASSERT_EQ(ddm_SetValue(0x140A, nullptr, block.data(), 6, 10, &four), 0);
  ASSERT_TRUE(qmSavePrinterDataToRegistry(h_, block.data(), PD_BLOCK_SIZE, PD_KIND_PRINTERDATA, 0));
  CdddHandle* cddd = cddd_Open(h_);
  ASSERT_NE(cddd, nullptr);
  std::vector<BYTE> out(PD_BLOCK_SIZE, 0);
  EXPECT_TRUE(pd_GetPrinterData(h_, out.data(), cddd));
  cddd_Close(cddd);
  EXPECT_EQ(CurrentUserSettingInfoRegCheck(h_), 1);
  BYTE rec[USERSETTINGINFO_SIZE];
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, rec, 0), 1);
  EXPECT_EQ(0, std::memcmp(rec + 124, u"9876", 8));
}

TEST_F(UserStore, SavingInModeOneKeepsTheStoredDocumentPart) {
  BYTE rec[USERSETTINGINFO_SIZE];
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, rec, 0), 1);
  putString(rec, 74, u"Kept");
  ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, 0), 1);
  putString(rec, 74, u"Other");
  putString(rec, 428, u"NewOwner");
  ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, 1), 1);
  BYTE back[USERSETTINGINFO_SIZE];
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, back, 0), 1);
  EXPECT_EQ(field(back, 74), u"Kept");
  EXPECT_EQ(field(back, 428), u"NewOwner");
}

TEST_F(UserStore, DefaultOwnerNameComesFromTheResourceFile) {
  BYTE rec[USERSETTINGINFO_SIZE];
  std::memset(rec, 0xCC, sizeof rec);
  // Without a resource file both names stay empty.
  ASSERT_EQ(SetDefaultCurrentUserSettingInfo(rec), 1);
  EXPECT_EQ(field(rec, 428), u"");
  EXPECT_EQ(field(rec, 722), u"");

  ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
  HMODULE dll = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(dll, nullptr);
  resource_startToUse(dll, u"C:\\Drv\\ombrui.dll");
  WCHAR expected[40] = {};
  ASSERT_GT(LoadStringW(resource_get_hInstance(), 5052, expected, 40), 0);
  std::memset(rec, 0xCC, sizeof rec);
  ASSERT_EQ(SetDefaultCurrentUserSettingInfo(rec), 1);
  EXPECT_EQ(field(rec, 428), std::u16string(expected));  // 0x141E job owner
  EXPECT_EQ(field(rec, 722), std::u16string(expected));  // 0x1436 accounting user
  EXPECT_EQ(field(rec, 74), u"");                        // other strings empty
  resource_finishToUse();
  FreeLibrary(dll);
}

// A user without a record of their own reads the printer's copy, and saving
// in mode 2 keeps the printer part the user has stored.
TEST_F(UserStore, WithoutAUserRecordThePrintersCopyIsRead) {
  BYTE rec[USERSETTINGINFO_SIZE], back[USERSETTINGINFO_SIZE];
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, rec, 3), 1);
  putString(rec, 74, u"FromPrinter");
  ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, 3), 1);
  EXPECT_EQ(CurrentUserSettingInfoRegCheck(h_), 0);
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, back, 0), 1);
  EXPECT_EQ(field(back, 74), u"FromPrinter");

  putString(rec, 428, u"Stored");
  ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, 0), 1);
  putString(rec, 428, u"Other");
  putString(rec, 74, u"NewDoc");
  ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, 2), 1);
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, back, 0), 1);
  EXPECT_EQ(field(back, 428), u"Stored");
  EXPECT_EQ(field(back, 74), u"NewDoc");
}

// The record under each build: the 2000/XP build keeps a printer's copy and
// falls back to it, the NT 4.0 build keeps and reads the user's value alone.
class UserStoreBuild : public UserStore, public ::testing::WithParamInterface<StartupBuild> {
 protected:
  void TearDown() override {
    startup_SetBuild(STARTUP_BUILD_2000);
    UserStore::TearDown();
  }
  // The printer's sealed copy as stored, empty when there is none.
  std::vector<BYTE> printerCopy() {
    DWORD size = 0;
    LPVOID block = nullptr;
    if (!qmGetPrinterDataFromRegistry(h_, &size, PD_KIND_USERSETTINGINFO, 0, &block, FALSE) || !block)
      return {};
    std::vector<BYTE> out((const BYTE*)block, (const BYTE*)block + size);
    GlobalFree((HGLOBAL)block);
    return out;
  }
  // The user's stored value opened: the record as it lies in the key.
  std::vector<BYTE> userRecord() {
    auto sealed = storedUserValue();
    if (sealed.empty()) return {};
    DATA_BLOB in{(DWORD)sealed.size(), sealed.data()}, out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return {};
    std::vector<BYTE> plain(out.pbData, out.pbData + out.cbData);
    LocalFree((HLOCAL)out.pbData);
    return plain;
  }
};

TEST_P(UserStoreBuild, StoresAndMergesTheRecord) {
  const bool nt4 = GetParam() == STARTUP_BUILD_NT4;
  BYTE rec[USERSETTINGINFO_SIZE], back[USERSETTINGINFO_SIZE];

  // A printer's copy written by the 2000/XP build.
  startup_SetBuild(STARTUP_BUILD_2000);
  ASSERT_EQ(LoadCurrentUserSettingInfo(h_, rec, 3), 1);
  putString(rec, 74, u"Printer");
  ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, 3), 1);
  const auto copy = printerCopy();
  ASSERT_FALSE(copy.empty());
  startup_SetBuild(GetParam());

  // Without a user value only the 2000/XP build reads the printer's copy.
  for (INT mode : {0, 3}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(LoadCurrentUserSettingInfo(h_, back, mode), 1);
    EXPECT_EQ(field(back, 74), nt4 ? u"" : u"Printer");
    EXPECT_EQ(back[0], 2);
  }

  // Mode 3 writes the printer's copy, or under NT 4.0 the user's value.
  putString(rec, 74, u"Mode3");
  ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, 3), 1);
  EXPECT_EQ(userRecord().empty(), !nt4);
  EXPECT_EQ(printerCopy() == copy, nt4);

  // Parts 1 and 2 keep the stored first or second part, each read back from
  // the stored bytes.
  struct {
    INT mode;
    const char16_t *doc, *prn;          // what the record being saved holds
    const char16_t *wantDoc, *wantPrn;  // what the user's value then holds
  } steps[] = {
      {0, u"D0", u"P0", u"D0", u"P0"},
      {1, u"D1", u"P1", u"D0", u"P1"},
      {2, u"D2", u"P2", u"D2", u"P1"},
      {0, u"D3", u"P3", u"D3", u"P3"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.mode);
    putString(rec, 74, s.doc);
    putString(rec, 428, s.prn);
    ASSERT_EQ(SaveCurrentUserSettingInfo(h_, rec, s.mode), 1);
    auto stored = userRecord();
    ASSERT_EQ(stored.size(), (size_t)USERSETTINGINFO_SIZE);
    EXPECT_EQ(field(stored.data(), 74), s.wantDoc);
    EXPECT_EQ(field(stored.data(), 428), s.wantPrn);
    ASSERT_EQ(LoadCurrentUserSettingInfo(h_, back, 0), 1);
    EXPECT_EQ(0, std::memcmp(back, stored.data(), USERSETTINGINFO_SIZE));
  }
  // The NT 4.0 build never touched the printer's copy.
  if (nt4) {
    EXPECT_EQ(printerCopy(), copy);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, UserStoreBuild, ::testing::Values(STARTUP_BUILD_2000, STARTUP_BUILD_NT4));

}  // namespace
