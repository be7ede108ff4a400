// The built-in window classes: buttons, edits, statics, list and combo boxes,
// scroll bars, up-down controls, trackbars, tree views and tooltips. Each
// procedure answers its class's messages from the window record and tells
// its parent what changed.
#include <algorithm>
#include <cwctype>
#include <utility>

#include "plat/win.h"
#include "strutil.h"
#include "wnd.h"

using namespace plat;

namespace {

// Upper bound for the items of one list; adding beyond it answers LB_ERRSPACE or CB_ERRSPACE.
constexpr size_t kMaxItems = 32767;

// Orders texts without regard to case, one UTF-16 unit at a time. When one text is the start of
// the other, the shorter comes first: "ab" before "ABC".
int lowerCompare(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = (char16_t)std::towlower(a[i]), y = (char16_t)std::towlower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// An empty prefix matches any text, so a search for "" finds the first item it looks at.
bool startsWithNoCase(const std::u16string& s, const std::u16string& prefix) {
  return s.size() >= prefix.size() && lowerCompare(s.substr(0, prefix.size()), prefix) == 0;
}

std::u16string textArg(LPARAM l) {
  auto p = (LPCWSTR)l;
  return p ? std::u16string(p, wlen(p)) : std::u16string();
}

// ---- lists (list box and the list of a combo box) ---------------------------------

struct ListMsgs {
  // Tells listMessage() whether to use the CB_ or the LB_ message numbers, and whether the window
  // text must follow the selection.
  bool combo;
  int err, errSpace;
  DWORD sortStyle, hasStrings, ownerDraw;
};
constexpr ListMsgs kListBox{false,    LB_ERR,         LB_ERRSPACE,
                            LBS_SORT, LBS_HASSTRINGS, LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE};
constexpr ListMsgs kComboBox{true,     CB_ERR,         CB_ERRSPACE,
                             CBS_SORT, CBS_HASSTRINGS, CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE};

// An owner-drawn list without the has-strings style stores the caller's LPARAM instead of text.
// The other lists hold strings.
bool hasStrings(const Wnd& w, const ListMsgs& k) {
  return !(w.style & k.ownerDraw) || (w.style & k.hasStrings);
}

// Counts whole lines only: a height of 100 with 15 per item gives 6. It is at least 1, so
// scrolling still works in a tiny window.
int visibleLines(const Wnd& w) {
  return std::max(1, (int)(w.rect.bottom - w.rect.top) / std::max(1, w.itemHeight));
}

void scrollIntoView(Wnd& w) {
  if (w.cur < 0) return;
  int vis = visibleLines(w);
  if (w.cur < w.top) w.top = w.cur;
  if (w.cur >= w.top + vis) w.top = w.cur - vis + 1;
}

// Searches from the item after `start` and wraps round, so `start` itself is tried last. With 5
// items and start 2 the order is 3, 4, 0, 1, 2. A start out of range, such as -1, begins at item
// 0.
int findString(const Wnd& w, int start, const std::u16string& s, bool exact) {
  int n = (int)w.items.size();
  if (n == 0) return -1;
  int from = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (from + k) % n;
    const auto& t = w.items[i].text;
    if (exact ? lowerCompare(t, s) == 0 : startsWithNoCase(t, s)) return i;
  }
  return -1;
}

// Copies the selected item into the window text. Without a selection only a drop-down list loses
// its text; a combo box with an edit field keeps what was typed.
void setComboText(Wnd& w) {
  if (w.cur >= 0 && w.cur < (int)w.items.size())
    w.text = w.items[w.cur].text;
  else if ((w.style & 3) == CBS_DROPDOWNLIST)
    w.text.clear();
}

// Messages both kinds of list share, under either message number. Returns
// true when handled (with the answer in `r`).
bool listMessage(Wnd& w, const ListMsgs& k, UINT m, WPARAM wp, LPARAM lp, LRESULT& r) {
  auto& it = w.items;
  int n = (int)it.size();
  // The cast to int turns a WPARAM of -1 into a negative index, which is refused.
  auto valid = [&](WPARAM i) { return (int)i >= 0 && (int)i < n; };
  // Inserts at `at`, or lets the list choose the place when `at` is negative, and answers with the
  // final index.
  auto add = [&](int at, LPARAM l) -> LRESULT {
    if (it.size() >= kMaxItems) return k.errSpace;
    ListItem item;
    if (hasStrings(w, k))
      item.text = textArg(l);
    else
      item.data = l;
    if (at < 0) {
      at = n;
      // Only a negative `at` gets here, so an insert at a given index ignores the sort style.
      // Equal texts go after the existing ones: adding "pear" to "apple", "Pear" gives index 2.
      if ((w.style & k.sortStyle) && hasStrings(w, k)) {
        at = 0;
        while (at < n && lowerCompare(it[at].text, item.text) <= 0) ++at;
      }
    }
    it.insert(it.begin() + at, std::move(item));
    // Keeps the selection on the same item when the new one lands at or before it. With no
    // selection `cur` is -1, below any index, and stays so.
    if (w.cur >= at) ++w.cur;
    return at;
  };
  // Picks the message numbers for this kind of list, so that the branches below serve both.
  const UINT kAdd = k.combo ? CB_ADDSTRING : LB_ADDSTRING,
             kInsert = k.combo ? CB_INSERTSTRING : LB_INSERTSTRING,
             kDelete = k.combo ? CB_DELETESTRING : LB_DELETESTRING,
             kReset = k.combo ? CB_RESETCONTENT : LB_RESETCONTENT,
             kSetCur = k.combo ? CB_SETCURSEL : LB_SETCURSEL, kGetCur = k.combo ? CB_GETCURSEL : LB_GETCURSEL,
             kGetText = k.combo ? CB_GETLBTEXT : LB_GETTEXT,
             kGetLen = k.combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
             kCount = k.combo ? CB_GETCOUNT : LB_GETCOUNT,
             kSelect = k.combo ? CB_SELECTSTRING : LB_SELECTSTRING,
             kFind = k.combo ? CB_FINDSTRING : LB_FINDSTRING,
             kFindExact = k.combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT,
             kGetData = k.combo ? CB_GETITEMDATA : LB_GETITEMDATA,
             kSetData = k.combo ? CB_SETITEMDATA : LB_SETITEMDATA,
             kGetTop = k.combo ? CB_GETTOPINDEX : LB_GETTOPINDEX,
             kSetTop = k.combo ? CB_SETTOPINDEX : LB_SETTOPINDEX,
             kSetHeight = k.combo ? CB_SETITEMHEIGHT : LB_SETITEMHEIGHT,
             kGetHeight = k.combo ? CB_GETITEMHEIGHT : LB_GETITEMHEIGHT;
  if (m == kAdd) {
    r = add(-1, lp);
  } else if (m == kInsert) {
    // Index -1 appends. It passes n and not -1, because -1 would make add() sort the item in. An
    // index equal to n is also valid and appends.
    r = (int)wp == -1 ? add(n, lp) : ((int)wp >= 0 && (int)wp <= n ? add((int)wp, lp) : k.err);
  } else if (m == kDelete) {
    if (!valid(wp)) return r = k.err, true;
    it.erase(it.begin() + (int)wp);
    // Deleting the selected item leaves no selection; deleting one above it moves the index down,
    // so selection 4 becomes 3 and still names the same item.
    if (w.cur == (int)wp)
      w.cur = -1;
    else if (w.cur > (int)wp)
      --w.cur;
    // The top index must stay inside the shortened list. For an empty list the upper bound is held
    // at 0.
    w.top = std::clamp(w.top, 0, std::max(0, (int)it.size() - 1));
    r = (LRESULT)it.size();
  } else if (m == kReset) {
    it.clear();
    w.cur = -1;
    w.top = 0;
    // An editable combo box keeps its typed text when the list is emptied.
    if (k.combo && (w.style & 3) == CBS_DROPDOWNLIST) w.text.clear();
    r = k.combo ? CB_OKAY : TRUE;
  } else if (m == kSetCur) {
    // An invalid index, -1 included, removes the selection. The answer is then the error value,
    // even when the caller meant to clear it.
    w.cur = valid(wp) ? (int)wp : -1;
    scrollIntoView(w);
    if (k.combo) setComboText(w);
    r = w.cur < 0 ? k.err : w.cur;
  } else if (m == kGetCur) {
    r = w.cur < 0 ? k.err : w.cur;
  } else if (m == kGetText) {
    // The message carries no buffer size. The caller must provide room for the length from the
    // get-length message plus a terminator.
    if (!valid(wp) || !lp) return r = k.err, true;
    if (hasStrings(w, k)) {
      const auto& t = it[wp].text;
      std::copy(t.begin(), t.end(), (LPWSTR)lp);
      ((LPWSTR)lp)[t.size()] = 0;
      r = (LRESULT)t.size();
    } else {
      *(LPARAM*)lp = it[wp].data;
      r = sizeof(LPARAM);
    }
  } else if (m == kGetLen) {
    r = valid(wp) ? (hasStrings(w, k) ? (LRESULT)it[wp].text.size() : (LRESULT)sizeof(LPARAM)) : k.err;
  } else if (m == kCount) {
    r = n;
  } else if (m == kSelect) {
    // Matches by prefix. When nothing matches, the old selection stays.
    int i = findString(w, (int)wp, textArg(lp), false);
    if (i >= 0) {
      w.cur = i;
      scrollIntoView(w);
      if (k.combo) setComboText(w);
    }
    r = i < 0 ? k.err : i;
  } else if (m == kFind || m == kFindExact) {
    int i = findString(w, (int)wp, textArg(lp), m == kFindExact);
    r = i < 0 ? k.err : i;
  } else if (m == kGetData) {
    // An item whose data is -1 cannot be told from an error by the answer alone.
    r = valid(wp) ? it[wp].data : k.err;
  } else if (m == kSetData) {
    // For a list box, index -1 sets the data of all items at once; a combo box treats it as
    // invalid.
    if ((int)wp == -1 && !k.combo) {
      for (auto& i : it) i.data = lp;
      r = TRUE;
    } else {
      r = valid(wp) ? (it[wp].data = lp, TRUE) : k.err;
    }
  } else if (m == kGetTop) {
    r = w.top;
  } else if (m == kSetTop) {
    r = valid(wp) ? (w.top = (int)wp, 0) : k.err;
  } else if (m == kSetHeight) {
    // One height serves the whole list, whatever index is in `wp`. Heights outside 1 to 255 are
    // refused, which keeps it above zero.
    if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return r = k.err, true;
    w.itemHeight = LOWORD(lp);
    r = 0;
  } else if (m == kGetHeight) {
    r = w.itemHeight;
  } else {
    // Not a shared message: the class procedure goes on to its own switch.
    return false;
  }
  return true;
}

// Asks the parent for item heights through WM_MEASUREITEM. The offered height is 15, which stands
// if the parent leaves the structure alone.
void measureItems(HWND h, const Wnd& w, UINT type, std::initializer_list<UINT> ids) {
  for (UINT id : ids) {
    MEASUREITEMSTRUCT mi{type, (UINT)w.id, id, 0, 15, 0};
    SendMessageW(wnd_Handle(w.parent), WM_MEASUREITEM, (WPARAM)w.id, (LPARAM)&mi);
    // The window is looked up again because the parent's handler may have destroyed it. The answer
    // for item -1, the combo box's own field, is not stored as the list height.
    if (auto p = wnd_Find(h); p && id != (UINT)-1) p->itemHeight = (int)std::max<UINT>(1, mi.itemHeight);
  }
}

// ---- class procedures --------------------------------------------------------------

bool isCheckType(DWORD style) {
  // The button types are numbers within the mask, not separate bits, so they must be compared
  // whole.
  DWORD t = style & BS_TYPEMASK;
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON || t == BS_3STATE ||
         t == BS_AUTO3STATE || t == BS_AUTORADIOBUTTON;
}

LRESULT CALLBACK buttonProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  switch (m) {
    case BM_GETCHECK:
      return isCheckType(w->style) ? w->check : 0;
    case BM_SETCHECK:
      // Buttons that cannot be checked ignore the value, and BM_GETCHECK answers 0 for them.
      if (isCheckType(w->style)) w->check = (int)wp & 3;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case BM_GETSTATE:
      return w->check | (GetFocus() == h ? BST_FOCUS : 0);
    case BM_SETSTATE:
      return 0;
    case BM_SETSTYLE:
      // Replaces only the low word, which holds the button styles; the general window styles in
      // the high word survive.
      w->style = (w->style & ~0xFFFFu) | LOWORD(wp);
      return 0;
    case BM_SETIMAGE:
      // Hands back the previous image, so the caller can release it.
      return (LRESULT)std::exchange(w->image, (HANDLE)lp);
    case BM_GETIMAGE:
      return (LRESULT)w->image;
    case BM_CLICK:
      plat_Click(h);
      return 0;
    case WM_SETFOCUS:
      // Focus changes are reported only to parents that asked for them with BS_NOTIFY.
      if (w->style & BS_NOTIFY) wnd_NotifyParent(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (w->style & BS_NOTIFY) wnd_NotifyParent(h, BN_KILLFOCUS);
      return 0;
    // Dialog navigation uses these codes to find the default button and to move within radio
    // groups. A group box answers as a static because it takes no input.
    case WM_GETDLGCODE: {
      DWORD t = w->style & BS_TYPEMASK;
      if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) return DLGC_RADIOBUTTON | DLGC_BUTTON;
      if (t == BS_DEFPUSHBUTTON) return DLGC_DEFPUSHBUTTON | DLGC_BUTTON;
      if (t == BS_GROUPBOX) return DLGC_STATIC;
      return t == BS_PUSHBUTTON ? DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON : DLGC_BUTTON;
    }
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

// The update notice goes out before the change notice, the order in which Windows edits report
// typing.
void editChanged(HWND h, bool combo) {
  wnd_NotifyParent(h, combo ? CBN_EDITUPDATE : EN_UPDATE);
  wnd_NotifyParent(h, combo ? CBN_EDITCHANGE : EN_CHANGE);
}

// Replaces the selection of an edit (or an editable combo box) with `s`, cut
// to the limit. Returns false when nothing fits.
bool replaceSelection(Wnd& w, const std::u16string& s, bool keepUndo) {
  // The selection is ordered and cut to the text, since the stored ends may lie beyond a text that
  // has since become shorter.
  size_t a = std::min<size_t>(std::min(w.selStart, w.selEnd), w.text.size());
  size_t b = std::min<size_t>(std::max(w.selStart, w.selEnd), w.text.size());
  // Room is the limit less the text that stays. For "hello" with 1 to 3 selected and limit 6,
  // three characters stay and three fit: inserting "abcd" gives "habclo" with the caret at 4, and
  // the answer is false because "d" was cut.
  size_t room = w.limit > w.text.size() - (b - a) ? w.limit - (w.text.size() - (b - a)) : 0;
  std::u16string ins = s.substr(0, room);
  // With nothing selected and no room, it leaves before the undo text or the modified flag
  // changes. With a selection it goes on, so the selected text is still removed.
  if (ins.size() < s.size() && ins.empty() && a == b) return false;
  // Undo is one level deep: a snapshot of the whole text before this change.
  if (keepUndo) w.undo = w.text, w.canUndo = true;
  w.text.replace(a, b - a, ins);
  w.selStart = w.selEnd = (DWORD)(a + ins.size());
  w.modified = true;
  return ins.size() == s.size();
}

LRESULT CALLBACK editProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  switch (m) {
    case WM_CREATE:
      if (w->style & ES_PASSWORD) w->passwordChar = u'*';
      return 0;
    case WM_SETTEXT:
      // Text set by the program is not cut to the limit and starts a fresh state: caret at 0,
      // nothing to undo, not modified.
      w->text = textArg(lp);
      w->selStart = w->selEnd = 0;
      w->canUndo = false;
      w->modified = false;
      // As on Windows, a multiline edit sends no change notices for WM_SETTEXT.
      if (!(w->style & ES_MULTILINE)) editChanged(h, false);
      return TRUE;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than the new limit is not cut.
      w->limit = wp ? (size_t)wp : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return (LRESULT)w->limit;
    case EM_SETSEL: {
      // Passing through int restores the sign, so -1 is recognised even when it arrives as
      // 0xFFFFFFFF in a 64-bit parameter.
      long a = (long)(int)wp, b = (long)(int)lp, n = (long)w->text.size();
      // A start of -1 drops the selection and leaves the caret at its end.
      if (a == -1) {
        w->selStart = w->selEnd = (DWORD)std::min<long>(w->selEnd, n);
        return 0;
      }
      // A negative end means the end of the text, so (0, -1) selects everything. Reversed ends are
      // put in order: (4, 2) in a text of 5 selects 2 to 4.
      if (b < 0 || b > n) b = n;
      a = std::clamp(a, 0L, n);
      w->selStart = (DWORD)std::min(a, b);
      w->selEnd = (DWORD)std::max(a, b);
      return 0;
    }
    case EM_GETSEL:
      if (wp) *(DWORD*)wp = w->selStart;
      if (lp) *(DWORD*)lp = w->selEnd;
      // The packed answer has only 16 bits for each end and stops at 0xFFFF; the pointers receive
      // the full values.
      return MAKELONG(std::min<DWORD>(w->selStart, 0xFFFF), std::min<DWORD>(w->selEnd, 0xFFFF));
    case EM_REPLACESEL:
      // `wp` says whether the change can be undone. The notices are sent even if the limit kept
      // the text from changing.
      replaceSelection(*w, textArg(lp), wp != 0);
      editChanged(h, false);
      return 0;
    case EM_SETREADONLY:
      if (wp)
        w->style |= ES_READONLY;
      else
        w->style &= ~ES_READONLY;
      return TRUE;
    case EM_CANUNDO:
      return w->canUndo;
    case EM_UNDO:
      if (!w->canUndo) return FALSE;
      // Swapping keeps the text just replaced, so a second EM_UNDO brings it back.
      std::swap(w->text, w->undo);
      w->selStart = w->selEnd = (DWORD)w->text.size();
      editChanged(h, false);
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      w->canUndo = false, w->undo.clear();
      return 0;
    case EM_GETMODIFY:
      return w->modified;
    case EM_SETMODIFY:
      w->modified = wp != 0;
      return 0;
    case EM_SETPASSWORDCHAR:
      // The style bit follows the character, so that both agree on whether the edit hides its
      // text.
      w->passwordChar = (WCHAR)wp;
      if (wp)
        w->style |= ES_PASSWORD;
      else
        w->style &= ~ES_PASSWORD;
      return 0;
    case EM_GETPASSWORDCHAR:
      return w->passwordChar;
    case EM_GETLINECOUNT:
      // Counts line feeds only; lines made by wrapping are not included. Empty text has one line.
      return 1 + std::count(w->text.begin(), w->text.end(), u'\n');
    case WM_SETFOCUS:
      wnd_NotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      wnd_NotifyParent(h, EN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

// Reads "#101" or "101" as 101. Empty text, a non-digit or more than five digits gives 0, and the
// length limit also keeps the sum from overflowing.
int iconNumberOf(const std::u16string& text) {
  std::u16string s = !text.empty() && text[0] == u'#' ? text.substr(1) : text;
  if (s.empty() || s.size() > 5) return 0;
  int v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + (c - u'0');
  }
  return v;
}

LRESULT CALLBACK staticProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  switch (m) {
    case WM_CREATE:
      // An icon static is created with the icon's number as its text. The number is kept and the
      // text cleared, so that it is not taken for a caption.
      if ((w->style & SS_TYPEMASK) == SS_ICON) {
        w->iconNumber = iconNumberOf(w->text);
        w->text.clear();
      }
      return 0;
    case STM_SETICON: {
      HICON old = std::exchange(w->icon, (HICON)wp);
      InvalidateRect(h, nullptr, TRUE);
      return (LRESULT)old;
    }
    case STM_GETICON:
      return (LRESULT)w->icon;
    case STM_SETIMAGE: {
      HANDLE old = std::exchange(w->image, (HANDLE)lp);
      // An icon set as an image is stored in both fields, so STM_GETICON finds it too.
      if (wp == IMAGE_ICON) w->icon = (HICON)lp;
      InvalidateRect(h, nullptr, TRUE);
      return (LRESULT)old;
    }
    case STM_GETIMAGE:
      return (LRESULT)w->image;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

LRESULT CALLBACK listBoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  LRESULT r = 0;
  // The shared list messages are tried first; the switch sees only what listMessage() does not
  // know.
  if (listMessage(*w, kListBox, m, wp, lp, r)) return r;
  switch (m) {
    case WM_CREATE:
      // Only owner-drawn lists ask the parent. Item 0 is measured once, and its height serves for
      // all items, even in the variable style.
      if (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) measureItems(h, *w, ODT_LISTBOX, {0});
      return 0;
    case LB_GETSEL:
      // The list keeps a single selection, so an item is selected exactly when it is the current
      // one.
      return (int)wp >= 0 && (int)wp < (int)w->items.size() ? (int)wp == w->cur : LB_ERR;
    case LB_SETTABSTOPS: {
      // The new stops replace the old ones. A null array just clears them, and at most 256 are
      // read.
      w->tabStops.clear();
      auto* stops = (const int*)lp;
      for (WPARAM i = 0; stops && i < wp && i < 256; ++i) w->tabStops.push_back(stops[i]);
      return TRUE;
    }
    case LB_GETITEMRECT: {
      if ((int)wp < 0 || (int)wp >= (int)w->items.size() || !lp) return LB_ERR;
      // Positions are relative to the top line: with height 15 and top 2, item 4 spans 30 to 45.
      // Items above the top get negative positions.
      int y = ((int)wp - w->top) * w->itemHeight;
      *(RECT*)lp = RECT{0, y, w->rect.right - w->rect.left, y + w->itemHeight};
      return 1;
    }
    case LB_SETCARETINDEX:
      w->caret = (int)wp;
      return 0;
    case LB_GETCARETINDEX:
      // A selection takes precedence over the stored caret index.
      return w->cur >= 0 ? w->cur : w->caret;
    case WM_SETFOCUS:
      if (w->style & LBS_NOTIFY) wnd_NotifyParent(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (w->style & LBS_NOTIFY) wnd_NotifyParent(h, LBN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

LRESULT CALLBACK comboBoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  LRESULT r = 0;
  if (listMessage(*w, kComboBox, m, wp, lp, r)) return r;
  switch (m) {
    case WM_CREATE:
      w->text.clear();
      // Asks for item -1 first, the field that shows the selection, then for item 0, whose height
      // becomes the list's.
      if (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))
        measureItems(h, *w, ODT_COMBOBOX, {(UINT)-1, 0});
      return 0;
    case WM_SETTEXT:
      // A drop-down list cannot show free text, so setting it means selecting the item with
      // exactly that text, ignoring case. If none matches, nothing changes and the answer is
      // CB_ERR.
      if ((w->style & 3) == CBS_DROPDOWNLIST) {
        int i = findString(*w, -1, textArg(lp), true);
        if (i < 0) return CB_ERR;
        w->cur = i;
        setComboText(*w);
        return TRUE;
      }
      // Editable kinds take any text, and the selected index stays as it was.
      w->text = textArg(lp);
      return TRUE;
    case CB_LIMITTEXT:
      w->limit = wp ? (size_t)wp : 0x7FFFFFFE;
      return TRUE;
    case CB_GETEDITSEL:
      if (wp) *(DWORD*)wp = w->selStart;
      if (lp) *(DWORD*)lp = w->selEnd;
      return MAKELONG(std::min<DWORD>(w->selStart, 0xFFFF), std::min<DWORD>(w->selEnd, 0xFFFF));
    case CB_SETEDITSEL: {
      if ((w->style & 3) == CBS_DROPDOWNLIST) return CB_ERR;
      long n = (long)w->text.size();
      // The ends are signed 16-bit halves, so 0xFFFF reads as -1: as a start it clears the
      // selection, as an end it means the end of the text.
      long a = (short)LOWORD(lp), b = (short)HIWORD(lp);
      if (a < 0) {
        w->selStart = w->selEnd = 0;
        return TRUE;
      }
      if (b < 0 || b > n) b = n;
      // Negative starts have already returned, so only the upper bound is left to apply.
      a = std::min(a, n);
      w->selStart = (DWORD)std::min(a, b);
      w->selEnd = (DWORD)std::max(a, b);
      return TRUE;
    }
    case CB_SHOWDROPDOWN:
      // A simple combo box has no list to open or close. Asking for the state already in force
      // sends no notice.
      if ((w->style & 3) == CBS_SIMPLE || (bool)wp == w->dropped) return TRUE;
      if (wp) {
        // The parent is told before the list counts as open, which lets it fill the list first.
        // Its handler may destroy the window, hence the second lookup.
        wnd_NotifyParent(h, CBN_DROPDOWN);
        if (auto c = wnd_Find(h)) c->dropped = true;
      } else {
        // On closing, the state changes first, so a handler of CBN_CLOSEUP that asks sees the list
        // closed.
        w->dropped = false;
        wnd_NotifyParent(h, CBN_CLOSEUP);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return w->dropped;
    case WM_SETFOCUS:
      wnd_NotifyParent(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      wnd_NotifyParent(h, CBN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

LRESULT CALLBACK scrollBarProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  switch (m) {
    case WM_CREATE:
      // With an empty range, each position is held at 0 until a range is set.
      w->minPos = w->maxPos = w->pos = 0;
      return 0;
    case SBM_SETPOS: {
      int old = w->pos;
      // Either end of the range may be the larger. std::clamp needs ordered bounds, so they are
      // sorted here.
      w->pos = std::clamp((int)wp, std::min(w->minPos, w->maxPos), std::max(w->minPos, w->maxPos));
      return old;
    }
    case SBM_GETPOS:
      return w->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = w->pos;
      w->minPos = (int)wp;
      w->maxPos = (int)lp;
      // A position outside the new range moves to its nearest end; the answer is the position
      // before that.
      w->pos = std::clamp(w->pos, std::min(w->minPos, w->maxPos), std::max(w->minPos, w->maxPos));
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *(int*)wp = w->minPos;
      if (lp) *(int*)lp = w->maxPos;
      return 0;
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

// Writes a number with an optional comma before each full group of three digits: -1234567 becomes
// "-1,234,567".
std::u16string grouped(int v, bool thousands) {
  // Negating as long long keeps the smallest int from overflowing. The sign is added at the end so
  // it does not disturb the grouping.
  std::string digits = std::to_string(v < 0 ? -(long long)v : v);
  std::u16string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (thousands && i && (digits.size() - i) % 3 == 0) out += u',';
    out += (char16_t)digits[i];
  }
  if (v < 0) out.insert(out.begin(), u'-');
  return out;
}

// Shared by the position messages and controls_UpDownSetPos(). It clamps to the range in either
// direction and, with UDS_SETBUDDYINT, writes the number into the buddy window.
void upDownSetPos(Wnd& w, int pos) {
  w.pos = std::clamp(pos, std::min(w.minPos, w.maxPos), std::max(w.minPos, w.maxPos));
  if ((w.style & UDS_SETBUDDYINT) && w.buddy) {
    std::u16string t = grouped(w.pos, !(w.style & UDS_NOTHOUSANDS));
    SetWindowTextW(wnd_Handle(w.buddy), t.c_str());
  }
}

LRESULT CALLBACK upDownProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  switch (m) {
    case WM_CREATE:
      // The control's default range runs from 100 down to 0.
      w->minPos = 100;
      w->maxPos = 0;
      w->pos = 0;
      if ((w->style & UDS_AUTOBUDDY) && w->parent) {
        auto sib = wnd_Children(w->parent);
        // The automatic buddy is the sibling just before this control in the parent's order. The
        // loop starts at 1 because the first child has none before it.
        for (size_t i = 1; i < sib.size(); ++i)
          if (sib[i]->handle == w->handle) w->buddy = sib[i - 1]->handle;
      }
      return 0;
    case UDM_SETRANGE:
      // The low word is the upper end and the high word the lower, both signed. The stored
      // position is not clamped until it is next set.
      w->maxPos = (short)LOWORD(lp), w->minPos = (short)HIWORD(lp);
      return 0;
    case UDM_GETRANGE:
      // Keeps only 16 bits of each end; UDM_GETRANGE32 gives them in full.
      return MAKELONG((WORD)w->maxPos, (WORD)w->minPos);
    case UDM_SETRANGE32:
      // Here the minimum comes first, in `wp`, unlike in the packed UDM_SETRANGE.
      w->minPos = (int)wp, w->maxPos = (int)lp;
      return 0;
    case UDM_GETRANGE32:
      if (wp) *(int*)wp = w->minPos;
      if (lp) *(int*)lp = w->maxPos;
      return 0;
    case UDM_SETPOS: {
      int old = w->pos;
      upDownSetPos(*w, (short)LOWORD(lp));
      return old;
    }
    case UDM_SETPOS32: {
      int old = w->pos;
      upDownSetPos(*w, (int)lp);
      return old;
    }
    case UDM_GETPOS:
      // The high word is 0, which tells the caller that the position is valid.
      return MAKELONG((WORD)w->pos, 0);
    case UDM_GETPOS32:
      if (lp) *(BOOL*)lp = FALSE;
      return w->pos;
    case UDM_SETBUDDY:
      // The record stores a handle value and not an HWND, so it is converted both ways. The new
      // buddy's text is not written until the position is next set.
      return (LRESULT)wnd_Handle(std::exchange(w->buddy, wnd_Value((HWND)wp)));
    case UDM_GETBUDDY:
      return (LRESULT)wnd_Handle(w->buddy);
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

LRESULT CALLBACK trackbarProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  // The upper bound is never below minPos, so std::clamp stays valid while a range is set one end
  // at a time: minimum 200 with maximum still 100 puts the position at 200.
  auto clampPos = [&] { w->pos = std::clamp(w->pos, w->minPos, std::max(w->minPos, w->maxPos)); };
  switch (m) {
    case WM_CREATE:
      w->minPos = 0, w->maxPos = 100, w->pos = 0, w->pageSize = 20, w->lineSize = 1;
      return 0;
    case TBM_GETPOS:
      return w->pos;
    case TBM_SETPOS:
      w->pos = (int)lp, clampPos();
      return 0;
    case TBM_SETRANGE:
      // The low word is the minimum here, the reverse of the up-down control.
      w->minPos = (short)LOWORD(lp), w->maxPos = (short)HIWORD(lp), clampPos();
      return 0;
    case TBM_SETRANGEMIN:
      w->minPos = (int)lp, clampPos();
      return 0;
    case TBM_SETRANGEMAX:
      w->maxPos = (int)lp, clampPos();
      return 0;
    case TBM_GETRANGEMIN:
      return w->minPos;
    case TBM_GETRANGEMAX:
      return w->maxPos;
    case TBM_SETPAGESIZE:
      return std::exchange(w->pageSize, (int)lp);
    case TBM_GETPAGESIZE:
      return w->pageSize;
    case TBM_SETLINESIZE:
      return std::exchange(w->lineSize, (int)lp);
    case TBM_GETLINESIZE:
      return w->lineSize;
    case TBM_SETTICFREQ:
      w->ticFreq = (int)wp;
      return 0;
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

// Removes a node and everything below it, detaches it from its parent or from the roots, and
// clears the selection if a removed node held it. An unknown id does nothing.
void deleteNode(Wnd& w, uint32_t id) {
  auto it = w.nodes.find(id);
  if (it == w.nodes.end()) return;
  // Loops over a copy because each recursive call erases its id from this same list of children.
  for (uint32_t c : std::vector<uint32_t>(it->second.children)) deleteNode(w, c);
  uint32_t parent = it->second.parent;
  auto& list = parent ? w.nodes[parent].children : w.roots;
  list.erase(std::remove(list.begin(), list.end(), id), list.end());
  if (w.selected == id) w.selected = 0;
  w.nodes.erase(id);
}

LRESULT CALLBACK treeProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  // An item handle is simply the node's id. Looking it up each time makes a handle to a deleted
  // node give null instead of a dangling pointer.
  auto node = [&](LPARAM item) -> TreeNode* {
    auto it = w->nodes.find((uint32_t)(ULONG_PTR)item);
    return it == w->nodes.end() ? nullptr : &it->second;
  };
  switch (m) {
    case TVM_INSERTITEMW: {
      auto* ins = (const TVINSERTSTRUCTW*)lp;
      if (!ins) return 0;
      uint32_t parent = 0;
      // Both null and TVI_ROOT mean the top level. An unknown parent inserts nothing and answers
      // 0.
      if (ins->hParent && ins->hParent != TVI_ROOT) {
        if (!node((LPARAM)ins->hParent)) return 0;
        parent = (uint32_t)(ULONG_PTR)ins->hParent;
      }
      TreeNode n;
      n.parent = parent;
      // The text-callback marker is not a readable pointer, so such a node is stored with empty
      // text.
      if ((ins->item.mask & TVIF_TEXT) && ins->item.pszText && ins->item.pszText != LPSTR_TEXTCALLBACKW)
        n.text = textArg((LPARAM)ins->item.pszText);
      if (ins->item.mask & TVIF_PARAM) n.data = ins->item.lParam;
      // Only state bits named in stateMask are taken; the others start at 0.
      if (ins->item.mask & TVIF_STATE) n.state = ins->item.state & ins->item.stateMask;
      // Ids count upwards and the counter is not set back by deletion, so an old handle does not
      // come to mean a new node. 0 stands for "no node" throughout.
      uint32_t id = w->nextNode++;
      auto& list = parent ? w->nodes[parent].children : w->roots;
      auto at = list.end();
      if (ins->hInsertAfter == TVI_FIRST) {
        at = list.begin();
      } else if (ins->hInsertAfter == TVI_SORT) {
        // Goes before the first sibling that sorts after it, and so after equal texts. This gives
        // a sorted list only if the siblings are already in order.
        at = std::find_if(list.begin(), list.end(),
                          [&](uint32_t o) { return lowerCompare(w->nodes[o].text, n.text) > 0; });
      } else if (ins->hInsertAfter && ins->hInsertAfter != TVI_LAST) {
        // An insert-after item that is not among these siblings leaves the new node at the end.
        auto f = std::find(list.begin(), list.end(), (uint32_t)(ULONG_PTR)ins->hInsertAfter);
        if (f != list.end()) at = f + 1;
      }
      list.insert(at, id);
      w->nodes[id] = std::move(n);
      InvalidateRect(h, nullptr, TRUE);
      return (LRESULT)id;
    }
    case TVM_DELETEITEM:
      // Null or TVI_ROOT empties the whole tree.
      if (!lp || (HTREEITEM)lp == TVI_ROOT) {
        w->nodes.clear();
        w->roots.clear();
        w->selected = 0;
        return TRUE;
      }
      if (!node(lp)) return FALSE;
      deleteNode(*w, (uint32_t)lp);
      return TRUE;
    case TVM_EXPAND: {
      TreeNode* n = node(lp);
      if (!n) return FALSE;
      UINT code = (UINT)wp & 3;
      bool expanded = n->state & TVIS_EXPANDED;
      // Any code other than expand or collapse toggles. The bit is set even on a node without
      // children, and the parent is not told.
      bool want = code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !expanded;
      n->state = want ? (n->state | TVIS_EXPANDED) : (n->state & ~TVIS_EXPANDED);
      return TRUE;
    }
    case TVM_GETCOUNT:
      // Counts the nodes at all levels, including those under collapsed parents.
      return (LRESULT)w->nodes.size();
    case TVM_GETNEXTITEM: {
      uint32_t id = (uint32_t)lp;
      TreeNode* n = node(lp);
      // Call only with an existing id: indexing the map with an unknown one would add an empty
      // node.
      auto siblings = [&](uint32_t of) -> std::vector<uint32_t>& {
        return w->nodes[of].parent ? w->nodes[w->nodes[of].parent].children : w->roots;
      };
      switch (wp) {
        case TVGN_ROOT:
          return w->roots.empty() ? 0 : (LRESULT)w->roots.front();
        case TVGN_CARET:
          return (LRESULT)w->selected;
        case TVGN_CHILD:
          if (!lp || (HTREEITEM)lp == TVI_ROOT) return w->roots.empty() ? 0 : (LRESULT)w->roots.front();
          return n && !n->children.empty() ? (LRESULT)n->children.front() : 0;
        case TVGN_PARENT:
          return n ? (LRESULT)n->parent : 0;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
          if (!n) return 0;
          auto& s = siblings(id);
          auto f = std::find(s.begin(), s.end(), id);
          // The first and last siblings have no neighbour on that side and answer 0.
          if (wp == TVGN_NEXT) return f + 1 < s.end() ? (LRESULT) * (f + 1) : 0;
          return f > s.begin() ? (LRESULT) * (f - 1) : 0;
        }
        default:
          return 0;
      }
    }
    case TVM_SELECTITEM:
      // A null item is allowed and clears the selection; an unknown one changes nothing.
      if (lp && !node(lp)) return FALSE;
      w->selected = (uint32_t)lp;
      return TRUE;
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
      auto* item = (TVITEMW*)lp;
      TreeNode* n = item ? node((LPARAM)item->hItem) : nullptr;
      if (!n) return FALSE;
      if (m == TVM_SETITEMW) {
        if ((item->mask & TVIF_TEXT) && item->pszText && item->pszText != LPSTR_TEXTCALLBACKW)
          n->text = textArg((LPARAM)item->pszText);
        if (item->mask & TVIF_PARAM) n->data = item->lParam;
        // Bits outside the mask keep their old value: state 0x22 set to 0x40 under mask 0x60
        // becomes 0x42.
        if (item->mask & TVIF_STATE)
          n->state = (n->state & ~item->stateMask) | (item->state & item->stateMask);
        return TRUE;
      }
      if (item->mask & TVIF_TEXT) wnd_CopyText(n->text, item->pszText, item->cchTextMax);
      if (item->mask & TVIF_PARAM) item->lParam = n->data;
      if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
      // Worked out from the actual children and not stored, so TVM_SETITEMW ignores this field.
      if (item->mask & TVIF_CHILDREN) item->cChildren = !n->children.empty();
      return TRUE;
    }
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

// Accepts the current and the older, shorter structure. Tool messages must pass this test before
// find() reads the structure.
bool toolSizeOk(const TOOLINFOW* t) {
  return t && (t->cbSize == PLAT_TOOLINFOW_SIZE || t->cbSize == PLAT_TOOLINFOW_V1_SIZE);
}

// Stores the text in one of three forms: a callback marker sets only the flag, a resource id is
// loaded from the module, and a pointer is copied. Replaces whatever text the tool had.
void takeToolText(Tool& tool, const TOOLINFOW* t) {
  tool.callback = t->lpszText == LPSTR_TEXTCALLBACKW;
  tool.text.clear();
  // Null must be caught first, because it would also pass as a resource id below.
  if (tool.callback || !t->lpszText) return;
  if (IS_INTRESOURCE(t->lpszText)) {
    WCHAR buf[512];
    int n = LoadStringW(t->hinst, (UINT)(ULONG_PTR)t->lpszText, buf, 512);
    tool.text.assign(buf, n > 0 ? n : 0);
  } else {
    tool.text = textArg((LPARAM)t->lpszText);
  }
}

LRESULT CALLBACK tooltipProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = wnd_Find(h);
  if (!w) return 0;
  // A tool is known by its owner window together with its id, so the same id may be used under
  // different owners.
  auto find = [&](const TOOLINFOW* t) -> Tool* {
    for (auto& tool : w->tools)
      if (tool.owner == wnd_Value(t->hwnd) && tool.id == t->uId) return &tool;
    return nullptr;
  };
  const auto* t = (const TOOLINFOW*)lp;
  switch (m) {
    case TTM_ADDTOOLW: {
      // The size test comes first because find() reads through the pointer. A second tool with the
      // same owner and id is refused.
      if (!toolSizeOk(t) || find(t)) return FALSE;
      Tool tool;
      tool.flags = t->uFlags;
      tool.owner = wnd_Value(t->hwnd);
      tool.id = t->uId;
      tool.rect = t->rect;
      tool.instance = t->hinst;
      // The older structure ends before lParam, so the field is read only from the longer one.
      if (t->cbSize >= PLAT_TOOLINFOW_SIZE) tool.lParam = t->lParam;
      takeToolText(tool, t);
      w->tools.push_back(std::move(tool));
      return TRUE;
    }
    case TTM_DELTOOLW:
      if (toolSizeOk(t))
        w->tools.erase(
            std::remove_if(w->tools.begin(), w->tools.end(),
                           [&](const Tool& x) { return x.owner == wnd_Value(t->hwnd) && x.id == t->uId; }),
            w->tools.end());
      return 0;
    case TTM_NEWTOOLRECTW:
      // Unknown tools are ignored without an error.
      if (toolSizeOk(t))
        if (Tool* tool = find(t)) tool->rect = t->rect;
      return 0;
    case TTM_UPDATETIPTEXTW:
      if (toolSizeOk(t))
        if (Tool* tool = find(t)) {
          tool->instance = t->hinst;
          takeToolText(*tool, t);
        }
      return 0;
    case TTM_GETTOOLINFOW: {
      auto* out = (TOOLINFOW*)lp;
      Tool* tool = toolSizeOk(out) ? find(out) : nullptr;
      if (!tool) return FALSE;
      out->uFlags = tool->flags;
      out->rect = tool->rect;
      out->hinst = tool->instance;
      // Here lpszText is the caller's output buffer. The structure has no length for it, so the
      // copy is limited to 80 characters and the caller must have that much room.
      if (out->lpszText && out->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(out->lpszText))
        wnd_CopyText(tool->text, out->lpszText, 80);
      return TRUE;
    }
    case TTM_GETTOOLCOUNT:
      return (LRESULT)w->tools.size();
    case TTM_SETMAXTIPWIDTH:
      return std::exchange(w->maxTipWidth, (int)lp);
    case TTM_GETMAXTIPWIDTH:
      return w->maxTipWidth;
    case TTM_ACTIVATE:
      w->active = wp != 0;
      return 0;
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

struct ClassRow {
  const char16_t* name;
  WNDPROC proc;
};
// Links each class name to its procedure, the dialog class "#32770" included. wnd_ClassProc()
// searches it in order.
const ClassRow kClasses[] = {
    {u"BUTTON", buttonProc},          {u"EDIT", editProc},
    {u"STATIC", staticProc},          {u"LISTBOX", listBoxProc},
    {u"COMBOBOX", comboBoxProc},      {u"SCROLLBAR", scrollBarProc},
    {u"msctls_updown32", upDownProc}, {u"msctls_trackbar32", trackbarProc},
    {u"SysTreeView32", treeProc},     {u"tooltips_class32", tooltipProc},
    {u"#32770", wnd_DialogProc},
};

}  // namespace

namespace plat {

// Matches names without regard to case and reports the table's spelling: "button" gives "BUTTON".
// An unknown class gives null and leaves `canonical` alone.
WNDPROC wnd_ClassProc(const std::u16string& name, std::u16string* canonical) {
  for (auto& c : kClasses)
    if (lowerCompare(name, c.name) == 0) {
      if (canonical) *canonical = c.name;
      return c.proc;
    }
  return nullptr;
}

// False means only that the window is gone; whether the text fitted comes back through `fitted`.
// No change notices are sent, so a caller that needs them must send them.
bool controls_ReplaceSelection(HWND h, const std::u16string& s, bool keepUndo, bool* fitted) {
  auto w = wnd_Find(h);
  if (!w) return false;
  bool all = replaceSelection(*w, s, keepUndo);
  if (fitted) *fitted = all;
  return true;
}

void controls_UpDownSetPos(HWND h, int pos) {
  if (auto w = wnd_Find(h)) upDownSetPos(*w, pos);
}

int controls_VisibleLines(const Wnd& w) { return visibleLines(w); }

void controls_ScrollIntoView(Wnd& w) { scrollIntoView(w); }

void controls_SetComboText(Wnd& w) { setComboText(w); }

}  // namespace plat

// ---- scroll functions and the library's start-up ------------------------------------

int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  // SB_CTL names a scroll bar control, which keeps its own state and is asked by message. The
  // other values use the fields in the window's record, without telling horizontal from vertical.
  if (bar == SB_CTL) return (int)SendMessageW(window, SBM_SETPOS, (WPARAM)pos, redraw);
  auto w = wnd_Find(window);
  if (!w) return 0;
  // The result is the old position, not the clamped new one.
  return std::exchange(w->pos,
                       std::clamp(pos, std::min(w->minPos, w->maxPos), std::max(w->minPos, w->maxPos)));
}

int WINAPI GetScrollPos(HWND window, int bar) {
  if (bar == SB_CTL) return (int)SendMessageW(window, SBM_GETPOS, 0, 0);
  auto w = wnd_Find(window);
  return w ? w->pos : 0;
}

BOOL WINAPI SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!wnd_Find(window)) return FALSE;
  if (bar == SB_CTL) {
    // `redraw` only chooses the message; the scroll bar treats both alike.
    SendMessageW(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, (WPARAM)minPos, maxPos);
    return TRUE;
  }
  auto w = wnd_Find(window);
  w->minPos = minPos;
  w->maxPos = maxPos;
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos) {
  auto w = wnd_Find(window);
  // Both outputs are required here, whereas SBM_GETRANGE itself allows either to be null.
  if (!w || !minPos || !maxPos) return FALSE;
  if (bar == SB_CTL) {
    SendMessageW(window, SBM_GETRANGE, (WPARAM)minPos, (LPARAM)maxPos);
    return TRUE;
  }
  *minPos = w->minPos;
  *maxPos = w->maxPos;
  return TRUE;
}

// Nothing to register, as the class table already holds the common controls.
void WINAPI InitCommonControls(void) {}

// Checks only the structure's size; the classes asked for do not affect the answer.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
