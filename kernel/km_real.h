// KmReal: the kernel build's number type of the shared page geometry
// (render/job/page_layout_impl.h). It holds a FLOATOBJ and makes every
// load, operation and comparison one call of the engine's FLOATOBJ_
// services, so that an expression of the geometry written for floats runs
// on FLOATOBJs in the order it is written:
// - a float32 value loads with FLOATOBJ_SetFloat, an integer with
//   FLOATOBJ_SetLong;
// - +, -, x, / are FLOATOBJ_Add, _Sub, _Mul, _Div on the left operand;
//   unary minus is FLOATOBJ_Neg; <, >, == are FLOATOBJ_LessThan,
//   _GreaterThan, _Equal;
// - a value a record keeps as float32 is stored with FLOATOBJ_GetFloat, a
//   truncated integer with FLOATOBJ_GetLong (clamped to the 32-bit range,
//   NaN 0); an absolute value negates a value below 0.
// The engine's FLOATOBJ is wider than float32, so values carried between
// records round only where a record stores them.
#pragma once
#include "job/page_layout_impl.h"
#include "plat/engine_km.h"

class KmReal {
 public:
  KmReal() { FLOATOBJ_SetLong(&v_, 0); }
  KmReal(FLOAT f) { FLOATOBJ_SetFloat(&v_, f); }  // NOLINT: loads as the float code reads
  explicit KmReal(FLOATOBJ f) : v_(f) {}
  static KmReal fromLong(LONG l) {
    KmReal r;
    FLOATOBJ_SetLong(&r.v_, l);
    return r;
  }
  FLOATOBJ fo() const { return v_; }
  FLOAT f32() const {
    FLOATOBJ c = v_;
    return FLOATOBJ_GetFloat(&c);
  }
  LONG trunc() const {
    FLOATOBJ c = v_;
    return FLOATOBJ_GetLong(&c);
  }

  friend KmReal operator+(KmReal a, KmReal b) {
    FLOATOBJ_Add(&a.v_, &b.v_);
    return a;
  }
  friend KmReal operator-(KmReal a, KmReal b) {
    FLOATOBJ_Sub(&a.v_, &b.v_);
    return a;
  }
  friend KmReal operator*(KmReal a, KmReal b) {
    FLOATOBJ_Mul(&a.v_, &b.v_);
    return a;
  }
  friend KmReal operator/(KmReal a, KmReal b) {
    FLOATOBJ_Div(&a.v_, &b.v_);
    return a;
  }
  friend KmReal operator-(KmReal a) {
    FLOATOBJ_Neg(&a.v_);
    return a;
  }
  friend bool operator<(KmReal a, KmReal b) { return FLOATOBJ_LessThan(&a.v_, &b.v_) != 0; }
  friend bool operator>(KmReal a, KmReal b) { return FLOATOBJ_GreaterThan(&a.v_, &b.v_) != 0; }
  friend bool operator==(KmReal a, KmReal b) { return FLOATOBJ_Equal(&a.v_, &b.v_) != 0; }
  friend bool operator!=(KmReal a, KmReal b) { return !(a == b); }

 private:
  FLOATOBJ v_;
};

namespace pagegeom {
template <>
struct Num<KmReal> {
  static KmReal fromLong(LONG v) { return KmReal::fromLong(v); }
  static FLOAT store(KmReal v) { return v.f32(); }
  static LONG trunc(KmReal v) { return v.trunc(); }
  static KmReal abs(KmReal v) { return v < KmReal(0.0f) ? -v : v; }
  static KmReal axbcxd(KmReal a, KmReal b, KmReal c, KmReal d) { return a * b + c * d; }
};
}  // namespace pagegeom
