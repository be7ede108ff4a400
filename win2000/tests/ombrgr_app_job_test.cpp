// Jobs printed on an application's device context, on both driver
// generations (3: ombrui and ombrgr; 2: ombrui4 and ombrkm4 with ombrsp4 as
// its spooler-side DLL), each read back with the strict PCL XL reader:
// - a job the spooler takes whole ends with success; on Windows 2000/XP a
//   job whose end the spooler refuses fails the application's EndDoc with
//   ERROR_PRINT_CANCELLED, as the NT 4.0 path fails a job whose bytes its
//   spooler-side DLL could not take;
// - a booklet whose job header waits for the page count (a model variant of
//   the colour model whose device takes the header last) announces the
//   sheet sides of its pages, a cover that the cover tray prints on both
//   sides counting as an ordinary sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "doc_library_fake.h"
#include "driver_printer.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"
#include "printerdata/testsupport/model_variant.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"
#include "upgrade/printer_block.h"

namespace {

class AppJobTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    ombrtest::registerDocumentLibraryFake();
  }

  // The printer "P" of the driver version with the device data at the host
  // path `ddd`, and its default DEVMODE.
  void install(const std::string& ddd, DWORD version) {
    ASSERT_TRUE(ombrtest::installDriverPrinter("P", version, {ddd}));
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"P", &printer, &all));
    // On NT 4.0 the spooler routes the kernel-mode DLL's job through the
    // spooler-side DLL the device data name.
    if (version == 2) {
      EXPECT_TRUE(SetSPLUMName(printer));
    }
    CdddHandle* h = cddd_Open(printer);
    ClosePrinter(printer);
    ASSERT_NE(h, nullptr);
    whole_.assign(YNLDEVMODE_SIZE, 0);
    pd_.assign(PD_BLOCK_SIZE, 0);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, whole_.data(), pd_.data(), u"P"), 1);
    cddd_Close(h);
  }
  void set(WORD id, DWORD_PTR v, WORD type) {
    ASSERT_EQ(ctl_SetDDMValue(whole_.data(), pd_.data(), id, type, v), 0) << id;
  }
  // Stores the printer data as set so far for the printer.
  void storePrinterData() {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"P", &printer, &all));
    EXPECT_TRUE(pd_SetPrinterData(printer, pd_.data(), TRUE));
    ClosePrinter(printer);
  }

  // `pages` pages of a rectangle each; the spooler refuses every write from
  // the document's end on when `refuseEnd`. The result of EndDoc and the
  // last error after it.
  int print(int pages, bool refuseEnd, DWORD* error) {
    plat_ClearJobs();
    std::vector<BYTE> dm(whole_.begin(), whole_.begin() + YNLDEVMODE_DEVICE_SIZE);
    dm.resize(YNLDEVMODE_DEVICE_SIZE + 16, 0);
    HDC dc = CreateDCW(nullptr, (LPCWSTR)u"P", nullptr, dm.data());
    EXPECT_NE(dc, nullptr) << GetLastError();
    if (!dc) return -1;
    DOCINFOW info{sizeof(DOCINFOW), (LPCWSTR)u"Report", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0) << GetLastError();
    for (int page = 0; page < pages; ++page) {
      EXPECT_GT(StartPage(dc), 0);
      EXPECT_TRUE(Rectangle(dc, 100, 100, 600, 400));
      EXPECT_GT(EndPage(dc), 0);
    }
    if (refuseEnd) plat_FailPrinterWriteAfter(1, PLAT_WRITE_FAIL, 0, ERROR_WRITE_FAULT);
    SetLastError(0);
    const int ended = EndDoc(dc);
    *error = GetLastError();
    plat_FailPrinterWriteAfter(0, 0, 0, 0);
    DeleteDC(dc);
    return ended;
  }

  // The one job of the printer, decoded; its job-control lines in `head`.
  pxl::Job job(std::string* head = nullptr) {
    const std::vector<PlatJob> jobs = plat_GetJobs("P");
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.empty()) return {};
    EXPECT_EQ(jobs[0].state, "printed");
    const pxl::Result r = pxl::decode(jobs[0].data);
    EXPECT_TRUE(r.ok) << r.describe();
    if (head) {
      for (const pxl::TextLine& l : r.job.lines)
        if (l.beforeOperator == 0) *head += l.text + "\n";
    }
    return r.job;
  }

  std::vector<BYTE> whole_, pd_;
};

// The same on the driver generation of the parameter (3 or 2).
class AppJob : public AppJobTest, public ::testing::WithParamInterface<DWORD> {
 protected:
  void install(const std::string& ddd) { AppJobTest::install(ddd, GetParam()); }
};

constexpr uint8_t kBeginPage = 0x43;

TEST_P(AppJob, AJobTheSpoolerTakesWholeEndsWithSuccess) {
  install(ombrtest::sharedFile("ombrc35.ddd"));
  DWORD error = 0;
  EXPECT_GT(print(2, false, &error), 0);
  EXPECT_EQ(job().all(kBeginPage).size(), 2u);
}

TEST_F(AppJobTest, AJobWhoseEndTheSpoolerRefusesFailsTheDocumentsEnd) {
  install(ombrtest::sharedFile("ombrc35.ddd"), 3);
  DWORD error = 0;
  EXPECT_LE(print(2, true, &error), 0);
  EXPECT_EQ(error, (DWORD)ERROR_PRINT_CANCELLED);
  // The spooler took none of it.
  const std::vector<PlatJob> jobs = plat_GetJobs("P");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].data.empty());
}

// Ten pages make a booklet of three sheets, six sides: 10 pages need
// (10 + 3) / 4 = 3 sheets. A cover that the cover tray prints on one side
// only would leave one side out (5); tray 2 prints both sides of A4.
TEST_P(AppJob, ADeferredBookletHeaderCountsTheSidesOfATwoSidedCover) {
  // A device that takes the booklet's header after its pages (printer
  // information item 26 with 0x4000000).
  const std::string ddd =
      ombrtest::compileModelVariant("ombrc35", "flags: 0x40400 ", "flags: 0x4040400 ", root_);
  ASSERT_FALSE(ddd.empty());
  install(ddd);
  // Booklet, divided automatically in sections of up to 4 sheets (5158),
  // its header deferred (465 = 2); pages from tray 1, the cover from tray 2.
  set(5158, 4, DDMT_WORD);
  storePrinterData();
  set(321, 2, DDMT_WORD);
  set(446, 1, DDMT_BYTE);
  set(465, 2, DDMT_BYTE);
  set(265, 1, DDMT_WORD);
  set(332, 1, DDMT_WORD);
  set(333, 2, DDMT_WORD);
  DWORD error = 0;
  EXPECT_GT(print(10, false, &error), 0);
  std::string head;
  job(&head);
  EXPECT_NE(head.find("@BKTP=6\""), std::string::npos) << head;
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, AppJob, ::testing::Values(3u, 2u),
                         [](const ::testing::TestParamInfo<DWORD>& i) {
                           return i.param == 2 ? std::string("Nt4") : std::string("Windows2000");
                         });

}  // namespace
