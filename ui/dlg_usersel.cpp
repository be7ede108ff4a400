#include "dlg_usersel.h"

#include <cstring>
#include <string>
#include <vector>

#include "favorite/favorite.h"
#include "plat/commdlg.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/resource.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_cnst_ia.h"
#include "ui_data.h"
#include "ui_text.h"
#include "ui_update.h"
#include "ui_usersel.h"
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

// ---- Add favourite ------------------------------------------------------------------------

namespace {

constexpr INT kNameCombo = 1698, kCommentEdit = 1700, kOK = 1092, kCancel = 1091;
constexpr INT kNameBytes = 32, kCommentBytes = 255;
constexpr WORD kFavoriteIndex = 442, kMarginsKept = 387, kUserFirst = 463, kOrientation = 7;
const UINT kNameRange1[] = {9235, 9220, 9221, 0};
const UINT kNameRange2[] = {9222, 0};
const UINT kCommentRange1[] = {9231, 9235, 9220, 9221, 0};

#define UAD_ROW(id, type, fn) \
  { id, 0, nullptr, type, fn, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr }

DWORD numberOf(MsgInfo* msg, WORD id) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  return ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &v) == DDM_OK ? (DWORD)v : 0;
}

bool focusOnCancel(HWND dialog) { return GetFocus() == GetDlgItem(dialog, kCancel); }

std::u16string itemText(HWND dialog, INT id, INT chars) {
  std::vector<WCHAR> buf((size_t)chars + 1, 0);
  GetDlgItemTextW(dialog, id, buf.data(), chars + 1);
  return std::u16string(buf.data());
}

UserSelWorkArea* areaOf(HWND dialog) {
  return static_cast<UserSelWorkArea*>(uiGetUserSelWorkAreabyHDlg(dialog));
}

bool isBuiltInName(UserSelWorkArea* area, const std::u16string& name) {
  ChainListNode* cursor = nullptr;
  for (LPVOID d = uiComChainListSeqSearchStart(area->pList, &cursor); d;
       d = uiComChainListSeqSearchNext(cursor, &cursor)) {
    auto* e = static_cast<UserSelInfo*>(d);
    if (e->dwFlag == 0 && name == e->szName) return true;
  }
  return false;
}

void warn425(HWND dialog, UINT field, INT limit) {
  std::u16string name = loadString(field);
  LPWSTR text = nullptr;
  uiMakeMsg(nullptr, &text, 0, 425, name.c_str(), 1, limit);
  warn(dialog, MB_ICONWARNING | MB_OK, text);
}

void warn4717(HWND dialog, UINT field, LPCWSTR value) {
  std::u16string name = loadString(field);
  LPWSTR text = nullptr;
  uiMakeMsg(nullptr, &text, 0, IDS_UED_DUPLICATE, name.c_str(), value);
  warn(dialog, MB_ICONWARNING | MB_OK, text);
}

bool isCommand(UINT message, WPARAM wParam, INT id, UINT code) {
  return message == WM_COMMAND && LOWORD(wParam) == (WORD)id && HIWORD(wParam) == code;
}
bool isNotify(UINT message, LPARAM lParam, INT code) {
  return message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)code;
}

}  // namespace

const ControlTbl UiIdTblUad[UI_UAD_ROWS] = {
    UAD_ROW(kNameCombo, UI_CTL_COMBOBOX, uiUadNameEditComb),
    UAD_ROW(kCommentEdit, UI_CTL_EDIT, uiUadCommentEdit),
    UAD_ROW(kOK, UI_CTL_BUTTON, uiUadOKButton),
};

LPWSTR local_GetUiDataName(HWND dialog) {
  UserSelWorkArea* area = areaOf(dialog);
  return area ? area->szName : nullptr;
}
LPWSTR local_GetUiDataComment(HWND dialog) {
  UserSelWorkArea* area = areaOf(dialog);
  return area ? area->szComment : nullptr;
}

INT local_IsFavoriteName(LPCWSTR text) {
  return text && uiCom_GetStringLength(text) <= kNameBytes &&
         uiIsStr(text, kNameRange1, kNameRange2, nullptr, nullptr, 0, 0) == 1;
}
INT local_IsFavoriteComment(LPCWSTR text) {
  if (!text) return 0;
  if (!*text) return 1;
  return uiCom_GetStringLength(text) <= kCommentBytes &&
         uiIsStr(text, kCommentRange1, kNameRange2, nullptr, nullptr, 0, 0) == 1;
}

INT uiUadNameEditComb(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl*, LPVOID) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  UserSelWorkArea* area = areaOf(dialog);
  if (!area) return 0;
  HWND combo = GetDlgItem(dialog, kNameCombo);
  if (message == WM_INITDIALOG) {
    ChainListNode* cursor = nullptr;
    for (LPVOID d = uiComChainListSeqSearchStart(area->pList, &cursor); d;
         d = uiComChainListSeqSearchNext(cursor, &cursor)) {
      auto* e = static_cast<UserSelInfo*>(d);
      if (e->dwFlag == 1) SendMessageW(combo, CB_INSERTSTRING, 0, (LPARAM)e->szName);
    }
    SetWindowTextW(combo, area->szName);
    return 0;
  }
  if (isNotify(message, lParam, PSN_SETACTIVE)) {
    SendMessageW(combo, CB_LIMITTEXT, kNameBytes, 0);
    return 0;
  }
  if (isCommand(message, wParam, kNameCombo, CBN_EDITCHANGE)) {
    std::u16string text = itemText(dialog, kNameCombo, 255);
    if (uiCom_GetStringLength(text.c_str()) > kNameBytes) {
      uiCom_CutString(kNameBytes, text.data());
      SetWindowTextW(combo, text.c_str());
      LONG end = (LONG)std::u16string(text.c_str()).size();
      SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
    }
    return 0;
  }
  const bool kill = isCommand(message, wParam, kNameCombo, CBN_KILLFOCUS);
  if ((!kill && message != UI_MSG_CHECK) || focusOnCancel(dialog)) return 0;
  std::u16string text = itemText(dialog, kNameCombo, kNameBytes);
  const bool builtIn = isBuiltInName(area, text);
  if (!builtIn && local_IsFavoriteName(text.c_str()) && !text.empty()) {
    copyText(area->szName, UI_USERSEL_NAME_CHARS, text.c_str());
    return 0;
  }
  if (kill) {
    if (builtIn)
      warn4717(dialog, IDS_UED_FIELD_NAME, text.c_str());
    else
      warn425(dialog, IDS_UED_FIELD_NAME, kNameBytes);
    SetWindowTextW(combo, area->szName);
    SetFocus(combo);
  } else {
    SetFocus(GetDlgItem(dialog, kCommentEdit));
  }
  return 1;
}

INT uiUadCommentEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl*, LPVOID) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  UserSelWorkArea* area = areaOf(dialog);
  if (!area) return 0;
  HWND edit = GetDlgItem(dialog, kCommentEdit);
  if (message == WM_INITDIALOG) {
    SetWindowTextW(edit, area->szComment);
    return 0;
  }
  if (isNotify(message, lParam, PSN_SETACTIVE)) {
    SendMessageW(edit, EM_LIMITTEXT, kCommentBytes, 0);
    return 0;
  }
  if (isCommand(message, wParam, kCommentEdit, EN_CHANGE)) {
    if (uiCom_GetStringLength(itemText(dialog, kCommentEdit, 1024).c_str()) > kCommentBytes)
      SendMessageW(edit, EM_UNDO, 0, 0);
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    return 0;
  }
  const bool kill = isCommand(message, wParam, kCommentEdit, EN_KILLFOCUS);
  if ((!kill && message != UI_MSG_CHECK) || focusOnCancel(dialog)) return 0;
  std::u16string text = itemText(dialog, kCommentEdit, 1024);
  if (local_IsFavoriteComment(text.c_str())) {
    copyText(area->szComment, UI_USERSEL_COMMENT_CHARS, text.c_str());
    return 0;
  }
  if (kill) {
    warn425(dialog, IDS_UED_FIELD_COMMENT, kCommentBytes);
    SetWindowTextW(edit, area->szComment);
    SetFocus(edit);
  }
  return 1;
}

INT uiUadOKButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  LPVOID param) {
  if (message != WM_COMMAND) return uiButton(msg, message, wParam, lParam, row, param);
  if (!msg || LOWORD(wParam) != kOK) return 0;
  HWND dialog = msg->hWnd;
  UiData* uiData = uiGetUiData(dialog);
  UserSelWorkArea* area = areaOf(dialog);
  if (!uiData || !area || !msg->pDevmode) return 0;
  if (uiAllControl(msg, UI_MSG_CHECK, 0, 0, UiIdTblUad, UI_UAD_ROWS, 0) != 0) return 0;
  std::u16string name = area->szName;
  if (name.empty() || !local_IsFavoriteName(name.c_str())) {
    warn425(dialog, IDS_UED_FIELD_NAME, kNameBytes);
    SetFocus(GetDlgItem(dialog, kNameCombo));
    return 0;
  }
  WORD list[USERSEL_MAX_SLOTS] = {};
  if (!LoadCurrentUserUserInfo(uiData->hPrinter, list)) return 0;
  if (isBuiltInName(area, name)) return 0;
  // A user favourite of the same name gives way to the new one.
  for (DWORD index = 0;; ++index) {
    auto* e = static_cast<UserSelInfo*>(uiComChainListGetDataByIndex(area->pList, index));
    if (!e) break;
    if (e->dwFlag != 1 || name != e->szName) continue;
    for (INT i = 0; i < USERSEL_MAX_SLOTS; ++i) {
      if (list[i] != e->wSlot) continue;
      for (INT j = i; j + 1 < USERSEL_MAX_SLOTS; ++j) list[j] = list[j + 1];
      list[USERSEL_MAX_SLOTS - 1] = 0;
      break;
    }
    if (e->pComment) GlobalFree(e->pComment);
    GlobalFree(e);
    uiComChainListDeleteByIndex(area->pList, index);
    break;
  }
  const INT slot = local_UadUserSelCreateIndex(list, USERSEL_MAX_SLOTS);
  if (slot < 0 || list[USERSEL_MAX_SLOTS - 1] != 0) {
    std::u16string field = loadString(IDS_UED_FIELD_FAVOURITE);
    LPWSTR text = nullptr;
    uiMakeMsg(nullptr, &text, 0, 482, field.c_str(), USERSEL_MAX_SLOTS);
    warn(dialog, MB_ICONWARNING | MB_OK, text);
    SetFocus(GetDlgItem(dialog, kNameCombo));
    return 0;
  }
  for (INT j = USERSEL_MAX_SLOTS - 1; j > 0; --j) list[j] = list[j - 1];
  list[0] = (WORD)slot;
  DWORD flag = 1;
  if (!SaveCurrentUserUserInfo(uiData->hPrinter, list) ||
      !SaveCurrentUserUserSel(uiData->hPrinter, slot, msg->pDevmode, area->szName, area->szComment, &flag))
    return 0;
  if (numberOf(msg, kMarginsKept) == 1) {
    SaveCurrentUserUserSelPpMgn(uiData->hPrinter, uiData->hCddd, (BYTE)numberOf(msg, kUserFirst), slot,
                                (WORD)numberOf(msg, kOrientation));
  } else {
    DeleteCurrentUserUserSelPpMgn(uiData->hPrinter, slot);
  }
  auto* entry = static_cast<UserSelInfo*>(GlobalAlloc(GPTR, sizeof(UserSelInfo)));
  if (!entry) return 0;
  copyText(entry->szName, 34, area->szName);
  size_t chars = std::u16string(area->szComment).size();
  entry->pComment = static_cast<LPWSTR>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
  if (entry->pComment && chars) std::memcpy(entry->pComment, area->szComment, chars * sizeof(WCHAR));
  entry->dwFlag = 1;
  entry->wSlot = (WORD)slot;
  // The entry list's index order is the display order: the new entry takes
  // index 0 (an empty list takes it by the plain add).
  const INT count = uiGetDlgID(area->pList);
  if (count <= 0 ? !uiComChainListAdd(area->pList, 0, 0, entry)
                 : !uiComChainListAddByIndex(area->pList, 0, 0, 0, entry)) {
    if (entry->pComment) GlobalFree(entry->pComment);
    GlobalFree(entry);
    return 0;
  }
  area->dwModified = 0;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR old = 0;
  if (ddm_GetValue(kFavoriteIndex, msg->pDevmode, msg->pPrinterData, &type, &size, &old) == DDM_OK)
    ctl_SetDDMValue(msg->pDevmode, msg->pPrinterData, kFavoriteIndex, type, 0);
  return uiButtonCommand(msg, wParam, row, &UiBtnParamOK);
}
