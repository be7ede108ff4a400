/*
 * Checks the pass-code encoder one layer at a time: Base64 in both directions, then the
 * exclusive-or step and the white-space test the decoder relies on. The two helpers run a
 * conversion with ample room, expect WBN_OK and cut the result to the reported length, so the
 * round-trip cases compare plain strings. Tests of limits and result codes call the functions
 * directly, because they need exact output sizes. The exclusive-or tests read the key through the
 * process-wide kept copy and expect it to be the default.
 */
#include "password/wbnenc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "password/wbnenc_internal.h"

namespace {

// Neither conversion writes a terminator, so the string is built from the reported count. The
// buffer has at least four characters to spare: 4 bytes get 12 where 8 are needed.
std::string toB64(const std::string& bytes) {
  std::vector<char> out(bytes.size() / 3 * 4 + 8, '#');
  INT n = -1;
  EXPECT_EQ(WBNBinToB64((const BYTE*)bytes.data(), (INT)bytes.size(), out.data(), &n, (INT)out.size()),
            WBN_OK);
  return std::string(out.data(), n);
}

std::string fromB64(const std::string& text) {
  std::vector<BYTE> out((text.size() + 3) / 4 * 3 + 1);
  INT n = -1;
  EXPECT_EQ(WBNB64ToBin(text.data(), (INT)text.size(), out.data(), &n, (INT)out.size()), WBN_OK);
  return std::string((const char*)out.data(), n);
}

}  // namespace

TEST(Base64, PaddingFollowsTheLastGroup) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"abc", "YWJj"},       // three bytes: four characters, no padding
      {"ab", "YWI="},        // two bytes: three characters and one '='
      {"a", "YQ=="},         // one byte: two characters and "=="
      {"abcd", "YWJjZA=="},  // a started second group
      {std::string("\x00\xff\x10", 3), "AP8Q"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toB64(c.bytes), c.text);
    EXPECT_EQ(fromB64(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, WritesNoTerminatorAndNothingPastTheNeededLength) {
  char out[8];
  std::memset(out, '#', sizeof out);
  INT n = 0;
  // The stated size of 4 is exactly what one byte needs, while the real buffer has 8, so a write
  // past the limit would replace a '#'.
  ASSERT_EQ(WBNBinToB64((const BYTE*)"a", 1, out, &n, 4), WBN_OK);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(out, 8), "YQ==####");
}

TEST(Base64, DecoderSkipsWhiteSpaceAndStopsAtNulOrPadding) {
  EXPECT_EQ(fromB64("YWJj\r\nZGVm"), "abcdef");
  EXPECT_EQ(fromB64("  YW\tJj"), "abc");
  // The explicit length of 9 keeps the embedded NUL in the string; a plain literal would end there
  // and the decoder would never meet it.
  EXPECT_EQ(fromB64(std::string("YWJj\0ZGVm", 9)), "abc");
  EXPECT_EQ(fromB64("YQ==ZGVm"), "a");
  // A text that just ends keeps the whole bytes it carries.
  EXPECT_EQ(fromB64("YWI"), "ab");
}

TEST(Base64, BytesOutsideTheAlphabetAreReadAsZeroAndNeverOutsideTheTable) {
  std::string text;
  // NUL and '=' are left out because either would end decoding before the remaining byte values
  // were tried.
  for (int c = 1; c < 256; ++c)
    if (c != '=') text += (char)c;
  std::vector<BYTE> out((text.size() + 3) / 4 * 3);
  INT n = 0;
  EXPECT_EQ(WBNB64ToBin(text.data(), (INT)text.size(), out.data(), &n, (INT)out.size()), WBN_OK);
  EXPECT_EQ(fromB64("!!!!"), std::string(3, '\0'));
}

TEST(Base64, ResultCodes) {
  char text[16];
  BYTE bytes[16];
  INT n = 0;
  EXPECT_EQ(WBNBinToB64(nullptr, 1, text, &n, 16), WBN_ERR_NULL_POINTER);
  EXPECT_EQ(WBNBinToB64(bytes, 1, nullptr, &n, 16), WBN_ERR_NULL_POINTER);
  EXPECT_EQ(WBNBinToB64(bytes, 1, text, nullptr, 16), WBN_ERR_NULL_POINTER);
  EXPECT_EQ(WBNBinToB64(bytes, 0, text, &n, 16), WBN_ERR_BAD_LENGTH);
  EXPECT_EQ(WBNBinToB64(bytes, 1, text, &n, 0), WBN_ERR_BAD_LENGTH);
  // One byte needs four characters.
  EXPECT_EQ(WBNBinToB64(bytes, 1, text, &n, 3), WBN_ERR_OUTPUT_TOO_SMALL);
  // The size check goes by text length, not by padding: four characters ask for 3 bytes although
  // this text yields only one.
  EXPECT_EQ(WBNB64ToBin("YQ==", 4, bytes, &n, 2), WBN_ERR_OUTPUT_TOO_SMALL);
  EXPECT_EQ(WBNB64ToBin("YQ==", -1, bytes, &n, 16), WBN_ERR_BAD_LENGTH);
  EXPECT_EQ(WBNB64ToBin(nullptr, 4, bytes, &n, 16), WBN_ERR_NULL_POINTER);
}

TEST(Encrypt, UsesTheDefaultKeyAndIsItsOwnInverse) {
  const std::string code = "secret7";  // one whole group and a remainder of three
  std::vector<BYTE> once(code.size()), twice(code.size());
  INT n = 0;
  ASSERT_EQ(WBNEncrypt((const BYTE*)code.data(), (INT)code.size(), once.data(), &n, (INT)once.size()),
            WBN_OK);
  EXPECT_EQ(n, (INT)code.size());
  const char* key = WBN_DEFAULT_KEY;
  for (size_t i = 0; i < code.size(); ++i) EXPECT_EQ(once[i], (BYTE)(code[i] ^ key[i % 4])) << i;
  ASSERT_EQ(WBNEncrypt(once.data(), n, twice.data(), &n, (INT)twice.size()), WBN_OK);
  EXPECT_EQ(std::string(twice.begin(), twice.end()), code);
}

TEST(Encrypt, TooSmallOutputStopsAfterTheWholeGroupsThatFit) {
  BYTE in[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  BYTE out[16];
  std::memset(out, 0xEE, sizeof out);
  INT n = -1;
  // The first group ends at 4 and fits in 6; the second would end at 8, so nothing of it is
  // written and the count stays 4.
  EXPECT_EQ(WBNEncrypt(in, 9, out, &n, 6), WBN_ERR_OUTPUT_TOO_SMALL);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(out[4], 0xEE);
  // The remainder counts its real size: exactly `length` bytes are enough.
  EXPECT_EQ(WBNEncrypt(in, 9, out, &n, 9), WBN_OK);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(out[9], 0xEE);
  EXPECT_EQ(WBNEncrypt(in, 0, out, &n, 9), WBN_ERR_BAD_LENGTH);
  EXPECT_EQ(WBNEncrypt(nullptr, 1, out, &n, 9), WBN_ERR_NULL_POINTER);
}

TEST(Encrypt, WhiteSpaceBytes) {
  for (int c = 0; c < 256; ++c) EXPECT_EQ(local_isspace(c), (c >= 9 && c <= 13) || c == 32 ? 1 : 0) << c;
}
