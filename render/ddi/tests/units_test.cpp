// Unit conversions and rounding of the rendering core.
#include <gtest/gtest.h>

#include "ddi/pdev.h"

namespace {

struct RoundCase {
  LONG a, b, c, want;
};

TEST(Units, RoundsHalfUpOnTheTruncatedQuotient) {
  const RoundCase cases[] = {
      {2100, 600, 254, 4961},  // 1,260,000 / 254 = 4960 rest 160; 1600 / 254 = 6
      {2016, 600, 254, 4762},  // 4762.2
      {2016, 10, 100, 202},    // 201.6
      {127, 2, 254, 1},        // exactly one half rounds up
      {63, 2, 254, 0},         // 1260 / 254 = 4
      {64, 2, 254, 1},         // 1280 / 254 = 5
      {5, 5, 0, 0},            // no divisor
  };
  for (const auto& c : cases) EXPECT_EQ(w40c_Round(c.a, c.b, c.c), c.want) << c.a << " " << c.b << " " << c.c;
}

TEST(Units, HalftonePatternFollowsTheSmallerResolution) {
  struct {
    ULONG x, y;
    BOOL reduce;
    ULONG want;
  } cases[] = {{600, 1200, 0, 7},   {150, 150, 1, 1},  {2400, 2400, 0, 15}, {1800, 2400, 0, 13},
               {1200, 1200, 0, 11}, {900, 1000, 0, 9}, {400, 400, 0, 7},    {180, 300, 0, 5},
               {179, 600, 0, 3},    {1200, 1200, 1, 9}};
  for (const auto& c : cases)
    EXPECT_EQ(PickDefaultHTPatSize(c.x, c.y, c.reduce), c.want) << c.x << "x" << c.y;
}

TEST(Units, PsRealMicronsAndPixels) {
  EXPECT_EQ(PSRealToPixel(18432, 600), 600);
  EXPECT_EQ(PSRealToPixel(18431, 600), 599);  // truncated
  EXPECT_EQ(PSRealToMicron(18432), 25400);
  EXPECT_EQ(MicronToPSReal(25400), 18432);
  EXPECT_EQ(MicronToPSReal(210000), 152390);  // A4 width: 210 mm
  EXPECT_EQ(PSRealToMicron((DWORD)MicronToPSReal(297000)), 296998);
}

}  // namespace
