// The kernel build's FLOATOBJ mathematics: the engine's floating-point
// objects, the series and iterations with their fixed counts, vector angles
// and lengths, and the unit conversions.
#include "km_float.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "ddi/pdev.h"

namespace {

// The tests build FLOATOBJ values, run them through the conversions, series and vector functions,
// and compare the results in one of two ways. Exact comparison serves where the result must be the
// same value; d turns an object into a double for results that are only close, such as those of
// the series. The tests share no state, and the helpers take their objects by value, so a caller's
// object is not changed.
double d(FLOATOBJ f) {
  // The value through the engine only: integer part and the rest in
  // millionths.
  LONG whole = FLOATOBJ_GetLong(&f);
  FLOATOBJ rest = f;
  FLOATOBJ_SubLong(&rest, whole);
  // For 2.75 the whole part is 2 and the rest becomes 750000. Digits below a millionth are cut
  // off, so tolerances under 1e-6 would be too tight.
  FLOATOBJ_MulLong(&rest, 1000000);
  return whole + FLOATOBJ_GetLong(&rest) / 1e6;
}
bool same(FLOATOBJ a, FLOATOBJ b) { return FLOATOBJ_Equal(&a, &b); }
FLOATOBJ neg(FLOATOBJ a) {
  FLOATOBJ_Neg(&a);
  return a;
}
// Halving changes only the exponent, so this is exactly half of fo_Pi and can be compared with
// same.
FLOATOBJ halfPi() {
  FLOATOBJ p = fo_Pi();
  FLOATOBJ_DivFloat(&p, 2.0f);
  return p;
}

TEST(FloatObj, IntegersTruncateAndClamp) {
  FLOATOBJ f = fo_Float(2.75f);
  EXPECT_EQ(FLOATOBJ_GetLong(&f), 2);
  f = fo_Float(-2.75f);
  EXPECT_EQ(FLOATOBJ_GetLong(&f), -2);
  f = fo_Long(INT_MAX);
  // The object holds the product beyond the LONG range; the clamping happens only when it is read
  // as a LONG.
  FLOATOBJ_MulLong(&f, 4);
  EXPECT_EQ(FLOATOBJ_GetLong(&f), INT_MAX);
  FLOATOBJ_Neg(&f);
  EXPECT_EQ(FLOATOBJ_GetLong(&f), INT_MIN);
  f = fo_Long(1);
  FLOATOBJ_DivLong(&f, 0);  // an infinity
  EXPECT_EQ(FLOATOBJ_GetLong(&f), INT_MAX);
  EXPECT_TRUE(std::isinf(FLOATOBJ_GetFloat(&f)));
  f = fo_Long(0);
  FLOATOBJ_DivLong(&f, 0);  // not a number
  EXPECT_EQ(FLOATOBJ_GetLong(&f), 0);
  f = fo_Long(1);
  FLOATOBJ_DivLong(&f, 3);
  EXPECT_EQ(FLOATOBJ_GetFloat(&f), 1.0f / 3.0f);  // rounded to a float on the way out
  EXPECT_TRUE(FLOATOBJ_LessThanLong(&f, 1));
  EXPECT_TRUE(FLOATOBJ_GreaterThanLong(&f, 0));
  EXPECT_FALSE(FLOATOBJ_EqualLong(&f, 0));
}

TEST(KmFloat, PiIsTheFloat3141592) {
  FLOATOBJ pi = fo_Pi();
  FLOATL f = FLOATOBJ_GetFloat(&pi);
  ULONG bits;
  memcpy(&bits, &f, 4);
  // The nearest float to pi is 0x40490FDB, three steps higher, so a more exact constant would fail
  // here.
  EXPECT_EQ(bits, 0x40490FD8u);
}

TEST(KmFloat, AnglesOfTheAxesAndTheQuadrants) {
  struct Case {
    LONG x, y, angle;
  };
  // The vector (3, 4) lies at 53.13 degrees. The other quadrants match 180 - 53, 180 + 53 and 360
  // - 53; cutting 126.87 down directly would give 126, not 127.
  const Case cases[] = {{0, 0, 0},  {1, 0, 0},    {0, 3, 90},    {-1, 0, 180}, {0, -5, 270},
                        {3, 4, 53}, {-3, 4, 127}, {-3, -4, 233}, {3, -4, 307}};
  for (const Case& c : cases) EXPECT_EQ(GetAngle(fo_Long(c.x), fo_Long(c.y)), c.angle) << c.x << "," << c.y;
}

bool eqL(FLOATOBJ a, LONG l) { return FLOATOBJ_EqualLong(&a, l); }

TEST(KmFloat, SquareRootStopsWhenTheEstimateNoLongerFalls) {
  EXPECT_TRUE(eqL(foSqrt(fo_Long(0)), 0));
  // A negative input gives 0, not a NaN.
  EXPECT_TRUE(eqL(foSqrt(fo_Long(-4)), 0));
  EXPECT_TRUE(same(foSqrt(fo_Float(0.25f)), fo_Float(0.5f)));  // starts from 1
  EXPECT_TRUE(eqL(foSqrt(fo_Long(25)), 5));                    // starts from 25
  EXPECT_NEAR(d(foSqrt(fo_Long(2))), 1.414213, 2e-6);
  // The result is always a 32-bit float.
  FLOATOBJ r = foSqrt(fo_Long(3));
  // Going out to a float and back must lose nothing.
  EXPECT_TRUE(same(r, fo_Float(FLOATOBJ_GetFloat(&r))));
}

TEST(KmFloat, ArcsineAtItsEndsAndBeyond) {
  EXPECT_TRUE(same(foArcsin(fo_Long(1)), halfPi()));
  EXPECT_TRUE(same(foArcsin(fo_Long(-1)), neg(halfPi())));
  // Outside -1 to 1 there is no arcsine, and the answer is 0.
  EXPECT_TRUE(eqL(foArcsin(fo_Float(1.5f)), 0));
  EXPECT_NEAR(d(foArcsin(fo_Float(0.5f))), 0.523598, 2e-6);
  EXPECT_NEAR(d(foArctan(fo_Long(1))), 0.785398, 2e-6);
  EXPECT_NEAR(d(foArctan(fo_Long(3))), 1.249045, 2e-6);
  EXPECT_NEAR(d(foArctan(fo_Long(-3))), -1.249045, 2e-6);
}

TEST(KmFloat, SineAndCosineOfTheSeries) {
  // Compared exactly: whatever error the series has, it must be the same on both sides.
  EXPECT_TRUE(same(foCos(fo_Long(0)), foSin(halfPi())));
  FLOATOBJ threeHalves = fo_Pi();
  FLOATOBJ h = halfPi();
  FLOATOBJ_Add(&threeHalves, &h);
  EXPECT_TRUE(same(foSin(threeHalves), neg(foSin(halfPi()))));
  EXPECT_NEAR(d(foSin(DegToRad(30))), 0.5, 2e-6);
  // 300 degrees has the cosine of 60, so this covers an angle in the last quadrant.
  EXPECT_NEAR(d(foCos(DegToRad(300))), 0.5, 2e-6);
  EXPECT_TRUE(eqL(foFact(0), 1));
  EXPECT_TRUE(eqL(foFact(5), 120));
  EXPECT_TRUE(eqL(foPow(fo_Long(-2), 3), -8));
  // A negative exponent gives the reciprocal: 1 / (2 * 2) = 0.25.
  EXPECT_TRUE(same(foPow(fo_Long(2), -2), fo_Float(0.25f)));
  EXPECT_TRUE(eqL(foAbs(fo_Long(-3)), 3));
}

TEST(KmFloat, LengthsOfVectors) {
  // A vector along an axis must give the exact absolute value of its other component.
  EXPECT_TRUE(eqL(GetOblique(fo_Long(0), fo_Long(-4)), 4));
  EXPECT_TRUE(eqL(GetOblique(fo_Long(-6), fo_Long(0)), 6));
  EXPECT_TRUE(eqL(GetOblique(fo_Long(3), fo_Long(4)), 5));
  EXPECT_TRUE(eqL(foHypot(fo_Long(0), fo_Long(7)), 7));
  EXPECT_NEAR(d(foHypot(fo_Long(-3), fo_Long(4))), 5.0, 1e-6);
}

TEST(KmFloat, AngleConversionsTruncate) {
  EXPECT_NEAR(d(DegToRad(180)), 3.141592, 1e-6);
  // The result is cut to a whole number, so a value just under 180 would come back as 179.
  EXPECT_EQ(RadToDeg(fo_Pi()), 180);
  EXPECT_EQ(RadToDeg(halfPi()), 90);
  EXPECT_EQ(FLOATLONG2LONG(-7.9f), -7);
  FLOATL f = 123.99f;
  EXPECT_EQ(PFLOAT2LONG(&f), 123);
  EXPECT_EQ(PFLOAT2LONG(nullptr), 0);
}

TEST(KmFloat, UnitConversionsOfPageGeometry) {
  // 18432 units make one inch, which is 72 * 256. One unit less gives 599.97 pixels at 600 per
  // inch, cut to 599.
  EXPECT_EQ(PSRealToPixel(18432, 600), 600);
  EXPECT_EQ(PSRealToPixel(18431, 600), 599);
  // 25400 microns are the same inch, so the two conversions undo each other here.
  EXPECT_EQ(MicronToPSReal(25400), 18432);
  EXPECT_EQ(PSRealToMicron(18432), 25400);
  EXPECT_EQ(MicronToPSReal(-25400), -18432);
  // 4294967295 / 18432 is 233016.9; read as -1, the length would give 0.
  EXPECT_EQ(PSRealToPixel(0xFFFFFFFFu, 1), 233016);  // the unsigned length, not -1
}

}  // namespace
