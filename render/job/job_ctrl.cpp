// Job control: the document and page state machine.
#include "job/job_ctrl.h"

#include <cstdint>
#include <cstring>

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "dddquery/ddd_query.h"
#include "job/crop_marks.h"
#include "job/job_records.h"
#include "job/job_services.h"
#include "job/job_settings.h"
#include "settings/ddm_access.h"
#include "xl_ops.h"
#include "xl_printer.h"

using namespace jobset;

namespace {

constexpr DWORD kFuncUnchargedPage = 0x1020000;
constexpr SHORT kTrayAuto = 7;
constexpr WORD kFaxAddressRecordSize = 2166;

bool has(const JobState* job, DWORD bits) { return (job->pageCtrl.state & bits) == bits; }
bool aborted(const JobState* job) { return (job->pageCtrl.state & PAGECTRL_ABORTED) != 0; }
bool started(const JobState* job) { return has(job, PAGECTRL_DOC_STARTED); }

bool sendSheetOnly(const JobState* job) { return job->faxCtrl.faxDevice && job->faxCtrl.sendSheetOnly; }

// Copies a name of at most 260 characters, always terminated; empty when
// none is given.
void copyName(WCHAR* to, LPCWSTR from) {
  size_t n = 0;
  if (from) {
    while (n < 260 && from[n]) {
      to[n] = from[n];
      ++n;
    }
  }
  std::memset(to + n, 0, (261 - n) * sizeof(WCHAR));
}

}  // namespace

// The PCL XL media source of a tray value, from its tray record; automatic
// when the device data have no record for it.
WORD _getInputBinArg(JobState* job, SHORT tray) {
  if (!job->ddd || !job->ddd->pPrimary) return (WORD)kTrayAuto;
  WORD kind = 0;
  void* record = nullptr;
  const WORD value = (WORD)tray;
  WORD arg = (WORD)kTrayAuto;
  if (ddma_GetDataX(FALSE, job->ddd->pPrimary, job->ddd->pCompanion, DDMID_PSEUDO_INTRAY, &value, &kind,
                    &record) == 0 &&
      record) {
    WORD a = 0;
    if (ddd_GetTrayYNLArg(record, &a) == 0) arg = a;
    ddd_Free(&record, kind);
  }
  return arg;
}

namespace {

// The physical counters after a side was finished; `counted` is false for a
// skipped side, which gets no printed page number.
void nextPagePhysical(JobState* job, bool counted) {
  PageCtrl& pc = job->pageCtrl;
  pc.physicalPages++;
  pc.sidesUsed++;
  if (pc.sidesUsed >= (WORD)job->jobInfo.sidesPerSheet) {
    pc.sheetsDone++;
    pc.sidesUsed = 0;
  }
  pc.logicalOnPhysical = 0;
  if (counted) pc.printedPage++;
}

// Aborts the job after a failed step and answers -1.
INT failStep(JobState* job) {
  jobCtrl_AbortDoc(job);
  return -1;
}

const ynlxform kIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

}  // namespace

// ---------------------------------------------------------------------------
// Graphics state.

// ---------------------------------------------------------------------------
// Enable, start, identifiers.

INT jobCtrl_Enable(JobState* job, HANDLE hPrinter) {
  if (!job) return -1;
  INT rc = 0;
  JobInfo& ji = job->jobInfo;
  rc |= jobInfo_jobInfo_init(&ji);
  rc |= jobInfo_jobInfo_initAtJobStart(&ji, _getPDLVersion(job), job->devmode, job->printerData,
                                       printerInfo26(job));
  rc |= jobInfo_layoutInfo_init(&job->layoutInfo);
  rc |= _pageCtrl_init(&job->pageCtrl);
  job->pageCtrl.state = 0;
  job->pageCtrl.storing = 0;
  ji.spoolerHandle = (DWORD)(uintptr_t)hPrinter;
  ji.printerOutputArg = 0;
  common_set_Fontset(2);
  if (job->faxCtrl.faxDevice) rc |= faxctrl_DeleteAddressInfo(job);
  rc |= jobOutput_enable(job);
  return rc ? -1 : 0;
}

INT jobCtrl_SetKovlInfo(JobState* job, DWORD jobId) {
  if (!job) return 0x2000000;
  job->kovlJobInfo[0] = jobId;
  job->kovlJobInfo[1] = 0;
  return 0;
}

INT jobCtrl_StartDoc(JobState* job, LPCWSTR documentName, LPCWSTR outputName) {
  if (!job || aborted(job)) return -1;
  JobInfo& ji = job->jobInfo;
  INT rc = _startDoc_createJobObjects(job);
  if (!rc) {
    job->compress[0] = job->compress[1] = nullptr;
    job->pageCtrl.state = PAGECTRL_DOC_STARTED;
    job->pageCtrl.storing = 0;
    copyName(ji.documentName, documentName);
    copyName(ji.outputName, outputName);
    if (_startDoc_initJobInfoList(job) != 0) rc = -1;
  }
  if (!rc &&
      jobOutput_open(job, (HANDLE)(uintptr_t)ji.spoolerHandle, ji.outputName, ji.documentName, 0) != 0) {
    rc = -1;
  }
  if (rc) {
    // A job that could not start keeps nothing: the job is marked started so
    // that the abort closes and releases what was made.
    job->pageCtrl.state |= PAGECTRL_DOC_STARTED;
    jobCtrl_AbortDoc(job);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Document information.

INT _setJobCtrl_atJobStart(JobState* job) {
  if (!job || !job->devmode) return -1;
  JobInfo& ji = job->jobInfo;
  LayoutInfo& li = job->layoutInfo;
  LPVOID dm = job->devmode;
  LPVOID pd = job->printerData;
  if (pesc_ctl_forceDevMode(dm, &job->pesc) != 0) return -1;
  if (jobInfo_jobInfo_initAtJobStart(&ji, _getPDLVersion(job), dm, pd, printerInfo26(job)) != 0) return -1;
  ji.fontCache = 0;
  LONG x = plain(dm, pd, 20);
  if (x <= 0) x = 600;
  LONG y = plain(dm, pd, 21);
  if (y <= 0) y = x;
  li.resolutionX = (WORD)x;
  li.resolutionY = (WORD)y;
  if (_getInputPaper(job) != 0) return -1;
  if (_getOutputPaper(job) != 0) return -1;
  if (_getInputTray(job) != 0) return -1;
  if (jobInfo_layoutInfo_initAtJobStart(&li, &ji, dm) != 0) return -1;
  if (_pageCtrl_initAtJobStart(&job->pageCtrl) != 0) return -1;
  job->pageCtrl.paperDirection = _get_PaperDirection(job);
  return 0;
}

INT jobCtrl_SetDocInfo(JobState* job) {
  if (!job || aborted(job) || !started(job)) return -1;
  if ((job->pageCtrl.storing & (PAGESTORE_IN_USE | PAGESTORE_STORING)) ==
      (PAGESTORE_IN_USE | PAGESTORE_STORING)) {
    return -1;
  }
  JobInfo& ji = job->jobInfo;
  job->pageCtrl.state |= PAGECTRL_DOC_INFO_SET;
  INT rc = _setJobCtrl_atJobStart(job);
  // The job's records go to an output that keeps its own copies.
  if (jobOutput_startjob(job) != 0) rc = -1;
  std::memcpy(job->jobDevmode, job->devmode, sizeof(job->jobDevmode));
  if (rc == 0) {
    rc |= jobCtrl_initCGS(job, TRUE);
    if (ji.formRegistration) {
      ji.storeAllPages = 1;
    } else if (job->faxCtrl.faxDevice && job->faxCtrl.repeatPerAddress) {
      rc |= _faxctrl_setFirstPaper(job);
      ji.storeAllPages = 1;
    } else {
      if (!ji.headerDeferred) rc |= _sendJobHeader(job, 0);
      if (rc == 0 && job->faxCtrl.faxDevice && job->faxCtrl.sendSheetOn) {
        BYTE record[kFaxAddressRecordSize] = {};
        rc |= faxctrl_GetAddressInfo(job, 0, record);
        if (rc == 0) rc |= _faxctrl_SendSheetPage(job, record);
        if (rc == 0 && sendSheetOnly(job)) job->pageCtrl.logicalPages++;
      }
      if (rc == 0 && ji.coverSheet == 2 && !ji.storeAllPages) {
        rc |= _output_WhitePage(job, ji.coverTray);
        if (rc == 0 && _isNeed_InsertWhitePage(job, 2)) rc |= _output_WhitePage(job, ji.coverTray);
      }
    }
  }
  if (rc) return failStep(job);
  return 0;
}

// ---------------------------------------------------------------------------
// Page start.

INT _getColorModeArg(JobState* job, BOOL blankPage) {
  const JobInfo& ji = job->jobInfo;
  PageCtrl& pc = job->pageCtrl;
  const bool fixed = ji.colorMode != 0;
  if (blankPage) {
    pc.pageKind = deviceSupports(job->devmode, job->printerData, kFuncUnchargedPage) ? 0 : 1;
    return fixed ? 3 : 1;
  }
  pc.pageKind = 2;
  if (fixed) return ji.colorMode == 2 ? 2 : ji.colorMode == 1 ? 1 : 3;
  return pc.pageColor == 2 ? 2 : 1;
}

namespace {

// The page start written for the printer (or the store).
INT outputStartPageCurrent(JobState* job, BOOL blankPage, SHORT tray) {
  if (!has(job, PAGECTRL_DOC_INFO_SET)) return -1;
  INT rc = 0;
  if (job->jobInfo.orientationComment) rc |= xl_comment(job->writer, "InformOrientation");
  const INT colour = _getColorModeArg(job, blankPage);
  const WORD source = _getInputBinArg(job, tray);
  if (!blankPage) job->pageCtrl.tray = source;
  WORD media = 0;
  FLOAT w = 0, l = 0;
  if (_getPaperArg(job, &media, &w, &l) != 0) return -1;
  rc |= jobOutput_redirect_startpage(job, colour, source, media, w, l);
  return rc ? -1 : 0;
}

// Tray and paper of a new physical page; ends the current sheet early when
// either changed.
INT checkChangingPaperOrTray(JobState* job) {
  JobInfo& ji = job->jobInfo;
  LayoutInfo& li = job->layoutInfo;
  bool changed = false;
  if (ji.checkTrayEachPage || ji.coverSheet == 1) {
    const SHORT before = li.tray;
    if (_getInputTray(job) != 0) li.tray = kTrayAuto;
    if (li.tray != before) changed = true;
  }
  if (ji.outputFollowsInput) {
    const PaperInfo& in = li.inputPaper;
    PaperInfo& out = li.outputPaper;
    if (in.paperId != out.paperId || in.width != out.width || in.length != out.length) {
      if (!job->pageCtrl.paperChanged) {
        const DWORD flag = out.flag;
        out = in;
        out.flag = flag;
      }
      if (li.tray == kTrayAuto) changed = true;
    }
  }
  if (changed) return _skip_backfaceInDuplex(job, _isNeed_InsertWhitePage(job, 0) ? TRUE : FALSE);
  return 0;
}

}  // namespace

INT _StartPage_Physical(JobState* job) {
  if (!job) return -1;
  if (job->pageCtrl.state & (PAGECTRL_PHYSICAL_OPEN | PAGECTRL_LOGICAL_OPEN)) return -1;
  JobInfo& ji = job->jobInfo;
  PageCtrl& pc = job->pageCtrl;
  INT rc = 0;

  // Blank sheets inserted before this sheet.
  if (ji.insertBlankSheets) {
    for (WORD& sheet : ji.blankSheetNumbers) {
      if (sheet != 0 && sheet == pc.sheetsDone + 1) {
        rc |= jobCtrl_initCGS(job, FALSE);
        rc |= _output_WhitePage(job, (SHORT)ji.insertBlankTray);
        if (_isNeed_InsertWhitePage(job, 2)) rc |= _output_WhitePage(job, (SHORT)ji.insertBlankTray);
        sheet = 0;
      }
    }
    if (rc) return -1;
  }

  pc.state |= PAGECTRL_PHYSICAL_OPEN;
  if (job->pesc.colorOverride && job->pesc.forcedPageColor >= 0) {
    rc |= jobInfo_pageColorMode_init(job, (DWORD)job->pesc.forcedPageColor);
  } else {
    rc |= jobInfo_pageColorMode_init(job, ji.colorMode);
  }
  rc |= jobCtrl_initCGS(job, FALSE);
  pc.paperDirection = _get_PaperDirection(job);
  rc |= checkChangingPaperOrTray(job);
  if (rc) return -1;
  if (ji.refusePhysicalPage) return -1;

  // The storing mode of the page.
  if (ji.poster) {
    rc |= _poster_start(job);
  } else if (ji.booklet) {
    if (!(pc.storing & PAGESTORE_IN_USE)) rc |= _booklet_startBook(job);
    rc |= _booklet_startPage(job);
  } else if (ji.colorMode == 0 || ji.fewColorMode) {
    rc |= _autoColor_start(job);
  } else if (ji.storeAllPages) {
    rc |= _storeAllPage_startPage(job);
  }
  if (rc) return -1;
  return outputStartPageCurrent(job, FALSE, job->layoutInfo.tray);
}

INT _StartPage_Logical(JobState* job) {
  if (!job || (job->pageCtrl.state & PAGECTRL_LOGICAL_OPEN)) return -1;
  JobInfo& ji = job->jobInfo;
  PageCtrl& pc = job->pageCtrl;
  INT rc = 0;
  pc.state |= PAGECTRL_LOGICAL_OPEN;
  if (jobCtrl_isPhysicalStampMode(job) && pc.logicalOnPhysical > 0) pc.logicalOnPhysical--;
  rc |= _timestamp_show(job, JOBMARK_START_PAGE);
  if (ji.formUse) {
    rc |= xl_formoverlay(job->writer);
  }
  if (pc.storing & PAGESTORE_XFORM_CMD) {
    rc |= jobOutput_redirect_setcoordinate(job, &kIdentity);
  } else {
    ynlxform matrix = {};
    if (pagemat_setPageMatrix_current(job, &matrix) != 0) {
      rc = -1;
    } else {
      rc |= jobOutput_redirect_setcoordinate(job, &matrix);
    }
  }
  if ((LONG)ji.thinLineMode != -1 && (LONG)ji.subpathMode != -1) {
    rc |= xl_setcuredrawmode(job->writer, (int32_t)ji.thinLineMode, (int32_t)ji.subpathMode);
  }
  if (ji.imageRotation == 1) pc.imageRotation = _get_ImageRotation_Flag(job);
  return rc ? -1 : 0;
}

INT jobCtrl_StartPage(JobState* job) {
  if (!job || aborted(job) || !started(job)) return -1;
  if (job->pageCtrl.state & PAGECTRL_LOGICAL_OPEN) return -1;
  if (!has(job, PAGECTRL_DOC_INFO_SET)) {
    jobCtrl_SetDocInfo(job);
    if (aborted(job)) return -1;
  }
  if (sendSheetOnly(job)) return 0;
  INT rc = 0;
  // After a reset the papers are read again.
  if (job->pageCtrl.state & PAGECTRL_RESET) {
    const PaperInfo before = job->layoutInfo.inputPaper;
    rc |= _getInputPaper(job);
    const PaperInfo& now = job->layoutInfo.inputPaper;
    const bool changed =
        before.paperId != now.paperId || before.width != now.width || before.length != now.length;
    if (changed && job->jobInfo.outputFollowsInput) rc |= _getOutputPaper(job);
  }
  if (!(job->pageCtrl.state & PAGECTRL_PHYSICAL_OPEN)) rc |= _StartPage_Physical(job);
  if (rc == 0) rc |= _StartPage_Logical(job);
  if (rc) return failStep(job);
  return 0;
}

INT jobCtrl_informStartDDI(JobState* job) {
  if (!job || aborted(job) || !started(job)) return -1;
  if (jobCtrl_isStampDrawMode(job)) return 0;
  if (!(job->pageCtrl.state & PAGECTRL_LOGICAL_OPEN)) {
    const INT rc = jobCtrl_StartPage(job);
    if (rc) return rc;
  }
  // The send sheet went out with the job start; the application's pages
  // have no place in such a job, yet its drawing must not fail.
  if (sendSheetOnly(job)) return JOBCTRL_DRAW_NOTHING;
  jobOutput_informEndDDI(job);
  const DWORD open =
      PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN | PAGECTRL_LOGICAL_OPEN;
  return has(job, open) ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Page end.

INT _EndPage_Physical(JobState* job) {
  if (!job || (job->pageCtrl.state & PAGECTRL_LOGICAL_OPEN)) return -1;
  const JobInfo& ji = job->jobInfo;
  PageCtrl& pc = job->pageCtrl;
  INT rc = 0;
  if (ji.poster && ji.posterCropMarks) rc |= _drawPosterTonbo(job);
  if (plain(job->devmode, job->printerData, 1337)) rc |= _drawNupFrame(job);
  if (!ji.formRegistration) rc |= jobOutput_redirect_showpage(job);
  rc |= jobOutput_redirect_endpage(job);
  rc |= _timestamp_show(job, JOBMARK_END_PHYSICAL);
  if (pc.storing & PAGESTORE_STORING) {
    if (ji.storeAllPages) {
      rc |= _storeAllPage_endPage(job);
    } else if (ji.booklet) {
      rc |= _booklet_endPage(job);
    } else if (ji.poster) {
      rc |= _poster_endPage(job);
    } else if (ji.colorMode == 0 || ji.fewColorMode) {
      rc |= _autoColor_endPage(job);
    } else {
      rc = -1;
    }
  }
  nextPagePhysical(job, true);
  pc.state &= ~PAGECTRL_PHYSICAL_OPEN;
  return rc ? -1 : 0;
}

INT _EndPage_Logical(JobState* job) {
  if (!job) return -1;
  PageCtrl& pc = job->pageCtrl;
  if (!(pc.state & PAGECTRL_LOGICAL_OPEN)) {
    if (job->jobInfo.skipBlankPages) return 0;
    const INT rc = jobCtrl_informStartDDI(job);
    if (rc == JOBCTRL_DRAW_NOTHING) return 0;
    if (rc) return rc;
  }
  INT rc = _timestamp_show(job, JOBMARK_END_LOGICAL);
  pc.state &= ~(PAGECTRL_LOGICAL_OPEN | PAGECTRL_RESET);
  pc.reserved98 = 0;
  pc.logicalPages++;
  pc.logicalOnPhysical++;
  const WORD perSheet = job->layoutInfo.pagesPerSheet ? job->layoutInfo.pagesPerSheet : 1;
  if (pc.logicalOnPhysical >= perSheet) rc |= _EndPage_Physical(job);
  return rc ? -1 : 0;
}

INT jobCtrl_EndPage(JobState* job) {
  if (!job || aborted(job)) return -1;
  if (sendSheetOnly(job)) {
    if (job->pageCtrl.logicalPages == 0 && !has(job, PAGECTRL_DOC_INFO_SET)) {
      jobCtrl_SetDocInfo(job);
      if (aborted(job)) return -1;
    }
    return 0;
  }
  if (!started(job)) return -1;
  if (_EndPage_Logical(job) != 0) {
    if (!aborted(job)) jobCtrl_AbortDoc(job);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Blank pages and early sheet ends.

INT _isNeed_InsertWhitePage(JobState* job, INT type) {
  if (!job) return 0;
  const JobInfo& ji = job->jobInfo;
  const LayoutInfo& li = job->layoutInfo;
  if (ji.sidesPerSheet != 2) return 0;
  if (type == 2) return queryDup_isEnableDuplex(job, &li.outputPaper, ji.coverTray) ? 1 : 0;
  if (job->pageCtrl.sidesUsed != 1) return 0;
  if (!queryDup_isEnableDuplex(job, &li.outputPaper, li.tray) || ji.booklet) return 0;
  if (ji.reverseOrder) return 1;
  if (type == 1 && ji.driverCopies) return 1;
  return 0;
}

INT _output_WhitePage(JobState* job, SHORT tray) {
  if (!job) return -1;
  PageCtrl& pc = job->pageCtrl;
  INT rc = 0;
  pc.state |= PAGECTRL_PHYSICAL_OPEN;
  rc |= outputStartPageCurrent(job, TRUE, tray);
  rc |= jobOutput_redirect_setcoordinate(job, &kIdentity);
  if (deviceSupports(job->devmode, job->printerData, kFuncUnchargedPage))
    rc |= xl_setunchargedpage(job->writer);
  rc |= jobOutput_redirect_showpage(job);
  rc |= jobOutput_redirect_endpage(job);
  pc.state &= ~PAGECTRL_PHYSICAL_OPEN;
  return rc ? -1 : 0;
}

INT _skip_backfaceInDuplex(JobState* job, BOOL force) {
  if (!job) return -1;
  PageCtrl& pc = job->pageCtrl;
  const JobInfo& ji = job->jobInfo;
  if (pc.sidesUsed == 0) return 0;
  INT rc = 0;
  if (ji.storeAllPages) {
    if (!(pc.storing & PAGESTORE_IN_USE)) return -1;
    pc.storing |= PAGESTORE_KEEP;
    rc |= _storeAllPage_startPage(job);
  }
  if (ji.reverseOrder || force) rc |= _output_WhitePage(job, job->layoutInfo.tray);
  rc |= _timestamp_show(job, JOBMARK_SKIP_BACKFACE);
  if (ji.storeAllPages) {
    rc |= _storeAllPage_endPage(job);
    pc.storing &= ~PAGESTORE_KEEP;
  }
  nextPagePhysical(job, false);
  return rc ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Document end, abort, disable, reset.

INT jobCtrl_EndDoc(JobState* job) {
  if (!job || aborted(job) || !started(job)) return -1;
  JobInfo& ji = job->jobInfo;
  PageCtrl& pc = job->pageCtrl;
  INT rc = 0;
  if (pc.state & PAGECTRL_LOGICAL_OPEN) {
    rc |= _timestamp_show(job, JOBMARK_END_JOB_OPEN_PAGE);
    rc |= _EndPage_Logical(job);
    if (pc.state & PAGECTRL_LOGICAL_OPEN) rc = -1;
  }
  if (rc == 0 && (pc.state & PAGECTRL_PHYSICAL_OPEN)) {
    rc |= _EndPage_Physical(job);
    if (plain(job->devmode, job->printerData, 339) != 1) rc |= _timestamp_show(job, JOBMARK_END_JOB_LEFT_NUP);
    if (pc.state & PAGECTRL_PHYSICAL_OPEN) rc = -1;
  }
  if (rc == 0 && _isNeed_InsertWhitePage(job, 1)) rc |= _skip_backfaceInDuplex(job, TRUE);

  if (pc.logicalPages > 0) {
    if (rc == 0) rc |= jobOutput_endjob(job);
    if (rc == 0) {
      if (pc.storing & PAGESTORE_IN_USE) {
        if (ji.formRegistration) {
          rc |= _formRegister_finish(job);
        } else if (job->faxCtrl.faxDevice && job->faxCtrl.repeatPerAddress) {
          rc |= _faxctrl_RepeatSendJob(job);
        } else {
          if (ji.headerDeferred) rc |= _sendJobHeader(job, 0);
          if (ji.storeAllPages) {
            rc |= _storeAllPage_finish(job);
          } else if (ji.booklet) {
            rc |= _booklet_finishBook(job);
          } else {
            rc = -1;
          }
          rc |= _sendJobFooter(job);
        }
        rc |= _pageStoring_dispose(job);
      } else {
        if (ji.trailingBlankSheet) {
          rc |= jobCtrl_initCGS(job, FALSE);
          rc |= _output_WhitePage(job, (SHORT)ji.trailingBlankTray);
        }
        rc |= _sendJobFooter(job);
      }
    }
    if (job->faxCtrl.faxDevice) rc |= _faxctrl_DeleteAddressFile(job);
    const INT closed = jobOutput_close(job, rc == 0);
    if (rc == 0 && closed == 0) {
      // Whether the document monitor takes the news changes nothing of
      // what the spooler holds.
      _Halvicor_Go(job);
    } else {
      rc = -1;
    }
  } else {
    rc |= jobOutput_close(job, rc == 0);
  }
  _releaseAllocatedResourceAtJob(job);
  pesc_ctl_restoreDevMode(job->devmode, &job->pesc);
  pc.state &= ~(PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET);
  // The end is released either way; its result says whether the job went
  // out whole.
  return rc ? -1 : 0;
}

INT jobCtrl_AbortDoc(JobState* job) {
  if (!job || aborted(job) || !started(job)) return -1;
  job->pageCtrl.state |= PAGECTRL_ABORTED;
  INT rc = jobOutput_close(job, FALSE);
  rc |= _releaseAllocatedResourceAtJob(job);
  job->pageCtrl.state &= ~(PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET);
  return rc ? -1 : 0;
}

INT jobCtrl_Disable(JobState* job) {
  if (!job) return -1;
  job->jobInfo.spoolerHandle = 0;
  job->pageCtrl.state = 0;
  job->pageCtrl.storing = 0;
  jobOutput_disable(job);
  _releaseAllocatedResourceAtJob(job);
  return 0;
}

INT jobCtrl_ResetDC(JobState* newJob, JobState* oldJob) {
  if (!newJob || !oldJob) return -1;
  if (aborted(oldJob) || aborted(newJob)) return -1;
  if (newJob->pageCtrl.state & PAGECTRL_LOGICAL_OPEN) return -1;
  newJob->pageCtrl.state |= PAGECTRL_RESET;
  return 0;
}

INT jobCtrl_isJobOpened(JobState* job) {
  return job && has(job, PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Stamps.

namespace {
bool jobHasStamp(const JobState* job) { return job->jobInfo.sheetStamp || job->jobInfo.pageStamp; }
}  // namespace

INT jobCtrl_isStampDrawMode(JobState* job) {
  return job && job->pageCtrl.stampDrawMode && jobHasStamp(job) ? 1 : 0;
}

INT jobCtrl_isPhysicalStampMode(JobState* job) {
  if (!job) return 0;
  if (job->pageCtrl.stampDrawMode && !jobHasStamp(job)) return 0;
  if (job->pageCtrl.stampPhysical) return 1;
  if (job->pageCtrl.stampDrawMode) return job->jobInfo.sheetStamp ? 1 : 0;
  return 0;
}

INT jobCtrl_isStampTransparency(JobState* job) {
  if (!job || !job->pageCtrl.stampDrawMode || !jobHasStamp(job)) return 0;
  return (INT)job->jobInfo.stampTransparency;
}

INT jobCtrl_setStampDrawMode(JobState* job, BOOL on, BOOL physical) {
  if (!job || !has(job, PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN)) return -1;
  PageCtrl& pc = job->pageCtrl;
  if (on) {
    if (!pc.stampDrawMode && !jobHasStamp(job)) return -1;
    pc.stampDrawMode = 1;
  } else {
    pc.stampDrawMode = 0;
  }
  pc.stampPhysical = physical ? 1 : 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Other entries.

INT jobCtrl_setFaxInfo(JobState* job, DWORD size, const BYTE* block) {
  if (!job || !block || size == 0) return -1;
  if (!job->faxCtrl.faxDevice) return 0;
  return _faxCtrl_setFaxInfo(job, size, block);
}

INT jobCtrl_privateEscape_init(JobState* job) {
  if (!job) return -1;
  DWORD item5 = 255;
  if (job->ddd && job->ddd->pPrimary)
    item5 = ddd_GetPrinterInfo_orderedItem_Indirect(job->ddd->pPrimary, 5, 1, 0);
  if (item5 == 255) return -1;
  const DWORD version = jobInfo_getPDLVersion_forApplink(_getPDLVersion(job), job->devmode, job->printerData);
  return pesc_ctl_initPescPdev(&job->pesc, version, (DWORD)plain(job->devmode, job->printerData, 4103),
                               item5 == 2 ? 1 : 0);
}

INT conv_ynlxform_foxform(const ynlxform* matrix, FLOAT* out) {
  if (!matrix || !out) return -1;
  const FLOAT values[6] = {matrix->m11, matrix->m12, matrix->m21, matrix->m22, matrix->dx, matrix->dy};
  std::memcpy(out, values, sizeof(values));
  return 0;
}
