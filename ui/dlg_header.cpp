#include "dlg_header.h"

#include <string>

#include "core/holders.h"
#include "ctl_button.h"
#include "ctl_simple.h"
#include "plat/prsht.h"
#include "selitem/selitem.h"
#include "startup/startup.h"
#include "ui_ctltbl.h"
#include "ui_docprop.h"
#include "ui_dspcom.h"
#include "ui_engine.h"
#include "ui_update.h"

namespace {

// The sheet-kind bit of an ordinary document sheet (not the user's default
// settings).
constexpr WORD kOrdinaryDocumentSheet = 0x20;
// Column stops of the item list, dialog units.
constexpr INT kTabStops[2] = {76, 116};
// Static texts of the position group that follow the shown position setting.
constexpr INT kPositionTexts[] = {1609, 1612, 1610, 1611, 1613};
constexpr INT kNameChars = 256;

#define DSP(name, ...) const DspInfo name[] = {__VA_ARGS__};
DSP(kDspPrint, {0x510, 3}, {0x511, 3}, {0x512, 3}, {0x513, 3}, {0x514, 3}, {0x515, 3})
DSP(kDspPosition, {0x15F, 3}, {0x160, 3}, {0x161, 3}, {0x162, 3}, {0x163, 3}, {0x164, 3})
DSP(kDspFont, {HDR_FONT, 3})
DSP(kDspColour, {HDR_COLOUR, 3})
DSP(kDspFace, {HDR_FACE, 3})
DSP(kDspSize, {HDR_SIZE, 3})
DSP(kDspBold, {HDR_BOLD, 3})
DSP(kDspItalic, {HDR_ITALIC, 3})
#undef DSP

const INT kPositionIds[HDR_ITEMS] = {1603, 1604, 1605, 1606, 1607, 1608};
const RadioTbl kPositionGroup{HDR_ITEMS, kPositionIds};
EditInfo kSizeEditInfo{UI_EDIT_NUMERIC | UI_EDIT_STRCHECK, 2, nullptr, nullptr,
                       UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
const LbCbParam kSizeCombo = {UI_LBCB_MODE_NORMAL, 0, 0, UI_LBCB_EDIT, &kSizeEditInfo, {nullptr}};
const LbCbParam kColourCombo = {UI_LBCB_MODE_NORMAL, 0, 0, UI_LBCB_COLOR, nullptr, {nullptr}};

#define ROW(id, dsp, type, fn, param, title, accel) UI_CTLROW(id, dsp, type, fn, param, title, accel, nullptr)
#define NODSP UI_NODSP
constexpr INT N = UI_ID_NONE;

// Messages after which a control shows its state anew.
bool isDisplay(UINT message, LPARAM lParam) {
  return message == UI_MSG_UPDATE || message == UI_MSG_RESTORE ||
         uiIsNotify(message, lParam, (UINT)PSN_SETACTIVE);
}

// The item list's row of the message's dialog.
const ControlTbl* listRow(const MsgInfo* msg) {
  return msg ? uiSameIdTbl(msg->hWnd, msg->iDlgNo, IDC_HDR_LIST) : nullptr;
}

// Shows in `row` the item the list shows.
void followList(MsgInfo* msg, const ControlTbl* row) {
  const ControlTbl* list = listRow(msg);
  const INT pos = list ? uiTabGetDspPos(msg->hWnd, list) : -1;
  if (pos >= 0 && (DWORD)pos < row->dwDspInfoNum) uiTabSetDspPos(msg->hWnd, row, pos);
}

std::u16string cutName(LPCWSTR name) {
  WCHAR out[kNameChars] = {};
  return uiLbCbCutStr(name, out, kNameChars) ? std::u16string(out) : std::u16string();
}

// The name of the selected item of position `pos` of a row; empty when none.
std::u16string selectedName(MsgInfo* msg, const ControlTbl* row, INT pos) {
  cdmSelectInfo* info = nullptr;
  INT item = -1;
  if (!row || !uiLbCbGetPosComData(msg, row, pos, nullptr, &info, &item, nullptr) || item < 0) return {};
  return cutName(cdmGetSelectItemName(info, item));
}

// Writes the font the face setting resolves to into the font record and
// reports the settings written as changed (when `report`).
void rebuildFont(MsgInfo* msg, bool report) {
  WORD* ids = nullptr;
  DWORD count = 0;
  if (!uiDspCom_SetFontNameInfo(msg, &ids, &count, msg->pDevmode, msg->pPrinterData, UI_FONTINFO_HEADER) ||
      !ids)
    return;
  if (report) uiAddChangedId(msg, ids, (INT)count);
  GlobalFree(ids);
}

// 1 when some offered face name starts with the face setting's value.
bool faceOffered(MsgInfo* msg) {
  DWORD_PTR value = 0;
  if (!uiMsg_ReadValue(msg, HDR_FACE, &value) || !value) return false;
  const std::u16string face(reinterpret_cast<LPCWSTR>(value));
  // An empty face would match every name.
  if (face.empty()) return false;
  cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, HDR_FACE);
  for (INT i = 0; i < cdmGetSelectItemNum(info); ++i) {
    LPCWSTR name = cdmGetSelectItemName(info, i);
    if (name && std::u16string(name).compare(0, face.size(), face) == 0) return true;
  }
  return false;
}

void deleteDisplayFonts(HWND dialog) {
  UiData* ui = uiGetUiData(dialog);
  if (!ui) return;
  for (HFONT& font : ui->hDispFont) {
    if (font) DeleteObject(font);
    font = nullptr;
  }
}

// Draws a list line's three columns at the list's column stops.
INT drawColumns(MsgInfo* msg, const ControlTbl*, DRAWITEMSTRUCT* item, INT, INT x, INT y) {
  const LRESULT length = SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
  if (length < 0) return 0;
  std::u16string line((size_t)length + 1, u'\0');
  SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, (LPARAM)line.data());
  line.resize((size_t)length);
  // Each column keeps to its own room: a text too long for it is cut at
  // the next column.
  LONG edges[4] = {x, 0, 0, item->rcItem.right};
  for (INT column = 1; column < 3; ++column) {
    RECT stop{0, 0, kTabStops[column - 1], 0};
    MapDialogRect(msg->hWnd, &stop);
    edges[column] = item->rcItem.left + 3 + stop.right;
  }
  size_t start = 0;
  for (INT column = 0; column < 3 && start <= line.size(); ++column) {
    size_t tab = line.find(u'\t', start);
    if (tab == std::u16string::npos) tab = line.size();
    const RECT room{edges[column], item->rcItem.top, edges[column + 1] - 2, item->rcItem.bottom};
    if (tab > start)
      ExtTextOutW(item->hDC, edges[column], y, ETO_CLIPPED, &room, line.c_str() + start, (UINT)(tab - start),
                  nullptr);
    start = tab + 1;
  }
  return 1;
}

}  // namespace

const LbCbParam UiLbCbTblHeaderConst = {
    UI_LBCB_MODE_MANY, UI_LBCB_COL_NAME | UI_LBCB_COL_VALUE, 0, UI_LBCB_DBLCLK | UI_LBCB_DSPFUNC,
    nullptr,           {uiDspHdr_HeaderListCustomDisp}};

const ControlTbl UiIdTblHeaderPrint[UI_HEADER_ROWS] = {
    ROW(N, NODSP, 0, uiHdrDspInit, nullptr, N, N),
    ROW(1579, kDspFont, 0, nullptr, nullptr, N, N),
    ROW(IDC_HDR_LIST, kDspPrint, UI_CTL_LISTBOX, uiDspHdr_PrintSettingList, &UiLbCbTblHeaderConst, N, N),
    ROW(IDC_HDR_PRINT, kDspPrint, UI_CTL_CHECKBOX, uiDspHdr_PrintCheckShowChange, nullptr, N, N),
    ROW(1603, kDspPosition, UI_CTL_RADIO, uiDspHdr_PosShowChange, &kPositionGroup, N, N),
    ROW(1604, kDspPosition, UI_CTL_RADIO, uiDspHdr_PosShowChange, &kPositionGroup, N, N),
    ROW(1605, kDspPosition, UI_CTL_RADIO, uiDspHdr_PosShowChange, &kPositionGroup, N, N),
    ROW(1606, kDspPosition, UI_CTL_RADIO, uiDspHdr_PosShowChange, &kPositionGroup, N, N),
    ROW(1607, kDspPosition, UI_CTL_RADIO, uiDspHdr_PosShowChange, &kPositionGroup, N, N),
    ROW(1608, kDspPosition, UI_CTL_RADIO, uiDspHdr_PosShowChange, &kPositionGroup, N, N),
    ROW(IDC_HDR_COLOUR, kDspColour, UI_CTL_COMBOBOX, uiDspHdr_DimoutSettingChange, &kColourCombo, 1586, 9058),
    // The face setting has no device-data name: its title is the template's.
    ROW(IDC_HDR_FACE, kDspFace, UI_CTL_COMBOBOX, uiDspHdr_FontName, &LbCbNormal, N, N),
    ROW(IDC_HDR_SIZE, kDspSize, UI_CTL_COMBOBOX, uiDspHdr_DimoutSettingChange, &kSizeCombo, 1582, 9034),
    ROW(IDC_HDR_BOLD, kDspBold, UI_CTL_CHECKBOX, uiDspHdr_DimoutSettingChange, nullptr, N, N),
    ROW(IDC_HDR_ITALIC, kDspItalic, UI_CTL_CHECKBOX, uiDspHdr_DimoutSettingChange, nullptr, N, N),
    ROW(IDC_HDR_DEFAULT, NODSP, UI_CTL_BUTTON, uiDspHdr_SetDefault, &UiBtnParamDefault, N, N),
};
#undef ROW
#undef NODSP

INT_PTR CALLBACK uiDlgHeaderPrint(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(m, wp, lp, UI_WND_CHILDDLG, &handler, &slot)) return 0;
  return uiMsg_CallMsgFnc(w, m, wp, lp, UI_DLG_HEADER, UI_WND_CHILDDLG, handler);
}

// ---- Lock -------------------------------------------------------------------------------

INT local_CheckPermission(void) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS) return 0;
  UniqueKey key(raw);
  const DWORD one = 1;
  if (RegSetValueExW(key.get(), u"WriteCheck", 0, REG_DWORD, (const BYTE*)&one, sizeof one) != ERROR_SUCCESS)
    return 0;
  RegDeleteValueW(key.get(), u"WriteCheck");
  return 1;
}

INT local_IsHeaderPrintSettingON(MsgInfo* msg) {
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* ui = dialog ? uiGetUiData(dialog) : nullptr;
  if (!ui || !(ui->wSheetKind & UI_SHEETKIND_DOCUMENT)) return 0;
  DWORD_PTR limit = 0;
  if (!uiMsg_ReadValue(msg, HDR_PRINT_LIMIT, &limit) || limit != 1) return 0;
  const bool exemptSheet = startup_GetBuild() == STARTUP_BUILD_NT4
                               ? !(ui->wSheetKind & kOrdinaryDocumentSheet)
                               : IsDocuPropWin2K(dialog) != 0;
  return exemptSheet && local_CheckPermission() ? 0 : 1;
}

INT local_DimoutHeaderPrintSettingChange(MsgInfo* msg, const ControlTbl* row) {
  if (!row || row->iResId == UI_ID_NONE || !local_IsHeaderPrintSettingON(msg)) return 0;
  HWND control = GetDlgItem(msg->hWnd, row->iResId);
  if (!control) return 0;
  if (row->dwCtlType == UI_CTL_COMBOBOX)
    uiUpdateDisplayByConstActionForCombo(control, 1);
  else
    uiUpdateDisplayByConstAction(control, 1);
  return 1;
}

// ---- Handlers ---------------------------------------------------------------------------

INT uiHdrDspInit(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl*, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (!dialog || !msg->pDevmode) return 0;
  if (message == WM_INITDIALOG) {
    if (!faceOffered(msg)) rebuildFont(msg, false);
  } else if (uiIsNotify(message, lParam, (UINT)PSN_SETACTIVE)) {
    uiDspCom_uiDispFontSize(dialog, IDC_HDR_BOLD, IDC_HDR_ITALIC);
  } else if (uiIsNotify(message, lParam, (UINT)PSN_KILLACTIVE) ||
             uiIsNotify(message, lParam, (UINT)PSN_APPLY) || uiIsNotify(message, lParam, (UINT)PSN_RESET)) {
    deleteDisplayFonts(dialog);
  }
  return 0;
}

INT uiDspHdr_HeaderListCustomDisp(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index) {
  HWND control = msg && row ? GetDlgItem(msg->hWnd, row->iResId) : nullptr;
  if (!control || !param || index != UI_LBCB_LISTBOX) return 0;
  HWND dialog = msg->hWnd;
  INT stops[2] = {kTabStops[0], kTabStops[1]};
  SendMessageW(control, LB_SETTABSTOPS, 2, (LPARAM)stops);
  SendMessageW(control, LB_RESETCONTENT, 0, 0);
  const ControlTbl* positions = uiSameIdTbl(dialog, msg->iDlgNo, IDC_HDR_POSITION_FIRST);
  const INT current = uiTabGetDspPos(dialog, row);
  INT lines = 0, currentLine = -1;
  for (INT pos = 0; row->pDspInfo && pos < (INT)row->dwDspInfoNum; ++pos) {
    DmData* data = nullptr;
    cdmSelectInfo* info = nullptr;
    INT item = -1;
    WORD action = 0;
    // An item the model does not offer has no line.
    if (!uiLbCbGetPosComData(msg, row, pos, &data, &info, &item, &action) || !info || action == 1 ||
        action == 6)
      continue;
    std::u16string line;
    if (LPCWSTR name = uiGetPosFuncName(dialog, row, pos)) line = name;
    line += u'\t';
    if (item >= 0) line += cutName(cdmGetSelectItemName(info, item));
    line += u'\t';
    if (data->value == 1) line += selectedName(msg, positions, pos);
    const LRESULT at = SendMessageW(control, LB_ADDSTRING, 0, (LPARAM)line.c_str());
    if (at == LB_ERR || at == LB_ERRSPACE) return 0;
    if (cdmGetSelMethod(info) != CDM_SELMETHOD_INPUT && item >= 0)
      uiLbCbInsertBitmap(msg, row, param, index, (INT)at, data->wDdmId, item);
    if (pos == current) currentLine = (INT)at;
    ++lines;
  }
  if (lines == 0) {
    WCHAR nothing[kNameChars] = {};
    LoadStringW(uiGetDlgHInst(dialog), IDS_LBCB_NOTHING, nothing, kNameChars);
    const LRESULT at = SendMessageW(control, LB_ADDSTRING, 0, (LPARAM)nothing);
    return at == LB_ERR || at == LB_ERRSPACE ? 0 : 1;
  }
  if (currentLine >= 0) SendMessageW(control, LB_SETCURSEL, (WPARAM)currentLine, 0);
  return 1;
}

INT uiDspHdr_PrintSettingList(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                              LPVOID param) {
  if (!msg || !row) return 0;
  // A locked item list still shows the items but switches none.
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK && local_IsHeaderPrintSettingON(msg)) return 0;
  if (message == WM_DRAWITEM && lParam && param) {
    uiLbCbDrawItem(msg, reinterpret_cast<DRAWITEMSTRUCT*>(lParam), row, static_cast<const LbCbParam*>(param),
                   UI_LBCB_LISTBOX, drawColumns);
    return 1;
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

INT uiDspHdr_PrintCheckShowChange(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlTbl* row, LPVOID param) {
  if (!msg || !row) return 0;
  if (isDisplay(message, lParam) || message == WM_COMMAND) followList(msg, row);
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (isDisplay(message, lParam)) local_DimoutHeaderPrintSettingChange(msg, row);
  return result;
}

INT uiDspHdr_PosShowChange(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                           LPVOID param) {
  if (!msg || !row) return 0;
  const bool display = isDisplay(message, lParam);
  if (display || message == WM_COMMAND) followList(msg, row);
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (!display) return result;
  WORD action = 0;
  if (msg->dwPermission && uiGetNowFuncConst(msg->hWnd, row, &action, nullptr))
    for (INT id : kPositionTexts) uiUpdateDisplayByConstAction(GetDlgItem(msg->hWnd, id), action);
  local_DimoutHeaderPrintSettingChange(msg, row);
  return result;
}

INT uiDspHdr_DimoutSettingChange(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlTbl* row, LPVOID param) {
  if (!msg || !row) return 0;
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (isDisplay(message, lParam)) local_DimoutHeaderPrintSettingChange(msg, row);
  return result;
}

INT uiDspHdr_FontName(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                      LPVOID param) {
  if (!msg || !row) return 0;
  if (message == UI_MSG_UPDATE && !uiSearchChangedId(msg, HDR_FACE)) return 0;
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  // A stored face leaves a display update with the face among the changes.
  if (message == WM_COMMAND && uiGetUpDateFlag(msg) == 1 && uiSearchChangedId(msg, HDR_FACE) && msg->pDevmode)
    rebuildFont(msg, true);
  if (isDisplay(message, lParam)) local_DimoutHeaderPrintSettingChange(msg, row);
  return result;
}

INT uiDspHdr_SetDefault(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                        LPVOID param) {
  if (!msg || !row) return 0;
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (message == WM_COMMAND && msg->dwCtrRet == 1 && msg->pDevmode) {
    rebuildFont(msg, true);
    // The button is the origin of the display update, so that the lists
    // and combo boxes show the defaults too.
    uiSetUpDateMsgInfo(msg, 1, msg->pChangedId, row);
  }
  if (isDisplay(message, lParam) || message == WM_COMMAND) local_DimoutHeaderPrintSettingChange(msg, row);
  return result;
}
