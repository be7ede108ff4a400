// The Stamp page of the document sheet (dialog 17) and the handlers of its
// stamp editors (text stamps: dialogs 18 new / 19 edit; bitmap stamps: 40
// new / 41 edit).
//
// A stamp lives in eleven settings of the working DEVMODE while it is edited
// and is copied whole between them and the per-user stamp store (832-byte
// StampInfo records, at most 32, six built in). The store is written only by
// the check at page start (an unregistered stamp of the settings is
// registered, or cleared when 32 are stored; a stamp differing from the
// stored one is written back or replaced on the user's answer), by Delete
// (never of a built-in stamp) and by an editor's OK.
//
// Rules kept here:
// - a new text stamp whose name the user left untouched is named after its
//   text, cut to 32 bytes of its ANSI form without splitting a double-byte
//   character;
// - the form folder, when it can be edited, must end in a part of 1 to 8
//   characters that is not blanks only, or the page is not left;
// - the installed-font list of the stamp never offers a vertical ("@") font;
//   it is built when the page is shown (the LOGFONTs in the UiData, the
//   choices of the stamp's and the header's face, 305 and 358) and freed
//   when the page is left;
// - a text or path edit "stored a change" when its setting differs after the
//   edit lost the focus from what it held when it got it (text edits store
//   as they are typed); a list or combo box when its handler asked for a
//   display update.
#pragma once
#include "ctl_button.h"
#include "plat/win.h"
#include "stamp/stamp.h"
#include "ui_records.h"

#define UI_STAMP_ROWS 18
#define UI_EDITSTAMP_ROWS 29
#define UI_EDITBITMAP_ROWS 22
extern const ControlTbl UiIdTblStamp[UI_STAMP_ROWS];
extern const ControlTbl UiIdTblEditStamp[UI_EDITSTAMP_ROWS];
extern const ControlTbl UiIdTblEditBitmap[UI_EDITBITMAP_ROWS];

// The form folder of the form-creation button.
extern const BtnOpenFileTbl BtnOpenFileTblFormDir;

// Kinds of loading a stamp into the settings.
#define UI_STAMP_CLEAR 0    // the default stamp with empty name and text
#define UI_STAMP_BYNAME 1   // the stored stamp of that name
#define UI_STAMP_BUILTIN 2  // the built-in stamp of that name

// The 28 settings a reloaded stamp changes.
#define UI_STAMP_CHANGED_COUNT 28
extern const WORD UiStampChangedId[UI_STAMP_CHANGED_COUNT];

// Fills `out` from the eleven stamp settings: 1, or 0 when one cannot be read.
INT uiStampGetInfoFromDevmode(HWND dialog, CdddHandle* cddd, LPVOID devmode, LPVOID printerData,
                              StampInfo* out);
// Loads a stamp into the settings (the name is taken from `record`, null for
// none): 0, -3 when the store gives no stamp, -1 when a setting is not written.
INT uiStampEntryToDevmode(const StampInfo* record, HWND dialog, INT kind, CdddHandle* cddd, LPVOID devmode,
                          LPVOID printerData);
// Reports the stamp changed-ID list: 1, or 0.
INT uiAddStampChangedId(MsgInfo* msg);
// Rebuilds the stamp list's choices (setting 298 on dialog 17) and asks for a
// display update of 297 and 298.
INT uiStampNameTblUpDate(HWND dialog, MsgInfo* msg, const ControlTbl* row);
// The check of the settings' stamp (of the dialog's working settings)
// against the store, at page start and after a favourite is applied: 1 when
// nothing was to be done or it was settled, 0 on a failure.
INT uiStampCheck(HWND dialog);

// The name a new text stamp takes from its text: the text cut to 32 bytes of
// its ANSI form (31 when the 32nd would split a double-byte character).
void uiStampNameFromText(LPCWSTR text, WCHAR out[QMSTAMP_NAME_CCH]);
// 1 when the form folder's last part (after the last '\', or the whole text)
// has 1 to 8 characters and is not blanks only.
INT uiStpDsp_IsFormDirOk(LPCWSTR folder);
// 1 when the bitmap path is empty or blanks only.
INT uiStampIsBlankPath(LPCWSTR path);
// Keeps a name starting with "@" (a vertical font) out of the font list.
INT uiStampIsVerticalFont(LPCWSTR face);

// Installed-font list of the page (from activation until the page is left).
INT uiStampMakeLogfontlist(MsgInfo* msg);
INT uiStampDeleteLogfontlist(MsgInfo* msg);

// Custom handlers (the row's type handler is chained unless said otherwise).
INT uiStamplist(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStampNewEditButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiBitmapNewEditButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStampDelete(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStpDsp_CommonFormUnvisible(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspBtnFormReEnt(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStpDsp_HeaderBtn(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStampString(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStampSetColor(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStampDisplayInit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiBitmapDisplayInit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStampFontName(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStampSetFreeColor(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspStampPosButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiBitmapOpenFile(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiBitmapString(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStampDefaultSet(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStampOK(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// The registration an editor's OK makes once the name is checked: 0 the
// dialog closes, 1 it stays open (a message was shown).
INT uiStampOKRegister(MsgInfo* msg, HWND dialog, INT dlgNo);

// The page's own lifecycle steps (slots 1 to 5 of its procedure).
INT uiDlgStamp_InitDialog(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiDlgStamp_SetActive(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiDlgStamp_KillActive(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiDlgStamp_Reset(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
INT uiDlgStamp_Apply(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
