// The kernel build's mathematics on the engine's FLOATOBJs: angle
// conversions, factorial and power, sine and cosine by their Taylor series,
// arctangent by a continued fraction of ten levels, arcsine, a square root
// by Newton steps through 32-bit floats, vector lengths and angles, and the
// unit conversions of page geometry. The procedures, iteration counts and
// roundings are fixed: the numbers end up in the printed page.
//
// pi is the 32-bit float 3.141592 (bits 0x40490FD8); pi/2 is pi / 2.0 and
// 2 pi is pi x 2.0. Every value is passed and returned by value.
#pragma once
#include "plat/engine_km.h"

FLOATOBJ fo_Long(LONG l);
FLOATOBJ fo_Float(FLOATL f);
FLOATOBJ fo_Pi(void);

LONG RadToDeg(FLOATOBJ radians);
FLOATOBJ DegToRad(LONG degrees);
FLOATOBJ foFact(LONG n);
FLOATOBJ foPow(FLOATOBJ x, LONG n);
FLOATOBJ foSin(FLOATOBJ x);
FLOATOBJ foCos(FLOATOBJ x);
FLOATOBJ foAbs(FLOATOBJ x);
FLOATOBJ foSqrt(FLOATOBJ x);
FLOATOBJ foArctan(FLOATOBJ x);
FLOATOBJ foArcsin(FLOATOBJ x);
FLOATOBJ GetOblique(FLOATOBJ x, FLOATOBJ y);
// The direction of (x, y) in whole degrees, 0..359.
LONG GetAngle(FLOATOBJ x, FLOATOBJ y);
FLOATOBJ foHypot(FLOATOBJ x, FLOATOBJ y);
LONG FLOATLONG2LONG(FLOATL f);
LONG PFLOAT2LONG(const FLOATL* f);
