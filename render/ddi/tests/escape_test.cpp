// The escapes of the graphics DLL through the driver host: the standard
// answers, the size checks of every private escape, the batch rule on a
// real job, the page information of a stamped job, and a received
// job-header block that begins the job's bytes.
#include "ddi/escape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ddi/pdev.h"
#include "host_fixture.h"
#include "job/job_ctrl.h"
#include "job/job_startend.h"
#include "printerdata/printerdata.h"
#include "pxl_decoder.h"

namespace {

typedef ULONG (*EscapeFn)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
constexpr ULONG kFail = (ULONG)-1;

// The document-handling library the colour model's job header asks for
// (it comes with the device, not with this driver): fixed answers.
BOOL WINAPI docNup(WORD code, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@NLPP=%u", code);
  return TRUE;
}
BOOL WINAPI docHost(char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@HOAD=127.0.0.1");
  return TRUE;
}
BOOL WINAPI docOwnerEx(WORD kind, WORD, WORD, char* out, WORD* size, DWORD, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}

class Escape : public dditest::HostTest {
 protected:
  void open(const std::string& model = "c35") {
    static const PlatFakeExport exports[] = {
        {"GVGetKOVLStringOfNup", (void*)docNup},
        {"GVGetKOVLStringOfHostAddress", (void*)docHost},
        {"GVGetKOVLStringOfJobOwnerStringFromUserHostNameEx", (void*)docOwnerEx},
    };
    plat_RegisterFakeModule("ombrdoc.dll", exports, sizeof exports / sizeof exports[0]);
    load(model);
    dev_ = drvhost_EnableDevice(host_, dm_.data(), name_.data());
    ASSERT_NE(dev_, nullptr) << GetLastError();
    esc_ = drvhost_Get<EscapeFn>(host_, INDEX_DrvEscape);
    ASSERT_NE(esc_, nullptr);
  }
  void TearDown() override {
    if (dev_) drvhost_DisableDevice(host_, dev_);
    dev_ = nullptr;
    HostTest::TearDown();
  }
  PDEV* pdev() { return (PDEV*)dev_->dhpdev; }
  ULONG escape(ULONG e, ULONG cjIn, const void* in, ULONG cjOut = 0, void* out = nullptr) {
    SURFOBJ* so = EngLockSurface(dev_->hsurf);
    ULONG r = esc_(so, e, cjIn, (PVOID)in, cjOut, out);
    EngUnlockSurface(so);
    return r;
  }
  ULONG query(WORD which) {
    DWORD asked = which;
    return escape(ESC_QUERYESCSUPPORT, sizeof asked, &asked);
  }
  ULONG status(WORD s) { return escape(ESC_SETSTATUS, sizeof s, &s); }
  std::vector<PlatJob> jobs() { return plat_GetJobs(name_ == u"C35" ? "C35" : "M28"); }

  DrvHostDevice* dev_ = nullptr;
  EscapeFn esc_ = nullptr;
};

// A JCLHeader block of the given slots.
std::vector<BYTE> jclBlock(const std::vector<std::string>& slots, DWORD slotSize) {
  const DWORD count = (DWORD)slots.size();
  std::vector<BYTE> b(16 + count * (slotSize + 4), 0);
  std::memcpy(b.data(), &count, 4);
  std::memcpy(b.data() + 4, &slotSize, 4);
  const DWORD sender[2] = {0x12340010, 0x12340010 + count * slotSize};
  std::memcpy(b.data() + 8, sender, 8);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD len = (DWORD)slots[i].size();
    std::memcpy(b.data() + 16 + i * slotSize, &len, 4);
    std::memcpy(b.data() + 16 + i * slotSize + 4, slots[i].data(), len);
  }
  return b;
}

TEST_F(Escape, QuerySupportAndStandardEscapes) {
  open();
  EXPECT_EQ(query(ESC_SETCOPYCOUNT), 9999u);
  EXPECT_EQ(query(ESC_GETTECHNOLOGY), 4209u);
  EXPECT_EQ(query(0x5022), 0u);
  for (ULONG e : {0x5001u, 0x5002u, 0x500Bu, 0x5010u, 0x5025u, 0x502Bu, 0x5100u, 4209u})
    EXPECT_EQ(query((WORD)e), 1u) << e;
  for (ULONG e : {4210u, 4211u, 4212u}) EXPECT_EQ(query((WORD)e), 0u) << e;  // the gate is shut
  EXPECT_EQ(query(0x5200), 0u);
  EXPECT_EQ(escape(ESC_QUERYESCSUPPORT, 0, nullptr), kFail);
  BYTE one = 17;
  EXPECT_EQ(escape(ESC_QUERYESCSUPPORT, 1, &one), kFail);
  EXPECT_EQ(esc_(nullptr, ESC_GETTECHNOLOGY, 0, nullptr, 0, nullptr), kFail);

  // Copies: 0 is one copy, the model's maximum is 999.
  struct {
    DWORD asked, used;
  } copies[] = {{0, 1}, {500, 500}, {2000, 999}};
  for (auto c : copies) {
    DWORD out = 0;
    EXPECT_EQ(escape(ESC_SETCOPYCOUNT, 4, &c.asked, 4, &out), 1u);
    EXPECT_EQ(out, c.used) << c.asked;
    EXPECT_EQ(pdev()->lCopyCount, (LONG)c.used);
  }
  EXPECT_EQ(escape(ESC_SETCOPYCOUNT, 2, &copies[0].asked), kFail);

  char tech[8] = "xxxxxxx";
  EXPECT_EQ(escape(ESC_GETTECHNOLOGY, 0, nullptr, 5, tech), 1u);
  EXPECT_EQ(std::string(tech), "PCL6");
  SetLastError(0);
  char four[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(escape(ESC_GETTECHNOLOGY, 0, nullptr, 4, four), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(four[0], 'x');
  EXPECT_EQ(escape(0x5022, 0, nullptr), 0u);

  // A surface whose PDEV is not one of the DLL's.
  std::vector<BYTE> fake(PDEV_BLOCK_SIZE, 0);
  SURFOBJ so{};
  so.dhpdev = (DHPDEV)fake.data();
  SetLastError(0);
  DWORD n = 1;
  EXPECT_EQ(esc_(&so, ESC_SETCOPYCOUNT, 4, &n, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(Escape, EveryPrivateEscapeChecksItsSizes) {
  open();
  std::vector<BYTE> big(YNLDEVMODE_SIZE + 1, 0);
  struct Case {
    ULONG e;
    ULONG cjIn;
    ULONG cjOut;
    ULONG want;
  } cases[] = {
      {ESC_GETPAGEINFO, 0, 43, kFail},
      {ESC_GETPAGEINFO, 0, 45, kFail},
      {ESC_GETDEVMODE, 0, YNLDEVMODE_SIZE - 1, kFail},
      {ESC_GETDEVMODE, 0, YNLDEVMODE_SIZE + 1, kFail},
      {ESC_SETDEVMODE, YNLDEVMODE_SIZE - 1, 0, kFail},
      {ESC_SETDEVMODE, YNLDEVMODE_SIZE + 1, 0, kFail},
      {ESC_GETHEADERFOOTER, 0, 767, kFail},
      {ESC_SETHEADERFOOTER, 767, 0, kFail},
      {ESC_GETISFAX, 0, 3, 0},
      {ESC_GETPAGENUMBER, 0, 3, kFail},
      {ESC_SETPRINTERDATA, PD_BLOCK_SIZE - 1, 0, kFail},
      {ESC_SETAPPMARGIN, 9, 0, kFail},
      {ESC_SETAPPMARGIN, 11, 0, kFail},
      {ESC_SETDOCNAME, 0, 0, kFail},
      {ESC_SETJCLHEADER, 15, 0, kFail},
      {ESC_GETPESCAPESTATUS, 0, 11, kFail},
      {ESC_SETPESCAPESTATUS, 13, 0, kFail},
      {ESC_QUERY_EMFSPOOL, 0, 8, kFail},
      {ESC_DISABLEFORMFILE, 3, 0, kFail},
      {ESC_SETLETTERFLAG, 3, 0, kFail},
      {ESC_SETPAPEROFFSET, 7, 0, 1},  // nothing happens
  };
  const std::vector<BYTE> before(pdev()->devmode, pdev()->devmode + YNLDEVMODE_SIZE);
  for (const Case& c : cases) {
    std::vector<BYTE> out(c.cjOut + 1, 0xAB);
    EXPECT_EQ(escape(c.e, c.cjIn, big.data(), c.cjOut, c.cjOut ? out.data() : nullptr), c.want)
        << std::hex << c.e << std::dec << " in " << c.cjIn << " out " << c.cjOut;
    EXPECT_EQ(escape(c.e, c.cjIn, nullptr, c.cjOut, nullptr), c.want) << std::hex << c.e;
  }
  EXPECT_EQ(std::vector<BYTE>(pdev()->devmode, pdev()->devmode + YNLDEVMODE_SIZE), before);
  EXPECT_EQ(pdev()->job.jclHeader, nullptr);
  EXPECT_EQ(pdev()->job.headerFooter, nullptr);
  EXPECT_EQ(escape(ESC_SETFAXADDRESSINFO, 8, nullptr), 0u);

  // The letter flag comes as the u16 of the sender or as one byte.
  WORD a4 = 2;
  EXPECT_EQ(escape(ESC_SETLETTERFLAG, 2, &a4), 1u);
  BYTE letter = 1;
  EXPECT_EQ(escape(ESC_SETLETTERFLAG, 1, &letter), 1u);
  EXPECT_EQ(escape(ESC_SETLETTERFLAG, 2, &a4), 1u);

  // The document name: whole characters only, at most 260, terminated.
  std::u16string longName(300, u'n');
  EXPECT_EQ(escape(ESC_SETDOCNAME, (ULONG)(longName.size() * 2), longName.data()), 1u);
  EXPECT_EQ(std::u16string(pdev()->job.jobInfo.documentName), std::u16string(260, u'n'));
  const char16_t odd[] = u"Report";
  EXPECT_EQ(escape(ESC_SETDOCNAME, 7, odd), 1u);
  EXPECT_EQ(std::u16string(pdev()->job.jobInfo.documentName), u"Rep");

  // The escape state goes both ways.
  PEscapeStatus s{1, 1, 2}, got{};
  EXPECT_EQ(escape(ESC_SETPESCAPESTATUS, sizeof s, &s), 1u);
  EXPECT_EQ(escape(ESC_GETPESCAPESTATUS, 0, nullptr, sizeof got, &got), 1u);
  EXPECT_EQ(std::memcmp(&s, &got, sizeof s), 0);
  EXPECT_EQ(query(4211), 1u);  // the gate now reads open

  AppMarginInfo m{9, 46, 47, 48, 49};
  EXPECT_EQ(escape(ESC_SETAPPMARGIN, sizeof m, &m), 1u);
  EXPECT_EQ(pdev()->job.layoutInfo.appMarginPaperId, 9);
  EXPECT_EQ(pdev()->job.layoutInfo.appMargins[3], 49);
}

TEST_F(Escape, TheBatchChangesTheJobOnlyBeforeItsHeader) {
  open();
  std::vector<BYTE> changed(pdev()->devmode, pdev()->devmode + YNLDEVMODE_SIZE);
  changed[YNLDEVMODE_SIZE - 1] ^= 0x5A;
  const std::vector<BYTE> original(pdev()->devmode, pdev()->devmode + YNLDEVMODE_SIZE);
  auto current = [&] { return std::vector<BYTE>(pdev()->devmode, pdev()->devmode + YNLDEVMODE_SIZE); };

  // Before the document: the batch is ignored.
  EXPECT_EQ(status(0), 1u);
  EXPECT_EQ(escape(ESC_SETDEVMODE, YNLDEVMODE_SIZE, changed.data()), 1u);
  EXPECT_EQ(current(), original);
  EXPECT_EQ(status(1), 1u);

  // After the start and before the first page: taken.
  DWORD emf = 7;
  EXPECT_EQ(escape(ESC_QUERY_EMFSPOOL, 0, nullptr, 4, &emf), kFail);  // flag clear, no document
  EXPECT_EQ(escape(ESC_SETSTARTDOCFLAG, 0, nullptr), 1u);
  EXPECT_EQ(escape(ESC_QUERY_EMFSPOOL, 0, nullptr, 4, &emf), 1u);
  EXPECT_EQ(emf, 1u);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev_, u"Report"));
  EXPECT_EQ(escape(ESC_QUERY_EMFSPOOL, 0, nullptr, 4, &emf), 1u);
  EXPECT_EQ(emf, 0u);
  EXPECT_EQ(status(0), 1u);
  EXPECT_EQ(escape(ESC_SETDEVMODE, YNLDEVMODE_SIZE, changed.data()), 1u);
  EXPECT_EQ(status(1), 1u);
  EXPECT_EQ(current(), changed);
  EXPECT_EQ(escape(ESC_SETDEVMODE, YNLDEVMODE_SIZE, original.data()), 1u);

  // After the header: inside a batch nothing changes, outside it does.
  ASSERT_TRUE(drvhost_StartPage(host_, dev_));
  ASSERT_EQ(jobCtrl_informStartDDI(&pdev()->job), 0);  // the first drawing writes the header
  ASSERT_NE(pdev()->job.pageCtrl.state & PAGECTRL_DOC_INFO_SET, 0u);
  EXPECT_EQ(status(0), 1u);
  EXPECT_EQ(escape(ESC_SETDEVMODE, YNLDEVMODE_SIZE, changed.data()), 1u);
  const std::u16string name = u"Other";
  EXPECT_EQ(escape(ESC_SETDOCNAME, (ULONG)(name.size() + 1) * 2, name.c_str()), 1u);
  EXPECT_EQ(current(), original);
  EXPECT_NE(std::u16string(pdev()->job.jobInfo.documentName), name);
  EXPECT_EQ(status(1), 1u);
  EXPECT_EQ(escape(ESC_SETDEVMODE, YNLDEVMODE_SIZE, changed.data()), 1u);
  EXPECT_EQ(current(), changed);
  std::memcpy(pdev()->devmode, original.data(), YNLDEVMODE_SIZE);
  ASSERT_TRUE(drvhost_SendPage(host_, dev_));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev_, 0));
}

TEST_F(Escape, PageInformationOfAStampedJob) {
  open();
  StampPageInfo info{};
  info.sheetStampDue = 7;
  EXPECT_EQ(escape(ESC_GETPAGEINFO, 0, nullptr, sizeof info, &info), 1u);
  EXPECT_EQ(info.sheetStampDue, 0u);  // no page open: all zeros
  EXPECT_EQ(info.documentArea[2], 0.0f);

  ASSERT_TRUE(drvhost_StartDoc(host_, dev_, u"Report"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev_));
  ASSERT_EQ(jobCtrl_informStartDDI(&pdev()->job), 0);
  JobState& job = pdev()->job;
  job.jobInfo.sheetStamp = 1;
  job.jobInfo.pageStamp = 0;
  job.jobInfo.stampOption = 0;
  job.jobInfo.headerFooter = 1;
  job.jobInfo.pagesPerSheet = 4;
  struct Case {
    WORD placed;
    DWORD atEnd;
    DWORD sheetDue;
  } cases[] = {{3, 0, 1}, {2, 0, 0}, {3, 1, 1}, {4, 1, 0}};
  for (const Case& c : cases) {
    job.pageCtrl.logicalOnPhysical = c.placed;
    info = StampPageInfo{};
    EXPECT_EQ(escape(ESC_GETPAGEINFO, 4, &c.atEnd, sizeof info, &info), 1u);
    EXPECT_EQ(info.sheetStampDue, c.sheetDue) << c.placed << " " << c.atEnd;
    EXPECT_EQ(info.headerFooterDue, c.sheetDue) << c.placed << " " << c.atEnd;
    EXPECT_EQ(info.pageStampDue, 0u);
    EXPECT_GT(info.documentArea[2], info.documentArea[0]);
    EXPECT_GT(info.outputArea[3], info.outputArea[1]);
  }
  job.jobInfo.pagesPerSheet = 0;
  EXPECT_EQ(escape(ESC_GETPAGEINFO, 0, nullptr, sizeof info, &info), kFail);
  job.jobInfo.pagesPerSheet = 1;
  job.pageCtrl.logicalOnPhysical = 0;
  job.jobInfo.sheetStamp = 0;
  job.jobInfo.headerFooter = 0;
  ASSERT_TRUE(drvhost_SendPage(host_, dev_));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev_, 0));
}

// The two areas in device pixels at 600 dpi. The forms' imageable edges
// (PS real, 1/18432 inch) become pixels as edge x 600 / 18432, truncated;
// the document area's edges move inward by the page's margins less its
// offsets (dmm, each x 100 x 18432 / 25400 truncated to PS real) when a page
// stamp is due, and the output area's edges are exchanged for a landscape
// sheet. The page stamp is due at a page end (request 0) and never at the
// document end, which any request other than 0 asks for.
TEST_F(Escape, PageInformationAreasInDevicePixels) {
  open();
  ASSERT_TRUE(drvhost_StartDoc(host_, dev_, u"Report"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev_));
  ASSERT_EQ(jobCtrl_informStartDDI(&pdev()->job), 0);
  ASSERT_EQ(DDMS_GetWord(pdev(), 20), 600);
  JobState& job = pdev()->job;
  job.jobInfo.sheetStamp = 0;
  job.jobInfo.pageStamp = 1;
  job.jobInfo.stampOption = 0;
  job.jobInfo.headerFooter = 0;
  job.jobInfo.pagesPerSheet = 1;
  job.pageCtrl.logicalOnPhysical = 0;
  job.layoutInfo.pagesPerSheet = 1;
  // Offsets 42 and 42, margins left 142, right 242, top 92, bottom 192:
  // insets 100, 200, 50 and 150 dmm.
  PaperInfo& in = job.layoutInfo.inputPaper;
  in.offsetLeft = in.offsetTop = 42;
  in.marginLeft = 142;
  in.marginRight = 242;
  in.marginTop = 92;
  in.marginBottom = 192;
  const PrinterForm docForm = pdev()->docForm, outForm = pdev()->outForm;
  PrinterForm& d = pdev()->docForm;
  d.imageableLeft = 3048;      // 99.2 px
  d.imageableTop = 3048;       // 99.2
  d.imageableRight = 149343;   // 4861.4
  d.imageableBottom = 212476;  // 6916.5
  PrinterForm& o = pdev()->outForm;
  o.imageableLeft = 3048;      // 99.2
  o.imageableTop = 6096;       // 198.4
  o.imageableRight = 149343;   // 4861.4
  o.imageableBottom = 209428;  // 6817.3
  struct Case {
    DWORD request, landscape, pageDue;
    float document[4], output[4];
  } cases[] = {
      // No inset at the document end, whatever the request's non-zero value.
      {1, 0, 0, {99, 99, 4861, 6916}, {99, 198, 4861, 6817}},
      {2, 0, 0, {99, 99, 4861, 6916}, {99, 198, 4861, 6817}},
      // Portrait: left 3048 + 7256 (100 dmm), top 3048 + 3628 (50), right
      // 149343 - 14513 (200), bottom 212476 - 10885 (150).
      {0, 0, 1, {335, 217, 4388, 6562}, {99, 198, 4861, 6817}},
      // Landscape: left f - b (150), top c - a (100), right e - b (50),
      // bottom d - a (200); the output sheet turned too.
      {0, 1, 1, {453, 335, 4743, 6444}, {198, 99, 6817, 4861}},
      {1, 1, 0, {99, 99, 4861, 6916}, {198, 99, 6817, 4861}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "request " << c.request << " landscape " << c.landscape);
    job.layoutInfo.documentOrientation = c.landscape;
    job.layoutInfo.orientation = c.landscape;
    StampPageInfo info{};
    ASSERT_EQ(escape(ESC_GETPAGEINFO, 4, &c.request, sizeof info, &info), 1u);
    EXPECT_EQ(info.pageStampDue, c.pageDue);
    EXPECT_EQ(info.sheetStampDue, 0u);
    EXPECT_EQ(info.headerFooterDue, 0u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(info.documentArea[i], c.document[i]) << i;
      EXPECT_EQ(info.outputArea[i], c.output[i]) << i;
    }
  }
  job.layoutInfo.documentOrientation = job.layoutInfo.orientation = 0;
  pdev()->docForm = docForm;
  pdev()->outForm = outForm;
  job.jobInfo.pageStamp = 0;
  ASSERT_TRUE(drvhost_SendPage(host_, dev_));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev_, 0));
}

TEST_F(Escape, HeaderFooterTextsAreKeptWithinTheirFields) {
  open();
  HeaderFooterInfo out{};
  EXPECT_EQ(escape(ESC_GETHEADERFOOTER, 0, nullptr, sizeof out, &out), kFail);  // none received
  HeaderFooterInfo in{};
  in.on = 1;
  for (WCHAR& c : in.userName) c = u'u';  // not terminated
  const std::u16string date = u"2026/12/17";
  std::memcpy(in.date, date.c_str(), (date.size() + 1) * 2);
  EXPECT_EQ(escape(ESC_SETHEADERFOOTER, sizeof in, &in), 1u);
  const auto* held = (const HeaderFooterInfo*)pdev()->job.headerFooter;
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(std::u16string(held->userName), std::u16string(63, u'u'));
  EXPECT_EQ(std::u16string(held->date), date);
  // An empty text keeps the one held.
  HeaderFooterInfo second{};
  const std::u16string owner = u"Owner";
  std::memcpy(second.ownerName, owner.c_str(), (owner.size() + 1) * 2);
  EXPECT_EQ(escape(ESC_SETHEADERFOOTER, sizeof second, &second), 1u);
  EXPECT_EQ(std::u16string(held->date), date);
  EXPECT_EQ(std::u16string(held->ownerName), owner);

  JobInfo& ji = pdev()->job.jobInfo;
  ji.headerFooter = 1;
  const SHORT parts[6] = {1, -1, 2, 3, -1, -1};
  std::memcpy(ji.headerFooterParts, parts, sizeof parts);
  const std::u16string doc = u"Report";
  std::memcpy(ji.documentName, doc.c_str(), (doc.size() + 1) * 2);
  pdev()->job.pageCtrl.printedPage = 4;
  EXPECT_EQ(escape(ESC_GETHEADERFOOTER, 0, nullptr, sizeof out, &out), 1u);
  EXPECT_EQ(out.on, 1u);
  EXPECT_EQ(std::memcmp(out.placement, parts, sizeof parts), 0);
  EXPECT_EQ(std::u16string(out.userName), std::u16string(63, u'u'));
  EXPECT_EQ(out.ownerName[0], 0);  // not printed
  EXPECT_EQ(std::u16string(out.documentName), doc);
  EXPECT_EQ(out.date[0], 0);
  EXPECT_EQ(out.pageNumber, 4);
}

TEST_F(Escape, AReceivedJobHeaderIsCheckedCopiedAndBeginsTheJob) {
  open();
  // Three slots of 100 bytes: the copy's offset table at 16 + 300.
  auto three = jclBlock({"a", "bb", "ccc"}, 100);
  EXPECT_EQ(escape(ESC_SETJCLHEADER, (ULONG)three.size(), three.data()), 1u);
  auto* copy = (const JclHeaderCopy*)pdev()->job.jclHeader;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->size, 16u + 3 * 104);
  EXPECT_EQ(copy->slots, copy->bytes + 16);
  EXPECT_EQ(copy->offsets, copy->bytes + 16 + 300);
  EXPECT_EQ(std::memcmp(copy->bytes + 8, three.data() + 8, 8), 0);  // the sender's numbers, as they came

  // Broken blocks are refused and the one held stays.
  struct Bad {
    const char* what;
    size_t at;
    DWORD value;
  } bad[] = {
      {"no slot", 0, 0},
      {"more slots than sent", 0, 4},
      {"slot size past the input", 4, 0x40000000},
      {"slot size below its length", 4, 3},
      {"text past its slot", 16, 97},
      {"placeholder past its text", 16 + 300, 2},
  };
  for (const Bad& c : bad) {
    auto broken = three;
    std::memcpy(broken.data() + c.at, &c.value, 4);
    EXPECT_EQ(escape(ESC_SETJCLHEADER, (ULONG)broken.size(), broken.data()), kFail) << c.what;
    EXPECT_EQ(pdev()->job.jclHeader, copy) << c.what;
  }
  EXPECT_EQ(escape(ESC_SETJCLHEADER, (ULONG)three.size() - 1, three.data()), kFail);

  // One slot: the job begins with its text.
  const std::string head = "\x1b%-12345X@PJL\r\n@PJL COMMENT SENT HEADER\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
  auto one = jclBlock({head}, 512);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev_, u"Report"));
  EXPECT_EQ(status(0), 1u);
  EXPECT_EQ(escape(ESC_SETJCLHEADER, (ULONG)one.size(), one.data()), 1u);
  EXPECT_EQ(status(1), 1u);
  ASSERT_TRUE(drvhost_StartPage(host_, dev_));
  ASSERT_TRUE(drvhost_SendPage(host_, dev_));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev_, 0));
  auto all = jobs();
  ASSERT_FALSE(all.empty());
  const std::vector<uint8_t>& bytes = all.back().data;
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + (long)head.size()), head);
  pxl::Result r = pxl::decode(bytes);
  EXPECT_TRUE(r.ok) << r.describe();
}

}  // namespace
