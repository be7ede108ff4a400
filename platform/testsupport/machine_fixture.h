// Test support: every test that touches the simulated machine gets a fresh
// machine root of its own in the temporary folder ($TMPDIR), removed
// afterwards, or when its process leaves through exit (a death test's child).
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace ombrtest {

// Folder of the build tree (lib/, bin/, share/).
std::string buildDir();

// Installs the colour sample model (or the host file `hostDataFile` in its
// place) as the printer "Printer" and opens it with full access; false when
// either step fails.
bool installColourPrinter(void** printer, const std::string& hostDataFile = {});

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string root_;
};

}  // namespace ombrtest
