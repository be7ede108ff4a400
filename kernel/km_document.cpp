// The document entries of the kernel build: DrvStartDoc, DrvStartPage,
// DrvSendPage and DrvEndDoc over the shared job control (km_jobctrl.h).
//
// - DrvStartDoc: flag 0x4; a PDEV that took a job over in DrvResetPDEV
//   (0x100000) goes on with it; otherwise job control is enabled (128) and
//   the document started (130), and the flags are masked with 0xFFB03FFF. A
//   failure of either fails the call and sets the output-failed flag, so
//   that no page of a document without its start is drawn.
// - DrvStartPage: fails once output failed; a page already open or
//   suppressed (0x498000) succeeds at once. Before the job is opened the
//   DEVMODE (150) and the document name (152) are sent, setting 348 is
//   cached and 0x4000 set. Every page resets the kernel graphics state.
// - DrvSendPage: closes an open image link and ends the page in job
//   control; a failure shows through the output-failed flag only.
// - DrvEndDoc: ends (or, for ED_ABORTDOC, aborts) the job and disables job
//   control; 131 went out with the job's last engine write.
#include "font/xlfont_cache.h"
#include "job/job_ctrl.h"
#include "km_ctl.h"
#include "km_ddi.h"
#include "km_graph.h"
#include "km_jobctrl.h"
#include "settings/ddm_access.h"

namespace {

constexpr DWORD kStartDocMask = 0xFFB03FFFu;
constexpr DWORD kPageOpenOrSuppressed = 0x00498000u;
constexpr DWORD kDrawAfterReset = 0x00800000u;
constexpr WORD kSettingPrintOrder = 348;

PDEV* pdevOf(SURFOBJ* pso) {
  auto* pdev = pso ? (PDEV*)pso->dhpdev : nullptr;
  if (!pdev || !bValidatePDEV(pdev)) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return pdev;
}

}  // namespace

BOOL DDI_DrvStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD) {
  PDEV* pdev = pdevOf(pso);
  if (!pdev) return FALSE;
  pdev->dwStateFlags |= PDEVF_INDOC;
  if (pdev->dwStateFlags & PDEVF_DEVMODERESET) return TRUE;
  JobState* job = &pdev->job;
  const INT enabled = jobCtrl_Enable(job, pdev->hPrinter);
  const INT started = enabled == 0 ? jobCtrl_StartDoc(job, documentName, nullptr) : -1;
  pdev->dwStateFlags &= kStartDocMask;
  if (enabled || started) {
    pdev->dwStateFlags |= PDEVF_OUTPUTFAILED;
    return FALSE;
  }
  return TRUE;
}

BOOL DDI_DrvStartPage(SURFOBJ* pso) {
  PDEV* pdev = pdevOf(pso);
  if (!pdev) return FALSE;
  DWORD& flags = pdev->dwStateFlags;
  if (flags & PDEVF_OUTPUTFAILED) return FALSE;
  if (flags & kPageOpenOrSuppressed) return TRUE;
  if (!jobCtrl_isJobOpened(&pdev->job)) {
    xlfont_InitCache(pdev);
    if (!pdl_setdevmode(pdev) || !pdl_setdocname(pdev)) return FALSE;
    const DWORD_PTR order =
        CoreDDM_GetValueEx(pdev->devmode, pdev->pPrinterData, kSettingPrintOrder, DDMT_DWORD);
    pdev->pBuild->dwCachedPrintOrder = order == DDM_VALUE_ERROR ? 0 : (DWORD)order;
    flags |= PDEVF_JOBBEGUN;
  }
  init_cgs(pdev);
  flags |= PDEVF_INPAGE;
  flags &= ~PDEVF_NODRAW;
  if (flags & PDEVF_DEVMODERESET) flags &= ~(PDEVF_DEVMODERESET | kDrawAfterReset);
  return TRUE;
}

BOOL DDI_DrvSendPage(SURFOBJ* pso) {
  PDEV* pdev = pdevOf(pso);
  if (!pdev) return FALSE;
  SendMergeImage(pdev);
  // Downloaded fonts live for one page.
  xlfont_DeleteCache(pdev);
  jobCtrl_EndPage(&pdev->job);
  pdev->dwStateFlags &= ~PDEVF_INPAGE;
  return TRUE;
}

BOOL DDI_DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  PDEV* pdev = pdevOf(pso);
  if (!pdev) return FALSE;
  JobState* job = &pdev->job;
  SendMergeImage(pdev);
  xlfont_DeleteCache(pdev);
  if (!(fl & ED_ABORTDOC)) {
    if (pdev->dwStateFlags & PDEVF_JOBBEGUN) jobCtrl_EndDoc(job);
  } else {
    jobCtrl_AbortDoc(job);
  }
  jobCtrl_Disable(job);
  pdev->dwStateFlags &= ~(PDEVF_INDOC | PDEVF_JOBBEGUN | PDEVF_DEVMODERESET);
  return TRUE;
}
