// Page layout geometry: the page matrix of a logical page, N-up cells and
// placement, poster tiles, booklet imposition, the paper direction code and
// the image rotation decision.
#include "job/page_layout.h"

#include <algorithm>
#include <cmath>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "job/job_settings.h"
#include "job/pagemat.h"

namespace {

constexpr SHORT kTrayManual = 4;
constexpr SHORT kPaperFollowsInput = 267;

bool landscapeDoc(const PageInfoStruct& r) { return r.docLandscape != 0; }
bool turnedSheet(const PageInfoStruct& r) { return r.outputTurned != 0; }
INT rotationCode(const PageInfoStruct& r) { return turnedSheet(r) ? 3 : 0; }

// The grid of the record; an empty one counts as one cell.
WORD columnsOf(const PageInfoStruct& r) { return r.gridColumns ? r.gridColumns : 1; }
WORD rowsOf(const PageInfoStruct& r) { return r.gridRows ? r.gridRows : 1; }

void scale(ynlxform& m, FLOAT z) {
  m.m11 *= z;
  m.m12 *= z;
  m.m21 *= z;
  m.m22 *= z;
  m.dx *= z;
  m.dy *= z;
}

}  // namespace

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

INT Set180Matrix(ynlxform* m, const PageInfoStruct* info) {
  if (!m || !info) return -1;
  *m = ynlxform{-1, 0, 0, -1, info->docLeft + info->docRight, info->docTop + info->docBottom};
  return 0;
}

INT SetAppMarginMatrix(ynlxform* m, const PageInfoStruct* info) {
  if (!m || !info) return -1;
  const PageInfoStruct& r = *info;
  if (landscapeDoc(r)) {
    *m = ynlxform{1, 0, 0, 1, r.appMarginBottom - r.docLeft, -(r.appMarginLeft - r.docHeight + r.docBottom)};
  } else {
    *m = ynlxform{1, 0, 0, 1, r.appMarginLeft - r.docLeft, -(r.appMarginTop - r.docHeight + r.docBottom)};
  }
  return 0;
}

INT isRotate180Original(DWORD rule, INT landscape) {
  const DWORD r = rule & 0xFF;
  return (r == 3 || (r == 1 && landscape) || (r == 2 && !landscape)) ? 1 : 0;
}

// ---- Zoom, binding margin, print position -----------------------------------------------

FLOAT GetZoom(const PageInfoStruct* info) {
  if (!info || !info->zoomOn) return 1.0f;
  return (FLOAT)info->zoom / 100.0f;
}

INT SetMarginOnOutputPaper(PageInfoStruct* info, INT side) {
  if (!info) return -1;
  PageInfoStruct& r = *info;
  if (r.bindingEdge < 1 || r.bindingEdge > 4) return 0;
  // The sheet side the edge names: 0 left, 1 bottom, 2 top, 3 right.
  static constexpr INT kUnturned[5] = {-1, 0, 3, 1, 2};
  static constexpr INT kTurned[5] = {-1, 1, 2, 3, 0};
  INT s = turnedSheet(r) ? kTurned[r.bindingEdge] : kUnturned[r.bindingEdge];
  FLOAT m = r.bindingMarginFront;
  if (side == 2 && r.duplexBinding != 0) {
    m = r.bindingMarginBack;
    const bool sideways = r.bindingEdge <= 2;
    if ((sideways && r.duplexBinding == 2) || (!sideways && r.duplexBinding == 1)) s = 3 - s;
  }
  const bool narrow = r.bindingNarrows != 0;
  // In the layout's frame y grows upward, so the area's upper edge is B'
  // and moving down lowers both B' and T'.
  switch (s) {
    case 0:  // left: the area moves right
      if (m > r.outLeft) {
        const FLOAT d = m - r.outLeft;
        r.outLeft += d;
        if (!narrow) r.outRight += d;
      }
      break;
    case 3:  // right: the area moves left
      if (m > r.outWidth - r.outRight) {
        const FLOAT d = m - (r.outWidth - r.outRight);
        r.outRight -= d;
        if (!narrow) r.outLeft -= d;
      }
      break;
    case 2:  // top: the area moves down
      if (m > r.outTop) {
        const FLOAT d = m - r.outTop;
        r.outBottom -= d;
        if (!narrow) r.outTop -= d;
      }
      break;
    case 1:  // bottom: the area moves up
      if (m > r.outHeight - r.outBottom) {
        const FLOAT d = m - (r.outHeight - r.outBottom);
        r.outTop += d;
        if (!narrow) r.outBottom += d;
      }
      break;
    default:
      break;
  }
  return 0;
}

INT SetAdjustPrintPosOnOutputPaper(PageInfoStruct* info) {
  if (!info) return -1;
  PageInfoStruct& r = *info;
  if (r.positionAdjust == 0) return 0;
  const FLOAT a = r.adjustX, b = r.adjustY;
  const bool nonSquare = r.pagesPerSheet == 2 || r.pagesPerSheet == 8 || r.pagesPerSheet == 32;
  const bool portrait = (r.orientation == 0) != nonSquare;
  if (portrait) {
    r.outLeft += a;
    r.outRight += a;
    r.outBottom += b;
    r.outTop += b;
  } else {
    r.outLeft -= b;
    r.outRight -= b;
    r.outBottom += a;
    r.outTop += a;
  }
  return 0;
}

INT GetPrintOriginBack(INT binding, INT rotation, INT p) {
  if (p == 4 || p < 0 || p > 4) return p;
  const bool crossed = (binding == 1 && rotation == 0) || (binding == 2 && rotation == 3);
  const bool sideways = (binding == 1 && rotation == 3) || (binding == 2 && rotation == 0);
  if (crossed) return 3 - p;   // 0 <-> 3, 1 <-> 2
  if (sideways) return p ^ 1;  // 0 <-> 1, 2 <-> 3
  return p;
}

INT GetDirectionToMove(INT p, INT rotation, INT* fx, INT* fy) {
  if (!fx || !fy) return -1;
  static constexpr INT kRot0[5][2] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {1, -1}};
  static constexpr INT kRot3[5][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}};
  if (p < 0 || p > 4) p = 0;
  const auto& t = rotation == 3 ? kRot3 : kRot0;
  *fx = t[p][0];
  *fy = t[p][1];
  return 0;
}

// ---- N-up ------------------------------------------------------------------------------------

INT SetXupStyle(XupStyle* style, const PageInfoStruct* info) {
  if (!style || !info) return -1;
  style->pagesPerSheet = info->pagesPerSheet;
  style->order = info->nupOrder;
  style->orientation = info->orientation;
  style->columns = columnsOf(*info);
  style->rows = rowsOf(*info);
  style->outputTurned = info->outputTurned;
  style->layout = 4;
  return GetXupLayout(style);
}

INT GetXupLayout(XupStyle* s) {
  if (!s) return -1;
  const bool turned = s->outputTurned != 0;
  const LONG order = s->order;
  switch (s->pagesPerSheet) {
    case 1:
      s->layout = 4;
      break;
    case 2: {
      const bool reversed = order == 1 || order == 3 || order == 4;
      s->layout = (reversed != turned) ? 5 : 1;
      break;
    }
    case 4:
    case 8:
    case 16:
    case 32: {
      // Orders 3-6 have codes of their own; the others read like order 3.
      static constexpr INT kUnturned[4] = {4, 5, 6, 7};
      static constexpr INT kTurned[4] = {1, 0, 5, 4};
      const INT k = (order >= 3 && order <= 6) ? (INT)(order - 3) : 0;
      s->layout = turned ? kTurned[k] : kUnturned[k];
      break;
    }
    default:
      s->layout = 4;
      break;
  }
  return 0;
}

INT GetXupCell(const XupStyle* s, INT index, INT* column, INT* row) {
  if (!s || !column || !row) return -1;
  const INT cols = s->columns ? s->columns : 1, rows = s->rows ? s->rows : 1;
  INT i = index % (cols * rows);
  if (i < 0) i += cols * rows;
  INT c = 0, r = 0;
  switch (s->layout) {
    case 0:
      c = i % cols, r = i / cols;
      break;
    case 1:
      c = i / rows, r = i % rows;
      break;
    case 2:
      c = cols - 1 - i % cols, r = i / cols;
      break;
    case 3:
      c = cols - 1 - i / rows, r = i % rows;
      break;
    case 4:
      c = i % cols, r = rows - 1 - i / cols;
      break;
    case 5:
      c = i / rows, r = rows - 1 - i % rows;
      break;
    case 6:
      c = cols - 1 - i % cols, r = rows - 1 - i / cols;
      break;
    case 7:
      c = cols - 1 - i / rows, r = rows - 1 - i % rows;
      break;
    default:
      return -1;
  }
  *column = c;
  *row = r;
  return 0;
}

INT GetXupLogPageArea(const XupStyle* s, const PageInfoStruct* info, INT index, FLOAT* cell) {
  if (!s || !info || !cell) return -1;
  INT col = 0, row = 0;
  if (GetXupCell(s, index, &col, &row) != 0) return -1;
  const PageInfoStruct& r = *info;
  const FLOAT w = (r.outRight - r.outLeft) / (FLOAT)(s->columns ? s->columns : 1);
  const FLOAT h = (r.outBottom - r.outTop) / (FLOAT)(s->rows ? s->rows : 1);
  cell[0] = r.outLeft + (FLOAT)col * w;
  cell[1] = r.outTop + (FLOAT)row * h;
  cell[2] = cell[0] + w;
  cell[3] = cell[1] + h;
  return 0;
}

INT GetXupAngle(const PageInfoStruct* info) { return info && turnedSheet(*info) ? 90 : 0; }

FLOAT GetXupRatio(const PageInfoStruct* info, const FLOAT* cell) {
  if (!info || !cell || info->zoomOn) return 1.0f;
  const PageInfoStruct& r = *info;
  const FLOAT areaW = r.docRight - r.docLeft, areaH = r.docBottom - r.docTop;
  // A landscape document lies across its cell.
  const FLOAT docH = landscapeDoc(r) ? areaW : areaH;
  const FLOAT docW = landscapeDoc(r) ? areaH : areaW;
  FLOAT cellW = cell[2] - cell[0], cellH = cell[3] - cell[1];
  if ((r.orientation != 0) != turnedSheet(r)) std::swap(cellW, cellH);
  if (docH == 0.0f || docW == 0.0f) return 1.0f;
  return std::min(cellH / docH, std::fabs(cellW) / std::fabs(docW));
}

INT SetXupMatrixC(ynlxform* m, const PageInfoStruct* info, const FLOAT* cell, FLOAT ratio) {
  if (!m || !info || !cell) return -1;
  if (turnedSheet(*info)) {
    *m = ynlxform{0, ratio, -ratio, 0, cell[0], cell[1]};
  } else {
    *m = ynlxform{ratio, 0, 0, ratio, cell[0], cell[3]};
  }
  return 0;
}

INT SetXupMatrix(ynlxform* m, const PageInfoStruct* info, INT index, FLOAT zoom, FLOAT* ratio) {
  if (!m || !info) return -1;
  const PageInfoStruct& r = *info;
  ynlxform x;
  if (r.orientation == 0 && landscapeDoc(r)) {
    MatrixRotate90(&x, r.docBottom, -r.docRight);
  } else if (r.orientation == 1 && !landscapeDoc(r)) {
    MatrixRotate270(&x, -r.docTop, r.docLeft);
  } else {
    MatrixRotate0(&x, -r.docLeft, -r.docBottom);
  }
  scale(x, zoom);
  XupStyle style{};
  FLOAT cell[4];
  if (SetXupStyle(&style, info) != 0 || GetXupLogPageArea(&style, info, index, cell) != 0) return -1;
  const FLOAT rr = GetXupRatio(info, cell);
  ynlxform c;
  if (SetXupMatrixC(&c, info, cell, rr) != 0 || comm_Matrix_Product(&x, &c) != 0) return -1;
  if (ratio) *ratio = rr;
  *m = x;
  return 0;
}

INT SetOriginMatrix(ynlxform* m, const PageInfoStruct* info, INT side, FLOAT zoom, FLOAT ratio,
                    const ynlxform* placed) {
  if (!m || !info) return -1;
  const PageInfoStruct& r = *info;
  const INT rotation = rotationCode(r);
  INT p = r.placement;
  if (side == 2 && r.duplexBinding != 0) p = GetPrintOriginBack(r.duplexBinding, rotation, p);
  INT fx = 0, fy = 0;
  GetDirectionToMove(p, rotation, &fx, &fy);
  SetUnitMatrix(m);
  if (fx == 0 && fy == 0) return 0;
  FLOAT sx, sy;
  if (r.outputTurnedBooklet && placed) {
    // A booklet half: the free space is the half's output area less the
    // page's imageable area where the page matrix put it. (The whole
    // paper's width would push a page across the fold.)
    const FLOAT xs[2] = {r.docLeft, r.docRight}, ys[2] = {r.docTop, r.docBottom};
    FLOAT lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (FLOAT x : xs) {
      for (FLOAT y : ys) {
        const FLOAT px = x * placed->m11 + y * placed->m21 + placed->dx;
        const FLOAT py = x * placed->m12 + y * placed->m22 + placed->dy;
        lo[0] = std::min(lo[0], px), hi[0] = std::max(hi[0], px);
        lo[1] = std::min(lo[1], py), hi[1] = std::max(hi[1], py);
      }
    }
    sx = (r.outRight - r.outLeft) - (hi[0] - lo[0]);
    sy = (r.outBottom - r.outTop) - (hi[1] - lo[1]);
  } else {
    // The page's paper against its share of the output paper, both as they
    // lie on the sheet.
    const FLOAT h = landscapeDoc(r) ? r.docWidth : r.docHeight;
    const FLOAT w = landscapeDoc(r) ? r.docHeight : r.docWidth;
    const bool nonSquare = r.nonSquareGrid != 0;
    sx = r.outWidth / (FLOAT)columnsOf(r) - (nonSquare ? h : w) * zoom * ratio;
    sy = r.outHeight / (FLOAT)rowsOf(r) - (nonSquare ? w : h) * zoom * ratio;
  }
  m->dx = (FLOAT)fx * (p == 4 ? sx / 2.0f : sx);
  m->dy = (FLOAT)fy * (p == 4 ? sy / 2.0f : sy);
  return 0;
}

// ---- The layout of a logical page ----------------------------------------------------------

INT comm_Page_Layout(ynlxform* matrix, const PageInfoStruct* info, INT page, INT side, FLOAT* area) {
  if (!matrix || !info) return -1;
  PageInfoStruct r = *info;
  const INT index = page > 0 ? page - 1 : 0;
  ynlxform p, q;
  SetUnitMatrix(&p);
  // 1. The drawing area's corner onto the imageable area's.
  SetAppMarginMatrix(&q, &r);
  comm_Matrix_Product(&p, &q);
  // 2. Binding margin and print position adjustment move the output area.
  SetMarginOnOutputPaper(&r, side);
  SetAdjustPrintPosOnOutputPaper(&r);
  // 3. Half a turn about the imageable area's centre.
  if (isRotate180Original(r.rotate180, landscapeDoc(r))) {
    Set180Matrix(&q, &r);
    comm_Matrix_Product(&p, &q);
  }
  // 4.-5. Zoom and N-up.
  const FLOAT z = GetZoom(&r);
  FLOAT ratio = 1.0f;
  if (SetXupMatrix(&q, &r, index, z, &ratio) != 0) return -1;
  comm_Matrix_Product(&p, &q);
  // 6. Placement in the cell.
  if (SetOriginMatrix(&q, &r, side, z, ratio, &p) != 0) return -1;
  comm_Matrix_Product(&p, &q);
  if (area) {
    XupStyle style{};
    FLOAT cell[4];
    if (SetXupStyle(&style, &r) != 0 || GetXupLogPageArea(&style, &r, index, cell) != 0) return -1;
    // Left, top, right, bottom with y downward from the sheet's top.
    area[0] = cell[0];
    area[1] = r.outHeight - cell[3];
    area[2] = cell[2];
    area[3] = r.outHeight - cell[1];
  }
  *matrix = p;
  return 0;
}

// ---- Poster ----------------------------------------------------------------------------------

INT pstrJob_getLayoutParam(const LayoutInfo* layoutInfo, PosterLayoutParam* param) {
  if (!layoutInfo || !param) return -1;
  *param = PosterLayoutParam{};
  param->columns = (SHORT)layoutInfo->posterColumns;
  param->rows = (SHORT)layoutInfo->posterRows;
  LayoutInfo big = *layoutInfo;
  PaperInfo& out = big.outputPaper;
  out.imageableWidth = (SHORT)(out.imageableWidth * param->columns);
  out.imageableLength = (SHORT)(out.imageableLength * param->rows);
  out.width = (SHORT)(out.imageableWidth + 2 * out.offsetLeft);
  out.length = (SHORT)(out.imageableLength + 2 * out.offsetTop);
  INT rc = pagemat_setPageMatrix_byLayoutInfo(&param->pageXform, &big, 0, 0);
  param->tileWidth = f_dmm2dev(layoutInfo, layoutInfo->outputPaper.imageableWidth, PAGEMAT_AXIS_X);
  param->tileHeight = f_dmm2dev(layoutInfo, layoutInfo->outputPaper.imageableLength, PAGEMAT_AXIS_Y);
  rc |= _pstrJob_getDirection(param);
  return rc ? -1 : 0;
}

INT _pstrJob_getDirection(PosterLayoutParam* param) {
  if (!param) return -1;
  PosterLayoutParam& p = *param;
  const ynlxform& m = p.pageXform;
  if ((m.m11 == 0.0f) == (m.m12 == 0.0f) || (m.m21 == 0.0f) == (m.m22 == 0.0f)) return -1;
  p.notTurned = 1;
  p.columnStep = 1;
  p.rowStep = 1;
  if (m.m12 != 0.0f && m.m21 != 0.0f && ((m.m12 > 0) != (m.m21 > 0))) {
    p.rowStep = -1;
    p.notTurned = 0;
  }
  p.firstColumn = 0;
  p.lastColumn = (SHORT)(p.columns - 1);
  if (p.rowStep == -1) {
    p.firstRow = (SHORT)(p.rows - 1);
    p.lastRow = 0;
  } else {
    p.firstRow = 0;
    p.lastRow = (SHORT)(p.rows - 1);
  }
  return (p.firstRow >= 0 && p.lastColumn >= 0 && (p.rowStep == 1 || p.rowStep == -1)) ? 0 : -1;
}

INT pstrJob_getPageXform(ynlxform* matrix, const PosterLayoutParam* param, INT tile) {
  if (!matrix || !param) return -1;
  const PosterLayoutParam& p = *param;
  const INT cols = p.columns, rows = p.rows;
  if (cols <= 0 || rows <= 0 || tile < 0 || tile >= cols * rows) return -1;
  const INT cp = p.notTurned ? tile % cols : tile / rows;
  const INT rp = p.notTurned ? tile / cols : tile % rows;
  const INT g = p.firstColumn + p.columnStep * cp;
  const INT h = p.firstRow + p.rowStep * rp;
  if (g < 0 || h < 0) return -1;
  // Walk from the first tile in the step order, wrapping at the last column
  // (row by row) or the last row (column by column).
  INT c = p.firstColumn, r = p.firstRow;
  for (INT i = 0; i < tile; ++i) {
    if (p.notTurned) {
      if (c == p.lastColumn) {
        c = p.firstColumn;
        r += p.rowStep;
      } else {
        c += p.columnStep;
      }
    } else {
      if (r == p.lastRow) {
        r = p.firstRow;
        c += p.columnStep;
      } else {
        r += p.rowStep;
      }
    }
  }
  if (c != g || r != h) return -1;
  *matrix = p.pageXform;
  matrix->dx -= p.tileWidth * (FLOAT)g;
  matrix->dy -= p.tileHeight * (FLOAT)h;
  return 0;
}

// ---- Booklet arithmetic ------------------------------------------------------------------------

INT booklet_getNumOfPaperSurfaces(WORD first, WORD last, BOOL oneSidedCover) {
  if (last < first) return 0;
  if (oneSidedCover && first == 0) return ((last + 6) / 4) * 2 - 1;
  return ((last - first + 4) / 4) * 2;
}

INT booklet_checkSession(WORD first, WORD last, WORD sheets, BOOL oneSidedCover) {
  if (sheets == 0) return 2;
  const LONG limit = 4 * (LONG)sheets - (oneSidedCover && first == 0 ? 2 : 0);
  return (LONG)last + 1 - (LONG)first >= limit ? 1 : 2;
}

INT booklet_getBookletPartitionList(WORD pages, BOOL reverse, WORD sheets, BookletSection* list,
                                    INT listCount) {
  if (sheets == 0 || pages == 0) return -1;
  const DWORD f = (pages + 3u) / 4, k = (sheets + f - 1) / sheets;
  if (!list) return (INT)k;
  if (listCount < (INT)k) return -1;
  // Sections from page 0 on; in reverse order the list is filled from its
  // end, so that it runs from the last section to the first.
  DWORD next = 0;
  for (DWORD i = 0; i < k; ++i) {
    const DWORD n = (f / k) * 4 + (i < f % k ? 4 : 0);
    const DWORD last = std::min<DWORD>(next + n - 1, pages - 1u);
    list[reverse ? k - 1 - i : i] = BookletSection{(WORD)next, (WORD)last};
    next += n;
  }
  return (INT)k;
}

INT booklet_getLogicalPage(WORD first, WORD last, WORD side, DWORD binding, INT position, BOOL mirrored,
                           BOOL cover) {
  if (last < first) return -1;
  const LONG n = booklet_getNumOfPaperSurfaces(first, last, cover);
  const LONG s = side;
  if (s >= n) return -1;
  LONG page;
  if (mirrored) {
    const bool left = ((first == 0 && cover && s != 0) != (s % 2 == 1)) != (binding == 1);
    page = left == (position == 1) ? first + s : first + 2 * n - s - 1;
  } else {
    const LONG t = first == 0 && cover && n == s + 1 ? s + 1 : s;
    page = ((t % 2 == 1) != (binding == 1)) != (position == 1) ? first + n - s - 1 : first + n + s;
  }
  return page > last ? BOOKLET_BLANK_PAGE : (INT)page;
}

// ---- Booklet page matrix -------------------------------------------------------------------------

INT _set_bookletParams(BookletParams* params, const LayoutInfo* layoutInfo, INT position, INT bindingSide2,
                       INT pageNumber) {
  if (!params || !layoutInfo) return -1;
  const LayoutInfo& li = *layoutInfo;
  const PaperInfo& in = li.inputPaper;
  const PaperInfo& out = li.outputPaper;
  constexpr INT X = PAGEMAT_AXIS_X, Y = PAGEMAT_AXIS_Y;
  BookletParams b{};
  INT rc = 0;
  rc |= FLOATOBJ_set_dmm2device(&li, &b.paperWidth, in.width, X);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.paperHeight, in.length, Y);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.imageableLeft, in.offsetLeft, X);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.imageableTop, in.offsetTop, Y);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.imageableWidth, in.imageableWidth, X);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.imageableHeight, in.imageableLength, Y);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.marginLeft, in.marginLeft, X);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.marginRight, in.marginRight, X);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.marginTop, in.marginTop, Y);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.marginBottom, in.marginBottom, Y);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.outWidth, out.width, X);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.outHeight, out.length, Y);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.outImageableLeft, (LONG)out.offsetLeft - out.reserved14, X);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.outImageableTop, (LONG)out.offsetTop - out.reserved16, Y);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.outImageableWidth, out.imageableWidth, X);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.outImageableHeight, out.imageableLength, Y);
  b.resolutionX = li.resolutionX;
  b.resolutionY = li.resolutionY;
  if (li.bookletAdjust) rc |= FLOATOBJ_set_dmm2device(&li, &b.adjustAmount, li.bookletAdjustAmount, Y);
  b.position = position;
  b.bindingSide2 = bindingSide2;
  b.rotate180 = (BYTE)li.rotate180;
  b.adjustMode = li.bookletAdjustMode ? 1 : 0;
  b.landscape = li.documentOrientation ? 1 : 0;
  b.positionAdjust = (INT)li.positionAdjust;
  rc |= FLOATOBJ_set_dmm2device(&li, &b.adjustX, li.adjustX, X);
  rc |= FLOATOBJ_set_dmm2device(&li, &b.adjustY, li.adjustY, Y);
  // Odd pages face the even ones across the fold: their placement mirrored.
  INT p = li.placement <= 4 ? (INT)li.placement : 4;
  if (pageNumber % 2 == 1 && p != 4) p = b.landscape ? 3 - p : (p ^ 1);
  b.placement = p;
  if (rc) return -1;
  *params = b;
  return 0;
}

INT booklet_setPageInfo(PageInfoStruct* info, const BookletParams* params) {
  if (!info || !params) return -1;
  const BookletParams& b = *params;
  PageInfoStruct r{};
  const FLOAT left = b.imageableLeft, top = b.imageableTop;
  const FLOAT right = b.imageableLeft + b.imageableWidth, bottom = b.imageableTop + b.imageableHeight;
  if (b.landscape) {
    r.docWidth = b.paperHeight;
    r.docHeight = b.paperWidth;
    r.docLeft = top;
    r.docBottom = right;
    r.docRight = bottom;
    r.docTop = left;
  } else {
    r.docWidth = b.paperWidth;
    r.docHeight = b.paperHeight;
    r.docLeft = left;
    r.docBottom = bottom;
    r.docRight = right;
    r.docTop = top;
  }
  // The fed sheet turned to landscape: its long side across.
  r.outWidth = b.outHeight;
  r.outHeight = b.outWidth;
  r.outLeft = b.outImageableTop;
  r.outTop = b.outImageableLeft;
  r.outRight = b.outImageableTop + b.outImageableHeight;
  r.outBottom = b.outImageableLeft + b.outImageableWidth;
  const FLOAT middle = (r.outLeft + r.outRight) / 2.0f;
  const bool turned = b.landscape != 0;
  if (b.position == 1) {
    r.outLeft = middle;
    r.bindingEdge = turned ? 4 : 1;  // the fold is on the half's left
  } else {
    r.outRight = middle;
    r.bindingEdge = turned ? 3 : 2;  // on its right
  }
  // Both margins reach from the sheet's edge to the fold, plus the
  // adjustment that keeps the pages off the fold.
  r.bindingMarginFront = r.bindingMarginBack = b.outHeight / 2.0f + b.adjustAmount;
  r.bindingNarrows = b.adjustMode;
  r.rotate180 = b.rotate180;
  r.zoomOn = 0;
  r.zoom = 100;
  r.docLandscape = b.landscape;
  r.outputTurnedBooklet = 1;
  r.orientation = b.landscape;
  r.outputTurned = b.landscape;
  r.duplexBinding = 0;
  r.nupOrder = 0;
  r.pagesPerSheet = 1;
  r.gridColumns = r.gridRows = 1;
  r.placement = b.placement;
  r.appMarginLeft = b.marginLeft;
  r.appMarginRight = b.marginRight;
  r.appMarginTop = b.marginTop;
  r.appMarginBottom = b.marginBottom;
  r.positionAdjust = b.positionAdjust;
  r.adjustX = b.adjustX;
  r.adjustY = b.adjustY;
  *info = r;
  return 0;
}

INT _rotatePaper180(ynlxform* out, const ynlxform* m, const BookletParams* params) {
  if (!out || !m || !params) return -1;
  const ynlxform half{-1, 0, 0, -1, params->outHeight, params->outWidth};
  return _ynlxform_concatMatrix(out, m, &half);
}

INT _rotateLandToPort(ynlxform* out, const ynlxform* m, const BookletParams* params) {
  if (!out || !m || !params) return -1;
  const ynlxform turn{0, 1, -1, 0, params->outWidth, 0};
  return _ynlxform_concatMatrix(out, m, &turn);
}

INT booklet_getLayoutMatrics(ynlxform* matrix, const BookletParams* params) {
  if (!matrix || !params) return -1;
  PageInfoStruct info{};
  if (booklet_setPageInfo(&info, params) != 0) return -1;
  ynlxform m;
  INT rc = comm_Page_Layout(&m, &info, 1, 1, nullptr);
  if (params->bindingSide2) rc |= _rotatePaper180(&m, &m, params);
  rc |= _rotateLandToPort(&m, &m, params);
  if (rc) return -1;
  const FLOAT height = info.docHeight, shiftX = info.docLeft, shiftY = info.docTop;
  const FLOAT outHeight = params->outHeight;
  return layout_culcDeviceMatrix(&m, matrix, nullptr, nullptr, &height, &shiftX, &shiftY, &outHeight);
}

// ---- Paper direction ---------------------------------------------------------------------------------

INT _get_PaperDirection(const JobInfo* ji, const LayoutInfo* li, DWORD* code, BOOL atJobStart) {
  if (!ji || !li || !code) return -1;
  const bool landscape = li->documentOrientation != 0;
  if (ji->booklet) {
    if (!atJobStart) return 0;
    if (li->bookletBinding == 2)
      *code = landscape ? 1 : 4;
    else
      *code = landscape ? 2 : 3;
  } else if (li->pagesPerSheet > 1) {
    if (!atJobStart) return 0;
    *code = li->outputTurned ? 3 : 1;
  } else {
    *code = landscape ? 3 : 1;
  }
  return 0;
}

DWORD _get_PaperDirection(JobState* job) {
  if (!job) return 0;
  DWORD code = job->pageCtrl.paperDirection;
  const BOOL atJobStart = (job->pageCtrl.state & PAGECTRL_PHYSICAL_OPEN) ? FALSE : TRUE;
  _get_PaperDirection(&job->jobInfo, &job->layoutInfo, &code, atJobStart);
  return code;
}

// ---- Image rotation -------------------------------------------------------------------------------------

INT _Judge_WithFinishing(SHORT staple, SHORT punch, SHORT paperId) {
  for (SHORT pos : {staple, punch}) {
    switch (pos) {
      case 257:
      case 514:
        return 1;
      case 771:
      case 1028:
        return 2;
      case 1542:
        switch (paperId) {
          case 1:
          case 9:
          case 13:
          case 258:
          case 283:
            return 2;
          case 3:
          case 8:
          case 12:
          case 257:
          case 282:
            return 1;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  return 0;
}

INT _ddd_getFeedableOrientation(CdddHandle* ddd, SHORT tray, SHORT paperId) {
  if (!ddd || !ddd->pPrimary) return 0;
  WORD kind = 0;
  void* record = nullptr;
  const WORD value = (WORD)tray;
  if (ddma_GetDataX(FALSE, ddd->pPrimary, ddd->pCompanion, DDMID_PSEUDO_INTRAY, &value, &kind, &record) !=
          0 ||
      !record) {
    return 0;
  }
  INT feed = 0;
  for (WORD i = 1;; ++i) {
    DddID* entry = nullptr;
    if (ddd_GetAcceptablePaperID(record, i, &entry) != 0 || !entry) break;
    if (entry->wID != (WORD)paperId) continue;
    WORD f = 0;
    if (ddd_GetAcceptableFeedID(record, i, &f) == 0) feed = f;
    break;
  }
  ddd_Free(&record, kind);
  return feed;
}

INT _Judge_PaperFeedOrient(CdddHandle* ddd, SHORT tray, SHORT paperId, BYTE feedSetting) {
  switch (_ddd_getFeedableOrientation(ddd, tray, paperId)) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      if (tray == kTrayManual) return feedSetting == 1 ? 2 : 1;
      return 2;
    default:
      return 0;
  }
}

INT _Judge_WithLayout(WORD pagesPerSheet, DWORD landscape) {
  if (pagesPerSheet == 2 || pagesPerSheet == 8) return landscape ? 1 : 2;
  return landscape ? 2 : 1;
}

DWORD JudgeImageRotation(CdddHandle* ddd, const ImageRotationInput* in) {
  if (!in) return 0;
  INT direction = _Judge_WithFinishing(in->staple, in->punch, in->paperId);
  if (direction == 0) direction = _Judge_PaperFeedOrient(ddd, in->tray, in->paperId, in->feedSetting);
  if (direction == 0) return 0;
  return direction != _Judge_WithLayout(in->pagesPerSheet, in->landscape) ? 1 : 0;
}

DWORD _get_ImageRotation_Flag(JobState* job) {
  if (!job || job->jobInfo.imageRotationOff) return 0;
  const JobInfo& ji = job->jobInfo;
  const LayoutInfo& li = job->layoutInfo;
  ImageRotationInput in{};
  in.landscape = li.documentOrientation;
  in.paperId = li.outputPaper.paperId == kPaperFollowsInput ? li.inputPaper.paperId : li.outputPaper.paperId;
  in.tray = li.tray;
  in.feedSetting = (BYTE)(jobset::effective(job->devmode, job->printerData, 438) & 0xFF);
  in.pagesPerSheet = ji.booklet ? 2 : ji.pagesPerSheet;
  in.staple = ji.staplePosition;
  in.punch = ji.punchPosition;
  return JudgeImageRotation(job->ddd, &in);
}
