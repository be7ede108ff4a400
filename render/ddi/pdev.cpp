// The PDEV logic both graphics DLLs run (each build links this file): the
// PDEV test, filling and freeing, the application margins of a DEVMODE,
// completion, the drawing surface and the move of a job from PDEV to PDEV at
// a reset. Each build's DDI handlers (DrvEnablePDEV, DrvDisablePDEV,
// DrvEnableSurface, DrvResetPDEV) call these around their own steps.
#include "pdev.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "devmode/devmode.h"
#include "job/job_ctrl.h"
#include "job/pesc_ctl.h"
#include "printerdata/printerdata.h"
#include "services.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ttsubst/ttsubst.h"
#include "upgrade/printer_block.h"
#include "util/qmlib.h"

namespace {

constexpr WORD kDriverExtra = 5, kOrientation = 7, kPaperSize = 8, kPaperLength = 9, kPaperWidth = 10;
constexpr WORD kScale = 11, kCopies = 12, kDefaultSource = 13, kFormName = 19, kResolution = 20;
constexpr WORD kAppMarginMode = 387;
constexpr DWORD kPrinterDataSize = 4492;
// The private part and the application margins that may follow it.
constexpr WORD kPrivateSize = YNLDEVMODE_DEVICE_SIZE - 220;
constexpr WORD kPrivateWithMargins = kPrivateSize + sizeof(AppMarginInfo);

// The PDEVs this DLL made and has not freed: a pointer is looked at only when
// it is one of them.
struct LivePdevs {
  std::mutex mu;
  std::set<const void*> set;
};
// An object of the DLL's own, not a heap block: the DLL may be unloaded and
// loaded again in one process.
LivePdevs& live() {
  static LivePdevs l;
  return l;
}

}  // namespace

void pdev_AddLive(PDEV* p) {
  std::lock_guard<std::mutex> g(live().mu);
  live().set.insert(p);
}
void pdev_RemoveLive(PDEV* p) {
  std::lock_guard<std::mutex> g(live().mu);
  live().set.erase(p);
}
size_t pdev_LiveCount(void) {
  std::lock_guard<std::mutex> g(live().mu);
  return live().set.size();
}

void pdev_Release(PDEV* pdev) {
  if (!pdev) return;
  pdev_RemoveLive(pdev);
  FreePdevMemory(pdev);
}

// The DEVMODE's application margins: with margin mode 1 and a private part
// that carries them, dmDriverExtra goes back to the bare private part in the
// caller's DEVMODE and the 10 bytes behind the first 1580 are kept.
bool pdev_TakeAppMargins(LPVOID devmode, AppMarginInfo* out) {
  if (!devmode) return false;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR mode = 0, extra = 0;
  if (ddm_GetValueSized(kAppMarginMode, devmode, YNLDEVMODE_DEVICE_SIZE, nullptr, &type, &size, &mode) != 0 ||
      ddm_GetValueSized(kDriverExtra, devmode, YNLDEVMODE_DEVICE_SIZE, nullptr, &type, &size, &extra) != 0)
    return false;
  if ((WORD)mode != 1 || (WORD)extra != kPrivateWithMargins) return false;
  WORD bare = kPrivateSize;
  if (ddm_SetValueSized(kDriverExtra, devmode, YNLDEVMODE_DEVICE_SIZE, nullptr, type, sizeof bare, &bare) !=
      0)
    return false;
  memcpy(out, (const BYTE*)devmode + YNLDEVMODE_DEVICE_SIZE, sizeof *out);
  return true;
}

// The public part of the driver's size followed by at least its private part.
bool pdev_IsDriverDevmode(const void* devmode) {
  if (!devmode) return false;
  WORD size = 0, extra = 0;
  memcpy(&size, (const BYTE*)devmode + offsetof(DEVMODEW, dmSize), sizeof size);
  memcpy(&extra, (const BYTE*)devmode + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  return size == sizeof(DEVMODEW) && extra >= kPrivateSize;
}

// ---- the PDEV test ---------------------------------------------------------

BOOL bValidatePDEV(PDEV* pdev) {
  if (!pdev) return 0;
  {
    std::lock_guard<std::mutex> g(live().mu);
    if (!live().set.count(pdev)) return 0;
  }
  return pdev->dwSignature == PDEV_SIGNATURE && *pdev_EndSignature(pdev) == PDEV_SIGNATURE;
}

BOOL pdev_Check(PDEV* pdev) {
  if (bValidatePDEV(pdev)) return 1;
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// ---- filling and freeing ----------------------------------------------------

BOOL FillPsDevData(PDEV* pdev, LPVOID devmode) {
  pdev->dwSignature = PDEV_SIGNATURE;
  *pdev_EndSignature(pdev) = PDEV_SIGNATURE;
  pdev->dwStateFlags = 0;
  pdev->pPrinterData = HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, kPrinterDataSize);
  if (!pdev->pPrinterData) return 0;
  // The handle stays with the PDEV: job control asks the device data
  // through it for the PDEV's lifetime.
  pdev->pCddd = cddd_ConvertHandle(pdev->pDddFiles[0], pdev->pDddFiles[1]);
  if (!pdev->pCddd) return 0;
  if (!pd_GetPrinterData(pdev->hPrinter, pdev->pPrinterData, pdev->pCddd)) return 0;
  dmCopyYNLDEVMODE(pdev->devmode, devmode, 1);
  if (!SetFormMetrics(pdev)) return 0;
  pdev->lCopyCount = (SHORT)DDMS_GetWord(pdev, kCopies);
  pdev->pTTSubstTable = ttsb_CurrentTrueTypeSubstTable(pdev->hPrinter, 0);
  if (!pdev->pTTSubstTable) pdev->pTTSubstTable = ttsb_DefaultTrueTypeSubstTable(pdev->pCddd);
  pdev->lLogicalResolution =
      (LONG)(SHORT)DDMS_GetWord(pdev, kResolution) * (SHORT)DDMS_GetWord(pdev, kScale) / 100;
  pdev->bStartDoc = 0;
  JobState& job = pdev->job;
  job.devmode = pdev->devmode;
  job.printerData = (BYTE*)pdev->pPrinterData;
  job.ddd = pdev->pCddd;
  job.hPrinter = pdev->hPrinter;
  job.resourceModule = resource_get_hInstance();
  job.deviceName = pdev->szDeviceName;
  job.docForm = &pdev->docForm;
  job.outForm = &pdev->outForm;
  job.faxCtrl.faxDevice = qmLib_WhatDevice(pdev->pCddd) == QMLIB_DEVICE_FAX ? 1 : 0;
  return 1;
}

void FreePdevMemory(PDEV* pdev) {
  if (!pdev) return;
  ttsb_FreeTrueTypeSubstTable(pdev->pTTSubstTable);
  pdev->pTTSubstTable = nullptr;
  if (pdev->pCddd) cddd_HandleFree(pdev->pCddd);
  pdev->pCddd = nullptr;
  if (pdev->pPrinterData) HeapFree(pdev->hHeap, 0, pdev->pPrinterData);
  pdev->pPrinterData = nullptr;
  if (pdev->pDddFiles[0] && pdev->pDddFiles[1]) ddd_CloseFile(pdev->pDddFiles[0], pdev->pDddFiles[1]);
  form_FreePaper(&pdev->outForm);
  form_FreePaper(&pdev->docForm);
  // The blocks the escapes received for a job that never started.
  if (pdev->job.headerFooter) GlobalFree(pdev->job.headerFooter);
  if (pdev->job.jclHeader) GlobalFree(pdev->job.jclHeader);
  pdev->job.headerFooter = pdev->job.jclHeader = nullptr;
  // A direct image whose last part never came.
  pesc_ctl_freeImage(&pdev->job.pesc);
  HANDLE heap = pdev->hHeap;
  pdev->~PDEV();
  HeapDestroy(heap);
}

BOOL PDL_CopyDEVDATA(PDEV* oldPdev, PDEV* newPdev) {
  if (oldPdev->dwStateFlags & PDEVF_INDOC) {
    newPdev->wFontCount = oldPdev->wFontCount;
    newPdev->pFontCache = oldPdev->pFontCache;
    // The printer object holds no PDEV of its own (the stream writer knows
    // none): handing it over is moving it.
    newPdev->job.printer = oldPdev->job.printer;
  }
  return 1;
}

PDEV* pdev_Place(void* block, HANDLE heap, HANDLE printer, HDEV engineDevice, LPCWSTR deviceName) {
  auto* pdev = new (block) PDEV();
  pdev->hHeap = heap;
  pdev->hPrinter = printer;
  pdev->hEngDevice = engineDevice;
  if (deviceName)
    for (size_t i = 0; i + 1 < MAX_PATH && deviceName[i]; ++i) pdev->szDeviceName[i] = deviceName[i];
  return pdev;
}

BOOL pdev_EnableFromDevmode(PDEV* pdev, LPVOID devmode, const AppMarginInfo* appMargins, ULONG cjCaps,
                            ULONG* devCaps, ULONG cjDevInfo, DEVINFO* devInfo, ULONG cPat, HSURF* patterns,
                            BOOL (*buildStep)(PDEV* pdev)) {
  EnablePDEVDeviceFonts(pdev);
  if (!FillPsDevData(pdev, devmode)) return FALSE;
  pdev->job.imageRotation = nullptr;
  pdev->job.headerFooter = nullptr;
  pdev->job.jobInfoList = nullptr;
  if (!FillPsDevCaps(pdev, appMargins, cjCaps, devCaps) || !FillPsDevInfo(pdev, cjDevInfo, devInfo) ||
      (buildStep && !buildStep(pdev))) {
    if (pdev->hDefaultPalette) EngDeletePalette(pdev->hDefaultPalette);
    pdev->hDefaultPalette = nullptr;
    return FALSE;
  }
  if (patterns) memset(patterns, 0, sizeof(HSURF) * cPat);
  PDL_ClearDEVDATA(pdev);
  return TRUE;
}

BOOL PDL_ClearDEVDATA(PDEV* pdev) {
  (void)pdev;
  return 1;
}

// ---- completion, surface and reset ------------------------------------------------

void DDI_DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  auto* pdev = (PDEV*)dhpdev;
  if (!pdev_Check(pdev)) return;
  pdev->hEngDevice = hdev;
}

void DDI_DrvDisableSurface(DHPDEV dhpdev) {
  auto* pdev = (PDEV*)dhpdev;
  if (!pdev_Check(pdev)) return;
  if (pdev->hSurface) EngDeleteSurface(pdev->hSurface);
  pdev->hSurface = nullptr;
}

HSURF pdev_CreateSurface(PDEV* pdev, FLONG hooks) {
  LONG res = (SHORT)DDMS_GetWord(pdev, kResolution);
  const PrinterForm& f = pdev->docForm;
  SIZEL size{PSRealToPixel((DWORD)(f.imageableRight - f.imageableLeft), res),
             PSRealToPixel((DWORD)(f.imageableBottom - f.imageableTop), res)};
  HSURF hs = EngCreateDeviceSurface((DHSURF)pdev, size, BMF_24BPP);
  if (!hs) return nullptr;
  if (!EngAssociateSurface(hs, pdev->hEngDevice, hooks)) {
    EngDeleteSurface(hs);
    return nullptr;
  }
  pdev->hSurface = hs;
  return hs;
}

BOOL pdev_MoveJob(PDEV* oldP, PDEV* newP, DWORD inheritedFlags) {
  // A failed reset leaves both PDEVs as they were: every change below is
  // made on them after a copy of each was kept.
  auto keepOld = std::make_unique<PDEV>(*oldP);
  auto keepNew = std::make_unique<PDEV>(*newP);
  DddPaper* replacedOutPaper = nullptr;
  auto undo = [&] {
    *oldP = *keepOld;
    *newP = *keepNew;
    return 0;
  };

  PDL_CopyDEVDATA(oldP, newP);
  if ((oldP->dwStateFlags & PDEVF_INDOC) || oldP->bStartDoc) {
    // The job moves whole; what the job state holds of the new PDEV itself
    // (its DEVMODE, printer data, device data and forms) stays the new one's.
    JobState own = newP->job;
    newP->job = oldP->job;
    newP->job.devmode = own.devmode;
    newP->job.printerData = own.printerData;
    newP->job.ddd = own.ddd;
    newP->job.hPrinter = own.hPrinter;
    newP->job.resourceModule = own.resourceModule;
    newP->job.deviceName = own.deviceName;
    newP->job.docForm = own.docForm;
    newP->job.outForm = own.outForm;
    // The image objects, the image rotation and the job-header block now
    // belong to the new PDEV alone.
    oldP->job.colorConv = nullptr;
    oldP->job.colorJudge = nullptr;
    oldP->job.imageModule = nullptr;
    oldP->job.compress[0] = oldP->job.compress[1] = nullptr;
    oldP->job.imageRotation = nullptr;
    oldP->job.imageList = nullptr;
    oldP->job.jclHeader = nullptr;
    oldP->job.headerFooter = nullptr;
    oldP->job.pesc.image = nullptr;

    if (jobCtrl_isJobOpened(&oldP->job)) {
      // The job header is out: the job keeps its settings, but the page
      // takes the application's paper, orientation and source.
      auto wanted = std::make_unique<BYTE[]>(YNLDEVMODE_SIZE);
      memcpy(wanted.get(), newP->devmode, YNLDEVMODE_SIZE);
      memcpy(newP->devmode, oldP->devmode, YNLDEVMODE_SIZE);
      static const WORD kTaken[] = {kOrientation, kPaperSize, kPaperLength,
                                    kPaperWidth,  kFormName,  kDefaultSource};
      for (WORD id : kTaken) {
        WORD type = 0;
        DWORD size = 0;
        DWORD_PTR value = 0;
        if (ddm_GetValue(id, wanted.get(), newP->pPrinterData, &type, &size, &value) != 0) return undo();
        if (ctl_SetDDMValue(newP->devmode, newP->pPrinterData, id, type, value) != 0) return undo();
      }
      // An output paper of the job's own stays with the job; the new PDEV's
      // own record is freed only once the reset has succeeded.
      if (!oldP->job.jobInfo.outputFollowsInput) {
        replacedOutPaper = form_Paper(&newP->outForm);
        newP->outForm = oldP->outForm;
        oldP->outForm.paperRecord = nullptr;
      }
    } else {
      dmCopyNONDEVDAT(newP->devmode, oldP->devmode);
      if (oldP->job.faxCtrl.faxDevice) copyFAXDATA(newP->devmode, oldP->devmode);
    }
    newP->dwStateFlags |= PDEVF_RESETPENDING | (oldP->dwStateFlags & inheritedFlags);
    if (jobCtrl_ResetDC(&newP->job, &oldP->job) != 0) return undo();
  }
  memcpy(newP->job.jobDevmode, oldP->job.jobDevmode, YNLDEVMODE_SIZE);
  if (replacedOutPaper) ddd_Free((void**)&replacedOutPaper, DDD_KIND_OWN);
  return 1;
}
