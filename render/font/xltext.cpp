// Text output. See xltext.h.
#include "xltext.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "ddi/graph.h"
#include "ddi/pdev.h"
#include "ddi/services.h"
#include "devfont.h"
#include "fontsel.h"
#include "job/job_ctrl.h"
#include "xl_ops.h"
#include "xlfont_cache.h"

namespace {

// Settings the text code reads.
constexpr WORD kTTOption = 17;
constexpr WORD kSubstMode = 292;
constexpr WORD kTTAsBitmap = 1335;

constexpr FLOAT kItalicShear = 0.3162f;
constexpr FLOAT kBoldValue = 0.015f;

XlWriter* writerOf(PDEV* pdev) { return Graph_Writer(pdev); }

bool isTrueType(FONTOBJ* pfo) { return (pfo->flFontType & TRUETYPE_FONTTYPE) != 0; }

// The download kind of a font: outlines for a TrueType font unless bitmaps
// are preferred.
int downloadKind(PDEV* pdev, FONTOBJ* pfo) {
  return isTrueType(pfo) && !DDMS_GetBool(pdev, kTTAsBitmap) ? XLTEXT_KIND_OUTLINE : XLTEXT_KIND_BITMAP;
}

const WCHAR* faceOf(const IFIMETRICS* ifi) { return ifi ? ifi_Text(ifi, ifi->dpwszFaceName) : nullptr; }

bool verticalFace(const IFIMETRICS* ifi) {
  const WCHAR* face = faceOf(ifi);
  return face && face[0] == u'@';
}

DWORD floatBits(FLOAT f) {
  DWORD d;
  memcpy(&d, &f, sizeof d);
  return d;
}

// The face in the ANSI code page in at most `limit` bytes, cut at a
// character boundary.
size_t faceBytes(const WCHAR* face, char* out, size_t limit) {
  if (!face || !*face) return 0;
  char buf[XLFONT_NAME_MAX + 1] = {};
  ULONG written = 0;
  EngUnicodeToMultiByteN(buf, XLFONT_NAME_MAX, &written, face, (ULONG)(lstrlenW(face) * sizeof(WCHAR)));
  size_t keep = 0;
  for (size_t i = 0; i < written;) {
    const size_t n = IsDBCSLeadByte((BYTE)buf[i]) && i + 1 < written ? 2 : 1;
    if (i + n > limit) break;
    i += n;
    keep = i;
  }
  memcpy(out, buf, keep);
  out[keep] = 0;
  return keep;
}

// Draws one rectangle list entry with the current colour.
int drawRect(XlWriter* w, RECTL r) {
  Graph_vWinRect2DevRectLONG(&r);
  return xl_rectangle(w, r.left, r.top, r.right, r.bottom);
}

// Colour, no pen and fill mode 1 for the rectangles of a text call.
BOOL rectColour(PDEV* pdev, BRUSHOBJ* pbo, POINTL* origin, MIX mix) {
  if (!xltext_SetRectColour(pdev, pbo, origin, mix)) return FALSE;
  return xl_setfillmode(writerOf(pdev), 1) == 0;
}

}  // namespace

int xltext_SetXLFontName(PDEV* pdev, FONTOBJ* pfo, STROBJ*, int kind, WORD index, IFIMETRICS* ifi,
                         XlFontGS* gs) {
  memset(gs->fontName, 0, sizeof gs->fontName);
  if (kind == XLTEXT_KIND_DEVICE) {
    const DEVFONTINFO* info = pdev->pDevFontInfo[index];
    memcpy(gs->fontName, info->xlName, QFM_XLNAME_SIZE);
    gs->symbolSet = info->symbolSet;
    return 0;
  }
  char suffix[40];
  if (kind == XLTEXT_KIND_OUTLINE) {
    gs->symbolSet = XLTEXT_SYMSET_TRUETYPE;
    snprintf(suffix, sizeof suffix, ":OL%s%s", (ifi->fsSelection & FM_SEL_BOLD) ? ":B" : "",
             (ifi->fsSelection & FM_SEL_ITALIC) ? ":I" : "");
  } else {
    gs->symbolSet = XLTEXT_SYMSET_BITMAP;
    snprintf(suffix, sizeof suffix, ":%08X:%04X:%08X:BM%s%s", (unsigned)floatBits(gs->charSize),
             (unsigned)(WORD)gs->angle, (unsigned)floatBits(gs->scaleX),
             (pfo->flFontType & FO_SIM_BOLD) ? ":B" : "", (pfo->flFontType & FO_SIM_ITALIC) ? ":I" : "");
    gs->angle = 0;
    gs->scaleX = 1.0f;
  }
  // The whole name, suffix included, fits the font cache's names.
  const size_t n = faceBytes(faceOf(ifi), gs->fontName, XLFONT_NAME_MAX - strlen(suffix));
  memcpy(gs->fontName + n, suffix, strlen(suffix) + 1);
  return 0;
}

// ---- choosing the font ----------------------------------------------------------------------------

int xltext_SubstituteIFace(PDEV* pdev, FONTOBJ* pfo, WORD* index) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (!ifi) return -1;
  *index = XLTEXT_NO_DEVFONT;
  if (!pdev->pDevFontInfo || !pdev->cDevFonts || !isTrueType(pfo)) return 0;
  const WCHAR* face = faceOf(ifi);
  const WORD option = DDMS_GetWord(pdev, kTTOption);
  const BYTE mode = (BYTE)DDMS_GetWord(pdev, kSubstMode);
  if (option != 3 || (mode != 0 && mode != 2)) return 1;
  ULONG found = 0;
  INT r = common_selectSubstFont(&pdev->pTTSubstTable, pfo, face, pdev->hPrinter, pdev->hEngDevice,
                                 pdev->cDevFonts, pdev->pDevFontInfo, &found);
  if (r == FONTSEL_NOTFOUND && mode == 0)
    r = common_selectDevFont(&pdev->pTTSubstTable, pfo, face, pdev->hPrinter, pdev->hEngDevice,
                             pdev->cDevFonts, pdev->pDevFontInfo, &found);
  else if (r == FONTSEL_NOTFOUND)
    return 0;
  if (r != FONTSEL_FOUND) return -1;
  *index = (WORD)found;
  return 0;
}

int xltext_SelectFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, int* kind, WORD* index) {
  *kind = XLTEXT_KIND_OUTLINE;
  *index = XLTEXT_NO_DEVFONT;
  if (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) {
    *kind = downloadKind(pdev, pfo);
    return 0;
  }
  if (pfo->flFontType & DEVICE_FONTTYPE) {
    if (pfo->iFace < 1 || pfo->iFace > pdev->cRegistFonts || !pdev->pNTFM) return -1;
    const DWORD id = pdev->pNTFM[pfo->iFace - 1]->fontId;
    for (ULONG i = 0; i < pdev->cDevFonts; ++i) {
      if (pdev->pDevFontInfo[i] && pdev->pDevFontInfo[i]->fontId == id) {
        *index = (WORD)i;
        *kind = XLTEXT_KIND_DEVICE;
        return 0;
      }
    }
    return -1;
  }
  if (DDMS_GetWord(pdev, kTTOption) == 3) {
    if (xltext_SubstituteIFace(pdev, pfo, index) != 0) return -1;
    if (*index != XLTEXT_NO_DEVFONT) {
      *kind = XLTEXT_KIND_DEVICE;
      return 0;
    }
  }
  *kind = downloadKind(pdev, pfo);
  return 0;
}

int xltext_ChangeUnicode(PDEV* pdev, FONTOBJ* pfo, ULONG count, int* kind, WORD* text, WORD index) {
  if (*kind != XLTEXT_KIND_DEVICE || index >= pdev->cDevFonts) return 0;
  const DEVFONTINFO* info = pdev->pDevFontInfo[index];
  for (ULONG i = 0; i < count; ++i) {
    if (info->charSet == 128) {
      if (text[i] == 0x00A0) text[i] = 0x0020;
      if (text[i] == 0x00A5) text[i] = 0x005C;
    } else if (info->charSet == 2 && text[i] >= 0xF000 && text[i] <= 0xF0FF) {
      // The private-use symbol codes move up one page (U+F041 to U+F141);
      // a raise by 0x1000 would wrap them into the Latin codes.
      text[i] = (WORD)(text[i] + 0x100);
    }
  }
  if (pfo->flFontType & DEVICE_FONTTYPE) return 0;
  // A substituted TrueType font: every character must have an ANSI form and
  // a width in the device font, else the string is downloaded.
  char xlName[QFM_XLNAME_SIZE + 1] = "Courier         ";
  WORD symbolSet = QFM_SYMSET_DEFAULT;
  BYTE* block = nullptr;
  DWORD size = 0;
  if (!GetQFM(pdev, &block, &size, (WORD)(index + 1), xlName, &symbolSet)) return 0;
  NTFM* ntfm = pntfmConvertQfmToNtm(pdev, block, size);
  if (ntfm) {
    const UINT acp = GetACP();
    for (ULONG i = 0; i < count; ++i) {
      const WCHAR c = text[i];
      char bytes[2] = {};
      const int n = WideCharToMultiByte(acp, 0, &c, 1, bytes, 2, nullptr, nullptr);
      if (n <= 0 || (n == 1 && bytes[0] == '?' && c != u'?')) {
        *kind = downloadKind(pdev, pfo);
        continue;
      }
      const WORD code = n == 1 ? (BYTE)bytes[0] : (WORD)((BYTE)bytes[0] * 256 + (BYTE)bytes[1]);
      const int w = qfm_getCharWidth(&ntfm->reader, code);
      if (w == 0 || w == -1) {
        *kind = downloadKind(pdev, pfo);
        break;
      }
    }
    HeapFree(pdev->hHeap, 0, ntfm);
  }
  QFMFree(block);
  return 0;
}

int xltext_CreateFontGS(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, int* kind, WORD index, XlFontGS* gs,
                        TableInfo* ti) {
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  if (!ifi || !pxo) return -1;
  *gs = XlFontGS{};
  if (xltext_FontMatrix(pxo, ifi, gs) != 0) return -1;
  const bool vertical = verticalFace(ifi);
  if (*kind == XLTEXT_KIND_OUTLINE &&
      (vertical || xltext_OutlineTables(pdev, pfo, pstro, faceOf(ifi), ti) != 0))
    *kind = XLTEXT_KIND_BITMAP;
  xltext_SetXLFontName(pdev, pfo, pstro, *kind, index, ifi, gs);
  gs->charSubMode = gs->writingMode = vertical ? 1 : 0;
  if (*kind == XLTEXT_KIND_BITMAP) {
    gs->shearX = gs->shearY = 0.0f;
    gs->boldValue = 0.0f;
  } else {
    if (pfo->flFontType & FO_SIM_ITALIC) gs->shearX += kItalicShear;
    gs->boldValue = (pfo->flFontType & FO_SIM_BOLD) ? kBoldValue : 0.0f;
  }
  return 0;
}

// ---- writing ----------------------------------------------------------------------------------------

int xltext_CreateXLText(PDEV*, ULONG count, const WCHAR* text, WORD* buffer) {
  memcpy(buffer, text, count * sizeof(WORD));
  return 0;
}

int xltext_Show(PDEV* pdev, FONTOBJ*, STROBJ* pstro, ULONG count, GLYPHPOS* pgp, WORD* codes, XlFontGS* gs,
                const WCHAR*) {
  XlWriter* w = writerOf(pdev);
  if (!w || count == 0) return -1;
  std::vector<int16_t> xs, ys;
  try {
    if (count == 1) {
      xs.assign(1, 0);
    } else if (pstro->ulCharInc) {
      const int16_t step =
          (int16_t)((pstro->flAccel & SO_REVERSED) ? -(LONG)pstro->ulCharInc : (LONG)pstro->ulCharInc);
      std::vector<int16_t>& v = (pstro->flAccel & SO_HORIZONTAL) ? xs : ys;
      v.assign(count, step);
      v[count - 1] = 0;
    } else {
      bool sameX = true, sameY = true;
      for (ULONG i = 1; i < count; ++i) {
        sameX = sameX && pgp[i].ptl.x == pgp[0].ptl.x;
        sameY = sameY && pgp[i].ptl.y == pgp[0].ptl.y;
      }
      if (!sameX) {
        xs.assign(count, 0);
        for (ULONG i = 0; i + 1 < count; ++i) xs[i] = (int16_t)(pgp[i + 1].ptl.x - pgp[i].ptl.x);
      }
      if (sameX || !sameY) {
        ys.assign(count, 0);
        for (ULONG i = 0; i + 1 < count; ++i) ys[i] = (int16_t)(pgp[i + 1].ptl.y - pgp[i].ptl.y);
      }
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Glyphs that could not be sent are left out: the cursor starts at the
  // first glyph drawn, and each advance reaches the next glyph drawn.
  LONG startX = pgp[0].ptl.x, startY = pgp[0].ptl.y;
  ULONG drawn = 0;
  bool leading = true;
  for (ULONG i = 0; i < count; ++i) {
    if (codes[i] == XLTEXT_NO_CODE) {
      if (leading) {
        startX += xs.empty() ? 0 : xs[i];
        startY += ys.empty() ? 0 : ys[i];
      } else {
        if (!xs.empty()) xs[drawn - 1] = (int16_t)(xs[drawn - 1] + xs[i]);
        if (!ys.empty()) ys[drawn - 1] = (int16_t)(ys[drawn - 1] + ys[i]);
      }
      continue;
    }
    leading = false;
    codes[drawn] = codes[i];
    if (!xs.empty()) xs[drawn] = xs[i];
    if (!ys.empty()) ys[drawn] = ys[i];
    ++drawn;
  }
  if (drawn == 0) return 0;
  if (drawn < count) {
    if (!xs.empty()) xs[drawn - 1] = 0;
    if (!ys.empty()) ys[drawn - 1] = 0;
  }
  const BYTE subMode = gs->charSubMode;
  const bool ok =
      xl_SetCharBoldValue(w, gs->boldValue) == 0 && xl_SetCharShear(w, gs->shearX, gs->shearY) == 0 &&
      xl_SetCharScale(w, gs->scaleX, gs->scaleY) == 0 && xl_SetCharSubMode(w, 1, &subMode) == 0 &&
      xl_SetCharAttributes(w, gs->writingMode) == 0 &&
      xl_SetFont(w, (uint32_t)strlen(gs->fontName), gs->fontName, gs->charSize, gs->symbolSet) == 0 &&
      xl_setcursor(w, startX, startY) == 0 && xl_SetCharAngle(w, gs->angle) == 0 &&
      xl_Text(w, drawn, codes, xs.empty() ? nullptr : xs.data(), ys.empty() ? nullptr : ys.data()) == 0;
  return ok ? 0 : -1;
}

int xltext_SetStringColor(PDEV* pdev, BRUSHOBJ* pbo, int kind, MIX mix, int pass) {
  XlWriter* w = writerOf(pdev);
  if (!w || !pbo) return 0;
  if (xl_setrop(w, (int32_t)(MixToRop4(mix) & 0xFF)) != 0) return 0;
  const ULONG solid = pbo->iSolidColor == 0xFFFFFFFF ? 0 : pbo->iSolidColor;
  const BYTE colour[3] = {(BYTE)solid, (BYTE)(solid >> 8), (BYTE)(solid >> 16)};
  JobState* job = &pdev->job;
  const bool stamp = jobCtrl_isStampDrawMode(job) != 0;
  if (stamp && !xltext_StampColourAllowed(pdev, colour)) return 0;
  xl_setpainttxmode(w, 0);
  xl_setsourcetxmode(w, 0);
  if (stamp && jobCtrl_isStampTransparency(job))
    XlSetTransparentStampPattern(pdev, kind, colour, pass);
  else
    XlSetSolidColor(pdev, colour, kind, 1);
  xl_setfillmode(w, 1);
  return 1;
}

int xltext_DrawGlyphs(PDEV* pdev, BRUSHOBJ* pbo, ULONG count, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro,
                      const WCHAR* text, MIX mix, int pass) {
  if (count == 0) return 1;
  if (!text || !pgp) return 0;
  if (!xltext_SetStringColor(pdev, pbo, GRAPH_KIND_BRUSH, mix, pass)) return 0;
  WORD* buffer = new (std::nothrow) WORD[count]();
  if (!buffer) return 0;
  int kind = XLTEXT_KIND_OUTLINE;
  WORD index = XLTEXT_NO_DEVFONT;
  XlFontGS gs{};
  TableInfo ti{};
  int result = 0;
  xltext_CreateXLText(pdev, count, text, buffer);
  if (xltext_SelectFont(pdev, pfo, pstro, &kind, &index) == 0 &&
      (kind != XLTEXT_KIND_DEVICE || xltext_ChangeUnicode(pdev, pfo, count, &kind, buffer, index) == 0) &&
      xltext_CreateFontGS(pdev, pfo, pstro, &kind, index, &gs, &ti) == 0) {
    bool ready = true;
    if (kind != XLTEXT_KIND_DEVICE) {
      for (ULONG i = 0; i < count; ++i) buffer[i] = (WORD)(pgp[i].hg & 0xFFFF);
      ready = xltext_MapGlyphs(pdev, pfo, pstro, kind, &ti, count, text, buffer) == 0 &&
              xltext_SendFontHeader(pdev, pfo, pstro, count, kind, &gs, &ti) == 0 &&
              xltext_SendChar(pdev, pfo, pstro, count, pgp, kind, &gs, &ti, buffer) == 0;
    }
    result = ready && xltext_Show(pdev, pfo, pstro, count, pgp, buffer, &gs, text) == 0 ? 1 : 0;
  }
  delete[] buffer;
  return result;
}

// ---- the DDI calls -------------------------------------------------------------------------------------

ULONG DDI_DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

BOOL DDI_DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  if (!pso || !pstro || !pfo || !pboFore) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PDEV* pdev = (PDEV*)pso->dhpdev;
  if (!pdev_Check(pdev)) return FALSE;
  if (pdev->dwStateFlags & PDEVF_ERROR) return FALSE;
  JobState* job = &pdev->job;
  const int start = xltext_StartTextOut(pdev, pco);
  if (start != XLTEXT_START_DRAW) return start == XLTEXT_START_DONE;
  XlWriter* w = writerOf(pdev);
  if (!w) return FALSE;
  if (prclOpaque) {
    if (!rectColour(pdev, pboOpaque, pptlOrg, mix) || drawRect(w, *prclOpaque) != 0) return FALSE;
  }
  const bool twice = jobCtrl_isStampDrawMode(job) && jobCtrl_isStampTransparency(job);
  auto draw = [&](ULONG count, GLYPHPOS* pgp, const WCHAR* text) {
    if (!xltext_DrawGlyphs(pdev, pboFore, count, pgp, pfo, pstro, text, mix, 0)) return false;
    return !twice || xltext_DrawGlyphs(pdev, pboFore, count, pgp, pfo, pstro, text, mix, 1) != 0;
  };
  if (pstro->pgp) {
    if (!draw(pstro->cGlyphs, pstro->pgp, pstro->pwszOrg)) return FALSE;
  } else {
    STROBJ_vEnumStart(pstro);
    const WCHAR* text = pstro->pwszOrg;
    BOOL more;
    do {
      ULONG count = 0;
      GLYPHPOS* pgp = nullptr;
      more = STROBJ_bEnum(pstro, &count, &pgp);
      if (!draw(count, pgp, text)) return FALSE;
      if (text) text += count;
    } while (more);
  }
  if (prclExtra) {
    if (!rectColour(pdev, pboFore, pptlOrg, mix)) return FALSE;
    for (RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r)
      if (drawRect(w, *r) != 0) return FALSE;
  }
  return TRUE;
}
