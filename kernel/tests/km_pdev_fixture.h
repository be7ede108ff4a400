// A kernel PDEV made by hand for the tests of the output buffer, the
// control-stream job output and job control: the NT 4.0 printer "P"
// (without device data) opened, with a RAW job open on it when asked, and a
// zero-filled PDEV with its build part writing to that printer, its output
// buffer emptied and its graphics state cleared.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "km_ctl.h"
#include "km_pdev.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace kmtest {

class KmPdevTest : public ombrtest::MachineTest {
 protected:
  void makePdev(bool withJob) {
    PlatPrinterSetup s{};
    s.name = "P";
    s.driverVersion = 2;
    ASSERT_TRUE(plat_InstallPrinter(&s));
    PRINTER_DEFAULTSW d{nullptr, nullptr, 0};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"P", &printer_, &d));
    if (withJob) {
      DOC_INFO_1W di{(LPWSTR)u"Doc", nullptr, (LPWSTR)u"RAW"};
      ASSERT_NE(StartDocPrinterW(printer_, 1, (BYTE*)&di), 0u);
      jobOpen_ = true;
    }
    pdev_ = (PDEV*)calloc(1, PDEV_BLOCK_SIZE);
    part_ = (PdevBuildPart*)calloc(1, sizeof(PdevBuildPart));
    pdev_->pBuild = part_;
    pdev_->hPrinter = printer_;
    psinitbuf(pdev_);
    init_cgs(pdev_);
  }
  void TearDown() override {
    if (part_) {
      jobData_page_disable(&part_->jobData);
      init_cgs(pdev_);
    }
    free(part_);
    free(pdev_);
    if (printer_) {
      if (jobOpen_) EndDocPrinter(printer_);
      ClosePrinter(printer_);
    }
    MachineTest::TearDown();
  }
  // The buffered bytes, then empty.
  std::vector<uint8_t> takeBuffer() {
    std::vector<uint8_t> b(part_->out.bytes, part_->out.bytes + part_->out.count);
    psinitbuf(pdev_);
    return b;
  }

  HANDLE printer_ = nullptr;
  PDEV* pdev_ = nullptr;
  PdevBuildPart* part_ = nullptr;
  bool jobOpen_ = false;
};

}  // namespace kmtest
