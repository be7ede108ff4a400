// The engine's text objects as a printer graphics DLL sees them: fonts
// (FONTOBJ with its IFIMETRICS, transform, glyphs and font file), strings
// (STROBJ with glyph positions) and the text conversion services. Included
// by plat/engine.h after the engine's basic types; include that header.
//
// A TrueType font's glyph handles are its glyph indexes. Glyph bitmaps
// (GLYPHBITS) are one bit per pixel, rows of whole bytes, bit 7 of a row's
// first byte its leftmost pixel, top row first; ptlOrigin is the bitmap's
// top left corner relative to the glyph's origin. IFIMETRICS keeps the
// engine's 32-bit layout (its string fields are offsets from the record's
// start), as a driver fills it for its own fonts.
#pragma once
#include <cstddef>

#include "plat/types.h"

typedef ULONG HGLYPH;
#define HGLYPH_INVALID ((HGLYPH)-1)
typedef SHORT FWORD;

// flFontType of a FONTOBJ.
#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define RASTER_FONTTYPE FO_TYPE_RASTER
#define DEVICE_FONTTYPE FO_TYPE_DEVICE
#define TRUETYPE_FONTTYPE FO_TYPE_TRUETYPE
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
#define FO_VERT_FACE 0x00800000

// FONTOBJ_cGetGlyphs modes.
#define FO_HGLYPHS 0L
#define FO_GLYPHBITS 1L
#define FO_PATHOBJ 2L

typedef struct _FONTOBJ {
  ULONG iUniq;  // the font realization; 0 when it may not be cached
  ULONG iFace;  // the driver's face index (device fonts, 1-based)
  ULONG cxMax;  // the widest glyph, in device pixels
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZEL sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;  // the driver's own
  PVOID pvProducer;  // the font driver's own
} FONTOBJ, *PFONTOBJ;

typedef struct _GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];  // sizlBitmap.cy rows of (sizlBitmap.cx + 7) / 8 bytes
} GLYPHBITS;

typedef union _GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
} GLYPHDEF;

typedef struct _GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;  // the glyph's bitmap when the engine has it, else null
  POINTL ptl;      // the glyph's origin in device coordinates
} GLYPHPOS, *PGLYPHPOS;

typedef struct _POINTQF {
  int64_t x;  // 32.32 fixed point
  int64_t y;
} POINTQF;

typedef struct _GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  LONG fxD;   // advance width (28.4)
  LONG fxA;   // prebearing
  LONG fxAB;  // prebearing plus ink width
  LONG fxInkTop;
  LONG fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
} GLYPHDATA;

// STROBJ flAccel.
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT 0x00000100

typedef struct _STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;  // fixed advance in device pixels, 0 for proportional text
  RECTL rclBkGround;
  GLYPHPOS* pgp;  // all positions, or null: the driver enumerates
  LPWSTR pwszOrg;
} STROBJ, *PSTROBJ;

typedef struct _PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
} PANOSE;

// fsSelection.
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINED 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040
// flInfo.
#define FM_INFO_TECH_TRUETYPE 0x00000004
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_1BPP 0x00000100
#define FM_INFO_RIGHT_HANDED 0x00000400
#define FM_INFO_INTEGRAL_SCALING 0x00000800
#define FM_INFO_90DEGREE_ROTATIONS 0x00001000
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00002000
#define FM_INFO_NONNEGATIVE_AC 0x00200000
#define FM_INFO_DBCS_FIXED_PITCH 0x00000040
#define FM_INFO_RETURNS_OUTLINES 0x00008000
#define FM_INFO_RETURNS_BITMAPS 0x00010000
#define FM_INFO_UNICODE_COMPLIANT 0x00020000
#define FM_INFO_CONSTANT_WIDTH 0x00100000
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00400000

typedef struct _IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  LONG dpwszFamilyName;  // offsets from the record's start to NUL-terminated WCHAR text
  LONG dpwszStyleName;
  LONG dpwszFaceName;
  LONG dpwszUniqueName;
  LONG dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  LONG dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
} IFIMETRICS, *PIFIMETRICS;
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 56 && offsetof(IFIMETRICS, chFirstChar) == 108);
static_assert(offsetof(IFIMETRICS, ptlBaseline) == 120 && offsetof(IFIMETRICS, panose) == 172);
static_assert(sizeof(IFIMETRICS) == 184);

// The IFIMETRICS text at offset `dp` (null for 0).
inline const WCHAR* ifi_Text(const IFIMETRICS* pifi, LONG dp) {
  return pifi && dp ? (const WCHAR*)((const BYTE*)pifi + dp) : nullptr;
}

// ---- Engine services ---------------------------------------------------------

PLATAPI IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
// The font's notional-to-device transform (font units to device pixels,
// y of the font's design space upwards, of the device downwards).
PLATAPI XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// Glyph bitmaps (FO_GLYPHBITS) or outlines (FO_PATHOBJ) of cGlyph handles
// (only one is handed out at a time, as the engine does): the number of
// glyphs answered, *ppvGlyph the GLYPHDATA, valid until the next call on the
// font. 0 for an unknown handle or mode.
PLATAPI ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
// The TrueType file of the font (the whole collection for a member) and its
// size; null for other fonts.
PLATAPI PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
// Every glyph handle of the font into phg (when given); the count.
PLATAPI ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);

PLATAPI void STROBJ_vEnumStart(STROBJ* pstro);
// The next batch of glyph positions; FALSE with the last batch.
PLATAPI BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);

// Unicode text to the ANSI code page and back (byte counts both ways).
PLATAPI void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                    ULONG* BytesInMultiByteString, const WCHAR* UnicodeString,
                                    ULONG BytesInUnicodeString);
PLATAPI void EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                    ULONG* BytesInUnicodeString, const char* MultiByteString,
                                    ULONG BytesInMultiByteString);

// ---- Fonts a driver offers (device fonts) ---------------------------------------

typedef struct _POINTE {
  FLOATL x;
  FLOATL y;
} POINTE, *PPOINTE;

// A run of consecutive Unicode characters and their glyph handles.
typedef struct _WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
} WCRUN, *PWCRUN;

// Unicode to glyph handles: cRuns runs follow in place of the one declared.
typedef struct _FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
} FD_GLYPHSET, *PFD_GLYPHSET;
#define GS_UNICODE_HANDLES 0x00000001
#define GS_8BIT_HANDLES 0x00000002
#define GS_16BIT_HANDLES 0x00000004

typedef struct _FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
} FD_KERNINGPAIR;
static_assert(sizeof(FD_KERNINGPAIR) == 6);

// A simulated style's differences from the face's IFIMETRICS.
typedef struct _FONTDIFF {
  BYTE jReserved1;
  BYTE jReserved2;
  BYTE jReserved3;
  BYTE bWeight;
  USHORT usWinWeight;
  USHORT fsSelection;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  POINTL ptlCaret;
} FONTDIFF;
static_assert(sizeof(FONTDIFF) == 20);

// Offsets from the FONTSIM to the FONTDIFF of each simulation (0: none).
typedef struct _FONTSIM {
  LONG dpBold;
  LONG dpItalic;
  LONG dpBoldItalic;
} FONTSIM;
static_assert(sizeof(FONTSIM) == 12);

typedef struct _FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
} FD_XFORM;

// A realized font's extents (DrvQueryFontData, QFD_MAXEXTENTS).
typedef struct _FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeOut;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
} FD_DEVICEMETRICS;
static_assert(sizeof(FD_DEVICEMETRICS) == 124);

// DrvQueryFontTree modes.
#define QFT_LIGATURES 1L
#define QFT_KERNPAIRS 2L
#define QFT_GLYPHSET 3L
// DrvQueryFontData modes.
#define QFD_GLYPHANDBITMAP 1L
#define QFD_GLYPHANDOUTLINE 2L
#define QFD_MAXEXTENTS 3L
// DrvQueryAdvanceWidths modes.
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1

// The glyph set of a single-byte code page (0: the ANSI code page): the
// codes first..first+count-1, each code's glyph handle the code itself,
// grouped in runs of consecutive Unicode characters. One block; free it with
// EngFreeMem. Null when memory runs out or the code page is unknown.
PLATAPI FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);

typedef PIFIMETRICS (*PFN_DrvQueryFont)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
typedef PVOID (*PFN_DrvQueryFontTree)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                      ULONG_PTR* pid);
typedef LONG (*PFN_DrvQueryFontData)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                                     PVOID pv, ULONG cjSize);
// pvWidths: one USHORT advance (12.4) per glyph.
typedef BOOL (*PFN_DrvQueryAdvanceWidths)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                          PVOID pvWidths, ULONG cGlyphs);
typedef ULONG (*PFN_DrvGetGlyphMode)(DHPDEV dhpdev, FONTOBJ* pfo);
typedef BOOL (*PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                               RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                               MIX mix);
