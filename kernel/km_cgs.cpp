// The kernel graphics state and the writer's cache, reset at every page
// start: the page matrix back to identity, the clip undetermined (the next
// clip decision starts with the page), the cached clip path freed, and
// every cached writer value unknown, so the next setter writes.
#include <cstring>

#include "km_float.h"
#include "km_pdev.h"
#include "km_xl.h"

void xl_initfontcgs(PDEV* pdev) {
  KmFontCache& f = pdev->pBuild->xl.font;
  f.force = 1;
  f.angle = 0;
  f.scaleX = fo_Long(1);
  f.scaleY = fo_Long(1);
  f.shearX = fo_Long(0);
  f.shearY = fo_Long(0);
  f.bold = fo_Long(0);
  f.attributes = 0;
  memset(f.name, 0, sizeof f.name);
  static const char kNoFont[] = "No Font";
  memcpy(f.name, kNoFont, sizeof kNoFont);
  f.size = fo_Long(0);
  f.symbolSet = 0;
  xl_initfontcgs(km_xlwriter(pdev));
}

void xl_initcgs(PDEV* pdev) {
  KmXlCache& c = pdev->pBuild->xl;
  c.rop = 0xFF;
  c.miterLimit = 0xFFFF;
  c.miterLimitReal = fo_Long(-1);
  xl_initcgs(km_xlwriter(pdev));
  xl_initfontcgs(pdev);
}

void init_cgs(PDEV* pdev) {
  KmGraphicsState& gs = pdev->pBuild->gs;
  gs.flags = 0;
  for (FLOATOBJ& f : gs.lineXform) f = fo_Long(0);
  const LONG identity[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) gs.ctm[i] = fo_Long(identity[i]);
  gs.clipKind = KM_CLIP_UNKNOWN;
  gs.clipRect = RECTL{0, 0, 0, 0};
  if (gs.clipPath) EngFreeMem(gs.clipPath);
  gs.clipPath = nullptr;
  gs.clipPathSize = 0;
  gs.clipPathRecords = 0;
  gs.state[0] = gs.state[1] = 0;
  xl_initcgs(pdev);
}
