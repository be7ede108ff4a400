// Page lists, page templates and dialog numbers of the property sheets.
//
// Every page and child dialog has a dialog number 0..43 (7, 9 and 12 name
// none) tied by a static window info to its template, procedure, control
// record (help context, dim-out list) and, for pages, its page record with
// the child dialogs reachable from it. The document sheet lists Paper,
// Output, Graphics, Stamp and Detail; the printer sheet Init and Option. A
// monochrome model's document sheet shows the Graphics page of template 537,
// which has no colour, colour-balance or ICC-profile dialogs.
//
// A sheet's window-info list is each page (after the swap above) followed by
// its children: 36 window infos for a colour model's document sheet, 33 for a
// monochrome one, 6 for the printer sheet. Dialogs 28 and 29 appear twice
// (under Paper and Output); lookups by number take the first. An additional
// document page (`AddTabListDoc`) is empty in this build.
//
// Until a page's own code lands its control record has no rows and its help
// pairs are empty; its procedure hands every message to the page engine.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

// Sheet kinds of the window-info list.
#define UI_SHEET_PRINTER 1
#define UI_SHEET_DOCUMENT 2
// The dialog number of the additional document page, and "after the last
// page" as its position.
#define UI_DLG_ADDITIONAL 7
#define UI_DLG_AFTER_LAST 44
// Template of the monochrome Graphics page.
#define IDD_GRAPHICS_MONO 537

// Dialog procedures (each the page engine's dispatch for its dialog number
// and window kind).
INT_PTR CALLBACK uiDlgPaper(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgOutput(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgGraphics(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgFont(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgFax(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgInit(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgOption(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgVersion(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgOhpSheet(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgLCC_Color(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgDetail(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgMargin(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgPosterBooklet(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgStamp(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgStampNew(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgStampEdit(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgMixStaple(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgCoverSheet(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgSecurityPrint(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgFontSubst(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgUserDefine(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgHeaderPrint(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgBalance(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgICCProfile(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgFullScalePrinting(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgPrintPosition(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgUserAdd(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgUserEdit(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgCoverInsert(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgFoldPaper(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgPrintArea(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgManualTray(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgPaperTypeForAPS(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgSamplePrint(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgDelayPrint(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgQuendlePrint(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgBitmapNew(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgBitmapEdit(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgAccountMode(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK uiDlgAccountModeUser(HWND, UINT, WPARAM, LPARAM);

// The window info of each dialog number (null for 7, 9 and 12), and the
// monochrome Graphics page.
extern WndInfo* const uiWndInfoByDlgNo[UI_DLG_COUNT];
extern WndInfo uiWndInfoGraphicsMono;

// Page lists.
extern WndInfo* const DefaultTabListDoc[5];
extern WndInfo* const DefaultTabListPrn[2];
struct AddTabInfo {
  INT iBeforeDlgNo;  // 44: after the last page
  WndInfo* pWndInfo;
};
extern const AddTabInfo AddTabListDoc;

// Child sheets opened by buttons: colour settings, colour balance and ICC
// profile; margin, print position, full-scale printing and print area.
extern const DialogBox DialogGrpSetup[3];
extern const DialogBox DialogPprMargin[4];
extern const DialogBox DialogPprMarginPap[4];

// The entry at the index; null for a null list.
const DialogBox* uiGetDialogBoxByIndex(const DialogBox* list, INT index);
// The entry's template id, -1 for null.
INT uiGetDlgID(const DialogBox* entry);
DLGPROC uiGetDlgProc(const DialogBox* entry);

// A zeroed array long enough for the sheet's window-info list and its
// length; null on no memory or another kind.
WndInfo** uiTabDef_AllocWndInfoTbl(INT kind, UiData* uiData, DWORD* count);
// Fills the array made by uiTabDef_AllocWndInfoTbl; 1.
INT uiTabDef_MakeWndInfoTbl(INT kind, UiData* uiData, WndInfo** list);
// A new array of each window info followed by its page's children; null on
// no memory.
WndInfo** uiSetWndInfoTbl(WndInfo* const* infos, DWORD n, DWORD* count);
// The monochrome Graphics page in place of the colour one on a monochrome
// model; else the same window info.
WndInfo* local_uiSwapTab(WndInfo* info, UiData* uiData);
// Whether the additional page goes into this sheet: a document sheet, dialog
// number 7 and the document-monitor flag of the sheet.
BOOL local_IsAdditionalWindow(INT kind, UiData* uiData, const WndInfo* info);
// The additional page's flattened list when it goes before `dlgNo`, else
// null.
WndInfo** local_GetAddTabInfo(INT dlgNo, UiData* uiData, DWORD* count, INT kind);
// A new array of the pages (the non-null page records) in list order.
TabSheet** uiMakeTabSheetInfo(WndInfo* const* infos, DWORD n, DWORD* count);
// One zeroed PROPSHEETPAGEW per page with template, procedure, help flag and
// title (a resource string, or the device-data name of the title setting,
// kept in the sheet's page-title array); null when there are no window
// infos or pages, or no memory.
PROPSHEETPAGEW* ui_PropSheetInit(WndInfo* const* infos, UiData* uiData, DWORD n, DWORD* pages);
