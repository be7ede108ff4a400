#include "dlg_margin.h"

#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "plat/prsht.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "ui_dspcom.h"
#include "ui_engine.h"
#include "ui_sheet.h"

namespace {

constexpr WORD kPosition = 0x17E, kAdjust = 0x1CB, kShiftX = 0x1CC, kShiftY = 0x1CD, kRotation = 0x1B5;
constexpr INT kPositionCount = 5;
// Pictures by position: the first of a pair without rotation, the second
// with it (1645: rotation 2 or 3; 1646: rotation 1 or 3).
constexpr INT kFrontIcons[kPositionCount][2] = {
    {893, 1003}, {875, 1001}, {896, 1004}, {890, 1002}, {887, 1005}};
constexpr INT kSideIcons[kPositionCount][2] = {{891, 892}, {897, 898}, {894, 895}, {888, 889}, {885, 886}};
// The shift controls shown only while adjusting.
constexpr INT kShiftControls[] = {2781, 2782, 2785, 2784, 2771, 2772};

#define DSP(name, id) const DspInfo name[] = {{id, 3}};
DSP(kDspPosition, kPosition)
DSP(kDspAdjust, kAdjust)
DSP(kDspShiftX, kShiftX)
DSP(kDspShiftY, kShiftY)
#undef DSP

// The places follow the display unit; the shifts need no item conversion.
EditNum kShiftNum{1, 0};
EditInfo kShiftEdit{UI_EDIT_NUMERIC | UI_EDIT_SIGNED | UI_EDIT_DECIMAL | UI_EDIT_MMINCH, 5, nullptr,
                    &kShiftNum, UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
EditInfo* kShiftTbl[] = {&kShiftEdit};
const SpinTbl kSpin{0, 0};
const StaticTextParam kText5053{UI_STATIC_RESSTR, 5053};
const StaticTextParam kText5054{UI_STATIC_RESSTR, 5054};
const StaticTextParam kConstText{UI_STATIC_CONSTONLY, 0};
const INT kAdjustIds[] = {2787, 2786};
const RadioTbl kAdjustGroup{2, kAdjustIds};
const INT kUnitIds[] = {2782, 2785};
const RadioTbl kUnitGroup{2, kUnitIds};

#define ROW(id, dsp, type, fn, param, title, accel) UI_CTLROW(id, dsp, type, fn, param, title, accel, nullptr)
#define NODSP UI_NODSP
constexpr INT N = UI_ID_NONE;

bool readValue(const MsgInfo* msg, WORD id, DWORD* value) {
  DWORD_PTR v = 0;
  if (!uiMsg_ReadValue(msg, id, &v)) return false;
  *value = (DWORD)v;
  return true;
}

bool changed(const MsgInfo* msg, WORD id) {
  for (const WORD* p = msg->pChangedId; p && *p; ++p)
    if (*p == id) return true;
  return false;
}

}  // namespace

const ControlTbl UiIdTblPrintPosition[UI_PRINTPOS_ROWS] = {
    ROW(N, NODSP, 0, uiPrintPositionShowChange, nullptr, N, N),
    ROW(1648, kDspPosition, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1647, 9138),
    ROW(1645, kDspPosition, UI_CTL_DUMMY, uiPrp_PrintPositionIcon, nullptr, N, N),
    ROW(1646, kDspPosition, UI_CTL_DUMMY, uiPrp_PrintPositionIcon, nullptr, N, N),
    ROW(1651, NODSP, UI_CTL_STATICTEXT, nullptr, &kText5053, N, N),
    ROW(1653, NODSP, UI_CTL_STATICTEXT, nullptr, &kText5054, N, N),
    ROW(2787, kDspAdjust, UI_CTL_RADIO, nullptr, &kAdjustGroup, N, N),
    ROW(2786, kDspAdjust, UI_CTL_RADIO, nullptr, &kAdjustGroup, N, N),
    ROW(2782, NODSP, UI_CTL_DUMMY, uiMmInchUnitRadioCtr, &kUnitGroup, N, 9207),
    ROW(2785, NODSP, UI_CTL_DUMMY, uiMmInchUnitRadioCtr, &kUnitGroup, N, 9208),
    ROW(2773, kDspShiftX, UI_CTL_STATICTEXT, uiMMInchLimitTxtCtr, &kConstText, N, 9139),
    ROW(2777, kDspShiftY, UI_CTL_STATICTEXT, uiMMInchLimitTxtCtr, &kConstText, N, 9140),
    ROW(2774, kDspShiftX, UI_CTL_EDIT, nullptr, kShiftTbl, N, N),
    ROW(2778, kDspShiftY, UI_CTL_EDIT, nullptr, kShiftTbl, N, N),
    ROW(2775, kDspShiftX, UI_CTL_SPIN, nullptr, &kSpin, N, N),
    ROW(2779, kDspShiftY, UI_CTL_SPIN, nullptr, &kSpin, N, N),
    ROW(2776, kDspShiftX, UI_CTL_STATICTEXT, uiMmInchUnitTxtCtr, &kConstText, N, N),
    ROW(2780, kDspShiftY, UI_CTL_STATICTEXT, uiMmInchUnitTxtCtr, &kConstText, N, N),
};
#undef ROW

INT_PTR CALLBACK uiDlgPrintPosition(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(m, wp, lp, UI_WND_CHILDTAB, &handler, &slot)) return 0;
  return uiMsg_CallMsgFnc(w, m, wp, lp, 29, UI_WND_CHILDTAB, handler);
}

INT uiPrintPositionShowChange(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl*, LPVOID) {
  if (!msg) return 0;
  const bool activate =
      message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)PSN_SETACTIVE;
  if (!(message == UI_MSG_UPDATE ? changed(msg, kAdjust) : activate)) return 0;
  DWORD adjust = 0;
  if (!readValue(msg, kAdjust, &adjust)) return 0;
  for (INT id : kShiftControls) {
    HWND control = GetDlgItem(msg->hWnd, id);
    if (!control) continue;
    EnableWindow(control, adjust == 1);
    ShowWindow(control, adjust == 1 ? SW_SHOW : SW_HIDE);
  }
  return 0;
}

INT uiPrp_GetPrpIconID(MsgInfo* msg, WORD, INT resId, INT* iconId) {
  DWORD position = 0, rotation = 0;
  // Only the positions the device offers have pictures.
  const INT offered = cdmGetSelectItemNum(uiTabGetSelInfoTblPtr(msg, kPosition));
  const DWORD count = offered < kPositionCount ? (DWORD)(offered > 0 ? offered : 0) : kPositionCount;
  if (!iconId || !readValue(msg, kPosition, &position) || position >= count) return 1;
  readValue(msg, kRotation, &rotation);
  if (resId == 1645)
    *iconId = kFrontIcons[position][rotation == 2 || rotation == 3 ? 1 : 0];
  else if (resId == 1646)
    *iconId = kSideIcons[position][rotation == 1 || rotation == 3 ? 1 : 0];
  else
    return 1;
  return 0;
}

INT uiPrp_PrintPositionIcon(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                            LPVOID) {
  return uiCom_DrawIconByUiSetting(msg, message, wParam, lParam, row, uiPrp_GetPrpIconID);
}
