#include "fault_driver.h"

#include <gtest/gtest.h>

#include "plat/control.h"

namespace ombrtest {

uint32_t runWithAllocationFaults(const std::function<void(uint32_t n)>& scenario,
                                 const FaultDriverOptions& options) {
  uint32_t fired = 0;
  uint32_t runs = 0;
  for (uint32_t n = 1;; n += n < options.denseUpTo ? 1 : options.stride) {
    if (++runs > options.maxRuns) {
      ADD_FAILURE() << "the scenario still reached a fault after " << options.maxRuns << " runs";
      break;
    }
    if (options.prepare) options.prepare();
    const size_t live = plat_LiveGlobalBlocks();
    const uint64_t start = plat_AllocationsSoFar();
    plat_FailAllocationAfter(n);
    {
      SCOPED_TRACE(::testing::Message() << "allocation " << n << " failing");
      scenario(n);
    }
    // A fault not reached stays armed; it must not hit the checks below.
    plat_FailAllocationAfter(0);
    const bool reached = plat_AllocationsSoFar() - start >= n;
    const size_t after = plat_LiveGlobalBlocks();
    if (after != live) {
      ADD_FAILURE() << "allocation " << n << (reached ? " failing" : " (no fault)") << " left " << after
                    << " live blocks, " << live << " before";
      break;
    }
    if (!reached) break;
    ++fired;
  }
  return fired;
}

}  // namespace ombrtest
