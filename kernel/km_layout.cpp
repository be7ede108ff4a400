// The page-geometry names job control calls, in the kernel build: the
// FLOATOBJ forms of km_geometry.h under their shared names, and the job's
// page matrices over them (the LayoutInfo copies are page_layout_impl.h's,
// as in the float build).
#include "job/page_layout_impl.h"
#include "job/pagemat.h"
#include "km_geometry.h"

INT pstrJob_getLayoutParam(const LayoutInfo* layoutInfo, PosterLayoutParam* param) {
  return km::pstrJob_getLayoutParam(layoutInfo, param);
}

INT pstrJob_getPageXform(ynlxform* matrix, const PosterLayoutParam* param, INT tile) {
  return km::pstrJob_getPageXform(matrix, param, tile);
}

INT _set_bookletParams(BookletParams* params, const LayoutInfo* layoutInfo, INT position, INT bindingSide2,
                       INT pageNumber) {
  return km::_set_bookletParams(params, layoutInfo, position, bindingSide2, pageNumber);
}

INT booklet_getLayoutMatrics(ynlxform* matrix, const BookletParams* params) {
  return km::booklet_getLayoutMatrics(matrix, params);
}

INT pagemat_setPageMatrix_current(JobState* job, ynlxform* out) {
  if (!job || !out) return -1;
  const PageCtrl& pc = job->pageCtrl;
  return km::_setPageMatrix_byLayoutInfo(out, &job->layoutInfo, pc.logicalOnPhysical, pc.sidesUsed);
}

INT pagemat_setPageMatrix_outputPaper(JobState* job, ynlxform* out, LONG x, LONG y, BOOL turned) {
  if (!job || !out) return -1;
  const LayoutInfo copy = pagegeom::wholeSheet(job->layoutInfo, x, y, turned);
  const PageCtrl& pc = job->pageCtrl;
  return km::_setPageMatrix_byLayoutInfo(out, &copy, pc.logicalOnPhysical, pc.sidesUsed);
}

INT pagemat_setPageMatrix_NupFrame(JobState* job, ynlxform* out) {
  if (!job || !out) return -1;
  const LayoutInfo c = pagegeom::nupFrameLayout(job->layoutInfo);
  return km::_setPageMatrix_byLayoutInfo(out, &c, 0, 0);
}

INT pagemat_setPageMatrix_phsycalStamppPaper(JobState* job, ynlxform* out, LONG x, LONG y, BOOL turned) {
  return pagegeom::physicalStampPaperMatrix(job, out, x, y, turned, km::_setPageMatrix_byLayoutInfo,
                                            km::_rotetePaper180);
}

INT pagemat_setLogPageArea_current(JobState* job, LONG* area, INT index) {
  if (!job || !area) return -1;
  return km::_setLogPageArea_byLayoutInfo(area, &job->layoutInfo, index, job->pageCtrl.sidesUsed);
}
