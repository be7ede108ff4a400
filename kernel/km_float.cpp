// The kernel build's FLOATOBJ mathematics and unit conversions.
#include "km_float.h"

#include <cstring>

#include "ddi/pdev.h"

namespace {

// The 32-bit float 3.141592.
constexpr ULONG kPiBits = 0x40490FD8;

FLOATOBJ copy(FLOATOBJ x) { return x; }

FLOATOBJ add(FLOATOBJ a, FLOATOBJ b) {
  FLOATOBJ_Add(&a, &b);
  return a;
}
FLOATOBJ sub(FLOATOBJ a, FLOATOBJ b) {
  FLOATOBJ_Sub(&a, &b);
  return a;
}
FLOATOBJ mul(FLOATOBJ a, FLOATOBJ b) {
  FLOATOBJ_Mul(&a, &b);
  return a;
}
FLOATOBJ div(FLOATOBJ a, FLOATOBJ b) {
  FLOATOBJ_Div(&a, &b);
  return a;
}
bool gt(FLOATOBJ a, FLOATOBJ b) { return FLOATOBJ_GreaterThan(&a, &b); }
bool lt(FLOATOBJ a, FLOATOBJ b) { return FLOATOBJ_LessThan(&a, &b); }
bool eqLong(FLOATOBJ a, LONG l) { return FLOATOBJ_EqualLong(&a, l); }
bool gtLong(FLOATOBJ a, LONG l) { return FLOATOBJ_GreaterThanLong(&a, l); }
bool ltLong(FLOATOBJ a, LONG l) { return FLOATOBJ_LessThanLong(&a, l); }

// Through 32-bit float precision.
FLOATOBJ round32(FLOATOBJ x) { return fo_Float(FLOATOBJ_GetFloat(&x)); }

FLOATOBJ halfPi() {
  FLOATOBJ p = fo_Pi();
  FLOATOBJ_DivFloat(&p, 2.0f);
  return p;
}
FLOATOBJ twoPi() {
  FLOATOBJ p = fo_Pi();
  FLOATOBJ_MulFloat(&p, 2.0f);
  return p;
}

// An unsigned 32-bit integer as a FLOATOBJ.
FLOATOBJ fromDword(DWORD v) {
  if (v <= 0x7FFFFFFFu) return fo_Long((LONG)v);
  FLOATOBJ f = fo_Long((LONG)(v >> 1));
  FLOATOBJ_MulLong(&f, 2);
  FLOATOBJ_AddLong(&f, (LONG)(v & 1));
  return f;
}

}  // namespace

FLOATOBJ fo_Long(LONG l) {
  FLOATOBJ f;
  FLOATOBJ_SetLong(&f, l);
  return f;
}

FLOATOBJ fo_Float(FLOATL v) {
  FLOATOBJ f;
  FLOATOBJ_SetFloat(&f, v);
  return f;
}

FLOATOBJ fo_Pi(void) {
  FLOATL pi;
  static_assert(sizeof pi == sizeof kPiBits);
  std::memcpy(&pi, &kPiBits, sizeof pi);
  return fo_Float(pi);
}

LONG RadToDeg(FLOATOBJ radians) {
  FLOATOBJ_MulLong(&radians, 180);
  FLOATOBJ pi = fo_Pi();
  FLOATOBJ_Div(&radians, &pi);
  return FLOATOBJ_GetLong(&radians);
}

FLOATOBJ DegToRad(LONG degrees) {
  FLOATOBJ r = fo_Pi();
  FLOATOBJ_DivLong(&r, 180);
  FLOATOBJ_MulLong(&r, degrees);
  return r;
}

FLOATOBJ foFact(LONG n) {
  FLOATOBJ r = fo_Long(1);
  for (LONG i = 2; i <= n; ++i) FLOATOBJ_MulLong(&r, i);
  return r;
}

FLOATOBJ foPow(FLOATOBJ x, LONG n) {
  FLOATOBJ r = fo_Long(1);
  if (n >= 0) {
    for (LONG i = 0; i < n; ++i) FLOATOBJ_Mul(&r, &x);
  } else {
    for (LONG i = 0; i > n; --i) FLOATOBJ_Div(&r, &x);
  }
  return r;
}

FLOATOBJ foSin(FLOATOBJ x) {
  FLOATOBJ pi = fo_Pi();
  bool negate = false;
  if (gt(x, pi)) {
    x = sub(x, pi);
    negate = true;
  }
  FLOATOBJ sum = fo_Long(0);
  const FLOATOBJ minusOne = fo_Long(-1);
  for (LONG k = 0; k <= 9; ++k) {
    FLOATOBJ term = mul(foPow(minusOne, k), foPow(x, 2 * k + 1));
    term = div(term, foFact(2 * k + 1));
    sum = add(sum, term);
  }
  if (negate) FLOATOBJ_Neg(&sum);
  return sum;
}

FLOATOBJ foCos(FLOATOBJ x) {
  if (gt(x, fo_Pi())) x = sub(twoPi(), x);
  return foSin(add(x, halfPi()));
}

FLOATOBJ foAbs(FLOATOBJ x) {
  if (ltLong(x, 0)) FLOATOBJ_MulLong(&x, -1);
  return x;
}

FLOATOBJ foSqrt(FLOATOBJ x) {
  if (!gtLong(x, 0)) return fo_Long(0);
  FLOATOBJ estimate = gtLong(x, 1) ? copy(x) : fo_Long(1);
  FLOATOBJ previous;
  do {
    previous = round32(estimate);
    FLOATOBJ next = add(div(x, previous), previous);
    FLOATOBJ_DivLong(&next, 2);
    estimate = round32(next);
  } while (lt(estimate, previous));
  return previous;
}

FLOATOBJ foArctan(FLOATOBJ x) {
  int flag = 0;
  FLOATOBJ t;
  if (gtLong(x, 1)) {
    t = div(fo_Long(1), x);
    flag = 1;
  } else if (ltLong(x, -1)) {
    t = div(fo_Long(1), x);
    flag = -1;
  } else {
    t = round32(x);
  }
  FLOATOBJ p = fo_Long(0);
  for (LONG n = 10; n >= 1; --n) {
    FLOATOBJ num = fo_Long(n);
    FLOATOBJ_MulLong(&num, n);
    num = mul(mul(num, t), t);
    FLOATOBJ den = add(fo_Long(2 * n + 1), p);
    p = div(num, den);
  }
  FLOATOBJ r = div(t, add(fo_Long(1), p));
  if (flag > 0) return sub(halfPi(), r);
  if (flag < 0) {
    FLOATOBJ m = halfPi();
    FLOATOBJ_Neg(&m);
    return sub(m, r);
  }
  return r;
}

FLOATOBJ foArcsin(FLOATOBJ x) {
  if (eqLong(x, 1)) return halfPi();
  if (eqLong(x, -1)) {
    FLOATOBJ m = halfPi();
    FLOATOBJ_Neg(&m);
    return m;
  }
  FLOATOBJ xr = round32(x);
  FLOATOBJ s = foSqrt(sub(fo_Long(1), mul(xr, xr)));
  if (eqLong(s, 0)) return fo_Long(0);
  return foArctan(div(xr, s));
}

FLOATOBJ GetOblique(FLOATOBJ x, FLOATOBJ y) {
  if (eqLong(x, 0)) return foAbs(y);
  if (eqLong(y, 0)) return foAbs(x);
  FLOATOBJ s = add(mul(x, x), mul(y, y));
  if (eqLong(s, 1)) return s;
  return foSqrt(s);
}

LONG GetAngle(FLOATOBJ x, FLOATOBJ y) {
  if (gtLong(x, 0) && eqLong(y, 0)) return 0;
  if (eqLong(x, 0) && gtLong(y, 0)) return 90;
  if (ltLong(x, 0) && eqLong(y, 0)) return 180;
  if (eqLong(x, 0) && ltLong(y, 0)) return 270;
  if (eqLong(x, 0) && eqLong(y, 0)) return 0;
  FLOATOBJ h = GetOblique(x, y);
  FLOATOBJ c = div(x, h);
  LONG a = RadToDeg(foArcsin(div(y, h)));
  if (ltLong(c, 0)) return 180 - a;
  if (a < 0) return a + 360;
  return a;
}

FLOATOBJ foHypot(FLOATOBJ x, FLOATOBJ y) {
  if (ltLong(x, 0)) FLOATOBJ_Neg(&x);
  if (ltLong(y, 0)) FLOATOBJ_Neg(&y);
  if (lt(x, y)) {
    FLOATOBJ t = x;
    x = y;
    y = t;
  }
  if (!eqLong(y, 0)) {
    for (int round = 0; round < 3; ++round) {
      FLOATOBJ r = div(y, x);
      r = mul(r, r);
      r = div(r, add(fo_Long(4), r));
      FLOATOBJ step = mul(x, r);
      FLOATOBJ_MulLong(&step, 2);
      x = add(x, step);
      y = mul(y, r);
    }
  }
  return x;
}

LONG FLOATLONG2LONG(FLOATL f) {
  FLOATOBJ o = fo_Float(f);
  return FLOATOBJ_GetLong(&o);
}

LONG PFLOAT2LONG(const FLOATL* f) { return f ? FLOATLONG2LONG(*f) : 0; }

// ---- unit conversions of page geometry ------------------------------------------------

LONG PSRealToPixel(DWORD psReal, LONG resolution) {
  FLOATOBJ v = fromDword(psReal);
  FLOATOBJ_MulLong(&v, resolution);
  FLOATOBJ_DivLong(&v, PSREAL_PER_INCH);
  return FLOATOBJ_GetLong(&v);
}

LONG MicronToPSReal(LONG micron) {
  FLOATOBJ v = fo_Long(micron);
  FLOATOBJ_MulLong(&v, PSREAL_PER_INCH);
  FLOATOBJ_DivLong(&v, 25400);
  return FLOATOBJ_GetLong(&v);
}

LONG PSRealToMicron(DWORD psReal) {
  FLOATOBJ v = fromDword(psReal);
  FLOATOBJ_MulLong(&v, 25400);
  FLOATOBJ_DivLong(&v, PSREAL_PER_INCH);
  return FLOATOBJ_GetLong(&v);
}
