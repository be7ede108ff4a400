#include "machine_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "plat/control.h"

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

}  // namespace ombrtest
