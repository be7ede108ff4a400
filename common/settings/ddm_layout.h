// Setting identifiers and the layout tables that place every setting in the
// driver DEVMODE, its non-device data or the printer-data block.
//
// A setting identifier is a 16-bit number; the group table aId_FuncTbl maps a
// range of identifiers to an area and a row table, and each row gives the
// value type, the presented type, the byte offset and (for strings and font
// blocks) the capacity. Code never addresses a setting by offset: the tables
// are the only place where offsets live.
#pragma once
#include "devmode/devmode.h"
#include "plat/win.h"

// ---------------------------------------------------------------------------
// Record sizes.

// The driver DEVMODE (devmode/devmode.h): YNLDEVMODE_SIZE bytes, of which
// applications see the first YNLDEVMODE_DEVICE_SIZE; the non-device data
// follows at YNLDEVMODE_NONDEV_OFFSET. The printer-data block
// (printerdata/printerdata.h): PD_BLOCK_SIZE bytes. Every offset in the
// tables below depends on these sizes.
static_assert(YNLDEVMODE_PUBLIC_SIZE == 220 && YNLDEVMODE_DEVICE_SIZE == 1580);
static_assert(YNLDEVMODE_NONDEV_OFFSET == 1580 && YNLDEVMODE_NONDEV_SIZE == 3816 && YNLDEVMODE_SIZE == 5396);

// The printer-data block: per-printer settings, addressed by the printer-data
// setting identifiers.
#define PD_BLOCK_SIZE 4492

// A font block: LOGFONTW with its 32-character face name.
inline constexpr DWORD DDM_LOGFONT_SIZE = 92;

// ---------------------------------------------------------------------------
// Codes.

// Value types (DdmValueType).
inline constexpr WORD DDMT_BOOL = 1;     // a bit of a flag word, or a whole 32-bit 0/1; read as u32 0 or 1
inline constexpr WORD DDMT_SHORT = 2;    // signed 16-bit
inline constexpr WORD DDMT_WORD = 3;     // unsigned 16-bit
inline constexpr WORD DDMT_LONG = 4;     // signed 32-bit (long)
inline constexpr WORD DDMT_DWORD = 5;    // unsigned 32-bit
inline constexpr WORD DDMT_STRING = 6;   // NUL-terminated UTF-16 text of at most the row's size in bytes
inline constexpr WORD DDMT_FLOAT = 7;    // never a setting: marks a float among device-data item values
inline constexpr WORD DDMT_BYTE = 8;     // unsigned 8-bit
inline constexpr WORD DDMT_LOGFONT = 9;  // a whole 92-byte LOGFONTW
inline constexpr WORD DDMT_INT = 10;     // signed 32-bit (int)

// Bytes a number of the type occupies and moves through the accessor: 1, 2
// or 4; 0 for text, font blocks, floats and unknown codes.
constexpr DWORD ddm_NumberWidth(WORD type) {
  switch (type) {
    case DDMT_BYTE:
      return 1;
    case DDMT_SHORT:
    case DDMT_WORD:
      return 2;
    case DDMT_BOOL:
    case DDMT_LONG:
    case DDMT_DWORD:
    case DDMT_INT:
      return 4;
    default:
      return 0;
  }
}

// Areas: where a group's offsets count from.
inline constexpr WORD DDMA_DEVMODE = 0;      // the driver DEVMODE
inline constexpr WORD DDMA_NONDEV = 1;       // its non-device data (DEVMODE + 1580)
inline constexpr WORD DDMA_PRINTERDATA = 2;  // the printer-data block

// Results of the value accessor and of ddm_GetValue/ddm_SetValue.
inline constexpr WORD DDM_OK = 0;
inline constexpr WORD DDM_E_NOGROUP = 1;  // the identifier lies in no group's range
inline constexpr WORD DDM_E_TYPE = 2;     // the type is neither the stored nor the presented one
inline constexpr WORD DDM_E_LENGTH = 4;   // a string or font block larger than its room
inline constexpr WORD DDM_E_SIZE = 8;     // a scalar whose size is not its type's
inline constexpr WORD DDM_E_FAIL = 16;    // undefined identifier, missing buffer, library or value

// ---------------------------------------------------------------------------
// Tables.

// One setting. Row tables end with a row whose identifier is 0.
struct DdmTableRow {
  WORD id;
  WORD type;       // DdmValueType as stored
  WORD presented;  // 0, or the type under which the value is read and written
  WORD zero;
  DWORD offset;  // in the group's area; for a bit flag the offset of its 32-bit word
  DWORD size;    // strings: capacity in bytes with the terminator; font blocks: 92; scalars: 0
};
static_assert(sizeof(DdmTableRow) == 16);

// One group of identifiers. The table ends with a row whose row table is null.
// (The row table is a pointer, so a row is 16 bytes on a 64-bit host; the
// table is never stored or sent.)
struct DdmGroupRow {
  WORD area;
  WORD first;
  WORD last;
  WORD zero;
  const DdmTableRow* rows;
};

// Mask of one bit flag inside its 32-bit flag word.
struct DdmBitFlagRow {
  DWORD id;
  DWORD mask;
};
static_assert(sizeof(DdmBitFlagRow) == 8);

inline constexpr WORD DDM_GROUP_COUNT = 12;

extern const DdmGroupRow aId_FuncTbl[DDM_GROUP_COUNT + 1];
extern const DdmTableRow DevmodeTblPublic[];
extern const DdmTableRow DevmodeTblPrivate1[];
extern const DdmTableRow DevmodeTblPrivate2[];
extern const DdmTableRow DevmodeTblPrivate3[];
extern const DdmTableRow DevmodeTblPrivate4[];
extern const DdmTableRow DevmodeTblPrivate5[];
extern const DdmTableRow DevmodeTblBitFlag[];
extern const DdmTableRow NonDevDatTbl[];
extern const DdmTableRow PrtDataTblOption[];
extern const DdmTableRow PrtDataTblBitFlag[];
extern const DdmTableRow PrtDataTblInit[];
extern const DdmTableRow PrtDataTblOther[];
extern const DdmBitFlagRow DevmodeBitFlagTbl[];
extern const DdmBitFlagRow OptionTbl[];
extern const DdmBitFlagRow PrinterDataBitFlagTbl[];

// Favourites files name settings by item numbers; these tables convert.
struct CnvFnkIDPair {
  WORD item;  // item number in a favourites file
  WORD id;    // setting identifier
};
static_assert(sizeof(CnvFnkIDPair) == 4);

// One range of item numbers and its pair table; ends with a null pair table.
struct ConvertFuncIDRange {
  const CnvFnkIDPair* pairs;
  WORD first;
  WORD last;
};

inline constexpr WORD DDM_ITEM_RANGE_COUNT = 13;
extern const ConvertFuncIDRange SerchConvertFuncID_Tbl[DDM_ITEM_RANGE_COUNT + 1];
extern const CnvFnkIDPair CnvFnkID_DM_Public[];
extern const CnvFnkIDPair CnvFnkID_DM_Private1[];
extern const CnvFnkIDPair CnvFnkID_DM_Private2[];
extern const CnvFnkIDPair CnvFnkID_DM_Private3[];
extern const CnvFnkIDPair CnvFnkID_DM_Private4[];
extern const CnvFnkIDPair CnvFnkID_DM_Private5[];
extern const CnvFnkIDPair CnvFnkID_DM_BitFlag1[];
extern const CnvFnkIDPair CnvFnkID_DM_BitFlag2[];
extern const CnvFnkIDPair CnvFnkID_NonDev[];
extern const CnvFnkIDPair CnvFnkID_PD_Option[];
extern const CnvFnkIDPair CnvFnkID_PD_BitFlag[];
extern const CnvFnkIDPair CnvFnkID_PD_Init[];
extern const CnvFnkIDPair CnvFnkID_PD_Other[];
// Files of format version 0x5002 used the identifiers themselves for these
// 53 numbers: {old, current}.
inline constexpr WORD DDM_FAVORITES_OLD_VERSION = 0x5002;
extern const CnvFnkIDPair CnvFnkID_0x5002IDtoCurrentID[];

// ---------------------------------------------------------------------------
// Group enumeration.

// Area code of group 0..11: writes it and returns 1; 0 (nothing written) for a
// group above 11.
WORD dmGetDevmodeTableKind(WORD group, WORD* area);
// Identifier of row `row` (0-based) of group 0..11; 0 at the terminating row
// and for a group above 11. An index beyond the terminating row answers 0 too.
WORD dmGetDevmodeDdmID(WORD group, WORD row);

// The group whose range holds the identifier (first match in table order), or
// null; with `groupIndex` also its index.
const DdmGroupRow* ddm_FindGroup(WORD id, WORD* groupIndex = nullptr);
// The identifier's row, or null when it lies in no group or its group has no
// row for it; with `group` also its group.
const DdmTableRow* ddm_FindRow(WORD id, const DdmGroupRow** group = nullptr);
