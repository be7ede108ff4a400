// Building blocks of the colour engine: constant tables, matrix helpers,
// profile tag readers and the table interpolation. Exposed for the engine's
// own files and its tests.
#pragma once
#include <array>
#include <cstddef>

#include "colour/cil.h"

namespace cil {

// ---- constant tables -------------------------------------------------------
// XYZ of the primaries, each {X, Y, Z}.
extern const double sRedXYZ[3], sGreenXYZ[3], sBlueXYZ[3];        // 6500 K
extern const double d50RedXYZ[3], d50GreenXYZ[3], d50BlueXYZ[3];  // 5000 K
extern const double k9300RedXYZ[3], k9300GreenXYZ[3], k9300BlueXYZ[3];
extern const double d50XYZ[3];  // connection space white
extern const double d65XYZ[3];
extern const double XYZ2sRGBMatrix[9];
// Chromaticities x, y of the white adaptation primaries.
extern const double wtRedxy[2], wtGreenxy[2], wtBluexy[2];

using Trc256 = std::array<WORD, 256>;
// Entry i = (i / 255)^gamma x 65535, rounded.
extern const Trc256 gamma10TRC, gamma14TRC, gamma18TRC, gamma22TRC, gamma26TRC;
// Entry i = 255 x sRGB encoding of i / 4095, rounded.
extern const std::array<BYTE, 4096> XYZ2sRGBTrc;

// ---- byte order and matrices -----------------------------------------------
// Big-endian values as stored in a profile.
WORD ReverseEndian16(WORD v);
DWORD ReverseEndian32(DWORD v);
WORD ReadBE16(const BYTE* p);
DWORD ReadBE32(const BYTE* p);

// 3 x 3 matrices of doubles in row order; out may alias an input.
void mulmat33(const double* a, const double* b, double* out);
void mulcoemat33(const double* coef, const double* m, double* out);
double det33(const double* m);
double yoinshi33(const double* m, int row, int col);
int inv33(const double* m, double* out);

// 16.16 matrix of the transform from primaries given as columns of P,
// without any white adaptation. false when an element does not fit.
bool MakeRGB2sRGBMatrixNoWhiteCorrection(const double* red, const double* green, const double* blue,
                                         LONG* matrix);
// White adaptation from the white (wX, wY, wZ) to D65, followed by XYZ ->
// linear sRGB. false on a zero divisor.
bool MakeXYZ2sRGBFloatMatrix(const double* white, double* a);
// Matrix form of a profile: primaries scaled to the white, then adapted.
// false on a zero divisor or an element that does not fit.
bool MakeRGB2sRGBMatrix(const double* red, const double* green, const double* blue, const double* white,
                        LONG* matrix);

// ---- curves and tables -----------------------------------------------------
// curve[i] = (i / 255)^gamma x 65535, truncated.
void Gamma2Lut(double gamma, WORD* curve);
// A curveType tag (type signature checked by the caller) into 256 entries.
// false when the tag is too small for its entry count.
bool TrcTag2Trc(const BYTE* tag, DWORD size, WORD* curve);
// Resamples n entries to m (first and last kept, linear in between,
// truncated). n >= 2 unless n == m.
void MakeLutfromMft16Table(const WORD* src, DWORD n, WORD* dst, DWORD m);
void MakeLutfromMft8Table(const BYTE* src, DWORD n, WORD* dst, DWORD m);

// A lut16Type or lut8Type tag, pointing into the tag's bytes.
struct Mft16 {
  int gridPoints;
  int inEntries;
  int outEntries;
  const BYTE* in;    // 3 x inEntries big-endian u16
  const BYTE* clut;  // gridPoints^3 x 3 big-endian u16
  const BYTE* out;   // 3 x outEntries big-endian u16
};
struct Mft8 {
  int gridPoints;
  const BYTE* in;    // 3 x 256 bytes
  const BYTE* clut;  // gridPoints^3 x 3 bytes
  const BYTE* out;   // 3 x 256 bytes
};
// false unless the tag is a 3-in, 3-out table with at least two grid points
// (and, for lut16, 2..4096 table entries) that fits within size.
bool Lut16Type2Mft(const BYTE* tag, DWORD size, Mft16* mft);
bool Lut8Type2Mft(const BYTE* tag, DWORD size, Mft8* mft);

// Tetrahedral interpolation of the table at (x, y, z), each 0..1; 16-bit
// results (8-bit grid values count as value x 256).
void TetraHydraHokanMft16(const Mft16& mft, double x, double y, double z, int* out);
void TetraHydraHokanMft8(const Mft8& mft, double x, double y, double z, int* out);

// CIE 1976 L*a*b* -> XYZ with the white (Xn, 1, Zn).
void Lab2XYZ(double L, double a, double b, double Xn, double Zn, double* xyz);

// Connection spaces of a table's output.
enum class Pcs { XYZ, Lab };
// Fill param->Dlut (allocated by the caller) and the input curves.
bool MakeRGB2sRGBDlutFromLut16(const Mft16& mft, Pcs pcs, const double* white, CST_Param* param);
bool MakeRGB2sRGBDlutFromLut8(const Mft8& mft, Pcs pcs, const double* white, CST_Param* param);

// Reads until size bytes came or the file ended; the bytes read.
size_t huge_read(HANDLE file, void* buf, size_t size);

// Integer tetrahedral interpolation inside one cube: corners in the order
// (r, g, b) = 000, 100, 010, 110, 001, 101, 011, 111, three values each;
// fractions 0..4095; each output = (sum weight x corner) >> 16, the weights
// summing to 4096. The fractions' order picks the tetrahedron; on a tie both
// candidates give the same value.
template <class T>
void TetraCube12(const T* const c[8], int fr, int fg, int fb, LONG* out) {
  int i1, i2;          // the two inner corners
  int w0, w1, w2, w3;  // weights of corner 000, i1, i2, 111
  if (fr >= fg) {
    if (fg >= fb) {  // r >= g >= b
      i1 = 1, i2 = 3, w0 = 4096 - fr, w1 = fr - fg, w2 = fg - fb, w3 = fb;
    } else if (fr >= fb) {  // r >= b > g
      i1 = 1, i2 = 5, w0 = 4096 - fr, w1 = fr - fb, w2 = fb - fg, w3 = fg;
    } else {  // b > r >= g
      i1 = 4, i2 = 5, w0 = 4096 - fb, w1 = fb - fr, w2 = fr - fg, w3 = fg;
    }
  } else {
    if (fr >= fb) {  // g > r >= b
      i1 = 2, i2 = 3, w0 = 4096 - fg, w1 = fg - fr, w2 = fr - fb, w3 = fb;
    } else if (fg >= fb) {  // g >= b > r
      i1 = 2, i2 = 6, w0 = 4096 - fg, w1 = fg - fb, w2 = fb - fr, w3 = fr;
    } else {  // b > g > r
      i1 = 4, i2 = 6, w0 = 4096 - fb, w1 = fb - fg, w2 = fg - fr, w3 = fr;
    }
  }
  for (int k = 0; k < 3; ++k) {
    // 64-bit sums: corner values of a wide-gamut transform may pass 16 bits.
    long long s = (long long)w0 * c[0][k] + (long long)w1 * c[i1][k] + (long long)w2 * c[i2][k] +
                  (long long)w3 * c[7][k];
    out[k] = (LONG)(s >> 16);
  }
}

}  // namespace cil
