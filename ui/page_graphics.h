// The Graphics page of the document sheet and the three pages of its colour
// setup sheet.
//
// The colour page (template 505) shows colour mode, depth, colour matching
// mode with the one parameter of that mode the list 1224 offers (the
// intent for mode 3, the 0x186 choice for mode 2, the empty entry else) and
// the help of that mode or parameter, the colour engine with its icon, the
// guarantee note (shown only for colour mode 3 at depth 513 when printer
// option 0x1008 is off) and the buttons opening the colour setup sheet at
// one of its pages. A monochrome model gets template 537 instead, with the
// lightness and contrast adjustment on the page itself.
//
// Colour setup sheet:
// - colour adjustment: lightness, chroma and contrast, each a group of four
//   settings (object types 0, 1, 2, then "all objects"); the controls show
//   the object type's setting while "adjust per object" (0x522) is on;
// - colour balance: low, middle and high density of the chosen toner colour,
//   with a 3 x 7 grid of cells; a level's value is a mask, and the first
//   mask of the level sharing a bit with it says how many cells are filled;
// - ICC profiles: monitor (0x517 on, path 0x728) and image (0x518 on, 0x519
//   default profile, path 0x729) profiles picked in the file dialog. A
//   profile is used only when the colour engine's header check accepts it;
//   its path must fit the 128-byte ANSI form the check is given, else it is
//   refused (message 388) rather than checked under a cut name.
#pragma once
#include "ctl_button.h"
#include "plat/win.h"
#include "ui_records.h"

// Row counts of the tables.
#define UI_GRAPHICS_COLOR_ROWS 16
#define UI_GRAPHICS_HELP_ROWS 3
#define UI_GRAPHICS_MONO_ROWS 17
#define UI_COLOR_ROWS 19
#define UI_CLRBLNC_ROWS 12
#define UI_PROFILE_ROWS 14

extern const ControlTbl UiIdTblGraphicsColor[UI_GRAPHICS_COLOR_ROWS];
extern const ControlTbl UiIdTblGraphicsHelpText[UI_GRAPHICS_HELP_ROWS];
extern const ControlTbl UiIdTblGrpMono[UI_GRAPHICS_MONO_ROWS];
extern const ControlTbl UiIdTblColor[UI_COLOR_ROWS];
extern const ControlTbl UiIdTblClrBlnc[UI_CLRBLNC_ROWS];
extern const ControlTbl UiIdTblProfile[UI_PROFILE_ROWS];

// The open-file tables of the two profile buttons.
extern const BtnOpenFileTbl BtnOpenFileTblProDirMoni;
extern const BtnOpenFileTbl BtnOpenFileTblProDirImag;

// Colour balance grid: masks per density level, the cell controls in fill
// order, the balance setting and fill colour (COLORREF) of each colour and
// level (index level + 3 x colour; black, cyan, magenta, yellow).
extern const DWORD dwRangeToDEVMODE[3][7];
extern const INT iRangeToBitmapID[3][7];
extern const WORD wIDtable[12];
extern const DWORD dwColorToDensity[12];

// Number of balance cells a level's value fills: 1 + the position of the
// first mask of the level sharing a bit with it, 0 when none does.
INT uiClb_RangeCount(INT level, DWORD value);

// Custom handlers (the row's type handler is chained unless said otherwise).
INT uiGrpParamListCng(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiGrpHelpText(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspGrpGuaranteeHelp(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspGrp_Default(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiHVC_ChangeDspInfoPos(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspClb_ChangeDspInfoPos(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspClb_Bitmap(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspPro_MonitorCombo(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspPro_ImageCombo(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspPro_Text(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspPro_Default(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// File checks of the profile buttons: 1 accepted (and stored), 0 refused.
INT uiDspPro_CheckFileNameMonitor(MsgInfo* msg, LPCWSTR path, WORD nameOffset, WORD extOffset);
INT uiDspPro_CheckFileNameImage(MsgInfo* msg, LPCWSTR path, WORD nameOffset, WORD extOffset);
// 1 when the profile can be used; else shows 381 (cannot be opened, with the
// file name) or 388 and answers 0.
INT local_CheckICCProfile(HWND owner, LPCWSTR path);
