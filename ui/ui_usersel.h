// The favourites work area of a sheet, and what the sheet keeps of its
// settings when it closes: after an Apply, the working DEVMODE goes into
// favourite slot 2 (its name, comment and flag stay), with the paper margins
// when the DEVMODE says they belong to it (setting 387), else without.
#pragma once
#include "plat/win.h"
#include "ui_data.h"

#define USERSEL_LAST_SLOT 2
#define UI_USERSEL_NAME_CHARS 33
#define UI_USERSEL_COMMENT_CHARS 257

// A favourite of the entry list.
struct UserSelInfo {
  WCHAR szName[34];
  LPWSTR pComment;  // owned
  DWORD dwFlag;     // 0 built-in, 1 the user's
  WORD wSlot;       // 1..28
};

struct UserSelWorkArea {
  LPVOID pDevmode;   // lent by the Paper page while the Edit dialog is open
  ChainList* pList;  // UserSelInfo entries in display order
  WCHAR szName[UI_USERSEL_NAME_CHARS];
  WCHAR szComment[UI_USERSEL_COMMENT_CHARS];
  INT iListPos;
  DWORD dwModified;
  HWND hToolTip;
  INT iUserIcon;
  DWORD dwTrack[3];
};

// A zeroed work area with an empty entry list in the UiData; 1, or 0.
INT uiUedAllocUserSelWorkArea(UiData* uiData);
// Frees every entry, the list and the work area; 1, or 0 when there is none.
INT uiUedFreeUserSelWorkArea(UiData* uiData);
// At the sheet's end: with `applied` the working DEVMODE goes into slot 2
// (a form number in the paper size becomes the device paper first) with or
// without its margins; the work area is freed in every case. 1, or 0 when a
// store failed.
INT uiUedCloseUserSel(UiData* uiData, LPVOID devmode, DWORD applied);
// Frees the sheet's tray tooltip record and clears it.
INT uiFreeToolTip(UiData* uiData);
