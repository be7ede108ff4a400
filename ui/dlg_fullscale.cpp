/*
 * Runs the page on which the user sets four margins per paper size. Initialisation builds one
 * ImageableAreaInfo in the sheet's UiData, holding the limits, default and device margins and a
 * working entry per listed paper. Activation and updates copy the shown paper's margins into four
 * settings that the edits and spins display, and accepted input returns from the settings to the
 * working entry. Applying stores the working entries before the common apply code runs, because
 * the record is freed on that notification. Arrays indexed by side run left, top, right, bottom;
 * the store uses another order.
 */
#include "dlg_fullscale.h"

#include <cstring>
#include <string>

#include "cddd/cddd.h"
#include "constraint/cnst_msg.h"
#include "core/holders.h"
#include "ctl_button.h"
#include "ctl_edit.h"
#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "ddd/ddd.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "selitem/selitem.h"
#include "settings/ddm_layout.h"
#include "startup/startup.h"
#include "ui_cnst_ia.h"
#include "ui_docprop.h"
#include "ui_dspcom.h"
#include "ui_engine.h"
#include "ui_sheet.h"
#include "ui_text.h"
#include "ui_update.h"

namespace {

// kPaperSize is the document's paper and kShownPaper the one picked in this page's list; they can
// differ. kLeft to kBottom hold the margins of the shown paper alone, so they must be refilled
// whenever that paper changes.
constexpr WORD kOrientation = 7, kPaperSize = 8, kPrintArea = 0x17F, kUseMargins = 0x183, kUserFirst = 0x1CF,
               kShownPaper = 0x720, kLeft = 0x721, kRight = 0x722, kTop = 0x723, kBottom = 0x724;
// Setting of each side, in side order.
constexpr WORD kSideSetting[4] = {kLeft, kTop, kRight, kBottom};
// Side pictures {portrait, landscape} of the icon controls, in side order.
constexpr INT kSideIconIds[4] = {1661, 1662, 1663, 1664};
// Indexed by side, then by orientation - 1.
constexpr INT kSideIcons[4][2] = {{876, 900}, {882, 881}, {884, 883}, {880, 879}};
// Unit labels beside the edits.
constexpr INT kUnitLabels[] = {1668, 1678, 1683, 1688, 0};

#define DSP(name, id) const DspInfo name[] = {{id, 3}};
// An edit and the spin beside it name the same array, and sideOfRow reads the setting id from its
// first element.
DSP(kDspUse, kUseMargins)
DSP(kDspPaper, kShownPaper)
DSP(kDspLeft, kLeft)
DSP(kDspRight, kRight)
DSP(kDspTop, kTop)
DSP(kDspBottom, kBottom)
#undef DSP

// The edits share one parameter: the display unit rewrites its places.
EditNum gMarginNum{1, 0};
// This object is shared and writable: uiEdit_ChangeMMorInch adjusts the decimal places behind
// pEditNum to the current unit. Code that wants a conversion without that side effect must work on
// copies, as shownText does.
EditInfo gMarginEdit{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED | UI_EDIT_DECIMAL | UI_EDIT_MMINCH, 4, nullptr,
                     &gMarginNum, UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
EditInfo* gMarginTbl[] = {&gMarginEdit};
const SpinTbl kSpin{0, 0};
const StaticTextParam kConstText{UI_STATIC_CONSTONLY, 0};
const INT kUnitIds[] = {1674, 1690};
const RadioTbl kUnitGroup{2, kUnitIds};
const LbCbParam kPaperList{UI_LBCB_MODE_NORMAL, 0, 0, UI_LBCB_NOSELFREFILL, nullptr, {nullptr}};

#define ROW(id, dsp, type, fn, param, title, accel) UI_CTLROW(id, dsp, type, fn, param, title, accel, nullptr)
#define NODSP UI_NODSP
constexpr INT N = UI_ID_NONE;

bool activation(UINT message, LPARAM lParam) {
  return message == WM_NOTIFY && lParam &&
         reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)PSN_SETACTIVE;
}
// Returns 0 for anything but a notification. The PSN_ codes are all nonzero, so callers can
// compare the result without testing the message first.
UINT notifyCode(UINT message, LPARAM lParam) {
  return message == WM_NOTIFY && lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
}

// On failure *value keeps what the caller put there, so callers either test the result or rely on
// their initial value.
bool readNumber(const MsgInfo* msg, WORD id, LONG* value) {
  DWORD_PTR v = 0;
  if (!uiMsg_ReadValue(msg, id, &v)) return false;
  *value = (LONG)(DWORD)v;
  return true;
}

// Null before the record is built, after a failed initialisation and once the page has been
// applied or reset, so callers must test the result.
ImageableAreaInfo* recordOf(const MsgInfo* msg) {
  UiData* uiData = msg ? uiGetUiData(msg->hWnd) : nullptr;
  return uiData ? uiData->pImageableAreaInfo : nullptr;
}

// The working entry of the paper the list shows, or null.
PaperMargin* shownWork(const MsgInfo* msg, ImageableAreaInfo* info) {
  LONG paper = 0;
  if (!info || !readNumber(msg, kShownPaper, &paper)) return nullptr;
  // The pointer goes into the record's own array: writing through it changes what Apply will
  // store, and it dies with the record.
  for (WORD i = 0; i < info->wWorkCount; ++i)
    if (info->pWorkMargin[i].wPaperID == (WORD)paper) return &info->pWorkMargin[i];
  return nullptr;
}

const PaperMargin* dddEntry(const ImageableAreaInfo* info, WORD paper) {
  for (WORD i = 0; info && i < info->wDddCount; ++i)
    if (info->pDddMargin[i].wPaperID == paper) return &info->pDddMargin[i];
  return nullptr;
}

// Gives -1 for a row without a setting, such as the icon rows. Row 1676, for example, carries
// 0x723 (kTop), which is side 1.
INT sideOfRow(const ControlTbl* row) {
  return row && row->dwDspInfoNum && row->pDspInfo ? FuncIDtoSide(row->pDspInfo[0].wDdmId) : -1;
}

// The edit row of the same setting as a spin row, and the spin of an edit.
const ControlTbl* partnerRow(const MsgInfo* msg, const ControlTbl* row, DWORD type) {
  return uiGetSameControlTbl(msg, msg->hWnd, row, (WORD)type);
}

// A setting that cannot be read counts as off.
bool marginsOn(const MsgInfo* msg) {
  LONG use = 0;
  return readNumber(msg, kUseMargins, &use) && use == 1;
}

// The machine key path of the driver (printer-info string 33).
LPWSTR machineKeyBase(CdddHandle* cddd) {
  LPWSTR raw = nullptr;
  // The returned string belongs to the caller. The record keeps it as pRegBase, and
  // local_FreeImageableAreaInfo releases it with GlobalFree.
  if (!cddd || !cddd->pPrimary || ddd_GetRegistry(cddd->pPrimary, 0, &raw) != DDD_SUCCESS) return nullptr;
  return raw;
}

// True on the NT 4.0 build, where kUserFirst is neither read nor written and Apply always stores
// for the user, never for the administrator.
bool twoTiers() { return startup_GetBuild() == STARTUP_BUILD_NT4; }

// A value in tenths of a millimetre as the edit shows it: "%ld.%01ld" in
// millimetres, "%ld.%02ld" in inches.
std::u16string shownText(HWND dialog, WORD settingId, LONG tenthsMm) {
  LONG shown = tenthsMm;
  // Both structures are copied and the copy's pEditNum is turned to the local num. Copying
  // EditInfo alone would leave it pointing at gMarginNum, and building a message would then alter
  // the edits' decimal places.
  EditInfo info = gMarginEdit;
  EditNum num = gMarginNum;
  info.pEditNum = &num;
  uiEdit_ChangeMMorInch(dialog, 2, settingId, DDMT_LONG, tenthsMm, &shown, &info);
  const LONG places = (LONG)num.dwDotPos;
  // The shown value is an integer scaled by the decimal places: 64 with one place prints as 6.4,
  // and 25 with two places prints as 0.25.
  const LONG divisor = places == 2 ? 100 : places == 1 ? 10 : 1;
  WCHAR text[32] = {};
  // The sign is printed apart from the digits because integer division loses it for small values:
  // -5 with one place has the whole part 0, yet must read -0.5.
  const bool negative = shown < 0;
  const LONG magnitude = negative ? -shown : shown;
  if (places == 0)
    wsprintfW(text, u"%d", (int)shown);
  else
    wsprintfW(text, places == 2 ? u"%s%d.%02d" : u"%s%d.%01d", negative ? u"-" : u"",
              (int)(magnitude / divisor), (int)(magnitude % divisor));
  return text;
}

void warn(HWND dialog, INT textId, LPCWSTR text) {
  uiMsgWindow(dialog, IDS_FLL_CAPTION, nullptr, MB_OK | MB_ICONWARNING, textId, text);
}

// Message 700 with the setting's name and the side's limits.
void rangeMessage(MsgInfo* msg, WORD settingId, const ImageableAreaInfo* info, INT side) {
  HWND dialog = msg->hWnd;
  HINSTANCE res = uiGetDlgHInst(dialog);
  LONG maximum = 0, minimum = 0;
  // Both limits stay 0 if the side is out of range. They are in the stored unit, and shownText
  // turns them into what the edit would show.
  local_GetMaxMinBySide(info, side, &maximum, &minimum);
  CnstSettings settings{msg->hCddd, msg->pDevmode, msg->pPrinterData};
  LPWSTR name = nullptr;
  std::u16string item;
  // If no name can be made, the message is still shown, with an empty item name.
  if (CnsMkMsg_MakeFunctionItemName(FALSE, res, &settings, &name, settingId, nullptr) && name) item = name;
  if (name) GlobalFree(name);
  const std::u16string lo = shownText(dialog, settingId, minimum), hi = shownText(dialog, settingId, maximum);
  LPWSTR text = nullptr;
  if (uiMakeMsg(nullptr, &text, 512, IDS_FLL_RANGE, item.c_str(), lo.c_str(), hi.c_str()) && text)
    warn(dialog, UIMSG_USE_TEXT, text);
  if (text) GlobalFree(text);
}

// The edit and its spin read the setting again.
void rereadRows(MsgInfo* msg, const ControlTbl* row) {
  uiGetDmIdData(msg, row);
  if (const ControlTbl* spin = partnerRow(msg, row, UI_CTL_SPIN)) uiGetDmIdData(msg, spin);
}

// The data is fetched by the control id of the row, so the spin code must pass the edit's row to
// reach the dwBusy flag that the edit's code tests.
EditKeepData* keptOf(MsgInfo* msg, const ControlTbl* row) {
  return static_cast<EditKeepData*>(uiTabGetCtlKeepDataX(0, msg->hWnd, row->iResId, msg->hWnd));
}

}  // namespace

// The first row has no control and looks after the record that the other rows' functions use.
// Edits and spins are paired through their common setting, while the icon rows carry none and are
// told apart by control id.
const ControlTbl UiIdTblFullScalePrinting[UI_FULLSCALE_ROWS] = {
    ROW(N, NODSP, 0, uiImageableAreaInfo, nullptr, N, N),
    ROW(1658, kDspUse, UI_CTL_CHECKBOX, nullptr, nullptr, 1658, 9038),
    ROW(1361, kDspPaper, UI_CTL_LISTBOX, uiFll_PaperList, &kPaperList, 1660, 9039),
    ROW(1674, NODSP, UI_CTL_DUMMY, uiPaperMarginUnitRadio, &kUnitGroup, N, 9207),
    ROW(1690, NODSP, UI_CTL_DUMMY, uiPaperMarginUnitRadio, &kUnitGroup, N, 9208),
    ROW(1666, kDspLeft, UI_CTL_EDIT, uiFll_MarginEdit, gMarginTbl, N, N),
    ROW(1681, kDspRight, UI_CTL_EDIT, uiFll_MarginEdit, gMarginTbl, N, N),
    ROW(1676, kDspTop, UI_CTL_EDIT, uiFll_MarginEdit, gMarginTbl, N, N),
    ROW(1686, kDspBottom, UI_CTL_EDIT, uiFll_MarginEdit, gMarginTbl, N, N),
    ROW(1667, kDspLeft, UI_CTL_SPIN, uiFll_MarginSpin, &kSpin, N, N),
    ROW(1677, kDspTop, UI_CTL_SPIN, uiFll_MarginSpin, &kSpin, N, N),
    ROW(1682, kDspRight, UI_CTL_SPIN, uiFll_MarginSpin, &kSpin, N, N),
    ROW(1687, kDspBottom, UI_CTL_SPIN, uiFll_MarginSpin, &kSpin, N, N),
    ROW(1661, NODSP, UI_CTL_ICON, uiFll_SpaceIcon, nullptr, N, N),
    ROW(1662, NODSP, UI_CTL_ICON, uiFll_SpaceIcon, nullptr, N, N),
    ROW(1663, NODSP, UI_CTL_ICON, uiFll_SpaceIcon, nullptr, N, N),
    ROW(1664, NODSP, UI_CTL_ICON, uiFll_SpaceIcon, nullptr, N, N),
    ROW(1665, kDspLeft, UI_CTL_STATICTEXT, uiMMInchLimitTxtCtr, &kConstText, N, 9040),
    ROW(1680, kDspRight, UI_CTL_STATICTEXT, uiMMInchLimitTxtCtr, &kConstText, N, 9041),
    ROW(1675, kDspTop, UI_CTL_STATICTEXT, uiMMInchLimitTxtCtr, &kConstText, N, 9042),
    ROW(1685, kDspBottom, UI_CTL_STATICTEXT, uiMMInchLimitTxtCtr, &kConstText, N, 9043),
    ROW(1090, kDspUse, UI_CTL_BUTTON, uiFll_Default, &UiBtnParamDefault, N, N),
};
#undef ROW

// The template chooses the handler, and uiDlgFll_Apply is then offered for slot 5 before the call.
// That function passes everything except PSN_APPLY straight on to uiMsg_Apply.
INT_PTR CALLBACK uiDlgFullScalePrinting(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(m, wp, lp, UI_WND_CHILDTAB, &handler, &slot)) return 0;
  uiMsg_ReplaceMsgFnc(uiDlgFll_Apply, 5, &handler, slot);
  return uiMsg_CallMsgFnc(w, m, wp, lp, UI_FULLSCALE_DLGNO, UI_WND_CHILDTAB, handler);
}

// ---- Sides ---------------------------------------------------------------------------------

INT FuncIDtoSide(WORD settingId) {
  for (INT side = 0; side < 4; ++side)
    if (kSideSetting[side] == settingId) return side;
  return -1;
}

// For example, the stored {10, 20, 30, 40} becomes {40, 10, 30, 20}. The two arrays must not
// overlap, since elements are overwritten before all of them have been read.
void uiFll_StoreToSide(const LONG* store, LONG* side) {
  // Store order: top, bottom, right, left.
  side[0] = store[3];
  side[1] = store[0];
  side[2] = store[2];
  side[3] = store[1];
}

// Exact inverse of uiFll_StoreToSide: {40, 10, 30, 20} becomes {10, 20, 30, 40} again. Change the
// two together, or margins move to other sides between loading and storing.
void uiFll_SideToStore(const LONG* side, LONG* store) {
  store[0] = side[1];
  store[1] = side[3];
  store[2] = side[2];
  store[3] = side[0];
}

INT local_GetMaxMinBySide(const ImageableAreaInfo* info, INT side, LONG* maximum, LONG* minimum) {
  // On a refused argument the outputs are left as they were.
  if (!info || side < 0 || side > 3 || !maximum || !minimum) return 0;
  *maximum = info->lMax[side];
  *minimum = info->lMin[side];
  return 1;
}

// ---- The record -----------------------------------------------------------------------------

INT local_GetDefaultMarginFromDDD(CdddHandle* cddd, WORD orientation, ImageableAreaInfo* info) {
  if (!cddd || !cddd->pPrimary || !info || (orientation != 1 && orientation != 2)) return 0;
  const WORD count = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_PAPER);
  // Room for at least one entry is requested even when the category is empty, so a null result
  // means a failed allocation and not a lack of papers.
  auto* entries = static_cast<PaperMargin*>(GlobalAlloc(GPTR, sizeof(PaperMargin) * (count ? count : 1)));
  if (!entries) return 0;
  // The data indexes start at 1 while the array starts at 0, hence entries[i - 1].
  for (WORD i = 1; i <= count; ++i) {
    void* record = nullptr;
    if (ddd_GetDataByIndexX(FALSE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_PAPER, i, &record) !=
            DDD_SUCCESS ||
        !record) {
      GlobalFree(entries);
      return 0;
    }
    const auto* p = static_cast<const DddPaper*>(record);
    // The two default-margin slots as the store keeps a margin.
    LONG stored[4] = {p->margin2.y, p->margin1.y, p->margin1.x, p->margin2.x};
    LONG ui[4] = {};
    PaperMargin& e = entries[i - 1];
    e.wPaperID = p->hdr.wID;
    // The id and the four margins have been copied by now, so the record can be released before
    // the translation, and its failure path has only the array to free.
    ddd_Free(&record, DDD_KIND_OWN);
    if (PpMgn_TranslateMargin(2, orientation, stored, ui) != PPMGN_OK) {
      GlobalFree(entries);
      return 0;
    }
    uiFll_StoreToSide(ui, e.lMargin);
  }
  // The old array is given up only after every paper has been read and translated; a failure
  // earlier leaves the record's previous margins in place.
  if (info->pDddMargin) GlobalFree(info->pDddMargin);
  info->pDddMargin = entries;
  info->wDddCount = count;
  return 1;
}

// The members go before the block that holds their pointers. Clearing the UiData pointer makes
// recordOf return null afterwards and a second call do nothing.
void local_FreeImageableAreaInfo(UiData* uiData) {
  if (!uiData || !uiData->pImageableAreaInfo) return;
  ImageableAreaInfo* info = uiData->pImageableAreaInfo;
  if (info->pDddMargin) GlobalFree(info->pDddMargin);
  if (info->pWorkMargin) GlobalFree(info->pWorkMargin);
  if (info->pRegBase) GlobalFree(info->pRegBase);
  GlobalFree(info);
  uiData->pImageableAreaInfo = nullptr;
}

INT local_InitImageableAreaInfo(MsgInfo* msg) {
  UiData* uiData = msg ? uiGetUiData(msg->hWnd) : nullptr;
  if (!uiData) return 0;
  // Initialising again starts from nothing, so an earlier record does not leak.
  local_FreeImageableAreaInfo(uiData);
  LONG orientation = 0;
  if (!readNumber(msg, kOrientation, &orientation) || (orientation != 1 && orientation != 2)) return 0;
  auto* info = static_cast<ImageableAreaInfo*>(GlobalAlloc(GPTR, sizeof(ImageableAreaInfo)));
  if (!info) return 0;
  // The record is attached before it is filled, so that fail can release it through uiData from
  // any later step. GPTR zeroes the block, so members not yet set are null and are skipped when
  // freeing.
  uiData->pImageableAreaInfo = info;
  auto fail = [&] {
    local_FreeImageableAreaInfo(uiData);
    return 0;
  };
  LONG maximum = 0, minimum = 0;
  // The range of the left margin setting serves for all four sides.
  if (!uiGetSelItemMaxMin(msg, kLeft, &maximum, &minimum)) return fail();
  LONG defaults[4] = {};
  if (PpMgn_GetDefaultUiMargin(defaults, (WORD)orientation) != PPMGN_OK) return fail();
  for (INT side = 0; side < 4; ++side) info->lMin[side] = minimum, info->lMax[side] = maximum;
  uiFll_StoreToSide(defaults, info->lDefault);
  if (!local_GetDefaultMarginFromDDD(msg->hCddd, (WORD)orientation, info)) return fail();
  info->pRegBase = machineKeyBase(msg->hCddd);
  if (!info->pRegBase) return fail();

  const cdmSelectInfo* papers = uiTabGetSelInfoTblPtr(msg, kShownPaper);
  const INT count = cdmGetSelectItemNum(papers);
  const cdmSelectItem* items = cdmGetSelectItem(papers);
  if (count < 0 || (count > 0 && !items)) return fail();
  info->pWorkMargin = static_cast<PaperMargin*>(GlobalAlloc(GPTR, sizeof(PaperMargin) * (count ? count : 1)));
  if (!info->pWorkMargin) return fail();
  // Stays 1 on the NT 4.0 build, where the setting is not read, so the user's margins are asked
  // for first there.
  LONG userFirst = 1;
  if (!twoTiers() && !readNumber(msg, kUserFirst, &userFirst)) return fail();
  // Opened once for all papers and closed on both ways out of the loop.
  PpMgnDefaultSetting* adminSet = PpMgn_DefaultSetting_Init(uiData->hPrinter);
  for (INT i = 0; i < count; ++i) {
    LONG ui[4] = {};
    PaperMargin& e = info->pWorkMargin[i];
    e.wPaperID = (WORD)items[i].value;
    // userFirst carries the choice storeMargins last wrote to kUserFirst: 1 after storing for the
    // user, 0 after storing for the administrator.
    if (PpMgn_GetUiMargin_Priority(uiData->hPrinter, e.wPaperID, ui, info->pRegBase, adminSet,
                                   userFirst ? 1 : 0, (WORD)orientation) != PPMGN_OK) {
      PpMgn_DefaultSetting_End(adminSet);
      return fail();
    }
    uiFll_StoreToSide(ui, e.lMargin);
  }
  PpMgn_DefaultSetting_End(adminSet);
  // The count is set only when all entries are filled, so a search never meets a half-built one.
  info->wWorkCount = (WORD)count;
  return 1;
}

// ---- Page life ---------------------------------------------------------------------------------

INT local_UpdateUnitAndRange(MsgInfo* msg) {
  UiData* uiData = msg ? uiGetUiData(msg->hWnd) : nullptr;
  if (!uiData) return 0;
  return uiMmInchUpdateUnitTxt(msg->hWnd, uiData_GetDspUnit(uiData), kUnitLabels);
}

INT uiImageableAreaInfo(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl*, LPVOID) {
  // The record's life only: the page's own answers (leaving, applying) are
  // the controls'.
  if (!msg || !msg->hWnd) return 0;
  if (message == WM_INITDIALOG) {
    if (!local_InitImageableAreaInfo(msg)) return 0;
    // Without unit labels the record is dropped too. The controls' functions then find no record
    // and leave the margins alone.
    if (!local_UpdateUnitAndRange(msg)) {
      local_FreeImageableAreaInfo(uiGetUiData(msg->hWnd));
      return 0;
    }
    LONG paper = 0;
    if (readNumber(msg, kPaperSize, &paper)) uiMsg_WriteValue(msg, kShownPaper, (DWORD)paper);
    return 0;
  }
  const UINT code = notifyCode(message, lParam);
  if (code == (UINT)PSN_SETACTIVE) {
    local_UpdateUnitAndRange(msg);
  } else if (code == (UINT)PSN_APPLY || code == (UINT)PSN_RESET) {
    local_FreeImageableAreaInfo(uiGetUiData(msg->hWnd));
  }
  return 0;
}

INT uiFll_PaperList(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                    LPVOID param) {
  // The common code sees every message first. What follows is needed only when the page becomes
  // active, as the document's paper may have been changed on another page.
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (!activation(message, lParam)) return result;
  ImageableAreaInfo* info = recordOf(msg);
  LONG paper = 0;
  if (!info || !readNumber(msg, kPaperSize, &paper)) return result;
  bool listed = false;
  // A paper without a working entry would give the edits nothing to show, so in that case the list
  // keeps its present paper.
  for (WORD i = 0; i < info->wWorkCount && !listed; ++i)
    listed = info->pWorkMargin[i].wPaperID == (WORD)paper;
  if (!listed || !uiMsg_WriteValue(msg, kShownPaper, (DWORD)paper)) return result;
  // The page opens on the document's paper.
  uiGetDmIdData(msg, row);
  // The common code runs a second time with the same message, now that the setting and the list
  // position name the document's paper.
  uiTabDspTblPosChange(msg, row, 1);
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

INT uiPaperMarginUnitRadio(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                           LPVOID param) {
  const INT result = uiMmInchUnitRadioCtr(msg, message, wParam, lParam, row, param);
  if (message != WM_COMMAND && message != UI_MSG_UPDATE) return result;
  // The labels follow a click or an update; if they cannot be rewritten, the result becomes 1
  // whatever the common code returned.
  return local_UpdateUnitAndRange(msg) ? result : 1;
}

// ---- Margin edits --------------------------------------------------------------------------------

INT local_SetPaperMarginToDevMode(MsgInfo* msg, const ControlTbl* row) {
  // Fills the side's setting from one of three sources. With margins on it is the working entry;
  // with them off it is lZero when kPrintArea is 1, and otherwise the device data's margin for the
  // shown paper. With no matching entry the setting stays unchanged and the result is 0.
  ImageableAreaInfo* info = recordOf(msg);
  const INT side = sideOfRow(row);
  if (!info || side < 0) return 0;
  LONG value = 0;
  if (marginsOn(msg)) {
    PaperMargin* work = shownWork(msg, info);
    if (!work) return 0;
    value = work->lMargin[side];
  } else {
    LONG area = 0, paper = 0;
    if (readNumber(msg, kPrintArea, &area) && area == 1) {
      value = info->lZero[side];
    } else {
      const PaperMargin* ddd = readNumber(msg, kShownPaper, &paper) ? dddEntry(info, (WORD)paper) : nullptr;
      if (!ddd) return 0;
      value = ddd->lMargin[side];
    }
  }
  return uiMsg_WriteValue(msg, kSideSetting[side], (DWORD)value) ? 1 : 0;
}

// The opposite direction to local_SetPaperMarginToDevMode. The setting holds a working margin only
// while margins are on; at other times it holds a device or zero margin, which this would copy
// over the user's value, so callers must keep to edits and spins that accept input.
INT local_GetMarginEditFromDevMode(MsgInfo* msg, const ControlTbl* row) {
  ImageableAreaInfo* info = recordOf(msg);
  const INT side = sideOfRow(row);
  PaperMargin* work = shownWork(msg, info);
  LONG value = 0;
  if (!work || side < 0 || !readNumber(msg, kSideSetting[side], &value)) return 0;
  work->lMargin[side] = value;
  return 1;
}

// Returns 1 when the value can be taken, -2 outside the limits, -1 when the imageable area check
// refuses it, and 0 when no entry or verdict is to be had. The limits themselves are allowed: with
// 50 and 300, 49 gives -2 while 50 goes on to the area check, which weighs it against the paper's
// other margins.
INT local_MgnEdtCheckRange(MsgInfo* msg, INT side, LONG value) {
  ImageableAreaInfo* info = recordOf(msg);
  PaperMargin* work = shownWork(msg, info);
  LONG maximum = 0, minimum = 0;
  if (!work || !local_GetMaxMinBySide(info, side, &maximum, &minimum)) return 0;
  if (value < minimum || value > maximum) return -2;
  const INT fits = uiCnstIA_UICheckImageableArea(msg, work->lMargin, work->wPaperID, side, value, 0);
  return fits == 1 ? 1 : fits == -1 ? -1 : 0;
}

INT local_CheckSpinImageableArea(MsgInfo* msg, INT side, LONG value) {
  return local_MgnEdtCheckRange(msg, side, value);
}

// Checks and takes over what was typed. Returns 1 when the input is refused and 0 when it is
// accepted or there is nothing to check.
INT local_MgnEdtKillFocus(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  HWND edit = dialog && row ? GetDlgItem(dialog, row->iResId) : nullptr;
  ImageableAreaInfo* info = recordOf(msg);
  const INT side = sideOfRow(row);
  // A disabled edit, and a read-only one that only shows the device's
  // margins, hold nothing the user typed.
  if (!edit || !info || side < 0 || !IsWindowEnabled(edit) || (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY))
    return 0;
  // Leaving through Cancel skips the check, so an unacceptable value cannot hold the user in the
  // dialog.
  if (uiGetDialogButtonKind(msg) == UI_BUTTON_KIND_CANCEL) return 0;
  const WORD settingId = kSideSetting[side];
  LONG shown = 0, value = 0;
  LPWSTR text = nullptr;
  // The converted 0 is not used. The call is made to set gMarginEdit's decimal places for the
  // current unit before the text is read with them.
  uiEdit_ChangeMMorInch(dialog, 2, settingId, DDMT_LONG, 0, &value, &gMarginEdit);
  const INT read = uiEditGetInputData(msg, row, &shown, &text, &gMarginEdit, 1);
  if (text) GlobalFree(text);
  INT verdict = -3;  // unreadable
  if (read == 0) {
    // Mode 1 turns the shown number into the stored unit, the reverse of mode 2. The limits are in
    // the stored unit, so the check has to follow the conversion.
    uiEdit_ChangeMMorInch(dialog, 1, settingId, DDMT_LONG, shown, &value, &gMarginEdit);
    verdict = local_MgnEdtCheckRange(msg, side, value);
  }
  INT result = 0;
  if (verdict == 1) {
    PaperMargin* work = shownWork(msg, info);
    if (work) work->lMargin[side] = value;
    if (uiMsg_WriteValue(msg, settingId, (DWORD)value)) {
      // Two words from zeroed memory: the changed setting's id followed by a 0 that ends the list.
      // If the allocation fails, the update is still announced, without a list.
      auto* changed = static_cast<WORD*>(GlobalAlloc(GPTR, 2 * sizeof(WORD)));
      if (changed) changed[0] = settingId;
      if (msg->pChangedId) GlobalFree(msg->pChangedId);
      uiSetUpDateMsgInfo(msg, 1, changed, row);
    }
  } else {
    // The stored value comes back; the focus stays in the edit.
    uiEditSetNowDataToControl(msg, row, &gMarginEdit);
    // Verdict 0 gets no message: the old value returns and the focus goes back, but there is
    // nothing definite to tell the user.
    if (verdict == -1)
      warn(dialog, IDS_FLL_NO_AREA, nullptr);
    else if (verdict == -2 || verdict == -3)
      rangeMessage(msg, settingId, info, side);
    SetFocus(edit);
    result = 1;
  }
  // Brings the working entry in line with the setting on both paths. If the write above was
  // refused, the entry returns to the value the setting still has.
  local_GetMarginEditFromDevMode(msg, row);
  return result;
}

INT uiFll_MarginEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID param) {
  if (!msg || !row) return 0;
  HWND dialog = msg->hWnd;
  const UINT code = notifyCode(message, lParam);
  // The order matters: the margin goes into the setting first, then the edit and spin rows reread
  // it, and only then does the common code display it.
  if (code == (UINT)PSN_SETACTIVE || message == UI_MSG_UPDATE) {
    const bool writable = marginsOn(msg);
    local_SetPaperMarginToDevMode(msg, row);
    rereadRows(msg, row);
    const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
    if (HWND edit = GetDlgItem(dialog, row->iResId)) {
      // With margins off the edit is made read-only and not disabled, so its value stays legible.
      // local_MgnEdtKillFocus recognises this state by ES_READONLY and takes nothing from it.
      EnableWindow(edit, TRUE);
      SendMessageW(edit, EM_SETREADONLY, writable ? FALSE : TRUE, 0);
    }
    return result;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
    // Set while the spin handles a step. A warning box opened then takes the focus, and without
    // this test the edit would check and report its text a second time.
    EditKeepData* kept = keptOf(msg, row);
    if (kept && kept->dwBusy) return 0;
    local_MgnEdtKillFocus(msg, row);
    return 0;
  }
  if (code == (UINT)PSN_KILLACTIVE) {
    const INT result = local_MgnEdtKillFocus(msg, row);
    uiEditFreeCtlData(msg, row);
    return result;
  }
  if (message == UI_MSG_CHECK) return local_MgnEdtKillFocus(msg, row);
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

// ---- Margin spins --------------------------------------------------------------------------------

INT uiFll_MarginSpin(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID param) {
  if (!msg || !row) return 0;
  HWND dialog = msg->hWnd;
  if (message == WM_VSCROLL) {
    const ControlTbl* editRow = partnerRow(msg, row, UI_CTL_EDIT);
    const INT side = sideOfRow(row);
    EditKeepData* kept = editRow ? keptOf(msg, editRow) : nullptr;
    if (!editRow || side < 0) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
    // Must be set before the step is tried and cleared on both paths below; left at 1, it would
    // stop the edit from checking its text on losing the focus.
    if (kept) kept->dwBusy = 1;
    LONG value = 0;
    INT result = 0;
    const INT stepped =
        uiSpin_GetVscrollData(msg, wParam, row, static_cast<const SpinTbl*>(param), editRow, &value);
    // A scroll message that yields no new value counts as accepted and goes to the common code.
    const INT verdict = stepped == 1 ? local_CheckSpinImageableArea(msg, side, value) : 1;
    if (stepped == 1 && verdict != 1) {
      // The arrow goes back to where the value is.
      LONG old = 0;
      if (readNumber(msg, kSideSetting[side], &old)) {
        // The arrow's position is in shown units, so the stored value is converted before it is
        // set.
        LONG shown = old;
        uiEdit_ChangeMMorInch(dialog, 2, kSideSetting[side], DDMT_LONG, old, &shown, &gMarginEdit);
        SendDlgItemMessageW(dialog, row->iResId, UDM_SETPOS, 0, MAKELPARAM((WORD)shown, 0));
      }
      // Running into a limit is silent, as holding the arrow down gets there easily; only a
      // refused area is reported.
      if (verdict == -1) warn(dialog, IDS_FLL_NO_AREA, nullptr);
    } else {
      result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
    }
    if (kept) kept->dwBusy = 0;
    // The step reached the setting but not the record. Without this copy, Apply would store the
    // margin from before the step.
    local_GetMarginEditFromDevMode(msg, editRow);
    return result;
  }
  // Unlike the edits, the arrows are disabled outright while margins are off, which also keeps the
  // copy above from taking in device margins.
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (activation(message, lParam) || message == UI_MSG_UPDATE)
    EnableWindow(GetDlgItem(dialog, row->iResId), marginsOn(msg) ? TRUE : FALSE);
  return result;
}

// ---- Pictures and Default --------------------------------------------------------------------------

INT uiFll_GetSpaceIconID(MsgInfo* msg, WORD, INT resId, INT* iconId) {
  // Returns 0 with *iconId set, or 1 when there is no picture to give. Control 1663 in orientation
  // 2, for example, is side 2 and yields kSideIcons[2][1], which is 883.
  LONG orientation = 0;
  if (!iconId || !readNumber(msg, kOrientation, &orientation) || orientation < 1 || orientation > 2) return 1;
  // The pictures cover two orientations, so none is given when the setting offers more than two
  // choices.
  if (const cdmSelectInfo* items = uiTabGetSelInfoTblPtr(msg, kOrientation))
    if (cdmGetSelectItemNum(items) > 2) return 1;
  for (INT side = 0; side < 4; ++side) {
    if (kSideIconIds[side] != resId) continue;
    *iconId = kSideIcons[side][orientation - 1];
    return 0;
  }
  return 1;
}

INT uiFll_SpaceIcon(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID) {
  return uiCom_DrawIconByUiSetting(msg, message, wParam, lParam, row, uiFll_GetSpaceIconID);
}

INT uiFll_Default(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (message != WM_COMMAND) return result;
  ImageableAreaInfo* info = recordOf(msg);
  if (!info) return result;
  // Tells storeMargins to delete the stored margins before it writes anything, even when margins
  // are off.
  info->dwChanged = 1;
  // Every listed paper is reset, not just the shown one. The edits pick up the new values from the
  // working entry when the update reaches them.
  for (WORD i = 0; i < info->wWorkCount; ++i)
    memcpy(info->pWorkMargin[i].lMargin, info->lDefault, sizeof info->lDefault);
  // The edits show the built-in margins even when Default changed nothing
  // else.
  if (!msg->dwUpdate) uiSetUpDateMsgInfo(msg, 1, nullptr, row);
  return result;
}

// ---- Apply -------------------------------------------------------------------------------------------

namespace {

// Stores the working margins: 1, or 0 when a step failed.
bool storeMargins(MsgInfo* msg, UiData* uiData, ImageableAreaInfo* info, bool admin, bool on) {
  LONG orientation = 0;
  if (!readNumber(msg, kOrientation, &orientation)) return false;
  // The NT 4.0 build stores every paper anew in the user's key.
  const bool clear = info->dwChanged || (twoTiers() && on);
  // The deletion comes before any store, or it would wipe out what was just written. If it fails,
  // nothing is stored.
  if (clear && PpMgn_DeleteRegData(uiData->hPrinter, admin ? 0 : 1, info->pRegBase) != PPMGN_OK) return false;
  // With margins off the working entries are not written, and margins already stored stay unless
  // Default was pressed.
  if (!on) return true;
  if (!admin) {
    // Each paper is written on its own, so after a failure the papers before it are already
    // stored.
    for (WORD i = 0; i < info->wWorkCount; ++i) {
      LONG store[4];
      uiFll_SideToStore(info->pWorkMargin[i].lMargin, store);
      if (PpMgn_SetUiMargin(uiData->hPrinter, info->pWorkMargin[i].wPaperID, store, info->pRegBase,
                            (WORD)orientation) != PPMGN_OK)
        return false;
    }
    // Makes the next initialisation look at the user's margins first.
    return twoTiers() || uiMsg_WriteValue(msg, kUserFirst, 1);
  }
  // Here the margins are gathered in the set and written by a single save, which is skipped if any
  // paper fails. The set is closed in either case.
  PpMgnDefaultSetting* set = PpMgn_DefaultSetting_Init(uiData->hPrinter);
  if (!set) return false;
  bool ok = true;
  for (WORD i = 0; i < info->wWorkCount && ok; ++i) {
    LONG store[4];
    uiFll_SideToStore(info->pWorkMargin[i].lMargin, store);
    ok = PpMgn_DefaultSetting_SetUiMargin(uiData->hPrinter, info->pWorkMargin[i].wPaperID, store, set,
                                          (WORD)orientation) == PPMGN_OK;
  }
  ok = ok && PpMgn_DefaultSetting_Save(uiData->hPrinter, set) == PPMGN_OK;
  PpMgn_DefaultSetting_End(set);
  // The flag is switched to the administrator's margins only after they have been saved.
  return ok && uiMsg_WriteValue(msg, kUserFirst, 0);
}

}  // namespace

INT uiDlgFll_Apply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, UiDspPrpInfo* info) {
  if (message != WM_NOTIFY || notifyCode(message, lParam) != (UINT)PSN_APPLY || !info || !info->pMsgInfo)
    return uiMsg_Apply(window, message, wParam, lParam, dlgNo, info);
  MsgInfo* msg = info->pMsgInfo;
  UiData* uiData = uiGetUiData(window);
  ImageableAreaInfo* record = uiData ? uiData->pImageableAreaInfo : nullptr;
  if (record) {
    // Margins are stored for the administrator only when the sheet was opened from the shell, and
    // never on the NT 4.0 build.
    const bool admin = !twoTiers() && GetDocuPropTypeWin2K(window) == UI_OPENER_SHELL;
    // This has to come before uiMsg_Apply, since uiImageableAreaInfo frees the record on
    // PSN_APPLY. On failure the function returns without passing the message on, so the record and
    // the user's input survive for another try.
    if (!storeMargins(msg, uiData, record, admin, marginsOn(msg))) {
      // The property sheet reads its answer from DWLP_MSGRESULT because the function returns 1;
      // this value cancels the apply and keeps the page in front.
      SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
      return 1;
    }
    // The margins are stored: a later Apply of this record deletes nothing.
    record->dwChanged = 0;
  }
  return uiMsg_Apply(window, message, wParam, lParam, dlgNo, info);
}
