// GDI stand-in: drawing into surfaces. Display contexts of windows and
// memory contexts draw into 32-bit surfaces (surface.h): paths filled and
// stroked, rectangles with a brush and a raster operation, text with the
// installed fonts, device-independent bitmaps; and between surfaces BitBlt,
// StretchBlt, the monochrome rules, GetDIBits and SetDIBits.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi_state.h"
#include "picture.h"
#include "plat/resource.h"
#include "plat/window.h"
#include "surface.h"
#include "textdraw.h"
#include "wnd.h"

using namespace plat::gdi;
using plat::Surface;

namespace {

void fail(DWORD e) { SetLastError(e); }

// ---- colours -------------------------------------------------------------------------

const std::vector<PALETTEENTRY>& paletteOf(const Dc& d) {
  static const std::vector<PALETTEENTRY> none;
  if (auto* p = find<Palette>(d.s.palette)) return p->entries;
  return none;
}

// A COLORREF as a pixel of the context: palette indexes (0x01000000) and
// palette-relative colours (0x02000000) go through the selected palette.
uint32_t pixelOf(const Dc& d, COLORREF c) {
  const BYTE kind = (BYTE)(c >> 24);
  const auto& pal = paletteOf(d);
  if (kind == 1) {
    const size_t i = c & 0xFFFF;
    if (i < pal.size()) return (uint32_t)pal[i].peRed << 16 | (uint32_t)pal[i].peGreen << 8 | pal[i].peBlue;
    return 0;
  }
  if (kind == 2 && !pal.empty()) {
    const int r = c & 255, g = c >> 8 & 255, b = c >> 16 & 255;
    size_t best = 0;
    int bestD = 1 << 30;
    for (size_t i = 0; i < pal.size(); ++i) {
      const int dr = r - pal[i].peRed, dg = g - pal[i].peGreen, db = b - pal[i].peBlue;
      const int dd = dr * dr + dg * dg + db * db;
      if (dd < bestD) bestD = dd, best = i;
    }
    return (uint32_t)pal[best].peRed << 16 | (uint32_t)pal[best].peGreen << 8 | pal[best].peBlue;
  }
  return plat::pixelOf(c & 0xFFFFFF);
}

// ---- targets ---------------------------------------------------------------------------

struct Target {
  Surface* s = nullptr;
  POINT origin{0, 0};      // device (0, 0) in the surface
  std::vector<RECT> clip;  // surface coordinates, in bands
  bool mono = false;
};

}  // namespace

namespace plat::gdi {

// The surface a bitmap keeps (DIB sections read their bits first).
Surface* bitmapSurface(Bitmap& b) {
  if (b.dibBits) {
    DibLayout l;
    BITMAPINFOHEADER h = b.dibHeader;
    if (dib_Check(&h, SIZE_MAX, l)) {
      Surface fresh;
      if (dib_Decode(l, b.dibTable.data(), b.dibBits, fresh, b.px.mono)) {
        fresh.mono = b.px.mono;
        b.px = std::move(fresh);
      }
    }
  }
  return &b.px;
}
// Writes a DIB section's pixels back to its bits after drawing.
void bitmapDrawn(Bitmap& b) {
  if (!b.dibBits) return;
  RGBQUAD table[256];
  const BITMAPINFOHEADER& h = b.dibHeader;
  const int bits = h.biBitCount;
  dib_Encode(b.px, 0, b.px.height, bits, h.biHeight < 0, (uint8_t*)b.dibBits, bits <= 8 ? table : nullptr);
}

}  // namespace plat::gdi

namespace {

// Device of display contexts of windows and of memory contexts.
class SurfaceDevice : public Device {
 public:
  // A memory context: its selected bitmap.
  SurfaceDevice() = default;
  // A window's context while its picture is drawn.
  explicit SurfaceDevice(const plat::PictureTarget& t) : picture_(t), isPicture_(true) {}
  // A window's context otherwise: a surface of the window's own.
  explicit SurfaceDevice(SIZE size) {
    plat::surface_Make(own_, std::max<LONG>(1, size.cx), std::max<LONG>(1, size.cy),
                       plat::pixelOf(GetSysColor(COLOR_BTNFACE)));
  }

  int caps(Dc& dc, int index) override {
    switch (index) {
      case BITSPIXEL: {
        Target t = target(dc);
        return t.mono ? 1 : 32;
      }
      case PLANES:
        return 1;
      case NUMCOLORS:
        return -1;
      case TECHNOLOGY:
        return DT_RASDISPLAY;
      case HORZRES:
        return size(dc).cx;
      case VERTRES:
        return size(dc).cy;
      case LOGPIXELSX:
      case LOGPIXELSY:
        return 96;
      case RASTERCAPS:
        return 0x0001 | 0x0008 | 0x0200 | 0x0800;  // bitblt, banding-free, DIB to device, stretch
      default:
        return 0;
    }
  }
  SIZEL size(Dc& dc) override {
    if (isPicture_) return SIZEL{picture_.size.cx, picture_.size.cy};
    Target t = target(dc);
    return t.s ? SIZEL{t.s->width, t.s->height} : SIZEL{0, 0};
  }

  Target target(Dc& dc) {
    Target t;
    RECT bounds{0, 0, 0, 0};
    if (isPicture_) {
      t.s = picture_.surface;
      t.origin = picture_.origin;
      bounds = picture_.clip;
    } else if (dc.kind == DcKind::Memory) {
      auto* bm = find<Bitmap>(dc.s.bitmap);
      if (!bm) return t;
      t.s = plat::gdi::bitmapSurface(*bm);
      bounds = RECT{0, 0, t.s->width, t.s->height};
    } else {
      t.s = &own_;
      bounds = RECT{0, 0, own_.width, own_.height};
    }
    t.mono = t.s && t.s->mono;
    if (dc.s.clip) {
      for (const RECTL& r : dc.s.clip->rects) {
        RECT c{r.left + t.origin.x, r.top + t.origin.y, r.right + t.origin.x, r.bottom + t.origin.y};
        if (plat::rect_Clip(c, bounds)) t.clip.push_back(c);
      }
    } else {
      t.clip.push_back(bounds);
    }
    return t;
  }
  void drawn(Dc& dc) {
    if (dc.kind != DcKind::Memory || isPicture_) return;
    if (auto* bm = find<Bitmap>(dc.s.bitmap)) plat::gdi::bitmapDrawn(*bm);
  }

  BOOL patBlt(Dc& dc, const RECTL& rect, const Brush* brush, DWORD rop3) override;
  BOOL drawPath(Dc& dc, const Path& path, const Pen* pen, const Brush* brush) override;
  BOOL textOut(Dc& dc, const TextRun& run) override;
  BOOL textExtent(Dc& dc, const WCHAR* text, UINT count, bool glyphIndexes, SIZE* size) override;
  BOOL textMetrics(Dc& dc, TEXTMETRICW* metrics) override;
  BOOL stretchDib(Dc& dc, const RECTL& dst, const DibSource& src, const RECTL& srcRect, DWORD rop3) override;

 private:
  Surface own_;
  plat::PictureTarget picture_;
  bool isPicture_ = false;
};

// ---- brushes ------------------------------------------------------------------------------

// Rows of a brush: solid, hatched (the background in the context's
// background colour, or left alone when transparent) or a pattern.
struct BrushRows {
  bool solid = true;
  uint32_t colour = 0;
  Surface pattern;            // 8 x 8 for hatches, the DIB for patterns
  std::vector<uint8_t> keep;  // hatches drawn transparently: 1 where the hatch is
  POINT org{0, 0};
  bool transparent = false;
  bool make(const Dc& dc, const Brush* b, POINT origin) {
    org = origin;
    if (!b || b->style == BS_SOLID) {
      colour = b ? pixelOf(dc, b->given ? b->given : b->color) : 0;
      return true;
    }
    solid = false;
    if (b->style == BS_HATCHED) {
      // Hatch rows of 8 pixels: horizontal, vertical, diagonals, crosses.
      const uint32_t fg = pixelOf(dc, b->given ? b->given : b->color), bg = pixelOf(dc, dc.s.bkColor);
      transparent = dc.s.bkMode == TRANSPARENT;
      plat::surface_Make(pattern, 8, 8, bg);
      keep.assign(64, 0);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          bool on = false;
          switch (b->hatch) {
            case 0:
              on = y == 7;
              break;  // HS_HORIZONTAL
            case 1:
              on = x == 7;
              break;  // HS_VERTICAL
            case 2:
              on = x == y;
              break;  // HS_FDIAGONAL
            case 3:
              on = x == 7 - y;
              break;  // HS_BDIAGONAL
            case 4:
              on = x == 7 || y == 7;
              break;  // HS_CROSS
            default:
              on = x == y || x == 7 - y;
              break;  // HS_DIAGCROSS
          }
          if (on) {
            pattern.row(y)[x] = fg;
            keep[(size_t)y * 8 + x] = 1;
          }
        }
      return true;
    }
    if (b->style == BS_DIBPATTERNPT && !b->dib.empty()) {
      const auto* h = (const BITMAPINFOHEADER*)b->dib.data();
      plat::DibLayout l;
      if (!plat::dib_Check(h, b->dib.size(), l) || l.imageBytes > b->dib.size() - l.headerBytes) return false;
      const auto* table = (const RGBQUAD*)(b->dib.data() + h->biSize);
      const uint16_t* idx = b->usage == DIB_PAL_COLORS ? (const uint16_t*)table : nullptr;
      return plat::dib_Decode(l, table, b->dib.data() + l.headerBytes, pattern, false, &paletteOf(dc), idx);
    }
    colour = pixelOf(dc, b->color);
    solid = true;
    return true;
  }
  // Pixels [x, x + n) of row y (device coordinates); `mask` gets 0 where a
  // transparent hatch leaves the page alone.
  void row(int x, int y, int n, uint32_t* out, uint8_t* mask) const {
    if (solid) {
      std::fill(out, out + n, colour);
      if (mask) std::fill(mask, mask + n, 1);
      return;
    }
    const int pw = pattern.width, ph = pattern.height;
    const int py = (((y - org.y) % ph) + ph) % ph;
    const uint32_t* pr = pattern.row(py);
    for (int i = 0; i < n; ++i) {
      const int px = (((x + i - org.x) % pw) + pw) % pw;
      out[i] = pr[px];
      if (mask) mask[i] = transparent ? keep[(size_t)py * 8 + px] : 1;
    }
  }
};

// A ROP2 mix as the equivalent ROP3 (the pen in place of the pattern).
uint8_t rop3OfRop2(int rop2) {
  const int table = (rop2 - 1) & 15;  // bit (p << 1 | d)
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    const int p = i >> 2 & 1, d = i & 1;
    if (table >> (p << 1 | d) & 1) r |= (uint8_t)(1 << i);
  }
  return r;
}

// Applies `rop3` with the brush to the spans [x0, x1) of row y (device
// coordinates), within the target's clip.
void paintSpan(Target& t, const BrushRows& br, uint8_t rop3, int y, int x0, int x1) {
  const int sy = y + t.origin.y;
  std::vector<uint32_t> pat;
  std::vector<uint8_t> mask;
  for (const RECT& c : t.clip) {
    if (sy < c.top || sy >= c.bottom) continue;
    const int a = std::max<int>(x0 + t.origin.x, c.left), b = std::min<int>(x1 + t.origin.x, c.right);
    if (a >= b) continue;
    const int n = b - a;
    pat.resize((size_t)n);
    mask.resize((size_t)n);
    br.row(a - t.origin.x, y, n, pat.data(), br.transparent ? mask.data() : nullptr);
    uint32_t* d = t.s->row(sy) + a;
    if (!br.transparent) {
      plat::rop_Run(rop3, d, nullptr, pat.data(), n);
    } else {
      for (int i = 0; i < n; ++i)
        if (mask[(size_t)i]) plat::rop_Run(rop3, d + i, nullptr, pat.data() + i, 1);
    }
    if (t.mono)
      for (int i = 0; i < n; ++i) d[i] = (d[i] & 0xFFFFFF) ? 0xFFFFFF : 0;
  }
}

BOOL SurfaceDevice::patBlt(Dc& dc, const RECTL& rect, const Brush* brush, DWORD rop3) {
  Target t = target(dc);
  if (!t.s) return FALSE;
  BrushRows br;
  if (!br.make(dc, brush, dc.s.brushOrg)) return FALSE;
  for (LONG y = rect.top; y < rect.bottom; ++y) {
    const LONG sy = y + t.origin.y;
    if (sy < 0 || sy >= t.s->height) continue;
    paintSpan(t, br, (uint8_t)rop3, y, rect.left, rect.right);
  }
  drawn(dc);
  return TRUE;
}

// ---- paths ---------------------------------------------------------------------------------

struct Pt {
  double x, y;
};

// The figures of a path as polygons in device pixels, Beziers flattened.
std::vector<std::vector<Pt>> flatten(const Path& path, std::vector<bool>* closed) {
  std::vector<std::vector<Pt>> out;
  for (const PathFigure& f : path.figs) {
    std::vector<Pt> poly;
    if (f.pts.empty()) continue;
    auto P = [](const POINTFIX& p) { return Pt{p.x / 16.0, p.y / 16.0}; };
    poly.push_back(P(f.pts[0]));
    size_t i = 1;
    for (const auto& run : f.runs) {
      if (!run.bezier) {
        for (ULONG k = 0; k < run.count && i < f.pts.size(); ++k) poly.push_back(P(f.pts[i++]));
        continue;
      }
      for (ULONG k = 0; k + 2 < run.count + 0 && i + 2 < f.pts.size() + 0; k += 3) {
        const Pt p0 = poly.back(), p1 = P(f.pts[i]), p2 = P(f.pts[i + 1]), p3 = P(f.pts[i + 2]);
        i += 3;
        const double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                           std::hypot(p3.x - p2.x, p3.y - p2.y);
        const int steps = std::clamp((int)(len / 2), 4, 256);
        for (int s = 1; s <= steps; ++s) {
          const double u = (double)s / steps, v = 1 - u;
          poly.push_back(
              Pt{v * v * v * p0.x + 3 * v * v * u * p1.x + 3 * v * u * u * p2.x + u * u * u * p3.x,
                 v * v * v * p0.y + 3 * v * v * u * p1.y + 3 * v * u * u * p2.y + u * u * u * p3.y});
        }
      }
    }
    out.push_back(std::move(poly));
    if (closed) closed->push_back(f.closed);
  }
  return out;
}

// Spans of the polygons' inside, pixel centres, by the fill mode; `emit`
// gets (y, x0, x1).
template <class F>
void scanFill(const std::vector<std::vector<Pt>>& polys, bool winding, int yMin, int yMax, F emit) {
  double top = 1e18, bottom = -1e18;
  for (const auto& p : polys)
    for (const Pt& q : p) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
  if (top > bottom) return;
  const int y0 = std::max(yMin, (int)std::floor(top)), y1 = std::min(yMax, (int)std::ceil(bottom));
  struct X {
    double x;
    int dir;
  };
  std::vector<X> xs;
  for (int y = y0; y < y1; ++y) {
    const double cy = y + 0.5;
    xs.clear();
    for (const auto& p : polys) {
      const size_t n = p.size();
      for (size_t i = 0; i < n; ++i) {
        const Pt& a = p[i];
        const Pt& b = p[(i + 1) % n];
        if ((a.y <= cy) == (b.y <= cy)) continue;
        const double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
        xs.push_back({x, b.y > a.y ? 1 : -1});
      }
    }
    std::sort(xs.begin(), xs.end(), [](const X& a, const X& b) { return a.x < b.x; });
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += winding ? xs[i].dir : 1;
      const bool inside = winding ? wind != 0 : (wind & 1);
      if (!inside) continue;
      const int a = (int)std::ceil(xs[i].x - 0.5), b = (int)std::ceil(xs[i + 1].x - 0.5);
      if (a < b) emit(y, a, b);
    }
  }
}

BOOL SurfaceDevice::drawPath(Dc& dc, const Path& path, const Pen* pen, const Brush* brush) {
  Target t = target(dc);
  if (!t.s) return FALSE;
  std::vector<bool> closed;
  auto polys = flatten(path, &closed);
  const int yMin = -t.origin.y, yMax = t.s->height - t.origin.y;
  if (brush) {
    BrushRows br;
    if (!br.make(dc, brush, dc.s.brushOrg)) return FALSE;
    const uint8_t rop3 = rop3OfRop2(dc.s.rop2);
    scanFill(polys, dc.s.polyFillMode == WINDING, yMin, yMax,
             [&](int y, int a, int b) { paintSpan(t, br, rop3, y, a, b); });
  }
  if (pen) {
    BrushRows br;
    br.colour = pixelOf(dc, pen->given ? pen->given : pen->color);
    const uint8_t rop3 = rop3OfRop2(dc.s.rop2);
    const double width = pen->width <= 1 ? 1 : pen->width;
    for (size_t f = 0; f < polys.size(); ++f) {
      auto& p = polys[f];
      if (closed[f] && p.size() > 1) p.push_back(p[0]);
      if (width <= 1) {
        // One-pixel lines, the last point of an open figure left out.
        std::vector<char> dashOn;
        int step = 0;
        const DWORD dash = pen->dash();
        auto on = [&]() {
          ++step;
          switch (dash) {
            case PS_DASH:
              return (step - 1) % 24 < 18;
            case PS_DOT:
            case PS_ALTERNATE:
              return (step - 1) % 6 < 3;
            case PS_DASHDOT:
              return (step - 1) % 30 < 18 || ((step - 1) % 30 >= 24 && (step - 1) % 30 < 27);
            default:
              return true;
          }
        };
        for (size_t i = 0; i + 1 < p.size(); ++i) {
          int x0 = (int)std::lround(p[i].x), y0 = (int)std::lround(p[i].y);
          const int x1 = (int)std::lround(p[i + 1].x), y1 = (int)std::lround(p[i + 1].y);
          const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1,
                    sy = y0 < y1 ? 1 : -1;
          int err = dx + dy;
          while (x0 != x1 || y0 != y1) {
            if (on()) paintSpan(t, br, rop3, y0, x0, x0 + 1);
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
          }
          if (closed[f] && i + 2 == p.size() && on()) paintSpan(t, br, rop3, y0, x0, x0 + 1);
        }
        continue;
      }
      // Wide pens: each segment a band, each point a disc, gathered in a
      // mask so overlaps are painted once.
      double l = 1e18, tp = 1e18, r = -1e18, b = -1e18;
      for (const Pt& q : p)
        l = std::min(l, q.x), r = std::max(r, q.x), tp = std::min(tp, q.y), b = std::max(b, q.y);
      const double h = width / 2;
      const int mx = (int)std::floor(l - h) - 1, my = (int)std::floor(tp - h) - 1;
      const int mw = (int)std::ceil(r + h) + 2 - mx, mh = (int)std::ceil(b + h) + 2 - my;
      if ((int64_t)mw * mh > plat::kMaxSurfacePixels) continue;
      std::vector<uint8_t> mask((size_t)mw * mh, 0);
      auto mark = [&](const std::vector<std::vector<Pt>>& shape) {
        scanFill(shape, true, my, my + mh, [&](int y, int a, int c) {
          for (int x = std::max(a, mx); x < std::min(c, mx + mw); ++x)
            mask[(size_t)(y - my) * mw + (x - mx)] = 1;
        });
      };
      for (size_t i = 0; i + 1 < p.size(); ++i) {
        const double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y, len = std::hypot(dx, dy);
        if (len > 0) {
          const double nx = -dy / len * h, ny = dx / len * h;
          mark({{Pt{p[i].x + nx, p[i].y + ny}, Pt{p[i + 1].x + nx, p[i + 1].y + ny},
                 Pt{p[i + 1].x - nx, p[i + 1].y - ny}, Pt{p[i].x - nx, p[i].y - ny}}});
        }
      }
      for (const Pt& q : p) {
        std::vector<Pt> disc;
        for (int k = 0; k < 16; ++k)
          disc.push_back(Pt{q.x + h * std::cos(k * M_PI / 8), q.y + h * std::sin(k * M_PI / 8)});
        mark({disc});
      }
      for (int y = 0; y < mh; ++y) {
        int x = 0;
        while (x < mw) {
          if (!mask[(size_t)y * mw + x]) {
            ++x;
            continue;
          }
          int e = x;
          while (e < mw && mask[(size_t)y * mw + e]) ++e;
          paintSpan(t, br, rop3, y + my, x + mx, e + mx);
          x = e;
        }
      }
    }
  }
  drawn(dc);
  return TRUE;
}

// ---- text --------------------------------------------------------------------------------

LOGFONTW fontOfDc(const Dc& dc) {
  if (auto* f = find<Font>(dc.s.font)) {
    LOGFONTW lf = f->lf;
    // The stock fonts name faces of their own; they draw with the default.
    return lf;
  }
  LOGFONTW lf{};
  lf.lfHeight = -11;
  return lf;
}

BOOL SurfaceDevice::textExtent(Dc& dc, const WCHAR* text, UINT count, bool, SIZE* size) {
  const LOGFONTW lf = fontOfDc(dc);
  plat::TextFontMetrics m;
  if (!plat::text_Metrics(lf, m)) return FALSE;
  size->cx = plat::text_Advances(lf, text, (int)count, nullptr);
  size->cy = m.height;
  return TRUE;
}

BOOL SurfaceDevice::textMetrics(Dc& dc, TEXTMETRICW* tm) {
  const LOGFONTW lf = fontOfDc(dc);
  plat::TextFontMetrics m;
  if (!plat::text_Metrics(lf, m)) return FALSE;
  *tm = TEXTMETRICW{};
  tm->tmHeight = m.height;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmInternalLeading = m.internalLeading;
  tm->tmExternalLeading = m.externalLeading;
  tm->tmAveCharWidth = m.aveCharWidth;
  tm->tmMaxCharWidth = m.maxCharWidth;
  tm->tmWeight = m.weight;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = m.italic;
  tm->tmUnderlined = m.underline;
  tm->tmStruckOut = m.strikeOut;
  tm->tmPitchAndFamily = (BYTE)((m.fixedPitch ? 0 : 1) | (m.trueType ? 6 : 0));
  tm->tmCharSet = (BYTE)m.charSet;
  return TRUE;
}

BOOL SurfaceDevice::textOut(Dc& dc, const TextRun& run) {
  Target t = target(dc);
  if (!t.s) return FALSE;
  const LOGFONTW lf = fontOfDc(dc);
  plat::TextFontMetrics m;
  if (!plat::text_Metrics(lf, m)) return FALSE;
  std::vector<int> adv(run.count);
  int width = 0;
  if (!run.dx.empty()) {
    for (UINT i = 0; i < run.count; ++i) width += adv[i] = (int)run.dx[i];
  } else {
    width = plat::text_Advances(lf, run.text, (int)run.count, adv.data());
  }
  BrushRows bk;
  bk.colour = pixelOf(dc, dc.s.bkColor);
  if ((run.options & ETO_OPAQUE) && run.hasRect)
    for (LONG y = run.rect.top; y < run.rect.bottom; ++y)
      paintSpan(t, bk, 0xF0, y, run.rect.left, run.rect.right);
  if (dc.s.bkMode == OPAQUE && run.count) {
    RECTL box{run.origin.x, run.origin.y - m.ascent, run.origin.x + width, run.origin.y + m.descent};
    if (box.left > box.right) std::swap(box.left, box.right);
    if ((run.options & ETO_CLIPPED) && run.hasRect) {
      box.left = std::max(box.left, run.rect.left);
      box.right = std::min(box.right, run.rect.right);
      box.top = std::max(box.top, run.rect.top);
      box.bottom = std::min(box.bottom, run.rect.bottom);
    }
    for (LONG y = box.top; y < box.bottom; ++y) paintSpan(t, bk, 0xF0, y, box.left, box.right);
  }
  // Text of a window's picture that leaves the room it is drawn in shows
  // cut.
  if (isPicture_ && picture_.window && run.count && !fontOfDc(dc).lfEscapement) {
    RECT room{0, 0, 0, 0};
    for (const RECT& c : t.clip) {
      if (room.right <= room.left) {
        room = c;
      } else {
        room = RECT{std::min(room.left, c.left), std::min(room.top, c.top), std::max(room.right, c.right),
                    std::max(room.bottom, c.bottom)};
      }
    }
    if ((run.options & ETO_CLIPPED) && run.hasRect) {
      RECT r{run.rect.left + t.origin.x, run.rect.top + t.origin.y, run.rect.right + t.origin.x,
             run.rect.bottom + t.origin.y};
      if (!plat::rect_Clip(room, r)) room = RECT{0, 0, 0, 0};
    }
    const int left = run.origin.x + t.origin.x;
    const int baseline = run.origin.y + t.origin.y;
    if (room.right <= room.left ||
        plat::picture_Leaves(room, std::min(left, left + width), std::abs(width), baseline - m.ascent,
                             baseline + m.descent, picture_.rows))
      plat::picture_NoteClipped(picture_.window);
  }
  const uint32_t ink = pixelOf(dc, dc.s.textColor);
  for (const RECT& c : t.clip) {
    RECT cl = c;
    if ((run.options & ETO_CLIPPED) && run.hasRect) {
      RECT r{run.rect.left + t.origin.x, run.rect.top + t.origin.y, run.rect.right + t.origin.x,
             run.rect.bottom + t.origin.y};
      if (!plat::rect_Clip(cl, r)) continue;
    }
    plat::text_Draw(*t.s, cl, lf, run.origin.x + t.origin.x, run.origin.y + t.origin.y, run.text,
                    (int)run.count, ink, run.dx.empty() ? nullptr : adv.data());
  }
  if (t.mono)
    for (auto& p : t.s->px) p = (p & 0xFFFFFF) ? 0xFFFFFF : 0;
  drawn(dc);
  return TRUE;
}

// ---- blits ---------------------------------------------------------------------------------

// The source of a blit as rows of pixels of the destination's kind.
struct BlitSource {
  const Surface* s = nullptr;
  // Monochrome sources on colour targets: white is the destination's
  // background colour, black its text colour. Colour sources on monochrome
  // targets: the source's background colour is white, the rest black.
  bool monoToColour = false, colourToMono = false;
  uint32_t white = 0xFFFFFF, black = 0, srcBk = 0xFFFFFF;
};

// Copies `src` (rectangle sx, sy, sw, sh; negative sizes mirror) onto the
// device rectangle (dx, dy, dw, dh) of the target with rop3 and the brush.
void blit(Target& t, const BlitSource& src, const BrushRows* br, uint8_t rop3, int dx, int dy, int dw, int dh,
          int sx, int sy, int sw, int sh) {
  bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
  if (dw < 0) dx += dw, dw = -dw;
  if (dh < 0) dy += dh, dh = -dh;
  if (sw < 0) sx += sw, sw = -sw;
  if (sh < 0) sy += sh, sh = -sh;
  if (!dw || !dh) return;
  const bool useSrc = plat::rop_UsesSource(rop3) && src.s;
  if (plat::rop_UsesSource(rop3) && (!src.s || !sw || !sh)) return;
  std::vector<uint32_t> srow, prow;
  std::vector<int> mapX((size_t)dw);
  for (int i = 0; i < dw; ++i) {
    const int k = mirrorX ? dw - 1 - i : i;
    mapX[(size_t)i] = sx + (int)(((int64_t)2 * k + 1) * sw / (2 * (int64_t)dw));
  }
  for (int j = 0; j < dh; ++j) {
    const int y = dy + j, ty = y + t.origin.y;
    if (ty < 0 || ty >= t.s->height) continue;
    const int k = mirrorY ? dh - 1 - j : j;
    const int srcY = sy + (int)(((int64_t)2 * k + 1) * sh / (2 * (int64_t)dh));
    for (const RECT& c : t.clip) {
      if (ty < c.top || ty >= c.bottom) continue;
      const int a = std::max<int>(dx + t.origin.x, c.left), b = std::min<int>(dx + dw + t.origin.x, c.right);
      if (a >= b) continue;
      const int n = b - a, off = a - (dx + t.origin.x);
      if (useSrc) {
        srow.resize((size_t)n);
        const bool rowIn = srcY >= 0 && srcY < src.s->height;
        const uint32_t* sr = rowIn ? src.s->row(srcY) : nullptr;
        for (int i = 0; i < n; ++i) {
          const int x = mapX[(size_t)(off + i)];
          uint32_t p = sr && x >= 0 && x < src.s->width ? sr[x] : 0xFFFFFF;
          if (src.monoToColour) p = p ? src.white : src.black;
          if (src.colourToMono) p = p == src.srcBk ? 0xFFFFFF : 0;
          srow[(size_t)i] = p;
        }
      }
      if (br) {
        prow.resize((size_t)n);
        br->row(a - t.origin.x, y, n, prow.data(), nullptr);
      }
      plat::rop_Run(rop3, t.s->row(ty) + a, useSrc ? srow.data() : nullptr, br ? prow.data() : nullptr, n);
    }
  }
  if (t.mono)
    for (auto& p : t.s->px) p = (p & 0xFFFFFF) ? 0xFFFFFF : 0;
}

BOOL SurfaceDevice::stretchDib(Dc& dc, const RECTL& dst, const DibSource& src, const RECTL& srcRect,
                               DWORD rop3) {
  Target t = target(dc);
  if (!t.s) return FALSE;
  plat::DibLayout l;
  l.width = src.width;
  l.height = src.height;
  l.topDown = true;  // rows are read through src.row()
  l.bits = src.bpp;
  l.colours = src.colours;
  l.stride = src.stride;
  const BITMAPINFOHEADER& h = src.info->bmiHeader;
  if (h.biCompression == 3)
    std::memcpy(l.masks, (const BYTE*)src.info + h.biSize, 12);
  else if (src.bpp == 16)
    l.masks[0] = 0x7C00, l.masks[1] = 0x3E0, l.masks[2] = 0x1F;
  else if (src.bpp == 32)
    l.masks[0] = 0xFF0000, l.masks[1] = 0xFF00, l.masks[2] = 0xFF;
  // Rows top-down in one block, so the decoder reads them in order.
  std::vector<BYTE> rows(src.stride * (size_t)src.height);
  for (LONG y = 0; y < src.height; ++y)
    std::memcpy(rows.data() + src.stride * (size_t)y, src.row(y), src.stride);
  const auto* table = (const RGBQUAD*)((const BYTE*)src.info + h.biSize);
  Surface s;
  if (!plat::dib_Decode(l, table, rows.data(), s, true, &paletteOf(dc),
                        src.usage == DIB_PAL_COLORS ? (const uint16_t*)table : nullptr))
    return FALSE;
  BlitSource bs;
  bs.s = &s;
  bs.monoToColour = false;
  bs.colourToMono = t.mono && !s.mono;
  BrushRows br;
  const bool pat = plat::rop_UsesPattern((uint8_t)rop3);
  if (pat && !br.make(dc, find<Brush>(dc.s.brush), dc.s.brushOrg)) return FALSE;
  blit(t, bs, pat ? &br : nullptr, (uint8_t)rop3, dst.left, dst.top, dst.right - dst.left,
       dst.bottom - dst.top, srcRect.left, srcRect.top, srcRect.right - srcRect.left,
       srcRect.bottom - srcRect.top);
  drawn(dc);
  return TRUE;
}

SurfaceDevice* surfaceDeviceOf(Dc* d) { return d ? dynamic_cast<SurfaceDevice*>(d->device.get()) : nullptr; }

// Logical to device for the blit calls: origins and right-to-left layout.
POINTL devicePoint(Dc& d, int x, int y) { return toDevice(d, x, y); }

}  // namespace

namespace plat::gdi {

std::unique_ptr<Device> memoryDevice() { return std::make_unique<SurfaceDevice>(); }

std::unique_ptr<Device> windowDevice(HWND window) {
  plat::PictureTarget t;
  if (window && plat::picture_TargetOf(window, t)) return std::make_unique<SurfaceDevice>(t);
  RECT r{0, 0, 0, 0};
  if (window) GetClientRect(window, &r);
  return std::make_unique<SurfaceDevice>(SIZE{std::max<LONG>(1, r.right), std::max<LONG>(1, r.bottom)});
}

}  // namespace plat::gdi

HDC plat::picture_OpenDc(const PictureTarget& t, HWND window) {
  std::lock_guard lk(lock());
  Handle h = newDc(DcKind::Display, std::make_unique<SurfaceDevice>(t));
  if (auto* d = find<Dc>(h)) d->window = window;
  return handle<HDC>(h);
}

// ---- memory contexts and bitmaps ---------------------------------------------------------

HDC WINAPI CreateCompatibleDC(HDC dc) {
  std::lock_guard lk(lock());
  if (dc && !find<Dc>(dc)) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return handle<HDC>(newDc(DcKind::Memory, std::make_unique<SurfaceDevice>()));
}

HBITMAP plat::gdi::bitmapFromSurface(Surface&& s, int resource) {
  std::lock_guard lk(lock());
  auto b = std::make_unique<Bitmap>();
  b->bitsPixel = s.mono ? 1 : 32;
  b->px = std::move(s);
  b->resource = resource;
  return handle<HBITMAP>(add(std::move(b)));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  if (!d) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A memory context holding the 1 x 1 stock bitmap is monochrome.
  bool mono = false;
  if (d->kind == DcKind::Memory)
    if (auto* bm = find<Bitmap>(d->s.bitmap)) mono = bm->px.mono;
  Surface s;
  if (!plat::surface_Make(s, width, height, 0, mono)) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return plat::gdi::bitmapFromSurface(std::move(s));
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
  if (planes != 1 || (bitsPixel != 1 && bitsPixel != 32)) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Surface s;
  if (!plat::surface_Make(s, width, height, 0, bitsPixel == 1)) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bits) {
    // Rows of whole 16-bit words, top-down.
    const auto* p = (const BYTE*)bits;
    const size_t stride = bitsPixel == 1 ? ((size_t)width + 15) / 16 * 2 : (size_t)width * 4;
    for (int y = 0; y < height; ++y) {
      const BYTE* r = p + stride * (size_t)y;
      uint32_t* o = s.row(y);
      for (int x = 0; x < width; ++x) {
        if (bitsPixel == 1) {
          o[x] = (r[x >> 3] >> (7 - (x & 7)) & 1) ? 0xFFFFFF : 0;
        } else {
          uint32_t v;
          std::memcpy(&v, r + (size_t)x * 4, 4);
          o[x] = v & 0xFFFFFF;
        }
      }
    }
  }
  std::lock_guard lk(lock());
  return plat::gdi::bitmapFromSurface(std::move(s));
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
  if (bits) *bits = nullptr;
  plat::DibLayout l;
  if (!info || section || offset || !plat::dib_Check(&info->bmiHeader, SIZE_MAX, l) ||
      (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lk(lock());
  Dc* d = dc ? find<Dc>(dc) : nullptr;
  if (dc && !d) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto b = std::make_unique<Bitmap>();
  b->dibHeader = info->bmiHeader;
  b->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
  b->dibHeader.biClrUsed = (DWORD)(l.bits <= 8 ? l.colours : 0);
  const auto* table = (const RGBQUAD*)((const BYTE*)info + info->bmiHeader.biSize);
  if (l.bits <= 8) {
    b->dibTable.assign((size_t)1 << l.bits, RGBQUAD{0, 0, 0, 0});
    for (size_t i = 0; i < l.colours; ++i) {
      if (usage == DIB_PAL_COLORS) {
        const uint16_t k = ((const uint16_t*)table)[i];
        const auto& pal = d ? paletteOf(*d) : std::vector<PALETTEENTRY>{};
        if (k < pal.size()) b->dibTable[i] = RGBQUAD{pal[k].peBlue, pal[k].peGreen, pal[k].peRed, 0};
      } else {
        b->dibTable[i] = table[i];
      }
    }
  }
  if (l.bits == 16 || (l.bits == 32 && info->bmiHeader.biCompression == 3)) {
    // The stand-in keeps 16-bit sections as 5-5-5 and 32-bit ones as 8-8-8.
    b->dibHeader.biCompression = BI_RGB;
  }
  b->dibStore.assign(l.imageBytes + 4, 0);
  b->dibBits = b->dibStore.data();
  if (!plat::surface_Make(b->px, l.width, l.height, 0, false)) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bits) *bits = b->dibBits;
  b->bitsPixel = l.bits;
  return handle<HBITMAP>(add(std::move(b)));
}

namespace {

struct BlitEnds {
  Dc* dst = nullptr;
  Dc* src = nullptr;
};

BOOL stretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(hdst);
  const uint8_t rop3 = (uint8_t)(rop >> 16);
  const bool needSrc = plat::rop_UsesSource(rop3);
  Dc* s = needSrc ? find<Dc>(hsrc) : nullptr;
  if (!d || (needSrc && !s)) {
    fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  SurfaceDevice* dd = surfaceDeviceOf(d);
  SurfaceDevice* sd = s ? surfaceDeviceOf(s) : nullptr;
  if (needSrc && !sd) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Destination corners in device coordinates (a right-to-left layout
  // mirrors them, and with them the picture).
  const POINTL a = devicePoint(*d, x, y), b = devicePoint(*d, x + w, y + h);
  Target st;
  if (sd) st = sd->target(*s);
  BlitSource bs;
  if (sd) {
    if (!st.s) {
      fail(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    bs.s = st.s;
  }
  const POINTL sa = s ? devicePoint(*s, sx, sy) : POINTL{0, 0};
  const POINTL sb = s ? devicePoint(*s, sx + sw, sy + sh) : POINTL{0, 0};
  if (!dd) {
    // A printer: the source goes as a 32-bit device-independent bitmap.
    if (!d->device || !bs.s) return FALSE;
    const Surface& src = *bs.s;
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER));
    auto* hdr = (BITMAPINFOHEADER*)info.data();
    *hdr = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), src.width, -src.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    DibSource ds;
    ds.info = (const BITMAPINFO*)info.data();
    ds.bits = (const BYTE*)src.px.data();
    ds.width = src.width;
    ds.height = src.height;
    ds.topDown = true;
    ds.bpp = 32;
    ds.stride = (size_t)src.width * 4;
    RECTL dr{a.x, a.y, b.x, b.y};
    RECTL sr{sa.x + st.origin.x, sa.y + st.origin.y, sb.x + st.origin.x, sb.y + st.origin.y};
    return d->device->stretchDib(*d, dr, ds, sr, rop3);
  }
  Target t = dd->target(*d);
  if (!t.s) return FALSE;
  if (bs.s) {
    bs.monoToColour = bs.s->mono && !t.mono;
    bs.colourToMono = !bs.s->mono && t.mono;
    bs.white = pixelOf(*d, d->s.bkColor);
    bs.black = pixelOf(*d, d->s.textColor);
    bs.srcBk = pixelOf(*s, s->s.bkColor);
  }
  BrushRows br;
  const bool pat = plat::rop_UsesPattern(rop3);
  if (pat && !br.make(*d, find<Brush>(d->s.brush), d->s.brushOrg)) return FALSE;
  blit(t, bs, pat ? &br : nullptr, rop3, a.x, a.y, b.x - a.x, b.y - a.y, sa.x + st.origin.x,
       sa.y + st.origin.y, sb.x - sa.x, sb.y - sa.y);
  dd->drawn(*d);
  return TRUE;
}

}  // namespace

BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  return stretchBlt(dst, x, y, width, height, src, sx, sy, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                       DWORD rop) {
  return stretchBlt(dst, x, y, width, height, src, sx, sy, sw, sh, rop);
}

int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                     UINT usage) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  Bitmap* b = find<Bitmap>(bitmap);
  if (!d || !b || !info) {
    fail(!info ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  Surface& s = *plat::gdi::bitmapSurface(*b);
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (h.biBitCount == 0) {
    // Only the format is asked for.
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)(s.mono ? 1 : 32);
    h.biCompression = BI_RGB;
    h.biSizeImage = (DWORD)(((size_t)s.width * h.biBitCount + 31) / 32 * 4 * s.height);
    h.biClrUsed = 0;
    return s.height;
  }
  // The caller's header must describe the bitmap's size and a depth the
  // stand-in writes; checked before anything is written.
  plat::DibLayout l;
  BITMAPINFOHEADER probe = h;
  probe.biClrUsed = 0;
  probe.biCompression = BI_RGB;
  if (!plat::dib_Check(&probe, SIZE_MAX, l) || l.width != s.width || l.height != s.height ||
      h.biBitCount == 16 || (h.biCompression != BI_RGB)) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (start >= (UINT)s.height) return 0;
  const UINT count = std::min<UINT>(lines, (UINT)s.height - start);
  // Scan lines count from the bottom for a bottom-up request.
  const int first = l.topDown ? (int)start : s.height - (int)start - (int)count;
  RGBQUAD* table = h.biBitCount <= 8 ? info->bmiColors : nullptr;
  if (bits) {
    std::vector<RGBQUAD> t(256);
    plat::dib_Encode(s, first, (int)count, h.biBitCount, l.topDown, (uint8_t*)bits, t.data());
    if (table) std::memcpy(table, t.data(), ((size_t)1 << h.biBitCount) * sizeof(RGBQUAD));
  } else if (table) {
    const auto& t = plat::dib_StandardTable(h.biBitCount);
    std::memcpy(table, t.data(), t.size() * sizeof(RGBQUAD));
  }
  h.biSizeImage = (DWORD)l.imageBytes;
  return (int)count;
}

int WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                     UINT usage) {
  std::lock_guard lk(lock());
  Dc* d = dc ? find<Dc>(dc) : nullptr;
  Bitmap* b = find<Bitmap>(bitmap);
  plat::DibLayout l;
  if (!b || (dc && !d)) {
    fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!info || !bits || !plat::dib_Check(&info->bmiHeader, SIZE_MAX, l)) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Surface& s = *plat::gdi::bitmapSurface(*b);
  if (start >= (UINT)l.height || l.width != s.width) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT count = std::min<UINT>(lines, (UINT)l.height - start);
  // Decode the rows given as a bitmap of their own.
  plat::DibLayout part = l;
  part.height = (int)count;
  const auto* table = (const RGBQUAD*)((const BYTE*)info + info->bmiHeader.biSize);
  static const std::vector<PALETTEENTRY> none;
  Surface rows;
  if (!plat::dib_Decode(part, table, bits, rows, false, d ? &paletteOf(*d) : &none,
                        usage == DIB_PAL_COLORS ? (const uint16_t*)table : nullptr)) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int first = l.topDown ? (int)start : l.height - (int)start - (int)count;
  for (UINT i = 0; i < count; ++i) {
    const int y = first + (int)i;
    if (y < 0 || y >= s.height) continue;
    uint32_t* o = s.row(y);
    const uint32_t* r = rows.row((int)i);
    for (int x = 0; x < s.width; ++x) o[x] = s.mono ? ((r[x] & 0xFFFFFF) ? 0xFFFFFF : 0) : r[x];
  }
  plat::gdi::bitmapDrawn(*b);
  return (int)count;
}

DWORD WINAPI SetLayout(HDC dc, DWORD layout) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  if (!d) {
    fail(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  const DWORD before = d->s.layout;
  d->s.layout = layout & (LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
  d->s.mirrorWidth = d->device ? d->device->size(*d).cx : 0;
  return before;
}

DWORD WINAPI GetLayout(HDC dc) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  if (!d) {
    fail(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  return d->s.layout;
}
