#include "fonttable.h"

#include <fstream>
#include <mutex>

#include "strutil.h"

namespace plat {
namespace {

const char kFontDir[] = "/usr/share/fonts/truetype/dejavu/";

struct FileSet {
  const char* family;
  const char* files[4];  // regular, bold, italic, bold italic
  bool fixed, serif;
};

const FileSet kFileSets[] = {
    {"DejaVu Sans",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"},
     false,
     false},
    {"DejaVu Sans Mono",
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
      "DejaVuSansMono-BoldOblique.ttf"},
     true,
     false},
    {"DejaVu Serif",
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"},
     false,
     true},
    {"DejaVu Sans Condensed",
     {"DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed-Oblique.ttf",
      "DejaVuSansCondensed-BoldOblique.ttf"},
     false,
     false},
    {"DejaVu Serif Condensed",
     {"DejaVuSerifCondensed.ttf", "DejaVuSerifCondensed-Bold.ttf", "DejaVuSerifCondensed-Italic.ttf",
      "DejaVuSerifCondensed-BoldItalic.ttf"},
     false,
     true},
};

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c + 32) : c; }
bool sameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}
std::u16string wide(const char* s) {
  std::u16string out;
  for (const char* p = s; *p; ++p) out += (char16_t)(unsigned char)*p;
  return out;
}

const FileSet* fileSet(const char* family) {
  for (const auto& f : kFileSets)
    if (sameName(wide(f.family), wide(family))) return &f;
  return nullptr;
}

FontFamily make(std::u16string name, int kind, const FileSet& set, int charSet) {
  FontFamily f;
  f.name = std::move(name);
  f.kind = kind;
  f.charSet = charSet;
  for (int i = 0; i < 4; ++i) f.files[i] = set.files[i] ? std::string(kFontDir) + set.files[i] : "";
  f.fixedPitch = set.fixed;
  f.serif = set.serif;
  return f;
}

std::vector<FontFamily> defaults() {
  std::vector<FontFamily> v;
  for (const auto& s : kFileSets)
    if (font_FileExists(std::string(kFontDir) + s.files[0])) v.push_back(make(wide(s.family), 0, s, 0));
  v.push_back(make(u"Arial", PLAT_FONT_TRUETYPE, kFileSets[0], 0));
  v.push_back(make(u"Times New Roman", PLAT_FONT_TRUETYPE, kFileSets[2], 0));
  v.push_back(make(u"Symbol", PLAT_FONT_TRUETYPE, kFileSets[0], 2));
  v.push_back(make(u"@Arial", PLAT_FONT_TRUETYPE, kFileSets[0], 0));
  v.push_back(make(u"System", PLAT_FONT_RASTER, kFileSets[0], 0));
  v.push_back(make(u"Modern", PLAT_FONT_VECTOR, kFileSets[0], 255));
  return v;
}

struct Table {
  std::mutex mu;
  std::vector<FontFamily> families;
  bool set = false;
};
Table& table() {
  static Table* t = new Table;  // used until exit
  return *t;
}

}  // namespace

bool font_FileExists(const std::string& path) { return std::ifstream(path).good(); }

std::vector<FontFamily> font_Families() {
  auto& t = table();
  std::lock_guard lk(t.mu);
  if (!t.set) {
    t.families = defaults();
    t.set = true;
  }
  return t.families;
}

bool font_Find(const std::u16string& face, FontFamily& out) {
  const std::u16string bare = !face.empty() && face[0] == u'@' ? face.substr(1) : face;
  const std::vector<FontFamily> all = font_Families();
  for (const auto& f : all)
    if (sameName(f.name, face) || sameName(f.name, bare)) {
      out = f;
      return true;
    }
  return false;
}

FontFamily font_Default() {
  for (const auto& f : font_Families())
    if (f.kind == PLAT_FONT_TRUETYPE) return f;
  return make(wide(kFileSets[0].family), PLAT_FONT_TRUETYPE, kFileSets[0], 0);
}

void font_ResetForTests() {
  auto& t = table();
  std::lock_guard lk(t.mu);
  t.families.clear();
  t.set = false;
}

}  // namespace plat

BOOL plat_SetFontFamilies(const PlatFontFamily* families, size_t count) {
  using namespace plat;
  std::vector<FontFamily> v;
  if (families && count) {
    for (size_t i = 0; i < count; ++i) {
      const PlatFontFamily& f = families[i];
      if (!f.name || !*f.name || f.kind < PLAT_FONT_TRUETYPE || f.kind > PLAT_FONT_VECTOR) return FALSE;
      const FileSet* set = fileSet(f.drawsWith ? f.drawsWith : kFileSets[0].family);
      if (!set) return FALSE;
      v.push_back(make(fromUtf8(f.name), f.kind, *set, f.charSet));
    }
  } else {
    v = defaults();
  }
  auto& t = table();
  std::lock_guard lk(t.mu);
  t.families = std::move(v);
  t.set = true;
  return TRUE;
}
