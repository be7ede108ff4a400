// Keeping what a dialog shows in step with the settings and the constraint
// rules: the runtime tables of every control row, the current value of each
// setting a control can show, which of its settings a control shows, the
// constraint state of every setting and item, control titles with their
// shown and enabled state, storing a control's new value through the
// one-change check, and the display update after stored changes.
//
// Constraint actions: 0 free; 1 and 15 disabled; 6 hidden; 14 read-only.
// Actions 0, 14 and 15 count as selectable when a control chooses which of
// its settings it shows. Check modes: 1 at activation (every item of a
// setting), 2 after a change (the selected item only); an entry takes part
// when its DspInfo mode mask has the mode's bit. Settings 0x9000-0x9028 are
// functions without a value; 0x9029 marks a title a page supplies.
//
// Result of storing a value (uiSetRightData): 1 stored (others may have
// changed with it), 2 refused or reverted, 3 unchanged, -1 error. The
// change-in-progress flag of the sheet refuses a nested change and is
// cleared on every way out.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define UI_CHECK_ACTIVATE 1
#define UI_CHECK_CHANGE 2
#define UI_FUNCID_FIRST 0x9000
#define UI_FUNCID_LAST 0x9028
#define UI_FUNCID_TITLE 0x9029

// Builds the display state, select information and (for settings that have
// select information) constraint state of every row: 1, or 0 after releasing
// everything on a failure.
INT uiTabMakeAllDataTbl(HWND dialog, MsgInfo* msg, LParamTbl* table, const ControlTbl* rows, DWORD count);
// Releases what uiTabMakeAllDataTbl built; 0 without window or table.
INT uiTabFreeAllDataTbl(MsgInfo* msg, const ControlTbl* rows, DWORD count);
// Reads one entry's value from the working settings (function identifiers
// are left as they are): 1, or 0 on a read error.
INT uiTabDmDataRenewalData(MsgInfo* msg, DmData* data);
INT uiGetDmIdData(MsgInfo* msg, const ControlTbl* row);
INT uiGetAllDmIdData(MsgInfo* msg, const ControlTbl* rows, DWORD count);
// Chooses each control's shown setting and each list's selected item.
INT uiTabDspTblPosChange(MsgInfo* msg, const ControlTbl* rows, DWORD count);
// Recomputes the constraint state of one setting: the setting as a whole,
// then every item (mode 1) or the selected one (mode 2). 1, or 0.
INT uiConstraintsUpdate(HWND dialog, LPVOID devmode, LPVOID printerData, const ControlTbl* row,
                        WORD settingId, WORD type, cdmSelectInfo* info, INT pos, INT mode, WORD* changed);
INT uiGetAllConstraintsUpdate(MsgInfo* msg, const ControlTbl* rows, DWORD count, INT mode, WORD* changed);
// Stores a new value (`value` points to it; for strings to the string
// pointer) for the entry `data`. On 1 *changed is a new zero-terminated list
// (GlobalFree); otherwise null. The second and fourth arguments are not
// read.
INT uiSetRightData(MsgInfo* msg, LPVOID unused, DmData* data, LPVOID unused2, LPVOID value, WORD** changed);
// Shows, hides, enables or disables one window by an action; without
// permission the row's permission word decides. 1, or 0 for a null window.
INT local_UpdateDisplyByConstAction(HWND window, const ControlTbl* row, DWORD permission, WORD action);
// Control titles: mode 0 at activation, mode 1 after a change (rows with
// several settings, or whose setting changed).
INT uiFuncNameSet(MsgInfo* msg, const ControlTbl* rows, DWORD count, INT mode);
// Calls every row's handler (the custom one, else the type's) in row order:
// the last result other than `neutral`, or for message 2526 the first.
INT uiAllControl(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* rows,
                 DWORD count, INT neutral);
// The whole refresh after stored changes: values, positions, constraint
// states (mode 2), message 2524 to every control with the changed list, and
// the titles. A root page lights its sheet's Apply button. 1, or 0.
INT uiUpdateDisplay(MsgInfo* msg, WORD* changed);

// ---- Defaults and the whole-settings check --------------------------------------

// Sheet-kind bits of the UiData.
#define UI_SHEETKIND_DOCUMENT 0x01
#define UI_SHEETKIND_PRINTER 0x02
// Setting that says whether a printer sheet's per-user settings were loaded.
#define UI_DDMID_USER_SETTINGS_LOADED 439
#define IDS_ALLCONST_MESSAGE 711

// Counts the DspInfo entries of the dialog that the Default button resets
// (rows without control or with permission bit 0x2 take no part); 1, or 0.
INT uiGetMaxNumOfDefaultDdmId(MsgInfo* msg, DWORD* count);
// The walker: with `flag` 0 it only counts the entries; with 1 it sets each
// to its default (local_SetDefaultDataWithDefaultChange) and appends every
// setting done to `list`. 1, or 0 on failure.
INT uiSetDefaultDdmIdValue(MsgInfo* msg, LPVOID devmode, LPVOID printerData, DWORD* entries, DWORD* done,
                           WORD* list, INT flag);
// One setting to its device-data default through the one-change check (its
// answer is not used); copies (12) by the settings model. 1 done (also when
// the device offers no default), 0 not.
INT local_SetDefaultDataWithDefaultChange(MsgInfo* msg, LPVOID devmode, LPVOID printerData, WORD settingId);
// Every setting of the dialog to its default: 1 with the new list of the
// settings done (zero-terminated, GlobalFree) and its count; 0 and no list.
INT uiSetDefaultCurrentDialog(MsgInfo* msg, LPVOID devmode, LPVOID printerData, DWORD* count, WORD** list);
// The row shows the setting the other control of the dialog shows now: 1, or
// 0 when the other control shows nothing the row can show.
INT uiTabChangedDspInfoTblPosByOtherCtlId(HWND dialog, MsgInfo* msg, const ControlTbl* row, INT dlgNo,
                                          INT otherResId);
// The whole-settings check of a sheet, once, at its first dialog: the stored
// per-user settings first where the sheet needs them, then the check; with a
// message to show, message 2528 is posted to the dialog. 0 when it already
// ran or found something to show, else 1.
INT local_CheckAllConst(HWND dialog, LParamTbl* table);
