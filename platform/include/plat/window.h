// Windows of the simulated desktop. Nothing is drawn: a window is a record
// of class, style, id, text, rectangle, parent, state and procedure, and
// messages are calls of that procedure in the order a desktop makes them.
// Focus, dialog items, rectangles and painting live here too; dialogs,
// controls, property sheets and common dialogs have headers of their own
// (plat/dialog.h, plat/controls.h, plat/prsht.h, plat/commdlg.h). Tests make
// bare windows with plat_CreateWindow and drive everything as a user would
// through plat/script.h.
//
// Behaviour of the desktop, dialogs, controls and sheets:
//
// - A window is a record (`platform/src/wnd.h`): class, style, id, text,
//   rectangle, parent or owner, procedure, dialog slots and the state of its
//   control class. Handles start at 0x00010010, step 2, and the lowest free one
//   is reused. The table lock is never held across a window procedure; a
//   destroyed window answers every message with 0.
// - Messages are procedure calls (`SendMessageW`); `PostMessageW` queues, and
//   the queue is emptied by every modal wait and after every scripted action.
//   A dialog procedure that answers non-zero hands over `DWLP_MSGRESULT`
//   (pointer-sized, as the other `DWLP_` slots). `SetFocus` records the new
//   focus before `WM_KILLFOCUS` goes out, so a focus-loss handler asking
//   `GetFocus` sees the new control. Dialog units map with fixed 6 x 13 base
//   units.
// - Dialogs come from type-5 templates: controls in template order, then
//   `WM_INITDIALOG`, then the focus on the first tab stop. A modal dialog,
//   sheet or common dialog disables its owner and waits by calling the test's
//   handler once (nested modals stack); one the handler leaves open is closed
//   with Cancel and reported, and the same modal opened more than 20 times in a
//   row is refused and reported, so a loop in driver code ends.
// - Controls keep their state in the record and notify as a desktop does:
//   buttons, edits (limit, password, read-only, undo, `EN_` notifications),
//   statics (`SS_ICON` keeps its template icon number), list and combo boxes
//   (sort, owner draw with `WM_MEASUREITEM` at creation, item data, top line,
//   tab stops, `WM_VKEYTOITEM`, drop-downs), scroll bars, up-down controls
//   (buddy, `UDN_DELTAPOS`), trackbars, tree views and tooltips.
// - Property sheets: a `#32770` frame with OK, Cancel, Apply (lit by
//   `PSM_CHANGED`) and Help; pages are made at their first showing and hear
//   `PSN_SETACTIVE`, `PSN_KILLACTIVE` (non-zero keeps the page), `PSN_APPLY`
//   (lParam 1 for OK, 0 for Apply; `PSNRET_INVALID` keeps the sheet; the page
//   shown hears `PSN_SETACTIVE` again after Apply), `PSN_RESET` and `PSN_HELP`.
//   The built-in "compstui.dll" runs INIT, GET_INFO_HEADER, the sheet of the
//   pages added with `CPSFUNC_ADD_HPROPSHEETPAGE`, SET_RESULT with what
//   `CPSFUNC_SET_RESULT` reported, and DESTROY. "KERNEL32" exports the loader
//   functions. Tests can make either missing.
// - Size fields of the records are version marks with the 32-bit sizes
//   (`PROPSHEETPAGEW` 48/40, `PROPSHEETHEADERW` 52/40, `TOOLINFOW` 44/40,
//   `OPENFILENAMEW` 88/76, `DOCUMENTPROPERTYHEADER` 28, `DEVICEPROPERTYHEADER`
//   12); the records hold native pointers; any other size is refused.
// - The file and colour dialogs answer from a script queue (empty: cancel);
//   their requests, `ShellExecuteW` and `WinHelpW` calls are recorded.
// - `plat_DumpWindow` writes one line per window (id, class, text with
//   passwords as `*`, state, value), children indented in creation order.
//   `plat_CreateWindow` makes bare windows for tests.
#pragma once
#include "plat/types.h"

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L

PLAT_DECLARE_HANDLE(HMENU);

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// GetWindowLongW / GetWindowLongPtrW indices.
#define GWLP_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
// Dialog slots: pointer-sized on this host, as on any 64-bit Windows.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC ((int)sizeof(LRESULT))
#define DWLP_USER ((int)(DWLP_DLGPROC + sizeof(DLGPROC)))

// GetAncestor flags. The stand-in has no owned windows, so the root owner is
// the root.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define CW_USEDEFAULT ((int)0x80000000)

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
#define WM_USER 0x0400
#define WM_APP 0x8000
// A dialog's default push button: its identifier in the low word, with
// DC_HASDEFID in the high word.
#define DM_GETDEFID (WM_USER + 0)
#define DC_HASDEFID 0x534B

// Virtual keys the list controls know.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// ChildWindowFromPointEx flags (ChildWindowFromPoint skips none).
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002

// System colours (GetSysColor) and metrics (GetSystemMetrics).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_GRADIENTACTIVECAPTION 27
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CXSMICON 49
#define SM_CYSMICON 50

// Cursors (LoadCursorW with a null instance).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

// WM_NOTIFY header.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;

// WM_HELP record.
#define HELPINFO_WINDOW 0x0001
typedef struct tagHELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
} HELPINFO, *LPHELPINFO;

#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// ---- windows ----------------------------------------------------------------

// A window of a built-in class (BUTTON, EDIT, STATIC, LISTBOX, COMBOBOX,
// SCROLLBAR, msctls_updown32, msctls_trackbar32, SysTreeView32,
// tooltips_class32, "#32770"). Child windows take `menu` as their id.
// WM_NCCREATE, WM_CREATE (which may refuse with -1) and, for a child without
// WS_EX_NOPARENTNOTIFY, nothing further. Null with
// ERROR_CANNOT_FIND_WND_CLASS for an unknown class, ERROR_INVALID_WINDOW_HANDLE
// for a parent that names no window.
PLATAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                                    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                    LPVOID param);
// WM_DESTROY to the window, then its children are destroyed, then
// WM_NCDESTROY; the focus is dropped when it was inside. Destroying a modal
// dialog ends it.
PLATAPI BOOL WINAPI DestroyWindow(HWND window);
// TRUE while the handle names a window that has not been destroyed.
PLATAPI BOOL WINAPI IsWindow(HWND window);
PLATAPI BOOL WINAPI IsChild(HWND parent, HWND window);
// The parent (GA_PARENT) or the top-level window the window belongs to
// (GA_ROOT, GA_ROOTOWNER; a top-level window is its own root); null for a
// handle that names no window or for another flag.
PLATAPI HWND WINAPI GetAncestor(HWND window, UINT flags);
// The parent of a child window, the owner of a top-level one.
PLATAPI HWND WINAPI GetParent(HWND window);
PLATAPI HWND WINAPI GetWindow(HWND window, UINT relation);
// GWL_HINSTANCE (the module instance as a 32-bit value), GWL_ID, GWL_STYLE,
// GWL_EXSTYLE. 0 with ERROR_INVALID_WINDOW_HANDLE for a handle that names no
// window, 0 with ERROR_INVALID_PARAMETER for any other index (pointers do not
// fit 32 bits: GetWindowLongPtrW reads them).
PLATAPI LONG WINAPI GetWindowLongW(HWND window, int index);
PLATAPI LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
// The 32-bit indices above and GWLP_WNDPROC, GWLP_USERDATA, GWLP_HWNDPARENT;
// on dialogs also DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER. Setting returns
// the previous value. GWL_STYLE keeps WS_VISIBLE and WS_DISABLED in step with
// the window's state.
PLATAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
PLATAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

// Messages: SendMessageW calls the window procedure at once and answers what
// it returns; 0 for a handle that names no window. PostMessageW queues the
// message; the queue is emptied (in order) by every modal loop and after
// every scripted user action, or by plat_PumpMessages.
PLATAPI LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
PLATAPI BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
PLATAPI LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
PLATAPI LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Text: honours the buffer length (the copy is cut and terminated).
PLATAPI BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
PLATAPI int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount);
PLATAPI int WINAPI GetWindowTextLengthW(HWND window);

// State.
PLATAPI BOOL WINAPI EnableWindow(HWND window, BOOL enable);  // TRUE when it was disabled
PLATAPI BOOL WINAPI IsWindowEnabled(HWND window);
PLATAPI BOOL WINAPI ShowWindow(HWND window, int command);  // TRUE when it was visible
// TRUE when the window and every ancestor is visible.
PLATAPI BOOL WINAPI IsWindowVisible(HWND window);
// Focus: the new focus is recorded before WM_KILLFOCUS goes to the old one,
// so that a control's focus-loss handler sees where the focus went. Returns
// the previous focus; null and nothing changed for a disabled or destroyed
// window.
PLATAPI HWND WINAPI SetFocus(HWND window);
PLATAPI HWND WINAPI GetFocus(void);
// The innermost modal dialog or sheet, else the window made active with
// SetActiveWindow or plat_SetActiveWindow while it lives; null otherwise.
PLATAPI HWND WINAPI GetActiveWindow(void);
PLATAPI HWND WINAPI SetActiveWindow(HWND window);
PLATAPI BOOL WINAPI SetForegroundWindow(HWND window);
PLATAPI HWND WINAPI GetForegroundWindow(void);
PLATAPI HWND WINAPI GetDesktopWindow(void);

// Geometry. Screen and client coordinates: a top-level window's client area
// is its whole rectangle; a child's rectangle lies in its parent's client
// area.
PLATAPI BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
PLATAPI BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
PLATAPI BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
PLATAPI BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
PLATAPI BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
PLATAPI BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
PLATAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// The child (any state) whose rectangle holds the client point, the window
// itself when none does, null when the point lies outside it.
PLATAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
PLATAPI HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
// Dialog units to pixels with the fixed base units of an 8-point dialog font
// (6 x 13 pixels): x * 6 / 4, y * 13 / 8, rounded.
PLATAPI BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
PLATAPI LONG WINAPI GetDialogBaseUnits(void);
PLATAPI BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
PLATAPI BOOL WINAPI SetRectEmpty(LPRECT rect);
PLATAPI BOOL WINAPI PtInRect(const RECT* rect, POINT point);
PLATAPI BOOL WINAPI IsRectEmpty(const RECT* rect);
PLATAPI BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
PLATAPI BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
PLATAPI BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b);

// Painting: InvalidateRect marks the window for painting (counted, see
// plat_WindowInfo); UpdateWindow sends WM_PAINT when marked; BeginPaint
// hands out a display context and clears the mark, EndPaint releases it.
PLATAPI BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
PLATAPI BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
PLATAPI BOOL WINAPI UpdateWindow(HWND window);
PLATAPI HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
PLATAPI BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
PLATAPI int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// Cursor, colours and metrics of the simulated display (1024 x 768, icons
// 32 x 32, the classic colour scheme).
PLATAPI HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
PLATAPI HCURSOR WINAPI SetCursor(HCURSOR cursor);
PLATAPI HCURSOR WINAPI GetCursor(void);
PLATAPI BOOL WINAPI GetCursorPos(LPPOINT point);
PLATAPI DWORD WINAPI GetSysColor(int index);
PLATAPI HBRUSH WINAPI GetSysColorBrush(int index);
PLATAPI int WINAPI GetSystemMetrics(int index);
PLATAPI BOOL WINAPI MessageBeep(UINT type);
