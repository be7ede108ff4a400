// A minimal walker over compiled device-data bytes, for the tests only: it
// follows item 0, the category table and the data offset tables the way the
// driver's reader does, with bounds checks that fail the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dddc.h"
#include "format.h"

namespace ddt {

using dddc::Bytes;

inline uint32_t u16(const Bytes& b, size_t at) {
  if (at + 2 > b.size()) {
    ADD_FAILURE() << "read beyond the file at " << at;
    return 0;
  }
  return b[at] | (b[at + 1] << 8);
}

inline uint32_t u32(const Bytes& b, size_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }

inline size_t categoryTable(const Bytes& b) { return 228 + u32(b, 224); }

struct Entry {
  uint8_t file;
  uint16_t id;
  uint32_t offset;
};

inline size_t tableAt(const Bytes& b, int category) {
  auto it = std::find(dddc::kCategoryOrder.begin(), dddc::kCategoryOrder.end(), category);
  size_t pos = static_cast<size_t>(it - dddc::kCategoryOrder.begin());
  return u32(b, categoryTable(b) + 6 + 7 * pos + 3);
}

inline std::vector<Entry> table(const Bytes& b, int category) {
  size_t at = tableAt(b, category);
  uint32_t n = u16(b, at + 4);
  std::vector<Entry> out;
  for (uint32_t i = 0; i < n; ++i) {
    size_t e = at + 6 + 7 * i;
    if (e + 7 > b.size()) {
      ADD_FAILURE() << "table entry beyond the file";
      break;
    }
    out.push_back({b[e], static_cast<uint16_t>(u16(b, e + 1)), u32(b, e + 3)});
  }
  return out;
}

// The record's fields after its frame (32-bit length, 16-bit ID).
inline Bytes body(const Bytes& b, const Entry& e) {
  uint32_t len = u32(b, e.offset);
  if (e.offset + 4 + size_t(len) > b.size() || len < 2) {
    ADD_FAILURE() << "record at " << e.offset << " runs beyond the file";
    return {};
  }
  EXPECT_EQ(u16(b, e.offset + 4), e.id) << "record ID differs from its table entry";
  return Bytes(b.begin() + e.offset + 6, b.begin() + e.offset + 4 + len);
}

inline Bytes bodyOf(const Bytes& b, int category, uint16_t id) {
  for (const auto& e : table(b, category))
    if (e.id == id) return body(b, e);
  ADD_FAILURE() << "no record " << id << " in category " << category;
  return {};
}

inline std::string hex(const Bytes& b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i) s += ' ';
    s += d[b[i] >> 4];
    s += d[b[i] & 15];
  }
  return s;
}

}  // namespace ddt
