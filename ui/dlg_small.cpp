/*
 * Describes three small windows as control tables and leaves their behaviour to the shared page
 * engine. Each procedure passes its message on with the dialog's number and window kind. A row
 * ties a control to a setting, and rows that name the same setting present one value together.
 */
#include "dlg_small.h"

#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "page_paper.h"
#include "ui_engine.h"
#include "ui_tabdef.h"

namespace {

const DspInfo kDspPrintArea[] = {{0x17F, 3}};
const DspInfo kDspPaperType[] = {{0x184, 3}};
const DspInfo kDspManualOrient[] = {{0x1B6, 3}};
const DspInfo kDspApsType[] = {{0x1C5, 3}};

// The icons draw themselves and follow the setting's constraint state.
const IconParam IconPrintArea{1, 1, 0};
const IconParam IconMnlOrt{1, 1, 0};
const INT kPrintAreaIds[] = {3435, 3436};
const RadioTbl RadioTblPrintArea{2, kPrintAreaIds};
const WORD SubIdTbl_Admin = UI_SUBID_KEEP_ENABLED;

}  // namespace

// The icon and both radio buttons use setting 0x17F, and the two buttons share one group
// parameter. The last row has neither a setting nor a control type and serves only to call
// uiPap_FreeToolInfo.
const ControlTbl UiIdTblPrintArea[4] = {
    {3431, 1, kDspPrintArea, UI_CTL_ICON, nullptr, (LPVOID)&IconPrintArea, UI_ID_NONE, UI_ID_NONE, nullptr},
    {3435, 1, kDspPrintArea, UI_CTL_RADIO, nullptr, (LPVOID)&RadioTblPrintArea, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {3436, 1, kDspPrintArea, UI_CTL_RADIO, nullptr, (LPVOID)&RadioTblPrintArea, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {3434, 0, nullptr, 0, uiPap_FreeToolInfo, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};

// Combo box 3462 and icon 3465 use the same setting, 0x1B6, so a change to one row's setting must
// be made in both.
const ControlTbl UiIdTblManualTray[3] = {
    {3464, 1, kDspPaperType, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbNormalBitmap, UI_ID_NONE, 9082, nullptr},
    {3462, 1, kDspManualOrient, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbNormalBitmap, 3461, 9083, nullptr},
    {3465, 1, kDspManualOrient, UI_CTL_ICON, nullptr, (LPVOID)&IconMnlOrt, UI_ID_NONE, UI_ID_NONE,
     &SubIdTbl_Admin},
};

const ControlTbl UiIdTblPapAPS[1] = {
    {3492, 1, kDspApsType, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbNormalBitmap, 3491, 9141, nullptr},
};

INT_PTR CALLBACK uiDlgPrintArea(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 34, UI_WND_CHILDTAB);
}
INT_PTR CALLBACK uiDlgManualTray(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 35, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK uiDlgPaperTypeForAPS(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 36, UI_WND_CHILDDLG);
}
