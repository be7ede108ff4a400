// The page store and the stored-page output driven through job control on
// the colour model: every job is written into a spooler job and read back
// with the strict PCL XL reader. Each page's drawing is a comment "@<name>",
// so the order in which pages and their parts reach the printer shows in
// the decoded job.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "job/job_ctrl.h"
#include "job/job_services.h"
#include "job/page_layout.h"
#include "job/page_store.h"
#include "job/pagemat.h"
#include "job_fixture.h"
#include "jobdata.h"
#include "machine_fixture.h"
#include "pagestore.h"
#include "plat/control.h"
#include "pxl_decoder.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "xl_ops.h"

namespace jobtest {
namespace {

constexpr uint8_t kComment = 0x47, kBeginPage = 0x43, kEndPage = 0x44, kPushGS = 0x61, kPopGS = 0x60,
                  kSetPageOrigin = 0x75, kExecStream = 0x5E, kBeginStream = 0x5B;
constexpr uint16_t kCommentData = 0x81, kMediaSource = 0x26, kPageOrigin = 0x2A;

std::string commentOf(const pxl::Operator& op) {
  const pxl::Attribute* a = op.find(kCommentData);
  return a ? a->value.text() : std::string();
}

// The decoded operators as tokens: colour markers, page starts with their
// media source, page ends, the graphics-state stack, page origins, streams
// and the drawing comments; everything else is left out.
std::vector<std::string> tokens(const std::vector<pxl::Operator>& ops) {
  std::vector<std::string> out;
  for (const pxl::Operator& op : ops) {
    switch (op.tag) {
      case kComment: {
        const std::string c = commentOf(op);
        if (c.rfind("QMPC=", 0) == 0 || c.rfind("@", 0) == 0) out.push_back(c);
        break;
      }
      case kBeginPage:
        out.push_back("Begin" + std::to_string((int)op.num(kMediaSource)));
        break;
      case kEndPage:
        out.push_back("End");
        break;
      case kPushGS:
        out.push_back("Push");
        break;
      case kPopGS:
        out.push_back("Pop");
        break;
      case kSetPageOrigin:
        out.push_back("Origin" + std::to_string((int)op.num(kPageOrigin, 0)) + "," +
                      std::to_string((int)op.num(kPageOrigin, 1)));
        break;
      case kExecStream:
        out.push_back("Exec");
        break;
      case kBeginStream:
        out.push_back("Stream");
        break;
      default:
        break;
    }
  }
  return out;
}

std::vector<std::string> only(const std::vector<std::string>& t, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& s : t)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

class StoredTest : public SpoolerJobTest {
 protected:
  void SetUp() override {
    SpoolerJobTest::SetUp();
    apply(basePreset());
    prepare(job_);
    job_.writer = nullptr;  // the job writes through its own sink
    useResourceFile();
    openSpoolerJob(u"C35", u"Report");
  }
  // The spooler job the engine opens for the document.
  void startSpoolerJob() {
    DOC_INFO_1W doc{(LPWSTR)u"Report", nullptr, (LPWSTR)u"RAW"};
    ASSERT_NE(StartDocPrinterW(spool_, 1, (LPBYTE)&doc), 0u);
  }
  void start() {
    ASSERT_EQ(jobCtrl_Enable(&job_, spool_), 0);
    ASSERT_EQ(jobCtrl_StartDoc(&job_, u"Report", nullptr), 0);
  }
  // One drawing call of the open (or a new) page.
  void draw(const std::string& what) {
    ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0) << what;
    ASSERT_EQ(xl_comment(job_.writer, ("@" + what).c_str()), 0);
  }
  void page(const std::string& what) {
    draw(what);
    ASSERT_EQ(jobCtrl_EndPage(&job_), 0) << what;
  }
  // The whole job, decoded.
  pxl::Job decoded() {
    auto jobs = plat_GetJobs("C35");
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.empty()) return {};
    pxl::Result r = pxl::decode(jobs.back().data);
    EXPECT_TRUE(r.ok) << r.describe() << "\n" << pxl::listing(r.job);
    return r.job;
  }
  std::vector<std::string> jobTokens() { return tokens(decoded().ops); }
  // The page origin of the job's logical pages.
  std::string origin() {
    ynlxform m{};
    EXPECT_EQ(pagemat_setPageMatrix_current(&job_, &m), 0);
    return "Origin" + std::to_string((int)m.dx) + "," + std::to_string((int)m.dy);
  }
  // What the job has sent or holds in its sink's buffer so far.
  std::string sentSoFar() const {
    std::string all;
    for (const PlatJob& j : plat_GetJobs("C35")) all.append(j.data.begin(), j.data.end());
    if (job_.jobData && job_.jobData->sDirection == JOBDATA_PRINTER)
      all.append((const char*)job_.jobData->abSpool, job_.jobData->dwSpoolBytes);
    return all;
  }
};

// ---- The store --------------------------------------------------------------------

TEST_F(StoredTest, ReverseOrderKeepsWholePagesWithoutBlocks) {
  apply({{1312, 1}});
  start();
  page("p0");
  page("p1");
  ASSERT_EQ(job_.jobInfo.storeAllPages, 1u);
  ASSERT_EQ(job_.pageCtrl.storing, PAGESTORE_IN_USE);
  for (WORD slot = 0; slot < 2; ++slot) {
    PageIndexEntry e{};
    ASSERT_EQ(variableArray_getItem(&job_.jobData->pageIndex, slot, &e), 0);
    EXPECT_EQ(e.firstBlock, CMDBLOCK_NONE);
  }
  // Read back: the whole page (its page start among the bytes), then the end.
  ASSERT_EQ(jobData_page_startToRead(job_.jobData, 1), 0);
  std::vector<uint8_t> bytes(4096);
  const LONG n = jobData_page_readToNextCmdBlock(job_.jobData, (DWORD)bytes.size(), bytes.data());
  ASSERT_GT(n, 0);
  bytes.resize((size_t)n);
  CmdBlockHeader h{};
  EXPECT_EQ(jobData_page_readCmdBlockHeader(job_.jobData, &h), CMDBLOCK_END_OF_PAGE);
  pxl::Result r = pxl::decodeFragment(bytes, pxl::Start::SessionWithSource);
  ASSERT_TRUE(r.ok) << r.describe();
  EXPECT_EQ(tokens(r.job.ops), (std::vector<std::string>{"QMPC=03", "Begin7", origin(), "@p1", "End"}));

  const std::u16string storePath(job_.jobData->pageFile.szPath);
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  EXPECT_EQ(GetFileAttributesW(storePath.c_str()),
            INVALID_FILE_ATTRIBUTES);  // the store's file is gone with the job
  EXPECT_EQ(jobTokens(), (std::vector<std::string>{"QMPC=03", "Begin7", origin(), "@p1", "End", "QMPC=03",
                                                   "Begin7", origin(), "@p0", "End"}));
}

TEST_F(StoredTest, BookletPageHoldsItsBlocksInOrder) {
  apply({{321, 2}, {322, 1}});
  start();
  draw("drawing");
  ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
  ASSERT_EQ(job_.pageCtrl.storing, PAGESTORE_IN_USE);
  // Kinds and the PCL XL between them.
  ASSERT_EQ(jobData_page_startToRead(job_.jobData, 0), 0);
  std::vector<std::string> parts;
  // The bytes between the blocks form one stream: each run is read as the
  // operators it adds to what came before.
  std::vector<uint8_t> all;
  size_t opsBefore = 0;
  for (;;) {
    const size_t start = all.size();
    uint8_t piece[64];
    LONG n;
    while ((n = jobData_page_readToNextCmdBlock(job_.jobData, sizeof piece, piece)) > 0)
      all.insert(all.end(), piece, piece + n);
    ASSERT_EQ(n, 0);
    if (all.size() > start) {
      pxl::Result r = pxl::decodeFragment(all, pxl::Start::Page);
      ASSERT_TRUE(r.ok) << r.describe();
      std::string ops;
      for (size_t i = opsBefore; i < r.job.ops.size(); ++i)
        ops += (ops.empty() ? "" : " ") + r.job.ops[i].name;
      opsBefore = r.job.ops.size();
      parts.push_back(ops);
    }
    CmdBlockHeader h{};
    const INT rc = jobData_page_readCmdBlockHeader(job_.jobData, &h);
    if (rc == CMDBLOCK_END_OF_PAGE) break;
    ASSERT_EQ(rc, 0);
    std::vector<uint8_t> params(h.paramSize);
    ASSERT_EQ(jobData_page_readCmdBlockParam(job_.jobData, h.paramSize, params.data()), 0);
    parts.push_back("block " + std::to_string(h.kind) + "/" + std::to_string(h.paramSize));
  }
  ASSERT_EQ(parts.size(), 7u);
  EXPECT_EQ(parts[0], "block 0/52");
  EXPECT_EQ(parts[1].rfind("PushGS", 0), 0u);  // a time mark may follow
  EXPECT_EQ(parts[2], "block 3/24");
  // The drawing with the time marks and the thin-line marker among it.
  EXPECT_EQ(parts[3].rfind("Comment", 0), 0u);
  EXPECT_NE(parts[3].find("PopGS"), std::string::npos);
  EXPECT_EQ(parts[3].substr(parts[3].size() - 5), "PopGS");
  EXPECT_EQ(parts[4], "block 1/0");
  EXPECT_EQ(parts[5], "block 2/0");
  EXPECT_EQ(parts[6], "Comment");  // the time mark of the physical page end
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  // Written as a sheet side with the page on its own half: no colour marker
  // for a fixed-colour job, page start, transform, drawing, page end.
  const auto t = jobTokens();
  EXPECT_TRUE(only(t, "QMPC").empty());
  const auto at = std::find(t.begin(), t.end(), "@drawing");
  ASSERT_NE(at, t.end());
  auto begin = at;
  while (begin != t.begin() && begin->rfind("Begin", 0) != 0) --begin;
  auto end = std::find(at, t.end(), "End");
  ASSERT_NE(end, t.end());
  std::vector<std::string> side(begin, end + 1);
  ASSERT_GE(side.size(), 4u);
  EXPECT_EQ(side[0], "Begin7");
  EXPECT_EQ(side[1], "Push");
  EXPECT_EQ(side[2].rfind("Origin", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(side.end() - 3, side.end()),
            (std::vector<std::string>{"@drawing", "Pop", "End"}));
}

TEST_F(StoredTest, StoreNumbersFollowOnAndPagesNeedAStore) {
  start();
  job_.pageCtrl.state |= PAGECTRL_DOC_INFO_SET;
  EXPECT_EQ(jobOutput_pageStoring_start(&job_, 3, 0, PAGESTORE_KEEP, 0, 0, 0), -1);  // no store
  ASSERT_EQ(jobOutput_pageStoring_init(&job_, 3, PAGESTORE_STEP_ONE), 0);
  EXPECT_EQ(jobOutput_pageStoring_init(&job_, 3, PAGESTORE_STEP_ONE), -1);            // one store at a time
  EXPECT_EQ(jobOutput_pageStoring_start(&job_, 3, 0, 0x40, 0, 0, 0), -1);             // not a storing mode
  EXPECT_EQ(jobOutput_pageStoring_start(&job_, 3, 3, PAGESTORE_KEEP, 0, 0, 0), -1);   // no colour state 3
  EXPECT_EQ(jobOutput_pageStoring_start(&job_, 3, 0, PAGESTORE_KEEP, 1, 16, 0), -1);  // limit above 15
  ASSERT_EQ(jobOutput_pageStoring_start(&job_, 3, 2, PAGESTORE_KEEP, 0, 0, 0), 0);
  EXPECT_EQ(jobOutput_pageStoring_dispose(&job_), -1);  // a page is being stored
  ASSERT_EQ(jobOutput_pageStoring_stop(&job_, 3), 0);
  EXPECT_EQ(job_.pageCtrl.storedPageCount, 1);
  EXPECT_EQ(jobOutput_pageStoring_stop(&job_, 3), 0);  // nothing being stored
  EXPECT_EQ(jobOutput_pageStoring_start(&job_, 5, 0, PAGESTORE_KEEP, 0, 0, 0), -1);
  EXPECT_EQ(job_.pageCtrl.storing, PAGESTORE_IN_USE);
  DWORD state = 0;
  FewColorInfo few{};
  ASSERT_EQ(_pageStoring_getColorInfo(&job_, &state, &few, 3), 0);
  EXPECT_EQ(state, 2u);
  const PaperInfo a3 = {8, 2970, 4200, 2880, 4110, 45, 45, 0, 0, 0, 0, 0, 0, 0, 1};
  ASSERT_EQ(jobOutput_pageStoring_setPaperInfo(&job_, &a3, 1, 3), 0);
  PaperInfo paper{};
  DWORD orientation = 0;
  ASSERT_EQ(jobOutput_pageStoring_getPaperInfo(&job_, &paper, &orientation, 3), 0);
  EXPECT_EQ(paper.length, 4200);
  EXPECT_EQ(orientation, 1u);
  EXPECT_EQ(jobOutput_pageStoring_getPaperInfo(&job_, &paper, &orientation, 5), -1);
  ASSERT_EQ(jobOutput_pageStoring_start(&job_, 4, 0, PAGESTORE_KEEP, 0, 0, 0), 0);
  ASSERT_EQ(jobOutput_pageStoring_stop(&job_, 4), 0);
  ASSERT_EQ(jobOutput_pageStoring_dispose(&job_), 0);
  EXPECT_EQ(job_.pageCtrl.storing, 0u);
  EXPECT_EQ(jobOutput_pageStoring_dispose(&job_), 0);
}

TEST_F(StoredTest, ADamagedStoreFailsTheJob) {
  apply({{1312, 1}});
  start();
  page("p0");
  page("p1");
  PageIndexEntry e{};
  ASSERT_EQ(variableArray_getItem(&job_.jobData->pageIndex, 1, &e), 0);
  e.end += 100;  // past what was written
  ASSERT_EQ(variableArray_setItem(&job_.jobData->pageIndex, 1, &e), 0);
  const std::u16string storePath(job_.jobData->pageFile.szPath);
  // The last page (first in reverse order) cannot be read: the output fails
  // before anything of it is written, and leaves the store readable.
  const size_t before = sentSoFar().size();
  EXPECT_EQ(_storeAllPage_finish(&job_), -1);
  EXPECT_EQ(sentSoFar().find("@p1", before), std::string::npos);
  EXPECT_EQ(job_.jobData->cmdBlock.mode, CMDBLOCK_IDLE);
  EXPECT_EQ(jobData_page_startToRead(job_.jobData, 0), 0);
  jobCtrl_AbortDoc(&job_);
  jobCtrl_Disable(&job_);
  EXPECT_EQ(GetFileAttributesW(storePath.c_str()),
            INVALID_FILE_ATTRIBUTES);  // an aborted job's store goes too
}

// ---- Poster, automatic colour, fixed colour ------------------------------------------

TEST_F(StoredTest, PosterInReverseOrderWritesTilesBackwards) {
  apply({{321, 1}, {296, 514}, {1312, 1}});
  start();
  page("poster");
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  const auto t = jobTokens();
  EXPECT_EQ(only(t, "Begin").size(), 4u);
  EXPECT_EQ(only(t, "@poster").size(), 4u);
  EXPECT_TRUE(only(t, "QMPC").empty());  // stored pages of a fixed-colour job carry no marker
  // Each tile: its own page start, then the shifted enlarged page.
  LayoutInfo layout = job_.layoutInfo;
  PosterLayoutParam param{};
  ASSERT_EQ(pstrJob_getLayoutParam(&layout, &param), 0);
  std::vector<std::string> expected;
  for (int tile = 3; tile >= 0; --tile) {
    ynlxform m{};
    ASSERT_EQ(pstrJob_getPageXform(&m, &param, (WORD)tile), 0);
    expected.push_back("Begin7");
    expected.push_back("Push");
    expected.push_back("Origin" + std::to_string((int)m.dx) + "," + std::to_string((int)m.dy));
    expected.push_back("@poster");
    expected.push_back("End");
  }
  EXPECT_EQ(t, expected);
}

TEST_F(StoredTest, AutomaticColourPageGoesOutOnceItsColourIsKnown) {
  apply({{270, 0}});
  start();
  ASSERT_EQ(job_.jobInfo.colorMode, 0u);
  draw("d1");
  draw("d2");
  EXPECT_EQ(job_.pageCtrl.storing & PAGESTORE_STORING, PAGESTORE_STORING);
  draw("d3");
  ASSERT_EQ(jobOutput_isFixedAutoColorMode(&job_), 0);
  ASSERT_EQ(jobOutput_isFixedVagueAutoColor(&job_), 1);
  ASSERT_EQ(jobOutput_setColorModeToColor(&job_), 0);  // the third call brings colour
  EXPECT_EQ(jobOutput_setColorModeToColor(&job_), -1);
  EXPECT_EQ(jobOutput_isFixedAutoColorMode(&job_), 1);
  EXPECT_EQ(sentSoFar().find("@d3"), std::string::npos);
  ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);  // before the fourth call
  EXPECT_NE(sentSoFar().find("@d3"), std::string::npos);
  EXPECT_EQ(job_.pageCtrl.storing, 0u);
  ASSERT_EQ(xl_comment(job_.writer, "@d4"), 0);
  ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
  page("mono");  // never shows colour: written at its end as monochrome
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  const auto t = jobTokens();
  EXPECT_EQ(t, (std::vector<std::string>{"QMPC=03", "Begin7", "Push", origin(), "@d1", "@d2", "@d3", "@d4",
                                         "End", "QMPC=01", "Begin7", "Push", origin(), "@mono", "End"}));
}

TEST_F(StoredTest, FixedColourDirectPagesCarryTheMarker) {
  start();
  page("direct");
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  EXPECT_EQ(jobTokens(), (std::vector<std::string>{"QMPC=03", "Begin7", origin(), "@direct", "End"}));
  EXPECT_EQ(jobOutput_isFixedAutoColorMode(&job_), 1);  // no page open
  EXPECT_EQ(jobOutput_setColorModeToColor(&job_), -1);
}

// ---- Collation and booklet sections ---------------------------------------------------

TEST_F(StoredTest, CollatedCopiesOfAnOddDuplexJobStartOnNewSheets) {
  apply({{16, 2}});
  start();
  // Copies made by the driver (the device-side conditions aside).
  ASSERT_EQ(jobCtrl_SetDocInfo(&job_), 0);
  job_.jobInfo.copies = 3;
  job_.jobInfo.driverCopies = 1;
  job_.jobInfo.storeAllPages = 1;
  page("p0");
  page("p1");
  page("p2");
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  const auto t = jobTokens();
  std::vector<std::string> pages;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].rfind("Begin", 0) != 0) continue;
    std::string content = "blank";
    for (size_t j = i + 1; j < t.size() && t[j] != "End"; ++j)
      if (t[j][0] == '@') content = t[j];
    pages.push_back(content);
  }
  const std::vector<std::string> copy = {"@p0", "@p1", "@p2", "blank"};
  std::vector<std::string> expected;
  for (int c = 0; c < 3; ++c) expected.insert(expected.end(), copy.begin(), copy.end());
  EXPECT_EQ(pages, expected);
}

TEST_F(StoredTest, UserDividedBookletWithOneSidedCoverInSections) {
  // Reverse order makes the job store all pages; sections are then written
  // last to first.
  apply({{321, 2}, {322, 1}, {446, 2}, {323, 2}, {1312, 1}});
  start();
  for (int p = 0; p < 20; ++p) page("p" + std::to_string(p));
  job_.jobInfo.coverNoDuplex = 1;
  ASSERT_EQ(job_.jobInfo.bookletSheetsPerSection, 2);
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  const auto all = jobTokens();
  const auto pages = only(all, "@p");
  std::string listed;
  for (const auto& x : all) listed += x + " ";
  ASSERT_EQ(pages.size(), 20u) << listed;
  auto number = [](const std::string& s) { return std::stoi(s.substr(2)); };
  std::set<int> first, second, third;
  for (size_t i = 0; i < 6; ++i) first.insert(number(pages[i]));
  for (size_t i = 6; i < 14; ++i) second.insert(number(pages[i]));
  for (size_t i = 14; i < 20; ++i) third.insert(number(pages[i]));
  EXPECT_EQ(first, (std::set<int>{14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(second, (std::set<int>{6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(third, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

// ---- Form files ----------------------------------------------------------------------

class FormFileTest : public StoredTest {
 protected:
  void SetUp() override {
    StoredTest::SetUp();
    LPWSTR dir = qmLib_GetFormDirDefault();
    ASSERT_NE(dir, nullptr);
    folder_ = dir;
    GlobalFree(dir);
  }
  const std::u16string& folder() const { return folder_; }
  std::u16string folder_;
  void setName(const char16_t* name) { ASSERT_EQ(rec_.setText(1829, name), DDM_OK); }
};

TEST_F(FormFileTest, NamesThatLeaveTheFormFolderAreRefused) {
  start();
  job_.pageCtrl.state |= PAGECTRL_DOC_INFO_SET;
  const char16_t* refused[] = {
      u"a:b",          u"x\\..\\y",          u"..\\up",           u"sub/../../up", u"a\\\\b",
      u"\\\\\\srv\\x", u"\\\\srv\\share\\f", u"C:\\elsewhere\\f", u"sub\\"};
  for (const char16_t* name : refused) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    plat_ClearMessageBoxes();
    setName(name);
    EXPECT_EQ(jobOutput_changeSpool_forFormRegister(&job_), -1);
    const auto log = plat_MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    WCHAR text[256] = {};
    LoadStringW((HINSTANCE)job_.resourceModule, IDS_FORM_NAME_REFUSED, text, 256);
    EXPECT_EQ(log[0].text, std::u16string(text));
    EXPECT_EQ(job_.jobData->sDirection, JOBDATA_PRINTER);
  }
  // A relative name with one folder level goes into that subfolder, made
  // when missing; an absolute name inside the form folder is taken too.
  plat_ClearMessageBoxes();
  setName(u"sub\\form1");
  ASSERT_EQ(jobOutput_changeSpool_forFormRegister(&job_), 0);
  EXPECT_EQ(job_.jobData->sDirection, JOBDATA_FILE);
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  EXPECT_EQ(jobOutput_stopSpool_forFormRegister(&job_), 0);
  EXPECT_EQ(job_.jobData->sDirection, JOBDATA_PRINTER);
  const DWORD a = GetFileAttributesW((folder() + u"sub").c_str());
  ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(a & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_NE(GetFileAttributesW((folder() + u"sub\\form1.kvf").c_str()), INVALID_FILE_ATTRIBUTES);
  setName((folder() + u"abs").c_str());
  ASSERT_EQ(jobOutput_changeSpool_forFormRegister(&job_), 0);
  EXPECT_EQ(jobOutput_stopSpool_forFormRegister(&job_), 0);
  EXPECT_NE(GetFileAttributesW((folder() + u"abs.kvf").c_str()), INVALID_FILE_ATTRIBUTES);

  // A link inside the form folder that leads out of it is refused.
  std::string hostFolder = plat_HostPath(std::string(folder().begin(), folder().end()).c_str());
  if (hostFolder.back() != '/') hostFolder += '/';
  const std::string outside = hostFolder + "../outside";
  ::mkdir(outside.c_str(), 0700);
  ASSERT_EQ(::symlink(outside.c_str(), (hostFolder + "linked").c_str()), 0);
  plat_ClearMessageBoxes();
  setName(u"linked\\form");
  EXPECT_EQ(jobOutput_changeSpool_forFormRegister(&job_), -1);
  EXPECT_EQ(plat_MessageBoxLog().size(), 1u);
  ::unlink((hostFolder + "linked").c_str());
  ::rmdir(outside.c_str());
}

TEST_F(FormFileTest, RegistrationWritesTheFirstPageIntoTheFormFile) {
  apply({{339, 1}});
  setName(u"reg");
  start();
  page("form drawing");
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  std::ifstream in(plat_HostPath(std::string(folder().begin(), folder().end()).append("reg.kvf").c_str()),
                   std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find(") HP-PCL XL;2;1;"), std::string::npos);
  EXPECT_NE(file.find("@form drawing"), std::string::npos);
  const size_t body = file.find('\n', file.find(") HP-PCL XL;2;1;")) + 1;
  pxl::Result r =
      pxl::decodeFragment((const uint8_t*)file.data() + body, file.size() - body, pxl::Start::Page);
  ASSERT_TRUE(r.ok) << r.describe();
  const auto t = tokens(r.job.ops);
  EXPECT_TRUE(only(t, "Begin").empty());
  EXPECT_TRUE(only(t, "End").empty());
  EXPECT_EQ(only(t, "@"), (std::vector<std::string>{"@form drawing"}));
}

TEST_F(FormFileTest, FormUseEmbedsTheFileOnceAndDeletesAnEmptyOne) {
  ASSERT_EQ(_CreateFormDirectory(nullptr, folder().c_str()), 0);
  // An empty form file: deleted, no overlay.
  {
    HANDLE h = CreateFileW((folder() + u"empty.kvf").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  apply({{339, 2}});
  setName(u"empty");
  start();
  page("p0");
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  EXPECT_EQ(GetFileAttributesW((folder() + u"empty.kvf").c_str()), INVALID_FILE_ATTRIBUTES);
  auto t = jobTokens();
  EXPECT_TRUE(only(t, "Exec").empty());
  EXPECT_TRUE(only(t, "Stream").empty());

  // A form file with data: embedded before the first page, executed on each.
  {
    HANDLE h = CreateFileW((folder() + u"logo.kvf").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The overlay's own operators: a comment.
    const uint8_t overlay[] = {0xC8, 0xC0, 0x05, '@', 'l', 'o', 'g', 'o', 0xF8, 0x81, 0x47};
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(h, overlay, sizeof overlay, &put, nullptr));
    CloseHandle(h);
  }
  jobCtrl_Disable(&job_);
  EndDocPrinter(spool_);
  plat_ClearJobs();
  setName(u"logo");
  startSpoolerJob();
  start();
  page("p0");
  page("p1");
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  t = jobTokens();
  EXPECT_EQ(only(t, "Stream").size(), 1u);
  EXPECT_EQ(t, (std::vector<std::string>{"Stream", "QMPC=03", "Begin7", "Push", "Exec", "Pop", origin(),
                                         "@p0", "End", "QMPC=03", "Begin7", "Push", "Exec", "Pop", origin(),
                                         "@p1", "End"}));
}

}  // namespace
}  // namespace jobtest
