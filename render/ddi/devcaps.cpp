// What the driver tells the engine about the device: GDIINFO (page
// geometry, resolution, colour depth, text and halftone capabilities) and
// DEVINFO (graphics capabilities, default fonts, dither format, palette).
#include <algorithm>
#include <cstring>

#include "dddquery/ddd_query.h"
#include "font/qfm.h"
#include "forms/forms.h"
#include "pdev.h"
#include "services.h"

namespace {

constexpr WORD kOrientation = 7, kPaperSize = 8, kScale = 11, kColor = 15, kResolution = 20;
constexpr WORD kColorMode = 270, kFullSheet = 383, kDefaultFont = 384, kDefaultFontSize = 385;
constexpr WORD kAppMarginMode = 387, kTrueColour = 464, kJournal = 1333;

// PS real to dmm, rounded.
LONG psToDmmRounded(LONG ps) { return (LONG)(((int64_t)PSRealToMicron((DWORD)ps) + 50) / 100); }

// The default colour information: CIE chromaticities of the primaries and
// white, gammas and dye mixes, in 1/10000.
const COLORINFO kDefaultColorInfo = {{6380, 3350, 0},
                                     {2345, 6075, 0},
                                     {1410, 932, 0},
                                     {2000, 2450, 0},
                                     {5210, 2100, 0},
                                     {4750, 5100, 0},
                                     {3127, 3290, 0},
                                     12500,
                                     12500,
                                     12500,
                                     585,
                                     120,
                                     0,
                                     0,
                                     0,
                                     10000};

struct Area {
  LONG W, H, PW, PH, L, T;
};

BOOL printableArea(PDEV* pdev, const AppMarginInfo* app, Area* a) {
  const PrinterForm& f = pdev->docForm;
  DddPaper* paper = form_Paper(&f);
  if (!paper) {
    a->W = psToDmmRounded(f.imageableRight - f.imageableLeft);
    a->H = psToDmmRounded(f.imageableBottom - f.imageableTop);
    a->PW = psToDmmRounded(f.width);
    a->PH = psToDmmRounded(f.height);
    a->L = (a->PW - a->W) / 2;
    a->T = (a->PH - a->H) / 2;
  } else {
    DddPOINT* first = nullptr;
    DddPOINT* second = nullptr;
    DddPOINT* lower = ddd_GetImageableSizeLower(paper);
    DddPOINT* upper = ddd_GetImageableSizeUpper(paper);
    SHORT size[6] = {};
    if (ddd_GetMarginDefault(paper, &first, &second) != DDD_SUCCESS || !first || !second || !lower ||
        !upper || form_GetPaperSize(pdev->hPrinter, f.name, 0, size) != FORM_RESULT_FOUND)
      return 0;
    LONG PW = (WORD)size[0], PH = (WORD)size[1];
    WORD W = (WORD)(PW - first->x - second->x), H = (WORD)(PH - first->y - second->y);
    W = std::min<WORD>(W, upper->x);
    H = std::min<WORD>(H, upper->y);
    W = std::max<WORD>(W, lower->x);
    H = std::max<WORD>(H, lower->y);
    if (f.landscape) {
      std::swap(W, H);
      std::swap(PW, PH);
      a->L = first->y;
      a->T = first->x;
    } else {
      a->L = first->x;
      a->T = second->y;
    }
    a->W = W, a->H = H, a->PW = PW, a->PH = PH;
  }
  if (DDMS_GetWord(pdev, kFullSheet) == 1) {
    a->L = a->T = 0;
    a->W = a->PW;
    a->H = a->PH;
  }
  if (app && DDMS_GetWord(pdev, kAppMarginMode) == 1 && app->wPaperID == DDMS_GetWord(pdev, kPaperSize)) {
    if (DDMS_GetWord(pdev, kOrientation) == 1) {
      a->L = app->wLeft;
      a->T = app->wTop;
      a->W = a->PW - app->wRight - app->wLeft;
      a->H = a->PH - app->wBottom - app->wTop;
    } else {
      a->L = app->wBottom;
      a->T = app->wLeft;
      a->W = a->PW - app->wTop - app->wBottom;
      a->H = a->PH - app->wRight - app->wLeft;
    }
  }
  return 1;
}

}  // namespace

BOOL FillPsDevCaps(PDEV* pdev, const AppMarginInfo* appMargins, ULONG cjCaps, ULONG* devCaps) {
  if (!pdev || !devCaps) return 0;
  Area a{};
  if (!printableArea(pdev, appMargins, &a)) return 0;
  const LONG res = (SHORT)DDMS_GetWord(pdev, kResolution);
  const LONG scale = (SHORT)DDMS_GetWord(pdev, kScale);
  const bool colour = (SHORT)DDMS_GetWord(pdev, kColor) == 2;
  auto px = [&](LONG dmm) { return w40c_Round(dmm, res, 254); };

  GDIINFO gi{};
  gi.ulVersion = 0x400;
  gi.ulTechnology = DT_RASPRINTER;
  gi.ulHorzSize = (ULONG)w40c_Round(a.W, 10, scale);
  gi.ulVertSize = (ULONG)w40c_Round(a.H, 10, scale);
  gi.ulHorzRes = (ULONG)px(a.W);
  gi.ulVertRes = (ULONG)px(a.H);
  gi.cBitsPixel = colour ? 24 : 1;
  gi.cPlanes = 1;
  gi.ulNumColors = colour ? ((BYTE)DDMS_GetWord(pdev, kTrueColour) == 1 ? 0xFFFFFF : 16) : 2;
  gi.flRaster = 0;
  gi.ulLogPixelsX = gi.ulLogPixelsY = (ULONG)pdev->lLogicalResolution;
  gi.flTextCaps = 0x19F7;
  gi.ulAspectX = gi.ulAspectY = (ULONG)res;
  gi.ulAspectXY = (ULONG)((uint32_t)res * 1414u / 1000u);
  gi.xStyleStep = gi.yStyleStep = 1;
  gi.denStyleStep = res / 25;
  gi.ptlPhysOffset = POINTL{px(a.L), px(a.T)};
  gi.szlPhysSize = SIZEL{px(a.PW), px(a.PH)};
  gi.ciDevice = kDefaultColorInfo;
  gi.ulHTPatternSize = PickDefaultHTPatSize((ULONG)res, (ULONG)res, 0);
  gi.ulHTOutputFormat = colour && DDMS_GetWord(pdev, kColorMode) != 1 ? HT_FORMAT_4BPP : HT_FORMAT_1BPP;
  gi.flHTFlags = HT_FLAG_HAS_BLACK_DYE;

  jobCtrl_privateEscape_init(&pdev->job);
  memcpy(devCaps, &gi, std::min<size_t>(cjCaps, sizeof gi));
  return 1;
}

BOOL FillPsDevInfo(PDEV* pdev, ULONG cjDevInfo, DEVINFO* devInfo) {
  if (!pdev || !devInfo) return 0;
  DEVINFO di{};
  di.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                      GCAPS_HALFTONE | GCAPS_OPAQUERECT;
  static_assert((GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                 GCAPS_HALFTONE | GCAPS_OPAQUERECT) == 0x11F);
  if (DDMS_GetBool(pdev, kJournal) == 0) di.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  if (pdev->cDevFonts) {
    const INT index = FontID2FontIndex(pdev, DDMS_GetWord(pdev, kDefaultFont));
    if (index < 0) return 0;
    LOGFONTW& lf = di.lfDefaultFont;
    // Face name, character set and pitch of the default font come with its
    // device-font record.
    if (pdev->pDevFontInfo && (ULONG)index < pdev->cDevFonts && pdev->pDevFontInfo[index]) {
      const DEVFONTINFO* font = pdev->pDevFontInfo[index];
      memcpy(lf.lfFaceName, font->faceName, sizeof lf.lfFaceName - sizeof(WCHAR));
      lf.lfCharSet = font->charSet;
      lf.lfPitchAndFamily = font->pitchAndFamily;
    }
    lf.lfHeight =
        -((LONG)DDMS_GetWord(pdev, kDefaultFontSize) * (SHORT)DDMS_GetWord(pdev, kResolution) / 720);
    lf.lfWeight = 400;
    di.lfAnsiVarFont = lf;
    di.lfAnsiFixFont = lf;
    const char16_t helvetica[] = u"Helvetica", courier[] = u"Courier";
    memcpy(di.lfAnsiVarFont.lfFaceName, helvetica, sizeof helvetica);
    di.lfAnsiVarFont.lfCharSet = 0;
    di.lfAnsiVarFont.lfPitchAndFamily = 0x22;
    memcpy(di.lfAnsiFixFont.lfFaceName, courier, sizeof courier);
    di.lfAnsiFixFont.lfCharSet = 0;
    di.lfAnsiFixFont.lfPitchAndFamily = 0x31;
  }
  di.cFonts = pdev->cRegistFonts;
  di.iDitherFormat = BMF_24BPP;
  if (pdev->hDefaultPalette) EngDeletePalette(pdev->hDefaultPalette);
  pdev->hDefaultPalette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (!pdev->hDefaultPalette) return 0;
  di.hpalDefault = plat_HandleToDword(pdev->hDefaultPalette);
  di.flGraphicsCaps2 = 0;
  memcpy(devInfo, &di, std::min<size_t>(cjDevInfo, sizeof di));
  return 1;
}
