/*
 * Checks the pass-code encoding by sending codes through encode and decode, which size their
 * buffers with the library's own size functions and so test those as well. One known text pins the
 * stored format, since a round trip alone would also pass with a different key. The failure test
 * counts live memory blocks before and after.
 */
#include "util/wbn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "password/wbnenc.h"
#include "plat/control.h"

namespace {

// The buffer starts full of '#', so finding 0 at out[n] shows that the terminator was really
// written.
std::string encode(const std::string& code) {
  std::vector<char> out(WBNEncryptAndBinToB64BuffSize((INT)code.size()), '#');
  INT n = -1;
  EXPECT_EQ(
      WBNEncryptAndBinToB64((const BYTE*)code.data(), (INT)code.size(), out.data(), &n, (INT)out.size()), 0);
  EXPECT_EQ(out[n], 0);
  return std::string(out.data(), n);
}

std::string decode(const std::string& text) {
  std::vector<BYTE> out(WBNB64ToBinAndEncryptBuffSize((INT)text.size()), 0xEE);
  INT n = -1;
  EXPECT_EQ(WBNB64ToBinAndEncrypt(text.data(), (INT)text.size(), out.data(), &n, (INT)out.size()), 0);
  return std::string((const char*)out.data(), n);
}

}  // namespace

TEST(PassCode, EncodesWithTheKeyThenBase64AndBack) {
  // "1234" exclusive-or "hjdq" is the bytes 59 58 57 45.
  EXPECT_EQ(encode("1234"), "WVhXRQ==");
  for (std::string code : {"a", "ab", "abc", "abcd", "abcde", "a longer pass code of 31 chars!"}) {
    std::string text = encode(code);
    // Three bytes become four characters, a started group counting as whole: 4 bytes give (4 + 2)
    // / 3 * 4 = 8.
    EXPECT_EQ(text.size(), (code.size() + 2) / 3 * 4);
    EXPECT_EQ(decode(text), code);
  }
}

TEST(PassCode, LineBreaksInTheStoredTextDoNotMatter) {
  std::string text = encode("password");
  std::string broken = text.substr(0, 4) + "\r\n" + text.substr(4);
  EXPECT_EQ(decode(broken), "password");
}

TEST(PassCode, BufferSizes) {
  EXPECT_EQ(WBNEncryptAndBinToB64BuffSize(0), 1);
  EXPECT_EQ(WBNEncryptAndBinToB64BuffSize(1), 5);
  EXPECT_EQ(WBNEncryptAndBinToB64BuffSize(3), 5);
  EXPECT_EQ(WBNEncryptAndBinToB64BuffSize(4), 9);
  EXPECT_EQ(WBNB64ToBinAndEncryptBuffSize(8), 7);
  EXPECT_EQ(WBNEncryptAndBinToB64BuffSize(-1), WBN_ERR_NO_MEMORY);
  EXPECT_EQ(WBNB64ToBinAndEncryptBuffSize(-1), WBN_ERR_NO_MEMORY);
}

TEST(PassCode, FailuresAreReportedAndLeakNothing) {
  size_t live = plat_LiveGlobalBlocks();
  char text[16];
  BYTE bytes[16];
  INT n = 0;
  // Makes the work buffer's allocation fail; the output has room enough, so only memory can be the
  // cause.
  plat_FailAllocationAfter(1);
  EXPECT_EQ(WBNEncryptAndBinToB64((const BYTE*)"abc", 3, text, &n, 16), WBN_ERR_NO_MEMORY);
  plat_FailAllocationAfter(1);
  EXPECT_EQ(WBNB64ToBinAndEncrypt("YWJj", 4, bytes, &n, 16), WBN_ERR_NO_MEMORY);
  plat_FailAllocationAfter(0);
  EXPECT_EQ(WBNEncryptAndBinToB64((const BYTE*)"abc", 3, text, &n, 3), WBN_ERR_OUTPUT_TOO_SMALL);
  // The text decodes to four bytes, one more than the capacity of 3.
  EXPECT_EQ(WBNB64ToBinAndEncrypt("YWJjZA==", 8, bytes, &n, 3), WBN_ERR_OUTPUT_TOO_SMALL);
  EXPECT_EQ(WBNEncryptAndBinToB64(nullptr, 3, text, &n, 16), WBN_ERR_NULL_POINTER);
  EXPECT_EQ(WBNB64ToBinAndEncrypt("YWJj", 0, bytes, &n, 16), WBN_ERR_BAD_LENGTH);
  EXPECT_EQ(plat_LiveGlobalBlocks(), live);
}
