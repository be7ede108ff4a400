// DrvEscape and the private escapes the printer-interface DLL hands a job's
// settings over with (escape.h).
#include "escape.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ddd/ddd.h"
#include "job/job_ctrl.h"
#include "job/job_startend.h"
#include "job/pagemat.h"
#include "pesc.h"
#include "printerdata/printerdata.h"
#include "services.h"
#include "util/qmlib.h"
#include "xl_printer.h"

namespace {

constexpr INT kFail = -1;
constexpr WORD kResolution = 20, kFullSheet = 383;
constexpr DWORD kFollowLocale = 0x400000;  // printer-info item 26: paper family from the locale
constexpr ULONG kDocNameChars = 260;

bool ignoring(const PDEV* pdev) {
  return (pdev->job.jobInfo.escapeStatus & JOBINFO_ESC_IGNORE_SETTINGS) != 0;
}

DWORD readU32(const void* p) {
  DWORD v = 0;
  std::memcpy(&v, p, 4);
  return v;
}
void writeU32(void* p, DWORD v) { std::memcpy(p, &v, 4); }

// The form's imageable area in device pixels, its edges first moved inward
// by the insets (PS real).
void formArea(const PrinterForm& form, LONG resolution, const LONG inset[4], FLOAT out[4]) {
  const LONG edges[4] = {form.imageableLeft + inset[0], form.imageableTop + inset[1],
                         form.imageableRight - inset[2], form.imageableBottom - inset[3]};
  for (int i = 0; i < 4; ++i) {
    const LONG e = edges[i];
    const LONG px = e < 0 ? -PSRealToPixel((DWORD)-e, resolution) : PSRealToPixel((DWORD)e, resolution);
    out[i] = (FLOAT)px;
  }
}

}  // namespace

// ---- standard escapes ------------------------------------------------------------

INT ctlfc_SetCopyCount(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!pvIn || cjIn < sizeof(DWORD)) return kFail;
  DWORD copies = readU32(pvIn);
  WORD maximum = 0;
  if (ddd_GetPrinterInfo_orderedItem(pdev->pDddFiles[0], 4, 2, 0, &maximum) != DDD_SUCCESS) maximum = 0;
  if (maximum != 0) {
    copies = std::min<DWORD>(copies, maximum);
    if (copies == 0) copies = 1;
    pdev->lCopyCount = (LONG)copies;
  }
  if (pvOut && cjOut >= sizeof(DWORD)) writeU32(pvOut, (DWORD)pdev->lCopyCount);
  return 1;
}

INT ctlfc_GetTechnology(PDEV*, ULONG cjOut, PVOID pvOut) {
  if (!pvOut) return 0;
  if (cjOut <= 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(pvOut, "PCL6", 5);
  return 1;
}

// ---- private escapes --------------------------------------------------------------

INT ctlfc_GetPageInfo(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!pvOut || cjOut != sizeof(StampPageInfo)) return kFail;
  StampPageInfo info{};
  JobState& job = pdev->job;
  const DWORD open = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN;
  if ((job.pageCtrl.state & open) != open) {
    std::memcpy(pvOut, &info, sizeof info);
    return 1;
  }
  const DWORD n = job.jobInfo.pagesPerSheet;
  if (n == 0) return kFail;
  // The sender asks with 1 at the document end and 0 (or nothing) at a page
  // end; any value other than 0 is taken as the document end.
  const bool atDocEnd = pvIn && cjIn >= sizeof(DWORD) && readU32(pvIn) != 0;
  DWORD c = job.pageCtrl.logicalOnPhysical;
  DWORD p = job.pageCtrl.physicalPages;
  bool sheetDue = false, pageDue = false;
  if (!atDocEnd) {
    ++c;
    if (c % n == 0) {
      ++p;
      sheetDue = true;
    }
    pageDue = true;
  } else if (c % n != 0) {
    ++p;
    sheetDue = true;
  }
  const bool firstOnly = job.jobInfo.stampOption != 0;
  if (!(job.jobInfo.pageStamp && (!firstOnly || c == 1))) pageDue = false;
  info.headerFooterDue = sheetDue ? job.jobInfo.headerFooter : 0;
  if (!(job.jobInfo.sheetStamp && (!firstOnly || p == 1))) sheetDue = false;
  info.sheetStampDue = sheetDue ? 1 : 0;
  info.pageStampDue = pageDue ? 1 : 0;

  const LONG resolution = (LONG)DDMS_GetWord(pdev, kResolution);
  LONG inset[4] = {0, 0, 0, 0};
  if (pageDue) {
    const PaperInfo& in = job.layoutInfo.inputPaper;
    const LONG a = (WORD)in.offsetLeft, b = (WORD)in.offsetTop, c2 = (WORD)in.marginLeft,
               d = (WORD)in.marginRight, e = (WORD)in.marginTop, f = (WORD)in.marginBottom;
    LONG dmm[4] = {c2 - a, e - b, d - a, f - b};  // left, top, right, bottom
    if (job.layoutInfo.documentOrientation != 0) {
      dmm[0] = f - b;
      dmm[1] = c2 - a;
      dmm[2] = e - b;
      dmm[3] = d - a;
    }
    for (int i = 0; i < 4; ++i) inset[i] = MicronToPSReal(dmm[i] * 100);
  }
  formArea(pdev->docForm, resolution, inset, info.documentArea);
  const LONG none[4] = {0, 0, 0, 0};
  formArea(pdev->outForm, resolution, none, info.outputArea);
  if (pagemat_getOutputPaperOrient(&job) == 1) {
    std::swap(info.outputArea[0], info.outputArea[1]);
    std::swap(info.outputArea[2], info.outputArea[3]);
  }
  std::memcpy(pvOut, &info, sizeof info);
  return 1;
}

INT ctlfc_GetDevMode(PDEV* pdev, ULONG cjOut, PVOID pvOut) {
  if (!pvOut || cjOut != YNLDEVMODE_SIZE) return kFail;
  std::memcpy(pvOut, pdev->devmode, YNLDEVMODE_SIZE);
  return 1;
}

INT ctlfc_GetSetStampMode(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (pvOut && cjOut == sizeof(DWORD)) writeU32(pvOut, esc_StampModeAnswer(pdev));
  if (pvIn && cjIn == sizeof(DWORD)) {
    const DWORD value = readU32(pvIn);
    esc_KeepStampMode(pdev, value);
    const BOOL on = value == 1;
    if (jobCtrl_setStampDrawMode(&pdev->job, on, FALSE) != 0) return kFail;
    if (esc_StampBracket(pdev, on) != 0) return kFail;
  }
  return 1;
}

INT ctlfc_SetPaperOffset(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (!pvIn || cjIn != 2 * sizeof(LONG)) return 1;
  LONG xy[2];
  std::memcpy(xy, pvIn, sizeof xy);
  JobState& job = pdev->job;
  if (!(job.pageCtrl.state & PAGECTRL_LOGICAL_OPEN) && jobCtrl_StartPage(&job) != 0) return kFail;
  // A job that prints none of the application's pages (a fax of the send
  // sheet alone) has no sheet to place stamps on.
  if (!(job.pageCtrl.state & PAGECTRL_PHYSICAL_OPEN)) return 1;
  ynlxform m{};
  if (pagemat_setPageMatrix_phsycalStamppPaper(&job, &m, xy[0], xy[1], pagemat_getOutputPaperOrient(&job)) !=
      0)
    return kFail;
  return esc_SetStampMatrix(pdev, &m) == 0 ? 1 : kFail;
}

INT ctlfc_SetDevMode(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (ignoring(pdev)) return 1;
  if (!pvIn || cjIn != YNLDEVMODE_SIZE) return kFail;
  std::memcpy(pdev->devmode, pvIn, YNLDEVMODE_SIZE);
  return esc_SettingsReplaced(pdev, ESC_SETDEVMODE) == 0 ? 1 : kFail;
}

INT ctlfc_GetHeaderFooter(PDEV* pdev, ULONG cjOut, PVOID pvOut) {
  if (!pvOut || cjOut != sizeof(HeaderFooterInfo)) return kFail;
  JobState& job = pdev->job;
  HeaderFooterInfo out{};
  const auto* held = static_cast<const HeaderFooterInfo*>(job.headerFooter);
  if (!held) {
    out.pageNumber = job.pageCtrl.physicalPages;
    std::memcpy(pvOut, &out, sizeof out);
    return kFail;
  }
  out.on = job.jobInfo.headerFooter;
  std::memcpy(out.placement, job.jobInfo.headerFooterParts, sizeof out.placement);
  if (out.placement[0] != -1) std::memcpy(out.userName, held->userName, sizeof out.userName);
  if (out.placement[1] != -1) std::memcpy(out.ownerName, held->ownerName, sizeof out.ownerName);
  if (out.placement[2] != -1) {
    std::memcpy(out.documentName, job.jobInfo.documentName, sizeof out.documentName);
    out.documentName[260] = 0;
  }
  if (out.placement[4] != -1) std::memcpy(out.date, held->date, sizeof out.date);
  if (out.placement[5] != -1) std::memcpy(out.time, held->time, sizeof out.time);
  out.pageNumber = (WORD)job.pageCtrl.printedPage;
  std::memcpy(pvOut, &out, sizeof out);
  return 1;
}

INT ctlfc_SetHeaderFooter(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (ignoring(pdev)) return 1;
  if (!pvIn || cjIn != sizeof(HeaderFooterInfo)) return kFail;
  HeaderFooterInfo in;
  std::memcpy(&in, pvIn, sizeof in);
  JobState& job = pdev->job;
  if (!job.headerFooter) {
    job.headerFooter = GlobalAlloc(GPTR, sizeof(HeaderFooterInfo));
    if (!job.headerFooter) return kFail;
  }
  auto* held = static_cast<HeaderFooterInfo*>(job.headerFooter);
  // Each text is kept only up to its field's end and terminated there; an
  // empty text leaves the one held.
  auto take = [](WCHAR* to, const WCHAR* from, size_t n) {
    if (from[0] == 0) return;
    std::memcpy(to, from, n * sizeof(WCHAR));
    to[n - 1] = 0;
  };
  take(held->userName, in.userName, 64);
  take(held->ownerName, in.ownerName, 32);
  take(held->documentName, in.documentName, 261);
  take(held->date, in.date, 11);
  take(held->time, in.time, 6);
  held->on = in.on;
  return 1;
}

INT ctlfc_GetSetHeaderMode(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (pvOut && cjOut == sizeof(DWORD)) writeU32(pvOut, pdev->job.pageCtrl.stampPhysical ? 1 : 0);
  if (pvIn && cjIn == sizeof(DWORD)) {
    const BOOL on = readU32(pvIn) == 1;
    if (jobCtrl_setStampDrawMode(&pdev->job, FALSE, on) != 0) return kFail;
    if (esc_StampBracket(pdev, on) != 0) return kFail;
  }
  return 1;
}

INT ctlfc_GetIsFax(PDEV* pdev, ULONG cjOut, PVOID pvOut) {
  if (!pvOut || cjOut < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  writeU32(pvOut, pdev->job.faxCtrl.faxDevice ? 1 : 0);
  return 1;
}

INT ctlfc_GetPageNumber(PDEV* pdev, ULONG cjOut, PVOID pvOut) {
  if (!pvOut || cjOut < sizeof(DWORD)) return kFail;
  writeU32(pvOut, pdev->job.pageCtrl.physicalPages);
  return 1;
}

INT ctlfc_SetPrinterData(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (ignoring(pdev)) return 1;
  if (!pvIn || cjIn != PD_BLOCK_SIZE || !pdev->pPrinterData) return kFail;
  std::memcpy(pdev->pPrinterData, pvIn, PD_BLOCK_SIZE);
  return esc_SettingsReplaced(pdev, ESC_SETPRINTERDATA) == 0 ? 1 : kFail;
}

INT ctlfc_SetAppMargin(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (!pvIn || cjIn != sizeof(AppMarginInfo)) return kFail;
  AppMarginInfo m;
  std::memcpy(&m, pvIn, sizeof m);
  LayoutInfo& li = pdev->job.layoutInfo;
  li.appMarginPaperId = (SHORT)m.wPaperID;
  li.appMargins[0] = (SHORT)m.wLeft;
  li.appMargins[1] = (SHORT)m.wRight;
  li.appMargins[2] = (SHORT)m.wTop;
  li.appMargins[3] = (SHORT)m.wBottom;
  return 1;
}

INT ctlfc_SetStartDocFlag(PDEV* pdev) {
  pdev->bStartDoc = 1;
  return 1;
}

INT ctlfc_SetStatus(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (!pvIn || cjIn < sizeof(WORD)) return 1;
  WORD status = 0;
  std::memcpy(&status, pvIn, sizeof status);
  JobState& job = pdev->job;
  if (status == 0) {
    const DWORD state = job.pageCtrl.state;
    if (!(state & PAGECTRL_DOC_STARTED) || (state & PAGECTRL_DOC_INFO_SET))
      job.jobInfo.escapeStatus |= JOBINFO_ESC_IGNORE_SETTINGS;
  } else if (status == 1) {
    job.jobInfo.escapeStatus &= ~JOBINFO_ESC_IGNORE_SETTINGS;
  }
  return 1;
}

INT ctlfc_SetDocName(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (ignoring(pdev)) return 1;
  if (!pvIn || cjIn == 0) return kFail;
  WCHAR* name = pdev->job.jobInfo.documentName;
  // Only whole characters of the input, at most 260, up to its first NUL.
  const ULONG chars = std::min<ULONG>(cjIn / sizeof(WCHAR), kDocNameChars);
  ULONG i = 0;
  for (; i < chars; ++i) {
    WCHAR c;
    std::memcpy(&c, (const BYTE*)pvIn + i * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    name[i] = c;
  }
  name[i] = 0;
  return 1;
}

INT ctlfc_SetFaxAddressInfo(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (!pvIn) return 0;
  if (ignoring(pdev)) return 1;
  return jobCtrl_setFaxInfo(&pdev->job, cjIn, (const BYTE*)pvIn) == -1 ? kFail : 1;
}

INT ctlfc_SetJCLHeader(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (ignoring(pdev)) return 1;
  if (!pvIn || cjIn <= 15) return kFail;
  return esc_KeepJclHeader(pdev, (const BYTE*)pvIn, cjIn) == 0 ? 1 : kFail;
}

INT ctlfc_GetPEscapeStatus(PDEV* pdev, ULONG cjOut, PVOID pvOut) {
  if (!pvOut || cjOut != sizeof(PEscapeStatus)) return kFail;
  const PescPdev& s = pdev->job.pesc;
  PEscapeStatus out{s.gateOpen, s.colorOverride, s.forcedPageColor};
  std::memcpy(pvOut, &out, sizeof out);
  return 1;
}

INT ctlfc_SetPEscapeStatus(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (!pvIn || cjIn != sizeof(PEscapeStatus)) return kFail;
  PEscapeStatus in;
  std::memcpy(&in, pvIn, sizeof in);
  // A page colour no page can take would fail every page start.
  if (in.pageColorMode < -1 || in.pageColorMode > 2) return kFail;
  PescPdev& s = pdev->job.pesc;
  s.gateOpen = in.gateOpen;
  s.colorOverride = in.pageColorEnabled;
  s.forcedPageColor = in.pageColorMode;
  return 1;
}

INT ctlfc_Query_EMFSpool(PDEV* pdev, ULONG cjOut, PVOID pvOut) {
  if (!pvOut || cjOut != sizeof(DWORD)) return kFail;
  const bool flag = pdev->bStartDoc != 0;
  const bool started = (pdev->dwStateFlags & PDEVF_INDOC) != 0;
  DWORD out = 0;
  INT result = 1;
  if (flag)
    out = started ? 0 : 1;
  else if (started)
    out = 1;
  else
    result = kFail;
  writeU32(pvOut, out);
  return result;
}

INT ctlfc_DisableFormFile(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (!pvIn || cjIn != sizeof(DWORD)) return kFail;
  pdev->job.jobInfo.formFileDisabled = readU32(pvIn);
  return 1;
}

INT ctlfc_SetLetterFlag(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  // One byte, or the u16 the printer-interface DLL sends (its low byte).
  if (!pvIn || cjIn == 0 || cjIn > sizeof(WORD)) return kFail;
  const WORD flag = *(const BYTE*)pvIn;
  DWORD flags = 0;
  if (ddd_GetPrinterInfo_orderedItem(pdev->pDddFiles[0], 26, 4, 0, &flags) != DDD_SUCCESS) flags = 0;
  const WORD previous = driver_get_letter_flag(flags & kFollowLocale);
  driver_put_letter_flag(flag);
  const WORD now = driver_get_letter_flag(flags & kFollowLocale);
  if (pdev->outForm.substituted && now != previous) {
    DddPaper* paper = nullptr;
    if (GetDefaultDddPaper(pdev->pDddFiles, &paper) != DDD_SUCCESS) return kFail;
    // On a copy, so that a failure leaves the output form as it was; the
    // copy's paper record replaces (and frees) the one held.
    PrinterForm form = pdev->outForm;
    if (!SetPrinterForm(paper, &form, DDMS_GetWord(pdev, kFullSheet) == 1)) {
      ddd_Free((void**)&paper, DDD_KIND_OWN);
      return kFail;
    }
    pdev->outForm = form;
  }
  return 1;
}

// ---- the entry --------------------------------------------------------------------

namespace {

bool isPrivate(ULONG e) {
  switch (e) {
    case ESC_GETPAGEINFO:
    case ESC_GETDEVMODE:
    case ESC_GETSETSTAMPMODE:
    case ESC_SETPAPEROFFSET:
    case ESC_SETDEVMODE:
    case ESC_GETHEADERFOOTER:
    case ESC_SETHEADERFOOTER:
    case ESC_GETSETHEADERMODE:
    case ESC_GETISFAX:
    case ESC_GETPAGENUMBER:
    case ESC_SETPRINTERDATA:
    case ESC_SETAPPMARGIN:
    case ESC_SETSTARTDOCFLAG:
    case ESC_SETSTATUS:
    case ESC_SETDOCNAME:
    case ESC_SETFAXADDRESSINFO:
    case ESC_SETJCLHEADER:
    case ESC_GETPESCAPESTATUS:
    case ESC_SETPESCAPESTATUS:
    case ESC_QUERY_EMFSPOOL:
    case ESC_DISABLEFORMFILE:
    case ESC_SETLETTERFLAG:
      return true;
    default:
      return false;
  }
}

INT querySupport(PDEV* pdev, ULONG cjIn, PVOID pvIn) {
  if (!pvIn || cjIn < sizeof(WORD)) return kFail;
  WORD asked = 0;
  std::memcpy(&asked, pvIn, sizeof asked);
  switch (asked) {
    case ESC_SETCOPYCOUNT:
      return 9999;
    case ESC_GETTECHNOLOGY:
      return (INT)ESC_APP_GATE;
    case ESC_APP_GATE:
      return 1;
    case ESC_APP_DIRECTBLT:
    case ESC_APP_PAGECOLOR:
    case ESC_APP_LAYOUT: {
      // The query reads the PDEV's gate; an unknown pointer is not read.
      PDEV* valid = bValidatePDEV(pdev) ? pdev : nullptr;
      if (asked == ESC_APP_DIRECTBLT) return pesc_ctlfc_DirectBlt(valid, 0, nullptr, 0, nullptr, TRUE);
      if (asked == ESC_APP_PAGECOLOR) return pesc_ctlfc_SetPageColorMode(valid, 0, nullptr, 0, nullptr, TRUE);
      return pesc_ctlfc_Layout(valid, 0, nullptr, 0, nullptr, TRUE);
    }
    default:
      return isPrivate(asked) ? 1 : 0;
  }
}

INT dispatch(PDEV* pdev, ULONG e, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  switch (e) {
    case ESC_SETCOPYCOUNT:
      return ctlfc_SetCopyCount(pdev, cjIn, pvIn, cjOut, pvOut);
    case ESC_GETTECHNOLOGY:
      return ctlfc_GetTechnology(pdev, cjOut, pvOut);
    case ESC_APP_GATE:
      return pesc_ctlfc_PrivateGate(pdev, cjIn, pvIn, cjOut, pvOut);
    case ESC_APP_DIRECTBLT:
      return pesc_ctlfc_DirectBlt(pdev, cjIn, pvIn, cjOut, pvOut, FALSE);
    case ESC_APP_PAGECOLOR:
      return pesc_ctlfc_SetPageColorMode(pdev, cjIn, pvIn, cjOut, pvOut, FALSE);
    case ESC_APP_LAYOUT:
      return pesc_ctlfc_Layout(pdev, cjIn, pvIn, cjOut, pvOut, FALSE);
    case ESC_GETPAGEINFO:
      return ctlfc_GetPageInfo(pdev, cjIn, pvIn, cjOut, pvOut);
    case ESC_GETDEVMODE:
      return ctlfc_GetDevMode(pdev, cjOut, pvOut);
    case ESC_GETSETSTAMPMODE:
      return ctlfc_GetSetStampMode(pdev, cjIn, pvIn, cjOut, pvOut);
    case ESC_SETPAPEROFFSET:
      return ctlfc_SetPaperOffset(pdev, cjIn, pvIn);
    case ESC_SETDEVMODE:
      return ctlfc_SetDevMode(pdev, cjIn, pvIn);
    case ESC_GETHEADERFOOTER:
      return ctlfc_GetHeaderFooter(pdev, cjOut, pvOut);
    case ESC_SETHEADERFOOTER:
      return ctlfc_SetHeaderFooter(pdev, cjIn, pvIn);
    case ESC_GETSETHEADERMODE:
      return ctlfc_GetSetHeaderMode(pdev, cjIn, pvIn, cjOut, pvOut);
    case ESC_GETISFAX:
      return ctlfc_GetIsFax(pdev, cjOut, pvOut);
    case ESC_GETPAGENUMBER:
      return ctlfc_GetPageNumber(pdev, cjOut, pvOut);
    case ESC_SETPRINTERDATA:
      return ctlfc_SetPrinterData(pdev, cjIn, pvIn);
    case ESC_SETAPPMARGIN:
      return ctlfc_SetAppMargin(pdev, cjIn, pvIn);
    case ESC_SETSTARTDOCFLAG:
      return ctlfc_SetStartDocFlag(pdev);
    case ESC_SETSTATUS:
      return ctlfc_SetStatus(pdev, cjIn, pvIn);
    case ESC_SETDOCNAME:
      return ctlfc_SetDocName(pdev, cjIn, pvIn);
    case ESC_SETFAXADDRESSINFO:
      return ctlfc_SetFaxAddressInfo(pdev, cjIn, pvIn);
    case ESC_SETJCLHEADER:
      return ctlfc_SetJCLHeader(pdev, cjIn, pvIn);
    case ESC_GETPESCAPESTATUS:
      return ctlfc_GetPEscapeStatus(pdev, cjOut, pvOut);
    case ESC_SETPESCAPESTATUS:
      return ctlfc_SetPEscapeStatus(pdev, cjIn, pvIn);
    case ESC_QUERY_EMFSPOOL:
      return ctlfc_Query_EMFSpool(pdev, cjOut, pvOut);
    case ESC_DISABLEFORMFILE:
      return ctlfc_DisableFormFile(pdev, cjIn, pvIn);
    case ESC_SETLETTERFLAG:
      return ctlfc_SetLetterFlag(pdev, cjIn, pvIn);
    default:
      return 0;
  }
}

}  // namespace

ULONG DDI_DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!pso) return (ULONG)kFail;
  PDEV* pdev = (PDEV*)pso->dhpdev;
  if (iEsc == ESC_QUERYESCSUPPORT) return (ULONG)querySupport(pdev, cjIn, pvIn);
  if (!pdev_Check(pdev)) return 0;
  return (ULONG)dispatch(pdev, iEsc, cjIn, pvIn, cjOut, pvOut);
}
