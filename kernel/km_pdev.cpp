// The kernel build's PDEV handlers: DrvEnablePDEV, DrvDisablePDEV,
// DrvEnableSurface and DrvResetPDEV. The PDEV comes from a PDEV heap of
// engine memory; the resource binding is started with the driver file the
// engine names; the device-data file is the one the engine names for the
// device. Everything else is the shared PDEV logic (render/ddi/pdev.cpp).
#include <algorithm>
#include <cstring>
#include <new>

#include "ddd/ddd.h"
#include "font/devfont.h"
#include "km_ctl.h"
#include "km_ddi.h"
#include "km_jobctrl.h"
#include "km_platform.h"
#include "km_switch.h"
#include "services.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"

namespace {

// The DEVINFO of the NT 4.0 engine ends before flGraphicsCaps2.
constexpr ULONG kNt4DevInfoSize = 296;
static_assert(offsetof(DEVINFO, flGraphicsCaps2) == kNt4DevInfoSize);
// The state the new PDEV takes over from the old one at a reset.
constexpr DWORD kInheritedFlags = 0x1094104;

// Holds the device-data semaphore for a scope.
struct DddLock {
  DddLock() { EngAcquireSemaphore(hDddSemaphoreKm); }
  ~DddLock() { EngReleaseSemaphore(hDddSemaphoreKm); }
};

// Opens the device's device-data files into two records of the PDEV heap.
BOOL openDeviceData(PDEV* pdev) {
  DddLock lock;
  for (DddFile*& f : pdev->pDddFiles) {
    f = (DddFile*)_HEAPALLOC(pdev->hHeap, sizeof(DddFile), 0);
    if (!f) return FALSE;
    memset((void*)f, 0, sizeof(DddFile));
  }
  LPWSTR name = EngGetPrinterDataFileName(pdev->hEngDevice);
  if (!name || ddd_OpenFile(name, 0, pdev->pDddFiles[0], pdev->pDddFiles[1]) != DDD_SUCCESS) return FALSE;
  // The log status is read whenever the device data is opened.
  _Logout_GetPreConfigFileInfo();
  return TRUE;
}

// Frees a PDEV that never became known (before pdev_AddLive).
void freeUnknown(PDEV* pdev) { FreePdevMemory(pdev); }

// Starts the resource binding with the driver's module. The binding keeps
// the module's handle (its strings, the resource file's name among them, are
// read through it later), so the first PDEV's module stays loaded until the
// last release; a later PDEV's module is not kept and is freed at once.
void startResources(HANDLE module, LPWSTR driverName) {
  resource_startToUse((HMODULE)module, driverName);
  if (driver_get_hInstance() != (HINSTANCE)module) EngFreeModule(module);
}

// Releases the resource binding; the last release frees the driver's module.
void releaseResources() {
  const HINSTANCE driver = driver_get_hInstance();
  resource_unload();
  if (driver && !driver_get_hInstance()) EngFreeModule((HANDLE)driver);
}

}  // namespace

DHPDEV DDI_DrvEnablePDEV(void* pdm, LPWSTR logAddress, ULONG cPat, HSURF* patterns, ULONG cjCaps,
                         ULONG* devCaps, ULONG cjDevInfo, DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName,
                         HANDLE hDriver) {
  (void)logAddress;
  if (!devCaps || !devInfo || !hdev || !hDriver) return nullptr;
  // Only a DEVMODE that says it holds the driver's public and private parts
  // is read.
  if (!pdev_IsDriverDevmode(pdm)) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE heap = HEAPCREATE();
  if (!heap) return nullptr;
  void* block = _HEAPALLOC(heap, PDEV_BLOCK_SIZE, 0);
  if (!block) {
    HEAPDESTROY(heap);
    return nullptr;
  }
  memset(block, 0, PDEV_BLOCK_SIZE);
  PDEV* pdev = pdev_Place(block, heap, hDriver, hdev, deviceName);
  pdev->pBuild = (PdevBuildPart*)_HEAPALLOC(heap, sizeof(PdevBuildPart), 0);
  if (!pdev->pBuild) {
    freeUnknown(pdev);
    return nullptr;
  }
  memset((void*)pdev->pBuild, 0, sizeof(PdevBuildPart));

  // The resource binding starts with the driver's own file.
  LPWSTR driverName = EngGetDriverName(hdev);
  HANDLE module = driverName ? EngLoadModule(driverName) : nullptr;
  if (!module) {
    freeUnknown(pdev);
    return nullptr;
  }
  startResources(module, driverName);

  AppMarginInfo margins{};
  bool haveMargins = pdev_TakeAppMargins(pdm, &margins);
  if (!openDeviceData(pdev)) {
    freeUnknown(pdev);
    releaseResources();
    return nullptr;
  }
  // From here the PDEV is known, so the readers may look at it.
  pdev_AddLive(pdev);
  psinitbuf(pdev);
  // The kernel's own step: the image-link record.
  if (!pdev_EnableFromDevmode(pdev, pdm, haveMargins ? &margins : nullptr, cjCaps, devCaps,
                              std::min(cjDevInfo, kNt4DevInfoSize), devInfo, cPat, patterns,
                              km_ImageLinkCreate)) {
    pdev_Release(pdev);
    releaseResources();
    return nullptr;
  }
  return (DHPDEV)pdev;
}

void DDI_DrvDisablePDEV(DHPDEV dhpdev) {
  auto* pdev = (PDEV*)dhpdev;
  if (!pdev_Check(pdev)) return;
  km_ImageLinkFree(pdev);
  init_cgs(pdev);                                // frees a kept clip path
  jobData_page_disable(&pdev->pBuild->jobData);  // a job never ended
  if (pdev->hDefaultPalette) EngDeletePalette(pdev->hDefaultPalette);
  pdev->hDefaultPalette = nullptr;
  psinitbuf(pdev);
  PDL_ClearDEVDATA(pdev);
  pdev_Release(pdev);
  releaseResources();
  // The engine never tells this DLL that the driver ends: the glyph sets
  // shared by the PDEVs go with the last of them.
  if (pdev_LiveCount() == 0) ReleaseDriverGlyphSets();
}

HSURF DDI_DrvEnableSurface(DHPDEV dhpdev) {
  auto* pdev = (PDEV*)dhpdev;
  if (!pdev_Check(pdev)) return nullptr;
  // The table has no DrvStretchBltROP to hook.
  const FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                      HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
  static_assert(hooks == 0x4EB);
  return pdev_CreateSurface(pdev, hooks);
}

BOOL DDI_DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  auto* oldP = (PDEV*)dhpdevOld;
  auto* newP = (PDEV*)dhpdevNew;
  if (!bValidatePDEV(oldP) || !bValidatePDEV(newP) || oldP == newP) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD keptOrder = newP->pBuild->dwCachedPrintOrder;
  if (oldP->dwStateFlags & PDEVF_INDOC) newP->pBuild->dwCachedPrintOrder = oldP->pBuild->dwCachedPrintOrder;
  // What the old PDEV buffered belongs to the job before the reset.
  if ((oldP->dwStateFlags & PDEVF_INDOC) || oldP->bStartDoc) psflush(oldP);
  if (!pdev_MoveJob(oldP, newP, kInheritedFlags)) {
    newP->pBuild->dwCachedPrintOrder = keptOrder;
    return FALSE;
  }
  if ((oldP->dwStateFlags & PDEVF_INDOC) || oldP->bStartDoc) km_jobMoved(oldP, newP);
  psinitbuf(newP);
  return TRUE;
}
