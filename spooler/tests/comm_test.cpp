// The private commands on a job context fed directly: payload sizes and
// checks, what each command keeps, the time-mark texts and the job output's
// page storing, all with the bytes that reach the printer captured.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>

#include "job/job_startend.h"
#include "jobdata.h"
#include "pxl_decoder.h"
#include "spl_comm.h"
#include "spl_fixture.h"
#include "spl_hooks.h"
#include "spl_output.h"
#include "tempfile.h"
#include "xl_parse.h"

namespace {

using spltest::Bytes;

class Commands : public spltest::SplMachine {
 protected:
  void SetUp() override {
    SplMachine::SetUp();
    plat_SetClock(1700000000, 0);
    DOC_INFO_1W info{(LPWSTR)u"job", nullptr, (LPWSTR)u"RAW"};
    jobId_ = StartDocPrinterW(printer_, 1, (LPBYTE)&info);
    ASSERT_NE(jobId_, 0u);
    ctx_ = std::make_unique<SplJob>();
    ctx_->hPrinter = printer_;
  }
  void TearDown() override {
    // What a job holds goes with it, as at the spooler's close.
    Parse_ctrl_disable(ctx_.get(), nullptr);
    EXPECT_EQ(ctx_->job.jclHeader, nullptr);
    EXPECT_EQ(ctx_->pool.inUse, 0);
    EXPECT_EQ(ctx_->pool.heapNodes, 0);
    ctx_.reset();
    EndDocPrinter(printer_);
    plat_UseRealClock();
    SplMachine::TearDown();
  }
  // Parses a stream in normal mode; true while the job is sound.
  bool feed(spltest::Stream& s) {
    s.take();
    input_ = s.bytes;
    s.bytes.clear();
    return spltest::parse(ctx_.get(), input_) == 1;
  }
  bool command(uint8_t code, const Bytes& payload) {
    spltest::Stream s;
    xl_ic_command(s.w(), code, payload.data(), (uint32_t)payload.size());
    return feed(s);
  }
  // Enabled and opened, as after 128 and 130.
  void open() {
    spltest::Stream s;
    spltest::jobStart(s);
    ASSERT_TRUE(feed(s));
    ASSERT_EQ(jobOutput_isOpened(ctx_.get()), 1);
  }
  // What reached the printer so far (the sink's buffer flushed).
  Bytes printed() {
    if (ctx_->job.jobData) _jobData_spool_flush(ctx_->job.jobData);
    for (const PlatJob& j : plat_GetJobs("C35"))
      if (j.id == jobId_) return Bytes(j.data.begin() + skip_, j.data.end());
    return {};
  }
  // Later checks see only what follows.
  void forget() { skip_ += printed().size(); }
  std::vector<std::string> comments() {
    pxl::Result r = pxl::decodeFragment(printed(), pxl::Start::SessionWithSource);
    EXPECT_TRUE(r.ok) << r.describe();
    std::vector<std::string> texts;
    for (const pxl::Operator* op : r.job.all(0x47)) texts.push_back(op->find(0x81)->value.text());
    return texts;
  }

  std::unique_ptr<SplJob> ctx_;
  Bytes input_;
  DWORD jobId_ = 0;
  size_t skip_ = 0;
};

TEST_F(Commands, RecordsAreTakenOnlyAtTheirSizes) {
  struct Case {
    uint8_t code;
    size_t size;
    bool taken;
  } cases[] = {
      {XLIC_SETDEVMODE, 5395, false},    {XLIC_SETDEVMODE, 5396, true},
      {XLIC_SETDEVMODE, 8192, true},     {XLIC_SETPRINTERDATA, 4491, false},
      {XLIC_SETPRINTERDATA, 4492, true}, {XLIC_SETPRINTERDATA, 4493, false},
      {XLIC_SETJOBINFO, 1323, false},    {XLIC_SETJOBINFO, 1324, true},
      {XLIC_SETLAYOUTINFO, 173, false},  {XLIC_SETLAYOUTINFO, 172, true},
      {XLIC_SETDOCNAME, 520, true},      {XLIC_SETDOCNAME, 522, false},
      {XLIC_SETDOCNAME, 2, true},        {XLIC_SETPAGECTRL, 143, false},
      {XLIC_SETPAGECTRL, 144, true},
  };
  uint8_t fill = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code) << " " << c.size);
    ++fill;
    Bytes payload(c.size, fill);
    ASSERT_TRUE(command(c.code, payload));
    uint8_t seen = 0;
    switch (c.code) {
      case XLIC_SETDEVMODE:
        seen = ctx_->devmode[SPLJOB_DEVMODE_SIZE - 1];
        break;
      case XLIC_SETPRINTERDATA:
        seen = ctx_->printerData[0];
        break;
      case XLIC_SETJOBINFO:
        seen = reinterpret_cast<const uint8_t*>(&ctx_->job.jobInfo)[1323];
        break;
      case XLIC_SETLAYOUTINFO:
        seen = reinterpret_cast<const uint8_t*>(&ctx_->job.layoutInfo)[0];
        break;
      case XLIC_SETDOCNAME:
        seen = reinterpret_cast<const uint8_t*>(ctx_->docName)[0];
        break;
      case XLIC_SETPAGECTRL:
        seen = reinterpret_cast<const uint8_t*>(&ctx_->job.pageCtrl)[143];
        break;
    }
    EXPECT_EQ(seen == fill, c.taken);
  }
  // 152 copies over the start of the name; the rest keeps its bytes (the
  // 520-byte name of fill 12, then 2 bytes of fill 14).
  const uint8_t* name = reinterpret_cast<const uint8_t*>(ctx_->docName);
  EXPECT_EQ(name[0], 14);
  EXPECT_EQ(name[2], 12);
  // No payload, a payload that is not embedded data: ignored.
  spltest::Stream s;
  const Bytes head = {0xC0, XLIC_SETDOCNAME, 0xF8, 0xFF, 0xFF};
  s.bytes = spltest::cat(head, {0xC0, 9, 0xF8, 0xFF, 0xFF});
  ASSERT_TRUE(feed(s));
  EXPECT_EQ(name[0], 14);
}

TEST_F(Commands, CodesThatAreNotASingleUbyteAreIgnored) {
  open();
  forget();
  spltest::Stream s;
  // uint16 code, code 127 and 160, attribute in the two-byte form, no code.
  s.bytes = {0xC1, 0x80, 0x00, 0xF8, 0xFF, 0xFF, 0xC0, 127,  0xF8, 0xFF, 0xFF, 0xC0,
             160,  0xF8, 0xFF, 0xFF, 0xC0, 131,  0xF9, 0xFF, 0x00, 0xFF, 0xFF};
  ASSERT_TRUE(feed(s));
  EXPECT_EQ(jobOutput_isOpened(ctx_.get()), 1);
  EXPECT_TRUE(printed().empty());
}

// Raw bytes (command 159) reach the printer as they stand, in their place
// among the operators; a command without bytes or with more than 16384 is
// ignored.
TEST_F(Commands, RawBytesAreWrittenAsTheyStandInTheirPlace) {
  open();
  forget();
  const Bytes raw = {0x41, 0x52, 0x41, 0x4B, 0x02, 0x00, 0xFF};
  spltest::Stream s;
  xl_comment(s.w(), "before");
  xl_ic_spool_write(s.w(), raw.data(), (uint32_t)raw.size());
  xl_comment(s.w(), "after");
  ASSERT_TRUE(feed(s));
  const Bytes out = printed();
  auto comment = [](const char* text) {
    spltest::Stream c;
    xl_comment(c.w(), text);
    return c.take().bytes;
  };
  EXPECT_EQ(out, spltest::cat(spltest::cat(comment("before"), raw), comment("after")));
  forget();
  for (size_t size : {0u, 16385u}) {
    SCOPED_TRACE(size);
    Bytes big(size, 0x41);
    ASSERT_TRUE(command(XLIC_SPOOLWRITE, big));
    EXPECT_TRUE(printed().empty());
  }
  Bytes most(16384, 0x41);
  ASSERT_TRUE(command(XLIC_SPOOLWRITE, most));
  EXPECT_EQ(printed(), most);
}

TEST_F(Commands, PayloadsOf255And256BytesParseAlike) {
  for (DWORD slotSize : {235u, 236u}) {
    Bytes block(16 + slotSize + 4, 0);
    const DWORD count = 1, length = 3;
    std::memcpy(block.data(), &count, 4);
    std::memcpy(block.data() + 4, &slotSize, 4);
    std::memcpy(block.data() + 16, &length, 4);
    std::memcpy(block.data() + 20, "@PJ", 3);
    spltest::Stream s;
    xl_ic_setjclheaders(s.w(), (uint32_t)block.size(), block.data());
    s.take();
    EXPECT_EQ(s.bytes[5], block.size() < 256 ? 0xFB : 0xFA);
    ASSERT_TRUE(feed(s));
    auto* copy = static_cast<const JclHeaderCopy*>(ctx_->job.jclHeader);
    ASSERT_NE(copy, nullptr) << block.size();
    EXPECT_EQ(copy->size, block.size());
    EXPECT_EQ(copy->slots, copy->bytes + 16);
    EXPECT_EQ(copy->offsets, copy->slots + slotSize);
    // A block one byte longer than its counts say, or with a slot whose
    // length overruns it, is not kept; the kept one stays.
    const void* kept = copy;
    Bytes longer = block;
    longer.push_back(0);
    ASSERT_TRUE(command(XLIC_SETJCLHEADERS, longer));
    Bytes overrun = block;
    const DWORD tooLong = slotSize - 3;
    std::memcpy(overrun.data() + 16, &tooLong, 4);
    ASSERT_TRUE(command(XLIC_SETJCLHEADERS, overrun));
    EXPECT_EQ(ctx_->job.jclHeader, kept);
  }
  // 129 frees it and clears the pointer; a second 129 finds nothing to free.
  ASSERT_TRUE(command(XLIC_DISABLE, {}));
  EXPECT_EQ(ctx_->job.jclHeader, nullptr);
  ASSERT_TRUE(command(XLIC_DISABLE, {}));
}

TEST_F(Commands, PageCtrlKeepsWhatThisSideOwns) {
  open();
  ASSERT_TRUE(command(XLIC_PAGESTORING_INIT, {1, 0, 4, 0}));
  PageCtrl& pc = ctx_->job.pageCtrl;
  pc.fewColor.count = 3;
  pc.fewColor.colors[0] = 0x123456;
  PageCtrl sent{};
  sent.storing = PAGESTORE_IN_USE | PAGESTORE_STORING;
  sent.storedPageCount = 40;
  sent.fewColor.count = 9;
  sent.pageColor = 2;
  sent.tray = 4;
  sent.state = 0x40;
  Bytes payload(sizeof sent);
  std::memcpy(payload.data(), &sent, sizeof sent);
  ASSERT_TRUE(command(XLIC_SETPAGECTRL, payload));
  EXPECT_EQ(pc.fewColor.count, 3);
  EXPECT_EQ(pc.fewColor.colors[0], 0x123456u);
  EXPECT_EQ(pc.storing, PAGESTORE_IN_USE);
  EXPECT_EQ(pc.storedPageCount, 0);
  EXPECT_EQ(pc.state, 0x4Fu);  // the open bits stay, the rest is taken
  EXPECT_EQ(pc.pageColor, 2u);
  EXPECT_EQ(pc.tray, 4);
}

TEST_F(Commands, PageStoringFollowsTheStore) {
  open();
  PageCtrl& pc = ctx_->job.pageCtrl;
  spltest::Stream s;
  // 133 without set-up does nothing.
  xl_ic_pageStoring_start(s.w(), 1, 0, 0x2, 0, 0, 0);
  ASSERT_TRUE(feed(s));
  EXPECT_EQ(pc.storing, 0u);
  // After 130 the set-up needs no page start.
  xl_ic_pageStoring_init(s.w(), 1, 4);
  ASSERT_TRUE(feed(s));
  EXPECT_EQ(pc.storing, PAGESTORE_IN_USE);
  // A second open is refused: the store and its file stay in use.
  xl_ic_open(s.w(), u"again");
  ASSERT_TRUE(feed(s));
  EXPECT_EQ(pc.storing, PAGESTORE_IN_USE);
  // A page other than the next one is refused; the next is stored.
  xl_ic_pageStoring_start(s.w(), 3, 0, 0x2, 0, 0, 0);
  ASSERT_TRUE(feed(s));
  EXPECT_EQ(pc.storing, PAGESTORE_IN_USE);
  xl_ic_pageStoring_start(s.w(), 1, 2, 0x3E, 0, 0, 0);
  xl_rectangle(s.w(), 0, 0, 10, 10);
  xl_ic_pageStoring_stop(s.w(), 2);  // not the page being stored
  ASSERT_TRUE(feed(s));
  EXPECT_EQ(pc.storing, PAGESTORE_IN_USE | PAGESTORE_STORING | 0x3E);
  xl_ic_pageStoring_stop(s.w(), 1);
  ASSERT_TRUE(feed(s));
  EXPECT_EQ(pc.storing, PAGESTORE_IN_USE);
  EXPECT_EQ(pc.storedPageCount, 1);
  // 136 of a page not stored, or with a colour page not stored, or with a
  // matrix that is not finite: ignored. The stored page goes out.
  forget();
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  const float nan[6] = {1, 0, 0, NAN, 0, 0};
  const float huge[6] = {1, 0, 0, 1, 3e7f, 0};
  xl_ic_output_aStoredPage_withOtherPageColor(s.w(), 2, 0, 0xFFFF, 1, 0, identity);
  xl_ic_output_aStoredPage_withOtherPageColor(s.w(), 1, 0, 5, 1, 0, identity);
  xl_ic_output_aStoredPage_withOtherPageColor(s.w(), 1, 0, 0xFFFF, 1, 0, nan);
  xl_ic_output_aStoredPage_withOtherPageColor(s.w(), 1, 0, 0xFFFF, 1, 0, huge);
  ASSERT_TRUE(feed(s));
  EXPECT_TRUE(printed().empty());
  xl_ic_output_aStoredPage_withOtherPageColor(s.w(), 1, 0, 0xFFFF, 1, 0, identity);
  ASSERT_TRUE(feed(s));
  // The stored page with its rectangle.
  pxl::Result r = pxl::decodeFragment(printed(), pxl::Start::Page);
  ASSERT_TRUE(r.ok) << r.describe();
  EXPECT_EQ(r.job.all(0xA0).size(), 1u);
  xl_ic_pageStoring_dispose(s.w());
  ASSERT_TRUE(feed(s));
  EXPECT_EQ(pc.storing, 0u);
}

TEST_F(Commands, PageStartsTakeWholeTenthsAndRefuseBadSizes) {
  open();
  spltest::Stream s;
  xl_ic_startpage(s.w(), 0, 1, 81, 210.04f, 297.06f);
  xl_ic_showpage(s.w());
  xl_ic_endpage(s.w());
  xl_ic_startpage(s.w(), 0, 1, 81, NAN, 297.0f);
  xl_ic_startpage(s.w(), 0, 1, 81, 210.0f, 1e9f);
  xl_ic_startpage(s.w(), 0, 1, 81, -1.0f, 297.0f);
  xl_ic_setcoordinate(s.w(), std::vector<float>{1, 0, 0, INFINITY, 0, 0}.data());
  ASSERT_TRUE(feed(s));
  pxl::Result r = pxl::decodeFragment(printed(), pxl::Start::SessionWithSource);
  ASSERT_TRUE(r.ok) << r.describe();
  auto pages = r.job.all(0x43);
  ASSERT_EQ(pages.size(), 1u);
  const pxl::Attribute* size = pages[0]->find(0x2F);  // CustomMediaSize
  ASSERT_NE(size, nullptr);
  EXPECT_NEAR(size->value.at(0), 210.0, 1e-3);
  EXPECT_NEAR(size->value.at(1), 297.1, 1e-3);
}

TEST_F(Commands, TimeMarksHaveTheirTextsAndFitIn255Bytes) {
  open();
  forget();
  // A document name filling its 260 characters and a port of 259.
  Bytes name(520, 0);
  for (size_t i = 0; i < name.size(); i += 2) name[i] = 'd';
  ASSERT_TRUE(command(XLIC_SETDOCNAME, name));
  for (int i = 0; i < 259; ++i) ctx_->portName[i] = u'p';
  spltest::Stream s;
  xl_ic_timeout(s.w(), XLIC_TM_JOBSTART);
  ASSERT_TRUE(feed(s));
  plat_AdvanceClockMs(1234);
  for (uint8_t code : {2, 3, 4, 5, 7, 0, 255}) xl_ic_timeout(s.w(), code);
  xl_ic_timeout(s.w(), XLIC_TM_VERSION);
  ASSERT_TRUE(feed(s));
  std::vector<std::string> texts = comments();
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_LE(texts[0].size(), 255u);
  EXPECT_TRUE(std::regex_match(texts[0], std::regex("\"\\[2023,11/14,22:13:20\\]\\[d+")));
  EXPECT_EQ(texts[1], "\"[1234ms]StartPage\"");
  EXPECT_EQ(texts[2], "\"[1234ms]EndPage of Physical\"");
  EXPECT_EQ(texts[3], "\"[1234ms]EndPage of Logical\"");
  EXPECT_EQ(texts[4], "\"[1234ms]EndJob\"");
  EXPECT_EQ(texts[5], "\"[1234ms]\"");
  EXPECT_EQ(texts[6], "\"[1234ms]\"");
  EXPECT_EQ(texts[7], "\"[1234ms]\"");
  EXPECT_TRUE(
      std::regex_match(texts[8], std::regex("\"\\[1234ms\\]\\[ombrc35\\.ddd:[0-9a-f]+:[0-9a-f]+\\]\\[.*\\]"
                                            "\\[[0-9a-f]+\\]\"")))
      << texts[8];
  // Short names: the whole text.
  ASSERT_TRUE(command(XLIC_SETDOCNAME, {'A', 0, 0, 0}));
  std::memcpy(ctx_->portName, u"LPT1:", 12);
  forget();
  xl_ic_timeout(s.w(), XLIC_TM_JOBSTART);
  ASSERT_TRUE(feed(s));
  EXPECT_EQ(comments(), std::vector<std::string>{"\"[2023,11/14,22:13:21][A][LPT1:]\""});
}

TEST_F(Commands, OpenTakesAtMost259CharactersOfAnyPayload) {
  for (size_t size : {0, 1, 3, 600}) {
    Bytes name(size, 'n');  // no NUL anywhere
    ASSERT_TRUE(command(XLIC_OPEN, name));
    EXPECT_EQ(ctx_->outputOpen.load(), 0);  // not enabled: nothing to open
  }
  ASSERT_TRUE(command(XLIC_ENABLE, {}));
  ASSERT_TRUE(command(XLIC_OPEN, Bytes(601, 'n')));
  EXPECT_EQ(jobOutput_isOpened(ctx_.get()), 1);
  ASSERT_TRUE(command(XLIC_CLOSE, {}));
  EXPECT_EQ(jobOutput_isOpened(ctx_.get()), 0);
  EXPECT_EQ(ctx_->job.pageCtrl.state & 0xF, 0u);
}

TEST(TempFileRoot, ARootOf200CharactersIsCutTo127) {
  std::u16string root(200, u'r');
  EXPECT_EQ(TFReg_SetRegRoot(root.c_str()), 0);
  EXPECT_EQ(TFReg_BaseKey(), std::u16string(127, u'r') + u"\\TempFile");
  EXPECT_EQ(TFReg_SetRegRoot(nullptr), -1);
  EXPECT_EQ(TFReg_SetRegRoot(TFREG_DEFAULT_ROOT), 0);
  EXPECT_EQ(TFReg_BaseKey(), std::u16string(TFREG_BASE_KEY));
}

}  // namespace
