// Text of the desktop's drawing: glyphs of the installed font table
// (fonttable.h) measured and drawn with FreeType into a surface. Advances
// come from the fonts' design units (unhinted, each rounded to whole
// pixels), so measured and drawn text agree and extents are the same on
// every machine.
#pragma once
#include <cstdint>
#include <string>

#include "plat/font.h"
#include "surface.h"

namespace plat {

struct TextFontMetrics {
  int height = 0, ascent = 0, descent = 0;
  int internalLeading = 0, externalLeading = 0;
  int aveCharWidth = 0, maxCharWidth = 0;
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  bool fixedPitch = false, trueType = true;
  int charSet = 0;
  std::u16string face;  // the family's name
  int emPixels = 0;
};

// Metrics of a logical font (lfHeight < 0: the em height in pixels; > 0
// the cell height; 0 the dialog font's 8 points at 96 pixels per inch).
bool text_Metrics(const LOGFONTW& lf, TextFontMetrics& out);
// Advances of `n` characters in pixels (each into `adv` when given); the
// sum. Characters the font lacks advance by its missing-glyph width.
int text_Advances(const LOGFONTW& lf, const WCHAR* s, int n, int* adv);
// Draws `n` characters with the first glyph's origin on the baseline at
// (x, y), each next one its advance further along the escapement's angle
// (or by dx[i] pixels when given), antialiased in `colour` (a pixel),
// within `clip`. Underline and strike-out are drawn as bars.
void text_Draw(Surface& s, const RECT& clip, const LOGFONTW& lf, int x, int y, const WCHAR* str, int n,
               uint32_t colour, const int* dx = nullptr);

}  // namespace plat
