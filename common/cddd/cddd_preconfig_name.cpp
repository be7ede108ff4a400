// The name of a printer's pre-configuration file: the device data's
// companion file name (or its own) with the extension "cfg", in the
// driver's folder. A source of its own, so that a build without
// pre-configuration files (the kernel-mode graphics DLL) links its own form
// in its place.
#include <cstring>
#include <string>

#include "cddd/cddd.h"
#include "startup/startup.h"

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
