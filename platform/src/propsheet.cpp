// Property sheets: page handles, the modal sheet frame with its buttons and
// the notifications its pages rely on, and the common property-sheet
// library's protocol (compstui.dll's CommonPropertySheetUIW).
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "module_table.h"
#include "picture.h"
#include "plat/win.h"
#include "strutil.h"
#include "wnd.h"

namespace plat {

struct PageRec {
  PROPSHEETPAGEW psp{};
};

struct SheetState {
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<HWND> windows;
  int current = -1;
  DWORD flags = 0;
  bool applied = false, ended = false;
  INT_PTR result = 0;
};

namespace {

constexpr uint32_t kFirstPage = 0x00D00004;
// The frame's layout: pages this far from its edges, the buttons below
// them, right-aligned.
constexpr int kPageMargin = 7, kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6;

struct Pages {
  std::recursive_mutex mu;
  std::map<uint32_t, std::shared_ptr<PageRec>> recs;
  uint32_t next = kFirstPage;
  // compstui sessions by their handle.
  std::map<uint32_t, std::pair<std::vector<HPROPSHEETPAGE>, LRESULT>> sessions;
  uint32_t nextSession = 0x00D80004;
};

Pages& pages() {
  static Pages* p = new Pages;
  return *p;
}

std::shared_ptr<PageRec> findPage(HPROPSHEETPAGE h) {
  auto& p = pages();
  std::lock_guard lk(p.mu);
  auto it = p.recs.find((uint32_t)(ULONG_PTR)h);
  return it == p.recs.end() ? nullptr : it->second;
}

// The native length of a page record of the given version mark.
size_t pageLength(DWORD size) {
  if (size == PLAT_PROPSHEETPAGEW_SIZE) return sizeof(PROPSHEETPAGEW);
  if (size == PLAT_PROPSHEETPAGEW_V1_SIZE) return offsetof(PROPSHEETPAGEW, pszHeaderTitle);
  return 0;
}

std::shared_ptr<SheetState> sheetOf(HWND frame) {
  auto w = wnd_Find(frame);
  return w ? w->sheet : nullptr;
}

LRESULT notify(HWND frame, HWND page, UINT code, LPARAM lParam) {
  PSHNOTIFY n{{frame, 0, code}, lParam};
  return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
}

HWND pageWindow(const SheetState& s, int i) {
  return i >= 0 && i < (int)s.windows.size() ? s.windows[i] : nullptr;
}

bool createPage(HWND frame, SheetState& s, int i) {
  auto rec = findPage(s.pages[i]);
  if (!rec) return false;
  PROPSHEETPAGEW& psp = rec->psp;
  if ((psp.dwFlags & PSP_USECALLBACK) && psp.pfnCallback && !psp.pfnCallback(nullptr, PSPCB_CREATE, &psp))
    return false;
  DialogTemplate t;
  int number = -1;
  if ((psp.dwFlags & PSP_DLGINDIRECT) || !dialog_LoadTemplate(psp.hInstance, psp.pszTemplate, t, &number))
    return false;
  t.style &= ~WS_VISIBLE;
  t.x = t.y = 0;
  HWND page = dialog_Create(psp.hInstance, number, t, frame, psp.pfnDlgProc, (LPARAM)&psp, true, false);
  if (!page) return false;
  RECT r;
  GetClientRect(page, &r);
  MoveWindow(page, kPageMargin, kPageMargin, r.right, r.bottom, FALSE);
  s.windows[i] = page;
  return true;
}

// The template of a page, when it has one in a module.
bool pageTemplate(HPROPSHEETPAGE h, DialogTemplate& t) {
  auto rec = findPage(h);
  int number = -1;
  return rec && !(rec->psp.dwFlags & PSP_DLGINDIRECT) &&
         dialog_LoadTemplate(rec->psp.hInstance, rec->psp.pszTemplate, t, &number);
}

// The area every page fits in: the largest page, each in its own font's
// units, as the sheet sizes itself before it shows.
SIZE pageArea(const SheetState& s) {
  SIZE area{0, 0};
  for (HPROPSHEETPAGE h : s.pages) {
    DialogTemplate t;
    if (!pageTemplate(h, t)) continue;
    const RECT r = wnd_DialogToPixels(RECT{0, 0, t.cx, t.cy}, dialog_Units(t));
    area.cx = std::max(area.cx, r.right);
    area.cy = std::max(area.cy, r.bottom);
  }
  if (!area.cx || !area.cy) area = SIZE{372, 355};
  return area;
}

void updateHelp(HWND frame, const SheetState& s) {
  auto rec = s.current >= 0 ? findPage(s.pages[s.current]) : nullptr;
  EnableWindow(GetDlgItem(frame, IDHELP), rec && (rec->psp.dwFlags & PSP_HASHELP));
}

bool activate(HWND frame, SheetState& s, int i, WPARAM reason) {
  if (!pageWindow(s, i) && !createPage(frame, s, i)) return false;
  HWND page = pageWindow(s, i);
  if (HWND old = pageWindow(s, s.current); old && old != page) ShowWindow(old, SW_HIDE);
  s.current = i;
  ShowWindow(page, SW_SHOW);
  updateHelp(frame, s);
  (void)reason;
  notify(frame, page, PSN_SETACTIVE, 0);
  picture_Shown(frame);
  return true;
}

// PSN_KILLACTIVE to the page shown: true when it keeps the user there.
bool keptByPage(HWND frame, SheetState& s) {
  HWND page = pageWindow(s, s.current);
  return page && notify(frame, page, PSN_KILLACTIVE, 0) != 0;
}

// PSN_APPLY to every page made; false when one refuses.
bool applyAll(HWND frame, SheetState& s, LPARAM ok) {
  for (size_t i = 0; i < s.windows.size(); ++i) {
    HWND page = s.windows[i];
    if (!page || !IsWindow(page)) continue;
    LRESULT r = notify(frame, page, PSN_APPLY, ok);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      if (r == PSNRET_INVALID && (int)i != s.current) activate(frame, s, (int)i, 0);
      return false;
    }
  }
  return true;
}

void pressOk(HWND frame, SheetState& s) {
  if (keptByPage(frame, s) || !applyAll(frame, s, TRUE)) return;
  s.applied = true;
  s.ended = true;
  s.result = 1;
  // The sheet disappears at once, as an ended dialog; its wait ends when
  // the press returns.
  ShowWindow(frame, SW_HIDE);
}

void pressApply(HWND frame, SheetState& s) {
  if (keptByPage(frame, s) || !applyAll(frame, s, FALSE)) return;
  s.applied = true;
  EnableWindow(GetDlgItem(frame, PLAT_ID_APPLY_NOW), FALSE);
  // The page shown was left for the apply; it is shown again.
  if (HWND page = pageWindow(s, s.current)) notify(frame, page, PSN_SETACTIVE, 0);
}

void pressCancel(HWND frame, SheetState& s) {
  if (HWND page = pageWindow(s, s.current); page && notify(frame, page, PSN_QUERYCANCEL, 0)) return;
  for (HWND page : std::vector<HWND>(s.windows))
    if (page && IsWindow(page)) notify(frame, page, PSN_RESET, 0);
  s.ended = true;
  s.result = s.applied ? 1 : 0;
  ShowWindow(frame, SW_HIDE);
}

bool selectPage(HWND frame, SheetState& s, int i) {
  if (i < 0 || i >= (int)s.pages.size()) return false;
  if (i == s.current) return true;
  SetFocus(frame);  // the tab row takes the focus first
  if (keptByPage(frame, s)) return false;
  int old = s.current;
  if (!activate(frame, s, i, 0)) {
    activate(frame, s, old, 0);
    return false;
  }
  return true;
}

LRESULT CALLBACK frameProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto s = sheetOf(h);
  if (!s) return DefWindowProcW(h, m, wp, lp);
  switch (m) {
    case WM_COMMAND:
      if (HIWORD(wp) != BN_CLICKED) return 0;
      switch (LOWORD(wp)) {
        case IDOK:
          pressOk(h, *s);
          break;
        case IDCANCEL:
          pressCancel(h, *s);
          break;
        case PLAT_ID_APPLY_NOW:
          pressApply(h, *s);
          break;
        case IDHELP:
          if (HWND page = pageWindow(*s, s->current)) notify(h, page, PSN_HELP, 0);
          break;
        default:
          break;
      }
      return 0;
    case WM_CLOSE:
      pressCancel(h, *s);
      return 0;
    case PSM_CHANGED:
      if (!(s->flags & PSH_NOAPPLYNOW)) EnableWindow(GetDlgItem(h, PLAT_ID_APPLY_NOW), TRUE);
      return 0;
    case PSM_UNCHANGED:
      EnableWindow(GetDlgItem(h, PLAT_ID_APPLY_NOW), FALSE);
      return 0;
    case PSM_APPLY:
      pressApply(h, *s);
      return TRUE;
    case PSM_SETCURSEL: {
      int i = (int)wp;
      if (lp)
        for (size_t k = 0; k < s->pages.size(); ++k)
          if (s->pages[k] == (HPROPSHEETPAGE)lp) i = (int)k;
      return selectPage(h, *s, i);
    }
    case PSM_PRESSBUTTON:
      switch (wp) {
        case PSBTN_OK:
          pressOk(h, *s);
          break;
        case PSBTN_CANCEL:
          pressCancel(h, *s);
          break;
        case PSBTN_APPLYNOW:
          pressApply(h, *s);
          break;
        default:
          break;
      }
      return 0;
    case PSM_GETCURRENTPAGEHWND:
      return (LRESULT)pageWindow(*s, s->current);
    case PSM_QUERYSIBLINGS:
      for (HWND page : std::vector<HWND>(s->windows))
        if (page && IsWindow(page))
          if (LRESULT r = SendMessageW(page, PSM_QUERYSIBLINGS, wp, lp)) return r;
      return 0;
    case PSM_CANCELTOCLOSE:
      SetWindowTextW(GetDlgItem(h, IDOK), u"Close");
      EnableWindow(GetDlgItem(h, IDCANCEL), FALSE);
      return 0;
    case PSM_SETTITLEW:
      SetWindowTextW(h, (LPCWSTR)lp);
      return 0;
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

void destroyPages(std::vector<HPROPSHEETPAGE>& handles) {
  for (HPROPSHEETPAGE p : handles) DestroyPropertySheetPage(p);
  handles.clear();
}

}  // namespace

std::vector<std::u16string> propsheet_TabTitles(const Wnd& frame, int* current) {
  std::vector<std::u16string> out;
  if (current) *current = -1;
  if (!frame.sheet) return out;
  const SheetState& s = *frame.sheet;
  if (current) *current = s.current;
  for (size_t i = 0; i < s.pages.size(); ++i) {
    std::u16string title;
    if (auto rec = findPage(s.pages[i]);
        rec && (rec->psp.dwFlags & PSP_USETITLE) && rec->psp.pszTitle && !IS_INTRESOURCE(rec->psp.pszTitle))
      title.assign(rec->psp.pszTitle, wlen(rec->psp.pszTitle));
    if (title.empty())
      if (auto w = wnd_Find(pageWindow(s, (int)i))) title = w->text;
    // A page not made yet: its template's caption.
    if (auto rec = findPage(s.pages[i]); title.empty() && rec && !(rec->psp.dwFlags & PSP_DLGINDIRECT)) {
      DialogTemplate t;
      int number = -1;
      if (dialog_LoadTemplate(rec->psp.hInstance, rec->psp.pszTemplate, t, &number)) title = t.caption;
    }
    if (title.empty()) title = u"Page " + std::u16string(1, (char16_t)(u'1' + (i % 9)));
    out.push_back(title);
  }
  return out;
}

void propsheet_ResetForTests() {
  auto& p = pages();
  std::lock_guard lk(p.mu);
  p.recs.clear();
  p.sessions.clear();
}

}  // namespace plat

using namespace plat;

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  size_t length = page ? pageLength(page->dwSize) : 0;
  if (!length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto rec = std::make_shared<PageRec>();
  std::memcpy(&rec->psp, page, length);
  auto& p = pages();
  uint32_t h;
  {
    std::lock_guard lk(p.mu);
    h = p.next;
    p.next += 4;
    p.recs[h] = rec;
  }
  if ((rec->psp.dwFlags & PSP_USECALLBACK) && rec->psp.pfnCallback)
    rec->psp.pfnCallback(nullptr, PSPCB_ADDREF, &rec->psp);
  return (HPROPSHEETPAGE)(ULONG_PTR)h;
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  auto rec = findPage(page);
  if (!rec) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    auto& p = pages();
    std::lock_guard lk(p.mu);
    p.recs.erase((uint32_t)(ULONG_PTR)page);
  }
  if ((rec->psp.dwFlags & PSP_USECALLBACK) && rec->psp.pfnCallback)
    rec->psp.pfnCallback(nullptr, PSPCB_RELEASE, &rec->psp);
  return TRUE;
}

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (!header ||
      (header->dwSize != PLAT_PROPSHEETHEADERW_SIZE && header->dwSize != PLAT_PROPSHEETHEADERW_V1_SIZE) ||
      (header->dwFlags & PSH_MODELESS) || header->nPages == 0 || !header->ppsp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto s = std::make_shared<SheetState>();
  s->flags = header->dwFlags;
  // The sheet owns its page handles from here on.
  if (header->dwFlags & PSH_PROPSHEETPAGE) {
    auto* at = reinterpret_cast<const uint8_t*>(header->ppsp);
    for (UINT i = 0; i < header->nPages; ++i) {
      auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(at);
      HPROPSHEETPAGE h = CreatePropertySheetPageW(psp);
      if (!h) {
        destroyPages(s->pages);
        return -1;
      }
      s->pages.push_back(h);
      at += pageLength(psp->dwSize);
    }
  } else {
    for (UINT i = 0; i < header->nPages; ++i) {
      if (!findPage(header->phpage[i])) {
        destroyPages(s->pages);
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
      }
      s->pages.push_back(header->phpage[i]);
    }
  }
  s->windows.assign(s->pages.size(), nullptr);
  int start =
      (header->dwFlags & PSH_USEPSTARTPAGE) ? 0 : (int)std::min<UINT>(header->nStartPage, header->nPages - 1);

  std::u16string caption = header->pszCaption && !IS_INTRESOURCE(header->pszCaption)
                               ? std::u16string(header->pszCaption, wlen(header->pszCaption))
                               : std::u16string();
  if (header->pszCaption && IS_INTRESOURCE(header->pszCaption)) {
    WCHAR buf[256];
    int n = LoadStringW(header->hInstance, (UINT)(ULONG_PTR)header->pszCaption, buf, 256);
    caption.assign(buf, n > 0 ? n : 0);
  }
  if (header->dwFlags & PSH_PROPTITLE) caption = u"Properties for " + caption;
  int number = -1;
  if (auto rec = findPage(s->pages[start]); rec && IS_INTRESOURCE(rec->psp.pszTemplate))
    number = (int)(WORD)(ULONG_PTR)rec->psp.pszTemplate;
  PlatModal info{nullptr, PLAT_MODAL_SHEET, number, 0, caption};
  if (!wnd_ModalMayOpen(info)) {
    destroyPages(s->pages);
    return -1;
  }

  HWND owner = header->hwndParent ? GetAncestor(header->hwndParent, GA_ROOT) : nullptr;
  HWND focusBefore = GetFocus();
  bool ownerWasEnabled = false;
  bool help = (header->dwFlags & PSH_HASHELP) != 0;
  for (auto h : s->pages)
    if (auto rec = findPage(h); rec && (rec->psp.dwFlags & PSP_HASHELP)) help = true;
  struct Btn {
    int id;
    const char16_t* text;
    bool shown, enabled;
  } buttons[] = {{IDOK, u"OK", true, true},
                 {IDCANCEL, u"Cancel", true, true},
                 {PLAT_ID_APPLY_NOW, u"&Apply", !(header->dwFlags & PSH_NOAPPLYNOW), false},
                 {IDHELP, u"Help", help, false}};
  int shownButtons = 0;
  for (auto& b : buttons) shownButtons += b.shown ? 1 : 0;
  const int buttonsWidth = shownButtons * kButtonWidth + (shownButtons - 1) * kButtonGap;
  const SIZE area = pageArea(*s);
  const int width = std::max<int>(area.cx, buttonsWidth) + 2 * kPageMargin;
  const int buttonsTop = kPageMargin + area.cy + kPageMargin;
  HWND frame = CreateWindowExW(
      WS_EX_CONTROLPARENT, u"#32770", caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, width,
      buttonsTop + kButtonHeight + kPageMargin, owner, nullptr, header->hInstance, nullptr);
  INT_PTR result = -1;
  if (auto fw = wnd_Find(frame)) {
    fw->sheet = s;
    fw->proc = frameProc;
    // The frame and its buttons show their texts in the first page's font.
    DialogTemplate first;
    LOGFONTW lf;
    if (pageTemplate(s->pages[0], first) && dialog_TemplateFont(first, lf))
      fw->ownFont = CreateFontIndirectW(&lf);
    fw->font = fw->ownFont;
    int x = width - kPageMargin - buttonsWidth;
    for (auto& b : buttons) {
      DWORD style = WS_CHILD | WS_TABSTOP | (b.shown ? WS_VISIBLE : 0) | (b.enabled ? 0 : WS_DISABLED) |
                    (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
      HWND button = CreateWindowExW(0, u"BUTTON", b.text, style, b.shown ? x : 0, buttonsTop, kButtonWidth,
                                    kButtonHeight, frame, (HMENU)(INT_PTR)b.id, header->hInstance, nullptr);
      if (button && fw->ownFont) SendMessageW(button, WM_SETFONT, (WPARAM)fw->ownFont, FALSE);
      if (b.shown) x += kButtonWidth + kButtonGap;
    }
    ShowWindow(frame, SW_SHOW);
    SetFocus(frame);
    // The sheet has the focus; now its owner is disabled.
    ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    bool shown = activate(frame, *s, start, 0);
    for (int i = 0; !shown && i < (int)s->pages.size(); ++i) shown = activate(frame, *s, i, 0);
    if (shown) {
      info.window = frame;
      auto ended = [s] { return s->ended; };
      wnd_RunModal(info, ended, [frame, s] {
        pressCancel(frame, *s);
        if (!s->ended) {
          s->ended = true;
          s->result = s->applied ? 1 : 0;
        }
      });
      result = s->result;
    }
    DestroyWindow(frame);
  }
  destroyPages(s->pages);
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (focusBefore && IsWindow(focusBefore) && IsWindowEnabled(focusBefore)) SetFocus(focusBefore);
  return result;
}

// ---- the common property-sheet library ------------------------------------------

static LONG_PTR CALLBACK cpsFunction(HANDLE session, UINT function, LPARAM lParam1, LPARAM lParam2) {
  auto& p = pages();
  std::lock_guard lk(p.mu);
  auto it = p.sessions.find((uint32_t)(ULONG_PTR)session);
  if (it == p.sessions.end()) return 0;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      auto page = (HPROPSHEETPAGE)lParam1;
      if (!p.recs.count((uint32_t)(ULONG_PTR)page)) return 0;
      it->second.first.push_back(page);
      return (LONG_PTR)page;
    }
    case CPSFUNC_SET_RESULT:
      it->second.second = lParam2;
      return 1;
    default:
      return 0;
  }
}

namespace plat {

LONG WINAPI compstui_CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI propSheetUI, LPARAM lParam,
                                            LPDWORD result) {
  if (!propSheetUI) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  auto& p = pages();
  uint32_t session;
  {
    std::lock_guard lk(p.mu);
    session = p.nextSession;
    p.nextSession += 4;
    p.sessions[session] = {{}, CPSUI_CANCEL};
  }
  auto take = [&] {
    std::lock_guard lk(p.mu);
    auto s = p.sessions[session];
    return s;
  };
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof(PROPSHEETUI_INFO);
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.hComPropSheet = (HANDLE)(ULONG_PTR)session;
  info.pfnComPropSheet = cpsFunction;
  info.lParamInit = lParam;
  info.Reason = PROPSHEETUI_REASON_INIT;
  LONG r = propSheetUI(&info, lParam);
  LONG answer = ERR_CPSUI_GETLASTERROR;
  if (r > 0) {
    PROPSHEETUI_INFO_HEADER hdr{};
    hdr.cbSize = sizeof(hdr);
    hdr.hWndParent = owner;
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    if (propSheetUI(&info, (LPARAM)&hdr) > 0) {
      auto pagesAdded = take().first;
      if (!pagesAdded.empty()) {
        PROPSHEETHEADERW psh{};
        psh.dwSize = PLAT_PROPSHEETHEADERW_SIZE;
        psh.dwFlags = ((hdr.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
                      ((hdr.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0);
        psh.hwndParent = hdr.hWndParent ? hdr.hWndParent : owner;
        psh.hInstance = hdr.hInst;
        psh.pszCaption = hdr.pTitle;
        psh.nPages = (UINT)pagesAdded.size();
        psh.phpage = pagesAdded.data();
        PropertySheetW(&psh);
      }
      SETRESULT_INFO sr{};
      sr.cbSize = sizeof(sr);
      sr.hSetResult = info.hComPropSheet;
      sr.Result = take().second;
      info.Reason = PROPSHEETUI_REASON_SET_RESULT;
      propSheetUI(&info, (LPARAM)&sr);
      answer = (LONG)sr.Result;
    } else {
      // Pages handed over but never shown go with the library.
      for (auto page : take().first) DestroyPropertySheetPage(page);
    }
  } else {
    for (auto page : take().first) DestroyPropertySheetPage(page);
  }
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  propSheetUI(&info, answer >= 0 ? 1 : 0);
  {
    std::lock_guard lk(p.mu);
    p.sessions.erase(session);
  }
  if (result) *result = answer >= 0 ? (DWORD)info.Result : 0;
  return answer;
}

}  // namespace plat

BOOL plat_SheetSelectPage(HWND sheet, int index) {
  auto s = sheetOf(sheet);
  auto w = wnd_Find(sheet);
  if (!s || !w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) return FALSE;
  BOOL ok = selectPage(sheet, *s, index) ? TRUE : FALSE;
  wnd_Pump();
  return ok;
}

HWND plat_SheetPage(HWND sheet, int index) {
  auto s = sheetOf(sheet);
  return s ? pageWindow(*s, index) : nullptr;
}

DWORD plat_SheetPageStructSize(HWND sheet, int index) {
  auto s = sheetOf(sheet);
  if (!s || index < 0 || index >= (int)s->pages.size()) return 0;
  auto rec = findPage(s->pages[index]);
  return rec ? rec->psp.dwSize : 0;
}

int plat_SheetCurrentPage(HWND sheet) {
  auto s = sheetOf(sheet);
  return s ? s->current : -1;
}
