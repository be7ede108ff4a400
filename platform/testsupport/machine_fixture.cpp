#include "machine_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "plat/control.h"
#include "plat/win.h"

namespace ombrtest {

std::string buildDir() {
  if (const char* e = std::getenv("OMBR_BUILD_DIR"); e && *e) return e;
  return OMBR_BUILD_DIR;
}

void MachineTest::SetUp() {
  char tmpl[] = "/tmp/ombr-test-XXXXXX";
  root_ = mkdtemp(tmpl);
  plat_Reset();
  plat_SetMachineRoot(root_.c_str());
}

void MachineTest::TearDown() {
  plat_Reset();
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

bool installColourPrinter(void** printer, const std::string& hostDataFile) {
  const std::string ddd = hostDataFile.empty() ? buildDir() + "/share/ombrc35.ddd" : hostDataFile;
  const char* copies[] = {ddd.c_str(), nullptr};
  PlatPrinterSetup s{};
  s.name = "Printer";
  s.dataFile = "ombrc35.ddd";
  s.copyFiles = copies;
  if (!plat_InstallPrinter(&s)) return false;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterW((LPWSTR)u"Printer", (HANDLE*)printer, &d) != FALSE;
}

}  // namespace ombrtest
