// Runtime tables of the dialogs: display state, select information,
// constraint state and kept data (see ui_data.h).
#include <cstring>

#include "preconfig/preconfig.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "ui_data.h"

namespace {

// Window handles carry only 32 significant bits, also on 64-bit Windows, so the cast to a DWORD
// list key loses nothing.
DWORD windowKey(HWND window) { return (DWORD)(UINT_PTR)window; }

ChainList* dspList(HWND dialog) {
  LParamTbl* table = uiTabGetUiLParamTblPtr(dialog);
  return table && table->pRuntime ? table->pRuntime->pCtlDspDataState : nullptr;
}

ChainList* constList(HWND dialog) {
  LParamTbl* table = uiTabGetUiLParamTblPtr(dialog);
  return table && table->pRuntime ? table->pRuntime->pTabConstInfo : nullptr;
}

// Frees the entry array before the record that points to it. It does not unlink the record, so a
// state that is in a list must be deleted from the list first.
void freeDspState(CtlDspDataState* state) {
  if (state->pEntry) GlobalFree(state->pEntry);
  GlobalFree(state);
}

// The entry at a position of the row's state, null outside it.
CtlDspEntry* entryAt(HWND dialog, const ControlTbl* row, INT pos) {
  CtlDspDataState* state = uiTabGetCtlDspDataState(dialog, row);
  // Both limits matter: dwNum is the length of the allocated array, and it is 0 for a row without
  // display information even if the row itself names a count.
  if (!state || pos < 0 || (DWORD)pos >= state->dwNum || (DWORD)pos >= row->dwDspInfoNum) return nullptr;
  return &state->pEntry[pos];
}

// The position of the entry the row shows now, or -1 (none or no state).
INT nowPos(HWND dialog, const ControlTbl* row) {
  INT pos = uiTabGetDspPos(dialog, row);
  // Folds every negative position into -1, so callers need only one test for "nothing shown".
  return pos < 0 ? -1 : pos;
}

// A value of a select item as a number of the type.
LONG itemNumber(const cdmSelectInfo* info, INT index, WORD type) {
  const void* slot = cdmGetSelectItemDevData(info, index);
  if (!slot) return 0;
  // The slot is read as a full DWORD_PTR and then cut to the width of the type. A low word of FFFF
  // hex gives -1 for type 2 but 65535 for type 3, and type 8 keeps only the low byte.
  DWORD_PTR v = *static_cast<const DWORD_PTR*>(slot);
  switch (type) {
    case 2:
      return (SHORT)(WORD)v;
    case 3:
      return (WORD)v;
    case 8:
      return (BYTE)v;
    default:
      return (LONG)(DWORD)v;
  }
}

}  // namespace

// ---- Display state ---------------------------------------------------------------

INT uiTabCtlDspDataStateMakeTbl(HWND dialog, const ControlTbl* row, ChainList* list) {
  // Returns 0 for a new state, 2 when the control already has one (which stays unchanged) and -1
  // on failure. The state is keyed by control id and dialog window together, so equal ids in two
  // dialogs do not collide.
  if (!dialog || !row || !list) return -1;
  if (uiComChainListSearch(list, (DWORD)row->iResId, windowKey(dialog))) return 2;
  auto* state = static_cast<CtlDspDataState*>(GlobalAlloc(GPTR, sizeof(CtlDspDataState)));
  if (!state) return -1;
  state->iResId = row->iResId;
  state->iDspPos = UI_DSPPOS_NONE;
  state->dwNum = row->pDspInfo ? row->dwDspInfoNum : 0;
  if (state->dwNum) {
    state->pEntry = static_cast<CtlDspEntry*>(GlobalAlloc(GPTR, sizeof(CtlDspEntry) * state->dwNum));
    if (!state->pEntry) {
      freeDspState(state);
      return -1;
    }
    for (DWORD i = 0; i < state->dwNum; ++i) {
      // GPTR memory starts as zero, but 0 is a valid item position, so "no item" has to be written
      // as -1. The setting id is copied from the row's table; type, size and value stay zero here.
      state->pEntry[i].iSelItemPos = -1;
      state->pEntry[i].dm.wDdmId = row->pDspInfo[i].wDdmId;
    }
  }
  // The list refers to the state only once the add has succeeded. Until then this function owns it
  // and has to free it on failure.
  if (!uiComChainListAdd(list, (DWORD)row->iResId, windowKey(dialog), state)) {
    freeDspState(state);
    return -1;
  }
  return 0;
}

// Takes the list as a parameter instead of finding it through the dialog. The state is unlinked
// before it is freed, so the list never holds a dangling pointer. Returns 0 when there was nothing
// to free.
INT uiTabFreeCtlDspDataStateByAppointResId(HWND dialog, INT resId, ChainList* list) {
  auto* state = static_cast<CtlDspDataState*>(uiComChainListSearch(list, (DWORD)resId, windowKey(dialog)));
  if (!state) return 0;
  uiComChainListDelete(list, (DWORD)resId, windowKey(dialog));
  freeDspState(state);
  return 1;
}

CtlDspDataState* uiTabGetCtlDspDataState(HWND dialog, const ControlTbl* row) {
  if (!dialog || !row) return nullptr;
  return static_cast<CtlDspDataState*>(
      uiComChainListSearch(dspList(dialog), (DWORD)row->iResId, windowKey(dialog)));
}

// A row with a single entry reports position 0 as soon as its state exists, even if no position
// was ever set. For other rows the stored position comes back, which is UI_DSPPOS_NONE until
// uiTabSetDspPos changes it.
INT uiTabGetDspPos(HWND dialog, const ControlTbl* row) {
  CtlDspDataState* state = uiTabGetCtlDspDataState(dialog, row);
  if (!state) return -1;
  if (row->dwDspInfoNum == 1) return 0;
  return state->iDspPos;
}

INT uiTabSetDspPos(HWND dialog, const ControlTbl* row, INT pos) {
  CtlDspDataState* state = uiTabGetCtlDspDataState(dialog, row);
  if (!state) return 0;
  // UI_DSPPOS_NONE is accepted to clear the position. Any other value must lie inside both the
  // row's table and the allocated entries; a refused value leaves the old position in place.
  if (pos != UI_DSPPOS_NONE && (pos < 0 || (DWORD)pos >= row->dwDspInfoNum || (DWORD)pos >= state->dwNum))
    return 0;
  state->iDspPos = pos;
  return 1;
}

// The result -1 has two meanings: the position has no entry, or the entry has no item selected
// yet.
INT uiTabGetDspSelItemPosByAppointTblPos(HWND dialog, const ControlTbl* row, INT pos) {
  CtlDspEntry* entry = entryAt(dialog, row, pos);
  return entry ? entry->iSelItemPos : -1;
}

// The item number is stored without a check against the setting's item count; only the table
// position is checked.
INT uiTabSetDspSelItemPosByAppointTblPos(HWND dialog, const ControlTbl* row, INT pos, INT item) {
  CtlDspEntry* entry = entryAt(dialog, row, pos);
  if (!entry) return 0;
  entry->iSelItemPos = item;
  return 1;
}

INT uiTabGetDspSelItemPosByShowPos(HWND dialog, const ControlTbl* row) {
  return uiTabGetDspSelItemPosByAppointTblPos(dialog, row, nowPos(dialog, row));
}

// Goes from the dialog's runtime position to the row's constant table. Without a state or a shown
// entry the result is null, which uiTab_GetNowFuncID turns into setting id 0.
const DspInfo* uiTab_GetNowDspInfo(HWND dialog, const ControlTbl* row) {
  INT pos = nowPos(dialog, row);
  return pos < 0 ? nullptr : uiGetDspInfoByTblPos(row, pos);
}

WORD uiTab_GetNowFuncID(HWND dialog, const ControlTbl* row) {
  const DspInfo* info = uiTab_GetNowDspInfo(dialog, row);
  return info ? info->wDdmId : 0;
}

DmData* uiGetPosDmData(const MsgInfo* msg, const ControlTbl* row, INT pos) {
  CtlDspEntry* entry = msg ? entryAt(msg->hWnd, row, pos) : nullptr;
  return entry ? &entry->dm : nullptr;
}

DmData* uiGetNowDmData(HWND dialog, const ControlTbl* row) {
  CtlDspEntry* entry = entryAt(dialog, row, nowPos(dialog, row));
  return entry ? &entry->dm : nullptr;
}

// Each output may be null when the caller does not need it. The value comes back as the address of
// the slot inside the record, not as a copy, so writing through it changes the record and it is
// valid only as long as the display state lives.
INT uiGetDmDataValue(DmData* data, WORD* settingId, WORD* type, DWORD* size, LPVOID* value) {
  if (!data) return 0;
  if (settingId) *settingId = data->wDdmId;
  if (type) *type = data->wType;
  if (size) *size = data->dwSize;
  if (value) *value = &data->value;
  return 1;
}

WORD uiGetDmDataType(const DmData* data) { return data ? data->wType : 0; }
LPVOID uiGetDmDevData(DmData* data) { return data ? &data->value : nullptr; }
WORD uiGetDmDdmId(const DmData* data) { return data ? data->wDdmId : 0; }

// ---- Select information ------------------------------------------------------------

INT uiTabSelInfoMakeTbl(HWND dialog, HINSTANCE resource, CdddHandle* cddd, WORD settingId, INT nameCount,
                        const LPCWSTR* names, cdmSelectInfo** out) {
  if (out) *out = nullptr;
  UiData* uiData = uiGetUiData(dialog);
  ChainList* list = uiData_GetTabSelInfo(dialog);
  if (!uiData || !list) return -1;
  // The table holds one entry per setting, shared by all its users. If two controls make the same
  // setting, the first call creates the entry with dwUsers 1 and the second raises it to 2. The
  // names passed by the second call are then ignored.
  if (auto* entry = static_cast<TabSelInfo*>(uiComChainListSearch(list, settingId, CHAINLIST_ANY_KEY2))) {
    ++entry->dwUsers;
    if (out) *out = entry->pSelInfo;
    return 0;
  }
  LPVOID devmode = nullptr, printerData = nullptr;
  uiGetDdmPrtDataByHDlg(dialog, &devmode, &printerData);
  cdmSelectInfo* info = cdmCreateSelectItemInfo(uiData->hPrinter, cddd, settingId, resource, nameCount, names,
                                                devmode, printerData);
  // The separate code -2 tells the caller that no item information could be created for the
  // setting, while -1 stands for a missing table or failed memory.
  if (!info) return -2;
  auto* entry = static_cast<TabSelInfo*>(GlobalAlloc(GPTR, sizeof(TabSelInfo)));
  // On failure both the entry and the item information are released here, because nothing else
  // refers to them yet.
  if (!entry || !uiComChainListAdd(list, settingId, CHAINLIST_ANY_KEY2, entry)) {
    if (entry) GlobalFree(entry);
    cdmSelectInfoFree(info);
    return -1;
  }
  *entry = TabSelInfo{settingId, info, 1};
  if (out) *out = info;
  return 0;
}

INT uiTabFreeSelInfoByAppointDdmId(HWND dialog, WORD settingId) {
  ChainList* list = uiData_GetTabSelInfo(dialog);
  auto* entry = static_cast<TabSelInfo*>(uiComChainListSearch(list, settingId, CHAINLIST_ANY_KEY2));
  if (!entry) return 0;
  // Counterpart of the count in uiTabSelInfoMakeTbl: with dwUsers 2 the first call only lowers it
  // to 1, and the second call unlinks and frees the information. Every successful make therefore
  // needs one free, or pointers held by other users go stale.
  if (entry->dwUsers > 1) {
    --entry->dwUsers;
    return 1;
  }
  uiComChainListDelete(list, settingId, CHAINLIST_ANY_KEY2);
  cdmSelectInfoFree(entry->pSelInfo);
  GlobalFree(entry);
  return 1;
}

TabSelInfo* uiTabGetUiSelInfoTblPtr(HWND dialog, WORD settingId) {
  return static_cast<TabSelInfo*>(
      uiComChainListSearch(uiData_GetTabSelInfo(dialog), settingId, CHAINLIST_ANY_KEY2));
}

cdmSelectInfo* uiTabGetSelInfoTblPtr(const MsgInfo* msg, WORD settingId) {
  TabSelInfo* entry = msg ? uiTabGetUiSelInfoTblPtr(msg->hWnd, settingId) : nullptr;
  return entry ? entry->pSelInfo : nullptr;
}

// The row's table position gives the setting id, and the id finds the shared item information. The
// result is null until uiTabSelInfoMakeTbl has run for that setting.
cdmSelectInfo* uiGetPosSelInfo(HWND dialog, const ControlTbl* row, INT pos) {
  const DspInfo* info = uiGetDspInfoByTblPos(row, pos);
  TabSelInfo* entry = info ? uiTabGetUiSelInfoTblPtr(dialog, info->wDdmId) : nullptr;
  return entry ? entry->pSelInfo : nullptr;
}

cdmSelectInfo* uiGetNowSelInfo(HWND dialog, const ControlTbl* row) {
  INT pos = nowPos(dialog, row);
  return pos < 0 ? nullptr : uiGetPosSelInfo(dialog, row, pos);
}

LPCWSTR uiGetPosFuncName(HWND dialog, const ControlTbl* row, INT pos) {
  return cdmGetSelectFuncName(uiGetPosSelInfo(dialog, row, pos));
}

// Linear search that returns the first item whose value compares equal under the given type, so of
// duplicate values the lowest index wins. Returns -1 when no item matches.
INT uiSelectSearchSelPos(const cdmSelectInfo* info, const void* value, WORD type) {
  if (!info || !value) return -1;
  const INT count = cdmGetSelectItemNum(info);
  for (INT i = 0; i < count; ++i) {
    const void* slot = cdmGetSelectItemDevData(info, i);
    if (slot && cdmCompare(type, slot, value) == 0) return i;
  }
  return -1;
}

INT uiDoc_GetNowSelectItemByDdmID(const MsgInfo* msg, WORD settingId, cdmSelectItem** item) {
  if (item) *item = nullptr;
  if (!msg || !item) return 0;
  cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, settingId);
  // A setting that no control has loaded yet is loaded on demand, without names of its own. The
  // entry stays in the dialog's table with one user, so the next call finds it directly.
  if (!info &&
      uiTabSelInfoMakeTbl(msg->hWnd, uiGetDlgHInst(msg->hWnd), msg->hCddd, settingId, 0, nullptr, &info) != 0)
    return 0;
  WORD type = 0;
  DWORD size = 0;
  // The buffer is cleared first, so a value narrower than DWORD_PTR does not leave random upper
  // bytes.
  DWORD_PTR value = 0;
  if (!info || ddm_GetValue(settingId, msg->pDevmode, msg->pPrinterData, &type, &size, &value) != 0) return 0;
  INT pos = uiSelectSearchSelPos(info, &value, type);
  // A current value that is not among the items is reported as 0, with the output left null.
  if (pos < 0) return 0;
  *item = cdmGetSelectItemData(info, pos);
  return *item ? 1 : 0;
}

// Hands out the item's own text, not a copy, so the name must not be freed by the caller and lives
// only as long as the item does.
INT uiDoc_GetNowSelectItemNameByDdmID(const MsgInfo* msg, WORD settingId, LPCWSTR* name) {
  if (name) *name = nullptr;
  cdmSelectItem* item = nullptr;
  if (!name || !uiDoc_GetNowSelectItemByDdmID(msg, settingId, &item)) return 0;
  *name = item->text;
  return 1;
}

INT uiGetMinMax(const MsgInfo* msg, const ControlTbl* row, LONG* minimum, LONG* maximum) {
  if (!msg || !row || !minimum || !maximum) return 0;
  const WORD id = uiTab_GetNowFuncID(msg->hWnd, row);
  // Combo boxes are handled before the item information is looked at. With setting 306, for
  // example, the range is 7 to 600 whatever the device data lists.
  if (row->dwCtlType == UI_CTL_COMBOBOX) {
    // Editable combo boxes of sizes: limits of their own.
    static const struct {
      WORD id;
      LONG minimum, maximum;
    } kCombo[] = {{306, 7, 600}, {359, 5, 24}, {385, 50, 240}};
    for (const auto& c : kCombo)
      if (c.id == id) {
        *minimum = c.minimum;
        *maximum = c.maximum;
        return 1;
      }
    // A combo box with any other setting leaves both outputs untouched, so the values the caller
    // passed in stand.
    return 1;
  }
  cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, id);
  switch (cdmGetSelMethod(info)) {
    // A list is numbered from 1: five items give the range 1 to 5.
    case CDM_SELMETHOD_LIST:
      *minimum = 1;
      *maximum = cdmGetSelectItemNum(info);
      return 1;
    case CDM_SELMETHOD_SPIN:
    case CDM_SELMETHOD_INPUT: {
      // For the spin and input methods items 0 and 1 are the lower and upper limit, not choices.
      // Spin reads them in the setting's own type; input reads them as type 2, a signed 16-bit
      // number.
      const WORD type = cdmGetSelMethod(info) == CDM_SELMETHOD_SPIN ? info->valueType : 2;
      if (cdmGetSelectItemNum(info) < 2) return 0;
      *minimum = itemNumber(info, 0, type);
      *maximum = itemNumber(info, 1, type);
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Constraint state --------------------------------------------------------------

INT uiTabFreeConstInfo(WORD settingId, ChainList* list, TabConstInfo* record) {
  if (!record) return 0;
  uiComChainListDelete(list, settingId, CHAINLIST_ANY_KEY2);
  uiFreeItemConst(record);
  if (record->pFunc) const_FreeConstData(record->pFunc);
  GlobalFree(record);
  return 1;
}

INT uiTabFreeConstInfoByAppointDdmId(WORD settingId, ChainList* list) {
  auto* record = static_cast<TabConstInfo*>(uiComChainListSearch(list, settingId, CHAINLIST_ANY_KEY2));
  // Having nothing to free counts as success, so the call can be repeated.
  if (!record) return 1;
  return uiTabFreeConstInfo(settingId, list, record);
}

INT uiMakeItemConst(TabConstInfo* record, INT count) {
  if (!record) return 0;
  // Existing item states are kept and a count of 0 or less is accepted; both return 1. A later
  // call with a different count therefore does not resize the array.
  if (record->ppItem || count <= 0) return 1;
  record->ppItem = static_cast<ConstInfo**>(GlobalAlloc(GPTR, sizeof(ConstInfo*) * (SIZE_T)count));
  if (!record->ppItem) return 0;
  // The count is set before the loop so that uiFreeItemConst can clean up after a failure halfway.
  // Slots not reached yet are null from GPTR and are skipped there.
  record->iItemNum = count;
  for (INT i = 0; i < count; ++i) {
    record->ppItem[i] = const_AllocConstData();
    if (!record->ppItem[i]) {
      uiFreeItemConst(record);
      return 0;
    }
  }
  return 1;
}

INT uiFreeItemConst(TabConstInfo* record) {
  if (!record) return 0;
  if (record->ppItem) {
    for (INT i = 0; i < record->iItemNum; ++i)
      if (record->ppItem[i]) const_FreeConstData(record->ppItem[i]);
    GlobalFree(record->ppItem);
  }
  // Resetting both fields makes a second call harmless and lets uiMakeItemConst build the array
  // anew.
  record->ppItem = nullptr;
  record->iItemNum = 0;
  return 1;
}

INT uiTabConstInfoMake(HWND dialog, WORD settingId, INT itemCount) {
  ChainList* list = constList(dialog);
  if (!list) return -1;
  // An existing record is kept with its actions and relations, and 2 is returned; itemCount is not
  // compared with it.
  if (uiComChainListSearch(list, settingId, CHAINLIST_ANY_KEY2)) return 2;
  auto* record = static_cast<TabConstInfo*>(GlobalAlloc(GPTR, sizeof(TabConstInfo)));
  if (!record) return -1;
  record->wDdmId = settingId;
  record->pFunc = const_AllocConstData();
  // Adding to the list comes last, so other code can find only a complete record. If any of the
  // three steps fails, the parts made so far are freed.
  if (!record->pFunc || !uiMakeItemConst(record, itemCount) ||
      !uiComChainListAdd(list, settingId, CHAINLIST_ANY_KEY2, record)) {
    uiFreeItemConst(record);
    if (record->pFunc) const_FreeConstData(record->pFunc);
    GlobalFree(record);
    return -1;
  }
  return 0;
}

TabConstInfo* uiTabGetConstInfoByAppointDdmId(HWND dialog, WORD settingId) {
  return static_cast<TabConstInfo*>(uiComChainListSearch(constList(dialog), settingId, CHAINLIST_ANY_KEY2));
}

ConstInfo* uiTabGetFuncConstTblForConstInfo(TabConstInfo* record) { return record ? record->pFunc : nullptr; }

// Tolerates a null record, so the result of a failed lookup can be passed straight in. Null also
// comes back for a record made with no items.
ConstInfo* uiTabGetSelItemConstTbl(TabConstInfo* record, INT index) {
  if (!record || !record->ppItem || index < 0 || index >= record->iItemNum) return nullptr;
  return record->ppItem[index];
}

ConstInfo* uiTabGetFuncConstTbl(HWND dialog, WORD settingId) {
  return uiTabGetFuncConstTblForConstInfo(uiTabGetConstInfoByAppointDdmId(dialog, settingId));
}

ConstInfo* uiTabGetItemConstTbl(HWND dialog, WORD settingId, INT index) {
  return uiTabGetSelItemConstTbl(uiTabGetConstInfoByAppointDdmId(dialog, settingId), index);
}

INT uiTabGetFuncConstAction(HWND dialog, WORD settingId, WORD* action, ConstRelation** relation) {
  if (relation) *relation = nullptr;
  if (!action) return 0;
  CdddHandle* cddd = uiGetCFileInfoByHDlg(dialog);
  WORD flags = 0;
  // The flags are tested in a fixed order and the first hit wins: 0x14 has both 0x4 and 0x10 set
  // and gives action 6. The relation output stays null in these cases, and no constraint record
  // needs to exist. With none of the three bits set, the record decides.
  if (cddd && cddd->pPreConfig && PreConfig_GetPropertyFlg(settingId, cddd->pPreConfig, &flags)) {
    // The pre-configuration file overrides the rules.
    if (flags & 0x4) return *action = 6, 1;
    if (flags & 0x8) return *action = 1, 1;
    if (flags & 0x10) return *action = 0, 1;
  }
  ConstInfo* info = uiTabGetFuncConstTbl(dialog, settingId);
  if (!info) return 0;
  *action = info->wAction;
  // Points into the record, so it must not be used after the constraint record is freed.
  if (relation) *relation = &info->relations;
  return 1;
}

// Changes only the stored action. While a pre-configuration flag applies to the setting,
// uiTabGetFuncConstAction keeps returning the flag's action instead.
INT uiTabSetFuncConstAction(HWND dialog, WORD settingId, WORD action) {
  ConstInfo* info = uiTabGetFuncConstTbl(dialog, settingId);
  if (!info) return 0;
  info->wAction = action;
  return 1;
}

// Unlike the function's action, an item's action comes from the record alone; the
// pre-configuration is not asked here.
INT uiTabGetItemConstAction(HWND dialog, WORD settingId, INT pos, WORD* action, ConstRelation** relation) {
  if (relation) *relation = nullptr;
  ConstInfo* info = uiTabGetItemConstTbl(dialog, settingId, pos);
  if (!info || !action) return 0;
  *action = info->wAction;
  if (relation) *relation = &info->relations;
  return 1;
}

INT uiTabSetConstInfoByAppointDdmId(HWND dialog, WORD settingId, INT pos, WORD action) {
  ConstInfo* info = uiTabGetItemConstTbl(dialog, settingId, pos);
  if (!info) return 0;
  info->wAction = action;
  return 1;
}

INT uiGetNowFuncConst(HWND dialog, const ControlTbl* row, WORD* action, ConstRelation** relation) {
  if (relation) *relation = nullptr;
  const WORD id = uiTab_GetNowFuncID(dialog, row);
  // Id 0 means the row shows no entry, so there is no setting to look up.
  if (!id) return 0;
  return uiTabGetFuncConstAction(dialog, id, action, relation);
}

INT uiTab_GetCnstRelationID(HWND dialog, const ControlTbl* row, const WORD** ids, WORD* count) {
  if (ids) *ids = nullptr;
  if (count) *count = 0;
  const WORD id = uiTab_GetNowFuncID(dialog, row);
  if (!id) return 0;
  if (ConstInfo* info = uiTabGetFuncConstTbl(dialog, id)) {
    const ConstRelation& r = info->relations;
    // The ids are read from the separate array when there is one, otherwise from the array inside
    // the record. The caller gets a pointer to them, not a copy. A shown setting without a record
    // still returns 1, with null ids and count 0.
    if (ids) *ids = r.pEntries ? r.pEntries : r.aInline;
    if (count) *count = r.wCount;
  }
  return 1;
}

// ---- Kept data ----------------------------------------------------------------------

ChainList* uiTabSearchCtlKeepDataHandlePtr(INT kind, HWND dialog) {
  if (kind < 0 || kind >= UI_KEEP_KINDS) return nullptr;
  LParamTbl* table = uiTabGetUiLParamTblPtr(dialog);
  return table ? table->pKeep[kind] : nullptr;
}

// Finds the record by kind, control id and key window together; the dialog only selects the set of
// lists.
CtlKeepData* uiTabSearchCtlKeepData(INT kind, HWND dialog, INT resId, HWND key) {
  return static_cast<CtlKeepData*>(
      uiComChainListSearch(uiTabSearchCtlKeepDataHandlePtr(kind, dialog), (DWORD)resId, windowKey(key)));
}

// Returns 0 when added, 2 when the key already holds data (which is not replaced) and -1 on
// failure. To replace data, delete the old record first.
INT uiTabAddCtlKeepDataX(INT kind, HWND dialog, INT resId, HWND key, LPVOID data) {
  ChainList* list = uiTabSearchCtlKeepDataHandlePtr(kind, dialog);
  if (!data || !list) return -1;
  if (uiComChainListSearch(list, (DWORD)resId, windowKey(key))) return 2;
  auto* record = static_cast<CtlKeepData*>(GlobalAlloc(GPTR, sizeof(CtlKeepData)));
  if (!record) return -1;
  *record = CtlKeepData{resId, data};
  if (!uiComChainListAdd(list, (DWORD)resId, windowKey(key), record)) {
    GlobalFree(record);
    return -1;
  }
  return 0;
}

LPVOID uiTabGetCtlKeepDataX(INT kind, HWND dialog, INT resId, HWND key) {
  CtlKeepData* record = uiTabSearchCtlKeepData(kind, dialog, resId, key);
  return record ? record->pData : nullptr;
}

// Frees only the small record and not the data it points to. The caller has to fetch the pointer
// with uiTabGetCtlKeepDataX beforehand if it must release the data.
INT uiTabDelCtlKeepDataX(INT kind, HWND dialog, INT resId, HWND key) {
  ChainList* list = uiTabSearchCtlKeepDataHandlePtr(kind, dialog);
  auto* record = static_cast<CtlKeepData*>(uiComChainListSearch(list, (DWORD)resId, windowKey(key)));
  if (!record) return 0;
  uiComChainListDelete(list, (DWORD)resId, windowKey(key));
  GlobalFree(record);
  return 1;
}
