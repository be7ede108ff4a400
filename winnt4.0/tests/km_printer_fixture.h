// The machine of the NT 4.0 host tests that print: the document-handling
// library the colour model's job header asks for in ombrgr (fixed answers),
// colour-model printers of either driver version with their default
// DEVMODE, and the spooler side's removal of the private object kinds from
// a kernel page before the strict reader reads it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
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
#include "settings/ddm_access.h"

namespace kmtest {

using Bytes = std::vector<uint8_t>;

// "ubyte k, attribute 254" out of SetColorSpace, as the spooler side takes it out.
inline Bytes stripObjectKinds(const Bytes& in) {
  Bytes out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (i + 4 < in.size() && in[i] == 0xC0 && in[i + 2] == 0xF8 && in[i + 3] == 0xFE && in[i + 4] == 0x6A) {
      i += 3;
      continue;
    }
    out.push_back(in[i]);
  }
  return out;
}

class PrinterTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    ombrtest::registerDocumentLibraryFake();
  }
  void TearDown() override {
    for (HANDLE p : printers_) ClosePrinter(p);
    MachineTest::TearDown();
  }

  // A colour-model printer of the driver version (2: NT 4.0, ombrkm4; 3:
  // ombrgr) with its default DEVMODE.
  std::vector<BYTE> install(const char* name, DWORD version) {
    EXPECT_TRUE(ombrtest::installDriverPrinter(name, version, {ombrtest::sharedFile("ombrc35.ddd")}));
    const std::string n8(name);
    std::u16string n16(n8.begin(), n8.end());
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW((LPWSTR)n16.c_str(), &printer, nullptr));
    printers_.push_back(printer);
    CdddHandle* h = cddd_Open(printer);
    EXPECT_NE(h, nullptr);
    std::vector<BYTE> whole(YNLDEVMODE_SIZE), pd(PD_BLOCK_SIZE);
    EXPECT_EQ(cdm_SetDefaultDevmode(h, whole.data(), pd.data(), u"P"), 1);
    cddd_Close(h);
    std::vector<BYTE> dm(whole.begin(), whole.begin() + YNLDEVMODE_DEVICE_SIZE);
    dm.resize(YNLDEVMODE_DEVICE_SIZE + 16, 0);
    return dm;
  }

  std::vector<HANDLE> printers_;
};

}  // namespace kmtest
