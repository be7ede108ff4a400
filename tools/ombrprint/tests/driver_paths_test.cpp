// One document through both driver generations: ombrprint's built-in
// document on the colour model, printed with --driver 2000 (ombrui, ombrgr)
// and with --driver nt4 (ombrkm4 -> control stream -> ombrsp4). Both jobs
// pass the strict reader, and they carry the same job-control lines, the same
// pages on the same media, the same downloaded fonts, and at every painting
// operator the same drawing under the same state in force. Where the two
// paths differ by design the comparison normalises; each rule is a row of
// the table below with the reason it exists. Any other difference fails.
//
// Normalised (what differs, and why):
// - Comments: the time-mark labels count each path's own milliseconds; the
//   kernel-mode DLL adds its version line after the session's first comment.
// - State operators are not compared as written: the two paths drop repeated
//   state by different rules (ombrgr's writer cache; on NT 4.0 the kernel
//   writes nearly every state call and the spooler side's graphics-state
//   cache drops repeats, page-start defaults among them). What is compared
//   is the state in force at each painting operator, for the state that
//   operator uses.
// - Page transforms are compared as the matrix they make: the kernel build
//   may turn the page to its direction before the rotation it is asked for.
// - Line ends of cosmetic lines (width 1): the kernel build writes join, cap
//   and miter limit for every line, the user-mode build only for geometric
//   ones; a one-pixel line shows no joins or caps.
// - A colour space is compared by its base space where the colour is direct
//   (RGB brushes and pens, directly mapped images): the spooler side's cache
//   counts a colour space without a palette after one with a palette as
//   unchanged, and a direct colour never reads the palette.
// - Images are compared by placement (cursor, destination size), source
//   size, the state in force and their pixels decoded to RGB (palettes
//   applied, rows unpadded and expanded whatever their compression). A JPEG
//   image is decoded with the reference library and compared on average
//   within JPEG's loss. An image drawn with a ROP that uses the destination
//   reaches the NT 4.0 driver already stretched to device pixels (that
//   engine has no stretch-with-ROP call): its pixels are compared with the
//   other job's stretched nearest-first.
// - Open (reported by the test, not failed): 24-bit images that the spooler
//   side does not re-encode (outside an image link) keep the engine's
//   blue-green-red order; such an image passes only when its pixels match
//   with red and blue swapped, and the test lists it.
// - Text is compared by the downloaded glyphs' data, not their codes: each
//   path numbers the characters it downloads in the order it meets them.
#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "ombrprint_fixture.h"
#include "pxl_decoder.h"
#include "raster_codecs.h"

namespace {

using ombrprinttest::Ombrprint;
using ombrprinttest::Outcome;
using Bytes = std::vector<uint8_t>;

// Attribute identifiers the model reads.
enum : uint16_t {
  kPaletteDepth = 2,
  kColorSpace = 3,
  kPaletteData = 6,
  kRgbColor = 11,
  kCharCode = 0xA2,
  kPoint = 0x4C,
  kNumberOfPoints = 0x4D,
  kPointType = 0x50,
  kEndPoint = 0x45,
  kColorMapping = 0x64,
  kColorDepth = 0x62,
  kBlockHeight = 0x63,
  kSourceHeight = 0x6B,
  kSourceWidth = 0x6C,
  kStartLine = 0x6D,
  kPadBytesMultiple = 0x6E,
  kCompressMode = 0x65,
  kDestinationSize = 0x67,
  kPatternDefineId = 0x69,
  kPatternSelectId = 0x08,
  kPenWidth = 0x4B,
  kRop3 = 0x2C,
};

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", std::fabs(v) < 1e-9 ? 0.0 : v);
  return b;
}

std::string valueText(const pxl::Value& v) {
  std::string s;
  for (size_t i = 0; i < v.v.size(); ++i) s += (i ? "," : "") + num(v.v[i]);
  return s;
}

// An operator's attributes (all, or all but those named), in the order
// written; a long value shows its size and a checksum.
std::string attrs(const pxl::Operator& op, const std::set<uint16_t>& skip = {}) {
  std::string s;
  for (const pxl::Attribute& a : op.attributes) {
    if (skip.count(a.id)) continue;
    std::string v = valueText(a.value);
    if (v.size() > 200) {
      uint32_t h = 2166136261u;
      for (double d : a.value.v) h = (h ^ (uint32_t)(int64_t)d) * 16777619u;
      v = std::to_string(a.value.v.size()) + " values #" + std::to_string(h);
    }
    s += (s.empty() ? "" : " ") + a.name + "=" + v;
  }
  return s;
}

uint32_t checksum(const Bytes& b) {
  uint32_t h = 2166136261u;
  for (uint8_t c : b) h = (h ^ c) * 16777619u;
  return h;
}

// ---- a colour space as the printer holds it ----------------------------------------------

struct Space {
  int space = 1;   // 1 grey, 2 RGB
  int depth = -1;  // palette depth, -1 without a palette
  std::vector<uint8_t> palette;
  std::string base() const {
    return space == 1 ? "grey" : space == 2 ? "rgb" : "space" + std::to_string(space);
  }
  std::string full() const {
    if (palette.empty()) return base();
    return base() + " palette " + std::to_string(palette.size()) + " #" + std::to_string(checksum(palette));
  }
  int components() const { return space == 2 ? 3 : 1; }
  // The RGB of palette entry i (grey palettes have one byte an entry).
  void entry(size_t i, uint8_t* rgb) const {
    const int c = components();
    for (int k = 0; k < 3; ++k)
      rgb[k] = (i + 1) * c <= palette.size() ? palette[i * c + (c == 3 ? k : 0)] : 0;
  }
};

// Decodes an image's rows (all ReadImage blocks) into RGB triples; empty
// when a block is JPEG or cannot be decoded.
struct ImageRead {
  int mapping = 0, depth = 2, width = 0, height = 0;
  Bytes rows;  // packed source rows as read, unpadded
  bool jpeg = false, bad = false;
};

// A JPEG block decoded with the reference library into packed rows of the
// given components; false when it does not decode to that shape.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf back;
};
bool decodeJpeg(const Bytes& data, int width, int components, Bytes* rows, size_t* lines) {
  jpeg_decompress_struct d{};
  JpegError err{};
  d.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->back, 1); };
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data.data(), (unsigned long)data.size());
  if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK || (int)d.image_width != width ||
      d.num_components != components) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  d.out_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_start_decompress(&d);
  const size_t stride = (size_t)width * (size_t)components;
  while (d.output_scanline < d.output_height) {
    const size_t at = rows->size();
    rows->resize(at + stride);
    JSAMPROW row = rows->data() + at;
    jpeg_read_scanlines(&d, &row, 1);
  }
  *lines = d.output_height;
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

int bitsPerPixel(const ImageRead& im, const Space& cs) {
  const int bits = im.depth == 0 ? 1 : im.depth == 1 ? 4 : 8;
  return im.mapping == 0 ? bits * cs.components() : bits;
}

void readBlock(ImageRead& im, const Space& cs, const pxl::Operator& op, Bytes& seed) {
  const int mode = (int)op.num(kCompressMode);
  const size_t rowBytes = ((size_t)im.width * (size_t)bitsPerPixel(im, cs) + 7) / 8;
  const size_t lines = (size_t)op.num(kBlockHeight);
  if (mode == 2) {
    im.jpeg = true;
    size_t got = 0;
    if (im.mapping != 0 || im.depth != 2 || !decodeJpeg(op.data, im.width, cs.components(), &im.rows, &got) ||
        got != lines)
      im.bad = true;
    return;
  }
  Bytes flat;
  if (mode == 0) {
    flat = op.data;
  } else if (mode == 1) {
    if (!rastertest::unpackRle(op.data, flat)) im.bad = true;
  } else if (mode == 3) {
    std::vector<Bytes> rows;
    if (seed.size() != rowBytes) seed.assign(rowBytes, 0);
    if (!rastertest::undoDeltaRow(op.data, rowBytes, seed, rows)) im.bad = true;
    for (const Bytes& r : rows) im.rows.insert(im.rows.end(), r.begin(), r.end());
    return;
  } else {
    im.bad = true;
    return;
  }
  // Rows of the first two modes are padded to the block's multiple (4 unless
  // it says otherwise).
  const size_t pad = op.has(kPadBytesMultiple) ? (size_t)op.num(kPadBytesMultiple) : 4;
  const size_t stride = pad > 1 ? (rowBytes + pad - 1) / pad * pad : rowBytes;
  for (size_t y = 0; y < lines; ++y) {
    if ((y + 1) * stride > flat.size() && y * stride + rowBytes > flat.size()) {
      im.bad = true;
      return;
    }
    im.rows.insert(im.rows.end(), flat.begin() + (long)(y * stride),
                   flat.begin() + (long)(y * stride + rowBytes));
  }
}

// The image's pixels as RGB triples, row by row; false when the rows cannot
// be decoded.
bool rgbOf(const ImageRead& im, const Space& cs, Bytes* rgb) {
  const int bpp = bitsPerPixel(im, cs);
  const size_t rowBytes = ((size_t)im.width * (size_t)bpp + 7) / 8;
  if (im.bad || im.rows.size() != rowBytes * (size_t)im.height) return false;
  rgb->clear();
  rgb->reserve((size_t)im.width * (size_t)im.height * 3);
  for (int y = 0; y < im.height; ++y) {
    const uint8_t* row = im.rows.data() + rowBytes * (size_t)y;
    for (int x = 0; x < im.width; ++x) {
      uint8_t p[3] = {0, 0, 0};
      if (im.mapping == 1 || cs.components() == 1) {
        const int bits = im.depth == 0 ? 1 : im.depth == 1 ? 4 : 8;
        const size_t bit = (size_t)x * (size_t)bits;
        const unsigned v = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (im.mapping == 1) {
          cs.entry(v, p);
        } else {
          p[0] = p[1] = p[2] = (uint8_t)(bits == 8 ? v : v * 255 / ((1u << bits) - 1));
        }
      } else {
        for (int k = 0; k < 3; ++k) p[k] = row[(size_t)x * 3 + (size_t)k];
      }
      rgb->insert(rgb->end(), p, p + 3);
    }
  }
  return true;
}

// The image's pixels for the comparison: a checksum of their RGB.
std::string pixels(const ImageRead& im, const Space& cs) {
  if (im.jpeg) return "jpeg";
  Bytes rgb;
  if (!rgbOf(im, cs, &rgb)) return "undecodable";
  return "rgb #" + std::to_string(checksum(rgb));
}

// ---- the model of a job ---------------------------------------------------------------

// A painting operator: what it draws and the state it draws under.
struct Paint {
  std::string what;
  std::map<std::string, std::string> state;
  // Images: what the normalisation needs.
  bool image = false, jpeg = false, engineStretched = false;
  std::string placement, sourceSize;
  int width = 0, height = 0;
  Bytes rgb;  // decoded pixels (images that are not JPEG)
  std::string text() const {
    std::string s = what;
    for (const auto& [k, v] : state) s += "\n      " + k + ": " + v;
    return s;
  }
};

struct PageModel {
  std::string media;
  std::vector<Paint> paints;
};

struct JobModel {
  std::vector<std::string> lines;  // job-control lines (not the stream header)
  std::string streamHeader;
  std::vector<std::string> fonts;
  std::vector<PageModel> pages;
};

// A 2 x 3 matrix of the page transform.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  void then(double na, double nb, double nc, double nd, double ne, double nf) {
    // The new transform applies in the current coordinates.
    Matrix m = *this;
    a = na * m.a + nb * m.c;
    b = na * m.b + nb * m.d;
    c = nc * m.a + nd * m.c;
    d = nc * m.b + nd * m.d;
    e = ne * m.a + nf * m.c + m.e;
    f = ne * m.b + nf * m.d + m.f;
  }
  std::string text() const {
    return num(a) + " " + num(b) + " " + num(c) + " " + num(d) + " " + num(e) + " " + num(f);
  }
};

JobModel model(const pxl::Job& job) {
  JobModel m;
  for (const pxl::TextLine& l : job.lines) {
    if (l.text.find(") HP-PCL XL;") != std::string::npos)
      m.streamHeader = l.text;
    else
      m.lines.push_back(l.text);
  }
  for (const pxl::FontHeader& f : job.fonts)
    m.fonts.push_back(f.name + " chars " + std::to_string(f.numChars) + " #" +
                      std::to_string(checksum(f.bytes)));

  std::map<std::string, std::string> st;
  Space cs;
  Matrix ctm;
  std::string path, clip;
  double cx = 0, cy = 0, sx = 0, sy = 0;  // current point and subpath start
  std::map<int, std::string> patterns;    // pattern id -> its definition
  std::string patternDef;
  int patternId = 0;
  Bytes patternSeed;
  ImageRead image;
  Space imageSpace;
  Bytes imageSeed;
  std::string imageAt, imageSize;
  bool imageStretched = false;  // source pixels as many as device pixels
  PageModel* page = nullptr;
  // Glyph codes as the fonts define them: a character's checksum by font
  // and code.
  std::map<std::string, std::map<int, uint32_t>> glyphs;
  std::string charFont, currentFont;

  auto reset = [&] {
    st.clear();
    st["rop"] = "252";
    st["paintTx"] = st["sourceTx"] = "TxMode=0";
    st["cap"] = "LineCapStyle=0";
    st["join"] = "LineJoinStyle=0";
    st["miter"] = "10";
    st["penWidth"] = "1";
    st["dash"] = "solid";
    st["fillMode"] = "FillMode=0";
    st["brush"] = "grey:0";
    st["pen"] = "grey:0";
    cs = Space{};
    ctm = Matrix{};
    clip = "page";
    path.clear();
  };
  auto source = [&](const pxl::Operator& op) -> std::string {
    if (op.has(kPatternSelectId)) {
      auto it = patterns.find((int)op.num(kPatternSelectId));
      return "pattern " + (it == patterns.end() ? std::string("?") : it->second);
    }
    if (op.has(kRgbColor)) return cs.base() + ":" + valueText(op.find(kRgbColor)->value);
    return attrs(op);
  };
  auto point = [&](double x, double y) { return num(x) + "," + num(y); };
  auto pathPoints = [&](const pxl::Operator& op, bool relative, bool curve) {
    std::string s = curve ? " C" : " L";
    if (const pxl::Attribute* e = op.find(kEndPoint)) {
      const double x = e->value.at(0) + (relative ? cx : 0), y = e->value.at(1) + (relative ? cy : 0);
      cx = x, cy = y;
      return s + " " + point(x, y);
    }
    const int type = (int)op.num(kPointType), n = (int)op.num(kNumberOfPoints);
    size_t at = 0;
    auto read = [&]() -> int {
      const Bytes& d = op.data;
      if (type == 0 || type == 1) return at < d.size() ? (type == 0 ? d[at++] : (int8_t)d[at++]) : 0;
      if (at + 1 >= d.size()) return 0;
      const int v = type == 2 ? (d[at] | d[at + 1] << 8) : (int16_t)(d[at] | d[at + 1] << 8);
      at += 2;
      return v;
    };
    double bx = cx, by = cy;
    for (int i = 0; i < n; ++i) {
      const int x = read(), y = read();
      const double ax = relative ? bx + x : x, ay = relative ? by + y : y;
      s += " " + point(ax, ay);
      if (!curve || i % 3 == 2) bx = ax, by = ay;
    }
    cx = bx, cy = by;
    return s;
  };
  auto paint = [&](const std::string& what, std::initializer_list<const char*> keys) {
    if (!page) return;
    Paint p;
    p.what = what;
    p.state["rop"] = st["rop"];
    p.state["tx"] = st["paintTx"] + "/" + st["sourceTx"];
    p.state["clip"] = clip;
    p.state["ctm"] = ctm.text();
    for (const char* k : keys) p.state[k] = st[k];
    page->paints.push_back(p);
  };
  auto pathPaint = [&](const std::string& what) {
    const bool pen = st["pen"] != "null";
    if (!pen) {
      paint(what, {"brush", "pen", "fillMode"});
      return;
    }
    // A one-pixel line shows no joins or caps.
    if (st["penWidth"] == "1" || st["penWidth"] == "0")
      paint(what, {"brush", "pen", "fillMode", "penWidth", "dash"});
    else
      paint(what, {"brush", "pen", "fillMode", "penWidth", "dash", "cap", "join", "miter"});
  };

  reset();
  for (const pxl::Operator& op : job.ops) {
    const std::string& n = op.name;
    if (n == "BeginPage") {
      m.pages.emplace_back();
      page = &m.pages.back();
      page->media = attrs(op);
      reset();
    } else if (n == "EndPage") {
      page = nullptr;
    } else if (n == "SetROP") {
      st["rop"] = num(op.num(kRop3));
    } else if (n == "SetPaintTxMode") {
      st["paintTx"] = attrs(op);
    } else if (n == "SetSourceTxMode") {
      st["sourceTx"] = attrs(op);
    } else if (n == "SetLineCap") {
      st["cap"] = attrs(op);
    } else if (n == "SetLineJoin") {
      st["join"] = attrs(op);
    } else if (n == "SetMiterLimit") {
      st["miter"] = valueText(op.attributes.at(0).value);
    } else if (n == "SetPenWidth") {
      st["penWidth"] = num(op.num(kPenWidth));
    } else if (n == "SetLineDash") {
      st["dash"] = op.has(0x4E) ? "solid" : attrs(op);
    } else if (n == "SetFillMode") {
      st["fillMode"] = attrs(op);
    } else if (n == "SetColorSpace") {
      cs = Space{};
      cs.space = (int)op.num(kColorSpace);
      if (op.has(kPaletteData)) {
        cs.depth = (int)op.num(kPaletteDepth);
        cs.palette = op.find(kPaletteData)->value.bytes();
      }
    } else if (n == "SetBrushSource") {
      st["brush"] = op.has(4) ? "null" : source(op);
    } else if (n == "SetPenSource") {
      st["pen"] = op.has(5) ? "null" : source(op);
    } else if (n == "BeginRastPattern") {
      patternId = (int)op.num(kPatternDefineId);
      image = ImageRead{};
      image.mapping = (int)op.num(kColorMapping);
      image.depth = (int)op.num(kColorDepth);
      image.width = (int)op.num(kSourceWidth);
      image.height = (int)op.num(kSourceHeight);
      patternSeed.clear();
      patternDef = attrs(op, {kPatternDefineId}) + " in " + (image.mapping == 1 ? cs.full() : cs.base());
      imageSpace = cs;
    } else if (n == "ReadRastPattern") {
      readBlock(image, imageSpace, op, patternSeed);
    } else if (n == "EndRastPattern") {
      patterns[patternId] = patternDef + " " + pixels(image, imageSpace);
    } else if (n == "SetPageDefaultCTM") {
      ctm = Matrix{};
    } else if (n == "SetPageOrigin") {
      const pxl::Attribute& a = op.attributes.at(0);
      ctm.then(1, 0, 0, 1, a.value.at(0), a.value.at(1));
    } else if (n == "SetPageScale") {
      const pxl::Attribute& a = op.attributes.at(0);
      ctm.then(a.value.at(0), 0, 0, a.value.at(1), 0, 0);
    } else if (n == "SetPageRotation") {
      const double r = op.attributes.at(0).value.at(0) * M_PI / 180;
      const double co = std::round(std::cos(r) * 1e9) / 1e9, si = std::round(std::sin(r) * 1e9) / 1e9;
      ctm.then(co, si, -si, co, 0, 0);
    } else if (n == "SetClipToPage") {
      clip = "page";
    } else if (n == "SetClipRectangle") {
      clip += " & rect(" + attrs(op) + ")";
    } else if (n == "SetClipReplace") {
      clip = "path(" + attrs(op) + path + ")";
    } else if (n == "SetClipIntersect") {
      clip += " & path(" + attrs(op) + path + ")";
    } else if (n == "SetClipMode") {
      st["clipMode"] = attrs(op);
      clip += " mode " + attrs(op);
    } else if (n == "NewPath") {
      path.clear();
    } else if (n == "SetCursor") {
      cx = sx = op.num(kPoint, 0), cy = sy = op.num(kPoint, 1);
      st["cursor"] = point(cx, cy);
      path += " M " + point(cx, cy);
    } else if (n == "SetCursorRel") {
      cx += op.num(kPoint, 0), cy += op.num(kPoint, 1);
      sx = cx, sy = cy;
      st["cursor"] = point(cx, cy);
      path += " M " + point(cx, cy);
    } else if (n == "LinePath" || n == "LineRelPath" || n == "BezierPath" || n == "BezierRelPath") {
      path += pathPoints(op, n.find("Rel") != std::string::npos, n[0] == 'B');
    } else if (n == "CloseSubPath") {
      path += " Z";
      cx = sx, cy = sy;
    } else if (n == "PaintPath") {
      pathPaint("PaintPath" + path);
    } else if (n == "Rectangle" || n == "Ellipse" || n == "RoundRectangle" || n == "Chord" || n == "Pie" ||
               n == "ArcPath") {
      pathPaint(n + " " + attrs(op));
    } else if (n == "SetFont") {
      currentFont = op.find(0xA8) ? op.find(0xA8)->value.text() : "";
      st["font"] = attrs(op);
    } else if (n == "SetCharAngle" || n == "SetCharScale" || n == "SetCharShear" || n == "SetCharBoldValue" ||
               n == "SetCharSubMode" || n == "SetCharAttributes") {
      st[n] = attrs(op);
    } else if (n == "BeginChar") {
      charFont = op.attributes.empty() ? "" : op.attributes[0].value.text();
    } else if (n == "ReadChar") {
      glyphs[charFont][(int)op.num(kCharCode)] = checksum(op.data);
    } else if (n == "Text") {
      // The glyphs by their data, not their codes: each path numbers the
      // characters it downloads in the order it meets them.
      std::string what = "Text " + attrs(op, {0xAB});
      if (const pxl::Attribute* t = op.find(0xAB)) {
        auto font = glyphs.find(currentFont);
        what += " TextData=";
        for (double c : t->value.v) {
          if (font == glyphs.end()) {
            what += num(c) + ",";
            continue;
          }
          auto g = font->second.find((int)c);
          what += (g == font->second.end() ? "?" : std::to_string(g->second)) + ",";
        }
      }
      paint(what, {"brush", "font", "cursor", "SetCharAngle", "SetCharScale", "SetCharShear",
                   "SetCharBoldValue", "SetCharSubMode", "SetCharAttributes"});
    } else if (n == "BeginImage") {
      image = ImageRead{};
      image.mapping = (int)op.num(kColorMapping);
      image.depth = (int)op.num(kColorDepth);
      image.width = (int)op.num(kSourceWidth);
      image.height = (int)op.num(kSourceHeight);
      imageSpace = cs;
      imageSeed.clear();
      const pxl::Value& dest = op.find(kDestinationSize)->value;
      imageAt = st["cursor"] + " size " + valueText(dest);
      imageSize = std::to_string(image.width) + "x" + std::to_string(image.height);
      imageStretched = dest.at(0) == image.width && dest.at(1) == image.height;
    } else if (n == "ReadImage") {
      readBlock(image, imageSpace, op, imageSeed);
    } else if (n == "EndImage") {
      if (!page) continue;
      Paint p;
      p.image = true;
      p.jpeg = image.jpeg;
      p.placement = imageAt;
      p.sourceSize = imageSize;
      p.engineStretched = imageStretched;
      p.width = image.width;
      p.height = image.height;
      if (!rgbOf(image, imageSpace, &p.rgb)) p.rgb.clear();
      p.what = "Image at " + imageAt + " source " + imageSize + " " +
               (image.mapping == 1 ? imageSpace.full() : imageSpace.base()) + " " + pixels(image, imageSpace);
      p.state["rop"] = st["rop"];
      p.state["tx"] = st["paintTx"] + "/" + st["sourceTx"];
      p.state["clip"] = clip;
      p.state["ctm"] = ctm.text();
      page->paints.push_back(p);
    }
  }
  return m;
}

// ---- the comparison ------------------------------------------------------------------

// The mean difference per channel of two images' pixels, the smaller one
// stretched nearest-first onto the larger one's size (the engine's stretch),
// straight and with red and blue swapped; false when either is not decoded.
bool pixelDifference(const Paint& a, const Paint& b, double* straight, double* swapped) {
  if (a.rgb.empty() || b.rgb.empty()) return false;
  const bool aBig = (size_t)a.width * (size_t)a.height >= (size_t)b.width * (size_t)b.height;
  const Paint& big = aBig ? a : b;
  const Paint& small = aBig ? b : a;
  uint64_t d = 0, e = 0;
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x) {
      const size_t sx = (size_t)x * (size_t)small.width / (size_t)big.width;
      const size_t sy = (size_t)y * (size_t)small.height / (size_t)big.height;
      const uint8_t* p = small.rgb.data() + 3 * (sy * (size_t)small.width + sx);
      const uint8_t* q = big.rgb.data() + 3 * ((size_t)y * (size_t)big.width + (size_t)x);
      for (int k = 0; k < 3; ++k) {
        d += (uint64_t)std::abs(p[k] - q[k]);
        e += (uint64_t)std::abs(p[k] - q[2 - k]);
      }
    }
  const double n = 3.0 * big.width * big.height;
  *straight = n ? d / n : 0;
  *swapped = n ? e / n : 0;
  return true;
}

// The differences of a paint of the 2000 job and one of the NT 4.0 job after
// the rules above; empty when they match. A known open difference goes to
// `open`.
std::string compare(const Paint& a, const Paint& b, std::string* open) {
  for (const auto& [k, v] : a.state) {
    auto it = b.state.find(k);
    const std::string w = it == b.state.end() ? "(none)" : it->second;
    if (v != w) return a.what.substr(0, 80) + ": state " + k + ":\n    2000: " + v + "\n    nt4:  " + w;
  }
  if (!a.image || !b.image) {
    if (a.what != b.what) return "drawing:\n    2000: " + a.what + "\n    nt4:  " + b.what;
    return {};
  }
  if (a.placement != b.placement) return "image placement " + a.placement + " / " + b.placement;
  const bool stretched = a.engineStretched != b.engineStretched;
  if (!stretched && a.sourceSize != b.sourceSize)
    return "image source " + a.sourceSize + " / " + b.sourceSize;
  double straight = 0, swapped = 0;
  if (!pixelDifference(a, b, &straight, &swapped))
    return "image pixels not decoded: " + a.what + " / " + b.what;
  // JPEG is lossy: its pixels are compared on average.
  const double tolerance = (a.jpeg ? 6.0 : 0.0) + (b.jpeg ? 6.0 : 0.0);
  if (straight <= tolerance) return {};
  // Direct colour the spooler side has not re-encoded keeps the engine's
  // blue-green-red order: accepted as exactly that swap, and reported.
  if (swapped <= tolerance && !b.jpeg && b.rgb.size() == (size_t)b.width * (size_t)b.height * 3 &&
      b.what.find(" rgb rgb ") != std::string::npos) {
    *open += "  " + b.what.substr(0, b.what.find(" rgb rgb ")) + ": red and blue swapped (then " +
             num(swapped) + " apart a channel)\n";
    return {};
  }
  return "image pixels differ by " + num(straight) + " a channel: " + a.what + " / " + b.what;
}

class DriverPaths : public Ombrprint, public ::testing::WithParamInterface<const char*> {
 protected:
  // Prints with `args` through both generations (job2000.prn, jobnt4.prn)
  // and compares the jobs; `paints` is the count of painting operators of
  // each page.
  void printBoth(const std::string& args, const std::vector<size_t>& paints) {
    const std::string printer = std::string(" --model ") + GetParam() + " " + args;
    Outcome o = run("--driver 2000 -o job2000.prn" + printer);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Path:     Windows 2000/XP: ombrui"), std::string::npos) << o.out;
    o = run("--driver nt4 -o jobnt4.prn" + printer);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(
        o.out.find(
            "Path:     Windows NT 4.0: ombrkm4 (kernel-mode graphics DLL) -> control stream -> ombrsp4"),
        std::string::npos)
        << o.out;
    const pxl::Result r2000 = decode(dir_ + "/job2000.prn");
    const pxl::Result rnt4 = decode(dir_ + "/jobnt4.prn");
    ASSERT_TRUE(r2000.ok && rnt4.ok);

    a_ = model(r2000.job);
    b_ = model(rnt4.job);
    const JobModel& a = a_;
    const JobModel& b = b_;
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_FALSE(a.streamHeader.empty());
    EXPECT_FALSE(b.streamHeader.empty());
    EXPECT_EQ(a.fonts, b.fonts);
    std::string open;
    ASSERT_EQ(a.pages.size(), paints.size());
    ASSERT_EQ(b.pages.size(), a.pages.size());
    for (size_t p = 0; p < a.pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      EXPECT_EQ(a.pages[p].media, b.pages[p].media);
      const auto& pa = a.pages[p].paints;
      const auto& pb = b.pages[p].paints;
      EXPECT_EQ(pa.size(), paints[p]);
      EXPECT_EQ(pb.size(), pa.size());
      std::string report;
      int faults = 0;
      for (size_t i = 0; i < std::min(pa.size(), pb.size()) && faults < 5; ++i) {
        const std::string d = compare(pa[i], pb[i], &open);
        if (d.empty()) continue;
        ++faults;
        report += "  paint " + std::to_string(i + 1) + ": " + d + "\n";
      }
      EXPECT_TRUE(report.empty()) << report;
    }
    if (!open.empty()) std::printf("Open differences of the NT 4.0 job:\n%s", open.c_str());
  }
  JobModel a_, b_;  // the two jobs of the last printBoth
};

// The samples of the images a job paints with `rop` that are neither 0 nor
// 255, and how many such images there are.
size_t inexactSamples(const JobModel& job, int rop, int* images) {
  size_t n = 0;
  *images = 0;
  for (const PageModel& page : job.pages)
    for (const Paint& p : page.paints) {
      if (!p.image || p.state.at("rop") != std::to_string(rop)) continue;
      ++*images;
      EXPECT_FALSE(p.rgb.empty()) << p.what;
      for (uint8_t v : p.rgb) n += v != 0 && v != 255;
    }
  return n;
}

TEST_P(DriverPaths, TheBuiltInDocumentMakesTheSameJobThroughBothDriverGenerations) {
  // The built-in document's painting operators: six text runs and the
  // underline; five shapes and the clipped rectangle; five images.
  printBoth("", {7, 6, 5});
  // The masked picture's mask, drawn with SRCAND (ROP 136), is black and
  // white on both paths: a lossy re-encoding would give it grey fringes.
  int masks2000 = 0, masksNt4 = 0;
  EXPECT_EQ(inexactSamples(a_, 136, &masks2000), 0u);
  EXPECT_EQ(inexactSamples(b_, 136, &masksNt4), 0u);
  EXPECT_EQ(masks2000, 1);
  EXPECT_EQ(masksNt4, 1);

  // pxldump --counts sets the two jobs side by side: one row per operator,
  // "*" where the counts differ (the comments here), the files named.
  const std::string pxldump = "'" + ombrtest::buildDir() + "/bin/pxldump' --counts ";
  const std::string table = dir_ + "/counts.txt";
  ASSERT_EQ(std::system(
                (pxldump + "'" + dir_ + "/job2000.prn' '" + dir_ + "/jobnt4.prn' >'" + table + "'").c_str()),
            0);
  const std::string counts = slurp(table);
  EXPECT_NE(counts.find("  BeginPage                       3          3\n"), std::string::npos) << counts;
  EXPECT_NE(counts.find("* Comment"), std::string::npos) << counts;
  EXPECT_NE(counts.find("job 2: " + dir_ + "/jobnt4.prn"), std::string::npos) << counts;
  // A file that is no job makes it fail with the file named.
  std::ofstream(dir_ + "/bad.prn") << ") HP-PCL XL;2;1\n\x41";
  EXPECT_NE(
      std::system((pxldump + "'" + dir_ + "/job2000.prn' '" + dir_ + "/bad.prn' >/dev/null 2>&1").c_str()),
      0);
}

// Every pen style, cap and join, hatches, a winding fill, rectangle and
// polygon clips, turned and struck-out text, a bold device font, and
// photos clipped by a polygon.
TEST_P(DriverPaths, EveryKindOfDrawingOfAScriptMakesTheSameJob) {
  script("drawing.yaml", R"(pages:
  - - rect: [72, 72, 300, 200]
      pen: {colour: "#000000", width: 2, style: dash, cap: flat, join: miter}
      brush: {colour: "#ff0000", hatch: cross}
    - ellipse: [320, 72, 500, 200]
      pen: {colour: "#0000ff", width: 0, style: dot}
      brush: {colour: "#00ff00"}
    - line: [[72, 250], [300, 250], [300, 400], [150, 420]]
      pen: {colour: "#800080", width: 6, cap: square, join: bevel}
    - bezier: [[72, 450], [100, 380], [200, 520], [300, 450]]
      pen: {colour: "#008080", width: 1, style: dashdot}
    - polygon: [[320, 250], [500, 260], [420, 420], [340, 380]]
      pen: {colour: "#000000", width: 3, join: round}
      brush: {colour: "#ffff00", hatch: bdiagonal}
      fill: winding
    - clip: [72, 500, 300, 700]
    - rect: [50, 480, 320, 720]
      pen: {colour: "#000000", width: 1}
      brush: {colour: "#00ffff", hatch: vertical}
    - clip: none
    - text: Clipped and turned
      at: [320, 650]
      font: DejaVu Sans
      size: 18
      angle: 45
      colour: "#ff00ff"
    - text: Strike it out
      at: [320, 700]
      font: DejaVu Sans
      size: 10
      strikeout: true
    - text: Courier bold
      at: [72, 740]
      font: Courier
      size: 10
      bold: true
  - - photo: [300, 200]
      at: [72, 72, 372, 272]
    - clip: {polygon: [[72, 300], [400, 320], [250, 600]]}
    - photo: [200, 200]
      at: [72, 300, 400, 600]
    - clip: none
    - line: [[72, 650], [500, 650]]
      pen: {colour: "#000000", width: 0, style: dashdotdot}
)");
  printBoth("drawing.yaml", {10, 3});
}

INSTANTIATE_TEST_SUITE_P(Models, DriverPaths, ::testing::Values("c35", "m28"));

}  // namespace
