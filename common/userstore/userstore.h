// The per-user store: the printer identifier (PRNID), the per-user registry
// key it names, the per-user setting record UserSettingInfo and the generic
// per-user read/write helpers that the margin and stamp stores and the
// favourites (common/favorite) build on.
//
// Per-user key: HKEY_CURRENT_USER\<printer-info item 36><32 hex digits of
// the PRNID>[\subkey]. Results are 1 for success and 0 for failure unless a
// function says otherwise.
//
// ---- Per-user store, paper margins and data protection ----
// - `common/userstore/`: the printer identifier (16 bytes, printer data "PRNID",
//   MD5 through libcrypto of the 32-bit seconds since 1970 and the UTF-16
//   printer name; written once, never replaced) and the per-user key
//   `HKEY_CURRENT_USER\<printer-info item 36><32 hex digits>` (a backslash is
//   put between them when item 36 lacks its closing one). Readers never create
//   the identifier; writers do. `UserSettingInfo` (972 bytes, version 1 of 900
//   bytes re-laid field by field) is described by three row tables; the
//   per-user value is sealed with the user's data protection and the
//   printer-data copy with the machine's; a plain stored record still reads.
//   Values are read with the caller's capacity; a larger one is refused. A
//   setting value that does not fit its record field is refused, not cut.
// - `common/margins/`: user margins under "Paper Margin" (seeded once from the
//   machine key), the administrator set "PaperMarginArray", the built-in 46s,
//   and the stored/UI order per orientation.
// - `plat/security.h`: `CryptProtectData`/`CryptUnprotectData` seal with
//   AES-256-GCM under a key derived (HMAC-SHA256) from a random secret in the
//   machine root and the user's or the computer's name.
// - `common/stamp/`: the stamp store, one 832-byte `StampInfo` per stamp in
//   the per-user key "Stamps" (value named by the stamp), at most 32. The first
//   use copies the administrator's machine key `<item 33>Stamps` or, without
//   one, writes the six built-in stamps and "Stamps\Others"/"Stamp Version";
//   a half-made key is removed again so that the next use retries. Names,
//   texts and the language-dependent font numbers of the built-in stamps are
//   resource strings (1790-1812, 5149-5173). Only REG_BINARY values of exactly
//   832 bytes count as stamps; a value whose name or data are too large for
//   the enumeration buffers is passed over too. Registration refuses a name that differs only in case
//   from a stored one, as value names are compared without case.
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
INT EnsurePRNID(HANDLE hPrinter, BYTE* prnid16);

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
// Reads a value of the per-user key (subkey may be empty) without creating
// the identifier or the key. 1 with the bytes read in *size and the registry
// type in *type (either may be null); 0 when the value is absent, unreadable
// or larger than `capacity` (never cut to fit).
INT ReadCurrentUserValue(HANDLE hPrinter, LPCWSTR subkey, LPCWSTR valueName, void* buffer, DWORD capacity,
                         DWORD* size, DWORD* type);
// The path (below HKEY_CURRENT_USER) of "Stamps" (listKind 0) or
// "Stamps\Others" (listKind 1), and of "Paper Margin"; new global blocks.
INT GetCurrentUserStampKey(HANDLE hPrinter, LPWSTR* out, INT listKind);
INT GetCurrentUserPpMgnKey(HANDLE hPrinter, LPWSTR* out);
INT RegCopyAll(HKEY destination, HKEY source);

// ---- UserSettingInfo ------------------------------------------------------------
INT GetCurrentUserSettingInfo(HANDLE hPrinter, LPVOID printerData, BYTE* record);
INT SetCurrentUserSettingInfo(LPVOID printerData, const BYTE* record, INT mode);
// Save: mode 3 the printer's copy; other modes the user's value, modes 1 and
// 2 first taking the stored document or printer part into the record.
// Load: defaults, then the stored record brought to version 2; mode 3 reads
// the printer's copy, other modes the user's value and without one the
// printer's copy. In the NT 4.0 build (startup_SetBuild) there is no
// printer's copy: every mode saves and loads the user's value alone.
INT SaveCurrentUserSettingInfo(HANDLE hPrinter, BYTE* record, INT mode);
INT LoadCurrentUserSettingInfo(HANDLE hPrinter, BYTE* record, INT mode);
INT VersionUpCurrentUserSettingInfo(const BYTE* stored, BYTE* out);
INT CurrentUserSettingInfoRegCheck(HANDLE hPrinter);
INT SetDefaultCurrentUserSettingInfo(BYTE* record);
