// The font enumeration over the machine's font table (plat/fontenum.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "fonttable.h"
#include "gdi_state.h"
#include "plat/fontenum.h"
#include "textdraw.h"

namespace {

using plat::FontFamily;

// Carries one callback's worth of data: entryOf fills it, entries collects it by value, and
// enumerate passes pointers into it to the callback. The empty initialisers zero both structures,
// so a field entryOf leaves alone reaches the callback as 0.
struct Entry {
  ENUMLOGFONTEXW elf{};
  NEWTEXTMETRICEXW tm{};
  DWORD type = 0;
};

// Here max counts the terminator and must be at least 1, since 0 would wrap max - 1. With
// LF_FACESIZE (32), a 40-unit name is cut to 31 units and out[31] becomes 0.
void copyName(WCHAR* out, size_t max, const std::u16string& s) {
  const size_t n = std::min(s.size(), max - 1);
  std::memcpy(out, s.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

// Folds only ASCII A to Z, so names that differ in the case of an accented letter do not match.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c + 32) : c; }
bool sameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// One family in one style (0 regular, 1 bold, 2 italic, 3 bold italic).
Entry entryOf(const FontFamily& f, int style) {
  static const char16_t* kStyles[4] = {u"Regular", u"Bold", u"Italic", u"Bold Italic"};
  Entry e;
  LOGFONTW& lf = e.elf.elfLogFont;
  lf.lfHeight = 16;
  // The style number doubles as a bit mask: bit 0 is bold and bit 1 italic, so style 3 gives
  // weight 700 with lfItalic 1.
  lf.lfWeight = style & 1 ? 700 : 400;
  lf.lfItalic = style & 2 ? 1 : 0;
  lf.lfCharSet = (BYTE)f.charSet;
  lf.lfOutPrecision = f.kind == PLAT_FONT_TRUETYPE ? 3 : f.kind == PLAT_FONT_RASTER ? 1 : 2;
  lf.lfClipPrecision = 2;
  lf.lfQuality = 1;
  const BYTE familyBits = f.fixedPitch ? FF_MODERN : f.serif ? FF_ROMAN : FF_SWISS;
  lf.lfPitchAndFamily = (BYTE)((f.fixedPitch ? 1 : 2) | familyBits);
  copyName(lf.lfFaceName, LF_FACESIZE, f.name);
  std::u16string full = f.name;
  if (style) full += u" " + std::u16string(kStyles[style]);
  copyName(e.elf.elfFullName, LF_FULLFACESIZE, full);
  copyName(e.elf.elfStyle, LF_FACESIZE, kStyles[style]);
  copyName(e.elf.elfScript, LF_FACESIZE, f.charSet == SYMBOL_CHARSET ? u"Symbol" : u"Western");

  // Measures through a copy because the height differs: a negative LOGFONT height asks for a
  // character height, a positive one for a cell height. The callback still sees 16 in lf.
  LOGFONTW measure = lf;
  measure.lfHeight = -16;
  plat::TextFontMetrics m;
  NEWTEXTMETRICW& t = e.tm.ntmTm;
  // If measuring fails, the size fields stay 0 and the entry is still reported with its name,
  // weight and flags.
  if (plat::text_Metrics(measure, m)) {
    t.tmHeight = m.height;
    t.tmAscent = m.ascent;
    t.tmDescent = m.descent;
    t.tmInternalLeading = m.internalLeading;
    t.tmExternalLeading = m.externalLeading;
    t.tmAveCharWidth = m.aveCharWidth;
    t.tmMaxCharWidth = m.maxCharWidth;
    t.ntmSizeEM = 2048;
    t.ntmCellHeight = (UINT)m.height;
    t.ntmAvgWidth = (UINT)m.aveCharWidth;
  }
  t.tmWeight = lf.lfWeight;
  t.tmDigitizedAspectX = 96;
  t.tmDigitizedAspectY = 96;
  t.tmFirstChar = 0x20;
  t.tmLastChar = 0xFFFC;
  t.tmDefaultChar = 0x1F;
  t.tmBreakChar = 0x20;
  t.tmItalic = lf.lfItalic;
  t.tmCharSet = lf.lfCharSet;
  // Bit 0 set means a variable pitch, as in Windows.
  t.tmPitchAndFamily = (BYTE)((f.fixedPitch ? 0 : TMPF_FIXED_PITCH) | familyBits |
                              (f.kind == PLAT_FONT_TRUETYPE ? TMPF_TRUETYPE | TMPF_VECTOR : 0) |
                              (f.kind == PLAT_FONT_VECTOR ? TMPF_VECTOR : 0));
  // Style 3 sets both the bold and the italic flag; the regular flag goes with style 0 alone.
  t.ntmFlags = (style == 0 ? NTM_REGULAR : 0) | (style & 1 ? NTM_BOLD : 0) | (style & 2 ? NTM_ITALIC : 0);
  // In a font signature, bit 31 of the first code page word marks a symbol font and bit 0 marks
  // Latin 1.
  e.tm.ntmFontSig.fsCsb[0] = f.charSet == SYMBOL_CHARSET ? 0x80000000u : 1u;
  e.type = f.kind == PLAT_FONT_TRUETYPE ? TRUETYPE_FONTTYPE
           : f.kind == PLAT_FONT_RASTER ? RASTER_FONTTYPE
                                        : 0;
  return e;
}

// Every family (empty face) or the styles of one.
std::vector<Entry> entries(const std::u16string& face, int charSet) {
  std::vector<Entry> out;
  for (const auto& f : plat::font_Families()) {
    // DEFAULT_CHARSET works as a wildcard that lets families of every character set through.
    if (charSet != DEFAULT_CHARSET && charSet != f.charSet) continue;
    if (face.empty()) {
      out.push_back(entryOf(f, 0));
    } else if (sameName(face, f.name)) {
      // TrueType families are listed in four styles, other kinds in regular alone.
      const int styles = f.kind == PLAT_FONT_TRUETYPE ? 4 : 1;
      for (int s = 0; s < styles; ++s) out.push_back(entryOf(f, s));
    }
  }
  return out;
}

// The lock is released on return, so it is not held when enumerate starts calling back.
bool validDc(HDC dc) {
  using namespace plat::gdi;
  std::lock_guard lk(lock());
  return find<Dc>(dc) != nullptr;
}

int enumerate(HDC dc, const std::u16string& face, int charSet, FONTENUMPROCW proc, LPARAM lParam) {
  if (!proc || !validDc(dc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The callbacks run with no lock held: they may draw or enumerate again.
  int last = 1;
  // The temporary vector lives until the loop ends, so the pointers given to the callback are good
  // during the call but not after the enumeration returns.
  for (const Entry& e : entries(face, charSet)) {
    last = proc(&e.elf.elfLogFont, (const TEXTMETRICW*)&e.tm, e.type, lParam);
    if (!last) break;
  }
  // The result is the callback's last value: 0 if it stopped the loop, and 1 if nothing matched
  // and it was not called.
  return last;
}

}  // namespace

int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam) {
  std::u16string face;
  // A null or empty family leaves face empty, which yields one regular entry per family rather
  // than the styles of one.
  if (family)
    for (const WCHAR* p = family; *p; ++p) face += *p;
  return enumerate(dc, face, DEFAULT_CHARSET, proc, lParam);
}

int WINAPI EnumFontFamiliesExW(HDC dc, LPLOGFONTW font, FONTENUMPROCW proc, LPARAM lParam, DWORD) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The face name may fill its array with no terminator, so the scan also stops at LF_FACESIZE.
  size_t n = 0;
  while (n < LF_FACESIZE && font->lfFaceName[n]) ++n;
  return enumerate(dc, std::u16string(font->lfFaceName, n), font->lfCharSet, proc, lParam);
}
