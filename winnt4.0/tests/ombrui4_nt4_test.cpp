// ombrui4 as the NT 4.0 spooler and applications reach it, on the monochrome
// fax model: loaded by name from an NT 4.0 printer's driver directory, its
// document and printer sheets shown headless with the first versions of the
// sheet structures, a setting changed and OK returning it, a picture of
// every page; the document write-back by the header's fMode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver_printer.h"
#include "machine_fixture.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "plat/win.h"
#include "plat/winddiui.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "userstore/userstore.h"

namespace {

constexpr DWORD kAppSize = ombrtest::kAppDevmodeSize;
constexpr WORD kFaxFile = 374, kFaxStore = 439;

class Ombrui4Fax : public ombrtest::DriverPrinterTest {
 protected:
  void SetUp() override {
    DriverPrinterTest::SetUp();
    // The fax model's device data come as a pair: the model's file and its
    // companion, both copied into the driver directory.
    // The spooler's DEVMODE of a new NT 4.0 printer: the public part only.
    DEVMODEW dm = ombrtest::newPrinterDevmode(2);
    dm.dmFields = 0x1 | 0x2 | 0x10 | 0x100;  // orientation, paper size, scale, copies
    dm.dmOrientation = 1;
    dm.dmPaperSize = 9;
    dm.dmScale = 100;
    dm.dmCopies = 1;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_NO_FATAL_FAILURE(openPrinter("M28", 2, ombrtest::faxModelFiles(), &dm, &all));
    // The spooler-side DLL is registered, so no warning interrupts.
    ASSERT_TRUE(SetSPLUMName(printer_));
    ASSERT_NO_FATAL_FAILURE(loadInterface(2));
  }
  // The fax model offers no zoom: the Paper page's zoom edit is not offered,
  // so it keeps the user neither on that page nor from OK.
  static void validZoom(HWND sheet) {
    ASSERT_TRUE(plat_SheetSelectPage(sheet, 0));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(plat_SheetPage(sheet, 0), 1010)));
  }
  // Every page of the sheet shown, pictured and checked for the first
  // structure version.
  void walk(const PlatModal& m, const std::string& prefix, std::vector<std::string>* written) {
    const std::string pictures = root_ + "/pictures";
    std::filesystem::create_directories(pictures);
    if (prefix == "document") validZoom(m.window);
    for (int i = 0; plat_SheetSelectPage(m.window, i); ++i) {
      EXPECT_EQ(plat_SheetPageStructSize(m.window, i), 40u) << prefix << i;
      const std::string path = pictures + "/" + prefix + std::to_string(i) + ".png";
      EXPECT_TRUE(plat_WriteWindowPicture(m.window, path.c_str()));
      written->push_back(path);
    }
  }
};

TEST_F(Ombrui4Fax, TheCallWithoutDialogsWorksForTheFaxModel) {
  std::vector<BYTE> out(kAppSize);
  ASSERT_EQ(documentProperties(dm(out), nullptr, DM_COPY), IDOK);
  EXPECT_EQ(dm(out)->dmDriverExtra, 1360);
  EXPECT_EQ(std::u16string(dm(out)->dmDeviceName), u"M28");
  EXPECT_TRUE(plat_MessageBoxLog().empty());
}

// An application's document sheet: every page in its first version, the
// orientation changed, OK hands it back; the direct-fax data go to a
// temporary file (setting 439 is 1) and the user's record is stored once.
TEST_F(Ombrui4Fax, TheDocumentSheetReturnsTheChangedSettingAndKeepsTheFaxDataInAFile) {
  std::vector<std::string> written;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    walk(m, "document", &written);
    // The orientation list of the Paper page: landscape.
    ASSERT_TRUE(plat_SheetSelectPage(m.window, 0));
    HWND page = plat_SheetPage(m.window, 0);
    EXPECT_TRUE(plat_SelectLine(GetDlgItem(page, 1009), 1, 0)) << plat_DumpWindow(page);
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  std::vector<BYTE> out(kAppSize);
  ASSERT_EQ(documentProperties(dm(out), nullptr, DM_PROMPT | DM_COPY), IDOK);
  EXPECT_TRUE(plat_ModalReports().empty());
  ASSERT_GE(written.size(), 3u);
  for (const std::string& path : written) {
    ombrtest::Picture p;
    ASSERT_TRUE(ombrtest::readPng(path, p)) << path;
    EXPECT_GT(p.width, 200);
  }
  EXPECT_EQ(dm(out)->dmOrientation, 2);
  EXPECT_EQ(setting(out, kFaxStore), 1u);
  auto* file = reinterpret_cast<LPCWSTR>(setting(out, kFaxFile));
  ASSERT_TRUE(file && file[0]);
  EXPECT_NE(GetFileAttributesW(file), INVALID_FILE_ATTRIBUTES);
  BYTE record[2048];
  DWORD size = 0;
  EXPECT_EQ(
      ReadCurrentUserValue(printer_, nullptr, u"UserSettingInfo", record, sizeof record, &size, nullptr), 1);
  // No printer's copy in the NT 4.0 build.
  LPVOID stored = nullptr;
  EXPECT_FALSE(qmGetPrinterDataFromRegistry(printer_, &size, PD_KIND_USERSETTINGINFO, 0, &stored, FALSE));
  if (stored) GlobalFree(stored);
}

// The user's default settings (DM_USER_DEFAULT): no file, setting 439 is 0.
TEST_F(Ombrui4Fax, TheUsersDefaultSettingsKeepTheFaxDataWithThePrinter) {
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    validZoom(m.window);
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  std::vector<BYTE> out(kAppSize);
  ASSERT_EQ(documentProperties(dm(out), nullptr, DM_PROMPT | DM_COPY | DM_USER_DEFAULT), IDOK);
  EXPECT_EQ(setting(out, kFaxStore), 0u);
  auto* file = reinterpret_cast<LPCWSTR>(setting(out, kFaxFile));
  EXPECT_TRUE(!file || !file[0]);
  BYTE record[2048];
  DWORD size = 0;
  EXPECT_EQ(
      ReadCurrentUserValue(printer_, nullptr, u"UserSettingInfo", record, sizeof record, &size, nullptr), 1);
}

TEST_F(Ombrui4Fax, ThePrinterSheetShowsEveryPageInItsFirstVersion) {
  std::vector<std::string> written;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    walk(m, "printer", &written);
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  EXPECT_TRUE(fn<PrinterPropertiesFn>("PrinterProperties")(nullptr, printer_));
  EXPECT_GE(written.size(), 1u);
  EXPECT_TRUE(plat_ModalReports().empty());
}

}  // namespace
