// Fuzz target: any bytes as a device-data file pair (the same bytes serve as
// the primary and its companion), read through every reader entry point.
// Run: make fuzz FUZZ_TARGET=common_ddd_reader_fuzz FUZZ_SECONDS=300
// Seeds: the compiled sample models in build/share/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../tests/ddd_exercise.h"
#include "ddd/ddd.h"
#include "plat/control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  size_t live = plat_LiveGlobalBlocks();
  DddFile primary{}, companion{};
  if (DFILE_OpenImageX(data, (DWORD)size, &primary, nullptr) == DDD_SUCCESS) {
    primary.wFileNumber = DDD_FILE_PRIMARY;
    ddd_VersionCheck(&primary);
    if (DFILE_OpenImageX(data, (DWORD)size, &companion, &primary) == DDD_SUCCESS) {
      companion.wFileNumber = DDD_FILE_COMPANION;
      ddd_VersionCheck(&companion);
    }
    // A few records per category keep the runs fast; the tables are walked whole anyway.
    dddtest::exerciseAll(&primary, &companion, 6);
    ddd_CloseFile(&primary, &companion);
  }
  // Whatever the bytes, everything the reader took is given back.
  if (plat_LiveGlobalBlocks() != live) std::abort();
  return 0;
}
