// Drawing through the NT 4.0 engine host: paths, clips, brushes, blits and
// images that an application's page hands ombrkm4 reach the control stream
// of the spooled job, and the page's PCL XL reads back with the strict
// reader; the path operators of a drawing are those ombrgr writes for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "control_stream.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "drvhost.h"
#include "engine_objects.h"
#include "km_printer_fixture.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/engine_build.h"
#include "plat/engine_km_build.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"

namespace {

using kmtest::Bytes;
using kmtest::stripObjectKinds;

typedef BOOL (*PFN_CopyBits)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
typedef BOOL (*PFN_BitBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                           BRUSHOBJ*, POINTL*, ROP4);
typedef BOOL (*PFN_StretchBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                               RECTL*, RECTL*, POINTL*, ULONG);

enum : uint8_t {
  kSetClipRectangle = 0x68,
  kSetCursor = 0x6B,
  kCloseSubPath = 0x84,
  kNewPath = 0x85,
  kPaintPath = 0x86,
  kBezierPath = 0x93,
  kBezierRelPath = 0x95,
  kEllipse = 0x98,
  kLinePath = 0x9B,
  kLineRelPath = 0x9D,
  kRectangle = 0xA0,
  kBeginRastPattern = 0xB3,
  kBeginImage = 0xB0,
  kEndImage = 0xB2,
};

using ombrtest::fx;

// A path operator with its points in absolute device pixels.
struct PathOp {
  char kind;  // 'n'ew, 'c'ursor, 'l'ine, 'b'ezier, 'z' close, 'p'aint, 'e'llipse, 'r'ectangle
  std::vector<int> points;
  bool operator==(const PathOp& o) const { return kind == o.kind && points == o.points; }
};
std::ostream& operator<<(std::ostream& os, const PathOp& p) {
  os << p.kind;
  for (int v : p.points) os << " " << v;
  return os;
}

std::vector<PathOp> pathOps(const std::vector<pxl::Operator>& ops) {
  std::vector<PathOp> out;
  int cx = 0, cy = 0;
  for (const pxl::Operator& op : ops) {
    switch (op.tag) {
      case kNewPath:
        out.push_back({'n', {}});
        break;
      case kSetCursor:
        cx = (int)op.num(0x4C, 0), cy = (int)op.num(0x4C, 1);
        out.push_back({'c', {cx, cy}});
        break;
      case kCloseSubPath:
        out.push_back({'z', {}});
        break;
      case kPaintPath:
        out.push_back({'p', {}});
        break;
      case kEllipse:
      case kRectangle: {
        const pxl::Attribute* b = op.find(0x42);
        PathOp p{op.tag == kEllipse ? 'e' : 'r', {}};
        for (double v : b->value.v) p.points.push_back((int)v);
        out.push_back(p);
        break;
      }
      case kLinePath:
      case kLineRelPath:
      case kBezierPath:
      case kBezierRelPath: {
        const bool curve = op.tag == kBezierPath || op.tag == kBezierRelPath;
        PathOp p{curve ? 'b' : 'l', {}};
        if (const pxl::Attribute* e = op.find(0x45)) {
          cx = (int)e->value.at(0), cy = (int)e->value.at(1);
          p.points = {cx, cy};
          out.push_back(p);
          break;
        }
        const bool rel = op.tag == kLineRelPath || op.tag == kBezierRelPath;
        const int type = (int)op.num(0x50);
        const int n = (int)op.num(0x4D);
        size_t at = 0;
        auto read = [&]() {
          const Bytes& d = op.data;
          int v;
          if (type == 0) {
            v = d.at(at++);
          } else if (type == 1) {
            v = (int8_t)d.at(at++);
          } else {
            v = type == 2 ? (d.at(at) | d.at(at + 1) << 8) : (int16_t)(d.at(at) | d.at(at + 1) << 8);
            at += 2;
          }
          return v;
        };
        int bx = cx, by = cy;
        for (int i = 0; i < n; ++i) {
          const int x = read(), y = read();
          const int ax = rel ? bx + x : x, ay = rel ? by + y : y;
          p.points.push_back(ax);
          p.points.push_back(ay);
          if (!curve || i % 3 == 2) bx = ax, by = ay;
        }
        cx = bx, cy = by;
        out.push_back(p);
        break;
      }
      default:
        break;
    }
  }
  return out;
}

// Engine objects made for one drawing, deleted with it.
struct Objects : ombrtest::EngineObjects {
  std::vector<std::vector<BYTE>> bits;
  // The bitmaps go before the rows they stand on.
  ~Objects() { clear(); }
  // A 24-bit band whose pixel (x, y) is (x, y, 7).
  SURFOBJ* band(LONG w, LONG h) {
    const LONG stride = (w * 3 + 3) / 4 * 4;
    bits.emplace_back((size_t)stride * h);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        bits.back()[y * stride + 3 * x] = (BYTE)x;
        bits.back()[y * stride + 3 * x + 1] = (BYTE)y;
        bits.back()[y * stride + 3 * x + 2] = 7;
      }
    return bitmap(w, h, BMF_24BPP, bits.back().data(), stride);
  }
};

class Ombrkm4Drawing : public kmtest::PrinterTest {
 protected:
  // Prints one page drawn by `draw` on the printer through a host of the
  // engine version and answers the spooled job.
  Bytes print(const char* name, ULONG engine, std::vector<BYTE> dm,
              const std::function<void(DrvHost*, SURFOBJ*)>& draw) {
    const std::string n8(name);
    std::u16string n16(n8.begin(), n8.end());
    DrvHost* host = drvhost_Load(n16.c_str(), engine);
    EXPECT_NE(host, nullptr) << GetLastError();
    if (!host) return {};
    DrvHostDevice* dev = drvhost_EnableDevice(host, dm.data(), u"P");
    EXPECT_NE(dev, nullptr);
    if (dev) {
      EXPECT_TRUE(drvhost_StartDoc(host, dev, u"Drawing"));
      EXPECT_TRUE(drvhost_StartPage(host, dev));
      SURFOBJ* so = EngLockSurface(dev->hsurf);
      draw(host, so);
      EngUnlockSurface(so);
      EXPECT_TRUE(drvhost_SendPage(host, dev));
      EXPECT_TRUE(drvhost_EndDoc(host, dev, 0));
      drvhost_DisableDevice(host, dev);
    }
    drvhost_Unload(host);
    auto jobs = plat_GetJobs(name);
    EXPECT_FALSE(jobs.empty());
    return jobs.empty() ? Bytes{} : jobs.back().data;
  }

  // The kernel stream's page: its items from the page start (command 138)
  // to the page end (140), and its operators read by the strict reader.
  struct KmPage {
    std::vector<ctlstream::Item> items;
    pxl::Result xl;
  };
  KmPage kernelPage(const Bytes& stream) {
    KmPage page;
    std::vector<ctlstream::Item> all;
    std::string error;
    EXPECT_TRUE(ctlstream::split(stream, &all, &error)) << error;
    bool in = false;
    for (const ctlstream::Item& it : all) {
      if (it.command && it.code == 138) in = true;
      if (in) page.items.push_back(it);
      if (it.command && it.code == 140) break;
    }
    page.xl = pxl::decodeFragment(stripObjectKinds(ctlstream::pclxl(page.items)), pxl::Start::Page);
    EXPECT_TRUE(page.xl.ok) << page.xl.describe() << "\n" << ctlstream::listing(page.items);
    return page;
  }
  // The commands of a page among its operators: "c<code>" and "o<tag>".
  static std::vector<std::string> sequence(const KmPage& page, const std::vector<int>& codes,
                                           const std::vector<uint8_t>& tags) {
    std::vector<std::string> out;
    for (const ctlstream::Item& it : page.items) {
      if (it.command && std::find(codes.begin(), codes.end(), it.code) != codes.end())
        out.push_back("c" + std::to_string(it.code));
      if (!it.command && std::find(tags.begin(), tags.end(), it.op) != tags.end())
        out.push_back("o" + std::to_string(it.op));
    }
    return out;
  }
};

// The drawing both builds get: a filled triangle, a stroked open polyline
// with a curve, a filled ellipse and a rectangle.
void drawPaths(DrvHost* host, SURFOBJ* so, Objects& o) {
  auto fill = drvhost_Get<PFN_DrvFillPath>(host, INDEX_DrvFillPath);
  auto stroke = drvhost_Get<PFN_DrvStrokePath>(host, INDEX_DrvStrokePath);
  ASSERT_TRUE(fill && stroke);
  EXPECT_TRUE(fill(so, o.polygon({fx(100, 100), fx(400, 120), fx(250, 300)}), nullptr, o.solid(0x0000FF),
                   nullptr, 0x0D0D, FM_ALTERNATE));
  PATHOBJ* open = o.polygon({fx(10, 10), fx(200, 20), fx(30, 300)}, false);
  const POINTFIX curve[3] = {fx(60, 320), fx(90, 280), fx(120, 330)};
  plat_EngPathBeziersTo(open, curve, 3);
  LINEATTRS la{};
  la.elWidth.l = 1;
  la.eMiterLimit = 10;
  EXPECT_TRUE(stroke(so, open, nullptr, nullptr, o.solid(0), nullptr, &la, 0x0D0D));
  PATHOBJ* ellipse = o.polygon({fx(500, 500), fx(700, 500), fx(700, 600), fx(500, 600)});
  plat_EngPathSetEllipse(ellipse);
  EXPECT_TRUE(fill(so, ellipse, nullptr, o.solid(0x00FF00), nullptr, 0x0D0D, FM_WINDING));
  EXPECT_TRUE(fill(so, o.polygon({fx(800, 50), fx(900, 50), fx(900, 150), fx(800, 150)}), nullptr,
                   o.solid(0xFF0000), nullptr, 0x0D0D, FM_WINDING));
  // A styled cosmetic line and a hatch fill: the dash and the pattern rows
  // come from the code both builds share.
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  LINEATTRS dashed = la;
  dashed.cstyle = 2;
  dashed.pstyle = style;
  EXPECT_TRUE(stroke(so, o.polygon({fx(20, 700), fx(600, 720)}, false), nullptr, nullptr, o.solid(0), nullptr,
                     &dashed, 0x0D0D));
  static const ULONG kBlackWhite[2] = {0x000000, 0xFFFFFF};
  BRUSHOBJ* hatch = o.pattern(so, so, o.table({kBlackWhite[0], kBlackWhite[1]}), HS_FDIAGONAL);
  EXPECT_TRUE(fill(so, o.polygon({fx(400, 400), fx(600, 400), fx(500, 600)}), nullptr, hatch, nullptr, 0x0D0D,
                   FM_WINDING));
}

// The dash arrays and the raster-pattern rows of a page, in order.
std::vector<std::vector<double>> dashes(const std::vector<pxl::Operator>& ops) {
  std::vector<std::vector<double>> out;
  for (const pxl::Operator& op : ops)
    if (op.tag == 0x70 && op.find(0x4A)) out.push_back(op.find(0x4A)->value.v);
  return out;
}
std::vector<Bytes> patternRows(const std::vector<pxl::Operator>& ops) {
  std::vector<Bytes> out;
  for (const pxl::Operator& op : ops)
    if (op.tag == 0xB4) out.push_back(op.data);
  return out;
}

TEST_F(Ombrkm4Drawing, PathsClipsBrushesBlitsAndImagesReachTheJob) {
  std::vector<BYTE> dm = install("C35", 2);
  Objects o;
  const Bytes stream = print("C35", DDI_DRIVER_VERSION_NT4, dm, [&](DrvHost* host, SURFOBJ* so) {
    auto fill = drvhost_Get<PFN_DrvFillPath>(host, INDEX_DrvFillPath);
    auto copy = drvhost_Get<PFN_CopyBits>(host, INDEX_DrvCopyBits);
    auto blt = drvhost_Get<PFN_BitBlt>(host, INDEX_DrvBitBlt);
    auto stretch = drvhost_Get<PFN_StretchBlt>(host, INDEX_DrvStretchBlt);
    ASSERT_TRUE(fill && copy && blt && stretch);
    // A triangle under a rectangle clip, twice: one clip rectangle.
    CLIPOBJ* clip = o.clipRect(100, 100, 300, 300);
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(fill(so, o.polygon({fx(50, 50), fx(350, 80), fx(200, 350)}), clip, o.solid(0x0000FF),
                       nullptr, 0x0D0D, FM_WINDING));
    // A hatch brush of the engine's.
    static const ULONG kBlackWhite[2] = {0x000000, 0xFFFFFF};
    BRUSHOBJ* hatch = o.pattern(so, so, o.table({kBlackWhite[0], kBlackWhite[1]}), HS_DIAGCROSS);
    EXPECT_TRUE(fill(so, o.polygon({fx(400, 400), fx(600, 400), fx(500, 600)}), nullptr, hatch, nullptr,
                     0x0D0D, FM_WINDING));
    // Two bands of one picture, a stretched band and a white fill.
    POINTL at{0, 0};
    RECTL b1{0, 700, 200, 740}, b2{0, 740, 200, 780};
    EXPECT_TRUE(copy(so, o.band(200, 40), nullptr, nullptr, &b1, &at));
    EXPECT_TRUE(copy(so, o.band(200, 40), nullptr, nullptr, &b2, &at));
    RECTL sd{0, 800, 400, 880}, ss{0, 0, 200, 40};
    EXPECT_TRUE(stretch(so, o.band(200, 40), nullptr, nullptr, nullptr, nullptr, nullptr, &sd, &ss, nullptr,
                        COLORONCOLOR));
    RECTL white{10, 10, 60, 60};
    EXPECT_TRUE(
        blt(so, nullptr, nullptr, nullptr, nullptr, &white, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
    // One more band, left open at the page end.
    EXPECT_TRUE(copy(so, o.band(200, 40), nullptr, nullptr, &b1, &at));
  });
  KmPage page = kernelPage(stream);
  ASSERT_TRUE(page.xl.ok);
  const pxl::Job& j = page.xl.job;
  EXPECT_EQ(j.all(kSetClipRectangle).size(), 1u);
  EXPECT_EQ(j.all(kPaintPath).size(), 3u);
  EXPECT_EQ(j.all(kBeginRastPattern).size(), 1u);
  EXPECT_EQ(j.all(kRectangle).size(), 1u);
  EXPECT_EQ(j.all(kBeginImage).size(), 4u);
  // The link commands around the images: one link for the two bands, one
  // for the stretched band, closed by the fill; the last closed at the page
  // end, before 139.
  const std::vector<std::string> seq = sequence(page, {148, 149, 139}, {kBeginImage, kRectangle});
  EXPECT_EQ(seq, (std::vector<std::string>{"c148", "o176", "o176", "c149", "c148", "o176", "c149", "o160",
                                           "c148", "o176", "c149", "c139"}));
}

TEST_F(Ombrkm4Drawing, PathsGoOutAsOmbrgrWritesThem) {
  std::vector<BYTE> dmKm = install("C35", 2);
  std::vector<BYTE> dmGr = install("C35G", 3);
  Objects ok, og;
  const Bytes km =
      print("C35", DDI_DRIVER_VERSION_NT4, dmKm, [&](DrvHost* h, SURFOBJ* so) { drawPaths(h, so, ok); });
  const Bytes gr =
      print("C35G", DDI_DRIVER_VERSION_NT5, dmGr, [&](DrvHost* h, SURFOBJ* so) { drawPaths(h, so, og); });
  KmPage page = kernelPage(km);
  ASSERT_TRUE(page.xl.ok);
  pxl::Result user = pxl::decode(gr);
  ASSERT_TRUE(user.ok) << user.describe();
  std::vector<pxl::Operator> userPage;
  bool in = false;
  for (const pxl::Operator& op : user.job.ops) {
    if (op.tag == 0x43) in = true;
    if (in) userPage.push_back(op);
    if (op.tag == 0x44) break;
  }
  const std::vector<PathOp> kernelOps = pathOps(page.xl.job.ops), userOps = pathOps(userPage);
  ASSERT_FALSE(kernelOps.empty());
  EXPECT_EQ(kernelOps, userOps);
  ASSERT_EQ(dashes(page.xl.job.ops).size(), 1u);
  EXPECT_EQ(dashes(page.xl.job.ops), dashes(userPage));
  ASSERT_EQ(patternRows(page.xl.job.ops).size(), 1u);
  EXPECT_EQ(patternRows(page.xl.job.ops), patternRows(userPage));
}

}  // namespace
