// The stamp store on an installed sample printer, with the driver's resource
// file loaded so that the built-in stamps carry their real texts.
#include "stamp/stamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"
#include "stamp/stamp_internal.h"
#include "startup/startup.h"
#include "userstore/userstore.h"

namespace {

// Maps a null pointer to an empty string, since building a std::u16string from null is undefined
// behaviour.
std::u16string str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// Builds a full text stamp from a zeroed struct, so the fields not set here, dwRepeat and
// szBitmapFile among them, are 0. The copies include the terminator and check no length: the text
// field begins 66 bytes into the record, so a name may have at most 32 characters.
StampInfo textStamp(const std::u16string& name, const std::u16string& text) {
  StampInfo s{};
  std::memcpy(s.szName, name.c_str(), (name.size() + 1) * 2);
  std::memcpy(s.szText, text.c_str(), (text.size() + 1) * 2);
  s.crColor = RGB(1, 2, 3);
  s.wColorCode = 8;
  s.wFrame = 1;
  s.wPosition = 0x0101;
  s.lfFont.lfHeight = 20;
  s.lfFont.lfWeight = 400;
  s.lfFont.lfQuality = 2;
  std::memcpy(s.lfFont.lfFaceName, u"Face", 10);
  s.wBitmapScale = 1000;
  return s;
}

// Differs from a text stamp only in its empty text and its file path, so these two fields are all
// that the store has to tell the kinds apart.
StampInfo bitmapStamp(const std::u16string& name, const std::u16string& file) {
  StampInfo s = textStamp(name, u"");
  std::memcpy(s.szBitmapFile, file.c_str(), (file.size() + 1) * 2);
  return s;
}

// Prepares a printer, the driver files, the resource module and an open device data handle. The
// user's stamp store is left alone: the first stamp call of a test creates it, which lets a test
// fill the machine-wide key beforehand.
class StampStore : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    plat_SetAdministrator(TRUE);
    ASSERT_TRUE(ombrtest::installColourPrinter(&h_));
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    // This flag keeps the DLL's entry point from running, so the start-up call it would make at
    // process attach follows by hand. The module must be the one holding string 32767, which names
    // the resource file.
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, u"C:\\Drv\\ombrui.dll");
    // Forces the resource file to load now; a missing one then stops the set-up instead of showing
    // up later as wrong stamp texts.
    ASSERT_NE(resource_get_hInstance(), nullptr);
    cddd_ = cddd_Open(h_);
    ASSERT_NE(cddd_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when this handle may still be null.
    if (cddd_) cddd_Close(cddd_);
    // The start-up state outlives the fixture. Without this reset, a following test in the same
    // process would find the count above zero, and its resource_startToUse would record nothing.
    resource_finishToUse();
    if (dll_) FreeLibrary(dll_);
    ClosePrinter(h_);
    MachineTest::TearDown();
  }
  // LoadStringW returns 0 for a missing string, so the test fails with the string's number rather
  // than comparing two empty texts.
  std::u16string resourceText(UINT id) {
    WCHAR buf[80] = {};
    EXPECT_GT(LoadStringW(resource_get_hInstance(), id, buf, 80), 0) << id;
    return buf;
  }
  std::vector<std::u16string> builtInNames() {
    std::vector<std::u16string> names;
    // Keeps the order of the table, so an index into the result is also an index into
    // QmStampValue. String numbers advance by three a row: row 0 uses 1794 to 1796, and row 4 has
    // its name at 1794 + 4 * 3 = 1806.
    for (const StampValue& row : QmStampValue) names.push_back(resourceText(row.wNameId));
    return names;
  }
  // Path below HKEY_CURRENT_USER of the stamp records (kind 0) or of the key with the version
  // value (kind 1). The callee hands over a global block, which is freed here after copying.
  std::u16string userKey(INT kind) {
    LPWSTR p = nullptr;
    EXPECT_EQ(GetCurrentUserStampKey(h_, &p, kind), 1);
    std::u16string path = str(p);
    GlobalFree((HGLOBAL)p);
    return path;
  }
  // The stored bytes of one value of the user's "Stamps" key.
  std::vector<BYTE> storedValue(const std::u16string& valueName, DWORD* type = nullptr, INT kind = 0) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, userKey(kind).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
    // Larger than the 832 bytes of a record, so a stored value of the wrong size can still be read
    // and measured. An empty result stands for a missing key or value, and *type is then left as
    // it was.
    std::vector<BYTE> data(2048);
    DWORD size = (DWORD)data.size(), t = 0;
    LONG rc = RegQueryValueExW(k, valueName.c_str(), nullptr, &t, data.data(), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return {};
    if (type) *type = t;
    data.resize(size);
    return data;
  }
  // Writes raw data past the stamp functions. The key is opened, not created, so a stamp call such
  // as entries() has to come first in the test.
  void setUserValue(const std::u16string& name, DWORD type, const void* data, DWORD size) {
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, userKey(0).c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(k, name.c_str(), 0, type, (const BYTE*)data, size), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Not a pure read: for a user without a store, the call behind it first creates one.
  DWORD entries() {
    DWORD n = 0;
    EXPECT_EQ(qmStamp_GetEntryNum(h_, &n, cddd_), QMSTAMP_OK);
    return n;
  }
  // Stores own text stamps "S1".."Sn".
  void addStamps(int n) {
    // The first registration also creates the starting set, so the store ends up with n stamps on
    // top of that set. Names must not collide with stored ones, or a stamp would be replaced
    // instead of added.
    for (int i = 1; i <= n; ++i) {
      std::u16string name = u"S";
      for (char c : std::to_string(i)) name += (char16_t)c;
      StampInfo s = textStamp(name, u"T");
      ASSERT_EQ(qmStamp_Registration(h_, &s, cddd_), QMSTAMP_OK) << i;
    }
  }
  HANDLE h_ = nullptr;
  HMODULE dll_ = nullptr;
  CdddHandle* cddd_ = nullptr;
};

TEST_F(StampStore, FirstUseCreatesTheBuiltInSetAsStoredRecords) {
  EXPECT_EQ(entries(), 6u);
  DWORD type = 0;
  std::vector<BYTE> version = storedValue(u"Stamp Version", &type, 1);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  // Four characters of two bytes each; the value is stored without its terminator.
  ASSERT_EQ(version.size(), 8u);
  EXPECT_EQ(0, std::memcmp(version.data(), u"0.01", 8));

  // The first built-in record, byte by byte where the layout matters.
  std::u16string name = resourceText(1794);
  std::vector<BYTE> rec = storedValue(name, &type);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  ASSERT_EQ(rec.size(), 832u);
  // Values are assembled low byte first from fixed offsets, so a change in the struct's padding or
  // field order shows up here even if the code still agrees with itself.
  auto u16 = [&](size_t at) { return (unsigned)(rec[at] | rec[at + 1] << 8); };
  auto u32 = [&](size_t at) { return (unsigned)(u16(at) | u16(at + 2) << 16); };
  EXPECT_EQ(std::u16string((const char16_t*)rec.data()), name);
  EXPECT_EQ(std::u16string((const char16_t*)(rec.data() + 66)), resourceText(1795));
  EXPECT_EQ(u32(196), 0x000033FFu);  // red 255, green 51, blue 0
  EXPECT_EQ(u16(200), 1u);
  EXPECT_EQ(u32(204), 1u);
  EXPECT_EQ(u16(208), 2u);
  EXPECT_EQ(u16(210), 0x0202u);
  EXPECT_EQ(u32(212), 0u);
  // The height is kept in the resources as decimal text, so it is converted before being compared
  // with the number in the record.
  const std::u16string height = resourceText(5150);
  EXPECT_EQ((int)u32(216), std::stoi(std::string(height.begin(), height.end())));
  EXPECT_EQ(u32(216 + 16), 0u);  // lfWeight
  EXPECT_EQ(rec[216 + 23], 0u);  // lfCharSet from string 1790
  EXPECT_EQ(rec[216 + 26], 2u);  // lfQuality
  EXPECT_EQ(std::u16string((const char16_t*)(rec.data() + 216 + 28)), resourceText(1796));
  EXPECT_EQ(u16(308), 1000u);
  EXPECT_EQ(u16(310), 0u);

  // A later use finds the key and makes nothing again.
  StampInfo mine = textStamp(u"Mine", u"MINE");
  ASSERT_EQ(qmStamp_Registration(h_, &mine, cddd_), QMSTAMP_OK);
  // Six built-in stamps and "Mine"; a repeated set-up that cleared the key would lose the new one.
  EXPECT_EQ(entries(), 7u);
}

TEST_F(StampStore, BuiltInRowsReadTheirTextsAndFontsFromTheResources) {
  StampInfo s;
  SetValueStampInfo(&s, &QmStampValue[4]);
  EXPECT_EQ(str(s.szName), resourceText(1806));
  // Font angles are in tenths of a degree, so 450 is a slant of 45 degrees.
  EXPECT_EQ(s.lfFont.lfEscapement, 450);
  EXPECT_EQ(s.lfFont.lfOrientation, 450);
  SetValueStampInfo(&s, &QmStampValue[1]);
  EXPECT_EQ(s.lfFont.lfWeight, 700);
  EXPECT_EQ(s.wFrame, 1);
  EXPECT_EQ(s.wPosition, 0x0301);
  EXPECT_EQ(s.dwTransparent, 0u);

  // Without a resource file every text reads "Undefined" and numbers are 0.
  resource_finishToUse();
  // The preceding release brought the count to 0, without which this call would only raise it.
  // With a null module there is no string 32767 to read, so no resource path is formed and each
  // later load attempt returns without a module.
  resource_startToUse(nullptr, u"C:\\Nowhere\\ombrui.dll");
  SetValueStampInfo(&s, &DefaultStampValue);
  EXPECT_EQ(str(s.szName), u"Undefined");
  EXPECT_EQ(str(s.szText), u"Undefined");
  EXPECT_EQ(str(s.lfFont.lfFaceName), u"Undefined");
  EXPECT_EQ(s.lfFont.lfHeight, 0);
  // The weight comes from the table row and not from a string, so it survives the missing resource
  // file.
  EXPECT_EQ(s.lfFont.lfWeight, 700);
}

// The machine-wide key must be filled before the first stamp call, because that call decides what
// a new user starts with.
TEST_F(StampStore, AdministratorStampsSeedANewUserInsteadOfTheBuiltInSet) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ombr\\C3500\\Stamps", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  StampInfo a = textStamp(u"Company", u"COMPANY"), b = bitmapStamp(u"Logo", u"C:\\logo.bmp");
  RegSetValueExW(k, u"Company", 0, REG_BINARY, (const BYTE*)&a, sizeof a);
  RegSetValueExW(k, u"Logo", 0, REG_BINARY, (const BYTE*)&b, sizeof b);
  RegCloseKey(k);
  // Dropped only once the machine-wide key is written, so that the stamp calls below run as an
  // ordinary user.
  plat_SetAdministrator(FALSE);

  EXPECT_EQ(entries(), 2u);
  // The version value accompanies the built-in set only; a user seeded from the machine-wide key
  // gets none.
  EXPECT_TRUE(storedValue(u"Stamp Version", nullptr, 1).empty());
  StampInfo got;
  ASSERT_EQ(qmStamp_GetStampInfo(h_, u"Logo", &got, FALSE, cddd_), QMSTAMP_OK);
  EXPECT_EQ(str(got.szBitmapFile), u"C:\\logo.bmp");
  // Built-in stamps stay available by their own lookup.
  ASSERT_EQ(qmStamp_GetStampInfo(h_, builtInNames()[1].c_str(), &got, TRUE, cddd_), QMSTAMP_OK);
  EXPECT_EQ(str(got.szText), resourceText(1798));
}

TEST_F(StampStore, ThirtyTwoStampsFillTheStore) {
  addStamps(25);  // 6 built-in + 25
  EXPECT_EQ(entries(), 31u);
  EXPECT_EQ(qmStamp_RegistrationCheck(h_, u"New", cddd_, 0), QMSTAMP_OK);
  StampInfo s = textStamp(u"New", u"NEW");
  ASSERT_EQ(qmStamp_Registration(h_, &s, cddd_), QMSTAMP_OK);
  EXPECT_EQ(entries(), 32u);

  // The name is free, so the refusal comes from the count of 32 alone.
  EXPECT_EQ(qmStamp_RegistrationCheck(h_, u"Another", cddd_, QMSTAMP_DLG_TEXT_NEW), QMSTAMP_LIST_FULL);
  StampInfo another = textStamp(u"Another", u"X");
  // Registration enforces the limit itself and does not rely on the caller having run the check
  // first.
  EXPECT_EQ(qmStamp_Registration(h_, &another, cddd_), QMSTAMP_LIST_FULL);
  // An existing name may still be stored again, with its new content.
  s.wFrame = 2;
  // Replacing a record leaves the count at 32, so the limit does not apply.
  EXPECT_EQ(qmStamp_Registration(h_, &s, cddd_), QMSTAMP_OK);
  EXPECT_EQ(entries(), 32u);
  StampInfo got;
  ASSERT_EQ(qmStamp_GetStampInfo(h_, u"New", &got, FALSE, cddd_), QMSTAMP_OK);
  EXPECT_EQ(got.wFrame, 2);

  // The list stops at 32 names.
  DWORD count = 0, size = 0;
  // A null buffer turns the call into a query: it fails with this code but still fills in the
  // count and the size.
  EXPECT_EQ(qmStamp_GetStampList(h_, nullptr, &count, &size, cddd_), QMSTAMP_BUFFER_TOO_SMALL);
  EXPECT_EQ(count, 32u);
}

TEST_F(StampStore, ListBufferOfExactlyTheNeededSize) {
  std::vector<std::u16string> names = builtInNames();
  // The size is in bytes. It starts at 2 for the empty string that ends the list, and each name
  // adds its characters and terminator: names of 5 and 4 characters would need 2 + 12 + 10 = 24.
  DWORD need = 2;
  for (const auto& n : names) need += (DWORD)(n.size() + 1) * 2;

  DWORD count = 0, size = 0;
  EXPECT_EQ(qmStamp_GetStampList(h_, nullptr, &count, &size, cddd_), QMSTAMP_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, need);
  EXPECT_EQ(count, 6u);

  // The four extra bytes are a guard; their 0xCC filling reveals a write beyond the size passed
  // in.
  std::vector<BYTE> buf(need + 4, 0xCC);
  size = need;
  ASSERT_EQ(qmStamp_GetStampList(h_, (LPWSTR)buf.data(), &count, &size, cddd_), QMSTAMP_OK);
  EXPECT_EQ(size, need);
  const char16_t* p = (const char16_t*)buf.data();
  for (const auto& n : names) {
    EXPECT_EQ(std::u16string(p), n);
    p += n.size() + 1;
  }
  EXPECT_EQ(*p, 0);
  EXPECT_EQ(buf[need], 0xCC);  // nothing past the list

  std::fill(buf.begin(), buf.end(), 0xCC);
  // One byte short is refused, and the needed size is reported again so that the caller can retry
  // with it.
  size = need - 1;
  EXPECT_EQ(qmStamp_GetStampList(h_, (LPWSTR)buf.data(), &count, &size, cddd_), QMSTAMP_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, need);
  // The last two bytes, where the closing terminator would go, are untouched.
  EXPECT_EQ(buf[need - 1], 0xCC);
  EXPECT_EQ(buf[need - 2], 0xCC);

  // The built-in list alone follows the same rule.
  size = need;
  std::fill(buf.begin(), buf.end(), 0xCC);
  ASSERT_EQ(local_GetDefaultStampNameList((LPWSTR)buf.data(), &count, &size), QMSTAMP_OK);
  EXPECT_EQ(std::u16string((const char16_t*)buf.data()), names[0]);
}

TEST_F(StampStore, DeletingABuiltInNameIsRefusedEvenWhenItIsStored) {
  std::u16string draft = builtInNames()[1];
  EXPECT_EQ(entries(), 6u);  // the first use stores the built-in set
  EXPECT_EQ(storedValue(draft).size(), 832u);
  // The check and the deletion itself must give the same answer, since a caller may use either one
  // alone.
  EXPECT_EQ(qmStamp_EliminationCheck(h_, draft.c_str(), cddd_), QMSTAMP_BUILTIN);
  EXPECT_EQ(qmStamp_Elimination(h_, draft.c_str(), cddd_), QMSTAMP_BUILTIN);
  EXPECT_EQ(storedValue(draft).size(), 832u);

  StampInfo memo = textStamp(u"Memo", u"MEMO");
  ASSERT_EQ(qmStamp_Registration(h_, &memo, cddd_), QMSTAMP_OK);
  EXPECT_EQ(qmStamp_EliminationCheck(h_, u"memo", cddd_), QMSTAMP_ERROR);  // names are exact
  EXPECT_EQ(qmStamp_EliminationCheck(h_, u"Memo", cddd_), QMSTAMP_OK);
  EXPECT_EQ(qmStamp_Elimination(h_, u"Memo", cddd_), QMSTAMP_OK);
  EXPECT_TRUE(storedValue(u"Memo").empty());
  // Deleting a name that is no longer stored is an error, not a silent success.
  EXPECT_EQ(qmStamp_Elimination(h_, u"Memo", cddd_), QMSTAMP_ERROR);
  EXPECT_EQ(entries(), 6u);
}

TEST_F(StampStore, RegistrationCheckTellsWhoHoldsTheName) {
  StampInfo memo = textStamp(u"Memo", u"MEMO"), logo = bitmapStamp(u"Logo", u"C:\\logo.bmp");
  ASSERT_EQ(qmStamp_Registration(h_, &memo, cddd_), QMSTAMP_OK);
  ASSERT_EQ(qmStamp_Registration(h_, &logo, cddd_), QMSTAMP_OK);
  std::u16string builtIn = builtInNames()[0];
  // The answer depends on the holder's kind and on the dialog asking. A holder of the other kind
  // is named by its kind, one of the same kind gives NAME_TAKEN, and so does dialog 0, which has
  // no kind. A built-in name asked for by a new-bitmap dialog has a code of its own. Case is
  // ignored throughout.
  struct Case {
    std::u16string name;
    INT dialog;
    WORD expect;
  } cases[] = {
      {u"memo", QMSTAMP_DLG_BITMAP_NEW, QMSTAMP_TEXT_STAMP},
      {u"MEMO", QMSTAMP_DLG_BITMAP_EDIT, QMSTAMP_TEXT_STAMP},
      {u"Memo", QMSTAMP_DLG_TEXT_NEW, QMSTAMP_NAME_TAKEN},
      {u"LOGO", QMSTAMP_DLG_TEXT_EDIT, QMSTAMP_BITMAP_STAMP},
      {u"Logo", QMSTAMP_DLG_BITMAP_NEW, QMSTAMP_NAME_TAKEN},
      {u"logo", 0, QMSTAMP_NAME_TAKEN},
      {builtIn, QMSTAMP_DLG_BITMAP_NEW, QMSTAMP_BUILTIN_NAME},
      {builtIn, QMSTAMP_DLG_TEXT_NEW, QMSTAMP_NAME_TAKEN},
      {builtIn, 0, QMSTAMP_NAME_TAKEN},
      {u"Fresh", QMSTAMP_DLG_TEXT_NEW, QMSTAMP_OK},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qmStamp_RegistrationCheck(h_, c.name.c_str(), cddd_, c.dialog), c.expect)
        << std::string(c.name.begin(), c.name.end()) << " " << c.dialog;
}

// Registry value names ignore case, so writing "MEMO" would overwrite the record of "Memo".
// Registration therefore has to refuse it, although deletion distinguishes the two spellings.
TEST_F(StampStore, ANameDifferingOnlyInCaseDoesNotReplaceAnotherStamp) {
  StampInfo memo = textStamp(u"Memo", u"MEMO"), upper = textStamp(u"MEMO", u"OTHER");
  ASSERT_EQ(qmStamp_Registration(h_, &memo, cddd_), QMSTAMP_OK);
  EXPECT_EQ(qmStamp_Registration(h_, &upper, cddd_), QMSTAMP_NAME_TAKEN);
  StampInfo got;
  ASSERT_EQ(qmStamp_GetStampInfo(h_, u"Memo", &got, FALSE, cddd_), QMSTAMP_OK);
  EXPECT_EQ(str(got.szText), u"MEMO");
}

TEST_F(StampStore, AdjustmentCheckComparesWhatThePagesShow) {
  StampInfo memo = textStamp(u"Memo", u"MEMO");
  ASSERT_EQ(qmStamp_Registration(h_, &memo, cddd_), QMSTAMP_OK);
  EXPECT_EQ(qmStamp_AdjustmentCheck(h_, &memo, cddd_), QMSTAMP_OK);

  // Each row changes one field of a stored text stamp. Quality, bitmap scale and bitmap file may
  // differ unnoticed; the other fields listed count as a difference. The face is compared with
  // case: "FAce" is not "Face".
  struct Change {
    const char* what;
    void (*apply)(StampInfo&);
    WORD expect;
  } changes[] = {
      {"quality", [](StampInfo& s) { s.lfFont.lfQuality = 4; }, QMSTAMP_OK},
      {"scale", [](StampInfo& s) { s.wBitmapScale = 500; }, QMSTAMP_OK},
      {"file", [](StampInfo& s) { s.szBitmapFile[0] = u'x'; }, QMSTAMP_OK},
      {"text", [](StampInfo& s) { s.szText[0] = u'N'; }, QMSTAMP_DIFFERENT},
      {"colour", [](StampInfo& s) { s.crColor = 0; }, QMSTAMP_DIFFERENT},
      {"repeat", [](StampInfo& s) { s.dwRepeat = 1; }, QMSTAMP_DIFFERENT},
      {"weight", [](StampInfo& s) { s.lfFont.lfWeight = 700; }, QMSTAMP_DIFFERENT},
      {"face", [](StampInfo& s) { s.lfFont.lfFaceName[1] = u'A'; }, QMSTAMP_DIFFERENT},
  };
  for (const Change& c : changes) {
    // A fresh copy for each row, so that no earlier change can cause the result.
    StampInfo changed = memo;
    c.apply(changed);
    EXPECT_EQ(qmStamp_AdjustmentCheck(h_, &changed, cddd_), c.expect) << c.what;
  }
  StampInfo other = textStamp(u"Other", u"MEMO");
  // The stored stamp is found by name, so equal contents under another name do not count as
  // stored.
  EXPECT_EQ(qmStamp_AdjustmentCheck(h_, &other, cddd_), QMSTAMP_NOT_STORED);
  EXPECT_EQ(qmStamp_AdjustmentCheck(h_, nullptr, cddd_), QMSTAMP_ERROR);
}

TEST_F(StampStore, LookupGivesTheStoredTheBuiltInOrTheNotFoundStamp) {
  StampInfo got;
  // A null name is not an error; it yields the not-found stamp, whose name is string 1791.
  ASSERT_EQ(qmStamp_GetStampInfo(h_, nullptr, &got, FALSE, cddd_), QMSTAMP_OK);
  EXPECT_EQ(str(got.szName), resourceText(1791));
  EXPECT_EQ(got.lfFont.lfWeight, 700);
  ASSERT_EQ(qmStamp_GetStampInfo(h_, u"Nothing", &got, TRUE, cddd_), QMSTAMP_OK);
  EXPECT_EQ(str(got.szName), resourceText(1791));
  // The last flag matters for unknown names: TRUE reports success with the not-found stamp, FALSE
  // reports an error. The output holds that stamp in both cases, so a caller must go by the return
  // code.
  EXPECT_EQ(qmStamp_GetStampInfo(h_, u"Nothing", &got, FALSE, cddd_), QMSTAMP_ERROR);
  EXPECT_EQ(str(got.szName), resourceText(1791));
  // A user's own record of a built-in name is what a lookup by name finds.
  StampInfo own = textStamp(builtInNames()[2], u"OWN");
  // Built-in names cannot be deleted, but they can be registered again, which replaces the user's
  // stored copy.
  ASSERT_EQ(qmStamp_Registration(h_, &own, cddd_), QMSTAMP_OK);
  ASSERT_EQ(qmStamp_GetStampInfo(h_, own.szName, &got, FALSE, cddd_), QMSTAMP_OK);
  EXPECT_EQ(str(got.szText), u"OWN");
  // TRUE goes past the user's record to the built-in table, where row 2 has its text at 1795 + 2 *
  // 3 = 1801.
  ASSERT_EQ(qmStamp_GetStampInfo(h_, own.szName, &got, TRUE, cddd_), QMSTAMP_OK);
  EXPECT_EQ(str(got.szText), resourceText(1801));
}

TEST_F(StampStore, ForeignAndOversizedValuesArePassedOver) {
  // Creates the key that setUserValue needs to open.
  EXPECT_EQ(entries(), 6u);
  DWORD small = 5;
  // Binary like a stamp but only 4 bytes long, so the size has to be judged as well as the type.
  setUserValue(u"Short", REG_BINARY, &small, sizeof small);
  setUserValue(u"Note", REG_SZ, u"hi", 6);
  EXPECT_EQ(entries(), 6u);
  // A value too large for the buffers, and a stamp-sized one whose name is
  // (255 characters), cannot be stamps; the stamps after them still count.
  std::vector<BYTE> big(900, 1);
  setUserValue(u"Big", REG_BINARY, big.data(), (DWORD)big.size());
  StampInfo longName = textStamp(u"Long", u"LONG");
  setUserValue(std::u16string(255, u'n'), REG_BINARY, &longName, sizeof longName);
  StampInfo after = textStamp(u"After", u"AFTER");
  ASSERT_EQ(qmStamp_Registration(h_, &after, cddd_), QMSTAMP_OK);
  DWORD n = 0;
  EXPECT_EQ(qmStamp_GetEntryNum(h_, &n, cddd_), QMSTAMP_OK);
  // Six built-in stamps and "After"; none of the four foreign values is counted.
  EXPECT_EQ(n, 7u);
  StampInfo got;
  ASSERT_EQ(qmStamp_GetStampInfo(h_, u"After", &got, FALSE, cddd_), QMSTAMP_OK);
  EXPECT_EQ(str(got.szText), u"AFTER");
  // The record under the 255-character value name calls itself "Long", yet a lookup by that name
  // does not find it.
  EXPECT_EQ(qmStamp_GetStampInfo(h_, u"Long", &got, FALSE, cddd_), QMSTAMP_ERROR);
  EXPECT_EQ(qmStamp_EliminationCheck(h_, u"After", cddd_), QMSTAMP_OK);
  EXPECT_EQ(qmStamp_Elimination(h_, u"After", cddd_), QMSTAMP_OK);
  EXPECT_EQ(qmStamp_GetEntryNum(h_, nullptr, cddd_), QMSTAMP_ERROR);
}

// This printer is installed without device data and no handle is passed, so the user's key cannot
// be determined. Lists and built-in names still work; whatever needs the key reports
// QMSTAMP_NO_KEY.
TEST_F(StampStore, WithoutDeviceDataReadsFallBackToTheBuiltInStamps) {
  PlatPrinterSetup s{};
  s.name = "Bare";
  ASSERT_TRUE(plat_InstallPrinter(&s));
  HANDLE bare = nullptr;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"Bare", &bare, &d));
  DWORD count = 0, size = 0;
  EXPECT_EQ(qmStamp_GetStampList(bare, nullptr, &count, &size, nullptr), QMSTAMP_BUFFER_TOO_SMALL);
  EXPECT_EQ(count, 6u);
  StampInfo got;
  std::u16string draft = builtInNames()[1];
  EXPECT_EQ(qmStamp_GetStampInfo(bare, draft.c_str(), &got, FALSE, nullptr), QMSTAMP_OK);
  // With a reachable store an unknown name gives QMSTAMP_ERROR; here the code tells the caller
  // that the store itself is out of reach.
  EXPECT_EQ(qmStamp_GetStampInfo(bare, u"Memo", &got, FALSE, nullptr), QMSTAMP_NO_KEY);
  StampInfo memo = textStamp(u"Memo", u"MEMO");
  EXPECT_EQ(qmStamp_Registration(bare, &memo, nullptr), QMSTAMP_NO_KEY);
  EXPECT_EQ(qmStamp_EliminationCheck(bare, u"Memo", nullptr), QMSTAMP_NO_KEY);
  EXPECT_EQ(qmStamp_RegistrationCheck(bare, u"Memo", nullptr, 0), QMSTAMP_NO_KEY);
  DWORD n = 0;
  EXPECT_EQ(qmStamp_GetEntryNum(bare, &n, nullptr), QMSTAMP_NO_KEY);
  // TearDown closes only h_, so this second handle is closed here.
  ClosePrinter(bare);
}

TEST_F(StampStore, ANullDeviceDataHandleIsOpenedForTheCall) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ombr\\C3500\\Stamps", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  StampInfo a = textStamp(u"Company", u"COMPANY");
  RegSetValueExW(k, u"Company", 0, REG_BINARY, (const BYTE*)&a, sizeof a);
  RegCloseKey(k);
  DWORD n = 0;
  EXPECT_EQ(qmStamp_GetEntryNum(h_, &n, nullptr), QMSTAMP_OK);
  // A count of 1 shows that the device data was really opened: the machine-wide key was found
  // through it, where a built-in set would give 6.
  EXPECT_EQ(n, 1u);
  LPWSTR path = nullptr;
  ASSERT_EQ(local_MakeRegName(1, cddd_, &path), QMSTAMP_OK);
  EXPECT_EQ(str(path), u"SOFTWARE\\ombr\\C3500\\Stamps\\Others");
  GlobalFree((HGLOBAL)path);
  // Kind 2 is refused; the kinds used here are 0 for the records and 1 for the "Others" key below
  // them.
  EXPECT_EQ(local_MakeRegName(2, cddd_, &path), QMSTAMP_ERROR);
}

}  // namespace
