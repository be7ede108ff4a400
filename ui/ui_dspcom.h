// Display helpers the pages and child dialogs share.
//
// Control titles with an accelerator letter: an item's name (given, from a
// resource string or from the device data), an extra text, and a suffix.
// String 5188's first character is the accelerator marker (the role of "&"
// in dialog texts). A row's accelerator string holds the marker followed by
// the letter; the marker goes before the first occurrence of that letter in
// the name (either case). When the name lacks the letter, the accelerator
// string itself follows the name and the extra text. Every title is cut to
// its buffer.
//
// Showing a control by what another control of the dialog shows
// (`ShowWindowParam`): shown when the other control shows no value, else only
// when it shows the parameter's setting (and in mode 1 the parameter's value).
//
// Lengths in millimetres or inches: the sheet's display unit (`UiData`)
// decides the unit labels (strings 460, 461), the range texts of length
// items ("(min to max unit)", string 730, decimals by setting) and which of
// the two unit radio buttons is checked; the unit radio stores a new unit and
// asks for a redisplay of the whole dialog, so every length control re-reads
// its value in the new unit.
//
// Fonts: the two display fonts of the bold and italic check boxes of the
// stamp and header previews (bold "Times New Roman", 10 points, upright and
// italic; kept in the `UiData`, deleted by the page that made them), and the
// copy of a stamp's or header's chosen font into its nine font settings. A
// device font keeps its own name in the font-name setting; only the other
// eight settings are written.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define IDS_ACCEL_PATTERN 5188
#define IDS_TITLE_SUFFIX 466   // after the title of most controls
#define IDS_BUTTON_SUFFIX 477  // after the title of buttons that open a dialog
// Characters of a control title with its terminator.
#define UI_TITLE_CHARS 257

// The name with the marker inserted before the accelerator letter, into
// `out` (`chars` characters): 1 when inserted, 0 when the letter is not in
// the name or the accelerator string holds no marker (out then holds the
// name), or the result does not fit (out empty).
INT local_InsertShortCutKey(LPWSTR out, INT chars, LPCWSTR name, LPCWSTR accel, LPCWSTR pattern);
// name [+ marker] + extra + (accelerator string when not inserted) + suffix,
// cut to `chars` characters. Accelerator and suffix ids may be -3 (none).
// 1, or 0 for a null output.
INT uiDspCom_MakeTitle(HINSTANCE resource, LPWSTR out, INT chars, LPCWSTR name, INT accelId, INT suffixId,
                       LPCWSTR extra);
// The same with the name from string `nameId` (none for -3).
INT uiDspCom_MakeResTitle(HINSTANCE resource, LPWSTR out, INT chars, INT nameId, INT accelId, INT suffixId,
                          LPCWSTR extra);
// The same with the setting's display name from the device data of the
// dialog's sheet; 0 when it has none.
INT uiDspCom_MakeDDDTitle(HWND dialog, LPWSTR out, INT chars, WORD settingId, INT accelId, INT suffixId,
                          LPCWSTR extra);

// ---- Showing by another control ---------------------------------------------------

struct ShowWindowParam {
  INT iOtherResId;  // the control whose shown setting decides
  WORD wDdmId;      // the setting it must show
  INT iMode;        // 1: its value must also equal dwValue
  DWORD dwValue;
  INT iSecondResId;  // shown and hidden with the row's control; -3 none
};

// Whether the row's control is to be shown: 1 with *shown, 0 when the dialog
// number or the other control's row cannot be found.
INT uiShowWindowStatus(MsgInfo* msg, HWND dialog, const ControlTbl* row, const ShowWindowParam* param,
                       INT* shown);
// Shows and enables, or hides and disables, the row's control and the second
// control; 1, or 0 when the decision cannot be made.
INT uiShowWindow(MsgInfo* msg, HWND dialog, const ControlTbl* row, const ShowWindowParam* param);

// ---- Millimetres and inches ---------------------------------------------------------

// Range text of a length item from limits in shown millimetre units
// (converted to inches for unit 1): 1 with a new string (GlobalFree), else 0.
INT uiMakeMMInchLimitTxt(HWND dialog, WORD settingId, LONG maximum, LONG minimum, INT unit, LPWSTR* out);
// Custom handlers (control-row shape). At PSN_SETACTIVE and 2524: the range
// text static shows "name[marker]... (min to max unit):" of the row's first
// setting; the unit label static shows the display unit's label. Both then
// call the row's type handler and answer its result.
INT uiMMInchLimitTxtCtr(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                        LPVOID param);
INT uiMmInchUnitTxtCtr(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                       LPVOID param);
// The two unit radio buttons (`RadioTbl` {millimetre id, inch id}): the type
// handler first; at PSN_SETACTIVE and 2524 the display unit's button is
// checked; at WM_COMMAND the unit of the button becomes the display unit and
// a redisplay without changed list is requested. The type handler's result,
// 1 without `UiData` or parameter.
INT uiMmInchUnitRadioCtr(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                         LPVOID param);
// Writes the label of the unit into every control of the zero-terminated
// list; 1, or 0 when the label cannot be loaded.
INT uiMmInchUpdateUnitTxt(HWND dialog, INT unit, const INT* resIds);
// Checks the radio of the unit: the first id for millimetres, the last for
// inches; 1/0.
INT local_SetUnitRadio(HWND dialog, INT unit, INT firstResId, INT lastResId);

// ---- Items ----------------------------------------------------------------------------

// Builds the setting's select information and its item-level constraint
// state again after the device data changed: 1, or 0 (nothing left built).
INT uiSelectinfoReMake(HWND dialog, INT dlgNo, WORD settingId);
// The limits of a range item (select method 4 or 6: item 0 the minimum, item
// 1 the maximum): 1, else 0.
INT uiGetSelItemMaxMin(const MsgInfo* msg, WORD settingId, LONG* maximum, LONG* minimum);

// The device web page button: every message goes to the button type handler;
// WM_COMMAND opens the printer's web page and answers 0 when it opened, 1
// otherwise.
INT uiEWSBtn(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param);

// ---- Fonts -------------------------------------------------------------------------------

#define UI_FONTINFO_STAMP 1
#define UI_FONTINFO_HEADER 2
// Creates the two display fonts into the `UiData` and the two controls; 1/0.
INT uiDspCom_uiDispFontSize(HWND dialog, INT boldResId, INT italicResId);
// Writes the font the font-name setting of the kind resolves to into its
// nine font settings (stamp: 305 and 312-319; header: 358 and 365-372), the
// name only for an installed font or the fallback face. Without a resolved
// font the first font of the sheet's installed-font list is taken. 1 with a
// new list of the identifiers written (GlobalFree) and their count; 0 and
// nothing on failure.
INT uiDspCom_SetFontNameInfo(MsgInfo* msg, WORD** ids, DWORD* count, LPVOID devmode, LPVOID printerData,
                             INT kind);
