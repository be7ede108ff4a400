// The page-matrix operations: identity, shifts, the y turn and products in
// the row-vector order, checked by mapping points.
#include "ynlxform.h"

#include <gtest/gtest.h>

namespace {

struct Pt {
  float x, y;
};
Pt apply(const ynlxform& m, Pt p) {
  return {p.x * m.m11 + p.y * m.m21 + m.dx, p.x * m.m12 + p.y * m.m22 + m.dy};
}

void expectSame(const ynlxform& a, const ynlxform& b) {
  EXPECT_FLOAT_EQ(a.m11, b.m11);
  EXPECT_FLOAT_EQ(a.m12, b.m12);
  EXPECT_FLOAT_EQ(a.m21, b.m21);
  EXPECT_FLOAT_EQ(a.m22, b.m22);
  EXPECT_FLOAT_EQ(a.dx, b.dx);
  EXPECT_FLOAT_EQ(a.dy, b.dy);
}

TEST(Ynlxform, TheIdentityLeavesAnyMatrixAsItIs) {
  ynlxform id{9, 9, 9, 9, 9, 9};
  ASSERT_EQ(_ynlxform_setBaseMatrix(&id), 0);
  expectSame(id, ynlxform{1, 0, 0, 1, 0, 0});
  const ynlxform m{0.5f, -2.0f, 3.25f, 1.5f, 4960.63f, -7015.75f};
  ynlxform out{};
  ASSERT_EQ(_ynlxform_concatMatrix(&out, &id, &m), 0);
  expectSame(out, m);
  ASSERT_EQ(_ynlxform_concatMatrix(&out, &m, &id), 0);
  expectSame(out, m);
}

TEST(Ynlxform, AProductAppliesItsLeftMatrixFirst) {
  const ynlxform turn{0, 1, -1, 0, 0, 0};    // a quarter turn
  const ynlxform move{1, 0, 0, 1, 100, 20};  // then a move
  ynlxform ab{}, ba{};
  ASSERT_EQ(_ynlxform_concatMatrix(&ab, &turn, &move), 0);
  ASSERT_EQ(_ynlxform_concatMatrix(&ba, &move, &turn), 0);
  const Pt p{3, 5};
  const Pt viaAb = apply(ab, p), viaBoth = apply(move, apply(turn, p));
  EXPECT_FLOAT_EQ(viaAb.x, viaBoth.x);
  EXPECT_FLOAT_EQ(viaAb.y, viaBoth.y);
  const Pt viaBa = apply(ba, p), other = apply(turn, apply(move, p));
  EXPECT_FLOAT_EQ(viaBa.x, other.x);
  EXPECT_FLOAT_EQ(viaBa.y, other.y);
  // The output may be one of the operands.
  ynlxform inPlace = turn;
  ASSERT_EQ(_ynlxform_concatMatrix(&inPlace, &inPlace, &move), 0);
  expectSame(inPlace, ab);
}

TEST(Ynlxform, AShiftComesBeforeTheMatrixAndTheTurnFlipsY) {
  ynlxform m{2, 0, 0, 3, 10, 10};
  ASSERT_EQ(_ynlxform_shiftMatrix(&m, 5, 7), 0);
  const Pt p = apply(m, Pt{1, 1});
  EXPECT_FLOAT_EQ(p.x, (1 + 5) * 2 + 10);
  EXPECT_FLOAT_EQ(p.y, (1 + 7) * 3 + 10);
  ynlxform up{1, 0, 0, 1, 0, 0};
  ASSERT_EQ(_ynlxform_shiftMatrix(&up, 0, 7015.75f), 0);
  ASSERT_EQ(_ynlxform_upSideDownMatrix(&up), 0);
  // y downward from the top becomes y upward from the bottom.
  EXPECT_FLOAT_EQ(apply(up, Pt{0, 0}).y, 7015.75f);
  EXPECT_FLOAT_EQ(apply(up, Pt{0, 7015.75f}).y, 0);
}

TEST(Ynlxform, ProductsRoundEachTermToSinglePrecision) {
  // 4097 x 4097 = 16785409 is no float: rounded first it becomes 16785408,
  // and 16785408 + 1 rounds to even again; unrounded the sum would be
  // 16785410.
  EXPECT_EQ(_FLOATOJB_AxB_plus_CxD(4097.0f, 4097.0f, 1.0f, 1.0f), 16785408.0f);
  EXPECT_EQ(_FLOATOJB_AxB_plus_CxD(2.0f, 3.0f, 4.0f, 5.0f), 26.0f);
}

TEST(Ynlxform, MissingArgumentsAnswerMinusOne) {
  ynlxform m{};
  EXPECT_EQ(_ynlxform_setBaseMatrix(nullptr), -1);
  EXPECT_EQ(_ynlxform_shiftMatrix(nullptr, 1, 1), -1);
  EXPECT_EQ(_ynlxform_upSideDownMatrix(nullptr), -1);
  EXPECT_EQ(_ynlxform_concatMatrix(nullptr, &m, &m), -1);
  EXPECT_EQ(_ynlxform_concatMatrix(&m, nullptr, &m), -1);
  EXPECT_EQ(_ynlxform_concatMatrix(&m, &m, nullptr), -1);
}

}  // namespace
