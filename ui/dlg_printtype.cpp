/*
 * Drives four child dialogs that set up a print job: secure, sample, box and delayed printing.
 * Each dialog has a table of control rows, and dispatch hands its messages to the page engine. The
 * handlers for user ID, passwords and document name go through runEdit, which builds the edit's
 * rules for the model just before the common handler runs. The box-number and time handlers wrap
 * the common handler with a step of their own, a range check or padding. Order matters in both
 * kinds: limits are set before the common handler, and display corrections follow it.
 */
#include "dlg_printtype.h"

#include <string>

#include "constraint/cnst_msg.h"
#include "ctl_edit.h"
#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "preconfig/preconfig.h"
#include "settings/ddm_access.h"
#include "ui_data.h"
#include "ui_engine.h"
#include "ui_sheet.h"
#include "ui_tabdef.h"
#include "ui_text.h"

namespace {

// Settings.
constexpr WORD kPrintType = 0x14E, kUserId = 0x1409, kPassword = 0x140A, kEncodedPassword = 0x1427,
               kBoxNumber = 0x1B3, kBoxPassword = 0x1B4, kEncodedBoxPassword = 0x742, kHour = 0x1C3,
               kMinute = 0x1C4, kDocNameKind = 0x14F, kDocName = 0x727;
// The print-type setting as the pre-configuration file names it.
constexpr WORD kPreConfigPrintType = 334;
// Controls.
constexpr INT kUserIdEdit = 1549, kPasswordEdit = 1550, kBoxNumberEdit = 1557, kBoxPasswordEdit = 1558,
              kHourEdit = 3371, kMinuteEdit = 3374, kDocNameEdit = 1552;
// Strings.
constexpr UINT IDS_CAPTION = 265, IDS_NO_USER_ID = 306, IDS_BOX_RANGE = 446, IDS_ENTRY = 702,
               IDS_MISSING_ENTRY = 706, IDS_CANNOT_SET = 701, IDS_CHANGED = 711;
constexpr INT IDS_NAME_RULE = 445;
// Both ends are valid boxes: 1 and 500 pass, 0 and 501 are refused. If the last box ever gets a
// fourth digit, the three-character limit of the edit and the three-character reads in its handler
// must grow too.
constexpr DWORD kBoxFirst = 1, kBoxLast = 500;
constexpr DWORD kCheckAlways = 0xFFFF, kCheckAtOk = 0x11;

// The order inside a list matters. For the two password rows position 0 is the plain setting and
// position 1 the encoded one. uiPrintType_MakeEdit answers that position in settingPos and runEdit
// selects it, so swapping the entries would show the wrong setting.
#define DSP(name, ...) const DspInfo name[] = {__VA_ARGS__};
DSP(kDspUserId, {kUserId, 3})
DSP(kDspPassword, {kPassword, 3}, {kEncodedPassword, 3})
DSP(kDspBoxNumber, {kBoxNumber, 3})
DSP(kDspBoxPassword, {kBoxPassword, 3}, {kEncodedBoxPassword, 3})
DSP(kDspHour, {kHour, 3})
DSP(kDspMinute, {kMinute, 3})
DSP(kDspDocNameKind, {kDocNameKind, 3})
DSP(kDspDocName, {kDocName, 3})
#undef DSP

const SpinTbl kSpin{0, 0};
EditNum kPlain{0, 0};
// Hour and minute share this parameter, so a change here reaches both edits. Its mask asks for the
// check when the page is left, when the edit is left and at OK.
EditInfo kTimeEdit{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED, 2, nullptr, &kPlain,
                   UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
EditInfo* kTimeEditTbl[] = {&kTimeEdit};

const UINT kNumberSbcs[] = {IDS_EDIT_NUM_SBCS, 0};
const UINT kNumberDbcs[] = {IDS_EDIT_NUM_DBCS, 0};

}  // namespace

// Code tables of the resource file: printable single-byte characters,
// double-byte characters, and a double-byte range no character falls in.
const UINT ConfNameMinMax1b[] = {9440, 0};
const UINT ConfNameMinMax2b[] = {9441, 0};
const UINT NotInput2bMinMax2b[] = {9442, 0};
const UINT ConfPasswordMinMax1b[] = {9443, 0};
// Holds the same table number as NotInput2bMinMax2b, so by this rule no double-byte character
// belongs in a password.
const UINT ConfPasswordMinMax2b[] = {9442, 0};
const UINT QuendleBoxMinMax1b[] = {9443, 0};
const UINT QuendleBoxMinMax2b[] = {9442, 0};
const UINT SecDocNameMinMax1b[] = {9440, 0};
const UINT SecDocNameMinMax2b[] = {9441, 0};
const EditStr EditStrQuendleBoxNum = {kNumberSbcs, kNumberDbcs, nullptr, nullptr, 4726, 0};

namespace {

// The box number's parameter: the row's own (never written).
EditStr gBoxNumberRules = EditStrQuendleBoxNum;
// An empty box number is accepted by the edit as well as by the range check.
EditInfo kBoxNumberParam{UI_EDIT_TEXT | UI_EDIT_STRCHECK | UI_EDIT_EMPTYOK, 3, &gBoxNumberRules, nullptr,
                         kCheckAtOk};
// The box-number rules do not depend on the model, so this row can carry a fixed parameter table
// while the edits served by runEdit get theirs at message time.
EditInfo* kBoxNumberEditTbl[] = {&kBoxNumberParam};

#define ROW(id, dsp, type, fn, param, title, accel) UI_CTLROW(id, dsp, type, fn, param, title, accel, nullptr)
constexpr INT N = UI_ID_NONE;

}  // namespace

// Edit rows with a null parameter get their rules from runEdit. Their handlers ignore the
// parameter argument, so filling it in here changes nothing as long as uiPrintType_MakeEdit knows
// the control.
const ControlTbl UiIdTblSecurityPrint[UI_SECURITY_ROWS] = {
    ROW(kUserIdEdit, kDspUserId, UI_CTL_EDIT, uiSecDsp_UserNameEditBox, nullptr, 1545, 9209),
    ROW(kPasswordEdit, kDspPassword, UI_CTL_EDIT, uiDspSec_PasswordEditBox, nullptr, 1546, 9142),
    ROW(1553, kDspDocNameKind, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1547, 9210),
    ROW(kDocNameEdit, kDspDocName, UI_CTL_EDIT, uiDspSec_ChangeSecurityDocNameEditTbl, nullptr, 1548, 9211),
};
const ControlTbl UiIdTblSamplePrint[UI_SAMPLE_ROWS] = {
    ROW(kUserIdEdit, kDspUserId, UI_CTL_EDIT, uiSecDsp_UserNameEditBox, nullptr, 1545, 9209),
    ROW(1553, kDspDocNameKind, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1547, 9210),
    ROW(kDocNameEdit, kDspDocName, UI_CTL_EDIT, uiDspSec_ChangeSecurityDocNameEditTbl, nullptr, 1548, 9211),
};
const ControlTbl UiIdTblQuendlePrint[UI_QUENDLE_ROWS] = {
    ROW(kBoxNumberEdit, kDspBoxNumber, UI_CTL_EDIT, uiQuendleBoxNumDsp_Proc, kBoxNumberEditTbl, 1551, 9070),
    ROW(kBoxPasswordEdit, kDspBoxPassword, UI_CTL_EDIT, uiQuendleBoxPasswordDsp_Proc, nullptr, 1556, 9071),
    ROW(1553, kDspDocNameKind, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1547, 9210),
    ROW(kDocNameEdit, kDspDocName, UI_CTL_EDIT, uiDspSec_ChangeSecurityDocNameEditTbl, nullptr, 1548, 9211),
};
// Each spin row names the same setting as the edit before it, so typing and spinning change one
// value.
const ControlTbl UiIdTblDelayPrint[UI_DELAY_ROWS] = {
    ROW(kHourEdit, kDspHour, UI_CTL_EDIT, uiDlyDsp_TimeEditBox, kTimeEditTbl, 3370, 9022),
    ROW(3372, kDspHour, UI_CTL_SPIN, uiDlyDsp_TimeSpin, &kSpin, N, N),
    ROW(kMinuteEdit, kDspMinute, UI_CTL_EDIT, uiDlyDsp_TimeEditBox, kTimeEditTbl, 3373, 9023),
    ROW(3375, kDspMinute, UI_CTL_SPIN, uiDlyDsp_TimeSpin, &kSpin, N, N),
    ROW(1553, kDspDocNameKind, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1547, 9210),
    ROW(kDocNameEdit, kDspDocName, UI_CTL_EDIT, uiDspSec_ChangeSecurityDocNameEditTbl, nullptr, 1548, 9211),
};
#undef ROW

// ---- Dialog procedures ------------------------------------------------------------------

namespace {

// Answers 0, not handled, when the engine has no handler for the message. The dialog number is
// what tells the four procedures apart.
INT_PTR dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, UI_WND_CHILDDLG, &handler, &slot)) return 0;
  return uiMsg_CallMsgFnc(window, message, wParam, lParam, dlgNo, UI_WND_CHILDDLG, handler);
}

}  // namespace

INT_PTR CALLBACK uiDlgSecurityPrint(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return dispatch(w, m, wp, lp, 22);
}
INT_PTR CALLBACK uiDlgSamplePrint(HWND w, UINT m, WPARAM wp, LPARAM lp) { return dispatch(w, m, wp, lp, 37); }
INT_PTR CALLBACK uiDlgDelayPrint(HWND w, UINT m, WPARAM wp, LPARAM lp) { return dispatch(w, m, wp, lp, 38); }
INT_PTR CALLBACK uiDlgQuendlePrint(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return dispatch(w, m, wp, lp, 39);
}

// ---- Run-time edit parameters -------------------------------------------------------------

namespace {

// The two moments at which an edit is shown afresh. The text limit, the setting position, the
// clearing of the password and the time padding all hang on this test.
bool isDisplay(UINT message, LPARAM lParam) {
  return message == UI_MSG_UPDATE || uiIsNotify(message, lParam, (UINT)PSN_SETACTIVE);
}
bool isKillFocus(UINT message, WPARAM wParam, INT resId) {
  return message == WM_COMMAND && LOWORD(wParam) == (WORD)resId && HIWORD(wParam) == EN_KILLFOCUS;
}

// Capability word of the dialog's model; `none` answers a missing UI data.
bool capability(HWND dialog, DWORD mask, bool none) {
  const UiData* ui = uiGetUiData(dialog);
  return ui ? (ui->dwCaps[0] & mask) != 0 : none;
}

// Wires the caller's record to itself: info points at rules, and table points at info. The record
// must stay where it is while the table is in use, because a copy would still point into the first
// one.
void setRules(PrintTypeEdit* out, DWORD flags, DWORD chars, const UINT* one, const UINT* two, INT msgId,
              DWORD mask) {
  out->rules = EditStr{one, two, nullptr, nullptr, msgId, 0};
  out->info = EditInfo{flags, chars, &out->rules, nullptr, mask};
  out->table[0] = &out->info;
}

// Chooses the parameter, limits the edit and shows the chosen setting
// before the edit handler runs.
INT runEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row) {
  // The record lives in this call's stack frame, so the pointers in edit.table are valid only
  // until runEdit returns.
  HWND dialog = uiGetDlgHWnd(msg);
  PrintTypeEdit edit{};
  // A null row, or a control without run-time rules, goes to the common handler with whatever
  // parameter the row carries.
  if (!row || !uiPrintType_MakeEdit(dialog, row->iResId, &edit))
    return uiCallCommonFunc(msg, message, wParam, lParam, row, row ? row->lpParam : nullptr);
  if (isDisplay(message, lParam)) {
    // With the encoded bit the password edit takes 12 characters and shows setting position 1;
    // without it, 4 characters and position 0. Rows that list a single setting have no position to
    // choose.
    SendDlgItemMessageW(dialog, row->iResId, EM_LIMITTEXT, edit.info.dwMaxChars, 0);
    if (row->dwDspInfoNum > 1) uiTabSetDspPos(dialog, row, edit.settingPos);
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, edit.table);
}

std::u16string editText(HWND dialog, INT resId, INT chars) {
  // The extra character is for the terminator, which the count returned by GetDlgItemTextW leaves
  // out. Longer text is cut to the given number of characters, and a missing control reads as
  // empty.
  std::u16string text((size_t)chars + 1, u'\0');
  const INT n = GetDlgItemTextW(dialog, resId, text.data(), chars + 1);
  text.resize(n > 0 ? (size_t)n : 0);
  return text;
}

// Display name of a setting (value null) or of one of its values; empty
// when the device data does not give it.
std::u16string nameOf(MsgInfo* msg, WORD id, const DWORD_PTR* value) {
  // The name comes back as global memory that this method has to release. It is copied first, and
  // it is freed even if the call reports failure after setting the pointer.
  CnstSettings settings{uiGetFileInfo(msg), msg->pDevmode, msg->pPrinterData};
  LPWSTR name = nullptr;
  std::u16string out;
  if (CnsMkMsg_MakeFunctionItemName(FALSE, uiGetDlgHInst(uiGetDlgHWnd(msg)), &settings, &name, id, value) &&
      name)
    out = name;
  if (name) GlobalFree(name);
  return out;
}

}  // namespace

INT uiPrintType_MakeEdit(HWND dialog, INT resId, PrintTypeEdit* out) {
  if (!out) return 0;
  // These defaults apply to the user ID and password edits: without UI data they get the larger
  // limits, 24 and 12 characters. The box-password and document-name cases ask again with the
  // opposite default, so the two values read here must not be reused for them.
  const bool longNames = capability(dialog, UI_CAP1_LONG_NAMES, true);
  const bool encoded = capability(dialog, UI_CAP1_ENCODED_PASSWORD, true);
  out->settingPos = 0;
  switch (resId) {
    case kUserIdEdit:
      // With the long-name bit a user ID may have 24 characters, double-byte ones included.
      // Without it the limit is 8, and the double-byte table is the range that holds no character.
      setRules(out, UI_EDIT_TEXT | UI_EDIT_STRCHECK | UI_EDIT_EMPTYOK, longNames ? 24 : 8, ConfNameMinMax1b,
               longNames ? ConfNameMinMax2b : NotInput2bMinMax2b, IDS_NAME_RULE, kCheckAlways);
      return 1;
    case kPasswordEdit:
      // Texts never take the display-unit flag 0x400 of the password
      // tables (it belongs to lengths in millimetres or inches here).
      setRules(out, UI_EDIT_TEXT | UI_EDIT_EMPTYOK | (encoded ? UI_EDIT_PASSWORD : 0), encoded ? 12 : 4,
               ConfPasswordMinMax1b, ConfPasswordMinMax2b, UI_ID_NONE, kCheckAlways);
      out->settingPos = encoded ? 1 : 0;
      return 1;
    case kBoxPasswordEdit: {
      const bool encodedBox = capability(dialog, UI_CAP1_ENCODED_PASSWORD, false);
      setRules(out, UI_EDIT_TEXT | UI_EDIT_STRCHECK | UI_EDIT_EMPTYOK | (encodedBox ? UI_EDIT_PASSWORD : 0),
               20, QuendleBoxMinMax1b, QuendleBoxMinMax2b, UI_ID_NONE, kCheckAlways);
      out->settingPos = encodedBox ? 1 : 0;
      return 1;
    }
    case kDocNameEdit: {
      const bool longDoc = capability(dialog, UI_CAP1_LONG_NAMES, false);
      // An empty name is accepted (the name kind may take the name from
      // the application).
      setRules(out, UI_EDIT_TEXT | UI_EDIT_EMPTYOK, longDoc ? 24 : 12, SecDocNameMinMax1b,
               longDoc ? SecDocNameMinMax2b : NotInput2bMinMax2b, IDS_NAME_RULE, kCheckAtOk);
      return 1;
    }
    default:
      return 0;
  }
}

// ---- User ID and password -------------------------------------------------------------------

INT local_IsEditStringNULL(HWND dialog, INT resId, INT chars) {
  return editText(dialog, resId, chars).empty();
}

INT local_IsUserIDNULL(MsgInfo* msg, const ControlTbl*) {
  return local_IsEditStringNULL(uiGetDlgHWnd(msg), kUserIdEdit, 24);
}

INT local_SetPasswordNULL(MsgInfo* msg) {
  if (!msg || !msg->pDevmode) return 0;
  const WORD id =
      capability(uiGetDlgHWnd(msg), UI_CAP1_ENCODED_PASSWORD, false) ? kEncodedPassword : kPassword;
  LPCWSTR empty = u"";
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR old = 0;
  // The old value is read just to learn the setting's type and size, which the write repeats. The
  // new text is passed as the address of its pointer, not as the pointer itself.
  if (ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &old) != 0) return 0;
  return ddm_SetValue(id, msg->pDevmode, msg->pPrinterData, type, size, &empty) == 0;
}

INT local_UserIDNULLErrCANCEL(MsgInfo* msg) {
  HWND dialog = uiGetDlgHWnd(msg);
  // The text is built in two steps: an entry from the setting's name and the name of value 0, then
  // the sentence around it. If either step fails no box appears, but the print type is still set
  // to 0, and the result speaks of that write alone.
  const DWORD_PTR normal = 0;
  const std::u16string typeName = nameOf(msg, kPrintType, nullptr);
  const std::u16string normalName = nameOf(msg, kPrintType, &normal);
  LPWSTR entry = nullptr, text = nullptr;
  if (uiMakeMsg(nullptr, &entry, 127, IDS_ENTRY, typeName.c_str(), normalName.c_str()) && entry &&
      uiMakeMsg(nullptr, &text, 0, IDS_CHANGED, entry) && text)
    uiMsgWindow(dialog, (INT)IDS_CAPTION, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text);
  if (entry) GlobalFree(entry);
  if (text) GlobalFree(text);
  return uiMsg_WriteValue(msg, kPrintType, 0) ? 1 : 0;
}

INT local_DspUserIDNULLErrMsgOK(MsgInfo* msg) {
  HWND dialog = uiGetDlgHWnd(msg);
  // Builds the message from the inside out: the user ID's name with the text for a missing entry,
  // then the sentence that names the print type and its current value. The result tells whether
  // the box was shown; the caller refuses OK either way.
  std::u16string none(64, u'\0');
  const INT n = LoadStringW(uiGetDlgHInst(dialog), IDS_NO_USER_ID, none.data(), 64);
  none.resize(n > 0 ? (size_t)n : 0);
  DWORD_PTR current = 0;
  uiMsg_ReadValue(msg, kPrintType, &current);
  const std::u16string idName = nameOf(msg, kUserId, nullptr);
  const std::u16string typeName = nameOf(msg, kPrintType, nullptr);
  const std::u16string currentName = nameOf(msg, kPrintType, &current);
  LPWSTR entry = nullptr, text = nullptr;
  INT shown = 0;
  if (uiMakeMsg(nullptr, &entry, 0, IDS_MISSING_ENTRY, idName.c_str(), none.c_str()) && entry &&
      uiMakeMsg(nullptr, &text, 0, IDS_CANNOT_SET, typeName.c_str(), currentName.c_str(), entry) && text)
    shown = uiMsgWindow(dialog, (INT)IDS_CAPTION, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text) > 0;
  if (entry) GlobalFree(entry);
  if (text) GlobalFree(text);
  return shown;
}

INT uiSecDsp_UserNameEditBox(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                             LPVOID) {
  if (uiIsNotify(message, lParam, (UINT)PSN_RESET)) {
    DWORD_PTR type = 0;
    bool enforced = false;
    // The pre-configuration is asked only for print types 1 and 2. With another value, or when the
    // type cannot be read, enforced stays false and an empty user ID leads to the fallback.
    if (uiMsg_ReadValue(msg, kPrintType, &type) && (type == 1 || type == 2)) {
      CdddHandle* cddd = uiGetFileInfo(msg);
      WORD flags = 0;
      enforced = cddd && cddd->pPreConfig &&
                 PreConfig_GetPropertyFlg(kPreConfigPrintType, cddd->pPreConfig, &flags) &&
                 (flags & PRECONFIG_FLG_ENFORCED);
    }
    if (!enforced && local_IsUserIDNULL(msg, row)) local_UserIDNULLErrCANCEL(msg);
    return runEdit(msg, message, wParam, lParam, row);
  }
  // Answering 1 without going on to the common handler is what refuses the OK.
  if (message == UI_MSG_CHECK && local_IsUserIDNULL(msg, row)) {
    local_DspUserIDNULLErrMsgOK(msg);
    return 1;
  }
  const INT result = runEdit(msg, message, wParam, lParam, row);
  // The edit handler has to run first, so that the edit shows the stored user ID. Only then does
  // an empty edit mean that there is no user, and the stored password is cleared along with it.
  if (isDisplay(message, lParam) && local_IsUserIDNULL(msg, row)) local_SetPasswordNULL(msg);
  return result;
}

INT uiDspSec_PasswordEditBox(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                             LPVOID) {
  return runEdit(msg, message, wParam, lParam, row);
}

INT uiDspSec_ChangeSecurityDocNameEditTbl(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                          const ControlTbl* row, LPVOID) {
  return runEdit(msg, message, wParam, lParam, row);
}

// ---- Box number and box password -----------------------------------------------------------

namespace {
// The outcome of the last box-number validation.
INT gBoxNumberPassed = 1;
}  // namespace

INT local_KBoxNumValidation(MsgInfo* msg, const ControlTbl* row) {
  // Three kinds of text show the paths: 37 converts and passes, 501 converts but lies outside the
  // range and brings up the message, and abc does not convert and is refused silently. An empty
  // text passes before any conversion.
  HWND dialog = uiGetDlgHWnd(msg);
  HWND edit = GetDlgItem(dialog, row->iResId);
  if (!edit) return 0;
  EditKeepData* kept = nullptr;
  // An enabled edit must have kept data, because the message path below puts its mark there and
  // takes the stored text from it.
  if (IsWindowEnabled(edit)) {
    kept = static_cast<EditKeepData*>(uiTabGetCtlKeepDataX(0, dialog, row->iResId, dialog));
    if (!uiGetNowDmData(dialog, row) || !kept) return 0;
  }
  const std::u16string text = editText(dialog, row->iResId, 3);
  if (text.empty()) return 1;
  const std::string ansi(text.begin(), text.end());
  DWORD number = 0;
  // The byte string keeps just the low byte of each character, so a character such as U+0131 would
  // turn into the digit 1. This test refuses such text before the number is converted.
  for (char16_t c : text)
    if (c > 0x7F) return 0;
  if (!uiComAtoDW(ansi.c_str(), &number)) return 0;
  if (number >= kBoxFirst && number <= kBoxLast) return 1;
  // A number outside the range; a disabled edit has no kept data to hold
  // the message's mark and refuses without one.
  if (!kept || kept->dwMsg) return 0;
  // The mark goes up before the box opens. The box takes the focus from the edit, which can start
  // this check again, and the nested run then sees the mark and refuses without a second box. The
  // mark comes down last, so restoring the text and moving the focus are covered too.
  kept->dwMsg = 1;
  const std::u16string name = nameOf(msg, kBoxNumber, nullptr);
  LPWSTR message = nullptr;
  if (uiMakeMsg(nullptr, &message, 0, IDS_BOX_RANGE, name.c_str(), (INT)kBoxFirst, (INT)kBoxLast) && message)
    uiMsgWindow(dialog, (INT)IDS_CAPTION, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, message);
  if (message) GlobalFree(message);
  SetWindowTextW(edit, kept->pStored ? kept->pStored : u"");
  SetFocus(edit);
  kept->dwMsg = 0;
  return 0;
}

INT uiQuendleBoxNumDsp_Proc(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                            LPVOID param) {
  if (!row) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  // Cancelling with an empty box number goes back to normal printing through the same step as an
  // empty user ID.
  if (uiIsNotify(message, lParam, (UINT)PSN_RESET) &&
      local_IsEditStringNULL(uiGetDlgHWnd(msg), row->iResId, 3))
    local_UserIDNULLErrCANCEL(msg);
  const bool validate = isKillFocus(message, wParam, row->iResId) || message == UI_MSG_CHECK;
  // The outcome of this message's own check decides: the check's message
  // box and focus change may run the check again meanwhile.
  const INT passed = validate ? local_KBoxNumValidation(msg, row) : 1;
  if (validate) gBoxNumberPassed = passed;
  // The common handler runs even after a refusal, but its result is then replaced by 1, the answer
  // that also refuses OK for an empty user ID.
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  return passed ? result : 1;
}

INT local_KBoxPasswordKillFocus(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  auto* kept = static_cast<EditKeepData*>(uiTabGetCtlKeepDataX(0, dialog, row->iResId, dialog));
  if (!kept) return 0;
  const DWORD busy = kept->dwBusy;
  kept->dwBusy = 1;
  editText(dialog, row->iResId, 20);
  kept->dwBusy = busy;
  return 1;
}

INT uiQuendleBoxPasswordDsp_Proc(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlTbl* row, LPVOID) {
  if (row && isKillFocus(message, wParam, row->iResId)) local_KBoxPasswordKillFocus(msg, row);
  return runEdit(msg, message, wParam, lParam, row);
}

// ---- Delayed print time -----------------------------------------------------------------------

INT local_DelayTimePadding(MsgInfo* msg) {
  HWND dialog = uiGetDlgHWnd(msg);
  INT done = 1;
  for (auto [id, edit] : {std::pair<WORD, INT>{kHour, kHourEdit}, {kMinute, kMinuteEdit}}) {
    // The edit being typed in keeps the user's text until it is left.
    if (uiMsgInf_GetMessage(msg) == UI_MSG_UPDATE && GetFocus() == GetDlgItem(dialog, edit)) continue;
    DWORD_PTR value = 0;
    // A setting that cannot be read turns the result into 0, but the other edit is still padded.
    if (!uiMsg_ReadValue(msg, id, &value)) {
      done = 0;
      continue;
    }
    // A value of 7 is written as 07 and 0 as 00, while 12 keeps the text it already has. Below 10
    // a single digit after the zero is enough.
    if (value < 10) {
      const char16_t text[3] = {u'0', (char16_t)(u'0' + value), 0};
      SetDlgItemTextW(dialog, edit, text);
    }
  }
  return done;
}

INT uiDlyDsp_TimeEditBox(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                         LPVOID param) {
  // Padding reads the setting and rewrites the text, so it comes after the common handler; run
  // earlier, it could work from an old value or be overwritten.
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (row && (isDisplay(message, lParam) || isKillFocus(message, wParam, row->iResId)))
    local_DelayTimePadding(msg);
  return result;
}

INT uiDlyDsp_TimeSpin(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                      LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  // After a spin step both edits are padded, even one that has the focus, because the exception
  // for the edit being typed in applies to update messages alone.
  if (message == WM_VSCROLL) local_DelayTimePadding(msg);
  return result;
}
