// The NT 4.0 printer-interface DLL as the NT 4.0 spooler uses it: loaded by
// name from the installed driver directory of an NT 4.0 printer and asked
// for the capabilities of a sample model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

constexpr WORD kPapers = 2, kPaperSize = 3, kBins = 6, kVersion = 10, kPaperNames = 16, kCopies = 18;
constexpr WORD kCollate = 22, kPrintRate = 26, kMediaReady = 29, kStaple = 30, kColorDevice = 32;
constexpr DWORD kFailed = 0xFFFFFFFF;

typedef DWORD(WINAPI* DeviceCapabilitiesFn)(HANDLE, LPWSTR, WORD, LPVOID, LPDEVMODEW);

class Ombrui4Capabilities : public ombrtest::MachineTest {
 protected:
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    for (HANDLE p : printers_) ClosePrinter(p);
    MachineTest::TearDown();
  }

  // An NT 4.0 printer of the sample model (or, with an empty model, one
  // whose device data is missing), with the deliverables in its driver
  // directory; ombrui4 loaded from there.
  HANDLE install(const char* name, const std::string& model) {
    const std::string path = ombrtest::buildDir() + "/share/" + model;
    const char* copies[] = {path.c_str(), nullptr};
    DEVMODEW dm{};
    dm.dmSpecVersion = 0x400;
    dm.dmSize = sizeof dm;
    PlatPrinterSetup s{};
    s.name = name;
    s.driverVersion = 2;
    s.dataFile = model.empty() ? "ombrgone.ddd" : model.c_str();
    s.copyFiles = model.empty() ? nullptr : copies;
    s.devmode = &dm;
    s.devmodeSize = sizeof dm;
    s.installDeliverables = TRUE;
    const std::string build = ombrtest::buildDir();
    s.buildDir = build.c_str();
    EXPECT_TRUE(plat_InstallPrinter(&s));
    std::string n8(name);
    std::u16string n16(n8.begin(), n8.end());
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW((LPWSTR)n16.c_str(), &printer, nullptr));
    printers_.push_back(printer);
    if (!module_) {
      std::string dir = plat_DriverDirectory(2);
      std::u16string dll(dir.begin(), dir.end());
      dll += u"ombrui4.dll";
      module_ = LoadLibraryW(dll.c_str());
      EXPECT_NE(module_, nullptr) << GetLastError();
      if (module_)
        caps_ = reinterpret_cast<DeviceCapabilitiesFn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DrvDeviceCapabilities")));
    }
    return printer;
  }

  std::vector<HANDLE> printers_;
  HMODULE module_ = nullptr;
  DeviceCapabilitiesFn caps_ = nullptr;
};

std::u16string entry(const std::vector<WCHAR>& names, size_t i, size_t width) {
  std::u16string s(names.data() + i * width, width);
  return s.substr(0, s.find(u'\0'));
}

TEST_F(Ombrui4Capabilities, PapersAndVersionOfTheSampleModel) {
  HANDLE p = install("C35", "ombrc35.ddd");
  ASSERT_NE(caps_, nullptr);
  auto ask = [&](WORD cap, void* out) { return caps_(p, (LPWSTR)u"C35", cap, out, nullptr); };
  const DWORD n = ask(kPapers, nullptr);
  ASSERT_EQ(n, 27u);
  std::vector<WCHAR> names(64 * n);
  ASSERT_EQ(ask(kPaperNames, names.data()), n);
  EXPECT_EQ(entry(names, 1, 64), u"A4");
  EXPECT_EQ(entry(names, 5, 64), u"Letter");
  std::vector<WORD> numbers(n);
  ASSERT_EQ(ask(kPapers, numbers.data()), n);
  EXPECT_EQ(numbers[1], 9);  // the system's A4 form
  std::vector<LONG> sizes(2 * n);
  ASSERT_EQ(ask(kPaperSize, sizes.data()), n);
  EXPECT_EQ(sizes[2], 2100);
  EXPECT_EQ(sizes[3], 2970);
  EXPECT_EQ(ask(kBins, nullptr), 5u);
  EXPECT_EQ(ask(kCopies, nullptr), 999u);
  // With the printer's DEVMODE at hand the version is that DEVMODE's own.
  EXPECT_EQ(ask(kVersion, nullptr), 0x401u);

  // What only Windows 2000/XP asks about has no answer here, though the
  // model is a colour printer with a print rate.
  for (WORD cap : {kColorDevice, kMediaReady, kPrintRate, kStaple, kCollate})
    EXPECT_EQ(ask(cap, nullptr), kFailed) << cap;
}

TEST_F(Ombrui4Capabilities, WithoutDeviceDataTheVersionIsNT40s) {
  HANDLE p = install("Gone", "");
  ASSERT_NE(caps_, nullptr);
  EXPECT_EQ(caps_(p, (LPWSTR)u"Gone", kVersion, nullptr, nullptr), 0x401u);
  EXPECT_EQ(caps_(p, (LPWSTR)u"Gone", kCopies, nullptr, nullptr), 9999u);
  EXPECT_EQ(caps_(p, (LPWSTR)u"Gone", kPapers, nullptr, nullptr), kFailed);
}

TEST_F(Ombrui4Capabilities, NoColourProfileQuery) {
  install("C35", "ombrc35.ddd");
  ASSERT_NE(module_, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module_, "DrvQueryColorProfile")), nullptr);
  EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(module_, "DllInitialize")), nullptr);
}

}  // namespace
