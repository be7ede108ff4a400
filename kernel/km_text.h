// The kernel build's text: the shared text core of render/font (font
// choice, download, device fonts, the downloaded-font cache, DrvTextOut)
// with the kernel's forms of its per-build steps, and what only the kernel
// has.
//
// Per-build steps (xltext.h): the character matrix is computed on FLOATOBJs
// from XFORMOBJ_iGetFloatObjXform (the same steps as ombrgr's floats, so an
// axis-parallel font gets the same names in both builds); DrvTextOut closes
// an open image link first, answers TRUE while drawing is suppressed and
// clips with bDoClipObj; the rectangles' colour is SetObjectColor's; the
// text colour is not judged; simulated bold bitmaps are always emboldened
// (the engine's glyphs are never bold already).
//
// Symbol TrueType fonts: a font whose charset is 2, or whose first Windows
// (platform 3) format-4 'cmap' subtable has encoding 0, is a symbol font.
// It goes as an outline download only when it has that subtable and no
// character of the string is above 255; its characters are then moved to
// 0xF000 + code and mapped to glyphs through the subtable
// (xltext_ConvertSymbolGlyph). Every read of the 'cmap' is checked against
// the table and the subtable: anything outside answers -1, and the font goes
// as bitmaps.
//
// The installed TrueType families come from the list file that the
// printer-interface DLL writes into the system directory: "\qmxttpcl.tmp"
// next to the "system32" part of the printer's data-file path. The file is
// a 32-bit byte count N and N bytes of NUL-ended UTF-16 names closed by an
// empty name; a file whose size is not N + 4, or whose list is of odd size
// or not closed by an empty name, is ignored (device fonts are then
// registered without the TrueType test).
#pragma once
#include "font/xltext.h"
#include "km_pdev.h"

// ---- 'cmap' ------------------------------------------------------------------
// 0, or -1 when the font has no 'cmap' or a record or subtable lies outside
// it. *hasFormat4: the first platform-3 subtable of format 4 exists;
// *symbol: its encoding is 0.
int xltext_CheckCmapSubtable4(PDEV* pdev, TableInfo* ti, BOOL* hasFormat4, BOOL* symbol);
// The glyphs of `count` characters of a symbol font into glyphs; 0 or -1.
int xltext_ConvertSymbolGlyph(PDEV* pdev, FONTOBJ* pfo, TableInfo* ti, ULONG count, const WCHAR* chars,
                              WORD* glyphs);
// The same over the bytes of a 'cmap' table and the font's first, last and
// default characters (already in the symbol area when below 0x100).
int km_CmapSymbolGlyphs(const BYTE* cmap, DWORD length, WCHAR first, WCHAR last, WCHAR defaultChar,
                        ULONG count, const WCHAR* chars, WORD* glyphs);
int km_CmapCheck(const BYTE* cmap, DWORD length, BOOL* hasFormat4, BOOL* symbol);

// ---- the character matrix on FLOATOBJs ----------------------------------------------
int xltext_CalcCharMatrix(FLOATOBJ eM11, FLOATOBJ eM12, FLOATOBJ eM21, FLOATOBJ eM22, XlFontGS* gs);

// ---- code pages --------------------------------------------------------------------------
struct KmCharsetInfo {
  UINT charset;
  UINT codePage;
};
#define KM_TCI_SRCCHARSET 1
#define KM_TCI_SRCCODEPAGE 2
// 1 found, 0 not (or another direction).
INT MyTranslateCharsetInfo(UINT value, KmCharsetInfo* out, DWORD direction);

// ---- the TrueType family list ----------------------------------------------------------
#define KM_TTLIST_NAME u"\\qmxttpcl.tmp"
// The list in global memory, or null.
LPWSTR GetSystemTrueTypeFontList_FromFile(HDEV hdev, LPCWSTR fileName);
// The list file's path in engine memory (free with EngFreeMem), or null
// when the data-file path has no "system32" or the result would reach 260
// characters.
LPWSTR GetSysTTFListFileName(HDEV hdev, LPCWSTR fileName);
// The same for a data-file path.
LPWSTR km_TTListPath(LPCWSTR dataFilePath, LPCWSTR fileName);
// The list of a file's bytes in global memory, or null (the rules above).
LPWSTR km_TTListFromBytes(const BYTE* bytes, ULONG size);
