// Stamps, watermarks and header/footer texts drawn on the application's own
// device context at the end of each page and of the document.
//
// The graphics DLL decides what is due and the printer-interface DLL draws it
// with ordinary GDI calls, so that the drawing travels through the spooler
// like the application's. Private escapes to the graphics DLL frame the
// drawing:
//   0x5001 page information (4 bytes in: 1 at the document end; 44 out),
//   0x5002 the job's DEVMODE (whole 5396 bytes out),
//   0x5003 stamp mode on/off, 0x5008 header mode on/off (4 bytes in),
//   0x5004 page offset (two LONGs): where the next copy of a stamp lies,
//   0x5006 the header/footer block (768 bytes out).
//
// - At a page end a stamp due on the page and a stamp due on the sheet are
//   drawn on the page. At the document end a stamp due on the sheet and the
//   header/footer are drawn on one extra page that this module starts and
//   ends. While that drawing runs, the page-end call of the extra page draws
//   nothing (the page is the sheet's stamp page, not an application page).
// - A text stamp: the stamp font (its height and width in points become
//   device pixels at the job's resolution), an optional frame (1 rectangle,
//   2 circle) of the text colour, placed by the watermark placement (rotation
//   by the font's escapement, alignment by the position code, 0 tiling it).
//   Tiled copies are each preceded by the page offset of their tile, and the
//   text is then drawn where the first copy lies.
// - A bitmap stamp: the bitmap file (read by the checked reader, ui_dib.h)
//   drawn at its natural size times scale / 1000 at the job's resolution
//   (0 pixels per metre count as 3780), SRCAND when transparent, else
//   SRCCOPY; aligned once, or tiled with a page offset before each tile. A
//   destination of 0 pixels draws nothing; one beyond the 32-bit range is
//   refused.
// - The header/footer: the six parts (user name, owner name, document name,
//   page number by string 5145, date, time) each at its position code; parts
//   sharing a position are joined with " : " into one text.
//
// Results: 1 done (or nothing to draw), -1 failure.
#pragma once
#include "core/escrec.h"
#include "plat/win.h"
#include "watermark/watermark.h"

#define IDS_HF_PAGE_NUMBER 5145
// A header/footer part that is not printed.
#define HF_PART_ABSENT ((SHORT)-1)

// The drawing at ENDPAGE (docEnd 0) and ENDDOC (docEnd 1): 1, or the result
// of the last drawing step.
INT stampCheckAndCall(HDC dc, INT docEnd);
// The stamp of the DEVMODE (whole 5396 bytes): 1 when there is none.
INT __PrintStamp(HDC dc, LPVOID devmode, const StampPageInfo* info);
// The header/footer texts.
INT __HeaderFooter(HDC dc, LPVOID devmode, const StampPageInfo* info);
// One text stamp; `font` in points, `position` a position code, `area` 1 for
// the document form's area, 0 for the output form's.
INT PrintWaterMark(HDC dc, const StampPageInfo* info, LONG resolution, WORD position, const LOGFONTW* font,
                   LPCWSTR text, COLORREF colour, INT frameKind, INT area);
// One bitmap stamp.
INT PrintBitmapWaterMark(HDC dc, const StampPageInfo* info, LONG resolution, WORD position, LPCWSTR path,
                         INT transparent, LONG scale, INT area);

// Width and height of the area (the absolute differences of its edges): 1,
// or 0 for a null argument.
INT GetImageableSize(const StampPageInfo* info, INT area, FLOAT* width, FLOAT* height);
// The font in device pixels: height -MulDiv(points, resolution, 72), width
// MulDiv(points, resolution, 72), the rest copied.
void stpMakeLOGFONT(const LOGFONTW* points, LONG resolution, LOGFONTW* out);
// The text's DT_CALCRECT box with the selected font; italic text grows by
// the height x 0.2679492. Always 1.
INT GetTextBBoxSize(HDC dc, LPCWSTR text, INT italic, FLOAT* width, FLOAT* height);
// The solid frame pen: width = font height in pixels x 0.07 for a bold font
// (weight 700), else x 0.06. Null on failure.
HPEN MakeFramePen(COLORREF colour, LONG fontHeight, LONG weight, INT* penWidth);
// The frame box around a text box: kind 1 (text x 1.2 + pen) each way,
// kind 2 a square of the text's diagonal + 2 x pen. 1, or 0 for another kind.
INT GetFrameBBoxSize(INT kind, FLOAT textWidth, FLOAT textHeight, INT penWidth, WmlSize* frame);
// The frame of copy `index` on the page, moved by -offset: kind 1 the four
// corners inset by half the pen, rotated by the placement; kind 2 the circle's
// bounding box in points[0] (left, top) and points[1] (right, bottom). 1, or 0
// when the placement has no such copy or the kind is unknown.
INT GetFramePoint(INT kind, const WmlSize* frame, INT penWidth, const WmlContext* context, INT index,
                  POINT offset, POINT points[4]);
// Draws the frame with the selected pen and brush: TRUE when drawn.
BOOL DrawFrame(HDC dc, INT kind, const POINT points[4]);
