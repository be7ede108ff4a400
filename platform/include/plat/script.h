// Control interface of the headless desktop, for tests: a handler that runs
// whenever a modal dialog, sheet or common dialog waits, user actions that
// send what a user causes, readers of the controls' state, and the scripted
// answers and logs of the common dialogs, the shell and help. Nothing in the
// driver calls these.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "plat/types.h"

#define PLATCXX __attribute__((visibility("default")))

// ---- modal waits -------------------------------------------------------------
#define PLAT_MODAL_DIALOG 1    // DialogBoxParamW
#define PLAT_MODAL_SHEET 2     // PropertySheetW, CommonPropertySheetUIW
#define PLAT_MODAL_OPENFILE 3  // GetOpenFileNameW
#define PLAT_MODAL_SAVEFILE 4  // GetSaveFileNameW
#define PLAT_MODAL_COLOR 5     // ChooseColorW
struct PlatModal {
  HWND window = nullptr;  // null for common dialogs
  int kind = 0;
  int templateId = -1;  // the dialog's (a sheet's: its first page's) template
  size_t depth = 0;     // 1 for the outermost
  std::u16string title;
};
// The handler runs once whenever a modal waits; it acts through the actions
// below and may open nested modals (its own handler call then runs inside).
// A dialog or sheet the handler leaves open is closed with Cancel and
// reported. Without a handler every modal is left open, so closed that way.
using PlatModalHandler = std::function<void(const PlatModal&)>;
PLATCXX void plat_SetModalHandler(PlatModalHandler handler);
// The modals waiting now, outermost first.
PLATCXX std::vector<PlatModal> plat_ModalStack();
// Modals closed by the stand-in: "left open" (closed with Cancel) or
// "reopened too often" (not opened: the same modal was opened more than the
// repeat limit of times in a row, so that a loop in driver code ends).
struct PlatModalReport {
  PlatModal modal;
  std::string what;
};
PLATCXX std::vector<PlatModalReport> plat_ModalReports();
PLATCXX void plat_ClearModalReports();
PLATCXX void plat_SetModalRepeatLimit(unsigned limit);  // 20 unless set
// Sends every posted message.
PLATCXX void plat_PumpMessages();

// ---- user actions --------------------------------------------------------------
// Each sends what the user's action causes, then empties the message queue.
// FALSE, with nothing sent, when the control or one of its ancestors is
// disabled or hidden, or the action does not fit the control.
// Click: the focus moves to the control first; buttons then change their
// check state (automatic check boxes and radio buttons) and send
// BN_CLICKED; a list line is selected with plat_SelectLine.
PLATCXX BOOL plat_Click(HWND control);
// A list box or simple combo box: the line is selected first (LBN_SELCHANGE),
// then LBN_DBLCLK / CBN_DBLCLK.
PLATCXX BOOL plat_DoubleClick(HWND control, int line);
// Typing into an edit or an editable combo box: the focus moves to it, the
// whole text is selected when `replace` is set, and every character replaces
// the selection: EN_UPDATE and EN_CHANGE per character (CBN_EDITUPDATE and
// CBN_EDITCHANGE for a combo box). Characters beyond the limit are dropped
// (EN_MAXTEXT); a read-only edit takes none; ES_NUMBER takes digits only.
// An empty text with `replace` clears the edit with one change.
PLATCXX BOOL plat_Type(HWND control, const std::u16string& text, BOOL replace);
// Selecting a line of a list box or combo box (focus first). A drop-down
// combo box opens (CBN_DROPDOWN) and either keeps the choice (CBN_SELCHANGE,
// CBN_SELENDOK, CBN_CLOSEUP) or is cancelled (CBN_SELENDCANCEL, CBN_CLOSEUP,
// the selection unchanged).
#define PLAT_DROPDOWN_KEEP 0
#define PLAT_DROPDOWN_CANCEL 1
PLATCXX BOOL plat_SelectLine(HWND control, int line, int dropDown);
// A key to a list box: WM_VKEYTOITEM to the parent when the list has
// LBS_WANTKEYBOARDINPUT; -1 (or no such style) moves the selection as the
// key does, -2 leaves it, 0 or more selects that line.
PLATCXX BOOL plat_Key(HWND control, UINT virtualKey);
// Scroll bar: WM_HSCROLL/WM_VSCROLL with the code (and the thumb position for
// SB_THUMBTRACK / SB_THUMBPOSITION), then SB_ENDSCROLL.
PLATCXX BOOL plat_Scroll(HWND scrollBar, int code, int thumbPos);
// Up-down control: `steps` arrow presses (positive: up), each UDN_DELTAPOS,
// the new position, WM_VSCROLL (WM_HSCROLL for UDS_HORZ) SB_THUMBPOSITION
// and SB_ENDSCROLL; the buddy shows the number with UDS_SETBUDDYINT.
PLATCXX BOOL plat_Spin(HWND upDown, int steps);
// Trackbar: the position moves as the code says (TB_THUMBTRACK and
// TB_THUMBPOSITION to `pos`), WM_HSCROLL/WM_VSCROLL with the code, then
// TB_ENDTRACK.
PLATCXX BOOL plat_Slide(HWND trackbar, int code, int pos);
// Enter or Escape pressed in a dialog or sheet frame, as the dialog manager
// handles them: Enter presses the default push button (the identifier
// DM_GETDEFID answers, else the visible BS_DEFPUSHBUTTON child, else IDOK),
// Escape presses IDCANCEL; each as WM_COMMAND BN_CLICKED from that button,
// or with no window when the dialog has no such control. FALSE, with
// nothing sent, for another key, a dialog that is hidden or disabled, or a
// button that is.
PLATCXX BOOL plat_DialogKey(HWND dialog, UINT virtualKey);
// The button that Enter (VK_RETURN) or Escape (VK_ESCAPE) would press in the
// dialog, found as plat_DialogKey finds it; null when the dialog has no such
// control.
PLATCXX HWND plat_DialogButton(HWND dialog, UINT virtualKey);
// F1 on a control (WM_HELP with a HELPINFO) and a right click on it
// (WM_CONTEXTMENU with its centre on the screen).
PLATCXX BOOL plat_Help(HWND control);
PLATCXX BOOL plat_ContextMenu(HWND control);
// Painting, as the desktop does when a window shows: WM_PAINT to the window
// and, for an owner-drawn list or combo box, WM_DRAWITEM to its parent for
// every visible line (ODA_DRAWENTIRE; ODS_SELECTED on the selection,
// ODS_DISABLED when disabled). A hidden window paints nothing (FALSE).
PLATCXX BOOL plat_Paint(HWND window);
// Property sheet: choosing a page (PSN_KILLACTIVE to the page shown, which may
// keep it; the new page is made at its first showing, then PSN_SETACTIVE).
// The buttons are the frame's children IDOK, IDCANCEL, PLAT_ID_APPLY_NOW and
// IDHELP, pressed with plat_Click.
PLATCXX BOOL plat_SheetSelectPage(HWND sheet, int index);
// The page window of a sheet (null when not made yet), the shown index.
PLATCXX HWND plat_SheetPage(HWND sheet, int index);
PLATCXX int plat_SheetCurrentPage(HWND sheet);
// The size field the page's creator wrote (40 or 48), 0 for no such page.
PLATCXX DWORD plat_SheetPageStructSize(HWND sheet, int index);

// ---- readers -----------------------------------------------------------------
struct PlatListLine {
  std::u16string text;
  LPARAM data = 0;
};
struct PlatControlState {
  int id = 0;
  std::u16string cls, text;
  DWORD style = 0;
  bool enabled = false, visible = false, readOnly = false, focused = false;
  int checked = 0;  // BST_*
  std::vector<PlatListLine> lines;
  int selection = -1;
  int minPos = 0, maxPos = 0, pos = 0;
  int iconNumber = 0;  // a static's icon resource number from its template
  HICON icon = nullptr;
  int paints = 0, invalidated = 0;
};
PLATCXX BOOL plat_GetControlState(HWND window, PlatControlState* out);
// The tip a tooltip window shows at a point of a tool's window (client
// coordinates): FALSE when no tool holds it. Callback texts are asked with
// TTN_GETDISPINFOW.
PLATCXX BOOL plat_TipAt(HWND tooltip, HWND toolWindow, POINT point, std::u16string* text);
// The lines of a tree view, depth-first, two blanks of indent per level; an
// expanded line with children starts "- ", a collapsed one "+ ".
PLATCXX std::vector<std::u16string> plat_TreeLines(HWND tree);
// The template number a dialog was made from; -1 for none.
PLATCXX int plat_DialogTemplate(HWND dialog);
// One deterministic line per window, the window first and its children
// below it in creation order, indented: id, class, text (passwords as '*'),
// state and value; `clipped` marks a shown window whose text does not fit
// the room it is drawn in (found by drawing the window as its picture is
// drawn: texts the desktop draws, and those its owner draws for it).
PLATCXX std::string plat_DumpWindow(HWND window);
// Live windows (leak checks).
PLATCXX size_t plat_WindowCount();

// ---- common dialogs, shell and help ------------------------------------------
// Answers of GetOpenFileNameW / GetSaveFileNameW, first queued first used; an
// empty queue cancels. A cancel may carry an extended error
// (CommDlgExtendedError).
PLATCXX void plat_PushFileAnswer(const std::u16string& path);
PLATCXX void plat_PushFileCancel(DWORD extendedError);
PLATCXX void plat_PushColorAnswer(COLORREF colour);
PLATCXX void plat_PushColorCancel();
struct PlatCommonDialogCall {
  int kind = 0;  // PLAT_MODAL_OPENFILE, _SAVEFILE, _COLOR
  HWND owner = nullptr;
  DWORD structSize = 0, flags = 0;
  std::u16string title, filter, initialDir, defaultExt, file;  // filter: NULs as '|'
  DWORD filterIndex = 0;
  COLORREF colour = 0;
  bool ok = false;
  std::u16string answer;
};
PLATCXX std::vector<PlatCommonDialogCall> plat_CommonDialogLog();
struct PlatShellCall {
  HWND window = nullptr;
  std::u16string verb, file, parameters, directory;
  int show = 0;
};
PLATCXX std::vector<PlatShellCall> plat_ShellLog();
struct PlatHelpCall {
  HWND window = nullptr;
  std::u16string file;
  UINT command = 0;
  ULONG_PTR data = 0;
  std::vector<DWORD> pairs;  // HELP_WM_HELP, HELP_CONTEXTMENU: the id pairs up to the ending 0
};
PLATCXX std::vector<PlatHelpCall> plat_HelpLog();
PLATCXX void plat_ClearDesktopLogs();

// Built-in modules ("compstui.dll", "KERNEL32"): a missing one cannot be
// loaded (ERROR_MOD_NOT_FOUND) until made present again.
PLATAPI void plat_SetBuiltinModuleMissing(const char* name, BOOL missing);

// Bare windows of tests (plat/control.h, plat_CreateWindow) are of this
// class name.
#define PLAT_TEST_WINDOW_CLASS u"PlatWindow"
// The Apply button of property sheets.
#define PLAT_ID_APPLY_NOW 0x3021
