// GDI stand-in: regions as bands of rectangles, their combinations and the
// polygon scan.
#include <algorithm>
#include <cmath>

#include "gdi_state.h"

namespace plat::gdi {

namespace {

// Rows a polygon region is scanned over: far beyond any page, so that
// polygons reaching out to the 32-bit range cost a bounded time.
constexpr LONG kScanLimit = 1 << 17;

// Comparing the lists one by one amounts to comparing areas, because pushBand joins equal
// neighbouring bands and the span builders join touching spans, giving one shape one list.
bool same(const std::vector<RECTL>& a, const std::vector<RECTL>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const RECTL& x, const RECTL& y) {
           return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
         });
}

// Half-open run of pixels in one band: left belongs to it, right does not.
struct Span {
  LONG left, right;
};

// Appends a band's spans, merging it into the band above when that band
// ends where this one starts and has the same spans.
void pushBand(std::vector<RECTL>& out, LONG top, LONG bottom, const std::vector<Span>& spans) {
  // An empty band stores nothing, so a gap in y shows only as a jump between one band's bottom and
  // the next band's top.
  if (spans.empty() || top >= bottom) return;
  size_t n = spans.size();
  if (out.size() >= n) {
    size_t first = out.size() - n;
    const LONG prevTop = out[first].top, prevBottom = out[first].bottom;
    // The last n rectangles must be the whole band above, so the one before them must have another
    // top. With three spans above and n = 2, the tops match and nothing is merged.
    bool same = prevBottom == top && (first == 0 || out[first - 1].top != prevTop);
    for (size_t i = 0; same && i < n; ++i)
      same = out[first + i].top == prevTop && out[first + i].left == spans[i].left &&
             out[first + i].right == spans[i].right;
    if (same) {
      for (size_t i = first; i < out.size(); ++i) out[i].bottom = bottom;
      return;
    }
  }
  for (const Span& s : spans) out.push_back(RECTL{s.left, top, s.right, bottom});
}

// The spans of the band of `rects` that covers row y (rects banded), with
// `at` moved past bands above y.
void bandAt(const std::vector<RECTL>& rects, size_t& at, LONG y, std::vector<Span>& out) {
  // The cursor only moves forward, so calls sharing one `at` must pass rising y. It stops on the
  // first rectangle of a band, which lets several slabs read the same tall band.
  out.clear();
  while (at < rects.size() && rects[at].bottom <= y) ++at;
  if (at >= rects.size() || rects[at].top > y) return;
  for (size_t i = at; i < rects.size() && rects[i].top == rects[at].top; ++i)
    out.push_back({rects[i].left, rects[i].right});
}

// With a = [0,10), b = [5,15) and RGN_XOR, the sweep turns on at 0, off at 5, on at 10 and off at
// 15, giving [0,5) and [10,15).
void combineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode, std::vector<Span>& out) {
  out.clear();
  // Sweep over the edges of both; inside-counts decide by the mode.
  std::vector<std::pair<LONG, int>> edges;  // x, +-1 for a, +-2 for b
  edges.reserve(2 * (a.size() + b.size()));
  for (const Span& s : a) edges.push_back({s.left, 1}), edges.push_back({s.right, -1});
  for (const Span& s : b) edges.push_back({s.left, 2}), edges.push_back({s.right, -2});
  // Sorting by x alone is enough, since the order of edges at the same x has no effect on the
  // result.
  std::sort(edges.begin(), edges.end(), [](auto& x, auto& y) { return x.first < y.first; });
  int inA = 0, inB = 0;
  auto inside = [&] {
    const bool x = inA > 0, y = inB > 0;
    switch (mode) {
      case RGN_AND:
        return x && y;
      case RGN_OR:
        return x || y;
      case RGN_XOR:
        return x != y;
      case RGN_DIFF:
        return x && !y;
      default:
        return x;
    }
  };
  bool was = false;
  LONG start = 0;
  for (size_t i = 0; i < edges.size();) {
    const LONG x = edges[i].first;
    // Takes in every edge at this x before deciding. Otherwise [0,5) and [5,10) under RGN_OR would
    // break at 5 instead of coming out as [0,10).
    for (; i < edges.size() && edges[i].first == x; ++i) {
      const int e = edges[i].second;
      if (e == 1 || e == -1)
        inA += e;
      else
        inB += e / 2;
    }
    const bool now = inside();
    if (now && !was) start = x;
    if (!now && was && x > start) out.push_back({start, x});
    was = now;
  }
}

}  // namespace

RECTL RegionData::box() const {
  if (rects.empty()) return RECTL{0, 0, 0, 0};
  // The bands run downwards, so the first rectangle already has the smallest top; the loop widens
  // only the other three sides.
  RECTL b = rects.front();
  for (const RECTL& r : rects) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// Accepts corners in either order. Zero width or height gives a region without rectangles, which
// is how emptiness is represented.
RegionData RegionData::rect(const RECTL& r) {
  RegionData d;
  RECTL o{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
  if (o.left < o.right && o.top < o.bottom) d.rects.push_back(o);
  return d;
}

// The points of all polygons lie back to back in pts, counts[p] for each. The scan collects the
// crossings of all polygons together, so overlaps between them follow the fill mode too.
RegionData RegionData::polygon(const POINTL* pts, const INT* counts, int polygons, int fillMode) {
  RegionData d;
  d.fillMode = fillMode;
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double top = 1e300, bottom = -1e300;
  size_t at = 0;
  for (int p = 0; p < polygons; ++p) {
    const int n = counts[p];
    std::vector<POINTL> poly(pts + at, pts + at + n);
    for (int i = 0; i < n; ++i) {
      const POINTL& a = pts[at + i];
      const POINTL& b = pts[at + (i + 1) % n];
      top = std::min(top, (double)a.y);
      bottom = std::max(bottom, (double)a.y);
      // A level edge crosses no row centre and would divide by zero in the slope below. Its y has
      // already counted towards top and bottom.
      if (a.y == b.y) continue;
      // Edges are stored top to bottom, with dir keeping the drawn direction for the winding
      // count.
      if (a.y < b.y)
        edges.push_back({(double)a.x, (double)a.y, (double)b.x, (double)b.y, 1});
      else
        edges.push_back({(double)b.x, (double)b.y, (double)a.x, (double)a.y, -1});
    }
    d.outline.push_back(std::move(poly));
    at += (size_t)n;
  }
  if (edges.empty()) {
    d.outline.clear();
    return d;
  }
  // Finds the rows whose centres lie between top and bottom: 3 and 7 give ceil(2.5) = 3 and
  // ceil(6.5) = 7, so rows 3 to 6.
  const LONG y0 = (LONG)std::max<double>(std::ceil(top - 0.5), -kScanLimit);
  const LONG y1 = (LONG)std::min<double>(std::ceil(bottom - 0.5), kScanLimit);
  std::vector<std::pair<double, int>> xs;
  std::vector<Span> spans;
  for (LONG y = y0; y < y1; ++y) {
    // Vertices have whole coordinates, so a row centre never passes exactly through one.
    const double cy = y + 0.5;
    xs.clear();
    for (const Edge& e : edges)
      if (e.y0 <= cy && cy < e.y1) xs.push_back({e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    std::sort(xs.begin(), xs.end());
    spans.clear();
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // For crossings with directions +1, +1, -1, -1, WINDING counts 1, 2, 1 and fills all three
      // gaps; ALTERNATE counts 1, 2, 3 and leaves the middle one out.
      wind += fillMode == WINDING ? xs[i].second : 1;
      const bool in = fillMode == WINDING ? wind != 0 : (wind & 1) != 0;
      if (!in) continue;
      // Pixels whose centre lies inside.
      const double l = std::max(std::ceil(xs[i].first - 0.5), -2147483647.0);
      const double r = std::min(std::ceil(xs[i + 1].first - 0.5), 2147483647.0);
      // Crossings at 2.3 and 5.6 give l = 2 and r = 6, pixels 2 to 5. A gap without a pixel centre
      // gives l >= r.
      if (l >= r) continue;
      // Neighbouring filled gaps share a crossing, so they are joined here to keep the spans of a
      // row apart from each other.
      if (!spans.empty() && spans.back().right >= (LONG)l)
        spans.back().right = std::max(spans.back().right, (LONG)r);
      else
        spans.push_back({(LONG)l, (LONG)r});
    }
    pushBand(d.rects, y, y + 1, spans);
  }
  // A sliver can miss every pixel centre; it then counts as empty and keeps no outline.
  if (d.rects.empty()) d.outline.clear();
  return d;
}

// Cuts the plane at every top and bottom of either region. Inside one slab both span lists are
// constant, so one combineSpans call settles it, and pushBand rejoins slabs that come out alike.
RegionData RegionData::combine(const RegionData& a, const RegionData& b, int mode) {
  RegionData out;
  std::vector<LONG> ys;
  ys.reserve(2 * (a.rects.size() + b.rects.size()));
  for (const RECTL& r : a.rects) ys.push_back(r.top), ys.push_back(r.bottom);
  for (const RECTL& r : b.rects) ys.push_back(r.top), ys.push_back(r.bottom);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  size_t ia = 0, ib = 0;
  std::vector<Span> sa, sb, so;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    bandAt(a.rects, ia, ys[i], sa);
    bandAt(b.rects, ib, ys[i], sb);
    combineSpans(sa, sb, mode, so);
    pushBand(out.rects, ys[i], ys[i + 1], so);
  }
  // The outline survives when the area did not change.
  if (same(out.rects, a.rects)) {
    out.outline = a.outline;
    out.fillMode = a.fillMode;
  } else if (same(out.rects, b.rects) && mode != RGN_DIFF && mode != RGN_XOR) {
    out.outline = b.outline;
    out.fillMode = b.fillMode;
  }
  return out;
}

void RegionData::offset(LONG dx, LONG dy) {
  auto add = [](LONG v, LONG d) {
    // The sum is made in 64 bits and clamped, so 2147483000 + 1000 stops at 2147483647 instead of
    // overflowing.
    int64_t s = (int64_t)v + d;
    return (LONG)std::clamp<int64_t>(s, INT32_MIN, INT32_MAX);
  };
  for (RECTL& r : rects) r = RECTL{add(r.left, dx), add(r.top, dy), add(r.right, dx), add(r.bottom, dy)};
  for (auto& poly : outline)
    for (POINTL& p : poly) p = POINTL{add(p.x, dx), add(p.y, dy)};
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

// Takes finished geometry, so a long polygon scan runs before the lock is taken.
HRGN publishRegion(RegionData d) {
  auto r = std::make_unique<Region>();
  r->data = std::move(d);
  std::lock_guard lk(lock());
  Handle h = add(std::move(r));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle<HRGN>(h);
}

}  // namespace

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
  return publishRegion(RegionData::rect(RECTL{left, top, right, bottom}));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 3 || count > 65536 || (fillMode != ALTERNATE && fillMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  INT n = count;
  return publishRegion(RegionData::polygon(points, &n, 1, fillMode));
}

int WINAPI CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  std::lock_guard lk(lock());
  Region* d = find<Region>(dest);
  Region* ra = find<Region>(a);
  // RGN_COPY ignores b; pointing rb at the first source lets the null test below pass whatever b
  // is.
  Region* rb = mode == RGN_COPY ? ra : find<Region>(b);
  if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  // The result is built in a separate object before it is assigned, so dest may also be one of the
  // sources.
  d->data = mode == RGN_COPY ? ra->data : RegionData::combine(ra->data, rb->data, mode);
  return d->data.complexity();
}

int WINAPI OffsetRgn(HRGN region, int dx, int dy) {
  std::lock_guard lk(lock());
  Region* r = find<Region>(region);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  r->data.offset(dx, dy);
  return r->data.complexity();
}

int WINAPI GetRgnBox(HRGN region, LPRECT box) {
  std::lock_guard lk(lock());
  Region* r = find<Region>(region);
  // A null box is reported with the same error as a bad handle. An empty region fills the box with
  // zeros.
  if (!r || !box) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  *box = r->data.box();
  return r->data.complexity();
}

// Right and bottom edges are outside: a region from 0,0 to 10,10 holds 9,9 but not 10,10. An
// unknown handle gives FALSE without setting an error.
BOOL WINAPI PtInRegion(HRGN region, int x, int y) {
  std::lock_guard lk(lock());
  Region* r = find<Region>(region);
  if (!r) return FALSE;
  for (const RECTL& rc : r->data.rects)
    if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) return TRUE;
  return FALSE;
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
  std::lock_guard lk(lock());
  Region* ra = find<Region>(a);
  Region* rb = find<Region>(b);
  if (!ra || !rb) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only the covered area counts; outlines and fill modes may differ.
  return same(ra->data.rects, rb->data.rects);
}
