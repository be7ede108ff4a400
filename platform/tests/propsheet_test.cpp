// Property sheets through PropertySheetW and through compstui.dll: page
// creation at first showing, the notifications and their answers, and the
// common property-sheet library's protocol; common dialogs, shell and help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace {

using desktoptest::DesktopTest;

// The ids 200 and 201 are the ones SetUp builds with MAKEINTRESOURCEW(200 + i), so page index and
// template id move together.
const char* kPages = R"(
dialogs:
  200:
    caption: "First"
    style: "WS_CHILD | DS_CONTROL"
    rect: [0, 0, 200, 100]
    controls:
      - {id: 2001, class: EDIT, text: "one", style: "WS_VISIBLE | WS_TABSTOP", rect: [10, 10, 80, 12]}
  201:
    caption: "Second"
    style: "WS_CHILD | DS_CONTROL"
    rect: [0, 0, 200, 100]
    controls:
      - {id: 2011, class: BUTTON, text: "Flag", style: "WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX", rect: [10, 10, 80, 12]}
)";

// pageProc appends one line for each event it handles, so comparing the whole vector checks the
// order as well as the content.
std::vector<std::string> g_log;
// While true, pageProc refuses every PSN_KILLACTIVE; a test may switch it while the sheet is open.
bool g_refuseKill;
// Index of the page that answers PSN_APPLY with PSNRET_INVALID; -1 matches no page.
int g_invalidApplyPage = -1;
int g_creates, g_releases, g_addrefs;
// Set by sheetUI during its INIT call and used by pageProc to report a result. Both stay null when
// a test calls PropertySheetW directly.
HANDLE g_cps;
PFNCOMPROPSHEET g_cpsFunction;
HPROPSHEETPAGE g_firstPage;

// An empty string marks a notification that the tests do not track; pageProc then returns FALSE
// and logs nothing.
std::string code(UINT c) {
  switch (c) {
    case PSN_SETACTIVE:
      return "SETACTIVE";
    case PSN_KILLACTIVE:
      return "KILLACTIVE";
    case PSN_APPLY:
      return "APPLY";
    case PSN_RESET:
      return "RESET";
    case PSN_HELP:
      return "HELP";
    default:
      return "";
  }
}

// Logs what the sheet sends and answers as the globals tell it to. WM_INITDIALOG stores the page
// index, the later notifications read it back, and the answer goes through DWLP_MSGRESULT.
INT_PTR CALLBACK pageProc(HWND h, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    auto* psp = (PROPSHEETPAGEW*)lp;
    // The page structure arrives only with WM_INITDIALOG, so its lParam, the page index, is kept
    // in the window for later messages.
    SetWindowLongPtrW(h, DWLP_USER, psp->lParam);
    g_log.push_back("INIT " + std::to_string(psp->lParam));
    return TRUE;
  }
  if (m != WM_NOTIFY) return FALSE;
  auto* n = (PSHNOTIFY*)lp;
  std::string c = code(n->hdr.code);
  if (c.empty()) return FALSE;
  int page = (int)GetWindowLongPtrW(h, DWLP_USER);
  std::string line = c + " " + std::to_string(page);
  // The lParam tells the two kinds of apply apart: the expected logs have 0 for Apply and 1 for
  // OK, as in "APPLY 1 0" and "APPLY 1 1".
  if (n->hdr.code == PSN_APPLY) line += " " + std::to_string(n->lParam);
  g_log.push_back(line);
  LONG_PTR answer = 0;
  // TRUE as the answer to PSN_KILLACTIVE keeps the page active; 0 lets the change go on.
  if (n->hdr.code == PSN_KILLACTIVE && g_refuseKill) answer = TRUE;
  if (n->hdr.code == PSN_APPLY && page == g_invalidApplyPage) answer = PSNRET_INVALID;
  // Only an accepted apply reports CPSUI_OK, and both pages report it for the first page's handle.
  // After Cancel no page has reported anything.
  if (n->hdr.code == PSN_APPLY && !answer && g_cpsFunction)
    g_cpsFunction(g_cps, CPSFUNC_SET_RESULT, (LPARAM)g_firstPage, CPSUI_OK);
  // A dialog procedure's return value only says that the message was handled. The sheet reads the
  // real answer from DWLP_MSGRESULT, so it is set before returning TRUE, even when it is 0.
  SetWindowLongPtrW(h, DWLP_MSGRESULT, answer);
  return TRUE;
}

// Counts the callback messages so that tests can match page references against releases. The
// nonzero return matters for PSPCB_CREATE, where 0 would stop the page from being created.
UINT CALLBACK pageCallback(HWND, UINT msg, PROPSHEETPAGEW*) {
  if (msg == PSPCB_ADDREF) ++g_addrefs;
  if (msg == PSPCB_CREATE) ++g_creates;
  if (msg == PSPCB_RELEASE) ++g_releases;
  return 1;
}

class Sheet : public DesktopTest {
 protected:
  // The globals outlive a single test, so they are reset here before the two page descriptions are
  // filled in. Clearing g_cpsFunction also keeps pageProc from calling through a pointer left by
  // an earlier compstui run.
  void SetUp() override {
    DesktopTest::SetUp();
    g_log.clear();
    g_refuseKill = false;
    g_invalidApplyPage = -1;
    g_creates = g_releases = g_addrefs = 0;
    g_cps = nullptr;
    g_cpsFunction = nullptr;
    module_ = loadTemplates(kPages);
    ASSERT_NE(module_, nullptr);
    for (int i = 0; i < 2; ++i) {
      PROPSHEETPAGEW& p = psp_[i];
      p = PROPSHEETPAGEW{};
      // A fixed size mark rather than sizeof: SizesAreVersionMarks shows that 40 is taken too,
      // while 44 is refused.
      p.dwSize = 48;
      // Only page 1 has the help flag, which is why the Help click is tested while that page is
      // shown.
      p.dwFlags = PSP_USECALLBACK | (i == 1 ? PSP_HASHELP : 0);
      p.hInstance = module_;
      p.pszTemplate = MAKEINTRESOURCEW(200 + i);
      p.pfnDlgProc = pageProc;
      p.lParam = i;
      p.pfnCallback = pageCallback;
    }
  }
  // The header points at psp_ instead of copying it, so a change to psp_ after this call still
  // reaches PropertySheetW, and the fixture must outlive the sheet.
  PROPSHEETHEADERW header() {
    PROPSHEETHEADERW h{};
    h.dwSize = 52;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.pszCaption = u"Printer";
    h.nPages = 2;
    h.ppsp = psp_;
    return h;
  }
  HMODULE module_ = nullptr;
  PROPSHEETPAGEW psp_[2];
};

TEST_F(Sheet, PagesMadeAtFirstShowingKillActiveApplyAndOk) {
  PROPSHEETHEADERW h = header();
  INT_PTR r = -2;
  // The handler runs while PropertySheetW is still waiting, so it plays the user's part. It has to
  // end by closing the sheet, here with OK; a sheet left open is cancelled and reported.
  plat_SetModalHandler([&](const PlatModal& m) {
    ASSERT_EQ(m.kind, PLAT_MODAL_SHEET);
    EXPECT_EQ(m.templateId, 200);
    HWND sheet = m.window;
    EXPECT_NE(plat_SheetPage(sheet, 0), nullptr);
    EXPECT_EQ(plat_SheetPage(sheet, 1), nullptr);  // made when first shown
    // A refused PSN_KILLACTIVE keeps the page.
    g_refuseKill = true;
    EXPECT_FALSE(plat_SheetSelectPage(sheet, 1));
    EXPECT_EQ(plat_SheetCurrentPage(sheet), 0);
    EXPECT_EQ(plat_SheetPage(sheet, 1), nullptr);
    g_refuseKill = false;
    EXPECT_TRUE(plat_SheetSelectPage(sheet, 1));
    EXPECT_FALSE(IsWindowVisible(plat_SheetPage(sheet, 0)));
    // Apply is lit by PSM_CHANGED; it sends lParam 0, then the page shown is activated again.
    HWND apply = GetDlgItem(sheet, PLAT_ID_APPLY_NOW);
    EXPECT_FALSE(plat_Click(apply));
    // The message goes to the page's parent, which is the sheet, and names the changed page in
    // wParam. Before it, the click on Apply has no effect.
    SendMessageW(GetParent(plat_SheetPage(sheet, 1)), PSM_CHANGED, (WPARAM)plat_SheetPage(sheet, 1), 0);
    EXPECT_TRUE(plat_Click(apply));
    EXPECT_FALSE(IsWindowEnabled(apply));
    // Help goes to the page shown.
    EXPECT_TRUE(plat_Click(GetDlgItem(sheet, IDHELP)));
    EXPECT_TRUE(plat_Click(GetDlgItem(sheet, IDOK)));
  });
  r = PropertySheetW(&h);
  plat_SetModalHandler(nullptr);
  EXPECT_EQ(r, 1);
  // KILLACTIVE 0 appears twice, first refused and then accepted. The Apply click gives KILLACTIVE
  // 1, both applies with 0 and SETACTIVE 1; OK gives KILLACTIVE 1 and both applies with 1, with no
  // new SETACTIVE.
  std::vector<std::string> want = {"INIT 0",    "SETACTIVE 0", "KILLACTIVE 0", "KILLACTIVE 0",
                                   "INIT 1",    "SETACTIVE 1", "KILLACTIVE 1", "APPLY 0 0",
                                   "APPLY 1 0", "SETACTIVE 1", "HELP 1",       "KILLACTIVE 1",
                                   "APPLY 0 1", "APPLY 1 1"};
  EXPECT_EQ(g_log, want);
  EXPECT_EQ(g_creates, 2);
  EXPECT_EQ(g_releases, 2);  // the sheet destroyed its pages
  EXPECT_TRUE(plat_ModalReports().empty());
}

TEST_F(Sheet, AnInvalidApplyKeepsTheSheetAndCancelResetsEveryPage) {
  PROPSHEETHEADERW h = header();
  // Page 0 refuses although page 1 is the one shown, so the sheet has to switch back to it.
  g_invalidApplyPage = 0;
  plat_SetModalHandler([&](const PlatModal& m) {
    HWND sheet = m.window;
    EXPECT_TRUE(plat_SheetSelectPage(sheet, 1));
    EXPECT_TRUE(plat_Click(GetDlgItem(sheet, IDOK)));
    EXPECT_TRUE(IsWindow(sheet));
    EXPECT_EQ(plat_SheetCurrentPage(sheet), 0);  // back on the page that refused
    // Clearing here drops the opening and the refused OK, so the list below holds just what Cancel
    // sends.
    g_log.clear();
    EXPECT_TRUE(plat_Click(GetDlgItem(sheet, IDCANCEL)));
  });
  EXPECT_EQ(PropertySheetW(&h), 0);
  plat_SetModalHandler(nullptr);
  std::vector<std::string> want = {"RESET 0", "RESET 1"};
  EXPECT_EQ(g_log, want);
}

TEST_F(Sheet, SizesAreVersionMarks) {
  PROPSHEETHEADERW h = header();
  h.dwSize = sizeof(PROPSHEETHEADERW);  // the native size is no version
  EXPECT_EQ(PropertySheetW(&h), -1);
  h = header();
  // Page 0 is still valid and is made first; the call fails at page 1 and has to release page 0
  // again.
  psp_[1].dwSize = 44;
  EXPECT_EQ(PropertySheetW(&h), -1);
  EXPECT_EQ(g_releases, g_addrefs);  // the page made before the bad one is gone again
  psp_[1].dwSize = 48;
  PROPSHEETPAGEW p = psp_[0];
  p.dwSize = 40;  // the first version: no header titles
  HPROPSHEETPAGE page = CreatePropertySheetPageW(&p);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(DestroyPropertySheetPage(page));
  // The handle is already gone, so a second destroy is refused.
  EXPECT_FALSE(DestroyPropertySheetPage(page));
  // A sheet left open is cancelled and reported.
  h = header();
  // No modal handler is set in this test, so nothing answers the sheet; the call returns 0 as for
  // Cancel.
  EXPECT_EQ(PropertySheetW(&h), 0);
  ASSERT_EQ(plat_ModalReports().size(), 1u);
  EXPECT_EQ(plat_ModalReports()[0].what, "left open");
}

// The printer-interface side of compstui's protocol.
std::vector<std::string> g_reasons;
// sheetUI is a plain function without access to the fixture, so the test lends it psp_ here.
PROPSHEETPAGEW* g_pages;
LONG_PTR g_setResult = -1;

// Answers each reason of the protocol and logs it: INIT adds the pages, GET_INFO_HEADER sets title
// and flags, SET_RESULT passes the result on and DESTROY ends it. A positive return means success,
// and an unknown reason gives -1.
LONG CALLBACK sheetUI(PPROPSHEETUI_INFO info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_reasons.push_back("INIT " + std::to_string(lParam));
      g_cps = info->hComPropSheet;
      g_cpsFunction = info->pfnComPropSheet;
      for (int i = 0; i < 2; ++i) {
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&g_pages[i]);
        LONG_PTR added =
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)page, 0);
        // Zero means that the page was not added, and the -1 makes INIT fail.
        if (!added) return -1;
        // The handle returned by the add call, not the page handle passed in, is what pageProc
        // later names in CPSFUNC_SET_RESULT.
        if (i == 0) g_firstPage = (HPROPSHEETPAGE)added;
      }
      // The value comes back in info on later calls; the logged "GET_INFO_HEADER 77" proves it.
      info->UserData = 77;
      info->Result = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* hdr = (PPROPSHEETUI_INFO_HEADER)lParam;
      g_reasons.push_back("GET_INFO_HEADER " + std::to_string(info->UserData));
      // The first flag hides the Apply button; the second has the library build the title, so
      // "Printer" becomes "Properties for Printer".
      hdr->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      hdr->pTitle = (LPWSTR)u"Printer";
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* sr = (PSETRESULT_INFO)lParam;
      g_setResult = sr->Result;
      g_reasons.push_back("SET_RESULT " + std::to_string(sr->Result));
      // Copying the result into info is what hands it to the caller of CommonPropertySheetUIW.
      info->Result = sr->Result;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      g_reasons.push_back("DESTROY");
      return 1;
    default:
      return -1;
  }
}

TEST_F(Sheet, CompstuiRunsTheProtocolAroundTheSheet) {
  g_reasons.clear();
  g_pages = psp_;
  HMODULE compstui = LoadLibraryA("compstui.dll");
  ASSERT_NE(compstui, nullptr);
  auto common = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
      reinterpret_cast<void*>(GetProcAddress(compstui, "CommonPropertySheetUIW")));
  ASSERT_NE(common, nullptr);
  std::u16string title;
  plat_SetModalHandler([&](const PlatModal& m) {
    title = m.title;
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(m.window, PLAT_ID_APPLY_NOW)));
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  // 9 is neither expected result, so the check below shows that the call wrote the variable.
  DWORD result = 9;
  EXPECT_EQ(common(nullptr, sheetUI, 5, &result), CPSUI_OK);
  EXPECT_EQ(result, (DWORD)CPSUI_OK);
  EXPECT_EQ(title, u"Properties for Printer");
  std::vector<std::string> want = {"INIT 5", "GET_INFO_HEADER 77", "SET_RESULT 1", "DESTROY"};
  EXPECT_EQ(g_reasons, want);

  // Cancel: nothing reported, so SET_RESULT carries CPSUI_CANCEL.
  g_reasons.clear();
  plat_SetModalHandler([&](const PlatModal& m) { plat_Click(GetDlgItem(m.window, IDCANCEL)); });
  EXPECT_EQ(common(nullptr, sheetUI, 6, &result), CPSUI_CANCEL);
  EXPECT_EQ(g_reasons[2], "SET_RESULT 0");
  plat_SetModalHandler(nullptr);
  EXPECT_TRUE(FreeLibrary(compstui));
  // Two runs with two pages each make 4, and every reference is released again.
  EXPECT_EQ(g_addrefs, 4);
  EXPECT_EQ(g_releases, 4);

  // Made missing, the library does not load.
  plat_SetBuiltinModuleMissing("compstui.dll", TRUE);
  // Cleared first so that the error code checked below can only come from the failed load.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("compstui.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  plat_SetBuiltinModuleMissing("compstui.dll", FALSE);
  // The name is found in any case and without its extension.
  HMODULE again = LoadLibraryW(u"COMPSTUI");
  EXPECT_NE(again, nullptr);
  FreeLibrary(again);
}

TEST_F(Sheet, Kernel32BindsTheLoaderFunctions) {
  HMODULE k = GetModuleHandleA("KERNEL32");
  ASSERT_NE(k, nullptr);
  // Comparing addresses shows that a lookup by name gives the same function that a direct call
  // reaches.
  EXPECT_EQ((void*)GetProcAddress(k, "LoadLibraryExA"), (void*)&LoadLibraryExA);
  EXPECT_EQ((void*)GetProcAddress(k, "FreeLibrary"), (void*)&FreeLibrary);
  EXPECT_EQ((void*)GetProcAddress(k, "GetProcAddress"), (void*)&GetProcAddress);
  plat_SetBuiltinModuleMissing("kernel32", TRUE);
  EXPECT_EQ(LoadLibraryExA("kernel32.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr);
}

TEST_F(Sheet, CommonDialogsShellAndHelpFollowTheScript) {
  WCHAR file[32] = u"old.txt";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = 88;
  // The pairs are separated by NULs and the list ends with an extra one; the log shows the
  // separators as bars, "Text|*.txt|".
  ofn.lpstrFilter = u"Text\0*.txt\0\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = 32;
  ofn.lpstrTitle = u"Choose";
  std::vector<int> kinds;
  plat_SetModalHandler([&](const PlatModal& m) { kinds.push_back(m.kind); });
  EXPECT_FALSE(GetOpenFileNameW(&ofn));  // nothing queued: cancelled
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  plat_PushFileAnswer(u"C:\\forms\\a.b\\form.dat");
  EXPECT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\forms\\a.b\\form.dat");
  // "C:\forms\a.b\" takes indexes 0 to 12, so the name starts at 13 and "dat" at 18. The dot in
  // the folder name is not taken for the extension.
  EXPECT_EQ(ofn.nFileOffset, 13);
  EXPECT_EQ(ofn.nFileExtension, 18);
  // The path has 51 characters and the buffer holds 32, so an answer that was queued as a success
  // still fails.
  plat_PushFileAnswer(u"C:\\a-path-longer-than-the-thirty-two-characters.dat");
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
  // Like a plain cancel this returns FALSE, but CommDlgExtendedError gives the queued code instead
  // of 0.
  plat_PushFileCancel(CDERR_INITIALIZATION);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_INITIALIZATION);
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_STRUCTSIZE);
  auto log = plat_CommonDialogLog();
  ASSERT_EQ(log.size(), 4u);  // the refused size is no request
  EXPECT_EQ(log[0].title, u"Choose");
  EXPECT_EQ(log[0].filter, u"Text|*.txt|");
  EXPECT_EQ(log[0].file, u"old.txt");
  EXPECT_EQ(log[1].kind, PLAT_MODAL_SAVEFILE);
  EXPECT_TRUE(log[1].ok);
  EXPECT_EQ(kinds, (std::vector<int>{PLAT_MODAL_OPENFILE, PLAT_MODAL_SAVEFILE, PLAT_MODAL_OPENFILE,
                                     PLAT_MODAL_OPENFILE}));

  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof(cc);
  cc.rgbResult = RGB(1, 2, 3);
  EXPECT_FALSE(ChooseColorW(&cc));
  plat_PushColorAnswer(RGB(200, 100, 50));
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
  // The handler holds a reference to the local kinds, so it must be removed before the test
  // returns.
  plat_SetModalHandler(nullptr);

  // ShellExecuteW reports success by a value above 32; lower values are error codes.
  EXPECT_GT((INT_PTR)ShellExecuteW(nullptr, u"open", u"http://printer/", u"", u"", SW_SHOW), 32);
  ASSERT_EQ(plat_ShellLog().size(), 1u);
  EXPECT_EQ(plat_ShellLog()[0].verb, u"open");
  EXPECT_EQ(plat_ShellLog()[0].file, u"http://printer/");
  // Control id and help id alternate up to the closing 0, 0, which the log leaves out.
  static const DWORD pairs[] = {1001, 9001, 1002, 9002, 0, 0};
  EXPECT_TRUE(WinHelpW(nullptr, u"C:\\drv\\help.hlp", HELP_WM_HELP, (ULONG_PTR)pairs));
  EXPECT_TRUE(WinHelpW(nullptr, u"C:\\drv\\help.hlp", HELP_CONTEXT, 3080));
  auto help = plat_HelpLog();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].pairs, (std::vector<DWORD>{1001, 9001, 1002, 9002}));
  EXPECT_EQ(help[1].command, (UINT)HELP_CONTEXT);
  EXPECT_EQ(help[1].data, 3080u);
}

}  // namespace
