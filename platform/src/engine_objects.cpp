// Graphics-engine stand-in: brushes, colour translations, clip regions,
// paths and transforms, with the builders the driver host and tests use.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine_state.h"
#include "plat/engine_km.h"
#include "plat/error.h"

namespace plat::eng {

// Creates, looks up, enumerates and deletes the engine objects held in the registry that reg()
// returns. Each builder allocates a wrapper on the heap and files it under the address of its
// embedded public struct, so the pointer a caller holds is also the lookup key and stays fixed
// while the entry lives. Drivers pass that pointer back to the BRUSHOBJ_, XLATEOBJ_, PATHOBJ_,
// CLIPOBJ_ and XFORMOBJ_ services, which find the wrapper again under the registry's lock. Paths
// and clips keep their enumeration cursor in the object itself, so one object serves one
// enumeration at a time.
Brush* brushOf(const BRUSHOBJ* bo) { return find<Brush>(reg().brushes, bo); }
Xlate* xlateOf(const XLATEOBJ* xo) { return find<Xlate>(reg().xlates, xo); }
Clip* clipOf(const CLIPOBJ* co) { return find<Clip>(reg().clips, co); }
Path* pathOf(const PATHOBJ* po) { return find<Path>(reg().paths, po); }

namespace {

// __builtin_ctz is undefined for zero, so an empty mask is answered with 0 here.
int lowBit(ULONG m) { return m ? __builtin_ctz(m) : 0; }
int width(ULONG m) { return __builtin_popcount(m); }

// Rescales each of the three channels from its source width to its destination width, rounding to
// nearest. With src 0xF800 and dst 0xFF0000, c = 0x8000 gives v = 16, smax = 31 and dmax = 255;
// (16 * 255 + 15) / 31 is 132, so the channel becomes 0x840000.
ULONG xlateMasks(const Xlate& x, ULONG c) {
  ULONG out = 0;
  for (int i = 0; i < 3; ++i) {
    // The width is the number of set bits, so a mask is taken to be one unbroken run of bits.
    int sw = width(x.src[i]), dw = width(x.dst[i]);
    // A channel missing on either side adds nothing. With a zero source width smax would be 0 and
    // the division below would fail.
    if (!sw || !dw) continue;
    uint64_t v = (c & x.src[i]) >> lowBit(x.src[i]);
    // 64-bit values keep the shift valid and the product in range even for a mask of all 32 bits.
    uint64_t smax = (1ull << sw) - 1, dmax = (1ull << dw) - 1;
    uint64_t scaled = (v * dmax + smax / 2) / smax;
    out |= (ULONG)(scaled << lowBit(x.dst[i])) & x.dst[i];
  }
  return out;
}

// A null translation passes the colour through, and an index at or past the end of the table gives
// 0.
ULONG xlateOne(const Xlate* x, ULONG c) {
  if (!x) return c;
  switch (x->kind) {
    case XlateKind::Identity:
      return c;
    case XlateKind::Table:
      return c < x->table.size() ? x->table[c] : 0;
    case XlateKind::Masks:
      return xlateMasks(*x, c);
  }
  return c;
}

}  // namespace

// Picks the kind once and then converts the row in place. A null or unregistered pxlo leaves the
// row as it was. No lock is taken here, so the caller has to hold the registry lock while x is in
// use.
void xlateRow(XLATEOBJ* pxlo, uint32_t* row, size_t n) {
  const Xlate* x = pxlo ? xlateOf(pxlo) : nullptr;
  if (!x || x->kind == XlateKind::Identity) return;
  if (x->kind == XlateKind::Table) {
    for (size_t i = 0; i < n; ++i) row[i] = row[i] < x->table.size() ? x->table[row[i]] : 0;
    return;
  }
  for (size_t i = 0; i < n; ++i) row[i] = xlateMasks(*x, row[i]);
}

// Returns false and leaves *out untouched for a null, unregistered or trivial clip, so a caller
// must test the result before using the list. Like xlateRow it relies on the caller for the
// registry lock.
bool clipRects(CLIPOBJ* pco, std::vector<RECTL>* out) {
  const Clip* c = pco ? clipOf(pco) : nullptr;
  if (!c || c->co.iDComplexity == DC_TRIVIAL) return false;
  // A DC_RECT clip is answered from rclBounds in the public struct, so a change made there takes
  // effect; other clips use the stored list.
  if (c->co.iDComplexity == DC_RECT)
    *out = {c->co.rclBounds};
  else
    *out = c->rects;
  return true;
}

}  // namespace plat::eng

using namespace plat::eng;

// ---- brushes -----------------------------------------------------------------------

PLATAPI BRUSHOBJ* plat_EngCreateSolidBrush(ULONG iSolidColor, ULONG rgb) {
  // isPattern stays false, so BRUSHOBJ_pvGetRbrush never asks the driver to realize this brush.
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto b = std::make_unique<Brush>();
  b->bo.iSolidColor = iSolidColor;
  b->rgb = rgb;
  // The key is taken before the move, because b is null afterwards. The Brush itself stays where
  // it was allocated.
  BRUSHOBJ* p = &b->bo;
  r.brushes.emplace(p, std::move(b));
  return p;
}

// Stores what the driver will need to realize the brush later; nothing is realized here. The
// surfaces and the translation are kept as bare pointers that the brush does not own, so they must
// outlive its realization.
PLATAPI BRUSHOBJ* plat_EngCreatePatternBrush(SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                             XLATEOBJ* pxlo, ULONG iHatch, ULONG rgb) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto b = std::make_unique<Brush>();
  // 0xFFFFFFFF in iSolidColor tells a driver that the brush has no solid colour.
  b->bo.iSolidColor = 0xFFFFFFFF;
  b->rgb = rgb;
  b->target = psoTarget;
  b->pattern = psoPattern;
  b->mask = psoMask;
  b->xlo = pxlo;
  b->hatch = iHatch;
  b->isPattern = true;
  BRUSHOBJ* p = &b->bo;
  r.brushes.emplace(p, std::move(b));
  return p;
}

PLATAPI void plat_EngDeleteBrush(BRUSHOBJ* pbo) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto it = r.brushes.find(pbo);
  if (it == r.brushes.end()) return;
  // block is a plain pointer that Brush has no destructor for, so it must be freed before the
  // entry is erased.
  free(it->second->block);
  r.brushes.erase(it);
}

PLATAPI ULONG plat_EngRealizeCount(BRUSHOBJ* pbo) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Brush* b = brushOf(pbo);
  return b ? b->realizeCount : 0;
}

// Gives the driver zeroed memory for its realization. The pointer from an earlier call is invalid
// afterwards, but a refused call (unknown brush or cj of 0) leaves the earlier block in place.
PLATAPI PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Brush* b = brushOf(pbo);
  if (!b || cj == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A new realization replaces the one before.
  free(b->block);
  b->block = calloc(1, cj);
  // pvRbrush mirrors block, so a failed allocation leaves both null and a later
  // BRUSHOBJ_pvGetRbrush on a pattern brush asks the driver again.
  b->bo.pvRbrush = b->block;
  if (!b->block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return b->block;
}

// Realizes a pattern brush on first use and returns the stored pointer from then on. The driver is
// called with the lock held, and its call to BRUSHOBJ_pvAllocRbrush takes the lock again on the
// same thread, which needs the recursive mutex.
PLATAPI PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Brush* b = brushOf(pbo);
  if (!b) return nullptr;
  if (b->bo.pvRbrush || !b->isPattern) return b->bo.pvRbrush;
  HDEV hdev = b->target ? b->target->hdev : nullptr;
  auto fn = (PFN_DrvRealizeBrush)plat_EngDeviceFunction(hdev, INDEX_DrvRealizeBrush);
  if (!fn) return nullptr;
  // Counted before the call, so plat_EngRealizeCount reports attempts, failed ones included.
  ++b->realizeCount;
  if (!fn(pbo, b->target, b->pattern, b->mask, b->xlo, b->hatch)) {
    // Memory the driver allocated before it failed is dropped, so a half-built realization is not
    // handed out and the next call starts afresh.
    free(b->block);
    b->block = nullptr;
    b->bo.pvRbrush = nullptr;
  }
  return b->bo.pvRbrush;
}

PLATAPI ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Brush* b = brushOf(pbo);
  return b ? b->rgb : 0xFFFFFFFF;
}

// ---- colour translations -------------------------------------------------------------

namespace {
// Takes ownership of the translation; the returned address of xo is what plat_EngDeleteXlate needs
// to release it.
XLATEOBJ* addXlate(std::unique_ptr<Xlate> x) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  XLATEOBJ* p = &x->xo;
  r.xlates.emplace(p, std::move(x));
  return p;
}
}  // namespace

PLATAPI XLATEOBJ* plat_EngCreateXlateIdentity(void) {
  auto x = std::make_unique<Xlate>();
  x->xo.flXlate = XO_TRIVIAL;
  return addXlate(std::move(x));
}

// Builds an index-to-colour translation from copies of the caller's arrays. Without a source
// palette, the translated colours double as the source palette.
PLATAPI XLATEOBJ* plat_EngCreateXlateTable(const ULONG* table, ULONG count, const ULONG* srcPalette,
                                           ULONG srcCount) {
  if ((count && !table) || (srcCount && !srcPalette)) return nullptr;
  auto x = std::make_unique<Xlate>();
  x->kind = XlateKind::Table;
  x->table.assign(table, table + count);
  if (srcPalette)
    x->srcPalette.assign(srcPalette, srcPalette + srcCount);
  else
    x->srcPalette = x->table;
  x->xo.flXlate = XO_TABLE;
  x->xo.iSrcType = PAL_INDEXED;
  x->xo.iDstType = PAL_RGB;
  x->xo.cEntries = count;
  // pulXlate points into the vector's storage, so table must not be resized once this is set.
  x->xo.pulXlate = x->table.data();
  return addXlate(std::move(x));
}

PLATAPI XLATEOBJ* plat_EngCreateXlateMasks(ULONG srcRed, ULONG srcGreen, ULONG srcBlue, ULONG dstRed,
                                           ULONG dstGreen, ULONG dstBlue) {
  auto x = std::make_unique<Xlate>();
  x->kind = XlateKind::Masks;
  // Both arrays hold red, green, blue in that order, because xlateMasks pairs src[i] with dst[i].
  x->src[0] = srcRed, x->src[1] = srcGreen, x->src[2] = srcBlue;
  x->dst[0] = dstRed, x->dst[1] = dstGreen, x->dst[2] = dstBlue;
  x->xo.iSrcType = PAL_BITFIELDS;
  x->xo.iDstType = PAL_BITFIELDS;
  return addXlate(std::move(x));
}

PLATAPI void plat_EngDeleteXlate(XLATEOBJ* pxlo) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  r.xlates.erase(pxlo);
}

// A null pointer means no translation and returns iColor, while a pointer that is not registered
// returns 0xFFFFFFFF.
PLATAPI ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  if (!pxlo) return iColor;
  Xlate* x = xlateOf(pxlo);
  if (!x) return 0xFFFFFFFF;
  return xlateOne(x, iColor);
}

// With a null pPal the call returns the number of entries, so a caller can size its buffer first;
// otherwise it copies at most cPal entries and returns how many.
PLATAPI ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Xlate* x = xlateOf(pxlo);
  if (!x || (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE && iPal != XO_DESTDCPALETTE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // pal stays empty for an identity translation and for a table's destination, and the result is
  // then 0 with no error set.
  std::vector<ULONG> pal;
  if (x->kind == XlateKind::Table && iPal == XO_SRCPALETTE) pal = x->srcPalette;
  // A masks translation has no colours to list and answers with its three channel masks instead.
  if (x->kind == XlateKind::Masks)
    pal = iPal == XO_SRCPALETTE ? std::vector<ULONG>(x->src, x->src + 3)
                                : std::vector<ULONG>(x->dst, x->dst + 3);
  if (!pPal) return (ULONG)pal.size();
  ULONG n = std::min<ULONG>(cPal, (ULONG)pal.size());
  std::copy(pal.begin(), pal.begin() + n, pPal);
  return n;
}

// ---- paths ------------------------------------------------------------------------------

namespace {

// Only the last figure can take more points. Null means there is none or it is closed, and
// plat_EngPathMoveTo has to come first.
PathFigure* openFigure(Path* p) {
  if (p->figs.empty() || p->figs.back().closed) return nullptr;
  return &p->figs.back();
}

// Recomputes cCurves and the Bezier flag from the figures. A line run counts one curve for each
// point, a Bezier run one for every three: 2 line points and 6 Bezier points make 4 curves.
void countCurves(Path* p) {
  ULONG curves = 0;
  bool beziers = false;
  for (const auto& f : p->figs)
    for (const auto& run : f.runs) {
      curves += run.bezier ? run.count / 3 : run.count;
      beziers |= run.bezier;
    }
  p->po.cCurves = curves;
  // PO_ELLIPSE is carried over because it was set by the caller and cannot be worked out from the
  // points.
  p->po.fl = (p->po.fl & PO_ELLIPSE) | (beziers ? PO_BEZIERS : 0);
}

// Appends points to the open figure and then refreshes the path's public counts. A refused call
// changes nothing but the last error.
BOOL addRun(PATHOBJ* ppo, const POINTFIX* pts, ULONG count, bool bezier) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Path* p = pathOf(ppo);
  PathFigure* f = p ? openFigure(p) : nullptr;
  // Each Bezier segment takes two control points and an end point, so a count such as 4 is
  // refused; this keeps the division by 3 in countCurves exact.
  if (!f || !pts || count == 0 || (bezier && count % 3)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  f->pts.insert(f->pts.end(), pts, pts + count);
  // Calls of the same kind extend the last run, so neighbouring runs differ in kind and record
  // splitting does not depend on how the points were added.
  if (!f->runs.empty() && f->runs.back().bezier == bezier)
    f->runs.back().count += count;
  else
    f->runs.push_back({bezier, count});
  countCurves(p);
  return TRUE;
}

// Splits the figures into the records PATHOBJ_bEnum hands out.
void buildRecords(Path* p) {
  // Starting over also frees the point arrays that earlier PATHDATA results pointed into.
  p->records.clear();
  p->pos = 0;
  for (const auto& f : p->figs) {
    size_t first = p->records.size();
    size_t at = 1;  // the start point goes with the first record
    bool start = true;
    // A figure with just its start point still gets a record, so that the flag updates after the
    // loop have one to work on.
    if (f.runs.empty()) p->records.push_back({PD_BEGINSUBPATH, {f.pts[0]}});
    for (const auto& run : f.runs) {
      ULONG left = run.count;
      while (left) {
        // The start point uses one place of the first record. With a limit of 4 and 5 line points,
        // the first record holds the start and 3 points, the second the other 2. A limit of 0 puts
        // the whole run in one record.
        ULONG room = p->limit ? p->limit - (start ? 1 : 0) : left;
        // Bezier segments are not split across records: 5 is rounded down to 3, and a limit below
        // 3 still yields 3 points.
        if (run.bezier) room = std::max<ULONG>(3, room - room % 3);
        // A limit of 1 leaves no room beside the start point; taking one point anyway keeps the
        // loop moving.
        if (room == 0) room = 1;
        ULONG take = std::min(left, room);
        PathRecord rec{run.bezier ? (FLONG)PD_BEZIERS : 0, {}};
        rec.pts.reserve(take + 1);
        if (start) rec.pts.push_back(f.pts[0]);
        for (size_t i = at; i < at + take; ++i) rec.pts.push_back(f.pts[i]);
        at += take;
        left -= take;
        start = false;
        p->records.push_back(std::move(rec));
      }
    }
    // first and back() are the same record when the figure fits in one, which then carries both
    // the begin and the end flag.
    p->records[first].flags |= PD_BEGINSUBPATH;
    p->records.back().flags |= PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0);
  }
}

// The registry owns the path until EngDeletePath is called with the returned pointer.
PATHOBJ* newPath() {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto p = std::make_unique<Path>();
  PATHOBJ* po = &p->po;
  r.paths.emplace(po, std::move(p));
  return po;
}

}  // namespace

PLATAPI PATHOBJ* plat_EngCreatePath(void) { return newPath(); }

// Starts a new figure at pt. Two moves in a row leave a single figure, at the second point,
// because the first had no runs yet.
PLATAPI BOOL plat_EngPathMoveTo(PATHOBJ* ppo, POINTFIX pt) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Path* p = pathOf(ppo);
  if (!p) return FALSE;
  // A figure left open keeps its points; an empty open figure is replaced.
  if (!p->figs.empty() && !p->figs.back().closed && p->figs.back().runs.empty()) p->figs.pop_back();
  PathFigure f;
  f.pts.push_back(pt);
  p->figs.push_back(std::move(f));
  // Closed figures stay closed; the next points start a new one.
  return TRUE;
}

PLATAPI BOOL plat_EngPathLinesTo(PATHOBJ* ppo, const POINTFIX* pts, ULONG count) {
  return addRun(ppo, pts, count, false);
}

PLATAPI BOOL plat_EngPathBeziersTo(PATHOBJ* ppo, const POINTFIX* pts, ULONG count) {
  return addRun(ppo, pts, count, true);
}

// Sets a flag and adds no point; the closing edge is implied by PD_CLOSEFIGURE in the records.
// Later points are refused until the next plat_EngPathMoveTo.
PLATAPI BOOL plat_EngPathCloseFigure(PATHOBJ* ppo) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Path* p = pathOf(ppo);
  PathFigure* f = p ? openFigure(p) : nullptr;
  if (!f) return FALSE;
  f->closed = true;
  return TRUE;
}

PLATAPI void plat_EngPathSetEllipse(PATHOBJ* ppo) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  if (Path* p = pathOf(ppo)) p->po.fl |= PO_ELLIPSE;
}

// Takes effect when the records are next built, so a change in the middle of an enumeration waits
// for PATHOBJ_vEnumStart.
PLATAPI void plat_EngPathSetRecordLimit(PATHOBJ* ppo, ULONG maxPoints) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  if (Path* p = pathOf(ppo)) p->limit = maxPoints;
}

PLATAPI void EngDeletePath(PATHOBJ* ppo) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  r.paths.erase(ppo);
}

// Rebuilds the records and rewinds, which is also how points added since the last enumeration
// become visible.
PLATAPI void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  if (Path* p = pathOf(ppo)) buildRecords(p);
}

// Hands out one record per call. FALSE with a nonzero count still delivers the last record, so
// callers must handle the data before they test the result. pptfx points into the path's own
// storage and is valid until the records are rebuilt or the path is deleted.
PLATAPI BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Path* p = pathOf(ppo);
  if (!p || !ppd) return FALSE;
  // Lets a first enumeration work without PATHOBJ_vEnumStart; a path with no figures simply yields
  // nothing.
  if (p->records.empty() && p->pos == 0) buildRecords(p);
  if (p->pos >= p->records.size()) {
    *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  PathRecord& rec = p->records[p->pos++];
  ppd->flags = rec.flags;
  ppd->count = (ULONG)rec.pts.size();
  ppd->pptfx = rec.pts.data();
  return p->pos < p->records.size();
}

// Takes the smallest box around all stored points, Bezier control points included, so it can be
// larger than the drawn curve. An unknown or empty path gives a zero rectangle.
PLATAPI void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Path* p = pathOf(ppo);
  if (!prectfx) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  if (!p) return;
  bool any = false;
  for (const auto& f : p->figs)
    for (const POINTFIX& pt : f.pts) {
      // The first point seeds the box; starting from zeros would stretch it to the origin.
      if (!any) {
        *prectfx = RECTFX{pt.x, pt.y, pt.x, pt.y};
        any = true;
        continue;
      }
      prectfx->xLeft = std::min(prectfx->xLeft, pt.x);
      prectfx->yTop = std::min(prectfx->yTop, pt.y);
      prectfx->xRight = std::max(prectfx->xRight, pt.x);
      prectfx->yBottom = std::max(prectfx->yBottom, pt.y);
    }
}

// ---- clip regions -------------------------------------------------------------------------

namespace {

// The bounds of a trivial clip: the engine's whole coordinate plane.
constexpr LONG kPlane = 0x07FFFFFF;

// Takes ownership and sets iMode to TC_RECTANGLES, whatever the caller had stored there.
CLIPOBJ* addClip(std::unique_ptr<Clip> c) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  c->co.iMode = TC_RECTANGLES;
  CLIPOBJ* p = &c->co;
  r.clips.emplace(p, std::move(c));
  return p;
}

}  // namespace

PLATAPI CLIPOBJ* plat_EngCreateClipTrivial(void) {
  auto c = std::make_unique<Clip>();
  c->co.iDComplexity = DC_TRIVIAL;
  // kPlane times 16 is 0x7FFFFFF0, so these bounds still fit 32 bits when CLIPOBJ_ppoGetPath
  // scales them.
  c->co.rclBounds = RECTL{-kPlane, -kPlane, kPlane, kPlane};
  c->rects = {c->co.rclBounds};
  return addClip(std::move(c));
}

PLATAPI CLIPOBJ* plat_EngCreateClipRect(const RECTL* rcl) {
  if (!rcl) return nullptr;
  auto c = std::make_unique<Clip>();
  c->co.iDComplexity = DC_RECT;
  c->co.iFComplexity = FC_RECT;
  c->co.rclBounds = *rcl;
  c->rects = {*rcl};
  return addClip(std::move(c));
}

// Copies the rectangles and computes the box around them. The outline is only referenced, and
// stays the caller's to delete.
PLATAPI CLIPOBJ* plat_EngCreateClipComplex(const RECTL* rects, ULONG count, PATHOBJ* outline) {
  if (!rects || count == 0) return nullptr;
  auto c = std::make_unique<Clip>();
  c->co.iDComplexity = DC_COMPLEX;
  // Up to four rectangles without an outline count as FC_RECT4; a fifth one, or an outline, makes
  // the clip FC_COMPLEX.
  c->co.iFComplexity = (outline || count > 4) ? FC_COMPLEX : FC_RECT4;
  if (outline) c->co.iMode = TC_PATHOBJ;
  c->rects.assign(rects, rects + count);
  RECTL b = rects[0];
  for (ULONG i = 1; i < count; ++i) {
    b.left = std::min(b.left, rects[i].left);
    b.top = std::min(b.top, rects[i].top);
    b.right = std::max(b.right, rects[i].right);
    b.bottom = std::max(b.bottom, rects[i].bottom);
  }
  c->co.rclBounds = b;
  c->outline = outline;
  // addClip overwrites iMode, so the mode chosen above is saved and put back afterwards.
  BYTE mode = c->co.iMode;
  CLIPOBJ* p = addClip(std::move(c));
  p->iMode = mode;
  return p;
}

PLATAPI void plat_EngDeleteClip(CLIPOBJ* pco) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  r.clips.erase(pco);
}

// Prepares the sorted list that CLIPOBJ_bEnum walks, and rewinds to its start. A clip with more
// than cLimit rectangles returns 0xFFFFFFFF, yet the enumeration is ready all the same; a cLimit
// of 0 means no limit.
PLATAPI ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  (void)bAll;  // the rectangles never reach beyond the bounds
  Clip* c = clipOf(pco);
  if (!c || iType != CT_RECTANGLES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Sorting a copy leaves rects as the caller gave them; a direction not listed below keeps that
  // order.
  c->order = c->rects;
  // Sorts by top edge, then by left edge within a row. For CD_LEFTDOWN, rectangles at (left 0, top
  // 0), (5, 0) and (0, 9) come out as (5, 0), (0, 0), (0, 9).
  auto byRow = [&](bool down, bool right) {
    std::stable_sort(c->order.begin(), c->order.end(), [=](const RECTL& a, const RECTL& b) {
      if (a.top != b.top) return down ? a.top < b.top : a.top > b.top;
      return right ? a.left < b.left : a.left > b.left;
    });
  };
  switch (iDirection) {
    case CD_RIGHTDOWN:
      byRow(true, true);
      break;
    case CD_LEFTDOWN:
      byRow(true, false);
      break;
    case CD_RIGHTUP:
      byRow(false, true);
      break;
    case CD_LEFTUP:
      byRow(false, false);
      break;
    default:
      break;
  }
  c->pos = 0;
  ULONG n = (ULONG)c->order.size();
  return (cLimit == 0 || n <= cLimit) ? n : 0xFFFFFFFF;
}

// Fills the buffer with a count followed by that many rectangles, and returns TRUE while some
// remain. Before any CLIPOBJ_cEnumStart the order list is empty, so the count is 0 and the result
// FALSE.
PLATAPI BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Clip* c = clipOf(pco);
  if (!c || !pul || cj < sizeof(ULONG)) return FALSE;
  auto* e = (ENUMRECTS*)pul;
  // With 4-byte counts and 16-byte rectangles, a 40-byte buffer has room for (40 - 4) / 16 = 2.
  size_t room = (cj - sizeof(ULONG)) / sizeof(RECTL);
  size_t n = std::min(room, c->order.size() - std::min(c->pos, c->order.size()));
  e->c = (ULONG)n;
  for (size_t i = 0; i < n; ++i)
    memcpy((BYTE*)pul + sizeof(ULONG) + i * sizeof(RECTL), &c->order[c->pos + i], sizeof(RECTL));
  c->pos += n;
  return c->pos < c->order.size();
}

// Returns a new path on each call, which the caller releases with EngDeletePath.
PLATAPI PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Clip* c = clipOf(pco);
  if (!c) return nullptr;
  PATHOBJ* po = newPath();
  Path* p = pathOf(po);
  // The outline is looked up again by pointer, so one deleted in the meantime gives the path of
  // the rectangles instead.
  if (Path* src = c->outline ? pathOf(c->outline) : nullptr) {
    p->figs = src->figs;
    // Copied before countCurves runs, because that function keeps the ellipse flag already in fl.
    p->po.fl = src->po.fl;
    countCurves(p);
    return po;
  }
  for (const RECTL& rc : c->rects) {
    PathFigure f;
    // Path coordinates are fixed point with 4 fraction bits, hence the factor 16. Three line
    // points after the start, with the figure closed, make the four sides.
    f.pts = {{rc.left * 16, rc.top * 16},
             {rc.right * 16, rc.top * 16},
             {rc.right * 16, rc.bottom * 16},
             {rc.left * 16, rc.bottom * 16}};
    f.runs.push_back({false, 3});
    f.closed = true;
    p->figs.push_back(std::move(f));
  }
  countCurves(p);
  return po;
}

// ---- transforms -----------------------------------------------------------------------------

PLATAPI XFORMOBJ* plat_EngCreateXform(const XFORML* xform) {
  if (!xform) return nullptr;
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto x = std::make_unique<Xform>();
  x->m = *xform;
  XFORMOBJ* p = &x->xo;
  r.xforms.emplace(p, std::move(x));
  return p;
}

PLATAPI void plat_EngDeleteXform(XFORMOBJ* pxo) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  r.xforms.erase(pxo);
}

// Returns the transform's class and, if asked, its matrix. An unknown object returns 0xFFFFFFFF.
PLATAPI ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Xform* x = find<Xform>(r.xforms, pxo);
  if (!x) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFF;
  }
  if (pxform) *pxform = x->m;
  const XFORML& m = x->m;
  // Tested from the most general class down, so each result allows what the later ones describe: a
  // scale of 2 with an offset of 5 is GX_SCALE, not GX_OFFSET.
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

PLATAPI ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, PFLOATOBJ_XFORM pfxo) {
  XFORML m{};
  const ULONG r = XFORMOBJ_iGetXform(pxo, &m);
  if (r != 0xFFFFFFFF && pfxo) {
    FLOATOBJ_SetFloat(&pfxo->eM11, m.eM11);
    FLOATOBJ_SetFloat(&pfxo->eM12, m.eM12);
    FLOATOBJ_SetFloat(&pfxo->eM21, m.eM21);
    FLOATOBJ_SetFloat(&pfxo->eM22, m.eM22);
    FLOATOBJ_SetFloat(&pfxo->eDx, m.eDx);
    FLOATOBJ_SetFloat(&pfxo->eDy, m.eDy);
  }
  return r;
}

// Maps points as x' = x * eM11 + y * eM21 + eDx, and likewise for y. Each point is read before its
// result is stored, so pvIn and pvOut may be the same array.
PLATAPI BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Xform* x = find<Xform>(r.xforms, pxo);
  if (!x || (cPoints && (!pvIn || !pvOut)) || iMode > XF_INV_FXTOL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const XFORML& m = x->m;
  double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22, dx = m.eDx, dy = m.eDy;
  bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  if (inverse) {
    double det = a * d - b * c;
    if (det == 0) return FALSE;
    // The inverse goes into new variables first, since each term still needs the original a, b, c
    // and d. A scale of 2 with an offset of 5 inverts to 0.5 and -2.5, which takes 11 back to 3.
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    double idx = -(dx * ia + dy * ic), idy = -(dx * ib + dy * id);
    a = ia, b = ib, c = ic, d = id, dx = idx, dy = idy;
  }
  // The fixed-point side has 16 units to the pixel: with the same scale and offset, XF_LTOFX turns
  // 3 into 11 * 16 = 176, and XF_INV_FXTOL turns 176 back into 3.
  double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
  const auto* in = (const POINTL*)pvIn;
  auto* out = (POINTL*)pvOut;
  for (ULONG i = 0; i < cPoints; ++i) {
    double px = in[i].x * inScale, py = in[i].y * inScale;
    double ox = (px * a + py * c + dx) * outScale, oy = (px * b + py * d + dy) * outScale;
    // Written as a negated test so that NaN is refused too. Points before the failing one have
    // already been stored.
    if (!(std::fabs(ox) < 2147483647.0 && std::fabs(oy) < 2147483647.0)) return FALSE;
    out[i] = POINTL{(LONG)std::lround(ox), (LONG)std::lround(oy)};
  }
  return TRUE;
}
