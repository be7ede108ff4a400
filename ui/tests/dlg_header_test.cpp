// The header-print dialog on the colour model: opened by the Stamp page's
// header button through its real procedure, template and table; the values
// chosen come back in the page's working settings, the lock follows the
// printer's header print limit, the sheet and the user, and the dialog's
// picture is kept in build/test-pictures.
#include "dlg_header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "page_data_fixture.h"
#include "page_stamp.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "startup/startup.h"
#include "ui_engine.h"
#include "ui_entry.h"
#include "ui_tabdef.h"

namespace {

// The six items of the colour model, in list order.
const char* const kItems[HDR_ITEMS] = {"User name",   "Owner name", "Document name",
                                       "Page number", "Date",       "Time"};

// A test page holding the Stamp page's own header button row.
const ControlTbl* stampHeaderRow() {
  // The row is looked up by its procedure, not by its place in the table, so rows can be added to
  // or moved within the Stamp table without breaking the tests. Null means no row uses that
  // procedure, and SetUp then fails.
  for (const ControlTbl& row : UiIdTblStamp)
    if (row.pfnFunc == uiStpDsp_HeaderBtn) return &row;
  return nullptr;
}
// Empty until SetUp copies the Stamp row in. gPageInfo points at this array and gives its length
// as 1, so a second row needs both numbers changed.
ControlTbl gPageRows[1];
ControlInfo gPageInfo{gPageRows, 1, 0, nullptr, nullptr, 0};
WndInfo gPage{0, &gPageInfo, nullptr};
// The number belongs to the page's button. Inside the dialog the same 1091 is Cancel and 1092 is
// OK, so the window passed to GetDlgItem decides which control is meant.
constexpr int kHeaderButton = 1091;

// The 0 is the number gPage carries as its first field, so messages of the test page are
// dispatched with that number and not with the real Stamp page's.
INT_PTR CALLBACK pageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return uitest::engineDispatch(window, message, wParam, lParam, 0, UI_WND_ROOT);
}

// The controls that must be disabled under either kind of lock: the print check, the position
// radios 1603 to 1608, the font controls and Default. The list and the dialog's own buttons are
// left out because the two locks treat the list differently.
constexpr int kLocked[] = {IDC_HDR_PRINT, 1603,           1604,           1605,         1606,
                           1607,          1608,           IDC_HDR_COLOUR, IDC_HDR_FACE, IDC_HDR_SIZE,
                           IDC_HDR_BOLD,  IDC_HDR_ITALIC, IDC_HDR_DEFAULT};

class HeaderDialog : public uitest::SheetTest {
 protected:
  // The row is copied before the model is loaded with list_, so the page's table is complete by
  // then. model() is virtual and called from here, not from a constructor, so the derived
  // fixtures' edits take effect.
  void SetUp() override {
    SheetTest::SetUp();
    const ControlTbl* row = stampHeaderRow();
    ASSERT_NE(row, nullptr);
    gPageRows[0] = *row;
    list_ = {&gPage, uiWndInfoByDlgNo[UI_DLG_HEADER]};
    useColourModel(model(), list_.data(), (DWORD)list_.size());
    uiData_SetAllConstCheckDone(&ui_, 1);
    ui_.wSheetKind = UI_SHEETWORD_DOCUMENT;
    // The installed fonts the Stamp page offers.
    const char16_t* faces[] = {u"Arial", u"Courier New", u"Times New Roman"};
    // GPTR gives zeroed memory. The copy below moves the letters without a terminator, so the
    // zeroes are what end each face name. The count of 3 has to agree with dwLogFontNum and the
    // loop.
    ui_.pLogFont = (LOGFONTW*)GlobalAlloc(GPTR, sizeof(LOGFONTW) * 3);
    ui_.dwLogFontNum = 3;
    for (int i = 0; i < 3; ++i) {
      std::u16string f(faces[i]);
      std::copy(f.begin(), f.end(), ui_.pLogFont[i].lfFaceName);
      // Each face gets its own value so that a test can tell which font was picked: Arial 0x10 | 2
      // = 0x12, Courier New 0x20 | 2 = 0x22, Times New Roman 0x30 | 2 = 0x32. The tests look for
      // these in setting 0x173.
      ui_.pLogFont[i].lfPitchAndFamily = (BYTE)(0x10 * (i + 1) | 2);
      ui_.pLogFont[i].lfCharSet = 0;
    }
    plat_ClearMessageBoxes();
  }
  // The modal handler, the build and the administrator state are set through global calls and
  // would carry over into the next test, so they are put back here. The font block is freed and
  // its pointer cleared while ui_ is still set up, ahead of the base TearDown.
  void TearDown() override {
    plat_SetModalHandler(nullptr);
    for (HMODULE m : modules_) FreeLibrary(m);
    if (ui_.pLogFont) GlobalFree(ui_.pLogFont);
    ui_.pLogFont = nullptr;
    startup_SetBuild(STARTUP_BUILD_2000);
    plat_SetAdministrator(FALSE);
    SheetTest::TearDown();
  }
  // Text edits applied to the colour model before it is loaded; an empty set uses it unchanged.
  // Derived fixtures override this to hide, fix or remove items.
  virtual dddqtest::Edits model() { return {}; }
  // The test page (the Stamp page's template) under a frame whose top-level
  // window belongs to `opener` (null: an ordinary window of the test).
  HWND openPage(HWND top = nullptr) {
    // page_ is set at the end of this method, and withDialog and the work helpers read it, so a
    // test calls openPage before any of them.
    HWND page = keepPage(psp_, 524, pageProc, uitest::plainProc, top);
    notify(page, PSN_SETACTIVE);
    // The face list the Stamp page builds from the installed fonts.
    LPCWSTR names[] = {u"Arial", u"Courier New", u"Times New Roman"};
    cdmSelectInfo* info = nullptr;
    EXPECT_EQ(uiTabSelInfoMakeTbl(page, resource_get_hInstance(), h_, HDR_FACE, 3, names, &info), 0);
    page_ = page;
    return page;
  }
  // Sends the page what a property sheet would send: a WM_NOTIFY whose sender is the page's
  // parent, with the given PSN code.
  static LRESULT notify(HWND page, UINT code) {
    PSHNOTIFY n{{GetParent(page), 0, code}, 0};
    return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
  }
  // Runs `inside` in the dialog the header button opens.
  void withDialog(const std::function<void(HWND)>& inside) {
    // Guards against a click that opens nothing: the checks in `inside` would then never run and
    // the test would pass unnoticed.
    bool ran = false;
    // The handler must be in place before the click, since it is what drives the dialog while it
    // is open. Other modal windows, such as message boxes, are passed over. `inside` has to end
    // the dialog itself, which the tests do by clicking 1092 or 1091 last.
    plat_SetModalHandler([&](const PlatModal& m) {
      if (m.kind != PLAT_MODAL_DIALOG) return;
      ran = true;
      inside(m.window);
    });
    ASSERT_TRUE(plat_Click(GetDlgItem(page_, kHeaderButton)));
    plat_SetModalHandler(nullptr);
    ASSERT_TRUE(ran);
  }
  // These read the page's working settings, not the dialog's. The dialog has a table of its own,
  // so a choice made in it shows up here only after OK.
  LPVOID workDm() { return uiTabGetUiLParamTblPtr(page_)->work.pDevmode; }
  LPVOID workPd() { return uiTabGetUiLParamTblPtr(page_)->work.pPrinterData; }
  DWORD work(WORD id) { return value(workDm(), workPd(), id); }
  // A string setting comes back as a pointer stored in the value, so v is read as text; a zero
  // value gives an empty string.
  std::u16string workText(WORD id) {
    DWORD_PTR v = value(workDm(), workPd(), id);
    WORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(ddm_GetValue(id, workDm(), workPd(), &type, &size, &v), 0);
    return v ? std::u16string((LPCWSTR)v) : std::u16string();
  }
  void setWork(WORD id, DWORD v) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(id, workDm(), workPd(), &type, &size, &old), 0);
    ASSERT_EQ(ddm_SetValue(id, workDm(), workPd(), type, size, &v), 0) << id;
  }
  // The setter takes the address of the value, and for a string the value is itself a pointer,
  // hence &p and not p.
  void setWorkText(WORD id, const std::u16string& text) {
    LPCWSTR p = text.c_str();
    ASSERT_EQ(ddm_SetValue(id, workDm(), workPd(), DDMT_STRING, 64, &p), 0);
  }
  // Returns the list's lines in order. A line has three columns parted by tabs, name, On or Off,
  // and position; the position stays empty while the item is off, as in "Date\tOff\t".
  static std::vector<std::u16string> lines(HWND list) {
    std::vector<std::u16string> out;
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR buf[300] = {};
      SendMessageW(list, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
      out.emplace_back(buf);
    }
    return out;
  }
  static std::u16string text(HWND control) {
    WCHAR buf[300] = {};
    GetWindowTextW(control, buf, 300);
    return buf;
  }
  static bool checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
  static bool enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != 0; }
  // Picks the line whose whole text equals `name`, so "14" cannot match a longer entry. Returns
  // its index, or -1 when no line matches or the selection is refused; callers test for >= 0.
  static int selectLine(HWND combo, const std::u16string& name) {
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR buf[300] = {};
      SendMessageW(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)buf);
      if (name == buf) return plat_SelectLine(combo, (int)i, 0) ? (int)i : -1;
    }
    return -1;
  }
  std::string picture(const char* name) {
    const std::string dir = ombrtest::buildDir() + "/test-pictures";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
  }
  // A module of that file name, for a window the "shell" owns.
  HMODULE moduleAt(const std::u16string& path) {
    // The search starts at 3 to step over the backslash of the drive root at index 2. For
    // C:\Windows\system32\SHELL32.dll it stops at 10 and 19, creating C:\Windows and then
    // C:\Windows\system32, parents first. A folder that already exists only makes the call fail,
    // which is ignored.
    for (size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
      CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    WCHAR resourceFile[MAX_PATH] = {};
    EXPECT_GT(GetModuleFileNameW(resource_get_hInstance(), resourceFile, MAX_PATH), 0u);
    // FALSE lets the copy overwrite a file left by an earlier run.
    EXPECT_TRUE(CopyFileW(resourceFile, path.c_str(), FALSE));
    // Loaded as a data file, so none of its code runs; the tests need just a module handle whose
    // file name is the given path. modules_ keeps the handle for TearDown to free.
    HMODULE m = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(m, nullptr);
    modules_.push_back(m);
    return m;
  }
  std::vector<WndInfo*> list_;
  std::vector<HMODULE> modules_;
  PROPSHEETPAGEW psp_{};
  HWND page_ = nullptr;
};

// Widens byte by byte, which is right for plain ASCII such as the names in kItems but not for
// multi-byte text.
std::u16string u16(const char* s) { return std::u16string(s, s + strlen(s)); }

TEST_F(HeaderDialog, ChosenValuesComeBackToThePageOnOk) {
  openPage();
  const std::string png = picture("header_print.png");
  withDialog([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_HDR_LIST);
    // One line per item, nothing printed yet.
    std::vector<std::u16string> expected;
    for (const char* item : kItems) expected.push_back(u16(item) + u"\tOff\t");
    EXPECT_EQ(lines(list), expected);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(checked(d, IDC_HDR_PRINT));
    EXPECT_TRUE(checked(d, 1603));  // the user name's top left
    // The document name: printed at the bottom right.
    ASSERT_TRUE(plat_SelectLine(list, 2, 0));
    EXPECT_TRUE(checked(d, 1604));  // its default, top centre
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_HDR_PRINT)));
    ASSERT_TRUE(plat_Click(GetDlgItem(d, 1608)));
    EXPECT_EQ(lines(list)[2], u"Document name\tOn\tBottom right");
    // Switching an item rewrites its line, and the selection must survive that; otherwise the next
    // click would act on another item.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    // A double click switches the date on; the controls follow the line.
    ASSERT_TRUE(plat_DoubleClick(list, 4));
    EXPECT_EQ(lines(list)[4], u"Date\tOn\tBottom right");
    EXPECT_TRUE(checked(d, IDC_HDR_PRINT));
    EXPECT_TRUE(checked(d, 1608));
    // The font.
    EXPECT_GE(selectLine(GetDlgItem(d, IDC_HDR_COLOUR), u"Red"), 0);
    EXPECT_GE(selectLine(GetDlgItem(d, IDC_HDR_FACE), u"Courier New"), 0);
    EXPECT_GE(selectLine(GetDlgItem(d, IDC_HDR_SIZE), u"14"), 0);
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_HDR_BOLD)));
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_HDR_ITALIC)));
    // Titles from the model's names.
    EXPECT_EQ(text(GetDlgItem(d, 1586)).find(u"C&olour"), 0u);
    // Taken before OK, while the dialog's window still exists.
    EXPECT_TRUE(plat_WriteWindowPicture(d, png.c_str()));
    ASSERT_TRUE(plat_Click(GetDlgItem(d, 1092)));
  });
  // The print flags run from 0x510 in the order of kItems: the document name is item 2, so 0x512,
  // and the date is item 4, so 0x514. The user name's 0x510 was left alone and must still be 0.
  EXPECT_EQ(work(0x512), 1u);
  // Bottom right is 0x0303, while the top right checked in the next test is 0x0301, so the low
  // byte tells top from bottom.
  EXPECT_EQ(work(HDR_POSITION_FIRST + 2), 0x0303u);  // the document name's position
  EXPECT_EQ(work(0x514), 1u);
  EXPECT_EQ(work(0x510), 0u);
  // A COLORREF keeps red in its lowest byte, so red is 0x0000FF.
  EXPECT_EQ(work(HDR_COLOUR), 0x0000FFu);
  EXPECT_EQ(workText(HDR_FACE), u"Courier New");
  EXPECT_EQ(work(0x173), 0x22u);  // the chosen installed font's pitch and family
  EXPECT_EQ(work(HDR_SIZE), 14u);
  // Bold is stored as a font weight, 700 for bold and 400 for normal, not as a flag like italic.
  EXPECT_EQ(work(HDR_BOLD), 700u);
  EXPECT_EQ(work(HDR_ITALIC), 1u);
  ombrtest::Picture pic;
  ASSERT_TRUE(ombrtest::readPng(png, pic));

  // Opened again it shows them; Cancel keeps them whatever was changed.
  withDialog([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_HDR_LIST);
    EXPECT_EQ(lines(list)[2], u"Document name\tOn\tBottom right");
    ASSERT_TRUE(plat_DoubleClick(list, 2));
    EXPECT_EQ(lines(list)[2], u"Document name\tOff\t");
    // Cancel: the document name was just switched off in the dialog, yet its flag on the page must
    // still read 1.
    ASSERT_TRUE(plat_Click(GetDlgItem(d, 1091)));
  });
  EXPECT_EQ(work(0x512), 1u);
  notify(page_, PSN_RESET);
}

TEST_F(HeaderDialog, DefaultResetsTheItemsAndTheFontFromTheDefaultFace) {
  openPage();
  withDialog([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_HDR_LIST);
    // An item, the face and bold are all moved off their defaults first, so that each check after
    // Default can fail if its part is not reset.
    ASSERT_TRUE(plat_DoubleClick(list, 1));
    ASSERT_TRUE(plat_Click(GetDlgItem(d, 1605)));
    EXPECT_GE(selectLine(GetDlgItem(d, IDC_HDR_FACE), u"Times New Roman"), 0);
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_HDR_BOLD)));
    EXPECT_EQ(lines(list)[1], u"Owner name\tOn\tTop right");
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_HDR_DEFAULT)));
    EXPECT_EQ(lines(list)[1], u"Owner name\tOff\t");
    EXPECT_FALSE(checked(d, IDC_HDR_BOLD));
    EXPECT_EQ(text(GetDlgItem(d, IDC_HDR_FACE)), u"Arial");
    ASSERT_TRUE(plat_Click(GetDlgItem(d, 1092)));
  });
  EXPECT_EQ(work(0x511), 0u);
  EXPECT_EQ(work(HDR_POSITION_FIRST + 1), 0x0301u);  // the model's default, top right
  EXPECT_EQ(workText(HDR_FACE), u"Arial");           // the default header face
  // 0x12 is the value SetUp gave Arial. It shows that the pitch and family follow the face back:
  // Times New Roman had 0x32.
  EXPECT_EQ(work(0x173), 0x12u);                     // rebuilt from the installed Arial
  EXPECT_EQ(work(HDR_BOLD), 400u);
  notify(page_, PSN_RESET);
}

// A stored face is kept when some offered name begins with it. "Cour" begins "Courier New" and
// stays "Cour", not completed; "Nonexistent" begins none and becomes Arial. An empty face is
// replaced too, although it would begin any name.
TEST_F(HeaderDialog, AFaceNoOfferedNameStartsWithIsReplacedAtOpening) {
  openPage();
  struct Case {
    const char16_t* stored;
    const char16_t* shown;
  } cases[] = {{u"Nonexistent", u"Arial"},
               {u"", u"Arial"},
               {u"Cour", u"Cour"},
               {u"Times New Roman", u"Times New Roman"}};
  for (const Case& c : cases) {
    // Stored in the page's settings before the dialog opens, because the replacement happens at
    // opening.
    setWorkText(HDR_FACE, c.stored);
    std::u16string seen;
    withDialog([&](HWND d) {
      seen = uiTabGetUiLParamTblPtr(d) ? std::u16string() : u"?";
      LParamTbl* t = uiTabGetUiLParamTblPtr(d);
      ASSERT_NE(t, nullptr);
      WORD type = 0;
      DWORD size = 0;
      DWORD_PTR v = 0;
      // Read from the dialog's working settings and not from the combo box, so the check covers
      // the stored face itself. This is done before Cancel, which discards it.
      ASSERT_EQ(ddm_GetValue(HDR_FACE, t->work.pDevmode, t->work.pPrinterData, &type, &size, &v), 0);
      seen = (LPCWSTR)v;
      ASSERT_TRUE(plat_Click(GetDlgItem(d, 1091)));
    });
    EXPECT_EQ(seen, c.shown) << std::string(c.stored,
                                            c.stored + std::char_traits<char16_t>::length(c.stored));
  }
  notify(page_, PSN_RESET);
}

TEST_F(HeaderDialog, LockFollowsTheLimitTheSheetAndTheUser) {
  HMODULE shell = moduleAt(u"C:\\Windows\\system32\\SHELL32.dll");
  // The machine's software key, where an administrator may write.
  plat_SetAdministrator(TRUE);
  HKEY software = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &software, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(software);
  // One row per combination, with the expected lock last. Only limit 1 locks: 0 and 2 leave a
  // document sheet open. With limit 1, an administrator is let through on a document sheet opened
  // from the shell under Windows 2000, and on a user default sheet under NT 4.0; the printer sheet
  // is open even without administrator rights.
  struct Case {
    WORD sheet;
    StartupBuild build;
    bool fromShell, admin;
    DWORD limit;
    INT locked;
  } cases[] = {
      {UI_SHEETWORD_PRINTER, STARTUP_BUILD_2000, false, false, 1, 0},
      {UI_SHEETWORD_DOCUMENT, STARTUP_BUILD_2000, false, false, 0, 0},
      {UI_SHEETWORD_DOCUMENT, STARTUP_BUILD_2000, false, false, 2, 0},
      {UI_SHEETWORD_DOCUMENT, STARTUP_BUILD_2000, false, false, 1, 1},
      {UI_SHEETWORD_DOCUMENT, STARTUP_BUILD_2000, false, true, 1, 1},  // an application's sheet
      {UI_SHEETWORD_DOCUMENT, STARTUP_BUILD_2000, true, true, 1, 0},   // the shell's, administrator
      {UI_SHEETWORD_DOCUMENT, STARTUP_BUILD_2000, true, false, 1, 1},
      {UI_SHEETWORD_USER_DEFAULT, STARTUP_BUILD_2000, false, true, 1, 1},
      {UI_SHEETWORD_USER_DEFAULT, STARTUP_BUILD_NT4, false, true, 1, 0},
      {UI_SHEETWORD_USER_DEFAULT, STARTUP_BUILD_NT4, false, false, 1, 1},
      {UI_SHEETWORD_DOCUMENT, STARTUP_BUILD_NT4, true, true, 1, 1},  // NT 4.0 cannot tell the shell
  };
  // The window's instance is the module named SHELL32.dll, and that is what marks a sheet owned by
  // it as the shell's. Cases with fromShell false get no owner.
  HWND top = plat_CreateWindow(nullptr, shell);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sheet << " " << c.build << " " << c.fromShell << c.admin << " "
                                    << c.limit);
    ui_.wSheetKind = c.sheet;
    startup_SetBuild(c.build);
    plat_SetAdministrator(c.admin ? TRUE : FALSE);
    // The template only supplies a window with a settings table attached. The lock function is
    // called directly, so the header dialog's own template and procedure are not needed here.
    HWND dlg = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK),
                                  c.fromShell ? top : nullptr, uitest::plainProc, 0);
    ASSERT_NE(dlg, nullptr);
    SettingData s{rec_.dm(), rec_.pd()};
    SetWindowLongPtrW(dlg, DWLP_USER, (LONG_PTR)uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr));
    dialogs_.insert(dialogs_.begin(), dlg);
    MsgInfo msg = msgOf(dlg, UI_DLG_HEADER);
    ASSERT_TRUE(uiMsg_WriteValue(&msg, HDR_PRINT_LIMIT, c.limit));
    EXPECT_EQ(local_IsHeaderPrintSettingON(&msg), c.locked);
    // The permission probe must follow the administrator state alone, whatever the sheet, build or
    // limit of the case.
    EXPECT_EQ(local_CheckPermission(), c.admin ? 1 : 0);
  }
  // The probe leaves nothing behind.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_NE(RegQueryValueExW(key, u"WriteCheck", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
  DestroyWindow(top);
}

TEST_F(HeaderDialog, LimitOneDisablesTheControlsOfAnApplicationsDocumentSheet) {
  openPage();
  LParamTbl* t = uiTabGetUiLParamTblPtr(page_);
  BYTE one = 1;
  // Written to the page's settings before the click, since the dialog takes its values from there.
  // SetUp's document sheet and a page without a shell owner supply the other conditions for the
  // lock.
  ASSERT_EQ(ddm_SetValue(HDR_PRINT_LIMIT, t->work.pDevmode, t->work.pPrinterData, DDMT_BYTE, 1, &one), 0);
  withDialog([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_HDR_LIST);
    auto lockedNow = [&] {
      for (int id : kLocked) EXPECT_FALSE(enabled(d, id)) << id;
      EXPECT_TRUE(enabled(d, IDC_HDR_LIST));
      EXPECT_TRUE(enabled(d, 1092));
    };
    lockedNow();
    // The list still shows another item; its double click switches nothing.
    ASSERT_TRUE(plat_SelectLine(list, 3, 0));
    // Checked again because choosing a line updates the controls for the new item, and that must
    // not enable them.
    lockedNow();
    ASSERT_TRUE(plat_DoubleClick(list, 3));
    EXPECT_EQ(lines(list)[3], u"Page number\tOff\t");
    ASSERT_TRUE(plat_Click(GetDlgItem(d, 1092)));
  });
  EXPECT_EQ(work(0x513), 0u);
  notify(page_, PSN_RESET);
}

TEST_F(HeaderDialog, WithoutPermissionOnlyTheDialogButtonsStayEnabled) {
  // Cleared before the page opens, so the page and the dialog both start without permission.
  ui_.dwPermission = 0;
  openPage();
  const std::string png = picture("header_print_no_permission.png");
  withDialog([&](HWND d) {
    for (int id : kLocked) EXPECT_FALSE(enabled(d, id)) << id;
    // Unlike the limit's lock, missing permission disables the list as well, along with the
    // group's texts.
    for (int id : {IDC_HDR_LIST, 1396, 1609, 1610, 1611, 1612, 1613}) EXPECT_FALSE(enabled(d, id)) << id;
    for (int id : {1092, 1091, 1341}) EXPECT_TRUE(enabled(d, id)) << id;
    EXPECT_TRUE(plat_WriteWindowPicture(d, png.c_str()));
    ASSERT_TRUE(plat_Click(GetDlgItem(d, 1091)));
  });
  notify(page_, PSN_RESET);
}

// The page number hidden and the time's position fixed by rules of the
// model; and a model that describes no item at all.
class HeaderDialogHiddenItem : public HeaderDialog {
 protected:
  dddqtest::Edits model() override {
    // The replacement repeats the "constraints:" heading and puts two rules right after it, so the
    // model's own rules still follow. Both rules depend on opt_hard_disk being 1.
    return {{"\nconstraints:\n",
             "\nconstraints:\n  - key: no_page_number\n    item: {setting: hdr_page}\n    action: 6\n"
             "    message: \"No page numbers.\"\n    conditions: [{setting: opt_hard_disk, value: 1}]\n"
             "  - key: fixed_time_position\n    item: {setting: hdr_time_pos}\n    action: 1\n"
             "    message: \"The time stays in place.\"\n"
             "    conditions: [{setting: opt_hard_disk, value: 1}]\n"}};
  }
};
class HeaderDialogNoItems : public HeaderDialog {
 protected:
  // The colour model without the items' settings and options.
  dddqtest::Edits model() override {
    // The first pattern removes the one-line definitions of the hdr_ settings, the second their
    // option entries with the deeper-indented lines below. Both are needed, or an entry would name
    // a setting that no longer exists.
    return {{"  hdr_\\w+: +\\{[^\n]*\n", ""}, {"  - setting: hdr_\\w+\n(?:    [^\n]*\n)*", ""}};
  }
};

TEST_F(HeaderDialogHiddenItem, AHiddenItemHasNoLineAndTheControlsFollowTheLines) {
  openPage();
  withDialog([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_HDR_LIST);
    const std::vector<std::u16string> shown = lines(list);
    // An assertion, not an expectation, because shown[3] is read next and needs at least four
    // lines.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[3], u"Date\tOff\t");
    // The fourth line is the date: its check stores the date's flag.
    ASSERT_TRUE(plat_SelectLine(list, 3, 0));
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_HDR_PRINT)));
    EXPECT_EQ(lines(list)[3], u"Date\tOn\tBottom right");
    // The time's position is fixed: its radios and the group's texts are
    // disabled while the time is shown, and enabled again for the date.
    const int positionControls[] = {1603, 1608, 1609, 1610, 1611, 1612, 1613};
    ASSERT_TRUE(plat_SelectLine(list, 4, 0));
    for (int id : positionControls) EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_TRUE(enabled(d, IDC_HDR_PRINT));
    ASSERT_TRUE(plat_SelectLine(list, 3, 0));
    for (int id : positionControls) EXPECT_TRUE(enabled(d, id)) << id;
    ASSERT_TRUE(plat_Click(GetDlgItem(d, 1092)));
  });
  EXPECT_EQ(work(0x514), 1u);
  EXPECT_EQ(work(0x513), 0u);
  notify(page_, PSN_RESET);
}

TEST_F(HeaderDialogNoItems, AModelWithoutHeaderItemsShowsTheNothingLine) {
  openPage();
  WCHAR nothing[128] = {};
  // The expected text comes from the same resource as the dialog's. The length check keeps a
  // missing string from turning the comparison into one with an empty line.
  ASSERT_GT(LoadStringW(resource_get_hInstance(), IDS_LBCB_NOTHING, nothing, 128), 0);
  withDialog([&](HWND d) {
    EXPECT_EQ(lines(GetDlgItem(d, IDC_HDR_LIST)), std::vector<std::u16string>{nothing});
    ASSERT_TRUE(plat_Click(GetDlgItem(d, 1091)));
  });
  notify(page_, PSN_RESET);
}

}  // namespace
