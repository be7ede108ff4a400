// Transforms from a white point and gamma, their disposal, the engine's
// memory blocks and the transform of BGR pixels.
#include <algorithm>
#include <cstring>

#include "colour/cil_engine.h"

using namespace cil;

void* cil_MAlloc(DWORD bytes) {
  // GHND gives a movable block filled with zeros. It stays locked for its whole life, so the
  // pointer remains valid until cil_MFree.
  HGLOBAL h = GlobalAlloc(GHND, bytes);
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  if (!p) GlobalFree(h);
  return p;
}

void cil_MFree(void* p) {
  if (!p) return;
  // The handle is recovered from the pointer, so p must be the address that cil_MAlloc returned,
  // not one inside the block.
  HGLOBAL h = GlobalHandle(p);
  if (!h) return;
  GlobalUnlock(h);
  GlobalFree(h);
}

namespace {

// The eight corners of the near-white cube, each component 0xEFFF or 0xFFFF,
// through the matrix kept at 16 bits; full white stays full white.
void makeNearWhite(CST_Param* p) {
  for (int c = 0; c < 8; ++c) {
    LONG* out = p->NearWhite + c * 3;
    // The matrix here has no white adaptation, so it would tint white for 5000 K and 9300 K.
    // Fixing this corner pulls the colours near it toward neutral.
    if (c == 7) {
      out[0] = out[1] = out[2] = 0xFFFF;
      continue;
    }
    // Bit 0 is red, bit 1 green and bit 2 blue, the corner order that TetraCube12 expects.
    const long long in[3] = {(c & 1) ? 0xFFFF : 0xEFFF, (c & 2) ? 0xFFFF : 0xEFFF, (c & 4) ? 0xFFFF : 0xEFFF};
    for (int k = 0; k < 3; ++k) {
      const LONG* m = p->Matrix + k * 3;
      // The matrix keeps 14 fractional bits after the shift by 2, and the shift by 14 removes
      // them, leaving a 16-bit value.
      out[k] = (LONG)(((m[0] >> 2) * in[0] + (m[1] >> 2) * in[1] + (m[2] >> 2) * in[2]) >> 14);
    }
  }
}

}  // namespace

LONG cil_Create_CST_Param_WpGm(CST_Param* param, WORD whitePoint, WORD gamma) {
  if (!param) return CIL_ERR_PARAM;
  // Mode becomes usable only at the very end, so any early return leaves a param that converts as
  // a plain copy. Dlut is cleared without being freed, so a param in use has to be disposed first.
  param->Mode = CST_MODE_UNUSABLE;
  param->NearWhiteFlag = 0;
  param->Dlut = nullptr;

  const double *red, *green, *blue;
  DWORD nearWhite;
  switch (whitePoint) {
    case 5000:
      red = d50RedXYZ, green = d50GreenXYZ, blue = d50BlueXYZ, nearWhite = 1;
      break;
    case 6500:
      red = sRedXYZ, green = sGreenXYZ, blue = sBlueXYZ, nearWhite = 0;
      break;
    case 9300:
      red = k9300RedXYZ, green = k9300GreenXYZ, blue = k9300BlueXYZ, nearWhite = 1;
      break;
    default:
      return CIL_ERR_PARAM;
  }
  const Trc256* trc;
  // Gamma is given in tenths: 22 selects 2.2.
  switch (gamma) {
    case 10:
      trc = &gamma10TRC;
      break;
    case 14:
      trc = &gamma14TRC;
      break;
    case 18:
      trc = &gamma18TRC;
      break;
    case 22:
      trc = &gamma22TRC;
      break;
    case 26:
      trc = &gamma26TRC;
      break;
    default:
      return CIL_ERR_PARAM;
  }
  std::copy(trc->begin(), trc->end(), param->RTrc);
  std::copy(trc->begin(), trc->end(), param->GTrc);
  std::copy(trc->begin(), trc->end(), param->BTrc);
  if (!MakeRGB2sRGBMatrixNoWhiteCorrection(red, green, blue, param->Matrix)) return CIL_ERR_PARAM;
  param->NearWhiteFlag = nearWhite;
  if (nearWhite) makeNearWhite(param);
  param->Mode = CST_MODE_MATRIX;
  return CIL_OK;
}

LONG cil_Dispose_CST_Param(CST_Param* param) {
  if (!param) return CIL_ERR_PARAM;
  // Frees only the table, not param itself. The pointer is cleared afterwards, so a second call
  // does no harm.
  cil_MFree(param->Dlut);
  param->Dlut = nullptr;
  param->Mode = CST_MODE_UNUSABLE;
  param->NearWhiteFlag = 0;
  return CIL_OK;
}

void cil_CST_Conv_sBGR(const CST_Param* param, const BYTE* src, BYTE* dst, DWORD pixels) {
  if (!src || !dst) return;
  const bool usable =
      param && (param->Mode == CST_MODE_MATRIX || (param->Mode == CST_MODE_DLUT && param->Dlut));
  if (!usable) {
    // memmove, because the two buffers may overlap.
    if (src != dst) std::memmove(dst, src, (size_t)pixels * 3);
    return;
  }
  const LONG* m = param->Matrix;
  // Pre-shifted by 2 as the 32-bit form would be; the sums are kept in 64
  // bits so that a wide-gamut matrix cannot overflow them.
  const long long ms[9] = {m[0] >> 2, m[1] >> 2, m[2] >> 2, m[3] >> 2, m[4] >> 2,
                           m[5] >> 2, m[6] >> 2, m[7] >> 2, m[8] >> 2};
  for (DWORD i = 0; i < pixels; ++i, src += 3, dst += 3) {
    // Pixels are stored as B, G, R. All three bytes are read before dst is written, so converting
    // in place works.
    const int R = param->RTrc[src[2]], G = param->GTrc[src[1]], B = param->BTrc[src[0]];
    LONG out[3];
    if (param->Mode == CST_MODE_MATRIX) {
      if (param->NearWhiteFlag && R > 0xEFFF && G > 0xEFFF && B > 0xEFFF) {
        const LONG* c[8];
        for (int k = 0; k < 8; ++k) c[k] = param->NearWhite + k * 3;
        // Above 0xEFFF the low 12 bits are the position within the near-white cube. Full white has
        // fractions of 4095, and with a black-side corner of 0xEFFF it yields 4095, the top index
        // of the sRGB table.
        TetraCube12(c, R & 0xFFF, G & 0xFFF, B & 0xFFF, out);
      } else {
        // 14 fractional bits plus 4 more make the shift of 18, which leaves 12 bits: with a factor
        // of 1.0, 65535 becomes 4095.
        for (int k = 0; k < 3; ++k)
          out[k] = (LONG)((ms[k * 3] * R + ms[k * 3 + 1] * G + ms[k * 3 + 2] * B) >> 18);
      }
    } else {
      // The top 4 bits choose the cube and the low 12 the place in it: 0x8400 is cube 8, a quarter
      // of the way. The index is at most 15, so the corner at + 1 stays within the 17 grid points.
      const int ir = R >> 12, ig = G >> 12, ib = B >> 12;
      const WORD* c[8];
      for (int k = 0; k < 8; ++k) {
        const int r = ir + (k & 1), g = ig + ((k >> 1) & 1), b = ib + ((k >> 2) & 1);
        c[k] = param->Dlut + ((size_t)(r * CST_DLUT_GRID + g) * CST_DLUT_GRID + b) * 3;
      }
      TetraCube12(c, R & 0xFFF, G & 0xFFF, B & 0xFFF, out);
    }
    // Colours outside sRGB give values below 0 or above 4095, which would index past the table
    // without the clamp.
    const BYTE r = XYZ2sRGBTrc[std::clamp<LONG>(out[0], 0, 4095)];
    const BYTE g = XYZ2sRGBTrc[std::clamp<LONG>(out[1], 0, 4095)];
    const BYTE b = XYZ2sRGBTrc[std::clamp<LONG>(out[2], 0, 4095)];
    dst[0] = b, dst[1] = g, dst[2] = r;
  }
}
