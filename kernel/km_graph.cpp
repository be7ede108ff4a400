// The kernel build's paths, clip, brushes and line attributes (km_graph.h).
#include "km_graph.h"

#include <algorithm>
#include <cstring>

#include "brush.h"
#include "job/job_ctrl.h"
#include "km_ctl.h"
#include "km_float.h"
#include "km_platform.h"
#include "km_xl.h"
#include "xl_ops.h"

namespace {

constexpr INT kSpaceRgb = 2;
constexpr INT kObjectGraphics = 0;
constexpr INT kClipInterior = 0;
constexpr INT kClipEvenOdd = 1;
constexpr MIX kCopyPen = 13;
constexpr WORD kSettingXResolution = 20, kSettingDevicePixelPatterns = 386;

XlWriter* w(PDEV* pdev) { return km_xlwriter(pdev); }
KmGraphicsState& gs(PDEV* pdev) { return pdev->pBuild->gs; }

BOOL invalid() {
  EngSetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

bool stampTransparent(PDEV* pdev) {
  return jobCtrl_isStampDrawMode(&pdev->job) && jobCtrl_isStampTransparency(&pdev->job);
}

void txModes(PDEV* pdev, INT mode) {
  xl_setpainttxmode(w(pdev), mode);
  xl_setsourcetxmode(w(pdev), mode);
}

int16_t originPart(LONG v) { return (int16_t)(uint16_t)(v & 0xFFFF); }

int patternSource(PDEV* pdev, INT role, const XlPattern& p) {
  return role == KM_ROLE_PEN ? xl_setpatternpen(w(pdev), p) : xl_setpatternbrush(w(pdev), p);
}

bool inside(const RECTL& inner, const RECTL& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

RECTL clipBounds(CLIPOBJ* clip) {
  RECTL r;
  YNL_WinRect2DevRectLONG(&r, clip->rclBounds.left, clip->rclBounds.top, clip->rclBounds.right,
                          clip->rclBounds.bottom, 0);
  return r;
}

bool toPage(PDEV* pdev) {
  if (gs(pdev).clipKind != KM_CLIP_PAGE) {
    if (xl_setcliptopage(pdev)) return false;
    gs(pdev).clipKind = KM_CLIP_PAGE;
  }
  return true;
}

void freeClipCache(PDEV* pdev) {
  KmGraphicsState& g = gs(pdev);
  if (g.clipPath) EngFreeMem(g.clipPath);
  g.clipPath = nullptr;
  g.clipPathSize = 0;
  g.clipPathRecords = 0;
}

// The first record of a path; false when the path has more.
bool onlyRecord(PATHOBJ* path, PATHDATA* pd) {
  *pd = PATHDATA{};
  PATHOBJ_vEnumStart(path);
  return !PATHOBJ_bEnum(path, pd);
}

// Writes one record's segments from the current point.
BOOL pathRecord(PDEV* pdev, const PATHDATA& rec, XlPoint* cur, BOOL* drawn) {
  const POINTFIX* p = rec.pptfx;
  ULONG n = rec.count;
  if (n && !p) return FALSE;
  if (rec.flags & PD_BEGINSUBPATH) {
    if (!n) return TRUE;
    ConvertPointfixParam(cur, p, 1);
    xl_setcursor(w(pdev), cur->x, cur->y);
    ++p;
    --n;
  }
  if (n) {
    const bool bezier = (rec.flags & PD_BEZIERS) != 0;
    if (bezier && n % 3) return invalid();
    if (n > 0x7FFFFFF) return FALSE;
    auto* pts = (XlPoint*)EngAllocMem(0, (ULONG)(n * sizeof(XlPoint)), KM_TAG_MEM);
    if (!pts) return FALSE;
    ConvertPointfixParam(pts, p, n);
    if (bezier)
      xl_bezierpath_multi_nt(pdev, n, pts, cur->x, cur->y);
    else
      xl_linepath_multi_nt(pdev, n, pts, cur->x, cur->y);
    *cur = pts[n - 1];
    EngFreeMem(pts);
    *drawn = TRUE;
  }
  if ((rec.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) == (PD_ENDSUBPATH | PD_CLOSEFIGURE) &&
      xl_closesubpath(w(pdev)))
    return FALSE;
  return TRUE;
}

// PaintPath under the line's matrix for a geometric line (or a temporary
// matrix already in force), the page matrix written back afterwards.
BOOL paintWithLineMatrix(PDEV* pdev, LINEATTRS* line, XFORMOBJ* xform) {
  KmGraphicsState& g = gs(pdev);
  const bool geometric = line && (line->fl & LA_GEOMETRIC);
  FLOATOBJ saved[6];
  const bool save = geometric || (g.flags & KM_GS_TEMPMATRIX);
  if (save) memcpy(saved, g.ctm, sizeof saved);
  if (geometric && pdl_geolinexform(pdev, line, xform) != 0) return FALSE;
  const bool painted = xl_paintpath(w(pdev)) == 0;
  if (g.flags & KM_GS_TEMPMATRIX) {
    FLOAT m[6];
    conv_foxform_ynlxform(m, saved);
    g.flags &= ~KM_GS_TEMPMATRIX;
    if (pdl_ctrl_setcoordinate(pdev, m) != 0) return FALSE;
  }
  return painted;
}

bool entryChecks(PDEV* pdev) {
  if (!pdev_Check(pdev) || (pdev->dwStateFlags & PDEVF_OUTPUTFAILED)) return false;
  return true;
}

RECTL pathBounds(PATHOBJ* path, RECTFX* fx) {
  PATHOBJ_vGetBounds(path, fx);
  return RECTL{fx->xLeft >> 4, fx->yTop >> 4, (fx->xRight + 16) >> 4, (fx->yBottom + 16) >> 4};
}

}  // namespace

XlWriter* Graph_Writer(PDEV* pdev) { return km_xlwriter(pdev); }

// ---- figures ------------------------------------------------------------------------

INT IsOneRect(FLONG flags, ULONG count, const POINTFIX* points) {
  return _Graph_bIsOneRect(flags, count, points) ? 1 : 0;
}

INT IsDirect(LINEATTRS* line, XFORMOBJ* xform, INT mode) {
  return _Graph_bIsDirect(line, xform, mode) ? 1 : 0;
}

INT IsEmptyRect(FLONG flags, ULONG count, const POINTFIX* p, POINTL* out) {
  const FLONG need = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
  if ((flags & need) != need || (flags & PD_BEZIERS) || !p) return 0;
  if (count != 2 && !(count == 3 && p[0].x == p[2].x && p[0].y == p[2].y)) return 0;
  const POINTL a{p[0].x >> 4, p[0].y >> 4}, b{p[1].x >> 4, p[1].y >> 4};
  out[0] = a;
  out[1] = b;
  out[2] = b;
  out[3] = a;
  const LONG dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
  if (dy < dx) {
    out[2].y += 1;
    out[3].y += 1;
  } else {
    out[2].x += 1;
    out[3].x += 1;
  }
  return 1;
}

INT IsSelfClip(PATHOBJ* path, CLIPOBJ* clip, const RECTL* bounds) {
  if (!clip || clip->iDComplexity != DC_RECT || !bounds) return 0;
  if (inside(*bounds, clipBounds(clip))) return 0;
  PATHDATA pd;
  return onlyRecord(path, &pd) && IsOneRect(pd.flags, pd.count, pd.pptfx) ? 1 : 0;
}

void SelfClipFX(RECTFX* out, FIX left, FIX top, FIX right, FIX bottom, CLIPOBJ* clip) {
  const RECTL c = clipBounds(clip);
  out->xLeft = std::max<FIX>(left, c.left * 16);
  out->yTop = std::max<FIX>(top, c.top * 16);
  out->xRight = std::min<FIX>(right, c.right * 16);
  out->yBottom = std::min<FIX>(bottom, c.bottom * 16);
}

void YNL_WinRect2DevRectLONG(RECTL* out, LONG left, LONG top, LONG right, LONG bottom, INT kind) {
  (void)kind;
  out->left = std::min(left, right);
  out->right = std::max(left, right);
  out->top = std::min(top, bottom);
  out->bottom = std::max(top, bottom);
}

// ---- paths --------------------------------------------------------------------------

BOOL DrvCommonPath(PDEV* pdev, PATHOBJ* path, const PATHDATA* records, DWORD count, BOOL* drawn, INT kind) {
  (void)kind;
  BOOL any = FALSE;
  if (drawn) *drawn = FALSE;
  if (xl_newpath(w(pdev))) return FALSE;
  if (!path && !records) return FALSE;
  XlPoint cur{0, 0};
  if (path) {
    PATHDATA pd{};
    PATHOBJ_vEnumStart(path);
    BOOL more;
    do {
      more = PATHOBJ_bEnum(path, &pd);
      if (!pathRecord(pdev, pd, &cur, &any)) return FALSE;
    } while (more);
  } else {
    for (DWORD i = 0; i < count; ++i)
      if (!pathRecord(pdev, records[i], &cur, &any)) return FALSE;
  }
  if (drawn) *drawn = any;
  return TRUE;
}

BOOL StrokePath_Sub(PDEV* pdev, PATHOBJ* path, XFORMOBJ* xform, LINEATTRS* line, const RECTFX* bounds) {
  if ((path->fl & PO_ELLIPSE) && IsDirect(line, xform, 1))
    return xl_ellipse(w(pdev), bounds->xLeft >> 4, bounds->yTop >> 4, bounds->xRight >> 4,
                      bounds->yBottom >> 4) == 0;
  PATHDATA pd;
  if (onlyRecord(path, &pd) && IsOneRect(pd.flags, pd.count, pd.pptfx) && IsDirect(line, xform, 2)) {
    RECTL r;
    YNL_WinRect2DevRectLONG(&r, pd.pptfx[0].x >> 4, pd.pptfx[0].y >> 4, pd.pptfx[2].x >> 4,
                            pd.pptfx[2].y >> 4, 0);
    return xl_rectangle(w(pdev), r.left, r.top, r.right, r.bottom) == 0;
  }
  BOOL drawn = FALSE;
  if (!DrvCommonPath(pdev, path, nullptr, 0, &drawn, KM_PATH_STROKE)) return FALSE;
  if (!drawn) return TRUE;
  return paintWithLineMatrix(pdev, line, xform);
}

BOOL DDI_DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  if (!pso || !ppo || !plineattrs || ((plineattrs->fl & LA_GEOMETRIC) && !pxo)) return invalid();
  auto* pdev = (PDEV*)pso->dhpdev;
  if (!entryChecks(pdev)) return FALSE;
  SendMergeImage(pdev);
  if (pdev->dwStateFlags & PDEVF_NODRAW) return TRUE;
  if (const INT s = jobCtrl_informStartDDI(&pdev->job)) return s == JOBCTRL_DRAW_NOTHING;
  RECTFX fx;
  const RECTL bounds = pathBounds(ppo, &fx);
  if (!jobCtrl_isPhysicalStampMode(&pdev->job) && !bDoClipObj(pdev, pco, &bounds)) return FALSE;
  if (!XlSetLineAttrs(pdev, plineattrs) ||
      !SetObjectColor(pdev, KM_ROLE_PEN, pptlBrushOrg, pbo, MixToRop4(mix)) ||
      xl_setcolorspace_simple(pdev, kObjectGraphics, kSpaceRgb) || xl_setbrushsource_null(pdev))
    return FALSE;
  if (!StrokePath_Sub(pdev, ppo, pxo, plineattrs, &fx)) return FALSE;
  if (stampTransparent(pdev)) {
    if (!SetObjectColor(pdev, -KM_ROLE_PEN, pptlBrushOrg, pbo, MixToRop4(mix)) ||
        xl_setcolorspace_simple(pdev, kObjectGraphics, kSpaceRgb) || xl_setbrushsource_null(pdev))
      return FALSE;
    return StrokePath_Sub(pdev, ppo, pxo, plineattrs, &fx);
  }
  return TRUE;
}

BOOL DDI_DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                     FLONG flOptions) {
  if (!pso || !ppo) return invalid();
  auto* pdev = (PDEV*)pso->dhpdev;
  if (!entryChecks(pdev)) return FALSE;
  SendMergeImage(pdev);
  if (pdev->dwStateFlags & PDEVF_NODRAW) return TRUE;
  if (const INT s = jobCtrl_informStartDDI(&pdev->job)) return s == JOBCTRL_DRAW_NOTHING;
  RECTFX fx;
  const RECTL bounds = pathBounds(ppo, &fx);
  const bool selfClip = IsSelfClip(ppo, pco, &bounds) != 0;
  if (!jobCtrl_isPhysicalStampMode(&pdev->job) && !bDoClipObj(pdev, selfClip ? nullptr : pco, &bounds))
    return FALSE;
  const ULONG rop4 = MixToRop4(mix);
  auto setBrush = [&](INT role, const POINTL* origin) {
    return SetObjectColor(pdev, role, origin, pbo, rop4) &&
           xl_setcolorspace_simple(pdev, kObjectGraphics, kSpaceRgb) == 0 && xl_setpensource_null(pdev) == 0;
  };
  if (!selfClip && !setBrush(KM_ROLE_BRUSH, pptlBrushOrg)) return FALSE;
  if (!XlSetFillMode(pdev, flOptions)) return FALSE;
  if (ppo->fl & PO_ELLIPSE)
    return xl_ellipse(w(pdev), fx.xLeft >> 4, fx.yTop >> 4, fx.xRight >> 4, fx.yBottom >> 4) == 0;

  PATHDATA pd;
  const bool single = onlyRecord(ppo, &pd);
  POINTL band[4];
  if ((mix & 0xFF) == kCopyPen && single && IsEmptyRect(pd.flags, pd.count, pd.pptfx, band)) {
    const XlPoint rest[3] = {{band[1].x, band[1].y}, {band[2].x, band[2].y}, {band[3].x, band[3].y}};
    if (xl_newpath(w(pdev)) || xl_setcursor(w(pdev), band[0].x, band[0].y) ||
        xl_linepath_multi_nt(pdev, 3, rest, band[0].x, band[0].y) || xl_closesubpath(w(pdev)) ||
        xl_paintpath(w(pdev)))
      return FALSE;
    return TRUE;
  }
  if (!single || !IsOneRect(pd.flags, pd.count, pd.pptfx)) {
    BOOL drawn = FALSE;
    if (!DrvCommonPath(pdev, ppo, nullptr, 0, &drawn, KM_PATH_FILL) || xl_paintpath(w(pdev))) return FALSE;
    if (stampTransparent(pdev)) {
      if (!setBrush(-KM_ROLE_BRUSH, pptlBrushOrg) ||
          !DrvCommonPath(pdev, ppo, nullptr, 0, &drawn, KM_PATH_FILL) || xl_paintpath(w(pdev)))
        return FALSE;
    }
    return TRUE;
  }
  RECTFX r{std::min(pd.pptfx[0].x, pd.pptfx[2].x), std::min(pd.pptfx[0].y, pd.pptfx[2].y),
           std::max(pd.pptfx[0].x, pd.pptfx[2].x), std::max(pd.pptfx[0].y, pd.pptfx[2].y)};
  if (selfClip) {
    static const POINTL kNoOrigin{0, 0};
    if (!setBrush(KM_ROLE_BRUSH, pptlBrushOrg ? pptlBrushOrg : &kNoOrigin)) return FALSE;
    SelfClipFX(&r, r.xLeft, r.yTop, r.xRight, r.yBottom, pco);
    // Nothing of the rectangle lies inside the clip.
    if (r.xLeft > r.xRight || r.yTop > r.yBottom) return TRUE;
  }
  return xl_rectangle(w(pdev), r.xLeft >> 4, r.yTop >> 4, r.xRight >> 4, r.yBottom >> 4) == 0;
}

BOOL DDI_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                              LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                              FLONG flOptions) {
  if (!pso || !ppo || !plineattrs || ((plineattrs->fl & LA_GEOMETRIC) && !pxo)) return invalid();
  auto* pdev = (PDEV*)pso->dhpdev;
  if (!entryChecks(pdev)) return FALSE;
  SendMergeImage(pdev);
  if (pdev->dwStateFlags & PDEVF_NODRAW) return TRUE;
  if (const INT s = jobCtrl_informStartDDI(&pdev->job)) return s == JOBCTRL_DRAW_NOTHING;
  RECTFX fx;
  const RECTL bounds = pathBounds(ppo, &fx);
  if (!jobCtrl_isPhysicalStampMode(&pdev->job) && !bDoClipObj(pdev, pco, &bounds)) return FALSE;
  const ULONG rop4 = MixToRop4(mixFill);
  if (!XlSetLineAttrs(pdev, plineattrs) ||
      !SetObjectColor(pdev, KM_ROLE_PEN, pptlBrushOrg, pboStroke, rop4) ||
      !SetObjectColor(pdev, KM_ROLE_BRUSH, pptlBrushOrg, pboFill, rop4) || !XlSetFillMode(pdev, flOptions))
    return FALSE;
  if ((ppo->fl & PO_ELLIPSE) && IsDirect(plineattrs, pxo, 1))
    return xl_ellipse(w(pdev), fx.xLeft >> 4, fx.yTop >> 4, fx.xRight >> 4, fx.yBottom >> 4) == 0;
  PATHDATA pd;
  if (onlyRecord(ppo, &pd) && IsOneRect(pd.flags, pd.count, pd.pptfx) && IsDirect(plineattrs, pxo, 2)) {
    RECTL r;
    YNL_WinRect2DevRectLONG(&r, pd.pptfx[0].x >> 4, pd.pptfx[0].y >> 4, pd.pptfx[2].x >> 4,
                            pd.pptfx[2].y >> 4, 0);
    return xl_rectangle(w(pdev), r.left, r.top, r.right, r.bottom) == 0;
  }
  BOOL drawn = FALSE;
  if (!DrvCommonPath(pdev, ppo, nullptr, 0, &drawn, KM_PATH_STROKEFILL)) return FALSE;
  return paintWithLineMatrix(pdev, plineattrs, pxo);
}

// ---- clip -----------------------------------------------------------------------------

INT PathDataCmp(const PATHDATA* a, const PATHDATA* b, DWORD count) {
  return _Graph_iPathDataCmp(a, b, count);
}
void PathDataCpy(PATHDATA* to, const PATHDATA* from, DWORD size, DWORD count) {
  _Graph_vPathDataCpy(to, from, size, count);
}
BOOL EnumPathData(PATHOBJ* path, PATHDATA* block, DWORD size, DWORD count) {
  return _Graph_bEnumPathData(path, block, size, count);
}
BOOL GetPathDataSize(PATHOBJ* path, DWORD* size, DWORD* count) {
  return _Graph_iGetPathDataSize(path, size, count);
}

INT DoCacheClipPath(PDEV* pdev, PATHOBJ* path) {
  KmGraphicsState& g = gs(pdev);
  DWORD size = 0, count = 0;
  if (!GetPathDataSize(path, &size, &count) || count == 0) return 0;
  if (g.clipKind == KM_CLIP_PATH && g.clipPath && g.clipPathSize == size && g.clipPathRecords == count) {
    auto* temp = (PATHDATA*)EngAllocMem(0, size, KM_TAG_MEM);
    if (!temp) {
      freeClipCache(pdev);
      return 3;
    }
    if (!EnumPathData(path, temp, size, count)) {
      EngFreeMem(temp);
      return 0;
    }
    const bool same = PathDataCmp((const PATHDATA*)g.clipPath, temp, count) == 0;
    if (!same) PathDataCpy((PATHDATA*)g.clipPath, temp, size, count);
    EngFreeMem(temp);
    return same ? 1 : 2;
  }
  freeClipCache(pdev);
  auto* block = (PATHDATA*)EngAllocMem(0, size, KM_TAG_MEM);
  if (!block) return 3;
  if (!EnumPathData(path, block, size, count)) {
    EngFreeMem(block);
    return 0;
  }
  g.clipPath = block;
  g.clipPathSize = size;
  g.clipPathRecords = count;
  return 2;
}

BOOL bDoClipObj(PDEV* pdev, CLIPOBJ* clip, const RECTL* bounds) {
  KmGraphicsState& g = gs(pdev);
  if (g.clipKind == KM_CLIP_UNKNOWN) {
    if (xl_setcliptopage(pdev)) return FALSE;
    g.clipKind = KM_CLIP_PAGE;
  }
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return toPage(pdev);
  if (clip->iDComplexity == DC_RECT) {
    const RECTL r = clipBounds(clip);
    if (bounds && inside(*bounds, r)) return toPage(pdev);
    if (g.clipKind == KM_CLIP_RECT && memcmp(&g.clipRect, &r, sizeof r) == 0) return TRUE;
    if (xl_setcliprectangle(pdev, kClipInterior, r.left, r.top, r.right, r.bottom)) return FALSE;
    g.clipRect = r;
    g.clipKind = KM_CLIP_RECT;
    return TRUE;
  }
  if (clip->iDComplexity != DC_COMPLEX) return FALSE;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return FALSE;
  const INT cached = DoCacheClipPath(pdev, path);
  BOOL ok = FALSE;
  if (cached == 1 && g.clipKind == KM_CLIP_PATH) {
    ok = TRUE;
  } else if (cached != 0) {
    ok = toPage(pdev);
    if (ok) {
      ok = cached == 3
               ? DrvCommonPath(pdev, path, nullptr, 0, nullptr, 0)
               : DrvCommonPath(pdev, nullptr, (const PATHDATA*)g.clipPath, g.clipPathRecords, nullptr, 0);
    }
    if (ok && (xl_setclipmode(pdev, kClipEvenOdd) || xl_setclipreplace(pdev, kClipInterior))) ok = FALSE;
    if (ok) g.clipKind = KM_CLIP_PATH;
  }
  EngDeletePath(path);
  return ok;
}

// ---- brushes -------------------------------------------------------------------------

ULONG GetPatternStretchSize(PDEV* pdev, INT kind) {
  if (DDMS_GetWord(pdev, kSettingDevicePixelPatterns) == 1 && kind != 2) {
    const ULONG res = DDMS_GetWord(pdev, kSettingXResolution);
    return res && res <= 1200 ? 1200 / res : 1;
  }
  if (kind == 2) return 48;
  const ULONG order = pdev->pBuild->dwCachedPrintOrder;
  if (!order) return 1;
  ULONG s = 1200 / order;
  if (kind == 0) s /= 2;
  // A pattern of no size would be refused by the printer.
  return s ? s : 1;
}

BOOL XlSetSolidColor(PDEV* pdev, const BYTE* colour, INT kind, INT objectKind) {
  const INT role = kind < 0 ? -kind : kind;
  auto one = [&](bool pen) {
    xl_setcolorspace_simple(pdev, objectKind, kSpaceRgb);
    if (pen)
      xl_setpensource_rgb(pdev, colour[2], colour[1], colour[0]);
    else
      xl_setbrushsource_rgb(pdev, colour[2], colour[1], colour[0]);
  };
  if (role == KM_ROLE_PEN || role == KM_ROLE_BOTH) one(true);
  if (role == KM_ROLE_BRUSH || role == KM_ROLE_BOTH) one(false);
  return 1;
}

// The last argument is the stretch kind: 0 realized brushes (stretch 1), 1
// hatches (pattern stretch of kind 0), anything else the pattern stretch of
// kind 1, as the shared hatch and stamp code passes it.
BOOL XlSetMaskPattern(PDEV* pdev, INT kind, INT background, const BYTE* colour0, const BYTE* colour1,
                      const POINTL* origin, LONG width, LONG height, const BYTE* bits, INT stretchKind) {
  if (kind < 0) kind = -kind;
  if (kind == KM_ROLE_BOTH) {
    XlSetMaskPattern(pdev, KM_ROLE_PEN, background, colour0, colour1, origin, width, height, bits,
                     stretchKind);
    return XlSetMaskPattern(pdev, KM_ROLE_BRUSH, background, colour0, colour1, origin, width, height, bits,
                            stretchKind);
  }
  if (kind != KM_ROLE_PEN && kind != KM_ROLE_BRUSH) return 0;
  if (!bits || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return 0;
  const bool transparent = background == GRAPH_BG_TRANSPARENT;
  if (!transparent && memcmp(colour0, colour1, 3) == 0) {
    txModes(pdev, 0);
    return XlSetSolidColor(pdev, colour0, kind, kObjectGraphics);
  }
  bool ones = false;
  if (Graph_IsUniformMask(bits, width, height, &ones)) {
    txModes(pdev, 0);
    if (!transparent) return XlSetSolidColor(pdev, ones ? colour1 : colour0, kind, kObjectGraphics);
    if (!ones) return XlSetSolidColor(pdev, colour0, kind, kObjectGraphics);
    xl_setcolorspace_simple(pdev, kObjectGraphics, kSpaceRgb);
    if (kind == KM_ROLE_PEN)
      xl_setpensource_null(pdev);
    else
      xl_setbrushsource_null(pdev);
    return 1;
  }
  static const BYTE kWhite[3] = {255, 255, 255};
  txModes(pdev, transparent ? 1 : 0);
  BYTE palette[6];
  memcpy(palette, colour0, 3);
  memcpy(palette + 3, transparent ? kWhite : colour1, 3);
  const ULONG stretch = stretchKind == 0 ? 1 : GetPatternStretchSize(pdev, stretchKind == 1 ? 0 : 1);
  XlPattern p{};
  p.colorSpace = kSpaceRgb;
  p.paletteDepth = 2;
  p.paletteLength = 6;
  p.palette = palette;
  p.colorMapping = 1;
  p.colorDepth = 0;
  p.sourceWidth = width;
  p.sourceHeight = height;
  p.destWidth = Graph_PatternDestSize(pdev, width, stretch);
  p.destHeight = Graph_PatternDestSize(pdev, height, stretch);
  p.padMultiple = 4;
  p.dataLength = (uint32_t)(((uint64_t)width + 31) / 32 * 4 * (uint64_t)height);
  p.data = bits;
  p.originX = origin ? originPart(origin->x) : 0;
  p.originY = origin ? originPart(origin->y) : 0;
  patternSource(pdev, kind, p);
  return 1;
}

BOOL XlSetPattern(PDEV* pdev, INT kind, const POINTL* origin, const RBRUSH* rb) {
  if (kind < 0) kind = -kind;
  if (kind == KM_ROLE_BOTH) {
    XlSetPattern(pdev, KM_ROLE_PEN, origin, rb);
    return XlSetPattern(pdev, KM_ROLE_BRUSH, origin, rb);
  }
  if ((kind != KM_ROLE_PEN && kind != KM_ROLE_BRUSH) || !rb) return 0;
  txModes(pdev, 0);
  if (rb->cx == 0 || rb->cy == 0 || rb->cx > 0xFFFF || rb->cy > 0xFFFF) return 0;
  const LONG width = (LONG)rb->cx, height = (LONG)rb->cy;
  const BYTE* bits = (const BYTE*)(rb + 1);
  const size_t pixels = (size_t)width * (size_t)height;
  XlPattern p{};
  p.colorSpace = kSpaceRgb;
  p.paletteDepth = 2;
  BYTE palette[768] = {};
  BYTE* packed = nullptr;
  if (rb->iFormat == BMF_24BPP) {
    // The realized rows are padded to 32 bits; the pattern goes without.
    const size_t stride = ((size_t)width * 3 + 3) / 4 * 4;
    bool uniform = true;
    for (LONG y = 0; y < height && uniform; ++y) {
      const BYTE* row = bits + stride * (size_t)y;
      for (LONG x = 0; x < width; ++x)
        if (memcmp(row + 3 * x, bits, 3) != 0) {
          uniform = false;
          break;
        }
    }
    if (uniform) return XlSetSolidColor(pdev, bits, kind, kObjectGraphics);
    if (pixels * 3 > 0xFFFFFFFFu) return 0;
    packed = (BYTE*)EngAllocMem(0, (ULONG)(pixels * 3), KM_TAG_MEM);
    if (!packed) return 0;
    for (LONG y = 0; y < height; ++y) memcpy(packed + (size_t)y * width * 3, bits + stride * y, width * 3);
    p.colorMapping = 0;
    p.colorDepth = 2;
    p.padMultiple = 1;
    p.dataLength = (uint32_t)(pixels * 3);
    p.data = packed;
  } else {
    ULONG entries, depth;
    size_t rowBytes;
    switch (rb->iFormat) {
      case BMF_1BPP:
        entries = 2, depth = 0, rowBytes = ((size_t)width + 31) / 32 * 4;
        break;
      case BMF_4BPP:
        entries = 16, depth = 1, rowBytes = ((size_t)width + 7) / 8 * 4;
        break;
      case BMF_8BPP:
        entries = 256, depth = 2, rowBytes = ((size_t)width + 3) / 4 * 4;
        break;
      default:
        return 0;
    }
    const ULONG count = std::min<ULONG>(rb->cPalette, 256);
    const BYTE* table = (const BYTE*)rb + rb->offPalette;
    bool same = true;
    for (ULONG i = 1; i < count && same; ++i) same = memcmp(table + 4 * i, table, 4) == 0;
    BYTE first[3];
    Graph_BrushPaletteEntry(rb, 0, first);
    if (same) return XlSetSolidColor(pdev, first, kind, kObjectGraphics);
    for (ULONG i = 0; i < std::min(count, entries); ++i) Graph_BrushPaletteEntry(rb, i, palette + 3 * i);
    if (rowBytes * (size_t)height > 0xFFFFFFFFu) return 0;
    p.paletteLength = (int32_t)(entries * 3);
    p.palette = palette;
    p.colorMapping = 1;
    p.colorDepth = (int32_t)depth;
    p.padMultiple = 4;
    p.dataLength = (uint32_t)(rowBytes * (size_t)height);
    p.data = bits;
  }
  const ULONG stretch = GetPatternStretchSize(pdev, 1);
  p.sourceWidth = width;
  p.sourceHeight = height;
  p.destWidth = Graph_PatternDestSize(pdev, width, stretch);
  p.destHeight = Graph_PatternDestSize(pdev, height, stretch);
  p.originX = origin ? originPart(origin->x) : 0;
  p.originY = origin ? originPart(origin->y) : 0;
  patternSource(pdev, kind, p);
  if (packed) EngFreeMem(packed);
  return 1;
}

BOOL SetObjectColor(PDEV* pdev, INT role, const POINTL* brushOrigin, BRUSHOBJ* brush, ULONG rop4) {
  const INT pass = role < 0 ? 1 : 0;
  const INT kind = role < 0 ? -role : role;
  const RBRUSH* rb = nullptr;
  ULONG hatch = HS_DDI_MAX;  // solid
  if (brush && brush->iSolidColor == 0xFFFFFFFF) {
    rb = (const RBRUSH*)BRUSHOBJ_pvGetRbrush(brush);
    if (!rb) return FALSE;
    hatch = rb->iHatch;
  }
  const MIX mix = Rop4ToMix(rop4);
  const INT background = ((mix >> 8) & 0xFF) == GRAPH_R2_NOP ? GRAPH_BG_TRANSPARENT : GRAPH_BG_OPAQUE;
  if (xl_setrop(pdev, XlRop3Convert(pdev, kind, (INT)(rop4 & 0xFF)))) return FALSE;
  if (rb && hatch < HS_DDI_MAX) {
    BYTE first[3], second[3];
    Graph_BrushPaletteEntry(rb, 0, first);
    Graph_BrushPaletteEntry(rb, 1, second);
    XlSetHatchPattern(pdev, kind, background, second, first, brushOrigin, hatch);
    return TRUE;
  }
  if (!rb) {
    if (stampTransparent(pdev) && brush) {
      BYTE colour[3];
      Graph_ColourBytes(brush->iSolidColor, colour);
      txModes(pdev, 1);
      XlSetTransparentStampPattern(pdev, kind, colour, pass);
      return TRUE;
    }
    txModes(pdev, 0);
    if (brush) {
      BYTE colour[3];
      Graph_ColourBytes(brush->iSolidColor, colour);
      XlSetSolidColor(pdev, colour, kind, kObjectGraphics);
    }
    return TRUE;
  }
  if (rb->iFormat == BMF_1BPP) {
    BYTE first[3], second[3];
    Graph_BrushPaletteEntry(rb, 0, first);
    Graph_BrushPaletteEntry(rb, 1, second);
    XlSetMaskPattern(pdev, kind, background, first, second, brushOrigin, (LONG)rb->cx, (LONG)rb->cy,
                     (const BYTE*)(rb + 1), 0);
    return TRUE;
  }
  XlSetPattern(pdev, kind, brushOrigin, rb);
  return TRUE;
}

// ---- line attributes ---------------------------------------------------------------

BOOL XlSetLineCap(PDEV* pdev, ULONG cap) {
  const INT xl = cap == ENDCAP_ROUND ? 1 : cap == ENDCAP_SQUARE ? 2 : 0;
  return xl_setlinecap(w(pdev), xl) == 0;
}

BOOL XlSetLineJoin(PDEV* pdev, ULONG join) {
  const INT xl = join == JOIN_BEVEL ? 2 : join == JOIN_MITER ? 0 : 1;
  return xl_setlinejoin(w(pdev), xl) == 0;
}

BOOL XlSetMiterLimit(PDEV* pdev, FLOATL limit) {
  FLOATOBJ f = fo_Float(limit);
  if (FLOATOBJ_LessThanLong(&f, 1)) f = fo_Long(1);
  return xl_setmiterlimit_r32(pdev, f) == 0;
}

BOOL XlSetPenWidth(PDEV* pdev, LONG width) { return xl_setpenwidth(w(pdev), width) == 0; }

BOOL XlSetFillMode(PDEV* pdev, FLONG options) {
  return xl_setfillmode(w(pdev), options == FM_ALTERNATE ? 1 : 0) == 0;
}

BOOL XlSetLineAttrs(PDEV* pdev, LINEATTRS* line) {
  const bool geometric = (line->fl & LA_GEOMETRIC) != 0;
  XlSetLineJoin(pdev, line->iJoin);
  XlSetLineCap(pdev, line->iEndCap);
  XlSetMiterLimit(pdev, line->eMiterLimit);
  XlSetPenWidth(pdev, geometric ? FLOATLONG2LONG(line->elWidth.e) : line->elWidth.l);
  if (!geometric && (line->fl & LA_ALTERNATE)) {
    FLOAT_LONG alternate[2];
    alternate[0].l = alternate[1].l = 1;
    return XlSetLineStyle(pdev, 2, alternate, line->elStyleState, line->fl, 1);
  }
  const LONG scale =
      geometric
          ? 1
          : (LONG)((uint64_t)GetPatternStretchSize(pdev, 2) * DDMS_GetWord(pdev, kSettingXResolution) / 1200);
  return XlSetLineStyle(pdev, line->cstyle, line->pstyle, line->elStyleState, line->fl, scale);
}
