// The Init page of the printer sheet and its two account-mode dialogs on a
// variant of the colour model that offers the account settings, opened and
// driven as a user does: the account buttons, what the owner name edit shows
// for each owner-name type, the login name's rules, the encoded password of
// one sheet not reaching the next, the question about a name too long for
// its type, the Default button without permission, the account-mode rules,
// and pictures of the page and both dialogs.
#include "page_init.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "page_data_fixture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "settings/ddm_access.h"
#include "tallisk.h"
#include "ui_engine.h"
#include "ui_entry.h"
#include "ui_tabdef.h"

namespace {

// The account settings as a model offers them: lists for the modes and the
// owner-name types, texts with their byte ranges.
dddqtest::Edits accountModel(bool textDefaults) {
  // The owner entries as free texts of their byte ranges or, for the Default
  // button, as texts with a default.
  const std::string range16 =
      "    method: 6\n    type: u16\n    items:\n"
      "      - {name: \"0\", value: 0}\n      - {name: \"16\", value: 16}\n";
  const std::string range12 =
      "    method: 6\n    type: u16\n    items:\n"
      "      - {name: \"0\", value: 0}\n      - {name: \"12\", value: 12}\n";
  // Check boxes are ticked for their first item.
  auto onOff = [](const std::string& setting, const std::string& name) {
    return "  - setting: " + setting + "\n    name: " + name +
           "\n    method: 1\n    default: \"Off\"\n    items:\n"
           "      - {name: \"On\", value: 1}\n      - {name: \"Off\", value: 0}\n";
  };
  auto text = [&](const std::string& value, const std::string& range) {
    return textDefaults ? "    default: " + value + "\n    items:\n      - {name: " + value +
                              ", value: " + value + "}\n"
                        : range;
  };
  return {
      {"\nsettings:\n",
       "\nsettings:\n"
       "  account_mode: {id: 0x142b, type: u8}\n  admin_mode: {id: 0x142c, type: u8}\n"
       "  user_mode: {id: 0x142d, type: u8}\n  owner_type: {id: 0x1407, type: u16}\n"
       "  owner_type_user: {id: 0x143a, type: u16}\n  owner_name: {id: 0x1401, type: str}\n"
       "  owner_name_user: {id: 0x141e, type: str}\n  owner_pass: {id: 0x1420, type: str}\n"
       "  owner_pass_user: {id: 0x141c, type: str}\n  owner_pass_enc: {id: 0x1428, type: str}\n"
       "  owner_pass_enc_user: {id: 0x1429, type: str}\n  account_id: {id: 0x142e, type: str}\n"
       "  account_id_user: {id: 0x142f, type: str}\n  auth_user: {id: 0x143b, type: str}\n"
       "  auth_user_user: {id: 0x143c, type: str}\n  auth_pass: {id: 0x143d, type: str}\n"
       "  auth_pass_user: {id: 0x143e, type: str}\n"
       "  few_colour: {id: 0x1421, type: u8}\n  save_admin: {id: 0x1430, type: bool}\n"
       "  save_user: {id: 0x1431, type: bool}\n  show_user_admin: {id: 0x1432, type: bool}\n"
       "  show_user_user: {id: 0x1433, type: bool}\n  show_account_admin: {id: 0x1434, type: bool}\n"
       "  show_account_user: {id: 0x1435, type: bool}\n"},
      {"\noptions:\n",
       "\noptions:\n"
       "  - setting: account_mode\n    name: Account mode\n    default: Administrator\n    items:\n"
       "      - {name: Administrator, value: 0}\n      - {name: User, value: 1}\n"
       "      - {name: Department, value: 2}\n"
       "  - setting: admin_mode\n    name: Administrator mode\n    method: 2\n    default: \"Off\"\n    "
       "items:\n"
       "      - {name: \"Off\", value: 0}\n      - {name: \"On\", value: 1}\n"
       "  - setting: user_mode\n    name: User mode\n    method: 2\n    default: \"Off\"\n    items:\n"
       "      - {name: \"Off\", value: 0}\n      - {name: \"On\", value: 1}\n"
       "  - setting: owner_type\n    name: Owner name type\n    default: Login user name\n    items:\n"
       "      - {name: Login user name, value: 0}\n      - {name: Specified name, value: 1}\n"
       "      - {name: No job owner, value: 2}\n"
       "  - setting: owner_type_user\n    name: Owner name type\n    default: Login user name\n    items:\n"
       "      - {name: Login user name, value: 0}\n      - {name: Specified name, value: 5}\n"
       "      - {name: No job owner, value: 2}\n"
       "  - setting: owner_name\n    name: Owner name\n" +
           text("Office", range16) + "  - setting: owner_name_user\n    name: Owner name\n" +
           text("Guest", range16) + "  - setting: owner_pass\n    name: Owner password\n" + range12 +
           "  - setting: owner_pass_user\n    name: Owner password\n" + text("open0", range12) +
           "  - setting: owner_pass_enc\n    name: Owner password\n" + range12 +
           "  - setting: owner_pass_enc_user\n    name: Owner password\n" + text("open1", range12) +
           "  - setting: account_id\n    name: Account ID\n    method: 6\n    type: u16\n    items:\n"
           "      - {name: \"0\", value: 0}\n      - {name: \"32\", value: 32}\n"
           "  - setting: account_id_user\n    name: Account ID\n    method: 6\n    type: u16\n    items:\n"
           "      - {name: \"0\", value: 0}\n      - {name: \"32\", value: 32}\n"
           "  - setting: auth_user\n    name: Authentication user\n    method: 6\n    type: u16\n    items:\n"
           "      - {name: \"0\", value: 0}\n      - {name: \"24\", value: 24}\n"
           "  - setting: auth_user_user\n    name: Authentication user\n    method: 6\n    type: u16\n    "
           "items:\n"
           "      - {name: \"0\", value: 0}\n      - {name: \"24\", value: 24}\n"
           "  - setting: auth_pass\n    name: Authentication password\n    method: 6\n    type: u16\n    "
           "items:\n"
           "      - {name: \"0\", value: 0}\n      - {name: \"12\", value: 12}\n"
           "  - setting: auth_pass_user\n    name: Authentication password\n    method: 6\n    type: u16\n   "
           " "
           "items:\n"
           "      - {name: \"0\", value: 0}\n      - {name: \"12\", value: 12}\n" +
           onOff("few_colour", "Few-colour printing") + onOff("save_admin", "Save the entries") +
           onOff("save_user", "Save the entries") + onOff("show_user_admin", "Show the user ID") +
           onOff("show_user_user", "Show the user ID") + onOff("show_account_admin", "Show the account ID") +
           onOff("show_account_user", "Show the account ID")}};
}

WndInfo* const kList[] = {uiWndInfoByDlgNo[5], uiWndInfoByDlgNo[23], uiWndInfoByDlgNo[24],
                          uiWndInfoByDlgNo[42], uiWndInfoByDlgNo[43]};

constexpr INT kUserTypeCombo = 1503, kUserNameEdit = 1505, kUserPasswordEdit = 1507;
constexpr INT kAdminTypeCombo = 1463, kAdminNameEdit = 1465, kAdminPasswordEdit = 1467;
constexpr INT kOk = 1092;

std::string folder() {
  std::string dir = ombrtest::buildDir() + "/test-pictures/init";
  std::filesystem::create_directories(dir);
  return dir;
}

std::u16string decoded(const std::u16string& stored) {
  LPWSTR plain = nullptr;
  if (!uiEncodeOrDecodeData(2, stored.c_str(), &plain) || !plain) return u"(not decodable)";
  std::u16string s = plain;
  GlobalFree(plain);
  return s;
}

class InitPageTest : public uitest::OwnPageTest {
 protected:
  void SetUp() override {
    OwnPageTest::SetUp();
    useColourModel(accountModel(textDefaults()), kList, 5);
    plat_ClearMessageBoxes();
    plat_SetUser("jdoe");
  }
  virtual bool textDefaults() const { return false; }
  void TearDown() override {
    plat_ClearMessageBoxes();
    OwnPageTest::TearDown();
  }
  // The Init page, activated, for a sheet with the capability word and
  // permission, over the fixture's settings after `prepare`.
  HWND page(DWORD caps = 0, DWORD permission = 1,
            const std::function<void(LPVOID, LPVOID)>& prepare = nullptr) {
    closePage();
    ui_.dwCaps[0] = caps;
    ui_.dwPermission = permission;
    return openPage(501, uiDlgInit, prepare);
  }
  static void setText(LPVOID dm, LPVOID pd, WORD id, const std::u16string& text) {
    LPCWSTR p = text.c_str();
    ASSERT_EQ(cdm_SetValue(id, dm, pd, -1, DDMT_STRING, &p), 1) << id;
  }
  static bool usable(HWND dialog, INT id) {
    const PlatControlState s = state(dialog, id);
    return s.visible && s.enabled;
  }
  // The line of a combo box showing the text.
  static int lineOf(HWND dialog, INT id, const std::u16string& text) {
    const PlatControlState s = state(dialog, id);
    for (size_t i = 0; i < s.lines.size(); ++i)
      if (s.lines[i].text == text) return (int)i;
    ADD_FAILURE() << "no line in " << id;
    return -1;
  }
};

TEST_F(InitPageTest, TheAccountModeOffersOnlyOneOfTheTwoAccountButtons) {
  HWND p = page(0, 1, [](LPVOID dm, LPVOID pd) { set(dm, pd, INIT_ACCOUNT_MODE, 0); });
  EXPECT_TRUE(state(p, INIT_ADMIN_BUTTON).visible);
  EXPECT_FALSE(state(p, INIT_USER_BUTTON).visible);
  // Every other mode shows the user's button only, and mode 0 again the
  // administrator's.
  for (const char16_t* mode : {u"User", u"Department", u"Administrator"}) {
    ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, 1349), lineOf(p, 1349, mode), PLAT_DROPDOWN_KEEP));
    const bool admin = std::u16string(mode) == u"Administrator";
    EXPECT_EQ(state(p, INIT_ADMIN_BUTTON).visible, admin);
    EXPECT_EQ(state(p, INIT_ADMIN_BUTTON).enabled, admin);
    EXPECT_EQ(state(p, INIT_USER_BUTTON).visible, !admin);
    EXPECT_EQ(state(p, INIT_USER_BUTTON).enabled, !admin);
  }
  // The page shown anew keeps the choice.
  page(0, 1, [](LPVOID dm, LPVOID pd) { set(dm, pd, INIT_ACCOUNT_MODE, 2); });
  EXPECT_FALSE(state(page_, INIT_ADMIN_BUTTON).visible);
  EXPECT_TRUE(state(page_, INIT_USER_BUTTON).visible);
}

TEST_F(InitPageTest, TheNameEditShowsWhatTheOwnerTypeNames) {
  // {capabilities, type, what the name edit shows, enabled}
  struct Case {
    DWORD caps, type;
    std::u16string shown;
    bool enabled;
  } cases[] = {
      {0, 0, u"", false},                        // login name not offered: nothing
      {UI_CAP1_LOGIN_OWNER, 0, u"jdoe", false},  // the login name, read-only
      {0, 5, u"Printed By", true},               // the specified name
      {UI_CAP1_LOGIN_OWNER, 2, u"", false},      // no job owner
  };
  for (const Case& c : cases) {
    page(c.caps, 1, [&](LPVOID dm, LPVOID pd) {
      set(dm, pd, INIT_OWNER_TYPE_USER, c.type);
      setText(dm, pd, INIT_OWNER_NAME_USER, u"Printed By");
      set(dm, pd, INIT_ACCOUNT_MODE, 1);
    });
    open(INIT_USER_BUTTON, [&](HWND dlg) {
      const PlatControlState name = state(dlg, kUserNameEdit);
      EXPECT_EQ(name.text, c.shown) << c.caps << " " << c.type;
      EXPECT_EQ(name.enabled, c.enabled) << c.caps << " " << c.type;
      EXPECT_TRUE(name.visible);
      // Where no name can be shown there is no password either.
      EXPECT_EQ(state(dlg, kUserPasswordEdit).visible, c.enabled || !c.shown.empty()) << c.type;
    });
  }
}

TEST_F(InitPageTest, TheLoginNameFollowsTheNameRules) {
  struct Case {
    const char* login;
    std::u16string shown;
  } cases[] = {
      {"jdoe", u"jdoe"},
      {"Jane Doe", u"Jane Doe"},
      {"Zo\xc3\xab", u"UnknownUser"},  // outside the printable single bytes
      {"   ", u"UnknownUser"},         // blanks only
      {"abcdefghijklmnopqrstuvwxyz0123456789", u"abcdefghijklmnopqrstuvwxyz012345"},  // cut to 32
  };
  for (const Case& c : cases) {
    plat_SetUser(c.login);
    WCHAR out[64] = {};
    ASSERT_EQ(local_DspMakeJOAUOwnerName(out, 64, 32), 1);
    EXPECT_EQ(std::u16string(out), c.shown) << c.login;
  }
  // Double-byte characters where the code page has them: the name edit takes
  // none.
  plat_SetAnsiCodePage(932);
  plat_SetUser("\xe3\x81\x82\xe3\x81\x84");
  WCHAR out[64] = {};
  EXPECT_EQ(local_DspMakeJOAUOwnerName(out, 64, 32), 1);
  EXPECT_EQ(std::u16string(out), u"UnknownUser");
  plat_SetAnsiCodePage(1252);
  // In the dialog, with the login name offered.
  plat_SetUser("Zo\xc3\xab");
  page(UI_CAP1_LOGIN_OWNER, 1, [](LPVOID dm, LPVOID pd) { set(dm, pd, INIT_ACCOUNT_MODE, 0); });
  open(INIT_ADMIN_BUTTON, [&](HWND dlg) { EXPECT_EQ(state(dlg, kAdminNameEdit).text, u"UnknownUser"); });
}

TEST_F(InitPageTest, AnEncodedPasswordOfOneSheetLeavesTheNextSheetPlain) {
  // A model that stores owner passwords encoded: the user's dialog shows the
  // encoded setting and stores through the encoder.
  page(UI_CAP1_ENCODED_OWNER_PASSWORD, 1, [](LPVOID dm, LPVOID pd) {
    set(dm, pd, INIT_ACCOUNT_MODE, 1);
    set(dm, pd, INIT_OWNER_TYPE_USER, 5);
    setText(dm, pd, INIT_OWNER_NAME_USER, u"Owner");
  });
  open(INIT_USER_BUTTON, [&](HWND dlg) {
    ASSERT_TRUE(plat_Type(GetDlgItem(dlg, kUserPasswordEdit), u"secret42", TRUE));
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, kOk)));
  });
  const std::u16string stored = workText(INIT_PASSWORD_ENCODED_USER);
  EXPECT_NE(stored, u"secret42");
  EXPECT_EQ(decoded(stored), u"secret42");
  EXPECT_EQ(workText(INIT_PASSWORD_USER), u"");
  // Shown again, the edit holds the plain text.
  open(INIT_USER_BUTTON, [&](HWND dlg) {
    EXPECT_EQ(state(dlg, kUserPasswordEdit).text, u"secret42");
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1091)));
  });
  // A later sheet of a model without encoded passwords stores plain text
  // in the plain setting, in both dialogs.
  page(0, 1, [](LPVOID dm, LPVOID pd) {
    set(dm, pd, INIT_ACCOUNT_MODE, 1);
    set(dm, pd, INIT_OWNER_TYPE_USER, 5);
    setText(dm, pd, INIT_OWNER_NAME_USER, u"Owner");
  });
  open(INIT_USER_BUTTON, [&](HWND dlg) {
    ASSERT_TRUE(plat_Type(GetDlgItem(dlg, kUserPasswordEdit), u"plain7", TRUE));
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, kOk)));
  });
  EXPECT_EQ(workText(INIT_PASSWORD_USER), u"plain7");
  page(0, 1, [](LPVOID dm, LPVOID pd) {
    set(dm, pd, INIT_ACCOUNT_MODE, 0);
    set(dm, pd, INIT_OWNER_TYPE, 1);
    setText(dm, pd, INIT_OWNER_NAME, u"Admin");
  });
  open(INIT_ADMIN_BUTTON, [&](HWND dlg) {
    ASSERT_TRUE(plat_Type(GetDlgItem(dlg, kAdminPasswordEdit), u"admin9", TRUE));
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, kOk)));
  });
  EXPECT_EQ(workText(INIT_PASSWORD), u"admin9");
  EXPECT_EQ(workText(INIT_PASSWORD_ENCODED), u"");
}

TEST_F(InitPageTest, ANameTooLongForTheChosenTypeAsksAndCancelRestoresTheType) {
  const std::u16string longName = u"ABCDEFGHIJKLMNOPQRST";  // 20 bytes; the type allows 16
  for (int answer : {IDCANCEL, IDOK}) {
    page(UI_CAP1_LOGIN_OWNER, 1, [&](LPVOID dm, LPVOID pd) {
      set(dm, pd, INIT_ACCOUNT_MODE, 1);
      set(dm, pd, INIT_OWNER_TYPE_USER, 0);
      setText(dm, pd, INIT_OWNER_NAME_USER, longName);
    });
    plat_ClearMessageBoxes();
    plat_PushMessageBoxAnswer(answer);
    open(INIT_USER_BUTTON, [&](HWND dlg) {
      ASSERT_TRUE(plat_Type(GetDlgItem(dlg, kUserPasswordEdit), u"pw", TRUE));
      HWND combo = GetDlgItem(dlg, kUserTypeCombo);
      ASSERT_TRUE(plat_SelectLine(combo, lineOf(dlg, kUserTypeCombo, u"Specified name"), PLAT_DROPDOWN_KEEP));
      ASSERT_EQ(boxes().size(), 1u);
      EXPECT_EQ(boxes()[0],
                u"The owner name is too long for \"Specified name\".\nClick [OK] to shorten the name, or "
                u"[Cancel] to keep the previous owner name type.");
      EXPECT_EQ(plat_MessageBoxLog()[0].flags & (MB_OKCANCEL | MB_ICONINFORMATION),
                (UINT)(MB_OKCANCEL | MB_ICONINFORMATION));
      // The choice of a type emptied the password.
      EXPECT_EQ(state(dlg, kUserPasswordEdit).text, u"");
      if (answer == IDCANCEL) {
        EXPECT_EQ(state(dlg, kUserTypeCombo).text, u"Login user name");
        EXPECT_EQ(state(dlg, kUserNameEdit).text, u"jdoe");
      } else {
        EXPECT_EQ(state(dlg, kUserTypeCombo).text, u"Specified name");
        EXPECT_EQ(state(dlg, kUserNameEdit).text, u"ABCDEFGHIJKLMNOP");
      }
      ASSERT_TRUE(plat_Click(GetDlgItem(dlg, kOk)));
    });
    EXPECT_EQ(work(INIT_OWNER_TYPE_USER), answer == IDCANCEL ? 0u : 5u);
    EXPECT_EQ(workText(INIT_OWNER_NAME_USER), answer == IDCANCEL ? longName : u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(boxes().size(), 1u);
  }
}

// The owner entries with defaults of their own, so that a reset shows.
class InitDefaultTest : public InitPageTest {
 protected:
  bool textDefaults() const override { return true; }
};

TEST_F(InitDefaultTest, DefaultWithoutPermissionResetsOnlyTheUsersOwnerEntries) {
  auto prepare = [](LPVOID dm, LPVOID pd) {
    set(dm, pd, 0x1412, 1);
    set(dm, pd, 0x1421, 1);
    setText(dm, pd, INIT_OWNER_NAME_USER, u"Bob");
    setText(dm, pd, INIT_PASSWORD_USER, u"pw1");
    setText(dm, pd, INIT_PASSWORD_ENCODED_USER, u"pw2");
    setText(dm, pd, INIT_OWNER_NAME, u"Admin");
    setText(dm, pd, 0x142F, u"ACC-7");
  };
  for (DWORD permission : {0u, 1u}) {
    HWND p = page(0, permission, prepare);
    ASSERT_TRUE(state(p, INIT_DEFAULT_BUTTON).enabled);
    EXPECT_EQ(state(p, 1063).enabled, permission == 1);
    ASSERT_TRUE(plat_Click(GetDlgItem(p, INIT_DEFAULT_BUTTON)));
    // Without permission only the user's own owner entries go back; with
    // permission the page's own settings.
    const bool own = permission == 0;
    EXPECT_EQ(workText(INIT_OWNER_NAME_USER), own ? u"Guest" : u"Bob");
    EXPECT_EQ(workText(INIT_PASSWORD_USER), own ? u"open0" : u"pw1");
    EXPECT_EQ(workText(INIT_PASSWORD_ENCODED_USER), own ? u"open1" : u"pw2");
    EXPECT_EQ(work(0x1412), own ? 1u : 0u);
    EXPECT_EQ(work(0x1421), own ? 1u : 0u);
    EXPECT_EQ(workText(INIT_OWNER_NAME), u"Admin");
    EXPECT_EQ(workText(0x142F), u"ACC-7");
    if (own) {
      EXPECT_EQ(GetFocus(), GetDlgItem(p, INIT_DEFAULT_BUTTON));
    }
  }
}

TEST_F(InitPageTest, TheAccountModeRulesDisableTheDialogThatIsNotInCharge) {
  // The user's dialog: {account mode, user mode, print type, auth user}.
  struct Case {
    DWORD account, mode, printType;
    const char16_t* authUser;
    bool owner, checks, authUserOn, authPasswordOn;
  } cases[] = {
      {1, 1, 0, u"", false, true, false, false},         // the user's mode on: only the check boxes
      {1, 0, 0, u"", true, false, true, false},          // off: owner and account; the password waits
      {1, 0, 0, u"someone", true, false, true, true},    // for an authentication user
      {2, 0, 5, u"someone", true, false, false, false},  // fax: no authentication
  };
  for (const Case& c : cases) {
    page(0, 1, [&](LPVOID dm, LPVOID pd) {
      set(dm, pd, INIT_ACCOUNT_MODE, c.account);
      set(dm, pd, INIT_USER_MODE, c.mode);
      set(dm, pd, INIT_OWNER_TYPE_USER, 5);
      set(dm, pd, 0x14E, c.printType);
      setText(dm, pd, 0x143C, c.authUser);
    });
    open(INIT_USER_BUTTON, [&](HWND dlg) {
      const std::string at = std::to_string(c.account) + "/" + std::to_string(c.mode) + "/" +
                             std::to_string(c.printType) + (c.authUser[0] ? "+user" : "");
      for (INT id : {1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509})
        EXPECT_EQ(state(dlg, id).enabled, c.owner) << id << " " << at;
      for (INT id : {1515, 1516, 1517}) EXPECT_EQ(state(dlg, id).enabled, c.checks) << id << " " << at;
      for (INT id : {1511, 1512}) EXPECT_EQ(state(dlg, id).enabled, c.authUserOn) << id << " " << at;
      for (INT id : {1513, 1514}) EXPECT_EQ(state(dlg, id).enabled, c.authPasswordOn) << id << " " << at;
    });
  }
  // The administrator's dialog with its mode on while the page's account
  // mode is not 1: the owner controls are shown disabled.
  for (DWORD mode : {1u, 0u}) {
    page(0, 1, [&](LPVOID dm, LPVOID pd) {
      set(dm, pd, INIT_ACCOUNT_MODE, 0);
      set(dm, pd, INIT_ADMIN_MODE, mode);
      set(dm, pd, INIT_OWNER_TYPE, 1);
    });
    open(INIT_ADMIN_BUTTON, [&](HWND dlg) {
      for (INT id : {1462, 1463, 1464, 1465, 1466, 1467}) {
        EXPECT_EQ(state(dlg, id).enabled, mode == 0) << id;
        EXPECT_TRUE(state(dlg, id).visible) << id;
      }
      EXPECT_TRUE(state(dlg, 1469).enabled);
    });
  }
}

TEST_F(InitPageTest, WithoutPermissionTheUsersOwnEntriesStayOpen) {
  // {type, name edit enabled, password edit enabled}
  struct Case {
    DWORD type;
    bool name, password;
  } cases[] = {{5, true, true}, {0, false, true}, {2, false, false}};
  for (const Case& c : cases) {
    page(UI_CAP1_LOGIN_OWNER, 0, [&](LPVOID dm, LPVOID pd) {
      set(dm, pd, INIT_ACCOUNT_MODE, 1);
      set(dm, pd, INIT_OWNER_TYPE_USER, c.type);
      setText(dm, pd, INIT_OWNER_NAME_USER, u"Me");
    });
    EXPECT_FALSE(state(page_, 1349).enabled);
    EXPECT_TRUE(state(page_, INIT_USER_BUTTON).enabled);
    open(INIT_USER_BUTTON, [&](HWND dlg) {
      EXPECT_EQ(usable(dlg, kUserNameEdit), c.name) << c.type;
      EXPECT_EQ(usable(dlg, kUserPasswordEdit), c.password) << c.type;
      EXPECT_TRUE(state(dlg, kUserTypeCombo).enabled);
      EXPECT_TRUE(state(dlg, 1509).enabled);
      if (c.type == 5) {
        ASSERT_TRUE(plat_Type(GetDlgItem(dlg, kUserNameEdit), u"Someone", TRUE));
        ASSERT_TRUE(plat_Click(GetDlgItem(dlg, kOk)));
      }
    });
    if (c.type == 5) {
      EXPECT_EQ(workText(INIT_OWNER_NAME_USER), u"Someone");
    }
  }
  // The administrator's dialog is for those with permission only.
  page(0, 0, [](LPVOID dm, LPVOID pd) {
    set(dm, pd, INIT_ACCOUNT_MODE, 0);
    set(dm, pd, INIT_OWNER_TYPE, 1);
  });
  open(INIT_ADMIN_BUTTON, [&](HWND dlg) {
    for (INT id : {1460, kAdminTypeCombo, kAdminNameEdit, kAdminPasswordEdit, 1469, 1492, 1494, 1495})
      EXPECT_FALSE(state(dlg, id).enabled) << id;
    EXPECT_TRUE(state(dlg, 1091).enabled);
  });
}

// The printer sheet of an installed printer on the same model: its first
// page is the Init page with the model's account modes, and the user's
// button opens the user's dialog.
TEST_F(InitPageTest, ThePrinterSheetStartsWithTheInitPage) {
  DEVMODEW dm{};
  dm.dmSpecVersion = 0x401;
  dm.dmSize = sizeof dm;
  PlatPrinterSetup setup{};
  setup.name = "C35S";
  setup.dataFile = "ombrc35.ddd";
  setup.devmode = &dm;
  setup.devmodeSize = sizeof dm;
  ASSERT_TRUE(plat_InstallPrinter(&setup));
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35S", &printer, &all));
  std::vector<int> templates;
  plat_SetModalHandler([&](const PlatModal& m) {
    templates.push_back(m.templateId);
    if (m.kind == PLAT_MODAL_DIALOG) {
      plat_Click(GetDlgItem(m.window, 1091));
      return;
    }
    if (m.kind != PLAT_MODAL_SHEET) return;
    HWND first = plat_SheetPage(m.window, 0);
    ASSERT_TRUE(first);
    const PlatControlState mode = state(first, 1349);
    ASSERT_EQ(mode.lines.size(), 3u);
    ASSERT_TRUE(plat_SelectLine(GetDlgItem(first, 1349), 1, PLAT_DROPDOWN_KEEP));
    ASSERT_TRUE(plat_Click(GetDlgItem(first, INIT_USER_BUTTON)));
    plat_Click(GetDlgItem(m.window, IDCANCEL));
  });
  PrinterProperties(nullptr, printer);
  plat_SetModalHandler(nullptr);
  ClosePrinter(printer);
  plat_RemovePrinter("C35S");
  EXPECT_EQ(templates, (std::vector<int>{501, 530}));
}

TEST_F(InitPageTest, PicturesOfThePageAndBothDialogs) {
  HWND p = page(UI_CAP1_LOGIN_OWNER, 1, [](LPVOID dm, LPVOID pd) {
    set(dm, pd, INIT_ACCOUNT_MODE, 0);
    set(dm, pd, INIT_OWNER_TYPE, 1);
    setText(dm, pd, INIT_OWNER_NAME, u"Accounting");
    set(dm, pd, INIT_OWNER_TYPE_USER, 0);
  });
  ASSERT_TRUE(plat_WriteWindowPicture(p, (folder() + "/page-501.png").c_str()));
  open(INIT_ADMIN_BUTTON, [&](HWND dlg) {
    ASSERT_TRUE(plat_Type(GetDlgItem(dlg, 1469), u"ACC-0042", TRUE));
    ASSERT_TRUE(plat_WriteWindowPicture(dlg, (folder() + "/account-527.png").c_str()));
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, kOk)));
  });
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, 1349), lineOf(p, 1349, u"User"), PLAT_DROPDOWN_KEEP));
  open(INIT_USER_BUTTON, [&](HWND dlg) {
    ASSERT_TRUE(plat_WriteWindowPicture(dlg, (folder() + "/account-user-530.png").c_str()));
  });
  for (const char* name : {"page-501.png", "account-527.png", "account-user-530.png"})
    EXPECT_GT(std::filesystem::file_size(folder() + "/" + name), 1000u) << name;
}

}  // namespace
