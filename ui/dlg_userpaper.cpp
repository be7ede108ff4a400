/*
 * Runs the dialog in which the width, length and name of user-defined papers are edited.
 * uiInitDefineInfo builds a list with one node per paper slot from the printer's forms and the
 * settings, and the row handlers work on that list through the dialog's UI data. Nodes hold sizes
 * in tenths of a millimetre whatever unit is shown. OK writes the list to the forms, the settings
 * and the printer's data, while Cancel just frees it. The list head also carries dwOneShot, which
 * lets the next loss of focus of a size edit pass unchecked.
 */
#include "dlg_userpaper.h"

#include <cstring>
#include <string>

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "plat/controls.h"
#include "plat/spooler.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "startup/startup.h"
#include "ui_cnst_ia.h"
#include "ui_com.h"
#include "ui_docprop.h"
#include "ui_dspcom.h"
#include "ui_engine.h"
#include "ui_tabdef.h"
#include "ui_text.h"
#include "upgrade/printer_block.h"
#include "util/qmlib.h"

namespace {

constexpr INT kDlgNo = 24;
constexpr UINT IDS_CAPTION = 265, IDS_WIDTH = 372, IDS_LENGTH = 373, IDS_LENGTH_BELOW = 377,
               IDS_WIDTH_ABOVE = 379, IDS_RANGE_MESSAGE = 700, IDS_NO_AREA = 728;
constexpr INT IDS_ACCEL_WIDTH_TITLE = 9214, IDS_ACCEL_LENGTH_TITLE = 9213;
// A4 in tenths of a millimetre, 210.0 by 297.0. A slot starts with this size when its form cannot
// be read, and the default button gives it back to an administrator.
constexpr WORD kA4Width = 2100, kA4Length = 2970;
constexpr INT kEditChars = 20;
// A name is read with at most this many characters before its byte check.
constexpr INT kNameReadChars = 31;
constexpr WORD kKeepEnabled = UI_SUBID_KEEP_ENABLED;

// Reads the setting first, because the write needs its type and size. A setting that cannot be
// read is not written.
bool writeNumber(LPVOID devmode, LPVOID printerData, WORD id, WORD value) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR old = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &old) != 0) return false;
  // Widened to a DWORD so that a setting of up to four bytes is not read past the end of the
  // value.
  DWORD v = value;
  return ddm_SetValue(id, devmode, printerData, type, size, &v) == 0;
}

bool writeName(LPVOID devmode, LPVOID printerData, WORD id, LPCWSTR name) {
  // The setting holds 15 wide characters: 30 bytes with the terminator.
  WCHAR text[15] = {};
  // Copies at most 14 characters and always ends the text, so a longer name is cut. A null name is
  // written as an empty one.
  lstrcpynW(text, name ? name : u"", 15);
  LPCWSTR p = text;
  return ddm_SetValue(id, devmode, printerData, DDMT_STRING, sizeof text, &p) == 0;
}

// Null once the list has been freed. Handlers test for that, so messages that still arrive while
// the dialog closes do nothing.
UsrDfnInfo* headOf(HWND dialog) {
  UiData* uiData = uiGetUiData(dialog);
  return uiData ? uiData->pUsrDfnInfo : nullptr;
}

INT currentSlot(HWND dialog) {
  LRESULT sel = SendDlgItemMessageW(dialog, IDC_USRDFN_LIST, LB_GETCURSEL, 0, 0);
  // The selection index is used directly as the slot number. With nothing selected, slot 0 stands
  // in.
  return sel == LB_ERR ? 0 : (INT)sel;
}

// Ranges of a slot in the display unit.
struct Ranges {
  // Tenths of a millimetre or hundredths of an inch, depending on the unit asked for. Compare them
  // only with values in that same unit.
  LONG minWidth, maxWidth, minLength, maxLength;
};
Ranges rangesOf(const UsrDfnNode* node, INT unit) {
  if (unit == UI_UNIT_INCH)
    return {uiUsrDfn_MmToInch(node->lMinWidth), uiUsrDfn_MmToInch(node->lMaxWidth),
            uiUsrDfn_MmToInch(node->lMinLength), uiUsrDfn_MmToInch(node->lMaxLength)};
  return {node->lMinWidth, node->lMaxWidth, node->lMinLength, node->lMaxLength};
}

LONG toDisplay(LONG tenthsMm, INT unit) {
  return unit == UI_UNIT_INCH ? uiUsrDfn_MmToInch(tenthsMm) : tenthsMm;
}
LONG toTenthsMm(LONG shown, INT unit) { return unit == UI_UNIT_INCH ? uiUsrDfn_InchToMm(shown) : shown; }

// Limits first and narrows afterwards, so both limits must themselves fit into a WORD.
WORD clampTo(LONG v, LONG lo, LONG hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return (WORD)v;
}

// Whether the paper keeps an imageable area at the new size (tenths of a
// millimetre); a check that cannot run does not refuse.
bool fits(MsgInfo* msg, const UsrDfnNode* node, INT dimension, LONG tenthsMm) {
  return uiCnstIA_UICheckImageableArea(msg, nullptr, node->wPaperId, dimension, tenthsMm, 1) != -1;
}

// The buffer starts out zeroed, so a missing control reads as an empty text. At most 63 characters
// are returned, whatever the caller asks for.
std::u16string editText(HWND dialog, INT id, INT chars) {
  WCHAR buf[64] = {};
  GetDlgItemTextW(dialog, id, buf, chars + 1 < 64 ? chars + 1 : 64);
  return buf;
}

void refillKeepingSelection(HWND dialog, UsrDfnInfo* head) {
  HWND list = GetDlgItem(dialog, IDC_USRDFN_LIST);
  LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  // Refilling empties the list box and with it the selection and the scroll position. The selected
  // slot is therefore read as an argument before the call, and the top line is put back after it.
  uiSetDefineLB(dialog, head, currentSlot(dialog));
  if (top != LB_ERR) SendMessageW(list, LB_SETTOPINDEX, (WPARAM)top, 0);
}

void warn(HWND dialog, UINT textId) {
  uiMsgWindow(dialog, (INT)IDS_CAPTION, nullptr, MB_OK | MB_ICONWARNING, (INT)textId, nullptr);
}

// The failure of an entry or OK: the message, the slot's value again and
// the focus back on the edit.
void reportFailure(HWND dialog, UsrDfnInfo* head, INT n, INT result, BOOL length) {
  // These are the result codes of updateSize: -3 for a width above the length, -2 for a length
  // below the width, -4 for a paper without an imageable area, and the rest for text that is no
  // number or lies outside the limits.
  if (result == -3)
    uiDisplayDefineWidthMessage(dialog);
  else if (result == -2)
    uiDisplayDefineLengthMessage(dialog);
  else if (result == -4)
    warn(dialog, IDS_NO_AREA);
  else
    uiDisplayDefineValueMessage(dialog, head, n, length);
  // A refused entry never reached the node, so showing the slot again brings back the last
  // accepted size.
  if (length)
    uiSetDefineLength(dialog, head, n);
  else
    uiSetDefineWidth(dialog, head, n);
  SetFocus(GetDlgItem(dialog, length ? IDC_USRDFN_LENGTH : IDC_USRDFN_WIDTH));
}

INT_PTR dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, UI_WND_CHILDDLG, &handler, &slot)) return 0;
  // The engine first picks its general handler; these two calls then offer this dialog's own
  // handlers for initialization and commands. The replacement has to happen before the handler is
  // called.
  uiMsg_ReplaceMsgFnc(uiDlgUserDefine_InitDialog, 1, &handler, slot);
  uiMsg_ReplaceMsgFnc(uiDlgUserDefine_Command, 0, &handler, slot);
  return uiMsg_CallMsgFnc(window, message, wParam, lParam, kDlgNo, UI_WND_CHILDDLG, handler);
}

// Given to the list, the two unit buttons and Cancel in the table below.
const WORD kStayEnabled[] = {kKeepEnabled};

#define ROW(id, type, fn, title, accel, sub) \
  { id, 0, nullptr, type, fn, nullptr, title, accel, sub }
constexpr INT N = UI_ID_NONE;

}  // namespace

// The rows name no settings, so the values shown come from the node list alone. Loading, checking
// and storing are the work of the handlers named here.
const ControlTbl UiIdTblUsrDfnPpr[UI_USRDFN_ROWS] = {
    ROW(IDC_USRDFN_LIST, UI_CTL_LISTBOX, uiUspDfnPprList, N, 9149, kStayEnabled),
    ROW(IDC_USRDFN_WIDTH, UI_CTL_EDIT, uiUspDfnShrtEdit, N, 9150, nullptr),
    ROW(IDC_USRDFN_WIDTH_SPIN, UI_CTL_SPIN, uiUspSpin, N, N, nullptr),
    ROW(IDC_USRDFN_LENGTH, UI_CTL_EDIT, uiUspDfnLngEdit, N, 9151, nullptr),
    ROW(IDC_USRDFN_LENGTH_SPIN, UI_CTL_SPIN, uiUspSpin, N, N, nullptr),
    ROW(IDC_USRDFN_MM, UI_CTL_RADIO, uiUspDfnRadio, N, 9207, kStayEnabled),
    ROW(IDC_USRDFN_INCH, UI_CTL_RADIO, uiUspDfnRadio, N, 9208, kStayEnabled),
    ROW(IDC_USRDFN_NAME_CHECK, UI_CTL_CHECKBOX, uiUspNameCheck, N, 9152, nullptr),
    ROW(IDC_USRDFN_NAME_LABEL, UI_CTL_STATICTEXT, uiUspDfnNameEdit, N, N, nullptr),
    ROW(IDC_USRDFN_NAME, UI_CTL_EDIT, uiUspDfnNameEdit, N, 9153, nullptr),
    ROW(IDC_USRDFN_DEFAULT, UI_CTL_BUTTON, uiUspDEFAULT, N, N, nullptr),
    ROW(IDC_USRDFN_OK, UI_CTL_BUTTON, uiUspOK, N, N, nullptr),
    ROW(IDC_USRDFN_CANCEL, UI_CTL_BUTTON, uiUspCANCEL, N, N, kStayEnabled),
};
#undef ROW

INT_PTR CALLBACK uiDlgUserDefine(HWND w, UINT m, WPARAM wp, LPARAM lp) { return dispatch(w, m, wp, lp); }

INT uiDlgUserDefine_InitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                               UiDspPrpInfo* info) {
  auto* table = reinterpret_cast<LParamTbl*>(lParam);
  SetWindowLongPtrW(window, DWLP_USER, (LONG_PTR)table);
  UiData* uiData = table ? table->pUiData : nullptr;
  if (uiData) {
    // uiInitDefineInfo overwrites the list pointer without looking at it, so a list left from an
    // earlier opening must be freed first. The new list must exist before the row handlers get
    // their initialization message, because they show slot 0 from it.
    uiFreeDefineInfo(uiData);
    uiInitDefineInfo(uiData, table->work.pDevmode, table->work.pPrinterData);
  }
  UsrDfnInfo* head = uiData ? uiData->pUsrDfnInfo : nullptr;
  uiSetDefineTitle(window, head);
  INT result = uiMsg_InitDialogChildDlg(window, message, wParam, lParam, dlgNo, info);
  // Sizes may be changed by administrators only. The controls are disabled after the general
  // initialization, so that it cannot enable them again.
  if (head && !head->dwAdmin)
    for (INT id : {IDC_USRDFN_WIDTH, IDC_USRDFN_WIDTH_SPIN, IDC_USRDFN_LENGTH, IDC_USRDFN_LENGTH_SPIN})
      EnableWindow(GetDlgItem(window, id), FALSE);
  return result;
}

INT uiDlgUserDefine_Command(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                            UiDspPrpInfo* info) {
  // The Cancel button's handler may free the list as well. A second call finds the pointer null
  // and returns.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) uiFreeDefineInfo(uiGetUiData(window));
  return uiMsg_SndMsgTargetControl(window, message, wParam, lParam, dlgNo, info);
}

// ---- Node list ----------------------------------------------------------------------------

INT uiInitDefineInfo(UiData* uiData, LPVOID devmode, LPVOID printerData) {
  // Collects the free-size papers of the device data first and builds the list afterwards, so a
  // bad record ends the method before anything is attached to the UI data. Failures later on
  // release the partly built list and return 0.
  if (!uiData || !uiData->hCddd || !uiData->hCddd->pPrimary) return 0;
  CdddHandle* cddd = uiData->hCddd;
  WORD ids[UI_USRDFN_SLOTS] = {};
  INT count = 0;
  LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
  const WORD records = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_PAPER);
  for (WORD i = 1; i <= records && count < UI_USRDFN_SLOTS; ++i) {
    void* record = nullptr;
    if (ddd_GetDataByIndexX(FALSE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_PAPER, i, &record) !=
            DDD_SUCCESS ||
        !record)
      return 0;
    auto* p = static_cast<DddPaper*>(record);
    // A paper whose lower and upper sizes differ in both directions has a free size, and its id
    // goes to the next slot. A paper with equal limits in either direction is passed over.
    if (p->paperLower.x != p->paperUpper.x && p->paperLower.y != p->paperUpper.y) {
      ids[count++] = p->hdr.wID;
      // Each match overwrites the limits, so the last one found sets them for all slots.
      // uiSetDefineTitle relies on this when it shows the range of slot 0 for the whole dialog.
      minW = p->paperLower.x, maxW = p->paperUpper.x, minL = p->paperLower.y, maxL = p->paperUpper.y;
    }
    ddd_Free(&record, DDD_KIND_OWN);
  }
  auto* head = static_cast<UsrDfnInfo*>(GlobalAlloc(GPTR, sizeof(UsrDfnInfo)));
  if (!head) return 0;
  head->wUnit = (WORD)uiData_GetDefaultUnit(uiData);
  head->dwAdmin = uiCom_IsAdmin() ? 1 : 0;
  // The head is attached before the nodes are made, and each node is linked before its names are
  // allocated. That lets uiFreeDefineInfo find and release everything if a later allocation fails.
  uiData->pUsrDfnInfo = head;
  UsrDfnNode** link = &head->pFirst;
  for (INT i = 0; i < UI_USRDFN_SLOTS; ++i) {
    auto* node = static_cast<UsrDfnNode*>(GlobalAlloc(GPTR, sizeof(UsrDfnNode)));
    if (!node) {
      uiFreeDefineInfo(uiData);
      return 0;
    }
    *link = node;
    link = &node->pNext;
    node->pDefaultName = static_cast<LPWSTR>(GlobalAlloc(GPTR, UI_USRDFN_NAME_CCH * sizeof(WCHAR)));
    node->pDspName = static_cast<LPWSTR>(GlobalAlloc(GPTR, UI_USRDFN_NAME_CCH * sizeof(WCHAR)));
    if (!node->pDefaultName || !node->pDspName) {
      uiFreeDefineInfo(uiData);
      return 0;
    }
    qmLib_GetUsrDefPap_DefaultName((DWORD)i, node->pDefaultName);
    // When the device data has fewer free-size papers than there are slots, the remaining slots
    // get paper id 0.
    node->wPaperId = i < count ? ids[i] : 0;
    node->wWidth = kA4Width;
    node->wLength = kA4Length;
    DWORD needed = 0;
    // The first call passes no buffer and is expected to fail while reporting the size needed. If
    // there is no printer or no such form, the slot keeps A4.
    if (uiData->hPrinter && !GetFormW(uiData->hPrinter, node->pDefaultName, 1, nullptr, 0, &needed) &&
        needed) {
      std::string buf(needed, '\0');
      if (GetFormW(uiData->hPrinter, node->pDefaultName, 1, reinterpret_cast<LPBYTE>(buf.data()), needed,
                   &needed)) {
        const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
        // Form sizes are in thousandths of a millimetre, so 210000 becomes 2100.
        node->wWidth = (WORD)(form->Size.cx / 100);
        node->wLength = (WORD)(form->Size.cy / 100);
      }
    }
    WORD type = 0;
    DWORD size = 0;
    LPCWSTR name = nullptr;
    // Each slot has its own name setting, counted up from the first. If it cannot be read the name
    // stays empty, since the memory was allocated zeroed.
    if (ddm_GetValue((WORD)(UI_USRDFN_NAME_ID + i), devmode, printerData, &type, &size, &name) == 0 && name)
      lstrcpynW(node->pDspName, name, UI_USRDFN_NAME_CCH);
    node->lMinWidth = minW, node->lMaxWidth = maxW, node->lMinLength = minL, node->lMaxLength = maxL;
  }
  return 1;
}

void uiFreeDefineInfo(UiData* uiData) {
  if (!uiData || !uiData->pUsrDfnInfo) return;
  UsrDfnNode* node = uiData->pUsrDfnInfo->pFirst;
  while (node) {
    // The link is read before the node is released; afterwards it would be gone.
    UsrDfnNode* next = node->pNext;
    if (node->pDefaultName) GlobalFree(node->pDefaultName);
    if (node->pDspName) GlobalFree(node->pDspName);
    GlobalFree(node);
    node = next;
  }
  GlobalFree(uiData->pUsrDfnInfo);
  // Clearing the pointer makes repeated calls harmless and tells the handlers that there is no
  // list any more.
  uiData->pUsrDfnInfo = nullptr;
}

INT uiSetDefaultDefineInfo(UiData* uiData, UsrDfnInfo* head) {
  if (!uiData || !head) return 0;
  for (UsrDfnNode* node = head->pFirst; node; node = node->pNext) {
    // Without administrator rights the sizes stay as they are and just the names go back to their
    // defaults. Nothing is shown or saved here; uiUspDEFAULT refreshes the controls, and OK does
    // the saving.
    if (head->dwAdmin) node->wWidth = kA4Width, node->wLength = kA4Length;
    lstrcpynW(node->pDspName, node->pDefaultName, UI_USRDFN_NAME_CCH);
  }
  head->wWidthSpinPos = head->wLengthSpinPos = 0;
  head->dwOneShot = 0;
  head->wUnit = (WORD)uiData_GetDefaultUnit(uiData);
  return 1;
}

UsrDfnNode* uiGetDefineNode(UsrDfnInfo* head, INT n) {
  // Slots count from 0. A negative number or one past the end gives null, which the callers turn
  // into a result of 0.
  if (!head || n < 0) return nullptr;
  UsrDfnNode* node = head->pFirst;
  for (INT i = 0; node && i < n; ++i) node = node->pNext;
  return node;
}

// ---- Display ----------------------------------------------------------------------------

INT uiSetDefineLB(HWND dialog, UsrDfnInfo* head, INT select) {
  HWND list = GetDlgItem(dialog, IDC_USRDFN_LIST);
  if (!list || !head) return 0;
  // Redrawing is off while the items are replaced, which avoids flicker. Items are added in slot
  // order, as currentSlot expects, and the selection is set again at the end because the reset has
  // dropped it.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (UsrDfnNode* node = head->pFirst; node; node = node->pNext) {
    WCHAR size[64] = {}, line[128] = {};
    // The list shows whole millimetres in either unit, cut and not rounded: 2159 prints as 215. A
    // length of 1000, which is 100 mm, or more is printed three places wide, a shorter one two.
    wsprintfW(size, node->wLength >= 1000 ? u"%3d x %3d mm" : u"%3d x %2d mm", node->wWidth / 10,
              node->wLength / 10);
    wsprintfW(line, u"%s\t%s\t%s", node->pDefaultName, size, node->pDspName);
    SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)line);
  }
  SendMessageW(list, LB_SETCURSEL, (WPARAM)select, 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  return 1;
}

namespace {
INT showValue(HWND dialog, INT id, LONG tenthsMm, INT unit) {
  WCHAR text[32] = {};
  if (!uiSetDefineValue(text, 32, toDisplay(tenthsMm, unit), unit)) return 0;
  SetDlgItemTextW(dialog, id, text);
  return 1;
}
}  // namespace

INT uiSetDefineWidth(HWND dialog, UsrDfnInfo* head, INT n) {
  UsrDfnNode* node = uiGetDefineNode(head, n);
  return node ? showValue(dialog, IDC_USRDFN_WIDTH, node->wWidth, head->wUnit) : 0;
}

INT uiSetDefineLength(HWND dialog, UsrDfnInfo* head, INT n) {
  UsrDfnNode* node = uiGetDefineNode(head, n);
  return node ? showValue(dialog, IDC_USRDFN_LENGTH, node->wLength, head->wUnit) : 0;
}

INT uiSetDefineName(HWND dialog, UsrDfnInfo* head, INT n) {
  UsrDfnNode* node = uiGetDefineNode(head, n);
  if (!node) return 0;
  // An empty display name means the slot has no name of its own, so the box is unticked and the
  // edit is blank and disabled. A named slot can be edited only with the user permission.
  const bool named = node->pDspName[0] != 0;
  CheckDlgButton(dialog, IDC_USRDFN_NAME_CHECK, named ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(dialog, IDC_USRDFN_NAME, named ? node->pDspName : u"");
  const BOOL enable = named && uiGetUserPermission() ? TRUE : FALSE;
  EnableWindow(GetDlgItem(dialog, IDC_USRDFN_NAME_LABEL), enable);
  EnableWindow(GetDlgItem(dialog, IDC_USRDFN_NAME), enable);
  return 1;
}

INT uiSetDefineUnit(HWND dialog, UsrDfnInfo* head) {
  if (!head) return 0;
  CheckDlgButton(dialog, IDC_USRDFN_MM, head->wUnit == UI_UNIT_MM ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_USRDFN_INCH, head->wUnit == UI_UNIT_INCH ? BST_CHECKED : BST_UNCHECKED);
  return 1;
}

INT uiSetDefineTitle(HWND dialog, UsrDfnInfo* head) {
  // The titles include the permitted range, so this must run again after each change of unit.
  // Without a list it returns 0 and leaves the titles alone.
  UsrDfnNode* node = uiGetDefineNode(head, 0);
  if (!node) return 0;
  HINSTANCE res = uiGetDlgHInst(dialog);
  if (!res) res = resource_get_hInstance();
  const INT unit = head->wUnit;
  const INT labels[] = {IDC_USRDFN_WIDTH_UNIT, IDC_USRDFN_LENGTH_UNIT, 0};
  uiMmInchUpdateUnitTxt(dialog, unit, labels);
  const Ranges r = rangesOf(node, unit);
  const INT places = unit == UI_UNIT_INCH ? 2 : 1;
  struct {
    INT control;
    UINT name;
    INT accel;
    LONG lo, hi;
  } titles[] = {{IDC_USRDFN_WIDTH_TITLE, IDS_WIDTH, IDS_ACCEL_WIDTH_TITLE, r.minWidth, r.maxWidth},
                {IDC_USRDFN_LENGTH_TITLE, IDS_LENGTH, IDS_ACCEL_LENGTH_TITLE, r.minLength, r.maxLength}};
  for (const auto& t : titles) {
    LPWSTR range = nullptr;
    WCHAR title[128] = {};
    // A range text that cannot be made skips just this title; the other one is still set.
    if (!uiCom_MakeMmInchRangeString(res, t.lo, t.hi, places, unit, &range)) continue;
    std::u16string extra = u" ";
    extra += range;
    GlobalFree(range);
    uiDspCom_MakeResTitle(res, title, 128, (INT)t.name, t.accel, (INT)IDS_TITLE_SUFFIX, extra.c_str());
    SetDlgItemTextW(dialog, t.control, title);
  }
  return 1;
}

INT uiSetDefineValue(LPWSTR out, INT chars, LONG value, INT unit) {
  // The value is a whole number of display units and the point is put in by division: 827 in
  // inches prints as 8.27, 805 as 8.05, and 2100 in millimetres as 210.0. Negative values are
  // refused.
  if (!out || chars <= 0 || value < 0) return 0;
  WCHAR text[32] = {};
  if (unit == UI_UNIT_INCH)
    wsprintfW(text, u"%d.%d%d", (int)(value / 100), (int)((value / 10) % 10), (int)(value % 10));
  else
    wsprintfW(text, u"%d.%d", (int)(value / 10), (int)(value % 10));
  lstrcpynW(out, text, chars);
  return 1;
}

LONG uiGetDefineValue(LPCWSTR text, INT unit, LONG limit) {
  // Reads the text back into display units: 8.27 inches gives (8 * 10 + 2) * 10 + 7 = 827, 8.2
  // gives 820, and 210.5 mm gives 2105. Signs, blanks and surplus decimals give -1. Text without
  // any digit counts as 0, which is left to the caller's lower limit.
  if (!text) return -1;
  const INT maxFraction = unit == UI_UNIT_INCH ? 2 : 1;
  const WCHAR* dot = text;
  while (*dot && *dot != u'.') ++dot;
  LONG d1 = 0, d2 = 0;
  if (*dot == u'.' && dot[1]) {
    const WCHAR* fraction = dot + 1;
    INT length = 0;
    while (fraction[length]) ++length;
    if (length > maxFraction) return -1;
    if (fraction[0] < u'0' || fraction[0] > u'9') return -1;
    d1 = fraction[0] - u'0';
    if (unit == UI_UNIT_INCH && length == 2) {
      if (fraction[1] < u'0' || fraction[1] > u'9') return -1;
      d2 = fraction[1] - u'0';
    }
  }
  // The integer part in display units; refused as soon as it exceeds the
  // limit, so that no length of entry can wrap around.
  const LONG scale = unit == UI_UNIT_INCH ? 100 : 10;
  LONG integer = 0;
  for (const WCHAR* p = text; p < dot; ++p) {
    if (*p < u'0' || *p > u'9') return -1;
    integer = integer * 10 + (*p - u'0');
    // A coarse stop that still lets the last whole unit through. With a limit of 2970 in
    // millimetres the bound is 298, so 299 ends here, while 298 passes and is refused by the exact
    // comparison below.
    if (integer > limit / scale + 1) return -1;
  }
  const LONG value = unit == UI_UNIT_INCH ? (integer * 10 + d1) * 10 + d2 : integer * 10 + d1;
  return value > limit ? -1 : value;
}

LONG uiUsrDfn_MmToInch(LONG tenthsMm) {
  // An inch is 254 tenths of a millimetre, and adding half the divisor rounds to the nearest
  // hundredth: 2100 gives 210127 / 254 = 827. Negative values are rounded the same way on their
  // positive amount.
  const LONG v = tenthsMm * 100;
  return v >= 0 ? (v + 127) / 254 : -((-v + 127) / 254);
}

LONG uiUsrDfn_InchToMm(LONG hundredthsInch) {
  // Not an exact inverse of uiUsrDfn_MmToInch: 2100 becomes 827, and 827 comes back as 210108 /
  // 100 = 2101. Callers that store the result clamp it for this reason.
  const LONG v = hundredthsInch * 254;
  return v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100);
}

// ---- Checks and storing ---------------------------------------------------------------------

namespace {

// Width (dimension 0) or length (1) of slot n from its edit.
INT updateSize(MsgInfo* msg, HWND dialog, UsrDfnInfo* head, INT n, INT dimension) {
  // Answers 1 when the size was stored, 0 without a slot and a negative code for a refusal. The
  // node is written in the last step, so a refused entry leaves it unchanged.
  UsrDfnNode* node = uiGetDefineNode(head, n);
  if (!node) return 0;
  const INT unit = head->wUnit;
  const Ranges r = rangesOf(node, unit);
  const bool width = dimension == 0;
  const LONG lo = width ? r.minWidth : r.minLength, hi = width ? r.maxWidth : r.maxLength;
  const std::u16string text = editText(dialog, width ? IDC_USRDFN_WIDTH : IDC_USRDFN_LENGTH, 32);
  const LONG value = uiGetDefineValue(text.c_str(), unit, hi);
  // The upper limit was already applied while parsing; this adds the lower one. The limits are in
  // the display unit, like the value.
  if (value < 0 || value < lo || value > hi) return -1;
  // The other dimension in the display unit, and whether it is in range.
  const LONG other = toDisplay(width ? node->wLength : node->wWidth, unit);
  const bool otherInRange =
      width ? other >= r.minLength && other <= r.maxLength : other >= r.minWidth && other <= r.maxWidth;
  // Width may equal length but not exceed it: 300.0 typed as the width with a length of 297.0
  // gives -3. The other size counts only if it is itself in range, since otherwise a bad length
  // could block a correct width.
  if (otherInRange && (width ? other < value : other > value)) return width ? -3 : -2;
  if (!fits(msg, node, dimension, toTenthsMm(value, unit))) return -4;
  // Converting from inches can miss a limit by a tenth of a millimetre. A largest width of 2100 is
  // shown as 8.27, which converts to 2101 and is clamped back to 2100. Millimetre entries were
  // compared with the exact limits and need no clamp.
  const WORD stored = unit == UI_UNIT_INCH
                          ? clampTo(uiUsrDfn_InchToMm(value), width ? node->lMinWidth : node->lMinLength,
                                    width ? node->lMaxWidth : node->lMaxLength)
                          : (WORD)value;
  (width ? node->wWidth : node->wLength) = stored;
  return 1;
}

INT updateSpin(MsgInfo* msg, HWND dialog, UsrDfnInfo* head, INT n, INT dimension, BOOL down) {
  UsrDfnNode* node = uiGetDefineNode(head, n);
  if (!node) return 0;
  const INT unit = head->wUnit;
  const Ranges r = rangesOf(node, unit);
  const bool width = dimension == 0;
  const INT id = width ? IDC_USRDFN_WIDTH : IDC_USRDFN_LENGTH;
  const LONG own = toDisplay(width ? node->wWidth : node->wLength, unit);
  // The step starts from the text in the edit, which may not be stored yet. Text that is
  // unreadable or above the upper limit gives way to the slot's own size. One step is one display
  // unit, so 210.0 mm goes to 210.1 and 8.27 inches to 8.28.
  LONG value = uiGetDefineValue(editText(dialog, id, 32).c_str(), unit, width ? r.maxWidth : r.maxLength);
  if (value < 0) value = own;
  value += down ? -1 : 1;
  // The imageable area is checked before the value is brought into range. A refusal returns here,
  // with the slot and the edit's text as they were.
  if (!fits(msg, node, dimension, toTenthsMm(value < 0 ? 0 : value, unit))) {
    warn(dialog, IDS_NO_AREA);
    return -4;
  }
  const LONG otherValue = toDisplay(width ? node->wLength : node->wWidth, unit);
  // The same number is tested against both ranges, but each branch uses one answer: a width step
  // asks whether the length is in range, and a length step asks the same of the width.
  const bool lengthInRange = otherValue >= r.minLength && otherValue <= r.maxLength;
  const bool widthInRange = otherValue >= r.minWidth && otherValue <= r.maxWidth;
  // A value that leaves the range stops at the limit, or at the other size if that lies nearer.
  // With a largest width of 2970 and a length of 2500, a step to 2971 gives 2500 and not 2970,
  // which would exceed the length. A length falling below its minimum is treated the same way
  // against the width.
  if (width) {
    if (value < r.minWidth)
      value = r.minWidth;
    else if (value > r.maxWidth)
      value = lengthInRange && otherValue < r.maxWidth ? otherValue : r.maxWidth;
  } else {
    if (value > r.maxLength)
      value = r.maxLength;
    else if (value < r.minLength)
      value = widthInRange && otherValue > r.minLength ? otherValue : r.minLength;
  }
  // The sizes may still cross after that adjustment. With width and length both at 2100, a step up
  // makes the width 2101; it is refused, and the edit shows the slot's own width again.
  if (width ? lengthInRange && otherValue < value : widthInRange && otherValue > value) {
    // The mark is set before the message opens, so the edit's loss of focus to the box is not
    // checked as an entry. A crossing that finds the mark already set clears it and shows no
    // message.
    const DWORD wasSet = head->dwOneShot;
    head->dwOneShot = wasSet ? 0 : 1;
    if (!wasSet) width ? uiDisplayDefineWidthMessage(dialog) : uiDisplayDefineLengthMessage(dialog);
    width ? uiSetDefineWidth(dialog, head, n) : uiSetDefineLength(dialog, head, n);
    SetFocus(GetDlgItem(dialog, id));
    return width ? -3 : -2;
  }
  WCHAR text[32] = {};
  uiSetDefineValue(text, 32, value, unit);
  SetDlgItemTextW(dialog, id, text);
  const WORD stored = unit == UI_UNIT_INCH
                          ? clampTo(uiUsrDfn_InchToMm(value), width ? node->lMinWidth : node->lMinLength,
                                    width ? node->lMaxWidth : node->lMaxLength)
                          : (WORD)value;
  (width ? node->wWidth : node->wLength) = stored;
  return 1;
}

}  // namespace

INT uiUpdateDefineWidth(MsgInfo* msg, HWND dialog, UsrDfnInfo* head, INT n) {
  return updateSize(msg, dialog, head, n, 0);
}
INT uiUpdateDefineLength(MsgInfo* msg, HWND dialog, UsrDfnInfo* head, INT n) {
  return updateSize(msg, dialog, head, n, 1);
}
INT uiUpdateDefineWidthSpin(MsgInfo* msg, HWND dialog, UsrDfnInfo* head, INT n, BOOL down) {
  return updateSpin(msg, dialog, head, n, 0, down);
}
INT uiUpdateDefineLengthSpin(MsgInfo* msg, HWND dialog, UsrDfnInfo* head, INT n, BOOL down) {
  return updateSpin(msg, dialog, head, n, 1, down);
}

INT uiUpdateDefineName(HWND dialog, UsrDfnInfo* head, INT n) {
  UsrDfnNode* node = uiGetDefineNode(head, n);
  if (!node) return 0;
  HWND edit = GetDlgItem(dialog, IDC_USRDFN_NAME);
  if (!IsWindowEnabled(edit)) {
    node->pDspName[0] = 0;
    return 1;
  }
  // The limit counts bytes while the edit counts characters, so more text is read than a valid
  // name can have. A name that is too long is replaced in the edit by the slot's old one and 0 is
  // returned.
  const std::u16string text = editText(dialog, IDC_USRDFN_NAME, kNameReadChars);
  if (uiCom_GetStringLength(text.c_str()) > UI_USRDFN_NAME_BYTES) {
    SetWindowTextW(edit, node->pDspName);
    return 0;
  }
  lstrcpynW(node->pDspName, text.c_str(), UI_USRDFN_NAME_CCH);
  return 1;
}

INT uiUpdateDefineNameCheck(HWND dialog, UsrDfnInfo* head, INT n) {
  UsrDfnNode* node = uiGetDefineNode(head, n);
  if (!node) return 0;
  const bool ticked = IsDlgButtonChecked(dialog, IDC_USRDFN_NAME_CHECK) == BST_CHECKED;
  EnableWindow(GetDlgItem(dialog, IDC_USRDFN_NAME_LABEL), ticked);
  EnableWindow(GetDlgItem(dialog, IDC_USRDFN_NAME), ticked);
  // Unticking erases the name in the list at once, so ticking the box again starts from an empty
  // name.
  if (!ticked) node->pDspName[0] = 0;
  SetDlgItemTextW(dialog, IDC_USRDFN_NAME, node->pDspName);
  return 1;
}

namespace {

// The printer opened for administering, by the name of printer information
// level 2; null when it cannot be.
HANDLE openForAdmin(UiData* uiData) {
  std::u16string name;
  DWORD needed = 0;
  // The dialog's own printer handle serves just to learn the printer's name, with a first call
  // that asks for the buffer size.
  if (uiData->hPrinter && !GetPrinterW(uiData->hPrinter, 2, nullptr, 0, &needed) && needed) {
    std::string buf(needed, '\0');
    if (GetPrinterW(uiData->hPrinter, 2, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
      if (info->pPrinterName) name = info->pPrinterName;
    }
  }
  if (name.empty()) return nullptr;
  // A second handle is opened with full access, which fails for a user without the rights; the
  // null result then ends the save. On success the caller owns the handle and must close it.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  return OpenPrinterW(name.data(), &printer, &defaults) ? printer : nullptr;
}

}  // namespace

INT uiSaveDefineSize(MsgInfo* msg, UiData* uiData, UsrDfnInfo* head) {
  // Stores each size in three places: the printer's form, the settings of the open dialog and the
  // printer's own data. Without administrator rights it returns 0 before touching any of them.
  if (!msg || !uiData || !head || !head->dwAdmin) return 0;
  HANDLE printer = openForAdmin(uiData);
  if (!printer) return 0;
  INT i = 0;
  for (UsrDfnNode* node = head->pFirst; node; node = node->pNext, ++i) {
    FORM_INFO_1W form{};
    form.Flags = FORM_PRINTER;
    form.pName = node->pDefaultName;
    // From tenths to thousandths of a millimetre, so 2100 becomes 210000. The imageable area of
    // the form is set to the whole sheet.
    form.Size.cx = (LONG)node->wWidth * 100;
    form.Size.cy = (LONG)node->wLength * 100;
    form.ImageableArea = RECTL{0, 0, form.Size.cx, form.Size.cy};
    // A form that cannot be set is not reported; the settings still follow.
    SetFormW(printer, node->pDefaultName, 1, reinterpret_cast<LPBYTE>(&form));
  }
  std::string block(PD_BLOCK_SIZE, '\0');
  INT result = 0;
  // The printer's present data is read first and just the slot settings in it are replaced, so the
  // rest of the block goes back as it was.
  if (pd_GetPrinterData(printer, block.data(), uiData->hCddd)) {
    result = 1;
    i = 0;
    for (UsrDfnNode* node = head->pFirst; node && result; node = node->pNext, ++i) {
      // The slot's position in the list selects its settings, so the list must keep the order in
      // which uiInitDefineInfo built it.
      const WORD w = (WORD)(UI_USRDFN_WIDTH_ID + i), l = (WORD)(UI_USRDFN_LENGTH_ID + i);
      if (!writeNumber(msg->pDevmode, msg->pPrinterData, w, node->wWidth) ||
          !writeNumber(msg->pDevmode, msg->pPrinterData, l, node->wLength) ||
          !writeNumber(msg->pDevmode, block.data(), w, node->wWidth) ||
          !writeNumber(msg->pDevmode, block.data(), l, node->wLength))
        result = 0;
    }
    // The block goes back to the printer only if each write before it worked. Settings already
    // written to the open dialog are not undone.
    if (result) pd_SetPrinterData(printer, block.data(), uiData->dwPermission ? TRUE : FALSE);
  }
  ClosePrinter(printer);
  return result;
}

INT uiSaveDefineName(MsgInfo* msg, UiData* uiData, UsrDfnInfo* head) {
  // Unlike the sizes, names are not tied to dwAdmin, but the printer must still open with full
  // access. Each name goes to the dialog's settings and to the printer's block, following the same
  // read, change and write back as the sizes.
  if (!msg || !uiData || !head) return 0;
  HANDLE printer = openForAdmin(uiData);
  if (!printer) return 0;
  std::string block(PD_BLOCK_SIZE, '\0');
  INT result = 0;
  if (pd_GetPrinterData(printer, block.data(), uiData->hCddd)) {
    result = 1;
    INT i = 0;
    for (UsrDfnNode* node = head->pFirst; node && result; node = node->pNext, ++i) {
      const WORD id = (WORD)(UI_USRDFN_NAME_ID + i);
      if (!writeName(msg->pDevmode, msg->pPrinterData, id, node->pDspName) ||
          !writeName(msg->pDevmode, block.data(), id, node->pDspName))
        result = 0;
    }
    if (result) pd_SetPrinterData(printer, block.data(), uiData->dwPermission ? TRUE : FALSE);
  }
  ClosePrinter(printer);
  return result;
}

// ---- Messages ---------------------------------------------------------------------------------

INT uiDisplayDefineWidthMessage(HWND dialog) {
  warn(dialog, IDS_WIDTH_ABOVE);
  return 1;
}
INT uiDisplayDefineLengthMessage(HWND dialog) {
  warn(dialog, IDS_LENGTH_BELOW);
  return 1;
}

INT uiDisplayDefineValueMessage(HWND dialog, UsrDfnInfo* head, INT n, BOOL length) {
  UsrDfnNode* node = uiGetDefineNode(head, n);
  if (!node) return 0;
  HINSTANCE res = uiGetDlgHInst(dialog);
  if (!res) res = resource_get_hInstance();
  WCHAR item[64] = {}, lo[32] = {}, hi[32] = {};
  LoadStringW(res, length ? IDS_LENGTH : IDS_WIDTH, item, 64);
  const Ranges r = rangesOf(node, head->wUnit);
  // Both limits are printed in the unit on show, so the message agrees with what the user typed.
  uiSetDefineValue(lo, 32, length ? r.minLength : r.minWidth, head->wUnit);
  uiSetDefineValue(hi, 32, length ? r.maxLength : r.maxWidth, head->wUnit);
  LPWSTR text = nullptr;
  if (!uiMakeMsg(nullptr, &text, 512, IDS_RANGE_MESSAGE, item, lo, hi) || !text) return 0;
  uiMsgWindow(dialog, (INT)IDS_CAPTION, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text);
  GlobalFree(text);
  return 1;
}

// ---- Row handlers -------------------------------------------------------------------------------

INT uiUspDfnPprList(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  UsrDfnInfo* head = headOf(dialog);
  if (!head) return 0;
  if (message == WM_INITDIALOG) {
    static const INT kTabs[] = {70, 120};
    // The two stops line up the columns that uiSetDefineLB separates with tabs: default name, size
    // and display name.
    SendDlgItemMessageW(dialog, IDC_USRDFN_LIST, LB_SETTABSTOPS, 2, (LPARAM)kTabs);
    uiSetDefineLB(dialog, head, 0);
  } else if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
    const INT n = currentSlot(dialog);
    uiSetDefineWidth(dialog, head, n);
    uiSetDefineLength(dialog, head, n);
    uiSetDefineName(dialog, head, n);
  }
  return 1;
}

namespace {
// Handles both size edits. An entry is checked when the edit loses the focus, not while the user
// is typing.
INT sizeEdit(MsgInfo* msg, UINT message, WPARAM wParam, BOOL length) {
  HWND dialog = uiGetDlgHWnd(msg);
  UsrDfnInfo* head = headOf(dialog);
  if (!head) return 0;
  const INT id = length ? IDC_USRDFN_LENGTH : IDC_USRDFN_WIDTH;
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kEditChars, 0);
    length ? uiSetDefineLength(dialog, head, 0) : uiSetDefineWidth(dialog, head, 0);
    return 1;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != EN_KILLFOCUS) return 1;
  // This loss of focus was caused by a message box of the dialog. It uses up the mark and is not
  // checked, or one wrong entry would bring up message after message.
  if (head->dwOneShot) {
    head->dwOneShot = 0;
    return 1;
  }
  const INT n = currentSlot(dialog);
  const INT result =
      length ? uiUpdateDefineLength(msg, dialog, head, n) : uiUpdateDefineWidth(msg, dialog, head, n);
  if (result == 1) {
    // Showing the stored value again puts the text into its full form, so 210 becomes 210.0. The
    // list is refilled because it shows the size too.
    length ? uiSetDefineLength(dialog, head, n) : uiSetDefineWidth(dialog, head, n);
    refillKeepingSelection(dialog, head);
  } else if (result < 0) {
    // Set before the report, whose message box takes the focus away from this edit.
    head->dwOneShot = 1;
    reportFailure(dialog, head, n, result, length);
    // The focus came back to the edit; a later loss is checked again.
    head->dwOneShot = 0;
  }
  return 1;
}
}  // namespace

INT uiUspDfnShrtEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  return sizeEdit(msg, message, wParam, FALSE);
}
INT uiUspDfnLngEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  return sizeEdit(msg, message, wParam, TRUE);
}

INT uiUspSpin(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  UsrDfnInfo* head = headOf(dialog);
  // Answers 1 for messages it has no use for, and also after the list has been freed.
  if (!head || message != WM_VSCROLL || !row) return 1;
  const bool length = row->iResId == IDC_USRDFN_LENGTH_SPIN;
  if (LOWORD(wParam) == SB_THUMBPOSITION) {
    const WORD pos = HIWORD(wParam);
    WORD& last = length ? head->wLengthSpinPos : head->wWidthSpinPos;
    // The position gives just the direction; the value itself comes from the edit. From 5 to 6
    // counts as down and lowers the size, from 5 to 4 as up. At the ends the position cannot move
    // on, so a repeated position other than 0 still counts as down and 0 counts as up.
    const BOOL down = pos >= last && pos != 0;
    last = pos;
    const INT n = currentSlot(dialog);
    length ? uiUpdateDefineLengthSpin(msg, dialog, head, n, down)
           : uiUpdateDefineWidthSpin(msg, dialog, head, n, down);
  } else if (LOWORD(wParam) == SB_ENDSCROLL) {
    // The list is refilled once, when the scrolling ends, and not at each step.
    refillKeepingSelection(dialog, head);
  }
  (void)lParam;
  return 1;
}

INT uiUspDfnRadio(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl* row, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  UsrDfnInfo* head = headOf(dialog);
  if (!head || !row) return 0;
  if (message == WM_INITDIALOG) {
    uiSetDefineUnit(dialog, head);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    // Just the unit of display changes. The nodes keep their tenths of a millimetre, so switching
    // back and forth costs no precision, and the titles and both edits need only be shown again.
    head->wUnit = row->iResId == IDC_USRDFN_INCH ? UI_UNIT_INCH : UI_UNIT_MM;
    uiSetDefineUnit(dialog, head);
    uiSetDefineTitle(dialog, head);
    const INT n = currentSlot(dialog);
    uiSetDefineWidth(dialog, head, n);
    uiSetDefineLength(dialog, head, n);
  }
  return 1;
}

INT uiUspNameCheck(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  UsrDfnInfo* head = headOf(dialog);
  if (!head) return 0;
  if (message == WM_INITDIALOG) {
    uiSetDefineName(dialog, head, 0);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    uiUpdateDefineNameCheck(dialog, head, currentSlot(dialog));
    refillKeepingSelection(dialog, head);
  }
  return 1;
}

INT uiUspDfnNameEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl* row, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  UsrDfnInfo* head = headOf(dialog);
  // The label row uses this handler as well, and it is let through here without any work.
  if (!head || !row || row->iResId != IDC_USRDFN_NAME) return 1;
  if (message == WM_INITDIALOG) {
    // This limit counts characters. A name with double-byte characters can pass it and still have
    // too many bytes, which uiUpdateDefineName catches.
    SendDlgItemMessageW(dialog, IDC_USRDFN_NAME, EM_LIMITTEXT, UI_USRDFN_NAME_BYTES, 0);
    return 1;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != EN_CHANGE) return 1;
  HWND edit = GetDlgItem(dialog, IDC_USRDFN_NAME);
  const std::u16string text = editText(dialog, IDC_USRDFN_NAME, kNameReadChars);
  // A name that has just reached its full length gets the caret at its end.
  if (uiCom_GetStringLength(text.c_str()) == UI_USRDFN_NAME_BYTES)
    SendMessageW(edit, EM_SETSEL, (WPARAM)text.size(), (LPARAM)text.size());
  uiUpdateDefineName(dialog, head, currentSlot(dialog));
  refillKeepingSelection(dialog, head);
  return 1;
}

INT uiUspDEFAULT(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* uiData = uiGetUiData(dialog);
  UsrDfnInfo* head = headOf(dialog);
  if (!head || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 1;
  // Taking the focus first makes a size edit finish its own check now. Left until later, that
  // check could write the old text over the defaults set below.
  SetFocus(GetDlgItem(dialog, IDC_USRDFN_DEFAULT));
  uiSetDefaultDefineInfo(uiData, head);
  uiSetDefineLB(dialog, head, 0);
  uiSetDefineWidth(dialog, head, 0);
  uiSetDefineLength(dialog, head, 0);
  uiSetDefineName(dialog, head, 0);
  uiSetDefineUnit(dialog, head);
  uiSetDefineTitle(dialog, head);
  // The controls go back to 0 together with the positions remembered in the head. uiUspSpin
  // compares the two, so a difference would turn the first step the wrong way.
  SendDlgItemMessageW(dialog, IDC_USRDFN_WIDTH_SPIN, UDM_SETPOS, 0, 0);
  SendDlgItemMessageW(dialog, IDC_USRDFN_LENGTH_SPIN, UDM_SETPOS, 0, 0);
  return 1;
}

INT uiUspOK(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 1;
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* uiData = uiGetUiData(dialog);
  UsrDfnInfo* head = headOf(dialog);
  if (head) {
    // If OK is chosen from the keyboard an edit can still hold the focus, and its entry has not
    // been checked yet. That one edit is checked here; an edit left earlier was checked when it
    // lost the focus.
    HWND focus = GetFocus();
    const INT n = currentSlot(dialog);
    for (BOOL length : {FALSE, TRUE}) {
      if (focus != GetDlgItem(dialog, length ? IDC_USRDFN_LENGTH : IDC_USRDFN_WIDTH)) continue;
      const INT result =
          length ? uiUpdateDefineLength(msg, dialog, head, n) : uiUpdateDefineWidth(msg, dialog, head, n);
      // A refused entry keeps the dialog open, with nothing saved and the list still in place.
      if (result < 0) {
        // The edit loses the focus to the message: that loss is not checked again.
        head->dwOneShot = 1;
        reportFailure(dialog, head, n, result, length);
        return 1;
      }
    }
    // Sizes go first, then names. Each method opens and closes the printer for itself, so names
    // are still tried when the sizes were not saved.
    uiSaveDefineSize(msg, uiData, head);
    uiSaveDefineName(msg, uiData, head);
  }
  // Freed before the dialog ends, so a late loss of focus finds no list and starts no check.
  uiFreeDefineInfo(uiData);
  EndDialog(dialog, IDC_USRDFN_OK);
  return 1;
}

INT uiUspCANCEL(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 1;
  HWND dialog = uiGetDlgHWnd(msg);
  // The edits were made in the list alone, so freeing it discards them and no setting has to be
  // restored.
  uiFreeDefineInfo(uiGetUiData(dialog));
  EndDialog(dialog, IDC_USRDFN_CANCEL);
  return 1;
}
