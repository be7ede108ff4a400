// Image output: the engine's bitmap calls (DrvCopyBits, DrvBitBlt,
// DrvStretchBlt, DrvStretchBltROP) turned into PCL XL fills and images.
//
// Every call goes through one dispatcher, Image_BitBlt, which decides by the
// ROP4:
// - 0x0000 and 0xFFFF fill the target rectangle black or white;
// - the ROP4s made of pattern and destination only fill it with the brush
//   (0xAAA0 and 0xAAF0 only without a mask surface);
// - 0xAAAA only writes the images waiting in the deferred list;
// - any other ROP4 whose two bytes are equal draws the source as an image
//   with that ROP3;
// - everything else is handed back to the engine (EngBitBlt) after the
//   deferred images are written.
// Before any fill or hand-back the deferred images are written, so the
// drawing order on the page is kept.
//
// A source image is read out of the source surface only inside its stated
// size and stride (render/image/image_extract.h): the source point is
// clamped to the surface (a negative coordinate shrinks the image by as
// much), the colours are judged and converted, the size may be reduced to
// the target resolution (settings 1302 and 350), and on a page whose images
// are turned an image larger than 64 pixels both ways is sent turned by 90
// degrees (SetPageRotation 90 around it, 270 after). Rows go out top-down
// as BeginImage, ReadImage blocks and EndImage: 24-bit sources as direct RGB
// (blue and red exchanged just before they are sent), 1-, 4- and 8-bit
// sources as indexed images whose palette is the translation's table, filled
// up with black to exactly the 2, 16 or 256 entries the depth can index (a
// printer refuses an indexed image under a palette of any other size). With
// the compression preference JPEG (image module) a plain source copy is first
// offered to the JPEG compressor; with run-length or delta-row the blocks
// are compressed run-length in grey and delta-row in RGB. ROP3 0xB8 and 0xE2
// with a solid brush and a source of only black and white pixels go as a
// 1-bit mask image with a black and white palette.
//
// When the image/colour engine converts images, plain 24-bit source copies
// wait in the job's deferred list (render/image/imagelink.h) with a copy of
// their clip, and are converted together and drawn by Image_OutputZIVImage
// (at the next drawing of another kind, at the page end, or at a new image
// series). A failed flush frees the whole list.
//
// A source surface that is not a plain bitmap is never read: DrvCopyBits
// erases the target to white instead. Missing arguments fail with
// ERROR_INVALID_PARAMETER; every other failure fails the call with FALSE.
#pragma once
#include "image/image.h"
#include "image/image_extract.h"
#include "image/imagelink.h"
#include "image_shared.h"
#include "pdev.h"

// The DDI entry points.
BOOL DDI_DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                     POINTL* pptlSrc);
BOOL DDI_DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                   ROP4 rop4);
// The colour adjustment, halftone origin and stretch mode take no part.
BOOL DDI_DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                       POINTL* pptlMask, ULONG iMode);
// As DrvStretchBlt, with the brush (the halftone origin as its origin) and
// the ROP4.
BOOL DDI_DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                          POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4);

// The dispatcher (see above). The source size is the source rectangle's.
BOOL Image_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  RECTL* targetRect, RECTL* srcRect, POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush,
                  POINTL* brushOrigin, ROP4 rop4);

// One source image with its ROP3: the source point clamped, the ROP, brush
// and clip set, a reduction prepared, then drawn as a mask image or an
// image. Without a translation only 24-bit sources are accepted.
BOOL Image_DoSourceCopy(PDEV* pdev, CLIPOBJ* pco, SURFOBJ* source, SURFOBJ* mask, LONG width, LONG height,
                        const POINTL* srcPoint, const POINTL* maskPoint, const RECTL* targetRect,
                        XLATEOBJ* pxlo, BRUSHOBJ* brush, const POINTL* brushOrigin, BYTE objectKind,
                        BYTE rop3);

// The source as a 1-bit image with a two-colour palette.
BOOL Image_DrawImageMask(PDEV* pdev, SURFOBJ* source, LONG width, LONG height, const POINTL* srcPoint,
                         const RECTL* targetRect, XLATEOBJ* pxlo);

// The source as an image of the given (reduced) size and scale.
BOOL Image_DrawImage(PDEV* pdev, SURFOBJ* source, SURFOBJ* mask, LONG width, LONG height,
                     const POINTL* srcPoint, const POINTL* maskPoint, const RECTL* targetRect, XLATEOBJ* pxlo,
                     const float* scale, CLIPOBJ* pco, ImageResoConv* reso, BOOL sourceCopy);

// Stores an image in the deferred list with its clip: 0, the data then
// belong to the list (*data and *handle cleared); -1 for a missing list or
// header or a clip that cannot be kept; -2 when no element can be had.
INT Image_SaveDataToImagelink(ImageLinkAnchor* list, CLIPOBJ* pco, const RECTL* targetRect,
                              const ImageHdr* hdr, HGLOBAL* handle, LPBYTE* data);

// The clip information of a deferred image: the target rectangle, the clip
// object's leading fields and, for a complex clip, its path records (a
// global block the caller frees). 0, or -1 without a clip object, for
// another complexity or when the path cannot be copied whole.
INT Image_MakeClipInfo(const RECTL* targetRect, CLIPOBJ* pco, ImageClipInfo* out);

// Draws and frees the deferred images first to last: 1 when all were drawn
// (or there were none), 0 at the first failure.
INT Image_DrawImageFromImagelink(PDEV* pdev);

// Converts and draws the deferred images; keepEngine 0 converts them
// without the image/colour engine and ends the deferral. 0 (also for an
// empty list); -1 on failure, after which the list is empty.
INT Image_OutputZIVImage(PDEV* pdev, INT keepEngine);
