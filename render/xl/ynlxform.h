// The page matrix: six f32 {m11, m12, m21, m22, dx, dy}. A point (x, y)
// maps to (x m11 + y m21 + dx, x m12 + y m22 + dy); matrices use the
// row-vector convention, so applying A and then B is the product A x B.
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
