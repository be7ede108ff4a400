// The Detail page of the document sheet and its font dialog on the colour
// model (with the report, mail address and application-zoom settings
// added), driven as a user does: the zoom edit following the configuration
// list, an out-of-range zoom kept on the page, the empty mail address with
// its one-time pass, the font dialog storing its choices, and pictures.
#include "page_detail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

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

constexpr WORD kDmScale = 0xB, kFontHandling = 0x124, kTrueTypeBitmap = 0x537;

// The settings of the page the sample model lacks; the application zoom
// takes 25 .. 400 percent.
const dddqtest::Edits kDetailSettings = {
    {"\nsettings:\n",
     "\nsettings:\n"
     "  app_zoom_on:     {id: 0x52C, type: bool}\n"
     "  job_report:      {id: 0x141A, type: bool}\n"
     "  mail_address:    {id: 0x141B, type: str}\n"
     "  font_handling:   {id: 0x124, type: u16}\n"
     "  tt_bitmap:       {id: 0x537, type: bool}\n"
     "  edge_smoothing:  {id: 0x534, type: bool}\n"
     "  doc_monitor:     {id: 0x529, type: bool}\n"},
    {"    default: 100\n    items:\n      - \\{name: \"100\", value: 100\\}\n",
     "    default: 1\n    items:\n      - {name: \"25\", value: 25}\n      - {name: \"400\", value: 400}\n"},
    {"\noptions:\n",
     "\noptions:\n"
     "  - setting: app_zoom_on\n    name: Application zoom\n    method: 1\n    default: \"Off\"\n    items:\n"
     "      - {name: \"Off\", value: 0}\n      - {name: \"On\", value: 1}\n"
     "  - setting: job_report\n    name: Job end report\n    method: 1\n    default: \"Off\"\n    items:\n"
     "      - {name: \"On\", value: 1}\n      - {name: \"Off\", value: 0}\n"
     "  - setting: mail_address\n    name: Mail address\n    method: 6\n    type: u16\n    items:\n"
     "      - {name: \"0\", value: 0}\n      - {name: \"128\", value: 128}\n"
     "  - setting: font_handling\n    name: TrueType fonts\n    method: 2\n    default: 1\n    items:\n"
     "      - {name: Device fonts, value: 1}\n      - {name: Download, value: 2}\n"
     "      - {name: Substitute, value: 3}\n"
     "  - setting: edge_smoothing\n    name: Edge smoothing\n    method: 1\n    default: \"Off\"\n    "
     "items:\n"
     "      - {name: \"Off\", value: 0}\n      - {name: \"On\", value: 1}\n"
     "  - setting: doc_monitor\n    name: Document monitor\n    method: 1\n    default: \"Off\"\n    items:\n"
     "      - {name: \"Off\", value: 0}\n      - {name: \"On\", value: 1}\n"
     "  - setting: tt_bitmap\n    name: TrueType as bitmap\n    method: 1\n    default: \"Off\"\n    items:\n"
     "      - {name: \"On\", value: 1}\n      - {name: \"Off\", value: 0}\n"}};

WndInfo* const kList[] = {uiWndInfoByDlgNo[13], uiWndInfoByDlgNo[3], uiWndInfoByDlgNo[8]};

std::string folder() {
  std::string dir = ombrtest::buildDir() + "/test-pictures/detail";
  std::filesystem::create_directories(dir);
  return dir;
}

class DetailPageTest : public uitest::OwnPageTest {
 protected:
  void SetUp() override {
    OwnPageTest::SetUp();
    useColourModel(kDetailSettings, kList, 3);
    plat_ClearMessageBoxes();
  }
  // The Detail page, activated, over the fixture's settings after `prepare`.
  HWND page(const std::function<void(LPVOID, LPVOID)>& prepare = nullptr) {
    return openPage(504, uiDlgDetail, prepare);
  }
  // Leaving the page: true when the page lets the user go.
  bool leave() { return uitest::notifyPage(page_, (UINT)PSN_KILLACTIVE) == 0; }
  // The line of the configuration list whose text starts with `name`.
  int configLine(const std::u16string& name) {
    auto lines = state(page_, DTL_CONFIG_LIST).lines;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.rfind(name, 0) == 0) return (int)i;
    return -1;
  }
};

TEST_F(DetailPageTest, TheZoomEditFollowsTheListLineAndTheZoomSwitch) {
  struct Case {
    const char* what;
    DWORD zoomOn;
    DWORD permission;
    bool selectZoomLine;
    bool visible, enabled;
  } cases[] = {
      {"zoom line, zoom on", 1, 1, true, true, true},
      {"zoom line, zoom off", 0, 1, true, true, false},
      {"zoom line, zoom on, no permission", 1, 0, true, true, false},
      {"another line", 1, 1, false, false, false},
  };
  for (const Case& c : cases) {
    ui_.dwPermission = c.permission;
    HWND p = page([&](LPVOID dm, LPVOID pd) { set(dm, pd, 0x52C, c.zoomOn); });
    const int zoomLine = configLine(u"Application zoom");
    ASSERT_GE(zoomLine, 0) << c.what;
    HWND list = GetDlgItem(p, DTL_CONFIG_LIST);
    const int line = c.selectZoomLine ? zoomLine : configLine(u"Image compression");
    ASSERT_GE(line, 0);
    ASSERT_TRUE(plat_SelectLine(list, line, PLAT_DROPDOWN_KEEP)) << c.what;
    const PlatControlState edit = state(p, DTL_ZOOM_EDIT);
    if (c.visible) {
      EXPECT_TRUE(edit.visible) << c.what;
      EXPECT_EQ(edit.enabled, c.enabled) << c.what;
      EXPECT_EQ(state(p, 3305).enabled, c.enabled) << c.what;
    } else {
      EXPECT_FALSE(edit.visible) << c.what;
    }
    // A fresh activation shows the same.
    NMHDR active{p, 0, (UINT)PSN_SETACTIVE};
    SendMessageW(p, WM_NOTIFY, 0, (LPARAM)&active);
    EXPECT_EQ(state(p, DTL_ZOOM_EDIT).enabled, edit.enabled) << c.what;
    EXPECT_EQ(state(p, DTL_ZOOM_EDIT).visible, edit.visible) << c.what;
    closePage();
  }
  // Switching the zoom off and on again in the value combo while its line is
  // selected.
  HWND p = page([&](LPVOID dm, LPVOID pd) { set(dm, pd, 0x52C, 1); });
  ASSERT_TRUE(
      plat_SelectLine(GetDlgItem(p, DTL_CONFIG_LIST), configLine(u"Application zoom"), PLAT_DROPDOWN_KEEP));
  EXPECT_TRUE(state(p, DTL_ZOOM_EDIT).enabled);
  for (DWORD on : {0u, 1u, 0u}) {
    auto combo = state(p, 3303);
    int line = -1;
    for (size_t i = 0; i < combo.lines.size(); ++i)
      if (combo.lines[i].text == (on ? u"On" : u"Off")) line = (int)i;
    ASSERT_GE(line, 0);
    ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, 3303), line, PLAT_DROPDOWN_KEEP));
    EXPECT_EQ(work(0x52C), on);
    EXPECT_EQ(state(p, DTL_ZOOM_EDIT).enabled, on == 1) << on;
    EXPECT_EQ(state(p, 3305).enabled, on == 1) << on;
  }
  // A double click on the line switches the zoom itself.
  for (DWORD on : {1u, 0u}) {
    ASSERT_TRUE(plat_DoubleClick(GetDlgItem(p, DTL_CONFIG_LIST), configLine(u"Application zoom")));
    EXPECT_EQ(work(0x52C), on);
    EXPECT_EQ(state(p, DTL_ZOOM_EDIT).enabled, on == 1) << on;
  }
  // Another line hides the zoom, its own line shows it again.
  HWND list = GetDlgItem(p, DTL_CONFIG_LIST);
  ASSERT_TRUE(plat_SelectLine(list, configLine(u"Image compression"), PLAT_DROPDOWN_KEEP));
  EXPECT_FALSE(state(p, DTL_ZOOM_EDIT).visible);
  ASSERT_TRUE(plat_SelectLine(list, configLine(u"Application zoom"), PLAT_DROPDOWN_KEEP));
  EXPECT_TRUE(state(p, DTL_ZOOM_EDIT).visible);
  EXPECT_FALSE(state(p, DTL_ZOOM_EDIT).enabled);
  // The keys move the selection as the mouse does.
  ASSERT_TRUE(plat_Key(list, VK_UP));
  EXPECT_EQ(state(p, DTL_CONFIG_LIST).selection, configLine(u"Edge smoothing"));
  EXPECT_FALSE(state(p, DTL_ZOOM_EDIT).visible);
  ASSERT_TRUE(plat_Key(list, VK_DOWN));
  EXPECT_EQ(state(p, DTL_CONFIG_LIST).selection, configLine(u"Application zoom"));
  EXPECT_TRUE(state(p, DTL_ZOOM_EDIT).visible);
  EXPECT_FALSE(state(p, DTL_ZOOM_EDIT).enabled);
  // Default switches the zoom off again.
  ASSERT_TRUE(plat_DoubleClick(list, configLine(u"Application zoom")));
  ASSERT_EQ(work(0x52C), 1u);
  EXPECT_TRUE(state(p, DTL_ZOOM_EDIT).enabled);
  ASSERT_TRUE(plat_Click(GetDlgItem(p, 1090)));
  EXPECT_EQ(work(0x52C), 0u);
  EXPECT_FALSE(state(p, DTL_ZOOM_EDIT).enabled);
}

// The document monitor's line is offered only with the document monitor;
// its note shows while the line is chosen.
TEST_F(DetailPageTest, TheMonitorLineAndItsNoteFollowTheDocumentMonitor) {
  ui_.dwDocMonitor = 0;
  page();
  EXPECT_EQ(configLine(u"Document monitor"), -1);
  ui_.dwDocMonitor = 1;
  HWND p = page();
  const int monitor = configLine(u"Document monitor");
  ASSERT_GE(monitor, 0);
  ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, DTL_CONFIG_LIST), monitor, PLAT_DROPDOWN_KEEP));
  EXPECT_TRUE(state(p, 3302).visible);
  EXPECT_FALSE(state(p, DTL_ZOOM_EDIT).visible);
  ASSERT_TRUE(
      plat_SelectLine(GetDlgItem(p, DTL_CONFIG_LIST), configLine(u"Application zoom"), PLAT_DROPDOWN_KEEP));
  EXPECT_FALSE(state(p, 3302).visible);
}

// A zoom outside 25 .. 400 that was not typed anew keeps the user on the
// page with the focus on 1185; losing the edit's focus shows 700 and brings
// the focus back.
TEST_F(DetailPageTest, AnOutOfRangeZoomIsRefusedWithTheFocusOn1185) {
  struct Case {
    DWORD scale;
    bool keeps;
  } cases[] = {{500, true}, {24, true}, {400, false}, {25, false}, {100, false}};
  for (const Case& c : cases) {
    HWND p = page([&](LPVOID dm, LPVOID pd) {
      set(dm, pd, 0x52C, 1);
      set(dm, pd, kDmScale, c.scale);
    });
    ASSERT_TRUE(
        plat_SelectLine(GetDlgItem(p, DTL_CONFIG_LIST), configLine(u"Application zoom"), PLAT_DROPDOWN_KEEP));
    HWND edit = GetDlgItem(p, DTL_ZOOM_EDIT);
    ASSERT_TRUE(IsWindowEnabled(edit));
    EXPECT_EQ(
        state(p, DTL_ZOOM_EDIT).text, std::u16string(u"") +
                                          [&] {
                                            std::string n = std::to_string(c.scale);
                                            return std::u16string(n.begin(), n.end());
                                          }())
        << c.scale;
    SetFocus(edit);
    EXPECT_EQ(!leave(), c.keeps) << c.scale;
    if (c.keeps) {
      EXPECT_EQ(GetFocus(), GetDlgItem(p, DTL_ZOOM_FOCUS)) << c.scale;
    }
    for (auto& b : boxes()) ADD_FAILURE() << c.scale << ": " << std::string(b.begin(), b.end());
    closePage();
  }
  // Leaving the edit itself with the stored 500 names the range.
  HWND p = page([&](LPVOID dm, LPVOID pd) {
    set(dm, pd, 0x52C, 1);
    set(dm, pd, kDmScale, 500);
  });
  ASSERT_TRUE(
      plat_SelectLine(GetDlgItem(p, DTL_CONFIG_LIST), configLine(u"Application zoom"), PLAT_DROPDOWN_KEEP));
  HWND edit = GetDlgItem(p, DTL_ZOOM_EDIT);
  ASSERT_TRUE(plat_Click(edit));
  ASSERT_TRUE(plat_Click(GetDlgItem(p, 1044)));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], u"Scale\n\nEnter a value from 25 to 400.");
  EXPECT_TRUE(plat_MessageBoxLog()[0].flags & MB_ICONWARNING);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(work(kDmScale), 500u);
  // A zoom typed anew within the range is taken.
  plat_ClearMessageBoxes();
  ASSERT_TRUE(plat_Type(edit, u"150", TRUE));
  ASSERT_TRUE(plat_Click(GetDlgItem(p, 1044)));
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(work(kDmScale), 150u);
  SetFocus(edit);
  EXPECT_TRUE(leave());
}

// The job end report needs a mail address: leaving the page or opening the
// font dialog with an empty one is refused with 739; the version button
// lets the next check pass once.
TEST_F(DetailPageTest, AnEmptyMailAddressIsRefusedWhileTheReportIsOn) {
  const std::u16string message =
      u"\"Job end report\" is on, but \"Mail address\" is empty. Enter the address that receives the report.";
  int modals = 0;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_DIALOG) return;
    ++modals;
    plat_Click(GetDlgItem(m.window, 1092));
  });
  HWND p = page();
  // Report off: an empty address is fine.
  EXPECT_TRUE(leave());
  ASSERT_TRUE(plat_Click(GetDlgItem(p, 3292)));
  EXPECT_EQ(work(0x141A), 1u);
  EXPECT_FALSE(leave());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], message);
  EXPECT_EQ(plat_MessageBoxLog()[0].caption, u"Printer Driver");
  EXPECT_TRUE(plat_MessageBoxLog()[0].flags & MB_ICONWARNING);
  EXPECT_EQ(GetFocus(), GetDlgItem(p, DTL_MAIL_EDIT));
  // The font button is refused the same way, its dialog not opened.
  plat_ClearMessageBoxes();
  ASSERT_TRUE(plat_Click(GetDlgItem(p, 3311)));
  EXPECT_EQ(modals, 0);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], message);
  EXPECT_EQ(GetFocus(), GetDlgItem(p, DTL_MAIL_EDIT));
  // The version button opens its dialog, which leaves the page's controls
  // first: that one check is passed. The next leave is refused again.
  plat_ClearMessageBoxes();
  ASSERT_TRUE(plat_Click(GetDlgItem(p, 3312)));
  EXPECT_EQ(modals, 1);
  for (auto& b : boxes()) ADD_FAILURE() << std::string(b.begin(), b.end());
  EXPECT_FALSE(leave());
  EXPECT_EQ(boxes().size(), 1u);
  // An address lets the page go.
  ASSERT_TRUE(plat_Type(GetDlgItem(p, DTL_MAIL_EDIT), u"ops@example.com", TRUE));
  EXPECT_TRUE(leave());
  EXPECT_EQ(workText(0x141B), u"ops@example.com");
}

// The font dialog from the page's button: its radios, check box and combos
// over the font settings; OK keeps the choices, Cancel drops them.
TEST_F(DetailPageTest, TheFontDialogStoresItsChoicesAtOk) {
  HWND p = page();
  const std::string png = folder() + "/font-869.png";
  auto run = [&](INT button) {
    bool ran = false;
    plat_SetModalHandler([&](const PlatModal& m) {
      if (m.kind != PLAT_MODAL_DIALOG) return;
      ran = true;
      HWND d = m.window;
      EXPECT_EQ(plat_DialogTemplate(d), 869);
      EXPECT_EQ(state(d, 1035).checked, BST_CHECKED);
      EXPECT_EQ(state(d, 3140).checked, BST_UNCHECKED);
      auto names = state(d, 871);
      ASSERT_EQ(names.lines.size(), 2u);
      EXPECT_EQ(names.lines[names.selection].text, u"Courier");
      EXPECT_EQ(state(d, 1390).text, u"12.0");  // tenths of a point
      ASSERT_TRUE(plat_Click(GetDlgItem(d, 1037)));
      ASSERT_TRUE(plat_Click(GetDlgItem(d, 3140)));
      ASSERT_TRUE(plat_SelectLine(GetDlgItem(d, 871), 1, PLAT_DROPDOWN_KEEP));
      EXPECT_EQ(state(d, 1035).checked, BST_UNCHECKED);
      ASSERT_TRUE(plat_Type(GetDlgItem(d, 1390), u"10.5", TRUE));
      if (button == 1092) {
        EXPECT_TRUE(plat_WriteWindowPicture(d, png.c_str()));
      }
      ASSERT_TRUE(plat_Click(GetDlgItem(d, button)));
    });
    ASSERT_TRUE(plat_Click(GetDlgItem(p, 3311)));
    plat_SetModalHandler(nullptr);
    EXPECT_TRUE(ran);
  };
  run(1091);
  EXPECT_EQ(work(kFontHandling), 1u);
  EXPECT_EQ(work(kTrueTypeBitmap), 0u);
  EXPECT_EQ(work(0x180), 0x1001u);
  EXPECT_EQ(work(0x181), 120u);
  run(1092);
  EXPECT_TRUE(boxes().empty());
  EXPECT_TRUE(plat_ModalReports().empty());  // OK closed it
  EXPECT_EQ(work(kFontHandling), 3u);
  EXPECT_EQ(work(kTrueTypeBitmap), 1u);
  EXPECT_EQ(work(0x180), 0x1002u);
  EXPECT_EQ(work(0x181), 105u);
  ombrtest::Picture picture;
  ASSERT_TRUE(ombrtest::readPng(png, picture));
  EXPECT_GT(picture.width, 200);
  // The page's picture with the zoom line chosen.
  ASSERT_TRUE(
      plat_SelectLine(GetDlgItem(p, DTL_CONFIG_LIST), configLine(u"Application zoom"), PLAT_DROPDOWN_KEEP));
  ASSERT_TRUE(plat_WriteWindowPicture(p, (folder() + "/page-504.png").c_str()));
  ASSERT_TRUE(ombrtest::readPng(folder() + "/page-504.png", picture));
  EXPECT_GT(picture.width, 200);
}

// A model without a record for dmScale has no function-level action to
// carry the list's choice: the zoom controls take it all the same.
class DetailPageWithoutScaleRecord : public DetailPageTest {
 protected:
  void SetUp() override {
    uitest::SheetTest::SetUp();
    dddqtest::Edits edits = kDetailSettings;
    edits[1] = {
        "  - setting: dm_scale\n    name: Scale\n    method: 4\n    default: 100\n    items:\n"
        "      - \\{name: \"100\", value: 100\\}\n",
        ""};
    useColourModel(edits, kList, 3);
  }
};

TEST_F(DetailPageWithoutScaleRecord, TheZoomEditIsDisabledWhileTheZoomIsOff) {
  struct Case {
    DWORD zoomOn;
    const char16_t* line;
    bool visible, enabled;
  } cases[] = {
      {0, u"Application zoom", true, false},
      {1, u"Application zoom", true, true},
      {1, u"Edge smoothing", false, false},
  };
  for (const Case& c : cases) {
    HWND p = page([&](LPVOID dm, LPVOID pd) { set(dm, pd, 0x52C, c.zoomOn); });
    ASSERT_TRUE(plat_SelectLine(GetDlgItem(p, DTL_CONFIG_LIST), configLine(c.line), PLAT_DROPDOWN_KEEP));
    EXPECT_EQ(state(p, DTL_ZOOM_EDIT).visible, c.visible) << c.zoomOn;
    EXPECT_EQ(state(p, DTL_ZOOM_EDIT).enabled, c.enabled) << c.zoomOn;
    EXPECT_EQ(state(p, 1760).visible, c.visible) << c.zoomOn;
    EXPECT_EQ(state(p, 1760).enabled, c.enabled) << c.zoomOn;
    closePage();
  }
}

}  // namespace
