#include "ctl_edit.h"

#include <climits>
#include <cstring>
#include <string>

#include "defaults/cdm_values.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "tallisk.h"
#include "ui_com.h"
#include "ui_ctltbl.h"
#include "ui_sheet.h"
#include "ui_text.h"
#include "ui_update.h"
#include "util/uicom.h"
#include "util/wbn.h"

namespace {

constexpr INT kAuthUser1 = 1492, kAuthUser2 = 1512;
constexpr WORD kAuthPassword1 = 5181, kAuthPassword2 = 5182;
constexpr INT kDelayHour = 3371, kDelayMinute = 3374;
constexpr INT kFormDir = 1539;
constexpr INT kMailAddress = 3294;
constexpr INT kMaxCharsFromEdit = 1343;

// The texts the module writes into its own edits raise EN_CHANGE, which must
// not store them again; and a length text edit runs the whole check from its
// change notification only once at a time.
bool gSettingText = false;
bool gKillFromChange = false;

const UINT kNumSbcs[] = {IDS_EDIT_NUM_SBCS, 0};
const UINT kNumDbcs[] = {IDS_EDIT_NUM_DBCS, 0};

bool isText(const EditInfo* info) { return (info->dwFlags & UI_EDIT_TEXT) != 0; }
bool isNumeric(const EditInfo* info) { return (info->dwFlags & UI_EDIT_NUMERIC) != 0; }

HWND editOf(const MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  return dialog && row && row->iResId != UI_ID_NONE ? GetDlgItem(dialog, row->iResId) : nullptr;
}

EditKeepData* keptOf(const MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  return static_cast<EditKeepData*>(uiTabGetCtlKeepDataX(0, dialog, row->iResId, dialog));
}

LPWSTR copyText(LPCWSTR text) {
  const size_t n = text ? std::char_traits<char16_t>::length(text) : 0;
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
  if (out && n) memcpy(out, text, n * sizeof(WCHAR));
  return out;
}

// The stored form of a typed text: encoded for passwords (the empty text
// stays empty), else a copy. Null on failure.
LPWSTR storedForm(const EditInfo* info, LPCWSTR text) {
  if (!(info->dwFlags & UI_EDIT_PASSWORD) || !text || !*text) return copyText(text);
  LPWSTR encoded = nullptr;
  return uiEncodeOrDecodeData(1, text, &encoded) ? encoded : nullptr;
}

// Asks for a display update with the settings a store changed. A text edit
// with the unit flag stores twice for one keystroke (the change, then the
// whole check): the list of the first store gives way to the later one.
void requestUpdate(MsgInfo* msg, WORD* changed, const ControlTbl* row) {
  if (msg->pChangedId && msg->pChangedId != changed) GlobalFree(msg->pChangedId);
  uiSetUpDateMsgInfo(msg, 1, changed, row);
}

void replaceText(LPWSTR* slot, LPWSTR text) {
  if (*slot) GlobalFree(*slot);
  *slot = text;
}

std::u16string controlText(HWND edit, DWORD maxChars) {
  std::u16string text((size_t)maxChars + 2, u'\0');
  INT n = GetWindowTextW(edit, text.data(), (int)text.size());
  text.resize(n > 0 ? (size_t)n : 0);
  return text;
}

// Writing a text into an edit puts the caret at its start. An edit that
// already shows the text keeps it untouched, so that a check run while the
// user types (a text edit with the unit flag re-shows an unchanged value
// after every keystroke) does not move the caret under the next key.
void setOwnText(HWND edit, LPCWSTR text) {
  if (!text) text = u"";
  const int length = GetWindowTextLengthW(edit);
  if (length >= 0 && (size_t)length == std::char_traits<char16_t>::length(text) &&
      controlText(edit, (DWORD)length) == text)
    return;
  const bool was = gSettingText;
  gSettingText = true;
  SetWindowTextW(edit, text);
  gSettingText = was;
}

// The range of a value type; false for types without numbers.
bool typeRange(WORD type, long long* low, long long* high) {
  switch (type) {
    case DDMT_BOOL:
      *low = 0, *high = 1;
      return true;
    case DDMT_SHORT:
      *low = SHRT_MIN, *high = SHRT_MAX;
      return true;
    case DDMT_WORD:
      *low = 0, *high = USHRT_MAX;
      return true;
    case DDMT_BYTE:
      *low = 0, *high = UCHAR_MAX;
      return true;
    case DDMT_LONG:
    case DDMT_INT:
      *low = INT_MIN, *high = INT_MAX;
      return true;
    case DDMT_DWORD:
      // Typed numbers come as 32-bit signed values; an unsigned 32-bit
      // setting takes their bits.
      *low = INT_MIN, *high = UINT_MAX;
      return true;
    default:
      return false;
  }
}

bool fitsType(WORD type, long long value) {
  long long low = 0, high = 0;
  return typeRange(type, &low, &high) && value >= low && value <= high;
}

// The item conversion between shown and stored units (uiCalcSetData) on a
// value of the setting's type: 1 converted, 0 not (value copied).
INT calcConvert(INT direction, WORD settingId, WORD type, LONG in, LONG* out) {
  DWORD source = (DWORD)in, result = 0;
  INT r = uiCalcSetData(direction, settingId, type, &source, &result);
  *out = r ? cdmDmConvertINT(type, &result) : in;
  return r;
}

// The current value in the shown unit.
LONG shownValue(HWND dialog, const DmData* dm, EditInfo* info) {
  LONG v = cdmDmConvertINT(dm->wType, &dm->value);
  if (info->pEditNum) {
    if (info->pEditNum->dwCalc) calcConvert(UICALC_TO_DISPLAY, dm->wDdmId, dm->wType, v, &v);
    if (info->dwFlags & UI_EDIT_MMINCH) uiEdit_ChangeMMorInch(dialog, 2, dm->wDdmId, dm->wType, v, &v, info);
  }
  return v;
}

DWORD checkOf(const EditInfo* info, DWORD bit) { return (info->dwCheckMask & bit) ? 1 : 0; }

// The password setting an authentication user edit empties.
WORD authPasswordOf(INT resId) {
  return resId == kAuthUser1 ? kAuthPassword1 : resId == kAuthUser2 ? kAuthPassword2 : 0;
}

void authenticationRule(MsgInfo* msg, const ControlTbl* row) {
  const WORD password = authPasswordOf(row->iResId);
  if (password && local_IsAuthenticNULL(msg, row->iResId)) local_SetAuthenticPasswordNULL(msg, password);
}

// The form directory's last part: 1 to 8 characters, not blanks only
// (without a backslash the whole text: at most 8 characters, not blanks
// only).
bool formDirectoryOk(const std::u16string& text) {
  const size_t slash = text.rfind(u'\\');
  const std::u16string last = slash == std::u16string::npos ? text : text.substr(slash + 1);
  if (last.size() > 8 || IsSpaceOnly(last.c_str())) return false;
  return slash == std::u16string::npos || !last.empty();
}

bool allDigits(const char* s) {
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

}  // namespace

// ---- Handler ------------------------------------------------------------------------

INT uiEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  auto* table = static_cast<EditTbl*>(param);
  EditInfo* info = table ? table[0] : nullptr;
  HWND dialog = uiGetDlgHWnd(msg);
  if (!info || !row || !dialog || !editOf(msg, row)) return 0;
  switch (message) {
    case WM_NOTIFY: {
      const UINT code = lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
      if (code == (UINT)PSN_SETACTIVE) {
        uiEditSetActive(dialog, msg, row, info);
        authenticationRule(msg, row);
        return 0;
      }
      if (code == (UINT)PSN_KILLACTIVE) {
        INT result = uiEditKillActive(msg, message, wParam, lParam, row, table, info,
                                      (INT)checkOf(info, UI_EDITCHK_KILLACTIVE));
        uiEditFreeCtlData(msg, row);
        return result;
      }
      if (code == (UINT)PSN_RESET) {
        INT result = uiEditKillActive(msg, message, wParam, lParam, row, table, info, 0);
        uiEditFreeCtlData(msg, row);
        return result;
      }
      if (code == (UINT)PSN_APPLY) uiEditFreeCtlData(msg, row);
      return 0;
    }
    case WM_COMMAND:
      // Only a store of this message tells the page's handler "changed".
      uiMsgInf_SetCtrRet(msg, 0);
      return uiEditCommand(msg, message, wParam, lParam, row, table, info);
    case UI_MSG_UPDATE:
      if (isNumeric(info)) {
        uiEditSetNowDataToControl(msg, row, info);
      } else if (uiGetUpDateIdTblPtr(msg) != row) {
        // Another control changed the text: it becomes the accepted one.
        // The edit's own change leaves the text as it is being typed.
        DmData* dm = uiGetNowDmData(dialog, row);
        EditKeepData* kept = keptOf(msg, row);
        if (dm && kept) replaceText(&kept->pStored, copyText(reinterpret_cast<LPCWSTR>(dm->value)));
        uiEditSetNowDataToControl(msg, row, info);
      }
      authenticationRule(msg, row);
      return 0;
    case UI_MSG_CHECK:
      return uiEditKillActive(msg, message, wParam, lParam, row, table, info,
                              (INT)checkOf(info, UI_EDITCHK_OK));
    case UI_MSG_RESTORE:
      uiEditSetNowDataToControl(msg, row, info);
      return 0;
    default:
      return 0;
  }
}

// ---- Showing ------------------------------------------------------------------------

INT uiEditInit(MsgInfo* msg, const ControlTbl* row, EditInfo* info) {
  HWND edit = editOf(msg, row);
  if (!edit || !info) return 0;
  SendMessageW(edit, row->dwCtlType == UI_CTL_COMBOBOX ? CB_LIMITTEXT : EM_LIMITTEXT, info->dwMaxChars, 0);
  return 1;
}

INT uiEditSetActive(HWND dialog, MsgInfo* msg, const ControlTbl* row, EditInfo* info) {
  if (!dialog || !info || !uiEditInit(msg, row, info)) return 0;
  uiEditSetNowDataToControl(msg, row, info);
  // A page shown again after a refused leave keeps its record.
  uiEditFreeCtlData(msg, row);
  auto* kept = static_cast<EditKeepData*>(GlobalAlloc(GPTR, sizeof(EditKeepData)));
  if (!kept) return 0;
  if (isText(info)) {
    const std::u16string shown = controlText(editOf(msg, row), info->dwMaxChars);
    if ((info->dwFlags & UI_EDIT_PASSWORD) && WBNEncryptAndBinToB64BuffSize((INT)info->dwMaxChars) < 0) {
      GlobalFree(kept);
      return 0;
    }
    kept->pShown = copyText(shown.c_str());
    kept->pStored = storedForm(info, shown.c_str());
    if (!kept->pShown || !kept->pStored) {
      uiEditFreeEditData(kept);
      return 0;
    }
  }
  if (uiTabAddCtlKeepDataX(0, dialog, row->iResId, dialog, kept) != 0) {
    uiEditFreeEditData(kept);
    return 0;
  }
  return 1;
}

INT uiEditSetNowDataToControl(MsgInfo* msg, const ControlTbl* row, EditInfo* info) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND edit = editOf(msg, row);
  DmData* dm = edit ? uiGetNowDmData(dialog, row) : nullptr;
  if (!dm || !info) return 0;
  LPWSTR text = nullptr;
  if (isText(info)) {
    auto stored = reinterpret_cast<LPCWSTR>(dm->value);
    LPWSTR decoded = nullptr;
    if ((info->dwFlags & UI_EDIT_PASSWORD) && stored && *stored && uiEncodeOrDecodeData(2, stored, &decoded))
      text = decoded;
    else
      text = copyText(stored);
  } else {
    const LONG v = shownValue(dialog, dm, info);
    const INT places = info->pEditNum ? (INT)info->pEditNum->dwDotPos : 0;
    const BOOL isSigned = (info->dwFlags & UI_EDIT_SIGNED) != 0;
    // Without places the fixed-point text would end in ".0", which the edit
    // itself would refuse on reading: such a number shows as an integer.
    if ((info->dwFlags & UI_EDIT_DECIMAL) && places > 0)
      uiCom_FloatNumtoStr(&text, places, isSigned, 0x40, (DWORD)v);
    else
      uiNumtoStr(&text, places, isSigned, isSigned ? DDMT_LONG : DDMT_DWORD, (DWORD)v);
  }
  if (!text) return 0;
  setOwnText(edit, text);
  GlobalFree(text);
  if (uiGetEnable(msg)) uiCheckFuncConst(dialog, row, nullptr);
  return 1;
}

INT uiEdit_ChangeMMorInch(HWND dialog, INT direction, WORD settingId, WORD, LONG in, LONG* out,
                          EditInfo* info) {
  if (!out) return 0;
  *out = in;
  const INT unit = uiData_GetDspUnit(uiGetUiData(dialog)) == UI_UNIT_INCH ? UI_UNIT_INCH : UI_UNIT_MM;
  const bool margin = settingId == 268 || settingId == 269 || settingId == 324;
  const bool position = settingId == 460 || settingId == 461;
  const bool fullScale = settingId >= 1825 && settingId <= 1828;
  if (!margin && !position && !fullScale) return 0;
  INT places = 0;
  uiGetMmInchDotPos(settingId, unit, &places);
  if (info && info->pEditNum) info->pEditNum->dwDotPos = (DWORD)places;
  if (margin && info) {
    if (unit == UI_UNIT_INCH)
      info->dwFlags |= UI_EDIT_DECIMAL;
    else
      info->dwFlags &= ~(DWORD)UI_EDIT_DECIMAL;
  }
  if (unit != UI_UNIT_INCH) return 1;
  LONG v = direction == 1 ? uiInchToMMByDdmId(in, settingId) : uiMMToInchByDdmId(in, settingId);
  // Margins and full-scale margins are 16-bit settings.
  if (!position) v = (SHORT)(v & 0xFFFF);
  *out = v;
  return 1;
}

// ---- Reading ------------------------------------------------------------------------

CHAR local_RoundValue(CHAR digit) {
  if (digit >= '1' && digit <= '4') return '0';
  if (digit >= '6' && digit <= '9') return '5';
  return digit;
}

INT local_DevideFloatValueString(LPCSTR text, LPSTR* integer, LPSTR* fraction) {
  if (integer) *integer = nullptr;
  if (fraction) *fraction = nullptr;
  if (!text || !integer || !fraction) return 0;
  const char* point = strchr(text, '.');
  if (point && strchr(point + 1, '.')) return 0;
  const size_t n = point ? (size_t)(point - text) : strlen(text);
  const char* rest = point ? point + 1 : "";
  *integer = static_cast<LPSTR>(GlobalAlloc(GPTR, n + 1));
  *fraction = static_cast<LPSTR>(GlobalAlloc(GPTR, strlen(rest) + 1));
  if (!*integer || !*fraction) {
    if (*integer) GlobalFree(*integer);
    if (*fraction) GlobalFree(*fraction);
    *integer = *fraction = nullptr;
    return 0;
  }
  memcpy(*integer, text, n);
  memcpy(*fraction, rest, strlen(rest));
  return 1;
}

namespace {
// The fixed-point reading with its full 64-bit result.
bool floatData(LPCSTR text, long long* value, DWORD places, DWORD flags) {
  *value = 0;
  if (!text || places > 9) return false;
  LPSTR integer = nullptr, fraction = nullptr;
  if (!local_DevideFloatValueString(text, &integer, &fraction)) return false;
  std::string whole = integer, part = fraction;
  GlobalFree(integer);
  GlobalFree(fraction);
  bool negative = false;
  if (!whole.empty() && whole[0] == '-') {
    negative = true;
    whole.erase(0, 1);
  }
  DWORD number = 0;
  // The sign was taken; the rest is digits only.
  if (whole.empty() || !allDigits(whole.c_str()) || !uiComAtoDW(whole.c_str(), &number)) return false;
  if (!allDigits(part.c_str())) return false;
  if (part.size() > places) {
    if (!(flags & UI_EDIT_EMPTYOK)) return false;
    part.resize(places);
  }
  if ((flags & UI_EDIT_SNAP5) && !part.empty()) part[0] = local_RoundValue(part[0]);
  part.append(places - part.size(), '0');
  long long scale = 1;
  for (DWORD i = 0; i < places; ++i) scale *= 10;
  long long result = (long long)number * scale + (part.empty() ? 0 : std::stoll(part));
  if (negative) result = -result;
  if (result < INT_MIN || result > UINT_MAX) return false;
  *value = result;
  return true;
}
}  // namespace

INT uiEditGetFloatData(LPCSTR text, LONG* value, DWORD places, DWORD flags) {
  if (!value) return 0;
  long long v = 0;
  const bool ok = floatData(text, &v, places, flags);
  *value = ok ? (LONG)(DWORD)(unsigned long long)v : 0;
  return ok ? 1 : 0;
}

INT uiEditGetInputData(MsgInfo* msg, const ControlTbl* row, LONG* value, LPWSTR* text, EditInfo* info,
                       INT check) {
  if (value) *value = 0;
  if (text) *text = nullptr;
  HWND edit = editOf(msg, row);
  if (!edit || !info || !value || !text) return -1;
  const std::u16string typed = controlText(edit, info->dwMaxChars);
  if (typed.size() > info->dwMaxChars) return -2;
  LPSTR ansi = nullptr;
  INT length = 0;
  if (!uiComWideCharToMultiByte(typed.c_str(), &ansi, &length)) return -1;
  bool valid = true;
  if (isNumeric(info)) {
    const DWORD places = info->pEditNum ? info->pEditNum->dwDotPos : 0;
    const DWORD flags = info->dwFlags & (UI_EDIT_NUMERIC | UI_EDIT_SIGNED | UI_EDIT_UNSIGNED |
                                         UI_EDIT_DECIMAL | UI_EDIT_STRCHECK | UI_EDIT_EMPTYOK);
    if (check) valid = uiIsStr(typed.c_str(), kNumSbcs, kNumDbcs, nullptr, nullptr, flags, (INT)places) != 0;
    long long v = 0;
    if (valid && (info->dwFlags & UI_EDIT_DECIMAL)) {
      valid = floatData(ansi, &v, places, info->dwFlags);
    } else if (valid) {
      DWORD number = 0;
      valid = uiComAtoDW(ansi, &number) != 0;
      v = ansi[0] == '-' ? (long long)(LONG)number : (long long)number;
    }
    // A number the setting's width cannot hold is as unreadable as text:
    // neither makes a value.
    const DmData* dm = uiGetNowDmData(uiGetDlgHWnd(msg), row);
    if (valid && dm && !fitsType(dm->wType, v)) valid = false;
    if (valid) *value = (LONG)(DWORD)(unsigned long long)v;
  } else {
    if (check) {
      const EditStr* rules = info->pEditStr;
      valid = uiIsStr(typed.c_str(), rules ? rules->pRange1 : nullptr, rules ? rules->pRange2 : nullptr,
                      rules ? rules->pInhibit1 : nullptr, rules ? rules->pInhibit2 : nullptr,
                      info->dwFlags & (UI_EDIT_STRCHECK | UI_EDIT_EMPTYOK), 0) != 0;
      LONG minimum = 0, maximum = 0;
      if (valid && uiGetMinMax(msg, row, &minimum, &maximum)) valid = length >= minimum && length <= maximum;
      if (typed.empty() && (info->dwFlags & UI_EDIT_EMPTYOK)) valid = true;
    }
    *text = copyText(typed.c_str());
    if (!*text) {
      GlobalFree(ansi);
      return -1;
    }
  }
  GlobalFree(ansi);
  return valid ? 0 : -2;
}

// ---- Storing ------------------------------------------------------------------------

namespace {
// A refused input: the stored value again, the focus stays in the edit.
INT refuse(MsgInfo* msg, const ControlTbl* row, EditInfo* info, HWND edit) {
  SetFocus(edit);
  uiEditSetNowDataToControl(msg, row, info);
  requestUpdate(msg, nullptr, row);
  uiMsgInf_SetCtrRet(msg, 2);
  return 2;
}
}  // namespace

INT uiEditKillChange(MsgInfo* msg, UINT, const ControlTbl* row, EditInfo* info, INT check) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND edit = editOf(msg, row);
  if (!edit || !info) return -1;
  if (!IsWindowEnabled(edit)) return 3;
  DmData* dm = uiGetNowDmData(dialog, row);
  if (!dm) return -1;
  EditKeepData* kept = keptOf(msg, row);
  if (isText(info) && kept && kept->pStored) {
    // The last accepted text goes back first, so that a refused entry leaves
    // it in place.
    LPCWSTR accepted = kept->pStored;
    cdm_SetValue(dm->wDdmId, msg->pDevmode, msg->pPrinterData, -1, DDMT_STRING, &accepted);
    uiTabDmDataRenewalData(msg, dm);
  }
  LONG value = 0;
  LPWSTR text = nullptr;
  const INT read = uiEditGetInputData(msg, row, &value, &text, info, check);
  if (read == -1) return -1;
  if (read == -2) {
    if (text) GlobalFree(text);
    if (isText(info)) uiEditErrMsgWindow(dialog, msg, row, row->iResId, info);
    return refuse(msg, row, info, edit);
  }
  DWORD_PTR number = 0;
  LPWSTR stored = nullptr;
  if (isNumeric(info)) {
    long long v = value;
    if (info->pEditNum) {
      LONG converted = value;
      if ((info->dwFlags & UI_EDIT_MMINCH) &&
          !uiEdit_ChangeMMorInch(dialog, 1, dm->wDdmId, dm->wType, value, &converted, info))
        return -1;
      // A number the conversion cannot carry is refused like an unreadable
      // one rather than cut to the setting's width.
      if (!fitsType(dm->wType, converted)) return refuse(msg, row, info, edit);
      if (info->pEditNum->dwCalc &&
          !calcConvert(UICALC_TO_STORED, dm->wDdmId, dm->wType, converted, &converted))
        return refuse(msg, row, info, edit);
      v = converted;
    }
    if (!(info->dwFlags & UI_EDIT_SIGNED) && dm->wType == DDMT_DWORD) v = (DWORD)v;
    if (!fitsType(dm->wType, v)) return refuse(msg, row, info, edit);
    number = (DWORD)(LONG)v;
  } else {
    stored = storedForm(info, text);
    if (!stored) {
      GlobalFree(text);
      return -1;
    }
    if (kept) {
      replaceText(&kept->pStored, copyText(stored));
      replaceText(&kept->pShown, copyText(text));
    }
  }
  if (text) GlobalFree(text);
  WORD* changed = nullptr;
  const INT result =
      uiSetRightData(msg, nullptr, dm, nullptr, stored ? (LPVOID)&stored : (LPVOID)&number, &changed);
  if (stored) GlobalFree(stored);
  // A page's own handler acts on a stored change after the edit's.
  uiMsgInf_SetCtrRet(msg, result > 0 ? (DWORD)result : 0);
  if (result == 1) {
    requestUpdate(msg, changed, row);
  } else {
    uiEditSetNowDataToControl(msg, row, info);
    if (result == 2) SetFocus(edit);
  }
  return result;
}

INT uiEditKillActive(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl* row, EditTbl*,
                     EditInfo* info, INT check) {
  if (uiGetDialogButtonKind(msg) == UI_BUTTON_KIND_CANCEL) return 0;
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)PSN_RESET)
    return 0;
  return uiEditKillChange(msg, message, row, info, check) == 2 ? 1 : 0;
}

INT uiEditCommand(MsgInfo* msg, UINT, WPARAM wParam, LPARAM, const ControlTbl* row, EditTbl*,
                  EditInfo* info) {
  HWND edit = editOf(msg, row);
  if (!edit || !info) return 1;
  switch (HIWORD(wParam)) {
    case EN_SETFOCUS:
      if (row->iResId == kDelayHour || row->iResId == kDelayMinute) SendMessageW(edit, EM_SETSEL, 0, 2);
      return 1;
    case EN_KILLFOCUS: {
      // A form directory the stamp page will refuse is not stored.
      if (row->iResId == kFormDir && !formDirectoryOk(controlText(edit, info->dwMaxChars))) return 0;
      EditKeepData* kept = keptOf(msg, row);
      if (kept && !kept->dwBusy)
        uiEditKillChange(msg, WM_COMMAND, row, info, (INT)checkOf(info, UI_EDITCHK_KILLFOCUS));
      return 0;
    }
    case EN_CHANGE:
      uiEditEnChange(msg, row, info);
      return 0;
    default:
      return 1;
  }
}

INT uiEditEnChange(MsgInfo* msg, const ControlTbl* row, EditInfo* info) {
  HWND edit = editOf(msg, row);
  if (!edit || !info || !isText(info) || gSettingText) return 0;
  EditKeepData* kept = keptOf(msg, row);
  if (!kept) return 0;
  const std::u16string typed = controlText(edit, info->dwMaxChars);
  LONG minimum = 0, maximum = 0;
  const bool limits = uiGetMinMax(msg, row, &minimum, &maximum) != 0;
  if (typed.size() > info->dwMaxChars || (limits && uiCom_GetStringLength(typed.c_str()) > maximum)) {
    setOwnText(edit, kept->pShown);
    const LPARAM at = (LPARAM)info->dwMaxChars;
    SendMessageW(edit, EM_SETSEL, (WPARAM)at, at);
    return 0;
  }
  LPWSTR stored = storedForm(info, typed.c_str());
  DmData* dm = uiGetNowDmData(uiGetDlgHWnd(msg), row);
  if (!stored || !dm) {
    if (stored) GlobalFree(stored);
    return 0;
  }
  WORD* changed = nullptr;
  const INT result = uiSetRightData(msg, nullptr, dm, nullptr, &stored, &changed);
  GlobalFree(stored);
  uiMsgInf_SetCtrRet(msg, result > 0 ? (DWORD)result : 0);
  if (result == 1) {
    requestUpdate(msg, changed, row);
    replaceText(&kept->pShown, copyText(typed.c_str()));
  }
  if ((info->dwFlags & UI_EDIT_MMINCH) && GetFocus() == edit && !gKillFromChange) {
    gKillFromChange = true;
    uiEditKillChange(msg, WM_COMMAND, row, info, (INT)checkOf(info, UI_EDITCHK_KILLFOCUS));
    gKillFromChange = false;
    // A refused keystroke brought the accepted text back: typing goes on at
    // its end, as after an over-long text.
    const std::u16string now = controlText(edit, info->dwMaxChars);
    if (now != typed) SendMessageW(edit, EM_SETSEL, (WPARAM)now.size(), (LPARAM)now.size());
  }
  return result == 1 ? 1 : 0;
}

// ---- Messages and kept data ---------------------------------------------------------

INT uiEditErrMsgWindow(HWND dialog, MsgInfo* msg, const ControlTbl* row, INT resId, EditInfo* info) {
  if (!dialog || !row || !info || !isText(info) || !info->pEditStr || info->pEditStr->iMsgId == UI_ID_NONE)
    return 0;
  EditKeepData* kept = keptOf(msg, row);
  if (kept && kept->dwMsg) return 0;
  LONG minimum = 0, maximum = 0;
  uiGetMinMax(msg, row, &minimum, &maximum);
  if (resId == kMaxCharsFromEdit) maximum = (LONG)info->dwMaxChars;
  LPCWSTR name = cdmGetSelectFuncName(uiGetNowSelInfo(dialog, row));
  if (!name) name = u"";
  const INT id = info->pEditStr->iMsgId;
  LPWSTR text = nullptr;
  switch (id) {
    case IDS_EDIT_FORMDIR:
    case IDS_EDIT_EMPTY_OR_LENGTH:
    case IDS_EDIT_NAME_MISSING:
    case IDS_EDIT_DIGITS:
      uiMakeMsg(nullptr, &text, 0, (UINT)id, name, (INT)minimum, (INT)maximum);
      break;
    case IDS_EDIT_LENGTH:
      uiMakeMsg(nullptr, &text, 0, (UINT)id, name, (INT)minimum, (INT)maximum, (INT)maximum,
                (INT)(maximum / 2));
      break;
    case IDS_EDIT_TOO_LONG:
      uiMakeMsg(nullptr, &text, 0, (UINT)id, name, (INT)maximum);
      break;
    case IDS_EDIT_CHARACTERS:
      uiMakeMsg(nullptr, &text, 0, (UINT)id, name, resId == kMailAddress ? 1 : 4, (INT)maximum);
      break;
    default:
      break;
  }
  if (kept) kept->dwMsg = 1;
  INT shown =
      text ? uiMsgWindow(dialog, IDS_EDIT_CAPTION, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text)
           : uiMsgWindow(dialog, IDS_EDIT_CAPTION, nullptr, MB_OK | MB_ICONWARNING, id, nullptr);
  if (kept) kept->dwMsg = 0;
  if (text) GlobalFree(text);
  return shown != -1 ? 1 : 0;
}

INT uiEditFreeEditData(EditKeepData* data) {
  if (!data) return 0;
  if (data->pStored) GlobalFree(data->pStored);
  if (data->pShown) GlobalFree(data->pShown);
  GlobalFree(data);
  return 1;
}

INT uiEditFreeCtlData(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  EditKeepData* kept = row ? keptOf(msg, row) : nullptr;
  if (!kept) return 0;
  uiTabDelCtlKeepDataX(0, dialog, row->iResId, dialog);
  return uiEditFreeEditData(kept);
}

INT local_IsAuthenticNULL(MsgInfo* msg, INT resId) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND edit = dialog ? GetDlgItem(dialog, resId) : nullptr;
  return edit && GetWindowTextLengthW(edit) == 0 ? 1 : 0;
}

INT local_SetAuthenticPasswordNULL(MsgInfo* msg, WORD settingId) {
  if (!msg || !msg->pDevmode) return 0;
  LPCWSTR empty = u"";
  return cdm_SetValue(settingId, msg->pDevmode, msg->pPrinterData, -1, DDMT_STRING, &empty);
}

INT IsSpaceOnly(LPCWSTR text) {
  if (!text || !*text) return 0;
  for (; *text; ++text)
    if (*text != u' ') return 0;
  return 1;
}
