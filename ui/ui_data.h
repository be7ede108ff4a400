// Page data of the property sheets: the per-window table `LParamTbl` with its
// settings copies, the per-sheet context `UiData`, the per-sheet `DrvUiDoc`
// that indexes the dialogs' static records by dialog number, the runtime
// tables built for each control row while a dialog is active, and the
// accessors of the message context.
//
// Model:
// - Every page and dialog window keeps its `LParamTbl` in DWLP_USER. The
//   table holds the sheet's `UiData` (the same for every table of a sheet),
//   three `SettingData` copies (working: what the controls read and write;
//   cancel: taken when the table was made; applied: optional, given when the
//   table was made or taken at the first Apply), the owner window, three
//   kept-data lists and the pair of per-dialog runtime lists. Child dialogs
//   and child sheets make their own tables over the same `UiData`.
// - A `SettingData` is a driver DEVMODE (the whole 5396 bytes) and a
//   printer-data block (4492 bytes), allocated and freed together; it exists
//   when both are set.
// - Runtime tables (all `ChainList`s; 0xFFFF as second key means any):
//   `CtlDspDataState` per control (key {control id, dialog window}): which of
//   its settings the control shows now (-6 none) and for each setting its
//   current value (`DmData`) and selected item; `TabConstInfo` per setting of
//   the dialog: the constraint result of the setting and of each item;
//   `TabSelInfo` per setting of the sheet (in the `DrvUiDoc`): the select
//   information, shared by every dialog and freed by its last user;
//   `CtlKeepData` (three kinds) for data a control type keeps per control.
// - Control ids and setting identifiers are compared as 32-bit and 16-bit
//   values; the first match wins. A dialog number found twice in a sheet's
//   window-info list resolves to its first window info. The `DrvUiDoc` holds
//   the sheet's own copies of the dialogs' control records, so the rebuild
//   flag of one sheet never changes under another sheet of the process.
//
// Every accessor answers its failure value (0, null or -1) for null
// arguments, a window without table or `UiData`, dialog numbers outside 0..43,
// positions outside a row's count and missing entries; nothing is shown.
// Blocks handed out are zero-filled global blocks (GlobalFree).
#pragma once
#include "constraint/constraint.h"
#include "defaults/cdm_select.h"
#include "plat/win.h"
#include "ui_cnst_ia.h"
#include "ui_records.h"
#include "util/chainlist.h"

#define UI_HELPFILE_CHARS 260
// Units of length edits.
#define UI_UNIT_MM 0
#define UI_UNIT_INCH 1
// Capability word 1: the unit follows the user's locale.
#define UI_CAP1_LOCALE_UNIT 0x800000
// Capability word 2: inches by default.
#define UI_CAP2_INCH 0x1
// Kinds of kept data.
#define UI_KEEP_KINDS 3

// ---- Records ----------------------------------------------------------------------

struct SettingData {
  LPVOID pDevmode;      // 5396 bytes
  LPVOID pPrinterData;  // 4492 bytes
};

// A control's background bitmaps, one node per control id in the sheet.
struct BmpBgInfo {
  INT iResId;
  HBITMAP hBmp1;
  HBITMAP hBmp2;
  DWORD dwValue1;
  DWORD dwValue2;
  BmpBgInfo* pNext;
};

// One per sheet: the static control records by dialog number (44 slots, null
// where the sheet has no such dialog) and the shared select information.
struct DrvUiDoc {
  ControlInfo** ppControlInfo;
  ChainList* pTabSelInfo;
};

// The per-sheet context, zero-filled at sheet start.
struct UiData {
  LPWSTR pPrinterName;
  HANDLE hPrinter;
  DWORD dwDocMonitor;
  CdddHandle* hCddd;
  DWORD dwApplied;  // 1 once a root page was applied
  PFNCOMPROPSHEET pfnComPropSheet;
  HANDLE hComPropSheet;
  LONG_PTR* pPageHandles;
  DWORD dwPermission;  // 1 when the user may change settings
  LPVOID pFontInfo;
  DWORD dwUserPaperList;
  DWORD dwPreview;
  DWORD dwUserPaperDlg;
  DWORD dwLogFontNum;  // installed fonts of the stamp editor
  LOGFONTW* pLogFont;
  LPWSTR pStampName;
  DWORD dwStampEdit;
  DWORD dwFontSizeList;
  UiAllConstCheck* pAllConstCheck;
  DWORD dwStampPreview[2];
  DWORD dwChangeBusy;  // a control's new value is being stored
  LPWSTR pPortName;
  WORD wSheetKind;
  DWORD dwCaps[4];  // device-data printer-info items 26-29
  LPWSTR pDriverKeyPath;
  DWORD dwFullScale;
  WORD wDspUnit;      // what length edits show now: UI_UNIT_*
  WORD wDefaultUnit;  // UI_UNIT_*
  DWORD dwSkipNullCheck;
  WCHAR szHelpFile[UI_HELPFILE_CHARS];
  DWORD dwEndCopy;  // Apply or Reset copied the settings back in this activation
  DWORD dwAllConstCheckDone;
  DrvUiDoc* pDrvUiDoc;
  LPVOID pUserSelWorkArea;
  INT iDspDlgNo;
  BmpBgInfo* pBmpBgInfo;
  LPVOID pTrayToolTip;
  WORD wOwnerNameBeforeSel;
  WORD wChildDlgTitleDdmId;
  LPWSTR* ppRootTabTitle;  // null-terminated
  HFONT hDispFont[2];      // bold upright and bold italic fonts of the preview check boxes (page-owned)
  // Preview pictures (ui_bmp.h): the adjustment sample's source while its
  // page is active, the picture controls' procedure before subclassing and
  // the one installed.
  struct BmpLccSource* pLccSource;
  WNDPROC pfnBmpPrevProc;
  WNDPROC pfnBmpPaintProc;
  DWORD dwZoomCheck;  // the Paper page's zoom poster check is running
  // Stamp preview (ui_stamppv.h): the preview controls' procedure before
  // subclassing and the one installed.
  WNDPROC pfnStampPrevProc;
  WNDPROC pfnStampDrawProc;
  // The user-defined papers dialog's slots while it is open.
  struct UsrDfnInfo* pUsrDfnInfo;
  // The full-scale printing page's margins while the page lives.
  struct ImageableAreaInfo* pImageableAreaInfo;
};

struct UiRuntimeLists {
  ChainList* pCtlDspDataState;
  ChainList* pTabConstInfo;
};

struct LParamTbl {
  UiData* pUiData;
  SettingData work;
  SettingData cancel;
  SettingData applied;
  HWND hWndOwner;
  ChainList* pKeep[UI_KEEP_KINDS];
  UiRuntimeLists* pRuntime;
};

// A setting's value as the control shows it. Numbers are held in `value`;
// strings and byte blocks as the pointer the settings reader gives, which
// points into the working settings.
struct DmData {
  WORD wDdmId;
  WORD wType;
  DWORD dwSize;
  DWORD_PTR value;
};

struct CtlDspEntry {
  INT iSelItemPos;  // -1 none
  DmData dm;
};

struct CtlDspDataState {
  INT iResId;
  INT iDspPos;  // index of the DspInfo entry shown now, -6 none
  DWORD dwNum;  // entries (the row's DspInfo count)
  CtlDspEntry* pEntry;
};

struct TabSelInfo {
  WORD wDdmId;
  cdmSelectInfo* pSelInfo;
  DWORD dwUsers;
};

typedef decltype(ConstInfo::relations) ConstRelation;

struct TabConstInfo {
  WORD wDdmId;
  INT iItemNum;
  ConstInfo* pFunc;    // the setting as a whole
  ConstInfo** ppItem;  // one per select item
};

struct CtlKeepData {
  INT iResId;
  LPVOID pData;  // owned by the control type
};

// ---- LParamTbl and SettingData ------------------------------------------------------

// A new table with copies of the working settings as working and cancel
// settings, and of the applied settings when given and existing; null
// without `UiData` or working settings, or on any failure.
LParamTbl* uiLParamMakeLParamTbl(HWND owner, UiData* uiData, const SettingData* work,
                                 const SettingData* applied);
// Frees the settings, lists and table and clears *table: 0 for a null
// pointer, 1 otherwise. Records the lists point to stay with their owners.
INT uiLParamDeleteLParamTbl(LParamTbl** table);
INT uiLParamDeleteSettingData(SettingData* data);
// Working := applied when it exists and flag is 0, else the cancel copy. 1, or
// 0 without table or working settings.
INT uiLParamCancelSettingData(LParamTbl* table, INT flag);
// Applied (allocated when missing) := working. 1, or 0.
INT uiLParamRenewalSettingData(LParamTbl* table);

INT uiSetDat_AllocSettingData(SettingData* data);
INT uiSetDat_FreeSettingData(SettingData* data);
INT uiSetDat_MemcpySettingData(SettingData* destination, const SettingData* source);
INT uiSetDat_IsExistSettingData(const SettingData* data);

LParamTbl* uiTabGetUiLParamTblPtr(HWND window);
UiData* uiGetUiData(HWND window);
// The working settings: 0 for a null out DEVMODE or no table; 0 after setting
// the DEVMODE when the out block is null; else 1.
INT uiGetDdmPrtDataByHDlg(HWND window, LPVOID* devmode, LPVOID* printerData);
INT uiGetCancelDdmPrtDataByHDlg(HWND window, LPVOID* devmode, LPVOID* printerData);

// ---- UiData -----------------------------------------------------------------------

// The default unit: the user's locale (measurement "1" inches, "0"
// millimetres, 0 when unreadable) when capability word 1 has 0x800000, else
// inches when capability word 2 has 0x1. Answers the unit, -1 for null.
INT uiData_InitDefaultUnit(UiData* uiData);
INT uiData_GetDefaultUnit(const UiData* uiData);
// Display unit := default unit.
INT uiData_InitDspUnit(UiData* uiData);
INT uiData_SetDspUnit(UiData* uiData, WORD unit);
INT uiData_GetDspUnit(const UiData* uiData);
INT uiData_GetSkipNULLCheck(const UiData* uiData);
INT uiData_SetSkipNULLCheck(UiData* uiData, DWORD flag);
INT uiData_InitAllConstCheckDone(UiData* uiData);
INT uiData_GetAllConstCheckDone(const UiData* uiData);
INT uiData_SetAllConstCheckDone(UiData* uiData, DWORD flag);
INT uiGetEndCopy(const MsgInfo* msg);
INT uiSetEndCopy(const MsgInfo* msg, DWORD flag);
INT uiData_GetDspDlgNo(const UiData* uiData);  // -1 for null
INT uiData_SetDspDlgNo(UiData* uiData, INT dlgNo);
WORD uiData_GetOwnerNameBeforeSelection(const UiData* uiData);
INT uiData_SetOwnerNameBeforeSelection(UiData* uiData, WORD selection);
WORD uiData_GetChildDlgTitleDdmId(const UiData* uiData);
INT uiData_SetChildDlgTitleDdmId(UiData* uiData, WORD settingId);
LPVOID uiData_GetTrayToolTip(const UiData* uiData);
INT uiData_SetTrayToolTip(UiData* uiData, LPVOID state);
INT uiSetUserSelWorkArea(UiData* uiData, LPVOID area);  // 0 when either is null
LPVOID uiGetUserSelWorkAreabyHDlg(HWND window);
LPVOID uiGetUserSelWorkAreabyUiData(const UiData* uiData);
CdddHandle* uiGetCFileInfoByHDlg(HWND window);
LPWSTR uiGetHelpFileName(UiData* uiData);
ChainList* uiData_GetTabSelInfo(HWND window);
ControlInfo** uiGetControlInfo(HWND window);

// Copies the printer's port name when none is stored: 0 (also when the
// printer cannot be read); 1 when one was there; -1 for null.
INT uiData_RegistPortName(UiData* uiData);
// 1 when a port name was freed, else 0.
INT uiData_ReleasePortName(UiData* uiData);
// The help file of the printer's driver as a new string, or null.
LPWSTR uiGetHelpFileNameForReg(HANDLE printer);
// Copies the driver's help file into the `UiData`: 1, or 0 when it cannot be
// read or does not fit. The first and third arguments are not read.
INT uiData_SetHelpFileName(INT unused, UiData* uiData, LPVOID unused2);
// A zeroed page-title array of `bytes` bytes (an earlier one is freed); 1/0.
INT uiData_InitRootTabTitle(UiData* uiData, DWORD bytes);
INT uiData_FreeRootTabTitle(UiData* uiData);

// Appends a node for the control's id to the `UiData` of its parent; 1/0.
INT uiData_SetBmpBgInfo(HWND control, HBITMAP bitmap1, HBITMAP bitmap2, DWORD value1, DWORD value2);
BmpBgInfo* uiData_GetBmpBgInfo(HWND control);
// Unlinks the control's node and deletes its bitmaps; 1, or 0 when none.
INT uiData_DeleteSelectBmpBgInfo(UiData* uiData, INT resId);
// Deletes a node, the nodes after it and their bitmaps; 1, or 0 for null.
INT uiData_DeleteAllBmpBgInfo(BmpBgInfo* node);

DrvUiDoc* uiData_CreateDrvUiDoc(WndInfo* const* list, DWORD count);
// Frees the slot table, every select-information entry and the record; 1, or
// 0 for null.
INT uiData_DestroyDrvUiDoc(DrvUiDoc* doc);

// ---- Static records by dialog number ----------------------------------------------

// 44 slots: slot i is the sheet's copy of the control record of the first
// window info with dialog number i, null when none. Each sheet keeps its own
// rebuild flags this way. Null on no memory.
ControlInfo** uiTabCopyIdTblInfo(WndInfo* const* list, DWORD count);
// Frees the copies and the table.
INT uiTabFreeCopyIdTblInfo(ControlInfo** table);
// A new copy of the window info's control record, or null.
ControlInfo* uiCreateControlInfo(const WndInfo* info);
ControlInfo* uiGetControlInfoByDlgNo(HWND window, INT dlgNo);
// 1 with the rows and their count; 0 for a null count pointer or no record.
INT uiGetControlTblPtrAndNum(HWND window, INT dlgNo, const ControlTbl** rows, DWORD* count);
const ControlTbl* uiGetControlTbl(HWND window, INT dlgNo);
INT uiGetControlInfoNum(HWND window, INT dlgNo);  // -1 outside 0..43 or without record

INT uiGetControlResId(const ControlTbl* row);       // -3 for null
INT uiGetControlDspInfoNum(const ControlTbl* row);  // -1 for null
LPVOID uiGetControllParam(const ControlTbl* row);
WORD uiGetCtlType(const ControlTbl* row);
const ControlTbl* uiGetControlTblByAppointTblPos(const ControlTbl* rows, INT index);
// The first row of the dialog with that control id.
const ControlTbl* uiSameIdTbl(HWND window, INT dlgNo, INT resId);
// 1 with the position of the entry naming the setting, else 0 (position 0).
INT uiSerchDispInfoNum(const ControlTbl* row, WORD settingId, INT* pos);
// The first row of the message's dialog that uses the same DspInfo array and
// has the given type (for instance the edit of a spin).
const ControlTbl* uiGetSameControlTbl(const MsgInfo* msg, HWND window, const ControlTbl* row, WORD type);
const DspInfo* uiGetDspInfoByTblPos(const ControlTbl* row, INT pos);

// ---- Display state ---------------------------------------------------------------

// 2 when the control has a state; else creates it (position -6, one entry
// per DspInfo entry): 0, or -1 on failure.
INT uiTabCtlDspDataStateMakeTbl(HWND dialog, const ControlTbl* row, ChainList* list);
// 1 when freed, 0 when none.
INT uiTabFreeCtlDspDataStateByAppointResId(HWND dialog, INT resId, ChainList* list);
CtlDspDataState* uiTabGetCtlDspDataState(HWND dialog, const ControlTbl* row);
// 0 for a row with one entry, -1 without state, else the position.
INT uiTabGetDspPos(HWND dialog, const ControlTbl* row);
// 1, or 0 for a position outside the row's entries (-6 is allowed).
INT uiTabSetDspPos(HWND dialog, const ControlTbl* row, INT pos);
INT uiTabGetDspSelItemPosByAppointTblPos(HWND dialog, const ControlTbl* row, INT pos);
INT uiTabSetDspSelItemPosByAppointTblPos(HWND dialog, const ControlTbl* row, INT pos, INT item);
INT uiTabGetDspSelItemPosByShowPos(HWND dialog, const ControlTbl* row);  // -1 at -6
const DspInfo* uiTab_GetNowDspInfo(HWND dialog, const ControlTbl* row);
WORD uiTab_GetNowFuncID(HWND dialog, const ControlTbl* row);  // 0 none
DmData* uiGetPosDmData(const MsgInfo* msg, const ControlTbl* row, INT pos);
DmData* uiGetNowDmData(HWND dialog, const ControlTbl* row);

// Each output optional; 1, or 0 for null.
INT uiGetDmDataValue(DmData* data, WORD* settingId, WORD* type, DWORD* size, LPVOID* value);
WORD uiGetDmDataType(const DmData* data);
LPVOID uiGetDmDevData(DmData* data);
WORD uiGetDmDdmId(const DmData* data);

// ---- Select information ------------------------------------------------------------

// Counts one more user of the setting's entry (0), or builds it with the
// given font names (face-name settings only; the other settings pass 0, null)
// and the working settings (0); -2 when the setting has no select
// information; -1 on another failure.
INT uiTabSelInfoMakeTbl(HWND dialog, HINSTANCE resource, CdddHandle* cddd, WORD settingId, INT nameCount,
                        const LPCWSTR* names, cdmSelectInfo** out);
// Drops one user, freeing the entry at the last: 1, or 0 when not found.
INT uiTabFreeSelInfoByAppointDdmId(HWND dialog, WORD settingId);
TabSelInfo* uiTabGetUiSelInfoTblPtr(HWND dialog, WORD settingId);
cdmSelectInfo* uiTabGetSelInfoTblPtr(const MsgInfo* msg, WORD settingId);
cdmSelectInfo* uiGetPosSelInfo(HWND dialog, const ControlTbl* row, INT pos);
cdmSelectInfo* uiGetNowSelInfo(HWND dialog, const ControlTbl* row);
LPCWSTR uiGetPosFuncName(HWND dialog, const ControlTbl* row, INT pos);
// Index of the first item whose value equals *value (for strings `value`
// points to the string pointer), -1 when none.
INT uiSelectSearchSelPos(const cdmSelectInfo* info, const void* value, WORD type);
// The item matching the setting's current working value; 1, or 0.
INT uiDoc_GetNowSelectItemByDdmID(const MsgInfo* msg, WORD settingId, cdmSelectItem** item);
INT uiDoc_GetNowSelectItemNameByDdmID(const MsgInfo* msg, WORD settingId, LPCWSTR* name);
// The limits of the row's current setting: 1 with them (or, for a combo box
// showing a setting without built-in limits, with the outputs unchanged);
// 0 when they cannot be given.
INT uiGetMinMax(const MsgInfo* msg, const ControlTbl* row, LONG* minimum, LONG* maximum);

// ---- Constraint state --------------------------------------------------------------

// 2 when present; else 0 with a function-level and one per item; -1.
INT uiTabConstInfoMake(HWND dialog, WORD settingId, INT itemCount);
INT uiTabFreeConstInfoByAppointDdmId(WORD settingId, ChainList* list);  // 1 also when none
INT uiTabFreeConstInfo(WORD settingId, ChainList* list, TabConstInfo* record);
INT uiMakeItemConst(TabConstInfo* record, INT count);
INT uiFreeItemConst(TabConstInfo* record);
TabConstInfo* uiTabGetConstInfoByAppointDdmId(HWND dialog, WORD settingId);
ConstInfo* uiTabGetFuncConstTblForConstInfo(TabConstInfo* record);
ConstInfo* uiTabGetSelItemConstTbl(TabConstInfo* record, INT index);
ConstInfo* uiTabGetFuncConstTbl(HWND dialog, WORD settingId);
ConstInfo* uiTabGetItemConstTbl(HWND dialog, WORD settingId, INT index);
// The pre-configuration file first (property flag 0x4 hidden, 0x8 disabled,
// 0x10 free; no relation), else the function-level result. 1, or 0 when
// neither exists. `relation` optional.
INT uiTabGetFuncConstAction(HWND dialog, WORD settingId, WORD* action, ConstRelation** relation);
INT uiTabSetFuncConstAction(HWND dialog, WORD settingId, WORD action);
INT uiTabGetItemConstAction(HWND dialog, WORD settingId, INT pos, WORD* action, ConstRelation** relation);
INT uiTabSetConstInfoByAppointDdmId(HWND dialog, WORD settingId, INT pos, WORD action);
INT uiGetNowFuncConst(HWND dialog, const ControlTbl* row, WORD* action, ConstRelation** relation);
// The relation settings of the row's current setting; answers whether the
// row has a current setting.
INT uiTab_GetCnstRelationID(HWND dialog, const ControlTbl* row, const WORD** ids, WORD* count);

// ---- Kept data ----------------------------------------------------------------------

// -1 for null data, a kind outside 0..2 or no table; 2 when present; 0 added.
INT uiTabAddCtlKeepDataX(INT kind, HWND dialog, INT resId, HWND key, LPVOID data);
LPVOID uiTabGetCtlKeepDataX(INT kind, HWND dialog, INT resId, HWND key);
CtlKeepData* uiTabSearchCtlKeepData(INT kind, HWND dialog, INT resId, HWND key);
ChainList* uiTabSearchCtlKeepDataHandlePtr(INT kind, HWND dialog);
// Deletes the node and the record (not the data): 1, or 0 when not found.
INT uiTabDelCtlKeepDataX(INT kind, HWND dialog, INT resId, HWND key);

// ---- Message context -----------------------------------------------------------------

// Fills a zeroed context for a window: permission and device data from its
// `UiData`, the working settings from its table. 1, or 0 for null.
INT uiInitMsgInfo(MsgInfo* msg, HWND window, HWND parent, INT dlgNo, UINT message, SHORT kind);
HWND uiGetDlgHWnd(const MsgInfo* msg);
HWND uiGetDlgHWndParent(const MsgInfo* msg);
UINT uiMsgInf_GetMessage(const MsgInfo* msg);
INT uiMsgInf_SetMessage(MsgInfo* msg, UINT message);
INT uiMsgInf_SetCtrRet(MsgInfo* msg, DWORD value);
DWORD uiMsgInf_GetCtrRet(const MsgInfo* msg);
INT uiGetDlgNo(const MsgInfo* msg);  // -1 for null
SHORT uiMsgInf_GetWindKind(const MsgInfo* msg);
DWORD uiGetEnable(const MsgInfo* msg);
DWORD uiGetUpDateFlag(const MsgInfo* msg);
INT uiSetUpDateFlag(MsgInfo* msg, DWORD flag);
WORD* uiGetChangedID(const MsgInfo* msg);
// Replaces the pointer only.
INT uiSetChangedID(MsgInfo* msg, WORD* list);
INT uiSearchChangedId(const MsgInfo* msg, WORD settingId);
INT uiSetUpDateMsgInfo(MsgInfo* msg, DWORD flag, WORD* list, const ControlTbl* row);
const ControlTbl* uiGetUpDateIdTblPtr(const MsgInfo* msg);
UiCtlFunc uiGetCommonFuncPtr(const MsgInfo* msg);
// Hands the message on to the row's own control type (a custom handler's
// usual last step); 0 when the message has none.
INT uiCallCommonFunc(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID param);
// A WM_NOTIFY message carrying the given notification code.
bool uiIsNotify(UINT message, LPARAM lParam, UINT code);
// A setting of the message's working settings, read as stored; false when
// there are none or the setting cannot be read.
bool uiMsg_ReadValue(const MsgInfo* msg, WORD id, DWORD_PTR* value);
// Writes a number into a setting of the working settings under its stored
// type; false when there are none or the store refuses it.
bool uiMsg_WriteValue(const MsgInfo* msg, WORD id, DWORD value);
DWORD uiGetDialogButtonKind(const MsgInfo* msg);
INT uiSetDialogButtonKind(MsgInfo* msg, DWORD kind);
CdddHandle* uiGetFileInfo(const MsgInfo* msg);
LPVOID uiGetDevmodeData(const MsgInfo* msg);
LPVOID uiGetPrinterData(const MsgInfo* msg);
INT uiGetDdmPrtData(const MsgInfo* msg, LPVOID* devmode, LPVOID* printerData);
INT uiGetSettingData(const MsgInfo* msg, SettingData* data);
// The resource module, whatever the window.
HINSTANCE uiGetDlgHInst(HWND window);
