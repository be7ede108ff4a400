// The print-position page of the margin sheet (dialog 29): the position of
// the image on the sheet (0x17E) with two pictures that follow the image
// rotation (0x1B5), and the horizontal and vertical shifts (0x1CC, 0x1CD,
// signed, one decimal, millimetres or inches) that are shown only while
// adjusting the print position (0x1CB) is on.
#pragma once
#include "plat/win.h"
#include "ui_records.h"

#define UI_PRINTPOS_ROWS 18

extern const ControlTbl UiIdTblPrintPosition[UI_PRINTPOS_ROWS];

INT_PTR CALLBACK uiDlgPrintPosition(HWND, UINT, WPARAM, LPARAM);

// Row -3: on a display update that changed 0x1CB, otherwise on PSN_SETACTIVE,
// shows and enables the shift controls when 0x1CB is 1, else disables and
// hides them. Always 0: a row without control never keeps the page when it
// is left or applied.
INT uiPrintPositionShowChange(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
// The position pictures 1645 and 1646.
INT uiPrp_PrintPositionIcon(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
// The picture of the control for the current position and rotation: 0 with
// the icon number, 1 when none is drawn (also for a position beyond the
// items the device offers for 0x17E, at most five).
INT uiPrp_GetPrpIconID(MsgInfo* msg, WORD settingId, INT resId, INT* iconId);
