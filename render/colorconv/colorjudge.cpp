// Colour judging of objects and images for automatic colour.
#include <cstring>

#include "colorconv/colorconv.h"
#include "ddi/pdev.h"
#include "job/page_store.h"

namespace {

using GrayTest = INT (*)(BYTE, BYTE, BYTE);

// 1 colour, 2 / 3 grey (strict / vague).
LONG judgeFullColor(const BYTE* data, LONG width, LONG height, bool strict) {
  // Rows are taken as packed, three bytes a pixel without padding, so the image is scanned as one
  // run. The factors are widened before they are multiplied. An image without pixels counts as
  // grey.
  const size_t n = (size_t)width * (size_t)height;
  if (strict) {
    for (size_t i = 0; i < n; ++i, data += 3)
      if (data[0] != data[1] || data[1] != data[2]) return COLORJUDGE_COLOR;
    return COLORJUDGE_STRICT_GRAY;
  }
  for (size_t i = 0; i < n; ++i, data += 3)
    if (!_ColoJudge_IsVagueGrayPixel(data[0], data[1], data[2])) return COLORJUDGE_COLOR;
  return COLORJUDGE_VAGUE_GRAY;
}

// `table` holds 2^bits entries (the palette, black past its count).
LONG judgeIndexColor(const BYTE* data, LONG width, LONG height, const BYTE* table, DWORD paletteCount,
                     DWORD bits, bool strict) {
  // Judges the palette entries first and then looks pixels up in that result, so the grey test
  // runs once an entry and not once a pixel. A coloured entry matters only if some pixel uses it.
  const GrayTest test = strict ? _ColoJudge_IsStrictGrayPixel : _ColoJudge_IsVagueGrayPixel;
  const LONG gray = strict ? COLORJUDGE_STRICT_GRAY : COLORJUDGE_VAGUE_GRAY;
  const DWORD entries = 1u << bits;
  const DWORD used = paletteCount < entries ? paletteCount : entries;
  // Which entries are grey, once; an all-grey palette needs no pixel.
  bool isGray[256];
  bool allGray = true;
  for (DWORD i = 0; i < entries; ++i) {
    isGray[i] = test(table[i * 3], table[i * 3 + 1], table[i * 3 + 2]) != 0;
    if (i < used && !isGray[i]) allGray = false;
  }
  if (allGray) return gray;
  // Rows start on a byte boundary: 10 pixels of 1 bit take 2 bytes, 5 pixels of 4 bits take 3.
  const size_t stride = ((size_t)width * bits + 7) / 8;
  for (LONG y = 0; y < height; ++y, data += stride) {
    for (LONG x = 0; x < width; ++x) {
      DWORD index;
      if (bits == 8) {
        index = data[x];
      } else if (bits == 4) {
        // The left pixel of a pair sits in the high four bits. With 1 bit a pixel, likewise, the
        // leftmost pixel is the top bit.
        index = (x & 1) ? (data[x >> 1] & 0x0F) : (data[x >> 1] >> 4);
      } else {
        index = (data[x >> 3] >> (7 - (x & 7))) & 1;
      }
      if (!isGray[index]) return COLORJUDGE_COLOR;
    }
  }
  return gray;
}

}  // namespace

INT _ColoJudge_IsStrictGrayPixel(BYTE b0, BYTE b1, BYTE b2) { return b0 == b1 && b1 == b2 ? 1 : 0; }

// Grey here means that the lowest and highest channel lie within a tolerance of the average: 5 for
// averages up to 191, 2 from 192 on. Example: 100, 104, 108 has sum 312 and tolerance 5; 297 <=
// 300 and 327 >= 324, so it is grey. 200, 204, 208 has sum 612 and tolerance 2; 606 <= 600 fails,
// so it is colour.
INT _ColoJudge_IsVagueGrayPixel(BYTE b0, BYTE b1, BYTE b2) {
  if (b0 == b1 && b1 == b2) return 1;
  static const int kTolerance[4] = {5, 5, 5, 2};
  const int sum = b0 + b1 + b2;
  // The average is at most 255, so the index stays within 0 to 3.
  const int tolerance = kTolerance[(sum / 3) / 64];
  int lo = b0, hi = b0;
  if (b1 < lo) lo = b1;
  if (b2 < lo) lo = b2;
  if (b1 > hi) hi = b1;
  if (b2 > hi) hi = b2;
  // avg - tolerance <= lo and avg + tolerance >= hi, times 3: exact.
  return sum - 3 * tolerance <= 3 * lo && sum + 3 * tolerance >= 3 * hi ? 1 : 0;
}

INT ColorJudge_InitColorJudgeInfo(ColorJudgeInfo** info) {
  if (!info) return -1;
  *info = (ColorJudgeInfo*)GlobalAlloc(GPTR, sizeof(ColorJudgeInfo));
  // On -2 the caller's pointer is null. A new record starts zeroed, because GPTR clears the
  // memory.
  return *info ? 0 : -2;
}

INT ColorJudge_DisposeColorJudgeInfo(ColorJudgeInfo** info) {
  if (!info) return -1;
  // The caller's pointer is cleared afterwards, so disposing of the same variable twice does no
  // harm.
  if (*info) GlobalFree((HGLOBAL)*info);
  *info = nullptr;
  return 0;
}

INT ColorJudge_JudgeObjectColor(ColorJudgeInfo* info, FewColorInfo* few, PDEV* pdev, const BYTE* data,
                                LONG width, LONG height, const BYTE* palette, DWORD paletteCount,
                                DWORD colorKind, DWORD bitsPerPixel, DWORD reserved) {
  // A null pdev becomes a null job, which the called function refuses with -1 after marking the
  // record as not judged.
  return ColorJudge_JudgeObjectColorOnJob(info, few, pdev ? &pdev->job : nullptr, data, width, height,
                                          palette, paletteCount, colorKind, bitsPerPixel, reserved);
}

// Does two separate things with one image: it judges colour or grey for the job, and it adds the
// image's colours to the few-colour record. The judgement is stored in info before the job is
// told, so it stays readable when a later step fails.
INT ColorJudge_JudgeObjectColorOnJob(ColorJudgeInfo* info, FewColorInfo* few, JobState* job, const BYTE* data,
                                     LONG width, LONG height, const BYTE* palette, DWORD paletteCount,
                                     DWORD colorKind, DWORD bitsPerPixel, DWORD /*reserved*/) {
  if (!info) return -1;
  if (!job || !few || !data || width < 0 || height < 0) {
    info->judgement = COLORJUDGE_NOT_JUDGED;
    return -1;
  }
  const bool direct = colorKind == COLORCONV_KIND_BGR24 && bitsPerPixel == 24;
  const bool indexed = colorKind == COLORCONV_KIND_INDEX &&
                       (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8) && palette;
  // The palette as a whole table, so no index reads past the caller's.
  BYTE table[256 * 3];
  if (indexed) {
    const DWORD entries = 1u << bitsPerPixel;
    const DWORD used = paletteCount < entries ? paletteCount : entries;
    // A 4-bit image with 3 palette entries copies 9 bytes and zeroes the other 39, so indexes 3 to
    // 15 read as black.
    std::memcpy(table, palette, used * 3);
    std::memset(table + used * 3, 0, (entries - used) * 3);
  }

  INT rc = 0;
  LONG judgement = COLORJUDGE_NOT_JUDGED;
  bool judged = false;
  // When this test holds, the image is not judged and info keeps COLORJUDGE_NOT_JUDGED, yet the
  // colours are still counted below.
  if (!jobOutput_isFixedAutoColorMode(job)) {
    const bool strict = jobOutput_isFixedVagueAutoColor(job) == 1;
    if (direct) {
      judgement = judgeFullColor(data, width, height, strict);
      judged = true;
    } else if (indexed) {
      judgement = judgeIndexColor(data, width, height, table, paletteCount, bitsPerPixel, strict);
      judged = true;
    } else {
      rc = -1;
    }
  }
  info->judgement = judgement;
  // Only a colour result touches the job; a grey one leaves its mode alone.
  if (judged && judgement == COLORJUDGE_COLOR && jobOutput_setColorModeToColor(job) != 0) rc = -1;

  if (rc == 0 && few->enable) {
    INT counted;
    if (direct)
      counted = fewColor_countColorsInDIB(few, data, width, height, 24, 1, nullptr);
    else if (indexed)
      counted = fewColor_countColorsInDIB(few, data, width, height, bitsPerPixel, 1, table);
    else
      counted = -1;
    if (counted != 0) rc = -1;
  }
  return rc;
}

INT ColorJudge_JudgeObjectColorForGrayH(ColorJudgeInfo* info, const BYTE* data, LONG width, LONG height,
                                        DWORD /*reserved1*/, DWORD /*reserved2*/, DWORD colorKind,
                                        DWORD bitsPerPixel, DWORD /*reserved3*/, DWORD useLast) {
  if (!info || !data) return -1;
  // An earlier result can spare the scan. Colour is reused only when useLast is 1, strict grey
  // regardless of it. Vague grey is not enough, since its channels may differ slightly, so those
  // pixels are tested again strictly. Answers 1 for colour and 2 for grey.
  if (useLast == 1 && info->judgement == COLORJUDGE_COLOR) return 1;
  if (info->judgement == COLORJUDGE_STRICT_GRAY) return 2;
  if (colorKind != COLORCONV_KIND_BGR24 || bitsPerPixel != 24 || width < 0 || height < 0) return -1;
  return judgeFullColor(data, width, height, true) == COLORJUDGE_COLOR ? 1 : 2;
}
