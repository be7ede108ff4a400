// The structure versions each build hands to the common controls and the
// common dialogs. The NT 4.0 build's system knows only their first versions:
// sheet pages, child sheets and tooltips of 40 bytes and file dialogs of 76,
// where the 2000/XP build writes 48, 52, 44 and 88.
#pragma once
#include <cstddef>

#include "plat/commdlg.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "startup/startup.h"

inline bool uiBuildIsNT4() { return startup_GetBuild() == STARTUP_BUILD_NT4; }
inline DWORD uiPropSheetPageSize() {
  return uiBuildIsNT4() ? PLAT_PROPSHEETPAGEW_V1_SIZE : PLAT_PROPSHEETPAGEW_SIZE;
}
// The length a page record takes in an array of pages handed over at once:
// the first version's record ends before the header titles.
inline size_t uiPropSheetPageStride() {
  return uiBuildIsNT4() ? offsetof(PROPSHEETPAGEW, pszHeaderTitle) : sizeof(PROPSHEETPAGEW);
}
inline DWORD uiPropSheetHeaderSize() {
  return uiBuildIsNT4() ? PLAT_PROPSHEETHEADERW_V1_SIZE : PLAT_PROPSHEETHEADERW_SIZE;
}
inline UINT uiToolInfoSize() { return uiBuildIsNT4() ? PLAT_TOOLINFOW_V1_SIZE : PLAT_TOOLINFOW_SIZE; }
inline DWORD uiOpenFileNameSize() {
  return uiBuildIsNT4() ? PLAT_OPENFILENAMEW_V1_SIZE : PLAT_OPENFILENAMEW_SIZE;
}
