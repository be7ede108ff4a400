// Image output: the bitmap DDI calls, the dispatcher by ROP4, fills, source
// images, mask images and the deferred images.
#include "image_out.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "graph.h"
#include "image/image_blt.h"
#include "image/image_comp.h"
#include "image/image_geom.h"
#include "image/image_jpeg.h"
#include "job/job_ctrl.h"
#include "services.h"
#include "xl_ops.h"

namespace {

// PCL XL enumerations used here.
constexpr int32_t kGrey = 1, kRGB = 2;        // colour spaces
constexpr int32_t kDirect = 0, kIndexed = 1;  // colour mappings
constexpr int32_t kDepth1 = 0, kDepth8 = 2;   // colour depths (also the palette depth)
constexpr BYTE kObjectImage = 2;              // object kind of a blit
constexpr INT kObjectText = 1;                // object kind of ColorConv_ConvertTextGraph
constexpr INT kDeferred = 4;                  // image conversion type: the engine converts
constexpr uint32_t kRotationMin = 64;         // larger images are turned on a turned page

XlWriter* writerOf(PDEV* pdev) { return pdev ? pdev->job.writer : nullptr; }

RECTL normalised(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

LONG absDiff(LONG a, LONG b) {
  const int64_t d = static_cast<int64_t>(a) - b;
  return static_cast<LONG>(std::min<int64_t>(d < 0 ? -d : d, 0x7FFFFFFF));
}

// A movable global block holding extracted image data, locked; freed on
// leaving unless handed over.
struct ImageData {
  HGLOBAL handle = nullptr;
  LPBYTE data = nullptr;
  ~ImageData() { reset(); }
  void reset() {
    if (handle) {
      GlobalUnlock(handle);
      GlobalFree(handle);
    }
    handle = nullptr;
    data = nullptr;
  }
};

struct ResoHandle {
  ImageResoConv* reso;
  ~ResoHandle() {
    if (reso && reso->handle) ResoConv_FreeHandle(reso->handle);
    if (reso) reso->handle = nullptr;
  }
};

// Sets the clip of a fill: a rectangle of the source's size that reaches out
// of a single-rectangle clip is cut to it and drawn with the clip at the
// page; any other rectangle takes the clip object.
bool clipFill(PDEV* pdev, CLIPOBJ* pco, LONG srcWidth, LONG srcHeight, RECTL* rect) {
  if (Image_IsSelfClipImage(srcWidth, srcHeight, pco, rect)) {
    if (!Graph_bDoClipObj(pdev, nullptr, nullptr)) return false;
    Image_SelfClipImage(pco, rect);
    return true;
  }
  return Graph_bDoClipObj(pdev, pco, rect) != FALSE;
}

bool writeRectangle(XlWriter* w, const RECTL& rect) {
  RECTL dev = rect;
  Graph_vWinRect2DevRectLONG(&dev);
  return xl_rectangle(w, dev.left, dev.top, dev.right, dev.bottom) == 0;
}

// ROP4 0x0000 or 0xFFFF: the rectangle in black or white.
BOOL solidFill(PDEV* pdev, CLIPOBJ* pco, LONG srcWidth, LONG srcHeight, const RECTL* targetRect, bool white) {
  if (Image_OutputZIVImage(pdev, 1) != 0) return FALSE;
  XlWriter* w = writerOf(pdev);
  RECTL rect = normalised(*targetRect);
  if (!clipFill(pdev, pco, srcWidth, srcHeight, &rect)) return FALSE;
  if (xl_setcolorspace_simple(w, kGrey) || xl_setbrushsource_gray(w, white ? 255 : 0) ||
      xl_setpensource_null(w))
    return FALSE;
  // Only the colour space of the answer counts: a fill that the conversion
  // would make grey is sent in grey.
  const BYTE colour[3] = {white ? BYTE(0xFF) : BYTE(0), white ? BYTE(0xFF) : BYTE(0),
                          white ? BYTE(0xFF) : BYTE(0)};
  BYTE converted[3] = {};
  const INT rc = ColorConv_ConvertTextGraph(pdev->job.colorConv, pdev->job.colorJudge, pdev, pdev->devmode,
                                            colour, converted, 1, 1, 0, kObjectText, FALSE);
  if (rc == -1) return FALSE;
  if (xl_setcolorspace_simple(w, rc == 2 ? kGrey : kRGB)) return FALSE;
  if (xl_setfillmode(w, 1) || xl_setpensource_null(w)) return FALSE;
  if (xl_setrop(w, 0xF0) || xl_setpainttxmode(w, 0) || xl_setsourcetxmode(w, 0)) return FALSE;
  return writeRectangle(w, rect) ? TRUE : FALSE;
}

// The ROP4s of pattern and destination only: the rectangle filled with the
// brush.
BOOL brushFill(PDEV* pdev, CLIPOBJ* pco, LONG srcWidth, LONG srcHeight, const RECTL* targetRect,
               BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  if (Image_OutputZIVImage(pdev, 1) != 0) return FALSE;
  XlWriter* w = writerOf(pdev);
  RECTL rect = normalised(*targetRect);
  if (!clipFill(pdev, pco, srcWidth, srcHeight, &rect)) return FALSE;
  POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
  if (!Graph_bSetObjectColor(pdev, kObjectImage, &origin, brush, rop4)) return FALSE;
  if (xl_setpensource_null(w) || xl_setfillmode(w, 1)) return FALSE;
  return writeRectangle(w, rect) ? TRUE : FALSE;
}

bool isBrushRop(ROP4 rop4) {
  switch (rop4) {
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
      return true;
    default:
      return false;
  }
}

// The translation's colours as 3-byte palette entries (the low three bytes
// of each entry: blue, green, red): one for every index the depth can name,
// since a printer takes an indexed image only with a palette of exactly
// that size. A table shorter than that is filled up with black (no pixel
// names those entries); without a table every index is translated.
bool buildPalette(XLATEOBJ* pxlo, uint32_t bits, std::unique_ptr<BYTE[]>* palette, uint16_t* count) {
  const uint32_t n = 1u << bits;
  const bool table = pxlo && (pxlo->flXlate & XO_TABLE) && pxlo->pulXlate && pxlo->cEntries;
  const uint32_t given = table ? std::min<uint32_t>(pxlo->cEntries, n) : n;
  palette->reset(new (std::nothrow) BYTE[static_cast<size_t>(n) * 3]());
  if (!*palette) return false;
  for (uint32_t i = 0; i < given; ++i) {
    const ULONG c = table ? pxlo->pulXlate[i] : XLATEOBJ_iXlate(pxlo, i);
    (*palette)[i * 3] = static_cast<BYTE>(c);
    (*palette)[i * 3 + 1] = static_cast<BYTE>(c >> 8);
    (*palette)[i * 3 + 2] = static_cast<BYTE>(c >> 16);
  }
  *count = static_cast<uint16_t>(n);
  return true;
}

// Turns the image data clockwise when the page's images are turned and the
// image is larger than 64 pixels both ways: the rotated rows (in the
// rotation handle's buffer) or null.
uint8_t* turnImage(PDEV* pdev, const ImageHdr& hdr, uint32_t bits, const uint8_t* data) {
  if (!pdev->job.pageCtrl.imageRotation || hdr.width <= kRotationMin || hdr.height <= kRotationMin)
    return nullptr;
  auto* handle = static_cast<ImgrotHandle*>(pdev->job.imageRotation);
  const uint32_t rowBytes = (static_cast<uint32_t>(hdr.width) * bits + 7) / 8;
  uint8_t* out = nullptr;
  if (imgrot_ImageRotation(handle, hdr.width, hdr.height, rowBytes, bits, data, 1, &out) != 0) return nullptr;
  return out;
}

}  // namespace

// ---- DDI entry points ------------------------------------------------------------

BOOL DDI_DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                     POINTL* pptlSrc) {
  if (!psoDest || !psoSrc || !prclDest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A source that is not a plain bitmap is never read as one.
  if (psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
  if (psoDest->iType != STYPE_DEVICE) return FALSE;
  RECTL src = *prclDest;
  return Image_BitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, &src, pptlSrc, nullptr, nullptr, nullptr,
                      0xCCCC);
}

BOOL DDI_DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                   ROP4 rop4) {
  if (!psoTrg || !prclTrg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL src = *prclTrg;
  return Image_BitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, &src, pptlSrc, pptlMask, pbo, pptlBrush,
                      rop4);
}

BOOL DDI_DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                       POINTL* pptlMask, ULONG iMode) {
  (void)pca;
  (void)pptlHTOrg;
  (void)iMode;
  if (!psoDest || !prclSrc || !prclDest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINTL srcPoint{prclSrc->left, prclSrc->top};
  return Image_BitBlt(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, &srcPoint, pptlMask, nullptr,
                      nullptr, 0xCCCC);
}

BOOL DDI_DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                          POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4) {
  (void)pca;
  (void)iMode;
  if (!psoDest || !prclSrc || !prclDest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINTL srcPoint{prclSrc->left, prclSrc->top};
  return Image_BitBlt(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, &srcPoint, pptlMask, pbo,
                      pptlHTOrg, rop4);
}

// ---- The dispatcher --------------------------------------------------------------

BOOL Image_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  RECTL* targetRect, RECTL* srcRect, POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush,
                  POINTL* brushOrigin, ROP4 rop4) {
  if (!target || !targetRect || !srcRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONG srcWidth = absDiff(srcRect->right, srcRect->left);
  const LONG srcHeight = absDiff(srcRect->bottom, srcRect->top);
  auto* pdev = reinterpret_cast<PDEV*>(target->dhpdev);
  if (!pdev_Check(pdev)) return FALSE;
  if (pdev->dwStateFlags & PDEVF_ERROR) return FALSE;
  // Drawing into a job that is not open (or aborted) has nowhere to go.
  if (const INT s = jobCtrl_informStartDDI(&pdev->job)) return s == JOBCTRL_DRAW_NOTHING;
  if (!writerOf(pdev)) return FALSE;

  rop4 &= 0xFFFF;
  if (rop4 == 0x0000 || rop4 == 0xFFFF)
    return solidFill(pdev, pco, srcWidth, srcHeight, targetRect, rop4 == 0xFFFF);
  if (isBrushRop(rop4) || ((rop4 == 0xAAA0 || rop4 == 0xAAF0) && !mask))
    return brushFill(pdev, pco, srcWidth, srcHeight, targetRect, brush, brushOrigin, rop4);
  if (rop4 == 0xAAAA) return Image_OutputZIVImage(pdev, 1) == 0 ? TRUE : FALSE;
  if ((rop4 >> 8) == (rop4 & 0xFF)) {
    const BYTE rop3 = static_cast<BYTE>(rop4);
    const uint32_t bits = source ? Image_ConvertBpp(source->iBitmapFormat) : 0;
    // Its answer decides the deferral of this image, not whether it is drawn.
    ColorConv_CheckConditionImage(pdev->job.colorConv, pdev->job.imageList, pdev->devmode, pdev,
                                  source ? static_cast<const BYTE*>(source->pvBits) : nullptr, srcWidth,
                                  srcHeight, bits, kObjectImage, rop3, 3);
    return Image_DoSourceCopy(pdev, pco, source, nullptr, srcWidth, srcHeight, srcPoint, nullptr, targetRect,
                              pxlo, brush, brushOrigin, kObjectImage, rop3);
  }
  if (Image_OutputZIVImage(pdev, 1) != 0) return FALSE;
  return EngBitBlt(target, source, mask, pco, pxlo, targetRect, srcPoint, maskPoint, brush, brushOrigin,
                   rop4);
}

// ---- Source images ------------------------------------------------------------------

BOOL Image_DoSourceCopy(PDEV* pdev, CLIPOBJ* pco, SURFOBJ* source, SURFOBJ* mask, LONG width, LONG height,
                        const POINTL* srcPoint, const POINTL* maskPoint, const RECTL* targetRect,
                        XLATEOBJ* pxlo, BRUSHOBJ* brush, const POINTL* brushOrigin, BYTE objectKind,
                        BYTE rop3) {
  XlWriter* w = writerOf(pdev);
  if (!w || !targetRect) return FALSE;
  if (!pxlo && (!source || source->iBitmapFormat != BMF_24BPP)) return FALSE;

  // The source point inside the source: a negative coordinate shrinks the
  // image by as much, and no row or column beyond the bitmap is asked for.
  POINTL point = srcPoint ? *srcPoint : POINTL{0, 0};
  if (source && !srcPoint) return FALSE;
  if (point.x < 0) {
    width += point.x;
    point.x = 0;
  }
  if (point.y < 0) {
    height += point.y;
    point.y = 0;
  }
  if (source) {
    width =
        static_cast<LONG>(std::min<int64_t>(width, static_cast<int64_t>(source->sizlBitmap.cx) - point.x));
    height =
        static_cast<LONG>(std::min<int64_t>(height, static_cast<int64_t>(source->sizlBitmap.cy) - point.y));
  }
  POINTL maskAt{};
  if (maskPoint) maskAt = POINTL{std::max<LONG>(maskPoint->x, 0), std::max<LONG>(maskPoint->y, 0)};

  const BOOL isMask = Image_IsRop184(source, pxlo, brush, width, height, &point, objectKind, rop3);
  if (xl_setrop(w, rop3)) return FALSE;
  const BOOL sourceCopy = objectKind == kObjectImage && rop3 == 0xCC;

  if (brush && _CheckUseBrushNTKM(rop3) == 1) {
    POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
    if (!Graph_bSetObjectColor(pdev, kObjectImage, &origin, brush, GRAPH_NO_ROP4)) return FALSE;
  }

  RECTL rect = normalised(*targetRect);
  // A deferred image carries its clip with it.
  if (ColorConv_QueryImageConversionType(pdev->job.colorConv) != kDeferred &&
      !Graph_bDoClipObj(pdev, pco, &rect))
    return FALSE;

  ImageResoConv reso{0, nullptr, width, height};
  ResoHandle freeReso{&reso};
  if (_doResoConversion(pdev->devmode, pdev->pPrinterData, &reso, source, width, height, &rect, objectKind,
                        rop3) == 1) {
    if (!ResoConv_CreateConvParam(reso.handle, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                  static_cast<uint32_t>(reso.width), static_cast<uint32_t>(reso.height))) {
      ResoConv_FreeHandle(reso.handle);
      reso = ImageResoConv{0, nullptr, width, height};
    }
  }

  const LONG destWidth = rect.right - rect.left, destHeight = rect.bottom - rect.top;
  const float scale[6] = {
      destWidth ? static_cast<float>(reso.width) / static_cast<float>(destWidth) : 0.0f,    0.0f, 0.0f,
      destHeight ? static_cast<float>(reso.height) / static_cast<float>(destHeight) : 0.0f, 0.0f, 0.0f};

  if (isMask) return Image_DrawImageMask(pdev, source, width, height, &point, targetRect, pxlo);
  return Image_DrawImage(pdev, source, mask, width, height, &point, maskPoint ? &maskAt : nullptr, targetRect,
                         pxlo, scale, pco, &reso, sourceCopy);
}

BOOL Image_DrawImageMask(PDEV* pdev, SURFOBJ* source, LONG width, LONG height, const POINTL* srcPoint,
                         const RECTL* targetRect, XLATEOBJ* pxlo) {
  XlWriter* w = writerOf(pdev);
  ImageModule* module = pdev->job.imageModule;
  if (!w || !source || !targetRect) return FALSE;
  // Entry n of a 1-bit source is white where its colour is; deeper sources
  // become 0 for black and 1 for white.
  BYTE palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  if (Image_ConvertBpp(source->iBitmapFormat) == 1) {
    for (ULONG n = 0; n < 2; ++n) {
      const BYTE v = (XLATEOBJ_iXlate(pxlo, n) & 0xFFFFFF) == 0xFFFFFF ? 0xFF : 0;
      std::memset(palette + n * 3, v, 3);
    }
  }
  if (xl_setcolorspace_palette(w, kRGB, kDepth8, 6, palette)) return FALSE;

  const RECTL rect = normalised(*targetRect);
  DWORD mirror = 0;
  if (targetRect->right < targetRect->left) mirror |= IMAGE_MIRROR_X;
  if (targetRect->bottom < targetRect->top) mirror |= IMAGE_MIRROR_Y;
  ImageData image;
  image.data =
      Image_ExtractImage(source, width, height, srcPoint, pxlo, TRUE, &image.handle, nullptr, mirror);
  if (!image.data) return FALSE;

  ImageBlockInfo block;
  block.cursorX = rect.left;
  block.cursorY = rect.top;
  block.palette = 1;
  block.colourSpace = kRGB;
  block.depthCode = kDepth1;
  block.compression =
      module && module->compressionPreference == IMAGECOMP_DELTAROW_MMR2 ? IMAGE_COMP_RLE : IMAGE_COMP_NONE;
  if (xl_setcursor(w, rect.left, rect.top) ||
      xl_beginimage(w, kIndexed, kDepth1, width, height, rect.right - rect.left, rect.bottom - rect.top))
    return FALSE;
  if (!MakeImageData(w, (static_cast<uint32_t>(width) + 7) / 8, static_cast<uint32_t>(height), &block,
                     image.data))
    return FALSE;
  return xl_endimage(w) == 0 ? TRUE : FALSE;
}

BOOL Image_DrawImage(PDEV* pdev, SURFOBJ* source, SURFOBJ* mask, LONG width, LONG height,
                     const POINTL* srcPoint, const POINTL* maskPoint, const RECTL* targetRect, XLATEOBJ* pxlo,
                     const float* scale, CLIPOBJ* pco, ImageResoConv* reso, BOOL sourceCopy) {
  (void)mask;
  (void)maskPoint;
  XlWriter* w = writerOf(pdev);
  ImageModule* module = pdev->job.imageModule;
  if (!w || !targetRect || !reso) return FALSE;
  bool deferred = ColorConv_QueryImageConversionType(pdev->job.colorConv) == kDeferred;

  // The header.
  const RECTL rect = normalised(*targetRect);
  ImageHdr hdr;
  hdr.x = static_cast<float>(rect.left);
  hdr.y = static_cast<float>(rect.top);
  if (scale) std::memcpy(hdr.scale, scale, sizeof hdr.scale);
  const LONG imageWidth = reso->on ? reso->width : width;
  const LONG imageHeight = reso->on ? reso->height : height;
  if (imageWidth <= 0 || imageHeight <= 0 || imageWidth > 0xFFFF || imageHeight > 0xFFFF) return FALSE;
  hdr.width = static_cast<uint16_t>(imageWidth);
  hdr.height = static_cast<uint16_t>(imageHeight);
  hdr.sourceFlag = 2;
  hdr.destWidth = rect.right - rect.left;
  hdr.destHeight = rect.bottom - rect.top;
  DWORD mirror = 0;
  if (targetRect->right < targetRect->left) mirror |= IMAGE_MIRROR_X;
  if (targetRect->bottom < targetRect->top) mirror |= IMAGE_MIRROR_Y;

  if (!source) return TRUE;
  const uint32_t srcBits = Image_ConvertBpp(source->iBitmapFormat);
  if (!srcBits) return FALSE;
  const bool palette = srcBits <= 8;
  hdr.colourKind = palette ? IMAGE_KIND_COLORINDEX : IMAGE_KIND_RGB24;
  hdr.bits = palette ? static_cast<uint8_t>(srcBits) : 8;
  hdr.paletteDepth = 8;
  const uint32_t dataBits = palette ? srcBits : 24;
  hdr.dataSize = static_cast<uint32_t>((static_cast<uint64_t>(hdr.width) * dataBits + 7) / 8 * hdr.height);

  // The pixels.
  ImageData image;
  image.data = Image_ExtractImage(source, width, height, srcPoint, pxlo, FALSE, &image.handle, reso, mirror);
  // An image drawn at once after all takes its own clip, which was left
  // for the deferred list to keep.
  RECTL clipBox = rect;
  if (!image.data && deferred) {
    if (Image_OutputZIVImage(pdev, 0) != 0 || !Graph_bDoClipObj(pdev, pco, &clipBox)) return FALSE;
    deferred = false;
    image.data =
        Image_ExtractImage(source, width, height, srcPoint, pxlo, FALSE, &image.handle, reso, mirror);
  }
  if (!image.data) return FALSE;

  // The palette; a non-copy image whose palette has only black and white
  // is drawn black and white.
  std::unique_ptr<BYTE[]> pal;
  BOOL blackAndWhite = sourceCopy ? FALSE : TRUE;
  if (palette) {
    if (!buildPalette(pxlo, srcBits, &pal, &hdr.paletteCount)) return FALSE;
    hdr.paletteBytes = static_cast<uint16_t>(hdr.paletteCount * 3);
    hdr.palette = pal.get();
    for (uint32_t i = 0; i < hdr.paletteCount && blackAndWhite; ++i) {
      const BYTE* e = pal.get() + i * 3;
      const bool black = !e[0] && !e[1] && !e[2];
      const bool white = e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF;
      if (!black && !white) blackAndWhite = FALSE;
    }
  }

  if (ColorJudge_JudgeObjectColor(pdev->job.colorJudge, &pdev->job.pageCtrl.fewColor, pdev, image.data,
                                  hdr.width, hdr.height, hdr.palette, hdr.paletteCount, hdr.colourKind,
                                  static_cast<BYTE>(dataBits), 0) != 0)
    return FALSE;

  if (deferred) {
    const INT rc =
        Image_SaveDataToImagelink(pdev->job.imageList, pco, targetRect, &hdr, &image.handle, &image.data);
    if (rc == 0) return TRUE;
    if (rc != -2 || Image_OutputZIVImage(pdev, 0) != 0 || !Graph_bDoClipObj(pdev, pco, &clipBox))
      return FALSE;
  }

  // Colour conversion: direct pixels in place, in the rows extracted for
  // this call alone (no second image-sized buffer); a palette image through
  // a converted copy of its palette.
  std::unique_ptr<BYTE[]> convertedPal;
  if (palette) {
    convertedPal.reset(new (std::nothrow) BYTE[static_cast<size_t>(hdr.paletteCount) * 3]);
    if (!convertedPal) return FALSE;
  }
  const INT conv = ColorConv_ConvertImage(pdev->job.colorConv, image.data, image.data, hdr.width, hdr.height,
                                          hdr.palette, convertedPal.get(), hdr.paletteCount, hdr.colourKind,
                                          static_cast<BYTE>(dataBits), blackAndWhite, 0);
  uint8_t colourSpace;
  const uint8_t* data = image.data;
  if (conv == 2) {
    colourSpace = kGrey;
    if (palette) {
      hdr.colourKind = IMAGE_KIND_GREYINDEX;
      hdr.paletteBytes = hdr.paletteCount;
    } else {
      hdr.colourKind = IMAGE_KIND_GREY8;
      hdr.dataSize /= 3;
    }
  } else if (conv == 1) {
    colourSpace = kRGB;
  } else {
    return FALSE;
  }
  if (palette) hdr.palette = convertedPal.get();

  // Rotation.
  const uint32_t rotBits = hdr.colourKind == IMAGE_KIND_RGB24   ? 24
                           : hdr.colourKind == IMAGE_KIND_GREY8 ? 8
                                                                : hdr.bits;
  int32_t cursorX = rect.left, cursorY = rect.top;
  const uint8_t* turned = turnImage(pdev, hdr, rotBits, data);
  if (turned) {
    std::swap(hdr.width, hdr.height);
    std::swap(hdr.destWidth, hdr.destHeight);
    if (xl_setpagerotation(w, 90)) return FALSE;
    cursorX = -(rect.top + hdr.destWidth);
    cursorY = rect.left;
    data = turned;
  }

  const uint8_t depthCode = hdr.bits >= 8 || !palette ? kDepth8 : hdr.bits == 4 ? 1 : kDepth1;
  ImageBlockInfo block;
  block.cursorX = cursorX;
  block.cursorY = cursorY;
  block.palette = palette ? 1 : 0;
  block.colourSpace = colourSpace;
  block.depthCode = depthCode;
  const uint32_t rowBits = GetBPP(colourSpace, block.palette, depthCode);

  // A plain source copy may go as JPEG.
  bool sent = false;
  if (module && module->compressionPreference == IMAGECOMP_JPEG && sourceCopy) {
    if (!CmpAndMakeImageData(w, module, &hdr, &block, data)) return FALSE;
    sent = hdr.compressionMethod == IMAGECOMP_JPEG;
  }
  if (!sent) {
    // The rows go out in red, green, blue order (the converted rows and the
    // rotation buffer are this call's own).
    if (colourSpace == kRGB && !palette) BGRtoRGB(const_cast<uint8_t*>(data), hdr.width, hdr.height);
    if (palette && colourSpace == kRGB) BGRtoRGB(hdr.palette, hdr.paletteCount, 1);
    if (xl_setcursor(w, cursorX, cursorY)) return FALSE;
    if (palette ? xl_setcolorspace_palette(w, colourSpace, kDepth8, hdr.paletteBytes, hdr.palette)
                : xl_setcolorspace_simple(w, colourSpace))
      return FALSE;
    if (xl_beginimage(w, palette ? kIndexed : kDirect, depthCode, hdr.width, hdr.height, hdr.destWidth,
                      hdr.destHeight))
      return FALSE;
    block.compression = module && module->compressionPreference == IMAGECOMP_DELTAROW_MMR2
                            ? (colourSpace == kGrey ? IMAGE_COMP_RLE : IMAGE_COMP_DELTAROW)
                            : IMAGE_COMP_NONE;
    if (!MakeImageData(w, (rowBits * hdr.width + 7) / 8, hdr.height, &block, data)) return FALSE;
  }
  if (xl_endimage(w)) return FALSE;
  if (turned && xl_setpagerotation(w, 270)) return FALSE;
  return TRUE;
}

// ---- Deferred images --------------------------------------------------------------------

INT Image_MakeClipInfo(const RECTL* targetRect, CLIPOBJ* pco, ImageClipInfo* out) {
  if (!targetRect || !pco || !out) return -1;
  *out = ImageClipInfo{};
  out->target = *targetRect;
  out->clipId = pco->iUniq;
  out->bounds = pco->rclBounds;
  out->complexity = pco->iDComplexity;
  out->fixedComplexity = pco->iFComplexity;
  out->mode = pco->iMode;
  out->options = pco->fjOptions;
  if (pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) return 0;
  if (pco->iDComplexity != DC_COMPLEX) return -1;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(pco);
  if (!path) return -1;
  PATHDATA* data = nullptr;
  DWORD size = 0, count = 0;
  const INT rc = Graph_GetPathData(path, &data, &size, &count);
  EngDeletePath(path);
  if (rc != 4 || !data) {
    if (data) GlobalFree((HGLOBAL)data);
    return -1;
  }
  out->pathData = (HGLOBAL)data;
  out->pathSize = size;
  out->pathCount = count;
  return 0;
}

INT Image_SaveDataToImagelink(ImageLinkAnchor* list, CLIPOBJ* pco, const RECTL* targetRect,
                              const ImageHdr* hdr, HGLOBAL* handle, LPBYTE* data) {
  if (!list || !hdr || !handle || !data) return -1;
  ImageClipInfo clip{};
  if (Image_MakeClipInfo(targetRect, pco, &clip) != 0) return -1;
  ImageLinkElement* e = Imagelink_AllocElement(list);
  if (!e) {
    if (clip.pathData) GlobalFree(clip.pathData);
    return -2;
  }
  if (Imagelink_SetClipInfoToElement(e, &clip) != 0 || Imagelink_SetImageHdrToElement(e, hdr) != 0 ||
      Imagelink_SetImageDataAddrToElement(e, *data, *handle) != 0) {
    // The data stay the caller's; the clip path goes with the element.
    e->data = nullptr;
    e->dataLock = nullptr;
    Imagelink_FreeElement(list, e, FALSE, TRUE);
    return -1;
  }
  *handle = nullptr;
  *data = nullptr;
  return 0;
}

INT Image_DrawImageFromImagelink(PDEV* pdev) {
  XlWriter* w = writerOf(pdev);
  ImageLinkAnchor* list = pdev ? pdev->job.imageList : nullptr;
  if (!list) return 1;
  ImageModule* module = pdev->job.imageModule;
  for (;;) {
    ImageLinkElement* e = nullptr;
    if (Imagelink_GetTipElementAddr(list, 1, &e) != 0 || !e) return 1;
    if (!w) return 0;
    ImageClipInfo clip{};
    ImageHdr hdr;
    LPBYTE data = nullptr;
    HGLOBAL handle = nullptr;
    if (Imagelink_GetClipInfoFromElement(e, &clip) != 0 || Imagelink_GetImageHdrFromElement(e, &hdr) != 0 ||
        Imagelink_GetImageDataAddrFromElement(e, &data, &handle) != 0 || !hdr.width || !hdr.height)
      return 0;
    if (xl_setrop(w, 0xCC)) return 0;
    CLIPOBJ co{clip.clipId, clip.bounds, clip.complexity, clip.fixedComplexity, clip.mode, clip.options};
    RECTL box = normalised(clip.target);
    if (!Graph_bDoClipObjWithPath(pdev, &co, nullptr, &box, (PATHDATA*)clip.pathData, clip.pathSize,
                                  clip.pathCount))
      return 0;

    float x = hdr.x, y = hdr.y;
    int32_t cursorX = static_cast<int32_t>(x), cursorY = static_cast<int32_t>(y);
    const uint32_t bits = hdr.colourKind == IMAGE_KIND_RGB24 ? 24 : hdr.bits;
    const uint8_t* turned = turnImage(pdev, hdr, bits, data);
    const uint8_t* pixels = data;
    if (turned) {
      const uint16_t heightBefore = hdr.height;
      std::swap(hdr.width, hdr.height);
      std::swap(hdr.destWidth, hdr.destHeight);
      y += hdr.scale[3] != 0.0f ? static_cast<float>(heightBefore) / hdr.scale[3]
                                : static_cast<float>(hdr.destWidth);
      cursorX = -static_cast<int32_t>(y);
      cursorY = static_cast<int32_t>(x);
      if (xl_setpagerotation(w, 90)) return 0;
      pixels = turned;
    }

    ImageBlockInfo block;
    block.cursorX = cursorX;
    block.cursorY = cursorY;
    block.palette = 0;
    block.colourSpace = kRGB;
    block.depthCode = kDepth8;
    bool sent = false;
    if (module && module->compressionPreference == IMAGECOMP_JPEG) {
      if (!CmpAndMakeImageData(w, module, &hdr, &block, pixels)) return 0;
      sent = hdr.compressionMethod == IMAGECOMP_JPEG;
    }
    if (!sent) {
      if (xl_setcursor(w, cursorX, cursorY) || xl_setcolorspace_simple(w, kRGB) ||
          xl_beginimage(w, kDirect, kDepth8, hdr.width, hdr.height, hdr.destWidth, hdr.destHeight))
        return 0;
      BGRtoRGB(const_cast<uint8_t*>(pixels), hdr.width, hdr.height);
      block.compression = module && module->compressionPreference == IMAGECOMP_DELTAROW_MMR2
                              ? IMAGE_COMP_DELTAROW
                              : IMAGE_COMP_NONE;
      if (!MakeImageData(w, hdr.dataSize / hdr.height, hdr.height, &block, pixels)) return 0;
    }
    if (xl_endimage(w)) return 0;
    if (turned && xl_setpagerotation(w, 270)) return 0;
    if (Imagelink_FreeElement(list, e, TRUE, TRUE) != 0) return 0;
  }
}

INT Image_OutputZIVImage(PDEV* pdev, INT keepEngine) {
  if (!pdev) return -1;
  ImageLinkAnchor* list = pdev->job.imageList;
  if (!list || !list->count) return 0;
  if (ColorConv_ConvertZIVImage(pdev->job.colorConv, list, keepEngine) != 0 ||
      !Image_DrawImageFromImagelink(pdev)) {
    Imagelink_FreeAllElements(list, 0);
    return -1;
  }
  return 0;
}
