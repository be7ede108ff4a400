// Finding a setting's handler, its default, and checking its value.
#include "defaults/cdm_defaults.h"

#include <cstring>

#include "defaults/cdm_defaults_internal.h"
#include "preconfig/preconfig.h"
#include "settings/ddm_access.h"

namespace {

// Both ends belong to the range. The position in `kRanges` is the group number, so its entries
// must stay in number order although `cdmFuncTbl` is stored in another.
struct GroupRange {
  WORD first;
  WORD last;
};

// Identifier range of each group number.
const GroupRange kRanges[CDM_GROUP_COUNT] = {
    {0x1001, 0x110a}, {0x1201, 0x1220}, {0x1401, 0x144e}, {0x1601, 0x2013}, {0x001, 0x019}, {0x101, 0x12f},
    {0x130, 0x15f},   {0x160, 0x18f},   {0x190, 0x1bf},   {0x1c0, 0x1d1},   {0x501, 0x560}, {0x701, 0x746},
};

// The presented type wins over the stored one when the row has both; 0 means the identifier has no
// layout row.
WORD layoutType(WORD id) {
  const DdmTableRow* row = ddm_FindRow(id);
  if (!row) return 0;
  return row->presented ? row->presented : row->type;
}

// A copy of a static default's text in a new block of length + 1 characters.
DWORD_PTR copyText(LPCWSTR s, INT length) {
  // A negative length means the text is measured up to its terminator; otherwise the given length
  // is trusted and must not exceed the source text.
  size_t n = 0;
  if (length >= 0)
    n = (size_t)length;
  else if (s)
    while (s[n]) ++n;
  // GPTR zero-fills the block, so the extra character is already the terminator, and a null text
  // gives an empty string rather than a null result.
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR));
  if (out && s && n) std::memcpy(out, s, n * sizeof(WCHAR));
  return (DWORD_PTR)out;
}

}  // namespace

const CdmFuncTblRow* local_GetCdmDmDataFuncTbl(DWORD group) {
  // The table does not start at group 0, so it is searched by number instead of indexed; the
  // closing row numbered `CDM_GROUP_COUNT` stops the loop.
  for (const CdmFuncTblRow* g = cdmFuncTbl; g->group != CDM_GROUP_COUNT; ++g)
    if (g->group == group) return g;
  return nullptr;
}

const CdmDmDataFunc* cdmSerchDmDataFuncTbl(WORD settingId) {
  // The ranges do not overlap, so the first match decides: 0x0135 lies in 0x130-0x15f, group 6,
  // and if that group has no such row the answer is null.
  for (DWORD g = 0; g < CDM_GROUP_COUNT; ++g) {
    if (settingId < kRanges[g].first || settingId > kRanges[g].last) continue;
    const CdmFuncTblRow* t = local_GetCdmDmDataFuncTbl(g);
    if (!t) return nullptr;
    for (WORD i = 0; i < t->count; ++i)
      if (t->rows[i].id == settingId) return &t->rows[i];
    return nullptr;
  }
  return nullptr;
}

INT local_IsLocalFuncSupported(const CdmDmDataFunc* row, WORD mode) {
  // One shared bit is enough: modes 0x0003 tested with 0x0002 gives 1.
  return row && row->pFunc && (row->pFunc->modes & mode) ? 1 : 0;
}

const CdmFuncTblRow* cdmGetGroupFuncTbl(DWORD group) { return local_GetCdmDmDataFuncTbl(group); }

INT cdmIsFuncSupported(const CdmDmDataFunc* row, WORD mode) { return local_IsLocalFuncSupported(row, mode); }

INT cdmGetDefaultDataInfo(CdddHandle* cddd, LPVOID printerData, LPCWSTR printerName, const CdmDmDataFunc* row,
                          DWORD_PTR* value, WORD* type, DWORD* size, WORD* status) {
  WORD st = CDM_DEFAULT_FAILED;
  DWORD_PTR v = 0;
  WORD t = 0;
  DWORD s = 0;
  if (value) *value = 0;
  if (!row || !value || !type || !size) {
    if (status) *status = st;
    return 0;
  }
  WORD id = (WORD)row->id;
  // A descriptor without the default mode is treated like no descriptor, and the device data
  // answers.
  if (local_IsLocalFuncSupported(row, CDM_MODE_DEFAULT)) {
    const CdmDefaultRecord* d = row->pFunc->pDefault;
    if (d && d->valid == 1) {
      t = d->type;
      if (t == DDMT_STRING) {
        // The copy lets the caller release static strings and handler strings the same way; a
        // failed allocation leaves the status at failed.
        v = copyText((LPCWSTR)d->value, d->length);
        if (v) st = CDM_DEFAULT_FOUND;
        s = cdmSetParamSize((LPCWSTR)v, t, -1);
      } else {
        v = d->value;
        s = d->length == -1 ? cdmSetParamSize(nullptr, t, -1) : (DWORD)d->length;
        st = CDM_DEFAULT_FOUND;
      }
    } else if (row->pFunc->pFunc) {
      CdmParam p = {};
      p.printerData = printerData;
      p.printerName = printerName;
      // Results are taken over only on success, so after a refusal the type is still 0 and a
      // preset has to use the layout's type.
      if (row->pFunc->pFunc(cddd, CDM_MODE_DEFAULT, id, &p)) {
        v = p.value;
        t = p.type;
        s = p.size;
        st = CDM_DEFAULT_FOUND;
      }
    }
  } else if (cddd) {
    WORD err = CDDD_ERR_NONE;
    if (cdddGetDefaultDataInfo(cddd, id, &v, &t, &err)) {
      s = cdmSetParamSize((const void*)v, t, -1);
      st = CDM_DEFAULT_FOUND;
    } else {
      // An option without a usable default item offers no value; that leaves
      // the setting zero and the pass goes on. Only a lack of memory fails.
      st = err == CDDD_ERR_NO_MEMORY ? CDM_DEFAULT_FAILED : CDM_DEFAULT_NONE;
    }
  }

  // The administrator's preset replaces whatever default there was.
  if (cddd && cddd->pPreConfig && t != DDMT_STRING && t != DDMT_LOGFONT) {
    // Without a default there is no dependable type, so the layout supplies it. A preset found
    // here turns even a failed or missing default into a found one.
    WORD presetType = st == CDM_DEFAULT_FOUND ? t : layoutType(id);
    DWORD_PTR preset = 0;
    if (presetType && PreConfig_GetDefaultData(id, cddd->pPreConfig, &preset, presetType)) {
      v = preset;
      t = presetType;
      s = cdmSetParamSize(nullptr, t, -1);
      st = CDM_DEFAULT_FOUND;
    }
  }

  *value = v;
  *type = t;
  *size = s;
  if (status) *status = st;
  // The result is 0 for both "none" and "failed"; only the status tells them apart.
  return st == CDM_DEFAULT_FOUND;
}

INT cdmGetDefaultData(CdddHandle* cddd, WORD settingId, DWORD_PTR* value, WORD* type, DWORD* size) {
  const CdmDmDataFunc* row = cdmSerchDmDataFuncTbl(settingId);
  if (!row || !value || !type || !size) return -1;
  WORD status = CDM_DEFAULT_FAILED;
  // No printer data or printer name is passed on, so a handler reached this way sees null for
  // both.
  cdmGetDefaultDataInfo(cddd, nullptr, nullptr, row, value, type, size, &status);
  if (status == CDM_DEFAULT_FOUND) return 1;
  return status == CDM_DEFAULT_NONE ? 2 : -1;
}

INT cdmSetDefaultData(CdddHandle* cddd, LPVOID devmode, WORD settingId, LPVOID printerData) {
  DWORD_PTR v = 0;
  WORD t = 0;
  DWORD s = 0;
  INT r = cdmGetDefaultData(cddd, settingId, &v, &t, &s);
  // "No value" and failure both end here with 1, and the setting keeps its present content.
  if (r != 1) return 1;
  INT ok = cdm_SetValue(settingId, devmode, printerData, (INT)s, t, &v);
  // Released whether or not the write succeeded.
  cdmDmIdDefaultDataFree(settingId, v, t);
  return ok;
}

INT cdmGetDefaultDataFree(DWORD_PTR value, WORD type) {
  // Only these two types carry a block; for others the value is a plain number, so the type must
  // be the one returned with it.
  if ((type == DDMT_STRING || type == DDMT_LOGFONT) && value) GlobalFree((HGLOBAL)value);
  return 1;
}

INT cdmDmIdDefaultDataFree(WORD settingId, DWORD_PTR value, WORD type) {
  (void)settingId;
  return cdmGetDefaultDataFree(value, type);
}

INT cdmCheckData(CdddHandle* cddd, WORD settingId, LPVOID devmode, LPVOID printerData, WORD mode) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(settingId, devmode, printerData, &type, &size, &value) != DDM_OK) return 0;
  const CdmDmDataFunc* row = cdmSerchDmDataFuncTbl(settingId);
  if (!row) return 0;
  // A lenient check goes to any descriptor, whatever modes it declares; a strict one needs the
  // check bit, else the device data decides.
  bool handler = row->pFunc && (mode == CDM_MODE_LENIENT ||
                                (mode == CDM_MODE_CHECK && local_IsLocalFuncSupported(row, CDM_MODE_CHECK)));
  if (handler) {
    // A descriptor with only a static default cannot judge a value, so the check answers 0 without
    // asking the device data.
    if (!row->pFunc->pFunc) return 0;
    CdmParam p = {};
    p.testValue = &value;
    p.devmode = devmode;
    p.printerData = printerData;
    return row->pFunc->pFunc(cddd, mode, settingId, &p) ? 1 : 0;
  }
  return cdddSearchItemData(cddd, settingId, &value) ? 1 : 0;
}

INT cdmGetPrinterColor(CdddHandle* cddd) { return cdddGetPrinterColor(cddd); }
