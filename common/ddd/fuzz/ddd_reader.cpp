// Fuzz target: any bytes as a device-data file pair (the same bytes serve as
// the primary and its companion), read through every reader entry point.
// Run: make fuzz FUZZ_TARGET=common_ddd_reader_fuzz FUZZ_SECONDS=300
// Seeds: the compiled sample models in build/share/.
//
// Reading every category of a file takes about a millisecond, most of it in
// records the input did not change. So each input reads one part of the
// file, chosen by its last byte: the records of one category (up to 8 of
// them, through every entry point) or the printer info and module names. The
// mutations of a file then reach every part in turn, several times faster.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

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
    constexpr size_t kParts = std::size(dddtest::kExercisedCategories) + 1;
    size_t part = data[size - 1] % kParts;
    dddtest::Tally tally;
    if (part < std::size(dddtest::kExercisedCategories))
      dddtest::exerciseCategory(&primary, &companion, dddtest::kExercisedCategories[part], 8, tally);
    else
      dddtest::exercisePrinterInfo(&primary);
    ddd_CloseFile(&primary, &companion);
  }
  // Whatever the bytes, everything the reader took is given back.
  if (plat_LiveGlobalBlocks() != live) std::abort();
  return 0;
}
