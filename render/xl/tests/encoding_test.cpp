// The byte layer: data types, identifiers, embedded data and the fitting of
// 32-bit coordinates, checked as raw bytes and through the PCL XL reader.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "capture_sink.h"
#include "pxl_decoder.h"
#include "xl_ops.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes range(size_t n, uint8_t first = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

pxl::Job decodeOk(const Bytes& b) {
  pxl::Result r = pxl::decodeFragment(b);
  EXPECT_TRUE(r.ok) << r.describe();
  return r.job;
}

TEST(XlEncoding, AttributeIdentifiers) {
  Capture c;
  EXPECT_EQ(xl_attribute(&c.w, 0x4C), 0);
  EXPECT_EQ(c.take(), (Bytes{0xF8, 0x4C}));
  EXPECT_EQ(xl_attribute(&c.w, 0x100), 0);
  EXPECT_EQ(c.take(), (Bytes{0xF9, 0x00, 0x01}));
  EXPECT_EQ(xl_attribute(&c.w, 0x10000), -1);
  EXPECT_TRUE(c.sink.bytes.empty());
}

TEST(XlEncoding, EmbeddedDataLengthForms) {
  Capture c;
  Bytes d255 = range(255), d256 = range(256);
  EXPECT_EQ(xl_embeddeddata(&c.w, 255, d255.data()), 0);
  Bytes b = c.take();
  ASSERT_EQ(b.size(), 257u);
  EXPECT_EQ(b[0], 0xFB);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_TRUE(std::equal(d255.begin(), d255.end(), b.begin() + 2));
  EXPECT_EQ(xl_embeddeddata(&c.w, 256, d256.data()), 0);
  b = c.take();
  ASSERT_EQ(b.size(), 261u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{0xFA, 0x00, 0x01, 0x00, 0x00}));
  EXPECT_TRUE(std::equal(d256.begin(), d256.end(), b.begin() + 5));
  // A block longer than a 4-byte length can carry is refused.
  EXPECT_EQ(xl_embeddeddata_hdr(&c.w, 0x100000000ull), -1);
  EXPECT_TRUE(c.sink.bytes.empty());

  // Through the reader: ReadFontHeader with 256 bytes, a bitmap font header
  // whose vendor segment fills it up.
  Bytes h256 = {0, 0, 0x01, 0x35, 254,  0,    0x04, 0x00, 'B', 'R', 0, 0,
                0, 4, 0x02, 0x58, 0x02, 0x58, 'V',  'I',  0,   0,   0, 226};
  h256.insert(h256.end(), d256.begin(), d256.begin() + 226);
  h256.insert(h256.end(), {0xFF, 0xFF, 0, 0, 0, 0});
  ASSERT_EQ(h256.size(), 256u);
  EXPECT_EQ(xl_BeginFontHeader(&c.w, 1, reinterpret_cast<const uint8_t*>("F")), 0);
  EXPECT_EQ(xl_ReadFontHeader(&c.w, 256, h256.data()), 0);
  EXPECT_EQ(xl_EndFontHeader(&c.w), 0);
  pxl::Job j = decodeOk(c.take());
  ASSERT_EQ(j.ops.size(), 3u);
  EXPECT_EQ(j.ops[1].data, h256);
}

TEST(XlEncoding, ArrayLengthForms) {
  Capture c;
  Bytes a300 = range(300), a3 = {7, 8, 9};
  EXPECT_EQ(xl_data_ubyte_array(&c.w, 300, a300.data()), 0);
  Bytes b = c.take();
  ASSERT_EQ(b.size(), 304u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0xC8, 0xC1, 0x2C, 0x01}));
  EXPECT_TRUE(std::equal(a300.begin(), a300.end(), b.begin() + 4));
  EXPECT_EQ(xl_data_ubyte_array(&c.w, 3, a3.data()), 0);
  EXPECT_EQ(c.take(), (Bytes{0xC8, 0xC0, 0x03, 7, 8, 9}));
  // Stream names always carry a 2-byte length.
  EXPECT_EQ(xl_data_stream_array(&c.w, 3, a3.data()), 0);
  EXPECT_EQ(c.take(), (Bytes{0xC8, 0xC1, 0x03, 0x00, 7, 8, 9}));
  // An array longer than its length field can carry is refused unwritten.
  Bytes big(65536);
  EXPECT_EQ(xl_data_ubyte_array(&c.w, 65536, big.data()), -1);
  EXPECT_EQ(xl_data_uint16_array_hdr(&c.w, 65536), -1);
  EXPECT_TRUE(c.sink.bytes.empty());
  // 16-bit arrays are little-endian.
  const uint16_t u[2] = {0x0102, 0xFFFF};
  EXPECT_EQ(xl_data_uint16_array(&c.w, 2, u), 0);
  EXPECT_EQ(c.take(), (Bytes{0xC9, 0xC0, 0x02, 0x02, 0x01, 0xFF, 0xFF}));
}

TEST(XlEncoding, ScalarsAndPairs) {
  Capture c;
  struct Case {
    int r;
    Bytes want;
  } cases[] = {
      {xl_data_s16or8_xy(&c.w, -1, 5), {0xD3, 0xFF, 0xFF, 0x05, 0x00}},
      {xl_data_s16or8_xy(&c.w, 255, 0), {0xD0, 0xFF, 0x00}},
      {xl_data_s16or8_box(&c.w, 0, 0, 256, 1), {0xE3, 0, 0, 0, 0, 0x00, 0x01, 0x01, 0x00}},
      {xl_data_s16or8_box(&c.w, 1, 2, 3, 4), {0xE0, 1, 2, 3, 4}},
      {xl_data_uint16(&c.w, 0xABCD), {0xC1, 0xCD, 0xAB}},
      {xl_data_sint16(&c.w, -2), {0xC3, 0xFE, 0xFF}},
      {xl_data_uint32(&c.w, 0x01020304), {0xC2, 4, 3, 2, 1}},
      {xl_data_real32(&c.w, 1.0f), {0xC5, 0x00, 0x00, 0x80, 0x3F}},
      {xl_data_real32_xy(&c.w, 0.25f, -2.0f), {0xD5, 0, 0, 0x80, 0x3E, 0, 0, 0, 0xC0}},
      {xl_data_uint16_xy(&c.w, 600, 1), {0xD1, 0x58, 0x02, 0x01, 0x00}},
  };
  // The calls above ran in order; split the captured bytes accordingly.
  Bytes all = c.take();
  size_t at = 0;
  for (const auto& k : cases) {
    EXPECT_EQ(k.r, 0);
    ASSERT_LE(at + k.want.size(), all.size());
    EXPECT_EQ(Bytes(all.begin() + at, all.begin() + at + k.want.size()), k.want);
    at += k.want.size();
  }
  EXPECT_EQ(at, all.size());
}

TEST(XlEncoding, ValuesOutsideTheirTypeAreRefusedNotWrapped) {
  Capture c;
  EXPECT_EQ(xl_data_ubyte(&c.w, 256), -1);
  EXPECT_EQ(xl_data_ubyte(&c.w, -1), -1);
  EXPECT_EQ(xl_data_uint16(&c.w, 65536), -1);
  EXPECT_EQ(xl_data_sint16(&c.w, 32768), -1);
  EXPECT_EQ(xl_data_sint16(&c.w, -32769), -1);
  EXPECT_EQ(xl_data_ubyte_xy(&c.w, 0, 300), -1);
  EXPECT_EQ(xl_data_sint16_xy(&c.w, 40000, 0), -1);
  EXPECT_EQ(xl_data_s16or8_xy(&c.w, 70000, 0), -1);
  EXPECT_EQ(xl_data_s16or8_box(&c.w, 0, 0, 0, -40000), -1);
  EXPECT_EQ(xl_setfillmode(&c.w, 300), -1);
  EXPECT_TRUE(c.sink.bytes.empty());
  EXPECT_FALSE(c.w.failed);
}

TEST(XlEncoding, TypeMasksAndPointTypes) {
  struct {
    int32_t v;
    uint32_t mask;
  } masks[] = {{-32769, 0}, {-32768, 8}, {-129, 8}, {-128, 10},  {-1, 10},   {0, 15},    {127, 15},
               {128, 13},   {255, 13},   {256, 12}, {32767, 12}, {32768, 4}, {65535, 4}, {65536, 0}};
  for (const auto& m : masks) EXPECT_EQ(xl_make_typemask(m.v), m.mask) << m.v;
  struct {
    uint32_t mask;
    int32_t bytes, code;
  } types[] = {{15, 2, 1}, {13, 2, 0}, {10, 2, 1}, {12, 4, 3}, {8, 4, 3}, {4, 4, 2}, {0, 0, 0}};
  for (const auto& t : types) {
    int32_t code = -5;
    EXPECT_EQ(xl_get_type(t.mask, &code), t.bytes) << t.mask;
    EXPECT_EQ(code, t.code) << t.mask;
  }
}

TEST(XlEncoding, ALineFarOutIsWrittenUnderATransform) {
  Capture c;
  ASSERT_EQ(xl_linepath_single(&c.w, 40000, 100), 0);
  Bytes b = c.take();
  const Bytes want = {
      0xD3, 0xFF, 0x7F, 0x64, 0x00, 0xF8, 0x2A, 0x75,  // SetPageOrigin (32767, 100)
      0xD3, 0x41, 0x1C, 0x00, 0x00, 0xF8, 0x2A, 0x75,  // SetPageOrigin (7233, 0)
      0xD0, 0x00, 0x00, 0xF8, 0x45, 0x9B,              // LinePath EndPoint (0, 0)
      0xD3, 0x00, 0x80, 0x9C, 0xFF, 0xF8, 0x2A, 0x75,  // SetPageOrigin (-32768, -100)
      0xD3, 0xC0, 0xE3, 0x00, 0x00, 0xF8, 0x2A, 0x75,  // SetPageOrigin (-7232, 0)
  };
  EXPECT_EQ(b, want);
  pxl::Job j = decodeOk(b);
  ASSERT_EQ(j.ops.size(), 5u);
  EXPECT_EQ(j.ops[1].num(0x2A), 7233);
  EXPECT_EQ(j.ops[2].find(0x45)->value.typeName(), "ubyte_xy");
  EXPECT_EQ(j.ops[4].num(0x2A), -7232);
}

TEST(XlEncoding, AWideSpanIsDividedUnderAPageScale) {
  Capture c;
  XlPoint pts[2] = {{0, 0}, {200000, 10}};
  convctm ctm;
  ASSERT_EQ(xl_check_range(&c.w, 2, pts, &ctm), 0);
  EXPECT_EQ(ctm.dx, 100000);
  EXPECT_EQ(ctm.dy, 5);
  EXPECT_EQ(ctm.sx, 4.0f);
  EXPECT_EQ(pts[0].x, -25000);
  EXPECT_EQ(pts[1].x, 25000);
  EXPECT_EQ(pts[1].y, 1);

  ASSERT_EQ(xl_rectangle(&c.w, 0, 0, 200000, 10), 0);
  pxl::Job j = decodeOk(c.take());
  std::vector<uint8_t> tags = j.tags();
  // Origin steps for 100000 (32767 x 3 + 1699), scale 4, the box, scale back, origin back.
  ASSERT_EQ(tags, (std::vector<uint8_t>{0x75, 0x75, 0x75, 0x75, 0x77, 0xA0, 0x77, 0x75, 0x75, 0x75, 0x75}));
  EXPECT_EQ(j.ops[4].num(0x2B), 4.0);
  EXPECT_EQ(j.ops[4].num(0x2B, 1), 4.0);
  EXPECT_EQ(j.ops[5].find(0x42)->value.v, (std::vector<double>{-25000, -1, 25000, 1}));
  EXPECT_EQ(j.ops[6].num(0x2B), 0.25);
  EXPECT_EQ(j.ops[6].num(0x2B, 1), 0.25);
}

// Spans around the limits of the divisor: every box fits, and what the
// printer draws (the box scaled and moved back by the written steps) lands
// where the device coordinates say, the page origin put back afterwards.
TEST(XlEncoding, BoxesOfAnySpanFitUnderTheirTransform) {
  const int32_t spans[] = {65534, 65535, 65536, 131069, 131070, 131071, 196605, 196606, 200000, 1000000};
  for (int32_t span : spans) {
    for (int32_t left : {0, -5, 70001}) {
      Capture c;
      ASSERT_EQ(xl_rectangle(&c.w, left, 7, left + span, 9), 0) << span << " from " << left;
      pxl::Job j = decodeOk(c.take());
      double origin[2][2] = {};  // the steps before and after the box
      double scale = 1;
      int part = 0;
      const pxl::Operator* box = nullptr;
      for (const pxl::Operator& op : j.ops) {
        if (op.tag == 0x75) {
          origin[part][0] += op.num(0x2A, 0);
          origin[part][1] += op.num(0x2A, 1);
        } else if (op.tag == 0x77 && part == 0) {
          scale = op.num(0x2B);
        } else if (op.tag == 0xA0) {
          box = &op;
          part = 1;
        }
      }
      ASSERT_NE(box, nullptr) << span;
      // The box as the printer places it: origin + value x scale.
      const std::vector<double>& v = box->find(0x42)->value.v;
      EXPECT_NEAR(origin[0][0] + v[0] * scale, left, scale) << span << " from " << left;
      EXPECT_NEAR(origin[0][0] + v[2] * scale, left + span, scale) << span << " from " << left;
      EXPECT_NEAR(origin[0][1] + v[1] * scale, 7, scale) << span << " from " << left;
      EXPECT_EQ(origin[0][0] + origin[1][0], 0) << span << " from " << left;
      EXPECT_EQ(origin[0][1] + origin[1][1], 0) << span << " from " << left;
    }
  }
}

TEST(XlEncoding, ClosePointsBecomeASbyteRelativeRun) {
  Capture c;
  XlPoint pts[4] = {{1010, 1000}, {1000, 1100}, {1127, 1100}, {1000, 972}};
  ASSERT_EQ(xl_linepath_multi_nt(&c.w, 4, pts, 1000, 1000), 0);
  Bytes b = c.take();
  const Bytes want = {0xC1, 0x04, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x9D,
                      0xFB, 0x08, 10,   0,    0xF6, 100,  127,  0,    0x81, 0x80};
  EXPECT_EQ(b, want);
  pxl::Job j = decodeOk(b);
  ASSERT_EQ(j.ops.size(), 1u);
  EXPECT_EQ(j.ops[0].name, "LineRelPath");
  EXPECT_EQ(j.ops[0].num(0x4D), 4);
}

TEST(XlEncoding, PathRunsChooseTheNarrowestForm) {
  Capture c;
  // Far from the current point but close to the origin: absolute ubyte.
  XlPoint near0[2] = {{10, 10}, {200, 20}};
  ASSERT_EQ(xl_linepath_multi_nt(&c.w, 2, near0, 30000, 30000), 0);
  pxl::Job j = decodeOk(c.take());
  ASSERT_EQ(j.ops.size(), 1u);
  EXPECT_EQ(j.ops[0].name, "LinePath");
  EXPECT_EQ(j.ops[0].num(0x50), 0);
  EXPECT_EQ(j.ops[0].data, (Bytes{10, 10, 200, 20}));

  // Far points: the run stops where no form fits, the transform moves on.
  XlPoint far[3] = {{100, 100}, {70000, 100}, {70010, 100}};
  ASSERT_EQ(xl_linepath_multi_nt(&c.w, 3, far, 100, 100), 0);
  j = decodeOk(c.take());
  int points = 0;
  for (const auto& op : j.ops)
    if (op.tag == 0x9B || op.tag == 0x9D) points += static_cast<int>(op.num(0x4D));
  EXPECT_EQ(points, 3);
  // Every origin step is undone: the sum of all SetPageOrigin moves is 0.
  double sx = 0, sy = 0;
  for (const auto* op : j.all(0x75)) {
    sx += op->num(0x2A);
    sy += op->num(0x2A, 1);
  }
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 0);
}

TEST(XlEncoding, CurvesAreWrittenInWholeSegments) {
  Capture c;
  XlPoint pts[6] = {{10, 10}, {20, 20}, {30, 10}, {40, 0}, {50, 10}, {60, 10}};
  ASSERT_EQ(xl_bezierpath_multi_nt(&c.w, 6, pts, 0, 10), 0);
  pxl::Job j = decodeOk(c.take());
  ASSERT_EQ(j.ops.size(), 1u);
  EXPECT_EQ(j.ops[0].name, "BezierRelPath");
  EXPECT_EQ(j.ops[0].num(0x4D), 6);
  // Control points relative to the segment's start: (0,10) then (30,10).
  const Bytes rel = {10, 0, 20, 10, 30, 0, 10, 0xF6, 20, 0, 30, 0};
  EXPECT_EQ(j.ops[0].data, rel);

  // Segments spanning more than 16 bits are re-fitted per segment.
  XlPoint wide[3] = {{0, 0}, {100000, 0}, {200000, 0}};
  ASSERT_EQ(xl_bezierpath_multi_nt(&c.w, 3, wide, 0, 0), 0);
  j = decodeOk(c.take());
  ASSERT_EQ(j.all(0x93).size() + j.all(0x95).size(), 1u);
  EXPECT_EQ(j.all(0x77).size(), 2u);
}

TEST(XlEncoding, AFailedSinkWriteStopsTheOperator) {
  for (int failAt = 0; failAt < 4; ++failAt) {
    Capture c;
    c.sink.failAt = failAt;
    EXPECT_EQ(xl_beginsession(&c.w, 600, 600, 0, 0), -1) << failAt;
    EXPECT_TRUE(c.w.failed);
    // Nothing more reaches the sink, so no operator follows a cut list.
    size_t before = c.sink.bytes.size();
    EXPECT_EQ(xl_endsession(&c.w), -1);
    EXPECT_EQ(c.sink.bytes.size(), before);
    for (uint8_t b : c.sink.bytes) EXPECT_NE(b, 0x41);
  }
}

}  // namespace
