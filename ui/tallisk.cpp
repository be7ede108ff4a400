/*
 * Asks the user for accounting or authentication codes before a print job and passes them to the
 * graphics DLL. TalliskSetting decides from the printer data whether to ask, and TalliskDlgProc
 * runs the dialog. Codes go from printer data to a TalData record to the edits, and on OK back the
 * same way, then into a hand-over file named in the DEVMODE. The printer data is the shared state:
 * its flags choose which of two twin edits is in use, and its page setting drives showBillTab,
 * showAuthTab and fireAuthPassFieldChange, so it must be stored before they run.
 */
#include "tallisk.h"

#include <cstring>
#include <string>

#include "core/escrec.h"
#include "plat/commdlg.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "startup/startup.h"
#include "ui_data.h"
#include "ui_text.h"
#include "userstore/userstore.h"
#include "util/codepage.h"
#include "util/wbn.h"

namespace {

constexpr WORD kAccountKind = 5163, kOfferCodes0 = 5168, kOfferCodes1 = 5169, kClearUser0 = 5170,
               kClearUser1 = 5171, kClearAccount0 = 5172, kClearAccount1 = 5173, kUserId = 5174,
               kPassword = 5175, kAccountId = 5176, kAuthPage = 5183, kAuthUserId = 5184,
               kAuthPassword = 5185, kModelId = 5137, kJobMode = 334;

// A setting that cannot be read counts as 0, so callers cannot tell it from a stored 0. For
// numeric settings only, as the value is cut to 32 bits.
DWORD pdValue(LPVOID devmode, LPVOID printerData, WORD id) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &value) != 0) return 0;
  return (DWORD)value;
}

// A text setting copied into `out` of `chars` characters (empty when it
// cannot be read).
void pdText(LPVOID printerData, WORD id, LPWSTR out, size_t chars) {
  out[0] = 0;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(id, nullptr, printerData, &type, &size, &value) != 0 || type != DDMT_STRING || !value)
    return;
  lstrcpynW(out, reinterpret_cast<LPCWSTR>(value), (int)chars);
}

// The setter takes the address of a pointer to the text, not the text itself, and a size in bytes
// with the terminator: "ab" gives 6.
void pdSetText(LPVOID printerData, WORD id, LPCWSTR text) {
  const WCHAR* p = text;
  ddm_SetValue(id, nullptr, printerData, DDMT_STRING, (DWORD)((lstrlenW(text) + 1) * sizeof(WCHAR)), &p);
}

// The setting is read first only to learn its type, because the setter gets a bare pointer and the
// object behind it must have the setting's width: a byte for type 8, a word for types 1 to 3, a
// double word otherwise. A setting that cannot be read is left unwritten.
void pdSetByte(LPVOID printerData, WORD id, BYTE v) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR old = 0;
  if (ddm_GetValue(id, nullptr, printerData, &type, &size, &old) != 0) return;
  BYTE b = v;
  WORD w = v;
  DWORD d = v;
  const void* p = type == 8 ? (const void*)&b : (type >= 1 && type <= 3) ? (const void*)&w : (const void*)&d;
  CoreDDM_SetValue(nullptr, printerData, id, type, p);
}

// The flags are inverted: a flag of 0 answers 1. Only the flag belonging to the account kind
// counts, so kind 1 with flag0 = 0 and flag1 = 1 gives 0, and a kind other than 0 or 1 gives 0
// whatever the flags hold.
INT kindFlag(LPVOID printerData, WORD flag0, WORD flag1) {
  DWORD kind = pdValue(nullptr, printerData, kAccountKind);
  return (kind == 0 && pdValue(nullptr, printerData, flag0) == 0) ||
                 (kind == 1 && pdValue(nullptr, printerData, flag1) == 0)
             ? 1
             : 0;
}

void show(HWND dialog, int id, bool visible) {
  ShowWindow(GetDlgItem(dialog, id), visible ? SW_SHOW : SW_HIDE);
}
void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// Accepts the ASCII characters 32 to 126. An empty text passes, so callers check the length
// themselves.
bool printable(LPCWSTR t) {
  for (; *t; ++t)
    if (*t < 32 || *t > 126) return false;
  return true;
}
// An empty text is not "space only"; whether a field may be empty is left to each checker's length
// test.
bool spaceOnly(LPCWSTR t) {
  if (!*t) return false;
  for (; *t; ++t)
    if (*t != u' ') return false;
  return true;
}
bool within(size_t v, size_t lo, size_t hi) { return v >= lo && v <= hi; }

using Checker = INT (*)(LPCWSTR, INT);
// Ties an edit to its checker. The concealed and clear twins of an ID have a row each, so a check
// works whichever of them is in use.
struct CheckRow {
  INT control;
  Checker check;
};
const CheckRow vt[] = {
    {IDC_TAL_USER, isJobOwnerName},
    {IDC_TAL_PASS, isJobOwnerPassword},
    {IDC_TAL_ACCOUNT_HIDDEN, isAccountId},
    {IDC_TAL_ACCOUNT, isAccountId},
    {IDC_TAL_AUTH_USER_HIDDEN, isAuthenticId},
    {IDC_TAL_AUTH_USER, isAuthenticId},
    {IDC_TAL_AUTH_PASS, isAuthenticPassword},
};
// What the warning for an edit says: the message, the string naming the field, and the range
// quoted. The numbers serve the message only; the checkers and setTalliskInputLimits hold their
// own, so a changed limit has to be changed in all three places.
struct WarnRow {
  INT control;
  UINT message, field;
  INT minimum, maximum;
};
const WarnRow wt[] = {
    {IDC_TAL_USER, 425, 433, 1, 32},
    {IDC_TAL_PASS, 445, 457, 4, 12},
    {IDC_TAL_ACCOUNT_HIDDEN, 425, 9290, 1, 32},
    {IDC_TAL_ACCOUNT, 425, 9290, 1, 32},
    {IDC_TAL_AUTH_USER_HIDDEN, 425, 9291, 1, 24},
    {IDC_TAL_AUTH_USER, 425, 9291, 1, 24},
    {IDC_TAL_AUTH_PASS, 743, 457, 1, 12},
};
const INT fields[] = {
    IDC_TAL_USER,      IDC_TAL_PASS,     IDC_TAL_ACCOUNT_HIDDEN, IDC_TAL_ACCOUNT, IDC_TAL_AUTH_USER_HIDDEN,
    IDC_TAL_AUTH_USER, IDC_TAL_AUTH_PASS};
// Must equal the number of entries in the list above, since isTalliskEditorId loops by it.
constexpr INT fieldsCount = 7;

// A control's text, up to the longest field.
std::u16string editText(HWND dialog, int id) {
  WCHAR buf[66] = {};
  GetDlgItemTextW(dialog, id, buf, 66);
  return buf;
}

// The page is switched before the warning because the failing edit may lie on the hidden page. The
// focus is set last, after the message box has closed, so that the user lands in the field to
// correct.
bool validateWithWarning(HWND dialog, LPVOID printerData, INT control, INT authPage, bool authTab) {
  if (validateInput(dialog, control, authPage)) return true;
  if (authTab)
    showAuthTab(dialog, printerData);
  else
    showBillTab(dialog, printerData);
  showInvalidTalliskInputWarning(dialog, control);
  SetFocus(GetDlgItem(dialog, control));
  return false;
}

}  // namespace

// EM_LIMITTEXT restricts what the user enters, not text set by the program, so the length tests in
// the checkers are still needed for codes loaded from the printer data.
void setTalliskInputLimits(HWND dialog) {
  const struct {
    int id;
    int limit;
  } limits[] = {{IDC_TAL_USER, 32},           {IDC_TAL_PASS, 12},      {IDC_TAL_ACCOUNT, 32},
                {IDC_TAL_ACCOUNT_HIDDEN, 32}, {IDC_TAL_AUTH_USER, 24}, {IDC_TAL_AUTH_USER_HIDDEN, 24},
                {IDC_TAL_AUTH_PASS, 12}};
  for (auto& l : limits) SendDlgItemMessageW(dialog, l.id, EM_LIMITTEXT, (WPARAM)l.limit, 0);
}

INT isTalliskEditorId(INT control) {
  for (INT i = 0; i < fieldsCount; ++i)
    if (fields[i] == control) return 1;
  return 0;
}

// Nonzero means the ID is to be masked: the flag for showing it in clear is 0 for the current
// account kind.
INT isConcealUserIdEdit(LPVOID printerData) { return kindFlag(printerData, kClearUser0, kClearUser1); }
INT isConcealAccountIdEdit(LPVOID printerData) {
  return kindFlag(printerData, kClearAccount0, kClearAccount1);
}
INT getAccountIdEditorId(LPVOID printerData) {
  return isConcealAccountIdEdit(printerData) ? IDC_TAL_ACCOUNT_HIDDEN : IDC_TAL_ACCOUNT;
}
INT getAuthenticIdEditorId(LPVOID printerData) {
  return isConcealUserIdEdit(printerData) ? IDC_TAL_AUTH_USER_HIDDEN : IDC_TAL_AUTH_USER;
}
// Nonzero lets the dialog start with the stored codes; otherwise it opens with empty edits.
INT isSaveAccountingCodes(LPVOID printerData) { return kindFlag(printerData, kOfferCodes0, kOfferCodes1); }
INT isAuthTabEdit(LPVOID printerData) { return pdValue(nullptr, printerData, kAuthPage) == 1 ? 1 : 0; }
INT isDirectFaxJobMode(LPVOID devmode) { return pdValue(devmode, nullptr, kJobMode) == 5 ? 1 : 0; }

// The name is required on the accounting page but may be empty while the authentication page is
// chosen, since both pages are checked on OK. So "" fails with authPage 0 and passes with 1, while
// a text of blanks fails in both cases.
INT isJobOwnerName(LPCWSTR t, INT authPage) {
  if (!t || spaceOnly(t) || !printable(t)) return 0;
  return within((size_t)lstrlenW(t), authPage ? 0 : 1, 32) ? 1 : 0;
}
// Empty means no password; anything else needs 4 to 12 printable characters, so "abc" fails and
// "abcd" passes. Unlike in the ID checks, blanks alone are accepted.
INT isJobOwnerPassword(LPCWSTR t, INT) {
  if (!t) return 0;
  size_t n = (size_t)lstrlenW(t);
  return n == 0 || (within(n, 4, 12) && printable(t)) ? 1 : 0;
}
// Optional on either page: an empty text passes, a text of blanks only does not.
INT isAccountId(LPCWSTR t, INT) {
  if (!t || spaceOnly(t)) return 0;
  size_t n = (size_t)lstrlenW(t);
  return n == 0 || (within(n, 1, 32) && printable(t)) ? 1 : 0;
}
// Mirror of isJobOwnerName: here the ID is required on the authentication page and may be empty on
// the accounting page.
INT isAuthenticId(LPCWSTR t, INT authPage) {
  if (!t || spaceOnly(t) || !printable(t)) return 0;
  return within((size_t)lstrlenW(t), authPage ? 1 : 0, 24) ? 1 : 0;
}
// Up to 12 ASCII digits; an empty text passes.
INT isAuthenticPassword(LPCWSTR t, INT) {
  if (!t || !within((size_t)lstrlenW(t), 0, 12)) return 0;
  for (; *t; ++t)
    if (*t < u'0' || *t > u'9') return 0;
  return 1;
}

// Because an unknown control yields 0, an edit that is to be validated must have a row in the
// checker table or it can never pass.
INT validateInput(HWND dialog, INT control, INT authPage) {
  for (const CheckRow& r : vt)
    if (r.control == control) return r.check(editText(dialog, control).c_str(), authPage);
  return 0;
}

void showInvalidTalliskInputWarning(HWND dialog, INT control) {
  for (const WarnRow& w : wt) {
    if (w.control != control) continue;
    LPWSTR text = nullptr;
    WCHAR field[64] = {};
    if (LoadStringW(resource_get_hInstance(), w.field, field, 64) <= 0) return;
    // uiMakeMsg allocates the finished text, which is freed here once the box has closed. Without
    // the field's name no box is shown.
    if (uiMakeMsg(nullptr, &text, 512, w.message, field, w.minimum, w.maximum)) {
      uiMsgWindow(dialog, 265, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text);
      GlobalFree(text);
    }
    return;
  }
}

// Stops at the first invalid field, so the user gets one warning at a time. Of the two account
// edits only the one in use is read.
INT validateBillTabInputs(HWND dialog, LPVOID printerData, INT authPage) {
  for (INT control : {IDC_TAL_USER, IDC_TAL_PASS, getAccountIdEditorId(printerData)})
    if (!validateWithWarning(dialog, printerData, control, authPage, false)) return 0;
  return 1;
}

INT validateAuthTabInputs(HWND dialog, LPVOID printerData, INT authPage) {
  for (INT control : {getAuthenticIdEditorId(printerData), IDC_TAL_AUTH_PASS})
    if (!validateWithWarning(dialog, printerData, control, authPage, true)) return 0;
  return 1;
}

// Both pages are checked, not only the chosen one; authPage relaxes the required ID of the other
// page. A wrong entry on the hidden page therefore brings that page to the front. A direct fax has
// no authentication step, so its fields are skipped.
INT validateAllInputsWithMessage(HWND dialog, LPVOID printerData, LPVOID devmode, INT authPage) {
  if (!validateBillTabInputs(dialog, printerData, authPage)) return 0;
  if (isDirectFaxJobMode(devmode)) return 1;
  return validateAuthTabInputs(dialog, printerData, authPage);
}

void showBillTab(HWND dialog, LPVOID printerData) {
  show(dialog, IDC_TAL_USER_LABEL, true);
  enable(dialog, IDC_TAL_USER_LABEL, true);
  // The user ID has a single edit here, so concealment is switched by the password character,
  // where 0 shows the text in clear. The other IDs switch between twin edits instead.
  SendDlgItemMessageW(dialog, IDC_TAL_USER, EM_SETPASSWORDCHAR, isConcealUserIdEdit(printerData) ? u'*' : 0,
                      0);
  show(dialog, IDC_TAL_USER, true);
  enable(dialog, IDC_TAL_USER, true);
  for (int id : {IDC_TAL_PASS_LABEL, IDC_TAL_PASS}) {
    enable(dialog, id, true);
    show(dialog, id, true);
  }
  DWORD model = pdValue(nullptr, printerData, kModelId);
  // For these two models the account controls are left as they are, neither shown nor enabled.
  if (model != 897 && model != 898) {
    // The unused twin is hidden and the one in use shown, so the two never appear together.
    INT inUse = getAccountIdEditorId(printerData);
    show(dialog, inUse == IDC_TAL_ACCOUNT ? IDC_TAL_ACCOUNT_HIDDEN : IDC_TAL_ACCOUNT, false);
    show(dialog, inUse, true);
    show(dialog, IDC_TAL_ACCOUNT_LABEL, true);
    enable(dialog, IDC_TAL_ACCOUNT_LABEL, true);
  }
  show(dialog, IDC_TAL_AUTH_USER_LABEL, false);
  enable(dialog, IDC_TAL_AUTH_USER_LABEL, false);
  show(dialog, IDC_TAL_AUTH_USER, false);
  show(dialog, IDC_TAL_AUTH_USER_HIDDEN, false);
  for (int id : {IDC_TAL_AUTH_PASS_LABEL, IDC_TAL_AUTH_PASS}) {
    enable(dialog, id, false);
    show(dialog, id, false);
  }
  CheckDlgButton(dialog, IDC_TAL_BILL_RADIO, BST_CHECKED);
  CheckDlgButton(dialog, IDC_TAL_AUTH_RADIO, BST_UNCHECKED);
}

void showAuthTab(HWND dialog, LPVOID printerData) {
  show(dialog, IDC_TAL_USER_LABEL, false);
  enable(dialog, IDC_TAL_USER_LABEL, false);
  show(dialog, IDC_TAL_USER, false);
  for (int id : {IDC_TAL_PASS_LABEL, IDC_TAL_PASS}) {
    enable(dialog, id, false);
    show(dialog, id, false);
  }
  show(dialog, IDC_TAL_ACCOUNT_LABEL, false);
  enable(dialog, IDC_TAL_ACCOUNT_LABEL, false);
  show(dialog, IDC_TAL_ACCOUNT, false);
  show(dialog, IDC_TAL_ACCOUNT_HIDDEN, false);
  INT inUse = getAuthenticIdEditorId(printerData);
  show(dialog, inUse == IDC_TAL_AUTH_USER ? IDC_TAL_AUTH_USER_HIDDEN : IDC_TAL_AUTH_USER, false);
  show(dialog, inUse, true);
  show(dialog, IDC_TAL_AUTH_USER_LABEL, true);
  enable(dialog, IDC_TAL_AUTH_USER_LABEL, true);
  // The password and its label are shown by this call, which does nothing unless the stored page
  // is 1. The radio handler therefore stores the page before it calls showAuthTab.
  fireAuthPassFieldChange(dialog, printerData);
  CheckDlgButton(dialog, IDC_TAL_AUTH_RADIO, BST_CHECKED);
  CheckDlgButton(dialog, IDC_TAL_BILL_RADIO, BST_UNCHECKED);
}

// Runs on each change of the ID edit in use and whenever the authentication page is shown, so the
// password can be entered only together with an ID.
INT fireAuthPassFieldChange(HWND dialog, LPVOID printerData) {
  if (!isAuthTabEdit(printerData)) return 0;
  bool empty = editText(dialog, getAuthenticIdEditorId(printerData)).empty();
  // Setting the text raises EN_CHANGE for the password edit, but the dialog procedure reacts only
  // to the ID edit, so this does not call itself again.
  if (empty) SetDlgItemTextW(dialog, IDC_TAL_AUTH_PASS, u"");
  for (int id : {IDC_TAL_AUTH_PASS, IDC_TAL_AUTH_PASS_LABEL}) {
    enable(dialog, id, !empty);
    show(dialog, id, true);
  }
  return 1;
}

void copy_tal_data(TalData* out, LPVOID printerData) {
  if (!out) return;
  // Cleared first so that the spare byte and the text after each terminator are defined. The sizes
  // passed below are those of the record's arrays and must follow them.
  memset(out, 0, sizeof *out);
  pdText(printerData, kUserId, out->userId, 33);
  pdText(printerData, kPassword, out->password, 65);
  pdText(printerData, kAccountId, out->accountId, 33);
  pdText(printerData, kAuthUserId, out->authUserId, 25);
  pdText(printerData, kAuthPassword, out->authPassword, 65);
  out->authPage = (BYTE)pdValue(nullptr, printerData, kAuthPage);
}

void paste_tal_data(LPVOID printerData, const TalData* data) {
  if (!data) return;
  pdSetText(printerData, kUserId, data->userId);
  pdSetText(printerData, kPassword, data->password);
  pdSetText(printerData, kAccountId, data->accountId);
  pdSetText(printerData, kAuthUserId, data->authUserId);
  pdSetText(printerData, kAuthPassword, data->authPassword);
  pdSetByte(printerData, kAuthPage, data->authPage);
}

const TalData* get_default_tal_data(void) {
  // Read-only storage: what one job typed can never become the next job's
  // "empty" codes.
  static const TalData empty{};
  return &empty;
}

// The passwords arrive encoded; one that cannot be decoded leaves its edit empty rather than
// showing the encoded text.
void paste_tal_view(HWND dialog, const TalData* data, LPVOID printerData) {
  if (!data) return;
  WCHAR plain[65];
  SetDlgItemTextW(dialog, IDC_TAL_USER, data->userId);
  SetDlgItemTextW(dialog, IDC_TAL_PASS, decode_tal_text(data->password, plain, 65) ? plain : u"");
  SetDlgItemTextW(dialog, getAccountIdEditorId(printerData), data->accountId);
  // The ID goes in before its password: setting it can raise EN_CHANGE, and an empty ID makes that
  // handler clear the password edit.
  SetDlgItemTextW(dialog, getAuthenticIdEditorId(printerData), data->authUserId);
  SetDlgItemTextW(dialog, IDC_TAL_AUTH_PASS, decode_tal_text(data->authPassword, plain, 65) ? plain : u"");
  // The page is shown last because showAuthTab enables the password according to the ID already in
  // the edit.
  if (isAuthTabEdit(printerData))
    showAuthTab(dialog, printerData);
  else
    showBillTab(dialog, printerData);
}

// Reads the edits in use and encodes both passwords, so the record never holds them in plain form.
// A password that cannot be encoded is stored as empty.
void copy_tal_view(TalData* out, HWND dialog, LPVOID printerData) {
  if (!out) return;
  memset(out, 0, sizeof *out);
  GetDlgItemTextW(dialog, IDC_TAL_USER, out->userId, 33);
  if (!encode_tal_text(editText(dialog, IDC_TAL_PASS).c_str(), out->password, 65)) out->password[0] = 0;
  GetDlgItemTextW(dialog, getAccountIdEditorId(printerData), out->accountId, 33);
  GetDlgItemTextW(dialog, getAuthenticIdEditorId(printerData), out->authUserId, 25);
  if (!encode_tal_text(editText(dialog, IDC_TAL_AUTH_PASS).c_str(), out->authPassword, 65))
    out->authPassword[0] = 0;
  out->authPage = IsDlgButtonChecked(dialog, IDC_TAL_BILL_RADIO) == BST_CHECKED ? 0 : 1;
}

// The result is nulled before the tests, so a failing call leaves the caller nothing to free. On
// success the caller owns the string.
INT uiEncodeOrDecodeData(INT mode, LPCWSTR text, LPWSTR* out) {
  if (!out) return 0;
  *out = nullptr;
  if (!text || !*text) return 0;
  LPSTR ansi = allocAndCopyWC2MB(CP_ACP, text);
  if (!ansi) return 0;
  INT n = lstrlenA(ansi), len = 0, rc;
  std::string result;
  if (mode == 1) {
    // The size function tells how much room the conversion needs; a size of 0 or less is treated
    // as a failed conversion.
    INT cap = WBNEncryptAndBinToB64BuffSize(n);
    result.assign(cap > 0 ? (size_t)cap : 0, '\0');
    rc = cap > 0 ? WBNEncryptAndBinToB64((const BYTE*)ansi, n, result.data(), &len, cap) : -1;
  } else {
    INT cap = WBNB64ToBinAndEncryptBuffSize(n);
    result.assign(cap > 0 ? (size_t)cap : 0, '\0');
    rc = cap > 0 ? WBNB64ToBinAndEncrypt(ansi, n, (BYTE*)result.data(), &len, cap) : -1;
  }
  GlobalFree(ansi);
  // The reported length is checked against the buffer before it is used to trim the result, so a
  // wrong length fails instead of padding the text.
  if (rc != 0 || len < 0 || (size_t)len > result.size()) return 0;
  result.resize((size_t)len);
  INT count = 0;
  *out = allocAndCopyMB2WC(CP_ACP, result.c_str(), &count);
  return *out ? 1 : 0;
}

namespace {
// The size includes the terminator: 65 takes at most 64 characters. On failure null is returned
// and the output buffer is not touched, so callers must test the result before using the buffer.
LPWSTR talText(INT mode, LPCWSTR in, LPWSTR out, INT size) {
  if (!in || !out || size <= 0) return nullptr;
  // Handled here because uiEncodeOrDecodeData reports an empty text as a failure, while an empty
  // code is valid.
  if (!*in) {
    out[0] = 0;
    return out;
  }
  LPWSTR converted = nullptr;
  if (!uiEncodeOrDecodeData(mode, in, &converted)) return nullptr;
  bool fits = lstrlenW(converted) < size;
  if (fits) lstrcpyW(out, converted);
  GlobalFree(converted);
  return fits ? out : nullptr;
}
}  // namespace

LPWSTR decode_tal_text(LPCWSTR stored, LPWSTR out, INT size) { return talText(2, stored, out, size); }
LPWSTR encode_tal_text(LPCWSTR plain, LPWSTR out, INT size) { return talText(1, plain, out, size); }

// Must run before the edits are filled, since the page setting cleared here decides which page
// paste_tal_view shows.
void noAuthenticPrintIfDirectFax(LPVOID printerData, LPVOID devmode, HWND dialog) {
  if (!isDirectFaxJobMode(devmode)) return;
  pdSetByte(printerData, kAuthPage, 0);
  enable(dialog, IDC_TAL_AUTH_RADIO, false);
}

void TalliskHandOverText(LPVOID printerData, BYTE out[TAL_HANDOVER_BYTES]) {
  memset(out, 0, TAL_HANDOVER_BYTES);
  TalData d;
  copy_tal_data(&d, printerData);
  // An empty field still gets its line feed, so a reader can find each field by its position. Mode
  // 0 with user ID "ab" and nothing else gives "0", a line feed, "ab" and five line feeds: 9
  // characters, 18 bytes. Full arrays give 7 + 32 + 64 + 32 + 24 + 64 = 223 characters, 446 bytes.
  std::u16string t = d.authPage == 1 ? u"1" : u"0";
  for (LPCWSTR f : {(LPCWSTR)d.userId, (LPCWSTR)d.password, (LPCWSTR)d.accountId, (LPCWSTR)d.authUserId,
                    (LPCWSTR)d.authPassword}) {
    t += u'\n';
    t += f;
  }
  t += u'\n';
  // The fields' limits keep the text within the 512 bytes (at most 6 + 145
  // characters); the last unit stays a terminator whatever the data.
  size_t bytes = t.size() * sizeof(WCHAR);
  if (bytes > TAL_HANDOVER_BYTES - sizeof(WCHAR)) bytes = TAL_HANDOVER_BYTES - sizeof(WCHAR);
  memcpy(out, t.data(), bytes);
}

// ---- The dialog -------------------------------------------------------------------------------

namespace {

constexpr WORD kAsk0 = 5164, kAsk1 = 5165;
constexpr DWORD kHelpContext = 21211;
constexpr WORD kUserSettingBytes = 972;

// The volatile pointer keeps the compiler from dropping the writes, which it could otherwise do
// for a buffer that is not read again.
void wipe(void* p, size_t n) {
  volatile BYTE* b = static_cast<volatile BYTE*>(p);
  while (n--) *b++ = 0;
}

// Creates a folder and the folders above it that are missing.
bool makeFolder(const std::u16string& path) {
  std::u16string p = path;
  while (!p.empty() && p.back() == u'\\') p.pop_back();
  if (p.empty()) return false;
  const DWORD a = GetFileAttributesW(p.c_str());
  // An existing path is enough only when it is a folder; a file of that name fails.
  if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t cut = p.rfind(u'\\');
  // The position test stops the recursion at the drive root. For "C:\A\B" the last backslash is at
  // 4, so "C:\A" is made first; for "C:\A" it is at 2 and the folder is created directly.
  if (cut != std::u16string::npos && cut > 2 && !makeFolder(p.substr(0, cut))) return false;
  // The second look covers a folder that another process created in the meantime, which makes
  // CreateDirectoryW fail although the path now exists.
  return CreateDirectoryW(p.c_str(), nullptr) || GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Writes the hand-over text into the file GetTempFileNameW made (and so
// reserved) for it; the file is removed again when it cannot be written
// whole.
bool writeHandOver(LPCWSTR path, const BYTE* text) {
  // Opened without sharing, so no other process can open the file while it is half written.
  HANDLE f =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(f, text, TAL_HANDOVER_BYTES, &written, nullptr) && written == TAL_HANDOVER_BYTES;
  // Closed whether or not the write succeeded, and before the deletion below, which would fail on
  // a handle opened without sharing.
  const BOOL closed = CloseHandle(f);
  if (ok && closed) return true;
  DeleteFileW(path);
  return false;
}

// OK: the codes checked, stored and handed to the graphics DLL. false keeps
// the dialog open.
bool acceptCodes(HWND dialog, TalliskParam* p) {
  const INT authPage = IsDlgButtonChecked(dialog, IDC_TAL_AUTH_RADIO) == BST_CHECKED ? 1 : 0;
  if (!validateAllInputsWithMessage(dialog, p->printerData, p->devmode, authPage)) return false;
  TalData d;
  copy_tal_view(&d, dialog, p->printerData);
  // Stored before the hand-over text is built, because TalliskHandOverText reads the codes from
  // the printer data and not from the dialog.
  paste_tal_data(p->printerData, &d);
  wipe(&d, sizeof d);
  BYTE text[TAL_HANDOVER_BYTES];
  TalliskHandOverText(p->printerData, text);

  bool ok = false;
  WCHAR folder[MAX_PATH] = {}, name[MAX_PATH] = {};
  // A loop that runs once: each failure breaks out of it to the wipe of the hand-over text below.
  do {
    if (!qmLib_GetDefaultDirectory(QMLIB_DIR_ACCOUNTING, folder, MAX_PATH) || !makeFolder(folder)) break;
    // With 0 as the number, GetTempFileNameW picks a unique name and creates an empty file, so a
    // failure before the file is handed over has to delete it.
    if (!GetTempFileNameW(folder, u"QMA", 0, name)) break;
    const WCHAR* path = name;
    // The name is put into the DEVMODE before the escape sends that DEVMODE. ExtEscape returns 0
    // for an escape that is not supported and a negative value for an error, so only a positive
    // result counts.
    if (ddm_SetValue(DDMID_ACCOUNT_FILE, p->devmode, p->printerData, DDMT_STRING,
                     (DWORD)((lstrlenW(name) + 1) * sizeof(WCHAR)), &path) != DDM_OK ||
        ExtEscape(p->hdc, ESC_SETDEVMODE, YNLDEVMODE_SIZE, static_cast<LPCSTR>(p->devmode), 0, nullptr) <=
            0) {
      DeleteFileW(name);
      break;
    }
    // The graphics DLL now expects the file: one that cannot be written is
    // reported, never passed over as if the codes had gone.
    if (!writeHandOver(name, text)) {
      uiMsgWindow(dialog, 265, nullptr, MB_OK | MB_ICONWARNING, IDS_TAL_HANDOVER_FAILED, nullptr);
      break;
    }
    ok = true;
  } while (false);
  wipe(text, sizeof text);
  if (!ok) return false;

  // The call is given no size, so the buffer must be as large as the record it fills. A record
  // that cannot be read or saved does not undo the OK, as the codes have already been handed over.
  BYTE record[kUserSettingBytes];
  if (GetCurrentUserSettingInfo(p->hPrinter, p->printerData, record))
    SaveCurrentUserSettingInfo(p->hPrinter, record, 0);
  wipe(record, sizeof record);
  return true;
}

}  // namespace

INT_PTR CALLBACK TalliskDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* p = reinterpret_cast<TalliskParam*>(lParam);
    // Stored before the edits are filled, because filling them sends EN_CHANGE, whose handler
    // fetches the parameters from here.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    if (!p) return TRUE;
    setTalliskInputLimits(dialog);
    noAuthenticPrintIfDirectFax(p->printerData, p->devmode, dialog);
    // Stored codes are offered only when the printer data allows it; otherwise the user starts
    // from empty edits.
    if (isSaveAccountingCodes(p->printerData)) {
      TalData d;
      copy_tal_data(&d, p->printerData);
      paste_tal_view(dialog, &d, p->printerData);
      wipe(&d, sizeof d);
    } else {
      paste_tal_view(dialog, get_default_tal_data(), p->printerData);
    }
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  auto* p = reinterpret_cast<TalliskParam*>(GetWindowLongPtrW(dialog, DWLP_USER));
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_CHANGE) {
    if (p && isTalliskEditorId(id) && id == getAuthenticIdEditorId(p->printerData))
      fireAuthPassFieldChange(dialog, p->printerData);
    return TRUE;
  }
  // BN_CLICKED is 0, the code that Enter and Esc commands also carry, so Esc reaches the IDCANCEL
  // case below.
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_TAL_BILL_RADIO:
    case IDC_TAL_AUTH_RADIO:
      if (!p) return TRUE;
      // The page is stored first, as showAuthTab acts on the stored value.
      pdSetByte(p->printerData, kAuthPage, id == IDC_TAL_AUTH_RADIO ? 1 : 0);
      if (id == IDC_TAL_AUTH_RADIO)
        showAuthTab(dialog, p->printerData);
      else
        showBillTab(dialog, p->printerData);
      return TRUE;
    case IDC_TAL_HELP: {
      LPWSTR help = p ? uiGetHelpFileNameForReg(p->hPrinter) : nullptr;
      if (help) {
        WinHelpW(dialog, help, HELP_CONTEXT, kHelpContext);
        // The help file name is allocated for the caller and freed after use.
        GlobalFree(help);
      }
      return TRUE;
    }
    case IDCANCEL:
    case IDC_TAL_CANCEL:
      EndDialog(dialog, -1);
      return TRUE;
    case IDC_TAL_OK:
      // Only accepted codes close the dialog; after a failure it stays open with the entries in
      // place.
      if (p && acceptCodes(dialog, p)) EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

// Returns 1 when printing may go on and -1 when it may not.
INT TalliskSetting(TalliskParam* param) {
  if (!param || !param->hdc) return -1;
  const DWORD kind = pdValue(nullptr, param->printerData, kAccountKind);
  const bool ask = (kind == 0 && pdValue(nullptr, param->printerData, kAsk0) == 1) ||
                   (kind == 1 && pdValue(nullptr, param->printerData, kAsk1) == 1);
  // Nothing to ask for, so the job goes on as after an OK. With kind 1 only kAsk1 counts, whatever
  // kAsk0 holds.
  if (!ask) return 1;
  const INT_PTR r = DialogBoxParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK),
                                    GetActiveWindow(), TalliskDlgProc, reinterpret_cast<LPARAM>(param));
  // DialogBoxParamW itself returns 0 or -1 when the dialog cannot be opened, so that case ends
  // like Cancel.
  return r == 1 ? 1 : -1;
}
