#include "ui_update.h"

#include "defaults/cdm_values.h"
#include "preconfig/preconfig.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "ui_const.h"
#include "ui_ctltbl.h"
#include "ui_dspcom.h"

namespace {

bool selectable(WORD action) { return action == 0 || action == 14 || action == 15; }

// The function-level action of a setting, or false.
bool funcAction(HWND dialog, WORD settingId, WORD* action) {
  return uiTabGetFuncConstAction(dialog, settingId, action, nullptr) != 0;
}

CtlDspDataState* stateOf(MsgInfo* msg, const ControlTbl* row) {
  return msg ? uiTabGetCtlDspDataState(msg->hWnd, row) : nullptr;
}

DWORD entries(const CtlDspDataState* state, const ControlTbl* row) {
  DWORD n = row->pDspInfo ? row->dwDspInfoNum : 0;
  return state && state->dwNum < n ? state->dwNum : n;
}

}  // namespace

INT uiTabMakeAllDataTbl(HWND dialog, MsgInfo* msg, LParamTbl* table, const ControlTbl* rows, DWORD count) {
  if (!dialog || !msg || !table || !table->pRuntime || (!rows && count)) return 0;
  HINSTANCE resource = uiGetDlgHInst(dialog);
  for (DWORD r = 0; r < count; ++r) {
    const ControlTbl* row = &rows[r];
    for (DWORD i = 0; row->pDspInfo && i < row->dwDspInfoNum; ++i) {
      const WORD id = row->pDspInfo[i].wDdmId;
      cdmSelectInfo* info = nullptr;
      bool ok = uiTabCtlDspDataStateMakeTbl(dialog, row, table->pRuntime->pCtlDspDataState) >= 0;
      INT sel = ok ? uiTabSelInfoMakeTbl(dialog, resource, msg->hCddd, id, 0, nullptr, &info) : -1;
      // A setting this model offers no choices for gets no constraint state.
      if (sel == -2) continue;
      ok = sel == 0 && uiTabConstInfoMake(dialog, id, cdmGetSelectItemNum(info)) >= 0;
      if (!ok) {
        // The entry's own select information counts one user already.
        if (sel == 0) uiTabFreeSelInfoByAppointDdmId(dialog, id);
        uiTabFreeAllDataTbl(msg, rows, r);
        // The entries of this row made so far.
        for (DWORD k = 0; k < i; ++k) {
          uiTabFreeSelInfoByAppointDdmId(dialog, row->pDspInfo[k].wDdmId);
          uiTabFreeConstInfoByAppointDdmId(row->pDspInfo[k].wDdmId, table->pRuntime->pTabConstInfo);
        }
        uiTabFreeCtlDspDataStateByAppointResId(dialog, row->iResId, table->pRuntime->pCtlDspDataState);
        return 0;
      }
    }
  }
  return 1;
}

INT uiTabFreeAllDataTbl(MsgInfo* msg, const ControlTbl* rows, DWORD count) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  LParamTbl* table = uiTabGetUiLParamTblPtr(dialog);
  if (!dialog || !table || !table->pRuntime) return 0;
  for (DWORD r = 0; rows && r < count; ++r) {
    const ControlTbl* row = &rows[r];
    for (DWORD i = 0; row->pDspInfo && i < row->dwDspInfoNum; ++i) {
      const WORD id = row->pDspInfo[i].wDdmId;
      uiTabFreeCtlDspDataStateByAppointResId(dialog, row->iResId, table->pRuntime->pCtlDspDataState);
      uiTabFreeSelInfoByAppointDdmId(dialog, id);
      uiTabFreeConstInfoByAppointDdmId(id, table->pRuntime->pTabConstInfo);
    }
  }
  return 1;
}

INT uiTabDmDataRenewalData(MsgInfo* msg, DmData* data) {
  if (!msg || !data) return 0;
  if (data->wDdmId >= UI_FUNCID_FIRST) return 1;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(data->wDdmId, msg->pDevmode, msg->pPrinterData, &type, &size, &value) != 0) return 0;
  data->wType = type;
  data->dwSize = size;
  data->value = value;
  return 1;
}

INT uiGetDmIdData(MsgInfo* msg, const ControlTbl* row) {
  if (!msg || !row) return 0;
  CtlDspDataState* state = stateOf(msg, row);
  for (DWORD i = 0; state && i < entries(state, row); ++i)
    if (!uiTabDmDataRenewalData(msg, &state->pEntry[i].dm)) return 0;
  return 1;
}

INT uiGetAllDmIdData(MsgInfo* msg, const ControlTbl* rows, DWORD count) {
  for (DWORD r = 0; rows && r < count; ++r)
    if (!uiGetDmIdData(msg, &rows[r])) return 0;
  return msg ? 1 : 0;
}

INT uiTabDspTblPosChange(MsgInfo* msg, const ControlTbl* rows, DWORD count) {
  if (!msg) return 0;
  HWND dialog = msg->hWnd;
  for (DWORD r = 0; rows && r < count; ++r) {
    const ControlTbl* row = &rows[r];
    CtlDspDataState* state = stateOf(msg, row);
    if (!state) continue;
    const DWORD n = entries(state, row);
    INT pos = state->iDspPos;
    if (pos != UI_DSPPOS_NONE) {
      if (pos < 0 || (DWORD)pos >= n || !uiGetPosSelInfo(dialog, row, pos)) {
        pos = UI_DSPPOS_NONE;
      } else {
        WORD action = 0;
        if (!funcAction(dialog, row->pDspInfo[pos].wDdmId, &action)) return 0;
        if (!selectable(action)) pos = UI_DSPPOS_NONE;
      }
    }
    for (DWORD i = 0; i < n; ++i) {
      CtlDspEntry& entry = state->pEntry[i];
      if (!uiTabDmDataRenewalData(msg, &entry.dm)) return 0;
      cdmSelectInfo* info = uiGetPosSelInfo(dialog, row, (INT)i);
      if (!info) continue;
      WORD action = 0;
      if (pos == UI_DSPPOS_NONE && funcAction(dialog, entry.dm.wDdmId, &action) && selectable(action))
        pos = (INT)i;
      const WORD method = cdmGetSelMethod(info);
      if (method == CDM_SELMETHOD_ONOFF || method == CDM_SELMETHOD_LIST)
        entry.iSelItemPos = uiSelectSearchSelPos(info, &entry.dm.value, entry.dm.wType);
    }
    state->iDspPos = pos;
  }
  // A control of one setting shows it whatever its state.
  for (DWORD r = 0; rows && r < count; ++r) {
    CtlDspDataState* state = stateOf(msg, &rows[r]);
    if (state && rows[r].dwDspInfoNum == 1 && state->iDspPos == UI_DSPPOS_NONE) state->iDspPos = 0;
  }
  return 1;
}

INT uiConstraintsUpdate(HWND dialog, LPVOID devmode, LPVOID printerData, const ControlTbl*, WORD settingId,
                        WORD type, cdmSelectInfo* info, INT pos, INT mode, WORD* changed) {
  CdddHandle* cddd = uiGetCFileInfoByHDlg(dialog);
  UiData* uiData = uiGetUiData(dialog);
  TabConstInfo* record = uiTabGetConstInfoByAppointDdmId(dialog, settingId);
  if (!cddd || !uiData || !record) return 0;
  if (const_UpdateConstDataX(CNST_MODE_INTERACTIVE, uiData->hPrinter, cddd, devmode, printerData, changed,
                             settingId, type, nullptr, record->pFunc, nullptr, 0) != CNST_OK)
    return 0;
  const WORD method = cdmGetSelMethod(info);
  if (method == CDM_SELMETHOD_NONE) return 0;
  if (method == CDM_SELMETHOD_SPIN || method == CDM_SELMETHOD_INPUT) return 1;
  INT first = 0, last = 0;
  if (mode == UI_CHECK_ACTIVATE) {
    last = cdmGetSelectItemNum(info);
    if (last < 0) return 0;
  } else if (mode == UI_CHECK_CHANGE) {
    if (pos < 0) return 1;
    first = pos;
    last = pos + 1;
  } else {
    return 0;
  }
  for (INT i = first; i < last; ++i) {
    ConstInfo* item = uiTabGetSelItemConstTbl(record, i);
    const void* value = cdmGetSelectItemDevData(info, i);
    if (!item || !value) return 0;
    if (const_UpdateConstDataX(CNST_MODE_INTERACTIVE, uiData->hPrinter, cddd, devmode, printerData, changed,
                               settingId, type, const_cast<void*>(value), item, nullptr, 0) != CNST_OK)
      return 0;
  }
  return 1;
}

INT uiGetAllConstraintsUpdate(MsgInfo* msg, const ControlTbl* rows, DWORD count, INT mode, WORD* changed) {
  if (!msg) return 0;
  HWND dialog = msg->hWnd;
  for (DWORD r = 0; rows && r < count; ++r) {
    const ControlTbl* row = &rows[r];
    CtlDspDataState* state = stateOf(msg, row);
    for (DWORD i = 0; state && i < entries(state, row); ++i) {
      if (!(row->pDspInfo[i].wMode & mode)) continue;
      cdmSelectInfo* info = uiGetPosSelInfo(dialog, row, (INT)i);
      if (!info) continue;
      const CtlDspEntry& entry = state->pEntry[i];
      if (!uiConstraintsUpdate(dialog, msg->pDevmode, msg->pPrinterData, row, entry.dm.wDdmId, entry.dm.wType,
                               info, entry.iSelItemPos, mode, changed))
        return 0;
    }
  }
  return 1;
}

INT uiSetRightData(MsgInfo* msg, LPVOID, DmData* data, LPVOID, LPVOID value, WORD** changed) {
  if (changed) *changed = nullptr;
  UiData* uiData = msg ? uiGetUiData(msg->hWnd) : nullptr;
  if (!uiData || !data || !value || !changed) return -1;
  if (uiData->dwChangeBusy) return 2;
  uiData->dwChangeBusy = 1;
  INT result = -1;
  [&] {
    const WORD id = data->wDdmId, type = data->wType;
    CdddHandle* cddd = msg->hCddd;
    WORD flags = 0;
    // A setting the pre-configuration file locks never changes here.
    if (cddd && cddd->pPreConfig && PreConfig_GetPropertyFlg(id, cddd->pPreConfig, &flags) && (flags & 0x2)) {
      result = 2;
      return;
    }
    if (cdmCompare(type, &data->value, value) == 0) {
      result = 3;
      return;
    }
    cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, id);
    TabConstInfo* record = uiTabGetConstInfoByAppointDdmId(msg->hWnd, id);
    if (!info || !record || !msg->pDevmode || !msg->pPrinterData) return;
    const WORD method = cdmGetSelMethod(info);
    if (method == CDM_SELMETHOD_NONE) return;
    ConstInfo* constInfo = record->pFunc;
    WORD kind = 1;
    if (method != CDM_SELMETHOD_SPIN && method != CDM_SELMETHOD_INPUT) {
      constInfo = uiTabGetSelItemConstTbl(record, uiSelectSearchSelPos(info, value, type));
      kind = 2;
    }
    if (!constInfo) return;
    if (const_UpdateConstDataX(CNST_MODE_INTERACTIVE, uiData->hPrinter, cddd, msg->pDevmode,
                               msg->pPrinterData, nullptr, id, type, value, constInfo, nullptr,
                               kind) != CNST_OK)
      return;
    WORD* list = nullptr;
    WORD r = const_CheckCnst_CnfmMsg_SetDev(msg->hWnd, uiData->hPrinter, 0, cddd, msg->pDevmode,
                                            msg->pPrinterData, id, type, value, &list, constInfo);
    if (r == 4) {
      *changed = list;
      result = 1;
      return;
    }
    if (list) GlobalFree(list);
    result = r == 1 ? -1 : 2;
  }();
  uiData->dwChangeBusy = 0;
  return result;
}

INT local_UpdateDisplyByConstAction(HWND window, const ControlTbl* row, DWORD permission, WORD action) {
  if (!window) return 0;
  const bool show = action != 6;
  if (permission) {
    if (action == 1 || action == 15) {
      ShowWindow(window, SW_SHOW);
      EnableWindow(window, FALSE);
    } else if (action == 6) {
      EnableWindow(window, FALSE);
      ShowWindow(window, SW_HIDE);
    } else if (action == 14 && row && row->dwCtlType == UI_CTL_COMBOBOX) {
      EnableWindow(window, FALSE);
      ShowWindow(window, SW_SHOW);
    } else {
      ShowWindow(window, SW_SHOW);
      EnableWindow(window, TRUE);
    }
    return 1;
  }
  const WORD sub = row && row->pSubIdTbl ? *row->pSubIdTbl : 0;
  if (sub & UI_SUBID_KEEP_ENABLED) return 1;
  ShowWindow(window, show ? SW_SHOW : SW_HIDE);
  if (sub & UI_SUBID_BY_HANDLER) {
    HWND own = row ? GetDlgItem(GetParent(window), row->iResId) : nullptr;
    EnableWindow(window, own && IsWindowEnabled(own));
  } else {
    EnableWindow(window, FALSE);
  }
  return 1;
}

INT uiFuncNameSet(MsgInfo* msg, const ControlTbl* rows, DWORD count, INT mode) {
  UiData* uiData = msg ? uiGetUiData(msg->hWnd) : nullptr;
  if (!uiData) return 0;
  HWND dialog = msg->hWnd;
  HINSTANCE resource = uiGetDlgHInst(dialog);
  WCHAR title[UI_TITLE_CHARS];
  for (DWORD r = 0; rows && r < count; ++r) {
    const ControlTbl* row = &rows[r];
    HWND titleWindow = row->iTitleResId != UI_ID_NONE ? GetDlgItem(dialog, row->iTitleResId) : nullptr;
    DmData* dm = titleWindow ? uiGetNowDmData(dialog, row) : nullptr;
    const WORD id = uiGetDmDdmId(dm);
    if (!dm || !id) continue;
    if (mode == 1 && row->dwDspInfoNum <= 1 && !uiSearchChangedId(msg, id)) continue;
    cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, id);
    WORD action = 0;
    if (info && funcAction(dialog, id, &action)) {
      if (mode == 1 && action == 6 && row->iAccelStrId == UI_ID_NONE) continue;
      // The setting's name as the device data gives it: a setting whose
      // choices a handler of the driver makes (copies, for one) has no name
      // in its selection information. A setting without any name keeps the
      // template's title. A button that opens a dialog ends its title as
      // such buttons do.
      const INT suffix = row->dwCtlType == UI_CTL_BUTTON     ? IDS_BUTTON_SUFFIX
                         : row->dwCtlType == UI_CTL_CHECKBOX ? UI_ID_NONE
                                                             : IDS_TITLE_SUFFIX;
      LPCWSTR infoName = cdmGetSelectFuncName(info);
      if (uiDspCom_MakeDDDTitle(dialog, title, UI_TITLE_CHARS, id, row->iAccelStrId, suffix, nullptr) ||
          (infoName && *infoName &&
           uiDspCom_MakeTitle(resource, title, UI_TITLE_CHARS, infoName, row->iAccelStrId, suffix, nullptr)))
        SetWindowTextW(titleWindow, title);
    } else if (id == UI_FUNCID_TITLE) {
      SetWindowTextW(titleWindow, u"");
    } else if (id >= UI_FUNCID_FIRST && id <= UI_FUNCID_LAST) {
      ConstInfo* fresh = const_AllocConstData();
      if (!fresh) return 0;
      WORD rc = const_UpdateConstDataX(CNST_MODE_INTERACTIVE, uiData->hPrinter, msg->hCddd, msg->pDevmode,
                                       msg->pPrinterData, nullptr, id, 0, nullptr, fresh, nullptr, 0);
      action = fresh->wAction;
      const_FreeConstData(fresh);
      if (rc != CNST_OK) continue;
      if (action != 6) {
        const INT suffix = row->dwCtlType == UI_CTL_BUTTON     ? IDS_BUTTON_SUFFIX
                           : row->dwCtlType == UI_CTL_CHECKBOX ? UI_ID_NONE
                                                               : IDS_TITLE_SUFFIX;
        if (uiDspCom_MakeDDDTitle(dialog, title, UI_TITLE_CHARS, id, row->iAccelStrId, suffix, nullptr))
          SetWindowTextW(titleWindow, title);
      }
    } else {
      continue;
    }
    local_UpdateDisplyByConstAction(titleWindow, row, uiData->dwPermission, action);
  }
  return 1;
}

INT uiAllControl(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* rows,
                 DWORD count, INT neutral) {
  if (!msg) return neutral;
  INT result = neutral;
  for (DWORD r = 0; rows && r < count; ++r) {
    const ControlTbl* row = &rows[r];
    UiCtlFunc typeHandler = uiSearchControlFunc(row->dwCtlType);
    UiCtlFunc handler = row->pfnFunc ? row->pfnFunc : typeHandler;
    if (!handler) continue;
    msg->pfnCommon = typeHandler;
    msg->uMsg = message;
    INT r2 = handler(msg, message, wParam, lParam, row, row->lpParam);
    if (r2 == neutral) continue;
    result = r2;
    // The first control that refuses the OK stops the check.
    if (message == UI_MSG_CHECK) break;
  }
  msg->pfnCommon = nullptr;
  return result;
}

INT uiUpdateDisplay(MsgInfo* msg, WORD* changed) {
  if (!msg || !msg->hWnd) return 0;
  msg->uMsg = UI_MSG_UPDATE;
  if (msg->sWndKind == UI_WND_ROOT) SendMessageW(GetParent(msg->hWnd), PSM_CHANGED, (WPARAM)msg->hWnd, 0);
  const ControlTbl* rows = nullptr;
  DWORD count = 0;
  if (!uiGetControlTblPtrAndNum(msg->hWnd, msg->iDlgNo, &rows, &count)) return 0;
  if (!uiGetAllDmIdData(msg, rows, count) || !uiTabDspTblPosChange(msg, rows, count) ||
      !uiGetAllConstraintsUpdate(msg, rows, count, UI_CHECK_CHANGE, changed) ||
      !uiTabDspTblPosChange(msg, rows, count))
    return 0;
  uiAllControl(msg, UI_MSG_UPDATE, 0, (LPARAM)changed, rows, count, 0);
  // Titles follow the settings that changed.
  WORD* kept = msg->pChangedId;
  if (changed) msg->pChangedId = changed;
  uiFuncNameSet(msg, rows, count, 1);
  msg->pChangedId = kept;
  return 1;
}
