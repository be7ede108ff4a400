// A sink that keeps every byte, and can be told to fail from a given write on.
#pragma once

#include <cstdint>
#include <vector>

#include "xl_writer.h"

class CaptureSink : public XlSink {
 public:
  std::vector<uint8_t> bytes;
  int writes = 0;
  int failAt = -1;  // index of the first write that fails (-1: none)

  int32_t spoolWrite(const uint8_t* p, uint32_t n) override {
    if (failAt >= 0 && writes >= failAt) return -1;
    ++writes;
    bytes.insert(bytes.end(), p, p + n);
    return static_cast<int32_t>(n);
  }
};

// A writer on a capturing sink.
struct Capture {
  CaptureSink sink;
  XlWriter w;
  explicit Capture(XlCachePolicy policy = XlCachePolicy::DropRepeated) { xlwriter_init(&w, &sink, policy); }
  std::vector<uint8_t> take() {
    std::vector<uint8_t> b;
    b.swap(sink.bytes);
    return b;
  }
};
