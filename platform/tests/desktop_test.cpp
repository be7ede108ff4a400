// The headless desktop: a dialog made from a template and driven by the
// script, the message order a user's actions cause, the controls' messages,
// refusals, the modal guards and the window dump.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace {

using desktoptest::DesktopTest;

const char* kTemplates = R"(
dialogs:
  100:
    caption: "Test dialog"
    style: "WS_POPUP | WS_CAPTION | DS_MODALFRAME"
    rect: [0, 0, 220, 160]
    controls:
      - {id: 1001, class: EDIT, text: "abc", style: "WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL", rect: [10, 10, 80, 12]}
      - {id: 1002, class: BUTTON, text: "Check", style: "WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX", rect: [10, 26, 80, 12]}
      - {id: 1003, class: EDIT, text: "secret", style: "WS_VISIBLE | WS_TABSTOP | ES_PASSWORD", rect: [100, 10, 80, 12]}
      - {id: 1004, class: LISTBOX, style: "WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | WS_VSCROLL", rect: [10, 42, 80, 40]}
      - {id: 1005, class: combobox, style: "WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST", rect: [100, 26, 80, 60]}
      - {id: 1006, class: STATIC, text: "#64082", style: "WS_VISIBLE | SS_ICON", rect: [100, 42, 20, 20]}
      - {id: 1007, class: SCROLLBAR, style: "WS_VISIBLE | SBS_HORZ", rect: [10, 86, 80, 10]}
      - {id: 1009, class: EDIT, text: "5", style: "WS_VISIBLE | WS_TABSTOP | ES_NUMBER", rect: [100, 66, 30, 12]}
      - {id: 1008, class: msctls_updown32, style: "WS_VISIBLE | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT", rect: [130, 66, 10, 12]}
      - {id: 1010, class: msctls_trackbar32, style: "WS_VISIBLE | WS_TABSTOP", rect: [10, 100, 80, 14]}
      - {id: 1012, class: BUTTON, text: "One", style: "WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON", rect: [100, 84, 50, 10]}
      - {id: 1013, class: BUTTON, text: "Two", style: "WS_VISIBLE | BS_AUTORADIOBUTTON", rect: [100, 96, 50, 10]}
      - {id: 1014, class: BUTTON, text: "Off", style: "WS_VISIBLE | WS_DISABLED | WS_GROUP", rect: [100, 108, 50, 12]}
      - {id: 1015, class: BUTTON, text: "Gone", style: "BS_PUSHBUTTON", rect: [150, 108, 50, 12]}
      - {id: 1, class: BUTTON, text: "OK", style: "WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON", rect: [100, 140, 50, 14]}
      - {id: 2, class: BUTTON, text: "Cancel", style: "WS_VISIBLE | WS_TABSTOP", rect: [160, 140, 50, 14]}
  101:
    caption: "Second"
    style: "WS_POPUP"
    rect: [0, 0, 100, 50]
    controls:
      - {id: 1, class: BUTTON, text: "OK", style: "WS_VISIBLE | WS_TABSTOP", rect: [10, 10, 40, 14]}
)";

// What the dialog procedure saw, one line per message it records.
std::vector<std::string> g_log;
HWND g_dialog;

std::string name(UINT code, int id) {
  switch (code) {
    case EN_SETFOCUS:
      return "EN_SETFOCUS " + std::to_string(id);
    case EN_KILLFOCUS:
      return "EN_KILLFOCUS " + std::to_string(id);
    case EN_CHANGE:
      return "EN_CHANGE " + std::to_string(id);
    default:
      return "";
  }
}

INT_PTR CALLBACK testProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITDIALOG: {
      g_dialog = h;
      g_log.push_back("WM_INITDIALOG " + std::to_string(lp));
      HWND list = GetDlgItem(h, 1004), combo = GetDlgItem(h, 1005);
      for (const char16_t* s : {u"alpha", u"beta", u"gamma", u"delta"}) {
        SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)s);
        SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)s);
      }
      SendMessageW(list, LB_SETITEMDATA, 2, 77);
      SendMessageW(combo, CB_SETCURSEL, 1, 0);
      SendDlgItemMessageW(h, 1007, SBM_SETRANGE, 0, 20);
      SendDlgItemMessageW(h, 1008, UDM_SETRANGE, 0, MAKELPARAM(9, 1));
      SendDlgItemMessageW(h, 1008, UDM_SETPOS, 0, MAKELPARAM(5, 0));
      SendDlgItemMessageW(h, 1010, TBM_SETRANGE, TRUE, MAKELPARAM(0, 90));
      SendDlgItemMessageW(h, 1010, TBM_SETPAGESIZE, 0, 15);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      HWND focus = GetFocus();
      std::string focusId = focus ? std::to_string(GetDlgCtrlID(focus)) : "none";
      if (id == 1001 || id == 1009) {
        if (code == EN_KILLFOCUS || code == EN_SETFOCUS || code == EN_CHANGE)
          g_log.push_back(name(code, id) + " focus=" + focusId);
      } else if (id == 1004 || id == 1005) {
        g_log.push_back("LIST " + std::to_string(id) + " code=" + std::to_string(code));
      } else if (code == BN_CLICKED) {
        g_log.push_back("BN_CLICKED " + std::to_string(id) + " focus=" + focusId);
        if (id == IDOK || id == IDCANCEL) EndDialog(h, id);
      }
      return TRUE;
    }
    case WM_VKEYTOITEM:
      g_log.push_back("WM_VKEYTOITEM " + std::to_string(LOWORD(wp)));
      return LOWORD(wp) == VK_HOME ? 3 : -1;  // Home goes to the last line; other keys as usual
    case WM_HSCROLL:
    case WM_VSCROLL: {
      int id = GetDlgCtrlID((HWND)lp);
      g_log.push_back((m == WM_HSCROLL ? "WM_HSCROLL " : "WM_VSCROLL ") + std::to_string(id) +
                      " code=" + std::to_string(LOWORD(wp)) + " pos=" + std::to_string((short)HIWORD(wp)));
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = (NMHDR*)lp;
      if (nm->code == UDN_DELTAPOS)
        g_log.push_back("UDN_DELTAPOS " + std::to_string(((NMUPDOWN*)lp)->iDelta));
      return FALSE;
    }
    case WM_HELP:
      g_log.push_back("WM_HELP " + std::to_string(((HELPINFO*)lp)->iCtrlId));
      return TRUE;
    case WM_CONTEXTMENU:
      g_log.push_back("WM_CONTEXTMENU " + std::to_string(GetDlgCtrlID((HWND)wp)));
      return TRUE;
    default:
      return FALSE;
  }
}

class Desktop : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    g_log.clear();
    g_dialog = nullptr;
    module_ = loadTemplates(kTemplates);
    ASSERT_NE(module_, nullptr);
  }
  INT_PTR run(const std::function<void(const PlatModal&)>& handler) {
    plat_SetModalHandler(handler);
    INT_PTR r = DialogBoxParamW(module_, MAKEINTRESOURCEW(100), nullptr, testProc, 42);
    plat_SetModalHandler(nullptr);
    return r;
  }
  HWND item(int id) { return GetDlgItem(g_dialog, id); }
  HMODULE module_ = nullptr;
};

TEST_F(Desktop, ClickRecordsTheDesktopsMessageOrder) {
  std::vector<PlatModal> stack;
  INT_PTR r = run([&](const PlatModal& m) {
    stack = plat_ModalStack();
    EXPECT_EQ(m.kind, PLAT_MODAL_DIALOG);
    EXPECT_EQ(m.templateId, 100);
    EXPECT_EQ(plat_DialogTemplate(m.window), 100);
    EXPECT_EQ(GetFocus(), item(1001));  // the first tab stop
    EXPECT_TRUE(plat_Click(item(IDOK)));
  });
  EXPECT_EQ(r, IDOK);
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack[0].title, u"Test dialog");
  // The up-down's buddy changes while the dialog initialises; the focus
  // arrives after WM_INITDIALOG.
  std::vector<std::string> want = {"WM_INITDIALOG 42", "EN_CHANGE 1009 focus=none",
                                   "EN_SETFOCUS 1001 focus=1001", "EN_KILLFOCUS 1001 focus=1",
                                   "BN_CLICKED 1 focus=1"};
  EXPECT_EQ(g_log, want);
  EXPECT_TRUE(plat_ModalReports().empty());
  EXPECT_TRUE(plat_ModalStack().empty());
}

TEST_F(Desktop, TypingCheckingListsAndRanges) {
  run([&](const PlatModal&) {
    // Typing replaces the text and reports each character.
    g_log.clear();
    EXPECT_TRUE(plat_Type(item(1001), u"xy", TRUE));
    WCHAR buf[16];
    EXPECT_EQ(GetDlgItemTextW(g_dialog, 1001, buf, 16), 2u);
    EXPECT_EQ(std::u16string(buf), u"xy");
    EXPECT_EQ(GetDlgItemTextW(g_dialog, 1001, buf, 2), 1u);  // the copy honours the buffer
    EXPECT_EQ(std::u16string(buf), u"x");
    EXPECT_EQ(SendMessageW(item(1001), EM_UNDO, 0, 0), TRUE);
    GetDlgItemTextW(g_dialog, 1001, buf, 16);
    EXPECT_EQ(std::u16string(buf), u"abc");
    // A limit drops what does not fit; ES_NUMBER takes digits only.
    SendMessageW(item(1009), EM_LIMITTEXT, 2, 0);
    EXPECT_TRUE(plat_Type(item(1009), u"4a56", TRUE));
    GetDlgItemTextW(g_dialog, 1009, buf, 16);
    EXPECT_EQ(std::u16string(buf), u"45");
    // A read-only edit takes no characters.
    SendMessageW(item(1001), EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(plat_Type(item(1001), u"zz", TRUE));
    GetDlgItemTextW(g_dialog, 1001, buf, 16);
    EXPECT_EQ(std::u16string(buf), u"abc");
    SendMessageW(item(1001), EM_SETREADONLY, FALSE, 0);

    // Check box and radio group.
    EXPECT_TRUE(plat_Click(item(1002)));
    EXPECT_EQ(IsDlgButtonChecked(g_dialog, 1002), (UINT)BST_CHECKED);
    EXPECT_TRUE(plat_Click(item(1013)));
    EXPECT_TRUE(plat_Click(item(1012)));
    EXPECT_EQ(IsDlgButtonChecked(g_dialog, 1012), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(g_dialog, 1013), (UINT)BST_UNCHECKED);

    // Lists: selection notifications, keys through WM_VKEYTOITEM.
    g_log.clear();
    EXPECT_TRUE(plat_SelectLine(item(1004), 2, PLAT_DROPDOWN_KEEP));
    EXPECT_EQ(SendMessageW(item(1004), LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageW(item(1004), LB_GETITEMDATA, 2, 0), 77);
    EXPECT_TRUE(plat_Key(item(1004), VK_UP));
    EXPECT_EQ(SendMessageW(item(1004), LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(plat_Key(item(1004), VK_HOME));  // the dialog answers line 3
    EXPECT_EQ(SendMessageW(item(1004), LB_GETCURSEL, 0, 0), 3);
    std::vector<std::string> lists = {"LIST 1004 code=4", "LIST 1004 code=1", "WM_VKEYTOITEM 38",
                                      "LIST 1004 code=1", "WM_VKEYTOITEM 36", "LIST 1004 code=1"};
    EXPECT_EQ(g_log, lists);

    // A drop-down kept, then one cancelled.
    g_log.clear();
    EXPECT_TRUE(plat_SelectLine(item(1005), 3, PLAT_DROPDOWN_KEEP));
    EXPECT_EQ(SendMessageW(item(1005), CB_GETCURSEL, 0, 0), 3);
    EXPECT_TRUE(plat_SelectLine(item(1005), 0, PLAT_DROPDOWN_CANCEL));
    EXPECT_EQ(SendMessageW(item(1005), CB_GETCURSEL, 0, 0), 3);
    GetWindowTextW(item(1005), buf, 16);
    EXPECT_EQ(std::u16string(buf), u"delta");
    std::vector<std::string> combo = {"LIST 1004 code=5", "LIST 1005 code=3",  "LIST 1005 code=7",
                                      "LIST 1005 code=1", "LIST 1005 code=9",  "LIST 1005 code=8",
                                      "LIST 1005 code=7", "LIST 1005 code=10", "LIST 1005 code=8"};
    EXPECT_EQ(g_log, combo);

    // Spin, slide and scroll.
    g_log.clear();
    EXPECT_TRUE(plat_Spin(item(1008), 2));
    EXPECT_EQ(LOWORD(SendMessageW(item(1008), UDM_GETPOS, 0, 0)), 7);
    GetDlgItemTextW(g_dialog, 1009, buf, 16);
    EXPECT_EQ(std::u16string(buf), u"7");
    EXPECT_TRUE(plat_Slide(item(1010), TB_PAGEDOWN, 0));
    EXPECT_EQ(SendMessageW(item(1010), TBM_GETPOS, 0, 0), 15);
    EXPECT_TRUE(plat_Scroll(item(1007), SB_THUMBPOSITION, 12));
    std::vector<std::string> ranges = {"UDN_DELTAPOS 1",
                                       "EN_CHANGE 1009 focus=1005",
                                       "WM_VSCROLL 1008 code=4 pos=6",
                                       "UDN_DELTAPOS 1",
                                       "EN_CHANGE 1009 focus=1005",
                                       "WM_VSCROLL 1008 code=4 pos=7",
                                       "WM_VSCROLL 1008 code=8 pos=7",
                                       "WM_HSCROLL 1010 code=3 pos=0",
                                       "WM_HSCROLL 1010 code=8 pos=0",
                                       "WM_HSCROLL 1007 code=4 pos=12",
                                       "WM_HSCROLL 1007 code=8 pos=0"};
    EXPECT_EQ(g_log, ranges);

    // Help and context menu reach the dialog through the control.
    g_log.clear();
    EXPECT_TRUE(plat_Help(item(1002)));
    EXPECT_TRUE(plat_ContextMenu(item(1004)));
    std::vector<std::string> help = {"WM_HELP 1002", "WM_CONTEXTMENU 1004"};
    EXPECT_EQ(g_log, help);

    // Disabled and hidden controls refuse every action.
    g_log.clear();
    EXPECT_FALSE(plat_Click(item(1014)));
    EXPECT_FALSE(plat_Click(item(1015)));
    EnableWindow(item(1001), FALSE);
    EXPECT_FALSE(plat_Type(item(1001), u"q", TRUE));
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(plat_Click(item(IDCANCEL)));
  });
}

TEST_F(Desktop, TheDumpEqualsTheStoredText) {
  std::string dump;
  run([&](const PlatModal& m) {
    plat_Click(item(1002));
    plat_SelectLine(item(1004), 1, PLAT_DROPDOWN_KEEP);
    dump = plat_DumpWindow(m.window);
    plat_Click(item(IDOK));
  });
  std::ifstream in(std::string(OMBR_SOURCE_DIR) + "/platform/tests/data/test_dialog.dump");
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_EQ(dump, stored.str());
}

TEST_F(Desktop, AModalLeftOpenIsCancelledAndALoopIsStopped) {
  // No handler: the dialog is left open, so closed with Cancel and reported.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(100), nullptr, testProc, 0), IDCANCEL);
  auto reports = plat_ModalReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].what, "left open");
  EXPECT_EQ(reports[0].modal.templateId, 100);

  // Driver code that reopens a dialog until it gets OK ends at the limit.
  plat_ClearModalReports();
  plat_SetModalRepeatLimit(5);
  int opened = 0;
  while (DialogBoxParamW(module_, MAKEINTRESOURCEW(100), nullptr, testProc, 0) != -1) ++opened;
  EXPECT_EQ(opened, 5);
  reports = plat_ModalReports();
  ASSERT_EQ(reports.size(), 6u);
  EXPECT_EQ(reports.back().what, "reopened too often");

  // A missing template fails without a window.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(999), nullptr, testProc, 0), -1);
}

INT_PTR CALLBACK innerProc(HWND h, UINT m, WPARAM wp, LPARAM) {
  if (m == WM_COMMAND && LOWORD(wp) == IDOK) EndDialog(h, 7);
  return m == WM_INITDIALOG;
}

INT_PTR CALLBACK outerProc(HWND h, UINT m, WPARAM wp, LPARAM) {
  if (m == WM_COMMAND && LOWORD(wp) == 1002) {
    HINSTANCE inst = (HINSTANCE)GetWindowLongPtrW(h, GWLP_HINSTANCE);
    SetWindowLongPtrW(h, DWLP_USER, DialogBoxParamW(inst, MAKEINTRESOURCEW(101), h, innerProc, 0));
    return TRUE;
  }
  if (m == WM_COMMAND && LOWORD(wp) == IDOK) EndDialog(h, GetWindowLongPtrW(h, DWLP_USER));
  return m == WM_INITDIALOG;
}

TEST_F(Desktop, NestedModalsStackAndDisableTheirOwner) {
  std::vector<size_t> depths;
  plat_SetModalHandler([&](const PlatModal& m) {
    depths.push_back(m.depth);
    if (m.templateId == 100) {
      HWND outer = m.window;
      EXPECT_TRUE(plat_Click(GetDlgItem(outer, 1002)));  // opens the inner dialog
      EXPECT_TRUE(IsWindowEnabled(outer));
      EXPECT_EQ(GetFocus(), GetDlgItem(outer, 1002));  // the focus comes back
      EXPECT_TRUE(plat_Click(GetDlgItem(outer, IDOK)));
    } else {
      HWND outer = plat_ModalStack()[0].window;
      EXPECT_EQ(plat_ModalStack().size(), 2u);
      EXPECT_FALSE(IsWindowEnabled(outer));
      EXPECT_FALSE(plat_Click(GetDlgItem(outer, IDOK)));  // the owner takes no clicks
      EXPECT_TRUE(plat_Click(GetDlgItem(m.window, IDOK)));
    }
  });
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(100), nullptr, outerProc, 0), 7);
  plat_SetModalHandler(nullptr);
  EXPECT_EQ(depths, (std::vector<size_t>{1, 2}));
}

LRESULT CALLBACK countingProc(HWND h, UINT m, WPARAM wp, LPARAM lp);
WNDPROC g_original;
int g_seen;
LRESULT CALLBACK countingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SETTEXT) ++g_seen;
  return CallWindowProcW(g_original, h, m, wp, lp);
}

TEST_F(Desktop, WindowLongsSubclassingFontsAndDestroyedWindows) {
  HWND d = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), nullptr, innerProc, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_LE((uintptr_t)d, 0xFFFFFFFFu);
  HWND ok = GetDlgItem(d, IDOK);
  EXPECT_EQ(GetParent(ok), d);
  // DWLP_USER holds a whole pointer.
  static int anchor;
  SetWindowLongPtrW(d, DWLP_USER, (LONG_PTR)&anchor);
  EXPECT_EQ(GetWindowLongPtrW(d, DWLP_USER), (LONG_PTR)&anchor);
  EXPECT_EQ(GetWindowLongPtrW(ok, DWLP_USER), 0);  // not a dialog
  // Subclassing through GWLP_WNDPROC.
  g_seen = 0;
  g_original = (WNDPROC)SetWindowLongPtrW(ok, GWLP_WNDPROC, (LONG_PTR)countingProc);
  ASSERT_NE(g_original, nullptr);
  SetWindowTextW(ok, u"Fine");
  EXPECT_EQ(g_seen, 1);
  WCHAR buf[8];
  EXPECT_EQ(GetWindowTextW(ok, buf, 8), 4);
  EXPECT_EQ(std::u16string(buf), u"Fine");
  // Fonts are kept per control.
  SendMessageW(ok, WM_SETFONT, (WPARAM)0x1234, TRUE);
  EXPECT_EQ(SendMessageW(ok, WM_GETFONT, 0, 0), 0x1234);
  EXPECT_EQ(SendMessageW(d, WM_GETFONT, 0, 0), 0);
  // Dialog units with the fixed base units.
  RECT r{4, 8, 8, 16};
  EXPECT_TRUE(MapDialogRect(d, &r));
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 13);
  EXPECT_EQ(r.right, 12);
  EXPECT_EQ(r.bottom, 26);
  // The first tab stop has the focus; destroyed windows answer nothing.
  EXPECT_EQ(GetFocus(), ok);
  EXPECT_EQ(SetFocus(nullptr), ok);
  EXPECT_EQ(SetFocus(ok), nullptr);
  EXPECT_TRUE(DestroyWindow(d));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindow(ok));
  EXPECT_EQ(SendMessageW(ok, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetWindowLongPtrW(d, DWLP_USER), 0);
  EXPECT_FALSE(plat_Click(ok));
}

std::vector<std::string> g_draws;
INT_PTR CALLBACK drawProc(HWND, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_MEASUREITEM) {
    ((MEASUREITEMSTRUCT*)lp)->itemHeight = 15;
    g_draws.push_back("measure");
    return TRUE;
  }
  if (m == WM_DRAWITEM) {
    auto* di = (DRAWITEMSTRUCT*)lp;
    g_draws.push_back(std::to_string(di->itemID) + ((di->itemState & ODS_SELECTED) ? " selected" : "") +
                      " y=" + std::to_string(di->rcItem.top) + " data=" + std::to_string(di->itemData));
    return TRUE;
  }
  return m == WM_INITDIALOG;
}

TEST_F(Desktop, OwnerDrawnListsAreMeasuredAtCreationAndDrawnWhenPainted) {
  g_draws.clear();
  HWND d = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), nullptr, drawProc, 0);
  ASSERT_NE(d, nullptr);
  HWND list =
      CreateWindowExW(0, u"ListBox", nullptr, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0,
                      0, 100, 45, d, (HMENU)77, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  for (const char16_t* s : {u"a", u"b", u"c", u"d", u"e"}) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)s);
  for (int i = 0; i < 5; ++i) SendMessageW(list, LB_SETITEMDATA, i, 100 + i);
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  EXPECT_FALSE(plat_Paint(list));  // the dialog is not shown yet
  ShowWindow(d, SW_SHOW);
  EXPECT_TRUE(plat_Paint(list));
  SendMessageW(list, LB_SETTOPINDEX, 3, 0);
  EXPECT_TRUE(plat_Paint(list));
  std::vector<std::string> want = {"measure",         "0 y=0 data=100", "1 selected y=15 data=101",
                                   "2 y=30 data=102", "3 y=0 data=103", "4 y=15 data=104"};
  EXPECT_EQ(g_draws, want);
  EXPECT_TRUE(DestroyWindow(d));
}

TEST_F(Desktop, TooltipsAnswerTheirToolsRectangles) {
  HWND owner = plat_CreateWindow(nullptr, nullptr);
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 256), -1);
  WCHAR text[] = u"A4 Portrait";
  TOOLINFOW ti{};
  ti.cbSize = 44;
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = owner;
  ti.uId = 3;
  ti.lpszText = text;
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&ti));
  TOOLINFOW wrong = ti;
  wrong.cbSize = 48;
  wrong.uId = 4;
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&wrong));  // an unknown size is refused
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  std::u16string got;
  EXPECT_FALSE(plat_TipAt(tip, owner, POINT{5, 5}, &got));  // the rectangle is still empty
  ti.rect = RECT{0, 0, 10, 10};
  SendMessageW(tip, TTM_NEWTOOLRECTW, 0, (LPARAM)&ti);
  EXPECT_TRUE(plat_TipAt(tip, owner, POINT{5, 5}, &got));
  EXPECT_EQ(got, u"A4 Portrait");  // copied when added
  text[0] = u'B';
  EXPECT_TRUE(plat_TipAt(tip, owner, POINT{5, 5}, &got));
  EXPECT_EQ(got, u"A4 Portrait");
  WCHAR other[] = u"Letter";
  ti.lpszText = other;
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
  EXPECT_TRUE(plat_TipAt(tip, owner, POINT{9, 9}, &got));
  EXPECT_EQ(got, u"Letter");
  EXPECT_FALSE(plat_TipAt(tip, owner, POINT{10, 10}, &got));
  EXPECT_TRUE(DestroyWindow(owner));
  EXPECT_TRUE(DestroyWindow(tip));
}

TEST_F(Desktop, TreeViewLines) {
  HWND owner = plat_CreateWindow(nullptr, nullptr);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, nullptr, WS_CHILD | WS_VISIBLE | TVS_HASLINES, 0, 0, 100, 100,
                              owner, (HMENU)5, nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  auto insert = [&](HTREEITEM parent, const char16_t* text) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = (LPWSTR)text;
    ins.item.lParam = 9;
    return (HTREEITEM)SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&ins);
  };
  HTREEITEM paper = insert(TVI_ROOT, u"Paper");
  insert(paper, u"A4");
  HTREEITEM out = insert(TVI_ROOT, u"Output");
  insert(out, u"Staple: none");
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)paper);
  std::vector<std::u16string> want = {u"- Paper", u"  A4", u"+ Output", u"  Staple: none"};
  EXPECT_EQ(plat_TreeLines(tree), want);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)paper), (LRESULT)out);
  SendMessageW(tree, TVM_DELETEITEM, 0, (LPARAM)paper);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 2);
  EXPECT_TRUE(DestroyWindow(owner));
  EXPECT_FALSE(IsWindow(tree));
}

}  // namespace
