// The favourites of the per-user store: saved driver DEVMODEs with name,
// comment and kind, their slot list, the base favourites made from the device
// data, and each favourite's own paper margins. They read and bring stored
// DEVMODEs forward with the defaults and the upgrade code, so they sit in the
// logic layer above the per-user store they are kept in.
//
// "Favorite\UserSel%02d" per slot (1-28) with "DEVMODE", "Name", "Comment",
// "Flag", the slot list "Favorite\UserIndex", and the favourite's own margins
// (only those that differ from the built-in default) under "...\PaperMargin".
// Base favourites come from the device data's favourite list, option 0x9018,
// whose items 1.. refer to favourite records (category 21); a model without
// that list has none. Names (32 characters) and comments (256) that the readers' buffers
//   could not take are refused on writing and on reading. A loaded DEVMODE is
//   brought to the current layout (`UpgradeDefaultDevmode`) before use.
#pragma once
#include "plat/win.h"
#include "userstore/userstore.h"

struct CdddHandle;

#define USERSEL_LIST_SIZE 56  // 28 slot numbers; a 0 ends the list
#define USERSEL_DEVMODE_SIZE 5396
#define USERSEL_MAX_SLOTS 28
// Buffers of favourite texts, in characters with the terminator: a stored
// text that does not fit is refused on reading and never stored.
#define USERSEL_NAME_CCH 33
#define USERSEL_COMMENT_CCH 257
#define USERSEL_MARGIN_NAME_CCH 257

// Slots are 1 to 28; a favourite lives under "Favorite\UserSel%02d".
// The slot list "Favorite\UserIndex" (28 slot numbers, a 0 ends it); a null
// list or buffer gives 1 without access.
INT SaveCurrentUserUserInfo(HANDLE hPrinter, const WORD* list56);
INT LoadCurrentUserUserInfo(HANDLE hPrinter, WORD* out56);
// Stores what is given of DEVMODE (5396 bytes), name, comment and flag (0
// base favourite, 1 the user's); 0 at the first failed write, or for a name
// or comment longer than the readers take.
INT SaveCurrentUserUserSel(HANDLE hPrinter, INT slot, LPCVOID devmode, LPCWSTR name, LPCWSTR comment,
                           const DWORD* flag);
// Reads what is asked for: the DEVMODE (upgraded; a base favourite of another
// model than currentDevmode's makes the base favourites anew, a user's own
// favourite of another model fails), the name (USERSEL_NAME_CCH), the comment
// (USERSEL_COMMENT_CCH), the flag. 1, or 0 at any failed read.
INT LoadCurrentUserUserSel(HANDLE hPrinter, LPVOID currentDevmode, LPVOID printerData, INT slot,
                           LPVOID devmodeOut, LPWSTR nameOut, LPWSTR commentOut, DWORD* flagOut);
// Makes the base favourites from the device data's favourite list for
// deviceName, stores them in slots 1.. with the slot list; list56Out gets the
// list and *flagOut (the favourite to select) 0. 1, or 0 at the first failure.
INT CreateCurrentUserBaseSel(HANDLE hPrinter, CdddHandle* cddd, LPCWSTR deviceName, WORD* list56Out,
                             BYTE* flagOut);

// A favourite's paper margins: "Favorite\UserSel%02d\PaperMargin" holds one
// 16-byte value per paper ("%u" of the paper identifier, stored order) and
// their count "Num". Margins pass in UI order for the orientation.
INT SaveCurrentUserUserSelPpMgn(HANDLE hPrinter, CdddHandle* cddd, INT userFirst, INT slot, WORD orientation);
INT SaveCurrentUserUserSelPpMgnbyPaperID(HANDLE hPrinter, INT slot, WORD orientation, LPCWSTR valueName,
                                         const LONG* uiMargin);
INT SaveCurrentUserUserSelPpMgnNum(HANDLE hPrinter, INT slot, DWORD count);
// The stored count; 0 when it cannot be read.
DWORD GetCurrentUserUserSelPpMgnNum(HANDLE hPrinter, INT slot);
INT DeleteCurrentUserUserSelPpMgn(HANDLE hPrinter, INT slot);
// Opens the key, creating it when absent.
INT OpenCurrentUserUserSelPpMgn(HANDLE hPrinter, HKEY* key, INT slot);
// The index-th value of an open "PaperMargin" key: its name (nameOut holds
// USERSEL_MARGIN_NAME_CCH characters) and margin; 0 past the last value and
// at a value that is not a margin record (such as "Num").
INT GetCurrentUserUserSelPpMgnbyIndex(HANDLE hPrinter, HKEY key, DWORD index, WORD orientation,
                                      LPWSTR nameOut, LONG* uiMarginOut);
INT GetCurrentUserUserSelPpMgnbyPaperID(HANDLE hPrinter, HKEY key, LPCWSTR valueName, WORD orientation,
                                        LONG* uiMarginOut);
