// The TrueType readers of the font download: the table directory of a font
// file (or of a collection member), tables, glyphs and metrics. Every read
// is checked against the file's size first.
#include <cstring>

#include "xltext_internal.h"

// The tables xltext_TableInfoFromFile keeps; others in a font's directory are passed over. Tags
// are four bytes without a terminator, so they must be compared with memcmp. A table needed
// through xltext_GetTable has to be listed here.
const TTTag TableInfoNames[18] = {{'c', 'm', 'a', 'p'}, {'c', 'v', 't', ' '}, {'f', 'p', 'g', 'm'},
                                  {'g', 'l', 'y', 'f'}, {'G', 'S', 'U', 'B'}, {'h', 'e', 'a', 'd'},
                                  {'h', 'h', 'e', 'a'}, {'h', 'm', 't', 'x'}, {'l', 'o', 'c', 'a'},
                                  {'m', 'a', 'x', 'p'}, {'m', 'o', 'r', 't'}, {'n', 'a', 'm', 'e'},
                                  {'O', 'S', '/', '2'}, {'P', 'C', 'L', 'T'}, {'p', 'o', 's', 't'},
                                  {'p', 'r', 'e', 'p'}, {'v', 'h', 'e', 'a'}, {'v', 'm', 't', 'x'}};
// Both header lists are in ascending tag order, and the second adds 'hhea' and 'hmtx'. 'gdir' is
// not in TableInfoNames, so a TableInfo has no entry for it and xltext_GetAllTableSize counts 0
// bytes.
const TTTag FontHeaderNames_woM[6] = {{'c', 'v', 't', ' '}, {'f', 'p', 'g', 'm'}, {'g', 'd', 'i', 'r'},
                                      {'h', 'e', 'a', 'd'}, {'m', 'a', 'x', 'p'}, {'p', 'r', 'e', 'p'}};
const TTTag FontHeaderNames_wHM[8] = {{'c', 'v', 't', ' '}, {'f', 'p', 'g', 'm'}, {'g', 'd', 'i', 'r'},
                                      {'h', 'e', 'a', 'd'}, {'h', 'h', 'e', 'a'}, {'h', 'm', 't', 'x'},
                                      {'m', 'a', 'x', 'p'}, {'p', 'r', 'e', 'p'}};

namespace {

// Font data is big-endian and may start at any address, so it is put together byte by byte. The
// casts come before the shifts because a byte of 0x80 or more shifted by 24 does not fit an int.
uint32_t be32(const BYTE* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
uint16_t be16(const BYTE* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// [offset, offset + length) lies within size.
bool inside(uint64_t offset, uint64_t length, uint64_t size) {
  // Written as a subtraction so that no sum can wrap; the first test keeps size - offset from
  // going below zero. With size 100, offset 90 and length 10 fit, length 11 does not, and offset
  // 100 with length 0 does.
  return offset <= size && length <= size - offset;
}

const DWORD kTtcf = 0x74746366;  // "ttcf"

// The directory at `dir` of a file of `size` bytes is whole: its header and
// its records.
bool directoryFits(const BYTE* file, DWORD size, const BYTE* dir) {
  // dir must point into the file, since the offset is taken from the pointer difference.
  uint64_t at = (uint64_t)(dir - file);
  if (!inside(at, 12, size)) return false;
  // The record count at byte 4 may be read only after the 12-byte header is known to fit. Ten
  // tables need 12 + 160 = 172 bytes.
  return inside(at + 12, 16ull * be16(dir + 4), size);
}

// The table with that tag in a directory (already checked whole), or null;
// its data must lie in the file.
const BYTE* findTable(const BYTE* file, DWORD size, const BYTE* dir, const char* tag, DWORD* length) {
  // The first record with the tag decides: if its data leaves the file the answer is null, just as
  // for a missing table. *length is set only on success.
  WORD n = be16(dir + 4);
  for (WORD i = 0; i < n; ++i) {
    const BYTE* rec = dir + 12 + 16 * i;
    if (std::memcmp(rec, tag, 4) != 0) continue;
    DWORD off = be32(rec + 8), len = be32(rec + 12);
    if (!inside(off, len, size)) return nullptr;
    *length = len;
    return file + off;
  }
  return nullptr;
}

// The member's full name (platform 3, name 4) equals faceName.
bool fullNameIs(const BYTE* file, DWORD size, const BYTE* dir, const WCHAR* faceName) {
  DWORD len = 0;
  const BYTE* name = findTable(file, size, dir, "name", &len);
  if (!name || len < 6) return false;
  WORD count = be16(name + 2), strings = be16(name + 4);
  // The table starts with a 6-byte header followed by 12-byte records; the strings lie at the
  // offset `strings` from the table's start.
  if (!inside(6, 12ull * count, len)) return false;
  size_t faceLen = 0;
  while (faceName[faceLen]) ++faceLen;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* rec = name + 6 + 12 * i;
    // The language at rec + 4 is not compared, so the full name matches in whichever language the
    // font carries it.
    if (be16(rec) != 3 || be16(rec + 6) != 4) continue;
    WORD bytes = be16(rec + 8), off = be16(rec + 10);
    // A record whose string leaves the table is skipped, and a later one can still match.
    if (!inside((uint64_t)strings + off, bytes, len)) continue;
    // The whole name is compared, also beyond the 63 characters a
    // fixed buffer would hold.
    if (bytes / 2 != faceLen) continue;
    const BYTE* p = name + strings + off;
    bool same = true;
    // The stored name is big-endian UTF-16 and is compared unit by unit, so upper and lower case
    // differ.
    for (size_t k = 0; k < faceLen && same; ++k) same = be16(p + 2 * k) == faceName[k];
    if (same) return true;
  }
  return false;
}

}  // namespace

// Finds the table directory: at the file's start for a single font, where faceName is not used and
// may be null, or in a collection at the member whose full name is faceName. On failure
// *offsetTable is null.
int xltext_GetTTFHead(PDEV* pdev, const WCHAR* faceName, const BYTE* file, DWORD fileSize,
                      const BYTE** offsetTable) {
  (void)pdev;
  if (offsetTable) *offsetTable = nullptr;
  // Twelve bytes cover the fixed part of either header, including the member count read at byte 8
  // of a collection.
  if (!file || !offsetTable || fileSize < 12) return -1;
  if (be32(file) != kTtcf) {
    if (!directoryFits(file, fileSize, file)) return -1;
    *offsetTable = file;
    return 0;
  }
  if (!faceName) return -1;
  DWORD members = be32(file + 8);
  // The product is made in 64 bits: 0x40000000 members times 4 would be 0 in 32 bits and pass the
  // check.
  if (!inside(12, 4ull * members, fileSize)) return -1;
  for (DWORD i = 0; i < members; ++i) {
    DWORD off = be32(file + 12 + 4 * i);
    // A damaged member is passed over, so the other fonts of the collection stay usable.
    if (off >= fileSize) continue;
    const BYTE* dir = file + off;
    if (!directoryFits(file, fileSize, dir)) continue;
    if (fullNameIs(file, fileSize, dir, faceName)) {
      *offsetTable = dir;
      return 0;
    }
  }
  return -1;
}

// Takes the file from the engine and leaves the parsing to xltext_TableInfoFromFile. A null pfo,
// or a font without a file, ends there as -1 with *ti cleared.
int xltext_CreateTableInfo(PDEV* pdev, FONTOBJ* pfo, const WCHAR* faceName, TableInfo* ti) {
  if (!ti) return -1;
  std::memset(ti, 0, sizeof *ti);
  ULONG size = 0;
  const BYTE* file = pfo ? (const BYTE*)FONTOBJ_pvTrueTypeFontFile(pfo, &size) : nullptr;
  return xltext_TableInfoFromFile(pdev, file, size, faceName, ti);
}

// Nothing is copied: the entries point into `file`, which must stay mapped as long as ti is used.
// On -1, ti may be partly filled and must not be used.
int xltext_TableInfoFromFile(PDEV* pdev, const BYTE* file, DWORD size, const WCHAR* faceName, TableInfo* ti) {
  if (!ti) return -1;
  std::memset(ti, 0, sizeof *ti);
  if (!file || !size) return -1;
  const BYTE* dir = nullptr;
  if (xltext_GetTTFHead(pdev, faceName, file, size, &dir) != 0) return -1;
  // A collection is recorded as "ttcf" and not by the version of the member chosen.
  ti->sfntVersion = be32(file) == kTtcf ? kTtcf : be32(dir);
  ti->fontFile = file;
  ti->fileSize = size;
  int n = 0;
  WORD records = be16(dir + 4);
  for (WORD i = 0; i < records && n < XLTEXT_TABLE_MAX; ++i) {
    const BYTE* rec = dir + 12 + 16 * i;
    bool wanted = false;
    for (const auto& t : TableInfoNames) wanted = wanted || std::memcmp(rec, t, 4) == 0;
    if (!wanted) continue;
    bool seen = false;
    for (int k = 0; k < n; ++k) seen = seen || std::memcmp(ti->entries[k].tag, rec, 4) == 0;
    // If a tag occurs twice the first record counts, so at most 18 entries are filled.
    if (seen) continue;
    // Table offsets count from the start of the file, also for a member of a collection, hence
    // file + off and not dir + off.
    DWORD off = be32(rec + 8), len = be32(rec + 12);
    // A table outside the file makes the font unusable as an outline font.
    if (!inside(off, len, size)) return -1;
    TTTableEntry& e = ti->entries[n++];
    std::memcpy(e.tag, rec, 4);
    e.checksum = 0;
    e.data = file + off;
    e.length = len;
  }
  // The 0xFF tag ends the list for xltext_GetTable, so it is set before the three lookups below.
  // With all 18 tables present it lands in entries[18], for which the array needs room.
  std::memset(ti->entries[n].tag, 0xFF, 4);
  if (xltext_GetNumGlyphs(pdev, ti, &ti->numGlyphs) != 0 ||
      xltext_GetNumOfHMetrics(pdev, ti, &ti->numHMetrics) != 0 ||
      xltext_GetLocFormat(pdev, ti, &ti->locFormat) != 0)
    return -1;
  return 0;
}

// Returns the table's exact length and a pointer into the font file. Both outputs are cleared
// first, so a missing table leaves 0 and null.
int xltext_GetTable(PDEV* pdev, TableInfo* ti, const char* tag, DWORD* length, const BYTE** data) {
  (void)pdev;
  if (length) *length = 0;
  if (data) *data = nullptr;
  if (!ti || !tag || !length || !data) return -1;
  for (int i = 0; i < XLTEXT_TABLE_MAX; ++i) {
    const TTTableEntry& e = ti->entries[i];
    if (std::memcmp(e.tag, "\xFF\xFF\xFF\xFF", 4) == 0) break;
    if (std::memcmp(e.tag, tag, 4) == 0) {
      *length = e.length;
      *data = e.data;
      return 0;
    }
  }
  return -1;
}

// Rounds the length up to a multiple of four, for example 5 to 8. Only the exact length was
// checked against the file, so the rounded one must not be used to read from *data.
int xltext_GetTable_4B(PDEV* pdev, TableInfo* ti, const char* tag, DWORD* length, const BYTE** data) {
  if (xltext_GetTable(pdev, ti, tag, length, data) != 0) return -1;
  // Above this limit adding 3 would wrap and give a length of 0.
  if (*length > 0xFFFFFFFCu) return -1;
  *length = (*length + 3) & ~3u;
  return 0;
}

int xltext_GetAllTableSize(PDEV* pdev, TableInfo* ti, DWORD* total, const TTTag* tags, DWORD tagCount) {
  if (!total || !tags) return -1;
  *total = 0;
  uint64_t sum = 0;
  for (DWORD i = 0; i < tagCount; ++i) {
    DWORD len = 0;
    const BYTE* data = nullptr;
    // Missing tables add nothing and are no error. A 'cvt ' of 5 bytes and a 'head' of 54 give 8 +
    // 56 = 64.
    if (xltext_GetTable_4B(pdev, ti, tags[i], &len, &data) == 0) sum += len;
  }
  if (sum > 0xFFFFFFFFu) return -1;
  *total = (DWORD)sum;
  return 0;
}

int xltext_GetNumGlyphs(PDEV* pdev, TableInfo* ti, WORD* numGlyphs) {
  DWORD len;
  const BYTE* d;
  if (!numGlyphs || xltext_GetTable(pdev, ti, "maxp", &len, &d) != 0 || len < 6) return -1;
  *numGlyphs = be16(d + 4);
  return 0;
}

int xltext_GetNumOfHMetrics(PDEV* pdev, TableInfo* ti, WORD* numHMetrics) {
  DWORD len;
  const BYTE* d;
  if (!numHMetrics || xltext_GetTable(pdev, ti, "hhea", &len, &d) != 0 || len < 36) return -1;
  *numHMetrics = be16(d + 34);
  return 0;
}

// The value is passed on unchecked; xltext_GetGlyph is where anything but 0 or 1 is refused.
int xltext_GetLocFormat(PDEV* pdev, TableInfo* ti, SHORT* locFormat) {
  DWORD len;
  const BYTE* d;
  if (!locFormat || xltext_GetTable(pdev, ti, "head", &len, &d) != 0 || len < 54) return -1;
  *locFormat = (SHORT)be16(d + 50);
  return 0;
}

// Finds a glyph's data from two neighbouring 'loca' entries, its start and its end. An empty
// glyph, such as a space, returns 0 with null data and length 0, so callers must look at the
// length as well as the result.
int xltext_GetGlyph(PDEV* pdev, WORD glyph, DWORD* length, const BYTE** data, BOOL* composite,
                    TableInfo* ti) {
  if (length) *length = 0;
  if (data) *data = nullptr;
  if (composite) *composite = FALSE;
  if (!ti || !length || !data || !composite || glyph >= ti->numGlyphs) return -1;
  DWORD locaLen, glyfLen;
  const BYTE *loca, *glyf;
  if (xltext_GetTable(pdev, ti, "loca", &locaLen, &loca) != 0 ||
      xltext_GetTable(pdev, ti, "glyf", &glyfLen, &glyf) != 0)
    return -1;
  uint64_t start, end;
  if (ti->locFormat == 0) {
    // Two entries are read, so the last glyph needs one entry beyond its own. The short format
    // stores half the offset: an entry of 7 means byte 14.
    if (!inside(2ull * glyph, 4, locaLen)) return -1;
    start = 2ull * be16(loca + 2 * glyph);
    end = 2ull * be16(loca + 2 * glyph + 2);
  } else if (ti->locFormat == 1) {
    if (!inside(4ull * glyph, 8, locaLen)) return -1;
    start = be32(loca + 4 * glyph);
    end = be32(loca + 4 * glyph + 4);
  } else {
    return -1;
  }
  if (end < start || end > glyfLen) return -1;
  DWORD len = (DWORD)(end - start);
  if (len == 0) return 0;  // no outline: a simple glyph without data
  // numberOfContours and the bounding box come first.
  if (len < 10) return -1;
  *data = glyf + start;
  *length = len;
  *composite = (int16_t)be16(*data) < 0 ? TRUE : FALSE;
  return 0;
}

int xltext_GetAWandLSB(PDEV* pdev, WORD glyph, WORD* advanceWidth, SHORT* leftSideBearing, TableInfo* ti) {
  if (!advanceWidth || !leftSideBearing || !ti) return -1;
  *advanceWidth = 0;
  *leftSideBearing = 0;
  DWORD len;
  const BYTE* d;
  WORD nhm = ti->numHMetrics;
  // A count of 0 is refused because the code below reads record nhm - 1.
  if (xltext_GetTable(pdev, ti, "hmtx", &len, &d) != 0 || nhm == 0) return -1;
  // Glyphs below nhm have a full record of four bytes, the advance and then the bearing.
  if (glyph < nhm || nhm == ti->numGlyphs) {
    if (!inside(4ull * glyph, 4, len)) return -1;
    *advanceWidth = be16(d + 4 * glyph);
    *leftSideBearing = (SHORT)be16(d + 4 * glyph + 2);
    return 0;
  }
  // Later glyphs share the last record's advance and have only a bearing. With nhm 4, glyph 6
  // takes its advance from byte 12 and its bearing from byte 16 + 4 = 20.
  uint64_t lsbAt = 4ull * nhm + 2ull * (glyph - nhm);
  if (!inside(4ull * (nhm - 1), 4, len) || !inside(lsbAt, 2, len)) return -1;
  *advanceWidth = be16(d + 4 * (nhm - 1));
  *leftSideBearing = (SHORT)be16(d + lsbAt);
  return 0;
}

// Adds the data as big-endian 32-bit words, wrapping at 32 bits as TrueType checksums do. Length 0
// gives 0, even with null data.
int xltext_CalcCheckSum(PDEV* pdev, DWORD length, const BYTE* data, DWORD* sum) {
  (void)pdev;
  if (!sum || (length && !data)) return -1;
  uint32_t s = 0;
  DWORD whole = length & ~3u;
  for (DWORD i = 0; i < whole; i += 4) s += be32(data + i);
  if (length > whole) {
    // The last one to three bytes are copied in front of zeros, so nothing past the data is read.
    // The bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001.
    BYTE last[4] = {0, 0, 0, 0};
    std::memcpy(last, data + whole, length - whole);
    s += be32(last);
  }
  *sum = s;
  return 0;
}
