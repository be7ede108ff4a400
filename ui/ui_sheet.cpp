/*
 * Gives the property pages shared access to single settings, capability bits and icon controls.
 * Reads of number settings go through one helper, which takes the working DEVMODE and printer data
 * from the message context and reports failure without touching the caller's variable. The quality
 * rule builds on it: it checks the model's capability, reads the setting that decides, and writes
 * one quality to both directions.
 */
#include "ui_sheet.h"

#include "settings/ddm_access.h"

namespace {

constexpr WORD kColourDepth = 271, kQualityKept = 443, kQualityX = 20, kQualityY = 21;

bool readNumber(const MsgInfo* msg, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (!msg || ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &v) != 0) return false;
  *out = (DWORD)v;
  return true;
}

}  // namespace

INT uiCom_CheckCapability(const UiData* uiData, DWORD mask) {
  return uiData && (uiData->dwCaps[0] & mask) ? 1 : 0;
}

INT uiCom_CheckCapability2(const UiData* uiData, DWORD mask) {
  return uiData && (uiData->dwCaps[1] & mask) ? 1 : 0;
}

INT uiCom_SetPrintQualityXY(MsgInfo* msg, SHORT quality) {
  if (!msg) return 0;
  // The two writes are not undone as a pair: when the second fails, the first setting already
  // holds the new quality.
  for (WORD id : {kQualityX, kQualityY})
    if (ddm_SetValue(id, msg->pDevmode, msg->pPrinterData, 2, sizeof quality, &quality) != 0) return 0;
  return 1;
}

INT uiCom_SetPrtQltyByDpthAndRsltn(MsgInfo* msg, WORD changedId) {
  if (!msg) return 0;
  if (!uiCom_CheckCapability(uiGetUiData(msg->hWnd), UI_CAP1_QUALITY_BY_DEPTH)) return 1;
  SHORT quality = 0;
  if (changedId == kColourDepth) {
    DWORD kept = 0;
    if (!readNumber(msg, kQualityKept, &kept)) return 0;
    // Only the low byte decides, so 0x0100 counts as 0 and leads to quality 300, while 0x0001
    // keeps the current quality.
    if ((BYTE)kept != 0) return 1;
    quality = 300;
  } else {
    DWORD depth = 0;
    if (!readNumber(msg, kColourDepth, &depth)) return 0;
    if (depth == 257 || depth == 776)
      quality = 600;
    else if (depth == 264)
      quality = 300;
    else
      return 1;
  }
  return uiCom_SetPrintQualityXY(msg, quality);
}

INT local_DrawIcon(HWND dialog, INT resId, INT iconId) {
  HWND control = dialog ? GetDlgItem(dialog, resId) : nullptr;
  if (!control) return 0;
  HICON icon = LoadIconW(uiGetDlgHInst(dialog), MAKEINTRESOURCEW(iconId));
  if (!icon) return 0;
  auto old = reinterpret_cast<HICON>(SendMessageW(control, STM_SETICON, (WPARAM)icon, 0));
  // STM_SETICON hands back the icon the control held before; it is compared first so that an icon
  // just set again is not destroyed while shown.
  if (old && old != icon) DestroyIcon(old);
  return 1;
}

INT uiCom_DrawIconByUiSetting(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl* row,
                              UiIconCallback callback) {
  if (!msg || !row || !callback) return 0;
  const bool activate =
      message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)PSN_SETACTIVE;
  if (!activate && message != UI_MSG_UPDATE) return 0;
  INT icon = 0;
  // The callback's 0 means that it supplied an icon; any other answer leaves the control as it is.
  if (callback(msg, uiTab_GetNowFuncID(msg->hWnd, row), row->iResId, &icon) == 0)
    local_DrawIcon(msg->hWnd, row->iResId, icon);
  return 0;
}

INT uiCom_SetRectValue(LONG* record, INT side, const LONG* values) {
  if (!record || !values || side < 0 || side > UI_RECT_ALL) return 0;
  // With side 2 only record[2] changes; with UI_RECT_ALL all four do. The record and the values
  // use the same index.
  for (INT i = 0; i < 4; ++i)
    if (side == UI_RECT_ALL || side == i) record[i] = values[i];
  return 1;
}

INT uiCom_GetRectValue(const LONG* record, INT side, LONG* values) {
  if (!record || !values || side < 0 || side > UI_RECT_ALL) return 0;
  for (INT i = 0; i < 4; ++i)
    if (side == UI_RECT_ALL || side == i) values[i] = record[i];
  return 1;
}

INT uiCom_GetDmWordValue(const MsgInfo* msg, WORD settingId, WORD* value) {
  DWORD v = 0;
  if (!value || !readNumber(msg, settingId, &v)) return 0;
  *value = (WORD)v;
  return 1;
}

INT uiGetMmInchDotPos(WORD settingId, INT unit, INT* places) {
  if (!places) return 0;
  *places = 0;
  const bool inch = unit == UI_UNIT_INCH;
  if (settingId == 268 || settingId == 269 || settingId == 324) {
    *places = inch ? 1 : 0;
    return 1;
  }
  if (settingId == 460 || settingId == 461 || (settingId >= 1825 && settingId <= 1828) ||
      (settingId >= 5889 && settingId <= 5928)) {
    *places = inch ? 2 : 1;
    return 1;
  }
  return 0;
}
