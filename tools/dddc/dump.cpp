// Prints a device-data file back as a model description that dddc compiles
// to the same bytes (for files this compiler wrote): the same sections,
// records and fields, with the derived parts (size records, grouped values,
// item record numbers, rule lists) given back in the form they came from.
// Settings are named after their option ("Paper size" gives paper_size),
// others setting_<ID>. Every read is bounded; a damaged file is reported,
// not trusted.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "dddc.h"
#include "format.h"

namespace dddc {
namespace {

// Thrown by the bounded reads and the consistency checks below and caught in Dumper::run, which
// turns it into the report. `at` is a file offset where one is known at the point of the throw.
struct Damaged {
  size_t at;
  std::string what;
};

// A cursor over bytes it does not own. `pos` is public because callers jump by assigning offsets
// taken from the file, so it may point past the end at any time; the reads check it through need()
// before touching a byte.
class Reader {
 public:
  explicit Reader(const Bytes& b) : b_(b) {}
  size_t pos = 0;
  const Bytes& bytes() const { return b_; }

  void need(size_t n, const char* what) const {
    // The first test must come before the second: with `pos` past the end, the unsigned
    // subtraction would wrap to a huge number and let the read through.
    if (pos > b_.size() || n > b_.size() - pos) throw Damaged{pos, what};
  }
  uint32_t u8(const char* what = "a byte") {
    need(1, what);
    return b_[pos++];
  }
  uint32_t u16(const char* what = "a 16-bit number") {
    need(2, what);
    // Numbers are stored low byte first: the bytes 34 12 give 0x1234.
    uint32_t v = b_[pos] | (b_[pos + 1] << 8);
    pos += 2;
    return v;
  }
  uint32_t u32(const char* what = "a 32-bit number") {
    need(4, what);
    // The top byte is widened before the shift, since a byte of 0x80 or more shifted by 24 as an
    // int would run into the sign bit.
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
    // Reads a header field padded with NULs, without moving `pos`. It stops at the first NUL, at
    // the field's end or at the end of the bytes, so a field cut short gives a shorter text
    // instead of an error.
    std::string s;
    for (size_t i = at; i < at + n && i < b_.size() && b_[i]; ++i) s += static_cast<char>(b_[i]);
    return s;
  }

 private:
  // Held by reference, so the byte vector must outlive the reader.
  const Bytes& b_;
};

// ---------------------------------------------------------------- text forms

// A YAML double-quoted scalar.
std::string quote(const std::string& utf8) {
  // Escapes what would end the scalar or not survive in it. Bytes from 0x80 up are passed through,
  // because the text is UTF-8 and its multi-byte characters need no escape.
  std::string out = "\"";
  for (char c : utf8) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u == 0x1B) {
      out += "\\e";
    } else if (u < 0x20 || u == 0x7F) {
      // Other control characters take the two-digit form; 0x01 becomes \x01, four characters and a
      // NUL, which fits the buffer.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The stored-string bytes (without their length): a plain text, or a string
// of a string library with its fallback text.
struct Text {
  bool empty = true;  // no bytes at all
  std::string yaml;   // the description's form
  std::string plain;  // the text (the fallback of a reference), UTF-8
};

// Undoes the stored form and decides whether the bytes are a plain text or a library reference.
// The text is decoded first in both cases, because a reference carries its fallback text in front.
Text storedText(const Bytes& s) {
  Text t;
  if (s.empty()) {
    t.yaml = "\"\"";
    return t;
  }
  t.empty = false;
  size_t L = s.size();
  std::string text;
  // Bytes are stored complemented, so "OK" (4F 4B) stands as B0 B4 FF. The FF is the complemented
  // NUL that ends the text, and the loop stops there or at the end of the bytes.
  for (size_t i = 0; i < L && static_cast<uint8_t>(~s[i]) != 0; ++i) text += static_cast<char>(~s[i]);
  t.plain = fromAnsi(text);
  // A plain text ends in FF, the complemented NUL, whereas a reference ends in a plain 0 with two
  // uncomplemented 16-bit numbers before it. More than five bytes are asked for, so that something
  // is left for the fallback. If either number is 0, the bytes are taken as a plain text.
  if (L > 5 && s[L - 1] == 0) {
    uint32_t sel = s[L - 5] | (s[L - 4] << 8);
    uint32_t id = s[L - 3] | (s[L - 2] << 8);
    if (sel && id) {
      std::ostringstream o;
      o << "{library: " << sel << ", id: " << id << ", text: " << quote(t.plain) << "}";
      t.yaml = o.str();
      return t;
    }
  }
  t.yaml = quote(t.plain);
  return t;
}

std::string hex(uint32_t v) {
  std::ostringstream o;
  o << "0x" << std::hex << v;
  return o.str();
}

const char* typeName(uint32_t t) {
  // Indexed by the stored type code, so the order of the names is part of the format: code 3 is
  // "u16", code 10 is "s32". Codes above 10, 128 included, give "?".
  static const char* names[] = {"0",   "bool",  "i16", "u16",   "i32", "u32",
                                "str", "float", "u8",  "block", "s32"};
  return t <= 10 ? names[t] : "?";
}

// Prints the raw bytes of one value in the form its type has in a description. Types without a
// case of their own fall to the default and become a list of byte values.
std::string numberOf(uint32_t type, const Bytes& d) {
  auto le = [&](size_t n) {
    uint32_t v = 0;
    // Missing bytes count as 0, so a value shorter than its type still gives a number and never
    // reads past `d`.
    for (size_t i = 0; i < n && i < d.size(); ++i) v |= uint32_t(d[i]) << (8 * i);
    return v;
  };
  std::ostringstream o;
  switch (type) {
    case 1:
      // Any non-zero byte prints as 1.
      o << (d.empty() ? 0 : d[0] ? 1 : 0);
      break;
    case 2:
      // The cast brings the sign back: the bytes FE FF are 65534 as an unsigned number and print
      // as -2.
      o << static_cast<int16_t>(le(2));
      break;
    case 3:
      o << le(2);
      break;
    case 4:
    case 10:
      o << static_cast<int32_t>(le(4));
      break;
    case 5:
      o << le(4);
      break;
    case 7: {
      uint32_t u = le(4);
      float f;
      std::memcpy(&f, &u, 4);
      char buf[32];
      // Nine significant digits are enough for a 32-bit float to be read back as the same bits;
      // fewer could change the compiled bytes.
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
      o << buf;
      break;
    }
    case 8:
      o << le(1);
      break;
    default: {
      o << "[";
      for (size_t i = 0; i < d.size(); ++i) o << (i ? ", " : "") << unsigned(d[i]);
      o << "]";
    }
  }
  return o.str();
}

// A setting name from its option's name: lower-case letters and digits
// joined by '_'.
std::string slug(const std::string& name) {
  // Runs of other characters become one '_', and none is put at the front or left at the end:
  // "Resolution (dpi)" gives resolution_dpi.
  std::string s;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 0x80)
      s += static_cast<char>(std::tolower(u));
    else if (!s.empty() && s.back() != '_')
      s += '_';
  }
  while (!s.empty() && s.back() == '_') s.pop_back();
  // A name begins with a letter ("2-sided printing" gives sided_printing).
  size_t letter = 0;
  while (letter < s.size() && !std::isalpha(static_cast<unsigned char>(s[letter]))) ++letter;
  // A name without any ASCII letter ends up empty here; nameSettings passes over such a name and
  // uses the identifier instead.
  return s.substr(letter);
}

// A flow mapping of the fields given (empty values left out).
std::string flow(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string s = "{";
  bool first = true;
  for (const auto& [k, v] : fields) {
    // Callers pass an empty string for a field that has its default value, which keeps the
    // defaults out of the output. An empty text that must be shown is passed as two quote
    // characters, so it is not dropped here.
    if (v.empty()) continue;
    s += (first ? "" : ", ") + k + ": " + v;
    first = false;
  }
  return s + "}";
}

std::string list(const std::vector<std::string>& items) {
  // An empty vector gives "[]" and not an empty string, so flow() would keep the field; callers
  // that want it left out test for emptiness first.
  std::string s = "[";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + items[i];
  return s + "]";
}

// ---------------------------------------------------------------- records

struct Value {
  uint32_t type = 0;     // the setting's type as stored (a group: its elements' type)
  bool present = false;  // a value at all (size 0 is none)
  std::string yaml;      // the description's form
};

// One setting, operator and value, as used for a rule's own item, its conditions and its
// solutions. The defaults (operator 1, no connector) are what itemText leaves unwritten.
struct Item {
  uint16_t number = 0;
  uint32_t op = 1;
  uint16_t setting = 0;
  Value value;
  int connect = -1;  // conditions only
};

// An item as read for its option. `present` stays false when the item's record could not be
// opened; the entry is kept all the same, because defaults and selectors count items by position.
struct OptionItem {
  bool present = false;
  uint16_t id = 0;
  Text name;
  uint16_t refCat = 0, refId = 0, size = 0, icon = 0;
  // Positions of the rules that list this item: index 0 for category 7 (constraints), index 1 for
  // category 8 (requirements). collectAttach turns them round into attach lists.
  std::vector<uint16_t> rules[2];
  Value value;
};

struct Option {
  bool present = false;  // read (not only named by the table)
  uint16_t setting = 0;
  int category = 4;
  bool companion = false;
  Text name, second;
  // `method` 3 and `def` 0 are the values options() does not write. `def` is a position in `items`
  // counted from 1, with 0 for no default.
  uint32_t method = 3, def = 0;
  uint16_t size = 0, icon = 0;
  std::vector<uint16_t> itemIds;
  std::vector<uint16_t> rules[2];
  std::vector<OptionItem> items;
};

// One seven-byte row of a category's table: the file number (1 byte) tells which file of the pair
// holds the record, then come the record ID (2) and the offset in that file (4).
struct Entry {
  uint32_t fileNo;
  uint16_t id;
  uint32_t offset;
};

// Reads one file of a pair and writes its description. Section methods print straight to `out_`
// while they read, and run() redirects that stream so it can hold text back, run the
// setting-dependent sections twice and put the settings in front of them. The cursor of a Reader
// is shared by all methods, so a method that jumps elsewhere in the middle of a record must put
// `pos` back, as group() and size() do.
class Dumper {
 public:
  Dumper(const Bytes& file, const Bytes& companion, std::ostream& out, std::ostream& err)
      : f_(file), c_(companion), out_(out), err_(err) {}
  bool run();

 private:
  // reading
  std::vector<Entry> table(Reader& r, size_t tableAt);
  Reader* holder(uint32_t fileNo);
  Reader* open(const Entry& e, size_t& end);
  void close(Reader& r, size_t end, size_t frameAt);
  Value value(Reader& r);
  std::string group(Reader& r, uint16_t position, uint32_t* type);
  std::vector<uint16_t> ids(Reader& r);
  Item item(Reader& r);
  std::vector<Item> conditions(Reader& r);
  std::string size(uint16_t id);
  std::string text(Reader& r) { return storedText(r.take(r.u16("a string length"), "a string")).yaml; }
  // a text field: left out when empty
  std::string field(Reader& r) {
    Text t = storedText(r.take(r.u16("a string length"), "a string"));
    return t.empty ? std::string() : t.yaml;
  }
  void readOptions();
  void nameSettings();
  void note(uint16_t setting, const Value& v) {
    // The first type seen for a setting becomes its own type, and later values that differ are
    // printed with an explicit type. Since readOptions runs first, the values of an option's items
    // have precedence over those in rules and favourites.
    if (v.type && !types_.count(setting)) types_[setting] = v.type;
  }

  // writing
  std::string settingName(uint16_t id);
  std::string itemText(const Item& it, uint16_t defaultNumber, bool withConnect, int defaultConnect);
  std::string conditionsText(const std::vector<Item>& c);
  std::string typedSetting(uint16_t setting, const Value& v);
  void collectAttach();
  std::string attachText(int cat, uint16_t position);
  void missing(const Entry& e, int category);
  // Walks the records of one category listed under `key`: a record that
  // cannot be opened is reported and passed over; `body` reads the rest and
  // closes the record at `end`.
  template <class Body>
  void eachRecord(int category, const char* key, Body body) {
    if (!tableAt_.count(category)) return;
    auto entries = table(*file_, tableAt_[category]);
    // An empty category is left out whole, key included.
    if (entries.empty()) return;
    out_ << "\n" << key << ":\n";
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      size_t end = 0;
      Reader* r = open(e, end);
      // Null means that the record lies in a file that is not at hand. Damage is different: it is
      // thrown and ends the whole dump, not just this record.
      if (!r) {
        missing(e, category);
        continue;
      }
      body(i, e, r, end);
    }
  }
  void header();
  void settings();
  void printerInfo();
  void papers();
  void trays(int category, const char* key);
  void pictures(int category, const char* key);
  void paperTypes();
  void options();
  void rules(int category, const char* key);
  void imageConditions();
  void fonts();
  void jobCommands();
  void productData();
  void favourites();
  void deviceQueries();
  void trayIndexes();

  // Both inputs and both streams are borrowed from the caller and must live as long as the Dumper.
  const Bytes& f_;
  const Bytes& c_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<Reader> file_, companion_;
  uint32_t fmt_ = 0;
  uint32_t ownFileNo_ = 2;             // 2: the file dumped is a primary, 1: a companion
  std::map<int, size_t> tableAt_;      // of the file dumped
  std::map<int, size_t> companionAt_;  // of the companion, when given
  // Size records already turned into text, by record ID; size() fills this at its first use and
  // `sizesRead_` keeps it from reading the table again.
  std::map<uint16_t, std::string> sizes_;
  bool sizesRead_ = false;
  std::vector<Option> options_;
  std::map<uint16_t, std::string> names_;
  // A setting's own type, filled by note(). The settings section prints it, and the item printers
  // compare against it to decide whether a type must be written.
  std::map<uint16_t, uint32_t> types_;
  // Identifiers met so far. A setting must be entered here to appear in the settings section;
  // being a sorted set, it also fixes that section's order.
  std::set<uint16_t> used_;
  std::map<uint16_t, std::vector<std::string>> attach_[2];  // by rule position
  bool incomplete_ = false;
};

std::vector<Entry> Dumper::table(Reader& r, size_t tableAt) {
  // Skips the four bytes in front of the count. The count itself is not checked against the file
  // size, but each entry is a bounded read, so a count that is too large ends in Damaged.
  r.pos = tableAt + 4;
  uint32_t n = r.u16("a table count");
  std::vector<Entry> out;
  for (uint32_t i = 0; i < n; ++i) {
    Entry e;
    e.fileNo = r.u8("a table entry");
    e.id = static_cast<uint16_t>(r.u16("a table entry"));
    e.offset = r.u32("a table entry");
    out.push_back(e);
  }
  return out;
}

Reader* Dumper::holder(uint32_t fileNo) {
  // Number 2 stands for the primary and any other number for the companion. Dumping a primary, an
  // entry with number 1 goes to `companion_`, which may be null. Dumping a companion, number 1 is
  // the file itself and number 2 gives null, because the primary cannot be supplied.
  if ((fileNo == 2) == (ownFileNo_ == 2)) return file_.get();
  return ownFileNo_ == 2 ? companion_.get() : nullptr;
}

// Puts the cursor on the first field of a record and gives the place where its fields must end. It
// returns null for a record in a file that is not at hand.
Reader* Dumper::open(const Entry& e, size_t& end) {
  Reader* r = holder(e.fileNo);
  if (!r) return nullptr;
  r->pos = e.offset;
  uint32_t len = r->u32("a record length");
  r->u16("a record ID");
  // The length does not count its own four bytes but does count the record ID. A record at offset
  // 100 with length 10 ends at 114, and its fields begin at 106.
  end = size_t(e.offset) + 4 + len;
  return r;
}

void Dumper::close(Reader& r, size_t end, size_t frameAt) {
  // Every field has to be consumed exactly. This catches a wrong length, and also a field read in
  // a format version that does not have it.
  if (r.pos != end) throw Damaged{frameAt, "a record whose length disagrees with its fields"};
}

std::string Dumper::group(Reader& r, uint16_t position, uint32_t* type) {
  // A position refers to the category-20 table of the file that holds the referring record, so the
  // table is chosen by which reader is in use, not by the kind of file being dumped.
  const std::map<int, size_t>& tables = (&r == companion_.get()) ? companionAt_ : tableAt_;
  auto at = tables.find(20);
  if (at == tables.end()) throw Damaged{r.pos, "a grouped value of a file not given"};
  // The reference has been consumed already, so returning to this place lets the caller go on with
  // the field after it.
  size_t save = r.pos;
  r.pos = at->second + 4;
  uint32_t n = r.u16("a table count");
  if (position < 1 || position > n) throw Damaged{save, "a reference to a grouped value that does not exist"};
  // The cursor stands at the first entry. Earlier entries are skipped at 7 bytes each, then the
  // file number and ID of the wanted one (3 bytes): position 3 moves on by 17 bytes to its offset.
  // The check above keeps position 0 from wrapping here.
  r.pos += 7 * (position - 1) + 3;
  // Skips the record's length and ID, 6 bytes, without going through open().
  r.pos = size_t(r.u32("a table entry")) + 6;
  r.u16("a grouped value");
  *type = r.u8("a grouped value");
  uint32_t esize = r.u16("a grouped value");
  r.u32("a grouped value");
  uint32_t count = r.u16("a grouped value");
  std::vector<std::string> values;
  for (uint32_t i = 0; i < count; ++i) values.push_back(numberOf(*type, r.take(esize, "a grouped value")));
  r.pos = save;
  return list(values);
}

// Reads a type, a size and the data. For a grouped value the type returned is that of the elements
// and not 128, so the rest of the code compares and prints it like a single value.
Value Dumper::value(Reader& r) {
  Value v;
  v.type = r.u8("a value type");
  uint32_t size = r.u16("a value size");
  if (v.type == 6) {
    // A string value's size is its stored length.
    r.pos -= 2;
    Bytes s = r.take(r.u16(), "a string value");
    v.present = size > 0;
    if (v.present) v.yaml = storedText(s).yaml;
    return v;
  }
  // The type is kept although there is no value, so note() can still learn it and a differing type
  // is still printed.
  if (size == 0) return v;
  v.present = true;
  Bytes d = r.take(size, "a value");
  if (v.type == 128) {
    // Data too short for a reference becomes position 0, which group() refuses.
    uint16_t position = d.size() >= 2 ? static_cast<uint16_t>(d[0] | (d[1] << 8)) : 0;
    v.yaml = group(r, position, &v.type);
  } else {
    v.yaml = numberOf(v.type, d);
  }
  return v;
}

std::vector<uint16_t> Dumper::ids(Reader& r) {
  // The length covers the count and the entries: three identifiers take 2 + 3 * 2 = 8 bytes. A
  // mismatch is reported here, at the list, instead of at the end of the record.
  uint32_t len = r.u32("a list length");
  size_t start = r.pos;
  uint32_t n = r.u16("a list count");
  std::vector<uint16_t> out;
  for (uint32_t i = 0; i < n; ++i) out.push_back(static_cast<uint16_t>(r.u16()));
  if (r.pos != start + len) throw Damaged{start, "a list whose length disagrees with its entries"};
  return out;
}

// Besides reading, this registers the setting and its type. The first pass of run() depends on
// that to learn about settings that appear in rules and conditions alone.
Item Dumper::item(Reader& r) {
  Item it;
  it.number = static_cast<uint16_t>(r.u16());
  it.op = r.u8();
  it.setting = static_cast<uint16_t>(r.u16());
  it.value = value(r);
  used_.insert(it.setting);
  note(it.setting, it.value);
  return it;
}

std::vector<Item> Dumper::conditions(Reader& r) {
  uint32_t len = r.u32("a list length");
  size_t start = r.pos;
  uint32_t n = r.u16("a list count");
  std::vector<Item> out;
  for (uint32_t i = 0; i < n; ++i) {
    Item it = item(r);
    // A condition is an item followed by one connector byte; solutions have the same items without
    // that byte, so they are read separately in rules().
    it.connect = static_cast<int>(r.u8());
    out.push_back(it);
  }
  if (r.pos != start + len) throw Damaged{start, "a condition list whose length disagrees with its entries"};
  return out;
}

// Size records live in the primary; they are read once, by ID (the first
// record of an ID counts, as for the reader).
std::string Dumper::size(uint16_t id) {
  // Identifier 0 means no size; the empty string makes flow() drop the field.
  if (id == 0) return {};
  // With a companion alone the size records are out of reach, so a quoted note takes the place of
  // the measurements.
  Reader* p = ownFileNo_ == 2 ? file_.get() : nullptr;
  auto at = tableAt_.find(17);
  if (!p || at == tableAt_.end()) return "\"size " + std::to_string(id) + " (in the primary)\"";
  if (!sizesRead_) {
    sizesRead_ = true;
    // The caller is in the middle of a record of this same reader, so the cursor is put back once
    // the table has been read.
    size_t save = p->pos;
    for (const Entry& e : table(*p, at->second)) {
      if (e.fileNo != 2 || sizes_.count(e.id)) continue;
      p->pos = size_t(e.offset) + 6;
      uint32_t a = p->u16(), b = p->u16(), c = p->u16(), d = p->u16();
      std::ostringstream o;
      // A record holds two pairs, the minimum and the maximum. Equal pairs are one fixed size:
      // 2100, 2970, 2100, 2970 prints as [2100, 2970]. Otherwise both pairs are written, the
      // smaller first as stored.
      if (a == c && b == d)
        o << "[" << a << ", " << b << "]";
      else
        o << "[[" << a << ", " << b << "], [" << c << ", " << d << "]]";
      sizes_[e.id] = o.str();
    }
    p->pos = save;
  }
  auto found = sizes_.find(id);
  if (found == sizes_.end()) throw Damaged{0, "a reference to a size record that does not exist"};
  return found->second;
}

// ---------------------------------------------------------------- settings

void Dumper::readOptions() {
  std::map<uint16_t, Entry> itemEntries[2];  // categories 13 and 14 by record ID
  for (int cat : {13, 14}) {
    if (!tableAt_.count(cat)) continue;
    // emplace keeps the first entry of a repeated identifier.
    for (const Entry& e : table(*file_, tableAt_[cat])) itemEntries[cat - 13].emplace(e.id, e);
  }
  // Options of category 3 take their items from category 13, those of category 4 from 14; hence
  // the index cat - 3 below, matching cat - 13 above.
  for (int cat : {3, 4}) {
    for (const Entry& e : table(*file_, tableAt_[cat])) {
      Option o;
      o.setting = e.id;
      o.category = cat;
      o.companion = e.fileNo == 1;
      used_.insert(o.setting);
      size_t end = 0;
      Reader* r = open(e, end);
      if (r) {
        size_t frameAt = e.offset;
        o.present = true;
        o.name = storedText(r->take(r->u16("a string length"), "a string"));
        o.method = r->u8();
        o.def = r->u16();
        o.size = static_cast<uint16_t>(r->u16());
        o.itemIds = ids(*r);
        o.rules[0] = ids(*r);
        o.rules[1] = ids(*r);
        o.icon = static_cast<uint16_t>(r->u16());
        // This text exists from format 0x400 on; reading it in an older file would run into the
        // next record and fail the length check.
        if (fmt_ >= 0x400) o.second = storedText(r->take(r->u16("a string length"), "a string"));
        close(*r, end, frameAt);
        // Items are opened after the option's record has been read and closed, because opening one
        // moves the cursor, usually of the same reader.
        for (uint16_t id : o.itemIds) {
          OptionItem it;
          it.id = id;
          auto found = itemEntries[cat - 3].find(id);
          size_t iend = 0;
          Reader* ir = found == itemEntries[cat - 3].end() ? nullptr : open(found->second, iend);
          if (ir) {
            it.present = true;
            it.name = storedText(ir->take(ir->u16("a string length"), "a string"));
            it.refCat = static_cast<uint16_t>(ir->u16());
            it.refId = static_cast<uint16_t>(ir->u16());
            it.size = static_cast<uint16_t>(ir->u16());
            it.rules[0] = ids(*ir);
            it.rules[1] = ids(*ir);
            it.value = value(*ir);
            it.icon = static_cast<uint16_t>(ir->u16());
            close(*ir, iend, found->second.offset);
            note(o.setting, it.value);
          } else {
            // The item stays in the list as a placeholder so that the positions of those after it
            // do not shift, and the output gets the warning that it is incomplete.
            incomplete_ = true;
          }
          o.items.push_back(std::move(it));
        }
      } else {
        incomplete_ = true;
      }
      // An option that could not be read is kept too: options() writes a note for it, and
      // settings() gives its setting a type.
      options_.push_back(std::move(o));
    }
  }
}

// Gives each used setting a unique name, as names are the keys of the settings section. Options
// come first, in table order, and the first to claim a name keeps it; a second option with the
// same name gets the numeric form along with the settings that have no option.
void Dumper::nameSettings() {
  std::set<std::string> taken;
  for (const Option& o : options_) {
    if (!o.present) continue;
    std::string s = slug(o.name.plain);
    if (s.empty() || taken.count(s)) continue;
    taken.insert(s);
    names_[o.setting] = s;
  }
  for (uint16_t id : used_) {
    if (names_.count(id)) continue;
    // An option's name may itself read like setting_5, so underscores are added until the name is
    // free.
    std::string s = "setting_" + std::to_string(id);
    while (taken.count(s)) s += "_";
    taken.insert(s);
    names_[id] = s;
  }
}

std::string Dumper::settingName(uint16_t id) {
  // Before nameSettings has run there are no names and the bare number is returned. That happens
  // in the first pass, whose text is thrown away.
  auto it = names_.find(id);
  return it == names_.end() ? std::to_string(id) : it->second;
}

// The value of a setting, with its type when it is not the setting's own.
std::string Dumper::typedSetting(uint16_t setting, const Value& v) {
  auto t = types_.find(setting);
  // Type 0 stands for a setting whose type was never learned, so any real type is then written
  // out.
  uint32_t own = t == types_.end() ? 0 : t->second;
  std::string s = "setting: " + settingName(setting);
  if (v.present) s += ", value: " + v.yaml;
  if (v.type != own && v.type) s += std::string(", type: ") + typeName(v.type);
  return s;
}

std::string Dumper::itemText(const Item& it, uint16_t defaultNumber, bool withConnect, int defaultConnect) {
  // Indexed by the operator code. Code 1 has no entry because it is the default and is not
  // written. Codes without a name here are written as numbers, so nothing is lost.
  static const char* ops[] = {nullptr, nullptr,  "\"!=\"", "\"<\"", "\"<=\"",
                              "\">\"", "\">=\"", nullptr,  nullptr, "paper_size"};
  std::string s = "{setting: " + settingName(it.setting);
  if (it.op != 1)
    s += ", op: " + std::string(it.op < 10 && ops[it.op] ? ops[it.op] : std::to_string(it.op).c_str());
  if (it.value.present) s += ", value: " + it.value.yaml;
  auto t = types_.find(it.setting);
  if (it.value.type && (t == types_.end() || t->second != it.value.type))
    s += std::string(", type: ") + typeName(it.value.type);
  // The number is written only if it differs from what the caller expects: the position counted
  // from 1 in conditions and solutions, 0 for a rule's own item.
  if (it.number != defaultNumber) s += ", number: " + std::to_string(it.number);
  if (withConnect && it.connect != defaultConnect) s += ", connect: " + std::to_string(it.connect);
  return s + "}";
}

std::string Dumper::conditionsText(const std::vector<Item>& c) {
  // The expected connector is 1 (AND) between conditions and 3 on the last, so two conditions
  // joined by AND carry no connect field at all.
  std::vector<std::string> parts;
  for (size_t i = 0; i < c.size(); ++i)
    parts.push_back(itemText(c[i], static_cast<uint16_t>(i + 1), true, i + 1 == c.size() ? 3 : 1));
  return c.empty() ? std::string() : list(parts);
}

// How the description names an option's item: by its name when no other
// item of the option has the same name, else by its number.
std::vector<std::string> itemSelectors(const Option& o) {
  std::map<std::string, int> count;
  for (const OptionItem& it : o.items)
    if (it.present) ++count[it.name.plain];
  std::vector<std::string> out;
  for (size_t i = 0; i < o.items.size(); ++i) {
    const OptionItem& it = o.items[i];
    // A name must belong to a single item and be a plain text; a library reference begins with '{'
    // and is not usable as a selector. Items named "Tray", "Tray" and "Auto" are therefore
    // selected as 1, 2 and "Auto".
    bool byName =
        it.present && count[it.name.plain] == 1 && !it.name.plain.empty() && it.name.yaml.front() == '"';
    out.push_back(byName ? it.name.yaml : std::to_string(i + 1));
  }
  return out;
}

// The options and items that list each rule, as the rules' attach lists.
void Dumper::collectAttach() {
  // Rule records do not say who lists them; options and items do. This turns the relation round:
  // if an item's first rule list holds 5, constraint 5 gets that item in its attach list. It
  // stores setting names as text, so it has to run after nameSettings.
  for (auto& a : attach_) a.clear();
  for (const Option& o : options_) {
    std::string setting = settingName(o.setting);
    for (int k = 0; k < 2; ++k)
      for (uint16_t p : o.rules[k]) attach_[k][p].push_back("{setting: " + setting + "}");
    std::vector<std::string> which = itemSelectors(o);
    for (size_t i = 0; i < o.items.size(); ++i)
      for (int k = 0; k < 2; ++k)
        for (uint16_t p : o.items[i].rules[k])
          attach_[k][p].push_back("{setting: " + setting + ", item: " + which[i] + "}");
  }
}

std::string Dumper::attachText(int cat, uint16_t position) {
  // `cat` must be 7 or 8. A rule that nobody lists gets an explicit "[]", since a rule without
  // attach is listed by the items that satisfy it, which would change the file.
  auto it = attach_[cat - 7].find(position);
  return it == attach_[cat - 7].end() ? "[]" : list(it->second);
}

// ---------------------------------------------------------------- sections

void Dumper::missing(const Entry& e, int category) {
  // The note is written as a YAML comment so the output still parses, and the flag makes run() put
  // a warning at the top.
  incomplete_ = true;
  out_ << "  # " << categoryName(category) << " record " << e.id << ": in the "
       << (ownFileNo_ == 2 ? "companion" : "primary") << " (not given)\n";
}

void Dumper::header() {
  Reader& r = *file_;
  out_ << "file:\n";
  // The fixed fields fill the 224 bytes before the printer info: name at 0 (64 bytes), version at
  // 64 (24), format at 92, model at 96 (64) and companion name at 160 (64).
  out_ << "  name: " << quote(fromAnsi(r.fixed(0, 64))) << "\n";
  out_ << "  version: " << quote(fromAnsi(r.fixed(64, 24))) << "\n";
  out_ << "  format: " << hex(fmt_) << "\n";
  out_ << "  model: " << quote(fromAnsi(r.fixed(96, 64))) << "\n";
  std::string companion = r.fixed(160, 64);
  if (!companion.empty()) out_ << "  companion: " << quote(fromAnsi(companion)) << "\n";
  if (companion_) {
    std::string v = companion_->fixed(64, 24);
    // The companion has its own version text; it is worth a field only when it differs from the
    // primary's.
    if (v != r.fixed(64, 24)) out_ << "  companion_version: " << quote(fromAnsi(v)) << "\n";
  }
}

// Must run after the record sections, because they fill `used_` and `types_`, though its text is
// placed before theirs.
void Dumper::settings() {
  out_ << "\nsettings:\n";
  std::set<uint16_t> withOption;
  for (const Option& o : options_) withOption.insert(o.setting);
  for (uint16_t id : used_) {
    auto t = types_.find(id);
    // An option without values still needs a type; any will do.
    std::string type = t != types_.end() ? typeName(t->second) : withOption.count(id) ? "u16" : "";
    // Identifiers from 0x1000 up are written in hexadecimal: 4097 appears as 0x1001, and 12 stays
    // 12.
    out_ << "  " << settingName(id) << ": {id: " << (id >= 0x1000 ? hex(id) : std::to_string(id))
         << (type.empty() ? "" : ", type: " + type) << "}\n";
  }
}

void Dumper::printerInfo() {
  Reader& r = *file_;
  // The items follow one another without offsets, so each row has to be read in table order even
  // if it is not printed; skipping one would misplace the rest. Item 0 is the leading length that
  // categoryTables also reads, and it is computed again when compiling.
  r.pos = 224;
  out_ << "\nprinter_info:\n";
  for (const auto& row : kPrinterInfoItems) {
    auto element = [&]() -> std::string {
      if (row.elem == 0) return text(r);
      uint32_t v = row.elem == 1 ? r.u8() : row.elem == 2 ? r.u16() : r.u32();
      // These items are shown in hexadecimal; the value is the same either way.
      if (row.item == 12 || (row.item >= 26 && row.item <= 29)) return hex(v);
      if (row.elem == 4 && row.item == 42) return std::to_string(static_cast<int32_t>(v));
      return std::to_string(v);
    };
    std::string v;
    if (row.count == 0) {
      // A row with count 0 is a list of variable length with a 16-bit count in front. An empty
      // list leaves `v` empty and so prints nothing.
      uint32_t n = r.u16("an item count");
      std::vector<std::string> elems;
      for (uint32_t i = 0; i < n; ++i) elems.push_back(element());
      if (n) v = list(elems);
    } else {
      v = element();
      // Empty texts and the unnamed items' zeros say nothing.
      if (row.elem == 0 && v == "\"\"") v.clear();
      if (std::string(row.key).rfind("item", 0) == 0 && (v == "0" || v == "0x0")) v.clear();
    }
    if (row.item != 0 && !v.empty()) out_ << "  " << row.key << ": " << v << "   # item " << row.item << "\n";
  }
}

void Dumper::papers() {
  // Fields are read in record order and put in a list as they come. Values equal to the default
  // become empty strings: 0xFFFF for the media size, 1 for duplex, 0 for most others.
  eachRecord(10, "papers", [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    std::vector<std::pair<std::string, std::string>> f;
    f.emplace_back("id", std::to_string(e.id));
    f.emplace_back("name", field(*r));
    uint32_t byte = r->u8();
    f.emplace_back("byte", byte ? std::to_string(byte) : "");
    f.emplace_back("size", size(static_cast<uint16_t>(r->u16())));
    f.emplace_back("imageable", size(static_cast<uint16_t>(r->u16())));
    f.emplace_back("margins", size(static_cast<uint16_t>(r->u16())));
    uint32_t media = r->u16(), arg2 = r->u16();
    f.emplace_back("media_size", media != 0xFFFF ? std::to_string(media) : "");
    f.emplace_back("arg2", arg2 ? std::to_string(arg2) : "");
    // Formats below 0x200 have no duplex bytes, and those below 0x500 no flag word, so these reads
    // depend on the version.
    if (fmt_ >= 0x200) {
      uint32_t duplex = r->u8();
      f.emplace_back("duplex", duplex != 1 ? std::to_string(duplex) : "");
      f.emplace_back("duplex_size", size(static_cast<uint16_t>(r->u16())));
    }
    if (fmt_ >= 0x500) {
      uint32_t flag = r->u16();
      f.emplace_back("flag", flag ? std::to_string(flag) : "");
    }
    close(*r, end, e.offset);
    out_ << "  - " << flow(f) << "\n";
  });
}

void Dumper::trays(int category, const char* key) {
  eachRecord(category, key, [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    std::vector<std::pair<std::string, std::string>> f;
    f.emplace_back("id", std::to_string(e.id));
    f.emplace_back("name", field(*r));
    f.emplace_back("size", size(static_cast<uint16_t>(r->u16())));
    uint32_t source = r->u16();
    f.emplace_back("media_source", source ? std::to_string(source) : "");
    std::vector<std::string> papers, feeds;
    bool anyFeed = false;
    // The two lists stand one after the other in the record, so this loop has to finish before the
    // next one starts.
    for (uint16_t p : ids(*r)) papers.push_back(std::to_string(p));
    for (uint16_t p : ids(*r)) {
      feeds.push_back(std::to_string(p));
      anyFeed = anyFeed || p;
    }
    f.emplace_back("papers", list(papers));
    // Feeds run parallel to the papers, and a list of zeros of the same length is the default.
    // Papers [1, 9] with feeds [0, 0] print no feeds; feeds [0, 2] are printed.
    if (anyFeed || feeds.size() != papers.size()) f.emplace_back("feeds", list(feeds));
    if (fmt_ >= 0x200) {
      uint32_t duplex = r->u8();
      f.emplace_back("duplex", duplex != 1 ? std::to_string(duplex) : "");
    }
    if (fmt_ >= 0x400) f.emplace_back("second", field(*r));
    close(*r, end, e.offset);
    out_ << "  - " << flow(f) << "\n";
  });
}

// Pictures (category 12, bitmap files) and icons (18, packed bitmaps) as the
// compiler draws them: a fill colour and a one-pixel frame.
void Dumper::pictures(int category, const char* key) {
  eachRecord(category, key, [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    std::vector<std::pair<std::string, std::string>> f;
    // Pictures are numbered from 1 in description order, so the identifier is written only if it
    // breaks that order.
    if (e.id != i + 1) f.emplace_back("id", std::to_string(e.id));
    Bytes dib;
    // The two categories wrap the bitmap differently: an image has a format byte, two words, an
    // empty skipped block and a whole bitmap file with a 32-bit size, while an icon is a packed
    // bitmap with a 16-bit size.
    if (category == 12) {
      uint32_t format = r->u8();
      uint32_t a = r->u16(), b = r->u16();
      f.emplace_back("format", std::to_string(format));
      if (a || b) f.emplace_back("words", "[" + std::to_string(a) + ", " + std::to_string(b) + "]");
      if (r->u16("a skipped block") != 0) throw Damaged{r->pos, "a picture with a skipped block"};
      Bytes file = r->take(r->u32("a bitmap size"), "a bitmap file");
      if (file.size() < 14 || file[0] != 'B' || file[1] != 'M')
        throw Damaged{r->pos, "a picture that is no bitmap file"};
      // Drops the 14-byte bitmap file header, after which both kinds begin with the info header
      // and can share the code below.
      dib.assign(file.begin() + 14, file.end());
    } else {
      dib = r->take(r->u16("an icon size"), "an icon");
    }
    close(*r, end, e.offset);
    auto i32 = [&](size_t at) {
      // A read past the end gives 0, which the shape test then refuses as a width or height.
      return at + 4 <= dib.size()
                 ? int32_t(dib[at] | (dib[at + 1] << 8) | (dib[at + 2] << 16) | (uint32_t(dib[at + 3]) << 24))
                 : 0;
    };
    int w = i32(4), h = i32(8);
    // The limits also keep the row arithmetic small, and a negative height, as used for top-down
    // bitmaps, is refused.
    if (dib.size() < 40 || w < 1 || h < 1 || w > 1024 || h > 1024)
      throw Damaged{e.offset, "a bitmap of no known shape"};
    // Rows of 24-bit pixels are padded to a multiple of four bytes: a width of 5 gives 15 bytes,
    // stored as 16.
    size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    if (dib.size() < 40 + stride * size_t(h)) throw Damaged{e.offset, "a bitmap shorter than its rows"};
    auto px = [&](int x, int y) {
      const uint8_t* p = &dib[40 + stride * size_t(y) + size_t(x) * 3];
      // Pixels are stored blue, green, red; the description wants red, green, blue.
      return "[" + std::to_string(p[2]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[0]) + "]";
    };
    // Two pixels describe the whole drawing: the corner belongs to the frame and (1, 1) to the
    // fill. With a side of 2 or less there is no inside, so the corner colour serves as the fill
    // and no frame is written.
    std::string fill = w > 2 && h > 2 ? px(1, 1) : px(0, 0), frame = px(0, 0);
    std::string shape = "width: " + std::to_string(w) + ", height: " + std::to_string(h) + ", color: " + fill;
    if (frame != fill) shape += ", frame: " + frame;
    f.emplace_back("bitmap", "{" + shape + "}");
    out_ << "  - " << flow(f) << "\n";
  });
}

void Dumper::paperTypes() {
  if (fmt_ < 0x200) return;
  eachRecord(19, "paper_types", [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    std::vector<std::pair<std::string, std::string>> f;
    f.emplace_back("id", std::to_string(e.id));
    f.emplace_back("name", field(*r));
    uint32_t duplex = r->u8();
    f.emplace_back("duplex", duplex != 1 ? std::to_string(duplex) : "");
    if (fmt_ >= 0x400) f.emplace_back("second", field(*r));
    close(*r, end, e.offset);
    out_ << "  - " << flow(f) << "\n";
  });
}

// Prints from `options_`, which readOptions filled, rather than from the file. Its selectors are
// the ones used in the attach lists, so both name an item in the same way.
void Dumper::options() {
  if (options_.empty()) return;
  out_ << "\noptions:\n";
  // Names for the record categories an item can refer to. Another category is written with its
  // number, so the reference is kept.
  static const std::map<uint16_t, const char*> kinds = {
      {10, "paper"}, {5, "input_tray"}, {6, "output_tray"}, {19, "paper_type"}, {11, "font"}};
  for (const Option& o : options_) {
    if (!o.present) {
      out_ << "  # option of setting " << o.setting << ": in the "
           << (ownFileNo_ == 2 ? "companion" : "primary") << " (not given)\n";
      continue;
    }
    out_ << "  - setting: " << settingName(o.setting) << "\n";
    if (!o.name.empty) out_ << "    name: " << o.name.yaml << "\n";
    if (o.method != 3) out_ << "    method: " << o.method << "\n";
    if (o.def) {
      std::vector<std::string> which = itemSelectors(o);
      // `def` counts from 1. A default beyond the item list has no selector and is written as the
      // stored number.
      out_ << "    default: " << (o.def <= which.size() ? which[o.def - 1] : std::to_string(o.def)) << "\n";
    }
    if (std::string s = size(o.size); !s.empty()) out_ << "    size: " << s << "\n";
    if (o.icon) out_ << "    icon: " << o.icon << "\n";
    if (!o.second.empty) out_ << "    second: " << o.second.yaml << "\n";
    if (o.companion) out_ << "    companion: 1\n";
    if (o.items.empty()) continue;
    out_ << "    items:\n";
    for (const OptionItem& it : o.items) {
      if (!it.present) {
        out_ << "      # item record " << it.id << ": not given\n";
        continue;
      }
      std::vector<std::pair<std::string, std::string>> f;
      f.emplace_back("name", it.name.empty ? "" : it.name.yaml);
      f.emplace_back("value", it.value.present ? it.value.yaml : "");
      if (it.refCat) {
        auto k = kinds.find(it.refCat);
        f.emplace_back("ref", k != kinds.end()
                                  ? "{" + std::string(k->second) + ": " + std::to_string(it.refId) + "}"
                                  : "{category: " + std::to_string(it.refCat) +
                                        ", id: " + std::to_string(it.refId) + "}");
      }
      f.emplace_back("size", size(it.size));
      f.emplace_back("icon", it.icon ? std::to_string(it.icon) : "");
      out_ << "      - " << flow(f) << "\n";
    }
  }
}

void Dumper::rules(int category, const char* key) {
  eachRecord(category, key, [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    // The rule's item, action, message, conditions and solutions are all read before printing
    // starts, so the output order can differ from the record's.
    Item it = item(*r);
    uint32_t action = r->u16();
    std::string message = field(*r);
    std::vector<Item> conds = conditions(*r);
    uint32_t sl = r->u32("a list length");
    size_t s0 = r->pos;
    uint32_t n = r->u16("a list count");
    std::vector<std::string> sol;
    for (uint32_t i = 0; i < n; ++i)
      sol.push_back(itemText(item(*r), static_cast<uint16_t>(i + 1), false, 0));
    if (r->pos != s0 + sl) throw Damaged{s0, "a solution list whose length disagrees with its entries"};
    close(*r, end, e.offset);
    out_ << "  - item: " << itemText(it, 0, false, 0) << "\n";
    // The action word packs several fields: the low byte is the action (1 is the default), 0x100
    // and 0x200 are the two skip flags, and bits 10 to 13 the size check. 0x0501 prints
    // skip_when_validating and size_check: 1, with no action line.
    if ((action & 0xFF) != 1) out_ << "    action: " << (action & 0xFF) << "\n";
    if (action & 0x100) out_ << "    skip_when_validating: true\n";
    if (action & 0x200) out_ << "    skip_when_sweeping: true\n";
    if ((action >> 10) & 15) out_ << "    size_check: " << ((action >> 10) & 15) << "\n";
    // Bits 14 and 15 have no field in a description. Dropping them silently would compile to
    // different bytes, so the file is refused.
    if (action & 0xC000) throw Damaged{e.offset, "a rule with action bits no description gives"};
    if (!message.empty()) out_ << "    message: " << message << "\n";
    if (std::string c = conditionsText(conds); !c.empty()) out_ << "    conditions: " << c << "\n";
    if (!sol.empty()) out_ << "    solutions: " << list(sol) << "\n";
    // A rule's record ID is its table position, which is how options and items refer to it. In the
    // first pass the lists are still empty; the second pass has them.
    out_ << "    attach: " << attachText(category, e.id) << "\n";
  });
}

void Dumper::imageConditions() {
  eachRecord(9, "image_conditions", [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    std::vector<std::pair<std::string, std::string>> f;
    f.emplace_back("conditions", conditionsText(conditions(*r)));
    uint32_t x = r->u16(), y = r->u16(), image = r->u16();
    f.emplace_back("x", x ? std::to_string(x) : "");
    f.emplace_back("y", y ? std::to_string(y) : "");
    f.emplace_back("image", std::to_string(image));
    close(*r, end, e.offset);
    out_ << "  - " << flow(f) << "\n";
  });
}

void Dumper::fonts() {
  eachRecord(11, "fonts", [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    out_ << "  - name: " << text(*r) << "\n";
    if (e.id != i + 1) out_ << "    id: " << e.id << "\n";
    if (std::string d = field(*r); !d.empty()) out_ << "    device_name: " << d << "\n";
    // The two name tables have the same form: a count, then all the lengths, then the texts. The
    // lengths must therefore be collected before the first text is read.
    for (const char* key : {"substitutes", "names"}) {
      uint32_t n = r->u16();
      std::vector<uint32_t> lens;
      for (uint32_t k = 0; k < n; ++k) lens.push_back(r->u16());
      std::vector<std::string> names;
      for (uint32_t k = 0; k < n; ++k) names.push_back(storedText(r->take(lens[k], "a font name")).yaml);
      if (n) out_ << "    " << key << ": " << list(names) << "\n";
    }
    if (r->u16("a skipped block") != 0) throw Damaged{r->pos, "a font with a skipped block"};
    Bytes q = r->take(r->u32("a font-metric size"), "the font-metric block");
    uint32_t flag = r->u16();
    std::vector<std::string> ext;
    if (fmt_ >= 0x400) {
      uint32_t n = r->u16();
      for (uint32_t k = 0; k < n; ++k) {
        Value v = value(*r);
        ext.push_back(flow({{"type", typeName(v.type)}, {"value", v.present ? v.yaml : ""}}));
      }
    }
    close(*r, end, e.offset);
    if (flag) out_ << "    flag: " << flag << "\n";
    if (!ext.empty()) {
      out_ << "    extensions:\n";
      for (const auto& x : ext) out_ << "      - " << x << "\n";
    }

    // The font-metric block: fixed fields, then names, metrics, widths,
    // kerning and the font ID at the body offsets the block gives.
    auto need = [&](size_t at, size_t n) {
      if (at > q.size() || n > q.size() - at)
        throw Damaged{e.offset, "a font-metric block shorter than its fields"};
    };
    // Covers the fixed part once, so that the direct q[...] reads below stay within the block.
    need(0, 84);
    auto u16 = [&](size_t at) {
      need(at, 2);
      return uint32_t(q[at] | (q[at + 1] << 8));
    };
    auto s16 = [&](size_t at) { return std::to_string(static_cast<int16_t>(u16(at))); };
    auto u32 = [&](size_t at) {
      need(at, 4);
      return uint32_t(q[at] | (q[at + 1] << 8) | (q[at + 2] << 16) | (uint32_t(q[at + 3]) << 24));
    };
    auto cstr = [&](size_t at) {
      std::string s;
      for (; at < q.size() && q[at]; ++at) s += static_cast<char>(q[at]);
      // Checked after the loop, this demands a closing NUL inside the block; it also refuses a
      // start beyond its end.
      need(at, 1);
      return s;
    };
    // Offsets in the block count from byte 6, hence the 6 added to each of them. The family name
    // follows directly after the face name's NUL.
    size_t names = 6 + size_t(u32(45));
    std::string face = cstr(names), family = cstr(names + face.size() + 1);
    uint32_t first = q[35], last = q[36];
    if (last < first) throw Damaged{e.offset, "a font whose last character comes before its first"};
    size_t widthsAt = 6 + size_t(u32(63));
    std::vector<uint32_t> widths;
    // One width per character, both ends included: 32 to 255 gives 224 widths. The counter is
    // wider than a byte, so it can pass 255 and end the loop, and the check above ensures that
    // widths[0] exists.
    for (uint32_t c = first; c <= last; ++c) widths.push_back(u16(widthsAt + 2 * (c - first)));
    out_ << "    qfm:\n";
    out_ << "      face: " << quote(fromAnsi(face)) << "\n";
    if (family != face) out_ << "      family: " << quote(fromAnsi(family)) << "\n";
    out_ << "      font_id: " << quote(cstr(6 + size_t(u32(79)))) << "\n";
    struct Num {
      const char* key;
      size_t at;
      int bytes;  // 1 unsigned byte, 2 unsigned, -2 signed
      int64_t def;
    };
    // Offsets in the block's fixed part with the values that need not be written. A default
    // changed here without the same change in the compiler would make a dump compile to other
    // bytes.
    static const Num nums[] = {{"vertical_aspect", 10, 2, 600}, {"horizontal_aspect", 12, 2, 600},
                               {"ascent", 14, -2, 750},         {"internal_leading", 16, -2, 0},
                               {"leading", 18, -2, 0},          {"italic", 20, 1, 0},
                               {"underline", 21, 1, 0},         {"strikeout", 22, 1, 0},
                               {"weight", 23, 2, 400},          {"charset", 25, 1, 0},
                               {"pitch_family", 30, 1, 0x21},   {"avg_width", 31, -2, 0},
                               {"max_width", 33, -2, 0},        {"first_char", 35, 1, 32},
                               {"last_char", 36, 1, 255},       {"default_char", 37, 1, 0},
                               {"break_char", 38, 1, 0}};
    for (const Num& n : nums) {
      int64_t v = n.bytes == 1 ? q[n.at] : n.bytes == 2 ? int64_t(u16(n.at)) : int64_t(int16_t(u16(n.at)));
      if (v != n.def)
        out_ << "      " << n.key << ": " << (n.at == 30 ? hex(uint32_t(v)) : std::to_string(v)) << "\n";
    }
    // The default width is compared with the first character's width, and is written if it
    // differs.
    if (u16(41) != widths[0]) out_ << "      default_width: " << u16(41) << "\n";
    bool fixedPitch = true;
    for (uint32_t w : widths) fixedPitch = fixedPitch && w == widths[0];
    // One number stands for a table in which all widths are equal.
    if (fixedPitch) {
      out_ << "      widths: " << widths[0] << "\n";
    } else {
      std::vector<std::string> ws;
      for (uint32_t w : widths) ws.push_back(std::to_string(w));
      out_ << "      widths: " << list(ws) << "\n";
    }
    // Offset 0 means that there is no kerning table. Otherwise a 16-bit count is followed by four
    // bytes per pair: two character codes and a signed amount.
    if (uint32_t kernAt = u32(71)) {
      size_t k = 6 + size_t(kernAt);
      uint32_t n = u16(k);
      std::vector<std::string> pairs;
      for (uint32_t j = 0; j < n; ++j) {
        size_t at = k + 2 + 4 * j;
        need(at, 4);
        pairs.push_back("[" + std::to_string(q[at]) + ", " + std::to_string(q[at + 1]) + ", " + s16(at + 2) +
                        "]");
      }
      out_ << "      kerning: " << list(pairs) << "\n";
    }
    static const std::pair<const char*, int> metricAt[] = {
        {"lowest_size", 8},         {"cap_height", 14},         {"x_height", 16},
        {"strikeout_basis", 18},    {"italic_angle", 22},       {"superscript_y_offset", 24},
        {"subscript_y_offset", 26}, {"superscript_y_size", 28}, {"subscript_y_size", 30},
        {"underscore_size", 34},    {"strikeout_size", 46}};
    size_t metrics = 6 + size_t(u32(59));
    // Checks the whole 52-byte metrics block; the highest field in the table, at 46, ends at 48.
    need(metrics, 52);
    std::vector<std::pair<std::string, std::string>> m;
    for (const auto& [k, off] : metricAt)
      if (u16(metrics + off)) m.emplace_back(k, s16(metrics + off));
    if (!m.empty()) out_ << "      metrics: " << flow(m) << "\n";
  });
}

void Dumper::jobCommands() {
  eachRecord(15, "job_commands", [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    std::vector<std::pair<std::string, std::string>> f;
    uint16_t setting = static_cast<uint16_t>(r->u16());
    if (setting) used_.insert(setting);
    f.emplace_back("setting", setting ? settingName(setting) : "");
    // Conditions come before the command in the record but after it in the description, so their
    // text is kept until its turn.
    std::string conds = conditionsText(conditions(*r));
    f.emplace_back("command", text(*r));
    f.emplace_back("argument", field(*r));
    f.emplace_back("conditions", conds);
    if (fmt_ >= 0x500) {
      uint32_t flag = r->u16();
      f.emplace_back("flag", flag ? std::to_string(flag) : "");
    }
    close(*r, end, e.offset);
    out_ << "  - " << flow(f) << "\n";
  });
}

void Dumper::productData() {
  eachRecord(16, "product_data", [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    std::vector<std::pair<std::string, std::string>> f;
    f.emplace_back("conditions", conditionsText(conditions(*r)));
    uint32_t a = r->u8(), b = r->u8();
    if (a || b) f.emplace_back("bytes", "[" + std::to_string(a) + ", " + std::to_string(b) + "]");
    Bytes d = r->take(r->u16(), "a data block");
    // Type 9 makes numberOf print the bytes as a list.
    if (!d.empty()) f.emplace_back("data", numberOf(9, d));
    close(*r, end, e.offset);
    out_ << "  - " << flow(f) << "\n";
  });
}

void Dumper::favourites() {
  if (fmt_ < 0x300) return;
  eachRecord(21, "favourites", [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    std::string name = field(*r);
    r->u32("a list length");
    uint32_t n = r->u16("a list count");
    std::vector<std::string> settings;
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t id = static_cast<uint16_t>(r->u16());
      used_.insert(id);
      Value v = value(*r);
      note(id, v);
      // typedSetting gives the fields without braces, which are added here.
      settings.push_back("{" + typedSetting(id, v) + "}");
    }
    close(*r, end, e.offset);
    out_ << "  - name: " << (name.empty() ? "\"\"" : name) << "\n";
    if (!settings.empty()) {
      out_ << "    settings:\n";
      for (const auto& s : settings) out_ << "      - " << s << "\n";
    }
  });
}

void Dumper::deviceQueries() {
  // Usual value size by type code; a size that differs from it is written. The index is safe
  // because types above 10 are refused before it is used.
  static const uint32_t kSizes[] = {0, 4, 2, 2, 4, 4, 0, 4, 1, 92, 4};
  eachRecord(22, "device_queries", [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    std::vector<std::pair<std::string, std::string>> f;
    uint32_t target = r->u16();
    uint16_t setting = static_cast<uint16_t>(r->u16());
    // The declarators are evaluated from left to right, so these reads follow the order of the
    // record.
    uint32_t type = r->u8(), size = r->u16(), kind = r->u8(), flag = r->u16(), index = r->u16();
    if (setting) used_.insert(setting);
    auto own = types_.find(setting);
    uint32_t settingType = own == types_.end() ? 0 : own->second;
    f.emplace_back("target", target != 3 ? std::to_string(target) : "");
    f.emplace_back("setting", setting ? settingName(setting) : "");
    if (type > 10) throw Damaged{e.offset, "a device query of an unknown value type"};
    // With a setting, the type is written if it is not the setting's own; without one, if it is
    // not 0.
    f.emplace_back("type", (setting ? type != settingType : type != 0) ? typeName(type) : "");
    f.emplace_back("size", size != kSizes[type] ? std::to_string(size) : "");
    // The kind normally repeats the type, except that type 8 goes with kind 5. A query of type 3
    // and kind 3 prints no kind, and neither does one of type 8 and kind 5.
    f.emplace_back("kind", kind != (type == 8 ? 5 : type) ? hex(kind) : "");
    f.emplace_back("flag", flag ? hex(flag) : "");
    f.emplace_back("index", index ? std::to_string(index) : "");
    r->u32("a list length");
    uint32_t n = r->u16("a list count");
    std::vector<std::string> queries;
    for (uint32_t i = 0; i < n; ++i) queries.push_back(text(*r));
    if (n) f.emplace_back("queries", list(queries));
    r->u32("a list length");
    n = r->u16("a list count");
    std::vector<std::string> values;
    for (uint32_t i = 0; i < n; ++i) {
      Value v = value(*r);
      values.push_back(flow({{"type", typeName(v.type)}, {"value", v.present ? v.yaml : ""}}));
    }
    if (n) f.emplace_back("values", list(values));
    close(*r, end, e.offset);
    out_ << "  - " << flow(f) << "\n";
  });
}

void Dumper::trayIndexes() {
  eachRecord(23, "tray_indexes", [&]([[maybe_unused]] size_t i, const Entry& e, Reader* r, size_t end) {
    std::vector<std::pair<std::string, std::string>> f;
    f.emplace_back("conditions", conditionsText(conditions(*r)));
    r->u32("a list length");
    uint32_t n = r->u16("a list count");
    std::vector<std::string> map;
    for (uint32_t i = 0; i < n; ++i) {
      // Each row is three 16-bit words; the first is left out when 0, while tray and index are
      // always shown.
      uint32_t w = r->u16(), t = r->u16(), x = r->u16();
      map.push_back(flow(
          {{"word", w ? std::to_string(w) : ""}, {"tray", std::to_string(t)}, {"index", std::to_string(x)}}));
    }
    f.emplace_back("map", list(map));
    close(*r, end, e.offset);
    out_ << "  - " << flow(f) << "\n";
  });
}

// The category table of a file: where each category's table lies.
std::map<int, size_t> categoryTables(Reader& r) {
  r.pos = 224;
  // The printer info begins at 224 with its own length, and the category table follows it. With a
  // length of 300 the table lies at 528.
  size_t at = 228 + size_t(r.u32("printer info"));
  r.pos = at;
  r.u32("the category table");
  r.u16("the category table");
  std::map<int, size_t> out;
  for (size_t i = 0; i < kCategoryOrder.size(); ++i) {
    // The entries begin after 6 bytes and take 7 bytes each. The first 3 are passed over because
    // the category follows from the position in kCategoryOrder; an entry's last 4 bytes are the
    // offset wanted.
    r.pos = at + 6 + 7 * i;
    r.need(7, "a category table entry");
    r.pos += 3;
    out[kCategoryOrder[i]] = r.u32();
  }
  return out;
}

// Runs `fn` with the output going into a string.
template <class Fn>
std::string captured(std::ostream& out, Fn fn) {
  std::ostringstream part;
  // Swapping the buffer lets the section methods go on writing to `out_` unaware that their text
  // is being collected.
  std::streambuf* old = out.rdbuf(part.rdbuf());
  try {
    fn();
  } catch (...) {
    // The old buffer must be back before the exception leaves, since `part` is about to be
    // destroyed. It also lets run() write its report to the real output when both streams are the
    // same.
    out.rdbuf(old);
    throw;
  }
  out.rdbuf(old);
  return part.str();
}

// Locates the tables, loads the options, collects the sections as strings and writes them in the
// description's order. The steps depend on each other, as noted below; any Damaged thrown on the
// way ends in a report and a false result.
bool Dumper::run() {
  file_ = std::make_unique<Reader>(f_);
  if (!c_.empty()) companion_ = std::make_unique<Reader>(c_);
  try {
    Reader& r = *file_;
    r.need(224, "the header");
    // The format version is stored high byte first, unlike the other numbers: 00 00 04 00 is
    // 0x400.
    fmt_ = (uint32_t(r.bytes()[92]) << 24) | (r.bytes()[93] << 16) | (r.bytes()[94] << 8) | r.bytes()[95];
    tableAt_ = categoryTables(r);
    // The file number of the category table's first entry tells a primary
    // (2) from a companion (1).
    r.pos = 224;
    // Moves past the printer info and the 6 bytes that open the category table, to the file number
    // of its first entry.
    r.pos = 228 + size_t(r.u32()) + 6;
    ownFileNo_ = r.u8("a category table entry") == 1 ? 1 : 2;
    // A second file is of use only beside a primary. Otherwise the reader is dropped, so holder(),
    // group() and header() behave as if none had been given.
    if (companion_ && ownFileNo_ == 2) {
      companion_->need(224, "the companion's header");
      companionAt_ = categoryTables(*companion_);
    } else {
      companion_.reset();
    }
    readOptions();

    // The sections in the compiler's order. The records that name settings
    // are read once to learn every setting and its type, then the settings
    // are named and the records written.
    std::string info = captured(out_, [&] {
      printerInfo();
      papers();
      trays(5, "input_trays");
      trays(6, "output_trays");
      paperTypes();
      pictures(12, "images");
      pictures(18, "icons");
    });
    auto records = [&] {
      return captured(out_, [&] {
        options();
        rules(7, "constraints");
        rules(8, "requirements");
        imageConditions();
        fonts();
        jobCommands();
        productData();
        favourites();
        deviceQueries();
        trayIndexes();
      });
    };
    // The first pass is run for its effect on `used_` and `types_`; its text, with numbers in
    // place of names, is discarded. Naming must follow it, attach lists need the names, and the
    // second pass needs both.
    records();
    nameSettings();
    collectAttach();
    std::string body = records();
    std::string head = captured(out_, [&] {
      header();
      settings();
    });
    out_ << "# "
         << (ownFileNo_ == 2 ? "A model description given back by dddc --dump."
                             : "A companion file alone: its own records; the primary's are only named.")
         << "\n";
    if (incomplete_)
      out_ << "# Records kept in the companion were not given: the description is incomplete.\n";
    // Nothing is written until all sections have been collected, so damage found in one of them
    // leaves no partial description on `out_`.
    out_ << head << info << body;
  } catch (const Damaged& d) {
    err_ << "DAMAGED at offset " << d.at << ": " << d.what << "\n";
    return false;
  }
  return true;
}

}  // namespace

bool dump(const Bytes& file, const Bytes& companion, std::ostream& out, std::ostream& err) {
  Dumper d(file, companion, out, err);
  return d.run();
}

bool dump(const Bytes& file, const Bytes& companion, std::ostream& out) {
  // Sharing one stream works because the report is written after captured() has put the stream's
  // own buffer back.
  return dump(file, companion, out, out);
}

}  // namespace dddc
