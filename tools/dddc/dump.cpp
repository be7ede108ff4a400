// Prints a device-data file back as text: header, printer info, the
// category table and every record field by field, in the words of the model
// descriptions. Every read is bounded; a damaged file is reported, not trusted.
#include <cstring>
#include <functional>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

#include "dddc.h"
#include "format.h"

namespace dddc {
namespace {

struct Damaged {
  size_t at;
  std::string what;
};

class Reader {
 public:
  explicit Reader(const Bytes& b) : b_(b) {}
  size_t pos = 0;
  uint32_t fmt = 0;
  const Bytes& bytes() const { return b_; }

  void need(size_t n, const char* what) const {
    if (pos > b_.size() || n > b_.size() - pos) throw Damaged{pos, what};
  }
  uint32_t u8(const char* what = "a byte") {
    need(1, what);
    return b_[pos++];
  }
  uint32_t u16(const char* what = "a 16-bit number") {
    need(2, what);
    uint32_t v = b_[pos] | (b_[pos + 1] << 8);
    pos += 2;
    return v;
  }
  uint32_t u32(const char* what = "a 32-bit number") {
    need(4, what);
    uint32_t v = b_[pos] | (b_[pos + 1] << 8) | (b_[pos + 2] << 16) | (uint32_t(b_[pos + 3]) << 24);
    pos += 4;
    return v;
  }
  Bytes take(size_t n, const char* what) {
    need(n, what);
    Bytes out(b_.begin() + pos, b_.begin() + pos + n);
    pos += n;
    return out;
  }
  std::string fixed(size_t at, size_t n) const {
    std::string s;
    for (size_t i = at; i < at + n && i < b_.size() && b_[i]; ++i) s += static_cast<char>(b_[i]);
    return s;
  }

 private:
  const Bytes& b_;
};

std::string quote(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (static_cast<unsigned char>(c) == 0x1B) {
      out += "\\e";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// The stored-string bytes (without their length) as description text.
std::string storedText(const Bytes& s) {
  if (s.empty()) return "\"\"";
  size_t L = s.size();
  if (L > 5 && s[L - 1] == 0) {
    uint32_t sel = s[L - 5] | (s[L - 4] << 8);
    uint32_t id = s[L - 3] | (s[L - 2] << 8);
    if (sel && id) {
      std::string fallback;
      for (size_t i = 0; i < L && static_cast<uint8_t>(~s[i]) != 0; ++i) fallback += static_cast<char>(~s[i]);
      std::ostringstream o;
      o << "{library: " << sel << ", id: " << id << ", text: " << quote(fromAnsi(fallback)) << "}";
      return o.str();
    }
  }
  std::string text;
  for (size_t i = 0; i < L && static_cast<uint8_t>(~s[i]) != 0; ++i) text += static_cast<char>(~s[i]);
  return quote(fromAnsi(text));
}

std::string readString(Reader& r) {
  uint32_t L = r.u16("a string length");
  return storedText(r.take(L, "a string"));
}

std::string hex(uint32_t v) {
  std::ostringstream o;
  o << "0x" << std::hex << v;
  return o.str();
}

const char* typeName(uint32_t t) {
  static const char* names[] = {"?", "bool", "i16", "u16", "i32", "u32", "str", "float", "u8", "block", "s32"};
  return t <= 10 ? names[t] : t == 128 ? "group" : "?";
}

std::string numberOf(uint32_t type, const Bytes& d) {
  auto le = [&](size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n && i < d.size(); ++i) v |= uint32_t(d[i]) << (8 * i);
    return v;
  };
  std::ostringstream o;
  switch (type) {
    case 1: o << (d.empty() ? 0 : d[0] ? 1 : 0); break;
    case 2: o << static_cast<int16_t>(le(2)); break;
    case 3: o << le(2); break;
    case 4:
    case 10: o << static_cast<int32_t>(le(4)); break;
    case 5: o << le(4); break;
    case 7: {
      uint32_t u = le(4);
      float f;
      std::memcpy(&f, &u, 4);
      o << f;
      break;
    }
    case 8: o << le(1); break;
    default: {
      o << "[";
      for (size_t i = 0; i < d.size(); ++i) o << (i ? ", " : "") << unsigned(d[i]);
      o << "]";
    }
  }
  return o.str();
}

class Dumper {
 public:
  Dumper(const Bytes& file, const Bytes& companion, std::ostream& out)
      : f_(file), c_(companion), out_(out) {}
  bool run();

 private:
  void header(Reader& r, const char* label);
  void printerInfo(Reader& r);
  uint32_t categoryTable(Reader& r, size_t at, std::vector<uint32_t>& tableAt);
  void records(Reader& r, int category, uint32_t tableAt);
  void record(Reader& r, int category);
  std::string value(Reader& r);
  std::string group(Reader& r, uint32_t position);
  std::string ids(Reader& r);
  std::string conditions(Reader& r);
  std::string item(Reader& r);
  std::string size(uint32_t id);
  std::string line(const std::string& k, const std::string& v) { return "    " + k + ": " + v + "\n"; }

  const Bytes& f_;
  const Bytes& c_;
  std::ostream& out_;
  Reader* companion_ = nullptr;
  Reader* primary_ = nullptr;
  uint32_t firstFileNumber_ = 2;  // of the file dumped: 1 when it is itself a companion
  std::vector<uint32_t> primaryTables_;
  std::vector<uint32_t> companionTables_;
};

void Dumper::header(Reader& r, const char* label) {
  r.need(224, "the header");
  uint32_t fmt = (uint32_t(r.bytes()[92]) << 24) | (r.bytes()[93] << 16) | (r.bytes()[94] << 8) | r.bytes()[95];
  r.fmt = fmt;
  out_ << label << ":\n";
  out_ << "  name: " << quote(fromAnsi(r.fixed(0, 64))) << "\n";
  out_ << "  version: " << quote(fromAnsi(r.fixed(64, 24))) << "\n";
  out_ << "  format: " << hex(fmt) << "\n";
  out_ << "  model: " << quote(fromAnsi(r.fixed(96, 64))) << "\n";
  out_ << "  companion: " << quote(fromAnsi(r.fixed(160, 64))) << "\n";
}

void Dumper::printerInfo(Reader& r) {
  r.pos = 224;
  out_ << "printer_info:\n";
  for (const auto& row : kPrinterInfoItems) {
    std::ostringstream o;
    auto element = [&]() {
      if (row.elem == 0) return readString(r);
      uint32_t v = row.elem == 1 ? r.u8() : row.elem == 2 ? r.u16() : r.u32();
      return row.item == 26 || row.item == 27 || row.item == 28 || row.item == 29 || row.item == 12 ? hex(v)
                                                                                                      : std::to_string(v);
    };
    if (row.count == 0) {
      uint32_t n = r.u16("an item count");
      o << "[";
      for (uint32_t i = 0; i < n; ++i) o << (i ? ", " : "") << element();
      o << "]";
    } else {
      o << element();
    }
    out_ << "  " << row.key << ": " << o.str() << "   # item " << row.item << "\n";
  }
}

uint32_t Dumper::categoryTable(Reader& r, size_t at, std::vector<uint32_t>& tableAt) {
  r.pos = at;
  r.u32();
  uint32_t n = r.u16();
  tableAt.clear();
  for (size_t i = 0; i < kCategoryOrder.size(); ++i) {
    r.pos = at + 6 + 7 * i;
    r.need(7, "a category table entry");
    r.pos += 3;
    tableAt.push_back(r.u32());
  }
  return n;
}

std::string Dumper::size(uint32_t id) {
  if (id == 0) return "none";
  // sizes live in the primary
  Reader& p = *primary_;
  size_t save = p.pos;
  p.pos = primaryTables_[4] + 4;  // category 17 is fifth in the order
  uint32_t n = p.u16();
  std::string out = "size " + std::to_string(id) + " (missing)";
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t fileNo = p.u8();
    uint32_t rid = p.u16();
    uint32_t off = p.u32();
    if (rid == id && fileNo == 2) {
      size_t keep = p.pos;
      p.pos = off + 6;
      uint32_t a = p.u16(), b = p.u16(), c = p.u16(), d = p.u16();
      std::ostringstream o;
      if (a == c && b == d) o << "[" << a << ", " << b << "]";
      else o << "{min: [" << a << ", " << b << "], max: [" << c << ", " << d << "]}";
      out = o.str();
      p.pos = keep;
      break;
    }
  }
  p.pos = save;
  return out;
}

std::string Dumper::group(Reader& r, uint32_t position) {
  // A group of the file that holds the value, by its table position.
  const std::vector<uint32_t>& tables = (&r == companion_) ? companionTables_ : primaryTables_;
  size_t save = r.pos;
  r.pos = tables[17] + 4;  // category 20
  uint32_t n = r.u16();
  std::string out = "group " + std::to_string(position) + " (missing)";
  if (position >= 1 && position <= n) {
    r.pos += 7 * (position - 1) + 3;
    r.pos = r.u32() + 6;
    r.u16();
    uint32_t type = r.u8();
    uint32_t esize = r.u16();
    r.u32();
    uint32_t count = r.u16();
    std::ostringstream o;
    o << "{group: " << position << ", type: " << typeName(type) << ", values: [";
    for (uint32_t i = 0; i < count; ++i) o << (i ? ", " : "") << numberOf(type, r.take(esize, "a grouped value"));
    o << "]}";
    out = o.str();
  }
  r.pos = save;
  return out;
}

std::string Dumper::value(Reader& r) {
  uint32_t type = r.u8("a value type");
  uint32_t size = r.u16("a value size");
  if (size == 0) return std::string("{type: ") + typeName(type) + "}";
  std::string v;
  if (type == 1) v = numberOf(1, r.take(1, "a value"));
  else if (type == 10) v = numberOf(10, r.take(4, "a value"));
  else if (type == 6) v = storedText(r.take(size, "a string value"));
  else if (type == 128) {
    Bytes d = r.take(size, "a group reference");
    return group(r, d.size() >= 2 ? d[0] | (d[1] << 8) : 0);
  } else v = numberOf(type, r.take(size, "a value"));
  return std::string("{type: ") + typeName(type) + ", value: " + v + "}";
}

std::string Dumper::ids(Reader& r) {
  uint32_t len = r.u32("a list length");
  size_t start = r.pos;
  uint32_t n = r.u16("a list count");
  std::ostringstream o;
  o << "[";
  for (uint32_t i = 0; i < n; ++i) o << (i ? ", " : "") << r.u16();
  o << "]";
  if (r.pos != start + len) throw Damaged{start, "a list whose length disagrees with its entries"};
  return o.str();
}

std::string Dumper::item(Reader& r) {
  uint32_t number = r.u16();
  uint32_t op = r.u8();
  uint32_t setting = r.u16();
  std::ostringstream o;
  o << "{setting: " << setting << ", op: " << op << ", value: " << value(r);
  if (number) o << ", number: " << number;
  o << "}";
  return o.str();
}

std::string Dumper::conditions(Reader& r) {
  uint32_t len = r.u32("a list length");
  size_t start = r.pos;
  uint32_t n = r.u16("a list count");
  std::ostringstream o;
  o << "[";
  for (uint32_t i = 0; i < n; ++i) {
    std::string it = item(r);
    it.pop_back();
    o << (i ? ", " : "") << it << ", connect: " << r.u8() << "}";
  }
  o << "]";
  if (r.pos != start + len) throw Damaged{start, "a condition list whose length disagrees with its entries"};
  return o.str();
}

void Dumper::record(Reader& r, int cat) {
  uint32_t fmt = r.fmt;
  size_t frameAt = r.pos;
  uint32_t len = r.u32("a record length");
  uint32_t id = r.u16("a record ID");
  std::ostringstream o;
  o << "  - id: " << id;
  if (cat == 3 || cat == 4) o << "   # setting " << hex(id);
  o << "\n";
  auto L = [&](const std::string& k, const std::string& v) { o << line(k, v); };
  switch (cat) {
    case 3:
    case 4: {
      L("name", readString(r));
      L("method", std::to_string(r.u8()));
      L("default", std::to_string(r.u16()));
      L("size", size(r.u16()));
      L("items", ids(r));
      L("constraints", ids(r));
      L("requirements", ids(r));
      L("icon", std::to_string(r.u16()));
      if (fmt >= 0x400) L("second", readString(r));
      break;
    }
    case 5:
    case 6: {
      L("name", readString(r));
      L("size", size(r.u16()));
      L("media_source", std::to_string(r.u16()));
      L("papers", ids(r));
      L("feeds", ids(r));
      if (fmt >= 0x200) L("duplex", std::to_string(r.u8()));
      if (fmt >= 0x400) L("second", readString(r));
      break;
    }
    case 7:
    case 8: {
      L("item", item(r));
      uint32_t a = r.u16();
      L("action", std::to_string(a & 0xFF) + "   # word " + hex(a));
      L("message", readString(r));
      L("conditions", conditions(r));
      uint32_t sl = r.u32();
      size_t s0 = r.pos;
      uint32_t n = r.u16();
      std::string sol = "[";
      for (uint32_t i = 0; i < n; ++i) sol += (i ? ", " : "") + item(r);
      if (r.pos != s0 + sl) throw Damaged{s0, "a solution list whose length disagrees with its entries"};
      L("solutions", sol + "]");
      break;
    }
    case 9: {
      L("conditions", conditions(r));
      L("x", std::to_string(r.u16()));
      L("y", std::to_string(r.u16()));
      L("image", std::to_string(r.u16()));
      break;
    }
    case 10: {
      L("name", readString(r));
      L("byte", std::to_string(r.u8()));
      L("size", size(r.u16()));
      L("imageable", size(r.u16()));
      L("margins", size(r.u16()));
      L("media_size", std::to_string(r.u16()));
      L("arg2", std::to_string(r.u16()));
      if (fmt >= 0x200) {
        L("duplex", std::to_string(r.u8()));
        L("duplex_size", size(r.u16()));
      }
      if (fmt >= 0x500) L("flag", std::to_string(r.u16()));
      break;
    }
    case 11: {
      L("name", readString(r));
      L("device_name", readString(r));
      for (const char* key : {"substitutes", "names"}) {
        uint32_t n = r.u16();
        std::vector<uint32_t> lens;
        for (uint32_t i = 0; i < n; ++i) lens.push_back(r.u16());
        std::string s = "[";
        for (uint32_t i = 0; i < n; ++i) s += (i ? ", " : "") + storedText(r.take(lens[i], "a font name"));
        L(key, s + "]");
      }
      r.take(r.u16(), "a skipped block");
      uint32_t q = r.u32();
      Bytes qfm = r.take(q, "the font-metric block");
      std::ostringstream m;
      m << q << " bytes";
      if (q >= 84) {
        auto u16 = [&](size_t at) { return unsigned(qfm[at] | (qfm[at + 1] << 8)); };
        auto u32 = [&](size_t at) { return unsigned(qfm[at] | (qfm[at + 1] << 8) | (qfm[at + 2] << 16) | (qfm[at + 3] << 24)); };
        size_t names = 6 + u32(45), id = 6 + u32(79);
        std::string face, family, fid;
        for (size_t i = names; i < qfm.size() && qfm[i]; ++i) face += static_cast<char>(qfm[i]);
        for (size_t i = names + face.size() + 1; i < qfm.size() && qfm[i]; ++i) family += static_cast<char>(qfm[i]);
        for (size_t i = id; i < qfm.size() && qfm[i]; ++i) fid += static_cast<char>(qfm[i]);
        m << ", face " << quote(fromAnsi(face)) << ", family " << quote(fromAnsi(family)) << ", font_id " << fid
          << ", weight " << u16(23) << ", charset " << unsigned(qfm[25]) << ", pitch_family " << hex(qfm[30])
          << ", chars " << unsigned(qfm[35]) << "-" << unsigned(qfm[36]);
      }
      L("qfm", m.str());
      L("flag", std::to_string(r.u16()));
      if (fmt >= 0x400) {
        uint32_t n = r.u16();
        std::string s = "[";
        for (uint32_t i = 0; i < n; ++i) s += (i ? ", " : "") + value(r);
        L("extensions", s + "]");
      }
      break;
    }
    case 12: {
      L("format", std::to_string(r.u8()));
      uint32_t a = r.u16(), b = r.u16();
      L("words", "[" + std::to_string(a) + ", " + std::to_string(b) + "]");
      r.take(r.u16(), "a skipped block");
      uint32_t n = r.u32();
      Bytes bmp = r.take(n, "a bitmap file");
      std::string desc = std::to_string(n) + " bytes";
      if (n >= 14 + 40 && bmp[0] == 'B' && bmp[1] == 'M') {
        auto i32 = [&](size_t at) { return int32_t(bmp[at] | (bmp[at + 1] << 8) | (bmp[at + 2] << 16) | (uint32_t(bmp[at + 3]) << 24)); };
        desc += ", " + std::to_string(i32(18)) + " x " + std::to_string(i32(22)) + ", " +
                std::to_string(bmp[28] | (bmp[29] << 8)) + " bits";
      }
      L("bitmap", desc);
      break;
    }
    case 13:
    case 14: {
      L("name", readString(r));
      uint32_t rc = r.u16(), ri = r.u16();
      L("ref", "{category: " + std::to_string(rc) + ", id: " + std::to_string(ri) + "}");
      L("size", size(r.u16()));
      L("constraints", ids(r));
      L("requirements", ids(r));
      L("value", value(r));
      L("icon", std::to_string(r.u16()));
      break;
    }
    case 15: {
      L("setting", std::to_string(r.u16()));
      L("conditions", conditions(r));
      L("command", readString(r));
      L("argument", readString(r));
      if (fmt >= 0x500) L("flag", std::to_string(r.u16()));
      break;
    }
    case 16: {
      L("conditions", conditions(r));
      uint32_t a = r.u8(), b = r.u8();
      L("bytes", "[" + std::to_string(a) + ", " + std::to_string(b) + "]");
      Bytes d = r.take(r.u16(), "a data block");
      L("data", numberOf(9, d));
      break;
    }
    case 17: {
      uint32_t a = r.u16(), b = r.u16(), c = r.u16(), d = r.u16();
      L("lower", "[" + std::to_string(a) + ", " + std::to_string(b) + "]");
      L("upper", "[" + std::to_string(c) + ", " + std::to_string(d) + "]");
      break;
    }
    case 18: {
      uint32_t n = r.u16();
      Bytes dib = r.take(n, "an icon");
      std::string desc = std::to_string(n) + " bytes";
      if (n >= 40) {
        auto i32 = [&](size_t at) { return int32_t(dib[at] | (dib[at + 1] << 8) | (dib[at + 2] << 16) | (uint32_t(dib[at + 3]) << 24)); };
        desc += ", " + std::to_string(i32(4)) + " x " + std::to_string(i32(8));
      }
      L("bitmap", desc);
      break;
    }
    case 19: {
      L("name", readString(r));
      L("duplex", std::to_string(r.u8()));
      if (fmt >= 0x400) L("second", readString(r));
      break;
    }
    case 20: {
      r.u16();
      uint32_t type = r.u8(), esize = r.u16();
      r.u32();
      uint32_t count = r.u16();
      std::string s = "[";
      for (uint32_t i = 0; i < count; ++i) s += (i ? ", " : "") + numberOf(type, r.take(esize, "a grouped value"));
      L("type", typeName(type));
      L("values", s + "]");
      break;
    }
    case 21: {
      L("name", readString(r));
      r.u32();
      uint32_t n = r.u16();
      std::string s = "[";
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t setting = r.u16();
        s += std::string(i ? ", " : "") + "{setting: " + std::to_string(setting) + ", value: " + value(r) + "}";
      }
      L("settings", s + "]");
      break;
    }
    case 22: {
      L("target", std::to_string(r.u16()));
      L("setting", std::to_string(r.u16()));
      L("type", typeName(r.u8()));
      L("size", std::to_string(r.u16()));
      L("kind", std::to_string(r.u8()));
      L("flag", hex(r.u16()));
      L("index", std::to_string(r.u16()));
      r.u32();
      uint32_t n = r.u16();
      std::string s = "[";
      for (uint32_t i = 0; i < n; ++i) s += (i ? ", " : "") + readString(r);
      L("queries", s + "]");
      r.u32();
      n = r.u16();
      s = "[";
      for (uint32_t i = 0; i < n; ++i) s += (i ? ", " : "") + value(r);
      L("values", s + "]");
      break;
    }
    case 23: {
      L("conditions", conditions(r));
      r.u32();
      uint32_t n = r.u16();
      std::string s = "[";
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t w = r.u16(), t = r.u16(), x = r.u16();
        s += std::string(i ? ", " : "") + "{word: " + std::to_string(w) + ", tray: " + std::to_string(t) +
             ", index: " + std::to_string(x) + "}";
      }
      L("map", s + "]");
      break;
    }
    default:
      break;
  }
  if (r.pos != frameAt + 4 + len) throw Damaged{frameAt, "a record whose length disagrees with its fields"};
  out_ << o.str();
}

void Dumper::records(Reader& r, int category, uint32_t tableAt) {
  r.pos = tableAt + 4;
  uint32_t n = r.u16("a table count");
  out_ << "category " << category << " (" << categoryName(category) << "): " << n << " records\n";
  for (uint32_t i = 0; i < n; ++i) {
    r.pos = tableAt + 6 + 7 * i;
    uint32_t fileNo = r.u8("a table entry");
    uint32_t id = r.u16("a table entry");
    uint32_t off = r.u32("a table entry");
    // A file's own number is 2 for a primary, 1 for a companion.
    uint32_t mine = &r == primary_ ? firstFileNumber_ : 1;
    bool own = (fileNo == 2) == (mine == 2);
    Reader* holder = &r;
    if (!own) {
      if (mine != 2) {  // a companion's entry for a record of its primary
        out_ << "  - id: " << id << "   # in the primary\n";
        continue;
      }
      holder = companion_;
      if (!holder) {
        out_ << "  - id: " << id << "   # in the companion\n";
        continue;
      }
      out_ << "  # in the companion\n";
    }
    holder->pos = off;
    record(*holder, category);
  }
}

bool Dumper::run() {
  Reader p(f_);
  primary_ = &p;
  std::unique_ptr<Reader> c;
  if (!c_.empty()) {
    c = std::make_unique<Reader>(c_);
    companion_ = c.get();
  }
  try {
    header(p, "file");
    if (companion_) header(*companion_, "companion_file");
    printerInfo(p);
    size_t end = p.pos;
    p.pos = 224;
    size_t cat = 228 + size_t(p.u32());
    if (end != cat) throw Damaged{224, "printer info whose length disagrees with item 0"};
    categoryTable(p, cat, primaryTables_);
    p.pos = cat + 6;
    firstFileNumber_ = p.u8("a category table entry") == 1 ? 1 : 2;
    if (companion_) {
      Reader& cr = *companion_;
      cr.pos = 224;
      uint32_t d = cr.u32();
      categoryTable(cr, 228 + d, companionTables_);
    }
    for (size_t i = 0; i < kCategoryOrder.size(); ++i) records(p, kCategoryOrder[i], primaryTables_[i]);
    if (companion_) {
      // grouped values of the companion are only in its own table
      out_ << "companion ";
      records(*companion_, 20, companionTables_[17]);
    }
  } catch (const Damaged& d) {
    out_ << "DAMAGED at offset " << d.at << ": " << d.what << "\n";
    return false;
  }
  return true;
}

}  // namespace

bool dump(const Bytes& file, const Bytes& companion, std::ostream& out) {
  Dumper d(file, companion, out);
  return d.run();
}

}  // namespace dddc
