// Font download: puts a downloaded font's header and a string's new glyphs
// on the printer and turns the glyphs into codes of the downloaded font.
//
// Outline download (kind 1): the TrueType font becomes a PCL XL font of
// scaling technology 1 whose header carries a "GT" segment: a table
// directory over "cvt ", "fpgm", "gdir", "head", ("hhea", "hmtx",) "maxp",
// "prep" taken from the font file, the horizontal metrics left out when the
// device flags (printer-information item 26) have 0x20000000 set; then each
// glyph goes as a format 1 character (class 0, or class 1 carrying its side
// bearing and advance width when the metrics were left out), a composite
// glyph followed by its components under code 0xFFFF.
// Bitmap download (kind 2): the engine's glyph bitmaps become a PCL XL
// bitmap font (technology 254, a "BR" segment with the resolutions), each
// glyph a format 0 character, widened for simulated bold before version 5.1
// of the system.
//
// Every read of the font file is checked against the file: table records
// inside it, 'loca' entries inside 'glyf', composite glyphs nested at most
// XLTEXT_COMPOSITE_DEPTH deep. A font whose tables cannot be gathered is
// sent as bitmaps by the text code. A glyph is read in full (a composite
// with all its components) before any of it is written; one that cannot be
// read or made ready (a damaged 'loca' entry, composites nested too deep, no
// memory) is not sent, gives its code back to the cache and is drawn as
// nothing, while the rest of the string is sent and drawn; the BeginChar
// written for the string's new glyphs is always closed.
//
// The cache (xlfont_cache.h) records which fonts and codes are on the
// printer. A large bitmap font (made for a string of 1024 or more glyphs)
// has as many codes as that string had glyphs; a later string that brings
// more new glyphs than it has left removes it and downloads it again, sized
// for that string.
//
// The header goes in ReadFontHeader blocks of at most 65535 bytes.
// `tt_tables.cpp` reads the font file; the fuzz target `render_truetype_fuzz`
// feeds it arbitrary files. The font code is part of `ombr_render`.
#pragma once
#include "plat/engine.h"
#include "plat/win.h"

struct PDEV;

#define XLTEXT_TABLE_MAX 18
#define XLTEXT_COMPOSITE_DEPTH 16
#define XLTEXT_COMPONENT_CODE 0xFFFF
// In the codes xltext_SendChar gives back: a glyph that could not be sent
// and is drawn as nothing (no Text code is ever 0xFFFF).
#define XLTEXT_NO_CODE 0xFFFF
#define XLTEXT_DEVFLAG_NO_HMETRICS 0x20000000u
#define XLTEXT_SYMSET_TRUETYPE 590
#define XLTEXT_SYMSET_BITMAP 309

// The font state of one string (built by the text code).
struct XlFontGS {
  SHORT angle;  // whole degrees, 0..359, counter-clockwise
  FLOAT scaleX;
  FLOAT scaleY;
  FLOAT shearX;
  FLOAT shearY;
  FLOAT boldValue;
  BYTE charSubMode;
  BYTE writingMode;
  char fontName[98];  // NUL-terminated PCL XL font name
  FLOAT charSize;     // em size in device pixels
  WORD symbolSet;
};

// One table of the font file.
struct TTTableEntry {
  BYTE tag[4];  // as in the file; all 0xFF ends the list
  DWORD checksum;
  const BYTE* data;
  DWORD length;
};

// The tables of one TrueType font during a call. `fileSize` bounds every
// read of the file.
struct TableInfo {
  DWORD sfntVersion;  // the font's version, or "ttcf" for a collection member
  const BYTE* fontFile;
  DWORD fileSize;
  WORD numGlyphs;
  WORD numHMetrics;
  SHORT locFormat;  // 0 short, 1 long
  TTTableEntry entries[XLTEXT_TABLE_MAX + 1];
};

typedef char TTTag[4];
extern const TTTag TableInfoNames[18];
extern const TTTag FontHeaderNames_woM[6];
extern const TTTag FontHeaderNames_wHM[8];

// ---- font header ----------------------------------------------------------
int xltext_SendFontHeader(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG glyphCount, int kind, XlFontGS* gs,
                          TableInfo* ti);
int xltext_SendFontHeader_TT(PDEV* pdev, WORD numChars, XlFontGS* gs, TableInfo* ti);
int xltext_SendFontHeader_BM(PDEV* pdev, WORD numChars, XlFontGS* gs);
int xltext_Create_XLFontHeader(PDEV* pdev, BYTE technology, WORD symbolSet, WORD numChars, BYTE* out);
// The "GT" segment of `segmentSize` bytes (identifier and size included)
// over the tags into out; -1 when a table's checksum cannot be made.
int xltext_Create_GTSegment(PDEV* pdev, TableInfo* ti, DWORD segmentSize, BYTE* out, const TTTag* tags,
                            DWORD tagCount);
int xltext_Create_BRSegment(PDEV* pdev, BYTE* out);
int xltext_Create_NULLSegment(PDEV* pdev, BYTE* out);

// ---- characters -------------------------------------------------------------
// Maps the `count` glyph handles in `codes` to codes of the current font
// (in place) and downloads the glyphs the font does not have yet; a glyph
// that cannot be sent gets XLTEXT_NO_CODE. -1 only when the stream cannot
// be written or the cache has no room.
int xltext_SendChar(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG count, GLYPHPOS* pgp, int kind,
                    XlFontGS* gs, TableInfo* ti, WORD* codes);
int xltext_SendChar_TT(PDEV* pdev, WORD glyph, WORD code, XlFontGS* gs, TableInfo* ti);
int xltext_SendChar_BM(PDEV* pdev, FONTOBJ* pfo, HGLYPH hg, GLYPHDEF* pgdf, WORD code, XlFontGS* gs);
int xltext_SendChar_Composite(PDEV* pdev, WORD glyph, XlFontGS* gs, TableInfo* ti);

// ---- TrueType tables -----------------------------------------------------------
int xltext_CreateTableInfo(PDEV* pdev, FONTOBJ* pfo, const WCHAR* faceName, TableInfo* ti);
// The offset table (table directory) of the font: the file's own, or in a
// collection the member whose full name (platform 3, name 4) is faceName.
int xltext_GetTTFHead(PDEV* pdev, const WCHAR* faceName, const BYTE* file, DWORD fileSize,
                      const BYTE** offsetTable);
int xltext_GetTable(PDEV* pdev, TableInfo* ti, const char* tag, DWORD* length, const BYTE** data);
int xltext_GetTable_4B(PDEV* pdev, TableInfo* ti, const char* tag, DWORD* length, const BYTE** data);
int xltext_GetAllTableSize(PDEV* pdev, TableInfo* ti, DWORD* total, const TTTag* tags, DWORD tagCount);
int xltext_GetNumGlyphs(PDEV* pdev, TableInfo* ti, WORD* numGlyphs);
int xltext_GetNumOfHMetrics(PDEV* pdev, TableInfo* ti, WORD* numHMetrics);
int xltext_GetLocFormat(PDEV* pdev, TableInfo* ti, SHORT* locFormat);
int xltext_GetGlyph(PDEV* pdev, WORD glyph, DWORD* length, const BYTE** data, BOOL* composite, TableInfo* ti);
int xltext_GetAWandLSB(PDEV* pdev, WORD glyph, WORD* advanceWidth, SHORT* leftSideBearing, TableInfo* ti);
int xltext_CalcCheckSum(PDEV* pdev, DWORD length, const BYTE* data, DWORD* sum);

// ---- simulated bold bitmaps -------------------------------------------------------
// margins: left, top, right, bottom. *changed 0 when the bitmap goes as it is.
int xltext_CalcSimBoldBitmap(PDEV* pdev, GLYPHBITS* pgb, XlFontGS* gs, SIZEL* newSize, LONG* margins,
                             BOOL* changed);
// Fills `out` (rows of (width + left + right + 7) / 8 bytes, zero-filled by
// the caller) with the emboldened glyph.
int xltext_MakeSimBoldBitmap(PDEV* pdev, GLYPHBITS* pgb, const LONG* margins, BYTE* out);
