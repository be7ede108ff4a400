// The engine's text objects over FreeType: the machine's font table, fonts
// realized from logical fonts, glyph bitmaps and outlines, strings and the
// text conversion services. See plat/engine_text.h and
// plat/engine_text_build.h.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "fonttable.h"
#include "plat/engine.h"
#include "plat/engine_build.h"
#include "plat/engine_km.h"
#include "plat/engine_text_build.h"
#include "plat/text.h"

namespace {

// ---- the font table ----------------------------------------------------------

// ---- shared state --------------------------------------------------------------

struct FileData {
  // The entire font file. FreeType reads from this memory for as long as a face is open on it, so
  // the buffer must neither move nor change.
  std::vector<uint8_t> bytes;
};

// Owned by State::fonts under the address of fo. A font has either a FreeType face with its file,
// or a device and face number with face left null; code that needs FreeType tests face. Freeing
// the engine and FreeType objects is destroyFont's job, as there is no destructor for it.
struct Font {
  FONTOBJ fo{};  // first, so that a FONTOBJ* is the Font*
  // Shared by all fonts opened from the same file; it must be held until face is closed.
  std::shared_ptr<FileData> file;
  FT_Face face = nullptr;
  std::vector<uint8_t> ifi;  // IFIMETRICS and its texts
  XFORML xform{};            // notional to device
  // Owned by this font and released in destroyFont.
  XFORMOBJ* pxo = nullptr;
  // Sideways shift per unit of height for a simulated italic; 0 when the file is italic already or
  // none was asked for.
  double italicShear = 0;
  // A device font: its face (1-based) on the engine device, no FreeType face.
  HDEV hdev = nullptr;
  ULONG deviceFace = 0;
  // The last glyph handed out.
  GLYPHDATA gd{};
  // Backs the GLYPHBITS that gd points to after renderBits.
  std::vector<uint8_t> bits;
  // Backs the outline that gd points to after buildPath. There is room for one glyph only, so each
  // new one replaces the last.
  PATHOBJ* path = nullptr;
};

// Owns what its STROBJ points to: pgp leads into pos and pwszOrg into text, so neither may be
// resized once the string is built.
struct String {
  STROBJ so{};  // first
  // Borrowed; deleting a string leaves its font alone.
  FONTOBJ* font = nullptr;
  std::vector<GLYPHPOS> pos;
  std::u16string text;
  bool enumerate = false;
  // The largest number of glyphs STROBJ_bEnum hands out per call.
  ULONG batch = 0;
  // Index of the first glyph not yet enumerated.
  size_t next = 0;
};

// A device font as the driver described it.
struct DeviceFace {
  std::vector<uint8_t> ifi;
  std::u16string face;
  std::unordered_map<char16_t, HGLYPH> glyphs;
  // Taken for characters that the driver's glyph set doesn't cover.
  HGLYPH defaultGlyph = 0;
};
struct DeviceFonts {
  // Kept beyond loading because plat_EngCreateString asks the driver for advance widths through
  // it.
  PlatDriverFontQueries queries;
  // Stored in the driver's order: face number 1 is at index 0.
  std::vector<DeviceFace> faces;
};

struct State {
  // Guards every other member, the FreeType library and its faces included. Being recursive, it
  // lets plat_EngCreateDeviceFont call plat_EngCreateFont while holding it.
  std::recursive_mutex mu;
  std::unordered_map<const void*, DeviceFonts> devices;
  FT_Library lib = nullptr;
  // Weak references, so a file's bytes go when the last font using them does, and a later font
  // reads the file again.
  std::map<std::string, std::weak_ptr<FileData>> files;
  std::unordered_map<const void*, std::unique_ptr<Font>> fonts;
  std::unordered_map<const void*, std::unique_ptr<String>> strings;
  ULONG uniq = 0;
};

State& st() {
  static State* s = new State;  // never destroyed: fonts may outlive static destruction order
  return *s;
}

// Searches by address without dereferencing the pointer, so null or a deleted font simply isn't
// found. The caller holds the mutex.
Font* fontOf(FONTOBJ* pfo) {
  auto& s = st();
  auto it = s.fonts.find(pfo);
  return it == s.fonts.end() ? nullptr : it->second.get();
}

// The same address lookup as fontOf, also under the caller's lock.
String* stringOf(STROBJ* pso) {
  auto& s = st();
  auto it = s.strings.find(pso);
  return it == s.strings.end() ? nullptr : it->second.get();
}

std::shared_ptr<FileData> loadFile(const std::string& path) {
  auto& s = st();
  // Indexing creates an empty entry for a new path; locking that yields null and the file is read.
  if (auto f = s.files[path].lock()) return f;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto f = std::make_shared<FileData>();
  f->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file counts as unreadable and isn't remembered.
  if (f->bytes.empty()) return nullptr;
  s.files[path] = f;
  return f;
}

// ---- IFIMETRICS -------------------------------------------------------------------

FWORD fw(long v) { return static_cast<FWORD>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Builds one block: the IFIMETRICS, then four zero-terminated UTF-16 names that the structure
// finds by byte offset from the block's start. The structure is filled as a local and copied to
// the front last.
void fillIfi(Font& f, const std::u16string& faceName, const std::u16string& family) {
  FT_Face face = f.face;
  std::u16string style;
  for (const char* p = face->style_name ? face->style_name : "Regular"; *p; ++p)
    style += static_cast<char16_t>(*p);
  std::u16string unique = family + u" " + style;
  // The order here fixes which offset belongs to which name further down.
  const std::u16string* texts[4] = {&family, &style, &faceName, &unique};
  size_t size = sizeof(IFIMETRICS);
  LONG offsets[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = static_cast<LONG>(size);
    // One extra character per name for the terminator, which comes from the zero fill.
    size += (texts[i]->size() + 1) * sizeof(WCHAR);
  }
  // Rounds the block up to a multiple of 4, so 205 becomes 208.
  size = (size + 3) & ~size_t(3);
  f.ifi.assign(size, 0);
  for (int i = 0; i < 4; ++i)
    std::memcpy(f.ifi.data() + offsets[i], texts[i]->data(), texts[i]->size() * sizeof(WCHAR));
  IFIMETRICS ifi{};
  ifi.cjThis = static_cast<ULONG>(size);
  ifi.dpwszFamilyName = offsets[0];
  ifi.dpwszStyleName = offsets[1];
  ifi.dpwszFaceName = offsets[2];
  ifi.dpwszUniqueName = offsets[3];
  // FreeType owns these tables and returns null for one the font lacks, so each is tested before
  // use.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  bool fixed = FT_IS_FIXED_WIDTH(face);
  // A preliminary value; plat_EngCreateFont replaces it with the family's character set.
  ifi.jWinCharSet = 0;  // ANSI
  // Pitch 1 with family 0x30 (modern) for fixed width, otherwise pitch 2 with 0x20 (swiss).
  ifi.jWinPitchAndFamily = static_cast<BYTE>((fixed ? 1 : 2) | (fixed ? 0x30 : 0x20));
  ifi.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RIGHT_HANDED |
               FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS | FM_INFO_UNICODE_COMPLIANT |
               (fixed ? FM_INFO_OPTICALLY_FIXED_PITCH : 0);
  ifi.fwdUnitsPerEm = fw(face->units_per_EM);
  ifi.fwdLowestPPEm = 9;
  ifi.fwdMacAscender = fw(face->ascender);
  ifi.fwdMacDescender = fw(face->descender);
  ifi.fwdMacLineGap = fw(hhea ? hhea->Line_Gap : 0);
  ifi.fwdMaxCharInc = fw(face->max_advance_width);
  // Design units have y pointing up, so the box's top is yMax and its bottom yMin.
  ifi.rclFontBox = {static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                    static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMin)};
  // FreeType marks an absent OS/2 table with version 0xFFFF.
  if (os2 && os2->version != 0xFFFF) {
    ifi.usWinWeight = os2->usWeightClass;
    ifi.fsSelection = static_cast<USHORT>(os2->fsSelection & (FM_SEL_ITALIC | FM_SEL_BOLD | FM_SEL_REGULAR));
    ifi.fsType = os2->fsType;
    ifi.fwdWinAscender = fw(os2->usWinAscent);
    ifi.fwdWinDescender = fw(os2->usWinDescent);
    ifi.fwdTypoAscender = fw(os2->sTypoAscender);
    ifi.fwdTypoDescender = fw(os2->sTypoDescender);
    ifi.fwdTypoLineGap = fw(os2->sTypoLineGap);
    ifi.fwdAveCharWidth = fw(os2->xAvgCharWidth);
    ifi.fwdCapHeight = fw(os2->sCapHeight);
    ifi.fwdXHeight = fw(os2->sxHeight);
    ifi.fwdSubscriptXSize = fw(os2->ySubscriptXSize);
    ifi.fwdSubscriptYSize = fw(os2->ySubscriptYSize);
    ifi.fwdSubscriptXOffset = fw(os2->ySubscriptXOffset);
    ifi.fwdSubscriptYOffset = fw(os2->ySubscriptYOffset);
    ifi.fwdSuperscriptXSize = fw(os2->ySuperscriptXSize);
    ifi.fwdSuperscriptYSize = fw(os2->ySuperscriptYSize);
    ifi.fwdSuperscriptXOffset = fw(os2->ySuperscriptXOffset);
    ifi.fwdSuperscriptYOffset = fw(os2->ySuperscriptYOffset);
    ifi.fwdStrikeoutSize = fw(os2->yStrikeoutSize);
    ifi.fwdStrikeoutPosition = fw(os2->yStrikeoutPosition);
    std::memcpy(ifi.achVendId, os2->achVendID, 4);
    std::memcpy(&ifi.panose, os2->panose, sizeof ifi.panose);
    ifi.wcFirstChar = os2->usFirstCharIndex;
    ifi.wcLastChar = os2->usLastCharIndex;
  } else {
    // Without an OS/2 table, weight and cell come from the face's general data. FreeType's
    // descender is negative below the baseline while this field is positive, so -400 becomes 400.
    ifi.usWinWeight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    ifi.fwdWinAscender = fw(face->ascender);
    ifi.fwdWinDescender = fw(-face->descender);
  }
  // Ensures that at least one selection bit is set for a face that reports none.
  if (!ifi.fsSelection) ifi.fsSelection = FM_SEL_REGULAR;
  if (post) {
    ifi.lItalicAngle = static_cast<LONG>(post->italicAngle / 6554);  // 16.16 degrees to tenths
    ifi.fwdUnderscoreSize = fw(post->underlineThickness);
    ifi.fwdUnderscorePosition = fw(post->underlinePosition);
  }
  ifi.chFirstChar = 0x20;
  ifi.chLastChar = 0xFF;
  ifi.chDefaultChar = '.';
  ifi.chBreakChar = ' ';
  ifi.wcDefaultChar = 0x25A1;
  ifi.wcBreakChar = 0x20;
  ifi.ptlBaseline = {1, 0};
  ifi.ptlAspect = {1, 1};
  ifi.ptlCaret = {0, 1};
  ifi.cKerningPairs = 0;
  std::memcpy(f.ifi.data(), &ifi, sizeof ifi);
}

// ---- glyph rendering ------------------------------------------------------------

// FreeType's transform (y up on both sides) for the font's notional-to-device
// transform (y down on both sides), the design units already scaled to 1 px.
FT_Matrix ftMatrix(const Font& f) {
  // FreeType matrices are 16.16 fixed point: 0.5 becomes 32768.
  auto fx = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); };
  const XFORML& m = f.xform;
  FT_Matrix mat;
  mat.xx = fx(m.eM11);
  // Turning both y axes around flips the sign of the two mixed terms and leaves the diagonal ones.
  // The shear acts before the transform: unturned at scale 0.02 with shear 0.3, xy is 0.006, so a
  // point 1000 units up moves 6 pixels right.
  mat.xy = fx(-m.eM21 + f.italicShear * m.eM11);
  mat.yx = fx(-m.eM12);
  mat.yy = fx(m.eM22 - f.italicShear * m.eM12);
  return mat;
}

// Leaves the glyph in f.bits and f.gd, replacing whatever an earlier call returned.
bool renderBits(Font& f, HGLYPH hg) {
  FT_Face face = f.face;
  FT_Matrix mat = ftMatrix(f);
  // Must precede the load, which is when FreeType applies the transform to outline and advance.
  FT_Set_Transform(face, &mat, nullptr);
  // The face is sized at one pixel per design unit and the real size is in the matrix, so hints
  // and embedded bitmaps for that nominal size would not fit.
  if (FT_Load_Glyph(face, hg, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
    return false;
  const FT_Bitmap& bm = face->glyph->bitmap;
  LONG w = static_cast<LONG>(bm.width), h = static_cast<LONG>(bm.rows);
  // Rows are packed to whole bytes only: 10 pixels take 2 bytes.
  size_t row = (static_cast<size_t>(w) + 7) / 8;
  // At least one data byte is reserved, so a glyph without ink, such as a space, still has a valid
  // GLYPHBITS.
  f.bits.assign(offsetof(GLYPHBITS, aj) + std::max<size_t>(row * h, 1), 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(f.bits.data());
  // FreeType counts bitmap_top upwards from the baseline, the origin counts downwards: 12 becomes
  // -12.
  gb->ptlOrigin = {face->glyph->bitmap_left, -face->glyph->bitmap_top};
  gb->sizlBitmap = {w, h};
  if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
    for (LONG y = 0; y < h; ++y) {
      const uint8_t* src = bm.buffer + (bm.pitch >= 0 ? y * bm.pitch : (h - 1 - y) * -bm.pitch);
      // Copies only the used bytes of each row, as FreeType's own rows may be longer.
      std::memcpy(gb->aj + y * row, src, row);
    }
  }
  FT_Vector adv = face->glyph->advance;  // 26.6, y up
  GLYPHDATA& gd = f.gd;
  gd = {};
  gd.gdf.pgb = gb;
  gd.hg = hg;
  // From 26.6 to 28.4 by dividing by 4: 10 pixels are 640, then 160. Taking the length makes the
  // value hold for turned text too.
  gd.fxD = static_cast<LONG>(std::lround(std::hypot(adv.x, adv.y) / 4.0));
  // Bitmap measures are whole pixels, and 16 is one pixel in 28.4.
  gd.fxA = gb->ptlOrigin.x * 16;
  gd.fxAB = (gb->ptlOrigin.x + w) * 16;
  gd.fxInkTop = face->glyph->bitmap_top * 16;
  gd.fxInkBottom = (face->glyph->bitmap_top - h) * 16;
  gd.rclInk = {gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + w, gb->ptlOrigin.y + h};
  // A shift by 26 turns 26.6 into 32.32 fixed point: one pixel, 64, becomes 2 to the power 32. The
  // next line also turns y to run downwards.
  gd.ptqD.x = static_cast<int64_t>(adv.x) << 26;
  gd.ptqD.y = -(static_cast<int64_t>(adv.y) << 26);
  return true;
}

// Outline callbacks: FreeType's y-up device points into 28.4, y down.
struct PathBuild {
  PATHOBJ* po;
  // The current point in FreeType's own units, unrounded; conicTo needs it to place its control
  // points.
  FT_Vector last{};
  // Set once a contour has begun and so still has to be closed.
  bool open = false;
};
// 26.6 to 28.4 with y turned over: (64, 64) becomes (16, -16).
POINTFIX fix(const FT_Vector* v) { return {static_cast<FIX>(v->x / 4), static_cast<FIX>(-v->y / 4)}; }
// FreeType reports no end of a contour, so the start of the next one closes the one before;
// buildPath closes the last. Returning 0 tells FreeType to go on.
int moveTo(const FT_Vector* to, void* u) {
  auto* b = static_cast<PathBuild*>(u);
  if (b->open) plat_EngPathCloseFigure(b->po);
  plat_EngPathMoveTo(b->po, fix(to));
  b->last = *to;
  b->open = true;
  return 0;
}
int lineTo(const FT_Vector* to, void* u) {
  auto* b = static_cast<PathBuild*>(u);
  POINTFIX p = fix(to);
  plat_EngPathLinesTo(b->po, &p, 1);
  // Each callback must update this, or a following conic would start from the wrong point.
  b->last = *to;
  return 0;
}
int conicTo(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* b = static_cast<PathBuild*>(u);
  // The quadratic curve as the cubic through the same points.
  FT_Vector c1 = {b->last.x + 2 * (c->x - b->last.x) / 3, b->last.y + 2 * (c->y - b->last.y) / 3};
  // Each cubic control point lies two thirds of the way from an end point to the quadratic one.
  // With x from 0 over 30 to 60, the two become 20 and 40.
  FT_Vector c2 = {to->x + 2 * (c->x - to->x) / 3, to->y + 2 * (c->y - to->y) / 3};
  POINTFIX p[3] = {fix(&c1), fix(&c2), fix(to)};
  plat_EngPathBeziersTo(b->po, p, 3);
  b->last = *to;
  return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  auto* b = static_cast<PathBuild*>(u);
  POINTFIX p[3] = {fix(c1), fix(c2), fix(to)};
  plat_EngPathBeziersTo(b->po, p, 3);
  b->last = *to;
  return 0;
}

// The outline counterpart of renderBits, under the same transform and with the result in the same
// f.gd.
bool buildPath(Font& f, HGLYPH hg) {
  FT_Face face = f.face;
  FT_Matrix mat = ftMatrix(f);
  FT_Set_Transform(face, &mat, nullptr);
  if (FT_Load_Glyph(face, hg, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  // Tested before the old path is dropped, so a glyph without an outline leaves the previous
  // result in place.
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  // This invalidates the PATHOBJ handed out for the previous glyph.
  if (f.path) EngDeletePath(f.path);
  f.path = plat_EngCreatePath();
  if (!f.path) return false;
  PathBuild b{f.path};
  // The zeros are FreeType's shift and delta: the points arrive unchanged.
  FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &b) != 0) return false;
  if (b.open) plat_EngPathCloseFigure(f.path);
  FT_Vector adv = face->glyph->advance;
  // Only the handle, the path and the advance are filled in; the ink extents stay 0.
  f.gd = {};
  f.gd.gdf.ppo = f.path;
  f.gd.hg = hg;
  f.gd.fxD = static_cast<LONG>(std::lround(std::hypot(adv.x, adv.y) / 4.0));
  f.gd.ptqD.x = static_cast<int64_t>(adv.x) << 26;
  f.gd.ptqD.y = -(static_cast<int64_t>(adv.y) << 26);
  return true;
}

// Callers run this before the Font itself goes, so the face is closed while the file's bytes still
// exist. Each part may be missing, as with a device font or a font given up halfway.
void destroyFont(Font& f) {
  if (f.path) EngDeletePath(f.path);
  if (f.pxo) plat_EngDeleteXform(f.pxo);
  if (f.face) FT_Done_Face(f.face);
}

// The notional-to-device transform of a logical font: the em from the
// height (negative: the em itself; positive: the cell, ascender plus
// descender; 0: 12 points), the width from the average character width when
// one is asked for, turned by the escapement; `sx` the horizontal scale
// before the turn.
struct FontScale {
  XFORML xform;
  double sx;
};
FontScale logicalFontXform(const LOGFONTW* lf, const IFIMETRICS* ifi, double upem, ULONG dpiX, ULONG dpiY) {
  double em;
  if (lf->lfHeight < 0)
    em = -static_cast<double>(lf->lfHeight);
  else if (lf->lfHeight > 0)
    em = lf->lfHeight * upem / std::max(1, ifi->fwdWinAscender + ifi->fwdWinDescender);
  else
    em = 12.0 * dpiY / 72.0;
  // Pixels per design unit. A height of -20 with 2000 units per em gives 0.01. A height of 24 over
  // a cell of 2400 units makes the em 24 * 2000 / 2400 = 20 and the same scale.
  double sy = em / upem;
  // Unequal resolutions stretch the width: 1200 by 600 dpi doubles sx.
  double sx = sy * dpiX / dpiY;
  // A requested width replaces the scale derived from the height: 10 pixels for an average of 1000
  // units gives 0.01.
  if (lf->lfWidth > 0 && ifi->fwdAveCharWidth > 0)
    sx = lf->lfWidth / static_cast<double>(ifi->fwdAveCharWidth);
  // The escapement is in tenths of a degree, so 900 is a quarter turn.
  double a = lf->lfEscapement / 10.0 * M_PI / 180.0;
  double c = std::cos(a), sn = std::sin(a);
  // The cosine of a quarter turn comes out as a tiny number rather than 0. Clearing it lets
  // plat_EngCreateString compare matrix terms with 0 exactly.
  if (std::fabs(c) < 1e-9) c = 0;
  if (std::fabs(sn) < 1e-9) sn = 0;
  // With y running down, the minus sign makes a positive escapement turn the baseline upwards: at
  // 90 degrees (1, 0) goes to (0, -sx).
  return FontScale{XFORML{static_cast<FLOATL>(sx * c), static_cast<FLOATL>(-sx * sn),
                          static_cast<FLOATL>(sy * sn), static_cast<FLOATL>(sy * c), 0, 0},
                   sx};
}

}  // namespace

// ---- the font table and fonts ----------------------------------------------------

std::vector<std::u16string> plat_EngTrueTypeFamilies() {
  std::vector<std::u16string> out;
  for (const auto& fam : plat::font_Families())
    if (fam.kind == PLAT_FONT_TRUETYPE) out.push_back(fam.name);
  return out;
}

FONTOBJ* plat_EngCreateFont(const LOGFONTW* lf, ULONG dpiX, ULONG dpiY) {
  // The resolutions serve as divisors and scales later, so 0 is refused.
  if (!lf || !dpiX || !dpiY) return nullptr;
  auto& s = st();
  std::lock_guard<std::recursive_mutex> lock(s.mu);
  // FreeType is started by the first font that needs it. A failed start is tried again on the next
  // call.
  if (!s.lib && FT_Init_FreeType(&s.lib) != 0) return nullptr;
  std::u16string faceName(lf->lfFaceName, std::char_traits<char16_t>::length(lf->lfFaceName) < LF_FACESIZE
                                              ? std::char_traits<char16_t>::length(lf->lfFaceName)
                                              : LF_FACESIZE);
  // A leading '@' asks for the vertical variant. It is taken off for the lookup and put back on
  // the reported face name.
  bool vertical = !faceName.empty() && faceName[0] == u'@';
  std::u16string wanted = vertical ? faceName.substr(1) : faceName;
  plat::FontFamily fam;
  // An unknown name isn't an error: the default family takes its place, and the font reports that
  // family's name.
  if (!plat::font_Find(wanted, fam)) fam = plat::font_Default();
  std::u16string family = !fam.name.empty() && fam.name[0] == u'@' ? fam.name.substr(1) : fam.name;
  faceName = (vertical ? u"@" : u"") + family;
  bool bold = lf->lfWeight >= 600, italic = lf->lfItalic != 0;
  // An index in bits: 1 for bold, 2 for italic, so 3 is bold italic.
  int want = (bold ? 1 : 0) + (italic ? 2 : 0);
  // The nearest style whose file is there; what it lacks is simulated.
  const int tries[4][4] = {{0, -1, -1, -1}, {1, 0, -1, -1}, {2, 0, -1, -1}, {3, 1, 2, 0}};
  int got = -1;
  // For bold italic the order is 3, 1, 2, 0. If only the bold file exists, got is 1 and the italic
  // is simulated below.
  for (int t : tries[want]) {
    if (t < 0) break;
    if (!fam.files[t].empty() && plat::font_FileExists(fam.files[t])) {
      got = t;
      break;
    }
  }
  if (got < 0) return nullptr;
  auto file = loadFile(fam.files[got]);
  if (!file) return nullptr;
  auto f = std::make_unique<Font>();
  f->file = file;
  if (FT_New_Memory_Face(s.lib, file->bytes.data(), static_cast<FT_Long>(file->bytes.size()), 0, &f->face) !=
      0)
    return nullptr;
  FT_Face face = f->face;
  // An em of units_per_EM points at 72 dpi makes one design unit one pixel, so f->xform alone
  // carries the real size and rotation.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(face->units_per_EM) * 64, 72, 72) != 0) {
    // From here on the face is open and must be closed by hand on failure.
    destroyFont(*f);
    return nullptr;
  }
  fillIfi(*f, faceName, family);
  // The family's character set (the "Symbol" family is a symbol font).
  reinterpret_cast<IFIMETRICS*>(f->ifi.data())->jWinCharSet = static_cast<BYTE>(fam.charSet);
  const auto* ifi = reinterpret_cast<const IFIMETRICS*>(f->ifi.data());
  double upem = face->units_per_EM;
  const FontScale scale = logicalFontXform(lf, ifi, upem, dpiX, dpiY);
  const double sx = scale.sx;
  f->xform = scale.xform;
  // The Font is on the heap, so f->xform keeps its address for the font's whole life.
  f->pxo = plat_EngCreateXform(&f->xform);
  FONTOBJ& fo = f->fo;
  fo.iUniq = ++s.uniq;
  fo.iFace = 0;
  fo.flFontType = TRUETYPE_FONTTYPE | (vertical ? FO_VERT_FACE : 0);
  // Bit 0 of got says that the file itself is bold, bit 1 that it is italic; a simulation flag is
  // set only for what is missing.
  if (bold && !(got & 1)) fo.flFontType |= FO_SIM_BOLD;
  if (italic && !(got & 2)) {
    fo.flFontType |= FO_SIM_ITALIC;
    // Leans the glyphs by about 17 degrees.
    f->italicShear = 0.3;
  }
  // The widest extent in pixels, rounded up. A box from -200 to 2000 at sx = 0.01 gives 22; a
  // positive xMin is not subtracted.
  fo.cxMax = static_cast<ULONG>(std::ceil((face->bbox.xMax - std::min<FT_Pos>(face->bbox.xMin, 0)) * sx));
  fo.iTTUniq = fo.iUniq;
  fo.sizLogResPpi = {static_cast<LONG>(dpiX), static_cast<LONG>(dpiY)};
  // Taken before the move; the object itself stays put when its owning pointer changes hands, so
  // this address is a lasting key.
  FONTOBJ* out = &f->fo;
  s.fonts[out] = std::move(f);
  return out;
}

// A pointer that isn't in the table is ignored. destroyFont must come before the erase, which
// frees the Font but not the objects it refers to.
void plat_EngDeleteFont(FONTOBJ* pfo) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> lock(s.mu);
  auto it = s.fonts.find(pfo);
  if (it == s.fonts.end()) return;
  destroyFont(*it->second);
  s.fonts.erase(it);
}

// ---- device fonts ----------------------------------------------------------------

namespace {

// Face names compare as the engine compares them: ASCII letters ignoring case.
bool sameFace(const std::u16string& a, const std::u16string& b) {
  // Letters outside A to Z are compared as they are.
  auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (low(a[i]) != low(b[i])) return false;
  return true;
}

}  // namespace

BOOL plat_EngLoadDeviceFonts(HDEV hdev, ULONG count, const PlatDriverFontQueries* queries) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> lock(s.mu);
  // The old faces go first, so a failed load leaves the device with no fonts rather than with the
  // former ones.
  s.devices.erase(hdev);
  if (!hdev || !queries || !queries->queryFont || !queries->queryFontTree) return FALSE;
  // Filled locally and stored only when every face has been read, so a partial set is never
  // visible.
  DeviceFonts dev;
  dev.queries = *queries;
  // Drivers number their faces from 1.
  for (ULONG face = 1; face <= count; ++face) {
    ULONG_PTR id = 0;
    IFIMETRICS* pifi = queries->queryFont(queries->dhpdev, 0, face, &id);
    // A block shorter than the structure would make the reads below run past its end.
    if (!pifi || pifi->cjThis < sizeof(IFIMETRICS)) return FALSE;
    DeviceFace df;
    // The driver's metrics are copied, so its block isn't needed after loading.
    df.ifi.assign(reinterpret_cast<const uint8_t*>(pifi),
                  reinterpret_cast<const uint8_t*>(pifi) + pifi->cjThis);
    // The name's offset has to point inside the block, and the scan below stops at the block's end
    // even without a terminator.
    if (pifi->dpwszFaceName > 0 && static_cast<ULONG>(pifi->dpwszFaceName) < pifi->cjThis) {
      const auto* name = reinterpret_cast<const char16_t*>(df.ifi.data() + pifi->dpwszFaceName);
      size_t room = (pifi->cjThis - pifi->dpwszFaceName) / sizeof(char16_t);
      size_t n = 0;
      while (n < room && name[n]) ++n;
      df.face.assign(name, n);
    }
    auto* gs = static_cast<FD_GLYPHSET*>(queries->queryFontTree(queries->dhpdev, 0, face, QFT_GLYPHSET, &id));
    if (!gs) return FALSE;
    bool haveDefault = false;
    for (ULONG r = 0; r < gs->cRuns; ++r) {
      const WCRUN& run = gs->awcrun[r];
      for (USHORT k = 0; k < run.cGlyphs; ++k) {
        char16_t c = static_cast<char16_t>(run.wcLow + k);
        // A run without a handle table uses the character codes as handles: with wcLow 0x20, the
        // second glyph is 0x21.
        HGLYPH g = run.phg ? run.phg[k] : c;
        // emplace keeps the first handle if runs overlap.
        df.glyphs.emplace(c, g);
        if (c == pifi->wcDefaultChar) {
          df.defaultGlyph = g;
          haveDefault = true;
        }
      }
    }
    // If the default character isn't in the set, the space stands in for it, and failing that
    // handle 0.
    if (!haveDefault) {
      auto sp = df.glyphs.find(u' ');
      df.defaultGlyph = sp != df.glyphs.end() ? sp->second : 0;
    }
    dev.faces.push_back(std::move(df));
  }
  s.devices[hdev] = std::move(dev);
  return TRUE;
}

// Fonts already created from these faces remain, but plat_EngCreateString fails for them, since it
// looks up glyphs and widths here.
void plat_EngForgetDeviceFonts(HDEV hdev) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> lock(s.mu);
  s.devices.erase(hdev);
}

// In face order; a device without loaded fonts gives an empty list.
std::vector<std::u16string> plat_EngDeviceFontFaces(HDEV hdev) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> lock(s.mu);
  std::vector<std::u16string> out;
  auto it = s.devices.find(hdev);
  if (it != s.devices.end())
    for (const auto& f : it->second.faces) out.push_back(f.face);
  return out;
}

FONTOBJ* plat_EngCreateDeviceFont(HDEV hdev, const LOGFONTW* lf, ULONG dpiX, ULONG dpiY) {
  if (!lf || !dpiX || !dpiY) return nullptr;
  auto& s = st();
  std::lock_guard<std::recursive_mutex> lock(s.mu);
  auto dev = s.devices.find(hdev);
  // The name may fill the whole array without a terminator, so the scan is bounded.
  size_t n = 0;
  while (n < LF_FACESIZE && lf->lfFaceName[n]) ++n;
  std::u16string wanted(lf->lfFaceName, n);
  // 0 means no match, as faces count from 1; an unmatched name goes on to the TrueType fonts.
  ULONG faceIndex = 0;
  if (dev != s.devices.end())
    for (size_t i = 0; i < dev->second.faces.size() && !faceIndex; ++i)
      if (sameFace(wanted, dev->second.faces[i].face)) faceIndex = static_cast<ULONG>(i + 1);
  if (!faceIndex) return plat_EngCreateFont(lf, dpiX, dpiY);
  const DeviceFace& df = dev->second.faces[faceIndex - 1];
  auto f = std::make_unique<Font>();
  f->hdev = hdev;
  f->deviceFace = faceIndex;
  // A copy of its own, so the font's metrics survive plat_EngForgetDeviceFonts.
  f->ifi = df.ifi;
  const auto* ifi = reinterpret_cast<const IFIMETRICS*>(f->ifi.data());
  // Takes 1000 units when the driver gives no em size, since the scale divides by it.
  double upem = ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 1000;
  const FontScale scale = logicalFontXform(lf, ifi, upem, dpiX, dpiY);
  const double sx = scale.sx;
  f->xform = scale.xform;
  f->pxo = plat_EngCreateXform(&f->xform);
  FONTOBJ& fo = f->fo;
  fo.iUniq = ++s.uniq;
  fo.iFace = faceIndex;
  fo.flFontType = DEVICE_FONTTYPE | (!wanted.empty() && wanted[0] == u'@' ? FO_VERT_FACE : 0);
  // The face's own weight and selection bits decide whether bold or italic has to be simulated.
  if (lf->lfWeight >= 600 && ifi->usWinWeight < 600) fo.flFontType |= FO_SIM_BOLD;
  if (lf->lfItalic && !(ifi->fsSelection & FM_SEL_ITALIC)) fo.flFontType |= FO_SIM_ITALIC;
  fo.cxMax = static_cast<ULONG>(std::ceil(ifi->fwdMaxCharInc * sx));
  fo.sizLogResPpi = {static_cast<LONG>(dpiX), static_cast<LONG>(dpiY)};
  FONTOBJ* out = &f->fo;
  s.fonts[out] = std::move(f);
  return out;
}

// Builds a glyph set in which the byte codes are the handles. The result is a single EngAllocMem
// block that passes to the caller, or null on failure.
FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
  // Only single-byte codes make sense here, so the range must lie within 0 to 255.
  if (cChars <= 0 || cChars > 256 || nFirstChar < 0 || nFirstChar + cChars > 256) return nullptr;
  UINT cp = nCodePage == 0 ? GetACP() : static_cast<UINT>(nCodePage);
  std::vector<std::pair<char16_t, HGLYPH>> map;
  for (INT i = 0; i < cChars; ++i) {
    char b = static_cast<char>(nFirstChar + i);
    WCHAR w = 0;
    // One byte that doesn't convert to exactly one character makes the whole call fail.
    if (MultiByteToWideChar(cp, 0, &b, 1, &w, 1) != 1) return nullptr;
    map.emplace_back(w, static_cast<HGLYPH>(nFirstChar + i));
  }
  // Sorting puts equal characters side by side with the lowest byte first, so removing duplicates
  // keeps that byte as the handle.
  std::sort(map.begin(), map.end());
  map.erase(std::unique(map.begin(), map.end(), [](auto& x, auto& y) { return x.first == y.first; }),
            map.end());
  std::vector<std::pair<size_t, size_t>> runs;  // first entry, length
  for (size_t i = 0; i < map.size(); ++i) {
    // Consecutive characters extend the current run, a gap opens a new one: 0x41, 0x42, 0x50 give
    // the runs (0, 2) and (2, 1). The look back at i - 1 is valid because runs is empty only at i
    // = 0.
    if (!runs.empty() && map[i].first == map[i - 1].first + 1)
      ++runs.back().second;
    else
      runs.emplace_back(i, 1);
  }
  // The block holds the header, then all runs, then all handles.
  size_t head = offsetof(FD_GLYPHSET, awcrun) + runs.size() * sizeof(WCRUN);
  size_t size = head + map.size() * sizeof(HGLYPH);
  auto* gs = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(size), 0x73796C67));
  if (!gs) return nullptr;
  gs->cjThis = static_cast<ULONG>(size);
  gs->flAccel = GS_8BIT_HANDLES;
  gs->cGlyphsSupported = static_cast<ULONG>(map.size());
  gs->cRuns = static_cast<ULONG>(runs.size());
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(gs) + head);
  for (size_t r = 0; r < runs.size(); ++r) {
    WCRUN& run = gs->awcrun[r];
    run.wcLow = map[runs[r].first].first;
    run.cGlyphs = static_cast<USHORT>(runs[r].second);
    // Points into this same block, so a byte copy of the set elsewhere would still refer to the
    // original.
    run.phg = handles + runs[r].first;
    for (size_t k = 0; k < runs[r].second; ++k) run.phg[k] = map[runs[r].first + k].second;
  }
  return gs;
}

// The pointer leads into the font and lasts until plat_EngDeleteFont.
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  std::lock_guard<std::recursive_mutex> lock(st().mu);
  Font* f = fontOf(pfo);
  return f ? reinterpret_cast<IFIMETRICS*>(f->ifi.data()) : nullptr;
}

// The transform remains the font's; callers must not delete it.
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  std::lock_guard<std::recursive_mutex> lock(st().mu);
  Font* f = fontOf(pfo);
  return f ? f->pxo : nullptr;
}

// Delivers one glyph per call, whatever cGlyph says. The data belongs to the font and is
// overwritten by the next successful call, so it has to be used before then.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  std::lock_guard<std::recursive_mutex> lock(st().mu);
  Font* f = fontOf(pfo);
  if (ppvGlyph) *ppvGlyph = nullptr;
  // A device font has no face, so its glyphs can't be had here.
  if (!f || !f->face || !cGlyph || !phg || !ppvGlyph) return 0;
  // Handles of a TrueType font are FreeType glyph indices, which must stay below num_glyphs.
  if (*phg >= static_cast<HGLYPH>(f->face->num_glyphs)) return 0;
  bool ok = iMode == FO_GLYPHBITS ? renderBits(*f, *phg) : iMode == FO_PATHOBJ ? buildPath(*f, *phg) : false;
  if (!ok) return 0;
  *ppvGlyph = &f->gd;
  return 1;
}

// Gives out the shared file bytes themselves, valid while the font exists. The size is set to 0
// first, so failure leaves 0 behind.
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  std::lock_guard<std::recursive_mutex> lock(st().mu);
  Font* f = fontOf(pfo);
  if (pcjFile) *pcjFile = 0;
  if (!f || !f->face || !(f->fo.flFontType & TRUETYPE_FONTTYPE)) return nullptr;
  if (pcjFile) *pcjFile = static_cast<ULONG>(f->file->bytes.size());
  return f->file->bytes.data();
}

// With a null phg only the count is returned, so a caller can size its array and call again. The
// handles are simply 0 to n - 1.
ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  std::lock_guard<std::recursive_mutex> lock(st().mu);
  Font* f = fontOf(pfo);
  if (!f || !f->face) return 0;
  ULONG n = static_cast<ULONG>(f->face->num_glyphs);
  if (phg)
    for (ULONG i = 0; i < n; ++i) phg[i] = i;
  return n;
}

// ---- strings -------------------------------------------------------------------------

STROBJ* plat_EngCreateString(FONTOBJ* pfo, const WCHAR* text, ULONG count, POINTL origin,
                             const PlatStringOptions* options) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> lock(s.mu);
  Font* f = fontOf(pfo);
  // A null text is accepted for an empty string.
  if (!f || (count && !text)) return nullptr;
  PlatStringOptions opt = options ? *options : PlatStringOptions{};
  auto str = std::make_unique<String>();
  str->font = pfo;
  // The text is copied, so the caller's buffer may go after the call.
  str->text.assign(text ? text : u"", count);
  str->pos.resize(count);
  FT_Face face = f->face;
  const XFORML& m = f->xform;
  double x = origin.x, y = origin.y;
  bool fixedAdvance = true;
  // -1 means that no advance has been noted yet.
  LONG firstAdvance = -1;
  RECTL box = {origin.x, origin.y, origin.x, origin.y};
  auto* ifi = reinterpret_cast<const IFIMETRICS*>(f->ifi.data());
  // Reversed text moves the pen against the baseline's direction.
  double dir = opt.reversed ? -1.0 : 1.0;
  // A device font: handles from its glyph set, advances from its driver.
  std::vector<HGLYPH> deviceGlyphs;
  std::vector<LONG> deviceAdvances;
  if (!face) {
    auto dev = s.devices.find(f->hdev);
    // The device's fonts may have been forgotten or reloaded since this font was made, so its face
    // number is checked again.
    if (dev == s.devices.end() || f->deviceFace == 0 || f->deviceFace > dev->second.faces.size())
      return nullptr;
    const DeviceFace& df = dev->second.faces[f->deviceFace - 1];
    deviceGlyphs.resize(count);
    for (ULONG i = 0; i < count; ++i) {
      auto g = df.glyphs.find(text[i]);
      deviceGlyphs[i] = (opt.flags & SO_GLYPHINDEX_TEXTOUT) ? text[i]
                        : g != df.glyphs.end()              ? g->second
                                                            : df.defaultGlyph;
    }
    // The extra element keeps the buffer non-empty even for an empty string.
    std::vector<USHORT> widths(count + 1, 0);
    const PlatDriverFontQueries& q = dev->second.queries;
    if (count && (!q.queryAdvanceWidths || !q.queryAdvanceWidths(q.dhpdev, pfo, QAW_GETWIDTHS,
                                                                 deviceGlyphs.data(), widths.data(), count)))
      return nullptr;
    // The driver's widths are 28.4 fixed point and are rounded to whole pixels: 168, or 10.5,
    // becomes 176 / 16 = 11.
    for (ULONG i = 0; i < count; ++i) deviceAdvances.push_back((widths[i] + 8) / 16);
  }
  for (ULONG i = 0; i < count; ++i) {
    HGLYPH g = !face                                 ? deviceGlyphs[i]
               : (opt.flags & SO_GLYPHINDEX_TEXTOUT) ? text[i]
                                                     : FT_Get_Char_Index(face, text[i]);
    GLYPHPOS& p = str->pos[i];
    p.hg = g;
    p.pgdf = nullptr;
    // Stored before the pen moves, so it is this glyph's own origin.
    p.ptl = {static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    FT_Fixed adv = 0;
    // NO_SCALE yields design units, which the font's transform then turns into pixels. If FreeType
    // fails, the advance stays 0.
    if (face) FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &adv);
    double ax = adv * m.eM11, ay = adv * m.eM12;  // along the baseline, device pixels
    // Distances from the caller win over the driver's, and the face's own advance is used only
    // without either.
    const LONG* along = opt.dx ? opt.dx : !face ? deviceAdvances.data() : nullptr;
    if (along) {
      // Given distances are pixels along the baseline, so they are multiplied by the baseline's
      // unit vector; dividing by its length removes the font's scale.
      double len = std::hypot(m.eM11, m.eM12);
      ax = len ? along[i] * m.eM11 / len : along[i];
      ay = len ? along[i] * m.eM12 / len : 0;
    }
    // Whole device pixels from glyph to glyph, as the engine places them.
    ax = std::round(ax);
    ay = std::round(ay);
    LONG step = static_cast<LONG>(std::lround(std::hypot(ax, ay)));
    // The last glyph's advance leads to no further glyph, so it has no say in whether the spacing
    // is even.
    if (i + 1 < count) {
      if (firstAdvance < 0) firstAdvance = step;
      if (step != firstAdvance) fixedAdvance = false;
    }
    double nx = x + dir * ax, ny = y + dir * ay;
    // The glyph's cell: ascent above its baseline, descent below (notional
    // y runs down, so "up" is the transform of (0, -1)).
    double asc = ifi->fwdWinAscender, desc = ifi->fwdWinDescender;
    // Tries every pairing of the pen position before and after the glyph with the cell's top and
    // bottom, which covers the cell's corners even when the text is turned.
    for (double px : {x, nx}) {
      for (double py : {y, ny}) {
        for (double k : {-asc, desc}) {
          // With an ascent of 900 and eM22 = 0.02, k = -900 moves 18 pixels up from the baseline.
          double cx = px + k * m.eM21, cy = py + k * m.eM22;
          box.left = std::min<LONG>(box.left, static_cast<LONG>(std::floor(cx)));
          box.right = std::max<LONG>(box.right, static_cast<LONG>(std::ceil(cx)));
          box.top = std::min<LONG>(box.top, static_cast<LONG>(std::floor(cy)));
          box.bottom = std::max<LONG>(box.bottom, static_cast<LONG>(std::ceil(cy)));
        }
      }
    }
    x = nx;
    y = ny;
  }
  STROBJ& so = str->so;
  so.cGlyphs = count;
  // Other flags from the caller are dropped; the ones describing placement are worked out below.
  so.flAccel = opt.flags & (SO_GLYPHINDEX_TEXTOUT | SO_DO_NOT_SUBSTITUTE_DEVICE_FONT);
  if (!opt.dx) so.flAccel |= SO_FLAG_DEFAULT_PLACEMENT;
  // Text at any other angle gets neither of the two direction flags.
  if (m.eM12 == 0 && m.eM11 != 0)
    so.flAccel |= SO_HORIZONTAL;
  else if (m.eM11 == 0)
    so.flAccel |= SO_VERTICAL;
  if (opt.reversed) so.flAccel |= SO_REVERSED;
  // Fixed pitch: every advance the same (a one-glyph string has none).
  bool fixedPitch = face ? FT_IS_FIXED_WIDTH(face) : (ifi->jWinPitchAndFamily & 3) == 1;
  // Non-zero only for evenly spaced strings of at least two glyphs. Distances {10, 10, 7} give 10,
  // because the last is not compared; {10, 7, 10} give 0, and the positions have to be read one by
  // one.
  so.ulCharInc = (fixedPitch || opt.dx) && count > 1 && fixedAdvance ? static_cast<ULONG>(firstAdvance) : 0;
  so.rclBkGround = box;
  so.pwszOrg = str->text.data();
  str->enumerate = opt.enumerate;
  // Without a batch size, a single enumeration call returns the entire string.
  str->batch = opt.batch ? opt.batch : count;
  // A null pgp tells the consumer to fetch the positions through STROBJ_bEnum.
  so.pgp = opt.enumerate ? nullptr : str->pos.data();
  STROBJ* out = &str->so;
  s.strings[out] = std::move(str);
  return out;
}

// This also frees the glyph positions and text that the STROBJ pointed to; an unknown pointer is
// ignored.
void plat_EngDeleteString(STROBJ* pstro) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> lock(s.mu);
  s.strings.erase(pstro);
}

// Starts the enumeration over, so a string can be walked more than once.
void STROBJ_vEnumStart(STROBJ* pstro) {
  std::lock_guard<std::recursive_mutex> lock(st().mu);
  if (String* s = stringOf(pstro)) s->next = 0;
}

// TRUE means that more glyphs follow. Five glyphs in batches of 2 come as 2 with TRUE, 2 with TRUE
// and 1 with FALSE, so the caller must handle the delivered batch before it looks at the result.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  std::lock_guard<std::recursive_mutex> lock(st().mu);
  String* s = stringOf(pstro);
  if (pc) *pc = 0;
  if (ppgpos) *ppgpos = nullptr;
  if (!s || !pc || !ppgpos) return FALSE;
  size_t left = s->pos.size() - std::min(s->next, s->pos.size());
  // A batch of 0, as an empty string has, is raised to 1; the count left still limits the result
  // to 0.
  ULONG n = static_cast<ULONG>(std::min<size_t>(left, std::max<ULONG>(s->batch, 1)));
  *pc = n;
  *ppgpos = n ? s->pos.data() + s->next : nullptr;
  s->next += n;
  return s->next < s->pos.size() ? TRUE : FALSE;
}

// Device font tables are not included, only fonts and strings that haven't been deleted.
size_t plat_EngLiveTextObjects(void) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> lock(s.mu);
  return s.fonts.size() + s.strings.size();
}

// ---- text conversion -----------------------------------------------------------------

void EngUnicodeToMultiByteN(LPSTR out, ULONG maxBytes, ULONG* written, const WCHAR* text, ULONG textBytes) {
  int n = 0;
  // Sizes are in bytes, so an odd last byte of the text is ignored.
  if (out && maxBytes && text && textBytes >= sizeof(WCHAR))
    n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(textBytes / sizeof(WCHAR)), out,
                            static_cast<int>(std::min<ULONG>(maxBytes, 0x7FFFFFFF)), nullptr, nullptr);
  // A failed conversion reports 0 bytes. The length is passed explicitly, so no terminator is
  // added unless the text contains one.
  if (written) *written = n > 0 ? static_cast<ULONG>(n) : 0;
}

// The reverse direction: both sizes are bytes again, so the room in out is halved to get
// characters.
void EngMultiByteToUnicodeN(LPWSTR out, ULONG maxBytes, ULONG* written, const char* text, ULONG textBytes) {
  int n = 0;
  if (out && maxBytes >= sizeof(WCHAR) && text && textBytes)
    n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(std::min<ULONG>(textBytes, 0x7FFFFFFF)), out,
                            static_cast<int>(maxBytes / sizeof(WCHAR)));
  // Converts the character count back to bytes: three characters report 6.
  if (written) *written = n > 0 ? static_cast<ULONG>(n) * sizeof(WCHAR) : 0;
}
