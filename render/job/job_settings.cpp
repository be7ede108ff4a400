#include "job/job_settings.h"

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "settings/ddm_access.h"
#include "util/qmlib.h"

namespace jobset {
namespace {

LONG widen(WORD type, DWORD value) {
  switch (type) {
    case DDMT_SHORT:
      return (LONG)(SHORT)(value & 0xFFFF);
    case DDMT_WORD:
      return (LONG)(value & 0xFFFF);
    case DDMT_BYTE:
      return (LONG)(value & 0xFF);
    default:
      return (LONG)value;
  }
}

}  // namespace

LONG plain(LPVOID devmode, LPVOID printerData, WORD id) {
  if (!devmode) return 0;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &value) != DDM_OK) return 0;
  if (type == DDMT_STRING || type == DDMT_LOGFONT) return 0;
  return widen(type, (DWORD)value);
}

LONG effective(LPVOID devmode, LPVOID printerData, WORD id) {
  if (!devmode) return -1;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (CoreDDM_GetValue(id, devmode, printerData, &type, &size, &value) != COREDDM_OK) return -1;
  if (type == DDMT_STRING || type == DDMT_LOGFONT) return -1;
  return widen(type, (DWORD)value);
}

bool textEmpty(LPVOID devmode, LPVOID printerData, WORD id) {
  const WCHAR* text = (const WCHAR*)ctl_GetDDMValue(devmode, printerData, id, DDMT_STRING);
  return !text || !text[0];
}

bool deviceSupports(LPVOID devmode, LPVOID printerData, DWORD functionVersion) {
  const DWORD_PTR version = CoreDDM_GetValueEx(devmode, printerData, 0x200d, DDMT_DWORD);
  if (version == DDM_VALUE_ERROR) return false;
  return qmLib_IsSupportFuncWithVersion((DWORD)version, functionVersion) != 0;
}

DWORD printerInfo26(const JobState* job) {
  if (!job || !job->ddd || !job->ddd->pPrimary) return 0;
  return ddd_GetPrinterInfo_orderedItem_Indirect(job->ddd->pPrimary, 26, 4, 0);
}

}  // namespace jobset
