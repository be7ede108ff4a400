// Feeds arbitrary bytes to the compiler as a model description: it must
// answer with a pair or a CompileError, within bounded time and memory, and
// whatever it compiles must read back through the dump.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "dddc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  try {
    dddc::CompiledPair pair = dddc::compileText(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    dddc::dump(pair.primary, pair.companion, out);
  } catch (const dddc::CompileError&) {
  }
  return 0;
}
