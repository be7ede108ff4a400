// The handle's blocks, the printer's device-data path and handles over files
// opened elsewhere.
#include <cstring>

#include "cddd/cddd.h"
#include "preconfig/preconfig.h"
#include "util/spooler_info.h"

CdddHandle* cdddAllocFinfo(void) {
  auto* handle = (CdddHandle*)GlobalAlloc(GPTR, sizeof(CdddHandle));
  if (!handle) return nullptr;
  handle->pPrimary = (DddFile*)GlobalAlloc(GPTR, sizeof(DddFile));
  handle->pCompanion = (DddFile*)GlobalAlloc(GPTR, sizeof(DddFile));
  // The blocks are zero-filled, so cddd_HandleFree can release a half-built handle by testing each
  // pointer.
  if (!handle->pPrimary || !handle->pCompanion) {
    cddd_HandleFree(handle);
    return nullptr;
  }
  return handle;
}

BOOL cddd_HandleFree(CdddHandle* handle) {
  if (!handle) return FALSE;
  if (handle->pPrimary) GlobalFree(handle->pPrimary);
  if (handle->pCompanion) GlobalFree(handle->pCompanion);
  // Runs for a handle without pre-configuration file as well, with a null pointer.
  PreConfig_CloseFileEx(handle->pPreConfig);
  GlobalFree(handle);
  return TRUE;
}

LPWSTR cdddGetFileName(HANDLE hPrinter) {
  if (!hPrinter) return nullptr;
  auto* info = (DRIVER_INFO_2W*)MyGetPrinterDriver(hPrinter, 2);
  if (!info) return nullptr;
  LPWSTR copy = nullptr;
  // A driver record with no data file, or an empty name, gives null just as an unreadable record
  // does.
  if (info->pDataFile && info->pDataFile[0]) {
    size_t n = 0;
    while (info->pDataFile[n]) ++n;
    copy = (LPWSTR)GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR));
    if (copy) std::memcpy(copy, info->pDataFile, n * sizeof(WCHAR));
  }
  // Released only after the copy, since the path is reached through this record.
  GlobalFree(info);
  return copy;
}

CdddHandle* cddd_ConvertHandle(DddFile* primary, DddFile* companion) {
  if (!primary || !companion) return nullptr;
  // The new handle's pPreConfig stays null: the copies carry the device data but no
  // pre-configuration file.
  CdddHandle* handle = cdddAllocFinfo();
  if (!handle) return nullptr;
  *handle->pPrimary = *primary;
  *handle->pCompanion = *companion;
  return handle;
}

// Only a missing item and lack of memory keep a code of their own; every other failure becomes
// CDDD_ERR_ERROR.
WORD cdddErrSet(WORD status) {
  switch (status) {
    case DDD_SUCCESS:
      return CDDD_ERR_NONE;
    case DDD_NO_ITEM:
      return CDDD_ERR_NO_ITEM;
    case DDD_NO_MEMORY:
      return CDDD_ERR_NO_MEMORY;
    default:
      return CDDD_ERR_ERROR;
  }
}
