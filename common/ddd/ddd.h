// Device-data reader: loads a model's device-data file pair into memory,
// walks its header, printer info, category and offset tables, and parses the
// typed records it holds.
//
// Every reader function answers one of the DDD_* status codes. A file comes
// with a printer model and may be damaged: every read and seek is bounded by
// the loaded image, so a truncated or corrupted file answers DDD_ERROR and
// leaves nothing allocated behind.
//
// ---- Device-data reader ----
// `common/ddd/` (`ddd/ddd.h`) reads a model's device-data pair; no code of the
// driver writes these files.
//
// - Loading: `ddd_OpenFile` maps the primary (the path must end in `.ddd`, any
//   case), copies it into one global block and closes the file at once; the
//   companion named in the header is opened from the same directory. Its name
//   must be a plain file name (no `\`, `/`, `:`, not `.` or `..`), or the pair
//   fails; a missing or unreadable companion fails the pair too.
//   `DFILE_OpenImageX` loads an image already in memory (tests, fuzzer).
// - Every read and seek is bounded by the image: a read past the end, an
//   offset outside the file, a list count that cannot fit in the bytes left, a
//   stored string without its NUL inside its field all answer status 1, and a
//   record either parses whole or is freed whole. Sums are done in 64 bits.
//   Status codes: 0 done, 1 error, 2 no such item, 4 out of memory, 8 version.
// - Records are zero-filled global blocks that begin with `DddRecordHeader`;
//   strings in them are new UTF-16 copies, while values of types other than 1,
//   6 and 10 and the elements of grouped values point into the image (possibly
//   unaligned: read them with `memcpy`) and must be freed before the pair is
//   closed. `DFREE_*` free one kind each; size records (kind 17) go to
//   `DFREE_FreeSizeData` of `util/uicom.h`.
// - Stored strings: complemented ANSI, or a reference to a string library
//   named in printer-info item 38; the library is loaded as a data file from
//   the driver directory (its name must be a plain file name), and any failure
//   falls back to the complemented text. A pair shares one string cache of four
//   buffers and the cached library.
// - Printer info: `_def_PrinterInfo` walks items 0-42. `ddd_GetDLLName` refuses a
//   module name that is not a plain file name; callers joining other names from
//   the file to a directory check them with `DFILE_IsPlainFileName`.
// - Typed values of favourites, font extensions and device queries longer than
//   4 bytes (other than strings) are refused, since they have no place in the
//   4-byte slot.
// - Tests: byte-built images (`tests/ddd_builder.h`) for exact cases, every
//   truncation, corrupted byte and failed allocation of a sample; the compiled
//   models of `build/share/` and small descriptions compiled by `dddc`. Fuzzer:
//   `make fuzz FUZZ_TARGET=common_ddd_reader_fuzz FUZZ_SECONDS=300` (seed it
//   with `build/share/*.ddd` in `build-fuzz/corpus/common_ddd_reader_fuzz/`);
//   each input reads one category, or the printer info, chosen by its last
//   byte, which keeps it at hundreds of inputs a second.
#pragma once
#include "plat/win.h"

// Status codes (16-bit) of every reader and query function.
#define DDD_SUCCESS 0
#define DDD_ERROR 1    // bad argument, not found, wrong kind, not loaded, read error
#define DDD_NO_ITEM 2  // no such item, or an index beyond a count
#define DDD_NO_MEMORY 4
#define DDD_BAD_VERSION 8  // file version out of range

// fileNumber of the two files of a pair.
#define DDD_FILE_PRIMARY 2
#define DDD_FILE_COMPANION 1

// Fixed places of the file header.
#define DDD_HEADER_SIZE 224
#define DDD_HDR_NAME 0
#define DDD_HDR_VERSION_TEXT 64
#define DDD_HDR_VERSION_TEXT_SIZE 24
#define DDD_HDR_FORMAT_VERSION 92
#define DDD_HDR_MODEL_NAME 96
#define DDD_HDR_COMPANION_NAME 160
#define DDD_HDR_NAME_SIZE 64

// Format versions that gate optional fields.
#define DDD_FMT_FONT_FLAG 0x100
#define DDD_FMT_DUPLEX 0x200
#define DDD_FMT_FAVORITE 0x300
#define DDD_FMT_SECOND_TEXT 0x400
#define DDD_FMT_FLAGS 0x500
#define DDD_FMT_DVQ_FLAG 0x1000

// Categories (record kinds 1-23).
#define DDD_CAT_FILEINFO 1
#define DDD_CAT_PRINTERINFO 2
#define DDD_CAT_OPTION_PD 3
#define DDD_CAT_OPTION_DM 4
#define DDD_CAT_INTRAY 5
#define DDD_CAT_OUTTRAY 6
#define DDD_CAT_CONSTRAINT_A 7
#define DDD_CAT_CONSTRAINT_B 8
#define DDD_CAT_IMCONDITION 9
#define DDD_CAT_PAPER 10
#define DDD_CAT_FONT 11
#define DDD_CAT_IMAGE 12
#define DDD_CAT_ITEM_PD 13
#define DDD_CAT_ITEM_DM 14
#define DDD_CAT_KOVL 15
#define DDD_CAT_YNL 16
#define DDD_CAT_SIZE 17
#define DDD_CAT_ICON 18
#define DDD_CAT_PAPERTYPE 19
#define DDD_CAT_GROUPED 20
#define DDD_CAT_FAVORITE 21
#define DDD_CAT_DVQ 22
#define DDD_CAT_TRAYINDEX 23

// Sub-record kinds.
#define DDD_KIND_ID 515
#define DDD_KIND_ITEM 517
#define DDD_KIND_IMSTRUCT 518
#define DDD_KIND_POINT 519
#define DDD_KIND_STRDATA 520
#define DDD_KIND_CONDITION 521
#define DDD_KIND_ICONRAW 522
#define DDD_KIND_GUIDATA 523
#define DDD_KIND_INDEXEDTRAY 526
#define DDD_KIND_TYPESIZEVALUE 527

// Value type of a stored value that refers to a grouped-values record.
#define DDD_VALUE_GROUPED 128

struct DddFile;

// Four reusable string buffers and the string library of a pair.
struct DddStringBuffer {
  WORD wCapacity;  // bytes
  BYTE* pBuffer;
  BOOL bInUse;
};

struct DddAccel {
  DddStringBuffer buffers[4];
  BOOL bExternalLookup;  // 0 once the cached string library failed to load
  HMODULE hStringLibrary;
};

// A loaded file. Zero-filled means unloaded.
struct DddFile {
  const void* pView;  // non-null exactly while loaded; never dereferenced
  BYTE* pImage;       // a copy of the whole file
  DWORD dwSize;
  DWORD dwPos;
  WORD wFileNumber;
  DWORD dwFileVersion;    // packed (major << 24) + (minor << 16) + build
  DWORD dwFormatVersion;  // packed format version of this file
  DddFile* pPrimary;      // companion only
  DddAccel* pAccel;       // shared by a pair
};

// Format version of the primary file opened last in the process; the
// accessors of parsed records gate on it.
extern DWORD dwDACCESSSTATICPackedDDDFormatVersion;

// ---- Parsed records -------------------------------------------------------

struct DddRecordHeader {
  WORD wID;
  WORD wKind;
  WORD wHolder;  // fileNumber of the file that held the record, when known
  WORD wUnused;
  DddFile* pFile;
};

// A value: type, size in bytes and where it is. Types 1 and 10 become a
// 32-bit number and strings a new UTF-16 copy (both allocated); any other
// type points into the file image.
struct DddDevValue {
  WORD wType;
  DWORD dwSize;
  void* pValue;
  DWORD dwCount;  // 1 for a value, 0 for none, the element count of a group
  BOOL bAllocated;
};

struct DddID {  // 515
  DddRecordHeader hdr;
  WORD wID;
};

struct DddItem {  // 517
  DddRecordHeader hdr;
  WORD wNumber;
  BYTE bOperator;
  WORD wSettingID;
  DddDevValue value;
};

struct DddImStruct {  // 518
  DddRecordHeader hdr;
  WORD wFirst;
  WORD wSecond;
  DddID id;
};

struct DddPOINT {  // 519; x = width, y = length, 0.1 mm
  DddRecordHeader hdr;
  WORD x;
  WORD y;
};

struct DddStrData {  // 520
  DddRecordHeader hdr;
  DWORD dwLength;  // bytes with the terminating NUL
  LPWSTR pText;
};

struct DddConditionItem {  // 521
  DddItem item;
  BYTE bConnective;
};

struct DddIconRawData {  // 522
  DddRecordHeader hdr;
  DWORD dwCount;
  BYTE* pBytes;
};

struct DddGUIData {  // 523, built by the queries
  DddRecordHeader hdr;
  LPWSTR pName;
  void* pValue;
  WORD wValueType;
  DddIconRawData* pIcon;
};

struct DddIndexedTray {  // 526
  DddRecordHeader hdr;
  WORD wFirst;
  WORD wTrayID;
  WORD wTrayIndex;
};

// 527: a small typed value kept inline, or a string.
union DddValueSlot {
  BYTE bytes[4];
  DWORD dw;
  LPWSTR pString;
};

struct DddTypeSizeValue {
  DddRecordHeader hdr;
  WORD wType;
  DWORD dwSize;
  DddValueSlot slot;
  BOOL bStringAllocated;
};

template <class T>
struct DddList {
  WORD wCount;
  T* pEntries;
};

struct DddFileInfo {  // 1
  DddRecordHeader hdr;
  LPWSTR pName;
  LPWSTR pModelName;
  LPWSTR pCompanionName;
  WORD wMajor;
  WORD wMinor;
  WORD wBuild;
  DWORD dwFormatVersion;
};

struct DddPrinterInfo {  // 2: allocated and freed, never parsed
  DddRecordHeader hdr;
};

struct DddOption {  // 3, 4
  DddRecordHeader hdr;
  DWORD dwNameLength;
  LPWSTR pName;
  DddID sizeID;
  DddList<DddID> constraintsA;  // positions in category 7
  DddList<DddID> constraintsB;  // positions in category 8
  WORD wSelectionMethod;
  WORD wDefaultItem;  // 1-based, 0 = none
  DddList<DddID> items;
  DddID iconID;
  DWORD dwSecondLength;
  LPWSTR pSecond;
};

struct DddTray {  // 5, 6
  DddRecordHeader hdr;
  DWORD dwNameLength;
  LPWSTR pName;
  DWORD dwSecondLength;
  LPWSTR pSecond;
  DddPOINT lower;
  DddPOINT upper;
  WORD wMediaSource;
  DddList<DddID> papers;
  DddList<DddID> feeds;
  BYTE bDuplex;
};

struct DddConstraint {  // 7, 8
  DddRecordHeader hdr;
  DddItem item;
  WORD wAction;
  DWORD dwMessageLength;
  LPWSTR pMessage;
  DddList<DddConditionItem> conditions;
  DddList<DddItem> solutions;
};

struct DddImCondition {  // 9
  DddRecordHeader hdr;
  DddList<DddConditionItem> conditions;
  DddImStruct im;
};

struct DddPaper {  // 10
  DddRecordHeader hdr;
  DWORD dwNameLength;
  LPWSTR pName;
  WORD wByte;
  DddPOINT paperLower;
  DddPOINT paperUpper;
  DddPOINT margin1;
  DddPOINT margin2;
  DddPOINT imageableLower;
  DddPOINT imageableUpper;
  WORD wPortraitArg;  // 0xFFFF = none
  WORD wSecondArg;
  BYTE bDuplex;
  DddPOINT duplexLower;
  DddPOINT duplexUpper;
  WORD wFlag;
};

struct DddFont {  // 11
  DddRecordHeader hdr;
  DWORD dwNameLength;
  LPWSTR pName;
  WORD wCountA;
  LPWSTR* ppListA;
  DWORD dwDeviceNameLength;
  WORD wCountB;
  LPWSTR pDeviceName;
  LPWSTR* ppListB;
  DWORD dwQFMSize;
  BYTE* pQFM;  // only with a full read
  WORD wFlag;
  WORD wExtCount;
  DddTypeSizeValue* pExt;
};

struct DddImage {  // 12
  DddRecordHeader hdr;
  WORD wFirst;
  WORD wSecond;
  BYTE* pPicture;  // packed DIB, own allocation; only with a full read
  DWORD dwPictureSize;
};

struct DddOptionItem {  // 13, 14
  DddRecordHeader hdr;
  DWORD dwNameLength;
  LPWSTR pName;
  DddID sizeID;
  DddList<DddID> constraintsA;
  DddList<DddID> constraintsB;
  WORD wRefCategory;
  DddID refID;
  WORD wValueType;
  DWORD dwValueSize;
  void* pValue;
  DddID iconID;
  BOOL bAllocated;
};

struct DddKovlCommand {  // 15
  DddRecordHeader hdr;
  DddList<DddConditionItem> conditions;
  DWORD dwCommandLength;
  LPWSTR pCommand;
  DWORD dwArgumentLength;
  LPWSTR pArgument;
  WORD wValueSettingID;
  WORD wFlag;
};

struct DddYnlData {  // 16
  DddRecordHeader hdr;
  DddList<DddConditionItem> conditions;
  BYTE bFirst;
  BYTE bSecond;
  WORD wDataCount;
  BYTE* pData;
};

struct DddSize {  // 17
  DddRecordHeader hdr;
  DddPOINT lower;
  DddPOINT upper;
};

struct DddIcon {  // 18
  DddRecordHeader hdr;
  DddIconRawData* pRaw;
};

struct DddPaperType {  // 19
  DddRecordHeader hdr;
  DWORD dwNameLength;
  LPWSTR pName;
  DWORD dwSecondLength;
  LPWSTR pSecond;
  BYTE bDuplex;
};

struct DddGroupedDevmodeValues {  // 20
  DddRecordHeader hdr;
  WORD wFirst;
  WORD wValueType;
  WORD wElementSize;
  WORD wCount;
  void* pValues;  // in the image
  BOOL bAllocated;
};

struct DddFavoriteEntry {
  DddRecordHeader hdr;
  WORD wSettingID;
  WORD wType;
  DWORD dwSize;
  DddValueSlot slot;
  BOOL bStringAllocated;
};

struct DddFavorite {  // 21
  DddRecordHeader hdr;
  DWORD dwNameLength;
  LPWSTR pName;
  WORD wCount;
  DddFavoriteEntry* pEntries;
};

struct DddDvqQuery {  // 22
  DddRecordHeader hdr;
  WORD wFirst;
  WORD wSecond;
  WORD wValueType;
  WORD wValueSize;
  WORD wByte;
  WORD wFlag;
  WORD wLast;
  DddList<DddStrData> strings;
  DddList<DddTypeSizeValue> values;
};

struct DddTrayIndex {  // 23
  DddRecordHeader hdr;
  DddList<DddConditionItem> conditions;
  DddList<DddIndexedTray> map;
};

// ---- File pair ------------------------------------------------------------

WORD ddd_OpenFile(LPCWSTR path, DWORD reserved, DddFile* primary, DddFile* companion);
WORD ddd_CloseFile(DddFile* primary, DddFile* companion);
WORD ddd_VersionCheck(DddFile* file);
WORD ddd_GetFileInfo(DddFile* file, DddFileInfo** record);

// ---- Reader primitives ----------------------------------------------------

WORD DFILE_OpenFileX(DWORD reserved, LPCWSTR path, DddFile* file, DddFile* primaryOrNull);
// Loads a file image already in memory (bytes are copied); the mapped-file
// path of DFILE_OpenFileX ends here too.
WORD DFILE_OpenImageX(const BYTE* bytes, DWORD size, DddFile* file, DddFile* primaryOrNull);
WORD DFILE_CloseFileX(DddFile* file);
WORD DFILE_Seek(DddFile* file, WORD mode, LONG offset);
WORD DFILE_SeekBack(DddFile* file, DWORD n);
WORD DFILE_ReadFile(DddFile* file, void* destination, DWORD length);
DWORD DFILE_PackVersion(DWORD major, DWORD minor, DWORD build);
WORD DFILE_strToVersion(const CHAR* text, DWORD textSize, WORD* major, WORD* minor, WORD* build);

WORD DFILE_ReadID(DddFile* file, DddID* entry);
WORD DFILE_ReadPOINT(DddFile* file, DddPOINT* entry);
WORD DFILE_ReadITEM(DddFile* file, DddItem* entry);
WORD DFILE_ReadImStruct(DddFile* file, DddImStruct* entry);
WORD DFILE_ReadDEVValue(DddFile* file, WORD* type, DWORD* size, void** value);
// length in: stored bytes; out: bytes of the UTF-16 string with its NUL.
WORD DFILE_ReadNegativeString(DddFile* file, LPWSTR* text, DWORD* length);

// 1 when a name the file gives for a library or companion file is a plain
// file name that may be joined to the driver directory: no separators, no
// drive, not "." or "..", no control characters, shorter than MAX_PATH.
BOOL DFILE_IsPlainFileName(LPCWSTR name);

// ---- Navigation -----------------------------------------------------------

WORD DFILE_GotoPrinterInfo(DddFile* file, DWORD offset);
WORD DFILE_GotoCategoryOffset(DddFile* file);
WORD DFILE_GotoDataOffsetTable(DddFile* file, WORD category, DWORD extra);
WORD DFILE_GotoDataOffsetByID(DddFile* file, WORD category, WORD id);
WORD DFILE_GotoDataOffsetByIndex(DddFile* file, WORD category, WORD index);
// mode 1: key is a 1-based index; any other mode: key is a record ID.
WORD DFILE_GotoData(WORD mode, DddFile* primary, DddFile* companion, WORD tableFileNumber, WORD category,
                    WORD key, WORD* holder);
WORD DFILE_GotoDataByID(DddFile* primary, DddFile* companion, WORD tableFileNumber, WORD category, WORD id,
                        WORD itemIndex, WORD* holder);

// ---- Parsing ----------------------------------------------------------------

WORD DFILE_GetData(BOOL fullRead, DddFile* readFile, DddFile* primary, DddFile* companion, WORD category,
                   void** record);
WORD DFILE_GetDataByIDX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD category, WORD id,
                        WORD itemIndex, void** record);
WORD DFILE_GetNameFromDDD(DddFile* file, WORD kind, LPWSTR* name);
WORD DFILE_ExpandGroupedDevmodeValues(DddFile* file, DddDevValue* value);

// ---- Memory -----------------------------------------------------------------

void* DALLOC_AllocData(DddFile* file, WORD kind);

BOOL DFREE_FreeFileInfo(void* record);
BOOL DFREE_FreePrinterInfo(void* record);
BOOL DFREE_FreeOption(void* record);
BOOL DFREE_FreeTray(void* record);
BOOL DFREE_FreeConstraints(void* record);
BOOL DFREE_FreeImCondition(void* record);
BOOL DFREE_FreePaper(void* record);
BOOL DFREE_FreeFont(void* record);
BOOL DFREE_FreeImage(void* record);
BOOL DFREE_FreeOptionItem(void* record);
BOOL DFREE_FreeKOVL(void* record);
BOOL DFREE_FreeYNL(void* record);
BOOL DFREE_FreeIcon(void* record);
BOOL DFREE_FreePaperType(void* record);
BOOL DFREE_FreeGroupedDevmodeValues(void* record);
BOOL DFREE_FreeFavorite(void* record);
BOOL DFREE_FreeDvqQuery(void* record);
BOOL DFREE_FreeTrayIndex(void* record);
BOOL DFREE_FreeITEM(void* record);
BOOL DFREE_FreeIconRawData(void* record);
BOOL DFREE_FreeGUIData(void* record);
BOOL DFREE_FreeDevmodeValue(DddDevValue* value);
// Kind 17 is released by DFREE_FreeSizeData of the shared utilities.

// ---- Printer info -------------------------------------------------------------

struct DddPrinterInfoDef {
  DWORD dwItem;
  WORD wCount;        // 0: a 16-bit count precedes the elements
  WORD wElementSize;  // 0: each element is a 16-bit length and that many bytes
};

const DddPrinterInfoDef* ddd_GotoPrinterInfoDef(DddFile* file, DWORD item);
WORD ddd_GetPrinterInfo_orderedItem(DddFile* file, DWORD item, DWORD size, DWORD index, void* out);
DWORD ddd_GetPrinterInfo_orderedItem_Indirect(DddFile* file, DWORD item, DWORD size, DWORD index);
WORD ddd_GetPrinterInfo_allItems(DddFile* file, DWORD item, DWORD elementSize, DWORD* count, void** buffer);
WORD ddd_GetPrinterInfo_orderedString(DddFile* file, DWORD item, DWORD index, LPWSTR* text);
LPWSTR ddd_GetPrinterInfo_orderedString_Indirect(DddFile* file, DWORD item, DWORD index);
WORD ddd_GetDLLName(DddFile* file, DWORD type, LPWSTR* name);
WORD ddd_GetRegistry(DddFile* file, DWORD which, LPWSTR* path);
