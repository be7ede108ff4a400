// The Output page (dialog 1, template 521, root page) and the child dialogs
// opened from it and from the Paper page's mixed-staple button: mixed-size
// stapling (20, template 532), cover sheet (21, 534), OHP interleaving (10,
// 509), binding margin (14, 2590, first tab of the margin sheet) and
// poster/booklet (16, 529). Every dialog is its control table driven by the
// page engine; the handlers below add:
// - the mixed-staple dialog opening by itself when the staple position
//   becomes 9 or 10 or the punch position 5;
// - the cover-sheet button opening the cover-insert dialog instead on models
//   with capability bit 0x8000000 (not in fax mode);
// - the manual-tray and paper-type buttons offering first to switch the
//   paper source to the manual tray (4) or to automatic selection (7);
// - the mixed-staple paper list limited to the papers of printer-info item
//   37 (the others shown disabled) and its help text chosen from paper,
//   orientations and rotation;
// - the poster/booklet controls shown for their layout only.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define UI_OUTPUT_ROWS 18
#define UI_POSTER_BOOKLET_ROWS 37

extern const DspInfo DspInfoPicPaperLayout[29];
extern const ControlTbl UiIdTblOutput[UI_OUTPUT_ROWS];
extern const ControlTbl UiIdTblCoverSheetBtn[2];
extern const ControlTbl UiIdTblMixStaple[14];
extern const ControlTbl UiIdTblCoverSheet[6];
extern const ControlTbl UiIdTblOhpSheet[6];
extern const ControlTbl UiIdTblMargin[16];
extern const ControlTbl UiIdTblPosterBookle[UI_POSTER_BOOKLET_ROWS];

INT uiOutMixStaple(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiOutCoverSheet(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiOutManualTray(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiOutPreferenceOfPapertype(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiPap_NupOrient(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiMixPaperSize(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiMixStapleHelp(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspCovHelp(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiPosterBookletShowChange(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiPosterBookletFinishing(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// Offers to set the paper source `settingId` (shown by combo `comboId`) to
// `wanted` with message string `stringId`: 1 when it was set, 0 otherwise.
INT local_CheckAndSolvePaperSourceCnst(MsgInfo* msg, const ControlTbl* row, WORD settingId, INT comboId,
                                       WORD wanted, UINT stringId);
// The papers allowed for mixed-size stapling (printer-info item 37), one per
// 32-bit slot, in a global block: 1, or 0 (nothing returned).
INT local_GetVisiblePaperEnum(MsgInfo* msg, DWORD** papers, DWORD* count);
// The help string of the mixed-staple dialog for the values; 0 for none.
INT uiMixStapleHelpString(WORD paper, WORD orientation, WORD mixedOrientation, WORD rotation, BOOL secondSet);
