// The stamp store: the stamps a user can print on the pages of a job, one
// 832-byte StampInfo record per stamp in the per-user key "Stamps" (value
// named by the stamp's name), at most 32 of them. Six built-in stamps come
// from the driver, their texts and fonts from the resource file so that they
// follow the installation's language; a user's key is seeded on first use
// from the administrator's machine key "<item 33>Stamps" when it exists,
// else with the built-in set.
//
// Results are 16-bit codes (QMSTAMP_*). Every operation takes the printer
// and the device-data handle that names the machine key (printer-info item
// 33); a null device-data handle is opened from the printer for the call.
#pragma once
#include <cstddef>

#include "plat/win.h"

struct CdddHandle;

#define QMSTAMP_MAX_ENTRIES 32
#define QMSTAMP_NAME_CCH 33   // 32 characters and the terminator
#define QMSTAMP_TEXT_CCH 65   // 64 characters and the terminator
#define QMSTAMP_FILE_CCH 261  // 260 characters and the terminator
#define QMSTAMP_BUILTIN_COUNT 6

// Result codes.
#define QMSTAMP_OK 1                 // found, may register, registered
#define QMSTAMP_NAME_TAKEN 2         // the name is taken (or is a built-in name)
#define QMSTAMP_BUILTIN 3            // a built-in stamp
#define QMSTAMP_LIST_FULL 4          // the store already holds 32 stamps
#define QMSTAMP_NOT_STORED 6         // no stored stamp of that name
#define QMSTAMP_DIFFERENT 7          // the stored stamp differs
#define QMSTAMP_NO_KEY 8             // the stamp key cannot be opened; not a built-in name
#define QMSTAMP_ENUM_ERROR 9         // registry error while enumerating
#define QMSTAMP_WRITE_ERROR 10       // write failure
#define QMSTAMP_DELETE_ERROR 11      // delete failure
#define QMSTAMP_BUFFER_TOO_SMALL 12  // the caller's buffer is too small
#define QMSTAMP_TEXT_STAMP 15        // the name belongs to a text stamp
#define QMSTAMP_BITMAP_STAMP 16      // the name belongs to a bitmap stamp
#define QMSTAMP_BUILTIN_NAME 17      // a built-in name (asked by the bitmap editors)
#define QMSTAMP_ERROR 99             // bad argument, not found or no memory

// Dialogs that ask for a registration check: the text-stamp editor (new,
// edit) and the bitmap-stamp editor (new, edit).
#define QMSTAMP_DLG_TEXT_NEW 18
#define QMSTAMP_DLG_TEXT_EDIT 19
#define QMSTAMP_DLG_BITMAP_NEW 40
#define QMSTAMP_DLG_BITMAP_EDIT 41

// One stamp, stored as it lies in memory. Each field is one setting of the
// DEVMODE or the non-device data (in brackets).
struct StampInfo {
  WCHAR szName[QMSTAMP_NAME_CCH];        // 0    (0x129)
  WCHAR szText[QMSTAMP_TEXT_CCH];        // 66   (0x12B) empty for a bitmap stamp
  COLORREF crColor;                      // 196  (0x12D) follows from wColorCode
  WORD wColorCode;                       // 200  (0x12C) 1-7 fixed colours, 8 user-defined
  WORD wReserved;                        // 202
  DWORD dwTransparent;                   // 204  (0x507) 0 or 1: transparent bitmap
  WORD wFrame;                           // 208  (0x12E) 0 none, 1 rectangle, 2 ellipse
  WORD wPosition;                        // 210  (0x12F) high byte horizontal, low byte vertical
  DWORD dwRepeat;                        // 212  (0x508) 0 or 1: repeated over the sheet
  LOGFONTW lfFont;                       // 216  (0x130)
  WORD wBitmapScale;                     // 308  (0x740) 1000 = natural size
  WCHAR szBitmapFile[QMSTAMP_FILE_CCH];  // 310 (0x741) empty for a text stamp
};
static_assert(sizeof(StampInfo) == 832);
static_assert(offsetof(StampInfo, szText) == 66 && offsetof(StampInfo, crColor) == 196 &&
              offsetof(StampInfo, wColorCode) == 200 && offsetof(StampInfo, dwTransparent) == 204 &&
              offsetof(StampInfo, wFrame) == 208 && offsetof(StampInfo, wPosition) == 210 &&
              offsetof(StampInfo, dwRepeat) == 212 && offsetof(StampInfo, lfFont) == 216 &&
              offsetof(StampInfo, wBitmapScale) == 308 && offsetof(StampInfo, szBitmapFile) == 310);

// A font described by resource strings: numbers that depend on the language
// are decimal texts of the resource file, named by their string numbers.
struct StampFontValue {
  WORD wHeightId;       // string number of lfHeight
  SHORT sWidth;         // lfWidth
  WORD wEscapementId;   // string number of lfEscapement
  WORD wOrientationId;  // string number of lfOrientation
  SHORT sWeight;        // lfWeight
  BYTE bItalic;
  BYTE bUnderline;
  BYTE bStrikeOut;
  BYTE bReserved;
  WORD wCharSetId;  // string number of lfCharSet
  BYTE bOutPrecision;
  BYTE bClipPrecision;
  BYTE bQuality;
  BYTE bPitchAndFamily;
  WORD wFaceNameId;  // string number of the face name
};
static_assert(sizeof(StampFontValue) == 22);

// A built-in stamp: its strings and the record's numeric fields.
struct StampValue {
  WORD wNameId;
  WORD wTextId;
  COLORREF crColor;
  WORD wColorCode;
  WORD wReserved;
  DWORD dwTransparent;
  WORD wFrame;
  WORD wPosition;
  DWORD dwRepeat;
  StampFontValue font;
  WORD wBitmapScale;
};
static_assert(sizeof(StampValue) == 48);

// The six built-in stamps in their fixed order, and the stamp used when a
// name is not found.
extern const StampValue QmStampValue[QMSTAMP_BUILTIN_COUNT];
extern const StampValue DefaultStampValue;

// ---- built-in stamps --------------------------------------------------------------
// Builds a record from a built-in row; texts missing from the resource file
// read "Undefined".
void SetValueStampInfo(StampInfo* out, const StampValue* row);
// 1 when the name is one of the six built-in names (case-sensitive).
INT _qmStamp_IsDefaultStamp(LPCWSTR name);

// ---- the user's key ------------------------------------------------------------------
// 1 with the user's open "Stamps" key (made on first use), 8 when it cannot
// be had, 99 when its path cannot be made.
WORD _qmStamp_OpenSubKey(HKEY* key, HANDLE hPrinter, CdddHandle* cddd);
// Makes the built-in set: "Stamps", "Stamps\Others" with "Stamp Version" and
// the six built-in records. 1 with the new "Stamps" key open; 10 or 99 on
// failure, with what was made removed again.
WORD _qmStamp_CreateDefaultStamps(HKEY* key, HANDLE hPrinter, CdddHandle* cddd);

// ---- operations ------------------------------------------------------------------------
// 1 with the number of stored stamps; 9 on a registry error (the count so
// far is given); 8 when the key cannot be had; 99 without a count pointer.
WORD qmStamp_GetEntryNum(HANDLE hPrinter, DWORD* count, CdddHandle* cddd);
// The stored stamp of that name (case-sensitive); a null or empty name gives
// the not-found stamp, builtInOnly the built-in stamp of that name (or the
// not-found stamp). 1; 99 when no stored stamp has the name (out then holds
// the not-found stamp); 9 on a registry error. Without a key the built-in
// stamp of that name: 1 or 8.
WORD qmStamp_GetStampInfo(HANDLE hPrinter, LPCWSTR name, StampInfo* out, BOOL builtInOnly, CdddHandle* cddd);
// The names of the stored stamps, each terminated, then one more 0. *size:
// on entry the capacity of out in bytes, on return the bytes needed. 1; 12
// when out is null or the list does not fit; 9 on a registry error; 99
// without count or size. Without a key, the six built-in names.
WORD qmStamp_GetStampList(HANDLE hPrinter, LPWSTR out, DWORD* count, DWORD* size, CdddHandle* cddd);
// 1 a stored stamp that may be deleted, 3 built-in, 99 not found, 8, 9.
WORD qmStamp_EliminationCheck(HANDLE hPrinter, LPCWSTR name, CdddHandle* cddd);
// 1 deleted, 3 built-in, 99 not found, 11 delete or enumeration failure, 8.
WORD qmStamp_Elimination(HANDLE hPrinter, LPCWSTR name, CdddHandle* cddd);
// Whether a stamp of that name may be registered from `dialog`
// (QMSTAMP_DLG_*, or 0 for any other caller): 1, 2, 4, 8, 9, 15, 16, 17.
WORD qmStamp_RegistrationCheck(HANDLE hPrinter, LPCWSTR name, CdddHandle* cddd, INT dialog);
// Stores the record under its name: 1, 2 (a stamp whose name differs only in
// case would be overwritten), 4, 8, 9, 10, 99.
WORD qmStamp_Registration(HANDLE hPrinter, const StampInfo* record, CdddHandle* cddd);
// 1 the stored stamp of the record's name is the same, 7 it differs, 6 none
// is stored, 8, 9, 99.
WORD qmStamp_AdjustmentCheck(HANDLE hPrinter, const StampInfo* record, CdddHandle* cddd);
