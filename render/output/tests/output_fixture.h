// Shared set-up of the output tests: a fresh machine with the sample printer,
// the resource file loaded as data and a RAW job started on the printer the
// way the engine starts its own.
#pragma once
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace ombrtest {

class OutputTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the engine's job on the printer: its handle.
  HANDLE startEngineJob(const char16_t* document = u"Doc");
  std::u16string loadString(UINT id) const;
  static std::vector<uint8_t> readHostFile(const std::string& host);
  static std::vector<uint8_t> pattern(size_t n, uint8_t seed = 0);

  HANDLE printer_ = nullptr;  // opened by the test, closed at the end
  HINSTANCE resources_ = nullptr;
  std::vector<HANDLE> jobs_;
};

}  // namespace ombrtest
