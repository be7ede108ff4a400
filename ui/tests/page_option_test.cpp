// The Option page of the printer sheet on the colour model's tray variant
// (with a selected-tray setting, the large-capacity option and the
// tray-module count added), driven as a user does: the first usable tray
// chosen at activation, and the device query through the scripted
// device-configuration library with what it stores and shows.
#include "page_option.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dvq_fixture.h"
#include "picture.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "settings/ddm_access.h"
#include "ui_dvq.h"
#include "ui_engine.h"
#include "ui_tabdef.h"

namespace {

constexpr WORD kTray1Paper = 0x1801, kMemory = 0x1103, kDuplexUnit = 0x1007;

// The tray variant plus: the selected tray 0x2010 (trays 1, 2, 3 and the
// large-capacity tray 11; a rule disables tray 1 without the hard disk and
// tray 2 without the finisher), the network address, the large-capacity
// option 0x101A and the tray-module count 0x1426 (2 or 3 modules, default
// 2), each asked from the device.
dddqtest::Edits optionModelEdits() {
  dddqtest::Edits edits = uitest::trayModelEdits();
  edits.push_back({"\nsettings:\n",
                   "\nsettings:\n"
                   "  selected_tray:   {id: 0x2010, type: u16}\n"
                   "  net_address:     {id: 0x2011, type: str}\n"
                   "  opt_large:       {id: 0x101A, type: bool}\n"
                   "  tray_modules:    {id: 0x1426, type: u16}\n"});
  edits.push_back(
      {"\noptions:\n",
       "\noptions:\n"
       "  - setting: selected_tray\n    name: Tray\n    default: Tray 1\n    items:\n"
       "      - {name: Tray 1, value: 1}\n      - {name: Tray 2, value: 2}\n"
       "      - {name: Tray 3, value: 3}\n      - {name: LCT, value: 11}\n"
       "  - setting: net_address\n    name: Network address\n    method: 6\n    type: u16\n    items:\n"
       "      - {name: \"0\", value: 0}\n      - {name: \"22\", value: 22}\n"
       "  - setting: opt_large\n    name: Large-capacity tray\n    method: 1\n    default: Not installed\n"
       "    items:\n      - {name: Not installed, value: 0}\n      - {name: Installed, value: 1}\n"
       "  - setting: tray_modules\n    name: Tray modules\n    default: 2 modules\n    items:\n"
       "      - {name: 2 modules, value: 2}\n      - {name: 3 modules, value: 3}\n"});
  edits.push_back(
      {"\nconstraints:\n",
       "\nconstraints:\n"
       "  - key: tray1_needs_disk\n    item: {setting: selected_tray, value: 1}\n    action: 1\n"
       "    message: \"Tray 1 needs the hard disk.\"\n"
       "    conditions: [{setting: opt_hard_disk, value: 0}]\n"
       "    solutions: [{setting: selected_tray, value: 3}]\n"
       "  - key: tray2_needs_finisher\n    item: {setting: selected_tray, value: 2}\n    action: 1\n"
       "    message: \"Tray 2 needs the finisher.\"\n"
       "    conditions: [{setting: opt_finisher, value: 0}]\n"
       "    solutions: [{setting: selected_tray, value: 3}]\n"});
  edits.push_back({"\ndevice_queries:\n",
                   "\ndevice_queries:\n"
                   "  - {target: 3, setting: opt_large, kind: 1, queries: [LargeCapacityTray]}\n"
                   "  - {target: 4, setting: tray_modules, kind: 5, queries: [TrayModuleCount]}\n"});
  return edits;
}

WndInfo* const kList[] = {uiWndInfoByDlgNo[6]};

std::string folder() {
  std::string dir = ombrtest::buildDir() + "/test-pictures/option";
  std::filesystem::create_directories(dir);
  return dir;
}

class OptionPageTest : public uitest::ColourSheetTest {
 protected:
  void SetUp() override {
    ColourSheetTest::SetUp();
    useModel(optionModelEdits(), "C35", kList, 1);
    ui_.pPortName = (LPWSTR)GlobalAlloc(GPTR, 32);
    std::memcpy(ui_.pPortName, u"IP_192.0.2.7", 26);
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    closePage();
    ColourSheetTest::TearDown();
  }
  void closePage() { uitest::closePage(page_, frame_); }
  // The Option page, activated, over the fixture's settings.
  HWND page() {
    closePage();
    page_ = showPage(sheetPage_, frame_, 503, uiDlgOption, uitest::dvqPlainProc);
    uitest::notifyPage(page_, (UINT)PSN_SETACTIVE);
    return page_;
  }
  // Sets a value in the fixture's settings in the setting's own type.
  void put(WORD id, DWORD v) { uitest::setSetting(rec_.dm(), rec_.pd(), id, v); }
  DWORD work(WORD id) { return uitest::workValue(page_, id); }
  std::u16string workText(WORD id) { return uitest::workTextOf(page_, id); }
  DWORD value(LPVOID devmode, LPVOID printerData, WORD id) {
    return uitest::settingValue(devmode, printerData, id);
  }
  static PlatControlState state(HWND dialog, INT id) { return uitest::controlState(dialog, id); }
  // The text after the tab of the option line whose name is `name`.
  std::u16string optionLine(const std::u16string& name) {
    for (auto& line : state(page_, 1046).lines)
      if (line.text.rfind(name + u"\t", 0) == 0) return line.text.substr(name.size() + 1);
    return u"<no line>";
  }
  HWND frame_ = nullptr;
  HWND page_ = nullptr;
  PROPSHEETPAGEW sheetPage_{};
};

TEST_F(OptionPageTest, ActivatingThePageSelectsTheFirstUsableTray) {
  struct Case {
    DWORD hardDisk, finisher;
    DWORD tray;
  } cases[] = {
      {1, 1, 1},  // every tray usable
      {0, 1, 2},  // tray 1 disabled
      {0, 0, 3},  // trays 1 and 2 disabled
  };
  for (const Case& c : cases) {
    put(0x1003, c.hardDisk);
    put(0x1005, c.finisher);
    put(OPT_SELECTED_TRAY, 11);
    HWND p = page();
    EXPECT_EQ(work(OPT_SELECTED_TRAY), c.tray) << c.hardDisk << c.finisher;
    EXPECT_EQ(state(p, OPT_TRAY_LIST).selection, 0);
    // The combos show the chosen tray's settings.
    WORD size = 0, orientation = 0, type = 0;
    ASSERT_TRUE(uiDvqDsp_GetTraySettingFuncId((WORD)c.tray, &size, &orientation, &type));
    const ControlTbl* sizeRow = uiSameIdTbl(p, 6, 1743);
    ASSERT_TRUE(sizeRow);
    EXPECT_EQ(uiTab_GetNowFuncID(p, sizeRow), size) << c.tray;
    closePage();
  }
}

// The device query: the options go through the page engine, memory and
// trays straight into the settings, the address into its edit; the
// tray-module count only when the large-capacity tray came back installed,
// a count outside 2 .. 3 becoming the default 2.
TEST_F(OptionPageTest, TheQueryStoresWhatTheDeviceAnswered) {
  struct Case {
    const char* what;
    int large;  // -1: not answered
    LONG modules;
    DWORD stored;
  } cases[] = {
      {"large installed, 3 modules", 1, 3, 3}, {"large installed, 1 module", 1, 1, 2},
      {"large installed, 4 modules", 1, 4, 2}, {"large not installed", 0, 2, 3},
      {"large not answered", -1, 2, 3},
  };
  for (const Case& c : cases) {
    put(OPT_TRAY_MODULES, 3);
    HWND p = page();
    scriptDevice();
    if (c.large >= 0) dev_->booleans["LargeCapacityTray#0"] = (DWORD)c.large;
    dev_->integers["TrayModuleCount#0"] = c.modules;
    ASSERT_TRUE(plat_Click(GetDlgItem(p, OPT_QUERY_BUTTON))) << c.what;
    EXPECT_EQ(work(OPT_TRAY_MODULES), c.stored) << c.what;
    if (c.large >= 0) {
      EXPECT_EQ(work(OPT_LARGE_OPTION), (DWORD)c.large) << c.what;
    }
    EXPECT_EQ(state(p, OPT_ADDRESS_EDIT).text, u"192.0.2.7") << c.what;
    EXPECT_EQ(workText(OPT_NETWORK_ADDRESS), u"192.0.2.7") << c.what;
    EXPECT_EQ(work(kMemory), 2u) << c.what;
    EXPECT_EQ(work(kDuplexUnit), 1u) << c.what;
    EXPECT_EQ(work(kTray1Paper), 9u) << c.what;  // A4 in tray 1
    EXPECT_EQ(dev_->opens, dev_->closes);
    closePage();
  }
}

TEST_F(OptionPageTest, AFailedQueryChangesNothingButTheAddressEdit) {
  put(kMemory, 1);
  HWND p = page();
  SetDlgItemTextW(p, OPT_ADDRESS_EDIT, u"198.51.100.1");
  scriptDevice();
  dev_->selectFails = true;
  ASSERT_TRUE(plat_Click(GetDlgItem(p, OPT_QUERY_BUTTON)));
  EXPECT_EQ(state(p, OPT_ADDRESS_EDIT).text, u"");
  EXPECT_EQ(work(kMemory), 1u);
  EXPECT_EQ(dev_->opens, dev_->closes);
}

TEST_F(OptionPageTest, TheListsShowTheQueriedOptionsAndAPictureIsTaken) {
  put(kMemory, 1);
  HWND p = page();
  EXPECT_EQ(optionLine(u"Memory"), u"256 MB");
  scriptDevice();
  dev_->booleans["LargeCapacityTray#0"] = 1;
  dev_->integers["TrayModuleCount#0"] = 3;
  ASSERT_TRUE(plat_Click(GetDlgItem(p, OPT_QUERY_BUTTON)));
  EXPECT_EQ(optionLine(u"Memory"), u"512 MB");
  EXPECT_EQ(optionLine(u"Duplex unit"), u"Installed");
  EXPECT_EQ(optionLine(u"Large-capacity tray"), u"Installed");
  EXPECT_EQ(optionLine(u"Tray modules"), u"3 modules");
  const std::string png = folder() + "/page-503.png";
  ASSERT_TRUE(plat_WriteWindowPicture(p, png.c_str()));
  ombrtest::Picture picture;
  ASSERT_TRUE(ombrtest::readPng(png, picture));
  EXPECT_GT(picture.width, 200);
}

}  // namespace
