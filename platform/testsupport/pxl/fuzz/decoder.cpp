// Fuzzes the strict PCL XL reader: whole jobs, fragments in each starting
// state, the listing of whatever was read, and the streaming reader fed in
// pieces of every size, which must read exactly what the whole-job reader
// reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pxl_decoder.h"

namespace {

// Hands out the job in pieces of 1 to 17 bytes, as a pipe might.
class Pieces : public pxl::Source {
 public:
  Pieces(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t read(uint8_t* to, size_t max) override {
    size_t n = std::min({max, size_ - pos_, 1 + (pos_ * 7 + size_) % 17});
    for (size_t i = 0; i < n; ++i) to[i] = data_[pos_ + i];
    pos_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_, pos_ = 0;
};

class Tally : public pxl::Sink {
 public:
  void line(const pxl::TextLine& l) override { lines.push_back(l.text); }
  void op(pxl::Operator&& o) override {
    (void)pxl::listOperator(o);
    ops.push_back(o.offset);
  }
  std::vector<std::string> lines;
  std::vector<size_t> ops;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pxl::Result whole = pxl::decode(data, size);
  (void)pxl::listing(whole.job);
  (void)whole.describe();

  Pieces pieces(data, size);
  Tally tally;
  pxl::Result streamed = pxl::decodeStream(pieces, tally, pxl::Options{});
  if (streamed.ok != whole.ok || streamed.errorOffset != whole.errorOffset || streamed.error != whole.error ||
      tally.ops.size() != whole.job.ops.size() || tally.lines.size() != whole.job.lines.size())
    std::abort();
  for (size_t i = 0; i < tally.ops.size(); ++i)
    if (tally.ops[i] != whole.job.ops[i].offset) std::abort();

  // pxldump's way: any class, data passed over.
  Pieces again(data, size);
  Tally any;
  pxl::Options options;
  options.anyClass = true;
  options.needStream = true;
  options.keepData = false;
  (void)pxl::decodeStream(again, any, options).describe();

  if (size > 0) {
    auto start = static_cast<pxl::Start>(data[0] % 3);
    pxl::Result part = pxl::decodeFragment(data + 1, size - 1, start);
    (void)pxl::listing(part.job);
  }
  return 0;
}
