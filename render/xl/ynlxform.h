// The page matrix: six f32 {m11, m12, m21, m22, dx, dy}. A point (x, y)
// maps to (x m11 + y m21 + dx, x m12 + y m22 + dy); matrices use the
// row-vector convention, so applying A and then B is the product A x B.
//
// The operations answer 0, or -1 for a missing argument. Products are
// formed in single precision, each element as the sum of two products that
// are each rounded to f32 first, so that every build (and the printer's own
// arithmetic) arrives at the same page transform.
#pragma once

#include <cstddef>
#include <cstdint>

struct ynlxform {
  float m11;
  float m12;
  float m21;
  float m22;
  float dx;
  float dy;
};
static_assert(sizeof(ynlxform) == 24);
static_assert(offsetof(ynlxform, dx) == 16);

// a x b + c x d, each product rounded to f32 before the sum.
float _FLOATOJB_AxB_plus_CxD(float a, float b, float c, float d);
// The identity {1, 0, 0, 1, 0, 0}.
int _ynlxform_setBaseMatrix(ynlxform* m);
// A translation by (tx, ty) applied before the matrix:
// dx += tx m11 + ty m21, dy += tx m12 + ty m22.
int _ynlxform_shiftMatrix(ynlxform* m, float tx, float ty);
// Turns y upside down before the matrix: m21 and m22 negated.
int _ynlxform_upSideDownMatrix(ynlxform* m);
// out = a x b (a first, then b); out may be a or b.
int _ynlxform_concatMatrix(ynlxform* out, const ynlxform* a, const ynlxform* b);
