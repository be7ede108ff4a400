// Writing a stored page back in the user-mode build: the page's bytes are
// copied from the page store to the sink and each command block is written
// in its final form; the colour argument merges the stored colour facts.
#include "job/job_services.h"
#include "job/page_store.h"
#include "pagestore.h"
#include "xl_printer.h"

namespace {

// Upper bound of one read, not of a stored run: the inner loop of _output_aStoredPage goes round
// again until the run is used up.
constexpr WORD kCopyPiece = 1024;

bool storeInUse(const JobState* job) { return (job->pageCtrl.storing & PAGESTORE_IN_USE) != 0; }

}  // namespace

// ---- Writing a stored page back ----------------------------------------------------

void _concat_ynlXform(ynlxform* out, const ynlxform* p, const ynlxform* q) {
  // A point goes through p first and then q. With p doubling x and adding 10 and q adding 5, x = 1
  // gives 12 and then 17; the product has m11 = 2 and dx = 15, which gives 17 too. The result is
  // built in r first, so out may be the same matrix as p or q.
  const ynlxform r = {p->m11 * q->m11 + p->m12 * q->m21,       p->m11 * q->m12 + p->m12 * q->m22,
                      p->m21 * q->m11 + p->m22 * q->m21,       p->m21 * q->m12 + p->m22 * q->m22,
                      p->dx * q->m11 + p->dy * q->m21 + q->dx, p->dx * q->m12 + p->dy * q->m22 + q->dy};
  *out = r;
}

namespace {

// The parameters are read before the flag is tested, so the read position moves past the block
// even when nothing is to be written for it.
INT replaceStartPage(JobState* job, const CmdBlockHeader& h, DWORD flags, INT colorArg, WORD binOverride) {
  if (h.paramSize != sizeof(StoredStartPageParams)) return -1;
  StoredStartPageParams params{};
  if (jobData_page_readCmdBlockParam(job->jobData, h.paramSize, &params) != 0) return -1;
  if (!(flags & REPLACE_STARTPAGE)) return 0;
  const JobInfo& ji = job->jobInfo;
  const bool bookletForm = ji.booklet && ji.formUse;
  INT rc = 0;
  // The form is embedded before the page starts and laid over it afterwards. rc collects the
  // failures, so a failed step does not stop the later ones but still turns the result into -1.
  if (bookletForm) rc |= _formUse_embed(job);
  const INT bin = binOverride != STORED_NO_OVERRIDE ? binOverride : params.inputBin;
  job->pageCtrl.tray = (WORD)params.tray;
  job->layoutInfo.outputPaper = params.outputPaper;
  job->pageCtrl.pageKind = (DWORD)params.pageKind;
  // With form registration no page start is written, yet the tray, paper and page kind above have
  // already been taken over into the job.
  if (!ji.formRegistration) {
    rc |= _spoolout_startpage(job, colorArg, bin, params.mediaSize, params.customWidth, params.customHeight);
  }
  if (bookletForm) rc |= _formUse_overlay(job);
  return rc ? -1 : 0;
}

}  // namespace

INT _replace_cmdblock_startpage(JobState* job, const CmdBlockHeader* h, DWORD flags, INT colorArg,
                                WORD binOverride) {
  if (!job || !h) return -1;
  return replaceStartPage(job, *h, flags, colorArg, binOverride);
}

INT _replace_cmdblock_showpage(JobState* job, const CmdBlockHeader* h, DWORD flags) {
  if (!job || !h || h->paramSize != 0) return -1;
  return flags & REPLACE_SHOWPAGE ? _spoolout_showpage(job) : 0;
}

INT _replace_cmdblock_endpage(JobState* job, const CmdBlockHeader* h, DWORD flags) {
  if (!job || !h || h->paramSize != 0) return -1;
  return flags & REPLACE_ENDPAGE ? _spoolout_endpage(job) : 0;
}

INT _replace_cmdblock_setcoordinate(JobState* job, const CmdBlockHeader* h, DWORD flags,
                                    const ynlxform* placement) {
  // The size must match exactly because it is passed on as the number of bytes to read into the
  // local matrix.
  if (!job || !h || h->paramSize != sizeof(ynlxform)) return -1;
  ynlxform stored{};
  if (jobData_page_readCmdBlockParam(job->jobData, h->paramSize, &stored) != 0) return -1;
  if (!(flags & REPLACE_SETCOORDINATE)) return 0;
  ynlxform m = stored;
  // The order matters: the stored matrix applies first and the placement then moves its result.
  if (placement) _concat_ynlXform(&m, &stored, placement);
  return _spoolout_setcoordinate(job, &m);
}

INT _output_aStoredPage(JobState* job, WORD page, DWORD flags, INT colorArg, const ynlxform* placement,
                        WORD binOverride) {
  if (!job || !jobData_page_isEnable(job->jobData)) return -1;
  JobData* sink = job->jobData;
  // A failure here may return directly, as the printer's control value has not been changed yet.
  // From the next line on, errors leave by break so that the value is put back at the end.
  if (jobData_page_startToRead(sink, page) != 0) return -1;
  const int32_t control = Printer_SetCGSControl(job->printer, 0);
  INT rc = 0;
  BYTE piece[kCopyPiece];
  for (;;) {
    // Positive is a piece to copy, 0 means a command block or the page's end comes next, negative
    // is a failure. A short write is turned into -1 to share the failure path, since its break
    // leaves just the inner loop.
    LONG n;
    while ((n = jobData_page_readToNextCmdBlock(sink, sizeof piece, piece)) > 0) {
      if (jobData_spool_write(sink, (DWORD)n, piece) != n) {
        n = -1;
        break;
      }
    }
    if (n < 0) {
      rc = -1;
      break;
    }
    CmdBlockHeader h{};
    const INT r = jobData_page_readCmdBlockHeader(sink, &h);
    if (r == CMDBLOCK_END_OF_PAGE) break;
    if (r != 0) {
      rc = -1;
      break;
    }
    switch (h.kind) {
      case CMDBLOCK_STARTPAGE:
        rc = _replace_cmdblock_startpage(job, &h, flags, colorArg, binOverride);
        break;
      case CMDBLOCK_SHOWPAGE:
        rc = _replace_cmdblock_showpage(job, &h, flags);
        break;
      case CMDBLOCK_ENDPAGE:
        rc = _replace_cmdblock_endpage(job, &h, flags);
        break;
      case CMDBLOCK_SETCOORDINATE:
        rc = _replace_cmdblock_setcoordinate(job, &h, flags, placement);
        break;
      default:
        rc = -1;
        break;
    }
    if (rc) break;
  }
  // A page given up halfway leaves the cursor free for the store's end.
  if (sink->cmdBlock.mode == CMDBLOCK_READING) cmdBlock_readFinish(&sink->cmdBlock);
  Printer_SetCGSControl(job->printer, control);
  return rc;
}

INT _get_margedColorModeArg(JobState* job, LONG page, LONG otherPage, DWORD jobColorMode, INT* colorArg) {
  // With no store in use the function succeeds and leaves *colorArg alone, so the caller must have
  // set a default.
  if (!job || !colorArg || !(job->pageCtrl.state & PAGECTRL_DOC_INFO_SET)) return -1;
  if (!storeInUse(job)) return 0;
  if (page >= 0 && page == otherPage) return -1;
  DWORD state = 1;
  FewColorInfo few{};
  DWORD s1 = 0, s2 = 0;
  FewColorInfo f1{}, f2{};
  const bool has1 = page >= 0 && _pageStoring_getColorInfo(job, &s1, &f1, (WORD)page) == 0;
  const bool has2 = otherPage >= 0 && _pageStoring_getColorInfo(job, &s2, &f2, (WORD)otherPage) == 0;
  // A requested page whose facts cannot be read fails here, before the job or *colorArg is
  // changed. A negative page number means no page.
  if ((page >= 0 && !has1) || (otherPage >= 0 && !has2)) return -1;
  if (has1 && has2) {
    few = f1;
    fewColor_margeInfo(&few, &f2);
    state = s1 == 2 || s2 == 2 ? 2 : 1;
  } else if (has1 || has2) {
    state = has1 ? s1 : s2;
    few = has1 ? f1 : f2;
  }
  INT arg;
  // These job modes give 3 whatever the pages hold. Otherwise states 1 and 2 merge to 2, and the
  // colour count is added to the argument just for state 2 with few.enable set.
  if (jobColorMode == 1 || jobColorMode == 2) {
    arg = 3;
  } else {
    arg = state == 2 ? 2 : 1;
    if (arg == 2 && few.enable) {
      BYTE b = (BYTE)arg;
      fewColor_addColorCountBits(&few, &b);
      arg = b;
    }
  }
  job->pageCtrl.pageColor = state;
  job->pageCtrl.fewColorCount = few.enable ? few.count : 0;
  *colorArg = arg;
  return 0;
}

INT jobOutput_output_aStoredPage_withOtherPageColor(JobState* job, WORD page, DWORD flags,
                                                    const ynlxform* placement, LONG otherPage,
                                                    DWORD jobColorMode, WORD binOverride) {
  if (!job) return -1;
  // This value stands when no store is in use.
  INT colorArg = 1;
  if (_get_margedColorModeArg(job, page, otherPage, jobColorMode, &colorArg) != 0) return -1;
  return _output_aStoredPage(job, page, flags, colorArg, placement, binOverride);
}

INT jobOutput_storedPagesWritten(JobState* job) {
  if (!job) return -1;
  return Printer_PageInitialize(job->printer) == 0 ? 0 : -1;
}
