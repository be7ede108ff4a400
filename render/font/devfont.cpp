// Device fonts: NTFM records, glyph sets and the engine's font queries.
// See devfont.h.
#include "devfont.h"

#include <cstring>
#include <vector>

#include "ddi/pdev.h"
#include "plat/engine_km.h"
#include "startup/startup.h"

CRITICAL_SECTION hGlyphSetSemaphore;

namespace {

bool g_sectionReady = false;
FD_GLYPHSET* g_defaultGlyphSet = nullptr;   // EngComputeGlyphSet, freed with EngFreeMem
FD_GLYPHSET* g_resourceGlyphSet = nullptr;  // global memory

constexpr DWORD kIfiSize = sizeof(IFIMETRICS);
constexpr DWORD kSimSize = sizeof(FONTSIM) + 3 * sizeof(FONTDIFF);
static_assert(kIfiSize + kSimSize == 256);

// Settings the queries read.
constexpr WORD kYResolution = 21;
constexpr WORD kResolution = 20;

bool doubleByteCharset(BYTE cs) { return cs == 128 || cs == 129 || cs == 134 || cs == 136; }

// The QFM name (its first 32 characters through the ANSI code page).
std::vector<WCHAR> wideName(const char* bytes, DWORD length) {
  std::vector<WCHAR> out(QFM_FACE_MAX + 1, 0);
  out.resize(qfm_WideName(bytes, length, out.data()));
  return out;
}

DWORD nameBytes(size_t chars) { return (DWORD)((2 * chars + 5) & ~(size_t)3); }

WCHAR from1252(BYTE b) {
  char c = (char)b;
  WCHAR w = 0;
  return MultiByteToWideChar(1252, 0, &c, 1, &w, 1) == 1 ? w : (WCHAR)b;
}

void vReadCharWidths(const QfmBlock& q, WORD* widths) {
  const DWORD table = q.u32(QFM_WIDTHS);
  const BYTE first = q.u8(QFM_FIRSTCHAR), last = q.u8(QFM_LASTCHAR);
  if (!table) {
    WORD w = (WORD)q.i16(QFM_MAXWIDTH);
    if (doubleByteCharset(q.u8(QFM_CHARSET))) w = (WORD)((SHORT)w / 2);
    for (int i = 0; i < 256; ++i) widths[i] = w;
    return;
  }
  auto entry = [&](DWORD i) {
    const DWORD at = QFM_HEAD_SIZE + table + 2 * i;
    const WORD w = at >= table ? q.u16(at) : 0;
    return (WORD)(w & 0x8000 ? 0 : w);
  };
  const WORD def = entry(q.u8(QFM_DEFAULTCHAR));
  for (int i = 0; i < 256; ++i) widths[i] = def;
  for (int c = first; c <= last; ++c) widths[c] = entry((DWORD)(c - first));
}

// The kerning table's pair count: no more than the block holds, and up to
// an all-zero record, which ends the table.
DWORD kerningCount(const QfmBlock& q) {
  const DWORD at = q.u32(QFM_KERNING);
  if (!at) return 0;
  const DWORD count = q.u16(QFM_HEAD_SIZE + at);
  const DWORD start = QFM_HEAD_SIZE + at + 2;
  if (start < at || start > q.size) return 0;
  const DWORD fit = (q.size - start) / 4;
  const DWORD n = count < fit ? count : fit;
  for (DWORD i = 0; i < n; ++i)
    if (q.u32(start + 4 * i) == 0) return i;
  return n;
}

void vFillKernPairs(const QfmBlock& q, DWORD count, FD_KERNINGPAIR* pairs) {
  BYTE cs = q.u8(QFM_CHARSET);
  if (cs == 1 || cs == 2) cs = 0;
  CHARSETINFO info{};
  const UINT cp = TranslateCharsetInfo((DWORD*)(uintptr_t)cs, &info, TCI_SRCCHARSET) ? info.ciACP : CP_ACP;
  const DWORD start = QFM_HEAD_SIZE + q.u32(QFM_KERNING) + 2;
  for (DWORD i = 0; i < count; ++i) {
    const DWORD e = start + 4 * i;
    char a = (char)q.u8(e), b = (char)q.u8(e + 1);
    WCHAR wa = 0, wb = 0;
    MultiByteToWideChar(cp, 0, &a, 1, &wa, 1);
    MultiByteToWideChar(cp, 0, &b, 1, &wb, 1);
    pairs[i] = FD_KERNINGPAIR{wa, wb, q.i16(e + 2)};
  }
  pairs[count] = FD_KERNINGPAIR{0, 0, 0};
}

void vPscriptFill_IFIMETRICS(const QfmBlock& q, const BYTE* metrics, const WORD* widths,
                             const std::vector<WCHAR>& face, const std::vector<WCHAR>& family,
                             DWORD kernCount, IFIMETRICS* ifi) {
  auto m16 = [&](int at) { return (SHORT)(metrics[at] | metrics[at + 1] << 8); };
  const DWORD faceBytes = nameBytes(face.size()), familyBytes = nameBytes(family.size());
  BYTE* base = (BYTE*)ifi;
  ifi->dpwszFaceName = (LONG)kIfiSize;
  memcpy(base + kIfiSize, face.data(), face.size() * sizeof(WCHAR));
  ifi->dpwszFamilyName = (LONG)(kIfiSize + faceBytes);
  memcpy(base + ifi->dpwszFamilyName, family.data(), family.size() * sizeof(WCHAR));
  ifi->dpwszStyleName = ifi->dpwszUniqueName = ifi->dpwszFamilyName + (LONG)(family.size() * sizeof(WCHAR));
  ifi->dpFontSim = (LONG)(kIfiSize + faceBytes + familyBytes);
  ifi->cjThis = (ULONG)ifi->dpFontSim + kSimSize;
  ifi->cjIfiExtra = 0;

  const BYTE cs = q.u8(QFM_CHARSET), pf = q.u8(QFM_PITCHFAMILY);
  const bool fixed = (pf & 0x0F) == 0;
  ifi->jWinCharSet = cs;
  ifi->jWinPitchAndFamily = (BYTE)((pf & 0xFC) | (fixed ? 1 : 2));
  WORD weight = q.u16(QFM_WEIGHT);
  if (weight == 0 || weight > 1000) weight = 400;
  ifi->usWinWeight = weight;
  ifi->flInfo = !fixed ? 0x82010u : doubleByteCharset(cs) ? 0x10482010u : 0x483010u;
  ifi->fsSelection =
      (USHORT)((q.u8(QFM_UNDERLINE) ? FM_SEL_UNDERSCORE : 0) | (q.u8(QFM_STRIKEOUT) ? FM_SEL_STRIKEOUT : 0));
  ifi->fsType = 2;
  ifi->fwdUnitsPerEm = 1000;
  ifi->fwdLowestPPEm = m16(8);
  const SHORT ascent = q.i16(QFM_ASCENT), intLeading = q.i16(QFM_INTLEADING);
  ifi->fwdWinAscender = ifi->fwdMacAscender = ifi->fwdTypoAscender = ascent;
  ifi->fwdWinDescender = (FWORD)(1000 - ascent + intLeading);
  ifi->fwdMacDescender = ifi->fwdTypoDescender = (FWORD)-ifi->fwdWinDescender;
  const int gap = q.i16(QFM_LEADING) - intLeading;
  ifi->fwdMacLineGap = ifi->fwdTypoLineGap = (FWORD)(gap > 0 ? gap : 0);
  const BYTE first = q.u8(QFM_FIRSTCHAR), last = q.u8(QFM_LASTCHAR);
  SHORT average = q.i16(QFM_AVGWIDTH);
  if (average == 0 && last >= first) {
    const LONG n = last - first + 1;
    LONG sum = 0;
    for (int c = first; c <= last; ++c) sum += widths[c];
    average = (SHORT)((n / 2 + sum) / n);
  }
  ifi->fwdAveCharWidth = average;
  const SHORT maxWidth = q.i16(QFM_MAXWIDTH);
  ifi->fwdMaxCharInc = maxWidth < average ? average : maxWidth;
  ifi->fwdCapHeight = m16(14);
  ifi->fwdXHeight = m16(16);
  ifi->fwdSuperscriptYOffset = m16(24);
  ifi->fwdSubscriptYOffset = m16(26);
  ifi->fwdSuperscriptYSize = m16(28);
  ifi->fwdSubscriptYSize = m16(30);
  const SHORT underscore = m16(34);
  ifi->fwdUnderscoreSize = underscore;
  ifi->fwdUnderscorePosition = (FWORD)(-underscore / 2);
  ifi->fwdStrikeoutSize = m16(46);
  const SHORT basis = m16(18);
  ifi->fwdStrikeoutPosition = (FWORD)(basis > 880 ? basis / 4 : basis / 2);
  ifi->chFirstChar = first;
  ifi->chLastChar = last;
  ifi->chDefaultChar = (BYTE)(first + q.u8(QFM_DEFAULTCHAR));
  ifi->chBreakChar = (BYTE)(first + q.u8(QFM_BREAKCHAR));
  if (cs == 128) {
    ifi->chBreakChar = 0x20;
    ifi->wcBreakChar = 0x20;
    ifi->chDefaultChar = 0xA5;
    ifi->wcDefaultChar = 0xFF65;
    ifi->wcFirstChar = 0;
    ifi->wcLastChar = 0xFFE5;
  } else {
    ifi->wcDefaultChar = from1252(ifi->chDefaultChar);
    ifi->wcBreakChar = from1252(ifi->chBreakChar);
    WCHAR lo = 0xFFFF, hi = 0;
    for (int b = 0; b < 256; ++b) {
      const WCHAR w = from1252((BYTE)b);
      if (w < lo) lo = w;
      if (w > hi) hi = w;
    }
    ifi->wcFirstChar = lo;
    ifi->wcLastChar = hi;
  }
  ifi->ptlBaseline = POINTL{1, 0};
  ifi->ptlAspect = POINTL{q.u16(QFM_HASPECT), q.u16(QFM_VASPECT)};
  ifi->lItalicAngle = m16(22);
  ifi->ptlCaret = ifi->lItalicAngle == 0 ? POINTL{0, 1} : POINTL{1, 2};
  ifi->rclFontBox = RECTL{0, ifi->fwdTypoAscender, ifi->fwdMaxCharInc, ifi->fwdTypoDescender};
  memcpy(ifi->achVendId, "Unkn", 4);
  ifi->cKerningPairs = kernCount;
  PANOSE& p = ifi->panose;
  p.bWeight = (BYTE)(weight / 100 + 1);
  p.bProportion = fixed ? 9 : 0;
  switch (ifi->jWinPitchAndFamily >> 4) {
    case 0:
    case 1:
      p.bFamilyType = 0;
      break;
    case 2:
      p.bFamilyType = 0;
      p.bSerifStyle = 11;
      break;
    case 3:
      p.bFamilyType = 0;
      p.bSerifStyle = 0;
      p.bProportion = 3;
      break;
    case 4:
      p.bFamilyType = 3;
      break;
    case 5:
      p.bFamilyType = 4;
      break;
    default:
      p.bFamilyType = 1;
      p.bSerifStyle = 1;
      break;
  }
  // The simulations: bold, italic, bold italic.
  auto* sim = (FONTSIM*)(base + ifi->dpFontSim);
  sim->dpBold = sizeof(FONTSIM);
  sim->dpItalic = sizeof(FONTSIM) + sizeof(FONTDIFF);
  sim->dpBoldItalic = sizeof(FONTSIM) + 2 * sizeof(FONTDIFF);
  FONTDIFF plain{};
  plain.bWeight = p.bWeight;
  plain.usWinWeight = ifi->usWinWeight;
  plain.fsSelection = ifi->fsSelection;
  plain.fwdAveCharWidth = ifi->fwdAveCharWidth;
  plain.fwdMaxCharInc = ifi->fwdMaxCharInc;
  plain.ptlCaret = ifi->ptlCaret;
  auto bold = [](FONTDIFF d) {
    d.bWeight = (BYTE)(d.bWeight + 1);
    d.usWinWeight = (USHORT)(d.usWinWeight + 300);
    d.fsSelection |= FM_SEL_BOLD;
    d.fwdAveCharWidth = (FWORD)(d.fwdAveCharWidth + 1);
    d.fwdMaxCharInc = (FWORD)(d.fwdMaxCharInc + 1);
    return d;
  };
  auto italic = [](FONTDIFF d) {
    d.fsSelection |= FM_SEL_ITALIC;
    d.ptlCaret = POINTL{1, 3};
    return d;
  };
  const FONTDIFF diffs[3] = {bold(plain), italic(plain), italic(bold(plain))};
  memcpy((BYTE*)sim + sizeof(FONTSIM), diffs, sizeof diffs);
}

PDEV* pdevOf(DHPDEV dhpdev) { return (PDEV*)dhpdev; }

NTFM* faceNtfm(PDEV* pdev, ULONG face) {
  if (!pdev->pNTFM || face < 1 || face > pdev->cRegistFonts) return nullptr;
  return pdev->pNTFM[face - 1];
}

LONG round16(LONG v) { return (LONG)(((int64_t)v + 8) & ~(int64_t)15); }

// The glyph-set resource: a 16-byte head {size, flags, glyphs, runs}, the
// runs as {u16 first character, u16 count, u32 unused}, then every run's
// 32-bit glyph handles in run order. Copied into global memory with the run
// pointers made; null when it is missing or damaged.
FD_GLYPHSET* loadResourceGlyphSet() {
  HINSTANCE module = resource_get_hInstance();
  if (!module) return nullptr;
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(GLYPHSET_RESOURCE_NAME),
                            MAKEINTRESOURCEW(GLYPHSET_RESOURCE_TYPE));
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(module, res);
  const BYTE* p = data ? (const BYTE*)LockResource(data) : nullptr;
  const DWORD size = SizeofResource(module, res);
  if (!p || size < 16) return nullptr;
  const QfmBlock r{p, size};
  const DWORD runs = r.u32(12);
  if (runs == 0 || runs > (size - 16) / 8) return nullptr;
  DWORD glyphs = 0;
  for (DWORD i = 0; i < runs; ++i) glyphs += r.u16(16 + 8 * i + 2);
  const DWORD handlesAt = 16 + 8 * runs;
  if (glyphs > (size - handlesAt) / 4) return nullptr;
  const size_t head = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN);
  const size_t total = head + glyphs * sizeof(HGLYPH);
  auto* gs = (FD_GLYPHSET*)GlobalAlloc(GPTR, total);
  if (!gs) return nullptr;
  gs->cjThis = (ULONG)total;
  gs->flAccel = r.u32(4);
  gs->cGlyphsSupported = glyphs;
  gs->cRuns = runs;
  auto* handles = (HGLYPH*)((BYTE*)gs + head);
  DWORD next = 0;
  for (DWORD i = 0; i < runs; ++i) {
    WCRUN& run = gs->awcrun[i];
    run.wcLow = r.u16(16 + 8 * i);
    run.cGlyphs = r.u16(16 + 8 * i + 2);
    run.phg = handles + next;
    for (DWORD k = 0; k < run.cGlyphs; ++k) run.phg[k] = r.u32(handlesAt + 4 * (next + k));
    next += run.cGlyphs;
  }
  return gs;
}

}  // namespace

// ---- driver and PDEV -------------------------------------------------------------------

BOOL EnableDriverDeviceFonts(void) {
  if (!g_sectionReady) {
    InitializeCriticalSection(&hGlyphSetSemaphore);
    g_sectionReady = true;
  }
  if (!devfont_GlyphSetAtEnable()) return TRUE;
  // The default glyph set is made now, once for every PDEV: a driver that
  // cannot make it does not start.
  EnterCriticalSection(&hGlyphSetSemaphore);
  if (!g_defaultGlyphSet) g_defaultGlyphSet = EngComputeGlyphSet(0, 0, 256);
  const BOOL made = g_defaultGlyphSet != nullptr;
  LeaveCriticalSection(&hGlyphSetSemaphore);
  return made;
}

void ReleaseDriverGlyphSets(void) {
  if (!g_sectionReady) return;
  EnterCriticalSection(&hGlyphSetSemaphore);
  if (g_resourceGlyphSet) GlobalFree((HGLOBAL)g_resourceGlyphSet);
  g_resourceGlyphSet = nullptr;
  if (g_defaultGlyphSet) EngFreeMem(g_defaultGlyphSet);
  g_defaultGlyphSet = nullptr;
  LeaveCriticalSection(&hGlyphSetSemaphore);
}

void DisableDriverDeviceFonts(void) {
  if (!g_sectionReady) return;
  ReleaseDriverGlyphSets();
  DeleteCriticalSection(&hGlyphSetSemaphore);
  g_sectionReady = false;
}

NTFM* pntfmConvertQfmToNtm(PDEV* pdev, const BYTE* qfm, DWORD size) {
  if (!pdev || !qfm || size < QFM_HEAD_SIZE) return nullptr;
  const QfmBlock q{qfm, size};
  DWORD length = 0;
  const char* faceBytes = q.faceName(&length);
  const std::vector<WCHAR> face = wideName(faceBytes, length);
  const char* familyBytes = q.familyName(&length);
  const std::vector<WCHAR> family = wideName(familyBytes, length);
  const DWORD ifiPart = 256 + nameBytes(face.size()) + nameBytes(family.size());
  const DWORD kernCount = kerningCount(q);
  const bool hasKerning = q.u32(QFM_KERNING) != 0;
  const DWORD kernPart = hasKerning ? (kernCount + 1) * (DWORD)sizeof(FD_KERNINGPAIR) : 0;
  const DWORD total = (DWORD)sizeof(NTFM) + ifiPart + kernPart + size;
  auto* n = (NTFM*)HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, total);
  if (!n) return nullptr;
  DWORD filled = sizeof(NTFM);
  n->version = NTFM_VERSION;
  n->size = total;
  n->fontId = qfm_FontID(q);
  // The metrics block, as much of it as the QFM holds.
  const DWORD metricsAt = QFM_HEAD_SIZE + q.u32(QFM_METRICS);
  for (DWORD i = 0; i < QFM_METRICS_SIZE; ++i)
    n->metrics[i] = metricsAt >= QFM_HEAD_SIZE ? q.u8(metricsAt + i) : 0;
  vReadCharWidths(q, n->widths);
  n->ifiOffset = filled;
  auto* ifi = (IFIMETRICS*)((BYTE*)n + filled);
  vPscriptFill_IFIMETRICS(q, n->metrics, n->widths, face, family, kernCount, ifi);
  filled += ifi->cjThis;
  n->kernCount = kernCount;
  if (hasKerning) {
    n->kernOffset = filled;
    vFillKernPairs(q, kernCount, (FD_KERNINGPAIR*)((BYTE*)n + filled));
    filled += (kernCount + 1) * (DWORD)sizeof(FD_KERNINGPAIR);
  }
  n->qfmOffset = filled;
  n->qfmSize = size;
  memcpy((BYTE*)n + filled, qfm, size);
  filled += size;
  // A block with no body gets no reader (a limit of 0 would mean none).
  n->readerOk = size > QFM_HEAD_SIZE &&
                        setYnlFontInfo(ntfm_Qfm(n) + QFM_HEAD_SIZE, &n->reader, size - QFM_HEAD_SIZE) == 0
                    ? 1
                    : 0;
  if (filled != total) {
    HeapFree(pdev->hHeap, 0, n);
    return nullptr;
  }
  return n;
}

BOOL EnumQFM2NTFM_DEVFONTINFO(PDEV* pdev, const WORD* registered, const WORD* all) {
  if (!pdev || !registered || !all) return FALSE;
  char xlName[QFM_XLNAME_SIZE + 1] = "Courier         ";
  WORD symbolSet = QFM_SYMSET_DEFAULT;
  ULONG slot = 0;
  for (const WORD* i = registered; *i; ++i) {
    BYTE* block = nullptr;
    DWORD size = 0;
    if (!GetQFM(pdev, &block, &size, *i, xlName, &symbolSet)) return FALSE;
    NTFM* n = pntfmConvertQfmToNtm(pdev, block, size);
    QFMFree(block);
    if (!n || slot >= pdev->cRegistFonts) return FALSE;
    pdev->pNTFM[slot++] = n;
  }
  slot = 0;
  for (const WORD* i = all; *i; ++i) {
    BYTE* block = nullptr;
    DWORD size = 0;
    if (!GetQFM(pdev, &block, &size, *i, xlName, &symbolSet)) return FALSE;
    DEVFONTINFO* info = GetDevfontInfo(pdev, block, size, xlName, symbolSet);
    QFMFree(block);
    if (!info || slot >= pdev->cDevFonts) return FALSE;
    pdev->pDevFontInfo[slot++] = info;
  }
  return TRUE;
}

INT EnablePDEVDeviceFonts(PDEV* pdev) {
  if (!pdev) return 0;
  pdev->cRegistFonts = 0;
  ULONG records = 0;
  if (!GetQFMnum(pdev, &records)) return 0;
  const SIZE_T listBytes = (records + 1) * sizeof(WORD);
  auto* registered = (WORD*)HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, listBytes);
  auto* all = (WORD*)HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, listBytes);
  bool ok = registered && all;
  ULONG registeredCount = 0, count = 0;
  ok = ok && GetRegistQFMnumWithin(pdev, registered, &registeredCount, all, &count, records) == 1 &&
       count <= records && registeredCount <= count;
  if (ok) {
    pdev->cRegistFonts = registeredCount;
    pdev->cDevFonts = count;
    pdev->pAllIndex = all;
    if (registeredCount) {
      pdev->pNTFM = (NTFM**)HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, registeredCount * sizeof(NTFM*));
      ok = pdev->pNTFM != nullptr;
    }
    if (ok) {
      pdev->pDevFontInfo =
          (DEVFONTINFO**)HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, (count + 1) * sizeof(void*));
      ok = pdev->pDevFontInfo && EnumQFM2NTFM_DEVFONTINFO(pdev, registered, all);
    }
  }
  if (registered) HeapFree(pdev->hHeap, 0, registered);
  if (!ok) {
    if (pdev->pNTFM) {
      for (ULONG i = 0; i < pdev->cRegistFonts; ++i)
        if (pdev->pNTFM[i]) HeapFree(pdev->hHeap, 0, pdev->pNTFM[i]);
      HeapFree(pdev->hHeap, 0, pdev->pNTFM);
    }
    if (pdev->pDevFontInfo) {
      for (ULONG i = 0; i < pdev->cDevFonts; ++i)
        if (pdev->pDevFontInfo[i]) HeapFree(pdev->hHeap, 0, pdev->pDevFontInfo[i]);
      HeapFree(pdev->hHeap, 0, pdev->pDevFontInfo);
    }
    if (all) HeapFree(pdev->hHeap, 0, all);
    pdev->pNTFM = nullptr;
    pdev->pDevFontInfo = nullptr;
    pdev->pAllIndex = nullptr;
    pdev->cRegistFonts = 0;
    pdev->cDevFonts = 0;
    return 0;
  }
  return 1;
}

FD_GLYPHSET* GetYNLGlyphSet(PDEV* pdev, ULONG face) {
  NTFM* n = pdev ? faceNtfm(pdev, face) : nullptr;
  if (!n) return nullptr;
  if (ntfm_Ifi(n)->jWinCharSet != 128) {
    // Made at the driver's start, or here in the kernel build (again after
    // its last PDEV gave it up).
    if (!g_defaultGlyphSet) g_defaultGlyphSet = EngComputeGlyphSet(0, 0, 256);
    return g_defaultGlyphSet;
  }
  if (!g_resourceGlyphSet) g_resourceGlyphSet = loadResourceGlyphSet();
  return g_resourceGlyphSet;
}

INT FontID2FontIndex(PDEV* pdev, DWORD fontId) {
  if (!pdev) return -1;
  for (ULONG i = 1; i <= pdev->cDevFonts; ++i) {
    BYTE* block = nullptr;
    DWORD size = 0;
    if (!GetQFM(pdev, &block, &size, (WORD)i, nullptr, nullptr)) return 0;
    const DWORD id = qfm_FontID(QfmBlock{block, size});
    QFMFree(block);
    if (id == fontId) return (INT)(i - 1);
  }
  return -1;
}

LONG iHipot(LONG a, LONG b) {
  const int64_t x = a < 0 ? -(int64_t)a : a, y = b < 0 ? -(int64_t)b : b;
  if (x == 0) return (LONG)y;
  if (y == 0) return (LONG)x;
  const int64_t want = x * x + y * y;
  int64_t lo = x > y ? x : y, hi = x + y;  // hi * hi >= want always
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (mid * mid >= want)
      hi = mid;
    else
      lo = mid + 1;
  }
  return (LONG)lo;
}

// ---- the engine's queries ------------------------------------------------------------------

PIFIMETRICS DDI_DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  PDEV* pdev = pdevOf(dhpdev);
  if (!pdev_Check(pdev)) return nullptr;
  if (pid) *pid = 0;
  NTFM* n = faceNtfm(pdev, iFace);
  if (!n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return ntfm_Ifi(n);
}

PVOID DDI_DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  PDEV* pdev = pdevOf(dhpdev);
  if (!pdev_Check(pdev)) return nullptr;
  if (pid) *pid = 0;
  NTFM* n = faceNtfm(pdev, iFace);
  if (!n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (iMode == QFT_KERNPAIRS) return n->kernCount ? ntfm_Kern(n) : nullptr;
  if (iMode == QFT_GLYPHSET) {
    EnterCriticalSection(&hGlyphSetSemaphore);
    FD_GLYPHSET* gs = GetYNLGlyphSet(pdev, iFace);
    LeaveCriticalSection(&hGlyphSetSemaphore);
    return gs;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

namespace {

// The width of a glyph in 1/1000 em: the width reader's, else the average.
LONG glyphWidth(NTFM* n, HGLYPH hg) {
  if (n->readerOk) {
    const int w = qfm_getCharWidth(&n->reader, (WORD)(hg & 0xFFFF));
    if (w != -1) return w;
  }
  return ntfm_Ifi(n)->fwdAveCharWidth;
}

bool apply(XFORMOBJ* pxo, ULONG mode, LONG x, LONG y, POINTL* out) {
  POINTL in{x, y};
  *out = POINTL{0, 0};
  return XFORMOBJ_bApplyXform(pxo, mode, 1, &in, out) != FALSE;
}

LONG scaled(LONG length, LONG w) { return round16((LONG)(((int64_t)length * w) >> 12)); }

}  // namespace

BOOL DDI_DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                               ULONG cGlyphs) {
  PDEV* pdev = pdevOf(dhpdev);
  if (!pdev_Check(pdev)) return FALSE;
  if (iMode > QAW_GETEASYWIDTHS || !pfo || !phg || !pvWidths) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (cGlyphs == 0) return TRUE;
  NTFM* n = faceNtfm(pdev, pfo->iFace);
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  POINTL v{};
  if (!n || !pxo || !apply(pxo, XF_LTOFX, 4096, 0, &v)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONG length = iHipot(v.x, v.y);
  auto* widths = (USHORT*)pvWidths;
  for (ULONG i = 0; i < cGlyphs; ++i) widths[i] = (USHORT)scaled(length, glyphWidth(n, phg[i]));
  return TRUE;
}

LONG DDI_DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                          ULONG cjSize) {
  if (!pfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  PDEV* pdev = pdevOf(dhpdev);
  if (!pdev_Check(pdev)) return (LONG)0xFFFFFFFF;
  if (!pdev->pNTFM) return (LONG)0xFFFFFFFF;
  NTFM* n = faceNtfm(pdev, pfo->iFace);
  if (!n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return (LONG)0xFFFFFFFF;
  }
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  if (!pxo) return (LONG)0xFFFFFFFF;
  const IFIMETRICS* ifi = ntfm_Ifi(n);
  POINTL p{};
  if (iMode == QFD_GLYPHANDBITMAP) {
    if (!pgd) return 0;
    const LONG w = glyphWidth(n, hg);
    *pgd = GLYPHDATA{};
    apply(pxo, XF_LTOFX, 0, ifi->rclFontBox.top, &p);
    LONG top = round16(iHipot(p.x, p.y));
    apply(pxo, XF_LTOFX, 0, ifi->rclFontBox.bottom, &p);
    LONG bottom = round16(iHipot(p.x, p.y));
    pgd->fxInkTop = ifi->rclFontBox.top < 0 ? -top : top;
    pgd->fxInkBottom = ifi->rclFontBox.bottom < 0 ? -bottom : bottom;
    apply(pxo, XF_LTOFX, 4096, 0, &p);
    const LONG length = iHipot(p.x, p.y);
    pgd->fxD = pgd->fxAB = scaled(length, w);
    pgd->fxA = 0;
    pgd->ptqD.x = (int64_t)scaled(p.x, w) << 32;
    pgd->ptqD.y = (int64_t)scaled(p.y, w) << 32;
    pgd->hg = hg;
    return 0;
  }
  if (iMode != QFD_MAXEXTENTS) return (LONG)0xFFFFFFFF;
  if (!pv) return (LONG)sizeof(FD_DEVICEMETRICS);
  if (cjSize < sizeof(FD_DEVICEMETRICS)) return (LONG)0xFFFFFFFF;
  FD_DEVICEMETRICS dm{};
  dm.flRealizedType = 0;
  apply(pxo, XF_LTOL, 1000, 0, &p);
  LONG len = iHipot(p.x, p.y);
  if (len) dm.pteBase = POINTE{(FLOATL)p.x / (FLOATL)len, (FLOATL)p.y / (FLOATL)len};
  apply(pxo, XF_LTOL, 0, -1000, &p);
  len = iHipot(p.x, p.y);
  if (len) dm.pteSide = POINTE{(FLOATL)p.x / (FLOATL)len, (FLOATL)p.y / (FLOATL)len};
  apply(pxo, XF_LTOFX, 0, -1000, &p);
  LONG em = iHipot(p.x, p.y) >> 4;
  if (em < 0) em = -em;
  LONG yRes = (SHORT)DDMS_GetWord(pdev, kYResolution);
  if (yRes <= 0) yRes = (SHORT)DDMS_GetWord(pdev, kResolution);
  if (yRes <= 0) yRes = 600;
  // Rounded, not cut: 12.96 points are 13 and take 13 points' leading.
  const LONG points = EngMulDiv(em, 72, yRes);
  LONG leadingPoints;
  if (ifi->jWinPitchAndFamily & 0x10)
    leadingPoints = 2;
  else if (ifi->jWinPitchAndFamily & 0x20)
    leadingPoints = points <= 12 ? 2 : points < 14 ? 3 : 4;
  else
    leadingPoints = points * 196 / 1000;
  LONG internal = (ifi->rclFontBox.top - 1000 - ifi->rclFontBox.bottom) * em / 1000;
  if (internal < 0) internal = 0;
  const bool fixed = (ifi->jWinPitchAndFamily & 3) == 1;
  const bool noLeading = fixed || (ifi->flInfo & 0x10000000);
  LONG ext = (leadingPoints * yRes / 72 - internal) * 16;
  dm.lNonLinearExtLeading = noLeading || ext < 0 ? 0 : ext;
  dm.lNonLinearIntLeading = noLeading ? 0 : 16 * internal;
  apply(pxo, XF_LTOL, ifi->fwdMaxCharInc, 0, &p);
  dm.cxMax = (ULONG)iHipot(p.x, p.y);
  dm.lD = (ifi->flInfo & 0x1000) ? (LONG)dm.cxMax : 0;
  apply(pxo, XF_LTOFX, 0, ifi->rclFontBox.top, &p);
  dm.fxMaxAscender = round16(iHipot(p.x, p.y));
  LONG descent = ifi->rclFontBox.bottom < 0 ? -ifi->rclFontBox.bottom : ifi->rclFontBox.bottom;
  if (fixed && !(ifi->flInfo & 0x10000000)) {
    descent = descent + 1000 - ifi->rclFontBox.top + ifi->rclFontBox.bottom;
    if (descent < 0) descent = 0;
  }
  apply(pxo, XF_LTOFX, 0, descent, &p);
  dm.fxMaxDescender = round16(iHipot(p.x, p.y));
  apply(pxo, XF_LTOL, 0, -ifi->fwdUnderscorePosition, &dm.ptlUnderline1);
  apply(pxo, XF_LTOL, 0, -ifi->fwdStrikeoutPosition, &dm.ptlStrikeOut);
  apply(pxo, XF_LTOL, 0, ifi->fwdUnderscoreSize, &dm.ptlULThickness);
  dm.ptlSOThickness = dm.ptlULThickness;
  memcpy(pv, &dm, sizeof dm);
  return (LONG)sizeof(FD_DEVICEMETRICS);
}
