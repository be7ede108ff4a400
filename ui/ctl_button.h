// Push buttons of the pages and child dialogs (control type 6). A button row's
// `ButtonParam` names what a click does:
//   0 nothing of its own (the row's custom handler acts);
//   1 OK of a child dialog: every control checks its value (2526, the first
//     refusal keeps the dialog), then the dialog is applied as a child dialog
//     and ends with 1;
//   2 Cancel of a child dialog: every control shows its stored value again
//     (2527), the dialog is reset as a child dialog and ends with 2;
//   3 Default: every setting of the dialog goes to its device default, the
//     constraint rules are solved over the whole settings, and the user
//     confirms the settings the rules changed beyond the dialog's own ones
//     (declining restores the settings from before the click);
//   4, 5 a child dialog or child sheet on a copy of the working settings; its
//     result replaces the dialog's working settings and every control shows
//     them again;
//   6 help of the dialog;
//   8, 9 a file chosen with the open or save dialog, checked (lengths, name
//     and folder characters, the table's callback) and stored into settings;
//     a refused choice shows the dialog again, a failure ends the choice;
//   10 the shell opens a document or web address named by a resource string
//     or by the device data (only web addresses are taken from there).
// At activation and display updates a button follows the constraint state
// of the function identifier it shows; a user without permission sees every
// restricted button disabled.
//
// Folders in the file tables may name %SYSTEM%, %ICM% (the colour folder of
// the system) or %DRIVER% (the driver folder): the text before the name is
// kept, the name replaced, and the text after the closing '%' dropped.
#pragma once
#include "plat/commdlg.h"
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

// Kinds of ButtonParam.
#define UI_BTN_NONE 0
#define UI_BTN_OK 1
#define UI_BTN_CANCEL 2
#define UI_BTN_DEFAULT 3
#define UI_BTN_DIALOG 4
#define UI_BTN_SHEET 5
#define UI_BTN_HELP 6
#define UI_BTN_OPENFILE 8
#define UI_BTN_SAVEFILE 9
#define UI_BTN_URL 10

// Resource strings: the caption of the button's message boxes, and the
// too-long message of the form folder (file name, folder, half the folder).
#define IDS_BTN_CAPTION 265
#define IDS_BTN_FORM_TOO_LONG 448
// The stamp page's dialog number (the order of message 448's arguments).
#define UI_DLG_STAMP 17
// The default-directory identifier that names the favourites folder.
#define UI_BTN_FAVORITE_DIR 0x9016
// The form folder setting: its stored value is folder and file name.
#define UI_BTN_FORM_DIR_ID 1829
// Printer-information item of the device data naming the web address.
#define UI_BTN_URL_ITEM 32

struct ButtonParam {
  DWORD dwKind;        // UI_BTN_*
  const void* pParam;  // the kind's descriptor, or null
  DWORD dwReserved1;   // read by some page handlers only
  DWORD dwReserved2;
};

// Kind 4.
struct BtnMakeDisp {
  const DialogBox* pDialog;
  DWORD dwCheck;  // 1: check the function identifier before opening
  WORD wFuncId;
  DWORD dwReserved;
};

// Kind 5.
struct BtnMakeTabSheet {
  const DialogBox* pDialog;  // the pages
  WORD wPageNum;
  INT iStartId;  // template id of the page shown first; -3 the first page
  DWORD dwReserved1;
  DWORD dwReserved2;
  INT iTitleStrId;   // -3 none
  WORD wTitleDdmId;  // the device-data name of this setting is the caption; 0 none
};

// Kind 10: a resource string id, -3 for the first string of printer-info
// item 32 of the device data.
struct BtnURLJump {
  INT iStrId;
};

// Check flags of BtnOpenFileTbl.
#define UI_OFN_CHK_DIRCHARS 0x01
#define UI_OFN_CHK_NAMECHARS 0x02
#define UI_OFN_CHK_DIRLEN 0x04
#define UI_OFN_CHK_NAMELEN 0x08
#define UI_OFN_CHK_PATHLEN 0x10
#define UI_OFN_CUT_EXT 0x20
// No network button in the file dialog.
#define UI_OFN_NONETWORKBUTTON 0x00020000
// Dialog flags -1 stand for these.
#define UI_OFN_DEFAULT_FLAGS (OFN_READONLY | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | UI_OFN_NONETWORKBUTTON)

// Accepts (non-zero) or refuses a chosen path: (context, path, offset of the
// file name, offset of the extension).
typedef INT (*UiOpenFileCheck)(MsgInfo* msg, LPCWSTR path, WORD nameOffset, WORD extOffset);

struct BtnOpenFileTbl {
  INT iFilterNameId;  // -3 none
  INT iFilterId;
  DWORD dwFilterIndex;
  INT iMaxName;  // characters
  INT iMaxDir;   // bytes of the ANSI form
  INT iMaxPath;  // bytes of the ANSI form
  INT iTooLongMsgId;
  INT iRefuseMsgId;  // 0 none
  WORD wInitNameId;  // setting that pre-fills the file name; 0 none
  WORD wReserved1;
  INT iInitDirStrId;  // -3 none
  WORD wDefDirId;     // item whose device-data default names the folder; 0 none
  WORD wReserved2;
  INT iTitleId;   // -3 none
  INT iFlags;     // OPENFILENAMEW flags; -1 UI_OFN_DEFAULT_FLAGS
  INT iDefExtId;  // -3 none
  UiOpenFileCheck pfnCheck;
  WORD wDirId;   // receives folder and file name
  WORD wNameId;  // receives the file name
  WORD wPathId;  // receives the path
  BYTE bCheck;   // UI_OFN_*
  BYTE bReserved;
  const EditStr* pDirRule;
  const EditStr* pNameRule;
};

#define UI_OFN_PATH_CHARS 261
#define UI_OFN_TEXT_CHARS 127
#define UI_OFN_FILTER_CHARS 128

// The working area of one file dialog.
struct OpenFileBlock {
  WCHAR szInitDir[UI_OFN_PATH_CHARS];
  WCHAR szFile[UI_OFN_PATH_CHARS];
  WCHAR szTitle[UI_OFN_TEXT_CHARS];
  WCHAR szDefExt[UI_OFN_TEXT_CHARS];
  WCHAR szFilter[UI_OFN_FILTER_CHARS];  // name, 0, pattern, 0, 0
  LPWSTR pExpandedDir;                  // freed after the dialog
  OPENFILENAMEW ofn;
};

// The common buttons' parameters (OK, Cancel, Default, Help).
extern const ButtonParam UiBtnParamOK;
extern const ButtonParam UiBtnParamCancel;
extern const ButtonParam UiBtnParamDefault;
extern const ButtonParam UiBtnParamHelp;

// The type handler: PSN_SETACTIVE and 2524 the constraint state, WM_COMMAND
// the click; 0 for every other message.
INT uiButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param);
// Performs the row's kind: 0 (also without parameter), 1 without row.
INT uiButtonCommand(MsgInfo* msg, WPARAM wParam, const ControlTbl* row, const ButtonParam* param);
// Applies the constraint action of the row's current function identifier to
// the button (actions other than 0 and 6 disable it without permission). 1
// when applied, else 0.
INT uiButtonConstCheck(MsgInfo* msg, UINT message, LPARAM lParam, const ControlTbl* row);

INT uiButtonOK(MsgInfo* msg);
INT uiButtonCancel(MsgInfo* msg);
// 1 done (the handler result of the message: 1 applied, 2 declined), 0
// failed with the settings as before. The redisplay it asks for names
// `button` (the Default button's row) as the change's origin, so that every
// list and combo box of the dialog shows the defaults.
INT uiButtonDefault(MsgInfo* msg, const ControlTbl* button);
// Keeps the identifiers of `list` (*count of them) not set by the dialog's
// own defaults (zero-terminated `own`) or whose working value now differs
// from the defaults copy; a read failure ends the filtering with what is
// kept so far. 1, or 0 for a missing argument.
INT local_CutConstDefaultSetting(WORD* list, DWORD* count, const WORD* own, const SettingData* work,
                                 const SettingData* defaults);

// Child dialog or sheet (kinds 4, 5): 1 done or not opened on purpose, 0 the
// check refused, -1 the window could not be made.
INT uiButtonMakeScreen(MsgInfo* msg, const ButtonParam* param);
// The dialog's result, -1 when the entry, template or procedure is missing.
INT uiButtonMakeDialog(MsgInfo* msg, const DialogBox* entry, LParamTbl* child);
// 1 OK, 2 Cancel, -1 on failure.
INT uiButtonMakeTabSheet(MsgInfo* msg, const BtnMakeTabSheet* sheet, LParamTbl* child);

// Kinds 8 and 9: 1 stored, 2 cancelled, -1 failed.
INT uiButtonOpenFileDialog(MsgInfo* msg, DWORD kind, const BtnOpenFileTbl* table);
// Fills the zeroed block for the dialog: 1, or 0.
INT uiButtonMakeParamOpenFile(MsgInfo* msg, const BtnOpenFileTbl* table, OpenFileBlock* block);
// A new string (GlobalFree) with the folder name between '%' expanded; null
// for an empty, unclosed or unknown name or a failing system-folder query.
LPWSTR uiButtonParseDirString(LPCWSTR text);
// Checks and stores the chosen path of the block: 0 stored, 1 refused (a
// message was shown), -1 failed.
INT uiButtonSetDataOpenFile(MsgInfo* msg, const BtnOpenFileTbl* table, OpenFileBlock* block);
// A warning box with message `msgId` (message 448 formatted with the table's
// limits): 1, or 0 when the box fails; nothing for -3.
INT uiButtonErrMsgWindow(MsgInfo* msg, const BtnOpenFileTbl* table, HWND window, INT msgId);
