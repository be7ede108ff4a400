// The kernel forms of job control's steps and of the escapes' forwarding:
// what each writes into the control stream.
#include "km_jobctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "control_stream.h"
#include "dddquery/ddd_query.h"
#include "dddquery/testsupport/model_fixture.h"
#include "escape.h"
#include "job/job_records.h"
#include "job/job_services.h"
#include "job/job_startend.h"
#include "job/page_store.h"
#include "km_ctl.h"
#include "km_pdev_fixture.h"
#include "machine_fixture.h"
#include "pagestore.h"
#include "plat/control.h"
#include "plat/engine_build.h"
#include "pxl_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

class KmJobCtrl : public kmtest::KmPdevTest {
 protected:
  void SetUp() override {
    KmPdevTest::SetUp();
    makePdev(false);
    job_ = &pdev_->job;
  }
  std::vector<ctlstream::Item> take() {
    const Bytes b = takeBuffer();
    std::vector<ctlstream::Item> items;
    std::string error;
    EXPECT_TRUE(ctlstream::split(b, &items, &error)) << error;
    return items;
  }
  static std::vector<std::string> ops(const std::vector<ctlstream::Item>& items) {
    std::vector<std::string> o;
    for (const auto& it : items)
      if (!it.command) o.push_back(pxl::operatorName(it.op));
    return o;
  }
  // A job with its header out and one page stored.
  void storeOnePage() {
    job_->pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET;
    ASSERT_EQ(jobOutput_enable(job_), 0);
    ASSERT_EQ(jobOutput_pageStoring_init(job_, 0, 1), 0);
    ASSERT_EQ(jobOutput_pageStoring_start(job_, 0, 1, PAGESTORE_KEEP, 0, 0, 0), 0);
    ASSERT_EQ(jobOutput_pageStoring_stop(job_, 0), 0);
    take();
  }
  JobState* job_ = nullptr;
};

// A stored page is counted only when the end of its storing reached the
// spooler side: after a failed engine write, and with stray state bits
// beside the storing ones, stopping fails and the page is not counted by
// job control nor by the job data.
TEST_F(KmJobCtrl, APageWhoseStopFailsIsNotCountedAsStored) {
  job_->pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET;
  ASSERT_EQ(jobOutput_enable(job_), 0);
  ASSERT_EQ(jobOutput_pageStoring_init(job_, 0, 1), 0);
  // The failed write last: no output follows it.
  const struct {
    const char* what;
    DWORD extraState;
    bool failWrites;
  } cases[] = {{"stray state bits", 0x40, false}, {"a failed engine write", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    job_->pageCtrl.storing = PAGESTORE_IN_USE;
    ASSERT_EQ(jobOutput_pageStoring_start(job_, 0, 1, PAGESTORE_KEEP, 0, 0, 0), 0);
    if (c.failWrites) {
      ASSERT_TRUE(pswrite(pdev_, "x", 1));
      plat_FailPrinterWriteAfter(1, PLAT_WRITE_FAIL, 0, ERROR_PRINT_CANCELLED);
      EXPECT_FALSE(psflush(pdev_));
    }
    job_->pageCtrl.storing |= c.extraState;
    EXPECT_EQ(jobOutput_pageStoring_stop(job_, 0), -1);
    EXPECT_EQ(job_->pageCtrl.storedPageCount, 0);
    EXPECT_EQ(jobData_page_count(job_->jobData), 0);
  }
}

TEST_F(KmJobCtrl, TimeMarksMapTheJobsEventsToTheirCodes) {
  const int events[] = {0, 1, 2, 3, 4, 5, 6, 7};
  for (int e : events) EXPECT_EQ(_timestamp_show(job_, e), 0) << e;
  EXPECT_EQ(_timestamp_show(job_, 8), 0);  // a skipped back face: nothing
  EXPECT_EQ(_timestamp_show(job_, 9), -1);
  EXPECT_EQ(_timestamp_show(job_, -1), -1);
  std::vector<int> marks;
  for (const auto& it : take()) marks.push_back(it.payload.at(0));
  EXPECT_EQ(marks, (std::vector<int>{1, 2, 3, 4, 5, 6, 5, 5}));
}

TEST_F(KmJobCtrl, OneInchIs254TenthsOfAMillimetre) {
  EXPECT_EQ(PSRealToDeciMM(18432), 254);
  EXPECT_EQ(PSRealToDeciMM(0), 0);
}

// Every recipient of a fax sent once per address gets a whole session with
// the stored pages: three passes, each bracketed by 143 (twice after the
// first) and 144.
TEST_F(KmJobCtrl, AFaxToThreeAddressesWritesThreeWholeSessions) {
  storeOnePage();
  job_->jobInfo.storeAllPages = 1;
  job_->faxCtrl.faxDevice = 1;
  job_->faxCtrl.repeatPerAddress = 1;
  job_->faxCtrl.addressCount = 3;
  ASSERT_EQ(_faxctrl_RepeatSendJob(job_), 0);
  const auto items = take();
  const std::vector<int> pass = {145, 145, 136, 145, 144};
  std::vector<int> expected = {143};
  expected.insert(expected.end(), pass.begin(), pass.end());
  for (int i = 0; i < 2; ++i) {
    expected.insert(expected.end(), {143, 143});
    expected.insert(expected.end(), pass.begin(), pass.end());
  }
  EXPECT_EQ(ctlstream::codes(items), expected);
  const auto o = ops(items);
  EXPECT_EQ(std::count(o.begin(), o.end(), "BeginSession"), 3);
  EXPECT_EQ(std::count(o.begin(), o.end(), "EndSession"), 3);
}

TEST_F(KmJobCtrl, StampsAndHeadersAreBracketed) {
  job_->pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN;
  job_->jobInfo.pageStamp = 1;
  const DWORD on = 1, off = 0;
  EXPECT_EQ(ctlfc_GetSetStampMode(pdev_, 4, (PVOID)&on, 0, nullptr), 1);
  EXPECT_EQ(ctlfc_GetSetStampMode(pdev_, 4, (PVOID)&off, 0, nullptr), 1);
  EXPECT_EQ(ctlfc_GetSetHeaderMode(pdev_, 4, (PVOID)&on, 0, nullptr), 1);
  EXPECT_EQ(ctlfc_GetSetHeaderMode(pdev_, 4, (PVOID)&off, 0, nullptr), 1);
  EXPECT_EQ(ctlstream::codes(take()), (std::vector<int>{146, 147, 146, 147}));
  // Outside a page switching fails and nothing is written.
  job_->pageCtrl.state = PAGECTRL_DOC_STARTED;
  EXPECT_EQ(ctlfc_GetSetStampMode(pdev_, 4, (PVOID)&on, 0, nullptr), -1);
  EXPECT_TRUE(take().empty());
}

TEST_F(KmJobCtrl, AnEmptyUserNameKeepsTheStoredOneAndTheRecordGoesWithTheJob) {
  HeaderFooterInfo in{};
  in.userName[0] = u'A';
  in.date[0] = u'1';
  EXPECT_EQ(ctlfc_SetHeaderFooter(pdev_, sizeof in, &in), 1);
  HeaderFooterInfo second{};
  second.date[0] = u'2';
  EXPECT_EQ(ctlfc_SetHeaderFooter(pdev_, sizeof second, &second), 1);
  const auto* held = static_cast<const HeaderFooterInfo*>(job_->headerFooter);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->userName[0], u'A');
  EXPECT_EQ(held->date[0], u'2');
  EXPECT_EQ(ctlfc_SetHeaderFooter(pdev_, sizeof in - 1, &in), -1);
  EXPECT_TRUE(take().empty());  // nothing of it goes into the stream
  EXPECT_EQ(_releaseAllocatedResourceAtJob(job_), 0);
  EXPECT_EQ(job_->headerFooter, nullptr);
}

TEST_F(KmJobCtrl, AGeometricLineUnderATransformGetsItsOwnPageMatrix) {
  const FLOAT page[6] = {2, 0, 0, 2, 10, 20};
  ASSERT_EQ(pdl_ctrl_setcoordinate(pdev_, page), 0);
  take();
  LINEATTRS line{};
  line.fl = LA_GEOMETRIC;
  XFORML scale{3, 0.5f, 0.25f, 4, 7, 9};
  XFORMOBJ* xo = plat_EngCreateXform(&scale);
  ASSERT_NE(xo, nullptr);
  ASSERT_EQ(pdl_geolinexform(pdev_, &line, xo), 0);
  EXPECT_TRUE(part_->gs.flags & KM_GS_TEMPMATRIX);
  const auto items = take();
  ASSERT_EQ(ctlstream::codes(items), std::vector<int>{137});
  FLOAT m[6];
  memcpy(m, items[0].payload.data(), sizeof m);
  // The line transform times the page matrix.
  EXPECT_EQ(XFORMOBJ_iGetXform(xo, nullptr), (ULONG)GX_GENERAL);
  const FLOAT expected[6] = {6, 1, 0.5f, 8, 10 + 14, 20 + 18};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
  // The page matrix the caller restores.
  FLOAT saved[6];
  conv_foxform_ynlxform(saved, part_->gs.lineXform);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(saved[i], page[i]) << i;
  // A cosmetic line, or no transform: nothing, the flag cleared.
  line.fl = 0;
  ASSERT_EQ(pdl_geolinexform(pdev_, &line, xo), 0);
  EXPECT_FALSE(part_->gs.flags & KM_GS_TEMPMATRIX);
  EXPECT_TRUE(take().empty());
  plat_EngDeleteXform(xo);
}

class KmPageCmd : public dddqtest::ModelTest {
 protected:
  void* paper(CdddHandle* h, WORD id) {
    WORD kind = 0;
    void* record = nullptr;
    EXPECT_EQ(ddma_GetDataX(FALSE, h->pPrimary, h->pCompanion, DDMID_PSEUDO_PAPER, &id, &kind, &record), 0);
    records_.push_back({record, kind});
    return record;
  }
  void TearDown() override {
    for (auto& [r, k] : records_) ddd_Free(&r, k);
    ModelTest::TearDown();
  }
  std::vector<std::pair<void*, WORD>> records_;
};

TEST_F(KmPageCmd, PaperArgumentsOfFixedAndRangedPapers) {
  CdddHandle* h = openColour();
  ASSERT_NE(h, nullptr);
  struct Case {
    WORD id;
    SHORT width, length;
    int result, media, w, l;
  };
  const Case cases[] = {
      {9, 2100, 2970, 0, 2, 0, 0},  // A4: its size name, no size
      {1, 2159, 2794, 0, 0, 0, 0},  // Letter: media size 0 is a name too
      // A user-defined paper (a range of sizes): A4 by name at A4's size,
      // any other size as custom (81) with the size in tenths of mm.
      {262, 2100, 2970, 0, 2, 0, 0},
      {262, 1000, 1500, 0, 81, 1000, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PaperInfo p{};
    p.paperId = (SHORT)c.id;
    p.width = c.width;
    p.length = c.length;
    BYTE media = 0xEE;
    WORD w = 0xEEEE, l = 0xEEEE;
    ASSERT_EQ(pagecmd_GetPaperArg(&p, paper(h, c.id), &media, &w, &l), c.result);
    EXPECT_EQ(media, c.media);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(l, c.l);
  }
  PaperInfo p{};
  BYTE media = 0;
  WORD w = 0, l = 0;
  EXPECT_EQ(pagecmd_GetPaperArg(&p, nullptr, &media, &w, &l), -1);
}

TEST_F(KmPageCmd, MediaSourcesComeFromTheTrayRecords) {
  CdddHandle* h = openColour();
  ASSERT_NE(h, nullptr);
  BYTE source = 0;
  EXPECT_EQ(pagecmd_GetInputbinArg(h->pPrimary, h->pCompanion, 1, &source), 0);
  EXPECT_EQ(source, 4);
  EXPECT_EQ(pagecmd_GetInputbinArg(h->pPrimary, h->pCompanion, 258, &source), 0);
  EXPECT_EQ(source, 1);
  EXPECT_EQ(pagecmd_GetInputbinArg(h->pPrimary, h->pCompanion, 999, &source), -1);
  EXPECT_EQ(pagecmd_GetInputbinArg(nullptr, nullptr, 1, &source), -1);
}

}  // namespace
