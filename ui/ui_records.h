// Static records of the property-sheet framework: what the sheets know of
// their pages and dialogs (window infos, control infos, page and child-dialog
// records), the control rows of a dialog with the settings each control
// shows, the parameter records of edit controls, and the message context the
// page engine hands every handler.
//
// Model:
// - Every page and child dialog has a dialog number 0..43 (-4: none, the
//   dialog's own procedure supplies it). A `WndInfo` ties the number to its
//   `ControlInfo` (the dialog's control rows, help data, dim-out list and the
//   rebuild flag) and, for pages only, its `TabSheet` (template, procedure,
//   title and the child window infos reachable from the page).
// - A dialog's controls are one array of `ControlTbl` rows. A row binds one
//   dialog item to the settings it can show (`DspInfo` entries, one shown at a
//   time), names the control type whose shared handler does the ordinary work
//   and may name a custom handler of the page that replaces or wraps it.
// - Edit rows carry an `EditTbl` (array of `EditInfo` pointers; the first is
//   used) with the number format (`EditNum`) or character rules (`EditStr`).
// - `MsgInfo` is made afresh for each message the engine dispatches.
//
// The records hold native pointers; they live in static tables or in memory
// and are never stored, so only the records without pointers have a fixed
// size (`DspInfo` 4 bytes, `MsgIndexEntry` 6 bytes, `EditNum` 8 bytes). The
// rebuild flag of `ControlInfo` and the number format of edit records are the
// only fields written at run time (both by the sheet's own thread).
#pragma once
#include "cddd/cddd.h"
#include "plat/win.h"

// Dialog numbers run from 0 to UI_DLG_COUNT - 1.
#define UI_DLG_COUNT 44
#define UI_DLG_NONE (-4)
// A title string id or control id meaning "none".
#define UI_ID_NONE (-3)
// Display position of a control that shows none of its settings.
#define UI_DSPPOS_NONE (-6)

struct ControlTbl;
struct MsgInfo;
struct TabSheet;

// Handler shape shared by the control types and the pages' custom handlers:
// (message context, message, wParam, lParam, row, type parameter of the row).
// 0 is the neutral answer.
typedef INT (*UiCtlFunc)(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                         LPVOID param);

// ---- Pages and dialogs -------------------------------------------------------

// The help-pair table is the WinHelp HELP_WM_HELP array: {control id, help
// context id} pairs ending with control id 0. The dim-out list holds control
// ids ending with -3: controls shown disabled to a user without permission.
struct ControlInfo {
  const ControlTbl* pControlTbl;  // first row
  DWORD dwControlNum;             // row count
  DWORD dwHelpId;                 // help context of the dialog
  const DWORD* pHelpIds;          // help pairs
  const INT* pDimOut;             // dim-out list, or null
  DWORD dwRebuild;                // 1 after Apply released the dialog's tables, 0 once rebuilt
};

struct WndInfo {
  INT iDlgNo;
  ControlInfo* pControlInfo;
  TabSheet* pTabSheet;  // pages only
};

struct TabSheet {
  DWORD dwTemplateId;
  DLGPROC pfnDlgProc;
  INT iDlgNo;
  INT iTitleStrId;          // -3 none
  WORD wTitleDdmId;         // 0 none: then the title is that setting's device-data name
  WndInfo* const* ppChild;  // child window infos reachable from the page
  DWORD dwChildNum;
  DWORD dwReserved;
};

// A child dialog or a tab of a child sheet opened by a button.
struct DialogBox {
  DWORD dwTemplateId;
  DLGPROC pfnDlgProc;
  INT iDlgNo;  // or -4: the dialog's procedure supplies it
  INT iTitleStrId;
  WORD wTitleDdmId;
};

// ---- Control rows -----------------------------------------------------------

// A setting (or function identifier from 0x9001) a control can show, and the
// check modes (0x1 activation, 0x2 after a change) in which its constraint
// state is recomputed.
struct DspInfo {
  WORD wDdmId;
  WORD wMode;
};
static_assert(sizeof(DspInfo) == 4);

// Control types.
#define UI_CTL_COMBOBOX 1
#define UI_CTL_LISTBOX 2
#define UI_CTL_EDIT 4
#define UI_CTL_RADIO 5
#define UI_CTL_BUTTON 6
#define UI_CTL_CHECKBOX 7
#define UI_CTL_SCROLL 8
#define UI_CTL_SPIN 9
#define UI_CTL_STATICTEXT 10
#define UI_CTL_HELPTEXT 11
#define UI_CTL_SLIDER 12
#define UI_CTL_ICON 13
#define UI_CTL_DUMMY 14

// Flags of a row's permission word.
#define UI_SUBID_KEEP_ENABLED 0x1  // enabled for users without permission
#define UI_SUBID_NO_DEFAULT 0x2    // not reset by the Default button
#define UI_SUBID_BY_HANDLER 0x4    // the handler does the permission dim-out

struct ControlTbl {
  INT iResId;  // dialog item, or -3 for a row without a control
  DWORD dwDspInfoNum;
  const DspInfo* pDspInfo;
  DWORD dwCtlType;        // UI_CTL_*, upper half 0
  UiCtlFunc pfnFunc;      // custom handler, or null
  LPVOID lpParam;         // the type's parameter record, or null
  INT iTitleResId;        // static control showing the item's name, or -3
  INT iAccelStrId;        // resource string of the accelerator, or -3
  const WORD* pSubIdTbl;  // permission word, or null
};

// One row of a page's control table; `dsp` is a DspInfo array (its length
// is counted) or UI_NODSP.
#define UI_CTLROW(id, dsp, type, fn, param, title, accel, sub) \
  { id, (DWORD)(dsp ? sizeof dsp / sizeof(DspInfo) : 0), dsp, type, fn, (LPVOID)(param), title, accel, sub }
#define UI_NODSP static_cast<const DspInfo*>(nullptr)

// Control types and their handlers; ended by {0, null}.
struct UiControlFunc {
  DWORD dwCtlType;
  UiCtlFunc pfnFunc;
};

// ---- Radio buttons ------------------------------------------------------------

// A row's type parameter for a radio button: the control ids of its group in
// item order (button i stands for select item i). Every button of the group
// is a row of its own with the same record.
struct RadioTbl {
  DWORD dwNum;
  const INT* pResId;
};

// ---- Edit controls --------------------------------------------------------------

#define UI_EDIT_NUMERIC 0x1
#define UI_EDIT_TEXT 0x2
#define UI_EDIT_SIGNED 0x10
#define UI_EDIT_UNSIGNED 0x20
#define UI_EDIT_DECIMAL 0x40
#define UI_EDIT_STRCHECK 0x100
#define UI_EDIT_EMPTYOK 0x200  // texts: empty accepted; fixed point: surplus digits cut
#define UI_EDIT_MMINCH 0x400   // a length following the dialog's display unit
#define UI_EDIT_SNAP5 0x1000   // first decimal digit snapped to 0 or 5
#define UI_EDIT_PASSWORD 0x2000

// Number rules: decimal places, and 1 when shown and stored values differ by
// the item conversion (uiCalcSetData).
struct EditNum {
  DWORD dwDotPos;
  DWORD dwCalc;
};
static_assert(sizeof(EditNum) == 8);

// Character rules: zero-terminated lists of resource string numbers of code
// tables (null: no check), and the warning's string id (-3 none).
struct EditStr {
  const UINT* pRange1;
  const UINT* pRange2;
  const UINT* pInhibit1;
  const UINT* pInhibit2;
  INT iMsgId;
  DWORD dwReserved;
};

// Validation mask bits: check at PSN_KILLACTIVE, on losing the focus, at the
// OK of a child dialog.
#define UI_EDITCHK_KILLACTIVE (1u << 2)
#define UI_EDITCHK_KILLFOCUS (1u << 3)
#define UI_EDITCHK_OK (1u << 4)

struct EditInfo {
  DWORD dwFlags;  // UI_EDIT_*
  DWORD dwMaxChars;
  EditStr* pEditStr;
  EditNum* pEditNum;
  DWORD dwCheckMask;
};
// A row's type parameter for an edit points to an array of these.
typedef EditInfo* EditTbl;

// What an edit keeps while its page is active (kept-data kind 0).
struct EditKeepData {
  LPWSTR pStored;  // the value in its stored form (encoded for passwords)
  LPWSTR pShown;   // the last accepted text as typed
  DWORD dwBusy;    // a spin control is stepping this edit
  DWORD dwMsg;     // a warning box is up
};

// ---- Page engine ----------------------------------------------------------------

// Window kinds.
#define UI_WND_ROOT 1
#define UI_WND_CHILDTAB 3
#define UI_WND_CHILDDLG 4

// The context of one dispatched message.
struct MsgInfo {
  UINT uMsg;            // rewritten to 2524 during a display update
  DWORD dwCtrRet;       // left by a control handler for its caller
  HWND hWnd;            // the page or dialog
  HWND hWndParent;      // root pages: the sheet frame; child tabs and dialogs: their owner
  DWORD dwPermission;   // 1 when the user may change settings
  INT iDlgNo;           // 0..43, or -4
  DWORD dwUpdate;       // a handler asked for a display update
  WORD* pChangedId;     // zero-terminated changed settings (owned)
  UiCtlFunc pfnCommon;  // type handler of the row being served
  const ControlTbl* pUpdateRow;
  DWORD dwButtonKind;
  CdddHandle* hCddd;
  LPVOID pDevmode;  // working settings
  LPVOID pPrinterData;
  SHORT sWndKind;  // UI_WND_*
};

// An entry of the engine's message table (MessageIndex): a message and, for
// WM_NOTIFY, the NMHDR code, with its handler slot.
struct MsgIndexEntry {
  WORD wMessage;
  SHORT sCode;
  WORD wSlot;
};
static_assert(sizeof(MsgIndexEntry) == 6);

// Built per message: the context and the dialog's rows.
struct UiDspPrpInfo {
  MsgInfo* pMsgInfo;
  const ControlTbl* pControlTbl;
  DWORD dwControlNum;
  SHORT sWndKind;
};
typedef INT (*UiMsgFnc)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                        UiDspPrpInfo* info);

// Private window messages of the framework.
#define UI_MSG_UPDATE 2524
#define UI_MSG_CHECK 2526
#define UI_MSG_RESTORE 2527
#define UI_MSG_ALLCONST 2528
#define UI_MSG_GETDLGNO 2529
#define UI_MSG_CONTROL 2530
#define UI_MSG_CONTROL2 2531
