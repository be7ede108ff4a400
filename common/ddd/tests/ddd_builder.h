// Builds small device-data images byte by byte for the reader's tests, so
// that a test shows exactly which bytes it feeds in.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dddtest {

struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u8(uint32_t v) {
    b.push_back((uint8_t)v);
    return *this;
  }
  Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  Bytes& raw(const Bytes& v) { return raw(v.b); }
  // A stored string field: 16-bit length, then the ANSI text and its NUL,
  // every byte complemented. An empty text gives a length of 0.
  Bytes& str(const std::string& s) {
    if (s.empty()) return u16(0);
    u16((uint32_t)s.size() + 1);
    for (char c : s) u8((uint8_t) ~(uint8_t)c);
    return u8(0xFF);
  }
  // The bytes of a stored string without their length.
  Bytes& strBytes(const std::string& s) {
    for (char c : s) u8((uint8_t) ~(uint8_t)c);
    return u8(0xFF);
  }
  // A resource reference with a complemented fallback text in front.
  Bytes& ref(const std::string& fallback, uint16_t selector, uint16_t id) {
    u16((uint32_t)fallback.size() + 1 + 5);
    for (char c : fallback) u8((uint8_t) ~(uint8_t)c);
    u8(0xFF);
    return u16(selector).u16(id).u8(0);
  }
  // A list: byte length of the rest, count, entries.
  Bytes& list(uint16_t count, const Bytes& entries) {
    return u32((uint32_t)entries.b.size() + 2).u16(count).raw(entries);
  }
  Bytes& ids(std::vector<uint16_t> v) {
    Bytes e;
    for (auto x : v) e.u16(x);
    return list((uint16_t)v.size(), e);
  }
  size_t size() const { return b.size(); }
};

// Value in file form.
inline Bytes value(uint8_t type, uint16_t size, const std::vector<uint8_t>& data) {
  Bytes v;
  v.u8(type).u16(size).raw(data);
  return v;
}
inline Bytes noValue(uint8_t type = 5) { return value(type, 0, {}); }
inline Bytes u16Value(uint16_t x) { return value(3, 2, {(uint8_t)x, (uint8_t)(x >> 8)}); }
// A DddItem entry in file form.
inline Bytes item(uint16_t number, uint8_t op, uint16_t setting, const Bytes& v) {
  Bytes e;
  e.u16(number).u8(op).u16(setting).raw(v);
  return e;
}

constexpr int kCategoryOrder[] = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11, 12,
                                  13, 14, 15, 16, 18, 19, 20, 21, 22, 23};

class DddBuilder {
 public:
  std::string name = "TEST.DDD";
  std::string versionText = "Version:1.2.3";
  uint8_t format[4] = {0, 0, 5, 0};
  std::string model = "Test Model";
  std::string companion;
  // Printer-info items in their file form (elements with a stored count or
  // length where the item has them). Unset items get a neutral default.
  std::map<int, Bytes> info;

  struct Entry {
    uint8_t fileNumber;
    uint16_t id;
    int recordIndex;  // into records_, or -1 for a record of another file
    uint32_t offset;  // for records of another file
  };

  void setFormat(uint32_t v) {
    format[0] = (uint8_t)(v >> 24);
    format[1] = (uint8_t)(v >> 16);
    format[2] = (uint8_t)(v >> 8);
    format[3] = (uint8_t)v;
  }

  // A record of this file: frame (32-bit field, ID) and body.
  void add(int category, uint16_t id, const Bytes& body) {
    records_.push_back({category, id, body});
    tables_[category].push_back({2, id, (int)records_.size() - 1, 0});
  }
  // An entry whose record lies in the other file of the pair.
  void addForeign(int category, uint16_t id, uint8_t fileNumber, uint32_t offset) {
    tables_[category].push_back({fileNumber, id, -1, offset});
  }
  // Records of this file with a file number other than 2 (a companion's own).
  void addAs(uint8_t fileNumber, int category, uint16_t id, const Bytes& body) {
    add(category, id, body);
    tables_[category].back().fileNumber = fileNumber;
  }

  std::vector<uint8_t> build() {
    Bytes out;
    auto fixed = [&](const std::string& s, size_t n) {
      for (size_t k = 0; k < n; ++k) out.u8(k < s.size() ? (uint8_t)s[k] : 0);
    };
    fixed(name, 64);
    fixed(versionText, 24);
    out.u32(0);
    for (uint8_t f : format) out.u8(f);
    fixed(model, 64);
    fixed(companion, 64);
    Bytes pinfo;
    for (int item = 1; item <= 42; ++item) pinfo.raw(info.count(item) ? info[item] : defaultItem(item));
    size_t categoryTable = 228 + pinfo.size();
    out.u32((uint32_t)(categoryTable - 228)).raw(pinfo);
    // Category table, then the offset tables, then the records.
    size_t tablesStart = categoryTable + 6 + 21 * 7;
    std::map<int, size_t> tableOffset;
    size_t at = tablesStart;
    for (int c : kCategoryOrder) {
      tableOffset[c] = at;
      at += 6 + 7 * tables_[c].size();
    }
    std::vector<size_t> recordOffset;
    for (auto& r : records_) {
      recordOffset.push_back(at);
      at += 6 + r.body.size();
    }
    out.u32(0).u16(21);
    for (int c : kCategoryOrder) out.u8(c).u16(0).u32((uint32_t)tableOffset[c]);
    for (int c : kCategoryOrder) {
      out.u32(0).u16((uint32_t)tables_[c].size());
      for (auto& e : tables_[c])
        out.u8(e.fileNumber)
            .u16(e.id)
            .u32(e.recordIndex >= 0 ? (uint32_t)recordOffset[e.recordIndex] : e.offset);
    }
    for (auto& r : records_) out.u32((uint32_t)r.body.size() + 2).u16(r.id).raw(r.body);
    offsets_.clear();
    for (size_t k = 0; k < records_.size(); ++k)
      offsets_[{records_[k].category, records_[k].id}] = (uint32_t)recordOffset[k];
    return out.b;
  }

  // Offset of a record in the image made by the last build().
  uint32_t offsetOf(int category, uint16_t id) { return offsets_.at({category, id}); }

  static Bytes defaultItem(int item) {
    Bytes b;
    switch (item) {
      case 1:
      case 4:
      case 10:
      case 16:
      case 24:
      case 25:
        return b.u16(0);
      case 5:
      case 7:
      case 23:
        return b.u8(0);
      case 2:
        return b.u32(4096);
      case 3:
      case 14:
      case 30:
      case 31:
      case 37:
      case 38:
      case 39:
      case 42:
        return b.u16(0);
      case 13:
      case 17:
      case 18:
      case 19:
      case 20:
      case 21:
      case 22:
      case 32:
      case 33:
      case 34:
      case 35:
      case 36:
      case 40:
      case 41:
        return b.u16(0);
      default:
        return b.u32(0);
    }
  }

  // Text items with a stored count.
  static Bytes texts(const std::vector<std::string>& v) {
    Bytes b;
    b.u16((uint32_t)v.size());
    for (auto& s : v) b.str(s);
    return b;
  }

 private:
  struct Rec {
    int category;
    uint16_t id;
    Bytes body;
  };
  std::vector<Rec> records_;
  std::map<int, std::vector<Entry>> tables_;
  std::map<std::pair<int, uint16_t>, uint32_t> offsets_;
};

}  // namespace dddtest
