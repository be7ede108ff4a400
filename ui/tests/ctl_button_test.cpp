// Push buttons on the monochrome model, clicked in real dialogs: OK and
// Cancel of a child dialog opened by a button, a child sheet, help, the
// Default button with a constraint the defaults break, the file dialog with
// its checks and stores, folder names between '%', and the shell.
#include "ctl_button.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "page_data_fixture.h"
#include "plat/commdlg.h"
#include "plat/controls.h"
#include "plat/file.h"
#include "plat/script.h"
#include "startup/startup.h"
#include "ui_engine.h"
#include "ui_update.h"

namespace {

constexpr INT kParentNo = 17;  // the stamp page's number: message 448 names its limits in order
constexpr INT kChildNo = 23;
constexpr INT kTabNo = 24;
constexpr INT kOpenButton = 3001;   // opens the child dialog
constexpr INT kSheetButton = 3002;  // opens the child sheet
constexpr INT kFileButton = 3003;
constexpr INT kUrlButton = 3004;
constexpr INT kDefaultButton = 1090;

struct Seen {
  INT dlgNo;
  UINT message;
  UINT code;
};
std::vector<Seen> gSeen;
std::vector<std::vector<WORD>> gUpdates;
INT gCheckAnswer = 0;

INT record(INT dlgNo, UINT message, LPARAM lParam) {
  gSeen.push_back({dlgNo, message, message == WM_NOTIFY && lParam ? ((const NMHDR*)lParam)->code : 0});
  if (message == UI_MSG_UPDATE) {
    std::vector<WORD> ids;
    for (auto* id = (const WORD*)lParam; id && *id; ++id) ids.push_back(*id);
    gUpdates.push_back(ids);
  }
  return message == UI_MSG_CHECK ? gCheckAnswer : 0;
}
INT parentRow(MsgInfo*, UINT m, WPARAM, LPARAM l, const ControlTbl*, LPVOID) {
  return record(kParentNo, m, l);
}
INT childRow(MsgInfo*, UINT m, WPARAM, LPARAM l, const ControlTbl*, LPVOID) { return record(kChildNo, m, l); }
INT tabRow(MsgInfo*, UINT m, WPARAM, LPARAM l, const ControlTbl*, LPVOID) { return record(kTabNo, m, l); }

// A click on the child's user edit stores landscape.
INT landscapeRow(MsgInfo* msg, UINT message, WPARAM, LPARAM, const ControlTbl* row, LPVOID) {
  if (message != WM_COMMAND) return 0;
  WORD* changed = nullptr;
  DWORD_PTR landscape = 2;
  if (uiSetRightData(msg, nullptr, uiGetNowDmData(uiGetDlgHWnd(msg), row), nullptr, &landscape, &changed) ==
      1)
    uiSetUpDateMsgInfo(msg, 1, changed, row);
  return 0;
}

INT_PTR CALLBACK parentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uitest::engineDispatch(w, m, wp, lp, kParentNo, UI_WND_ROOT);
}
INT_PTR CALLBACK childProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uitest::engineDispatch(w, m, wp, lp, kChildNo, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK tabProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uitest::engineDispatch(w, m, wp, lp, kTabNo, UI_WND_CHILDTAB);
}

// The file table of a form folder: at most 8 characters of file name, 127
// bytes of folder, the extension cut; the name into 338, folder and name
// into 1829.
BtnOpenFileTbl gFormTable = {
    460,     461,    1,   8,    127, 0,       IDS_BTN_FORM_TOO_LONG, 0,   0, 0,    UI_ID_NONE,
    0,       0,      265, 0x2C, 730, nullptr, UI_BTN_FORM_DIR_ID,    338, 0, 0x2C, 0,
    nullptr, nullptr};

// Titled with the device data's name of orientation.
const DialogBox kChild[] = {{IDD_TALLISK, childProc, kChildNo, UI_ID_NONE, 7}};
const DialogBox kTabs[] = {{520, tabProc, kTabNo, UI_ID_NONE, 0}, {521, tabProc, kTabNo, UI_ID_NONE, 0}};
const BtnMakeDisp kChildDisp = {kChild, 0, 0, 0};
const BtnMakeDisp kCheckedDisp = {kChild, 1, 0x9020, 0};
const BtnMakeTabSheet kSheet = {kTabs, 2, 521, 0, 0, 265, 0};
const BtnURLJump kUrl = {461};
const ButtonParam kOpenParam = {UI_BTN_DIALOG, &kChildDisp, 0, 0};
const ButtonParam kSheetParam = {UI_BTN_SHEET, &kSheet, 0, 0};
const ButtonParam kFileParam = {UI_BTN_OPENFILE, &gFormTable, 0, 0};
const ButtonParam kUrlParam = {UI_BTN_URL, &kUrl, 0, 0};

const DspInfo kOrientation[] = {{7, 3}};
const DspInfo kStaple[] = {{320, 3}};
const ControlTbl kParentRows[] = {
    {kOpenButton, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kOpenParam, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kSheetButton, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kSheetParam, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kFileButton, 0, nullptr, UI_CTL_BUTTON, nullptr, (LPVOID)&kFileParam, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kUrlButton, 1, kStaple, UI_CTL_BUTTON, nullptr, (LPVOID)&kUrlParam, UI_ID_NONE, UI_ID_NONE, nullptr},
    {IDC_TAL_AUTH_PASS, 1, kOrientation, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {UI_ID_NONE, 1, kOrientation, 0, parentRow, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
const ControlTbl kChildRows[] = {
    {IDC_TAL_USER, 1, kOrientation, 0, landscapeRow, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {UI_ID_NONE, 0, nullptr, 0, childRow, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
const ControlTbl kTabRows[] = {
    {UI_ID_NONE, 0, nullptr, 0, tabRow, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
ControlInfo gParentInfo{kParentRows, 6, 1700, nullptr, nullptr, 0};
ControlInfo gChildInfo{kChildRows, 2, 2300, nullptr, nullptr, 0};
ControlInfo gTabInfo{kTabRows, 1, 2400, nullptr, nullptr, 0};
WndInfo gParent{kParentNo, &gParentInfo, nullptr};
WndInfo gChildWnd{kChildNo, &gChildInfo, nullptr};
WndInfo gTab{kTabNo, &gTabInfo, nullptr};
WndInfo* const gList[] = {&gParent, &gChildWnd, &gTab};

std::vector<std::u16string> boxTexts() {
  std::vector<std::u16string> out;
  for (auto& b : plat_MessageBoxLog()) out.push_back(b.text);
  return out;
}

class ButtonTest : public uitest::SheetTest {
 protected:
  // The model's web address (printer-info item 32).
  virtual std::string address() { return "http://printer.invalid/"; }
  void SetUp() override {
    SheetTest::SetUp();
    // Short-edge 2-sided printing on A5 paper is solved to the long edge.
    // The print-type button warns before its dialog opens for secure print.
    useModel({{"  copies: ", "  type_button: {id: 0x9020, type: u16}\n  copies: "},
              {"  - setting: copies\n",
               "  - setting: type_button\n    name: Print type settings\n    default: Settings\n"
               "    items:\n      - {name: Settings, value: 0}\n  - setting: copies\n"},
              {"printer_info:\n", "printer_info:\n  option_page_target: \"" + address() + "\"\n"},
              {"\nconstraints:\n",
               "\nconstraints:\n  - key: a5_long_edge\n    item: {setting: duplex, value: 3}\n    action: 2\n"
               "    message: \"A5 paper is printed on the long edge.\"\n"
               "    conditions: [{setting: paper, value: 11}]\n"
               "    solutions: [{setting: duplex, value: 2}]\n"
               "  - key: secure_button\n    item: {setting: type_button}\n    action: 8\n"
               "    message: \"Secure print asks for a password.\"\n"
               "    conditions: [{setting: job_type, value: 1}]\n"}},
             gList, 3);
    memcpy(ui_.szHelpFile, u"C:\\Drv\\ombr.hlp", 16 * sizeof(WCHAR));
    gSeen.clear();
    gUpdates.clear();
    gCheckAnswer = 0;
    plat_ClearDesktopLogs();
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    plat_SetModalHandler(nullptr);
    if (page_) uitest::notifyPage(page_, (UINT)PSN_RESET);
    SheetTest::TearDown();
  }
  // The parent: a root page of its own table with a Default button.
  HWND parent() {
    page_ = showRootPage(page_lParam_, parentProc,
                         {kDefaultButton, kOpenButton, kSheetButton, kFileButton, kUrlButton});
    dialogs_.push_back(page_);
    return page_;
  }
  DWORD work(WORD id) { return uitest::workValue(page_, id); }
  std::u16string workText(WORD id) { return uitest::workTextOf(page_, id); }
  void setWork(WORD id, DWORD v) { uitest::setWorkValue(page_, id, v); }
  size_t seen(INT dlgNo, UINT message, UINT code = 0) {
    size_t n = 0;
    for (auto& s : gSeen) n += s.dlgNo == dlgNo && s.message == message && s.code == code;
    return n;
  }
  MsgInfo msgOfPage() {
    MsgInfo m{};
    uiInitMsgInfo(&m, page_, nullptr, kParentNo, WM_COMMAND, UI_WND_ROOT);
    return m;
  }
  HWND page_ = nullptr;
  PROPSHEETPAGEW page_lParam_{};
};

TEST_F(ButtonTest, OkOfAChildDialogHandsItsSettingsToTheParent) {
  HWND page = parent();
  bool ran = false;
  plat_SetModalHandler([&](const PlatModal& modal) {
    ASSERT_EQ(modal.kind, PLAT_MODAL_DIALOG);
    ran = true;
    HWND child = modal.window;
    EXPECT_EQ(plat_DialogTemplate(child), IDD_TALLISK);
    WCHAR title[64] = {};
    GetWindowTextW(child, title, 64);
    EXPECT_EQ(std::u16string(title), u"Orientation");
    ASSERT_TRUE(plat_Click(GetDlgItem(child, IDC_TAL_USER)));  // stores landscape in the child
    // A control that refuses keeps the dialog open.
    gCheckAnswer = 1;
    ASSERT_TRUE(plat_Click(GetDlgItem(child, IDC_TAL_OK)));
    EXPECT_TRUE(IsWindow(child));
    gCheckAnswer = 0;
    ASSERT_TRUE(plat_Click(GetDlgItem(child, IDC_TAL_OK)));
  });
  gSeen.clear();
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kOpenButton)));
  EXPECT_TRUE(ran);
  EXPECT_EQ(work(7), 2u);  // the child's choice
  EXPECT_EQ(seen(kChildNo, UI_MSG_CHECK), 2u);
  EXPECT_EQ(seen(kChildNo, WM_NOTIFY, (UINT)PSN_KILLACTIVE), 1u);
  EXPECT_EQ(seen(kChildNo, WM_NOTIFY, (UINT)PSN_APPLY), 1u);
  // The parent's controls were asked to leave, then shown again.
  EXPECT_EQ(seen(kParentNo, WM_NOTIFY, (UINT)PSN_KILLACTIVE), 1u);
  EXPECT_EQ(seen(kParentNo, WM_NOTIFY, (UINT)PSN_SETACTIVE), 1u);
  EXPECT_EQ(ui_.dwEndCopy, 0u);  // the parent's own Apply still copies
  EXPECT_EQ(uiData_GetDspDlgNo(&ui_), kParentNo);
  EXPECT_EQ(ui_.wChildDlgTitleDdmId, 0);
}

TEST_F(ButtonTest, CancelOfAChildDialogReshowsTheStoredValues) {
  HWND page = parent();
  plat_SetModalHandler([&](const PlatModal& modal) {
    HWND child = modal.window;
    ASSERT_TRUE(plat_Click(GetDlgItem(child, IDC_TAL_USER)));
    gSeen.clear();
    ASSERT_TRUE(plat_Click(GetDlgItem(child, IDCANCEL)));
    // Every control showed its stored value before the dialog ended.
    ASSERT_GE(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, (UINT)UI_MSG_RESTORE);
    EXPECT_EQ(seen(kChildNo, WM_NOTIFY, (UINT)PSN_RESET), 1u);
    EXPECT_EQ(seen(kChildNo, UI_MSG_CHECK), 0u);
  });
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kOpenButton)));
  EXPECT_EQ(work(7), 1u);  // as when the child opened
  EXPECT_TRUE(plat_ModalReports().empty());
}

TEST_F(ButtonTest, AChildSheetStartsAtItsPageAndHelpNamesTheDialog) {
  HWND page = parent();
  bool ran = false;
  plat_SetModalHandler([&](const PlatModal& modal) {
    ASSERT_EQ(modal.kind, PLAT_MODAL_SHEET);
    ran = true;
    EXPECT_EQ(modal.title, u"Printer Driver");
    EXPECT_EQ(plat_SheetCurrentPage(modal.window), 1);
    EXPECT_FALSE(GetDlgItem(modal.window, PLAT_ID_APPLY_NOW) &&
                 IsWindowVisible(GetDlgItem(modal.window, PLAT_ID_APPLY_NOW)));
    ASSERT_TRUE(plat_Click(GetDlgItem(modal.window, IDOK)));
  });
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kSheetButton)));
  EXPECT_TRUE(ran);
  EXPECT_EQ(seen(kTabNo, WM_NOTIFY, (UINT)PSN_APPLY), 1u);

  // Help of a child dialog: the help context of its dialog number.
  plat_SetModalHandler([&](const PlatModal& modal) {
    ASSERT_TRUE(plat_Click(GetDlgItem(modal.window, IDC_TAL_HELP)));
    ASSERT_TRUE(plat_Click(GetDlgItem(modal.window, IDCANCEL)));
  });
  plat_ClearDesktopLogs();
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kOpenButton)));
  auto help = plat_HelpLog();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].command, (UINT)HELP_CONTEXT);
  EXPECT_EQ(help[0].data, 2300u);
}

TEST_F(ButtonTest, DefaultConfirmsWhatTheRulesChangedAndDecliningRestores) {
  HWND page = parent();
  // The dialog shows orientation and stapling; 2-sided printing on A5
  // breaks the rule already, which only the pass over every setting sees.
  setWork(0x1007, 1);
  setWork(8, 11);
  setWork(16, 3);
  setWork(7, 2);
  // Declined: everything as before the click.
  plat_PushMessageBoxAnswer(IDCANCEL);
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kDefaultButton)));
  auto texts = boxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(u"2-sided printing"), std::u16string::npos)
      << std::string(texts[0].begin(), texts[0].end());
  EXPECT_EQ(texts[0].find(u"Orientation"), std::u16string::npos);  // the dialog's own settings
  EXPECT_EQ(texts[0].find(u"Staple"), std::u16string::npos);
  EXPECT_EQ(work(7), 2u);
  EXPECT_EQ(work(16), 3u);
  EXPECT_EQ(work(8), 11u);

  // Accepted: the dialog's defaults, the rule's change reset to its default,
  // and one redisplay naming the dialog's settings and the rule's.
  plat_ClearMessageBoxes();
  gUpdates.clear();
  plat_PushMessageBoxAnswer(IDOK);
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kDefaultButton)));
  EXPECT_EQ(boxTexts().size(), 1u);
  EXPECT_EQ(work(7), 1u);
  EXPECT_EQ(work(16), 1u);
  ASSERT_EQ(gUpdates.size(), 1u);
  EXPECT_EQ(gUpdates[0], (std::vector<WORD>{320, 7, 16}));
  EXPECT_EQ(GetFocus(), GetDlgItem(page, kDefaultButton));

  // Defaults that hold with every rule need no confirmation.
  plat_ClearMessageBoxes();
  gUpdates.clear();
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kDefaultButton)));
  EXPECT_TRUE(boxTexts().empty());
  ASSERT_EQ(gUpdates.size(), 1u);
  EXPECT_EQ(gUpdates[0], (std::vector<WORD>{320, 7}));
}

TEST_F(ButtonTest, TheCutKeepsOnlyWhatDiffersFromTheDialogsDefaults) {
  parent();
  LParamTbl* t = uiTabGetUiLParamTblPtr(page_);
  SettingData defaults{};
  ASSERT_TRUE(uiSetDat_AllocSettingData(&defaults));
  ASSERT_TRUE(uiSetDat_MemcpySettingData(&defaults, &t->work));
  setWork(16, 2);  // changed after the defaults copy
  const WORD own[] = {295, 16, 0};
  WORD list[] = {295, 16, 7, 0};
  DWORD count = 3;
  ASSERT_EQ(local_CutConstDefaultSetting(list, &count, own, &t->work, &defaults), 1);
  EXPECT_EQ(std::vector<WORD>(list, list + count), (std::vector<WORD>{16, 7}));
  EXPECT_EQ(local_CutConstDefaultSetting(nullptr, &count, own, &t->work, &defaults), 0);
  uiSetDat_FreeSettingData(&defaults);
}

TEST_F(ButtonTest, AFormNameOfNineCharactersIsRefusedEightAreStored) {
  HWND page = parent();
  plat_PushFileAnswer(u"C:\\forms\\ABCDEFGHI.frm");
  plat_PushFileAnswer(u"C:\\forms\\ABCDEFGH.frm");
  gUpdates.clear();
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kFileButton)));
  auto boxes = plat_MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Printer Driver");
  EXPECT_EQ(
      boxes[0].text,
      u"The file name can have at most 8 characters and the folder at most 127 characters (63 double-byte "
      u"characters).");
  EXPECT_TRUE(boxes[0].flags & MB_ICONWARNING);
  auto calls = plat_CommonDialogLog();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, PLAT_MODAL_OPENFILE);
  EXPECT_EQ(calls[0].structSize, (DWORD)PLAT_OPENFILENAMEW_SIZE);
  EXPECT_EQ(calls[0].title, u"Printer Driver");
  EXPECT_EQ(calls[0].filter, u"mm|inch|");
  EXPECT_EQ(calls[0].flags, 0x2Cu);
  EXPECT_EQ(workText(338), u"ABCDEFGH");
  EXPECT_EQ(workText(1829), u"C:\\forms\\ABCDEFGH");
  // The file name and folder settings are redisplayed.
  ASSERT_EQ(gUpdates.size(), 1u);
  EXPECT_EQ(gUpdates[0], (std::vector<WORD>{1829, 338}));

  // The next time the folder of the setting opens, when it exists; the
  // default flags.
  CreateDirectoryW(u"C:\\forms", nullptr);
  gFormTable.iFlags = -1;
  plat_ClearDesktopLogs();
  ASSERT_TRUE(plat_Click(GetDlgItem(page, kFileButton)));  // cancelled
  gFormTable.iFlags = 0x2C;
  calls = plat_CommonDialogLog();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].initialDir, u"C:\\forms");
  EXPECT_EQ(calls[0].flags, 0x20805u);
}

TEST_F(ButtonTest, AFailingStoreEndsTheFileDialog) {
  parent();
  // A file name longer than its setting holds cannot be stored.
  BtnOpenFileTbl table = gFormTable;
  table.iMaxName = 40;
  table.wDirId = 0;
  table.bCheck = 0;
  plat_PushFileAnswer(u"C:\\forms\\ABCDEFGHIJKLMNOPQRSTUVWXYZ.frm");
  plat_PushFileAnswer(u"C:\\forms\\ABC.frm");
  MsgInfo m = msgOfPage();
  EXPECT_EQ(uiButtonOpenFileDialog(&m, UI_BTN_OPENFILE, &table), -1);
  EXPECT_EQ(plat_CommonDialogLog().size(), 1u);
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  // A cancel with an error fails, a plain cancel cancels.
  plat_ClearDesktopLogs();
  plat_PushFileCancel(FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(uiButtonOpenFileDialog(&m, UI_BTN_SAVEFILE, &gFormTable), -1);
  plat_PushFileCancel(0);
  EXPECT_EQ(uiButtonOpenFileDialog(&m, UI_BTN_SAVEFILE, &gFormTable), 2);
  EXPECT_EQ(plat_CommonDialogLog().at(0).kind, PLAT_MODAL_SAVEFILE);
}

TEST(ButtonFolders, NamesBetweenPercentSigns) {
  WCHAR system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::u16string sys(system);
  struct {
    std::u16string text;
    bool expands;
    std::u16string expanded;
  } cases[] = {
      {u"%ICM%", true, sys + u"\\Spool\\Drivers\\Color"},
      {u"%SYSTEM%\\x", true, sys},  // the subfolder is dropped
      {u"C:%DRIVER%", true, u"C:" + sys + u"\\Spool\\Drivers\\w32x86\\3"},
      {u"C:\\Plain", true, u"C:\\Plain"},
      {u"", true, u""},
      {u"%%", false, u""},
      {u"%WINDOWS%", false, u""},
      {u"%ICM", false, u""},
      {u"%icm%", false, u""},
  };
  for (auto& c : cases) {
    LPWSTR out = uiButtonParseDirString(c.text.c_str());
    ASSERT_EQ(out != nullptr, c.expands) << std::string(c.text.begin(), c.text.end());
    if (!out) continue;
    EXPECT_EQ(std::u16string(out), c.expanded);
    GlobalFree(out);
  }
  EXPECT_EQ(uiButtonParseDirString(nullptr), nullptr);
}

TEST(ButtonFolders, TheNT4BuildNamesItsOwnFolders) {
  WCHAR system[MAX_PATH] = {}, windows[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  startup_SetBuild(STARTUP_BUILD_NT4);
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"%DRIVER%", std::u16string(system) + u"\\Spool\\Drivers\\w32x86\\2"},
      {u"%ICM%", windows},
      {u"%SYSTEM%", system},
  };
  for (auto& [text, expanded] : cases) {
    LPWSTR out = uiButtonParseDirString(text.c_str());
    EXPECT_TRUE(out && std::u16string(out) == expanded) << std::string(text.begin(), text.end());
    if (out) GlobalFree(out);
  }
  startup_SetBuild(STARTUP_BUILD_2000);
}

TEST_F(ButtonTest, TheButtonFollowsItsSettingAndTheShellOpensTheAddress) {
  HWND page = parent();
  // The button shows stapling: disabled while the stapler is missing.
  HWND button = GetDlgItem(page, kUrlButton);
  EXPECT_FALSE(IsWindowEnabled(button));
  EXPECT_FALSE(plat_Click(button));
  setWork(0x1005, 1);
  NMHDR active{page, 0, (UINT)PSN_SETACTIVE};
  SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&active);
  EXPECT_TRUE(IsWindowEnabled(button));

  ASSERT_TRUE(plat_Click(button));
  auto shell = plat_ShellLog();
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_EQ(shell[0].verb, u"open");
  EXPECT_EQ(shell[0].file, u"inch");
  EXPECT_EQ(shell[0].parameters, u"");
  EXPECT_EQ(shell[0].directory, u"");
  EXPECT_EQ(shell[0].show, SW_SHOW);
  // The device data's address.
  const BtnURLJump fromDevice = {UI_ID_NONE};
  const ButtonParam param = {UI_BTN_URL, &fromDevice, 0, 0};
  MsgInfo m = msgOfPage();
  EXPECT_EQ(uiButtonCommand(&m, 0, &kParentRows[3], &param), 0);
  ASSERT_EQ(plat_ShellLog().size(), 2u);
  EXPECT_EQ(plat_ShellLog()[1].file, u"http://printer.invalid/");
  EXPECT_EQ(m.dwButtonKind, 0u);
  EXPECT_EQ(uiButtonCommand(&m, 0, nullptr, &param), 1);
  EXPECT_EQ(uiButtonCommand(&m, 0, &kParentRows[3], nullptr), 0);
}

// The device data names a program instead of a web address: the shell is
// not asked to run it.
class ButtonProgramTest : public ButtonTest {
 protected:
  std::string address() override { return "C:\\\\Windows\\\\notepad.exe"; }
};

TEST_F(ButtonProgramTest, OnlyAWebAddressOfTheDeviceDataOpens) {
  parent();
  const BtnURLJump fromDevice = {UI_ID_NONE};
  const ButtonParam param = {UI_BTN_URL, &fromDevice, 0, 0};
  MsgInfo m = msgOfPage();
  EXPECT_EQ(uiButtonCommand(&m, 0, &kParentRows[3], &param), 0);
  EXPECT_TRUE(plat_ShellLog().empty());
}

TEST_F(ButtonTest, AButtonWarningDecidesWhetherTheDialogOpens) {
  parent();
  setWork(334, 1);  // secure print
  const ButtonParam param = {UI_BTN_DIALOG, &kCheckedDisp, 0, 0};
  int opened = 0;
  plat_SetModalHandler([&](const PlatModal& modal) {
    ++opened;
    ASSERT_TRUE(plat_Click(GetDlgItem(modal.window, IDCANCEL)));
  });
  MsgInfo m = msgOfPage();
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(uiButtonMakeScreen(&m, &param), 1);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(plat_MessageBoxLog().size(), 1u);
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(uiButtonMakeScreen(&m, &param), 1);
  EXPECT_EQ(opened, 1);
  // Without secure print there is nothing to warn about.
  setWork(334, 0);
  EXPECT_EQ(uiButtonMakeScreen(&m, &param), 1);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(plat_MessageBoxLog().size(), 2u);
}

}  // namespace
