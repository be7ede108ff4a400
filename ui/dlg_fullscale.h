// The full-scale printing page of the margin sheet (dialog 28): margins kept
// per paper size, so that a document can be printed at full scale inside the
// paper's imageable area.
//
// Settings: 0x183 use the paper margins, 0x720 the paper whose margins are
// shown, 0x721 left, 0x722 right, 0x723 top and 0x724 bottom margin (signed
// 32-bit, tenths of a millimetre, shown in millimetres with one decimal or
// inches with two), 0x17F the print area, 0x1CF the user's margins first.
//
// Sides: index 0 left (0x721), 1 top (0x723), 2 right (0x722), 3 bottom
// (0x724). The margin store hands out and takes a paper's margins as top,
// bottom, right, left for the orientation; every read from it is turned into
// the side order and every write back into the store's order.
//
// The page keeps an `ImageableAreaInfo` in the sheet's UI data from
// WM_INITDIALOG to PSN_APPLY or PSN_RESET: the limits of a margin (those of
// the left edit's setting, for all four sides), the built-in margins, the
// device data's default margins of every paper and the working margins of
// every paper of the list, read by priority from the stores (the user's
// margins when 0x1CF says so, else the administrator's set, else the
// built-in ones). The edits show the working margins of the listed paper
// while 0x183 is on; otherwise they are read-only and show the paper's
// device-data margins, or 0 when the print area 0x17F is 1.
//
// An entry below or above the limits is refused with message 700 (limits in
// the shown unit), one that leaves no imageable area with message 727; the
// old value comes back and the focus stays. A read-only edit is a display
// only and is never checked.
//
// Apply stores the working margins of every listed paper while 0x183 is on:
// in the user's store with 0x1CF = 1, or, for the printing preferences the
// shell opened, in the administrator's set with 0x1CF = 0. After Default the
// stored margins of that kind are deleted first. The NT 4.0 build has the
// user's store only: it always stores there, clears the user's margins
// before storing all papers, and leaves 0x1CF alone.
#pragma once
#include "margins/ppmgn.h"
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define UI_FULLSCALE_ROWS 22
#define UI_FULLSCALE_DLGNO 28
// Messages: an entry outside the limits, no imageable area left, caption.
#define IDS_FLL_RANGE 700
#define IDS_FLL_NO_AREA 727
#define IDS_FLL_CAPTION 265

// The page's margin record. Margin arrays are in side order; a paper entry
// is a `PaperMargin` whose four values are in side order too.
struct ImageableAreaInfo {
  DWORD dwChanged;  // Default was pressed: Apply deletes the stored margins first
  LONG lMin[4];
  LONG lMax[4];
  LONG lDefault[4];  // the built-in margins for the orientation
  LONG lZero[4];     // shown while the print area 0x17F is 1
  WORD wDddCount;
  PaperMargin* pDddMargin;  // device-data defaults, one per paper record
  WORD wWorkCount;
  PaperMargin* pWorkMargin;  // one per paper of the list
  LPWSTR pRegBase;           // the driver's machine key (printer-info string 33)
};

extern const ControlTbl UiIdTblFullScalePrinting[UI_FULLSCALE_ROWS];

INT_PTR CALLBACK uiDlgFullScalePrinting(HWND, UINT, WPARAM, LPARAM);
// Slot 5 (PSN_APPLY) of the page: stores the margins, then the standard
// apply. 1 with the page kept (DWLP_MSGRESULT PSNRET_INVALID_NOCHANGEPAGE)
// when a store fails.
INT uiDlgFll_Apply(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);

// The record: built for the message's dialog into the UI data (1), or 0 with
// nothing left built. An orientation other than 1 or 2, a paper record that
// cannot be read or a margin setting without limits fails.
INT local_InitImageableAreaInfo(MsgInfo* msg);
void local_FreeImageableAreaInfo(UiData* uiData);
// The device data's default margins of every paper record, in side order
// for the orientation: 1, or 0.
INT local_GetDefaultMarginFromDDD(CdddHandle* cddd, WORD orientation, ImageableAreaInfo* info);
// The side index of a margin setting (0x721..0x724), -1 for others.
INT FuncIDtoSide(WORD settingId);
// Between the store's order (top, bottom, right, left) and the side order.
void uiFll_StoreToSide(const LONG* store, LONG* side);
void uiFll_SideToStore(const LONG* side, LONG* store);

// Row handlers.
INT uiImageableAreaInfo(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiFll_PaperList(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiPaperMarginUnitRadio(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiFll_MarginEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiFll_MarginSpin(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiFll_SpaceIcon(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiFll_Default(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// The unit labels 1668, 1678, 1683 and 1688 in the display unit: 1/0.
INT local_UpdateUnitAndRange(MsgInfo* msg);
// Writes the margin of the edit's side of the shown paper into the edit's
// setting: the working margin while 0x183 is 1, else 0 (print area 1) or the
// device-data default. 1, or 0 when nothing could be written.
INT local_SetPaperMarginToDevMode(MsgInfo* msg, const ControlTbl* row);
// The working margin of the edit's side of the shown paper := the edit's
// setting. 1/0.
INT local_GetMarginEditFromDevMode(MsgInfo* msg, const ControlTbl* row);
// Checks and stores the edit's entry: 0 passed (or nothing to check), 1
// refused (message shown, focus back in the edit).
INT local_MgnEdtKillFocus(MsgInfo* msg, const ControlTbl* row);
// 1 fits, -2 outside the side's limits, -1 no imageable area, 0 error.
INT local_MgnEdtCheckRange(MsgInfo* msg, INT side, LONG value);
INT local_GetMaxMinBySide(const ImageableAreaInfo* info, INT side, LONG* maximum, LONG* minimum);
// The stepped value of a spin: 1 fits, else as local_MgnEdtCheckRange.
INT local_CheckSpinImageableArea(MsgInfo* msg, INT side, LONG value);
// The side picture of an icon control for the orientation: 0 with the icon,
// 1 when none is drawn.
INT uiFll_GetSpaceIconID(MsgInfo* msg, WORD settingId, INT resId, INT* iconId);
