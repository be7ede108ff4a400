// Job start and end output on the colour model (PJL dialect), written into a
// spooler job and read back with the strict PCL XL reader.
#include "job/job_startend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "job/job_ctrl.h"
#include "job/job_output_sink.h"
#include "job/job_settings.h"
#include "job/kovlcmnt.h"
#include "job_fixture.h"
#include "jobdata.h"
#include "pxl_decoder.h"
#include "settings/setting_ids.h"

namespace jobtest {
namespace {

// Drives the writers of job start, time marks, header and tail through the sink into a spooler
// job, then compares the job's bytes as text or as decoded PCL XL operators. The usual path is
// openSink, the calls under test, then closeAndRead, which closes the sink before it fetches the
// bytes. State passes between the calls through job_, above all its two devmodes and the jobInfo,
// layoutInfo and pageCtrl records. The constants are the operator tags and attribute ids looked up
// in the decoded stream. The last test leaves out openSink and goes through job control instead.
constexpr uint8_t kBeginSession = 0x41, kEndSession = 0x42, kComment = 0x47, kOpenDataSource = 0x48,
                  kCloseDataSource = 0x49;
constexpr uint16_t kCommentData = 0x81, kDataOrg = 0x82, kMeasure = 0x86, kSourceType = 0x88,
                   kUnitsPerMeasure = 0x89, kErrorReport = 0x8F;

class JobStartEnd : public SpoolerJobTest {
 protected:
  void SetUp() override {
    SpoolerJobTest::SetUp();
    apply(basePreset());
    prepare(job_);
    openSpoolerJob(u"C35", u"Report");
  }
  // The sink open on the spooler job, the records as at the first page.
  void openSink() {
    job_.jobInfo.pdlVersion = 0x02010000;
    job_.jobInfo.pjlDialect = 1;
    job_.layoutInfo.resolutionX = 600;
    job_.layoutInfo.resolutionY = 600;
    lstrcpyW(job_.jobInfo.documentName, u"Report");
    // An unset version gets the default, while a version applied by the test beforehand is kept.
    // The copy into jobDevmode comes afterwards because it has to include that setting.
    if (jobset::plain(job_.devmode, job_.printerData, DDMID_PDL_VERSION) == 0)
      apply({{DDMID_PDL_VERSION, 0x02010000}});
    std::memcpy(job_.jobDevmode, job_.devmode, sizeof job_.jobDevmode);
    ASSERT_EQ(jobOutput_enable(&job_), 0);
    ASSERT_EQ(jobOutput_open(&job_, spool_, nullptr, u"Report", 0), 0);
  }
  // Returns everything the newest job on C35 holds, not just what was written since the last
  // close, so a test that opens the sink twice must skip the earlier bytes itself. Without a job
  // the result is empty and the caller's comparison fails.
  std::vector<uint8_t> closeAndRead() {
    EXPECT_EQ(jobOutput_close(&job_, TRUE), 0);
    auto jobs = plat_GetJobs("C35");
    return jobs.empty() ? std::vector<uint8_t>{} : jobs.back().data;
  }
  static std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
  static std::vector<std::string> names(const pxl::Job& job) {
    std::vector<std::string> v;
    for (const auto& op : job.ops) v.push_back(op.name);
    return v;
  }
  // A comment operator without its data attribute gives an empty string, so the comparison fails
  // instead of a null pointer being followed.
  static std::string commentOf(const pxl::Operator& op) {
    const pxl::Attribute* a = op.find(kCommentData);
    return a ? a->value.text() : std::string();
  }
};

TEST_F(JobStartEnd, StreamHeaderCarriesTheClampedVersionAndWindowsInHex) {
  // The first two versions both print 0.0.0 and the last two both print 1.0.0, which is the
  // clamping at either end. Windows 10.0 prints as a.0. Since openSink gives jobInfo.pdlVersion
  // the same value in each pass, the difference has to come from the applied setting.
  struct Case {
    DWORD version, major, minor;
    const char* line;
  } cases[] = {
      {0x01000000, 5, 1, ") HP-PCL XL;2;1;RARIV2-0.0.0,WINNT-5.1,KWT2DRV-2.4.3.7\n"},
      {0x02000000, 5, 0, ") HP-PCL XL;2;1;RARIV2-0.0.0,WINNT-5.0,KWT2DRV-2.4.3.7\n"},
      {0x02010000, 5, 1, ") HP-PCL XL;2;1;RARIV2-1.0.0,WINNT-5.1,KWT2DRV-2.4.3.7\n"},
      {0x02020000, 10, 0, ") HP-PCL XL;2;1;RARIV2-1.0.0,WINNT-a.0,KWT2DRV-2.4.3.7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each pass needs a job of its own, because the job's text is compared whole and a header left
    // by the previous pass would spoil the match.
    plat_ClearJobs();
    ClosePrinter(spool_);
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &spool_, nullptr));
    DOC_INFO_1W doc{(LPWSTR)u"Report", nullptr, (LPWSTR)u"RAW"};
    ASSERT_NE(StartDocPrinterW(spool_, 1, (LPBYTE)&doc), 0u);
    apply({{DDMID_PDL_VERSION, c.version}});
    plat_SetVersion(c.major, c.minor, 2600, 0);
    openSink();
    ASSERT_EQ(_ctl2k_ynlInit(&job_), 0);
    EXPECT_EQ(text(closeAndRead()), c.line);
  }
}

TEST_F(JobStartEnd, SessionAndJobStartComment) {
  plat_SetClock(1138712709, 0);  // 2006-01-31 13:05:09
  apply({{1336, 1}});
  openSink();
  ASSERT_EQ(_ctl2k_ynlInit(&job_), 0);
  ASSERT_EQ(_spoolout_startjob(&job_), 0);
  ASSERT_EQ(_output_sendJobStartComment(&job_), 0);
  ASSERT_EQ(_spoolout_endjob(&job_), 0);
  pxl::Result r = pxl::decode(closeAndRead());
  ASSERT_TRUE(r.ok) << r.describe();
  // _spoolout_startjob writes the first two operators and _spoolout_endjob the last two, so the
  // start comment must be sent between them to lie inside the data source.
  ASSERT_EQ(r.job.tags(),
            (std::vector<uint8_t>{kBeginSession, kOpenDataSource, kComment, kCloseDataSource, kEndSession}));
  const pxl::Operator& begin = r.job.ops[0];
  // Both components come from layoutInfo.resolutionX and resolutionY, which openSink sets to 600.
  EXPECT_EQ(begin.num(kUnitsPerMeasure, 0), 600);
  EXPECT_EQ(begin.num(kUnitsPerMeasure, 1), 600);
  EXPECT_EQ(begin.num(kMeasure), 0);
  EXPECT_EQ(begin.num(kErrorReport), 3);
  EXPECT_EQ(r.job.ops[1].num(kSourceType), 0);
  EXPECT_EQ(r.job.ops[1].num(kDataOrg), 1);
  EXPECT_EQ(commentOf(r.job.ops[2]), "\"[2006,01/31,13:05:09][Report][LPT1:]\"");
}

TEST_F(JobStartEnd, TimeMarksCountFromTheBaseAndRefuseUnknownCodes) {
  plat_SetClock(1138712709, 0);
  openSink();
  ASSERT_EQ(_ctl2k_ynlInit(&job_), 0);
  ASSERT_EQ(_spoolout_startjob(&job_), 0);
  ASSERT_EQ(_timestamp_init(&job_), 0);
  // Time marks count from the moment of _timestamp_init. The clock stands still after this step,
  // so codes 3 and 8 both show 250ms.
  plat_AdvanceClockMs(250);
  ASSERT_EQ(_timestamp_show(&job_, 3), 0);
  EXPECT_EQ(_timestamp_show(&job_, 5), -1);
  EXPECT_EQ(_timestamp_show(&job_, 9), -1);
  EXPECT_EQ(_timestamp_show(&job_, 0), -1);
  ASSERT_EQ(_timestamp_show(&job_, 8), 0);
  ASSERT_EQ(_spoolout_endjob(&job_), 0);
  pxl::Result r = pxl::decode(closeAndRead());
  ASSERT_TRUE(r.ok) << r.describe();
  auto comments = r.job.all(kComment);
  // Five calls leave two comments: codes 5, 9 and 0 return -1 and write nothing.
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(commentOf(*comments[0]), "\"[250ms]EndPage of Logical\"");
  EXPECT_EQ(commentOf(*comments[1]), "\"[250ms]skip backface of duplex\"");
}

TEST_F(JobStartEnd, FormRegistrationWritesOnlyTheStreamHeader) {
  openSink();
  job_.jobInfo.formRegistration = 1;
  ASSERT_EQ(_sendJobHeader(&job_, 0), 0);
  EXPECT_EQ(text(closeAndRead()), ") HP-PCL XL;2;1;RARIV2-1.0.0,WINNT-5.1,KWT2DRV-2.4.3.7\n");
  // The sink can be opened again after a close, and the footer then lands in the same spooler job,
  // behind the header.
  ASSERT_EQ(jobOutput_open(&job_, spool_, nullptr, u"Report", 0), 0);
  ASSERT_EQ(kovlcmnt_initKOVLComment(&job_), 0);
  ASSERT_EQ(_sendJobFooter(&job_), 0);
  // The second read returns header and footer together, so the known length of the header line is
  // cut off the front.
  std::string end =
      text(closeAndRead()).substr(std::strlen(") HP-PCL XL;2;1;RARIV2-1.0.0,WINNT-5.1,KWT2DRV-2.4.3.7\n"));
  EXPECT_NE(end.find("]EndJob\""), std::string::npos);  // the time mark only
  EXPECT_EQ(end.find("@PJL"), std::string::npos);
  // 0x42 is also the letter B, so a time mark with a capital B in its text would fail this check
  // too.
  EXPECT_EQ(end.find('\x42'), std::string::npos);  // no EndSession
}

TEST_F(JobStartEnd, TheSystemAccountTakesTheWinlogonDefaultUser) {
  // Room for 64 characters and the terminator.
  WCHAR owner[65];
  EXPECT_EQ(kovlinfo_getJobOwner(job_.kovlJobInfo, spool_, owner), 0);
  EXPECT_EQ(std::u16string(owner), u"user");
  plat_SetUser("SYSTEM");
  // Without the Winlogon value the system account gives -1 and an emptied buffer, so the "user"
  // from the call before does not linger.
  EXPECT_EQ(kovlinfo_getJobOwner(job_.kovlJobInfo, spool_, owner), -1);
  EXPECT_EQ(owner[0], 0);
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", &key),
      ERROR_SUCCESS);
  // The name is longer than the buffer, and its different first letter shows that the cut removes
  // the end of the name, not its start.
  std::u16string name(70, u'n');
  name[0] = u'A';
  ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, (const BYTE*)name.c_str(),
                           (DWORD)((name.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(kovlinfo_getJobOwner(job_.kovlJobInfo, spool_, owner), 0);
  EXPECT_EQ(std::u16string(owner), name.substr(0, 64));  // cut to 64 characters
  // Filled with 9 so that the zero expected in the second element must have been written by the
  // call.
  DWORD info[2] = {9, 9};
  EXPECT_EQ(kovlinfo_initInfo(info, spool_, 42), 0);
  EXPECT_EQ(info[0], 42u);
  EXPECT_EQ(info[1], 0u);
}

TEST_F(JobStartEnd, BktpPlaceholderTakesTheSheetSideCount) {
  // Ten booklet pages at two a side need 5 sides, which whole two-sided sheets raise to 6; nine
  // pages come to 6 as well. With TRUE the ten pages stay at 5.
  EXPECT_EQ(booklet_getNumOfPaperSurfaces(0, 9, FALSE), 6);  // 10 pages
  EXPECT_EQ(booklet_getNumOfPaperSurfaces(0, 8, FALSE), 6);  // 9 pages
  EXPECT_EQ(booklet_getNumOfPaperSurfaces(0, 9, TRUE), 5);
  // The placeholder is 38 blanks at offset 14, behind the 12 characters and the line end of the
  // first command.
  std::string header = "@PJL SET X=1\r\n" + std::string(38, ' ') + "\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
  std::string patched = header;
  ASSERT_EQ(kovl_overwriteKOVLCommandsBKTP(ddd_->pPrimary, ddd_->pCompanion, 6, 14, patched.data()), 1);
  // The inserted command has 26 characters, so 12 blanks remain. The header keeps its length and
  // the lines behind it do not move.
  EXPECT_EQ(patched, "@PJL SET X=1\r\n@PJL SET JOBATTR=\"@BKTP=6\"" + std::string(38 - 26, ' ') +
                         "\r\n@PJL ENTER LANGUAGE=PCLXL\r\n");
  patched = header;
  // Offset 0 returns 1 as well, so that result does not prove that anything was replaced.
  ASSERT_EQ(kovl_overwriteKOVLCommandsBKTP(ddd_->pPrimary, ddd_->pCompanion, 6, 0, patched.data()), 1);
  EXPECT_EQ(patched, header);  // no placeholder
}

// A received header block: u32 count, u32 slot size, the sender's two
// addresses, the slots (length and text), the offsets.
std::vector<BYTE> block(const std::vector<std::string>& slots, DWORD slotSize,
                        const std::vector<DWORD>& bktp) {
  // The fixed part takes 16 bytes. Two slots of 68 bytes and two offsets make 16 + 136 + 8 = 160
  // bytes, with the offsets starting at 152.
  std::vector<BYTE> b(16 + slots.size() * slotSize + bktp.size() * 4, 0);
  DWORD count = (DWORD)slots.size();
  std::memcpy(b.data(), &count, 4);
  std::memcpy(b.data() + 4, &slotSize, 4);
  const DWORD sender[2] = {0x00401000, 0x00402000};
  std::memcpy(b.data() + 8, sender, 8);
  size_t at = 16;
  for (const std::string& s : slots) {
    DWORD len = (DWORD)s.size();
    std::memcpy(b.data() + at, &len, 4);
    // The text is cut to the slot while the length field keeps the full size, so an overlong
    // string would produce a block whose length runs past its slot.
    std::memcpy(b.data() + at + 4, s.data(), std::min<size_t>(s.size(), slotSize - 4));
    at += slotSize;
  }
  for (DWORD o : bktp) {
    std::memcpy(b.data() + at, &o, 4);
    at += 4;
  }
  return b;
}

TEST_F(JobStartEnd, AReceivedHeaderIsCheckedBeforeUseAndPatchedWhenDeferred) {
  // The blanks start after 9 + 6 = 15 characters, the offset passed below. The whole text has 55
  // characters and fits the 64 that a 68-byte slot holds behind its length field.
  const std::string slot = "\x1b%-12345X@PJL\r\n" + std::string(38, ' ') + "\r\n";
  auto b = block({slot, "second"}, 68, {15, 0});
  const BYTE* bytes = nullptr;
  DWORD length = 0, offset = 0;
  const DWORD size = (DWORD)b.size();
  EXPECT_EQ(size, (68u + 4) * 2 + 16);
  EXPECT_EQ(jclHeader_checkBlock(b.data(), size), size);
  EXPECT_TRUE(jclHeader_getSlot(b.data(), size, 0, 25, &bytes, &length, &offset));
  EXPECT_EQ(length, slot.size());
  EXPECT_EQ(offset, 15u);
  EXPECT_EQ(bytes, b.data() + 20);
  // This text has just 6 bytes, and its offset of 0 means there is no placeholder to find room
  // for.
  EXPECT_TRUE(jclHeader_getSlot(b.data(), size, 1, 25, &bytes, &length, &offset));
  EXPECT_EQ(std::string((const char*)bytes, length), "second");
  EXPECT_EQ(bytes, b.data() + 16 + 68 + 4);
  // Each row overwrites one 32-bit field at the given byte offset. Two rows aim at wrap-around:
  // 0x40000000 slots times 72 bytes, and 0xFFFFFFFC plus 4, are both 0 in 32 bits, so a size check
  // in that width would let them pass. Slot size 69 needs 162 of the 160 bytes, length 65 is one
  // more than a slot holds, and offset 60 lies beyond the 55 characters of text.
  struct Bad {
    const char* what;
    size_t at;
    DWORD value;
  } bad[] = {
      {"no slot", 0, 0},
      {"count past the block", 0, 3},
      {"huge count", 0, 0x40000000},
      {"slot size past the block", 4, 69},
      {"slot size below its length field", 4, 3},
      {"huge slot size", 4, 0xFFFFFFFC},
      {"length past the slot", 16, 65},
      {"placeholder past the text", 16 + 2 * 68, 60},  // BKTP offset of slot 0
  };
  for (const Bad& c : bad) {
    auto broken = b;
    std::memcpy(broken.data() + c.at, &c.value, 4);
    EXPECT_FALSE(jclHeader_getSlot(broken.data(), size, 0, 25, &bytes, &length, &offset)) << c.what;
    // The block check also covers the slot contents, as a bad length or placeholder offset gives 0
    // here too. For a good block it returns the size.
    EXPECT_EQ(jclHeader_checkBlock(broken.data(), size), 0u) << c.what;
  }
  EXPECT_FALSE(jclHeader_getSlot(b.data(), size, 2, 0, &bytes, &length, &offset));
  {
    // Count and slot size whose product passes 64 bits.
    auto broken = b;
    const DWORD count = 0xFFFFFFCF, slotSize = 0xFFFFFFFF;
    std::memcpy(broken.data(), &count, 4);
    std::memcpy(broken.data() + 4, &slotSize, 4);
    EXPECT_FALSE(jclHeader_getSlot(broken.data(), size, 0, 0, &bytes, &length, &offset));
    EXPECT_EQ(jclHeader_checkBlock(broken.data(), size), 0u);
  }
  // 15 bytes cannot hold the fixed part of 16, and a block one byte short cuts into the last
  // offset.
  EXPECT_FALSE(jclHeader_getSlot(b.data(), 15, 0, 0, &bytes, &length, &offset));
  EXPECT_EQ(jclHeader_checkBlock(b.data(), size - 1), 0u);

  // A copy keeps its own pointers; the sender's addresses stay as they came.
  JclHeaderCopy* copy = jclHeader_makeCopy(b.data(), size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->size, size);
  // Slots follow the fixed part and the offsets follow both slots, at 152. Both pointers lead into
  // the copy's own bytes, so the copy does not depend on the received buffer.
  EXPECT_EQ(copy->slots, copy->bytes + 16);
  EXPECT_EQ(copy->offsets, copy->bytes + 16 + 2 * 68);
  EXPECT_EQ(0, std::memcmp(copy->bytes, b.data(), size));
  GlobalFree(copy);

  // Deferred header of a 10-page booklet: the count replaces the placeholder.
  openSink();
  job_.jobInfo.headerDeferred = 1;
  job_.pageCtrl.storedPageCount = 10;
  auto one = block({slot}, 68, {15});
  job_.jclHeader = jclHeader_makeCopy(one.data(), (DWORD)one.size());
  ASSERT_NE(job_.jclHeader, nullptr);
  ASSERT_EQ(_ctl2k_sendKovl(&job_, KOVL_HEAD, 0), 0);
  GlobalFree(job_.jclHeader);
  // The test has freed the copy itself, so the pointer is cleared to keep job_ from holding a
  // freed block.
  job_.jclHeader = nullptr;
  EXPECT_EQ(text(closeAndRead()),
            "\x1b%-12345X@PJL\r\n@PJL SET JOBATTR=\"@BKTP=6\"" + std::string(12, ' ') + "\r\n");
}

TEST_F(JobStartEnd, AForeignFileNamedAsTheAccountingFileIsLeftUntouched) {
  openSink();
  apply({{DDMID_ACCOUNT_MODE, 0}, {5164, 1}});
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  // Each path misses the hand-over pattern in some way: another name, the right name in the wrong
  // folder, or another extension. The file must then survive and setting 5165 stay 0.
  const char16_t* foreign[] = {u"C:\\Data\\report.doc", u"C:\\Data\\QMA1.tmp",
                               u"C:\\Windows\\Temp\\QMA1.txt"};
  for (const char16_t* path : foreign) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    // 24 bytes are the 12 UTF-16 characters without a terminator.
    WriteFile(h, u"1\nuser\nacct\n", 24, &n, nullptr);
    CloseHandle(h);
    // A string setting is passed as the address of a pointer, hence the named variable.
    LPCWSTR p = path;
    ASSERT_EQ(CoreDDM_SetValue(job_.jobDevmode, job_.printerData, 1821, DDMT_STRING, &p), DDM_OK);
    EXPECT_EQ(_ctl2k_readAccountingFile(&job_), 0);
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(jobset::plain(job_.jobDevmode, job_.printerData, 5165), 0);
  }
  // The hand-over file itself: read once, deleted, its fields in the printer data.
  WCHAR tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  // Accepted with a lower-case prefix and an upper-case extension, directly in the temporary
  // folder.
  std::u16string own = std::u16string(tmp) + u"qma1F.TMP";
  HANDLE h = CreateFileW(own.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // One field per line. The five lines after the first land, in order, in settings 5174, 5175,
  // 5176, 5184 and 5185.
  const std::u16string content = u"0\nU123\nP1\nA9\nAP\nX\n";
  DWORD n = 0;
  WriteFile(h, content.data(), (DWORD)(content.size() * 2), &n, nullptr);
  CloseHandle(h);
  LPCWSTR p = own.c_str();
  ASSERT_EQ(CoreDDM_SetValue(job_.jobDevmode, job_.printerData, 1821, DDMT_STRING, &p), DDM_OK);
  EXPECT_EQ(_ctl2k_readAccountingFile(&job_), 1);
  EXPECT_EQ(GetFileAttributesW(own.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(jobset::plain(job_.jobDevmode, job_.printerData, 5165), 1);
  EXPECT_EQ(jobset::plain(job_.jobDevmode, job_.printerData, 5183), 0);
  auto str = [&](WORD id) {
    auto t = (LPCWSTR)ctl_GetDDMValue(job_.jobDevmode, job_.printerData, id, DDMT_STRING);
    return t ? std::u16string(t) : std::u16string(u"<none>");
  };
  EXPECT_EQ(str(5174), u"U123");
  EXPECT_EQ(str(5175), u"P1");
  EXPECT_EQ(str(5176), u"A9");
  EXPECT_EQ(str(5184), u"AP");
  EXPECT_EQ(str(5185), u"X");
  EXPECT_EQ(_ctl2k_readAccountingFile(&job_), 0);  // gone: nothing more to read
}

TEST_F(JobStartEnd, ThePjlTailCarriesTheWholeCommentPieceByPiece) {
  openSink();
  ASSERT_EQ(kovlcmnt_initKOVLComment(&job_), 0);
  job_.pageCtrl.pageKind = 2;
  job_.layoutInfo.outputPaper.paperId = 9;
  job_.layoutInfo.outputPaper.width = 2100;
  job_.layoutInfo.outputPaper.length = 2970;
  // A page line has at least 49 characters with its prefix, so 40 of them make 1960 bytes or more,
  // and the tail has to fetch at least four pieces of up to 513 bytes.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(kovlcmnt_setPageInfo(&job_), 0);
  kovlcmnt_setJobInfo(&job_);
  ASSERT_EQ(_ctl2k_sendKovl(&job_, KOVL_TAIL, 0), 0);
  std::string all = text(closeAndRead());
  EXPECT_EQ(all.find("\x1b%-12345X"), 0u);
  size_t begin = all.find("@PJL COMMENT QMJOBINFO BEGIN");
  size_t end = all.find("@PJL COMMENT QMJOBINFO END\n");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_GT(end - begin, 513u);  // more than one piece
  size_t pages = 0;
  for (size_t at = all.find("PAGEINFO=SIZE[210.0X297.0]"); at != std::string::npos;
       at = all.find("PAGEINFO=SIZE[210.0X297.0]", at + 1))
    ++pages;
  // A page line lost, doubled or broken where two pieces meet would change this count.
  EXPECT_EQ(pages, 40u);
  EXPECT_NE(all.find("@PJL EOJ", end), std::string::npos);
}

// Job control driven through its entry points: a whole RAW job.
TEST_F(JobStartEnd, AWholeJobThroughJobControl) {
  // The sink is not prepared here; job control has to bring it up. SetUp has already started the
  // document on spool_, and the single job found below shows that no second one is started.
  ASSERT_EQ(jobCtrl_Enable(&job_, spool_), 0);
  ASSERT_EQ(jobCtrl_StartDoc(&job_, u"Report", nullptr), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(jobCtrl_StartPage(&job_), 0);
    ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
  }
  ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  auto jobs = plat_GetJobs("C35");
  ASSERT_EQ(jobs.size(), 1u);
  pxl::Result r = pxl::decode(jobs[0].data);
  ASSERT_TRUE(r.ok) << r.describe() << "\n" << pxl::listing(r.job);
  auto n = names(r.job);
  // Guards the indexing below, which reads the second entry and the last but one.
  ASSERT_GE(n.size(), 5u);
  EXPECT_EQ(n.front(), "BeginSession");
  EXPECT_EQ(n[1], "OpenDataSource");
  EXPECT_EQ(n[n.size() - 2], "CloseDataSource");
  EXPECT_EQ(n.back(), "EndSession");
  auto comments = r.job.all(kComment);
  ASSERT_FALSE(comments.empty());
  EXPECT_NE(commentOf(*comments.front()).find("[Report]"), std::string::npos);
  EXPECT_NE(commentOf(*comments.back()).find("]EndJob\""), std::string::npos);
  // The job-control header before, the job-information comment and the
  // end-of-job lines after.
  std::string all = text(jobs[0].data);
  size_t stream = all.find(") HP-PCL XL;2;1;RARIV2-");
  ASSERT_NE(stream, std::string::npos);
  EXPECT_EQ(all.find("\x1b%-12345X"), 0u);
  EXPECT_LT(all.find("@PJL"), stream);
  size_t info = all.find("@PJL COMMENT QMJOBINFO BEGIN");
  ASSERT_NE(info, std::string::npos);
  EXPECT_GT(info, stream);
  // The two pages started and ended above give this 2.
  EXPECT_NE(all.find("@PJL COMMENT QMJOBINFO LOGICALPAGES=2", info), std::string::npos);
  EXPECT_NE(all.find("@PJL COMMENT QMJOBINFO END", info), std::string::npos);
  // The universal exit ends the PCL XL data before the comment.
  size_t exitAt = all.rfind("\x1b%-12345X");
  EXPECT_GT(exitAt, stream);
  EXPECT_LT(exitAt, info);
  EXPECT_NE(all.find("@PJL EOJ", info), std::string::npos);
}

}  // namespace
}  // namespace jobtest
