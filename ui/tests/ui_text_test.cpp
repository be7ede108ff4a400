// Number texts, edit-text checks against the resource file's code tables,
// byte-limited cutting and messages from resource strings.
#include "ui_text.h"

#include <gtest/gtest.h>

#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "startup/startup.h"

namespace {

// Checks how the driver's user interface turns numbers into text, tests typed text, cuts strings
// and builds messages. The fixture installs the driver files, loads ombrui.dll and hands it to the
// resource code, so that the table and message ids used in its tests can be found. On the way out
// the resource code lets go of the module before it is freed. The two plain TESTs pass no ids and
// run without this setup.
class UiTextTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    // The flag maps the module without running its entry point or loading its imports; only its
    // resources are wanted.
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
    ASSERT_NE(resource_get_hInstance(), nullptr);
  }
  void TearDown() override {
    resource_finishToUse();
    FreeLibrary(dll_);
    MachineTest::TearDown();
  }
  // Copies the text, then frees the original, so each result may be passed here once. A null shows
  // up as "<null>" in a failed comparison instead of crashing it.
  static std::u16string take(LPWSTR s) {
    std::u16string r = s ? s : u"<null>";
    if (s) GlobalFree(s);
    return r;
  }
  HMODULE dll_ = nullptr;
};

// Negative values come back in two's complement, so "-1" gives 0xFFFFFFFF. Ten digits with leading
// zeros pass, while "4294967296", one above the largest DWORD, does not.
TEST(UiComAtoDW, LimitsAreComparedAsText) {
  struct {
    const char* text;
    int ok;
    DWORD value;
  } cases[] = {
      {"4294967295", 1, 4294967295u},
      {"-2147483648", 1, 0x80000000u},
      {"+17", 1, 17},
      {"-1", 1, 0xFFFFFFFFu},
      {"0000000001", 1, 1},
      {"4294967296", 0, 0},
      {"-2147483649", 0, 0},
      {"12a", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"12345678901", 0, 0},
      {" 1", 0, 0},
  };
  for (auto& c : cases) {
    // Starts at 99 so that the expected 0 proves a refused text still writes the result.
    DWORD v = 99;
    EXPECT_EQ(uiComAtoDW(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST_F(UiTextTest, FixedPointTexts) {
  LPWSTR s = nullptr;
  ASSERT_EQ(uiCom_FloatNumtoStr(&s, 2, FALSE, 0x40, 1205), 1);
  EXPECT_EQ(take(s), u"12.05");
  ASSERT_EQ(uiCom_FloatNumtoStr(&s, 2, FALSE, 0x40, 1200), 1);
  EXPECT_EQ(take(s), u"12.00");
  // With 0x100 added to 0x40 a fraction of zeros is dropped: 1200 gives "12" instead of "12.00".
  ASSERT_EQ(uiCom_FloatNumtoStr(&s, 2, FALSE, 0x140, 1200), 1);
  EXPECT_EQ(take(s), u"12");
  ASSERT_EQ(uiCom_FloatNumtoStr(&s, 1, TRUE, 0x40, (DWORD)-5), 1);
  EXPECT_EQ(take(s), u"-0.5");
  // Without the signed flag the value is unsigned.
  ASSERT_EQ(uiCom_FloatNumtoStr(&s, 1, FALSE, 0x40, (DWORD)-5), 1);
  // (DWORD)-5 is 4294967291, and one decimal place puts the point before its last digit.
  EXPECT_EQ(take(s), u"429496729.1");
  EXPECT_EQ(uiCom_FloatNumtoStr(&s, 2, FALSE, 0, 1205), 0);
  EXPECT_EQ(s, nullptr);
  ASSERT_EQ(uiNumtoStr(&s, 0, TRUE, 2, (DWORD)-300), 1);
  EXPECT_EQ(take(s), u"-300");
  ASSERT_EQ(uiNumtoStr(&s, 3, TRUE, 4, 2540), 1);
  EXPECT_EQ(take(s), u"2.540");
}

TEST_F(UiTextTest, EditTextsAgainstCodeTables) {
  // Lists of string ids, each ended by 0: the first for single-byte characters, the second for
  // double-byte ones.
  const UINT digits[] = {9219, 0}, wide[] = {9233, 0};
  // The sign is taken off before the digits are tested, and a single point is allowed. The last
  // argument then limits the decimals: with 1, "-12.5" passes and "-12.55" fails.
  const DWORD number = UIISSTR_SIGNED | UIISSTR_DROPSIGN | UIISSTR_DECIMAL;
  EXPECT_EQ(uiIsStr(u"123", digits, wide, nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(uiIsStr(u"12a", digits, wide, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(uiIsStr(u"-12.5", digits, wide, nullptr, nullptr, number, 1), 1);
  EXPECT_EQ(uiIsStr(u"-12.55", digits, wide, nullptr, nullptr, number, 1), 0);
  EXPECT_EQ(uiIsStr(u"1.2.3", digits, wide, nullptr, nullptr, number, 3), 0);
  EXPECT_EQ(uiIsStr(u"-5", digits, wide, nullptr, nullptr, UIISSTR_SIGNED | UIISSTR_NOSIGN, 0), 0);
  EXPECT_EQ(uiIsStr(u"-", digits, wide, nullptr, nullptr, number, 0), 0);
  // A sign that is neither dropped nor refused is tested as a character.
  EXPECT_EQ(uiIsStr(u"-5", digits, wide, nullptr, nullptr, UIISSTR_SIGNED, 0), 0);
  // Blanks and empty texts.
  EXPECT_EQ(uiIsStr(u"   ", nullptr, nullptr, nullptr, nullptr, UIISSTR_NOBLANKS, 0), 0);
  EXPECT_EQ(uiIsStr(u"   ", nullptr, nullptr, nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(uiIsStr(u" a ", nullptr, nullptr, nullptr, nullptr, UIISSTR_NOBLANKS, 0), 1);
  EXPECT_EQ(uiIsStr(u"", digits, nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(uiIsStr(u"", digits, nullptr, nullptr, nullptr, UIISSTR_EMPTYOK, 0), 1);
  // The same string as an inhibit table holds the single bytes 0x30 and 0x39.
  EXPECT_EQ(uiIsStr(u"a9b", nullptr, nullptr, digits, nullptr, 0, 0), 0);
  // 0x31 is neither of the two listed bytes, so it passes here, although the same string read as
  // an allowed range covers it.
  EXPECT_EQ(uiIsStr(u"a1b", nullptr, nullptr, digits, nullptr, 0, 0), 1);
}

TEST_F(UiTextTest, DoubleByteCharactersOfTheAnsiCodePage) {
  plat_SetAnsiCodePage(932);
  const UINT digits[] = {9219, 0}, wide[] = {9233, 0};
  // Full-width 1 (0x8250) lies in the 2-byte range, full-width A (0x8260) not.
  EXPECT_EQ(uiIsStr(u"1\uFF11", digits, wide, nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(uiIsStr(u"1\uFF21", digits, wide, nullptr, nullptr, 0, 0), 0);
  // The double-byte blank counts as a blank.
  EXPECT_EQ(uiIsStr(u"\u3000 ", nullptr, nullptr, nullptr, nullptr, UIISSTR_NOBLANKS, 0), 0);
  EXPECT_EQ(uiCom_GetStringLength(u"a\uFF11b"), 4);
  WCHAR t[] = u"ab\uFF11c";
  // The text takes 1+1+2+1 bytes. After "ab" a limit of 3 leaves one byte, too few for the next
  // character.
  ASSERT_EQ(uiCom_CutString(3, t), 1);
  EXPECT_EQ(std::u16string(t), u"ab");  // the double-byte 1 is not split
  WCHAR t2[] = u"ab\uFF11c";
  uiCom_CutString(4, t2);
  EXPECT_EQ(std::u16string(t2), u"ab\uFF11");
  plat_SetAnsiCodePage(1252);
}

TEST(UiComCutOutString, BetweenFirstOpenAndLastClose) {
  struct {
    const char16_t* text;
    int ok;
    const char16_t* out;
  } cases[] = {
      {u"Plain(Heavy (B))", 1, u"Heavy (B)"},
      {u"A()", 1, u""},
      {u"(", 0, u""},
      {u"", 0, u""},
      {u"A)B(", 0, u""},
      {u"AB", 0, u""},
  };
  for (auto& c : cases) {
    // The buffer and the count start with wrong values, so a refusal must itself leave an empty
    // text and 0.
    WCHAR out[32] = {u'x'};
    INT n = -1;
    EXPECT_EQ(uiCom_CutOutString(out, &n, c.text, u'(', u')', 32), c.ok);
    EXPECT_EQ(std::u16string(out), c.out);
    EXPECT_EQ(n, (INT)std::u16string(c.out).size());
  }
  WCHAR small[4];
  INT n = 0;
  // Six characters and the terminator do not fit into four, and the call fails rather than
  // reporting a shortened text as good.
  EXPECT_EQ(uiCom_CutOutString(small, &n, u"(abcdef)", u'(', u')', 4), 0);
}

TEST_F(UiTextTest, MessagesFromResourceStrings) {
  LPWSTR s = nullptr;
  ASSERT_EQ(uiMakeMsg(nullptr, &s, 0, 9264, u"C:\\a.bmp"), 1);
  std::u16string m = take(s);
  EXPECT_NE(m.find(u"C:\\a.bmp"), std::u16string::npos);
  // A result that reaches the limit less one is refused.
  EXPECT_EQ(uiMakeMsg(nullptr, &s, (INT)m.size() + 1, 9264, u"C:\\a.bmp"), 0);
  EXPECT_EQ(s, nullptr);
  // For a message of 20 characters a limit of 21 is refused and 22 is the smallest that works.
  EXPECT_EQ(uiMakeMsg(nullptr, &s, (INT)m.size() + 2, 9264, u"C:\\a.bmp"), 1);
  take(s);

  plat_ClearMessageBoxes();
  // The answer is queued before the call because nobody is there to press a button.
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(uiMsgWindow(nullptr, 265, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, m.c_str()), IDOK);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, u"Printer Driver");
  EXPECT_EQ(log[0].text, m);
  EXPECT_EQ(uiMsgWindow(nullptr, 265, nullptr, MB_OK, UIMSG_USE_TEXT, nullptr), -1);
  EXPECT_EQ(uiMsgWindow(nullptr, 65000, nullptr, MB_OK, UIMSG_USE_TEXT, u"x"), -1);
  // Still one entry: the two refused calls opened no box.
  EXPECT_EQ(plat_MessageBoxLog().size(), 1u);
}

}  // namespace
