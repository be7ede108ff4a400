// Shared state of the graphics-engine stand-in: every engine object lives in
// one registry, guarded by one recursive lock (a driver called back by the
// engine, as DrvRealizeBrush is, calls engine services again).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "plat/engine.h"
#include "plat/engine_build.h"

namespace plat::eng {

struct Device {
  std::vector<DRVFN> fns;
  DHPDEV pdev = nullptr;
};

struct Surface {
  SURFOBJ so{};  // first, so that a SURFOBJ* is the Surface*
  std::vector<uint8_t> bits;
  FLONG hooks = 0;
  int locks = 0;
  std::vector<PlatEngCall> calls;
};

struct Palette {
  ULONG mode = 0;
  std::vector<ULONG> colors;
};

struct Brush {
  BRUSHOBJ bo{};  // first
  ULONG rgb = 0;
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;
  SURFOBJ* mask = nullptr;
  XLATEOBJ* xlo = nullptr;
  ULONG hatch = 0;
  bool isPattern = false;
  void* block = nullptr;  // the realization's memory (malloc)
  ULONG realizeCount = 0;
};

enum class XlateKind { Identity, Table, Masks };
struct Xlate {
  XLATEOBJ xo{};  // first
  XlateKind kind = XlateKind::Identity;
  std::vector<ULONG> table;
  std::vector<ULONG> srcPalette;
  ULONG src[3]{}, dst[3]{};
};

struct PathFigure {
  std::vector<POINTFIX> pts;  // the start point, then every curve's points
  struct Run {
    bool bezier;
    ULONG count;  // points
  };
  std::vector<Run> runs;
  bool closed = false;
};
struct PathRecord {
  FLONG flags;
  std::vector<POINTFIX> pts;
};
struct Path {
  PATHOBJ po{};  // first
  std::vector<PathFigure> figs;
  ULONG limit = 0;
  std::vector<PathRecord> records;
  size_t pos = 0;
};

struct Clip {
  CLIPOBJ co{};  // first
  std::vector<RECTL> rects;
  std::vector<RECTL> order;
  size_t pos = 0;
  PATHOBJ* outline = nullptr;  // the caller's
};

struct Xform {
  XFORMOBJ xo{};  // first
  XFORML m{};
};

struct Registry {
  std::recursive_mutex mu;
  uint32_t next = 0x00C00004;  // handle values: small, in a range of their own
  std::unordered_map<uint32_t, std::unique_ptr<Device>> devices;
  std::unordered_map<uint32_t, std::unique_ptr<Surface>> surfaces;
  std::unordered_map<uint32_t, std::unique_ptr<Palette>> palettes;
  std::unordered_map<const void*, std::unique_ptr<Brush>> brushes;
  std::unordered_map<const void*, std::unique_ptr<Xlate>> xlates;
  std::unordered_map<const void*, std::unique_ptr<Clip>> clips;
  std::unordered_map<const void*, std::unique_ptr<Path>> paths;
  std::unordered_map<const void*, std::unique_ptr<Xform>> xforms;
};

Registry& reg();
uint32_t newHandle(Registry& r);
uint32_t key(const void* h);

template <class T, class M>
T* find(M& map, const void* p) {
  auto it = map.find(p);
  return it == map.end() ? nullptr : it->second.get();
}

Surface* surfaceOf(const SURFOBJ* so);
Brush* brushOf(const BRUSHOBJ* bo);
Xlate* xlateOf(const XLATEOBJ* xo);
Clip* clipOf(const CLIPOBJ* co);
Path* pathOf(const PATHOBJ* po);

// Bits per pixel of a bitmap format, 0 for another format.
ULONG formatBits(ULONG iFormat);
// Translates a row of source colours in place.
void xlateRow(XLATEOBJ* pxlo, uint32_t* row, size_t n);
// The clip's rectangles in no particular order (trivial: none, meaning all).
bool clipRects(CLIPOBJ* pco, std::vector<RECTL>* out);

}  // namespace plat::eng
