// Brush realization: the pattern's bits (24 bits per pixel for deeper
// patterns) and the colour table, in one block the engine keeps with the
// brush for the brush code.
#include "brush.h"

#include <cstring>

#include "pdev.h"

BOOL DDI_DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlo,
                         ULONG hatch) {
  (void)mask;
  if (!pbo || !target || !pattern || !xlo || !bValidatePDEV((PDEV*)target->dhpdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool isPattern = hatch >= HS_DDI_MAX;
  ULONG bpp = 0;
  uint64_t rowBytes = 0, bitsSize = 0;
  if (isPattern) {
    switch (pattern->iBitmapFormat) {
      case BMF_1BPP:
        bpp = 1;
        break;
      case BMF_4BPP:
        bpp = 4;
        break;
      case BMF_8BPP:
        bpp = 8;
        break;
      case BMF_16BPP:
      case BMF_24BPP:
      case BMF_32BPP:
        bpp = 24;
        break;
      default:
        return 0;
    }
    if (pattern->sizlBitmap.cx <= 0 || pattern->sizlBitmap.cy <= 0 || !pattern->pvScan0) return 0;
    rowBytes = (((uint64_t)pattern->sizlBitmap.cx * bpp + 31) / 32) * 4;
    bitsSize = rowBytes * (uint64_t)pattern->sizlBitmap.cy;
  }
  const ULONG palCount = (xlo->flXlate & XO_TABLE) && xlo->pulXlate ? xlo->cEntries : 0;
  const uint64_t total = sizeof(RBRUSH) + bitsSize + 4ull * palCount;
  if (total > 0x10000000) return 0;
  auto* rb = (RBRUSH*)BRUSHOBJ_pvAllocRbrush(pbo, (ULONG)total);
  if (!rb) return 0;
  rb->iHatch = hatch;
  rb->cPalette = palCount;
  rb->offPalette = (ULONG)(sizeof(RBRUSH) + bitsSize);
  if (palCount) memcpy((BYTE*)rb + rb->offPalette, xlo->pulXlate, 4ull * palCount);
  if (!isPattern) return 1;

  const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  rb->cx = (ULONG)w;
  rb->cy = (ULONG)h;
  rb->fl = pattern->fjBitmap | BMF_TOPDOWN;
  BYTE* out = (BYTE*)(rb + 1);
  const BYTE* row = (const BYTE*)pattern->pvScan0;
  if (bpp == 24) {
    rb->iFormat = BMF_24BPP;
    for (LONG y = 0; y < h; ++y, row += pattern->lDelta, out += rowBytes) {
      BYTE* o = out;
      switch (pattern->iBitmapFormat) {
        case BMF_24BPP:
          memcpy(o, row, (size_t)w * 3);
          break;
        case BMF_16BPP:
          for (LONG x = 0; x < w; ++x, o += 3) {
            ULONG c = XLATEOBJ_iXlate(xlo, (ULONG)(row[2 * x] | (row[2 * x + 1] << 8)));
            o[0] = (BYTE)c, o[1] = (BYTE)(c >> 8), o[2] = (BYTE)(c >> 16);
          }
          break;
        default:
          for (LONG x = 0; x < w; ++x, o += 3) {
            ULONG v;
            memcpy(&v, row + 4 * x, 4);
            ULONG c = XLATEOBJ_iXlate(xlo, v);
            o[0] = (BYTE)c, o[1] = (BYTE)(c >> 8), o[2] = (BYTE)(c >> 16);
          }
          break;
      }
    }
  } else {
    rb->iFormat = pattern->iBitmapFormat;
    for (LONG y = 0; y < h; ++y, row += pattern->lDelta, out += rowBytes) memcpy(out, row, rowBytes);
  }
  return 1;
}
