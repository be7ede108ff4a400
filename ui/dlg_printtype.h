// The print-type dialogs opened from the Paper page: secure print (user ID,
// password, document name), sample print (user ID, document name), box print
// (box number, box password, document name) and delayed print (start time,
// document name).
//
// The user ID, password, box password and document-name edits choose their
// length and character rules on every message from the model's capability
// bits (0x2: long user IDs and document names with double-byte characters;
// 0x40000000: the password is kept encoded in 0x1427 or 0x742). The chosen
// rules are built per message from the constant tables below, so no two
// dialogs or sheets ever share a written parameter.
//
// Cancelling a secure or sample dialog with an empty user ID falls back to
// normal printing (message 711), unless the pre-configuration file enforces
// the print type; OK with an empty user ID is refused (701). Box numbers
// are 1 to 500 (446); an empty one passes and a text that is not a number
// is refused without a message. Delay hours and minutes below 10 are shown
// with a leading zero.
#pragma once
#include "plat/win.h"
#include "ui_records.h"

#define UI_SECURITY_ROWS 4
#define UI_SAMPLE_ROWS 3
#define UI_QUENDLE_ROWS 4
#define UI_DELAY_ROWS 6

extern const ControlTbl UiIdTblSecurityPrint[UI_SECURITY_ROWS];
extern const ControlTbl UiIdTblSamplePrint[UI_SAMPLE_ROWS];
extern const ControlTbl UiIdTblQuendlePrint[UI_QUENDLE_ROWS];
extern const ControlTbl UiIdTblDelayPrint[UI_DELAY_ROWS];

// Character rules (string numbers of code tables, zero-terminated).
extern const UINT ConfNameMinMax1b[];
extern const UINT ConfNameMinMax2b[];
extern const UINT NotInput2bMinMax2b[];
extern const UINT ConfPasswordMinMax1b[];
extern const UINT ConfPasswordMinMax2b[];
extern const UINT QuendleBoxMinMax1b[];
extern const UINT QuendleBoxMinMax2b[];
extern const UINT SecDocNameMinMax1b[];
extern const UINT SecDocNameMinMax2b[];
extern const EditStr EditStrQuendleBoxNum;

// Capability bits of the model.
#define UI_CAP1_LONG_NAMES 0x2
#define UI_CAP1_ENCODED_PASSWORD 0x40000000

// The edit parameter a run-time edit uses for the dialog's model: fills the
// caller's records and answers the setting to show (the table's row setting
// index).
struct PrintTypeEdit {
  EditInfo info;
  EditStr rules;
  EditInfo* table[1];
  INT settingPos;
};
INT uiPrintType_MakeEdit(HWND dialog, INT resId, PrintTypeEdit* out);

INT uiSecDsp_UserNameEditBox(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspSec_PasswordEditBox(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiQuendleBoxNumDsp_Proc(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiQuendleBoxPasswordDsp_Proc(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDlyDsp_TimeEditBox(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDlyDsp_TimeSpin(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspSec_ChangeSecurityDocNameEditTbl(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// Steps.
// Whether the user ID edit holds no character.
INT local_IsUserIDNULL(MsgInfo* msg, const ControlTbl* row);
INT local_IsEditStringNULL(HWND dialog, INT resId, INT chars);
// Clears the password (0x1427 with the encoded-password bit, else 0x140A).
INT local_SetPasswordNULL(MsgInfo* msg);
// Message 711 and the print type back to normal printing: 1, 0 when the
// print type cannot be written.
INT local_UserIDNULLErrCANCEL(MsgInfo* msg);
// Message 701 about the missing user ID.
INT local_DspUserIDNULLErrMsgOK(MsgInfo* msg);
// 1 when the box number passes, 0 when refused.
INT local_KBoxNumValidation(MsgInfo* msg, const ControlTbl* row);
INT local_KBoxPasswordKillFocus(MsgInfo* msg, const ControlTbl* row);
// Writes hour and minute below 10 with a leading zero into their edits.
INT local_DelayTimePadding(MsgInfo* msg);
