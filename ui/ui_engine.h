// The page engine: every page and child dialog's procedure maps a window
// message to one of 25 handler slots (`MessageIndex`), may put handlers of
// its own into slots, and lets the engine build the message context and call
// the slot's handler. Three handler tables (root pages, tabs of child sheets,
// child dialogs) differ only in the initialisation slot.
//
// Lifecycle of a dialog: WM_INITDIALOG (table kept in DWLP_USER, runtime
// tables built, controls initialised; the sheet's whole-settings check once)
// -> PSN_SETACTIVE (values, positions, constraint states, titles, dim-out
// without permission) -> messages routed to the addressed control, each
// possibly ending in a display update -> PSN_KILLACTIVE (a control may keep
// the page) -> PSN_APPLY (settings handed up, tables released, rebuild flag
// set) or PSN_RESET (settings restored, tables released). A child dialog is
// activated during its WM_INITDIALOG. The sheet's end-copy flag makes the
// copy-back of Apply or Reset happen once per activation.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define UI_SLOT_COUNT 25

extern const MsgIndexEntry MessageIndex[];
extern const UiMsgFnc FncTbl_Root[UI_SLOT_COUNT];
extern const UiMsgFnc FncTbl_ChildTab[UI_SLOT_COUNT];
extern const UiMsgFnc FncTbl_ChildDlg[UI_SLOT_COUNT];
// The common buttons of child dialogs: OK 1092, Cancel 1091 and 2, Default
// 1090, Help 1341 (OK, Cancel and Help stay enabled without permission).
extern const ControlTbl UiIdTblComButton[5];

// The slot of a message (WM_NOTIFY by its NMHDR code) and its handler for
// the window kind: 1, or 0 for a message not in the table or another kind.
INT uiMsg_GetMsgFncTemplete(UINT message, WPARAM wParam, LPARAM lParam, SHORT kind, UiMsgFnc* handler,
                            WORD* slot);
// Puts `replacement` into *handler when `replaceSlot` is the message's slot:
// 1, or 0 when a slot exceeds 24 or the out pointer is null.
INT uiMsg_ReplaceMsgFnc(UiMsgFnc replacement, WORD replaceSlot, UiMsgFnc* handler, WORD slot);
// Builds the dispatch record and message context, calls the handler and
// frees the context: the handler's result, 0 for a null handler.
INT uiMsg_CallMsgFnc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, SHORT kind,
                     UiMsgFnc handler);
// A page or dialog procedure's whole body: the message's handler for the
// window kind called through uiMsg_CallMsgFnc; 0 for a message the engine
// does not handle.
INT_PTR uiMsg_Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, SHORT kind);
INT local_InitDspPrpInfo(UiDspPrpInfo* info, HWND window, INT dlgNo, UINT message, SHORT kind);

// Slot handlers.
INT uiMsg_SndMsgTargetControl(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_SndMsgAllControl(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_InitDialogRoot(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_InitDialogChildTab(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_InitDialogChildDlg(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_SetActive(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_KillActive(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_Reset(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_Apply(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_Help(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_MeasureItem(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_GetDlgNo(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiMsg_DisplayConstMsg(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);

// Lifecycle steps.
INT uiInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LParamTbl* table, INT dlgNo,
                 MsgInfo* msg, const ControlTbl** rows, DWORD* count, SHORT kind);
INT uiSetActive(MsgInfo* msg, HWND window, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* rows,
                DWORD count);
INT uiKillActive(MsgInfo* msg, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                 const ControlTbl* rows, DWORD count);
INT uiReset(MsgInfo* msg, HWND window, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* rows,
            DWORD count, SHORT kind);
INT uiApply(MsgInfo* msg, HWND window, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* rows,
            DWORD count, SHORT kind);
INT uiHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo);
// The DEVMODE normalisations run when a root page applies: 1, or 0.
INT uiParentApply(HWND window, UiData* uiData, LPVOID devmode, LPVOID printerData);
// Reports the sheet result OK to the property-sheet library; 1.
INT uiApplyMsgSend(HWND window, MsgInfo* msg, UiData* uiData);
INT local_SetActive_NoPermissionDimout(MsgInfo* msg, HWND window, const ControlTbl* rows, DWORD count);
