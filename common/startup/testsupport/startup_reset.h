// Test support: the start-up record (startup_state.h) as a process has it
// before the driver's DLL is loaded, for tests that load and release the
// DLL's module more than once in one process.
#pragma once
#include "startup/startup.h"
#include "startup/startup_state.h"

namespace ombrtest {

// No users, no instance, no paths, no resource file; the build recorded
// goes back to the Windows 2000/XP build too when asked.
inline void resetStartup(bool build2000 = false) {
  auto& s = startup::state();
  s.count = 0;
  s.instance = nullptr;
  s.dllPath[0] = s.driverDir[0] = s.resourcePath[0] = 0;
  s.resource = nullptr;
  if (build2000) s.build = STARTUP_BUILD_2000;
}

}  // namespace ombrtest
