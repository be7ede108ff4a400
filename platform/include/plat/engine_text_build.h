// Making the engine's text objects the way the engine would, for the driver
// host and tests: the machine's font table, fonts realized from a logical
// font on a device, and strings laid out in them. Not an engine service:
// driver code never includes this header.
//
// The font table is the machine's installed-font table (plat/control.h,
// plat_SetFontFamilies): the DejaVu families that Debian's fonts-dejavu
// packages install and the Windows names the driver asks for ("Arial",
// "Times New Roman", "Symbol"), each drawing with a DejaVu file set. A
// logical font picks its family by face name (case-insensitive; an unknown
// face gets the first TrueType family; a leading "@" asks for the vertical
// form of the face), the bold file for weights of 600 and more and the
// oblique file for italics; a style without a file of its own is simulated
// (FO_SIM_BOLD, FO_SIM_ITALIC on the regular file).
#pragma once
#include <string>
#include <vector>

#include "plat/engine.h"
#include "plat/font.h"

// The TrueType families of the table, in table order.
std::vector<std::u16string> plat_EngTrueTypeFamilies() __attribute__((visibility("default")));

// A font for `lf` on a device of dpiX x dpiY: lfHeight < 0 is the em height
// in device pixels, > 0 the cell height (ascent plus descent), 0 twelve
// points; lfWidth the average character width (0: in proportion);
// lfEscapement the baseline's angle in tenths of a degree, counter-clockwise.
// Null when no font file can be read.
PLATAPI FONTOBJ* plat_EngCreateFont(const LOGFONTW* lf, ULONG dpiX, ULONG dpiY);
PLATAPI void plat_EngDeleteFont(FONTOBJ* pfo);

// Device fonts. After enabling a device the engine asks its driver for the
// fonts it offers: DrvQueryFont for the faces 1..count (DEVINFO cFonts) and
// DrvQueryFontTree for each face's glyph set; the font table keeps copies of
// both for the engine device. Fonts realized on that device
// (plat_EngCreateDeviceFont) whose face name equals a device font's
// (case-insensitive, "@" faces included) become that device font
// (DEVICE_FONTTYPE, iFace its face index, 1000 notional units per em, the
// driver's IFIMETRICS); a heavier weight than the face's is simulated
// (FO_SIM_BOLD), so is italics on an upright face (FO_SIM_ITALIC). Strings
// in a device font take their glyph handles from the face's glyph set (a
// character outside it takes the handle of the face's default character)
// and their advances from the driver's DrvQueryAdvanceWidths. Any other face
// is realized as plat_EngCreateFont does. The fonts of a device are
// forgotten with plat_EngForgetDeviceFonts (the driver host does it when it
// disables the device). FALSE when a query fails; the device then has no
// device fonts.
struct PlatDriverFontQueries {
  DHPDEV dhpdev = nullptr;
  PFN_DrvQueryFont queryFont = nullptr;
  PFN_DrvQueryFontTree queryFontTree = nullptr;
  PFN_DrvQueryAdvanceWidths queryAdvanceWidths = nullptr;
};
PLATAPI BOOL plat_EngLoadDeviceFonts(HDEV hdev, ULONG count, const PlatDriverFontQueries* queries);
PLATAPI void plat_EngForgetDeviceFonts(HDEV hdev);
// The device fonts' face names of an engine device, in face order.
std::vector<std::u16string> plat_EngDeviceFontFaces(HDEV hdev) __attribute__((visibility("default")));
PLATAPI FONTOBJ* plat_EngCreateDeviceFont(HDEV hdev, const LOGFONTW* lf, ULONG dpiX, ULONG dpiY);

struct PlatStringOptions {
  // SO_GLYPHINDEX_TEXTOUT: the text holds glyph indexes, not characters;
  // SO_DO_NOT_SUBSTITUTE_DEVICE_FONT and the like pass through. The
  // direction flags (SO_HORIZONTAL, SO_VERTICAL, SO_REVERSED) and the fixed
  // pitch are worked out from the layout.
  FLONG flags = 0;
  // Positions only through STROBJ_bEnum (pgp null), in batches of `batch`.
  bool enumerate = false;
  ULONG batch = 0;
  // Advances in device pixels between glyph origins along the baseline
  // instead of the font's (count entries, the last unused).
  const LONG* dx = nullptr;
  // Lays the glyphs out against the baseline's direction (right to left).
  bool reversed = false;
};

// A string of `count` characters (or glyph indexes) in `pfo`, the first
// glyph's origin at `origin`, each next one an advance further along the
// font's baseline. Null for a bad font or count.
PLATAPI STROBJ* plat_EngCreateString(FONTOBJ* pfo, const WCHAR* text, ULONG count, POINTL origin,
                                     const PlatStringOptions* options);
PLATAPI void plat_EngDeleteString(STROBJ* pstro);

// Fonts and strings still alive, for leak checks.
PLATAPI size_t plat_EngLiveTextObjects(void);
