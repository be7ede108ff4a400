// Edit controls (control type 4): an edit shows the value of its row's
// current setting and stores what the user types through the page engine's
// store function (uiSetRightData).
//
// The row's parameter is an `EditTbl` (its first `EditInfo` is used):
// - Numeric edits (flag 0x1) show integers or fixed-point numbers (0x40 with
//   the `EditNum` places), signed (0x10) or unsigned (0x20), optionally in the
//   item's shown unit (`EditNum` conversion flag: uiCalcSetData) and for the
//   length settings in the dialog's display unit (0x400: millimetres or
//   inches, which also rewrites the places and the 0x40 flag of the margins).
//   They store when they lose the focus, when the page is left and at the OK
//   of a child dialog (validation mask bits 3, 2 and 4; without the bit the
//   text is converted but not checked against the code tables).
// - Text edits (0x2) store at every change; a text longer than the item's
//   maximum byte length or the edit's maximum characters is rolled back while
//   typing. At focus loss, leave and OK the text is checked against the
//   `EditStr` character rules and the item's byte-length range (0x200: empty
//   allowed); a refused text brings up the row's warning (at most one at a
//   time per edit), the last accepted text goes back into the setting and the
//   edit keeps the focus. A text edit with 0x400 runs that check after every
//   stored keystroke; the edit's text is only rewritten when it differs from
//   the value to show (a refused keystroke: the caret then goes to the end),
//   so that typing is never moved to the start of the text.
// - Password edits (0x2000) keep the setting in its encoded form only; the
//   control (a password-style edit) shows the decoded text.
//
// Kept data (kind 0, keyed by the dialog) lives from PSN_SETACTIVE to
// PSN_KILLACTIVE, PSN_RESET or PSN_APPLY: the stored and the shown text, the
// busy flag a spin control sets while it steps the edit, and the message
// flag.
//
// A number that cannot be read, or that does not fit the setting's value
// type once converted, never reaches the store function: the edit shows the
// stored value again and keeps the focus (result 2). Leaving with Cancel (the
// dialog's button kind 2) or PSN_RESET validates nothing.
//
// Fixed ids with rules of their own: the authentication user ids 1492 and
// 1512 (an empty id clears the passwords 5181 and 5182), the delay-print hour
// and minute 3371 and 3374 (the focus selects two characters) and the form
// directory 1539 (the part behind the last backslash holds 1 to 8
// characters, not blanks only).
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

// Warnings of text edits; formatted with the item's name and limits except
// 4726, 4730 and 9262.
#define IDS_EDIT_FORMDIR 422
#define IDS_EDIT_LENGTH 425
#define IDS_EDIT_EMPTY_OR_LENGTH 445
#define IDS_EDIT_NAME_MISSING 447
#define IDS_EDIT_TOO_LONG 737
#define IDS_EDIT_CHARACTERS 738
#define IDS_EDIT_DIGITS 743
#define IDS_EDIT_CAPTION 265
// Code tables of numeric edits.
#define IDS_EDIT_NUM_SBCS 9219
#define IDS_EDIT_NUM_DBCS 9233

// The button kind of Cancel recorded in the message context.
#define UI_BUTTON_KIND_CANCEL 2

INT uiEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param);

// Limits the text to the maximum characters (CB_LIMITTEXT for a combo box
// row): 1, or 0 without control.
INT uiEditInit(MsgInfo* msg, const ControlTbl* row, EditInfo* info);
// Initialises, shows the value and creates the kept data: 1, or 0 when the
// kept data cannot be made.
INT uiEditSetActive(HWND dialog, MsgInfo* msg, const ControlTbl* row, EditInfo* info);
// Shows the current value (and, with permission, applies the setting's
// function-level action): 1/0.
INT uiEditSetNowDataToControl(MsgInfo* msg, const ControlTbl* row, EditInfo* info);
// Reads the control: 0 valid with *value (numbers, in the shown unit) or
// *text (a new string, GlobalFree), -2 invalid (no value; a text is still
// returned), -1 failure. `check` 0 takes the text without the character and
// length checks.
INT uiEditGetInputData(MsgInfo* msg, const ControlTbl* row, LONG* value, LPWSTR* text, EditInfo* info,
                       INT check);
// Fixed-point text "[-]integer[.fraction]" to integer x 10^places + fraction:
// 1 with the value, 0 for a text that cannot be read or whose value does not
// fit 32 bits. More fraction digits than places are refused, or cut with
// 0x200; with 0x1000 the first fraction digit is snapped to 0 or 5.
INT uiEditGetFloatData(LPCSTR text, LONG* value, DWORD places, DWORD flags);
// Splits at the decimal point: 1 with the integer and fraction parts (new
// strings, GlobalFree; the fraction empty when there is no point), 0 for a
// second point or no memory.
INT local_DevideFloatValueString(LPCSTR text, LPSTR* integer, LPSTR* fraction);
// The snapping of a first fraction digit: 1-4 become 0, 6-9 become 5.
CHAR local_RoundValue(CHAR digit);
// Validates and stores: 1 stored (a display update is requested), 2
// refused (the value shown again), 3 disabled edit or an unchanged value, -1
// failure.
INT uiEditKillChange(MsgInfo* msg, UINT message, const ControlTbl* row, EditInfo* info, INT check);
// 1 keeps the page or dialog (refused), 0 lets it go.
INT uiEditKillActive(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     EditTbl* table, EditInfo* info, INT check);
INT uiEditCommand(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  EditTbl* table, EditInfo* info);
// Stores a text edit's text while it is typed: 1 stored, else 0.
INT uiEditEnChange(MsgInfo* msg, const ControlTbl* row, EditInfo* info);
// The row's warning box: 1 when shown.
INT uiEditErrMsgWindow(HWND dialog, MsgInfo* msg, const ControlTbl* row, INT resId, EditInfo* info);
// Length settings between millimetres and inches (direction 1 shown to
// stored, 2 stored to shown) in the dialog's display unit: 1 for the length
// settings (268, 269, 324, 460, 461, 1825-1828), 0 for others (value
// unchanged).
INT uiEdit_ChangeMMorInch(HWND dialog, INT direction, WORD settingId, WORD type, LONG in, LONG* out,
                          EditInfo* info);
// Frees the row's kept data: 1, or 0 when there was none.
INT uiEditFreeCtlData(MsgInfo* msg, const ControlTbl* row);
INT uiEditFreeEditData(EditKeepData* data);
INT local_IsAuthenticNULL(MsgInfo* msg, INT resId);
// Writes the empty text into a text setting of the working settings: 1/0.
INT local_SetAuthenticPasswordNULL(MsgInfo* msg, WORD settingId);
// 1 for one or more blanks (U+0020) and nothing else, else 0.
INT IsSpaceOnly(LPCWSTR text);
