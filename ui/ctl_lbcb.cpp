#include "ctl_lbcb.h"

#include <string>
#include <vector>

#include "ctl_edit.h"
#include "ctl_simple.h"
#include "defaults/cdm_values.h"
#include "plat/gdipic.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "ui_ctltbl.h"
#include "ui_update.h"

const LbCbParam LbCbNormal = {UI_LBCB_MODE_NORMAL, 0, 0, 0, nullptr, {nullptr}};
const LbCbParam LbCbNormalBitmap = {UI_LBCB_MODE_NORMAL, 0, 0, UI_LBCB_BITMAP, nullptr, {nullptr}};

const UINT UiLbCbCmd[UI_LBCB_CMD_ROWS][2] = {
    {LB_SELECTSTRING, CB_SELECTSTRING},
    {LB_ADDSTRING, CB_ADDSTRING},
    {LB_SETITEMDATA, CB_SETITEMDATA},
    {LB_GETITEMDATA, CB_GETITEMDATA},
    {LB_GETTEXT, CB_GETLBTEXT},
    {LB_GETCURSEL, CB_GETCURSEL},
    {LB_GETTEXTLEN, CB_GETLBTEXTLEN},
    {LB_RESETCONTENT, CB_RESETCONTENT},
    {LB_SETCURSEL, CB_SETCURSEL},
    {LB_SETTABSTOPS, 0},
    {LBN_SELCHANGE, CBN_SELENDOK},
    {LBN_KILLFOCUS, CBN_KILLFOCUS},
    {0, CBN_CLOSEUP},
    {LB_DELETESTRING, CB_DELETESTRING},
    {LB_INSERTSTRING, CB_INSERTSTRING},
};
const INT UiLbCbErr[2] = {LB_ERR, CB_ERR};
const INT UiLbCbErrSpace[2] = {LB_ERRSPACE, CB_ERRSPACE};
const DWORD UiLbCbStyle[2] = {LBS_SORT, CBS_SORT};

const INT UiLbCbBitmapIds[3] = {IDB_LBCB_ERROR, IDB_LBCB_WARNING, -1};
const INT UiLbCbIconIds[3] = {IDI_LBCB_OFF, IDI_LBCB_ON, -1};

namespace {

constexpr WORD kStampColor = 300;
constexpr WORD kStampCustomColor = 1855;
constexpr DWORD kStampColorCustomCode = 8;
constexpr WORD kStaplePosition = 320;
constexpr WORD kPunchPosition = 341;
constexpr INT kNameChars = 256;

HWND controlOf(const MsgInfo* msg, const ControlTbl* row) {
  return msg && msg->hWnd && row && row->iResId != UI_ID_NONE ? GetDlgItem(msg->hWnd, row->iResId) : nullptr;
}

LRESULT send(HWND control, UiLbCbCmdRow command, INT index, WPARAM wParam = 0, LPARAM lParam = 0) {
  const UINT message = UiLbCbCmd[command][index];
  return message ? SendMessageW(control, message, wParam, lParam) : 0;
}

bool failed(LRESULT result, INT index) {
  return result == UiLbCbErr[index] || result == UiLbCbErrSpace[index];
}

bool editable(const LbCbParam* param, INT index) {
  return index == UI_LBCB_COMBOBOX && (param->wFlags & UI_LBCB_EDIT) && param->pEditInfo;
}

bool bothColumns(const LbCbParam* param) {
  return (param->wColumn & (UI_LBCB_COL_NAME | UI_LBCB_COL_VALUE)) == (UI_LBCB_COL_NAME | UI_LBCB_COL_VALUE);
}

// The text of line `line`; empty when the control has no such line.
std::u16string lineText(HWND control, INT index, INT line) {
  const LRESULT length = send(control, UI_LBCB_GETTEXTLEN, index, (WPARAM)line);
  if (failed(length, index) || length < 0) return {};
  std::vector<WCHAR> text((size_t)length + 1, 0);
  if (failed(send(control, UI_LBCB_GETTEXT, index, (WPARAM)line, (LPARAM)text.data()), index)) return {};
  return std::u16string(text.data());
}

std::u16string cutName(LPCWSTR name) {
  WCHAR out[kNameChars];
  if (!uiLbCbCutStr(name, out, kNameChars)) return {};
  return out;
}

std::u16string resourceText(HWND dialog, UINT id) {
  WCHAR text[kNameChars] = {};
  if (LoadStringW(uiGetDlgHInst(dialog), id, text, kNameChars) <= 0) return {};
  return text;
}

// The value of select item `item`, or for an on/off line the other value:
// the other item of a two-item setting, else the value negated.
DWORD_PTR itemValue(const cdmSelectInfo* info, INT item, bool inverted) {
  const auto* value = static_cast<const DWORD_PTR*>(cdmGetSelectItemDevData(info, item));
  if (!value) return 0;
  if (!inverted) return *value;
  if (cdmGetSelectItemNum(info) == 2) {
    const auto* other = static_cast<const DWORD_PTR*>(cdmGetSelectItemDevData(info, 1 - (item ? 1 : 0)));
    if (other) return *other;
  }
  return *value ? 0 : 1;
}

// Stores select item `item` of position `pos` (its value inverted for an
// on/off line); a stored change asks for the display update. The store's
// answer (uiSetRightData).
INT storeItem(MsgInfo* msg, const ControlTbl* row, INT pos, INT item, bool inverted) {
  DmData* data = nullptr;
  cdmSelectInfo* info = nullptr;
  if (!uiLbCbGetPosComData(msg, row, pos, &data, &info, nullptr, nullptr) || !info || item < 0 ||
      item >= cdmGetSelectItemNum(info))
    return -1;
  DWORD_PTR number = 0;
  const void* value = cdmGetSelectItemDevData(info, item);
  // Strings are stored as they are; on/off settings are numbers.
  if (inverted || data->wType != 6) {
    number = itemValue(info, item, inverted);
    value = &number;
  }
  WORD* changed = nullptr;
  const INT result = uiSetRightData(msg, nullptr, data, nullptr, const_cast<void*>(value), &changed);
  // A page's own handler acts on a stored change after the list's.
  uiMsgInf_SetCtrRet(msg, result > 0 ? (DWORD)result : 0);
  if (result == 1) {
    if (msg->pChangedId) GlobalFree(msg->pChangedId);
    uiSetUpDateMsgInfo(msg, 1, changed, row);
  } else if (changed) {
    GlobalFree(changed);
  }
  return result;
}

// Asks for a display update without a stored change (another entry shown).
void requestRedisplay(MsgInfo* msg, const ControlTbl* row) {
  if (msg->pChangedId) GlobalFree(msg->pChangedId);
  uiSetUpDateMsgInfo(msg, 1, nullptr, row);
}

// The DspInfo position line `line` stands for: by its name in many mode, the
// row's current one in normal mode.
INT positionOfLine(MsgInfo* msg, HWND control, const ControlTbl* row, const LbCbParam* param, INT index,
                   INT line) {
  if (param->wMode != UI_LBCB_MODE_MANY) return uiTabGetDspPos(msg->hWnd, row);
  return uiLbCbDspNameToDevPos(msg, row, lineText(control, index, line).c_str(), bothColumns(param));
}

// Keeps the remembered top line while the selection stays in view;
// otherwise the selection comes into view near the bottom.
void restoreScroll(HWND control, INT top) {
  const LRESULT selection = SendMessageW(control, LB_GETCURSEL, 0, 0);
  if (selection <= 0) return;
  RECT client{};
  GetClientRect(control, &client);
  const LRESULT height = SendMessageW(control, LB_GETITEMHEIGHT, 0, 0);
  INT visible = height > 0 ? (INT)((client.bottom - client.top) / height) : 1;
  if (visible < 1) visible = 1;
  INT newTop = (INT)selection - visible + 2;
  if (selection >= top && selection - top < visible) newTop = top;
  if (newTop < 0) newTop = 0;
  SendMessageW(control, LB_SETTOPINDEX, (WPARAM)newTop, 0);
}

}  // namespace

// ---- Handlers -------------------------------------------------------------------------

INT uiComboBox(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
               LPVOID param) {
  return uiLbCbMessage(msg, message, wParam, lParam, row,
                       param ? static_cast<const LbCbParam*>(param) : &LbCbNormal, UI_LBCB_COMBOBOX);
}

INT uiListBox(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  return uiLbCbMessage(msg, message, wParam, lParam, row,
                       param ? static_cast<const LbCbParam*>(param) : &LbCbNormal, UI_LBCB_LISTBOX);
}

INT uiLbCbMessage(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  const LbCbParam* param, INT index) {
  if (!msg || !row || !param || (index != UI_LBCB_LISTBOX && index != UI_LBCB_COMBOBOX)) return 0;
  switch (message) {
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!item) return 0;
      if ((param->wFlags & UI_LBCB_DRAWFUNC) && param->pfnDraw)
        param->pfnDraw(msg, item, row, param, index);
      else
        uiLbCbDrawItem(msg, item, row, param, index, nullptr);
      return 1;
    }
    case WM_MEASUREITEM:
      if (lParam) reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = UI_LBCB_ITEM_HEIGHT;
      return 1;
    case WM_VKEYTOITEM:
      // Only a store of this message tells the page's handler "changed".
      uiMsgInf_SetCtrRet(msg, 0);
      return uiLbCbVkeyToItem(msg, wParam, lParam, row, param, index);
    case WM_COMMAND:
      uiMsgInf_SetCtrRet(msg, 0);
      uiLbCbCommand(msg, wParam, lParam, row, param, index);
      return 0;
    case UI_MSG_UPDATE: {
      const ControlTbl* origin = uiGetUpDateIdTblPtr(msg);
      if (!origin) return 1;
      const WORD first = row->pDspInfo && row->dwDspInfoNum ? row->pDspInfo[0].wDdmId : 0;
      if (index == UI_LBCB_LISTBOX || first == kStaplePosition || first == kPunchPosition)
        uiLbCbConstUpDate(msg, row);
      // A control's own change leaves a combo box (and a list box with
      // 0x40) as it is; any other change refills it.
      const bool own = origin == row;
      const bool keep = own && (index == UI_LBCB_COMBOBOX || (param->wFlags & UI_LBCB_NOSELFREFILL));
      uiLbCbDspApply(msg, row, param, index, keep ? 0 : 1, 0);
      return 1;
    }
    case UI_MSG_CHECK:
      return uiLbCbKillFocus(msg, message, row, param, index) ? 0 : 1;
    case UI_MSG_RESTORE:
      uiLbCbDspApply(msg, row, param, index, 0, 0);
      return 0;
    case WM_NOTIFY:
      break;
    default:
      return 0;
  }
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header) return 0;
  const bool edit = editable(param, index);
  switch (header->code) {
    case PSN_SETACTIVE:
      uiCreatePicList(msg, UiLbCbBitmapIds, UiLbCbIconIds);
      if (index == UI_LBCB_LISTBOX && param->wMode == UI_LBCB_MODE_NORMAL) uiLbCbConstUpDate(msg, row);
      // Shown again after a refused leave: the lines stay, but their
      // pictures were released with the leave and are set anew.
      if (wParam == (WPARAM)(LONG_PTR)PSN_KILLACTIVE)
        uiLbCbDspApply(msg, row, param, index, 0, 0);
      else
        uiLbCbDspApply(msg, row, param, index, 1, 1);
      if (edit) uiEditSetActive(msg->hWnd, msg, row, param->pEditInfo);
      return 0;
    case PSN_KILLACTIVE:
    case PSN_RESET: {
      // Cancel checks nothing.
      const INT keep = header->code == PSN_KILLACTIVE && !uiLbCbKillFocus(msg, message, row, param, index);
      uiDestroyPicList(msg, UiLbCbBitmapIds, UiLbCbIconIds);
      if (edit) uiEditFreeCtlData(msg, row);
      return keep;
    }
    case PSN_APPLY:
      uiDestroyPicList(msg, UiLbCbBitmapIds, UiLbCbIconIds);
      if (edit) uiEditFreeCtlData(msg, row);
      return 0;
    default:
      return 0;
  }
}

// ---- Filling ---------------------------------------------------------------------------

INT uiLbCbDspApply(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index, INT reset,
                   INT forced) {
  HWND control = controlOf(msg, row);
  if (!control || !param) return 0;
  if (!reset && (param->wMode == UI_LBCB_MODE_MANY || (param->wFlags & UI_LBCB_BITMAP))) reset = 1;
  const INT top = index == UI_LBCB_LISTBOX ? (INT)SendMessageW(control, LB_GETTOPINDEX, 0, 0) : 0;
  bool cleared = false;
  if (reset && (!(param->wFlags & UI_LBCB_INPLACE) || forced)) {
    send(control, UI_LBCB_RESETCONTENT, index);
    cleared = true;
  }
  INT result = 0;
  if (param->wFlags & UI_LBCB_DSPFUNC) {
    result = param->pfnDsp ? param->pfnDsp(msg, row, param, index) : 0;
  } else if (param->wMode == UI_LBCB_MODE_NORMAL) {
    DmData* current = uiGetNowDmData(msg->hWnd, row);
    if (!current) {
      EnableWindow(control, FALSE);
      return 1;
    }
    WORD action = 0;
    // A user without permission sees the lines too; the page's dim-out
    // decides the control's state.
    if (msg->dwPermission)
      uiCheckFuncConst(msg->hWnd, row, &action);
    else
      uiGetNowFuncConst(msg->hWnd, row, &action, nullptr);
    result = uiLbCbNormalDisp(msg, row, param, index, cleared ? 1 : 0, current, action);
  } else {
    result = uiLbCbManyDisp(msg, row, param, index, cleared ? 0 : 1);
  }
  if (editable(param, index)) uiEditSetNowDataToControl(msg, row, param->pEditInfo);
  if (index == UI_LBCB_LISTBOX) restoreScroll(control, top);
  return result;
}

INT uiLbCbNormalDisp(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index, INT reset,
                     DmData* current, WORD funcAction) {
  HWND control = controlOf(msg, row);
  cdmSelectInfo* info = control ? uiGetNowSelInfo(msg->hWnd, row) : nullptr;
  if (!info || !current || !param) return 0;
  const INT selected = uiCtlGetSelItemPos(msg->hWnd, row, uiTabGetDspPos(msg->hWnd, row), current);
  if (selected < 0 && !editable(param, index)) return 0;
  const WORD id = current->wDdmId;
  const bool pictures = funcAction != 1 && funcAction != 6;
  const INT count = cdmGetSelectItemNum(info);
  INT line = 0, selectedLine = -1;
  std::u16string selectedName;
  for (INT i = 0; i < count; ++i) {
    LPCWSTR name = cdmGetSelectItemName(info, i);
    WORD action = 0;
    if (!name || !uiTabGetItemConstAction(msg->hWnd, id, i, &action, nullptr) || action == 1 || action == 6)
      continue;
    const std::u16string text = cutName(name);
    INT at = line;
    if (reset) {
      const LRESULT added = send(control, UI_LBCB_ADDSTRING, index, 0, (LPARAM)text.c_str());
      if (failed(added, index)) return 0;
      at = (INT)added;
      if (pictures && !uiLbCbInsertBitmap(msg, row, param, index, at, id, i)) return 0;
    }
    if (i == selected) {
      selectedLine = at;
      selectedName = text;
    }
    ++line;
  }
  if (index == UI_LBCB_LISTBOX && !pictures) {
    send(control, UI_LBCB_SETCURSEL, index, (WPARAM)-1);
    return 1;
  }
  if (selectedLine < 0) {
    // An editable combo shows its value in the edit part.
    if (!editable(param, index)) send(control, UI_LBCB_SETCURSEL, index, (WPARAM)-1);
    return 1;
  }
  const LRESULT shown =
      (GetWindowLongW(control, GWL_STYLE) & UiLbCbStyle[index])
          ? send(control, UI_LBCB_SELECTSTRING, index, (WPARAM)-1, (LPARAM)selectedName.c_str())
          : send(control, UI_LBCB_SETCURSEL, index, (WPARAM)selectedLine);
  return failed(shown, index) ? 0 : 1;
}

INT uiLbCbManyDisp(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index, INT inPlace) {
  HWND control = controlOf(msg, row);
  if (!control || !param) return 0;
  HWND dialog = msg->hWnd;
  const bool both = bothColumns(param);
  if (both && index == UI_LBCB_LISTBOX) {
    INT stop = param->wTabStop;
    send(control, UI_LBCB_SETTABSTOPS, index, 1, (LPARAM)&stop);
  }
  // Only the lines the change touches are replaced during an update.
  const bool selective = inPlace && (param->wFlags & UI_LBCB_INPLACE) && msg->uMsg == UI_MSG_UPDATE;
  const WORD* related = nullptr;
  WORD relatedCount = 0;
  if (selective) uiTab_GetCnstRelationID(dialog, row, &related, &relatedCount);
  const INT current = uiTabGetDspPos(dialog, row);
  const WORD currentId = uiTab_GetNowFuncID(dialog, row);
  const std::u16string unavailable = resourceText(dialog, IDS_LBCB_NOT_AVAILABLE);
  INT line = 0, currentLine = -1;
  for (INT pos = 0; row->pDspInfo && pos < (INT)row->dwDspInfoNum; ++pos) {
    DmData* data = nullptr;
    cdmSelectInfo* info = nullptr;
    INT item = -1;
    WORD action = 0;
    if (!uiLbCbGetPosComData(msg, row, pos, &data, &info, &item, &action)) return 0;
    // A setting the model does not describe has neither name nor value: no
    // line, like a hidden one. Lines are found back by their names, and the
    // line numbers of an in-place update count shown lines only.
    if (!info || action == 1 || action == 6) continue;
    const WORD id = data->wDdmId;
    if (selective && pos != current) {
      bool touched = false;
      for (WORD k = 0; related && k < relatedCount && !touched; ++k) touched = related[k] == id;
      if (!touched) touched = id != currentId && uiSearchChangedId(msg, id);
      if (!touched) {
        ++line;
        continue;
      }
    }
    const WORD method = cdmGetSelMethod(info);
    std::u16string name, value;
    if (param->wColumn & UI_LBCB_COL_NAME) {
      LPCWSTR funcName = uiGetPosFuncName(dialog, row, pos);
      if (funcName) name = funcName;
    }
    if (action == 15) {
      value = unavailable;
    } else if (!(param->wColumn & UI_LBCB_COL_VALUE)) {
    } else if (method == CDM_SELMETHOD_INPUT) {
      WCHAR text[kNameChars] = {};
      if (data->wType == 6) {
        if (data->value) value = reinterpret_cast<LPCWSTR>(data->value);
      } else if (cdmDmConvertStr(data->wType, &data->value, text)) {
        value = text;
      }
    } else if (item >= 0) {
      value = cutName(cdmGetSelectItemName(info, item));
    }
    const std::u16string text = both ? name + u"\t" + value : name + value;
    LRESULT at = 0;
    const LRESULT lines = SendMessageW(control, index == UI_LBCB_LISTBOX ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    if (inPlace && line < lines) {
      send(control, UI_LBCB_DELETESTRING, index, (WPARAM)line);
      at = send(control, UI_LBCB_INSERTSTRING, index, (WPARAM)line, (LPARAM)text.c_str());
    } else {
      at = send(control, UI_LBCB_ADDSTRING, index, 0, (LPARAM)text.c_str());
    }
    if (failed(at, index)) return 0;
    if (pos == current) currentLine = (INT)at;
    if (method != CDM_SELMETHOD_INPUT && item >= 0 &&
        !uiLbCbInsertBitmap(msg, row, param, index, (INT)at, id, item))
      return 0;
    ++line;
  }
  if (inPlace) {
    // Lines of entries no longer shown.
    for (LRESULT n = SendMessageW(control, index == UI_LBCB_LISTBOX ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
         n > line; --n)
      send(control, UI_LBCB_DELETESTRING, index, (WPARAM)(n - 1));
  }
  if (line == 0) {
    send(control, UI_LBCB_RESETCONTENT, index);
    const std::u16string nothing = resourceText(dialog, IDS_LBCB_NOTHING);
    return failed(send(control, UI_LBCB_ADDSTRING, index, 0, (LPARAM)nothing.c_str()), index) ? 0 : 1;
  }
  if (currentLine >= 0 && failed(send(control, UI_LBCB_SETCURSEL, index, (WPARAM)currentLine), index))
    return 0;
  return 1;
}

// ---- User input ------------------------------------------------------------------------

INT uiLbCbSelEndOK(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index) {
  HWND control = controlOf(msg, row);
  if (!control || !param) return 0;
  const LRESULT line = send(control, UI_LBCB_GETCURSEL, index);
  if (failed(line, index) || line < 0) return 0;
  const std::u16string text = lineText(control, index, (INT)line);
  const INT before = uiTabGetDspPos(msg->hWnd, row);
  INT pos = before, item = -1;
  if (param->wMode == UI_LBCB_MODE_MANY) {
    pos = uiLbCbDspNameToDevPos(msg, row, text.c_str(), bothColumns(param));
    if (pos < 0 || !uiTabSetDspPos(msg->hWnd, row, pos)) return 0;
    if (!(param->wFlags & UI_LBCB_ONOFF)) {
      requestRedisplay(msg, row);
      return 1;
    }
    if (!uiLbCbGetPosComData(msg, row, pos, nullptr, nullptr, &item, nullptr)) return 0;
  } else {
    item = uiLbCbDspNameToSelItemPos(uiGetNowSelInfo(msg->hWnd, row), text.c_str(), (INT)line);
  }
  if (item < 0) return 0;
  const INT result = storeItem(msg, row, pos, item, (param->wFlags & UI_LBCB_ONOFF) != 0);
  if (result == 2) {
    if (param->wMode == UI_LBCB_MODE_MANY) uiTabSetDspPos(msg->hWnd, row, before);
    uiLbCbDspApply(msg, row, param, index, 1, 1);
  }
  return result == -1 ? 0 : 1;
}

INT uiLbCbToggle(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index) {
  HWND control = controlOf(msg, row);
  if (!control || !param || !(param->wFlags & UI_LBCB_DBLCLK)) return 0;
  const LRESULT line = send(control, UI_LBCB_GETCURSEL, index);
  if (failed(line, index) || line < 0) return 0;
  const INT pos = positionOfLine(msg, control, row, param, index, (INT)line);
  DmData* data = nullptr;
  cdmSelectInfo* info = nullptr;
  INT item = -1;
  WORD action = 0;
  if (pos < 0 || !uiLbCbGetPosComData(msg, row, pos, &data, &info, &item, &action) || !info) return 0;
  if (action == 14 || action == 15 || cdmGetSelMethod(info) == CDM_SELMETHOD_INPUT) return 1;
  const INT count = cdmGetSelectItemNum(info);
  INT next = -1;
  for (INT step = 1; step <= count && next < 0; ++step) {
    const INT i = item < 0 ? step - 1 : (item + step) % count;
    WORD itemAction = 0;
    if (i != item && cdmGetSelectItemName(info, i) &&
        uiTabGetItemConstAction(msg->hWnd, data->wDdmId, i, &itemAction, nullptr) && itemAction != 1)
      next = i;
  }
  if (next < 0) return 1;
  const INT result = storeItem(msg, row, pos, next, false);
  if (result == 2 && row->iResId != UI_LBCB_CONFIG_LIST) uiLbCbDspApply(msg, row, param, index, 1, 1);
  return result == -1 ? 0 : 1;
}

INT uiLbCbVkeyToItem(MsgInfo* msg, WPARAM wParam, LPARAM, const ControlTbl* row, const LbCbParam* param,
                     INT index) {
  if (index != UI_LBCB_LISTBOX) return -2;
  HWND control = controlOf(msg, row);
  if (!control || !param) return -1;
  const UINT key = LOWORD(wParam);
  const INT count = (INT)SendMessageW(control, LB_GETCOUNT, 0, 0);
  INT current = (INT)SendMessageW(control, LB_GETCURSEL, 0, 0);
  if (current < 0) current = (INT)HIWORD(wParam);
  INT line = 0;
  switch (key) {
    case VK_SPACE:
      line = current;
      break;
    case VK_PRIOR:
    case VK_HOME:
      line = 0;
      break;
    case VK_NEXT:
    case VK_END:
      line = count - 1;
      break;
    case VK_LEFT:
    case VK_UP:
      line = current - 1;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      line = current + 1;
      break;
    default:
      return -1;
  }
  if (line < 0 || line >= count) return -2;
  const bool space = key == VK_SPACE;
  const bool onOff = (param->wFlags & UI_LBCB_ONOFF) != 0;
  if (param->wMode == UI_LBCB_MODE_MANY) {
    const INT pos = positionOfLine(msg, control, row, param, index, line);
    if (pos < 0) return -2;
    if (!space) {
      if (uiTabSetDspPos(msg->hWnd, row, pos)) requestRedisplay(msg, row);
      return -2;
    }
    INT item = -1;
    if (!uiLbCbGetPosComData(msg, row, pos, nullptr, nullptr, &item, nullptr) || item < 0) return -2;
    const INT result = storeItem(msg, row, pos, item, onOff);
    if (result == 1 || result == 3)
      SendMessageW(control, LB_SETCURSEL, (WPARAM)line, 0);
    else if (result == 2)
      uiLbCbDspApply(msg, row, param, index, 1, 1);
    return -2;
  }
  const INT pos = uiTabGetDspPos(msg->hWnd, row);
  cdmSelectInfo* info = uiGetNowSelInfo(msg->hWnd, row);
  const bool toggle = space && onOff;
  const INT item = toggle ? uiCtlGetSelItemPos(msg->hWnd, row, pos, uiGetNowDmData(msg->hWnd, row))
                          : uiLbCbDspNameToSelItemPos(info, lineText(control, index, line).c_str(), line);
  if (item < 0) return -2;
  const INT result = storeItem(msg, row, pos, item, toggle);
  if (result == 1 || result == 3)
    SendMessageW(control, LB_SETCURSEL, (WPARAM)line, 0);
  else if (result == 2)
    uiLbCbDspApply(msg, row, param, index, 1, 1);
  return -2;
}

INT uiLbCbCommand(MsgInfo* msg, WPARAM wParam, LPARAM, const ControlTbl* row, const LbCbParam* param,
                  INT index) {
  if (!msg || !row || !param) return 1;
  const UINT code = HIWORD(wParam);
  INT done = 1;
  if (code == LBN_DBLCLK) {
    done = uiLbCbToggle(msg, row, param, index);
  } else if (code == UiLbCbCmd[UI_LBCB_N_SELCHANGE][index]) {
    done = uiLbCbSelEndOK(msg, row, param, index);
  } else if (UiLbCbCmd[UI_LBCB_N_CLOSEUP][index] && code == UiLbCbCmd[UI_LBCB_N_CLOSEUP][index]) {
    done = uiLbCbDspApply(msg, row, param, index, 1, 0);
  } else if (index == UI_LBCB_COMBOBOX && code == CBN_DROPDOWN) {
    uiLbCbConstUpDate(msg, row);
    done = uiLbCbDspApply(msg, row, param, index, 1, 0) && uiLbCbSelEndOK(msg, row, param, index);
  } else if (code == CBN_KILLFOCUS) {
    done = uiLbCbKillFocus(msg, WM_COMMAND, row, param, index);
  }
  return done ? 0 : 1;
}

INT uiLbCbKillFocus(MsgInfo* msg, UINT message, const ControlTbl* row, const LbCbParam* param, INT index) {
  if (!msg || !row || !param || !editable(param, index)) return 1;
  cdmSelectInfo* info = uiGetNowSelInfo(msg->hWnd, row);
  const WORD method = cdmGetSelMethod(info);
  if (!info || method == CDM_SELMETHOD_NONE) return 1;
  // The typed text is checked as a free input whatever the list offers.
  cdmSetSelMethod(info, CDM_SELMETHOD_INPUT);
  const INT result = uiEditKillChange(msg, message, row, param->pEditInfo, 1);
  cdmSetSelMethod(info, method);
  return result == 2 ? 0 : 1;
}

// ---- Drawing ---------------------------------------------------------------------------

INT uiLbCbDrawItem(MsgInfo* msg, DRAWITEMSTRUCT* item, const ControlTbl* row, const LbCbParam* param,
                   INT index, UiLbCbTextFunc text) {
  if (!msg || !item || !param || (INT)item->itemID < 0 || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
    return 0;
  HDC dc = item->hDC;
  const RECT area = item->rcItem;
  const INT height = area.bottom - area.top;
  int back = COLOR_WINDOW, fore = COLOR_WINDOWTEXT;
  if (item->itemState & ODS_DISABLED) {
    fore = COLOR_GRAYTEXT;
    back = index == UI_LBCB_LISTBOX ? COLOR_WINDOW : COLOR_BTNFACE;
  } else if (item->itemState & ODS_SELECTED) {
    fore = COLOR_HIGHLIGHTTEXT;
    back = COLOR_HIGHLIGHT;
  }
  FillRect(dc, &area, GetSysColorBrush(back));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(back));
  const COLORREF oldText = SetTextColor(dc, GetSysColor(fore));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const INT fontHeight = metrics.tmHeight > 0 ? metrics.tmHeight : height;
  const bool pictures = (param->wFlags & (UI_LBCB_ONOFF | UI_LBCB_BITMAP | UI_LBCB_COLOR)) != 0;
  const INT x = area.left + (pictures ? 19 : 3);
  const INT y = area.top + (height - fontHeight) / 2;
  if (text) {
    text(msg, row, item, index, x, y);
  } else {
    const std::u16string line = lineText(item->hwndItem, index, (INT)item->itemID);
    const size_t tab = line.find(u'\t');
    if (tab == std::u16string::npos) {
      TextOutW(dc, x, y, line.c_str(), (int)line.size());
    } else {
      // The second column starts at the row's tab stop (dialog units); the
      // first keeps to its room before it.
      RECT stop{0, 0, param->wTabStop ? (LONG)param->wTabStop : 32, 0};
      MapDialogRect(msg->hWnd, &stop);
      const RECT first{x, area.top, area.left + 3 + stop.right - 2, area.bottom};
      ExtTextOutW(dc, x, y, ETO_CLIPPED, &first, line.c_str(), (UINT)tab, nullptr);
      TextOutW(dc, area.left + 3 + stop.right, y, line.c_str() + tab + 1, (int)(line.size() - tab - 1));
    }
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  const ULONG_PTR data = item->itemData;
  const HBITMAP error = uiGetCommonBitmap(msg, IDB_LBCB_ERROR),
                warning = uiGetCommonBitmap(msg, IDB_LBCB_WARNING);
  const bool marker = data && ((HBITMAP)data == error || (HBITMAP)data == warning);
  if ((param->wFlags & UI_LBCB_COLOR) && !marker) {
    RECT swatch{area.left + 2, area.top + (height - fontHeight) / 2, area.left + 2 + fontHeight,
                area.top + (height - fontHeight) / 2 + fontHeight};
    HBRUSH fill = CreateSolidBrush((COLORREF)data);
    FillRect(dc, &swatch, fill);
    DeleteObject(fill);
    FrameRect(dc, &swatch, (HBRUSH)GetStockObject(BLACK_BRUSH));
  } else if (data && GetObjectType((HGDIOBJ)data) == OBJ_BITMAP) {
    BITMAP size{};
    GetObjectW((HGDIOBJ)data, sizeof size, &size);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, (HGDIOBJ)data);
    BitBlt(dc, area.left + 2, area.top + (height - size.bmHeight) / 2, size.bmWidth, size.bmHeight, memory, 0,
           0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  } else if (data) {
    DrawIconEx(dc, area.left + 1, area.top, (HICON)data, 0, 0, 0, nullptr, DI_NORMAL);
  }
  return 1;
}

// ---- Helpers ---------------------------------------------------------------------------

INT uiLbCbInsertBitmap(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index, INT line,
                       WORD settingId, INT item) {
  HWND control = controlOf(msg, row);
  if (!control || !param) return 0;
  const WORD flags = param->wFlags;
  if (!(flags & (UI_LBCB_BITMAP | UI_LBCB_ONOFF | UI_LBCB_COLOR))) return 1;
  LPARAM picture = 0;
  if (flags & UI_LBCB_BITMAP) {
    WORD action = 0;
    if (uiTabGetItemConstAction(msg->hWnd, settingId, item, &action, nullptr)) {
      if (action == 2 || (action >= 10 && action <= 13))
        picture = (LPARAM)uiGetCommonBitmap(msg, IDB_LBCB_ERROR);
      else if (action == 3 || action == 5)
        picture = (LPARAM)uiGetCommonBitmap(msg, IDB_LBCB_WARNING);
    }
  }
  cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, settingId);
  const auto* value = static_cast<const DWORD_PTR*>(cdmGetSelectItemDevData(info, item));
  if (!picture && (flags & UI_LBCB_ONOFF) && value)
    picture = (LPARAM)uiGetCommonIcon(msg, *value ? IDI_LBCB_ON : IDI_LBCB_OFF);
  if (!picture && (flags & UI_LBCB_COLOR) && value)
    picture = (LPARAM)local_GetIconColor(msg, settingId, *value);
  return failed(send(control, UI_LBCB_SETITEMDATA, index, (WPARAM)line, picture), index) ? 0 : 1;
}

COLORREF local_GetIconColor(MsgInfo* msg, WORD settingId, DWORD_PTR value) {
  if (settingId != kStampColor) return (COLORREF)value;
  if (value == kStampColorCustomCode) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR custom = 0;
    if (msg && ddm_GetValue(kStampCustomColor, msg->pDevmode, msg->pPrinterData, &type, &size, &custom) == 0)
      return (COLORREF)custom;
    return 0;
  }
  COLORREF colour = 0;
  return cdmStampColorGet((DWORD)value, &colour, -1) ? colour : 0;
}

INT uiLbCbConstUpDate(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  UiData* uiData = uiGetUiData(dialog);
  DmData* current = uiGetNowDmData(dialog, row);
  cdmSelectInfo* info = uiGetNowSelInfo(dialog, row);
  if (!uiData || !current || !info) return 0;
  const WORD method = cdmGetSelMethod(info);
  // Spin and free-input items are limits, not choices.
  if (method == CDM_SELMETHOD_SPIN || method == CDM_SELMETHOD_INPUT) return 1;
  const WORD id = current->wDdmId;
  const INT count = cdmGetSelectItemNum(info);
  for (INT i = 0; i < count; ++i) {
    ConstInfo* record = uiTabGetItemConstTbl(dialog, id, i);
    const void* value = cdmGetSelectItemDevData(info, i);
    if (!record || !value) return 0;
    if (const_UpdateConstDataX(CNST_MODE_INTERACTIVE, uiData->hPrinter, msg->hCddd, msg->pDevmode,
                               msg->pPrinterData, nullptr, id, current->wType, const_cast<void*>(value),
                               record, nullptr, 0) != CNST_OK)
      return 0;
  }
  return 1;
}

INT uiLbCbCutStr(LPCWSTR name, LPWSTR out, INT chars) {
  if (!name || !out || chars <= 0) return 0;
  INT n = 0;
  while (name[n] && name[n] != u'\r' && n < chars - 1) {
    out[n] = name[n];
    ++n;
  }
  out[n] = 0;
  return 1;
}

INT uiLbCbDspNameToDevPos(MsgInfo* msg, const ControlTbl* row, LPCWSTR text, INT tabbed) {
  if (!msg || !row || !text) return -1;
  std::u16string name(text);
  if (tabbed) name = name.substr(0, name.find(u'\t'));
  for (INT pos = 0; row->pDspInfo && pos < (INT)row->dwDspInfoNum; ++pos) {
    LPCWSTR funcName = uiGetPosFuncName(msg->hWnd, row, pos);
    if (funcName && name == funcName) return pos;
  }
  return -1;
}

INT uiLbCbDspNameToSelItemPos(const cdmSelectInfo* info, LPCWSTR text, INT hint) {
  if (!info || !text) return -1;
  const INT count = cdmGetSelectItemNum(info);
  auto matches = [&](INT i) {
    LPCWSTR name = cdmGetSelectItemName(info, i);
    return name && cutName(name) == text;
  };
  if (hint >= 0 && hint < count && matches(hint)) return hint;
  for (INT i = 0; i < count; ++i)
    if (matches(i)) return i;
  return -1;
}

INT uiLbCbGetPosComData(MsgInfo* msg, const ControlTbl* row, INT pos, DmData** data, cdmSelectInfo** info,
                        INT* item, WORD* funcAction) {
  DmData* value = msg ? uiGetPosDmData(msg, row, pos) : nullptr;
  if (data) *data = value;
  if (info) *info = value ? uiGetPosSelInfo(msg->hWnd, row, pos) : nullptr;
  if (item) *item = value ? uiCtlGetSelItemPos(msg->hWnd, row, pos, value) : -1;
  if (funcAction) {
    *funcAction = 0;
    if (value) uiTabGetFuncConstAction(msg->hWnd, value->wDdmId, funcAction, nullptr);
  }
  return value ? 1 : 0;
}

// ---- Common pictures -------------------------------------------------------------------

INT uiCreatePicList(MsgInfo* msg, const INT* bitmapIds, const INT* iconIds) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  HINSTANCE resource = uiGetDlgHInst(dialog);
  if (!dialog || !resource) return 0;
  INT result = 1;
  for (const INT* id = bitmapIds; id && *id != -1; ++id) {
    if (uiTabGetCtlKeepDataX(UI_KEEP_BITMAP, dialog, *id, dialog)) continue;
    HBITMAP bitmap = LoadBitmapW(resource, MAKEINTRESOURCEW(*id));
    if (!bitmap || uiTabAddCtlKeepDataX(UI_KEEP_BITMAP, dialog, *id, dialog, bitmap) != 0) {
      if (bitmap) DeleteObject(bitmap);
      result = 0;
    }
  }
  for (const INT* id = iconIds; id && *id != -1; ++id) {
    if (uiTabGetCtlKeepDataX(UI_KEEP_ICON, dialog, *id, dialog)) continue;
    HICON icon = LoadIconW(resource, MAKEINTRESOURCEW(*id));
    if (!icon || uiTabAddCtlKeepDataX(UI_KEEP_ICON, dialog, *id, dialog, icon) != 0) {
      if (icon) DestroyIcon(icon);
      result = 0;
    }
  }
  return result;
}

INT uiDestroyPicList(MsgInfo* msg, const INT* bitmapIds, const INT* iconIds) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  if (!dialog) return 0;
  for (const INT* id = bitmapIds; id && *id != -1; ++id) {
    auto bitmap = static_cast<HBITMAP>(uiTabGetCtlKeepDataX(UI_KEEP_BITMAP, dialog, *id, dialog));
    if (!bitmap) continue;
    uiTabDelCtlKeepDataX(UI_KEEP_BITMAP, dialog, *id, dialog);
    DeleteObject(bitmap);
  }
  for (const INT* id = iconIds; id && *id != -1; ++id) {
    auto icon = static_cast<HICON>(uiTabGetCtlKeepDataX(UI_KEEP_ICON, dialog, *id, dialog));
    if (!icon) continue;
    uiTabDelCtlKeepDataX(UI_KEEP_ICON, dialog, *id, dialog);
    DestroyIcon(icon);
  }
  return 1;
}

HBITMAP uiGetCommonBitmap(MsgInfo* msg, INT resId) {
  return msg ? static_cast<HBITMAP>(uiTabGetCtlKeepDataX(UI_KEEP_BITMAP, msg->hWnd, resId, msg->hWnd))
             : nullptr;
}

HICON uiGetCommonIcon(MsgInfo* msg, INT resId) {
  return msg ? static_cast<HICON>(uiTabGetCtlKeepDataX(UI_KEEP_ICON, msg->hWnd, resId, msg->hWnd)) : nullptr;
}
