#include "job/kovlcmnt.h"

#include <cstdio>

#include "jobinfo/jobinfo.h"
#include "util/qmlib.h"

namespace {

IJList* listOf(const JobState* job) { return job ? static_cast<IJList*>(job->jobInfoList) : nullptr; }

}  // namespace

INT kovlcmnt_initKOVLComment(JobState* job) {
  if (!job) return -1;
  if (!job->jobInfoList) {
    IJList* list = IJ_lInit(KOVLCMNT_GROWTH, KOVLCMNT_GROWTH);
    if (!list) return -1;
    job->jobInfoList = list;
  }
  IJ_lSetCRPut(listOf(job), FALSE);
  return 0;
}

INT kovlcmnt_endKOVLComment(JobState* job) {
  if (!job) return -1;
  IJ_lEnd(listOf(job));
  job->jobInfoList = nullptr;
  return 0;
}

INT kovlcmnt_trayCode(WORD tray) {
  switch (tray) {
    case 7:
      return 0;
    case 1:
      return 1;
    case 3:
      return 2;
    case 2:
    case 261:
      return 3;
    case 257:
    case 262:
      return 4;
    case 4:
    case 260:
      return 5;
    case 265:
      return 201;
    case 266:
      return 202;
    case 267:
      return 203;
    default:
      return 0x8000;
  }
}

INT kovlcmnt_colorModeCode(const JobState* job) {
  const PageCtrl& page = job->pageCtrl;
  if (page.pageKind == 0) return 3;
  switch (job->jobInfo.colorMode) {
    case 0:
      return page.pageKind == 1 ? 2 : (page.pageColor == 2 ? 1 : 2);
    case 2:
      return 1;
    case 1:
      return 2;
    default:
      return 0;
  }
}

void kovlcmnt_paperSizeText(const PaperInfo* paper, char* out, size_t cap) {
  int w = paper->width, l = paper->length;
  int s = w < l ? w : l, g = w < l ? l : w;
  bool user = qmLib_IsUsrDefPaper((WORD)paper->paperId) != 0;
  std::snprintf(out, cap, user ? "*%d.%dX%d.%d" : "%d.%dX%d.%d", s / 10, s % 10, g / 10, g % 10);
}

INT kovlcmnt_setPageInfo(JobState* job) {
  IJList* list = listOf(job);
  if (!list) return -1;
  if (job->jobInfo.formRegistration && IJ_lGetIndex(list) != 0) return 0;
  if (!IJ_lAppendPage(list)) return -1;
  char size[32];
  kovlcmnt_paperSizeText(&job->layoutInfo.outputPaper, size, sizeof size);
  IJ_lSetPaperSize(list, size);
  INT code = kovlcmnt_colorModeCode(job);
  IJ_lSetColorMode(list, code);
  IJ_lSetColors(list, job->jobInfo.fewColorMode && code == 1 ? job->pageCtrl.fewColorCount : 0);
  IJ_lSetInTray(list, (DWORD)kovlcmnt_trayCode(job->pageCtrl.tray));
  return 0;
}

INT kovlcmnt_setJobInfo(JobState* job) {
  IJList* list = listOf(job);
  if (!list) return 0;
  const JobInfo& info = job->jobInfo;
  const LayoutInfo& layout = job->layoutInfo;
  char version[32];
  std::snprintf(version, sizeof version, "%d.%d.%d", (int)((info.pdlVersion >> 16) & 0xFF),
                (int)((info.pdlVersion >> 8) & 0xFF), (int)(info.pdlVersion & 0xFF));
  IJ_lSetPdlType(list, IJ_PDL_PCLXL, version);
  const bool fax = job->faxCtrl.faxDevice && !job->faxCtrl.sendSheetOnly;
  IJ_lSetJobType(list, info.formRegistration ? IJ_JOB_FORMREGISTRATION : (fax ? 1 : IJ_JOB_PRINT));
  INT stored = 0;
  if (fax && job->faxCtrl.delayedSending)
    stored = 3;
  else if (info.storedJobType == 1)
    stored = 1;
  else if (info.storedJobType == 2)
    stored = 2;
  else if (info.storedJobType == 3)
    stored = 5;
  IJ_lSetStoredType(list, stored);
  INT jobCopies = 1, pageCopies = 1;
  if (!info.driverCopies) {
    if (info.collate || info.storedJobType == 2)
      jobCopies = info.copies;
    else
      pageCopies = info.copies;
  }
  IJ_lSetJobCopies(list, jobCopies);
  IJ_lSetPageCopies(list, pageCopies);
  IJ_lSetDuplexType(list,
                    info.booklet || layout.duplexBinding == 1 ? 2 : (layout.duplexBinding == 2 ? 1 : 0));
  IJ_lSetNUp(list, layout.pagesPerSheet);
  IJ_lSetPoster(list, info.poster ? info.posterColumns * info.posterRows : 1);
  if (!info.booklet)
    IJ_lSetBooklet(list, 0, 1);
  else if (info.bookletDivision == 1)
    IJ_lSetBooklet(list, 2, info.bookletSheetsPerSection);
  else if (info.bookletDivision == 2)
    IJ_lSetBooklet(list, 3, info.bookletSheetsPerSection);
  else
    IJ_lSetBooklet(list, 1, 1);
  IJ_lSetPageOrder(list, info.reverseOrder ? 1 : 0);
  IJ_lSetSlipSheet(list, info.slipSheet == 1 || info.slipSheet == 2 ? (INT)info.slipSheet : 0);
  IJ_lSetTonerSave(list, info.tonerSave ? 1 : 0);
  IJ_lSetLogicalPages(list, job->pageCtrl.logicalPages);
  return 0;
}

INT kovlcmnt_bufferSizeComment(void) { return (INT)KOVLCMNT_PIECE_SIZE; }

INT kovlcmnt_getKOVLComment(JobState* job, char* buffer, INT* more) {
  IJList* list = listOf(job);
  if (!list || !buffer || !more) return -1;
  WORD warnings = 0;
  INT next = 0;
  INT n = IJ_lGetComment(list, buffer, KOVLCMNT_PIECE_SIZE, &next, &warnings);
  if (n < 0) return -1;
  *more = next;
  return n;
}
