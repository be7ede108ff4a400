// The stamp preview: a small sheet of paper with the current stamp on it,
// drawn by a replacement window procedure of the picture controls 1451
// (Stamp page), 1453 (text-stamp editor) and 1470 (bitmap-stamp editor) from
// the stamp settings of the dialog's working settings.
//
// Geometry: the paper picture (bitmap 530 portrait, 529 landscape) is
// centred in the control from the control's and the picture's sizes; the
// paper area starts 2 pixels inside the picture and is the picture less 4
// pixels each way (106 x 151 portrait). Stamp coordinates count from that
// origin, and all drawing is clipped to the paper.
//
// Palette: 16 entries, 0-6 the predefined stamp colours, 7 the stamp's own
// colour (301), 8-15 their light variants (128 + c / 2 per channel); in grey
// mode every entry is grey ((R + B) x 85 + G x 86) / 256. The drawing colour
// is entry 7, or entry 15 with transparency (1287), palette-relative. Each
// palette build sets `bColorMode` (ui_dib.h) to whether the pages show grey
// settings, so that a stamp bitmap is read grey with them.
//
// Text stamp: the stamp font (face 305) scaled from the printer resolution
// (20) to the preview, its frame (302: 1 rectangle, 2 circle) around it,
// placed by the watermark placement at the position (303) or tiled over the
// paper (1288). A resolution below 1 draws no text (the empty paper shows).
//
// Bitmap stamp (path 1857, not while the focus is in the path edit 1474):
// the file is read by the checked reader and drawn at its size times the
// scale (1856, tenths of a percent) on a paper 210 mm (portrait) or 297 mm
// (landscape) wide, at one of nine positions or tiled. A copy narrower or
// lower than one preview pixel is not drawn. A file that cannot be read
// shows the empty paper.
//
// The NT 4.0 build keeps no snapshot of the page's background under 1451:
// erasing the control is left to its own procedure.
//
// Every paint draws into a memory bitmap that is copied to the control once;
// a failing step leaves the control's previous picture.
#pragma once
#include "plat/win.h"
#include "ui_bmp.h"
#include "ui_data.h"
#include "ui_records.h"
#include "watermark/watermark.h"

#define STAMP_PV_PAGE 1451
#define STAMP_PV_TEXT 1453
#define STAMP_PV_BITMAP 1470
#define STAMP_PV_PATH_EDIT 1474
#define STAMP_PV_PORTRAIT 530
#define STAMP_PV_LANDSCAPE 529
// Pixels between the picture's corner and the paper.
#define STAMP_PV_BORDER 2

// The stamp file being drawn.
extern WCHAR szFileName[MAX_PATH];

// Custom handler of rows 1451, 1453 and 1470: subclasses the control at
// WM_INITDIALOG, repaints it at activation and display updates, and repaints
// 1470 at the dialog's WM_PAINT. Always 0.
INT uiStampPreview(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                   LPVOID param);
LRESULT CALLBACK uiStampDraw(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The stamp palette and drawing colour: 1, or 0 (a setting missing, too many
// predefined colours, no palette).
INT uiStamp_GetColorPalette(LPVOID devmode, UiData* uiData, COLORREF* colour, HPALETTE* palette);
// The paper picture of the orientation centred in `client`: a one-entry
// display list (ui_bmp.h). 1, or 0 when the bitmap does not load.
INT uiStamp_MakeBitmapList(HINSTANCE resource, SHORT orientation, const RECT* client, DispList** list);
// Clears `rect` by the background value (ui_bmp.h) and draws the paper into
// `dc`; the paper's size and origin in `dc`. 1, or 0 on failure.
INT uiStamp_DrawPaper(HINSTANCE resource, HWND window, HDC dc, const RECT* rect, SHORT orientation,
                      SIZE* paper, POINT* origin, DWORD background);
// The preview font and frame pen of the text stamp in the drawing colour:
// 1; 0 for a setting of the wrong type; -1 for a resolution below 1.
INT uiStamp_GetLogFontAndLogPen(HWND dialog, LPVOID devmode, LPVOID printerData, COLORREF colour,
                                LOGFONTW* font, LOGPEN* pen);
// The size of a stamp text in the selected font: its DT_CALCRECT box, an
// italic text widened by its height times tan 15 degrees. 1, or 0 for a
// null DC or text. (The NT 4.0 build's measure; the 2000/XP build
// shares the document-event stamp's, which keeps the same rule.)
INT uiStamp_GetTextBBox(HDC dc, LPCWSTR text, INT italic, FLOAT* width, FLOAT* height);
// The frame box around the text: 1, or 0 for a frame type other than 1, 2.
INT uiStamp_GetFrameBBox(INT frameType, FLOAT textWidth, FLOAT textHeight, INT penWidth, WmlSize* frame);
// The frame of copy `index` moved by the paper origin: the four corners
// (type 1) or the ellipse's box in points 0 and 1 (type 2). 1, or 0.
INT uiStamp_GetFrameVertex(INT frameType, const WmlSize* frame, INT penWidth, const WmlContext* placement,
                           INT index, POINT origin, POINT points[4]);
// Draws the frame with the selected pen and no fill: 1, or 0.
INT uiStamp_DrawFrame(HDC dc, INT frameType, const POINT points[4]);
