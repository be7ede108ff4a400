/*
 * Runs two account dialogs, one for the administrator and one for the user, and the tables and
 * buttons of the page that opens them. The control tables bind each row to a small handler, which
 * passes its message to a shared function together with kAdmin or kUser, the description of its
 * dialog. On a refresh, the type combo's value picks the setting that the name and password edits
 * show. The common handler then does the ordinary edit work, and the account-mode rules set the
 * final enabled state. Settings live in the device mode, and the last accepted owner type lives in
 * the UiData, so that a refused choice can be undone.
 */
#include "page_init.h"

#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "ctl_button.h"
#include "ctl_edit.h"
#include "ctl_lbcb.h"
#include "defaults/cdm_defaults.h"
#include "defaults/cdm_values.h"
#include "dlg_fontsubst.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "settings/ddm_access.h"
#include "ui_ctltbl.h"
#include "ui_dspcom.h"
#include "ui_engine.h"
#include "ui_tabdef.h"
#include "ui_text.h"
#include "ui_update.h"
#include "util/qmlib.h"

namespace {

// Print type 5 makes userRules disable the authentication controls, whatever the other settings
// say.
constexpr WORD kPrintType = 0x14E, kFaxPrintType = 5;
constexpr INT kAdminTypeCombo = 1463, kAdminNameEdit = 1465, kAdminPasswordEdit = 1467;
constexpr INT kUserTypeCombo = 1503, kUserNameEdit = 1505, kUserPasswordEdit = 1507;
constexpr INT kUserAuthEdit = 1512;
constexpr INT kInitDlgNo = 5, kAdminDlgNo = 42, kUserDlgNo = 43;
// The name edit's own limit, and what types 4 and 6 leave of a range.
constexpr DWORD kNameChars = 32, kPasswordChars = 12;
constexpr LONG kShortTypeReduction = 9;
// Longest login name read, without its terminator; buffers for it hold 41 characters.
constexpr DWORD kLoginNameChars = 40;
constexpr UINT kCaption = 265;
constexpr DWORD kEditChecks = UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK;
// Action code that makes uiUpdateDisplayByConstAction hide a control; the code 0 is used to bring
// it back.
constexpr WORD kHidden = 6;

const UINT kPrintable1b[] = {9440, 0};
const UINT kVisible1b[] = {9443, 0};
const UINT kNo2b[] = {9442, 0};
const UINT kDigits1b[] = {IDS_EDIT_NUM_SBCS, 0};

// What differs between the administrator's and the user's dialog.
struct OwnerDialog {
  // Selects the control table to search, and has to agree with the number the dialog procedure
  // passes on.
  INT dlgNo;
  WORD typeId;
  INT typeCombo, typeTitle;
  INT nameEdit, nameTitle;
  INT passwordEdit, passwordTitle;
  // Both tables hold three entries; the owner handlers pass that count as a literal, so a longer
  // table needs a change there too.
  const OwnerSelectInfo* names;
  const OwnerSelectInfo* passwords;
  // ownerPassword shows one of these two, depending on the encoded-password capability of the
  // dialog.
  WORD plainPassword, encodedPassword;
  // Chooses between the two lookup functions and between userRules and adminRules.
  bool user;
};

// Initialised by position, so a field added to or moved in OwnerDialog must be changed here and in
// kUser alike.
const OwnerDialog kAdmin{kAdminDlgNo,
                         INIT_OWNER_TYPE,
                         kAdminTypeCombo,
                         1462,
                         kAdminNameEdit,
                         1464,
                         kAdminPasswordEdit,
                         1466,
                         SelectInfoJobOwnerName,
                         SelectInfoJobOwnerPassword,
                         INIT_PASSWORD,
                         INIT_PASSWORD_ENCODED,
                         false};
const OwnerDialog kUser{kUserDlgNo,
                        INIT_OWNER_TYPE_USER,
                        kUserTypeCombo,
                        1502,
                        kUserNameEdit,
                        1504,
                        kUserPasswordEdit,
                        1506,
                        SelectInfoJobOwnerNameBll,
                        SelectInfoJobOwnerPasswordBll,
                        INIT_PASSWORD_USER,
                        INIT_PASSWORD_ENCODED_USER,
                        true};

// Only WM_NOTIFY carries an NMHDR in lParam, so the message is tested before the cast. Other
// messages give 0, which matches no property sheet code, as those count down from 0U - 200U.
UINT notifyCode(UINT message, LPARAM lParam) {
  return message == WM_NOTIFY && lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
}
bool isSetActive(UINT message, LPARAM lParam) { return notifyCode(message, lParam) == (UINT)PSN_SETACTIVE; }
// These two cases make the owner handlers work out again which setting a row shows; other messages
// work with the entry already chosen.
bool isShow(UINT message, LPARAM lParam) { return message == UI_MSG_UPDATE || isSetActive(message, lParam); }

// On failure `out` is left untouched, so callers set a default first or give up on false.
bool readNumber(const MsgInfo* msg, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (!msg || !msg->pDevmode || ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &v) != 0)
    return false;
  *out = cdmDmConvertDWORD(type, &v);
  return true;
}

// The value read is a pointer to the text. The result is a copy, so it stays usable after the
// setting itself is rewritten, as local_JobOwnerErrMsgWindow does.
std::u16string readText(const MsgInfo* msg, WORD id) {
  DWORD_PTR v = 0;
  if (!uiMsg_ReadValue(msg, id, &v) || !v) return {};
  return std::u16string(reinterpret_cast<LPCWSTR>(v));
}

// A dialog without UiData counts as having no capabilities.
DWORD capabilities(HWND dialog) {
  const UiData* ui = uiGetUiData(dialog);
  return ui ? ui->dwCaps[0] : 0;
}

// The excluded ids are entries a row can show without a stored text behind them. This must be
// checked before a setting's range is asked for or a value is written.
bool isRealSetting(WORD id) { return id != INIT_LOGIN_NAME && id != INIT_NOTHING && id != 0; }

// Ids the dialog does not contain are skipped, so one list can serve templates that lack some
// controls.
void enable(HWND dialog, std::initializer_list<INT> ids, bool on) {
  for (INT id : ids)
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

// Disabled and shown.
void dimShown(HWND dialog, std::initializer_list<INT> ids) {
  for (INT id : ids)
    if (HWND control = GetDlgItem(dialog, id)) {
      // Showing is needed as well as disabling, because applyRule may have hidden the name or
      // password controls just before.
      EnableWindow(control, FALSE);
      ShowWindow(control, SW_SHOW);
    }
}

// The current owner-name type of the dialog's type combo; false when the
// combo shows no value.
bool currentType(const MsgInfo* msg, const OwnerDialog& d, DWORD* type) {
  // Takes the value from the combo row's own data, not from the device mode. `type` is unchanged
  // when the answer is false.
  const ControlTbl* typeRow = uiSameIdTbl(msg->hWnd, msg->iDlgNo, d.typeCombo);
  DmData* dm = typeRow ? uiGetNowDmData(msg->hWnd, typeRow) : nullptr;
  if (!dm) return false;
  *type = cdmDmConvertDWORD(dm->wType, &dm->value);
  return true;
}

// Makes `id` the row's shown setting; false when the row has no such entry.
bool showSetting(HWND dialog, const ControlTbl* row, WORD id) {
  INT pos = 0;
  // The search fills `pos`, so it must come first; the position is not used when the search fails.
  return uiSerchDispInfoNum(row, id, &pos) && uiTabSetDspPos(dialog, row, pos);
}

// The visibility rule of the shown entry: decided by the type combo showing
// the type setting; an entry that names no deciding setting is hidden.
bool ruleShows(MsgInfo* msg, const ControlTbl* row, const OwnerDialog& d, WORD decideId, DWORD type,
               INT title) {
  // Only asks for the outcome and changes no control, unlike applyRule; the callers use it to
  // decide about permission afterwards.
  if (!decideId) return false;
  ShowWindowParam param{d.typeCombo, decideId, 1, type, title};
  INT shown = 0;
  return uiShowWindowStatus(msg, msg->hWnd, row, &param, &shown) && shown;
}

void applyRule(MsgInfo* msg, const ControlTbl* row, const OwnerDialog& d, WORD decideId, DWORD type,
               INT title) {
  ShowWindowParam param{d.typeCombo, decideId, 1, type, title};
  // No deciding setting, or a refusal by uiShowWindow, ends in hiding. Type 2, for instance, has
  // the deciding id 0 in the selection tables, so the edit and its title both disappear.
  if (!decideId || !uiShowWindow(msg, msg->hWnd, row, &param)) {
    for (INT id : {row->iResId, title})
      if (HWND control = GetDlgItem(msg->hWnd, id)) {
        // Hiding alone is not enough: a hidden control that is still enabled can be reached
        // through its mnemonic.
        EnableWindow(control, FALSE);
        ShowWindow(control, SW_HIDE);
      }
  }
}

// The name edit's limit for the setting it shows: the maximum of the
// setting's range (less 9 for types 4 and 6), else the edit's own.
LONG nameLimit(MsgInfo* msg, const ControlTbl* row, DWORD type) {
  // Depends on the entry the row shows now, so showSetting has to run before it. With a range
  // maximum of 32, types 4 and 6 get 23 and other types 32; a maximum of 5 would give -4 for type
  // 4 and is raised to 0. The login name and the empty entry have no range and get 32.
  LONG minimum = 0, maximum = 0;
  if (!isRealSetting(uiTab_GetNowFuncID(msg->hWnd, row)) || !uiGetMinMax(msg, row, &minimum, &maximum))
    return (LONG)kNameChars;
  if (type == 4 || type == 6) maximum -= kShortTypeReduction;
  return maximum > 0 ? maximum : 0;
}

// ---- Account-mode rules -------------------------------------------------------------------

void adminRules(MsgInfo* msg) {
  DWORD account = 0, mode = 0;
  // If either mode cannot be read, the controls stay as the handlers left them.
  if (!readNumber(msg, INIT_ACCOUNT_MODE, &account) || !readNumber(msg, INIT_ADMIN_MODE, &mode)) return;
  // This rule only takes away. It has no branch that enables the controls again, so that is left
  // to the handlers that run before it.
  if (account != 1 && mode == 1) dimShown(msg->hWnd, {1462, 1463, 1464, 1465, 1466, 1467});
}

// `partial`: the password edit's part only (its title, the name title and
// the password title).
void userRules(MsgInfo* msg, const OwnerDialog& d, bool partial) {
  // Does nothing when a mode cannot be read or the account mode is 0. Otherwise user mode 1 and
  // the other user modes enable opposite groups: the owner and authentication controls against the
  // check boxes 1515 to 1517.
  DWORD account = 0, mode = 0;
  if (!readNumber(msg, INIT_ACCOUNT_MODE, &account) || !readNumber(msg, INIT_USER_MODE, &mode) ||
      account == 0)
    return;
  HWND dialog = msg->hWnd;
  const bool userMode = mode == 1;
  if (partial) {
    // Leaves the name edit 1505 alone, since ownerName decides about it.
    enable(dialog, {1504, 1506, 1507}, !userMode);
    return;
  }
  if (userMode) {
    enable(dialog, {1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509, 1511, 1512, 1513, 1514}, false);
    enable(dialog, {1515, 1516, 1517}, true);
    return;
  }
  enable(dialog, {1515, 1516, 1517}, false);
  // The name edit 1505 is missing from this list because ownerName enables it only when it shows a
  // real setting. Enabling it here would open the edit for typing while it shows the login name.
  enable(dialog, {1502, 1503, 1504, 1506, 1507, 1508, 1509}, true);
  DWORD type = 0;
  // Type 0 shows the login name, which cannot be edited.
  if (currentType(msg, d, &type) && type == 0) enable(dialog, {1505}, false);
  DWORD printType = 0;
  if (readNumber(msg, kPrintType, &printType) && printType == kFaxPrintType) {
    enable(dialog, {1511, 1512, 1513, 1514}, false);
    return;
  }
  enable(dialog, {1511, kUserAuthEdit}, true);
  // Looks at the text in the control, not at the stored setting, so a name counts as soon as it is
  // typed. An empty user edit leaves the password and its title disabled.
  const bool authUser = GetWindowTextLengthW(GetDlgItem(dialog, kUserAuthEdit)) > 0;
  enable(dialog, {1513, 1514}, authUser);
}

// ---- Owner edits ------------------------------------------------------------------------------

INT ownerName(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
              const OwnerDialog& d) {
  // Refreshes in a fixed order: choose the setting, check its length, apply the visibility rule,
  // run the common handler, then correct text and enabled state. Messages that are no refresh skip
  // the choice and the corrections and only reach the common handler with a freshly built limit.
  UiData* ui = msg ? uiGetUiData(msg->hWnd) : nullptr;
  HWND dialog = msg ? msg->hWnd : nullptr;
  if (!dialog || !ui || !row) return 0;
  DWORD type = 0;
  // Without a type there is no way to tell which setting belongs in the edit, so it is hidden and
  // the message goes no further.
  if (!currentType(msg, d, &type)) {
    uiUpdateDisplayByConstAction(GetDlgItem(dialog, row->iResId), kHidden);
    return 0;
  }
  const bool show = isShow(message, lParam);
  // On activation the present type becomes the one to return to. On UI_MSG_UPDATE the earlier type
  // is kept until the name has passed the length check, so that Cancel in the message can still
  // restore it.
  if (isSetActive(message, lParam)) uiData_SetOwnerNameBeforeSelection(ui, (WORD)type);
  WORD shownId = uiTab_GetNowFuncID(dialog, row), decideId = 0;
  if (show) {
    (d.user ? local_GetShowWindowBll : local_GetShowWindow)(ui, d.names, 3, type, &shownId, &decideId);
    // Must precede nameLimit and the common handler, which both work on the entry the row shows.
    showSetting(dialog, row, shownId);
    if (isRealSetting(shownId)) {
      const LONG limit = nameLimit(msg, row, type);
      if (uiCom_GetStringLength(readText(msg, shownId).c_str()) > limit) {
        // Answer 3 means the name was cut and stored, so the refresh goes on. With 0 the type has
        // been set back and the display updated, and with 1 something failed; both end the
        // handling here.
        const INT answer = local_JobOwnerErrMsgWindow(msg, row, shownId, limit);
        if (answer != 3) return answer;
      }
    }
    // The type is accepted from here on and becomes the one a later Cancel returns to.
    uiData_SetOwnerNameBeforeSelection(ui, (WORD)type);
    applyRule(msg, row, d, decideId, type, d.nameTitle);
  }
  // The parameter lives for this message only, so that limits and rules of
  // one sheet never stay behind for another.
  EditInfo info{UI_EDIT_TEXT | UI_EDIT_STRCHECK, (DWORD)nameLimit(msg, row, type),
                const_cast<EditStr*>(&EditStrBllOwnerName), nullptr, kEditChecks};
  // Replaces the row's own parameter, which is null for these rows in the tables. It points to a
  // local and is valid for the call below only.
  EditInfo* table[] = {&info};
  if (show && isRealSetting(shownId))
    SendDlgItemMessageW(dialog, row->iResId, EM_LIMITTEXT, info.dwMaxChars, 0);
  // What follows comes after the common handler, so that its text and enabled state are not the
  // last to be set.
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, table);
  if (!show) return result;
  HWND edit = GetDlgItem(dialog, row->iResId);
  // The login name is not a stored setting, so its text is made here. The buffer takes 40
  // characters and a terminator, while the limit is 32, the value nameLimit gives for entries
  // without a range.
  if (shownId == INIT_LOGIN_NAME) {
    WCHAR name[kLoginNameChars + 1] = {};
    if (local_DspMakeJOAUOwnerName(name, (INT)kLoginNameChars + 1, (INT)info.dwMaxChars))
      SetWindowTextW(edit, name);
  }
  // Nothing can be entered for the login name, nor where no setting is shown.
  EnableWindow(edit, isRealSetting(shownId) ? TRUE : FALSE);
  // Brings back an edit that applyRule has hidden. With no setting to show it therefore stands
  // visible but disabled, while its title stays hidden.
  ShowWindow(edit, SW_SHOW);
  // Without permission the user may edit only INIT_OWNER_NAME_USER. With type 0 the entry is the
  // login name, so the edit and its title are disabled.
  if (d.user && !msg->dwPermission && ruleShows(msg, row, d, decideId, type, d.nameTitle) &&
      shownId != INIT_OWNER_NAME_USER)
    enable(dialog, {row->iResId, d.nameTitle}, false);
  // The account-mode rules come last because they override the enabled states set above.
  if (d.user)
    userRules(msg, d, false);
  else
    adminRules(msg);
  return result;
}

// Follows the pattern of ownerName with two differences: there is no length question, and a
// missing type does not end the handling. In that case the row keeps its present entry and the
// deciding id stays 0, so ruleShows answers false.
INT ownerPassword(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  const OwnerDialog& d) {
  UiData* ui = msg ? uiGetUiData(msg->hWnd) : nullptr;
  HWND dialog = msg ? msg->hWnd : nullptr;
  if (!dialog || !ui || !row) return 0;
  const bool show = isShow(message, lParam);
  DWORD type = 0;
  WORD shownId = uiTab_GetNowFuncID(dialog, row), decideId = 0;
  const bool haveType = currentType(msg, d, &type);
  if (show && haveType) {
    (d.user ? local_GetShowWindowBll : local_GetShowWindow)(ui, d.passwords, 3, type, &shownId, &decideId);
    // The administrator's row holds its own plain password only.
    if (shownId == INIT_PASSWORD_USER || shownId == INIT_PASSWORD) {
      // Both plain ids lead to the dialog's own. The administrator's table gives
      // INIT_PASSWORD_USER for type 0, which is not among that row's entries, so showSetting would
      // fail without this step. With the encoded-password capability the result is
      // INIT_PASSWORD_ENCODED there and INIT_PASSWORD_ENCODED_USER in the user's dialog.
      shownId = d.plainPassword;
      if (capabilities(dialog) & UI_CAP1_ENCODED_OWNER_PASSWORD) shownId = d.encodedPassword;
    }
    showSetting(dialog, row, shownId);
    applyRule(msg, row, d, decideId, type, d.passwordTitle);
  }
  // The encoded setting is stored through the password encoder; the flag is
  // decided anew for every message from what this dialog shows.
  const bool encoded = uiTab_GetNowFuncID(dialog, row) == d.encodedPassword;
  // An empty password is accepted, as ownerType empties it whenever the type changes. The limit is
  // a fixed 12 characters and does not come from the setting's range.
  EditInfo info{UI_EDIT_TEXT | UI_EDIT_EMPTYOK | (encoded ? (DWORD)UI_EDIT_PASSWORD : 0), kPasswordChars,
                const_cast<EditStr*>(&EditStrBllJobOwnerPassword), nullptr, kEditChecks};
  EditInfo* table[] = {&info};
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, table);
  if (!show) return result;
  // Without permission only the user's own password, plain or encoded, stays open; the
  // administrator's password and its title are disabled.
  if (!msg->dwPermission && ruleShows(msg, row, d, decideId, type, d.passwordTitle) &&
      shownId != INIT_PASSWORD_USER && shownId != INIT_PASSWORD_ENCODED_USER)
    enable(dialog, {row->iResId, d.passwordTitle}, false);
  // The partial form is enough here, as this handler concerns the password edit and the titles;
  // the full rules run from ownerName and again from accountDialog.
  if (d.user)
    userRules(msg, d, true);
  else
    adminRules(msg);
  return result;
}

INT ownerType(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
              const OwnerDialog& d) {
  if (!msg || !row) return 0;
  // A new type starts without a password. The setting is emptied first, so
  // that the edit finds nothing to store and the combo keeps the line being
  // chosen.
  if (message == WM_COMMAND && LOWORD(wParam) == (WORD)d.typeCombo && HIWORD(wParam) == CBN_SELCHANGE) {
    const ControlTbl* passwordRow = uiSameIdTbl(msg->hWnd, msg->iDlgNo, d.passwordEdit);
    // The row may show the empty entry at this moment, so the id is tested before writing. After a
    // successful write the row's data is renewed, otherwise it would still hold the old password.
    DmData* dm = passwordRow ? uiGetNowDmData(msg->hWnd, passwordRow) : nullptr;
    LPCWSTR empty = u"";
    if (dm && isRealSetting(dm->wDdmId) &&
        cdm_SetValue(dm->wDdmId, msg->pDevmode, msg->pPrinterData, -1, DDMT_STRING, &empty) == 1)
      uiTabDmDataRenewalData(msg, dm);
    // Cleared even when no setting was written, so the old text does not remain visible under the
    // new type.
    SetDlgItemTextW(msg->hWnd, d.passwordEdit, u"");
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, row->lpParam);
}

INT showWindowFrom(const UiData* uiData, const OwnerSelectInfo* table, INT count, DWORD type, WORD* showId,
                   WORD* decideId) {
  // Answers 0 only when an output pointer is null. An unknown type still answers 1, with
  // INIT_NOTHING and the deciding id 0, which the callers treat as nothing to show.
  if (!showId || !decideId) return 0;
  *showId = INIT_NOTHING;
  *decideId = 0;
  // Type 0 needs the login-owner capability; missing UiData counts as not having it, and the table
  // is then not consulted.
  if (type == 0 && !(uiData && (uiData->dwCaps[0] & UI_CAP1_LOGIN_OWNER))) return 1;
  // The first entry of the type wins. With the user's name table, type 5 gives
  // INIT_OWNER_NAME_USER, while type 4 has no entry and keeps the defaults.
  for (INT i = 0; table && i < count; ++i)
    if (table[i].wType == type) {
      *showId = table[i].wShowId;
      *decideId = table[i].wDecideId;
      break;
    }
  return 1;
}

}  // namespace

// ---- Selection tables --------------------------------------------------------------------------

const OwnerSelectInfo SelectInfoJobOwnerName[3] = {
    {0, INIT_LOGIN_NAME, INIT_OWNER_TYPE}, {1, INIT_OWNER_NAME, INIT_OWNER_TYPE}, {2, INIT_NOTHING, 0}};
// Type 0 names the user's password id even in this administrator's table; ownerPassword replaces
// it with the administrator's own.
const OwnerSelectInfo SelectInfoJobOwnerPassword[3] = {
    {0, INIT_PASSWORD_USER, INIT_OWNER_TYPE}, {1, INIT_PASSWORD, INIT_OWNER_TYPE}, {2, INIT_NOTHING, 0}};
// The user's dialog has its own name under type 5, where the administrator's uses type 1.
const OwnerSelectInfo SelectInfoJobOwnerNameBll[3] = {{0, INIT_LOGIN_NAME, INIT_OWNER_TYPE_USER},
                                                      {5, INIT_OWNER_NAME_USER, INIT_OWNER_TYPE_USER},
                                                      {2, INIT_NOTHING, 0}};
// Types 0 and 5 share one password setting; the encoded variant is not listed because
// ownerPassword substitutes it.
const OwnerSelectInfo SelectInfoJobOwnerPasswordBll[3] = {{0, INIT_PASSWORD_USER, INIT_OWNER_TYPE_USER},
                                                          {5, INIT_PASSWORD_USER, INIT_OWNER_TYPE_USER},
                                                          {2, INIT_NOTHING, 0}};
// These counts apply when a caller passes no table, and must follow the length of the default name
// tables.
const INT nSelectInfoNum = 3;
const INT nSelectInfoNumBll = 3;

// Serves two purposes: checking what is typed into the name edits, and testing the login name
// before it is displayed.
const EditStr EditStrBllOwnerName{kPrintable1b, kNo2b, nullptr, nullptr, IDS_EDIT_LENGTH, 0};
const EditStr EditStrBllJobOwnerPassword{kVisible1b, kNo2b, nullptr, nullptr, IDS_EDIT_CHARACTERS, 0};

// Without a table the default one is used with its own count, and the caller's count is ignored so
// that it cannot run past the end.
INT local_GetShowWindow(const UiData* uiData, const OwnerSelectInfo* table, INT count, DWORD type,
                        WORD* showId, WORD* decideId) {
  return showWindowFrom(uiData, table ? table : SelectInfoJobOwnerName, table ? count : nSelectInfoNum, type,
                        showId, decideId);
}

// Differs from local_GetShowWindow only in the default table; with a table given, both answer the
// same.
INT local_GetShowWindowBll(const UiData* uiData, const OwnerSelectInfo* table, INT count, DWORD type,
                           WORD* showId, WORD* decideId) {
  return showWindowFrom(uiData, table ? table : SelectInfoJobOwnerNameBll, table ? count : nSelectInfoNumBll,
                        type, showId, decideId);
}

// `chars` is the room in `out` including the terminator, while `limit` is the length the name is
// cut to. Answers 0, leaving `out` alone, only for a null buffer or no room.
INT local_DspMakeJOAUOwnerName(LPWSTR out, INT chars, INT limit) {
  if (!out || chars <= 0) return 0;
  WCHAR name[kLoginNameChars + 1] = {};
  DWORD size = kLoginNameChars + 1;
  std::u16string text = qmLib_GetUserName(name, &size) ? std::u16string(name) : std::u16string();
  const EditStr& rules = EditStrBllOwnerName;
  // A name that cannot be read, is empty or breaks the edit's character rules is replaced as a
  // whole, so the edit does not show text its own check would refuse.
  if (text.empty() || !uiIsStr(text.c_str(), rules.pRange1, rules.pRange2, rules.pInhibit1, rules.pInhibit2,
                               UI_EDIT_STRCHECK, 0))
    text = u"UnknownUser";
  // uiCom_CutString shortens the text in place, which needs a writable, terminated copy.
  std::vector<WCHAR> cut(text.begin(), text.end());
  cut.push_back(0);
  uiCom_CutString(limit, cut.data());
  std::u16string result(cut.data());
  // Second bound, for the buffer itself: with room for 41 characters at most 40 are kept, and the
  // copy below adds the terminator.
  if ((INT)result.size() >= chars) result.resize((size_t)chars - 1);
  std::char_traits<char16_t>::copy(out, result.c_str(), result.size() + 1);
  return 1;
}

// Tells the caller how to go on: 3 when the shortened name is stored, 0 when the user cancelled
// and the former type is back, 1 when a step failed or the box closed in another way.
INT local_JobOwnerErrMsgWindow(MsgInfo* msg, const ControlTbl* row, WORD nameId, INT limit) {
  if (!msg || !row) return 1;
  HWND dialog = msg->hWnd;
  const OwnerDialog& d = msg->iDlgNo == kUserDlgNo ? kUser : kAdmin;
  WCHAR typeText[257] = {};
  GetDlgItemTextW(dialog, d.typeCombo, typeText, 257);
  LPWSTR text = nullptr;
  // The message names the chosen type as the combo displays it. The text is allocated by uiMakeMsg
  // and has to be released with GlobalFree, which happens before the answer is examined so that
  // each path below is covered.
  if (!uiMakeMsg(nullptr, &text, 0, IDS_INIT_NAME_TOO_LONG, typeText)) return 1;
  const INT answer =
      uiMsgWindow(dialog, (INT)kCaption, nullptr, MB_OKCANCEL | MB_ICONINFORMATION, UIMSG_USE_TEXT, text);
  GlobalFree(text);
  if (answer == IDOK) {
    std::u16string name = readText(msg, nameId);
    std::vector<WCHAR> cut(name.begin(), name.end());
    cut.push_back(0);
    // A failed cut leaves the stored name as it was.
    if (!uiCom_CutString(limit, cut.data())) return 1;
    LPCWSTR shortened = cut.data();
    if (cdm_SetValue(nameId, msg->pDevmode, msg->pPrinterData, -1, DDMT_STRING, &shortened) != 1) return 1;
    INT pos = 0;
    // The setting has changed behind the row's back, so the data of the entry showing it is
    // renewed; otherwise the edit would still offer the long name.
    if (uiSerchDispInfoNum(row, nameId, &pos)) uiTabDmDataRenewalData(msg, uiGetPosDmData(msg, row, pos));
    return 3;
  }
  if (answer != IDCANCEL) return 1;
  UiData* ui = uiGetUiData(dialog);
  // This is the type from the last accepted refresh, since ownerName does not store the new one
  // until the length check has passed.
  const WORD before = uiData_GetOwnerNameBeforeSelection(ui);
  if (!uiMsg_WriteValue(msg, d.typeId, before)) return 1;
  // A list of changed ids ending in 0. GPTR zeroes the memory, so the second WORD is already the
  // end mark.
  auto* changed = static_cast<WORD*>(GlobalAlloc(GPTR, 2 * sizeof(WORD)));
  if (changed) changed[0] = d.typeId;
  uiUpdateDisplay(msg, changed);
  if (changed) GlobalFree(changed);
  // Set again after the update, which may have run handlers that store a type of their own.
  uiData_SetOwnerNameBeforeSelection(ui, before);
  return 0;
}

// ---- Dialog procedures --------------------------------------------------------------------------

namespace {

// The engine's dispatch, then the account-mode rules once more: later rows'
// handlers and the control titles follow the constraint state after the
// owner edits applied the rules, and the rules have the last word.
INT_PTR accountDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  // Messages the engine has no handler for are answered with 0, the dialog procedure's sign for
  // not processed.
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, UI_WND_CHILDDLG, &handler, &slot)) return 0;
  const INT_PTR result = uiMsg_CallMsgFnc(window, message, wParam, lParam, dlgNo, UI_WND_CHILDDLG, handler);
  // Limited to the messages that can change settings or enabled states. The engine's result is
  // passed on unchanged.
  if (message == WM_INITDIALOG || message == WM_COMMAND || isSetActive(message, lParam))
    local_AccountModeRules(window, dlgNo);
  return result;
}

}  // namespace

// Windows calls a dialog procedure without a dialog number, so each dialog needs its own entry
// point to supply one.
INT_PTR CALLBACK uiDlgAccountMode(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return accountDialog(w, m, wp, lp, kAdminDlgNo);
}
INT_PTR CALLBACK uiDlgAccountModeUser(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return accountDialog(w, m, wp, lp, kUserDlgNo);
}

// Can be called outside a row handler, as it builds its own MsgInfo. It answers 0 when the sheet
// has no control table data, the number is neither account dialog, or the MsgInfo cannot be set
// up.
INT local_AccountModeRules(HWND dialog, INT dlgNo) {
  if (!uiTabGetUiLParamTblPtr(dialog) || (dlgNo != kAdminDlgNo && dlgNo != kUserDlgNo)) return 0;
  MsgInfo msg{};
  if (!uiInitMsgInfo(&msg, dialog, nullptr, dlgNo, UI_MSG_UPDATE, UI_WND_CHILDDLG)) return 0;
  if (dlgNo == kUserDlgNo)
    userRules(&msg, kUser, false);
  else
    adminRules(&msg);
  return 1;
}

// ---- Handlers ------------------------------------------------------------------------------------

INT uiAccountModeButton(MsgInfo* msg, UINT message, WPARAM, LPARAM, const ControlTbl*, LPVOID) {
  // Belongs to a table row without a control, and shows exactly one of the two account buttons.
  // Account mode 0 gives the administrator's button, any other mode the user's; if the mode cannot
  // be read, both stay as they are.
  if (!msg || (message != WM_INITDIALOG && message != UI_MSG_UPDATE)) return 0;
  if (msg->iDlgNo != kInitDlgNo) return 1;
  DWORD mode = 0;
  if (!readNumber(msg, INIT_ACCOUNT_MODE, &mode)) return 1;
  HWND user = GetDlgItem(msg->hWnd, INIT_USER_BUTTON), admin = GetDlgItem(msg->hWnd, INIT_ADMIN_BUTTON);
  uiUpdateDisplayByConstAction(user, mode ? 0 : kHidden);
  uiUpdateDisplayByConstAction(admin, mode ? kHidden : 0);
  return 1;
}

INT uiIntDefaultButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                       LPVOID param) {
  if (!msg || !row) return 0;
  // With permission, and for messages other than the click, the button behaves like an ordinary
  // default button.
  if (msg->dwPermission || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
    return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  // A user without permission may only take back the owner entries of
  // their own.
  static const WORD kOwn[] = {INIT_OWNER_NAME_USER, INIT_PASSWORD_USER, INIT_PASSWORD_ENCODED_USER};
  // Room for three ids and the closing 0, which the zeroed allocation provides.
  auto* changed = static_cast<WORD*>(GlobalAlloc(GPTR, (std::size(kOwn) + 1) * sizeof(WORD)));
  if (!changed) return 0;
  INT n = 0;
  // Only ids that were really reset are entered, without gaps, because a 0 in the middle would end
  // the list early.
  for (WORD id : kOwn)
    if (cdmSetDefaultData(msg->hCddd, msg->pDevmode, id, msg->pPrinterData) >= 0) changed[n++] = id;
  uiSetUpDateMsgInfo(msg, 1, changed, row);
  SetFocus(GetDlgItem(msg->hWnd, row->iResId));
  return 0;
}

// This and the five handlers after it only bind a table row to its dialog. Behaviour common to
// both dialogs belongs in ownerType, ownerName or ownerPassword.
INT uiInitSpecifyJobOwnerNameProc(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlTbl* row, LPVOID) {
  return ownerType(msg, message, wParam, lParam, row, kAdmin);
}
INT uiBllSpecifyJobOwnerNameProc(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlTbl* row, LPVOID) {
  return ownerType(msg, message, wParam, lParam, row, kUser);
}
INT uiInitConstDetailSetForEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlTbl* row, LPVOID) {
  return ownerName(msg, message, wParam, lParam, row, kAdmin);
}
INT uiBllConstDetailSetForEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlTbl* row, LPVOID) {
  return ownerName(msg, message, wParam, lParam, row, kUser);
}
INT uiInitJobOwnerPasswordProc(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlTbl* row, LPVOID) {
  return ownerPassword(msg, message, wParam, lParam, row, kAdmin);
}
INT uiBllJobOwnerPasswordProc(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                              LPVOID) {
  return ownerPassword(msg, message, wParam, lParam, row, kUser);
}

// ---- Tables ------------------------------------------------------------------------------------

namespace {

#define DSP(name, ...) const DspInfo name[] = {__VA_ARGS__};
// Each array lists the settings its row can show, and showSetting finds only ids listed here. An
// id added to a selection table must therefore be added to the matching name or password array
// too.
DSP(kDspAccountMode, {INIT_ACCOUNT_MODE, 3})
DSP(kDspHeaderLimit, {0x1412, 3})
DSP(kDspFewColour, {0x1421, 3})
DSP(kDspAdminMode, {INIT_ADMIN_MODE, 3})
DSP(kDspAdminType, {INIT_OWNER_TYPE, 3})
DSP(kDspAdminName, {INIT_LOGIN_NAME, 3}, {INIT_OWNER_NAME, 3}, {INIT_NOTHING, 3})
DSP(kDspAdminPassword, {INIT_PASSWORD, 3}, {INIT_PASSWORD_ENCODED, 3}, {INIT_NOTHING, 3})
DSP(kDspAdminAccount, {0x142E, 3})
DSP(kDspAdminAuthUser, {0x143B, 3})
DSP(kDspAdminAuthPassword, {0x143D, 3})
DSP(kDspAdminSave, {0x1430, 3})
DSP(kDspAdminShowUser, {0x1432, 3})
DSP(kDspAdminShowAccount, {0x1434, 3})
DSP(kDspUserMode, {INIT_USER_MODE, 3})
DSP(kDspUserType, {INIT_OWNER_TYPE_USER, 3})
DSP(kDspUserName, {INIT_LOGIN_NAME, 3}, {INIT_OWNER_NAME_USER, 3}, {INIT_NOTHING, 3})
DSP(kDspUserPassword, {INIT_PASSWORD_USER, 3}, {INIT_PASSWORD_ENCODED_USER, 3}, {INIT_NOTHING, 3})
DSP(kDspUserAccount, {0x142F, 3})
DSP(kDspUserAuthUser, {0x143C, 3})
DSP(kDspUserAuthPassword, {0x143E, 3})
DSP(kDspUserSave, {0x1431, 3})
DSP(kDspUserShowUser, {0x1433, 3})
DSP(kDspUserShowAccount, {0x1435, 3})
#undef DSP

const WORD kKeepEnabled = UI_SUBID_KEEP_ENABLED;
// The user's dialog stays usable without permission; its owner handlers and
// the account-mode rules decide what is disabled.
const WORD kByHandler = UI_SUBID_BY_HANDLER;

// The number given here must equal the one uiDlgAccountMode passes to accountDialog; the same
// holds for kUserBox.
const DialogBox kAdminBox{527, uiDlgAccountMode, kAdminDlgNo, UI_ID_NONE, 0};
const DialogBox kUserBox{530, uiDlgAccountModeUser, kUserDlgNo, UI_ID_NONE, 0};
const DialogBox kFontSubstBox{513, uiDlgFontSubst, 23, UI_ID_NONE, 0};
const DialogBox kUserPaperBox{514, uiDlgUserDefine, 24, UI_ID_NONE, 0};
const BtnMakeDisp kAdminDisp{&kAdminBox, 0, 0, 0}, kUserDisp{&kUserBox, 0, 0, 0},
    kFontSubstDisp{&kFontSubstBox, 0, 0, 0}, kUserPaperDisp{&kUserPaperBox, 0, 0, 0};
// Each button leads to its dialog through a chain of pointers, from ButtonParam to BtnMakeDisp to
// DialogBox, so all three have to be static objects.
const ButtonParam kAdminButton{UI_BTN_DIALOG, &kAdminDisp, 0, 0},
    kUserButton{UI_BTN_DIALOG, &kUserDisp, 0, 0}, kFontSubstButton{UI_BTN_DIALOG, &kFontSubstDisp, 0, 0},
    kUserPaperButton{UI_BTN_DIALOG, &kUserPaperDisp, 0, 0};

// Both radio rows of a dialog name the same setting and the same group table, which ties the two
// buttons together.
const INT kAdminRadioIds[] = {1460, 1461};
const RadioTbl kAdminRadios{2, kAdminRadioIds};
const INT kUserRadioIds[] = {1500, 1501};
const RadioTbl kUserRadios{2, kUserRadioIds};

// The account and authentication edits: their rules never change.
EditStr gAccountRules{nullptr, nullptr, nullptr, nullptr, IDS_EDIT_LENGTH, 0};
// Sets digits as the permitted characters, unlike the account rules, which name no ranges.
EditStr gAuthPasswordRules{kDigits1b, kNo2b, nullptr, nullptr, IDS_EDIT_DIGITS, 0};
EditInfo gAccountEdit{UI_EDIT_TEXT | UI_EDIT_STRCHECK | UI_EDIT_EMPTYOK, 32, &gAccountRules, nullptr,
                      kEditChecks};
EditInfo gAuthUserEdit{UI_EDIT_TEXT | UI_EDIT_STRCHECK | UI_EDIT_EMPTYOK, 24, &gAccountRules, nullptr,
                       kEditChecks};
// Carries the password flag permanently, whereas ownerPassword sets it only while the encoded
// setting is shown.
EditInfo gAuthPasswordEdit{UI_EDIT_PASSWORD | UI_EDIT_EMPTYOK | UI_EDIT_TEXT, 12, &gAuthPasswordRules,
                           nullptr, kEditChecks};
// The administrator's and the user's tables share these parameters, so a changed limit takes
// effect in both dialogs.
EditInfo* gAccountTbl[] = {&gAccountEdit};
EditInfo* gAuthUserTbl[] = {&gAuthUserEdit};
EditInfo* gAuthPasswordTbl[] = {&gAuthPasswordEdit};

#define ROW UI_CTLROW
constexpr INT N = UI_ID_NONE;
constexpr const DspInfo* kNoDsp = nullptr;

}  // namespace

// The row with UI_ID_NONE has no control of its own; it exists to run uiAccountModeButton. The
// default button has a custom handler here because a user without permission may reset only part
// of the settings.
const ControlTbl UiIdTblInit[UI_INIT_ROWS] = {
    ROW(1349, kDspAccountMode, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1350, N, nullptr),
    ROW(INIT_ADMIN_BUTTON, kNoDsp, UI_CTL_BUTTON, nullptr, &kAdminButton, N, N, &kKeepEnabled),
    ROW(INIT_USER_BUTTON, kNoDsp, UI_CTL_BUTTON, nullptr, &kUserButton, N, N, &kKeepEnabled),
    ROW(UI_ID_NONE, kNoDsp, 0, uiAccountModeButton, nullptr, N, N, nullptr),
    ROW(1064, kNoDsp, UI_CTL_BUTTON, nullptr, &kFontSubstButton, N, N, &kKeepEnabled),
    ROW(1065, kNoDsp, UI_CTL_BUTTON, nullptr, &kUserPaperButton, N, N, &kKeepEnabled),
    ROW(INIT_DEFAULT_BUTTON, kNoDsp, UI_CTL_BUTTON, uiIntDefaultButton, &UiBtnParamDefault, N, N,
        &kKeepEnabled),
    ROW(1063, kDspHeaderLimit, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1301, 9063, nullptr),
    ROW(3470, kDspFewColour, UI_CTL_CHECKBOX, nullptr, nullptr, 3470, 9064, nullptr),
};

// The name and password rows carry no parameter because their handlers build one for each message;
// a value entered here would be ignored. The type combo's row must stay in the table, as
// currentType looks it up to serve both edits.
const ControlTbl UiIdTblAccountMode[UI_ACCOUNT_ROWS] = {
    ROW(1460, kDspAdminMode, UI_CTL_RADIO, nullptr, &kAdminRadios, N, N, nullptr),
    ROW(1461, kDspAdminMode, UI_CTL_RADIO, nullptr, &kAdminRadios, N, N, nullptr),
    ROW(kAdminTypeCombo, kDspAdminType, UI_CTL_COMBOBOX, uiInitSpecifyJobOwnerNameProc, &LbCbNormal, 1462,
        9060, nullptr),
    ROW(kAdminNameEdit, kDspAdminName, UI_CTL_EDIT, uiInitConstDetailSetForEdit, nullptr, 1464, 9061,
        nullptr),
    ROW(kAdminPasswordEdit, kDspAdminPassword, UI_CTL_EDIT, uiInitJobOwnerPasswordProc, nullptr, 1466, 9301,
        nullptr),
    ROW(1469, kDspAdminAccount, UI_CTL_EDIT, nullptr, gAccountTbl, 1468, 9302, nullptr),
    ROW(1492, kDspAdminAuthUser, UI_CTL_EDIT, nullptr, gAuthUserTbl, 1491, 9303, nullptr),
    ROW(1494, kDspAdminAuthPassword, UI_CTL_EDIT, nullptr, gAuthPasswordTbl, 1493, 9304, nullptr),
    ROW(1495, kDspAdminSave, UI_CTL_CHECKBOX, nullptr, nullptr, 1495, N, nullptr),
    ROW(1496, kDspAdminShowUser, UI_CTL_CHECKBOX, nullptr, nullptr, 1496, N, nullptr),
    ROW(1497, kDspAdminShowAccount, UI_CTL_CHECKBOX, nullptr, nullptr, 1497, N, nullptr),
    ROW(UI_ID_NONE, kNoDsp, 0, nullptr, nullptr, N, N, nullptr),
};

// Mirrors the administrator's table with the user's settings, and each row that has a control is
// marked kByHandler. The default button uses the common behaviour directly, without
// uiIntDefaultButton.
const ControlTbl UiIdTblAccountModeUser[UI_ACCOUNT_USER_ROWS] = {
    ROW(1500, kDspUserMode, UI_CTL_RADIO, nullptr, &kUserRadios, N, N, &kByHandler),
    ROW(1501, kDspUserMode, UI_CTL_RADIO, nullptr, &kUserRadios, N, N, &kByHandler),
    ROW(kUserTypeCombo, kDspUserType, UI_CTL_COMBOBOX, uiBllSpecifyJobOwnerNameProc, &LbCbNormal, 1502, 9060,
        &kByHandler),
    ROW(kUserNameEdit, kDspUserName, UI_CTL_EDIT, uiBllConstDetailSetForEdit, nullptr, 1504, 9061,
        &kByHandler),
    ROW(kUserPasswordEdit, kDspUserPassword, UI_CTL_EDIT, uiBllJobOwnerPasswordProc, nullptr, 1506, 9301,
        &kByHandler),
    ROW(1509, kDspUserAccount, UI_CTL_EDIT, nullptr, gAccountTbl, 1508, 9302, &kByHandler),
    ROW(kUserAuthEdit, kDspUserAuthUser, UI_CTL_EDIT, nullptr, gAuthUserTbl, 1511, 9303, &kByHandler),
    ROW(1514, kDspUserAuthPassword, UI_CTL_EDIT, nullptr, gAuthPasswordTbl, 1513, 9304, &kByHandler),
    ROW(1515, kDspUserSave, UI_CTL_CHECKBOX, nullptr, nullptr, 1515, N, &kByHandler),
    ROW(1516, kDspUserShowUser, UI_CTL_CHECKBOX, nullptr, nullptr, 1516, N, &kByHandler),
    ROW(1517, kDspUserShowAccount, UI_CTL_CHECKBOX, nullptr, nullptr, 1517, N, &kByHandler),
    ROW(INIT_DEFAULT_BUTTON, kNoDsp, UI_CTL_BUTTON, nullptr, &UiBtnParamDefault, N, N, &kByHandler),
    ROW(UI_ID_NONE, kNoDsp, 0, nullptr, nullptr, N, N, nullptr),
};
#undef ROW
