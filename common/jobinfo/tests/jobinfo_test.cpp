// The job-information comment: lines, page records, warnings and the
// resumable writer.
#include "jobinfo/jobinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds job lists in memory, has the writer turn them into text and compares that text, down to
// prefixes and line ends, with what the device should get. Values go in either through the setters
// or straight into the fields with a hand-made mark, which lets a test store values that are not
// valid. The helper below takes the whole comment in one call, and one test also collects it in
// pieces. The last test uses the record array on its own, without a list.
const std::string P = "@PJL COMMENT QMJOBINFO ";

struct ListHolder {
  // An ASSERT that fails returns from the test at once; the destructor still ends the list then.
  IJList* l = IJ_lInit(10, 10);
  ~ListHolder() { IJ_lEnd(l); }
};

// The whole comment in one buffer.
std::string comment(IJList* l, WORD* warnings = nullptr) {
  char buf[4096];
  // Neither start value is a result the tests accept, so a writer that leaves one of them unset is
  // noticed.
  INT more = -1;
  WORD w = 0xFFFF;
  INT n = IJ_lGetComment(l, buf, sizeof buf, &more, &w);
  EXPECT_GE(n, 0);
  EXPECT_EQ(more, 0);
  if (warnings) *warnings = w;
  // EXPECT_GE does not stop the function, so a result of -1 must be turned into length 0 before it
  // is used as a size.
  return std::string(buf, n > 0 ? n : 0);
}

// Goes past the page setters and so marks nothing: the caller has to mark the page items itself.
// Copying 15 characters leaves the last byte of the zero-filled record as the terminator.
IJPageRecord* addPage(IJList* l, int32_t mode, const char* paper) {
  EXPECT_GT(IJ_aAppend(l->pPages), 0u);
  auto* r = (IJPageRecord*)IJ_aAddr(l->pPages);
  r->lColorMode = mode;
  std::strncpy(r->szPaperSize, paper, 15);
  return r;
}

TEST(JobInfo, FormRegistrationWithoutPagesWarns) {
  ListHolder h;
  IJ_lSetPdlType(h.l, IJ_PDL_PCLXL, "2.1");
  IJ_lSetJobType(h.l, IJ_JOB_FORMREGISTRATION);
  WORD w = 0;
  EXPECT_EQ(comment(h.l, &w), P + "VERSION=1.0.0\n" + P + "BEGIN\n" + P +
                                  "PDLTYPE=PDL[PCLXL]:VERSION[2.1]\n" + P + "JOBTYPE=FORMREGISTRATION\n" + P +
                                  "END\n");
  EXPECT_EQ(w, IJ_WARN_MISSING);
}

TEST(JobInfo, InvalidValuesGiveEmptyLines) {
  ListHolder h;
  h.l->lJobCopies = 0;
  IJ_lMark(h.l, IJ_LINE_JOBCOPIES);
  h.l->lBookletType = 2;  // a dividing booklet needs a threshold
  IJ_lMark(h.l, IJ_LINE_BOOKLETTYPE);
  h.l->lOutTrayKind = 2;
  h.l->lOutBin = 3;
  IJ_lMark(h.l, IJ_LINE_OUTTRAY);
  h.l->lPunchHoles = 2;
  h.l->lPunchPosition = 1;
  IJ_lMark(h.l, IJ_LINE_PUNCH);
  h.l->lStaple = 10;
  IJ_lMark(h.l, IJ_LINE_STAPLE);
  std::string text = comment(h.l);
  // A marked line whose value is not valid still appears, as prefix and line end only. The order
  // is that of IJLine, not of marking: the empty STAPLE line comes before PUNCH although it was
  // marked after it.
  EXPECT_NE(text.find("BEGIN\n" + P + "\n" + P + "\n" + P + "OUTTRAY=OUTBIN3\n" + P + "\n" + P +
                      "PUNCH=HOLES[TWO]:POSITION[LEFT]\n"),
            std::string::npos)
      << text;
}

TEST(JobInfo, PagesAndPhysicalCount) {
  ListHolder h;
  IJ_lSetPdlType(h.l, IJ_PDL_PCLXL, "2.1");
  IJ_lSetJobType(h.l, IJ_JOB_PRINT);
  h.l->lJobCopies = 1;
  h.l->lPageCopies = 1;
  IJ_lMark(h.l, IJ_LINE_JOBCOPIES);
  IJ_lMark(h.l, IJ_LINE_PAGECOPIES);
  IJ_lMark(h.l, IJ_ITEM_PAPERSIZE);
  IJ_lMark(h.l, IJ_ITEM_COLORMODE);
  IJ_lMark(h.l, IJ_ITEM_COLORS);
  addPage(h.l, IJ_PAGE_COLOR, "A4")->lColors = 4;
  addPage(h.l, IJ_PAGE_EMPTY, "A4");
  addPage(h.l, 2, "LETTER");
  WORD w = 0xFF;
  std::string text = comment(h.l, &w);
  EXPECT_EQ(w, 0);
  // Three records give two physical pages because the EMPTY one is not counted. COLORS is marked
  // for the whole list but shows only on the first page, as the other two keep lColors at 0.
  EXPECT_NE(text.find(P + "PHYSICALPAGES=2\n" + P + "PAGEINFOBEGIN\n" + P +
                      "PAGEINFO=SIZE[A4]:MODE[COLOR]:COLORS[4]\n" + P + "PAGEINFO=SIZE[A4]:MODE[EMPTY]\n" +
                      P + "PAGEINFO=SIZE[LETTER]:MODE[MONOCHROME]\n" + P + "PAGEINFOEND\n" + P + "END\n"),
            std::string::npos)
      << text;
  // A page without its paper size warns.
  ListHolder g;
  IJ_lMark(g.l, IJ_ITEM_PAPERSIZE);
  addPage(g.l, 2, "");
  comment(g.l, &w);
  EXPECT_EQ(w, IJ_WARN_MISSING);
}

TEST(JobInfo, PiecesOfTwoLinesAndCrLf) {
  ListHolder h;
  IJ_lSetCRPut(h.l, TRUE);
  IJ_lSetJobType(h.l, IJ_JOB_PRINT);
  IJ_lSetPdlType(h.l, IJ_PDL_PCLXL, "2.1");
  // Running to the end also has to rewind the list, since the loop below starts again from VERSION
  // on the same list.
  const std::string whole = comment(h.l);
  ASSERT_EQ(whole.substr(0, P.size() + 15), P + "VERSION=1.0.0\r\n");
  // With the 23-character prefix this is 46 + 15 + 7 = 68 bytes. PDLTYPE takes 56 and JOBTYPE 38,
  // too much together, while JOBTYPE and END (28) make 66 and fit.
  size_t two = 2 * P.size() + std::strlen("VERSION=1.0.0\r\n") + std::strlen("BEGIN\r\n");
  std::string joined;
  char buf[512];
  INT more = 1, rounds = 0;
  // The limit on rounds ends the loop even if the writer never clears `more`.
  while (more && rounds < 10) {
    INT n = IJ_lGetComment(h.l, buf, (DWORD)two, &more, nullptr);
    ASSERT_GT(n, 0);
    ASSERT_LE((size_t)n, two);
    // The first piece fills all 68 bytes and leaves no room for a NUL, so the length must come
    // from n.
    joined.append(buf, n);
    ++rounds;
  }
  EXPECT_EQ(rounds, 3);  // VERSION+BEGIN, PDLTYPE, JOBTYPE+END do not pair up evenly
  EXPECT_EQ(joined, whole);
  // A buffer shorter than one line fails instead of handing out nothing forever.
  EXPECT_EQ(IJ_lGetComment(h.l, buf, 10, &more, nullptr), -1);
}

TEST(JobInfo, SettersMarkTheirLinesAndPageItems) {
  ListHolder h;
  IJList* l = h.l;
  // Page setters need a current page.
  EXPECT_FALSE(IJ_lSetPaperSize(l, "A4"));
  EXPECT_EQ(IJ_lGetIndex(l), 0u);
  IJ_lSetPdlType(l, IJ_PDL_PCLXL, "3.0");
  IJ_lSetJobType(l, IJ_JOB_PRINT);
  IJ_lSetStoredType(l, 3);
  IJ_lSetJobCopies(l, 2);
  IJ_lSetPageCopies(l, 1);
  IJ_lSetDuplexType(l, 2);
  IJ_lSetNUp(l, 4);
  IJ_lSetPoster(l, 1);
  IJ_lSetBooklet(l, 2, 5);
  IJ_lSetPageOrder(l, 1);
  IJ_lSetSlipSheet(l, 2);
  IJ_lSetTonerSave(l, 1);
  IJ_lSetLogicalPages(l, 8);
  ASSERT_EQ(IJ_lAppendPage(l), 1u);
  EXPECT_TRUE(IJ_lSetPaperSize(l, "A4-LONGER-THAN-FIFTEEN"));
  EXPECT_TRUE(IJ_lSetColorMode(l, IJ_PAGE_COLOR));
  EXPECT_TRUE(IJ_lSetColors(l, 2));
  EXPECT_TRUE(IJ_lSetInTray(l, 3));
  // The new record becomes current, so the setters below leave the first page as it is. Colors are
  // not set here, hence no COLORS item in the second PAGEINFO line.
  ASSERT_EQ(IJ_lAppendPage(l), 2u);
  EXPECT_EQ(IJ_lGetIndex(l), 2u);
  IJ_lSetPaperSize(l, "LETTER");
  IJ_lSetColorMode(l, 2);
  IJ_lSetInTray(l, 1);
  WORD w = 0xFF;
  std::string text = comment(l, &w);
  EXPECT_EQ(w, 0);
  const char* lines[] = {"VERSION=1.0.0",
                         "BEGIN",
                         "PDLTYPE=PDL[PCLXL]:VERSION[3.0]",
                         "JOBTYPE=PRINT",
                         "STOREDJOBTYPE=DELAY",
                         "JOBCOPIES=2",
                         "PAGECOPIES=1",
                         "DUPLEXTYPE=TUMBLE",
                         "NUP=4",
                         "POSTER=1",
                         "BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[5]",
                         "PAGEORDER=NTO1",
                         "SLIPSHEET=COPY",
                         "TONERSAVE=ON",
                         "PHYSICALPAGES=2",
                         "LOGICALPAGES=8",
                         "PAGEINFOBEGIN",
                         "PAGEINFO=SIZE[A4-LONGER-THAN-]:MODE[COLOR]:COLORS[2]:INTRAY[3]",
                         "PAGEINFO=SIZE[LETTER]:MODE[MONOCHROME]:INTRAY[1]",
                         "PAGEINFOEND",
                         "END"};
  std::string want;
  for (const char* line : lines) want += P + line + "\n";
  EXPECT_EQ(text, want);
}

TEST(JobInfoArray, BlocksOfRecords) {
  IJArray* a = IJ_aInit(1, sizeof(IJPageRecord), 1);
  ASSERT_NE(a, nullptr);
  // 64000 / 36 is 1777.8, rounded down. Appending 1800 records therefore needs a second block,
  // which holds the last 23.
  EXPECT_EQ(a->dwPerBlock, 1777u);
  for (DWORD i = 1; i <= 1800; ++i) {
    ASSERT_EQ(IJ_aAppend(a), i);
    ((IJPageRecord*)IJ_aAddr(a))->dwOffset = i;
  }
  EXPECT_EQ(IJ_aNum(a), 1800u);
  EXPECT_EQ(IJ_aLocate(a, 1801), 0u);
  // Record 1778 is the first one of the second block, where a wrong block or offset calculation
  // would show.
  EXPECT_EQ(IJ_aLocate(a, 1778), 1778u);
  IJPageRecord r{};
  ASSERT_TRUE(IJ_aGet(a, &r));
  EXPECT_EQ(r.dwOffset, 1778u);
  EXPECT_EQ(IJ_aGetIndex(a), 1778u);
  IJ_aEnd(a);
}

}  // namespace
