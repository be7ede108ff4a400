// Job control driven through its entry points as the DDI layer calls them,
// on the colour model, with the output of the job observed through what the
// output steps were asked to do.
#include "job/job_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "job/job_records.h"
#include "job_fixture.h"
#include "jobdata.h"
#include "pxl_decoder.h"

namespace jobtest {
namespace {

class JobCtrlTest : public SpoolerJobTest {
 protected:
  void SetUp() override {
    SpoolerJobTest::SetUp();
    apply(basePreset());
    prepare(job_);
    openSpoolerJob(u"C35", u"Report");
  }

  // Every byte the job wrote so far: what the spooler took and what the
  // sink still holds.
  std::string written() const {
    std::string all;
    for (const PlatJob& j : plat_GetJobs("C35")) all.append(j.data.begin(), j.data.end());
    if (job_.jobData) all.append((const char*)job_.jobData->abSpool, job_.jobData->dwSpoolBytes);
    return all;
  }
  size_t occurrences(const std::string& text) const {
    std::string all = written();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }
  // Job starts (stream header lines), job ends ("EndJob" marks) and time marks.
  size_t headers() const { return occurrences(") HP-PCL XL;2;1;"); }
  size_t marks(const std::string& label) const { return occurrences("ms]" + label + "\""); }

  void start() {
    ASSERT_EQ(jobCtrl_Enable(&job_, spool_), 0);
    ASSERT_EQ(jobCtrl_StartDoc(&job_, u"Report", nullptr), 0);
  }

  // The job's sink exists and has been closed (its handle given up).
  bool sinkClosed() const {
    return job_.jobData && job_.jobData->sDirection == JOBDATA_CLOSED && !jobData_isOpened(job_.jobData);
  }
  // The page starts the PDEV's writer wrote, decoded: "QMPC=nn " when a
  // colour marker goes before the BeginPage, then its media source and size
  // ("bin 7 size 2"); "page end" for each EndPage.
  std::vector<std::string> pageStarts(bool withEnds = false) const {
    pxl::Result r = pxl::decodeFragment(sink_.bytes, pxl::Start::SessionWithSource);
    EXPECT_TRUE(r.ok) << r.describe();
    std::vector<std::string> out;
    std::string marker;
    for (const auto& op : r.job.ops) {
      if (op.name == "Comment") {
        const std::string text = op.attributes.empty() ? "" : op.attributes[0].value.text();
        if (text.rfind("QMPC=", 0) == 0) marker = text + " ";
      } else if (op.name == "BeginPage") {
        const pxl::Attribute* source = nullptr;
        const pxl::Attribute* size = nullptr;
        for (const auto& a : op.attributes) {
          if (a.name == "MediaSource") source = &a;
          if (a.name == "MediaSize") size = &a;
        }
        out.push_back(marker + "bin " + std::to_string(source ? (int)source->value.at(0) : -1) + " size " +
                      std::to_string(size ? (int)size->value.at(0) : -1));
        marker.clear();
      } else if (op.name == "EndPage" && withEnds) {
        out.push_back("page end");
      }
    }
    return out;
  }
  size_t countPrefix(const std::string&) const { return pageStarts().size(); }
  size_t count(const std::string& what) const {
    const auto starts = pageStarts(what == "page end");
    return (size_t)std::count(starts.begin(), starts.end(), what);
  }
};

TEST_F(JobCtrlTest, EnableAndStartKeepHandleAndNames) {
  std::u16string longName(300, u'x');
  ASSERT_EQ(jobCtrl_Enable(&job_, spool_), 0);
  EXPECT_EQ(job_.jobInfo.spoolerHandle, (DWORD)(uintptr_t)spool_);
  EXPECT_EQ(job_.pageCtrl.state, 0u);
  ASSERT_EQ(jobCtrl_StartDoc(&job_, longName.c_str(), nullptr), 0);
  EXPECT_EQ(job_.pageCtrl.state, PAGECTRL_DOC_STARTED);
  EXPECT_EQ(std::u16string(job_.jobInfo.documentName), std::u16string(260, u'x'));
  EXPECT_EQ(job_.jobInfo.outputName[0], 0);
  EXPECT_EQ(jobCtrl_isJobOpened(&job_), 0);
  EXPECT_EQ(jobCtrl_SetKovlInfo(&job_, 77), 0);
  EXPECT_EQ(job_.kovlJobInfo[0], 77u);
  EXPECT_EQ(jobCtrl_SetKovlInfo(nullptr, 77), 0x2000000);
  EXPECT_EQ(headers(), 0u);  // nothing written before the first page
}

TEST_F(JobCtrlTest, FirstDrawingCallStartsTheJob) {
  start();
  EXPECT_EQ(jobCtrl_informStartDDI(&job_), 0);
  EXPECT_EQ(job_.pageCtrl.state, 0xFu);
  EXPECT_EQ(jobCtrl_isJobOpened(&job_), 1);
  EXPECT_EQ(headers(), 1u);
  EXPECT_EQ(jobCtrl_informStartDDI(&job_), 0);  // the page is open: nothing more
  EXPECT_EQ(jobCtrl_EndPage(&job_), 0);
  // A4 from the tray of setting 13 (7), the colour marker 3 of a fixed colour job.
  EXPECT_EQ(pageStarts(), std::vector<std::string>{"QMPC=03 bin 7 size 2"});
  EXPECT_EQ(job_.pageCtrl.state, 0x3u);
  EXPECT_EQ(jobCtrl_EndDoc(&job_), 0);
  EXPECT_EQ(job_.pageCtrl.state, 0u);
  EXPECT_EQ(headers(), 1u);
  EXPECT_EQ(marks("EndJob"), 1u);
  EXPECT_TRUE(sinkClosed());
}

TEST_F(JobCtrlTest, EmptyPageIsPrintedAndStartsTheJob) {
  start();
  EXPECT_EQ(jobCtrl_EndPage(&job_), 0);
  EXPECT_EQ(headers(), 1u);
  EXPECT_EQ(countPrefix("startpage"), 1u);
  EXPECT_EQ(count("page end"), 1u);
  EXPECT_EQ(job_.pageCtrl.logicalPages, 1);
  EXPECT_EQ(job_.pageCtrl.physicalPages, 1);
  EXPECT_EQ(job_.pageCtrl.printedPage, 2);
}

TEST_F(JobCtrlTest, EmptyPageIsSkippedWhenAsked) {
  apply({{1334, 1}});
  start();
  EXPECT_EQ(jobCtrl_EndPage(&job_), 0);
  EXPECT_EQ(job_.pageCtrl.state, PAGECTRL_DOC_STARTED);
  EXPECT_EQ(job_.pageCtrl.logicalPages, 0);
  EXPECT_EQ(job_.pageCtrl.physicalPages, 0);
  EXPECT_EQ(countPrefix("startpage"), 0u);
  EXPECT_EQ(headers(), 0u);
  // A page with drawing on it is printed.
  EXPECT_EQ(jobCtrl_informStartDDI(&job_), 0);
  EXPECT_EQ(jobCtrl_EndPage(&job_), 0);
  EXPECT_EQ(job_.pageCtrl.logicalPages, 1);
  EXPECT_EQ(countPrefix("startpage"), 1u);
}

TEST_F(JobCtrlTest, FourUpSixPagesStateTraceAndLeftNup) {
  apply({{295, 4}});
  start();
  std::vector<DWORD> trace{job_.pageCtrl.state};
  for (int page = 0; page < 6; ++page) {
    ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
    trace.push_back(job_.pageCtrl.state);
    ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
    trace.push_back(job_.pageCtrl.state);
  }
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  trace.push_back(job_.pageCtrl.state);
  const std::vector<DWORD> expected = {0x1, 0xF, 0x7, 0xF, 0x7, 0xF, 0x7, 0xF, 0x3, 0xF, 0x7, 0xF, 0x7, 0x0};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(job_.pageCtrl.logicalPages, 6);
  EXPECT_EQ(job_.pageCtrl.physicalPages, 2);
  EXPECT_EQ(job_.pageCtrl.sheetsDone, 2);
  EXPECT_EQ(countPrefix("startpage"), 2u);
  EXPECT_EQ(marks("EndJob with left Nup"), 1u);  // "EndJob with left Nup"
  EXPECT_EQ(marks("EndPage of Logical"), 6u);    // every logical page end
  EXPECT_EQ(marks("EndPage of Physical"), 2u);   // both physical page ends
  EXPECT_TRUE(sinkClosed());
}

TEST_F(JobCtrlTest, DuplexJobEndsWithASideLeftOpen) {
  apply({{16, 2}});
  start();
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
    ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
  }
  EXPECT_EQ(job_.pageCtrl.sheetsDone, 1);
  EXPECT_EQ(job_.pageCtrl.sidesUsed, 1);
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  EXPECT_EQ(countPrefix("startpage"), 3u);  // no blank back unless the order or copies need one
}

TEST_F(JobCtrlTest, ResetBetweenPagesChangesBothPapers) {
  start();
  ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
  ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
  EXPECT_EQ(job_.layoutInfo.inputPaper.width, 2100);

  // The DDI layer makes a new PDEV on A3 and copies the records into it.
  JobState next;
  prepare(next);
  PrinterForm a3{};
  a3.width = 215524;   // 2970
  a3.height = 304781;  // 4200
  a3.imageableLeft = a3.imageableTop = 3048;
  a3.imageableRight = 215524 - 3048;
  a3.imageableBottom = 304781 - 3048;
  PrinterForm a3out = a3;
  a3out.paperRecord = paperRecord(8);
  next.docForm = &a3;
  next.outForm = &a3out;
  next.jobInfo = job_.jobInfo;
  next.layoutInfo = job_.layoutInfo;
  next.pageCtrl = job_.pageCtrl;
  next.printer = job_.printer;
  next.jobInfoList = job_.jobInfoList;
  next.jobData = job_.jobData;
  next.xlWriter = job_.xlWriter;
  next.xlSink = job_.xlSink;
  next.hPrinter = job_.hPrinter;
  ASSERT_EQ(jobCtrl_ResetDC(&next, &job_), 0);
  EXPECT_TRUE(next.pageCtrl.state & PAGECTRL_RESET);
  // The old state's objects now belong to the new one.
  job_.printer = nullptr;
  job_.jobInfoList = nullptr;
  job_.jobData = nullptr;
  job_.xlWriter = nullptr;
  job_.xlSink = nullptr;
  job_.pageCtrl.state = 0;

  ASSERT_EQ(jobCtrl_informStartDDI(&next), 0);
  EXPECT_EQ(next.layoutInfo.inputPaper.width, 2970);
  EXPECT_EQ(next.layoutInfo.inputPaper.length, 4200);
  EXPECT_EQ(next.layoutInfo.outputPaper.width, 2970);
  EXPECT_EQ(next.layoutInfo.outputPaper.length, 4200);
  ASSERT_EQ(jobCtrl_EndPage(&next), 0);
  EXPECT_EQ(count("QMPC=03 bin 7 size 5"), 1u);  // A3
  EXPECT_FALSE(next.pageCtrl.state & PAGECTRL_RESET);
  ASSERT_EQ(jobCtrl_EndDoc(&next), 0);
  jobCtrl_Disable(&next);
}

TEST_F(JobCtrlTest, ResetIsRefusedWithAPageOpenOrAnAbortedJob) {
  start();
  JobState other;
  EXPECT_EQ(jobCtrl_ResetDC(nullptr, &job_), -1);
  EXPECT_EQ(jobCtrl_ResetDC(&other, nullptr), -1);
  ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
  other.pageCtrl = job_.pageCtrl;
  EXPECT_EQ(jobCtrl_ResetDC(&other, &job_), -1);  // a logical page is open
  other.pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_ABORTED;
  EXPECT_EQ(jobCtrl_ResetDC(&other, &job_), -1);
}

TEST_F(JobCtrlTest, FailingPageEndAbortsAtThatPage) {
  start();
  ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
  writer_.failed = true;  // the page end cannot be written
  EXPECT_NE(jobCtrl_EndPage(&job_), 0);
  EXPECT_TRUE(job_.pageCtrl.state & PAGECTRL_ABORTED);
  EXPECT_TRUE(sinkClosed());
  EXPECT_EQ(job_.printer, nullptr);
  // Every later step but the final disable is refused.
  EXPECT_EQ(jobCtrl_informStartDDI(&job_), -1);
  EXPECT_EQ(jobCtrl_StartPage(&job_), -1);
  EXPECT_EQ(jobCtrl_EndPage(&job_), -1);
  EXPECT_EQ(jobCtrl_EndDoc(&job_), -1);
  EXPECT_EQ(jobCtrl_AbortDoc(&job_), -1);
  EXPECT_EQ(jobCtrl_StartDoc(&job_, u"again", nullptr), -1);
  EXPECT_EQ(jobCtrl_Disable(&job_), 0);
  EXPECT_EQ(job_.pageCtrl.state, 0u);
}

TEST_F(JobCtrlTest, FailingStartAbortsAndReportsTheFailure) {
  ASSERT_EQ(jobCtrl_Enable(&job_, spool_), 0);
  // A colour profile that cannot be used, and the user cancels the warning.
  apply({{293, 2}, {286, 2}, {1303, 1}});
  ASSERT_EQ(rec_.setText(1832, u"C:\\Profiles\\gone.icc"), DDM_OK);
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(jobCtrl_StartDoc(&job_, u"Report", nullptr), -1);
  EXPECT_EQ(plat_PendingMessageBoxAnswers(), 0u);
  EXPECT_TRUE(job_.pageCtrl.state & PAGECTRL_ABORTED);
  EXPECT_EQ(job_.printer, nullptr);
  EXPECT_EQ(job_.colorConv, nullptr);
  EXPECT_EQ(jobCtrl_informStartDDI(&job_), -1);
  // The next document starts afresh.
  apply({{286, 0}});
  ASSERT_EQ(jobCtrl_Enable(&job_, spool_), 0);
  EXPECT_EQ(jobCtrl_StartDoc(&job_, u"Report", nullptr), 0);
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  // Without a PCL XL writer of the PDEV the job writes through the writer
  // on its own sink.
  job_.writer = nullptr;
  ASSERT_EQ(jobCtrl_Enable(&job_, spool_), 0);
  EXPECT_EQ(job_.writer, job_.xlWriter);
  EXPECT_EQ(jobCtrl_StartDoc(&job_, u"Report", nullptr), 0);
  EXPECT_NE(job_.printer, nullptr);
}

TEST_F(JobCtrlTest, SettingsTheJobCannotTakeAbortAtTheFirstPage) {
  start();
  apply({{295, 3}});  // changed behind the job's back before the first page
  EXPECT_EQ(jobCtrl_informStartDDI(&job_), -1);
  EXPECT_TRUE(job_.pageCtrl.state & PAGECTRL_ABORTED);
  EXPECT_TRUE(sinkClosed());
}

TEST_F(JobCtrlTest, NotStartedJobIsRefused) {
  ASSERT_EQ(jobCtrl_Enable(&job_, nullptr), 0);
  EXPECT_EQ(jobCtrl_informStartDDI(&job_), -1);
  EXPECT_EQ(jobCtrl_StartPage(&job_), -1);
  EXPECT_EQ(jobCtrl_EndDoc(&job_), -1);
  EXPECT_EQ(jobCtrl_AbortDoc(&job_), -1);
  EXPECT_EQ(jobCtrl_informStartDDI(nullptr), -1);
  EXPECT_EQ(jobCtrl_Enable(nullptr, nullptr), -1);
  EXPECT_EQ(jobCtrl_Disable(nullptr), -1);
  EXPECT_EQ(jobCtrl_isJobOpened(nullptr), 0);
}

TEST_F(JobCtrlTest, AbortClosesAsFailed) {
  start();
  ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
  EXPECT_EQ(jobCtrl_AbortDoc(&job_), 0);
  EXPECT_EQ(job_.pageCtrl.state & 0xFFFF, PAGECTRL_ABORTED | PAGECTRL_PHYSICAL_OPEN | PAGECTRL_LOGICAL_OPEN);
  EXPECT_TRUE(sinkClosed());
  EXPECT_EQ(marks("EndJob"), 0u);
}

TEST_F(JobCtrlTest, StampModes) {
  ASSERT_EQ(rec_.setText(297, u"STAMP"), DDM_OK);
  ASSERT_EQ(rec_.setText(299, u"Draft"), DDM_OK);
  apply({{1288, 1}, {1287, 1}});
  start();
  EXPECT_EQ(jobCtrl_setStampDrawMode(&job_, TRUE, FALSE), -1);  // no page open yet
  ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
  ASSERT_EQ(job_.jobInfo.sheetStamp, 1u);
  EXPECT_EQ(jobCtrl_isStampDrawMode(&job_), 0);
  EXPECT_EQ(jobCtrl_setStampDrawMode(&job_, TRUE, FALSE), 0);
  EXPECT_EQ(jobCtrl_isStampDrawMode(&job_), 1);
  EXPECT_EQ(jobCtrl_isPhysicalStampMode(&job_), 1);  // a sheet stamp
  EXPECT_EQ(jobCtrl_isStampTransparency(&job_), 1);
  // Drawing calls while the stamp is drawn open no page.
  ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
  EXPECT_EQ(jobCtrl_informStartDDI(&job_), 0);
  EXPECT_FALSE(job_.pageCtrl.state & PAGECTRL_LOGICAL_OPEN);
  EXPECT_EQ(jobCtrl_setStampDrawMode(&job_, FALSE, TRUE), -1);  // no physical page open now
  ASSERT_EQ(jobCtrl_setStampDrawMode(&job_, FALSE, FALSE), -1);
  job_.pageCtrl.stampDrawMode = 0;
  ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
  EXPECT_EQ(jobCtrl_setStampDrawMode(&job_, FALSE, TRUE), 0);
  EXPECT_EQ(jobCtrl_isStampDrawMode(&job_), 0);
  EXPECT_EQ(jobCtrl_isPhysicalStampMode(&job_), 1);  // the stored header state
  EXPECT_EQ(jobCtrl_isStampTransparency(&job_), 0);
  EXPECT_EQ(jobCtrl_isStampDrawMode(nullptr), 0);
  EXPECT_EQ(jobCtrl_isPhysicalStampMode(nullptr), 0);
}

TEST_F(JobCtrlTest, StampModeNeedsAStampInTheJob) {
  start();
  ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
  EXPECT_EQ(jobCtrl_setStampDrawMode(&job_, TRUE, TRUE), -1);
  EXPECT_EQ(job_.pageCtrl.stampPhysical, 0u);  // the header state is not stored
  EXPECT_EQ(jobCtrl_setStampDrawMode(&job_, FALSE, TRUE), 0);
  EXPECT_EQ(jobCtrl_isPhysicalStampMode(&job_), 1);
}

TEST_F(JobCtrlTest, SmallEntries) {
  const BYTE block[8] = {'D', 'F', 'A', 'X', '0', '0', '1', 0};
  EXPECT_EQ(jobCtrl_setFaxInfo(nullptr, 8, block), -1);
  EXPECT_EQ(jobCtrl_setFaxInfo(&job_, 0, block), -1);
  EXPECT_EQ(jobCtrl_setFaxInfo(&job_, 8, nullptr), -1);
  EXPECT_EQ(jobCtrl_setFaxInfo(&job_, 8, block), 0);  // not a fax device
  const ynlxform m = {0, -2, 2, 0, 100, 200};
  FLOAT out[6] = {};
  EXPECT_EQ(conv_ynlxform_foxform(&m, out), 0);
  const FLOAT expected[6] = {0, -2, 2, 0, 100, 200};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]);
  EXPECT_EQ(conv_ynlxform_foxform(nullptr, out), -1);
  EXPECT_EQ(conv_ynlxform_foxform(&m, nullptr), -1);
  EXPECT_EQ(jobCtrl_privateEscape_init(&job_), 0);  // item 5 of the colour model is 2
  EXPECT_EQ(job_.pesc.colorDevice, 1u);
  EXPECT_EQ(job_.pesc.forcedPageColor, -1);
}

TEST_F(JobCtrlTest, PaperArgumentOfFixedAndVariablePapers) {
  start();
  ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
  WORD media = 0;
  FLOAT w = 0, l = 0;
  ASSERT_EQ(_getPaperArg(&job_, &media, &w, &l), 0);
  EXPECT_EQ(media, 2);
  EXPECT_EQ(w, 0.0f);
  // A user-defined paper goes out as A4 when it has A4's size, else as a
  // custom size in millimetres.
  outForm_.paperRecord = paperRecord(262);
  job_.layoutInfo.outputPaper.width = 2100;
  job_.layoutInfo.outputPaper.length = 2970;
  ASSERT_EQ(_getPaperArg(&job_, &media, &w, &l), 0);
  EXPECT_EQ(media, 2);
  EXPECT_EQ(w, 0.0f);
  job_.layoutInfo.outputPaper.width = 1000;
  job_.layoutInfo.outputPaper.length = 1500;
  ASSERT_EQ(_getPaperArg(&job_, &media, &w, &l), 0);
  EXPECT_EQ(media, 81);
  EXPECT_FLOAT_EQ(w, 100.0f);
  EXPECT_FLOAT_EQ(l, 150.0f);
  outForm_.paperRecord = nullptr;
  EXPECT_EQ(_getPaperArg(&job_, &media, &w, &l), -1);
}

}  // namespace
}  // namespace jobtest

namespace jobtest {
namespace {

TEST_F(JobCtrlTest, PageTrayGivesItsMediaSource) {
  apply({{265, 1}});  // Tray 1, media source 4
  start();
  ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
  ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
  EXPECT_EQ(count("QMPC=03 bin 4 size 2"), 1u);
  EXPECT_EQ(job_.layoutInfo.tray, 1);
  EXPECT_EQ(job_.pageCtrl.tray, 4);
  EXPECT_EQ(job_.jobInfo.firstPageTray, 1);
}

TEST_F(JobCtrlTest, CoverFromAnotherTrayTakesTheFirstSheetOnly) {
  // Pages from tray 1 (media source 4), the cover from tray 2 (5): in a
  // simplex job the first page, in a duplex job both sides of the first
  // sheet, as A4 can be duplexed from tray 2.
  struct Case {
    DWORD duplex;
    std::vector<std::string> bins;
  } cases[] = {{1, {"bin 5", "bin 4", "bin 4"}}, {2, {"bin 5", "bin 5", "bin 4"}}};
  for (const Case& c : cases) {
    sink_.bytes.clear();
    apply({{265, 1}, {332, 1}, {333, 2}, {16, c.duplex}});
    start();
    for (int page = 0; page < 3; ++page) {
      ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
      ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
    }
    std::vector<std::string> bins;
    for (const auto& l : pageStarts()) bins.push_back(l.substr(l.find("bin"), 5));
    EXPECT_EQ(bins, c.bins) << "duplex setting " << c.duplex;
    EXPECT_EQ(job_.jobInfo.coverSheet, 0u);  // the cover mode ended after the first sheet
    ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  }
}

TEST_F(JobCtrlTest, BlankSheetsBeforeAListedSheetAndAtTheEnd) {
  // A blank sheet from tray 1 (media source 4) before sheet 2, and a
  // trailing one from tray 2 (5); blank pages of a fixed-colour job carry 3.
  apply({{406, 1}, {1834, 2}, {409, 1}, {405, 1}, {408, 2}});
  start();
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
    ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
  }
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  std::vector<std::string> starts;
  for (const auto& l : pageStarts()) starts.push_back(l.substr(0, l.find(" size")));
  // Blank pages of a fixed-colour job carry no colour marker.
  const std::vector<std::string> expected = {"QMPC=03 bin 7", "bin 4", "QMPC=03 bin 7", "QMPC=03 bin 7",
                                             "bin 5"};
  EXPECT_EQ(starts, expected);
  EXPECT_EQ(marks("EndJob"), 1u);                   // the job end follows
  EXPECT_EQ(job_.jobInfo.blankSheetNumbers[0], 0);  // used once
  EXPECT_EQ(job_.pageCtrl.physicalPages, 3);        // blank sheets are not pages of the job
}

}  // namespace
}  // namespace jobtest
