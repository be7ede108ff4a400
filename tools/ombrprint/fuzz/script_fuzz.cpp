// Feeds arbitrary bytes to the drawing-script reader and the BMP reader:
// each must answer with a document or its error, within bounded time and
// memory.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  try {
    ombrprint::Image img = ombrprint::readBmp(std::vector<uint8_t>(data, data + size));
    (void)img;
  } catch (const std::runtime_error&) {
  }
  try {
    // Image files are not read: the script's folder does not exist.
    ombrprint::Document d = ombrprint::parseScript(std::string((const char*)data, size), "/nonexistent");
    (void)d;
  } catch (const ombrprint::ScriptError&) {
  }
  return 0;
}
