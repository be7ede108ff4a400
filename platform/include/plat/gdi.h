// The few GDI objects the printer interface makes for the property sheets:
// logical palettes, device bitmaps made from device-independent bitmaps, and
// icons made from colour bits and a mask. The display is a true-colour device
// of one plane and 32 bits per pixel (blue, green, red, unused); nothing is
// drawn.
#pragma once
#include "plat/font.h"
#include "plat/types.h"

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

// palNumEntries entries follow in place of the one declared.
typedef struct tagLOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: rows bottom-up; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40);

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#define BI_RGB 0L
#define CBM_INIT 0x04L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define GDI_ERROR 0xFFFFFFFFL

// GetDeviceCaps indexes.
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define SIZEPALETTE 104

// A device context of the display (any window, or none, gives the display).
PLATAPI HDC WINAPI GetDC(HWND window);
PLATAPI int WINAPI ReleaseDC(HWND window, HDC dc);
PLATAPI int WINAPI GetDeviceCaps(HDC dc, int index);

// A palette of 1 to 256 entries, version 0x300; null otherwise
// (ERROR_INVALID_PARAMETER).
PLATAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
// Selects a palette into a device context: the palette selected before (the
// default palette at first), null for an unknown context or palette.
PLATAPI HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// The number of the selected palette's entries mapped (a true-colour display
// maps every one); GDI_ERROR for an unknown context.
PLATAPI UINT WINAPI RealizePalette(HDC dc);
// The palette's entries from `start` into `entries` (up to `count`); the
// number copied, or the palette's size when `entries` is null; 0 on error.
PLATAPI UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);

// A device bitmap of the context's format, width x |height| pixels. With
// CBM_INIT it is filled from the uncompressed device-independent bits (1, 4,
// 8, 24 or 32 bits per pixel; rows of whole 32-bit words; for 1, 4 and 8
// bits a colour table of biClrUsed, or 2^bits, entries follows the header of
// `info`), which must hold every row; otherwise it is black. Null for an
// unknown context, a compressed or unsupported format, or a size of more
// than 16M pixels.
PLATAPI HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                      const BITMAPINFO* info, UINT usage);
// Copies up to `bytes` bytes of the bitmap's device bits (rows top-down, each
// width x 4 bytes) into `bits`; the bytes copied, 0 on error.
PLATAPI LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits);

// An icon of width x height pixels: the mask (`andBits`, one bit per pixel,
// rows top-down of whole 16-bit words) and the colour image (`xorBits`,
// `planes` planes of `bitsPixel` bits per pixel, rows top-down of whole
// 16-bit words). Null for a size outside 1..256 or a missing buffer.
PLATAPI HICON WINAPI CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel,
                                const BYTE* andBits, const BYTE* xorBits);
PLATAPI BOOL WINAPI DestroyIcon(HICON icon);

// Deletes a palette or bitmap (an icon goes with DestroyIcon). A palette
// still selected into a context cannot be deleted.
PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ object);

// ---- Fonts of the machine --------------------------------------------------

typedef struct tagTEXTMETRICW {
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
} TEXTMETRICW;

#define RASTER_FONTTYPE_ENUM 0x0001
#define DEVICE_FONTTYPE_ENUM 0x0002
#define TRUETYPE_FONTTYPE_ENUM 0x0004

typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD fontType,
                                     LPARAM lParam);
// The machine's font families (plat/fontenum.h, plat_SetFontFamilies): with
// no family named, once per family in table order, with its font type
// (TRUETYPE_FONTTYPE_ENUM (4) for a TrueType family, RASTER_FONTTYPE_ENUM (1)
// for a raster one, 0 for a vector one); with a family, once per style of
// it. Stops when `proc` answers 0 and answers the last answer of `proc` (1
// when it was not called). 0 for an unknown device context.
PLATAPI int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam);

// ---- Character sets ----------------------------------------------------------

typedef struct tagFONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE;
typedef struct tagCHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
} CHARSETINFO, *LPCHARSETINFO;
#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2
// TCI_SRCCHARSET: `source` is a character set number (the pointer's value);
// the character set and its code page (0 ANSI 1252, 128 932, 129 949, 134
// 936, 136 950, 161 1253, 162 1254, 177 1255, 178 1256, 186 1257, 204 1251,
// 222 874, 238 1250). TCI_SRCCODEPAGE: the reverse. FALSE for anything else.
PLATAPI BOOL WINAPI TranslateCharsetInfo(DWORD* source, LPCHARSETINFO out, DWORD flags);
