// Opening and closing a printer's device data (the name of its
// pre-configuration file is cddd_preconfig_name.cpp).
#include <cstring>
#include <string>

#include "cddd/cddd.h"
#include "preconfig/preconfig.h"
#include "startup/startup.h"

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
  // A printer without a pre-configuration file (or with one that cannot be
  // read) takes its defaults from the device data alone.
  LPWSTR preConfigName = PreConfig_GetPreConfigFileName(handle);
  LPWSTR model = cdddGetModelName(handle, nullptr);
  if (preConfigName && model) handle->pPreConfig = PreConfig_OpenFileEx(model, preConfigName);
  if (preConfigName) GlobalFree(preConfigName);
  if (model) GlobalFree(model);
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
