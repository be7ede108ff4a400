// Stored strings and the code-page conversion of the compiler.
#include <gtest/gtest.h>

#include <algorithm>

#include "dddc.h"

using dddc::Bytes;

TEST(StoredString, PlainTextIsComplementedWithItsNul) {
  EXPECT_EQ(dddc::storedString("HI"), (Bytes{0x03, 0x00, 0xB7, 0xB6, 0xFF}));
  EXPECT_EQ(dddc::storedString(""), (Bytes{0x01, 0x00, 0xFF}));
}

TEST(StoredString, ReferenceEndsInSelectorIdAndZero) {
  // fallback "A" (complemented, with its complemented NUL), selector 1, ID 0x1234, 0
  EXPECT_EQ(dddc::storedReference(1, 0x1234, "A"),
            (Bytes{0x07, 0x00, 0xBE, 0xFF, 0x01, 0x00, 0x34, 0x12, 0x00}));
  // without fallback text the field still has more than 5 bytes
  Bytes r = dddc::storedReference(2, 7, "");
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0], 6);
  EXPECT_EQ(r.back(), 0);
}

TEST(Ansi, Cp1252RoundTripAndRefusal) {
  EXPECT_EQ(dddc::toAnsi("A\xC3\xA9\xE2\x82\xAC", "t"), std::string("A\xE9\x80"));  // A, e acute, euro
  EXPECT_EQ(dddc::fromAnsi(std::string("A\xE9\x80")), "A\xC3\xA9\xE2\x82\xAC");
  try {
    dddc::toAnsi("\xE3\x81\x82", "paper \"X\", name");  // a Japanese letter
    FAIL() << "no error";
  } catch (const dddc::CompileError& e) {
    EXPECT_NE(std::string(e.what()).find("paper \"X\", name"), std::string::npos);
  }
}

TEST(Description, MergeKeysAndSpecialCharactersSurviveExpansion) {
  dddc::CompiledPair p = dddc::compileText(R"(
file: {name: M.DDD, version: "M:1.0.0", format: 0x400, model: M}
papers:
  - &base {id: 9, name: "q\"b\\c\rd", size: [1, 2], imageable: [1, 2], media_size: 7}
  - {<<: *base, id: 10, name: ~}
)");
  // names: 'q', '"', 'b', '\', 'c', CR, 'd', NUL, each complemented
  const Bytes want = {0x08, 0x00, 0x8E, 0xDD, 0x9D, 0xA3, 0x9C, 0xF2, 0x9B, 0xFF};
  EXPECT_NE(std::search(p.primary.begin(), p.primary.end(), want.begin(), want.end()), p.primary.end());
  // the merged paper: no name, the byte, size 1 (twice), margins 2 and media size 7 from the anchor
  const Bytes merged = {0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x07, 0x00};
  EXPECT_NE(std::search(p.primary.begin(), p.primary.end(), merged.begin(), merged.end()), p.primary.end());
}
