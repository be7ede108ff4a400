// ombrgr's character matrix in 32-bit float arithmetic: from the font's
// transform (m11, m12, m21, m22) the x scale and y length (GetOblique), the
// x and y angles (GetAngle of (m11, -m12) and (m21, -m22)) and their
// difference d: 0 or 180 no y term and no shear, 90 and 270 the y length
// with its sign, other d a shear of -cos(d) x y length / x scale and a y
// term of sin(d) x y length. The kernel build computes the same on
// FLOATOBJs (kernel/km_float.h).
#pragma once
#include "xltext.h"

int xltext_CalcCharMatrix(FLOAT eM11, FLOAT eM12, FLOAT eM21, FLOAT eM22, FLOAT eDx, FLOAT eDy, XlFontGS* gs);

LONG RadToDeg(FLOAT x);
FLOAT DegToRad(LONG n);
FLOAT foFact(LONG n);
FLOAT foPow(FLOAT x, LONG n);
FLOAT foSin(FLOAT x);
FLOAT foCos(FLOAT x);
FLOAT foAbs(FLOAT x);
FLOAT GetOblique(FLOAT a, FLOAT b);
LONG GetAngle(FLOAT x, FLOAT y);
FLOAT foSqrt(FLOAT x);
FLOAT foArctan(FLOAT x);
FLOAT foArcsin(FLOAT x);
