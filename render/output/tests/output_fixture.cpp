/*
 * Prepares a machine with the colour printer and the resource module, so that tests can compare
 * message texts with the loaded strings. Job handles started here are collected in jobs_ and
 * closed before the machine is torn down. The remaining helpers make test bytes and read files
 * back through the host's file system.
 */
#include "output_fixture.h"

#include <fstream>
#include <iterator>

namespace ombrtest {

void OutputTest::SetUp() {
  MachineTest::SetUp();
  ASSERT_TRUE(installColourPrinter(&printer_));
  // Only the resource file is needed: its texts make the messages.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Drv", nullptr));
  {
    std::ifstream in(buildDir() + "/share/ombrres.vzk", std::ios::binary);
    std::ofstream out(plat_HostPath("C:\\Drv\\ombrres.vzk"), std::ios::binary);
    out << in.rdbuf();
    ASSERT_TRUE(in && out);
  }
  resources_ = (HINSTANCE)LoadLibraryExW(u"C:\\Drv\\ombrres.vzk", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(resources_, nullptr);
}

void OutputTest::TearDown() {
  for (HANDLE h : jobs_) ClosePrinter(h);
  if (printer_) ClosePrinter(printer_);
  if (resources_) FreeLibrary((HMODULE)resources_);
  MachineTest::TearDown();
}

HANDLE OutputTest::startEngineJob(const char16_t* document) {
  HANDLE h = nullptr;
  if (!OpenPrinterW((LPWSTR)u"Printer", &h, nullptr)) return nullptr;
  DOC_INFO_1W doc{(LPWSTR)document, nullptr, (LPWSTR)u"RAW"};
  // Only a fully started job enters jobs_; on failure the handle is closed here.
  if (!StartDocPrinterW(h, 1, (LPBYTE)&doc) || !StartPagePrinter(h)) {
    ClosePrinter(h);
    return nullptr;
  }
  jobs_.push_back(h);
  return h;
}

std::u16string OutputTest::loadString(UINT id) const {
  WCHAR buffer[512];
  int n = LoadStringW(resources_, id, buffer, 512);
  return std::u16string(buffer, n > 0 ? (size_t)n : 0);
}

std::vector<uint8_t> OutputTest::readHostFile(const std::string& host) {
  // A missing file reads as empty.
  std::ifstream f(host, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::vector<uint8_t> OutputTest::pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  // The i >> 8 term keeps blocks of 256 bytes from repeating: with seed 0, index 0 gives 0 and
  // index 256 gives 1792 + 1, cut to 1.
  for (size_t i = 0; i < n; ++i) v[i] = (uint8_t)(i * 7 + seed + (i >> 8));
  return v;
}

}  // namespace ombrtest
