// The kernel build's bitmap calls and image links.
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
