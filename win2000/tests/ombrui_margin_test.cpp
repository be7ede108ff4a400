// The margin sheet of the Output page in the document sheet, as an
// application opens it through ombrui's DrvDocumentProperties, on the colour
// model: full-scale margins typed for A4 reach the user's margin store, and
// the DEVMODE the application gets asks for the user's margins first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver_printer.h"
#include "machine_fixture.h"
#include "margins/ppmgn.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "plat/win.h"
#include "plat/winddiui.h"
#include "settings/ddm_access.h"

namespace {

constexpr DWORD kAppSize = ombrtest::kAppDevmodeSize;
constexpr WORD kUse = 0x183, kUserFirst = 0x1CF;

class OmbruiMarginSheet : public ombrtest::DriverPrinterTest {
 protected:
  void SetUp() override {
    DriverPrinterTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openColourModel(3));
  }
  static void type(HWND page, int id, const std::u16string& s) {
    ASSERT_TRUE(plat_Type(GetDlgItem(page, id), s, TRUE));
    SetFocus(GetDlgItem(page, 1361));
  }
};

TEST_F(OmbruiMarginSheet, FullScaleMarginsForA4ReachTheUsersStore) {
  ASSERT_NO_FATAL_FAILURE(initializePrinter());
  const std::string pictures = ombrtest::buildDir() + "/test-pictures";
  std::filesystem::create_directories(pictures);
  int marginSheets = 0;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    if (m.depth == 2) {
      ++marginSheets;
      EXPECT_EQ(m.title, u"Margins");
      ASSERT_TRUE(plat_SheetSelectPage(m.window, 2));
      HWND page = plat_SheetPage(m.window, 2);
      ASSERT_EQ(plat_DialogTemplate(page), 2440);
      ASSERT_TRUE(plat_Click(GetDlgItem(page, 1658)));
      type(page, 1666, u"12.5");  // left
      type(page, 1676, u"7.0");   // top
      EXPECT_TRUE(plat_WriteWindowPicture(m.window, (pictures + "/ombrui_full_scale.png").c_str()));
      plat_Click(GetDlgItem(m.window, IDOK));
      return;
    }
    ASSERT_TRUE(plat_SheetSelectPage(m.window, 1));
    HWND output = plat_SheetPage(m.window, 1);
    ASSERT_EQ(plat_DialogTemplate(output), 521);
    ASSERT_TRUE(plat_Click(GetDlgItem(output, 1354)));
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  std::vector<BYTE> out(kAppSize, 0);
  ASSERT_EQ(documentProperties(dm(out), nullptr, DM_PROMPT | DM_COPY), IDOK);
  EXPECT_EQ(marginSheets, 1);
  for (const auto& r : plat_ModalReports()) ADD_FAILURE() << r.what << " " << r.modal.templateId;
  EXPECT_EQ(setting(out, kUse), 1u);
  EXPECT_EQ(setting(out, kUserFirst), 1u);
  // The user's store: A4 in portrait, top, bottom, right, left.
  LONG ui[4] = {};
  ASSERT_EQ(PpMgn_GetUiMargin(printer_, 9, ui, u"SOFTWARE\\ombr\\C3500", 1), PPMGN_OK);
  EXPECT_EQ(ui[0], 70);
  EXPECT_EQ(ui[1], 46);
  EXPECT_EQ(ui[2], 46);
  EXPECT_EQ(ui[3], 125);
  ASSERT_EQ(PpMgn_GetUiMargin(printer_, 8, ui, u"SOFTWARE\\ombr\\C3500", 1), PPMGN_OK);
  EXPECT_EQ(ui[3], 46);
}

}  // namespace
