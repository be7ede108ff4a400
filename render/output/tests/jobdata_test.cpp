// The output sink: buffering, the spooler pieces, the directions, the second
// RAW job and the write-error box of the file direction.
#include "jobdata.h"

#include <gtest/gtest.h>

#include "drvio.h"
#include "output_fixture.h"

namespace ombrtest {
namespace {

// The sink is disabled before the base tear-down, which closes the printer handles and frees the
// resource module that the sink was given. A test that disables the sink itself must set sink_ to
// null, or it would be disabled twice.
class JobDataTest : public OutputTest {
 protected:
  void TearDown() override {
    if (sink_) jobData_disable(sink_);
    OutputTest::TearDown();
  }
  // The one job of the printer.
  PlatJob job(size_t index = 0) {
    // EXPECT_GT does not stop the test, so a missing job gives an empty PlatJob instead of an
    // index past the end.
    auto jobs = plat_GetJobs("Printer");
    EXPECT_GT(jobs.size(), index);
    return jobs.size() > index ? jobs[index] : PlatJob{};
  }
  // One entry for each spooler call, which shows how the bytes were cut up; the joined job data
  // cannot show that.
  std::vector<uint32_t> writeSizes(const PlatJob& j) {
    std::vector<uint32_t> v;
    for (auto& w : j.writes) v.push_back(w.requested);
    return v;
  }
  // Overwrites sink_, so a loop over cases has to disable the previous sink before it calls this
  // again.
  JobData* openSink() {
    sink_ = jobData_enable(resources_);
    EXPECT_NE(sink_, nullptr);
    HANDLE h = startEngineJob();
    EXPECT_EQ(jobData_open(sink_, h, nullptr, u"Doc", 0), 0);
    return sink_;
  }
  JobData* sink_ = nullptr;
};

// 2048 bytes still fit the buffer and reach the spooler only at the close; 2049 go out at once in
// a single call. Either way one write is seen in the end, so the close sends nothing extra after a
// direct write.
TEST_F(JobDataTest, BufferKeeps2048BytesAnd2049GoStraightOut) {
  struct Case {
    size_t bytes;
    std::vector<uint32_t> beforeClose;
  } cases[] = {{2048, {}}, {2049, {2049}}, {1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // job() looks at index 0, so the jobs of the previous case have to go first.
    plat_ClearJobs();
    JobData* sink = openSink();
    auto bytes = pattern(c.bytes);
    EXPECT_EQ(jobData_spool_write(sink, (DWORD)bytes.size(), bytes.data()), (LONG)c.bytes);
    EXPECT_EQ(writeSizes(job()), c.beforeClose);
    EXPECT_EQ(jobData_close(sink, TRUE), 0);
    EXPECT_EQ(job().data, bytes);
    EXPECT_EQ(writeSizes(job()).size(), 1u);
    jobData_disable(sink_);
    sink_ = nullptr;
  }
}

// The first 100 bytes are still buffered when the 3000 arrive. They must be flushed first, or the
// job would hold its bytes out of order; the different seeds make a swap visible.
TEST_F(JobDataTest, BufferedBytesGoOutBeforeALargeWrite) {
  JobData* sink = openSink();
  auto head = pattern(100, 1), big = pattern(3000, 2);
  EXPECT_EQ(jobData_spool_write(sink, 100, head.data()), 100);
  EXPECT_EQ(jobData_spool_write(sink, 3000, big.data()), 3000);
  EXPECT_EQ(writeSizes(job()), (std::vector<uint32_t>{100, 3000}));
  head.insert(head.end(), big.begin(), big.end());
  EXPECT_EQ(job().data, head);
}

TEST_F(JobDataTest, LargeWriteGoesToTheSpoolerInPiecesOfAMillionBytes) {
  JobData* sink = openSink();
  auto bytes = pattern(2500000);
  EXPECT_EQ(jobData_spool_write(sink, (DWORD)bytes.size(), bytes.data()), 2500000);
  EXPECT_EQ(writeSizes(job()), (std::vector<uint32_t>{1000000, 1000000, 500000}));
  EXPECT_EQ(job().data, bytes);
}

// nth counts spooler calls from the moment the fault is set. With 2500000 bytes the third call
// carries the last 500000, so a short count has to be noticed on that piece as well as on the full
// ones.
TEST_F(JobDataTest, ASpoolerWriteThatFailsOrIsTakenShortFails) {
  struct Case {
    int kind;
    uint32_t nth;
    size_t bytes;
  } cases[] = {
      {PLAT_WRITE_FAIL, 1, 3000},
      {PLAT_WRITE_SHORT, 1, 3000},
      {PLAT_WRITE_SHORT, 2, 2500000},
      {PLAT_WRITE_SHORT, 3, 2500000},  // the last, shorter piece too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 100 + c.nth);
    plat_ClearJobs();
    JobData* sink = openSink();
    plat_FailPrinterWriteAfter(c.nth, c.kind, 10, 0);
    auto bytes = pattern(c.bytes);
    EXPECT_EQ(jobData_spool_write(sink, (DWORD)bytes.size(), bytes.data()), -1);
    plat_FailPrinterWriteAfter(0, 0, 0, 0);
    jobData_disable(sink_);
    sink_ = nullptr;
  }
  // A flush that fails fails the close.
  plat_ClearJobs();
  JobData* sink = openSink();
  auto bytes = pattern(10);
  // Ten bytes only go into the buffer, so this write succeeds and the spooler's failure first
  // shows in the close. The count of buffered bytes still ends at 0.
  EXPECT_EQ(jobData_spool_write(sink, 10, bytes.data()), 10);
  plat_FailPrinterWriteAfter(1, PLAT_WRITE_FAIL, 0, 0);
  EXPECT_EQ(jobData_close(sink, TRUE), -1);
  EXPECT_EQ(sink->dwSpoolBytes, 0u);
}

TEST_F(JobDataTest, ClosedSinkAndMissingArgumentsAreRefused) {
  JobData* sink = jobData_enable(resources_);
  sink_ = sink;
  uint8_t b[4] = {};
  EXPECT_EQ(jobData_spool_write(sink, 4, b), -1);
  EXPECT_EQ(_jobData_spool_flush(sink), -1);
  EXPECT_EQ(jobData_isOpened(sink), 0);
  // A failed open leaves the sink closed but usable: the same sink opens with a real handle
  // further down.
  EXPECT_EQ(jobData_open(sink, nullptr, nullptr, u"Doc", 0), -1);
  EXPECT_EQ(sink->sDirection, JOBDATA_CLOSED);
  EXPECT_EQ(jobData_spool_write(nullptr, 4, b), -1);
  EXPECT_EQ(jobData_disable(nullptr), -1);
  HANDLE h = startEngineJob();
  ASSERT_EQ(jobData_open(sink, h, nullptr, u"Doc", 0), 0);
  EXPECT_EQ(jobData_isOpened(sink), 1);
  // A count of 0 succeeds even without a pointer, while a null pointer with a real count is
  // refused.
  EXPECT_EQ(jobData_spool_write(sink, 0, nullptr), 0);
  EXPECT_EQ(jobData_spool_write(sink, 4, nullptr), -1);
  EXPECT_EQ(_jobData_spool_setDirection(sink, 7), -1);
  EXPECT_EQ(jobData_startOutputPrinterAndFile(nullptr, u"C:\\out.prn"), -1);
}

// The sink ends only a job that it started itself. Closing the engine's job flushes the bytes and
// drops the handle; the job opened by jobData_openPrinter has a handle of its own and reaches
// "printed" with one page.
TEST_F(JobDataTest, ClosingTheEnginesJobEndsNothingAndASecondJobEndsWithAllThreeCalls) {
  JobData* sink = openSink();
  auto first = pattern(10, 1), second = pattern(20, 2);
  EXPECT_EQ(jobData_spool_write(sink, 10, first.data()), 10);
  EXPECT_EQ(jobData_close(sink, TRUE), 0);
  EXPECT_EQ(sink->hPrinter, nullptr);
  EXPECT_EQ(job(0).state, "spooling");  // the engine ends its own job
  EXPECT_EQ(job(0).data, first);

  EXPECT_EQ(jobData_openPrinter(sink, printer_, nullptr, u"Second", 0), 0);
  EXPECT_NE(sink->hPrinter, printer_);
  EXPECT_EQ(jobData_spool_write(sink, 20, second.data()), 20);
  EXPECT_EQ(jobData_closePrinter(sink, TRUE), 0);
  EXPECT_EQ(sink->sDirection, JOBDATA_CLOSED);
  PlatJob j = job(1);
  EXPECT_EQ(j.document, "Second");
  EXPECT_EQ(j.datatype, "RAW");
  EXPECT_EQ(j.state, "printed");
  EXPECT_EQ(j.pages, 1u);
  EXPECT_EQ(j.data, second);
  // A refused open must not leave a printer handle behind, so the count of open handles has to
  // stay the same.
  size_t before = plat_OpenHandles();
  EXPECT_EQ(jobData_openPrinter(sink, nullptr, nullptr, u"Second", 0), -1);
  EXPECT_EQ(plat_OpenHandles(), before);
}

// The first 10 bytes are still in the buffer when the file is opened. The change has to flush them
// to the printer before the direction moves, or they would land in the file; closing the file
// flushes its 20 bytes the same way.
TEST_F(JobDataTest, DirectionChangesFlushIntoTheOldDirection) {
  JobData* sink = openSink();
  auto toPrinter = pattern(10, 1), toFile = pattern(20, 2), after = pattern(5, 3);
  EXPECT_EQ(jobData_spool_write(sink, 10, toPrinter.data()), 10);
  // Starts at 99 so that the 0 below is known to come from the call.
  DWORD size = 99;
  ASSERT_EQ(jobData_openOutfile(sink, u"C:\\form.bin", &size, DRVIO_FILE_CREATE), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(sink->sDirection, JOBDATA_FILE);
  EXPECT_EQ(job().data, toPrinter);
  EXPECT_EQ(jobData_spool_write(sink, 20, toFile.data()), 20);
  ASSERT_EQ(jobData_closeOutfile(sink, &size), 0);
  EXPECT_EQ(size, 20u);
  EXPECT_EQ(sink->sDirection, JOBDATA_PRINTER);
  EXPECT_EQ(readHostFile(plat_HostPath("C:\\form.bin")), toFile);
  // An existing file is opened at its end (mode 0: opened or created).
  ASSERT_EQ(jobData_openOutfile(sink, u"C:\\form.bin", &size, 0), 0);
  EXPECT_EQ(size, 20u);
  EXPECT_EQ(jobData_spool_write(sink, 5, after.data()), 5);
  ASSERT_EQ(jobData_closeOutfile(sink, &size), 0);
  EXPECT_EQ(size, 25u);
  EXPECT_EQ(jobData_close(sink, TRUE), 0);
  EXPECT_EQ(job().data, toPrinter);
}

// The job ends up with a and c, 10 + 7 bytes, and the file with the 30 bytes of b alone. Nothing
// written between start and finish is copied to the printer, whatever the function names suggest.
TEST_F(JobDataTest, PrinterAndFileOutputSendsTheFollowingBytesIntoTheFileOnly) {
  JobData* sink = openSink();
  auto a = pattern(10, 1), b = pattern(30, 2), c = pattern(7, 3);
  EXPECT_EQ(jobData_spool_write(sink, 10, a.data()), 10);
  ASSERT_EQ(jobData_startOutputPrinterAndFile(sink, u"C:\\copy.prn"), 0);
  EXPECT_EQ(jobData_spool_write(sink, 30, b.data()), 30);
  EXPECT_EQ(jobData_finishOutputPrinterAndFile(sink), 0);
  EXPECT_EQ(jobData_spool_write(sink, 7, c.data()), 7);
  EXPECT_EQ(jobData_close(sink, TRUE), 0);
  EXPECT_EQ(readHostFile(plat_HostPath("C:\\copy.prn")), b);
  a.insert(a.end(), c.begin(), c.end());
  EXPECT_EQ(job().data, a);
  // Not from a closed sink or the file direction.
  EXPECT_EQ(jobData_startOutputPrinterAndFile(sink, u"C:\\copy.prn"), -1);
}

// The direction stays on the file although none was made, so the bytes that follow fail instead of
// slipping into the print job. No answer was pushed, and the box then answers IDCANCEL by itself.
TEST_F(JobDataTest, AFileThatCannotBeMadeLeavesTheFileDirectionFailingThroughTheBox) {
  JobData* sink = openSink();
  sink->dwWriteErrorMessage = IDS_FORMFILE_WRITE_ERROR;
  EXPECT_EQ(jobData_startOutputPrinterAndFile(sink, u"C:\\no such folder\\x.prn"), -1);
  EXPECT_EQ(sink->sDirection, JOBDATA_FILE);
  auto bytes = pattern(3000);
  EXPECT_EQ(jobData_spool_write(sink, 3000, bytes.data()), -1);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].answer, IDCANCEL);
  EXPECT_FALSE(log[0].scripted);
}

// A full disk under the form file: OK goes on with the unwritten rest, Cancel
// fails; the box carries the sink's own message.
TEST_F(JobDataTest, FullDiskOnTheFormFileAsksAndOkRetriesTheRest) {
  // The box is expected to take the active window as its owner, so the test makes one.
  HWND active = plat_CreateWindow(nullptr, nullptr);
  plat_SetActiveWindow(active);
  struct Case {
    bool direct;  // a write past the buffer (else a flush)
    std::vector<int> answers;
    bool ok;
  } cases[] = {
      {true, {IDOK}, true},  {true, {IDCANCEL}, false},  {true, {}, false},
      {false, {IDOK}, true}, {false, {IDCANCEL}, false}, {false, {}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    plat_ClearMessageBoxes();
    JobData* sink = openSink();
    sink->dwWriteErrorMessage = IDS_FORMFILE_WRITE_ERROR;
    // Each case gets a file of its own, from forma.bin for the first to formf.bin for the sixth.
    std::u16string path = u"C:\\form" + std::u16string(1, (char16_t)(u'a' + n++)) + u".bin";
    ASSERT_EQ(jobData_openOutfile(sink, path.c_str(), nullptr, DRVIO_FILE_CREATE), 0);
    for (int a : c.answers) plat_PushMessageBoxAnswer(a);
    auto bytes = pattern(c.direct ? 3000 : 100);
    // The failing write still puts 40 bytes.
    plat_FailFileWriteAfter(1, 40);
    // The direct case puts 40 of 3000 bytes, and OK must write the other 2960. In the buffered
    // case this call only fills the buffer; the fault strikes in the flush of the close, where 60
    // of 100 bytes remain.
    LONG written = jobData_spool_write(sink, (DWORD)bytes.size(), bytes.data());
    INT closed = jobData_closeOutfile(sink, nullptr);
    // The error appears where the bytes really leave: in the write for a direct case, whose close
    // then has nothing to flush, and in the close for a buffered one.
    if (c.direct) {
      EXPECT_EQ(written, c.ok ? 3000 : -1);
      EXPECT_EQ(closed, 0);
    } else {
      EXPECT_EQ(written, 100);
      EXPECT_EQ(closed, c.ok ? 0 : -1);
    }
    auto log = plat_MessageBoxLog();
    // Without a scripted answer the box is still shown once and counts as Cancel.
    ASSERT_EQ(log.size(), c.answers.empty() ? 1u : c.answers.size());
    EXPECT_EQ(log[0].caption, loadString(6));
    EXPECT_EQ(log[0].text, loadString(IDS_FORMFILE_WRITE_ERROR));
    EXPECT_EQ(log[0].flags, (UINT)(MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_DEFBUTTON2));
    EXPECT_EQ(log[0].owner, active);
    auto inFile = readHostFile(plat_HostPath(path.c_str()));
    if (c.ok)
      EXPECT_EQ(inFile, bytes);  // nothing lost, nothing doubled
    else
      EXPECT_EQ(inFile, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
    // A leftover answer would mean that fewer boxes were shown than the case expects.
    EXPECT_EQ(plat_PendingMessageBoxAnswers(), 0u);
    jobData_disable(sink_);
    sink_ = nullptr;
    plat_FailFileWriteAfter(0, 0);
  }
}

// Without a text to show, the user cannot be asked, so the failed write ends as if Cancel had been
// chosen.
TEST_F(JobDataTest, WithoutItsTextsTheBoxIsNotShownAndTheWriteFails) {
  JobData* sink = openSink();
  sink->dwWriteErrorMessage = 0;  // no such string
  ASSERT_EQ(jobData_openOutfile(sink, u"C:\\f.bin", nullptr, DRVIO_FILE_CREATE), 0);
  plat_FailFileWriteAfter(1, 0);
  auto bytes = pattern(3000);
  EXPECT_EQ(jobData_spool_write(sink, 3000, bytes.data()), -1);
  EXPECT_TRUE(plat_MessageBoxLog().empty());
}

TEST_F(JobDataTest, DisableClosesAnOpenOutputFile) {
  JobData* sink = openSink();
  // Counted after the sink is open, so the one extra handle is the output file. The engine's job
  // handle stays open past the disable; the fixture closes it.
  size_t before = plat_OpenHandles();
  ASSERT_EQ(jobData_openOutfile(sink, u"C:\\f.bin", nullptr, DRVIO_FILE_CREATE), 0);
  EXPECT_EQ(plat_OpenHandles(), before + 1);
  jobData_disable(sink);
  sink_ = nullptr;
  EXPECT_EQ(plat_OpenHandles(), before);
}

}  // namespace
}  // namespace ombrtest
