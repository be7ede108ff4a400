// The job-information feed: the values the job records give the comment.
#include "job/kovlcmnt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "jobinfo/jobinfo.h"

namespace {

// Feeds the job, layout and page records of a JobState into the job-information list and checks
// both the stored values and the comment text made from them. The order is init, which puts a list
// behind jobInfoList, one setPageInfo per page, setJobInfo for the job values, reads until no text
// is left, and end. Page values are taken at the moment of the call, so a test can change the
// records between pages. The string is the prefix expected on the comment lines.
const std::string P = "@PJL COMMENT QMJOBINFO ";

class Feed : public ::testing::Test {
 protected:
  void SetUp() override {
    job_ = std::make_unique<JobState>();
    job_->jobInfo.pdlVersion = 0x02010000;
    job_->jobInfo.copies = 1;
    job_->layoutInfo.pagesPerSheet = 1;
    job_->layoutInfo.outputPaper.paperId = 9;
    job_->layoutInfo.outputPaper.width = 2100;
    job_->layoutInfo.outputPaper.length = 2970;
    job_->pageCtrl.pageKind = 2;
    // Tray 7 maps to code 0, hence the INTRAY[0] in the page lines of tests that set no other
    // tray.
    job_->pageCtrl.tray = 7;
    ASSERT_EQ(kovlcmnt_initKOVLComment(job_.get()), 0);
  }
  void TearDown() override { kovlcmnt_endKOVLComment(job_.get()); }
  // Fetched from job_ at each call, since ending and initialising the comment again can put
  // another list behind the pointer.
  IJList* list() { return static_cast<IJList*>(job_->jobInfoList); }
  // The whole comment, taken in pieces as the header tail takes it.
  std::string comment(int* pieces = nullptr) {
    std::string all;
    char buffer[KOVLCMNT_PIECE_SIZE];
    // Set to 1 so that the first piece is fetched; after that the call reports whether more
    // follows. Text is appended by the returned byte count, and a negative count leaves the loop
    // at once.
    INT more = 1;
    int n = 0;
    while (more) {
      INT got = kovlcmnt_getKOVLComment(job_.get(), buffer, &more);
      if (got < 0) return "<failed>";
      all.append(buffer, (size_t)got);
      ++n;
    }
    if (pieces) *pieces = n;
    return all;
  }
  std::unique_ptr<JobState> job_;
};

TEST_F(Feed, PaperSizesGiveTheShorterSideFirstAndMarkUserPapers) {
  struct Case {
    // Width and length are in tenths of a millimetre: 1005 by 1483 becomes 100.5X148.3. The ids
    // 262 and 301 get the star, and swapping the sides of id 9 does not change its text.
    SHORT id, width, length;
    const char* text;
  } cases[] = {
      {9, 2970, 4200, "297.0X420.0"},    {9, 4200, 2970, "297.0X420.0"}, {262, 1480, 1000, "*100.0X148.0"},
      {301, 1005, 1483, "*100.5X148.3"}, {1, 2159, 2794, "215.9X279.4"},
  };
  for (const Case& c : cases) {
    PaperInfo p{};
    p.paperId = c.id;
    p.width = c.width;
    p.length = c.length;
    char text[32];
    kovlcmnt_paperSizeText(&p, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  job_->layoutInfo.outputPaper.width = 2970;
  job_->layoutInfo.outputPaper.length = 4200;
  ASSERT_EQ(kovlcmnt_setPageInfo(job_.get()), 0);
  job_->layoutInfo.outputPaper.paperId = 262;
  job_->layoutInfo.outputPaper.width = 1480;
  job_->layoutInfo.outputPaper.length = 1000;
  ASSERT_EQ(kovlcmnt_setPageInfo(job_.get()), 0);
  kovlcmnt_setJobInfo(job_.get());
  std::string text = comment();
  EXPECT_NE(text.find(P + "PAGEINFO=SIZE[297.0X420.0]:MODE[MONOCHROME]:INTRAY[0]\n" + P +
                      "PAGEINFO=SIZE[*100.0X148.0]:MODE[MONOCHROME]:INTRAY[0]\n"),
            std::string::npos)
      << text;
}

TEST_F(Feed, TraysMapToTheCommentCodes) {
  // Several trays share a code, such as 2 and 261 with 3. Trays without a code give 0x8000, and
  // 268 tests the step just past the run 265 to 267.
  const std::pair<WORD, INT> cases[] = {{7, 0},     {1, 1},     {3, 2},      {2, 3},      {261, 3},
                                        {257, 4},   {262, 4},   {4, 5},      {260, 5},    {265, 201},
                                        {266, 202}, {267, 203}, {9, 0x8000}, {0, 0x8000}, {268, 0x8000}};
  for (auto [tray, code] : cases) EXPECT_EQ(kovlcmnt_trayCode(tray), code) << tray;
  job_->pageCtrl.tray = 262;
  ASSERT_EQ(kovlcmnt_setPageInfo(job_.get()), 0);
  IJPageRecord r{};
  ASSERT_TRUE(IJ_aGet(list()->pPages, &r));
  EXPECT_EQ(r.dwInTray, 4u);
  job_->pageCtrl.tray = 9;
  ASSERT_EQ(kovlcmnt_setPageInfo(job_.get()), 0);
  // The read returns the record just added: 4 after the first page, 0x8000 after this one.
  ASSERT_TRUE(IJ_aGet(list()->pPages, &r));
  EXPECT_EQ(r.dwInTray, 0x8000u);
}

TEST_F(Feed, ColourModeCodesAndColourCounts) {
  // Page kind 0 gives code 3 whatever the job mode. Otherwise job mode 2 gives 1 and mode 1 gives
  // 2, even against the page's own colour, and mode 5 gives 0. In mode 0 the page decides: kind 2
  // with colour 2 gives 1, the other rows give 2.
  struct Case {
    DWORD jobMode, pageKind, pageColor, fewColor;
    INT code, colors;
  } cases[] = {
      {2, 0, 2, 0, 3, 0},  // blank page, not charged
      {2, 2, 0, 0, 1, 0}, {1, 2, 2, 0, 2, 0},
      {5, 2, 2, 0, 0, 0}, {0, 1, 2, 0, 2, 0},  // charged blank page of an automatic job
      {0, 2, 2, 1, 1, 5},                      // automatic, colour found, few-colour mode counts
      {0, 2, 1, 1, 2, 0}, {0, 2, 0, 0, 2, 0},
  };
  for (const Case& c : cases) {
    job_->jobInfo.colorMode = c.jobMode;
    job_->jobInfo.fewColorMode = c.fewColor;
    job_->pageCtrl.pageKind = c.pageKind;
    job_->pageCtrl.pageColor = c.pageColor;
    // The count is 5 in each case but is reported only where few-colour mode is on and the code is
    // 1; the row with the mode on and code 2 still expects 0.
    job_->pageCtrl.fewColorCount = 5;
    EXPECT_EQ(kovlcmnt_colorModeCode(job_.get()), c.code);
    ASSERT_EQ(kovlcmnt_setPageInfo(job_.get()), 0);
    IJPageRecord r{};
    ASSERT_TRUE(IJ_aGet(list()->pPages, &r));
    EXPECT_EQ(r.lColorMode, c.code);
    EXPECT_EQ(r.lColors, c.colors);
  }
}

TEST_F(Feed, CopiesGoToJobOrPageCopiesByCollation) {
  // Three copies count as job copies when collated, or when the stored job type is 2, and as page
  // copies otherwise. With driverCopies set, both values are 1.
  struct Case {
    DWORD collate, storedType, driverCopies;
    const char* lines;
  } cases[] = {
      {1, 0, 0, "JOBCOPIES=3\n@PJL COMMENT QMJOBINFO PAGECOPIES=1\n"},
      {0, 0, 0, "JOBCOPIES=1\n@PJL COMMENT QMJOBINFO PAGECOPIES=3\n"},
      {0, 2, 0, "JOBCOPIES=3\n@PJL COMMENT QMJOBINFO PAGECOPIES=1\n"},
      {1, 0, 1, "JOBCOPIES=1\n@PJL COMMENT QMJOBINFO PAGECOPIES=1\n"},
  };
  for (const Case& c : cases) {
    // Each case starts with a new list, because comment() has read the previous one to its end.
    kovlcmnt_endKOVLComment(job_.get());
    ASSERT_EQ(kovlcmnt_initKOVLComment(job_.get()), 0);
    job_->jobInfo.copies = 3;
    job_->jobInfo.collate = c.collate;
    job_->jobInfo.storedJobType = c.storedType;
    job_->jobInfo.driverCopies = c.driverCopies;
    kovlcmnt_setJobInfo(job_.get());
    std::string text = comment();
    EXPECT_NE(text.find(P + c.lines), std::string::npos) << text;
  }
}

TEST_F(Feed, JobValuesFromTheRecords) {
  job_->jobInfo.pdlVersion = 0x02010000;
  job_->jobInfo.storedJobType = 3;
  job_->jobInfo.booklet = 1;
  job_->jobInfo.bookletDivision = 1;
  job_->jobInfo.bookletSheetsPerSection = 5;
  job_->jobInfo.reverseOrder = 1;
  job_->jobInfo.slipSheet = 2;
  job_->jobInfo.tonerSave = 1;
  job_->layoutInfo.pagesPerSheet = 4;
  job_->pageCtrl.logicalPages = 8;
  kovlcmnt_setJobInfo(job_.get());
  // The pointer stays in use for the whole test: setJobInfo overwrites the values of the same
  // list, so it can be called again after the records change.
  const IJList* l = list();
  EXPECT_EQ(l->lPdlType, IJ_PDL_PCLXL);
  EXPECT_STREQ(l->szPdlVersion, "1.0.0");
  EXPECT_EQ(l->lJobType, IJ_JOB_PRINT);
  EXPECT_EQ(l->lStoredJobType, 5);
  EXPECT_EQ(l->lDuplexType, 2);  // booklet
  EXPECT_EQ(l->lNUp, 4);
  EXPECT_EQ(l->lPoster, 1);
  EXPECT_EQ(l->lBookletType, 2);
  EXPECT_EQ(l->lBookletThreshold, 5);
  EXPECT_EQ(l->lPageOrder, 1);
  EXPECT_EQ(l->lSlipSheet, 2);
  EXPECT_EQ(l->lTonerSave, 1);
  EXPECT_EQ(l->dwLogicalPages, 8u);

  // With poster on, the value is columns times rows, 3 by 3 giving 9; with it off, it is 1.
  // Bindings 2, 1 and 0 become duplex types 1, 2 and 0 once booklet is off. Slip sheet 3 is
  // reported as 0.
  struct Case {
    DWORD formReg, fax, sendSheetOnly, delayed, stored, binding, poster, cols, rows, division, slip;
    INT jobType, storedType, duplex, posterValue, bookletType, slipValue;
  } cases[] = {
      {1, 0, 0, 0, 1, 2, 0, 0, 0, 0, 1, 3, 1, 1, 1, 0, 1},
      {0, 1, 0, 1, 2, 1, 1, 3, 3, 0, 3, 1, 3, 2, 9, 0, 0},
      {0, 1, 1, 1, 4, 0, 1, 2, 2, 0, 0, 0, 0, 0, 4, 0, 0},
  };
  for (const Case& c : cases) {
    job_->jobInfo.formRegistration = c.formReg;
    job_->faxCtrl.faxDevice = c.fax;
    job_->faxCtrl.sendSheetOnly = c.sendSheetOnly;
    job_->faxCtrl.delayedSending = c.delayed;
    job_->jobInfo.storedJobType = c.stored;
    job_->jobInfo.booklet = 0;
    job_->layoutInfo.duplexBinding = c.binding;
    job_->jobInfo.poster = c.poster;
    job_->jobInfo.posterColumns = (SHORT)c.cols;
    job_->jobInfo.posterRows = (SHORT)c.rows;
    job_->jobInfo.slipSheet = c.slip;
    kovlcmnt_setJobInfo(job_.get());
    EXPECT_EQ(l->lJobType, c.jobType);
    EXPECT_EQ(l->lStoredJobType, c.storedType);
    EXPECT_EQ(l->lDuplexType, c.duplex);
    EXPECT_EQ(l->lPoster, c.posterValue);
    EXPECT_EQ(l->lBookletType, c.bookletType);
    EXPECT_EQ(l->lSlipSheet, c.slipValue);
  }
  // Booklet without division and with the user's division.
  job_->jobInfo.booklet = 1;
  // The type is the division plus one. Without division the threshold is 1, although
  // bookletSheetsPerSection still holds the 5 set earlier; with division 2 the 7 is used.
  job_->jobInfo.bookletDivision = 0;
  kovlcmnt_setJobInfo(job_.get());
  EXPECT_EQ(l->lBookletType, 1);
  EXPECT_EQ(l->lBookletThreshold, 1);
  job_->jobInfo.bookletDivision = 2;
  job_->jobInfo.bookletSheetsPerSection = 7;
  kovlcmnt_setJobInfo(job_.get());
  EXPECT_EQ(l->lBookletType, 3);
  EXPECT_EQ(l->lBookletThreshold, 7);
}

TEST_F(Feed, AFormRegistrationJobGetsOnePageEntry) {
  job_->jobInfo.formRegistration = 1;
  // The second and third calls succeed as well but add no record.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(kovlcmnt_setPageInfo(job_.get()), 0);
  EXPECT_EQ(IJ_aNum(list()->pPages), 1u);
}

TEST_F(Feed, The1778thPageRecordStartsASecondBlock) {
  // A block holds 1777 page records, so the next one opens a second block, while the index goes on
  // counting across both.
  for (int i = 0; i < 1777; ++i) ASSERT_EQ(kovlcmnt_setPageInfo(job_.get()), 0);
  EXPECT_EQ(list()->pPages->dwBlocks, 1u);
  ASSERT_EQ(kovlcmnt_setPageInfo(job_.get()), 0);
  EXPECT_EQ(list()->pPages->dwBlocks, 2u);
  EXPECT_EQ(IJ_lGetIndex(list()), 1778u);
}

TEST_F(Feed, ALongCommentComesInPiecesOf513BytesAtMost) {
  for (int i = 0; i < 40; ++i) ASSERT_EQ(kovlcmnt_setPageInfo(job_.get()), 0);
  kovlcmnt_setJobInfo(job_.get());
  int pieces = 0;
  std::string text = comment(&pieces);
  EXPECT_GT(text.size(), 513u);
  EXPECT_GT(pieces, 1);
  // The END line must be the very last text: its 4 characters and the prefix account for the
  // distance to the end.
  EXPECT_EQ(text.rfind(P + "END\n"), text.size() - P.size() - 4);
  size_t n = 0;
  for (size_t at = text.find("PAGEINFO=SIZE"); at != std::string::npos;
       at = text.find("PAGEINFO=SIZE", at + 1))
    ++n;
  EXPECT_EQ(n, 40u);
}

TEST(FeedWithoutList, EveryStepIsANoOpAndThePageStepFails) {
  // Value-initialised, so jobInfoList is null, as when init was not called or failed. The job step
  // then returns 0, but the page step and the read return -1.
  JobState job{};
  EXPECT_EQ(kovlcmnt_setPageInfo(&job), -1);
  EXPECT_EQ(kovlcmnt_setJobInfo(&job), 0);
  char buffer[KOVLCMNT_PIECE_SIZE];
  INT more = 1;
  EXPECT_EQ(kovlcmnt_getKOVLComment(&job, buffer, &more), -1);
  EXPECT_EQ(kovlcmnt_bufferSizeComment(), 513);
  EXPECT_EQ(kovlcmnt_initKOVLComment(nullptr), -1);
  EXPECT_EQ(kovlcmnt_setPageInfo(nullptr), -1);
}

}  // namespace
