// The installed font families of the machine (the font table of
// plat/control.h, plat_SetFontFamilies), enumerated as Windows does.
//
// - EnumFontFamiliesW with no family name calls back once per family, in
//   table order; with a name, once per style of that family (regular, bold,
//   italic, bold italic for a TrueType family, one for the others). The
//   callback gets an ENUMLOGFONTW (the full name: the family and, but for
//   the regular style, the style), the metrics of a 16-pixel em and the
//   font type: TRUETYPE_FONTTYPE for TrueType families, RASTER_FONTTYPE for
//   raster ones, 0 for vector ones. The answer is the callback's last
//   answer (0 stops); 1 when nothing was enumerated, 0 for a bad context or
//   callback.
// - EnumFontFamiliesExW does the same for the LOGFONTW's face name (empty:
//   every family) and character set (DEFAULT_CHARSET: any).
#pragma once
#include "plat/font.h"
#include "plat/gdi.h"
#include "plat/gdiobj.h"
#include "plat/types.h"

#define LF_FULLFACESIZE 64

// The same definitions as the engine's (plat/engine_text.h).
#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define RASTER_FONTTYPE FO_TYPE_RASTER
#define DEVICE_FONTTYPE FO_TYPE_DEVICE
#define TRUETYPE_FONTTYPE FO_TYPE_TRUETYPE

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255

// NEWTEXTMETRICW ntmFlags.
#define NTM_REGULAR 0x00000040L
#define NTM_BOLD 0x00000020L
#define NTM_ITALIC 0x00000001L

// tmPitchAndFamily bits.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

typedef struct tagENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
} ENUMLOGFONTW, *LPENUMLOGFONTW;
static_assert(sizeof(ENUMLOGFONTW) == 284);

typedef struct tagENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW, *LPENUMLOGFONTEXW;
static_assert(sizeof(ENUMLOGFONTEXW) == 348);

typedef struct tagNEWTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICW, *LPNEWTEXTMETRICW;
static_assert(sizeof(NEWTEXTMETRICW) == 76);

typedef struct tagNEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXW;
static_assert(sizeof(NEWTEXTMETRICEXW) == 100);

// FONTENUMPROCW and EnumFontFamiliesW are declared in plat/gdi.h. The
// logical font handed to the callback is an ENUMLOGFONTW (ENUMLOGFONTEXW for
// the Ex call), the metrics a NEWTEXTMETRICW (NEWTEXTMETRICEXW).
PLATAPI int WINAPI EnumFontFamiliesExW(HDC dc, LPLOGFONTW font, FONTENUMPROCW proc, LPARAM lParam,
                                       DWORD flags);
