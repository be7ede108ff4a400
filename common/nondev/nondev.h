// Non-device data and the fax address list: the stored "NDEV001" record (the
// non-device part of the driver DEVMODE followed by the recipients of a
// direct-fax job, "DFAX001"), and the "@FANU=" command the job header sends
// for each recipient.
#pragma once
#include "plat/win.h"

inline constexpr DWORD NONDEV_VERSION = 0x5040;
inline constexpr DWORD NONDEV_BLOCK_SIZE = 3816;
inline constexpr DWORD FAX_HEADER_SIZE = 1442;
inline constexpr DWORD FAX_ENTRY_SIZE = 742;
inline constexpr INT FANU_MAX = 128;  // bytes of one command before CR LF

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

struct FaxPrefixInfo {
  WCHAR szPrefixA[6];
  WORD wFlagA;
  WCHAR szPrefixB[6];
  WORD wFlagB;
  WORD wFlagNone;
};

// Size of a fax address list of `count` recipients.
inline constexpr DWORD FaxAddressSize(DWORD count) { return FAX_HEADER_SIZE + FAX_ENTRY_SIZE * count; }

// Saves header, non-device block and fax list to `fileName` (written over
// an existing file). Printer-data and per-user places are not kept here: 0.
BOOL nonDev_SaveNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT place, const BYTE* faxList, DWORD faxListSize,
                          const BYTE* block);
// Loads a record saved by nonDev_SaveNonDevDat. With faxList the rest must be
// exactly one fax list, returned as a new global buffer; without it nothing
// may follow the block.
BOOL nonDev_LoadNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT place, BYTE** faxList, BYTE* block);

// Fills `block` (3816 bytes) with the default non-device data of the
// printer's model: the non-device part of a default DEVMODE. 1 when done.
BOOL nonDev_SetDefaultData(HANDLE hPrinter, BYTE* block);

// A new global copy of a "DFAX001" list held in memory (size bytes, which
// must match its count); null otherwise. *count receives the entry count.
BYTE* CreateFaxAddressInfoFromMem(HANDLE hPrinter, DWORD unused, DWORD size, const BYTE* memory, WORD* count);
BOOL GetFaxAddressHeaderInfo(const BYTE* list, FaxAddressHeader* out);
// The entry of a 0-based index.
BOOL GetFaxAddressData(const BYTE* list, WORD index, FaxAddressEntry* out);
BOOL GetAddressDataPointer(INT which, const BYTE* list, WORD index, const BYTE** out);
void DeleteFaxAddressInfo(BYTE* list);

// The "@FANU=...CR LF" command of a recipient; see the header comment of
// the implementation for the length results.
BOOL GetFANUString(const FaxAddressEntry* entry, const FaxPrefixInfo* prefixes, INT capacity, char* out,
                   INT* length);
// Appends one code ("{" code "}", code 0 bare) to an ANSI command.
BOOL SetFANUCode(INT code, LPCWSTR text, char* command, INT* length);
// "7,12" -> "00070012"; FALSE for a short number of other than 1 or 2 characters.
BOOL GetRelayShortNumberCode(LPCWSTR list, LPWSTR out);
