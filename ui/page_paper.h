// The Paper page: the first page of the document sheet (dialog 0, template
// 520, root page). Paper and output paper size, zoom, copies, orientation,
// duplex, staple and punch, collation, output bin, offset catch, colour mode,
// the print type with the button opening its dialog, the favourites combo
// with its Add and Edit buttons, and the preview pictures. The rows are
// `UiIdTblPaper`; the page engine drives them, the handlers below add what
// the control types do not.
//
// Zoom (edit 1010, setting 0x107, with check box 1184 on 0x501): while 0x501
// is clear the ratio follows the paper and output paper sizes: fixed ratios
// for the pairs of A3, A5, A4, B4 and B5 (`uiZoomFixedTbl`), 100 for "same
// as paper size" (267), else the smaller ratio of the imageable sizes. A
// paper whose imageable size cannot be had, or is not above 0 (a user paper
// whose margins are not smaller than its size), gives no ratio (0) and
// nothing is stored. A model that offers no zoom gets the zoom edit and its
// check box disabled.
//
// Copies: the edit's character limit is the digit count of the copies
// maximum, held in a copy of the edit parameter made for each message, so
// sheets of different models in one process never share it.
//
// Favourites combo (1013): the entries of the user's slot list, the
// selection in 0x1BA. Choosing a favourite copies its DEVMODE over the
// working settings (the device name kept), copies its paper margins, solves
// the whole settings and redisplays the page. A selection made while a
// dropped-down list is browsed and then cancelled is not applied. The
// modified flag (the settings differ from the favourite) prefixes the edit
// field's text with string 4715; each line shows the favourite's icon.
//
// Print type (button 3833): the row of `UiIdTblPrintTypeBtn` of the current
// print type opens that type's dialog; the page opens it by itself after the
// print type changed, or at activation when a secure or sample print lacks
// its enforced user ID, on models with capability bit 0x10000000.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define UI_PAPER_ROWS 37
#define UI_ZOOM_PAPERS 5
// Output paper "same as paper size".
#define UI_OUTPUT_SAME_AS_PAPER 267

extern const ControlTbl UiIdTblPaper[UI_PAPER_ROWS];
extern const ControlTbl UiIdTblPrintTypeBtn[5];
extern const WORD uiZoomPaperId[UI_ZOOM_PAPERS];
extern const WORD uiZoomFixedTbl[UI_ZOOM_PAPERS][UI_ZOOM_PAPERS];

// Slot handlers of the page (shared with the Output page).
INT uiPapInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, UiDspPrpInfo* info);
INT uiOutSetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, UiDspPrpInfo* info);

// Control handlers.
INT uiPap_FreeToolInfo(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiPaperOutput(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspEditCopies(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiEditZoom(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiZoomTxt(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiPapUserSelComb(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiPapUadButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiPapUedButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiPrintTypeBtn(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// Zoom steps. uiEditZoomSetScale: 1 lets the edit handler run, 0 stops.
INT uiEditZoomSetScale(MsgInfo* msg, UINT message, const ControlTbl* row);
// The ratio in percent of paper -> output paper; 0 for no ratio.
WORD uiEditZoomGetScaleValue(CdddHandle* cddd, LPVOID devmode, LPVOID printerData, WORD paper, WORD output);
// The imageable size of a paper (0.1 mm): 1, or 0 (also for a size not above 0).
INT uiEditZoomGetImageableArea(CdddHandle* cddd, LPVOID devmode, LPVOID printerData, WORD paper, WORD* width,
                               WORD* length);
// A user paper's width and length from its size settings: 1, or 0.
INT uiGetUserDefPaperSize(LPVOID devmode, LPVOID printerData, WORD paper, WORD* width, WORD* length);
// The digit count of the copies maximum (the edit's character limit).
DWORD uiCopiesLimitChars(LONG maximum);

// Favourites steps.
INT local_uiPapUserSelCombInitDialog(MsgInfo* msg, const ControlTbl* row);
INT local_InitBaseSel(MsgInfo* msg, WORD* list);
INT local_InitFavoriteSelInfo(MsgInfo* msg, const WORD* list);
INT local_uiPapUserSelCombSetActive(MsgInfo* msg, UINT message, const ControlTbl* row);
INT local_uiPapUserSelComSelChange(MsgInfo* msg, const ControlTbl* row);
INT local_uiPapUserSelCombDefault(MsgInfo* msg, const ControlTbl* row, DWORD modified);
INT local_uiUserSelCombOwnerDraw(MsgInfo* msg, const ControlTbl* row, DRAWITEMSTRUCT* draw);
INT local_setToolTipUserSelComb(MsgInfo* msg, const ControlTbl* row);
INT local_updateToolTipText(MsgInfo* msg, const ControlTbl* row);

// 1 when a secure or sample print without user ID is enforced by the
// pre-configuration file; 0 otherwise and on any failed read.
INT needSecurePrintPopup(MsgInfo* msg);
