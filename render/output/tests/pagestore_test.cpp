// The page store: pages stored through the sink with their command blocks,
// the index and per-page information, reading back, and stores whose index
// or blocks were damaged.
#include "pagestore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_fixture.h"

namespace ombrtest {
namespace {

constexpr WORD kInfoSize = 116;

// What reading a page gives: raw runs as "raw:<bytes>" and blocks as
// "block:<kind>/<size>:<params>", the page end as "end".
std::vector<std::string> readPage(JobData* sink, WORD page) {
  std::vector<std::string> out;
  if (jobData_page_startToRead(sink, page) != 0) return {"refused"};
  for (;;) {
    std::string raw;
    char buffer[5];
    LONG n;
    while ((n = jobData_page_readToNextCmdBlock(sink, sizeof buffer, buffer)) > 0)
      raw.append(buffer, (size_t)n);
    if (n < 0) return out.push_back("read failed"), out;
    if (!raw.empty()) out.push_back("raw:" + raw);
    CmdBlockHeader h{};
    const INT r = jobData_page_readCmdBlockHeader(sink, &h);
    if (r == CMDBLOCK_END_OF_PAGE) return out.push_back("end"), out;
    if (r != 0) return out.push_back("bad header"), out;
    std::string params(h.paramSize, '\0');
    if (jobData_page_readCmdBlockParam(sink, h.paramSize, params.data()) != 0)
      return out.push_back("bad params"), out;
    out.push_back("block:" + std::to_string(h.kind) + "/" + std::to_string(h.paramSize) + ":" + params);
  }
}

class PageStoreTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    sink_ = jobData_enable(resources_);
    ASSERT_NE(sink_, nullptr);
    ASSERT_EQ(jobData_open(sink_, startEngineJob(), nullptr, u"Doc", 0), 0);
  }
  void TearDown() override {
    if (sink_) jobData_disable(sink_);
    OutputTest::TearDown();
  }
  void write(const std::string& text) {
    ASSERT_EQ(jobData_spool_write(sink_, (DWORD)text.size(), text.data()), (LONG)text.size());
  }
  void block(WORD kind, const std::string& params) {
    ASSERT_EQ(jobData_page_writeCmdBlock(sink_, kind, (WORD)params.size(), params.data()), 0);
  }
  PageIndexEntry entry(WORD slot) {
    PageIndexEntry e{};
    EXPECT_EQ(variableArray_getItem(&sink_->pageIndex, slot, &e), 0);
    return e;
  }
  JobData* sink_ = nullptr;
};

TEST_F(PageStoreTest, PageWithoutBlocksIsReadWholeThenEnds) {
  ASSERT_EQ(jobData_page_startToUse(sink_, 3, kInfoSize, PAGESTORE_STEP_ONE), 0);
  EXPECT_EQ(jobData_page_isEnable(sink_), 1);
  write("before");  // for the printer: sent before the page starts
  ASSERT_EQ(jobData_page_startToStore(sink_, 3), 0);
  EXPECT_EQ(sink_->sDirection, JOBDATA_PAGESTORE);
  write("page three body");
  ASSERT_EQ(jobData_page_endToStore(sink_), 0);
  EXPECT_EQ(sink_->sDirection, JOBDATA_PRINTER);
  EXPECT_EQ(entry(0).firstBlock, CMDBLOCK_NONE);
  EXPECT_EQ(entry(0).start, 0u);
  EXPECT_EQ(entry(0).end, 15u);
  EXPECT_EQ(readPage(sink_, 3), (std::vector<std::string>{"raw:page three body", "end"}));
  // Read again: the same.
  EXPECT_EQ(readPage(sink_, 3), (std::vector<std::string>{"raw:page three body", "end"}));
  ASSERT_EQ(jobData_close(sink_, TRUE), 0);
  const auto jobs = plat_GetJobs("Printer");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(std::string(jobs[0].data.begin(), jobs[0].data.end()), "before");
}

TEST_F(PageStoreTest, BlocksAreChainedAndReadInOrder) {
  ASSERT_EQ(jobData_page_startToUse(sink_, 0, kInfoSize, PAGESTORE_STEP_JOB), 0);
  ASSERT_EQ(jobData_page_startToStore(sink_, 0), 0);
  block(CMDBLOCK_STARTPAGE, std::string(52, 'S'));
  write("push");
  block(CMDBLOCK_SETCOORDINATE, std::string(24, 'M'));
  write("drawing");
  write("pop");
  block(CMDBLOCK_SHOWPAGE, "");
  block(CMDBLOCK_ENDPAGE, "");
  ASSERT_EQ(jobData_page_endToStore(sink_), 0);
  // The second page follows the first in the file.
  ASSERT_EQ(jobData_page_startToStore(sink_, 1), 0);
  write("second");
  block(CMDBLOCK_ENDPAGE, "");
  ASSERT_EQ(jobData_page_endToStore(sink_), 0);
  EXPECT_EQ(jobData_page_count(sink_), 2);

  EXPECT_EQ(readPage(sink_, 0),
            (std::vector<std::string>{"block:0/52:" + std::string(52, 'S'), "raw:push",
                                      "block:3/24:" + std::string(24, 'M'), "raw:drawingpop",
                                      "block:1/0:", "block:2/0:", "end"}));
  EXPECT_EQ(readPage(sink_, 1), (std::vector<std::string>{"raw:second", "block:2/0:", "end"}));

  // The file holds the distances: each header points to the next, the
  // last holds 0.
  const PageIndexEntry first = entry(0);
  EXPECT_EQ(first.firstBlock, 0u);
  std::vector<BYTE> file(first.end);
  ASSERT_EQ(tempFile_seekSet(&sink_->pageFile, 0), 0);
  ASSERT_EQ(tempFile_read(&sink_->pageFile, file.data(), first.end), (LONG)first.end);
  auto u32 = [&](size_t o) {
    return file[o] | file[o + 1] << 8 | file[o + 2] << 16 | (DWORD)file[o + 3] << 24;
  };
  EXPECT_EQ(u32(4), 8u + 52 + 4);        // start -> transform
  EXPECT_EQ(u32(64 + 4), 8u + 24 + 10);  // transform -> page end
  EXPECT_EQ(u32(106 + 4), 8u);           // page end -> page close
  EXPECT_EQ(u32(114 + 4), 0u);           // the last
  EXPECT_EQ(entry(1).start, first.end);
  EXPECT_EQ(entry(1).firstBlock, first.end + 6);
}

TEST_F(PageStoreTest, NumbersMustFollowOnAndLieInTheStore) {
  ASSERT_EQ(jobData_page_startToUse(sink_, 3, kInfoSize, PAGESTORE_STEP_ONE), 0);
  EXPECT_EQ(jobData_page_startToStore(sink_, 4), -1);  // the first number is 3
  ASSERT_EQ(jobData_page_startToStore(sink_, 3), 0);
  EXPECT_EQ(jobData_page_startToStore(sink_, 4), -1);  // page 3 is still being stored
  EXPECT_EQ(jobData_page_startToRead(sink_, 3), -1);   // so is the cursor
  ASSERT_EQ(jobData_page_endToStore(sink_), 0);
  EXPECT_EQ(jobData_page_endToStore(sink_), -1);       // no page is being stored
  EXPECT_EQ(jobData_page_startToStore(sink_, 5), -1);  // the next number is 4
  EXPECT_EQ(jobData_page_startToRead(sink_, 2), -1);
  EXPECT_EQ(jobData_page_startToRead(sink_, 4), -1);
  ASSERT_EQ(jobData_page_startToStore(sink_, 4), 0);  // grows past the first step
  ASSERT_EQ(jobData_page_endToStore(sink_), 0);
  EXPECT_EQ(readPage(sink_, 4), (std::vector<std::string>{"end"}));
  // A command block outside a stored page is refused.
  EXPECT_EQ(jobData_page_writeCmdBlock(sink_, CMDBLOCK_ENDPAGE, 0, nullptr), -1);
  EXPECT_EQ(jobData_page_startToUse(nullptr, 0, kInfoSize, 1), -1);
  EXPECT_EQ(jobData_page_startToRead(nullptr, 0), -1);
}

TEST_F(PageStoreTest, PageInformationByNumberAndSize) {
  ASSERT_EQ(jobData_page_startToUse(sink_, 10, kInfoSize, 2), 0);
  std::vector<BYTE> info(kInfoSize, 0xAB), out(kInfoSize, 0);
  for (WORD page = 10; page < 13; ++page) {
    ASSERT_EQ(jobData_page_startToStore(sink_, page), 0);
    ASSERT_EQ(jobData_page_setPageInfo(sink_, page, kInfoSize, info.data()), 0);
    ASSERT_EQ(jobData_page_endToStore(sink_), 0);
    info[0]++;
  }
  ASSERT_EQ(jobData_page_getPageInfo(sink_, 12, kInfoSize, out.data()), 0);
  EXPECT_EQ(out[0], 0xAD);
  EXPECT_EQ(out[115], 0xAB);
  EXPECT_EQ(jobData_page_getPageInfo(sink_, 9, kInfoSize, out.data()), -1);
  EXPECT_EQ(jobData_page_getPageInfo(sink_, 14, kInfoSize, out.data()), -1);  // beyond the array
  EXPECT_EQ(jobData_page_getPageInfo(sink_, 11, 36, out.data()), -1);         // wrong item size
  EXPECT_EQ(jobData_page_setPageInfo(sink_, 11, 36, info.data()), -1);
  // A page's information is cleared when the page is stored.
  ASSERT_EQ(jobData_page_startToStore(sink_, 13), 0);
  ASSERT_EQ(jobData_page_getPageInfo(sink_, 13, kInfoSize, out.data()), 0);
  EXPECT_EQ(out, std::vector<BYTE>(kInfoSize, 0));
}

TEST_F(PageStoreTest, DamagedIndexOrBlocksFailTheReadInsideThePage) {
  ASSERT_EQ(jobData_page_startToUse(sink_, 0, kInfoSize, 4), 0);
  ASSERT_EQ(jobData_page_startToStore(sink_, 0), 0);
  write("abc");
  block(CMDBLOCK_SETCOORDINATE, std::string(24, 'M'));
  write("def");
  block(CMDBLOCK_SHOWPAGE, "");
  ASSERT_EQ(jobData_page_endToStore(sink_), 0);
  const PageIndexEntry good = entry(0);

  // An index whose range passes the written size, runs backwards, or names a
  // first header outside the page.
  const PageIndexEntry bad[] = {{good.start, good.end + 1, good.firstBlock},
                                {good.end, good.start, CMDBLOCK_NONE},
                                {good.start, good.end, good.end - 4},
                                {3, good.end, 1}};
  for (const PageIndexEntry& e : bad) {
    ASSERT_EQ(variableArray_setItem(&sink_->pageIndex, 0, &e), 0);
    EXPECT_EQ(jobData_page_startToRead(sink_, 0), -1);
    EXPECT_EQ(sink_->cmdBlock.mode, CMDBLOCK_IDLE);
  }
  ASSERT_EQ(variableArray_setItem(&sink_->pageIndex, 0, &good), 0);

  // Distances that point past the page, backwards into the block, or leave
  // no room for a header; a parameter size past the page end.
  struct Patch {
    DWORD offset;
    DWORD value;
    const char* what;
  } patches[] = {{3 + 4, 0x7FFFFFF0, "distance past the end"},
                 {3 + 4, 4, "distance into the block"},
                 {3 + 4, 8 + 24 + 3 + 4, "no room for a header"},
                 {3 + 2, 0xFFFF, "parameters past the end"}};
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    BYTE saved[4] = {};
    ASSERT_EQ(tempFile_seekSet(&sink_->pageFile, (LONG)p.offset), (LONG)p.offset);
    ASSERT_EQ(tempFile_read(&sink_->pageFile, saved, 4), 4);
    const BYTE value[4] = {(BYTE)p.value, (BYTE)(p.value >> 8), (BYTE)(p.value >> 16), (BYTE)(p.value >> 24)};
    ASSERT_EQ(tempFile_seekSet(&sink_->pageFile, (LONG)p.offset), (LONG)p.offset);
    ASSERT_EQ(tempFile_write(&sink_->pageFile, value, p.offset == 5 ? 2 : 4), p.offset == 5 ? 2 : 4);
    const auto got = readPage(sink_, 0);
    EXPECT_EQ(got.back(), "bad header");
    ASSERT_EQ(jobData_page_readCmdBlockHeader(sink_, nullptr), -1);
    sink_->cmdBlock.mode = CMDBLOCK_IDLE;  // the job would be aborted here
    ASSERT_EQ(tempFile_seekSet(&sink_->pageFile, (LONG)p.offset), (LONG)p.offset);
    ASSERT_EQ(tempFile_write(&sink_->pageFile, saved, 4), 4);
  }
  EXPECT_EQ(readPage(sink_, 0), (std::vector<std::string>{"raw:abc", "block:3/24:" + std::string(24, 'M'),
                                                          "raw:def", "block:1/0:", "end"}));
  // Parameters longer than the block are refused.
  ASSERT_EQ(jobData_page_startToRead(sink_, 0), 0);
  char buffer[64];
  ASSERT_EQ(jobData_page_readToNextCmdBlock(sink_, sizeof buffer, buffer), 3);
  CmdBlockHeader h{};
  ASSERT_EQ(jobData_page_readCmdBlockHeader(sink_, &h), 0);
  EXPECT_EQ(jobData_page_readCmdBlockParam(sink_, 40, buffer), -1);
}

TEST_F(PageStoreTest, EndingTheStoreDeletesItsFileAndRecord) {
  ASSERT_EQ(jobData_page_startToUse(sink_, 0, kInfoSize, 1), 0);
  const std::u16string path(sink_->pageFile.szPath);
  ASSERT_FALSE(path.empty());
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(jobData_page_endToUse(sink_), 0);
  EXPECT_EQ(jobData_page_isEnable(sink_), 0);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  std::u16string key = path;
  ConvertEntoSura(key.data());
  HKEY h = nullptr;
  EXPECT_NE(RegOpenKeyW(HKEY_LOCAL_MACHINE, (std::u16string(TFREG_BASE_KEY) + u"\\" + key).c_str(), &h),
            ERROR_SUCCESS);

  // A store left in use by an aborted job goes when the sink goes.
  ASSERT_EQ(jobData_page_startToUse(sink_, 0, kInfoSize, 1), 0);
  ASSERT_EQ(jobData_page_startToStore(sink_, 0), 0);
  write("half a page");
  const std::u16string second(sink_->pageFile.szPath);
  ASSERT_EQ(jobData_disable(sink_), 0);
  sink_ = nullptr;
  EXPECT_EQ(GetFileAttributesW(second.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace ombrtest
