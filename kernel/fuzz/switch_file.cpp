// Fuzzes the switch-file reader with arbitrary file contents.
#include <cstddef>
#include <cstdint>

#include "km_switch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DWORD value = 0;
  INT found = km_ParseSwitchText(data, (ULONG)size, &value);
  if (found != (value != 0)) __builtin_trap();
  return 0;
}
