// Opening and closing a printer's device data.
#include "cddd/cddd.h"

CdddHandle* cddd_Open(HANDLE hPrinter) {
  CdddHandle* handle = cdddAllocFinfo();
  if (!handle) return nullptr;
  LPWSTR path = cdddGetFileName(hPrinter);
  if (!path) {
    cddd_HandleFree(handle);
    return nullptr;
  }
  WORD st = ddd_OpenFile(path, 0, handle->pPrimary, handle->pCompanion);
  GlobalFree(path);
  if (st != DDD_SUCCESS) {
    cddd_HandleFree(handle);
    return nullptr;
  }
  // The pre-configuration slot stays empty until the printer's
  // pre-configuration file is opened here; a printer without one reads its
  // defaults from the device data alone.
  return handle;
}

BOOL cddd_Close(CdddHandle* handle) {
  if (!handle) return FALSE;
  // Each close answers 1 for a file that was never loaded, so a pair without
  // companion file closes with 0.
  WORD st = ddd_CloseFile(handle->pPrimary, handle->pCompanion);
  cddd_HandleFree(handle);
  return st == DDD_SUCCESS;
}
