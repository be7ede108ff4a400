// Fuzz target: any bytes as a form file for re-entry, classified; the body
// and tail positions found must lie inside the bytes.
// Run: make fuzz FUZZ_TARGET=ui_form_classify_fuzz FUZZ_SECONDS=300
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formreentry.h"

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
};

DWORD readBytes(void* context, DWORD offset, void* out, DWORD count) {
  const Bytes& b = *static_cast<const Bytes*>(context);
  // The classifier must never ask for bytes outside the file.
  if (offset > b.size || count > b.size - offset) std::abort();
  std::memcpy(out, b.data + offset, count);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Bytes b{data, size};
  DWORD body = 0, tail = 0;
  INT kind = 0;
  if (formRent_Classify(readBytes, &b, (DWORD)size, &body, &tail, &kind)) {
    if (body > size || tail > size || tail < body || kind < 1 || kind > 3) std::abort();
  }
  return 0;
}
