// Text output: DrvTextOut turns each string into PCL XL text in one of three
// kinds:
//   0 device font: the printer's font selected by its 16-character PCL XL
//     name and symbol set, the string sent as Unicode codes;
//   1 outline download: the TrueType font downloaded (xltext_download.h)
//     under "<face>:OL[:B][:I]", symbol set 590, the string as codes of it;
//   2 bitmap download: the engine's glyph bitmaps downloaded under
//     "<face>:<em size>:<angle>:<x scale>:BM[:B][:I]" (the three numbers as
//     the hexadecimal bits of their float or 16-bit value), symbol set 309;
//     the bitmaps are already turned and scaled, so the text goes at angle
//     0 and x scale 1.
// Glyph-index strings and vertical ("@") faces always download; a
// TrueType font goes as bitmaps when the TrueType-as-bitmap setting is on or
// its tables cannot be gathered. With substitution on (dmTTOption 3) a
// TrueType face may print in a device font chosen by fontsel.h; when a
// character of the string has no ANSI form or no width in that device font
// the string downloads instead. A device font's face index outside the
// registered fonts, or a font ID no device-font record has, fails the
// string.
//
// Code rules of device fonts: in a Shift-JIS font (character set 128)
// U+00A0 goes as U+0020 and U+00A5 as U+005C; in a symbol font (character
// set 2) U+F000-U+F0FF go raised by 0x100 (U+F041 as U+F141).
//
// The character matrix comes from the font's notional-to-device transform
// in 32-bit float arithmetic (the Float helpers): the angle of the baseline
// in whole degrees, the x scale, and the y scale or shear that the second
// axis gives; the em size is the y scale times the units per em. Simulated
// italics shear by 0.3162, simulated bold sets the bold value 0.015 (device
// fonts and outline downloads; bitmaps carry both already).
//
// Spacing: a single glyph sends an X spacing of one 0; fixed-pitch text
// sends the advance (negated for a reversed string) along its direction;
// proportional text sends the differences of the glyph positions in x when
// they share y, in y when they share x, else both; the last element is 0.
// Each run writes the font state (bold, shear, scale, sub-mode, attributes,
// font, cursor, angle; the writer's cache leaves out what is in force) and
// one Text operator.
//
// DrvTextOut draws the opaque rectangle first, then the glyphs (each batch
// twice, passes 0 and 1, while a transparent stamp is drawn), then the
// underline and strike-out rectangles. A string of 0 glyphs draws only the
// rectangles.
#pragma once
#include "plat/engine.h"
#include "plat/win.h"
#include "xltext_download.h"

struct PDEV;

#define XLTEXT_KIND_DEVICE 0
#define XLTEXT_KIND_OUTLINE 1
#define XLTEXT_KIND_BITMAP 2
#define XLTEXT_NO_DEVFONT 0xFFFF

BOOL DDI_DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
ULONG DDI_DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);

// 1 on success or for 0 glyphs, 0 on failure. pass 1: the second drawing of
// a transparent stamp.
int xltext_DrawGlyphs(PDEV* pdev, BRUSHOBJ* pbo, ULONG count, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro,
                      const WCHAR* text, MIX mix, int pass);
int xltext_SetStringColor(PDEV* pdev, BRUSHOBJ* pbo, int kind, MIX mix, int pass);
int xltext_CreateXLText(PDEV* pdev, ULONG count, const WCHAR* text, WORD* buffer);
// 0 or -1; *kind and *index (a DEVFONTINFO position or XLTEXT_NO_DEVFONT).
int xltext_SelectFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, int* kind, WORD* index);
// 0 (index set or XLTEXT_NO_DEVFONT), 1 (no substitution asked) or -1.
int xltext_SubstituteIFace(PDEV* pdev, FONTOBJ* pfo, WORD* index);
int xltext_ChangeUnicode(PDEV* pdev, FONTOBJ* pfo, ULONG count, int* kind, WORD* text, WORD index);
int xltext_CreateFontGS(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, int* kind, WORD index, XlFontGS* gs,
                        TableInfo* ti);
int xltext_SetXLFontName(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, int kind, WORD index, IFIMETRICS* ifi,
                         XlFontGS* gs);
int xltext_Show(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG count, GLYPHPOS* pgp, WORD* codes,
                XlFontGS* gs, const WCHAR* text);

// ---- per build ---------------------------------------------------------------
// ombrgr's forms are xltext_usermode.cpp's, the kernel build's
// kernel/km_text.cpp's.

// The character matrix of the font's transform and its em size (units per
// em times |y scale term|, both scales divided by it when it is not 0).
int xltext_FontMatrix(XFORMOBJ* pxo, const IFIMETRICS* ifi, XlFontGS* gs);
// 0 when the font goes as an outline download (its tables in *ti), else the
// font goes as bitmaps.
int xltext_OutlineTables(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, const WCHAR* face, TableInfo* ti);
// Turns the glyph handles of a run (in codes) into the glyphs to download;
// 0, or -1 to fail the string.
int xltext_MapGlyphs(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, int kind, TableInfo* ti, ULONG count,
                     const WCHAR* text, WORD* codes);
// FALSE when the colour judging refuses a stamp's colour.
BOOL xltext_StampColourAllowed(PDEV* pdev, const BYTE* colour);
// The start of DrvTextOut after its argument checks: job control told,
// the clip set.
#define XLTEXT_START_FAIL 0
#define XLTEXT_START_DRAW 1
#define XLTEXT_START_DONE 2  // nothing to draw: the call succeeds
int xltext_StartTextOut(PDEV* pdev, CLIPOBJ* pco);
// The colour, ROP and pen (none) of the opaque and extra rectangles. The
// kernel build writes a colour space in front of the null pen as well: its
// spooler side takes a brush or pen only behind the colour space it uses.
BOOL xltext_SetRectColour(PDEV* pdev, BRUSHOBJ* pbo, POINTL* origin, MIX mix);
// TRUE where the engine's glyph bitmaps of a simulated bold font are bold
// already (ombrgr from system version 5.1 on; never in the kernel build).
BOOL xltext_EngineEmboldens(void);
