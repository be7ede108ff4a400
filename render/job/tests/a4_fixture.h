// The sheet of the page-geometry tests: A4 (2100 x 2970 in 0.1 mm, 4.2 mm
// imageable margin all round) at 600 dpi, and points taken through a page
// matrix.
#pragma once
#include "job/job_state.h"
#include "ynlxform.h"

namespace jobtest {

struct Pt {
  float x, y;
};
inline Pt apply(const ynlxform& m, Pt p) {
  return {p.x * m.m11 + p.y * m.m21 + m.dx, p.x * m.m12 + p.y * m.m22 + m.dy};
}
// Device pixels at 600 dpi of a length in 0.1 mm.
inline float px(float dmm) { return dmm * 600.0f / 254.0f; }

inline PaperInfo a4() {
  PaperInfo p{};
  p.paperId = 9;
  p.width = 2100;
  p.length = 2970;
  p.imageableWidth = 2016;
  p.imageableLength = 2886;
  p.offsetLeft = p.offsetTop = 42;
  p.marginLeft = p.marginRight = p.marginTop = p.marginBottom = 42;
  p.flag = 1;
  return p;
}

}  // namespace jobtest
