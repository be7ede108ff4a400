// The accounting dialog's helpers on dialog 528 of the resource file, driven
// as a user would: the pages, the checks and their warnings, and the codes
// moved between printer data, record and edits.
#include "tallisk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/script.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "settings/testsupport/settings_records.h"
#include "startup/startup.h"

namespace {

INT_PTR CALLBACK plainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class TalliskTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
    dlg_ = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr, plainProc, 0);
    ASSERT_NE(dlg_, nullptr);
    ShowWindow(dlg_, SW_SHOW);  // as the modal dialog is shown
    setTalliskInputLimits(dlg_);
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    if (dlg_) DestroyWindow(dlg_);
    resource_finishToUse();
    FreeLibrary(dll_);
    ddm_AccessUseLinked(FALSE);
    MachineTest::TearDown();
  }
  PlatControlState state(int id) {
    PlatControlState s;
    plat_GetControlState(GetDlgItem(dlg_, id), &s);
    return s;
  }
  void type(int id, const std::u16string& text) { plat_Type(GetDlgItem(dlg_, id), text, TRUE); }
  std::u16string text(int id) { return state(id).text; }
  ombrtest::SettingsRecords rec_;
  HMODULE dll_ = nullptr;
  HWND dlg_ = nullptr;
};

TEST(TalliskChecks, EachCheckerOnItsLimits) {
  struct {
    INT (*check)(LPCWSTR, INT);
    const char16_t* text;
    INT authPage, ok;
  } cases[] = {
      {isJobOwnerName, u"", 0, 0},
      {isJobOwnerName, u"", 1, 1},
      {isJobOwnerName, u"   ", 1, 0},
      {isJobOwnerName, u"user 1", 0, 1},
      {isJobOwnerName, u"\u00e9", 0, 0},
      {isJobOwnerName, u"12345678901234567890123456789012", 0, 1},
      {isJobOwnerName, u"123456789012345678901234567890123", 0, 0},
      {isJobOwnerPassword, u"", 0, 1},
      {isJobOwnerPassword, u"abc", 0, 0},
      {isJobOwnerPassword, u"abcd", 0, 1},
      {isJobOwnerPassword, u"1234567890123", 0, 0},
      {isAccountId, u"", 0, 1},
      {isAccountId, u" ", 0, 0},
      {isAccountId, u"A-1", 0, 1},
      {isAuthenticId, u"", 0, 1},
      {isAuthenticId, u"", 1, 0},
      {isAuthenticId, u"123456789012345678901234", 1, 1},
      {isAuthenticId, u"1234567890123456789012345", 1, 0},
      {isAuthenticPassword, u"", 1, 1},
      {isAuthenticPassword, u"0123456789", 1, 1},
      {isAuthenticPassword, u"12a", 1, 0},
      {isAuthenticPassword, u"1234567890123", 1, 0},
  };
  for (auto& c : cases) EXPECT_EQ(c.check(c.text, c.authPage), c.ok) << (int)(&c - cases);
  EXPECT_EQ(isTalliskEditorId(IDC_TAL_AUTH_USER_HIDDEN), 1);
  EXPECT_EQ(isTalliskEditorId(IDC_TAL_BILL_RADIO), 0);
}

TEST_F(TalliskTest, PagesShowTheEditsInUse) {
  rec_.set(5163, 1);
  rec_.set(5171, 0);  // user ID concealed in kind 1
  rec_.set(5173, 1);  // account ID in clear
  showBillTab(dlg_, rec_.pd());
  EXPECT_TRUE(state(IDC_TAL_USER).visible);
  EXPECT_TRUE(state(IDC_TAL_ACCOUNT).visible);
  EXPECT_FALSE(state(IDC_TAL_ACCOUNT_HIDDEN).visible);
  EXPECT_FALSE(state(IDC_TAL_AUTH_USER).visible);
  EXPECT_FALSE(state(IDC_TAL_AUTH_PASS).visible);
  EXPECT_EQ(state(IDC_TAL_BILL_RADIO).checked, BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageW(dlg_, IDC_TAL_USER, EM_GETPASSWORDCHAR, 0, 0), u'*');

  rec_.set(5183, 1);
  showAuthTab(dlg_, rec_.pd());
  EXPECT_FALSE(state(IDC_TAL_USER).visible);
  EXPECT_FALSE(state(IDC_TAL_ACCOUNT).visible);
  EXPECT_TRUE(state(IDC_TAL_AUTH_USER_HIDDEN).visible);
  EXPECT_FALSE(state(IDC_TAL_AUTH_USER).visible);
  EXPECT_EQ(state(IDC_TAL_AUTH_RADIO).checked, BST_CHECKED);
  EXPECT_EQ(state(IDC_TAL_BILL_RADIO).checked, BST_UNCHECKED);
  // The password is usable only while a user ID is entered.
  EXPECT_TRUE(state(IDC_TAL_AUTH_PASS).visible);
  EXPECT_FALSE(state(IDC_TAL_AUTH_PASS).enabled);
  type(IDC_TAL_AUTH_USER_HIDDEN, u"u1");
  fireAuthPassFieldChange(dlg_, rec_.pd());
  EXPECT_TRUE(state(IDC_TAL_AUTH_PASS).enabled);
  type(IDC_TAL_AUTH_PASS, u"1234");
  type(IDC_TAL_AUTH_USER_HIDDEN, u"");
  EXPECT_EQ(fireAuthPassFieldChange(dlg_, rec_.pd()), 1);
  EXPECT_EQ(text(IDC_TAL_AUTH_PASS), u"");
  EXPECT_FALSE(state(IDC_TAL_AUTH_PASS_LABEL).enabled);
  rec_.set(5183, 0);
  EXPECT_EQ(fireAuthPassFieldChange(dlg_, rec_.pd()), 0);
}

TEST_F(TalliskTest, TheFirstBadFieldIsWarnedShownAndFocused) {
  rec_.set(5163, 0);
  rec_.set(5170, 1);
  rec_.set(5172, 1);
  rec_.set(5183, 1);
  showBillTab(dlg_, rec_.pd());
  // The limits keep typed text within the fields.
  type(IDC_TAL_PASS, u"abcdefghijklmnop");
  EXPECT_EQ(text(IDC_TAL_PASS), u"abcdefghijkl");
  type(IDC_TAL_PASS, u"ab");
  showAuthTab(dlg_, rec_.pd());
  type(IDC_TAL_AUTH_USER, u"auth");
  fireAuthPassFieldChange(dlg_, rec_.pd());
  type(IDC_TAL_AUTH_PASS, u"12x");
  EXPECT_FALSE(state(IDC_TAL_PASS).visible);
  EXPECT_EQ(validateAllInputsWithMessage(dlg_, rec_.pd(), rec_.dm(), 1), 0);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, u"The password must be empty or 4 to 12 characters long.");
  EXPECT_EQ(log[0].caption, u"Printer Driver");
  EXPECT_EQ(log[0].flags & MB_ICONMASK, (UINT)MB_ICONWARNING);
  EXPECT_TRUE(state(IDC_TAL_PASS).visible);  // back on the accounting page
  EXPECT_TRUE(state(IDC_TAL_PASS).focused);

  type(IDC_TAL_PASS, u"abcd");
  plat_ClearMessageBoxes();
  EXPECT_EQ(validateAllInputsWithMessage(dlg_, rec_.pd(), rec_.dm(), 1), 0);
  ASSERT_EQ(plat_MessageBoxLog().size(), 1u);
  EXPECT_EQ(plat_MessageBoxLog()[0].text, u"The password may only hold the digits 0 to 9, 1 to 12 of them.");
  EXPECT_TRUE(state(IDC_TAL_AUTH_PASS).focused);

  // A direct-fax job leaves the authentication fields unchecked.
  rec_.set(DDMID_JOB_TYPE, 5);
  plat_ClearMessageBoxes();
  EXPECT_EQ(validateAllInputsWithMessage(dlg_, rec_.pd(), rec_.dm(), 1), 1);
  EXPECT_TRUE(plat_MessageBoxLog().empty());
}

TEST_F(TalliskTest, CodesMoveEncodedBetweenPrinterDataRecordAndEdits) {
  rec_.set(5163, 0);
  rec_.set(5170, 1);
  rec_.set(5172, 0);  // account ID concealed
  showBillTab(dlg_, rec_.pd());
  type(IDC_TAL_USER, u"alice");
  type(IDC_TAL_PASS, u"s3cret");
  type(IDC_TAL_ACCOUNT_HIDDEN, u"ACC-7");
  TalData d;
  copy_tal_view(&d, dlg_, rec_.pd());
  EXPECT_EQ(std::u16string(d.userId), u"alice");
  EXPECT_EQ(std::u16string(d.accountId), u"ACC-7");
  EXPECT_EQ(d.authPage, 0);
  std::u16string stored = d.password;
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find(u"s3cret"), std::u16string::npos);  // never in clear
  WCHAR plain[65];
  ASSERT_NE(decode_tal_text(d.password, plain, 65), nullptr);
  EXPECT_EQ(std::u16string(plain), u"s3cret");

  paste_tal_data(rec_.pd(), &d);
  TalData back;
  copy_tal_data(&back, rec_.pd());
  EXPECT_EQ(memcmp(&back, &d, sizeof d), 0);

  // A fresh dialog shows the stored codes, the password decoded.
  HWND second =
      CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr, plainProc, 0);
  ASSERT_NE(second, nullptr);
  ShowWindow(second, SW_SHOW);
  paste_tal_view(second, &back, rec_.pd());
  PlatControlState s;
  plat_GetControlState(GetDlgItem(second, IDC_TAL_PASS), &s);
  EXPECT_EQ(s.text, u"s3cret");
  plat_GetControlState(GetDlgItem(second, IDC_TAL_ACCOUNT_HIDDEN), &s);
  EXPECT_EQ(s.text, u"ACC-7");
  EXPECT_TRUE(s.visible);
  DestroyWindow(second);

  // The defaults stay empty whatever a job typed.
  const TalData* def = get_default_tal_data();
  TalData zero{};
  EXPECT_EQ(memcmp(def, &zero, sizeof zero), 0);
  EXPECT_EQ(get_default_tal_data(), def);
}

TEST_F(TalliskTest, HandOverTextOfAccountModeIgnoresTheOtherPage) {
  rec_.setText(5174, u"bob");
  WCHAR enc[65];
  ASSERT_NE(encode_tal_text(u"1234", enc, 65), nullptr);
  rec_.setText(5175, enc);
  rec_.setText(5176, u"A1");
  rec_.setText(5184, u"old-auth");
  rec_.set(5183, 0);
  BYTE out[TAL_HANDOVER_BYTES];
  memset(out, 0xCC, sizeof out);
  TalliskHandOverText(rec_.pd(), out);
  std::u16string t((const char16_t*)out);
  EXPECT_EQ(t, u"0\nbob\n" + std::u16string(enc) + u"\nA1\nold-auth\n\n");
  for (size_t i = t.size() * 2; i < sizeof out; ++i) ASSERT_EQ(out[i], 0) << i;
  WCHAR small[3];
  EXPECT_EQ(encode_tal_text(u"1234", small, 3), nullptr);
  EXPECT_EQ(std::u16string(encode_tal_text(u"", small, 3)), u"");
}

TEST_F(TalliskTest, ADirectFaxJobIsAccountedWithoutAuthentication) {
  rec_.set(5183, 1);
  rec_.set(DDMID_JOB_TYPE, 5);
  noAuthenticPrintIfDirectFax(rec_.pd(), rec_.dm(), dlg_);
  EXPECT_EQ(rec_.get(5183), 0u);
  EXPECT_FALSE(state(IDC_TAL_AUTH_RADIO).enabled);
  EXPECT_FALSE(plat_Click(GetDlgItem(dlg_, IDC_TAL_AUTH_RADIO)));
}

}  // namespace
