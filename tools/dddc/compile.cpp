// The device-data compiler: a model description in, the file pair out.
//
// Every length, count and offset of the files is computed here; the
// description names records by keys and settings by names, and says nothing
// about where anything lies. The layout of one file:
//
//   224-byte header | printer info (items 0-42) | category table |
//   one data offset table per category, in the fixed category order |
//   the records that this file holds, category by category, in table order
//
// The primary's tables list every record of the pair (a companion-held record
// with file number 1). The companion's tables list what it holds, except the
// option-item categories 13 and 14, whose tables it carries whole, in the
// primary's order: the items of an option kept in the companion are looked up
// through the companion's tables, while the value match counts positions in
// the primary's, so both must agree. Grouped values (category 20) belong to
// the file whose record refers to them.
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "bytes.h"
#include "dddc.h"
#include "format.h"
#include "toolio.h"

namespace dddc {

Bytes storedString(const std::string& ansi) {
  ByteWriter w;
  if (ansi.size() + 1 > 0xFFFF) throw CompileError("text longer than a stored string can hold");
  w.u16(static_cast<uint32_t>(ansi.size() + 1));
  for (char c : ansi) w.u8(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
  w.u8(0xFF);
  return w.take();
}

Bytes storedReference(uint16_t selector, uint16_t stringId, const std::string& fallbackAnsi) {
  // The fallback text (complemented, with its complemented NUL) stands before
  // the reference, so a reader that cannot reach the library still shows it.
  ByteWriter w;
  w.u16(static_cast<uint32_t>(fallbackAnsi.size() + 1 + 5));
  for (char c : fallbackAnsi) w.u8(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
  w.u8(0xFF);
  w.u16(selector);
  w.u16(stringId);
  w.u8(0);
  return w.take();
}

bool isPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
  return true;
}

namespace {

constexpr int kPrimary = 0;
constexpr int kCompanion = 1;

// ---------------------------------------------------------------- helpers

std::string scalar(const YAML::Node& n, const std::string& what) {
  if (!n.IsScalar()) throw CompileError(what + ": expected a single value");
  return n.Scalar();
}

int64_t parseNumber(const std::string& s, const std::string& what) {
  if (s == "true" || s == "yes" || s == "on") return 1;
  if (s == "false" || s == "no" || s == "off") return 0;
  size_t pos = 0;
  bool neg = false;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) neg = s[pos++] == '-';
  int base = 10;
  if (s.size() > pos + 1 && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  if (pos >= s.size()) throw CompileError(what + ": \"" + s + "\" is not a number");
  int64_t v = 0;
  for (; pos < s.size(); ++pos) {
    char c = s[pos];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c == '_')
      continue;
    else
      throw CompileError(what + ": \"" + s + "\" is not a number");
    v = v * base + d;
    if (v > 0xFFFFFFFFLL) throw CompileError(what + ": \"" + s + "\" is too large");
  }
  return neg ? -v : v;
}

int64_t num(const YAML::Node& n, const std::string& what) { return parseNumber(scalar(n, what), what); }

int64_t numIn(const YAML::Node& n, const std::string& what, int64_t lo, int64_t hi) {
  int64_t v = num(n, what);
  if (v < lo || v > hi)
    throw CompileError(what + ": " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
                       std::to_string(hi));
  return v;
}

int64_t optNum(const YAML::Node& parent, const char* key, int64_t def, const std::string& what, int64_t lo,
               int64_t hi) {
  YAML::Node n = parent[key];
  if (!n || n.IsNull()) return def;
  return numIn(n, what + ", " + key, lo, hi);
}

// Unknown keys are refused so that a misspelt field is not silently dropped.
void checkKeys(const YAML::Node& n, const std::string& what, std::initializer_list<const char*> keys) {
  if (!n.IsMap()) throw CompileError(what + ": expected a mapping");
  for (auto it = n.begin(); it != n.end(); ++it) {
    std::string k = it->first.Scalar();
    bool ok = false;
    for (const char* a : keys) ok = ok || k == a;
    if (!ok) throw CompileError(what + ": unknown field \"" + k + "\"");
  }
}

int typeCode(const YAML::Node& n, const std::string& what) {
  std::string s = scalar(n, what);
  static const std::map<std::string, int> names = {
      {"bool", 1},   {"flag", 1},  {"i16", 2}, {"u16", 3},  {"i32", 4},   {"long", 4}, {"u32", 5}, {"str", 6},
      {"string", 6}, {"float", 7}, {"u8", 8},  {"byte", 8}, {"block", 9}, {"s32", 10}, {"int", 10}};
  auto it = names.find(s);
  if (it != names.end()) return it->second;
  int64_t v = parseNumber(s, what);
  if (v < 1 || v > 10) throw CompileError(what + ": value type " + s + " is not one of 1-10");
  return static_cast<int>(v);
}

int operatorCode(const YAML::Node& n, const std::string& what) {
  std::string s = scalar(n, what);
  static const std::map<std::string, int> names = {
      {"==", 1}, {"eq", 1}, {"!=", 2}, {"ne", 2}, {"<", 3},  {"lt", 3},        {"<=", 4},
      {"le", 4}, {">", 5},  {"gt", 5}, {">=", 6}, {"ge", 6}, {"paper_size", 9}};
  auto it = names.find(s);
  if (it != names.end()) return it->second;
  return static_cast<int>(numIn(n, what, 0, 255));
}

struct SizePair {
  uint16_t x1, y1, x2, y2;
  bool operator<(const SizePair& o) const {
    return std::tie(x1, y1, x2, y2) < std::tie(o.x1, o.y1, o.x2, o.y2);
  }
};

std::pair<uint16_t, uint16_t> point(const YAML::Node& n, const std::string& what) {
  if (!n.IsSequence() || n.size() != 2) throw CompileError(what + ": expected [width, length]");
  return {static_cast<uint16_t>(numIn(n[0], what, 0, 0xFFFF)),
          static_cast<uint16_t>(numIn(n[1], what, 0, 0xFFFF))};
}

// [w, l] (fixed), [[w1, l1], [w2, l2]] (lower and upper) or {min: .., max: ..}.
SizePair sizeSpec(const YAML::Node& n, const std::string& what) {
  if (n.IsMap()) {
    checkKeys(n, what, {"min", "max"});
    auto a = point(n["min"], what + ", min");
    auto b = point(n["max"], what + ", max");
    return {a.first, a.second, b.first, b.second};
  }
  if (n.IsSequence() && n.size() == 2 && n[0].IsSequence()) {
    auto a = point(n[0], what);
    auto b = point(n[1], what);
    return {a.first, a.second, b.first, b.second};
  }
  auto a = point(n, what);
  return {a.first, a.second, a.first, a.second};
}

// ---------------------------------------------------------------- bitmaps

// A 24-bit bottom-up device-independent bitmap in packed form: a 40-byte
// information header and the rows, each padded to four bytes. Drawn from a
// fill colour and an optional frame colour, which is all a sample needs.
Bytes packedBitmap(const YAML::Node& n, const std::string& what) {
  checkKeys(n, what, {"width", "height", "color", "frame"});
  int w = static_cast<int>(numIn(n["width"], what + ", width", 1, 1024));
  int h = static_cast<int>(numIn(n["height"], what + ", height", 1, 1024));
  auto rgb = [&](const YAML::Node& c, const char* key) {
    std::array<uint8_t, 3> v{};
    if (!c) return v;
    if (!c.IsSequence() || c.size() != 3) throw CompileError(what + ", " + key + ": expected [r, g, b]");
    for (int i = 0; i < 3; ++i) v[i] = static_cast<uint8_t>(numIn(c[i], what + ", " + key, 0, 255));
    return v;
  };
  auto fill = rgb(n["color"], "color");
  bool framed = static_cast<bool>(n["frame"]);
  auto frame = rgb(n["frame"], "frame");
  int stride = (w * 3 + 3) & ~3;
  ByteWriter b;
  b.u32(40);
  b.u32(static_cast<uint32_t>(w));
  b.u32(static_cast<uint32_t>(h));
  b.u16(1);
  b.u16(24);
  b.u32(0);  // uncompressed
  b.u32(static_cast<uint32_t>(stride * h));
  b.u32(2835);  // 72 dpi
  b.u32(2835);
  b.u32(0);
  b.u32(0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool edge = framed && (x == 0 || y == 0 || x == w - 1 || y == h - 1);
      const auto& c = edge ? frame : fill;
      b.u8(c[2]);  // blue, green, red
      b.u8(c[1]);
      b.u8(c[0]);
    }
    for (int p = w * 3; p < stride; ++p) b.u8(0);
  }
  return b.take();
}

Bytes bitmapFile(const Bytes& packed) {
  ByteWriter b;
  b.u8('B');
  b.u8('M');
  b.u32(static_cast<uint32_t>(14 + packed.size()));
  b.u16(0);
  b.u16(0);
  b.u32(14 + 40);  // bits follow the information header (no colour table)
  b.bytes(packed);
  return b.take();
}

// ---------------------------------------------------------------- compiler

struct SettingInfo {
  uint16_t id = 0;
  int type = 0;
};

struct ItemDesc {
  std::string name;  // display name in UTF-8 (for attach by name)
  YAML::Node node;
  uint16_t recordId = 0;
  std::optional<int64_t> number;  // numeric value, for rule attachment
  std::optional<std::string> text;
  std::vector<uint16_t> rules7, rules8;
};

struct OptionDesc {
  YAML::Node node;
  std::string what;
  uint16_t setting = 0;
  int type = 0;
  int category = 4;
  int file = kPrimary;
  std::vector<ItemDesc> items;
  std::vector<uint16_t> rules7, rules8;
};

struct Entry {
  uint16_t id;
  int file;
  Bytes body;  // the record after its frame (32-bit length, 16-bit ID)
  uint32_t offset = 0;
};

class Compiler {
 public:
  explicit Compiler(const YAML::Node& root) : root_(root) {}

  CompiledPair run();

 private:
  // description sections
  void readFileSection();
  void readSettings();
  void collectOptions();
  void collectRules(int category, const char* key);
  void attachRules(int category, const YAML::Node& rule, const std::string& what, const YAML::Node& ruleItem,
                   uint16_t position);
  void emitPapers();
  void emitTrays(int category, const char* key);
  void emitImages();
  void emitIcons();
  void emitOptions();
  void emitRules(int category, const char* key);
  void emitImageConditions();
  void emitFonts();
  void emitJobCommands();
  void emitProductData();
  void emitPaperTypes();
  void emitFavourites();
  void emitDeviceQueries();
  void emitTrayIndexes();
  Bytes printerInfo();
  Bytes header(int file);
  Bytes layout(int file, const Bytes& info);

  // fields
  Bytes str(const YAML::Node& n, const std::string& what);
  std::string ansi(const YAML::Node& n, const std::string& what) { return toAnsi(scalar(n, what), what); }
  uint16_t sizeId(const SizePair& s);
  uint16_t sizeRef(const YAML::Node& n, const std::string& what);
  uint16_t settingId(const YAML::Node& n, const std::string& what);
  int settingType(uint16_t id, const YAML::Node& entry, const std::string& what);
  Bytes value(const YAML::Node& n, int type, int file, const std::string& what);
  Bytes scalarValue(const YAML::Node& n, int type, const std::string& what);
  Bytes typedValue(const YAML::Node& n, int file, const std::string& what);             // kind 527
  Bytes item(const YAML::Node& n, uint16_t number, int file, const std::string& what);  // kind 517
  Bytes conditions(const YAML::Node& n, int file, const std::string& what);             // list of 521
  Bytes idList(const std::vector<uint16_t>& ids);
  uint16_t imageRef(const YAML::Node& n, const std::string& what);
  uint16_t iconRef(const YAML::Node& n, const std::string& what);
  Bytes qfm(const YAML::Node& n, const std::string& what);
  void needFormat(uint32_t min, const std::string& what, const char* field);
  void add(int category, uint16_t id, int file, Bytes body) {
    tables_[category].push_back({id, file, std::move(body)});
  }

  YAML::Node root_;
  uint32_t fmt_ = 0;
  std::string fileName_, versionText_, model_, companionName_, companionVersion_;
  std::map<std::string, SettingInfo> settings_;
  std::vector<OptionDesc> options_;
  std::map<uint16_t, size_t> optionBySetting_;
  std::map<SizePair, uint16_t> sizes_;
  std::map<std::string, uint16_t> imageKeys_, iconKeys_;
  std::map<std::string, uint16_t> ruleKeys_[2];
  std::map<int, std::vector<Entry>> tables_;
  std::vector<Bytes> groups_[2];
};

void Compiler::needFormat(uint32_t min, const std::string& what, const char* field) {
  if (fmt_ < min) {
    std::ostringstream s;
    s << what << ": no " << field << " below format version 0x" << std::hex << min << " (the file is 0x"
      << fmt_ << ")";
    throw CompileError(s.str());
  }
}

Bytes Compiler::str(const YAML::Node& n, const std::string& what) {
  if (!n || n.IsNull()) return {0, 0};
  if (n.IsMap()) {
    // {library: n, id: m, text: fallback}: a string of a string library
    checkKeys(n, what, {"library", "id", "text"});
    auto sel = static_cast<uint16_t>(numIn(n["library"], what + ", library", 1, 0xFFFF));
    auto id = static_cast<uint16_t>(numIn(n["id"], what + ", id", 1, 0xFFFF));
    std::string text = n["text"] ? ansi(n["text"], what + ", text") : std::string();
    if (text.size() + 6 > 0xFFFF) throw CompileError(what + ": text too long");
    return storedReference(sel, id, text);
  }
  std::string s = ansi(n, what);
  if (s.empty()) return {0, 0};
  if (s.size() + 1 > 0xFFFF) throw CompileError(what + ": text too long");
  return storedString(s);
}

uint16_t Compiler::sizeId(const SizePair& s) {
  auto it = sizes_.find(s);
  if (it != sizes_.end()) return it->second;
  auto id = static_cast<uint16_t>(sizes_.size() + 1);
  sizes_[s] = id;
  ByteWriter b;
  b.u16(s.x1);
  b.u16(s.y1);
  b.u16(s.x2);
  b.u16(s.y2);
  add(17, id, kPrimary, b.take());
  return id;
}

uint16_t Compiler::sizeRef(const YAML::Node& n, const std::string& what) {
  if (!n || n.IsNull()) return 0;
  return sizeId(sizeSpec(n, what));
}

uint16_t Compiler::settingId(const YAML::Node& n, const std::string& what) {
  std::string s = scalar(n, what);
  auto it = settings_.find(s);
  if (it != settings_.end()) return it->second.id;
  if (!s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-'))
    return static_cast<uint16_t>(numIn(n, what, 0, 0xFFFF));
  throw CompileError(what + ": setting \"" + s + "\" is not named in the settings section");
}

int Compiler::settingType(uint16_t id, const YAML::Node& entry, const std::string& what) {
  if (entry.IsMap() && entry["type"]) return typeCode(entry["type"], what + ", type");
  for (const auto& [name, info] : settings_)
    if (info.id == id && info.type) return info.type;
  auto it = optionBySetting_.find(id);
  if (it != optionBySetting_.end()) return options_[it->second].type;
  throw CompileError(what + ": the value type of setting " + std::to_string(id) +
                     " is not known (name it in the settings section or give a type)");
}

Bytes Compiler::scalarValue(const YAML::Node& n, int type, const std::string& what) {
  ByteWriter b;
  switch (type) {
    case 1:
      b.u8(numIn(n, what, 0, 1) ? 1 : 0);
      break;
    case 2:
      b.u16(static_cast<uint32_t>(numIn(n, what, -32768, 32767)));
      break;
    case 3:
      b.u16(static_cast<uint32_t>(numIn(n, what, 0, 0xFFFF)));
      break;
    case 4:
    case 10:
      b.u32(static_cast<uint32_t>(numIn(n, what, INT32_MIN, INT32_MAX)));
      break;
    case 5:
      b.u32(static_cast<uint32_t>(numIn(n, what, 0, 0xFFFFFFFFLL)));
      break;
    case 7: {
      std::string text = scalar(n, what);
      char* end = nullptr;
      float f = std::strtof(text.c_str(), &end);
      if (text.empty() || *end != 0) throw CompileError(what + ": \"" + text + "\" is not a number");
      uint32_t u;
      std::memcpy(&u, &f, 4);
      b.u32(u);
      break;
    }
    case 8:
      b.u8(static_cast<uint32_t>(numIn(n, what, 0, 255)));
      break;
    case 9: {
      // a byte block: a list of byte values
      if (!n.IsSequence()) throw CompileError(what + ": a byte block is a list of bytes");
      for (const auto& e : n) b.u8(static_cast<uint32_t>(numIn(e, what, 0, 255)));
      break;
    }
    default:
      throw CompileError(what + ": value type " + std::to_string(type) + " cannot be stored");
  }
  return b.take();
}

// A value in file form: type byte, 16-bit size, data. A list of numbers
// becomes a grouped-values record of the same file and a type-128 reference.
Bytes Compiler::value(const YAML::Node& n, int type, int file, const std::string& what) {
  ByteWriter b;
  if (!n || n.IsNull()) {
    b.u8(static_cast<uint32_t>(type));
    b.u16(0);
    return b.take();
  }
  if (type == 6) {
    // An empty text is a value (the empty string), not a missing one.
    Bytes s = n.IsScalar() && n.Scalar().empty() ? storedString("") : str(n, what);
    b.u8(6);
    b.bytes(s);  // its 16-bit length is the value size
    return b.take();
  }
  if (n.IsSequence() && type != 9) {
    if (n.size() == 0) throw CompileError(what + ": an empty list of values");
    Bytes elems;
    size_t elemSize = 0;
    for (size_t i = 0; i < n.size(); ++i) {
      Bytes e = scalarValue(n[i], type, what);
      elemSize = e.size();
      elems.insert(elems.end(), e.begin(), e.end());
    }
    ByteWriter g;
    g.u16(0);
    g.u8(static_cast<uint32_t>(type));
    g.u16(static_cast<uint32_t>(elemSize));
    g.u32(static_cast<uint32_t>(2 + elems.size()));
    g.u16(static_cast<uint32_t>(n.size()));
    g.bytes(elems);
    groups_[file].push_back(g.take());
    b.u8(128);
    b.u16(2);
    b.u16(static_cast<uint32_t>(groups_[file].size()));
    return b.take();
  }
  Bytes d = scalarValue(n, type, what);
  if (d.size() > 0xFFFF) throw CompileError(what + ": value too long");
  b.u8(static_cast<uint32_t>(type));
  b.u16(static_cast<uint32_t>(d.size()));
  b.bytes(d);
  return b.take();
}

// {type, value}: a value that the reader keeps in a 4-byte slot, or a string.
Bytes Compiler::typedValue(const YAML::Node& n, int file, const std::string& what) {
  checkKeys(n, what, {"type", "value"});
  int type = typeCode(n["type"], what + ", type");
  if (n["value"] && n["value"].IsSequence() && type != 9)
    throw CompileError(what + ": a typed value cannot be a list");
  Bytes v = value(n["value"], type, file, what);
  if (type != 6 && v.size() - 3 > 4)
    throw CompileError(what + ": a typed value of more than 4 bytes cannot be kept");
  return v;
}

Bytes Compiler::item(const YAML::Node& n, uint16_t number, int file, const std::string& what) {
  checkKeys(n, what, {"setting", "op", "value", "type", "number", "connect"});
  uint16_t id = settingId(n["setting"], what + ", setting");
  int type = settingType(id, n, what);
  ByteWriter b;
  b.u16(static_cast<uint32_t>(optNum(n, "number", number, what, 0, 0xFFFF)));
  b.u8(static_cast<uint32_t>(n["op"] ? operatorCode(n["op"], what + ", op") : 1));
  b.u16(id);
  b.bytes(value(n["value"], type, file, what + ", value"));
  return b.take();
}

Bytes Compiler::idList(const std::vector<uint16_t>& ids) {
  ByteWriter b;
  b.u32(static_cast<uint32_t>(2 + 2 * ids.size()));
  b.u16(static_cast<uint32_t>(ids.size()));
  for (auto id : ids) b.u16(id);
  return b.take();
}

// A condition list. The connector defaults to AND (1); the last condition
// ends its chain (3) unless it says otherwise.
Bytes Compiler::conditions(const YAML::Node& n, int file, const std::string& what) {
  ByteWriter body;
  size_t count = 0;
  if (n && !n.IsNull()) {
    if (!n.IsSequence()) throw CompileError(what + ": conditions are a list");
    count = n.size();
    for (size_t i = 0; i < n.size(); ++i) {
      std::string w = what + ", condition " + std::to_string(i + 1);
      body.bytes(item(n[i], static_cast<uint16_t>(i + 1), file, w));
      int64_t def = i + 1 == n.size() ? 3 : 1;
      body.u8(static_cast<uint32_t>(optNum(n[i], "connect", def, w, 0, 255)));
    }
  }
  ByteWriter b;
  b.u32(static_cast<uint32_t>(2 + body.size()));
  b.u16(static_cast<uint32_t>(count));
  b.bytes(body.data());
  return b.take();
}

uint16_t Compiler::imageRef(const YAML::Node& n, const std::string& what) {
  if (!n || n.IsNull()) return 0;
  auto it = imageKeys_.find(scalar(n, what));
  if (it != imageKeys_.end()) return it->second;
  return static_cast<uint16_t>(numIn(n, what, 0, 0xFFFF));
}

uint16_t Compiler::iconRef(const YAML::Node& n, const std::string& what) {
  if (!n || n.IsNull()) return 0;
  auto it = iconKeys_.find(scalar(n, what));
  if (it != iconKeys_.end()) return it->second;
  return static_cast<uint16_t>(numIn(n, what, 0, 0xFFFF));
}

// ---------------------------------------------------------------- sections

void Compiler::readFileSection() {
  YAML::Node f = root_["file"];
  if (!f) throw CompileError("file: the description has no file section");
  checkKeys(f, "file", {"name", "version", "format", "model", "companion", "companion_version"});
  fileName_ = ansi(f["name"], "file, name");
  versionText_ = ansi(f["version"], "file, version");
  model_ = ansi(f["model"], "file, model");
  fmt_ = static_cast<uint32_t>(num(f["format"], "file, format"));
  if (fmt_ < 0x100 || fmt_ > 0x1000)
    throw CompileError("file, format: only the format versions 0x100 to 0x1000 are written");
  if (f["companion"]) companionName_ = ansi(f["companion"], "file, companion");
  companionVersion_ =
      f["companion_version"] ? ansi(f["companion_version"], "file, companion_version") : versionText_;
  if (fileName_.size() >= 64 || model_.size() >= 64 || companionName_.size() >= 64)
    throw CompileError("file: names must be shorter than 64 bytes");
  // The names become files in the output folder and nowhere else.
  if (!isPlainFileName(fileName_))
    throw CompileError("file, name: \"" + fileName_ + "\" is not a plain file name");
  if (!companionName_.empty() && !isPlainFileName(companionName_))
    throw CompileError("file, companion: \"" + companionName_ + "\" is not a plain file name");
  // Both files go into one folder, where the printer's system finds names
  // without regard to case: a companion of the primary's name would be
  // written over it.
  if (!companionName_.empty() &&
      std::equal(companionName_.begin(), companionName_.end(), fileName_.begin(), fileName_.end(),
                 [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
    throw CompileError("file, companion: \"" + companionName_ + "\" is the primary's own name \"" +
                       fileName_ + "\"; the companion needs a name of its own");
  if (versionText_.size() >= 24 || companionVersion_.size() >= 24)
    throw CompileError("file, version: the version text must be shorter than 24 bytes");
  for (const std::string* v : {&versionText_, &companionVersion_}) {
    // The reader wants "...:major<sep>minor<sep>build" with each number in range.
    auto colon = v->find(':');
    bool ok = colon != std::string::npos;
    std::array<long, 3> parts{};
    size_t p = colon + 1;
    for (int i = 0; ok && i < 3; ++i) {
      size_t start = p;
      while (p < v->size() && std::isdigit(static_cast<unsigned char>((*v)[p])))
        parts[i] = parts[i] * 10 + ((*v)[p++] - '0');
      if (i < 2) {
        ok = p < v->size();
        ++p;
      }
      if (i == 2) ok = ok && p > start;
    }
    if (!ok || parts[0] > 255 || parts[1] > 255 || parts[2] > 65535)
      throw CompileError("file, version: \"" + *v + "\" is not of the form Name:major.minor.build");
  }
}

void Compiler::readSettings() {
  YAML::Node s = root_["settings"];
  if (!s) return;
  if (!s.IsMap()) throw CompileError("settings: expected a mapping of names");
  for (auto it = s.begin(); it != s.end(); ++it) {
    std::string name = it->first.Scalar();
    std::string what = "settings, " + name;
    SettingInfo info;
    if (it->second.IsMap()) {
      checkKeys(it->second, what, {"id", "type"});
      info.id = static_cast<uint16_t>(numIn(it->second["id"], what + ", id", 1, 0xFFFF));
      if (it->second["type"]) info.type = typeCode(it->second["type"], what + ", type");
    } else {
      info.id = static_cast<uint16_t>(numIn(it->second, what, 1, 0xFFFF));
    }
    settings_[name] = info;
  }
}

void Compiler::collectOptions() {
  YAML::Node list = root_["options"];
  if (!list) return;
  if (!list.IsSequence()) throw CompileError("options: expected a list");
  uint16_t nextItem[2] = {1, 1};
  for (size_t i = 0; i < list.size(); ++i) {
    YAML::Node o = list[i];
    OptionDesc d;
    d.node = o;
    std::string label = o["name"] && o["name"].IsScalar() ? o["name"].Scalar() : std::to_string(i + 1);
    d.what = "option \"" + label + "\"";
    checkKeys(
        o, d.what,
        {"setting", "name", "method", "default", "size", "icon", "second", "type", "companion", "items"});
    d.setting = settingId(o["setting"], d.what + ", setting");
    if ((d.setting >= 275 && d.setting <= 277) || (d.setting >= 279 && d.setting <= 281) ||
        (d.setting >= 283 && d.setting <= 285))
      throw CompileError(d.what + ": setting " + std::to_string(d.setting) +
                         " shares the record of the first setting of its group (274, 278 or 282)");
    // The pseudo identifiers name papers, trays and paper types, not an
    // option; higher ones (such as the favourite list 0x9018) are options.
    if (d.setting >= 0x8001 && d.setting <= 0x800B)
      throw CompileError(d.what + ": identifiers 0x8001-0x800B name no setting");
    d.category = (d.setting >= 0x1001 && d.setting <= 0x110A) ? 3 : 4;
    d.type = settingType(d.setting, o, d.what);
    if (o["companion"] && num(o["companion"], d.what + ", companion")) {
      if (companionName_.empty())
        throw CompileError(d.what + ": kept in the companion, but the model has none");
      d.file = kCompanion;
    }
    if (optionBySetting_.count(d.setting))
      throw CompileError(d.what + ": setting " + std::to_string(d.setting) + " has a second option");
    YAML::Node items = o["items"];
    if (items && !items.IsSequence()) throw CompileError(d.what + ", items: expected a list");
    int ic = d.category == 3 ? 0 : 1;
    for (size_t k = 0; items && k < items.size(); ++k) {
      ItemDesc it;
      it.node = items[k];
      it.name = items[k]["name"] && items[k]["name"].IsScalar() ? items[k]["name"].Scalar() : "";
      it.recordId = nextItem[ic]++;
      YAML::Node v = items[k]["value"];
      if (v && v.IsScalar()) {
        if (d.type == 6)
          it.text = v.Scalar();
        else if (d.type != 7 && d.type != 9)
          it.number = parseNumber(v.Scalar(), d.what + ", item value");
      }
      d.items.push_back(std::move(it));
    }
    optionBySetting_[d.setting] = options_.size();
    options_.push_back(std::move(d));
  }
}

// Rules are numbered by their table position; the option and item records
// that a rule concerns list that number.
void Compiler::collectRules(int category, const char* key) {
  YAML::Node list = root_[key];
  if (!list) return;
  if (!list.IsSequence()) throw CompileError(std::string(key) + ": expected a list");
  for (size_t i = 0; i < list.size(); ++i) {
    YAML::Node r = list[i];
    std::string what = std::string(key) + " rule " + std::to_string(i + 1);
    if (r["key"]) {
      what += " (" + r["key"].Scalar() + ")";
      ruleKeys_[category - 7][r["key"].Scalar()] = static_cast<uint16_t>(i + 1);
    }
    if (!r["item"]) throw CompileError(what + ": no item");
    attachRules(category, r, what, r["item"], static_cast<uint16_t>(i + 1));
  }
}

namespace {
bool compare(int op, int64_t setting, int64_t ruleValue) {
  switch (op) {
    case 2:
      return setting != ruleValue;
    case 3:
      return setting < ruleValue;
    case 4:
      return setting <= ruleValue;
    case 5:
      return setting > ruleValue;
    case 6:
      return setting >= ruleValue;
    case 9:
      return false;
    default:
      return setting == ruleValue;
  }
}
}  // namespace

void Compiler::attachRules(int category, const YAML::Node& rule, const std::string& what,
                           const YAML::Node& ruleItem, uint16_t position) {
  auto optionOf = [&](uint16_t setting) -> OptionDesc& {
    auto it = optionBySetting_.find(setting);
    if (it == optionBySetting_.end())
      throw CompileError(what + ": setting " + std::to_string(setting) + " has no option to list the rule");
    return options_[it->second];
  };
  auto addTo = [&](std::vector<uint16_t>& seven, std::vector<uint16_t>& eight) {
    (category == 7 ? seven : eight).push_back(position);
  };
  auto itemOf = [&](OptionDesc& o, const YAML::Node& sel) -> ItemDesc& {
    std::string s = scalar(sel, what + ", attach");
    for (auto& it : o.items)
      if (it.name == s) return it;
    int64_t k = parseNumber(s, what + ", attach: no item \"" + s + "\" in " + o.what + "; item number");
    if (k < 1 || k > static_cast<int64_t>(o.items.size()))
      throw CompileError(what + ", attach: " + o.what + " has no item " + s);
    return o.items[k - 1];
  };
  uint16_t setting = settingId(ruleItem["setting"], what + ", item setting");
  YAML::Node attach = rule["attach"];
  if (attach) {
    std::vector<YAML::Node> targets;
    if (attach.IsSequence())
      for (const auto& t : attach) targets.push_back(t);
    else
      targets.push_back(attach);
    for (const auto& t : targets) {
      if (t.IsMap()) {
        checkKeys(t, what + ", attach", {"setting", "item"});
        OptionDesc& o = optionOf(settingId(t["setting"], what + ", attach setting"));
        if (t["item"]) {
          ItemDesc& it = itemOf(o, t["item"]);
          addTo(it.rules7, it.rules8);
        } else {
          addTo(o.rules7, o.rules8);
        }
      } else if (t.Scalar() == "option") {
        OptionDesc& o = optionOf(setting);
        addTo(o.rules7, o.rules8);
      } else {
        ItemDesc& it = itemOf(optionOf(setting), t);
        addTo(it.rules7, it.rules8);
      }
    }
    return;
  }
  // Without an explicit list: a rule item without a value concerns the option
  // record; one with values concerns the items whose values satisfy it.
  OptionDesc& o = optionOf(setting);
  YAML::Node v = ruleItem["value"];
  if (!v || v.IsNull()) {
    addTo(o.rules7, o.rules8);
    return;
  }
  int op = ruleItem["op"] ? operatorCode(ruleItem["op"], what + ", op") : 1;
  std::vector<YAML::Node> values;
  if (v.IsSequence())
    for (const auto& e : v) values.push_back(e);
  else
    values.push_back(v);
  bool any = false;
  for (auto& it : o.items) {
    bool holds = op == 2;
    for (const auto& rv : values) {
      bool r;
      if (it.text)
        r = (op == 2) ? it.text != rv.Scalar() : it.text == rv.Scalar();
      else if (it.number)
        r = compare(op, *it.number, parseNumber(rv.Scalar(), what + ", value"));
      else
        r = false;
      holds = op == 2 ? holds && r : holds || r;
    }
    if (holds) {
      addTo(it.rules7, it.rules8);
      any = true;
    }
  }
  if (!any) throw CompileError(what + ": no item of " + o.what + " matches the rule item; give attach");
}

void Compiler::emitPapers() {
  YAML::Node list = root_["papers"];
  if (!list) return;
  std::set<uint16_t> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    YAML::Node p = list[i];
    std::string what = "paper " + std::to_string(i + 1);
    if (p["name"] && p["name"].IsScalar()) what = "paper \"" + p["name"].Scalar() + "\"";
    checkKeys(p, what,
              {"id", "name", "byte", "size", "imageable", "margins", "media_size", "arg2", "duplex",
               "duplex_size", "flag"});
    auto id = static_cast<uint16_t>(numIn(p["id"], what + ", id", 1, 0xFFFF));
    if (!seen.insert(id).second)
      throw CompileError(what + ": paper ID " + std::to_string(id) + " is used twice");
    if (!p["size"] || !p["imageable"]) throw CompileError(what + ": size and imageable are required");
    ByteWriter b;
    b.bytes(str(p["name"], what + ", name"));
    b.u8(static_cast<uint32_t>(optNum(p, "byte", 0, what, 0, 255)));
    b.u16(sizeRef(p["size"], what + ", size"));
    b.u16(sizeRef(p["imageable"], what + ", imageable"));
    b.u16(p["margins"] ? sizeRef(p["margins"], what + ", margins") : sizeId({0, 0, 0, 0}));
    b.u16(static_cast<uint32_t>(optNum(p, "media_size", 0xFFFF, what, 0, 0xFFFF)));
    b.u16(static_cast<uint32_t>(optNum(p, "arg2", 0, what, 0, 0xFFFF)));
    if (fmt_ >= 0x200) {
      b.u8(static_cast<uint32_t>(optNum(p, "duplex", 1, what, 0, 255)));
      b.u16(sizeRef(p["duplex_size"], what + ", duplex_size"));
    } else if (p["duplex"] || p["duplex_size"]) {
      needFormat(0x200, what, "duplex");
    }
    if (fmt_ >= 0x500)
      b.u16(static_cast<uint32_t>(optNum(p, "flag", 0, what, 0, 0xFFFF)));
    else if (p["flag"])
      needFormat(0x500, what, "flag");
    add(10, id, kPrimary, b.take());
  }
}

void Compiler::emitTrays(int category, const char* key) {
  YAML::Node list = root_[key];
  if (!list) return;
  std::set<uint16_t> papers;
  for (const auto& p : tables_[10]) papers.insert(p.id);
  std::set<uint16_t> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    YAML::Node t = list[i];
    std::string what =
        std::string(key == std::string("input_trays") ? "input tray " : "output tray ") +
        (t["name"] && t["name"].IsScalar() ? "\"" + t["name"].Scalar() + "\"" : std::to_string(i + 1));
    checkKeys(t, what, {"id", "name", "size", "media_source", "papers", "feeds", "duplex", "second"});
    auto id = static_cast<uint16_t>(numIn(t["id"], what + ", id", 1, 0xFFFF));
    if (!seen.insert(id).second)
      throw CompileError(what + ": tray ID " + std::to_string(id) + " is used twice");
    if (!t["size"]) throw CompileError(what + ": size is required");
    std::vector<uint16_t> ids, feeds;
    for (const auto& p : t["papers"]) {
      auto pid = static_cast<uint16_t>(numIn(p, what + ", papers", 1, 0xFFFF));
      if (!papers.count(pid))
        throw CompileError(what + ": paper " + std::to_string(pid) + " is not described");
      ids.push_back(pid);
    }
    if (t["feeds"]) {
      for (const auto& f : t["feeds"])
        feeds.push_back(static_cast<uint16_t>(numIn(f, what + ", feeds", 0, 0xFFFF)));
      if (feeds.size() != ids.size())
        throw CompileError(what + ": feeds must give one entry per paper (" + std::to_string(ids.size()) +
                           ")");
    } else {
      feeds.assign(ids.size(), 0);
    }
    ByteWriter b;
    b.bytes(str(t["name"], what + ", name"));
    b.u16(sizeRef(t["size"], what + ", size"));
    b.u16(static_cast<uint32_t>(optNum(t, "media_source", 0, what, 0, 0xFFFF)));
    b.bytes(idList(ids));
    b.bytes(idList(feeds));
    if (fmt_ >= 0x200)
      b.u8(static_cast<uint32_t>(optNum(t, "duplex", 1, what, 0, 255)));
    else if (t["duplex"])
      needFormat(0x200, what, "duplex");
    if (fmt_ >= 0x400)
      b.bytes(str(t["second"], what + ", second"));
    else if (t["second"])
      needFormat(0x400, what, "second");
    add(category, id, kPrimary, b.take());
  }
}

void Compiler::emitImages() {
  YAML::Node list = root_["images"];
  for (size_t i = 0; list && i < list.size(); ++i) {
    YAML::Node m = list[i];
    std::string what = "image " + (m["key"] ? m["key"].Scalar() : std::to_string(i + 1));
    checkKeys(m, what, {"key", "id", "format", "words", "bitmap"});
    auto id = static_cast<uint16_t>(optNum(m, "id", i + 1, what, 1, 0xFFFF));
    if (m["key"]) imageKeys_[m["key"].Scalar()] = id;
    int format = static_cast<int>(optNum(m, "format", 1, what, 0, 255));
    if (format != 1 && format != 2) throw CompileError(what + ": the picture format is 1 or 2");
    ByteWriter b;
    b.u8(static_cast<uint32_t>(format));
    YAML::Node w = m["words"];
    b.u16(w ? static_cast<uint32_t>(numIn(w[0], what + ", words", 0, 0xFFFF)) : 0);
    b.u16(w ? static_cast<uint32_t>(numIn(w[1], what + ", words", 0, 0xFFFF)) : 0);
    b.u16(0);  // nothing in the skipped block
    if (!m["bitmap"]) throw CompileError(what + ": bitmap is required");
    Bytes file = bitmapFile(packedBitmap(m["bitmap"], what + ", bitmap"));
    b.u32(static_cast<uint32_t>(file.size()));
    b.bytes(file);
    add(12, id, kPrimary, b.take());
  }
}

void Compiler::emitIcons() {
  YAML::Node list = root_["icons"];
  for (size_t i = 0; list && i < list.size(); ++i) {
    YAML::Node m = list[i];
    std::string what = "icon " + (m["key"] ? m["key"].Scalar() : std::to_string(i + 1));
    checkKeys(m, what, {"key", "id", "bitmap"});
    auto id = static_cast<uint16_t>(optNum(m, "id", i + 1, what, 1, 0xFFFF));
    if (m["key"]) iconKeys_[m["key"].Scalar()] = id;
    if (!m["bitmap"]) throw CompileError(what + ": bitmap is required");
    Bytes dib = packedBitmap(m["bitmap"], what + ", bitmap");
    if (dib.size() > 0xFFFF) throw CompileError(what + ": the bitmap is larger than an icon record holds");
    ByteWriter b;
    b.u16(static_cast<uint32_t>(dib.size()));
    b.bytes(dib);
    add(18, id, kPrimary, b.take());
  }
}

void Compiler::emitOptions() {
  // Items first get their record IDs in option order (collectOptions); the
  // item tables list them in that order, so an item's ID is its position.
  for (auto& o : options_) {
    const YAML::Node& n = o.node;
    ByteWriter b;
    b.bytes(str(n["name"], o.what + ", name"));
    b.u8(static_cast<uint32_t>(optNum(n, "method", 3, o.what, 0, 255)));
    uint32_t def = 0;
    if (YAML::Node d = n["default"]) {
      std::string s = scalar(d, o.what + ", default");
      bool byName = false;
      for (size_t k = 0; k < o.items.size(); ++k)
        if (o.items[k].name == s) def = static_cast<uint32_t>(k + 1), byName = true;
      if (!byName) def = static_cast<uint32_t>(numIn(d, o.what + ", default", 0, 0xFFFF));
      if (def > o.items.size())
        throw CompileError(o.what + ": default item " + std::to_string(def) + " is beyond its " +
                           std::to_string(o.items.size()) + " items");
    }
    b.u16(def);
    b.u16(sizeRef(n["size"], o.what + ", size"));
    std::vector<uint16_t> itemIds;
    for (const auto& it : o.items) itemIds.push_back(it.recordId);
    b.bytes(idList(itemIds));
    b.bytes(idList(o.rules7));
    b.bytes(idList(o.rules8));
    b.u16(iconRef(n["icon"], o.what + ", icon"));
    if (fmt_ >= 0x400)
      b.bytes(str(n["second"], o.what + ", second"));
    else if (n["second"])
      needFormat(0x400, o.what, "second");
    add(o.category, o.setting, o.file, b.take());

    int itemCategory = o.category == 3 ? 13 : 14;
    for (size_t k = 0; k < o.items.size(); ++k) {
      const ItemDesc& it = o.items[k];
      std::string what =
          o.what + " item " + std::to_string(k + 1) + (it.name.empty() ? "" : " \"" + it.name + "\"");
      checkKeys(it.node, what, {"name", "value", "ref", "size", "icon"});
      ByteWriter ib;
      ib.bytes(str(it.node["name"], what + ", name"));
      uint16_t refCat = 0, refId = 0;
      if (YAML::Node r = it.node["ref"]) {
        // {paper: id}, {input_tray: id}, {output_tray: id}, {paper_type: id} or {category, id}
        static const std::map<std::string, uint16_t> kinds = {
            {"paper", 10}, {"input_tray", 5}, {"output_tray", 6}, {"paper_type", 19}, {"font", 11}};
        checkKeys(r, what + ", ref",
                  {"paper", "input_tray", "output_tray", "paper_type", "font", "category", "id"});
        for (const auto& [k2, cat] : kinds)
          if (r[k2]) refCat = cat, refId = static_cast<uint16_t>(numIn(r[k2], what + ", ref", 0, 0xFFFF));
        if (r["category"]) {
          refCat = static_cast<uint16_t>(numIn(r["category"], what + ", ref category", 1, 23));
          refId = static_cast<uint16_t>(numIn(r["id"], what + ", ref id", 0, 0xFFFF));
        }
        if (refCat == 0) throw CompileError(what + ", ref: names no record");
      }
      ib.u16(refCat);
      ib.u16(refId);
      ib.u16(sizeRef(it.node["size"], what + ", size"));
      ib.bytes(idList(it.rules7));
      ib.bytes(idList(it.rules8));
      ib.bytes(value(it.node["value"], o.type, o.file, what + ", value"));
      ib.u16(iconRef(it.node["icon"], what + ", icon"));
      add(itemCategory, it.recordId, o.file, ib.take());
    }
  }
  // referenced records must exist
  for (const auto& o : options_)
    for (size_t k = 0; k < o.items.size(); ++k)
      if (YAML::Node r = o.items[k].node["ref"])
        for (const auto& [key, cat] : std::map<std::string, int>{
                 {"paper", 10}, {"input_tray", 5}, {"output_tray", 6}, {"paper_type", 19}})
          if (r[key]) {
            auto id = static_cast<uint16_t>(num(r[key], o.what));
            bool found = false;
            for (const auto& e : tables_[cat]) found = found || e.id == id;
            if (!found)
              throw CompileError(o.what + " item " + std::to_string(k + 1) + ": refers to " + key + " " +
                                 std::to_string(id) + ", which is not described");
          }
}

void Compiler::emitRules(int category, const char* key) {
  YAML::Node list = root_[key];
  for (size_t i = 0; list && i < list.size(); ++i) {
    YAML::Node r = list[i];
    std::string what = std::string(key) + " rule " + std::to_string(i + 1) +
                       (r["key"] ? " (" + r["key"].Scalar() + ")" : "");
    checkKeys(r, what,
              {"key", "item", "action", "skip_when_validating", "skip_when_sweeping", "size_check", "message",
               "conditions", "solutions", "attach"});
    ByteWriter b;
    b.bytes(item(r["item"], 0, kPrimary, what + ", item"));
    uint32_t action = static_cast<uint32_t>(optNum(r, "action", 1, what, 0, 255));
    if (optNum(r, "skip_when_validating", 0, what, 0, 1)) action |= 0x100;
    if (optNum(r, "skip_when_sweeping", 0, what, 0, 1)) action |= 0x200;
    action |= static_cast<uint32_t>(optNum(r, "size_check", 0, what, 0, 15)) << 10;
    b.u16(action);
    b.bytes(str(r["message"], what + ", message"));
    b.bytes(conditions(r["conditions"], kPrimary, what));
    ByteWriter sol;
    YAML::Node s = r["solutions"];
    size_t count = s ? s.size() : 0;
    for (size_t k = 0; k < count; ++k)
      sol.bytes(
          item(s[k], static_cast<uint16_t>(k + 1), kPrimary, what + ", solution " + std::to_string(k + 1)));
    b.u32(static_cast<uint32_t>(2 + sol.size()));
    b.u16(static_cast<uint32_t>(count));
    b.bytes(sol.data());
    add(category, static_cast<uint16_t>(i + 1), kPrimary, b.take());
  }
}

void Compiler::emitImageConditions() {
  YAML::Node list = root_["image_conditions"];
  for (size_t i = 0; list && i < list.size(); ++i) {
    YAML::Node c = list[i];
    std::string what = "image condition " + std::to_string(i + 1);
    checkKeys(c, what, {"conditions", "x", "y", "image"});
    ByteWriter b;
    b.bytes(conditions(c["conditions"], kPrimary, what));
    b.u16(static_cast<uint32_t>(optNum(c, "x", 0, what, 0, 0xFFFF)));
    b.u16(static_cast<uint32_t>(optNum(c, "y", 0, what, 0, 0xFFFF)));
    uint16_t image = imageRef(c["image"], what + ", image");
    bool found = false;
    for (const auto& e : tables_[12]) found = found || e.id == image;
    if (!found) throw CompileError(what + ": image " + std::to_string(image) + " is not described");
    b.u16(image);
    add(9, static_cast<uint16_t>(i + 1), kPrimary, b.take());
  }
}

Bytes Compiler::qfm(const YAML::Node& q, const std::string& what) {
  checkKeys(q, what,
            {"face",          "family",           "font_id",   "vertical_aspect", "horizontal_aspect",
             "ascent",        "internal_leading", "leading",   "italic",          "underline",
             "strikeout",     "weight",           "charset",   "pitch_family",    "avg_width",
             "max_width",     "first_char",       "last_char", "default_char",    "break_char",
             "default_width", "widths",           "kerning",   "metrics"});
  auto n = [&](const char* k, int64_t def, int64_t lo, int64_t hi) {
    return optNum(q, k, def, what, lo, hi);
  };
  int first = static_cast<int>(n("first_char", 32, 0, 255));
  int last = static_cast<int>(n("last_char", 255, 0, 255));
  if (last < first) throw CompileError(what + ": last_char is below first_char");
  // widths: one number for every character (fixed pitch) or a list from first_char
  std::vector<uint16_t> widths(static_cast<size_t>(last - first + 1), 0);
  YAML::Node w = q["widths"];
  if (!w) throw CompileError(what + ": widths are required");
  if (w.IsScalar()) {
    std::fill(widths.begin(), widths.end(), static_cast<uint16_t>(numIn(w, what + ", widths", 0, 0xFFFF)));
  } else {
    if (w.size() != widths.size())
      throw CompileError(what + ": widths must give " + std::to_string(widths.size()) + " values");
    for (size_t i = 0; i < widths.size(); ++i)
      widths[i] = static_cast<uint16_t>(numIn(w[i], what + ", widths", 0, 0xFFFF));
  }
  std::string face = q["face"] ? ansi(q["face"], what + ", face") : "";
  std::string family = q["family"] ? ansi(q["family"], what + ", family") : face;
  std::string id = q["font_id"] ? scalar(q["font_id"], what + ", font_id") : "0";
  for (char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      throw CompileError(what + ": font_id is hexadecimal digits");

  // Body: the fixed fields (block offsets 6-82), then names, metrics, widths,
  // kerning and the font ID, each at a computed body offset.
  constexpr size_t kFixed = 84;  // block bytes up to the first variable part
  ByteWriter var;
  uint32_t namesAt = kFixed - 6 + var.size();
  var.raw(face.data(), face.size());
  var.u8(0);
  var.raw(family.data(), family.size());
  var.u8(0);
  uint32_t metricsAt = kFixed - 6 + static_cast<uint32_t>(var.size());
  {
    std::array<int32_t, 26> m{};  // 52 bytes as 16-bit fields
    YAML::Node mm = q["metrics"];
    if (mm) {
      checkKeys(mm, what + ", metrics",
                {"lowest_size", "cap_height", "x_height", "strikeout_basis", "italic_angle",
                 "superscript_y_offset", "subscript_y_offset", "superscript_y_size", "subscript_y_size",
                 "underscore_size", "strikeout_size"});
      static const std::pair<const char*, int> at[] = {
          {"lowest_size", 8},         {"cap_height", 14},         {"x_height", 16},
          {"strikeout_basis", 18},    {"italic_angle", 22},       {"superscript_y_offset", 24},
          {"subscript_y_offset", 26}, {"superscript_y_size", 28}, {"subscript_y_size", 30},
          {"underscore_size", 34},    {"strikeout_size", 46}};
      for (const auto& [k, off] : at)
        if (mm[k]) m[off / 2] = static_cast<int32_t>(numIn(mm[k], what + ", metrics " + k, -32768, 65535));
    }
    for (auto v : m) var.u16(static_cast<uint32_t>(v));
  }
  uint32_t widthsAt = kFixed - 6 + static_cast<uint32_t>(var.size());
  for (auto v : widths) var.u16(v);
  uint32_t kernAt = 0;
  if (YAML::Node k = q["kerning"]) {
    kernAt = kFixed - 6 + static_cast<uint32_t>(var.size());
    var.u16(static_cast<uint32_t>(k.size()));
    for (const auto& e : k) {
      if (!e.IsSequence() || e.size() != 3)
        throw CompileError(what + ", kerning: entries are [first, second, amount]");
      var.u8(static_cast<uint32_t>(numIn(e[0], what + ", kerning", 0, 255)));
      var.u8(static_cast<uint32_t>(numIn(e[1], what + ", kerning", 0, 255)));
      var.u16(static_cast<uint32_t>(numIn(e[2], what + ", kerning", -32768, 32767)));
    }
  }
  uint32_t idAt = kFixed - 6 + static_cast<uint32_t>(var.size());
  var.raw(id.data(), id.size());
  var.u8(0);

  int64_t defWidth = n("default_width", widths.empty() ? 0 : widths[0], 0, 0xFFFF);
  if (widthsAt > 0xFFFF) throw CompileError(what + ": the width table lies beyond a 16-bit offset");
  ByteWriter b;
  b.u16(0x100);  // head: block version and size
  b.u32(0);
  b.u16(0);                                                               // 6
  b.u16(0);                                                               // 8
  b.u16(static_cast<uint32_t>(n("vertical_aspect", 600, 0, 0xFFFF)));     // 10
  b.u16(static_cast<uint32_t>(n("horizontal_aspect", 600, 0, 0xFFFF)));   // 12
  b.u16(static_cast<uint32_t>(n("ascent", 750, -32768, 32767)));          // 14
  b.u16(static_cast<uint32_t>(n("internal_leading", 0, -32768, 32767)));  // 16
  b.u16(static_cast<uint32_t>(n("leading", 0, -32768, 32767)));           // 18
  b.u8(static_cast<uint32_t>(n("italic", 0, 0, 255)));                    // 20
  b.u8(static_cast<uint32_t>(n("underline", 0, 0, 255)));                 // 21
  b.u8(static_cast<uint32_t>(n("strikeout", 0, 0, 255)));                 // 22
  b.u16(static_cast<uint32_t>(n("weight", 400, 0, 1000)));                // 23
  b.u8(static_cast<uint32_t>(n("charset", 0, 0, 255)));                   // 25
  b.u32(0);                                                               // 26
  b.u8(static_cast<uint32_t>(n("pitch_family", 0x21, 0, 255)));           // 30
  b.u16(static_cast<uint32_t>(n("avg_width", 0, -32768, 32767)));         // 31
  b.u16(static_cast<uint32_t>(n("max_width", 0, -32768, 32767)));         // 33
  b.u8(static_cast<uint32_t>(first));                                     // 35
  b.u8(static_cast<uint32_t>(last));                                      // 36
  b.u8(static_cast<uint32_t>(n("default_char", 0, 0, 255)));              // 37
  b.u8(static_cast<uint32_t>(n("break_char", 0, 0, 255)));                // 38
  b.u16(0);                                                               // 39
  b.u16(static_cast<uint32_t>(defWidth));                                 // 41 (body 35)
  b.u16(0);                                                               // 43
  b.u32(namesAt);                                                         // 45
  b.u32(0);                                                               // 49
  b.u16(static_cast<uint32_t>(defWidth));                                 // 53
  b.u16(0);                                                               // 55
  b.u16(widthsAt);                                                        // 57
  b.u32(metricsAt);                                                       // 59
  b.u32(widthsAt);                                                        // 63
  b.u32(0);                                                               // 67
  b.u32(kernAt);                                                          // 71
  b.u16(0);                                                               // 75
  b.u16(0);                                                               // 77: no search tables
  b.u32(idAt);                                                            // 79
  b.u8(0);                                                                // 83
  b.bytes(var.data());
  b.patchU32(2, static_cast<uint32_t>(b.size()));
  return b.take();
}

void Compiler::emitFonts() {
  YAML::Node list = root_["fonts"];
  for (size_t i = 0; list && i < list.size(); ++i) {
    YAML::Node f = list[i];
    std::string what = "font " + (f["name"] && f["name"].IsScalar() ? "\"" + f["name"].Scalar() + "\""
                                                                    : std::to_string(i + 1));
    checkKeys(f, what, {"id", "name", "device_name", "substitutes", "names", "flag", "extensions", "qfm"});
    auto id = static_cast<uint16_t>(optNum(f, "id", i + 1, what, 1, 0xFFFF));
    ByteWriter b;
    b.bytes(str(f["name"], what + ", name"));
    b.bytes(str(f["device_name"], what + ", device_name"));
    for (const char* key : {"substitutes", "names"}) {
      std::vector<Bytes> texts;
      for (const auto& s : f[key]) {
        Bytes t = str(s, what + ", " + key);
        texts.emplace_back(t.begin() + 2, t.end());  // lengths stand in their own array
      }
      b.u16(static_cast<uint32_t>(texts.size()));
      for (const auto& t : texts) b.u16(static_cast<uint32_t>(t.size()));
      for (const auto& t : texts) b.bytes(t);
    }
    b.u16(0);  // nothing in the skipped block
    if (!f["qfm"]) throw CompileError(what + ": qfm is required");
    Bytes q = qfm(f["qfm"], what + ", qfm");
    b.u32(static_cast<uint32_t>(q.size()));
    b.bytes(q);
    b.u16(static_cast<uint32_t>(optNum(f, "flag", 0, what, 0, 0xFFFF)));
    if (fmt_ >= 0x400) {
      YAML::Node e = f["extensions"];
      b.u16(e ? static_cast<uint32_t>(e.size()) : 0);
      for (size_t k = 0; e && k < e.size(); ++k)
        b.bytes(typedValue(e[k], kPrimary, what + ", extension " + std::to_string(k + 1)));
    } else if (f["extensions"]) {
      needFormat(0x400, what, "extensions");
    }
    add(11, id, kPrimary, b.take());
  }
}

void Compiler::emitJobCommands() {
  YAML::Node list = root_["job_commands"];
  for (size_t i = 0; list && i < list.size(); ++i) {
    YAML::Node c = list[i];
    std::string what = "job command " + std::to_string(i + 1);
    checkKeys(c, what, {"setting", "conditions", "command", "argument", "flag"});
    if (!c["command"]) throw CompileError(what + ": no command text");
    uint16_t setting = c["setting"] ? settingId(c["setting"], what + ", setting") : 0;
    if (setting == 0 && !c["argument"] && scalar(c["command"], what)[0] != '%')
      throw CompileError(what + ": a command without a setting needs an argument");
    ByteWriter b;
    b.u16(setting);
    b.bytes(conditions(c["conditions"], kPrimary, what));
    b.bytes(str(c["command"], what + ", command"));
    b.bytes(str(c["argument"], what + ", argument"));
    if (fmt_ >= 0x500)
      b.u16(static_cast<uint32_t>(optNum(c, "flag", 0, what, 0, 0xFFFF)));
    else if (c["flag"])
      needFormat(0x500, what, "flag");
    add(15, static_cast<uint16_t>(i + 1), kPrimary, b.take());
  }
}

void Compiler::emitProductData() {
  YAML::Node list = root_["product_data"];
  for (size_t i = 0; list && i < list.size(); ++i) {
    YAML::Node c = list[i];
    std::string what = "product data " + std::to_string(i + 1);
    checkKeys(c, what, {"conditions", "bytes", "data"});
    ByteWriter b;
    b.bytes(conditions(c["conditions"], kPrimary, what));
    YAML::Node two = c["bytes"];
    b.u8(two ? static_cast<uint32_t>(numIn(two[0], what, 0, 255)) : 0);
    b.u8(two ? static_cast<uint32_t>(numIn(two[1], what, 0, 255)) : 0);
    YAML::Node d = c["data"];
    b.u16(d ? static_cast<uint32_t>(d.size()) : 0);
    for (size_t k = 0; d && k < d.size(); ++k)
      b.u8(static_cast<uint32_t>(numIn(d[k], what + ", data", 0, 255)));
    add(16, static_cast<uint16_t>(i + 1), kPrimary, b.take());
  }
}

void Compiler::emitPaperTypes() {
  YAML::Node list = root_["paper_types"];
  if (!list) return;
  needFormat(0x200, "paper types", "paper-type records");
  for (size_t i = 0; i < list.size(); ++i) {
    YAML::Node t = list[i];
    std::string what = "paper type " + (t["name"] && t["name"].IsScalar() ? "\"" + t["name"].Scalar() + "\""
                                                                          : std::to_string(i + 1));
    checkKeys(t, what, {"id", "name", "duplex", "second"});
    ByteWriter b;
    b.bytes(str(t["name"], what + ", name"));
    b.u8(static_cast<uint32_t>(optNum(t, "duplex", 1, what, 0, 255)));
    if (fmt_ >= 0x400)
      b.bytes(str(t["second"], what + ", second"));
    else if (t["second"])
      needFormat(0x400, what, "second");
    add(19, static_cast<uint16_t>(numIn(t["id"], what + ", id", 1, 0xFFFF)), kPrimary, b.take());
  }
}

void Compiler::emitFavourites() {
  YAML::Node list = root_["favourites"];
  if (!list) return;
  needFormat(0x300, "favourites", "favourite records");
  for (size_t i = 0; i < list.size(); ++i) {
    YAML::Node f = list[i];
    std::string what = "favourite " + (f["name"] && f["name"].IsScalar() ? "\"" + f["name"].Scalar() + "\""
                                                                         : std::to_string(i + 1));
    checkKeys(f, what, {"name", "settings"});
    ByteWriter entries;
    YAML::Node s = f["settings"];
    size_t count = s ? s.size() : 0;
    for (size_t k = 0; k < count; ++k) {
      std::string w = what + ", setting " + std::to_string(k + 1);
      checkKeys(s[k], w, {"setting", "value", "type"});
      uint16_t id = settingId(s[k]["setting"], w);
      int type = settingType(id, s[k], w);
      Bytes v = value(s[k]["value"], type, kPrimary, w);
      if (v[0] == 128 || (type != 6 && v.size() - 3 > 4))
        throw CompileError(w + ": a favourite value must fit in 4 bytes or be a string");
      entries.u16(id);
      entries.bytes(v);
    }
    ByteWriter b;
    b.bytes(str(f["name"], what + ", name"));
    b.u32(static_cast<uint32_t>(2 + entries.size()));
    b.u16(static_cast<uint32_t>(count));
    b.bytes(entries.data());
    add(21, static_cast<uint16_t>(i + 1), kPrimary, b.take());
  }
}

void Compiler::emitDeviceQueries() {
  YAML::Node list = root_["device_queries"];
  for (size_t i = 0; list && i < list.size(); ++i) {
    YAML::Node q = list[i];
    std::string what = "device query " + std::to_string(i + 1);
    checkKeys(q, what, {"target", "setting", "type", "size", "kind", "flag", "index", "queries", "values"});
    uint16_t setting = q["setting"] ? settingId(q["setting"], what + ", setting") : 0;
    int type = setting ? settingType(setting, q, what) : (q["type"] ? typeCode(q["type"], what) : 0);
    static const int kSizes[] = {0, 4, 2, 2, 4, 4, 0, 4, 1, 92, 4};
    ByteWriter b;
    b.u16(static_cast<uint32_t>(optNum(q, "target", 3, what, 0, 0xFFFF)));
    b.u16(setting);
    b.u8(static_cast<uint32_t>(type));
    b.u16(static_cast<uint32_t>(optNum(q, "size", kSizes[type], what, 0, 0xFFFF)));
    b.u8(static_cast<uint32_t>(optNum(q, "kind", type == 8 ? 5 : type, what, 0, 255)));
    if (fmt_ < 0x1000 && q["flag"]) needFormat(0x1000, what, "flag");
    b.u16(static_cast<uint32_t>(optNum(q, "flag", 0, what, 0, 0xFFFF)));
    b.u16(static_cast<uint32_t>(optNum(q, "index", 0, what, 0, 0xFFFF)));
    ByteWriter strs;
    YAML::Node qs = q["queries"];
    for (size_t k = 0; qs && k < qs.size(); ++k) strs.bytes(str(qs[k], what + ", query"));
    b.u32(static_cast<uint32_t>(2 + strs.size()));
    b.u16(qs ? static_cast<uint32_t>(qs.size()) : 0);
    b.bytes(strs.data());
    ByteWriter vals;
    YAML::Node vs = q["values"];
    for (size_t k = 0; vs && k < vs.size(); ++k) vals.bytes(typedValue(vs[k], kPrimary, what + ", value"));
    b.u32(static_cast<uint32_t>(2 + vals.size()));
    b.u16(vs ? static_cast<uint32_t>(vs.size()) : 0);
    b.bytes(vals.data());
    add(22, static_cast<uint16_t>(i + 1), kPrimary, b.take());
  }
}

void Compiler::emitTrayIndexes() {
  YAML::Node list = root_["tray_indexes"];
  for (size_t i = 0; list && i < list.size(); ++i) {
    YAML::Node t = list[i];
    std::string what = "tray index " + std::to_string(i + 1);
    checkKeys(t, what, {"conditions", "map"});
    ByteWriter b;
    b.bytes(conditions(t["conditions"], kPrimary, what));
    YAML::Node m = t["map"];
    size_t count = m ? m.size() : 0;
    b.u32(static_cast<uint32_t>(2 + 6 * count));
    b.u16(static_cast<uint32_t>(count));
    for (size_t k = 0; k < count; ++k) {
      checkKeys(m[k], what + ", map", {"word", "tray", "index"});
      b.u16(static_cast<uint32_t>(optNum(m[k], "word", 0, what, 0, 0xFFFF)));
      b.u16(static_cast<uint32_t>(numIn(m[k]["tray"], what + ", tray", 0, 0xFFFF)));
      b.u16(static_cast<uint32_t>(numIn(m[k]["index"], what + ", index", 0, 0xFFFF)));
    }
    add(23, static_cast<uint16_t>(i + 1), kPrimary, b.take());
  }
}

Bytes Compiler::printerInfo() {
  YAML::Node pi = root_["printer_info"];
  if (pi && !pi.IsMap()) throw CompileError("printer_info: expected a mapping");
  if (pi) {
    for (auto it = pi.begin(); it != pi.end(); ++it) {
      std::string k = it->first.Scalar();
      bool ok = false;
      for (const auto& row : kPrinterInfoItems) ok = ok || (row.key && k == row.key);
      if (!ok) throw CompileError("printer_info: unknown item \"" + k + "\"");
    }
  }
  ByteWriter b;
  b.u32(0);  // item 0: distance to the category table, set below
  for (const auto& row : kPrinterInfoItems) {
    if (row.item == 0) continue;
    std::string what = "printer info item " + std::to_string(row.item) + " (" + row.key + ")";
    YAML::Node n = pi ? pi[row.key] : YAML::Node();
    auto element = [&](const YAML::Node& e) {
      if (row.elem == 0) {
        if (row.item == 38 && e.IsMap()) throw CompileError(what + ": library names must be plain text");
        b.bytes(str(e, what));
        return;
      }
      int64_t v;
      if (row.item == 1) v = imageRef(e, what);
      // The header writer sizes its buffer from item 2: it must be positive.
      else if (row.item == 2)
        v = numIn(e, what, 1, INT32_MAX);
      else
        v = numIn(e, what, row.elem == 4 ? INT32_MIN : 0,
                  row.elem == 1   ? 0xFF
                  : row.elem == 2 ? 0xFFFF
                                  : 0xFFFFFFFFLL);
      if (row.elem == 1)
        b.u8(static_cast<uint32_t>(v));
      else if (row.elem == 2)
        b.u16(static_cast<uint32_t>(v));
      else
        b.u32(static_cast<uint32_t>(v));
    };
    if (row.count == 0) {
      if (n && !n.IsNull() && !n.IsSequence()) throw CompileError(what + ": expected a list");
      size_t count = n && n.IsSequence() ? n.size() : 0;
      b.u16(static_cast<uint32_t>(count));
      for (size_t i = 0; i < count; ++i) element(n[i]);
    } else if (!n || n.IsNull()) {
      if (row.elem == 0)
        b.u16(0);
      else
        for (int i = 0; i < row.elem; ++i) b.u8(0);
    } else {
      element(n);
    }
  }
  b.patchU32(0, static_cast<uint32_t>(b.size() - 4));
  return b.take();
}

Bytes Compiler::header(int file) {
  ByteWriter h;
  h.fixedText(file == kPrimary ? fileName_ : companionName_, 64);
  h.fixedText(file == kPrimary ? versionText_ : companionVersion_, 24);
  h.u32(0);
  h.u8(fmt_ >> 24);  // the format version is stored big-endian
  h.u8(fmt_ >> 16);
  h.u8(fmt_ >> 8);
  h.u8(fmt_);
  h.fixedText(model_, 64);
  h.fixedText(file == kPrimary ? companionName_ : std::string(), 64);
  return h.take();
}

// Which table entries file `file` carries for a category (see the top).
std::vector<const Entry*> tableOf(const std::map<int, std::vector<Entry>>& tables,
                                  const std::vector<Entry>& groups, int category, int file) {
  std::vector<const Entry*> out;
  if (category == 20) {
    for (const auto& e : groups) out.push_back(&e);
    return out;
  }
  auto it = tables.find(category);
  if (it == tables.end()) return out;
  for (const auto& e : it->second)
    if (file == kPrimary || category == 13 || category == 14 || e.file == file) out.push_back(&e);
  return out;
}

CompiledPair Compiler::run() {
  readFileSection();
  readSettings();
  collectOptions();
  collectRules(7, "constraints");
  collectRules(8, "requirements");
  emitPapers();
  emitTrays(5, "input_trays");
  emitTrays(6, "output_trays");
  emitImages();
  emitIcons();
  emitPaperTypes();
  emitOptions();
  emitRules(7, "constraints");
  emitRules(8, "requirements");
  emitImageConditions();
  emitFonts();
  emitJobCommands();
  emitProductData();
  emitFavourites();
  emitDeviceQueries();
  emitTrayIndexes();
  for (auto it = root_.begin(); it != root_.end(); ++it) {
    static const std::set<std::string> known = {"file",
                                                "settings",
                                                "printer_info",
                                                "papers",
                                                "input_trays",
                                                "output_trays",
                                                "images",
                                                "icons",
                                                "paper_types",
                                                "options",
                                                "constraints",
                                                "requirements",
                                                "image_conditions",
                                                "fonts",
                                                "job_commands",
                                                "product_data",
                                                "favourites",
                                                "device_queries",
                                                "tray_indexes"};
    if (!known.count(it->first.Scalar()))
      throw CompileError("description: unknown section \"" + it->first.Scalar() + "\"");
  }
  for (const auto& [cat, entries] : tables_) {
    if (entries.size() > 0xFFFF) throw CompileError("category " + std::to_string(cat) + ": too many records");
    // A lookup by ID takes the first match, so a second record with the
    // same ID could never be reached.
    std::set<uint16_t> ids;
    for (const auto& e : entries)
      if (!ids.insert(e.id).second)
        throw CompileError(std::string(categoryName(cat)) + ": two records have the ID " +
                           std::to_string(e.id));
  }
  // Icons and pictures named by number must exist.
  auto exists = [&](int cat, uint16_t id) {
    for (const auto& e : tables_[cat])
      if (e.id == id) return true;
    return false;
  };
  for (const auto& [cat, entries] : tables_) {
    if (cat != 3 && cat != 4 && cat != 13 && cat != 14) continue;
    for (const auto& e : entries) {
      uint16_t icon = static_cast<uint16_t>(e.body[e.body.size() - 2] | (e.body[e.body.size() - 1] << 8));
      if ((cat == 13 || cat == 14) && icon && !exists(18, icon))
        throw CompileError(std::string(categoryName(cat)) + " record " + std::to_string(e.id) + ": icon " +
                           std::to_string(icon) + " is not described");
    }
  }
  for (const auto& o : options_)
    if (uint16_t icon = iconRef(o.node["icon"], o.what + ", icon"); icon && !exists(18, icon))
      throw CompileError(o.what + ": icon " + std::to_string(icon) + " is not described");
  if (YAML::Node pi = root_["printer_info"]; pi && pi["logo_image"]) {
    uint16_t logo = imageRef(pi["logo_image"], "printer info item 1 (logo_image)");
    if (logo && !exists(12, logo))
      throw CompileError("printer info item 1 (logo_image): image " + std::to_string(logo) +
                         " is not described");
  }

  Bytes info = printerInfo();
  int files = companionName_.empty() ? 1 : 2;
  std::vector<Entry> groupEntries[2];
  for (int f = 0; f < files; ++f)
    for (size_t i = 0; i < groups_[f].size(); ++i)
      groupEntries[f].push_back({static_cast<uint16_t>(i + 1), f, groups_[f][i]});
  if (files == 1 && !groups_[1].empty())
    throw CompileError("grouped values of a companion that does not exist");

  // Pass 1: where every record lies in its file.
  uint32_t recordsStart[2] = {0, 0};
  for (int f = 0; f < files; ++f) {
    uint32_t pos =
        224 + static_cast<uint32_t>(info.size()) + 6 + 7 * static_cast<uint32_t>(kCategoryOrder.size());
    for (int cat : kCategoryOrder)
      pos += 6 + 7 * static_cast<uint32_t>(tableOf(tables_, groupEntries[f], cat, f).size());
    recordsStart[f] = pos;
  }
  uint32_t pos[2] = {recordsStart[0], recordsStart[1]};
  for (int cat : kCategoryOrder) {
    auto place = [&](Entry& e) {
      e.offset = pos[e.file];
      uint64_t next = uint64_t(pos[e.file]) + 6 + e.body.size();
      if (next > 0xFFFFFFFFULL) throw CompileError("the file grows beyond 4 GiB");
      pos[e.file] = static_cast<uint32_t>(next);
    };
    if (cat == 20) {
      for (int f = 0; f < files; ++f)
        for (auto& e : groupEntries[f]) place(e);
    } else {
      for (auto& e : tables_[cat]) place(e);
    }
  }

  // Pass 2: write each file.
  CompiledPair out;
  for (int f = 0; f < files; ++f) {
    ByteWriter w;
    w.bytes(header(f));
    w.bytes(info);
    // category table
    w.u32(2 + 7 * static_cast<uint32_t>(kCategoryOrder.size()));
    w.u16(static_cast<uint32_t>(kCategoryOrder.size()));
    size_t catEntries = w.size();
    for (int cat : kCategoryOrder) {
      w.u8(f == kPrimary ? 2 : 1);
      w.u16(static_cast<uint32_t>(cat));
      w.u32(0);
    }
    for (size_t i = 0; i < kCategoryOrder.size(); ++i) {
      int cat = kCategoryOrder[i];
      w.patchU32(catEntries + 7 * i + 3, static_cast<uint32_t>(w.size()));
      auto entries = tableOf(tables_, groupEntries[f], cat, f);
      w.u32(2 + 7 * static_cast<uint32_t>(entries.size()));
      w.u16(static_cast<uint32_t>(entries.size()));
      for (const Entry* e : entries) {
        w.u8(e->file == kPrimary ? 2 : 1);
        w.u16(e->id);
        w.u32(e->offset);
      }
    }
    if (w.size() != recordsStart[f]) throw CompileError("internal: table layout mismatch");
    for (int cat : kCategoryOrder) {
      auto write = [&](const Entry& e) {
        if (e.file != f) return;
        if (w.size() != e.offset) throw CompileError("internal: record layout mismatch");
        w.u32(static_cast<uint32_t>(2 + e.body.size()));
        w.u16(e.id);
        w.bytes(e.body);
      };
      if (cat == 20) {
        for (const auto& e : groupEntries[f]) write(e);
      } else {
        for (const auto& e : tables_[cat]) write(e);
      }
    }
    if (f == kPrimary) {
      out.primaryName = fileName_;
      out.primary = w.take();
    } else {
      out.companionName = companionName_;
      out.companion = w.take();
    }
  }
  return out;
}

// Expands YAML merge keys ("<<: *anchor"), which the descriptions use for
// records that differ in a field or two; keys given beside the merge win.
// The expanded tree is written out as flow text and parsed again: building
// it node by node makes yaml-cpp merge its node stores over and over, which
// grows with the square of the description.
//
// Anchors and aliases are resolved by the parser into shared nodes, so a
// description may name itself ("x: &x [1, *x]") or grow each level from
// the one before; written out, either would never end. No model comes near
// the limits below, which bound the depth of the written tree and its size.
constexpr int kMaxDepth = 64;
constexpr size_t kMaxExpanded = size_t{32} << 20;

[[noreturn]] void tooLarge(int line, const std::string& what) {
  throw CompileError("description" + (line >= 0 ? ", line " + std::to_string(line + 1) : std::string()) +
                     ": " + what);
}

// `line`: the line of the nearest node above that knows its place.
void writeFlow(const YAML::Node& n, std::string& out, int depth = 0, int line = -1) {
  if (n.Mark().line >= 0) line = n.Mark().line;
  if (depth > kMaxDepth)
    tooLarge(line,
             "nested deeper than " + std::to_string(kMaxDepth) + " levels (an alias that names itself?)");
  if (out.size() > kMaxExpanded)
    tooLarge(line, "aliases expand it beyond " + std::to_string(kMaxExpanded >> 20) + " MB");
  if (n.IsSequence()) {
    out += '[';
    bool first = true;
    for (const auto& e : n) {
      if (!first) out += ", ";
      first = false;
      writeFlow(e, out, depth + 1, line);
    }
    out += ']';
    return;
  }
  if (n.IsMap()) {
    std::vector<std::pair<std::string, YAML::Node>> fields;
    for (auto it = n.begin(); it != n.end(); ++it)
      if (it->first.Scalar() != "<<") fields.emplace_back(it->first.Scalar(), it->second);
    if (YAML::Node m = n["<<"]) {
      std::vector<YAML::Node> sources;
      if (m.IsSequence())
        for (const auto& e : m) sources.push_back(e);
      else
        sources.push_back(m);
      for (const auto& src : sources) {
        if (!src.IsMap()) throw CompileError("description: a merge key (<<) must name a mapping");
        for (auto it = src.begin(); it != src.end(); ++it) {
          bool given = false;
          for (const auto& f : fields) given = given || f.first == it->first.Scalar();
          if (!given && it->first.Scalar() != "<<") fields.emplace_back(it->first.Scalar(), it->second);
        }
      }
    }
    out += '{';
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out += ", ";
      writeFlow(YAML::Node(fields[i].first), out, depth + 1, line);
      out += ": ";
      writeFlow(fields[i].second, out, depth + 1, line);
    }
    out += '}';
    return;
  }
  if (!n.IsDefined() || n.IsNull()) {
    out += '~';
    return;
  }
  out += '"';
  for (char c : n.Scalar()) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      static const char* hexDigits = "0123456789ABCDEF";
      out += "\\x";
      out += hexDigits[u >> 4];
      out += hexDigits[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

YAML::Node expandMerges(const YAML::Node& n) {
  std::string text;
  writeFlow(n, text);
  return YAML::Load(text);
}

}  // namespace

CompiledPair compile(const YAML::Node& description) {
  if (!description.IsMap()) throw CompileError("description: expected a mapping of sections");
  Compiler c(expandMerges(description));
  try {
    return c.run();
  } catch (const YAML::Exception& e) {
    throw CompileError(std::string("description: ") + e.what());
  }
}

CompiledPair compileText(const std::string& yamlText) {
  YAML::Node root;
  try {
    root = YAML::Load(yamlText);
  } catch (const YAML::Exception& e) {
    throw CompileError(std::string("description: ") + e.what());
  }
  return compile(root);
}

CompiledPair compileFile(const std::string& path) {
  // A description is read no further than one can be long.
  std::vector<uint8_t> bytes;
  if (std::string e = toolio::readFileUpTo(path, bytes, size_t{16} << 20, "a model description"); !e.empty())
    throw CompileError(e);
  try {
    return compileText(std::string(bytes.begin(), bytes.end()));
  } catch (const CompileError& e) {
    throw CompileError(path + ": " + e.what());
  }
}

}  // namespace dddc
