#include "tallisk.h"

#include <cstring>
#include <string>

#include "plat/controls.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "startup/startup.h"
#include "ui_text.h"
#include "util/codepage.h"
#include "util/wbn.h"

namespace {

constexpr WORD kAccountKind = 5163, kOfferCodes0 = 5168, kOfferCodes1 = 5169, kClearUser0 = 5170,
               kClearUser1 = 5171, kClearAccount0 = 5172, kClearAccount1 = 5173, kUserId = 5174,
               kPassword = 5175, kAccountId = 5176, kAuthPage = 5183, kAuthUserId = 5184,
               kAuthPassword = 5185, kModelId = 5137, kJobMode = 334;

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

void pdSetText(LPVOID printerData, WORD id, LPCWSTR text) {
  const WCHAR* p = text;
  ddm_SetValue(id, nullptr, printerData, DDMT_STRING, (DWORD)((lstrlenW(text) + 1) * sizeof(WCHAR)), &p);
}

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

bool printable(LPCWSTR t) {
  for (; *t; ++t)
    if (*t < 32 || *t > 126) return false;
  return true;
}
bool spaceOnly(LPCWSTR t) {
  if (!*t) return false;
  for (; *t; ++t)
    if (*t != u' ') return false;
  return true;
}
bool within(size_t v, size_t lo, size_t hi) { return v >= lo && v <= hi; }

using Checker = INT (*)(LPCWSTR, INT);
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
constexpr INT fieldsCount = 7;

// A control's text, up to the longest field.
std::u16string editText(HWND dialog, int id) {
  WCHAR buf[66] = {};
  GetDlgItemTextW(dialog, id, buf, 66);
  return buf;
}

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
INT isSaveAccountingCodes(LPVOID printerData) { return kindFlag(printerData, kOfferCodes0, kOfferCodes1); }
INT isAuthTabEdit(LPVOID printerData) { return pdValue(nullptr, printerData, kAuthPage) == 1 ? 1 : 0; }
INT isDirectFaxJobMode(LPVOID devmode) { return pdValue(devmode, nullptr, kJobMode) == 5 ? 1 : 0; }

INT isJobOwnerName(LPCWSTR t, INT authPage) {
  if (!t || spaceOnly(t) || !printable(t)) return 0;
  return within((size_t)lstrlenW(t), authPage ? 0 : 1, 32) ? 1 : 0;
}
INT isJobOwnerPassword(LPCWSTR t, INT) {
  if (!t) return 0;
  size_t n = (size_t)lstrlenW(t);
  return n == 0 || (within(n, 4, 12) && printable(t)) ? 1 : 0;
}
INT isAccountId(LPCWSTR t, INT) {
  if (!t || spaceOnly(t)) return 0;
  size_t n = (size_t)lstrlenW(t);
  return n == 0 || (within(n, 1, 32) && printable(t)) ? 1 : 0;
}
INT isAuthenticId(LPCWSTR t, INT authPage) {
  if (!t || spaceOnly(t) || !printable(t)) return 0;
  return within((size_t)lstrlenW(t), authPage ? 1 : 0, 24) ? 1 : 0;
}
INT isAuthenticPassword(LPCWSTR t, INT) {
  if (!t || !within((size_t)lstrlenW(t), 0, 12)) return 0;
  for (; *t; ++t)
    if (*t < u'0' || *t > u'9') return 0;
  return 1;
}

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
    if (uiMakeMsg(nullptr, &text, 512, w.message, field, w.minimum, w.maximum)) {
      uiMsgWindow(dialog, 265, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text);
      GlobalFree(text);
    }
    return;
  }
}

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

INT validateAllInputsWithMessage(HWND dialog, LPVOID printerData, LPVOID devmode, INT authPage) {
  if (!validateBillTabInputs(dialog, printerData, authPage)) return 0;
  if (isDirectFaxJobMode(devmode)) return 1;
  return validateAuthTabInputs(dialog, printerData, authPage);
}

void showBillTab(HWND dialog, LPVOID printerData) {
  show(dialog, IDC_TAL_USER_LABEL, true);
  enable(dialog, IDC_TAL_USER_LABEL, true);
  SendDlgItemMessageW(dialog, IDC_TAL_USER, EM_SETPASSWORDCHAR, isConcealUserIdEdit(printerData) ? u'*' : 0,
                      0);
  show(dialog, IDC_TAL_USER, true);
  enable(dialog, IDC_TAL_USER, true);
  for (int id : {IDC_TAL_PASS_LABEL, IDC_TAL_PASS}) {
    enable(dialog, id, true);
    show(dialog, id, true);
  }
  DWORD model = pdValue(nullptr, printerData, kModelId);
  if (model != 897 && model != 898) {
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
  fireAuthPassFieldChange(dialog, printerData);
  CheckDlgButton(dialog, IDC_TAL_AUTH_RADIO, BST_CHECKED);
  CheckDlgButton(dialog, IDC_TAL_BILL_RADIO, BST_UNCHECKED);
}

INT fireAuthPassFieldChange(HWND dialog, LPVOID printerData) {
  if (!isAuthTabEdit(printerData)) return 0;
  bool empty = editText(dialog, getAuthenticIdEditorId(printerData)).empty();
  if (empty) SetDlgItemTextW(dialog, IDC_TAL_AUTH_PASS, u"");
  for (int id : {IDC_TAL_AUTH_PASS, IDC_TAL_AUTH_PASS_LABEL}) {
    enable(dialog, id, !empty);
    show(dialog, id, true);
  }
  return 1;
}

void copy_tal_data(TalData* out, LPVOID printerData) {
  if (!out) return;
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

void paste_tal_view(HWND dialog, const TalData* data, LPVOID printerData) {
  if (!data) return;
  WCHAR plain[65];
  SetDlgItemTextW(dialog, IDC_TAL_USER, data->userId);
  SetDlgItemTextW(dialog, IDC_TAL_PASS, decode_tal_text(data->password, plain, 65) ? plain : u"");
  SetDlgItemTextW(dialog, getAccountIdEditorId(printerData), data->accountId);
  SetDlgItemTextW(dialog, getAuthenticIdEditorId(printerData), data->authUserId);
  SetDlgItemTextW(dialog, IDC_TAL_AUTH_PASS, decode_tal_text(data->authPassword, plain, 65) ? plain : u"");
  if (isAuthTabEdit(printerData))
    showAuthTab(dialog, printerData);
  else
    showBillTab(dialog, printerData);
}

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

INT uiEncodeOrDecodeData(INT mode, LPCWSTR text, LPWSTR* out) {
  if (!out) return 0;
  *out = nullptr;
  if (!text || !*text) return 0;
  LPSTR ansi = allocAndCopyWC2MB(CP_ACP, text);
  if (!ansi) return 0;
  INT n = lstrlenA(ansi), len = 0, rc;
  std::string result;
  if (mode == 1) {
    INT cap = WBNEncryptAndBinToB64BuffSize(n);
    result.assign(cap > 0 ? (size_t)cap : 0, '\0');
    rc = cap > 0 ? WBNEncryptAndBinToB64((const BYTE*)ansi, n, result.data(), &len, cap) : -1;
  } else {
    INT cap = WBNB64ToBinAndEncryptBuffSize(n);
    result.assign(cap > 0 ? (size_t)cap : 0, '\0');
    rc = cap > 0 ? WBNB64ToBinAndEncrypt(ansi, n, (BYTE*)result.data(), &len, cap) : -1;
  }
  GlobalFree(ansi);
  if (rc != 0 || len < 0 || (size_t)len > result.size()) return 0;
  result.resize((size_t)len);
  INT count = 0;
  *out = allocAndCopyMB2WC(CP_ACP, result.c_str(), &count);
  return *out ? 1 : 0;
}

namespace {
LPWSTR talText(INT mode, LPCWSTR in, LPWSTR out, INT size) {
  if (!in || !out || size <= 0) return nullptr;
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

void noAuthenticPrintIfDirectFax(LPVOID printerData, LPVOID devmode, HWND dialog) {
  if (!isDirectFaxJobMode(devmode)) return;
  pdSetByte(printerData, kAuthPage, 0);
  enable(dialog, IDC_TAL_AUTH_RADIO, false);
}

void TalliskHandOverText(LPVOID printerData, BYTE out[TAL_HANDOVER_BYTES]) {
  memset(out, 0, TAL_HANDOVER_BYTES);
  TalData d;
  copy_tal_data(&d, printerData);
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
