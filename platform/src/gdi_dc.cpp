// GDI stand-in: the state calls of a device context and the drawing calls,
// reduced to device coordinates and handed to the context's device.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "gdi_state.h"
#include "plat/window.h"

namespace plat::gdi {

BOOL Device::drawPath(Dc&, const Path&, const Pen*, const Brush*) { return FALSE; }
BOOL Device::patBlt(Dc&, const RECTL&, const Brush*, DWORD) { return FALSE; }
BOOL Device::textOut(Dc&, const TextRun&) { return FALSE; }
BOOL Device::textExtent(Dc&, const WCHAR*, UINT, bool, SIZE*) { return FALSE; }
BOOL Device::textMetrics(Dc&, TEXTMETRICW*) { return FALSE; }
BOOL Device::stretchDib(Dc&, const RECTL&, const DibSource&, const RECTL&, DWORD) { return FALSE; }
void Device::selected(Dc&, DWORD) {}
void Device::deleting(Dc&) {}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

// Device coordinates a 28.4 number holds.
constexpr int64_t kFixLimit = (int64_t(1) << 27) - 1;

void fail(DWORD e) { SetLastError(e); }

Dc* dcOf(HDC dc) {
  Dc* d = find<Dc>(dc);
  if (!d) fail(ERROR_INVALID_HANDLE);
  return d;
}

// Builds a path from logical points; false when a point leaves the range
// the engine's fixed point holds.
class PathBuilder {
 public:
  explicit PathBuilder(const Dc& dc) : dc_(dc) {}
  bool ok() const { return ok_; }
  Path& path() { return path_; }

  POINTFIX fixOf(int64_t x, int64_t y, int64_t scale = 16) {
    // x, y: logical units times `scale` / 16.
    int64_t dx = x + (int64_t)(dc_.s.viewportOrg.x - dc_.s.windowOrg.x) * scale;
    if (dc_.s.layout & LAYOUT_RTL) dx = (int64_t)dc_.s.mirrorWidth * scale - dx;
    const int64_t dy = y + (int64_t)(dc_.s.viewportOrg.y - dc_.s.windowOrg.y) * scale;
    const int64_t fx = dx * 16 / scale, fy = dy * 16 / scale;
    if (fx < -kFixLimit * 16 || fx > kFixLimit * 16 || fy < -kFixLimit * 16 || fy > kFixLimit * 16) {
      ok_ = false;
      return POINTFIX{0, 0};
    }
    return POINTFIX{(FIX)fx, (FIX)fy};
  }
  POINTFIX at(LONG x, LONG y) { return fixOf(x, y, 1); }
  // Points in 1/16 of a logical unit.
  POINTFIX at16(int64_t x, int64_t y) { return fixOf(x, y, 16); }

  void move(POINTFIX p) {
    path_.figs.emplace_back();
    path_.figs.back().pts.push_back(p);
  }
  void lines(const POINTFIX* p, size_t n) { run(false, p, n); }
  void beziers(const POINTFIX* p, size_t n) { run(true, p, n); }
  void close() {
    if (!path_.figs.empty()) path_.figs.back().closed = true;
  }

 private:
  void run(bool bezier, const POINTFIX* p, size_t n) {
    if (path_.figs.empty() || !n) return;
    PathFigure& f = path_.figs.back();
    f.pts.insert(f.pts.end(), p, p + n);
    if (!f.runs.empty() && f.runs.back().bezier == bezier)
      f.runs.back().count += (ULONG)n;
    else
      f.runs.push_back({bezier, (ULONG)n});
  }
  const Dc& dc_;
  Path path_;
  bool ok_ = true;
};

const Pen* penOf(Dc& d) {
  const Pen* p = find<Pen>(d.s.pen);
  return p && !p->invisible() ? p : nullptr;
}
const Brush* brushOfDc(Dc& d) {
  const Brush* b = find<Brush>(d.s.brush);
  return b && b->style != BS_NULL ? b : nullptr;
}

BOOL draw(Dc& d, PathBuilder& b, bool stroke, bool fill) {
  if (!b.ok()) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Pen* pen = stroke ? penOf(d) : nullptr;
  const Brush* brush = fill ? brushOfDc(d) : nullptr;
  if (!pen && !brush) return TRUE;  // nothing to draw
  if (!d.device) return FALSE;
  return d.device->drawPath(d, b.path(), pen, brush);
}

// The quarter-circle Bezier constant.
constexpr double kKappa = 0.5522847498307936;

// Adds an ellipse figure in the box (1/16 logical units), clockwise from the
// right end as the engine builds it.
void ellipseFigure(PathBuilder& b, int64_t l, int64_t t, int64_t r, int64_t bt) {
  const double cx = (l + r) / 2.0, cy = (t + bt) / 2.0, rx = (r - l) / 2.0, ry = (bt - t) / 2.0;
  const double kx = rx * kKappa, ky = ry * kKappa;
  auto p = [&](double x, double y) { return b.at16(std::llround(x), std::llround(y)); };
  b.move(p(cx + rx, cy));
  POINTFIX c[12] = {p(cx + rx, cy + ky), p(cx + kx, cy + ry), p(cx, cy + ry),      p(cx - kx, cy + ry),
                    p(cx - rx, cy + ky), p(cx - rx, cy),      p(cx - rx, cy - ky), p(cx - kx, cy - ry),
                    p(cx, cy - ry),      p(cx + kx, cy - ry), p(cx + rx, cy - ky), p(cx + rx, cy)};
  b.beziers(c, 12);
  b.close();
}

// The figure of Rectangle and Ellipse: right and bottom edges excluded; a
// wide inside-frame pen pulls the figure in by half its width.
void frameBox(Dc& d, int left, int top, int right, int bottom, int64_t box[4]) {
  int64_t l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom),
          bt = std::max(top, bottom);
  box[0] = l * 16;
  box[1] = t * 16;
  box[2] = (r - 1) * 16;
  box[3] = (bt - 1) * 16;
  const Pen* pen = penOf(d);
  if (pen && pen->dash() == PS_INSIDEFRAME && pen->width > 1) {
    const int64_t half = (int64_t)pen->width * 8;
    if (box[2] - box[0] > 2 * half && box[3] - box[1] > 2 * half) {
      box[0] += half, box[1] += half, box[2] -= half, box[3] -= half;
    }
  }
}

}  // namespace

// ---- device contexts ------------------------------------------------------------------

BOOL WINAPI DeleteDC(HDC dc) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  if (d->kind == DcKind::Display) {
    fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (auto* bm = find<Bitmap>(d->s.bitmap)) bm->dc = 0;
  // The device is told first: a printer's DLLs may still use the context.
  if (d->device) d->device->deleting(*d);
  if ((d = find<Dc>(dc))) {
    std::unique_ptr<Device> dev = std::move(d->device);
    dev.reset();
    erase(key(dc));
  }
  return TRUE;
}

int WINAPI SaveDC(HDC dc) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return 0;
  d->saved.push_back(d->s);
  return (int)d->saved.size();
}

BOOL WINAPI RestoreDC(HDC dc, int level) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  const int n = (int)d->saved.size();
  const int target = level < 0 ? n + level + 1 : level;
  if (level == 0 || target < 1 || target > n) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DcState s = d->saved[(size_t)target - 1];
  d->saved.resize((size_t)target - 1);
  if (d->kind == DcKind::Memory && s.bitmap != d->s.bitmap) {
    if (auto* bm = find<Bitmap>(d->s.bitmap)) bm->dc = 0;
    if (auto* bm = find<Bitmap>(s.bitmap); bm && !bm->stock) bm->dc = key(dc);
  }
  d->s = std::move(s);
  if (d->device)
    for (DWORD t : {OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_PAL, OBJ_BITMAP}) d->device->selected(*d, t);
  return TRUE;
}

int WINAPI SetMapMode(HDC dc, int mode) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return 0;
  // Only MM_TEXT is kept: a scaled mode would be drawn at the wrong size.
  if (mode != MM_TEXT) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(d->s.mapMode, mode);
}

int WINAPI GetMapMode(HDC dc) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  return d ? d->s.mapMode : 0;
}

namespace {
template <class F>
BOOL withDc(HDC dc, F f) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  f(*d);
  return TRUE;
}

// One field of a context's state: the getter answers `failed` for a handle
// that is no context; the setter also refuses a value `valid` rejects, and
// answers the previous value.
template <class T>
T getState(HDC dc, T DcState::*field, T failed) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  return d ? d->s.*field : failed;
}
template <class T, class Valid>
T setState(HDC dc, T DcState::*field, T value, T failed, Valid valid) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return failed;
  if (!valid(value)) {
    fail(ERROR_INVALID_PARAMETER);
    return failed;
  }
  return std::exchange(d->s.*field, value);
}
constexpr auto anyValue = [](auto) { return true; };
}  // namespace

BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return withDc(dc, [&](Dc& d) {
    if (previous) *previous = d.s.viewportOrg;
    d.s.viewportOrg = POINT{x, y};
  });
}
BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT origin) {
  if (!origin) return FALSE;
  return withDc(dc, [&](Dc& d) { *origin = d.s.viewportOrg; });
}
BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return withDc(dc, [&](Dc& d) {
    if (previous) *previous = d.s.windowOrg;
    d.s.windowOrg = POINT{x, y};
  });
}
BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT origin) {
  if (!origin) return FALSE;
  return withDc(dc, [&](Dc& d) { *origin = d.s.windowOrg; });
}
BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count) {
  if (!points || count < 0) return FALSE;
  return withDc(dc, [&](Dc& d) {
    for (int i = 0; i < count; ++i) points[i] = toDevice(d, points[i].x, points[i].y);
  });
}
BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count) {
  if (!points || count < 0) return FALSE;
  return withDc(dc, [&](Dc& d) {
    for (int i = 0; i < count; ++i)
      points[i] = POINT{
          (LONG)(((d.s.layout & LAYOUT_RTL) ? (int64_t)d.s.mirrorWidth - points[i].x : (int64_t)points[i].x) -
                 d.s.viewportOrg.x + d.s.windowOrg.x),
          (LONG)((int64_t)points[i].y - d.s.viewportOrg.y + d.s.windowOrg.y)};
  });
}

UINT WINAPI SetTextAlign(HDC dc, UINT align) {
  return setState(dc, &DcState::textAlign, align & (TA_UPDATECP | TA_CENTER | TA_BASELINE), (UINT)GDI_ERROR,
                  anyValue);
}
UINT WINAPI GetTextAlign(HDC dc) { return getState(dc, &DcState::textAlign, (UINT)GDI_ERROR); }

int WINAPI SetBkMode(HDC dc, int mode) {
  return setState(dc, &DcState::bkMode, mode, 0, [](int m) { return m == TRANSPARENT || m == OPAQUE; });
}
int WINAPI GetBkMode(HDC dc) { return getState(dc, &DcState::bkMode, 0); }

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  return setState(dc, &DcState::bkColor, color, (COLORREF)CLR_INVALID, anyValue);
}
COLORREF WINAPI GetBkColor(HDC dc) { return getState(dc, &DcState::bkColor, (COLORREF)CLR_INVALID); }
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  return setState(dc, &DcState::textColor, color, (COLORREF)CLR_INVALID, anyValue);
}
COLORREF WINAPI GetTextColor(HDC dc) { return getState(dc, &DcState::textColor, (COLORREF)CLR_INVALID); }

int WINAPI SetROP2(HDC dc, int rop2) {
  return setState(dc, &DcState::rop2, rop2, 0, [](int r) { return r >= R2_BLACK && r <= R2_WHITE; });
}
int WINAPI GetROP2(HDC dc) { return getState(dc, &DcState::rop2, 0); }

int WINAPI SetPolyFillMode(HDC dc, int mode) {
  return setState(dc, &DcState::polyFillMode, mode, 0, [](int m) { return m == ALTERNATE || m == WINDING; });
}
int WINAPI GetPolyFillMode(HDC dc) { return getState(dc, &DcState::polyFillMode, 0); }

int WINAPI SetStretchBltMode(HDC dc, int mode) {
  return setState(dc, &DcState::stretchMode, mode, 0, [](int m) { return m >= 1 && m <= HALFTONE; });
}
int WINAPI GetStretchBltMode(HDC dc) { return getState(dc, &DcState::stretchMode, 0); }

BOOL WINAPI SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return withDc(dc, [&](Dc& d) {
    if (previous) *previous = d.s.brushOrg;
    d.s.brushOrg = POINT{x, y};
  });
}

// ---- clipping ---------------------------------------------------------------------------

namespace {

int setClip(Dc& d, std::shared_ptr<const RegionData> clip) {
  d.s.clip = std::move(clip);
  return d.s.clip ? d.s.clip->complexity() : SIMPLEREGION;
}

RegionData surfaceRegion(Dc& d) {
  SIZEL s = d.device ? d.device->size(d) : SIZEL{0, 0};
  return RegionData::rect(RECTL{0, 0, s.cx, s.cy});
}

RECTL deviceRect(Dc& d, int left, int top, int right, int bottom) {
  POINTL a = toDevice(d, left, top), b = toDevice(d, right, bottom);
  return RECTL{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

int WINAPI SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return RGN_ERROR;
  if (!region) {
    if (mode != RGN_COPY) {
      fail(ERROR_INVALID_PARAMETER);
      return RGN_ERROR;
    }
    return setClip(*d, nullptr);
  }
  Region* r = find<Region>(region);
  if (!r || mode < RGN_AND || mode > RGN_COPY) {
    fail(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  if (mode == RGN_COPY) return setClip(*d, std::make_shared<RegionData>(r->data));
  const RegionData base = d->s.clip ? *d->s.clip : surfaceRegion(*d);
  return setClip(*d, std::make_shared<RegionData>(RegionData::combine(base, r->data, mode)));
}

int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return RGN_ERROR;
  RegionData rect = RegionData::rect(deviceRect(*d, left, top, right, bottom));
  if (!d->s.clip) return setClip(*d, std::make_shared<RegionData>(std::move(rect)));
  return setClip(*d, std::make_shared<RegionData>(RegionData::combine(*d->s.clip, rect, RGN_AND)));
}

int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return RGN_ERROR;
  RegionData rect = RegionData::rect(deviceRect(*d, left, top, right, bottom));
  const RegionData base = d->s.clip ? *d->s.clip : surfaceRegion(*d);
  return setClip(*d, std::make_shared<RegionData>(RegionData::combine(base, rect, RGN_DIFF)));
}

int WINAPI GetClipRgn(HDC dc, HRGN region) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  Region* r = find<Region>(region);
  if (!d || !r) {
    fail(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (!d->s.clip) return 0;
  r->data = *d->s.clip;
  return 1;
}

int WINAPI GetClipBox(HDC dc, LPRECT box) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d || !box) return RGN_ERROR;
  const RegionData clip =
      d->s.clip ? RegionData::combine(*d->s.clip, surfaceRegion(*d), RGN_AND) : surfaceRegion(*d);
  RECTL b = clip.box();
  // Back to logical coordinates.
  const LONG dx = d->s.windowOrg.x - d->s.viewportOrg.x, dy = d->s.windowOrg.y - d->s.viewportOrg.y;
  *box = RECT{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
  return clip.complexity();
}

// ---- lines and shapes ---------------------------------------------------------------------

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  return withDc(dc, [&](Dc& d) {
    if (previous) *previous = d.s.pos;
    d.s.pos = POINT{x, y};
  });
}

BOOL WINAPI GetCurrentPositionEx(HDC dc, LPPOINT position) {
  if (!position) return FALSE;
  return withDc(dc, [&](Dc& d) { *position = d.s.pos; });
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  PathBuilder b(*d);
  b.move(b.at(d->s.pos.x, d->s.pos.y));
  POINTFIX to = b.at(x, y);
  b.lines(&to, 1);
  const BOOL r = draw(*d, b, true, false);
  if (r) d->s.pos = POINT{x, y};
  return r;
}

namespace {

BOOL polyline(HDC dc, const POINT* points, size_t count, bool fromCurrent, bool updateCurrent) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  if (!points || count < (fromCurrent ? 1u : 2u) || count > 0x1000000) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PathBuilder b(*d);
  size_t first = 0;
  if (fromCurrent) {
    b.move(b.at(d->s.pos.x, d->s.pos.y));
  } else {
    b.move(b.at(points[0].x, points[0].y));
    first = 1;
  }
  std::vector<POINTFIX> pts;
  pts.reserve(count);
  for (size_t i = first; i < count; ++i) pts.push_back(b.at(points[i].x, points[i].y));
  b.lines(pts.data(), pts.size());
  const BOOL r = draw(*d, b, true, false);
  if (r && updateCurrent) d->s.pos = points[count - 1];
  return r;
}

BOOL polybezier(HDC dc, const POINT* points, size_t count, bool fromCurrent) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  const size_t curves = fromCurrent ? count : count - 1;
  if (!points || count == 0 || curves % 3 || curves == 0 || count > 0x1000000) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PathBuilder b(*d);
  size_t first = 0;
  if (fromCurrent) {
    b.move(b.at(d->s.pos.x, d->s.pos.y));
  } else {
    b.move(b.at(points[0].x, points[0].y));
    first = 1;
  }
  std::vector<POINTFIX> pts;
  pts.reserve(count);
  for (size_t i = first; i < count; ++i) pts.push_back(b.at(points[i].x, points[i].y));
  b.beziers(pts.data(), pts.size());
  const BOOL r = draw(*d, b, true, false);
  if (r && fromCurrent) d->s.pos = points[count - 1];
  return r;
}

}  // namespace

BOOL WINAPI Polyline(HDC dc, const POINT* points, int count) {
  return count < 0 ? FALSE : polyline(dc, points, (size_t)count, false, false);
}
BOOL WINAPI PolylineTo(HDC dc, const POINT* points, DWORD count) {
  return polyline(dc, points, count, true, true);
}
BOOL WINAPI PolyBezier(HDC dc, const POINT* points, DWORD count) {
  return polybezier(dc, points, count, false);
}
BOOL WINAPI PolyBezierTo(HDC dc, const POINT* points, DWORD count) {
  return polybezier(dc, points, count, true);
}

BOOL WINAPI PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  if (!points || !counts || polygons <= 0 || polygons > 0x10000) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) {
      fail(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    total += (size_t)counts[i];
  }
  if (total > 0x1000000) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PathBuilder b(*d);
  size_t at = 0;
  std::vector<POINTFIX> pts;
  for (int i = 0; i < polygons; ++i) {
    b.move(b.at(points[at].x, points[at].y));
    pts.clear();
    for (int k = 1; k < counts[i]; ++k) pts.push_back(b.at(points[at + k].x, points[at + k].y));
    b.lines(pts.data(), pts.size());
    b.close();
    at += (size_t)counts[i];
  }
  return draw(*d, b, true, true);
}

BOOL WINAPI Polygon(HDC dc, const POINT* points, int count) {
  INT n = count;
  return PolyPolygon(dc, points, &n, 1);
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  int64_t box[4];
  frameBox(*d, left, top, right, bottom, box);
  if (box[2] < box[0] || box[3] < box[1]) return TRUE;  // empty
  PathBuilder b(*d);
  b.move(b.at16(box[0], box[1]));
  POINTFIX pts[3] = {b.at16(box[2], box[1]), b.at16(box[2], box[3]), b.at16(box[0], box[3])};
  b.lines(pts, 3);
  b.close();
  return draw(*d, b, true, true);
}

BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  int64_t box[4];
  frameBox(*d, left, top, right, bottom, box);
  if (box[2] < box[0] || box[3] < box[1]) return TRUE;
  PathBuilder b(*d);
  ellipseFigure(b, box[0], box[1], box[2], box[3]);
  b.path().ellipse = true;
  return draw(*d, b, true, true);
}

BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  int64_t box[4];
  frameBox(*d, left, top, right, bottom, box);
  if (box[2] < box[0] || box[3] < box[1]) return TRUE;
  const double rx = std::min<double>(std::abs((double)width) * 8, (box[2] - box[0]) / 2.0);
  const double ry = std::min<double>(std::abs((double)height) * 8, (box[3] - box[1]) / 2.0);
  const double l = box[0], t = box[1], r = box[2], bt = box[3];
  const double kx = rx * (1 - kKappa), ky = ry * (1 - kKappa);
  PathBuilder b(*d);
  auto p = [&](double x, double y) { return b.at16(std::llround(x), std::llround(y)); };
  b.move(p(r, t + ry));
  POINTFIX seg[4];
  seg[0] = p(r, bt - ry);
  b.lines(seg, 1);
  POINTFIX c1[3] = {p(r, bt - ky), p(r - kx, bt), p(r - rx, bt)};
  b.beziers(c1, 3);
  seg[0] = p(l + rx, bt);
  b.lines(seg, 1);
  POINTFIX c2[3] = {p(l + kx, bt), p(l, bt - ky), p(l, bt - ry)};
  b.beziers(c2, 3);
  seg[0] = p(l, t + ry);
  b.lines(seg, 1);
  POINTFIX c3[3] = {p(l, t + ky), p(l + kx, t), p(l + rx, t)};
  b.beziers(c3, 3);
  seg[0] = p(r - rx, t);
  b.lines(seg, 1);
  POINTFIX c4[3] = {p(r - kx, t), p(r, t + ky), p(r, t + ry)};
  b.beziers(c4, 3);
  b.close();
  return draw(*d, b, true, true);
}

// ---- rectangles of a brush -------------------------------------------------------------------

namespace {

BOOL fillDeviceRect(Dc& d, const RECTL& r, const Brush* brush, DWORD rop3) {
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  if (!d.device) return FALSE;
  return d.device->patBlt(d, r, brush, rop3);
}

bool inRange(int64_t v) { return v >= -kFixLimit && v <= kFixLimit; }

}  // namespace

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  Brush tmp;
  const Brush* b = brushOf(brush, &tmp);
  if (!d || !rect || !b) {
    fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (b->style == BS_NULL) return 1;
  return fillDeviceRect(*d, deviceRect(*d, rect->left, rect->top, rect->right, rect->bottom), b, 0xF0);
}

int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  Brush tmp;
  const Brush* b = brushOf(brush, &tmp);
  if (!d || !rect || !b) {
    fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  RECTL r = deviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
  if (r.left >= r.right || r.top >= r.bottom || b->style == BS_NULL) return 1;
  const RECTL sides[4] = {{r.left, r.top, r.right, r.top + 1},
                          {r.left, r.bottom - 1, r.right, r.bottom},
                          {r.left, r.top, r.left + 1, r.bottom},
                          {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECTL& s : sides)
    if (!fillDeviceRect(*d, s, b, 0xF0)) return 0;
  return 1;
}

BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  const BYTE rop3 = (BYTE)(rop >> 16);
  // PatBlt takes no source.
  if (((rop3 >> 2) & 0x33) != (rop3 & 0x33)) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!inRange((int64_t)x + width) || !inRange((int64_t)y + height)) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Brush* b = find<Brush>(d->s.brush);
  return fillDeviceRect(*d, deviceRect(*d, x, y, x + width, y + height), b, rop3);
}

// ---- text ---------------------------------------------------------------------------------

namespace {

const Font* fontOfDc(Dc& d) { return find<Font>(d.s.font); }

}  // namespace

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d || !size || count < 0 || (count && !text)) {
    if (d) fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!d->device) return FALSE;
  return d->device->textExtent(*d, text, (UINT)count, false, size);
}

BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d || !metrics || !d->device) return FALSE;
  return d->device->textMetrics(*d, metrics);
}

int WINAPI GetTextFaceW(HDC dc, int count, LPWSTR face) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  const Font* f = d ? fontOfDc(*d) : nullptr;
  if (!f) return 0;
  size_t n = 0;
  while (n < LF_FACESIZE && f->lf.lfFaceName[n]) ++n;
  if (!face) return (int)n + 1;
  if (count <= 0) return 0;
  size_t k = std::min<size_t>(n, (size_t)count - 1);
  std::memcpy(face, f->lf.lfFaceName, k * sizeof(WCHAR));
  face[k] = 0;
  return (int)k;
}

BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                        const INT* dx) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return FALSE;
  if ((count && !text) || count > 0x100000) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!d->device) return FALSE;
  const bool updateCp = (d->s.textAlign & TA_UPDATECP) != 0;
  if (updateCp) x = d->s.pos.x, y = d->s.pos.y;
  TextRun run;
  run.text = text;
  run.count = count;
  run.options = options & (ETO_OPAQUE | ETO_CLIPPED | ETO_GLYPH_INDEX);
  if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    run.hasRect = true;
    run.rect = deviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
  }
  // The run's extent along the baseline.
  int64_t extent = 0;
  if (dx) {
    run.dx.assign(dx, dx + count);
    for (UINT i = 0; i < count; ++i) extent += dx[i];
  } else if (count) {
    SIZE s{};
    if (!d->device->textExtent(*d, text, count, (options & ETO_GLYPH_INDEX) != 0, &s)) return FALSE;
    extent = s.cx;
  }
  TEXTMETRICW tm{};
  if (!d->device->textMetrics(*d, &tm)) return FALSE;
  // Offsets from the reference point to the first character's origin on
  // the baseline, in the text's own direction, then turned by the
  // escapement.
  double along = 0, across = 0;
  switch (d->s.textAlign & TA_CENTER) {
    case TA_RIGHT:
      along = -(double)extent;
      break;
    case TA_CENTER:
      along = -(double)extent / 2;
      break;
    default:
      break;
  }
  switch (d->s.textAlign & TA_BASELINE) {
    case TA_TOP:
      across = tm.tmAscent;
      break;
    case TA_BOTTOM:
      across = -tm.tmDescent;
      break;
    default:
      break;
  }
  const Font* f = fontOfDc(*d);
  const double angle = f ? f->lf.lfEscapement * M_PI / 1800.0 : 0;
  const double c = std::cos(angle), s = std::sin(angle);
  const POINTL ref = toDevice(*d, x, y);
  const double ox = ref.x + along * c + across * s, oy = ref.y - along * s + across * c;
  if (!inRange(std::llround(ox)) || !inRange(std::llround(oy)) || !inRange(ref.x + extent) ||
      !inRange(ref.y + extent)) {
    fail(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  run.origin = POINTL{(LONG)std::lround(ox), (LONG)std::lround(oy)};
  const BOOL r = d->device->textOut(*d, run);
  if (r && updateCp) {
    const UINT h = d->s.textAlign & TA_CENTER;
    const double move = h == TA_LEFT ? (double)extent : h == TA_RIGHT ? -(double)extent : 0;
    d->s.pos = POINT{(LONG)std::lround(x + move * c), (LONG)std::lround(y - move * s)};
  }
  return r;
}

BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(dc, x, y, 0, nullptr, text, (UINT)count, nullptr);
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d || !rect || !text || count < -1) {
    if (d) fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  if (count == -1)
    while (text[n] && n < 0x100000) ++n;
  else
    n = (size_t)count;
  // Lines, with '&' prefixes taken out unless DT_NOPREFIX.
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < n; ++i) {
    WCHAR ch = text[i];
    if (!(format & DT_SINGLELINE) && ch == u'\n') {
      lines.emplace_back();
      continue;
    }
    if (ch == u'\r' && !(format & DT_SINGLELINE)) continue;
    if (ch == u'&' && !(format & DT_NOPREFIX)) {
      if (i + 1 < n && text[i + 1] == u'&')
        ++i;
      else
        continue;
    }
    lines.back() += (char16_t)ch;
  }
  if (!d->device) return 0;
  TEXTMETRICW tm{};
  if (!d->device->textMetrics(*d, &tm)) return 0;
  const LONG lineHeight = tm.tmHeight;
  std::vector<LONG> widths;
  LONG widest = 0;
  for (const auto& l : lines) {
    SIZE s{0, lineHeight};
    if (!l.empty() && !d->device->textExtent(*d, (const WCHAR*)l.data(), (UINT)l.size(), false, &s)) return 0;
    widths.push_back(s.cx);
    widest = std::max(widest, s.cx);
  }
  const LONG height = lineHeight * (LONG)lines.size();
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  LONG y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - lineHeight;
  }
  const UINT align = d->s.textAlign;
  d->s.textAlign = TA_LEFT | TA_TOP;
  BOOL ok = TRUE;
  for (size_t i = 0; i < lines.size() && ok; ++i, y += lineHeight) {
    if (lines[i].empty()) continue;
    LONG x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (rect->right - rect->left - widths[i]) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - widths[i];
    ok = ExtTextOutW(dc, x, y, (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, rect, (LPCWSTR)lines[i].data(),
                     (UINT)lines[i].size(), nullptr);
  }
  d->s.textAlign = align;
  return ok ? height : 0;
}

// ---- device-independent bitmaps ------------------------------------------------------------

namespace {

// Draws the source rectangle (x, y counted as Windows counts for the image's
// direction) to the destination (logical, sizes may be negative).
int stretchDib(Dc& d, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
               int srcHeight, const DibSource& src, DWORD rop) {
  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return 0;
  if (!inRange((int64_t)xDest + destWidth) || !inRange((int64_t)yDest + destHeight) || !inRange(xDest) ||
      !inRange(yDest)) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative source size mirrors as a negative destination size does.
  int64_t sx0 = xSrc, sx1 = (int64_t)xSrc + srcWidth, sy0 = ySrc, sy1 = (int64_t)ySrc + srcHeight;
  int64_t dx0 = xDest, dx1 = (int64_t)xDest + destWidth, dy0 = yDest, dy1 = (int64_t)yDest + destHeight;
  if (sx1 < sx0) std::swap(sx0, sx1), std::swap(dx0, dx1);
  if (sy1 < sy0) std::swap(sy0, sy1), std::swap(dy0, dy1);
  // Bottom-up images count y from the bottom row: turn it into rows from the top.
  if (!src.topDown) {
    const int64_t t = src.height - sy1, b = src.height - sy0;
    sy0 = t, sy1 = b;
  }
  // Clip the source to the image, moving the destination in proportion.
  const double scaleX = (double)(dx1 - dx0) / (double)(sx1 - sx0);
  const double scaleY = (double)(dy1 - dy0) / (double)(sy1 - sy0);
  const int64_t cx0 = std::max<int64_t>(sx0, 0), cx1 = std::min<int64_t>(sx1, src.width);
  const int64_t cy0 = std::max<int64_t>(sy0, 0), cy1 = std::min<int64_t>(sy1, src.height);
  if (cx0 >= cx1 || cy0 >= cy1) return (int)std::abs(srcHeight);
  const double ndx0 = dx0 + (cx0 - sx0) * scaleX, ndx1 = dx0 + (cx1 - sx0) * scaleX;
  const double ndy0 = dy0 + (cy0 - sy0) * scaleY, ndy1 = dy0 + (cy1 - sy0) * scaleY;
  POINTL a = toDevice(d, (LONG)std::lround(ndx0), (LONG)std::lround(ndy0));
  POINTL b = toDevice(d, (LONG)std::lround(ndx1), (LONG)std::lround(ndy1));
  if (a.x == b.x || a.y == b.y) return (int)std::abs(srcHeight);
  const RECTL dst{a.x, a.y, b.x, b.y};
  const RECTL srcRect{(LONG)cx0, (LONG)cy0, (LONG)cx1, (LONG)cy1};
  if (!d.device || !d.device->stretchDib(d, dst, src, srcRect, (rop >> 16) & 0xFF)) return 0;
  return (int)std::abs(srcHeight);
}

}  // namespace

int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                         DWORD rop) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return 0;
  DibSource src;
  if (!bits || !checkDib(info, bits, usage, &src)) return 0;
  return stretchDib(*d, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, src, rop);
}

int WINAPI SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                             UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                             UINT usage) {
  std::lock_guard lk(lock());
  Dc* d = dcOf(dc);
  if (!d) return 0;
  DibSource src;
  if (!bits || !checkDib(info, bits, usage, &src) || width > 0x10000 || height > 0x10000) return 0;
  if (startScan >= (UINT)src.height || scanLines == 0) return 0;
  // The bits hold `scanLines` rows from row `startScan` (counted from the
  // bottom for a bottom-up image): a band of the image.
  const LONG lines = (LONG)std::min<UINT>(scanLines, (UINT)src.height - startScan);
  DibSource band = src;
  band.height = lines;
  const LONG bandY = (LONG)((int64_t)ySrc - startScan);
  const int r = stretchDib(*d, xDest, yDest, (int)width, (int)height, xSrc, bandY, (int)width, (int)height,
                           band, SRCCOPY);
  return r ? lines : 0;
}
