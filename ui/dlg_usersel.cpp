#include "dlg_usersel.h"

#include <cstring>
#include <string>
#include <vector>

#include "favorite/favorite.h"
#include "plat/commdlg.h"
#include "plat/controls.h"
#include "plat/resource.h"
#include "startup/startup.h"
#include "ui_cnst_ia.h"
#include "ui_data.h"
#include "ui_text.h"
#include "ui_update.h"
#include "usersel_file.h"

namespace {

constexpr INT kPathBytes = 259;
// The default-folder item of the device data that names the favourites folder.
constexpr WORD kFavoriteDir = UI_BTN_FAVORITE_DIR;

void copyText(LPWSTR out, INT capacity, LPCWSTR text) {
  INT i = 0;
  for (; text && text[i] && i < capacity - 1; ++i) out[i] = text[i];
  out[i] = 0;
}

std::u16string loadString(UINT id) {
  WCHAR buf[256] = {};
  int n = LoadStringW(resource_get_hInstance(), id, buf, 256);
  return n > 0 ? std::u16string(buf, (size_t)n) : std::u16string();
}

void warn(HWND dialog, UINT flags, LPWSTR text) {
  if (!text) return;
  uiMsgWindow(dialog, IDS_UED_CAPTION, nullptr, flags, UIMSG_USE_TEXT, text);
  GlobalFree(text);
}

}  // namespace

const BtnOpenFileTbl BtnOpenFileTblUedRead = {4707,
                                              4708,
                                              1,
                                              kPathBytes,
                                              kPathBytes,
                                              kPathBytes,
                                              -3,
                                              0,
                                              0,
                                              0,
                                              -3,
                                              kFavoriteDir,
                                              0,
                                              4709,
                                              (INT)(UI_OFN_DEFAULT_FLAGS | OFN_FILEMUSTEXIST),
                                              4711,
                                              uiDspUed_CheckFile,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              nullptr,
                                              nullptr};
const BtnOpenFileTbl BtnOpenFileTblUedWrite = {4707,
                                               4708,
                                               1,
                                               kPathBytes,
                                               kPathBytes,
                                               kPathBytes,
                                               -3,
                                               0,
                                               UI_UED_FILE_ID,
                                               0,
                                               -3,
                                               kFavoriteDir,
                                               0,
                                               4710,
                                               (INT)(UI_OFN_DEFAULT_FLAGS | OFN_OVERWRITEPROMPT),
                                               4711,
                                               nullptr,
                                               0,
                                               0,
                                               UI_UED_FILE_ID,
                                               UI_OFN_CHK_PATHLEN,
                                               0,
                                               nullptr,
                                               nullptr};

INT local_UadUserSelCreateIndex(const WORD* list, INT count) {
  if (!list || count <= 0) return -1;
  for (INT slot = 1; slot <= count; ++slot) {
    bool used = false;
    for (INT i = 0; i < count && list[i]; ++i) used = used || list[i] == slot;
    if (!used) return slot;
  }
  return -1;
}

INT local_GetNoUseUserSelIndex(HWND dialog) {
  HWND list = GetDlgItem(dialog, UI_UED_LIST);
  if (!list) return 0;
  bool used[USERSEL_MAX_SLOTS + 1] = {};
  LRESULT lines = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < lines; ++i) {
    auto* item = (UedAllListStruct*)SendMessageW(list, LB_GETITEMDATA, (WPARAM)i, 0);
    if (item && item != (UedAllListStruct*)(LONG_PTR)LB_ERR && item->wSlot >= 1 &&
        item->wSlot <= USERSEL_MAX_SLOTS)
      used[item->wSlot] = true;
  }
  for (INT slot = 1; slot <= USERSEL_MAX_SLOTS; ++slot)
    if (!used[slot]) return slot;
  return 0;
}

UedAllListStruct* local_NewUedAllListStruct(LPCWSTR name, LPCWSTR comment, DWORD flag, WORD slot) {
  auto* item = static_cast<UedAllListStruct*>(GlobalAlloc(GPTR, sizeof(UedAllListStruct)));
  if (!item) return nullptr;
  copyText(item->szName, 34, name);
  size_t chars = comment ? std::u16string(comment).size() : 0;
  item->pComment = static_cast<LPWSTR>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
  if (!item->pComment) {
    GlobalFree(item);
    return nullptr;
  }
  if (chars) std::memcpy(item->pComment, comment, chars * sizeof(WCHAR));
  item->dwFlag = flag;
  item->wSlot = slot;
  return item;
}

INT local_UedAllListStructFree(UedAllListStruct* item) {
  if (!item) return 0;
  if (item->pComment) GlobalFree(item->pComment);
  GlobalFree(item);
  return 1;
}

INT local_setUedAllList(HWND dialog, LPCWSTR text, UedAllListStruct* item, INT line) {
  HWND list = GetDlgItem(dialog, UI_UED_LIST);
  if (!list || !text) return -1;
  LRESULT at = line < 0 ? SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)text)
                        : SendMessageW(list, LB_INSERTSTRING, (WPARAM)line, (LPARAM)text);
  if (at < 0) return -1;
  if (SendMessageW(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)item) == LB_ERR) {
    SendMessageW(list, LB_DELETESTRING, (WPARAM)at, 0);
    return -1;
  }
  return (INT)at;
}

INT local_getUedAllList(HWND dialog, LPWSTR text, UedAllListStruct** item, INT line) {
  HWND list = GetDlgItem(dialog, UI_UED_LIST);
  if (!list) return 0;
  if (line < 0) line = (INT)SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (line < 0 || line >= (INT)SendMessageW(list, LB_GETCOUNT, 0, 0)) return 0;
  if (text) {
    WCHAR buf[256] = {};
    if (SendMessageW(list, LB_GETTEXTLEN, (WPARAM)line, 0) >= 256) return 0;
    SendMessageW(list, LB_GETTEXT, (WPARAM)line, (LPARAM)buf);
    copyText(text, 34, buf);
  }
  if (item) {
    LRESULT data = SendMessageW(list, LB_GETITEMDATA, (WPARAM)line, 0);
    if (data == LB_ERR) return 0;
    *item = (UedAllListStruct*)data;
  }
  return 1;
}

void local_UedExportFileName(LPCWSTR name, LPWSTR out, INT capacity) {
  if (!out || capacity <= 0) return;
  static const char16_t kDropped[] = u"\\/:,;*?\"<>|";
  INT n = 0;
  for (LPCWSTR p = name; p && *p && n < capacity - 1; ++p) {
    bool drop = false;
    for (const char16_t* d = kDropped; *d; ++d) drop = drop || *p == *d;
    if (!drop) out[n++] = *p;
  }
  out[n] = 0;
}

INT uiDspUed_CheckFile(MsgInfo* msg, LPCWSTR path, WORD, WORD) {
  if (!msg || !path) return 0;
  HWND dialog = msg->hWnd;
  UiData* uiData = uiGetUiData(dialog);
  std::vector<BYTE> devmode(USERSEL_DEVMODE_SIZE, 0);
  WCHAR name[USERSEL_NAME_CCH] = {}, comment[USERSEL_COMMENT_CCH] = {};
  const INT slot = local_GetNoUseUserSelIndex(dialog);
  if (!uiData || !slot || !msg->pDevmode ||
      !local_CheckUserSelFile(uiData->hPrinter, uiData->hCddd, msg->pDevmode, path, slot, devmode.data(),
                              name, comment)) {
    LPWSTR text = nullptr;
    uiMakeMsg(nullptr, &text, 512, IDS_UED_FILE_REFUSED, path);
    warn(dialog, MB_ICONWARNING | MB_OK, text);
    return 0;
  }
  UiAllConstCheck* check = nullptr;
  uiComAllConstCheckCreate(uiGetDlgHInst(dialog), uiData->hPrinter, uiData->hCddd, devmode.data(),
                           msg->pPrinterData, TRUE, 1, (uiData->wSheetKind & UI_SHEETKIND_DOCUMENT) != 0,
                           IDS_ALLCONST_MESSAGE, nullptr, dialog, &check);
  INT status = 0;
  LPCWSTR changed = uiComAllConstCheckStrGet(check, 0, &status);
  if (changed) {
    std::u16string field = loadString(IDS_UED_FIELD_FAVOURITE);
    LPWSTR text = nullptr;
    uiMakeMsg(nullptr, &text, 1024, IDS_UED_IMPORT_CORRECTED, field.c_str(), name, changed);
    warn(dialog, MB_ICONWARNING | MB_OK, text);
    SaveCurrentUserUserSel(uiData->hPrinter, slot, devmode.data(), nullptr, nullptr, nullptr);
  }
  uiComAllConstCheckDestroy(&check);
  UedAllListStruct* item = local_NewUedAllListStruct(name, comment, 1, (WORD)slot);
  if (!item) return 0;
  if (local_setUedAllList(dialog, name, item, -1) < 0) {
    local_UedAllListStructFree(item);
    return 0;
  }
  return 1;
}
