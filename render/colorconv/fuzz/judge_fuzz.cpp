// Fuzzes colour judging and few-colour counting on images of any size,
// depth, palette and page state, and merging a few-colour record read back
// damaged: every buffer is exactly as long as its contract says, so a read
// past it shows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "colorconv/colorconv.h"
#include "ddi/pdev.h"

namespace {

struct Source {
  const uint8_t* p;
  size_t n, at = 0;
  uint8_t byte() { return at < n ? p[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Source s{data, size};
  static PDEV* pdev = (PDEV*)calloc(1, PDEV_BLOCK_SIZE);
  std::memset((void*)&pdev->job.pageCtrl, 0, sizeof pdev->job.pageCtrl);
  const uint8_t flags = s.byte();
  if (flags & 1)
    pdev->job.pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN;
  pdev->job.pageCtrl.pageColor = (flags >> 1) & 3;
  pdev->job.jobInfo.vagueAutoColor = (flags >> 3) & 1;
  FewColorInfo* few = &pdev->job.pageCtrl.fewColor;
  fewColor_init(few, (flags >> 4) & 1, s.byte() % 16, s.byte() % 3);

  static const DWORD kBits[] = {1, 4, 8, 24, 16, 0};
  const DWORD bits = kBits[s.byte() % 6];
  const DWORD kind = (s.byte() & 1) ? COLORCONV_KIND_INDEX : COLORCONV_KIND_BGR24;
  const LONG width = s.byte() % 40, height = s.byte() % 40;
  const DWORD paletteCount = s.byte();
  std::vector<BYTE> palette((size_t)paletteCount * 3);
  for (BYTE& b : palette) b = s.byte();
  const size_t bytes = kind == COLORCONV_KIND_BGR24 ? (size_t)width * height * 3
                                                    : ((size_t)width * bits + 7) / 8 * (size_t)height;
  std::vector<BYTE> image(bytes ? bytes : 1);
  for (BYTE& b : image) b = s.byte();

  ColorJudgeInfo info{};
  ColorJudge_JudgeObjectColor(&info, few, pdev, image.data(), width, height,
                              palette.empty() ? nullptr : palette.data(), paletteCount, kind, bits, 0);
  if (kind == COLORCONV_KIND_BGR24 && bits == 24)
    ColorJudge_JudgeObjectColorForGrayH(&info, image.data(), width, height, 0, 0, kind, bits, 0, flags >> 7);

  // A record as a stored page may bring it back, merged into this page's.
  FewColorInfo other;
  uint8_t* raw = (uint8_t*)&other;
  for (size_t i = 0; i < sizeof other; ++i) raw[i] = s.byte();
  fewColor_margeInfo(few, &other);
  BYTE arg = 2;
  fewColor_addColorCountBits(few, &arg);
  return 0;
}
