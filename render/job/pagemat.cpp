// Page matrices: the layout record of a LayoutInfo and the device matrix
// around the layout of a logical page.
#include "job/pagemat.h"

#include <cmath>
#include <cstring>

#include "job/page_layout_impl.h"

// ---- conversions and small matrices -----------------------------------------------

INT FLOATOBJ_set_dmm2device(const LayoutInfo* layoutInfo, FLOAT* out, LONG value, INT axis) {
  return pagegeom::set_dmm2device<float>(layoutInfo, out, value, axis);
}

FLOAT f_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis) {
  return pagegeom::f_dmm2dev<float>(layoutInfo, value, axis);
}

LONG l_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis) {
  return pagegeom::l_dmm2dev<float>(layoutInfo, value, axis);
}

INT pagemat_setBaseMatrix(ynlxform* matrix) { return _ynlxform_setBaseMatrix(matrix); }

INT _rotetePaper180(const LayoutInfo* layoutInfo, ynlxform* out, const ynlxform* matrix, LONG widthDmm,
                    LONG heightDmm) {
  return pagegeom::rotetePaper180<float>(layoutInfo, out, matrix, widthDmm, heightDmm);
}

// ---- the layout record ----------------------------------------------------------------

INT _setPageInfoStruct(PageInfoStruct* info, const LayoutInfo* layoutInfo) {
  return pagegeom::setPageInfoStruct<float>(info, layoutInfo);
}

INT pagemat_setPageInfoStruct(PageInfoStruct* info, const LayoutInfo* layoutInfo) {
  return _setPageInfoStruct(info, layoutInfo);
}

// ---- device matrices ----------------------------------------------------------------------

INT _setDeviceMatrix(ynlxform* out, const PageInfoStruct* info) {
  return pagegeom::setDeviceMatrix<float>(out, info);
}

INT _culcDeviceMatrix(ynlxform* out, const PageInfoStruct* info, const ynlxform* layout) {
  return pagegeom::culcDeviceMatrix<float>(out, info, layout);
}

INT layout_culcDeviceMatrix(const ynlxform* source, ynlxform* out, const void*, const void*,
                            const FLOAT* logicalHeight, const FLOAT* shiftX, const FLOAT* shiftY,
                            const FLOAT* outputHeight) {
  return pagegeom::layout_culcDeviceMatrix<float>(source, out, logicalHeight, shiftX, shiftY, outputHeight);
}

INT _setPageMatrix_byLayoutInfo(ynlxform* out, const LayoutInfo* layoutInfo, INT index, INT side) {
  return pagegeom::setPageMatrix_byLayoutInfo<float>(out, layoutInfo, index, side);
}

INT pagemat_setPageMatrix_byLayoutInfo(ynlxform* out, const LayoutInfo* layoutInfo, INT index, INT side) {
  return _setPageMatrix_byLayoutInfo(out, layoutInfo, index, side);
}

INT _setLogPageArea_byLayoutInfo(LONG* area, const LayoutInfo* layoutInfo, INT index, INT side) {
  return pagegeom::setLogPageArea_byLayoutInfo<float>(area, layoutInfo, index, side);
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
  const LayoutInfo copy = pagegeom::wholeSheet(job->layoutInfo, x, y, turned);
  const PageCtrl& pc = job->pageCtrl;
  return _setPageMatrix_byLayoutInfo(out, &copy, pc.logicalOnPhysical, pc.sidesUsed);
}

INT pagemat_setPageMatrix_phsycalStamppPaper(JobState* job, ynlxform* out, LONG x, LONG y, BOOL turned) {
  return pagegeom::physicalStampPaperMatrix(job, out, x, y, turned, _setPageMatrix_byLayoutInfo,
                                            _rotetePaper180);
}

INT pagemat_setPageMatrix_NupFrame(JobState* job, ynlxform* out) {
  if (!job || !out) return -1;
  const LayoutInfo c = pagegeom::nupFrameLayout(job->layoutInfo);
  // The first page on the front side: the frames belong to the sheet.
  return _setPageMatrix_byLayoutInfo(out, &c, 0, 0);
}
