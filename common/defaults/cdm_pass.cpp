// The defaults pass: a new DEVMODE and printer-data block, setting by setting.
#include <cstring>

#include "defaults/cdm_defaults.h"
#include "defaults/cdm_defaults_internal.h"
#include "settings/ddm_layout.h"

INT cdm_SetDefaultDevmode(CdddHandle* cddd, LPVOID devmode, LPVOID printerData, LPCWSTR printerName) {
  if (!cddd) return 0;
  if (devmode) std::memset(devmode, 0, YNLDEVMODE_SIZE);
  if (printerData) std::memset(printerData, 0, PD_BLOCK_SIZE);
  INT result = 0;
  // Printer data first, then the public DEVMODE, its private groups, its bit
  // flags and the non-device data.
  for (DWORD g = 0; g < CDM_GROUP_COUNT; ++g) {
    const CdmFuncTblRow* group = local_GetCdmDmDataFuncTbl(g);
    if (!group) continue;
    if (!(group->area == DDMA_PRINTERDATA ? printerData : devmode)) continue;
    for (WORD i = 0; i < group->count; ++i) {
      DWORD_PTR value = 0;
      WORD type = 0, status = CDM_DEFAULT_FAILED;
      DWORD size = 0;
      cdmGetDefaultDataInfo(cddd, printerData, printerName, &group->rows[i], &value, &type, &size, &status);
      if (status == CDM_DEFAULT_NONE) {
        result = 1;
        continue;
      }
      if (status != CDM_DEFAULT_FOUND) {
        result = 0;
        break;  // the rest of this group keeps zero
      }
      result = cdm_SetValue((WORD)group->rows[i].id, devmode, printerData, (INT)size, type, &value);
      if (!cdmDmIdDefaultDataFree((WORD)group->rows[i].id, value, type)) result = 0;
      if (!result) break;
    }
  }
  return result;
}
