// Opening and closing a printer's device data, and the name of its
// pre-configuration file.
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

LPWSTR PreConfig_GetPreConfigFileName(CdddHandle* cddd) {
  if (!cddd || !cddd->pPrimary) return nullptr;
  DddFileInfo* info = nullptr;
  if (ddd_GetFileInfo(cddd->pPrimary, &info) != DDD_SUCCESS || !info) return nullptr;
  std::u16string name;
  if (info->pCompanionName && info->pCompanionName[0])
    name = info->pCompanionName;
  else if (info->pName)
    name = info->pName;  // a model without companion file: the file's own name
  DFREE_FreeFileInfo(info);
  // The name comes from the device data; it may only name a file beside the
  // driver.
  if (name.empty() || !DFILE_IsPlainFileName(name.c_str())) return nullptr;
  size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos)
    name += u".cfg";
  else
    name = name.substr(0, dot + 1) + u"cfg";
  WCHAR dir[MAX_PATH + 1] = {};
  // Before start-up the driver's folder is unknown: no presets then.
  if (!qmlib_GetDriverDirectory(dir, sizeof dir) || !dir[0]) return nullptr;
  std::u16string path = std::u16string(dir) + name;
  if (path.size() >= MAX_PATH) return nullptr;
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (path.size() + 1) * sizeof(WCHAR));
  if (out) std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return out;
}
