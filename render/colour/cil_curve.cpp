// Curves, profile lookup tables and their interpolation, L*a*b* to XYZ, and
// the building of the 17 x 17 x 17 table of a transform.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "colour/cil_engine.h"

namespace cil {

namespace {

// n entries -> m entries: first and last kept, linear in between at position
// i x (n - 1) / (m - 1), truncated. Integer arithmetic keeps the result exact;
// an entry past the last is never read.
template <class Get>
void resample(Get get, DWORD n, WORD* dst, DWORD m) {
  // m must be at least 2, because d divides below, and n at least 1, because n - 1 is taken on an
  // unsigned value.
  const uint64_t d = m - 1;
  for (DWORD i = 0; i < m; ++i) {
    uint64_t pos = (uint64_t)i * (n - 1);
    // The new position splits into source entry k and a remainder in units of 1/d. Going from 256
    // to 4096 entries, i = 100 gives 25500 / 4095, so k = 6 and rem = 930, a blend of entries 6
    // and 7. At the last i the remainder is 0, which keeps k + 1 inside the source.
    uint64_t k = pos / d, rem = pos % d;
    if (rem == 0) {
      dst[i] = get(k);
    } else {
      dst[i] = (WORD)(((uint64_t)get(k) * (d - rem) + (uint64_t)get(k + 1) * rem) / d);
    }
  }
}

// Packs four characters in big-endian order, so the result compares directly with ReadBE32 of a
// signature in the tag.
constexpr DWORD sig(const char (&s)[5]) {
  return ((DWORD)(BYTE)s[0] << 24) | ((DWORD)(BYTE)s[1] << 16) | ((DWORD)(BYTE)s[2] << 8) | (DWORD)(BYTE)s[3];
}

}  // namespace

void Gamma2Lut(double gamma, WORD* curve) {
  for (int i = 0; i < 256; ++i) {
    double v = std::pow(i / 255.0, gamma);
    if (!(v > 0.0)) v = 0.0;  // also NaN
    // The limits are applied before the cast, because converting a double outside the range of
    // WORD is undefined. A negative gamma gets here with infinity at i = 0.
    if (v > 1.0) v = 1.0;
    curve[i] = (WORD)(v * 65535.0);
  }
}

bool TrcTag2Trc(const BYTE* tag, DWORD size, WORD* curve) {
  if (size < 12) return false;
  DWORD n = ReadBE32(tag + 8);
  // Compared in 64 bits, so a huge entry count cannot wrap round and pass the check.
  if ((uint64_t)n * 2 > (uint64_t)size - 12) return false;
  const BYTE* e = tag + 12;
  if (n == 0) {
    // No entries means the identity curve; 257 stretches 0..255 to exactly 0..65535.
    for (int i = 0; i < 256; ++i) curve[i] = (WORD)(i * 257);
  } else if (n == 1) {
    // A single entry is a gamma with 8 fractional bits, not a sample: 0x0200 is 2.0.
    Gamma2Lut(ReadBE16(e) / 256.0, curve);
  } else {
    resample([e](uint64_t k) { return ReadBE16(e + 2 * k); }, n, curve, 256);
  }
  return true;
}

void MakeLutfromMft16Table(const WORD* src, DWORD n, WORD* dst, DWORD m) {
  resample([src](uint64_t k) { return src[k]; }, n, dst, m);
}

void MakeLutfromMft8Table(const BYTE* src, DWORD n, WORD* dst, DWORD m) {
  // The byte becomes the high half of the word, so 255 gives 65280, the value that buildDlut
  // decodes as L* = 100.
  resample([src](uint64_t k) { return (WORD)(src[k] << 8); }, n, dst, m);
}

bool Lut16Type2Mft(const BYTE* tag, DWORD size, Mft16* mft) {
  // The size test comes first, so the bytes up to offset 51 can be read. On any failure mft is
  // left untouched.
  if (size < 52 || ReadBE32(tag) != sig("mft2") || tag[8] != 3 || tag[9] != 3) return false;
  int g = tag[10];
  int n = ReadBE16(tag + 48), m = ReadBE16(tag + 50);
  if (g < 2 || n < 2 || n > 4096 || m < 2 || m > 4096) return false;
  uint64_t gridBytes = (uint64_t)g * g * g * 3 * 2;
  // Input tables, grid and output tables follow one another after the 52-byte head, each entry two
  // bytes and each set three channels wide. For n = m = 256 and g = 17 the tag needs 52 + 1536 +
  // 29478 + 1536 bytes.
  if (52 + 6 * (uint64_t)n + gridBytes + 6 * (uint64_t)m > size) return false;
  mft->gridPoints = g;
  mft->inEntries = n;
  mft->outEntries = m;
  // These are pointers into the tag, not copies, so its buffer must outlive mft.
  mft->in = tag + 52;
  mft->clut = mft->in + 6 * n;
  mft->out = mft->clut + gridBytes;
  return true;
}

bool Lut8Type2Mft(const BYTE* tag, DWORD size, Mft8* mft) {
  if (size < 48 || ReadBE32(tag) != sig("mft1") || tag[8] != 3 || tag[9] != 3) return false;
  int g = tag[10];
  if (g < 2) return false;
  uint64_t gridBytes = (uint64_t)g * g * g * 3;
  // This type has fixed tables of 3 x 256 = 768 bytes on either side of the grid, and no entry
  // counts to read.
  if (48 + 768 + gridBytes + 768 > size) return false;
  mft->gridPoints = g;
  mft->in = tag + 48;
  mft->clut = mft->in + 768;
  mft->out = mft->clut + gridBytes;
  return true;
}

namespace {

// Tetrahedral interpolation in an N^3 grid of three outputs; value(index)
// gives a 16-bit grid value.
template <class Value>
void tetra(int n, Value value, double x, double y, double z, int* out) {
  const double c[3] = {x, y, z};
  int base[3], step[3];
  double f[3];
  for (int a = 0; a < 3; ++a) {
    double s = (n - 1) * std::clamp(c[a], 0.0, 1.0);
    int i = (int)s;
    // On the upper face there is no next grid point. A step of 0 makes both corners of this axis
    // the same, so nothing past the grid is read.
    if (i >= n - 1) {
      base[a] = n - 1, step[a] = 0, f[a] = 0.0;
    } else {
      base[a] = i, step[a] = 1, f[a] = s - i;
    }
  }
  // Grid index of a corner (bit 0 red, bit 1 green, bit 2 blue).
  auto corner = [&](int bits) {
    int r = base[0] + ((bits & 1) ? step[0] : 0);
    int g = base[1] + ((bits & 2) ? step[1] : 0);
    int b = base[2] + ((bits & 4) ? step[2] : 0);
    // Red varies slowest and blue fastest, with three values for each grid point.
    return ((size_t)(r * n + g) * n + b) * 3;
  };
  const double fr = f[0], fg = f[1], fb = f[2];
  int i1, i2;
  double w0, w1, w2, w3;
  // The order of the fractions picks one of six tetrahedra. The path runs from corner 000 to 111,
  // stepping first along the axis with the largest fraction; i1 and i2 are the corners it passes.
  // For fractions 0.7, 0.5, 0.2 these are 1 and 3, with weights 0.3, 0.2, 0.3, 0.2. The weights
  // add up to 1 in each case.
  if (fr >= fg) {
    if (fg >= fb) {
      i1 = 1, i2 = 3, w0 = 1 - fr, w1 = fr - fg, w2 = fg - fb, w3 = fb;
    } else if (fr >= fb) {
      i1 = 1, i2 = 5, w0 = 1 - fr, w1 = fr - fb, w2 = fb - fg, w3 = fg;
    } else {
      i1 = 4, i2 = 5, w0 = 1 - fb, w1 = fb - fr, w2 = fr - fg, w3 = fg;
    }
  } else {
    if (fr >= fb) {
      i1 = 2, i2 = 3, w0 = 1 - fg, w1 = fg - fr, w2 = fr - fb, w3 = fb;
    } else if (fg >= fb) {
      i1 = 2, i2 = 6, w0 = 1 - fg, w1 = fg - fb, w2 = fb - fr, w3 = fr;
    } else {
      i1 = 4, i2 = 6, w0 = 1 - fb, w1 = fb - fg, w2 = fg - fr, w3 = fr;
    }
  }
  size_t c0 = corner(0), c1 = corner(i1), c2 = corner(i2), c3 = corner(7);
  for (int k = 0; k < 3; ++k) {
    // The added 0.5 makes the cast below round to nearest, as the grid values are not negative.
    double v = w0 * value(c0 + k) + w1 * value(c1 + k) + w2 * value(c2 + k) + w3 * value(c3 + k) + 0.5;
    out[k] = (int)v;
  }
}

}  // namespace

void TetraHydraHokanMft16(const Mft16& mft, double x, double y, double z, int* out) {
  const BYTE* g = mft.clut;
  tetra(
      mft.gridPoints, [g](size_t i) { return (double)ReadBE16(g + 2 * i); }, x, y, z, out);
}

void TetraHydraHokanMft8(const Mft8& mft, double x, double y, double z, int* out) {
  const BYTE* g = mft.clut;
  tetra(
      mft.gridPoints, [g](size_t i) { return (double)(g[i] * 256); }, x, y, z, out);
}

void Lab2XYZ(double L, double a, double b, double Xn, double Zn, double* xyz) {
  double t, y;
  // Both branches meet at L = 8, where y is about 0.008856. L = 100 with a = b = 0 gives t = 1 and
  // so the white itself.
  if (L >= 8.0) {
    t = (L + 16.0) / 116.0;
    y = t * t * t;
  } else {
    y = L / 903.3;
    t = y * 7.787 + 16.0 / 116.0;
  }
  double u = t + a / 500.0, w = t - b / 200.0;
  // 0.206893 is about the cube root of 0.008856. Below it the inverse is the straight line, which
  // also handles negative u.
  xyz[0] = u > 0.206893 ? Xn * u * u * u : Xn * (u - 16.0 / 116.0) / 7.787;
  xyz[1] = y;
  xyz[2] = w > 0.206893 ? Zn * w * w * w : Zn * (w - 16.0 / 116.0) / 7.787;
}

namespace {

// Shared part of building the table once the profile grid can be sampled:
// sample(x, y, z, out) gives the three 16-bit grid results, already passed
// through the output tables.
template <class Sample>
bool buildDlut(Sample sample, Pcs pcs, const double* white, CST_Param* param) {
  double a[9];
  if (!param->Dlut || !MakeXYZ2sRGBFloatMatrix(white, a)) return false;
  WORD* grid = param->Dlut;
  for (int r = 0; r < CST_DLUT_GRID; ++r) {
    for (int g = 0; g < CST_DLUT_GRID; ++g) {
      for (int b = 0; b < CST_DLUT_GRID; ++b) {
        int v[3];
        // Coordinates are those after the input curves, which stay in param and are applied to
        // each pixel before the grid lookup.
        sample(r / 16.0, g / 16.0, b / 16.0, v);
        double xyz[3];
        if (pcs == Pcs::Lab) {
          // L* is 100 at 65280, while a* and b* are 0 at 32768 and move by 1 for every 256.
          Lab2XYZ(v[0] * 100.0 / 65280.0, v[1] / 256.0 - 128.0, v[2] / 256.0 - 128.0, d50XYZ[0], d50XYZ[2],
                  xyz);
        } else {
          // In the XYZ encoding 32768 stands for 1.0.
          for (int k = 0; k < 3; ++k) xyz[k] = v[k] / 32768.0;
        }
        // Moves values relative to the connection space white onto the profile's own white, which
        // is the white that matrix a adapts to D65.
        xyz[0] *= white[0] / d50XYZ[0];
        xyz[1] *= white[1];
        xyz[2] *= white[2] / d50XYZ[2];
        // Same index order as in cil_CST_Conv_sBGR; the two must change together.
        WORD* p = grid + ((size_t)(r * CST_DLUT_GRID + g) * CST_DLUT_GRID + b) * 3;
        for (int k = 0; k < 3; ++k) {
          double o = (a[k * 3] * xyz[0] + a[k * 3 + 1] * xyz[1] + a[k * 3 + 2] * xyz[2]) * 65535.0;
          // Linear values are stored here; the sRGB encoding follows at conversion time. The
          // negated test also sends NaN to 0.
          p[k] = !(o > 0.0) ? 0 : o >= 65535.0 ? 65535 : (WORD)o;
        }
      }
    }
  }
  return true;
}

}  // namespace

bool MakeRGB2sRGBDlutFromLut16(const Mft16& mft, Pcs pcs, const double* white, CST_Param* param) {
  // The curves are written before buildDlut can fail, so on false param already holds new curves.
  WORD* curves[3] = {param->RTrc, param->GTrc, param->BTrc};
  WORD outTab[3][4096];
  for (int c = 0; c < 3; ++c) {
    const BYTE* in = mft.in + 2 * (size_t)c * mft.inEntries;
    resample([in](uint64_t k) { return ReadBE16(in + 2 * k); }, mft.inEntries, curves[c], 256);
    const BYTE* out = mft.out + 2 * (size_t)c * mft.outEntries;
    resample([out](uint64_t k) { return ReadBE16(out + 2 * k); }, mft.outEntries, outTab[c], 4096);
  }
  auto sample = [&mft, &outTab](double x, double y, double z, int* v) {
    TetraHydraHokanMft16(mft, x, y, z, v);
    // Dividing by 16 turns a 16-bit result into an index of the 4096 entries: 65535 gives 4095.
    for (int k = 0; k < 3; ++k) v[k] = outTab[k][std::clamp(v[k] / 16, 0, 4095)];
  };
  return buildDlut(sample, pcs, white, param);
}

bool MakeRGB2sRGBDlutFromLut8(const Mft8& mft, Pcs pcs, const double* white, CST_Param* param) {
  WORD* curves[3] = {param->RTrc, param->GTrc, param->BTrc};
  WORD outTab[3][4096];
  for (int c = 0; c < 3; ++c) {
    MakeLutfromMft8Table(mft.in + 256 * c, 256, curves[c], 256);
    MakeLutfromMft8Table(mft.out + 256 * c, 256, outTab[c], 4096);
  }
  auto sample = [&mft, &outTab](double x, double y, double z, int* v) {
    TetraHydraHokanMft8(mft, x, y, z, v);
    for (int k = 0; k < 3; ++k) v[k] = outTab[k][std::clamp(v[k] / 16, 0, 4095)];
  };
  return buildDlut(sample, pcs, white, param);
}

}  // namespace cil
