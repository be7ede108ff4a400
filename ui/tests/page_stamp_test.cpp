// The Stamp page's stamp handling on the colour model: the naming and form
// folder rules, loading stamps between the settings and the user's stamp
// store, the check at page start, the editors' OK and Delete, each answered
// through the message boxes a user sees.
#include "page_stamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "page_data_fixture.h"
#include "plat/commdlg.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/script.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "stamp/stamp.h"
#include "startup/startup.h"
#include "ui_data.h"

namespace {

std::u16string str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

TEST(StampRules, NameFromTextKeepsWholeDoubleByteCharacters) {
  // A double-byte code page, where the name's 32 bytes hold 16 characters.
  plat_SetAnsiCodePage(932);
  struct Case {
    std::u16string text, name;
  } cases[] = {
      {u"CONFIDENTIAL", u"CONFIDENTIAL"},
      {std::u16string(40, u'A'), std::u16string(32, u'A')},
      // 40 double-byte characters: 80 bytes, cut to 32 bytes = 16 characters.
      {std::u16string(40, u'\x3042'), std::u16string(16, u'\x3042')},
      // 31 single bytes then double-byte ones: the 32nd byte would split one.
      {std::u16string(31, u'a') + std::u16string(5, u'\x3042'), std::u16string(31, u'a')},
      {u"", u""},
  };
  for (const Case& c : cases) {
    WCHAR out[QMSTAMP_NAME_CCH] = {};
    uiStampNameFromText(c.text.c_str(), out);
    EXPECT_EQ(str(out), c.name) << c.text.size();
  }
  plat_SetAnsiCodePage(1252);
}

TEST(StampRules, FormFolderLastPartHasOneToEightCharacters) {
  struct Case {
    const char16_t* folder;
    INT ok;
  } cases[] = {
      {u"C:\\Forms\\ABCDEFGH", 1}, {u"C:\\Forms\\ABCDEFGHI", 0}, {u"ABCDEFGH", 1},       {u"ABCDEFGHI", 0},
      {u"C:\\Forms\\", 0},         {u"C:\\Forms\\   ", 0},       {u"C:\\Forms\\ a ", 1}, {u"", 0}};
  for (const Case& c : cases) EXPECT_EQ(uiStpDsp_IsFormDirOk(c.folder), c.ok) << (const char*)nullptr;
  EXPECT_EQ(uiStpDsp_IsFormDirOk(nullptr), 0);
}

TEST(StampRules, BlankPathsAndVerticalFonts) {
  EXPECT_EQ(uiStampIsBlankPath(u""), 1);
  EXPECT_EQ(uiStampIsBlankPath(u"   "), 1);
  EXPECT_EQ(uiStampIsBlankPath(u" \x3000 "), 1);
  EXPECT_EQ(uiStampIsBlankPath(u" a.bmp"), 0);
  EXPECT_EQ(uiStampIsVerticalFont(u"@Gothic"), 1);
  EXPECT_EQ(uiStampIsVerticalFont(u"Gothic"), 0);
}

// A text-stamp editor's rows for the handlers that run over the whole
// dialog: one row that refuses the check when told, the editor's OK and its
// free-colour and bitmap buttons.
int gRefuse = 0, gChecks = 0;
INT checkedRow(MsgInfo*, UINT message, WPARAM, LPARAM, const ControlTbl*, LPVOID) {
  if (message != UI_MSG_CHECK) return 0;
  ++gChecks;
  return gRefuse;
}
#define ROW(id, handler) \
  { id, 0, nullptr, UI_CTL_DUMMY, handler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr }
const ControlTbl kEditorRows[] = {ROW(1369, checkedRow), ROW(1408, uiStampOK), ROW(1424, uiStampSetFreeColor),
                                  ROW(1475, uiBitmapOpenFile), ROW(1388, uiStampString)};
#undef ROW
ControlInfo gEditorInfo{kEditorRows, 5, 0, nullptr, nullptr, 0};
WndInfo gEditor{QMSTAMP_DLG_TEXT_NEW, &gEditorInfo, nullptr};
WndInfo* const gEditorList[] = {&gEditor};

class StampPage : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // The printer's identifier for the user's stamp key is made on first use.
    plat_SetAdministrator(TRUE);
    useColourModel({}, gEditorList, 1);
    // The identifier is kept in the printer's data: a handle that may write it.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &admin_, &all));
    printer_ = admin_;
    ui_.hPrinter = admin_;
    plat_ClearMessageBoxes();
    dlg_ = dialog();
    msg_ = msgOf(dlg_, 17);
  }
  void TearDown() override {
    plat_ClearMessageBoxes();
    plat_ClearDesktopLogs();
    startup_SetBuild(STARTUP_BUILD_2000);
    gRefuse = gChecks = 0;
    if (ui_.pStampName) GlobalFree(ui_.pStampName);
    ui_.pStampName = nullptr;
    if (msg_.pChangedId) GlobalFree(msg_.pChangedId);
    if (admin_) ClosePrinter(admin_);
    SheetTest::TearDown();
  }
  LPVOID dm() { return msg_.pDevmode; }
  LPVOID pd() { return msg_.pPrinterData; }
  static StampInfo named(const std::u16string& name, const std::u16string& text) {
    StampInfo s{};
    std::memcpy(s.szName, name.c_str(), (name.size() + 1) * 2);
    std::memcpy(s.szText, text.c_str(), (text.size() + 1) * 2);
    return s;
  }
  // Loads the built-in default stamp and names it.
  void settingsStamp(const std::u16string& name, const std::u16string& text) {
    ASSERT_EQ(uiStampEntryToDevmode(nullptr, dlg_, UI_STAMP_BUILTIN, h_, dm(), pd()), 0);
    setString(297, name, 66);
    setString(299, text, 130);
  }
  void setString(WORD id, const std::u16string& text, DWORD bytes) {
    LPCWSTR p = text.c_str();
    ASSERT_EQ(ddm_SetValue(id, dm(), pd(), 6, bytes, &p), 0);
  }
  void setNumber(WORD id, DWORD v) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(id, dm(), pd(), &type, &size, &old), 0);
    ASSERT_EQ(ddm_SetValue(id, dm(), pd(), type, size, &v), 0);
  }
  StampInfo settings() {
    StampInfo s{};
    EXPECT_EQ(uiStampGetInfoFromDevmode(dlg_, h_, dm(), pd(), &s), 1);
    return s;
  }
  WORD store(const StampInfo& s) { return qmStamp_Registration(printer_, &s, h_); }
  bool stored(const std::u16string& name, StampInfo* out = nullptr) {
    StampInfo s{};
    const bool found = qmStamp_GetStampInfo(printer_, name.c_str(), &s, FALSE, h_) == QMSTAMP_OK;
    if (out) *out = s;
    return found;
  }
  // Fills the store up to 32 stamps.
  void fillStore() {
    DWORD count = 0;
    ASSERT_EQ(qmStamp_GetEntryNum(printer_, &count, h_), QMSTAMP_OK);
    for (DWORD i = count; i < QMSTAMP_MAX_ENTRIES; ++i) {
      StampInfo s = settings();
      const std::u16string name = u"Filler " + std::u16string(1, (char16_t)(u'A' + i));
      std::memcpy(s.szName, name.c_str(), (name.size() + 1) * 2);
      ASSERT_EQ(store(s), QMSTAMP_OK) << i;
    }
  }
  std::vector<std::u16string> boxes() {
    std::vector<std::u16string> out;
    for (auto& b : plat_MessageBoxLog()) out.push_back(b.text);
    return out;
  }
  std::u16string text(UINT id) {
    WCHAR buf[300] = {};
    LoadStringW(resource_get_hInstance(), id, buf, 300);
    return buf;
  }
  HWND dlg_ = nullptr;
  HANDLE admin_ = nullptr;
  MsgInfo msg_{};
};

TEST_F(StampPage, StampRoundTripsThroughTheSettings) {
  StampInfo s = named(u"Mine", u"Private");
  s.crColor = RGB(10, 20, 30);
  s.wColorCode = 8;
  s.dwTransparent = 1;
  s.wFrame = 2;
  s.wPosition = 0x0303;
  s.dwRepeat = 1;
  s.lfFont.lfHeight = 48;
  s.lfFont.lfEscapement = 450;
  s.lfFont.lfWeight = 700;
  std::memcpy(s.lfFont.lfFaceName, u"Serif", 12);
  s.wBitmapScale = 1500;
  ASSERT_EQ(store(s), QMSTAMP_OK);
  ASSERT_EQ(uiStampEntryToDevmode(&s, dlg_, UI_STAMP_BYNAME, h_, dm(), pd()), 0);
  const StampInfo back = settings();
  EXPECT_EQ(std::memcmp(&s, &back, sizeof s), 0);
  // Clearing keeps the stamp's look but empties its name and text.
  ASSERT_EQ(uiStampEntryToDevmode(&s, dlg_, UI_STAMP_CLEAR, h_, dm(), pd()), 0);
  EXPECT_EQ(str(settings().szName), u"");
  EXPECT_EQ(str(settings().szText), u"");
  // A name the store does not hold loads nothing.
  StampInfo missing = named(u"Nobody", u"");
  EXPECT_EQ(uiStampEntryToDevmode(&missing, dlg_, UI_STAMP_BYNAME, h_, dm(), pd()), -3);
}

TEST_F(StampPage, UnregisteredStampIsRegisteredOrClearedWhenTheStoreIsFull) {
  settingsStamp(u"Visitor", u"VISITOR");
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(uiStampCheck(dlg_), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], text(430));
  StampInfo kept{};
  ASSERT_TRUE(stored(u"Visitor", &kept));
  EXPECT_EQ(str(kept.szText), u"VISITOR");

  plat_ClearMessageBoxes();
  fillStore();
  settingsStamp(u"Latecomer", u"LATE");
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(uiStampCheck(dlg_), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], text(431));
  EXPECT_FALSE(stored(u"Latecomer"));
  EXPECT_EQ(str(settings().szName), u"");
}

TEST_F(StampPage, DifferingStampAsksAndCancelRestoresTheStoredOne) {
  settingsStamp(u"Shared", u"SHARED");
  ASSERT_EQ(store(settings()), QMSTAMP_OK);
  setString(299, u"CHANGED", 130);
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(uiStampCheck(dlg_), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], text(429));
  EXPECT_EQ(str(settings().szText), u"SHARED");

  // OK writes the settings' stamp over the stored one.
  setString(299, u"CHANGED", 130);
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(uiStampCheck(dlg_), 1);
  StampInfo kept{};
  ASSERT_TRUE(stored(u"Shared", &kept));
  EXPECT_EQ(str(kept.szText), u"CHANGED");
  // A stamp equal to the stored one asks nothing.
  plat_ClearMessageBoxes();
  EXPECT_EQ(uiStampCheck(dlg_), 1);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(StampPage, EditorOkRegistersRefusesAndAsks) {
  // A new name registers and closes.
  settingsStamp(u"First", u"ONE");
  EXPECT_EQ(uiStampOKRegister(&msg_, dlg_, QMSTAMP_DLG_TEXT_NEW), 0);
  EXPECT_TRUE(stored(u"First"));
  EXPECT_TRUE(boxes().empty());

  // Renaming a stamp onto another text stamp asks (428); Cancel keeps the
  // editor open, OK overwrites.
  settingsStamp(u"Second", u"TWO");
  ASSERT_EQ(store(settings()), QMSTAMP_OK);
  setString(297, u"First", 66);
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(uiStampOKRegister(&msg_, dlg_, QMSTAMP_DLG_TEXT_NEW), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find(u"First"), std::u16string::npos);
  StampInfo kept{};
  ASSERT_TRUE(stored(u"First", &kept));
  EXPECT_EQ(str(kept.szText), u"ONE");
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(uiStampOKRegister(&msg_, dlg_, QMSTAMP_DLG_TEXT_NEW), 0);
  ASSERT_TRUE(stored(u"First", &kept));
  EXPECT_EQ(str(kept.szText), u"TWO");

  // A bitmap stamp whose path is blanks is refused (9262).
  plat_ClearMessageBoxes();
  settingsStamp(u"Logo", u"");
  setString(1857, u"   ", 522);
  EXPECT_EQ(uiStampOKRegister(&msg_, dlg_, QMSTAMP_DLG_BITMAP_NEW), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].rfind(text(9262).substr(0, 10), 0), 0u);
  EXPECT_FALSE(stored(u"Logo"));

  // The 33rd stamp is refused (427) and the editor stays open.
  plat_ClearMessageBoxes();
  fillStore();
  settingsStamp(u"Thirty-third", u"33");
  EXPECT_EQ(uiStampOKRegister(&msg_, dlg_, QMSTAMP_DLG_TEXT_NEW), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], text(427));
  EXPECT_FALSE(stored(u"Thirty-third"));
}

TEST_F(StampPage, DeleteRemovesUserStampsOnly) {
  // The first built-in stamp's name.
  DWORD count = 0, size = 0;
  qmStamp_GetStampList(printer_, nullptr, &count, &size, h_);
  std::vector<WCHAR> list(size / 2 + 1);
  ASSERT_EQ(qmStamp_GetStampList(printer_, list.data(), &count, &size, h_), QMSTAMP_OK);
  const std::u16string builtIn(list.data());
  ASSERT_EQ(_qmStamp_IsDefaultStamp(builtIn.c_str()), 1);
  settingsStamp(builtIn, u"X");
  msg_.pfnCommon = nullptr;
  EXPECT_EQ(uiStampDelete(&msg_, WM_COMMAND, MAKEWPARAM(1360, BN_CLICKED), 0, &UiIdTblStamp[5], nullptr), 0);
  EXPECT_TRUE(boxes().empty());
  EXPECT_TRUE(stored(builtIn));

  settingsStamp(u"Temporary", u"TEMP");
  ASSERT_EQ(store(settings()), QMSTAMP_OK);
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(uiStampDelete(&msg_, WM_COMMAND, MAKEWPARAM(1360, BN_CLICKED), 0, &UiIdTblStamp[5], nullptr), 0);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find(u"Temporary"), std::u16string::npos);
  EXPECT_FALSE(stored(u"Temporary"));
  EXPECT_EQ(str(settings().szName), u"");
}

TEST_F(StampPage, FreeColourOpensOnlyOnValuesEveryRowAccepts) {
  MsgInfo m = msgOf(dlg_, QMSTAMP_DLG_TEXT_NEW);
  settingsStamp(u"Unsaved", u"NEW");
  setNumber(1855, RGB(1, 2, 3));
  auto click = [&] {
    return uiStampSetFreeColor(&m, WM_COMMAND, MAKEWPARAM(1424, BN_CLICKED), 0, &kEditorRows[2], nullptr);
  };
  // A row refuses its value: no colour dialog, nothing changes.
  gRefuse = 1;
  plat_PushColorAnswer(RGB(200, 100, 50));
  EXPECT_EQ(click(), 0);
  EXPECT_EQ(gChecks, 1);
  EXPECT_TRUE(plat_CommonDialogLog().empty());
  EXPECT_EQ(value(dm(), pd(), 1855), (DWORD)RGB(1, 2, 3));

  // Accepted: the dialog opens on the free colour and its answer becomes
  // both the free colour and the stamp's colour. The check is not the OK
  // button's: the stamp is not registered by it.
  gRefuse = 0;
  EXPECT_EQ(click(), 0);
  auto calls = plat_CommonDialogLog();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, PLAT_MODAL_COLOR);
  EXPECT_EQ(calls[0].colour, (COLORREF)RGB(1, 2, 3));
  EXPECT_EQ(calls[0].flags, (DWORD)(CC_FULLOPEN | CC_RGBINIT));
  EXPECT_EQ(value(dm(), pd(), 1855), (DWORD)RGB(200, 100, 50));
  EXPECT_EQ(value(dm(), pd(), 301), (DWORD)RGB(200, 100, 50));
  EXPECT_EQ(m.dwUpdate, 1u);
  EXPECT_FALSE(stored(u"Unsaved"));

  // Cancelled: the colours stay.
  plat_PushColorCancel();
  EXPECT_EQ(click(), 0);
  EXPECT_EQ(value(dm(), pd(), 301), (DWORD)RGB(200, 100, 50));
  if (m.pChangedId) GlobalFree(m.pChangedId);
}

TEST_F(StampPage, TheBitmapFileDialogHasTheStructureSizeOfTheBuild) {
  MsgInfo m = msgOf(dlg_, QMSTAMP_DLG_BITMAP_NEW);
  const struct {
    StartupBuild build;
    DWORD size;
  } cases[] = {{STARTUP_BUILD_2000, 88}, {STARTUP_BUILD_NT4, 76}};
  for (const auto& c : cases) {
    startup_SetBuild(c.build);
    plat_ClearDesktopLogs();
    plat_PushFileAnswer(u"C:\\pictures\\logo.bmp");
    uiBitmapOpenFile(&m, WM_COMMAND, MAKEWPARAM(1475, BN_CLICKED), 0, &kEditorRows[3], nullptr);
    auto calls = plat_CommonDialogLog();
    ASSERT_EQ(calls.size(), 1u) << c.build;
    EXPECT_EQ(calls[0].structSize, c.size);
    EXPECT_EQ(calls[0].filter, text(421) + u"|*.bmp|");
    EXPECT_EQ(calls[0].initialDir, u"C:");
    EXPECT_EQ(calls[0].defaultExt, u".bmp");
    EXPECT_EQ(calls[0].flags,
              (DWORD)(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | UI_OFN_NONETWORKBUTTON));
    EXPECT_EQ(str(settings().szBitmapFile), u"C:\\pictures\\logo.bmp");
    // The path is shown as a change of the button, so that the path edit
    // takes it as its accepted text.
    EXPECT_EQ(m.dwUpdate, 1u);
    EXPECT_EQ(m.pUpdateRow, &kEditorRows[3]);
    ASSERT_TRUE(m.pChangedId);
    EXPECT_EQ(m.pChangedId[0], 1857);
    GlobalFree(m.pChangedId);
    m.pChangedId = nullptr;
    m.pUpdateRow = nullptr;
    m.dwUpdate = 0;
    setString(1857, u"", 522);
  }
}

TEST_F(StampPage, TheFontListOffersNoVerticalFontAndEachNameOnce) {
  // Installed: two TrueType families, a vertical one, a raster one, and one
  // of the model's device fonts (CS Courier, CS Triumvirate) under its name.
  const PlatFontFamily families[] = {{"Arial", PLAT_FONT_TRUETYPE, "DejaVu Sans", 0},
                                     {"@Arial", PLAT_FONT_TRUETYPE, "DejaVu Sans", 0},
                                     {"System", PLAT_FONT_RASTER, "DejaVu Sans", 0},
                                     {"CS Triumvirate", PLAT_FONT_TRUETYPE, "DejaVu Sans", 0},
                                     {"Times New Roman", PLAT_FONT_TRUETYPE, "DejaVu Serif", 0}};
  ASSERT_TRUE(plat_SetFontFamilies(families, 5));
  auto choices = [&](WORD id) {
    std::vector<std::u16string> out;
    cdmSelectInfo* info = uiTabGetSelInfoTblPtr(&msg_, id);
    for (INT i = 0; info && i < cdmGetSelectItemNum(info); ++i)
      out.push_back(str(cdmGetSelectItemData(info, i)->text));
    return out;
  };
  ASSERT_EQ(uiStampMakeLogfontlist(&msg_), 1);
  std::vector<std::u16string> installed;
  for (DWORD i = 0; i < ui_.dwLogFontNum; ++i) installed.push_back(str(ui_.pLogFont[i].lfFaceName));
  EXPECT_EQ(installed, (std::vector<std::u16string>{u"Arial", u"CS Triumvirate", u"Times New Roman"}));
  const std::vector<std::u16string> offered{u"Arial", u"CS Triumvirate", u"Times New Roman", u"CS Courier"};
  EXPECT_EQ(choices(305), offered);
  EXPECT_EQ(choices(358), offered);
  // Activated again without leaving: one list still, freed at once.
  ASSERT_EQ(uiStampMakeLogfontlist(&msg_), 1);
  EXPECT_EQ(uiTabGetUiSelInfoTblPtr(dlg_, 305)->dwUsers, 1u);
  EXPECT_EQ(uiStampDeleteLogfontlist(&msg_), 1);
  EXPECT_EQ(ui_.pLogFont, nullptr);
  EXPECT_EQ(ui_.dwLogFontNum, 0u);
  EXPECT_TRUE(choices(305).empty());
  EXPECT_TRUE(choices(358).empty());
  // Leaving a page that made no list frees nothing of others.
  const LPCWSTR other[] = {u"Other"};
  ASSERT_EQ(uiTabSelInfoMakeTbl(dlg_, resource_get_hInstance(), h_, 305, 1, other, nullptr), 0);
  EXPECT_EQ(uiStampDeleteLogfontlist(&msg_), 1);
  EXPECT_EQ(choices(305), (std::vector<std::u16string>{u"Other"}));
  plat_SetFontFamilies(nullptr, 0);
}

TEST_F(StampPage, ANewStampTakesItsTextAsNameUntilTheNameIsTyped) {
  MsgInfo m = msgOf(dlg_, QMSTAMP_DLG_TEXT_NEW);
  // The name the new-stamp editor opened with.
  settingsStamp(u"Stamp", u"STAMP");
  ui_.pStampName = (LPWSTR)GlobalAlloc(GPTR, QMSTAMP_NAME_CCH * sizeof(WCHAR));
  std::memcpy(ui_.pStampName, u"Stamp", 12);
  auto focus = [&](WORD code) {
    uiStampString(&m, WM_COMMAND, MAKEWPARAM(1388, code), 0, &kEditorRows[4], nullptr);
  };
  struct Case {
    const char16_t* typedName;  // typed into the name before, or null
    const char16_t* text;       // the text when the edit is left
    const char16_t* name;       // the name then
  } cases[] = {
      {nullptr, u"SECRET", u"SECRET"},
      {nullptr, u"STAMP", u"Stamp"},  // the text left as it was: no new name
      {u"Mine", u"SECRET", u"Mine"},
  };
  for (const Case& c : cases) {
    setString(297, c.typedName ? c.typedName : u"Stamp", 66);
    setString(299, u"STAMP", 130);
    focus(EN_SETFOCUS);
    setString(299, c.text, 130);
    focus(EN_KILLFOCUS);
    EXPECT_EQ(str(settings().szName), c.name) << (const char*)nullptr;
  }
  // An Edit dialog keeps no opening name: the name never follows the text.
  GlobalFree(ui_.pStampName);
  ui_.pStampName = nullptr;
  setString(297, u"Stamp", 66);
  focus(EN_SETFOCUS);
  setString(299, u"OTHER", 130);
  focus(EN_KILLFOCUS);
  EXPECT_EQ(str(settings().szName), u"Stamp");
  if (m.pChangedId) GlobalFree(m.pChangedId);
}

}  // namespace
