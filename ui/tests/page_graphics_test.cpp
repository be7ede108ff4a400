// The Graphics page and its colour setup sheet on the colour model (with the
// colour settings the page touches added), opened from the page's buttons
// as a user does: the colour matching parameter and its help, the balance
// grid, ICC profiles chosen in the file dialog and checked by the colour
// engine, and pictures of every page.
#include "page_graphics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../../render/colour/tests/icc_builder.h"
#include "page_data_fixture.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "settings/ddm_access.h"
#include "ui_data.h"
#include "ui_engine.h"
#include "ui_tabdef.h"

namespace {

// The colour settings of the page as the model offers them.
const dddqtest::Edits kColourSettings = {
    {"\nsettings:\n",
     "\nsettings:\n"
     "  icm_mode:        {id: 0x125, type: u16}\n"
     "  icm_intent:      {id: 0x17, type: u32}\n"
     "  icm_param:       {id: 0x186, type: u16}\n"
     "  toner_colour:    {id: 0x187, type: u16}\n"
     "  balance_on:      {id: 0x523, type: bool}\n"
     "  object_type:     {id: 0x110, type: u16}\n"},
    {"\noptions:\n",
     "\noptions:\n"
     "  - setting: icm_mode\n"
     "    name: Colour matching\n"
     "    method: 2\n"
     "    default: 1\n"
     "    items:\n"
     "      - {name: \"Off\\rNo colour matching.\", value: 1}\n"
     "      - {name: \"Driver\\rThe driver matches colours.\", value: 2}\n"
     "      - {name: \"System\\rThe system matches colours.\", value: 3}\n"
     "      - {name: \"Printer\\rThe printer matches colours.\", value: 4}\n"
     "  - setting: icm_intent\n"
     "    name: Rendering intent\n"
     "    method: 2\n"
     "    default: 2\n"
     "    items:\n"
     "      - {name: \"Graphics\\rSaturated colours for charts.\", value: 1}\n"
     "      - {name: \"Pictures\\rNatural colours for photographs.\", value: 2}\n"
     "  - setting: icm_param\n"
     "    name: Matching method\n"
     "    method: 2\n"
     "    default: 0\n"
     "    items:\n"
     "      - {name: \"Fast\\rQuick matching.\", value: 0}\n"
     "      - {name: \"Exact\\rExact matching.\", value: 1}\n"
     "  - setting: balance_on\n"
     "    name: Colour balance\n"
     "    method: 1\n"
     "    default: 0\n"
     "    items:\n"
     "      - {name: \"On\", value: 1}\n"
     "      - {name: \"Off\", value: 0}\n"
     "  - setting: toner_colour\n"
     "    name: Toner\n"
     "    default: 0\n"
     "    items:\n"
     "      - {name: Black, value: 0}\n"
     "      - {name: Cyan, value: 1}\n"
     "      - {name: Magenta, value: 2}\n"
     "      - {name: Yellow, value: 3}\n"}};

// SetUp passes this list to useColourModel with a count of 4, so an added or removed entry has to
// change that number too.
WndInfo* const kList[] = {uiWndInfoByDlgNo[2], uiWndInfoByDlgNo[11], uiWndInfoByDlgNo[26],
                          uiWndInfoByDlgNo[27]};

// The directory is created on the way, and asking for one that exists is harmless, so a test may
// call this at any point and as often as it likes before writing or reading a picture.
std::string folder() {
  std::string dir = ombrtest::buildDir() + "/test-pictures/graphics";
  std::filesystem::create_directories(dir);
  return dir;
}

// The setup sheet is opened from a button on page_, so a test calls page() before
// withSetupSheet(). Settings changed in the sheet are read back with work() and workText() after
// the helper returns, when OK has ended the sheet.
class GraphicsPageTest : public uitest::OwnPageTest {
 protected:
  // The message boxes are cleared last, so the counts a test checks with boxes() start from zero
  // and hold nothing from the set-up.
  void SetUp() override {
    OwnPageTest::SetUp();
    useColourModel(kColourSettings, kList, 4);
    plat_ClearMessageBoxes();
  }
  // The Graphics page, activated, over the fixture's settings after `prepare`.
  HWND page(const std::function<void(LPVOID, LPVOID)>& prepare = nullptr) {
    return openPage(505, uiDlgGraphics, prepare);
  }
  static std::u16string text(HWND dialog, INT id) { return uitest::controlState(dialog, id).text; }
  // Opens the colour setup sheet with the button and runs `inSheet` on it
  // (the page shown first, the sheet); the sheet ends with OK.
  void withSetupSheet(INT button, const std::function<void(HWND, HWND)>& inSheet) {
    // The click on the button runs the whole sheet, and the handler does its work inside that
    // click. The flag tells a sheet that was really shown from a click that opened nothing, in
    // which case the checks in inSheet would be skipped without notice.
    bool ran = false;
    plat_SetModalHandler([&](const PlatModal& m) {
      if (m.kind != PLAT_MODAL_SHEET) return;
      ran = true;
      // The page passed on is the one the sheet opens at, which depends on the button: 1087 gives
      // dialog 506, 1091 gives 512 and 1088 gives 507.
      HWND shown = plat_SheetPage(m.window, plat_SheetCurrentPage(m.window));
      inSheet(shown, m.window);
      // A failed ASSERT in inSheet returns from that callback alone, so OK is still clicked here
      // and the sheet does not stay open.
      plat_Click(GetDlgItem(m.window, IDOK));
    });
    ASSERT_TRUE(plat_Click(GetDlgItem(page_, button)));
    // The handler holds references to ran and inSheet, which end with this call, so it must not be
    // called later.
    plat_SetModalHandler(nullptr);
    EXPECT_TRUE(ran);
  }
  // A profile file at a Windows path.
  static std::u16string profile(const std::u16string& path,
                                const std::function<void(icctest::Profile&)>& spoil) {
    // The starting point is a profile the engine accepts. A callback that spoils one field of it
    // makes that field the sole reason for a refusal.
    icctest::Profile p = icctest::srgbLikeMatrixProfile(icctest::curvGamma(2.2));
    if (spoil) spoil(p);
    // The file is written at the host path that stands for the Windows path, while the caller gets
    // the Windows path back, since that is the form the page and its file dialog work with.
    const std::string host = plat_HostPath(path.c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    p.write(host);
    return path;
  }
};

// Gives the first row with the control's id, or null when the table has none. The pointer leads
// into the table itself and is passed on to uiTabGetDspPos.
const ControlTbl* rowOf(const ControlTbl* rows, DWORD n, INT id) {
  for (DWORD i = 0; i < n; ++i)
    if (rows[i].iResId == id) return &rows[i];
  return nullptr;
}

// Control 1224 shows a different setting for each matching mode, and listPos is the table entry in
// use. The help in 1086 is the part of an item's name after the \r: in mode 3 the intent defaults
// to 2, "Pictures\rNatural colours for photographs.", so the list holds Pictures and the help
// shows the sentence. With the empty entry the help describes the mode itself.
TEST_F(GraphicsPageTest, TheMatchingModeChoosesTheParameterListAndItsHelp) {
  struct Case {
    DWORD mode;
    INT listPos;
    const char16_t* help;
  } cases[] = {
      {3, 1, u"Natural colours for photographs."},  // the intent, help row 1
      {2, 2, u"Quick matching."},                   // the 0x186 choice, help row 2
      {4, 0, u"The printer matches colours."},      // the empty entry, help row 0
      {1, 0, u"No colour matching."},
  };
  for (const Case& c : cases) {
    HWND p = page([&](LPVOID dm, LPVOID pd) { set(dm, pd, 0x125, c.mode); });
    const ControlTbl* list = rowOf(UiIdTblGraphicsColor, UI_GRAPHICS_COLOR_ROWS, 1224);
    EXPECT_EQ(uiTabGetDspPos(p, list), c.listPos) << c.mode;
    EXPECT_EQ(text(p, 1086), c.help) << c.mode;
    if (c.mode == 3) {
      auto lines = state(p, 1224).lines;
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1].text.substr(0, 8), u"Pictures");
    }
    closePage();
  }
  // Choosing mode 3 on the page switches the list to the intent.
  HWND p = page([&](LPVOID dm, LPVOID pd) { set(dm, pd, 0x125, 1); });
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, 1093), 2, PLAT_DROPDOWN_KEEP));
  EXPECT_EQ(work(0x125), 3u);
  EXPECT_EQ(uiTabGetDspPos(p, rowOf(UiIdTblGraphicsColor, UI_GRAPHICS_COLOR_ROWS, 1224)), 1);
  EXPECT_EQ(text(p, 1086), u"Natural colours for photographs.");
}

TEST_F(GraphicsPageTest, TheGuaranteeNoteShowsOnlyForModeThreeAtDepth513) {
  HWND p = page([&](LPVOID dm, LPVOID pd) {
    set(dm, pd, 0x10E, 3);
    set(dm, pd, 0x10F, 513);
  });
  EXPECT_TRUE(state(p, 1092).visible);
  EXPECT_FALSE(text(p, 1092).empty());
  closePage();
  p = page([&](LPVOID dm, LPVOID pd) { set(dm, pd, 0x10F, 1); });
  EXPECT_FALSE(state(p, 1092).visible);
}

// The checked values fit a byte of the mask for each of the levels 0 to 2, with the count being
// the bit's place in that byte plus one. For level 1, 0x400 is bit 10, so 10 - 8 + 1 = 3 cells.
// Level 0 with 0x60 has bits 5 and 6 set, and the lower one decides: 6 cells, not 7.
TEST(BalanceRange, TheFirstMaskSharingABitCountsTheCells) {
  EXPECT_EQ(uiClb_RangeCount(1, 0x400), 3);  // cells 1249, 1248, 1247
  EXPECT_EQ(uiClb_RangeCount(1, 0x100), 1);
  EXPECT_EQ(uiClb_RangeCount(1, 0x4000), 7);
  EXPECT_EQ(uiClb_RangeCount(1, 0x10040), 0);  // bits of other levels only
  EXPECT_EQ(uiClb_RangeCount(0, 0x60), 6);
  EXPECT_EQ(uiClb_RangeCount(2, 0x400000), 7);
  // Level 3 lies past the last level, so the count is 0 even with all bits of the mask set.
  EXPECT_EQ(uiClb_RangeCount(3, 0xFFFFFFFF), 0);
  EXPECT_EQ(iRangeToBitmapID[1][0], 1249);
  // Both tables are flat with a stride of 3, so the index here is 4. The grid test below relies on
  // this entry: it stores its mask in 0x189 while toner colour 1 is chosen.
  EXPECT_EQ(wIDtable[1 + 3 * 1], 0x189);
  // This is a Windows colour value, 0x00BBGGRR, so 0xFFFF00 is cyan. The picture test writes the
  // same colour as 0x00FFFF because pictures hold 0x00RRGGBB.
  EXPECT_EQ(dwColorToDensity[1 + 3 * 1], 0xFFFF00u);
}

// The colour of the grid's picture at the centre of a cell control.
uint32_t cellColour(HWND page, const ombrtest::Picture& picture, INT cell) {
  // GetWindowRect answers in screen coordinates. MapWindowPoints turns them into the page's client
  // coordinates, treating the rectangle as two points, hence the 2. The picture is read as if its
  // corner were the client corner, and the centre keeps clear of the cell's border.
  RECT r{};
  GetWindowRect(GetDlgItem(page, cell), &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  return picture.at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The mask 0x400 for level 1 means three cells, as the range test above works out, so 1249, 1248
// and 1247 are cyan and the sampled cells beyond them stay white.
TEST_F(GraphicsPageTest, TheBalanceGridFillsTheCellsOfTheLevelsMask) {
  page([&](LPVOID dm, LPVOID pd) {
    set(dm, pd, 0x523, 1);
    set(dm, pd, 0x187, 1);  // cyan
    set(dm, pd, 0x189, 0x400);
  });
  const std::string on = folder() + "/balance-on.png", off = folder() + "/balance-off.png";
  withSetupSheet(1091, [&](HWND balance, HWND sheet) {
    EXPECT_EQ(plat_DialogTemplate(balance), 512);
    EXPECT_EQ(plat_SheetCurrentPage(sheet), 1);
    ASSERT_TRUE(plat_Paint(balance));
    ASSERT_TRUE(plat_WriteWindowPicture(balance, on.c_str()));
    ombrtest::Picture picture;
    ASSERT_TRUE(ombrtest::readPng(on, picture));
    const uint32_t cyan = 0x00FFFF, white = 0xFFFFFF;  // 0x00RRGGBB
    for (INT cell : {1249, 1248, 1247}) EXPECT_EQ(cellColour(balance, picture, cell), cyan) << cell;
    for (INT cell : {1246, 1243, 1242, 1256}) EXPECT_EQ(cellColour(balance, picture, cell), white) << cell;
    // Balance off: every cell white.
    ASSERT_TRUE(plat_Click(GetDlgItem(balance, 1227)));
    // The grid is painted again before the second picture, so that the picture shows the state
    // after the click on 1227 and not the earlier cells.
    ASSERT_TRUE(plat_Paint(balance));
    ASSERT_TRUE(plat_WriteWindowPicture(balance, off.c_str()));
    ASSERT_TRUE(ombrtest::readPng(off, picture));
    for (INT cell : {1249, 1248, 1247, 1242})
      EXPECT_EQ(cellColour(balance, picture, cell), 0xFFFFFFu) << cell;
  });
}

// Monitor and scanner profiles pass without a message. A wrong magic, colour space or class gives
// 0 and one warning with a common text, while a file that cannot be opened gets a different text
// that names its path.
TEST_F(GraphicsPageTest, AProfileIsUsedOnlyWhenTheEngineAcceptsItsHeader) {
  page();
  HWND owner = page_;
  EXPECT_EQ(local_CheckICCProfile(owner, profile(u"C:\\Profiles\\good.icm", nullptr).c_str()), 1);
  EXPECT_EQ(
      local_CheckICCProfile(
          owner, profile(u"C:\\Profiles\\scan.icm", [](icctest::Profile& p) { p.cls = "scnr"; }).c_str()),
      1);
  EXPECT_TRUE(boxes().empty());
  const std::u16string unusable =
      u"This file cannot be used as a colour profile. Choose an RGB monitor or scanner profile whose path "
      u"has at "
      u"most 128 bytes.";
  struct Bad {
    const char16_t* name;
    std::function<void(icctest::Profile&)> spoil;
  } bad[] = {
      {u"C:\\Profiles\\magic.icm", [](icctest::Profile& p) { p.magic = "abcd"; }},
      {u"C:\\Profiles\\cmyk.icm", [](icctest::Profile& p) { p.space = "CMYK"; }},
      {u"C:\\Profiles\\printer.icm", [](icctest::Profile& p) { p.cls = "prtr"; }},
  };
  for (const Bad& b : bad) {
    // The log is emptied for each file, so a size of 1 proves that this very file gave one
    // message.
    plat_ClearMessageBoxes();
    EXPECT_EQ(local_CheckICCProfile(owner, profile(b.name, b.spoil).c_str()), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], unusable);
    EXPECT_EQ(plat_MessageBoxLog()[0].caption, u"Printer Driver");
    EXPECT_TRUE(plat_MessageBoxLog()[0].flags & MB_ICONWARNING);
  }
  plat_ClearMessageBoxes();
  EXPECT_EQ(local_CheckICCProfile(owner, u"C:\\Profiles\\missing.icm"), 0);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], u"The profile file cannot be opened:\nC:\\Profiles\\missing.icm");

  // A good profile whose path does not fit 128 ANSI bytes is refused, not
  // checked under a shortened name (which here names another good profile).
  const std::u16string dir = u"C:\\Profiles\\" + std::u16string(110, u'p');
  profile(dir + u"\\a.icm", nullptr);
  // The lengths are chosen to meet the limit exactly: 12 characters of "C:\Profiles\", 110 of p
  // and 6 of "\a.icm" make 128. With the 20 added the path has 148, and cut at 128 it would name
  // the good file written just before.
  const std::u16string longPath = profile(dir + u"\\a.icm" + std::u16string(20, u'x'), nullptr);
  ASSERT_GT(longPath.size(), 128u);
  plat_ClearMessageBoxes();
  EXPECT_EQ(local_CheckICCProfile(owner, longPath.c_str()), 0);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], unusable);
}

TEST_F(GraphicsPageTest, AProfileChosenInTheFileDialogIsStoredForTheMonitor) {
  page();
  const std::u16string path = profile(u"C:\\Profiles\\monitor.icm", nullptr);
  const std::string picture = folder() + "/profile.png";
  withSetupSheet(1088, [&](HWND profiles, HWND) {
    EXPECT_EQ(plat_DialogTemplate(profiles), 507);
    EXPECT_EQ(state(profiles, 1081).selection, 0);
    // A refused profile first: the dialog is shown again for the good one.
    const std::u16string bad =
        profile(u"C:\\Profiles\\bad.icm", [](icctest::Profile& p) { p.magic = "xxxx"; });
    // Answers are taken in the order pushed. One click on 1000 uses both: the bad file brings up a
    // message box and a second file dialog, which then gets the good path. This is why one box but
    // two dialog calls are expected.
    plat_PushFileAnswer(bad);
    plat_PushFileAnswer(path);
    ASSERT_TRUE(plat_Click(GetDlgItem(profiles, 1000)));
    EXPECT_EQ(boxes().size(), 1u);
    auto calls = plat_CommonDialogLog();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].title, u"Select an ICC Profile");
    auto combo = state(profiles, 1081);
    ASSERT_EQ(combo.lines.size(), 2u);
    EXPECT_EQ(combo.lines[0].text, u"None");
    // The list shows the bare file name, while the setting checked after the sheet closes holds
    // the full path.
    EXPECT_EQ(combo.lines[1].text, u"monitor.icm");
    EXPECT_EQ(combo.selection, 1);
    ASSERT_TRUE(plat_WriteWindowPicture(profiles, picture.c_str()));
  });
  EXPECT_EQ(workText(0x728), path);
  EXPECT_EQ(work(0x517), 1u);
}

TEST_F(GraphicsPageTest, TheImageComboStoresItsThreeChoices) {
  page();
  const std::u16string path = profile(u"C:\\Profiles\\image.icm", nullptr);
  withSetupSheet(1088, [&](HWND profiles, HWND) {
    plat_PushFileAnswer(path);
    ASSERT_TRUE(plat_Click(GetDlgItem(profiles, 1001)));
    auto combo = state(profiles, 1082);
    ASSERT_EQ(combo.lines.size(), 3u);
    EXPECT_EQ(combo.lines[0].text, u"Default profile");
    EXPECT_EQ(combo.lines[2].text, u"image.icm");
    EXPECT_EQ(combo.selection, 2);
    ASSERT_TRUE(plat_SelectLine(GetDlgItem(profiles, 1082), 1, PLAT_DROPDOWN_KEEP));
  });
  EXPECT_EQ(work(0x518), 0u);
  EXPECT_EQ(work(0x519), 0u);
  EXPECT_EQ(workText(0x729), path);
  withSetupSheet(1088, [&](HWND profiles, HWND) {
    ASSERT_TRUE(plat_SelectLine(GetDlgItem(profiles, 1082), 0, PLAT_DROPDOWN_KEEP));
  });
  EXPECT_EQ(work(0x518), 1u);
  EXPECT_EQ(work(0x519), 1u);
}

TEST_F(GraphicsPageTest, PicturesOfThePageAndItsSetupSheet) {
  HWND p = page([&](LPVOID dm, LPVOID pd) { set(dm, pd, 0x125, 3); });
  ASSERT_TRUE(plat_WriteWindowPicture(p, (folder() + "/page-505.png").c_str()));
  withSetupSheet(1087, [&](HWND shown, HWND sheet) {
    EXPECT_EQ(plat_DialogTemplate(shown), 506);
    // The names follow the order of the pages in the sheet, 506, 512, 507, which is not the order
    // of their numbers. The loop uses the same index for the page and the name.
    const char* names[] = {"setup-506.png", "setup-512.png", "setup-507.png"};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(plat_SheetSelectPage(sheet, i)) << i;
      ASSERT_TRUE(plat_WriteWindowPicture(sheet, (folder() + "/" + names[i]).c_str())) << i;
    }
  });
  // Reading the files back proves that they are whole pictures, and the width check rejects one of
  // trivial size.
  for (const char* name : {"page-505.png", "setup-506.png", "setup-512.png", "setup-507.png"}) {
    ombrtest::Picture picture;
    ASSERT_TRUE(ombrtest::readPng(folder() + "/" + name, picture)) << name;
    EXPECT_GT(picture.width, 200) << name;
  }
}

}  // namespace

namespace {

WndInfo* const kMonoList[] = {&uiWndInfoGraphicsMono};

// Here the test creates the frame and the page itself. They are members, null at first, so
// TearDown can close them even when a failed ASSERT ends the test early, and it does so before the
// base class takes its own state down.
class MonoGraphicsPageTest : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    useModel({}, kMonoList, 1);
  }
  void TearDown() override {
    uitest::closePage(page_, frame_);
    SheetTest::TearDown();
  }
  HWND frame_ = nullptr, page_ = nullptr;
  PROPSHEETPAGEW sheetPage_{};
};

TEST_F(MonoGraphicsPageTest, TheMonochromePageShowsTheAdjustmentForAllObjects) {
  SettingData s{rec_.dm(), rec_.pd()};
  sheetPage_.lParam = (LPARAM)uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
  frame_ = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr,
                              uitest::plainProc, 0);
  // The page gets the address of its PROPSHEETPAGEW, as a real property sheet passes it to a
  // page's WM_INITDIALOG. The lParam inside must be filled before this call, because the page is
  // set up during creation.
  page_ = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_GRAPHICS_MONO), frame_,
                             uiDlgGraphics, (LPARAM)&sheetPage_);
  ASSERT_TRUE(page_);
  ShowWindow(frame_, SW_SHOW);
  ShowWindow(page_, SW_SHOW);
  // No property sheet is there to activate the page, so the test sends the PSN_SETACTIVE
  // notification itself.
  NMHDR active{page_, 0, (UINT)PSN_SETACTIVE};
  SendMessageW(page_, WM_NOTIFY, 0, (LPARAM)&active);
  // Without "adjust per object" the rows show the setting for all objects
  // (the last of each group).
  const ControlTbl* lightness = nullptr;
  // The loop does not stop at a match, so the last row with id 1094 is kept, unlike rowOf, which
  // gives the first.
  for (const ControlTbl& r : UiIdTblGrpMono)
    if (r.iResId == 1094) lightness = &r;
  ASSERT_TRUE(lightness);
  // Positions count from 0, so 3 is the fourth entry of the row.
  EXPECT_EQ(uiTabGetDspPos(page_, lightness), 3);
  const std::string path = folder() + "/page-537.png";
  ASSERT_TRUE(plat_WriteWindowPicture(page_, path.c_str()));
  ombrtest::Picture picture;
  ASSERT_TRUE(ombrtest::readPng(path, picture));
  EXPECT_GT(picture.width, 200);
}

}  // namespace
