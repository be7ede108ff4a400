// The kernel build's page geometry on FLOATOBJs; see km_geometry.h.
#include "km_geometry.h"

#include "km_xl.h"

namespace km {

namespace {

using R = KmReal;
using N = pagegeom::Num<R>;

constexpr LONG kMarkLengthDmm = 100;  // 10 mm

FLOATOBJ fo(R v) { return v.fo(); }

LONG resolutionOf(PDEV* pdev, INT axis) {
  const LayoutInfo& li = pdev->job.layoutInfo;
  const WORD r = axis == pagegeom::kAxisX ? li.resolutionX : li.resolutionY;
  return r ? r : 600;
}

// 0.25 x resolution / 72, kept as a FLOATOBJ.
R penWidth(PDEV* pdev, INT axis) {
  return R(0.25f) * N::fromLong(resolutionOf(pdev, axis)) / N::fromLong(72);
}

XlWriter* writer(PDEV* pdev) { return km_xlwriter(pdev); }

}  // namespace

INT FLOATOBJ_set_dmm2device(const LayoutInfo* layoutInfo, FLOAT* out, LONG value, INT axis) {
  return pagegeom::set_dmm2device<R>(layoutInfo, out, value, axis);
}
FLOAT f_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis) {
  return pagegeom::f_dmm2dev<R>(layoutInfo, value, axis);
}
LONG l_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis) {
  return pagegeom::l_dmm2dev<R>(layoutInfo, value, axis);
}

FLOATOBJ _FLOATOJB_AxB_plus_CxD(FLOATOBJ a, FLOATOBJ b, FLOATOBJ c, FLOATOBJ d) {
  return fo(N::axbcxd(R(a), R(b), R(c), R(d)));
}

INT _conv_ynlxform_calcxform(FLOATOBJ* out, const ynlxform* in) {
  if (!out || !in) return -1;
  const FLOAT v[6] = {in->m11, in->m12, in->m21, in->m22, in->dx, in->dy};
  for (int i = 0; i < 6; ++i) out[i] = fo(R(v[i]));
  return 0;
}

INT _conv_calcxform_ynlxform(ynlxform* out, const FLOATOBJ* in) {
  if (!out || !in) return -1;
  *out = pagegeom::make<R>(R(in[0]), R(in[1]), R(in[2]), R(in[3]), R(in[4]), R(in[5]));
  return 0;
}

INT layout_conv_matrix_ynlxform(ynlxform* out, const ynlxform* in) {
  FLOATOBJ w[6];
  if (_conv_ynlxform_calcxform(w, in) != 0) return -1;
  return _conv_calcxform_ynlxform(out, w);
}

INT _ynlxform_setBaseMatrix(ynlxform* m) { return pagegeom::setBase<R>(m); }
INT _ynlxform_shiftMatrix(ynlxform* m, FLOAT tx, FLOAT ty) { return pagegeom::shift<R>(m, R(tx), R(ty)); }
INT _ynlxform_upSideDownMatrix(ynlxform* m) { return pagegeom::upSideDown<R>(m); }
INT _ynlxform_concatMatrix(ynlxform* out, const ynlxform* a, const ynlxform* b) {
  return pagegeom::concat<R>(out, a, b);
}
INT _shiftMatrix(ynlxform* m, FLOAT tx, FLOAT ty) { return km::_ynlxform_shiftMatrix(m, tx, ty); }
INT _upSideDownMatrix(ynlxform* m) { return km::_ynlxform_upSideDownMatrix(m); }
INT _rotetePaper180(const LayoutInfo* layoutInfo, ynlxform* out, const ynlxform* matrix, LONG widthDmm,
                    LONG heightDmm) {
  return pagegeom::rotetePaper180<R>(layoutInfo, out, matrix, widthDmm, heightDmm);
}

INT _setPageInfoStruct(PageInfoStruct* info, const LayoutInfo* layoutInfo) {
  return pagegeom::setPageInfoStruct<R>(info, layoutInfo);
}
INT _setDeviceMatrix(ynlxform* out, const PageInfoStruct* info) {
  return pagegeom::setDeviceMatrix<R>(out, info);
}
INT _culcDeviceMatrix(ynlxform* out, const PageInfoStruct* info, const ynlxform* layout) {
  return pagegeom::culcDeviceMatrix<R>(out, info, layout);
}
INT layout_culcDeviceMatrix(const ynlxform* source, ynlxform* out, const void*, const void*,
                            const FLOAT* logicalHeight, const FLOAT* shiftX, const FLOAT* shiftY,
                            const FLOAT* outputHeight) {
  return pagegeom::layout_culcDeviceMatrix<R>(source, out, logicalHeight, shiftX, shiftY, outputHeight);
}
INT _setPageMatrix_byLayoutInfo(ynlxform* out, const LayoutInfo* layoutInfo, INT index, INT side) {
  return pagegeom::setPageMatrix_byLayoutInfo<R>(out, layoutInfo, index, side);
}
INT _setLogPageArea_byLayoutInfo(LONG* area, const LayoutInfo* layoutInfo, INT index, INT side) {
  return pagegeom::setLogPageArea_byLayoutInfo<R>(area, layoutInfo, index, side);
}

INT comm_Page_Layout(ynlxform* matrix, const PageInfoStruct* info, INT page, INT side, FLOAT* area) {
  return pagegeom::comm_Page_Layout<R>(matrix, info, page, side, area);
}
INT comm_Matrix_Product(ynlxform* p, const ynlxform* q) { return pagegeom::concat<R>(p, p, q); }
INT SetUnitMatrix(ynlxform* m) { return pagegeom::setBase<R>(m); }
INT layout_setBaseMatrix(ynlxform* m) { return pagegeom::setBase<R>(m); }
INT layout_concatMatrix(ynlxform* out, const ynlxform* a, const ynlxform* b) {
  return pagegeom::concat<R>(out, a, b);
}
FLOATOBJ GetZoom(const PageInfoStruct* info) { return fo(pagegeom::getZoom<R>(info)); }
INT SetXupStyle(XupStyle* style, const PageInfoStruct* info) { return pagegeom::setXupStyle(style, info); }
INT GetXupLogPageArea(const XupStyle* style, const PageInfoStruct* info, INT index, FLOAT* cell) {
  return pagegeom::getXupLogPageArea<R>(style, info, index, cell);
}
FLOATOBJ GetXupRatio(const PageInfoStruct* info, const FLOAT* cell) {
  return fo(pagegeom::getXupRatio<R>(info, cell));
}
INT SetXupMatrix(ynlxform* m, const PageInfoStruct* info, INT index, FLOATOBJ zoom, FLOATOBJ* ratio) {
  R r;
  const INT rc = pagegeom::setXupMatrix<R>(m, info, index, R(zoom), &r);
  if (rc == 0 && ratio) *ratio = r.fo();
  return rc;
}
INT SetXupMatrixC(ynlxform* m, const PageInfoStruct* info, const FLOAT* cell, FLOATOBJ ratio) {
  return pagegeom::setXupMatrixC<R>(m, info, cell, R(ratio));
}
INT MatrixRotate0(ynlxform* m, FLOATOBJ tx, FLOATOBJ ty) {
  return pagegeom::matrixRotate<R>(m, 0, R(tx), R(ty));
}
INT MatrixRotate90(ynlxform* m, FLOATOBJ tx, FLOATOBJ ty) {
  return pagegeom::matrixRotate<R>(m, 1, R(tx), R(ty));
}
INT MatrixRotate270(ynlxform* m, FLOATOBJ tx, FLOATOBJ ty) {
  return pagegeom::matrixRotate<R>(m, 3, R(tx), R(ty));
}
INT Set180Matrix(ynlxform* m, const PageInfoStruct* info) { return pagegeom::set180Matrix<R>(m, info); }
INT SetMarginOnOutputPaper(PageInfoStruct* info, INT side) {
  return pagegeom::setMarginOnOutputPaper<R>(info, side);
}
INT SetAdjustPrintPosOnOutputPaper(PageInfoStruct* info) {
  return pagegeom::setAdjustPrintPosOnOutputPaper<R>(info);
}
INT SetAppMarginMatrix(ynlxform* m, const PageInfoStruct* info) {
  return pagegeom::setAppMarginMatrix<R>(m, info);
}
INT SetOriginMatrix(ynlxform* m, const PageInfoStruct* info, INT side, FLOATOBJ zoom, FLOATOBJ ratio,
                    const ynlxform* placed) {
  return pagegeom::setOriginMatrix<R>(m, info, side, R(zoom), R(ratio), placed);
}
FLOAT layout_FLOATOBJ_GetFloat(FLOAT value) { return N::store(R(value)); }

INT _set_bookletParams(BookletParams* params, const LayoutInfo* layoutInfo, INT position, INT bindingSide2,
                       INT pageNumber) {
  return pagegeom::set_bookletParams<R>(params, layoutInfo, position, bindingSide2, pageNumber);
}
INT booklet_getLayoutMatrics(ynlxform* matrix, const BookletParams* params) {
  return pagegeom::booklet_getLayoutMatrics<R>(matrix, params);
}
INT _rotatePaper180(ynlxform* out, const ynlxform* m, const BookletParams* params) {
  return pagegeom::rotatePaper180<R>(out, m, params);
}
INT _rotateLandToPort(ynlxform* out, const ynlxform* m, const BookletParams* params) {
  return pagegeom::rotateLandToPort<R>(out, m, params);
}
INT pstrJob_getLayoutParam(const LayoutInfo* layoutInfo, PosterLayoutParam* param) {
  return pagegeom::pstrJob_getLayoutParam<R>(layoutInfo, param);
}
INT _pstrJob_getDirection(PosterLayoutParam* param) { return pagegeom::pstrJob_getDirection<R>(param); }
INT pstrJob_getPageXform(ynlxform* matrix, const PosterLayoutParam* param, INT tile) {
  return pagegeom::pstrJob_getPageXform<R>(matrix, param, tile);
}

INT _Judge_PaperFeedOrient(PDEV* pdev, SHORT tray, SHORT paperId, BYTE feedSetting) {
  return pagegeom::judge_PaperFeedOrient(pdev ? pdev->pCddd : nullptr, tray, paperId, feedSetting);
}

// ---- kernel only ------------------------------------------------------------------

void CombineXform(FLOATOBJ* out, const FLOAT* t, const FLOATOBJ* p) {
  if (!out || !t || !p) return;
  const R t11(t[0]), t12(t[1]), t21(t[2]), t22(t[3]), tdx(t[4]), tdy(t[5]);
  const R p11(p[0]), p12(p[1]), p21(p[2]), p22(p[3]), pdx(p[4]), pdy(p[5]);
  out[0] = fo(t11 * p11 + t12 * p21);
  out[1] = fo(t11 * p12 + t12 * p22);
  out[2] = fo(t21 * p11 + t22 * p21);
  out[3] = fo(t21 * p12 + t22 * p22);
  out[4] = fo(tdx * p11 + tdy * p21 + pdx);
  out[5] = fo(tdx * p12 + tdy * p22 + pdy);
}

FLOAT layout_FLOATOBJ_GetFloatLong(LONG value) { return N::store(N::fromLong(value)); }
FLOAT PFLOAT2FLOATLONG(const FLOAT* value) { return value ? N::store(R(*value)) : 0.0f; }

LONG frame_penWidth(PDEV* pdev, INT axis) { return pdev ? N::trunc(penWidth(pdev, axis)) : 0; }
LONG frame_penHalfWidth(PDEV* pdev, INT axis) {
  return pdev ? N::trunc((penWidth(pdev, axis) + R(1.999f)) / N::fromLong(2)) : 0;
}

INT frame_SelectFramePen(PDEV* pdev, LONG wx, LONG wy) {
  if (!pdev) return -1;
  return xl_setframepen(writer(pdev), wx, wy, nullptr);
}

INT frame_drawNupFrame_Init(PDEV* pdev, LONG* halfX, LONG* halfY) {
  if (!pdev || !halfX || !halfY) return -1;
  init_cgs(pdev);
  INT rc = xl_setcliptopage(pdev);
  rc |= frame_SelectFramePen(pdev, frame_penWidth(pdev, pagegeom::kAxisX),
                             frame_penWidth(pdev, pagegeom::kAxisY));
  *halfX = frame_penHalfWidth(pdev, pagegeom::kAxisX);
  *halfY = frame_penHalfWidth(pdev, pagegeom::kAxisY);
  return rc ? -1 : 0;
}

INT frame_drawNupFrame_Exit(PDEV* pdev) {
  if (!pdev) return -1;
  const FLOATOBJ one = fo(N::fromLong(1)), zero = fo(N::fromLong(0));
  xl_setcoordinate(pdev, one, zero, zero, one, zero, zero);
  init_cgs(pdev);
  return 0;
}

INT frame_drawFrameLine(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!pdev) return -1;
  constexpr uint32_t kPoint = 0x4C, kEndPoint = 0x45;
  XlWriter* w = writer(pdev);
  INT rc = xl_newpath(w);
  rc |= xl_data_sint16_xy(w, x1, y1) || xl_attribute(w, kPoint) || xl_tag(w, XL_OP_SetCursor);
  rc |= xl_data_sint16_xy(w, x2, y2) || xl_attribute(w, kEndPoint) || xl_tag(w, XL_OP_LinePath);
  rc |= xl_paintpath(w);
  return rc ? -1 : 0;
}

INT pstrJob_drawPosterTonbo(PDEV* pdev) {
  if (!pdev) return -1;
  const LayoutInfo& li = pdev->job.layoutInfo;
  constexpr INT X = pagegeom::kAxisX, Y = pagegeom::kAxisY;
  LONG hx = 0, hy = 0;
  INT rc = frame_drawNupFrame_Init(pdev, &hx, &hy);
  LONG W = km::l_dmm2dev(&li, li.outputPaper.imageableWidth, X);
  LONG H = km::l_dmm2dev(&li, li.outputPaper.imageableLength, Y);
  if (li.documentOrientation) {
    W = km::l_dmm2dev(&li, li.outputPaper.imageableLength, X);
    H = km::l_dmm2dev(&li, li.outputPaper.imageableWidth, Y);
  }
  const LONG lx = km::l_dmm2dev(&li, kMarkLengthDmm, X), ly = km::l_dmm2dev(&li, kMarkLengthDmm, Y);
  const LONG xR = W - hx, yB = H - hy;
  const LONG mx = W / 2, my = H / 2;
  const LONG lines[12][4] = {
      {hx, yB, hx + lx, yB},
      {hx, yB, hx, yB - ly},  // bottom left
      {hx, hy, hx + lx, hy},
      {hx, hy, hx, hy + ly},  // top left
      {xR, yB, xR - lx, yB},
      {xR, yB, xR, yB - ly},  // bottom right
      {xR, hy, xR - lx, hy},
      {xR, hy, xR, hy + ly},  // top right
      {mx - lx / 2, yB, mx + lx / 2, yB},
      {mx - lx / 2, hy, mx + lx / 2, hy},  // bottom, top middle
      {hx, my - ly / 2, hx, my + ly / 2},
      {xR, my - ly / 2, xR, my + ly / 2},  // left, right middle
  };
  for (const auto& l : lines) rc |= frame_drawFrameLine(pdev, l[0], l[1], l[2], l[3]);
  rc |= frame_drawNupFrame_Exit(pdev);
  return rc ? -1 : 0;
}

}  // namespace km
