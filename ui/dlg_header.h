// The header-print dialog (dialog 25, template 536), opened from the Stamp
// page's header button on a copy of the working settings; OK hands every
// value back to the page.
//
// - Six header and footer items (user name, owner name, document name, page
//   number, date, time): each has a print flag (settings 0x510 .. 0x515) and
//   a position (0x15F .. 0x164, the six radios: top and bottom, left, centre
//   and right). The item list shows one line per item the constraints leave
//   visible and enabled: "item TAB printed TAB position" (the position only
//   while the item is printed, columns at 70 and 100 dialog units); a double
//   click switches the item's print flag. The check box and the radios show
//   the item selected in the list.
// - The font: colour (0x175), face (0x166, the installed fonts the Stamp page
//   offers), size (0x167), bold (0x168) and italic (0x169), with the whole
//   font record (0x165). A new face, or Default, writes the resolved font's
//   remaining fields; a face that starts no offered font's name when the
//   dialog opens is replaced the same way.
// - Lock: in a document sheet the header print limit of the printer (0x1412)
//   set to 1 disables every control but the item list (whose double click is
//   then ignored). An administrator (one who may write under
//   HKEY_LOCAL_MACHINE\SOFTWARE) is exempt in the printing preferences the
//   shell opens; the NT 4.0 build cannot tell the opener and exempts the
//   administrator in the sheet of the user's default settings instead. The
//   printer sheet is never locked, nor is a printer whose limit cannot be
//   read.
// - Without permission the item list, the controls and the static texts of
//   the position group and the font group are disabled by the page engine.
#pragma once
#include "ctl_lbcb.h"
#include "plat/win.h"
#include "ui_records.h"

#define UI_HEADER_ROWS 16
#define UI_DLG_HEADER 25

// Settings.
#define HDR_PRINT_FIRST 0x510     // .. 0x515, one per item
#define HDR_POSITION_FIRST 0x15F  // .. 0x164
#define HDR_ITEMS 6
#define HDR_FONT 0x165
#define HDR_FACE 0x166
#define HDR_SIZE 0x167
#define HDR_BOLD 0x168
#define HDR_ITALIC 0x169
#define HDR_COLOUR 0x175
#define HDR_PRINT_LIMIT 0x1412

// Controls.
#define IDC_HDR_LIST 1578
#define IDC_HDR_PRINT 1369
#define IDC_HDR_POSITION_FIRST 1603  // .. 1608
#define IDC_HDR_COLOUR 1587
#define IDC_HDR_FACE 1581
#define IDC_HDR_SIZE 1583
#define IDC_HDR_BOLD 1584
#define IDC_HDR_ITALIC 1585
#define IDC_HDR_DEFAULT 1614

extern const ControlTbl UiIdTblHeaderPrint[UI_HEADER_ROWS];
// The item list: settings shown many to a list, double click, filled by
// uiDspHdr_HeaderListCustomDisp.
extern const LbCbParam UiLbCbTblHeaderConst;

INT_PTR CALLBACK uiDlgHeaderPrint(HWND, UINT, WPARAM, LPARAM);

// Row handlers.
INT uiHdrDspInit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspHdr_PrintSettingList(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspHdr_PrintCheckShowChange(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspHdr_PosShowChange(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspHdr_DimoutSettingChange(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspHdr_FontName(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspHdr_SetDefault(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// Fills the item list (display callback of UiLbCbTblHeaderConst): 1, or 0
// without control or when a line cannot be added.
INT uiDspHdr_HeaderListCustomDisp(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index);

// 1 when the header settings are locked for the message's sheet (see above).
INT local_IsHeaderPrintSettingON(MsgInfo* msg);
// 1 when the user may write a value under HKEY_LOCAL_MACHINE\SOFTWARE (the
// probe value is removed again).
INT local_CheckPermission(void);
// Disables the row's control while the settings are locked: 1 when it did.
INT local_DimoutHeaderPrintSettingChange(MsgInfo* msg, const ControlTbl* row);
