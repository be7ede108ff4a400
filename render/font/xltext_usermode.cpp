// ombrgr's forms of the text code's per-build steps (xltext.h): the
// character matrix in 32-bit floats, the TrueType tables of an outline font,
// the stamp colour's judging, the clip of DrvTextOut, the rectangle colour,
// the system's own emboldening from version 5.1 on, and the installed
// TrueType families from the font enumeration.
#include <cstring>

#include "ddi/graph.h"
#include "ddi/pdev.h"
#include "ddi/services.h"
#include "devfont.h"
#include "job/job_ctrl.h"
#include "util/ttfamily.h"
#include "xl_ops.h"
#include "xltext.h"
#include "xltext_float.h"

namespace {

constexpr FLOAT kPi = 3.141592f;
constexpr FLOAT kHalfPi = 1.570796f;

}  // namespace

// ---- float helpers ---------------------------------------------------------------------

LONG RadToDeg(FLOAT x) { return (LONG)(x * 180.0f * 0.31830996f); }

FLOAT DegToRad(LONG n) { return (FLOAT)n * 0.017453289f; }

FLOAT foFact(LONG n) {
  FLOAT r = 1.0f;
  for (LONG i = 2; i <= n; ++i) r *= (FLOAT)i;
  return r;
}

FLOAT foPow(FLOAT x, LONG n) {
  FLOAT r = 1.0f;
  if (n >= 0) {
    for (LONG i = 0; i < n; ++i) r *= x;
  } else {
    for (LONG i = 0; i < -n; ++i) r /= x;
  }
  return r;
}

FLOAT foSin(FLOAT x) {
  bool negate = false;
  if (x > kPi) {
    x = x - kPi;
    negate = true;
  }
  FLOAT sum = 0.0f;
  for (LONG k = 0; k <= 9; ++k) {
    const FLOAT term = foPow(x, 2 * k + 1) / foFact(2 * k + 1);
    sum = (FLOAT)(k % 2 ? sum - term : sum + term);
  }
  return negate ? -sum : sum;
}

FLOAT foCos(FLOAT x) {
  const FLOAT y = x > kPi ? 6.283184f - x : x;
  return foSin(y + kHalfPi);
}

FLOAT foAbs(FLOAT x) { return x < 0 ? -x : x; }

FLOAT foSqrt(FLOAT x) {
  if (x <= 0.0f) return 0.0f;
  FLOAT g = x <= 1.0f ? 1.0f : x;
  for (int guard = 0; guard < 200; ++guard) {
    const FLOAT next = (x / g + g) / 2.0f;
    if (!(next < g)) break;
    g = next;
  }
  return g;
}

FLOAT GetOblique(FLOAT a, FLOAT b) {
  if (a == 0.0f) return foAbs(b);
  if (b == 0.0f) return foAbs(a);
  const FLOAT c = a * a + b * b;
  return c == 1.0f ? 1.0f : foSqrt(c);
}

FLOAT foArctan(FLOAT x) {
  const FLOAT y = foAbs(x) > 1.0f ? 1.0f / x : x;
  FLOAT e = 0.0f;
  for (LONG n = 10; n >= 1; --n) e = (FLOAT)(n * n) * y * y / ((FLOAT)(2 * n + 1) + e);
  const FLOAT r = y / (1.0f + e);
  if (x > 1.0f) return kHalfPi - r;
  if (x < -1.0f) return -kHalfPi - r;
  return r;
}

FLOAT foArcsin(FLOAT x) {
  if (x == 1.0f) return kHalfPi;
  if (x == -1.0f) return -kHalfPi;
  const FLOAT s = foSqrt(1.0f - x * x);
  return s == 0.0f ? 0.0f : foArctan(x / s);
}

LONG GetAngle(FLOAT x, FLOAT y) {
  if (x > 0 && y == 0) return 0;
  if (x == 0 && y > 0) return 90;
  if (x < 0 && y == 0) return 180;
  if (x == 0 && y < 0) return 270;
  if (x == 0 && y == 0) return 0;
  const FLOAT h = GetOblique(x, y);
  const LONG d = RadToDeg(foArcsin(y / h));
  if (!(x / h < 0)) return d < 0 ? d + 360 : d;
  return 180 - d;
}

// ---- the character matrix and font names --------------------------------------------------------

int xltext_CalcCharMatrix(FLOAT eM11, FLOAT eM12, FLOAT eM21, FLOAT eM22, FLOAT, FLOAT, XlFontGS* gs) {
  const FLOAT sx = GetOblique(eM11, eM12), sy = GetOblique(eM21, eM22);
  const LONG a1 = GetAngle(eM11, -eM12), a2 = GetAngle(eM21, -eM22);
  gs->angle = (SHORT)a1;
  gs->scaleX = sx;
  gs->shearY = 0.0f;
  LONG d = (a1 - a2) % 360;
  if (d < 0) d += 360;
  if (d == 90) {
    gs->scaleY = sy;
    gs->shearX = 0.0f;
  } else if (d == 270) {
    gs->scaleY = -sy;
    gs->shearX = 0.0f;
  } else if (d == 0 || d == 180) {
    gs->scaleY = 0.0f;
    gs->shearX = 0.0f;
  } else {
    const FLOAT r = DegToRad(d);
    gs->shearX = -(sy * foCos(r)) / sx;
    gs->scaleY = foSin(r) * sy;
  }
  return 0;
}

int xltext_FontMatrix(XFORMOBJ* pxo, const IFIMETRICS* ifi, XlFontGS* gs) {
  XFORML m{};
  XFORMOBJ_iGetXform(pxo, &m);
  xltext_CalcCharMatrix(m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy, gs);
  gs->charSize = (FLOAT)ifi->fwdUnitsPerEm;
  if (gs->scaleY != 0.0f) {
    const FLOAT a = foAbs(gs->scaleY);
    gs->charSize = gs->charSize * a;
    gs->scaleY = gs->scaleY / a;
    gs->scaleX = gs->scaleX / a;
  }
  return 0;
}

int xltext_OutlineTables(PDEV* pdev, FONTOBJ* pfo, STROBJ*, const WCHAR* face, TableInfo* ti) {
  return xltext_CreateTableInfo(pdev, pfo, face, ti);
}

int xltext_MapGlyphs(PDEV*, FONTOBJ*, STROBJ*, int, TableInfo*, ULONG, const WCHAR*, WORD*) { return 0; }

BOOL xltext_StampColourAllowed(PDEV* pdev, const BYTE* colour) {
  JobState* job = &pdev->job;
  return ColorJudge_JudgeObjectColor(job->colorJudge, &job->pageCtrl.fewColor, pdev, colour, 1, 1, nullptr, 0,
                                     4, 24, 0) == 0;
}

int xltext_StartTextOut(PDEV* pdev, CLIPOBJ* pco) {
  JobState* job = &pdev->job;
  // A failure shows in the writer; a job that prints none of the
  // application's drawing takes the text as done.
  if (jobCtrl_informStartDDI(job) == JOBCTRL_DRAW_NOTHING) return XLTEXT_START_DONE;
  if (!Graph_Writer(pdev)) return XLTEXT_START_FAIL;
  if (!jobCtrl_isPhysicalStampMode(job) &&
      !Graph_bDoClipObj(pdev, jobCtrl_isStampDrawMode(job) ? nullptr : pco, nullptr))
    return XLTEXT_START_FAIL;
  return XLTEXT_START_DRAW;
}

BOOL xltext_SetRectColour(PDEV* pdev, BRUSHOBJ* pbo, POINTL* origin, MIX mix) {
  return Graph_bSetObjectColor(pdev, GRAPH_KIND_BRUSH, origin, pbo, MixToRop4(mix)) &&
         xl_setpensource_null(Graph_Writer(pdev)) == 0;
}

BOOL xltext_EngineEmboldens(void) {
  OSVERSIONINFOEXW v = {};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = 5;
  v.dwMinorVersion = 1;
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION, mask);
}

BOOL devfont_GlyphSetAtEnable(void) { return TRUE; }

LPWSTR GetSystemTrueTypeFontFamilyList(HDEV) { return ttfamily_CollectList(nullptr); }
