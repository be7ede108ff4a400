// The control stream's private commands, byte for byte: these vectors pin
// the wire format between the kernel-mode graphics DLL and the
// spooler-side processor, and both sides' tests hold them.
#include <gtest/gtest.h>

#include <vector>

#include "capture_sink.h"
#include "xl_control.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes head(uint8_t code) { return Bytes{0xC0, code, 0xF8, 0xFF, 0xFF}; }
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ControlStream, CommandsWithoutPayloadEndWithTheOperator) {
  struct {
    int (*write)(XlWriter*);
    uint8_t code;
  } cases[] = {
      {xl_ic_enable, 128},
      {xl_ic_disable, 129},
      {xl_ic_close, 131},
      {xl_ic_pageStoring_dispose, 135},
      {xl_ic_showpage, 139},
      {xl_ic_endpage, 140},
      {xl_ic_startjob, 142},
      {xl_ic_openprinter, 143},
      {xl_ic_beginstamp, 146},
      {xl_ic_endstamp, 147},
      {xl_ic_linkimagestart, 148},
      {xl_ic_linkimageend, 149},
      {xl_ic_changeSpool_forFormRegister, 157},
      {xl_ic_stopSpool_forFormRegister, 158},
  };
  for (const auto& c : cases) {
    Capture k;
    EXPECT_EQ(c.write(&k.w), 0);
    EXPECT_EQ(k.take(), head(c.code)) << int(c.code);
  }
  Capture k;
  EXPECT_EQ(xl_ic_enable(&k.w), 0);
  EXPECT_EQ(k.take(), (Bytes{0xC0, 0x80, 0xF8, 0xFF, 0xFF}));
}

TEST(ControlStream, GoldenPayloads) {
  Capture k;
  EXPECT_EQ(xl_ic_closeprinter(&k.w, 1), 0);
  EXPECT_EQ(k.take(), (Bytes{0xC0, 0x90, 0xF8, 0xFF, 0xFF, 0xFB, 0x01, 0x01}));
  EXPECT_EQ(xl_ic_timeout(&k.w, XLIC_TM_VERSION), 0);
  EXPECT_EQ(k.take(), (Bytes{0xC0, 0x91, 0xF8, 0xFF, 0xFF, 0xFB, 0x01, 0x06}));
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  EXPECT_EQ(xl_ic_setcoordinate(&k.w, identity), 0);
  EXPECT_EQ(k.take(), cat(head(137), Bytes{0xFB, 0x18, 0, 0,    0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0,
                                           0,    0,    0, 0x80, 0x3F, 0,    0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(xl_ic_pageStoring_init(&k.w, 0x0102, 0x0304), 0);
  EXPECT_EQ(k.take(), cat(head(132), Bytes{0xFB, 4, 0x02, 0x01, 0x04, 0x03}));
  EXPECT_EQ(xl_ic_pageStoring_start(&k.w, 0x1122, 1, 2, 3, 0x3344, -1), 0);
  EXPECT_EQ(k.take(), cat(head(133), Bytes{0xFB, 20, 1, 0,    0,    0,    2,    0,    0,    0,    3,
                                           0,    0,  0, 0xFF, 0xFF, 0xFF, 0xFF, 0x22, 0x11, 0x44, 0x33}));
  EXPECT_EQ(xl_ic_pageStoring_stop(&k.w, 7), 0);
  EXPECT_EQ(k.take(), cat(head(134), Bytes{0xFB, 2, 7, 0}));
  EXPECT_EQ(xl_ic_startpage(&k.w, 1, 4, 2, 0.0f, 0.5f), 0);
  EXPECT_EQ(k.take(), cat(head(138), Bytes{0xFB, 12, 0, 0, 0, 0, 0, 0, 0, 0x3F, 1, 4, 2, 0}));
  EXPECT_EQ(xl_ic_setcolormode(&k.w, 0x0201, 5), 0);
  EXPECT_EQ(k.take(), cat(head(141), Bytes{0xFB, 8, 5, 0, 0, 0, 0x01, 0x02, 0, 0}));
  EXPECT_EQ(xl_ic_output_aStoredPage_withOtherPageColor(&k.w, 3, 9, 4, 6, 8, identity), 0);
  Bytes b = k.take();
  ASSERT_EQ(b.size(), 5u + 2 + 40);
  EXPECT_EQ(Bytes(b.begin() + 5, b.begin() + 7), (Bytes{0xFB, 40}));
  EXPECT_EQ(Bytes(b.begin() + 7 + 24, b.end()), (Bytes{9, 0, 0, 0, 3, 0, 4, 0, 6, 0, 0, 0, 8, 0, 0, 0}));
}

TEST(ControlStream, RecordsGoWithTheirFixedSizes) {
  Capture k;
  std::vector<uint8_t> devmode(XLIC_DEVMODE_SIZE, 0xAB);
  EXPECT_EQ(xl_ic_setdevmode(&k.w, devmode.data()), 0);
  Bytes b = k.take();
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 10),
            (Bytes{0xC0, 0x96, 0xF8, 0xFF, 0xFF, 0xFA, 0x00, 0x20, 0x00, 0x00}));
  ASSERT_EQ(b.size(), 10u + 8192);
  EXPECT_EQ(b[10 + 5395], 0xAB);
  EXPECT_EQ(b[10 + 5396], 0);  // zeros up to 8192
  EXPECT_EQ(b.back(), 0);

  std::vector<uint8_t> block(4492, 1);
  EXPECT_EQ(xl_ic_setprinterdata(&k.w, block.data()), 0);
  EXPECT_EQ(k.take().size(), 5u + 5 + 4492);
  EXPECT_EQ(xl_ic_setjobinfo(&k.w, block.data()), 0);
  EXPECT_EQ(k.take().size(), 5u + 5 + 1324);
  EXPECT_EQ(xl_ic_setlayoutinfo(&k.w, block.data()), 0);
  EXPECT_EQ(k.take().size(), 5u + 2 + 172);
  EXPECT_EQ(xl_ic_setpagectrl(&k.w, block.data()), 0);
  EXPECT_EQ(k.take().size(), 5u + 2 + 144);
  EXPECT_EQ(xl_ic_setjobinfo(&k.w, nullptr), -1);
  EXPECT_TRUE(k.take().empty());
}

TEST(ControlStream, PayloadLengthsSwitchAt256) {
  Capture k;
  std::vector<uint8_t> block(256, 2);
  EXPECT_EQ(xl_ic_setjclheaders(&k.w, 255, block.data()), 0);
  Bytes b = k.take();
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 7), cat(head(156), Bytes{0xFB, 0xFF}));
  EXPECT_EQ(b.size(), 7u + 255);
  EXPECT_EQ(xl_ic_setjclheaders(&k.w, 256, block.data()), 0);
  b = k.take();
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), cat(head(156), Bytes{0xFA, 0x00, 0x01, 0x00, 0x00}));
  EXPECT_EQ(b.size(), 10u + 256);
}

// Raw bytes go as they stand, one command per 16384 bytes; none, nothing.
TEST(ControlStream, RawBytesAreCutIntoCommandsOf16384Bytes) {
  Capture k;
  EXPECT_EQ(xl_ic_spool_write(&k.w, "\x41\x52", 2), 0);
  EXPECT_EQ(k.take(), cat(head(159), Bytes{0xFB, 2, 0x41, 0x52}));
  EXPECT_EQ(xl_ic_spool_write(&k.w, nullptr, 0), 0);
  EXPECT_TRUE(k.take().empty());
  EXPECT_EQ(xl_ic_spool_write(&k.w, nullptr, 1), -1);
  Bytes raw(16384 * 2 + 3);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = (uint8_t)(i * 7);
  EXPECT_EQ(xl_ic_spool_write(&k.w, raw.data(), (uint32_t)raw.size()), 0);
  const Bytes b = k.take();
  Bytes joined;
  size_t at = 0;
  for (uint32_t size : {16384u, 16384u, 3u}) {
    ASSERT_LE(at + 5, b.size());
    EXPECT_EQ(Bytes(b.begin() + at, b.begin() + at + 5), head(159));
    at += 5;
    if (size < 256) {
      EXPECT_EQ(Bytes(b.begin() + at, b.begin() + at + 2), (Bytes{0xFB, (uint8_t)size}));
      at += 2;
    } else {
      EXPECT_EQ(Bytes(b.begin() + at, b.begin() + at + 5), (Bytes{0xFA, 0x00, 0x40, 0x00, 0x00}));
      at += 5;
    }
    ASSERT_LE(at + size, b.size());
    joined.insert(joined.end(), b.begin() + at, b.begin() + at + size);
    at += size;
  }
  EXPECT_EQ(at, b.size());
  EXPECT_EQ(joined, raw);
}

TEST(ControlStream, NamesAreUtf16WithTheirNulAndCutTo259Characters) {
  Capture k;
  EXPECT_EQ(xl_ic_open(&k.w, u"Ab\u00e9"), 0);
  EXPECT_EQ(k.take(), cat(head(130), Bytes{0xFB, 8, 'A', 0, 'b', 0, 0xE9, 0, 0, 0}));
  EXPECT_EQ(xl_ic_setdocname(&k.w, nullptr), 0);
  EXPECT_EQ(k.take(), cat(head(152), Bytes{0xFB, 2, 0, 0}));
  std::u16string longName(300, u'x');
  EXPECT_EQ(xl_ic_setdocname(&k.w, longName.c_str()), 0);
  Bytes b = k.take();
  // 259 characters and the NUL: 520 bytes, the most the reader takes.
  EXPECT_EQ(Bytes(b.begin() + 5, b.begin() + 10), (Bytes{0xFA, 0x08, 0x02, 0, 0}));
  EXPECT_EQ(b.size(), 10u + 520);
  EXPECT_EQ(b[b.size() - 1], 0);
  EXPECT_EQ(b[b.size() - 3], 0);
  EXPECT_EQ(b[b.size() - 4], 'x');
}

TEST(ControlStream, AFailedFirstWriteWritesNothingMore) {
  Capture k;
  k.sink.failAt = 0;
  EXPECT_EQ(xl_ic_closeprinter(&k.w, 1), -1);
  EXPECT_TRUE(k.take().empty());
  EXPECT_EQ(xl_ic_enable(&k.w), -1);
}

}  // namespace
