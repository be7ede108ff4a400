// The DEVMODE value accessor.
//
// Values are moved with memcpy throughout: several fields lie at odd offsets
// (0x149 at 693, the bytes of the flag words), and strings handed in by
// callers may point into such fields.
#include "settings/dma_access.h"

#include <cstring>
#include <initializer_list>

#include "core/le.h"
#include "settings/setting_ids.h"
#include "settings/transedge.h"

namespace {

// Identifiers the accessor treats specially.
constexpr DWORD kOffPrintQuality = 90;
constexpr DWORD kOffYResolution = 96;
// Counted from the start of the DEVMODE. A setting that covers two fields has one table row and so
// one address; these offsets reach the field the row doesn't give.
constexpr DWORD kOffStampOrientation = 600;
constexpr DWORD kOffHeaderOrientation = 828;

// Must hold for every identifier whose row points at a shared 32-bit flag word. One that is missed
// would fall through to the plain scalar copy, and a write would then replace its 31 neighbours as
// well.
bool isBitFlag(WORD id) {
  return (id >= 0x501 && id <= 0x560) || (id >= 0x1001 && id <= 0x1040) || (id >= 0x1201 && id <= 0x1220);
}

bool isByteLane(WORD id) { return id >= DDMID_COLOUR_LANE_FIRST && id <= DDMID_COLOUR_LANE_LAST; }

// Lanes repeat every three identifiers: bits 0-7, 8-15, 16-23.
DWORD laneMask(WORD id) { return 0xFFu << (8 * ((id - DDMID_COLOUR_LANE_FIRST) % 3)); }

// What dma_GetInfo found for one identifier. `address` points into the caller's DEVMODE or printer
// data and is set only when getInfo returns DDM_OK.
struct Info {
  WORD rowType = 0;
  WORD altType = 0;
  DWORD dataSize = 0;
  DWORD blockSize = 0;
  LPBYTE address = nullptr;
  DWORD offset = 0;
  WORD area = 0;
};

WORD getInfo(WORD id, LPVOID devmode, LPVOID printerData, Info& info) {
  return dma_GetInfo(id, &info.rowType, &info.altType, &info.dataSize, &info.blockSize, devmode, printerData,
                     &info.address, &info.offset, &info.area);
}

// Length in bytes, terminator included, of a UTF-16 text of at most
// `capacity` bytes starting at `p`; 0 when no terminator lies within.
DWORD boundedTextBytes(const BYTE* p, DWORD capacity) {
  // Comparing byte pairs keeps this valid at odd addresses. "AB" in an 8-byte field ends at i = 2
  // and gives 6; an empty text gives 2, so 0 is free to mean that no terminator was found.
  const DWORD chars = capacity / 2;
  for (DWORD i = 0; i < chars; ++i) {
    if (p[2 * i] == 0 && p[2 * i + 1] == 0) return (i + 1) * 2;
  }
  return 0;
}

WORD getValue(WORD id, LPVOID devmode, LPVOID printerData, WORD* type, DWORD* size, LPVOID value,
              WORD* area) {
  if (!type || !size || !value) return DDM_E_FAIL;
  Info info;
  if (WORD rc = getInfo(id, devmode, printerData, info); rc != DDM_OK) return rc;
  auto* dm = static_cast<LPBYTE>(devmode);
  // This setting stands for two fields, so it has a value only while both hold the same number.
  if (id == DDMID_STAMP_ESC_ORIENT && le_Load32(info.address) != le_Load32(dm + kOffStampOrientation))
    return DDM_E_FAIL;

  // The presented type, when there is one, decides both the type reported and the number of bytes
  // delivered.
  const WORD outType = info.altType ? info.altType : info.rowType;
  DWORD outSize = 0;
  if (!dma_GetDataSize(id, outType, &outSize)) return DDM_E_FAIL;

  // Starting from zeros gives the zero extension: a stored 16-bit 0xFFFF presented as 32 bits
  // arrives as 0x0000FFFF. Building the value here also leaves the caller's memory alone if a
  // later step fails.
  BYTE buf[4] = {};
  DWORD copy = outSize;
  DWORD reported = outSize;
  if (id == DDMID_RESOLUTION) {
    const DWORD high = (DWORD)(int32_t)(int16_t)le_Load16(dm + kOffPrintQuality);
    const DWORD low = (DWORD)(int32_t)(int16_t)le_Load16(dm + kOffYResolution);
    // 600 by 600 dpi gives 0x02580258, which setValue splits back into the same pair.
    le_Store32(buf, (high << 16) + low);
  } else if (isByteLane(id)) {
    // The lane stays at its own bit position and isn't shifted down. For 0x18C the index is 4, 4 %
    // 3 = 1 and the mask is 0xFF00, so a word of 0x00112233 reads as 0x00002200.
    le_Store32(buf, le_Load32(info.address) & laneMask(id));
  } else if (isBitFlag(id)) {
    DWORD mask = 0;
    if (!dma_GetBitFlagValue(id, &mask)) return DDM_E_FAIL;
    DWORD on = (le_Load32(info.address) & mask) != 0 ? 1 : 0;
    if (id == DDMID_INVERTED_FLAG) on ^= 1;
    le_Store32(buf, on);
    copy = 4;  // a Boolean always arrives as a whole u32
  } else if (info.rowType == DDMT_STRING) {
    const DWORD bytes = boundedTextBytes(info.address, info.blockSize);
    if (bytes == 0) return DDM_E_FAIL;  // no terminator inside the field: not a usable text
    le_Store32(buf, info.offset);
    reported = bytes;
  } else if (info.rowType == DDMT_LOGFONT) {
    le_Store32(buf, info.offset);
    reported = DDM_LOGFONT_SIZE;
  } else {
    std::memcpy(buf, info.address, info.dataSize);
  }
  // Every failure has returned by now, so the outputs change together or not at all. For texts and
  // font blocks, `reported` is the length of the data, while `copy` covers just the offset.
  std::memcpy(value, buf, copy);
  *type = outType;
  *size = reported;
  if (area) *area = info.area;
  return DDM_OK;
}

// Declared early because setValue and updatePositionEdge call each other. The recursion ends after
// one level: the edge settings written there have no followers of their own.
WORD setValue(WORD id, LPVOID devmode, LPVOID printerData, WORD type, DWORD size, LPCVOID value);

// The edge setting that follows a staple or punch position.
WORD updatePositionEdge(WORD id, LPVOID devmode, LPVOID printerData, WORD position) {
  WORD t;
  DWORD s;
  // Zeroed because getValue may fill only the low bytes when the presented type is narrower than
  // 32 bits.
  DWORD side = 0, orientation = 0;
  if (WORD rc = getValue(DDMID_BINDING_SIDE, devmode, printerData, &t, &s, &side, nullptr); rc != DDM_OK)
    return rc;
  if (WORD rc = getValue(DDMID_ORIENTATION, devmode, printerData, &t, &s, &orientation, nullptr);
      rc != DDM_OK) {
    return rc;
  }
  TransEdgeRecord record{(WORD)orientation, (WORD)side, 0, position};
  WORD edge = 0;
  // A position that can't be translated clears the edge instead of failing the write; a margin in
  // the same situation makes setValue return DDM_E_FAIL.
  if (TransEdge_TranslatePosToEdge(id, &record, &edge) != 0) edge = 0;
  return setValue(id == DDMID_STAPLE ? DDMID_STAPLE_EDGE : DDMID_PUNCH_EDGE, devmode, printerData, DDMT_WORD,
                  2, &edge);
}

WORD setValue(WORD id, LPVOID devmode, LPVOID printerData, WORD type, DWORD size, LPCVOID value) {
  if (!value) return DDM_E_FAIL;
  Info info;
  if (WORD rc = getInfo(id, devmode, printerData, info); rc != DDM_OK) return rc;
  const bool flag = isBitFlag(id);
  // A flag with no presented type is checked against the 4 bytes of its stored type, so the
  // caller's size is overridden to pass.
  if (flag && info.altType == 0) size = 4;
  if (WORD rc = dma_CheckTypeAndSize(id, value, type, size, info.rowType, info.altType, info.dataSize,
                                     info.blockSize);
      rc != DDM_OK) {
    return rc;
  }
  auto* dm = static_cast<LPBYTE>(devmode);
  const auto* in = static_cast<const BYTE*>(value);

  if (id == DDMID_RESOLUTION) {
    const DWORD v = le_Load32(in);
    le_Store16(dm + kOffPrintQuality, (WORD)(v >> 16));
    le_Store16(dm + kOffYResolution, (WORD)(v & 0xFFFF));
  } else if (isByteLane(id)) {
    const DWORD mask = laneMask(id);
    // Only this lane changes. Writing 0x000000AA to lane 0x188 turns 0x00112233 into 0x001122AA;
    // the new byte must already sit at the lane's position in the value.
    le_Store32(info.address, (le_Load32(info.address) & ~mask) | (le_Load32(in) & mask));
  } else if (flag) {
    DWORD mask = 0;
    if (!dma_GetBitFlagValue(id, &mask)) return DDM_E_FAIL;
    // Only the first byte of the value counts; the inverted flag is set by
    // a value whose lowest bit is clear.
    const bool on = id == DDMID_INVERTED_FLAG ? (in[0] & 1) == 0 : in[0] != 0;
    const DWORD word = le_Load32(info.address);
    le_Store32(info.address, on ? (word | mask) : (word & ~mask));
  } else if (info.rowType == DDMT_STRING) {
    const BYTE* text;
    std::memcpy(&text, in, sizeof text);
    // Copies up to and including the terminator; whatever the field held beyond it stays.
    std::memcpy(info.address, text, boundedTextBytes(text, info.blockSize));
  } else if (info.rowType == DDMT_LOGFONT) {
    const BYTE* block;
    std::memcpy(&block, in, sizeof block);
    // The row's full block is copied even if `size` was smaller, so the source must span all of
    // it.
    std::memcpy(info.address, block, info.blockSize);
  } else {
    std::memcpy(info.address, in, info.dataSize);
    // The row's own field was written just above. Writing the second one too keeps the pair equal,
    // which getValue demands before it will read this setting.
    if (id == DDMID_STAMP_ESC_ORIENT) std::memcpy(dm + kOffStampOrientation, in, 4);
    if (id == DDMID_HEADER_ESC_ORIENT) std::memcpy(dm + kOffHeaderOrientation, in, 4);
  }

  // Settings that follow the one just written. They are derived from what the
  // setting now holds (its stored width), not from the caller's wider value.
  if (id == DDMID_MARGIN || id == DDMID_STAPLE || id == DDMID_PUNCH) {
    WORD t;
    DWORD s;
    // Zeroed for the same reason as in updatePositionEdge: the read-back may be narrower than 32
    // bits.
    DWORD stored = 0;
    if (WORD rc = getValue(id, devmode, printerData, &t, &s, &stored, nullptr); rc != DDM_OK) return rc;
    if (id == DDMID_MARGIN) {
      WORD edge = 0;
      if (TransEdge_TranslateMarginToEdge((WORD)stored, &edge) != 0) return DDM_E_FAIL;
      return setValue(DDMID_MARGIN_EDGE, devmode, printerData, DDMT_WORD, 2, &edge);
    }
    return updatePositionEdge(id, devmode, printerData, (WORD)stored);
  }
  return DDM_OK;
}

}  // namespace

WORD dma_GetDataSize(WORD /*id*/, WORD type, DWORD* size) {
  // Texts and font blocks move as a 4-byte offset or pointer.
  const DWORD s = type == DDMT_STRING || type == DDMT_LOGFONT ? 4 : ddm_NumberWidth(type);
  if (!s) return 0;
  if (size) *size = s;
  return 1;
}

// Each table ends at identifier 0, so 0 itself is never found. The first match wins.
WORD dma_GetBitFlagValue(WORD id, DWORD* mask) {
  for (const DdmBitFlagRow* table : {DevmodeBitFlagTbl, OptionTbl, PrinterDataBitFlagTbl}) {
    for (const DdmBitFlagRow* r = table; r->id != 0; ++r) {
      if (r->id == id) {
        if (mask) *mask = r->mask;
        return 1;
      }
    }
  }
  return 0;
}

WORD dma_GetInfo(WORD id, WORD* rowType, WORD* altType, DWORD* dataSize, DWORD* blockSize, LPVOID devmode,
                 LPVOID printerData, LPBYTE* valueAddress, DWORD* offset, WORD* area) {
  const DdmGroupRow* group = nullptr;
  const DdmTableRow* row = ddm_FindRow(id, &group);
  // ddm_FindRow reports the group even when it has no row for the identifier, which is how the two
  // failures are told apart.
  if (!group) return DDM_E_NOGROUP;
  if (!row) return DDM_E_FAIL;
  LPBYTE base;
  switch (group->area) {
    case DDMA_DEVMODE:
      base = static_cast<LPBYTE>(devmode);
      break;
    case DDMA_NONDEV:
      // The null test has to come before the addition; otherwise a missing DEVMODE would become a
      // non-null base and pass the check below.
      base = devmode ? static_cast<LPBYTE>(devmode) + YNLDEVMODE_NONDEV_OFFSET : nullptr;
      break;
    default:
      base = static_cast<LPBYTE>(printerData);
      break;
  }
  if (!base) return DDM_E_FAIL;
  DWORD size = 0;
  if (!dma_GetDataSize(id, row->type, &size)) return DDM_E_FAIL;
  if (rowType) *rowType = row->type;
  if (altType) *altType = row->presented;
  if (dataSize) *dataSize = size;
  if (blockSize) *blockSize = row->size;
  // The address includes the area's base, but `offset` doesn't: a non-device row at offset 16 lies
  // at DEVMODE + 1596 and reports 16.
  if (valueAddress) *valueAddress = base + row->offset;
  if (offset) *offset = row->offset;
  if (area) *area = group->area;
  return DDM_OK;
}

WORD dma_CheckTypeAndSize(WORD id, LPCVOID value, WORD type, DWORD size, WORD rowType, WORD altType,
                          DWORD dataSize, DWORD blockSize) {
  // The width follows the type the caller names. For a setting stored as WORD and presented as
  // DWORD, type WORD needs size 2 and type DWORD needs size 4.
  DWORD expected = dataSize;
  if (type != rowType) {
    if (altType == 0 || type != altType) return DDM_E_TYPE;
    if (!dma_GetDataSize(id, altType, &expected)) return DDM_E_FAIL;
  }
  if (rowType == DDMT_STRING) {
    const BYTE* text = nullptr;
    if (value) std::memcpy(&text, value, sizeof text);
    if (!text) return DDM_E_FAIL;
    if (altType == 0) {
      // For "AB" in a 64-byte field, size 6 is accepted and size 4 refused, since the terminator
      // must fit too. Size 66 is refused before the text is looked at.
      if (size > blockSize) return DDM_E_LENGTH;
      const DWORD bytes = boundedTextBytes(text, blockSize);
      if (bytes == 0 || bytes > size) return DDM_E_LENGTH;
    }
    return DDM_OK;
  }
  if (rowType == DDMT_LOGFONT) {
    const BYTE* block = nullptr;
    if (value) std::memcpy(&block, value, sizeof block);
    if (!block) return DDM_E_FAIL;
    if (altType == 0 && size > blockSize) return DDM_E_LENGTH;
    return DDM_OK;
  }
  if (size != expected) return DDM_E_SIZE;
  return DDM_OK;
}

// Both exports only forward. The nested reads and writes of dependent settings call the internal
// functions directly.
DRVEXPORT WORD WINAPI dma_GetValue(WORD id, LPVOID devmode, LPVOID printerData, WORD* type, DWORD* size,
                                   LPVOID value, WORD* area) {
  return getValue(id, devmode, printerData, type, size, value, area);
}

DRVEXPORT WORD WINAPI dma_SetValue(WORD id, LPVOID devmode, LPVOID printerData, WORD type, DWORD size,
                                   LPCVOID value) {
  return setValue(id, devmode, printerData, type, size, value);
}
