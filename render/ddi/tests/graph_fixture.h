// Test support for the graphics code: a document printed through the
// driver host with the path calls, engine objects made the engine's way,
// and the job read back with the strict PCL XL reader, page by page, with
// the points of path operators decoded.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine_objects.h"
#include "host_fixture.h"
#include "plat/engine_build.h"
#include "pxl_decoder.h"

namespace graphtest {

// Operators.
enum : uint8_t {
  kBeginPage = 0x43,
  kEndPage = 0x44,
  kSetBrushSource = 0x63,
  kSetClipRectangle = 0x68,
  kSetClipToPage = 0x69,
  kSetClipReplace = 0x62,
  kSetClipMode = 0x7F,
  kSetColorSpace = 0x6A,
  kSetCursor = 0x6B,
  kSetFillMode = 0x6E,
  kSetLineDash = 0x70,
  kSetLineCap = 0x71,
  kSetLineJoin = 0x72,
  kSetMiterLimit = 0x73,
  kSetPageScale = 0x77,
  kSetPaintTxMode = 0x78,
  kSetPenSource = 0x79,
  kSetPenWidth = 0x7A,
  kSetROP = 0x7B,
  kSetSourceTxMode = 0x7C,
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
  kReadRastPattern = 0xB4,
};
// Attributes.
enum : uint16_t {
  aPaletteDepth = 0x02,
  aColorSpace = 0x03,
  aNullBrush = 0x04,
  aNullPen = 0x05,
  aPaletteData = 0x06,
  aPatternSelectID = 0x08,
  aGrayLevel = 0x09,
  aRGBColor = 0x0B,
  aPatternOrigin = 0x0C,
  aROP3 = 0x2C,
  aPageScale = 0x2B,
  aTxMode = 0x2D,
  aBoundingBox = 0x42,
  aDashOffset = 0x43,
  aEndPoint = 0x45,
  aFillMode = 0x46,
  aLineCapStyle = 0x47,
  aLineJoinStyle = 0x48,
  aMiterLength = 0x49,
  aLineDashStyle = 0x4A,
  aPenWidth = 0x4B,
  aPoint = 0x4C,
  aNumberOfPoints = 0x4D,
  aSolidLine = 0x4E,
  aPointType = 0x50,
  aClipRegion = 0x53,
  aClipMode = 0x54,
  aColorDepth = 0x62,
  aColorMapping = 0x64,
  aDestinationSize = 0x67,
  aPadBytesMultiple = 0x6E,
  aSourceHeight = 0x6B,
  aSourceWidth = 0x6C,
};

using ombrtest::fx;
using ombrtest::pathPoints;
using ombrtest::Pt;

// The operators of one page (BeginPage to EndPage).
using Page = std::vector<const pxl::Operator*>;

// The pages hold pointers into job.ops, so the job must stay alive and unchanged for as long as
// they are used. Operators outside a BeginPage to EndPage span, such as those that open the
// session, are dropped.
inline std::vector<Page> pagesOf(const pxl::Job& job) {
  std::vector<Page> pages;
  bool in = false;
  for (const pxl::Operator& op : job.ops) {
    if (op.tag == kBeginPage) {
      pages.emplace_back();
      in = true;
    }
    // The push comes before the EndPage test, so both BeginPage and EndPage belong to the page.
    if (in) pages.back().push_back(&op);
    if (op.tag == kEndPage) in = false;
  }
  return pages;
}

// Keeps stream order, so the index in the result is the drawing order among operators of that tag.
// A tag that does not occur gives an empty vector.
inline std::vector<const pxl::Operator*> only(const Page& page, uint8_t tag) {
  std::vector<const pxl::Operator*> out;
  for (const pxl::Operator* op : page)
    if (op->tag == tag) out.push_back(op);
  return out;
}

// The last operator of the tag before index `before` of the page.
inline const pxl::Operator* lastBefore(const Page& page, size_t before, uint8_t tag) {
  // The test decrements before the body runs, which visits index 0 and then stops without wrapping
  // the unsigned counter. The operator at `before` itself is not looked at, and `before` may be at
  // most page.size().
  for (size_t i = before; i-- > 0;)
    if (page[i]->tag == tag) return page[i];
  return nullptr;
}

// The search includes `from` itself, so callers pass the last hit plus one to step to the next.
// Not found is page.size(), which compares greater than every real index; tests use that to show
// that an operator is absent.
inline size_t indexOf(const Page& page, uint8_t tag, size_t from = 0) {
  for (size_t i = from; i < page.size(); ++i)
    if (page[i]->tag == tag) return i;
  return page.size();
}

inline std::string listPage(const Page& page) {
  std::string s;
  for (const pxl::Operator* op : page) s += pxl::listOperator(*op) + "\n";
  return s;
}

// A test calls open, startPage, the drawing helpers, sendPage and finally finish, which turns the
// printed job back into pages of operators. The helpers build engine objects and hand them
// straight to the driver's own path functions.
class GraphHost : public dditest::DocHostTest {
 protected:
  void TearDown() override {
    // Objects go first, while the surface that pattern brushes were made for is still locked; then
    // the lock, then the device. The null checks cover a test whose open failed part way.
    objects_.clear();
    if (so_) EngUnlockSurface(so_);
    if (dev_) drvhost_DisableDevice(host_, dev_);
    DocHostTest::TearDown();
  }

  // Loads the model, applies the DEVMODE edits, enables the device and
  // starts a document. Call through ASSERT_NO_FATAL_FAILURE.
  struct Setting {
    WORD id, value, type;
  };
  void open(const std::string& model, const std::vector<Setting>& settings = {}) {
    load(model);
    // The edits must be in the DEVMODE before the device is enabled, because that call is what
    // receives it.
    for (const Setting& v : settings) set(dm_, v.id, v.value, v.type);
    dev_ = drvhost_EnableDevice(host_, dm_.data(), name_.data());
    ASSERT_NE(dev_, nullptr) << GetLastError();
    so_ = EngLockSurface(dev_->hsurf);
    stroke_ = drvhost_Get<PFN_DrvStrokePath>(host_, INDEX_DrvStrokePath);
    fill_ = drvhost_Get<PFN_DrvFillPath>(host_, INDEX_DrvFillPath);
    strokeFill_ = drvhost_Get<PFN_DrvStrokeAndFillPath>(host_, INDEX_DrvStrokeAndFillPath);
    ASSERT_TRUE(stroke_ && fill_ && strokeFill_);
    ASSERT_TRUE(drvhost_StartDoc(host_, dev_, u"Drawing"));
    resolution_ = get(dm_, 20);
  }
  void startPage() { ASSERT_TRUE(drvhost_StartPage(host_, dev_)); }
  void sendPage() { ASSERT_TRUE(drvhost_SendPage(host_, dev_)); }
  PDEV* pdev() { return (PDEV*)dev_->dhpdev; }

  // Ends the document and reads the job; the pages drawn.
  std::vector<Page> finish() {
    EXPECT_TRUE(drvhost_EndDoc(host_, dev_, 0));
    // Two printers are known here: a name other than C35 reads the jobs of M28, so a further model
    // needs its own case.
    auto jobs = plat_GetJobs(name_ == u"C35" ? "C35" : "M28");
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.empty()) return {};
    // Stored in the fixture because the returned pages point into result_.job; a local result
    // would leave them dangling. A second finish would do the same to the pages of the first.
    result_ = pxl::decode(jobs.back().data);
    EXPECT_TRUE(result_.ok) << result_.describe() << "\n" << pxl::listing(result_.job);
    return pagesOf(result_.job);
  }

  PATHOBJ* path() { return objects_.path(); }
  // A closed polygon of pixel points.
  PATHOBJ* polygon(const std::vector<Pt>& pts, PATHOBJ* p = nullptr) {
    // Passing an existing path adds another figure to it. The list needs at least one point, and
    // the first is not repeated at the end, since closing the figure draws the last side.
    if (!p) p = path();
    plat_EngPathMoveTo(p, fx(pts[0].x, pts[0].y));
    std::vector<POINTFIX> rest;
    for (size_t i = 1; i < pts.size(); ++i) rest.push_back(fx(pts[i].x, pts[i].y));
    plat_EngPathLinesTo(p, rest.data(), (ULONG)rest.size());
    plat_EngPathCloseFigure(p);
    return p;
  }
  PATHOBJ* rect(int l, int t, int r, int b) { return polygon({{l, t}, {r, t}, {r, b}, {l, b}}); }
  // An ellipse as the engine makes it: four Bezier curves, marked.
  PATHOBJ* ellipse(int l, int t, int r, int b) {
    PATHOBJ* p = path();
    const int cx = (l + r) / 2, cy = (t + b) / 2;
    plat_EngPathMoveTo(p, fx(r, cy));
    // Twelve points after the start at the right edge: every third one lies on the curve, at the
    // bottom, left, top and right again. The control points lie on the edges of the box, so the
    // bounds are exactly l, t, r, b even though the outline is fuller than a true ellipse.
    const std::vector<POINTFIX> c = {fx(r, b - 5),  fx(cx + 5, b), fx(cx, b),     fx(l + 5, b),
                                     fx(l, cy + 5), fx(l, cy),     fx(l, t + 5),  fx(cx - 5, t),
                                     fx(cx, t),     fx(r - 5, t),  fx(r, cy - 5), fx(r, cy)};
    plat_EngPathBeziersTo(p, c.data(), (ULONG)c.size());
    plat_EngPathCloseFigure(p);
    plat_EngPathSetEllipse(p);
    return p;
  }
  CLIPOBJ* clipRect(int l, int t, int r, int b) { return objects_.clipRect(l, t, r, b); }
  CLIPOBJ* clipComplex(const std::vector<RECTL>& rects) { return objects_.clipComplex(rects); }
  // A solid brush of 0xRRGGBB (this device's colour index).
  BRUSHOBJ* solid(ULONG rgb) { return objects_.solid(rgb); }
  XLATEOBJ* table(const std::vector<ULONG>& colours) { return objects_.table(colours); }
  SURFOBJ* bitmap(int w, int h, ULONG format) { return objects_.bitmap(w, h, format); }
  // A hatch brush: colour of the hatch lines and of the background.
  BRUSHOBJ* hatch(ULONG style, ULONG lines, ULONG background) {
    // The table is in pixel value order, background for 0 and lines for 1, the reverse of the
    // parameters.
    return objects_.pattern(so_, bitmap(8, 8, BMF_1BPP), table({background, lines}), style);
  }
  BRUSHOBJ* pattern(SURFOBJ* pat, XLATEOBJ* xlo) { return objects_.pattern(so_, pat, xlo); }
  XFORMOBJ* xform(float m11, float m22, float m12 = 0, float m21 = 0) {
    // The matrix is stored row by row with no translation, while the parameters put the diagonal
    // first so that a plain scale needs just two.
    return objects_.xform(XFORML{m11, m12, m21, m22, 0, 0});
  }
  static LINEATTRS cosmetic(LONG width = 1) {
    LINEATTRS la{};
    // The width is a union: cosmetic lines use the integer member, geometric ones the float. The
    // zeroed rest means a solid line without style.
    la.elWidth.l = width;
    return la;
  }
  static LINEATTRS geometric(float width, ULONG join, ULONG cap, float miter = 10) {
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = width;
    la.iJoin = join;
    la.iEndCap = cap;
    la.eMiterLimit = miter;
    return la;
  }

  BOOL strokeP(PATHOBJ* p, CLIPOBJ* c, BRUSHOBJ* b, LINEATTRS* la, MIX mix = 0x0D0D, XFORMOBJ* xo = nullptr) {
    // The driver refuses a geometric line without a transform, so one is filled in as identity; a
    // cosmetic line keeps the null. Since `la` is read here, tests of missing arguments call
    // stroke_ directly.
    if (!xo && (la->fl & LA_GEOMETRIC)) xo = xform(1, 1);
    POINTL org{0, 0};
    return stroke_(so_, p, c, xo, b, &org, la, mix);
  }
  BOOL fillP(PATHOBJ* p, CLIPOBJ* c, BRUSHOBJ* b, MIX mix = 0x0D0D, FLONG options = FM_ALTERNATE,
             POINTL org = {0, 0}) {
    return fill_(so_, p, c, b, &org, mix, options);
  }
  BOOL strokeFillP(PATHOBJ* p, CLIPOBJ* c, BRUSHOBJ* pen, LINEATTRS* la, BRUSHOBJ* b, MIX mix = 0x0D0D) {
    XFORMOBJ* xo = xform(1, 1);
    POINTL org{0, 0};
    return strokeFill_(so_, p, c, xo, pen, la, b, &org, mix, FM_WINDING);
  }

  DrvHostDevice* dev_ = nullptr;
  SURFOBJ* so_ = nullptr;
  PFN_DrvStrokePath stroke_ = nullptr;
  PFN_DrvFillPath fill_ = nullptr;
  PFN_DrvStrokeAndFillPath strokeFill_ = nullptr;
  int resolution_ = 0;
  pxl::Result result_;
  ombrtest::EngineObjects objects_;
};

}  // namespace graphtest
