// The user-mode DDI handlers of the PDEV: DrvEnablePDEV (value accessor,
// device data through the spooler's driver record), DrvDisablePDEV,
// DrvEnableSurface and DrvResetPDEV, around the shared PDEV logic
// (pdev.cpp).
#include <cstring>
#include <new>

#include "ddd/ddd.h"
#include "pdev.h"
#include "services.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"

CRITICAL_SECTION hDddSemaphore;

namespace {

// Leaves the critical section when the scope ends.
struct DddLock {
  DddLock() { EnterCriticalSection(&hDddSemaphore); }
  ~DddLock() { LeaveCriticalSection(&hDddSemaphore); }
};

// Opens the printer's device-data files into the PDEV's two file records.
BOOL openDeviceData(PDEV* pdev) {
  DddLock lock;
  pdev->pDddFiles[0] = (DddFile*)HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, sizeof(DddFile));
  pdev->pDddFiles[1] = (DddFile*)HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, sizeof(DddFile));
  if (!pdev->pDddFiles[0] || !pdev->pDddFiles[1]) return FALSE;
  DWORD needed = 0;
  if (GetPrinterDriverW(pdev->hPrinter, nullptr, 2, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DRIVER_INFO_2W))
    return FALSE;
  auto* info = (DRIVER_INFO_2W*)HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, needed);
  if (!info) return FALSE;
  BOOL ok = GetPrinterDriverW(pdev->hPrinter, nullptr, 2, (LPBYTE)info, needed, &needed) && info->pDataFile &&
            ddd_OpenFile(info->pDataFile, 0, pdev->pDddFiles[0], pdev->pDddFiles[1]) == DDD_SUCCESS;
  HeapFree(pdev->hHeap, 0, info);
  return ok;
}

}  // namespace

DHPDEV DDI_DrvEnablePDEV(void* pdm, LPWSTR logAddress, ULONG cPat, HSURF* patterns, ULONG cjCaps,
                         ULONG* devCaps, ULONG cjDevInfo, DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName,
                         HANDLE hDriver) {
  (void)logAddress;
  if (!devCaps || !devInfo || !hdev || !hDriver) return nullptr;
  // The engine always passes a DEVMODE; without one there is nothing to
  // print with. It is the application's: only a DEVMODE that says it holds
  // the driver's public and private parts is read (1580 bytes).
  if (!pdev_IsDriverDevmode(pdm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE heap = HeapCreate(0, 8192, 0);
  if (!heap) return nullptr;
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, PDEV_BLOCK_SIZE);
  if (!block) {
    HeapDestroy(heap);
    return nullptr;
  }
  PDEV* pdev = pdev_Place(block, heap, hDriver, hdev, deviceName);
  if (!ddm_AccessInit(driver_get_hInstance())) {
    // The failed load still counted a user. The DLL's own start-up is left
    // alone: releasing it here would take the module handle from every
    // later PDEV.
    FreePdevMemory(pdev);
    ddm_AccessEnd();
    return nullptr;
  }
  AppMarginInfo margins{};
  bool haveMargins = pdev_TakeAppMargins(pdm, &margins);
  if (!openDeviceData(pdev)) {
    FreePdevMemory(pdev);
    ddm_AccessEnd();
    return nullptr;
  }
  // From here the PDEV is known, so the readers may look at it.
  pdev_AddLive(pdev);
  if (!pdev_EnableFromDevmode(pdev, pdm, haveMargins ? &margins : nullptr, cjCaps, devCaps, cjDevInfo,
                              devInfo, cPat, patterns, nullptr)) {
    pdev_Release(pdev);
    ddm_AccessEnd();
    return nullptr;
  }
  return (DHPDEV)pdev;
}

void DDI_DrvDisablePDEV(DHPDEV dhpdev) {
  auto* pdev = (PDEV*)dhpdev;
  if (!pdev_Check(pdev)) return;
  if (pdev->hDefaultPalette) EngDeletePalette(pdev->hDefaultPalette);
  pdev->hDefaultPalette = nullptr;
  PDL_ClearDEVDATA(pdev);
  pdev_Release(pdev);
  ddm_AccessEnd();
}

HSURF DDI_DrvEnableSurface(DHPDEV dhpdev) {
  auto* pdev = (PDEV*)dhpdev;
  if (!pdev_Check(pdev)) return nullptr;
  const FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                      HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
  static_assert(hooks == 0x24EB);
  return pdev_CreateSurface(pdev, hooks);
}

BOOL DDI_DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  auto* oldP = (PDEV*)dhpdevOld;
  auto* newP = (PDEV*)dhpdevNew;
  if (!bValidatePDEV(oldP) || !bValidatePDEV(newP) || oldP == newP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return pdev_MoveJob(oldP, newP, PDEVF_INDOC | PDEVF_JOBBEGUN);
}
