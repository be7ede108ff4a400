// The kernel build's bitmap calls and image links.
//
// Blits (DDI_DrvCopyBits, DDI_DrvStretchBlt, DDI_DrvBitBlt): the raster
// operation is classified here. ROP4 0x0000 and 0xFFFF fill the rectangle
// with grey 0 or 255; 0xAAAA only closes an image link; 0xAAA0 and 0xAAF0
// with a mask surface go to EngBitBlt; the brush-only ROP4s fill with the
// brush; every other ROP4 draws the source (a mask only when its two bytes
// differ and a mask point is given). DrvCopyBits of a source that is not a
// plain bitmap erases the rectangle to white; a destination other than the
// device surface is refused with error 87. The engine's host makes device
// surfaces (type 1) and plain bitmaps (type 0); nothing else reaches here.
// Source pixels are read only inside the source bitmap: a negative source
// point shrinks the image, the size is cut to what the bitmap holds from the
// source point, a stride shorter than a row is refused, and an inverted
// DrvStretchBlt source rectangle is normalised first.
//
// Image links: source bitmaps that arrive as bands of one picture are joined
// on the device by the link commands of the control stream (148 opens a
// link, 149 closes it; km_ctl.h writes each only when the link state
// changes). Before every blit's image CheckLinkImage decides: a plain copy
// (ROP3 0xCC) of a 16-, 24- or 32-bit source continues the open link when it
// comes from the same entry in the same format and its band fits (the same
// width and height; once only one of them agreed, only that one is
// compared from then on); any other image closes the link, and a band that
// does not fit closes it and opens a new one. Fills, paths, text and the
// page end close it first (SendMergeImage), so a link never spans other
// drawing.
#pragma once
#include "image/image_extract.h"
#include "km_graph.h"

// The calling entries of a link.
enum : DWORD { KM_LINK_STRETCHBLT = 0, KM_LINK_COPYBITS = 1, KM_LINK_BITBLT = 2, KM_LINK_NONE = 3 };
// ROP kinds of the blit code: a ROP3, or a full ROP4 with a mask.
enum : INT { KM_ROP3 = 2, KM_ROP4 = 3 };

// The image-link state of a PDEV (7 words, PDEV heap).
struct KmImageLink {
  DWORD entry;  // the entry that opened the link, KM_LINK_NONE for none
  DWORD reserved;
  DWORD width;   // linked width, 0 once no longer compared
  DWORD height;  // linked height, 0 once no longer compared
  DWORD format;  // the source format of the link
  DWORD firstWidth;
  DWORD firstHeight;
};
static_assert(sizeof(KmImageLink) == 28);

BOOL EnableMergeImage(PDEV* pdev);
void DisableMergeImage(PDEV* pdev);
// 1.
INT CheckLinkImage(PDEV* pdev, SURFOBJ* source, const RECTL* dest, INT ropKind, INT rop, DWORD entry,
                   LONG width, LONG height);

// ---- blits and images --------------------------------------------------------------

// One source image with its ROP: the source point and size cut to the
// source bitmap (nothing drawn, TRUE, when nothing is left), the ROP, brush
// and clip set, a resolution reduction prepared, then drawn as a mask image
// or an image. Without a translation only 24-bit sources are accepted.
BOOL DoSourceCopy(PDEV* pdev, CLIPOBJ* clip, SURFOBJ* source, SURFOBJ* mask, LONG width, LONG height,
                  const POINTL* srcPoint, const POINTL* maskPoint, const RECTL* dest, XLATEOBJ* xlo,
                  BRUSHOBJ* brush, const POINTL* brushOrigin, INT ropKind, INT rop);
// 1 when ROP3 0xB8 or 0xE2 with a solid brush draws a source of only black
// and white pixels: it goes as a two-colour mask image.
INT IsRop184(PDEV* pdev, SURFOBJ* source, LONG width, LONG height, const POINTL* srcPoint, XLATEOBJ* xlo,
             BRUSHOBJ* brush, const POINTL* brushOrigin, INT ropKind, INT rop);
// The source as BeginImage, one ReadImage of all rows and EndImage: 1-, 4-
// and 8-bit sources indexed with the translation's table, deeper ones as
// direct 24-bit pixels in the device's byte order; mirrored when the
// rectangle's right is left of its left, flipped when its bottom is above
// its top; sent on a page turned by 90 degrees when the page says so and
// both sides reach 65 pixels. An image whose data would not fit ReadImage's
// 32-bit length is refused before anything is written.
BOOL XL_DrawImage(PDEV* pdev, SURFOBJ* source, SURFOBJ* mask, LONG width, LONG height, const POINTL* srcPoint,
                  const POINTL* maskPoint, const RECTL* dest, XLATEOBJ* xlo, ImageResoConv* reso);
BOOL XL_DrawImageMask(PDEV* pdev, SURFOBJ* source, LONG width, LONG height, const POINTL* srcPoint,
                      const RECTL* dest, XLATEOBJ* xlo);
// The pixel helpers of render/image under the kernel's names.
uint32_t ConvertBpp(ULONG format);
uint8_t CheckXlateObj(XLATEOBJ* xlo, uint32_t bitsPerPixel);
void XlateColor(const uint8_t* src, uint8_t* out, XLATEOBJ* xlo, uint8_t flags, uint32_t bitsPerPixel,
                uint32_t pixels);
void XlateColorAndXbppTo1bppForRop184(const uint8_t* src, uint8_t* out, XLATEOBJ* xlo, uint8_t flags,
                                      uint32_t bitsPerPixel, uint32_t pixels);
void ShiftLeft(const uint8_t* src, uint8_t* out, uint32_t bitCount, uint32_t shift);
// The fills cut a rectangle to a single-rectangle clip that does not hold it.
INT IsSelfClipImage(LONG width, LONG height, CLIPOBJ* clip, const RECTL* rect);
void SelfClipImage(CLIPOBJ* clip, RECTL* out, LONG left, LONG top, LONG right, LONG bottom, void* unused1,
                   void* unused2);
