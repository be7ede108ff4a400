// ombrprint as a user runs it: the built-in document on each sample model,
// scripts, automatic colour, and how it fails. Every job is read back with
// the strict PCL XL reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fax_sheet.h"
#include "machine_fixture.h"
#include "ombrprint_fixture.h"
#include "pxl_decoder.h"

namespace fs = std::filesystem;

namespace {

using ombrprinttest::Ombrprint;
using ombrprinttest::Outcome;

// One page of a decoded job: its operators from BeginPage to EndPage, and
// the colour marker written before it.
struct PageOps {
  std::vector<const pxl::Operator*> ops;
  std::string marker;
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (const auto* o : ops) n += o->name == name;
    return n;
  }
  std::vector<const pxl::Operator*> named(const std::string& name) const {
    std::vector<const pxl::Operator*> out;
    for (const auto* o : ops)
      if (o->name == name) out.push_back(o);
    return out;
  }
};

const pxl::Attribute* attr(const pxl::Operator* o, const std::string& name) {
  for (const auto& a : o->attributes)
    if (a.name == name) return &a;
  return nullptr;
}

std::vector<PageOps> pagesOf(const pxl::Job& job) {
  std::vector<PageOps> pages;
  std::string marker;
  bool in = false;
  for (const auto& op : job.ops) {
    if (op.name == "Comment") {
      const pxl::Attribute* a = attr(&op, "CommentData");
      const std::string c = a ? a->value.text() : "";
      if (c.rfind("QMPC=", 0) == 0) marker = c;
    }
    if (op.name == "BeginPage") {
      pages.emplace_back();
      pages.back().marker = marker;
      marker.clear();
      in = true;
    }
    if (in) pages.back().ops.push_back(&op);
    if (op.name == "EndPage") in = false;
  }
  return pages;
}

class BuiltIn : public Ombrprint, public ::testing::WithParamInterface<const char*> {};

// The built-in document (positions in points at 600 dpi: 1 pt = 25/3 px).
TEST_P(BuiltIn, EveryPageCarriesTheOperatorsOfItsDrawing) {
  const std::string model = GetParam();
  Outcome o = run("--model " + model + " -o job.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("3 pages"), std::string::npos) << o.out;
  pxl::Result r = decode(dir_ + "/job.prn");
  ASSERT_TRUE(r.ok);
  const std::vector<PageOps> pages = pagesOf(r.job);
  ASSERT_EQ(pages.size(), 3u) << pxl::listing(r.job);

  // Page 1: the device font by its name, DejaVu Sans downloaded in three
  // styles, the underline, the turned line.
  const PageOps& text = pages[0];
  ASSERT_GE(text.count("Text"), 6u);
  const auto fonts = text.named("SetFont");
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(attr(fonts[0], "FontName")->value.text(), "Courier         ");
  const auto cursors = text.named("SetCursor");
  ASSERT_FALSE(cursors.empty());
  EXPECT_EQ(attr(cursors[0], "Point")->value.v, (std::vector<double>{450, 600}));
  std::vector<std::string> downloaded;
  for (const auto& f : r.job.fonts) downloaded.push_back(f.name);
  EXPECT_EQ(downloaded, (std::vector<std::string>{"DejaVu Sans:OL", "DejaVu Sans:OL:B", "DejaVu Sans:OL:I"}));
  bool turned = false;
  for (const auto* a : text.named("SetCharAngle")) turned |= attr(a, "CharAngle")->value.at(0) == 90;
  EXPECT_TRUE(turned);
  EXPECT_EQ(text.count("Rectangle"), 1u);  // the underline

  // Page 2: the filled rectangle where the document put it (its right and
  // bottom edges excluded), the hatched ellipse as Beziers, dashed and wide
  // lines, the Bezier curve, the polygon, the star clip.
  const PageOps& shapes = pages[1];
  const auto rects = shapes.named("Rectangle");
  ASSERT_FALSE(rects.empty());
  EXPECT_EQ(attr(rects[0], "BoundingBox")->value.v, (std::vector<double>{450, 450, 2116, 1282}));
  EXPECT_GE(shapes.count("BezierRelPath") + shapes.count("BezierPath"), 2u);
  EXPECT_GE(shapes.count("LineRelPath") + shapes.count("LinePath"), 2u);
  EXPECT_EQ(shapes.count("BeginRastPattern"), 1u);  // the hatch
  EXPECT_GE(shapes.count("SetLineDash"), 2u);
  EXPECT_GE(shapes.count("PaintPath"), 4u);
  EXPECT_EQ(shapes.count("SetClipReplace"), 1u);
  bool wide = false;
  for (const auto* w : shapes.named("SetPenWidth")) wide |= attr(w, "PenWidth")->value.at(0) == 33;
  EXPECT_TRUE(wide);
  EXPECT_EQ(shapes.count("SetLineCap"), 1u);
  EXPECT_EQ(shapes.count("SetLineJoin"), 1u);

  // Page 3: the photo (600 x 400 at 10 x 6.67 cm), its grey copy, the
  // one-bit image, and the masked image as its mask (SRCAND) and the picture
  // (SRCPAINT), each at its place.
  const PageOps& images = pages[2];
  const auto begins = images.named("BeginImage");
  ASSERT_EQ(begins.size(), 5u) << pxl::listing(r.job);
  EXPECT_EQ(attr(begins[0], "SourceWidth")->value.at(0), 600);
  EXPECT_EQ(attr(begins[0], "DestinationSize")->value.v, (std::vector<double>{2358, 1575}));
  EXPECT_EQ(attr(begins[2], "ColorDepth")->value.at(0), 0);  // one bit
  EXPECT_EQ(attr(begins[3], "SourceWidth")->value.at(0), 128);
  std::vector<std::vector<double>> at;
  std::vector<double> rops;
  for (const auto* op : images.ops) {
    if (op->name == "SetCursor") at.push_back(attr(op, "Point")->value.v);
    if (op->name == "SetROP") rops.push_back(attr(op, "ROP3")->value.at(0));
  }
  using P = std::vector<double>;
  EXPECT_EQ(at, (std::vector<P>{P{450, 450}, P{3000, 450}, P{450, 2500}, P{1667, 2500}, P{1667, 2500}}));
  EXPECT_NE(std::find(rops.begin(), rops.end(), 0x88), rops.end());
  EXPECT_NE(std::find(rops.begin(), rops.end(), 0xEE), rops.end());
}

INSTANTIATE_TEST_SUITE_P(Models, BuiltIn, ::testing::Values("c35", "m28"));

// The NT 4.0 drivers: the summary names the path, and the job the
// spooler-side DLL made of the kernel-mode DLL's control stream is a whole
// PCL XL job with the document's pages.
TEST_F(Ombrprint, TheNt4DriversPrintThroughTheControlStreamAndTheSpoolerSideDll) {
  Outcome o = run("--driver nt4 --pages 2 -o nt4.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("Path:     Windows NT 4.0: ombrkm4"), std::string::npos) << o.out;
  pxl::Result r = decode(dir_ + "/nt4.prn");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(pagesOf(r.job).size(), 2u) << pxl::listing(r.job);
  EXPECT_EQ(r.job.tags().front(), 0x41);  // BeginSession first: no control command is left in the job
  // ombrui4's document events hand the job its settings, so the summary
  // names nothing left out, and a fax carries its recipient in the job's
  // header.
  EXPECT_EQ(o.out.find("Events:"), std::string::npos) << o.out;
  o = run("--driver nt4 --model m28 --fax-to 0311555 -o fax.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  pxl::Result fax = decode(dir_ + "/fax.prn");
  ASSERT_TRUE(fax.ok);
  size_t fanu = 0;
  for (const auto& line : fax.job.lines)
    fanu += line.beforeOperator == 0 && line.text.rfind("@FANU=", 0) == 0;
  EXPECT_EQ(fanu, 1u);
  o = run("--pages 1 -o 2000.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.find("Events:"), std::string::npos) << o.out;

  o = run("--driver nt5 -o x.prn");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("unknown driver nt5"), std::string::npos) << o.err;
}

// A BMP file of `bpp` bits with the colour table `colours` (0xRRGGBB, as
// many as the header's colour count says) and one index per pixel, rows
// top-down in `indexes`.
std::string bmpFile(uint16_t bpp, int32_t width, int32_t height, const std::vector<uint32_t>& colours,
                    const std::vector<uint8_t>& indexes) {
  const uint32_t stride = ((uint32_t)width * bpp + 31) / 32 * 4;
  const uint32_t offBits = 14 + 40 + 4 * (uint32_t)colours.size();
  std::string b(offBits + stride * (uint32_t)height, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = (char)(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, (uint32_t)b.size(), 4);
  put(10, offBits, 4);
  put(14, 40, 4);
  put(18, (uint32_t)width, 4);
  put(22, (uint32_t)-height, 4);  // top-down
  put(26, 1, 2);
  put(28, bpp, 2);
  put(46, (uint32_t)colours.size(), 4);
  for (size_t i = 0; i < colours.size(); ++i) put(54 + 4 * i, colours[i], 4);  // blue, green, red, 0
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t v = indexes[(size_t)y * width + x];
      const size_t at = offBits + (size_t)y * stride + (size_t)x * bpp / 8;
      if (bpp == 8)
        b[at] = (char)v;
      else
        b[at] = (char)(b[at] | (x % 2 ? v : v << 4));
    }
  return b;
}

// Palette images with fewer colours than their depth can index: an 8-bit
// BMP of 4 and one of 16 colours, a 4-bit BMP of 2. Each goes out indexed,
// at its depth, with a palette of exactly the entries that depth names (the
// reader refuses any other size, as a printer does), on both driver
// generations; the rows keep the file's indexes and the palette their
// colours.
TEST_F(Ombrprint, PaletteImagesOfFewColoursPrintOnBothDriverGenerations) {
  struct Picture {
    const char* file;
    uint16_t bpp;
    std::vector<uint32_t> colours;
  } pictures[] = {
      {"four.bmp", 8, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
      {"sixteen.bmp", 8, {}},
      {"two.bmp", 4, {0x000000, 0xFFFF00}},
  };
  for (uint32_t i = 0; i < 16; ++i) pictures[1].colours.push_back(i * 0x111111);
  const int32_t width = 6, height = 4;
  std::string text = "pages:\n  -";
  int n = 0;
  for (const Picture& p : pictures) {
    std::vector<uint8_t> idx;
    for (int32_t k = 0; k < width * height; ++k)
      idx.push_back((uint8_t)((k * 7 + k / width) % p.colours.size()));
    std::ofstream(dir_ + "/" + p.file, std::ios::binary) << bmpFile(p.bpp, width, height, p.colours, idx);
    text += std::string(n ? "   " : "") + " - image: " + p.file + "\n      at: [" +
            std::to_string(72 + 100 * n) + ", 72, " + std::to_string(132 + 100 * n) + ", 112]\n";
    ++n;
  }
  const std::string s = script("palettes.yaml", text);
  for (const char* driver : {"2000", "nt4"}) {
    SCOPED_TRACE(driver);
    Outcome o = run(std::string("--driver ") + driver + " --set 330=0 -o p.prn '" + s + "'");
    ASSERT_EQ(o.status, 0) << o.err;
    pxl::Result r = decode(dir_ + "/p.prn");
    ASSERT_TRUE(r.ok);
    const pxl::Operator* space = nullptr;
    std::vector<std::pair<const pxl::Operator*, const pxl::Operator*>> images;  // colour space, BeginImage
    std::vector<const pxl::Operator*> reads;
    for (const auto& op : r.job.ops) {
      if (op.name == "SetColorSpace") space = &op;
      if (op.name == "BeginImage") images.push_back({space, &op});
      if (op.name == "ReadImage") reads.push_back(&op);
    }
    ASSERT_EQ(images.size(), 3u) << pxl::listing(r.job);
    ASSERT_EQ(reads.size(), 3u) << pxl::listing(r.job);
    for (size_t i = 0; i < 3; ++i) {
      const Picture& p = pictures[i];
      SCOPED_TRACE(p.file);
      const pxl::Operator* begin = images[i].second;
      ASSERT_NE(images[i].first, nullptr);
      EXPECT_EQ(attr(begin, "ColorMapping")->value.at(0), 1);
      EXPECT_EQ(attr(begin, "ColorDepth")->value.at(0), p.bpp == 8 ? 2 : 1);
      const pxl::Attribute* pal = attr(images[i].first, "PaletteData");
      ASSERT_NE(pal, nullptr);
      const size_t perEntry = attr(images[i].first, "ColorSpace")->value.at(0) == 1 ? 1 : 3;
      ASSERT_EQ(pal->value.v.size(), perEntry << p.bpp);
      // The rows (uncompressed, padded to 4 bytes) hold the file's indexes,
      // and each index's entry its colour.
      const std::vector<uint8_t>& data = reads[i]->data;
      const size_t rowBytes = ((size_t)width * p.bpp + 7) / 8, stride = (rowBytes + 3) / 4 * 4;
      ASSERT_EQ(data.size(), stride * height);
      for (int32_t k = 0; k < width * height; ++k) {
        const int32_t x = k % width, y = k / width;
        const uint8_t want = (uint8_t)((k * 7 + k / width) % p.colours.size());
        const uint8_t byte = data[(size_t)y * stride + (size_t)x * p.bpp / 8];
        const uint8_t got = p.bpp == 8 ? byte : (x % 2 ? byte & 0x0F : byte >> 4);
        ASSERT_EQ(got, want) << "pixel " << x << "," << y;
      }
      for (size_t e = 0; e < p.colours.size() && perEntry == 3; ++e) {
        const uint32_t c = p.colours[e];
        for (int ch = 0; ch < 3; ++ch)
          EXPECT_NEAR(pal->value.at(3 * e + ch), (c >> (16 - 8 * ch)) & 0xFF, 24) << "entry " << e;
      }
    }
  }
}

TEST_F(Ombrprint, AutomaticColourMarksEachPageByWhatItDraws) {
  const std::string s = script("auto.yaml",
                               "pages:\n"
                               "  - - text: Black text only\n"
                               "      at: [72, 100]\n"
                               "  - - rect: [72, 72, 300, 200]\n"
                               "      brush: {colour: \"#ff0000\"}\n");
  Outcome o = run("--set 270=0 -o auto.prn '" + s + "'");
  ASSERT_EQ(o.status, 0) << o.err;
  pxl::Result r = decode(dir_ + "/auto.prn");
  ASSERT_TRUE(r.ok);
  const std::vector<PageOps> pages = pagesOf(r.job);
  ASSERT_EQ(pages.size(), 2u) << pxl::listing(r.job);
  EXPECT_EQ(pages[0].marker, "QMPC=01");
  EXPECT_EQ(pages[1].marker, "QMPC=03");
}

TEST_F(Ombrprint, AScriptErrorNamesItsLine) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"pages:\n  - - rect: [1, 2, 3]\n", 2, "rectangle"},
      {"pages:\n  - - text: a\n      at: [1, 2]\n      size: 0\n", 4, "size"},
      {"pages:\n  - - text: a\n      at: [1, 2]\n      wobble: 3\n", 4, "wobble"},
      {"pages:\n  - - ellipse: [0, 0, 9, 9]\n      brush: {hatch: plaid}\n", 3, "plaid"},
      {"pages:\n  - - bezier: [[0, 0], [1, 1], [2, 2]]\n", 2, "points"},
      {"pages:\n  - - text: a\n", 2, "at"},
      {"pages:\n  - - image: missing.bmp\n      at: [0, 0, 9, 9]\n", 2, "missing.bmp"},
      {"pages:\n  - - rect: [0, 0, 9, 9]\n    oops: [\n", 3, ""},
      {"papers: []\n", 1, "papers"},
      {"pages: []\n", 1, "pages: the list is empty; a document needs at least one page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string s = script("bad.yaml", c.text);
    Outcome o = run("-o bad.prn '" + s + "'");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(s + ":" + std::to_string(c.line) + ":"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir_ + "/bad.prn"));
  }
}

TEST_F(Ombrprint, AnUnwritableOutputFailsNamingItAndLeavesNothing) {
  fs::create_directories(dir_ + "/folder");
  std::ofstream(dir_ + "/file") << "x";
  for (const std::string& target : {dir_ + "/folder", dir_ + "/file/job.prn"}) {
    SCOPED_TRACE(target);
    Outcome o = run("--pages 1 -o '" + target + "'");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(target), std::string::npos) << o.err;
  }
  // Nothing but what was there.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"err", "file", "folder", "out", "tmp"}));
  EXPECT_TRUE(fs::is_empty(dir_ + "/folder"));
  EXPECT_TRUE(fs::is_empty(dir_ + "/tmp"));  // no machine root left behind
}

TEST_F(Ombrprint, FarOutCoordinatesAndEmptyTextDrawNothingWrong) {
  const std::string s = script("far.yaml",
                               "pages:\n"
                               "  - - text: \"\"\n"
                               "      at: [72, 72]\n"
                               "    - rect: [-99999, -99999, 99999, 99999]\n"
                               "      brush: {colour: \"#00ff00\"}\n"
                               "    - line: [[-99999, 50], [99999, 60]]\n"
                               "    - ellipse: [90000, 90000, 99999, 99999]\n"
                               "    - clip: [50000, 50000, 60000, 60000]\n"
                               "    - rect: [0, 0, 100, 100]\n");
  Outcome o = run("-o far.prn '" + s + "'");
  ASSERT_EQ(o.status, 0) << o.err;
  pxl::Result r = decode(dir_ + "/far.prn");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(pagesOf(r.job).size(), 1u);
}

TEST_F(Ombrprint, TheMachineRootIsKeptAndThePrinterInstalledOnce) {
  Outcome o = run("--root machine --pages 1 -o one.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string data = dir_ + "/machine/c/windows/system32/spool/drivers/w32x86/3/ombrc35.ddd";
  ASSERT_TRUE(fs::exists(data));
  // An installation would copy the file again.
  const auto old = fs::last_write_time(data) - std::chrono::hours(24);
  fs::last_write_time(data, old);
  o = run("--root machine --pages 1 -o two.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fs::last_write_time(data), old);
  // The same job, but for the elapsed times its comments carry.
  const std::regex elapsed("\\[[0-9]+ms\\]");
  EXPECT_EQ(std::regex_replace(slurp(dir_ + "/one.prn"), elapsed, "[ms]").size(),
            std::regex_replace(slurp(dir_ + "/two.prn"), elapsed, "[ms]").size());
  // The other driver generation installs the printer again with its own
  // drivers, and back.
  o = run("--root machine --driver nt4 --pages 1 -o nt4.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("Windows NT 4.0"), std::string::npos) << o.out;
  EXPECT_TRUE(fs::exists(dir_ + "/machine/c/windows/system32/spool/drivers/w32x86/2/ombrc35.ddd"));
  EXPECT_TRUE(decode(dir_ + "/nt4.prn").ok);
  o = run("--root machine --pages 1 -o three.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("Windows 2000/XP"), std::string::npos) << o.out;
  EXPECT_EQ(std::regex_replace(slurp(dir_ + "/one.prn"), elapsed, "[ms]").size(),
            std::regex_replace(slurp(dir_ + "/three.prn"), elapsed, "[ms]").size());
}

// The job as the demo prints it, from its header to its trailer: the
// colour model's PJL-wrapped job with the job-information comment, the
// monochrome model's KOVL header and tail, and that model's fax job with its
// recipients.
TEST_F(Ombrprint, EachModelsJobRunsFromItsHeaderToItsTrailer) {
  struct Case {
    std::string args, begins, headerLine, ends;
    std::vector<std::string> tail;
    size_t recipients;
  };
  const Case cases[] = {
      {"--model c35",
       "\x1B%-12345X@PJL",
       "@PJL ENTER LANGUAGE=PCLXL",
       "@PJL EOJ\n",
       {"@PJL COMMENT QMJOBINFO PHYSICALPAGES=3", "@PJL COMMENT QMJOBINFO END"},
       0},
      {"--model m28", "\x1B%-12345X@JOCO=", "@PL>PCLXL", "\x1B%-12345X@EOJO", {}, 0},
      {"--model m28 --fax-to 0311555 --fax-to '+49 30 1234' --fax-to 99 --set 376=0",
       "\x1B%-12345X@JOCO=",
       "@PL>PCLXL",
       "\x1B%-12345X@EOJO",
       {},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome o = run(c.args + " -o job.prn");
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string bytes = slurp(dir_ + "/job.prn");
    EXPECT_EQ(bytes.rfind(c.begins, 0), 0u);
    pxl::Result r = decode(dir_ + "/job.prn");
    ASSERT_TRUE(r.ok);
    ASSERT_FALSE(r.job.ops.empty());
    EXPECT_EQ(r.job.ops.front().name, "BeginSession");
    EXPECT_EQ(r.job.ops.back().name, "EndSession");
    std::vector<std::string> head, tail;
    for (const auto& line : r.job.lines) (line.beforeOperator == 0 ? head : tail).push_back(line.text);
    EXPECT_NE(std::find(head.begin(), head.end(), c.headerLine), head.end());
    for (const std::string& t : c.tail) EXPECT_NE(std::find(tail.begin(), tail.end(), t), tail.end()) << t;
    size_t fanu = 0;
    for (const std::string& h : head) fanu += h.rfind("@FANU=", 0) == 0;
    EXPECT_EQ(fanu, c.recipients);
    const std::string end = bytes.substr(bytes.size() - std::min(bytes.size(), c.ends.size() + 2));
    EXPECT_NE(end.find(c.ends), std::string::npos);
  }
  EXPECT_EQ(run("--model m28 --fax-to '1;2' -o job.prn").status, 2);
}

// A fax with a send sheet for each recipient is sent as one spooler job per
// recipient: each is written to a numbered file, with its recipient's header,
// its send sheet and the document's pages.
TEST_F(Ombrprint, EverySpoolerJobOfAFaxSentPerRecipientIsWrittenToItsNumberedFile) {
  const char* numbers[] = {"0311555", "0322666", "0333777"};
  // A send sheet for each recipient is what several numbers get unless
  // the settings say otherwise.
  Outcome o = run("--model m28 --fax-to 0311555 --fax-to 0322666 --fax-to 0333777 --pages 2 -o jobs/fax.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists(dir_ + "/jobs/fax.prn"));
  EXPECT_FALSE(fs::exists(dir_ + "/jobs/fax-4.prn"));
  EXPECT_NE(o.out.find("3 spooler jobs"), std::string::npos) << o.out;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string file = "jobs/fax-" + std::to_string(i + 1) + ".prn";
    EXPECT_NE(o.out.find(file), std::string::npos) << o.out;
    const std::string bytes = slurp(dir_ + "/" + file);
    const faxsheet::Job j = faxsheet::decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(j.ok) << j.error;
    std::string head;
    for (const auto& line : j.job.lines)
      if (line.beforeOperator == 0) head += line.text + "\n";
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(head.find(numbers[k]) != std::string::npos, k == i) << head;
    // The send sheet (the default form, then its texts) and the two pages.
    EXPECT_EQ(pagesOf(j.job).size(), 3u);
    ASSERT_FALSE(j.sheet.empty());
    EXPECT_EQ(j.sheet[1].text, "OMBRFAX");
    const auto texts = faxsheet::strings(j.sheet);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "No."), texts.end());
  }
  // The same fax with one send sheet for all is one job in the file named.
  o = run("--model m28 --fax-to 0311555 --fax-to 0322666 --set 376=1 --set 379=1 --pages 2 -o one.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(dir_ + "/one.prn"));
  EXPECT_FALSE(fs::exists(dir_ + "/one-1.prn"));
  const std::string bytes = slurp(dir_ + "/one.prn");
  const faxsheet::Job j = faxsheet::decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(j.ok) << j.error;
  EXPECT_EQ(pagesOf(j.job).size(), 3u);
}

}  // namespace

namespace {

// Each drawing of the page's stamp or header is a copy moved into place by
// the page origin the graphics DLL sets before it: the origin each Text or
// BeginImage of a page is drawn under.
struct Placed {
  const pxl::Operator* op;
  std::vector<double> origin;
};
std::vector<Placed> placed(const PageOps& page, const std::string& name) {
  std::vector<Placed> out;
  std::vector<double> origin;
  for (const auto* op : page.ops) {
    if (op->name == "SetPageOrigin") origin = attr(op, "PageOrigin")->value.v;
    if (op->name == name) out.push_back({op, origin});
  }
  return out;
}

// The copies of a tiled stamp lie on a grid of equal steps from the first
// (within the graphics DLL's rounding of its page scale): its columns, rows
// and the two steps, measured from the first and last copies (no columns
// when the copies lie otherwise).
struct Grid {
  size_t columns = 0, rows = 0;
  double stepX = 0, stepY = 0;
};
Grid grid(const std::vector<Placed>& copies) {
  Grid g;
  if (copies.size() < 2) return g;
  size_t columns = 0;
  while (columns < copies.size() && copies[columns].origin[1] == copies[0].origin[1]) ++columns;
  if (columns < 2 || copies.size() % columns) return g;
  const size_t rows = copies.size() / columns;
  const double x0 = copies[0].origin[0], y0 = copies[0].origin[1];
  const double stepX = (copies[columns - 1].origin[0] - x0) / (double)(columns - 1);
  const double stepY = rows > 1 ? (copies.back().origin[1] - y0) / (double)(rows - 1) : 0;
  for (size_t i = 0; i < copies.size(); ++i) {
    const double x = x0 + stepX * (double)(i % columns), y = y0 + stepY * (double)(i / columns);
    if (std::abs(copies[i].origin[0] - x) > 3 || std::abs(copies[i].origin[1] - y) > 3) return g;
  }
  return {columns, rows, stepX, stepY};
}

}  // namespace

TEST_F(Ombrprint, ATextStampTilesEachPageAndTheHeaderSitsBottomRight) {
  // DRAFT in 40-point Courier over the whole sheet; the user name and the
  // date bottom right in 10-point Courier.
  Outcome o =
      run("--pages 2 --set 297=Mark --set 299=DRAFT --set 304=Courier,40 --set 1288=1 "
          "--set 1296=1 --set 351=0x303 --set 1300=1 --set 355=0x303 --set 357=Courier,10 -o job.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  pxl::Result r = decode(dir_ + "/job.prn");
  ASSERT_TRUE(r.ok);
  const std::vector<PageOps> pages = pagesOf(r.job);
  ASSERT_EQ(pages.size(), 2u);
  for (const PageOps& page : pages) {
    std::vector<Placed> stamps, header;
    for (const Placed& p : placed(page, "Text")) {
      const std::string t = attr(p.op, "TextData")->value.text();
      if (t == "DRAFT") stamps.push_back(p);
      if (t.rfind("demo : ", 0) == 0) header.push_back(p);
    }
    // "DRAFT" is 5 x 0.6 x 333 pixels wide: five copies 1000 apart across
    // the 4961-pixel sheet, rows a text height apart down its 7016.
    ASSERT_GT(stamps.size(), 10u);
    const Grid g = grid(stamps);
    EXPECT_EQ(g.columns, 5u);
    EXPECT_NEAR(g.stepX, 1000, 3);
    EXPECT_GT(g.stepY, 300);
    EXPECT_LT(g.stepY, 400);
    EXPECT_EQ(g.rows, (size_t)std::ceil(7016 / g.stepY - 0.1)) << g.stepY;
    // The header: one text, its copy moved into the sheet's bottom-right
    // quarter (an A4 sheet is 4961 x 7016 pixels).
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(attr(header[0].op, "TextData")->value.text().size(), 17u);  // "demo : mm/dd/yyyy"
    EXPECT_GT(header[0].origin[0], 4961 / 2);
    EXPECT_GT(header[0].origin[1], 7016 / 2);
  }
}

TEST_F(Ombrprint, ATiledBitmapWatermarkCoversEachPageAtItsNaturalSize) {
  // 100 x 50 pixels at 3780 per metre, scale 1000, 600 dpi: 624 x 312.
  const std::string bmp = std::string(OMBR_SOURCE_DIR) + "/tools/ombrprint/tests/data/stamp.bmp";
  Outcome o =
      run("--pages 1 --stamp-bitmap '" + bmp + "' --set 297=Logo --set 1288=1 --set 1856=1000 -o job.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  pxl::Result r = decode(dir_ + "/job.prn");
  ASSERT_TRUE(r.ok);
  const std::vector<PageOps> pages = pagesOf(r.job);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<Placed> tiles;
  for (const Placed& p : placed(pages[0], "BeginImage"))
    if (attr(p.op, "SourceWidth")->value.at(0) == 100) tiles.push_back(p);
  ASSERT_GT(tiles.size(), 1u);
  for (const Placed& t : tiles)
    EXPECT_EQ(attr(t.op, "DestinationSize")->value.v, (std::vector<double>{624, 312}));
  const Grid g = grid(tiles);
  EXPECT_EQ(g.columns, 8u);  // 4961 / 624, rounded up
  EXPECT_NEAR(g.stepX, 624, 3);
  EXPECT_NEAR(g.stepY, 312, 3);
  EXPECT_GT(g.rows, 20u);
}

// The settings as the model names them, with their values and choices (the
// names, values and choices of models/ombrc35.yaml).
TEST_F(Ombrprint, ListsTheModelsSettingsByName) {
  Outcome o = run("--list-settings --set 'Pages per sheet=2'");
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* line :
       {"      7  Orientation = Portrait (1)\n         choices: Portrait, Landscape\n",
        "     12  Copies = 1\n         from 1 to 999\n",
        "    295  Pages per sheet = 2\n         choices: 1, 2, 4, 8, 16, 32\n",
        "    321  Page composition = Normal (0)\n         choices: Normal, Poster, Booklet\n"})
    EXPECT_NE(o.out.find(line), std::string::npos) << line << o.out;
  o = run("--model m28 --list-settings");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(
      o.out.find("    334  Print type = Normal print (0)\n         choices: Normal print, Secure print\n"),
      std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("    295  Pages per sheet = 1\n         choices: 1, 2, 4\n"), std::string::npos)
      << o.out;
}

// --set by the model's names for settings and choices, and what it refuses.
TEST_F(Ombrprint, SettingsAndChoicesAreTakenByName) {
  // Four pages on one sheet.
  Outcome o = run("--pages 4 --set 'pages per sheet=4' --set 'Copies=3' -o nup.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  pxl::Result r = decode(dir_ + "/nup.prn");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(pagesOf(r.job).size(), 1u) << pxl::listing(r.job);
  bool copies = false;
  for (const auto& line : r.job.lines) copies |= line.text.find("@JOCO=3") != std::string::npos;
  EXPECT_TRUE(copies);

  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"--set 'Pages per page=4'", "--set Pages per page: the model has no setting of that name"},
      {"--set 'Orientation=Sideways'", "--set 7 (Orientation)=Sideways: a number or the name of a choice"},
      {"--set =4", "--set =4: SETTING=VALUE is expected"},
      {"--fax-to 0311555",
       "--fax-to: the model c35 (colour multifunction (ombrc35.ddd)) does not send faxes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    o = run(std::string(c.args) + " -o bad.prn");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir_ + "/bad.prn"));
  }
}

// A value the driver does not take is said, with the value it prints with.
TEST_F(Ombrprint, AValueTheDriverReplacesIsReportedWithTheValueUsed) {
  Outcome o = run("--pages 1 --set 12=1000 -o copies.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("ombrprint: --set 12 (Copies)=1000: the driver uses 1 instead of 1000\n"),
            std::string::npos)
      << o.err;
  pxl::Result r = decode(dir_ + "/copies.prn");
  ASSERT_TRUE(r.ok);
  bool one = false;
  for (const auto& line : r.job.lines) one |= line.text.find("@JOCO=1\"") != std::string::npos;
  EXPECT_TRUE(one);
  o = run("--pages 1 --set 12=999 -o copies.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
}

// A bitmap stamp needs no more than its file and a stamp chosen: its scale
// is given unless set.
TEST_F(Ombrprint, ABitmapStampIsDrawnWithoutItsScaleGivenByHand) {
  const std::string bmp = std::string(OMBR_SOURCE_DIR) + "/tools/ombrprint/tests/data/stamp.bmp";
  for (const std::string& args : {std::string("--set 297=Logo"), std::string()}) {
    SCOPED_TRACE(args);
    Outcome o = run("--pages 1 --stamp-bitmap '" + bmp + "' " + args + " -o job.prn");
    ASSERT_EQ(o.status, 0) << o.err;
    pxl::Result r = decode(dir_ + "/job.prn");
    ASSERT_TRUE(r.ok);
    const std::vector<PageOps> pages = pagesOf(r.job);
    ASSERT_EQ(pages.size(), 1u);
    size_t stamps = 0;
    for (const auto* op : pages[0].named("BeginImage")) stamps += attr(op, "SourceWidth")->value.at(0) == 100;
    EXPECT_GE(stamps, 1u);
  }
}

TEST_F(Ombrprint, AFormFileIsSentAgainWithAFreshHeaderAndTheDevicesTail) {
  std::ofstream(dir_ + "/form.kvf", std::ios::binary)
      << "skipped line\n@PL> FORM\nFORMBODY-0123456789\n\x1B%-12345X@EOJO\n";
  Outcome o = run("--form-reentry form.kvf -o form.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string job = slurp(dir_ + "/form.prn");
  // The colour model speaks PJL: the body up to the file's Universal Exit,
  // then a form-registration comment and the end of the job.
  EXPECT_EQ(job.rfind("\x1B%-12345X@PJL", 0), 0u);
  EXPECT_EQ(job.find("skipped line"), std::string::npos);
  EXPECT_EQ(job.find("@EOJO"), std::string::npos);
  const size_t body = job.find("\nFORMBODY-0123456789\n\x1B%-12345X");
  ASSERT_NE(body, std::string::npos);
  EXPECT_NE(job.find("@PJL COMMENT QMJOBINFO JOBTYPE=FORMREGISTRATION\n", body), std::string::npos);
  EXPECT_EQ(job.size() - job.rfind("@PJL EOJ\n"), 9u);

  // No Universal Exit at its end: refused, nothing written.
  std::ofstream(dir_ + "/bad.kvf", std::ios::binary) << "@PL> FORM\nno end\n";
  o = run("--form-reentry bad.kvf -o bad.prn");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Universal Exit"), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(dir_ + "/bad.prn"));
}

// A form that a form-registration job captured (the PCL XL stream header and
// the drawing of the job's first page, no language line and no Universal
// Exit) is sent again, on both driver generations: the printer gets a fresh
// job header that enters PCL XL, the form file whole, and the device's tail
// naming the job a form registration. The form's drawing is page content
// that the strict reader takes as it is.
TEST_F(Ombrprint, AFormTheDriverCapturedIsSentAgain) {
  const std::string drawing = script("form.yaml",
                                     "pages:\n"
                                     "  - - rect: [72, 72, 300, 200]\n"
                                     "      brush: {colour: \"#000000\"}\n");
  for (const char* driver : {"2000", "nt4"}) {
    SCOPED_TRACE(driver);
    const std::string root = dir_ + "/root-" + driver;
    const std::string common = std::string("--driver ") + driver + " --root '" + root + "' ";
    Outcome o = run(common + "--set 339=1 --set '1829=sub\\myform' -o reg.prn '" + drawing + "'");
    ASSERT_EQ(o.status, 0) << o.err;
    std::string form;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.path().filename() == "myform.kvf") form = e.path().string();
    ASSERT_FALSE(form.empty());
    const std::string captured = slurp(form);
    ASSERT_EQ(captured.rfind(") HP-PCL XL;", 0), 0u);
    EXPECT_EQ(captured.find("\x1B%-12345X"), std::string::npos);

    o = run(common + "--form-reentry '" + form + "' -o form.prn");
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string job = slurp(dir_ + "/form.prn");
    // The colour model speaks PJL.
    const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\n";
    EXPECT_EQ(job.rfind("\x1B%-12345X@PJL", 0), 0u);
    const size_t body = job.find(enter);
    ASSERT_NE(body, std::string::npos);
    ASSERT_EQ(job.compare(body + enter.size(), captured.size(), captured), 0);
    const std::string tail = job.substr(body + enter.size() + captured.size());
    EXPECT_EQ(tail.rfind("\x1B%-12345X@PJL COMMENT QMJOBINFO", 0), 0u) << tail;
    EXPECT_NE(tail.find("JOBTYPE=FORMREGISTRATION\n"), std::string::npos) << tail;
    EXPECT_EQ(tail.size() - tail.rfind("@PJL EOJ\n"), 9u);
    // The drawing after the stream header line: the rectangle, filled.
    const size_t drawn = captured.find('\n') + 1;
    const pxl::Result r = pxl::decodeFragment(
        std::vector<uint8_t>(captured.begin() + (long)drawn, captured.end()), pxl::Start::Page);
    ASSERT_TRUE(r.ok) << r.describe();
    size_t painted = 0;
    for (const pxl::Operator& op : r.job.ops)
      if (op.name == "Rectangle" || op.name == "PaintPath") ++painted;
    EXPECT_GE(painted, 1u) << pxl::listing(r.job);
  }
}
