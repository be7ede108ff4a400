// The printer-interface DLL as the spooler uses it: loaded by name from the
// installed driver directory, asked for the capabilities of a sample model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver_printer.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

constexpr WORD kPapers = 2, kPaperSize = 3, kBins = 6, kBinNames = 12, kPaperNames = 16;

typedef DWORD(WINAPI* DeviceCapabilitiesFn)(HANDLE, LPWSTR, WORD, LPVOID, LPDEVMODEW);

class OmbruiCapabilities : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The spooler's DEVMODE of a new printer: a bare public one.
    const DEVMODEW dm = ombrtest::newPrinterDevmode(3);
    ASSERT_TRUE(ombrtest::installDriverPrinter("C35", 3, {ombrtest::sharedFile("ombrc35.ddd")}, &dm));
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &printer_, nullptr));
    module_ = ombrtest::loadInterfaceDll(3);
    ASSERT_NE(module_, nullptr) << GetLastError();
    caps_ = reinterpret_cast<DeviceCapabilitiesFn>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DrvDeviceCapabilities")));
    ASSERT_NE(caps_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  DWORD ask(WORD cap, void* out) { return caps_(printer_, (LPWSTR)u"C35", cap, out, nullptr); }

  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  DeviceCapabilitiesFn caps_ = nullptr;
};

std::u16string entry(const std::vector<WCHAR>& names, size_t i, size_t width) {
  std::u16string s(names.data() + i * width, width);
  return s.substr(0, s.find(u'\0'));
}

TEST_F(OmbruiCapabilities, PaperNamesSizesAndBinsOfTheSampleModel) {
  const DWORD n = ask(kPapers, nullptr);
  ASSERT_EQ(n, 27u);
  std::vector<WCHAR> names(64 * n);
  ASSERT_EQ(ask(kPaperNames, names.data()), n);
  const char16_t* first[] = {u"A3", u"A4", u"A5", u"B4", u"B5", u"Letter", u"Legal"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(entry(names, i, 64), first[i]);
  std::vector<LONG> sizes(2 * n);
  ASSERT_EQ(ask(kPaperSize, sizes.data()), n);
  EXPECT_EQ(sizes[0], 2970);
  EXPECT_EQ(sizes[1], 4200);
  EXPECT_EQ(sizes[10], 2159);  // Letter
  EXPECT_EQ(sizes[11], 2794);

  const DWORD bins = ask(kBins, nullptr);
  ASSERT_EQ(bins, 5u);
  std::vector<WORD> values(bins);
  ASSERT_EQ(ask(kBins, values.data()), bins);
  EXPECT_EQ(values, (std::vector<WORD>{7, 4, 1, 2, 3}));
  std::vector<WCHAR> binNames(24 * bins);
  ASSERT_EQ(ask(kBinNames, binNames.data()), bins);
  EXPECT_EQ(entry(binNames, 1, 24), u"Manual feed");
}

TEST_F(OmbruiCapabilities, ColourProfileThroughTheExport) {
  typedef BOOL(WINAPI * QueryFn)(HANDLE, LPDEVMODEW, ULONG, LPVOID, ULONG*, ULONG*);
  auto query =
      reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(module_, "DrvQueryColorProfile")));
  ASSERT_NE(query, nullptr);
  DEVMODEW dm{};
  WCHAR name[32] = {};
  ULONG size = 0, flags = 0;
  EXPECT_FALSE(query(printer_, &dm, 0, name, &size, &flags));
  EXPECT_EQ(size, sizeof(u"ombrc35.icm"));
  ASSERT_TRUE(query(printer_, &dm, 0, name, &size, &flags));
  EXPECT_EQ(std::u16string(name), u"ombrc35.icm");
}

}  // namespace
