// Graphics-engine stand-in: the engine's software floating-point objects,
// IEEE binary64 values in their 8 bytes.
#include <cmath>
#include <cstring>

#include "plat/engine_km.h"

namespace {

// Copying the bytes avoids both alignment demands and aliasing trouble from reading a FLOATOBJ as
// a double.
double get(const FLOATOBJ* pf) {
  double d;
  std::memcpy(&d, pf, sizeof d);
  return d;
}

void set(FLOATOBJ* pf, double d) {
  // volatile keeps the compiler from carrying the value in a wider format.
  volatile double v = d;
  double r = v;
  std::memcpy(pf, &r, sizeof r);
}

}  // namespace

// Each float and each LONG has an exact double, so setting from either loses nothing.
PLATAPI void FLOATOBJ_SetFloat(PFLOATOBJ pf, FLOATL f) { set(pf, (double)f); }
PLATAPI void FLOATOBJ_SetLong(PFLOATOBJ pf, LONG l) { set(pf, (double)l); }

PLATAPI LONG FLOATOBJ_GetLong(PFLOATOBJ pf) {
  double d = get(pf);
  // NaN has to go first: it fails both range tests, and converting it to an integer is undefined.
  if (std::isnan(d)) return 0;
  // The limits clamp, because a cast outside the LONG range is undefined.
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return (LONG)-2147483647 - 1;
  return (LONG)d;  // toward zero
}

// NaN passes both comparisons and is converted as NaN.
PLATAPI FLOATL FLOATOBJ_GetFloat(PFLOATOBJ pf) {
  double d = get(pf);
  // Out of the float range: the infinity of its sign, as the conversion does.
  if (d > 3.4028234663852886e38) return HUGE_VALF;
  if (d < -3.4028234663852886e38) return -HUGE_VALF;
  return (FLOATL)d;
}

// Both operands are read before the result is stored, so pf and pf1 may be the same object; adding
// it to itself doubles it. The other operations follow this pattern.
PLATAPI void FLOATOBJ_Add(PFLOATOBJ pf, PFLOATOBJ pf1) { set(pf, get(pf) + get(pf1)); }
PLATAPI void FLOATOBJ_AddFloat(PFLOATOBJ pf, FLOATL f) { set(pf, get(pf) + (double)f); }
PLATAPI void FLOATOBJ_AddLong(PFLOATOBJ pf, LONG l) { set(pf, get(pf) + (double)l); }
PLATAPI void FLOATOBJ_Sub(PFLOATOBJ pf, PFLOATOBJ pf1) { set(pf, get(pf) - get(pf1)); }
PLATAPI void FLOATOBJ_SubFloat(PFLOATOBJ pf, FLOATL f) { set(pf, get(pf) - (double)f); }
PLATAPI void FLOATOBJ_SubLong(PFLOATOBJ pf, LONG l) { set(pf, get(pf) - (double)l); }
PLATAPI void FLOATOBJ_Mul(PFLOATOBJ pf, PFLOATOBJ pf1) { set(pf, get(pf) * get(pf1)); }
PLATAPI void FLOATOBJ_MulFloat(PFLOATOBJ pf, FLOATL f) { set(pf, get(pf) * (double)f); }
PLATAPI void FLOATOBJ_MulLong(PFLOATOBJ pf, LONG l) { set(pf, get(pf) * (double)l); }
// Dividing by zero follows IEEE rules: an infinity, or NaN for 0 / 0.
PLATAPI void FLOATOBJ_Div(PFLOATOBJ pf, PFLOATOBJ pf1) { set(pf, get(pf) / get(pf1)); }
PLATAPI void FLOATOBJ_DivFloat(PFLOATOBJ pf, FLOATL f) { set(pf, get(pf) / (double)f); }
PLATAPI void FLOATOBJ_DivLong(PFLOATOBJ pf, LONG l) { set(pf, get(pf) / (double)l); }
PLATAPI void FLOATOBJ_Neg(PFLOATOBJ pf) { set(pf, -get(pf)); }
// An exact comparison without tolerance: NaN equals nothing, not even itself, and -0 equals +0.
PLATAPI BOOL FLOATOBJ_Equal(PFLOATOBJ pf, PFLOATOBJ pf1) { return get(pf) == get(pf1); }
PLATAPI BOOL FLOATOBJ_EqualLong(PFLOATOBJ pf, LONG l) { return get(pf) == (double)l; }
PLATAPI BOOL FLOATOBJ_GreaterThan(PFLOATOBJ pf, PFLOATOBJ pf1) { return get(pf) > get(pf1); }
PLATAPI BOOL FLOATOBJ_GreaterThanLong(PFLOATOBJ pf, LONG l) { return get(pf) > (double)l; }
PLATAPI BOOL FLOATOBJ_LessThan(PFLOATOBJ pf, PFLOATOBJ pf1) { return get(pf) < get(pf1); }
PLATAPI BOOL FLOATOBJ_LessThanLong(PFLOATOBJ pf, LONG l) { return get(pf) < (double)l; }
