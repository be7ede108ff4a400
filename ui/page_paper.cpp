#include "page_paper.h"

#include <cstring>
#include <string>

#include "ctl_button.h"
#include "ctl_edit.h"
#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "ddd/ddd.h"
#include "dddquery/ddd_query.h"
#include "defaults/cdm_values.h"
#include "dlg_usersel.h"
#include "favorite/favorite.h"
#include "margins/ppmgn.h"
#include "page_output.h"
#include "page_stamp.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "preconfig/preconfig.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "ui_bmp.h"
#include "ui_build.h"
#include "ui_ctltbl.h"
#include "ui_docprop.h"
#include "ui_dspcom.h"
#include "ui_engine.h"
#include "ui_sheet.h"
#include "ui_tabdef.h"
#include "ui_text.h"
#include "ui_tooltip.h"
#include "ui_update.h"
#include "ui_usersel.h"
#include "util/qmlib.h"

namespace {

// Settings of the page.
constexpr WORD kDevName = 0x1, kOrientation = 0x7, kPaper = 0x8, kCopies = 0xC, kOutput = 0x106,
               kZoom = 0x107, kPrintType = 0x14E, kFavourite = 0x1BA, kUserFirst = 0x1CF, kZoomGiven = 0x501,
               kUserId = 0x1409, kDeviceFavourites = 0x9018;
constexpr INT kZoomCheck = 1184, kZoomEdit = 1010, kDefaultButton = 1090, kPrintTypeButton = 3833;
constexpr UINT kCapPrintTypePopup = 0x10000000;
constexpr UINT IDS_ZOOM_RANGE = 717, IDS_FAV_MODIFIED = 4715, IDS_FAV_HEADING = 4714,
               IDS_FAV_USER_FIXED = 4718, IDS_FAV_BASE_FIXED = 4719, IDS_CAPTION = 265;
constexpr WORD kPrintTypeSetting = 334;

const WORD kKeepEnabled = UI_SUBID_KEEP_ENABLED;
const WORD kByHandler = UI_SUBID_BY_HANDLER;

#define DSP(name, id) const DspInfo name[] = {{id, 3}};
DSP(kDspZoomGiven, kZoomGiven)
DSP(kDspZoom, kZoom)
DSP(kDspCopies, kCopies)
DSP(kDspPaper, kPaper)
DSP(kDspOutput, kOutput)
DSP(kDspOrientation, kOrientation)
DSP(kDspDuplex, 0x10)
DSP(kDspStaple, 0x140)
DSP(kDspMixStaple, 0x9004)
DSP(kDspPunch, 0x155)
DSP(kDspHoles, 0x1BD)
DSP(kDspCollate, 0x12)
DSP(kDspBin, 0x10A)
DSP(kDspOffset, 0x14B)
DSP(kDspMono, 0x52A)
DSP(kDspColour, 0x10E)
DSP(kDspPrintType, kPrintType)
DSP(kDspWeb, 0x9021)
DSP(kDspPrintTypeBtn, 0x9020)
DSP(kDspFold, 0x901C)
#undef DSP

EditNum kPlainNumber{0, 0};
EditInfo kZoomEditInfo{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED, 3, nullptr, &kPlainNumber,
                       UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS};
EditInfo* kZoomEditTbl[] = {&kZoomEditInfo};
EditInfo kCopiesEditInfo{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED, 4, nullptr, &kPlainNumber,
                         UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS};
EditInfo* kCopiesEditTbl[] = {&kCopiesEditInfo};
const StaticTextParam kConstText{UI_STATIC_CONSTONLY, 0};
const SpinTbl kSpin{0, 0};
const INT kHoleIds[] = {1763, 1764, 1765};
const RadioTbl kHoles{3, kHoleIds};
const WORD kPaperPicture = 531, kArrowPicture = 532, kOutPicture = 531;

const DialogBox kMixStapleDlg{532, uiDlgMixStaple, 20, UI_ID_NONE, 0};
const BtnMakeDisp kMixStapleDisp{&kMixStapleDlg, 0, 0x9004, 0};
const ButtonParam kMixStapleBtn{UI_BTN_DIALOG, &kMixStapleDisp, 0, 0};
const DialogBox kUserAddDlg{929, uiDlgUserAdd, 30, UI_ID_NONE, 0};
const BtnMakeDisp kUserAddDisp{&kUserAddDlg, 0, 0, 0};
const ButtonParam kUserAddBtn{UI_BTN_DIALOG, &kUserAddDisp, 0, 0};
const DialogBox kUserEditDlg{930, uiDlgUserEdit, 31, UI_ID_NONE, 0};
const BtnMakeDisp kUserEditDisp{&kUserEditDlg, 0, 0, 0};
const ButtonParam kUserEditBtn{UI_BTN_DIALOG, &kUserEditDisp, 0, 0};
const DialogBox kFoldDlg{934, uiDlgFoldPaper, 33, UI_ID_NONE, 0};
const BtnMakeDisp kFoldDisp{&kFoldDlg, 0, 0x901C, 0};
const ButtonParam kFoldBtn{UI_BTN_DIALOG, &kFoldDisp, 0, 0};
const ButtonParam kNoButton{UI_BTN_NONE, nullptr, 0, 0};

const DialogBox kSecureDlg{533, uiDlgSecurityPrint, 22, UI_ID_NONE, 0};
const BtnMakeDisp kSecureDisp{&kSecureDlg, 0, 0x9020, 0};
const ButtonParam kSecureBtn{UI_BTN_DIALOG, &kSecureDisp, 0, 0};
const DialogBox kSampleDlg{3340, uiDlgSamplePrint, 37, UI_ID_NONE, 0};
const BtnMakeDisp kSampleDisp{&kSampleDlg, 0, 0x9020, 0};
const ButtonParam kSampleBtn{UI_BTN_DIALOG, &kSampleDisp, 0, 0};
const DialogBox kBoxDlg{3400, uiDlgQuendlePrint, 39, UI_ID_NONE, 0};
const BtnMakeDisp kBoxDisp{&kBoxDlg, 0, 0x9020, 0};
const ButtonParam kBoxBtn{UI_BTN_DIALOG, &kBoxDisp, 0, 0};
const DialogBox kDelayDlg{3377, uiDlgDelayPrint, 38, UI_ID_NONE, 0};
const BtnMakeDisp kDelayDisp{&kDelayDlg, 0, 0x9020, 0};
const ButtonParam kDelayBtn{UI_BTN_DIALOG, &kDelayDisp, 0, 0};

#define ROW UI_CTLROW
#define NODSP UI_NODSP

}  // namespace

// The 29 layout settings whose change redraws the preview pictures.
const DspInfo DspInfoPicPaperLayout[29] = {
    {0x8, 3},   {0x106, 3}, {0x109, 3}, {0x126, 3},  {0x7, 3},   {0x12, 3},  {0x184, 3}, {0x1C5, 3},
    {0x10, 3},  {0x10E, 3}, {0x521, 3}, {0x127, 3},  {0x108, 3}, {0x141, 3}, {0x128, 3}, {0x505, 3},
    {0x129, 3}, {0x142, 3}, {0x1BE, 3}, {0x140, 3},  {0x155, 3}, {0x156, 3}, {0x157, 3}, {0x147, 3},
    {0x148, 3}, {0x1B5, 3}, {0x1B9, 3}, {0x1422, 3}, {0x1BD, 3}};

const WORD uiZoomPaperId[UI_ZOOM_PAPERS] = {8, 11, 9, 12, 13};
const WORD uiZoomFixedTbl[UI_ZOOM_PAPERS][UI_ZOOM_PAPERS] = {{100, 50, 70, 86, 61},
                                                             {200, 100, 141, 173, 122},
                                                             {141, 70, 100, 122, 86},
                                                             {115, 58, 81, 100, 70},
                                                             {163, 81, 115, 141, 100}};

const ControlTbl UiIdTblPaper[] = {
    ROW(UI_ID_NONE, NODSP, 0, uiPap_FreeToolInfo, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(kZoomCheck, kDspZoomGiven, UI_CTL_CHECKBOX, nullptr, nullptr, 1184, 9110, nullptr),
    ROW(kZoomEdit, kDspZoom, UI_CTL_EDIT, uiEditZoom, kZoomEditTbl, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1177, kDspZoom, UI_CTL_STATICTEXT, uiZoomTxt, &kConstText, UI_ID_NONE, 9111, nullptr),
    ROW(1185, kDspZoom, UI_CTL_STATICTEXT, nullptr, &kConstText, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1011, kDspCopies, UI_CTL_EDIT, uiDspEditCopies, kCopiesEditTbl, 1327, 9112, nullptr),
    ROW(1029, kDspCopies, UI_CTL_SPIN, nullptr, &kSpin, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1006, kDspPaper, UI_CTL_COMBOBOX, uiPaperOutput, &LbCbNormalBitmap, 1174, 9113, nullptr),
    ROW(1008, kDspOutput, UI_CTL_COMBOBOX, uiPaperOutput, &LbCbNormalBitmap, 1175, 9114, nullptr),
    ROW(1009, kDspOrientation, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1178, 9117, nullptr),
    ROW(1012, kDspDuplex, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1179, 9118, nullptr),
    ROW(1018, kDspStaple, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1284, 9104, nullptr),
    ROW(1003, kDspMixStaple, UI_CTL_BUTTON, uiOutMixStaple, &kMixStapleBtn, 1003, 9106, &kKeepEnabled),
    ROW(1019, kDspPunch, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1285, 9105, nullptr),
    ROW(1763, kDspHoles, UI_CTL_RADIO, nullptr, &kHoles, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1765, kDspHoles, UI_CTL_RADIO, nullptr, &kHoles, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1764, kDspHoles, UI_CTL_RADIO, nullptr, &kHoles, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1031, kDspCollate, UI_CTL_CHECKBOX, nullptr, nullptr, 1031, 9103, nullptr),
    ROW(1214, kDspBin, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1191, 9101, nullptr),
    ROW(1015, kDspOffset, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1181, 9102, nullptr),
    ROW(1535, kDspMono, UI_CTL_CHECKBOX, nullptr, nullptr, 1535, 9119, nullptr),
    ROW(1187, NODSP, UI_CTL_DUMMY, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled),
    ROW(1186, NODSP, UI_CTL_DUMMY, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled),
    ROW(1697, NODSP, UI_CTL_DUMMY, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled),
    ROW(UI_ID_NONE, DspInfoPicPaperLayout, 0, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1615, kDspColour, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1616, 9121, nullptr),
    ROW(1013, NODSP, UI_CTL_COMBOBOX, uiPapUserSelComb, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1355, NODSP, UI_CTL_BUTTON, uiPapUadButton, &kUserAddBtn, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1356, NODSP, UI_CTL_BUTTON, uiPapUedButton, &kUserEditBtn, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled),
    ROW(1105, NODSP, UI_CTL_DUMMY, uiBitmap, &kPaperPicture, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1761, NODSP, UI_CTL_DUMMY, uiBitmap, &kArrowPicture, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1762, NODSP, UI_CTL_DUMMY, uiBitmap, &kOutPicture, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1699, kDspPrintType, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1698, 9123, nullptr),
    ROW(3831, kDspWeb, UI_CTL_BUTTON, uiEWSBtn, &kNoButton, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled),
    ROW(kPrintTypeButton, kDspPrintTypeBtn, UI_CTL_BUTTON, uiPrintTypeBtn, UiIdTblPrintTypeBtn, 3833, 9125,
        &kByHandler),
    ROW(1007, kDspFold, UI_CTL_BUTTON, nullptr, &kFoldBtn, 1007, 9107, nullptr),
    ROW(3836, NODSP, UI_CTL_DUMMY, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
};

const ControlTbl UiIdTblPrintTypeBtn[] = {
    ROW(kPrintTypeButton, kDspPrintTypeBtn, UI_CTL_BUTTON, nullptr, &kNoButton, 3833, 9109, &kKeepEnabled),
    ROW(kPrintTypeButton, kDspPrintTypeBtn, UI_CTL_BUTTON, nullptr, &kSecureBtn, 3833, 9109, &kKeepEnabled),
    ROW(kPrintTypeButton, kDspPrintTypeBtn, UI_CTL_BUTTON, nullptr, &kSampleBtn, 3833, 9109, &kKeepEnabled),
    ROW(kPrintTypeButton, kDspPrintTypeBtn, UI_CTL_BUTTON, nullptr, &kBoxBtn, 3833, 9109, &kKeepEnabled),
    ROW(kPrintTypeButton, kDspPrintTypeBtn, UI_CTL_BUTTON, nullptr, &kDelayBtn, 3833, 9109, &kKeepEnabled),
};

#undef ROW
#undef NODSP

namespace {

bool isSetActive(UINT message, LPARAM lParam) { return uiIsNotify(message, lParam, (UINT)PSN_SETACTIVE); }

bool readValue(LPVOID devmode, LPVOID printerData, WORD id, DWORD_PTR* value, WORD* type = nullptr) {
  WORD t = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (!devmode || ddm_GetValue(id, devmode, printerData, &t, &size, &v) != 0) return false;
  *value = v;
  if (type) *type = t;
  return true;
}
bool readValue(const MsgInfo* msg, WORD id, DWORD_PTR* value, WORD* type = nullptr) {
  return msg && readValue(msg->pDevmode, msg->pPrinterData, id, value, type);
}
bool writeValue(const MsgInfo* msg, WORD id, DWORD value) {
  WORD t = 0;
  DWORD size = 0;
  DWORD_PTR old = 0;
  if (!msg || !msg->pDevmode || ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &t, &size, &old) != 0)
    return false;
  return ddm_SetValue(id, msg->pDevmode, msg->pPrinterData, t, size, &value) == 0;
}

UserSelWorkArea* workArea(const MsgInfo* msg) {
  return static_cast<UserSelWorkArea*>(uiGetUserSelWorkAreabyHDlg(uiGetDlgHWnd(msg)));
}

}  // namespace

// ---- Page and shared slot handlers ---------------------------------------------------

INT_PTR CALLBACK uiDlgPaper(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, UI_WND_ROOT, &handler, &slot)) return 0;
  uiMsg_ReplaceMsgFnc(uiPapInitDialog, 1, &handler, slot);
  uiMsg_ReplaceMsgFnc(uiOutSetActive, 2, &handler, slot);
  return uiMsg_CallMsgFnc(window, message, wParam, lParam, 0, UI_WND_ROOT, handler);
}

INT uiPapInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, UiDspPrpInfo* info) {
  if (message != WM_INITDIALOG) return 1;
  const INT result = uiMsg_InitDialogRoot(window, message, wParam, lParam, dlgNo, info);
  if (uiCreateToolTip(window)) uiAddtooltoToolTip(window);
  return result;
}

INT uiOutSetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, UiDspPrpInfo* info) {
  if (!isSetActive(message, lParam)) return 1;
  if (info && info->pMsgInfo) uiSettooltoToolTip(info->pMsgInfo, window);
  return uiMsg_SetActive(window, message, wParam, lParam, dlgNo, info);
}

INT uiPap_FreeToolInfo(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }

// ---- Paper lists -------------------------------------------------------------------------

INT uiPaperOutput(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  LPVOID param) {
  if (isSetActive(message, lParam)) {
    HWND dialog = uiGetDlgHWnd(msg);
    HINSTANCE resource = uiGetDlgHInst(dialog);
    CdddHandle* cddd = uiGetFileInfo(msg);
    if (!dialog || !resource || !cddd || uiGetDlgNo(msg) < 0 || !row || !row->pDspInfo) return 0;
    const WORD id = row->pDspInfo[0].wDdmId;
    ChainList* list = uiData_GetTabSelInfo(dialog);
    // The selection list is rebuilt as often as it has holders, so that
    // papers added or changed meanwhile (user-defined papers) appear.
    int holders = 0;
    while (uiComChainListSearch(list, id, CHAINLIST_ANY_KEY2) && holders < 64) {
      if (!uiTabFreeSelInfoByAppointDdmId(dialog, id)) break;
      ++holders;
    }
    for (int i = 0; i < holders; ++i) {
      cdmSelectInfo* info = nullptr;
      if (uiTabSelInfoMakeTbl(dialog, resource, cddd, id, 0, nullptr, &info) < 0) return 0;
    }
    if (!uiGetNowDmData(dialog, row)) return 0;
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

// ---- Copies -------------------------------------------------------------------------------

DWORD uiCopiesLimitChars(LONG maximum) {
  DWORD digits = 1;
  for (LONG v = maximum < 0 ? -maximum : maximum; v >= 10; v /= 10) ++digits;
  return digits;
}

INT uiDspEditCopies(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                    LPVOID param) {
  // The row's parameter is shared by every sheet of the process: the limit
  // goes into a copy made for this message.
  auto* table = static_cast<EditInfo**>(param);
  if (!table || !table[0]) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  EditInfo copy = *table[0];
  EditInfo* copyTable[] = {&copy};
  LONG minimum = 0, maximum = 0;
  if (uiGetMinMax(msg, row, &minimum, &maximum) && maximum > 0) copy.dwMaxChars = uiCopiesLimitChars(maximum);
  return uiCallCommonFunc(msg, message, wParam, lParam, row, copyTable);
}

// ---- Zoom ---------------------------------------------------------------------------------

INT uiGetUserDefPaperSize(LPVOID devmode, LPVOID printerData, WORD paper, WORD* width, WORD* length) {
  if (!width || !length) return 0;
  WORD widthId = 0, lengthId = 0;
  if (!cdmSearchDefineId(&paper, DDMT_WORD, &widthId, &lengthId, nullptr, nullptr)) return 0;
  DWORD_PTR w = 0, l = 0;
  WORD t = 0;
  DWORD size = 0;
  if (ddm_GetValue(widthId, devmode, printerData, &t, &size, &w) != 0 ||
      ddm_GetValue(lengthId, devmode, printerData, &t, &size, &l) != 0)
    return 0;
  *width = (WORD)w;
  *length = (WORD)l;
  return 1;
}

INT uiEditZoomGetImageableArea(CdddHandle* cddd, LPVOID devmode, LPVOID printerData, WORD paper, WORD* width,
                               WORD* length) {
  if (!cddd || !cddd->pPrimary || !width || !length) return 0;
  void* record = nullptr;
  if (ddd_GetDataByIDX(TRUE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_PAPER, paper, 0, &record) !=
      DDD_SUCCESS)
    return 0;
  INT ok = 0;
  LONG w = 0, l = 0;
  if (qmLib_IsUsrDefPaper(paper)) {
    WORD userWidth = 0, userLength = 0;
    DddPOINT *first = nullptr, *second = nullptr;
    DddPOINT* upper = ddd_GetImageableSizeUpper(record);
    if (upper && uiGetUserDefPaperSize(devmode, printerData, paper, &userWidth, &userLength) &&
        ddd_GetMarginDefault(record, &first, &second) == DDD_SUCCESS && first && second) {
      w = (LONG)userWidth - first->x - second->x;
      l = (LONG)userLength - first->y - second->y;
      if (w > upper->x) w = upper->x;
      if (l > upper->y) l = upper->y;
      ok = 1;
    }
  } else if (DddPOINT* lower = ddd_GetImageableSizeLower(record)) {
    w = lower->x;
    l = lower->y;
    ok = 1;
  }
  ddd_Free(&record, DDD_KIND_OWN);
  // Margins not smaller than the paper leave nothing to print on.
  if (!ok || w <= 0 || l <= 0) return 0;
  *width = (WORD)w;
  *length = (WORD)l;
  return 1;
}

WORD uiEditZoomGetScaleValue(CdddHandle* cddd, LPVOID devmode, LPVOID printerData, WORD paper, WORD output) {
  if (output == UI_OUTPUT_SAME_AS_PAPER) return 100;
  INT from = -1, to = -1;
  for (INT i = 0; i < UI_ZOOM_PAPERS; ++i) {
    if (uiZoomPaperId[i] == paper) from = i;
    if (uiZoomPaperId[i] == output) to = i;
  }
  if (from >= 0 && to >= 0) return uiZoomFixedTbl[from][to];
  WORD pw = 0, pl = 0, ow = 0, ol = 0;
  if (!uiEditZoomGetImageableArea(cddd, devmode, printerData, paper, &pw, &pl) ||
      !uiEditZoomGetImageableArea(cddd, devmode, printerData, output, &ow, &ol))
    return 0;
  const DWORD byWidth = (DWORD)ow * 100 / pw, byLength = (DWORD)ol * 100 / pl;
  const DWORD ratio = byWidth < byLength ? byWidth : byLength;
  return (WORD)(ratio > 0xFFFF ? 0xFFFF : ratio);
}

INT uiEditZoomSetScale(MsgInfo* msg, UINT message, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  DmData* data = row ? uiGetNowDmData(dialog, row) : nullptr;
  if (!data || !uiGetNowSelInfo(dialog, row) || !msg->pDevmode) return 0;
  DWORD_PTR given = 0;
  if (!readValue(msg, kZoomGiven, &given)) return 0;
  WORD action = 0;
  uiCheckFuncConst(dialog, row, &action);
  if (given) {
    if (message == UI_MSG_UPDATE && uiSearchChangedId(msg, kZoomGiven)) {
      SetFocus(GetDlgItem(dialog, row->iResId));
      DWORD_PTR hundred = 100;
      if (writeValue(msg, kZoom, 100)) cdmSetData(data->wType, &data->value, &hundred);
    }
    return 1;
  }
  if (action != 0 && action != 14) return 1;
  DWORD_PTR paper = 0, output = 0;
  if (!readValue(msg, kPaper, &paper) || !readValue(msg, kOutput, &output)) return 1;
  const WORD ratio = uiEditZoomGetScaleValue(uiGetFileInfo(msg), msg->pDevmode, msg->pPrinterData,
                                             (WORD)paper, (WORD)output);
  if (!ratio) return 1;
  DWORD_PTR value = ratio;
  WORD* changed = nullptr;
  uiSetRightData(msg, nullptr, data, nullptr, &value, &changed);
  if (changed) GlobalFree(changed);
  cdmSetData(data->wType, &data->value, &value);
  return 1;
}

namespace {
// The poster check of the zoom's value; it shows its own message. Leaving
// the page is not refused on its account.
void zoomPosterCheck(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* uiData = uiGetUiData(dialog);
  if (!uiData || uiData->dwZoomCheck || !row || !row->pDspInfo) return;
  const WORD id = row->pDspInfo[0].wDdmId;
  DWORD_PTR value = 0;
  WORD type = 0;
  if (!readValue(msg, id, &value, &type)) return;
  uiData->dwZoomCheck = 1;
  CnstSettings settings{uiGetFileInfo(msg), msg->pDevmode, msg->pPrinterData};
  DevmodeValue v{id, type, &value};
  cnst_HardCheckPOSTER(dialog, &settings, &v);
  uiData->dwZoomCheck = 0;
}
}  // namespace

INT uiEditZoom(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
               LPVOID param) {
  if (!row) return 0;
  HWND dialog = uiGetDlgHWnd(msg);
  HWND focus = GetFocus();
  const INT focusId = focus ? GetDlgCtrlID(focus) : UI_ID_NONE;
  if (isSetActive(message, lParam) || message == UI_MSG_UPDATE) {
    if (!uiGetNowSelInfo(dialog, row)) {
      // A model that offers no zoom: the edit would stay empty and refuse
      // every leave of the page, so the zoom can neither be given nor typed.
      EnableWindow(GetDlgItem(dialog, row->iResId), FALSE);
      EnableWindow(GetDlgItem(dialog, kZoomCheck), FALSE);
      return 0;
    }
    if (uiEditZoomSetScale(msg, message, row) != 1) return 0;
  } else if ((uiIsNotify(message, lParam, (UINT)PSN_KILLACTIVE) && focus &&
              focus == GetDlgItem(dialog, row->iResId)) ||
             (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS && (INT)LOWORD(wParam) > 0 &&
              (INT)LOWORD(wParam) != kZoomCheck)) {
    (void)focusId;
    zoomPosterCheck(msg, row);
  }
  return uiEdit(msg, message, wParam, lParam, row, param);
}

INT uiZoomTxt(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (!isSetActive(message, lParam) || !row || !row->pDspInfo) return result;
  HWND dialog = uiGetDlgHWnd(msg);
  const WORD id = row->pDspInfo[0].wDdmId;
  LONG maximum = 0, minimum = 0;
  if (!uiGetSelItemMaxMin(msg, id, &maximum, &minimum)) return result;
  WCHAR format[64] = {}, range[64] = {};
  if (!LoadStringW(uiGetDlgHInst(dialog), IDS_ZOOM_RANGE, format, 64)) return result;
  wsprintfW(range, format, (INT)minimum, (INT)maximum);
  range[63] = 0;
  WCHAR title[256] = {};
  if (uiDspCom_MakeDDDTitle(dialog, title, 256, id, row->iAccelStrId, IDS_TITLE_SUFFIX, range))
    SetDlgItemTextW(dialog, row->iResId, title);
  return result;
}

// ---- Print type ---------------------------------------------------------------------------

INT needSecurePrintPopup(MsgInfo* msg) {
  UiData* uiData = uiGetUiData(uiGetDlgHWnd(msg));
  if (!uiData || !msg->pDevmode) return 0;
  DWORD_PTR user = 0, type = 0;
  if (!readValue(msg, kUserId, &user) || !readValue(msg, kPrintType, &type)) return 0;
  const auto* text = reinterpret_cast<LPCWSTR>(user);
  if ((text && text[0]) || (type != 1 && type != 2)) return 0;
  CdddHandle* cddd = cddd_Open(uiData->hPrinter);
  if (!cddd) return 0;
  WORD flags = 0;
  const INT enforced = cddd->pPreConfig &&
                       PreConfig_GetPropertyFlg(kPrintTypeSetting, cddd->pPreConfig, &flags) && (flags & 0x2);
  cddd_Close(cddd);
  return enforced ? 1 : 0;
}

INT uiPrintTypeBtn(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                   LPVOID param) {
  // The parameter is the row table of the print types; the button handler
  // gets the row of the current print type (row 0 does nothing).
  const auto* rows = static_cast<const ControlTbl*>(param ? param : UiIdTblPrintTypeBtn);
  if (message == WM_COMMAND) {
    DWORD_PTR type = 0;
    if (readValue(msg, kPrintType, &type) && type < 5)
      return uiCallCommonFunc(msg, message, wParam, lParam, &rows[type], rows[type].lpParam);
    return uiCallCommonFunc(msg, message, wParam, lParam, row, rows[0].lpParam);
  }
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, rows[0].lpParam);
  HWND dialog = uiGetDlgHWnd(msg);
  const bool changed = message == UI_MSG_UPDATE && uiSearchChangedId(msg, kPrintType);
  // Only an activation by the sheet asks: the page shows its settings again
  // the same way after a child dialog closed (the notification then comes
  // from the page itself), and asking then would reopen a cancelled dialog
  // without end.
  const bool activated =
      isSetActive(message, lParam) && reinterpret_cast<const NMHDR*>(lParam)->hwndFrom != dialog;
  if ((changed || (activated && needSecurePrintPopup(msg))) &&
      uiCom_CheckCapability(uiGetUiData(dialog), kCapPrintTypePopup) && row)
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(row->iResId, BN_CLICKED),
                 (LPARAM)GetDlgItem(dialog, row->iResId));
  return result;
}

// ---- Favourites ---------------------------------------------------------------------------

namespace {

void freeEntries(UserSelWorkArea* area) {
  if (!area || !area->pList) return;
  while (area->pList->count) {
    auto* entry = static_cast<UserSelInfo*>(uiComChainListGetDataByIndex(area->pList, 0));
    if (entry) {
      if (entry->pComment) GlobalFree(entry->pComment);
      GlobalFree(entry);
    }
    uiComChainListDeleteByIndex(area->pList, 0);
  }
}

LPWSTR copyText(LPCWSTR text) {
  const size_t n = text ? std::char_traits<char16_t>::length(text) : 0;
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
  if (out && n) std::memcpy(out, text, n * sizeof(WCHAR));
  return out;
}

void setComment(UserSelWorkArea* area, LPCWSTR comment) {
  std::memset(area->szComment, 0, sizeof area->szComment);
  if (!comment) return;
  size_t n = std::char_traits<char16_t>::length(comment);
  if (n >= UI_USERSEL_COMMENT_CHARS) n = UI_USERSEL_COMMENT_CHARS - 1;
  std::memcpy(area->szComment, comment, n * sizeof(WCHAR));
}

UserSelInfo* entryAt(UserSelWorkArea* area, INT pos) {
  if (!area || pos < 0) return nullptr;
  return static_cast<UserSelInfo*>(uiComChainListGetDataByIndex(area->pList, (DWORD)pos));
}

}  // namespace

INT local_InitBaseSel(MsgInfo* msg, WORD* list) {
  UiData* uiData = uiGetUiData(uiGetDlgHWnd(msg));
  DWORD_PTR name = 0;
  if (!uiData || !readValue(msg, kDevName, &name)) return 0;
  BYTE selection = 0;
  if (!CreateCurrentUserBaseSel(uiData->hPrinter, uiData->hCddd, reinterpret_cast<LPCWSTR>(name), list,
                                &selection))
    return 0;
  return writeValue(msg, kFavourite, selection) ? 1 : 0;
}

INT local_InitFavoriteSelInfo(MsgInfo* msg, const WORD* list) {
  UiData* uiData = uiGetUiData(uiGetDlgHWnd(msg));
  UserSelWorkArea* area = workArea(msg);
  if (!uiData || !area || !list) return 0;
  if (!area->pList) area->pList = uiComChainListCreate();
  if (!area->pList) return 0;
  freeEntries(area);
  for (INT i = 0; i < USERSEL_MAX_SLOTS && list[i]; ++i) {
    WCHAR name[USERSEL_NAME_CCH] = {}, comment[USERSEL_COMMENT_CCH] = {};
    DWORD flag = 0;
    if (!LoadCurrentUserUserSel(uiData->hPrinter, msg->pDevmode, msg->pPrinterData, list[i], nullptr, name,
                                comment, &flag))
      continue;
    auto* entry = static_cast<UserSelInfo*>(GlobalAlloc(GPTR, sizeof(UserSelInfo)));
    if (!entry) return 0;
    std::memcpy(entry->szName, name, sizeof name);
    entry->pComment = copyText(comment);
    entry->dwFlag = flag;
    entry->wSlot = list[i];
    // Pushed at the head: index n is the n-th favourite of the slot list.
    if (!entry->pComment || !uiComChainListAdd(area->pList, list[i], 0, entry)) {
      if (entry->pComment) GlobalFree(entry->pComment);
      GlobalFree(entry);
      return 0;
    }
  }
  return 1;
}

INT local_uiPapUserSelCombInitDialog(MsgInfo* msg, const ControlTbl*) {
  UiData* uiData = uiGetUiData(uiGetDlgHWnd(msg));
  UserSelWorkArea* area = workArea(msg);
  if (!uiData || !area) return 0;
  WORD list[USERSEL_MAX_SLOTS] = {};
  if (!LoadCurrentUserUserInfo(uiData->hPrinter, list) || !list[0]) {
    std::memset(list, 0, sizeof list);
    if (!local_InitBaseSel(msg, list)) return 0;
  }
  area->dwModified = 0;
  // The device data's favourite list: its first item, which stands for the
  // settings in use and makes no built-in favourite, gives the icon of the
  // user's own favourites.
  WORD method = 0, err = 0;
  DWORD items = 0;
  void* option = nullptr;
  area->iUserIcon = 0;
  if (cdddGetSelectItemInfo(uiData->hCddd, kDeviceFavourites, &method, &items, nullptr, &option, &err)) {
    area->iUserIcon = items > 0 ? 1 : 0;
    cdddSelectItemInfoFree(option);
  }
  return local_InitFavoriteSelInfo(msg, list);
}

INT local_setToolTipUserSelComb(MsgInfo* msg, const ControlTbl* row) {
  UserSelWorkArea* area = workArea(msg);
  HWND dialog = uiGetDlgHWnd(msg);
  if (!area || !row) return 0;
  if (area->hToolTip) return 1;
  HWND combo = GetDlgItem(dialog, row->iResId);
  HWND tip = uiTltp_InitToolTip(dialog, 256);
  if (!tip || !combo) return 0;
  area->hToolTip = tip;
  return uiTltp_AddTool(dialog, tip, (UINT_PTR)combo, TTF_IDISHWND | TTF_SUBCLASS, area->szComment);
}

INT local_updateToolTipText(MsgInfo* msg, const ControlTbl* row) {
  UserSelWorkArea* area = workArea(msg);
  HWND dialog = uiGetDlgHWnd(msg);
  if (!area || !row || !area->hToolTip) return 0;
  HWND combo = GetDlgItem(dialog, row->iResId);
  return uiTltp_UpdateText(dialog, area->hToolTip, (UINT_PTR)combo, TTF_IDISHWND | TTF_SUBCLASS,
                           area->szComment);
}

INT local_uiPapUserSelCombDefault(MsgInfo* msg, const ControlTbl* row, DWORD modified) {
  UserSelWorkArea* area = workArea(msg);
  if (!area || !area->pList || !row) return 0;
  for (DWORD i = 0; i < area->pList->count; ++i) {
    UserSelInfo* entry = entryAt(area, (INT)i);
    if (!entry || entry->wSlot != 1) continue;
    SendDlgItemMessageW(uiGetDlgHWnd(msg), row->iResId, CB_SETCURSEL, i, 0);
    writeValue(msg, kFavourite, i);
    area->dwModified = modified;
    setComment(area, entry->pComment);
    local_updateToolTipText(msg, row);
    return 1;
  }
  return 0;
}

INT local_uiPapUserSelCombSetActive(MsgInfo* msg, UINT message, const ControlTbl* row) {
  UiData* uiData = uiGetUiData(uiGetDlgHWnd(msg));
  UserSelWorkArea* area = workArea(msg);
  HWND dialog = uiGetDlgHWnd(msg);
  if (!uiData || !area || !area->pList || !row) return 0;
  HWND combo = GetDlgItem(dialog, row->iResId);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const ControlTbl* origin = uiGetUpDateIdTblPtr(msg);
  bool selectDefault = false;
  if (message == UI_MSG_UPDATE && origin) {
    if (origin->iResId == kDefaultButton) {
      if (uiMsgInf_GetCtrRet(msg) == 1) selectDefault = true;
    } else if (origin->iResId != row->iResId) {
      area->dwModified = 1;
    }
  }
  DWORD_PTR selection = 0;
  if (!readValue(msg, kFavourite, &selection)) return 0;
  const DWORD count = area->pList->count;
  // Walk the list newest first, inserting at 0: position n shows entry n.
  ChainListNode* cursor = nullptr;
  for (void* data = uiComChainListSeqSearchStart(area->pList, &cursor); data;
       data = uiComChainListSeqSearchNext(cursor, &cursor)) {
    const INT at =
        (INT)SendMessageW(combo, CB_INSERTSTRING, 0, (LPARAM) static_cast<UserSelInfo*>(data)->szName);
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, at, (LPARAM)data);
    if (!cursor) break;
  }
  if (selectDefault || selection >= count) {
    local_uiPapUserSelCombDefault(msg, row, selectDefault ? 0 : area->dwModified);
    readValue(msg, kFavourite, &selection);
  }
  UserSelInfo* entry = entryAt(area, (INT)selection);
  if (!area->dwModified && entry) {
    std::string buffer(USERSEL_DEVMODE_SIZE, '\0');
    if (LoadCurrentUserUserSel(uiData->hPrinter, msg->pDevmode, msg->pPrinterData, entry->wSlot,
                               buffer.data(), nullptr, nullptr, nullptr) &&
        !ddm_CompFavoriteDevmode(buffer.data(), msg->pDevmode, msg->pPrinterData))
      area->dwModified = 1;
  }
  SendMessageW(combo, CB_SETCURSEL, selection, 0);
  if (entry) setComment(area, entry->pComment);
  local_updateToolTipText(msg, row);
  return 1;
}

namespace {

// Copies the favourite's paper margins to the margin store of the sheet's
// kind: 1, or 0 when a copy failed.
INT copyFavouriteMargins(MsgInfo* msg, UiData* uiData, WORD slot) {
  if (GetCurrentUserUserSelPpMgnNum(uiData->hPrinter, slot) == 0) return 1;
  DWORD_PTR orientation = 0;
  if (!readValue(msg, kOrientation, &orientation)) return 0;
  LPWSTR base = nullptr;
  if (!uiData->hCddd || !uiData->hCddd->pPrimary ||
      ddd_GetRegistry(uiData->hCddd->pPrimary, 0, &base) != DDD_SUCCESS)
    return 0;
  HKEY key = nullptr;
  if (!OpenCurrentUserUserSelPpMgn(uiData->hPrinter, &key, slot)) {
    GlobalFree(base);
    return 0;
  }
  const bool shell = GetDocuPropTypeWin2K(uiGetDlgHWnd(msg)) == 2;
  PpMgnDefaultSetting* set = shell ? PpMgn_DefaultSetting_Init(uiData->hPrinter) : nullptr;
  INT ok = !shell || set ? 1 : 0;
  for (DWORD i = 0; ok; ++i) {
    WCHAR name[USERSEL_MARGIN_NAME_CCH] = {};
    LONG margin[4] = {};
    if (!GetCurrentUserUserSelPpMgnbyIndex(uiData->hPrinter, key, i, (WORD)orientation, name, margin)) break;
    char narrow[USERSEL_MARGIN_NAME_CCH] = {};
    for (int c = 0; c < USERSEL_MARGIN_NAME_CCH - 1 && name[c]; ++c) narrow[c] = (char)name[c];
    DWORD paper = 0;
    if (!uiComAtoDW(narrow, &paper)) break;
    const SHORT rc =
        shell
            ? PpMgn_DefaultSetting_SetUiMargin(uiData->hPrinter, (WORD)paper, margin, set, (WORD)orientation)
            : PpMgn_SetUiMargin(uiData->hPrinter, (WORD)paper, margin, base, (WORD)orientation);
    if (rc != PPMGN_OK) ok = 0;
  }
  RegCloseKey(key);
  GlobalFree(base);
  if (set) {
    if (ok && PpMgn_DefaultSetting_Save(uiData->hPrinter, set) != PPMGN_OK) ok = 0;
    PpMgn_DefaultSetting_End(set);
  }
  // The NT 4.0 build has no setting 463: the user's margins always come
  // first there.
  if (ok && !uiBuildIsNT4()) writeValue(msg, kUserFirst, shell ? 0 : 1);
  return ok;
}

}  // namespace

INT local_uiPapUserSelComSelChange(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* uiData = uiGetUiData(dialog);
  UserSelWorkArea* area = workArea(msg);
  if (!uiData || !area || !row || !msg->pDevmode) return 0;
  const INT pos = (INT)SendDlgItemMessageW(dialog, row->iResId, CB_GETCURSEL, 0, 0);
  UserSelInfo* entry = entryAt(area, pos);
  if (!entry) return 0;
  area->dwModified = 0;
  std::string buffer(USERSEL_DEVMODE_SIZE, '\0');
  WCHAR name[USERSEL_NAME_CCH] = {}, comment[USERSEL_COMMENT_CCH] = {};
  DWORD flag = 0;
  if (!LoadCurrentUserUserSel(uiData->hPrinter, msg->pDevmode, msg->pPrinterData, entry->wSlot, buffer.data(),
                              name, comment, &flag))
    return 0;
  // The device name stays the printer's.
  DWORD_PTR devName = 0;
  WORD type = 0;
  WORD t = 0;
  DWORD size = 0;
  if (readValue(msg, kDevName, &devName, &type)) {
    const auto* text = reinterpret_cast<LPCWSTR>(devName);
    std::u16string keep = text ? text : u"";
    LPCWSTR p = keep.c_str();
    ddm_GetValue(kDevName, buffer.data(), msg->pPrinterData, &t, &size, &devName);
    ddm_SetValue(kDevName, buffer.data(), msg->pPrinterData, type, (DWORD)(keep.size() + 1) * 2, &p);
  }
  std::memcpy(msg->pDevmode, buffer.data(), USERSEL_DEVMODE_SIZE);
  if (!copyFavouriteMargins(msg, uiData, entry->wSlot)) return 0;

  UiAllConstCheck* check = nullptr;
  if (!uiComAllConstCheckCreate(uiGetDlgHInst(dialog), uiData->hPrinter, uiData->hCddd, msg->pDevmode,
                                msg->pPrinterData, TRUE, 1, TRUE, IDS_ALLCONST_MESSAGE, nullptr, dialog,
                                &check))
    return 0;
  INT status = 0;
  if (LPCWSTR message = uiComAllConstCheckStrGet(check, 0, &status)) {
    WCHAR heading[256] = {};
    LoadStringW(uiGetDlgHInst(dialog), IDS_FAV_HEADING, heading, 256);
    LPWSTR text = nullptr;
    const bool user = flag == 1;
    const INT made = user ? uiMakeMsg(nullptr, &text, 1024, IDS_FAV_USER_FIXED, heading, name, message, name)
                          : uiMakeMsg(nullptr, &text, 1024, IDS_FAV_BASE_FIXED, heading, name, message);
    if (!made || !text) {
      uiComAllConstCheckDestroy(&check);
      return 0;
    }
    if (user) {
      const INT answer =
          uiMsgWindow(dialog, IDS_CAPTION, nullptr, MB_OKCANCEL | MB_ICONINFORMATION, UIMSG_USE_TEXT, text);
      if (answer == IDOK)
        SaveCurrentUserUserSel(uiData->hPrinter, entry->wSlot, msg->pDevmode, nullptr, nullptr, nullptr);
      else
        area->dwModified = 1;
    } else {
      uiMsgWindow(dialog, IDS_CAPTION, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text);
      area->dwModified = 1;
    }
    GlobalFree(text);
  }
  uiComAllConstCheckDestroy(&check);
  writeValue(msg, kFavourite, (DWORD)pos);
  uiStampCheck(dialog);
  setComment(area, comment);
  local_updateToolTipText(msg, row);
  if (msg->pChangedId) GlobalFree(msg->pChangedId);
  msg->pChangedId = nullptr;
  uiSetUpDateMsgInfo(msg, 1, nullptr, row);
  uiUpdateDisplay(msg, nullptr);
  return 1;
}

INT local_uiUserSelCombOwnerDraw(MsgInfo* msg, const ControlTbl* row, DRAWITEMSTRUCT* draw) {
  UserSelWorkArea* area = workArea(msg);
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* uiData = uiGetUiData(dialog);
  if (!area || !uiData || !row || !draw || (INT)draw->itemID < 0 ||
      !(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
    return 0;
  auto* entry = reinterpret_cast<UserSelInfo*>(draw->itemData);
  if (!entry) entry = entryAt(area, (INT)draw->itemID);
  if (!entry) return 0;
  std::u16string text;
  if ((draw->itemState & ODS_COMBOBOXEDIT) && area->dwModified) {
    WCHAR prefix[256] = {};
    LoadStringW(uiGetDlgHInst(dialog), IDS_FAV_MODIFIED, prefix, 256);
    text = prefix;
  }
  text += entry->szName;
  // At most 32 bytes in the ANSI code page.
  size_t bytes = 0, keep = 0;
  for (; keep < text.size(); ++keep) {
    const size_t b = text[keep] < 0x80 ? 1 : 2;
    if (bytes + b > 32) break;
    bytes += b;
  }
  text.resize(keep);
  return local_DrawFavoriteLine(draw->hDC, draw->rcItem, draw->itemState, text.c_str(), uiGetDlgHInst(dialog),
                                uiData->hCddd, local_FavoriteIconItem(area, entry->dwFlag, entry->wSlot), 1);
}

INT uiPapUserSelComb(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID) {
  UiData* uiData = uiGetUiData(uiGetDlgHWnd(msg));
  UserSelWorkArea* area = workArea(msg);
  if (!uiData || !area || !row) return 0;
  enum { kIgnore = 0, kDropped = 1, kCancelled = 2 };
  if (message == WM_INITDIALOG) return local_uiPapUserSelCombInitDialog(msg, row);
  if (isSetActive(message, lParam)) {
    local_setToolTipUserSelComb(msg, row);
    area->dwTrack[kIgnore] = area->dwTrack[kDropped] = area->dwTrack[kCancelled] = 0;
    return local_uiPapUserSelCombSetActive(msg, UI_MSG_UPDATE, row) ? 0 : 0;
  }
  if (message == UI_MSG_UPDATE) {
    local_uiPapUserSelCombSetActive(msg, message, row);
    return 1;
  }
  if (message == WM_DRAWITEM)
    return local_uiUserSelCombOwnerDraw(msg, row, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
  if (message == WM_MEASUREITEM) {
    if (auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))
      measure->itemHeight = UI_LBCB_ITEM_HEIGHT;
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
      area->dwTrack[kDropped] = 1;
      area->dwTrack[kCancelled] = area->dwTrack[kIgnore] = 0;
      return 0;
    case CBN_SELENDCANCEL:
      area->dwTrack[kCancelled] = 1;
      return 0;
    case CBN_CLOSEUP:
      if (area->dwTrack[kDropped] && area->dwTrack[kCancelled]) area->dwTrack[kIgnore] = 1;
      area->dwTrack[kDropped] = area->dwTrack[kCancelled] = 0;
      return 0;
    case CBN_SELCHANGE: {
      const bool ignore = area->dwTrack[kIgnore] != 0;
      area->dwTrack[kIgnore] = 0;
      if (ignore) {
        // Back to the favourite that stays selected.
        DWORD_PTR selection = 0;
        if (readValue(msg, kFavourite, &selection))
          SendDlgItemMessageW(uiGetDlgHWnd(msg), row->iResId, CB_SETCURSEL, selection, 0);
        return 0;
      }
      return local_uiPapUserSelComSelChange(msg, row);
    }
    default:
      return 0;
  }
}

INT uiPapUadButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                   LPVOID param) {
  if (message != WM_COMMAND) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  UserSelWorkArea* area = workArea(msg);
  if (!uiGetUiData(uiGetDlgHWnd(msg)) || !area) return 0;
  DWORD_PTR selection = 0;
  if (!readValue(msg, kFavourite, &selection)) return 0;
  UserSelInfo* entry = entryAt(area, (INT)selection);
  if (!entry) return 0;
  std::memset(area->szName, 0, sizeof area->szName);
  if (entry->dwFlag == 1) {
    size_t n = std::char_traits<char16_t>::length(entry->szName);
    if (n >= UI_USERSEL_NAME_CHARS) n = UI_USERSEL_NAME_CHARS - 1;
    std::memcpy(area->szName, entry->szName, n * sizeof(WCHAR));
  }
  setComment(area, entry->pComment);
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

INT uiPapUedButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                   LPVOID param) {
  if (message != WM_COMMAND) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  UserSelWorkArea* area = workArea(msg);
  HWND dialog = uiGetDlgHWnd(msg);
  if (!area) return 0;
  const INT pos = (INT)SendDlgItemMessageW(dialog, 1013, CB_GETCURSEL, 0, 0);
  if (pos < 0) return 0;
  area->pDevmode = GlobalAlloc(GPTR, USERSEL_DEVMODE_SIZE);
  if (!area->pDevmode) return 0;
  area->iListPos = area->dwModified ? 0 : pos;
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  GlobalFree(area->pDevmode);
  area->pDevmode = nullptr;
  return result;
}
