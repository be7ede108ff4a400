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
//
// ---- Job-control header and job-information comment ----
// `common/jobheader/` writes the job-control header and tail
// (`kovl_getKOVLCommandsHead`, `..Tail`, `..UniversalExit`, `..EndOfJob`, sized
// first by the `kovl_bufferSize*` functions). It walks the model's category-15
// records (`ddd_GetDataByIndexX`), drops repeats (`kovlUtil_IsCutCommand`),
// evaluates condition lists (`kovlUtil_CheckConditionsOf`; operators 3-6 read
// "setting value less than / ... entry value", as the compiler's `<`, `<=`,
// `>`, `>=`), and writes each record through the writer its reference setting
// selects (`local_WriteCommandWithHint`, `writers.cpp`); the marker record
// (command starting with `%`) becomes the booklet, NLPP, HOAD, JOAU and fax
// group. Bit 0x40000 of printer-info item 26 picks the PJL-wrapped dialect.
//
// - Every writer appends through a `KovlCursor` (buffer, capacity, position):
//   a piece that does not fit fails with -310 and writes nothing, so a header
//   never runs past the caller's buffer; the writers take the buffer size as
//   an extra argument. The cursor also remembers the overflow, so a value line
//   that the PJL dialect leaves out on failure still fails the header with
//   -310 when it was left out for want of room.
// - The fax address blob of `FaxRecipientRange` carries no size: it must be a
//   whole list as `nonDev_LoadNonDevDat` or `CreateFaxAddressInfoFromMem`
//   hand it out (both refuse a list whose size does not match its count); a
//   blob without the "DFAX001" tag gives no fax lines.
// - Values from DEVMODEs, the document name, the user name and the
//   document-handling library pass `kovlUtil_WriteValue`: control characters
//   are dropped, and so is a double quote while the line has an open quote.
//   Only the device data's own texts and the writers' line ends are written
//   as they stand.
// - The document-handling library is outside this system: its file name is
//   the device data's DLL name of type 3, refused unless it is a plain file
//   name, loaded from the driver directory once per header. Tests and the
//   `ombrprint` tool stand it in with `plat_RegisterFakeModule`.
// - A user-defined paper in an insert-tray command is sent as
//   "UNFIXED:width:length" in millimetres, read from the spooler's form of the
//   paper's default name and turned by the insert sheet's orientation.
//
// `common/jobinfo/` keeps the job-information list (`IJ_lInit`, a page-record
// array in 64000-byte blocks from the C heap) and hands out the
// "@PJL COMMENT QMJOBINFO " lines with `IJ_lGetComment`, as many whole lines
// as fit per call; a line longer than the whole buffer fails (-1). The job
// and page setters (`IJ_lSetJobCopies`, ..., `IJ_lAppendPage`,
// `IJ_lSetPaperSize`, ...) store a value and mark its line or page item.
//
// `tools/ombrprint/` (`make demo`) prints a whole job through the
// application device context; its summary shows the header's lines with
// escape characters shown as `<ESC>`.
//
// `common/nondev/` holds the stored non-device record ("NDEV001" header, the
// 3816-byte non-device block, then optionally one "DFAX001" fax address list
// of 1442 + 742 x count bytes) and its three stores: a file (the direct-fax
// data file), printer data (place 2: the chunked value "N_Dev", its own copy
// of the 768-byte part scheme) and the per-user store (place 3: "N_DevSize"
// and "N_Dev" through `SaveCurrentUserData` / `LoadCurrentUserData`).
// `uiNonDev_*` convert the property sheet's `FaxDataList` (two texts and a
// chain list, newest entry first) to and from the stored list (oldest first).
// `CreateFaxAddressInfoFromMem` and `LoadFaxAddressDataToRegistry` read the
// printer's "FaxSendList". `GetFANUString` builds the "@FANU=" command
// (ending in CR LF) the job header writes for each fax recipient of the job's
// range: a code other than 5 or 6 may bring the command so far plus its text
// (braces not counted) to 128 bytes, codes 5 and 6 are held to 21 bytes of
// their own, so a command can reach about 180 bytes (`FANU_BUFFER` is 256).
//
// - Every store is read whole and checked before anything is copied out: a
//   file or per-user value larger than the largest possible record is refused
//   before memory is taken; every printer-data part must be exactly as long
//   as its place implies; the per-user "N_Dev" must be exactly "N_DevSize"
//   bytes (the store refuses a value larger than the room given, so a read
//   into one byte less must fail); the header's block size must lie inside
//   the record and a fax list's size must match its count. A load that fails
//   leaves the caller's block untouched.
// - Every UTF-16 field of a recipient is read within its own width, so an
//   unterminated field cannot run into the next one.
// - The fax list is written by applications: a recipient whose fax number or
//   mailbox text holds anything but digits, letters, spaces and the dialling
//   marks `* # + - ( ) , . /`, or whose relay numbers or code-5/6 texts hold a
//   quote, brace or control character, gets no command
//   (`nonDev_IsFaxEntryClean`); the header's other recipients are still sent.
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
  WORD wBookletSheets;         // 0: not yet known, a placeholder is written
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
INT kovlUtil_WriteCommandRefID(LPCWSTR prefix, WORD settingId, const KovlHeaderParams* params,
                               KovlCursor* out);
INT kovlUtil_IsHardCodeCommand(const DddKovlCommand* record);
INT kovlUtil_IsCutCommand(const DddKovlCommand* record, const KovlHeaderParams* params, KovlCutState* cut,
                          DWORD flags);
INT kovlUtil_CheckConditionsOf(const DddKovlCommand* record, const KovlHeaderParams* params,
                               KovlCutState* cut, DWORD flags);

// ---- Command writers (the dispatch by reference setting and the hard-coded group)
INT kovlFax_WriteCommandWithHint(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx, KovlCursor* out);
// The fax part of the marker record: the "@FANU=" lines of the range.
INT kovlFax_WriteHardCodeCommand(KovlWriterContext* ctx, KovlCursor* out, LPCWSTR delimiter);

// 1 when an ANSI text holds only device characters and is not blank.
INT kovlUtil_IsStr(const char* text, BOOL doubleByte);
// Length of the longest prefix of whole characters within `limit` bytes.
INT kovlUtil_CutStr(const char* text, INT limit);
