// The printer sheet's Option page as the spooler opens it: ombrui loaded from
// the installed driver directory of the colour sample model, the device
// query run from the page against the scripted device-configuration library
// the model names, and what the page shows and OK stores afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver_printer.h"
#include "dvq_library_fake.h"
#include "machine_fixture.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "plat/win.h"
#include "plat/winddiui.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"

namespace {

constexpr int kOptionList = 1046, kQueryButton = 1749, kAddressEdit = 1750;
constexpr WORD kMemory = 0x1103, kDuplexUnit = 0x1007, kAddress = 0x2011;

class OmbruiOptionPage : public ombrtest::DriverPrinterTest {
 protected:
  void SetUp() override {
    DriverPrinterTest::SetUp();
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_NO_FATAL_FAILURE(openColourModel(3, &all));
    device_ = &ombrtest::registerDeviceConfigFake();
  }
  BOOL printerProperties() {
    auto f = fn<PrinterPropertiesFn>("PrinterProperties");
    return f ? f(nullptr, printer_) : FALSE;
  }
  // A device with the duplex unit, 256 MB and one tray holding A4 (the
  // sample model has no tray settings to take it).
  void scriptDevice() {
    auto& d = *device_;
    d.strings["_DEVARO_NetworkAddress#0"] = "192.0.2.7";
    d.booleans["DuplexUnit#0"] = 1;
    d.booleans["Finisher#0"] = 0;
    d.booleans["PaperFeedUnit#0"] = 0;
    d.integers["MemorySize#0"] = 256;
    d.integers["NumberOfInputTray#0"] = 1;
    d.integers["InputTrayIndex#0"] = 1;
    d.integers["InputTrayMediaDirection#0"] = 1;
    d.integers["InputTrayMediaDimFeedDirChosen#0"] = 297000;
    d.integers["InputTrayMediaDimXFeedDirChosen#0"] = 210000;
    d.strings["InputTrayMediaType#0"] = "Plain paper";
  }
  static std::u16string optionValue(HWND page, const std::u16string& name) {
    PlatControlState s;
    EXPECT_TRUE(plat_GetControlState(GetDlgItem(page, kOptionList), &s));
    for (auto& line : s.lines)
      if (line.text.rfind(name + u"\t", 0) == 0) return line.text.substr(name.size() + 1);
    return u"<no line>";
  }
  // A value of the printer data stored for the printer.
  DWORD_PTR stored(WORD id, std::vector<BYTE>* keep) {
    DWORD size = 0;
    LPVOID block = nullptr;
    EXPECT_TRUE(qmGetPrinterDataFromRegistry(printer_, &size, PD_KIND_PRINTERDATA, 0, &block, FALSE));
    if (!block) return 0;
    keep->assign((BYTE*)block, (BYTE*)block + size);
    GlobalFree(block);
    WORD type = 0;
    DWORD valueSize = 0;
    DWORD_PTR v = 0;
    EXPECT_EQ(ddm_GetValue(id, nullptr, keep->data(), &type, &valueSize, &v), 0) << id;
    return v;
  }
  ombrtest::dvqfake::Device* device_ = nullptr;
};

TEST_F(OmbruiOptionPage, TheDeviceQueryFillsThePageAndOkStoresIt) {
  scriptDevice();
  const std::string dir = ombrtest::buildDir() + "/test-pictures/option";
  std::filesystem::create_directories(dir);
  const std::string png = dir + "/printer-sheet-after-query.png";
  std::u16string memoryBefore, memoryAfter, duplexAfter, address;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    ASSERT_TRUE(plat_SheetSelectPage(m.window, 1));
    HWND page = plat_SheetPage(m.window, 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(plat_DialogTemplate(page), 503);
    memoryBefore = optionValue(page, u"Memory");
    ASSERT_TRUE(plat_Click(GetDlgItem(page, kQueryButton)));
    memoryAfter = optionValue(page, u"Memory");
    duplexAfter = optionValue(page, u"Duplex unit");
    PlatControlState s;
    EXPECT_TRUE(plat_GetControlState(GetDlgItem(page, kAddressEdit), &s));
    address = s.text;
    EXPECT_TRUE(plat_WriteWindowPicture(m.window, png.c_str()));
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  ASSERT_TRUE(printerProperties());
  EXPECT_TRUE(plat_ModalReports().empty());
  // The library the model names was asked, and closed again.
  ASSERT_FALSE(device_->log.empty());
  EXPECT_EQ(device_->log[0], "open ombrdvq.cfg ombrdvq2.cfg");
  EXPECT_EQ(device_->log.back(), "close");
  EXPECT_EQ(device_->opens, device_->closes);
  // The page showed what the device answered.
  EXPECT_EQ(memoryBefore, u"512 MB");  // the model's default
  EXPECT_EQ(memoryAfter, u"256 MB");
  EXPECT_EQ(duplexAfter, u"Installed");
  EXPECT_EQ(address, u"192.0.2.7");
  ombrtest::Picture picture;
  ASSERT_TRUE(ombrtest::readPng(png, picture));
  EXPECT_GT(picture.width, 200);
  // OK stored the answers with the printer.
  std::vector<BYTE> block;
  EXPECT_EQ(stored(kMemory, &block), 1u);
  EXPECT_EQ(stored(kDuplexUnit, &block), 1u);
  EXPECT_EQ(std::u16string(reinterpret_cast<LPCWSTR>(stored(kAddress, &block))), u"192.0.2.7");
}

}  // namespace
