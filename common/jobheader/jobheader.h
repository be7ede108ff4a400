// Job-control header writer: the text lines that open and close every print
// job (copies, owner, accounting, finishing, fax numbers) before the PCL XL
// data. Which lines a model gets comes from the job-header command records
// (category 15) of its device data; this module walks them, filters each by
// duplicate suppression and its condition list and writes it with the
// current value of the setting it references, in the PJL-wrapped or the
// KOVL dialect.
//
// Every function answers a byte count (0 or more) or a negative KOVL_E_*
// code. Nothing allocates the output: the caller asks for the size first,
// allocates once and passes the buffer with its size. Every writer goes
// through a bounded cursor: a header that does not fit fails with
// KOVL_E_COPY and never writes past the buffer. The text written is followed
// by one NUL that the counts exclude.
#pragma once
#include "ddd/ddd.h"
#include "plat/win.h"

// Result codes.
inline constexpr INT KOVL_E_RECORD = -110;        // a category-15 record cannot be read
inline constexpr INT KOVL_E_NO_COMMAND = -120;    // a record without command text
inline constexpr INT KOVL_E_NO_ARGUMENT = -130;   // no reference setting and no argument
inline constexpr INT KOVL_E_NO_BASE_SIZE = -140;  // no header base size in the device data
inline constexpr INT KOVL_E_OPERATOR = -160;
inline constexpr INT KOVL_E_VALUE_TYPE = -170;
inline constexpr INT KOVL_E_OPERATOR_TYPE = -175;  // only equal/not equal for a flag or string
inline constexpr INT KOVL_E_ACCESS = -210;
inline constexpr INT KOVL_E_NOT_WRITABLE = -220;
inline constexpr INT KOVL_E_SIZE = -230;
inline constexpr INT KOVL_E_COPY = -310;  // copy failed, also: the output buffer is full
inline constexpr INT KOVL_E_LENGTH = -320;
inline constexpr INT KOVL_E_NO_MEMORY = -340;
inline constexpr INT KOVL_E_ACCESS_STATUS = -410;
inline constexpr INT KOVL_E_TYPE_MISMATCH = -420;
inline constexpr INT KOVL_E_ATTRIBUTE = -440;
inline constexpr INT KOVL_E_LIBRARY = -510;
inline constexpr INT KOVL_E_UNDETERMINED = -610;
inline constexpr INT KOVL_E_WRONG_KIND = -620;

// Printer-info flag word (item 26) bits the writers read.
inline constexpr DWORD KOVL_FLAG_DOUBLE_BYTE_NAME = 0x2;
inline constexpr DWORD KOVL_FLAG_NLPP = 0x4;
inline constexpr DWORD KOVL_FLAG_HOAD = 0x8;
inline constexpr DWORD KOVL_FLAG_TRAY_ORDER = 0x10;
inline constexpr DWORD KOVL_FLAG_COPIES_A = 0x10000;
inline constexpr DWORD KOVL_FLAG_COPIES_B = 0x20000;
inline constexpr DWORD KOVL_FLAG_PJL = 0x40000;
inline constexpr DWORD KOVL_FLAG_BOOKLET_COUNT = 0x4000000;

// Room of the job client ID field and the longest text it holds.
inline constexpr DWORD KOVL_JOB_CLIENT_ID_FIELD = 180;
inline constexpr DWORD KOVL_JOB_CLIENT_ID_MAX = 64;

// The blob carries no size of its own: it must be a whole "DFAX001" list as
// nonDev_LoadNonDevDat and CreateFaxAddressInfoFromMem hand it out, both of
// which refuse a list whose size does not match its recipient count.
struct FaxRecipientRange {
  WORD wFirst;
  WORD wLast;
  const BYTE* pFaxAddresses;  // the fax address blob of the non-device data
};

struct KovlHeaderParams {
  LPVOID pDevmode;      // the driver DEVMODE whose settings the header shows
  LPVOID pPrinterData;  // the printer-data block
  DWORD dwJobClientIDValid;
  char szJobClientID[KOVL_JOB_CLIENT_ID_FIELD];
  LPCWSTR pDocumentName;  // or null
  DWORD dwHardCodeCommands;
  const FaxRecipientRange* pFaxRange;  // or null
  HANDLE hPrinter;
  WORD wBookletSheets;        // 0: not yet known, a placeholder is written
  DWORD dwBookletPlaceholder;  // out: offset of the placeholder, 0 when none
};

struct KovlCutState {
  DWORD dwLastPassed;
  WCHAR szLastCommand[128];
  WCHAR szLastAttribute[128];
  WORD wOptions;  // bit 0: setting 336 is 1
};

struct KovlWriterContext {
  KovlHeaderParams* pParams;
  DddFile* pPrimary;
  DddFile* pCompanion;
  HMODULE hDocumentLibrary;  // loaded on first need, freed when the header is finished
  BOOL bDocumentLibraryTried;
  DWORD dwFlags;  // printer-info item 26
};

// The output cursor every writer writes through. `pos` is the length written
// so far; a NUL always follows it. A write that does not fit leaves the text
// as it was, fails and marks the cursor as overflowed: writers that turn a
// failure into "no line" cannot hide a header too big for its buffer.
struct KovlCursor {
  char* pBuffer;
  DWORD dwCapacity;
  DWORD dwPos;
  BOOL bOverflow;
};

// ---- Sizes -------------------------------------------------------------------
INT kovl_bufferSizeHead(DddFile* primary, DddFile* companion);
INT kovl_bufferSizeTail(DddFile* primary, DddFile* companion);
INT kovl_bufferSizeUniversalExit(void);
INT kovl_bufferSizeEndOfJob(DddFile* primary, DddFile* companion);
INT kovlFax_bufferSizeHead(DddFile* primary, DddFile* companion);

// ---- Writers (out holds outBytes bytes) ----------------------------------------
INT kovl_getKOVLCommandsHead(DddFile* primary, DddFile* companion, KovlHeaderParams* params, char* out,
                             DWORD outBytes);
INT kovl_getKOVLCommandsTail(DddFile* primary, DddFile* companion, char* out, DWORD outBytes);
INT kovl_getKOVLCommandsUniversalExit(char* out, DWORD outBytes);
INT kovl_getKOVLCommandsEndOfJob(DddFile* primary, DddFile* companion, char* out, DWORD outBytes);

// ---- Utilities -------------------------------------------------------------------
INT kovlUtil_WriteUniversalExit(KovlCursor* out);
INT kovlUtil_GetCommandDelimiter(DddFile* primary, DddFile* companion, WCHAR* out);
// Text from the device data (trusted: written as it stands).
INT kovlUtil_WriteStringToBuffer(LPCWSTR text, KovlCursor* out);
INT kovlUtil_WriteStringToBufferMB(const char* text, INT length, KovlCursor* out);
INT kovlUtil_WriteCommandDirect(LPCWSTR prefix, LPCWSTR text, KovlCursor* out);
// A value from a DEVMODE, a file or a library: control characters are
// dropped, and so is a double quote while the current line has an open
// quote or is a PJL line, so that a value can never end its line, end its
// quoted field or open one.
INT kovlUtil_WriteValue(LPCWSTR text, KovlCursor* out);
INT kovlUtil_WriteValueMB(const char* text, KovlCursor* out);
// 1 and the value (DWORD_PTR: a number, or for strings the text pointer).
INT kovlUtil_GetValue(WORD settingId, const KovlHeaderParams* params, WORD* type, DWORD* size,
                      DWORD_PTR* value);
INT kovlUtil_CheckNULLStr(WORD settingId, const KovlHeaderParams* params);
INT kovlUtil_WriteCommandRefID(LPCWSTR prefix, WORD settingId, const KovlHeaderParams* params, KovlCursor* out);
INT kovlUtil_IsHardCodeCommand(const DddKovlCommand* record);
INT kovlUtil_IsCutCommand(const DddKovlCommand* record, const KovlHeaderParams* params, KovlCutState* cut,
                          DWORD flags);
INT kovlUtil_CheckConditionsOf(const DddKovlCommand* record, const KovlHeaderParams* params, KovlCutState* cut,
                               DWORD flags);

// ---- Command writers (the dispatch by reference setting and the hard-coded group)
INT kovlFax_WriteCommandWithHint(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx, KovlCursor* out);
// The fax part of the marker record: the "@FANU=" lines of the range.
INT kovlFax_WriteHardCodeCommand(KovlWriterContext* ctx, KovlCursor* out, LPCWSTR delimiter);

// 1 when an ANSI text holds only device characters and is not blank.
INT kovlUtil_IsStr(const char* text, BOOL doubleByte);
// Length of the longest prefix of whole characters within `limit` bytes.
INT kovlUtil_CutStr(const char* text, INT limit);
