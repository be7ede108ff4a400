// The clip state of the PDEV and the PathData blocks the complex clips are
// compared and sent with (graph.h).
#include <cstring>

#include "graph.h"
#include "services.h"
#include "xl_ops.h"

namespace {

constexpr INT kClipInterior = 0;
constexpr INT kClipEvenOdd = 1;

XlWriter* writerOf(PDEV* pdev) { return Graph_Writer(pdev); }

void freeCache(PDEV* pdev) {
  GraphClipState& c = pdev->clip;
  if (c.cache) HeapFree(pdev->hHeap, 0, c.cache);
  c.cache = nullptr;
  c.cacheSize = 0;
  c.cacheCount = 0;
}

// The block holds `count` records whose points fill the rest of its `size`
// bytes exactly.
bool layoutHolds(const PATHDATA* pd, DWORD size, DWORD count) {
  if (!pd || !count) return false;
  uint64_t points = 0;
  for (DWORD i = 0; i < count; ++i) points += pd[i].count;
  return (uint64_t)count * sizeof(PATHDATA) + points * sizeof(POINTFIX) == size;
}

bool toPage(PDEV* pdev) {
  if (pdev->clip.kind != GRAPH_CLIP_PAGE) {
    if (xl_setcliptopage(writerOf(pdev))) return false;
    pdev->clip.kind = GRAPH_CLIP_PAGE;
  }
  return true;
}

bool inside(const RECTL& inner, const RECTL& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Sends a complex clip: `cached` 1 or 2 sends the cache, 3 the path itself.
BOOL sendClipPath(PDEV* pdev, INT cached, PATHOBJ* path, const PATHDATA* pathData, DWORD count) {
  XlWriter* w = writerOf(pdev);
  if (pdev->clip.kind != GRAPH_CLIP_PAGE && xl_setcliptopage(w)) return 0;
  pdev->clip.kind = GRAPH_CLIP_PAGE;
  BOOL ok;
  if (cached == 3)
    ok = Graph_bCommonPathXL(pdev, pdev->job.printer, pathData ? nullptr : path, pathData, count, nullptr, 0);
  else
    ok = Graph_bCommonPathXL(pdev, pdev->job.printer, nullptr, pdev->clip.cache, pdev->clip.cacheCount,
                             nullptr, 0);
  if (!ok || xl_setclipmode(w, kClipEvenOdd) || xl_setclipreplace(w, kClipInterior)) return 0;
  pdev->clip.kind = GRAPH_CLIP_PATH;
  return 1;
}

}  // namespace

void Graph_vInitClipCgs(PDEV* pdev) {
  if (!pdev) return;
  pdev->clip.kind = GRAPH_CLIP_UNKNOWN;
  pdev->clip.rect = RECTL{0, 0, 0, 0};
  freeCache(pdev);
}

void Graph_vWinRect2DevRectFX(RECTFX* r) {
  if (r->xLeft > r->xRight) std::swap(r->xLeft, r->xRight);
  if (r->yTop > r->yBottom) std::swap(r->yTop, r->yBottom);
  if (r->xLeft == r->xRight) r->xRight += 1;
  if (r->yTop == r->yBottom) r->yBottom += 1;
}

INT Graph_GetPathData(PATHOBJ* path, PATHDATA** pathData, DWORD* size, DWORD* count) {
  if (!pathData || !size || !count) return 4;
  *pathData = nullptr;
  *size = 0;
  *count = 0;
  DWORD s = 0, n = 0;
  if (!_Graph_iGetPathDataSize(path, &s, &n) || n == 0) return 0;
  auto* block = (PATHDATA*)GlobalAlloc(GPTR, s);
  if (!block) return 3;
  if (!_Graph_bEnumPathData(path, block, s, n)) {
    GlobalFree((HGLOBAL)block);
    return 0;
  }
  *pathData = block;
  *size = s;
  *count = n;
  return 4;
}

INT _Graph_bDoCacheClipPathWithPathdata(PDEV* pdev, PATHOBJ* path, PATHDATA* pathData, DWORD size,
                                        DWORD count) {
  GraphClipState& c = pdev->clip;
  if (pathData) {
    if (!layoutHolds(pathData, size, count)) return 0;
    if (c.kind == GRAPH_CLIP_PATH && c.cache && c.cacheSize == size && c.cacheCount == count &&
        _Graph_iPathDataCmp(c.cache, pathData, count) == 0)
      return 1;
    freeCache(pdev);
    auto* block = (PATHDATA*)HeapAlloc(pdev->hHeap, 0, size);
    if (!block) return 3;
    _Graph_vPathDataCpy(block, pathData, size, count);
    c.cache = block;
    c.cacheSize = size;
    c.cacheCount = count;
    return 2;
  }
  DWORD s = 0, n = 0;
  if (!_Graph_iGetPathDataSize(path, &s, &n) || n == 0) return 0;
  if (c.kind == GRAPH_CLIP_PATH && c.cache && c.cacheSize == s && c.cacheCount == n) {
    auto* temp = (PATHDATA*)HeapAlloc(pdev->hHeap, 0, s);
    if (!temp) {
      freeCache(pdev);
      return 3;
    }
    if (!_Graph_bEnumPathData(path, temp, s, n)) {
      HeapFree(pdev->hHeap, 0, temp);
      return 0;
    }
    const bool same = _Graph_iPathDataCmp(c.cache, temp, n) == 0;
    if (!same) _Graph_vPathDataCpy(c.cache, temp, s, n);
    HeapFree(pdev->hHeap, 0, temp);
    return same ? 1 : 2;
  }
  freeCache(pdev);
  auto* block = (PATHDATA*)HeapAlloc(pdev->hHeap, 0, s);
  if (!block) return 3;
  if (!_Graph_bEnumPathData(path, block, s, n)) {
    HeapFree(pdev->hHeap, 0, block);
    return 0;
  }
  c.cache = block;
  c.cacheSize = s;
  c.cacheCount = n;
  return 2;
}

INT _Graph_DoCacheClipPath(PDEV* pdev, PATHOBJ* path) {
  return _Graph_bDoCacheClipPathWithPathdata(pdev, path, nullptr, 0, 0);
}

BOOL Graph_bDoClipObjWithPath(PDEV* pdev, CLIPOBJ* clip, PATHOBJ* path, const RECTL* box, PATHDATA* pathData,
                              DWORD size, DWORD count) {
  if (!pdev || !writerOf(pdev)) return 0;
  XlWriter* w = writerOf(pdev);
  GraphClipState& c = pdev->clip;
  if (c.kind == GRAPH_CLIP_UNKNOWN) {
    if (xl_setcliptopage(w)) return 0;
    c.kind = GRAPH_CLIP_PAGE;
  }
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return toPage(pdev);

  if (clip->iDComplexity == DC_RECT) {
    RECTL r = clip->rclBounds;
    Graph_vWinRect2DevRectLONG(&r);
    // A drawing wholly inside the rectangle needs no clip.
    if (box && inside(*box, r)) return toPage(pdev);
    if (c.kind == GRAPH_CLIP_RECT && memcmp(&c.rect, &r, sizeof r) == 0) return 1;
    // A clip rectangle narrows the clip in force: start from the page unless
    // the new one lies within the old one.
    if ((c.kind != GRAPH_CLIP_RECT || !inside(r, c.rect)) && xl_setcliptopage(w)) return 0;
    if (xl_setcliprectangle(w, kClipInterior, r.left, r.top, r.right, r.bottom)) return 0;
    c.rect = r;
    c.kind = GRAPH_CLIP_RECT;
    return 1;
  }

  if (clip->iDComplexity != DC_COMPLEX) return 0;
  PATHOBJ* own = nullptr;
  INT cached;
  if (pathData) {
    cached = _Graph_bDoCacheClipPathWithPathdata(pdev, nullptr, pathData, size, count);
  } else {
    if (!path) path = own = CLIPOBJ_ppoGetPath(clip);
    cached = path ? _Graph_DoCacheClipPath(pdev, path) : 0;
  }
  BOOL ok;
  if (cached == 0)
    ok = 0;
  else if (cached == 1 && c.kind == GRAPH_CLIP_PATH)
    ok = 1;
  else
    ok = sendClipPath(pdev, cached, path, pathData, count);
  if (own) EngDeletePath(own);
  return ok;
}

BOOL Graph_bDoClipObj(PDEV* pdev, CLIPOBJ* clip, const RECTL* box) {
  return Graph_bDoClipObjWithPath(pdev, clip, nullptr, box, nullptr, 0, 0);
}

BOOL _Graph_bIsSelfClip(PATHOBJ* path, CLIPOBJ* clip, const RECTL* box) {
  if (!clip || clip->iDComplexity != DC_RECT || !box) return 0;
  RECTL r = clip->rclBounds;
  Graph_vWinRect2DevRectLONG(&r);
  if (inside(*box, r)) return 0;
  if (!path) return 1;
  PATHDATA pd{};
  PATHOBJ_vEnumStart(path);
  const BOOL more = PATHOBJ_bEnum(path, &pd);
  return !more && _Graph_bIsOneRect(pd.flags, pd.count, pd.pptfx);
}

BOOL _Graph_bClip(PDEV* pdev, PATHOBJ* path, CLIPOBJ* clip, INT op) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  const RECTL box{b.xLeft >> 4, b.yTop >> 4, (b.xRight + 16) >> 4, (b.yBottom + 16) >> 4};
  if (jobCtrl_isPhysicalStampMode(&pdev->job)) return 1;
  // A rectangle is cut to its rectangle clip where it is drawn.
  if (op == GRAPH_OP_FILL && _Graph_bIsSelfClip(path, clip, &box)) clip = nullptr;
  return Graph_bDoClipObj(pdev, clip, &box);
}
