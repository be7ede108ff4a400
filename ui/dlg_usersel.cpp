/*
 * Runs two dialogs over the user's favourites: one stores the current settings as a new favourite,
 * the other reorders, renames, deletes, imports and exports them. Both share the work area's entry
 * list, whose index order is the display order, and a stored array of slot numbers in that same
 * order, with zeros after the last one. Control tables route messages to handlers, and a handler
 * that returns nonzero to UI_MSG_CHECK stops OK. The edit dialog works on copies held as list box
 * item data: OK writes them back and rebuilds the entry list, Cancel frees them. Deleting is the
 * exception, as it changes the stored array and the entry list at once.
 */
#include "dlg_usersel.h"

#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "favorite/favorite.h"
#include "plat/commdlg.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/resource.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_build.h"
#include "ui_cnst_ia.h"
#include "ui_data.h"
#include "ui_engine.h"
#include "ui_favtree.h"
#include "ui_text.h"
#include "ui_update.h"
#include "ui_usersel.h"
#include "usersel_file.h"
#include "util/uicom.h"

namespace {

constexpr INT kPathBytes = 259;
// The export path travels in setting 375, which holds 128 characters.
constexpr INT kExportPathChars = 128;
// The default-folder item of the device data that names the favourites folder.
constexpr WORD kFavoriteDir = UI_BTN_FAVORITE_DIR;
// The device data's favourite list, whose items carry the favourites' icons.
constexpr WORD kFavoriteList = 0x9018;

// The capacity counts the terminator, so 34 keeps at most 33 characters. A null text gives an
// empty string; the capacity must be at least 1, because the terminator is written without a test.
void copyText(LPWSTR out, INT capacity, LPCWSTR text) {
  INT i = 0;
  for (; text && text[i] && i < capacity - 1; ++i) out[i] = text[i];
  out[i] = 0;
}

// Text beyond 255 characters is cut by the buffer, and a string that can't be loaded comes back
// empty. WCHAR is a char16_t here, which is why u"" literals and u16string mix freely with
// LPCWSTR.
std::u16string loadString(UINT id) {
  WCHAR buf[256] = {};
  int n = LoadStringW(resource_get_hInstance(), id, buf, 256);
  return n > 0 ? std::u16string(buf, (size_t)n) : std::u16string();
}

// Takes over the text and frees it with GlobalFree, so it must be a global allocation and the
// caller must not use it afterwards. A null text is ignored, which lets callers pass on what
// uiMakeMsg left without testing it.
void warn(HWND dialog, UINT flags, LPWSTR text) {
  if (!text) return;
  uiMsgWindow(dialog, IDS_UED_CAPTION, nullptr, flags, UIMSG_USE_TEXT, text);
  GlobalFree(text);
}

}  // namespace

// The initialisers are positional, so their order has to follow the struct. Importing happens
// inside the check function named here, which appends the new line while uiButtonOpenFileDialog
// runs; uiUedReadFileButton then finds the result by counting lines.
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
// Unlike the import table this one names no check function: the dialog leaves the chosen path in
// setting UI_UED_FILE_ID, and uiUedWriteFileButton writes the file after the dialog has returned.
// The lengths are therefore bound to what that setting can hold.
const BtnOpenFileTbl BtnOpenFileTblUedWrite = {4707,
                                               4708,
                                               1,
                                               kExportPathChars,
                                               kExportPathChars,
                                               kExportPathChars,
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

// Finds the lowest slot number from 1 to count that is not in the list, reading up to the first 0.
// With {3, 1, 0, ...} slot 1 is taken and 2 is returned. When the numbers 1 to count are all in
// use the result is -1, as it is for a null list.
INT local_UadUserSelCreateIndex(const WORD* list, INT count) {
  if (!list || count <= 0) return -1;
  for (INT slot = 1; slot <= count; ++slot) {
    bool used = false;
    for (INT i = 0; i < count && list[i]; ++i) used = used || list[i] == slot;
    if (!used) return slot;
  }
  return -1;
}

// Looks for a free slot among the list box lines and not in the stored array, because a favourite
// imported since the dialog opened exists so far only as a line. Returns 0 when no slot is free,
// which works as a failure value since slots start at 1.
INT local_GetNoUseUserSelIndex(HWND dialog) {
  HWND list = GetDlgItem(dialog, UI_UED_LIST);
  if (!list) return 0;
  // One element more than there are slots, so that a slot number is its own index and element 0
  // stays unused.
  bool used[USERSEL_MAX_SLOTS + 1] = {};
  LRESULT lines = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < lines; ++i) {
    auto* item = (UedAllListStruct*)SendMessageW(list, LB_GETITEMDATA, (WPARAM)i, 0);
    // A failed LB_GETITEMDATA returns LB_ERR, which looks like a non-null pointer after the cast
    // and has to be ruled out before the item is read.
    if (item && item != (UedAllListStruct*)(LONG_PTR)LB_ERR && item->wSlot >= 1 &&
        item->wSlot <= USERSEL_MAX_SLOTS)
      used[item->wSlot] = true;
  }
  for (INT slot = 1; slot <= USERSEL_MAX_SLOTS; ++slot)
    if (!used[slot]) return slot;
  return 0;
}

// Builds a list item that owns its own copies of name and comment, so the source may be freed or
// changed later. The name is cut to 33 characters. The result is freed with
// local_UedAllListStructFree.
UedAllListStruct* local_NewUedAllListStruct(LPCWSTR name, LPCWSTR comment, DWORD flag, WORD slot) {
  auto* item = static_cast<UedAllListStruct*>(GlobalAlloc(GPTR, sizeof(UedAllListStruct)));
  if (!item) return nullptr;
  copyText(item->szName, 34, name);
  size_t chars = comment ? std::u16string(comment).size() : 0;
  // Allocated even for a null or empty comment, so a new item has a valid string. GPTR zeroes the
  // memory, and the one extra character is the terminator that the memcpy below does not copy.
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

// Frees the comment before the struct that points to it. A list box line that still holds this
// pointer as item data is not touched, so the caller has to remove the line or clear its data.
INT local_UedAllListStructFree(UedAllListStruct* item) {
  if (!item) return 0;
  if (item->pComment) GlobalFree(item->pComment);
  GlobalFree(item);
  return 1;
}

// Adds the text at the end position the list box chooses for a negative line, otherwise inserts it
// at that line, and returns the real position. The list box line takes over the item on success;
// on -1 the caller still owns it and must free it.
INT local_setUedAllList(HWND dialog, LPCWSTR text, UedAllListStruct* item, INT line) {
  HWND list = GetDlgItem(dialog, UI_UED_LIST);
  if (!list || !text) return -1;
  LRESULT at = line < 0 ? SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)text)
                        : SendMessageW(list, LB_INSERTSTRING, (WPARAM)line, (LPARAM)text);
  // Both LB_ERR and LB_ERRSPACE are negative, so one test covers a bad position and a lack of
  // memory.
  if (at < 0) return -1;
  if (SendMessageW(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)item) == LB_ERR) {
    // A line without its item could be neither edited nor saved, so it is taken out again.
    SendMessageW(list, LB_DELETESTRING, (WPARAM)at, 0);
    return -1;
  }
  return (INT)at;
}

// Reads text, item or both from a line, with null for what isn't wanted; a negative line stands
// for the selection. The text buffer needs 34 characters. The item stays the property of the line,
// and it can be null even when the result is 1, so callers test it as well.
INT local_getUedAllList(HWND dialog, LPWSTR text, UedAllListStruct** item, INT line) {
  HWND list = GetDlgItem(dialog, UI_UED_LIST);
  if (!list) return 0;
  if (line < 0) line = (INT)SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (line < 0 || line >= (INT)SendMessageW(list, LB_GETCOUNT, 0, 0)) return 0;
  if (text) {
    WCHAR buf[256] = {};
    // LB_GETTEXT takes no buffer size, so the length is checked first; 255 characters plus the
    // terminator just fit.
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

// Makes a file name proposal by leaving out characters instead of replacing them: "A4: 2/1,
// duplex" becomes "A4 21 duplex". Comma and semicolon go too. A name made up of such characters
// alone gives an empty proposal.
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

// A user favourite (flag 1) shares the one icon the work area names, while a built-in one takes
// the item after its slot number: slot 1 uses item 2. The result 0 means no icon, and
// local_DrawFavoriteLine then draws the text alone.
WORD local_FavoriteIconItem(const UserSelWorkArea* area, DWORD flag, WORD slot) {
  if (flag == 1) return area && area->iUserIcon > 0 ? (WORD)area->iUserIcon : 0;
  return slot >= 1 && slot <= USERSEL_MAX_SLOTS ? (WORD)(slot + 1) : 0;
}

INT local_DrawFavoriteLine(HDC dc, const RECT& line, UINT itemState, LPCWSTR text, HINSTANCE resource,
                           CdddHandle* cddd, WORD iconItem, INT textDrop) {
  if (!dc || !text) return 0;
  // Disabled wins over selected for the text colour, but the background still follows the
  // selection, so a disabled selected line shows grey text on the highlight.
  const bool selected = (itemState & ODS_SELECTED) != 0;
  const bool disabled = (itemState & ODS_DISABLED) != 0;
  const COLORREF oldText = SetTextColor(dc, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                                        : selected ? COLOR_HIGHLIGHTTEXT
                                                                   : COLOR_WINDOWTEXT));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const INT length = (INT)std::char_traits<char16_t>::length(text);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, length, &extent);
  const INT y = line.top + ((line.bottom - line.top) - extent.cy) / 2 + textDrop;
  // ETO_OPAQUE fills the whole line rectangle, icon strip included. The icon must therefore be
  // drawn afterwards, or the fill would wipe it out.
  ExtTextOutW(dc, line.left + 20, y, ETO_CLIPPED | ETO_OPAQUE, &line, text, (UINT)length, nullptr);
  // An item without a picture, or one the icon cannot be made of, leaves
  // the line without icon.
  DddGUIData* gui = nullptr;
  WORD err = 0;
  if (iconItem && cddd && cdddGetSelectItemData(cddd, kFavoriteList, iconItem, &gui, &err) && gui) {
    DddIconRawData* raw = nullptr;
    HICON icon = nullptr;
    HPALETTE palette = nullptr;
    if (cdddGetSelectItemForDataTbl(gui, nullptr, nullptr, nullptr, &raw) && raw &&
        cdmCreateSelectItemIcon(resource, raw, &icon, &palette)) {
      // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
      DrawIconEx(dc, line.left, line.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
      DestroyIcon(icon);
      if (palette) DeleteObject(palette);
    }
    // The raw icon data was obtained through gui, so gui is released only once the icon has been
    // made and drawn.
    cdddSelectItemDataFree(gui);
  }
  // The device context is the caller's, so its former colours are put back.
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  return 1;
}

// Returns 1 when the favourites folder exists at the end, whether it was made here or was there
// before. A device without the default-folder item gets no folder and the result 0.
INT local_CreateFavoriteDir(CdddHandle* cddd) {
  DWORD_PTR value = 0;
  WORD type = 0, err = 0;
  if (!cddd || !cdddGetDefaultDataInfo(cddd, kFavoriteDir, &value, &type, &err)) return 0;
  // Only the presence of the item matters; its value is released unread and the path comes from
  // qmLib_GetDefaultDirectory.
  cdddGetDefaultDataFree(value, type);
  WCHAR folder[MAX_PATH + 1] = {};
  if (!qmLib_GetDefaultDirectory(QMLIB_DIR_FAVORITES, folder, MAX_PATH + 1)) return 0;
  uiCom_CreateDirectory(folder);
  // Success is judged by what is on disk and not by the create call, so an existing folder counts,
  // while a plain file of the same name does not.
  const DWORD attributes = GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

// Check function of the import dialog, which also does the import: it picks a free slot, has the
// file checked and unpacked for that slot, corrects the settings where needed and appends a line.
// The entry list and the stored order stay as they are until OK. Returns 0 to refuse the file.
INT uiDspUed_CheckFile(MsgInfo* msg, LPCWSTR path, WORD, WORD) {
  if (!msg || !path) return 0;
  HWND dialog = msg->hWnd;
  UiData* uiData = uiGetUiData(dialog);
  std::vector<BYTE> devmode(USERSEL_DEVMODE_SIZE, 0);
  WCHAR name[USERSEL_NAME_CCH] = {}, comment[USERSEL_COMMENT_CCH] = {};
  const INT slot = local_GetNoUseUserSelIndex(dialog);
  // A full list, absent settings and a bad file all end in the same message. The order of the
  // tests matters, since the file check needs a valid slot and uiData.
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
  // A non-null string names what the check had to change; null means the settings fitted as they
  // were.
  LPCWSTR changed = uiComAllConstCheckStrGet(check, 0, &status);
  if (changed) {
    std::u16string field = loadString(IDS_UED_FIELD_FAVOURITE);
    LPWSTR text = nullptr;
    uiMakeMsg(nullptr, &text, 1024, IDS_UED_IMPORT_CORRECTED, field.c_str(), name, changed);
    warn(dialog, MB_ICONWARNING | MB_OK, text);
    // The corrected block replaces the slot's settings. Without this step the slot would keep the
    // values the user has just been told were changed.
    SaveCurrentUserUserSel(uiData->hPrinter, slot, devmode.data(), nullptr, nullptr, nullptr);
  }
  // The changed text was obtained from the check object, so the object lives until the message has
  // been shown.
  uiComAllConstCheckDestroy(&check);
  // An imported favourite counts as a user favourite, whatever the file held, so it gets flag 1
  // and can be renamed, exported and deleted.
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
// Both limits are in bytes as uiCom_GetStringLength counts them: a name may hold 32 single-byte or
// 16 double-byte characters. The 34-character name buffers used here have room for either.
constexpr INT kNameBytes = 32, kCommentBytes = 255;
// Setting ids. The favourite index is a position in the entry list and not a slot number, so it
// has to be set anew when the order changes.
constexpr WORD kFavoriteIndex = 442, kMarginsKept = 387, kUserFirst = 463, kOrientation = 7;
// Zero-terminated id lists for uiIsStr. The first comment list has the three ids of the name plus
// 9231; names and comments share the second list.
const UINT kNameRange1[] = {9235, 9220, 9221, 0};
const UINT kNameRange2[] = {9222, 0};
const UINT kCommentRange1[] = {9231, 9235, 9220, 9221, 0};

#define UAD_ROW(id, type, fn) \
  { id, 0, nullptr, type, fn, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr }

// A setting that can't be read gives 0, so callers can't tell that apart from a stored 0.
DWORD numberOf(MsgInfo* msg, WORD id) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  return ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &v) == DDM_OK ? (DWORD)v : 0;
}

// Lets the field checks pass while the user is on the Cancel button. Without it a bad entry would
// bring up a warning and pull the focus back, and leaving the dialog would be hard.
bool focusOnCancel(HWND dialog) { return GetFocus() == GetDlgItem(dialog, kCancel); }

// The character count excludes the terminator, for which one more element is reserved. Longer text
// is cut, and the string is rebuilt from the buffer so that its size matches the real text.
std::u16string itemText(HWND dialog, INT id, INT chars) {
  std::vector<WCHAR> buf((size_t)chars + 1, 0);
  GetDlgItemTextW(dialog, id, buf.data(), chars + 1);
  return std::u16string(buf.data());
}

UserSelWorkArea* areaOf(HWND dialog) {
  return static_cast<UserSelWorkArea*>(uiGetUserSelWorkAreabyHDlg(dialog));
}

// Entries with flag 0 are built in and keep their names for themselves; the comparison is exact,
// so a different case counts as a different name.
bool isBuiltInName(UserSelWorkArea* area, const std::u16string& name) {
  ChainListNode* cursor = nullptr;
  for (LPVOID d = uiComChainListSeqSearchStart(area->pList, &cursor); d;
       d = uiComChainListSeqSearchNext(cursor, &cursor)) {
    auto* e = static_cast<UserSelInfo*>(d);
    if (e->dwFlag == 0 && name == e->szName) return true;
  }
  return false;
}

// Message 425 gets the field's name and the bounds 1 and limit. The text that uiMakeMsg allocates
// is freed by warn.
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

// A name or comment edit kept within its byte limit: the limit is set when
// the page shows, and a change that goes past it (double-byte characters
// count twice) is undone. True when the message was one of these two.
bool keepWithinBytes(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT id, INT limit, INT chars) {
  HWND edit = GetDlgItem(dialog, id);
  if (uiIsNotify(message, lParam, PSN_SETACTIVE)) {
    // The edit control counts characters, so 32 double-byte characters, 64 bytes, would still get
    // through. The EN_CHANGE branch below catches those.
    SendMessageW(edit, EM_LIMITTEXT, (WPARAM)limit, 0);
    return true;
  }
  if (!isCommand(message, wParam, id, EN_CHANGE)) return false;
  if (uiCom_GetStringLength(itemText(dialog, id, chars).c_str()) > limit) SendMessageW(edit, EM_UNDO, 0, 0);
  // Emptied after each change, so the next undo takes back just the one change that went too far.
  // It also keeps a second EM_UNDO from bringing the rejected text back, as an undo can itself be
  // undone.
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  return true;
}

}  // namespace

// The OK handler sends UI_MSG_CHECK through this table, and the name and comment rows answer it by
// copying their text into the work area. UI_UAD_ROWS fixes the array size, so it must be changed
// together with the rows; too large a number would leave zeroed ones.
const ControlTbl UiIdTblUad[UI_UAD_ROWS] = {
    UAD_ROW(kNameCombo, UI_CTL_COMBOBOX, uiUadNameEditComb),
    UAD_ROW(kCommentEdit, UI_CTL_EDIT, uiUadCommentEdit),
    UAD_ROW(kOK, UI_CTL_BUTTON, uiUadOKButton),
};

// Returns the work area's own buffer and not a copy, so writing through it changes the name that
// OK will save. Null when the dialog has no work area.
LPWSTR local_GetUiDataName(HWND dialog) {
  UserSelWorkArea* area = areaOf(dialog);
  return area ? area->szName : nullptr;
}
LPWSTR local_GetUiDataComment(HWND dialog) {
  UserSelWorkArea* area = areaOf(dialog);
  return area ? area->szComment : nullptr;
}

// Tests length in bytes and the permitted characters. Callers test for an empty name themselves,
// so they must go on doing so.
INT local_IsFavoriteName(LPCWSTR text) {
  return text && uiCom_GetStringLength(text) <= kNameBytes &&
         uiIsStr(text, kNameRange1, kNameRange2, nullptr, nullptr, 0, 0) == 1;
}
// A favourite may go without a comment, so empty text is accepted before the character test.
INT local_IsFavoriteComment(LPCWSTR text) {
  if (!text) return 0;
  if (!*text) return 1;
  return uiCom_GetStringLength(text) <= kCommentBytes &&
         uiIsStr(text, kCommentRange1, kNameRange2, nullptr, nullptr, 0, 0) == 1;
}

// Handles the name combo. Valid text is copied to the work area on losing focus and on
// UI_MSG_CHECK; the result 1 means refused and makes uiUadOKButton stop. Until then area->szName
// keeps the last accepted name, which serves as the fallback.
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
      // Each name goes in at position 0, so the drop-down shows the reverse of the entry order: A,
      // B, C is listed as C, B, A. Built-in names are left out because they can't be reused.
      if (e->dwFlag == 1) SendMessageW(combo, CB_INSERTSTRING, 0, (LPARAM)e->szName);
    }
    SetWindowTextW(combo, area->szName);
    return 0;
  }
  if (uiIsNotify(message, lParam, PSN_SETACTIVE)) {
    SendMessageW(combo, CB_LIMITTEXT, kNameBytes, 0);
    return 0;
  }
  if (isCommand(message, wParam, kNameCombo, CBN_EDITCHANGE)) {
    std::u16string text = itemText(dialog, kNameCombo, 255);
    if (uiCom_GetStringLength(text.c_str()) > kNameBytes) {
      // Cuts the buffer in place, while the string object keeps its old size. That is why the
      // length is taken again from c_str() below.
      uiCom_CutString(kNameBytes, text.data());
      SetWindowTextW(combo, text.c_str());
      LONG end = (LONG)std::u16string(text.c_str()).size();
      // Setting the text puts the caret at the start, so it is moved back to the end to let typing
      // go on.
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
  // On losing focus the user gets the reason, and the last accepted name comes back. The check
  // before saving shows no message of its own: it moves the focus to the comment, and if the combo
  // had the focus, its CBN_KILLFOCUS brings the warning.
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

// Follows the same pattern as the name combo: accepted text goes to the work area, refused text
// gives 1. Up to 1024 characters are read so that an overlong comment is measured as it is and not
// cut first to a length that would pass.
INT uiUadCommentEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl*, LPVOID) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  UserSelWorkArea* area = areaOf(dialog);
  if (!area) return 0;
  HWND edit = GetDlgItem(dialog, kCommentEdit);
  if (message == WM_INITDIALOG) {
    SetWindowTextW(edit, area->szComment);
    return 0;
  }
  if (keepWithinBytes(dialog, message, wParam, lParam, kCommentEdit, kCommentBytes, 1024)) return 0;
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

// Saves the current settings as a favourite. The steps depend on each other: check the fields,
// load the stored order, drop a user favourite of the same name, pick a free slot, put it first,
// save, and then mirror the result in the entry list. Messages other than WM_COMMAND go to the
// common button handler.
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
  // Tested again because the field check passes without looking when the focus is on Cancel, and
  // the work area's name may then be empty or unchecked.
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
      // Closes the gap, because a 0 marks the end of the list: {3, 1, 2, 0} without slot 1 becomes
      // {3, 2, 0, 0}. A zero left in the middle would hide the slots behind it from
      // local_UadUserSelCreateIndex.
      for (INT j = i; j + 1 < USERSEL_MAX_SLOTS; ++j) list[j] = list[j + 1];
      list[USERSEL_MAX_SLOTS - 1] = 0;
      break;
    }
    // The entry and its comment are freed here, and then its node is removed by index. The loop
    // has to end after that, since later entries move down by one.
    if (e->pComment) GlobalFree(e->pComment);
    GlobalFree(e);
    uiComChainListDeleteByIndex(area->pList, index);
    break;
  }
  const INT slot = local_UadUserSelCreateIndex(list, USERSEL_MAX_SLOTS);
  // The last element must be free as well, because the shift below would push a used slot out of
  // the list.
  if (slot < 0 || list[USERSEL_MAX_SLOTS - 1] != 0) {
    std::u16string field = loadString(IDS_UED_FIELD_FAVOURITE);
    LPWSTR text = nullptr;
    uiMakeMsg(nullptr, &text, 0, 482, field.c_str(), USERSEL_MAX_SLOTS);
    warn(dialog, MB_ICONWARNING | MB_OK, text);
    SetFocus(GetDlgItem(dialog, kNameCombo));
    return 0;
  }
  // Moves the list up from its end so that no value is overwritten before it is copied: {3, 1, 0,
  // ...} with the new slot 2 becomes {2, 3, 1, ...}.
  for (INT j = USERSEL_MAX_SLOTS - 1; j > 0; --j) list[j] = list[j - 1];
  list[0] = (WORD)slot;
  DWORD flag = 1;
  if (!SaveCurrentUserUserInfo(uiData->hPrinter, list) ||
      !SaveCurrentUserUserSel(uiData->hPrinter, slot, msg->pDevmode, area->szName, area->szComment, &flag))
    return 0;
  // Margins are kept beside the favourite's settings, under the same slot number.
  if (numberOf(msg, kMarginsKept) == 1) {
    // The NT 4.0 build has no setting 463: the user's margins come first.
    const DWORD userFirst = uiBuildIsNT4() ? 1 : numberOf(msg, kUserFirst);
    SaveCurrentUserUserSelPpMgn(uiData->hPrinter, uiData->hCddd, (BYTE)userFirst, slot,
                                (WORD)numberOf(msg, kOrientation));
  } else {
    // Slot numbers are used again after a delete, so margins left by an earlier favourite in this
    // slot would otherwise come back with the new one.
    DeleteCurrentUserUserSelPpMgn(uiData->hPrinter, slot);
  }
  auto* entry = static_cast<UserSelInfo*>(GlobalAlloc(GPTR, sizeof(UserSelInfo)));
  if (!entry) return 0;
  // The entry list gets its own copy of name and comment, since the work area's buffers live on
  // and may change.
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
  // The new favourite sits at index 0, so the index setting is pointed there. It is read first to
  // learn the type that ctl_SetDDMValue needs, and is left alone when it can't be read.
  if (ddm_GetValue(kFavoriteIndex, msg->pDevmode, msg->pPrinterData, &type, &size, &old) == DDM_OK)
    ctl_SetDDMValue(msg->pDevmode, msg->pPrinterData, kFavoriteIndex, type, 0);
  return uiButtonCommand(msg, wParam, row, &UiBtnParamOK);
}

// ---- Edit favourites ----------------------------------------------------------------------

namespace {

constexpr INT kUp = 1710, kDown = 1709, kDelete = 1708, kNameLabel = 1704, kCommentLabel = 1703,
              kImport = 1715, kExport = 1716;

const ButtonParam kReadFileBtn{UI_BTN_OPENFILE, &BtnOpenFileTblUedRead, 0, 0};
const ButtonParam kWriteFileBtn{UI_BTN_SAVEFILE, &BtnOpenFileTblUedWrite, 0, 0};

#define UED_ROW(id, type, fn, param) \
  { id, 0, nullptr, type, fn, (LPVOID)(param), UI_ID_NONE, UI_ID_NONE, nullptr }

HWND listOf(HWND dialog) { return GetDlgItem(dialog, UI_UED_LIST); }
INT lineCount(HWND dialog) { return (INT)SendMessageW(listOf(dialog), LB_GETCOUNT, 0, 0); }
INT selected(HWND dialog) { return (INT)SendMessageW(listOf(dialog), LB_GETCURSEL, 0, 0); }
void enable(HWND dialog, INT id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// Brings tree, edits and buttons in line with the selected line. Without a selection the tree is
// emptied here and the edits are cleared in local_setStateUed, so the two belong together.
void showSelected(HWND dialog) {
  UedAllListStruct* item = nullptr;
  const INT line = selected(dialog);
  if (line >= 0 && local_getUedAllList(dialog, nullptr, &item, line) && item) {
    uiDispFavoriteTree(nullptr, dialog, nullptr, nullptr, item->wSlot, UI_UED_TREE);
    SetDlgItemTextW(dialog, UI_UED_NAME_EDIT, item->szName);
    SetDlgItemTextW(dialog, UI_UED_COMMENT_EDIT, item->pComment ? item->pComment : u"");
  } else {
    SendDlgItemMessageW(dialog, UI_UED_TREE, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  }
  local_setStateUed(dialog, line);
}

// The line being edited is passed as except, since it would otherwise collide with its own name.
// Pass the new line itself after an import.
bool nameOfOtherLine(HWND dialog, const std::u16string& name, INT except) {
  for (INT i = 0, n = lineCount(dialog); i < n; ++i) {
    WCHAR text[34] = {};
    if (i != except && local_getUedAllList(dialog, text, nullptr, i) && name == text) return true;
  }
  return false;
}

void freeAllItems(HWND dialog) {
  for (INT i = 0, n = lineCount(dialog); i < n; ++i) {
    UedAllListStruct* item = nullptr;
    if (local_getUedAllList(dialog, nullptr, &item, i) && item) local_UedAllListStructFree(item);
    // The lines stay in the list box until the dialog closes. With the data set to null, a late
    // draw or selection message finds no item instead of a freed one.
    SendMessageW(listOf(dialog), LB_SETITEMDATA, (WPARAM)i, 0);
  }
}

}  // namespace

const ControlTbl UiIdTblUed[UI_UED_ROWS] = {
    UED_ROW(UI_UED_LIST, UI_CTL_LISTBOX, uiUedAllList, nullptr),
    UED_ROW(kUp, UI_CTL_BUTTON, uiUedUpButton, nullptr),
    UED_ROW(kDown, UI_CTL_BUTTON, uiUedDownButton, nullptr),
    UED_ROW(kDelete, UI_CTL_BUTTON, uiUedDeleteButton, nullptr),
    UED_ROW(UI_UED_NAME_EDIT, UI_CTL_EDIT, uiUedNameEdit, nullptr),
    UED_ROW(UI_UED_COMMENT_EDIT, UI_CTL_EDIT, uiUedCommentEdit, nullptr),
    UED_ROW(kImport, UI_CTL_BUTTON, uiUedReadFileButton, &kReadFileBtn),
    UED_ROW(kExport, UI_CTL_BUTTON, uiUedWriteFileButton, &kWriteFileBtn),
    UED_ROW(kOK, UI_CTL_BUTTON, uiUedOKButton, &UiBtnParamOK),
    UED_ROW(kCancel, UI_CTL_BUTTON, uiUedCancelButton, &UiBtnParamCancel),
};

INT local_setStateUed(HWND dialog, INT line) {
  const INT count = lineCount(dialog);
  UedAllListStruct* item = nullptr;
  const bool any = line >= 0 && local_getUedAllList(dialog, nullptr, &item, line) && item;
  const bool user = any && item->dwFlag == 1;
  if (!any) {
    SetDlgItemTextW(dialog, UI_UED_NAME_EDIT, u"");
    SetDlgItemTextW(dialog, UI_UED_COMMENT_EDIT, u"");
  }
  for (INT id : {UI_UED_NAME_EDIT, UI_UED_COMMENT_EDIT, kNameLabel, kCommentLabel, kDelete, kExport})
    enable(dialog, id, user);
  enable(dialog, kImport, count < USERSEL_MAX_SLOTS);
  enable(dialog, kUp, any && line > 0);
  enable(dialog, kDown, any && line < count - 1);
  return 1;
}

// Run before a command that works on the selected line, so that no half-edited name is carried
// along. On a bad or duplicate name it moves the focus away from the name edit, whose EN_KILLFOCUS
// handling then shows the warning. Without a selection there is nothing to check and it passes.
INT local_CheckFavoriteNameString(HWND dialog) {
  const INT line = selected(dialog);
  if (line < 0) return 1;
  std::u16string name = itemText(dialog, UI_UED_NAME_EDIT, kNameBytes);
  if (!name.empty() && local_IsFavoriteName(name.c_str()) && !nameOfOtherLine(dialog, name, line)) return 1;
  SetFocus(GetDlgItem(dialog, UI_UED_COMMENT_EDIT));
  return 0;
}

// Moves the selected line by step, keeping its item. A target outside the list changes nothing.
INT local_uiListPositionChange(HWND dialog, INT step) {
  const INT line = selected(dialog), count = lineCount(dialog), target = line + step;
  if (line < 0 || target < 0 || target >= count) return 0;
  WCHAR text[34] = {};
  UedAllListStruct* item = nullptr;
  if (!local_getUedAllList(dialog, text, &item, line)) return 0;
  // Deleting first makes the target right in both directions: in A, B, C moving B down leaves A,
  // C, and inserting at 2 gives A, C, B. The item is not freed by this, so the pointer can go into
  // the new line.
  SendMessageW(listOf(dialog), LB_DELETESTRING, (WPARAM)line, 0);
  if (local_setUedAllList(dialog, text, item, target) < 0) return 0;
  SendMessageW(listOf(dialog), LB_SETCURSEL, (WPARAM)target, 0);
  local_setStateUed(dialog, target);
  // At either end local_setStateUed has just disabled the arrow that was pressed. The focus goes
  // to the other one so that it doesn't rest on a disabled button.
  if (target == 0) SetFocus(GetDlgItem(dialog, kDown));
  if (target == count - 1) SetFocus(GetDlgItem(dialog, kUp));
  return 1;
}

// Fills the list at start-up with a copy of each entry, in index order, so renaming and moving
// lines leaves the entry list alone until OK. Later it redraws lines and follows the selection.
INT uiUedAllList(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl*, LPVOID) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  UserSelWorkArea* area = areaOf(dialog);
  if (!area) return 0;
  if (message == WM_INITDIALOG) {
    SendMessageW(listOf(dialog), LB_RESETCONTENT, 0, 0);
    for (DWORD index = 0;; ++index) {
      auto* e = static_cast<UserSelInfo*>(uiComChainListGetDataByIndex(area->pList, index));
      if (!e) break;
      UedAllListStruct* item = local_NewUedAllListStruct(e->szName, e->pComment, e->dwFlag, e->wSlot);
      if (!item) return 0;
      if (local_setUedAllList(dialog, e->szName, item, -1) < 0) {
        local_UedAllListStructFree(item);
        return 0;
      }
    }
    SendMessageW(listOf(dialog), LB_SETCURSEL, (WPARAM)area->iListPos, 0);
    showSelected(dialog);
    return 0;
  }
  if (message == WM_DRAWITEM)
    return local_UedAllListOwnerDraw(dialog, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
  if (uiIsNotify(message, lParam, PSN_SETACTIVE) || isCommand(message, wParam, UI_UED_LIST, LBN_SELCHANGE))
    showSelected(dialog);
  return 0;
}

INT local_UedAllListOwnerDraw(HWND dialog, DRAWITEMSTRUCT* draw) {
  UserSelWorkArea* area = areaOf(dialog);
  UiData* uiData = uiGetUiData(dialog);
  // An empty owner-drawn list box reports item -1, which has no line to draw. Pure focus changes
  // are skipped too.
  if (!area || !uiData || !draw || (INT)draw->itemID < 0 ||
      !(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
    return 0;
  WCHAR text[34] = {};
  UedAllListStruct* item = nullptr;
  if (!local_getUedAllList(dialog, text, &item, (INT)draw->itemID) || !item) return 0;
  return local_DrawFavoriteLine(draw->hDC, draw->rcItem, draw->itemState, text, uiGetDlgHInst(dialog),
                                uiData->hCddd, local_FavoriteIconItem(area, item->dwFlag, item->wSlot), 0);
}

INT uiUedUpButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  // The name in the edit must be acceptable before its line moves, and the Down button keeps the
  // same rule.
  if (!msg || !isCommand(message, wParam, kUp, BN_CLICKED) || !local_CheckFavoriteNameString(msg->hWnd))
    return 0;
  return local_uiListPositionChange(msg->hWnd, -1);
}

INT uiUedDownButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  if (!msg || !isCommand(message, wParam, kDown, BN_CLICKED) || !local_CheckFavoriteNameString(msg->hWnd))
    return 0;
  return local_uiListPositionChange(msg->hWnd, 1);
}

// Deletes the selected user favourite after asking. Unlike moving or renaming, this reaches the
// stored order and the entry list straight away, so a later Cancel does not bring the favourite
// back.
INT uiUedDeleteButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  if (!msg || !isCommand(message, wParam, kDelete, BN_CLICKED)) return 0;
  HWND dialog = msg->hWnd;
  UiData* uiData = uiGetUiData(dialog);
  UserSelWorkArea* area = areaOf(dialog);
  if (!uiData || !area || !local_CheckFavoriteNameString(dialog)) return 0;
  const INT line = selected(dialog);
  UedAllListStruct* item = nullptr;
  if (!local_getUedAllList(dialog, nullptr, &item, line) || !item) return 0;
  // Built-in favourites can't be deleted; should the button still be enabled for one, it is
  // switched off here.
  if (item->dwFlag != 1) {
    enable(dialog, kDelete, false);
    return 0;
  }
  std::u16string field = loadString(IDS_UED_FIELD_FAVOURITE);
  LPWSTR text = nullptr;
  uiMakeMsg(nullptr, &text, 0, 484, field.c_str());
  if (!text) return 0;
  const INT answer =
      uiMsgWindow(dialog, IDS_UED_CAPTION, nullptr, MB_ICONINFORMATION | MB_OKCANCEL, UIMSG_USE_TEXT, text);
  GlobalFree(text);
  if (answer != IDOK) return 0;
  WORD list[USERSEL_MAX_SLOTS] = {};
  if (!LoadCurrentUserUserInfo(uiData->hPrinter, list)) return 0;
  for (INT i = 0; i < USERSEL_MAX_SLOTS; ++i) {
    if (list[i] != item->wSlot) continue;
    // Moves the later slots down by one, as zeros may stand only after the last slot in use.
    for (INT j = i; j + 1 < USERSEL_MAX_SLOTS; ++j) list[j] = list[j + 1];
    list[USERSEL_MAX_SLOTS - 1] = 0;
    break;
  }
  // A favourite imported since the dialog opened has no entry yet, so the loop may run to the end
  // without a match.
  for (DWORD index = 0;; ++index) {
    auto* e = static_cast<UserSelInfo*>(uiComChainListGetDataByIndex(area->pList, index));
    if (!e) break;
    if (e->wSlot != item->wSlot) continue;
    if (e->pComment) GlobalFree(e->pComment);
    GlobalFree(e);
    uiComChainListDeleteByIndex(area->pList, index);
    break;
  }
  if (!SaveCurrentUserUserInfo(uiData->hPrinter, list)) return 0;
  SendMessageW(listOf(dialog), LB_DELETESTRING, (WPARAM)line, 0);
  // Freed only after its line has gone, as the list box could otherwise still ask for a drawing
  // with the old pointer. The slot number in item was needed up to here.
  local_UedAllListStructFree(item);
  // Removing the selected line leaves the list without a selection, so the favourite in slot 1
  // takes it. If no line has that slot, showSelected clears the fields.
  for (INT i = 0, n = lineCount(dialog); i < n; ++i) {
    UedAllListStruct* other = nullptr;
    if (local_getUedAllList(dialog, nullptr, &other, i) && other && other->wSlot == 1) {
      SendMessageW(listOf(dialog), LB_SETCURSEL, (WPARAM)i, 0);
      break;
    }
  }
  SetFocus(listOf(dialog));
  showSelected(dialog);
  return 1;
}

// Takes the edited name over into the selected line when the edit loses focus or OK checks the
// fields. A refused name gives 1, which blocks OK; on losing focus the old name is also restored
// and the focus returned.
INT uiUedNameEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl*, LPVOID) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  if (!dialog) return 0;
  HWND edit = GetDlgItem(dialog, UI_UED_NAME_EDIT);
  if (keepWithinBytes(dialog, message, wParam, lParam, UI_UED_NAME_EDIT, kNameBytes, 255)) return 0;
  const bool kill = isCommand(message, wParam, UI_UED_NAME_EDIT, EN_KILLFOCUS);
  if ((!kill && message != UI_MSG_CHECK) || focusOnCancel(dialog)) return 0;
  const INT line = selected(dialog);
  WCHAR old[34] = {};
  UedAllListStruct* item = nullptr;
  if (line < 0 || !local_getUedAllList(dialog, old, &item, line) || !item) return 0;
  std::u16string name = itemText(dialog, UI_UED_NAME_EDIT, kNameBytes);
  const bool duplicate = nameOfOtherLine(dialog, name, line);
  if (!name.empty() && local_IsFavoriteName(name.c_str()) && !duplicate) {
    if (name != old) {
      // A list box can't change the text of a line, so the line is replaced at the same position
      // with the same item and selected again. An unchanged name skips this.
      SendMessageW(listOf(dialog), LB_DELETESTRING, (WPARAM)line, 0);
      copyText(item->szName, 34, name.c_str());
      local_setUedAllList(dialog, item->szName, item, line);
      SendMessageW(listOf(dialog), LB_SETCURSEL, (WPARAM)line, 0);
    }
    return 0;
  }
  if (kill) {
    if (duplicate)
      warn4717(dialog, IDS_UED_FIELD_FAVOURITE, name.c_str());
    else
      warn425(dialog, IDS_UED_FIELD_NAME, kNameBytes);
    SetWindowTextW(edit, old);
    SetFocus(edit);
  } else {
    SetFocus(GetDlgItem(dialog, UI_UED_COMMENT_EDIT));
  }
  return 1;
}

// Stores an accepted comment in the selected line's item. The entry list gets it when OK moves the
// comments over.
INT uiUedCommentEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl*, LPVOID) {
  HWND dialog = msg ? msg->hWnd : nullptr;
  if (!dialog) return 0;
  HWND edit = GetDlgItem(dialog, UI_UED_COMMENT_EDIT);
  if (keepWithinBytes(dialog, message, wParam, lParam, UI_UED_COMMENT_EDIT, kCommentBytes, 1024)) return 0;
  const bool kill = isCommand(message, wParam, UI_UED_COMMENT_EDIT, EN_KILLFOCUS);
  if ((!kill && message != UI_MSG_CHECK) || focusOnCancel(dialog)) return 0;
  UedAllListStruct* item = nullptr;
  if (!local_getUedAllList(dialog, nullptr, &item, -1) || !item) return 0;
  std::u16string text = itemText(dialog, UI_UED_COMMENT_EDIT, 1024);
  if (local_IsFavoriteComment(text.c_str())) {
    // A second item is built just to get a copy of the new comment. If that fails, the old comment
    // is still in place.
    UedAllListStruct* fresh =
        local_NewUedAllListStruct(item->szName, text.c_str(), item->dwFlag, item->wSlot);
    if (!fresh) return 0;
    // After the swap fresh holds the old comment, and both are freed together. The item keeps its
    // address, so the list box's data stays valid.
    std::swap(item->pComment, fresh->pComment);
    local_UedAllListStructFree(fresh);
    return 0;
  }
  if (kill) {
    warn425(dialog, IDS_UED_FIELD_COMMENT, kCommentBytes);
    SetWindowTextW(edit, item->pComment ? item->pComment : u"");
    SetFocus(edit);
  }
  return 1;
}

// Opens the file dialog, whose check function does the import, and then deals with a name that is
// already in the list. Such a favourite is kept, but selected with the focus on its name so the
// user can change it.
INT uiUedReadFileButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                        LPVOID param) {
  if (message != WM_COMMAND) return uiButton(msg, message, wParam, lParam, row, param);
  if (!msg || LOWORD(wParam) != kImport || !local_CheckFavoriteNameString(msg->hWnd)) return 0;
  HWND dialog = msg->hWnd;
  const INT before = lineCount(dialog);
  const INT result = uiButtonOpenFileDialog(msg, UI_BTN_OPENFILE, &BtnOpenFileTblUedRead);
  const INT last = lineCount(dialog) - 1;
  // The new line is recognised by the count: with 5 lines before, the last index after an import
  // is 5. Without a new line it is 4 and nothing is compared.
  if (result == 1 && last >= before) {
    WCHAR name[34] = {};
    local_getUedAllList(dialog, name, nullptr, last);
    if (nameOfOtherLine(dialog, name, last)) {
      warn4717(dialog, IDS_UED_FIELD_FAVOURITE, name);
      SendMessageW(listOf(dialog), LB_SETCURSEL, (WPARAM)last, 0);
      showSelected(dialog);
      SetFocus(GetDlgItem(dialog, UI_UED_NAME_EDIT));
    }
  }
  // Runs after a failed import as well; after a good one the list may be full, and then the import
  // button has to be disabled.
  local_setStateUed(dialog, selected(dialog));
  return result == 1 ? 1 : 0;
}

// Writes the selected user favourite to a file. Setting UI_UED_FILE_ID carries the proposed name
// into the dialog and the chosen path out of it, and is emptied at the end.
INT uiUedWriteFileButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                         LPVOID param) {
  if (message != WM_COMMAND) return uiButton(msg, message, wParam, lParam, row, param);
  if (!msg || LOWORD(wParam) != kExport || !local_CheckFavoriteNameString(msg->hWnd)) return 0;
  HWND dialog = msg->hWnd;
  UiData* uiData = uiGetUiData(dialog);
  WCHAR name[34] = {};
  UedAllListStruct* item = nullptr;
  if (!uiData || !msg->pDevmode || !local_getUedAllList(dialog, name, &item, -1) || !item ||
      item->dwFlag != 1)
    return 0;
  WCHAR proposed[34] = {};
  local_UedExportFileName(name, proposed, 34);
  LPCWSTR p = proposed;
  // The size is in bytes with the terminator: "Letter" gives (6 + 1) * 2 = 14.
  ddm_SetValue(UI_UED_FILE_ID, msg->pDevmode, msg->pPrinterData, DDMT_STRING,
               (DWORD)(std::u16string(proposed).size() + 1) * 2, &p);
  // Made before the dialog opens so that it can start there; the result is not needed, as the user
  // may choose another folder.
  local_CreateFavoriteDir(uiData->hCddd);
  INT result = uiButtonOpenFileDialog(msg, UI_BTN_SAVEFILE, &BtnOpenFileTblUedWrite);
  if (result == 1) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR path = 0;
    // The stored favourite is loaded into a buffer of its own, apart from the dialog's current
    // settings in msg->pDevmode.
    std::vector<BYTE> favourite(USERSEL_DEVMODE_SIZE, 0);
    if (ddm_GetValue(UI_UED_FILE_ID, msg->pDevmode, msg->pPrinterData, &type, &size, &path) == DDM_OK &&
        path &&
        LoadCurrentUserUserSel(uiData->hPrinter, msg->pDevmode, nullptr, item->wSlot, favourite.data(),
                               nullptr, nullptr, nullptr)) {
      std::u16string target((LPCWSTR)path);
      // The settings come from the slot, but name and comment come from the line, so a rename not
      // yet confirmed with OK is already in the file.
      local_saveUserSelFile(uiData->hPrinter, uiData->hCddd, favourite.data(), item->szName,
                            item->pComment ? item->pComment : u"", item->wSlot, target.c_str());
    }
  }
  LPCWSTR empty = u"";
  // Done after a cancelled dialog too, so neither the proposal nor a path stays behind in the
  // settings. Two bytes are the terminator alone.
  ddm_SetValue(UI_UED_FILE_ID, msg->pDevmode, msg->pPrinterData, DDMT_STRING, 2, &empty);
  return result == 1 ? 1 : 0;
}

// Writes the edited lines back. The lines are collected and the new index worked out while the old
// entry list still exists; then names, comments and order are saved, and only after that are the
// entry list rebuilt and the items freed.
INT uiUedOKButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  LPVOID param) {
  if (message != WM_COMMAND) return uiButton(msg, message, wParam, lParam, row, param);
  if (!msg || LOWORD(wParam) != kOK) return 0;
  HWND dialog = msg->hWnd;
  UiData* uiData = uiGetUiData(dialog);
  UserSelWorkArea* area = areaOf(dialog);
  if (!uiData || !area || !msg->pDevmode) return 0;
  if (uiAllControl(msg, UI_MSG_CHECK, 0, 0, UiIdTblUed, UI_UED_ROWS, 0) != 0) return 0;
  const INT count = lineCount(dialog);
  std::vector<UedAllListStruct*> items;
  for (INT i = 0; i < count; ++i) {
    UedAllListStruct* item = nullptr;
    // A line without an item stops here, before anything has been written.
    if (!local_getUedAllList(dialog, nullptr, &item, i) || !item) return 0;
    items.push_back(item);
  }
  // The favourite index follows its favourite to its new line.
  const DWORD index = numberOf(msg, kFavoriteIndex);
  // Must be looked up before the entry list is emptied below, since the old index makes sense only
  // in the old order.
  auto* current = static_cast<UserSelInfo*>(uiComChainListGetDataByIndex(area->pList, index));
  INT newIndex = -1;
  // Matches by slot, which stays with a favourite when it moves or is renamed. With entries in
  // slots 1, 4, 2 and index 1 the current slot is 4; if the lines now run 4, 1, 2, the new index
  // is 0.
  for (INT i = 0; i < count && current; ++i)
    if (items[(size_t)i]->wSlot == current->wSlot) newIndex = i;
  // When the current favourite is gone, the one in slot 1 takes its place, and failing that index
  // 0 is stored.
  for (INT i = 0; i < count && newIndex < 0; ++i)
    if (items[(size_t)i]->wSlot == 1) newIndex = i;
  WORD list[USERSEL_MAX_SLOTS] = {};
  for (INT i = 0; i < count && i < USERSEL_MAX_SLOTS; ++i) {
    list[i] = items[(size_t)i]->wSlot;
    // Only name and comment are handed over, with null for settings and flag, because this dialog
    // edits nothing else in a favourite.
    if (!SaveCurrentUserUserSel(uiData->hPrinter, list[i], nullptr, items[(size_t)i]->szName,
                                items[(size_t)i]->pComment, nullptr))
      return 0;
  }
  if (!SaveCurrentUserUserInfo(uiData->hPrinter, list)) return 0;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR old = 0;
  if (ddm_GetValue(kFavoriteIndex, msg->pDevmode, msg->pPrinterData, &type, &size, &old) == DDM_OK)
    ctl_SetDDMValue(msg->pDevmode, msg->pPrinterData, kFavoriteIndex, type,
                    (DWORD_PTR)(newIndex < 0 ? 0 : newIndex));
  // The entry list is rebuilt from the lines; the comments move over.
  while (auto* e = static_cast<UserSelInfo*>(uiComChainListGetDataByIndex(area->pList, 0))) {
    if (e->pComment) GlobalFree(e->pComment);
    GlobalFree(e);
    uiComChainListDeleteByIndex(area->pList, 0);
  }
  for (UedAllListStruct* item : items) {
    auto* e = static_cast<UserSelInfo*>(GlobalAlloc(GPTR, sizeof(UserSelInfo)));
    if (!e) break;
    copyText(e->szName, 34, item->szName);
    e->pComment = item->pComment;
    // The comment now belongs to the entry. Without this null, freeAllItems would free it a second
    // time.
    item->pComment = nullptr;
    e->dwFlag = item->dwFlag;
    e->wSlot = item->wSlot;
    // A plain add appends: the newest node has the highest index.
    if (!uiComChainListAdd(area->pList, 0, 0, e)) {
      if (e->pComment) GlobalFree(e->pComment);
      GlobalFree(e);
      break;
    }
  }
  // From here on the pointers in items are stale; nothing below uses them.
  freeAllItems(dialog);
  return uiButtonCommand(msg, wParam, row, &UiBtnParamOK);
}

// Drops the line items and leaves the entry list alone, so renames, new comments and moves are
// forgotten.
INT uiUedCancelButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                      LPVOID param) {
  if (message != WM_COMMAND) return uiButton(msg, message, wParam, lParam, row, param);
  if (!msg || LOWORD(wParam) != kCancel) return 0;
  freeAllItems(msg->hWnd);
  return uiButtonCommand(msg, wParam, row, &UiBtnParamCancel);
}

// Puts a tree view where the template has a placeholder control. This comes before the common
// start-up, because showSelected addresses the tree by its id as soon as the list is filled.
INT uiDlgUserEdit_InitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                             UiDspPrpInfo* info) {
  HWND placeholder = GetDlgItem(window, 1759);
  if (placeholder) {
    RECT r{};
    GetWindowRect(placeholder, &r);
    // GetWindowRect gives screen coordinates, but a child window is placed in its parent's client
    // area. Treating the rectangle as two points converts both corners: (300, 200) with the client
    // origin at (250, 150) becomes (50, 50).
    MapWindowPoints(nullptr, window, reinterpret_cast<LPPOINT>(&r), 2);
    ShowWindow(placeholder, SW_HIDE);
    HWND tree = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_TREEVIEWW, u"",
        WS_CHILD | WS_BORDER | WS_TABSTOP | TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS, r.left, r.top,
        r.right - r.left, r.bottom - r.top, window, (HMENU)(INT_PTR)UI_UED_TREE, nullptr, nullptr);
    if (tree) {
      ShowWindow(tree, SW_SHOW);
      // Tab order follows the order of the child windows, and a new window would not take the
      // placeholder's place in it by itself.
      SetWindowPos(tree, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
  }
  return uiMsg_InitDialogChildDlg(window, message, wParam, lParam, dlgNo, info);
}

INT_PTR CALLBACK uiDlgUserEdit(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, UI_WND_CHILDDLG, &handler, &slot)) return 0;
  // Replaces the handler found for this message so that the tree exists first;
  // uiDlgUserEdit_InitDialog then calls the common start-up itself. A message without a handler
  // returns 0, which leaves it to the dialog manager.
  if (message == WM_INITDIALOG) handler = uiDlgUserEdit_InitDialog;
  return uiMsg_CallMsgFnc(window, message, wParam, lParam, 31, UI_WND_CHILDDLG, handler);
}
