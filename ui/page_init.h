// The Init page of the printer sheet (dialog 5) and its two account-mode
// dialogs: the administrator's defaults (dialog 42) and the user's own
// entries (dialog 43).
//
// - The Init page chooses the account mode (0x142B). Mode 0 offers only the
//   administrator's button 1352, any other mode only the user's button 1353.
//   Its other buttons open the TrueType substitution and user-defined paper
//   dialogs. Without permission its Default button resets only the user's own
//   job-owner settings (name 0x141E, password 0x141C and its encoded form
//   0x1429); with permission it is the ordinary Default button.
// - In both account-mode dialogs the owner-name type combo decides what the
//   name edit shows: the login user name (a display entry, read-only), the
//   specified owner name, or nothing. The selection tables below map each
//   type to the setting shown and to the setting whose value decides the
//   edit's visibility. Type 0 (login name) shows nothing unless the model
//   offers the login name (capability bit 0x1000000). The login name is
//   "UnknownUser" when it breaks the name edit's character rules, and is cut
//   to the edit's limit.
// - A stored name longer than the limit of the newly chosen type asks the
//   user (message 492): OK shortens and stores it, Cancel puts the type back.
// - The password edits show the encoded password setting (0x1428 and 0x1429)
//   on models with capability bit 0x40000000 and store through the password
//   encoder there; elsewhere they store plain text. The edit parameter is
//   built for each message from the sheet's own capability word, so one
//   printer's capabilities never reach another sheet of the process.
// - Choosing an owner-name type empties the dialog's password edit.
// - Account-mode rules (from the page's account mode 0x142B and the dialog's
//   own mode 0x142C or 0x142D) disable the owner, account and authentication
//   controls of a dialog whose mode is not the active one. They are applied
//   by the owner edits and, last, by the dialog procedures after every
//   message that may change what the dialog shows.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define INIT_ACCOUNT_MODE 0x142B
#define INIT_ADMIN_MODE 0x142C
#define INIT_USER_MODE 0x142D
#define INIT_OWNER_TYPE 0x1407
#define INIT_OWNER_TYPE_USER 0x143A
#define INIT_OWNER_NAME 0x1401
#define INIT_OWNER_NAME_USER 0x141E
#define INIT_PASSWORD 0x1420
#define INIT_PASSWORD_USER 0x141C
#define INIT_PASSWORD_ENCODED 0x1428
#define INIT_PASSWORD_ENCODED_USER 0x1429
#define INIT_LOGIN_NAME 0x9017
#define INIT_NOTHING 0x9029

#define INIT_ADMIN_BUTTON 1352
#define INIT_USER_BUTTON 1353
#define INIT_DEFAULT_BUTTON 1090

// Capability word 1 of the UI data: the model takes the login user name as
// job owner, and it stores owner passwords encoded.
#define UI_CAP1_LOGIN_OWNER 0x1000000
#define UI_CAP1_ENCODED_OWNER_PASSWORD 0x40000000

// Message asking whether a name too long for the chosen type is shortened.
#define IDS_INIT_NAME_TOO_LONG 492

#define UI_INIT_ROWS 9
#define UI_ACCOUNT_ROWS 12
#define UI_ACCOUNT_USER_ROWS 13

extern const ControlTbl UiIdTblInit[UI_INIT_ROWS];
extern const ControlTbl UiIdTblAccountMode[UI_ACCOUNT_ROWS];
extern const ControlTbl UiIdTblAccountModeUser[UI_ACCOUNT_USER_ROWS];

// An owner-name type, the setting its edit shows, and the setting whose
// value decides the edit's visibility (0: nothing decides).
struct OwnerSelectInfo {
  WORD wType;
  WORD wShowId;
  WORD wDecideId;
};
extern const OwnerSelectInfo SelectInfoJobOwnerName[3];
extern const OwnerSelectInfo SelectInfoJobOwnerPassword[3];
extern const OwnerSelectInfo SelectInfoJobOwnerNameBll[3];
extern const OwnerSelectInfo SelectInfoJobOwnerPasswordBll[3];
extern const INT nSelectInfoNum;
extern const INT nSelectInfoNumBll;

// Character rules of the owner name (printable single-byte characters) and
// of the owner password (printable single-byte characters without blank).
extern const EditStr EditStrBllOwnerName;
extern const EditStr EditStrBllJobOwnerPassword;

// The setting an edit shows for an owner-name type and the setting deciding
// its visibility (0 for none), from the administrator's (`local_GetShowWindow`)
// or the user's table: the entry of the type, else 0x9029. Type 0 without
// capability bit 0x1000000 shows 0x9029. 1, or 0 for a null output.
INT local_GetShowWindow(const UiData* uiData, const OwnerSelectInfo* table, INT count, DWORD type,
                        WORD* showId, WORD* decideId);
INT local_GetShowWindowBll(const UiData* uiData, const OwnerSelectInfo* table, INT count, DWORD type,
                           WORD* showId, WORD* decideId);
// The login user name as the name edit shows it: "UnknownUser" when the name
// breaks the rules, cut to `limit` bytes of its ANSI form. 1, or 0 for a null
// output.
INT local_DspMakeJOAUOwnerName(LPWSTR out, INT chars, INT limit);
// The question about a name too long for the chosen type: 3 go on (the name
// was shortened and stored), 0 the type was put back, 1 otherwise.
INT local_JobOwnerErrMsgWindow(MsgInfo* msg, const ControlTbl* row, WORD nameId, INT limit);

// Applies the account-mode rules to an account-mode dialog (42 or 43) as its
// settings stand: 1, or 0 for another dialog or a window without table.
INT local_AccountModeRules(HWND dialog, INT dlgNo);

INT uiAccountModeButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiIntDefaultButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiInitSpecifyJobOwnerNameProc(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiInitConstDetailSetForEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiInitJobOwnerPasswordProc(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiBllSpecifyJobOwnerNameProc(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiBllConstDetailSetForEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiBllJobOwnerPasswordProc(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
