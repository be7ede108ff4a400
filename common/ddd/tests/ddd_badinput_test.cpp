// Damaged files and failing allocations: every outcome is a status, and
// nothing stays allocated once the pair is closed.
#include <gtest/gtest.h>

#include "ddd/ddd.h"
#include "ddd_exercise.h"
#include "ddd_sample.h"
#include "ddd_test_util.h"
#include "fault_driver.h"

using namespace dddtest;

namespace {

// The companion gets a number but no image, so a table entry that leads to it meets an empty
// handle. When the open fails nothing is closed here, so the open itself has to give back what it
// took.
void exerciseImage(const std::vector<uint8_t>& img) {
  DddFile primary{}, companion{};
  if (DFILE_OpenImageX(img.data(), (DWORD)img.size(), &primary, nullptr) != 0) return;
  primary.wFileNumber = DDD_FILE_PRIMARY;
  companion.wFileNumber = DDD_FILE_COMPANION;
  // The status is ignored, so an image with a damaged version text still goes through every
  // record.
  ddd_VersionCheck(&primary);
  exerciseAll(&primary, &companion);
  ddd_CloseFile(&primary, &companion);
}

}  // namespace

TEST(DddBadInput, TheIntactSampleParsesWhole) {
  auto img = sampleBuilder(0x1000).build();
  DddFile p{}, c{};
  ASSERT_EQ(DFILE_OpenImageX(img.data(), (DWORD)img.size(), &p, nullptr), 0);
  p.wFileNumber = DDD_FILE_PRIMARY;
  ASSERT_EQ(ddd_VersionCheck(&p), 0);
  Tally t = exerciseAll(&p, &c);
  EXPECT_EQ(t.listed, (int)sampleRecords().size());
  EXPECT_EQ(t.parsed, t.listed);
  ddd_CloseFile(&p, &c);
}

TEST(DddBadInput, EveryTruncationReadsSafelyAndLeaksNothing) {
  auto img = sampleBuilder(0x1000).build();
  size_t live = plat_LiveGlobalBlocks();
  for (size_t n = 1; n < img.size(); ++n) {
    std::vector<uint8_t> cut(img.begin(), img.begin() + n);
    exerciseImage(cut);
    ASSERT_EQ(plat_LiveGlobalBlocks(), live) << "truncated at " << n;
  }
}

TEST(DddBadInput, EveryCorruptedByteReadsSafelyAndLeaksNothing) {
  auto img = sampleBuilder(0x1000).build();
  size_t live = plat_LiveGlobalBlocks();
  for (uint8_t pattern : {0xFF, 0x80, 0x01}) {
    for (size_t k = 0; k < img.size(); ++k) {
      auto bad = img;
      // XOR changes the byte whatever it held: a count of 2 becomes 253, 130 or 3 under the three
      // patterns.
      bad[k] ^= pattern;
      exerciseImage(bad);
      ASSERT_EQ(plat_LiveGlobalBlocks(), live) << "byte " << k << " ^ " << (int)pattern;
    }
  }
}

TEST(DddBadInput, HugeCountsAndOffsetsAreRefusedWithoutHugeAllocations) {
  DddBuilder b;
  Bytes opt;
  // The list length of 2 covers only the count field itself, so there is room for no entry at all.
  opt.str("X").u8(2).u16(1).u16(0).u32(2).u16(0xFFFF);  // item list claims 65535 entries
  b.add(4, 1, opt);
  Bytes font;
  font.str("F").str("D").u16(0).u16(0).u16(0).u32(0xFFFFFFF0u);  // metric block beyond the file
  b.add(11, 1, font);
  // 65535 times 65535 is 4294836225, which still fits 32 bits, so the size does not wrap to a
  // small number and has to be held against the bytes the file has.
  b.add(20, 1, Bytes().u16(0).u8(3).u16(0xFFFF).u32(0).u16(0xFFFF));  // 4 GB of elements
  Pair p(b.build());
  ASSERT_EQ(p.status, 0);
  // Taken once the pair is open, so the copy of the image and the string cache do not count
  // towards the limit below.
  uint64_t before = plat_AllocationsSoFar();
  void* r = nullptr;
  EXPECT_EQ(DFILE_GetDataByIDX(TRUE, &p.primary, &p.companion, 4, 1, 0, &r), DDD_ERROR);
  EXPECT_EQ(DFILE_GetDataByIDX(TRUE, &p.primary, &p.companion, 11, 1, 0, &r), DDD_ERROR);
  EXPECT_EQ(DFILE_GetDataByIDX(TRUE, &p.primary, &p.companion, 20, 1, 0, &r), DDD_ERROR);
  EXPECT_EQ(r, nullptr);
  // Only the records themselves and their names were allocated.
  EXPECT_LT(plat_AllocationsSoFar() - before, 10u);
}

TEST(DddBadInput, EveryFailedAllocationInTurnLeaksNothing) {
  auto img = sampleBuilder(0x1000).build();
  size_t live = plat_LiveGlobalBlocks();
  // Count the allocations of a whole run, then fail each one in turn.
  uint64_t start = plat_AllocationsSoFar();
  exerciseImage(img);
  uint64_t total = plat_AllocationsSoFar() - start;
  ASSERT_GT(total, 50u);
  // The driver's answer must reach the total of the plain run, which shows that the sweep did not
  // stop early.
  EXPECT_GE(ombrtest::runWithAllocationFaults([&](uint32_t) { exerciseImage(img); }), total);
  EXPECT_EQ(plat_LiveGlobalBlocks(), live);
}

TEST(DddBadInput, OutOfMemoryIsReportedAsSuch) {
  auto img = sampleBuilder(0x500).build();
  Pair p(img);
  ASSERT_EQ(p.status, 0);
  void* r = nullptr;
  // 1 fails the very next allocation and 0 turns the faults off again, which has to happen before
  // other code allocates.
  plat_FailAllocationAfter(1);
  EXPECT_EQ(DFILE_GetDataByIDX(TRUE, &p.primary, &p.companion, 10, 9, 0, &r), DDD_NO_MEMORY);
  plat_FailAllocationAfter(0);
  EXPECT_EQ(r, nullptr);
  DddFile f{};
  plat_FailAllocationAfter(2);  // the string cache succeeds, the image does not
  EXPECT_EQ(DFILE_OpenImageX(img.data(), (DWORD)img.size(), &f, nullptr), DDD_NO_MEMORY);
  plat_FailAllocationAfter(0);
  EXPECT_EQ(f.pView, nullptr);
}
