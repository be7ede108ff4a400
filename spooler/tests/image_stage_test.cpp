// Images through the colour stage: SetColorSpace, BeginImage, ReadImage and
// EndImage as the kernel-mode writer sends them (uncompressed, unpadded,
// blue-green-red, object kind 254 on the colour space), run through the
// operator stage and read back with the strict PCL XL reader; compressed
// rows are expanded with the reference decoders and JPEG data decoded with
// libjpeg before the pixels are compared.
#include <gtest/gtest.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture_sink.h"
#include "colorconv/colorconv.h"
#include "plat/control.h"
#include "pxl_decoder.h"
#include "raster_codecs.h"
#include "settings/ddm_access.h"
#include "spl_fixture.h"
#include "spl_hooks.h"
#include "spl_host.h"
#include "spl_stages.h"
#include "xl_ops.h"
#include "xl_parse.h"

namespace {

using Bytes = std::vector<uint8_t>;
using spltest::Draw;
using Tags = std::vector<uint8_t>;

constexpr WORD kColorMode = 270;
constexpr WORD kCorrection = 286;
constexpr WORD kCompression = 330;

// One image as the kernel writes it.
struct Image {
  uint32_t width, height;  // of the pixel data
  uint8_t space;           // 1 grey, 2 colour
  uint8_t depth;           // ColorDepth code
  Bytes palette;           // blue-green-red entries (or grey bytes), empty: direct
  Bytes pixels;            // unpadded rows
  uint8_t compression = 0;
};

// A palette as the kernel writes it: the entries given, then black up to
// the 2, 16 or 256 entries the depth code can index.
Bytes fullPalette(Bytes palette, uint8_t space, uint8_t depth) {
  const size_t entry = space == 2 ? 3 : 1;
  palette.resize(entry << (depth == 0 ? 1 : depth == 1 ? 4 : 8), 0);
  return palette;
}

void drawImage(XlWriter* w, const Image& im, bool turned = false) {
  if (turned) xl_setpagerotation(w, 90);
  if (im.palette.empty()) {
    xl_setcolorspace_simple(w, 2, im.space);
  } else {
    const Bytes full = fullPalette(im.palette, im.space, im.depth);
    xl_setcolorspace_palette(w, 2, im.space, 2, (int32_t)full.size(), full.data());
  }
  const uint32_t sw = turned ? im.height : im.width, sh = turned ? im.width : im.height;
  xl_beginimage(w, im.palette.empty() ? 0 : 1, im.depth, sw, sh, sw, sh);
  xl_readimage_hdr(w, 0, sh, im.compression, 1, (uint32_t)im.pixels.size());
  xl_readimage_data(w, (uint32_t)im.pixels.size(), im.pixels.data());
  xl_endimage(w);
}

Bytes colourPixels(uint32_t w, uint32_t h, bool smooth) {
  Bytes p;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      if (smooth) {
        p.push_back((uint8_t)(40 + x * 4));
        p.push_back((uint8_t)(90 + y * 3));
        p.push_back((uint8_t)(200 - x - y));
      } else {
        for (int c = 0; c < 3; ++c) p.push_back((uint8_t)((x * 37 + y * 101 + c * 59) * 13));
      }
    }
  return p;
}

Bytes sameRows(const Bytes& row, uint32_t times) {
  Bytes p;
  for (uint32_t i = 0; i < times; ++i) p.insert(p.end(), row.begin(), row.end());
  return p;
}

// Rows padded to 4 bytes, 3-byte pixels turned to red, green, blue.
Bytes padded(const Bytes& pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel, bool toRgb) {
  const size_t rowBytes = (size_t)width * bytesPerPixel, stride = (rowBytes + 3) / 4 * 4;
  Bytes out;
  for (uint32_t y = 0; y < height; ++y) {
    Bytes row(pixels.begin() + (long)(rowBytes * y), pixels.begin() + (long)(rowBytes * (y + 1)));
    if (toRgb)
      for (size_t x = 0; x + 2 < row.size(); x += 3) std::swap(row[x], row[x + 2]);
    row.resize(stride, 0);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The rows a ReadImage carries, expanded.
Bytes expanded(const pxl::Operator& op, size_t stride) {
  Bytes out;
  switch ((int)op.num(101)) {
    case 0:
      return op.data;
    case 1:
      EXPECT_TRUE(rastertest::unpackRle(op.data, out));
      return out;
    case 3: {
      Bytes seed(stride, 0);
      std::vector<Bytes> rows;
      EXPECT_TRUE(rastertest::undoDeltaRow(op.data, stride, seed, rows));
      for (const Bytes& r : rows) out.insert(out.end(), r.begin(), r.end());
      return out;
    }
    default:
      ADD_FAILURE() << "CompressMode " << op.num(101);
      return out;
  }
}

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf exit;
};
[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->exit, 1);
}

// The decoded samples (red, green, blue for colour), empty on an error.
Bytes decodeJpeg(const Bytes& jpeg, int* width, int* height, int* components) {
  Bytes out;
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jpegErrorExit;
  if (setjmp(err.exit)) {
    jpeg_destroy_decompress(&cinfo);
    return {};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), (unsigned long)jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  *width = (int)cinfo.output_width;
  *height = (int)cinfo.output_height;
  *components = cinfo.output_components;
  out.resize((size_t)*width * *height * *components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + (size_t)cinfo.output_scanline * *width * *components;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

int maxDifference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs((int)a[i] - (int)b[i]));
  return worst;
}

class HeldImages : public spltest::SplMachine {
 protected:
  void SetUp() override {
    SplMachine::SetUp();
    ctx_ = std::make_unique<SplJob>();
    ctx_->capture = &out_;
    std::memcpy(ctx_->devmode, devmode_.data(), std::min(devmode_.size(), sizeof ctx_->devmode));
    setting(kCorrection, 0);  // pixels compared exactly
  }
  void TearDown() override {
    ExitXLCC(ctx_.get());
    ExitXLCGS(ctx_.get());
    ColorConv_DisposeParam(&ctx_->job.colorConv);
    ColorJudge_DisposeColorJudgeInfo(&ctx_->job.colorJudge);
    EXPECT_EQ(ctx_->job.imageRotation, nullptr);
    EXPECT_EQ(ctx_->job.imageModule, nullptr);
    EXPECT_EQ(ctx_->pool.inUse, 0);
    EXPECT_EQ(ctx_->pool.heapNodes, 0);
    SplMachine::TearDown();
  }
  void setting(WORD id, DWORD value) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(id, ctx_->devmode, ctx_->printerData, &type, &size, &old), DDM_OK);
    ASSERT_EQ(ddm_SetValue(id, ctx_->devmode, ctx_->printerData, type, size, &value), DDM_OK);
  }
  // Starts the colour stage and feeds the groups the drawing writes; the
  // job's OK flag after them.
  int feed(const Draw& draw) {
    if (!ctx_->job.colorConv) {
      EXPECT_EQ(InitXLCC(ctx_.get()), 1);
      InitXLCGS(ctx_.get());
    }
    input_ = spltest::written(draw);
    out_.bytes.clear();
    ctx_->ok.store(1);
    return spltest::parse(ctx_.get(), input_);
  }
  pxl::Job decoded() { return spltest::decodedPage(out_.bytes); }
  // One image through the stage; its decoded operators.
  pxl::Job run(const Image& im, bool turned = false) {
    InitXLCGS(ctx_.get());  // every image shows its whole colour space
    EXPECT_EQ(feed([&](XlWriter* w) { drawImage(w, im, turned); }), 1);
    EXPECT_EQ(ctx_->ccPending, nullptr);
    return decoded();
  }
  static const pxl::Operator& readImage(const pxl::Job& job) {
    auto r = job.all(0xB1);
    EXPECT_EQ(r.size(), 1u);
    static const pxl::Operator none;
    return r.empty() ? none : *r[0];
  }

  std::unique_ptr<SplJob> ctx_;
  CaptureSink out_;
  Bytes input_;
};

// Rows are padded to 4 bytes in red, green, blue order; compression 1 gives
// run-length for grey and delta row for colour, raw when not smaller.
TEST_F(HeldImages, RowsArePaddedAndCompressedAsChosen) {
  struct Case {
    const char* what;
    DWORD compression;
    Image image;
    int mode;
    size_t stride;
  };
  const Case cases[] = {
      {"3-pixel colour rows gain 3 pad bytes", 0, {3, 2, 2, 2, {}, colourPixels(3, 2, false)}, 0, 12},
      {"4-pixel colour rows need none", 0, {4, 2, 2, 2, {}, colourPixels(4, 2, false)}, 0, 12},
      {"colour, compressed: delta row", 1, {16, 8, 2, 2, {}, sameRows(colourPixels(16, 1, false), 8)}, 3, 48},
      {"grey, compressed: run-length", 1, {20, 6, 1, 2, {}, Bytes(120, 0x80)}, 1, 20},
      {"noise, compressed: raw", 1, {5, 1, 2, 2, {}, colourPixels(5, 1, false)}, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setting(kCompression, c.compression);
    const pxl::Job job = run(c.image);
    ASSERT_EQ(job.tags(), (Tags{0x6A, 0xB0, 0xB1, 0xB2}));
    const pxl::Operator& r = readImage(job);
    EXPECT_EQ(r.num(101), c.mode);
    EXPECT_EQ(r.num(110), 4);
    EXPECT_FALSE(r.has(253));
    EXPECT_FALSE(job.ops[0].has(254));
    const uint32_t bpp = c.image.space == 2 ? 3 : 1;
    const Bytes want = padded(c.image.pixels, c.image.width, c.image.height, bpp, bpp == 3);
    EXPECT_EQ(want.size(), c.stride * c.image.height);
    EXPECT_EQ(expanded(r, c.stride), want);
    if (c.mode) {
      EXPECT_LT(r.data.size(), want.size());
    }
  }
}

// A monochrome job sends direct colour as 8-bit grey in a grey colour space.
TEST_F(HeldImages, MonochromeJobsSendGrey) {
  setting(kCompression, 0);
  setting(kColorMode, 1);
  const Image im{2, 1, 2, 2, {}, {0, 0, 255, 255, 255, 255}};  // red, white
  const pxl::Job job = run(im);
  EXPECT_EQ(job.ops[0].num(3), 1);
  EXPECT_EQ(readImage(job).data, (Bytes{76, 255, 0, 0}));
}

// A black-and-white palette goes grey unless the image is a plain source
// copy; a colour palette leaves in red, green, blue order.
TEST_F(HeldImages, Palettes) {
  setting(kCompression, 0);
  struct Case {
    const char* what;
    int rop;
    Bytes palette;
    int space;
    Bytes sent;
    uint8_t depth;
  };
  const Case cases[] = {
      {"black and white, ROP 0x88", 0x88, {0, 0, 0, 255, 255, 255}, 1, {0, 255}, 2},
      {"black and white, source copy", 204, {0, 0, 0, 255, 255, 255}, 2, {0, 0, 0, 255, 255, 255}, 2},
      {"colour", 0x88, {0x10, 0x20, 0xF0, 255, 255, 255}, 2, {0xF0, 0x20, 0x10, 255, 255, 255}, 2},
      {"1-bit black and white, ROP 0x88", 0x88, {0, 0, 0, 255, 255, 255}, 1, {0, 255}, 0},
  };
  // 6 pixels a row, 2 rows: 8-bit indexes, or 1-bit as the kernel packs them.
  const Bytes bytes8 = {0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01};
  const Bytes bits1 = {0xB0, 0x5C};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(feed([&](XlWriter* w) { xl_setrop(w, c.rop); }), 1);
    const Bytes& rows = c.depth == 0 ? bits1 : bytes8;
    const pxl::Job job = run(Image{6, 2, 2, c.depth, c.palette, rows});
    ASSERT_EQ(job.tags(), (Tags{0x6A, 0xB0, 0xB1, 0xB2}));
    EXPECT_EQ(job.ops[0].num(3), c.space);
    EXPECT_EQ(job.ops[0].find(6)->value.bytes(), fullPalette(c.sent, (uint8_t)c.space, c.depth));
    EXPECT_EQ(job.ops[1].num(100), 1);
    EXPECT_EQ(job.ops[1].num(98), c.depth);
    const uint32_t rowBytes = c.depth == 0 ? 1 : 6;
    EXPECT_EQ(readImage(job).data, padded(rows, rowBytes, 2, 1, false));
  }
}

// What the stage cannot re-encode goes out as it came: an index beyond the
// palette, and JPEG data.
TEST_F(HeldImages, ImagesLeftAsTheyCame) {
  setting(kCompression, 1);
  // A palette too short for its depth (not what the kernel writes; a
  // printer refuses it as the reader does) with an index beyond it: nothing
  // is read past the palette, and the image leaves unchanged.
  const Bytes rows = {0x00, 0x05, 0x01, 0x00};
  const Bytes shortPalette = {0, 0, 0, 255, 255, 255};
  InitXLCGS(ctx_.get());
  ASSERT_EQ(feed([&](XlWriter* w) {
              xl_setcolorspace_palette(w, 2, 2, 2, (int32_t)shortPalette.size(), shortPalette.data());
              xl_beginimage(w, 1, 2, 4, 1, 4, 1);
              xl_readimage_hdr(w, 0, 1, 0, 1, (uint32_t)rows.size());
              xl_readimage_data(w, (uint32_t)rows.size(), rows.data());
              xl_endimage(w);
            }),
            1);
  const pxl::Result bad = pxl::decodeFragment(out_.bytes, pxl::Start::Page);
  ASSERT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("needs a palette of 256 entries"), std::string::npos) << bad.describe();
  ASSERT_EQ(bad.job.tags(), (Tags{0x6A}));
  EXPECT_EQ(bad.job.ops[0].find(6)->value.bytes(), shortPalette);
  // PadBytesMultiple 1, ReadImage, the four bytes as they were, EndImage.
  const Bytes tail = {0xC0, 0x01, 0xF8, 0x6E, 0xB1, 0xFB, 0x04, 0x00, 0x05, 0x01, 0x00, 0xB2};
  ASSERT_GE(out_.bytes.size(), tail.size());
  EXPECT_EQ(Bytes(out_.bytes.end() - (long)tail.size(), out_.bytes.end()), tail);

  pxl::Job job;
  Image jpeg{4, 4, 2, 2, {}, {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9}, 2};
  job = run(jpeg);
  EXPECT_EQ(readImage(job).num(101), 2);
  EXPECT_EQ(readImage(job).data, jpeg.pixels);
  EXPECT_FALSE(readImage(job).has(253));
}

// Compression setting 2: colour and grey-index images drawn as a plain
// copy go as JPEG, the grey-index one with its indexes turned into grey
// levels and mapped directly. The same colour image drawn with SRCAND keeps
// its exact values.
TEST_F(HeldImages, JpegCompression) {
  setting(kCompression, 2);
  const Image colour{32, 16, 2, 2, {}, colourPixels(32, 16, true)};
  ASSERT_EQ(feed([](XlWriter* w) { xl_setrop(w, 136); }), 1);
  pxl::Job job = run(colour);
  EXPECT_EQ(readImage(job).num(101), 0);
  EXPECT_EQ(expanded(readImage(job), 96), padded(colour.pixels, 32, 16, 3, true));

  ASSERT_EQ(feed([](XlWriter* w) { xl_setrop(w, 204); }), 1);
  job = run(colour);
  const pxl::Operator& r = readImage(job);
  EXPECT_EQ(r.num(101), 2);
  EXPECT_LT(r.data.size(), colour.pixels.size());
  int w = 0, h = 0, n = 0;
  Bytes samples = decodeJpeg(r.data, &w, &h, &n);
  ASSERT_EQ(w, 32);
  ASSERT_EQ(h, 16);
  ASSERT_EQ(n, 3);
  Bytes rgb = colour.pixels;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  EXPECT_LE(maxDifference(samples, rgb), 12);

  Bytes greys(256);
  for (int i = 0; i < 256; ++i) greys[i] = (uint8_t)(255 - i);
  Bytes indexes;
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 48; ++x) indexes.push_back((uint8_t)(x * 2 + y));
  job = run(Image{48, 32, 1, 2, greys, indexes});
  EXPECT_EQ(job.ops[1].num(100), 0);
  const pxl::Operator& g = readImage(job);
  EXPECT_EQ(g.num(101), 2);
  samples = decodeJpeg(g.data, &w, &h, &n);
  ASSERT_EQ(n, 1);
  ASSERT_EQ(w, 48);
  Bytes levels;
  for (uint8_t i : indexes) levels.push_back(greys[i]);
  EXPECT_LE(maxDifference(samples, levels), 12);
}

// After SetPageRotation 90 the pixels are turned clockwise to the sizes the
// BeginImage announced; the next image is not turned.
TEST_F(HeldImages, TurnedPages) {
  setting(kCompression, 0);
  const Image im{3, 2, 2, 2, {}, colourPixels(3, 2, false)};
  pxl::Job job = run(im, true);
  ASSERT_EQ(job.tags(), (Tags{0x76, 0x6A, 0xB0, 0xB1, 0xB2}));
  EXPECT_EQ(job.ops[2].num(108), 2);
  EXPECT_EQ(job.ops[2].num(107), 3);
  // Clockwise: source row y becomes column (height - 1 - y).
  Bytes turned(3 * 2 * 3);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) turned[(x * 2 + (1 - y)) * 3 + c] = im.pixels[(y * 3 + x) * 3 + c];
  EXPECT_EQ(readImage(job).data, padded(turned, 2, 3, 3, true));
  EXPECT_NE(ctx_->job.imageRotation, nullptr);

  job = run(im);
  EXPECT_EQ(readImage(job).data, padded(im.pixels, 3, 2, 3, true));
}

// A whole job through the spooler's hooks: the page's colour image and
// palette image come out re-encoded (delta row, RGB palette) in a job the
// strict reader takes.
TEST_F(HeldImages, AJobThroughTheHooks) {
  std::vector<BYTE> pd(PD_BLOCK_SIZE);
  for (auto [id, value] : {std::pair<WORD, DWORD>{kCompression, 1}, {kCorrection, 0}}) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(id, devmode_.data(), pd.data(), &type, &size, &old), DDM_OK);
    ASSERT_EQ(ddm_SetValue(id, devmode_.data(), pd.data(), type, size, &value), DDM_OK);
  }
  const Image colour{16, 8, 2, 2, {}, sameRows(colourPixels(16, 1, false), 8)};
  const Image indexed{6, 1, 2, 2, {0x10, 0x20, 0xF0, 255, 255, 255}, {0, 1, 1, 0, 1, 0}};
  spltest::Stream s;
  spltest::jobStart(s);
  spltest::sessionStart(s, devmode_);
  xl_ic_setcolormode(s.w(), 2, 2);
  xl_ic_startpage(s.w(), 0x02, 1, 2, 0, 0);
  xl_setrop(s.w(), 204);
  drawImage(s.w(), colour);
  drawImage(s.w(), indexed);
  xl_ic_showpage(s.w());
  xl_ic_endpage(s.w());
  s.take();
  spltest::jobEnd(s);
  ombrtest::SplHost host(u"C35");
  ASSERT_TRUE(host.ok()) << host.error();
  ASSERT_TRUE(host.print(s.bytes));
  pxl::Result r = pxl::decode(spltest::withStreamHeader(host.lastJob()));
  ASSERT_TRUE(r.ok) << r.describe();
  auto reads = r.job.all(0xB1);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0]->num(101), 3);
  EXPECT_EQ(expanded(*reads[0], 48), padded(colour.pixels, 16, 8, 3, true));
  EXPECT_EQ(reads[1]->num(101), 3);
  EXPECT_EQ(expanded(*reads[1], 8), padded(indexed.pixels, 6, 1, 1, false));
  auto spaces = r.job.all(0x6A);
  ASSERT_FALSE(spaces.empty());
  EXPECT_EQ(spaces.back()->find(6)->value.bytes(), fullPalette({0xF0, 0x20, 0x10, 255, 255, 255}, 2, 2));
  for (const pxl::Operator* op : reads) EXPECT_FALSE(op->has(253));
}

// The image engine's fake: it learns every band (declining from the band
// numbered `declineAt` on) and inverts what it converts.
std::vector<std::string> g_engine;
int g_declineAt = 99;
int g_learned = 0;
DWORD WINAPI zivLoad(LPCWSTR) { return 7; }
INT WINAPI zivFree(DWORD) { return 0; }
INT WINAPI zivBegin(DWORD, BYTE) {
  g_engine.push_back("Begin");
  return 0;
}
INT WINAPI zivLearn(DWORD, const BYTE*, LONG width, LONG height) {
  g_engine.push_back("Learn " + std::to_string(width) + "x" + std::to_string(height));
  return ++g_learned >= g_declineAt ? 1 : 0;
}
INT WINAPI zivEnd(DWORD) {
  g_engine.push_back("End");
  return 0;
}
INT WINAPI zivDelete(DWORD) {
  g_engine.push_back("Delete");
  return 0;
}
INT WINAPI zivConvert(DWORD, const BYTE* bgr, BYTE* out, LONG width, LONG height) {
  g_engine.push_back("Convert");
  for (LONG i = 0; i < width * height * 3; ++i) out[i] = (BYTE)(255 - bgr[i]);
  return 0;
}

Bytes inverted(Bytes b) {
  for (uint8_t& v : b) v = (uint8_t)(255 - v);
  return b;
}

// An image link: while the engine takes the images they wait for the link's
// end and go out converted by it; when it declines one, the images
// collected so far go out first, unconverted, and then that image.
TEST_F(HeldImages, ImageLinks) {
  static const PlatFakeExport engine[] = {
      {"ZIV_LoadZIV32", (void*)zivLoad},
      {"ZIV_FreeZIV32", (void*)zivFree},
      {"ZIV_CreateParam_Begin32", (void*)zivBegin},
      {"ZIV_CreateParam32", (void*)zivLearn},
      {"ZIV_CreateParam_End32", (void*)zivEnd},
      {"ZIV_DeleteParam32", (void*)zivDelete},
      {"ZIV_ColorConvert32", (void*)zivConvert},
  };
  ASSERT_TRUE(plat_RegisterFakeModule("ombrziv.dll", engine, 7));
  ctx_->hPrinter = printer_;
  setting(kCompression, 0);
  setting(293, 2);  // colour management by the driver, which the engine needs
  setting(291, 1);
  const Image a{3, 2, 2, 2, {}, colourPixels(3, 2, false)};
  const Image b{4, 1, 2, 2, {}, colourPixels(4, 1, true)};
  struct Case {
    const char* what;
    int declineAt;
    std::vector<std::string> calls;
    bool convertedA, convertedB;
  };
  const Case cases[] = {
      {"taken", 99, {"Begin", "Learn 3x2", "Learn 4x1", "End", "Convert", "Convert", "Delete"}, true, true},
      {"declined", 2, {"Begin", "Learn 3x2", "Learn 4x1", "Delete"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_engine.clear();
    g_learned = 0;
    g_declineAt = c.declineAt;
    InitXLCGS(ctx_.get());
    ASSERT_EQ(feed([&](XlWriter* w) {
                xl_ic_linkimagestart(w);
                drawImage(w, a);
                drawImage(w, b);
                xl_ic_linkimageend(w);
              }),
              1);
    EXPECT_EQ(g_engine, c.calls);
    EXPECT_EQ(ctx_->linkList, nullptr);
    EXPECT_EQ(ctx_->imageLink, 0);
    const pxl::Job job = decoded();
    auto reads = job.all(0xB1);
    ASSERT_EQ(reads.size(), 2u);
    const Bytes wantA = padded(c.convertedA ? inverted(a.pixels) : a.pixels, 3, 2, 3, true);
    const Bytes wantB = padded(c.convertedB ? inverted(b.pixels) : b.pixels, 4, 1, 3, true);
    EXPECT_EQ(reads[0]->data, wantA);
    EXPECT_EQ(reads[1]->data, wantB);
  }
}

// With colour correction on, an image's pixels and palettes go through the
// white-point and gamma transform of the colour parameters before they are
// turned to red, green, blue.
TEST_F(HeldImages, ColourCorrection) {
  setting(kCompression, 0);
  setting(293, 2);
  setting(kCorrection, 1);
  setting(287, 0);  // 5000 K
  setting(288, 0);  // gamma 1.0
  const Image direct{3, 1, 2, 2, {}, colourPixels(3, 1, false)};
  const Image indexed{2, 1, 2, 2, {0x10, 0x80, 0xF0, 0x40, 0x40, 0x40}, {0, 1}};
  ASSERT_EQ(feed([](XlWriter* w) { xl_setrop(w, 204); }), 1);
  auto* cst = static_cast<const CST_Param*>(ColorConv_GetParamAddr(ctx_->job.colorConv, 2));
  ASSERT_NE(cst, nullptr);
  Bytes want = direct.pixels;
  cil_CST_Conv_sBGR(cst, want.data(), want.data(), 3);
  ASSERT_NE(want, direct.pixels);
  pxl::Job job = run(direct);
  EXPECT_EQ(readImage(job).data, padded(want, 3, 1, 3, true));

  Bytes palette = indexed.palette;
  cil_CST_Conv_sBGR(cst, palette.data(), palette.data(), 2);
  job = run(indexed);
  for (size_t i = 0; i < palette.size(); i += 3) std::swap(palette[i], palette[i + 2]);
  const Bytes sent = job.ops[0].find(6)->value.bytes();
  ASSERT_EQ(sent.size(), 768u);
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 6), palette);
}

}  // namespace
