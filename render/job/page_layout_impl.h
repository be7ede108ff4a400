// The page geometry written once over a number type R: the page matrices
// (pagemat.h) and the page layout (page_layout.h) compute every non-integer
// value as an R, load each float32 field of a record with R(value) and each
// integer with Num<R>::fromLong, and store each result that a record keeps
// as float32 with Num<R>::store, so that a build chooses its arithmetic and
// nothing else.
//
// - R = float (ombrgr, pagemat.cpp and page_layout.cpp): the single-precision
//   forms, bit for bit.
// - R = KmReal (ombrkm4, kernel/km_real.h): every load, operation, comparison
//   and truncation is one of the engine's FLOATOBJ services, in the order the
//   expression is written here; values stay FLOATOBJs between the records'
//   float32 fields.
//
// Num<R> gives what R's operators do not: loading an integer, storing to
// float32, truncating to LONG (clamped: a non-finite or out-of-range value
// never reaches an undefined conversion), the absolute value, and a x b +
// c x d (each product rounded to float32 first in the float build, as the
// printer's own page transform is).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "job/job_state.h"
#include "job/page_layout.h"
#include "ynlxform.h"

namespace pagegeom {

// Turns a layout record into the matrix that carries page coordinates to device pixels, for a
// plain or N-up page, a poster tile or a booklet half. Settings in 0.1 mm become a PageInfoStruct
// in pixels; comm_Page_Layout chains margin, half turn, zoom, cell and placement matrices over its
// own copy of that record, and deviceMatrix adds the y flips between the device and layout frames.
// Matrices act on row vectors, so the left factor of concat applies first. Failure is reported as
// -1, and concat builds its result aside so that a chain can reuse one matrix.
template <class R>
struct Num;

template <>
struct Num<float> {
  static float fromLong(LONG v) { return (FLOAT)v; }
  static float store(float v) { return v; }
  static LONG trunc(float v) {
    // A NaN fails both range tests below and would reach the cast, whose result is undefined, so
    // it is caught first.
    if (std::isnan(v)) return 0;
    // As a float this limit is 2^31, the first value that no longer fits; the next float below it,
    // 2147483520, still converts.
    if (v >= 2147483647.0f) return 2147483647;
    // The minimum is written as a difference because 2147483648 does not fit a 32-bit long before
    // the minus is applied.
    if (v <= -2147483648.0f) return (LONG)-2147483647 - 1;
    return (LONG)v;
  }
  static float abs(float v) { return std::fabs(v); }
  static float axbcxd(float a, float b, float c, float d) { return _FLOATOJB_AxB_plus_CxD(a, b, c, d); }
};

// b is taken only when it compares smaller, so a tie keeps a, and so does a NaN in the float
// build.
template <class R>
R rmin(R a, R b) {
  return b < a ? b : a;
}
template <class R>
R rmax(R a, R b) {
  return a < b ? b : a;
}

// ---- matrices: ynlxform in and out, R inside -------------------------------------

template <class R>
INT setBase(ynlxform* m) {
  if (!m) return -1;
  const R one(1.0f), zero(0.0f);
  *m = ynlxform{Num<R>::store(one), Num<R>::store(zero), Num<R>::store(zero),
                Num<R>::store(one), Num<R>::store(zero), Num<R>::store(zero)};
  return 0;
}

// Puts the translation in front of the matrix already there: a point is moved by (tx, ty) first
// and then goes through m. That is why the shift is weighted with m's linear part before it is
// added to dx and dy.
template <class R>
INT shift(ynlxform* m, R tx, R ty) {
  if (!m) return -1;
  m->dx = Num<R>::store(R(m->dx) + Num<R>::axbcxd(tx, R(m->m11), ty, R(m->m21)));
  m->dy = Num<R>::store(R(m->dy) + Num<R>::axbcxd(tx, R(m->m12), ty, R(m->m22)));
  return 0;
}

// Leaves dx and dy alone, so the flip acts before the rest of m. After shift(0, 100) on a fresh
// matrix it gives y' = 100 - y; the two calls the other way round give -y - 100, so their order
// matters.
template <class R>
INT upSideDown(ynlxform* m) {
  if (!m) return -1;
  m->m21 = Num<R>::store(-R(m->m21));
  m->m22 = Num<R>::store(-R(m->m22));
  return 0;
}

// Applies a first and b second. The product is collected in r because callers pass one matrix as
// input and output, as in concat(&p, &p, &q), and an early write to out would spoil the later
// sums.
template <class R>
INT concat(ynlxform* out, const ynlxform* a, const ynlxform* b) {
  if (!out || !a || !b) return -1;
  auto s = [](float v) { return R(v); };
  ynlxform r;
  r.m11 = Num<R>::store(Num<R>::axbcxd(s(a->m11), s(b->m11), s(a->m12), s(b->m21)));
  r.m12 = Num<R>::store(Num<R>::axbcxd(s(a->m11), s(b->m12), s(a->m12), s(b->m22)));
  r.m21 = Num<R>::store(Num<R>::axbcxd(s(a->m21), s(b->m11), s(a->m22), s(b->m21)));
  r.m22 = Num<R>::store(Num<R>::axbcxd(s(a->m21), s(b->m12), s(a->m22), s(b->m22)));
  r.dx = Num<R>::store(Num<R>::axbcxd(s(a->dx), s(b->m11), s(a->dy), s(b->m21)) + s(b->dx));
  r.dy = Num<R>::store(Num<R>::axbcxd(s(a->dx), s(b->m12), s(a->dy), s(b->m22)) + s(b->dy));
  *out = r;
  return 0;
}

template <class R>
ynlxform make(R m11, R m12, R m21, R m22, R dx, R dy) {
  return ynlxform{Num<R>::store(m11), Num<R>::store(m12), Num<R>::store(m21),
                  Num<R>::store(m22), Num<R>::store(dx),  Num<R>::store(dy)};
}

// The translation is scaled too, so the zoom acts after m, about the origin of the frame m maps
// into.
template <class R>
void scale(ynlxform& m, R z) {
  m.m11 = Num<R>::store(R(m.m11) * z);
  m.m12 = Num<R>::store(R(m.m12) * z);
  m.m21 = Num<R>::store(R(m.m21) * z);
  m.m22 = Num<R>::store(R(m.m22) * z);
  m.dx = Num<R>::store(R(m.dx) * z);
  m.dy = Num<R>::store(R(m.dy) * z);
}

// ---- 0.1 mm to device pixels ---------------------------------------------------------

inline constexpr INT kAxisX = 1;
inline constexpr INT kAxisY = 2;
// Bound for the zero-based page index in validPage, so 31 is the last one accepted.
inline constexpr INT kMaxLogicalPages = 32;

inline WORD resolution(const LayoutInfo* li, INT axis) {
  return axis == kAxisX ? li->resolutionX : li->resolutionY;
}

// There are 254 units of 0.1 mm to the inch, so 2100 at 600 dpi is 2100 x 600 / 254, about
// 4960.63. A zero resolution counts as success yet leaves *out as it was, so callers must start
// from a defined value.
template <class R>
INT set_dmm2device(const LayoutInfo* layoutInfo, FLOAT* out, LONG value, INT axis) {
  if (!layoutInfo || !out) return -1;
  const WORD res = resolution(layoutInfo, axis);
  if (res == 0) return 0;
  *out = Num<R>::store(Num<R>::fromLong(value) * Num<R>::fromLong(res) / R(254.0f));
  return 0;
}

template <class R>
FLOAT f_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis) {
  FLOAT v = 0.0f;
  if (set_dmm2device<R>(layoutInfo, &v, value, axis) != 0) return 0.0f;
  return v;
}

// Cuts towards zero, so 4960.63 becomes 4960. Null input and a zero resolution both give 0, which
// a caller cannot tell from a real zero length.
template <class R>
LONG l_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis) {
  if (!layoutInfo) return 0;
  const WORD res = resolution(layoutInfo, axis);
  if (res == 0) return 0;
  // The float form truncates the float32 it stored.
  return Num<R>::trunc(R(f_dmm2dev<R>(layoutInfo, value, axis)));
}

// Appends (x, y) -> (width - x, height - y) after matrix, which turns the sheet onto itself. *out
// is written after success, so it may be the same object as matrix and keeps its value on failure.
template <class R>
INT rotetePaper180(const LayoutInfo* layoutInfo, ynlxform* out, const ynlxform* matrix, LONG widthDmm,
                   LONG heightDmm) {
  if (!layoutInfo || !out || !matrix) return -1;
  ynlxform half = make<R>(R(-1.0f), R(0.0f), R(0.0f), R(-1.0f), R(0.0f), R(0.0f));
  INT rc = 0;
  rc |= set_dmm2device<R>(layoutInfo, &half.dx, widthDmm, kAxisX);
  rc |= set_dmm2device<R>(layoutInfo, &half.dy, heightDmm, kAxisY);
  ynlxform r;
  rc |= concat<R>(&r, matrix, &half);
  if (rc) return -1;
  *out = r;
  return 0;
}

// ---- the layout record ---------------------------------------------------------------------

template <class R>
INT setPageInfoStruct(PageInfoStruct* info, const LayoutInfo* layoutInfo) {
  if (!info || !layoutInfo) return -1;
  const LayoutInfo& li = *layoutInfo;
  const PaperInfo& in = li.inputPaper;
  const PaperInfo& out = li.outputPaper;
  constexpr INT X = kAxisX, Y = kAxisY;
  auto dev = [&li](FLOAT* o, LONG v, INT axis) { return set_dmm2device<R>(&li, o, v, axis); };
  // The clearing matters beyond tidiness: with a zero resolution the conversions below write
  // nothing, and their fields then read as 0.
  std::memset(info, 0, sizeof *info);
  INT rc = 0;
  const bool turned = li.documentOrientation != 0;
  // A landscape document exchanges the paper's axes: paper of 2100 x 2970 gives docWidth from 2970
  // and docHeight from 2100. Each length is converted with the resolution of the axis it lands on,
  // so swapping finished pixel values instead would go wrong when the two resolutions differ.
  if (!turned) {
    rc |= dev(&info->docWidth, in.width, X);
    rc |= dev(&info->docHeight, in.length, Y);
    rc |= dev(&info->docLeft, in.offsetLeft, X);
    rc |= dev(&info->docBottom, (LONG)in.offsetTop + in.imageableLength, Y);
    rc |= dev(&info->docRight, (LONG)in.offsetLeft + in.imageableWidth, X);
    rc |= dev(&info->docTop, in.offsetTop, Y);
  } else {
    rc |= dev(&info->docWidth, in.length, X);
    rc |= dev(&info->docHeight, in.width, Y);
    rc |= dev(&info->docLeft, in.offsetTop, X);
    rc |= dev(&info->docBottom, (LONG)in.offsetLeft + in.imageableWidth, Y);
    rc |= dev(&info->docRight, (LONG)in.offsetTop + in.imageableLength, X);
    rc |= dev(&info->docTop, in.offsetLeft, Y);
  }
  // The output area less the offsets kept in the output paper's 14 and 16.
  const LONG outLeft = (LONG)out.offsetLeft - out.reserved14;
  const LONG outTop = (LONG)out.offsetTop - out.reserved16;
  rc |= dev(&info->outWidth, out.width, X);
  rc |= dev(&info->outHeight, out.length, Y);
  rc |= dev(&info->outLeft, outLeft, X);
  rc |= dev(&info->outBottom, outTop + out.imageableLength, Y);
  rc |= dev(&info->outRight, outLeft + out.imageableWidth, X);
  rc |= dev(&info->outTop, outTop, Y);
  info->rotate180 = (BYTE)li.rotate180;
  info->zoomOn = (LONG)li.zoomOn;
  info->zoom = li.zoom;
  info->docLandscape = (LONG)li.documentOrientation;
  // Zero sends setOriginMatrix to the branch that compares whole papers; booklet_setPageInfo sets
  // 1 for a half sheet.
  info->outputTurnedBooklet = 0;
  info->orientation = (LONG)li.orientation;
  info->duplexBinding = (LONG)li.duplexBinding;
  info->nupOrder = (LONG)li.nupOrder;
  info->pagesPerSheet = (SHORT)li.pagesPerSheet;
  info->nonSquareGrid = (LONG)li.nonSquareGrid;
  info->gridColumns = (WORD)li.gridColumns;
  info->gridRows = (WORD)li.gridRows;
  info->outputTurned = (LONG)li.outputTurned;
  info->bindingEdge = (LONG)li.bindingEdge;
  rc |= dev(&info->bindingMarginFront, li.bindingMarginFront, X);
  rc |= dev(&info->bindingMarginBack, li.bindingMarginBack, X);
  info->bindingNarrows = (LONG)li.bindingNarrows;
  info->placement = (LONG)li.placement;
  // The drawing area's edges: for a turned page with the resolutions
  // exchanged.
  const INT h = turned ? Y : X, v = turned ? X : Y;
  rc |= dev(&info->appMarginLeft, in.marginLeft, h);
  rc |= dev(&info->appMarginRight, in.marginRight, h);
  rc |= dev(&info->appMarginTop, in.marginTop, v);
  rc |= dev(&info->appMarginBottom, in.marginBottom, v);
  info->positionAdjust = (LONG)li.positionAdjust;
  rc |= dev(&info->adjustX, li.adjustX, X);
  rc |= dev(&info->adjustY, li.adjustY, X);
  return rc ? -1 : 0;
}

// ---- device matrices -------------------------------------------------------------------------

// out = T x O x layout x S with explicit values.
template <class R>
INT deviceMatrix(ynlxform* out, const ynlxform* layout, R logicalHeight, R shiftX, R shiftY, R outputHeight) {
  // Read from the left: T moves the origin to the imageable corner, O turns y upward within the
  // logical page, layout places the page, and S turns y downward again on the sheet. With shift
  // (100, 120) and logical height 7000, the device point (0, 0) enters layout as (100, 6880).
  if (!out || !layout) return -1;
  INT rc = 0;
  ynlxform o, t, s, r;
  rc |= setBase<R>(&o);
  rc |= shift<R>(&o, R(0.0f), logicalHeight);
  rc |= upSideDown<R>(&o);
  rc |= setBase<R>(&t);
  rc |= shift<R>(&t, shiftX, shiftY);
  rc |= setBase<R>(&s);
  rc |= shift<R>(&s, R(0.0f), outputHeight);
  rc |= upSideDown<R>(&s);
  rc |= concat<R>(&r, &t, &o);
  rc |= concat<R>(&r, &r, layout);
  rc |= concat<R>(&r, &r, &s);
  if (rc) return -1;
  *out = r;
  return 0;
}

// Holds the sheet flip alone: x stays and y' = outHeight - y.
template <class R>
INT setDeviceMatrix(ynlxform* out, const PageInfoStruct* info) {
  if (!out || !info) return -1;
  ynlxform s;
  INT rc = setBase<R>(&s);
  rc |= shift<R>(&s, R(0.0f), R(info->outHeight));
  rc |= upSideDown<R>(&s);
  if (rc) return -1;
  *out = s;
  return 0;
}

// docHeight, docLeft and docTop describe the document as setPageInfoStruct has already turned it,
// so layout has to come from the same record.
template <class R>
INT culcDeviceMatrix(ynlxform* out, const PageInfoStruct* info, const ynlxform* layout) {
  if (!out || !info || !layout) return -1;
  return deviceMatrix<R>(out, layout, R(info->docHeight), R(info->docLeft), R(info->docTop),
                         R(info->outHeight));
}

// The same product with its values given one by one, which the booklet needs because its final
// sheet height differs from its record's outHeight. Mind the order of arguments: the source matrix
// comes first here and the output second.
template <class R>
INT layout_culcDeviceMatrix(const ynlxform* source, ynlxform* out, const FLOAT* logicalHeight,
                            const FLOAT* shiftX, const FLOAT* shiftY, const FLOAT* outputHeight) {
  if (!source || !out || !logicalHeight || !shiftX || !shiftY || !outputHeight) return -1;
  return deviceMatrix<R>(out, source, R(*logicalHeight), R(*shiftX), R(*shiftY), R(*outputHeight));
}

// ---- layout: small matrices ------------------------------------------------------------------------

inline bool landscapeDoc(const PageInfoStruct& r) { return r.docLandscape != 0; }
inline bool turnedSheet(const PageInfoStruct& r) { return r.outputTurned != 0; }
// getPrintOriginBack and getDirectionToMove tell a turned sheet from an unturned one by these two
// values.
inline INT rotationCode(const PageInfoStruct& r) { return turnedSheet(r) ? 3 : 0; }
// An unset grid counts as one column, which keeps the divisions by the column count away from
// zero.
inline WORD columnsOf(const PageInfoStruct& r) { return r.gridColumns ? r.gridColumns : 1; }
inline WORD rowsOf(const PageInfoStruct& r) { return r.gridRows ? r.gridRows : 1; }

// With y upward, quarter 1 turns to the left, so (1, 0) goes to (tx, ty + 1), and quarter 3 turns
// to the right, so it goes to (tx, ty - 1). Other values shift without turning. The translation
// applies after the turn.
template <class R>
INT matrixRotate(ynlxform* m, INT quarter, R tx, R ty) {
  if (!m) return -1;
  const R o(1.0f), z(0.0f);
  if (quarter == 1)
    *m = make<R>(z, o, -o, z, tx, ty);
  else if (quarter == 3)
    *m = make<R>(z, -o, o, z, tx, ty);
  else
    *m = make<R>(o, z, z, o, tx, ty);
  return 0;
}

// Subtracting from the sum of two opposite edges exchanges them: with docLeft 100 and docRight
// 4900, x = 100 becomes 5000 - 100 = 4900. The area therefore lands on itself.
template <class R>
INT set180Matrix(ynlxform* m, const PageInfoStruct* info) {
  if (!m || !info) return -1;
  *m = make<R>(R(-1.0f), R(0.0f), R(0.0f), R(-1.0f), R(info->docLeft) + R(info->docRight),
               R(info->docTop) + R(info->docBottom));
  return 0;
}

// Moves the page by the gap between the margin and the imageable area's edge. A left margin equal
// to docLeft, or a top margin equal to docHeight - docBottom, moves nothing; a larger top margin
// gives a negative dy, which is down because y grows upward.
template <class R>
INT setAppMarginMatrix(ynlxform* m, const PageInfoStruct* info) {
  if (!m || !info) return -1;
  const PageInfoStruct& r = *info;
  const R o(1.0f), z(0.0f);
  // On a landscape page the paper's bottom margin lies at the left and its left margin at the top,
  // so these two take over the roles.
  if (landscapeDoc(r)) {
    *m = make<R>(o, z, z, o, R(r.appMarginBottom) - R(r.docLeft),
                 -(R(r.appMarginLeft) - R(r.docHeight) + R(r.docBottom)));
  } else {
    *m = make<R>(o, z, z, o, R(r.appMarginLeft) - R(r.docLeft),
                 -(R(r.appMarginTop) - R(r.docHeight) + R(r.docBottom)));
  }
  return 0;
}

// Low byte 3 turns both orientations, 1 landscape alone and 2 portrait alone; other values turn
// nothing.
inline INT isRotate180Original(DWORD rule, INT landscape) {
  const DWORD r = rule & 0xFF;
  return (r == 3 || (r == 1 && landscape) || (r == 2 && !landscape)) ? 1 : 0;
}

// A percentage becomes a factor, 141 giving 1.41. With zoom off the factor is 1 and getXupRatio
// does the fitting instead.
template <class R>
R getZoom(const PageInfoStruct* info) {
  if (!info || !info->zoomOn) return R(1.0f);
  return Num<R>::fromLong(info->zoom) / R(100.0f);
}

// Pushes the output area away from the binding edge by whatever is lacking, changing info in
// place, so a caller that still needs the old edges must pass a copy. A bindingEdge outside 1 to 4
// means no binding.
template <class R>
INT setMarginOnOutputPaper(PageInfoStruct* info, INT side) {
  if (!info) return -1;
  PageInfoStruct& r = *info;
  if (r.bindingEdge < 1 || r.bindingEdge > 4) return 0;
  // The sheet side the edge names: 0 left, 1 bottom, 2 top, 3 right.
  static constexpr INT kUnturned[5] = {-1, 0, 3, 1, 2};
  static constexpr INT kTurned[5] = {-1, 1, 2, 3, 0};
  // Sides are numbered so that 3 - s is the opposite one, which the duplex case below relies on.
  INT s = turnedSheet(r) ? kTurned[r.bindingEdge] : kUnturned[r.bindingEdge];
  R m(r.bindingMarginFront);
  // The back of a duplex sheet has its own margin width, and its binding edge may change sides:
  // edges 1 and 2 do so under duplexBinding 2, edges 3 and 4 under 1. Edge 1 on an unturned sheet
  // then goes from left, 0, to right, 3.
  if (side == 2 && r.duplexBinding != 0) {
    m = R(r.bindingMarginBack);
    const bool sideways = r.bindingEdge <= 2;
    if ((sideways && r.duplexBinding == 2) || (!sideways && r.duplexBinding == 1)) s = 3 - s;
  }
  const bool narrow = r.bindingNarrows != 0;
  auto add = [](FLOAT& f, R d) { f = Num<R>::store(R(f) + d); };
  auto sub = [](FLOAT& f, R d) { f = Num<R>::store(R(f) - d); };
  // In the layout's frame y grows upward, so the area's upper edge is B'
  // and moving down lowers both B' and T'.
  switch (s) {
    case 0:  // left: the area moves right
      // Only the missing part is moved. Margin 300 with outLeft 100 and outRight 4800 gives d =
      // 200: the area becomes 300 to 5000, or 300 to 4800 when it narrows and the far edge stays.
      // An area that already clears the margin is left alone.
      if (m > R(r.outLeft)) {
        const R d = m - R(r.outLeft);
        add(r.outLeft, d);
        if (!narrow) add(r.outRight, d);
      }
      break;
    case 3:  // right: the area moves left
      // The room at this side is what remains beyond outRight: width 5000 and outRight 4900 leave
      // 100, so a margin of 300 moves the area by 200.
      if (m > R(r.outWidth) - R(r.outRight)) {
        const R d = m - (R(r.outWidth) - R(r.outRight));
        sub(r.outRight, d);
        if (!narrow) sub(r.outLeft, d);
      }
      break;
    case 2:  // top: the area moves down
      if (m > R(r.outTop)) {
        const R d = m - R(r.outTop);
        sub(r.outBottom, d);
        if (!narrow) sub(r.outTop, d);
      }
      break;
    case 1:  // bottom: the area moves up
      if (m > R(r.outHeight) - R(r.outBottom)) {
        const R d = m - (R(r.outHeight) - R(r.outBottom));
        add(r.outTop, d);
        if (!narrow) add(r.outBottom, d);
      }
      break;
    default:
      break;
  }
  return 0;
}

// Opposite edges move by the same amount, so the area keeps its size. Since this runs after the
// binding margin, the adjustment is added to an area that margin may already have moved, and
// nothing checks the margin again.
template <class R>
INT setAdjustPrintPosOnOutputPaper(PageInfoStruct* info) {
  if (!info) return -1;
  PageInfoStruct& r = *info;
  if (r.positionAdjust == 0) return 0;
  const R a(r.adjustX), b(r.adjustY);
  const bool nonSquare = r.pagesPerSheet == 2 || r.pagesPerSheet == 8 || r.pagesPerSheet == 32;
  // Two, 8 and 32 pages lie crosswise on the sheet, which reverses what orientation means: two-up
  // with orientation 0 takes the else branch, where a positive adjustY moves the area left and a
  // positive adjustX moves it up.
  const bool portrait = (r.orientation == 0) != nonSquare;
  auto add = [](FLOAT& f, R d) { f = Num<R>::store(R(f) + d); };
  auto sub = [](FLOAT& f, R d) { f = Num<R>::store(R(f) - d); };
  if (portrait) {
    add(r.outLeft, a);
    add(r.outRight, a);
    add(r.outBottom, b);
    add(r.outTop, b);
  } else {
    sub(r.outLeft, b);
    sub(r.outRight, b);
    add(r.outBottom, a);
    add(r.outTop, a);
  }
  return 0;
}

// Finds the placement on the back that mirrors the one on the front. Binding 2 on an unturned
// sheet exchanges left and right, so 0 becomes 1; binding 1 exchanges top and bottom, so 0 becomes
// 3. Placement 4, the centre, and values out of range stay as they are.
inline INT getPrintOriginBack(INT binding, INT rotation, INT p) {
  if (p == 4 || p < 0 || p > 4) return p;
  const bool crossed = (binding == 1 && rotation == 0) || (binding == 2 && rotation == 3);
  const bool sideways = (binding == 1 && rotation == 3) || (binding == 2 && rotation == 0);
  if (crossed) return 3 - p;   // 0 <-> 3, 1 <-> 2
  if (sideways) return p ^ 1;  // 0 <-> 1, 2 <-> 3
  return p;
}

// Gives the direction of travel from the corner where setXupMatrixC puts the page: upper left on
// an unturned sheet, lower left on a turned one. Placement 1 unturned, (1, 0), goes right.
// Placement 4 has the signs of 2, and setOriginMatrix halves its distance to centre the page.
inline INT getDirectionToMove(INT p, INT rotation, INT* fx, INT* fy) {
  if (!fx || !fy) return -1;
  static constexpr INT kRot0[5][2] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {1, -1}};
  static constexpr INT kRot3[5][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}};
  if (p < 0 || p > 4) p = 0;
  const auto& t = rotation == 3 ? kRot3 : kRot0;
  *fx = t[p][0];
  *fy = t[p][1];
  return 0;
}

// ---- N-up ---------------------------------------------------------------------------------------------

inline INT getXupLayout(XupStyle* s) {
  // The code chosen here selects a formula in getXupCell. A turned sheet needs another code for
  // the same order because its rows and columns are seen from a different side; two-up uses just
  // codes 1 and 5, which differ in the direction of the rows.
  if (!s) return -1;
  const bool turned = s->outputTurned != 0;
  const LONG order = s->order;
  switch (s->pagesPerSheet) {
    case 1:
      s->layout = 4;
      break;
    case 2: {
      const bool reversed = order == 1 || order == 3 || order == 4;
      s->layout = (reversed != turned) ? 5 : 1;
      break;
    }
    case 4:
    case 8:
    case 16:
    case 32: {
      // Orders 3-6 have codes of their own; the others read like order 3.
      static constexpr INT kUnturned[4] = {4, 5, 6, 7};
      static constexpr INT kTurned[4] = {1, 0, 5, 4};
      // Order 4 gives k = 1, so code 5 unturned and code 0 turned; order 0 or 1 gives k = 0.
      const INT k = (order >= 3 && order <= 6) ? (INT)(order - 3) : 0;
      s->layout = turned ? kTurned[k] : kUnturned[k];
      break;
    }
    default:
      s->layout = 4;
      break;
  }
  return 0;
}

// The fields have to be filled before getXupLayout runs, since it reads the page count, the order
// and the sheet's turn from style.
inline INT setXupStyle(XupStyle* style, const PageInfoStruct* info) {
  if (!style || !info) return -1;
  style->pagesPerSheet = info->pagesPerSheet;
  style->order = info->nupOrder;
  style->orientation = info->orientation;
  style->columns = columnsOf(*info);
  style->rows = rowsOf(*info);
  style->outputTurned = info->outputTurned;
  style->layout = 4;
  return getXupLayout(style);
}

// The layout code works as three bits: 1 fills column by column, 2 counts columns from the right,
// 4 counts rows from the top. Row 0 is the lowest, as y grows upward. Code 4 on a 2 x 2 grid puts
// index 0 in column 0, row 1, the upper left cell.
inline INT getXupCell(const XupStyle* s, INT index, INT* column, INT* row) {
  if (!s || !column || !row) return -1;
  const INT cols = s->columns ? s->columns : 1, rows = s->rows ? s->rows : 1;
  // Pages past the end of a sheet start again, so index 5 on four cells is cell 1. C++ gives a
  // negative remainder for a negative index, which the next line lifts into range.
  INT i = index % (cols * rows);
  if (i < 0) i += cols * rows;
  INT c = 0, r = 0;
  switch (s->layout) {
    case 0:
      c = i % cols, r = i / cols;
      break;
    case 1:
      c = i / rows, r = i % rows;
      break;
    case 2:
      c = cols - 1 - i % cols, r = i / cols;
      break;
    case 3:
      c = cols - 1 - i / rows, r = i % rows;
      break;
    case 4:
      c = i % cols, r = rows - 1 - i / cols;
      break;
    case 5:
      c = i / rows, r = rows - 1 - i % rows;
      break;
    case 6:
      c = cols - 1 - i % cols, r = rows - 1 - i / cols;
      break;
    case 7:
      c = cols - 1 - i / rows, r = rows - 1 - i % rows;
      break;
    default:
      return -1;
  }
  *column = c;
  *row = r;
  return 0;
}

// cell receives the left, lower, right and upper edge in layout coordinates. An area from 100 to
// 4900 in two columns has w = 2400, so column 1 spans 2500 to 4900. The far edges are added to the
// near ones as already rounded to float32, which later code reads back.
template <class R>
INT getXupLogPageArea(const XupStyle* s, const PageInfoStruct* info, INT index, FLOAT* cell) {
  if (!s || !info || !cell) return -1;
  INT col = 0, row = 0;
  if (getXupCell(s, index, &col, &row) != 0) return -1;
  const PageInfoStruct& r = *info;
  const R w = (R(r.outRight) - R(r.outLeft)) / Num<R>::fromLong(s->columns ? s->columns : 1);
  const R h = (R(r.outBottom) - R(r.outTop)) / Num<R>::fromLong(s->rows ? s->rows : 1);
  const R x0 = R(r.outLeft) + Num<R>::fromLong(col) * w;
  const R y0 = R(r.outTop) + Num<R>::fromLong(row) * h;
  cell[0] = Num<R>::store(x0);
  cell[1] = Num<R>::store(y0);
  cell[2] = Num<R>::store(R(cell[0]) + w);
  cell[3] = Num<R>::store(R(cell[1]) + h);
  return 0;
}

// The smaller of the two axis ratios is used so that the page overflows the cell on neither: an
// area 4800 x 7000 in a cell 2400 x 3400 gives min(0.486, 0.5). An explicit zoom replaces this
// fitting, so the ratio is then 1.
template <class R>
R getXupRatio(const PageInfoStruct* info, const FLOAT* cell) {
  if (!info || !cell || info->zoomOn) return R(1.0f);
  const PageInfoStruct& r = *info;
  const R areaW = R(r.docRight) - R(r.docLeft), areaH = R(r.docBottom) - R(r.docTop);
  // A landscape document lies across its cell.
  const R docH = landscapeDoc(r) ? areaW : areaH;
  const R docW = landscapeDoc(r) ? areaH : areaW;
  R cellW = R(cell[2]) - R(cell[0]), cellH = R(cell[3]) - R(cell[1]);
  // When orientation and the sheet's turn disagree, the page stands crosswise in its cell, so the
  // cell's sides are exchanged before they are compared.
  if ((r.orientation != 0) != turnedSheet(r)) std::swap(cellW, cellH);
  const R zero(0.0f);
  // An empty imageable area would divide by zero, so it is left unscaled.
  if (docH == zero || docW == zero) return R(1.0f);
  return rmin<R>(cellH / docH, Num<R>::abs(cellW) / Num<R>::abs(docW));
}

// Expects the page's upper left corner at the origin, with the page reaching to positive x and
// negative y. Unturned, that corner goes to the cell's upper left. Turned, it goes to the lower
// left, where page x runs up and page depth runs right.
template <class R>
INT setXupMatrixC(ynlxform* m, const PageInfoStruct* info, const FLOAT* cell, R ratio) {
  if (!m || !info || !cell) return -1;
  const R z(0.0f);
  if (turnedSheet(*info)) {
    *m = make<R>(z, ratio, -ratio, z, R(cell[0]), R(cell[1]));
  } else {
    *m = make<R>(ratio, z, z, ratio, R(cell[0]), R(cell[3]));
  }
  return 0;
}

template <class R>
INT setXupMatrix(ynlxform* m, const PageInfoStruct* info, INT index, R zoom, R* ratio) {
  if (!m || !info) return -1;
  const PageInfoStruct& r = *info;
  ynlxform x;
  // A document that disagrees with the orientation gets a quarter turn. The translation in each
  // branch brings the upper left corner of the result to the origin: for quarter 1, x' = docBottom
  // - y starts at 0 and y' = x - docRight ends at 0, as setXupMatrixC expects.
  if (r.orientation == 0 && landscapeDoc(r)) {
    matrixRotate<R>(&x, 1, R(r.docBottom), -R(r.docRight));
  } else if (r.orientation == 1 && !landscapeDoc(r)) {
    matrixRotate<R>(&x, 3, -R(r.docTop), R(r.docLeft));
  } else {
    matrixRotate<R>(&x, 0, -R(r.docLeft), -R(r.docBottom));
  }
  // Zooming before the cell matrix lets the page grow from its corner; afterwards it would scale
  // the cell's position as well.
  scale<R>(x, zoom);
  XupStyle style{};
  FLOAT cell[4];
  if (setXupStyle(&style, info) != 0 || getXupLogPageArea<R>(&style, info, index, cell) != 0) return -1;
  const R rr = getXupRatio<R>(info, cell);
  ynlxform c;
  if (setXupMatrixC<R>(&c, info, cell, rr) != 0 || concat<R>(&x, &x, &c) != 0) return -1;
  // setOriginMatrix needs this ratio to know the page's final size.
  if (ratio) *ratio = rr;
  *m = x;
  return 0;
}

// Finds the free space around the page and moves it by the whole of that, or by half for placement
// 4. m and placed must be different matrices, because m is reset before placed is read.
template <class R>
INT setOriginMatrix(ynlxform* m, const PageInfoStruct* info, INT side, R zoom, R ratio,
                    const ynlxform* placed) {
  if (!m || !info) return -1;
  const PageInfoStruct& r = *info;
  const INT rotation = rotationCode(r);
  INT p = r.placement;
  if (side == 2 && r.duplexBinding != 0) p = getPrintOriginBack(r.duplexBinding, rotation, p);
  INT fx = 0, fy = 0;
  getDirectionToMove(p, rotation, &fx, &fy);
  setBase<R>(m);
  // Placement 0 and unknown codes leave the page in the corner where the cell matrix put it.
  if (fx == 0 && fy == 0) return 0;
  R sx, sy;
  if (r.outputTurnedBooklet && placed) {
    // A booklet half: the free space is the half's output area less the
    // page's imageable area where the page matrix put it. (The whole
    // paper's width would push a page across the fold.)
    const FLOAT xs[2] = {r.docLeft, r.docRight}, ys[2] = {r.docTop, r.docBottom};
    R lo[2], hi[2];
    bool first = true;
    for (FLOAT x : xs) {
      for (FLOAT y : ys) {
        // After a turn a different corner may be the outermost, so all four go through placed and
        // their bounding box is taken, seeded by the first.
        const R px = R(x) * R(placed->m11) + R(y) * R(placed->m21) + R(placed->dx);
        const R py = R(x) * R(placed->m12) + R(y) * R(placed->m22) + R(placed->dy);
        if (first) {
          lo[0] = hi[0] = px;
          lo[1] = hi[1] = py;
          first = false;
        }
        lo[0] = rmin<R>(lo[0], px), hi[0] = rmax<R>(hi[0], px);
        lo[1] = rmin<R>(lo[1], py), hi[1] = rmax<R>(hi[1], py);
      }
    }
    sx = (R(r.outRight) - R(r.outLeft)) - (hi[0] - lo[0]);
    sy = (R(r.outBottom) - R(r.outTop)) - (hi[1] - lo[1]);
  } else {
    // The page's paper against its share of the output paper, both as they
    // lie on the sheet.
    const R h(landscapeDoc(r) ? r.docWidth : r.docHeight);
    const R w(landscapeDoc(r) ? r.docHeight : r.docWidth);
    const bool nonSquare = r.nonSquareGrid != 0;
    // With outWidth 7016, one column and a page 4960 wide at factors of 1, sx is 2056, so
    // placement 1 on an unturned sheet moves right by 2056 and placement 4 by 1028. A page larger
    // than its share gives a negative space and moves the opposite way. In a non-square grid the
    // page lies crosswise, so h and w change places.
    sx = R(r.outWidth) / Num<R>::fromLong(columnsOf(r)) - (nonSquare ? h : w) * zoom * ratio;
    sy = R(r.outHeight) / Num<R>::fromLong(rowsOf(r)) - (nonSquare ? w : h) * zoom * ratio;
  }
  m->dx = Num<R>::store(Num<R>::fromLong(fx) * (p == 4 ? sx / R(2.0f) : sx));
  m->dy = Num<R>::store(Num<R>::fromLong(fy) * (p == 4 ? sy / R(2.0f) : sy));
  return 0;
}

// ---- the layout of a logical page ---------------------------------------------------------------

template <class R>
INT comm_Page_Layout(ynlxform* matrix, const PageInfoStruct* info, INT page, INT side, FLOAT* area) {
  if (!matrix || !info) return -1;
  // Step 2 moves the output area, so it works on a copy and the caller can lay out further pages
  // from the same record. page counts from 1, with lower values read as 1; side is 2 for a back
  // and 1 for a front.
  PageInfoStruct r = *info;
  const INT index = page > 0 ? page - 1 : 0;
  ynlxform p, q;
  setBase<R>(&p);
  // 1. The drawing area's corner onto the imageable area's.
  setAppMarginMatrix<R>(&q, &r);
  // Each step is appended on the right and acts on what the earlier ones produced, so exchanging
  // two of them changes the result.
  concat<R>(&p, &p, &q);
  // 2. Binding margin and print position adjustment move the output area.
  setMarginOnOutputPaper<R>(&r, side);
  // Both changes must precede the N-up step, which divides the area as it stands then into cells.
  setAdjustPrintPosOnOutputPaper<R>(&r);
  // 3. Half a turn about the imageable area's centre.
  if (isRotate180Original(r.rotate180, landscapeDoc(r))) {
    set180Matrix<R>(&q, &r);
    concat<R>(&p, &p, &q);
  }
  // 4.-5. Zoom and N-up.
  const R z = getZoom<R>(&r);
  R ratio(1.0f);
  if (setXupMatrix<R>(&q, &r, index, z, &ratio) != 0) return -1;
  concat<R>(&p, &p, &q);
  // 6. Placement in the cell.
  if (setOriginMatrix<R>(&q, &r, side, z, ratio, &p) != 0) return -1;
  concat<R>(&p, &p, &q);
  if (area) {
    XupStyle style{};
    FLOAT cell[4];
    if (setXupStyle(&style, &r) != 0 || getXupLogPageArea<R>(&style, &r, index, cell) != 0) return -1;
    // Left, top, right, bottom with y downward from the sheet's top.
    area[0] = cell[0];
    // cell[3] is the upper edge, so on a sheet 7000 high a value of 6900 becomes a top of 100.
    area[1] = Num<R>::store(R(r.outHeight) - R(cell[3]));
    area[2] = cell[2];
    area[3] = Num<R>::store(R(r.outHeight) - R(cell[1]));
  }
  *matrix = p;
  return 0;
}

// ---- the device matrix of a logical page ----------------------------------------------------------

inline bool validPage(INT index, INT side) {
  return index >= 0 && index < kMaxLogicalPages && (side == 0 || side == 1);
}

// Runs the full path for one page: record in pixels, layout matrix, device matrix. Index and side
// count from 0 here and are raised by one, because comm_Page_Layout counts both from 1.
template <class R>
INT setPageMatrix_byLayoutInfo(ynlxform* out, const LayoutInfo* layoutInfo, INT index, INT side) {
  if (!out || !layoutInfo || !validPage(index, side)) return -1;
  PageInfoStruct info;
  if (setPageInfoStruct<R>(&info, layoutInfo) != 0) return -1;
  ynlxform layout;
  if (comm_Page_Layout<R>(&layout, &info, index + 1, side + 1, nullptr) != 0) return -1;
  return culcDeviceMatrix<R>(out, &info, &layout);
}

// Reports the page's cell rather than its matrix, in whole pixels cut towards zero. The matrix is
// computed on the way and dropped, and area stays untouched on failure.
template <class R>
INT setLogPageArea_byLayoutInfo(LONG* area, const LayoutInfo* layoutInfo, INT index, INT side) {
  if (!area || !layoutInfo || !validPage(index, side)) return -1;
  PageInfoStruct info;
  if (setPageInfoStruct<R>(&info, layoutInfo) != 0) return -1;
  ynlxform layout;
  FLOAT f[4] = {0, 0, 0, 0};
  if (comm_Page_Layout<R>(&layout, &info, index + 1, side + 1, f) != 0) return -1;
  for (int i = 0; i < 4; ++i) area[i] = Num<R>::trunc(R(f[i]));
  return 0;
}

// ---- poster ----------------------------------------------------------------------------------------------

template <class R>
INT pstrJob_getDirection(PosterLayoutParam* param) {
  if (!param) return -1;
  PosterLayoutParam& p = *param;
  const ynlxform& m = p.pageXform;
  const R z(0.0f);
  const bool m11 = R(m.m11) == z, m12 = R(m.m12) == z, m21 = R(m.m21) == z, m22 = R(m.m22) == z;
  // Each row of the matrix needs exactly one zero, which holds for an upright or quarter-turned
  // page. A skewed or empty row has no direction along the tiles and is refused.
  if (m11 == m12 || m21 == m22) return -1;
  p.notTurned = 1;
  p.columnStep = 1;
  p.rowStep = 1;
  // Opposite signs off the diagonal mean a quarter turn. Rows are then walked from last to first:
  // 3 rows give firstRow 2 and lastRow 0.
  if (!m12 && !m21 && ((R(m.m12) > z) != (R(m.m21) > z))) {
    p.rowStep = -1;
    p.notTurned = 0;
  }
  p.firstColumn = 0;
  p.lastColumn = (SHORT)(p.columns - 1);
  if (p.rowStep == -1) {
    p.firstRow = (SHORT)(p.rows - 1);
    p.lastRow = 0;
  } else {
    p.firstRow = 0;
    p.lastRow = (SHORT)(p.rows - 1);
  }
  // With no columns lastColumn is -1 and the poster is refused.
  return (p.firstRow >= 0 && p.lastColumn >= 0 && (p.rowStep == 1 || p.rowStep == -1)) ? 0 : -1;
}

template <class R>
INT pstrJob_getLayoutParam(const LayoutInfo* layoutInfo, PosterLayoutParam* param) {
  if (!layoutInfo || !param) return -1;
  *param = PosterLayoutParam{};
  param->columns = (SHORT)layoutInfo->posterColumns;
  param->rows = (SHORT)layoutInfo->posterRows;
  // The poster is laid out as one page on a sheet as large as its tiles together. An imageable
  // width of 2000 with offset 50 in 3 columns becomes 6000, and the paper 6100, so the borders
  // count once around the whole.
  LayoutInfo big = *layoutInfo;
  PaperInfo& out = big.outputPaper;
  out.imageableWidth = (SHORT)(out.imageableWidth * param->columns);
  out.imageableLength = (SHORT)(out.imageableLength * param->rows);
  out.width = (SHORT)(out.imageableWidth + 2 * out.offsetLeft);
  out.length = (SHORT)(out.imageableLength + 2 * out.offsetTop);
  INT rc = setPageMatrix_byLayoutInfo<R>(&param->pageXform, &big, 0, 0);
  // The tile size comes from the original layout and not from big, because it is the step from one
  // printed sheet to the next. The direction is taken last, as it reads the pageXform computed
  // above.
  param->tileWidth = f_dmm2dev<R>(layoutInfo, layoutInfo->outputPaper.imageableWidth, kAxisX);
  param->tileHeight = f_dmm2dev<R>(layoutInfo, layoutInfo->outputPaper.imageableLength, kAxisY);
  rc |= pstrJob_getDirection<R>(param);
  return rc ? -1 : 0;
}

template <class R>
INT pstrJob_getPageXform(ynlxform* matrix, const PosterLayoutParam* param, INT tile) {
  if (!matrix || !param) return -1;
  const PosterLayoutParam& p = *param;
  const INT cols = p.columns, rows = p.rows;
  if (cols <= 0 || rows <= 0 || tile < 0 || tile >= cols * rows) return -1;
  // Upright posters run row by row, turned ones column by column. Tile 4 of 2 columns and 3 rows
  // is column 0, row 2 when upright; turned, it is column 1, one step up from the last row, so row
  // 1.
  const INT cp = p.notTurned ? tile % cols : tile / rows;
  const INT rp = p.notTurned ? tile / cols : tile % rows;
  const INT g = p.firstColumn + p.columnStep * cp;
  const INT h = p.firstRow + p.rowStep * rp;
  if (g < 0 || h < 0) return -1;
  // Walk from the first tile in the step order, wrapping at the last column
  // (row by row) or the last row (column by column).
  INT c = p.firstColumn, r = p.firstRow;
  for (INT i = 0; i < tile; ++i) {
    if (p.notTurned) {
      if (c == p.lastColumn) {
        c = p.firstColumn;
        r += p.rowStep;
      } else {
        c += p.columnStep;
      }
    } else {
      if (r == p.lastRow) {
        r = p.firstRow;
        c += p.columnStep;
      } else {
        r += p.rowStep;
      }
    }
  }
  // The walk and the direct formula must arrive at the same tile, so a record whose first, last
  // and step fields do not fit together is refused.
  if (c != g || r != h) return -1;
  *matrix = p.pageXform;
  // Pulls the poster back by whole tiles so that the wanted one falls on the sheet; scale and turn
  // are the same for each tile.
  matrix->dx = Num<R>::store(R(matrix->dx) - R(p.tileWidth) * Num<R>::fromLong(g));
  matrix->dy = Num<R>::store(R(matrix->dy) - R(p.tileHeight) * Num<R>::fromLong(h));
  return 0;
}

// ---- booklet ---------------------------------------------------------------------------------------------

template <class R>
INT set_bookletParams(BookletParams* params, const LayoutInfo* layoutInfo, INT position, INT bindingSide2,
                      INT pageNumber) {
  if (!params || !layoutInfo) return -1;
  const LayoutInfo& li = *layoutInfo;
  const PaperInfo& in = li.inputPaper;
  const PaperInfo& out = li.outputPaper;
  constexpr INT X = kAxisX, Y = kAxisY;
  auto dev = [&li](FLOAT* o, LONG v, INT axis) { return set_dmm2device<R>(&li, o, v, axis); };
  // Values are collected in b and copied at the end, so params keeps its content on failure. They
  // stay in the paper's own axes even for a landscape document, since booklet_setPageInfo does the
  // exchange.
  BookletParams b{};
  INT rc = 0;
  rc |= dev(&b.paperWidth, in.width, X);
  rc |= dev(&b.paperHeight, in.length, Y);
  rc |= dev(&b.imageableLeft, in.offsetLeft, X);
  rc |= dev(&b.imageableTop, in.offsetTop, Y);
  rc |= dev(&b.imageableWidth, in.imageableWidth, X);
  rc |= dev(&b.imageableHeight, in.imageableLength, Y);
  rc |= dev(&b.marginLeft, in.marginLeft, X);
  rc |= dev(&b.marginRight, in.marginRight, X);
  rc |= dev(&b.marginTop, in.marginTop, Y);
  rc |= dev(&b.marginBottom, in.marginBottom, Y);
  rc |= dev(&b.outWidth, out.width, X);
  rc |= dev(&b.outHeight, out.length, Y);
  rc |= dev(&b.outImageableLeft, (LONG)out.offsetLeft - out.reserved14, X);
  rc |= dev(&b.outImageableTop, (LONG)out.offsetTop - out.reserved16, Y);
  rc |= dev(&b.outImageableWidth, out.imageableWidth, X);
  rc |= dev(&b.outImageableHeight, out.imageableLength, Y);
  b.resolutionX = li.resolutionX;
  b.resolutionY = li.resolutionY;
  // Converted with the Y resolution because the paper's length runs across the two halves. Without
  // the adjustment the amount stays 0.
  if (li.bookletAdjust) rc |= dev(&b.adjustAmount, li.bookletAdjustAmount, Y);
  b.position = position;
  b.bindingSide2 = bindingSide2;
  b.rotate180 = (BYTE)li.rotate180;
  b.adjustMode = li.bookletAdjustMode ? 1 : 0;
  b.landscape = li.documentOrientation ? 1 : 0;
  b.positionAdjust = (INT)li.positionAdjust;
  rc |= dev(&b.adjustX, li.adjustX, X);
  rc |= dev(&b.adjustY, li.adjustY, Y);
  // Odd pages face the even ones across the fold: their placement mirrored.
  INT p = li.placement <= 4 ? (INT)li.placement : 4;
  // Portrait exchanges left and right, so 0 becomes 1; landscape uses 3 - p, so 0 becomes 3. The
  // centre, 4, is its own mirror image.
  if (pageNumber % 2 == 1 && p != 4) p = b.landscape ? 3 - p : (p ^ 1);
  b.placement = p;
  if (rc) return -1;
  *params = b;
  return 0;
}

// Describes one booklet half as an ordinary one-page record, so comm_Page_Layout can place it like
// any other page: the output area is cut at the middle and the fold takes the part of a binding
// edge.
template <class R>
INT booklet_setPageInfo(PageInfoStruct* info, const BookletParams* params) {
  if (!info || !params) return -1;
  const BookletParams& b = *params;
  auto st = [](R v) { return Num<R>::store(v); };
  PageInfoStruct r{};
  const FLOAT left = b.imageableLeft, top = b.imageableTop;
  const FLOAT right = st(R(b.imageableLeft) + R(b.imageableWidth));
  const FLOAT bottom = st(R(b.imageableTop) + R(b.imageableHeight));
  if (b.landscape) {
    r.docWidth = b.paperHeight;
    r.docHeight = b.paperWidth;
    r.docLeft = top;
    r.docBottom = right;
    r.docRight = bottom;
    r.docTop = left;
  } else {
    r.docWidth = b.paperWidth;
    r.docHeight = b.paperHeight;
    r.docLeft = left;
    r.docBottom = bottom;
    r.docRight = right;
    r.docTop = top;
  }
  // The fed sheet turned to landscape: its long side across.
  r.outWidth = b.outHeight;
  r.outHeight = b.outWidth;
  r.outLeft = b.outImageableTop;
  r.outTop = b.outImageableLeft;
  r.outRight = st(R(b.outImageableTop) + R(b.outImageableHeight));
  r.outBottom = st(R(b.outImageableLeft) + R(b.outImageableWidth));
  const FLOAT middle = st((R(r.outLeft) + R(r.outRight)) / R(2.0f));
  const bool turned = b.landscape != 0;
  if (b.position == 1) {
    r.outLeft = middle;
    r.bindingEdge = turned ? 4 : 1;  // the fold is on the half's left
  } else {
    r.outRight = middle;
    r.bindingEdge = turned ? 3 : 2;  // on its right
  }
  // Both margins reach from the sheet's edge to the fold, plus the
  // adjustment that keeps the pages off the fold.
  r.bindingMarginFront = r.bindingMarginBack = st(R(b.outHeight) / R(2.0f) + R(b.adjustAmount));
  // On a sheet 7000 across, with the half starting at 3500 and an adjustment of 60, the margin is
  // 3560 and the area is pushed 60 off the fold. This flag decides whether it also gets narrower
  // or keeps its width.
  r.bindingNarrows = b.adjustMode;
  r.rotate180 = b.rotate180;
  r.zoomOn = 0;
  r.zoom = 100;
  r.docLandscape = b.landscape;
  r.outputTurnedBooklet = 1;
  // orientation and outputTurned get the same value, so getXupRatio compares the page with its
  // half without exchanging the sides.
  r.orientation = b.landscape;
  r.outputTurned = b.landscape;
  // Without a duplex flip the back margin and back placement stay out of play; bindingSide2
  // handles the second side by a half turn of the sheet.
  r.duplexBinding = 0;
  r.nupOrder = 0;
  r.pagesPerSheet = 1;
  r.gridColumns = r.gridRows = 1;
  r.placement = b.placement;
  r.appMarginLeft = b.marginLeft;
  r.appMarginRight = b.marginRight;
  r.appMarginTop = b.marginTop;
  r.appMarginBottom = b.marginBottom;
  r.positionAdjust = b.positionAdjust;
  r.adjustX = b.adjustX;
  r.adjustY = b.adjustY;
  *info = r;
  return 0;
}

// The sheet still lies landscape at this point, so outHeight is its width: (x, y) goes to
// (outHeight - x, outWidth - y).
template <class R>
INT rotatePaper180(ynlxform* out, const ynlxform* m, const BookletParams* params) {
  if (!out || !m || !params) return -1;
  const ynlxform half =
      make<R>(R(-1.0f), R(0.0f), R(0.0f), R(-1.0f), R(params->outHeight), R(params->outWidth));
  return concat<R>(out, m, &half);
}

// Turns the finished landscape sheet to the left into its portrait position: x' = outWidth - y and
// y' = x, so its upper edge, y = outWidth, becomes the left edge.
template <class R>
INT rotateLandToPort(ynlxform* out, const ynlxform* m, const BookletParams* params) {
  if (!out || !m || !params) return -1;
  const ynlxform turn = make<R>(R(0.0f), R(1.0f), R(-1.0f), R(0.0f), R(params->outWidth), R(0.0f));
  return concat<R>(out, m, &turn);
}

// The half is laid out as page 1, side 1. The half turn has to come before rotateLandToPort,
// because its translation is written for the landscape sheet.
template <class R>
INT booklet_getLayoutMatrics(ynlxform* matrix, const BookletParams* params) {
  if (!matrix || !params) return -1;
  PageInfoStruct info{};
  if (booklet_setPageInfo<R>(&info, params) != 0) return -1;
  ynlxform m;
  INT rc = comm_Page_Layout<R>(&m, &info, 1, 1, nullptr);
  if (params->bindingSide2) rc |= rotatePaper180<R>(&m, &m, params);
  rc |= rotateLandToPort<R>(&m, &m, params);
  if (rc) return -1;
  const FLOAT height = info.docHeight, shiftX = info.docLeft, shiftY = info.docTop;
  // After the turn to portrait the sheet is params->outHeight high. info.outHeight still holds the
  // landscape height, which equals the paper's width, and would flip y about the wrong line.
  const FLOAT outHeight = params->outHeight;
  return layout_culcDeviceMatrix<R>(&m, matrix, &height, &shiftX, &shiftY, &outHeight);
}

// ---- the feed direction of a paper --------------------------------------------------------------------

// The feed value (1-3) the tray record lists for the paper; 0 when it is not
// listed or the device data cannot be read.
inline INT ddd_getFeedableOrientation(CdddHandle* ddd, SHORT tray, SHORT paperId) {
  if (!ddd || !ddd->pPrimary) return 0;
  WORD kind = 0;
  void* record = nullptr;
  const WORD value = (WORD)tray;
  if (ddma_GetDataX(FALSE, ddd->pPrimary, ddd->pCompanion, DDMID_PSEUDO_INTRAY, &value, &kind, &record) !=
          0 ||
      !record) {
    return 0;
  }
  INT feed = 0;
  // Entries count from 1 and the loop ends when a lookup fails. A match leaves by break and not by
  // return, so that record still reaches ddd_Free.
  for (WORD i = 1;; ++i) {
    DddID* entry = nullptr;
    if (ddd_GetAcceptablePaperID(record, i, &entry) != 0 || !entry) break;
    if (entry->wID != (WORD)paperId) continue;
    WORD f = 0;
    if (ddd_GetAcceptableFeedID(record, i, &f) == 0) feed = f;
    break;
  }
  ddd_Free(&record, kind);
  return feed;
}

// Feed value 3 leaves a choice: for tray 4 feedSetting makes it, 1 giving direction 2 and other
// values 1, while the remaining trays take 2. An answer of 0 makes JudgeImageRotation turn
// nothing.
inline INT judge_PaperFeedOrient(CdddHandle* ddd, SHORT tray, SHORT paperId, BYTE feedSetting) {
  constexpr SHORT kTrayManual = 4;
  switch (ddd_getFeedableOrientation(ddd, tray, paperId)) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      if (tray == kTrayManual) return feedSetting == 1 ? 2 : 1;
      return 2;
    default:
      return 0;
  }
}

// ---- LayoutInfo copies of the page-level matrices (no number type) ----------------

// The LayoutInfo with the output paper as the logical paper.
inline LayoutInfo onOutputPaper(const LayoutInfo& li) {
  LayoutInfo copy = li;
  copy.inputPaper = li.outputPaper;
  return copy;
}

// The copy of LayoutInfo for drawing on the whole output sheet, shifted by
// (x, y) device pixels.
inline LayoutInfo wholeSheet(const LayoutInfo& li, LONG x, LONG y, BOOL turned) {
  // The input paper is copied before the shift is applied, so the offsets below move the output
  // area alone and the drawing with it.
  LayoutInfo c = onOutputPaper(li);
  // Converts pixels back to 0.1 mm, 600 at 600 dpi giving 254. The 64-bit product keeps x * 254
  // from overflowing a 32-bit LONG, and a zero resolution yields no shift.
  const LONG xd = li.resolutionX ? (LONG)((int64_t)x * 254 / li.resolutionX) : 0;
  const LONG yd = li.resolutionY ? (LONG)((int64_t)y * 254 / li.resolutionY) : 0;
  PaperInfo& out = c.outputPaper;
  // A smaller offsetTop lowers the area in the layout's frame, so a positive y moves the drawing
  // down. On a turned sheet page depth runs right and page x runs up, so y goes to the left offset
  // and x is added to the top one.
  if (!turned) {
    out.offsetLeft = (SHORT)(out.offsetLeft + xd);
    out.offsetTop = (SHORT)(out.offsetTop - yd);
  } else {
    out.offsetLeft = (SHORT)(out.offsetLeft + yd);
    out.offsetTop = (SHORT)(out.offsetTop + xd);
  }
  PaperInfo& in = c.inputPaper;
  // Margins equal to the offsets cancel the sideways part of setAppMarginMatrix, so drawing starts
  // at the imageable edge.
  in.marginLeft = in.marginRight = in.offsetLeft;
  in.marginTop = in.marginBottom = in.offsetTop;
  c.documentOrientation = turned ? 1 : 0;
  c.zoom = 100;
  c.pagesPerSheet = 1;
  c.rotate180 = 0;
  c.bindingEdge = 0;
  c.zoomOn = 0;
  c.nupOrder = 0;
  return c;
}

// The rule of LayoutInfo byte 68 against the sheet's turn.
inline bool halfTurnRule(const LayoutInfo& li, BOOL turned) {
  const DWORD rule = li.rotate180 & 0xFF;
  return rule == 3 || (rule == 1 && turned) || (rule == 2 && !turned);
}

// The copy of LayoutInfo for drawing the N-up frames: the whole output
// sheet, one page, no margins, turn, zoom or placement.
inline LayoutInfo nupFrameLayout(const LayoutInfo& li) {
  LayoutInfo c = onOutputPaper(li);
  PaperInfo& in = c.inputPaper;
  // With margins of 0, setAppMarginMatrix moves the page left by docLeft, which cancels the shift
  // deviceMatrix puts in front, so x counts from the paper's edge.
  in.marginLeft = in.marginRight = in.marginTop = in.marginBottom = 0;
  c.documentOrientation = 0;
  c.rotate180 = 0;
  c.bindingEdge = 0;
  c.zoomOn = 0;
  c.nupOrder = 0;
  c.nonSquareGrid = 0;
  c.orientation = 0;
  c.outputTurned = 0;
  c.placement = 0;
  c.positionAdjust = 0;
  c.adjustX = c.adjustY = 0;
  c.zoom = 100;
  c.pagesPerSheet = 1;
  c.gridColumns = c.gridRows = 1;
  return c;
}

// The page matrix for drawing a stamp on the physical sheet (first page,
// current side), turned by half a turn where the booklet or the half-turn
// rule asks for it; over the build's page-matrix and half-turn functions.
template <class SetFn, class RotFn>
INT physicalStampPaperMatrix(const JobState* job, ynlxform* out, LONG x, LONG y, BOOL turned, SetFn set,
                             RotFn rotate) {
  if (!job || !out) return -1;
  const LayoutInfo& li = job->layoutInfo;
  LayoutInfo copy = wholeSheet(li, x, y, turned);
  copy.nonSquareGrid = 0;
  copy.positionAdjust = 0;
  copy.gridColumns = copy.gridRows = 1;
  copy.orientation = copy.outputTurned = turned ? 1 : 0;
  ynlxform m;
  if (set(&m, &copy, 0, job->pageCtrl.sidesUsed) != 0) return -1;
  const bool booklet = job->jobInfo.booklet != 0;
  const LONG w = li.outputPaper.width, h = li.outputPaper.length;
  INT rc = 0;
  // Two half turns cancel: an unturned booklet with bookletBinding 2 is turned here and turned
  // back below, while a turned one gets the second turn alone.
  if (booklet && !turned) rc |= rotate(&li, &m, &m, w, h);
  // wholeSheet cleared the rule in the copy, so the layout has not applied this half turn yet.
  if (!booklet && li.pagesPerSheet == 1 && halfTurnRule(li, turned)) rc |= rotate(&li, &m, &m, w, h);
  if (booklet && li.bookletBinding == 2) rc |= rotate(&li, &m, &m, w, h);
  if (rc) return -1;
  *out = m;
  return 0;
}

}  // namespace pagegeom
