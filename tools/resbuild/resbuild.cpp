// resbuild: makes a resource container (layout in
// platform/src/resource_container.h) from a readable YAML source.
//
//   resbuild -o <container> <source.yaml>
//   resbuild --section-source <file.cpp> <source.yaml>
//   resbuild --help
// Exit status: 0 done, 1 failed (the path and reason on standard error),
// 2 wrong usage.
//
// The second form writes a C++ source that places the container in the
// ".rsrc" section of the shared object it is linked into; the platform's
// loader reads a module's own resources from there.
//
// Source keys (all optional):
//   include:  [other.yaml, ...]          merged in; paths relative to this file
//   strings:  {<number>: <text>, ...}
//   dialogs:  {<number>: {caption, style, exstyle, rect: [x, y, cx, cy],
//              font: {name, size}, controls: [{id, class, text, style,
//              exstyle, rect}, ...]}, ...}
//             styles are numbers or style names joined by '|'
//             ("WS_TABSTOP | BS_AUTOCHECKBOX", "WS_CHILD | 0x4")
//   bitmaps:  {<number>: <file.bmp>, ...}
//   icons:    {<number>: <file.ico>, ...}   (its first image)
//   data:     [{type, name, file | hex | text}, ...]   raw typed blobs
// A number used twice for one type is an error.
//
// Each container is read back with the platform's own reader before it is
// written. resources/ombrres.yaml and resources/ombrres4.yaml build
// build/share/ombrres.vzk and ombrres4.vzk; the texts both share live in
// resources/common/, each deliverable's own strings in resources/modules/.
#include <yaml-cpp/yaml.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plat/controls.h"
#include "plat/dialog.h"
#include "resource_container.h"
#include "toolio.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kTypeBitmap = 2, kTypeIcon = 3, kTypeDialog = 5, kTypeString = 6;

struct BuildError {
  std::string message;
};

[[noreturn]] void fail(const YAML::Node& at, const std::string& file, const std::string& what) {
  std::ostringstream o;
  o << file;
  if (at.IsDefined() && at.Mark().line >= 0) o << ":" << at.Mark().line + 1;
  o << ": " << what;
  throw BuildError{o.str()};
}

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, uint16_t(v));
  put16(b, uint16_t(v >> 16));
}

std::u16string utf16(const YAML::Node& n, const std::string& file) {
  std::string s = n.as<std::string>();
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    uint32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c, extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, extra = 3;
    } else {
      fail(n, file, "text is not UTF-8");
    }
    if (extra && i + extra >= s.size()) fail(n, file, "text is not UTF-8");
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = s[i + k];
      if ((d & 0xC0) != 0x80) fail(n, file, "text is not UTF-8");
      cp = cp << 6 | (d & 0x3F);
    }
    i += extra + 1;
    // Only the shortest form of a scalar value is UTF-8: overlong forms,
    // encoded surrogates and values above U+10FFFF are not.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      fail(n, file, "text is not UTF-8");
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  if (out.size() > 0xFFFF) fail(n, file, "text longer than 65535 characters");
  return out;
}

void putText(Bytes& b, const std::u16string& s) {
  put16(b, uint16_t(s.size()));
  for (char16_t c : s) put16(b, c);
}

uint64_t number(const YAML::Node& n, const std::string& file, uint64_t max, const char* what) {
  uint64_t v = 0;
  try {
    std::string s = n.as<std::string>();
    size_t used = 0;
    v = std::stoull(s, &used, 0);
    if (used != s.size() || s[0] == '-') throw std::invalid_argument(s);
  } catch (const std::exception&) {
    fail(n, file, std::string(what) + " is not a number");
  }
  if (v > max) fail(n, file, std::string(what) + " out of range");
  return v;
}

// The style names a template may use, from the platform's own headers.
const std::map<std::string, uint32_t>& styleNames() {
#define S(x) \
  { #x, uint32_t(x) }
  static const std::map<std::string, uint32_t> names = {S(WS_OVERLAPPED),
                                                        S(WS_POPUP),
                                                        S(WS_CHILD),
                                                        S(WS_MINIMIZE),
                                                        S(WS_VISIBLE),
                                                        S(WS_DISABLED),
                                                        S(WS_CLIPSIBLINGS),
                                                        S(WS_CLIPCHILDREN),
                                                        S(WS_MAXIMIZE),
                                                        S(WS_CAPTION),
                                                        S(WS_BORDER),
                                                        S(WS_DLGFRAME),
                                                        S(WS_VSCROLL),
                                                        S(WS_HSCROLL),
                                                        S(WS_SYSMENU),
                                                        S(WS_THICKFRAME),
                                                        S(WS_GROUP),
                                                        S(WS_TABSTOP),
                                                        S(WS_MINIMIZEBOX),
                                                        S(WS_MAXIMIZEBOX),
                                                        S(WS_OVERLAPPEDWINDOW),
                                                        S(WS_EX_DLGMODALFRAME),
                                                        S(WS_EX_NOPARENTNOTIFY),
                                                        S(WS_EX_TOPMOST),
                                                        S(WS_EX_TRANSPARENT),
                                                        S(WS_EX_TOOLWINDOW),
                                                        S(WS_EX_CLIENTEDGE),
                                                        S(WS_EX_CONTEXTHELP),
                                                        S(WS_EX_STATICEDGE),
                                                        S(WS_EX_CONTROLPARENT),
                                                        S(DS_ABSALIGN),
                                                        S(DS_SYSMODAL),
                                                        S(DS_LOCALEDIT),
                                                        S(DS_SETFONT),
                                                        S(DS_MODALFRAME),
                                                        S(DS_NOIDLEMSG),
                                                        S(DS_SETFOREGROUND),
                                                        S(DS_3DLOOK),
                                                        S(DS_FIXEDSYS),
                                                        S(DS_NOFAILCREATE),
                                                        S(DS_CONTROL),
                                                        S(DS_CENTER),
                                                        S(DS_CENTERMOUSE),
                                                        S(DS_CONTEXTHELP),
                                                        S(DS_SHELLFONT),
                                                        S(BS_PUSHBUTTON),
                                                        S(BS_DEFPUSHBUTTON),
                                                        S(BS_CHECKBOX),
                                                        S(BS_AUTOCHECKBOX),
                                                        S(BS_RADIOBUTTON),
                                                        S(BS_3STATE),
                                                        S(BS_AUTO3STATE),
                                                        S(BS_GROUPBOX),
                                                        S(BS_USERBUTTON),
                                                        S(BS_AUTORADIOBUTTON),
                                                        S(BS_OWNERDRAW),
                                                        S(BS_LEFTTEXT),
                                                        S(BS_ICON),
                                                        S(BS_BITMAP),
                                                        S(BS_NOTIFY),
                                                        S(ES_LEFT),
                                                        S(ES_CENTER),
                                                        S(ES_RIGHT),
                                                        S(ES_MULTILINE),
                                                        S(ES_UPPERCASE),
                                                        S(ES_LOWERCASE),
                                                        S(ES_PASSWORD),
                                                        S(ES_AUTOVSCROLL),
                                                        S(ES_AUTOHSCROLL),
                                                        S(ES_NOHIDESEL),
                                                        S(ES_OEMCONVERT),
                                                        S(ES_READONLY),
                                                        S(ES_WANTRETURN),
                                                        S(ES_NUMBER),
                                                        S(SS_LEFT),
                                                        S(SS_CENTER),
                                                        S(SS_RIGHT),
                                                        S(SS_ICON),
                                                        S(SS_BLACKRECT),
                                                        S(SS_BLACKFRAME),
                                                        S(SS_ETCHEDHORZ),
                                                        S(SS_ETCHEDFRAME),
                                                        S(SS_OWNERDRAW),
                                                        S(SS_BITMAP),
                                                        S(SS_NOPREFIX),
                                                        S(SS_NOTIFY),
                                                        S(SS_CENTERIMAGE),
                                                        S(SS_SUNKEN),
                                                        S(LBS_NOTIFY),
                                                        S(LBS_SORT),
                                                        S(LBS_NOREDRAW),
                                                        S(LBS_MULTIPLESEL),
                                                        S(LBS_OWNERDRAWFIXED),
                                                        S(LBS_OWNERDRAWVARIABLE),
                                                        S(LBS_HASSTRINGS),
                                                        S(LBS_USETABSTOPS),
                                                        S(LBS_NOINTEGRALHEIGHT),
                                                        S(LBS_WANTKEYBOARDINPUT),
                                                        S(LBS_DISABLENOSCROLL),
                                                        S(LBS_STANDARD),
                                                        S(CBS_SIMPLE),
                                                        S(CBS_DROPDOWN),
                                                        S(CBS_DROPDOWNLIST),
                                                        S(CBS_OWNERDRAWFIXED),
                                                        S(CBS_OWNERDRAWVARIABLE),
                                                        S(CBS_AUTOHSCROLL),
                                                        S(CBS_OEMCONVERT),
                                                        S(CBS_SORT),
                                                        S(CBS_HASSTRINGS),
                                                        S(CBS_NOINTEGRALHEIGHT),
                                                        S(CBS_DISABLENOSCROLL),
                                                        S(SBS_HORZ),
                                                        S(SBS_VERT),
                                                        S(UDS_WRAP),
                                                        S(UDS_SETBUDDYINT),
                                                        S(UDS_ALIGNRIGHT),
                                                        S(UDS_ALIGNLEFT),
                                                        S(UDS_AUTOBUDDY),
                                                        S(UDS_ARROWKEYS),
                                                        S(UDS_HORZ),
                                                        S(UDS_NOTHOUSANDS),
                                                        S(TBS_AUTOTICKS),
                                                        S(TBS_VERT),
                                                        S(TBS_HORZ),
                                                        S(TBS_NOTICKS),
                                                        S(TVS_HASBUTTONS),
                                                        S(TVS_HASLINES),
                                                        S(TVS_LINESATROOT),
                                                        S(TVS_SHOWSELALWAYS),
                                                        S(TTS_ALWAYSTIP),
                                                        S(TTS_NOPREFIX)};
#undef S
  return names;
}

// A style: numbers and style names joined by '|'.
uint32_t style(const YAML::Node& n, const std::string& file, const char* what) {
  std::string s = n.as<std::string>();
  uint32_t v = 0;
  size_t start = 0;
  for (;;) {
    size_t bar = s.find('|', start);
    std::string part = s.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    size_t a = part.find_first_not_of(" \t"), b = part.find_last_not_of(" \t");
    part = a == std::string::npos ? std::string() : part.substr(a, b - a + 1);
    if (part.empty()) fail(n, file, std::string(what) + " has an empty part");
    if (std::isdigit((unsigned char)part[0])) {
      size_t used = 0;
      unsigned long long x = 0;
      try {
        x = std::stoull(part, &used, 0);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != part.size() || x > 0xFFFFFFFFull) fail(n, file, std::string(what) + ": bad number " + part);
      v |= uint32_t(x);
    } else {
      auto it = styleNames().find(part);
      if (it == styleNames().end()) fail(n, file, std::string(what) + ": unknown style name " + part);
      v |= it->second;
    }
    if (bar == std::string::npos) return v;
    start = bar + 1;
  }
}

int16_t coord(const YAML::Node& n, const std::string& file) {
  long long v = 0;
  try {
    v = std::stoll(n.as<std::string>(), nullptr, 0);
  } catch (const std::exception&) {
    fail(n, file, "coordinate is not a number");
  }
  if (v < -32768 || v > 32767) fail(n, file, "coordinate out of range");
  return int16_t(v);
}

void putRect(Bytes& b, const YAML::Node& r, const std::string& file) {
  if (!r.IsSequence() || r.size() != 4) fail(r, file, "rect needs [x, y, cx, cy]");
  for (size_t i = 0; i < 4; ++i) put16(b, uint16_t(coord(r[i], file)));
}

Bytes readBinary(const fs::path& p, const YAML::Node& at, const std::string& file) {
  Bytes b;
  if (std::string e = toolio::readRegularFile(p, b); !e.empty()) fail(at, file, "cannot read " + e);
  return b;
}

class Builder {
 public:
  void load(const fs::path& path, std::set<fs::path>& open);
  Bytes container() const;
  bool hasStrings() const { return !strings_.empty(); }

 private:
  void add(uint16_t type, uint16_t name, Bytes data, const YAML::Node& at, const std::string& file) {
    if (type == kTypeString) fail(at, file, "string tables come from the strings section");
    if (!entries_.emplace(std::make_pair(type, name), std::move(data)).second)
      fail(at, file, "resource " + std::to_string(type) + "/" + std::to_string(name) + " given twice");
  }
  Bytes dialog(const YAML::Node& d, const std::string& file);

  std::map<uint32_t, std::pair<std::u16string, YAML::Node>> strings_;
  std::map<std::pair<uint16_t, uint16_t>, Bytes> entries_;
};

Bytes Builder::dialog(const YAML::Node& d, const std::string& file) {
  // style u32, exstyle u32, rect 4 x i16, control count u16, font size u16,
  // caption, font name; then per control: id i32, style u32, exstyle u32,
  // rect 4 x i16, class, text. Texts are a u16 length and UTF-16 units.
  if (!d.IsMap()) fail(d, file, "a dialog is a map");
  Bytes b;
  put32(b, uint32_t(d["style"] ? style(d["style"], file, "style") : 0));
  put32(b, uint32_t(d["exstyle"] ? style(d["exstyle"], file, "exstyle") : 0));
  putRect(b, d["rect"], file);
  YAML::Node controls = d["controls"];
  if (controls && !controls.IsSequence()) fail(controls, file, "controls is a list");
  size_t n = controls ? controls.size() : 0;
  if (n > 0xFFFF) fail(controls, file, "too many controls");
  put16(b, uint16_t(n));
  YAML::Node font = d["font"];
  put16(b, uint16_t(font && font["size"] ? number(font["size"], file, 0xFFFF, "font size") : 0));
  putText(b, d["caption"] ? utf16(d["caption"], file) : u"");
  putText(b, font && font["name"] ? utf16(font["name"], file) : u"");
  for (size_t i = 0; i < n; ++i) {
    YAML::Node c = controls[i];
    if (!c.IsMap() || !c["id"] || !c["class"]) fail(c, file, "a control needs id and class");
    long long id = 0;
    try {
      id = std::stoll(c["id"].as<std::string>(), nullptr, 0);
    } catch (const std::exception&) {
      fail(c["id"], file, "control id is not a number");
    }
    if (id < INT32_MIN || id > INT32_MAX) fail(c["id"], file, "control id out of range");
    put32(b, uint32_t(int32_t(id)));
    put32(b, uint32_t(c["style"] ? style(c["style"], file, "style") : 0));
    put32(b, uint32_t(c["exstyle"] ? style(c["exstyle"], file, "exstyle") : 0));
    putRect(b, c["rect"], file);
    putText(b, utf16(c["class"], file));
    putText(b, c["text"] ? utf16(c["text"], file) : u"");
  }
  return b;
}

void Builder::load(const fs::path& path, std::set<fs::path>& open) {
  std::string file = path.string();
  fs::path canon = fs::weakly_canonical(path);
  if (!open.insert(canon).second) throw BuildError{file + ": included twice or in a cycle"};
  // Read here, so that a file that cannot be read is named with the reason.
  std::vector<uint8_t> bytes;
  if (std::string e = toolio::readFileUpTo(path, bytes, size_t(64) << 20, "a resource source"); !e.empty())
    throw BuildError{e};
  YAML::Node root;
  try {
    root = YAML::Load(std::string(bytes.begin(), bytes.end()));
  } catch (const YAML::Exception& e) {
    throw BuildError{file + ": " + e.what()};
  }
  if (root.IsNull()) return;
  if (!root.IsMap()) fail(root, file, "the source is a map of sections");
  fs::path dir = path.parent_path();
  auto rel = [&](const YAML::Node& n) { return dir / n.as<std::string>(); };
  static const std::set<std::string> known = {"include", "strings", "dialogs", "bitmaps", "icons", "data"};
  for (auto it = root.begin(); it != root.end(); ++it)
    if (!known.count(it->first.as<std::string>()))
      fail(it->first, file, "unknown section " + it->first.as<std::string>());

  if (YAML::Node inc = root["include"]) {
    if (!inc.IsSequence()) fail(inc, file, "include is a list of files");
    for (const auto& i : inc) {
      std::error_code ec;
      if (!fs::is_regular_file(rel(i), ec)) fail(i, file, "cannot read " + rel(i).string());
      load(rel(i), open);
    }
  }
  if (YAML::Node s = root["strings"]) {
    if (!s.IsMap()) fail(s, file, "strings is a map of number: text");
    for (auto it = s.begin(); it != s.end(); ++it) {
      uint32_t id = uint32_t(number(it->first, file, 0xFFFF, "string number"));
      if (!it->second.IsScalar()) fail(it->second, file, "a string is a text");
      if (!strings_.emplace(id, std::make_pair(utf16(it->second, file), it->first)).second)
        fail(it->first, file, "string " + std::to_string(id) + " given twice");
    }
  }
  if (YAML::Node d = root["dialogs"]) {
    if (!d.IsMap()) fail(d, file, "dialogs is a map of number: dialog");
    for (auto it = d.begin(); it != d.end(); ++it)
      add(kTypeDialog, uint16_t(number(it->first, file, 0xFFFF, "dialog number")), dialog(it->second, file),
          it->first, file);
  }
  if (YAML::Node bm = root["bitmaps"]) {
    if (!bm.IsMap()) fail(bm, file, "bitmaps is a map of number: file");
    for (auto it = bm.begin(); it != bm.end(); ++it) {
      Bytes b = readBinary(rel(it->second), it->second, file);
      // A .bmp file: the DIB follows the 14-byte file header.
      if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M')
        b.erase(b.begin(), b.begin() + std::min<size_t>(14, b.size()));
      if (b.size() < 40 || b[0] != 40) fail(it->second, file, "not a device-independent bitmap");
      add(kTypeBitmap, uint16_t(number(it->first, file, 0xFFFF, "bitmap number")), std::move(b), it->first,
          file);
    }
  }
  if (YAML::Node ic = root["icons"]) {
    if (!ic.IsMap()) fail(ic, file, "icons is a map of number: file");
    for (auto it = ic.begin(); it != ic.end(); ++it) {
      Bytes b = readBinary(rel(it->second), it->second, file);
      // .ico: 6-byte header (0, 1, count), 16-byte entries; entry 0 gives
      // the size at +8 and the offset at +12 of its image.
      if (b.size() < 22 || b[0] || b[1] || b[2] != 1 || b[3] || (b[4] == 0 && b[5] == 0))
        fail(it->second, file, "not an icon file");
      uint32_t size, off;
      std::memcpy(&size, &b[14], 4);
      std::memcpy(&off, &b[18], 4);
      if (off > b.size() || size > b.size() - off) fail(it->second, file, "icon file is cut short");
      add(kTypeIcon, uint16_t(number(it->first, file, 0xFFFF, "icon number")),
          Bytes(b.begin() + off, b.begin() + off + size), it->first, file);
    }
  }
  if (YAML::Node data = root["data"]) {
    if (!data.IsSequence()) fail(data, file, "data is a list of {type, name, file | hex | text}");
    for (const auto& e : data) {
      if (!e.IsMap() || !e["type"] || !e["name"]) fail(e, file, "a data entry needs type and name");
      Bytes b;
      if (e["file"]) {
        b = readBinary(rel(e["file"]), e["file"], file);
      } else if (e["hex"]) {
        std::string h;
        for (char c : e["hex"].as<std::string>())
          if (!std::isspace((unsigned char)c)) h += c;
        if (h.size() % 2) fail(e["hex"], file, "odd number of hex digits");
        for (size_t i = 0; i < h.size(); i += 2) {
          if (!std::isxdigit((unsigned char)h[i]) || !std::isxdigit((unsigned char)h[i + 1]))
            fail(e["hex"], file, "not a hex digit");
          b.push_back(uint8_t(std::stoi(h.substr(i, 2), nullptr, 16)));
        }
      } else if (e["text"]) {
        std::string t = e["text"].as<std::string>();
        b.assign(t.begin(), t.end());
      } else {
        fail(e, file, "a data entry needs file, hex or text");
      }
      add(uint16_t(number(e["type"], file, 0xFFFF, "type")),
          uint16_t(number(e["name"], file, 0xFFFF, "name")), std::move(b), e, file);
    }
  }
  open.erase(canon);
}

Bytes Builder::container() const {
  auto entries = entries_;
  // String tables: block n + 1 holds strings 16n .. 16n + 15, each a u16
  // length and its UTF-16 units; absent strings have length 0.
  std::map<uint16_t, std::vector<const std::u16string*>> blocks;
  for (const auto& [id, s] : strings_) {
    auto& blk = blocks[uint16_t(id / plat::kResStringsPerBlock + 1)];
    blk.resize(plat::kResStringsPerBlock, nullptr);
    blk[id % plat::kResStringsPerBlock] = &s.first;
  }
  for (const auto& [n, blk] : blocks) {
    Bytes b;
    for (const auto* s : blk) putText(b, s ? *s : std::u16string());
    entries.emplace(std::make_pair(kTypeString, n), std::move(b));
  }
  uint32_t count = uint32_t(entries.size());
  Bytes out;
  out.insert(out.end(), plat::kResMagic, plat::kResMagic + 4);
  put16(out, plat::kResVersion);
  put16(out, plat::kResEntrySize);
  put32(out, count);
  put32(out, 0);  // total size, filled below
  uint64_t off = plat::kResHeaderSize + uint64_t(count) * plat::kResEntrySize;
  Bytes data;
  for (const auto& [key, b] : entries) {
    put16(out, key.first);
    put16(out, key.second);
    put16(out, 0);  // language: neutral
    put16(out, 0);
    put32(out, uint32_t(off + data.size()));
    put32(out, uint32_t(b.size()));
    data.insert(data.end(), b.begin(), b.end());
    while (data.size() % 4) data.push_back(0);
  }
  out.insert(out.end(), data.begin(), data.end());
  if (out.size() > 0xFFFFFFFFu) throw BuildError{"container larger than 4 GB"};
  uint32_t total = uint32_t(out.size());
  std::memcpy(&out[12], &total, 4);
  return out;
}

std::string sectionSource(const Bytes& c, const std::string& src) {
  std::ostringstream o;
  o << "// Made by resbuild from " << fs::path(src).filename().string() << "; not to be edited.\n"
    << "// The module's own resources, read by the loader from this section of the file.\n"
    << "__asm__(\".pushsection " << plat::kResElfSection << ",\\\"\\\",@progbits\\n\"\n"
    << "        \".balign 4\\n\"\n";
  for (size_t i = 0; i < c.size(); i += 16) {
    o << "        \".byte ";
    for (size_t k = i; k < std::min(c.size(), i + 16); ++k) o << (k > i ? "," : "") << unsigned(c[k]);
    o << "\\n\"\n";
  }
  o << "        \".popsection\\n\");\n";
  return o.str();
}

const char kUsage[] =
    "usage: resbuild -o <container> <source.yaml>\n"
    "       resbuild --section-source <file.cpp> <source.yaml>\n"
    "       resbuild --help\n";

int usage(const std::string& message) { return toolio::usageError("resbuild", message); }

}  // namespace

int main(int argc, char** argv) {
  return toolio::runTool("resbuild", [&] {
    std::string out, section, src;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--help" || a == "-h") {
        std::cout << kUsage;
        return 0;
      }
      if (a == "-o" || a == "--section-source") {
        if (i + 1 >= argc) return usage(a + " needs a file name");
        (a == "-o" ? out : section) = argv[++i];
      } else if (!a.empty() && a[0] == '-') {
        return usage("unknown option " + a);
      } else if (!src.empty()) {
        return usage("one source at a time (" + src + " and " + a + ")");
      } else {
        src = a;
      }
    }
    if (src.empty()) return usage("a source (source.yaml) is expected");
    if (out.empty() && section.empty())
      return usage("-o or --section-source is missing: where the result goes");
    try {
      Builder b;
      std::set<fs::path> open;
      b.load(src, open);
      // A module's own strings name its resource file and value library;
      // without them it would load and then find neither.
      if (!section.empty() && !b.hasStrings())
        throw BuildError{src + ": no strings for the module's own resources"};
      Bytes c = b.container();
      // What the loader will accept is the judge of what was written.
      if (!plat::ResContainer::parse(c))
        throw BuildError{src + ": internal error: container does not read back"};
      std::string bytes(c.begin(), c.end()), source;
      if (!section.empty()) source = sectionSource(c, src);
      std::vector<toolio::Output> outputs;
      if (!out.empty()) outputs.push_back({out, bytes});
      if (!section.empty()) outputs.push_back({section, source});
      if (std::string e = toolio::writeOutputs(outputs); !e.empty()) throw BuildError{e};
    } catch (const BuildError& e) {
      std::cerr << "resbuild: " << e.message << "\n";
      return 1;
    } catch (const YAML::Exception& e) {
      std::cerr << "resbuild: " << src << ": " << e.what() << "\n";
      return 1;
    }
    return 0;
  });
}
