// Decisions of the image dispatcher.
#include "image_blt.h"

#include <algorithm>
#include <memory>
#include <new>

#include "image_extract.h"

namespace {

constexpr ULONG kBlack = 0x000000;
constexpr ULONG kWhite = 0xFFFFFF;

bool blackOrWhite(ULONG c) {
  c &= 0xFFFFFF;
  return c == kBlack || c == kWhite;
}

}  // namespace

BOOL Image_IsRop184(SURFOBJ* source, XLATEOBJ* pxlo, BRUSHOBJ* brush, LONG width, LONG height,
                    const POINTL* srcPoint, BYTE objectKind, BYTE rop3) {
  if (objectKind != 2 || (rop3 != 0xB8 && rop3 != 0xE2)) return FALSE;
  if (!brush || brush->iSolidColor == 0xFFFFFFFF) return FALSE;
  if (!source || !source->pvScan0 || !srcPoint || width <= 0 || height <= 0) return FALSE;
  const uint32_t bits = Image_ConvertBpp(source->iBitmapFormat);
  if (!bits) return FALSE;
  const int64_t x = srcPoint->x, y = srcPoint->y;
  if (x < 0 || y < 0 || x + width > source->sizlBitmap.cx || y + height > source->sizlBitmap.cy) return FALSE;
  const int64_t stride = source->lDelta;
  if ((stride < 0 ? -stride : stride) < (static_cast<int64_t>(source->sizlBitmap.cx) * bits + 7) / 8)
    return FALSE;

  if (bits == 1) return blackOrWhite(XLATEOBJ_iXlate(pxlo, 0)) && blackOrWhite(XLATEOBJ_iXlate(pxlo, 1));

  const uint32_t w = static_cast<uint32_t>(width);
  const uint8_t* row = static_cast<const uint8_t*>(source->pvScan0) + y * stride;
  if (bits == 4 || bits == 8) {
    bool ok[256];
    const uint32_t n = bits == 4 ? 16 : 256;
    for (uint32_t i = 0; i < n; ++i) ok[i] = blackOrWhite(XLATEOBJ_iXlate(pxlo, i));
    for (LONG r = 0; r < height; ++r, row += stride) {
      for (uint32_t i = 0; i < w; ++i) {
        const uint64_t px = static_cast<uint64_t>(x) + i;
        const uint8_t index = bits == 8 ? row[px] : ((px & 1) ? (row[px >> 1] & 0x0F) : (row[px >> 1] >> 4));
        if (!ok[index]) return FALSE;
      }
    }
    return TRUE;
  }

  // Deeper sources: each row translated as the extraction would.
  const uint8_t flags = Image_SourceXlateFlags(pxlo, bits);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(w) * 3]);
  if (!buffer) return FALSE;
  const size_t offset = static_cast<size_t>(x) * (bits / 8);
  for (LONG r = 0; r < height; ++r, row += stride) {
    const uint8_t* px = row + offset;
    if (flags & IMAGE_XLATE_COLOR) {
      Image_XlateColor(px, buffer.get(), pxlo, flags, bits, w);
      px = buffer.get();
    }
    for (uint32_t i = 0; i < w; ++i, px += 3) {
      const bool black = px[0] == 0 && px[1] == 0 && px[2] == 0;
      const bool white = px[0] == 0xFF && px[1] == 0xFF && px[2] == 0xFF;
      if (!black && !white) return FALSE;
    }
  }
  return TRUE;
}

INT _CheckUseBrushNTKM(BYTE rop3) {
  switch (rop3) {
    case 0x11:
    case 0x22:
    case 0x33:
    case 0x44:
    case 0x66:
    case 0x77:
    case 0x88:
    case 0x99:
    case 0xBB:
    case 0xCC:
    case 0xDD:
    case 0xEE:
      return 0;
    default:
      return 1;
  }
}

BOOL Image_IsSelfClipImage(LONG srcWidth, LONG srcHeight, const CLIPOBJ* pco, const RECTL* rect) {
  if (!pco || !rect || pco->iDComplexity != DC_RECT) return FALSE;
  const int64_t w = std::abs(static_cast<int64_t>(rect->right) - rect->left);
  const int64_t h = std::abs(static_cast<int64_t>(rect->bottom) - rect->top);
  if (srcWidth != w || srcHeight != h) return FALSE;
  const RECTL& b = pco->rclBounds;
  const LONG left = std::min(rect->left, rect->right), right = std::max(rect->left, rect->right);
  const LONG top = std::min(rect->top, rect->bottom), bottom = std::max(rect->top, rect->bottom);
  const bool inside = left >= b.left && right <= b.right && top >= b.top && bottom <= b.bottom;
  return inside ? FALSE : TRUE;
}

void Image_SelfClipImage(const CLIPOBJ* pco, RECTL* rect) {
  if (!pco || !rect) return;
  const RECTL& b = pco->rclBounds;
  rect->left = std::max(rect->left, b.left);
  rect->top = std::max(rect->top, b.top);
  rect->right = std::min(rect->right, b.right);
  rect->bottom = std::min(rect->bottom, b.bottom);
}

uint32_t GetBPP(uint8_t colourSpace, uint8_t palette, uint8_t depthCode) {
  if (!palette) return colourSpace == 1 ? 8 : 24;
  return depthCode == 0 ? 1 : depthCode == 1 ? 4 : 8;
}
