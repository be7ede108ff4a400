// The job-control side of the output sink, on the spooler stand-in.
#include "job/job_output_sink.h"

#include <gtest/gtest.h>

#include <memory>

#include "jobdata.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

// Checks how bytes travel from a JobState through the output sink into a spooler job, and who ends
// that job. The fixture starts a RAW document on the printer itself and hands the open handle to
// the sink, so closing the sink must leave that document running. The calls nest: enable creates
// jobData, open binds it to the printer, spool_write sends, close unbinds and disable drops
// jobData again. Teardown disables the sink before it closes the printer, since the sink was given
// that handle.
class JobOutputSink : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(ombrtest::installColourPrinter(&printer_));
    DOC_INFO_1W doc{(LPWSTR)u"Doc", nullptr, (LPWSTR)u"RAW"};
    ASSERT_TRUE(StartDocPrinterW(printer_, 1, (LPBYTE)&doc));
    job_ = std::make_unique<JobState>();
    job_->hPrinter = printer_;
    job_->jobInfo.spoolerHandle = (DWORD)(uintptr_t)printer_;
    lstrcpyW(job_->jobInfo.documentName, u"Doc");
  }
  void TearDown() override {
    jobOutput_disable(job_.get());
    ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  HANDLE printer_ = nullptr;
  std::unique_ptr<JobState> job_;
};

TEST_F(JobOutputSink, BytesReachTheJobOnlyOnceTheDocumentInformationIsSet) {
  JobState* job = job_.get();
  // Starts non-zero so that the zero found below can only come from jobOutput_enable; the
  // few-colour fields are preset in the same way for jobOutput_open.
  job->pageCtrl.storing = 0x8001;
  ASSERT_EQ(jobOutput_enable(job), 0);
  EXPECT_EQ(job->pageCtrl.storing, 0u);
  ASSERT_NE(job->jobData, nullptr);
  job->pageCtrl.fewColor.enable = 1;
  job->pageCtrl.fewColor.limit = 9;
  ASSERT_EQ(jobOutput_open(job, printer_, nullptr, u"Doc", 0), 0);
  EXPECT_EQ(job->pageCtrl.fewColor.enable, 0u);
  EXPECT_EQ(job->pageCtrl.fewColor.limit, 0);
  // The sink is open, yet the write returns -1 while pageCtrl.state lacks its document bits. The
  // refused bytes are not kept for later: the job ends up with "abc" once, not twice.
  EXPECT_EQ(jobOutput_spool_write(job, 3, "abc"), -1);
  job->pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET;
  EXPECT_EQ(jobOutput_spool_write(job, 3, "abc"), 0);
  EXPECT_EQ(jobOutput_close(job, TRUE), 0);
  EXPECT_EQ(jobOutput_close(job, TRUE), 0);  // nothing left to close
  auto jobs = plat_GetJobs("Printer");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(std::string(jobs[0].data.begin(), jobs[0].data.end()), "abc");
  EXPECT_EQ(jobs[0].state, "spooling");
  EXPECT_EQ(jobOutput_disable(job), 0);
  EXPECT_EQ(job->jobData, nullptr);
}

TEST_F(JobOutputSink, ASecondRawJobPerAddress) {
  JobState* job = job_.get();
  ASSERT_EQ(jobOutput_enable(job), 0);
  ASSERT_EQ(jobOutput_open(job, printer_, nullptr, u"Doc", 0), 0);
  job->pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET;
  EXPECT_EQ(jobOutput_spool_write(job, 5, "first"), 0);
  // The first address uses the engine's job: closing it ends nothing.
  EXPECT_EQ(jobOutput_closePrinter(job, TRUE), 0);
  // This starts a job of the sink's own, so the matching closePrinter ends it: the second job
  // reads "printed", while the fixture's job is still "spooling".
  ASSERT_EQ(jobOutput_openPrinter(job), 0);
  EXPECT_EQ(jobOutput_spool_write(job, 6, "second"), 0);
  EXPECT_EQ(jobOutput_closePrinter(job, TRUE), 0);
  auto jobs = plat_GetJobs("Printer");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(std::string(jobs[0].data.begin(), jobs[0].data.end()), "first");
  EXPECT_EQ(jobs[0].state, "spooling");
  EXPECT_EQ(std::string(jobs[1].data.begin(), jobs[1].data.end()), "second");
  EXPECT_EQ(jobs[1].document, "Doc");
  EXPECT_EQ(jobs[1].state, "printed");
}

TEST_F(JobOutputSink, MissingJobStateOrSink) {
  EXPECT_EQ(jobOutput_enable(nullptr), -1);
  EXPECT_EQ(jobOutput_open(nullptr, printer_, nullptr, nullptr, 0), -1);
  EXPECT_EQ(jobOutput_open(job_.get(), printer_, nullptr, nullptr, 0), -1);  // no sink yet
  EXPECT_EQ(jobOutput_close(job_.get(), TRUE), 0);
  EXPECT_EQ(jobOutput_closePrinter(job_.get(), TRUE), -1);
  ASSERT_EQ(jobOutput_enable(job_.get()), 0);
  // With jobData in place it is the null printer handle that fails, and the direction has to read
  // JOBDATA_CLOSED afterwards so that a failed open does not pass for an open sink.
  EXPECT_EQ(jobOutput_open(job_.get(), nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(job_->jobData->sDirection, JOBDATA_CLOSED);
}

}  // namespace
