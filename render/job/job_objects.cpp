// The job's objects and the steps of job control that differ between the
// graphics DLLs, in their user-mode form: the printer object, colour and
// image objects, time base and job-information list made at the document
// start and released with the job, the graphics-state reset through the
// printer object, and the paper argument of a page start in float. The
// kernel-mode build links its own forms (kernel/km_jobctrl.cpp).
#include <cstring>

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "dddquery/ddd_query.h"
#include "job/crop_marks.h"
#include "job/job_ctrl.h"
#include "job/job_records.h"
#include "job/job_services.h"
#include "job/job_settings.h"
#include "job/job_startend.h"
#include "xl_printer.h"

INT _startDoc_createJobObjects(JobState* job) {
  if (!job) return -1;
  // The printer object writes through the PDEV's writer, which keeps its own
  // cache policy, so the printer takes no mode.
  job->printer = Printer_Create(job->writer);
  if (!job->printer) return -1;
  if (ColorConv_CreateParam(&job->colorConv, job->devmode, job->resourceModule, job->hPrinter) != 0)
    return -1;
  if (ColorJudge_InitColorJudgeInfo(&job->colorJudge) != 0) return -1;
  if (Image_InitImageModule(&job->imageModule, &job->imageList, job->devmode, job->resourceModule) != 0)
    return -1;
  if (!(job->imageRotation = imgrot_CreateHandle())) return -1;
  if (_timestamp_init(job) != 0) return -1;
  return 0;
}

INT _startDoc_initJobInfoList(JobState* job) { return kovlcmnt_initKOVLComment(job); }

INT jobCtrl_initCGS(JobState* job, BOOL jobFlag) {
  if (!job) return -1;
  const JobInfo& ji = job->jobInfo;
  INT jobResult = 0;
  if (jobFlag || ji.formUse) {
    jobResult = Printer_JOBInitialize(job->printer);
    Printer_SetJobPageControl(job->printer, 1, (ji.poster || ji.booklet || ji.reverseOrder) ? 1 : 0);
  }
  const INT pageResult = Printer_PageInitialize(job->printer);
  return (jobResult | pageResult) == -1 ? -1 : 0;
}

INT _releaseAllocatedResourceAtJob(JobState* job) {
  if (!job) return -1;
  INT rc = 0;
  ColorConv_DisposeParam(&job->colorConv);
  ColorJudge_DisposeColorJudgeInfo(&job->colorJudge);
  if ((job->imageModule || job->imageList) &&
      Image_DisposeImageModule(&job->imageModule, &job->imageList) != 0)
    rc = -1;
  job->imageModule = nullptr;
  job->imageList = nullptr;
  if (job->deviceMonitor) {
    if (zqdm_Reset(job->deviceMonitor) != 1) rc = -1;
    job->deviceMonitor = nullptr;
  }
  if (job->imageRotation) imgrot_DeleteHandle(static_cast<ImgrotHandle*>(job->imageRotation));
  job->imageRotation = nullptr;
  if (job->printer) Printer_Delete(job->printer);
  job->printer = nullptr;
  if (job->compress[0]) {
    Compress_FreeCompress32(job->compress[0]);
    if (job->compress[1] && job->compress[1] != job->compress[0]) Compress_FreeCompress32(job->compress[1]);
  } else if (job->compress[1]) {
    Compress_FreeCompress32(job->compress[1]);
  }
  job->compress[0] = job->compress[1] = nullptr;
  if (job->headerFooter) {
    GlobalFree(job->headerFooter);
    job->headerFooter = nullptr;
  }
  if (job->jclHeader) {
    GlobalFree(job->jclHeader);
    job->jclHeader = nullptr;
  }
  if (job->faxCtrl.faxDevice && faxctrl_DeleteAddressInfo(job) != 0) rc = -1;
  if (job->jobInfoList && kovlcmnt_endKOVLComment(job) != 0) rc = -1;
  return rc;
}

INT _getPaperArg(JobState* job, WORD* mediaSize, FLOAT* customWidth, FLOAT* customLength) {
  *mediaSize = 0;
  *customWidth = *customLength = 0.0f;
  if (!job->outForm || !job->outForm->paperRecord) return -1;
  void* paper = job->outForm->paperRecord;
  const PaperInfo& out = job->layoutInfo.outputPaper;
  const WORD arg = ddd_GetPortraitArg(paper);
  const DddPOINT* lower = ddd_GetPaperLower(paper);
  const DddPOINT* upper = ddd_GetPaperUpper(paper);
  if (!lower || !upper) return -1;
  const bool fixedSize = lower->x == upper->x && lower->y == upper->y;
  bool custom = false;
  WORD media = arg;
  if (fixedSize) {
    custom = arg == 81;
  } else {
    if (arg != 81) return -1;
    if (out.width == 2100 && out.length == 2970) {
      media = 2;
    } else {
      custom = true;
    }
  }
  *mediaSize = media;
  if (custom) {
    *customWidth = out.width * 0.1f;
    *customLength = out.length * 0.1f;
  }
  return 0;
}
