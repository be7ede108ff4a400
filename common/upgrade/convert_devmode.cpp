// The DEVMODE conversion the printer-interface DLL offers to the print
// subsystem: an application's or the spooler's DEVMODE into the driver's
// 1580-byte form, or the driver's defaults.
#include <algorithm>
#include <cstring>

#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "merge/cdm_merge.h"
#include "printerdata/printerdata.h"
#include "upgrade/upgrade_internal.h"

namespace {

constexpr INT kTooSmall = -1;
constexpr INT kFailed = -2;

// The printer's own name (from its level-2 information) and device data,
// opened with read access only and closed again at once.
struct PrinterContext {
  upg::GlobalPtr info;
  CdddHandle* cddd = nullptr;
  ~PrinterContext() {
    if (cddd) cddd_Close(cddd);
  }
  LPCWSTR name() const { return reinterpret_cast<const PRINTER_INFO_2W*>(info.get())->pPrinterName; }
};

bool local_OpenContext(LPCWSTR printerName, PrinterContext* ctx) {
  upg::OpenedPrinter printer(printerName, PRINTER_ACCESS_USE);
  if (!printer) return false;
  ctx->info.reset((BYTE*)MyGetPrinter(printer.get(), 2));
  if (!ctx->info || !ctx->name()) return false;
  ctx->cddd = cddd_Open(printer.get());
  return ctx->cddd != nullptr;
}

}  // namespace

// As CommonConvertDevmode, with `inBytes` the bytes of pdmIn that exist.
INT upg_ConvertDevmodeBounded(LPCWSTR pPrinterName, LPCVOID pdmIn, DWORD inBytes, LPVOID pdmOut,
                              DWORD* pcbNeeded, DWORD fMode) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kFailed;
  }
  PrinterContext ctx;
  if (!local_OpenContext(pPrinterName, &ctx)) return kFailed;
  if (fMode != CDM_CONVERT && fMode != CDM_DRIVER_DEFAULT) return kFailed;

  if (*pcbNeeded < YNLDEVMODE_DEVICE_SIZE) {
    *pcbNeeded = YNLDEVMODE_DEVICE_SIZE;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return kTooSmall;
  }
  *pcbNeeded = YNLDEVMODE_DEVICE_SIZE;
  if (!pdmOut || (fMode == CDM_CONVERT && !pdmIn)) return kFailed;

  // Work on a whole record of our own: the caller's buffers are 1580 bytes
  // and may be one and the same.
  upg::GlobalPtr work((BYTE*)dmCreateYNLDEVMODE(0));
  if (!work) return kFailed;
  if (fMode == CDM_CONVERT) {
    const INT r = upg_UpgradeDevmodeBounded(pdmIn, inBytes, work.get(), ctx.name(), ctx.cddd);
    if (r < UPG_RESULT_UPGRADED || r > UPG_RESULT_DEFAULTS) return kFailed;
    std::memmove(pdmOut, work.get(), YNLDEVMODE_DEVICE_SIZE);
    return r + 1;
  }
  bool ok = cdm_SetDefaultDevmode(ctx.cddd, work.get(), nullptr, ctx.name()) != 0;
  if (ok) {
    upg::OpenedPrinter printer(ctx.name(), PRINTER_ACCESS_USE);
    ok = printer && cdmConvertPaperSize_NT(ctx.cddd, printer.get(), work.get(), nullptr) != 0;
  }
  std::memmove(pdmOut, work.get(), YNLDEVMODE_DEVICE_SIZE);
  return ok ? 3 : kFailed;
}

INT CommonConvertDevmode(LPCWSTR pPrinterName, LPCVOID pdmIn, LPVOID pdmOut, DWORD* pcbNeeded, DWORD fMode) {
  // A DEVMODE is as long as its public and private sizes say.
  DWORD inBytes = 0;
  if (pdmIn) {
    const auto* in = static_cast<const DEVMODEW*>(pdmIn);
    inBytes = (DWORD)in->dmSize + in->dmDriverExtra;
  }
  return upg_ConvertDevmodeBounded(pPrinterName, pdmIn, inBytes, pdmOut, pcbNeeded, fMode);
}
