// Byte order, 3 x 3 matrix helpers and the matrices of a transform.
#include <cmath>

#include "colour/cil_engine.h"

namespace cil {

// The shift works on an int, so the cast is needed to drop the bits above 16.
WORD ReverseEndian16(WORD v) { return (WORD)((v >> 8) | (v << 8)); }

DWORD ReverseEndian32(DWORD v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter.
WORD ReadBE16(const BYTE* p) { return (WORD)((p[0] << 8) | p[1]); }

DWORD ReadBE32(const BYTE* p) {
  return ((DWORD)p[0] << 24) | ((DWORD)p[1] << 16) | ((DWORD)p[2] << 8) | (DWORD)p[3];
}

void mulmat33(const double* a, const double* b, double* out) {
  // The product is collected in r first, which lets callers pass the same array as input and
  // output.
  double r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  for (int k = 0; k < 9; ++k) out[k] = r[k];
}

void mulcoemat33(const double* coef, const double* m, double* out) {
  // Multiplies row i by coef[i], the same as diag(coef) x m. Each element depends only on its own
  // place in m, so m may be scaled in place.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i * 3 + j] = coef[i] * m[i * 3 + j];
}

double det33(const double* m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

double yoinshi33(const double* m, int row, int col) {
  // The 2 x 2 minor without row and col, signed by position.
  double e[4];
  int n = 0;
  // The four elements are gathered in row order, so e reads as a 2 x 2 matrix.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != row && j != col) e[n++] = m[i * 3 + j];
  double minor = e[0] * e[3] - e[1] * e[2];
  return ((row + col) % 2) ? -minor : minor;
}

int inv33(const double* m, double* out) {
  double d = det33(m);
  // A singular matrix returns 0 and leaves out unwritten.
  if (d == 0.0) return 0;
  double r[9];
  // Row and column are swapped in the call because the adjugate is the transposed cofactor matrix.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = yoinshi33(m, j, i) / d;  // adjugate / det
  for (int k = 0; k < 9; ++k) out[k] = r[k];
  return 1;
}

namespace {

// x 65536, truncated toward zero; false when the value has no 16.16 form.
bool toFixed(const double* m, LONG* out) {
  for (int k = 0; k < 9; ++k) {
    double v = m[k] * 65536.0;
    // The lower limit is one below the LONG minimum because truncation goes toward zero:
    // -2147483648.5 still fits. Elements before a failing one have already been written.
    if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0) return false;
    out[k] = (LONG)v;
  }
  return true;
}

void columns(const double* c0, const double* c1, const double* c2, double* m) {
  // With the primaries as columns, the matrix times (R, G, B) is the sum of the primaries weighted
  // by those amounts, which is XYZ.
  for (int i = 0; i < 3; ++i) {
    m[i * 3] = c0[i];
    m[i * 3 + 1] = c1[i];
    m[i * 3 + 2] = c2[i];
  }
}

}  // namespace

bool MakeRGB2sRGBMatrixNoWhiteCorrection(const double* red, const double* green, const double* blue,
                                         LONG* matrix) {
  double p[9], m[9];
  columns(red, green, blue, p);
  // RGB to XYZ is applied first, then XYZ to linear sRGB. For the 6500 K primaries the first
  // element is about 1.0001, stored as 65543.
  mulmat33(XYZ2sRGBMatrix, p, m);
  return toFixed(m, matrix);
}

bool MakeXYZ2sRGBFloatMatrix(const double* white, double* a) {
  double q[9], qi[9];
  const double* xy[3] = {wtRedxy, wtGreenxy, wtBluexy};
  // Each column of q is one adaptation primary as x, y, z with z = 1 - x - y. The inverse turns a
  // colour into amounts of these primaries.
  for (int c = 0; c < 3; ++c) {
    q[c] = xy[c][0];
    q[3 + c] = xy[c][1];
    q[6 + c] = 1.0 - xy[c][0] - xy[c][1];
  }
  if (!inv33(q, qi)) return false;

  double sw = white[0] + white[1] + white[2];
  double s65 = d65XYZ[0] + d65XYZ[1] + d65XYZ[2];
  if (sw == 0.0) return false;
  double w[3] = {white[0] / sw, white[1] / sw, 0};
  w[2] = 1.0 - w[0] - w[1];
  double d[3] = {d65XYZ[0] / s65, d65XYZ[1] / s65, 0};
  d[2] = 1.0 - d[0] - d[1];

  double f[3];
  for (int i = 0; i < 3; ++i) {
    const double* row = qi + i * 3;
    double num = row[0] * d[0] + row[1] * d[1] + row[2] * d[2];
    double den = row[0] * w[0] + row[1] * w[1] + row[2] * w[2];
    if (den == 0.0) return false;
    // The ratio of D65 to the source white in this primary. The factor w[1] / d[1] keeps the
    // luminance, so the source white lands on D65 with its own Y.
    f[i] = num / den * w[1] / d[1];
  }
  double t[9];
  mulcoemat33(f, qi, t);  // diag(f) x Qi
  // Relies on mulmat33 accepting t as both input and output.
  mulmat33(q, t, t);
  mulmat33(XYZ2sRGBMatrix, t, a);
  for (int k = 0; k < 9; ++k)
    if (!std::isfinite(a[k])) return false;
  return true;
}

bool MakeRGB2sRGBMatrix(const double* red, const double* green, const double* blue, const double* white,
                        LONG* matrix) {
  double m[9];
  columns(red, green, blue, m);
  double scale[3];
  for (int i = 0; i < 3; ++i) {
    // The sum of a row is the X, Y or Z of equal full RGB. A row adding up to 0.5 against a white
    // of 0.9642 is scaled by 1.9284.
    double sum = m[i * 3] + m[i * 3 + 1] + m[i * 3 + 2];
    if (sum == 0.0) return false;
    scale[i] = white[i] / sum;
  }
  mulcoemat33(scale, m, m);  // equal RGB now gives the white
  double a[9];
  if (!MakeXYZ2sRGBFloatMatrix(white, a)) return false;
  mulmat33(a, m, m);
  return toFixed(m, matrix);
}

}  // namespace cil
