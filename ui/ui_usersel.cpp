/*
 * Sets up and tears down the work area hung on UiData and, when the sheet closes, keeps the
 * applied DEVMODE as favourite slot 2. The close routine stores settings and margins first and
 * then calls the free routine itself, whatever the stores returned. Storing uses only the DEVMODE
 * and the device handles, so it works without a work area too.
 */
#include "ui_usersel.h"

#include "constraint/constraint.h"
#include "favorite/favorite.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"

namespace {

constexpr WORD kOrientation = 7, kMarginsKept = 387, kUserFirst = 463;

bool readNumber(LPVOID devmode, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, devmode, nullptr, &type, &size, &v) != 0) return false;
  *out = (DWORD)v;
  return true;
}

}  // namespace

INT uiUedAllocUserSelWorkArea(UiData* uiData) {
  if (!uiData) return 0;
  auto* area = static_cast<UserSelWorkArea*>(GlobalAlloc(GPTR, sizeof(UserSelWorkArea)));
  if (!area) return 0;
  // UiData gets the area only once its list exists; a failure here leaves the old pointer
  // untouched.
  area->pList = uiComChainListCreate();
  if (!area->pList) {
    GlobalFree(area);
    return 0;
  }
  uiData->pUserSelWorkArea = area;
  return 1;
}

INT uiUedFreeUserSelWorkArea(UiData* uiData) {
  auto* area = uiData ? static_cast<UserSelWorkArea*>(uiData->pUserSelWorkArea) : nullptr;
  if (!area) return 0;
  ChainListNode* cursor = nullptr;
  // The walk goes on from the node in cursor, not from the freed entry, and the list goes last
  // because its nodes lead to the entries.
  for (LPVOID data = uiComChainListSeqSearchStart(area->pList, &cursor); data;
       data = uiComChainListSeqSearchNext(cursor, &cursor)) {
    auto* entry = static_cast<UserSelInfo*>(data);
    if (entry->pComment) GlobalFree(entry->pComment);
    GlobalFree(entry);
  }
  uiComChainListDestroy(&area->pList);
  GlobalFree(area);
  uiData->pUserSelWorkArea = nullptr;
  return 1;
}

INT uiUedCloseUserSel(UiData* uiData, LPVOID devmode, DWORD applied) {
  if (!uiData) return 0;
  INT result = 1;
  if (applied && devmode) {
    CnstSettings settings{uiData->hCddd, devmode, nullptr};
    // Must precede the save, which would otherwise store the form number.
    cnstDev_ChangeFormIdToPaperId(uiData->hPrinter, &settings);
    if (!SaveCurrentUserUserSel(uiData->hPrinter, USERSEL_LAST_SLOT, devmode, nullptr, nullptr, nullptr))
      result = 0;
    DWORD kept = 0, userFirst = 0, orientation = 0;
    // An unreadable setting counts as not kept, so slot 2 loses its stored margins.
    if (readNumber(devmode, kMarginsKept, &kept) && kept == 1) {
      // The NT 4.0 build has no setting 463: the user's margins come first.
      const bool twoTiers = startup_GetBuild() == STARTUP_BUILD_NT4;
      if (twoTiers) userFirst = 1;
      if ((!twoTiers && !readNumber(devmode, kUserFirst, &userFirst)) ||
          !readNumber(devmode, kOrientation, &orientation) ||
          !SaveCurrentUserUserSelPpMgn(uiData->hPrinter, uiData->hCddd, (BYTE)userFirst, USERSEL_LAST_SLOT,
                                       (WORD)orientation))
        result = 0;
    } else {
      DeleteCurrentUserUserSelPpMgn(uiData->hPrinter, USERSEL_LAST_SLOT);
    }
  }
  uiUedFreeUserSelWorkArea(uiData);
  return result;
}

INT uiFreeToolTip(UiData* uiData) {
  if (!uiData || !uiData->pTrayToolTip) return 0;
  GlobalFree(uiData->pTrayToolTip);
  uiData->pTrayToolTip = nullptr;
  return 1;
}
