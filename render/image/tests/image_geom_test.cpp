// Quarter turns and resolution reduction.
#include "image_geom.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The source rows are abc and def. Output row i is source column i read from the bottom row up, so
// the turned image is 2 wide and 3 high: da, eb, fc.
TEST(ImageRotation, ThreeByTwoTurnsClockwise) {
  ImgrotHandle* h = imgrot_CreateHandle();
  ASSERT_NE(h, nullptr);
  // A new handle has no buffer yet; the first rotation makes it grow.
  EXPECT_EQ(h->capacity, 0u);
  const Bytes src = {'a', 'b', 'c', 'd', 'e', 'f'};
  uint8_t* out = nullptr;
  ASSERT_EQ(imgrot_ImageRotation(h, 3, 2, 3, 8, src.data(), 1, &out), 0);
  // The result lies in the handle's buffer and is not freed by the caller, so it has to be
  // compared before the handle is deleted.
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{'d', 'a', 'e', 'b', 'f', 'c'}));
  EXPECT_EQ(imgrot_DeleteHandle(h), 0);
}

TEST(ImageRotation, OutputRowsArePaddedToTheMultipleWithZeros) {
  ImgrotHandle* h = imgrot_CreateHandle();
  // 2 x 3 pixels of 24 bits, source rows padded to 8 bytes.
  Bytes src(3 * 8, 0xEE);
  // The value names its place: row times 16, column times 4, plus the channel, at most 38. Padding
  // of 0xEE or stale 0x55 can therefore not pass for a pixel.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 2; ++i)
      for (int c = 0; c < 3; ++c) src[j * 8 + i * 3 + c] = static_cast<uint8_t>(j * 16 + i * 4 + c);
  // A larger image first, so the buffer holds old bytes.
  Bytes big(100 * 100 * 3, 0x55);
  uint8_t* out = nullptr;
  ASSERT_EQ(imgrot_ImageRotation(h, 100, 100, 300, 24, big.data(), 1, &out), 0);
  const uint32_t capacity = h->capacity;
  ASSERT_EQ(imgrot_ImageRotation(h, 2, 3, 8, 24, src.data(), 4, &out), 0);
  EXPECT_EQ(h->capacity, capacity) << "the buffer is reused";
  // Rows of 4 x ceil(9 / 4) = 12 bytes; output row i holds source column i,
  // last source row first.
  for (int i = 0; i < 2; ++i) {
    // Pixel k of an output row comes from source row 2 - k. For i = 1, k = 0, c = 0 the expected
    // byte is 2 * 16 + 4 = 36.
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(out[i * 12 + k * 3 + c], (2 - k) * 16 + i * 4 + c);
    // These bytes held 0x55 from the larger image, so they are 0 only if the rotation writes the
    // padding itself.
    for (int pad = 9; pad < 12; ++pad) EXPECT_EQ(out[i * 12 + pad], 0);
  }
  EXPECT_EQ(imgrot_DeleteHandle(h), 0);
}

TEST(ImageRotation, EveryDepthTurnsFourTimesBackToTheSource) {
  ImgrotHandle* h = imgrot_CreateHandle();
  std::mt19937 g(3);
  for (uint32_t bits : {8u, 16u, 24u, 32u}) {
    SCOPED_TRACE(bits);
    // Unequal odd sides make a mix-up of width and height show, which a square image would hide.
    const uint32_t n = bits / 8, w = 37, hgt = 21;
    Bytes img(w * hgt * n);
    for (auto& b : img) b = static_cast<uint8_t>(g());
    Bytes cur = img;
    uint32_t cw = w, ch = hgt;
    for (int turn = 0; turn < 4; ++turn) {
      uint8_t* out = nullptr;
      ASSERT_EQ(imgrot_ImageRotation(h, cw, ch, cw * n, bits, cur.data(), 1, &out), 0);
      // The pixels are copied out because the next turn writes into the same handle buffer that
      // out points to.
      cur.assign(out, out + static_cast<size_t>(cw) * ch * n);
      // A quarter turn exchanges the sides, and with multiple 1 the rows have no padding, so cw *
      // n is again the exact stride of the next source.
      std::swap(cw, ch);
    }
    EXPECT_EQ(cur, img);
  }
  imgrot_DeleteHandle(h);
}

TEST(ImageRotation, RefusalsAndHandleRelease) {
  ImgrotHandle* h = imgrot_CreateHandle();
  const Bytes src(64, 1);
  uint8_t* out = nullptr;
  EXPECT_EQ(imgrot_ImageRotation(nullptr, 2, 2, 2, 8, src.data(), 1, &out), 1);
  for (uint32_t bits : {1u, 4u, 0u, 48u})
    EXPECT_EQ(imgrot_ImageRotation(h, 2, 2, 2, bits, src.data(), 1, &out), 1);
  EXPECT_EQ(imgrot_ImageRotation(h, 8, 2, 7, 8, src.data(), 1, &out), 1) << "rows shorter than the width";
  // A row of 0xFFFFFFFF pixels of 4 bytes does not fit in 32 bits, and the given stride is shorter
  // than such a row.
  EXPECT_EQ(imgrot_ImageRotation(h, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 32, src.data(), 4, &out), 1);
  EXPECT_EQ(imgrot_DeleteHandle(nullptr), 0);
  h->capacity = 10;  // claims a buffer it does not have
  EXPECT_EQ(imgrot_DeleteHandle(h), 1);
}

// Frees the handle on scope exit, also when a failed ASSERT leaves the test early.
struct Reducer {
  ResoConvParam* s = ResoConv_GetHandle();
  ~Reducer() { ResoConv_FreeHandle(s); }
};

TEST(ResoConv, NewSizeAtTheTargetResolution) {
  Reducer r;
  uint32_t w = 0, h = 0;
  EXPECT_EQ(ResoConv_GetNewSize(r.s, 1000, 1000, 600, 600, &w, &h), 0) << "not initialised";
  EXPECT_EQ(ResoConv_Init(r.s, 0, 600, 600, 300), 0);
  EXPECT_EQ(ResoConv_Init(r.s, 1, 600, 0, 300), 0);
  ASSERT_EQ(ResoConv_Init(r.s, 1, 600, 600, 300), 1);
  // The destination is 600 x 600 device dots, so the target allows 600 * 300 / 600 = 300 pixels a
  // side; the height is then held at the 100 source rows.
  ASSERT_EQ(ResoConv_GetNewSize(r.s, 1000, 100, 600, 600, &w, &h), 1);
  EXPECT_EQ(w, 300u);  // 1 inch at 600 dpi, 300 dpi target
  EXPECT_EQ(h, 100u);  // never more than the source
  // 200 dots allow 100 pixels, but 3000 / 100 = 30 exceeds the largest ratio of 14. With 3000 / 14
  // + 1 = 215 the ratio becomes 13, which ResoConv_CreateConvParam accepts.
  ASSERT_EQ(ResoConv_GetNewSize(r.s, 3000, 3000, 200, 1, &w, &h), 1);
  EXPECT_EQ(w, 215u);  // 3000 / 100 would be 30: 3000 / 14 + 1
  EXPECT_EQ(h, 215u);  // 0 at the target resolution becomes 1, then the same rule
  EXPECT_EQ(ResoConv_GetNewSize(r.s, 0, 10, 10, 10, &w, &h), 0);
  EXPECT_EQ(ResoConv_GetNewSize(r.s, 10, 10, 10, 10, nullptr, &h), 0);
}

TEST(ResoConv, CreateRefusesEnlargementRatiosAbove14AndZeroSizes) {
  Reducer r;
  EXPECT_EQ(ResoConv_CreateConvParam(r.s, 100, 100, 50, 50), 0) << "not initialised";
  ASSERT_EQ(ResoConv_Init(r.s, 1, 600, 600, 300), 1);
  EXPECT_EQ(ResoConv_CreateConvParam(r.s, 3000, 10, 100, 10), 0);  // ratio 30
  EXPECT_EQ(ResoConv_CreateConvParam(r.s, 3000, 10, 215, 10), 1);  // ratio 13
  EXPECT_EQ(ResoConv_CreateConvParam(r.s, 10, 10, 11, 10), 0);
  EXPECT_EQ(ResoConv_CreateConvParam(r.s, 10, 0, 10, 0), 0);
  EXPECT_EQ(ResoConv_CreateConvParam(r.s, 149, 10, 10, 10), 1);  // ratio 14 by integer division
  EXPECT_EQ(ResoConv_CreateConvParam(r.s, 150, 10, 10, 10), 0);  // 15
}

// Feeds rows and collects the finished reduced rows.
std::vector<Bytes> reduce(ResoConvParam* s, const std::vector<Bytes>& rows, uint32_t bits) {
  std::vector<Bytes> out;
  for (const Bytes& row : rows) {
    // The result is the byte count of a finished reduced row, 0 while more source rows are needed,
    // or -1 on refusal. EXPECT is used since ASSERT needs a function returning void.
    const INT n = ResoConv_ConvertData(s, row.data(), static_cast<uint32_t>(row.size()),
                                       static_cast<uint32_t>(row.size() / (bits / 8)), bits);
    EXPECT_GE(n, 0);
    if (n > 0) {
      Bytes line(static_cast<size_t>(n));
      EXPECT_EQ(ResoConv_GetLineData(s, line.data(), static_cast<uint32_t>(line.size())), 1);
      out.push_back(line);
    }
  }
  return out;
}

TEST(ResoConv, ThreePixelsOntoTwoAreWeightedByTheirCover) {
  Reducer r;
  ASSERT_EQ(ResoConv_Init(r.s, 1, 600, 600, 300), 1);
  ASSERT_EQ(ResoConv_CreateConvParam(r.s, 3, 1, 2, 1), 1);
  // Each output pixel covers 1.5 source pixels: (10 + 20 / 2) / 1.5 = 13.3 and (20 / 2 + 30) / 1.5
  // = 26.7, rounded to 13 and 27.
  EXPECT_EQ(reduce(r.s, {Bytes{10, 20, 30}}, 8), (std::vector<Bytes>{Bytes{13, 27}}));
  // The same down a column of three rows onto two, in 24 bits.
  ASSERT_EQ(ResoConv_CreateConvParam(r.s, 1, 3, 1, 2), 1);
  EXPECT_EQ(reduce(r.s, {Bytes{10, 0, 255}, Bytes{20, 0, 255}, Bytes{30, 0, 255}}, 24),
            (std::vector<Bytes>{Bytes{13, 0, 255}, Bytes{27, 0, 255}}));
}

TEST(ResoConv, AreaAverageOfAnImageMatchesADirectComputation) {
  // 45 x 31 pixels of 24 bits onto 7 x 5: every reduced pixel is the weighted
  // mean of the source pixels it covers, computed here in floating point.
  const uint32_t sw = 45, sh = 31, dw = 7, dh = 5;
  std::mt19937 g(11);
  std::vector<Bytes> rows(sh, Bytes(sw * 3));
  for (auto& row : rows)
    for (auto& b : row) b = static_cast<uint8_t>(g());
  Reducer r;
  ASSERT_EQ(ResoConv_Init(r.s, 1, 600, 600, 100), 1);
  ASSERT_EQ(ResoConv_CreateConvParam(r.s, sw, sh, dw, dh), 1);
  const std::vector<Bytes> out = reduce(r.s, rows, 24);
  ASSERT_EQ(out.size(), dh);
  // Length of the overlap between the span lo to hi and source pixel k, which reaches from k to k
  // + 1; 0 when they do not meet.
  auto cover = [](double lo, double hi, uint32_t k) {
    return std::max(0.0, std::min(hi, k + 1.0) - std::max(lo, static_cast<double>(k)));
  };
  for (uint32_t y = 0; y < dh; ++y)
    for (uint32_t x = 0; x < dw; ++x)
      for (int c = 0; c < 3; ++c) {
        // For x = 1 the span is 6.43 to 12.86: pixel 6 weighs 0.57, pixels 7 to 11 weigh 1 and
        // pixel 12 weighs 0.86.
        const double x0 = x * double(sw) / dw, x1 = (x + 1) * double(sw) / dw;
        const double y0 = y * double(sh) / dh, y1 = (y + 1) * double(sh) / dh;
        double sum = 0, total = 0;
        for (uint32_t j = 0; j < sh; ++j)
          for (uint32_t i = 0; i < sw; ++i) {
            const double wgt = cover(x0, x1, i) * cover(y0, y1, j);
            sum += wgt * rows[j][i * 3 + c];
            total += wgt;
          }
        // The tolerance leaves room for the reducer's own rounding against the floating-point
        // mean.
        EXPECT_NEAR(out[y][x * 3 + c], sum / total, 2.0) << x << "," << y;
      }
  // Rows after the last reduced row finish nothing.
  EXPECT_EQ(ResoConv_ConvertData(r.s, rows[0].data(), sw * 3, sw, 24), 0);
}

TEST(ResoConv, FeedingRefusals) {
  Reducer r;
  const Bytes row(30, 1);
  EXPECT_EQ(ResoConv_ConvertData(r.s, row.data(), 30, 10, 24), -1) << "not prepared";
  ASSERT_EQ(ResoConv_Init(r.s, 1, 600, 600, 300), 1);
  ASSERT_EQ(ResoConv_CreateConvParam(r.s, 10, 10, 5, 5), 1);
  EXPECT_EQ(ResoConv_ConvertData(r.s, nullptr, 30, 10, 24), -1);
  EXPECT_EQ(ResoConv_ConvertData(r.s, row.data(), 30, 10, 16), -1);
  EXPECT_EQ(ResoConv_ConvertData(nullptr, row.data(), 30, 10, 24), -1);
  // A short row is completed with zeros, never read past its end.
  EXPECT_EQ(ResoConv_ConvertData(r.s, row.data(), 3, 1, 24), 0);
  // Two source rows make one reduced row here, and the short row before counted as the first of
  // them. The finished row has 5 pixels of 3 bytes, hence 15.
  EXPECT_EQ(ResoConv_ConvertData(r.s, row.data(), 30, 10, 24), 15);
  Bytes line(15, 0xEE);
  ASSERT_EQ(ResoConv_GetLineData(r.s, line.data(), 4), 1);
  EXPECT_EQ(line[4], 0xEE) << "at most size bytes";
  EXPECT_EQ(ResoConv_GetLineData(r.s, nullptr, 4), 0);
  ResoConv_FreeHandle(nullptr);
}

}  // namespace
