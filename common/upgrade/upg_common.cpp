// Helpers shared by the upgrade and legacy translation sources.
#include "defaults/cdm_defaults.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "upgrade/upgrade_internal.h"

namespace upg {

namespace {}

// Reads one numeric setting from either record. A nonzero devmodeBytes limits the read to that
// many bytes of the DEVMODE; 0 uses the unbounded call. On failure *value is left untouched.
bool readSetting(WORD id, LPCVOID devmode, LPCVOID printerData, DWORD* value, DWORD devmodeBytes) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  LPVOID dm = const_cast<LPVOID>(devmode);
  LPVOID pd = const_cast<LPVOID>(printerData);
  WORD rc = devmodeBytes ? ddm_GetValueSized(id, dm, devmodeBytes, pd, &type, &size, &v)
                         : ddm_GetValue(id, dm, pd, &type, &size, &v);
  if (rc != DDM_OK) return false;
  // Keeps only the bits of the setting's own width, without sign extension: a short of -1 comes
  // back as 0xFFFF, that is 65535.
  switch (type) {
    case DDMT_SHORT:
    case DDMT_WORD:
      *value = (WORD)v;
      break;
    case DDMT_BYTE:
      *value = (BYTE)v;
      break;
    default:
      *value = (DWORD)v;
      break;
  }
  return true;
}

bool writeSetting(WORD id, LPVOID devmode, LPVOID printerData, DWORD value) {
  const DdmTableRow* row = ddm_FindRow(id);
  if (!row) return false;
  // The type presented to callers, where the row has one, takes precedence over the stored type.
  const WORD type = row->presented ? row->presented : row->type;
  const DWORD size = ddm_NumberWidth(type);
  if (!size) return false;  // strings and font blocks are not numbers
  // The value buffer holds the low bytes first, so a narrower type takes them.
  return ddm_SetValue(id, devmode, printerData, type, size, &value) == DDM_OK;
}

bool writeDefault(CdddHandle* cddd, WORD id, LPVOID devmode, LPVOID printerData) {
  DWORD_PTR v = 0;
  WORD type = 0;
  DWORD size = 0;
  // This call only asks whether a default exists; its value is freed at once and cdmSetDefaultData
  // does the writing.
  switch (cdmGetDefaultData(cddd, id, &v, &type, &size)) {
    case 1:
      cdmDmIdDefaultDataFree(id, v, type);
      return cdmSetDefaultData(cddd, devmode, id, printerData) != 0;
    case 2:
      // The device offers no value: the defaults leave such a setting 0.
      return writeSetting(id, devmode, printerData, 0);
    default:
      return false;
  }
}

// Returns 1 with *modelId set, 2 when the device data offers no identifier, and 0 on failure;
// *modelId is written only for 1.
INT currentModelId(CdddHandle* cddd, WORD* modelId) {
  DWORD_PTR v = 0;
  WORD type = 0;
  DWORD size = 0;
  INT r = cdmGetDefaultData(cddd, DDMID_MODEL_ID, &v, &type, &size);
  if (r == 2) return 2;
  if (r != 1) return 0;
  // Freed before the type check so that a text default is released too on the path that returns 0.
  cdmDmIdDefaultDataFree(DDMID_MODEL_ID, v, type);
  if (type == DDMT_STRING || type == DDMT_LOGFONT) return 0;
  *modelId = (WORD)v;
  return 1;
}

OpenedPrinter::OpenedPrinter(LPCWSTR name, ACCESS_MASK access) {
  if (!name) return;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE h = nullptr;
  // handle_ is set only by a successful open, so the destructor closes nothing after a null name
  // or a failed open.
  if (OpenPrinterW(const_cast<LPWSTR>(name), &h, &defaults)) handle_ = h;
}

OpenedPrinter::~OpenedPrinter() {
  if (handle_) ClosePrinter(handle_);
}

}  // namespace upg
