// The key comes from the driver's configuration file, read once per process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "password/wbnenc.h"
#include "plat/control.h"
#include "plat/file.h"
#include "plat/profile.h"
#include "startup/startup.h"

namespace {

// Each test starts with a fresh machine, a driver directory under C:\Drv and no kept key, so its
// first key() call reads the configuration that the test itself wrote.
class PassKey : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Drv", nullptr));
    resource_startToUse(nullptr, u"C:\\Drv\\ombrui.dll");
    // The kept key is process-wide state. Without this, a key read by an earlier test would be
    // returned here and the file never looked at.
    WBNForgetKey();
  }
  void TearDown() override {
    resource_finishToUse();
    WBNForgetKey();
    MachineTest::TearDown();
  }
  static void configure(const char16_t* key) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"DEFAULT", u"PassKey", key, u"C:\\Drv\\.cfg"));
  }
  static std::string key() {
    BYTE k[WBN_KEY_LENGTH];
    WBNGetKey(k);
    return std::string((const char*)k, WBN_KEY_LENGTH);
  }
};

}  // namespace

TEST_F(PassKey, DefaultWithoutConfiguration) { EXPECT_EQ(key(), WBN_DEFAULT_KEY); }

TEST_F(PassKey, ConfiguredKeyIsUsedByTheEncoder) {
  configure(u"ABCD");
  EXPECT_EQ(key(), "ABCD");
  // Input equal to the key gives zeros under exclusive-or. The fifth byte uses key byte 0 again
  // ('A' ^ 'A'), which shows the key repeating.
  BYTE in[5] = {'A', 'B', 'C', 'D', 'A'}, out[5];
  INT n = 0;
  ASSERT_EQ(WBNEncrypt(in, 5, out, &n, 5), WBN_OK);
  EXPECT_EQ(std::vector<BYTE>(out, out + 5), std::vector<BYTE>(5, 0));
}

TEST_F(PassKey, KeptForTheProcessUntilForgotten) {
  configure(u"ABCD");
  EXPECT_EQ(key(), "ABCD");
  configure(u"WXYZ");
  EXPECT_EQ(key(), "ABCD");
  WBNForgetKey();
  EXPECT_EQ(key(), "WXYZ");
}

TEST_F(PassKey, UnusableValuesKeepTheDefault) {
  for (const char16_t* bad : {u"abc", u"abcde", u""}) {
    configure(bad);
    // Needed on each pass: otherwise the default kept after "abc" would answer for the other two
    // values without reading them.
    WBNForgetKey();
    EXPECT_EQ(key(), WBN_DEFAULT_KEY);
  }
}

TEST_F(PassKey, CharactersWithoutAnAnsiFormKeepTheDefault) {
  // A configuration file in UTF-16 can hold a character the ANSI code page
  // does not have.
  auto write = [](const std::u16string& value) {
    std::u16string text = u"\ufeff[DEFAULT]\r\nPassKey=" + value + u"\r\n";
    std::ofstream(plat_HostPath(u"C:\\Drv\\.cfg"), std::ios::binary)
        .write((const char*)text.data(), (std::streamsize)(text.size() * 2));
  };
  write(u"WXYZ");
  EXPECT_EQ(key(), "WXYZ");
  WBNForgetKey();
  // Four characters, so the length check passes and only the conversion to ANSI can reject it.
  write(u"ab\u3042d");
  EXPECT_EQ(key(), WBN_DEFAULT_KEY);
}
