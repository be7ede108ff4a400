// Dialogs from the type-5 templates of a module's resource container, the
// dialog procedure wrapper, dialog items, and the modal waits that hand
// control to the test's handler.
#include <algorithm>
#include <cstring>

#include "module_table.h"
#include "picture.h"
#include "plat/win.h"
#include "strutil.h"
#include "textdraw.h"
#include "wnd.h"

namespace plat {
namespace {

struct Modals {
  std::recursive_mutex mu;
  PlatModalHandler handler;
  std::vector<PlatModal> stack;
  std::vector<PlatModalReport> reports;
  unsigned repeatLimit = 20;
  // Per depth: the last modal opened there and how often in a row.
  std::vector<std::pair<std::string, unsigned>> repeats;
};

Modals& modals() {
  static Modals* m = new Modals;
  return *m;
}

// Reads a template byte-wise; every field is bounds-checked.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool u16(uint16_t& v) {
    if (n_ - at_ < 2 || at_ > n_) return false;
    v = (uint16_t)(p_[at_] | p_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    uint16_t lo, hi;
    if (!u16(lo) || !u16(hi)) return false;
    v = lo | (uint32_t)hi << 16;
    return true;
  }
  bool i16(int16_t& v) {
    uint16_t u;
    if (!u16(u)) return false;
    v = (int16_t)u;
    return true;
  }
  bool text(std::u16string& s) {
    uint16_t len;
    if (!u16(len) || (size_t)len * 2 > n_ - at_) return false;
    s.resize(len);
    for (auto& c : s) {
      uint16_t u = 0;
      u16(u);
      c = (char16_t)u;
    }
    return true;
  }

 private:
  const uint8_t* p_;
  size_t n_, at_ = 0;
};

std::string modalKey(const PlatModal& m) {
  return std::to_string(m.kind) + ":" + std::to_string(m.templateId) + ":" + toUtf8(m.title);
}

}  // namespace

bool dialog_ParseTemplate(const uint8_t* data, size_t size, DialogTemplate& t) {
  if (!data) return false;
  Reader r(data, size);
  uint16_t count;
  if (!r.u32(t.style) || !r.u32(t.exStyle) || !r.i16(t.x) || !r.i16(t.y) || !r.i16(t.cx) || !r.i16(t.cy) ||
      !r.u16(count) || !r.u16(t.fontSize) || !r.text(t.caption) || !r.text(t.font))
    return false;
  t.controls.clear();
  for (uint16_t i = 0; i < count; ++i) {
    TemplateControl c;
    uint32_t id;
    if (!r.u32(id) || !r.u32(c.style) || !r.u32(c.exStyle) || !r.i16(c.x) || !r.i16(c.y) || !r.i16(c.cx) ||
        !r.i16(c.cy) || !r.text(c.cls) || !r.text(c.text))
      return false;
    c.id = (int32_t)id;
    t.controls.push_back(std::move(c));
  }
  return true;
}

bool dialog_TemplateFont(const DialogTemplate& t, LOGFONTW& out) {
  if (!(t.style & DS_SETFONT) || t.font.empty() || !t.fontSize) return false;
  out = LOGFONTW{};
  out.lfHeight = -MulDiv(t.fontSize, 96, 72);
  out.lfWeight = FW_NORMAL;
  out.lfCharSet = DEFAULT_CHARSET;
  const size_t n = std::min<size_t>(t.font.size(), LF_FACESIZE - 1);
  std::memcpy(out.lfFaceName, t.font.data(), n * sizeof(WCHAR));
  return true;
}

DialogUnits dialog_Units(const DialogTemplate& t) {
  DialogUnits u;
  LOGFONTW lf;
  TextFontMetrics m;
  if (!dialog_TemplateFont(t, lf) || !text_Metrics(lf, m)) return u;
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const int width = text_Advances(lf, (const WCHAR*)kLetters, 52, nullptr);
  u.x = (width / 26 + 1) / 2;
  u.y = m.height;
  return u;
}

bool dialog_LoadTemplate(HINSTANCE instance, LPCWSTR name, DialogTemplate& out, int* number) {
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  if (!res) return false;
  std::lock_guard lk(module_Lock());
  HGLOBAL g = LoadResource(instance, res);
  auto* bytes = (const uint8_t*)LockResource(g);
  if (!bytes || !dialog_ParseTemplate(bytes, SizeofResource(instance, res), out)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  if (number) {
    *number = IS_INTRESOURCE(name) ? (int)(WORD)(ULONG_PTR)name : -1;
    if (!IS_INTRESOURCE(name) && name[0] == u'#') *number = std::atoi(toUtf8(name + 1).c_str());
  }
  return true;
}

LRESULT CALLBACK wnd_DialogProc(HWND h, UINT m, WPARAM wParam, LPARAM lParam) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  DLGPROC proc = w->dlgProc;
  INT_PTR r = proc ? proc(h, m, wParam, lParam) : 0;
  w = wnd_Find(h);
  if (r) {
    if (isMessageAnsweredByProc(m)) return r;
    return w ? w->msgResult : 0;
  }
  // What the default dialog procedure does with what the procedure left.
  switch (m) {
    case WM_CLOSE:
      PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(h, IDCANCEL));
      return 0;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return -1;
    case WM_INITDIALOG:
      return 0;
    case WM_GETDLGCODE:
      return 0;
    default:
      return DefWindowProcW(h, m, wParam, lParam);
  }
}

bool isMessageAnsweredByProc(UINT m) {
  return m == WM_INITDIALOG || m == WM_VKEYTOITEM || m == WM_CHARTOITEM || m == WM_COMPAREITEM ||
         m == WM_QUERYDRAGICON || (m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC);
}

HWND dialog_Create(HINSTANCE instance, int templateId, const DialogTemplate& t, HWND parent, DLGPROC proc,
                   LPARAM initParam, bool asChild, bool modal) {
  // The template is laid out in units of its own font, which every
  // control then shows its text in.
  const DialogUnits units = dialog_Units(t);
  RECT r = wnd_DialogToPixels(RECT{t.x, t.y, t.x + t.cx, t.y + t.cy}, units);
  DWORD style = t.style & ~WS_VISIBLE;
  if (asChild) style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD;
  HWND h = CreateWindowExW(t.exStyle, u"#32770", t.caption.c_str(), style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, instance, nullptr);
  auto w = wnd_Find(h);
  if (!w) return nullptr;
  w->dialog = true;
  w->dlgProc = proc;
  w->templateId = templateId;
  w->modal = modal;
  w->units = units;
  LOGFONTW lf;
  HFONT font = dialog_TemplateFont(t, lf) ? CreateFontIndirectW(&lf) : nullptr;
  if (font) {
    w->ownFont = font;
    SendMessageW(h, WM_SETFONT, (WPARAM)font, FALSE);
  }
  for (auto& c : t.controls) {
    RECT cr = wnd_DialogToPixels(RECT{c.x, c.y, c.x + c.cx, c.y + c.cy}, units);
    HWND ch =
        CreateWindowExW(c.exStyle, c.cls.c_str(), c.text.c_str(), c.style | WS_CHILD, cr.left, cr.top,
                        cr.right - cr.left, cr.bottom - cr.top, h, (HMENU)(INT_PTR)c.id, instance, nullptr);
    if (!ch) {
      DestroyWindow(h);
      return nullptr;
    }
    if (font) SendMessageW(ch, WM_SETFONT, (WPARAM)font, FALSE);
  }
  HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
  if (SendMessageW(h, WM_INITDIALOG, (WPARAM)first, initParam) && IsWindow(h)) {
    first = GetNextDlgTabItem(h, nullptr, FALSE);
    if (first) SetFocus(first);
  }
  if (!IsWindow(h)) return nullptr;
  if ((t.style & WS_VISIBLE) || modal) ShowWindow(h, SW_SHOW);
  return h;
}

// ---- modal waits ------------------------------------------------------------------

bool wnd_ModalMayOpen(const PlatModal& info) {
  auto& m = modals();
  std::lock_guard lk(m.mu);
  size_t depth = m.stack.size();
  if (m.repeats.size() <= depth) m.repeats.resize(depth + 1);
  m.repeats.resize(depth + 1);  // deeper records belong to closed modals
  auto& [key, count] = m.repeats[depth];
  std::string k = modalKey(info);
  count = key == k ? count + 1 : 1;
  key = k;
  if (count > m.repeatLimit) {
    PlatModal r = info;
    r.depth = depth + 1;
    m.reports.push_back({r, "reopened too often"});
    return false;
  }
  return true;
}

void wnd_Report(const PlatModal& info, const char* what) {
  auto& m = modals();
  std::lock_guard lk(m.mu);
  m.reports.push_back({info, what});
}

static void callHandler(PlatModal& info) {
  auto& m = modals();
  PlatModalHandler handler;
  {
    std::lock_guard lk(m.mu);
    info.depth = m.stack.size() + 1;
    m.stack.push_back(info);
    handler = m.handler;
  }
  wnd_Pump();
  if (handler) {
    try {
      handler(info);
    } catch (...) {
      // A failing test handler must not unwind through driver code.
      wnd_Report(info, "handler threw");
    }
  }
  wnd_Pump();
}

static void popModal() {
  auto& m = modals();
  std::lock_guard lk(m.mu);
  if (!m.stack.empty()) m.stack.pop_back();
}

void wnd_RunModal(PlatModal info, const std::function<bool()>& ended, const std::function<void()>& cancel) {
  wnd_Pump();
  if (ended()) return;  // ended while it was made
  if (info.kind == PLAT_MODAL_DIALOG && info.window) picture_Shown(info.window);
  callHandler(info);
  if (!ended()) {
    wnd_Report(info, "left open");
    cancel();
    wnd_Pump();
  }
  popModal();
}

void wnd_RunCommonModal(PlatModal info) {
  callHandler(info);
  popModal();
}

}  // namespace plat

using namespace plat;

// ---- dialogs ---------------------------------------------------------------------

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                               LPARAM initParam) {
  DialogTemplate t;
  int number = -1;
  if (!dialog_LoadTemplate(instance, templateName, t, &number)) return -1;
  PlatModal info{nullptr, PLAT_MODAL_DIALOG, number, 0, t.caption};
  if (!wnd_ModalMayOpen(info)) return -1;
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  HWND focusBefore = GetFocus();
  // The dialog takes the focus as it is made; then its owner is disabled.
  HWND h = dialog_Create(instance, number, t, owner, proc, initParam, false, true);
  bool ownerWasEnabled = h && owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  INT_PTR result = -1;
  if (h) {
    auto w = wnd_Find(h);
    info.window = h;
    info.title = w ? w->text : t.caption;
    auto isEnded = [h] {
      auto d = wnd_Find(h);
      return !d || d->ended;
    };
    wnd_RunModal(info, isEnded, [h, isEnded] {
      SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(h, IDCANCEL));
      if (!isEnded()) EndDialog(h, IDCANCEL);
    });
    if (auto d = wnd_Find(h)) {
      result = d->endResult;
      DestroyWindow(h);
    } else {
      result = 0;
    }
  }
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (focusBefore && IsWindow(focusBefore) && IsWindowEnabled(focusBefore)) SetFocus(focusBefore);
  return result;
}

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                               LPARAM initParam) {
  DialogTemplate t;
  int number = -1;
  if (!dialog_LoadTemplate(instance, templateName, t, &number)) return nullptr;
  bool child = (t.style & WS_CHILD) != 0;
  return dialog_Create(instance, number, t, parent, proc, initParam, child, false);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  auto w = wnd_Find(dialog);
  if (!w || !w->dialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lk(wnd_Lock());
    w->ended = true;
    w->endResult = result;
  }
  // The dialog disappears at once; its loop ends when the message returns.
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  if (!wnd_Find(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (auto& c : wnd_Children(wnd_Value(dialog)))
    if (c->id == id) return wnd_Handle(c->handle);
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND window) {
  auto w = wnd_Find(window);
  return w && w->parent ? w->id : 0;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageW(c, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    if (text && maxCount > 0) text[0] = 0;
    return 0;
  }
  return (UINT)GetWindowTextW(c, text, maxCount);
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  std::string s = isSigned ? std::to_string((int)value) : std::to_string(value);
  return SetDlgItemTextW(dialog, id, fromUtf8(s).c_str());
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR buf[64];
  if (!GetDlgItem(dialog, id)) return 0;
  GetDlgItemTextW(dialog, id, buf, 64);
  std::u16string s(buf);
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool neg = false;
  if (isSigned && i < s.size() && s[i] == u'-') neg = true, ++i;
  if (i >= s.size()) return 0;
  unsigned long long v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    v = v * 10 + (s[i] - u'0');
    if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  while (i < s.size() && s[i] == u' ') ++i;
  if (i != s.size() || (isSigned && !neg && v > 0x7FFFFFFF)) return 0;
  if (translated) *translated = TRUE;
  return neg ? (UINT)(-(long long)v) : (UINT)v;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? (UINT)SendMessageW(c, BM_GETCHECK, 0, 0) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  if (!wnd_Find(dialog)) return FALSE;
  for (auto& c : wnd_Children(wnd_Value(dialog)))
    if (c->id >= firstId && c->id <= lastId)
      SendMessageW(wnd_Handle(c->handle), BM_SETCHECK, c->id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!wnd_Find(dialog)) return nullptr;
  auto kids = wnd_Children(wnd_Value(dialog));
  std::vector<WndPtr> stops;
  for (auto& c : kids)
    if ((c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) stops.push_back(c);
  if (stops.empty()) return nullptr;
  if (previous) std::reverse(stops.begin(), stops.end());
  if (!control) return wnd_Handle(stops.front()->handle);
  for (size_t i = 0; i < stops.size(); ++i)
    if (stops[i]->handle == wnd_Value(control)) return wnd_Handle(stops[(i + 1) % stops.size()]->handle);
  return wnd_Handle(stops.front()->handle);
}

// ---- control interface --------------------------------------------------------------

void plat_SetModalHandler(PlatModalHandler handler) {
  auto& m = modals();
  std::lock_guard lk(m.mu);
  m.handler = std::move(handler);
}

std::vector<PlatModal> plat_ModalStack() {
  auto& m = modals();
  std::lock_guard lk(m.mu);
  return m.stack;
}

std::vector<PlatModalReport> plat_ModalReports() {
  auto& m = modals();
  std::lock_guard lk(m.mu);
  return m.reports;
}

void plat_ClearModalReports() {
  auto& m = modals();
  std::lock_guard lk(m.mu);
  m.reports.clear();
  m.repeats.clear();
}

void plat_SetModalRepeatLimit(unsigned limit) {
  auto& m = modals();
  std::lock_guard lk(m.mu);
  m.repeatLimit = limit;
}

int plat_DialogTemplate(HWND dialog) {
  auto w = wnd_Find(dialog);
  return w && w->dialog ? w->templateId : -1;
}

namespace plat {
void dialog_ResetForTests() {
  auto& m = modals();
  std::lock_guard lk(m.mu);
  m.handler = nullptr;
  m.stack.clear();
  m.reports.clear();
  m.repeats.clear();
  m.repeatLimit = 20;
}
}  // namespace plat
