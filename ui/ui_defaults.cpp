// The Default button's walk over a dialog's settings, the display position
// taken from another control, and the whole-settings check of a sheet.
#include <vector>

#include "defaults/cdm_defaults.h"
#include "defaults/cdm_values.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_cnst_ia.h"
#include "ui_const.h"
#include "ui_docprop.h"
#include "ui_update.h"
#include "userstore/userstore.h"

namespace {

constexpr WORD kCopies = 12;
constexpr size_t kUserSettingBytes = 972;

bool takesPart(const ControlTbl* row) {
  return row->iResId != UI_ID_NONE && !(row->pSubIdTbl && (*row->pSubIdTbl & UI_SUBID_NO_DEFAULT));
}

bool isNumber(WORD type) {
  return type == DDMT_BOOL || type == DDMT_SHORT || type == DDMT_WORD || type == DDMT_LONG ||
         type == DDMT_DWORD || type == DDMT_BYTE || type == DDMT_INT;
}

// A default comes in the type the device data keeps it in (a byte, say, for
// a setting read as a word), while the checks compare it with the setting's
// own value and refuse values of another type: a number is handed over in
// the setting's type.
void toSettingType(WORD settingId, LPVOID devmode, LPVOID printerData, DWORD_PTR* value, WORD* type,
                   DWORD* size) {
  WORD own = 0;
  DWORD ownSize = 0;
  DWORD_PTR current = 0;
  if (!isNumber(*type) || ddm_GetValue(settingId, devmode, printerData, &own, &ownSize, &current) != DDM_OK ||
      !isNumber(own) || own == *type)
    return;
  *value = (DWORD_PTR)cdmDmConvertDWORD(*type, value);
  *type = own;
  *size = ownSize;
}

}  // namespace

INT local_SetDefaultDataWithDefaultChange(MsgInfo* msg, LPVOID devmode, LPVOID printerData, WORD settingId) {
  UiData* uiData = msg ? uiGetUiData(msg->hWnd) : nullptr;
  if (!uiData || !devmode || !printerData) return 0;
  CdddHandle* cddd = msg->hCddd;
  if (settingId == kCopies) {
    INT r = cdmSetDefaultData(cddd, devmode, settingId, printerData);
    return r == 0 || r == 1 ? 1 : 0;
  }
  DWORD_PTR value = 0;
  WORD type = 0;
  DWORD size = 0;
  INT found = cdmGetDefaultData(cddd, settingId, &value, &type, &size);
  if (found == 2) return 1;  // the device offers none: nothing to set
  if (found != 1) return 0;
  toSettingType(settingId, devmode, printerData, &value, &type, &size);
  ConstInfo* info = const_AllocConstData();
  if (info) {
    if (const_UpdateConstDataX(CNST_MODE_INTERACTIVE, uiData->hPrinter, cddd, devmode, printerData, nullptr,
                               settingId, type, &value, info, nullptr, 3) == CNST_OK) {
      WORD* changed = nullptr;
      const_CheckCnst_CnfmMsg_SetDev(msg->hWnd, uiData->hPrinter, 1, cddd, devmode, printerData, settingId,
                                     type, &value, &changed, info);
      if (changed) GlobalFree(changed);
    }
    const_FreeConstData(info);
  }
  cdmDmIdDefaultDataFree(settingId, value, type);
  return info ? 1 : 0;
}

INT uiSetDefaultDdmIdValue(MsgInfo* msg, LPVOID devmode, LPVOID printerData, DWORD* entries, DWORD* done,
                           WORD* list, INT flag) {
  if (entries) *entries = 0;
  if (done) *done = 0;
  const ControlTbl* rows = nullptr;
  DWORD count = 0;
  if (!msg || !uiGetControlTblPtrAndNum(msg->hWnd, msg->iDlgNo, &rows, &count)) return 0;
  for (DWORD r = 0; rows && r < count; ++r) {
    if (!takesPart(&rows[r])) continue;
    for (DWORD i = 0; rows[r].pDspInfo && i < rows[r].dwDspInfoNum; ++i) {
      if (entries) ++*entries;
      if (flag != 1) continue;
      const WORD id = rows[r].pDspInfo[i].wDdmId;
      if (local_SetDefaultDataWithDefaultChange(msg, devmode, printerData, id) && list && done)
        list[(*done)++] = id;
    }
  }
  return 1;
}

INT uiGetMaxNumOfDefaultDdmId(MsgInfo* msg, DWORD* count) {
  return uiSetDefaultDdmIdValue(msg, nullptr, nullptr, count, nullptr, nullptr, 0);
}

INT uiSetDefaultCurrentDialog(MsgInfo* msg, LPVOID devmode, LPVOID printerData, DWORD* count, WORD** list) {
  if (count) *count = 0;
  if (list) *list = nullptr;
  DWORD entries = 0;
  if (!count || !list || !uiGetMaxNumOfDefaultDdmId(msg, &entries)) return 0;
  auto* ids = static_cast<WORD*>(GlobalAlloc(GPTR, (entries + 1) * sizeof(WORD)));
  if (!ids) return 0;
  DWORD done = 0;
  if (!uiSetDefaultDdmIdValue(msg, devmode, printerData, &entries, &done, ids, 1)) {
    GlobalFree(ids);
    return 0;
  }
  *list = ids;
  *count = done;
  return 1;
}

INT uiTabChangedDspInfoTblPosByOtherCtlId(HWND dialog, MsgInfo*, const ControlTbl* row, INT dlgNo,
                                          INT otherResId) {
  const ControlTbl* other = uiSameIdTbl(dialog, dlgNo, otherResId);
  const WORD id = other ? uiTab_GetNowFuncID(dialog, other) : 0;
  INT pos = 0;
  if (!id || !uiSerchDispInfoNum(row, id, &pos)) return 0;
  return uiTabSetDspPos(dialog, row, pos);
}

INT local_CheckAllConst(HWND dialog, LParamTbl* table) {
  UiData* uiData = table ? table->pUiData : nullptr;
  LPVOID devmode = table ? table->work.pDevmode : nullptr;
  LPVOID printerData = table ? table->work.pPrinterData : nullptr;
  if (!uiData || !devmode || !printerData) return 1;
  if (uiData->dwAllConstCheckDone) return 0;
  // The stored per-user settings take part in the check where the sheet
  // shows them.
  DWORD_PTR loaded = 0;
  WORD type = 0;
  DWORD size = 0;
  const bool printerSheet =
      (uiData->wSheetKind & UI_SHEETKIND_PRINTER) &&
      ddm_GetValue(UI_DDMID_USER_SETTINGS_LOADED, devmode, printerData, &type, &size, &loaded) == 0 &&
      loaded == 0;
  const bool shellSheet =
      (uiData->wSheetKind & UI_SHEETKIND_DOCUMENT) && GetDocuPropTypeWin2K(dialog) == UI_OPENER_SHELL;
  // The NT 4.0 build keeps no printer's copy of the record to load here.
  if ((printerSheet || shellSheet) && startup_GetBuild() != STARTUP_BUILD_NT4) {
    std::vector<BYTE> record(kUserSettingBytes);
    if (LoadCurrentUserSettingInfo(uiData->hPrinter, record.data(), 3))
      SetCurrentUserSettingInfo(printerData, record.data(), 3);
  }
  uiComAllConstCheckDestroy(&uiData->pAllConstCheck);
  uiComAllConstCheckCreate(uiGetDlgHInst(dialog), uiData->hPrinter, uiData->hCddd, devmode, printerData, TRUE,
                           3, (uiData->wSheetKind & UI_SHEETKIND_DOCUMENT) != 0, IDS_ALLCONST_MESSAGE,
                           nullptr, dialog, &uiData->pAllConstCheck);
  uiData->dwAllConstCheckDone = 1;
  INT status = 0;
  if (uiComAllConstCheckStrGet(uiData->pAllConstCheck, 0, &status)) {
    PostMessageW(dialog, UI_MSG_ALLCONST, 0, 0);
    return 0;
  }
  return 1;
}
