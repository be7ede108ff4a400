// The cover and insert sheet dialog (dialog 32), the fold dialog (dialog 33)
// and the Fax page (dialog 4).
//
// - Insert positions: settings 0x72A .. 0x73D (20 page numbers, 0 ends the
//   list) are edited as one text joined with ",". The edit keeps its working
//   text and the text at activation (kept-data kind 1). Validation splits the
//   text at "," (empty pieces skipped) and refuses a 21st piece (-40), a
//   character outside the edit's code tables (-10), a piece longer than 9
//   ANSI bytes or a number outside the item's range (-20), text that is not a
//   number or an item without a range (-1), no piece at all (-10) and a number
//   given twice (-30). Every refusal shows its message (4732, 4731, 4730),
//   puts the focus on the edit and keeps the dialog open; -1 is refused like
//   -10, so that a typed list is never dropped silently. Accepted numbers are
//   stored in the order typed, the rest 0. Leaving with an empty enabled edit
//   shows 4730 and keeps the dialog.
// - Fold direction: the fold type (0x1C0) picks which setting the two
//   direction radios show: types 0, 1 and 5 setting 0x1C1, types 2, 3 and 4
//   setting 0x1C2. The frame shows the chosen setting's name, each radio its
//   item's name with the access key of strings 9215 .. 9218 marked by "&"
//   (or appended when the name lacks the letter).
// - Fax page: the phone-book button follows the printer's fax unit (printer
//   data option word bit 28), the resolution controls and Default the print
//   type (0x14E = 5 fax).
#pragma once
#include "plat/win.h"
#include "ui_records.h"

// Results of the insert-position check.
#define CVI_OK 0
#define CVI_NOT_NUMBER (-1)
#define CVI_BAD_CHAR (-10)
#define CVI_RANGE (-20)
#define CVI_DUPLICATE (-30)
#define CVI_TOO_MANY (-40)
#define CVI_MAX_POSITIONS 20

// Setting identifiers.
#define CVI_FIRST_POSITION 0x72A
#define FPR_FOLD_TYPE 0x1C0
#define FPR_DIRECTION_A 0x1C1
#define FPR_DIRECTION_B 0x1C2
#define FAX_PRINT_TYPE 0x14E
#define FAX_PRINT_TYPE_FAX 5
// The fax-unit option (bit 28 of the printer data's option word).
#define FAX_UNIT_OPTION 0x101D

// The dialogs' rows.
extern const ControlTbl UiIdTblCoverInsert[14];
extern const ControlTbl UiIdTblFoldPaper[7];
extern const ControlTbl UiIdTblFax[12];
// Insert-position display infos (20 settings).
extern const DspInfo DspInfoInsertPosition[CVI_MAX_POSITIONS];

// Text of the positions held by the display-info list's settings (read from
// the DEVMODE's non-device data): the non-zero values in order, up to the
// first zero after them, joined with ",". 1, or 0 when the text does not fit
// `bytes` bytes or a setting cannot be read.
INT uiCvi_MakeDispPosStrByDmValue(LPWSTR out, DWORD bytes, HWND dialog, LPVOID devmode, const DspInfo* list,
                                  DWORD count);
// Checks a typed list: a result above, with the numbers (at most 20) and
// their count on success. The code tables are the edit's (null: no check).
INT local_CheckDispString(LPCWSTR text, const EditStr* rules, LONG minimum, LONG maximum, WORD* numbers,
                          INT* count);
// 1 when a sorted copy of the numbers holds two equal neighbours.
INT local_CheckDupliData(const WORD* numbers, INT count);
// Ascending sort around the middle element.
void local_SortData(WORD* numbers, INT left, INT right);

INT uiDspCvi_InsertPositionEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlTbl* row, LPVOID param);

// The direction setting of the current fold type: 1 with it, 0 for another
// type or an unreadable one.
INT local_DecideDirectionID(MsgInfo* msg, WORD* settingId);
// The access-key string of (setting, button index), 0 for others.
UINT local_ShortCutID(WORD settingId, INT index);
// The radio text: the item name with "&" before the first occurrence (either
// case) of the key letter (the character after the marker's first character
// in the access-key text), else name and access-key text joined. At most
// `capacity` characters with the terminator; 1, or 0 for null input.
INT uiFprInsertShortCutKey(LPWSTR out, INT capacity, LPCWSTR name, LPCWSTR accessKey, LPCWSTR marker);
INT uiFprDirectionFrame(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiFprDirection(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// Fax page state, remembered when the page is created.
extern BYTE bytePrintType;
extern BOOL bFaxUnit;
INT uiShowWindowPhonebookButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
