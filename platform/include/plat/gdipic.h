// Bitmaps and blits of the desktop's drawing, pictures from resources and
// files, icons, and right-to-left contexts.
//
// Drawing model of the stand-in:
//
// - Every window and every bitmap is a surface of 32-bit pixels; a
//   monochrome bitmap (CreateBitmap with 1 bit per pixel, or a compatible
//   bitmap of a memory context still holding its 1 x 1 stock bitmap) keeps
//   only black and white. GetDC of a window gives a display context onto a
//   surface of the window's client size (onto the window's place in the
//   picture while plat_WriteWindowPicture draws it); GetDC(null) is the
//   screen, which draws nothing. CreateCompatibleDC makes a memory context
//   that draws into the bitmap selected into it. Printer contexts keep their
//   own route into the graphics DLL (plat/printdc.h); a blit from a memory
//   context to a printer hands the source over as a 32-bit bitmap.
// - Pens, brushes (solid, hatched, pattern, null), fonts, regions and the
//   context state are those of plat/gdiobj.h. Shapes fill pixel centres by
//   the fill mode and one-pixel pens draw without their last point; wider
//   pens draw round-ended bands. Mixes (SetROP2) and raster operations
//   apply to whole rows.
// - Colours with 0x01000000 name an entry of the selected palette; colours
//   with 0x02000000 take the selected palette's nearest entry (the colour
//   itself without a palette).
// - Blits: any ternary raster operation; SRCCOPY, SRCAND, SRCPAINT,
//   SRCINVERT, NOTSRCCOPY, PATCOPY and DSTINVERT run as whole-row loops. A
//   monochrome source on a colour target draws 0 bits in the target's text
//   colour and 1 bits in its background colour; a colour source on a
//   monochrome target gives white where the source is the source context's
//   background colour, black elsewhere. Stretching takes the nearest pixel;
//   a negative width or height mirrors.
// - CreateDIBitmap and CreateCompatibleBitmap make bitmaps that suit their
//   context: monochrome ones for a memory context still holding a
//   monochrome bitmap, colour ones otherwise.
// - Device-independent bitmaps (CreateDIBitmap, StretchDIBits, GetDIBits,
//   SetDIBits, CreateDIBSection, bitmap files and resources) are checked
//   before any pixel is read: width and height of 1 to 65535 and at most 16M
//   pixels, one plane, 1, 4, 8, 16, 24 or 32 bits, BI_RGB (BI_BITFIELDS for
//   16 and 32 bits), a colour count within the depth, whole rows computed in
//   64 bits and, where the size is known, within the bytes given. GetDIBits
//   writes 1, 4, 8, 24 or 32 bits; the colour table of 4- and 8-bit copies
//   is fixed: the sixteen standard colours (0 black, 15 white), then a 6 x 6
//   x 6 cube and a grey ramp; each pixel takes the nearest entry.
// - A DIB section's bits are the picture: drawing into it writes them, and
//   what the caller writes into them is read at the next use.
// - SetLayout(LAYOUT_RTL) mirrors x: a logical x becomes the device width
//   minus x, so rectangles and blits land mirrored (and blitted pictures
//   turn round).
#pragma once
#include "plat/gdiobj.h"
#include "plat/types.h"

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

#define LAYOUT_RTL 0x00000001
#define LAYOUT_BITMAPORIENTATIONPRESERVED 0x00000008

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define LR_DEFAULTCOLOR 0x0000
#define LR_LOADFROMFILE 0x0010
#define LR_DEFAULTSIZE 0x0040
#define LR_SHARED 0x8000

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003

// A memory context of the display's format holding a 1 x 1 monochrome
// bitmap; null for an unknown context.
PLATAPI HDC WINAPI CreateCompatibleDC(HDC dc);
// A bitmap of the context's format (monochrome for a memory context that
// holds its stock bitmap), black.
PLATAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
// One plane of 1 (rows of whole 16-bit words) or 32 bits per pixel.
PLATAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap whose pixels are device-independent bits the caller may read
// and write (`*bits`); sections of files are not kept (`section` must be
// null).
PLATAPI HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                        HANDLE section, DWORD offset);
PLATAPI BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                           DWORD rop);
PLATAPI BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                               int srcWidth, int srcHeight, DWORD rop);
// Rows of a bitmap as device-independent bits (DIB_RGB_COLORS); with a
// bit count of 0 in the header only the header is filled. The rows copied.
PLATAPI int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                             UINT usage);
PLATAPI int WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT usage);
PLATAPI DWORD WINAPI SetLayout(HDC dc, DWORD layout);
PLATAPI DWORD WINAPI GetLayout(HDC dc);

// Pictures of a module's resources by number (or "#number"): bitmaps
// (RT_BITMAP) and icons (RT_ICON). Icons of LoadIconW, or of LoadImageW
// with LR_SHARED, are shared: the same handle for the same module and
// number, which DestroyIcon leaves alive. LoadImageW with LR_LOADFROMFILE
// reads a bitmap file (at most 64 MB) by its Windows path.
PLATAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);
PLATAPI HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
PLATAPI HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// The mask ANDed, then the colours XORed, stretched to cx x cy (0: the
// icon's size); a brush fills the rectangle first.
PLATAPI BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush,
                               UINT flags);
PLATAPI BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
