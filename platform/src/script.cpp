// Scripted user actions and the readers of the desktop's state. An action
// sends what the user's action causes, in the desktop's order, and then
// empties the message queue; an action on a disabled or hidden control is
// refused with nothing sent.
#include <algorithm>
#include <sstream>

#include "picture.h"
#include "plat/control.h"
#include "plat/win.h"
#include "strutil.h"
#include "wnd.h"

using namespace plat;

namespace {

// The control and every ancestor exist, are visible and are enabled.
WndPtr usable(HWND h) {
  auto w = wnd_Find(h);
  for (auto a = w; a; a = a->parent ? wnd_Find(a->parent) : nullptr) {
    if (!(a->style & WS_VISIBLE) || (a->style & WS_DISABLED)) return nullptr;
    if (!a->parent) break;
  }
  return w;
}

bool is(const Wnd& w, const char16_t* cls) { return w.cls == cls; }

void focusTo(HWND h) {
  if (GetFocus() != h) SetFocus(h);
}

// The radio buttons of the button's group: from the group's first control
// (WS_GROUP) to the next group.
std::vector<WndPtr> radioGroup(const Wnd& w) {
  auto sib = wnd_Children(w.parent);
  auto self = std::find_if(sib.begin(), sib.end(), [&](const WndPtr& s) { return s->handle == w.handle; });
  if (self == sib.end()) return {};
  auto first = self;
  while (first != sib.begin() && !((*first)->style & WS_GROUP)) --first;
  auto last = self + 1;
  while (last != sib.end() && !((*last)->style & WS_GROUP)) ++last;
  return std::vector<WndPtr>(first, last);
}

void clickButton(HWND h) {
  focusTo(h);
  auto w = wnd_Find(h);
  if (!w) return;
  switch (w->style & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
      SendMessageW(h, BM_SETCHECK, w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      SendMessageW(h, BM_SETCHECK, (w->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      for (auto& r : radioGroup(*w))
        if (r->cls == u"BUTTON" && (r->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          SendMessageW(wnd_Handle(r->handle), BM_SETCHECK,
                       r->handle == w->handle ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    default:
      break;
  }
  wnd_NotifyParent(h, BN_CLICKED);
}

bool typeInto(HWND h, const std::u16string& text, bool replace) {
  auto w = wnd_Find(h);
  bool combo = is(*w, u"COMBOBOX");
  if (combo && (w->style & 3) == CBS_DROPDOWNLIST) return false;
  focusTo(h);
  w = wnd_Find(h);
  if (!w) return true;
  if (!combo && (w->style & ES_READONLY)) return true;  // the keys reach a control that takes none
  if (replace) {
    w->selStart = 0;
    w->selEnd = (DWORD)w->text.size();
    if (text.empty() && !w->text.empty()) {
      controls_ReplaceSelection(h, u"", true, nullptr);
      wnd_NotifyParent(h, combo ? CBN_EDITUPDATE : EN_UPDATE);
      wnd_NotifyParent(h, combo ? CBN_EDITCHANGE : EN_CHANGE);
    }
  }
  bool first = true;
  for (char16_t c : text) {
    w = wnd_Find(h);
    if (!w) break;
    if (!combo && (w->style & ES_NUMBER) && (c < u'0' || c > u'9')) continue;
    if (!combo && (w->style & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = (char16_t)(c - 32);
    if (!combo && (w->style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = (char16_t)(c + 32);
    bool fitted = false;
    controls_ReplaceSelection(h, std::u16string(1, c), first, &fitted);
    if (!fitted) {
      if (!combo) wnd_NotifyParent(h, EN_MAXTEXT);
      continue;
    }
    first = false;
    wnd_NotifyParent(h, combo ? CBN_EDITUPDATE : EN_UPDATE);
    wnd_NotifyParent(h, combo ? CBN_EDITCHANGE : EN_CHANGE);
  }
  return true;
}

void selectListLine(HWND h, int line) {
  auto w = wnd_Find(h);
  if (!w) return;
  w->cur = line;
  controls_ScrollIntoView(*w);
  if (w->style & LBS_NOTIFY) wnd_NotifyParent(h, LBN_SELCHANGE);
}

bool selectComboLine(HWND h, int line, int dropDown) {
  auto w = wnd_Find(h);
  bool dropping = (w->style & 3) != CBS_SIMPLE;
  if (!dropping) {
    w->cur = line;
    controls_SetComboText(*w);
    wnd_NotifyParent(h, CBN_SELCHANGE);
    wnd_NotifyParent(h, CBN_SELENDOK);
    return true;
  }
  SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
  w = wnd_Find(h);
  if (!w) return true;
  // The drop-down's owner may have refilled the list meanwhile.
  if (line >= (int)w->items.size()) dropDown = PLAT_DROPDOWN_CANCEL;
  if (dropDown == PLAT_DROPDOWN_CANCEL) {
    wnd_NotifyParent(h, CBN_SELENDCANCEL);
  } else {
    w->cur = line;
    controls_SetComboText(*w);
    wnd_NotifyParent(h, CBN_SELCHANGE);
    wnd_NotifyParent(h, CBN_SELENDOK);
  }
  SendMessageW(h, CB_SHOWDROPDOWN, FALSE, 0);
  return true;
}

template <class F>
BOOL act(HWND h, F f) {
  auto w = usable(h);
  if (!w) return FALSE;
  BOOL ok = f(*w) ? TRUE : FALSE;
  wnd_Pump();
  return ok;
}

void sendScroll(HWND h, bool vertical, int code, int pos) {
  auto w = wnd_Find(h);
  if (!w || !w->parent) return;
  SendMessageW(wnd_Handle(w->parent), vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), (LPARAM)h);
}

std::u16string shownText(const Wnd& w) {
  if (is(w, u"EDIT") && (w.style & ES_PASSWORD))
    return std::u16string(w.text.size(), w.passwordChar ? w.passwordChar : u'*');
  return w.text;
}

void escape(std::ostringstream& o, const std::u16string& s) {
  for (char16_t c : s) {
    if (c == u'"' || c == u'\\')
      o << '\\' << (char)c;
    else if (c == u'\t')
      o << "\\t";
    else if (c == u'\n')
      o << "\\n";
    else if (c == u'\r')
      o << "\\r";
    else {
      std::string u;
      appendUtf8(c, u);
      o << u;
    }
  }
}

void treeLines(const Wnd& w, const std::vector<uint32_t>& ids, int depth, std::vector<std::u16string>& out) {
  for (uint32_t id : ids) {
    auto it = w.nodes.find(id);
    if (it == w.nodes.end()) continue;
    const auto& n = it->second;
    std::u16string mark = n.children.empty() ? u"" : ((n.state & TVIS_EXPANDED) ? u"- " : u"+ ");
    out.push_back(std::u16string((size_t)depth * 2, u' ') + mark + n.text);
    treeLines(w, n.children, depth + 1, out);
  }
}

void dumpOne(std::ostringstream& o, const WndPtr& w, int depth, const std::vector<HWND>& cut) {
  o << std::string((size_t)depth * 2, ' ');
  if (w->parent) o << w->id << ' ';
  o << toUtf8(w->cls) << " \"";
  escape(o, shownText(*w));
  o << '"';
  if (w->dialog && w->templateId >= 0) o << " template=" << w->templateId;
  if (!(w->style & WS_VISIBLE)) o << " hidden";
  if (w->style & WS_DISABLED) o << " disabled";
  if (GetFocus() == wnd_Handle(w->handle)) o << " focus";
  if (is(*w, u"EDIT") && (w->style & ES_READONLY)) o << " readonly";
  if (is(*w, u"BUTTON") && isCheckStyle(w->style)) o << " check=" << w->check;
  if (is(*w, u"LISTBOX") || is(*w, u"COMBOBOX")) {
    o << " sel=" << w->cur << " lines=[";
    for (size_t i = 0; i < w->items.size(); ++i) {
      if (i) o << '|';
      escape(o, w->items[i].text);
    }
    o << ']';
  }
  if (is(*w, u"SCROLLBAR") || is(*w, u"msctls_updown32") || is(*w, u"msctls_trackbar32"))
    o << " range=" << w->minPos << ".." << w->maxPos << " pos=" << w->pos;
  if (is(*w, u"STATIC") && (w->style & SS_TYPEMASK) == SS_ICON)
    o << " icon="
      << (w->icon && plat_PictureResourceNumber(w->icon) ? plat_PictureResourceNumber(w->icon)
                                                         : w->iconNumber);
  if (is(*w, u"tooltips_class32")) o << " tools=" << w->tools.size();
  if (std::find(cut.begin(), cut.end(), wnd_Handle(w->handle)) != cut.end()) o << " clipped";
  o << '\n';
  if (is(*w, u"SysTreeView32")) {
    std::vector<std::u16string> lines;
    treeLines(*w, w->roots, 0, lines);
    for (auto& l : lines) {
      o << std::string((size_t)depth * 2 + 2, ' ') << "| ";
      escape(o, l);
      o << '\n';
    }
  }
  for (auto& c : wnd_Children(w->handle)) dumpOne(o, c, depth + 1, cut);
}

}  // namespace

namespace plat {
bool isCheckStyle(DWORD style) {
  DWORD t = style & BS_TYPEMASK;
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON || t == BS_3STATE ||
         t == BS_AUTO3STATE || t == BS_AUTORADIOBUTTON;
}
}  // namespace plat

// ---- actions ---------------------------------------------------------------------

BOOL plat_Click(HWND control) {
  return act(control, [&](Wnd& w) {
    if (is(w, u"BUTTON")) {
      if ((w.style & BS_TYPEMASK) == BS_GROUPBOX) return false;
      clickButton(control);
      return true;
    }
    if (is(w, u"STATIC")) {
      if (w.style & SS_NOTIFY) wnd_NotifyParent(control, 0 /* STN_CLICKED */);
      return true;
    }
    if (is(w, u"EDIT") || is(w, u"LISTBOX") || is(w, u"COMBOBOX") || is(w, u"SysTreeView32")) {
      focusTo(control);
      return true;
    }
    return false;
  });
}

BOOL plat_DoubleClick(HWND control, int line) {
  return act(control, [&](Wnd& w) {
    bool list = is(w, u"LISTBOX");
    if (!(list || (is(w, u"COMBOBOX") && (w.style & 3) == CBS_SIMPLE))) return false;
    if (line < 0 || line >= (int)w.items.size()) return false;
    focusTo(control);
    if (list) {
      selectListLine(control, line);
      if (auto c = wnd_Find(control); c && (c->style & LBS_NOTIFY)) wnd_NotifyParent(control, LBN_DBLCLK);
    } else {
      selectComboLine(control, line, PLAT_DROPDOWN_KEEP);
      wnd_NotifyParent(control, CBN_DBLCLK);
    }
    return true;
  });
}

BOOL plat_Type(HWND control, const std::u16string& text, BOOL replace) {
  return act(control, [&](Wnd& w) {
    if (!is(w, u"EDIT") && !is(w, u"COMBOBOX")) return false;
    return typeInto(control, text, replace != FALSE);
  });
}

BOOL plat_SelectLine(HWND control, int line, int dropDown) {
  return act(control, [&](Wnd& w) {
    if (line < 0 || line >= (int)w.items.size()) return false;
    if (is(w, u"LISTBOX")) {
      focusTo(control);
      selectListLine(control, line);
      return true;
    }
    if (is(w, u"COMBOBOX")) {
      focusTo(control);
      return wnd_Find(control) ? selectComboLine(control, line, dropDown) : true;
    }
    return false;
  });
}

BOOL plat_Key(HWND control, UINT key) {
  return act(control, [&](Wnd& w) {
    if (!is(w, u"LISTBOX")) return false;
    focusTo(control);
    auto l = wnd_Find(control);
    if (!l) return true;
    LRESULT r = -1;
    if ((l->style & LBS_WANTKEYBOARDINPUT) && l->parent)
      r = SendMessageW(wnd_Handle(l->parent), WM_VKEYTOITEM, MAKEWPARAM(key, std::max(l->cur, 0)),
                       (LPARAM)control);
    l = wnd_Find(control);
    if (!l || r == -2) return true;
    int n = (int)l->items.size();
    if (n == 0) return true;
    int target = (int)r;
    if (r == -1) {
      int cur = l->cur < 0 ? 0 : l->cur, page = std::max(1, controls_VisibleLines(*l) - 1);
      switch (key) {
        case VK_HOME:
          target = 0;
          break;
        case VK_END:
          target = n - 1;
          break;
        case VK_UP:
        case VK_LEFT:
          target = l->cur < 0 ? 0 : cur - 1;
          break;
        case VK_DOWN:
        case VK_RIGHT:
          target = l->cur < 0 ? 0 : cur + 1;
          break;
        case VK_PRIOR:
          target = cur - page;
          break;
        case VK_NEXT:
          target = cur + page;
          break;
        default:
          return true;
      }
    }
    target = std::clamp(target, 0, n - 1);
    if (target != l->cur) selectListLine(control, target);
    return true;
  });
}

BOOL plat_Scroll(HWND bar, int code, int thumbPos) {
  return act(bar, [&](Wnd& w) {
    if (!is(w, u"SCROLLBAR") || code < SB_LINEUP || code > SB_BOTTOM) return false;
    bool vertical = (w.style & SBS_VERT) != 0;
    int pos = (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) ? thumbPos : 0;
    sendScroll(bar, vertical, code, pos);
    if (code == SB_THUMBTRACK) sendScroll(bar, vertical, SB_THUMBPOSITION, thumbPos);
    sendScroll(bar, vertical, SB_ENDSCROLL, 0);
    return true;
  });
}

BOOL plat_Spin(HWND upDown, int steps) {
  return act(upDown, [&](Wnd& w) {
    if (!is(w, u"msctls_updown32") || steps == 0) return false;
    bool vertical = !(w.style & UDS_HORZ);
    int dir = steps > 0 ? 1 : -1;
    int toward = w.maxPos >= w.minPos ? 1 : -1;  // the up arrow moves toward the upper limit
    for (int i = 0; i < std::abs(steps); ++i) {
      auto u = wnd_Find(upDown);
      if (!u) break;
      NMUPDOWN nm{{upDown, (UINT_PTR)u->id, UDN_DELTAPOS}, u->pos, dir * toward};
      if (u->parent && SendMessageW(wnd_Handle(u->parent), WM_NOTIFY, (WPARAM)u->id, (LPARAM)&nm)) continue;
      u = wnd_Find(upDown);
      if (!u) break;
      int lo = std::min(u->minPos, u->maxPos), hi = std::max(u->minPos, u->maxPos);
      int next = u->pos + nm.iDelta;
      if (next < lo || next > hi)
        next = (u->style & UDS_WRAP) ? (next < lo ? hi : lo) : std::clamp(next, lo, hi);
      controls_UpDownSetPos(upDown, next);
      sendScroll(upDown, vertical, SB_THUMBPOSITION, next);
    }
    if (auto u = wnd_Find(upDown)) sendScroll(upDown, vertical, SB_ENDSCROLL, u->pos);
    return true;
  });
}

BOOL plat_Slide(HWND trackbar, int code, int pos) {
  return act(trackbar, [&](Wnd& w) {
    if (!is(w, u"msctls_trackbar32") || code < TB_LINEUP || code > TB_BOTTOM) return false;
    int p = w.pos;
    switch (code) {
      case TB_LINEUP:
        p -= w.lineSize;
        break;
      case TB_LINEDOWN:
        p += w.lineSize;
        break;
      case TB_PAGEUP:
        p -= w.pageSize;
        break;
      case TB_PAGEDOWN:
        p += w.pageSize;
        break;
      case TB_TOP:
        p = w.minPos;
        break;
      case TB_BOTTOM:
        p = w.maxPos;
        break;
      default:
        p = pos;
        break;
    }
    w.pos = std::clamp(p, w.minPos, std::max(w.minPos, w.maxPos));
    bool vertical = (w.style & TBS_VERT) != 0;
    int shown = w.pos;
    bool thumb = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    sendScroll(trackbar, vertical, code, thumb ? shown : 0);
    if (code == TB_THUMBTRACK) sendScroll(trackbar, vertical, TB_THUMBPOSITION, shown);
    sendScroll(trackbar, vertical, TB_ENDTRACK, 0);
    return true;
  });
}

namespace {

// The identifier of the button Enter or Escape presses in the dialog.
int keyButtonId(HWND dialog, UINT key) {
  if (key == VK_ESCAPE) return IDCANCEL;
  const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(def) == DC_HASDEFID) return LOWORD(def);
  for (auto& c : wnd_Children(wnd_Value(dialog)))
    if (is(*c, u"BUTTON") && (c->style & WS_VISIBLE) && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      return c->id;
  return IDOK;
}

}  // namespace

HWND plat_DialogButton(HWND dialog, UINT key) {
  if ((key != VK_RETURN && key != VK_ESCAPE) || !wnd_Find(dialog)) return nullptr;
  const int id = keyButtonId(dialog, key);
  for (auto& c : wnd_Children(wnd_Value(dialog)))
    if (c->id == id) return wnd_Handle(c->handle);
  return nullptr;
}

BOOL plat_DialogKey(HWND dialog, UINT key) {
  if (key != VK_RETURN && key != VK_ESCAPE) return FALSE;
  return act(dialog, [&](Wnd&) {
    const int id = keyButtonId(dialog, key);
    HWND button = plat_DialogButton(dialog, key);
    if (button) {
      auto b = wnd_Find(button);
      if (!b || !(b->style & WS_VISIBLE) || (b->style & WS_DISABLED)) return false;
    }
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
    return true;
  });
}

BOOL plat_Help(HWND control) {
  return act(control, [&](Wnd& w) {
    RECT r;
    GetWindowRect(control, &r);
    HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, w.id, (HANDLE)control, 0, POINT{r.left, r.top}};
    SendMessageW(control, WM_HELP, 0, (LPARAM)&hi);
    return true;
  });
}

BOOL plat_ContextMenu(HWND control) {
  return act(control, [&](Wnd&) {
    RECT r;
    GetWindowRect(control, &r);
    SendMessageW(control, WM_CONTEXTMENU, (WPARAM)control,
                 MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    return true;
  });
}

// ---- readers ---------------------------------------------------------------------

BOOL plat_GetControlState(HWND window, PlatControlState* out) {
  auto w = wnd_Find(window);
  if (!w || !out) return FALSE;
  *out = PlatControlState{};
  out->id = w->id;
  out->cls = w->cls;
  out->text = w->text;
  out->style = w->style;
  out->enabled = !(w->style & WS_DISABLED);
  out->visible = IsWindowVisible(window);
  out->readOnly = is(*w, u"EDIT") && (w->style & ES_READONLY);
  out->focused = GetFocus() == window;
  out->checked = w->check;
  for (auto& i : w->items) out->lines.push_back({i.text, i.data});
  out->selection = w->cur;
  out->minPos = w->minPos;
  out->maxPos = w->maxPos;
  out->pos = w->pos;
  out->iconNumber = w->iconNumber;
  out->icon = w->icon;
  out->paints = w->paints;
  out->invalidated = w->invalidated;
  return TRUE;
}

BOOL plat_TipAt(HWND tooltip, HWND toolWindow, POINT point, std::u16string* text) {
  auto w = wnd_Find(tooltip);
  if (!w || !is(*w, u"tooltips_class32") || !w->active) return FALSE;
  for (auto& t : w->tools) {
    bool hit = (t.flags & TTF_IDISHWND) ? t.id == (UINT_PTR)wnd_Value(toolWindow)
                                        : t.owner == wnd_Value(toolWindow) && PtInRect(&t.rect, point);
    if (!hit) continue;
    std::u16string s = t.text;
    if (t.callback) {
      NMTTDISPINFOW di{};
      di.hdr = NMHDR{tooltip, t.id, TTN_GETDISPINFOW};
      di.lParam = t.lParam;
      SendMessageW(wnd_Handle(t.owner), WM_NOTIFY, (WPARAM)t.id, (LPARAM)&di);
      if (di.lpszText && !IS_INTRESOURCE(di.lpszText))
        s.assign(di.lpszText, wlen(di.lpszText));
      else
        s.assign(di.szText, std::find(di.szText, di.szText + 80, 0) - di.szText);
    }
    if (text) *text = s;
    return TRUE;
  }
  return FALSE;
}

std::vector<std::u16string> plat_TreeLines(HWND tree) {
  std::vector<std::u16string> out;
  auto w = wnd_Find(tree);
  if (w) treeLines(*w, w->roots, 0, out);
  return out;
}

std::string plat_DumpWindow(HWND window) {
  auto w = wnd_Find(window);
  if (!w) return {};
  // What the window shows with its text cut is found by drawing it.
  const std::vector<HWND> cut = picture_Clipped(window);
  std::ostringstream o;
  dumpOne(o, w, 0, cut);
  return o.str();
}

BOOL plat_Paint(HWND window) {
  auto w = wnd_Find(window);
  if (!w || !IsWindowVisible(window)) return FALSE;
  SendMessageW(window, WM_PAINT, 0, 0);
  w = wnd_Find(window);
  bool list = w && is(*w, u"LISTBOX") && (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
  bool combo = w && is(*w, u"COMBOBOX") && (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE));
  if ((list || combo) && w->parent) {
    HDC dc = GetDC(window);
    if (w->font) SelectObject(dc, w->font);
    int first = list ? w->top : 0, count = list ? controls_VisibleLines(*w) : 1;
    for (int i = first; i < first + count; ++i) {
      w = wnd_Find(window);
      if (!w) break;
      int item = list ? i : w->cur;
      if (item < 0 || item >= (int)w->items.size()) {
        if (list) break;
        continue;
      }
      UINT state = (item == w->cur ? ODS_SELECTED : 0) | ((w->style & WS_DISABLED) ? ODS_DISABLED : 0) |
                   (combo ? ODS_COMBOBOXEDIT : 0);
      int y = (i - first) * w->itemHeight;
      DRAWITEMSTRUCT di{(UINT)(list ? ODT_LISTBOX : ODT_COMBOBOX),
                        (UINT)w->id,
                        (UINT)item,
                        ODA_DRAWENTIRE,
                        state,
                        window,
                        dc,
                        RECT{0, y, w->rect.right - w->rect.left, y + w->itemHeight},
                        (ULONG_PTR)w->items[item].data};
      SendMessageW(wnd_Handle(w->parent), WM_DRAWITEM, (WPARAM)w->id, (LPARAM)&di);
    }
    ReleaseDC(window, dc);
  }
  wnd_Pump();
  return TRUE;
}
