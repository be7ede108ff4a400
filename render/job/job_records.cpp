// Derivation of the job records.
#include "job/job_records.h"

#include <cstring>
#include <utility>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "job/job_settings.h"
#include "settings/ddm_access.h"

using namespace jobset;

INT jobInfo_jobInfo_init(JobInfo* jobInfo) {
  if (!jobInfo) return -1;
  std::memset(jobInfo, 0, sizeof(*jobInfo));
  return 0;
}

INT jobInfo_layoutInfo_init(LayoutInfo* layoutInfo) {
  if (!layoutInfo) return -1;
  std::memset(layoutInfo, 0, sizeof(*layoutInfo));
  return 0;
}

INT _pageCtrl_init(PageCtrl* pageCtrl) {
  if (!pageCtrl) return -1;
  std::memset(pageCtrl, 0, sizeof(*pageCtrl));
  return 0;
}

namespace {

constexpr DWORD kPdlVersionLow = 0x02000000;
constexpr DWORD kPdlVersionHigh = 0x02010000;

bool validPagesPerSheet(LONG n) { return n == 1 || n == 2 || n == 4 || n == 8 || n == 16 || n == 32; }

// Windows version of the running system; 0.0 when it cannot be read.
void osVersion(SHORT* major, SHORT* minor) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (GetVersionExW(&info)) {
    *major = (SHORT)info.dwMajorVersion;
    *minor = (SHORT)info.dwMinorVersion;
  } else {
    *major = *minor = 0;
  }
}

}  // namespace

INT jobInfo_jobInfo_initAtJobStart(JobInfo* ji, DWORD pdlVersion, LPVOID dm, LPVOID pd, DWORD item26) {
  if (!ji || !dm) return -1;
  if (pdlVersion < kPdlVersionLow || pdlVersion > kPdlVersionHigh) return -1;
  ji->pdlVersion = pdlVersion;
  ji->reserved4 = 0;
  osVersion(&ji->osMajor, &ji->osMinor);

  // Colour.
  const LONG colour = plain(dm, pd, 270);
  const bool vague = plain(dm, pd, 1289) != 0;
  switch (colour) {
    case 0:
      ji->colorMode = 0;
      break;
    case 1:
      ji->colorMode = 1;
      break;
    case 2:
      ji->colorMode = 2;
      break;
    case 3:
      ji->colorMode = vague ? 0 : 2;
      break;
    default:
      return -1;
  }
  ji->vagueAutoColor = vague ? 1 : 0;
  ji->fewColorMode =
      (effective(dm, pd, 1295) == 1 && effective(dm, pd, 5153) == 1 && ji->colorMode == 0) ? 1 : 0;
  const DWORD few = (DWORD)plain(dm, pd, 5126);
  ji->fewColorLimit = ji->fewColorMode ? (SHORT)(few & 0xFF) : 0;
  const DWORD extra = (few >> 8) & 0xF;
  if (extra > 1) return -1;
  ji->fewColorExtra = extra;

  // Sides and pages per sheet.
  switch (plain(dm, pd, 16)) {
    case 1:
      ji->sidesPerSheet = 1;
      break;
    case 2:
    case 3:
      ji->sidesPerSheet = 2;
      break;
    default:
      return -1;
  }
  const LONG nup = plain(dm, pd, 295);
  if (!validPagesPerSheet(nup)) return -1;
  ji->pagesPerSheet = (WORD)nup;
  ji->skipBlankPages = plain(dm, pd, 1334) ? 1 : 0;
  ji->reserved40 = 0;

  // Poster and booklet.
  const LONG composition = plain(dm, pd, 321);
  if (composition < 0 || composition > 2) return -1;
  ji->poster = composition == 1 ? 1 : 0;
  ji->posterColumns = ji->posterRows = 0;
  ji->posterCropMarks = 0;
  if (ji->poster) {
    SHORT tiles = 0;
    switch (plain(dm, pd, 296)) {
      case 514:
        tiles = 2;
        break;
      case 771:
        tiles = 3;
        break;
      case 1028:
        tiles = 4;
        break;
      default:
        return -1;
    }
    ji->posterColumns = ji->posterRows = tiles;
    ji->posterCropMarks = plain(dm, pd, 1285) ? 1 : 0;
  }
  ji->booklet = composition == 2 ? 1 : 0;
  const LONG division = plain(dm, pd, 446);
  if (division < 0 || division > 2) return -1;
  ji->bookletDivision = (DWORD)division;
  ji->bookletSheetsPerSection = division == 1   ? (SHORT)plain(dm, pd, 5158)
                                : division == 2 ? (SHORT)plain(dm, pd, 323)
                                                : 0;
  ji->headerDeferred = ((item26 & 0x4000000) && division == 1 && plain(dm, pd, 465) == 2) ? 1 : 0;

  // Stamps.
  const bool stamp = !textEmpty(dm, pd, 297) && (!textEmpty(dm, pd, 299) || !textEmpty(dm, pd, 1857));
  const bool onSheet = plain(dm, pd, 1288) != 0;
  ji->sheetStamp = stamp && onSheet ? 1 : 0;
  ji->pageStamp = stamp && !onSheet ? 1 : 0;
  ji->stampOption = stamp ? (DWORD)plain(dm, pd, 1286) : 0;
  ji->stampTransparency = stamp ? (DWORD)plain(dm, pd, 1287) : 0;

  // Paper handling.
  const bool single = ji->pagesPerSheet == 1 && !ji->booklet;
  ji->outputFollowsInput = single && plain(dm, pd, 262) == 267 ? 1 : 0;
  ji->checkTrayEachPage = single ? 1 : 0;
  ji->refusePhysicalPage = 0;
  ji->fontCache = 0;
  ji->thinLineMode = plain(dm, pd, 1293) == 1 ? 1 : 0;
  ji->subpathMode = plain(dm, pd, 1294) == 1 ? 1 : 0;
  const LONG form = plain(dm, pd, 339);
  ji->formRegistration = form == 1 ? 1 : 0;
  ji->formUse = form != 0 && form != 1 ? 1 : 0;
  switch (effective(dm, pd, 332)) {
    case 0:
      ji->coverSheet = 0;
      break;
    case 1:
      ji->coverSheet = 1;
      break;
    case 2:
      ji->coverSheet = deviceSupports(dm, pd, 0x1020000) ? 2 : 0;
      break;
    default:
      return -1;
  }

  // Header and footer.
  ji->headerFooter = 0;
  for (int i = 0; i < 6; ++i) {
    const bool on = effective(dm, pd, (WORD)(1296 + i)) == 1;
    if (on) ji->headerFooter = 1;
    ji->headerFooterParts[i] = on ? (SHORT)plain(dm, pd, (WORD)(351 + i)) : (SHORT)-1;
  }
  ji->imageRotation = 1;
  ji->staplePosition = (SHORT)effective(dm, pd, 326);
  ji->punchPosition = (SHORT)effective(dm, pd, 344);
  ji->borderless = effective(dm, pd, 383) == 1 ? 1 : 0;
  ji->appMargins = effective(dm, pd, 387) == 1 ? 1 : 0;

  // Copies and page order.
  const SHORT copies = (SHORT)effective(dm, pd, 12);
  ji->copies = copies;
  const bool collate = effective(dm, pd, 18) == 1;
  ji->driverCopies = (copies != 1 && (item26 & 0x30000) == 0x30000 && effective(dm, pd, 4099) == 0 &&
                      effective(dm, pd, 8211) == 0 && deviceSupports(dm, pd, 0x1010903) && collate)
                         ? 1
                         : 0;
  ji->reverseOrder = effective(dm, pd, 1312) == 1 ? 1 : 0;
  ji->storeAllPages = ji->driverCopies || ji->reverseOrder ? 1 : 0;
  ji->coverTray = (SHORT)effective(dm, pd, 333);
  ji->orientationComment = effective(dm, pd, 5149) == 1 && !ji->formRegistration ? 1 : 0;
  ji->imageRotationOff = 0;
  ji->pjlDialect = (item26 & 0x40000) ? 1 : 0;
  ji->collate = collate ? 1 : 0;
  ji->tonerSave = effective(dm, pd, 1320) == 1 ? 1 : 0;
  switch (effective(dm, pd, 334)) {
    case 1:
      ji->storedJobType = 1;
      break;
    case 2:
      ji->storedJobType = 2;
      break;
    case 3:
      ji->storedJobType = 3;
      break;
    case 5:
      ji->storedJobType = 4;
      break;
    default:
      ji->storedJobType = 0;
      break;
  }
  ji->slipSheet = effective(dm, pd, 1313) == 0 ? 0 : plain(dm, pd, 441) != 0 ? 2 : 1;

  // Blank sheets.
  ji->trailingBlankSheet = effective(dm, pd, 405) == 1 ? 1 : 0;
  ji->insertBlankSheets = effective(dm, pd, 406) == 1 ? 1 : 0;
  ji->trailingBlankTray = (WORD)effective(dm, pd, 408);
  ji->insertBlankTray = (WORD)effective(dm, pd, 409);
  std::memset(ji->blankSheetNumbers, 0, sizeof(ji->blankSheetNumbers));
  if (ji->insertBlankSheets) {
    for (int i = 0; i < 20; ++i) ji->blankSheetNumbers[i] = (WORD)effective(dm, pd, (WORD)(1834 + i));
  }
  return 0;
}

INT SetNupDividedNumber(LayoutInfo* li, WORD n) {
  if (!li || !validPagesPerSheet(n)) return -1;
  li->nonSquareGrid = (n == 2 || n == 8 || n == 32) ? 1 : 0;
  return 0;
}

INT SetNupNumberGrp(LayoutInfo* li, WORD n) {
  if (!li) return -1;
  static constexpr struct {
    WORD pages;
    SHORT columns, rows;
  } kGrid[] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {8, 2, 4}, {16, 4, 4}, {32, 4, 8}};
  for (const auto& g : kGrid) {
    if (g.pages == n) {
      li->gridColumns = g.columns;
      li->gridRows = g.rows;
      return 0;
    }
  }
  return -1;
}

INT SetNupOutPaperDirection(LayoutInfo* li) {
  if (!li) return -1;
  li->outputTurned = (li->orientation ^ li->nonSquareGrid) & 1;
  return 0;
}

INT jobInfo_layoutInfo_initAtJobStart(LayoutInfo* li, const JobInfo* ji, LPVOID dm) {
  if (!li || !ji || !dm) return -1;
  LPVOID pd = nullptr;
  const bool poster = ji->poster != 0;
  const bool booklet = ji->booklet != 0;
  const bool composed = poster || booklet;

  const LONG turn = effective(dm, pd, 437);
  if (turn < 0 || turn > 3) return -1;
  li->rotate180 = (DWORD)turn;

  DWORD binding = 0;
  switch (plain(dm, pd, 16)) {
    case 1:
      binding = 0;
      break;
    case 2:
      binding = 2;
      break;
    case 3:
      binding = 1;
      break;
    default:
      return -1;
  }
  li->duplexBinding = composed ? 0 : binding;

  static constexpr DWORD kEdge[] = {0, 1, 2, 1, 4, 3, 3, 2, 4};
  const LONG edgeSetting = plain(dm, pd, 267);
  if (edgeSetting < 0 || edgeSetting > 8) return -1;
  li->bindingEdge = composed ? 0 : kEdge[edgeSetting];
  li->bindingMarginFront = li->bindingEdge ? (WORD)plain(dm, pd, 268) : 0;
  li->bindingMarginBack = li->bindingEdge ? (WORD)plain(dm, pd, 269) : 0;

  // Zoom: only a single page per sheet is zoomed.
  const WORD pages = ji->pagesPerSheet;
  if (!validPagesPerSheet(pages)) return -1;
  li->zoomOn = plain(dm, pd, 1281) ? 1 : 0;
  LONG zoom = li->zoomOn ? plain(dm, pd, 263) : 100;
  if (pages != 1) {
    li->zoomOn = 0;
    zoom = 100;
  }
  if (zoom < 25 || zoom > 400) return -1;
  li->zoom = (WORD)zoom;
  li->bindingNarrows = li->zoomOn ? 0 : (plain(dm, pd, 1283) ? 1 : 0);

  const LONG order = plain(dm, pd, 264);
  if (order < 0 || order > 6) return -1;
  li->nupOrder = composed ? 0 : (DWORD)order;

  // The grid comes from the setting itself, also for poster and booklet jobs.
  const LONG nupSetting = plain(dm, pd, 295);
  if (!validPagesPerSheet(nupSetting)) return -1;
  if (SetNupDividedNumber(li, (WORD)nupSetting) || SetNupNumberGrp(li, (WORD)nupSetting)) return -1;
  li->pagesPerSheet = composed ? 1 : (WORD)nupSetting;

  LONG orient = plain(dm, pd, 294);
  if (orient == 0) orient = plain(dm, pd, 7);
  switch (orient) {
    case 1:
      li->orientation = 0;
      break;
    case 2:
      li->orientation = 1;
      break;
    default:
      return -1;
  }
  SetNupOutPaperDirection(li);

  li->bookletAdjust = li->bookletAdjustMode = 0;
  li->bookletAdjustAmount = 0;
  li->bookletBinding = 0;
  if (booklet) {
    li->bookletAdjust = plain(dm, pd, 1291) ? 1 : 0;
    if (li->bookletAdjust) {
      li->bookletAdjustMode = (DWORD)plain(dm, pd, 1292);
      li->bookletAdjustAmount = (WORD)plain(dm, pd, 324);
    }
    switch (plain(dm, pd, 322)) {
      case 0:
        li->bookletBinding = 1;
        break;
      case 1:
        li->bookletBinding = 2;
        break;
      default:
        return -1;
    }
  }
  li->posterColumns = poster ? (WORD)ji->posterColumns : 1;
  li->posterRows = poster ? (WORD)ji->posterRows : 1;
  const LONG placement = effective(dm, pd, 382);
  li->placement = (!poster && placement >= 1 && placement <= 4) ? (DWORD)placement : 0;

  const LONG adjust = effective(dm, pd, 459);
  li->positionAdjust = (adjust == 1 || adjust == 2) ? (DWORD)adjust : 0;
  li->adjustX = li->positionAdjust == 1 ? (SHORT)plain(dm, pd, 460) : 0;
  li->adjustY = li->positionAdjust == 1 ? (SHORT)plain(dm, pd, 461) : 0;
  return 0;
}

INT _pageCtrl_initAtJobStart(PageCtrl* pc) {
  if (!pc) return -1;
  pc->sheetsDone = pc->physicalPages = pc->logicalPages = pc->logicalOnPhysical = pc->sidesUsed = 0;
  pc->firstStoredPage = pc->storedPageCount = 0;
  pc->stampDrawMode = 0;
  pc->stampPhysical = 0;
  pc->imageRotation = 0;
  pc->printedPage = 1;
  return 0;
}

INT jobInfo_pageColorMode_init(JobState* job, DWORD value) {
  if (!job || value > 3) return -1;
  job->pageCtrl.pageColor = value;
  return 0;
}

DWORD _getPDLVersion(JobState* job) {
  if (!job || !job->devmode) return kPdlVersionLow;
  const DWORD_PTR read = CoreDDM_GetValueEx(job->devmode, job->printerData, 0x200d, DDMT_DWORD);
  if (read == DDM_VALUE_ERROR) return kPdlVersionLow;
  const DWORD v = (DWORD)read;
  if (v < kPdlVersionLow) return kPdlVersionLow;
  if (v > kPdlVersionHigh) return kPdlVersionHigh;
  return v;
}

DWORD jobInfo_getPDLVersion_forApplink(DWORD version, LPVOID dm, LPVOID pd) {
  if (!dm) return kPdlVersionLow;
  if (version >= kPdlVersionLow && version <= kPdlVersionHigh && plain(dm, pd, 1332) != 0) return version;
  return kPdlVersionLow;
}

namespace {
// Works on 64 bits so that the difference of two edges cannot overflow.
SHORT deciMM(LONGLONG value) { return (SHORT)((value * 254 + 9216) / 18432); }
}  // namespace

SHORT PSRealToDeciMM(LONG value) { return deciMM(value); }

namespace {

// The imageable area of a paper centred on it.
void centre(PaperInfo* p) {
  p->offsetLeft = (SHORT)((p->width - p->imageableWidth + 1) / 2);
  p->offsetTop = (SHORT)((p->length - p->imageableLength + 1) / 2);
}

// A paper's sizes from a form, turned when the form is landscape.
void sizesFromForm(PaperInfo* p, const PrinterForm& f, bool turned) {
  SHORT w = deciMM(f.width), l = deciMM(f.height);
  SHORT iw = deciMM((LONGLONG)f.imageableRight - f.imageableLeft);
  SHORT il = deciMM((LONGLONG)f.imageableBottom - f.imageableTop);
  if (turned) {
    std::swap(w, l);
    std::swap(iw, il);
  }
  p->width = w;
  p->length = l;
  p->imageableWidth = iw;
  p->imageableLength = il;
}

}  // namespace

INT _getInputPaper(JobState* job) {
  if (!job || !job->devmode || !job->docForm) return -1;
  LayoutInfo& li = job->layoutInfo;
  const JobInfo& ji = job->jobInfo;
  const PrinterForm& form = *job->docForm;
  PaperInfo& p = li.inputPaper;
  p.paperId = li.appMarginPaperId;
  sizesFromForm(&p, form, form.landscape != 0);
  if (ji.borderless) {
    p.imageableWidth = p.width;
    p.imageableLength = p.length;
    p.offsetLeft = p.offsetTop = 0;
  } else {
    centre(&p);
  }
  p.marginLeft = p.offsetLeft;
  p.marginRight = (SHORT)(p.width - p.imageableWidth - p.offsetLeft);
  p.marginTop = p.offsetTop;
  p.marginBottom = (SHORT)(p.length - p.offsetTop - p.imageableLength);
  if (ji.appMargins) {
    const SHORT* m = li.appMargins;  // left, right, top, bottom
    if (m[0] + m[1] < p.width && m[2] + m[3] < p.length) {
      p.marginLeft = m[0];
      p.marginRight = m[1];
      p.marginTop = m[2];
      p.marginBottom = m[3];
    }
  }
  p.flag = 1;
  switch (plain(job->devmode, job->printerData, 7)) {
    case 1:
      li.documentOrientation = 0;
      break;
    case 2:
      li.documentOrientation = 1;
      break;
    default:
      return -1;
  }
  job->pageCtrl.paperChanged = form.paperRecord && !IsValidCommand(form.paperRecord) ? 1 : 0;
  return 0;
}

INT _getOutputPaper(JobState* job) {
  if (!job || !job->devmode || !job->outForm) return -1;
  LayoutInfo& li = job->layoutInfo;
  const PrinterForm& form = *job->outForm;
  PaperInfo& p = li.outputPaper;
  p.paperId = (SHORT)plain(job->devmode, job->printerData, 262);
  sizesFromForm(&p, form, false);
  centre(&p);
  p.flag = 1;
  if (form.paperRecord) {
    BYTE duplex = 1;
    DddPOINT* upper = nullptr;
    DddPOINT* lower = nullptr;
    if (ddd_GetPaperDuplexAvailability(form.paperRecord, &duplex, &upper, &lower) == 0) {
      if (duplex == 0) {
        p.flag = 0;
      } else if (duplex == 2) {
        p.flag = lower && upper && p.width >= lower->x && p.width <= upper->x && p.length >= lower->y &&
                         p.length <= upper->y
                     ? 1
                     : 0;
      }
    }
  }
  if (job->jobInfo.borderless) p.offsetLeft = p.offsetTop = 0;
  p.marginLeft = p.marginRight = p.offsetLeft;
  p.marginTop = p.marginBottom = p.offsetTop;
  return 0;
}

INT _getInputTray(JobState* job) {
  if (!job || !job->devmode) return -1;
  JobInfo& ji = job->jobInfo;
  LayoutInfo& li = job->layoutInfo;
  PageCtrl& pc = job->pageCtrl;
  LPVOID dm = job->devmode;
  LPVOID pd = job->printerData;

  // The tray setting the device selects by, and whether a cover from
  // another tray still applies to it.
  const LONG source = plain(dm, pd, 13);
  const LONG tray265 = plain(dm, pd, 265);
  LONG tray = 0;
  bool cancelCover = false;
  if (printerInfo26(job) & 0x10) {
    tray = source;
    cancelCover = true;
    if (source == 15) {
      tray = tray265;
      cancelCover = false;
    }
  } else {
    tray = tray265;
    if (tray265 == 258) {
      tray = source;
      cancelCover = true;
    }
  }
  if (cancelCover && ji.coverSheet == 1) ji.coverSheet = 0;

  if (pc.physicalPages == 0) {
    ji.firstPageTray = (SHORT)tray;
    if (ji.coverSheet == 1 && !queryDup_isEnableDuplex(job, &li.outputPaper, ji.coverTray))
      ji.coverNoDuplex = 1;
  }
  if (ji.booklet || ji.pagesPerSheet > 1) tray = ji.firstPageTray;

  if (ji.coverSheet == 1 && !ji.booklet) {
    const WORD page = pc.physicalPages;
    if (page == 0 || (page == 1 && ji.sidesPerSheet == 2 && !ji.coverNoDuplex)) {
      tray = ji.coverTray;
    } else if (page >= 1) {
      ji.coverSheet = 0;
    }
  }
  li.tray = (SHORT)tray;
  return 0;
}
