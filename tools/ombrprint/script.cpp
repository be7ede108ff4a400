#include "script.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace ombrprint {

namespace {

// Bounds of what a script may ask for: far above any real page, low enough
// that a hostile script cannot exhaust the machine.
constexpr size_t kMaxPages = 10000;
constexpr size_t kMaxItems = 200000;
constexpr size_t kMaxPoints = 100000;
constexpr double kMaxCoordinate = 100000;  // points: 35 m
constexpr int kMaxPhotoSide = 4096;
constexpr size_t kMaxText = 10000;
// The images of one script together.
constexpr size_t kMaxImageBytes = size_t(256) << 20;

int lineOf(const YAML::Node& n) { return n.Mark().line >= 0 ? n.Mark().line + 1 : 0; }

[[noreturn]] void bad(const YAML::Node& n, const std::string& what) { throw ScriptError(lineOf(n), what); }

double number(const YAML::Node& n, const char* what, double lo, double hi) {
  if (!n.IsScalar()) bad(n, std::string(what) + ": a number is expected");
  double v = 0;
  try {
    v = n.as<double>();
  } catch (const YAML::Exception&) {
    bad(n, std::string(what) + ": \"" + n.Scalar() + "\" is not a number");
  }
  if (!(v >= lo && v <= hi))
    bad(n, std::string(what) + ": " + n.Scalar() + " is outside " + std::to_string((long long)lo) + ".." +
               std::to_string((long long)hi));
  return v;
}

bool flag(const YAML::Node& n, const char* what) {
  if (!n.IsScalar()) bad(n, std::string(what) + ": true or false is expected");
  try {
    return n.as<bool>();
  } catch (const YAML::Exception&) {
    bad(n, std::string(what) + ": \"" + n.Scalar() + "\" is not true or false");
  }
}

std::string scalar(const YAML::Node& n, const char* what) {
  if (!n.IsScalar()) bad(n, std::string(what) + ": a text is expected");
  return n.Scalar();
}

// Strict UTF-8 to UTF-16.
std::u16string utf16(const YAML::Node& n, const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = (unsigned char)s[i];
    uint32_t cp = 0;
    size_t len = 0;
    if (c < 0x80) {
      cp = c, len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, len = 4;
    } else {
      bad(n, "the text is not UTF-8");
    }
    if (i + len > s.size()) bad(n, "the text is not UTF-8");
    for (size_t k = 1; k < len; ++k) {
      const unsigned char d = (unsigned char)s[i + k];
      if ((d & 0xC0) != 0x80) bad(n, "the text is not UTF-8");
      cp = (cp << 6) | (d & 0x3F);
    }
    const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) bad(n, "the text is not UTF-8");
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += (char16_t)(0xD800 + (cp >> 10));
      out += (char16_t)(0xDC00 + (cp & 0x3FF));
    } else {
      out += (char16_t)cp;
    }
    i += len;
  }
  return out;
}

uint32_t colour(const YAML::Node& n, const char* what) {
  const std::string s = scalar(n, what);
  if (s.size() != 7 || s[0] != '#') bad(n, std::string(what) + ": \"" + s + "\" is not a colour #rrggbb");
  uint32_t v = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char c = s[i];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) bad(n, std::string(what) + ": \"" + s + "\" is not a colour #rrggbb");
    v = v << 4 | (uint32_t)d;
  }
  return v;
}

int choice(const YAML::Node& n, const char* what, const std::vector<std::string>& names) {
  const std::string s = scalar(n, what);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == s) return (int)i;
  std::string list;
  for (const auto& x : names) list += (list.empty() ? "" : ", ") + x;
  bad(n, std::string(what) + ": \"" + s + "\" is not one of " + list);
}

Point point(const YAML::Node& n) {
  if (!n.IsSequence() || n.size() != 2) bad(n, "a point [x, y] is expected");
  return Point{number(n[0], "x", -kMaxCoordinate, kMaxCoordinate),
               number(n[1], "y", -kMaxCoordinate, kMaxCoordinate)};
}

std::vector<Point> points(const YAML::Node& n, size_t least) {
  if (!n.IsSequence()) bad(n, "a list of points is expected");
  if (n.size() < least) bad(n, "at least " + std::to_string(least) + " points are needed");
  if (n.size() > kMaxPoints) bad(n, "more than " + std::to_string(kMaxPoints) + " points");
  std::vector<Point> out;
  for (const auto& p : n) out.push_back(point(p));
  return out;
}

std::vector<Point> rect(const YAML::Node& n) {
  if (!n.IsSequence() || n.size() != 4) bad(n, "a rectangle [left, top, right, bottom] is expected");
  std::vector<Point> out(2);
  out[0].x = number(n[0], "left", -kMaxCoordinate, kMaxCoordinate);
  out[0].y = number(n[1], "top", -kMaxCoordinate, kMaxCoordinate);
  out[1].x = number(n[2], "right", -kMaxCoordinate, kMaxCoordinate);
  out[1].y = number(n[3], "bottom", -kMaxCoordinate, kMaxCoordinate);
  return out;
}

PenSpec pen(const YAML::Node& n) {
  PenSpec p;
  if (n.IsScalar() && n.Scalar() == "none") {
    p.null = true;
    return p;
  }
  if (!n.IsMap()) bad(n, "pen: a map or none is expected");
  for (const auto& kv : n) {
    const std::string k = scalar(kv.first, "pen key");
    if (k == "colour" || k == "color")
      p.colour = colour(kv.second, "pen colour");
    else if (k == "width")
      p.width = number(kv.second, "pen width", 0, 1000);
    else if (k == "style")
      p.style = choice(kv.second, "pen style", {"solid", "dash", "dot", "dashdot", "dashdotdot", "null"});
    else if (k == "cap")
      p.cap = choice(kv.second, "pen cap", {"round", "square", "flat"});
    else if (k == "join")
      p.join = choice(kv.second, "pen join", {"round", "bevel", "miter"});
    else
      bad(kv.first, "pen: unknown key \"" + k + "\"");
  }
  p.null = p.style == 5;
  return p;
}

BrushSpec brush(const YAML::Node& n) {
  BrushSpec b;
  if (n.IsScalar() && n.Scalar() == "none") {
    b.null = true;
    return b;
  }
  if (!n.IsMap()) bad(n, "brush: a map or none is expected");
  for (const auto& kv : n) {
    const std::string k = scalar(kv.first, "brush key");
    if (k == "colour" || k == "color")
      b.colour = colour(kv.second, "brush colour");
    else if (k == "hatch")
      b.hatch = choice(kv.second, "brush hatch",
                       {"horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"});
    else
      bad(kv.first, "brush: unknown key \"" + k + "\"");
  }
  return b;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > (std::streamoff)256 * 1024 * 1024) throw std::runtime_error(path + ": too large");
  in.seekg(0);
  std::vector<uint8_t> bytes((size_t)size);
  if (size && !in.read((char*)bytes.data(), size)) throw std::runtime_error(path + ": cannot be read");
  return bytes;
}

// The images read so far, by file path or photo size, and their bytes
// together.
struct ImageCache {
  std::map<std::string, std::shared_ptr<const Image>> byKey;
  size_t bytes = 0;
};

Item item(const YAML::Node& n, const std::string& baseDir, ImageCache& images) {
  if (!n.IsMap()) bad(n, "an item (a map naming its kind) is expected");
  static const std::map<std::string, Item::Kind> kinds = {
      {"text", Item::Text},     {"rect", Item::Rect},     {"ellipse", Item::Ellipse},
      {"line", Item::Line},     {"bezier", Item::Bezier}, {"polygon", Item::Polygon},
      {"image", Item::Picture}, {"photo", Item::Picture}, {"clip", Item::Clip}};
  Item it;
  it.line = lineOf(n);
  const YAML::Node* kindKey = nullptr;
  std::string kindName;
  for (const auto& kv : n) {
    const std::string k = scalar(kv.first, "key");
    auto found = kinds.find(k);
    if (found == kinds.end()) continue;
    if (kindKey) bad(kv.first, "an item has one kind: \"" + kindName + "\" and \"" + k + "\"");
    it.kind = found->second;
    kindName = k;
    kindKey = &kv.first;
  }
  if (!kindKey) bad(n, "the item names no kind (text, rect, ellipse, line, bezier, polygon, image, clip)");
  bool hasAt = false;
  for (const auto& kv : n) {
    const std::string k = scalar(kv.first, "key");
    const YAML::Node& v = kv.second;
    auto allowed = [&](std::initializer_list<Item::Kind> ks) {
      for (Item::Kind x : ks)
        if (x == it.kind) return;
      bad(kv.first, "\"" + k + "\" does not belong to a " + kindName + " item");
    };
    if (k == kindName) {
      switch (it.kind) {
        case Item::Text: {
          std::string s = scalar(v, "text");
          if (s.size() > kMaxText) bad(v, "the text is longer than " + std::to_string(kMaxText) + " bytes");
          it.text = utf16(v, s);
          break;
        }
        case Item::Rect:
        case Item::Ellipse:
          it.points = rect(v);
          break;
        case Item::Line:
          it.points = points(v, 2);
          break;
        case Item::Bezier:
          it.points = points(v, 4);
          if ((it.points.size() - 1) % 3) bad(v, "a Bezier figure has 1 + 3n points");
          break;
        case Item::Polygon:
          it.points = points(v, 3);
          break;
        case Item::Picture:
          if (k == "photo") {
            if (!v.IsSequence() || v.size() != 2) bad(v, "photo: [width, height] is expected");
            const int w = (int)number(v[0], "photo width", 1, kMaxPhotoSide);
            const int h = (int)number(v[1], "photo height", 1, kMaxPhotoSide);
            auto& slot = images.byKey["photo " + std::to_string(w) + "x" + std::to_string(h)];
            if (!slot) {
              slot = std::make_shared<const Image>(photo(w, h));
              images.bytes += slot->bits.size();
            }
            it.image = slot;
          } else {
            std::string file = scalar(v, "image");
            if (file.empty()) bad(v, "image: a file name is expected");
            const std::string path = file[0] == '/' || baseDir.empty() ? file : baseDir + "/" + file;
            auto& slot = images.byKey["file " + path];
            if (!slot) {
              try {
                slot = std::make_shared<const Image>(readBmp(readFile(path)));
              } catch (const std::runtime_error& e) {
                images.byKey.erase("file " + path);
                bad(v, std::string("image ") + file + ": " + e.what());
              }
              images.bytes += slot->bits.size();
            }
            it.image = slot;
          }
          if (images.bytes > kMaxImageBytes) bad(v, "the images take more than 256 MB together");
          break;
        case Item::Clip:
          if (v.IsScalar() && v.Scalar() == "none") {
            it.clipNone = true;
          } else if (v.IsMap()) {
            if (v.size() != 1 || !v["polygon"]) bad(v, "clip: {polygon: [...]} is expected");
            it.clipPolygon = true;
            it.points = points(v["polygon"], 3);
          } else {
            it.points = rect(v);
          }
          break;
      }
    } else if (k == "at") {
      if (it.kind == Item::Picture) {
        it.points = rect(v);
      } else {
        allowed({Item::Text});
        it.points = {point(v)};
      }
      hasAt = true;
    } else if (k == "font") {
      allowed({Item::Text});
      std::string s = scalar(v, "font");
      if (s.empty() || s.size() > 31) bad(v, "font: a face name of 1 to 31 characters is expected");
      it.font = utf16(v, s);
    } else if (k == "size") {
      allowed({Item::Text});
      it.size = number(v, "size", 0.5, 1000);
    } else if (k == "colour" || k == "color") {
      allowed({Item::Text});
      it.colour = colour(v, "colour");
    } else if (k == "angle") {
      allowed({Item::Text});
      it.angle = number(v, "angle", -360, 360);
    } else if (k == "bold" || k == "italic" || k == "underline" || k == "strikeout") {
      allowed({Item::Text});
      const bool on = flag(v, k.c_str());
      (k == "bold"        ? it.bold
       : k == "italic"    ? it.italic
       : k == "underline" ? it.underline
                          : it.strikeout) = on;
    } else if (k == "pen") {
      allowed({Item::Rect, Item::Ellipse, Item::Line, Item::Bezier, Item::Polygon});
      it.pen = pen(v);
    } else if (k == "brush") {
      allowed({Item::Rect, Item::Ellipse, Item::Polygon});
      it.brush = brush(v);
    } else if (k == "fill") {
      allowed({Item::Polygon});
      it.winding = choice(v, "fill", {"alternate", "winding"}) == 1;
    } else if (k == "grey" || k == "gray") {
      allowed({Item::Picture});
      it.grey = flag(v, "grey");
    } else {
      bad(kv.first, "unknown key \"" + k + "\"");
    }
  }
  if ((it.kind == Item::Text || it.kind == Item::Picture) && !hasAt)
    bad(n, "the " + kindName + " item needs \"at\"");
  return it;
}

}  // namespace

namespace {

// What one script's reading counts across its pages.
struct Reading {
  explicit Reading(const std::string& dir) : baseDir(dir) {}
  const std::string& baseDir;
  size_t items = 0;
  ImageCache images;
};

void readPage(const YAML::Node& p, Reading& r, Document& doc) {
  Page page;
  if (!p.IsNull()) {
    if (!p.IsSequence()) bad(p, "a page is a list of items");
    for (const auto& i : p) {
      if (++r.items > kMaxItems) bad(i, "more than " + std::to_string(kMaxItems) + " items");
      page.items.push_back(item(i, r.baseDir, r.images));
    }
  }
  doc.pages.push_back(std::move(page));
}

YAML::Node load(const std::string& text) {
  try {
    return YAML::Load(text);
  } catch (const YAML::ParserException& e) {
    throw ScriptError(e.mark.line >= 0 ? e.mark.line + 1 : 0, e.msg);
  }
}

// The script read as one tree.
Document readWhole(const std::string& text, const std::string& baseDir) {
  const YAML::Node root = load(text);
  if (!root.IsMap())
    throw ScriptError(root.IsDefined() ? lineOf(root) : 1, "the script is a map with \"pages\"");
  Document doc;
  Reading r(baseDir);
  for (const auto& kv : root) {
    const std::string k = scalar(kv.first, "key");
    if (k != "pages") bad(kv.first, "unknown key \"" + k + "\"");
    const YAML::Node& pages = kv.second;
    if (!pages.IsSequence()) bad(pages, "pages: a list of pages is expected");
    if (pages.size() == 0) bad(pages, "pages: the list is empty; a document needs at least one page");
    if (pages.size() > kMaxPages) bad(pages, "more than " + std::to_string(kMaxPages) + " pages");
    for (const auto& p : pages) readPage(p, r, doc);
  }
  return doc;
}

// The parser's events of a script without building a tree: whether it is
// the plain form (a map whose one key "pages" holds a block sequence; no
// anchors or aliases), where that sequence starts and how many pages it has.
class PagesShape : public YAML::EventHandler {
 public:
  bool plain = true;
  YAML::Mark sequence;
  size_t pages = 0;

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t a) override { node(a); }
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override { plain = false; }
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t a, const std::string& value) override {
    if (depth_ == 1 && rootNodes_ % 2 == 0 && value != "pages") plain = false;
    node(a);
  }
  void OnSequenceStart(const YAML::Mark& m, const std::string&, YAML::anchor_t a,
                       YAML::EmitterStyle::value style) override {
    if (depth_ == 0 || (depth_ == 1 && (rootNodes_ % 2 == 0 || style == YAML::EmitterStyle::Flow)))
      plain = false;
    if (depth_ == 1) sequence = m;
    node(a);
    ++depth_;
  }
  void OnSequenceEnd() override { --depth_; }
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    if (depth_ == 1) plain = false;
    node(0);
    ++depth_;
  }
  void OnMapEnd() override { --depth_; }
  bool whole() const { return plain && rootNodes_ == 2 && pages > 0; }

 private:
  void node(YAML::anchor_t a) {
    if (a) plain = false;
    if (depth_ == 0 && !rootSeen_) {
      rootSeen_ = true;
    } else if (depth_ == 0) {
      plain = false;
    } else if (depth_ == 1) {
      ++rootNodes_;
    } else if (depth_ == 2) {
      ++pages;
    }
  }
  int depth_ = 0;
  int rootNodes_ = 0;
  bool rootSeen_ = false;
};

// The lines (0-based) on which the entries of the plain form's page
// sequence begin: its dashes, at the sequence's column with nothing but
// spaces before them (whatever a page holds is indented further). Empty
// when the script is not of that form or the dashes do not add up.
std::vector<size_t> pageLines(const std::string& text) {
  PagesShape shape;
  try {
    std::istringstream in(text);
    YAML::Parser parser(in);
    parser.HandleNextDocument(shape);
  } catch (const YAML::Exception&) {
    return {};
  }
  if (!shape.whole() || shape.pages > kMaxPages || shape.sequence.line < 1) return {};
  const size_t column = (size_t)shape.sequence.column;
  std::vector<size_t> lines;
  size_t line = 0;
  for (size_t at = 0; at < text.size(); ++line) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (line >= (size_t)shape.sequence.line && end - at > column && text[at + column] == '-' &&
        (end - at == column + 1 || text[at + column + 1] == ' ' || text[at + column + 1] == '\r') &&
        text.find_first_not_of(' ', at) == at + column)
      lines.push_back(line);
    at = end + 1;
  }
  if (lines.size() != shape.pages) return {};
  return lines;
}

}  // namespace

Document parseScript(const std::string& text, const std::string& baseDir) {
  // A long script of the plain form is read a page at a time: each page's
  // lines are read as a script of their own, placed on their own line
  // numbers, so that the parser's tree never holds more than one page.
  // Anything else, or pages that do not read back one by one, is read whole.
  const std::vector<size_t> lines = pageLines(text);
  if (lines.size() > 1) {
    std::vector<size_t> starts;  // offsets of the lines
    starts.push_back(0);
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      starts.push_back(at + 1);
    starts.push_back(text.size() + 1);
    Document doc;
    Reading r(baseDir);
    bool apart = true;
    for (size_t i = 0; i < lines.size() && apart; ++i) {
      const size_t from = starts[lines[i]];
      const size_t to = i + 1 < lines.size() ? starts[lines[i + 1]] : text.size();
      std::string one = "pages:";
      one.append(lines[i], '\n');
      one.append(text, from, to - from);
      YAML::Node root;
      try {
        root = YAML::Load(one);
      } catch (const YAML::Exception&) {
        apart = false;
        break;
      }
      const YAML::Node pages = root.IsMap() && root.size() == 1 ? root["pages"] : YAML::Node();
      if (!pages.IsSequence() || pages.size() != 1) {
        apart = false;
        break;
      }
      readPage(pages[0], r, doc);
    }
    if (apart) return doc;
  }
  Document doc = readWhole(text, baseDir);
  if (doc.pages.empty()) throw ScriptError(1, "the script has no pages");
  return doc;
}

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return (uint16_t)(b[at] | b[at + 1] << 8); }

}  // namespace

Image readBmp(const std::vector<uint8_t>& b) {
  // File header (14 bytes), then a BITMAPINFOHEADER (or a later, longer one).
  if (b.size() < 14 + 40 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error("not a BMP file");
  const uint32_t offBits = le32(b, 10), headerSize = le32(b, 14);
  if (headerSize < 40 || headerSize > 1024 || 14 + (uint64_t)headerSize > b.size())
    throw std::runtime_error("a damaged header");
  const int32_t width = (int32_t)le32(b, 18), height = (int32_t)le32(b, 22);
  const uint16_t planes = le16(b, 26), bpp = le16(b, 28);
  const uint32_t compression = le32(b, 30), used = le32(b, 46);
  if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    throw std::runtime_error("only 1, 4, 8, 24 and 32 bits per pixel are read");
  if (compression != 0) throw std::runtime_error("compressed BMP files are not read");
  if (width <= 0 || width > 16384 || height == 0 || height == INT32_MIN || std::abs((int64_t)height) > 16384)
    throw std::runtime_error("a size outside 1..16384");
  const uint64_t colours = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
  if (colours > (1u << (bpp <= 8 ? bpp : 0)))
    throw std::runtime_error("more colours than the bits can index");
  const uint64_t tableEnd = 14 + (uint64_t)headerSize + colours * 4;
  const uint64_t stride = ((uint64_t)width * bpp + 31) / 32 * 4;
  const uint64_t rows = (uint64_t)std::abs((int64_t)height);
  if (tableEnd > b.size() || offBits < tableEnd || offBits + stride * rows > b.size())
    throw std::runtime_error("the file is shorter than its header says");
  Image img;
  img.width = width;
  img.height = (int)rows;
  // The header as BITMAPINFOHEADER (40 bytes) and the colour table.
  img.info.assign(b.begin() + 14, b.begin() + 14 + 40);
  img.info[0] = 40, img.info[1] = img.info[2] = img.info[3] = 0;
  img.info.insert(img.info.end(), b.begin() + 14 + headerSize, b.begin() + (ptrdiff_t)tableEnd);
  // biSizeImage as the rows need (some writers leave it 0 or wrong).
  const uint32_t sizeImage = (uint32_t)(stride * rows);
  std::memcpy(img.info.data() + 20, &sizeImage, 4);
  img.bits.assign(b.begin() + offBits, b.begin() + (ptrdiff_t)(offBits + stride * rows));
  return img;
}

namespace {

Image rgbImage(int width, int height) {
  Image img;
  img.width = width;
  img.height = height;
  img.info.assign(40, 0);
  const int32_t w = width, h = -height;  // top-down
  const uint16_t planes = 1, bpp = 24;
  const uint32_t size = 40, stride = ((uint32_t)width * 3 + 3) & ~3u, image = stride * (uint32_t)height;
  std::memcpy(img.info.data(), &size, 4);
  std::memcpy(img.info.data() + 4, &w, 4);
  std::memcpy(img.info.data() + 8, &h, 4);
  std::memcpy(img.info.data() + 12, &planes, 2);
  std::memcpy(img.info.data() + 14, &bpp, 2);
  std::memcpy(img.info.data() + 20, &image, 4);
  img.bits.assign(image, 0);
  return img;
}

}  // namespace

Image photo(int width, int height) {
  Image img = rgbImage(width, height);
  const size_t stride = ((size_t)width * 3 + 3) & ~size_t(3);
  // Sky, sun and hills with a little texture: smooth fields with detail, as
  // a photograph has, so that image compression has something to do.
  uint32_t seed = 0x12345678u ^ (uint32_t)(width * 31 + height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = img.bits.data() + stride * (size_t)y;
    const double fy = (double)y / height;
    for (int x = 0; x < width; ++x) {
      const double fx = (double)x / width;
      seed = seed * 1664525u + 1013904223u;
      const int noise = (int)(seed >> 28) - 8;
      double r, g, b;
      const double hill = 0.6 + 0.1 * std::sin(fx * 9.0) + 0.05 * std::sin(fx * 23.0 + 1.0);
      if (fy > hill) {
        r = 40 + 60 * fy, g = 110 + 80 * (1 - fy) + 20 * std::sin(fx * 40.0), b = 30;
      } else {
        r = 90 + 100 * fy, g = 140 + 80 * fy, b = 230 - 40 * fy;
        const double dx = fx - 0.7, dy = fy - 0.25, d = std::sqrt(dx * dx + dy * dy);
        if (d < 0.12) r = 255, g = 220 + 30 * (0.12 - d) / 0.12, b = 90;
      }
      auto clamp = [](double v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[3 * x] = clamp(b + noise);
      row[3 * x + 1] = clamp(g + noise);
      row[3 * x + 2] = clamp(r + noise);
    }
  }
  return img;
}

namespace {

// A one-bit image of `width` x `height`: colour 0 black, 1 white; `on(x, y)`
// tells where the picture is black.
template <class F>
Image monoImage(int width, int height, F on) {
  Image img;
  img.width = width;
  img.height = height;
  img.info.assign(40 + 8, 0);
  const int32_t w = width, h = -height;
  const uint16_t planes = 1, bpp = 1;
  const uint32_t size = 40, stride = ((uint32_t)width + 31) / 32 * 4, image = stride * (uint32_t)height,
                 used = 2;
  std::memcpy(img.info.data(), &size, 4);
  std::memcpy(img.info.data() + 4, &w, 4);
  std::memcpy(img.info.data() + 8, &h, 4);
  std::memcpy(img.info.data() + 12, &planes, 2);
  std::memcpy(img.info.data() + 14, &bpp, 2);
  std::memcpy(img.info.data() + 20, &image, 4);
  std::memcpy(img.info.data() + 32, &used, 4);
  // Colour 1 white.
  img.info[44] = img.info[45] = img.info[46] = 255;
  img.bits.assign(image, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (!on(x, y)) img.bits[stride * (size_t)y + (size_t)x / 8] |= (uint8_t)(0x80 >> (x % 8));
  return img;
}

Item text(const char16_t* s, double x, double y, const char16_t* font, double size) {
  Item it;
  it.kind = Item::Text;
  it.text = s;
  it.font = font;
  it.size = size;
  it.points = {Point{x, y}};
  return it;
}

Item shape(Item::Kind kind, std::vector<Point> pts, PenSpec pen, BrushSpec brush) {
  Item it;
  it.kind = kind;
  it.points = std::move(pts);
  it.pen = pen;
  it.brush = brush;
  return it;
}

Page textPage() {
  Page p;
  p.items.push_back(text(u"Device font: Courier 12 pt", 54, 72, u"Courier", 12));
  p.items.push_back(text(u"DejaVu Sans: the quick brown fox", 54, 120, u"DejaVu Sans", 14));
  Item bold = text(u"DejaVu Sans bold", 54, 150, u"DejaVu Sans", 14);
  bold.bold = true;
  p.items.push_back(bold);
  Item italic = text(u"DejaVu Sans italic", 54, 180, u"DejaVu Sans", 14);
  italic.italic = true;
  italic.colour = 0x0000C0;
  p.items.push_back(italic);
  Item under = text(u"DejaVu Sans underlined", 54, 210, u"DejaVu Sans", 14);
  under.underline = true;
  under.colour = 0xC00000;
  p.items.push_back(under);
  Item turned = text(u"Turned by 90 degrees", 400, 400, u"DejaVu Sans", 14);
  turned.angle = 90;
  p.items.push_back(turned);
  return p;
}

Page shapePage() {
  Page p;
  PenSpec thin;
  PenSpec dashed;
  dashed.style = 1;
  dashed.colour = 0x0000FF;
  PenSpec wide;
  wide.width = 4;
  wide.colour = 0x008000;
  wide.cap = 2;
  wide.join = 2;
  PenSpec none;
  none.null = true;
  BrushSpec red;
  red.colour = 0xFF0000;
  BrushSpec hatch;
  hatch.colour = 0x000080;
  hatch.hatch = 5;  // diagonal cross
  BrushSpec hollow;
  hollow.null = true;
  p.items.push_back(shape(Item::Rect, {{54, 54}, {254, 154}}, thin, red));
  p.items.push_back(shape(Item::Ellipse, {{300, 54}, {500, 154}}, wide, hatch));
  p.items.push_back(shape(Item::Line, {{54, 200}, {254, 200}, {254, 260}}, dashed, hollow));
  p.items.push_back(shape(Item::Bezier, {{300, 260}, {350, 160}, {450, 360}, {500, 260}}, wide, hollow));
  PenSpec dotted;
  dotted.style = 2;
  p.items.push_back(shape(Item::Polygon, {{54, 300}, {154, 300}, {104, 380}}, dotted, red));
  // A complex clip: a star; the shapes drawn through it.
  Item clip;
  clip.kind = Item::Clip;
  clip.clipPolygon = true;
  clip.points = {{300, 300}, {340, 420}, {240, 345}, {360, 345}, {260, 420}};
  p.items.push_back(clip);
  BrushSpec blue;
  blue.colour = 0x2040C0;
  p.items.push_back(shape(Item::Rect, {{230, 290}, {370, 430}}, none, blue));
  Item unclip;
  unclip.kind = Item::Clip;
  unclip.clipNone = true;
  p.items.push_back(unclip);
  return p;
}

Page imagePage() {
  Page p;
  Item ph;
  ph.kind = Item::Picture;
  ph.image = std::make_shared<const Image>(photo(600, 400));
  ph.points = {{54, 54}, {54 + 283, 54 + 189}};  // 10 x 6.67 cm
  p.items.push_back(ph);
  Item grey = ph;
  grey.grey = true;
  grey.points = {{360, 54}, {360 + 180, 54 + 120}};
  p.items.push_back(grey);
  Item mono;
  mono.kind = Item::Picture;
  mono.image = std::make_shared<const Image>(
      monoImage(64, 64, [](int x, int y) { return ((x / 8) + (y / 8)) % 2 == 0; }));
  mono.points = {{54, 300}, {54 + 96, 300 + 96}};
  p.items.push_back(mono);
  // A masked image: a disc of the photo on the page.
  Item masked;
  masked.kind = Item::Picture;
  masked.image = std::make_shared<const Image>(photo(128, 128));
  masked.mask = monoImage(128, 128, [](int x, int y) {
    const int dx = x - 64, dy = y - 64;
    return dx * dx + dy * dy < 60 * 60;
  });
  masked.points = {{200, 300}, {200 + 96, 300 + 96}};
  p.items.push_back(masked);
  return p;
}

}  // namespace

Document builtIn(int pages) {
  Document d;
  for (int i = 0; i < pages; ++i)
    d.pages.push_back(i % 3 == 0 ? textPage() : i % 3 == 1 ? shapePage() : imagePage());
  return d;
}

}  // namespace ombrprint
