// The kernel build's entry: the engine version and record size it accepts
// and the table of 24 hooked functions, in the engine's order.
#include <gtest/gtest.h>

#include <vector>

#include "km_ddi.h"

namespace {

// These tests call DrvEnableDriver directly with different versions and record sizes, then read
// the function table it hands back. The last error is cleared before a failing call, so that the
// code checked afterwards comes from that call.
TEST(KmEntry, OldEnginesAndShortRecordsAreRefused) {
  DRVENABLEDATA ded{};
  SetLastError(0);
  EXPECT_FALSE(DrvEnableDriver(0x1FFFF, sizeof ded, &ded));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_DRIVER_LEVEL);
  SetLastError(0);
  // 11 bytes cannot hold the two ULONGs and the table pointer, even where a pointer takes 4 bytes.
  EXPECT_FALSE(DrvEnableDriver(DDI_DRIVER_VERSION_NT4, 11, &ded));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_DRIVER_LEVEL);
  EXPECT_EQ(ded.c, 0u);
  EXPECT_FALSE(DrvEnableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded, nullptr));
}

TEST(KmEntry, TheTableListsTheHookedFunctionsInOrder) {
  DRVENABLEDATA ded{};
  ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded));
  EXPECT_EQ(ded.iDriverVersion, (ULONG)DDI_DRIVER_VERSION_NT4);
  // An assertion that stops the test, because the loop indexes order, which has 24 entries.
  ASSERT_EQ(ded.c, 24u);
  const std::vector<ULONG> order = {0,  7,  1,  2,  3,  4,  18, 20, 19, 23, 26, 27,
                                    28, 53, 32, 14, 15, 16, 12, 33, 35, 24, 34, 37};
  for (ULONG i = 0; i < ded.c; ++i) {
    EXPECT_EQ(ded.pdrvfn[i].iFunc, order[i]) << i;
    EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << i;
  }
  // A newer engine takes the same table.
  DRVENABLEDATA again{};
  ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof again, &again));
  // The pointers themselves are compared: both calls must return one shared table, not a copy
  // each.
  EXPECT_EQ(again.pdrvfn, ded.pdrvfn);
}

TEST(KmEntry, EntriesNotBuiltYetFailWithInvalidParameter) {
  DRVENABLEDATA ded{};
  ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded));
  for (ULONG i = 0; i < ded.c; ++i) {
    // The entry is found by its index number, so its place in the table does not matter here.
    if (ded.pdrvfn[i].iFunc != INDEX_DrvSendPage) continue;
    SetLastError(0);
    EXPECT_FALSE(((BOOL(*)(SURFOBJ*))(void*)ded.pdrvfn[i].pfn)(nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
}

}  // namespace
