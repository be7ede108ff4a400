// Bringing an installed printer's stored settings to the current layout after
// the driver was replaced.
#include "nondev/nondev.h"
#include "printerdata/printerdata.h"
#include "ttsubst/ttsubst.h"
#include "upgrade/printer_block.h"
#include "upgrade/upgrade_internal.h"
#include "userstore/userstore.h"

BOOL UpgradePrinterProperties(HANDLE hPrinter, CdddHandle* cddd, BOOL resetNonDevice) {
  if (!hPrinter || !cddd) return FALSE;
  bool ok = false;
  // The reader converts the stored block; storing it again keeps it in the
  // current layout, with the per-user values left to the per-user store.
  upg::GlobalPtr block((BYTE*)GlobalAlloc(GPTR, PD_BLOCK_SIZE));
  if (block)
    ok = pd_GetPrinterData(hPrinter, block.get(), cddd) && pd_SetPrinterData(hPrinter, block.get(), TRUE);
  if (resetNonDevice) {
    upg::GlobalPtr nonDev((BYTE*)GlobalAlloc(GPTR, NONDEV_BLOCK_SIZE));
    ok = nonDev && nonDev_SetDefaultData(hPrinter, nonDev.get()) &&
         nonDev_SaveNonDevDat(hPrinter, nullptr, NONDEV_PLACE_PRINTER, nullptr, 0, nonDev.get()) && ok;
  }
  // An administrator's table survives; a printer without one gets the default.
  UpgradeTrueTypeSubstTable(hPrinter, 0, cddd);
  return ok ? TRUE : FALSE;
}

DRVEXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo) {
  const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(upgradeInfo);
  if (level != 1 || !info || !info->pPrinterName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  upg::OpenedPrinter printer(info->pPrinterName, PRINTER_ALL_ACCESS);
  if (!printer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CdddHandle* cddd = cddd_Open(printer.get());
  if (!cddd) return FALSE;
  BYTE prnid[PRNID_SIZE] = {};
  BOOL result = FALSE;
  if (EnsurePRNID(printer.get(), prnid)) {
    AddPrinterForms(printer.get(), cddd);
    result = UpgradePrinterProperties(printer.get(), cddd, FALSE);
  }
  cddd_Close(cddd);
  return result;
}
