// The machine's installed fonts: one table of families that the engine's
// fonts (engine_font.cpp), the desktop's drawing and the font enumeration
// share. Tests may replace it (plat_SetFontFamilies, plat/control.h).
//
// Every family draws with one of the DejaVu families that Debian's
// fonts-dejavu packages install, so that metrics are the same on every
// machine: a TrueType family is that file set under its own name; a raster
// or vector family draws with it too but is reported without
// TRUETYPE_FONTTYPE. A name starting with "@" is the vertical form of the
// family of the rest of the name.
#pragma once
#include <string>
#include <vector>

#include "plat/control.h"

namespace plat {

struct FontFamily {
  std::u16string name;
  int kind = PLAT_FONT_TRUETYPE;
  int charSet = 0;       // ANSI_CHARSET, SYMBOL_CHARSET (2), ...
  std::string files[4];  // host paths: regular, bold, italic, bold italic ("" none)
  bool fixedPitch = false;
  bool serif = false;
};

// The table as it stands, in enumeration order.
std::vector<FontFamily> font_Families();
// The family of a face name (case-insensitive; a leading "@" is looked up
// without it); false when the table lacks it.
bool font_Find(const std::u16string& face, FontFamily& out);
// The family that stands in for an unknown face: the first TrueType family.
FontFamily font_Default();
bool font_FileExists(const std::string& path);
void font_ResetForTests();

}  // namespace plat
