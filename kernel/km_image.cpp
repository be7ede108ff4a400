// The kernel build's bitmap calls and image links (km_image.h).
#include "km_image.h"

#include <cstring>

#include "km_ctl.h"
#include "km_ddi.h"
#include "km_platform.h"

namespace {

KmImageLink* linkOf(PDEV* pdev) { return pdev && pdev->pBuild ? pdev->pBuild->imageLink : nullptr; }

}  // namespace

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
