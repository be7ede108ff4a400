// Job control's side of the page store: storing pages, their paper and
// colour facts, and the routing of the writer's page operations.
#include "job/page_store.h"

#include <cstring>

#include "job/job_services.h"
#include "job/kovlcmnt.h"
#include "pagestore.h"
#include "xl_ops.h"
#include "xl_printer.h"

namespace {

// Serves twice: start refuses a mode with bits outside this set, and stop clears the same set when
// the page ends. Each *_CMD bit makes one redirect function record a command block in the store.
constexpr DWORD kModeBits =
    PAGESTORE_KEEP | PAGESTORE_START_CMD | PAGESTORE_END_CMD | PAGESTORE_CLOSE_CMD | PAGESTORE_XFORM_CMD;
// Both bits are needed for a page to count as being stored; PAGESTORE_IN_USE alone means the store
// is open but between pages.
constexpr DWORD kStoring = PAGESTORE_IN_USE | PAGESTORE_STORING;
constexpr DWORD kPageOpen = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN;
constexpr BYTE kCustomMediaSize = 81;
constexpr uint16_t kAbsent = 0xFFFF;
constexpr uint16_t kMillimetres = 1;

bool pageOpen(const JobState* job) { return (job->pageCtrl.state & kPageOpen) == kPageOpen; }

// True while a page is being stored with the mode bit.
bool storedWith(const JobState* job, DWORD bit) {
  return (job->pageCtrl.storing & kStoring) == kStoring && (job->pageCtrl.storing & bit);
}

// Fetches the whole record, so the setters can replace their own fields and write the rest back
// unchanged.
INT readInfo(JobState* job, WORD page, StoredPageInfo* info) {
  return jobData_page_getPageInfo(job->jobData, page, STORED_INFO_SIZE, info);
}

}  // namespace

// ---- Storing -------------------------------------------------------------------------

INT jobOutput_pageStoring_init(JobState* job, WORD firstPage, WORD step) {
  // Any non-zero storing value is refused, so a second init has to wait until dispose has reset
  // it.
  if (!job || !(job->pageCtrl.state & PAGECTRL_DOC_INFO_SET) || job->pageCtrl.storing != 0) return -1;
  job->pageCtrl.storedPageCount = 0;
  job->pageCtrl.storing = PAGESTORE_IN_USE;
  job->pageCtrl.firstStoredPage = firstPage;
  if (jobData_page_startToUse(job->jobData, firstPage, STORED_INFO_SIZE, step) != 0) {
    // Rolling back to 0 lets init be tried again and turns a later dispose into a no-op.
    job->pageCtrl.storing = 0;
    return -1;
  }
  return 0;
}

INT jobOutput_pageStoring_start(JobState* job, WORD page, DWORD colorState, DWORD mode, DWORD fewEnable,
                                DWORD fewLimit, DWORD fewExtra) {
  // An exact comparison, not a bit test: it demands an earlier init and also refuses a start while
  // another page is still being stored.
  if (!job || job->pageCtrl.storing != PAGESTORE_IN_USE) return -1;
  if (!mode || (mode & ~(kModeBits)) || colorState > 2) return -1;
  if (fewColor_init(&job->pageCtrl.fewColor, fewEnable, fewLimit, fewExtra) != 0) return -1;
  if (jobData_page_startToStore(job->jobData, page) != 0) return -1;
  // Set only once the store has accepted the page, so after a failed start the redirect functions
  // still go to the writer.
  job->pageCtrl.storing = PAGESTORE_IN_USE | PAGESTORE_STORING | mode;
  job->pageCtrl.pageColor = colorState;
  return 0;
}

// Returns 0 when no page is being stored. Otherwise every step runs even if an earlier one fails;
// the failure shows only in the result.
INT jobOutput_pageStoring_stop(JobState* job, WORD page) {
  if (!job) return -1;
  PageCtrl& pc = job->pageCtrl;
  if ((pc.storing & kStoring) != kStoring) return 0;
  INT rc = 0;
  // The sink's buffer belongs to the page: it goes into the store first.
  if (jobData_page_endToStore(job->jobData) != 0) rc = -1;
  // pageColor is read at the end of the page, so a change made by jobOutput_setColorModeToColor
  // while the page was being stored reaches its record.
  if (_pageStoring_setColorInfo(job, pc.pageColor, &pc.fewColor, page) != 0) rc = -1;
  // PAGESTORE_IN_USE stays set, which is the exact state that the next start or dispose requires.
  pc.storing &= ~(kModeBits | PAGESTORE_STORING);
  pc.storedPageCount++;
  return rc;
}

// A page still being stored must be stopped first, or this returns -1 and changes nothing. Once
// past the checks, storing is reset even if ending the use fails.
INT jobOutput_pageStoring_dispose(JobState* job) {
  if (!job) return -1;
  if (!(job->pageCtrl.storing & PAGESTORE_IN_USE)) return 0;
  if (job->pageCtrl.storing != PAGESTORE_IN_USE) return -1;
  const INT rc = jobData_page_endToUse(job->jobData);
  job->pageCtrl.storing = 0;
  return rc;
}

// Reads the record, changes it and writes it back, so the colour facts saved for the same page
// survive.
INT jobOutput_pageStoring_setPaperInfo(JobState* job, const PaperInfo* paper, DWORD orientation, WORD page) {
  if (!job || !paper) return -1;
  StoredPageInfo info{};
  if (readInfo(job, page, &info) != 0) return -1;
  info.paper = *paper;
  info.orientation = orientation;
  return jobData_page_setPageInfo(job->jobData, page, STORED_INFO_SIZE, &info);
}

INT jobOutput_pageStoring_getPaperInfo(JobState* job, PaperInfo* paper, DWORD* orientation, WORD page) {
  if (!job || !paper || !orientation) return -1;
  StoredPageInfo info{};
  if (readInfo(job, page, &info) != 0) return -1;
  *paper = info.paper;
  *orientation = info.orientation;
  return 0;
}

INT _pageStoring_setColorInfo(JobState* job, DWORD colorState, const FewColorInfo* fewColor, WORD page) {
  if (!job || !fewColor) return -1;
  StoredPageInfo info{};
  if (readInfo(job, page, &info) != 0) return -1;
  info.colorState = colorState;
  info.fewColor = *fewColor;
  return jobData_page_setPageInfo(job->jobData, page, STORED_INFO_SIZE, &info);
}

INT _pageStoring_getColorInfo(JobState* job, DWORD* colorState, FewColorInfo* fewColor, WORD page) {
  if (!job || !colorState || !fewColor) return -1;
  StoredPageInfo info{};
  if (readInfo(job, page, &info) != 0) return -1;
  *colorState = info.colorState;
  *fewColor = info.fewColor;
  return 0;
}

// ---- Page operations -------------------------------------------------------------------

INT _spoolout_startpage(JobState* job, INT colorArg, INT inputBin, INT mediaSize, FLOAT customWidth,
                        FLOAT customLength) {
  if (!job || !job->writer) return -1;
  INT rc = 0;
  // Only the low four bits select the colour comment: 0x12 gives 2 and so writes comment 3, while
  // a nibble other than 1 or 2 writes none.
  const INT nibble = colorArg & 0xF;
  if (nibble == 1) rc |= xl_colorcomment(job->writer, 1);
  if (nibble == 2) rc |= xl_colorcomment(job->writer, 3);
  const bool custom = mediaSize == kCustomMediaSize;
  // For media size 81 the size code is passed as absent; the custom width and length are passed in
  // either case.
  rc |= xl_beginpage(job->writer, 0, (uint16_t)inputBin, custom ? kAbsent : (uint16_t)mediaSize, customWidth,
                     customLength, kMillimetres, nullptr, kAbsent, kAbsent, kAbsent, kAbsent);
  rc |= kovlcmnt_setPageInfo(job);
  return rc ? -1 : 0;
}

INT _spoolout_showpage(JobState* job) {
  if (!job || !job->writer) return -1;
  return xl_endpage(job->writer, 0);
}

// Writes nothing to the output; it only checks the job.
INT _spoolout_endpage(JobState* job) { return job ? 0 : -1; }

INT _spoolout_setcoordinate(JobState* job, const ynlxform* matrix) {
  if (!job || !matrix) return -1;
  return Printer_SetCoordinate(job->printer, matrix) == 0 ? 0 : -1;
}

INT _spoolout_renew_setcoordinate(JobState* job, const ynlxform* matrix) {
  return _spoolout_setcoordinate(job, matrix);
}

INT jobOutput_redirect_setcoordinate(JobState* job, const ynlxform* matrix) {
  if (!job || !matrix) return -1;
  // Without an open page the matrix is dropped and the call still counts as a success.
  if (!pageOpen(job)) return 0;
  if (storedWith(job, PAGESTORE_XFORM_CMD)) {
    // The matrix is recorded first; if that fails, the virtual coordinate call is not made.
    if (jobData_page_writeCmdBlock(job->jobData, CMDBLOCK_SETCOORDINATE, sizeof(ynlxform), matrix) != 0)
      return -1;
    return Printer_SetCoordinate_Virtual(job->printer, matrix) == 0 ? 0 : -1;
  }
  return _spoolout_renew_setcoordinate(job, matrix);
}

INT jobOutput_redirect_startpage(JobState* job, INT colorArg, INT inputBin, INT mediaSize, FLOAT customWidth,
                                 FLOAT customLength) {
  if (!job) return -1;
  const JobInfo& ji = job->jobInfo;
  INT rc = 0;
  // With a form in use outside booklets, embedding comes before the page start and the overlay
  // after it, on both the stored and the direct path.
  if (ji.formUse && !ji.booklet) rc |= _formUse_embed(job);
  if (storedWith(job, PAGESTORE_START_CMD)) {
    StoredStartPageParams params{};
    // The casts keep the low eight bits, so a colorArg of 0x102 is stored as 0x02.
    params.colorArg = (BYTE)colorArg;
    params.inputBin = (BYTE)inputBin;
    params.mediaSize = (BYTE)mediaSize;
    params.customWidth = customWidth;
    params.customHeight = customLength;
    params.outputPaper = job->layoutInfo.outputPaper;
    params.tray = (SHORT)job->pageCtrl.tray;
    params.pageKind = (LONG)job->pageCtrl.pageKind;
    // Form registration suppresses the page start on both paths, yet a stored page still pushes
    // the graphics state below.
    if (!ji.formRegistration) {
      rc |= jobData_page_writeCmdBlock(job->jobData, CMDBLOCK_STARTPAGE, sizeof params, &params);
    }
    // Matched by xl_popgs in jobOutput_redirect_showpage. The push depends on PAGESTORE_START_CMD
    // and the pop on PAGESTORE_END_CMD, so the pair balances only when a mode carries both bits or
    // neither.
    rc |= xl_pushgs(job->writer);
  } else if (!ji.formRegistration) {
    rc |= _spoolout_startpage(job, colorArg, inputBin, mediaSize, customWidth, customLength);
  }
  if (ji.formUse && !ji.booklet) rc |= _formUse_overlay(job);
  return rc ? -1 : 0;
}

INT jobOutput_redirect_showpage(JobState* job) {
  if (!job || !(job->pageCtrl.state & PAGECTRL_DOC_INFO_SET)) return -1;
  if (storedWith(job, PAGESTORE_END_CMD)) {
    INT rc = xl_popgs(job->writer);
    // The block has no payload; its type alone marks the command.
    rc |= jobData_page_writeCmdBlock(job->jobData, CMDBLOCK_SHOWPAGE, 0, nullptr);
    return rc ? -1 : 0;
  }
  return _spoolout_showpage(job);
}

INT jobOutput_redirect_endpage(JobState* job) {
  if (!job || !(job->pageCtrl.state & PAGECTRL_DOC_INFO_SET)) return -1;
  if (storedWith(job, PAGESTORE_CLOSE_CMD)) {
    return jobData_page_writeCmdBlock(job->jobData, CMDBLOCK_ENDPAGE, 0, nullptr);
  }
  return _spoolout_endpage(job);
}

// ---- Automatic colour -------------------------------------------------------------------

INT jobOutput_isFixedAutoColorMode(JobState* job) {
  // Gives 0 only while a page is open with pageColor 0; a null job, a closed page or colour 1 or 2
  // gives 1.
  if (!job) return 1;
  return pageOpen(job) && job->pageCtrl.pageColor == 0 ? 0 : 1;
}

INT jobOutput_isFixedVagueAutoColor(JobState* job) {
  if (!job) return 0;
  // Needs the same open page with pageColor 0, plus a clear vagueAutoColor; here a null job gives
  // 0.
  return pageOpen(job) && job->pageCtrl.pageColor == 0 && !job->jobInfo.vagueAutoColor ? 1 : 0;
}

INT jobOutput_setColorModeToColor(JobState* job) {
  // The switch works once per page colour setting: it moves 0 to 2, and a repeated call finds 2
  // and returns -1.
  if (!job || !pageOpen(job) || job->pageCtrl.pageColor != 0) return -1;
  job->pageCtrl.pageColor = 2;
  return 0;
}
