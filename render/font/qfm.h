// Device-font records and their font-metric (QFM) blocks.
//
// A QFM block is a 6-byte head and a body; numbers little-endian and
// unaligned. Offsets inside the block count from the block ("block
// offsets"); offsets stored in the block count from the body (block + 6).
// Every read is checked against the block's size: a field, name or table
// that reaches beyond it reads as 0 (or an empty name), so a damaged block
// gives wrong metrics but never a read outside it.
//
// The width reader (YnlFontInfo) answers the width of a character code in
// 1/1000 em: a code from the first to the last character from the direct
// width table, any other through the search tables (character table, then
// the default-width ranges, then the area tables); -1 when none answers.
// A read at or beyond the reader's size limit gives 0 and clears its
// status, so the caller still gets a width (possibly 0).
//
// Device-font records (category 11 of the device data) are read by index
// from 1. GetQFM hands out a global-memory copy of a record's QFM block
// and, when the record has both extension entries, its 16-character PCL XL
// font name (entry 1, a string) and symbol set (entry 2, an unsigned 16-bit
// value; 590 when 0 or of another type). GetRegistQFMnum lists all records
// and the registered ones: a record is not registered when its QFM family
// name repeats the one of the record just before it, or when its device
// name is an installed TrueType family.
#pragma once
#include "plat/engine.h"
#include "plat/win.h"

struct PDEV;

#define QFM_HEAD_SIZE 6
#define QFM_SYMSET_DEFAULT 590
#define QFM_XLNAME_SIZE 16
#define QFM_FACE_MAX 32
#define QFM_FAMILY_MAX 80

// Block offsets of the QFM fields.
enum : DWORD {
  QFM_VASPECT = 10,
  QFM_HASPECT = 12,
  QFM_ASCENT = 14,
  QFM_INTLEADING = 16,
  QFM_LEADING = 18,
  QFM_ITALIC = 20,
  QFM_UNDERLINE = 21,
  QFM_STRIKEOUT = 22,
  QFM_WEIGHT = 23,
  QFM_CHARSET = 25,
  QFM_PITCHFAMILY = 30,
  QFM_AVGWIDTH = 31,
  QFM_MAXWIDTH = 33,
  QFM_FIRSTCHAR = 35,
  QFM_LASTCHAR = 36,
  QFM_DEFAULTCHAR = 37,
  QFM_BREAKCHAR = 38,
  QFM_NAMES = 45,
  QFM_METRICS = 59,
  QFM_WIDTHS = 63,
  QFM_KERNING = 71,
  QFM_FONTID = 79,
};
#define QFM_METRICS_SIZE 52

// Bounded reads of a QFM block at block offsets.
struct QfmBlock {
  const BYTE* p;
  DWORD size;
  BYTE u8(DWORD at) const { return at < size ? p[at] : 0; }
  WORD u16(DWORD at) const { return at + 2 <= size && at + 2 > at ? (WORD)(p[at] | p[at + 1] << 8) : 0; }
  SHORT i16(DWORD at) const { return (SHORT)u16(at); }
  DWORD u32(DWORD at) const {
    return at + 4 <= size && at + 4 > at
               ? (DWORD)p[at] | (DWORD)p[at + 1] << 8 | (DWORD)p[at + 2] << 16 | (DWORD)p[at + 3] << 24
               : 0;
  }
  // The NUL-terminated string at a body offset: its bytes and length (0
  // and empty when it starts outside the block or has no NUL inside it).
  const char* str(DWORD bodyOffset, DWORD* length) const;
  // The face name and the family name (the string after it).
  const char* faceName(DWORD* length) const { return str(u32(QFM_NAMES), length); }
  const char* familyName(DWORD* length) const;
};

// The width reader over one QFM body.
struct YnlFontInfo {
  const BYTE* body;
  DWORD base;    // added to every offset read
  DWORD limit;   // reads at or beyond it give 0 (0: no limit)
  DWORD status;  // 1 after a clean read
  WORD nameOffset;
  const char* faceName;
  const char* familyName;
  WORD idOffset;
  WORD id;  // the ID string read as hexadecimal, 0xFFFF when it is none
  SHORT word35;
  SHORT defaultWidthCopy;
  BYTE proportional;
  WORD averageWidth;
  BYTE firstChar;
  BYTE lastChar;
  SHORT defaultWidth;  // 81 when the block gives 0
  WORD directTable;
  WORD searchDirectory;
  WORD directoryFirst;
  WORD defaultTable;
  WORD defaultCount;
  WORD areaTable;
  WORD areaFirst;
  WORD areaCount;
  WORD charTable;
  WORD charCount;
};

// 0, or -1 for a missing argument. size: the body's size (0: no limit).
int setYnlFontInfo(const BYTE* body, YnlFontInfo* info, DWORD size);
// Width of a code in 1/1000 em, or -1.
int qfm_getCharWidth(YnlFontInfo* info, WORD code);
int qfmSearchCharWidth(YnlFontInfo* info, WORD code);
int qfmSearchDefaultWidth(YnlFontInfo* info, WORD code);
int qfmSearchAreaWidth(YnlFontInfo* info, WORD code);
// Hexadecimal digits up to the NUL as 16 bits; 0xFFFF for any other
// character or a null string.
WORD qfmStrToHex(const char* text);
WORD qfmGetWord(YnlFontInfo* info, DWORD offset);
DWORD qfmGetDWORD(YnlFontInfo* info, DWORD offset);
const BYTE* qfmGetPtr(YnlFontInfo* info, DWORD offset);
// strtoul with base 16 over a bounded string (the NTFM's font ID).
DWORD HEXStr2DWORD(const char* text, DWORD length);
// The QFM's font ID string read as hexadecimal (HEXStr2DWORD).
DWORD qfm_FontID(const QfmBlock& q);
// A QFM name (8-bit, `length` bytes) in the ANSI code page, cut to its first
// QFM_FACE_MAX characters, into out (QFM_FACE_MAX + 1 units, NUL-ended); the
// character count. A longer name keeps its start: a face is found by it.
DWORD qfm_WideName(const char* bytes, DWORD length, WCHAR* out);

// One description per device-font record, on the PDEV heap.
struct DEVFONTINFO {
  WCHAR faceName[QFM_FACE_MAX + 1];  // the QFM face in the ANSI code page
  char xlName[QFM_XLNAME_SIZE + 1];  // the PCL XL font name
  WORD symbolSet;
  DWORD fontId;
  BYTE pitchAndFamily;  // bit 0 the spacing (1 proportional), high nibble the family
  BYTE charSet;
  WORD weight;
  BYTE italic;
};

// TRUE when the device data has at least one device-font record; *count the
// number of records.
BOOL GetQFMnum(PDEV* pdev, ULONG* count);
// The QFM block of record `index` (1-based) as a global-memory copy (free
// with QFMFree); the PCL XL name (16 bytes, no NUL written) and symbol set
// are updated when the record has both extension entries.
BOOL GetQFM(PDEV* pdev, BYTE** block, DWORD* size, WORD index, char* xlName, WORD* symbolSet);
BOOL QFMFree(BYTE* block);
// Both lists end with 0 and need room for the record count plus one.
int GetRegistQFMnum(PDEV* pdev, WORD* registered, ULONG* registeredCount, WORD* all, ULONG* count);
// The same with lists of `capacity` entries plus the terminating 0: finding
// more records than that answers 0.
int GetRegistQFMnumWithin(PDEV* pdev, WORD* registered, ULONG* registeredCount, WORD* all, ULONG* count,
                          ULONG capacity);
// `families`: NUL-separated installed TrueType families ended by an empty
// name (may be null); `previousFamily` at least QFM_FAMILY_MAX + 1 bytes.
int isRegistDeviceName(LPCWSTR families, const BYTE* qfm, DWORD qfmSize, LPCWSTR deviceName,
                       char* previousFamily);
DEVFONTINFO* GetDevfontInfo(PDEV* pdev, const BYTE* qfm, DWORD qfmSize, const char* xlName, WORD symbolSet);
