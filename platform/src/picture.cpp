// Pictures of windows (picture.h): the standard controls drawn by the
// stand-in, owner-drawn and subclassed ones by the driver.
#include "picture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "plat/control.h"
#include "plat/fontenum.h"
#include "plat/win.h"
#include "textdraw.h"
#include "wnd.h"

namespace plat {
namespace {

// Windows whose picture is being drawn, with their targets.
struct Targets {
  std::mutex mu;
  std::map<uint32_t, PictureTarget> map;
};
Targets& targets() {
  static Targets* t = new Targets;  // used until exit
  return *t;
}

struct TargetScope {
  uint32_t handle;
  TargetScope(uint32_t h, const PictureTarget& t) : handle(h) {
    std::lock_guard lk(targets().mu);
    targets().map[h] = t;
  }
  ~TargetScope() {
    std::lock_guard lk(targets().mu);
    targets().map.erase(handle);
  }
};

// The windows whose text is cut in the picture being measured.
struct Clipped {
  std::mutex mu;
  bool measuring = false;
  std::vector<HWND> windows;
};
Clipped& clipped() {
  static Clipped* c = new Clipped;  // used until exit
  return *c;
}

uint32_t sys(int index) { return pixelOf(GetSysColor(index)); }

// The control's font, or the dialog font.
LOGFONTW fontOf(const Wnd& w) {
  LOGFONTW lf{};
  if (w.font && GetObjectW((HGDIOBJ)w.font, sizeof lf, &lf) == (int)sizeof lf) return lf;
  lf = LOGFONTW{};
  lf.lfHeight = -11;
  lf.lfWeight = 400;
  std::memcpy(lf.lfFaceName, u"Arial", 6 * sizeof(WCHAR));
  return lf;
}

bool disabled(const Wnd& w) { return (w.style & WS_DISABLED) != 0; }

// A control's text as shown: each '&' marking a mnemonic taken out.
std::u16string withoutPrefixes(const std::u16string& t) {
  std::u16string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'&' && i + 1 < t.size()) ++i;
    out += t[i];
  }
  return out;
}

// The lines of a text: its own line breaks and, with a width (-1: none),
// breaks between words so that each line fits; a word wider than the width
// keeps a line of its own.
std::vector<std::u16string> textLines(const LOGFONTW& lf, const std::u16string& text, int width) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string para = text.substr(start, end - start);
    if (!para.empty() && para.back() == u'\r') para.pop_back();
    if (width < 0) {
      lines.push_back(para);
    } else {
      std::u16string line;
      size_t at = 0;
      do {
        size_t gap = para.find(u' ', at);
        if (gap == std::u16string::npos) gap = para.size();
        const std::u16string word = para.substr(at, gap - at);
        const std::u16string longer = line.empty() ? word : line + u" " + word;
        if (!line.empty() && text_Advances(lf, longer.data(), (int)longer.size(), nullptr) > width) {
          lines.push_back(line);
          line = word;
        } else {
          line = longer;
        }
        at = gap + 1;
      } while (at <= para.size());
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

// Drawing of one window at its place in the picture.
struct Canvas {
  Surface& s;
  POINT o;              // the window's client origin in the picture
  RECT clip;            // picture coordinates
  HWND owner{nullptr};  // whose text this is; null: text that may be cut (it scrolls)
  bool rows = false;    // lines of a list: cut at the bottom only as they scroll
  RECT dev(RECT r) const { return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y}; }
  void fill(RECT r, uint32_t c) {
    r = dev(r);
    if (!rect_Clip(r, clip)) return;
    for (int y = r.top; y < r.bottom; ++y) std::fill(s.row(y) + r.left, s.row(y) + r.right, c);
  }
  void hline(int x0, int x1, int y, uint32_t c) { fill(RECT{x0, y, x1, y + 1}, c); }
  void vline(int x, int y0, int y1, uint32_t c) { fill(RECT{x, y0, x + 1, y1}, c); }
  void frame(RECT r, uint32_t c) {
    hline(r.left, r.right, r.top, c);
    hline(r.left, r.right, r.bottom - 1, c);
    vline(r.left, r.top, r.bottom, c);
    vline(r.right - 1, r.top, r.bottom, c);
  }
  // Two-tone edge: top and left in `a`, bottom and right in `b`.
  void edge(RECT r, uint32_t a, uint32_t b) {
    hline(r.left, r.right - 1, r.top, a);
    vline(r.left, r.top, r.bottom - 1, a);
    hline(r.left, r.right, r.bottom - 1, b);
    vline(r.right - 1, r.top, r.bottom, b);
  }
  void sunken(RECT r) {
    edge(r, sys(COLOR_BTNSHADOW), sys(COLOR_BTNHIGHLIGHT));
    RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    edge(in, sys(COLOR_3DDKSHADOW), sys(COLOR_3DLIGHT));
  }
  void raised(RECT r) {
    edge(r, sys(COLOR_BTNHIGHLIGHT), sys(COLOR_3DDKSHADOW));
    RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    edge(in, sys(COLOR_3DLIGHT), sys(COLOR_BTNSHADOW));
  }
  // Text in a rectangle: align 0 left, 1 centre, 2 right; vertically
  // centred; '&' marks of mnemonics dropped.
  void text(RECT r, std::u16string t, int align, uint32_t c, const LOGFONTW& lf, bool prefixes = true) {
    if (prefixes) t = withoutPrefixes(t);
    if (t.empty()) return;
    TextFontMetrics m;
    if (!text_Metrics(lf, m)) return;
    const int w = text_Advances(lf, t.data(), (int)t.size(), nullptr);
    int x = r.left;
    if (align == 1) x = (r.left + r.right - w) / 2;
    if (align == 2) x = r.right - w;
    const int y = (r.top + r.bottom - m.height) / 2 + m.ascent;
    RECT cl = dev(r);
    const bool shown = rect_Clip(cl, clip);
    if (owner && (!shown || picture_Leaves(cl, x + o.x, w, y + o.y - m.ascent, y + o.y + m.descent, rows)))
      picture_NoteClipped(owner);
    if (!shown) return;
    text_Draw(s, cl, lf, x + o.x, y + o.y, t.data(), (int)t.size(), c);
  }
};

LRESULT drawItem(const Wnd& w, const PictureTarget& t, UINT type, UINT item, UINT state, RECT rc,
                 ULONG_PTR data) {
  HDC dc = picture_OpenDc(t, wnd_Handle(w.handle));
  if (!dc) return 0;
  // The item draws in the control's font, as the control hands it over.
  if (w.font) SelectObject(dc, w.font);
  DRAWITEMSTRUCT dis{type, (UINT)w.id, item, ODA_DRAWENTIRE, state, wnd_Handle(w.handle), dc, rc, data};
  HWND parent = wnd_Handle(w.parent);
  const LRESULT r = SendMessageW(parent, WM_DRAWITEM, (WPARAM)w.id, (LPARAM)&dis);
  ReleaseDC(wnd_Handle(w.handle), dc);
  return r;
}

void drawIcon(const Wnd& w, Canvas& c, const PictureTarget& t, int x, int y) {
  HICON icon = w.icon;
  bool loaded = false;
  if (!icon && w.iconNumber) {
    icon = LoadIconW(w.instance, MAKEINTRESOURCEW(w.iconNumber));
    loaded = icon != nullptr;
  }
  if (!icon) return;
  HDC dc = picture_OpenDc(t, wnd_Handle(w.handle));
  if (dc) {
    DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
    ReleaseDC(wnd_Handle(w.handle), dc);
  }
  if (loaded) DestroyIcon(icon);
  (void)c;
}

void drawButton(const Wnd& w, Canvas& c, const PictureTarget& t, RECT r) {
  const LOGFONTW lf = fontOf(w);
  const uint32_t ink = disabled(w) ? sys(COLOR_GRAYTEXT) : sys(COLOR_BTNTEXT);
  const DWORD type = w.style & BS_TYPEMASK;
  switch (type) {
    case BS_OWNERDRAW:
      drawItem(w, t, ODT_BUTTON, 0, disabled(w) ? ODS_DISABLED : 0, r, 0);
      return;
    case BS_GROUPBOX: {
      TextFontMetrics m;
      text_Metrics(lf, m);
      const int top = m.height / 2;
      RECT box{r.left, r.top + top, r.right, r.bottom};
      c.edge(box, sys(COLOR_BTNSHADOW), sys(COLOR_BTNHIGHLIGHT));
      c.edge(RECT{box.left + 1, box.top + 1, box.right, box.bottom}, sys(COLOR_BTNHIGHLIGHT),
             sys(COLOR_BTNSHADOW));
      if (!w.text.empty()) {
        const std::u16string shown = withoutPrefixes(w.text);
        const int tw = text_Advances(lf, shown.data(), (int)shown.size(), nullptr);
        RECT tr{r.left + 8, r.top, std::min<LONG>(r.left + 12 + tw, r.right - 8), r.top + m.height};
        c.fill(tr, sys(COLOR_BTNFACE));
        c.text(RECT{tr.left + 2, tr.top, tr.right - 2, tr.bottom}, w.text, 0, ink, lf);
      }
      return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
      const int box = 13;
      const int top = (r.top + r.bottom - box) / 2;
      RECT b{r.left, top, r.left + box, top + box};
      const uint32_t face = disabled(w) ? sys(COLOR_BTNFACE) : sys(COLOR_WINDOW);
      if (radio) {
        // A circle of radius 6 around the box's centre.
        for (int y = 0; y < box; ++y)
          for (int x = 0; x < box; ++x) {
            const int dx = 2 * x - 12, dy = 2 * y - 12, d = dx * dx + dy * dy;
            if (d <= 144)
              c.fill(RECT{b.left + x, b.top + y, b.left + x + 1, b.top + y + 1},
                     d > 100 ? sys(COLOR_BTNSHADOW) : face);
            if (w.check == BST_CHECKED && d <= 20)
              c.fill(RECT{b.left + x, b.top + y, b.left + x + 1, b.top + y + 1}, ink);
          }
      } else {
        c.fill(b, face);
        c.sunken(b);
        if (w.check == BST_CHECKED || w.check == BST_INDETERMINATE) {
          const uint32_t mark = w.check == BST_INDETERMINATE ? sys(COLOR_BTNSHADOW) : ink;
          // The tick: down from (3, 5) to (5, 7), then up to (9, 3), three pixels thick.
          for (int i = 0; i < 7; ++i) {
            const int x = b.left + 3 + i;
            const int y = b.top + (i < 3 ? 5 + i : 9 - i);
            c.fill(RECT{x, y, x + 1, y + 3}, mark);
          }
        }
      }
      c.text(RECT{r.left + box + 4, r.top, r.right, r.bottom}, w.text, 0, ink, lf);
      return;
    }
    default: {
      c.fill(r, sys(COLOR_BTNFACE));
      if (type == BS_DEFPUSHBUTTON) {
        c.frame(r, sys(COLOR_3DDKSHADOW));
        c.raised(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
      } else {
        c.raised(r);
      }
      if ((w.style & BS_ICON) && w.image) {
        drawIcon(w, c, t, (r.right - 32) / 2, (r.bottom - 32) / 2);
        return;
      }
      // The text keeps clear of the button's edges.
      c.text(RECT{r.left + 3, r.top, r.right - 3, r.bottom}, w.text, 1, ink, lf);
      return;
    }
  }
}

void drawEdit(const Wnd& w, Canvas& c, RECT r) {
  const bool grey = disabled(w) || (w.style & ES_READONLY);
  c.fill(r, grey ? sys(COLOR_BTNFACE) : sys(COLOR_WINDOW));
  if ((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE) || true) c.sunken(r);
  std::u16string t = w.text;
  if (w.passwordChar || (w.style & ES_PASSWORD)) t.assign(t.size(), u'*');
  const int align = (w.style & ES_CENTER) ? 1 : (w.style & ES_RIGHT) ? 2 : 0;
  c.text(RECT{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2}, t, align,
         disabled(w) ? sys(COLOR_GRAYTEXT) : sys(COLOR_WINDOWTEXT), fontOf(w), false);
}

void drawStatic(const Wnd& w, Canvas& c, const PictureTarget& t, RECT r) {
  const DWORD type = w.style & SS_TYPEMASK;
  const uint32_t ink = disabled(w) ? sys(COLOR_GRAYTEXT) : sys(COLOR_WINDOWTEXT);
  switch (type) {
    case SS_ICON:
      drawIcon(w, c, t, 0, 0);
      return;
    case SS_OWNERDRAW:
      drawItem(w, t, ODT_STATIC, 0, 0, r, 0);
      return;
    case SS_BLACKRECT:
      c.fill(r, 0);
      return;
    case SS_BLACKFRAME:
      c.frame(r, 0);
      return;
    case SS_ETCHEDHORZ:
      c.hline(r.left, r.right, r.top, sys(COLOR_BTNSHADOW));
      c.hline(r.left, r.right, r.top + 1, sys(COLOR_BTNHIGHLIGHT));
      return;
    case SS_ETCHEDFRAME:
      c.edge(r, sys(COLOR_BTNSHADOW), sys(COLOR_BTNHIGHLIGHT));
      return;
    case SS_BITMAP:
      return;
    default: {
      if (w.style & SS_SUNKEN) c.edge(r, sys(COLOR_BTNSHADOW), sys(COLOR_BTNHIGHLIGHT));
      const int align = type == SS_CENTER ? 1 : type == SS_RIGHT ? 2 : 0;
      // Static text starts at the top line; the aligned kinds break their
      // lines between words, the others keep one line.
      const LOGFONTW lf = fontOf(w);
      TextFontMetrics m;
      text_Metrics(lf, m);
      const std::u16string shown = (w.style & SS_NOPREFIX) ? w.text : withoutPrefixes(w.text);
      const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
      int y = r.top;
      for (const std::u16string& line : textLines(lf, shown, wraps ? r.right - r.left : -1)) {
        if (!line.empty()) c.text(RECT{r.left, y, r.right, y + m.height}, line, align, ink, lf, false);
        y += m.height;
      }
      return;
    }
  }
}

void drawScrollArrowBox(Canvas& c, RECT r) {
  c.fill(r, sys(COLOR_BTNFACE));
  c.raised(r);
}

void drawScrollBar(Canvas& c, RECT r, bool vertical, int minPos, int maxPos, int pos) {
  c.fill(r, pixelOf(RGB(224, 224, 224)));  // the track
  const int len = vertical ? r.bottom - r.top : r.right - r.left;
  const int thick = vertical ? r.right - r.left : r.bottom - r.top;
  if (len < 2 * thick) return;
  if (vertical) {
    drawScrollArrowBox(c, RECT{r.left, r.top, r.right, r.top + thick});
    drawScrollArrowBox(c, RECT{r.left, r.bottom - thick, r.right, r.bottom});
  } else {
    drawScrollArrowBox(c, RECT{r.left, r.top, r.left + thick, r.bottom});
    drawScrollArrowBox(c, RECT{r.right - thick, r.top, r.right, r.bottom});
  }
  const int track = len - 3 * thick;
  if (track < 0 || maxPos <= minPos) return;
  const int at = thick + (int)((int64_t)track * (pos - minPos) / (maxPos - minPos));
  if (vertical)
    drawScrollArrowBox(c, RECT{r.left, r.top + at, r.right, r.top + at + thick});
  else
    drawScrollArrowBox(c, RECT{r.left + at, r.top, r.left + at + thick, r.bottom});
}

// The dialog units of the window's dialog (its parent), for tab stops.
DialogUnits dialogUnitsOf(const Wnd& w) {
  auto parent = wnd_Find(w.parent);
  return parent && parent->dialog ? parent->units : DialogUnits{};
}

void drawList(const Wnd& w, Canvas& c, const PictureTarget& t, RECT r) {
  c.fill(r, sys(COLOR_WINDOW));
  c.sunken(r);
  const bool owner = (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  // The scroll bar shows when the lines do not fit (or always, when asked).
  const bool scroll = (w.style & WS_VSCROLL) &&
                      ((w.style & LBS_DISABLENOSCROLL) || (int)w.items.size() > controls_VisibleLines(w));
  RECT inner{r.left + 2, r.top + 2, r.right - 2 - (scroll ? 16 : 0), r.bottom - 2};
  const LOGFONTW lf = fontOf(w);
  const int h = std::max(1, w.itemHeight);
  // A list shows whole lines unless its height is its own; a line cut at
  // the bottom is scrolled to, not cut.
  const bool partial = (w.style & LBS_NOINTEGRALHEIGHT) != 0;
  Canvas lines = c;
  lines.rows = true;
  int y = inner.top;
  for (int i = std::max(0, w.top);
       i < (int)w.items.size() && (partial ? y < inner.bottom : y + h <= inner.bottom); ++i, y += h) {
    RECT line{inner.left, y, inner.right, y + h};
    const bool sel = i == w.cur;
    if (owner) {
      PictureTarget lt = t;
      lt.rows = true;
      RECT cl{line.left + t.origin.x, line.top + t.origin.y, line.right + t.origin.x,
              std::min(line.bottom, inner.bottom) + t.origin.y};
      if (!rect_Clip(cl, t.clip)) continue;
      lt.clip = cl;
      drawItem(w, lt, ODT_LISTBOX, (UINT)i, (sel ? ODS_SELECTED : 0) | (disabled(w) ? ODS_DISABLED : 0), line,
               (ULONG_PTR)w.items[i].data);
      continue;
    }
    if (sel) c.fill(line, sys(COLOR_HIGHLIGHT));
    const uint32_t ink = disabled(w) ? sys(COLOR_GRAYTEXT)
                         : sel       ? sys(COLOR_HIGHLIGHTTEXT)
                                     : sys(COLOR_WINDOWTEXT);
    const std::u16string& text = w.items[i].text;
    if (!(w.style & LBS_USETABSTOPS) || text.find(u'\t') == std::u16string::npos) {
      lines.text(RECT{line.left + 2, line.top, line.right, line.bottom}, text, 0, ink, lf, false);
      continue;
    }
    // Each part after a tab starts at the next tab stop past the text
    // before it (stops in dialog units; every 32 without any, one value
    // for stops at its every multiple).
    const std::vector<int> dlgStops = w.tabStops.empty() ? std::vector<int>{32} : w.tabStops;
    const DialogUnits units = dialogUnitsOf(w);
    auto stopAfter = [&](int x) {
      for (size_t k = 0;; ++k) {
        const int dlu = dlgStops.size() == 1  ? dlgStops[0] * (int)(k + 1)
                        : k < dlgStops.size() ? dlgStops[k]
                                              : dlgStops.back() + 32 * (int)(k + 1 - dlgStops.size());
        const int px = line.left + 2 + MulDiv(dlu, units.x, 4);
        if (px > x || dlu <= 0 || k > 256) return std::max(px, x + 1);
      }
    };
    int x = line.left + 2;
    for (size_t start = 0;;) {
      const size_t tab = text.find(u'\t', start);
      const std::u16string part = text.substr(start, tab == std::u16string::npos ? tab : tab - start);
      if (tab == std::u16string::npos) {
        lines.text(RECT{x, line.top, line.right, line.bottom}, part, 0, ink, lf, false);
        break;
      }
      const int end = x + text_Advances(lf, part.data(), (int)part.size(), nullptr);
      lines.text(RECT{x, line.top, end, line.bottom}, part, 0, ink, lf, false);
      x = stopAfter(end);
      start = tab + 1;
    }
  }
  if (scroll)
    drawScrollBar(c, RECT{inner.right, r.top + 2, r.right - 2, r.bottom - 2}, true, 0,
                  std::max(0, (int)w.items.size() - 1), w.top);
}

void drawCombo(const Wnd& w, Canvas& c, const PictureTarget& t, RECT r) {
  // A closed combo box: its field is one line high.
  const LOGFONTW lf = fontOf(w);
  const int fieldH = std::min<int>(r.bottom - r.top, std::max(w.itemHeight, 15) + 6);
  RECT field{r.left, r.top, r.right, r.top + fieldH};
  c.fill(field, disabled(w) ? sys(COLOR_BTNFACE) : sys(COLOR_WINDOW));
  c.sunken(field);
  RECT button{field.right - 2 - 16, field.top + 2, field.right - 2, field.bottom - 2};
  c.fill(button, sys(COLOR_BTNFACE));
  c.raised(button);
  // The arrow: a small triangle pointing down.
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
  for (int i = 0; i < 4; ++i) c.hline(cx - 3 + i, cx + 4 - i, cy + i, sys(COLOR_BTNTEXT));
  RECT inner{field.left + 3, field.top + 3, button.left - 1, field.bottom - 3};
  if ((w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0) {
    PictureTarget ft = t;
    RECT cl{inner.left + t.origin.x, inner.top + t.origin.y, inner.right + t.origin.x,
            inner.bottom + t.origin.y};
    if (!rect_Clip(cl, t.clip)) return;
    ft.clip = cl;
    const int cur = w.cur;
    drawItem(w, ft, ODT_COMBOBOX, cur >= 0 ? (UINT)cur : (UINT)-1,
             ODS_COMBOBOXEDIT | (disabled(w) ? ODS_DISABLED : 0), inner,
             cur >= 0 && cur < (int)w.items.size() ? (ULONG_PTR)w.items[cur].data : 0);
    return;
  }
  c.text(inner, w.text, 0, disabled(w) ? sys(COLOR_GRAYTEXT) : sys(COLOR_WINDOWTEXT), lf, false);
}

void drawUpDown(const Wnd& w, Canvas& c, RECT r) {
  const int mid = (r.top + r.bottom) / 2;
  RECT up{r.left, r.top, r.right, mid}, down{r.left, mid, r.right, r.bottom};
  for (RECT b : {up, down}) {
    c.fill(b, sys(COLOR_BTNFACE));
    c.raised(b);
  }
  const uint32_t ink = disabled(w) ? sys(COLOR_GRAYTEXT) : sys(COLOR_BTNTEXT);
  const int cx = (r.left + r.right) / 2;
  for (int i = 0; i < 3; ++i) {
    c.hline(cx - i, cx + i + 1, (up.top + up.bottom) / 2 - 1 + i, ink);
    c.hline(cx - i, cx + i + 1, (down.top + down.bottom) / 2 + 1 - i, ink);
  }
}

void drawTrackbar(const Wnd& w, Canvas& c, RECT r) {
  const bool vertical = (w.style & TBS_VERT) != 0;
  const int pad = 8;
  if (vertical) {
    const int x = (r.left + r.right) / 2;
    c.sunken(RECT{x - 2, r.top + pad, x + 2, r.bottom - pad});
  } else {
    const int y = (r.top + r.bottom) / 2;
    c.sunken(RECT{r.left + pad, y - 2, r.right - pad, y + 2});
  }
  const int len = (vertical ? r.bottom - r.top : r.right - r.left) - 2 * pad;
  if (len <= 0 || w.maxPos <= w.minPos) return;
  const int at = pad + (int)((int64_t)len * (w.pos - w.minPos) / (w.maxPos - w.minPos));
  RECT thumb = vertical ? RECT{r.left + 2, r.top + at - 4, r.right - 2, r.top + at + 4}
                        : RECT{r.left + at - 4, r.top + 2, r.left + at + 4, r.bottom - 2};
  c.fill(thumb, sys(COLOR_BTNFACE));
  c.raised(thumb);
}

void drawTree(const Wnd& w, Canvas& c, RECT r) {
  c.fill(r, sys(COLOR_WINDOW));
  c.sunken(r);
  const LOGFONTW lf = fontOf(w);
  TextFontMetrics m;
  text_Metrics(lf, m);
  const int h = m.height + 2;
  int y = r.top + 2;
  // Depth-first over the expanded lines.
  struct Item {
    uint32_t id;
    int depth;
  };
  std::vector<Item> stack;
  for (auto it = w.roots.rbegin(); it != w.roots.rend(); ++it) stack.push_back({*it, 0});
  while (!stack.empty() && y < r.bottom - 2) {
    Item i = stack.back();
    stack.pop_back();
    auto n = w.nodes.find(i.id);
    if (n == w.nodes.end()) continue;
    const int x = r.left + 4 + i.depth * 16;
    const bool sel = i.id == w.selected;
    const std::u16string& text = n->second.text;
    if (!n->second.children.empty()) {
      RECT box{x, y + h / 2 - 4, x + 9, y + h / 2 + 5};
      c.frame(box, sys(COLOR_BTNSHADOW));
      c.hline(box.left + 2, box.right - 2, y + h / 2, sys(COLOR_WINDOWTEXT));
      if (!(n->second.state & TVIS_EXPANDED))
        c.vline(x + 4, box.top + 2, box.bottom - 2, sys(COLOR_WINDOWTEXT));
    }
    const int tx = x + 14;
    const int tw = text_Advances(lf, text.data(), (int)text.size(), nullptr);
    if (sel) c.fill(RECT{tx - 1, y, tx + tw + 2, y + h}, sys(COLOR_HIGHLIGHT));
    c.text(RECT{tx, y, r.right - 2, y + h}, text, 0, sel ? sys(COLOR_HIGHLIGHTTEXT) : sys(COLOR_WINDOWTEXT),
           lf, false);
    y += h;
    if (n->second.state & TVIS_EXPANDED)
      for (auto it = n->second.children.rbegin(); it != n->second.children.rend(); ++it)
        stack.push_back({*it, i.depth + 1});
  }
}

constexpr int kTabHeight = 22;

// The tabs of a sheet frame above its pages.
void drawTabs(const Wnd& w, Canvas& c) {
  int current = -1;
  std::vector<std::u16string> titles = propsheet_TabTitles(w, &current);
  const LOGFONTW lf = fontOf(w);
  int x = 7;
  for (size_t i = 0; i < titles.size(); ++i) {
    const int tw = text_Advances(lf, titles[i].data(), (int)titles[i].size(), nullptr) + 12;
    const bool cur = (int)i == current;
    RECT tab{x, cur ? 2 : 4, x + tw, kTabHeight + (cur ? 1 : 0)};
    c.fill(tab, sys(COLOR_BTNFACE));
    c.hline(tab.left + 1, tab.right - 1, tab.top, sys(COLOR_BTNHIGHLIGHT));
    c.vline(tab.left, tab.top + 1, tab.bottom, sys(COLOR_BTNHIGHLIGHT));
    c.vline(tab.right - 1, tab.top + 1, tab.bottom, sys(COLOR_3DDKSHADOW));
    c.text(RECT{tab.left + 6, tab.top, tab.right, tab.bottom}, titles[i], 0, sys(COLOR_BTNTEXT), lf);
    x += tw;
  }
}

bool knownLook(const Wnd& w) {
  std::u16string canonical;
  WNDPROC classProc = wnd_ClassProc(w.cls, &canonical);
  return classProc && (w.proc == classProc || w.dialog);
}

void drawWindow(const WndPtr& w, Surface& s, POINT origin, RECT clip, bool top);

void drawChildren(const WndPtr& w, Surface& s, POINT origin, RECT clip) {
  for (const WndPtr& child : wnd_Children(w->handle)) {
    if (!(child->style & WS_VISIBLE)) continue;
    POINT o{origin.x + child->rect.left, origin.y + child->rect.top};
    RECT cl{o.x, o.y, o.x + (child->rect.right - child->rect.left),
            o.y + (child->rect.bottom - child->rect.top)};
    if (!rect_Clip(cl, clip)) continue;
    drawWindow(child, s, o, cl, false);
  }
}

void drawWindow(const WndPtr& w, Surface& s, POINT origin, RECT clip, bool top) {
  const RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  const HWND h = wnd_Handle(w->handle);
  PictureTarget t{&s, origin, SIZE{r.right, r.bottom}, clip, h};
  Canvas c{s, origin, clip, h};
  const std::u16string& cls = w->cls;
  if (w->sheet) {
    // The frame, its tabs, then the pages and buttons below the tabs; the
    // page area's edge runs above the buttons.
    c.fill(RECT{0, 0, r.right, r.bottom + kTabHeight}, sys(COLOR_BTNFACE));
    drawTabs(*w, c);
    RECT ok{0, 0, 0, r.bottom - 33};
    if (auto b = wnd_Find(GetDlgItem(h, IDOK))) ok = b->rect;
    c.edge(RECT{4, kTabHeight, r.right - 4, ok.top + kTabHeight - 3}, sys(COLOR_BTNHIGHLIGHT),
           sys(COLOR_3DDKSHADOW));
    POINT below{origin.x, origin.y + kTabHeight};
    RECT cl{clip.left, clip.top + kTabHeight, clip.right, clip.bottom};
    drawChildren(w, s, below, cl);
    return;
  }
  if (w->dialog || top) c.fill(r, sys(COLOR_BTNFACE));
  TargetScope scope(w->handle, t);
  if (!knownLook(*w)) {
    // The driver draws this one: background first, then its paint.
    HDC dc = picture_OpenDc(t, h);
    if (dc) {
      SendMessageW(h, WM_ERASEBKGND, (WPARAM)dc, 0);
      ReleaseDC(h, dc);
    }
    SendMessageW(h, WM_PAINT, 0, 0);
  } else if (w->dialog) {
    // A dialog paints over its background before its controls show.
    SendMessageW(h, WM_PAINT, 0, 0);
  } else if (cls == u"BUTTON") {
    drawButton(*w, c, t, r);
  } else if (cls == u"EDIT") {
    drawEdit(*w, c, r);
  } else if (cls == u"STATIC") {
    drawStatic(*w, c, t, r);
  } else if (cls == u"LISTBOX") {
    drawList(*w, c, t, r);
  } else if (cls == u"COMBOBOX") {
    drawCombo(*w, c, t, r);
  } else if (cls == u"SCROLLBAR") {
    drawScrollBar(c, r, (w->style & SBS_VERT) != 0, w->minPos, w->maxPos, w->pos);
  } else if (cls == u"msctls_updown32") {
    drawUpDown(*w, c, r);
  } else if (cls == u"msctls_trackbar32") {
    drawTrackbar(*w, c, r);
  } else if (cls == u"SysTreeView32") {
    // A tree scrolls sideways to lines wider than it.
    Canvas scrolled = c;
    scrolled.owner = nullptr;
    drawTree(*w, scrolled, r);
  }
  drawChildren(w, s, origin, clip);
}

// The frame of a top-level window with a caption: a raised border and the
// caption bar with the window's text and its close box.
constexpr int kBorder = PLAT_PICTURE_BORDER, kCaption = PLAT_PICTURE_CAPTION;

bool framed(const Wnd& w) { return !(w.style & WS_CHILD) && (w.style & WS_CAPTION) == WS_CAPTION; }

void drawFrame(const Wnd& w, Surface& s) {
  Canvas c{s, POINT{0, 0}, RECT{0, 0, s.width, s.height}};
  const RECT all{0, 0, s.width, s.height};
  c.raised(all);
  const RECT bar{kBorder, kBorder, s.width - kBorder, kBorder + kCaption - 1};
  const uint32_t from = sys(COLOR_ACTIVECAPTION), to = sys(COLOR_GRADIENTACTIVECAPTION);
  const int span = std::max<int>(1, bar.right - bar.left - 1);
  for (int x = bar.left; x < bar.right; ++x) {
    const int k = x - bar.left;
    auto mix = [&](int shift) {
      const int a = (int)(from >> shift & 0xFF), b = (int)(to >> shift & 0xFF);
      return (uint32_t)(a + (b - a) * k / span) << shift;
    };
    c.vline(x, bar.top, bar.bottom, (from & 0xFF000000) | mix(16) | mix(8) | mix(0));
  }
  LOGFONTW lf = fontOf(w);
  lf.lfWeight = FW_BOLD;
  // The close box at the right end of the bar.
  RECT box{bar.right - 2 - 16, bar.top + 2, bar.right - 2, bar.bottom - 2};
  if (w.style & WS_SYSMENU) {
    c.fill(box, sys(COLOR_BTNFACE));
    c.raised(box);
    const int cx = (box.left + box.right) / 2 - 4, cy = (box.top + box.bottom) / 2 - 4;
    for (int i = 0; i < 8; ++i) {
      c.fill(RECT{cx + i, cy + i, cx + i + 2, cy + i + 1}, sys(COLOR_BTNTEXT));
      c.fill(RECT{cx + 6 - i, cy + i, cx + 8 - i, cy + i + 1}, sys(COLOR_BTNTEXT));
    }
  }
  c.text(RECT{bar.left + 3, bar.top, (w.style & WS_SYSMENU) ? box.left - 2 : bar.right - 2, bar.bottom},
         w.text, 0, sys(COLOR_CAPTIONTEXT), lf, false);
}

}  // namespace

namespace {
std::atomic<PlatShownHook> g_shown{nullptr};
}  // namespace

void picture_Shown(HWND window) {
  if (PlatShownHook h = g_shown.load()) h(window);
}

bool picture_TargetOf(HWND window, PictureTarget& out) {
  auto& t = targets();
  std::lock_guard lk(t.mu);
  auto it = t.map.find(wnd_Value(window));
  if (it == t.map.end()) return false;
  out = it->second;
  return true;
}

bool picture_Draw(HWND window, Surface& out) {
  WndPtr w = wnd_Find(window);
  if (!w) return false;
  const int nc = framed(*w) ? kBorder : 0, caption = framed(*w) ? kCaption : 0;
  const int width = w->rect.right - w->rect.left + 2 * nc;
  int height = w->rect.bottom - w->rect.top + 2 * nc + caption;
  if (w->sheet) height += kTabHeight;
  if (!surface_Make(out, std::max(1, width), std::max(1, height), sys(COLOR_BTNFACE))) return false;
  if (nc) drawFrame(*w, out);
  drawWindow(w, out, POINT{nc, nc + caption}, RECT{nc, nc + caption, out.width - nc, out.height - nc}, true);
  return true;
}

void picture_NoteClipped(HWND window) {
  auto& c = clipped();
  std::lock_guard lk(c.mu);
  if (c.measuring && std::find(c.windows.begin(), c.windows.end(), window) == c.windows.end())
    c.windows.push_back(window);
}

bool picture_Leaves(const RECT& room, int left, int width, int top, int bottom, bool sideways) {
  // A pixel of the cell's rows may stand out: glyphs keep inside their
  // ascent and descent.
  return left < room.left || left + width > room.right ||
         (!sideways && (top < room.top - 1 || bottom > room.bottom + 1));
}

std::vector<HWND> picture_Clipped(HWND window) {
  auto& c = clipped();
  {
    std::lock_guard lk(c.mu);
    c.measuring = true;
    c.windows.clear();
  }
  Surface scratch;
  picture_Draw(window, scratch);
  std::lock_guard lk(c.mu);
  c.measuring = false;
  return std::move(c.windows);
}

}  // namespace plat

void plat_SetShownHook(PlatShownHook hook) { plat::g_shown.store(hook); }

BOOL plat_WriteWindowPicture(HWND window, const char* hostPath) {
  if (!hostPath || !*hostPath) return FALSE;
  plat::Surface s;
  if (!plat::picture_Draw(window, s)) return FALSE;
  return plat::png_Write(s, hostPath) ? TRUE : FALSE;
}
