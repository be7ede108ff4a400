// Picture adjustments (brightness, saturation, contrast) of BGR and grey
// pixels, and the reductions to flat grey and to black.
#include <algorithm>
#include <cstring>

#include "colour/cil.h"

namespace {

// The two create functions turn user settings into fixed-point gains and offsets, which the
// matching convert functions apply to each pixel through one shared rounding and clamping step. A
// record must be converted in the form it was created in, since both forms share storage. The grey
// and black reductions need no record and take rows without padding.
SHORT clampAdjust(SHORT v) { return std::clamp<SHORT>(v, -100, 100); }

LONG fixed(double v) { return (LONG)(v * 65536.0); }  // truncated toward zero

// Each component widened to 16 bits; coefficients pre-shifted by 2.
inline BYTE applyOne(long long sum, LONG offset) {
  // Scaling by 257 adds about 8 bits and the shifted coefficient holds 14, so 22 come off: gain
  // 1.0 on 255 gives 16384 * 65535 >> 22 = 255. Sum and offset are floored separately, then
  // clamped.
  return (BYTE)std::clamp<long long>((sum >> 22) + (offset >> 16), 0, 255);
}

}  // namespace

LONG cil_Create_LCC_Param_sBGR(LCC_Param* param, SHORT brightness, SHORT saturation, SHORT contrast) {
  if (!param) return -1;
  brightness = clampAdjust(brightness);
  saturation = clampAdjust(saturation);
  contrast = clampAdjust(contrast);
  const double l = 1.0 + 0.003 * contrast;
  const double r = saturation < 0 ? 1.0 + 0.005 * saturation : 1.0 + 0.01 * saturation;
  // Each row adds up to l, so greys change only with contrast, while r scales the distance from
  // grey: saturation -100 gives 0.5, +100 gives 2.0.
  const double rows[9] = {
      0.3 * l + 0.7 * r, 0.59 * (l - r),      0.11 * (l - r),       //
      0.3 * (l - r),     0.59 * l + 0.41 * r, 0.11 * (l - r),       //
      0.3 * (l - r),     0.59 * (l - r),      0.11 * l + 0.89 * r,  //
  };
  for (int k = 0; k < 9; ++k) param->BGR.Coef[k] = fixed(rows[k]);
  // Holds white in place at brightness 0: contrast 100 gives l = 1.3 and offset -76.5, floored to
  // -77, and 332 - 77 = 255.
  const LONG offset = fixed((1.0 - l) * 255.0 + 0.5 * brightness);
  param->BGR.Offset[0] = param->BGR.Offset[1] = param->BGR.Offset[2] = offset;
  return 0;
}

LONG cil_Create_LCC_Param_sGray(LCC_Param* param, SHORT brightness, SHORT contrast) {
  if (!param) return -1;
  brightness = clampAdjust(brightness);
  contrast = clampAdjust(contrast);
  const LONG gain = fixed(1.0 + 0.003 * contrast);
  param->Gray.Gain = gain;
  param->Gray.Offset = fixed((1.0 - gain / 65536.0) * 255.0 + 0.5 * brightness);
  return 0;
}

void cil_LCC_Conv_sBGR(const LCC_Param* param, const BYTE* src, BYTE* dst, DWORD pixels) {
  if (!src || !dst) return;
  if (!param) {
    if (src != dst) std::memmove(dst, src, (size_t)pixels * 3);
    return;
  }
  long long c[9];
  for (int k = 0; k < 9; ++k) c[k] = param->BGR.Coef[k] >> 2;
  const LONG* off = param->BGR.Offset;
  for (DWORD i = 0; i < pixels; ++i, src += 3, dst += 3) {
    const long long R = src[2] * 257, G = src[1] * 257, B = src[0] * 257;
    const BYTE r = applyOne(c[0] * R + c[1] * G + c[2] * B, off[0]);
    const BYTE g = applyOne(c[3] * R + c[4] * G + c[5] * B, off[1]);
    const BYTE b = applyOne(c[6] * R + c[7] * G + c[8] * B, off[2]);
    dst[0] = b, dst[1] = g, dst[2] = r;
  }
}

void cil_LCC_Conv_sGray(const LCC_Param* param, const BYTE* src, BYTE* dst, DWORD pixels) {
  if (!src || !dst) return;
  if (!param) {
    if (src != dst) std::memmove(dst, src, pixels);
    return;
  }
  const long long gain = param->Gray.Gain >> 2;
  for (DWORD i = 0; i < pixels; ++i) dst[i] = applyOne(gain * (src[i] * 257), param->Gray.Offset);
}

void cil_ColorToFlatGray(const BYTE* src, BYTE* gray, DWORD width, DWORD height) {
  if (!src || !gray) return;
  const size_t n = (size_t)width * height;
  for (size_t i = 0; i < n; ++i, src += 3) {
    const unsigned b = src[0], g = src[1], r = src[2];
    // The weights add up to 256, so the result stays within a byte; pure red gives 255 * 85 >> 8 =
    // 84.
    gray[i] = (b == g && g == r) ? (BYTE)g : (BYTE)(((r + b) * 85 + g * 86) >> 8);
  }
}

void cil_ColorToBlack(const BYTE* src, BYTE* dst, DWORD width, DWORD height, DWORD /*reserved*/) {
  if (!src || !dst) return;
  const size_t n = (size_t)width * height;
  for (size_t i = 0; i < n; ++i, src += 3, dst += 3) {
    // Only exact white survives: 255, 255, 254 turns black.
    const BYTE v = (src[0] == 255 && src[1] == 255 && src[2] == 255) ? 255 : 0;
    dst[0] = dst[1] = dst[2] = v;
  }
}
