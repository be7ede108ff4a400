#include "textdraw.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "fonttable.h"

namespace plat {
namespace {

struct Faces {
  std::mutex mu;
  FT_Library lib = nullptr;
  std::map<std::string, FT_Face> faces;  // kept until exit, one per file
};
Faces& faces() {
  static Faces* f = new Faces;  // used until exit
  return *f;
}

// What a logical font comes to: the face file, its size and simulations.
struct Resolved {
  FontFamily fam;
  FT_Face face = nullptr;
  double em = 0;  // pixels
  bool simBold = false, simItalic = false;
  int style = 0;
};

constexpr double kDefaultEm = 8.0 * 96 / 72;

FT_Face openFace(Faces& f, const std::string& path) {
  auto it = f.faces.find(path);
  if (it != f.faces.end()) return it->second;
  if (!f.lib && FT_Init_FreeType(&f.lib) != 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(f.lib, path.c_str(), 0, &face) != 0) return nullptr;
  f.faces[path] = face;
  return face;
}

std::u16string faceName(const LOGFONTW& lf) {
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
  return std::u16string(lf.lfFaceName, n);
}

// Called with the lock held.
bool resolve(Faces& f, const LOGFONTW& lf, Resolved& r) {
  if (!font_Find(faceName(lf), r.fam)) r.fam = font_Default();
  const bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
  const int want = (bold ? 1 : 0) + (italic ? 2 : 0);
  const int tries[4][4] = {{0, -1, -1, -1}, {1, 0, -1, -1}, {2, 0, -1, -1}, {3, 1, 2, 0}};
  for (int t : tries[want]) {
    if (t < 0) break;
    if (r.fam.files[t].empty()) continue;
    if ((r.face = openFace(f, r.fam.files[t]))) {
      r.style = t;
      break;
    }
  }
  if (!r.face) return false;
  r.simBold = bold && !(r.style & 1);
  r.simItalic = italic && !(r.style & 2);
  const double upem = r.face->units_per_EM;
  auto* os2 = (TT_OS2*)FT_Get_Sfnt_Table(r.face, FT_SFNT_OS2);
  const double cell = os2 ? (double)os2->usWinAscent + os2->usWinDescent : (double)r.face->height;
  if (lf.lfHeight < 0)
    r.em = -(double)lf.lfHeight;
  else if (lf.lfHeight > 0)
    r.em = lf.lfHeight * upem / std::max(1.0, cell);
  else
    r.em = kDefaultEm;
  r.em = std::min(r.em, 4096.0);
  return true;
}

int advanceOf(const Resolved& r, FT_UInt glyph) {
  // Unhinted design advance in pixels, rounded.
  if (FT_Load_Glyph(r.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_NO_SCALE) != 0) return 0;
  const double a = r.face->glyph->advance.x * r.em / r.face->units_per_EM;
  return (int)std::lround(a + (r.simBold ? 1 : 0));
}

void blend(uint32_t& d, uint32_t colour, unsigned a) {
  if (!a) return;
  if (a >= 255) {
    d = colour;
    return;
  }
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    const unsigned dc = d >> sh & 255, sc = colour >> sh & 255;
    out |= (uint32_t)((dc * (255 - a) + sc * a + 127) / 255) << sh;
  }
  d = out;
}

void fillBar(Surface& s, const RECT& clip, int x0, int x1, int y0, int y1, uint32_t colour) {
  RECT r{std::min(x0, x1), y0, std::max(x0, x1), y1};
  if (!rect_Clip(r, clip)) return;
  for (int y = r.top; y < r.bottom; ++y) std::fill(s.row(y) + r.left, s.row(y) + r.right, colour);
}

}  // namespace

bool text_Metrics(const LOGFONTW& lf, TextFontMetrics& m) {
  auto& f = faces();
  std::lock_guard lk(f.mu);
  Resolved r;
  if (!resolve(f, lf, r)) return false;
  const double k = r.em / r.face->units_per_EM;
  auto* os2 = (TT_OS2*)FT_Get_Sfnt_Table(r.face, FT_SFNT_OS2);
  m = TextFontMetrics{};
  m.ascent = (int)std::lround((os2 ? os2->usWinAscent : r.face->ascender) * k);
  m.descent = (int)std::lround((os2 ? os2->usWinDescent : -r.face->descender) * k);
  m.height = m.ascent + m.descent;
  m.internalLeading = std::max(0, m.height - (int)std::lround(r.em));
  auto* hhea = (TT_HoriHeader*)FT_Get_Sfnt_Table(r.face, FT_SFNT_HHEA);
  m.externalLeading = hhea ? std::max(0, (int)std::lround(hhea->Line_Gap * k)) : 0;
  m.aveCharWidth = (int)std::lround((os2 ? os2->xAvgCharWidth : r.face->max_advance_width / 2) * k);
  m.maxCharWidth = (int)std::lround(r.face->max_advance_width * k);
  m.weight = lf.lfWeight ? (int)lf.lfWeight : 400;
  m.italic = lf.lfItalic != 0;
  m.underline = lf.lfUnderline != 0;
  m.strikeOut = lf.lfStrikeOut != 0;
  m.fixedPitch = r.fam.fixedPitch;
  m.trueType = r.fam.kind == PLAT_FONT_TRUETYPE;
  m.charSet = r.fam.charSet;
  m.face = r.fam.name;
  m.emPixels = (int)std::lround(r.em);
  return true;
}

int text_Advances(const LOGFONTW& lf, const WCHAR* s, int n, int* adv) {
  auto& f = faces();
  std::lock_guard lk(f.mu);
  Resolved r;
  int sum = 0;
  const bool ok = resolve(f, lf, r);
  for (int i = 0; i < n; ++i) {
    const int a = ok ? advanceOf(r, FT_Get_Char_Index(r.face, s[i])) : 0;
    if (adv) adv[i] = a;
    sum += a;
  }
  return sum;
}

void text_Draw(Surface& s, const RECT& clipIn, const LOGFONTW& lf, int x, int y, const WCHAR* str, int n,
               uint32_t colour, const int* dx) {
  RECT clip = clipIn;
  if (!rect_Clip(clip, RECT{0, 0, s.width, s.height}) || n <= 0) return;
  auto& f = faces();
  std::lock_guard lk(f.mu);
  Resolved r;
  if (!resolve(f, lf, r)) return;
  FT_Face face = r.face;
  if (FT_Set_Char_Size(face, 0, (FT_F26Dot6)std::lround(r.em * 64), 72, 72) != 0) return;
  // Baseline direction: the escapement, counter-clockwise in tenths of a
  // degree (y of the surface grows downwards).
  const double angle = lf.lfEscapement / 10.0 * M_PI / 180.0;
  const double ca = std::cos(angle), sa = std::sin(angle);
  FT_Matrix mat;
  const double shear = r.simItalic ? 0.21 : 0.0;
  mat.xx = (FT_Fixed)std::lround(ca * 65536);
  mat.xy = (FT_Fixed)std::lround((-sa + shear * ca) * 65536);
  mat.yx = (FT_Fixed)std::lround(sa * 65536);
  mat.yy = (FT_Fixed)std::lround((ca + shear * sa) * 65536);
  double penX = x, penY = y;
  for (int i = 0; i < n; ++i) {
    const FT_UInt g = FT_Get_Char_Index(face, str[i]);
    const int adv = dx ? dx[i] : advanceOf(r, g);
    // The pen's fraction goes into the transform's shift.
    const double fx = penX - std::floor(penX), fy = penY - std::floor(penY);
    FT_Vector delta{(FT_Pos)std::lround(fx * 64), (FT_Pos)std::lround(-fy * 64)};
    FT_Set_Transform(face, &mat, &delta);
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      if (r.simBold && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&face->glyph->outline, (FT_Pos)std::lround(r.em * 64 / 24));
      if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int left = (int)std::floor(penX) + face->glyph->bitmap_left;
        const int top = (int)std::floor(penY) - face->glyph->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
          const int yy = top + (int)row;
          if (yy < clip.top || yy >= clip.bottom) continue;
          const uint8_t* src = bm.buffer + (ptrdiff_t)row * bm.pitch;
          uint32_t* d = s.row(yy);
          const int x0 = std::max(left, (int)clip.left), x1 = std::min(left + (int)bm.width, (int)clip.right);
          for (int xx = x0; xx < x1; ++xx) blend(d[xx], colour, src[xx - left]);
        }
      }
    }
    penX += adv * ca;
    penY -= adv * sa;
  }
  if ((lf.lfUnderline || lf.lfStrikeOut) && lf.lfEscapement == 0) {
    const int thick = std::max(1, (int)std::lround(r.em / 14));
    const int width = (int)std::lround(penX) - x;
    if (lf.lfUnderline) fillBar(s, clip, x, x + width, y + thick, y + 2 * thick, colour);
    if (lf.lfStrikeOut) {
      const int sy = y - (int)std::lround(r.em * 0.3);
      fillBar(s, clip, x, x + width, sy, sy + thick, colour);
    }
  }
}

}  // namespace plat
