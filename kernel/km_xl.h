// The kernel build's PCL XL writer: the shared writer of render/xl under the
// kernel row of its policy table, reached through PDEV-first names.
//
// Every byte goes into the PDEV's output buffer (`pswrite`); a failed write
// marks the PDEV there, and the writer answers -1 from then on. Reals arrive
// as FLOATOBJs and enter the stream as the 32-bit floats `FLOATOBJ_GetFloat`
// gives. Only the ROP, the miter limit and the font state are compared with
// the cache; every other state call is written, SetColorSpace with the
// object kind (attribute 254) that the spooler-side processor reads and
// removes, RGB colours blue first, and xl_setcoordinate starts with a
// SetPageRotation of the page's paper direction. The writer is made on the
// first call for a PDEV and its cache is made unknown by xl_initcgs (and
// init_cgs, which every page start calls).
#pragma once
#include "km_pdev.h"
#include "xl_ops.h"

// The PDEV's writer (made on first use).
XlWriter* km_xlwriter(PDEV* pdev);

// Primitive writers: one byte, 2 and 4 little-endian bytes, the float of a
// FLOATOBJ, a block.
int xlputubyte(PDEV* pdev, DWORD value);
int xlputuint16(PDEV* pdev, DWORD value);
int xlputuint32(PDEV* pdev, DWORD value);
int xlputreal32(PDEV* pdev, FLOATOBJ value);
int xlputbulkdata(PDEV* pdev, DWORD size, const void* bytes);
int xl_data_real32(PDEV* pdev, FLOATOBJ value);
int xl_data_real32_xy(PDEV* pdev, FLOATOBJ x, FLOATOBJ y);

// Colour: the object kind is 0 graphics, 1 text, 2 image. Palettes are
// rounded up to 6, 48 or 768 bytes (RGB) or 2, 16 or 256 (grey) with zeros;
// a larger one fails without writing.
int xl_setcolorspace_simple(PDEV* pdev, INT kind, INT space);
int xl_setcolorspace_palette(PDEV* pdev, INT kind, INT space, INT depth, INT size, const BYTE* palette);
int xl_setbrushsource_null(PDEV* pdev);
int xl_setbrushsource_gray(PDEV* pdev, INT level);
int xl_setbrushsource_rgb(PDEV* pdev, INT red, INT green, INT blue);
int xl_setpensource_null(PDEV* pdev);
int xl_setpensource_rgb(PDEV* pdev, INT red, INT green, INT blue);

int xl_setmiterlimit(PDEV* pdev, WORD limit);
int xl_setmiterlimit_r32(PDEV* pdev, FLOATOBJ limit);
int xl_setrop(PDEV* pdev, INT rop);

int xl_setclipreplace(PDEV* pdev, INT region);
int xl_setcliprectangle(PDEV* pdev, INT region, LONG left, LONG top, LONG right, LONG bottom);
int xl_setcliptopage(PDEV* pdev);
int xl_setclipmode(PDEV* pdev, INT mode);

// The page coordinate system of the matrix (a, b, c, d, dx, dy).
int xl_setcoordinate(PDEV* pdev, FLOATOBJ a, FLOATOBJ b, FLOATOBJ c, FLOATOBJ d, FLOATOBJ dx, FLOATOBJ dy);
int xl_set_convctm(PDEV* pdev, const convctm* record);
int xl_restore_convctm(PDEV* pdev, const convctm* record);
int xl_setpagedefaultctm(PDEV* pdev);
int xl_setpageorigin(PDEV* pdev, LONG x, LONG y);
int xl_setpagerotation(PDEV* pdev, LONG degrees);
int xl_setpagescale(PDEV* pdev, FLOATOBJ x, FLOATOBJ y);
int xl_check_range(PDEV* pdev, DWORD count, XlPoint* points, convctm* record);
int xl_linepath_multi_nt(PDEV* pdev, DWORD count, const XlPoint* points, LONG curX, LONG curY);
int xl_bezierpath_multi_nt(PDEV* pdev, DWORD count, const XlPoint* points, LONG curX, LONG curY);

int xl_SetFont(PDEV* pdev, DWORD nameLength, const CHAR* name, FLOATOBJ size, INT symbolSet);
int xl_SetCharAngle(PDEV* pdev, INT angle);
int xl_SetCharScale(PDEV* pdev, FLOATOBJ x, FLOATOBJ y);
int xl_SetCharShear(PDEV* pdev, FLOATOBJ x, FLOATOBJ y);
int xl_SetCharBoldValue(PDEV* pdev, FLOATOBJ value);
int xl_SetCharAttributes(PDEV* pdev, INT attributes);
