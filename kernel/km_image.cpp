// The kernel build's bitmap calls and image links (km_image.h).
#include "km_image.h"

#include <algorithm>
#include <cstring>

#include "image_shared.h"
#include "job/job_ctrl.h"
#include "km_ctl.h"
#include "km_ddi.h"
#include "km_platform.h"
#include "km_xl.h"
#include "xl_ops.h"

namespace {

KmImageLink* linkOf(PDEV* pdev) { return pdev && pdev->pBuild ? pdev->pBuild->imageLink : nullptr; }

BOOL invalid() {
  EngSetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

// The resolution reduction's state and rows: zero-filled engine memory of
// its own tag.
void* ResoConv_AllocMem(uint64_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return nullptr;
  return EngAllocMem(FL_ZERO_MEMORY, (ULONG)size, KM_TAG_RESCONV);
}
void ResoConv_FreeMem(void* p) {
  if (p) EngFreeMem(p);
}

BOOL EnableMergeImage(PDEV* pdev) {
  auto* link = (KmImageLink*)_HEAPALLOC(pdev->hHeap, sizeof(KmImageLink), 0);
  if (!link) return FALSE;
  memset(link, 0, sizeof *link);
  pdev->pBuild->imageLink = link;
  return TRUE;
}

void DisableMergeImage(PDEV* pdev) {
  if (KmImageLink* link = linkOf(pdev)) HEAPFREE(pdev->hHeap, link);
  if (pdev && pdev->pBuild) pdev->pBuild->imageLink = nullptr;
}

BOOL km_ImageLinkCreate(PDEV* pdev) { return EnableMergeImage(pdev); }
void km_ImageLinkFree(PDEV* pdev) { DisableMergeImage(pdev); }

INT SendMergeImage(PDEV* pdev) {
  xl_linkimageend(pdev);
  if (KmImageLink* link = linkOf(pdev)) link->entry = KM_LINK_NONE;
  return 1;
}

INT CheckLinkImage(PDEV* pdev, SURFOBJ* source, const RECTL* dest, INT ropKind, INT rop, DWORD entry,
                   LONG width, LONG height) {
  (void)dest;
  KmImageLink* link = linkOf(pdev);
  const ULONG format = source ? source->iBitmapFormat : 0;
  const bool linkable = source && (format == BMF_16BPP || format == BMF_24BPP || format == BMF_32BPP) &&
                        ropKind == KM_ROP3 && (rop & 0xFF) == 0xCC;
  if (!link || !linkable) {
    if (link) *link = KmImageLink{KM_LINK_NONE, 0, 0, 0, 0, 0, 0};
    xl_linkimageend(pdev);
    return 1;
  }
  const DWORD w = (DWORD)width, h = (DWORD)height;
  bool continues = false;
  if (link->entry == entry && link->format == format) {
    if (link->width == 0) {
      continues = h == link->height;
    } else if (link->height == 0) {
      continues = w == link->width;
    } else if (w == link->width && h == link->height) {
      continues = true;
    } else if (w == link->width) {
      continues = true;
      link->height = 0;
    } else if (h == link->height) {
      continues = true;
      link->width = 0;
    }
  }
  if (continues) return 1;
  *link = KmImageLink{entry, 0, w, h, format, w, h};
  xl_linkimageend(pdev);
  xl_linkimagestart(pdev);
  return 1;
}

// ---- pixels --------------------------------------------------------------------------

uint32_t ConvertBpp(ULONG format) { return Image_ConvertBpp(format); }
uint8_t CheckXlateObj(XLATEOBJ* xlo, uint32_t bitsPerPixel) { return Image_CheckXlateObj(xlo, bitsPerPixel); }
void XlateColor(const uint8_t* src, uint8_t* out, XLATEOBJ* xlo, uint8_t flags, uint32_t bitsPerPixel,
                uint32_t pixels) {
  Image_XlateColor(src, out, xlo, flags, bitsPerPixel, pixels);
}
void XlateColorAndXbppTo1bppForRop184(const uint8_t* src, uint8_t* out, XLATEOBJ* xlo, uint8_t flags,
                                      uint32_t bitsPerPixel, uint32_t pixels) {
  Image_XlateColorAndXbppTo1bppForRop184(src, out, xlo, flags, bitsPerPixel, pixels);
}
void ShiftLeft(const uint8_t* src, uint8_t* out, uint32_t bitCount, uint32_t shift) {
  Image_ShiftLeft(src, out, bitCount, shift);
}

namespace {

// Engine memory freed on leaving.
struct EngBuffer {
  BYTE* p = nullptr;
  explicit EngBuffer(uint64_t size, ULONG tag = KM_TAG_MEM) {
    if (size && size <= 0xFFFFFFFFu) p = (BYTE*)EngAllocMem(FL_ZERO_MEMORY, (ULONG)size, tag);
  }
  ~EngBuffer() {
    if (p) EngFreeMem(p);
  }
  EngBuffer(const EngBuffer&) = delete;
  EngBuffer& operator=(const EngBuffer&) = delete;
};

// Colour-table entry i of a translation (0 beyond its table).
ULONG tableEntry(XLATEOBJ* xlo, ULONG i) {
  if (!xlo) return 0;
  if ((xlo->flXlate & XO_TABLE) && xlo->pulXlate) return i < xlo->cEntries ? xlo->pulXlate[i] : 0;
  return XLATEOBJ_iXlate(xlo, i);
}

// Scan line y of a surface, top-down or bottom-up.
const BYTE* scanLine(SURFOBJ* s, LONG y) { return (const BYTE*)s->pvScan0 + (intptr_t)s->lDelta * y; }

bool blackOrWhite(ULONG c) {
  c &= 0xFFFFFF;
  return c == 0 || c == 0xFFFFFF;
}

RECTL normalised(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// Whether the ROP3 reads the pattern (brush).
bool usesBrush(INT rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }

constexpr INT kObjectImage = 2;
constexpr INT kSpaceGray = 1, kSpaceRgb = 2;

bool bltEntry(SURFOBJ* dst, PDEV** out) {
  auto* pdev = (PDEV*)dst->dhpdev;
  if (!pdev_Check(pdev)) return false;
  *out = pdev;
  return true;
}

// The fill of a rectangle with the brush, after the clip: the rectangle is
// cut by the driver when the clip is a single rectangle that does not hold
// it.
BOOL fillRect(PDEV* pdev, CLIPOBJ* clip, const RECTL* dest, LONG width, LONG height, bool grey, INT level,
              BRUSHOBJ* brush, const POINTL* origin, ULONG rop4) {
  SendMergeImage(pdev);
  RECTL r = normalised(*dest);
  if (IsSelfClipImage(width, height, clip, &r)) {
    if (!bDoClipObj(pdev, nullptr, nullptr)) return FALSE;
    SelfClipImage(clip, &r, r.left, r.top, r.right, r.bottom, nullptr, nullptr);
    if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  } else if (!bDoClipObj(pdev, clip, &r)) {
    return FALSE;
  }
  XlWriter* w = km_xlwriter(pdev);
  if (grey) {
    xl_setcolorspace_simple(pdev, 0, kSpaceGray);
    xl_setbrushsource_gray(pdev, level);
    xl_setfillmode(w, 1);
    xl_setcolorspace_simple(pdev, 0, kSpaceRgb);
    xl_setpensource_null(pdev);
    if (xl_setrop(pdev, 240) || xl_setpainttxmode(w, 0) || xl_setsourcetxmode(w, 0)) return FALSE;
  } else {
    static const POINTL kNoOrigin{0, 0};
    if (!SetObjectColor(pdev, KM_ROLE_BRUSH, origin ? origin : &kNoOrigin, brush, rop4) ||
        xl_setcolorspace_simple(pdev, 0, kSpaceRgb) || xl_setpensource_null(pdev) || xl_setfillmode(w, 1))
      return FALSE;
  }
  return xl_rectangle(w, r.left, r.top, r.right, r.bottom) == 0;
}

}  // namespace

INT IsSelfClipImage(LONG width, LONG height, CLIPOBJ* clip, const RECTL* rect) {
  if (!clip || clip->iDComplexity != DC_RECT || !rect) return 0;
  if (rect->right - rect->left != width || rect->bottom - rect->top != height) return 0;
  const RECTL c = normalised(clip->rclBounds);
  const bool inside =
      rect->left >= c.left && rect->top >= c.top && rect->right <= c.right && rect->bottom <= c.bottom;
  return inside ? 0 : 1;
}

void SelfClipImage(CLIPOBJ* clip, RECTL* out, LONG left, LONG top, LONG right, LONG bottom, void*, void*) {
  const RECTL c = normalised(clip->rclBounds);
  out->left = std::max(left, c.left);
  out->top = std::max(top, c.top);
  out->right = std::min(right, c.right);
  out->bottom = std::min(bottom, c.bottom);
}

INT IsRop184(PDEV* pdev, SURFOBJ* src, LONG width, LONG height, const POINTL* srcPt, XLATEOBJ* xlo,
             BRUSHOBJ* brush, const POINTL* origin, INT ropKind, INT rop) {
  (void)pdev;
  (void)origin;
  if (ropKind != KM_ROP3 || ((rop & 0xFF) != 0xB8 && (rop & 0xFF) != 0xE2)) return 0;
  if (!brush || brush->iSolidColor == 0xFFFFFFFF || !src || !src->pvScan0 || width <= 0 || height <= 0)
    return 0;
  const uint32_t bpp = ConvertBpp(src->iBitmapFormat);
  if (bpp == 1) return blackOrWhite(tableEntry(xlo, 0)) && blackOrWhite(tableEntry(xlo, 1)) ? 1 : 0;
  if (bpp == 0) return 0;
  const uint8_t flags = CheckXlateObj(xlo, bpp);
  ULONG table[256];
  if (bpp <= 8)
    for (ULONG i = 0; i < (1u << bpp); ++i) table[i] = tableEntry(xlo, i);
  const uint32_t shift = (uint32_t)(((uint64_t)srcPt->x * bpp) % 8);
  const uint64_t bits = (uint64_t)width * bpp;
  EngBuffer shifted(shift ? (bits + 7) / 8 : 0), xlated((flags & 0x2) ? (uint64_t)width * 3 : 0);
  if ((shift && !shifted.p) || ((flags & 0x2) && !xlated.p)) return 0;
  for (LONG y = 0; y < height; ++y) {
    const BYTE* row = scanLine(src, srcPt->y + y) + (uint64_t)srcPt->x * bpp / 8;
    if (shift) {
      ShiftLeft(row, shifted.p, (uint32_t)bits, shift);
      row = shifted.p;
    }
    if (bpp <= 8) {
      for (LONG k = 0; k < width; ++k) {
        const ULONG v = bpp == 8 ? row[k] : (k % 2 == 0 ? row[k / 2] >> 4 : row[k / 2] & 0x0F);
        if (!blackOrWhite(table[v])) return 0;
      }
      continue;
    }
    if (flags & 0x2) {
      XlateColor(row, xlated.p, xlo, flags, bpp, (uint32_t)width);
      row = xlated.p;
    } else if (bpp != 24) {
      return 0;
    }
    for (LONG k = 0; k < width; ++k)
      if (!blackOrWhite(row[3 * k] | row[3 * k + 1] << 8 | (ULONG)row[3 * k + 2] << 16)) return 0;
  }
  return 1;
}

BOOL XL_DrawImageMask(PDEV* pdev, SURFOBJ* src, LONG width, LONG height, const POINTL* srcPt,
                      const RECTL* dest, XLATEOBJ* xlo) {
  XlWriter* w = km_xlwriter(pdev);
  const uint32_t bpp = ConvertBpp(src->iBitmapFormat);
  const bool mirrored = dest->right < dest->left, flipped = dest->bottom < dest->top;
  const RECTL d = normalised(*dest);
  const uint64_t rowBytes = ((uint64_t)width + 7) / 8;
  const uint64_t size = rowBytes * (uint64_t)height;
  if (size > 0xFFFFFFFFu) return FALSE;
  EngBuffer image(size);
  const uint8_t flags = CheckXlateObj(xlo, bpp);
  const uint64_t bits = (uint64_t)width * bpp;
  const uint32_t shift = (uint32_t)(((uint64_t)srcPt->x * bpp) % 8);
  EngBuffer shifted(shift ? (bits + 7) / 8 : 0);
  if (!image.p || (shift && !shifted.p)) return FALSE;
  for (LONG y = 0; y < height; ++y) {
    const LONG sy = srcPt->y + (flipped ? height - 1 - y : y);
    const BYTE* row = scanLine(src, sy) + (uint64_t)srcPt->x * bpp / 8;
    if (shift) {
      ShiftLeft(row, shifted.p, (uint32_t)bits, shift);
      row = shifted.p;
    }
    BYTE* out = image.p + rowBytes * y;
    if (bpp == 1)
      memcpy(out, row, rowBytes);
    else
      XlateColorAndXbppTo1bppForRop184(row, out, xlo, flags, bpp, (uint32_t)width);
    if (mirrored) SetMirrorX(out, (uint32_t)width, (uint32_t)rowBytes, 1);
  }
  // Entry 0 black and 1 white, or for a 1-bit source white where its table
  // says white.
  BYTE palette[6] = {0, 0, 0, 255, 255, 255};
  if (bpp == 1)
    for (ULONG i = 0; i < 2; ++i)
      memset(palette + 3 * i, (tableEntry(xlo, i) & 0xFFFFFF) == 0xFFFFFF ? 255 : 0, 3);
  if (xl_setcursor(w, d.left, d.top) ||
      xl_setcolorspace_palette(pdev, kObjectImage, kSpaceRgb, 2, 6, palette) ||
      xl_beginimage(w, 1, 0, width, height, d.right - d.left, d.bottom - d.top) ||
      xl_readimage_hdr(w, 0, height, 0, 1, (uint32_t)size) || xl_readimage_data(w, (uint32_t)size, image.p) ||
      xl_endimage(w))
    return FALSE;
  return TRUE;
}

BOOL XL_DrawImage(PDEV* pdev, SURFOBJ* src, SURFOBJ* mask, LONG width, LONG height, const POINTL* srcPt,
                  const POINTL* maskPt, const RECTL* dest, XLATEOBJ* xlo, ImageResoConv* reso) {
  (void)mask;
  (void)maskPt;
  if (!src) return TRUE;
  XlWriter* w = km_xlwriter(pdev);
  const uint32_t bpp = ConvertBpp(src->iBitmapFormat);
  if (!bpp) return FALSE;
  const uint32_t outBpp = bpp > 8 ? 24 : bpp;
  const bool converting = reso && reso->on;
  const LONG outW = converting ? reso->width : width, outH = converting ? reso->height : height;
  const bool rotated = outW >= 65 && outH >= 65 && bpp >= 8 && pdev->job.pageCtrl.imageRotation;
  const uint8_t flags = CheckXlateObj(xlo, bpp);
  const uint64_t bits = (uint64_t)width * bpp;
  const uint32_t shift = (uint32_t)(((uint64_t)srcPt->x * bpp) % 8);
  const uint64_t rowLen = ((uint64_t)width * outBpp + 7) / 8;
  const uint64_t length = converting ? (uint64_t)outW * outH * 3 : (uint64_t)height * rowLen;
  // ReadImage carries a 32-bit length.
  if (length > 0xFFFFFFFFu || rowLen > 0xFFFFFFFFu) return FALSE;
  EngBuffer shifted(shift ? (bits + 7) / 8 + 1 : 0), xlated((flags & 0x2) ? rowLen : 0), row(rowLen),
      outRow(converting ? (uint64_t)outW * 3 : 0, KM_TAG_RESCONV);
  if ((shift && !shifted.p) || ((flags & 0x2) && !xlated.p) || !row.p || (converting && !outRow.p))
    return FALSE;

  // Colour space: direct, or the translation's table.
  if (bpp <= 8) {
    const ULONG entries = 1u << bpp;
    BYTE palette[768];
    for (ULONG i = 0; i < entries; ++i) {
      const ULONG c = tableEntry(xlo, i);
      palette[3 * i] = (BYTE)c, palette[3 * i + 1] = (BYTE)(c >> 8), palette[3 * i + 2] = (BYTE)(c >> 16);
    }
    if (xl_setcolorspace_palette(pdev, kObjectImage, kSpaceRgb, 2, (INT)(entries * 3), palette)) return FALSE;
  } else if (xl_setcolorspace_simple(pdev, kObjectImage, kSpaceRgb)) {
    return FALSE;
  }
  const bool mirrored = dest->right < dest->left, flipped = dest->bottom < dest->top;
  const RECTL d = normalised(*dest);
  const INT depth = outBpp == 1 ? 0 : outBpp == 4 ? 1 : 2;
  int rc;
  if (rotated) {
    rc = xl_setpagerotation(pdev, 90) || xl_setcursor(w, -d.bottom, d.left) ||
         xl_beginimage(w, bpp <= 8 ? 1 : 0, depth, outH, outW, d.bottom - d.top, d.right - d.left);
  } else {
    rc = xl_setcursor(w, d.left, d.top) ||
         xl_beginimage(w, bpp <= 8 ? 1 : 0, depth, outW, outH, d.right - d.left, d.bottom - d.top);
  }
  if (rc || xl_readimage_hdr(w, 0, outH, 0, 1, (uint32_t)length)) return FALSE;
  for (LONG y = 0; y < height; ++y) {
    const LONG sy = srcPt->y + (flipped ? height - 1 - y : y);
    const BYTE* in = scanLine(src, sy) + (uint64_t)srcPt->x * bpp / 8;
    if (shift) {
      ShiftLeft(in, shifted.p, (uint32_t)bits, shift);
      in = shifted.p;
    }
    if (flags & 0x2) {
      XlateColor(in, xlated.p, xlo, flags, bpp, (uint32_t)width);
      in = xlated.p;
    }
    if (converting) {
      const INT n = ResoConv_ConvertData(reso->handle, in, (uint32_t)rowLen, (uint32_t)width, 24);
      if (n < 0) return FALSE;
      if (n == 0) continue;
      ResoConv_GetLineData(reso->handle, outRow.p, (uint32_t)outW * 3);
      if (mirrored) SetMirrorX(outRow.p, (uint32_t)outW, (uint32_t)outW * 3, 24);
      if (xl_readimage_data(w, (uint32_t)outW * 3, outRow.p)) return FALSE;
      continue;
    }
    memcpy(row.p, in, rowLen);
    if (mirrored) SetMirrorX(row.p, (uint32_t)width, (uint32_t)rowLen, outBpp);
    if (xl_readimage_data(w, (uint32_t)rowLen, row.p)) return FALSE;
  }
  if (xl_endimage(w)) return FALSE;
  if (rotated && xl_setpagerotation(pdev, 270)) return FALSE;
  return TRUE;
}

BOOL DoSourceCopy(PDEV* pdev, CLIPOBJ* clip, SURFOBJ* src, SURFOBJ* mask, LONG width, LONG height,
                  const POINTL* srcPt, const POINTL* maskPt, const RECTL* dest, XLATEOBJ* xlo,
                  BRUSHOBJ* brush, const POINTL* origin, INT ropKind, INT rop) {
  POINTL at = srcPt ? *srcPt : POINTL{0, 0};
  if (src) {
    if (!xlo && src->iBitmapFormat != BMF_24BPP) return FALSE;
    // Rows are read only within the surface's stride.
    const uint32_t bpp = ConvertBpp(src->iBitmapFormat);
    const int64_t stride = src->lDelta < 0 ? -(int64_t)src->lDelta : src->lDelta;
    if (!src->pvScan0 || !bpp || stride < ((int64_t)src->sizlBitmap.cx * bpp + 7) / 8) return FALSE;
    if (at.x < 0) width += at.x, at.x = 0;
    if (at.y < 0) height += at.y, at.y = 0;
    // Only what the source bitmap holds from the source point.
    width = (LONG)std::min<int64_t>(width, (int64_t)src->sizlBitmap.cx - at.x);
    height = (LONG)std::min<int64_t>(height, (int64_t)src->sizlBitmap.cy - at.y);
    if (width <= 0 || height <= 0) return TRUE;
    // ReadImage carries a 32-bit length: a larger image is refused before
    // any of it is written.
    const uint64_t outBpp = bpp > 8 ? 24 : bpp;
    if (((uint64_t)width * outBpp + 7) / 8 * (uint64_t)height > 0xFFFFFFFFu) return FALSE;
  }
  POINTL maskAt = maskPt ? *maskPt : POINTL{0, 0};
  if (mask) maskAt = POINTL{std::max<LONG>(maskAt.x, 0), std::max<LONG>(maskAt.y, 0)};
  const bool asMask = IsRop184(pdev, src, width, height, &at, xlo, brush, origin, ropKind, rop) != 0;
  if (xl_setrop(pdev, rop & 0xFF)) return FALSE;
  if (!usesBrush(rop & 0xFF)) brush = nullptr;
  if (!SetObjectColor(pdev, KM_ROLE_BRUSH, origin, brush, (ULONG)(rop & 0xFF) * 257)) return FALSE;
  const RECTL box = normalised(*dest);
  if (!bDoClipObj(pdev, clip, &box)) return FALSE;

  ImageResoConv reso{0, nullptr, width, height};
  if (src && !asMask &&
      _doResoConversion(pdev->devmode, pdev->pPrinterData, &reso, src, width, height, dest, kObjectImage,
                        (BYTE)(rop & 0xFF)) == 1 &&
      !ResoConv_CreateConvParam(reso.handle, (uint32_t)width, (uint32_t)height, (uint32_t)reso.width,
                                (uint32_t)reso.height)) {
    // Parameters that cannot be set up: the image goes unconverted.
    ResoConv_FreeHandle(reso.handle);
    reso = ImageResoConv{0, nullptr, width, height};
  }
  const BOOL ok = asMask ? XL_DrawImageMask(pdev, src, width, height, &at, dest, xlo)
                         : XL_DrawImage(pdev, src, mask, width, height, &at, &maskAt, dest, xlo, &reso);
  if (reso.handle) ResoConv_FreeHandle(reso.handle);
  return ok;
}

// ---- the entries -----------------------------------------------------------------------

BOOL DDI_DrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* dest, POINTL* srcPt) {
  if (!dst || !src || !dest || !srcPt) return invalid();
  PDEV* pdev;
  if (!bltEntry(dst, &pdev)) return FALSE;
  if (pdev->dwStateFlags & PDEVF_OUTPUTFAILED) return FALSE;
  if (pdev->dwStateFlags & PDEVF_NODRAW) return TRUE;
  if (const INT s = jobCtrl_informStartDDI(&pdev->job)) return s == JOBCTRL_DRAW_NOTHING;
  if (src->iType != STYPE_BITMAP) return EngEraseSurface(dst, dest, 0xFFFFFF);
  if (dst->iType != STYPE_DEVICE) return invalid();
  // A mirrored or flipped rectangle draws as many pixels.
  const RECTL size = normalised(*dest);
  const LONG width = size.right - size.left, height = size.bottom - size.top;
  CheckLinkImage(pdev, src, dest, KM_ROP3, 0xCC, KM_LINK_COPYBITS, width, height);
  return DoSourceCopy(pdev, clip, src, nullptr, width, height, srcPt, nullptr, dest, xlo, nullptr, nullptr,
                      KM_ROP3, 0xCC);
}

BOOL DDI_DrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo,
                       COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* dest, RECTL* srcRect, POINTL* maskPt,
                       ULONG mode) {
  (void)ca;
  (void)htOrigin;
  (void)mode;
  if (!dst || !srcRect || !dest) return invalid();
  PDEV* pdev;
  if (!bltEntry(dst, &pdev)) return FALSE;
  if (pdev->dwStateFlags & PDEVF_OUTPUTFAILED) return FALSE;
  if (pdev->dwStateFlags & PDEVF_NODRAW) return TRUE;
  if (const INT s = jobCtrl_informStartDDI(&pdev->job)) return s == JOBCTRL_DRAW_NOTHING;
  // An inverted source rectangle names the same pixels.
  const RECTL s = normalised(*srcRect);
  const LONG width = s.right - s.left, height = s.bottom - s.top;
  CheckLinkImage(pdev, src, dest, KM_ROP3, 0xCC, KM_LINK_STRETCHBLT, width, height);
  const POINTL at{s.left, s.top};
  return DoSourceCopy(pdev, clip, src, mask, width, height, &at, maskPt, dest, xlo, nullptr, nullptr, KM_ROP3,
                      0xCC);
}

BOOL DDI_DrvBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* dest,
                   POINTL* srcPt, POINTL* maskPt, BRUSHOBJ* brush, POINTL* origin, ROP4 rop4) {
  if (!dst || !dest) return invalid();
  PDEV* pdev;
  if (!bltEntry(dst, &pdev)) return FALSE;
  if (pdev->dwStateFlags & PDEVF_OUTPUTFAILED) return FALSE;
  if (pdev->dwStateFlags & PDEVF_NODRAW) return TRUE;
  if (const INT s = jobCtrl_informStartDDI(&pdev->job)) return s == JOBCTRL_DRAW_NOTHING;
  // A mirrored or flipped rectangle draws as many pixels.
  const RECTL size = normalised(*dest);
  const LONG width = size.right - size.left, height = size.bottom - size.top;
  rop4 &= 0xFFFF;
  switch (rop4) {
    case 0x0000:
    case 0xFFFF:
      return fillRect(pdev, clip, dest, width, height, true, rop4 ? 255 : 0, nullptr, nullptr, rop4);
    case 0xAAAA:
      SendMergeImage(pdev);
      return TRUE;
    case 0xAAA0:
    case 0xAAF0:
      if (mask) {
        SendMergeImage(pdev);
        return EngBitBlt(dst, src, mask, clip, xlo, dest, srcPt, maskPt, brush, origin, rop4);
      }
      return fillRect(pdev, clip, dest, width, height, false, 0, brush, origin, rop4);
    case 0x0505:
    case 0x0A0A:
    case 0x0F0F:
    case 0x5050:
    case 0x5555:
    case 0x5A5A:
    case 0x5F5F:
    case 0xA0A0:
    case 0xA5A5:
    case 0xAFAF:
    case 0xF0F0:
    case 0xF5F5:
    case 0xFAFA:
      return fillRect(pdev, clip, dest, width, height, false, 0, brush, origin, rop4);
    default:
      break;
  }
  INT kind = KM_ROP3, rop = (INT)(rop4 & 0xFF);
  if ((rop4 >> 8) == (rop4 & 0xFF)) {
    mask = nullptr;
    maskPt = nullptr;
  } else if (mask && maskPt) {
    kind = KM_ROP4;
    rop = (INT)rop4;
  }
  CheckLinkImage(pdev, src, dest, kind, rop, KM_LINK_BITBLT, width, height);
  return DoSourceCopy(pdev, clip, src, mask, width, height, srcPt, maskPt, dest, xlo, brush, origin, kind,
                      rop);
}
