// Module state of the start-up functions, shared by their two sources.
#pragma once
#include <atomic>

#include "startup/startup.h"

namespace startup {

struct State {
  // Written at process attach and detach, which the loader serialises; the
  // resource handle is also set on first use, under the load lock.
  uint32_t count = 0;
  HINSTANCE instance = nullptr;
  WCHAR dllPath[MAX_PATH + 1] = {};
  WCHAR driverDir[MAX_PATH + 1] = {};
  WCHAR resourcePath[MAX_PATH + 1] = {};
  std::atomic<HINSTANCE> resource{nullptr};
  StartupBuild build = STARTUP_BUILD_2000;
};

State& state();
size_t wlen(const WCHAR* s);

}  // namespace startup
