#include "ui_tooltip.h"

#include <cstring>

#include "dddquery/ddd_query.h"
#include "defaults/cdm_values.h"
#include "plat/controls.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "ui_build.h"
#include "ui_dvq.h"
#include "ui_dvq_internal.h"
#include "ui_sheet.h"

#define TRAY_SLOT(k) ((DWORD)(offsetof(TrayToolTip, szText) + (k)*TRAYTOOLTIP_SLOT_CHARS * sizeof(WCHAR)))

const TrayToolTipTrayInfo TrayToolTip_TrayInfo[12] = {
    {0x1, 0x1, 0x1201, 0x1201, TRAY_SLOT(0)},     {0x3, 0x2, 0x1202, 0x1202, TRAY_SLOT(1)},
    {0x2, 0x4, 0x1203, 0x1203, TRAY_SLOT(2)},     {0x101, 0x8, 0x1204, 0x1204, TRAY_SLOT(3)},
    {0x105, 0x10, 0x1206, 0x1206, TRAY_SLOT(4)},  {0x106, 0x20, 0x1207, 0x1207, TRAY_SLOT(5)},
    {0xB, 0x40, 0x1208, 0x1001, TRAY_SLOT(6)},    {0x109, 0x80, 0x1209, 0x1209, TRAY_SLOT(7)},
    {0x10A, 0x100, 0x120A, 0x120A, TRAY_SLOT(8)}, {0x10B, 0x200, 0x120B, 0x120B, TRAY_SLOT(9)},
    {0x4, 0x800, 0x1205, 0x1205, TRAY_SLOT(10)},  {0, 0, 0, 0, 0},
};

namespace {

constexpr WORD kPaperSource = 265, kManualBin = 4;
constexpr INT kMaxTipWidth = 256;
constexpr DWORD kFeedCapability = 0x80000000u;

TrayToolTip* recordOf(HWND dialog) {
  UiData* uiData = uiGetUiData(dialog);
  return uiData ? (TrayToolTip*)uiData_GetTrayToolTip(uiData) : nullptr;
}

LPWSTR slotOf(TrayToolTip* record, const TrayToolTipTrayInfo& row) {
  return (LPWSTR)((BYTE*)record + row.dwTextOffset);
}

// Copies a text into a slot, cut to the slot.
void putText(LPWSTR slot, LPCWSTR text) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < TRAYTOOLTIP_SLOT_CHARS; ++n) slot[n] = text[n];
  slot[n] = 0;
}

bool readNumber(const MsgInfo* msg, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &v) != 0) return false;
  *out = cdmDmConvertDWORD(type, &v);
  return true;
}

// local_SetToolRect: the size record the position setting's first option
// item names.
bool toolRect(CdddHandle* cddd, WORD positionId, POINT origin, RECT* rect) {
  if (!cddd) return false;
  WORD kind = 0;
  DddRecordHolder option, item, size;
  if (ddma_GetDataX(TRUE, cddd->pPrimary, cddd->pCompanion, positionId, nullptr, &kind, &option.record) !=
          DDD_SUCCESS ||
      ddd_GetItemDataByIndexX(TRUE, FALSE, cddd->pPrimary, cddd->pCompanion, option.record, 1, &kind,
                              &item.record) != DDD_SUCCESS)
    return false;
  auto* optionItem = (DddOptionItem*)item.record;
  if (ddd_GetDataByIDX(TRUE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_SIZE, optionItem->sizeID.wID, 0,
                       &size.record) != DDD_SUCCESS)
    return false;
  auto* s = (DddSize*)size.record;
  rect->left = origin.x + s->lower.x;
  rect->top = origin.y + s->lower.y;
  rect->right = origin.x + s->upper.x;
  rect->bottom = origin.y + s->upper.y;
  return true;
}

// local_SetToolText
bool toolText(MsgInfo* msg, WORD bin, LPWSTR slot) {
  WORD sizeId = 0, orientId = 0, typeId = 0;
  if (!uiDvqDsp_GetTraySettingFuncId(bin, &sizeId, &orientId, &typeId)) return false;
  DWORD paperSize = 0, orientation = 0;
  if (!readNumber(msg, sizeId, &paperSize) || !readNumber(msg, orientId, &orientation)) return false;
  INT mode = local_TrayAblePaperOrient(msg, bin, (WORD)paperSize, (WORD)orientation);
  if (mode == 0) return false;
  if (mode == 1) {
    LPCWSTR first = cdmGetSelectItemName(local_DvqSelectInfo(msg, sizeId), 0);
    if (!first) return false;
    putText(slot, first);
    return true;
  }
  LPCWSTR sizeName = nullptr, orientName = nullptr;
  if (!local_DvqSelectInfo(msg, sizeId) || !local_DvqSelectInfo(msg, orientId) ||
      !uiDoc_GetNowSelectItemNameByDdmID(msg, sizeId, &sizeName) ||
      !uiDoc_GetNowSelectItemNameByDdmID(msg, orientId, &orientName) || !sizeName || !orientName)
    return false;
  WCHAR text[2 * TRAYTOOLTIP_SLOT_CHARS] = {};
  size_t n = 0;
  auto append = [&](LPCWSTR s) {
    for (; *s && n + 1 < sizeof text / sizeof text[0]; ++s) text[n++] = *s;
  };
  append(sizeName);
  if (n == 0 || text[n - 1] != u' ') append(u" ");
  append(orientName);
  putText(slot, text);
  return true;
}

// The manual feed's text: the paper-source choice of value 4; false when
// the choices cannot be had. The slot keeps its text when none has value 4.
bool manualText(MsgInfo* msg, LPWSTR slot) {
  cdmSelectInfo* info = local_DvqSelectInfo(msg, kPaperSource);
  if (!info) return false;
  WORD value = kManualBin;
  INT pos = uiSelectSearchSelPos(info, &value, 3);
  if (pos >= 0) putText(slot, cdmGetSelectItemName(info, pos));
  return true;
}

void fillToolInfo(TOOLINFOW* ti, HWND owner, UINT_PTR id, UINT flags, LPWSTR text) {
  std::memset(ti, 0, sizeof *ti);
  ti->cbSize = uiToolInfoSize();
  ti->uFlags = flags;
  ti->hwnd = owner;
  ti->uId = id;
  ti->hinst = uiGetDlgHInst(owner);
  ti->lpszText = text;
}

}  // namespace

INT local_SetdwTray(CdddHandle* cddd, DWORD* mask) {
  if (!cddd || !mask) return 0;
  *mask = 0;
  WORD count = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_INTRAY);
  if (count == 0) return 0;
  for (WORD i = 1; i <= count; ++i) {
    DddRecordHolder record;
    if (ddd_GetDataByIndexX(FALSE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_INTRAY, i, &record.record) !=
        DDD_SUCCESS)
      return 0;
    WORD bin = ((DddRecordHeader*)record.record)->wID;
    for (const auto& row : TrayToolTip_TrayInfo)
      if (row.dwTrayBit && row.dwBin == bin) *mask |= row.dwTrayBit;
  }
  return 1;
}

INT uiCreateToolTip(HWND dialog) {
  UiData* uiData = uiGetUiData(dialog);
  if (!uiData) return 0;
  if (uiData_GetTrayToolTip(uiData)) return 1;
  auto* record = (TrayToolTip*)GlobalAlloc(GPTR, sizeof(TrayToolTip));
  if (!record) return 0;
  if (local_SetdwTray(uiData->hCddd, &record->dwTray))
    record->hToolTip = uiTltp_InitToolTip(dialog, kMaxTipWidth);
  if (!record->hToolTip) {
    GlobalFree(record);
    return 0;
  }
  uiData_SetTrayToolTip(uiData, record);
  return 1;
}

INT uiAddtooltoToolTip(HWND dialog) {
  TrayToolTip* record = recordOf(dialog);
  if (!record) return 0;
  for (const auto& row : TrayToolTip_TrayInfo) {
    if (!(row.dwTrayBit & record->dwTray)) continue;
    LPWSTR slot = slotOf(record, row);
    slot[0] = 0;
    if (!uiTltp_AddTool(dialog, record->hToolTip, row.dwBin, TTF_SUBCLASS, slot)) return 0;
  }
  return 1;
}

INT uiSettooltoToolTip(MsgInfo* msg, HWND dialog) {
  TrayToolTip* record = recordOf(dialog);
  HWND picture = dialog ? GetDlgItem(dialog, TRAYTOOLTIP_PICTURE_ID) : nullptr;
  if (!msg || !record || !picture) return 0;
  RECT pictureRect{};
  GetWindowRect(picture, &pictureRect);
  POINT origin{pictureRect.left, pictureRect.top};
  ScreenToClient(dialog, &origin);
  for (const auto& row : TrayToolTip_TrayInfo) {
    if (!(row.dwTrayBit & record->dwTray)) continue;
    DWORD installed = 0;
    if (!readNumber(msg, row.wInstallDdmId, &installed)) return 0;
    RECT rect{};
    if (installed && !toolRect(msg->hCddd, row.wPosDdmId, origin, &rect)) return 0;
    LPWSTR slot = slotOf(record, row);
    bool textMade = row.dwBin == kManualBin ? manualText(msg, slot) : toolText(msg, (WORD)row.dwBin, slot);
    if (!textMade) return 0;
    uiTltp_NewToolRect(dialog, record->hToolTip, row.dwBin, TTF_SUBCLASS, rect.left, rect.top, rect.right,
                       rect.bottom);
    uiTltp_UpdateText(dialog, record->hToolTip, row.dwBin, TTF_SUBCLASS, slot);
  }
  return 1;
}

INT local_TrayAblePaperOrient(MsgInfo* msg, WORD bin, WORD paperSize, WORD orientation) {
  if (!msg || !msg->hCddd) return 0;
  CdddHandle* cddd = msg->hCddd;
  DWORD selector = bin;
  WORD kind = 0;
  DddRecordHolder tray;
  if (ddma_GetDataX(FALSE, cddd->pPrimary, cddd->pCompanion, DDMID_PSEUDO_INTRAY, &selector, &kind,
                    &tray.record) != DDD_SUCCESS)
    return 0;
  for (WORD i = 1;; ++i) {
    DddID* entry = nullptr;
    WORD st = ddd_GetAcceptablePaperID(tray.record, i, &entry);
    if (st == DDD_NO_ITEM) return 1;
    if (st != DDD_SUCCESS || !entry) return 0;
    if (entry->wID != paperSize) continue;
    WORD feed = 0;
    if (ddd_GetAcceptableFeedID(tray.record, i, &feed) != DDD_SUCCESS) return 0;
    bool capability = uiCom_CheckCapability(uiGetUiData(msg->hWnd), kFeedCapability) != 0;
    switch (feed) {
      case 3:
        return 2;
      case 0:
        return 3;
      case 1:
      case 2:
        if ((feed == 1) == capability) return orientation == 2 ? 2 : 1;
        return orientation == 1 ? 2 : 1;
      default:
        return 1;
    }
  }
}

HWND uiTltp_InitToolTip(HWND owner, INT maxTipWidth) {
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, uiGetDlgHInst(owner), nullptr);
  if (tip && maxTipWidth != 0) SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, maxTipWidth);
  return tip;
}

INT uiTltp_AddTool(HWND owner, HWND toolTip, UINT_PTR id, UINT flags, LPWSTR text) {
  if (!text) return 0;
  TOOLINFOW ti;
  fillToolInfo(&ti, owner, id, flags, text);
  SendMessageW(toolTip, TTM_ADDTOOLW, 0, (LPARAM)&ti);
  return 1;
}

INT uiTltp_UpdateText(HWND owner, HWND toolTip, UINT_PTR id, UINT flags, LPWSTR text) {
  if (!text) return 0;
  TOOLINFOW ti;
  fillToolInfo(&ti, owner, id, flags, text);
  SendMessageW(toolTip, TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
  return 1;
}

INT uiTltp_NewToolRect(HWND owner, HWND toolTip, UINT_PTR id, UINT flags, LONG left, LONG top, LONG right,
                       LONG bottom) {
  TOOLINFOW ti;
  fillToolInfo(&ti, owner, id, flags, nullptr);
  ti.rect = RECT{left, top, right, bottom};
  SendMessageW(toolTip, TTM_NEWTOOLRECTW, 0, (LPARAM)&ti);
  return 1;
}
