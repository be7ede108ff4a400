// The job header, trailer and stream header of the spooler side: on a job
// context fed directly (kept header slots per session, booklet sheet counts,
// the unlimited version, the hand-over file's folder, the form-registration
// time mark) and through the spooler hooks on every sample model, the RAW
// job read back with the strict PCL XL reader.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "job/job_settings.h"
#include "job/job_startend.h"
#include "jobdata.h"
#include "pxl_decoder.h"
#include "settings/setting_ids.h"
#include "spl_comm.h"
#include "spl_fixture.h"
#include "spl_hooks.h"
#include "spl_host.h"
#include "spl_output.h"
#include "spl_stages.h"
#include "startup/startup.h"
#include "xl_parse.h"

namespace {

using spltest::Bytes;

// Byte-for-byte copy, so embedded zero bytes survive and the printer's output can be searched with
// std::string::find.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A kept header block: one slot of `slotSize` bytes per text, with its BKTP
// offset.
Bytes headerBlock(const std::vector<std::string>& texts, DWORD slotSize,
                  const std::vector<DWORD>& bktp = {}) {
  // The block is a 16-byte head (count, slot size, the rest zero), then the slots, then one DWORD
  // offset per slot. Two texts in 40-byte slots make 16 + 2 * 44 = 104 bytes, with the second slot
  // at 56 and the offsets at 96.
  const DWORD count = (DWORD)texts.size();
  Bytes b(16 + (size_t)count * (slotSize + 4), 0);
  std::memcpy(b.data(), &count, 4);
  std::memcpy(b.data() + 4, &slotSize, 4);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD len = (DWORD)texts[i].size();
    // A slot starts with the length of its text, so a text may have at most slotSize - 4 bytes; a
    // longer one would run into the next slot or the offsets.
    std::memcpy(b.data() + 16 + i * slotSize, &len, 4);
    std::memcpy(b.data() + 20 + i * slotSize, texts[i].data(), len);
    // Slots without an entry in `bktp` get offset 0.
    const DWORD off = i < bktp.size() ? bktp[i] : 0;
    std::memcpy(b.data() + 16 + count * slotSize + i * 4, &off, 4);
  }
  return b;
}

// Feeds control streams straight into an SplJob, without the hooks or a parser thread, and reads
// the result back from an open RAW job. The output piles up over a test, so checks count
// occurrences or compare only what was added.
class Header : public spltest::SplMachine {
 protected:
  void SetUp() override {
    SplMachine::SetUp();
    // A fixed clock keeps text that depends on the time the same from run to run.
    plat_SetClock(1700000000, 0);
    DOC_INFO_1W info{(LPWSTR)u"job", nullptr, (LPWSTR)u"RAW"};
    jobId_ = StartDocPrinterW(printer_, 1, (LPBYTE)&info);
    ASSERT_NE(jobId_, 0u);
    // The context gets the printer handle and the default DEVMODE by hand, both as its own and as
    // the job's copy, because no hook fills them in here. Some tests change one copy and some the
    // other.
    ctx_ = std::make_unique<SplJob>();
    ctx_->hPrinter = printer_;
    std::memcpy(ctx_->devmode, devmode_.data(), SPLJOB_DEVMODE_SIZE);
    std::memcpy(ctx_->job.jobDevmode, devmode_.data(), SPLJOB_DEVMODE_SIZE);
  }
  void TearDown() override {
    // The context is shut down while the document and the printer are still open.
    // SplMachine::TearDown compares the count of running threads and closes printer_, so it has to
    // come last.
    Parse_ctrl_disable(ctx_.get(), nullptr);
    ctx_.reset();
    EndDocPrinter(printer_);
    plat_UseRealClock();
    SplMachine::TearDown();
  }
  bool feed(spltest::Stream& s) {
    s.take();
    // Direct mode reads from the caller's buffer, so the bytes are kept in a member while they are
    // parsed. Clearing the stream's own copy lets a caller go on writing to it without feeding the
    // same bytes twice.
    input_ = s.bytes;
    s.bytes.clear();
    return spltest::parse(ctx_.get(), input_) == 1;
  }
  void open() {
    spltest::Stream s;
    spltest::jobStart(s);
    ASSERT_TRUE(feed(s));
  }
  // One session: BeginSession .. EndSession with the given job records.
  // The stored page count is this side's own (its page store's).
  bool session(const JobInfo& ji, const PageCtrl& pc) {
    // The records go in as a feed of their own, so that the page count can be set after the page
    // record has been taken and before BeginSession is parsed.
    spltest::Stream r;
    xl_ic_setjobinfo(r.w(), &ji);
    xl_ic_setpagectrl(r.w(), &pc);
    if (!feed(r)) return false;
    ctx_->job.pageCtrl.storedPageCount = pc.storedPageCount;
    spltest::Stream s;
    xl_beginsession(s.w(), 600, 600, 0, 0);
    xl_opendatasource(s.w(), 0, 1);
    xl_closedatasource(s.w());
    xl_endsession(s.w());
    return feed(s);
  }
  std::string printed() {
    // Data still buffered on the job would be missing from the spooled bytes, so it is flushed
    // first. Before anything has been written there may be no job data at all.
    if (ctx_->job.jobData) _jobData_spool_flush(ctx_->job.jobData);
    for (const PlatJob& j : plat_GetJobs("C35"))
      if (j.id == jobId_) return std::string(j.data.begin(), j.data.end());
    // A job that is not found reads as empty output, which makes the searches in the tests fail.
    return {};
  }
  static size_t count(const std::string& all, const std::string& what) {
    size_t n = 0;
    // The search moves on by one character, so overlapping matches count too.
    for (size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
    return n;
  }

  std::unique_ptr<SplJob> ctx_;
  Bytes input_;
  DWORD jobId_ = 0;
};

TEST_F(Header, SessionsTakeTheSlotsOfAKeptHeaderInTurn) {
  open();
  const Bytes two = headerBlock({"@PJL SLOT-A\r\n", "@PJL SLOT-B\r\n"}, 40);
  ASSERT_EQ(Parse_ctrl_SetJCLHeaders(ctx_.get(), nullptr), 0);  // no payload: ignored
  spltest::Stream s;
  xl_ic_setjclheaders(s.w(), (uint32_t)two.size(), two.data());
  ASSERT_TRUE(feed(s));
  JobInfo ji{};
  PageCtrl pc{};
  // Slot 0, slot 1, then the last slot again.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(session(ji, pc));
  const std::string all = printed();
  // The second SLOT-B is looked for behind the first; with two slots and three sessions the last
  // slot has to appear twice.
  const size_t a = all.find("SLOT-A"), b1 = all.find("SLOT-B"), b2 = all.find("SLOT-B", b1 + 1);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b1, std::string::npos);
  ASSERT_NE(b2, std::string::npos);
  EXPECT_LT(a, b1);
  EXPECT_EQ(count(all, "SLOT-A"), 1u);
  EXPECT_EQ(count(all, "SLOT-B"), 2u);
  EXPECT_EQ(count(all, ") HP-PCL XL;2;1;"), 3u);
  // Each header sits right in front of its stream header.
  EXPECT_EQ(all.compare(a + 6, 17, "\r\n) HP-PCL XL;2;1"), 0);
  pxl::Result r = pxl::decode(Bytes(all.begin(), all.end()));
  ASSERT_TRUE(r.ok) << r.describe();
  // 0x41 is BeginSession, so all three sessions sit in one job that the strict reader accepts.
  EXPECT_EQ(r.job.all(0x41).size(), 3u);

  // A one-slot block serves every session.
  const Bytes one = headerBlock({"@PJL ONLY\r\n"}, 40);
  spltest::Stream s2;
  xl_ic_setjclheaders(s2.w(), (uint32_t)one.size(), one.data());
  ASSERT_TRUE(feed(s2));
  // The session counter goes back to the start for the new block. Its first session takes slot 0,
  // and the second, past the end of the block, takes that same slot as the last one.
  ctx_->kovlSessions = 0;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(session(ji, pc));
  EXPECT_EQ(count(printed(), "@PJL ONLY"), 2u);
}

TEST_F(Header, BookletJobsCarryTheSheetCountOfTheirStoredPages) {
  // The expected values fit pages rounded up to a multiple of four and then halved: 8 gives 4, and
  // 9 counts as 12 and gives 6. A one-sided cover adds one sheet, and no pages give none.
  EXPECT_EQ(kovl_bookletSheets(8, FALSE), 4);
  EXPECT_EQ(kovl_bookletSheets(8, TRUE), 5);
  EXPECT_EQ(kovl_bookletSheets(9, FALSE), 6);
  EXPECT_EQ(kovl_bookletSheets(0, FALSE), 0);
  open();
  // The placeholder at offset 6 of the slot's text.
  const std::string slot = "@PJL\r\n" + std::string(30, ' ') + "\r\n";
  // The offset counts from the start of the text, behind the slot's length field: "@PJL\r\n" is 6
  // bytes. The text is 6 + 30 + 2 = 38 bytes and fits the 64-byte slot with its length.
  const Bytes block = headerBlock({slot}, 64, {6});
  spltest::Stream s;
  xl_ic_setjclheaders(s.w(), (uint32_t)block.size(), block.data());
  ASSERT_TRUE(feed(s));
  JobInfo ji{};
  ji.booklet = 1;
  PageCtrl pc{};
  pc.storedPageCount = 8;
  ASSERT_TRUE(session(ji, pc));  // kind 0: 4 sheets
  ji.coverNoDuplex = 1;
  ASSERT_TRUE(session(ji, pc));  // one-sided cover: 5
  // coverNoDuplex stays set here, which shows that the cover flag alone writes no sheet count.
  ji.booklet = 0;
  ASSERT_TRUE(session(ji, pc));  // no booklet: the placeholder stays
  const std::string all = printed();
  // The closing quote is part of the search, so the number must end there and 4 cannot match a
  // longer one such as 40.
  const size_t four = all.find("@BKTP=4\""), five = all.find("@BKTP=5\"");
  ASSERT_NE(four, std::string::npos) << all;
  ASSERT_NE(five, std::string::npos);
  EXPECT_LT(four, five);
  EXPECT_EQ(count(all, "@BKTP="), 2u);
  EXPECT_EQ(count(all, "@PJL\r\n" + std::string(30, ' ')), 1u);
  // The kept block is unchanged: the patch went into the written copy.
  auto* copy = static_cast<const JclHeaderCopy*>(ctx_->job.jclHeader);
  ASSERT_NE(copy, nullptr);
  // The text lies 4 bytes into the slot. Since one slot serves all three sessions, a patch made in
  // place would have left the count of an earlier session for the next one.
  EXPECT_EQ(std::string((const char*)copy->slots + 4, slot.size()), slot);
}

// The low three bytes of the version are printed as they come and the top byte is left out:
// 0x02010203 gives 1.2.3, and 0x01000000 gives 0.0.0 without being raised to some minimum.
TEST_F(Header, TheStreamHeaderWritesTheReceivedVersionUnlimited) {
  struct Case {
    DWORD version;
    const char* line;
  } cases[] = {
      {0x02020000, ") HP-PCL XL;2;1;RARIV2-2.0.0,WINNT-4.0,KWT2DRV-2.4.3.7\n"},
      {0x01000000, ") HP-PCL XL;2;1;RARIV2-0.0.0,WINNT-4.0,KWT2DRV-2.4.3.7\n"},
      {0x02010203, ") HP-PCL XL;2;1;RARIV2-1.2.3,WINNT-4.0,KWT2DRV-2.4.3.7\n"},
  };
  // The WINNT part of the expected lines comes from this system version, 4.0.
  plat_SetVersion(4, 0, 1381, 2);
  open();
  for (const Case& c : cases) {
    // OutputHeader is called directly and adds to the same job, so only the bytes behind the
    // earlier length are compared.
    const size_t before = printed().size();
    DWORD v = c.version;
    ASSERT_EQ(CoreDDM_SetValue(ctx_->devmode, ctx_->printerData, DDMID_PDL_VERSION, DDMT_DWORD, &v), DDM_OK);
    EXPECT_EQ(OutputHeader(ctx_.get()), 0);
    EXPECT_EQ(printed().substr(before), c.line);
  }
}

TEST_F(Header, TheHandOverFileIsTakenOnlyFromTheAccountingFolder) {
  open();
  // The accounting folder comes from the resource file of the DLL.
  LPWSTR data = cdddGetFileName(printer_);
  // The returned string is the caller's to free with GlobalFree, so it is copied first. Cutting
  // behind the last backslash leaves the driver directory with its separator.
  ASSERT_NE(data, nullptr);
  std::u16string driverDir(data);
  GlobalFree(data);
  driverDir.resize(driverDir.rfind(u'\\') + 1);
  // Only the resources are needed: with this flag neither the DLL's entry point runs nor its
  // imports are loaded.
  HMODULE dll = LoadLibraryExW((driverDir + u"ombrsp4.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(dll, nullptr);
  // Whatever resource module is in use is given up before the DLL takes its place; the folder
  // lookup below depends on it.
  resource_finishToUse();
  resource_startToUse(dll, nullptr);
  WCHAR folder[MAX_PATH] = {};
  ASSERT_TRUE(qmLib_GetDefaultDirectory(QMLIB_DIR_ACCOUNTING, folder, MAX_PATH));
  std::u16string dir(folder);
  if (dir.back() != u'\\') dir += u'\\';
  // CreateDirectoryW makes one level at a time. The search starts behind the drive's "C:\", and
  // the trailing backslash added above makes sure the last folder is created too: "C:\a\b\" makes
  // C:\a, then C:\a\b. Folders that already exist just fail, so the result is ignored.
  for (size_t at = dir.find(u'\\', 3); at != std::u16string::npos; at = dir.find(u'\\', at + 1))
    CreateDirectoryW(dir.substr(0, at).c_str(), nullptr);
  WCHAR tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  // The two names differ only in case, so accepting the second also shows that the name is matched
  // without regard to case.
  const std::u16string inTemp = std::u16string(tmp) + u"QMA7.tmp", own = dir + u"qma7.TMP";
  const std::u16string content = u"0\nU77\nP1\nA9\nAP\nX\n";
  for (const std::u16string& path : {inTemp, own}) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    // The text is UTF-16 and WriteFile counts bytes, hence twice the number of characters.
    WriteFile(h, content.data(), (DWORD)(content.size() * 2), &n, nullptr);
    CloseHandle(h);
  }
  BYTE* dm = ctx_->job.jobDevmode;
  const BYTE zero = 0, one = 1;
  ASSERT_EQ(CoreDDM_SetValue(dm, ctx_->printerData, DDMID_ACCOUNT_MODE, DDMT_BYTE, &zero), DDM_OK);
  ASSERT_EQ(CoreDDM_SetValue(dm, ctx_->printerData, DDMID_ACCOUNT_ASK, DDMT_BYTE, &one), DDM_OK);
  JobInfo ji{};
  PageCtrl pc{};
  // The temporary folder, which the graphics DLL would accept: untouched.
  LPCWSTR p = inTemp.c_str();
  // A string setting is passed as the address of the string pointer, which is why `p` is a
  // variable of its own and is pointed at the other file later.
  ASSERT_EQ(CoreDDM_SetValue(dm, ctx_->printerData, DDMID_ACCOUNT_FILE, DDMT_STRING, &p), DDM_OK);
  // A refused file does not fail the session; the job goes on without the account data.
  ASSERT_TRUE(session(ji, pc));
  EXPECT_NE(GetFileAttributesW(inTemp.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(jobset::plain(dm, ctx_->printerData, DDMID_ACCOUNT_SET), 0);
  // The accounting folder: read, deleted, its fields in the job's printer data.
  p = own.c_str();
  ASSERT_EQ(CoreDDM_SetValue(dm, ctx_->printerData, DDMID_ACCOUNT_FILE, DDMT_STRING, &p), DDM_OK);
  // The file is looked for again at each session, so the refusal in the first one does not stick.
  ASSERT_TRUE(session(ji, pc));
  EXPECT_EQ(GetFileAttributesW(own.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(jobset::plain(dm, ctx_->printerData, DDMID_ACCOUNT_SET), 1);
  auto t = (LPCWSTR)ctl_GetDDMValue(dm, ctx_->printerData, DDMID_ACCOUNT_FIELD_2, DDMT_STRING);
  ASSERT_NE(t, nullptr);
  // The field may start at an odd offset of the printer data: copy it out.
  std::u16string field;
  for (const BYTE* q = (const BYTE*)t;; q += 2) {
    char16_t c;
    memcpy(&c, q, 2);
    if (!c) break;
    field.push_back(c);
  }
  // The second line of the file, without its leading "0" line, arrives as field 2.
  EXPECT_EQ(field, u"U77");
  // The refused file is still there, so the test removes it itself; the accepted one was deleted
  // by the session.
  DeleteFileW(inTemp.c_str());
  // The resource code lets go of the module before the library is unloaded.
  resource_finishToUse();
  FreeLibrary(dll);
}

TEST_F(Header, AFormRegistrationJobGetsTheStreamHeaderBeforeItsFirstComment) {
  open();
  const BYTE form = 1;
  // The setting goes into the context's own DEVMODE, not the job's copy, and before the time mark,
  // which is the only thing fed after the job start.
  ASSERT_EQ(CoreDDM_SetValue(ctx_->devmode, ctx_->printerData, DDMID_FORM_REGISTRATION, DDMT_BYTE, &form),
            DDM_OK);
  spltest::Stream s;
  xl_ic_timeout(s.w(), XLIC_TM_JOBSTART);
  ASSERT_TRUE(feed(s));
  const std::string all = printed();
  // Position 0 means that nothing, not even a PJL line, comes before the stream header.
  ASSERT_EQ(all.find(") HP-PCL XL;2;1;RARIV2-"), 0u) << all;
  const size_t line = all.find('\n');
  ASSERT_NE(line, std::string::npos);
  // The reader starts behind the text line in the state before a session, since no BeginSession
  // was sent. The one operator it finds is 0x47, Comment.
  pxl::Result r = pxl::decodeFragment(Bytes(all.begin() + (long)line + 1, all.end()), pxl::Start::Session);
  ASSERT_TRUE(r.ok) << r.describe();
  ASSERT_EQ(r.job.tags(), std::vector<uint8_t>{0x47});
}

// ---- Through the spooler hooks -----------------------------------------------------------

class HeaderModels : public spltest::SplMachine {};

TEST_F(HeaderModels, EverySampleModelGetsHeaderStreamHeaderAndTrailer) {
  struct Model {
    const char* file;
    const char16_t* name;
  } models[] = {{"ombrc35.ddd", u"C35"}, {"ombrm28.ddd", u"M28"}};
  plat_SetClock(1700000000, 0);
  for (const Model& m : models) {
    SCOPED_TRACE(m.file);
    std::string printer(m.name, m.name + std::char_traits<char16_t>::length(m.name));
    // The base fixture has already installed C35; the other model needs its printer set up here,
    // with its companion data file and the string DLL.
    if (printer != "C35") {
      const std::string share = ombrtest::buildDir() + "/share/";
      const std::string file = share + m.file, companion = share + "ombrm28x.ddd",
                        strings = share + "ombrstr.dll";
      // The list ends with a null pointer and borrows the strings above, which therefore have to
      // live until plat_InstallPrinter returns.
      const char* copies[] = {file.c_str(), companion.c_str(), strings.c_str(), nullptr};
      PlatPrinterSetup s{};
      s.name = printer.c_str();
      s.driverVersion = 2;
      s.dataFile = m.file;
      s.copyFiles = copies;
      s.installDeliverables = TRUE;
      const std::string build = ombrtest::buildDir();
      s.buildDir = build.c_str();
      ASSERT_TRUE(plat_InstallPrinter(&s));
    }
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)m.name, &h, &all));
    CdddHandle* dd = cddd_Open(h);
    ASSERT_NE(dd, nullptr);
    Bytes devmode(YNLDEVMODE_SIZE, 0);
    std::vector<BYTE> pd(PD_BLOCK_SIZE);
    // Each model gets its own default DEVMODE, since the one in the fixture belongs to C35.
    ASSERT_EQ(cdm_SetDefaultDevmode(dd, devmode.data(), pd.data(), m.name), 1);
    cddd_Close(dd);
    ClosePrinter(h);

    ombrtest::SplHost host(m.name);
    ASSERT_TRUE(host.ok()) << host.error();
    HANDLE job = host.startDoc();
    ASSERT_NE(job, nullptr);
    // The DEVMODE arrives before the first page hook takes its snapshot; the
    // next write returns only once the parser has taken it.
    spltest::Stream s;
    spltest::jobStart(s);
    xl_ic_setdevmode(s.w(), devmode.data());
    s.take();
    EXPECT_TRUE(host.write(job, s.bytes.data(), (DWORD)s.bytes.size()));
    // An empty stamp pair serves as the second write: it makes the first one complete without
    // adding a page.
    spltest::Stream s2;
    xl_ic_beginstamp(s2.w());
    xl_ic_endstamp(s2.w());
    s2.take();
    EXPECT_TRUE(host.write(job, s2.bytes.data(), (DWORD)s2.bytes.size()));
    EXPECT_TRUE(host.hooks().startPage(job));
    spltest::Stream s3;
    spltest::sessionStart(s3, devmode);
    spltest::page(s3);
    spltest::jobEnd(s3);
    EXPECT_TRUE(host.write(job, s3.bytes.data(), (DWORD)s3.bytes.size()));
    EXPECT_TRUE(host.hooks().endPage(job));
    EXPECT_TRUE(host.hooks().endDoc(job));
    host.close(job);
    // The job is read only after endDoc and close, when the trailer has been written.
    const Bytes raw = host.lastJob();
    pxl::Result r = pxl::decode(raw);
    ASSERT_TRUE(r.ok) << r.describe();
    ASSERT_FALSE(r.job.lines.empty());
    // Header lines in front of the session, trailer lines behind it.
    size_t before = 0, after = 0;
    // A line with no operator in front of it belongs to the header; any other counts as trailer.
    for (const pxl::TextLine& l : r.job.lines) (l.beforeOperator == 0 ? before : after)++;
    EXPECT_GT(before, 0u);
    EXPECT_GT(after, 0u);
    const std::string t = text(raw);
    EXPECT_NE(t.find(") HP-PCL XL;2;1;RARIV2-"), std::string::npos);
    EXPECT_NE(t.find(",KWT2DRV-2.4.3.7\n"), std::string::npos);
    EXPECT_EQ(r.job.all(0x41).size(), 1u);
    // The first operator has to be BeginSession, so none of the private commands or stamps sent
    // earlier left an operator ahead of it.
    EXPECT_EQ(r.job.tags().front(), 0x41);
  }
  plat_UseRealClock();
}

}  // namespace
