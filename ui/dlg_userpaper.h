// The user-defined papers dialog (dialog 24): the printer's 20 user papers,
// each with a width and length in tenths of a millimetre and an optional
// display name, shown in millimetres (one decimal) or inches (two decimals).
//
// Slot i is the i-th paper record of the device data whose width range and
// length range are both real ranges; its sizes are the printer-data settings
// 5889 + i (width) and 5909 + i (length), its display name 5929 + i (at most
// 14 bytes in the ANSI code page). Every slot takes the ranges of the last
// such record. The initial sizes are those of the spooler form named with
// the slot's default name (A4 when there is none).
//
// The dialog works on a node list kept in the UI data from WM_INITDIALOG to
// OK, Cancel or Escape; nothing is stored before OK, which stores all 20
// slots: the sizes as spooler forms and printer-data settings (only for a
// user who can write the machine's registry), then the names. Entries are
// checked when an edit loses the focus: the range (700), a width above the
// length (379) or a length below the width (377), and whether the paper keeps
// an imageable area with its margins (728). A number whose digits already
// exceed the range is refused as it is read, so a long entry cannot wrap
// around into the range.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define UI_USRDFN_SLOTS 20
#define UI_USRDFN_ROWS 13
#define UI_USRDFN_NAME_CCH 33
// Bytes of a display name in the ANSI code page.
#define UI_USRDFN_NAME_BYTES 14
// Settings of slot 0 (slot i adds i).
#define UI_USRDFN_WIDTH_ID 5889
#define UI_USRDFN_LENGTH_ID 5909
#define UI_USRDFN_NAME_ID 5929
// Controls.
#define IDC_USRDFN_LIST 1286
#define IDC_USRDFN_WIDTH 1010
#define IDC_USRDFN_WIDTH_SPIN 1029
#define IDC_USRDFN_LENGTH 1011
#define IDC_USRDFN_LENGTH_SPIN 1030
#define IDC_USRDFN_MM 1565
#define IDC_USRDFN_INCH 1566
#define IDC_USRDFN_NAME_CHECK 1014
#define IDC_USRDFN_NAME_LABEL 1274
#define IDC_USRDFN_NAME 1204
#define IDC_USRDFN_DEFAULT 1304
#define IDC_USRDFN_OK 1306
#define IDC_USRDFN_CANCEL 1305
#define IDC_USRDFN_WIDTH_TITLE 1275
#define IDC_USRDFN_LENGTH_TITLE 1276
#define IDC_USRDFN_WIDTH_UNIT 1278
#define IDC_USRDFN_LENGTH_UNIT 1279

// One slot.
struct UsrDfnNode {
  LPWSTR pDefaultName;  // UI_USRDFN_NAME_CCH characters
  WORD wPaperId;
  WORD wWidth;      // tenths of a millimetre
  WORD wLength;     // tenths of a millimetre
  LPWSTR pDspName;  // UI_USRDFN_NAME_CCH characters, empty = no name
  LONG lMinWidth;
  LONG lMinLength;
  LONG lMaxWidth;
  LONG lMaxLength;
  UsrDfnNode* pNext;
};

// The list's head: the dialog-wide state and the first slot.
struct UsrDfnInfo {
  WORD wWidthSpinPos;
  WORD wLengthSpinPos;
  DWORD dwOneShot;  // suppresses the next check after a reported failure
  WORD wUnit;       // UI_UNIT_*
  DWORD dwAdmin;    // the machine's registry is writable
  UsrDfnNode* pFirst;
};

extern const ControlTbl UiIdTblUsrDfnPpr[UI_USRDFN_ROWS];

INT_PTR CALLBACK uiDlgUserDefine(HWND, UINT, WPARAM, LPARAM);
INT uiDlgUserDefine_InitDialog(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiDlgUserDefine_Command(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);

// The node list of the UI data: 1 built, 0 nothing (an allocation failure
// frees what was built).
INT uiInitDefineInfo(UiData* uiData, LPVOID devmode, LPVOID printerData);
void uiFreeDefineInfo(UiData* uiData);
// Every slot to 210 x 297 mm (sizes only for an administrator) with its
// default name; spin positions 0, flag clear, the default unit. 1/0.
INT uiSetDefaultDefineInfo(UiData* uiData, UsrDfnInfo* head);
// Slot n of the list, or null.
UsrDfnNode* uiGetDefineNode(UsrDfnInfo* head, INT n);

// Display.
INT uiSetDefineLB(HWND dialog, UsrDfnInfo* head, INT select);
INT uiSetDefineWidth(HWND dialog, UsrDfnInfo* head, INT n);
INT uiSetDefineLength(HWND dialog, UsrDfnInfo* head, INT n);
INT uiSetDefineName(HWND dialog, UsrDfnInfo* head, INT n);
INT uiSetDefineUnit(HWND dialog, UsrDfnInfo* head);
INT uiSetDefineTitle(HWND dialog, UsrDfnInfo* head);
// The value (tenths of a millimetre for unit 0, hundredths of an inch for
// unit 1) as "v.d" or "v.dd" into `out` (`chars` characters). 1/0.
INT uiSetDefineValue(LPWSTR out, INT chars, LONG value, INT unit);
// Parses an entry in the unit: tenths of a millimetre or hundredths of an
// inch, -1 when the text breaks the rules or the value exceeds `limit`.
LONG uiGetDefineValue(LPCWSTR text, INT unit, LONG limit);
// Between tenths of a millimetre and hundredths of an inch, rounded half
// away from zero.
LONG uiUsrDfn_MmToInch(LONG tenthsMm);
LONG uiUsrDfn_InchToMm(LONG hundredthsInch);

// Checks and stores the entry of slot n: 1 stored, -1 out of range, -3 the
// width exceeds the length (-2 the length is below the width), -4 no
// imageable area.
INT uiUpdateDefineWidth(MsgInfo* msg, HWND dialog, UsrDfnInfo* head, INT n);
INT uiUpdateDefineLength(MsgInfo* msg, HWND dialog, UsrDfnInfo* head, INT n);
// One step of a spin (down: the value falls): 1, or the refusal as above.
INT uiUpdateDefineWidthSpin(MsgInfo* msg, HWND dialog, UsrDfnInfo* head, INT n, BOOL down);
INT uiUpdateDefineLengthSpin(MsgInfo* msg, HWND dialog, UsrDfnInfo* head, INT n, BOOL down);
INT uiUpdateDefineName(HWND dialog, UsrDfnInfo* head, INT n);
INT uiUpdateDefineNameCheck(HWND dialog, UsrDfnInfo* head, INT n);
// OK's storing steps: 1, or 0 when a step stopped.
INT uiSaveDefineSize(MsgInfo* msg, UiData* uiData, UsrDfnInfo* head);
INT uiSaveDefineName(MsgInfo* msg, UiData* uiData, UsrDfnInfo* head);

// Messages (caption 265, warning icon).
INT uiDisplayDefineWidthMessage(HWND dialog);
INT uiDisplayDefineLengthMessage(HWND dialog);
INT uiDisplayDefineValueMessage(HWND dialog, UsrDfnInfo* head, INT n, BOOL length);

// Row handlers.
INT uiUspDfnPprList(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUspDfnShrtEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUspDfnLngEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUspSpin(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUspDfnRadio(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUspNameCheck(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUspDfnNameEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUspDEFAULT(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUspOK(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUspCANCEL(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
