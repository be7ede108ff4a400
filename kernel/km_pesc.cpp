// The application escapes' per-build functions of the kernel build
// (render/ddi/pesc.h): a direct image closes an open image link at its first
// part, is clipped through the kernel's clip state, measures the page with
// FLOATOBJ arithmetic and leaves the page colour as it is.
#include "km_float.h"
#include "km_graph.h"
#include "pesc.h"

namespace {
constexpr WORD kResolution = 20;

// An extent in PS reals (1/18432 inch) in device pixels, plus one.
LONG pixelsPlusOne(LONG psReal, LONG resolution) {
  FLOATOBJ f = fo_Long(psReal);
  FLOATOBJ_MulLong(&f, resolution);
  FLOATOBJ_DivLong(&f, PSREAL_PER_INCH);
  FLOATOBJ_AddLong(&f, 1);
  return FLOATOBJ_GetLong(&f);
}
}  // namespace

INT PDL_pesc_outputZIVImage(PDEV* pdev, DWORD partOffset) {
  if (partOffset == 0) SendMergeImage(pdev);
  return 1;
}

BOOL pesc_DoClip(PDEV* pdev, CLIPOBJ* clip) { return bDoClipObj(pdev, clip, nullptr); }

SIZEL pesc_PrintableSize(PDEV* pdev) {
  const LONG res = (SHORT)DDMS_GetWord(pdev, kResolution);
  const PrinterForm& f = pdev->docForm;
  return SIZEL{pixelsPlusOne(f.imageableRight - f.imageableLeft, res),
               pixelsPlusOne(f.imageableBottom - f.imageableTop, res)};
}

void pesc_AfterDirectPart(PDEV* pdev, INT colour) {
  (void)pdev;
  (void)colour;
}
