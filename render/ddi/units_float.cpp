// The PS-real conversions of the user-mode build, in the processor's floats.
#include <cstdint>

#include "pdev.h"

namespace {

// A length out of the 32-bit range (from a form the DEVMODE made
// nonsensical) saturates instead of wrapping.
LONG toLong(long double v) {
  if (!(v > -2147483648.0L)) return INT32_MIN;
  if (v >= 2147483647.0L) return INT32_MAX;
  return (LONG)v;
}

}  // namespace

// The factors are single-precision constants; the products are formed in
// extended precision, as the engine's floating-point unit would.
LONG PSRealToPixel(DWORD psReal, LONG resolution) {
  const float k = 1.0f / 18432.0f;
  return toLong((long double)psReal * (long double)resolution * (long double)k);
}

LONG PSRealToMicron(DWORD psReal) {
  const float k = 1.0f / 18432.0f;
  return toLong((long double)psReal * 25400.0L * (long double)k);
}

LONG MicronToPSReal(LONG micron) {
  const float k = 1.0f / 25400.0f;
  return toLong((long double)micron * 18432.0L * (long double)k);
}
