// ombrui4's property sheets as the NT 4.0 spooler and applications reach
// them: loaded by name from the driver directory of an NT 4.0 printer. A
// printer whose spooler-side DLL is not registered cannot print through the
// NT 4.0 path; the sheets say so as they open and repair it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_printer.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "plat/win.h"
#include "plat/winddiui.h"

namespace {

typedef LONG(WINAPI* DocumentPropertiesFn)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);

// DrvDocumentProperties takes no buffer length, so every output buffer must be large enough for
// the whole DEVMODE that DM_COPY writes.
constexpr DWORD kAppSize = 1580;

// Runs the DLL against an installed printer, C35, and judges it by two traces: the message boxes
// logged during a call, and the registration value read back from the printer's data.
class Ombrui4Sheet : public ombrtest::MachineTest {
 protected:
  // The printer is installed before the DLL is loaded, because the DLL comes from that printer's
  // driver directory. Clearing the log last keeps setup out of the tests' box counts.
  void SetUp() override {
    MachineTest::SetUp();
    const DEVMODEW dm = ombrtest::newPrinterDevmode(2);
    ASSERT_TRUE(ombrtest::installDriverPrinter("C35", 2, {ombrtest::sharedFile("ombrc35.ddd")}, &dm));
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &printer_, nullptr));
    module_ = ombrtest::loadInterfaceDll(2);
    ASSERT_NE(module_, nullptr) << GetLastError();
    plat_ClearMessageBoxes();
  }
  // Runs even when SetUp stopped at a failed assertion, hence the null checks. The handler and the
  // administrator flag live outside the fixture, so they are put back for the next test.
  void TearDown() override {
    plat_SetModalHandler(nullptr);
    plat_SetAdministrator(TRUE);
    if (module_) FreeLibrary(module_);
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  LONG documentProperties(DEVMODEW* out, DWORD mode) {
    auto f = reinterpret_cast<DocumentPropertiesFn>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DrvDocumentProperties")));
    EXPECT_NE(f, nullptr);
    // With the export absent, -1 matches neither IDOK nor IDCANCEL, so the caller's check fails
    // too instead of crashing.
    return f ? f(nullptr, printer_, (LPWSTR)u"C35", out, nullptr, mode) : -1;
  }
  // Opens the document sheet and closes it with Cancel; the texts of the
  // message boxes shown on the way.
  std::vector<std::u16string> openSheet() {
    // Limits the returned texts to this one opening, which lets a test compare successive
    // openings.
    plat_ClearMessageBoxes();
    plat_SetModalHandler([](const PlatModal& m) {
      if (m.kind == PLAT_MODAL_SHEET) plat_Click(GetDlgItem(m.window, IDCANCEL));
    });
    std::vector<BYTE> out(kAppSize);
    EXPECT_EQ(documentProperties(reinterpret_cast<DEVMODEW*>(out.data()), DM_PROMPT | DM_COPY), IDCANCEL);
    plat_SetModalHandler(nullptr);
    std::vector<std::u16string> texts;
    for (const PlatMessageBox& box : plat_MessageBoxLog()) texts.push_back(box.text);
    return texts;
  }
  std::u16string registration() {
    WCHAR value[64] = {};
    DWORD type = 0, needed = 0;
    // A failed read gives "(none)", while a stored empty string gives "", so tests can tell the
    // two apart.
    if (GetPrinterDataW(printer_, (LPWSTR)u"SPLUserModePrinterDriver", &type, (LPBYTE)value, sizeof value,
                        &needed) != ERROR_SUCCESS)
      return u"(none)";
    return value;
  }
  // Gives an empty string if the resource file or the string cannot be loaded.
  static std::u16string text(UINT id) {
    WCHAR buffer[512] = {};
    HMODULE res = LoadLibraryExW(resourcePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const int n = res ? LoadStringW(res, id, buffer, 512) : 0;
    if (res) FreeLibrary(res);
    return std::u16string(buffer, n > 0 ? n : 0);
  }
  static std::u16string resourcePath() {
    std::string dir = plat_DriverDirectory(2);
    // The file name is appended without a separator, so the directory must already end in one.
    return std::u16string(dir.begin(), dir.end()) + u"ombrres4.vzk";
  }

  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
};

TEST_F(Ombrui4Sheet, AnAdministratorIsWarnedOnceAndTheRegistrationIsWritten) {
  ASSERT_EQ(registration(), u"(none)");
  const std::vector<std::u16string> shown = openSheet();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], text(399));
  EXPECT_EQ(shown[1], text(400));
  // Without this, a failed lookup in text() could match an empty box text unnoticed.
  EXPECT_FALSE(shown[0].empty());
  EXPECT_EQ(registration(), u"ombrsp4.dll");
  // The registration written during the first opening survived its Cancel, so the second has
  // nothing to report.
  EXPECT_TRUE(openSheet().empty());
}

TEST_F(Ombrui4Sheet, AUserIsWarnedEveryTimeAndAnEmptyValueCountsAsMissing) {
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &admin, &all));
  // The size is in bytes and covers just the terminator.
  EXPECT_EQ(SetPrinterDataW(admin, (LPWSTR)u"SPLUserModePrinterDriver", REG_SZ, (LPBYTE)u"", sizeof(WCHAR)),
            (DWORD)ERROR_SUCCESS);
  ClosePrinter(admin);
  plat_SetAdministrator(FALSE);
  // The second pass shows that a warning already given does not suppress the next.
  for (int opening = 0; opening < 2; ++opening) {
    const std::vector<std::u16string> shown = openSheet();
    ASSERT_EQ(shown.size(), 2u) << opening;
    EXPECT_EQ(shown[0], text(397));
    EXPECT_EQ(shown[1], text(398));
  }
  EXPECT_EQ(registration(), u"");  // the repair needs an administrator
}

// Without DM_PROMPT no sheet opens, yet the registration is still written.
TEST_F(Ombrui4Sheet, TheCallWithoutDialogsRepairsSilently) {
  std::vector<BYTE> out(kAppSize);
  ASSERT_EQ(documentProperties(reinterpret_cast<DEVMODEW*>(out.data()), DM_COPY), IDOK);
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  EXPECT_EQ(registration(), u"ombrsp4.dll");
}

}  // namespace
