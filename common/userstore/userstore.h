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
// basePath (item 36) + the 32 upper-case hex digits [+ "\" subkey]; `out`
// receives a new global block the caller frees with GlobalFree. 0 when an
// argument is missing or memory runs out.
INT local_CreatePRNIDKey(LPCWSTR basePath, const BYTE* prnid16, LPCWSTR subkey, LPWSTR* out);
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
