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

}  // namespace
