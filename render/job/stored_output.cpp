// The page-storing modes of job control: which pages are stored and in what
// order and placement they are written back (poster tiles, booklet
// sections, collated copies, automatic colour, form registration). Both
// graphics DLLs compile it; writing a stored page back is the job output's
// (user mode: stored_replay.cpp).
#include <algorithm>
#include <vector>

#include "job/job_ctrl.h"
#include "job/job_services.h"
#include "job/job_settings.h"
#include "job/job_startend.h"
#include "job/page_layout.h"
#include "job/page_store.h"
#include "pagestore.h"
#include "xl_ops.h"
#include "xl_printer.h"

namespace {

constexpr DWORD kMirrorOffBit = 0x400;  // printer-information item 26

bool storeInUse(const JobState* job) { return (job->pageCtrl.storing & PAGESTORE_IN_USE) != 0; }
bool pageBeingStored(const JobState* job) { return (job->pageCtrl.storing & PAGESTORE_STORING) != 0; }

WORD nextStoredPage(const JobState* job) {
  return (WORD)(jobData_page_firstPage(job->jobData) + jobData_page_count(job->jobData));
}

// Starts storing the current physical page with `mode`; the store is
// started first when none is in use.
INT storeCurrentPage(JobState* job, DWORD mode, WORD step, bool recordPaper) {
  const JobInfo& ji = job->jobInfo;
  PageCtrl& pc = job->pageCtrl;
  if (!storeInUse(job) && jobOutput_pageStoring_init(job, pc.physicalPages, step) != 0) return -1;
  if (pc.physicalPages != nextStoredPage(job)) return -1;
  if (jobOutput_pageStoring_start(job, pc.physicalPages, pc.pageColor, mode, ji.fewColorMode,
                                  (DWORD)(WORD)ji.fewColorLimit, ji.fewColorExtra) != 0) {
    return -1;
  }
  if (recordPaper &&
      jobOutput_pageStoring_setPaperInfo(job, &job->layoutInfo.inputPaper,
                                         job->layoutInfo.documentOrientation, pc.physicalPages) != 0) {
    return -1;
  }
  return 0;
}

// A copy of the layout with a stored page's paper and orientation.
INT layoutOfPage(JobState* job, WORD page, LayoutInfo* layout) {
  *layout = job->layoutInfo;
  return jobOutput_pageStoring_getPaperInfo(job, &layout->inputPaper, &layout->documentOrientation, page);
}

// The blank sheets around the pages of one copy.
INT trailingBlankSheet(JobState* job, bool withCoverBack) {
  const JobInfo& ji = job->jobInfo;
  if (!ji.trailingBlankSheet) return 0;
  INT rc = jobCtrl_initCGS(job, FALSE);
  rc |= _output_WhitePage(job, (SHORT)ji.trailingBlankTray);
  if (withCoverBack && _isNeed_InsertWhitePage(job, 2)) rc |= _output_WhitePage(job, ji.coverTray);
  return rc ? -1 : 0;
}

INT insertedBlankCover(JobState* job) {
  const JobInfo& ji = job->jobInfo;
  if (ji.coverSheet != 2) return 0;
  INT rc = _output_WhitePage(job, ji.coverTray);
  if (_isNeed_InsertWhitePage(job, 2)) rc |= _output_WhitePage(job, ji.coverTray);
  return rc ? -1 : 0;
}

}  // namespace

// ---- Poster ------------------------------------------------------------------------

INT _poster_start(JobState* job) {
  if (!job) return -1;
  const JobInfo& ji = job->jobInfo;
  if (ji.booklet || ji.pagesPerSheet > 1) return -1;
  const WORD step = ji.storeAllPages ? PAGESTORE_STEP_JOB : PAGESTORE_STEP_ONE;
  return storeCurrentPage(job, PAGESTORE_KEEP | PAGESTORE_START_CMD | PAGESTORE_XFORM_CMD, step, true);
}

INT _poster_endPage(JobState* job) {
  if (!job) return -1;
  const WORD page = job->pageCtrl.physicalPages;
  INT rc = jobOutput_pageStoring_stop(job, page);
  if (job->jobInfo.storeAllPages) return rc;
  if (rc == 0) rc |= _outputStoredPage_forPosterWithPage(job, page);
  rc |= jobOutput_pageStoring_dispose(job);
  return rc ? -1 : 0;
}

INT _outputStoredPage_forPosterWithPage(JobState* job, WORD page) {
  if (!job) return -1;
  LayoutInfo layout{};
  if (layoutOfPage(job, page, &layout) != 0) return -1;
  PosterLayoutParam param{};
  if (pstrJob_getLayoutParam(&layout, &param) != 0) return -1;
  if (param.columns <= 0 || param.rows <= 0) return -1;
  const DWORD tiles = (DWORD)param.columns * (DWORD)param.rows;
  INT rc = 0;
  for (DWORD i = 0; i < tiles && rc == 0; ++i) {
    const INT tile = (INT)(job->jobInfo.reverseOrder ? tiles - 1 - i : i);
    ynlxform m{};
    if (pstrJob_getPageXform(&m, &param, tile) != 0) return -1;
    rc |= jobOutput_output_aStoredPage_withOtherPageColor(
        job, page, REPLACE_STARTPAGE | REPLACE_SETCOORDINATE, &m, STORED_NO_OTHER_PAGE,
        job->jobInfo.colorMode, STORED_NO_OVERRIDE);
  }
  if (jobOutput_storedPagesWritten(job) != 0) rc = -1;
  return rc ? -1 : 0;
}

// ---- Booklet -----------------------------------------------------------------------

INT _booklet_startBook(JobState* job) {
  if (!job) return -1;
  JobInfo& ji = job->jobInfo;
  if (ji.poster || ji.pagesPerSheet > 1) return -1;
  if (jobOutput_pageStoring_init(job, job->pageCtrl.physicalPages, PAGESTORE_STEP_JOB) != 0) return -1;
  ji.bookletMirrored = (jobset::printerInfo26(job) & kMirrorOffBit) ? 0 : 1;
  return 0;
}

INT _booklet_startPage(JobState* job) {
  if (!job || !storeInUse(job)) return -1;
  return storeCurrentPage(job, 0x3E, PAGESTORE_STEP_JOB, true);
}

INT _booklet_endPage(JobState* job) {
  if (!job) return -1;
  const JobInfo& ji = job->jobInfo;
  INT rc = jobOutput_pageStoring_stop(job, job->pageCtrl.physicalPages);
  if (ji.storeAllPages || rc) return rc;
  if (ji.bookletDivision == 2) {
    const WORD first = jobData_page_firstPage(job->jobData);
    const WORD last = (WORD)(nextStoredPage(job) - 1);
    if (booklet_checkSession(first, last, (WORD)ji.bookletSheetsPerSection,
                             ji.coverNoDuplex ? TRUE : FALSE) == 1) {
      rc |= _booklet_finishBook(job);
      rc |= jobOutput_pageStoring_dispose(job);
    }
  }
  return rc ? -1 : 0;
}

INT _booklet_finishBook(JobState* job) {
  if (!job) return -1;
  if (!storeInUse(job)) return 0;
  return _outputStoredPage_forBooklet(job);
}

INT _outputStoredPage_forBooklet(JobState* job) {
  if (!job) return -1;
  const JobInfo& ji = job->jobInfo;
  const WORD count = jobData_page_count(job->jobData);
  if (count == 0) return 0;
  const WORD first = jobData_page_firstPage(job->jobData);
  const WORD last = (WORD)(first + count - 1);
  const bool cover = ji.coverNoDuplex != 0;
  struct Section {
    WORD first, last;
  };
  std::vector<Section> sections;
  if (ji.storeAllPages && ji.bookletDivision == 2 && ji.bookletSheetsPerSection > 0) {
    const DWORD p = 4u * (DWORD)ji.bookletSheetsPerSection;
    const DWORD k = cover ? (count + p - 3) / p : (count + p - 1) / p;
    for (DWORD i = 0; i < k; ++i) {
      // A one-sided cover takes two pages' room from the first section.
      const DWORD start = first + i * p - (cover && i > 0 ? 2 : 0);
      DWORD end = start + p - 1 - (cover && i == 0 ? 2 : 0);
      if (i + 1 == k || end > last) end = last;
      sections.push_back({(WORD)start, (WORD)end});
    }
    if (ji.reverseOrder) std::reverse(sections.begin(), sections.end());
  } else if (ji.bookletDivision == 1) {
    const BOOL reverse = ji.reverseOrder ? TRUE : FALSE;
    const WORD sheets = (WORD)ji.bookletSheetsPerSection;
    const INT k = booklet_getBookletPartitionList(count, reverse, sheets, nullptr, 0);
    if (k <= 0) return -1;
    std::vector<BookletSection> list((size_t)k);
    if (booklet_getBookletPartitionList(count, reverse, sheets, list.data(), k) != k) return -1;
    for (const BookletSection& s : list) {
      if (s.first > s.last || s.last >= count) return -1;
      sections.push_back({(WORD)(first + s.first), (WORD)(first + s.last)});
    }
  } else {
    sections.push_back({first, last});
  }
  INT rc = 0;
  for (const Section& s : sections) {
    rc |= _outputStoredPage_forBookletWithPage(job, s.first, s.last);
    if (rc) break;
  }
  return rc ? -1 : 0;
}

INT _outputStoredPage_forBookletWithPage(JobState* job, WORD first, WORD last) {
  if (!job || last < first) return -1;
  const JobInfo& ji = job->jobInfo;
  const LayoutInfo& li = job->layoutInfo;
  const BOOL cover = ji.coverNoDuplex ? TRUE : FALSE;
  const INT sides = booklet_getNumOfPaperSurfaces(first, last, cover);
  if (sides < 0) return -1;
  const bool mirrored = (ji.bookletMirrored != 0) != (ji.reverseOrder != 0);
  const bool bindingSide2 = li.bookletBinding == 2;
  const WORD coverBin = ji.coverSheet == 1 ? _getInputBinArg(job, ji.coverTray) : STORED_NO_OVERRIDE;
  INT rc = 0;
  // The matrix of a page on one half of the sheet side.
  auto matrixOf = [&](WORD page, INT position, ynlxform* m) {
    LayoutInfo layout{};
    BookletParams params{};
    if (layoutOfPage(job, page, &layout) != 0 ||
        _set_bookletParams(&params, &layout, position, bindingSide2 ? 1 : 0, page) != 0) {
      return -1;
    }
    return booklet_getLayoutMatrics(m, &params);
  };
  for (INT s = 0; s < sides && rc == 0; ++s) {
    const INT pos[2] = {
        booklet_getLogicalPage(first, last, (WORD)s, li.bookletBinding, 0, mirrored ? TRUE : FALSE, cover),
        booklet_getLogicalPage(first, last, (WORD)s, li.bookletBinding, 1, mirrored ? TRUE : FALSE, cover)};
    if (pos[0] == -1 || pos[1] == -1) return -1;
    // The cover is the book's first sheet: the side with page 0, and page
    // 1's side when the cover tray prints both sides. The first sheet of a
    // later section is an ordinary sheet.
    WORD override = STORED_NO_OVERRIDE;
    if (coverBin != STORED_NO_OVERRIDE) {
      for (INT p : pos) {
        if (p == 0 || (p == 1 && !ji.coverNoDuplex)) override = coverBin;
      }
    }
    const bool blank0 = pos[0] == BOOKLET_BLANK_PAGE, blank1 = pos[1] == BOOKLET_BLANK_PAGE;
    if (blank0 && blank1) {
      if (!mirrored) rc |= _output_WhitePage(job, li.tray);
    } else if (blank0 || blank1) {
      const INT position = blank0 ? 1 : 0;
      const WORD page = (WORD)pos[position];
      ynlxform m{};
      if (matrixOf(page, position, &m) != 0) return -1;
      rc |= jobOutput_output_aStoredPage_withOtherPageColor(job, page, 0xF, &m, STORED_NO_OTHER_PAGE,
                                                            ji.colorMode, override);
    } else {
      const INT high = pos[0] > pos[1] ? 0 : 1;
      const INT low = 1 - high;
      ynlxform mh{}, ml{};
      if (matrixOf((WORD)pos[high], high, &mh) != 0 || matrixOf((WORD)pos[low], low, &ml) != 0) return -1;
      rc |= jobOutput_output_aStoredPage_withOtherPageColor(job, (WORD)pos[high],
                                                            REPLACE_STARTPAGE | REPLACE_SETCOORDINATE, &mh,
                                                            pos[low], ji.colorMode, override);
      if (rc == 0) {
        rc |= jobOutput_output_aStoredPage_withOtherPageColor(
            job, (WORD)pos[low], REPLACE_SHOWPAGE | REPLACE_ENDPAGE | REPLACE_SETCOORDINATE, &ml,
            STORED_NO_OTHER_PAGE, ji.colorMode, override);
      }
    }
  }
  if (jobOutput_storedPagesWritten(job) != 0) rc = -1;
  return rc ? -1 : 0;
}

// ---- Automatic colour ----------------------------------------------------------------

INT _autoColor_start(JobState* job) {
  if (!job || pageBeingStored(job)) return -1;
  if (job->jobInfo.storeAllPages)
    return storeCurrentPage(job, PAGESTORE_KEEP | PAGESTORE_START_CMD, PAGESTORE_STEP_JOB, false);
  return storeCurrentPage(job, PAGESTORE_START_CMD, PAGESTORE_STEP_ONE, false);
}

INT jobOutput_flushCurrentPage_forColors(JobState* job) {
  if (!job || !pageBeingStored(job)) return -1;
  if (jobData_page_count(job->jobData) != 0) return -1;
  const WORD page = nextStoredPage(job);
  INT rc = jobOutput_pageStoring_stop(job, page);
  if (rc == 0) {
    rc |= jobOutput_output_aStoredPage_withOtherPageColor(job, page, REPLACE_STARTPAGE, nullptr,
                                                          STORED_NO_OTHER_PAGE, 0, STORED_NO_OVERRIDE);
  }
  rc |= jobOutput_pageStoring_dispose(job);
  return rc ? -1 : 0;
}

namespace {
// The stored part of an automatic-colour page goes out once the page no
// longer needs to stay in the store.
bool flushable(const JobState* job) {
  return pageBeingStored(job) && !(job->pageCtrl.storing & PAGESTORE_KEEP);
}
}  // namespace

INT jobOutput_informEndDDI(JobState* job) {
  if (!job) return -1;
  const DWORD open =
      PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN | PAGECTRL_LOGICAL_OPEN;
  if ((job->pageCtrl.state & open) != open) return -1;
  if (flushable(job) && job->pageCtrl.pageColor != 0 && !job->pageCtrl.fewColor.enable)
    return jobOutput_flushCurrentPage_forColors(job);
  return 0;
}

INT _autoColor_endPage(JobState* job) {
  if (!job) return -1;
  const JobInfo& ji = job->jobInfo;
  if ((ji.colorMode != 0 && !ji.fewColorMode) || ji.poster || ji.booklet || !pageBeingStored(job)) return -1;
  if (flushable(job)) return jobOutput_flushCurrentPage_forColors(job);
  return 0;
}

// ---- Store-all -----------------------------------------------------------------------

INT _storeAllPage_start(JobState* job) {
  if (!job) return -1;
  if (pageBeingStored(job) || storeInUse(job)) return 0;
  return jobOutput_pageStoring_init(job, job->pageCtrl.physicalPages, PAGESTORE_STEP_JOB);
}

INT _storeAllPage_startPage(JobState* job) {
  if (!job) return -1;
  const JobInfo& ji = job->jobInfo;
  if (ji.booklet || ji.poster || pageBeingStored(job)) return -1;
  // A side skipped at a sheet's end comes marked as a page that stays stored.
  job->pageCtrl.storing &= ~PAGESTORE_KEEP;
  return storeCurrentPage(job, PAGESTORE_KEEP, PAGESTORE_STEP_JOB, true);
}

INT _storeAllPage_endPage(JobState* job) {
  if (!job) return -1;
  return jobOutput_pageStoring_stop(job, job->pageCtrl.physicalPages);
}

INT _outputStoredPage_allPage(JobState* job) {
  if (!job) return -1;
  const JobInfo& ji = job->jobInfo;
  const WORD count = jobData_page_count(job->jobData);
  const WORD first = jobData_page_firstPage(job->jobData);
  INT rc = 0;
  for (WORD i = 0; i < count && rc == 0; ++i) {
    const WORD page = (WORD)(ji.reverseOrder ? first + count - 1 - i : first + i);
    if (ji.poster) {
      rc |= _outputStoredPage_forPosterWithPage(job, page);
    } else {
      rc |= jobOutput_output_aStoredPage_withOtherPageColor(
          job, page, REPLACE_STARTPAGE, nullptr, STORED_NO_OTHER_PAGE, ji.colorMode, STORED_NO_OVERRIDE);
    }
  }
  return rc ? -1 : 0;
}

INT _storeAllPage_finish(JobState* job) {
  if (!job || !storeInUse(job)) return -1;
  const JobInfo& ji = job->jobInfo;
  const INT copies = ji.driverCopies && ji.copies > 1 ? ji.copies : 1;
  const int32_t control = Printer_SetCGSControl(job->printer, 0);
  INT rc = 0;
  for (INT copy = 0; copy < copies && rc == 0; ++copy) {
    if (copy > 0 && _isNeed_InsertWhitePage(job, 1)) rc |= _output_WhitePage(job, job->layoutInfo.tray);
    rc |= ji.reverseOrder ? trailingBlankSheet(job, true) : insertedBlankCover(job);
    if (rc) break;
    rc |= ji.booklet ? _booklet_finishBook(job) : _outputStoredPage_allPage(job);
    if (rc) break;
    rc |= ji.reverseOrder ? insertedBlankCover(job) : trailingBlankSheet(job, false);
  }
  Printer_SetCGSControl(job->printer, control);
  return rc ? -1 : 0;
}

// ---- Form registration and the store's end -------------------------------------------

INT _formRegister_finish(JobState* job) {
  if (!job) return -1;
  const JobInfo& ji = job->jobInfo;
  INT rc = jobOutput_pageStoring_stop(job, job->pageCtrl.physicalPages);
  if (!ji.formFileDisabled) {
    const INT redirect = jobOutput_changeSpool_forFormRegister(job);
    if (redirect != 0) return -1;
  }
  rc |= _sendJobHeader(job, 0);
  if (jobData_page_count(job->jobData) > 0) {
    rc |= jobOutput_output_aStoredPage_withOtherPageColor(job, jobData_page_firstPage(job->jobData),
                                                          REPLACE_STARTPAGE, nullptr, STORED_NO_OTHER_PAGE,
                                                          ji.colorMode, STORED_NO_OVERRIDE);
  }
  if (job->writer) rc |= xl_formregister_end(job->writer);
  rc |= _sendJobFooter(job);
  if (!ji.formFileDisabled) rc |= jobOutput_stopSpool_forFormRegister(job);
  return rc ? -1 : 0;
}

INT _pageStoring_dispose(JobState* job) {
  if (!job) return -1;
  if (!storeInUse(job)) return 0;
  return jobOutput_pageStoring_dispose(job);
}
