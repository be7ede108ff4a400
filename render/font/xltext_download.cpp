// Font download: headers and characters of TrueType and bitmap fonts; see
// xltext_download.h.
#include "xltext_download.h"

#include <cstring>
#include <memory>
#include <vector>

#include "ddd/ddd.h"
#include "ddi/graph.h"
#include "ddi/pdev.h"
#include "xl_ops.h"
#include "xlfont_cache.h"
#include "xltext.h"

namespace {

const WORD kDmPrintQuality = 20;  // X resolution
const WORD kDmYResolution = 21;

void put16(BYTE* p, uint32_t v) {
  p[0] = (BYTE)(v >> 8);
  p[1] = (BYTE)v;
}
void put32(BYTE* p, uint32_t v) {
  p[0] = (BYTE)(v >> 24);
  p[1] = (BYTE)(v >> 16);
  p[2] = (BYTE)(v >> 8);
  p[3] = (BYTE)v;
}

XlWriter* writerOf(PDEV* pdev) { return pdev ? Graph_Writer(pdev) : nullptr; }

DWORD deviceFlags(PDEV* pdev) {
  return pdev->pDddFiles[0] ? ddd_GetPrinterInfo_orderedItem_Indirect(pdev->pDddFiles[0], 26, 4, 0) : 0;
}

const uint8_t* nameBytes(const XlFontGS* gs) { return reinterpret_cast<const uint8_t*>(gs->fontName); }
uint32_t nameLength(const XlFontGS* gs) { return (uint32_t)strnlen(gs->fontName, sizeof gs->fontName); }

// A zero-filled buffer that cannot throw.
std::unique_ptr<BYTE[]> buffer(size_t n) {
  BYTE* p = new (std::nothrow) BYTE[n ? n : 1]();
  return std::unique_ptr<BYTE[]>(p);
}

// BeginFontHeader, the header in ReadFontHeader blocks of at most 65535
// bytes, EndFontHeader.
int sendHeader(PDEV* pdev, XlFontGS* gs, const BYTE* data, size_t size) {
  XlWriter* w = writerOf(pdev);
  if (!w || xl_BeginFontHeader(w, nameLength(gs), nameBytes(gs)) != 0) return -1;
  for (size_t at = 0; at < size; at += 65535) {
    size_t n = size - at < 65535 ? size - at : 65535;
    if (xl_ReadFontHeader(w, (uint32_t)n, data + at) != 0) return -1;
  }
  return xl_EndFontHeader(w);
}

// Drops the font the cache has just registered when its header could not
// be sent, so that no later string takes it as downloaded.
void forgetNewFont(PDEV* pdev) {
  XlFontEntry* e = pdev->pFontCache;
  if (!e) return;
  pdev->pFontCache = e->next;
  if (pdev->wFontCount) --pdev->wFontCount;
  if (e->outside) GlobalFree((HGLOBAL)e->outside);
  GlobalFree((HGLOBAL)e);
}

XlFontEntry* currentFont(PDEV* pdev, const XlFontGS* gs) {
  for (XlFontEntry* e = pdev->pFontCache; e; e = e->next)
    if (std::strncmp(e->name, gs->fontName, XLFONT_NAME_MAX) == 0) return e;
  return nullptr;
}

// Registers the font and sends its header when it is new.
int addFont(PDEV* pdev, int kind, ULONG count, XlFontGS* gs, TableInfo* ti) {
  DWORD large = count >= XLFONT_CODES ? 1 : 0;
  ULONG numChars = !large ? XLFONT_CODES : kind == XLFONT_KIND_OUTLINE ? (ti ? ti->numGlyphs : 0) : count;
  // A character count is 16 bits in the header.
  if (numChars == 0 || numChars > 0xFFFF) return -1;
  DWORD exists = 0;
  if (xlfont_CheckAndAddFont(pdev, (BYTE)kind, large, (WORD)numChars, gs->fontName, &exists) != 0) return -1;
  if (exists) return 0;
  int rc = kind == XLFONT_KIND_OUTLINE ? xltext_SendFontHeader_TT(pdev, (WORD)numChars, gs, ti)
                                       : xltext_SendFontHeader_BM(pdev, (WORD)numChars, gs);
  if (rc != 0) forgetNewFont(pdev);
  return rc;
}

// Offsets of the components after a composite glyph's 10-byte header.
struct Component {
  WORD glyph;
};
bool components(const BYTE* data, DWORD length, std::vector<Component>* out) {
  DWORD at = 10;
  for (;;) {
    if (length < 4 || at > length - 4) return false;
    WORD flags = (WORD)(data[at] << 8 | data[at + 1]);
    out->push_back({(WORD)(data[at + 2] << 8 | data[at + 3])});
    at += 4;
    at += (flags & 0x0001) ? 4 : 2;  // ARG_1_AND_2_ARE_WORDS
    if (flags & 0x0008) at += 2;     // WE_HAVE_A_SCALE
    if (flags & 0x0040) at += 4;     // WE_HAVE_AN_X_AND_Y_SCALE
    if (flags & 0x0080) at += 8;     // WE_HAVE_A_TWO_BY_TWO
    if (at > length) return false;
    if (!(flags & 0x0020)) return true;  // MORE_COMPONENTS
  }
}

// One TrueType character made ready: its code, the glyph's data in the font
// file and, for class 1, its metrics.
struct TTChar {
  WORD glyph;
  WORD code;
  const BYTE* data;
  DWORD length;
  WORD advanceWidth;
  SHORT leftSideBearing;
};

// Reads the glyph and, for a composite, its components (under code 0xFFFF,
// nested ones too) into `out`, checking that every one can be read and
// sent; nothing is written. A composite that refers to itself, directly or
// not, would never end: nesting stops at XLTEXT_COMPOSITE_DEPTH.
int gatherTT(PDEV* pdev, WORD glyph, WORD code, TableInfo* ti, int depth, std::vector<TTChar>* out) {
  DWORD length;
  const BYTE* data;
  BOOL composite;
  if (xltext_GetGlyph(pdev, glyph, &length, &data, &composite, ti) != 0) return -1;
  const bool withMetrics = (deviceFlags(pdev) & XLTEXT_DEVFLAG_NO_HMETRICS) != 0;
  // The size field is 16 bits.
  if (length > 0xFFFFu + 2 - (withMetrics ? 10 : 6)) return -1;
  TTChar c{glyph, code, data, length, 0, 0};
  if (withMetrics && xltext_GetAWandLSB(pdev, glyph, &c.advanceWidth, &c.leftSideBearing, ti) != 0) return -1;
  std::vector<Component> list;
  try {
    out->push_back(c);
    if (composite && (depth >= XLTEXT_COMPOSITE_DEPTH || !components(data, length, &list))) return -1;
  } catch (...) {
    return -1;
  }
  for (const auto& k : list)
    if (gatherTT(pdev, k.glyph, XLTEXT_COMPONENT_CODE, ti, depth + 1, out) != 0) return -1;
  return 0;
}

// Writes gathered characters, each as a ReadChar (class 0, or class 1 with
// its metrics).
int writeTT(PDEV* pdev, const std::vector<TTChar>& chars) {
  XlWriter* w = writerOf(pdev);
  if (!w) return -1;
  const bool withMetrics = (deviceFlags(pdev) & XLTEXT_DEVFLAG_NO_HMETRICS) != 0;
  const DWORD head = withMetrics ? 10 : 6;
  DWORD longest = 0;
  for (const TTChar& c : chars) longest = c.length > longest ? c.length : longest;
  auto ch = buffer(head + longest);
  if (!ch) return -1;
  BYTE* b = ch.get();
  for (const TTChar& c : chars) {
    b[0] = 1;
    b[1] = withMetrics ? 1 : 0;
    put16(b + 2, head + c.length - 2);
    if (withMetrics) {
      put16(b + 4, (WORD)c.leftSideBearing);
      put16(b + 6, c.advanceWidth);
    }
    put16(b + head - 2, c.glyph);
    if (c.length) std::memcpy(b + head, c.data, c.length);
    if (xl_ReadChar(w, c.code, head + c.length, b) != 0) return -1;
  }
  return 0;
}

// A TrueType glyph (with its components) gathered in full before any of
// it is written.
int sendTT(PDEV* pdev, WORD glyph, WORD code, TableInfo* ti) {
  if (!writerOf(pdev) || !ti) return -1;
  std::vector<TTChar> chars;
  if (gatherTT(pdev, glyph, code, ti, 0, &chars) != 0) return -1;
  return writeTT(pdev, chars);
}

void orShifted(BYTE* dst, const BYTE* src, LONG srcBits, LONG shift) {
  // ORs srcBits bits of src into dst starting at bit `shift` (shift >= 0).
  LONG bytes = (srcBits + 7) / 8;
  LONG byteShift = shift / 8, bitShift = shift % 8;
  for (LONG i = 0; i < bytes; ++i) {
    BYTE b = src[i];
    if (i == bytes - 1 && (srcBits & 7)) b &= (BYTE)(0xFF << (8 - (srcBits & 7)));
    dst[byteShift + i] |= (BYTE)(b >> bitShift);
    // Spilled bits lie within the glyph's width, so within the row.
    BYTE spill = bitShift ? (BYTE)(b << (8 - bitShift)) : 0;
    if (spill) dst[byteShift + i + 1] |= spill;
  }
}

}  // namespace

// ---- font header -------------------------------------------------------------

int xltext_Create_XLFontHeader(PDEV* pdev, BYTE technology, WORD symbolSet, WORD numChars, BYTE* out) {
  (void)pdev;
  if (!out) return -1;
  out[0] = 0;  // format
  out[1] = 0;  // orientation
  put16(out + 2, symbolSet);
  out[4] = technology;
  out[5] = 0;  // variety
  put16(out + 6, numChars);
  return 0;
}

int xltext_Create_GTSegment(PDEV* pdev, TableInfo* ti, DWORD segmentSize, BYTE* out, const TTTag* tags,
                            DWORD tagCount) {
  if (!ti || !out || !tags || tagCount == 0 || segmentSize < 6 + 12 + 16 * tagCount) return -1;
  out[0] = 'G';
  out[1] = 'T';
  put32(out + 2, segmentSize - 6);
  BYTE* dir = out + 6;
  DWORD room = segmentSize - 6;
  DWORD n = tagCount, p = 1, e = 0;
  while (p * 2 <= n) {
    p *= 2;
    ++e;
  }
  put32(dir, ti->sfntVersion);
  put16(dir + 4, n);
  put16(dir + 6, 16 * p);
  put16(dir + 8, e);
  put16(dir + 10, 16 * n - 16 * p);
  DWORD offset = 12 + 16 * n;
  BYTE* entry = dir + 12;
  for (DWORD i = 0; i < tagCount; ++i) {
    if (std::memcmp(tags[i], "gdir", 4) == 0) {
      std::memcpy(entry, tags[i], 4);  // an empty table, always listed
      entry += 16;
      continue;
    }
    DWORD len, padded;
    const BYTE* data;
    if (xltext_GetTable(pdev, ti, tags[i], &len, &data) != 0) continue;  // the font lacks it
    if (xltext_GetTable_4B(pdev, ti, tags[i], &padded, &data) != 0) return -1;
    if (offset > room || padded > room - offset) return -1;
    std::memcpy(dir + offset, data, len);  // the padding stays zero
    DWORD sum;
    if (xltext_CalcCheckSum(pdev, padded, dir + offset, &sum) != 0) return -1;
    std::memcpy(entry, tags[i], 4);
    put32(entry + 4, sum);
    put32(entry + 8, offset);
    put32(entry + 12, len);
    entry += 16;
    offset += padded;
  }
  return 0;
}

int xltext_Create_BRSegment(PDEV* pdev, BYTE* out) {
  if (!out) return -1;
  out[0] = 'B';
  out[1] = 'R';
  put32(out + 2, 4);
  put16(out + 6, DDMS_GetWord(pdev, kDmPrintQuality));
  put16(out + 8, DDMS_GetWord(pdev, kDmYResolution));
  return 0;
}

int xltext_Create_NULLSegment(PDEV* pdev, BYTE* out) {
  (void)pdev;
  if (!out) return -1;
  out[0] = 0xFF;
  out[1] = 0xFF;
  put32(out + 2, 0);
  return 0;
}

int xltext_SendFontHeader_TT(PDEV* pdev, WORD numChars, XlFontGS* gs, TableInfo* ti) {
  if (!pdev || !gs || !ti) return -1;
  bool noMetrics = (deviceFlags(pdev) & XLTEXT_DEVFLAG_NO_HMETRICS) != 0;
  const TTTag* tags = noMetrics ? FontHeaderNames_woM : FontHeaderNames_wHM;
  DWORD n = noMetrics ? 6 : 8;
  DWORD tables;
  if (xltext_GetAllTableSize(pdev, ti, &tables, tags, n) != 0) return -1;
  uint64_t segment = 6ull + 12 + 16ull * n + tables;
  uint64_t size = 8 + segment + 6;
  if (size > 0x7FFFFFFFu) return -1;
  auto buf = buffer((size_t)size);
  if (!buf) return -1;
  BYTE* b = buf.get();
  if (xltext_Create_XLFontHeader(pdev, 1, gs->symbolSet, numChars, b) != 0 ||
      xltext_Create_GTSegment(pdev, ti, (DWORD)segment, b + 8, tags, n) != 0 ||
      xltext_Create_NULLSegment(pdev, b + 8 + segment) != 0)
    return -1;
  return sendHeader(pdev, gs, b, (size_t)size);
}

int xltext_SendFontHeader_BM(PDEV* pdev, WORD numChars, XlFontGS* gs) {
  if (!pdev || !gs) return -1;
  BYTE b[24];
  if (xltext_Create_XLFontHeader(pdev, 254, gs->symbolSet, numChars, b) != 0 ||
      xltext_Create_BRSegment(pdev, b + 8) != 0 || xltext_Create_NULLSegment(pdev, b + 18) != 0)
    return -1;
  return sendHeader(pdev, gs, b, sizeof b);
}

int xltext_SendFontHeader(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG glyphCount, int kind, XlFontGS* gs,
                          TableInfo* ti) {
  (void)pfo;
  (void)pstro;
  if (!pdev || !gs || (kind != XLFONT_KIND_OUTLINE && kind != XLFONT_KIND_BITMAP)) return -1;
  if (kind == XLFONT_KIND_OUTLINE && !ti) return -1;
  if (xlfont_CheckOverflow(pdev, gs->fontName, glyphCount)) {
    // The font is sent again from code 0, header first.
    if (xlfont_DeleteFont(pdev, gs->fontName) != 0) return -1;
    xlfont_InitXLCGS(pdev);
  }
  return addFont(pdev, kind, glyphCount, gs, ti);
}

// ---- characters ------------------------------------------------------------------

int xltext_SendChar_TT(PDEV* pdev, WORD glyph, WORD code, XlFontGS* gs, TableInfo* ti) {
  (void)gs;
  return sendTT(pdev, glyph, code, ti);
}

int xltext_SendChar_Composite(PDEV* pdev, WORD glyph, XlFontGS* gs, TableInfo* ti) {
  (void)gs;
  if (!writerOf(pdev) || !ti) return -1;
  DWORD length;
  const BYTE* data;
  BOOL composite;
  if (xltext_GetGlyph(pdev, glyph, &length, &data, &composite, ti) != 0 || !composite) return -1;
  // The composite's own character is not sent here, only its components.
  std::vector<TTChar> chars;
  if (gatherTT(pdev, glyph, XLTEXT_COMPONENT_CODE, ti, 0, &chars) != 0) return -1;
  chars.erase(chars.begin());
  return writeTT(pdev, chars);
}

namespace {

// The bitmap character of one glyph (header and rows), made ready without
// writing anything; null when the glyph cannot be had or sent.
std::unique_ptr<BYTE[]> bitmapChar(PDEV* pdev, FONTOBJ* pfo, HGLYPH hg, GLYPHDEF* pgdf, XlFontGS* gs,
                                   size_t* total) {
  GLYPHBITS* gb = pgdf ? pgdf->pgb : nullptr;
  if (!gb) {
    GLYPHDATA* gd = nullptr;
    HGLYPH h = hg;
    if (!pfo || FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &h, (PVOID*)&gd) != 1 || !gd || !gd->gdf.pgb)
      return nullptr;
    gb = gd->gdf.pgb;
  }
  LONG width = gb->sizlBitmap.cx, height = gb->sizlBitmap.cy;
  if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) return nullptr;
  SIZEL size = {width, height};
  LONG m[4] = {0, 0, 0, 0};
  BOOL changed = FALSE;
  if (pfo && (pfo->flFontType & FO_SIM_BOLD) &&
      xltext_CalcSimBoldBitmap(pdev, gb, gs, &size, m, &changed) != 0)
    return nullptr;
  if (size.cx > 0xFFFF || size.cy > 0xFFFF) return nullptr;
  size_t row = ((size_t)size.cx + 7) / 8;
  *total = 10 + row * (size_t)size.cy;
  auto ch = buffer(*total);
  if (!ch) return nullptr;
  BYTE* c = ch.get();
  c[0] = 0;  // format
  c[1] = 0;  // class
  LONG left = gb->ptlOrigin.x - m[0], top = m[1] - gb->ptlOrigin.y;
  if (left < -32768 || left > 32767 || top < -32768 || top > 32767) return nullptr;
  put16(c + 2, (WORD)(SHORT)left);
  put16(c + 4, (WORD)(SHORT)top);
  put16(c + 6, (WORD)size.cx);
  put16(c + 8, (WORD)size.cy);
  if (changed) {
    if (xltext_MakeSimBoldBitmap(pdev, gb, m, c + 10) != 0) return nullptr;
  } else if (*total > 10) {
    std::memcpy(c + 10, gb->aj, *total - 10);
  }
  return ch;
}

}  // namespace

int xltext_SendChar_BM(PDEV* pdev, FONTOBJ* pfo, HGLYPH hg, GLYPHDEF* pgdf, WORD code, XlFontGS* gs) {
  XlWriter* w = writerOf(pdev);
  if (!w || !gs) return -1;
  size_t total = 0;
  auto ch = bitmapChar(pdev, pfo, hg, pgdf, gs, &total);
  if (!ch || total > 0xFFFFFFFFu) return -1;
  return xl_ReadChar(w, code, (uint32_t)total, ch.get());
}

int xltext_SendChar(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG count, GLYPHPOS* pgp, int kind,
                    XlFontGS* gs, TableInfo* ti, WORD* codes) {
  (void)pstro;
  XlWriter* w = writerOf(pdev);
  if (!w || !gs || (count && !codes) || (kind == XLFONT_KIND_OUTLINE && !ti)) return -1;
  XlFontEntry* font = currentFont(pdev, gs);
  if (!font) return -1;
  if (font->large) {
    // A large font takes no more codes than it was made with: when this
    // string brings more new glyphs than it has left, the font is sent
    // again, sized for this string.
    ULONG fresh = 0;
    std::vector<bool> seen;
    try {
      seen.assign(0x10000, false);
    } catch (...) {
      return -1;
    }
    for (WORD k = 0; k < font->codeCount; ++k) seen[font->outside[k]] = true;
    for (ULONG i = 0; i < count; ++i) {
      if (!seen[codes[i]]) ++fresh;
      seen[codes[i]] = true;
    }
    if (font->codeCount + fresh > font->capacity) {
      if (xlfont_DeleteFont(pdev, gs->fontName) != 0) return -1;
      xlfont_InitXLCGS(pdev);
      if (addFont(pdev, kind, count, gs, ti) != 0) return -1;
    }
  }
  // Each new glyph is made ready in full before anything of it is written.
  // A glyph that cannot be read (a damaged font, composites nested too
  // deep, no memory) gives its code back and is drawn as nothing; the rest
  // of the string goes on, inside one BeginChar ... EndChar.
  bool begun = false;
  int rc = 0;
  for (ULONG i = 0; i < count && rc == 0; ++i) {
    WORD glyph = codes[i], code = 0;
    DWORD exists = 0;
    if (xlfont_CheckAndAddGlyphID(pdev, glyph, &code, gs->fontName, &exists) != 0) {
      rc = -1;
      break;
    }
    codes[i] = code;
    if (exists) continue;
    std::vector<TTChar> chars;
    std::unique_ptr<BYTE[]> bitmap;
    size_t total = 0;
    bool ready;
    if (kind == XLFONT_KIND_OUTLINE)
      ready = gatherTT(pdev, glyph, code, ti, 0, &chars) == 0;
    else
      ready = (bitmap = bitmapChar(pdev, pfo, pgp ? pgp[i].hg : glyph, pgp ? pgp[i].pgdf : nullptr, gs,
                                   &total)) != nullptr &&
              total <= 0xFFFFFFFFu;
    if (!ready) {
      xlfont_ReleaseGlyphID(pdev, code, gs->fontName);
      codes[i] = XLTEXT_NO_CODE;
      continue;
    }
    if (!begun) {
      if (xl_BeginChar(w, nameLength(gs), nameBytes(gs)) != 0) return -1;
      begun = true;
    }
    rc = kind == XLFONT_KIND_OUTLINE ? writeTT(pdev, chars)
                                     : xl_ReadChar(w, code, (uint32_t)total, bitmap.get());
  }
  // What was opened is closed, whatever happened inside.
  if (begun && xl_EndChar(w) != 0) return -1;
  return rc;
}

// ---- simulated bold ----------------------------------------------------------------

int xltext_CalcSimBoldBitmap(PDEV* pdev, GLYPHBITS* pgb, XlFontGS* gs, SIZEL* newSize, LONG* margins,
                             BOOL* changed) {
  if (!pgb || !gs || !newSize || !margins || !changed) return -1;
  for (int i = 0; i < 4; ++i) margins[i] = 0;
  *changed = FALSE;
  newSize->cx = pgb->sizlBitmap.cx;
  newSize->cy = pgb->sizlBitmap.cy;
  // Where the engine's bitmaps are bold already there is nothing to add.
  if (xltext_EngineEmboldens()) return 0;
  LONG res = (SHORT)DDMS_GetWord(pdev, kDmPrintQuality);
  if (res == 0) res = 72;
  // The em size in hundredths of a point; out-of-range sizes saturate.
  float size = gs->charSize;
  int64_t whole = !(size > -2147483648.0f) ? INT32_MIN : size >= 2147483647.0f ? INT32_MAX : (int64_t)size;
  int64_t em = whole * 7200 / res;
  LONG l = 0, t = 0, r = 0, b = 0;
  if (em < 650) {
    return 0;
  } else if (em < 1500) {
    t = 1, r = 1;
  } else if (em < 2100) {
    l = t = r = b = 1;
  } else if (em < 2500) {
    l = 1, t = 2, r = 2, b = 1;
  } else if (em < 2900) {
    l = t = r = b = 2;
  } else {
    int64_t m = (em - 2900) / 600 + 5;
    // Beyond any glyph a printer takes: the character could not be sent.
    if (m > 0xFFFF) return -1;
    LONG a = (LONG)(m / 2), c = (LONG)(m - m / 2);
    l = a, t = c, r = c, b = a;
  }
  margins[0] = l, margins[1] = t, margins[2] = r, margins[3] = b;
  newSize->cx = pgb->sizlBitmap.cx + l + r;
  newSize->cy = pgb->sizlBitmap.cy + t + b;
  *changed = TRUE;
  return 0;
}

int xltext_MakeSimBoldBitmap(PDEV* pdev, GLYPHBITS* pgb, const LONG* margins, BYTE* out) {
  (void)pdev;
  if (!pgb || !margins || !out) return -1;
  LONG w = pgb->sizlBitmap.cx, h = pgb->sizlBitmap.cy;
  LONG l = margins[0], t = margins[1], r = margins[2], b = margins[3];
  if (w < 0 || h < 0 || l < 0 || t < 0 || r < 0 || b < 0) return -1;
  size_t srcRow = ((size_t)w + 7) / 8, dstRow = ((size_t)w + l + r + 7) / 8;
  // The offsets on the rectangle's border, and (0, 0).
  std::vector<std::pair<LONG, LONG>> offsets;
  try {
    for (LONG dx = -l; dx <= r; ++dx) offsets.push_back({dx, -t});
    for (LONG dy = -t + 1; dy <= b; ++dy) offsets.push_back({-l, dy});
    if (b != -t)
      for (LONG dx = r; dx > -l; --dx) offsets.push_back({dx, b});
    if (r != -l)
      for (LONG dy = b - 1; dy > -t; --dy) offsets.push_back({r, dy});
    offsets.push_back({0, 0});
  } catch (...) {
    return -1;
  }
  for (const auto& [dx, dy] : offsets) {
    for (LONG y = 0; y < h; ++y) {
      BYTE* dst = out + (size_t)(y + t + dy) * dstRow;
      orShifted(dst, pgb->aj + (size_t)y * srcRow, w, l + dx);
    }
  }
  return 0;
}
