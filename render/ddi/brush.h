// The realized brush the brush code reads (BRUSHOBJ_pvGetRbrush): a
// 36-byte header, the pattern rows (each padded to 32 bits; none for a hatch
// brush) and the colour table at offPalette.
#pragma once
#include "plat/engine.h"

struct RBRUSH {
  ULONG cx;  // pattern size in pixels (pattern brushes)
  ULONG cy;
  ULONG iFormat;     // the pattern's format, or BMF_24BPP for 16, 24 and 32 bits
  ULONG fl;          // the pattern's bitmap flags with BMF_TOPDOWN
  ULONG cPalette;    // entries of the colour table (0 without one)
  ULONG offPalette;  // 36 + size of the bits
  ULONG iHatch;      // 0-5 the standard hatches, 6 or more a pattern
  ULONG reserved[2];
};
static_assert(sizeof(RBRUSH) == 36);
