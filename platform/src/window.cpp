// Windows of the simulated desktop: the table, creation and destruction,
// messages, focus, state, geometry and painting. Destroyed handles are handed
// out again, lowest first, as a real desktop reuses them, so that tests can
// put another application's window under a handle recorded earlier.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "plat/control.h"
#include "plat/gdi.h"
#include "plat/win.h"
#include "strutil.h"
#include "wnd.h"

namespace plat {
namespace {

constexpr uint32_t kFirstWindow = 0x00010010;
constexpr uint32_t kWindowStep = 2;
constexpr uint32_t kDesktop = 0x00010000;

struct Posted {
  uint32_t window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct Desktop {
  std::recursive_mutex mu;
  std::map<uint32_t, WndPtr> windows;
  uint64_t seq = 0;
  uint32_t focus = 0;
  uint32_t active = 0;
  std::deque<Posted> queue;
  HCURSOR cursor = nullptr;
};

Desktop& desk() {
  static Desktop* d = new Desktop;  // never destroyed: windows may outlive static destruction
  return *d;
}

int mulDiv(int v, int num, int den) {
  long long p = (long long)v * num;
  return (int)(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
}

// The live records of the window and all its descendants, children after
// their parent.
void collect(uint32_t h, std::vector<WndPtr>& out) {
  if (auto w = wnd_Find(h)) {
    out.push_back(w);
    for (auto& c : wnd_Children(h)) collect(c->handle, out);
  }
}

bool isInside(uint32_t h, uint32_t root) {
  while (h) {
    if (h == root) return true;
    auto w = wnd_Find(h);
    if (!w) return false;
    h = w->parent;
  }
  return false;
}

LRESULT CALLBACK testWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

}  // namespace

std::recursive_mutex& wnd_Lock() { return desk().mu; }

WndPtr wnd_Find(uint32_t h) {
  auto& d = desk();
  std::lock_guard lk(d.mu);
  auto it = d.windows.find(h);
  return it == d.windows.end() || it->second->dead ? nullptr : it->second;
}

WndPtr wnd_Find(HWND window) { return wnd_Find(wnd_Value(window)); }

std::vector<WndPtr> wnd_Children(uint32_t parent) {
  auto& d = desk();
  std::lock_guard lk(d.mu);
  std::vector<WndPtr> out;
  for (auto& [h, w] : d.windows)
    if (w->parent == parent && !w->dead) out.push_back(w);
  std::sort(out.begin(), out.end(), [](const WndPtr& a, const WndPtr& b) { return a->seq < b->seq; });
  return out;
}

RECT wnd_DialogToPixels(RECT r, DialogUnits u) {
  return RECT{mulDiv(r.left, u.x, 4), mulDiv(r.top, u.y, 8), mulDiv(r.right, u.x, 4),
              mulDiv(r.bottom, u.y, 8)};
}

POINT wnd_ClientOrigin(const Wnd& w) {
  POINT p{w.rect.left, w.rect.top};
  uint32_t parent = w.parent;
  while (parent) {
    auto pw = wnd_Find(parent);
    if (!pw) break;
    p.x += pw->rect.left;
    p.y += pw->rect.top;
    parent = pw->parent;
  }
  return p;
}

int wnd_CopyText(const std::u16string& text, LPWSTR out, int max) {
  if (!out || max <= 0) return 0;
  size_t n = std::min(text.size(), (size_t)max - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return (int)n;
}

void wnd_NotifyParent(HWND control, UINT code) {
  auto w = wnd_Find(control);
  if (!w || !w->parent) return;
  SendMessageW(wnd_Handle(w->parent), WM_COMMAND, MAKEWPARAM(w->id, code), (LPARAM)control);
}

void wnd_Pump() {
  auto& d = desk();
  for (;;) {
    Posted p;
    {
      std::lock_guard lk(d.mu);
      if (d.queue.empty()) return;
      p = d.queue.front();
      d.queue.pop_front();
    }
    SendMessageW(wnd_Handle(p.window), p.message, p.wParam, p.lParam);
  }
}

void wnd_ResetForTests() {
  auto& d = desk();
  std::lock_guard lk(d.mu);
  for (auto& [h, w] : d.windows) w->dead = true;
  d.windows.clear();
  d.queue.clear();
  d.focus = d.active = 0;
  d.cursor = nullptr;
}

}  // namespace plat

using namespace plat;

// ---- creation and destruction -------------------------------------------------

static HWND createWindow(DWORD exStyle, const std::u16string& clsName, WNDPROC proc,
                         const std::u16string& canonical, LPCWSTR windowName, DWORD style, int x, int y,
                         int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto& d = desk();
  auto w = std::make_shared<Wnd>();
  {
    std::lock_guard lk(d.mu);
    uint32_t p = wnd_Value(parent);
    if (p && !wnd_Find(p)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    uint32_t handle = kFirstWindow;
    while (d.windows.count(handle)) handle += kWindowStep;
    w->handle = handle;
    if (style & WS_CHILD) {
      w->parent = p;
      w->id = (int)(INT_PTR)menu;
    } else {
      // A top-level window is owned by the top-level window of `parent`.
      uint32_t o = p;
      while (o) {
        auto ow = wnd_Find(o);
        if (!ow || !ow->parent) break;
        o = ow->parent;
      }
      w->owner = o;
    }
    w->instance = instance;
    w->cls = canonical.empty() ? clsName : canonical;
    w->style = style;
    w->exStyle = exStyle;
    w->text = windowName && !IS_INTRESOURCE(windowName) ? std::u16string(windowName, wlen(windowName)) : u"";
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    if (cx == CW_USEDEFAULT) cx = 0;
    if (cy == CW_USEDEFAULT) cy = 0;
    w->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
    w->proc = proc;
    w->seq = ++d.seq;
    d.windows[handle] = w;
  }
  HWND h = wnd_Handle(w->handle);
  CREATESTRUCTW cs{param, instance,    menu,       parent,          cy,     cx, y,
                   x,     (LONG)style, windowName, clsName.c_str(), exStyle};
  if (!SendMessageW(h, WM_NCCREATE, 0, (LPARAM)&cs) || SendMessageW(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(h);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return IsWindow(h) ? h : nullptr;
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
  if (!className || IS_INTRESOURCE(className)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  std::u16string name(className, wlen(className)), canonical;
  WNDPROC proc = wnd_ClassProc(name, &canonical);
  if (!proc) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  return createWindow(exStyle, name, proc, canonical, windowName, style, x, y, width, height, parent, menu,
                      instance, param);
}

BOOL WINAPI DestroyWindow(HWND window) {
  auto w = wnd_Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto& d = desk();
  {
    std::lock_guard lk(d.mu);
    // The focus leaves without messages: its window is going.
    if (d.focus && isInside(d.focus, w->handle)) d.focus = 0;
  }
  if (w->dialog && w->modal && !w->ended) {
    w->ended = true;
    w->endResult = 0;
  }
  SendMessageW(window, WM_DESTROY, 0, 0);
  for (auto& c : wnd_Children(w->handle)) DestroyWindow(wnd_Handle(c->handle));
  SendMessageW(window, WM_NCDESTROY, 0, 0);
  if (w->ownFont) DeleteObject(w->ownFont);
  std::lock_guard lk(d.mu);
  w->dead = true;
  auto it = d.windows.find(w->handle);
  if (it != d.windows.end() && it->second == w) d.windows.erase(it);
  if (d.active == w->handle) d.active = 0;
  if (d.focus && !wnd_Find(d.focus)) d.focus = 0;
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) { return wnd_Find(window) ? TRUE : FALSE; }

BOOL WINAPI IsChild(HWND parent, HWND window) {
  auto w = wnd_Find(window);
  if (!w || !parent) return FALSE;
  for (uint32_t p = w->parent; p; p = wnd_Find(p) ? wnd_Find(p)->parent : 0)
    if (p == wnd_Value(parent)) return TRUE;
  return FALSE;
}

HWND WINAPI GetAncestor(HWND window, UINT flags) {
  auto w = wnd_Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  switch (flags) {
    case GA_PARENT:
      return wnd_Handle(w->parent);
    case GA_ROOT:
    case GA_ROOTOWNER: {
      // Parents always exist while their children do (destroying a window
      // destroys its children), so the climb ends at a top-level window.
      while (w->parent) {
        auto p = wnd_Find(w->parent);
        if (!p) return nullptr;
        w = p;
      }
      return wnd_Handle(w->handle);
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND WINAPI GetParent(HWND window) {
  auto w = wnd_Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return wnd_Handle(w->parent ? w->parent : w->owner);
}

HWND WINAPI GetWindow(HWND window, UINT relation) {
  auto w = wnd_Find(window);
  if (!w) return nullptr;
  if (relation == GW_CHILD) {
    auto c = wnd_Children(w->handle);
    return c.empty() ? nullptr : wnd_Handle(c.front()->handle);
  }
  if (relation == GW_OWNER) return wnd_Handle(w->owner);
  auto sib = wnd_Children(w->parent);
  auto it = std::find(sib.begin(), sib.end(), w);
  if (it == sib.end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST:
      return wnd_Handle(sib.front()->handle);
    case GW_HWNDLAST:
      return wnd_Handle(sib.back()->handle);
    case GW_HWNDNEXT:
      return ++it == sib.end() ? nullptr : wnd_Handle((*it)->handle);
    case GW_HWNDPREV:
      return it == sib.begin() ? nullptr : wnd_Handle((*--it)->handle);
    default:
      return nullptr;
  }
}

// ---- window longs -------------------------------------------------------------

LONG WINAPI GetWindowLongW(HWND window, int index) {
  auto w = wnd_Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_HINSTANCE:
      return (LONG)(ULONG_PTR)w->instance;
    case GWL_ID:
      return w->id;
    case GWL_STYLE:
      return (LONG)w->style;
    case GWL_EXSTYLE:
      return (LONG)w->exStyle;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
  if (index != GWL_ID && index != GWL_STYLE && index != GWL_EXSTYLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return (LONG)SetWindowLongPtrW(window, index, value);
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
  auto w = wnd_Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE:
      return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT:
      return (LONG_PTR)(w->parent ? w->parent : w->owner);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE:
      return (LONG_PTR)(LONG)w->exStyle;
    case GWLP_USERDATA:
      return w->userData;
    default:
      break;
  }
  if (w->dialog) {
    if (index == DWLP_MSGRESULT) return w->msgResult;
    if (index == DWLP_DLGPROC) return (LONG_PTR)w->dlgProc;
    if (index == DWLP_USER) return w->dlgUser;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  auto w = wnd_Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard lk(wnd_Lock());
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) break;
      old = (LONG_PTR)w->proc;
      w->proc = (WNDPROC)value;
      return old;
    case GWLP_HINSTANCE:
      old = (LONG_PTR)w->instance, w->instance = (HINSTANCE)value;
      return old;
    case GWLP_ID:
      old = w->id, w->id = (int)value;
      return old;
    case GWL_STYLE:
      old = (LONG)w->style, w->style = (DWORD)value;
      return old;
    case GWL_EXSTYLE:
      old = (LONG)w->exStyle, w->exStyle = (DWORD)value;
      return old;
    case GWLP_USERDATA:
      old = w->userData, w->userData = value;
      return old;
    default:
      if (w->dialog && index == DWLP_MSGRESULT) return old = w->msgResult, w->msgResult = value, old;
      if (w->dialog && index == DWLP_DLGPROC && value)
        return old = (LONG_PTR)w->dlgProc, w->dlgProc = (DLGPROC)value, old;
      if (w->dialog && index == DWLP_USER) return old = w->dlgUser, w->dlgUser = value, old;
      break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// ---- messages -----------------------------------------------------------------

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = wnd_Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  WNDPROC proc = w->proc;
  return proc ? proc(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!wnd_Find(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto& d = desk();
  std::lock_guard lk(d.mu);
  d.queue.push_back({wnd_Value(window), message, wParam, lParam});
  return TRUE;
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(window, message, wParam, lParam);
}

LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = wnd_Find(window);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT: {
      auto text = (LPCWSTR)lParam;
      std::lock_guard lk(wnd_Lock());
      w->text = text ? std::u16string(text, wlen(text)) : u"";
      return TRUE;
    }
    case WM_GETTEXT:
      return wnd_CopyText(w->text, (LPWSTR)lParam, (int)wParam);
    case WM_GETTEXTLENGTH:
      return (LRESULT)w->text.size();
    case WM_SETFONT:
      w->font = (HFONT)wParam;
      return 0;
    case WM_GETFONT:
      return (LRESULT)w->font;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      // Unhandled help requests travel up to the parent.
      if (w->parent) return SendMessageW(wnd_Handle(w->parent), message, wParam, lParam);
      return 0;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return -1;
    default:
      return 0;
  }
}

// ---- text ---------------------------------------------------------------------

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
  if (!wnd_Find(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageW(window, WM_SETTEXT, 0, (LPARAM)text) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
  if (text && maxCount > 0) text[0] = 0;
  if (!wnd_Find(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return (int)SendMessageW(window, WM_GETTEXT, (WPARAM)std::max(maxCount, 0), (LPARAM)text);
}

int WINAPI GetWindowTextLengthW(HWND window) { return (int)SendMessageW(window, WM_GETTEXTLENGTH, 0, 0); }

// ---- state --------------------------------------------------------------------

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  auto w = wnd_Find(window);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  {
    std::lock_guard lk(wnd_Lock());
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  // A window that is disabled loses the focus.
  if (!enable && GetFocus() && isInside(wnd_Value(GetFocus()), w->handle)) SetFocus(nullptr);
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
  auto w = wnd_Find(window);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
  auto w = wnd_Find(window);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  if (was != show) {
    {
      std::lock_guard lk(wnd_Lock());
      if (show)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
    }
    SendMessageW(window, WM_SHOWWINDOW, show, 0);
  }
  return was;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  auto w = wnd_Find(window);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
    w = wnd_Find(w->parent);
  }
  return FALSE;
}

HWND WINAPI SetFocus(HWND window) {
  auto& d = desk();
  WndPtr w;
  if (window) {
    w = wnd_Find(window);
    if (!w || (w->style & WS_DISABLED)) {
      if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  uint32_t old;
  {
    std::lock_guard lk(d.mu);
    old = d.focus;
    if (old == wnd_Value(window)) return window;
    d.focus = wnd_Value(window);
  }
  if (old && wnd_Find(old)) SendMessageW(wnd_Handle(old), WM_KILLFOCUS, (WPARAM)window, 0);
  if (window && GetFocus() == window) SendMessageW(window, WM_SETFOCUS, (WPARAM)wnd_Handle(old), 0);
  return wnd_Handle(old);
}

HWND WINAPI GetFocus(void) {
  auto& d = desk();
  std::lock_guard lk(d.mu);
  return d.focus && wnd_Find(d.focus) ? wnd_Handle(d.focus) : nullptr;
}

void plat_SetActiveWindow(HWND window) {
  std::lock_guard lk(desk().mu);
  desk().active = wnd_Value(window);
}

HWND WINAPI GetActiveWindow(void) {
  auto stack = plat_ModalStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (it->window && IsWindow(it->window)) return it->window;
  auto& d = desk();
  std::lock_guard lk(d.mu);
  return d.active && wnd_Find(d.active) ? wnd_Handle(d.active) : nullptr;
}

HWND WINAPI SetActiveWindow(HWND window) {
  HWND old = GetActiveWindow();
  if (!wnd_Find(window)) return nullptr;
  std::lock_guard lk(desk().mu);
  desk().active = wnd_Value(GetAncestor(window, GA_ROOT));
  return old;
}

BOOL WINAPI SetForegroundWindow(HWND window) { return SetActiveWindow(window) || IsWindow(window); }
HWND WINAPI GetForegroundWindow(void) { return GetActiveWindow(); }
HWND WINAPI GetDesktopWindow(void) { return wnd_Handle(kDesktop); }

// ---- geometry -----------------------------------------------------------------

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  auto w = wnd_Find(window);
  if (!w || !rect) return FALSE;
  POINT o = wnd_ClientOrigin(*w);
  *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  auto w = wnd_Find(window);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  auto w = wnd_Find(window);
  if (!w) return FALSE;
  {
    std::lock_guard lk(wnd_Lock());
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  }
  SendMessageW(window, WM_SIZE, 0, MAKELPARAM(std::max(width, 0), std::max(height, 0)));
  if (repaint) InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  auto w = wnd_Find(window);
  if (!w) return FALSE;
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) r.right = r.left + std::max(cx, 0), r.bottom = r.top + std::max(cy, 0);
  {
    std::lock_guard lk(wnd_Lock());
    w->rect = r;
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  auto w = wnd_Find(window);
  if (!w || !point) return FALSE;
  POINT o = wnd_ClientOrigin(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  auto w = wnd_Find(window);
  if (!w || !point) return FALSE;
  POINT o = wnd_ClientOrigin(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) {
    auto w = wnd_Find(from);
    if (!w) return 0;
    a = wnd_ClientOrigin(*w);
  }
  if (to) {
    auto w = wnd_Find(to);
    if (!w) return 0;
    b = wnd_ClientOrigin(*w);
  }
  for (UINT i = 0; points && i < count; ++i) points[i].x += a.x - b.x, points[i].y += a.y - b.y;
  return MAKELONG((WORD)(a.x - b.x), (WORD)(a.y - b.y));
}

HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  auto w = wnd_Find(parent);
  if (!w) return nullptr;
  RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  if (!PtInRect(&client, point)) return nullptr;
  for (auto& c : wnd_Children(w->handle)) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if (PtInRect(&c->rect, point)) return wnd_Handle(c->handle);
  }
  return parent;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point) {
  return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  auto w = wnd_Find(dialog);
  if (!rect || !w) return FALSE;
  *rect = wnd_DialogToPixels(*rect, w->units);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(6, 13); }

BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL WINAPI PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
  return TRUE;
}
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
  return TRUE;
}
BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *out = RECT{};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

// ---- painting -----------------------------------------------------------------

BOOL WINAPI InvalidateRect(HWND window, const RECT*, BOOL) {
  auto w = wnd_Find(window);
  if (!w) return FALSE;
  std::lock_guard lk(wnd_Lock());
  ++w->invalidated;
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT*) {
  auto w = wnd_Find(window);
  if (!w) return FALSE;
  std::lock_guard lk(wnd_Lock());
  w->invalidated = 0;
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND window) {
  auto w = wnd_Find(window);
  if (!w) return FALSE;
  if (w->invalidated) SendMessageW(window, WM_PAINT, 0, 0);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  auto w = wnd_Find(window);
  if (!w || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  paint->hdc = GetDC(window);
  GetClientRect(window, &paint->rcPaint);
  std::lock_guard lk(wnd_Lock());
  w->invalidated = 0;
  ++w->paints;
  return paint->hdc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  ReleaseDC(window, paint->hdc);
  return TRUE;
}

// ---- cursor, colours, metrics ---------------------------------------------------

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // System cursors only; their handles are their numbers.
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  return (HCURSOR)(ULONG_PTR)(0x00A00000 | (WORD)(ULONG_PTR)name);
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  std::lock_guard lk(desk().mu);
  return std::exchange(desk().cursor, cursor);
}

HCURSOR WINAPI GetCursor(void) {
  std::lock_guard lk(desk().mu);
  return desk().cursor;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = POINT{0, 0};
  return TRUE;
}

DWORD WINAPI GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
      return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT:
      return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
      return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT:
      return RGB(255, 255, 255);
    case COLOR_BTNFACE:
    case COLOR_3DLIGHT:
      return RGB(192, 192, 192);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
      return RGB(128, 128, 128);
    case COLOR_BTNHIGHLIGHT:
      return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW:
      return RGB(64, 64, 64);
    case COLOR_INFOBK:
      return RGB(255, 255, 225);
    case COLOR_BACKGROUND:
      return RGB(0, 128, 128);
    case COLOR_ACTIVECAPTION:
      return RGB(10, 36, 106);
    case COLOR_GRADIENTACTIVECAPTION:
      return RGB(166, 202, 240);
    case COLOR_CAPTIONTEXT:
      return RGB(255, 255, 255);
    default:
      return RGB(0, 0, 0);
  }
}

HBRUSH WINAPI GetSysColorBrush(int index) { return (HBRUSH)(ULONG_PTR)(0x00B00000 | (index & 0xFF)); }

int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return 1024;
    case SM_CYSCREEN:
      return 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 16;
    case SM_CYCAPTION:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    default:
      return 0;
  }
}

BOOL WINAPI MessageBeep(UINT) { return TRUE; }

// ---- control interface ----------------------------------------------------------

HWND plat_CreateWindow(HWND parent, HINSTANCE instance) {
  if (parent && !wnd_Find(parent)) return nullptr;
  return createWindow(0, PLAT_TEST_WINDOW_CLASS, testWindowProc, u"", u"",
                      (parent ? WS_CHILD : 0) | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, instance, nullptr);
}

BOOL plat_DestroyWindow(HWND window) { return DestroyWindow(window); }

void plat_PumpMessages() { wnd_Pump(); }

size_t plat_WindowCount() {
  std::lock_guard lk(desk().mu);
  return desk().windows.size();
}
