// The TrueType substitution dialog of the colour model through its real
// procedure, template and table.

#include "dlg_fontsubst.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "page_data_fixture.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "ttsubst/ttsubst.h"
#include "ui_engine.h"
#include "ui_entry.h"
#include "ui_tabdef.h"

namespace {

// LB_GETTEXT is given no buffer size, so a line has to stay below 300 characters. For a line
// number the list does not have, the text stays empty.
std::u16string lineText(HWND list, int line) {
  WCHAR buf[300] = {};
  SendMessageW(list, LB_GETTEXT, (WPARAM)line, (LPARAM)buf);
  return buf;
}

// Callers pass the face name with its tab, so that Arial does not also match a longer name that
// begins with it. Gives -1 if no line fits.
int lineStarting(HWND list, const std::u16string& prefix) {
  const int n = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i)
    if (lineText(list, i).rfind(prefix, 0) == 0) return i;
  return -1;
}

std::u16string comboText(HWND combo, int line) {
  WCHAR buf[300] = {};
  SendMessageW(combo, CB_GETLBTEXT, (WPARAM)line, (LPARAM)buf);
  return buf;
}

class FontSubstDialog : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    WndInfo* const list[] = {uiWndInfoByDlgNo[23]};
    useColourModel({}, list, 1);
    // OK stores the table only with this right. It is set for each test because a test below takes
    // it away.
    plat_SetAdministrator(TRUE);
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    plat_SetModalHandler(nullptr);
    SheetTest::TearDown();
  }
  // Runs the dialog over a table of the sheet; the script drives it.
  INT_PTR run(const std::function<void(HWND)>& script) {
    SettingData s{rec_.dm(), rec_.pd()};
    LParamTbl* table = uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
    EXPECT_TRUE(table);
    // DialogBoxParamW does not return before the script has ended the dialog, so the handler is
    // installed first. It refers to script and is removed before run returns. The result is the
    // identifier of the button that closed the dialog.
    plat_SetModalHandler([&](const PlatModal& m) {
      if (m.kind == PLAT_MODAL_DIALOG) script(m.window);
    });
    INT_PTR result = DialogBoxParamW(resource_get_hInstance(), MAKEINTRESOURCEW(513), nullptr, uiDlgFontSubst,
                                     (LPARAM)table);
    plat_SetModalHandler(nullptr);
    uiLParamDeleteLParamTbl(&table);
    return result;
  }
  std::u16string stored(const char16_t* face) {
    // Asks for the stored table without falling back on the device data's default. No table at all
    // and no pair for the face give different texts. The found name is copied before the table is
    // freed, as it may point into it.
    LPWSTR table = ttsb_CurrentTrueTypeSubstTableNODEFAULT(printer_, 0);
    if (!table) return u"<none stored>";
    LPCWSTR sub = ttsb_FindTrueTypeSubstTable(table, face);
    std::u16string out = sub ? sub : u"<no pair>";
    ttsb_FreeTrueTypeSubstTable(table);
    return out;
  }
};

TEST_F(FontSubstDialog, ArialGetsAPrinterFontAndTheTableIsStoredAtOk) {
  const std::string dir = root_ + "/pictures";
  std::filesystem::create_directories(dir);
  const std::string png = dir + "/font_substitution.png";
  std::u16string before, chosenName, after;
  const INT_PTR result = run([&](HWND d) {
    HWND list = GetDlgItem(d, FSB_FONT_LIST), combo = GetDlgItem(d, FSB_PRNFONT_LIST);
    const int arial = lineStarting(list, u"Arial\t");
    ASSERT_GE(arial, 0);
    const int fonts = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
    ASSERT_GE(fonts, 3);  // none and at least two printer fonts
    EXPECT_EQ(comboText(combo, 0), u"(Do not substitute)");
    before = lineText(list, arial);
    // The device data's default pairs Arial with a printer font.
    ASSERT_TRUE(plat_SelectLine(list, arial, PLAT_DROPDOWN_KEEP));
    EXPECT_GT(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(IsWindowEnabled(combo));
    // Another printer font chosen in the combo.
    const int pick = (int)SendMessageW(combo, CB_GETCURSEL, 0, 0) == 1 ? 2 : 1;
    chosenName = comboText(combo, pick);
    ASSERT_TRUE(plat_SelectLine(combo, pick, PLAT_DROPDOWN_KEEP));
    // A choice in the combo rewrites the selected list line, and the selection must survive that,
    // as the next choice acts on the same line.
    EXPECT_EQ(lineText(list, arial), u"Arial\t" + chosenName);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), arial);
    // The last printer font, then a double click wraps to none and on to the first.
    ASSERT_TRUE(plat_SelectLine(combo, fonts - 1, PLAT_DROPDOWN_KEEP));
    // A double click moves the pair one line on in the combo: from the last line, fonts - 1, to 0
    // and then to 1.
    ASSERT_TRUE(plat_DoubleClick(list, arial));
    EXPECT_EQ(lineText(list, arial), u"Arial\t(Do not substitute)");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    ASSERT_TRUE(plat_DoubleClick(list, arial));
    EXPECT_EQ(lineText(list, arial), u"Arial\t" + comboText(combo, 1));
    ASSERT_TRUE(plat_SelectLine(combo, pick, PLAT_DROPDOWN_KEEP));
    after = lineText(list, arial);
    EXPECT_TRUE(plat_WriteWindowPicture(d, png.c_str()));
    EXPECT_TRUE(plat_Click(GetDlgItem(d, FSB_OK)));
  });
  EXPECT_EQ(result, FSB_OK);
  EXPECT_NE(before, after);
  EXPECT_EQ(stored(u"Arial"), chosenName);
  EXPECT_EQ(ui_.pFontInfo, nullptr);  // freed with the dialog
  ombrtest::Picture pic;
  ASSERT_TRUE(ombrtest::readPng(png, pic));
}

TEST_F(FontSubstDialog, CancelAndDefaultStoreNothingAndARefusedPrinterEndsAllTheSame) {
  // Cancel after a change: nothing stored.
  EXPECT_EQ(run([&](HWND d) {
              HWND list = GetDlgItem(d, FSB_FONT_LIST);
              ASSERT_TRUE(plat_DoubleClick(list, lineStarting(list, u"Arial\t")));
              EXPECT_TRUE(plat_Click(GetDlgItem(d, FSB_CANCEL)));
            }),
            FSB_CANCEL);
  EXPECT_EQ(stored(u"Arial"), u"<none stored>");
  // Default brings the device data's pair back.
  std::u16string defaultLine, changed, restored;
  run([&](HWND d) {
    HWND list = GetDlgItem(d, FSB_FONT_LIST);
    const int arial = lineStarting(list, u"Arial\t");
    defaultLine = lineText(list, arial);
    ASSERT_TRUE(plat_DoubleClick(list, arial));
    changed = lineText(list, arial);
    EXPECT_TRUE(plat_Click(GetDlgItem(d, FSB_DEFAULT)));
    // The line is looked up again, since Default may fill the list anew and move it.
    restored = lineText(list, lineStarting(list, u"Arial\t"));
    EXPECT_TRUE(plat_Click(GetDlgItem(d, FSB_CANCEL)));
  });
  // Makes sure the double click changed something; otherwise the next check would hold even if
  // Default did nothing.
  EXPECT_NE(changed, defaultLine);
  EXPECT_EQ(restored, defaultLine);
  // Without the right to change the printer, OK ends the dialog and stores nothing.
  plat_SetAdministrator(FALSE);
  EXPECT_EQ(run([&](HWND d) {
              HWND list = GetDlgItem(d, FSB_FONT_LIST);
              ASSERT_TRUE(plat_DoubleClick(list, lineStarting(list, u"Arial\t")));
              EXPECT_TRUE(plat_Click(GetDlgItem(d, FSB_OK)));
            }),
            FSB_OK);
  // A result of FSB_OK is therefore no proof of a stored table: without the right, the dialog
  // closes with the same value as after a successful store.
  EXPECT_EQ(stored(u"Arial"), u"<none stored>");
}

}  // namespace
