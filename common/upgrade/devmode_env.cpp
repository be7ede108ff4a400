// The printer description carrying the printer's DEVMODE converted into the
// driver's current layout.
#include <cstring>
#include <vector>

#include "cddd/cddd.h"
#include "devmode/devmode.h"
#include "preconfig/preconfig.h"
#include "printerdata/printerdata.h"
#include "upgrade/upgrade.h"

LPVOID wNTc_MakeEnvironment(HANDLE hPrinter, CdddHandle* cddd, LPVOID devmode, DWORD* size, INT* converted) {
  if (!hPrinter || !cddd || !devmode || !size || !converted) return nullptr;
  *converted = 0;
  const DWORD room = *size;
  auto* info = (PRINTER_INFO_2W*)MyGetPrinter(hPrinter, 2);
  if (info && info->pDevMode) {
    // The spooler's DEVMODE is read no further than the description's own
    // buffer reaches, whatever its sizes claim.
    const auto* base = (const BYTE*)info;
    const auto* dm = (const BYTE*)info->pDevMode;
    const SIZE_T total = GlobalSize((HGLOBAL)info);
    if (dm >= base && (SIZE_T)(dm - base) < total) {
      DWORD inBytes = (DWORD)(total - (SIZE_T)(dm - base));
      if (inBytes >= sizeof(DEVMODEW)) {
        const DWORD claimed = (DWORD)info->pDevMode->dmSize + info->pDevMode->dmDriverExtra;
        if (claimed < inBytes) inBytes = claimed;
      }
      const INT r = upg_ConvertDevmodeBounded(info->pPrinterName, dm, inBytes, devmode, size, CDM_CONVERT);
      if (r >= 1 && r <= 3) *converted = 1;
    }
  }
  if (!*converted) {
    if (info) GlobalFree(info);
    return nullptr;
  }
  // Presets may name non-device settings, which only a whole record holds:
  // a caller's 1580-byte buffer gets them through a whole copy.
  if (room >= YNLDEVMODE_SIZE) {
    PreConfig_SetAllDataToDDM(cddd->pPreConfig, devmode, nullptr, PRECONFIG_APPLY_ENFORCED);
  } else {
    std::vector<BYTE> whole(YNLDEVMODE_SIZE, 0);
    std::memcpy(whole.data(), devmode, YNLDEVMODE_DEVICE_SIZE);
    PreConfig_SetAllDataToDDM(cddd->pPreConfig, whole.data(), nullptr, PRECONFIG_APPLY_ENFORCED);
    std::memcpy(devmode, whole.data(), YNLDEVMODE_DEVICE_SIZE);
  }
  info->pDevMode = (LPDEVMODEW)devmode;
  return info;
}
