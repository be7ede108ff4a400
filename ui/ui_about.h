// The About dialog (dialog number 8, template 510): the model's logo (1217),
// a title text (1761, string 491), a button that opens the web address of
// the device data (1353), and two text blocks the dialog paints itself.
//
// - Product block (in the rectangle of placeholder 1215): printer
//   information item 41 of the device data, split at its first line feed
//   into at most two lines; bold, 18 points.
// - Version block (placeholder 1213): item 34 with the driver's version text
//   ("%s %s"), string 444, an empty line, and item 35 split at its first
//   line feed; 9 points. A missing item 34 moves the other lines up; any
//   other missing line keeps its place empty.
// - Version text: string 490 formatted with 2, 4, 3, 7 and the build: the
//   low 16 bits of the primary device-data file's packed version when that
//   is 2.4.x, otherwise the whole packed number, 0 without device data.
// - Fonts start from `lfDefaultFont` (Arial, 400); resource strings may set
//   the face (5182 product, 5185 version), the height in points (5183,
//   5186), the line step in points (5187, 5184) and the character set (1790,
//   not 128). The dialog's own character set is taken unless it is one of
//   the East Asian sets 128, 129, 134, 136.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define IDD_ABOUT 510
#define IDS_ABOUT_BUILD_NOTE 444
#define IDS_ABOUT_BUILD_NOTE_NT4 384  // the NT 4.0 build's second version line
#define IDS_ABOUT_VERSION 490
#define IDS_ABOUT_TITLE 491
#define IDS_ABOUT_CHARSET 1790
#define IDS_ABOUT_PRODUCT_FACE 5182
#define IDS_ABOUT_PRODUCT_HEIGHT 5183
#define IDS_ABOUT_VERSION_STEP 5184
#define IDS_ABOUT_VERSION_FACE 5185
#define IDS_ABOUT_VERSION_HEIGHT 5186
#define IDS_ABOUT_PRODUCT_STEP 5187
#define ABOUT_ID_TITLE 1761
#define ABOUT_ID_URL 1353
#define ABOUT_ID_LOGO 1217
#define ABOUT_ID_PRODUCT 1215
#define ABOUT_ID_VERSION 1213
// Printer-information items of the device data.
#define ABOUT_ITEM_VERSION 34
#define ABOUT_ITEM_VERSION2 35
#define ABOUT_ITEM_PRODUCT 41
// Lines of the blocks.
#define ABOUT_PRODUCT_LINES 2
#define ABOUT_VERSION_LINES 7

extern const ControlTbl UiIdTblVersion[3];
extern const DWORD UiHelpIdsVersion[];
extern const LOGFONTW lfDefaultFont;

INT_PTR CALLBACK uiDlgVersion(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_PAINT of the dialog: both blocks. 1.
INT uiDlgVersion_PaintDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                             UiDspPrpInfo* info);
// Row 1761: its text at activation. Always 0.
INT uiDspVer_Special(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID param);

// Steps. Lines are GlobalAlloc'd strings (GlobalFree), null when missing.
INT local_SetTitle(HWND dialog, INT resId, INT stringId);
INT local_setFontInfoforProduct(HWND dialog, HDC dc, LOGFONTW* font, INT* step);
INT local_setFontInfoforVersion(HWND dialog, HDC dc, LOGFONTW* font, INT* step);
// The resource overrides of a block's face, height and step (the ids) and
// the character set of string 1790: 1.
INT local_setFontInfoCommon(HINSTANCE resource, HDC dc, LOGFONTW* font, INT* step, INT faceId, INT heightId,
                            INT stepId);
// The dialog font's character set unless it is an East Asian one: 1.
INT local_replaceCharSet(HWND dialog, LOGFONTW* font);
INT local_setProductString(HWND dialog, LPWSTR lines[ABOUT_PRODUCT_LINES]);
INT local_setVersionString(HWND dialog, LPWSTR lines[ABOUT_VERSION_LINES]);
// The build number shown for a packed version (major << 24 | minor << 16 |
// build).
DWORD local_setVersionNum(DWORD packedVersion);
// Cuts the text at its first line feed; the rest becomes *second (null when
// there is no line feed). 1 when split.
INT local_devideString(LPWSTR text, LPWSTR* second);
// A control's rectangle in the dialog's client coordinates: 1, or 0.
INT local_setResourcePos(HWND dialog, INT resId, RECT* rect);
// Draws a block line by line from the rectangle's top, `step` apart; frees
// the lines. 1.
INT local_drawText(HDC dc, const LOGFONTW* font, INT step, RECT rect, LPWSTR* lines, INT count);
