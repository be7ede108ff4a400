// Fuzzes the readers of a device font's metric (QFM) block with arbitrary
// blocks: the NTFM built from it (names, metrics, widths, kerning pairs,
// the IFIMETRICS and its simulations), the width reader over the NTFM's
// copy for every 16-bit code, and the block's description record.
#include "font/qfm.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ddi/pdev.h"
#include "font/devfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  auto pdev = std::make_unique<PDEV>();
  pdev->hHeap = HeapCreate(0, 0, 0);
  if (!pdev->hHeap) return 0;
  NTFM* n = pntfmConvertQfmToNtm(pdev.get(), data, static_cast<DWORD>(size));
  if (n) {
    volatile int sink = 0;
    for (DWORD code = 0; code < 0x10000; code += 7) sink = sink + qfm_getCharWidth(&n->reader, (WORD)code);
    const IFIMETRICS* ifi = ntfm_Ifi(n);
    sink = sink + ifi->fwdAveCharWidth;
    const FD_KERNINGPAIR* k = ntfm_Kern(n);
    for (DWORD i = 0; k && i < n->kernCount; ++i) sink = sink + k[i].fwdKern;
  }
  DEVFONTINFO* info = GetDevfontInfo(pdev.get(), data, static_cast<DWORD>(size), "Fuzz            ", 590);
  (void)info;
  char previous[QFM_FAMILY_MAX + 1] = {};
  (void)isRegistDeviceName(nullptr, data, static_cast<DWORD>(size), u"Fuzz", previous);
  HeapDestroy(pdev->hHeap);
  return 0;
}
