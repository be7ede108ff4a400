// Typed reads and writes of single settings, shared by the merge files.
#pragma once
#include "defaults/cdm_values.h"
#include "merge/cdm_merge.h"
#include "settings/ddm_access.h"

namespace merge {

inline bool getNumber(WORD id, LPVOID devmode, LPVOID printerData, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &v) != DDM_OK) return false;
  if (type == 6 || type == 9) return false;
  *out = cdmDmConvertDWORD(type, &v);
  return true;
}

inline bool getSigned(WORD id, LPVOID devmode, LPVOID printerData, INT* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &v) != DDM_OK) return false;
  if (type == 6 || type == 9) return false;
  *out = cdmDmConvertINT(type, &v);
  return true;
}

// Writes a number with the setting's own type and size.
inline bool setNumber(WORD id, LPVOID devmode, LPVOID printerData, DWORD value) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &v) != DDM_OK) return false;
  if (type == 6 || type == 9 || size > sizeof value) return false;
  return ddm_SetValue(id, devmode, printerData, type, size, &value) == DDM_OK;
}

// Copies one setting from one DEVMODE to another.
inline bool copySetting(WORD id, LPVOID from, LPVOID to, LPVOID printerData) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, from, printerData, &type, &size, &v) != DDM_OK) return false;
  return ddm_SetValue(id, to, printerData, type, size, &v) == DDM_OK;
}

}  // namespace merge

// Declared for the module's own sources and tests only.
// The adjustment steps after a merge; 1, or 0 at the first failing step.
INT local_AdjustDevmode(CdddHandle* cddd, LPVOID destination, LPVOID source, LPVOID printerData,
                        HANDLE hPrinter, DWORD supported, DWORD sourceFields, WORD mode);
INT local_CheckAndModifyDefaultSource(LPVOID devmode, LPVOID printerData);
INT local_CheckAndModifyResolution(CdddHandle* cddd, LPVOID destination, LPVOID source, LPVOID printerData,
                                   WORD mode);
