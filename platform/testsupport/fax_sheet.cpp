#include "fax_sheet.h"

#include <cstring>

namespace faxsheet {

namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t o) {
  return (uint32_t)b[o] << 24 | (uint32_t)b[o + 1] << 16 | (uint32_t)b[o + 2] << 8 | b[o + 3];
}
uint16_t be16(const std::vector<uint8_t>& b, size_t o) { return (uint16_t)(b[o] << 8 | b[o + 1]); }
float bef(const std::vector<uint8_t>& b, size_t o) {
  const uint32_t v = be32(b, o);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

}  // namespace

size_t readCommand(const std::vector<uint8_t>& b, size_t o, Command* c) {
  auto room = [&](size_t n) { return o + n <= b.size(); };
  if (!room(2)) return 0;
  *c = Command{};
  c->code = be16(b, o);
  switch (c->code) {
    case 0x4152:
      return 2;
    case 0x414B:
      return room(3) ? 3 : 0;
    case 0x414C:
      return room(7) ? 7 : 0;
    case 0x414D:
      if (!room(4)) return 0;
      if (b[o + 3] == 4) return room(7) ? 7 : 0;
      return room(5) ? 5 : 0;
    case 0x4441:
      if (!room(4)) return 0;
      c->number = be16(b, o + 2);
      return 4;
    case 0x4462:
      if (!room(26)) return 0;
      for (int i = 0; i < 6; ++i) c->floats.push_back(bef(b, o + 2 + 4 * (size_t)i));
      return 26;
    case 0x4464: {
      if (!room(13)) return 0;
      c->floats = {bef(b, o + 2), bef(b, o + 6)};
      if (b[o + 10] != 2) return 0;
      const size_t n = be16(b, o + 11);
      if (!room(13 + 4 * n + 2)) return 0;
      for (size_t i = 0; i < n; ++i) c->floats.push_back(bef(b, o + 13 + 4 * i));
      const size_t m = be16(b, o + 13 + 4 * n);
      if (!room(15 + 4 * n + m)) return 0;
      c->text.assign((const char*)b.data() + o + 15 + 4 * n, m);
      return 15 + 4 * n + m;
    }
    case 0x4567: {
      if (!room(4)) return 0;
      const size_t m = be16(b, o + 2);
      if (!room(4 + m + 25)) return 0;
      c->text.assign((const char*)b.data() + o + 4, m);
      for (int i = 0; i < 6; ++i) c->floats.push_back(bef(b, o + 4 + m + 4 * (size_t)i));
      return 4 + m + 25;
    }
    default:
      return 0;
  }
}

Job decode(std::vector<uint8_t> bytes) {
  Job out;
  for (int round = 0; round < 64; ++round) {
    pxl::Result r = pxl::decode(bytes);
    if (r.ok) {
      out.ok = true;
      out.job = r.job;
      return out;
    }
    const size_t o = r.errorOffset;
    size_t end = o;
    std::vector<Command> run;
    for (;;) {
      Command c;
      const size_t n = readCommand(bytes, end, &c);
      if (n == 0) break;
      run.push_back(c);
      end += n;
    }
    if (end == o) {
      out.error = r.describe();
      return out;
    }
    out.sheet.insert(out.sheet.end(), run.begin(), run.end());
    out.runs.push_back(std::move(run));
    bytes.erase(bytes.begin() + (std::ptrdiff_t)o, bytes.begin() + (std::ptrdiff_t)end);
  }
  out.error = "too many send-sheet parts";
  return out;
}

std::vector<std::string> strings(const std::vector<Command>& sheet) {
  std::vector<std::string> out;
  for (const Command& c : sheet)
    if (c.code == 0x4464) out.push_back(c.text);
  return out;
}

std::vector<std::vector<uint8_t>> pageTags(const pxl::Job& job) {
  std::vector<std::vector<uint8_t>> out;
  bool in = false;
  for (const pxl::Operator& op : job.ops) {
    if (op.tag == 0x43) {
      out.emplace_back();
      in = true;
    } else if (op.tag == 0x44) {
      in = false;
    } else if (in) {
      out.back().push_back(op.tag);
    }
  }
  return out;
}

}  // namespace faxsheet
