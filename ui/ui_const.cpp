#include "ui_const.h"

#include <cstring>

#include "constraint/cnst_msg.h"
#include "settings/ddm_access.h"
#include "settings/transedge.h"
#include "startup/startup.h"
#include "ui_data.h"
#include "ui_text.h"

const ConstSpecialCheck const_SpecialCheckType[] = {
    {11, 12, 0x2},   {12, 12, 0x2},   {1814, 12, 0x2}, {1801, 12, 0x2}, {1802, 12, 0x2}, {1812, 12, 0x2},
    {8210, 12, 0x2}, {451, 8, 0x2},   {452, 8, 0x2},   {268, 8, 0x2},   {269, 8, 0x2},   {460, 8, 0x2},
    {461, 8, 0x2},   {274, 8, 0x2},   {275, 8, 0x2},   {276, 8, 0x2},   {277, 8, 0x2},   {278, 8, 0x2},
    {279, 8, 0x2},   {280, 8, 0x2},   {281, 8, 0x2},   {282, 8, 0x2},   {283, 8, 0x2},   {284, 8, 0x2},
    {285, 8, 0x2},   {323, 8, 0x2},   {324, 8, 0x2},   {401, 8, 0x2},   {392, 8, 0x2},   {395, 8, 0x2},
    {398, 8, 0x2},   {393, 8, 0x2},   {402, 8, 0x2},   {396, 8, 0x2},   {399, 8, 0x2},   {403, 8, 0x2},
    {394, 8, 0x2},   {397, 8, 0x2},   {400, 8, 0x2},   {263, 8, 0x2},   {306, 8, 0x2},   {359, 8, 0x2},
    {385, 8, 0x2},   {311, 8, 0x2},   {309, 8, 0x2},   {310, 8, 0x2},   {1856, 8, 0x2},  {0x9001, 16, 0x2},
    {272, 16, 0x2},  {296, 36, 0x44}, {321, 100, 0x2}, {262, 68, 0x2},  {8, 68, 0x2},    {295, 1, 0x84},
    {7, 1, 0x84},    {0, 0, 0},
};

namespace {

constexpr WORD kBindingSide = 295, kOrientation = 7;

// Decimal places and range flags of the edit that shows the setting on the
// sheet's displayed dialog; without one, flag 0x4 (the built-in ranges).
// With walk 1 (defaults being set) the first edit row that can show the
// setting counts, with walk 0 the first edit row showing it now.
void local_GetDotPosAndRangeType(HWND window, INT walk, WORD settingId, INT* places, WORD* flags,
                                 DWORD* unit) {
  *places = 0;
  *flags = CNST_RANGE_BUILTIN;
  *unit = 0;
  UiData* uiData = uiGetUiData(window);
  if (!uiData) return;
  *unit = uiData->wDspUnit;
  const ControlTbl* rows = nullptr;
  DWORD count = 0;
  if (!uiGetControlTblPtrAndNum(window, uiData->iDspDlgNo, &rows, &count) || !rows) return;
  for (DWORD i = 0; i < count; ++i) {
    const ControlTbl* row = &rows[i];
    if (row->dwCtlType != UI_CTL_EDIT) continue;
    INT pos = 0;
    if (walk == 1 ? !uiSerchDispInfoNum(row, settingId, &pos) : uiTab_GetNowFuncID(window, row) != settingId)
      continue;
    auto* table = static_cast<EditTbl*>(row->lpParam);
    const EditInfo* edit = table ? table[0] : nullptr;
    if (!edit) continue;
    *flags = 0;
    if (edit->dwFlags & UI_EDIT_MMINCH) *flags |= CNST_RANGE_MM_INCH;
    if (edit->pEditNum) {
      *places = (INT)edit->pEditNum->dwDotPos;
      if (edit->pEditNum->dwCalc) *flags |= CNST_RANGE_CALC;
    }
    return;
  }
}

WORD local_FreeSolutionDataPack(CnstSolutionData* pack) {
  cnstUtil_FreeHardSolution(&pack->pLineBefore, &pack->pLineAfter, &pack->wCount, &pack->pItems);
  return 0;
}

WORD local_ConfirmMsg(HWND window, CnstSettings* settings, DevmodeValue* value, ConstInfo* info,
                      WORD confirmKind, CnstRangeInfo* range, CnstSolutionData* pack) {
  switch (confirmKind) {
    case CNST_MSG_RULE:
    case CNST_MSG_RULE_POSTER: {
      WORD r = constDDD_ActionConfirmMsg(window, settings, value, pack->pLineBefore, pack->pLineAfter,
                                         pack->wCount, pack->pItems, info);
      if (confirmKind == CNST_MSG_RULE_POSTER && r == CNST_ACCEPT)
        r = cnst_HardCheckPOSTER(window, settings, value);
      return r;
    }
    case CNST_MSG_RANGE: {
      if (!range) return CNST_ERROR;
      WORD type = range->wValueType;
      if (value->wID >= 392 && value->wID <= 403) type = 4;
      cnstMsg_ConfirmRangeOver(window, nullptr, settings, range->wDivisor, range->iWholeNumber, value->wID,
                               range->text[0] ? range->text : nullptr, type, &range->lMinimum,
                               &range->lMaximum);
      return CNST_NO_CHANGE;
    }
    case CNST_MSG_STAMP_FULL: {
      WCHAR caption[128] = {}, text[128] = {};
      LoadStringW(resource_get_hInstance(), 265, caption, 128);
      LoadStringW(resource_get_hInstance(), 427, text, 128);
      MessageBoxW(window, text, caption, MB_OK | MB_ICONWARNING);
      return CNST_REFUSE;
    }
    default:
      return CNST_NO_CHANGE;
  }
}

WORD local_SetDevmodeAndAppSolution(CnstSettings* settings, DevmodeValue* value, WORD count,
                                    const CnstSolutionItem* items, WORD** list, WORD* listCount,
                                    ConstInfo* info) {
  WORD result = CNST_NO_CHANGE;
  if (value->pValue) {
    if (WORD rc = cnstUtil_SetDevmodeValue(settings, value)) return rc;
    if (WORD rc = cnstUtil_AddWordArray(value->wID, CNST_INVOLVED_INLINE, list, listCount)) return rc;
    result = CNST_CHANGED;
  }
  if (info->wAction == CNST_ACT_NONE) return result;
  if (cnstDDD_ApplySolution(TRUE, settings, list, listCount, info->rulesA.wCount, info->rulesA.pEntries) ==
          CNST_ERROR ||
      cnstDDD_ApplySolution(FALSE, settings, list, listCount, info->rulesB.wCount, info->rulesB.pEntries) ==
          CNST_ERROR ||
      cnstDDD_ApplySolutionData(settings, list, listCount, count, items) == CNST_ERROR)
    return CNST_ERROR;
  return CNST_CHANGED;
}

bool readValue(CnstSettings* s, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, s->pDevmode, s->pPrinterData, &type, &size, &v) != 0) return false;
  *out = (DWORD)v;
  return true;
}

}  // namespace

WORD local_GetConstCheckType(WORD settingId, LPVOID value, WORD* kind) {
  if (settingId == 0 || !kind) return 1;
  *kind = 4;
  for (const ConstSpecialCheck* e = const_SpecialCheckType; e->wID; ++e) {
    if (e->wID != settingId) continue;
    *kind = (!(e->wFlags & 0x2) && value) ? e->wFlags : e->wCheckType;
    break;
  }
  return 0;
}

WORD const_TransEdge(CnstSettings* settings, DevmodeValue* value) {
  if (!settings || !value || !value->pValue || (value->wID != kOrientation && value->wID != kBindingSide))
    return 1;
  DWORD side = 0, orientation = 0, pos = 0;
  if (!readValue(settings, kBindingSide, &side) || !readValue(settings, kOrientation, &orientation)) return 1;
  WORD changed = 0;
  memcpy(&changed, value->pValue, 2);
  if (value->wID == kOrientation)
    orientation = changed;
  else
    side = changed;
  TransEdgeRecord rec{(WORD)orientation, (WORD)side, 0, 0};
  WORD out = 0;
  if (!readValue(settings, 325, &pos)) return 1;
  rec.value = (WORD)pos;
  if (TransEdge_TranslateOtherToMargin(&rec, &out)) return 1;
  DevmodeValue w{267, 3, &out};
  if (cnstUtil_SetDevmodeValue(settings, &w)) return 1;
  const WORD pairs[2][2] = {{326, TRANSEDGE_TARGET_STAPLE}, {344, TRANSEDGE_TARGET_PUNCH}};
  for (const auto& p : pairs) {
    if (!readValue(settings, p[0], &pos)) return 1;
    rec.value = (WORD)pos;
    if (TransEdge_TranslateOtherToPos(p[1], &rec, &out)) return 1;
    DevmodeValue v{p[1], 3, &out};
    if (cnstUtil_SetDevmodeValue(settings, &v)) return 1;
  }
  return 0;
}

WORD local_IsValueChange(CnstSettings* settings, DevmodeValue* value) {
  WORD cmp = cnstUtil_IsDevmodeUpdated(settings, value);
  if (cmp != CNST_CMP_HOLDS && cmp != CNST_CMP_FAILS) return CNST_ERROR;
  // The overlap settings are checked even when they keep their value.
  if (cmp == CNST_CMP_HOLDS && value->wID != 263 && value->wID != 266) return CNST_NO_CHANGE;
  return 0;
}

WORD local_CheckConst(HWND window, HANDLE printer, INT walk, CnstSettings* settings, DevmodeValue* value,
                      ConstInfo* info, WORD kind, WORD* confirm, CnstRangeInfo* range) {
  if (kind & CNST_KIND_RANGE)
    local_GetDotPosAndRangeType(window, walk, value->wID, &range->iDecimals, &range->wFlags, &range->dwUnit);
  return const_CheckConstToChangeDevValue(printer, settings, value, info, kind, confirm, range);
}

WORD const_CheckCnst_CnfmMsg_SetDev(HWND window, HANDLE printer, INT walk, CdddHandle* cddd, LPVOID devmode,
                                    LPVOID printerData, WORD settingId, WORD valueType, LPVOID value,
                                    WORD** changed, ConstInfo* info) {
  if (!devmode || !cddd || !printerData || !info || !window || !changed) return CNST_ERROR;
  *changed = nullptr;
  CnstSettings settings{cddd, devmode, printerData};
  DevmodeValue v{settingId, valueType, value};
  if (value) {
    if (WORD rc = local_IsValueChange(&settings, &v)) return rc;
  }
  WORD kind = 1;
  if (local_GetConstCheckType(settingId, value, &kind)) kind = 1;

  CnstRangeInfo range{};
  WORD confirm = 0;
  WORD result = local_CheckConst(window, printer, walk, &settings, &v, info, kind, &confirm, &range);

  WORD inlineList[CNST_INVOLVED_INLINE] = {};
  WORD* list = inlineList;
  WORD count = 0;
  auto freeList = [&] {
    if (list != inlineList) GlobalFree(list);
    list = inlineList;
    count = 0;
  };
  if (result != CNST_ERROR) {
    CnstSolutionData pack{};
    if (result == CNST_MESSAGE) {
      if ((kind & 0x20) && const_MakeHardSolution(printer, &settings, &v, &pack, info) != 0) {
        result = CNST_MESSAGE;
      } else {
        result = local_ConfirmMsg(window, &settings, &v, info, confirm, &range, &pack);
      }
    }
    if (result == CNST_ACCEPT) {
      result = local_SetDevmodeAndAppSolution(&settings, &v, pack.wCount, pack.pItems, &list, &count, info);
      if (result == CNST_CHANGED) {
        if (kind & 0x80) const_TransEdge(&settings, &v);
        if (info->wAction == CNST_ACT_CHANGE_NOTICE)
          cnstDDD_MsgConstraintsCHANGE_CONFIRM(window, &settings, info);
      }
    }
    local_FreeSolutionDataPack(&pack);
  }
  if (result == CNST_NO_MEMORY) result = CNST_ERROR;
  if (result != CNST_CHANGED) {
    freeList();
    return result;
  }
  if (WORD rc = cnstUtil_AddWordArray(0, CNST_INVOLVED_INLINE, &list, &count)) {
    freeList();
    return rc;
  }
  if (list == inlineList) {
    auto* copy = (WORD*)GlobalAlloc(GPTR, count * sizeof(WORD));
    if (!copy) return CNST_NO_MEMORY;
    memcpy(copy, inlineList, count * sizeof(WORD));
    list = copy;
  }
  *changed = list;
  return CNST_CHANGED;
}
