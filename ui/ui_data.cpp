/*
 * Holds and hands out the state behind the settings dialogs. A dialog's DWLP_USER slot leads to an
 * LParamTbl with its copies of the settings, from there to the UiData, and through its DrvUiDoc to
 * the control rows by dialog number. uiInitMsgInfo follows that path and puts the working settings
 * into a MsgInfo, which control handlers read and write through the accessors. The LParamTbl owns
 * its setting copies and lists but only borrows the UiData. The small getters and setters accept
 * null and answer with a neutral value, so a window without a table needs no separate test.
 */
#include "ui_data.h"

#include <cstring>

#include "devmode/devmode.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "startup/startup.h"

namespace {

// GPTR zeroes the block, so pointers start null, which the clean-up of partly built structures
// relies on. No constructor or destructor runs, so T has to be a plain structure; GlobalFree
// releases it.
template <typename T>
T* zeroed(SIZE_T n = 1) {
  return static_cast<T*>(GlobalAlloc(GPTR, sizeof(T) * n));
}

// The caller frees the result with GlobalFree; null comes back for null input or no memory. The
// terminator is not copied: a 3-character string gets 4 characters, the last left zero by GPTR.
LPWSTR copyString(LPCWSTR s) {
  if (!s) return nullptr;
  size_t n = 0;
  while (s[n]) ++n;
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
  if (out) memcpy(out, s, n * sizeof(WCHAR));
  return out;
}

// A spooler record of the printer at `level` in a new block, or null.
LPBYTE spoolerRecord(HANDLE printer, DWORD level, bool driver) {
  if (!printer) return nullptr;
  // The first call passes no buffer and is expected to fail; it serves only to learn the size. A
  // size still 0 means the query itself failed.
  DWORD needed = 0;
  if (driver)
    GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
  else
    GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  // The strings of a spooler record lie in this same buffer, so callers copy the one they want
  // before they free the record.
  auto* buffer = static_cast<LPBYTE>(GlobalAlloc(GPTR, needed));
  if (!buffer) return nullptr;
  BOOL ok = driver ? GetPrinterDriverW(printer, nullptr, level, buffer, needed, &needed)
                   : GetPrinterW(printer, level, buffer, needed, &needed);
  if (!ok) {
    GlobalFree(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace

// ---- LParamTbl and SettingData ------------------------------------------------------

INT uiSetDat_AllocSettingData(SettingData* data) {
  // Existing pointers are overwritten without being freed, so the structure has to be empty on
  // entry.
  if (!data) return 0;
  data->pDevmode = dmCreateYNLDEVMODE(0);
  data->pPrinterData = GlobalAlloc(GPTR, PD_BLOCK_SIZE);
  if (data->pDevmode && data->pPrinterData) return 1;
  // One half may exist when the other failed; the free function skips a null half and resets both,
  // so a failed call leaves an empty structure.
  uiSetDat_FreeSettingData(data);
  return 0;
}

INT uiSetDat_FreeSettingData(SettingData* data) {
  if (!data) return 0;
  // The two halves have different owners: the devmode goes back through its own module, the
  // printer data through GlobalFree.
  if (data->pDevmode) dmDeleteYNLDEVMODE(data->pDevmode);
  if (data->pPrinterData) GlobalFree(data->pPrinterData);
  // Nulling both makes a second call harmless and lets uiSetDat_IsExistSettingData report the
  // structure as empty.
  data->pDevmode = data->pPrinterData = nullptr;
  return 1;
}

INT uiSetDat_IsExistSettingData(const SettingData* data) {
  return data && data->pDevmode && data->pPrinterData ? 1 : 0;
}

// Copies contents, not pointers, so both sides must already hold their two blocks, and each
// printer data block must span PD_BLOCK_SIZE bytes.
INT uiSetDat_MemcpySettingData(SettingData* destination, const SettingData* source) {
  if (!uiSetDat_IsExistSettingData(destination) || !uiSetDat_IsExistSettingData(source)) return 0;
  dmCopyYNLDEVMODE(destination->pDevmode, source->pDevmode, 0);
  memcpy(destination->pPrinterData, source->pPrinterData, PD_BLOCK_SIZE);
  return 1;
}

INT uiLParamDeleteSettingData(SettingData* data) { return uiSetDat_FreeSettingData(data); }

// Builds a dialog's table with separate copies: work, which is edited, and cancel, the opening
// state, are both filled from the caller's work; applied is filled only when the caller has one.
// uiData is stored by pointer and must outlive the table. Null means incomplete input or a failed
// step.
LParamTbl* uiLParamMakeLParamTbl(HWND owner, UiData* uiData, const SettingData* work,
                                 const SettingData* applied) {
  if (!uiData || !uiSetDat_IsExistSettingData(work)) return nullptr;
  LParamTbl* table = zeroed<LParamTbl>();
  if (!table) return nullptr;
  table->pUiData = uiData;
  table->hWndOwner = owner;
  bool ok = uiSetDat_AllocSettingData(&table->work) && uiSetDat_MemcpySettingData(&table->work, work) &&
            uiSetDat_AllocSettingData(&table->cancel) && uiSetDat_MemcpySettingData(&table->cancel, work);
  if (ok && uiSetDat_IsExistSettingData(applied))
    ok = uiSetDat_AllocSettingData(&table->applied) && uiSetDat_MemcpySettingData(&table->applied, applied);
  // Taken by reference so that the new list lands in the table. Once ok is false the remaining
  // steps are skipped and their pointers stay null.
  for (auto& list : table->pKeep)
    if (ok) ok = (list = uiComChainListCreate()) != nullptr;
  if (ok) ok = (table->pRuntime = zeroed<UiRuntimeLists>()) != nullptr;
  if (ok) ok = (table->pRuntime->pCtlDspDataState = uiComChainListCreate()) != nullptr;
  if (ok) ok = (table->pRuntime->pTabConstInfo = uiComChainListCreate()) != nullptr;
  // The delete function nulls table through its address, so the return below yields null after a
  // failure.
  if (!ok) uiLParamDeleteLParamTbl(&table);
  return table;
}

// Frees the table and the parts it owns, leaving the UiData alone. An already null table counts as
// success. A window's DWLP_USER is not cleared here, so no lookup through that window may follow.
INT uiLParamDeleteLParamTbl(LParamTbl** table) {
  if (!table) return 0;
  LParamTbl* t = *table;
  if (!t) return 1;
  uiLParamDeleteSettingData(&t->work);
  uiLParamDeleteSettingData(&t->cancel);
  uiLParamDeleteSettingData(&t->applied);
  // The runtime block may be missing after a failed build. Its lists go before it, because their
  // pointers are stored in it.
  if (t->pRuntime) {
    uiComChainListDestroy(&t->pRuntime->pCtlDspDataState);
    uiComChainListDestroy(&t->pRuntime->pTabConstInfo);
    GlobalFree(t->pRuntime);
  }
  for (auto& list : t->pKeep) uiComChainListDestroy(&list);
  GlobalFree(t);
  *table = nullptr;
  return 1;
}

// Puts earlier settings back into work. Flag 0 prefers the applied copy and falls back to the
// opening state when there is none; another flag takes the opening state. Opened with A, applied
// B, edited to C: flag 0 gives B, flag 1 gives A.
INT uiLParamCancelSettingData(LParamTbl* table, INT flag) {
  if (!table || !uiSetDat_IsExistSettingData(&table->work)) return 0;
  const SettingData* source =
      flag == 0 && uiSetDat_IsExistSettingData(&table->applied) ? &table->applied : &table->cancel;
  return uiSetDat_MemcpySettingData(&table->work, source);
}

// Records work as the applied state, creating that copy on first use. cancel is left as it was, so
// the opening state can still be restored after an apply.
INT uiLParamRenewalSettingData(LParamTbl* table) {
  if (!table || !uiSetDat_IsExistSettingData(&table->work)) return 0;
  if (!uiSetDat_IsExistSettingData(&table->applied) && !uiSetDat_AllocSettingData(&table->applied)) return 0;
  return uiSetDat_MemcpySettingData(&table->applied, &table->work);
}

LParamTbl* uiTabGetUiLParamTblPtr(HWND window) {
  if (!window) return nullptr;
  // The slot is cast without a check, so the window must be a dialog that keeps an LParamTbl
  // pointer there; a slot not yet set reads as null.
  return reinterpret_cast<LParamTbl*>(GetWindowLongPtrW(window, DWLP_USER));
}

UiData* uiGetUiData(HWND window) {
  LParamTbl* table = uiTabGetUiLParamTblPtr(window);
  return table ? table->pUiData : nullptr;
}

namespace {
// Hands out the table's own blocks: writing through them changes those settings, and the caller
// must not free them. A null printerData gives 0, though devmode has been filled by then.
INT settingsOf(const SettingData* data, LPVOID* devmode, LPVOID* printerData) {
  if (!devmode || !data) return 0;
  *devmode = data->pDevmode;
  if (!printerData) return 0;
  *printerData = data->pPrinterData;
  return 1;
}
}  // namespace

INT uiGetDdmPrtDataByHDlg(HWND window, LPVOID* devmode, LPVOID* printerData) {
  LParamTbl* table = uiTabGetUiLParamTblPtr(window);
  return settingsOf(table ? &table->work : nullptr, devmode, printerData);
}

INT uiGetCancelDdmPrtDataByHDlg(HWND window, LPVOID* devmode, LPVOID* printerData) {
  LParamTbl* table = uiTabGetUiLParamTblPtr(window);
  return settingsOf(table ? &table->cancel : nullptr, devmode, printerData);
}

// ---- UiData -----------------------------------------------------------------------

INT uiData_InitDefaultUnit(UiData* uiData) {
  if (!uiData) return -1;
  // The locale flag wins over the inch flag: with it set, the user's LOCALE_IMEASURE decides,
  // where 1 stands for the U.S. system and 0 for metric. With neither flag, or when the locale
  // cannot be read, UI_UNIT_MM stays.
  WORD unit = UI_UNIT_MM;
  if (uiData->dwCaps[0] & UI_CAP1_LOCALE_UNIT) {
    WCHAR measure[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 8) > 0 && measure[0] == u'1' &&
        measure[1] == 0)
      unit = UI_UNIT_INCH;
  } else if (uiData->dwCaps[1] & UI_CAP2_INCH) {
    unit = UI_UNIT_INCH;
  }
  uiData->wDefaultUnit = unit;
  return unit;
}

INT uiData_GetDefaultUnit(const UiData* uiData) { return uiData ? uiData->wDefaultUnit : -1; }

// Starts the display unit from the default one, so uiData_InitDefaultUnit has to run first.
INT uiData_InitDspUnit(UiData* uiData) {
  if (!uiData) return 0;
  uiData->wDspUnit = uiData->wDefaultUnit;
  return 1;
}

INT uiData_SetDspUnit(UiData* uiData, WORD unit) {
  if (!uiData) return 0;
  uiData->wDspUnit = unit;
  return 1;
}

INT uiData_GetDspUnit(const UiData* uiData) { return uiData ? uiData->wDspUnit : -1; }

INT uiData_GetSkipNULLCheck(const UiData* uiData) { return uiData ? (INT)uiData->dwSkipNullCheck : 0; }

INT uiData_SetSkipNULLCheck(UiData* uiData, DWORD flag) {
  if (!uiData) return 0;
  uiData->dwSkipNullCheck = flag;
  return 1;
}

INT uiData_InitAllConstCheckDone(UiData* uiData) { return uiData_SetAllConstCheckDone(uiData, 0); }

INT uiData_GetAllConstCheckDone(const UiData* uiData) {
  return uiData ? (INT)uiData->dwAllConstCheckDone : 0;
}

INT uiData_SetAllConstCheckDone(UiData* uiData, DWORD flag) {
  if (!uiData) return 0;
  uiData->dwAllConstCheckDone = flag;
  return 1;
}

// The flag lives in the UiData, not in the message, so it outlasts the message. A result of 0
// means either unset or no UiData.
INT uiGetEndCopy(const MsgInfo* msg) {
  UiData* uiData = msg ? uiGetUiData(msg->hWnd) : nullptr;
  return uiData ? (INT)uiData->dwEndCopy : 0;
}

INT uiSetEndCopy(const MsgInfo* msg, DWORD flag) {
  UiData* uiData = msg ? uiGetUiData(msg->hWnd) : nullptr;
  if (!uiData) return 0;
  uiData->dwEndCopy = flag;
  return 1;
}

INT uiData_GetDspDlgNo(const UiData* uiData) { return uiData ? uiData->iDspDlgNo : -1; }

INT uiData_SetDspDlgNo(UiData* uiData, INT dlgNo) {
  if (!uiData) return 0;
  uiData->iDspDlgNo = dlgNo;
  return 1;
}

WORD uiData_GetOwnerNameBeforeSelection(const UiData* uiData) {
  return uiData ? uiData->wOwnerNameBeforeSel : 0;
}

INT uiData_SetOwnerNameBeforeSelection(UiData* uiData, WORD selection) {
  if (!uiData) return 0;
  uiData->wOwnerNameBeforeSel = selection;
  return 1;
}

WORD uiData_GetChildDlgTitleDdmId(const UiData* uiData) { return uiData ? uiData->wChildDlgTitleDdmId : 0; }

INT uiData_SetChildDlgTitleDdmId(UiData* uiData, WORD settingId) {
  if (!uiData) return 0;
  uiData->wChildDlgTitleDdmId = settingId;
  return 1;
}

LPVOID uiData_GetTrayToolTip(const UiData* uiData) { return uiData ? uiData->pTrayToolTip : nullptr; }

INT uiData_SetTrayToolTip(UiData* uiData, LPVOID state) {
  if (!uiData) return 0;
  uiData->pTrayToolTip = state;
  return 1;
}

// Refuses null, so an area once set can be replaced here but not cleared. The replaced area is not
// freed.
INT uiSetUserSelWorkArea(UiData* uiData, LPVOID area) {
  if (!uiData || !area) return 0;
  uiData->pUserSelWorkArea = area;
  return 1;
}

LPVOID uiGetUserSelWorkAreabyUiData(const UiData* uiData) {
  return uiData ? uiData->pUserSelWorkArea : nullptr;
}

LPVOID uiGetUserSelWorkAreabyHDlg(HWND window) { return uiGetUserSelWorkAreabyUiData(uiGetUiData(window)); }

CdddHandle* uiGetCFileInfoByHDlg(HWND window) {
  UiData* uiData = uiGetUiData(window);
  return uiData ? uiData->hCddd : nullptr;
}

LPWSTR uiGetHelpFileName(UiData* uiData) { return uiData ? uiData->szHelpFile : nullptr; }

ChainList* uiData_GetTabSelInfo(HWND window) {
  UiData* uiData = uiGetUiData(window);
  return uiData && uiData->pDrvUiDoc ? uiData->pDrvUiDoc->pTabSelInfo : nullptr;
}

ControlInfo** uiGetControlInfo(HWND window) {
  UiData* uiData = uiGetUiData(window);
  return uiData && uiData->pDrvUiDoc ? uiData->pDrvUiDoc->ppControlInfo : nullptr;
}

// Fetches the port name once and keeps it until uiData_ReleasePortName; 1 means it was already
// there. After a query the result is 0 whether or not a name was found, so pPortName tells the
// outcome.
INT uiData_RegistPortName(UiData* uiData) {
  if (!uiData) return -1;
  if (uiData->pPortName) return 1;
  LPBYTE record = spoolerRecord(uiData->hPrinter, 2, false);
  if (record) {
    uiData->pPortName = copyString(reinterpret_cast<PRINTER_INFO_2W*>(record)->pPortName);
    GlobalFree(record);
  }
  return 0;
}

INT uiData_ReleasePortName(UiData* uiData) {
  if (!uiData || !uiData->pPortName) return 0;
  GlobalFree(uiData->pPortName);
  uiData->pPortName = nullptr;
  return 1;
}

// Level 3 has to match the DRIVER_INFO_3W cast below. The caller frees the name with GlobalFree;
// null covers both a failed query and a driver without a help file.
LPWSTR uiGetHelpFileNameForReg(HANDLE printer) {
  LPBYTE record = spoolerRecord(printer, 3, true);
  if (!record) return nullptr;
  LPWSTR name = copyString(reinterpret_cast<DRIVER_INFO_3W*>(record)->pHelpFile);
  GlobalFree(record);
  return name;
}

INT uiData_SetHelpFileName(INT, UiData* uiData, LPVOID) {
  if (!uiData) return 0;
  LPWSTR name = uiGetHelpFileNameForReg(uiData->hPrinter);
  if (!name) return 0;
  size_t n = 0;
  while (name[n]) ++n;
  INT result = 0;
  // The terminator has to fit too, so UI_HELPFILE_CHARS - 1 characters is the longest name taken.
  // A longer one is refused rather than cut, and the stored name stays.
  if (n < UI_HELPFILE_CHARS) {
    memcpy(uiData->szHelpFile, name, (n + 1) * sizeof(WCHAR));
    result = 1;
  }
  GlobalFree(name);
  return result;
}

// bytes is the size of the pointer array and has to include a slot for the closing null that
// uiData_FreeRootTabTitle stops at: 3 titles with 8-byte pointers need 32 bytes. Titles from an
// earlier call are freed first.
INT uiData_InitRootTabTitle(UiData* uiData, DWORD bytes) {
  if (!uiData || bytes < sizeof(LPWSTR)) return 0;
  uiData_FreeRootTabTitle(uiData);
  uiData->ppRootTabTitle = static_cast<LPWSTR*>(GlobalAlloc(GPTR, bytes));
  return uiData->ppRootTabTitle ? 1 : 0;
}

INT uiData_FreeRootTabTitle(UiData* uiData) {
  if (!uiData || !uiData->ppRootTabTitle) return 0;
  // Titles must be GlobalAlloc blocks stored without gaps, because the first null slot ends the
  // walk.
  for (LPWSTR* title = uiData->ppRootTabTitle; *title; ++title) GlobalFree(*title);
  GlobalFree(uiData->ppRootTabTitle);
  uiData->ppRootTabTitle = nullptr;
  return 1;
}

// Attaches two bitmaps to a control, in the UiData reached through its parent window. On success
// the list owns them, as freeBmpNode deletes them; on 0 they remain the caller's.
INT uiData_SetBmpBgInfo(HWND control, HBITMAP bitmap1, HBITMAP bitmap2, DWORD value1, DWORD value2) {
  UiData* uiData = control ? uiGetUiData(GetParent(control)) : nullptr;
  if (!uiData) return 0;
  BmpBgInfo* node = zeroed<BmpBgInfo>();
  if (!node) return 0;
  *node = BmpBgInfo{GetDlgCtrlID(control), bitmap1, bitmap2, value1, value2, nullptr};
  // Following the links lets an empty and a filled list take the same path. A second entry for a
  // control goes behind the first, and the lookup keeps returning the first.
  BmpBgInfo** tail = &uiData->pBmpBgInfo;
  while (*tail) tail = &(*tail)->pNext;
  *tail = node;
  return 1;
}

// Matches by control identifier alone, so dialogs that share a UiData need distinct identifiers
// for controls with bitmaps.
BmpBgInfo* uiData_GetBmpBgInfo(HWND control) {
  UiData* uiData = control ? uiGetUiData(GetParent(control)) : nullptr;
  if (!uiData) return nullptr;
  const INT id = GetDlgCtrlID(control);
  for (BmpBgInfo* node = uiData->pBmpBgInfo; node; node = node->pNext)
    if (node->iResId == id) return node;
  return nullptr;
}

namespace {
// DeleteObject fails for a bitmap still selected into a device context, so drawing code must have
// deselected it by now. Two nodes must not share a bitmap.
void freeBmpNode(BmpBgInfo* node) {
  if (node->hBmp1) DeleteObject(node->hBmp1);
  if (node->hBmp2) DeleteObject(node->hBmp2);
  GlobalFree(node);
}
}  // namespace

INT uiData_DeleteSelectBmpBgInfo(UiData* uiData, INT resId) {
  if (!uiData) return 0;
  // link is the address of the pointer that leads to the node, either the list head or the
  // previous pNext, so removing the first node needs no special case. Only the first match is
  // removed.
  for (BmpBgInfo** link = &uiData->pBmpBgInfo; *link; link = &(*link)->pNext) {
    if ((*link)->iResId != resId) continue;
    BmpBgInfo* node = *link;
    *link = node->pNext;
    freeBmpNode(node);
    return 1;
  }
  return 0;
}

// Takes the first node, not the UiData, so it cannot reset the list head: a caller that goes on
// using the UiData has to null pBmpBgInfo.
INT uiData_DeleteAllBmpBgInfo(BmpBgInfo* node) {
  if (!node) return 0;
  while (node) {
    BmpBgInfo* next = node->pNext;
    freeBmpNode(node);
    node = next;
  }
  return 1;
}

DrvUiDoc* uiData_CreateDrvUiDoc(WndInfo* const* list, DWORD count) {
  DrvUiDoc* doc = zeroed<DrvUiDoc>();
  if (!doc) return nullptr;
  doc->ppControlInfo = uiTabCopyIdTblInfo(list, count);
  doc->pTabSelInfo = uiComChainListCreate();
  // Both parts are required. The destroy function accepts missing ones, so it can clean up
  // whichever was made.
  if (!doc->ppControlInfo || !doc->pTabSelInfo) {
    uiData_DestroyDrvUiDoc(doc);
    return nullptr;
  }
  return doc;
}

INT uiData_DestroyDrvUiDoc(DrvUiDoc* doc) {
  if (!doc) return 0;
  uiTabFreeCopyIdTblInfo(doc->ppControlInfo);
  if (doc->pTabSelInfo) {
    ChainListNode* cursor = nullptr;
    // Entries are freed during the walk; the next one is found through the cursor, not through the
    // freed entry.
    for (LPVOID data = uiComChainListSeqSearchStart(doc->pTabSelInfo, &cursor); data;
         data = uiComChainListSeqSearchNext(cursor, &cursor)) {
      auto* entry = static_cast<TabSelInfo*>(data);
      cdmSelectInfoFree(entry->pSelInfo);
      GlobalFree(entry);
    }
    uiComChainListDestroy(&doc->pTabSelInfo);
  }
  GlobalFree(doc);
  return 1;
}

// ---- Static records by dialog number ----------------------------------------------

// The sheet's own copy of a dialog's record, so that the rebuild flag one
// sheet's Apply sets is not cleared by another sheet of the process.
ControlInfo* uiCreateControlInfo(const WndInfo* info) {
  if (!info || !info->pControlInfo) return nullptr;
  ControlInfo* copy = zeroed<ControlInfo>();
  // A shallow copy: the record's own fields become private to the sheet, while the rows behind
  // pControlTbl stay shared and must not be freed with it.
  if (copy) *copy = *info->pControlInfo;
  return copy;
}

// Builds UI_DLG_COUNT slots indexed by dialog number. Records with a number out of range or
// without control info are skipped, and of two with the same number the first is kept. A null list
// gives an empty table, not a failure.
ControlInfo** uiTabCopyIdTblInfo(WndInfo* const* list, DWORD count) {
  ControlInfo** table = zeroed<ControlInfo*>(UI_DLG_COUNT);
  if (!table) return nullptr;
  for (DWORD i = 0; list && i < count; ++i) {
    const WndInfo* info = list[i];
    if (!info || info->iDlgNo < 0 || info->iDlgNo >= UI_DLG_COUNT || table[info->iDlgNo] ||
        !info->pControlInfo)
      continue;
    // pControlInfo was tested above, so null here means no memory; the copies made so far are
    // released with the table.
    if (!(table[info->iDlgNo] = uiCreateControlInfo(info))) {
      uiTabFreeCopyIdTblInfo(table);
      return nullptr;
    }
  }
  return table;
}

INT uiTabFreeCopyIdTblInfo(ControlInfo** table) {
  if (!table) return 0;
  for (INT i = 0; i < UI_DLG_COUNT; ++i)
    if (table[i]) GlobalFree(table[i]);
  GlobalFree(table);
  return 1;
}

// The range test guards the direct index below. Null can also mean that the dialog number has no
// record.
ControlInfo* uiGetControlInfoByDlgNo(HWND window, INT dlgNo) {
  if (dlgNo < 0 || dlgNo >= UI_DLG_COUNT) return nullptr;
  ControlInfo** table = uiGetControlInfo(window);
  return table ? table[dlgNo] : nullptr;
}

// count is required, while rows may be null for a caller that wants only the number. Neither is
// written on failure.
INT uiGetControlTblPtrAndNum(HWND window, INT dlgNo, const ControlTbl** rows, DWORD* count) {
  if (!count) return 0;
  ControlInfo* info = uiGetControlInfoByDlgNo(window, dlgNo);
  if (!info) return 0;
  if (rows) *rows = info->pControlTbl;
  *count = info->dwControlNum;
  return 1;
}

const ControlTbl* uiGetControlTbl(HWND window, INT dlgNo) {
  ControlInfo* info = uiGetControlInfoByDlgNo(window, dlgNo);
  return info ? info->pControlTbl : nullptr;
}

INT uiGetControlInfoNum(HWND window, INT dlgNo) {
  ControlInfo* info = uiGetControlInfoByDlgNo(window, dlgNo);
  return info ? (INT)info->dwControlNum : -1;
}

INT uiGetControlResId(const ControlTbl* row) { return row ? row->iResId : UI_ID_NONE; }

INT uiGetControlDspInfoNum(const ControlTbl* row) { return row ? (INT)row->dwDspInfoNum : -1; }

LPVOID uiGetControllParam(const ControlTbl* row) { return row ? row->lpParam : nullptr; }

WORD uiGetCtlType(const ControlTbl* row) { return row ? (WORD)row->dwCtlType : 0; }

// Only a negative index is refused, since a bare row pointer does not tell the array's length; the
// caller keeps the index below uiGetControlInfoNum.
const ControlTbl* uiGetControlTblByAppointTblPos(const ControlTbl* rows, INT index) {
  return rows && index >= 0 ? rows + index : nullptr;
}

const ControlTbl* uiSameIdTbl(HWND window, INT dlgNo, INT resId) {
  const ControlTbl* rows = nullptr;
  DWORD count = 0;
  if (!uiGetControlTblPtrAndNum(window, dlgNo, &rows, &count) || !rows) return nullptr;
  for (DWORD i = 0; i < count; ++i)
    if (rows[i].iResId == resId) return &rows[i];
  return nullptr;
}

// The position is 0 both for a match on the first entry and for no match, so test the return
// value. With settings {7, 295}, 295 gives 1 at position 1, while 267 gives 0 at position 0.
INT uiSerchDispInfoNum(const ControlTbl* row, WORD settingId, INT* pos) {
  if (pos) *pos = 0;
  if (!row || !row->pDspInfo) return 0;
  for (DWORD i = 0; i < row->dwDspInfoNum; ++i) {
    if (row->pDspInfo[i].wDdmId != settingId) continue;
    if (pos) *pos = (INT)i;
    return 1;
  }
  return 0;
}

// Finds the row of another control type that works on the same settings: rows belong together when
// they point to the same DspInfo array, compared by address, not by content. The given row itself
// is returned if it is the first match.
const ControlTbl* uiGetSameControlTbl(const MsgInfo* msg, HWND window, const ControlTbl* row, WORD type) {
  if (!msg || !row) return nullptr;
  const ControlTbl* rows = nullptr;
  DWORD count = 0;
  if (!uiGetControlTblPtrAndNum(window, msg->iDlgNo, &rows, &count) || !rows) return nullptr;
  for (DWORD i = 0; i < count; ++i)
    if (rows[i].pDspInfo == row->pDspInfo && (WORD)rows[i].dwCtlType == type) return &rows[i];
  return nullptr;
}

const DspInfo* uiGetDspInfoByTblPos(const ControlTbl* row, INT pos) {
  if (!row || !row->pDspInfo || pos < 0 || (DWORD)pos >= row->dwDspInfoNum) return nullptr;
  return &row->pDspInfo[pos];
}

// ---- Message context -----------------------------------------------------------------

INT uiInitMsgInfo(MsgInfo* msg, HWND window, HWND parent, INT dlgNo, UINT message, SHORT kind) {
  // The change list, update flag, update row, common handler, button kind and control result are
  // not touched, so the caller starts from a zeroed MsgInfo or sets them itself.
  if (!msg) return 0;
  msg->hWnd = window;
  msg->hWndParent = parent;
  msg->iDlgNo = dlgNo;
  msg->uMsg = message;
  msg->sWndKind = kind;
  LParamTbl* table = uiTabGetUiLParamTblPtr(window);
  UiData* uiData = table ? table->pUiData : nullptr;
  msg->dwPermission = uiData ? uiData->dwPermission : 0;
  msg->hCddd = uiData ? uiData->hCddd : nullptr;
  // Borrowed from the table's work copy: edits made through the message reach work directly, while
  // applied and cancel stay as they were. They are valid only as long as the table.
  msg->pDevmode = table ? table->work.pDevmode : nullptr;
  msg->pPrinterData = table ? table->work.pPrinterData : nullptr;
  return 1;
}

HWND uiGetDlgHWnd(const MsgInfo* msg) { return msg ? msg->hWnd : nullptr; }
HWND uiGetDlgHWndParent(const MsgInfo* msg) { return msg ? msg->hWndParent : nullptr; }
UINT uiMsgInf_GetMessage(const MsgInfo* msg) { return msg ? msg->uMsg : 0; }

INT uiMsgInf_SetMessage(MsgInfo* msg, UINT message) {
  if (!msg) return 0;
  msg->uMsg = message;
  return 1;
}

INT uiMsgInf_SetCtrRet(MsgInfo* msg, DWORD value) {
  if (!msg) return 0;
  msg->dwCtrRet = value;
  return 1;
}

DWORD uiMsgInf_GetCtrRet(const MsgInfo* msg) { return msg ? msg->dwCtrRet : 0; }
INT uiGetDlgNo(const MsgInfo* msg) { return msg ? msg->iDlgNo : -1; }
SHORT uiMsgInf_GetWindKind(const MsgInfo* msg) { return msg ? msg->sWndKind : 0; }
DWORD uiGetEnable(const MsgInfo* msg) { return msg ? msg->dwPermission : 0; }
DWORD uiGetUpDateFlag(const MsgInfo* msg) { return msg ? msg->dwUpdate : 0; }

INT uiSetUpDateFlag(MsgInfo* msg, DWORD flag) {
  if (!msg) return 0;
  msg->dwUpdate = flag;
  return 1;
}

WORD* uiGetChangedID(const MsgInfo* msg) { return msg ? msg->pChangedId : nullptr; }

// Replaces the pointer without freeing the old list. The new list has to be a zero-terminated
// GlobalAlloc block if uiAddChangedId is to append to it, since that frees the old block.
INT uiSetChangedID(MsgInfo* msg, WORD* list) {
  if (!msg) return 0;
  msg->pChangedId = list;
  return 1;
}

INT uiSearchChangedId(const MsgInfo* msg, WORD settingId) {
  if (!msg || !msg->pChangedId) return 0;
  // Identifier 0 is the terminator, so it can never be found.
  for (const WORD* id = msg->pChangedId; *id; ++id)
    if (*id == settingId) return 1;
  return 0;
}

INT uiSetUpDateMsgInfo(MsgInfo* msg, DWORD flag, WORD* list, const ControlTbl* row) {
  if (!msg) return 0;
  msg->dwUpdate = flag;
  msg->pChangedId = list;
  msg->pUpdateRow = row;
  return 1;
}

const ControlTbl* uiGetUpDateIdTblPtr(const MsgInfo* msg) { return msg ? msg->pUpdateRow : nullptr; }
UiCtlFunc uiGetCommonFuncPtr(const MsgInfo* msg) { return msg ? msg->pfnCommon : nullptr; }

// Without a handler in the context the result is 0, which a caller cannot tell from a handler that
// returned 0.
INT uiCallCommonFunc(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID param) {
  UiCtlFunc type = uiGetCommonFuncPtr(msg);
  return type ? type(msg, message, wParam, lParam, row, param) : 0;
}

// lParam points to an NMHDR only for WM_NOTIFY, so the message test has to stand before the cast.
bool uiIsNotify(UINT message, LPARAM lParam, UINT code) {
  return message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == code;
}

// Reads into a local first, so *value is left alone when the read fails.
bool uiMsg_ReadValue(const MsgInfo* msg, WORD id, DWORD_PTR* value) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (!msg || !msg->pDevmode || ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &v) != 0)
    return false;
  *value = v;
  return true;
}

// The setting is read first only for its type and size, which ddm_SetValue takes; the old value is
// dropped. A setting that cannot be read is therefore not written either.
bool uiMsg_WriteValue(const MsgInfo* msg, WORD id, DWORD value) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR old = 0;
  if (!msg || !msg->pDevmode || ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &old) != 0)
    return false;
  return ddm_SetValue(id, msg->pDevmode, msg->pPrinterData, type, size, &value) == 0;
}
DWORD uiGetDialogButtonKind(const MsgInfo* msg) { return msg ? msg->dwButtonKind : 0; }

INT uiSetDialogButtonKind(MsgInfo* msg, DWORD kind) {
  if (!msg) return 0;
  msg->dwButtonKind = kind;
  return 1;
}

CdddHandle* uiGetFileInfo(const MsgInfo* msg) { return msg ? msg->hCddd : nullptr; }
LPVOID uiGetDevmodeData(const MsgInfo* msg) { return msg ? msg->pDevmode : nullptr; }
LPVOID uiGetPrinterData(const MsgInfo* msg) { return msg ? msg->pPrinterData : nullptr; }

// Unlike uiGetDdmPrtDataByHDlg, this writes nothing when one of the out pointers is missing.
INT uiGetDdmPrtData(const MsgInfo* msg, LPVOID* devmode, LPVOID* printerData) {
  if (!msg || !devmode || !printerData) return 0;
  *devmode = msg->pDevmode;
  *printerData = msg->pPrinterData;
  return 1;
}

// Lends the message's pointers without copying the settings, so data must not go to
// uiSetDat_FreeSettingData, which would free the dialog's own blocks.
INT uiGetSettingData(const MsgInfo* msg, SettingData* data) {
  if (!msg || !data) return 0;
  data->pDevmode = msg->pDevmode;
  data->pPrinterData = msg->pPrinterData;
  return 1;
}

// The window is ignored: the instance comes from the resource module, whichever dialog asks.
HINSTANCE uiGetDlgHInst(HWND) { return resource_get_hInstance(); }
