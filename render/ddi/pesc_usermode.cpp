// The application escapes' per-build functions of ombrgr (pesc.h).
#include "colorconv/colorconv.h"
#include "graph.h"
#include "image_out.h"
#include "pesc.h"

namespace {
constexpr WORD kResolution = 20;
}  // namespace

INT PDL_pesc_outputZIVImage(PDEV* pdev, DWORD partOffset) {
  (void)partOffset;
  return Image_OutputZIVImage(pdev, 1) == 0 ? 1 : 0;
}

BOOL pesc_DoClip(PDEV* pdev, CLIPOBJ* clip) { return Graph_bDoClipObj(pdev, clip, nullptr); }

SIZEL pesc_PrintableSize(PDEV* pdev) {
  const LONG res = (SHORT)DDMS_GetWord(pdev, kResolution);
  const PrinterForm& f = pdev->docForm;
  return SIZEL{PSRealToPixel((DWORD)(f.imageableRight - f.imageableLeft), res) + 1,
               PSRealToPixel((DWORD)(f.imageableBottom - f.imageableTop), res) + 1};
}

// A direct image of colour components makes an undecided page colour; one
// of a single grey component leaves it undecided, as any grey drawing does.
// Either ends the page's few-colour counting, which cannot see its pixels.
void pesc_AfterDirectPart(PDEV* pdev, INT colour) {
  JobState& job = pdev->job;
  if (colour && job.pageCtrl.pageColor == 0) job.pageCtrl.pageColor = 2;
  fewColor_giveup(&job.pageCtrl.fewColor);
}
