// Test support: printers set up with the built deliverables, as the tests of
// the deliverables need them. A printer of driver version 3 gets ombrui and
// ombrgr in its driver directory, one of version 2 (NT 4.0) ombrui4, ombrkm4
// and ombrsp4; its device-data files are copied beside them, and the
// spooler keeps the DEVMODE given for it (none, or the bare public one of a
// new printer of that version). DriverPrinterTest is the fixture of the
// tests that reach the printer-interface DLL as the spooler and applications
// do: the printer installed and opened, the DLL loaded by name from its
// driver directory and its exports called through their entry points.
#pragma once
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/script.h"
#include "plat/win.h"
#include "plat/winddiui.h"
#include "printer_setup.h"
#include "settings/ddm_access.h"

namespace ombrtest {

// The host path of a device-data file of the build's share folder.
inline std::string sharedFile(const std::string& name) { return buildDir() + "/share/" + name; }

// The fax model's files: its device data, their companion and its
// send-sheet form.
inline std::vector<std::string> faxModelFiles() {
  return {sharedFile("ombrm28.ddd"), sharedFile("ombrm28x.ddd"), sharedFile("ombrfax.frm")};
}

// Installs the printer `name` of the driver version from the host files (the
// first one the printer's device data; none: a printer whose device data
// file `missingData` is missing) with the deliverables; false when the
// installation fails.
inline bool installDriverPrinter(const std::string& name, DWORD version,
                                 const std::vector<std::string>& files, const DEVMODEW* devmode = nullptr,
                                 const char* missingData = "ombrgone.ddd") {
  return installPrinterFrom(buildDir(), name, version, files, devmode, true, missingData);
}

// The driver directory of the version, as a Windows path ending in '\'.
inline std::u16string driverDirectory(DWORD version) {
  const std::string dir = plat_DriverDirectory(version);
  return std::u16string(dir.begin(), dir.end());
}

// The printer-interface DLL of the version (ombrui.dll, or ombrui4.dll for
// NT 4.0) loaded from its driver directory; null when it cannot be loaded.
inline HMODULE loadInterfaceDll(DWORD version) {
  return LoadLibraryW((driverDirectory(version) + (version == 2 ? u"ombrui4.dll" : u"ombrui.dll")).c_str());
}

// The size of the DEVMODE buffer an application hands the interface DLL: the
// driver's whole DEVMODE.
constexpr DWORD kAppDevmodeSize = 1580;

class DriverPrinterTest : public MachineTest {
 protected:
  using DocumentPropertiesFn = LONG(WINAPI*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
  using PrinterEventFn = BOOL(WINAPI*)(LPWSTR, INT, DWORD, LPARAM);
  using PrinterPropertiesFn = BOOL(WINAPI*)(HWND, HANDLE);

  // Installs the printer (as installDriverPrinter) and opens it with the
  // access asked; a fatal failure when either step fails.
  void openPrinter(const std::string& name, DWORD version, const std::vector<std::string>& files,
                   const DEVMODEW* devmode, PRINTER_DEFAULTSW* access = nullptr) {
    ASSERT_TRUE(installDriverPrinter(name, version, files, devmode));
    name_.assign(name.begin(), name.end());
    ASSERT_TRUE(OpenPrinterW(this->name(), &printer_, access));
  }
  // Loads the version's interface DLL; the settings are then reached through
  // the linked access, and no message box or modal report of an earlier step
  // is left to be read.
  void loadInterface(DWORD version) {
    module_ = loadInterfaceDll(version);
    ASSERT_NE(module_, nullptr) << GetLastError();
    ddm_AccessUseLinked(TRUE);
    plat_ClearMessageBoxes();
    plat_ClearModalReports();
  }
  // The colour sample model installed as the printer "C35" of the version
  // with the spooler's DEVMODE of a new printer, opened with the access
  // asked, and its interface DLL loaded.
  void openColourModel(DWORD version, PRINTER_DEFAULTSW* access = nullptr) {
    const DEVMODEW dm = newPrinterDevmode(version);
    ASSERT_NO_FATAL_FAILURE(openPrinter("C35", version, {sharedFile("ombrc35.ddd")}, &dm, access));
    ASSERT_NO_FATAL_FAILURE(loadInterface(version));
  }
  void TearDown() override {
    plat_SetModalHandler(nullptr);
    if (module_) FreeLibrary(module_);
    if (printer_) ClosePrinter(printer_);
    ddm_AccessUseLinked(FALSE);
    MachineTest::TearDown();
  }
  // An export of the loaded DLL by its entry point's name.
  template <typename F>
  F fn(const char* entry) {
    auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, entry)));
    EXPECT_NE(f, nullptr) << entry;
    return f;
  }
  // The name of the opened printer, as the interface DLL's exports take it.
  LPWSTR name() const { return (LPWSTR)name_.c_str(); }
  // What the spooler does when the printer is installed.
  void initializePrinter() {
    auto f = fn<PrinterEventFn>("DrvPrinterEvent");
    ASSERT_TRUE(f && f(name(), PRINTER_EVENT_INITIALIZE, 0, 0));
  }
  // The document properties of the printer as an application asks for them
  // (owned by the window given, or by none); -1 when the DLL lacks them.
  LONG documentProperties(HWND owner, DEVMODEW* out, DEVMODEW* in, DWORD mode) {
    auto f = fn<DocumentPropertiesFn>("DrvDocumentProperties");
    return f ? f(owner, printer_, name(), out, in, mode) : -1;
  }
  LONG documentProperties(DEVMODEW* out, DEVMODEW* in, DWORD mode) {
    return documentProperties(nullptr, out, in, mode);
  }
  // An application's DEVMODE buffer as the DEVMODE it holds.
  static DEVMODEW* dm(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
  // A setting of an application's DEVMODE buffer.
  static DWORD_PTR setting(std::vector<BYTE>& b, WORD id) {
    WORD t = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    EXPECT_EQ(ddm_GetValueSized(id, b.data(), kAppDevmodeSize, nullptr, &t, &size, &v), 0) << id;
    return v;
  }

  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  std::u16string name_;
};

}  // namespace ombrtest
