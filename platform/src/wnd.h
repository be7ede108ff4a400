// The window table of the simulated desktop, shared by the window, dialog,
// control, property-sheet and script modules of the stand-in.
//
// Window procedures call back into driver code, which sends further
// messages, creates and destroys windows; so the table lock is held only
// while the table itself is read or changed, never across a procedure call.
// Records are shared pointers: a procedure keeps its own window's record
// alive while it runs even when a nested call destroys the window (the
// record is then marked dead). Windows belong to the thread that drives the
// user interface, as on a desktop.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/font.h"
#include "plat/script.h"
#include "plat/types.h"
#include "plat/window.h"

namespace plat {

struct ListItem {
  std::u16string text;
  LPARAM data = 0;
};

struct Tool {
  UINT flags = 0;
  uint32_t owner = 0;
  UINT_PTR id = 0;
  RECT rect{};
  std::u16string text;
  bool callback = false;  // LPSTR_TEXTCALLBACKW: asked with TTN_GETDISPINFOW
  HINSTANCE instance = nullptr;
  LPARAM lParam = 0;
};

struct TreeNode {
  uint32_t parent = 0;  // 0: a root line
  std::u16string text;
  LPARAM data = 0;
  UINT state = 0;
  std::vector<uint32_t> children;
};

struct SheetState;

// A dialog's base units: a quarter of the first and an eighth of the second
// is one dialog unit, in pixels.
struct DialogUnits {
  int x = 6, y = 13;
};

struct Wnd {
  uint32_t handle = 0;
  uint32_t parent = 0;  // child windows
  uint32_t owner = 0;   // top-level windows
  HINSTANCE instance = nullptr;
  std::u16string cls;  // canonical class name
  DWORD style = 0, exStyle = 0;
  int id = 0;
  std::u16string text;
  RECT rect{};  // in the parent's client area, or on the screen
  WNDPROC proc = nullptr;
  uint64_t seq = 0;  // creation order: the order of the children
  bool dead = false;
  LONG_PTR userData = 0;
  HFONT font = nullptr;
  int invalidated = 0;  // InvalidateRect calls not yet painted
  int paints = 0;

  // Dialogs.
  bool dialog = false;
  DLGPROC dlgProc = nullptr;
  LONG_PTR msgResult = 0, dlgUser = 0;
  bool modal = false, ended = false;
  INT_PTR endResult = 0;
  int templateId = -1;
  DialogUnits units;
  HFONT ownFont = nullptr;  // the template's font, deleted with the dialog

  // Buttons.
  int check = BST_UNCHECKED;
  HANDLE image = nullptr;
  // Edits (the text is `text`).
  DWORD selStart = 0, selEnd = 0;
  size_t limit = 30000;
  std::u16string undo;
  bool canUndo = false, modified = false;
  WCHAR passwordChar = 0;
  // Lists and combo boxes.
  std::vector<ListItem> items;
  int cur = -1, top = 0, caret = 0;
  std::vector<int> tabStops;
  bool dropped = false;
  int itemHeight = 15;
  // Scroll bars, up-downs, trackbars.
  int minPos = 0, maxPos = 100, pos = 0, pageSize = 10, lineSize = 1, ticFreq = 0;
  uint32_t buddy = 0;
  // Statics.
  HICON icon = nullptr;
  int iconNumber = 0;
  // Tooltips.
  std::vector<Tool> tools;
  int maxTipWidth = -1;
  bool active = true;
  // Tree views.
  std::map<uint32_t, TreeNode> nodes;
  std::vector<uint32_t> roots;
  uint32_t nextNode = 0x100;
  uint32_t selected = 0;
  // Property-sheet frames.
  std::shared_ptr<SheetState> sheet;
};
using WndPtr = std::shared_ptr<Wnd>;

std::recursive_mutex& wnd_Lock();
// The live window behind a handle, or null.
WndPtr wnd_Find(HWND window);
WndPtr wnd_Find(uint32_t handle);
inline HWND wnd_Handle(uint32_t h) { return (HWND)(ULONG_PTR)h; }
inline uint32_t wnd_Value(HWND h) { return (uint32_t)(ULONG_PTR)h; }
// The live children in creation order.
std::vector<WndPtr> wnd_Children(uint32_t parent);
// Pixels of a dialog-unit rectangle.
RECT wnd_DialogToPixels(RECT r, DialogUnits units = {});
// Screen position of the window's client origin.
POINT wnd_ClientOrigin(const Wnd& w);
// Copies `text` into a caller's buffer of `max` characters (cut and
// terminated); the characters copied.
int wnd_CopyText(const std::u16string& text, LPWSTR out, int max);
// WM_COMMAND from a control to its parent.
void wnd_NotifyParent(HWND control, UINT code);
// The window procedure of a built-in class; null when unknown. `canonical`
// receives the class name as the desktop spells it.
WNDPROC wnd_ClassProc(const std::u16string& name, std::u16string* canonical);
// Messages whose answer is the dialog procedure's own result rather than
// DWLP_MSGRESULT.
bool isMessageAnsweredByProc(UINT message);
// Check boxes and radio buttons (the styles that keep a check state).
bool isCheckStyle(DWORD style);
void dialog_ResetForTests();
void propsheet_ResetForTests();
void commdlg_ResetForTests();
// The dialog procedure wrapper (class "#32770").
LRESULT CALLBACK wnd_DialogProc(HWND, UINT, WPARAM, LPARAM);
// Every posted message, in order, until the queue is empty.
void wnd_Pump();
void wnd_ResetForTests();

// Modal loops: a dialog, sheet or common dialog waits by calling the test's
// handler; the stack is what plat_ModalStack reports.
struct ModalEntry {
  PlatModal info;
};
// Runs the wait of a modal dialog or sheet window: queue, handler, and
// Cancel when the handler left it open. `cancel` closes it as a user would.
void wnd_RunModal(PlatModal info, const std::function<bool()>& ended, const std::function<void()>& cancel);
// FALSE (and a report) when the same modal was opened too often in a row.
bool wnd_ModalMayOpen(const PlatModal& info);
// A common dialog's wait: the handler runs with no window.
void wnd_RunCommonModal(PlatModal info);
void wnd_Report(const PlatModal& info, const char* what);

// Controls' parts that scripts drive.
bool controls_ReplaceSelection(HWND edit, const std::u16string& s, bool keepUndo, bool* fitted);
void controls_UpDownSetPos(HWND upDown, int pos);
int controls_VisibleLines(const Wnd& w);
void controls_ScrollIntoView(Wnd& w);
void controls_SetComboText(Wnd& w);
// The tab titles of a sheet frame's pages (the page's title, its dialog's
// caption once made, else "Page n") and the page shown.
std::vector<std::u16string> propsheet_TabTitles(const Wnd& frame, int* current);

// Dialog templates of the resource container (type 5).
struct TemplateControl {
  int32_t id = 0;
  DWORD style = 0, exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::u16string cls, text;
};
struct DialogTemplate {
  DWORD style = 0, exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t fontSize = 0;
  std::u16string caption, font;
  std::vector<TemplateControl> controls;
};
// Parses a template; false when the bytes are not a sound one.
bool dialog_ParseTemplate(const uint8_t* data, size_t size, DialogTemplate& out);
// The font a template names (DS_SETFONT), as a logical font at the screen's
// 96 pixels per inch; false when it names none.
bool dialog_TemplateFont(const DialogTemplate& t, LOGFONTW& out);
// The base units of a template: from its font as Windows computes them (the
// average width of the 52 Latin letters, rounded, and the cell height),
// else those of the system font.
DialogUnits dialog_Units(const DialogTemplate& t);
// Makes a dialog from a template: controls, WM_SETFONT, WM_INITDIALOG and the
// first focus. Null on failure. `asChild` makes a property-sheet page.
HWND dialog_Create(HINSTANCE instance, int templateId, const DialogTemplate& t, HWND parent, DLGPROC proc,
                   LPARAM initParam, bool asChild, bool modal);
// Finds and parses template `name` of `instance`.
bool dialog_LoadTemplate(HINSTANCE instance, LPCWSTR name, DialogTemplate& out, int* number);

}  // namespace plat
