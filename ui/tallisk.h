// The accounting dialog's helpers (dialog 528 of the resource file): its edit
// limits, which edits are in use (an ID shown in clear or concealed), the two
// pages chosen by the radio buttons 1520 (accounting: user ID, password,
// account ID) and 1521 (authentication: user ID, password), the checks of the
// entered codes with their warnings, and moving the codes between the printer
// data, a TalData record and the dialog.
//
// Pass codes are held in the printer data, in TalData and in the hand-over
// file only in their encoded form (the pass-code encoder and Base64): the
// dialog decodes them to fill its edits and encodes what was typed.
//
// The hand-over text (TalliskHandOverText) is 512 bytes of UTF-16: the mode
// ("0" accounting, "1" authentication), the user ID, the encoded password, the
// account ID, the authentication user ID and its encoded password, each ended
// by a line feed, zero-filled after the text.
#pragma once
#include "plat/win.h"

// Controls of the accounting dialog.
#define IDD_TALLISK 528
#define IDC_TAL_BILL_RADIO 1520
#define IDC_TAL_AUTH_RADIO 1521
#define IDC_TAL_USER_LABEL 1522
#define IDC_TAL_USER 1523
#define IDC_TAL_PASS_LABEL 1524
#define IDC_TAL_PASS 1525
#define IDC_TAL_AUTH_USER_LABEL 1526
#define IDC_TAL_AUTH_USER 1527
#define IDC_TAL_AUTH_PASS_LABEL 1528
#define IDC_TAL_AUTH_PASS 1529
#define IDC_TAL_ACCOUNT_LABEL 1530
#define IDC_TAL_ACCOUNT 1531
#define IDC_TAL_ACCOUNT_HIDDEN 1533
#define IDC_TAL_AUTH_USER_HIDDEN 1534
#define IDC_TAL_CANCEL 1091
#define IDC_TAL_OK 1092
#define IDC_TAL_HELP 1341
// The warning when the hand-over file cannot be written.
#define IDS_TAL_HANDOVER_FAILED 9292

// The entered codes (444 bytes); the passwords encoded.
#pragma pack(push, 1)
struct TalData {
  WCHAR userId[33];
  WCHAR password[65];
  WCHAR accountId[33];
  WCHAR authUserId[25];
  WCHAR authPassword[65];
  BYTE authPage;  // 1: the authentication page is in use
  BYTE spare;
};
#pragma pack(pop)
static_assert(sizeof(TalData) == 444);

#define TAL_HANDOVER_BYTES 512

// Edit limits of the seven edits.
void setTalliskInputLimits(HWND dialog);
// 1 for the seven accounting edits.
INT isTalliskEditorId(INT control);

// Printer-data tests (accounting kind 5163 selects which flag counts).
INT isConcealUserIdEdit(LPVOID printerData);
INT isConcealAccountIdEdit(LPVOID printerData);
INT getAccountIdEditorId(LPVOID printerData);
INT getAuthenticIdEditorId(LPVOID printerData);
INT isSaveAccountingCodes(LPVOID printerData);
INT isAuthTabEdit(LPVOID printerData);
// 1 for a direct-fax job (job mode 334 is 5).
INT isDirectFaxJobMode(LPVOID devmode);

// The checkers of the entered texts; `authPage` is 1 while the
// authentication page is selected.
INT isJobOwnerName(LPCWSTR text, INT authPage);
INT isJobOwnerPassword(LPCWSTR text, INT authPage);
INT isAccountId(LPCWSTR text, INT authPage);
INT isAuthenticId(LPCWSTR text, INT authPage);
INT isAuthenticPassword(LPCWSTR text, INT authPage);

// Runs the control's checker on its text; 0 for a control without one.
INT validateInput(HWND dialog, INT control, INT authPage);
// The warning box of a control (none for a control without a row).
void showInvalidTalliskInputWarning(HWND dialog, INT control);
// 1 when the page's fields are valid; otherwise the page is shown, the
// field's warning given and the focus moved to it, and 0.
INT validateBillTabInputs(HWND dialog, LPVOID printerData, INT authPage);
INT validateAuthTabInputs(HWND dialog, LPVOID printerData, INT authPage);
// The accounting fields and, unless the job is a direct fax, the
// authentication fields.
INT validateAllInputsWithMessage(HWND dialog, LPVOID printerData, LPVOID devmode, INT authPage);

// Show one page and hide the other.
void showBillTab(HWND dialog, LPVOID printerData);
void showAuthTab(HWND dialog, LPVOID printerData);
// On the authentication page: the password and its label enabled only while
// a user ID is entered (an empty ID clears the password). 0 off that page.
INT fireAuthPassFieldChange(HWND dialog, LPVOID printerData);

// Codes between printer data, record and dialog.
void copy_tal_data(TalData* out, LPVOID printerData);
void paste_tal_data(LPVOID printerData, const TalData* data);
// Empty codes and mode 0; a fresh record for each call's holder to read, never
// to change.
const TalData* get_default_tal_data(void);
void paste_tal_view(HWND dialog, const TalData* data, LPVOID printerData);
void copy_tal_view(TalData* out, HWND dialog, LPVOID printerData);

// One pass code between its stored (encoded) and plain forms, into `out` of
// `size` characters; an empty text stays empty. `out`, or null when the
// conversion failed or the result does not fit.
LPWSTR decode_tal_text(LPCWSTR stored, LPWSTR out, INT size);
LPWSTR encode_tal_text(LPCWSTR plain, LPWSTR out, INT size);

// A direct-fax job: account mode (5183 = 0) and the authentication choice
// disabled.
void noAuthenticPrintIfDirectFax(LPVOID printerData, LPVOID devmode, HWND dialog);

// The 512-byte hand-over text of the printer data's codes and mode.
void TalliskHandOverText(LPVOID printerData, BYTE out[TAL_HANDOVER_BYTES]);

// Mode 1 encodes the text's ANSI bytes (pass-code encoder and Base64), any
// other mode decodes. 1 with the new string (GlobalFree); 0 for an empty or
// null text or an encoder error.
INT uiEncodeOrDecodeData(INT mode, LPCWSTR text, LPWSTR* out);

// ---- The dialog ----
// STARTDOC's accounting step. OK checks the codes of the chosen page (a
// warning keeps the dialog open), stores them in the printer data (pass codes
// encoded), creates a unique "QMA" file in the accounting folder (made when
// missing), names it in the DEVMODE (setting 1821) and sends that DEVMODE to
// the graphics DLL (escape 0x5005), writes the 512-byte hand-over text into
// the file and saves the user's setting record; the graphics DLL reads and
// deletes the file when it builds the job header. A folder, name or escape
// that fails keeps the dialog open; so does a file that cannot be written
// once the escape was sent (with warning 9292; the file is removed), since
// the graphics DLL would otherwise print without the codes. Cancel (2, 1091)
// ends it with -1; help (1341) opens context 21211 of the printer's help
// file.
struct TalliskParam {
  LPVOID printerData;
  LPVOID devmode;  // the whole driver DEVMODE
  HANDLE hPrinter;
  HDC hdc;
};
// -1 without a device context; when the printer data asks for the codes at
// print time (5163 = 0 and 5164 = 1, or 5163 = 1 and 5165 = 1) dialog 528
// over the active window and its result (1 OK, -1 Cancel); otherwise 1.
INT TalliskSetting(TalliskParam* param);
INT_PTR CALLBACK TalliskDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
