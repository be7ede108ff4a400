// Re-encoding of the image bands an image link collected: the bands as the
// kernel-mode writer sends them (uncompressed, blue-green-red), with the
// rotation flag the colour stage adds, re-encoded and read back with the
// strict PCL XL reader; compressed rows are expanded and compared with the
// padded red-green-blue rows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "capture_sink.h"
#include "pxl_decoder.h"
#include "raster_codecs.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "spl_fixture.h"
#include "spl_hooks.h"
#include "spl_stages.h"
#include "xl_ops.h"
#include "xl_parse.h"

namespace {

using Bytes = std::vector<uint8_t>;

using rastertest::unpackRle;

// Delta-row rows from a zero seed, joined into one buffer.
bool undoDeltaRow(const Bytes& in, size_t rowBytes, Bytes& out) {
  Bytes seed(rowBytes, 0);
  std::vector<Bytes> rows;
  if (!rastertest::undoDeltaRow(in, rowBytes, seed, rows)) return false;
  for (const Bytes& row : rows) out.insert(out.end(), row.begin(), row.end());
  return true;
}

struct Band {
  uint32_t width, height;
  uint8_t space;  // 1 grey, 2 colour
  Bytes pixels;   // unpadded rows, blue-green-red for colour
};

class Images : public spltest::SplMachine {
 protected:
  void SetUp() override {
    SplMachine::SetUp();
    ctx_ = std::make_unique<SplJob>();
    ctx_->capture = &out_;
    std::memcpy(ctx_->devmode, devmode_.data(), SPLJOB_DEVMODE_SIZE);
  }
  void TearDown() override {
    XLDataListFree(ctx_.get(), ctx_->linkList);
    ctx_->linkList = nullptr;
    EXPECT_EQ(ctx_->pool.inUse, 0);
    EXPECT_EQ(ctx_->pool.heapNodes, 0);
    ctx_.reset();
    SplMachine::TearDown();
  }
  void setting(WORD id, DWORD value) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(id, ctx_->devmode, ctx_->printerData, &type, &size, &old), DDM_OK);
    ASSERT_EQ(ddm_SetValue(id, ctx_->devmode, ctx_->printerData, type, size, &value), DDM_OK);
  }
  // The bands' groups in the link list, each ReadImage with the rotation flag.
  void collect(const std::vector<Band>& bands) {
    for (const Band& b : bands) {
      Capture k(XlCachePolicy::WriteAlways);
      xl_setcolorspace_simple(&k.w, b.space);
      xl_beginimage(&k.w, 0, 2, b.width, b.height, b.width, b.height);
      xl_readimage_hdr(&k.w, 0, b.height, 0, 1, (uint32_t)b.pixels.size());
      xl_readimage_data(&k.w, (uint32_t)b.pixels.size(), b.pixels.data());
      xl_endimage(&k.w);
      input_ = k.take();
      splJob_setDirectInput(ctx_.get(), input_.data(), input_.size());
      XLData* list = nullptr;
      while (XLData* node = ParseTag(ctx_.get())) list = XLListAddTail(list, node);
      XLData* readImage = SearchTag(list, 0xB1);
      ASSERT_NE(readImage, nullptr);
      const uint8_t flag[] = {0xC0, 0x00, 0xF8, 253};
      splJob_setDirectInput(ctx_.get(), flag, sizeof flag);
      while (XLData* node = ParseTag(ctx_.get())) XLListAddTail(readImage, node);
      ctx_->linkList = XLListAddTailList(ctx_->linkList, list);
    }
  }
  // Re-encodes and writes the link; the decoded operators.
  pxl::Job reencode() {
    EXPECT_EQ(OutputZIVSpool(ctx_.get(), nullptr), 1);
    out_.bytes.clear();
    OutputOperator(ctx_.get(), ctx_->linkList);
    ctx_->linkList = nullptr;
    pxl::Result r = pxl::decodeFragment(out_.bytes, pxl::Start::Page);
    EXPECT_TRUE(r.ok) << r.describe();
    return r.job;
  }
  static std::vector<const pxl::Operator*> reads(const pxl::Job& job) { return job.all(0xB1); }
  // The rows a ReadImage carries, expanded.
  static Bytes rows(const pxl::Operator& op, size_t stride) {
    Bytes out;
    const int mode = (int)op.num(101);
    if (mode == 0) return op.data;
    if (mode == 1) {
      EXPECT_TRUE(unpackRle(op.data, out));
    } else if (mode == 3) {
      EXPECT_TRUE(undoDeltaRow(op.data, stride, out));
    }
    return out;
  }
  static Bytes padded(const Band& b, uint32_t bytesPerPixel, bool toRgb) {
    const size_t rowBytes = b.width * bytesPerPixel;
    const size_t stride = (rowBytes + 3) / 4 * 4;
    Bytes out;
    for (uint32_t y = 0; y < b.height; ++y) {
      Bytes row(b.pixels.begin() + (long)(rowBytes * y), b.pixels.begin() + (long)(rowBytes * (y + 1)));
      if (toRgb) {
        for (size_t x = 0; x + 2 < row.size(); x += 3) std::swap(row[x], row[x + 2]);
      }
      row.resize(stride, 0);
      out.insert(out.end(), row.begin(), row.end());
    }
    return out;
  }

  std::unique_ptr<SplJob> ctx_;
  CaptureSink out_;
  Bytes input_;
};

Band colourBand(uint32_t w, uint32_t h, bool flat) {
  Band b{w, h, 2, {}};
  for (uint32_t i = 0; i < w * h * 3; ++i)
    b.pixels.push_back(flat ? (uint8_t)(i % 3 * 40) : (uint8_t)(i * 37 + i / 7));
  return b;
}

TEST_F(Images, RowsArePaddedToFourBytesAndTurnedRgb) {
  setting(330, 0);
  const Band three = colourBand(3, 2, false), four = colourBand(4, 2, false);
  collect({three, four});
  const pxl::Job job = reencode();
  auto r = reads(job);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]->num(101), 0);
  EXPECT_EQ(r[0]->num(110), 4);
  EXPECT_EQ(r[0]->data, padded(three, 3, true));  // 9 bytes + 3 pad
  EXPECT_EQ(r[0]->data.size(), 24u);
  EXPECT_EQ(r[1]->data, padded(four, 3, true));  // 12 bytes, no pad
  EXPECT_EQ(r[1]->data.size(), 24u);
}

TEST_F(Images, CompressionGivesDeltaRowForColourRleForGreyAndRawWhenNotSmaller) {
  setting(330, 1);
  const Band colour = colourBand(16, 8, true);
  Band grey{20, 6, 1, Bytes(120, 0x80)};
  const Band noisy = colourBand(5, 1, false);
  collect({colour, grey, noisy});
  const pxl::Job job = reencode();
  auto r = reads(job);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0]->num(101), 3);
  EXPECT_LT(r[0]->data.size(), 16u * 3 * 8);
  EXPECT_EQ(rows(*r[0], 48), padded(colour, 3, true));
  EXPECT_EQ(r[1]->num(101), 1);
  EXPECT_EQ(rows(*r[1], 20), padded(grey, 1, false));
  EXPECT_EQ(r[2]->num(101), 0);
  EXPECT_EQ(r[2]->data, padded(noisy, 3, true));
}

TEST_F(Images, MonochromeJobsGetGreyPixelsAndAGreyColourSpace) {
  setting(330, 0);
  setting(270, 1);
  Band b{2, 1, 2, {0, 0, 255, 255, 255, 255}};  // red, white
  collect({b});
  const pxl::Job job = reencode();
  auto r = reads(job);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->data, (Bytes{76, 255, 0, 0}));
  for (const pxl::Operator* op : job.all(0x6A)) EXPECT_EQ(op->num(3), 1);
}

TEST_F(Images, ABandWithFewerPixelsThanItsSizesStopsTheWalk) {
  setting(330, 0);
  Band b = colourBand(4, 4, false);
  b.pixels.resize(20);
  collect({b});
  EXPECT_EQ(OutputZIVSpool(ctx_.get(), nullptr), 0);
}

}  // namespace
