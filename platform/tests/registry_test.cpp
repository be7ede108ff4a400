/*
 * Checks the simulated registry through the Win32 calls and through the text hive files it keeps
 * below the machine root. The first tests cover values, enumeration, users and administrator
 * rights by API calls alone. Later ones copy the root, plant hive text by hand or read the files
 * back, which ties the tests to the hive's line format. They share the fixture's root_ and
 * switches such as plat_SetUser and plat_SetAdministrator, which affect the calls made after them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

class Registry : public ombrtest::MachineTest {
 protected:
  // Opens the key if it exists and makes it otherwise, with full access. The caller closes the
  // handle; a failure is recorded but does not stop the test.
  HKEY create(HKEY root, const char16_t* path) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    return k;
  }
  // Lists value names in the order in which the registry enumerates them, so tests can compare
  // order and spelling at once.
  std::vector<std::u16string> valueNames(HKEY k) {
    std::vector<std::u16string> out;
    WCHAR name[64];
    for (DWORD i = 0;; ++i) {
      // Set again for each name, because the call takes the buffer size in it and returns the
      // length without the NUL.
      DWORD n = 64;
      LONG r = RegEnumValueW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(r, ERROR_SUCCESS);
      out.emplace_back(name, n);
    }
    return out;
  }
  std::vector<std::u16string> subkeyNames(HKEY k) {
    std::vector<std::u16string> out;
    WCHAR name[64];
    // Any result but success ends the list, so a failing handle gives an empty list rather than an
    // error.
    for (DWORD i = 0; RegEnumKeyW(k, i, name, 64) == ERROR_SUCCESS; ++i) out.emplace_back(name);
    return out;
  }
};

TEST_F(Registry, ValuesOfEachTypeFollowTheSizeQueryProtocol) {
  HKEY k = create(HKEY_CURRENT_USER, u"Software\\Test");
  DWORD d = 0x12345678;
  BYTE bin[5] = {1, 2, 3, 4, 5};
  const char16_t sz[] = u"text";
  ASSERT_EQ(RegSetValueExW(k, u"D", 0, REG_DWORD, (const BYTE*)&d, 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, u"B", 0, REG_BINARY, bin, 5), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, u"S", 0, REG_SZ, (const BYTE*)sz, sizeof sz), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  // With no data buffer the call only reports type and size, so a caller can allocate before
  // reading.
  EXPECT_EQ(RegQueryValueExW(k, u"B", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  EXPECT_EQ(size, 5u);
  BYTE small[4] = {9, 9, 9, 9};
  size = 4;
  // Four bytes are offered for five: the call fails, yet size is set to the 5 that are needed.
  EXPECT_EQ(RegQueryValueExW(k, u"B", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  BYTE out[8] = {};
  size = sizeof out;
  EXPECT_EQ(RegQueryValueExW(k, u"b", nullptr, nullptr, out, &size), ERROR_SUCCESS);  // names ignore case
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(out, bin, 5), 0);

  DWORD got = 0;
  size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"D", nullptr, &type, (BYTE*)&got, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(got, d);
  WCHAR text[16];
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(k, u"S", nullptr, &type, (BYTE*)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  // Sizes count bytes and include the NUL: four letters and a NUL at two bytes each make 10.
  EXPECT_EQ(size, sizeof sz);
  EXPECT_EQ(std::u16string(text), u"text");
  EXPECT_EQ(RegQueryValueExW(k, u"missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, EnumerationOrderIsStableAndDeletesShowInIt) {
  HKEY k = create(HKEY_CURRENT_USER, u"Software\\Order");
  DWORD v = 1;
  // The names are deliberately out of alphabetical order, so the next check shows that values are
  // listed in the order they were set.
  for (auto n : {u"zeta", u"Alpha", u"mid"}) RegSetValueExW(k, n, 0, REG_DWORD, (const BYTE*)&v, 4);
  RegSetValueExW(k, u"ALPHA", 0, REG_DWORD, (const BYTE*)&v, 4);  // re-set keeps its place and spelling
  EXPECT_EQ(valueNames(k), (std::vector<std::u16string>{u"zeta", u"Alpha", u"mid"}));
  for (auto n : {u"b", u"C", u"a"}) RegCloseKey(create(k, n));
  // Subkeys, unlike values, are sorted without regard to case: made as b, C, a and listed as a, b,
  // C.
  EXPECT_EQ(subkeyNames(k), (std::vector<std::u16string>{u"a", u"b", u"C"}));

  EXPECT_EQ(RegDeleteValueW(k, u"alpha"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"alpha"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(valueNames(k), (std::vector<std::u16string>{u"zeta", u"mid"}));

  // A key with subkeys is not deleted; one without is, and its open handle
  // then fails.
  RegCloseKey(create(k, u"b\\inner"));
  EXPECT_EQ(RegDeleteKeyW(k, u"b"), ERROR_ACCESS_DENIED);
  // A second handle to the existing key, kept open across the delete to show what happens to it.
  HKEY a = create(k, u"a");
  EXPECT_EQ(RegDeleteKeyW(k, u"A"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(a, u"x", 0, REG_DWORD, (const BYTE*)&v, 4), ERROR_KEY_DELETED);
  EXPECT_EQ(subkeyNames(k), (std::vector<std::u16string>{u"b", u"C"}));
  RegCloseKey(a);

  // A name buffer one character short answers ERROR_MORE_DATA.
  WCHAR name[4];
  DWORD n = 4;
  // The first value left is "zeta", four letters: a buffer of 4 has no room for the NUL, while 5
  // is enough and n comes back as 4.
  EXPECT_EQ(RegEnumValueW(k, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  n = 5;
  WCHAR name5[5];
  EXPECT_EQ(RegEnumValueW(k, 0, name5, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(n, 4u);
  DWORD subkeys = 0, values = 0;
  EXPECT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // The direct subkeys b and C count; b\inner, one level further down, does not.
  EXPECT_EQ(subkeys, 2u);
  EXPECT_EQ(values, 2u);
  RegCloseKey(k);
}

TEST_F(Registry, CurrentUserIsPerSimulatedUser) {
  DWORD one = 1, size = 4, got = 0;
  plat_SetUser("alice");
  HKEY k = create(HKEY_CURRENT_USER, u"Software\\Mine");
  RegSetValueExW(k, u"v", 0, REG_DWORD, (const BYTE*)&one, 4);
  RegCloseKey(k);
  plat_SetUser("bob");
  // The same root handle now leads to bob's hive, where the key was never made.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  plat_SetUser("alice");
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, (BYTE*)&got, &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 1u);
  // Opened for reading only: no writes through it.
  EXPECT_EQ(RegSetValueExW(k, u"w", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
}

TEST_F(Registry, MachineKeysRefuseChangesFromNonAdministrators) {
  DWORD one = 1;
  // Made before the administrator right is taken away, so that there is an existing key to try
  // later.
  HKEY k = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor");
  RegSetValueExW(k, u"v", 0, REG_DWORD, (const BYTE*)&one, 4);
  RegCloseKey(k);

  plat_SetAdministrator(FALSE);
  // The predefined root handle gets the same check as an opened key, so code can use such a write
  // to find out whether it may change the machine hive.
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"WriteCheck", 0, REG_DWORD, (const BYTE*)&one, 4),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", &k), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", 0, KEY_WRITE, &k), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor"), ERROR_ACCESS_DENIED);
  // An existing key still opens (for reading) and reads.
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", &k), ERROR_SUCCESS);
  DWORD got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, (BYTE*)&got, &size), ERROR_SUCCESS);
  // The create call gave a handle to the existing key, but only for reading, so setting and
  // deleting values through it fail.
  EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(k, u"v"), ERROR_ACCESS_DENIED);
  RegCloseKey(k);

  // The current user's own keys stay writable.
  k = create(HKEY_CURRENT_USER, u"Software\\Own");
  EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_SUCCESS);
  RegCloseKey(k);

  plat_SetAdministrator(TRUE);
  // The right is looked up at each call: the same handle and value that were refused above now
  // work.
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"WriteCheck", 0, REG_DWORD, (const BYTE*)&one, 4),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(HKEY_LOCAL_MACHINE, u"WriteCheck"), ERROR_SUCCESS);
}

TEST_F(Registry, HivesPersistInTheMachineRoot) {
  HKEY k = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Keep me\\Sub");
  std::vector<BYTE> blob(1000);
  // The bytes wrap at 256, and since 7 is odd the first 256 of them take every byte value once. A
  // byte that the file format could not carry would show up in the comparison.
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = (BYTE)(i * 7);
  // Brackets, the percent sign and the backslash have a meaning in the hive's text format, so this
  // name must come back unchanged through its escapes.
  const char16_t odd[] = u"name with [brackets], 100% and \\";
  ASSERT_EQ(RegSetValueExW(k, odd, 0, REG_BINARY, blob.data(), (DWORD)blob.size()), ERROR_SUCCESS);
  // 16 bytes are the seven letters of "default" and the NUL, at two bytes each.
  ASSERT_EQ(RegSetValueExW(k, u"", 0, REG_SZ, (const BYTE*)u"default", 16), ERROR_SUCCESS);
  RegCloseKey(k);
  // A key without values or subkeys must get its own line in the file, or it would be lost.
  RegCloseKey(create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Empty"));

  // Another machine root holding a copy of this one's files reads them back.
  std::string other = root_ + "-copy";
  std::filesystem::copy(root_, other, std::filesystem::copy_options::recursive);
  plat_SetMachineRoot(other.c_str());
  // The path is spelled in another case than at creation, so the lookup must ignore case in the
  // reloaded hive too.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\KEEP ME\\sub", 0, KEY_READ, &k), ERROR_SUCCESS);
  std::vector<BYTE> got(1000);
  DWORD size = 1000, type = 0;
  EXPECT_EQ(RegQueryValueExW(k, odd, nullptr, &type, got.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, blob);
  WCHAR text[8];
  size = sizeof text;
  // A null name reads the key's default value, and the eight characters of text just hold it with
  // its NUL.
  EXPECT_EQ(RegQueryValueExW(k, nullptr, nullptr, &type, (BYTE*)text, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"default");
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Empty", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  std::filesystem::remove_all(other);
}

TEST_F(Registry, DamagedHiveFilesReadAsFarAsTheyAreValid) {
  std::filesystem::create_directories(root_ + "/registry");
  // After the header line come keys in brackets and values as type, name and hex bytes. "v 4 :d
  // 01000000" is the DWORD 1, low byte first. An odd digit count, a type that is no number, a
  // broken escape and plain text each spoil their own line only. "[]" stands for the root key.
  std::ofstream(root_ + "/registry/machine.reg")
      << "ombr-registry 1\n[Good]\nv 4 :d 01000000\nv 3 :odd 0\nv x :bad 00\nv 3 :%zz 00\n"
         "garbage line\n[Bad\\\\Path]\nv 3 :lost 00\n[Good\\Sub]\nv 3 :b 0a0b\nv 3 :b ffff\n[]\nv 1 :root \n";
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Good", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(valueNames(k), (std::vector<std::u16string>{u"d"}));
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Good\\Sub", 0, KEY_READ, &k), ERROR_SUCCESS);
  BYTE b[4];
  DWORD size = sizeof b;
  EXPECT_EQ(RegQueryValueExW(k, u"b", nullptr, nullptr, b, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);  // the first of two same-named values counts
  EXPECT_EQ(b[0], 0x0a);
  RegCloseKey(k);
  // The double backslash leaves an empty name in the path, so the whole key line is dropped and
  // not even its first part, Bad, is made.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Bad", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  size = 0;
  // The value has no hex digits, so it exists with size 0 instead of being treated as damaged.
  EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"root", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  // A file of another kind is an empty hive.
  std::ofstream(root_ + "/registry/machine.reg") << "something else\n[Good]\n";
  // The file was rewritten after it had been read, and this open already goes by the new content.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Good", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, KeysBeyondTheRegistrysLimitsAreDamagedLines) {
  // A key line of 600 levels, one of 30000 (60 KB, which once took the
  // writer's stack and grew the hive to hundreds of megabytes when written
  // back), a name of 256 characters and names with a backslash or a NUL,
  // between good keys.
  std::string deep, deeper;
  // The first name has no backslash before it, as a leading one would make the path malformed for
  // another reason.
  for (int i = 0; i < 600; ++i) deep += i ? "\\a" : "a";
  for (int i = 0; i < 30000; ++i) deeper += i ? "\\b" : "b";
  std::filesystem::create_directories(root_ + "/registry");
  // In the last two key lines %5C and %00 are escapes that would put a backslash and a NUL inside
  // one key name, which is different from a backslash that separates levels.
  std::ofstream(root_ + "/registry/machine.reg")
      << "ombr-registry 1\n[Good]\nv 4 :d 01000000\n[" << deep << "]\nv 3 :x 00\n[" << deeper << "]\n["
      << std::string(256, 'n') << "]\nv 3 :y 00\n[Good\\Sub]\nv 3 :z 00\n[Good\\Sub\\x%5Cy]\n[n%00m]\n";
  HKEY k = nullptr;
  // A path that is too deep is refused as a whole, not cut at the limit, so even its first level
  // is absent.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"a", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"b", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Good\\Sub", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(valueNames(k), (std::vector<std::u16string>{u"z"}));
  // Key names hold no backslash and no NUL.
  EXPECT_TRUE(subkeyNames(k).empty());
  RegCloseKey(k);
  // A null path opens the root itself, which gives a handle for listing the top-level keys.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(subkeyNames(k), (std::vector<std::u16string>{u"Good"}));
  RegCloseKey(k);
  // Written back, the hive holds what it read.
  DWORD one = 1;
  plat_SetAdministrator(TRUE);
  // Setting a value makes the registry write the hive file again, and its size is then checked.
  ASSERT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"e", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_SUCCESS);
  // The 600-level line alone would take 1201 bytes, so a file below 200 shows that neither long
  // key was kept.
  EXPECT_LT(std::filesystem::file_size(root_ + "/registry/machine.reg"), 200u);
}

TEST_F(Registry, KeysGoNoDeeperThan512Levels) {
  std::u16string path;
  // Gives 511 levels below the root, which is itself not counted.
  for (int i = 0; i < 511; ++i) path += i ? u"\\k" : u"k";
  HKEY k = create(HKEY_CURRENT_USER, path.c_str());
  ASSERT_NE(k, nullptr);
  // The 512th level can be made below it, the 513th cannot.
  HKEY last = create(k, u"l");
  ASSERT_NE(last, nullptr);
  HKEY beyond = nullptr;
  EXPECT_EQ(RegCreateKeyExW(last, u"m", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &beyond, nullptr),
            ERROR_BAD_PATHNAME);
  // The limit goes by the full depth, not by the part given in one call: the same 513th level is
  // refused from the root as well as from the handle of the 512th.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path + u"\\l\\m").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &beyond, nullptr),
            ERROR_BAD_PATHNAME);
  // A single name of 256 characters is refused even at the first level.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, std::u16string(256, u'n').c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &beyond, nullptr),
            ERROR_BAD_PATHNAME);
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(last, u"v", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_SUCCESS);
  RegCloseKey(last);
  RegCloseKey(k);
  // The deepest key is in the hive file with its value.
  std::string line(path.begin(), path.end());
  std::string file;
  // The test does not depend on the name of the user's hive file: it joins all files in the folder
  // and searches the result.
  for (const auto& e : std::filesystem::directory_iterator(root_ + "/registry/users")) {
    std::ifstream in(e.path());
    file += std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The value must follow directly under a key line that spells out the full path, with its four
  // bytes low byte first.
  EXPECT_NE(file.find("[" + line + "\\l]\nv 4 :v 01000000\n"), std::string::npos);
}

TEST_F(Registry, MalformedPathsAndHandlesAreRefused) {
  HKEY k = nullptr;
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"\\Lead", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
      ERROR_BAD_PATHNAME);
  // Two backslashes in a row leave an empty name between them, which is refused like the leading
  // backslash above.
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"A\\\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
      ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW((HKEY)(uintptr_t)0x777, u"x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
  DWORD disp = 0;
  // One backslash at the end is allowed and adds no level, so the next call finds the same key as
  // "a\b".
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"A\\B\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, (DWORD)REG_CREATED_NEW_KEY);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"a\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, (DWORD)REG_OPENED_EXISTING_KEY);
  // The handle must fit in 32 bits even where pointers are wider, so that it survives being stored
  // in a 32-bit field.
  EXPECT_LE((uintptr_t)k, 0xFFFFFFFFu);
  RegCloseKey(k);
}

}  // namespace
