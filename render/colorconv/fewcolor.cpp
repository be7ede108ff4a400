// The few-colour record of a page: the distinct colours drawn on it, counted
// up to a small limit.
#include "colorconv/colorconv.h"

namespace {

// White is the colour that whiteMode 0 leaves out of the count, and also the filler for unused
// slots.
constexpr DWORD kWhite = 0xFFFFFF;
// Taken from the array itself, so the bounds checks follow if its size changes.
constexpr DWORD kSlots = sizeof(FewColorInfo::colors) / sizeof(DWORD);

// The colour of palette entry `index`: 3-byte entries (byte 0 most
// significant) in palette mode 1, 1-byte grey entries otherwise.
inline DWORD paletteColor(const BYTE* palette, DWORD index, DWORD paletteMode) {
  // Entry bytes 0x12, 0x34, 0x56 give 0x123456; a grey entry 0x80 gives 0x808080. Colours are
  // compared as these numbers, so the row functions must build them alike.
  if (paletteMode == 1) {
    const BYTE* e = palette + index * 3;
    return ((DWORD)e[0] << 16) | ((DWORD)e[1] << 8) | e[2];
  }
  return palette[index] * 0x010101u;
}

inline bool rowArgsOk(const FewColorInfo* record, DWORD pixels, const BYTE* row, const BYTE* palette) {
  return record && row && palette && pixels;
}

}  // namespace

// A limit above 15 is refused before the record is touched. 15 is also the largest count that fits
// in the four bits fewColor_addColorCountBits has for it.
INT fewColor_init(FewColorInfo* record, DWORD enable, DWORD limit, DWORD whiteMode) {
  if (!record || limit > 15) return -1;
  record->enable = enable ? 1 : 0;
  record->count = 0;
  record->limit = (WORD)limit;
  record->whiteMode = whiteMode;
  for (DWORD& c : record->colors) c = kWhite;
  return 0;
}

INT fewColor_giveup(FewColorInfo* record) {
  if (!record) return -1;
  // Only the switch goes off; the count and the colours found so far stay in the record.
  record->enable = 0;
  return 0;
}

// The row functions all end up here. A new colour raises the count and is stored; one too many
// switches the record off. With limit 3, three colours are stored, and the fourth makes the count
// 4 and enable 0. Giving up is not an error: the answer is still 0, so callers look at enable to
// learn of it.
INT fewColor_countColorsOnPixel(FewColorInfo* record, DWORD color) {
  if (!record) return -1;
  if (!record->enable) return 0;
  // Mode 0 passes over white, mode 1 counts it like other colours, and another value is an error.
  if (record->whiteMode == 0) {
    if (color == kWhite) return 0;
  } else if (record->whiteMode != 1) {
    return -1;
  }
  if (record->count > record->limit) return 0;
  const DWORD recorded = record->count < kSlots ? record->count : kSlots;
  for (DWORD i = 0; i < recorded; ++i)
    if (record->colors[i] == color) return 0;
  ++record->count;
  // A limit above 15 (a damaged record) cannot record past the last slot.
  if (record->count > record->limit || record->count > kSlots)
    record->enable = 0;
  else
    record->colors[record->count - 1] = color;
  return 0;
}

// Adds the other record's colours one by one, so shared colours count once and the limit and
// whiteMode of the receiving record apply.
INT fewColor_margeInfo(FewColorInfo* record, const FewColorInfo* other) {
  if (!record || !other) return -1;
  // A record that gave up holds only some of its page's colours: the merged
  // pages are not few-coloured either.
  if (!other->enable) {
    record->enable = 0;
    return 0;
  }
  INT rc = 0;
  const DWORD n = other->count < kSlots ? other->count : kSlots;
  // The answers are 0 or -1, so joining them with OR gives -1 as soon as one call failed.
  for (DWORD i = 0; i < n; ++i) rc |= fewColor_countColorsOnPixel(record, other->colors[i]);
  return rc;
}

INT fewColor_addColorCountBits(FewColorInfo* record, BYTE* colorArg) {
  if (!record || !colorArg) return -1;
  // The count goes into the high four bits and the 2 stays in the low ones: 5 colours give 5 * 16
  // + 2 = 82, and 15 give 242, which still fits a byte. Other values, or a record that is switched
  // off, leave the byte as it is.
  if (*colorArg == 2 && record->enable) *colorArg = (BYTE)(record->count * 16 + 2);
  return 0;
}

INT fewColor_countColorsInScanLine1Bit(FewColorInfo* record, DWORD pixels, const BYTE* row,
                                       const BYTE* palette, DWORD paletteMode) {
  if (!rowArgsOk(record, pixels, row, palette)) return -1;
  INT rc = 0;
  bool seen[2] = {false, false};
  for (DWORD i = 0; i < pixels; ++i) {
    const DWORD index = (row[i >> 3] >> (7 - (i & 7))) & 1;
    if (seen[index]) continue;
    seen[index] = true;
    rc |= fewColor_countColorsOnPixel(record, paletteColor(palette, index, paletteMode));
    // Once both indexes have turned up, the rest of the row can add nothing.
    if (seen[0] && seen[1]) break;
  }
  return rc;
}

INT fewColor_countColorsInScanLine4Bit(FewColorInfo* record, DWORD pixels, const BYTE* row,
                                       const BYTE* palette, DWORD paletteMode) {
  if (!rowArgsOk(record, pixels, row, palette)) return -1;
  INT rc = 0;
  // Each index is counted once a row: the same colour again changes nothing.
  WORD seen = 0;
  for (DWORD i = 0; i < pixels; ++i) {
    const DWORD index = (i & 1) ? (row[i >> 1] & 0x0F) : (row[i >> 1] >> 4);
    if (seen & (1u << index)) continue;
    seen |= (WORD)(1u << index);
    rc |= fewColor_countColorsOnPixel(record, paletteColor(palette, index, paletteMode));
  }
  return rc;
}

INT fewColor_countColorsInScanLine8Bit(FewColorInfo* record, DWORD pixels, const BYTE* row,
                                       const BYTE* palette, DWORD paletteMode) {
  if (!rowArgsOk(record, pixels, row, palette)) return -1;
  INT rc = 0;
  // One bit for each of the 256 indexes: index 77 is bit 13 of word 2, as 77 = 2 * 32 + 13.
  DWORD seen[8] = {};
  for (DWORD i = 0; i < pixels; ++i) {
    const DWORD index = row[i];
    if (seen[index >> 5] & (1u << (index & 31))) continue;
    seen[index >> 5] |= 1u << (index & 31);
    rc |= fewColor_countColorsOnPixel(record, paletteColor(palette, index, paletteMode));
    // A record that has given up takes no more colours, so the rest of the row is skipped.
    if (!record->enable) break;
  }
  return rc;
}

INT fewColor_countColorsInBmpPixelOrder(FewColorInfo* record, const BYTE* row, DWORD pixels, DWORD byteOrder,
                                        DWORD paletteMode) {
  if (!record || !row || !pixels) return -1;
  INT rc = 0;
  // In mode 0 a pixel is a single grey byte, and byteOrder is neither used nor checked.
  if (paletteMode == 0) {
    for (DWORD i = 0; i < pixels && record->enable; ++i) {
      rc |= fewColor_countColorsOnPixel(record, row[i] * 0x010101u);
    }
    return rc;
  }
  if (byteOrder > 1) return -1;
  // The start value lies above the 24-bit range, so the first pixel cannot be mistaken for a
  // repeat.
  DWORD last = 0xFFFFFFFFu;  // runs of one colour are counted once
  for (DWORD i = 0; i < pixels && record->enable; ++i, row += 3) {
    // Order 1 takes the first byte as the most significant, order 0 the last one.
    const DWORD c = byteOrder == 1 ? ((DWORD)row[0] << 16) | ((DWORD)row[1] << 8) | row[2]
                                   : row[0] | ((DWORD)row[1] << 8) | ((DWORD)row[2] << 16);
    if (c == last) continue;
    last = c;
    rc |= fewColor_countColorsOnPixel(record, c);
  }
  return rc;
}

// Walks the image row by row with the function for its depth. Rows are packed to whole bytes, not
// padded to four as in a Windows bitmap: 5 pixels take 1 byte at 1 bit, 3 at 4 bits and 15 at 24
// bits with paletteMode 1.
INT fewColor_countColorsInDIB(FewColorInfo* record, const BYTE* data, LONG width, LONG height, DWORD bits,
                              DWORD paletteMode, const BYTE* palette) {
  if (!record || !data || width <= 0 || height < 0) return -1;
  size_t stride;
  switch (bits) {
    case 1:
      stride = ((size_t)width + 7) / 8;
      break;
    case 4:
      stride = ((size_t)width + 1) / 2;
      break;
    case 8:
      stride = (size_t)width;
      break;
    case 24:
      stride = paletteMode == 1 ? (size_t)width * 3 : (size_t)width;
      break;
    default:
      return -1;
  }
  INT rc = 0;
  // The walk ends early when the record gives up, so a many-coloured image is not read to its end.
  for (LONG y = 0; y < height && record->enable; ++y, data += stride) {
    switch (bits) {
      case 1:
        rc |= fewColor_countColorsInScanLine1Bit(record, (DWORD)width, data, palette, paletteMode);
        break;
      case 4:
        rc |= fewColor_countColorsInScanLine4Bit(record, (DWORD)width, data, palette, paletteMode);
        break;
      case 8:
        rc |= fewColor_countColorsInScanLine8Bit(record, (DWORD)width, data, palette, paletteMode);
        break;
      default:
        // Byte order 1 matches the way paletteColor builds its values, so a colour counts once
        // whether it comes from a palette or from direct pixels.
        rc |= fewColor_countColorsInBmpPixelOrder(record, data, (DWORD)width, 1, paletteMode);
        break;
    }
  }
  return rc;
}
