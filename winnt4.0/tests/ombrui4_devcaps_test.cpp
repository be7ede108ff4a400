// The NT 4.0 printer-interface DLL as the NT 4.0 spooler uses it: loaded by
// name from the installed driver directory of an NT 4.0 printer and asked
// for the capabilities of a sample model.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver_printer.h"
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
    const DEVMODEW dm = ombrtest::newPrinterDevmode(2);
    std::vector<std::string> files;
    if (!model.empty()) files.push_back(ombrtest::sharedFile(model));
    EXPECT_TRUE(ombrtest::installDriverPrinter(name, 2, files, &dm));
    std::string n8(name);
    std::u16string n16(n8.begin(), n8.end());
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW((LPWSTR)n16.c_str(), &printer, nullptr));
    printers_.push_back(printer);
    if (!module_) {
      module_ = ombrtest::loadInterfaceDll(2);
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

// The TrueType family list that ombrui4 writes at each load for the
// kernel-mode graphics DLL.
class Ombrui4FamilyList : public Ombrui4Capabilities {
 protected:
  void TearDown() override {
    plat_SetFontFamilies(nullptr, 0);
    Ombrui4Capabilities::TearDown();
  }
  static std::string listPath() {
    WCHAR dir[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return plat_HostPath((std::u16string(dir, n) + u"\\qmxttpcl.tmp").c_str());
  }
  static std::string fileBytes() {
    std::ifstream in(listPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void reload() {
    ASSERT_TRUE(FreeLibrary(module_));
    module_ = ombrtest::loadInterfaceDll(2);
    ASSERT_NE(module_, nullptr);
  }
};

std::string utf16(const std::u16string& s) { return std::string((const char*)s.data(), s.size() * 2); }

TEST_F(Ombrui4FamilyList, TrueTypeFamiliesOnlyWithTheirByteCount) {
  const PlatFontFamily families[] = {{"Arial", PLAT_FONT_TRUETYPE, "DejaVu Sans", 0},
                                     {"System", PLAT_FONT_RASTER, "DejaVu Sans", 0},
                                     {"Symbol", PLAT_FONT_TRUETYPE, "DejaVu Sans", 2},
                                     {"Modern", PLAT_FONT_VECTOR, "DejaVu Sans", 0}};
  ASSERT_TRUE(plat_SetFontFamilies(families, 4));
  install("C35", "ombrc35.ddd");
  ASSERT_NE(module_, nullptr);
  const std::string bytes = fileBytes();
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x1c\0\0\0", 4));  // 28
  EXPECT_EQ(bytes.substr(4), utf16(std::u16string(u"Arial\0Symbol\0\0", 14)));

  // A second load writes the list again, now of the families installed then.
  const PlatFontFamily one[] = {{"Times New Roman", PLAT_FONT_TRUETYPE, "DejaVu Serif", 0}};
  ASSERT_TRUE(plat_SetFontFamilies(one, 1));
  reload();
  EXPECT_EQ(fileBytes().substr(4), utf16(std::u16string(u"Times New Roman\0\0", 17)));
}

TEST_F(Ombrui4FamilyList, AListInUseIsKeptWholeAndNoWorkFileIsLeft) {
  install("C35", "ombrc35.ddd");
  ASSERT_NE(module_, nullptr);
  const std::string before = fileBytes();
  ASSERT_GT(before.size(), 6u);
  // The kernel-mode DLL is reading the list while another process loads
  // ombrui4: the new list cannot replace it, and the reader's file stays
  // whole rather than being emptied under it.
  WCHAR dir[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  const std::u16string path = std::u16string(dir, n) + u"\\qmxttpcl.tmp";
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const PlatFontFamily one[] = {{"Times New Roman", PLAT_FONT_TRUETYPE, "DejaVu Serif", 0}};
  ASSERT_TRUE(plat_SetFontFamilies(one, 1));
  reload();
  CloseHandle(reader);
  EXPECT_EQ(fileBytes(), before);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((std::u16string(dir, n) + u"\\qmxttpcl.*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(found.cFileName), u"qmxttpcl.tmp");
  EXPECT_FALSE(FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace
