#include "util/ordered_sprintf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string fmt(INT capacity, const char16_t* format, ...) {
  char16_t out[256];
  for (auto& c : out) c = u'#';
  va_list args;
  va_start(args, format);
  INT n = OrderedVSprintf(out, capacity, format, args);
  va_end(args);
  std::u16string s(out);
  EXPECT_EQ((size_t)n, s.size());
  return s;
}

}  // namespace

TEST(OrderedSprintf, NumberedPlaceholdersAndPercent) {
  EXPECT_EQ(fmt(0, u"%1s has %2d%%", u"Tray", 3), u"Tray has 3%");
  // Arguments come in the order of their numbers, whatever the text's order.
  EXPECT_EQ(fmt(64, u"%2s before %1s", u"one", u"two"), u"two before one");
  EXPECT_EQ(fmt(64, u"%s and %d", u"x", -2147483647 - 1), u"x and -2147483648");
}

TEST(OrderedSprintf, PlaceholdersBeyondTheArgumentCountStayText) {
  EXPECT_EQ(fmt(64, u"%9s"), u"%9s");
  EXPECT_EQ(fmt(64, u"%1s %3d", u"a"), u"a %3d");
}

TEST(OrderedSprintf, CapitalFormsConsumeAndWriteNothing) {
  EXPECT_EQ(fmt(64, u"%Sx", u"gone"), u"x");
  EXPECT_EQ(fmt(64, u"%D%s", 5, u"kept"), u"kept");
}

TEST(OrderedSprintf, OtherPercentSequencesAreText) {
  EXPECT_EQ(fmt(64, u"%0 %x %1x 100%"), u"%0 %x %1x 100%");
}

TEST(OrderedSprintf, PiecesThatDoNotFitAreLeftOut) {
  // Pieces of 3, 4 and 1 characters with room for 4: the first and the last.
  EXPECT_EQ(fmt(5, u"abc%1sz", u"defg"), u"abcz");
  EXPECT_EQ(fmt(1, u"abc"), u"");
}

TEST(OrderedSprintf, MoreThanNinePlaceholdersIsRefused) {
  EXPECT_EQ(fmt(256, u"%d%d%d%d%d%d%d%d%d%d", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), u"");
  EXPECT_EQ(fmt(256, u"%d%d%d%d%d%d%d%d%d", 1, 2, 3, 4, 5, 6, 7, 8, 9), u"123456789");
}

TEST(OrderedSprintf, RestAfterNineteenPiecesIsText) {
  // 19 pieces (ten texts, nine placeholders); the rest, placeholders and all,
  // extends the last text piece.
  EXPECT_EQ(fmt(256, u"a%db%dc%dd%de%df%dg%dh%di%dj%dk", 1, 2, 3, 4, 5, 6, 7, 8, 9),
            u"a1b2c3d4e5f6g7h8i9j%dk");
}

TEST(OrderedSprintf, NullArgumentsWriteNothing) {
  char16_t out[4] = u"xyz";
  EXPECT_EQ(OrderedSprintf(out, 4, nullptr), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(OrderedSprintf(nullptr, 4, u"abc"), 0);
  EXPECT_EQ(fmt(64, u"[%s]", (const char16_t*)nullptr), u"[]");
}
