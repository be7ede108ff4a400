// Device-font records and the QFM width reader. See qfm.h.
#include "qfm.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dddquery/ddd_query.h"
#include "ddi/pdev.h"
#include "devfont.h"

// ---- bounded block reads -------------------------------------------------------

const char* QfmBlock::str(DWORD bodyOffset, DWORD* length) const {
  if (length) *length = 0;
  if (!p || bodyOffset >= size || bodyOffset + QFM_HEAD_SIZE >= size) return "";
  const char* s = (const char*)p + QFM_HEAD_SIZE + bodyOffset;
  const size_t room = size - QFM_HEAD_SIZE - bodyOffset;
  const void* nul = memchr(s, 0, room);
  if (!nul) return "";
  if (length) *length = (DWORD)((const char*)nul - s);
  return s;
}

const char* QfmBlock::familyName(DWORD* length) const {
  DWORD faceLength = 0;
  const DWORD at = u32(QFM_NAMES);
  str(at, &faceLength);
  return str(at + faceLength + 1, length);
}

// ---- the width reader ------------------------------------------------------------

WORD qfmGetWord(YnlFontInfo* info, DWORD offset) {
  if (!info || !info->body) return 0;
  const DWORD at = info->base + offset;
  if (at < offset || (info->limit && (at >= info->limit || at + 2 > info->limit))) {
    info->status = 0;
    return 0;
  }
  return (WORD)(info->body[at] | info->body[at + 1] << 8);
}

DWORD qfmGetDWORD(YnlFontInfo* info, DWORD offset) {
  if (!info || !info->body) return 0;
  const DWORD at = info->base + offset;
  if (at < offset || (info->limit && (at >= info->limit || at + 4 > info->limit))) {
    info->status = 0;
    return 0;
  }
  const BYTE* b = info->body + at;
  return (DWORD)b[0] | (DWORD)b[1] << 8 | (DWORD)b[2] << 16 | (DWORD)b[3] << 24;
}

const BYTE* qfmGetPtr(YnlFontInfo* info, DWORD offset) {
  if (!info || !info->body) return nullptr;
  const DWORD at = info->base + offset;
  if (at < offset || (info->limit && at >= info->limit)) {
    info->status = 0;
    return nullptr;
  }
  return info->body + at;
}

namespace {

BYTE getByte(YnlFontInfo* info, DWORD offset) {
  const BYTE* p = qfmGetPtr(info, offset);
  return p ? *p : 0;
}

// A NUL-terminated string at a body offset inside the limit, or null.
const char* getString(YnlFontInfo* info, DWORD offset) {
  const BYTE* p = qfmGetPtr(info, offset);
  if (!p) return nullptr;
  if (info->limit) {
    const DWORD room = info->limit - (info->base + offset);
    if (!memchr(p, 0, room)) return nullptr;
  }
  return (const char*)p;
}

}  // namespace

WORD qfmStrToHex(const char* text) {
  if (!text) return 0xFFFF;
  WORD value = 0;
  for (const char* c = text; *c; ++c) {
    int digit;
    if (*c >= '0' && *c <= '9')
      digit = *c - '0';
    else if (*c >= 'a' && *c <= 'f')
      digit = *c - 'a' + 10;
    else if (*c >= 'A' && *c <= 'F')
      digit = *c - 'A' + 10;
    else
      return 0xFFFF;
    value = (WORD)(value * 16 + digit);
  }
  return value;
}

int setYnlFontInfo(const BYTE* body, YnlFontInfo* info, DWORD size) {
  if (!body || !info) return -1;
  *info = YnlFontInfo{};
  info->body = body;
  info->limit = size;
  info->status = 1;
  info->nameOffset = (WORD)qfmGetDWORD(info, QFM_NAMES - QFM_HEAD_SIZE);
  info->faceName = getString(info, info->nameOffset);
  info->familyName =
      info->faceName ? getString(info, info->nameOffset + (DWORD)strlen(info->faceName) + 1) : nullptr;
  info->idOffset = (WORD)qfmGetDWORD(info, QFM_FONTID - QFM_HEAD_SIZE);
  info->id = qfmStrToHex(getString(info, info->idOffset));
  WORD defaultWidth = qfmGetWord(info, 47);
  if (defaultWidth == 0) defaultWidth = 81;
  info->word35 = (SHORT)(qfmGetWord(info, 35) - defaultWidth);
  info->defaultWidthCopy = (SHORT)defaultWidth;
  info->proportional = getByte(info, QFM_PITCHFAMILY - QFM_HEAD_SIZE) & 1;
  info->averageWidth = qfmGetWord(info, 25);
  info->firstChar = getByte(info, QFM_FIRSTCHAR - QFM_HEAD_SIZE);
  info->lastChar = getByte(info, QFM_LASTCHAR - QFM_HEAD_SIZE);
  info->defaultWidth = (SHORT)defaultWidth;
  info->directTable = qfmGetWord(info, 51);
  info->searchDirectory = qfmGetWord(info, 71);
  if (info->searchDirectory) {
    const DWORD d = info->searchDirectory;
    info->directoryFirst = (WORD)qfmGetDWORD(info, d);
    info->defaultTable = (WORD)qfmGetDWORD(info, d + 6);
    info->defaultCount = info->defaultTable ? qfmGetWord(info, info->defaultTable) : 0;
    info->areaTable = (WORD)qfmGetDWORD(info, d + 10);
    if (info->areaTable) {
      info->areaFirst = (WORD)qfmGetDWORD(info, info->areaTable);
      info->areaCount = qfmGetWord(info, info->areaTable + 4);
    }
    info->charTable = (WORD)qfmGetDWORD(info, d + 14);
    info->charCount = info->charTable ? qfmGetWord(info, info->charTable) : 0;
  }
  return 0;
}

int qfmSearchCharWidth(YnlFontInfo* info, WORD code) {
  if (!info || !info->charTable || !info->charCount) return -1;
  int lo = 0, hi = (int)info->charCount - 1;
  const DWORD first = (DWORD)info->charTable + 2;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const WORD c = qfmGetWord(info, first + 4 * (DWORD)mid);
    if (c == code) return qfmGetWord(info, first + 4 * (DWORD)mid + 2);
    if (c < code)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

int qfmSearchDefaultWidth(YnlFontInfo* info, WORD code) {
  if (!info || !info->defaultTable) return -1;
  for (DWORD i = 0; i < info->defaultCount; ++i) {
    const DWORD e = (DWORD)info->defaultTable + 2 + 6 * i;
    if (qfmGetWord(info, e) <= code && code <= qfmGetWord(info, e + 2)) return qfmGetWord(info, e + 4);
  }
  return -1;
}

int qfmSearchAreaWidth(YnlFontInfo* info, WORD code) {
  if (!info || !info->areaTable) return -1;
  for (DWORD i = 0; i < info->areaCount; ++i) {
    const DWORD e = (DWORD)info->areaTable + 6 + 8 * i;
    const WORD first = qfmGetWord(info, e);
    if (first <= code && code <= qfmGetWord(info, e + 2)) {
      const DWORD widths = qfmGetDWORD(info, e + 4);
      return qfmGetWord(info, widths + 2 * (DWORD)(code - first));
    }
  }
  return -1;
}

int qfm_getCharWidth(YnlFontInfo* info, WORD code) {
  if (!info) return -1;
  info->base = 0;
  info->status = 1;
  if (code >= info->firstChar && code <= info->lastChar) {
    if (!info->directTable) return -1;
    return qfmGetWord(info, (DWORD)info->directTable + 2 * (DWORD)(code - info->firstChar));
  }
  if (!info->searchDirectory) return -1;
  int w = qfmSearchCharWidth(info, code);
  if (w < 0) w = qfmSearchDefaultWidth(info, code);
  if (w < 0) w = qfmSearchAreaWidth(info, code);
  return w;
}

DWORD HEXStr2DWORD(const char* text, DWORD length) {
  if (!text) return 0;
  std::string s(text, length);
  return (DWORD)strtoul(s.c_str(), nullptr, 16);
}

DWORD qfm_FontID(const QfmBlock& q) {
  DWORD length = 0;
  const char* id = q.str(q.u32(QFM_FONTID), &length);
  return HEXStr2DWORD(id, length);
}

// ---- device-font records -------------------------------------------------------------

BOOL GetQFMnum(PDEV* pdev, ULONG* count) {
  if (count) *count = 0;
  if (!pdev || !count) return FALSE;
  ULONG n = 0;
  for (WORD index = 1; index != 0; ++index) {
    DddRecordHolder r;
    if (ddd_GetDataByIndexX(FALSE, pdev->pDddFiles[0], pdev->pDddFiles[1], DDD_CAT_FONT, index, &r.record) !=
            DDD_SUCCESS ||
        !r.record)
      break;
    n = index;
  }
  *count = n;
  return n > 0;
}

BOOL GetQFM(PDEV* pdev, BYTE** block, DWORD* size, WORD index, char* xlName, WORD* symbolSet) {
  if (block) *block = nullptr;
  if (size) *size = 0;
  if (!pdev || !block || !size) return FALSE;
  DddRecordHolder r;
  if (ddd_GetDataByIndexX(TRUE, pdev->pDddFiles[0], pdev->pDddFiles[1], DDD_CAT_FONT, index, &r.record) !=
          DDD_SUCCESS ||
      !r.record)
    return FALSE;
  const DWORD qfmSize = ddd_GetQFMSize(r.record);
  const BYTE* qfm = ddd_GetQFMData(r.record);
  if (!qfm || qfmSize == 0) return FALSE;
  BYTE* copy = (BYTE*)GlobalAlloc(GPTR, qfmSize);
  if (!copy) return FALSE;
  memcpy(copy, qfm, qfmSize);
  WORD extCount = 0;
  if (ddd_GetNumOfDataEx(r.record, &extCount) == DDD_SUCCESS && extCount >= 2) {
    DWORD valueSize = 0;
    WORD type = 0;
    void* value = nullptr;
    if (xlName && ddd_GetDataEx(r.record, 1, &valueSize, &type, &value) == DDD_SUCCESS && type == 6 &&
        value) {
      char name[QFM_XLNAME_SIZE + 1] = {};
      ULONG written = 0;
      EngUnicodeToMultiByteN(name, QFM_XLNAME_SIZE, &written, (const WCHAR*)value,
                             (ULONG)(lstrlenW((LPCWSTR)value) * sizeof(WCHAR)));
      for (ULONG i = written; i < QFM_XLNAME_SIZE; ++i) name[i] = ' ';
      memcpy(xlName, name, QFM_XLNAME_SIZE);
    }
    if (symbolSet) {
      WORD set = 0;
      if (ddd_GetDataEx(r.record, 2, &valueSize, &type, &value) == DDD_SUCCESS && type == 3 && value)
        memcpy(&set, value, sizeof set);
      *symbolSet = set ? set : (WORD)QFM_SYMSET_DEFAULT;
    }
  }
  *block = copy;
  *size = qfmSize;
  return TRUE;
}

BOOL QFMFree(BYTE* block) {
  if (block) GlobalFree((HGLOBAL)block);
  return TRUE;
}

int isRegistDeviceName(LPCWSTR families, const BYTE* qfm, DWORD qfmSize, LPCWSTR deviceName,
                       char* previousFamily) {
  if (!qfm || !previousFamily) return 0;
  const QfmBlock q{qfm, qfmSize};
  DWORD length = 0;
  const char* family = q.familyName(&length);
  if (strlen(previousFamily) == length && memcmp(previousFamily, family, length) == 0) return 0;
  const DWORD kept = length < QFM_FAMILY_MAX ? length : QFM_FAMILY_MAX;
  memcpy(previousFamily, family, kept);
  previousFamily[kept] = 0;
  if (families && deviceName) {
    for (LPCWSTR f = families; *f; f += lstrlenW(f) + 1)
      if (lstrcmpW(f, deviceName) == 0) return 0;
  }
  return 1;
}

int GetRegistQFMnum(PDEV* pdev, WORD* registered, ULONG* registeredCount, WORD* all, ULONG* count) {
  return GetRegistQFMnumWithin(pdev, registered, registeredCount, all, count, 0xFFFF);
}

int GetRegistQFMnumWithin(PDEV* pdev, WORD* registered, ULONG* registeredCount, WORD* all, ULONG* count,
                          ULONG capacity) {
  if (!pdev || !registered || !registeredCount || !all || !count) return 0;
  *registeredCount = 0;
  *count = 0;
  LPWSTR families = GetSystemTrueTypeFontFamilyList(pdev->hEngDevice);
  char previous[QFM_FAMILY_MAX + 1] = {};
  int result = 1;
  ULONG n = 0, r = 0;
  for (WORD index = 1; index != 0; ++index) {
    DddRecordHolder rec;
    if (ddd_GetDataByIndexX(TRUE, pdev->pDddFiles[0], pdev->pDddFiles[1], DDD_CAT_FONT, index, &rec.record) !=
            DDD_SUCCESS ||
        !rec.record) {
      // The end of the records, or one that cannot be read.
      if (index <= ddd_GetNumOfData(pdev->pDddFiles[0], DDD_CAT_FONT)) result = 0;
      break;
    }
    // The lists were sized by an earlier count; a walk that now finds more
    // records (the earlier one was cut short) must not write past them.
    if (n >= capacity) {
      result = 0;
      break;
    }
    all[n++] = index;
    const auto* font = (const DddFont*)rec.record;
    if (isRegistDeviceName(families, ddd_GetQFMData(rec.record), ddd_GetQFMSize(rec.record),
                           font->pDeviceName, previous))
      registered[r++] = index;
  }
  all[n] = 0;
  registered[r] = 0;
  *count = n;
  *registeredCount = r;
  if (families) GlobalFree((HGLOBAL)families);
  return result;
}

DWORD qfm_WideName(const char* bytes, DWORD length, WCHAR* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!bytes || !length || length > 0x7FFFFFFF) return 0;
  // The whole name first (a multi-byte code page makes no more characters
  // than bytes), then its first characters.
  std::vector<WCHAR> all;
  try {
    all.resize(length);
  } catch (...) {
    return 0;
  }
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes, (int)length, (LPWSTR)all.data(), (int)length);
  const DWORD kept = n > 0 ? std::min<DWORD>((DWORD)n, QFM_FACE_MAX) : 0;
  if (kept) std::memcpy(out, all.data(), kept * sizeof(WCHAR));
  out[kept] = 0;
  return kept;
}

DEVFONTINFO* GetDevfontInfo(PDEV* pdev, const BYTE* qfm, DWORD qfmSize, const char* xlName, WORD symbolSet) {
  if (!pdev || !qfm) return nullptr;
  auto* info = (DEVFONTINFO*)HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, sizeof(DEVFONTINFO));
  if (!info) return nullptr;
  const QfmBlock q{qfm, qfmSize};
  DWORD length = 0;
  const char* face = q.faceName(&length);
  qfm_WideName(face, length, info->faceName);
  if (xlName) memcpy(info->xlName, xlName, QFM_XLNAME_SIZE);
  info->symbolSet = symbolSet;
  info->fontId = qfm_FontID(q);
  info->pitchAndFamily = q.u8(QFM_PITCHFAMILY);
  info->charSet = q.u8(QFM_CHARSET);
  info->weight = q.u16(QFM_WEIGHT);
  info->italic = q.u8(QFM_ITALIC);
  return info;
}
