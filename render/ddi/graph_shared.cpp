// The graphics helpers both graphics DLLs run unchanged (graph.h): the ROP
// and mix tables, the hatch and stamp patterns, the line style, the figure
// tests and the PathData blocks. What they write goes through the build's
// writer (Graph_Writer) and the build's own XlSetMaskPattern.
#include <cstring>
#include <limits>
#include <vector>

#include "brush.h"
#include "graph.h"
#include "xl_ops.h"

const BYTE Rop2ToRop3[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                             0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};

// Rows of 16 pixels (bit 7 of the first byte leftmost) and two bytes 0xFF;
// the hatch lines are the 0 bits, two pixels wide.
const BYTE XlHatchPattern[6][64] = {
    // horizontal
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF,
     0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    // vertical
    {0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF,
     0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF,
     0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF,
     0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF},
    // forward diagonal
    {0x3F, 0xFF, 0xFF, 0xFF, 0x9F, 0xFF, 0xFF, 0xFF, 0xCF, 0xFF, 0xFF, 0xFF, 0xE7, 0xFF, 0xFF, 0xFF,
     0xF3, 0xFF, 0xFF, 0xFF, 0xF9, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF,
     0xFF, 0x3F, 0xFF, 0xFF, 0xFF, 0x9F, 0xFF, 0xFF, 0xFF, 0xCF, 0xFF, 0xFF, 0xFF, 0xE7, 0xFF, 0xFF,
     0xFF, 0xF3, 0xFF, 0xFF, 0xFF, 0xF9, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0x7F, 0xFE, 0xFF, 0xFF},
    // backward diagonal
    {0x7F, 0xFE, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF, 0xF9, 0xFF, 0xFF, 0xFF, 0xF3, 0xFF, 0xFF,
     0xFF, 0xE7, 0xFF, 0xFF, 0xFF, 0xCF, 0xFF, 0xFF, 0xFF, 0x9F, 0xFF, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF,
     0xFE, 0x7F, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF, 0xF9, 0xFF, 0xFF, 0xFF, 0xF3, 0xFF, 0xFF, 0xFF,
     0xE7, 0xFF, 0xFF, 0xFF, 0xCF, 0xFF, 0xFF, 0xFF, 0x9F, 0xFF, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF, 0xFF},
    // cross
    {0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF,
     0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF,
     0x00, 0x00, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF,
     0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF},
    // diagonal cross
    {0x3F, 0xFE, 0xFF, 0xFF, 0x9F, 0xFC, 0xFF, 0xFF, 0xCF, 0xF9, 0xFF, 0xFF, 0xE7, 0xF3, 0xFF, 0xFF,
     0xF3, 0xE7, 0xFF, 0xFF, 0xF9, 0xCF, 0xFF, 0xFF, 0xFC, 0x9F, 0xFF, 0xFF, 0xFE, 0x3F, 0xFF, 0xFF,
     0xFE, 0x3F, 0xFF, 0xFF, 0xFC, 0x9F, 0xFF, 0xFF, 0xF9, 0xCF, 0xFF, 0xFF, 0xF3, 0xE7, 0xFF, 0xFF,
     0xE7, 0xF3, 0xFF, 0xFF, 0xCF, 0xF9, 0xFF, 0xFF, 0x9F, 0xFC, 0xFF, 0xFF, 0x3F, 0xFE, 0xFF, 0xFF},
};

const BYTE XlStampMesh[32] = {0xBB, 0, 0, 0, 0xBB, 0, 0, 0, 0xEE, 0, 0, 0, 0xEE, 0, 0, 0,
                              0xBB, 0, 0, 0, 0xBB, 0, 0, 0, 0xEE, 0, 0, 0, 0xEE, 0, 0, 0};

namespace {

const BYTE kBlack[3] = {0, 0, 0};
const BYTE kWhite[3] = {255, 255, 255};
// A PathData block never grows beyond this (the engine's paths are far
// smaller); sizes are held in 32 bits.
constexpr uint64_t kMaxPathData = 0x40000000;

XlWriter* writerOf(PDEV* pdev) { return Graph_Writer(pdev); }

// The R2 code of a ROP3, 13 (copy pen) for a ROP3 that no mix gives.
ULONG rop3ToRop2(ULONG rop3) {
  for (ULONG i = 0; i < 16; ++i)
    if (Rop2ToRop3[i] == rop3) return i == 0 ? 16 : i;
  return 13;
}

// A float truncated to a 32-bit integer; out of range values are clamped,
// not a NaN: 0.
}  // namespace

void ConvertPointfixParam(XlPoint* out, const POINTFIX* in, ULONG count) {
  for (ULONG i = 0; i < count; ++i) out[i] = XlPoint{in[i].x >> 4, in[i].y >> 4};
}

LONG Graph_FloatToLong(FLOAT f) {
  if (!(f == f)) return 0;
  if (f >= 2147483520.0f) return std::numeric_limits<LONG>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<LONG>::min();
  return (LONG)f;
}

namespace {

// A style element or state of a geometric (float) or cosmetic (integer) line.
LONG FLOATLONG2LONG(FLOAT_LONG v, bool geometric) { return geometric ? Graph_FloatToLong(v.e) : v.l; }

uint16_t dashLength(int64_t v) { return (uint16_t)(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

}  // namespace

ULONG MixToRop4(MIX mix) { return ((ULONG)Rop2ToRop3[(mix >> 8) & 0x0F] << 8) | Rop2ToRop3[mix & 0x0F]; }

MIX Rop4ToMix(ULONG rop4) { return rop3ToRop2(rop4 & 0xFF) | (rop3ToRop2((rop4 >> 8) & 0xFF) << 8); }

INT XlRop3Convert(PDEV* pdev, INT kind, INT rop3) {
  (void)pdev;
  if (kind != GRAPH_KIND_PEN) return rop3;
  // The printer's pens know only these mixes with the page.
  switch (rop3) {
    case 0xA0:
    case 0xAA:
    case 0xF0:
    case 0xFA:
      return rop3;
    default:
      return 0xF0;
  }
}

BOOL XlSetTransparentStampPattern(PDEV* pdev, INT kind, const BYTE* colour, INT pass) {
  XlWriter* w = writerOf(pdev);
  // First the mesh's 0 bits are blackened (D and P), then the stamp colour
  // is or-ed into them (D or P); the 1 bits leave the page as it was.
  if (pass == 0) {
    if (xl_setrop(w, 0xA0)) return 0;
    return XlSetMaskPattern(pdev, kind, GRAPH_BG_OPAQUE, kBlack, kWhite, nullptr, 8, 8, XlStampMesh, -1);
  }
  if (xl_setrop(w, 0xFA)) return 0;
  return XlSetMaskPattern(pdev, kind, GRAPH_BG_OPAQUE, colour, kBlack, nullptr, 8, 8, XlStampMesh, -1);
}

BOOL XlSetHatchPattern(PDEV* pdev, INT kind, INT background, const BYTE* colour0, const BYTE* colour1,
                       const POINTL* origin, ULONG style) {
  if (style >= HS_DDI_MAX) return 1;
  return XlSetMaskPattern(pdev, kind, background, colour0, colour1, origin, 16, 16, XlHatchPattern[style], 1);
}

BOOL _Graph_bIsOneRect(FLONG flags, ULONG count, const POINTFIX* p) {
  if (count != 4 || !p || (flags & PD_BEZIERS) || !(flags & PD_CLOSEFIGURE)) return 0;
  return p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
}

BOOL _Graph_bIsDirect(LINEATTRS* line, XFORMOBJ* xform, INT figure) {
  if (!line) return 0;
  if (line->cstyle && line->pstyle) return 0;
  if (!(line->fl & LA_GEOMETRIC)) return 1;
  if (figure != 2 || !xform) return 0;
  return XFORMOBJ_iGetXform(xform, nullptr) == GX_IDENTITY;
}

BOOL XlSetLineStyle(PDEV* pdev, ULONG count, const FLOAT_LONG* styles, FLOAT_LONG state, FLONG flags,
                    LONG scale) {
  XlWriter* w = writerOf(pdev);
  if (!count || !styles) return xl_setlinedash_solid(w) == 0;
  if (count > 0xFFFF) return 0;
  const bool geometric = (flags & LA_GEOMETRIC) != 0;
  std::vector<uint16_t> dash(count);
  const int64_t st = FLOATLONG2LONG(state, geometric);
  int64_t offset;
  if (flags & LA_STARTGAP) {
    // The line starts with a gap: the last element goes first.
    const int64_t last = FLOATLONG2LONG(styles[count - 1], geometric);
    dash[0] = dashLength(last * scale);
    for (ULONG i = 1; i < count; ++i)
      dash[i] = dashLength((int64_t)FLOATLONG2LONG(styles[i - 1], geometric) * scale);
    offset = (last + st) * scale;
  } else {
    for (ULONG i = 0; i < count; ++i)
      dash[i] = dashLength((int64_t)FLOATLONG2LONG(styles[i], geometric) * scale);
    offset = st * scale;
  }
  return xl_setlinedash_dash(w, (int32_t)count, dash.data(), dashLength(offset)) == 0;
}

void Graph_vWinRect2DevRectLONG(RECTL* r) {
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

BOOL _Graph_iGetPathDataSize(PATHOBJ* path, DWORD* size, DWORD* count) {
  *size = 0;
  *count = 0;
  if (!path) return 0;
  uint64_t records = 0, points = 0;
  PATHDATA pd{};
  PATHOBJ_vEnumStart(path);
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &pd);
    if (pd.count && pd.pptfx) {
      ++records;
      points += pd.count;
    }
    if (records * sizeof(PATHDATA) + points * sizeof(POINTFIX) > kMaxPathData) return 0;
  } while (more);
  *size = (DWORD)(records * sizeof(PATHDATA) + points * sizeof(POINTFIX));
  *count = (DWORD)records;
  return 1;
}

BOOL _Graph_bEnumPathData(PATHOBJ* path, PATHDATA* block, DWORD size, DWORD count) {
  if (!path || !block) return 0;
  auto* next = (POINTFIX*)(block + count);
  const auto* end = (const POINTFIX*)((BYTE*)block + size);
  DWORD n = 0;
  PATHDATA pd{};
  PATHOBJ_vEnumStart(path);
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &pd);
    if (!pd.count || !pd.pptfx) continue;
    // The path must still be the one measured.
    if (n >= count || pd.count > (ULONG)(end - next)) return 0;
    block[n].flags = pd.flags;
    block[n].count = pd.count;
    block[n].pptfx = next;
    memcpy(next, pd.pptfx, sizeof(POINTFIX) * pd.count);
    next += pd.count;
    ++n;
  } while (more);
  return n == count && next == end;
}

void _Graph_vPathDataCpy(PATHDATA* to, const PATHDATA* from, DWORD size, DWORD count) {
  memcpy(to, from, size);
  auto* next = (POINTFIX*)(to + count);
  for (DWORD i = 0; i < count; ++i) {
    to[i].pptfx = next;
    next += to[i].count;
  }
}

INT _Graph_iPathDataCmp(const PATHDATA* a, const PATHDATA* b, DWORD count) {
  uint64_t points = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (a[i].flags != b[i].flags || a[i].count != b[i].count) return 1;
    points += a[i].count;
  }
  return memcmp(a + count, b + count, points * sizeof(POINTFIX)) == 0 ? 0 : 1;
}

bool Graph_IsUniformMask(const BYTE* bits, LONG width, LONG height, bool* value) {
  const size_t stride = ((size_t)width + 31) / 32 * 4;
  const bool first = (bits[0] & 0x80) != 0;
  *value = first;
  const BYTE fill = first ? 0xFF : 0x00;
  const size_t whole = (size_t)width / 8;
  const int rest = (int)(width % 8);
  const BYTE restMask = (BYTE)(0xFF00 >> rest);
  for (LONG y = 0; y < height; ++y) {
    const BYTE* row = bits + stride * (size_t)y;
    for (size_t i = 0; i < whole; ++i)
      if (row[i] != fill) return false;
    if (rest && ((row[whole] ^ fill) & restMask)) return false;
  }
  return true;
}

LONG Graph_PatternDestSize(PDEV* pdev, LONG pixels, ULONG stretch) {
  constexpr WORD kSettingXResolution = 20;
  const uint64_t res = DDMS_GetWord(pdev, kSettingXResolution);
  return (LONG)(res * (uint64_t)pixels * stretch / 1200);
}

void Graph_ColourBytes(ULONG value, BYTE* out) {
  out[0] = (BYTE)value;
  out[1] = (BYTE)(value >> 8);
  out[2] = (BYTE)(value >> 16);
}

void Graph_BrushPaletteEntry(const RBRUSH* rb, ULONG i, BYTE* out) {
  ULONG v = 0;
  if (i < rb->cPalette) memcpy(&v, (const BYTE*)rb + rb->offPalette + 4ull * i, 4);
  Graph_ColourBytes(v, out);
}
