// Page matrices: the layout record of a LayoutInfo and the device matrix
// around the layout of a logical page.
#include "job/pagemat.h"

#include <cmath>
#include <cstring>

namespace {

constexpr INT kMaxLogicalPages = 32;

// A float truncated toward zero into a LONG, saturated (NaN gives 0), so
// that nonsensical geometry never overflows the conversion.
LONG truncToLong(FLOAT v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return (LONG)-2147483647 - 1;
  return (LONG)v;
}

WORD resolution(const LayoutInfo* li, INT axis) {
  return axis == PAGEMAT_AXIS_X ? li->resolutionX : li->resolutionY;
}

// A length converted into a float field of the layout record.
INT dev(const LayoutInfo* li, FLOAT* out, LONG value, INT axis) {
  return FLOATOBJ_set_dmm2device(li, out, value, axis);
}

// out = T x O x layout x S with explicit values.
INT deviceMatrix(ynlxform* out, const ynlxform* layout, FLOAT logicalHeight, FLOAT shiftX, FLOAT shiftY,
                 FLOAT outputHeight) {
  if (!out || !layout) return -1;
  INT rc = 0;
  ynlxform o, t, s, r;
  rc |= _ynlxform_setBaseMatrix(&o);
  rc |= _ynlxform_shiftMatrix(&o, 0.0f, logicalHeight);
  rc |= _ynlxform_upSideDownMatrix(&o);
  rc |= _ynlxform_setBaseMatrix(&t);
  rc |= _ynlxform_shiftMatrix(&t, shiftX, shiftY);
  rc |= _ynlxform_setBaseMatrix(&s);
  rc |= _ynlxform_shiftMatrix(&s, 0.0f, outputHeight);
  rc |= _ynlxform_upSideDownMatrix(&s);
  rc |= _ynlxform_concatMatrix(&r, &t, &o);
  rc |= _ynlxform_concatMatrix(&r, &r, layout);
  rc |= _ynlxform_concatMatrix(&r, &r, &s);
  if (rc) return -1;
  *out = r;
  return 0;
}

bool validPage(INT index, INT side) {
  return index >= 0 && index < kMaxLogicalPages && (side == 0 || side == 1);
}

// The LayoutInfo with the output paper as the logical paper.
LayoutInfo onOutputPaper(const LayoutInfo& li) {
  LayoutInfo copy = li;
  copy.inputPaper = li.outputPaper;
  return copy;
}

// The copy of LayoutInfo for drawing on the whole output sheet, shifted by
// (x, y) device pixels.
LayoutInfo wholeSheet(const LayoutInfo& li, LONG x, LONG y, BOOL turned) {
  LayoutInfo c = onOutputPaper(li);
  const LONG xd = li.resolutionX ? (LONG)((int64_t)x * 254 / li.resolutionX) : 0;
  const LONG yd = li.resolutionY ? (LONG)((int64_t)y * 254 / li.resolutionY) : 0;
  PaperInfo& out = c.outputPaper;
  if (!turned) {
    out.offsetLeft = (SHORT)(out.offsetLeft + xd);
    out.offsetTop = (SHORT)(out.offsetTop - yd);
  } else {
    out.offsetLeft = (SHORT)(out.offsetLeft + yd);
    out.offsetTop = (SHORT)(out.offsetTop + xd);
  }
  PaperInfo& in = c.inputPaper;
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
bool halfTurnRule(const LayoutInfo& li, BOOL turned) {
  const DWORD rule = li.rotate180 & 0xFF;
  return rule == 3 || (rule == 1 && turned) || (rule == 2 && !turned);
}

}  // namespace

// ---- conversions and small matrices -----------------------------------------------

INT FLOATOBJ_set_dmm2device(const LayoutInfo* layoutInfo, FLOAT* out, LONG value, INT axis) {
  if (!layoutInfo || !out) return -1;
  const WORD res = resolution(layoutInfo, axis);
  if (res == 0) return 0;
  *out = (FLOAT)value * (FLOAT)res / 254.0f;
  return 0;
}

FLOAT f_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis) {
  FLOAT v = 0.0f;
  if (FLOATOBJ_set_dmm2device(layoutInfo, &v, value, axis) != 0) return 0.0f;
  return v;
}

LONG l_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis) {
  return truncToLong(f_dmm2dev(layoutInfo, value, axis));
}

INT pagemat_setBaseMatrix(ynlxform* matrix) { return _ynlxform_setBaseMatrix(matrix); }

INT _rotetePaper180(const LayoutInfo* layoutInfo, ynlxform* out, const ynlxform* matrix, LONG widthDmm,
                    LONG heightDmm) {
  if (!layoutInfo || !out || !matrix) return -1;
  ynlxform half{-1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f};
  INT rc = 0;
  rc |= FLOATOBJ_set_dmm2device(layoutInfo, &half.dx, widthDmm, PAGEMAT_AXIS_X);
  rc |= FLOATOBJ_set_dmm2device(layoutInfo, &half.dy, heightDmm, PAGEMAT_AXIS_Y);
  ynlxform r;
  rc |= _ynlxform_concatMatrix(&r, matrix, &half);
  if (rc) return -1;
  *out = r;
  return 0;
}

// ---- the layout record ----------------------------------------------------------------

INT _setPageInfoStruct(PageInfoStruct* info, const LayoutInfo* layoutInfo) {
  if (!info || !layoutInfo) return -1;
  const LayoutInfo& li = *layoutInfo;
  const PaperInfo& in = li.inputPaper;
  const PaperInfo& out = li.outputPaper;
  constexpr INT X = PAGEMAT_AXIS_X, Y = PAGEMAT_AXIS_Y;
  std::memset(info, 0, sizeof *info);
  INT rc = 0;
  const bool turned = li.documentOrientation != 0;
  if (!turned) {
    rc |= dev(&li, &info->docWidth, in.width, X);
    rc |= dev(&li, &info->docHeight, in.length, Y);
    rc |= dev(&li, &info->docLeft, in.offsetLeft, X);
    rc |= dev(&li, &info->docBottom, (LONG)in.offsetTop + in.imageableLength, Y);
    rc |= dev(&li, &info->docRight, (LONG)in.offsetLeft + in.imageableWidth, X);
    rc |= dev(&li, &info->docTop, in.offsetTop, Y);
  } else {
    rc |= dev(&li, &info->docWidth, in.length, X);
    rc |= dev(&li, &info->docHeight, in.width, Y);
    rc |= dev(&li, &info->docLeft, in.offsetTop, X);
    rc |= dev(&li, &info->docBottom, (LONG)in.offsetLeft + in.imageableWidth, Y);
    rc |= dev(&li, &info->docRight, (LONG)in.offsetTop + in.imageableLength, X);
    rc |= dev(&li, &info->docTop, in.offsetLeft, Y);
  }
  // The output area less the offsets kept in the output paper's 14 and 16.
  const LONG outLeft = (LONG)out.offsetLeft - out.reserved14;
  const LONG outTop = (LONG)out.offsetTop - out.reserved16;
  rc |= dev(&li, &info->outWidth, out.width, X);
  rc |= dev(&li, &info->outHeight, out.length, Y);
  rc |= dev(&li, &info->outLeft, outLeft, X);
  rc |= dev(&li, &info->outBottom, outTop + out.imageableLength, Y);
  rc |= dev(&li, &info->outRight, outLeft + out.imageableWidth, X);
  rc |= dev(&li, &info->outTop, outTop, Y);
  info->rotate180 = (BYTE)li.rotate180;
  info->zoomOn = (LONG)li.zoomOn;
  info->zoom = li.zoom;
  info->docLandscape = (LONG)li.documentOrientation;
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
  rc |= dev(&li, &info->bindingMarginFront, li.bindingMarginFront, X);
  rc |= dev(&li, &info->bindingMarginBack, li.bindingMarginBack, X);
  info->bindingNarrows = (LONG)li.bindingNarrows;
  info->placement = (LONG)li.placement;
  // The drawing area's edges: for a turned page with the resolutions
  // exchanged.
  const INT h = turned ? Y : X, v = turned ? X : Y;
  rc |= dev(&li, &info->appMarginLeft, in.marginLeft, h);
  rc |= dev(&li, &info->appMarginRight, in.marginRight, h);
  rc |= dev(&li, &info->appMarginTop, in.marginTop, v);
  rc |= dev(&li, &info->appMarginBottom, in.marginBottom, v);
  info->positionAdjust = (LONG)li.positionAdjust;
  rc |= dev(&li, &info->adjustX, li.adjustX, X);
  rc |= dev(&li, &info->adjustY, li.adjustY, X);
  return rc ? -1 : 0;
}

INT pagemat_setPageInfoStruct(PageInfoStruct* info, const LayoutInfo* layoutInfo) {
  return _setPageInfoStruct(info, layoutInfo);
}

// ---- device matrices ----------------------------------------------------------------------

INT _setDeviceMatrix(ynlxform* out, const PageInfoStruct* info) {
  if (!out || !info) return -1;
  ynlxform s;
  INT rc = _ynlxform_setBaseMatrix(&s);
  rc |= _ynlxform_shiftMatrix(&s, 0.0f, info->outHeight);
  rc |= _ynlxform_upSideDownMatrix(&s);
  if (rc) return -1;
  *out = s;
  return 0;
}

INT _culcDeviceMatrix(ynlxform* out, const PageInfoStruct* info, const ynlxform* layout) {
  if (!out || !info || !layout) return -1;
  return deviceMatrix(out, layout, info->docHeight, info->docLeft, info->docTop, info->outHeight);
}

INT layout_culcDeviceMatrix(const ynlxform* source, ynlxform* out, const void*, const void*,
                            const FLOAT* logicalHeight, const FLOAT* shiftX, const FLOAT* shiftY,
                            const FLOAT* outputHeight) {
  if (!source || !out || !logicalHeight || !shiftX || !shiftY || !outputHeight) return -1;
  return deviceMatrix(out, source, *logicalHeight, *shiftX, *shiftY, *outputHeight);
}

INT _setPageMatrix_byLayoutInfo(ynlxform* out, const LayoutInfo* layoutInfo, INT index, INT side) {
  if (!out || !layoutInfo || !validPage(index, side)) return -1;
  PageInfoStruct info;
  if (_setPageInfoStruct(&info, layoutInfo) != 0) return -1;
  ynlxform layout;
  if (comm_Page_Layout(&layout, &info, index + 1, side + 1, nullptr) != 0) return -1;
  return _culcDeviceMatrix(out, &info, &layout);
}

INT pagemat_setPageMatrix_byLayoutInfo(ynlxform* out, const LayoutInfo* layoutInfo, INT index, INT side) {
  return _setPageMatrix_byLayoutInfo(out, layoutInfo, index, side);
}

INT _setLogPageArea_byLayoutInfo(LONG* area, const LayoutInfo* layoutInfo, INT index, INT side) {
  if (!area || !layoutInfo || !validPage(index, side)) return -1;
  PageInfoStruct info;
  if (_setPageInfoStruct(&info, layoutInfo) != 0) return -1;
  ynlxform layout;
  FLOAT f[4] = {0, 0, 0, 0};
  if (comm_Page_Layout(&layout, &info, index + 1, side + 1, f) != 0) return -1;
  for (int i = 0; i < 4; ++i) area[i] = truncToLong(f[i]);
  return 0;
}

// ---- the job's pages --------------------------------------------------------------------------

INT pagemat_setPageMatrix_current(JobState* job, ynlxform* out) {
  if (!job || !out) return -1;
  const PageCtrl& pc = job->pageCtrl;
  return _setPageMatrix_byLayoutInfo(out, &job->layoutInfo, pc.logicalOnPhysical, pc.sidesUsed);
}

INT pagemat_setLogPageArea_current(JobState* job, LONG* area, INT index) {
  if (!job || !area) return -1;
  return _setLogPageArea_byLayoutInfo(area, &job->layoutInfo, index, job->pageCtrl.sidesUsed);
}

INT pagemat_setPageMatrix_outputPaper(JobState* job, ynlxform* out, LONG x, LONG y, BOOL turned) {
  if (!job || !out) return -1;
  const LayoutInfo copy = wholeSheet(job->layoutInfo, x, y, turned);
  const PageCtrl& pc = job->pageCtrl;
  return _setPageMatrix_byLayoutInfo(out, &copy, pc.logicalOnPhysical, pc.sidesUsed);
}

INT pagemat_setPageMatrix_phsycalStamppPaper(JobState* job, ynlxform* out, LONG x, LONG y, BOOL turned) {
  if (!job || !out) return -1;
  const LayoutInfo& li = job->layoutInfo;
  LayoutInfo copy = wholeSheet(li, x, y, turned);
  copy.nonSquareGrid = 0;
  copy.positionAdjust = 0;
  copy.gridColumns = copy.gridRows = 1;
  copy.orientation = copy.outputTurned = turned ? 1 : 0;
  ynlxform m;
  if (_setPageMatrix_byLayoutInfo(&m, &copy, 0, job->pageCtrl.sidesUsed) != 0) return -1;
  const bool booklet = job->jobInfo.booklet != 0;
  const LONG w = li.outputPaper.width, h = li.outputPaper.length;
  INT rc = 0;
  if (booklet && !turned) rc |= _rotetePaper180(&li, &m, &m, w, h);
  if (!booklet && li.pagesPerSheet == 1 && halfTurnRule(li, turned)) rc |= _rotetePaper180(&li, &m, &m, w, h);
  if (booklet && li.bookletBinding == 2) rc |= _rotetePaper180(&li, &m, &m, w, h);
  if (rc) return -1;
  *out = m;
  return 0;
}

INT pagemat_setPageMatrix_NupFrame(JobState* job, ynlxform* out) {
  if (!job || !out) return -1;
  LayoutInfo c = onOutputPaper(job->layoutInfo);
  PaperInfo& in = c.inputPaper;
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
  // The first page on the front side: the frames belong to the sheet.
  return _setPageMatrix_byLayoutInfo(out, &c, 0, 0);
}

INT pagemat_getOutputPaperOrient(JobState* job) {
  if (!job) return 1;
  const LayoutInfo& li = job->layoutInfo;
  const bool booklet = job->jobInfo.booklet != 0;
  bool v = booklet ? li.orientation != 0 : li.documentOrientation != 0;
  if (li.nonSquareGrid) {
    v = li.orientation == 0;
  } else if (li.pagesPerSheet != 1) {
    v = li.orientation != 0;
  }
  return (booklet ? !v : v) ? 1 : 0;
}
