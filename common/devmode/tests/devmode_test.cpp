/*
 * Checks the DEVMODE buffer functions on byte vectors and global memory blocks. Fill patterns such
 * as 0x11 and 0x22 show which bytes a copy or clear touched, with byte 1580 as the border between
 * the device form and the non-device data. The recognition cases start from one accepted record
 * and change a single field each, so a wrong answer points at that field. The test of exhausted
 * memory changes allocation for the whole process and has to set it back before it ends.
 */
#include "devmode/devmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/control.h"

namespace {

// Stores the low byte first, so 0x2103 becomes the bytes 03 21 whatever the host's byte order. The
// caller keeps offset + 1 inside the buffer.
void putWord(BYTE* p, size_t offset, WORD v) {
  p[offset] = (BYTE)v;
  p[offset + 1] = (BYTE)(v >> 8);
}

// A whole record carrying the values that mark the driver's DEVMODE.
std::vector<BYTE> ourDevmode() {
  std::vector<BYTE> dm(YNLDEVMODE_SIZE);
  putWord(dm.data(), 64, 0x401);  // dmSpecVersion
  putWord(dm.data(), 68, 220);    // dmSize
  putWord(dm.data(), 70, 1360);   // dmDriverExtra
  // wNTc_IsDevmodeOurs does not compare this word; the driver version it does compare follows 2
  // bytes later, at 220 + 2 = 222.
  putWord(dm.data(), 220, 0x5040);
  putWord(dm.data(), 222, 0x2103);  // private driver version
  return dm;
}

}  // namespace

TEST(YnlDevmode, SizesOfTheTwoForms) {
  EXPECT_EQ(dmGetSizeYNLDEVMODE(1), 1580u);
  EXPECT_EQ(dmGetSizeYNLDEVMODE(0), 5396u);
  EXPECT_EQ(dmGetSizeYNLDEVMODE(2), 5396u);
  EXPECT_EQ(cdm_GetExtraSize(), 1360);
}

TEST(YnlDevmode, CreateGivesZeroFilledBuffersOfTheKindsSize) {
  for (SHORT kind : {1, 0}) {
    auto* p = (BYTE*)dmCreateYNLDEVMODE(kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalSize(p), dmGetSizeYNLDEVMODE(kind));
    for (DWORD i = 0; i < dmGetSizeYNLDEVMODE(kind); ++i) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(dmDeleteYNLDEVMODE(p), nullptr);
  }
}

TEST(YnlDevmode, CreateAnswersNullWhenMemoryIsExhausted) {
  // Compared again at the end to show that the failed creation leaves no block behind.
  size_t live = plat_LiveGlobalBlocks();
  plat_FailAllocationAfter(1);
  EXPECT_EQ(dmCreateYNLDEVMODE(0), nullptr);
  plat_FailAllocationAfter(0);
  EXPECT_EQ(plat_LiveGlobalBlocks(), live);
}

TEST(YnlDevmode, CopyOfTheDeviceFormLeavesTheNonDeviceDataAlone) {
  std::vector<BYTE> src(YNLDEVMODE_SIZE, 0x11), dst(YNLDEVMODE_SIZE, 0x22);
  dmCopyYNLDEVMODE(dst.data(), src.data(), 1);
  for (size_t i = 0; i < YNLDEVMODE_SIZE; ++i) ASSERT_EQ(dst[i], i < 1580 ? 0x11 : 0x22) << i;
  // A kind other than 1 copies the tail too, so the bytes still holding 0x22 change and both
  // vectors become equal.
  dmCopyYNLDEVMODE(dst.data(), src.data(), 0);
  EXPECT_EQ(dst, src);
}

TEST(YnlDevmode, CopyNonDeviceDataMovesOnlyTheLastPart) {
  std::vector<BYTE> src(YNLDEVMODE_SIZE, 0x11), dst(YNLDEVMODE_SIZE, 0x22);
  dmCopyNONDEVDAT(dst.data(), src.data());
  for (size_t i = 0; i < YNLDEVMODE_SIZE; ++i) ASSERT_EQ(dst[i], i < 1580 ? 0x22 : 0x11) << i;
}

TEST(YnlDevmode, ZeroClearAndPrivatePart) {
  std::vector<BYTE> dm(YNLDEVMODE_SIZE, 0x33);
  EXPECT_EQ(dmZeroClearYNLDEVMODE(dm.data(), 1), 0);
  for (size_t i = 0; i < YNLDEVMODE_SIZE; ++i) ASSERT_EQ(dm[i], i < 1580 ? 0 : 0x33) << i;
  EXPECT_EQ(cdm_GetPrivateDataAddr(dm.data()), dm.data() + 220);
  EXPECT_EQ(cdm_GetPrivateDataAddr(nullptr), nullptr);
}

TEST(YnlDevmode, RecognisesOurDevmode) {
  EXPECT_EQ(wNTc_IsDevmodeOurs(nullptr), 0);
  EXPECT_EQ(wNTc_IsDevmodeOurs(ourDevmode().data()), 1);

  struct Case {
    size_t offset;
    WORD value;
    INT expected;
  } cases[] = {
      {68, 212, 1},      // the older public size
      {68, 1580, 1},     // size of the device form
      {68, 216, 0},      //
      {64, 0x400, 0},    // another DEVMODE version
      {70, 5176, 0},     // an extra size that is not our private part
      {70, 0, 0},        //
      {222, 0x2102, 0},  // another driver version
  };
  for (const auto& c : cases) {
    auto dm = ourDevmode();
    putWord(dm.data(), c.offset, c.value);
    EXPECT_EQ(wNTc_IsDevmodeOurs(dm.data()), c.expected) << c.offset << " " << c.value;
  }
}

TEST(YnlDevmode, ForeignDevmodeWithoutPrivatePartIsNotReadPastItsEnd) {
  // A bare public DEVMODE: the test stops at dmDriverExtra and never reaches
  // the private part's place.
  auto* dm = (BYTE*)GlobalAlloc(GPTR, 220);
  putWord(dm, 64, 0x401);
  // GPTR zero-filled the block, so the extra size at offset 70 stays 0 and differs from 1360. The
  // driver version at 222 would already lie behind the 220 allocated bytes.
  putWord(dm, 68, 220);
  EXPECT_EQ(wNTc_IsDevmodeOurs(dm), 0);
  GlobalFree(dm);
}
