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
