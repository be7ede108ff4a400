#include "ynlxform.h"

float _FLOATOJB_AxB_plus_CxD(float a, float b, float c, float d) {
  // Kept in two named floats so that neither product is carried at a higher
  // precision into the sum.
  volatile float ab = a * b;
  volatile float cd = c * d;
  return ab + cd;
}

int _ynlxform_setBaseMatrix(ynlxform* m) {
  if (!m) return -1;
  *m = ynlxform{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  return 0;
}

int _ynlxform_shiftMatrix(ynlxform* m, float tx, float ty) {
  if (!m) return -1;
  m->dx += _FLOATOJB_AxB_plus_CxD(tx, m->m11, ty, m->m21);
  m->dy += _FLOATOJB_AxB_plus_CxD(tx, m->m12, ty, m->m22);
  return 0;
}

int _ynlxform_upSideDownMatrix(ynlxform* m) {
  if (!m) return -1;
  m->m21 = -m->m21;
  m->m22 = -m->m22;
  return 0;
}

int _ynlxform_concatMatrix(ynlxform* out, const ynlxform* a, const ynlxform* b) {
  if (!out || !a || !b) return -1;
  ynlxform r;
  r.m11 = _FLOATOJB_AxB_plus_CxD(a->m11, b->m11, a->m12, b->m21);
  r.m12 = _FLOATOJB_AxB_plus_CxD(a->m11, b->m12, a->m12, b->m22);
  r.m21 = _FLOATOJB_AxB_plus_CxD(a->m21, b->m11, a->m22, b->m21);
  r.m22 = _FLOATOJB_AxB_plus_CxD(a->m21, b->m12, a->m22, b->m22);
  r.dx = _FLOATOJB_AxB_plus_CxD(a->dx, b->m11, a->dy, b->m21) + b->dx;
  r.dy = _FLOATOJB_AxB_plus_CxD(a->dx, b->m12, a->dy, b->m22) + b->dy;
  *out = r;
  return 0;
}
