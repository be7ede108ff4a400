/*
 * Checks the conversions between UTF-16 and code pages, the lead byte tests, wsprintf and the lstr
 * helpers against exact bytes and characters. The helpers toBytes and toWide ask for the size and
 * then convert, and require both calls to agree; fmt holds the length wsprintfW returns against
 * lstrlenW in the same way. CP_ACP and IsDBCSLeadByte follow the machine's ANSI code page, so a
 * test that needs a certain page sets it first.
 */
#include <gtest/gtest.h>

#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

class PlatformText : public ombrtest::MachineTest {};

// Lengths are passed explicitly, so no terminator is counted or stored. Leave usedDefault null for
// CP_UTF8, which refuses that argument.
std::string toBytes(UINT cp, const std::u16string& s, BOOL* usedDefault = nullptr) {
  int n = WideCharToMultiByte(cp, 0, s.data(), (int)s.size(), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  EXPECT_EQ(WideCharToMultiByte(cp, 0, s.data(), (int)s.size(), out.data(), n, nullptr, usedDefault), n);
  return out;
}

std::u16string toWide(UINT cp, const std::string& s) {
  int n = MultiByteToWideChar(cp, 0, s.data(), (int)s.size(), nullptr, 0);
  std::u16string out(n, u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, 0, s.data(), (int)s.size(), out.data(), n), n);
  return out;
}

TEST_F(PlatformText, DoubleByteCodePagesRoundTrip) {
  struct Case {
    UINT cp;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {932, u"日本ｱA",
       "\x93\xfa\x96\x7b\xb1"
       "A"},
      {936, u"中文", "\xd6\xd0\xce\xc4"},
      {949, u"한국", "\xc7\xd1\xb1\xb9"},
      {950, u"中文", "\xa4\xa4\xa4\xe5"},
  };
  for (const auto& c : cases) {
    // This starts as TRUE so that the check below proves the call cleared it.
    BOOL used = TRUE;
    EXPECT_EQ(toBytes(c.cp, c.text, &used), c.bytes) << c.cp;
    EXPECT_FALSE(used);
    EXPECT_EQ(toWide(c.cp, c.bytes), c.text) << c.cp;
  }
  // CP_ACP follows the machine's ANSI code page.
  plat_SetAnsiCodePage(932);
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(toBytes(CP_ACP, u"日本"), "\x93\xfa\x96\x7b");
}

TEST_F(PlatformText, CharactersWithoutMappingBecomeTheDefaultCharacter) {
  BOOL used = FALSE;
  EXPECT_EQ(toBytes(932, u"a€b", &used), "a?b");  // no euro sign in 932
  EXPECT_TRUE(used);
  EXPECT_EQ(toBytes(1252, u"あ\U0001F600x", &used), "??x");  // a surrogate pair is one character
  EXPECT_TRUE(used);
  char out[8];
  // A default character from the caller takes the place of the usual question mark.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u3042", 1, out, 8, "*", &used), 1);
  EXPECT_EQ(out[0], '*');
  // Bytes: a lead byte without its trail, and an unassigned pair.
  EXPECT_EQ(toWide(932, "A\x81"), u"A?");
  // With this flag the same bytes make the whole call fail instead of turning into a question
  // mark.
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "A\x81", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
  // The terminator after a lead byte stays the terminator.
  WCHAR w[8];
  // Two units come back, one for the lone lead byte and one for the terminator. If the zero were
  // taken as a trail byte, the output would have no end.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93", -1, w, 8), 2);
  EXPECT_EQ(w[1], 0);
  // 1252: the euro sign, and the undefined bytes pass through.
  EXPECT_EQ(toWide(1252, "\x80\x81\xe9"), u"€\u0081é");
  EXPECT_EQ(toBytes(1252, u"€é"), "\x80\xe9");
}

TEST_F(PlatformText, SizeProtocol) {
  // -1 counts the terminator; an output size of 0 asks for the size.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  // Two characters of two bytes each and the terminator make 5.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本", -1, nullptr, 0, nullptr, nullptr), 5);
  char small[3];
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本", -1, small, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  WCHAR w[2];
  // The explicit length of 3 brings no terminator, so three units are needed and two are too few.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, w, 2), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // A source length of 0 is an error, not an empty result.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, w, 2), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", 3, w, 2), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(PlatformText, Utf8) {
  std::u16string s = u"aé€\U0001F600";
  // The four characters take 1, 2, 3 and 4 bytes, so each UTF-8 length is covered.
  EXPECT_EQ(toBytes(CP_UTF8, s), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  EXPECT_EQ(toWide(CP_UTF8, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), s);
  // Malformed input: each bad byte becomes U+FFFD; overlong forms are bad.
  EXPECT_EQ(toWide(CP_UTF8,
                   "a\xff"
                   "b\xc0\xaf"),
            u"a\uFFFDb\uFFFD\uFFFD");
  // The byte E2 opens a three-byte sequence, which is cut off here after two.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xe2\x82", 2, nullptr, 0), 0);
  BOOL used;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(PlatformText, LeadBytes) {
  struct Case {
    UINT cp;
    BYTE b;
    BOOL lead;
  } cases[] = {{932, 0x81, TRUE},  {932, 0x9F, TRUE},  {932, 0xA0, FALSE}, {932, 0xB1, FALSE},
               {932, 0xE0, TRUE},  {932, 0xFC, TRUE},  {932, 0xFD, FALSE}, {932, 0x7F, FALSE},
               {936, 0x81, TRUE},  {936, 0xFF, FALSE}, {949, 0xB0, TRUE},  {950, 0xA4, TRUE},
               {950, 0x80, FALSE}, {1252, 0x81, FALSE}};
  // For 932 the cases sit on the edges of its two lead byte ranges, 81 to 9F and E0 to FC; values
  // between them, such as B1, are single bytes.
  for (const auto& c : cases) EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " " << (int)c.b;
  EXPECT_FALSE(IsDBCSLeadByte(0x81));
  plat_SetAnsiCodePage(936);
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  // The OEM code page moves together with the ANSI one.
  EXPECT_EQ(GetOEMCP(), 936u);
}

// The arguments go through a C variable argument list, so each must have the exact type its format
// names. The buffer is larger than the 1024 units wsprintfW can write, terminator included.
template <class... A>
std::u16string fmt(const char16_t* format, A... args) {
  WCHAR buf[1100];
  int n = wsprintfW(buf, format, args...);
  EXPECT_EQ(n, lstrlenW(buf));
  return buf;
}

TEST_F(PlatformText, WsprintfWidthsPrecisionsAndTypes) {
  EXPECT_EQ(fmt(u"%02d:%02d", 7, 5), u"07:05");
  EXPECT_EQ(fmt(u"[%-10s]", u"ab"), u"[ab        ]");
  EXPECT_EQ(fmt(u"[%10s]", u"ab"), u"[        ab]");
  // The width includes the sign: -42 takes three places and gets two of padding, and zero padding
  // goes between the sign and the digits.
  EXPECT_EQ(fmt(u"[%5d][%-5d][%05d]", -42, -42, -42), u"[  -42][-42  ][-0042]");
  EXPECT_EQ(fmt(u"%u %lu %ld %i", 4294967295u, (DWORD)7, (LONG)-1, 12), u"4294967295 7 -1 12");
  EXPECT_EQ(fmt(u"%x %X %#x %08X", 255, 255, 255, 0xBEEF), u"ff FF 0xff 0000BEEF");
  EXPECT_EQ(fmt(u"%c%C%%", u'Z', 'y'), u"Zy%");
  // A capital S means the other character width: narrow text in wsprintfW here, and wide text in
  // wsprintfA below.
  EXPECT_EQ(fmt(u"%s|%S|%ls|%hs", u"wide", "ansi", u"l", "h"), u"wide|ansi|l|h");
  EXPECT_EQ(fmt(u"%.3s|%.5d", u"abcdef", 42), u"abc|00042");
  EXPECT_EQ(fmt(u"%s", (const WCHAR*)nullptr), u"(null)");
  EXPECT_EQ(fmt(u"%hd", 70000), u"4464");  // "h" reads a 16-bit value
  // The output stops at 1023 characters and the terminator.
  std::u16string big(2000, u'x');
  // The full result would be 2001 characters, so the final "!" is cut off too.
  EXPECT_EQ(fmt(u"%s!", big.c_str()).size(), 1023u);

  char a[64];
  EXPECT_EQ(wsprintfA(a, "%s-%S-%03u", "ansi", u"wide", 7u), 13);
  EXPECT_EQ(std::string(a), "ansi-wide-007");
}

TEST_F(PlatformText, StringHelpers) {
  WCHAR buf[16];
  // The count includes the terminator, so 4 copies three letters.
  EXPECT_EQ(lstrcpynW(buf, u"abcdef", 4), buf);
  EXPECT_EQ(std::u16string(buf), u"abc");
  lstrcatW(buf, u"XY");
  EXPECT_EQ(std::u16string(buf), u"abcXY");
  EXPECT_EQ(lstrlenW(buf), 5);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  // Letters sort alphabetically first; among equals lower case comes first.
  EXPECT_LT(lstrcmpW(u"apple", u"Banana"), 0);
  EXPECT_LT(lstrcmpW(u"a", u"A"), 0);
  EXPECT_EQ(lstrcmpW(u"same", u"same"), 0);
  EXPECT_GT(lstrcmpW(u"abc", u"ab"), 0);
  // Ignoring case has to work beyond ASCII as well, here for the umlaut.
  EXPECT_EQ(lstrcmpiW(u"Ölfarbe", u"öLFARBE"), 0);
  EXPECT_LT(lstrcmpiW(u"a", u"B"), 0);
  EXPECT_EQ(lstrcmpiA("HeLLo", "hello"), 0);
  char a[8];
  lstrcpynA(a, "truncate", 5);
  EXPECT_EQ(std::string(a), "trun");
}

}  // namespace
