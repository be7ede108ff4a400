// The per-user store: the printer identifier (PRNID), the per-user registry
// key it names, the per-user setting record UserSettingInfo, the favourites
// and the generic per-user read/write helpers that the margin and stamp
// stores build on.
//
// Per-user key: HKEY_CURRENT_USER\<printer-info item 36><32 hex digits of
// the PRNID>[\subkey]. Results are 1 for success and 0 for failure unless a
// function says otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plat/win.h"

struct CdddHandle;

#define PRNID_SIZE 16
#define USERSETTINGINFO_SIZE 972
#define USERSETTINGINFO_V1_SIZE 900
#define USERSETTINGINFO_DOC_SIZE 352
#define USERSETTINGINFO_PRN_SIZE 544
#define USERSEL_LIST_SIZE 56  // 28 slot numbers; a 0 ends the list
#define USERSEL_DEVMODE_SIZE 5396
#define USERSEL_MAX_SLOTS 28
// Buffers of favourite texts, in characters with the terminator: a stored
// text that does not fit is refused on reading and never stored.
#define USERSEL_NAME_CCH 33
#define USERSEL_COMMENT_CCH 257
#define USERSEL_MARGIN_NAME_CCH 257

// A row of the record's field tables; the tables end with an identifier 0.
struct CurUserDataRow {
  WORD wSettingId;
  WORD wType;  // 1 bit flag (32-bit), 3 unsigned 16-bit, 6 string, 8 byte
  DWORD dwOffset;
  DWORD dwSize;
};
static_assert(sizeof(CurUserDataRow) == 12);

extern const CurUserDataRow CurUser_HeaderDataTable[];
extern const CurUserDataRow CurUser_DocDataTable[];
extern const CurUserDataRow CurUser_PrnDataTable[];

// ---- the identifier -----------------------------------------------------------
INT getPRNID(HANDLE hPrinter, BYTE* prnid16);
INT setPRNID(HANDLE hPrinter, const BYTE* prnid16);
INT CrUsrReg_QmzCreatePRNID(HANDLE hPrinter, BYTE* prnid16);
// The stored identifier, or a new one stored now; 0 when neither can be had.
INT local_EnsurePRNID(HANDLE hPrinter, BYTE* prnid16);

// ---- generic per-user access --------------------------------------------------
INT OpenCurrentUser(HANDLE hPrinter, LPCWSTR subkey, HKEY* key);
INT DeleteCurrentUser(HANDLE hPrinter, LPCWSTR subkey);
INT SaveCurrentUserData(HANDLE hPrinter, LPCVOID data, DWORD size, DWORD registryType, LPCWSTR subkey,
                        LPCWSTR valueName);
// 0 read; 1 no identifier, no key or the value cannot be read (also when the
// stored value is larger than `capacity`); -1 no device data or no item 36.
// The Part's form has no capacity: callers pass the size of their buffer.
INT LoadCurrentUserData(HANDLE hPrinter, LPVOID buffer, DWORD capacity, DWORD registryType, LPCWSTR subkey,
                        LPCWSTR valueName);
// The path (below HKEY_CURRENT_USER) of "Stamps" (listKind 0) or
// "Stamps\Others" (listKind 1), and of "Paper Margin"; new global blocks.
INT GetCurrentUserStampKey(HANDLE hPrinter, LPWSTR* out, INT listKind);
INT GetCurrentUserPpMgnKey(HANDLE hPrinter, LPWSTR* out);
INT RegCopyAll(HKEY destination, HKEY source);

// ---- UserSettingInfo ------------------------------------------------------------
INT GetCurrentUserSettingInfo(HANDLE hPrinter, LPVOID printerData, BYTE* record);
INT SetCurrentUserSettingInfo(LPVOID printerData, const BYTE* record, INT mode);
INT SaveCurrentUserSettingInfo(HANDLE hPrinter, BYTE* record, INT mode);
INT LoadCurrentUserSettingInfo(HANDLE hPrinter, BYTE* record, INT mode);
INT VersionUpCurrentUserSettingInfo(const BYTE* stored, BYTE* out);
INT CurrentUserSettingInfoRegCheck(HANDLE hPrinter);
INT SetDefaultCurrentUserSettingInfo(BYTE* record);

// ---- favourites ----------------------------------------------------------------------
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
INT LoadCurrentUserUserSel(HANDLE hPrinter, LPVOID currentDevmode, LPVOID printerData, INT slot, LPVOID devmodeOut,
                           LPWSTR nameOut, LPWSTR commentOut, DWORD* flagOut);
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
INT GetCurrentUserUserSelPpMgnbyIndex(HANDLE hPrinter, HKEY key, DWORD index, WORD orientation, LPWSTR nameOut,
                                      LONG* uiMarginOut);
INT GetCurrentUserUserSelPpMgnbyPaperID(HANDLE hPrinter, HKEY key, LPCWSTR valueName, WORD orientation,
                                        LONG* uiMarginOut);
