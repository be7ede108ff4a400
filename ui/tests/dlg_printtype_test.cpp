// The secure, sample, box and delayed print dialogs on the colour model,
// opened from a page's buttons and driven as a user does: the lengths the
// capability bits allow, the fall-back to normal printing, the refusals of
// OK, the box number's range, the delay time's leading zero, the encoded
// password, and pictures of the four dialogs.
#include "dlg_printtype.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ctl_button.h"
#include "page_data_fixture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "settings/ddm_access.h"
#include "tallisk.h"
#include "ui_engine.h"
#include "ui_tabdef.h"

namespace {

constexpr INT kSecure = 3001, kSample = 3002, kBox = 3003, kDelay = 3004;

const DialogBox kSecureDlg{533, uiDlgSecurityPrint, 22, UI_ID_NONE, 0};
const DialogBox kSampleDlg{3340, uiDlgSamplePrint, 37, UI_ID_NONE, 0};
const DialogBox kBoxDlg{3400, uiDlgQuendlePrint, 39, UI_ID_NONE, 0};
const DialogBox kDelayDlg{3377, uiDlgDelayPrint, 38, UI_ID_NONE, 0};
const BtnMakeDisp kSecureDisp{&kSecureDlg, 0, 0, 0}, kSampleDisp{&kSampleDlg, 0, 0, 0},
    kBoxDisp{&kBoxDlg, 0, 0, 0}, kDelayDisp{&kDelayDlg, 0, 0, 0};
const ButtonParam kSecureBtn{UI_BTN_DIALOG, &kSecureDisp, 0, 0},
    kSampleBtn{UI_BTN_DIALOG, &kSampleDisp, 0, 0}, kBoxBtn{UI_BTN_DIALOG, &kBoxDisp, 0, 0},
    kDelayBtn{UI_BTN_DIALOG, &kDelayDisp, 0, 0};
const ControlTbl kRows[] = {
    {kSecure, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kSecureBtn, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kSample, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kSampleBtn, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kBox, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kBoxBtn, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kDelay, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kDelayBtn, UI_ID_NONE, UI_ID_NONE, nullptr},
};
ControlInfo gInfo{kRows, 4, 9999, nullptr, nullptr, 0};
WndInfo gWnd{0, &gInfo, nullptr};
// The texts of the dialogs as free texts of their lengths, the delay time
// as ranges.
const dddqtest::Edits kModel = {
    {"\nsettings:\n",
     "\nsettings:\n"
     "  user_id: {id: 0x1409, type: str}\n  password: {id: 0x140a, type: str}\n"
     "  enc_password: {id: 0x1427, type: str}\n  box_number: {id: 0x1b3, type: str}\n"
     "  box_password: {id: 0x1b4, type: str}\n  enc_box_password: {id: 0x742, type: str}\n"
     "  document_name: {id: 0x727, type: str}\n  delay_hour: {id: 0x1c3, type: u8}\n"
     "  delay_minute: {id: 0x1c4, type: u8}\n"},
    {"\noptions:\n",
     "\noptions:\n"
     "  - setting: user_id\n    name: User ID\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"24\", value: 24}\n"
     "  - setting: password\n    name: Password\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"4\", value: 4}\n"
     "  - setting: enc_password\n    name: Password\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"32\", value: 32}\n"
     "  - setting: box_number\n    name: Box number\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"3\", value: 3}\n"
     "  - setting: box_password\n    name: Box password\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"20\", value: 20}\n"
     "  - setting: enc_box_password\n    name: Box password\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"56\", value: 56}\n"
     "  - setting: document_name\n    name: Document name\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"24\", value: 24}\n"
     "  - setting: delay_hour\n    name: Start hour\n    method: 4\n    type: u32\n    default: 0\n    "
     "items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"23\", value: 23}\n"
     "  - setting: delay_minute\n    name: Start minute\n    method: 4\n    type: u32\n    default: 0\n    "
     "items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"59\", value: 59}\n"}};

WndInfo* const kList[] = {&gWnd, uiWndInfoByDlgNo[22], uiWndInfoByDlgNo[37], uiWndInfoByDlgNo[38],
                          uiWndInfoByDlgNo[39]};

class PrintTypeTest : public uitest::OwnPageTest {
 protected:
  void SetUp() override {
    OwnPageTest::SetUp();
    useColourModel(kModel, kList, 5);
    plat_ClearMessageBoxes();
  }
  HWND page(DWORD caps) {
    closePage();
    ui_.dwCaps[0] = caps;
    page_ = showRootPage(sheetPage_, uitest::rootPageProc, {kSecure, kSample, kBox, kDelay});
    return page_;
  }
  void setWork(WORD id, DWORD v) { uitest::setWorkValue(page_, id, v); }
  static std::u16string text(HWND dialog, INT id) { return uitest::controlState(dialog, id).text; }
};

TEST_F(PrintTypeTest, WithoutLongNamesTheUserIdTakesEightCharactersAndTheDocumentNameTwelve) {
  for (DWORD caps : {0u, (DWORD)UI_CAP1_LONG_NAMES}) {
    page(caps);
    open(kSecure, [&](HWND dlg) {
      ASSERT_TRUE(plat_Type(GetDlgItem(dlg, 1549), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", TRUE));
      ASSERT_TRUE(plat_Type(GetDlgItem(dlg, 1552), u"report-of-the-year-2026-final", TRUE));
      EXPECT_EQ(text(dlg, 1549).size(), caps ? 24u : 8u);
      EXPECT_EQ(text(dlg, 1552).size(), caps ? 24u : 12u);
      ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1092)));
    });
    EXPECT_EQ(workText(0x1409), caps ? u"ABCDEFGHIJKLMNOPQRSTUVWX" : u"ABCDEFGH");
    EXPECT_EQ(workText(0x727), caps ? u"report-of-the-year-2026-" : u"report-of-th");
  }
}

TEST_F(PrintTypeTest, CancelWithAnEmptyUserIdFallsBackToNormalPrinting) {
  page(0);
  setWork(0x14E, 1);
  open(kSecure, [&](HWND dlg) { ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1091))); });
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], u"To suit your choice, these settings were changed:\n    Print type : Normal print");
  EXPECT_TRUE(plat_MessageBoxLog()[0].flags & MB_ICONWARNING);
  EXPECT_EQ(work(0x14E), 0u);
}

TEST_F(PrintTypeTest, OkWithAnEmptyUserIdIsRefused) {
  page(0);
  setWork(0x14E, 2);
  open(kSample, [&](HWND dlg) {
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1092)));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].rfind(u"\"Print type\" cannot be set to \"Sample print\" with these settings:", 0),
              0u);
    EXPECT_NE(boxes()[0].find(u"(no user ID)"), std::u16string::npos);
    ASSERT_TRUE(IsWindow(dlg));
    ASSERT_TRUE(plat_Type(GetDlgItem(dlg, 1549), u"OWNER", TRUE));
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1092)));
  });
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_EQ(workText(0x1409), u"OWNER");
  EXPECT_EQ(work(0x14E), 2u);
}

TEST_F(PrintTypeTest, BoxNumbersFromOneTo500PassAndOthersAreRefused) {
  page(0);
  setWork(0x14E, 3);
  const std::u16string range = u"The Box number must be a number from 1 to 500.";
  open(kBox, [&](HWND dlg) {
    HWND number = GetDlgItem(dlg, 1557);
    // Leaving the edit with a number outside the range: the message, the
    // stored (empty) number again and the focus back.
    for (const char16_t* refused : {u"0", u"501"}) {
      plat_ClearMessageBoxes();
      ASSERT_TRUE(plat_Type(number, refused, TRUE));
      SetFocus(GetDlgItem(dlg, 1558));
      ASSERT_EQ(boxes().size(), 1u) << std::string(refused, refused + 1);
      EXPECT_EQ(boxes()[0], range);
      EXPECT_EQ(text(dlg, 1557), u"");
      EXPECT_EQ(GetFocus(), number);
    }
    // Not a number: no range message when leaving; OK is refused (the
    // edit's own rule names the digits) and the dialog stays.
    plat_ClearMessageBoxes();
    ASSERT_TRUE(plat_Type(number, u"1a", TRUE));
    SetFocus(GetDlgItem(dlg, 1558));
    EXPECT_TRUE(boxes().empty());
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1092)));
    ASSERT_TRUE(IsWindowVisible(dlg));
    for (auto& b : boxes()) EXPECT_NE(b, range);
    plat_ClearMessageBoxes();
    ASSERT_TRUE(plat_Type(number, u"500", TRUE));
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1092)));
    EXPECT_FALSE(IsWindowVisible(dlg));
  });
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(workText(0x1B3), u"500");
  // An empty number passes.
  open(kBox, [&](HWND dlg) {
    ASSERT_TRUE(plat_Type(GetDlgItem(dlg, 1557), u"", TRUE));
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1092)));
  });
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(workText(0x1B3), u"");
  EXPECT_EQ(work(0x14E), 3u);
}

TEST_F(PrintTypeTest, DelayHoursBelowTenShowALeadingZero) {
  page(0);
  setWork(0x1C3, 7);
  setWork(0x1C4, 30);
  open(kDelay, [&](HWND dlg) {
    EXPECT_EQ(text(dlg, 3371), u"07");
    EXPECT_EQ(text(dlg, 3374), u"30");
    // Leaving the edit with one digit shows it with its zero.
    ASSERT_TRUE(plat_Type(GetDlgItem(dlg, 3371), u"6", TRUE));
    SetFocus(GetDlgItem(dlg, 3374));
    EXPECT_EQ(text(dlg, 3371), u"06");
    // Stepping the minute down past 10 does the same.
    ASSERT_TRUE(plat_Type(GetDlgItem(dlg, 3374), u"10", TRUE));
    SetFocus(GetDlgItem(dlg, 3371));
    ASSERT_TRUE(plat_Spin(GetDlgItem(dlg, 3375), -1));
    EXPECT_EQ(text(dlg, 3374), u"09");
    ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1092)));
  });
  EXPECT_EQ(work(0x1C3), 6u);
  EXPECT_EQ(work(0x1C4), 9u);
}

TEST_F(PrintTypeTest, TheEncodedPasswordTakesTwelveCharacters) {
  for (DWORD caps : {0u, (DWORD)UI_CAP1_ENCODED_PASSWORD}) {
    page(caps);
    open(kSecure, [&](HWND dlg) {
      ASSERT_TRUE(plat_Type(GetDlgItem(dlg, 1549), u"OWNER", TRUE));
      ASSERT_TRUE(plat_Type(GetDlgItem(dlg, 1550), u"12345678901234", TRUE));
      EXPECT_EQ(text(dlg, 1550).size(), caps ? 12u : 4u);
      ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1092)));
    });
    if (caps) {
      const std::u16string stored = workText(0x1427);
      ASSERT_FALSE(stored.empty());
      EXPECT_NE(stored, u"123456789012");
      LPWSTR plain = nullptr;
      ASSERT_TRUE(uiEncodeOrDecodeData(2, stored.c_str(), &plain));
      EXPECT_EQ(std::u16string(plain), u"123456789012");
      GlobalFree(plain);
    } else {
      EXPECT_EQ(workText(0x140A), u"1234");
    }
  }
}

TEST_F(PrintTypeTest, PicturesOfTheFourDialogs) {
  page(UI_CAP1_LONG_NAMES);
  const std::string dir = ombrtest::buildDir() + "/test-pictures/printtype";
  std::filesystem::create_directories(dir);
  struct {
    INT button;
    const char* name;
    int templ;
  } cases[] = {{kSecure, "secure-533.png", 533},
               {kSample, "sample-3340.png", 3340},
               {kBox, "box-3400.png", 3400},
               {kDelay, "delay-3377.png", 3377}};
  for (auto& c : cases)
    open(c.button, [&](HWND dlg) {
      EXPECT_EQ(plat_DialogTemplate(dlg), c.templ);
      EXPECT_TRUE(plat_WriteWindowPicture(dlg, (dir + "/" + c.name).c_str()));
      plat_Type(GetDlgItem(dlg, 1549), u"OWNER", TRUE);
      ASSERT_TRUE(plat_Click(GetDlgItem(dlg, 1091)));
    });
  for (auto& c : cases) EXPECT_TRUE(std::filesystem::exists(dir + "/" + c.name)) << c.name;
}

}  // namespace
