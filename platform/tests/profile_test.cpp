/*
 * Checks the private-profile calls on .ini files from both sides: what the API returns, and the
 * exact bytes on disk. Tests write through the API and compare the file with hostBytes, or plant
 * bytes with writeHost and read them through the API. Both helpers turn a Windows path into the
 * host file with plat_HostPath, so line ends and encodings are compared without translation.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

class PlatformProfile : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The folder has to exist before a test writes kFile, because a profile write into a missing
    // folder fails.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\cfg", nullptr));
  }
  // Binary mode keeps \r\n as two bytes; a file that cannot be opened gives an empty string.
  std::string hostBytes(const char16_t* windowsPath) {
    std::ifstream in(plat_HostPath(windowsPath), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void writeHost(const char16_t* windowsPath, const std::string& bytes) {
    std::ofstream(plat_HostPath(windowsPath), std::ios::binary) << bytes;
  }
  static std::u16string get(const char16_t* sec, const char16_t* key, const char16_t* def,
                            const char16_t* file) {
    WCHAR buf[256];
    DWORD n = GetPrivateProfileStringW(sec, key, def, buf, 256, file);
    // The returned count leaves out the final NUL, so it equals the string's length, also when the
    // default is returned.
    EXPECT_EQ(n, (DWORD)lstrlenW(buf));
    return buf;
  }
  // A NUL-separated list as the enumeration forms return it.
  static std::vector<std::u16string> split(const WCHAR* buf, DWORD n) {
    std::vector<std::u16string> out;
    // Each step skips one string and its NUL. For "Alpha\0Beta\0alpha\0" with n = 17, i goes 0, 6,
    // 11, 17 and the loop stops before the final NUL.
    for (DWORD i = 0; i < n;) {
      std::u16string s(buf + i);
      out.push_back(s);
      i += (DWORD)s.size() + 1;
    }
    return out;
  }
};

constexpr const char16_t* kFile = u"C:\\cfg\\fav.ini";

TEST_F(PlatformProfile, WriteReadRoundTripKeepsTheFileReadable) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Favourite", u"Name", u"Office A4", kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Favourite", u"Copies", u"3", kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Lines", u"Line1", u"", kFile));
  ASSERT_TRUE(WritePrivateProfileStringW(u"FAVOURITE", u"name", u"Office A3", kFile));  // replaces, any case
  // A replaced key stays in its place but takes the new spelling, while the section line keeps the
  // spelling it was made with.
  EXPECT_EQ(hostBytes(kFile), "[Favourite]\r\nname=Office A3\r\nCopies=3\r\n[Lines]\r\nLine1=\r\n");

  EXPECT_EQ(get(u"favourite", u"NAME", u"x", kFile), u"Office A3");
  EXPECT_EQ(GetPrivateProfileIntW(u"Favourite", u"Copies", 9, kFile), 3u);
  // An empty value is found and empty; only a missing key gives the default.
  EXPECT_EQ(get(u"Lines", u"Line1", u"default", kFile), u"");
  // Trailing blanks are cut from the default.
  EXPECT_EQ(get(u"Lines", u"Line2", u"default  ", kFile), u"default");
  EXPECT_EQ(get(u"Nope", u"Line1", nullptr, kFile), u"");
  EXPECT_EQ(get(u"Lines", u"Line1", u"d", u"C:\\cfg\\missing.ini"), u"d");

  // Deleting a key, then a whole section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"Favourite", u"Copies", nullptr, kFile));
  EXPECT_EQ(GetPrivateProfileIntW(u"Favourite", u"Copies", 9, kFile), 9u);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Favourite", nullptr, nullptr, kFile));
  EXPECT_EQ(hostBytes(kFile), "[Lines]\r\nLine1=\r\n");
  // Writing into a missing folder fails.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\none\\x.ini"));
}

TEST_F(PlatformProfile, EnumerationFormsAndTruncation) {
  // The second [alpha] differs only in case: both are listed as sections, but lookups use the
  // first, so "four" does not appear below.
  writeHost(
      kFile,
      "; comment\r\n[Alpha]\r\n  one = 1 \r\ntwo=\"quoted value\"\r\n\r\n[Beta]\nthree=3\n[alpha]\nfour=4\n");
  WCHAR buf[64];
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf, 64, kFile);
  EXPECT_EQ(split(buf, n), (std::vector<std::u16string>{u"Alpha", u"Beta", u"alpha"}));
  EXPECT_EQ(n, 17u);  // "Alpha\0Beta\0alpha\0" before the final NUL
  EXPECT_EQ(buf[n], 0);
  n = GetPrivateProfileSectionNamesW(buf, 64, kFile);
  EXPECT_EQ(n, 17u);
  n = GetPrivateProfileStringW(u"ALPHA", nullptr, nullptr, buf, 64, kFile);
  EXPECT_EQ(split(buf, n), (std::vector<std::u16string>{u"one", u"two"}));
  n = GetPrivateProfileSectionW(u"alpha", buf, 64, kFile);
  EXPECT_EQ(split(buf, n), (std::vector<std::u16string>{u"one=1", u"two=quoted value"}));
  EXPECT_EQ(get(u"Alpha", u"two", nullptr, kFile), u"quoted value");
  EXPECT_EQ(get(u"Alpha", u"one", nullptr, kFile), u"1");

  // A list cut short ends in two NULs and counts size - 2; a value size - 1.
  n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf, 9, kFile);
  // Nine characters hold "Alpha", its NUL, "B" and two closing NULs: 9 - 2 = 7.
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(std::u16string(buf, 9), std::u16string(u"Alpha\0B\0\0", 9));
  n = GetPrivateProfileStringW(u"Alpha", u"two", nullptr, buf, 6, kFile);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::u16string(buf), u"quote");
}

TEST_F(PlatformProfile, IntegersAndDefaults) {
  writeHost(kFile, "[N]\r\ndec=42abc\r\nhex=0x1F\r\nneg=-5\r\ntext=abc\r\nempty=\r\n");
  // Digits are read up to the first other character, and -5 wraps to unsigned. Text without a
  // number and an empty value give 0; only the missing key gives 77.
  struct Case {
    const char16_t* key;
    UINT expected;
  } cases[] = {{u"dec", 42}, {u"hex", 31}, {u"neg", (UINT)-5}, {u"text", 0}, {u"empty", 0}, {u"missing", 77}};
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntW(u"N", c.key, 77, kFile), c.expected);
}

TEST_F(PlatformProfile, EncodingsAndBareNames) {
  // A new file is written in the ANSI code page.
  plat_SetAnsiCodePage(932);
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"name", u"日本", kFile));
  EXPECT_EQ(hostBytes(kFile), "[S]\r\nname=\x93\xfa\x96\x7b\r\n");
  EXPECT_EQ(get(u"S", u"name", nullptr, kFile), u"日本");

  // A file that starts with a UTF-16 mark stays UTF-16.
  const char16_t* wide = u"C:\\cfg\\wide.ini";
  std::u16string text = u"\xFEFF[S]\r\nk=ü€\r\n";
  // The text goes to disk as raw two-byte units, mark included, so no code page takes part.
  writeHost(wide, std::string((const char*)text.data(), text.size() * 2));
  EXPECT_EQ(get(u"S", u"k", nullptr, wide), u"ü€");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"j", u"中", wide));
  std::u16string expect = u"\xFEFF[S]\r\nk=ü€\r\nj=中\r\n";
  EXPECT_EQ(hostBytes(wide), std::string((const char*)expect.data(), expect.size() * 2));

  // A bare file name lives in the Windows folder.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"bare.ini"));
  EXPECT_EQ(hostBytes(u"C:\\Windows\\bare.ini"), "[S]\r\nk=v\r\n");
}

}  // namespace
