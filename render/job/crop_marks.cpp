// Poster crop marks and N-up frames, written through the job's PCL XL
// writer and printer object.
#include "job/crop_marks.h"

#include <cstdint>

#include "job/job_settings.h"
#include "job/pagemat.h"
#include "xl_ops.h"
#include "xl_printer.h"

namespace {

constexpr LONG kMarkLengthDmm = 100;  // 10 mm
constexpr ynlxform kIdentity{1, 0, 0, 1, 0, 0};

LONG resolutionOf(const LayoutInfo* li, INT axis) {
  const WORD r = axis == PAGEMAT_AXIS_X ? li->resolutionX : li->resolutionY;
  return r ? r : 600;
}

XlWriter* writerOf(JobState* job) { return job->printer ? job->printer->writer : job->writer; }

// The pen of the marks and frames: black, round, no brush.
INT selectPen(XlWriter* w, LONG wx, LONG wy, const uint16_t* dash) { return xl_setframepen(w, wx, wy, dash); }

// The end of a drawing: identity coordinate system (written, the
// comparison being off), the comparison restored, the page's graphics state
// re-initialised.
INT finish(JobState* job, int32_t savedControl) {
  INT rc = Printer_SetCoordinate(job->printer, &kIdentity);
  Printer_SetCGSControl(job->printer, savedControl);
  rc |= Printer_PageInitialize(job->printer);
  return rc ? -1 : 0;
}

// Sets a coordinate system as it stands, whatever the printer has cached.
INT forceCoordinate(JobState* job, const ynlxform* m) {
  const int32_t saved = Printer_SetCGSControl(job->printer, 0);
  const INT rc = Printer_SetCoordinate(job->printer, m);
  Printer_SetCGSControl(job->printer, saved);
  return rc;
}

}  // namespace

LONG frame_quarterPoint(const LayoutInfo* layoutInfo, INT axis) {
  if (!layoutInfo) return 0;
  return resolutionOf(layoutInfo, axis) / 288;
}

LONG frame_halfPen(const LayoutInfo* layoutInfo, INT axis) {
  if (!layoutInfo) return 0;
  return (LONG)(((double)resolutionOf(layoutInfo, axis) / 288.0 + 1.999) / 2.0);
}

// ---- Crop marks ----------------------------------------------------------------------

INT pstr_selectTonboPen(JobState* job, LONG wx, LONG wy) {
  if (!job || !writerOf(job)) return -1;
  LONG res = jobset::plain(job->devmode, job->printerData, 20);
  if (res <= 0) res = resolutionOf(&job->layoutInfo, PAGEMAT_AXIS_X);
  const uint16_t dash[2] = {(uint16_t)((res * 40 / 600) & 0xFF), (uint16_t)((res * 10 / 600) & 0xFF)};
  return selectPen(writerOf(job), wx, wy, dash);
}

INT pstr_drawTonboLine(JobState* job, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!job || !writerOf(job)) return -1;
  XlWriter* w = writerOf(job);
  INT rc = 0;
  rc |= xl_newpath(w);
  rc |= xl_setcursor(w, (int16_t)x1, (int16_t)y1);
  rc |= xl_linepath_single(w, (int16_t)x2, (int16_t)y2);
  rc |= xl_paintpath(w);
  return rc ? -1 : 0;
}

INT pstrJob_drawPosterTonbo(JobState* job) {
  if (!job || !job->printer) return -1;
  const LayoutInfo& li = job->layoutInfo;
  constexpr INT X = PAGEMAT_AXIS_X, Y = PAGEMAT_AXIS_Y;
  const int32_t saved = Printer_SetCGSControl(job->printer, 0);
  INT rc = Printer_InitClip(job->printer);
  LONG W = l_dmm2dev(&li, li.outputPaper.imageableWidth, X);
  LONG H = l_dmm2dev(&li, li.outputPaper.imageableLength, Y);
  if (li.documentOrientation) {
    W = l_dmm2dev(&li, li.outputPaper.imageableLength, X);
    H = l_dmm2dev(&li, li.outputPaper.imageableWidth, Y);
  }
  rc |= pstr_selectTonboPen(job, frame_quarterPoint(&li, X), frame_quarterPoint(&li, Y));
  const LONG hx = frame_halfPen(&li, X), hy = frame_halfPen(&li, Y);
  const LONG lx = l_dmm2dev(&li, kMarkLengthDmm, X), ly = l_dmm2dev(&li, kMarkLengthDmm, Y);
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
  for (const auto& l : lines) rc |= pstr_drawTonboLine(job, l[0], l[1], l[2], l[3]);
  if (finish(job, saved) != 0) return -1;
  return rc ? -1 : 0;
}

// ---- N-up frames ------------------------------------------------------------------------

INT frame_SelectFramePen(JobState* job, LONG wx, LONG wy) {
  if (!job || !writerOf(job)) return -1;
  return selectPen(writerOf(job), wx, wy, nullptr);
}

INT frame_drawNupFrame_Init(JobState* job, LONG* halfX, LONG* halfY, int32_t* savedControl) {
  if (!job || !job->printer || !halfX || !halfY || !savedControl) return -1;
  const LayoutInfo& li = job->layoutInfo;
  *savedControl = Printer_SetCGSControl(job->printer, 0);
  INT rc = Printer_InitClip(job->printer);
  *halfX = frame_halfPen(&li, PAGEMAT_AXIS_X);
  *halfY = frame_halfPen(&li, PAGEMAT_AXIS_Y);
  rc |= frame_SelectFramePen(job, frame_quarterPoint(&li, PAGEMAT_AXIS_X),
                             frame_quarterPoint(&li, PAGEMAT_AXIS_Y));
  return rc ? -1 : 0;
}

INT frame_drawNupFrame_Exit(JobState* job, int32_t savedControl) {
  if (!job || !job->printer) return -1;
  return finish(job, savedControl);
}

INT nupFrame_drawNupFrame(JobState* job, WORD pages) {
  if (!job || !job->printer) return -1;
  LONG hx = 0, hy = 0;
  int32_t saved = 0;
  INT rc = frame_drawNupFrame_Init(job, &hx, &hy, &saved);
  for (WORD i = 0; i < pages; ++i) {
    LONG a[4] = {0, 0, 0, 0};
    if (pagemat_setLogPageArea_current(job, a, i) != 0) {
      rc = -1;
      continue;
    }
    const LONG l = a[0] + hx, t = a[1] + hy, r = a[2] - hx, b = a[3] - hy;
    rc |= pstr_drawTonboLine(job, l, t, l, b);  // left edge downwards
    rc |= pstr_drawTonboLine(job, l, b, r, b);  // bottom edge
    rc |= pstr_drawTonboLine(job, r, b, r, t);  // right edge upwards
    rc |= pstr_drawTonboLine(job, r, t, l, t);  // top edge
  }
  if (frame_drawNupFrame_Exit(job, saved) != 0) return -1;
  return rc ? -1 : 0;
}

// ---- The physical page end's steps ------------------------------------------------------------

INT _drawPosterTonbo(JobState* job) {
  if (!job || !job->printer) return -1;
  ynlxform m{};
  if (pagemat_setPageMatrix_outputPaper(job, &m, 0, 0, job->layoutInfo.documentOrientation ? TRUE : FALSE) !=
      0)
    return -1;
  INT rc = forceCoordinate(job, &m);
  rc |= pstrJob_drawPosterTonbo(job);
  return rc ? -1 : 0;
}

INT _drawNupFrame(JobState* job) {
  if (!job || !job->printer) return -1;
  ynlxform m{};
  if (pagemat_setPageMatrix_NupFrame(job, &m) != 0) return -1;
  INT rc = forceCoordinate(job, &m);
  rc |= nupFrame_drawNupFrame(job, job->pageCtrl.logicalOnPhysical);
  return rc ? -1 : 0;
}
