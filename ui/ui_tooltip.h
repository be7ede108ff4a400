// Paper-tray tooltips of the printer picture (control 1187): hovering over a
// tray shows the paper size and orientation set for it. One record per sheet
// (`TrayToolTip`, held in the `UiData`): the tooltip window, the mask of the
// trays the device data has, and one text slot per tray row. The Paper page
// creates the record and its tools, the Output page refreshes rectangles and
// texts at each activation, and the sheet frees the record at its end
// (`uiFreeToolTip`).
//
// - Which trays: a row of `TrayToolTip_TrayInfo` takes part when the device
//   data has a tray record of its bin. A device data without tray records
//   makes no tooltips at all.
// - Rectangles: a tray whose installed setting is 0 gets an empty rectangle
//   (its tool stays, showing nothing); an installed tray gets the two corner
//   points of the size record its position setting's first option item
//   names, offset by the top-left corner of control 1187.
// - Texts: the manual feed (bin 4) shows the paper-source choice of value 4;
//   other trays show "<paper size> <orientation>" when the tray takes the
//   paper in the way set, else the first choice of the tray's paper-size
//   setting (`local_TrayAblePaperOrient`). Texts are cut to their
//   128-character slot.
// - The four `uiTltp_` wrappers serve other tooltips too (the favourites
//   combo of the Paper page).
//
// Failures are not shown; a failed refresh leaves the rows after it as they
// were. The record holds a window handle, so it is wider than its 3080-byte
// 32-bit form on a 64-bit host; it is never stored.
#pragma once
#include <cstddef>

#include "plat/win.h"
#include "ui_data.h"

#define TRAYTOOLTIP_SLOTS 12
#define TRAYTOOLTIP_SLOT_CHARS 128
// The printer picture the tools lie on.
#define TRAYTOOLTIP_PICTURE_ID 1187

struct TrayToolTip {
  HWND hToolTip;
  DWORD dwTray;  // installed-tray mask
  WCHAR szText[TRAYTOOLTIP_SLOTS][TRAYTOOLTIP_SLOT_CHARS];
};

struct TrayToolTipTrayInfo {
  DWORD dwBin;  // the tool's identifier
  DWORD dwTrayBit;
  WORD wPosDdmId;
  WORD wInstallDdmId;
  DWORD dwTextOffset;  // of the row's text slot in `TrayToolTip`
};
static_assert(sizeof(TrayToolTipTrayInfo) == 16);
// Ended by a row of zeros.
extern const TrayToolTipTrayInfo TrayToolTip_TrayInfo[12];

// The installed-tray mask of the device data's tray records: 1, or 0 when
// there are none or one cannot be read.
INT local_SetdwTray(CdddHandle* cddd, DWORD* mask);

INT uiCreateToolTip(HWND dialog);
INT uiAddtooltoToolTip(HWND dialog);
INT uiSettooltoToolTip(MsgInfo* msg, HWND dialog);

// Display mode of a tray's tip: 1 the paper-size setting's first choice, 2
// and 3 the paper size and orientation set; 0 when it cannot be decided.
INT local_TrayAblePaperOrient(MsgInfo* msg, WORD bin, WORD paperSize, WORD orientation);

HWND uiTltp_InitToolTip(HWND owner, INT maxTipWidth);
INT uiTltp_AddTool(HWND owner, HWND toolTip, UINT_PTR id, UINT flags, LPWSTR text);
INT uiTltp_UpdateText(HWND owner, HWND toolTip, UINT_PTR id, UINT flags, LPWSTR text);
INT uiTltp_NewToolRect(HWND owner, HWND toolTip, UINT_PTR id, UINT flags, LONG left, LONG top, LONG right,
                       LONG bottom);
