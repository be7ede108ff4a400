// The kernel platform layer: the PDEV heap, general allocation, string
// loading through the engine, and the output buffer in front of the
// engine's printer write.
#include "km_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "km_pdev.h"
#include "km_pdev_fixture.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/engine_km_build.h"

namespace {

TEST(KmHeap, BlocksAreLinkedAndAllGoWithTheHeap) {
  size_t before = plat_EngLiveMemBlocks(KM_TAG_HEAP);
  HANDLE heap = HEAPCREATE();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(plat_EngLiveMemBlocks(KM_TAG_HEAP), before + 1);
  void* a = _HEAPALLOC(heap, 10, 0);
  void* b = _HEAPALLOC(heap, 100, 0);
  void* c = _HEAPALLOC(heap, 0, 0);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ((uintptr_t)a % alignof(std::max_align_t), 0u);
  EXPECT_EQ(plat_EngLiveMemBlocks(KM_TAG_HEAP), before + 4);
  HEAPFREE(heap, b);
  EXPECT_EQ(plat_EngLiveMemBlocks(KM_TAG_HEAP), before + 3);
  int stranger = 0;
  HEAPFREE(heap, &stranger);  // never allocated here: nothing changes
  HEAPFREE(heap, b);          // already freed: the same
  EXPECT_EQ(plat_EngLiveMemBlocks(KM_TAG_HEAP), before + 3);
  HEAPDESTROY(heap);
  EXPECT_EQ(plat_EngLiveMemBlocks(KM_TAG_HEAP), before);
}

TEST(KmHeap, AnEmptyHeapFreesOnlyItsHead) {
  size_t before = plat_EngLiveMemBlocks(0);
  HANDLE heap = HEAPCREATE();
  HEAPDESTROY(heap);
  EXPECT_EQ(plat_EngLiveMemBlocks(0), before);
  plat_FailAllocationAfter(1);
  EXPECT_EQ(HEAPCREATE(), nullptr);
  plat_FailAllocationAfter(0);
}

TEST(KmHeap, GeneralAllocationIsZeroedAndTagged) {
  auto* p = (BYTE*)NTKernel_MAlloc(300);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::accumulate(p, p + 300, 0), 0);
  EXPECT_EQ(plat_EngLiveMemBlocks(KM_TAG_MEM), 1u);
  EngFreeMem(p);
  EXPECT_EQ(plat_EngLiveMemBlocks(KM_TAG_MEM), 0u);
}

class KmStrings : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::string src = root_ + "/strings.yaml";
    std::ofstream(src) << "strings:\n  16: \"Sixteen\"\n  17: \"Seventeen\"\n  31: \"Last\"\n";
    CreateDirectoryW(u"C:\\Res", nullptr);
    std::string cmd =
        ombrtest::buildDir() + "/bin/resbuild -o '" + plat_HostPath("C:\\Res\\r.vzk") + "' '" + src + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    module_ = EngLoadModule((LPWSTR)u"C:\\Res\\r.vzk");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) EngFreeModule(module_);
    MachineTest::TearDown();
  }
  HANDLE module_ = nullptr;
};

TEST_F(KmStrings, AStringIsFoundInItsBlockAndCutToTheBuffer) {
  WCHAR buf[32];
  EXPECT_EQ(km_LoadString(module_, 17, buf, 32), 9);
  EXPECT_EQ(std::u16string(buf), u"Seventeen");
  EXPECT_EQ(km_LoadString(module_, 16, buf, 32), 7);
  EXPECT_EQ(std::u16string(buf), u"Sixteen");
  EXPECT_EQ(km_LoadString(module_, 31, buf, 32), 4);
  EXPECT_EQ(km_LoadString(module_, 17, buf, 4), 3);
  EXPECT_EQ(std::u16string(buf), u"Sev");
  buf[0] = u'x';
  EXPECT_EQ(km_LoadString(module_, 17, buf, 1), 0);
  EXPECT_EQ(buf[0], 0);
  buf[0] = u'x';
  EXPECT_EQ(km_LoadString(module_, 17, buf, 0), 0);
  EXPECT_EQ(buf[0], u'x');                            // length 0: nothing written
  EXPECT_EQ(km_LoadString(module_, 18, buf, 32), 0);  // in the block, but empty
  EXPECT_EQ(km_LoadString(module_, 40, buf, 32), 0);  // no such block
  EXPECT_EQ(km_LoadString(nullptr, 17, buf, 32), 0);
}

// The output buffer of a PDEV whose printer has a job open.
class KmOutput : public kmtest::KmPdevTest {
 protected:
  void SetUp() override {
    KmPdevTest::SetUp();
    makePdev(true);
  }
  void TearDown() override {
    plat_FailPrinterWriteAfter(0, 0, 0, 0);
    KmPdevTest::TearDown();
  }
  // The sizes of the engine writes so far and all bytes the job took.
  std::vector<uint32_t> writes() {
    std::vector<uint32_t> w;
    auto jobs = plat_GetJobs("P");
    for (const auto& x : jobs.at(0).writes) w.push_back(x.requested);
    return w;
  }
  std::vector<uint8_t> data() { return plat_GetJobs("P").at(0).data; }
  static std::vector<BYTE> bytes(size_t n, int seed) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = (BYTE)(i * 7 + seed);
    return v;
  }
};

TEST_F(KmOutput, AFullBufferIsSentOnlyWhenTheNextByteComes) {
  auto a = bytes(4096, 1);
  EXPECT_TRUE(pswrite(pdev_, a.data(), 4096));
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(part_->out.count, 4096u);
  EXPECT_TRUE(pswrite(pdev_, "x", 1));
  EXPECT_EQ(writes(), std::vector<uint32_t>{4096});
  EXPECT_EQ(part_->out.count, 1u);
  EXPECT_TRUE(psflush(pdev_));
  a.push_back('x');
  EXPECT_EQ(data(), std::vector<uint8_t>(a.begin(), a.end()));
}

TEST_F(KmOutput, LargeWritesGoStraightOutAndTheRestIsKept) {
  struct Case {
    size_t first, second;
    std::vector<uint32_t> sent;
    DWORD kept;
  };
  // A buffer holding 3500 bytes cannot take any of these.
  const Case cases[] = {
      {3500, 5000, {3500, 4096}, 904},
      {3500, 1500, {3500, 1500}, 0},
      {3500, 1024, {3500}, 1024},
      {3500, 9000, {3500, 4096, 4096}, 808},
  };
  for (const Case& c : cases) {
    plat_ClearJobs();
    EndDocPrinter(printer_);
    DOC_INFO_1W di{(LPWSTR)u"Doc", nullptr, (LPWSTR)u"RAW"};
    ASSERT_NE(StartDocPrinterW(printer_, 1, (BYTE*)&di), 0u);
    psinitbuf(pdev_);
    auto a = bytes(c.first, 3), b = bytes(c.second, 5);
    ASSERT_TRUE(pswrite(pdev_, a.data(), (DWORD)a.size()));
    ASSERT_TRUE(pswrite(pdev_, b.data(), (DWORD)b.size()));
    EXPECT_EQ(writes(), c.sent) << c.second;
    EXPECT_EQ(part_->out.count, c.kept) << c.second;
    ASSERT_TRUE(psflush(pdev_));
    std::vector<uint8_t> all(a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
    EXPECT_EQ(data(), all) << c.second;
  }
}

TEST_F(KmOutput, AFailedWriteStopsAllLaterOutput) {
  auto a = bytes(4000, 1);
  ASSERT_TRUE(pswrite(pdev_, a.data(), 4000));
  plat_FailPrinterWriteAfter(1, PLAT_WRITE_SHORT, 100, 0);
  EXPECT_FALSE(pswrite(pdev_, a.data(), 200));
  EXPECT_TRUE(pdev_->dwStateFlags & PDEVF_OUTPUTFAILED);
  EXPECT_EQ(part_->out.count, 0u);
  size_t sent = writes().size();
  EXPECT_FALSE(pswrite(pdev_, "x", 1));
  EXPECT_FALSE(psflush(pdev_));  // a failed job never closes as a success
  EXPECT_EQ(writes().size(), sent);
}

TEST_F(KmOutput, AFailingFlushReportsAndEmptiesTheBuffer) {
  ASSERT_TRUE(pswrite(pdev_, "abc", 3));
  plat_FailPrinterWriteAfter(1, PLAT_WRITE_FAIL, 0, ERROR_PRINT_CANCELLED);
  EXPECT_FALSE(psflush(pdev_));
  EXPECT_EQ(part_->out.count, 0u);
  EXPECT_TRUE(pdev_->dwStateFlags & PDEVF_OUTPUTFAILED);
}

TEST_F(KmOutput, PrinterWritesCheckTheirArguments) {
  DWORD written = 7;
  EXPECT_TRUE(drvio_printer_write(nullptr, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(writes().empty());
  EXPECT_FALSE(drvio_printer_write(nullptr, "a", 1, &written));
  EXPECT_FALSE(drvio_printer_write(printer_, nullptr, 1, &written));
  EXPECT_TRUE(drvio_printer_write(printer_, "ab", 2, &written));
  EXPECT_EQ(written, 2u);
  plat_FailPrinterWriteAfter(1, PLAT_WRITE_FAIL, 0, ERROR_PRINT_CANCELLED);
  EXPECT_FALSE(drvio_printer_write(printer_, "cd", 2, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(psflush(pdev_));  // nothing buffered: no write
}

}  // namespace
