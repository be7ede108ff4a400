// The favourites dialogs' shared pieces: the item data of the Edit
// favourites list (control 1707, one line per favourite in display order),
// the import and export file buttons with their file tables, and the check
// that imports a chosen favourites file as a new user favourite.
//
// An imported favourite takes the smallest slot (1-28) no line of the list
// uses; it is stored at once, with its margins, and appended as the last
// line. A file the reader refuses shows message 4716 with its path. When the
// whole-settings rules change the imported settings, message 4720 names the
// favourite and the rules' text, and the corrected settings are stored again.
// An export proposes the line's name without the characters \ / : , ; * ? "
// < > | as file name, and first makes the favourites folder when the model
// names one. Each favourite is drawn with the icon of an item of the model's
// favourite list (0x9018), here and in the Paper page's combo.
#pragma once
#include "ctl_button.h"
#include "plat/win.h"
#include "ui_records.h"
#include "ui_usersel.h"

struct CdddHandle;

#define UI_UED_LIST 1707
#define UI_UED_NAME_EDIT 1705
#define UI_UED_COMMENT_EDIT 1702
// Setting that carries the proposed and the chosen export file name.
#define UI_UED_FILE_ID 375
// Resource strings: the caption of the dialogs' messages, the field names,
// the refused file and the corrected import.
#define IDS_UED_CAPTION 265
#define IDS_UED_FIELD_NAME 4712
#define IDS_UED_FIELD_COMMENT 4713
#define IDS_UED_FIELD_FAVOURITE 4714
#define IDS_UED_FILE_REFUSED 4716
#define IDS_UED_DUPLICATE 4717
#define IDS_UED_IMPORT_CORRECTED 4720

// Item data of a line of the Edit favourites list.
struct UedAllListStruct {
  LPVOID pDevmode;  // null: the slot is read from the store
  WCHAR szName[34];
  LPWSTR pComment;  // owned (GlobalFree)
  DWORD dwFlag;     // 0 built-in, 1 the user's
  WORD wSlot;       // 1..28
};

// The file tables of the import (open, with the file check) and export (save,
// the chosen path into setting 375) buttons.
extern const BtnOpenFileTbl BtnOpenFileTblUedRead;
extern const BtnOpenFileTbl BtnOpenFileTblUedWrite;

// The smallest slot 1..count not in the zero-ended list of `count` slots; -1
// when all are used.
INT local_UadUserSelCreateIndex(const WORD* list, INT count);
// The smallest slot 1..28 that no line of the dialog's list uses; 0 when all
// are used or the list is missing.
INT local_GetNoUseUserSelIndex(HWND dialog);
// A new list item (the comment copied); null without memory.
UedAllListStruct* local_NewUedAllListStruct(LPCWSTR name, LPCWSTR comment, DWORD flag, WORD slot);
// Frees an item and its comment; 0 for null.
INT local_UedAllListStructFree(UedAllListStruct* item);
// Appends (line -1) or inserts a line with its item; the line's index, or -1
// (the item then stays the caller's).
INT local_setUedAllList(HWND dialog, LPCWSTR text, UedAllListStruct* item, INT line);
// The text (34 characters) and item of a line (-1 the selected one); 1 / 0.
INT local_getUedAllList(HWND dialog, LPWSTR text, UedAllListStruct** item, INT line);
// The file name proposed for an export: the name without \ / : , ; * ? " < > |.
void local_UedExportFileName(LPCWSTR name, LPWSTR out, INT capacity);

// The item of the device data's favourite list (0x9018) whose icon marks a
// favourite in the Paper page's combo and the Edit dialog's list. The list's
// first item stands for the settings in use and no built-in favourite is
// made of it: the built-in favourite of slot n comes from item n + 1 and
// shows its icon, a user's favourite shows the work area's user icon item
// (the first item). 0: no icon.
WORD local_FavoriteIconItem(const UserSelWorkArea* area, DWORD flag, WORD slot);
// Draws a line of a favourites list or combo: highlight colours when
// selected, grey text when disabled, the text at x = 20 centred vertically
// (moved down by `textDrop` pixels), clipped and opaque over the line, and
// the icon of favourite-list item `iconItem` at the line's top-left corner.
// The device context's colours come back afterwards. 1, or 0 for a missing
// context or text.
INT local_DrawFavoriteLine(HDC dc, const RECT& line, UINT itemState, LPCWSTR text, HINSTANCE resource,
                           CdddHandle* cddd, WORD iconItem, INT textDrop);
// Makes the favourites folder with every folder above it when the device
// data has a default for the favourites folder (item 36886): the default
// folder of the favourites, which in the NT 4.0 build lies one level deeper.
// 1 when the folder exists afterwards, 0 otherwise (also without default).
INT local_CreateFavoriteDir(CdddHandle* cddd);

// The import button's file check: imports the file into a free slot and
// appends its line. 1 imported, 0 refused (message 4716 shown).
INT uiDspUed_CheckFile(MsgInfo* msg, LPCWSTR path, WORD nameOffset, WORD extOffset);

// ---- Add favourite (dialog 30) ----------------------------------------------
// Name combo 1698 (the user favourites' names as choices, at most 32 bytes;
// a built-in favourite's name is refused with 4717), comment 1700 (255
// bytes) and OK 1092: the name of a user favourite replaces it; with 28
// favourites message 482; otherwise the working settings are stored in the
// smallest free slot, put first in the slot list and at the head of the
// entry list, and the favourite index (442) becomes 0.
#define UI_UAD_ROWS 3
extern const ControlTbl UiIdTblUad[UI_UAD_ROWS];
INT uiUadNameEditComb(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUadCommentEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUadOKButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
// The work area's name and comment fields; null without a work area.
LPWSTR local_GetUiDataName(HWND dialog);
LPWSTR local_GetUiDataComment(HWND dialog);
// 1 when the text is a valid name (32 bytes) or comment (255 bytes).
INT local_IsFavoriteName(LPCWSTR text);
INT local_IsFavoriteComment(LPCWSTR text);

// ---- Edit favourites (dialog 31) --------------------------------------------
// The list 1707 holds one line per favourite (item data UedAllListStruct)
// from WM_INITDIALOG to OK or Cancel. Up, Down, Delete, Import and Export
// first check the name edit (a valid name that no other line has). Delete
// stores the slot list at once (Cancel keeps the deletion); OK stores every
// line's name and comment, the slot list in line order and the favourite
// index, and rebuilds the entry list. User favourites only can be renamed,
// commented, deleted and exported.
#define UI_UED_ROWS 10
extern const ControlTbl UiIdTblUed[UI_UED_ROWS];
INT uiUedAllList(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUedUpButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUedDownButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUedDeleteButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUedNameEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUedCommentEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUedReadFileButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUedWriteFileButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUedOKButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiUedCancelButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
// Button and edit states for the selected line (-1 none).
INT local_setStateUed(HWND dialog, INT line);
// Moves the selected line by `step` (-1 up, 1 down) with its item; 1 / 0.
INT local_uiListPositionChange(HWND dialog, INT step);
// Draws a line of the list (WM_DRAWITEM): its name and the favourite's icon.
INT local_UedAllListOwnerDraw(HWND dialog, DRAWITEMSTRUCT* draw);
// 1 when the name edit holds a valid name no other line has.
INT local_CheckFavoriteNameString(HWND dialog);
// The Edit dialog's procedure and its WM_INITDIALOG step: the settings tree
// (control 1712) takes the place of the hidden placeholder 1759, then the
// child dialog starts as usual.
INT_PTR CALLBACK uiDlgUserEdit(HWND, UINT, WPARAM, LPARAM);
INT uiDlgUserEdit_InitDialog(HWND, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*);
#define UI_UED_TREE 1712
