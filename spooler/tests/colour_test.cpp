// The colour stage on a job context fed directly: operator groups as the
// kernel-mode writer writes them (colours blue, green, red; every
// SetColorSpace with its object kind), what reaches the printer read with
// the strict PCL XL reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "capture_sink.h"
#include "colorconv/colorconv.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"
#include "spl_fixture.h"
#include "spl_hooks.h"
#include "spl_stages.h"
#include "xl_ops.h"
#include "xl_parse.h"

namespace {

using spltest::Draw;
using Tags = std::vector<uint8_t>;

constexpr WORD kGrayOutput = 455;  // 1: grey graphics come out as grey levels

class Colour : public spltest::SplMachine {
 protected:
  void SetUp() override {
    SplMachine::SetUp();
    ctx_ = std::make_unique<SplJob>();
    ctx_->capture = &out_;
    std::memcpy(ctx_->devmode, devmode_.data(), std::min(devmode_.size(), sizeof ctx_->devmode));
    InitXLCGS(ctx_.get());
  }
  void TearDown() override {
    ExitXLCC(ctx_.get());
    ExitXLCGS(ctx_.get());
    ColorConv_DisposeParam(&ctx_->job.colorConv);
    ColorJudge_DisposeColorJudgeInfo(&ctx_->job.colorJudge);
    EXPECT_EQ(ctx_->pool.inUse, 0);
    EXPECT_EQ(ctx_->pool.heapNodes, 0);
    SplMachine::TearDown();
  }
  void start(BYTE grayOutput) {
    ASSERT_EQ(ctl_SetDDMValue(ctx_->devmode, ctx_->printerData, kGrayOutput, 8, grayOutput), 0);
    ASSERT_EQ(InitXLCC(ctx_.get()), 1);
    InitXLCGS(ctx_.get());
  }
  // Feeds the groups the drawing writes; the job's OK flag after them.
  int feed(const Draw& draw) {
    input_ = spltest::written(draw);
    out_.bytes.clear();
    ctx_->ok.store(1);
    return spltest::parse(ctx_.get(), input_);
  }
  pxl::Job decoded() { return spltest::decodedPage(out_.bytes); }

  std::unique_ptr<SplJob> ctx_;
  CaptureSink out_;
  std::vector<uint8_t> input_;
};

// Brush and pen colours come out in red, green, blue order, or as a grey
// level in a grey colour space; the object kind never reaches the printer.
TEST_F(Colour, BrushAndPenColours) {
  struct Case {
    const char* what;
    bool pen;
    BYTE grayOutput;
    uint8_t b, g, r;  // the kernel writes them in this order
    bool gray;        // a grey level comes out
  } cases[] = {
      {"blue brush", false, 0, 0xFF, 0x00, 0x00, false},
      {"blue pen", true, 0, 0xFF, 0x00, 0x00, false},
      {"grey brush, grey output", false, 1, 0x80, 0x80, 0x80, true},
      {"grey pen, grey output", true, 1, 0x80, 0x80, 0x80, true},
      {"colour brush, grey output", false, 1, 0x00, 0x00, 0xFF, false},
      {"grey brush, colour output", false, 0, 0x80, 0x80, 0x80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.grayOutput);
    ASSERT_EQ(feed([&](XlWriter* w) {
                xl_setcolorspace_simple(w, 0, 2);
                if (c.pen)
                  xl_setpensource_rgb(w, c.r, c.g, c.b);
                else
                  xl_setbrushsource_rgb(w, c.r, c.g, c.b);
              }),
              1);
    const uint8_t kindMark[2] = {0xF8, 0xFE};  // the kernel marked the object kind
    EXPECT_NE(std::search(input_.begin(), input_.end(), kindMark, kindMark + 2), input_.end());
    pxl::Job job = decoded();
    ASSERT_EQ(job.tags(), (Tags{0x6A, uint8_t(c.pen ? 0x79 : 0x63)}));
    EXPECT_FALSE(job.ops[0].has(254));
    const pxl::Operator& src = job.ops[1];
    if (c.gray) {
      EXPECT_EQ(job.ops[0].num(3), 1);
      ASSERT_TRUE(src.has(9));
      EXPECT_FALSE(src.has(11));
      EXPECT_NEAR(src.num(9), 0x80, 0x30);
      EXPECT_EQ(ctx_->ccBrushGray, 1);
    } else {
      EXPECT_EQ(job.ops[0].num(3), 2);
      ASSERT_TRUE(src.has(11));
      const std::vector<uint8_t> rgb = src.find(11)->value.bytes();
      ASSERT_EQ(rgb.size(), 3u);
      if (c.b == 0xFF) {
        EXPECT_GT(rgb[2], rgb[0]);  // blue stays blue
      }
      if (c.r == 0xFF) {
        EXPECT_GT(rgb[0], rgb[2]);
      }
      if (c.r == 0x80) {
        EXPECT_EQ(rgb[0], rgb[2]);
      }
      EXPECT_EQ(ctx_->ccBrushGray, 0);
    }
  }
}

// Sequences the stage cannot place stop the job.
TEST_F(Colour, UnplacedSequencesFailTheJob) {
  start(0);
  struct Case {
    const char* what;
    Draw draw;
    int ok;
  } cases[] = {
      {"path while held",
       [](XlWriter* w) {
         xl_setcolorspace_simple(w, 0, 2);
         xl_newpath(w);
       },
       0},
      {"second colour space",
       [](XlWriter* w) {
         xl_setcolorspace_simple(w, 0, 2);
         xl_setcolorspace_simple(w, 1, 1);
       },
       0},
      {"brush without colour space", [](XlWriter* w) { xl_setbrushsource_rgb(w, 1, 2, 3); }, 0},
      {"path alone", [](XlWriter* w) { xl_newpath(w); }, 1},
      {"clip while held",
       [](XlWriter* w) {
         xl_setcolorspace_simple(w, 0, 2);
         xl_setcliptopage(w);
       },
       0},
      {"ROP while held is written",
       [](XlWriter* w) {
         xl_setcolorspace_simple(w, 0, 2);
         xl_setrop(w, 0xCC);
         xl_setbrushsource_rgb(w, 1, 2, 3);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(feed(c.draw), c.ok);
    ExitXLCC(ctx_.get());
    InitXLCGS(ctx_.get());
  }
}

// A 2 x 2 uncompressed RGB pattern of grey pixels becomes 4 grey bytes in a
// grey colour space.
TEST_F(Colour, GreyPatternShrinks) {
  start(1);
  const uint8_t px[12] = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
  ASSERT_EQ(feed([&](XlWriter* w) {
              xl_setcolorspace_simple(w, 0, 2);
              xl_beginrastpattern(w, 0, 2, 2, 2, 2, 2, 1, 0);
              xl_readrastpattern(w, 0, 2, 0, 1, sizeof px, px);
              xl_endrastpattern(w);
              xl_setbrushsource_pattern(w, 1, 0, 0, 2, 2);
            }),
            1);
  pxl::Job job = decoded();
  ASSERT_EQ(job.tags(), (Tags{0x6A, 0xB3, 0xB4, 0xB5, 0x63}));
  EXPECT_EQ(job.ops[0].num(3), 1);
  EXPECT_EQ(job.ops[2].data.size(), 4u);
}

// Palettes of indexed patterns: grey entries in an RGB space go grey; a
// grey palette in a grey space becomes RGB while the brush is in colour,
// every entry of it, so the palette keeps the size its depth needs.
TEST_F(Colour, IndexedPatternPalettes) {
  std::vector<uint8_t> greys16, rgb16;
  for (int i = 0; i < 16; ++i) {
    greys16.push_back((uint8_t)(i * 17));
    rgb16.insert(rgb16.end(), 3, (uint8_t)(i * 17));
  }
  struct Case {
    const char* what;
    BYTE grayOutput;
    int space;
    int depth;  // ColorDepth code
    std::vector<uint8_t> palette;
    int outSpace;
    std::vector<uint8_t> out;
  } cases[] = {
      {"grey entries, grey output", 1, 2, 0, {0x80, 0x80, 0x80, 0x20, 0x20, 0x20}, 1, {0x80, 0x20}},
      {"grey palette, colour brush", 0, 1, 0, {0x10, 0xF0}, 2, {0x10, 0x10, 0x10, 0xF0, 0xF0, 0xF0}},
      {"16 greys of a 4-bit pattern, colour brush", 0, 1, 1, greys16, 2, rgb16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 2 x 2 pixels, rows of one byte: 1-bit or 4-bit indexes.
    const uint8_t px[2] = {(uint8_t)(c.depth ? 0x1F : 0x40), (uint8_t)(c.depth ? 0xA3 : 0x80)};
    start(c.grayOutput);
    ASSERT_EQ(feed([&](XlWriter* w) {
                xl_setcolorspace_palette(w, 0, c.space, 2, (int32_t)c.palette.size(), c.palette.data());
                xl_beginrastpattern(w, 1, c.depth, 2, 2, 2, 2, 1, 0);
                xl_readrastpattern(w, 0, 2, 0, 1, sizeof px, px);
                xl_endrastpattern(w);
                xl_setbrushsource_pattern(w, 1, 0, 0, 2, 2);
              }),
              1);
    pxl::Job job = decoded();
    ASSERT_EQ(job.tags(), (Tags{0x6A, 0xB3, 0xB4, 0xB5, 0x63}));
    EXPECT_EQ(job.ops[0].num(3), c.outSpace);
    ASSERT_TRUE(job.ops[0].has(6));
    EXPECT_EQ(job.ops[0].find(6)->value.bytes(), c.out);
    EXPECT_EQ(job.ops[2].data.size(), sizeof px);
    ExitXLCGS(ctx_.get());
  }
}

// An image sequence leaves as one group without the private rotation flag.
TEST_F(Colour, ImagesLeaveWithoutTheRotationFlag) {
  start(0);
  const uint8_t row[4] = {1, 2, 3, 0};
  ASSERT_EQ(feed([&](XlWriter* w) {
              xl_setpagerotation(w, 90);
              xl_setcolorspace_simple(w, 2, 2);
              xl_beginimage(w, 0, 2, 1, 1, 1, 1);
              xl_readimage_hdr(w, 0, 1, 0, 4, sizeof row);
              xl_readimage_data(w, sizeof row, row);
              xl_endimage(w);
            }),
            1);
  pxl::Job job = decoded();
  ASSERT_EQ(job.tags(), (Tags{0x76, 0x6A, 0xB0, 0xB1, 0xB2}));
  EXPECT_FALSE(job.ops[3].has(253));
  EXPECT_EQ(ctx_->ccPending, nullptr);
}

// ReadImage carries the rotation flag of the last SetPageRotation once.
TEST_F(Colour, ReadImageCarriesTheRotationFlag) {
  start(0);
  auto groups = [&](const Draw& draw) {
    Capture k(XlCachePolicy::Kernel);
    draw(&k.w);
    input_ = k.take();
    splJob_setDirectInput(ctx_.get(), input_.data(), input_.size());
  };
  const uint8_t row[4] = {1, 2, 3, 0};
  std::vector<int> flags;
  for (int angle : {90, 0}) {
    groups([&](XlWriter* w) {
      xl_setpagerotation(w, angle);
      xl_setcolorspace_simple(w, 2, 2);
      xl_beginimage(w, 1, 2, 1, 1, 1, 1);
      xl_readimage_hdr(w, 0, 1, 0, 4, sizeof row);
      xl_readimage_data(w, sizeof row, row);
    });
    XLData* list = nullptr;
    uint8_t op = 0;
    for (XLData* node; (node = ParseTag(ctx_.get()));) {
      list = XLListAddTail(list, node);
      if (!IsOperator(node)) continue;
      op = node->tag;
      if (op != 0xB1) {
        XLOperator rec{list, op, 0};
        ASSERT_NE(XLColorConv(ctx_.get(), &rec), 0);
        XLDataListFree(ctx_.get(), rec.list);
        list = nullptr;
      }
    }
    XLOperator rec{list, 0xB1, 0};
    ASSERT_EQ(XLColorConv(ctx_.get(), &rec), 2);
    XLData* v = SearchAttributeData(ctx_->ccPending, 253);
    ASSERT_NE(v, nullptr);
    flags.push_back(v->payload[0]);
    ExitXLCC(ctx_.get());
  }
  EXPECT_EQ(flags, (std::vector<int>{1, 0}));
}

}  // namespace
