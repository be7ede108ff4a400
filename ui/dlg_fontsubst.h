// The TrueType substitution dialog of the printer sheet (dialog 23): which
// printer font prints in place of each TrueType family.
//
// While the dialog is open the sheet's `UiData` holds the font information
// (`UiFontInfo`, ui_entry.h): the TrueType families of the screen, the
// substitution table being edited, and the device data's printer font names.
// List 1223 shows "face TAB printer font" per family; list 1268 the entry for
// no substitute (string 81) and the printer fonts. A double click advances a
// family's choice to the next printer font, wrapping back to none; a choice
// in 1268 sets it. Every change rebuilds the table. OK stores the table as
// the printer's "FontSubTable" (opened with full access; without it nothing
// is stored and the dialog ends all the same), Cancel drops it, Default
// takes the device data's default table.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define FSB_FONT_LIST 1223
#define FSB_PRNFONT_LIST 1268
#define FSB_OK 1307
#define FSB_CANCEL 1308
#define FSB_DEFAULT 1309

extern const ControlTbl UiIdTblFntSbst[5];

INT_PTR CALLBACK uiDlgFontSubst(HWND, UINT, WPARAM, LPARAM);
INT uiDlgFontSubst_InitDialog(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiDlgFontSubst_Command(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);

// Builds the sheet's font information: 1, or 0 (nothing kept) on failure.
INT uiInitFontInfo(HWND dialog, UiData* uiData);
INT uiInitPRNFontCB(HWND dialog, UiData* uiData);
INT uiInitFontLB(HWND dialog, UiData* uiData);
// Sets every family's choice from the table.
INT uiSelectPRNFontSel(UiData* uiData);
// The position (1..) of the printer font among the names, 0 when none.
DWORD uiFindPRNFont(UiData* uiData, LPCWSTR name);
// Selects line `line` of 1223 and shows its choice in 1268.
INT uiSelectFontLB(HWND dialog, UiData* uiData, INT line);
// Applies the line's node's choice to the table and rewrites the line: 1/0.
INT uiUpdateFontLB(HWND dialog, UiData* uiData, INT line);

INT uiFontSubstList(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiPRNFontSubstCombo(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiFontSubstOK(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiFontSubstCANCEL(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiFontSubstDEFAULT(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
