/*
 * Runs qmLib_OptimizeResolution on a zero-filled DEVMODE buffer, setting the paper size and
 * resolution through the same ddm accessor that the function uses. The fixture switches that
 * accessor on before each test and off afterwards, because reads and writes fail without it; the
 * last test relies on that failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devmode/devmode.h"
#include "settings/ddm_access.h"
#include "util/qmlib.h"

namespace {

constexpr WORD kPaperLength = 0x009, kPaperWidth = 0x00a, kPrintQuality = 0x014, kYResolution = 0x015;

class OptimizeResolution : public ::testing::Test {
 protected:
  void SetUp() override { ddm_AccessUseLinked(TRUE); }
  void TearDown() override { ddm_AccessUseLinked(FALSE); }
  void set(WORD id, SHORT v) { ASSERT_EQ(ddm_SetValue(id, dm_.data(), nullptr, 2, 2, &v), 0); }
  SHORT get(WORD id) {
    WORD type = 0;
    DWORD size = 0, value = 0;
    EXPECT_EQ(ddm_GetValue(id, dm_.data(), nullptr, &type, &size, &value), 0);
    return (SHORT)value;
  }
  std::vector<BYTE> dm_ = std::vector<BYTE>(YNLDEVMODE_SIZE);
};

}  // namespace

TEST_F(OptimizeResolution, LowersToTheHighestResolutionThatFits) {
  // The resolution that fits is 32000 * 254 divided by the longer side. For 20320 that is 8128000
  // / 20320 = 400, and the next allowed value below it is 300.
  struct Case {
    SHORT width, length, quality;
    INT answer;
    SHORT after;
  } cases[] = {
      {2794, 4318, 1200, 1, 1200},  // 1882 dpi would fit: unchanged
      {2100, 32000, 600, 1, 200},   // 254 dpi fit
      {32000, 2100, 600, 1, 200},   // the longer side counts, whichever it is
      {2100, 20320, 600, 1, 300},   // 400 dpi fit
      {2100, 10000, 1200, 1, 600},  // 812 dpi fit
      {2100, 32000, 200, 1, 200},   // already within
      {0, 0, 600, 0, 600},          // no paper size
      {-5, -5, 600, 0, 600},
  };
  for (const auto& c : cases) {
    set(kPaperWidth, c.width);
    set(kPaperLength, c.length);
    set(kPrintQuality, c.quality);
    set(kYResolution, c.quality);
    EXPECT_EQ(qmLib_OptimizeResolution(dm_.data()), c.answer) << c.width << "x" << c.length;
    EXPECT_EQ(get(kPrintQuality), c.after);
    // Both fields start at the same value, so a change that reached only one of them would show.
    EXPECT_EQ(get(kYResolution), c.after);
  }
  EXPECT_EQ(qmLib_OptimizeResolution(nullptr), 0);
}

TEST_F(OptimizeResolution, WithoutTheAccessorNothingChanges) {
  set(kPaperLength, 32000);
  set(kPrintQuality, 600);
  // With the accessor on, a length of 32000 would have lowered 600 to 200.
  ddm_AccessUseLinked(FALSE);  // no library loaded: every read fails
  EXPECT_EQ(qmLib_OptimizeResolution(dm_.data()), 0);
  // Switched on again so that get can read the buffer.
  ddm_AccessUseLinked(TRUE);
  EXPECT_EQ(get(kPrintQuality), 600);
}
