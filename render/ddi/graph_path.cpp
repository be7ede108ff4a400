// The path DDI calls: DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath
// through one portal, the figures they are sent as, and the line
// attributes (graph.h).
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graph.h"
#include "image_out.h"
#include "job/job_services.h"
#include "services.h"
#include "xl_ops.h"

namespace {

enum : INT { kFigureEllipse = 1, kFigureRect = 2, kFigurePath = 3 };
constexpr WORD kSettingXResolution = 20;

XlWriter* writerOf(PDEV* pdev) { return Graph_Writer(pdev); }

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

bool _Graph_SetDrawModeXL(PDEV* pdev, INT op) {
  if (op == GRAPH_OP_STROKE) return xl_setbrushsource_null(writerOf(pdev)) == 0;
  if (op == GRAPH_OP_FILL) return xl_setpensource_null(writerOf(pdev)) == 0;
  return true;
}

BOOL _Graph_DrawPathXL(PDEV* pdev, INT op) {
  return _Graph_SetDrawModeXL(pdev, op) && xl_paintpath(writerOf(pdev)) == 0;
}
BOOL _Graph_DrawRectXL(PDEV* pdev, INT op, LONG left, LONG top, LONG right, LONG bottom) {
  return _Graph_SetDrawModeXL(pdev, op) && xl_rectangle(writerOf(pdev), left, top, right, bottom) == 0;
}
BOOL _Graph_DrawEllipseXL(PDEV* pdev, INT op, LONG left, LONG top, LONG right, LONG bottom) {
  return _Graph_SetDrawModeXL(pdev, op) && xl_ellipse(writerOf(pdev), left, top, right, bottom) == 0;
}

// The figure's single record, or false when it has more than one.
bool firstRecord(PATHOBJ* path, PATHDATA* pd) {
  *pd = PATHDATA{};
  PATHOBJ_vEnumStart(path);
  return !PATHOBJ_bEnum(path, pd);
}

BOOL _Graph_bIsEmptyRect(PATHOBJ* path) {
  PATHDATA pd;
  if (!firstRecord(path, &pd) || pd.count < 4 || !pd.pptfx) return 0;
  return pd.pptfx[1].x == pd.pptfx[3].x && pd.pptfx[1].y == pd.pptfx[3].y;
}

void _Graph_vSelfClipFX(RECTFX* r, const RECTL& clip) {
  r->xLeft = std::max<FIX>(r->xLeft, clip.left << 4);
  r->yTop = std::max<FIX>(r->yTop, clip.top << 4);
  r->xRight = std::min<FIX>(r->xRight, clip.right << 4);
  r->yBottom = std::min<FIX>(r->yBottom, clip.bottom << 4);
}

// The line's transform for the painting of a geometric line: false when it
// leaves the page matrix as it is.
bool _Graph_GeolineXform(XFORMOBJ* xform, const ynlxform* page, ynlxform* out) {
  XFORML m{};
  const ULONG kind = xform ? XFORMOBJ_iGetXform(xform, &m) : GX_IDENTITY;
  if (kind == GX_IDENTITY || kind == 0xFFFFFFFF) return false;
  if (kind == GX_SCALE) m = XFORML{m.eM11, 0, 0, m.eM22, 0, 0};
  _Graph_CombineXform(&m, page, out);
  return true;
}

// Writes one record's segments from the current point.
BOOL pathRecord(XlWriter* w, const PATHDATA& rec, XlPoint* cur, std::vector<XlPoint>& pts, BOOL* written) {
  const POINTFIX* p = rec.pptfx;
  ULONG n = rec.count;
  if (n && !p) return 0;
  if (rec.flags & PD_BEGINSUBPATH) {
    if (!n) return 1;
    ConvertPointfixParam(cur, p, 1);
    if (xl_setcursor(w, cur->x, cur->y)) return 0;
    ++p;
    --n;
  }
  if (n) {
    const bool bezier = (rec.flags & PD_BEZIERS) != 0;
    if (bezier && n % 3) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    pts.resize(n);
    ConvertPointfixParam(pts.data(), p, n);
    const int r = bezier ? xl_bezierpath_multi_nt(w, n, pts.data(), cur->x, cur->y)
                         : xl_linepath_multi_nt(w, n, pts.data(), cur->x, cur->y);
    if (r) return 0;
    *cur = pts[n - 1];
    *written = TRUE;
  }
  if ((rec.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) == (PD_ENDSUBPATH | PD_CLOSEFIGURE) &&
      xl_closesubpath(w))
    return 0;
  return 1;
}

}  // namespace

void _Graph_CombineXform(const XFORML* m, const ynlxform* p, ynlxform* out) {
  ynlxform r;
  r.m11 = m->eM11 * p->m11 + m->eM12 * p->m21;
  r.m12 = m->eM11 * p->m12 + m->eM12 * p->m22;
  r.m21 = m->eM21 * p->m11 + m->eM22 * p->m21;
  r.m22 = m->eM21 * p->m12 + m->eM22 * p->m22;
  r.dx = m->eDx * p->m11 + m->eDy * p->m21 + p->dx;
  r.dy = m->eDx * p->m12 + m->eDy * p->m22 + p->dy;
  *out = r;
}

INT _Graph_bGetDrawObject(PATHOBJ* path, LINEATTRS* line, XFORMOBJ* xform, INT op) {
  if (path->fl & PO_ELLIPSE) {
    if (op == GRAPH_OP_FILL || _Graph_bIsDirect(line, xform, kFigureEllipse)) return kFigureEllipse;
  }
  PATHDATA pd;
  if (firstRecord(path, &pd) && _Graph_bIsOneRect(pd.flags, pd.count, pd.pptfx) &&
      (op == GRAPH_OP_FILL || _Graph_bIsDirect(line, xform, kFigureRect)))
    return kFigureRect;
  return kFigurePath;
}

BOOL _Graph_bSetLineJoinXL(PDEV* pdev, ULONG join) {
  INT xl;
  switch (join) {
    case JOIN_BEVEL:
      xl = 2;
      break;
    case JOIN_MITER:
      xl = 0;
      break;
    default:
      xl = 1;
      break;
  }
  return xl_setlinejoin(writerOf(pdev), xl) == 0;
}

BOOL _Graph_SetLineCapXL(PDEV* pdev, ULONG cap) {
  INT xl;
  switch (cap) {
    case ENDCAP_ROUND:
      xl = 1;
      break;
    case ENDCAP_SQUARE:
      xl = 2;
      break;
    default:
      xl = 0;
      break;
  }
  return xl_setlinecap(writerOf(pdev), xl) == 0;
}

BOOL _Graph_SetMiterLimitXL(PDEV* pdev, FLOATL* limit) {
  // The printer takes no miter limit below 1.
  if (!(*limit >= 1.0f)) *limit = 1.0f;
  return xl_setmiterlimit_r32(writerOf(pdev), *limit) == 0;
}

BOOL _Graph_SetLineWidthXL(PDEV* pdev, LONG width) { return xl_setpenwidth(writerOf(pdev), width) == 0; }

BOOL _Graph_bSetLineAttrs(PDEV* pdev, LINEATTRS* line) {
  if (line->fl & LA_GEOMETRIC) {
    if (!_Graph_bSetLineJoinXL(pdev, line->iJoin) || !_Graph_SetLineCapXL(pdev, line->iEndCap) ||
        !_Graph_SetMiterLimitXL(pdev, &line->eMiterLimit) ||
        !_Graph_SetLineWidthXL(pdev, Graph_FloatToLong(line->elWidth.e)))
      return 0;
    return XlSetLineStyle(pdev, line->cstyle, line->pstyle, line->elStyleState, line->fl, 1);
  }
  if (!_Graph_SetLineWidthXL(pdev, line->elWidth.l)) return 0;
  if (line->fl & LA_ALTERNATE) {
    FLOAT_LONG alternate[2];
    alternate[0].l = alternate[1].l = 1;
    return XlSetLineStyle(pdev, 2, alternate, line->elStyleState, line->fl, 1);
  }
  // Cosmetic style units are 1/48 inch.
  const LONG scale = (LONG)(48 * (uint32_t)DDMS_GetWord(pdev, kSettingXResolution) / 1200);
  return XlSetLineStyle(pdev, line->cstyle, line->pstyle, line->elStyleState, line->fl, scale);
}

BOOL _Graph_bSetAttributes(PDEV* pdev, BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                           POINTL* brushOrigin, MIX mix, FLONG fillOptions, INT op, INT pass) {
  const bool stroke = op == GRAPH_OP_STROKE || op == GRAPH_OP_STROKEFILL;
  if (stroke && !_Graph_bSetLineAttrs(pdev, line)) return 0;
  const ULONG rop4 = MixToRop4(mix);
  if (stroke) {
    if (!Graph_bSetObjectColor(pdev, pass ? -GRAPH_KIND_PEN : GRAPH_KIND_PEN, brushOrigin, strokeBrush, rop4))
      return 0;
    if (op == GRAPH_OP_STROKE) return 1;
  }
  if (!Graph_bSetObjectColor(pdev, pass ? -GRAPH_KIND_BRUSH : GRAPH_KIND_BRUSH, brushOrigin, fillBrush, rop4))
    return 0;
  INT mode;
  if (fillOptions == FM_ALTERNATE)
    mode = 1;
  else if (fillOptions == FM_WINDING)
    mode = 0;
  else
    return 0;
  return xl_setfillmode(writerOf(pdev), mode) == 0;
}

BOOL _Graph_bSetEllipse(PDEV* pdev, PATHOBJ* path, CLIPOBJ* clip, INT op) {
  (void)clip;
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  return _Graph_DrawEllipseXL(pdev, op, b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4);
}

BOOL _Graph_bSetRect(PDEV* pdev, PATHOBJ* path, CLIPOBJ* clip, INT op) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  const RECTL box{b.xLeft >> 4, b.yTop >> 4, (b.xRight >> 4) + 1, (b.yBottom >> 4) + 1};
  PATHDATA pd;
  if (!firstRecord(path, &pd) || !_Graph_bIsOneRect(pd.flags, pd.count, pd.pptfx)) return 0;
  RECTFX r{pd.pptfx[1].x, pd.pptfx[1].y, pd.pptfx[3].x, pd.pptfx[3].y};
  Graph_vWinRect2DevRectFX(&r);
  if (op == GRAPH_OP_FILL && _Graph_bIsSelfClip(path, clip, &box)) {
    RECTL c = clip->rclBounds;
    Graph_vWinRect2DevRectLONG(&c);
    _Graph_vSelfClipFX(&r, c);
    // Nothing of the rectangle lies inside the clip.
    if (r.xLeft >= r.xRight || r.yTop >= r.yBottom) return 1;
  }
  return _Graph_DrawRectXL(pdev, op, r.xLeft >> 4, r.yTop >> 4, r.xRight >> 4, r.yBottom >> 4);
}

BOOL Graph_bCommonPathXL(PDEV* pdev, Printer* printer, PATHOBJ* path, const PATHDATA* pathData, DWORD count,
                         BOOL* written, INT op) {
  (void)op;
  XlWriter* w = printer && printer->writer ? printer->writer : writerOf(pdev);
  BOOL any = FALSE;
  if (written) *written = FALSE;
  if (!w || (!path && !pathData)) return 0;
  if (xl_newpath(w)) return 0;
  XlPoint cur{0, 0};
  std::vector<XlPoint> pts;
  if (path) {
    PATHDATA pd{};
    PATHOBJ_vEnumStart(path);
    BOOL more;
    do {
      more = PATHOBJ_bEnum(path, &pd);
      if (!pathRecord(w, pd, &cur, pts, &any)) return 0;
    } while (more);
  } else {
    for (DWORD i = 0; i < count; ++i)
      if (!pathRecord(w, pathData[i], &cur, pts, &any)) return 0;
  }
  if (written) *written = any;
  return 1;
}

BOOL _Graph_bSetCommonPath(PDEV* pdev, PATHOBJ* path, LINEATTRS* line, XFORMOBJ* xform, INT op) {
  if (op < GRAPH_OP_STROKE || op > GRAPH_OP_STROKEFILL) return 0;
  JobState* job = &pdev->job;
  if (!Graph_bCommonPathXL(pdev, job->printer, path, nullptr, 0, nullptr, op)) return 0;
  if (op == GRAPH_OP_FILL || !(line->fl & LA_GEOMETRIC)) return _Graph_DrawPathXL(pdev, op);
  // The path is already defined in device pixels: the line's transform
  // changes only how wide and how dashed it is painted.
  ynlxform page, geo;
  if (Printer_GetCoordinate(job->printer, &page) != 0) return 0;
  const bool replaced = _Graph_GeolineXform(xform, &page, &geo);
  if (replaced && jobOutput_redirect_setcoordinate(job, &geo) != 0) return 0;
  const BOOL ok = _Graph_DrawPathXL(pdev, op);
  if (replaced && jobOutput_redirect_setcoordinate(job, &page) != 0) return 0;
  return ok;
}

BOOL _Graph_bDDIPortal(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                       LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG fillOptions,
                       INT op) {
  auto* pdev = (PDEV*)pso->dhpdev;
  if (!pdev_Check(pdev)) return FALSE;
  if (pdev->dwStateFlags & PDEVF_ERROR) return FALSE;
  JobState* job = &pdev->job;
  if (Image_OutputZIVImage(pdev, 1) != 0) return FALSE;
  if (const INT s = jobCtrl_informStartDDI(job)) return s == JOBCTRL_DRAW_NOTHING;
  if (!job->writer || !job->printer) return FALSE;
  if (!_Graph_bClip(pdev, path, clip, op)) return FALSE;
  const INT figure = _Graph_bGetDrawObject(path, line, xform, op);
  // A rectangle of no size is stroked as a dot, which miter joins would not draw.
  LINEATTRS roundJoins;
  if (figure == kFigureRect && op != GRAPH_OP_FILL && _Graph_bIsEmptyRect(path)) {
    roundJoins = *line;
    roundJoins.iJoin = JOIN_ROUND;
    line = &roundJoins;
  }
  const INT passes = jobCtrl_isStampDrawMode(job) && jobCtrl_isStampTransparency(job) ? 2 : 1;
  for (INT pass = 0; pass < passes; ++pass) {
    if (!_Graph_bSetAttributes(pdev, strokeBrush, line, fillBrush, brushOrigin, mix, fillOptions, op, pass))
      return FALSE;
    BOOL ok;
    switch (figure) {
      case kFigureEllipse:
        ok = _Graph_bSetEllipse(pdev, path, clip, op);
        break;
      case kFigureRect:
        ok = _Graph_bSetRect(pdev, path, clip, op);
        break;
      default:
        ok = _Graph_bSetCommonPath(pdev, path, line, xform, op);
        break;
    }
    if (!ok) return FALSE;
  }
  return TRUE;
}

BOOL DDI_DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  if (!pso || !ppo || !plineattrs || ((plineattrs->fl & LA_GEOMETRIC) && !pxo)) return invalid();
  return _Graph_bDDIPortal(pso, ppo, pco, pxo, pbo, plineattrs, nullptr, pptlBrushOrg, mix, 0,
                           GRAPH_OP_STROKE);
}

BOOL DDI_DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                     FLONG flOptions) {
  if (!pso || !ppo) return invalid();
  return _Graph_bDDIPortal(pso, ppo, pco, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, mix, flOptions,
                           GRAPH_OP_FILL);
}

BOOL DDI_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                              LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                              FLONG flOptions) {
  if (!pso || !ppo || !plineattrs || ((plineattrs->fl & LA_GEOMETRIC) && !pxo)) return invalid();
  return _Graph_bDDIPortal(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                           flOptions, GRAPH_OP_STROKEFILL);
}
