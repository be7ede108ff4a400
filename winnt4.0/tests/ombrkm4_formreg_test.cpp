// A form-registration job (setting 339 = 1) whose form has no name printed
// on an application's device context through either driver generation: the
// form has no file to go to, the user is told, and nothing reaches the
// printer. On NT 4.0 the spooler side meets the missing name only when the
// kernel asks it to switch to the form file, after the page was stored; the
// job must stop there instead of sending the stored page on as a page of
// its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "km_printer_fixture.h"
#include "printerdata/printerdata.h"

namespace {

class FormWithoutName : public kmtest::PrinterTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(FormWithoutName, SendsNothingToThePrinter) {
  const DWORD version = GetParam();
  std::vector<BYTE> dm = install("F", version);
  if (version == 2) {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"F", &admin, &all));
    ASSERT_TRUE(SetSPLUMName(admin));
    ClosePrinter(admin);
  }
  std::vector<BYTE> pd(PD_BLOCK_SIZE);
  ASSERT_EQ(ctl_SetDDMValue(dm.data(), pd.data(), 339, DDMT_WORD, 1), 0);
  plat_ClearJobs();
  plat_ClearMessageBoxes();

  HDC dc = CreateDCW(nullptr, (LPCWSTR)u"F", nullptr, dm.data());
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), (LPCWSTR)u"Form", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0) << GetLastError();
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(Rectangle(dc, 100, 100, 900, 700));
  EXPECT_GT(EndPage(dc), 0);
  EndDoc(dc);
  DeleteDC(dc);

  // The user was told why the form cannot be registered.
  EXPECT_FALSE(plat_MessageBoxLog().empty());
  for (const PlatJob& job : plat_GetJobs("F"))
    EXPECT_TRUE(job.data.empty() || job.state == "aborted")
        << job.state << ", " << job.data.size() << " bytes reached the printer";
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, FormWithoutName, ::testing::Values(DWORD{3}, DWORD{2}),
                         [](const auto& info) { return info.param == 2 ? "Nt4" : "W2000"; });

}  // namespace
