// The document calls of the engine (DrvStartDoc, DrvStartPage, DrvSendPage,
// DrvEndDoc), which drive job control through the PDEV's job state (the
// services beside them are document_services.cpp).
//
// State flags of the PDEV: PDEVF_INDOC from DrvStartDoc to DrvEndDoc;
// PDEVF_JOBBEGUN from the first page start before the job header is out to
// DrvEndDoc; PDEVF_INPAGE from DrvStartPage to DrvSendPage; PDEVF_ERROR,
// once a document or page step failed, until the PDEV ends: later page
// starts fail at once and write nothing. DrvEndDoc fails when the job's end
// failed.
#include "dddquery/ddd_query.h"
#include "font/xlfont_cache.h"
#include "graph.h"
#include "image_out.h"
#include "job/job_ctrl.h"
#include "job/job_settings.h"
#include "pdev.h"
#include "services.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "util/qmlib.h"

namespace {

// The PDEV behind a surface; null (with the invalid-parameter error for a
// surface whose PDEV is not valid) when there is none to work on.
PDEV* pdevOf(SURFOBJ* pso) {
  if (!pso) return nullptr;
  auto* pdev = (PDEV*)pso->dhpdev;
  return pdev_Check(pdev) ? pdev : nullptr;
}

}  // namespace

// ---- document calls ------------------------------------------------------------

BOOL DDI_DrvStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD jobId) {
  PDEV* pdev = pdevOf(pso);
  if (!pdev) return FALSE;
  pdev->dwStateFlags |= PDEVF_INDOC;
  // The PDEV took over a running job in DrvResetPDEV: the job goes on.
  if (pdev->dwStateFlags & PDEVF_RESETPENDING) return TRUE;
  JobState* job = &pdev->job;
  // All three run whatever the others answered, so that the job state is
  // complete for DrvEndDoc to release.
  const INT enabled = jobCtrl_Enable(job, pdev->hPrinter);
  const INT started = jobCtrl_StartDoc(job, documentName, nullptr);
  const INT identified = jobCtrl_SetKovlInfo(job, jobId);
  pdev->dwStateFlags &= ~(PDEVF_JOBBEGUN | PDEVF_INPAGE);
  if (enabled || started || identified) {
    pdev->dwStateFlags |= PDEVF_ERROR;
    return FALSE;
  }
  return TRUE;
}

BOOL DDI_DrvStartPage(SURFOBJ* pso) {
  PDEV* pdev = pdevOf(pso);
  if (!pdev) return FALSE;
  if (pdev->dwStateFlags & PDEVF_ERROR) return FALSE;
  if (pdev->dwStateFlags & PDEVF_INPAGE) return TRUE;
  if (!jobCtrl_isJobOpened(&pdev->job)) {
    xlfont_InitCache(pdev);
    pdev->dwStateFlags |= PDEVF_JOBBEGUN;
  }
  Graph_vInitClipCgs(pdev);
  // Nothing is written yet: the first drawing call (or the page-start
  // escape) starts the page in the stream.
  pdev->dwStateFlags |= PDEVF_INPAGE;
  pdev->dwStateFlags &= ~PDEVF_RESETPENDING;
  return TRUE;
}

BOOL DDI_DrvSendPage(SURFOBJ* pso) {
  PDEV* pdev = pdevOf(pso);
  if (!pdev) return FALSE;
  JobState* job = &pdev->job;
  bool ok = true;
  if ((job->pageCtrl.state & PAGECTRL_DOC_INFO_SET) && Image_OutputZIVImage(pdev, 1) != 0) ok = false;
  xlfont_DeleteCache(pdev);
  if (jobCtrl_EndPage(job) != 0) ok = false;
  pdev->dwStateFlags &= ~PDEVF_INPAGE;
  if (!ok) {
    // The job was aborted: later pages write nothing.
    pdev->dwStateFlags |= PDEVF_ERROR;
    return FALSE;
  }
  return TRUE;
}

BOOL DDI_DrvEndDoc(SURFOBJ* pso, FLONG flags) {
  PDEV* pdev = pdevOf(pso);
  if (!pdev) return FALSE;
  JobState* job = &pdev->job;
  xlfont_DeleteCache(pdev);
  BOOL ended = TRUE;
  if (!(flags & ED_ABORTDOC)) {
    // A job whose end could not be written (or that was aborted on the way)
    // is not in the spooler whole: the application hears of it.
    if ((pdev->dwStateFlags & PDEVF_JOBBEGUN) && jobCtrl_EndDoc(job) != 0) ended = FALSE;
    jobCtrl_Disable(job);
  } else {
    // An aborted document ends nothing in the stream, but its job objects
    // and its output sink do not outlive it: the output is closed as failed
    // and everything the job made is released.
    jobCtrl_AbortDoc(job);
    jobCtrl_Disable(job);
  }
  pdev->dwStateFlags &= ~(PDEVF_INDOC | PDEVF_JOBBEGUN | PDEVF_RESETPENDING);
  if (!ended) SetLastError(ERROR_PRINT_CANCELLED);
  return ended;
}
