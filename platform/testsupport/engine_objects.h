// Test support for drawing through the DDI of either graphics DLL: engine
// objects made the engine's way for a test's calls and deleted together,
// and the points of PCL XL path operators read back in device pixels.
#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

#include "plat/engine_build.h"
#include "pxl_decoder.h"

namespace ombrtest {

struct Pt {
  int x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};
inline std::ostream& operator<<(std::ostream& os, const Pt& p) {
  return os << "(" << p.x << "," << p.y << ")";
}

// A path operator's points in absolute device pixels, from the current
// point `cur` (which it advances): an end point, or a run of absolute or
// relative points of the run's point type. Relative line points follow one
// another; relative curve points are taken from the start of their curve.
inline std::vector<Pt> pathPoints(const pxl::Operator& op, Pt& cur) {
  std::vector<Pt> out;
  if (const pxl::Attribute* e = op.find(0x45)) {
    out.push_back(Pt{(int)e->value.at(0), (int)e->value.at(1)});
    cur = out.back();
    return out;
  }
  const bool rel = op.tag == 0x9D || op.tag == 0x95;
  const bool curve = op.tag == 0x93 || op.tag == 0x95;
  const int n = (int)op.num(0x4D);
  const int type = (int)op.num(0x50);
  size_t at = 0;
  auto read = [&]() -> int {
    const std::vector<uint8_t>& d = op.data;
    int v = 0;
    switch (type) {
      case 0:
        v = d.at(at);
        at += 1;
        break;
      case 1:
        v = (int8_t)d.at(at);
        at += 1;
        break;
      case 2:
        v = d.at(at) | d.at(at + 1) << 8;
        at += 2;
        break;
      default:
        v = (int16_t)(d.at(at) | d.at(at + 1) << 8);
        at += 2;
        break;
    }
    return v;
  };
  Pt base = cur;
  for (int i = 0; i < n; ++i) {
    const int x = read();
    const int y = read();
    const Pt p = rel ? Pt{base.x + x, base.y + y} : Pt{x, y};
    out.push_back(p);
    if (!curve || i % 3 == 2) {
      base = p;
      cur = p;
    }
  }
  return out;
}

// A point of pixels in the engine's 28.4 form.
inline POINTFIX fx(int x, int y) { return POINTFIX{x * 16, y * 16}; }

// Engine objects of a test, deleted by clear() or with their owner.
class EngineObjects {
 public:
  EngineObjects() = default;
  EngineObjects(const EngineObjects&) = delete;
  EngineObjects& operator=(const EngineObjects&) = delete;
  ~EngineObjects() { clear(); }

  void clear() {
    for (PATHOBJ* p : paths_) EngDeletePath(p);
    for (CLIPOBJ* c : clips_) plat_EngDeleteClip(c);
    for (BRUSHOBJ* b : brushes_) plat_EngDeleteBrush(b);
    for (XLATEOBJ* x : xlates_) plat_EngDeleteXlate(x);
    for (XFORMOBJ* x : xforms_) plat_EngDeleteXform(x);
    for (SURFOBJ* s : bitmaps_) {
      HSURF h = s->hsurf;
      EngUnlockSurface(s);
      EngDeleteSurface(h);
    }
    paths_.clear();
    clips_.clear();
    brushes_.clear();
    xlates_.clear();
    xforms_.clear();
    bitmaps_.clear();
  }

  PATHOBJ* path() {
    paths_.push_back(plat_EngCreatePath());
    return paths_.back();
  }
  // A polygon of 28.4 points, closed unless asked otherwise.
  PATHOBJ* polygon(const std::vector<POINTFIX>& pts, bool close = true) {
    PATHOBJ* p = path();
    plat_EngPathMoveTo(p, pts[0]);
    plat_EngPathLinesTo(p, pts.data() + 1, (ULONG)pts.size() - 1);
    if (close) plat_EngPathCloseFigure(p);
    return p;
  }
  CLIPOBJ* clipRect(LONG l, LONG t, LONG r, LONG b) {
    RECTL rc{l, t, r, b};
    clips_.push_back(plat_EngCreateClipRect(&rc));
    return clips_.back();
  }
  CLIPOBJ* clipTrivial() {
    clips_.push_back(plat_EngCreateClipTrivial());
    return clips_.back();
  }
  // A complex clip of rectangles, or of an outline within them.
  CLIPOBJ* clipComplex(const std::vector<RECTL>& rects, PATHOBJ* outline = nullptr) {
    clips_.push_back(plat_EngCreateClipComplex(rects.data(), (ULONG)rects.size(), outline));
    return clips_.back();
  }
  // A solid brush of a colour index of the device.
  BRUSHOBJ* solid(ULONG colour) {
    brushes_.push_back(plat_EngCreateSolidBrush(colour, colour));
    return brushes_.back();
  }
  XLATEOBJ* table(const std::vector<ULONG>& colours) {
    xlates_.push_back(plat_EngCreateXlateTable(colours.data(), (ULONG)colours.size(), nullptr, 0));
    return xlates_.back();
  }
  XLATEOBJ* identity() { return keep(plat_EngCreateXlateIdentity()); }
  // A translation made elsewhere, deleted with the others.
  XLATEOBJ* keep(XLATEOBJ* xlo) {
    xlates_.push_back(xlo);
    return xlo;
  }
  // A bitmap, over the caller's rows (`delta` bytes each, the bottom row
  // first in memory when bottomUp) or its own.
  SURFOBJ* bitmap(LONG cx, LONG cy, ULONG format, const void* bits = nullptr, LONG delta = 0,
                  bool bottomUp = false) {
    HBITMAP h = EngCreateBitmap(SIZEL{cx, cy}, delta, format, bottomUp ? 0 : BMF_TOPDOWN, (PVOID)bits);
    bitmaps_.push_back(EngLockSurface((HSURF)h));
    return bitmaps_.back();
  }
  // A pattern brush on the target surface: a hatch style, or HS_DDI_MAX for
  // the bitmap's own pattern.
  BRUSHOBJ* pattern(SURFOBJ* target, SURFOBJ* bits, XLATEOBJ* xlo, ULONG hatch = HS_DDI_MAX) {
    brushes_.push_back(plat_EngCreatePatternBrush(target, bits, nullptr, xlo, hatch, 0));
    return brushes_.back();
  }
  XFORMOBJ* xform(const XFORML& m) {
    xforms_.push_back(plat_EngCreateXform(&m));
    return xforms_.back();
  }

 private:
  std::vector<PATHOBJ*> paths_;
  std::vector<CLIPOBJ*> clips_;
  std::vector<BRUSHOBJ*> brushes_;
  std::vector<XLATEOBJ*> xlates_;
  std::vector<XFORMOBJ*> xforms_;
  std::vector<SURFOBJ*> bitmaps_;
};

}  // namespace ombrtest
