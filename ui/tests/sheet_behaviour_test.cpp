// What the sheets of the shipped sample models do as a user meets them,
// through the printer-interface DLL loaded by name and the real pages and
// dialogs: the controls show the settings as they are and hand back what the
// user chose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shipped_sheet_fixture.h"

namespace {

using uitest::ShippedSheetTest;

// An on/off setting's box shows its setting (off: not ticked), and ticking it
// turns the setting on: the models give the "On" choice the value 1.
struct CheckBoxCase {
  const char* model;
  int page;
  int opener;  // the page's button that opens the box's dialog; 0 on the page
  int box;
  WORD setting;
};
class CheckBoxes : public ShippedSheetTest, public ::testing::WithParamInterface<CheckBoxCase> {};

TEST_P(CheckBoxes, ShowTheirSettingAndTickingTurnsItOn) {
  const CheckBoxCase& c = GetParam();
  install(c.model);
  bool ticked = false;
  auto tick = [&](HWND dialog) {
    ticked = true;
    HWND box = GetDlgItem(dialog, c.box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dialog, c.box), (UINT)BST_UNCHECKED);
    ASSERT_TRUE(plat_Click(box));
    EXPECT_EQ(IsDlgButtonChecked(dialog, c.box), (UINT)BST_CHECKED);
  };
  std::vector<BYTE> out = documentSheet(
      [&](HWND sheet) {
        HWND p = page(sheet, c.page);
        if (c.opener)
          EXPECT_TRUE(plat_Click(GetDlgItem(p, c.opener)));
        else
          tick(p);
      },
      [&](HWND dialog, int) {
        tick(dialog);
        plat_Click(GetDlgItem(dialog, 1092));
      });
  EXPECT_TRUE(ticked);
  EXPECT_EQ(value(out, c.setting), 1u);
}

INSTANTIATE_TEST_SUITE_P(ShippedModels, CheckBoxes,
                         ::testing::Values(CheckBoxCase{"c35", 0, 0, 1031, 18},        // Collate
                                           CheckBoxCase{"c35", 0, 0, 1184, 0x501},     // Zoom
                                           CheckBoxCase{"c35", 2, 0, 1353, 0x509},     // light colours
                                           CheckBoxCase{"c35", 1, 1001, 1211, 0x521},  // transparencies
                                           CheckBoxCase{"m28", 0, 0, 1031, 18}));      // Collate

// The Default button of a page sets its settings to the model's defaults
// and every list and combo box of the page shows them: a line chosen before
// is not left on screen (nor returned on OK).
struct DefaultCase {
  const char* model;
  bool printerSheet;
  int page;
  int listOfSettings;  // a list whose line picks the setting the combo shows; 0 none
  const char16_t* settingLine;
  int combo;
  const char16_t* choice;
  const char16_t* byDefault;
  WORD setting;
  DWORD defaultValue;
};
class DefaultButton : public ShippedSheetTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultButton, ShowsTheDefaultsInEveryList) {
  const DefaultCase& c = GetParam();
  install(c.model);
  bool ran = false;
  auto steps = [&](HWND sheet) {
    ran = true;
    HWND p = page(sheet, c.page);
    if (c.listOfSettings) {
      const PlatControlState list = state(p, c.listOfSettings);
      int line = -1;
      for (size_t i = 0; i < list.lines.size(); ++i)
        if (list.lines[i].text.rfind(c.settingLine, 0) == 0) line = (int)i;
      ASSERT_GE(line, 0);
      ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, c.listOfSettings), line, PLAT_DROPDOWN_KEEP));
    }
    choose(p, c.combo, c.choice);
    ASSERT_EQ(chosen(p, c.combo), c.choice);
    ASSERT_TRUE(plat_Click(GetDlgItem(p, 1090)));
    EXPECT_EQ(chosen(p, c.combo), c.byDefault);
  };
  if (c.printerSheet) {
    printerSheet(steps);
  } else {
    std::vector<BYTE> out = documentSheet(steps);
    EXPECT_EQ(value(out, c.setting), c.defaultValue);
  }
  EXPECT_TRUE(ran);
}

INSTANTIATE_TEST_SUITE_P(
    ShippedModels, DefaultButton,
    ::testing::Values(
        // Graphics: colour mode.
        DefaultCase{"c35", false, 2, 0, nullptr, 1079, u"Black and white", u"Colour", 270, 2},
        // Details: image compression, chosen in the settings list.
        DefaultCase{"c35", false, 4, 3300, u"Image compression", 3303, u"Run-length", u"JPEG", 330, 2},
        DefaultCase{"m28", false, 4, 3300, u"Image compression", 3303, u"None", u"Run-length", 330, 1},
        // Init: the header print limit.
        DefaultCase{"c35", true, 0, 0, nullptr, 1063, u"Administrator only", u"No limit", 0x1412, 0}));

}  // namespace
