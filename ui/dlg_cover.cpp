/*
 * Runs three dialog pages (cover and insert sheets, paper folding, fax) from control tables; a row
 * names a control, its settings and, where needed, a handler of its own. The insert-position edit
 * shows the stored numbers as a comma list, keeps a working text while the page is active, and
 * parses, checks and stores the list when the page is left or checked. The fold handlers let the
 * fold type pick one of two direction settings and write captions from it before passing the
 * message on. The fax handler keeps the state it last drew in two globals, so that repeated paints
 * can return early.
 */
#include "dlg_cover.h"

#include <cwctype>
#include <string>
#include <vector>

#include "ctl_button.h"
#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "defaults/cdm_values.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "settings/ddm_access.h"
#include "ui_bmp.h"
#include "ui_data.h"
#include "ui_dvq.h"
#include "ui_text.h"
#include "ui_update.h"

namespace {

// kDefaultButton serves two pages: the edit follows the settings while it has the focus, and the
// fax handler enables it. kPiecesMaxBytes keeps a number inside a LONG: nine digits give at most
// 999999999.
constexpr INT kEdit = 1632, kDefaultButton = 1090, kPiecesMaxBytes = 9;
constexpr UINT kMsgTooMany = 4732, kMsgDuplicate = 4731, kMsgRange = 4730, kCaption = 265;
constexpr UINT kMarkerString = 5188;
constexpr INT kKeepKind = 1;

// ddm_GetValue answers 0 on success and reports the value's type, which the conversion needs. On
// failure *out stays untouched, so callers that ignore the result rely on the value they put there
// first.
bool readNumber(LPVOID devmode, LPVOID printerData, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &v) != 0) return false;
  *out = cdmDmConvertDWORD(type, &v);
  return true;
}

// maxChars excludes the terminator. A string that cannot be loaded gives an empty text, so callers
// need no error path; a longer one is cut.
std::u16string loadString(HINSTANCE module, UINT id, INT maxChars) {
  std::vector<WCHAR> buffer((size_t)maxChars + 1, 0);
  if (LoadStringW(module, id, buffer.data(), maxChars + 1) <= 0) return {};
  return std::u16string(buffer.data());
}

// A null window gives an empty text because the buffer starts zeroed. A text longer than maxChars
// comes back cut without notice, so a caller that must detect an overlong text has to ask for more
// than the limit.
std::u16string windowText(HWND window, INT maxChars) {
  std::vector<WCHAR> buffer((size_t)maxChars + 1, 0);
  if (window) GetWindowTextW(window, buffer.data(), maxChars + 1);
  return std::u16string(buffer.data());
}

// ---- Insert-position edit -------------------------------------------------------------

struct CviKeepData {
  // The block owns this string and the next. Both are GlobalAlloc copies that freeKept releases.
  // pWork may be null after a failed copy, so readers test it.
  LPWSTR pWork;    // the working text
  LPWSTR pActive;  // the text at activation
  // 1 while a refusal is being reported, so that a nested check does not open a second message
  // box.
  DWORD dwOneShot;
};

// The row's parameter is a table of EditInfo pointers, and only entry 0 is used here. A null
// parameter gives null, which callers must expect.
const EditInfo* editInfoOf(LPVOID param) {
  auto* table = static_cast<EditTbl*>(param);
  return table ? table[0] : nullptr;
}

// The fallback 99 equals the limit in gCviEdit, so the edit behaves the same when a row carries no
// parameter.
DWORD maxCharsOf(LPVOID param) {
  const EditInfo* info = editInfoOf(param);
  return info ? info->dwMaxChars : 99;
}

// GPTR zeroes the block, and the extra WCHAR is what terminates the copy. The caller owns the
// result and frees it with GlobalFree; null means no memory.
LPWSTR copyText(const std::u16string& text) {
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
  if (out) std::copy(text.begin(), text.end(), out);
  return out;
}

// Lookup, add and delete must use the same key of kind, dialog, control and dialog again,
// otherwise the block is not found and cannot be released.
CviKeepData* keptOf(HWND dialog) {
  return static_cast<CviKeepData*>(uiTabGetCtlKeepDataX(kKeepKind, dialog, kEdit, dialog));
}

// The registration is removed before the memory is freed, so no later lookup can return a dead
// block. With nothing kept it does nothing, which lets page change, cancel and destroy all call
// it.
void freeKept(HWND dialog) {
  CviKeepData* kept = keptOf(dialog);
  if (!kept) return;
  uiTabDelCtlKeepDataX(kKeepKind, dialog, kEdit, dialog);
  if (kept->pWork) GlobalFree(kept->pWork);
  if (kept->pActive) GlobalFree(kept->pActive);
  GlobalFree(kept);
}

// local_MakeKeepData: both texts from the edit's text.
INT local_MakeKeepData(HWND dialog, LPVOID param) {
  // An existing block is left as it is and answered with 2, since a second one under the same key
  // would put the working text in doubt.
  if (keptOf(dialog)) return 2;
  auto* kept = static_cast<CviKeepData*>(GlobalAlloc(GPTR, sizeof(CviKeepData)));
  if (!kept) return 0;
  const std::u16string text = windowText(GetDlgItem(dialog, kEdit), (INT)maxCharsOf(param));
  kept->pWork = copyText(text);
  kept->pActive = copyText(text);
  // uiTabAddCtlKeepDataX answers 0 on success. Until then the block belongs to this function, so a
  // failed copy or registration frees whatever was allocated.
  if (!kept->pWork || !kept->pActive || uiTabAddCtlKeepDataX(kKeepKind, dialog, kEdit, dialog, kept) != 0) {
    if (kept->pWork) GlobalFree(kept->pWork);
    if (kept->pActive) GlobalFree(kept->pActive);
    GlobalFree(kept);
    return 0;
  }
  return 1;
}

// local_DisplayDmValue: the stored positions as text.
std::u16string storedText(MsgInfo* msg, const ControlTbl* row) {
  // The size is passed in bytes, not characters. Any failure to read or fit the positions gives an
  // empty text.
  WCHAR text[256] = {};
  if (!uiCvi_MakeDispPosStrByDmValue(text, sizeof text, msg->hWnd, msg->pDevmode, row->pDspInfo,
                                     row->dwDspInfoNum))
    return {};
  return std::u16string(text);
}

// The row has one entry per position, but the function-level action comes from the first alone.
// The display position is therefore set to 0 before uiGetNowFuncConst asks for the current entry.
void applyFuncConst(MsgInfo* msg, const ControlTbl* row) {
  uiTabSetDspPos(msg->hWnd, row, 0);
  WORD action = 0;
  if (uiGetNowFuncConst(msg->hWnd, row, &action, nullptr))
    local_UpdateDisplyByConstAction(msg->hWnd, row, msg->dwPermission, action);
}

// local_CviSetActive
INT local_CviSetActive(MsgInfo* msg, const ControlTbl* row, LPVOID param) {
  // The edit is filled before the keep data is made, because local_MakeKeepData copies its texts
  // from the edit. Reversed, the working text would be what the edit held before this activation.
  SetDlgItemTextW(msg->hWnd, kEdit, storedText(msg, row).c_str());
  local_MakeKeepData(msg->hWnd, param);
  applyFuncConst(msg, row);
  return 0;
}

// local_CviEditUpDate: the text follows the settings only while Default is
// being pressed, so that typing is not overwritten by other rows' updates.
INT local_CviEditUpDate(MsgInfo* msg, const ControlTbl* row) {
  const std::u16string text = storedText(msg, row);
  if (GetFocus() == GetDlgItem(msg->hWnd, kDefaultButton)) {
    SetDlgItemTextW(msg->hWnd, kEdit, text.c_str());
    // The working text has to follow the new edit text; otherwise an overlong input later would
    // bring back the list from before Default.
    if (CviKeepData* kept = keptOf(msg->hWnd)) {
      GlobalFree(kept->pWork);
      kept->pWork = copyText(text);
    }
  }
  applyFuncConst(msg, row);
  return 0;
}

// local_CviEditEnChange: a text beyond the byte limit gets the working text back.
INT local_CviEditEnChange(MsgInfo* msg, LPVOID param) {
  CviKeepData* kept = keptOf(msg->hWnd);
  if (!kept) return 0;
  const DWORD maxChars = maxCharsOf(param);
  HWND edit = GetDlgItem(msg->hWnd, kEdit);
  // One character more than the limit is read, so that an overlong text is seen as such instead of
  // arriving cut to a valid length. The limit is then compared with uiCom_GetStringLength, which
  // need not equal the character count.
  const std::u16string text = windowText(edit, (INT)maxChars + 1);
  if (uiCom_GetStringLength(text.c_str()) > (INT)maxChars) {
    SetWindowTextW(edit, kept->pWork ? kept->pWork : u"");
    return 0;
  }
  // The copy is made before the old text is freed, so a failed allocation leaves the previous
  // working text usable.
  if (LPWSTR copy = copyText(text)) {
    GlobalFree(kept->pWork);
    kept->pWork = copy;
  }
  return 0;
}

// local_CviSetDMValue: the numbers in order typed, the rest 0.
INT local_CviSetDMValue(MsgInfo* msg, const ControlTbl* row, const WORD* numbers, INT count) {
  // Every position is written, not just the typed ones. With 3,7 typed, the first two entries
  // become 3 and 7 and the rest 0, which wipes the tail of a longer earlier list and ends the
  // displayed text after 7.
  for (DWORD i = 0; i < row->dwDspInfoNum; ++i) {
    WORD value = (INT)i < count ? numbers[i] : 0;
    if (!cdm_SetValue(row->pDspInfo[i].wDdmId, msg->pDevmode, msg->pPrinterData, -1, DDMT_WORD, &value))
      return 0;
  }
  return 1;
}

// Only too many positions and duplicates have messages of their own; any other refusal, bad
// characters included, shows the range message.
UINT messageOf(INT result) {
  if (result == CVI_TOO_MANY) return kMsgTooMany;
  if (result == CVI_DUPLICATE) return kMsgDuplicate;
  return kMsgRange;
}

void warn(MsgInfo* msg, UINT id) {
  uiMsgWindow(msg->hWnd, (INT)kCaption, nullptr, MB_OK | MB_ICONWARNING, (INT)id, nullptr);
}

// local_CviEditKillFocus: validates and stores; 1 when refused.
INT local_CviEditKillFocus(MsgInfo* msg, const ControlTbl* row, LPVOID param) {
  HWND edit = GetDlgItem(msg->hWnd, kEdit);
  // A disabled edit is neither checked nor stored, so a list the user cannot reach never blocks
  // the page.
  if (!edit || !IsWindowEnabled(edit)) return 0;
  const std::u16string text = windowText(edit, (INT)maxCharsOf(param));
  const EditInfo* info = editInfoOf(param);
  WORD numbers[CVI_MAX_POSITIONS] = {};
  INT count = 0;
  INT result = CVI_OK;
  // An empty text passes here with a count of 0. Refusing it is left to local_CviEditKillActive,
  // which looks at the edit again after this check.
  if (!text.empty()) {
    LONG minimum = 0, maximum = 0;
    if (!uiGetMinMax(msg, row, &minimum, &maximum))
      result = CVI_NOT_NUMBER;
    else
      result = local_CheckDispString(text.c_str(), info ? info->pEditStr : nullptr, minimum, maximum, numbers,
                                     &count);
  }
  if (result == CVI_OK) {
    local_CviSetDMValue(msg, row, numbers, count);
    return 0;
  }
  // A list that cannot be read is refused like a bad character: the typed
  // positions must not be dropped while the dialog closes with the old ones.
  CviKeepData* kept = keptOf(msg->hWnd);
  // The message box and SetFocus both move the focus and can lead back here. The flag is therefore
  // raised before them and dropped after, and a nested call still answers 1 but stays silent.
  // Without kept data the warning appears unguarded.
  if (!kept || !kept->dwOneShot) {
    if (kept) kept->dwOneShot = 1;
    warn(msg, messageOf(result == CVI_NOT_NUMBER ? CVI_BAD_CHAR : result));
    SetFocus(edit);
    if (kept) kept->dwOneShot = 0;
  }
  return 1;
}

// local_CviEditKillActive: check, then the empty-edit rule.
INT local_CviEditKillActive(MsgInfo* msg, const ControlTbl* row, LPVOID param, bool leaving) {
  if (local_CviEditKillFocus(msg, row, param)) return 1;
  HWND edit = GetDlgItem(msg->hWnd, kEdit);
  // The edit is tested for being enabled once more, so that only a list the user can fill in is
  // required to hold something.
  if (edit && IsWindowEnabled(edit) && GetWindowTextLengthW(edit) == 0) {
    warn(msg, kMsgRange);
    SetFocus(edit);
    return 1;
  }
  // The texts are dropped only when the page is really left. A check (UI_MSG_CHECK) keeps them, as
  // editing may go on afterwards.
  if (leaving) freeKept(msg->hWnd);
  return 0;
}

}  // namespace

// The order is the order of the typed list: entry 0 takes the first number. Both the display text
// and local_CviSetDMValue walk the table from the start.
const DspInfo DspInfoInsertPosition[CVI_MAX_POSITIONS] = {
    {0x72A, 3}, {0x72B, 3}, {0x72C, 3}, {0x72D, 3}, {0x72E, 3}, {0x72F, 3}, {0x730, 3},
    {0x731, 3}, {0x732, 3}, {0x733, 3}, {0x734, 3}, {0x735, 3}, {0x736, 3}, {0x737, 3},
    {0x738, 3}, {0x739, 3}, {0x73A, 3}, {0x73B, 3}, {0x73C, 3}, {0x73D, 3}};

// Turns the settings of `list` into a comma list. Values come from the caller's devmode; the
// dialog only supplies the printer data, which stays null without a dialog. One unreadable setting
// fails the whole call, and on failure `out` is left unwritten.
INT uiCvi_MakeDispPosStrByDmValue(LPWSTR out, DWORD bytes, HWND dialog, LPVOID devmode, const DspInfo* list,
                                  DWORD count) {
  if (!out || bytes < sizeof(WCHAR) || !devmode || !list) return 0;
  LPVOID printerData = nullptr;
  LPVOID dialogDevmode = nullptr;
  if (dialog) uiGetDdmPrtDataByHDlg(dialog, &dialogDevmode, &printerData);
  std::vector<DWORD> values(count, 0);
  for (DWORD i = 0; i < count; ++i)
    if (!readNumber(devmode, printerData, list[i].wDdmId, &values[i])) return 0;
  std::u16string text;
  // Leading zeros are skipped, and after that the first zero ends the list. Stored 0, 3, 7, 0, 9
  // shows as "3,7". If all are zero the text is empty, which still counts as success.
  DWORD i = 0;
  while (i < count && values[i] == 0) ++i;
  for (; i < count; ++i) {
    for (char c : std::to_string(values[i] & 0xFFFF)) text.push_back((char16_t)c);
    if (i + 1 >= count || values[i + 1] == 0) break;
    text.push_back(u',');
  }
  // The size includes the terminator: "12,7" needs five characters, so 10 bytes. A text that does
  // not fit is refused rather than cut, since a shortened list would show wrong positions.
  if ((text.size() + 1) * sizeof(WCHAR) > bytes) return 0;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return 1;
}

// Quicksort in place over the inclusive range left to right; an empty or one-element range returns
// at once.
void local_SortData(WORD* numbers, INT left, INT right) {
  if (!numbers || left >= right) return;
  INT i = left, j = right;
  // The pivot is copied by value because the swaps may move its element. For 7, 3, 5 it is 3: 7
  // and 3 change places, i ends at 1 and j at 0, and only the part 7, 5 is sorted again.
  const WORD pivot = numbers[left + (right - left) / 2];
  while (i <= j) {
    while (numbers[i] < pivot) ++i;
    while (numbers[j] > pivot) --j;
    if (i <= j) {
      std::swap(numbers[i], numbers[j]);
      ++i;
      --j;
    }
  }
  if (left < j) local_SortData(numbers, left, j);
  if (i < right) local_SortData(numbers, i, right);
}

// Sorting brings equal numbers next to each other, so one pass over neighbours is enough. It works
// on a copy, because the caller stores the numbers in the order typed.
INT local_CheckDupliData(const WORD* numbers, INT count) {
  if (!numbers || count < 2) return 0;
  std::vector<WORD> sorted(numbers, numbers + count);
  local_SortData(sorted.data(), 0, count - 1);
  for (INT i = 1; i < count; ++i)
    if (sorted[(size_t)i - 1] == sorted[(size_t)i]) return 1;
  return 0;
}

// local_CheckNumberValue: an optional sign and 1 to 10 decimal digits.
static INT checkNumberValue(const std::u16string& piece, LONG* value) {
  std::string narrow;
  for (char16_t c : piece) {
    // Characters outside ASCII are refused before the narrowing cast, which would keep only the
    // low byte: U+0131 would turn into the digit 1.
    if (c > 0x7F) return 0;
    narrow.push_back((char)c);
  }
  DWORD v = 0;
  if (!uiComAtoDW(narrow.c_str(), &v)) return 0;
  *value = (LONG)v;
  return 1;
}

// Splits the text at commas and checks each piece for characters, length, number and range, in
// that order; the first failure decides the result. `numbers` must have room for CVI_MAX_POSITIONS
// entries. On a refusal it may already hold some pieces, so only CVI_OK makes it usable.
INT local_CheckDispString(LPCWSTR text, const EditStr* rules, LONG minimum, LONG maximum, WORD* numbers,
                          INT* count) {
  if (!text || !numbers || !count) return CVI_NOT_NUMBER;
  *count = 0;
  std::u16string all(text);
  if (all.empty()) return CVI_OK;
  size_t start = 0;
  INT pieces = 0;
  while (start <= all.size()) {
    size_t end = all.find(u',', start);
    // Without a further comma the piece runs to the end, and start then becomes size + 1, which is
    // what stops the loop.
    if (end == std::u16string::npos) end = all.size();
    const std::u16string piece = all.substr(start, end - start);
    start = end + 1;
    // Empty pieces are skipped and not counted, so "3,,7" and "3,7," both give 3 and 7.
    if (piece.empty()) continue;
    // Counting before anything is stored keeps the write below inside the caller's array.
    if (++pieces > CVI_MAX_POSITIONS) return CVI_TOO_MANY;
    // local_CheckStringLimits
    if (rules &&
        !uiIsStr(piece.c_str(), rules->pRange1, rules->pRange2, rules->pInhibit1, rules->pInhibit2, 0, 0))
      return CVI_BAD_CHAR;
    // An overlong piece is a range error and never reaches the conversion, so the result cannot
    // overflow a LONG.
    if (uiCom_GetStringLength(piece.c_str()) > kPiecesMaxBytes) return CVI_RANGE;
    LONG value = 0;
    if (!checkNumberValue(piece, &value)) return CVI_NOT_NUMBER;
    // The range is tested on the full LONG, before the cast to WORD drops the high bits: 65541
    // would otherwise be stored as 5.
    if (value < minimum || value > maximum) return CVI_RANGE;
    numbers[(*count)++] = (WORD)value;
  }
  // The text was not empty but held commas alone, which is refused, unlike an empty text.
  if (pieces == 0) return CVI_BAD_CHAR;
  if (local_CheckDupliData(numbers, *count)) return CVI_DUPLICATE;
  return CVI_OK;
}

// Handles all messages of the insert-position row itself and does not pass them to pfnCommon. The
// kept texts live from PSN_SETACTIVE until a successful PSN_KILLACTIVE, a cancel or the
// destruction of the dialog. A result of 1 comes only from the two checks and means the list was
// refused.
INT uiDspCvi_InsertPositionEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlTbl* row, LPVOID param) {
  if (!msg || !row || !msg->hWnd) return 0;
  switch (message) {
    case WM_INITDIALOG:
      // local_InitCviEdit
      SendDlgItemMessageW(msg->hWnd, kEdit, EM_LIMITTEXT, maxCharsOf(param), 0);
      return 0;
    case WM_NOTIFY: {
      const UINT code = lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
      if (code == (UINT)PSN_SETACTIVE) return local_CviSetActive(msg, row, param);
      if (code == (UINT)PSN_KILLACTIVE) return local_CviEditKillActive(msg, row, param, true);
      if (code == (UINT)PSN_RESET) freeKept(msg->hWnd);
      return 0;
    }
    case WM_COMMAND:
      // local_CviEditCommand
      if (LOWORD(wParam) == kEdit && HIWORD(wParam) == EN_CHANGE) return local_CviEditEnChange(msg, param);
      return 0;
    case UI_MSG_UPDATE:
      return local_CviEditUpDate(msg, row);
    case UI_MSG_CHECK:
      return local_CviEditKillActive(msg, row, param, false);
    case WM_DESTROY:
      freeKept(msg->hWnd);
      return 0;
    default:
      return 0;
  }
}

// ---- Fold direction ------------------------------------------------------------------

INT local_DecideDirectionID(MsgInfo* msg, WORD* settingId) {
  // Fold types 0, 1 and 5 use the first direction setting, 2, 3 and 4 the second. Any other value,
  // or an unreadable one, answers 0 and leaves *settingId alone.
  DWORD fold = 0;
  if (!msg || !settingId || !readNumber(msg->pDevmode, msg->pPrinterData, FPR_FOLD_TYPE, &fold)) return 0;
  switch (fold) {
    case 0:
    case 1:
    case 5:
      *settingId = FPR_DIRECTION_A;
      return 1;
    case 2:
    case 3:
    case 4:
      *settingId = FPR_DIRECTION_B;
      return 1;
    default:
      return 0;
  }
}

// Gives the string id of the access key for button `index`, or 0 when the setting or index has
// none.
UINT local_ShortCutID(WORD settingId, INT index) {
  if (settingId == FPR_DIRECTION_A) return index == 0 ? 9215 : index == 1 ? 9216 : 0;
  if (settingId == FPR_DIRECTION_B) return index == 0 ? 9217 : index == 1 ? 9218 : 0;
  return 0;
}

// Puts an access key into a button text. With name "Right", key "(&R)" and marker "&" the letter
// is R, and the result is "&Right". A name without that letter gets the whole key appended, as in
// "Top(&R)".
INT uiFprInsertShortCutKey(LPWSTR out, INT capacity, LPCWSTR name, LPCWSTR accessKey, LPCWSTR marker) {
  if (!out || capacity <= 0 || !name || !accessKey || !marker) return 0;
  const std::u16string item(name), key(accessKey);
  std::u16string text;
  size_t at = marker[0] ? key.find(marker[0]) : std::u16string::npos;
  bool placed = false;
  // The marker must be followed by a letter; a key without one is appended as it stands, and an
  // empty key leaves the name unchanged.
  if (at != std::u16string::npos && at + 1 < key.size()) {
    const char16_t letter = key[at + 1];
    const auto lower = [](char16_t c) { return (char16_t)std::towlower((wint_t)c); };
    for (size_t i = 0; i < item.size(); ++i) {
      if (lower(item[i]) == lower(letter)) {
        text = item.substr(0, i) + u"&" + item.substr(i);
        placed = true;
        break;
      }
    }
  }
  if (!placed) text = item + key;
  // A text too long for the buffer is cut to capacity - 1 characters, which leaves room for the
  // terminator.
  const size_t n = std::min(text.size(), (size_t)capacity - 1);
  std::copy(text.begin(), text.begin() + (std::ptrdiff_t)n, out);
  out[n] = 0;
  return 1;
}

namespace {

// Sets the chosen direction as the row's display position; false when the
// fold type chooses none.
bool chooseDirection(MsgInfo* msg, const ControlTbl* row, WORD* settingId) {
  // The display position must be set before the caller asks for the current item or chains on,
  // since both work on the row's current entry. It is searched by setting id, so the order of
  // kDirections does not matter.
  if (!local_DecideDirectionID(msg, settingId)) return false;
  INT pos = 0;
  if (!uiSerchDispInfoNum(row, *settingId, &pos)) return false;
  uiTabSetDspPos(msg->hWnd, row, pos);
  return true;
}

bool isShowMessage(MsgInfo* msg, UINT message, LPARAM lParam) {
  if (message == UI_MSG_UPDATE) return true;
  return message == WM_NOTIFY && lParam &&
         reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)PSN_SETACTIVE && msg;
}

INT chain(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  // The common handler for the control type is optional; without one the answer is the neutral 0.
  return msg->pfnCommon ? msg->pfnCommon(msg, message, wParam, lParam, row, param) : 0;
}

}  // namespace

INT uiFprDirectionFrame(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                        LPVOID param) {
  if (!msg || !row) return 0;
  WORD settingId = 0;
  // The frame takes the name of the chosen direction setting as its caption. When no direction is
  // chosen the old caption stays, and the message is passed on either way.
  if (isShowMessage(msg, message, lParam) && chooseDirection(msg, row, &settingId)) {
    if (cdmSelectInfo* info = uiGetNowSelInfo(msg->hWnd, row))
      if (info->name) SetDlgItemTextW(msg->hWnd, row->iResId, info->name);
  }
  return chain(msg, message, wParam, lParam, row, param);
}

INT uiFprDirection(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                   LPVOID param) {
  if (!msg || !row) return 0;
  WORD settingId = 0;
  if (isShowMessage(msg, message, lParam) && chooseDirection(msg, row, &settingId)) {
    const auto* group = static_cast<const RadioTbl*>(param);
    cdmSelectInfo* info = uiGetNowSelInfo(msg->hWnd, row);
    HINSTANCE module = uiGetDlgHInst(msg->hWnd);
    const std::u16string marker = loadString(module, kMarkerString, 15);
    // Both radio rows run this, and each writes both captions. The loop stops at the smallest of
    // two, the group size and the item count, because access keys exist for two buttons only and
    // item i belongs to button i.
    for (INT i = 0; group && info && i < 2 && i < (INT)group->dwNum && i < info->count; ++i) {
      const std::u16string key = loadString(module, local_ShortCutID(settingId, i), 15);
      LPCWSTR name = info->items[i].text ? info->items[i].text : u"";
      WCHAR text[64] = {};
      if (uiFprInsertShortCutKey(text, 64, name, key.c_str(), marker.c_str()))
        SetDlgItemTextW(msg->hWnd, group->pResId[i], text);
    }
  }
  return chain(msg, message, wParam, lParam, row, param);
}

// ---- Fax page --------------------------------------------------------------------------

BYTE bytePrintType = 0;
// Together with bytePrintType this is the state last applied to the fax buttons, shared by all
// calls of the handler below.
BOOL bFaxUnit = FALSE;

INT uiShowWindowPhonebookButton(MsgInfo* msg, UINT message, WPARAM, LPARAM, const ControlTbl*, LPVOID) {
  if (!msg || msg->iDlgNo != 4) return 0;
  if (message != WM_INITDIALOG && message != WM_PAINT && message != UI_MSG_UPDATE) return 0;
  DWORD printType = 0, faxUnit = 0;
  // The results are ignored on purpose of the zero start values: a setting that cannot be read
  // counts as 0, so the unit is taken as absent.
  readNumber(msg->pDevmode, msg->pPrinterData, FAX_PRINT_TYPE, &printType);
  readNumber(msg->pDevmode, msg->pPrinterData, FAX_UNIT_OPTION, &faxUnit);
  const BOOL unit = faxUnit != 0;
  // Only a paint may be skipped. Dialog start and updates always go through, because fresh
  // controls need their state even when the values match the globals.
  if (message == WM_PAINT && (BYTE)printType == bytePrintType && unit == bFaxUnit) return 1;
  // The state is recorded before the controls are touched, so a paint caused by enabling or
  // showing them finds it current and returns early.
  bytePrintType = (BYTE)printType;
  bFaxUnit = unit;
  const auto show = [&](INT id, BOOL enable) {
    if (HWND control = GetDlgItem(msg->hWnd, id)) {
      EnableWindow(control, enable);
      ShowWindow(control, SW_SHOW);
    }
  };
  // Button 6010 depends on the fax unit, the other three on the print type. All are made visible
  // in either case; only their enabled state differs.
  show(6010, unit);
  const BOOL fax = printType == FAX_PRINT_TYPE_FAX;
  show(6000, fax);
  show(6005, fax);
  show(kDefaultButton, fax);
  return 1;
}

// ---- Tables ------------------------------------------------------------------------------

namespace {

const DspInfo kFront[] = {{0x194, 3}};
const DspInfo kPrintFront[] = {{0x53C, 3}};
const DspInfo kFrontTray[] = {{0x14D, 3}};
const DspInfo kBack[] = {{0x195, 3}};
const DspInfo kInsert[] = {{0x196, 3}};
const DspInfo kBackTray[] = {{0x198, 3}};
const DspInfo kInsertTray[] = {{0x199, 3}};
const DspInfo kTabKind[] = {{0x1BF, 3}};
const WORD kKeepEnabled = UI_SUBID_KEEP_ENABLED;

// These lists are handed to uiIsStr as bare pointers without a count, so the closing 0 must stay.
const UINT kCviRange1[] = {9219, 9227, 0};
const UINT kCviRange2[] = {9233, 0};
EditStr gCviRules{kCviRange1, kCviRange2, nullptr, nullptr, (INT)kMsgRange, 0};
EditInfo gCviEdit{UI_EDIT_TEXT | 0x300, 99, &gCviRules, nullptr, 0};
EditInfo* gCviEditTbl[] = {&gCviEdit};
const StaticTextParam kInsertText{UI_STATIC_RESSTR, 1813};
// Mode 1 makes the control paint its icon itself; the flags 1 and 0 have the function-level action
// applied before each repaint.
const IconParam kIcon{1, 1, 0};

const DspInfo kFoldType[] = {{FPR_FOLD_TYPE, 3}};
const DspInfo kDirections[] = {{FPR_DIRECTION_A, 3}, {FPR_DIRECTION_B, 3}};
const DspInfo kDirectionA[] = {{FPR_DIRECTION_A, 3}};
const INT kDirectionIds[] = {1773, 1774};
// Position in the id list is the select item: 1773 stands for item 0, 1774 for item 1. Reordering
// the ids would swap the stored choices.
const RadioTbl kDirectionGroup{2, kDirectionIds};
const HelpTextParam kFoldHelp{1768};

const DspInfo DspInfoFaxRes[] = {{0x70B, 3}};
const DspInfo DspInfoFaxRep[] = {{0x744, 3}};
const DspInfo DspInfoFaxHeader[] = {{0x743, 3}};
const INT kResIds[] = {6001, 6002, 6003, 6004};
const RadioTbl kResGroup{4, kResIds};
const INT kRepIds[] = {6006, 6007, 6008};
const RadioTbl kRepGroup{3, kRepIds};
const ButtonParam kNoAction{UI_BTN_NONE, nullptr, 0, 0};

// Valid for true arrays only; given a pointer it would yield a wrong count without an error.
#define N(a) (DWORD)(sizeof(a) / sizeof((a)[0]))

}  // namespace

// Several rows share a setting, such as kInsert for icon 1568, check box 1622 and text 1643, so a
// change made in one has to reach the others through the display update.
const ControlTbl UiIdTblCoverInsert[14] = {
    {1620, N(kFront), kFront, UI_CTL_CHECKBOX, nullptr, nullptr, 1620, 9009, nullptr},
    {1650, N(kPrintFront), kPrintFront, UI_CTL_CHECKBOX, nullptr, nullptr, 1650, 9325, nullptr},
    {1654, N(kFrontTray), kFrontTray, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbCovBin, 1653, 9007, nullptr},
    {1567, N(kBack), kBack, UI_CTL_ICON, nullptr, (LPVOID)&kIcon, 1567, UI_ID_NONE, &kKeepEnabled},
    {1568, N(kInsert), kInsert, UI_CTL_ICON, nullptr, (LPVOID)&kIcon, 1568, UI_ID_NONE, &kKeepEnabled},
    {1621, N(kBack), kBack, UI_CTL_CHECKBOX, nullptr, nullptr, 1621, 9011, nullptr},
    {1629, N(kBackTray), kBackTray, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbCovBin, 1626, 9012, nullptr},
    {1622, N(kInsert), kInsert, UI_CTL_CHECKBOX, nullptr, nullptr, 1622, 9013, nullptr},
    {1630, N(kInsertTray), kInsertTray, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbCovBin, 1627, 9014, nullptr},
    {kEdit, CVI_MAX_POSITIONS, DspInfoInsertPosition, UI_CTL_EDIT, uiDspCvi_InsertPositionEdit,
     (LPVOID)gCviEditTbl, 1631, 9015, nullptr},
    {1624, N(kTabKind), kTabKind, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1646, N(kTabKind), kTabKind, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbNormalBitmap, 1645, 9020, nullptr},
    {1643, N(kInsert), kInsert, UI_CTL_STATICTEXT, nullptr, (LPVOID)&kInsertText, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {1644, 0, nullptr, UI_CTL_STATICTEXT, nullptr, nullptr, 1644, UI_ID_NONE, nullptr},
};

// The direction rows carry both direction settings, and their own handlers choose the current one
// before the common handler runs. Help text 1771 follows the item selected in combo box 1768.
const ControlTbl UiIdTblFoldPaper[7] = {
    {1768, N(kFoldType), kFoldType, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbNormalBitmap, 1767, 9045, nullptr},
    {1772, N(kDirections), kDirections, UI_CTL_DUMMY, uiFprDirectionFrame, nullptr, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {1773, N(kDirections), kDirections, UI_CTL_RADIO, uiFprDirection, (LPVOID)&kDirectionGroup, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {1774, N(kDirections), kDirections, UI_CTL_RADIO, uiFprDirection, (LPVOID)&kDirectionGroup, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {1771, N(kFoldType), kFoldType, UI_CTL_HELPTEXT, nullptr, (LPVOID)&kFoldHelp, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {1770, N(kDirectionA), kDirectionA, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1766, 0, nullptr, 0, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};

// The last row has no control; it only brings in the handler that sets the buttons' state. Button
// 6010 has no setting either and gets its enabled state there.
const ControlTbl UiIdTblFax[12] = {
    {6000, N(DspInfoFaxRes), DspInfoFaxRes, 0, nullptr, nullptr, 6000, UI_ID_NONE, nullptr},
    {6001, N(DspInfoFaxRes), DspInfoFaxRes, UI_CTL_RADIO, nullptr, (LPVOID)&kResGroup, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {6002, N(DspInfoFaxRes), DspInfoFaxRes, UI_CTL_RADIO, nullptr, (LPVOID)&kResGroup, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {6003, N(DspInfoFaxRes), DspInfoFaxRes, UI_CTL_RADIO, nullptr, (LPVOID)&kResGroup, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {6004, N(DspInfoFaxRes), DspInfoFaxRes, UI_CTL_RADIO, nullptr, (LPVOID)&kResGroup, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {6005, N(DspInfoFaxRep), DspInfoFaxRep, 0, nullptr, nullptr, 6005, UI_ID_NONE, nullptr},
    {6006, N(DspInfoFaxRep), DspInfoFaxRep, UI_CTL_RADIO, nullptr, (LPVOID)&kRepGroup, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {6007, N(DspInfoFaxRep), DspInfoFaxRep, UI_CTL_RADIO, nullptr, (LPVOID)&kRepGroup, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {6008, N(DspInfoFaxRep), DspInfoFaxRep, UI_CTL_RADIO, nullptr, (LPVOID)&kRepGroup, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {6009, N(DspInfoFaxHeader), DspInfoFaxHeader, UI_CTL_CHECKBOX, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {6010, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kNoAction, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {UI_ID_NONE, 0, nullptr, 0, uiShowWindowPhonebookButton, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
