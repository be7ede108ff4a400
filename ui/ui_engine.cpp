/*
 * Routes the window messages of property-sheet pages and child dialogs to handlers, and from there
 * to the controls described by each dialog's rows. A message is looked up in MessageIndex, the
 * slot found selects a handler from the table of the window kind, and that handler runs with a
 * context built for this one message. What must outlive the message sits in the LParamTbl attached
 * to the window, in the UiData it points to and in the dialog's ControlInfo record. Two flags tie
 * the lifecycle steps together: dwEndCopy is cleared by activation and set by Apply or Reset, so
 * the sheet-wide work runs once per round; dwRebuild is set when Apply releases the runtime tables
 * and makes the next activation build them again.
 */
#include "ui_engine.h"

#include "ctl_button.h"
#include "forms/forms.h"
#include "merge/cdm_merge.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_ctltbl.h"
#include "ui_entry.h"
#include "ui_update.h"
#include "userstore/userstore.h"

namespace {

// A named constant rather than a literal because the button rows below store its address in their
// sub-id field.
constexpr WORD kKeepEnabled = UI_SUBID_KEEP_ENABLED;
// The setting id under which uiSetActive reads and writes the paper size.
constexpr WORD kPaperSize = 8;

// The rows and count of a dialog number; false without them.
bool rowsOf(HWND window, INT dlgNo, const ControlTbl** rows, DWORD* count) {
  *rows = nullptr;
  *count = 0;
  // Both outputs are cleared first because callers ignore the result and rely on null rows with a
  // count of 0.
  return uiGetControlTblPtrAndNum(window, dlgNo, rows, count) != 0;
}

// The first row of `rows` with the control id.
const ControlTbl* rowById(const ControlTbl* rows, DWORD count, INT id) {
  for (DWORD i = 0; rows && i < count; ++i)
    if (rows[i].iResId == id) return &rows[i];
  return nullptr;
}

// Calls the handler of one row. The row's own function goes before the one registered for its
// control type, and the type's function is left in pfnCommon so that an own function can pass work
// on to it. A row with neither answers 1.
INT callRow(MsgInfo* msg, const ControlTbl* row, UINT message, WPARAM wParam, LPARAM lParam) {
  UiCtlFunc typeHandler = uiSearchControlFunc(row->dwCtlType);
  UiCtlFunc handler = row->pfnFunc ? row->pfnFunc : typeHandler;
  if (!handler) return 1;
  msg->pfnCommon = typeHandler;
  msg->uMsg = message;
  INT result = handler(msg, message, wParam, lParam, row, row->lpParam);
  // A handler asks for a redraw by setting dwUpdate. The changed-id list is used by the update
  // before it is freed, and the pointer is then cleared because uiMsg_CallMsgFnc frees whatever
  // list it still finds at the end.
  if (msg->dwUpdate) {
    uiUpdateDisplay(msg, msg->pChangedId);
    msg->dwUpdate = 0;
    if (msg->pChangedId) GlobalFree(msg->pChangedId);
    msg->pChangedId = nullptr;
  }
  msg->pfnCommon = nullptr;
  return result;
}

// A notification record of the given code from the page.
NMHDR notification(HWND window, UINT code) { return NMHDR{window, 0, code}; }

// A null lParam gives code 0, which matches none of the PSN codes compared here, as those are
// negative values held in an unsigned field.
UINT notifyCode(LPARAM lParam) { return lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0; }

void showDisabled(HWND control, bool hide) {
  EnableWindow(control, FALSE);
  ShowWindow(control, hide ? SW_HIDE : SW_SHOW);
}

}  // namespace

// ---- Message table and handler tables -------------------------------------------

const MsgIndexEntry MessageIndex[] = {
    {WM_COMMAND, 0, 0},
    {WM_INITDIALOG, 0, 1},
    {WM_NOTIFY, (SHORT)PSN_SETACTIVE, 2},
    {WM_NOTIFY, (SHORT)PSN_KILLACTIVE, 3},
    {WM_NOTIFY, (SHORT)PSN_RESET, 4},
    {WM_NOTIFY, (SHORT)PSN_APPLY, 5},
    {WM_NOTIFY, (SHORT)PSN_HELP, 6},
    {WM_NOTIFY, -551, 7},  // TCN_SELCHANGE
    {WM_VSCROLL, 0, 8},
    {WM_HSCROLL, 0, 9},
    {WM_HELP, 0, 10},
    {WM_CONTEXTMENU, 0, 11},
    {WM_MEASUREITEM, 0, 12},
    {WM_DRAWITEM, 0, 13},
    {WM_ERASEBKGND, 0, 14},
    {WM_VKEYTOITEM, 0, 15},
    {WM_QUERYNEWPALETTE, 0, 16},
    {WM_PALETTECHANGED, 0, 17},
    {WM_PAINT, 0, 18},
    {WM_MOUSEMOVE, 0, 19},
    {WM_DESTROY, 0, 20},
    {UI_MSG_GETDLGNO, 0, 21},
    {UI_MSG_CONTROL, 0, 22},
    {UI_MSG_CONTROL2, 0, 23},
    {UI_MSG_ALLCONST, 0, 24},
    {0, 0, 0},
};

// The position in this list is the slot number used by MessageIndex, so both must change together.
// Slots 7, 14, 19 and 20 (tab change, erase, mouse move, destroy) are null: uiMsg_CallMsgFnc
// answers 0 for them unless the caller has put in a handler through uiMsg_ReplaceMsgFnc.
#define UI_FNC_TABLE(init)                                                                                 \
  {                                                                                                        \
    uiMsg_SndMsgTargetControl, init, uiMsg_SetActive, uiMsg_KillActive, uiMsg_Reset, uiMsg_Apply,          \
        uiMsg_Help, nullptr, uiMsg_SndMsgTargetControl, uiMsg_SndMsgTargetControl, uiMsg_Help, uiMsg_Help, \
        uiMsg_MeasureItem, uiMsg_SndMsgTargetControl, nullptr, uiMsg_SndMsgTargetControl,                  \
        uiMsg_SndMsgAllControl, uiMsg_SndMsgAllControl, uiMsg_SndMsgAllControl, nullptr, nullptr,          \
        uiMsg_GetDlgNo, uiMsg_SndMsgTargetControl, uiMsg_SndMsgTargetControl, uiMsg_DisplayConstMsg        \
  }
const UiMsgFnc FncTbl_Root[UI_SLOT_COUNT] = UI_FNC_TABLE(uiMsg_InitDialogRoot);
const UiMsgFnc FncTbl_ChildTab[UI_SLOT_COUNT] = UI_FNC_TABLE(uiMsg_InitDialogChildTab);
const UiMsgFnc FncTbl_ChildDlg[UI_SLOT_COUNT] = UI_FNC_TABLE(uiMsg_InitDialogChildDlg);
#undef UI_FNC_TABLE

// IDCANCEL has a row of its own beside 1091 because Windows sends that id for the Escape key and
// the close box. Default has no sub-id word, so it is dimmed without permission like an ordinary
// control. The row count 5 is repeated as a literal where this table is searched.
const ControlTbl UiIdTblComButton[5] = {
    {1092, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&UiBtnParamOK, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {1091, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&UiBtnParamCancel, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {IDCANCEL, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&UiBtnParamCancel, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {1090, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&UiBtnParamDefault, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1341, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&UiBtnParamHelp, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
};

// Scans the index up to the entry with message 0. The answer 1 means the message has a slot; the
// handler stored may still be null for a slot the tables leave empty.
INT uiMsg_GetMsgFncTemplete(UINT message, WPARAM, LPARAM lParam, SHORT kind, UiMsgFnc* handler, WORD* slot) {
  const UiMsgFnc* table = kind == UI_WND_ROOT       ? FncTbl_Root
                          : kind == UI_WND_CHILDTAB ? FncTbl_ChildTab
                          : kind == UI_WND_CHILDDLG ? FncTbl_ChildDlg
                                                    : nullptr;
  if (!table) return 0;
  for (const MsgIndexEntry* e = MessageIndex; e->wMessage; ++e) {
    if (e->wMessage != message) continue;
    // The unsigned code is narrowed to SHORT to compare with the table: a tab change arrives as
    // 0xFFFFFDD9, its low word 0xFDD9 reads as -551, and slot 7 is chosen. Entries for other
    // messages ignore their code column.
    if (message == WM_NOTIFY && (!lParam || (SHORT)notifyCode(lParam) != e->sCode)) continue;
    if (handler) *handler = table[e->wSlot];
    if (slot) *slot = e->wSlot;
    return 1;
  }
  return 0;
}

// Differing slots also answer 1 and leave the handler alone, so a procedure can call this once for
// each slot it overrides.
INT uiMsg_ReplaceMsgFnc(UiMsgFnc replacement, WORD replaceSlot, UiMsgFnc* handler, WORD slot) {
  if (replaceSlot >= UI_SLOT_COUNT || slot >= UI_SLOT_COUNT || !handler) return 0;
  if (replaceSlot == slot) *handler = replacement;
  return 1;
}

// Fills the record for one message. The rows are set before the allocation, so they are present
// even when 0 is returned for lack of memory.
INT local_InitDspPrpInfo(UiDspPrpInfo* info, HWND window, INT dlgNo, UINT message, SHORT kind) {
  if (!info) return 0;
  *info = UiDspPrpInfo{};
  info->sWndKind = kind;
  rowsOf(window, dlgNo, &info->pControlTbl, &info->dwControlNum);
  info->pMsgInfo = static_cast<MsgInfo*>(GlobalAlloc(GPTR, sizeof(MsgInfo)));
  if (!info->pMsgInfo) return 0;
  // A root page takes its real parent window; tabs and child dialogs take the owner recorded in
  // their table, or null while they have none.
  LParamTbl* table = uiTabGetUiLParamTblPtr(window);
  HWND parent = kind == UI_WND_ROOT ? GetParent(window) : (table ? table->hWndOwner : nullptr);
  return uiInitMsgInfo(info->pMsgInfo, window, parent, dlgNo, message, kind);
}

// The context lives for this call alone, so a message sent from inside a handler gets its own and
// cannot disturb the outer one. Anything a handler wants to keep must go into the UiData or the
// ControlInfo record.
INT uiMsg_CallMsgFnc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, SHORT kind,
                     UiMsgFnc handler) {
  if (!handler) return 0;
  UiDspPrpInfo info{};
  local_InitDspPrpInfo(&info, window, dlgNo, message, kind);
  // Without memory the context holds no window and the handlers answer
  // their neutral results.
  MsgInfo empty{};
  if (!info.pMsgInfo) {
    // uiSetActive and uiKillActive stop on this dialog number.
    empty.iDlgNo = UI_DLG_NONE;
    info.pMsgInfo = &empty;
  }
  INT result = handler(window, message, wParam, lParam, dlgNo, &info);
  // The stand-by context is on the stack and must not reach GlobalFree. For the allocated one, the
  // id list is freed first because its pointer is stored inside the block.
  if (info.pMsgInfo != &empty) {
    if (info.pMsgInfo->pChangedId) GlobalFree(info.pMsgInfo->pChangedId);
    GlobalFree(info.pMsgInfo);
  }
  return result;
}

// ---- Slot handlers ------------------------------------------------------------------

INT uiMsg_SndMsgTargetControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT,
                              UiDspPrpInfo* info) {
  if (!info || !info->pMsgInfo || !info->pMsgInfo->hWnd) return 1;
  const ControlTbl* target = nullptr;
  if (message == WM_COMMAND || message == WM_DRAWITEM || message == UI_MSG_CONTROL ||
      message == UI_MSG_CONTROL2) {
    // WM_COMMAND carries the notification code in the high word, so the low word alone is the id:
    // 0x00010444 gives 0x0444, which is 1092. The other messages of this branch hold the id in the
    // whole wParam.
    const INT id = message == WM_COMMAND ? (INT)LOWORD(wParam) : (INT)wParam;
    target = rowById(info->pControlTbl, info->dwControlNum, id);
    // The dialog's own rows were searched first, so a dialog can give one of the common button ids
    // a different behaviour.
    if (!target) target = rowById(UiIdTblComButton, 5, id);
  } else {
    // Scroll messages and WM_VKEYTOITEM identify the control by window handle in lParam, so each
    // row's id is turned into a handle and compared. Rows with UI_ID_NONE stand for no window and
    // are passed over.
    for (DWORD i = 0; info->pControlTbl && i < info->dwControlNum && !target; ++i) {
      const ControlTbl* row = &info->pControlTbl[i];
      if (row->iResId != UI_ID_NONE && GetDlgItem(window, row->iResId) == (HWND)lParam) target = row;
    }
  }
  if (!target) return 1;
  return callRow(info->pMsgInfo, target, message, wParam, lParam);
}

INT uiMsg_SndMsgAllControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT, UiDspPrpInfo* info) {
  if (!window || !info || !info->pMsgInfo || !info->pControlTbl) return 1;
  return uiAllControl(info->pMsgInfo, message, wParam, lParam, info->pControlTbl, info->dwControlNum, 0);
}

namespace {
// Shared body of the three initialisation slots; the kind decides where the table comes from and
// whether activation follows at once.
INT initDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, UiDspPrpInfo* info,
               SHORT kind) {
  if (message != WM_INITDIALOG || !info || !info->pMsgInfo) return 1;
  LParamTbl* table = nullptr;
  // A child dialog receives the table itself as its creation parameter, while a property-sheet
  // page receives its PROPSHEETPAGEW, whose lParam field holds the table.
  if (kind == UI_WND_CHILDDLG)
    table = reinterpret_cast<LParamTbl*>(lParam);
  else if (lParam)
    table = reinterpret_cast<LParamTbl*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
  // Must precede uiInitDialog, which copies the owner into the message context as the parent
  // window.
  if (kind == UI_WND_ROOT && table && !table->hWndOwner) table->hWndOwner = GetParent(window);
  INT result = uiInitDialog(window, message, wParam, lParam, table, dlgNo, info->pMsgInfo, &info->pControlTbl,
                            &info->dwControlNum, kind);
  // The tables have just been built, so a leftover flag from an earlier Apply must not make the
  // coming activation build them a second time.
  if (ControlInfo* record = uiGetControlInfoByDlgNo(window, dlgNo)) record->dwRebuild = 0;
  // No property sheet sends PSN_SETACTIVE to a child dialog, so the notification is made up here.
  // It needs the rows that uiInitDialog has just written into the record.
  if (kind == UI_WND_CHILDDLG) {
    NMHDR active = notification(window, (UINT)PSN_SETACTIVE);
    uiSetActive(info->pMsgInfo, window, WM_NOTIFY, 0, (LPARAM)&active, info->pControlTbl, info->dwControlNum);
  }
  return result;
}
}  // namespace

INT uiMsg_InitDialogRoot(HWND w, UINT m, WPARAM wp, LPARAM lp, INT dlgNo, UiDspPrpInfo* info) {
  return initDialog(w, m, wp, lp, dlgNo, info, UI_WND_ROOT);
}
INT uiMsg_InitDialogChildTab(HWND w, UINT m, WPARAM wp, LPARAM lp, INT dlgNo, UiDspPrpInfo* info) {
  return initDialog(w, m, wp, lp, dlgNo, info, UI_WND_CHILDTAB);
}
INT uiMsg_InitDialogChildDlg(HWND w, UINT m, WPARAM wp, LPARAM lp, INT dlgNo, UiDspPrpInfo* info) {
  return initDialog(w, m, wp, lp, dlgNo, info, UI_WND_CHILDDLG);
}

INT uiMsg_SetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT, UiDspPrpInfo* info) {
  if (message != WM_NOTIFY || notifyCode(lParam) != (UINT)PSN_SETACTIVE || !info) return 1;
  return uiSetActive(info->pMsgInfo, window, message, wParam, lParam, info->pControlTbl, info->dwControlNum);
}

INT uiMsg_KillActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT, UiDspPrpInfo* info) {
  if (message != WM_NOTIFY || notifyCode(lParam) != (UINT)PSN_KILLACTIVE || !info) return 1;
  // The value stored below counts when the dialog procedure returns non-zero. With result 0
  // Windows ignores it and the page is left; with result 1 the sheet reads the stored 1 and stays.
  INT result =
      uiKillActive(info->pMsgInfo, window, message, wParam, lParam, info->pControlTbl, info->dwControlNum);
  // A non-zero answer keeps the user on the page.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
  return result;
}

INT uiMsg_Reset(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT, UiDspPrpInfo* info) {
  if (message == WM_NOTIFY && notifyCode(lParam) == (UINT)PSN_RESET && info)
    uiReset(info->pMsgInfo, window, message, wParam, lParam, info->pControlTbl, info->dwControlNum,
            info->sWndKind);
  return 1;
}

INT uiMsg_Apply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT, UiDspPrpInfo* info) {
  if (message != WM_NOTIFY || notifyCode(lParam) != (UINT)PSN_APPLY || !info) return 1;
  LParamTbl* table = uiTabGetUiLParamTblPtr(window);
  UiData* uiData = table ? table->pUiData : nullptr;
  // Read before uiApply, which sets dwEndCopy. A true value also proves that table and uiData are
  // not null, which the condition further down relies on.
  const bool firstOfRound = uiData && !uiData->dwEndCopy;
  INT result = uiApply(info->pMsgInfo, window, message, wParam, lParam, info->pControlTbl, info->dwControlNum,
                       info->sWndKind);
  // The NT 4.0 build keeps the user's record current at OK of the user's
  // default settings, once per OK: nothing else writes it for that sheet
  // before the spooler asks.
  const auto* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
  if (startup_GetBuild() == STARTUP_BUILD_NT4 && firstOfRound && notify->lParam &&
      uiData->wSheetKind == UI_SHEETWORD_USER_DEFAULT && table->work.pPrinterData) {
    BYTE record[USERSETTINGINFO_SIZE] = {};
    if (GetCurrentUserSettingInfo(uiData->hPrinter, table->work.pPrinterData, record))
      SaveCurrentUserSettingInfo(uiData->hPrinter, record, 2);
  }
  // As with leaving a page, this answer takes effect when the result is non-zero: the sheet then
  // stays open. With result 0 the sheet sees 0, which is PSNRET_NOERROR.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID);
  return result;
}

INT uiMsg_Help(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, UiDspPrpInfo*) {
  const bool help = (message == WM_NOTIFY && notifyCode(lParam) == (UINT)PSN_HELP) || message == WM_HELP ||
                    message == WM_CONTEXTMENU;
  return help ? uiHelp(window, message, wParam, lParam, dlgNo) : 1;
}

// Owner-drawn list and combo boxes of fixed height ask for this before WM_INITDIALOG, so the
// answer must not depend on the window's table.
INT uiMsg_MeasureItem(HWND, UINT message, WPARAM, LPARAM lParam, INT, UiDspPrpInfo*) {
  if (message != WM_MEASUREITEM || !lParam) return 1;
  reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 15;
  return 0;
}

// The number travels through the INT that lParam points to, because the return value reports
// whether the message was handled (0) or not (1).
INT uiMsg_GetDlgNo(HWND, UINT message, WPARAM, LPARAM lParam, INT dlgNo, UiDspPrpInfo*) {
  if (message != UI_MSG_GETDLGNO) return 1;
  if (lParam) *reinterpret_cast<INT*>(lParam) = dlgNo;
  return 0;
}

// Shows at most two texts of the whole-settings check, stopping at the first missing one, and then
// releases the check. If the caption cannot be loaded, the check stays in place for a later
// message.
INT uiMsg_DisplayConstMsg(HWND window, UINT message, WPARAM, LPARAM, INT, UiDspPrpInfo*) {
  UiData* uiData = uiGetUiData(window);
  if (message != UI_MSG_ALLCONST || !uiData || !uiData->pAllConstCheck) return 0;
  WCHAR caption[128] = {};
  if (LoadStringW(uiGetDlgHInst(window), 265, caption, 128) <= 0) return 0;
  for (INT i = 0; i < 2; ++i) {
    INT status = 0;
    LPCWSTR text = uiComAllConstCheckStrGet(uiData->pAllConstCheck, i, &status);
    if (!text) break;
    MessageBoxW(window, text, caption, MB_OK | MB_ICONWARNING);
  }
  uiComAllConstCheckDestroy(&uiData->pAllConstCheck);
  return 0;
}

// ---- Lifecycle ----------------------------------------------------------------------

INT uiInitDialog(HWND window, UINT, WPARAM wParam, LPARAM lParam, LParamTbl* table, INT dlgNo, MsgInfo* msg,
                 const ControlTbl** rows, DWORD* count, SHORT kind) {
  if (!table || !msg) return 0;
  // Attached before anything else because the later steps find the table through the window.
  SetWindowLongPtrW(window, DWLP_USER, (LONG_PTR)table);
  UiData* uiData = table->pUiData;
  if (uiData && uiData->wChildDlgTitleDdmId) {
    // The dialog's title is the name of the setting its button opens.
    LPWSTR name = nullptr;
    void* option = nullptr;
    WORD err = 0;
    if (cdddGetSelectItemInfo(uiData->hCddd, uiData->wChildDlgTitleDdmId, nullptr, nullptr, &name, &option,
                              &err) &&
        name)
      SetWindowTextW(window, name);
    if (option) cdddSelectItemInfoFree(option);
    // The id is meant for one dialog; left set, it would also rename the next one opened.
    uiData->wChildDlgTitleDdmId = 0;
  }
  const ControlTbl* r = nullptr;
  DWORD n = 0;
  rowsOf(window, dlgNo, &r, &n);
  if (rows) *rows = r;
  if (count) *count = n;
  // The context was first filled before the table was attached to the window, so it is filled
  // again now that owner and settings can be reached.
  uiInitMsgInfo(msg, window, table->hWndOwner, dlgNo, WM_INITDIALOG, kind);
  local_CheckAllConst(window, table);
  if (!r || !n || !uiTabMakeAllDataTbl(window, msg, table, r, n)) return 0;
  // The result goes back to Windows as the answer to WM_INITDIALOG, where non-zero lets it place
  // the default focus.
  return uiAllControl(msg, WM_INITDIALOG, wParam, lParam, r, n, 0);
}

// Brings the page up to date with the current settings. The result is 0 on every path, which a
// property sheet takes as accepting the activation.
INT uiSetActive(MsgInfo* msg, HWND window, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* rows,
                DWORD count) {
  LParamTbl* table = uiTabGetUiLParamTblPtr(window);
  UiData* uiData = table ? table->pUiData : nullptr;
  if (!msg || !window || !msg->hCddd || !uiGetDlgHInst(window) || !uiData ||
      !uiSetDat_IsExistSettingData(&table->work) || msg->iDlgNo == UI_DLG_NONE)
    return 0;
  uiData_SetDspDlgNo(uiData, msg->iDlgNo);
  // A page shown again after a refused leave keeps the unit it showed.
  if (wParam != (WPARAM)(LONG_PTR)PSN_KILLACTIVE) uiData_InitDspUnit(uiData);
  uiData->dwSkipNullCheck = 0;
  ControlInfo* record = uiGetControlInfoByDlgNo(window, msg->iDlgNo);
  // Set by uiApply after it freed the tables. The page can stay open after Apply, so they must
  // exist again before the values are read below.
  if (record && record->dwRebuild == 1) {
    uiTabMakeAllDataTbl(window, msg, table, rows, count);
    // Apply turned the paper into a form; the page shows the device's paper.
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR form = 0;
    WORD paper = 0;
    // The two calls report success differently: ddm_GetValue with 0, the form lookup with 1. The
    // paper is written back when both succeed; otherwise the stored value stays as it is.
    if (ddm_GetValue(kPaperSize, msg->pDevmode, msg->pPrinterData, &type, &size, &form) == 0 &&
        form_GetPaperIDByFormID(uiData->hPrinter, (WORD)form, &paper) == 1)
      ddm_SetValue(kPaperSize, msg->pDevmode, msg->pPrinterData, type, size, &paper);
  }
  if (record) record->dwRebuild = 0;
  // Opens a new round: the next Apply or Reset does its sheet-wide work again.
  uiData->dwEndCopy = 0;
  // The order matters: values are read, controls placed, constraint states computed, and controls
  // placed again with those states. The first step that fails ends the activation before the
  // controls receive the message.
  if (!uiGetAllDmIdData(msg, rows, count) || !uiTabDspTblPosChange(msg, rows, count) ||
      !uiGetAllConstraintsUpdate(msg, rows, count, UI_CHECK_ACTIVATE, nullptr) ||
      !uiTabDspTblPosChange(msg, rows, count))
    return 0;
  uiAllControl(msg, message, wParam, lParam, rows, count, 0);
  uiFuncNameSet(msg, rows, count, 0);
  // Comes last, since a control handler run after it could enable a control that was just dimmed.
  if (!uiData->dwPermission) local_SetActive_NoPermissionDimout(msg, window, rows, count);
  return 0;
}

// Disables the controls of a user without permission, row by row, and then those on the dialog's
// own dim-out list.
INT local_SetActive_NoPermissionDimout(MsgInfo* msg, HWND window, const ControlTbl* rows, DWORD count) {
  if (!msg || !window) return 0;
  ControlInfo* record = uiGetControlInfoByDlgNo(window, msg->iDlgNo);
  auto pass = [&](const ControlTbl* list, DWORD n) {
    for (DWORD i = 0; list && i < n; ++i) {
      const ControlTbl* row = &list[i];
      if (row->iResId == UI_ID_NONE) continue;
      HWND control = GetDlgItem(window, row->iResId);
      // The first word of the sub-id list holds the flags; a row without a list counts as having
      // none.
      const WORD sub = row->pSubIdTbl ? *row->pSubIdTbl : 0;
      if (sub & UI_SUBID_KEEP_ENABLED) {
        if (control) EnableWindow(control, TRUE);
        continue;
      }
      // Rows marked for their handler are left to it, and controls already disabled keep their
      // present visibility.
      if ((sub & UI_SUBID_BY_HANDLER) || !control || !IsWindowEnabled(control)) continue;
      WORD action = 0;
      // A control whose current constraint has action 6 is hidden; the others stay visible but
      // disabled.
      showDisabled(control, uiGetNowFuncConst(window, row, &action, nullptr) && action == 6);
    }
    // The dialog's dim-out list.
    for (const INT* id = record ? record->pDimOut : nullptr; id && *id != UI_ID_NONE; ++id) {
      HWND control = GetDlgItem(window, *id);
      if (control && IsWindowEnabled(control)) showDisabled(control, false);
    }
  };
  // A page without the common buttons is unharmed, because GetDlgItem finds no window for them and
  // they are skipped.
  pass(UiIdTblComButton, 5);
  pass(rows, count);
  return 1;
}

INT uiKillActive(MsgInfo* msg, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                 const ControlTbl* rows, DWORD count) {
  if (!msg || msg->iDlgNo == UI_DLG_NONE) return 0;
  INT result = uiAllControl(msg, message, wParam, lParam, rows, count, 0);
  // Result 1 means a control refused to let the page go. The page is then activated again so that
  // it shows the settings as they now stand.
  if (result == 1) {
    NMHDR active = notification(window, (UINT)PSN_SETACTIVE);
    uiSetActive(msg, window, WM_NOTIFY, (WPARAM)(LONG_PTR)PSN_KILLACTIVE, (LPARAM)&active, rows, count);
  }
  return result;
}

INT uiReset(MsgInfo* msg, HWND window, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* rows,
            DWORD count, SHORT kind) {
  LParamTbl* table = uiTabGetUiLParamTblPtr(window);
  UiData* uiData = table ? table->pUiData : nullptr;
  if (!msg || !uiData) return 0;
  // The first page of the sheet to be reset takes back the settings for all; the later ones find
  // the flag set and just restore their own controls.
  if (!uiData->dwEndCopy) {
    uiLParamCancelSettingData(table, 0);
    uiData->dwEndCopy = 1;
    // An earlier Apply already stored settings: the sheet ends with OK.
    if (kind == UI_WND_ROOT && uiData->dwApplied == 1) uiApplyMsgSend(window, msg, uiData);
  }
  // The sheet-wide part above needs no valid dialog number, but the control steps below do.
  if (msg->iDlgNo < 0 || msg->iDlgNo >= UI_DLG_COUNT) return 1;
  uiAllControl(msg, UI_MSG_RESTORE, wParam, lParam, rows, count, 0);
  // The handlers get a copy whose code is forced to PSN_RESET, so they see the same notification
  // even if the caller passed null or another code. The tables are freed last because the handlers
  // still run on them.
  NMHDR reset = lParam ? *reinterpret_cast<const NMHDR*>(lParam) : notification(window, 0);
  reset.code = (UINT)PSN_RESET;
  uiAllControl(msg, message, wParam, (LPARAM)&reset, rows, count, 0);
  uiTabFreeAllDataTbl(msg, rows, count);
  return 1;
}

INT uiApply(MsgInfo* msg, HWND window, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* rows,
            DWORD count, SHORT kind) {
  LParamTbl* table = uiTabGetUiLParamTblPtr(window);
  UiData* uiData = table ? table->pUiData : nullptr;
  if (!msg || !uiData) return 0;
  // On OK in a sheet with three visited pages, the first PSN_APPLY runs this block and sets
  // dwEndCopy; the other two skip it, notify their controls and release their tables.
  if (!uiData->dwEndCopy) {
    if (kind == UI_WND_ROOT) {
      uiParentApply(window, uiData, table->work.pDevmode, table->work.pPrinterData);
      uiData->dwApplied = 1;
      uiApplyMsgSend(window, msg, uiData);
      // Apply (not OK) keeps the applied copy for a later Cancel.
      const auto* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
      // A failed renewal returns before dwEndCopy is set, so this page keeps its tables and the
      // next PSN_APPLY runs the block again.
      if (notify && notify->lParam == 0 && !uiLParamRenewalSettingData(table)) return 0;
    } else if (msg->hWndParent) {
      // The settings of a child are not final yet: the sheet above the owner page is told that the
      // page changed, which enables its Apply button.
      SendMessageW(GetParent(msg->hWndParent), PSM_CHANGED, (WPARAM)msg->hWndParent, 0);
    }
    uiData->dwEndCopy = 1;
  }
  if (msg->iDlgNo < 0 || msg->iDlgNo >= UI_DLG_COUNT) return 0;
  PSHNOTIFY apply{};
  // The whole PSHNOTIFY is copied, so a non-null lParam must point to that structure and not to a
  // bare NMHDR.
  if (lParam) apply = *reinterpret_cast<const PSHNOTIFY*>(lParam);
  apply.hdr.code = (UINT)PSN_APPLY;
  INT result = uiAllControl(msg, message, wParam, (LPARAM)&apply, rows, count, 0);
  uiTabFreeAllDataTbl(msg, rows, count);
  // Pairs with the release just above: the window may live on, and its next activation must
  // rebuild the tables.
  if (ControlInfo* record = uiGetControlInfoByDlgNo(window, msg->iDlgNo)) record->dwRebuild = 1;
  return result;
}

INT uiHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo) {
  ControlInfo* record = dlgNo == UI_DLG_NONE ? nullptr : uiGetControlInfoByDlgNo(window, dlgNo);
  UiData* uiData = uiGetUiData(window);
  if (!record || !uiData || !uiData->szHelpFile[0]) return 1;
  auto inPairs = [&](HWND child) {
    // The list holds pairs of control id and help id and ends at control id 0, hence the step of
    // two. A child that is null or not listed opens no help.
    for (const DWORD* p = record->pHelpIds; p && child && p[0]; p += 2)
      if (GetDlgItem(window, (int)p[0]) == child) return true;
    return false;
  };
  if (message == WM_NOTIFY) {
    if (record->dwHelpId) WinHelpW(window, uiData->szHelpFile, HELP_CONTEXT, record->dwHelpId);
  } else if (message == WM_HELP && lParam) {
    HWND item = static_cast<HWND>(reinterpret_cast<const HELPINFO*>(lParam)->hItemHandle);
    if (inPairs(item)) WinHelpW(item, uiData->szHelpFile, HELP_WM_HELP, (ULONG_PTR)record->pHelpIds);
  } else if (message == WM_CONTEXTMENU) {
    // Screen coordinates are negative on a monitor left of or above the primary one. The SHORT
    // cast keeps the sign: a low word of 0xFFF6 becomes -10 instead of 65526.
    POINT point{(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
    ScreenToClient(window, &point);
    if (inPairs(ChildWindowFromPoint(window, point)))
      WinHelpW((HWND)wParam, uiData->szHelpFile, HELP_CONTEXTMENU, (ULONG_PTR)record->pHelpIds);
  }
  return 1;
}

// The conversions run in this order and stop at the first failure, leaving the changes of the
// earlier ones in the DEVMODE. Without settings data there is nothing to convert and the answer is
// 1.
INT uiParentApply(HWND, UiData* uiData, LPVOID devmode, LPVOID printerData) {
  if (!uiData || !uiData->hCddd) return 1;
  return cdmConvertPaperSize_NT(uiData->hCddd, uiData->hPrinter, devmode, printerData) &&
                 cdmConvertTTOptionAndFontType(devmode, printerData, 0x124) &&
                 cdmAdjustObjectSet(devmode, printerData) &&
                 cdmInputBinToDefaultSource(devmode, printerData) &&
                 cdmIcmModeToIcmMethod(devmode, printerData) &&
                 cdmColorCapabilityTodmColor(devmode, printerData) &&
                 cdmApplicationZoomToDmScale(devmode, printerData) &&
                 cdmEnableDmPaperWidthLength(devmode, printerData)
             ? 1
             : 0;
}

// The result is reported against the first page handle, or 0 when there is no handle array.
// Without the library's function nothing is sent and the answer is still 1.
INT uiApplyMsgSend(HWND, MsgInfo*, UiData* uiData) {
  if (uiData && uiData->pfnComPropSheet)
    uiData->pfnComPropSheet(uiData->hComPropSheet, CPSFUNC_SET_RESULT,
                            uiData->pPageHandles ? (LPARAM)uiData->pPageHandles[0] : 0, CPSUI_OK);
  return 1;
}

// A procedure that overrides slots makes the same two calls itself, with uiMsg_ReplaceMsgFnc
// between them. The 0 for an unknown message lets Windows do its default handling.
INT_PTR uiMsg_Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, SHORT kind) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, kind, &handler, &slot)) return 0;
  return uiMsg_CallMsgFnc(window, message, wParam, lParam, dlgNo, kind, handler);
}
