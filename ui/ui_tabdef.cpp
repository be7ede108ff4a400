// Building a sheet's window-info list and its property-sheet pages (the
// tables are in ui_tabdef_tables.cpp).
#include "ui_tabdef.h"

#include <cstring>

#include "ui_build.h"
#include "ui_com.h"

namespace {

// Allocates at least one element, so a null result means failed memory and not an empty table.
template <typename T>
T* zeroed(SIZE_T n) {
  return static_cast<T*>(GlobalAlloc(GPTR, sizeof(T) * (n ? n : 1)));
}

// Gives 0 if any link on the way to the child array is missing, so loops over the children need no
// further null tests.
DWORD childCount(const WndInfo* info) {
  return info && info->pTabSheet && info->pTabSheet->ppChild ? info->pTabSheet->dwChildNum : 0;
}

// The counts 2 and 5 are written out here and must change together with the page tables. An
// unknown sheet kind gives null and a count of 0.
WndInfo* const* pageList(INT kind, DWORD* n) {
  if (kind == UI_SHEET_PRINTER) return *n = 2, DefaultTabListPrn;
  if (kind == UI_SHEET_DOCUMENT) return *n = 5, DefaultTabListDoc;
  return *n = 0, nullptr;
}

// The additional page's window infos when it goes into the sheet.
DWORD additionalCount(INT kind, UiData* uiData) {
  WndInfo* info = AddTabListDoc.pWndInfo;
  if (!info || !local_IsAdditionalWindow(kind, uiData, info)) return 0;
  // Counts the page itself plus its children: a page with two children takes three places.
  return 1 + childCount(info);
}

}  // namespace

// The list's length is not known here, so the caller must keep the index below it; only null and
// negative values are caught.
const DialogBox* uiGetDialogBoxByIndex(const DialogBox* list, INT index) {
  return list && index >= 0 ? &list[index] : nullptr;
}

INT uiGetDlgID(const DialogBox* entry) { return entry ? (INT)entry->dwTemplateId : -1; }

DLGPROC uiGetDlgProc(const DialogBox* entry) { return entry ? entry->pfnDlgProc : nullptr; }

// Replaces the page with dialog number 2 when the colour query answers 2. The replacement may have
// a different number of children, so counting and filling must both go through this function.
WndInfo* local_uiSwapTab(WndInfo* info, UiData* uiData) {
  if (info && info->pTabSheet && info->pTabSheet->iDlgNo == 2 && uiData &&
      uiCom_CheckPrinterSupportColor(uiData->hCddd) == 2)
    return &uiWndInfoGraphicsMono;
  return info;
}

BOOL local_IsAdditionalWindow(INT kind, UiData* uiData, const WndInfo* info) {
  return kind == UI_SHEET_DOCUMENT && uiData && info && info->iDlgNo == UI_DLG_ADDITIONAL &&
         uiData->dwDocMonitor;
}

// Flattens the pages so that each is followed by its children. Two pages with two children and
// none give four entries: first page, its two children, second page. The array is allocated with
// GlobalAlloc and passes to the caller.
WndInfo** uiSetWndInfoTbl(WndInfo* const* infos, DWORD n, DWORD* count) {
  if (count) *count = 0;
  if (!infos) return nullptr;
  DWORD total = 0;
  for (DWORD i = 0; i < n; ++i) total += 1 + childCount(infos[i]);
  WndInfo** out = zeroed<WndInfo*>(total);
  if (!out) return nullptr;
  DWORD at = 0;
  for (DWORD i = 0; i < n; ++i) {
    out[at++] = infos[i];
    for (DWORD c = 0; c < childCount(infos[i]); ++c) out[at++] = infos[i]->pTabSheet->ppChild[c];
  }
  if (count) *count = total;
  return out;
}

WndInfo** local_GetAddTabInfo(INT dlgNo, UiData* uiData, DWORD* count, INT kind) {
  if (count) *count = 0;
  WndInfo* info = AddTabListDoc.pWndInfo;
  // Answers only for the page that the additional one is to precede; for other dialog numbers the
  // result is null and the count 0.
  if (!info || AddTabListDoc.iBeforeDlgNo != dlgNo || !local_IsAdditionalWindow(kind, uiData, info))
    return nullptr;
  return uiSetWndInfoTbl(&info, 1, count);
}

// Only reserves the zeroed array and reports its length; uiTabDef_MakeWndInfoTbl fills it. The
// total uses the same page swap and the same test for the additional page, so it covers what the
// filling writes.
WndInfo** uiTabDef_AllocWndInfoTbl(INT kind, UiData* uiData, DWORD* count) {
  if (count) *count = 0;
  DWORD n = 0;
  WndInfo* const* pages = pageList(kind, &n);
  if (!pages) return nullptr;
  DWORD total = additionalCount(kind, uiData);
  for (DWORD i = 0; i < n; ++i) total += 1 + childCount(local_uiSwapTab(pages[i], uiData));
  WndInfo** list = zeroed<WndInfo*>(total);
  if (list && count) *count = total;
  return list;
}

// Expects an array from uiTabDef_AllocWndInfoTbl made with the same kind and the same settings.
// The length is not passed in, so a smaller array would be overrun.
INT uiTabDef_MakeWndInfoTbl(INT kind, UiData* uiData, WndInfo** list) {
  DWORD n = 0;
  WndInfo* const* pages = pageList(kind, &n);
  if (!pages || !list) return 0;
  DWORD at = 0;
  auto append = [&](WndInfo* info) {
    list[at++] = info;
    for (DWORD c = 0; c < childCount(info); ++c) list[at++] = info->pTabSheet->ppChild[c];
  };
  const bool additional = additionalCount(kind, uiData) != 0;
  for (DWORD i = 0; i < n; ++i) {
    WndInfo* page = local_uiSwapTab(pages[i], uiData);
    // The additional page goes in just before the page with the matching dialog number. If no page
    // matches and the number is not UI_DLG_AFTER_LAST, it is left out and the reserved places stay
    // null at the end.
    if (additional && AddTabListDoc.iBeforeDlgNo == page->iDlgNo) append(AddTabListDoc.pWndInfo);
    append(page);
  }
  if (additional && AddTabListDoc.iBeforeDlgNo == UI_DLG_AFTER_LAST) append(AddTabListDoc.pWndInfo);
  return 1;
}

TabSheet** uiMakeTabSheetInfo(WndInfo* const* infos, DWORD n, DWORD* count) {
  if (count) *count = 0;
  if (!infos) return nullptr;
  DWORD pages = 0;
  // Null places and windows without a tab sheet are passed over, so the result can be shorter than
  // the input. The same condition is used for counting and filling.
  for (DWORD i = 0; i < n; ++i)
    if (infos[i] && infos[i]->pTabSheet) ++pages;
  TabSheet** out = zeroed<TabSheet*>(pages);
  if (!out) return nullptr;
  DWORD at = 0;
  for (DWORD i = 0; i < n; ++i)
    if (infos[i] && infos[i]->pTabSheet) out[at++] = infos[i]->pTabSheet;
  if (count) *count = pages;
  return out;
}

PROPSHEETPAGEW* ui_PropSheetInit(WndInfo* const* infos, UiData* uiData, DWORD n, DWORD* pages) {
  if (pages) *pages = 0;
  if (!infos || !n || !uiData) return nullptr;
  DWORD count = 0;
  TabSheet** sheets = uiMakeTabSheetInfo(infos, n, &count);
  // The title table gets one slot per page and one more, enough even if every page takes its title
  // from the device data.
  if (!sheets || !count || !uiData_InitRootTabTitle(uiData, (count + 1) * sizeof(LPWSTR))) {
    if (sheets) GlobalFree(sheets);
    return nullptr;
  }
  PROPSHEETPAGEW* out = zeroed<PROPSHEETPAGEW>(count);
  if (!out) {
    GlobalFree(sheets);
    return nullptr;
  }
  DWORD titles = 0;
  for (DWORD i = 0; i < count; ++i) {
    const TabSheet* sheet = sheets[i];
    PROPSHEETPAGEW& page = out[i];
    page.dwSize = uiPropSheetPageSize();
    page.pszTemplate = MAKEINTRESOURCEW(sheet->dwTemplateId);
    page.pfnDlgProc = sheet->pfnDlgProc;
    page.dwFlags = PSP_HASHELP;
    // A string resource has precedence over the device-data name. With neither, PSP_USETITLE stays
    // off and the template's caption is shown.
    if (sheet->iTitleStrId != UI_ID_NONE) {
      page.dwFlags |= PSP_USETITLE;
      page.pszTitle = MAKEINTRESOURCEW(sheet->iTitleStrId);
    } else if (sheet->wTitleDdmId) {
      // The device-data name of the setting; without one the template's
      // caption stays.
      LPWSTR name = nullptr;
      void* option = nullptr;
      WORD err = 0;
      if (cdddGetSelectItemInfo(uiData->hCddd, sheet->wTitleDdmId, nullptr, nullptr, &name, &option, &err) &&
          name) {
        size_t len = 0;
        while (name[len]) ++len;
        // The page needs the title after the item information is freed below, so it gets a copy of
        // its own. If the copy fails, the page is still built, with the template's caption.
        auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (len + 1) * sizeof(WCHAR)));
        if (copy) {
          memcpy(copy, name, len * sizeof(WCHAR));
          // The pointer is also kept in the sheet's data. The index counts copies and not pages,
          // so the slots fill without gaps.
          uiData->ppRootTabTitle[titles++] = copy;
          page.dwFlags |= PSP_USETITLE;
          page.pszTitle = copy;
        }
      }
      if (option) cdddSelectItemInfoFree(option);
    }
  }
  // Frees only the array of pointers; the tab sheets belong to the window infos.
  GlobalFree(sheets);
  if (pages) *pages = count;
  return out;
}
