// Page layout geometry in float: the page matrix of a logical page, N-up
// cells and placement, poster tiles and the booklet page matrix (the parts
// without a number type are page_layout_common.cpp).
#include "job/page_layout.h"

#include <cmath>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "job/job_settings.h"
#include "job/page_layout_impl.h"
#include "job/pagemat.h"

// ---- Matrix helpers ---------------------------------------------------------------

INT layout_setBaseMatrix(ynlxform* m) { return _ynlxform_setBaseMatrix(m); }
INT SetUnitMatrix(ynlxform* m) { return _ynlxform_setBaseMatrix(m); }

INT layout_concatMatrix(ynlxform* out, const ynlxform* a, const ynlxform* b) {
  return _ynlxform_concatMatrix(out, a, b);
}

INT comm_Matrix_Product(ynlxform* p, const ynlxform* q) { return _ynlxform_concatMatrix(p, p, q); }

INT layout_conv_matrix_ynlxform(ynlxform* out, const ynlxform* in) {
  if (!out || !in) return -1;
  *out = *in;
  return 0;
}

FLOAT layout_FLOATOBJ_GetFloat(FLOAT value) { return value; }
FLOAT layout_FLOATOBJ_GetFloatLong(LONG value) { return (FLOAT)value; }

INT MatrixRotate0(ynlxform* m, FLOAT tx, FLOAT ty) {
  if (!m) return -1;
  *m = ynlxform{1, 0, 0, 1, tx, ty};
  return 0;
}
INT MatrixRotate90(ynlxform* m, FLOAT tx, FLOAT ty) {
  if (!m) return -1;
  *m = ynlxform{0, 1, -1, 0, tx, ty};
  return 0;
}
INT MatrixRotate270(ynlxform* m, FLOAT tx, FLOAT ty) {
  if (!m) return -1;
  *m = ynlxform{0, -1, 1, 0, tx, ty};
  return 0;
}

INT Set180Matrix(ynlxform* m, const PageInfoStruct* info) { return pagegeom::set180Matrix<float>(m, info); }

INT SetAppMarginMatrix(ynlxform* m, const PageInfoStruct* info) {
  return pagegeom::setAppMarginMatrix<float>(m, info);
}

INT isRotate180Original(DWORD rule, INT landscape) { return pagegeom::isRotate180Original(rule, landscape); }

// ---- Zoom, binding margin, print position -----------------------------------------------

FLOAT GetZoom(const PageInfoStruct* info) { return pagegeom::getZoom<float>(info); }

INT SetMarginOnOutputPaper(PageInfoStruct* info, INT side) {
  return pagegeom::setMarginOnOutputPaper<float>(info, side);
}

INT SetAdjustPrintPosOnOutputPaper(PageInfoStruct* info) {
  return pagegeom::setAdjustPrintPosOnOutputPaper<float>(info);
}

INT GetPrintOriginBack(INT binding, INT rotation, INT p) {
  return pagegeom::getPrintOriginBack(binding, rotation, p);
}

INT GetDirectionToMove(INT p, INT rotation, INT* fx, INT* fy) {
  return pagegeom::getDirectionToMove(p, rotation, fx, fy);
}

// ---- N-up ------------------------------------------------------------------------------------

INT SetXupStyle(XupStyle* style, const PageInfoStruct* info) { return pagegeom::setXupStyle(style, info); }

INT GetXupLayout(XupStyle* s) { return pagegeom::getXupLayout(s); }

INT GetXupCell(const XupStyle* s, INT index, INT* column, INT* row) {
  return pagegeom::getXupCell(s, index, column, row);
}

INT GetXupLogPageArea(const XupStyle* s, const PageInfoStruct* info, INT index, FLOAT* cell) {
  return pagegeom::getXupLogPageArea<float>(s, info, index, cell);
}

INT GetXupAngle(const PageInfoStruct* info) { return info && pagegeom::turnedSheet(*info) ? 90 : 0; }

FLOAT GetXupRatio(const PageInfoStruct* info, const FLOAT* cell) {
  return pagegeom::getXupRatio<float>(info, cell);
}

INT SetXupMatrixC(ynlxform* m, const PageInfoStruct* info, const FLOAT* cell, FLOAT ratio) {
  return pagegeom::setXupMatrixC<float>(m, info, cell, ratio);
}

INT SetXupMatrix(ynlxform* m, const PageInfoStruct* info, INT index, FLOAT zoom, FLOAT* ratio) {
  return pagegeom::setXupMatrix<float>(m, info, index, zoom, ratio);
}

INT SetOriginMatrix(ynlxform* m, const PageInfoStruct* info, INT side, FLOAT zoom, FLOAT ratio,
                    const ynlxform* placed) {
  return pagegeom::setOriginMatrix<float>(m, info, side, zoom, ratio, placed);
}

// ---- The layout of a logical page ----------------------------------------------------------

INT comm_Page_Layout(ynlxform* matrix, const PageInfoStruct* info, INT page, INT side, FLOAT* area) {
  return pagegeom::comm_Page_Layout<float>(matrix, info, page, side, area);
}

// ---- Poster ----------------------------------------------------------------------------------

INT pstrJob_getLayoutParam(const LayoutInfo* layoutInfo, PosterLayoutParam* param) {
  return pagegeom::pstrJob_getLayoutParam<float>(layoutInfo, param);
}

INT _pstrJob_getDirection(PosterLayoutParam* param) { return pagegeom::pstrJob_getDirection<float>(param); }

INT pstrJob_getPageXform(ynlxform* matrix, const PosterLayoutParam* param, INT tile) {
  return pagegeom::pstrJob_getPageXform<float>(matrix, param, tile);
}

// ---- Booklet page matrix -------------------------------------------------------------------------

INT _set_bookletParams(BookletParams* params, const LayoutInfo* layoutInfo, INT position, INT bindingSide2,
                       INT pageNumber) {
  return pagegeom::set_bookletParams<float>(params, layoutInfo, position, bindingSide2, pageNumber);
}

INT booklet_setPageInfo(PageInfoStruct* info, const BookletParams* params) {
  return pagegeom::booklet_setPageInfo<float>(info, params);
}

INT _rotatePaper180(ynlxform* out, const ynlxform* m, const BookletParams* params) {
  return pagegeom::rotatePaper180<float>(out, m, params);
}

INT _rotateLandToPort(ynlxform* out, const ynlxform* m, const BookletParams* params) {
  return pagegeom::rotateLandToPort<float>(out, m, params);
}

INT booklet_getLayoutMatrics(ynlxform* matrix, const BookletParams* params) {
  return pagegeom::booklet_getLayoutMatrics<float>(matrix, params);
}
