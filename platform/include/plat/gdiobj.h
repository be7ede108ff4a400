// GDI objects and device contexts: pens, brushes, fonts, regions, stock
// objects, the state of a device context and the drawing and text calls.
//
// Behaviour of the stand-in:
//
// - Every GDI object (pens, brushes, fonts, regions, palettes, bitmaps,
//   icons, device contexts) lives in one table; handles are small numbers
//   from 0x00800004 in steps of 4. A call given a handle of another kind, or
//   one already deleted, fails with ERROR_INVALID_HANDLE and touches
//   nothing. Stock objects are never deleted (DeleteObject answers TRUE and
//   keeps them); an object still selected into a device context cannot be
//   deleted (FALSE). `plat_OpenGdiObjects` counts what is not stock.
// - A device context has a kind: the display (GetDC), a printer or an
//   information context (CreateDCW, CreateICW; plat/printdc.h) and memory
//   contexts drawing into a bitmap. The state calls below are the same for
//   every kind; drawing goes to the kind's own device: a printer's drawing
//   becomes the graphics engine's DDI calls into the printer's graphics DLL.
//   A kind without drawing answers FALSE (or 0) to drawing calls.
// - Coordinates: only MM_TEXT is kept (SetMapMode with another mode fails
//   with ERROR_INVALID_PARAMETER); a logical point maps to the device point
//   (x - window origin + viewport origin). Coordinates are 32-bit; points
//   whose device position does not fit the engine's 28.4 range (about
//   +-134 million) make the call fail without drawing.
// - Rectangle, Ellipse and FillRect exclude the right and bottom edges, as
//   Windows does; PS_INSIDEFRAME keeps a wide pen inside the figure.
// - Regions are kept as sorted, non-overlapping rectangles (bands of equal
//   top and bottom); a polygon region keeps its outline for the engine's
//   clip path as long as no operation changed its area.
#pragma once
#include "plat/font.h"
#include "plat/gdi.h"
#include "plat/types.h"

PLAT_DECLARE_HANDLE(HRGN);

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x only
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;  // hatch style, or for BS_DIBPATTERNPT the packed DIB's address
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// elpNumEntries style entries follow in place of the one declared.
typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN;

static_assert(sizeof(TEXTMETRICW) == 60);

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Hatch styles (the engine's numbers, plat/engine.h, repeated alike).
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define HS_DDI_MAX 6

// Brush styles.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6

// Mixes of pens and brushes with the page (SetROP2).
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Raster operations (ROP3 codes in the high word's low byte).
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define TRANSPARENT 1
#define OPAQUE 2

#define MM_TEXT 1

#define ALTERNATE 1
#define WINDING 2

// Region results and combinations.
#define RGN_ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

#define CLR_INVALID 0xFFFFFFFF

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010

#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800

#define FW_NORMAL 400
#define FW_BOLD 700

// GetDeviceCaps indexes (BITSPIXEL, PLANES, NUMCOLORS, SIZEPALETTE: plat/gdi.h).
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define NUMFONTS 22
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1

// ---- objects ----------------------------------------------------------------

PLATAPI HGDIOBJ WINAPI GetStockObject(int index);
// The type (OBJ_*) of a live object, 0 for anything else.
PLATAPI DWORD WINAPI GetObjectType(HGDIOBJ object);
// The LOGPEN, EXTLOGPEN, LOGBRUSH or LOGFONTW of an object (null buffer:
// the size needed); 0 on error.
PLATAPI int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
// Selects a pen, brush, font, bitmap (memory contexts) or region (as
// SelectClipRgn; the answer is then a region result): the object selected
// before, null on error.
PLATAPI HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
PLATAPI HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type);

// Cosmetic pens: width 0 or 1 is one device pixel; a wider pen is
// geometric with round ends and joins. PS_NULL draws nothing.
PLATAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color);
PLATAPI HPEN WINAPI CreatePenIndirect(const LOGPEN* pen);
// PS_COSMETIC pens: width 1, a solid brush, any style (PS_ALTERNATE,
// PS_USERSTYLE included); PS_GEOMETRIC: any width, a solid, hatch or null
// brush, caps and joins, styles but PS_ALTERNATE. PS_USERSTYLE takes 1-16
// entries, not all 0. Anything else: null, ERROR_INVALID_PARAMETER.
PLATAPI HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                                 const DWORD* styles);
PLATAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
PLATAPI HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color);
// A brush of a packed device-independent bitmap (header, colour table,
// bits; 1, 4, 8, 24 or 32 bits, uncompressed, at most 256 x 256), copied.
PLATAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
PLATAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);
PLATAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);

// ---- regions ----------------------------------------------------------------

PLATAPI HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
PLATAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
// A polygon's inside by the fill mode (ALTERNATE or WINDING), pixel centres
// inside it; 3 to 65536 points.
PLATAPI HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int fillMode);
PLATAPI int WINAPI CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
PLATAPI int WINAPI OffsetRgn(HRGN region, int dx, int dy);
PLATAPI int WINAPI GetRgnBox(HRGN region, LPRECT box);
PLATAPI BOOL WINAPI PtInRegion(HRGN region, int x, int y);
PLATAPI BOOL WINAPI EqualRgn(HRGN a, HRGN b);

// ---- device context state -------------------------------------------------------

// Deletes a printer, information or memory context (a display context goes
// with ReleaseDC).
PLATAPI BOOL WINAPI DeleteDC(HDC dc);
// The level of the saved state (from 1); 0 on error.
PLATAPI int WINAPI SaveDC(HDC dc);
// A level below 0 counts back from the last saved one.
PLATAPI BOOL WINAPI RestoreDC(HDC dc, int level);
PLATAPI int WINAPI SetMapMode(HDC dc, int mode);
PLATAPI int WINAPI GetMapMode(HDC dc);
PLATAPI BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
PLATAPI BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT origin);
PLATAPI BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
PLATAPI BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT origin);
PLATAPI BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count);
PLATAPI BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count);
// The previous value; GDI_ERROR for the text alignment, 0 for the modes and
// CLR_INVALID for the colours on error.
PLATAPI UINT WINAPI SetTextAlign(HDC dc, UINT align);
PLATAPI UINT WINAPI GetTextAlign(HDC dc);
PLATAPI int WINAPI SetBkMode(HDC dc, int mode);
PLATAPI int WINAPI GetBkMode(HDC dc);
PLATAPI COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
PLATAPI COLORREF WINAPI GetBkColor(HDC dc);
PLATAPI COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
PLATAPI COLORREF WINAPI GetTextColor(HDC dc);
PLATAPI int WINAPI SetROP2(HDC dc, int rop2);
PLATAPI int WINAPI GetROP2(HDC dc);
PLATAPI int WINAPI SetPolyFillMode(HDC dc, int mode);
PLATAPI int WINAPI GetPolyFillMode(HDC dc);
PLATAPI BOOL WINAPI SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
// A copy of the region (device coordinates) becomes the clip; null removes
// it. The region result of the new clip.
PLATAPI int WINAPI SelectClipRgn(HDC dc, HRGN region);
PLATAPI int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode);
// Logical coordinates; the clip (or the whole device surface when none is
// set) is intersected with the rectangle.
PLATAPI int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
PLATAPI int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// 1 and the clip copied into `region` (device coordinates), 0 with no clip.
PLATAPI int WINAPI GetClipRgn(HDC dc, HRGN region);
PLATAPI int WINAPI GetClipBox(HDC dc, LPRECT box);

// ---- drawing --------------------------------------------------------------------

PLATAPI BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
PLATAPI BOOL WINAPI GetCurrentPositionEx(HDC dc, LPPOINT position);
PLATAPI BOOL WINAPI LineTo(HDC dc, int x, int y);
PLATAPI BOOL WINAPI Polyline(HDC dc, const POINT* points, int count);
PLATAPI BOOL WINAPI PolylineTo(HDC dc, const POINT* points, DWORD count);
// 1 + 3n points: a start point and n curves of three.
PLATAPI BOOL WINAPI PolyBezier(HDC dc, const POINT* points, DWORD count);
PLATAPI BOOL WINAPI PolyBezierTo(HDC dc, const POINT* points, DWORD count);
PLATAPI BOOL WINAPI Polygon(HDC dc, const POINT* points, int count);
PLATAPI BOOL WINAPI PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
PLATAPI BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
PLATAPI BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
PLATAPI BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
// FillRect is declared in plat/window.h. A brush handle may also be a
// system colour index plus 1.
PLATAPI int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
PLATAPI BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// ---- text -----------------------------------------------------------------------

PLATAPI BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
// `dx`: advances of each character in logical units (count entries).
PLATAPI BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                                UINT count, const INT* dx);
// Single lines (line feeds end a line; DT_WORDBREAK is not kept: each line
// is drawn whole); the height of the text drawn, 0 on error. A count of -1
// takes the text up to its NUL.
PLATAPI int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
PLATAPI BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
PLATAPI BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
PLATAPI int WINAPI GetTextFaceW(HDC dc, int count, LPWSTR face);

// ---- device-independent bitmaps ----------------------------------------------------

// Draws a device-independent bitmap (1, 4, 8, 24 or 32 bits, uncompressed;
// the header is checked against the rows before any pixel is read): the
// source rectangle stretched to the destination (a negative size mirrors).
// The source's y counts from the image's bottom row for a bottom-up image,
// from its top row for a top-down one, as Windows counts it. The number of
// rows drawn, 0 on error.
PLATAPI int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                                 int ySrc, int srcWidth, int srcHeight, const void* bits,
                                 const BITMAPINFO* info, UINT usage, DWORD rop);
PLATAPI int WINAPI SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc,
                                     int ySrc, UINT startScan, UINT scanLines, const void* bits,
                                     const BITMAPINFO* info, UINT usage);
PLATAPI int WINAPI SetStretchBltMode(HDC dc, int mode);
PLATAPI int WINAPI GetStretchBltMode(HDC dc);
