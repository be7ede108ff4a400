// The kernel build's page geometry: the page matrices and page layout of
// render/job (page_layout_impl.h) on KmReal, the FLOATOBJ number type
// (km_real.h), under the same names in namespace km, with the same
// arguments, results and cases as the float forms; and the kernel's own
// helpers: the working matrix (six FLOATOBJs) and its conversions, the
// product of a line transform with the page matrix, and the N-up frames and
// poster crop marks drawn through the kernel writer (km_xl.h).
//
// Matrices are stored and passed as `ynlxform` (float32); every function
// loads them into FLOATOBJs, computes on FLOATOBJs and stores the result
// back as float32, so a kernel matrix differs from the float form only by
// the float32 roundings the float form makes in between (the twin tests
// state the tolerance).
#pragma once
#include "job/page_layout.h"
#include "km_pdev.h"
#include "km_real.h"

namespace km {

// 0.1 mm to device pixels for the x (axis 1) or y resolution.
INT FLOATOBJ_set_dmm2device(const LayoutInfo* layoutInfo, FLOAT* out, LONG value, INT axis);
FLOAT f_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis);
LONG l_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis);

// The working matrix and its conversions.
FLOATOBJ _FLOATOJB_AxB_plus_CxD(FLOATOBJ a, FLOATOBJ b, FLOATOBJ c, FLOATOBJ d);
INT _conv_ynlxform_calcxform(FLOATOBJ* out, const ynlxform* in);
INT _conv_calcxform_ynlxform(ynlxform* out, const FLOATOBJ* in);
INT layout_conv_matrix_ynlxform(ynlxform* out, const ynlxform* in);
INT _ynlxform_setBaseMatrix(ynlxform* m);
INT _ynlxform_shiftMatrix(ynlxform* m, FLOAT tx, FLOAT ty);
INT _ynlxform_upSideDownMatrix(ynlxform* m);
INT _ynlxform_concatMatrix(ynlxform* out, const ynlxform* a, const ynlxform* b);
INT _shiftMatrix(ynlxform* m, FLOAT tx, FLOAT ty);
INT _upSideDownMatrix(ynlxform* m);
INT _rotetePaper180(const LayoutInfo* layoutInfo, ynlxform* out, const ynlxform* matrix, LONG widthDmm,
                    LONG heightDmm);

// Layout record and device matrices.
INT _setPageInfoStruct(PageInfoStruct* info, const LayoutInfo* layoutInfo);
INT _setDeviceMatrix(ynlxform* out, const PageInfoStruct* info);
INT _culcDeviceMatrix(ynlxform* out, const PageInfoStruct* info, const ynlxform* layout);
INT layout_culcDeviceMatrix(const ynlxform* source, ynlxform* out, const void* unused1, const void* unused2,
                            const FLOAT* logicalHeight, const FLOAT* shiftX, const FLOAT* shiftY,
                            const FLOAT* outputHeight);
INT _setPageMatrix_byLayoutInfo(ynlxform* out, const LayoutInfo* layoutInfo, INT index, INT side);
INT _setLogPageArea_byLayoutInfo(LONG* area, const LayoutInfo* layoutInfo, INT index, INT side);

// The layout.
INT comm_Page_Layout(ynlxform* matrix, const PageInfoStruct* info, INT page, INT side, FLOAT* area);
INT comm_Matrix_Product(ynlxform* p, const ynlxform* q);
INT SetUnitMatrix(ynlxform* m);
INT layout_setBaseMatrix(ynlxform* m);
INT layout_concatMatrix(ynlxform* out, const ynlxform* a, const ynlxform* b);
FLOATOBJ GetZoom(const PageInfoStruct* info);
INT SetXupStyle(XupStyle* style, const PageInfoStruct* info);
INT GetXupLogPageArea(const XupStyle* style, const PageInfoStruct* info, INT index, FLOAT* cell);
FLOATOBJ GetXupRatio(const PageInfoStruct* info, const FLOAT* cell);
INT SetXupMatrix(ynlxform* m, const PageInfoStruct* info, INT index, FLOATOBJ zoom, FLOATOBJ* ratio);
INT SetXupMatrixC(ynlxform* m, const PageInfoStruct* info, const FLOAT* cell, FLOATOBJ ratio);
INT MatrixRotate0(ynlxform* m, FLOATOBJ tx, FLOATOBJ ty);
INT MatrixRotate90(ynlxform* m, FLOATOBJ tx, FLOATOBJ ty);
INT MatrixRotate270(ynlxform* m, FLOATOBJ tx, FLOATOBJ ty);
INT Set180Matrix(ynlxform* m, const PageInfoStruct* info);
INT SetMarginOnOutputPaper(PageInfoStruct* info, INT side);
INT SetAdjustPrintPosOnOutputPaper(PageInfoStruct* info);
INT SetAppMarginMatrix(ynlxform* m, const PageInfoStruct* info);
// The placement in the cell along the sheet's own axes, as the user-mode
// form (job/page_layout.h): no exchange of the output's width and height
// for a turned sheet.
INT SetOriginMatrix(ynlxform* m, const PageInfoStruct* info, INT side, FLOATOBJ zoom, FLOATOBJ ratio,
                    const ynlxform* placed);
FLOAT layout_FLOATOBJ_GetFloat(FLOAT value);

// Booklets and posters.
INT _set_bookletParams(BookletParams* params, const LayoutInfo* layoutInfo, INT position, INT bindingSide2,
                       INT pageNumber);
INT booklet_getLayoutMatrics(ynlxform* matrix, const BookletParams* params);
INT _rotatePaper180(ynlxform* out, const ynlxform* m, const BookletParams* params);
INT _rotateLandToPort(ynlxform* out, const ynlxform* m, const BookletParams* params);
INT pstrJob_getLayoutParam(const LayoutInfo* layoutInfo, PosterLayoutParam* param);
INT _pstrJob_getDirection(PosterLayoutParam* param);
INT pstrJob_getPageXform(ynlxform* matrix, const PosterLayoutParam* param, INT tile);

// The feed direction of a paper, read from the PDEV's open device data.
INT _Judge_PaperFeedOrient(PDEV* pdev, SHORT tray, SHORT paperId, BYTE feedSetting);

// ---- kernel only ------------------------------------------------------------------

// out = t x p for a line transform t (six float32) and the page matrix p:
// out.m11 = t.m11 p.m11 + t.m12 p.m21, ..., out.dx = t.dx p.m11 + t.dy p.m21
// + p.dx, out.dy = t.dx p.m12 + t.dy p.m22 + p.dy.
void CombineXform(FLOATOBJ* out, const FLOAT* transform, const FLOATOBJ* page);
// A float32 value through a FLOATOBJ.
FLOAT layout_FLOATOBJ_GetFloatLong(LONG value);
FLOAT PFLOAT2FLOATLONG(const FLOAT* value);

// The frame pen per axis: a quarter point in device pixels (0.25 x
// resolution / 72, 600 dpi when the job has none), and half of (width +
// 1.999), both truncated; the half width takes the untruncated width.
LONG frame_penWidth(PDEV* pdev, INT axis);
LONG frame_penHalfWidth(PDEV* pdev, INT axis);
INT frame_SelectFramePen(PDEV* pdev, LONG wx, LONG wy);
// Clears the kernel graphics state, clips to the page and selects the frame
// pen; out: the half widths.
INT frame_drawNupFrame_Init(PDEV* pdev, LONG* halfX, LONG* halfY);
// Writes the identity page matrix and clears the kernel graphics state; 0.
INT frame_drawNupFrame_Exit(PDEV* pdev);
// NewPath, SetCursor, a one-point LinePath and PaintPath in sint16.
INT frame_drawFrameLine(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2);
// The twelve crop-mark lines of a poster tile with the frame pen, between a
// cleared state clipped to the page and the identity page matrix; the OR of
// the steps.
INT pstrJob_drawPosterTonbo(PDEV* pdev);

}  // namespace km
