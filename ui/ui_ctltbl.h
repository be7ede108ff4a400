// Control rows and control-type dispatch: the handler of each control type,
// and how a constraint action becomes a control's window state.
//
// Actions: 0 normal; 1 and 15 shown but disabled; 6 hidden (and disabled);
// 14 read-only: an edit stays enabled but cannot be typed into, a combo box
// is disabled, any other control stays normal.
//
// The changed-id list of a message context is a zero-terminated array of
// setting identifiers; appending copies it into a new block (duplicates
// stay).
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

// Type handlers of the control types (their code comes with each type).
INT uiComboBox(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiListBox(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiRadio(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiCheckBox(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiScroll(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiSpin(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStaticText(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiHelpText(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiSlider(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiIcon(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiCtDmy(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// Types 1, 2, 4-14 with their handlers, ended by {0, null}.
extern const UiControlFunc uiControlFunc[];

// The handler of a control type; null for a type not listed (0 and 3).
UiCtlFunc uiSearchControlFunc(DWORD type);
// Apply an action to a window: 1, or 0 for a null window.
INT uiUpdateDisplayByConstAction(HWND window, WORD action);
INT uiUpdateDisplayByConstActionForCombo(HWND window, WORD action);
// The edit `resId` of the dialog: 0 when it does not exist.
INT uiUpdateDisplayByConstActionForEdit(HWND dialog, INT resId, WORD action);
// Applies the function-level action of the row's current setting to its
// control (the edit variant for edits, the combo variant for combo boxes):
// 1 with the action, 0 when the row has no control or no action.
INT uiCheckFuncConst(HWND dialog, const ControlTbl* row, WORD* action);
// Appends identifiers to the message's changed-id list; 1, or 0 when out of
// memory (the list is kept).
INT uiAddChangedId(MsgInfo* msg, const WORD* ids, INT count);
