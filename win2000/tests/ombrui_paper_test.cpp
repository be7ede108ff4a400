// The Paper and Output pages in the document sheet of the colour model, as
// an application opens it through ombrui's DrvDocumentProperties: a
// favourite applied from the favourites combo, the output paper changed, a
// picture of both pages, OK, and the DEVMODE the application gets back; a
// favourite added, renamed, moved and deleted through the favourites
// dialogs, and what later sheets read back of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver_printer.h"
#include "machine_fixture.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "plat/win.h"
#include "plat/winddiui.h"
#include "settings/ddm_access.h"

namespace {

constexpr DWORD kAppSize = ombrtest::kAppDevmodeSize;
constexpr WORD kDuplex = 0x10, kNup = 0x127, kOutput = 0x106, kZoom = 0x107;

class OmbruiPaperPages : public ombrtest::DriverPrinterTest {
 protected:
  void SetUp() override {
    DriverPrinterTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openColourModel(3));
  }
  static int lineOf(HWND combo, const std::u16string& prefix) {
    const int n = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      WCHAR buf[300] = {};
      SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)buf);
      if (std::u16string(buf).rfind(prefix, 0) == 0) return i;
    }
    return -1;
  }
  static std::vector<std::u16string> comboLines(HWND combo) {
    std::vector<std::u16string> out;
    const int n = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      WCHAR buf[300] = {};
      SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)buf);
      out.emplace_back(buf);
    }
    return out;
  }
  // Opens the document sheet, runs `onPaper` on its Paper page and `onDialog`
  // on every dialog opened meanwhile, and closes the sheet with OK.
  void runSheet(const std::function<void(HWND)>& onPaper,
                const std::function<void(const PlatModal&)>& onDialog) {
    plat_SetModalHandler([&](const PlatModal& m) {
      if (m.kind != PLAT_MODAL_SHEET) {
        onDialog(m);
        return;
      }
      ASSERT_TRUE(plat_SheetSelectPage(m.window, 0));
      onPaper(plat_SheetPage(m.window, 0));
      plat_Click(GetDlgItem(m.window, IDOK));
    });
    std::vector<BYTE> out(kAppSize, 0);
    EXPECT_EQ(documentProperties(dm(out), nullptr, DM_PROMPT | DM_COPY), IDOK);
    plat_SetModalHandler(nullptr);
  }
};

TEST_F(OmbruiPaperPages, AFavouriteAndTheOutputPaperComeBackInTheDevmode) {
  ASSERT_NO_FATAL_FAILURE(initializePrinter());
  const std::string pictures = ombrtest::buildDir() + "/test-pictures";
  std::filesystem::create_directories(pictures);
  std::vector<std::string> written;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    ASSERT_TRUE(plat_SheetSelectPage(m.window, 0));
    HWND paper = plat_SheetPage(m.window, 0);
    ASSERT_EQ(plat_DialogTemplate(paper), 520);
    // The favourite: another one first, so that choosing it is a change.
    HWND favourites = GetDlgItem(paper, 1013);
    const int twoSided = lineOf(favourites, u"2-sided, 2 pages per sheet");
    const int draft = lineOf(favourites, u"Black and white draft");
    ASSERT_GE(twoSided, 0);
    ASSERT_GE(draft, 0);
    ASSERT_TRUE(plat_SelectLine(favourites, draft, PLAT_DROPDOWN_KEEP));
    ASSERT_TRUE(plat_SelectLine(favourites, twoSided, PLAT_DROPDOWN_KEEP));
    EXPECT_EQ(SendMessageW(favourites, CB_GETCURSEL, 0, 0), twoSided);
    // Output paper A3: the zoom follows.
    HWND output = GetDlgItem(paper, 1008);
    const int a3 = lineOf(output, u"A3");
    ASSERT_GE(a3, 0);
    ASSERT_TRUE(plat_SelectLine(output, a3, PLAT_DROPDOWN_KEEP));
    WCHAR zoom[16] = {};
    GetDlgItemTextW(paper, 1010, zoom, 16);
    EXPECT_EQ(std::u16string(zoom), u"141");
    EXPECT_TRUE(plat_WriteWindowPicture(m.window, (pictures + "/paper_page.png").c_str()));
    written.push_back(pictures + "/paper_page.png");
    ASSERT_TRUE(plat_SheetSelectPage(m.window, 1));
    HWND outputPage = plat_SheetPage(m.window, 1);
    ASSERT_EQ(plat_DialogTemplate(outputPage), 521);
    EXPECT_GT(SendDlgItemMessageW(outputPage, 1016, CB_GETCOUNT, 0, 0), 0);
    EXPECT_TRUE(plat_WriteWindowPicture(m.window, (pictures + "/output_page.png").c_str()));
    written.push_back(pictures + "/output_page.png");
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  std::vector<BYTE> out(kAppSize, 0);
  ASSERT_EQ(documentProperties(dm(out), nullptr, DM_PROMPT | DM_COPY), IDOK);
  EXPECT_TRUE(plat_ModalReports().empty());
  EXPECT_EQ(setting(out, kDuplex), 2u);
  EXPECT_EQ(setting(out, kNup), 2u);
  EXPECT_EQ(setting(out, kOutput), 8u);
  EXPECT_EQ(setting(out, kZoom), 141u);
  ASSERT_EQ(written.size(), 2u);
  for (const std::string& path : written) {
    ombrtest::Picture p;
    ASSERT_TRUE(ombrtest::readPng(path, p)) << path;
    EXPECT_GT(p.width, 200);
    EXPECT_GT(p.height, 200);
  }
}

TEST_F(OmbruiPaperPages, DraftA3IsAddedRenamedMovedAndDeletedThroughTheFavouritesDialogs) {
  ASSERT_NO_FATAL_FAILURE(initializePrinter());
  const std::string pictures = ombrtest::buildDir() + "/test-pictures/favourites";
  std::filesystem::create_directories(pictures);
  using Lines = std::vector<std::u16string>;
  const std::u16string standard = u"Standard", twoSided = u"2-sided, 2 pages per sheet",
                       draft = u"Black and white draft";
  Lines afterAdd, afterEdit, listInEdit;
  // 1. Add "Draft A3", then rename it and move it down in the Edit dialog.
  runSheet(
      [&](HWND paper) {
        HWND combo = GetDlgItem(paper, 1013);
        EXPECT_EQ(comboLines(combo), (Lines{standard, twoSided, draft}));
        ASSERT_TRUE(plat_Click(GetDlgItem(paper, 1355)));
        afterAdd = comboLines(combo);
        ASSERT_TRUE(plat_Click(GetDlgItem(paper, 1356)));
        afterEdit = comboLines(combo);
        EXPECT_TRUE(plat_WriteWindowPicture(paper, (pictures + "/paper-after-edit.png").c_str()));
      },
      [&](const PlatModal& m) {
        if (m.templateId == 929) {
          ASSERT_TRUE(plat_Type(GetDlgItem(m.window, 1698), u"Draft A3", TRUE));
          ASSERT_TRUE(plat_Type(GetDlgItem(m.window, 1700), u"A3 drafts", TRUE));
          EXPECT_TRUE(plat_WriteWindowPicture(m.window, (pictures + "/add-929-e2e.png").c_str()));
          ASSERT_TRUE(plat_Click(GetDlgItem(m.window, 1092)));
        } else if (m.templateId == 930) {
          HWND list = GetDlgItem(m.window, 1707);
          EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
          ASSERT_TRUE(plat_Type(GetDlgItem(m.window, 1705), u"Draft A3 wide", TRUE));
          ASSERT_TRUE(plat_Click(GetDlgItem(m.window, 1709)));  // Down: the rename first
          EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
          PlatControlState state;
          ASSERT_TRUE(plat_GetControlState(list, &state));
          for (const auto& line : state.lines) listInEdit.push_back(line.text);
          ASSERT_TRUE(plat_Paint(list));
          EXPECT_TRUE(plat_WriteWindowPicture(m.window, (pictures + "/edit-930-e2e.png").c_str()));
          ASSERT_TRUE(plat_Click(GetDlgItem(m.window, 1092)));
        }
      });
  EXPECT_EQ(afterAdd, (Lines{u"Draft A3", standard, twoSided, draft}));
  EXPECT_EQ(listInEdit, (Lines{standard, u"Draft A3 wide", twoSided, draft}));
  EXPECT_EQ(afterEdit, (Lines{standard, u"Draft A3 wide", twoSided, draft}));

  // 2. A new sheet reads them back from the store; the favourite is deleted.
  Lines stored, afterDelete;
  plat_ClearMessageBoxes();
  runSheet(
      [&](HWND paper) {
        HWND combo = GetDlgItem(paper, 1013);
        stored = comboLines(combo);
        ASSERT_TRUE(plat_Click(GetDlgItem(paper, 1356)));
        afterDelete = comboLines(combo);
      },
      [&](const PlatModal& m) {
        if (m.templateId != 930) return;
        HWND list = GetDlgItem(m.window, 1707);
        ASSERT_TRUE(plat_SelectLine(list, 1, PLAT_DROPDOWN_KEEP));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(m.window, 1708)));
        plat_PushMessageBoxAnswer(IDOK);
        ASSERT_TRUE(plat_Click(GetDlgItem(m.window, 1708)));
        ASSERT_TRUE(plat_Click(GetDlgItem(m.window, 1092)));
      });
  EXPECT_EQ(stored, (Lines{standard, u"Draft A3 wide", twoSided, draft}));
  EXPECT_EQ(afterDelete, (Lines{standard, twoSided, draft}));
  bool asked = false;
  for (const auto& box : plat_MessageBoxLog())
    asked = asked || box.text.find(u"Delete") != std::u16string::npos;
  EXPECT_TRUE(asked);

  // 3. The deletion was stored.
  Lines last;
  runSheet([&](HWND paper) { last = comboLines(GetDlgItem(paper, 1013)); }, [](const PlatModal&) {});
  EXPECT_EQ(last, (Lines{standard, twoSided, draft}));
  EXPECT_TRUE(plat_ModalReports().empty());
}

}  // namespace
