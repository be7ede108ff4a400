// Raster compression: the encoders against hand-written bytes, and whole
// images sent through the PCL XL writer, read back by the strict decoder and
// decompressed by the reference decoders of the test support.
#include "image_comp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pxl_decoder.h"
#include "raster_codecs.h"
#include "xl_ops.h"

namespace {

using Bytes = std::vector<uint8_t>;

using rastertest::undoDeltaRow;
using rastertest::unpackRle;

class Sink : public XlSink {
 public:
  Bytes bytes;
  bool fail = false;
  int32_t spoolWrite(const uint8_t* p, uint32_t n) override {
    if (fail) return -1;
    bytes.insert(bytes.end(), p, p + n);
    return static_cast<int32_t>(n);
  }
};

struct Block {
  int start, height, mode;
  Bytes data;
};

// Sends rows as one 8-bit grey image and reads the stream back.
std::vector<Block> sendImage(const Bytes& pixels, uint32_t rowBytes, uint32_t rows, uint16_t compression,
                             ImageBlockInfo* info = nullptr) {
  Sink sink;
  XlWriter w;
  xlwriter_init(&w, &sink);
  EXPECT_EQ(xl_setcolorspace_simple(&w, 1), 0);
  EXPECT_EQ(xl_beginimage(&w, 0, 2, static_cast<int32_t>(rowBytes), static_cast<int32_t>(rows), 100, 100), 0);
  ImageBlockInfo local;
  ImageBlockInfo* b = info ? info : &local;
  b->compression = compression;
  EXPECT_EQ(MakeImageData(&w, rowBytes, rows, b, pixels.data()), 1);
  EXPECT_EQ(xl_endimage(&w), 0);
  pxl::Result r = pxl::decodeFragment(sink.bytes, pxl::Start::Page);
  EXPECT_TRUE(r.ok) << r.describe();
  std::vector<Block> out;
  for (const pxl::Operator* op : r.job.all(0xB1))
    out.push_back({static_cast<int>(op->num(0x6D)), static_cast<int>(op->num(0x63)),
                   static_cast<int>(op->num(0x65)), op->data});
  return out;
}

// Turns the blocks back into unpadded rows.
std::vector<Bytes> rowsOf(const std::vector<Block>& blocks, uint32_t rowBytes) {
  const size_t stride = (rowBytes + 3) / 4 * 4;
  std::vector<Bytes> rows;
  Bytes seed(rowBytes, 0);
  for (const Block& b : blocks) {
    EXPECT_EQ(b.start, static_cast<int>(rows.size()));
    if (b.mode == 3) {
      const size_t before = rows.size();
      EXPECT_TRUE(undoDeltaRow(b.data, rowBytes, seed, rows));
      EXPECT_EQ(rows.size() - before, static_cast<size_t>(b.height));
      continue;
    }
    Bytes flat;
    if (b.mode == 1) {
      EXPECT_TRUE(unpackRle(b.data, flat));
    } else {
      EXPECT_EQ(b.mode, 0);
      flat = b.data;
    }
    EXPECT_EQ(flat.size(), stride * b.height);
    for (int r = 0; r < b.height && (r + 1) * stride <= flat.size(); ++r) {
      const auto at = flat.begin() + static_cast<long>(r * stride);
      rows.emplace_back(at, at + rowBytes);
      for (size_t k = rowBytes; k < stride; ++k) EXPECT_EQ(flat[r * stride + k], 0) << "pad byte";
      seed = rows.back();
    }
  }
  return rows;
}

std::vector<Bytes> split(const Bytes& pixels, uint32_t rowBytes) {
  std::vector<Bytes> rows;
  for (size_t i = 0; i < pixels.size(); i += rowBytes)
    rows.emplace_back(pixels.begin() + static_cast<long>(i),
                      pixels.begin() + static_cast<long>(i + rowBytes));
  return rows;
}

Bytes randomBytes(size_t n, uint32_t seed, int range = 256) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(g() % range);
  return b;
}

Bytes rle(const Bytes& row) {
  Bytes out(image_rleBound(row.size()) + 1, 0xEE);
  const uint16_t n = RLECompress(out.data(), row.data(), static_cast<uint32_t>(row.size()));
  EXPECT_EQ(RLECompress(nullptr, row.data(), static_cast<uint32_t>(row.size())), n) << "counting differs";
  out.resize(n);
  return out;
}

Bytes delta(const Bytes& row, const Bytes& seed) {
  Bytes out(image_deltaRowBound(row.size()), 0xEE);
  out.resize(DeltaRowCompress(out.data(), row.data(), seed.data(), static_cast<uint32_t>(row.size())));
  return out;
}

TEST(ImageRle, HandWrittenForms) {
  EXPECT_EQ(rle(Bytes(130, 7)), (Bytes{0x82, 7, 0xFE, 7}));  // 127 then 3
  EXPECT_EQ(rle(Bytes{5, 9}), (Bytes{1, 5, 9}));
  EXPECT_EQ(rle(Bytes{5}), (Bytes{0, 5}));
  EXPECT_EQ(rle(Bytes(128, 1)), (Bytes{0x82, 1, 0, 1}));  // 127 then a literal one
  EXPECT_EQ(rle(Bytes{1, 2, 3, 3, 3, 4}), (Bytes{1, 1, 2, 0xFE, 3, 0, 4}));
  EXPECT_EQ(RLECompress(nullptr, nullptr, 5), 0);
  const uint8_t one = 1;
  EXPECT_EQ(RLECompress(nullptr, &one, 0), 0);
  // 128 different bytes make one literal run of 128.
  Bytes ramp(128);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
  Bytes packed = rle(ramp);
  ASSERT_EQ(packed.size(), 129u);
  EXPECT_EQ(packed[0], 127);
}

TEST(ImageDeltaRow, HandWrittenForms) {
  const Bytes seed(300, 0);
  EXPECT_EQ(delta(seed, seed), (Bytes{0, 0}));
  Bytes row = seed;
  row[3] = 9;
  row[4] = 8;
  EXPECT_EQ(delta(row, seed), (Bytes{3, 0, (1 << 5) | 3, 9, 8}));
  // Offset 290: 31 in the command, then 259 as 255 and 4.
  row = seed;
  row[290] = 1;
  EXPECT_EQ(delta(row, seed), (Bytes{4, 0, 31, 255, 4, 1}));
  // Offset 286 ends in a zero byte; nine differing bytes make two commands.
  row = seed;
  row[286] = 1;
  for (int i = 0; i < 9; ++i) row[290 + i] = 2;
  EXPECT_EQ(delta(row, seed), (Bytes{15, 0, 31, 255, 0, 1, (7 << 5) | 3, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2}));
}

TEST(ImageRoundTrip, SingleRowsDecodeToTheirBytes) {
  std::vector<Bytes> table = {
      {},
      Bytes(1, 4),
      Bytes(200, 0),
      randomBytes(127, 1),
      randomBytes(128, 2),
      randomBytes(129, 3),
      Bytes(127, 9),
      Bytes(128, 9),
      Bytes(129, 9),
      randomBytes(1000, 4, 3),
      randomBytes(5000, 5),
  };
  Bytes alt(300);
  for (size_t i = 0; i < alt.size(); ++i) alt[i] = static_cast<uint8_t>(i % 3 == 0 ? 1 : 2);
  table.push_back(alt);
  for (size_t t = 0; t < table.size(); ++t) {
    const Bytes& row = table[t];
    Bytes back;
    const Bytes packed = rle(row);
    ASSERT_TRUE(unpackRle(packed, back)) << t;
    EXPECT_EQ(back, row) << t;
    EXPECT_LE(packed.size(), image_rleBound(row.size())) << t;
    for (const Bytes& seed : {Bytes(row.size(), 0), randomBytes(row.size(), 9, 3)}) {
      Bytes s = seed;
      std::vector<Bytes> rows;
      const Bytes d = delta(row, seed);
      ASSERT_TRUE(undoDeltaRow(d, row.size(), s, rows)) << t;
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0], row) << t;
      EXPECT_LE(d.size(), image_deltaRowBound(row.size())) << t;
    }
  }
}

TEST(ImageBlocks, RowsArePaddedToFourBytes) {
  ImageBlockInfo b;
  const Bytes px = randomBytes(3 * 5, 1);
  auto blocks = sendImage(px, 3, 5, IMAGE_COMP_NONE, &b);
  EXPECT_EQ(b.padBytes, 1);
  EXPECT_EQ(b.rowStride, 4u);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].data.size(), 20u);
  EXPECT_EQ(rowsOf(blocks, 3), split(px, 3));
  ImageBlockInfo b4;
  sendImage(randomBytes(8, 2), 4, 2, IMAGE_COMP_NONE, &b4);
  EXPECT_EQ(b4.padBytes, 0);
  EXPECT_EQ(b4.rowStride, 4u);
  // The block record does not keep pointers to freed buffers.
  EXPECT_EQ(b4.rawBuffer, nullptr);
  EXPECT_EQ(b4.compBuffer, nullptr);
}

TEST(ImageBlocks, LargeImagesSplitAt350000Bytes) {
  const Bytes px = randomBytes(400 * 1000, 3, 4);
  for (uint16_t comp : {IMAGE_COMP_NONE, IMAGE_COMP_RLE, IMAGE_COMP_DELTAROW}) {
    auto blocks = sendImage(px, 400, 1000, comp);
    ASSERT_EQ(blocks.size(), 2u) << comp;
    EXPECT_EQ(blocks[0].start, 0);
    EXPECT_EQ(blocks[0].height, 875);
    EXPECT_EQ(blocks[1].start, 875);
    EXPECT_EQ(blocks[1].height, 125);
    EXPECT_EQ(rowsOf(blocks, 400), split(px, 400)) << comp;
  }
}

TEST(ImageBlocks, RawFirstBlockKeepsTheImageRaw) {
  // Incompressible first block, then all zeros.
  Bytes px = randomBytes(400 * 875, 4);
  px.resize(400 * 1000, 0);
  for (uint16_t comp : {IMAGE_COMP_RLE, IMAGE_COMP_DELTAROW}) {
    auto blocks = sendImage(px, 400, 1000, comp);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].mode, 0) << comp;
    EXPECT_EQ(blocks[1].mode, 0) << comp;
    EXPECT_EQ(rowsOf(blocks, 400), split(px, 400));
  }
  // A compressible first block: the image stays compressed.
  Bytes px2(400 * 875, 0);
  const Bytes tail = randomBytes(400 * 125, 5);
  px2.insert(px2.end(), tail.begin(), tail.end());
  auto blocks = sendImage(px2, 400, 1000, IMAGE_COMP_RLE);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].mode, 1);
  EXPECT_EQ(blocks[1].mode, 1);
  EXPECT_EQ(rowsOf(blocks, 400), split(px2, 400));
}

TEST(ImageBlocks, CompressedImagesRoundTrip) {
  struct Case {
    uint32_t rowBytes, rows;
    int range;
  } cases[] = {{1, 3, 256},  {3, 7, 2},     {127, 20, 3},  {128, 20, 256},
               {129, 20, 2}, {1001, 40, 4}, {14880, 30, 2}};
  for (const Case& c : cases) {
    const Bytes px = randomBytes(static_cast<size_t>(c.rowBytes) * c.rows, c.rowBytes, c.range);
    for (uint16_t comp : {IMAGE_COMP_RLE, IMAGE_COMP_DELTAROW}) {
      auto blocks = sendImage(px, c.rowBytes, c.rows, comp);
      EXPECT_EQ(rowsOf(blocks, c.rowBytes), split(px, c.rowBytes)) << c.rowBytes << " " << comp;
    }
  }
  // Equal rows: delta-row sends the first row and then empty rows.
  const Bytes same = [] {
    Bytes row = randomBytes(64, 7);
    Bytes all;
    for (int i = 0; i < 10; ++i) all.insert(all.end(), row.begin(), row.end());
    return all;
  }();
  auto blocks = sendImage(same, 64, 10, IMAGE_COMP_DELTAROW);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].mode, 3);
  EXPECT_EQ(rowsOf(blocks, 64), split(same, 64));
}

TEST(ImageBlocks, AFailingSinkFailsTheImage) {
  Sink sink;
  XlWriter w;
  xlwriter_init(&w, &sink);
  sink.fail = true;
  ImageBlockInfo b;
  const Bytes px(64, 1);
  EXPECT_EQ(MakeImageData(&w, 8, 8, &b, px.data()), 0);
  EXPECT_EQ(MakeImageData(nullptr, 8, 8, &b, px.data()), 0);
  EXPECT_EQ(MakeImageData(&w, 8, 8, &b, nullptr), 0);
}

TEST(ImageBlocks, BgrToRgbExchangesBlueAndRed) {
  Bytes px{1, 2, 3, 4, 5, 6, 7, 8, 9};
  BGRtoRGB(px.data(), 3, 1);
  EXPECT_EQ(px, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

}  // namespace
