// The kernel forms of job control's steps; see km_jobctrl.h.
#include "km_jobctrl.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "job/crop_marks.h"
#include "job/fax_ctrl.h"
#include "job/job_services.h"
#include "job/job_settings.h"
#include "job/job_startend.h"
#include "job/page_store.h"
#include "job/pagemat.h"
#include "km_ctl.h"
#include "km_geometry.h"
#include "km_real.h"
#include "km_xl.h"
#include "settings/ddm_access.h"
#include "xl_control.h"

namespace {

constexpr WORD kSettingFormRegister = 339;
constexpr WORD kSettingFormName = 340;
constexpr DWORD kFuncFormOverlay = 0x1010902;
constexpr WORD kStoreKeep = PAGESTORE_IN_USE | PAGESTORE_STORING;

bool formRegistration(JobState* job) {
  return jobset::plain(job->devmode, job->printerData, kSettingFormRegister) == 1;
}

PDEV* pdevOf(JobState* job) { return job ? km_PdevOfJob(job) : nullptr; }

bool pageOpen(const JobState* job) {
  constexpr DWORD open = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN;
  return (job->pageCtrl.state & open) == open;
}

INT rc(bool ok) { return ok ? 0 : -1; }

}  // namespace

PDEV* km_PdevOfJob(JobState* job) {
  static_assert(std::is_standard_layout_v<PDEV>);
  return (PDEV*)((BYTE*)job - offsetof(PDEV, job));
}

// ---- job output ----------------------------------------------------------------------------

INT jobOutput_enable(JobState* job) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  job->pageCtrl.storing = 0;
  job->writer = km_xlwriter(pdev);
  const INT r = pdl_ctrl_enable(pdev);
  job->jobData = (JobData*)&pdev->pBuild->jobData;
  return r;
}

INT jobOutput_disable(JobState* job) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  job->jobData = nullptr;
  return pdl_ctrl_disable(pdev);
}

INT jobOutput_open(JobState* job, HANDLE hSpooler, LPCWSTR outputName, LPCWSTR documentName, DWORD flags) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  return pdl_ctrl_open(pdev, hSpooler, outputName, documentName, flags);
}

INT jobOutput_close(JobState* job, BOOL ok) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  return pdl_ctrl_close(pdev, ok);
}

INT jobOutput_openPrinter(JobState* job) {
  PDEV* pdev = pdevOf(job);
  return pdev ? pdl_ctrl_openPrinter(pdev) : -1;
}

INT jobOutput_closePrinter(JobState* job, BOOL ok) {
  PDEV* pdev = pdevOf(job);
  return pdev ? pdl_ctrl_closePrinter(pdev, ok) : -1;
}

INT jobOutput_startjob(JobState* job) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  INT r = pdl_ctrl_startjob(pdev);
  r |= rc(pdl_setprinterdata(pdev));
  r |= rc(pdl_setjobinfo(pdev));
  r |= rc(pdl_setlayoutinfo(pdev));
  r |= rc(pdl_setpagectrl(pdev));
  return r ? -1 : 0;
}

INT jobOutput_endjob(JobState* job) {
  PDEV* pdev = pdevOf(job);
  return pdev && pdl_setpagectrl(pdev) ? 0 : -1;
}

INT jobOutput_redirect_startpage(JobState* job, INT colorArg, INT inputBin, INT mediaSize, FLOAT customWidth,
                                 FLOAT customLength) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  INT r = pdl_ctrl_setcolormode(pdev, (WORD)job->pageCtrl.pageColor, (INT)job->jobInfo.colorMode);
  r |= rc(pdl_setlayoutinfo(pdev));
  r |= rc(pdl_setpagectrl(pdev));
  if (r == 0)
    r |= pdl_ctrl_startpage(pdev, (BYTE)colorArg, (BYTE)inputBin, (BYTE)mediaSize, customWidth, customLength);
  return r ? -1 : 0;
}

INT jobOutput_redirect_showpage(JobState* job) {
  PDEV* pdev = pdevOf(job);
  return pdev ? pdl_ctrl_showpage(pdev) : -1;
}

INT jobOutput_redirect_endpage(JobState* job) {
  PDEV* pdev = pdevOf(job);
  return pdev ? pdl_ctrl_endpage(pdev) : -1;
}

INT jobOutput_redirect_setcoordinate(JobState* job, const ynlxform* matrix) {
  PDEV* pdev = pdevOf(job);
  if (!pdev || !matrix) return -1;
  if (!pageOpen(job)) return 0;
  const FLOAT m[6] = {matrix->m11, matrix->m12, matrix->m21, matrix->m22, matrix->dx, matrix->dy};
  return pdl_ctrl_setcoordinate(pdev, m);
}

INT jobOutput_pageStoring_init(JobState* job, WORD firstPage, WORD step) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  if (pdl_ctrl_pageStoring_init(pdev, firstPage, step) != 0) return -1;
  job->pageCtrl.storedPageCount = 0;
  job->pageCtrl.firstStoredPage = firstPage;
  return 0;
}

INT jobOutput_pageStoring_start(JobState* job, WORD page, DWORD colorState, DWORD mode, DWORD fewEnable,
                                DWORD fewLimit, DWORD fewExtra) {
  PDEV* pdev = pdevOf(job);
  if (!pdev || colorState > 2) return -1;
  if (pdl_ctrl_pageStoring_start(pdev, page, (INT)colorState, (INT)mode, (INT)fewEnable, (WORD)fewLimit,
                                 (INT)fewExtra) != 0)
    return -1;
  job->pageCtrl.pageColor = colorState;
  return 0;
}

INT jobOutput_pageStoring_stop(JobState* job, WORD page) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  if ((job->pageCtrl.storing & kStoreKeep) != kStoreKeep) return 0;
  const INT r = pdl_ctrl_pageStoring_stop(pdev, page);
  if (r == 0) job->pageCtrl.storedPageCount++;
  return r;
}

INT jobOutput_pageStoring_dispose(JobState* job) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  if (!(job->pageCtrl.storing & PAGESTORE_IN_USE)) return 0;
  return pdl_ctrl_pageStoring_dispose(pdev);
}

INT jobOutput_pageStoring_setPaperInfo(JobState* job, const PaperInfo* paper, DWORD orientation, WORD page) {
  PDEV* pdev = pdevOf(job);
  return pdev ? pdl_ctrl_setPaperInfo(pdev, paper, orientation, page) : -1;
}

INT jobOutput_pageStoring_getPaperInfo(JobState* job, PaperInfo* paper, DWORD* orientation, WORD page) {
  PDEV* pdev = pdevOf(job);
  return pdev ? pdl_ctrl_getPaperInfo(pdev, paper, orientation, page) : -1;
}

INT jobOutput_output_aStoredPage_withOtherPageColor(JobState* job, WORD page, DWORD flags,
                                                    const ynlxform* placement, LONG otherPage,
                                                    DWORD jobColorMode, WORD binOverride) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  FLOAT m[6];
  if (placement) {
    const FLOAT p[6] = {placement->m11, placement->m12, placement->m21,
                        placement->m22, placement->dx,  placement->dy};
    std::memcpy(m, p, sizeof m);
  }
  return pdl_ctrl_output_aStoredPage_withOtherPageColor(pdev, page, (INT)flags, placement ? m : nullptr,
                                                        (WORD)otherPage, (INT)jobColorMode, binOverride);
}

// Raw bytes cross the control stream in command 159; the spooler side writes
// them as they stand.
INT jobOutput_spool_write(JobState* job, DWORD count, const void* bytes) {
  PDEV* pdev = pdevOf(job);
  if (!pdev || !(job->pageCtrl.state & PAGECTRL_DOC_INFO_SET)) return -1;
  return pdl_ctrl_spool_write(pdev, count, bytes);
}

// The spooler side resets its own graphics state after stored pages.
INT jobOutput_storedPagesWritten(JobState* job) { return job ? 0 : -1; }

INT jobOutput_changeSpool_forFormRegister(JobState* job) {
  PDEV* pdev = pdevOf(job);
  return pdev ? pdl_ctrl_changeSpool_forFormRegister(pdev) : -1;
}

INT jobOutput_stopSpool_forFormRegister(JobState* job) {
  PDEV* pdev = pdevOf(job);
  return pdev ? pdl_ctrl_stopSpool_forFormRegister(pdev) : -1;
}

// ---- the job's objects: none in kernel mode ------------------------------------------------------

INT _startDoc_createJobObjects(JobState* job) { return job ? 0 : -1; }
INT _startDoc_initJobInfoList(JobState* job) { return job ? 0 : -1; }

INT _releaseAllocatedResourceAtJob(JobState* job) {
  if (!job) return -1;
  if (job->headerFooter) GlobalFree(job->headerFooter);
  job->headerFooter = nullptr;
  if (job->jclHeader) GlobalFree(job->jclHeader);
  job->jclHeader = nullptr;
  return 0;
}

INT _checkAndMakeColorTable(JobState* job) { return job ? 0 : -1; }

INT _initCGS(JobState* job, BOOL flag) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  if (flag && !(pdl_setdevmode(pdev) && pdl_setdocname(pdev))) return -1;
  init_cgs(pdev);
  return 0;
}

INT jobCtrl_initCGS(JobState* job, BOOL jobFlag) { return _initCGS(job, jobFlag); }

// ---- job start and end -------------------------------------------------------------------------

INT _send_Kovl_header(JobState* job) { return job ? 0 : -1; }
INT _send_IDString_AtJobStart(JobState*) { return 0; }

INT _send_JobStartCommand(JobState* job) {
  PDEV* pdev = pdevOf(job);
  return pdev && pdl_startjob(pdev) ? 0 : -1;
}

INT _send_FormRegisterCommand(JobState* job) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  const DWORD_PTR name = CoreDDM_GetValueEx(job->devmode, job->printerData, kSettingFormName, DDMT_STRING);
  return pdl_ctrl_SetSheetPaper(pdev, name == DDM_VALUE_ERROR ? nullptr : (LPVOID)name);
}

INT _sendJobHeader(JobState* job, WORD) {
  if (!job) return -1;
  INT r = _send_Kovl_header(job);
  r |= _send_IDString_AtJobStart(job);
  if (r == 0) r |= _send_JobStartCommand(job);
  if (r == 0 &&
      (formRegistration(job) ||
       (job->jobInfo.formUse && jobset::deviceSupports(job->devmode, job->printerData, kFuncFormOverlay))))
    r |= _send_FormRegisterCommand(job);
  return r ? -1 : 0;
}

INT _sendJobFooter(JobState* job) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  INT r = _timestamp_show(job, JOBMARK_END_JOB);
  if (!formRegistration(job) && !pdl_endjob(pdev)) r = -1;
  return r ? -1 : 0;
}

INT _timestamp_show(JobState* job, INT event) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  BYTE code;
  switch (event) {
    case 0:
      code = XLIC_TM_JOBSTART;
      break;
    case 1:
      code = XLIC_TM_STARTPAGE;
      break;
    case 2:
      code = XLIC_TM_ENDPHYSICALPAGE;
      break;
    case 3:
      code = XLIC_TM_ENDLOGICALPAGE;
      break;
    case 4:
    case 6:
    case 7:
      code = XLIC_TM_ENDJOB;
      break;
    case 5:
      code = XLIC_TM_VERSION;
      break;
    case 8:
      return 0;
    default:
      return -1;
  }
  return pdl_timeout(pdev, code) ? 0 : -1;
}

// No document monitor in kernel mode.
INT _Halvicor_Go(JobState* job) { return job ? 0 : -1; }

// ---- page starts ---------------------------------------------------------------------------------

INT _get_paperArg_forStartpage_current(JobState* job, WORD* mediaSize, FLOAT* width, FLOAT* height) {
  if (!job || !mediaSize || !width || !height) return -1;
  *mediaSize = 0;
  *width = *height = 0.0f;
  if (!job->outForm || !job->outForm->paperRecord) return -1;
  BYTE media = 0;
  WORD w = 0, h = 0;
  if (pagecmd_GetPaperArg(&job->layoutInfo.outputPaper, job->outForm->paperRecord, &media, &w, &h) != 0)
    return -1;
  *mediaSize = media;
  const KmReal ten = KmReal::fromLong(10);
  *width = (KmReal::fromLong(w) / ten).f32();
  *height = (KmReal::fromLong(h) / ten).f32();
  return 0;
}

INT _getPaperArg(JobState* job, WORD* mediaSize, FLOAT* customWidth, FLOAT* customLength) {
  return _get_paperArg_forStartpage_current(job, mediaSize, customWidth, customLength);
}

// ---- crop marks and frames -------------------------------------------------------------------------

INT _drawPosterTonbo(JobState* job) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  ynlxform m{};
  if (pagemat_setPageMatrix_outputPaper(job, &m, 0, 0, job->layoutInfo.documentOrientation ? TRUE : FALSE) !=
      0)
    return -1;
  FLOATOBJ f[6];
  if (km::_conv_ynlxform_calcxform(f, &m) != 0 || !pdl_setcoordinate(pdev, f)) return -1;
  return km::pstrJob_drawPosterTonbo(pdev) ? -1 : 0;
}

INT _drawNupFrame(JobState* job) {
  PDEV* pdev = pdevOf(job);
  if (!pdev) return -1;
  ynlxform m{};
  if (pagemat_setPageMatrix_NupFrame(job, &m) != 0) return -1;
  FLOATOBJ f[6];
  if (km::_conv_ynlxform_calcxform(f, &m) != 0 || !pdl_setcoordinate(pdev, f)) return -1;
  LONG hx = 0, hy = 0;
  INT r = km::frame_drawNupFrame_Init(pdev, &hx, &hy);
  for (WORD i = 0; i < job->pageCtrl.logicalOnPhysical; ++i) {
    LONG a[4] = {0, 0, 0, 0};
    if (pagemat_setLogPageArea_current(job, a, i) != 0) {
      r = -1;
      continue;
    }
    const LONG left = a[0] + hx, top = a[1] + hy, right = a[2] - hx, bottom = a[3] - hy;
    r |= km::frame_drawFrameLine(pdev, left, top, left, bottom);
    r |= km::frame_drawFrameLine(pdev, left, bottom, right, bottom);
    r |= km::frame_drawFrameLine(pdev, right, bottom, right, top);
    r |= km::frame_drawFrameLine(pdev, right, top, left, top);
  }
  r |= km::frame_drawNupFrame_Exit(pdev);
  return r ? -1 : 0;
}

// ---- fax jobs: no address list in kernel mode ----------------------------------------------------

INT faxctrl_DeleteAddressInfo(JobState* job) { return job ? 0 : -1; }

INT faxctrl_GetAddressInfo(JobState* job, WORD, BYTE* record) {
  PDEV* pdev = pdevOf(job);
  return pdev ? pdl_ctrl_GetAddressInfo(pdev, record) : -1;
}

// The job's fax settings as in user mode; the address block is not kept.
INT _faxCtrl_setFaxInfo(JobState* job, DWORD, const BYTE*) {
  if (!job) return -1;
  return job->faxCtrl.faxDevice ? _faxctrl_initJobStart(job) : 0;
}

// The default form file, read as an engine module (the kernel opens no
// files) and copied into the page in the user-mode build's pieces.
INT jobOutput_SendsheetDefault(JobState* job, const BYTE*) {
  std::u16string path;
  if (!faxctrl_GetDefaultFormPath(job, &path)) return -1;
  HANDLE module = EngLoadModule((LPWSTR)path.c_str());
  if (!module) return -1;
  ULONG size = 0;
  const BYTE* bytes = (const BYTE*)EngMapModule(module, &size);
  INT r = bytes ? 0 : -1;
  for (ULONG done = 0; r == 0 && done < size;) {
    const ULONG n = size - done < FAX_FORM_PIECE_BYTES ? size - done : FAX_FORM_PIECE_BYTES;
    r = jobOutput_spool_write(job, n, bytes + done);
    done += n;
  }
  EngFreeModule(module);
  return r ? -1 : 0;
}
INT _faxctrl_DeleteAddressFile(JobState* job) { return job ? 0 : -1; }

INT _faxctrl_RepeatSendJob(JobState* job) {
  if (!job) return -1;
  FaxCtrlInfo& fax = job->faxCtrl;
  auto record = std::make_unique<BYTE[]>(FAX_ADDRESS_RECORD_SIZE);
  INT result = 0;
  for (WORD i = 0; i < fax.addressCount; ++i) {
    INT r = jobOutput_openPrinter(job);
    if (i > 0) r |= jobOutput_openPrinter(job);
    // Every pass is a whole session: every recipient gets the document.
    std::memset(record.get(), 0, FAX_ADDRESS_RECORD_SIZE);
    if (r == 0) r |= faxctrl_GetAddressInfo(job, i, record.get());
    if (r == 0) r |= _sendJobHeader(job, i);
    if (r == 0 && fax.sendSheetOn) r |= _faxctrl_SendSheetPage(job, record.get());
    if (r == 0) r |= _storeAllPage_finish(job);
    if (r == 0) r |= _sendJobFooter(job);
    r |= jobOutput_closePrinter(job, r == 0 ? TRUE : FALSE);
    result |= r;
  }
  return result ? -1 : 0;
}

// ---- a job moved by DrvResetPDEV ---------------------------------------------------------------------

void km_jobMoved(PDEV* oldPdev, PDEV* newPdev) {
  if (!oldPdev || !newPdev || !oldPdev->pBuild || !newPdev->pBuild) return;
  KmJobData& from = oldPdev->pBuild->jobData;
  KmJobData& to = newPdev->pBuild->jobData;
  if (to.pages && to.pages != from.pages) EngFreeMem(to.pages);
  to = from;
  from = KmJobData{};
  if (newPdev->job.jobData) newPdev->job.jobData = (JobData*)&to;
  if (newPdev->job.writer) newPdev->job.writer = km_xlwriter(newPdev);
}
