// Non-device data and the fax address list: the stored "NDEV001" record (the
// non-device part of the driver DEVMODE followed by the recipients of a
// direct-fax job, "DFAX001"), and the "@FANU=" command the job header sends
// for each recipient.
#pragma once
#include <cstddef>

#include "plat/win.h"

struct ChainList;

inline constexpr DWORD NONDEV_VERSION = 0x5040;
inline constexpr DWORD NONDEV_BLOCK_SIZE = 3816;
inline constexpr DWORD FAX_HEADER_SIZE = 1442;
inline constexpr DWORD FAX_ENTRY_SIZE = 742;
// A code other than 5 or 6 is refused when the command built so far plus
// the code's text (without its braces) exceeds FANU_MAX bytes; codes 5 and 6
// are limited to FANU_SHORT_CODE_MAX bytes (digit and text) instead. The
// longest command these rules let through (about 180 bytes) fits FANU_BUFFER.
inline constexpr INT FANU_MAX = 128;
inline constexpr INT FANU_SHORT_CODE_MAX = 21;
inline constexpr INT FANU_BUFFER = 256;

#pragma pack(push, 1)
struct NonDevDatHeader {
  WCHAR szTag[8];  // "NDEV001"
  DWORD dwVersion;
  DWORD dwBlockSize;
};
static_assert(sizeof(NonDevDatHeader) == 24);

struct FaxAddressHeader {
  WCHAR szTag[8];  // "DFAX001"
  WORD wCount;
  WCHAR szFirst[41];
  WCHAR szSecond[671];
};
static_assert(sizeof(FaxAddressHeader) == FAX_HEADER_SIZE);

struct FaxAddressEntry {
  WORD wAddressKind;  // 1: the number is sent exactly as entered
  WCHAR szNumber[129];
  WORD wPrefix;  // 2 prefix A, 1 prefix B, other: none
  BYTE reserved[248];
  WORD wTransmission;  // 0, 1 or 2
  WORD wRouting;       // 1 mailbox, 2 relay broadcast
  WORD wMailbox;
  WCHAR szMailbox[9];
  WORD wRelayStation;
  WORD wRelayFlag;
  WCHAR szRelayNumbers[60];
  WCHAR szCode5[21];
  WCHAR szCode6[21];
};
static_assert(sizeof(FaxAddressEntry) == FAX_ENTRY_SIZE);
#pragma pack(pop)
static_assert(offsetof(FaxAddressHeader, wCount) == 16 && offsetof(FaxAddressHeader, szSecond) == 100);
static_assert(offsetof(FaxAddressEntry, wPrefix) == 260 && offsetof(FaxAddressEntry, wTransmission) == 510 &&
              offsetof(FaxAddressEntry, szMailbox) == 516 &&
              offsetof(FaxAddressEntry, wRelayStation) == 534 &&
              offsetof(FaxAddressEntry, szRelayNumbers) == 538 && offsetof(FaxAddressEntry, szCode5) == 658 &&
              offsetof(FaxAddressEntry, szCode6) == 700);

struct FaxPrefixInfo {
  WCHAR szPrefixA[6];
  WORD wFlagA;
  WCHAR szPrefixB[6];
  WORD wFlagB;
  WORD wFlagNone;
};

// The property sheet's list of recipients: the two texts of the stored list
// and a chain list whose data are FaxAddressEntry records (newest first, as
// the chain list adds at its head). The entries are global blocks that the
// list's owner frees.
struct FaxDataList {
  WCHAR szFirst[41];
  WCHAR szSecond[671];
  ChainList* pEntries;
};

// Size of a fax address list of `count` recipients.
inline constexpr DWORD FaxAddressSize(DWORD count) { return FAX_HEADER_SIZE + FAX_ENTRY_SIZE * count; }

// Places of the stored record other than a file.
inline constexpr INT NONDEV_PLACE_PRINTER = 2;  // printer data "N_Dev" (chunked)
inline constexpr INT NONDEV_PLACE_USER = 3;     // per-user values "N_DevSize" and "N_Dev"

// Saves header, non-device block and fax list (when given; its size must
// match its count) to `fileName`, written over an existing file, or, with
// no file name, to the place of the printer. 1 saved, 0 not.
BOOL nonDev_SaveNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT place, const BYTE* faxList,
                          DWORD faxListSize, const BYTE* block);
// Loads a record saved by nonDev_SaveNonDevDat from the file or the place.
// With faxList the rest must be exactly one fax list, returned as a new
// global buffer; without it nothing may follow the block. A stored size that
// does not match what is stored fails the load.
BOOL nonDev_LoadNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT place, BYTE** faxList, BYTE* block);

// As nonDev_SaveNonDevDat / nonDev_LoadNonDevDat with the property sheet's
// list in place of the stored one. Loading adds the stored entries to the
// list's chain list (new global blocks) so that it ends in the order it had
// when saved, and takes over its two texts.
BOOL uiNonDev_SaveNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT place, const FaxDataList* list,
                            const BYTE* block);
BOOL uiNonDev_LoadNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT place, FaxDataList* list, BYTE* block);

// Fills `block` (3816 bytes) with the default non-device data of the
// printer's model: the non-device part of a default DEVMODE. 1 when done.
BOOL nonDev_SetDefaultData(HANDLE hPrinter, BYTE* block);

// A new global copy of a "DFAX001" list held in memory (size bytes), or,
// with no memory, of the printer's "FaxSendList"; its size must match its
// count. Null otherwise. *count receives the entry count.
BYTE* CreateFaxAddressInfoFromMem(HANDLE hPrinter, DWORD unused, DWORD size, const BYTE* memory, WORD* count);
// The printer data "FaxSendList" as it is stored, in a new global buffer.
BOOL LoadFaxAddressDataToRegistry(HANDLE hPrinter, BYTE** out, DWORD* size);
BOOL GetFaxAddressHeaderInfo(const BYTE* list, FaxAddressHeader* out);
// The entry of a 0-based index.
BOOL GetFaxAddressData(const BYTE* list, WORD index, FaxAddressEntry* out);
BOOL GetAddressDataPointer(INT which, const BYTE* list, WORD index, const BYTE** out);
void DeleteFaxAddressInfo(BYTE* list);

// Whether the texts of a recipient that its command uses can be coded: the
// fax number and the mailbox text hold only digits, letters, spaces and the
// dialling marks * # + - ( ) , . /; the relay short numbers and the texts of
// codes 5 and 6 no quote, brace or control character. These texts come from
// the job's fax list, which an application writes; any other character could
// close a code or open one of its own.
BOOL nonDev_IsFaxEntryClean(const FaxAddressEntry* entry);
// The "@FANU=...CR LF" command of a recipient; see the header comment of
// the implementation for the length results. A recipient whose texts cannot
// be coded (nonDev_IsFaxEntryClean) gets none.
BOOL GetFANUString(const FaxAddressEntry* entry, const FaxPrefixInfo* prefixes, INT capacity, char* out,
                   INT* length);
// Appends one code ("{" code "}", code 0 bare) to an ANSI command held in
// a buffer of FANU_BUFFER bytes; FALSE when the code breaks its limit.
BOOL SetFANUCode(INT code, LPCWSTR text, char* command, INT* length);
// "7,12" -> "00070012"; FALSE for a short number of other than 1 or 2 characters.
BOOL GetRelayShortNumberCode(LPCWSTR list, LPWSTR out);

// ANSI code-page conversions into new global buffers that the caller frees.
// *length: bytes without the terminator / characters with the terminator.
BOOL faxLibWideCharToMultiByte(LPCWSTR text, LPSTR* out, INT* length);
BOOL faxLibMultiByteToWideChar(LPCSTR text, LPWSTR* out, INT* length);
