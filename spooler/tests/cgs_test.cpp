// The graphics-state cache on a job context fed directly: operator groups
// the kernel-mode writer wrote (which repeats every setter), the groups that
// reach the printer captured and read with the strict PCL XL reader.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "capture_sink.h"
#include "pxl_decoder.h"
#include "spl_comm.h"
#include "spl_fixture.h"
#include "spl_hooks.h"
#include "spl_stages.h"
#include "xl_control.h"
#include "xl_ops.h"
#include "xl_parse.h"

namespace {

using Bytes = std::vector<uint8_t>;
using spltest::Draw;

class Cgs : public testing::Test {
 protected:
  void SetUp() override {
    ctx_ = std::make_unique<SplJob>();
    ctx_->capture = &out_;
    InitXLCGS(ctx_.get());
  }
  void TearDown() override {
    ExitXLCGS(ctx_.get());
    EXPECT_EQ(ctx_->pool.inUse, 0);
    EXPECT_EQ(ctx_->pool.heapNodes, 0);
  }
  static Bytes written(const Draw& draw, XlCachePolicy policy = XlCachePolicy::Kernel) {
    return spltest::written(draw, policy);
  }
  // The operators of what reaches the printer from a stream.
  std::vector<uint8_t> run(const Draw& draw) {
    input_ = written(draw);
    out_.bytes.clear();
    EXPECT_EQ(spltest::parse(ctx_.get(), input_), 1);
    return decoded();
  }
  std::vector<uint8_t> decoded() {
    last_ = spltest::decodedPage(out_.bytes);
    return last_.tags();
  }
  // One combined group of everything the drawing wrote, as the colour
  // stage hands it on (without the object kind, which the colour stage
  // takes out); the operators that reach the printer.
  std::vector<uint8_t> combined(uint8_t op, uint8_t op2, const Draw& draw) {
    input_ = written(draw, XlCachePolicy::WriteAlways);
    out_.bytes.clear();
    splJob_setDirectInput(ctx_.get(), input_.data(), input_.size());
    XLData* list = nullptr;
    while (XLData* node = ParseTag(ctx_.get())) list = XLListAddTail(list, node);
    XLOperator rec{list, op, op2};
    if (IsNewXLCGSAttr(ctx_.get(), &rec))
      OutputOperator(ctx_.get(), rec.list);
    else
      FreeOperator(ctx_.get(), rec.list);
    return decoded();
  }

  std::unique_ptr<SplJob> ctx_;
  CaptureSink out_;
  Bytes input_;
  pxl::Job last_;
};

using Tags = std::vector<uint8_t>;

TEST_F(Cgs, RepeatedStateIsDroppedUntilThePageStarts) {
  struct Case {
    const char* what;
    Draw first;
    uint8_t op;
  } cases[] = {
      {"line cap", [](XlWriter* w) { xl_setlinecap(w, 1); }, 0x71},
      {"line join", [](XlWriter* w) { xl_setlinejoin(w, 2); }, 0x72},
      {"fill mode", [](XlWriter* w) { xl_setfillmode(w, 1); }, 0x6E},
      {"pen width", [](XlWriter* w) { xl_setpenwidth(w, 7); }, 0x7A},
      {"ROP", [](XlWriter* w) { xl_setrop(w, 0xCC); }, 0x7B},
      {"paint mode", [](XlWriter* w) { xl_setpainttxmode(w, 1); }, 0x78},
      {"source mode", [](XlWriter* w) { xl_setsourcetxmode(w, 1); }, 0x7C},
      {"clip mode", [](XlWriter* w) { xl_setclipmode(w, 1); }, 0x7F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitXLCGS(ctx_.get());
    EXPECT_EQ(run([&](XlWriter* w) {
                c.first(w);
                c.first(w);
              }),
              Tags{c.op});
    EXPECT_EQ(run(c.first), Tags{});
    InitXLCGS(ctx_.get());  // a page start
    EXPECT_EQ(run(c.first), Tags{c.op});
  }
  // The values a page starts with are not written again.
  InitXLCGS(ctx_.get());
  EXPECT_EQ(run([](XlWriter* w) {
              xl_setlinecap(w, 0);
              xl_setpenwidth(w, 1);
              xl_setrop(w, 252);
              xl_setmiterlimit(w, 10);
            }),
            Tags{});
}

// The printer holds one miter limit: after a real one, a whole one is a
// change whatever its value, 65535 included; a repeat of it is not.
TEST_F(Cgs, AWholeMiterLimitAfterARealOneReachesThePrinter) {
  input_ = written(
      [](XlWriter* w) {
        xl_setmiterlimit(w, 65535);
        xl_setmiterlimit_r32(w, 2.5f);
        xl_setmiterlimit(w, 65535);
        xl_setmiterlimit(w, 65535);
        xl_setmiterlimit_r32(w, 2.5f);
      },
      XlCachePolicy::WriteAlways);
  out_.bytes.clear();
  ASSERT_EQ(spltest::parse(ctx_.get(), input_), 1);
  ASSERT_EQ(decoded(), (Tags{0x73, 0x73, 0x73, 0x73}));
  EXPECT_EQ(last_.ops[2].find(0x49)->value.typeName(), "uint16");
  EXPECT_EQ(last_.ops[2].num(0x49), 65535);
  EXPECT_EQ(last_.ops[3].find(0x49)->value.typeName(), "real32");
}

TEST_F(Cgs, ClipRectanglesAndThePageClip) {
  auto rect = [](XlWriter* w) { xl_setcliprectangle(w, 0, 10, 10, 200, 300); };
  EXPECT_EQ(run([&](XlWriter* w) {
              xl_setcliptopage(w);  // the page clip already
              rect(w);
              rect(w);
            }),
            (Tags{0x68}));
  // A page clip in between: both rectangles are written.
  EXPECT_EQ(run([&](XlWriter* w) {
              xl_setcliptopage(w);
              rect(w);
            }),
            (Tags{0x69, 0x68}));
  // Another box, and a replaced clip, make the rectangle new again.
  EXPECT_EQ(run([&](XlWriter* w) {
              xl_setcliprectangle(w, 0, 10, 10, 200, 301);
              xl_setclipreplace(w, 0);
              xl_setcliprectangle(w, 0, 10, 10, 200, 301);
            }),
            (Tags{0x68, 0x62, 0x68}));
  // A change of the page coordinate system forgets the box.
  EXPECT_EQ(run([&](XlWriter* w) {
              rect(w);
              xl_setpagescale(w, 1.0f, 1.0f);
              rect(w);
              rect(w);
            }),
            (Tags{0x68, 0x77, 0x68}));
}

TEST_F(Cgs, ThePageDefaultMatrixIsWrittenOnlyAfterTheMatrixChanged) {
  EXPECT_EQ(run([](XlWriter* w) { xl_setpagedefaultctm(w); }), Tags{});
  EXPECT_EQ(run([](XlWriter* w) {
              xl_setpagescale(w, 2.0f, 2.0f);
              xl_setpagedefaultctm(w);
              xl_setpagedefaultctm(w);
            }),
            (Tags{0x77, 0x74}));
  // The private set-coordinate command changes the matrix too, and never
  // reaches the printer itself.
  const float m[6] = {1, 0, 0, 1, 0, 0};
  EXPECT_EQ(run([&](XlWriter* w) {
              xl_ic_setcoordinate(w, m);
              xl_setpagedefaultctm(w);
            }),
            Tags{0x74});
}

TEST_F(Cgs, TheMiterLimitInOneFormMakesTheOtherStale) {
  EXPECT_EQ(run([](XlWriter* w) {
              xl_setmiterlimit(w, 10);         // the page's own
              xl_setmiterlimit_r32(w, 10.5f);  // new
              xl_setmiterlimit_r32(w, 10.5f);  // repeated
              xl_setmiterlimit(w, 10);         // stale since the real form
              xl_setmiterlimit(w, 4);          // new
              xl_setmiterlimit_r32(w, 10.5f);  // the printer holds 4 now
            }),
            (Tags{0x73, 0x73, 0x73, 0x73}));
}

TEST_F(Cgs, DashesAndSolidLines) {
  const uint16_t dash[20] = {4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2};
  EXPECT_EQ(run([&](XlWriter* w) {
              xl_setlinedash_solid(w);  // solid already
              xl_setlinedash_dash(w, 20, dash, 3);
              xl_setlinedash_dash(w, 20, dash, 3);
              xl_setlinedash_dash(w, 20, dash, 5);
              xl_setlinedash_solid(w);
              xl_setlinedash_solid(w);
            }),
            (Tags{0x70, 0x70, 0x70}));
  // Without its offset (the writer leaves out 0) a dash is always written.
  EXPECT_EQ(run([&](XlWriter* w) {
              xl_setlinedash_dash(w, 20, dash, 0);
              xl_setlinedash_dash(w, 20, dash, 0);
            }),
            (Tags{0x70, 0x70}));
  // A dash shorter than the cache's slot is never cached: written each time,
  // and the solid line behind it still reaches the printer.
  EXPECT_EQ(run([&](XlWriter* w) {
              xl_setlinedash_dash(w, 2, dash, 3);
              xl_setlinedash_dash(w, 2, dash, 3);
              xl_setlinedash_solid(w);
              xl_setlinedash_solid(w);
            }),
            (Tags{0x70, 0x70, 0x70}));
}

TEST_F(Cgs, CombinedBrushGroupsKeepOnlyWhatChanged) {
  auto brush = [](uint8_t red) {
    return [red](XlWriter* w) {
      xl_setcolorspace_simple(w, 2);
      xl_setbrushsource_rgb(w, red, 0x20, 0x30);
    };
  };
  // The page's first colour space is written, a repeat of the whole group
  // is dropped, a new colour keeps its SetBrushSource.
  EXPECT_EQ(combined(0x6A, 0x63, brush(0x10)), (Tags{0x6A, 0x63}));
  EXPECT_EQ(combined(0x6A, 0x63, brush(0x10)), Tags{});
  EXPECT_EQ(combined(0x6A, 0x63, brush(0x11)), Tags{0x63});
  // Pens have their own list.
  auto pen = [](XlWriter* w) {
    xl_setcolorspace_simple(w, 2);
    xl_setpensource_rgb(w, 1, 2, 3);
  };
  EXPECT_EQ(combined(0x6A, 0x79, pen), Tags{0x79});
  EXPECT_EQ(combined(0x6A, 0x79, pen), Tags{});
  // Another colour space writes the whole group.
  auto gray = [](XlWriter* w) {
    xl_setcolorspace_simple(w, 1);
    xl_setbrushsource_gray(w, 128);
  };
  EXPECT_EQ(combined(0x6A, 0x63, gray), (Tags{0x6A, 0x63}));
  // The end of page storing (134) empties the lists: the same group is
  // written again, without its unchanged colour space.
  XLOperator stop{nullptr, XL_OP_PRIVATE, 0};
  Parse_ctrl_pageStoring_stop(ctx_.get(), &stop);
  EXPECT_EQ(ctx_->cgs.brush, nullptr);
  EXPECT_EQ(ctx_->cgs.pen, nullptr);
  EXPECT_EQ(combined(0x6A, 0x63, gray), Tags{0x63});
  // So does EndPage.
  EXPECT_EQ(combined(0x6A, 0x63, gray), Tags{});
  EXPECT_EQ(run([](XlWriter* w) { xl_endpage(w, 1); }), Tags{0x44});
  EXPECT_EQ(ctx_->cgs.brush, nullptr);
}

TEST_F(Cgs, PalettesShorterThanTheSlotAreWrittenEveryTime) {
  Bytes grayPalette(256), rgbPalette(768);
  for (int i = 0; i < 256; ++i) grayPalette[i] = (uint8_t)i;
  for (int i = 0; i < 768; ++i) rgbPalette[i] = (uint8_t)(i * 7);
  auto with = [](const Bytes& p, int space) {
    return [&p, space](XlWriter* w) {
      xl_setcolorspace_palette(w, space, 8, (int32_t)p.size(), p.data());
      xl_setbrushsource_gray(w, 5);
    };
  };
  EXPECT_EQ(combined(0x6A, 0x63, with(grayPalette, 1)), (Tags{0x6A, 0x63}));
  EXPECT_EQ(combined(0x6A, 0x63, with(grayPalette, 1)), Tags{});  // the whole list repeats
  ExitXLCGS(ctx_.get());
  EXPECT_EQ(combined(0x6A, 0x63, with(grayPalette, 1)), (Tags{0x6A, 0x63}));
  // A full RGB palette is cached.
  EXPECT_EQ(combined(0x6A, 0x63, with(rgbPalette, 2)), (Tags{0x6A, 0x63}));
  ExitXLCGS(ctx_.get());
  EXPECT_EQ(combined(0x6A, 0x63, with(rgbPalette, 2)), Tags{0x63});
  // A short palette between two uses of the cached one: the cached palette
  // is no longer in force and is written again.
  Bytes shortRgb(6, 0x40);
  ExitXLCGS(ctx_.get());
  EXPECT_EQ(combined(0x6A, 0x63, with(shortRgb, 2)), (Tags{0x6A, 0x63}));
  ExitXLCGS(ctx_.get());
  EXPECT_EQ(combined(0x6A, 0x63, with(rgbPalette, 2)), (Tags{0x6A, 0x63}));
}

TEST_F(Cgs, ACollectedImageLinkIsFilteredGroupByGroup) {
  auto space = [](XlWriter* w) { xl_setcolorspace_simple(w, 2); };
  EXPECT_EQ(combined(0x6B, 0xB2,
                     [&](XlWriter* w) {
                       space(w);
                       xl_setcursor(w, 10, 10);
                       space(w);
                       xl_setcursor(w, 10, 50);
                       xl_setcliptopage(w);
                     }),
            (Tags{0x6A, 0x6B, 0x6B}));
  // A plain SetCursor is always written.
  EXPECT_EQ(run([](XlWriter* w) {
              xl_setcursor(w, 1, 1);
              xl_setcursor(w, 1, 1);
            }),
            (Tags{0x6B, 0x6B}));
}

}  // namespace
