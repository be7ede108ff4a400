// Preview pictures of the property pages: the picture controls, display
// lists and how they are drawn, and the pictures built from single bitmaps,
// the device data and the colour settings. The layout, mixed-size and
// folded-sheet pictures are composed in ui_bmp_layout.h.
//
// Controls: each picture is a static control whose row names `uiBitmap` as
// its custom handler. At WM_INITDIALOG the handler subclasses the picture
// controls with `bmp_ControlPaintProc` (the control's old procedure is kept
// once per sheet in `UiData`); every WM_PAINT builds a display list from the
// dialog's working settings with the control's maker and draws it:
//   1105, 1761, 1762 single bitmap (first WORD of the row's parameter)
//   1110 / 1111 brightness 5788 / contrast 5789 samples (stretched)
//   1186, 1212, 1340, 1534, 1556 layout; 1527 mixed sizes; 1766 folded
//     sheet (pattern background); 3836 folded sheet (stretched, shown only
//     while 448 or 465 is not 0 or 320 is 11)
//   1187, 1310 printer with options (device-data image conditions)
//   1217 model logo; 1697 logo 5787
//   1282 brightness/contrast/saturation sample over bitmap 373 (the source
//     is loaded at page activation and freed when the page is left)
//   1285 colour-mode sample (drawn directly, opaque, with its palette)
// Icon controls 1199, 1205 (margin side) and 1508, 1531 (booklet margin)
// get their icon at activation and after every change.
//
// Display list (`DispList`): a zero-filled global array of {bitmap, x, y}
// ended by an entry whose bitmap is null; the list owns its bitmaps. Lists
// start with room for 10 entries and grow by 5.
//
// Drawing: off-screen drawing goes through a memory bitmap, cleared first,
// with every entry drawn transparently (magenta, RGB 255, 0, 255, is the
// transparent colour: a mask made from the picture is ANDed onto the
// target and the picture without its magenta pixels ORed over it). A target
// with a right-to-left layout mirrors each entry: x becomes the mirror width
// - x - bitmap width, written into the entry. Backgrounds: 0x808000 the
// pattern of bitmap 374; 0 the control's background snapshot when it has
// one; otherwise the button-face colour.
//
// Device-data pictures (logo, image conditions) are outside input: the
// header must be a 40-byte header of 1, 4, 8 or 24 bits per pixel and its
// colour table and rows must lie within the block the device data gave;
// otherwise the picture is refused with 6 and nothing is drawn.
//
// Status codes: 0 ok, 1 bad argument or nothing to show, 2 out of memory, 3 a
// setting cannot be read, 4 device-data error, 5 resource missing, 6 other
// failure (no picture for the values, GDI failure).
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define BMP_OK 0
#define BMP_BADARG 1
#define BMP_NOMEM 2
#define BMP_NOSETTING 3
#define BMP_DEVDATA 4
#define BMP_NORESOURCE 5
#define BMP_FAILED 6

// Background values of the clear step.
#define BMP_BG_SNAPSHOT 0
#define BMP_BG_PATTERN 0x808000
#define BMP_BG_BUTTONFACE 1

// Bitmap numbers of the resource file.
#define BMP_ID_LCC 373
#define BMP_ID_PATTERN 374
#define BMP_ID_LOGO 5787
#define BMP_ID_LIGHT 5788
#define BMP_ID_CONTRAST 5789

// One entry of a display list (positions in pixels of the control's client
// area).
struct DispList {
  HBITMAP hBmp;
  DWORD x;
  DWORD y;
};

// The adjustment sample's source, held in `UiData` while its page is
// active: the resource, a copy of its header and colour table, and the
// resource's own packed bitmap.
struct BmpLccSource {
  HGLOBAL hResource;
  BITMAPINFOHEADER* pInfo;
  const BITMAPINFOHEADER* pDib;
  DWORD dwDibBytes;
};

// ---- Controls -----------------------------------------------------------------------

INT uiBitmap(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param);
LRESULT CALLBACK bmp_ControlPaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks one picture to repaint: 6 when the dialog or control is missing.
INT bmp_SendWmPaintMsg(HWND dialog, INT resId);
// Takes a snapshot of the control's client area unless it has one or the
// system is older than Windows XP: 0, or 6.
INT bmp_SaveInitBmp(HWND control, DWORD reErase, DWORD eraseDone);
// Clears the rectangle of `dc` by the background value (see above); the
// snapshot is the one of `control` (may be null). 1 done, 0 on a GDI failure.
INT bmp_ClearWindow(HINSTANCE resource, HWND control, HDC dc, const RECT* rect, DWORD background);

// ---- Drawing ------------------------------------------------------------------------

// Draw a list over the control's whole client area: 1 bad argument, 6
// failure, 0 ok.
INT bmp_DrawLayer(HINSTANCE resource, HWND control, DispList* list, HPALETTE palette, INT offScreen,
                  INT clear, DWORD background);
INT bmp_DrawStretchedLayer(HINSTANCE resource, HWND control, DispList* list, HPALETTE palette, INT offScreen,
                           INT clear, DWORD background);
// The same on a device context and rectangle {left, top, right, bottom}; the
// control (may be null) supplies the background snapshot. The stretched
// form copies unscaled when the destination is smaller than the first
// entry's bitmap, else it stretches that bitmap's area over it.
INT bmp_DrawLayerOnSpecifiedDC(HINSTANCE resource, HWND control, HDC dc, const RECT* rect, DispList* list,
                               HPALETTE palette, INT offScreen, INT clear, DWORD background);
INT bmp_DrawStretchedLayerOnSpecifiedDC(HINSTANCE resource, HWND control, HDC dc, const RECT* rect,
                                        DispList* list, HPALETTE palette, INT offScreen, INT clear,
                                        DWORD background);
// One entry, mirrored first when `mirrorWidth` is not 0: 1 ok, 0 on a GDI
// failure.
INT bmp_DrawParts(HINSTANCE resource, HDC dc, DispList* entry, HPALETTE palette, INT transparent,
                  INT mirrorWidth);
// The mask of a picture selected into `source`: white where it is magenta,
// another colour elsewhere (black elsewhere after bmp_ChangeToMonochrome).
// Null on failure.
HBITMAP bmp_DrawMask(HDC dc, HDC source, INT width, INT height);
// 1 when the display's bitmaps have 16 or 32 bits per pixel.
INT bmp_IsSpecialBitCount(void);
// Every pixel that is not white becomes black: 1, or 0 on failure.
INT bmp_ChangeToMonochrome(HDC dc, HBITMAP bitmap);

// ---- Display lists -------------------------------------------------------------------

// A new empty list (room for 10 entries), or null.
DispList* bmp_NewDispList(void);
// Appends a bitmap (the list takes it): 0, or 2 out of memory.
INT bmp_AppendDispList(DispList** list, HBITMAP bitmap, DWORD x, DWORD y);
// Appends a packed device-independent bitmap of `bytes` bytes from the
// device data: 0; 2 out of memory; 5 the bitmap cannot be made; 6 the
// picture is refused (see above). The bitmap is made for the screen; the
// NT 4.0 build makes it for `dc`, the context the list is drawn on, when
// one is given.
INT AddDispList(DispList** list, const BYTE* dib, DWORD bytes, DWORD x, DWORD y, HDC dc);
// Deletes every bitmap and frees the list: 1 for null, else 0.
INT bmp_FreeBitmap(DispList* list);

// ---- Layer makers ---------------------------------------------------------------------
// Each fills *list (null on failure) and answers a status.

INT bmp_MakeLayerLogo(HINSTANCE resource, INT bitmapId, DispList** list);
INT bmp_MakeLayerLight(HINSTANCE resource, INT bitmapId, DispList** list);
INT bmp_MakeLayerCntrast(HINSTANCE resource, INT bitmapId, DispList** list);
// The device data's logo; the NT 4.0 build makes its bitmap for the logo
// control's context.
INT local_MakeLayerModelLogo(HWND dialog, DispList** list);
INT local_MakeLayerSingleBmp(HINSTANCE resource, HWND dialog, INT resId, DispList** list);
INT bmp_MakeLayerGraphics(HINSTANCE resource, HWND control, LPVOID devmode, LPVOID printerData,
                          DispList** list, HPALETTE* palette);
INT bmp_MakeLayerLCC(HWND dialog, HWND control, LPVOID devmode, LPVOID printerData, DispList** list,
                     HPALETTE* palette);
// The printer with its options; `dc` is the context it is drawn on.
INT bmp_MakeLayerHardware(HWND dialog, INT resId, LPVOID devmode, LPVOID printerData, HDC dc,
                          DispList** list);

// Colour-mode sample steps.
struct BmpSearchRow {
  DWORD dwKey;
  INT iBitmap;  // -3 ends a table
};
// The bitmap of the key, or -1 (no match: status 6).
INT local_SearchBmpTbl(const BmpSearchRow* table, DWORD key);
INT local_SearchGrayTbl(DWORD quality);
INT local_SearchColorTbl(DWORD quality, DWORD matching, DWORD type);
INT local_SearchAutoTbl(DWORD quality, DWORD matching, DWORD type);
// The bitmap number for the colour settings 270, 271, 293, 390, or -1.
INT bmp_GetGraphicsBitmapId(DWORD colourMode, DWORD quality, DWORD matching, DWORD type);
// A bitmap resource as a packed device-independent bitmap (no copy) and
// its size; null when missing.
const BITMAPINFOHEADER* LoadBitmapResource(HINSTANCE resource, INT bitmapId, HGLOBAL* handle, DWORD* bytes);
void UnloadBitmapResource(HGLOBAL handle);
// A logical palette of the header's colour table (version 0x300); null on
// failure.
HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* info);
// The bits converted to a bitmap compatible with the control's DC, with the
// palette selected and realised; null on failure.
HBITMAP ConvertDIBToDDB(HWND control, const BITMAPINFOHEADER* info, const void* bits, HPALETTE palette);
// 0; 5 resource missing, 2 palette failure, 6 conversion failure.
INT MakeDDBandPalette(HINSTANCE resource, HWND control, INT bitmapId, HBITMAP* bitmap, HPALETTE* palette);

// ---- Brightness/contrast/saturation sample ---------------------------------------------

// Loads the source of the dialog's sheet: 0; 2 no memory; 5 missing.
INT bmp_InitLCC(HINSTANCE resource, HWND dialog);
// Frees it: 1 when one was held, else 0.
INT bmp_EndLCC(HWND dialog);
// The same for a sheet's data (the sheet's end frees what a page left).
INT bmp_FreeLccSource(UiData* uiData);
// The three adjustments of an object kind (0 text, 1 graphics, 2 image, 3
// all), the colour mode and quality: 0, 3 unreadable, 6 bad kind.
INT GetLCCValue(LPVOID devmode, LPVOID printerData, INT kind, SHORT values[3], DWORD* colourMode,
                DWORD* quality);
// Writes the adjusted colours of indexes first..last of the source table
// into the copy: 0, or 3/6 as GetLCCValue.
INT LCC_Conv(LPVOID devmode, LPVOID printerData, INT kind, const RGBQUAD* source, RGBQUAD* target, INT first,
             INT last);
// The whole colour table of the copy by the settings (1314 per object).
INT ChangeInfoHeaderLCC(LPVOID devmode, LPVOID printerData, const BITMAPINFOHEADER* source,
                        BITMAPINFOHEADER* target);

// ---- Printer with options ---------------------------------------------------------------

// Whether a condition entry on `settingId` takes part for the control.
INT CheckOptionFuncID(INT resId, WORD settingId, DWORD printerFlags);
// 1 holds, 0 does not, -1 the setting cannot be read.
INT CheckCondition(LPVOID devmode, LPVOID printerData, BYTE compareKind, WORD settingId, WORD valueType,
                   const void* value, DWORD valueSize);

// ---- Margin and booklet icons ------------------------------------------------------------

// 0 ok, 1 no icon for the values, 3 setting not readable, 5 icon missing.
INT bmp_DrawMarginIcon(HINSTANCE resource, HWND dialog, LPVOID devmode, INT resId);
// The icon for a margin side and image-rotation kind, 0 for a side not in
// the table.
INT GetIconID(INT resId, DWORD side, DWORD kind);
INT GetBookletIconID(INT resId, DWORD margin, DWORD direction);
