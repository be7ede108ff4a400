#include "page_detail.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ctl_button.h"
#include "ctl_edit.h"
#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "defaults/cdm_values.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "settings/ddm_access.h"
#include "ui_ctltbl.h"
#include "ui_data.h"
#include "ui_sheet.h"
#include "ui_tabdef.h"
#include "ui_text.h"
#include "ui_update.h"

namespace {

constexpr WORD kDmScale = 0xB, kEmptyEntry = 0x9029, kHiddenEntry = 0x73E, kColourDepth = 0x1BB;
constexpr INT kValueCombo = 3303, kValueTitle = 3304, kZoomTitle = 3305, kMonitorNote = 3302,
              kValueNote = 3309, kReportCheck = 3292, kVersionButton = 3312, kZoomUpDown = 1760;
constexpr UINT kMsgMail = 739, kMsgMailIs = 742, kMsgMailEnd = 740, kMsgRange = 700, kCaption = 265,
               kNoPosition = 392;
constexpr WORD kHidden = 6, kDisabled = 1, kFree = 0;
constexpr INT kMailChars = 128;

INT chain(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  return msg->pfnCommon ? msg->pfnCommon(msg, message, wParam, lParam, row, param) : 0;
}

UINT notifyCode(UINT message, LPARAM lParam) {
  return message == WM_NOTIFY && lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
}

bool isShow(UINT message, LPARAM lParam) {
  return message == UI_MSG_UPDATE || notifyCode(message, lParam) == (UINT)PSN_SETACTIVE;
}

bool readNumber(const MsgInfo* msg, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &v) != 0) return false;
  *out = cdmDmConvertDWORD(type, &v);
  return true;
}

std::u16string loadString(HWND dialog, UINT id, INT maxChars) {
  std::vector<WCHAR> buffer((size_t)maxChars + 1, 0);
  if (LoadStringW(uiGetDlgHInst(dialog), id, buffer.data(), maxChars + 1) <= 0) return {};
  return std::u16string(buffer.data());
}

std::u16string settingName(const MsgInfo* msg, WORD id) {
  cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, id);
  return info && info->name ? std::u16string(info->name) : std::u16string();
}

void applyToControl(HWND dialog, INT id, WORD action) {
  if (HWND control = GetDlgItem(dialog, id)) uiUpdateDisplayByConstAction(control, action);
}

}  // namespace

// ---- Configuration list and value combo ---------------------------------------------

namespace {

// What the zoom controls show for the line selected in list `row`: hidden
// unless it is the zoom switch; then disabled while the switch is off or
// the user may not change settings.
WORD zoomActionOfList(MsgInfo* msg, const ControlTbl* row) {
  if (!row || uiTab_GetNowFuncID(msg->hWnd, row) != DTL_APP_ZOOM_ON) return kHidden;
  DWORD on = 0;
  readNumber(msg, DTL_APP_ZOOM_ON, &on);
  return on && msg->dwPermission ? kFree : kDisabled;
}

// The zoom edit and its spin follow dmScale's function-level action; a
// model without a record for dmScale has none, and the list's choice is
// applied to them directly.
void applyZoomAction(MsgInfo* msg, WORD listAction) {
  WORD action = listAction;
  uiTabGetFuncConstAction(msg->hWnd, kDmScale, &action, nullptr);
  uiUpdateDisplayByConstActionForEdit(msg->hWnd, DTL_ZOOM_EDIT, action);
  applyToControl(msg->hWnd, kZoomUpDown, action);
}

}  // namespace

INT local_DspChangeByConfigListSelectFunc(MsgInfo* msg, const ControlTbl* row) {
  if (!msg || !row) return 0;
  const WORD selected = uiTab_GetNowFuncID(msg->hWnd, row);
  const WORD action = zoomActionOfList(msg, row);
  uiTabSetFuncConstAction(msg->hWnd, kDmScale, action);
  applyToControl(msg->hWnd, kZoomTitle, action);
  applyToControl(msg->hWnd, DTL_ZOOM_FOCUS, action);
  applyZoomAction(msg, action);
  if (HWND note = GetDlgItem(msg->hWnd, kMonitorNote))
    ShowWindow(note, selected == DTL_DOC_MONITOR ? SW_SHOW : SW_HIDE);
  if (HWND note = GetDlgItem(msg->hWnd, kValueNote))
    ShowWindow(note, selected == kHiddenEntry ? SW_HIDE : SW_SHOW);
  return 1;
}

INT uiDspDtl_ConfigList(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                        LPVOID param) {
  if (!msg || !row) return 0;
  const bool show = isShow(message, lParam);
  if (show) {
    UiData* ui = uiGetUiData(msg->hWnd);
    uiTabSetFuncConstAction(msg->hWnd, DTL_DOC_MONITOR, ui && ui->dwDocMonitor ? kFree : kHidden);
  }
  if (message == WM_COMMAND && LOWORD(wParam) == DTL_CONFIG_LIST && HIWORD(wParam) == LBN_DBLCLK &&
      !msg->dwPermission)
    return 0;
  INT result = chain(msg, message, wParam, lParam, row, param);
  if (show) local_DspChangeByConfigListSelectFunc(msg, row);
  return result;
}

INT uiDspDtl_ConfigSet(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                       LPVOID param) {
  if (!msg || !row) return 0;
  const bool show = isShow(message, lParam);
  if (show) {
    uiTabChangedDspInfoTblPosByOtherCtlId(msg->hWnd, msg, row, 13, DTL_CONFIG_LIST);
    if (uiTab_GetNowFuncID(msg->hWnd, row) == kHiddenEntry) {
      INT pos = 0;
      if (uiSerchDispInfoNum(row, kEmptyEntry, &pos)) uiTabSetDspPos(msg->hWnd, row, pos);
    }
  }
  INT result = chain(msg, message, wParam, lParam, row, param);
  if (show) {
    HWND combo = GetDlgItem(msg->hWnd, kValueCombo), title = GetDlgItem(msg->hWnd, kValueTitle);
    const WORD selected = uiTab_GetNowFuncID(msg->hWnd, row);
    if (uiTabGetDspPos(msg->hWnd, row) == UI_DSPPOS_NONE) {
      if (combo) SendMessageW(combo, CB_RESETCONTENT, 0, 0);
      if (title) SetWindowTextW(title, loadString(msg->hWnd, kNoPosition, 256).c_str());
      if (combo) EnableWindow(combo, FALSE);
      if (title) EnableWindow(title, FALSE);
    } else if (!msg->dwPermission && selected != kEmptyEntry) {
      if (combo) EnableWindow(combo, FALSE);
      if (title) EnableWindow(title, FALSE);
    }
  }
  return result;
}

// ---- Mail address ----------------------------------------------------------------------

INT local_MailAddressNULLCheck(MsgInfo* msg) {
  WCHAR text[kMailChars + 1] = {};
  HWND edit = GetDlgItem(msg->hWnd, DTL_MAIL_EDIT);
  return edit && GetWindowTextW(edit, text, kMailChars + 1) == 0 ? 1 : 0;
}

INT local_DspMalAddressNULLErrMsg(MsgInfo* msg) {
  const std::u16string report = settingName(msg, DTL_JOB_END_REPORT),
                       address = settingName(msg, DTL_MAIL_ADDRESS);
  const std::u16string is = loadString(msg->hWnd, kMsgMailIs, 127),
                       end = loadString(msg->hWnd, kMsgMailEnd, 256);
  LPWSTR text = nullptr;
  if (!uiMakeMsg(nullptr, &text, 0, kMsgMail, report.c_str(), is.c_str(), address.c_str(), end.c_str()))
    return 0;
  uiMsgWindow(msg->hWnd, (INT)kCaption, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text);
  GlobalFree(text);
  return 1;
}

INT uiDspDtl_MailAddressEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                             LPVOID param) {
  if (!msg || !row) return 0;
  if (notifyCode(message, lParam) == (UINT)PSN_KILLACTIVE) {
    HWND edit = GetDlgItem(msg->hWnd, DTL_MAIL_EDIT);
    UiData* ui = uiGetUiData(msg->hWnd);
    // Without a report no address is needed, whatever the model's rules
    // leave enabled.
    if (edit && IsWindowEnabled(edit) && IsDlgButtonChecked(msg->hWnd, kReportCheck) == BST_CHECKED) {
      if (ui && uiData_GetSkipNULLCheck(ui)) {
        uiData_SetSkipNULLCheck(ui, 0);
      } else if (local_MailAddressNULLCheck(msg)) {
        local_DspMalAddressNULLErrMsg(msg);
        uiEditFreeCtlData(msg, row);
        SetFocus(edit);
        return 1;
      }
    }
  }
  return chain(msg, message, wParam, lParam, row, param);
}

INT uiDspDtl_FontBtn(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID param) {
  if (!msg || !row) return 0;
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
      IsDlgButtonChecked(msg->hWnd, kReportCheck) == BST_CHECKED && local_MailAddressNULLCheck(msg)) {
    local_DspMalAddressNULLErrMsg(msg);
    SetFocus(GetDlgItem(msg->hWnd, DTL_MAIL_EDIT));
    return 0;
  }
  return chain(msg, message, wParam, lParam, row, param);
}

INT uiDspDtl_VersionBtn(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                        LPVOID param) {
  if (!msg || !row) return 0;
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
      GetFocus() == GetDlgItem(msg->hWnd, kVersionButton))
    if (UiData* ui = uiGetUiData(msg->hWnd)) uiData_SetSkipNULLCheck(ui, 1);
  return chain(msg, message, wParam, lParam, row, param);
}

// ---- Application zoom --------------------------------------------------------------------

INT local_IsChangeedAppZoomEdit(MsgInfo* msg, const ControlTbl* row) {
  const EditInfo* info = row && row->lpParam ? static_cast<EditTbl*>(row->lpParam)[0] : nullptr;
  const INT chars = info ? (INT)info->dwMaxChars : 5;
  std::vector<WCHAR> text((size_t)chars + 1, 0);
  GetDlgItemTextW(msg->hWnd, DTL_ZOOM_EDIT, text.data(), chars + 1);
  std::string narrow;
  for (const WCHAR* p = text.data(); *p; ++p) narrow.push_back(*p < 0x80 ? (char)*p : '?');
  DWORD typed = 0, stored = 0;
  if (!uiComAtoDW(narrow.c_str(), &typed) || !readNumber(msg, kDmScale, &stored)) return 1;
  return typed == stored ? 0 : 1;
}

INT uiDspDtl_AppZoomEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                         LPVOID param) {
  if (!msg || !row) return 0;
  HWND edit = GetDlgItem(msg->hWnd, DTL_ZOOM_EDIT);
  LONG minimum = 0, maximum = 0;
  DWORD stored = 0;
  if (notifyCode(message, lParam) == (UINT)PSN_KILLACTIVE && edit && GetFocus() == edit &&
      !local_IsChangeedAppZoomEdit(msg, row) && uiGetMinMax(msg, row, &minimum, &maximum) &&
      readNumber(msg, kDmScale, &stored) && ((LONG)stored < minimum || (LONG)stored > maximum)) {
    // The page is refused already: the edit's own focus-loss check must not
    // answer the move with a second refusal that takes the focus back.
    auto* kept = static_cast<EditKeepData*>(uiTabGetCtlKeepDataX(0, msg->hWnd, row->iResId, msg->hWnd));
    const DWORD busy = kept ? kept->dwBusy : 0;
    if (kept) kept->dwBusy = 1;
    SetFocus(GetDlgItem(msg->hWnd, DTL_ZOOM_FOCUS));
    if (kept) kept->dwBusy = busy;
    return 1;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == DTL_ZOOM_EDIT && HIWORD(wParam) == EN_KILLFOCUS) {
    auto* kept = static_cast<EditKeepData*>(uiTabGetCtlKeepDataX(0, msg->hWnd, row->iResId, msg->hWnd));
    if (kept && !kept->dwBusy && !local_IsChangeedAppZoomEdit(msg, row) &&
        uiGetMinMax(msg, row, &minimum, &maximum) && readNumber(msg, kDmScale, &stored) &&
        ((LONG)stored < minimum || (LONG)stored > maximum)) {
      LPWSTR text = nullptr;
      const std::u16string name = settingName(msg, kDmScale);
      char low[16], high[16];
      snprintf(low, sizeof low, "%ld", (long)minimum);
      snprintf(high, sizeof high, "%ld", (long)maximum);
      const std::u16string lowW(low, low + strlen(low)), highW(high, high + strlen(high));
      if (uiMakeMsg(nullptr, &text, 0, kMsgRange, name.c_str(), lowW.c_str(), highW.c_str())) {
        uiMsgWindow(msg->hWnd, (INT)kCaption, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text);
        GlobalFree(text);
      }
      SetFocus(edit);
      return 1;
    }
  }
  INT result = chain(msg, message, wParam, lParam, row, param);
  if (isShow(message, lParam)) {
    // The list's choice decides whether the zoom can be typed, whichever
    // row is shown first.
    applyZoomAction(msg, zoomActionOfList(msg, uiSameIdTbl(msg->hWnd, 13, DTL_CONFIG_LIST)));
  }
  return result;
}

INT uiDspDtl_Default(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID param) {
  if (!msg || !row) return 0;
  INT result = chain(msg, message, wParam, lParam, row, param);
  if (message == WM_COMMAND && uiMsgInf_GetCtrRet(msg) == 1)
    uiCom_SetPrtQltyByDpthAndRsltn(msg, kColourDepth);
  return result;
}

// ---- Tables --------------------------------------------------------------------------------

namespace {

const DspInfo kSkipWhite[] = {{0x536, 3}};
const DspInfo kTonerSave[] = {{0x528, 3}};
const DspInfo kBanner[] = {{0x1CA, 3}};
const DspInfo kReport[] = {{DTL_JOB_END_REPORT, 3}};
const DspInfo kMail[] = {{DTL_MAIL_ADDRESS, 3}};
const DspInfo kSubstTray[] = {{0x1C8, 3}};
const DspInfo kConfig[] = {{0x1C9, 3}, {0x534, 3}, {0x52C, 3}, {0x535, 3}, {0x1B8, 3}, {0x529, 3}, {0x533, 3},
                           {0x538, 3}, {0x73E, 3}, {0x526, 3}, {0x524, 3}, {0x1C6, 3}, {0x1C7, 3}, {0x50D, 3},
                           {0x50E, 3}, {0x504, 3}, {0x516, 3}, {0x14A, 3}, {0x527, 3}, {0x1BB, 3}, {0x159, 3},
                           {0x52D, 3}, {0x182, 3}, {0x1D0, 3}, {0x54A, 3}, {0x9029, 3}};
const DspInfo kScale[] = {{kDmScale, 3}};
const DspInfo kVersion[] = {{0x9024, 3}};
const WORD kKeepEnabled = UI_SUBID_KEEP_ENABLED;

const UINT kMailRange[] = {9228, 0};
EditNum gZoomNum{0, 0};
EditInfo gMailEdit{UI_EDIT_TEXT | UI_EDIT_STRCHECK | UI_EDIT_EMPTYOK, 128, &EditStrMailAddress, nullptr,
                   UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
EditInfo* gMailTbl[] = {&gMailEdit};
EditInfo gZoomEdit{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED, 5, nullptr, &gZoomNum,
                   UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
EditInfo* gZoomTbl[] = {&gZoomEdit};
const SpinTbl kZoomSpin{0, 0};
const LbCbParam kConfigList{
    UI_LBCB_MODE_MANY, UI_LBCB_COL_NAME | UI_LBCB_COL_VALUE, 110, UI_LBCB_DBLCLK | UI_LBCB_BITMAP, nullptr,
    {nullptr}};
const HelpTextParam kConfigHelp{DTL_CONFIG_LIST};

const DialogBox kFontBox{869, uiDlgFont, 3, UI_ID_NONE, 0};
const DialogBox kVersionBox{510, uiDlgVersion, 8, UI_ID_NONE, 0};
const BtnMakeDisp kFontDisp{&kFontBox, 0, 0, 0};
const BtnMakeDisp kVersionDisp{&kVersionBox, 0, 0, 0};
const ButtonParam kFontButton{UI_BTN_DIALOG, &kFontDisp, 0, 0};
const ButtonParam kVersionParam{UI_BTN_DIALOG, &kVersionDisp, 0, 0};
const ButtonParam kDefaultButton{UI_BTN_DEFAULT, nullptr, 0, DTL_CONFIG_LIST};

// Font dialog.
const DspInfo kFontHandling[] = {{0x124, 3}};
const DspInfo kTrueTypeBitmap[] = {{0x537, 3}};
const DspInfo kFontName[] = {{0x180, 3}};
const DspInfo kFontSize[] = {{0x181, 3}};
const INT kFontRadioIds[] = {1035, 1036, 1037};
const RadioTbl kFontRadios{3, kFontRadioIds};
// Tenths of a point, shown with one decimal place; no unit conversion.
EditNum gSizeNum{1, 0};
EditInfo gSizeEdit{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED | UI_EDIT_DECIMAL, 4, nullptr, &gSizeNum,
                   UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
const LbCbParam kSizeCombo{UI_LBCB_MODE_NORMAL, 0, 0, UI_LBCB_EDIT, &gSizeEdit, {nullptr}};

#define N(a) (DWORD)(sizeof(a) / sizeof((a)[0]))

}  // namespace

EditStr EditStrMailAddress{kMailRange, nullptr, nullptr, nullptr, 738, 0};

const ControlTbl UiIdTblDetail[14] = {
    {3290, N(kSkipWhite), kSkipWhite, UI_CTL_CHECKBOX, nullptr, nullptr, 3290, 9024, nullptr},
    {1044, N(kTonerSave), kTonerSave, UI_CTL_CHECKBOX, nullptr, nullptr, 1044, 9025, nullptr},
    {3295, N(kBanner), kBanner, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbNormal, 3291, 9026, nullptr},
    {3292, N(kReport), kReport, UI_CTL_CHECKBOX, nullptr, nullptr, 3292, 9027, nullptr},
    {DTL_MAIL_EDIT, N(kMail), kMail, UI_CTL_EDIT, uiDspDtl_MailAddressEdit, (LPVOID)gMailTbl, 3293, 9028,
     nullptr},
    {3297, N(kSubstTray), kSubstTray, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbNormal, 3296, 9029, nullptr},
    {DTL_CONFIG_LIST, N(kConfig), kConfig, UI_CTL_LISTBOX, uiDspDtl_ConfigList, (LPVOID)&kConfigList,
     UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {kValueCombo, N(kConfig), kConfig, UI_CTL_COMBOBOX, uiDspDtl_ConfigSet, (LPVOID)&LbCbNormal, kValueTitle,
     9030, nullptr},
    {3310, N(kConfig), kConfig, UI_CTL_HELPTEXT, nullptr, (LPVOID)&kConfigHelp, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {DTL_ZOOM_EDIT, N(kScale), kScale, UI_CTL_EDIT, uiDspDtl_AppZoomEdit, (LPVOID)gZoomTbl, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {1760, N(kScale), kScale, UI_CTL_SPIN, nullptr, (LPVOID)&kZoomSpin, UI_ID_NONE, UI_ID_NONE, nullptr},
    {3311, 0, nullptr, UI_CTL_BUTTON, uiDspDtl_FontBtn, (LPVOID)&kFontButton, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {kVersionButton, N(kVersion), kVersion, UI_CTL_BUTTON, uiDspDtl_VersionBtn, (LPVOID)&kVersionParam,
     UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {1090, 0, nullptr, UI_CTL_BUTTON, uiDspDtl_Default, (LPVOID)&kDefaultButton, UI_ID_NONE, UI_ID_NONE,
     nullptr},
};

const ControlTbl UiIdTblFont[6] = {
    {1035, N(kFontHandling), kFontHandling, UI_CTL_RADIO, nullptr, (LPVOID)&kFontRadios, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {1036, N(kFontHandling), kFontHandling, UI_CTL_RADIO, nullptr, (LPVOID)&kFontRadios, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {1037, N(kFontHandling), kFontHandling, UI_CTL_RADIO, nullptr, (LPVOID)&kFontRadios, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {3140, N(kTrueTypeBitmap), kTrueTypeBitmap, UI_CTL_CHECKBOX, nullptr, nullptr, 3140, 9329, nullptr},
    {871, N(kFontName), kFontName, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbNormal, 870, 9044, nullptr},
    {1390, N(kFontSize), kFontSize, UI_CTL_COMBOBOX, nullptr, (LPVOID)&kSizeCombo, 872, 9034, nullptr},
};
