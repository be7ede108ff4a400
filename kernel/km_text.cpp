// The kernel build's text steps, 'cmap' symbol mapping, charsets and the
// TrueType family list. See km_text.h.
#include "km_text.h"

#include <cstring>

#include "font/devfont.h"
#include "job/job_ctrl.h"
#include "km_codepage.h"
#include "km_float.h"
#include "km_graph.h"
#include "km_platform.h"
#include "km_xl.h"

namespace {

constexpr DWORD kPathMax = 260;

DWORD be16(const BYTE* p) { return (DWORD)p[0] << 8 | p[1]; }
DWORD be32(const BYTE* p) { return (DWORD)p[0] << 24 | (DWORD)p[1] << 16 | (DWORD)p[2] << 8 | p[3]; }

// Bounded big-endian reads of one table; `ok` turns false on the first read
// outside it.
struct Reader {
  const BYTE* p;
  DWORD n;
  bool ok = true;
  DWORD u16(DWORD at) {
    if (at > n || n - at < 2) {
      ok = false;
      return 0;
    }
    return be16(p + at);
  }
  DWORD u32(DWORD at) {
    if (at > n || n - at < 4) {
      ok = false;
      return 0;
    }
    return be32(p + at);
  }
};

// The offset of the first platform-3 format-4 subtable and its encoding; -1
// when a record or a format lies outside the table, 0 when there is none,
// 1 found.
int findFormat4(const BYTE* cmap, DWORD length, DWORD* offset, DWORD* encoding) {
  Reader r{cmap, length};
  const DWORD count = r.u16(2);
  if (!r.ok) return -1;
  for (DWORD i = 0; i < count; ++i) {
    const DWORD rec = 4 + 8 * i;
    const DWORD platform = r.u16(rec), enc = r.u16(rec + 2), at = r.u32(rec + 4);
    if (!r.ok) return -1;
    if (platform != 3) continue;
    const DWORD format = r.u16(at);
    if (!r.ok) return -1;
    if (format != 4) continue;
    *offset = at;
    *encoding = enc;
    return 1;
  }
  return 0;
}

constexpr LONG kNotHeld = -2;

// The glyph of a character in a format-4 subtable (length the smaller of
// its own and what the table has left): kNotHeld when no segment holds it,
// -1 for a read outside the subtable.
LONG format4Glyph(Reader& s, DWORD segCount, DWORD c) {
  for (DWORD i = 0; i < segCount; ++i) {
    const DWORD end = s.u16(14 + 2 * i);
    if (!s.ok) return -1;
    if (end < c) continue;
    const DWORD start = s.u16(16 + 2 * segCount + 2 * i);
    const DWORD delta = s.u16(16 + 4 * segCount + 2 * i);
    const DWORD rangeAt = 16 + 6 * segCount + 2 * i;
    const DWORD range = s.u16(rangeAt);
    if (!s.ok) return -1;
    if (start > c) return kNotHeld;
    if (range == 0) return (LONG)((c + delta) & 0xFFFF);
    const DWORD glyph = s.u16(rangeAt + range + 2 * (c - start));
    if (!s.ok) return -1;
    return (LONG)((glyph + delta) & 0xFFFF);
  }
  return kNotHeld;
}

WCHAR toSymbolArea(WCHAR c) { return c < 0x100 ? (WCHAR)(0xF000 + c) : c; }

bool symbolFont(PDEV* pdev, FONTOBJ* pfo, TableInfo* ti, BOOL* hasFormat4) {
  BOOL has4 = FALSE, symbol = FALSE;
  const int r = xltext_CheckCmapSubtable4(pdev, ti, &has4, &symbol);
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (hasFormat4) *hasFormat4 = r == 0 && has4;
  return (r == 0 && symbol) || (ifi && ifi->jWinCharSet == SYMBOL_CHARSET);
}

struct CharsetRow {
  UINT charset, codePage;
};
constexpr CharsetRow kCharsets[14] = {{0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},
                                      {136, 950},  {177, 1255}, {178, 1256}, {161, 1253}, {162, 1254},
                                      {186, 1257}, {238, 1250}, {204, 1251}, {222, 874}};

}  // namespace

// ---- 'cmap' ------------------------------------------------------------------

int km_CmapCheck(const BYTE* cmap, DWORD length, BOOL* hasFormat4, BOOL* symbol) {
  if (!cmap || !hasFormat4 || !symbol) return -1;
  *hasFormat4 = FALSE;
  *symbol = FALSE;
  DWORD at = 0, encoding = 0;
  const int r = findFormat4(cmap, length, &at, &encoding);
  if (r < 0) return -1;
  if (r == 1) {
    *hasFormat4 = TRUE;
    *symbol = encoding == 0;
  }
  return 0;
}

int xltext_CheckCmapSubtable4(PDEV* pdev, TableInfo* ti, BOOL* hasFormat4, BOOL* symbol) {
  DWORD length = 0;
  const BYTE* cmap = nullptr;
  if (xltext_GetTable(pdev, ti, "cmap", &length, &cmap) != 0 || !cmap) return -1;
  return km_CmapCheck(cmap, length, hasFormat4, symbol);
}

int km_CmapSymbolGlyphs(const BYTE* cmap, DWORD length, WCHAR first, WCHAR last, WCHAR defaultChar,
                        ULONG count, const WCHAR* chars, WORD* glyphs) {
  if (!cmap || (count && (!chars || !glyphs))) return -1;
  DWORD at = 0, encoding = 0;
  if (findFormat4(cmap, length, &at, &encoding) != 1) return -1;
  // The subtable ends at its own length or the table's end, whichever
  // comes first.
  Reader t{cmap, length};
  DWORD own = t.u16(at + 2);
  if (!t.ok) return -1;
  const DWORD left = length - at;
  Reader s{cmap + at, own < left ? own : left};
  const DWORD segCount = s.u16(6) / 2;
  if (!s.ok) return -1;
  LONG def = format4Glyph(s, segCount, defaultChar);
  if (def == -1) return -1;
  if (def == kNotHeld) def = 0;
  for (ULONG i = 0; i < count; ++i) {
    const WCHAR c = toSymbolArea(chars[i]);
    LONG g = def;
    if (c >= first && c <= last) {
      const LONG found = format4Glyph(s, segCount, c);
      if (found == -1) return -1;
      if (found != kNotHeld) g = found;
    }
    glyphs[i] = (WORD)g;
  }
  return 0;
}

int xltext_ConvertSymbolGlyph(PDEV* pdev, FONTOBJ* pfo, TableInfo* ti, ULONG count, const WCHAR* chars,
                              WORD* glyphs) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  DWORD length = 0;
  const BYTE* cmap = nullptr;
  if (!ifi || xltext_GetTable(pdev, ti, "cmap", &length, &cmap) != 0 || !cmap) return -1;
  return km_CmapSymbolGlyphs(cmap, length, toSymbolArea(ifi->wcFirstChar), toSymbolArea(ifi->wcLastChar),
                             toSymbolArea(ifi->wcDefaultChar), count, chars, glyphs);
}

// ---- per-build text steps ---------------------------------------------------------------

int xltext_CalcCharMatrix(FLOATOBJ eM11, FLOATOBJ eM12, FLOATOBJ eM21, FLOATOBJ eM22, XlFontGS* gs) {
  FLOATOBJ n12 = eM12, n22 = eM22;
  FLOATOBJ_Neg(&n12);
  FLOATOBJ_Neg(&n22);
  const FLOATOBJ sx = GetOblique(eM11, eM12), sy = GetOblique(eM21, eM22);
  const LONG a1 = GetAngle(eM11, n12), a2 = GetAngle(eM21, n22);
  gs->angle = (SHORT)a1;
  FLOATOBJ x = sx;
  gs->scaleX = FLOATOBJ_GetFloat(&x);
  gs->shearY = 0.0f;
  LONG d = (a1 - a2) % 360;
  if (d < 0) d += 360;
  FLOATOBJ y = sy;
  if (d == 90) {
    gs->scaleY = FLOATOBJ_GetFloat(&y);
    gs->shearX = 0.0f;
  } else if (d == 270) {
    FLOATOBJ_Neg(&y);
    gs->scaleY = FLOATOBJ_GetFloat(&y);
    gs->shearX = 0.0f;
  } else if (d == 0 || d == 180) {
    gs->scaleY = 0.0f;
    gs->shearX = 0.0f;
  } else {
    const FLOATOBJ r = DegToRad(d);
    FLOATOBJ shear = foCos(r);
    FLOATOBJ_Mul(&shear, &y);
    FLOATOBJ_Neg(&shear);
    FLOATOBJ_Div(&shear, &x);
    gs->shearX = FLOATOBJ_GetFloat(&shear);
    FLOATOBJ term = foSin(r);
    FLOATOBJ_Mul(&term, &y);
    gs->scaleY = FLOATOBJ_GetFloat(&term);
  }
  return 0;
}

int xltext_FontMatrix(XFORMOBJ* pxo, const IFIMETRICS* ifi, XlFontGS* gs) {
  FLOATOBJ_XFORM m{};
  if (XFORMOBJ_iGetFloatObjXform(pxo, &m) == 0xFFFFFFFF) return -1;
  xltext_CalcCharMatrix(m.eM11, m.eM12, m.eM21, m.eM22, gs);
  FLOATOBJ em;
  FLOATOBJ_SetLong(&em, ifi->fwdUnitsPerEm);
  if (gs->scaleY != 0.0f) {
    FLOATOBJ a, y, x;
    FLOATOBJ_SetFloat(&a, gs->scaleY < 0 ? -gs->scaleY : gs->scaleY);
    FLOATOBJ_SetFloat(&y, gs->scaleY);
    FLOATOBJ_SetFloat(&x, gs->scaleX);
    FLOATOBJ_Mul(&em, &a);
    FLOATOBJ_Div(&y, &a);
    FLOATOBJ_Div(&x, &a);
    gs->scaleY = FLOATOBJ_GetFloat(&y);
    gs->scaleX = FLOATOBJ_GetFloat(&x);
  }
  gs->charSize = FLOATOBJ_GetFloat(&em);
  return 0;
}

int xltext_OutlineTables(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, const WCHAR* face, TableInfo* ti) {
  if (xltext_CreateTableInfo(pdev, pfo, face, ti) != 0) return -1;
  BOOL has4 = FALSE;
  if (!symbolFont(pdev, pfo, ti, &has4)) return 0;
  if (!has4) return -1;
  if (pstro && pstro->pwszOrg)
    for (ULONG i = 0; i < pstro->cGlyphs; ++i)
      if (pstro->pwszOrg[i] > 0xFF) return -1;
  return 0;
}

int xltext_MapGlyphs(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, int kind, TableInfo* ti, ULONG count,
                     const WCHAR* text, WORD* codes) {
  if (kind != XLTEXT_KIND_OUTLINE || (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT)) return 0;
  if (!symbolFont(pdev, pfo, ti, nullptr)) return 0;
  return xltext_ConvertSymbolGlyph(pdev, pfo, ti, count, text, codes);
}

BOOL xltext_StampColourAllowed(PDEV*, const BYTE*) { return TRUE; }

int xltext_StartTextOut(PDEV* pdev, CLIPOBJ* pco) {
  SendMergeImage(pdev);
  if (pdev->dwStateFlags & PDEVF_NODRAW) return XLTEXT_START_DONE;
  JobState* job = &pdev->job;
  if (const INT s = jobCtrl_informStartDDI(job))
    return s == JOBCTRL_DRAW_NOTHING ? XLTEXT_START_DONE : XLTEXT_START_FAIL;
  if (!km_xlwriter(pdev)) return XLTEXT_START_FAIL;
  if (!jobCtrl_isPhysicalStampMode(job) &&
      !bDoClipObj(pdev, jobCtrl_isStampDrawMode(job) ? nullptr : pco, nullptr))
    return XLTEXT_START_FAIL;
  return XLTEXT_START_DRAW;
}

BOOL xltext_SetRectColour(PDEV* pdev, BRUSHOBJ* pbo, POINTL* origin, MIX mix) {
  // The spooler side's colour stage holds each colour space until the brush
  // or pen that uses it: a pen without one in front of it ends the job.
  constexpr INT kObjectGraphics = 0, kSpaceRgb = 2;
  return SetObjectColor(pdev, KM_ROLE_BRUSH, origin, pbo, MixToRop4(mix)) &&
         xl_setcolorspace_simple(pdev, kObjectGraphics, kSpaceRgb) == 0 && xl_setpensource_null(pdev) == 0;
}

BOOL xltext_EngineEmboldens(void) { return FALSE; }
BOOL devfont_GlyphSetAtEnable(void) { return FALSE; }

// ---- code pages --------------------------------------------------------------------------

UINT MyGetACP(void) {
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  return ansi;
}

INT MyTranslateCharsetInfo(UINT value, KmCharsetInfo* out, DWORD direction) {
  if (!out || (direction != KM_TCI_SRCCHARSET && direction != KM_TCI_SRCCODEPAGE)) return 0;
  for (const CharsetRow& row : kCharsets) {
    if ((direction == KM_TCI_SRCCHARSET ? row.charset : row.codePage) != value) continue;
    out->charset = row.charset;
    out->codePage = row.codePage;
    return 1;
  }
  return 0;
}

// ---- the TrueType family list ----------------------------------------------------------

LPWSTR km_TTListFromBytes(const BYTE* bytes, ULONG size) {
  if (!bytes || size < 4) return nullptr;
  const DWORD n = (DWORD)bytes[0] | (DWORD)bytes[1] << 8 | (DWORD)bytes[2] << 16 | (DWORD)bytes[3] << 24;
  if ((ULONG)n + 4 != size || n < 2 || n % 2) return nullptr;
  const BYTE* list = bytes + 4;
  auto at = [&](DWORD i) { return (WCHAR)(list[2 * i] | list[2 * i + 1] << 8); };
  const DWORD chars = n / 2;
  // Closed by an empty name: the last name's NUL and one more.
  if (at(chars - 1) != 0 || (chars > 1 && at(chars - 2) != 0)) return nullptr;
  auto* out = (LPWSTR)GlobalAlloc(GPTR, n);
  if (out) memcpy(out, list, n);
  return out;
}

LPWSTR GetSystemTrueTypeFontList_FromFile(HDEV, LPCWSTR fileName) {
  HANDLE module = nullptr;
  PVOID view = nullptr;
  ULONG size = 0;
  if (!fileName || !MAPFILE(fileName, &module, &view, &size)) return nullptr;
  LPWSTR list = km_TTListFromBytes((const BYTE*)view, size);
  EngFreeModule(module);
  return list;
}

LPWSTR GetSysTTFListFileName(HDEV hdev, LPCWSTR fileName) {
  return km_TTListPath(EngGetPrinterDataFileName(hdev), fileName);
}

LPWSTR km_TTListPath(LPCWSTR path, LPCWSTR fileName) {
  if (!path || !fileName) return nullptr;
  static const char16_t kDir[] = u"system32";
  const DWORD dirLength = 8;
  DWORD length = 0;
  while (path[length]) ++length;
  DWORD nameLength = 0;
  while (fileName[nameLength]) ++nameLength;
  for (DWORD end = length; end >= dirLength; --end) {
    bool same = true;
    for (DWORD i = 0; i < dirLength && same; ++i) {
      WCHAR c = path[end - dirLength + i];
      if (c >= u'A' && c <= u'Z') c = (WCHAR)(c + 32);
      same = c == kDir[i];
    }
    if (!same) continue;
    if (end + nameLength >= kPathMax) return nullptr;
    auto* out = (LPWSTR)EngAllocMem(FL_ZERO_MEMORY, (end + nameLength + 1) * sizeof(WCHAR), KM_TAG_MEM);
    if (!out) return nullptr;
    memcpy(out, path, end * sizeof(WCHAR));
    memcpy(out + end, fileName, nameLength * sizeof(WCHAR));
    return out;
  }
  return nullptr;
}

LPWSTR GetSystemTrueTypeFontFamilyList(HDEV hdev) {
  LPWSTR name = GetSysTTFListFileName(hdev, (LPCWSTR)KM_TTLIST_NAME);
  if (!name) return nullptr;
  LPWSTR list = GetSystemTrueTypeFontList_FromFile(hdev, name);
  EngFreeMem(name);
  return list;
}
