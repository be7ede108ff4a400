// The allocation-fault driver of the tests: runs a scenario with its n-th
// allocation failing, for n = 1, 2, ... until a run completes without
// reaching the armed fault, and checks after every run that no global block
// or heap was left behind.
#pragma once
#include <cstdint>
#include <functional>

namespace ombrtest {

struct FaultDriverOptions {
  // Runs above this fault number step by `stride` instead of 1, for
  // scenarios with many hundreds of allocations.
  uint32_t denseUpTo = UINT32_MAX;
  uint32_t stride = 1;
  // A safety stop: more runs than this fail the test.
  uint32_t maxRuns = 100000;
  // Runs before each run with no fault armed (resetting the inputs).
  std::function<void()> prepare;
};

// Calls scenario(n) with the n-th allocation from the start of the call
// failing; the scenario frees whatever it was handed. Stops after the first
// run that made fewer than n allocations, i.e. ran to its end with no fault
// injected. Every run, the last included, must leave the live global blocks
// as they were before it (a test failure names the fault number). Answers the
// number of runs in which the fault fired.
uint32_t runWithAllocationFaults(const std::function<void(uint32_t n)>& scenario,
                                 const FaultDriverOptions& options = {});

}  // namespace ombrtest
