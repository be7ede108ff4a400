// Operators, the graphics-state cache and the printer object, checked
// through the PCL XL reader.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "capture_sink.h"
#include "pxl_decoder.h"
#include "xl_ops.h"
#include "xl_printer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Tags = std::vector<uint8_t>;

pxl::Job decodeOk(const Bytes& b, pxl::Start start = pxl::Start::Page) {
  pxl::Result r = pxl::decodeFragment(b, start);
  EXPECT_TRUE(r.ok) << r.describe();
  return r.job;
}

TEST(XlOps, RepeatedStateIsWrittenOnce) {
  Capture c;
  EXPECT_EQ(xl_setfillmode(&c.w, 1), 0);
  EXPECT_EQ(xl_setfillmode(&c.w, 1), 0);
  Bytes b = c.take();
  EXPECT_EQ(b, (Bytes{0xC0, 0x01, 0xF8, 0x46, 0x6E}));
  // Each one-byte setter, the pen width, ROP and dash alike.
  struct {
    const char* what;
    int (*set)(XlWriter*);
    uint8_t tag;
  } setters[] = {
      {"line cap", [](XlWriter* w) { return xl_setlinecap(w, 1); }, 0x71},
      {"line join", [](XlWriter* w) { return xl_setlinejoin(w, 2); }, 0x72},
      {"clip mode", [](XlWriter* w) { return xl_setclipmode(w, 1); }, 0x7F},
      {"paint tx", [](XlWriter* w) { return xl_setpainttxmode(w, 1); }, 0x78},
      {"source tx", [](XlWriter* w) { return xl_setsourcetxmode(w, 0); }, 0x7C},
      {"rop (low byte)", [](XlWriter* w) { return xl_setrop(w, 0x1CC); }, 0x7B},
      {"pen width", [](XlWriter* w) { return xl_setpenwidth(w, 300); }, 0x7A},
      {"miter", [](XlWriter* w) { return xl_setmiterlimit(w, 10); }, 0x73},
      {"miter real", [](XlWriter* w) { return xl_setmiterlimit_r32(w, 2.5f); }, 0x73},
      {"solid", [](XlWriter* w) { return xl_setlinedash_solid(w); }, 0x70},
      {"null brush", [](XlWriter* w) { return xl_setbrushsource_null(w); }, 0x63},
      {"grey pen", [](XlWriter* w) { return xl_setpensource_gray(w, 128); }, 0x79},
      {"rgb brush", [](XlWriter* w) { return xl_setbrushsource_rgb(w, 1, 2, 3); }, 0x63},
      {"clip to page", [](XlWriter* w) { return xl_setcliptopage(w); }, 0x69},
      {"clip rect", [](XlWriter* w) { return xl_setcliprectangle(w, 1, 0, 0, 100, 200); }, 0x68},
      {"colour space", [](XlWriter* w) { return xl_setcolorspace_simple(w, 2); }, 0x6A},
  };
  for (const auto& s : setters) {
    Capture k;
    EXPECT_EQ(s.set(&k.w), 0) << s.what;
    EXPECT_EQ(s.set(&k.w), 0) << s.what;
    pxl::Job j = decodeOk(k.take());
    EXPECT_EQ(j.tags(), Tags{s.tag}) << s.what;
    // The kernel build's policy writes every call.
    Capture always(XlCachePolicy::WriteAlways);
    EXPECT_EQ(s.set(&always.w), 0) << s.what;
    EXPECT_EQ(s.set(&always.w), 0) << s.what;
    EXPECT_EQ(decodeOk(always.take()).tags(), (Tags{s.tag, s.tag})) << s.what;
  }
}

TEST(XlOps, ANewColourSpaceForgetsTheBrush) {
  Capture c;
  EXPECT_EQ(xl_setcolorspace_simple(&c.w, 2), 0);
  EXPECT_EQ(xl_setbrushsource_rgb(&c.w, 10, 20, 30), 0);
  EXPECT_EQ(xl_setcolorspace_simple(&c.w, 1), 0);
  EXPECT_EQ(xl_setbrushsource_rgb(&c.w, 10, 20, 30), 0);
  pxl::Job j = decodeOk(c.take());
  EXPECT_EQ(j.tags(), (Tags{0x6A, 0x63, 0x6A, 0x63}));
  EXPECT_EQ(j.ops[1].find(0x0B)->value.v, (std::vector<double>{10, 20, 30}));
}

TEST(XlOps, PalettesArePaddedToAFullTable) {
  Capture c;
  const uint8_t pal[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(xl_setcolorspace_palette(&c.w, 2, 0, 6, pal), 0);
  EXPECT_EQ(xl_setcolorspace_palette(&c.w, 2, 0, 6, pal), 0);
  EXPECT_EQ(xl_setcolorspace_palette(&c.w, 1, 2, 5, pal), 0);
  std::vector<uint8_t> big(769, 1);
  EXPECT_EQ(xl_setcolorspace_palette(&c.w, 2, 2, 769, big.data()), -1);
  EXPECT_EQ(xl_setcolorspace_palette(&c.w, 1, 2, 257, big.data()), -1);
  pxl::Job j = decodeOk(c.take());
  ASSERT_EQ(j.tags(), (Tags{0x6A, 0x6A}));
  EXPECT_EQ(j.ops[0].find(0x06)->value.bytes(), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(j.ops[1].find(0x06)->value.bytes(), (Bytes{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Attribute order: ColorSpace, PaletteDepth, PaletteData.
  EXPECT_EQ(j.ops[1].attributes[0].id, 0x03);
  EXPECT_EQ(j.ops[1].attributes[1].id, 0x02);
  EXPECT_EQ(j.ops[1].attributes[2].id, 0x06);
}

TEST(XlOps, LongDashesAreNotCached) {
  Capture c;
  std::vector<uint16_t> dash(30, 5);
  EXPECT_EQ(xl_setpenwidth(&c.w, 7), 0);
  EXPECT_EQ(xl_setlinedash_dash(&c.w, 30, dash.data(), 3), 0);
  EXPECT_EQ(xl_setlinedash_dash(&c.w, 30, dash.data(), 3), 0);
  EXPECT_EQ(xl_setpenwidth(&c.w, 7), 0);
  const uint16_t shortDash[2] = {4, 2};
  EXPECT_EQ(xl_setlinedash_dash(&c.w, 2, shortDash, 0), 0);
  EXPECT_EQ(xl_setlinedash_dash(&c.w, 2, shortDash, 0), 0);
  pxl::Job j = decodeOk(c.take());
  EXPECT_EQ(j.tags(), (Tags{0x7A, 0x70, 0x70, 0x70}));
  EXPECT_EQ(j.ops[1].num(0x43), 3);
  EXPECT_FALSE(j.ops[3].has(0x43));
  EXPECT_EQ(c.w.cgs.dashCount, 2);
}

TEST(XlOps, PageTransformsForgetARectangleClip) {
  Capture c;
  EXPECT_EQ(xl_setcliprectangle(&c.w, 0, 10, 10, 20, 20), 0);
  EXPECT_EQ(xl_setpagescale(&c.w, 1.0f, 1.0f), 0);
  EXPECT_EQ(xl_setcliprectangle(&c.w, 0, 10, 10, 20, 20), 0);
  EXPECT_EQ(xl_setcliptopage(&c.w), 0);
  EXPECT_EQ(xl_setpageorigin(&c.w, 1, 1), 0);
  EXPECT_EQ(xl_setcliptopage(&c.w), 0);  // page clip survives a transform
  EXPECT_EQ(xl_setclipreplace(&c.w, 0), 0);
  EXPECT_EQ(xl_setclipreplace(&c.w, 0), 0);  // always written
  pxl::Job j = decodeOk(c.take());
  EXPECT_EQ(j.tags(), (Tags{0x68, 0x77, 0x68, 0x69, 0x75, 0x62, 0x62}));
}

TEST(XlOps, PageRotationIsFoldedByWholeTurns) {
  struct {
    int32_t in, out;
  } cases[] = {{-450, -90}, {450, 90}, {720, 360}, {-720, -360}, {360, 360}, {-360, -360}, {90, 90}, {0, 0}};
  for (const auto& k : cases) {
    Capture c;
    ASSERT_EQ(xl_setpagerotation(&c.w, k.in), 0);
    pxl::Job j = decodeOk(c.take());
    ASSERT_EQ(j.ops.size(), 1u);
    EXPECT_EQ(j.ops[0].num(0x29), k.out) << k.in;
    EXPECT_EQ(j.ops[0].find(0x29)->value.typeName(), "sint16");
  }
}

TEST(XlOps, SetCoordinateWritesTheMatrixAsOriginScaleAndRotation) {
  Capture c;
  ynlxform m{0, -2, 2, 0, 100, 200};
  ASSERT_EQ(xl_setcoordinate(&c.w, &m), 0);
  pxl::Job j = decodeOk(c.take());
  ASSERT_EQ(j.tags(), (Tags{0x74, 0x75, 0x77, 0x76}));
  EXPECT_EQ(j.ops[1].find(0x2A)->value.v, (std::vector<double>{100, 200}));
  EXPECT_EQ(j.ops[2].find(0x2B)->value.v, (std::vector<double>{2, 2}));
  EXPECT_EQ(j.ops[3].num(0x29), 90);

  ynlxform mirror{-1, 0, 0, 1, 0, 0};
  ASSERT_EQ(xl_setcoordinate(&c.w, &mirror), 0);
  j = decodeOk(c.take());
  // The origin takes at least one step, (0, 0) here.
  ASSERT_EQ(j.tags(), (Tags{0x47, 0x74, 0x75, 0x77, 0x76}));
  EXPECT_EQ(j.ops[0].find(0x81)->value.text(), "MIRROR!!!");
  EXPECT_EQ(j.ops[2].find(0x2A)->value.v, (std::vector<double>{0, 0}));
  EXPECT_EQ(j.ops[4].num(0x29), 0);

  struct {
    ynlxform m;
    int angle;
    const char* comment;
  } more[] = {
      {{-1, 0, 0, -1, 0, 0}, 180, nullptr},
      {{0, 3, -3, 0, 0, 0}, 270, nullptr},
      {{0, 1, 1, 0, 0, 0}, 90, "MIRROR!!!"},
      {{3, 4, -4, 3, 0, 0}, 0, "CTM!!!"},
  };
  for (const auto& k : more) {
    ASSERT_EQ(xl_setcoordinate(&c.w, &k.m), 0);
    j = decodeOk(c.take());
    EXPECT_EQ(j.all(0x76).front()->num(0x29), k.angle);
    EXPECT_EQ(j.all(0x47).empty() ? std::string() : j.all(0x47).front()->find(0x81)->value.text(),
              k.comment ? k.comment : "");
  }
  // The skewed matrix's scales come from the rows' lengths.
  EXPECT_FLOAT_EQ(fHypot(3, 4), 5.0f);
  EXPECT_FLOAT_EQ(fHypot(-4, 0), 4.0f);
  // A 32-bit origin goes in sint16 steps.
  ynlxform far{1, 0, 0, 1, 70000.9f, -5.0f};
  ASSERT_EQ(xl_setcoordinate(&c.w, &far), 0);
  j = decodeOk(c.take());
  ASSERT_EQ(j.all(0x75).size(), 3u);
  EXPECT_EQ(j.all(0x75)[0]->find(0x2A)->value.v, (std::vector<double>{32767, -5}));
  EXPECT_EQ(j.all(0x75)[2]->find(0x2A)->value.v, (std::vector<double>{4466, 0}));
}

TEST(XlOps, TextMakesTheFontStateValid) {
  Capture c;
  const uint16_t chars[2] = {'A', 'B'};
  const int16_t dx[2] = {10, -3};
  EXPECT_EQ(xl_SetFont(&c.w, 6, "Courier", 12.0f, 277), 0);
  EXPECT_EQ(xl_SetFont(&c.w, 6, "Courier", 12.0f, 277), 0);  // font state still invalid
  EXPECT_EQ(xl_SetCharScale(&c.w, 1.0f, 1.0f), 0);           // invalid: written
  EXPECT_EQ(xl_Text(&c.w, 2, chars, dx, nullptr), 0);
  EXPECT_EQ(c.w.cgs.fontInvalid, 0);
  EXPECT_EQ(xl_SetFont(&c.w, 6, "Courier", 12.0f, 277), 0);  // now nothing
  EXPECT_EQ(xl_SetFont(&c.w, 6, "Courier", 14.0f, 277), 0);  // size changed
  EXPECT_EQ(xl_SetCharScale(&c.w, 1.0f, 1.0f), 0);           // same: nothing
  EXPECT_EQ(xl_SetCharShear(&c.w, 0.5f, 0.0f), 0);           // then the angle again
  pxl::Job j = decodeOk(c.take());
  EXPECT_EQ(j.tags(), (Tags{0x6F, 0x6F, 0x65, 0xA8, 0x6F, 0x66, 0x64}));
  EXPECT_EQ(j.ops[0].find(0xA8)->value.text(), "Courie");
  EXPECT_EQ(j.ops[0].num(0xA6), 12.0);
  EXPECT_EQ(j.ops[0].num(0xAA), 277);
  EXPECT_EQ(j.ops[3].find(0xAB)->value.v, (std::vector<double>{'A', 'B'}));
  EXPECT_EQ(j.ops[3].find(0xAF)->value.v, (std::vector<double>{10, -3}));
  EXPECT_FALSE(j.ops[3].has(0xB0));
  xl_initfontcgs(&c.w);
  EXPECT_EQ(c.w.cgs.fontInvalid, 1);
  EXPECT_STREQ(c.w.cgs.fontName, "No Font");
}

TEST(XlOps, PatternsAreDefinedOnceWhileSelected) {
  Capture c;
  const uint8_t data[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  // 8 x 8 one-bit grey, rows of one byte without padding.
  XlPattern p{1, 0, 0, nullptr, 0, 0, 8, 8, 8, 8, 5, 0, 0, 1, 8, data, 0, 0};
  EXPECT_EQ(xl_setpatternbrush(&c.w, p), 0);
  EXPECT_EQ(xl_setpatternbrush(&c.w, p), 0);
  p.originX = 3;
  p.originY = 4;
  EXPECT_EQ(xl_setpatternpen(&c.w, p), 0);
  pxl::Job j = decodeOk(c.take());
  EXPECT_EQ(j.tags(), (Tags{0x6A, 0xB3, 0xB4, 0xB5, 0x63, 0xB3, 0xB4, 0xB5, 0x79}));
  EXPECT_EQ(j.ops[2].data, Bytes(data, data + 8));
  EXPECT_EQ(j.ops[2].num(0x63), 8);
  EXPECT_EQ(j.ops[2].num(0x6E), 1);
  EXPECT_FALSE(j.ops[4].has(0x0C));
  EXPECT_FALSE(j.ops[4].has(0x0D));
  EXPECT_EQ(j.ops[8].find(0x0C)->value.v, (std::vector<double>{3, 4}));
}

TEST(XlOps, APatternAtAnotherOriginOrSizeIsSelectedAgain) {
  Capture c;
  const uint8_t data[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  XlPattern p{1, 0, 0, nullptr, 0, 0, 8, 8, 8, 8, 0, 0, 0, 1, 8, data, 0, 0};
  EXPECT_EQ(xl_setpatternbrush(&c.w, p), 0);
  p.originX = 2;
  EXPECT_EQ(xl_setpatternbrush(&c.w, p), 0);  // selected again
  EXPECT_EQ(xl_setpatternbrush(&c.w, p), 0);  // nothing
  p.destWidth = p.destHeight = 16;
  EXPECT_EQ(xl_setpatternbrush(&c.w, p), 0);  // defined again
  p.sourceWidth = 16;
  p.sourceHeight = 4;
  EXPECT_EQ(xl_setpatternbrush(&c.w, p), 0);  // the same bytes in another shape
  pxl::Job j = decodeOk(c.take());
  EXPECT_EQ(j.tags(),
            (Tags{0x6A, 0xB3, 0xB4, 0xB5, 0x63, 0x63, 0xB3, 0xB4, 0xB5, 0x63, 0xB3, 0xB4, 0xB5, 0x63}));
  EXPECT_EQ(j.ops[5].find(0x0C)->value.v, (std::vector<double>{2, 0}));
  EXPECT_EQ(j.ops[6].find(0x67)->value.v, (std::vector<double>{16, 16}));
  EXPECT_EQ(j.ops[10].num(0x6C), 16);
}

TEST(XlOps, JobAndPageOperators) {
  Capture c;
  ASSERT_EQ(xl_beginsession(&c.w, 600, 600, 0, 0), 0);
  ASSERT_EQ(xl_opendatasource(&c.w, 0, 0), 0);
  ASSERT_EQ(xl_colorcomment(&c.w, 1), 0);
  ASSERT_EQ(xl_setcuredrawmode(&c.w, 1, 1), 0);
  ASSERT_EQ(xl_beginpage(&c.w, 0, 0x8000, 0xFFFF, 210.0f, 297.0f, 2, "Plain", 0xFFFF, 0xFFFF, 0, 1), 0);
  ASSERT_EQ(xl_setunchargedpage(&c.w), 0);
  ASSERT_EQ(xl_endpage(&c.w, 2), 0);
  ASSERT_EQ(xl_beginpage(&c.w, 1, 1, 2, 0, 0, 0, "", 3, 0, 0xFFFF, 1), 0);
  ASSERT_EQ(xl_endpage(&c.w, 0), 0);
  ASSERT_EQ(xl_closedatasource(&c.w), 0);
  ASSERT_EQ(xl_endsession(&c.w), 0);
  EXPECT_EQ(xl_colorcomment(&c.w, 100), -1);
  Bytes b = c.take();
  std::string header = ") HP-PCL XL;2;1;Test\n";
  Bytes whole(header.begin(), header.end());
  whole.insert(whole.end(), b.begin(), b.end());
  pxl::Result r = pxl::decode(whole);
  ASSERT_TRUE(r.ok) << r.describe();
  const auto& ops = r.job.ops;
  ASSERT_EQ(r.job.tags(), (Tags{0x41, 0x48, 0x47, 0x47, 0x43, 0x47, 0x44, 0x43, 0x44, 0x49, 0x42}));
  EXPECT_EQ(ops[2].find(0x81)->value.text(), "QMPC=01");
  EXPECT_EQ(ops[3].find(0x81)->value.text(), "QMSR=05");
  EXPECT_EQ(ops[5].find(0x81)->value.text(), "QMCC=00");
  std::vector<uint16_t> ids;
  for (const auto& a : ops[4].attributes) ids.push_back(a.id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x28, 0x2F, 0x30, 0x27, 0x35, 0x36}));
  EXPECT_EQ(ops[4].find(0x27)->value.text(), "Plain");
  EXPECT_EQ(ops[4].find(0x2F)->value.v, (std::vector<double>{210, 297}));
  EXPECT_EQ(ops[6].num(0x31), 2);
  ids.clear();
  for (const auto& a : ops[7].attributes) ids.push_back(a.id);
  // Without a duplex mode there is no duplex side.
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x28, 0x26, 0x25, 0x24, 0x34}));
  EXPECT_FALSE(ops[8].has(0x31));
}

TEST(XlOps, ImagesStreamsAndFontsReadAsTheyShould) {
  Capture c;
  const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(xl_beginimage(&c.w, 0, 2, 4, 2, 40, 20), 0);
  ASSERT_EQ(xl_readimage_hdr(&c.w, 0, 2, 0, 0, 8), 0);
  ASSERT_EQ(xl_readimage_data(&c.w, 8, row), 0);
  ASSERT_EQ(xl_endimage(&c.w), 0);
  ASSERT_EQ(xl_BeginChar(&c.w, 2, reinterpret_cast<const uint8_t*>("F1")), 0);
  ASSERT_EQ(xl_ReadChar(&c.w, 65, 8, row), 0);
  ASSERT_EQ(xl_EndChar(&c.w), 0);
  ASSERT_EQ(xl_RemoveFont(&c.w, 2, reinterpret_cast<const uint8_t*>("F1")), 0);
  ASSERT_EQ(xl_execstream(&c.w, 1, reinterpret_cast<const uint8_t*>("S")), 0);
  ASSERT_EQ(xl_pushgs(&c.w), 0);
  ASSERT_EQ(xl_setcursor(&c.w, 5, 6), 0);
  ASSERT_EQ(xl_ellipse(&c.w, -5, 0, 5, 10), 0);
  ASSERT_EQ(xl_popgs(&c.w), 0);
  const uint8_t sub = 1;
  ASSERT_EQ(xl_SetCharSubMode(&c.w, 1, &sub), 0);
  ASSERT_EQ(xl_SetCharAttributes(&c.w, 1), 0);
  ASSERT_EQ(xl_SetCharBoldValue(&c.w, 0.5f), 0);
  ASSERT_EQ(xl_SetCharAngle(&c.w, 90), 0);
  pxl::Job j = decodeOk(c.take());
  EXPECT_EQ(j.tags(), (Tags{0xB0, 0xB1, 0xB2, 0x52, 0x53, 0x54, 0x55, 0x5E, 0x61, 0x6B, 0x98, 0x60, 0x81,
                            0x56, 0x7D, 0x64}));
  EXPECT_EQ(j.ops[1].data, Bytes(row, row + 8));
  EXPECT_EQ(j.ops[4].num(0xA3), 8);
  EXPECT_EQ(j.ops[10].find(0x42)->value.typeName(), "sint16_box");

  // A stream definition outside the page.
  ASSERT_EQ(xl_beginstream(&c.w, 1, reinterpret_cast<const uint8_t*>("S")), 0);
  ASSERT_EQ(xl_readstream(&c.w, 8), 0);
  ASSERT_EQ(xl_embeddeddata(&c.w, 8, row), 0);
  ASSERT_EQ(xl_tag(&c.w, XL_OP_EndStream), 0);
  j = decodeOk(c.take(), pxl::Start::SessionWithSource);
  EXPECT_EQ(j.tags(), (Tags{0x5B, 0x5C, 0x5D}));
  EXPECT_EQ(j.ops[0].find(0x8B)->value.text(), "S");
}

// A value refused anywhere in an operator's attribute list writes nothing of
// that operator: no earlier attribute stays in the stream for the next
// operator to take as its own.
TEST(XlOps, ARefusedValueWritesNothingOfItsOperator) {
  const uint16_t dash[2] = {4, 2};
  const uint8_t bits[8] = {};
  XlPattern pattern{};
  pattern.colorSpace = 1;
  pattern.paletteDepth = 2;
  pattern.colorMapping = 0;
  pattern.colorDepth = 2;
  pattern.sourceWidth = 70000;  // beyond uint16, after the colour space
  pattern.sourceHeight = 1;
  pattern.destWidth = 8;
  pattern.destHeight = 1;
  pattern.padMultiple = 1;
  pattern.dataLength = 8;
  pattern.data = bits;
  struct Case {
    const char* what;
    std::function<int(XlWriter*)> call;
  } cases[] = {
      {"BeginImage with a source width of 70000",
       [](XlWriter* w) { return xl_beginimage(w, 1, 2, 70000, 10, 100, 100); }},
      {"BeginRastPattern with a pattern identifier beyond sint16",
       [](XlWriter* w) { return xl_beginrastpattern(w, 0, 2, 8, 1, 8, 1, 40000, 0); }},
      {"ReadRastPattern with a block height beyond uint16",
       [&](XlWriter* w) { return xl_readrastpattern(w, 0, 70000, 0, 1, 8, bits); }},
      {"SetLineDash with a negative offset",
       [&](XlWriter* w) { return xl_setlinedash_dash(w, 2, dash, -3); }},
      {"SetFont with a symbol set beyond uint16",
       [](XlWriter* w) { return xl_SetFont(w, 2, "F1", 12.0f, 70000); }},
      {"BeginSession with an error report beyond ubyte",
       [](XlWriter* w) { return xl_beginsession(w, 600, 600, 0, 300); }},
      {"a pattern brush whose definition is refused after its colour space",
       [&](XlWriter* w) { return xl_setpatternbrush(w, pattern); }},
  };
  for (const Case& k : cases) {
    Capture c;
    EXPECT_EQ(k.call(&c.w), -1) << k.what;
    EXPECT_TRUE(c.sink.bytes.empty()) << k.what << ": " << c.sink.bytes.size() << " bytes left behind";
    EXPECT_FALSE(c.w.failed) << k.what;
    // The next operator reads as itself.
    ASSERT_EQ(xl_setfillmode(&c.w, 1), 0);
    pxl::Job j = decodeOk(c.take());
    ASSERT_EQ(j.tags(), (Tags{0x6E})) << k.what;
    EXPECT_EQ(j.ops[0].attributes.size(), 1u) << k.what;
  }
}

// A real miter limit leaves no whole limit in the cache: 65535 afterwards
// is a change like any other whole value.
TEST(XlOps, AWholeMiterLimitAfterARealOneIsWritten) {
  for (XlCachePolicy policy : {XlCachePolicy::DropRepeated, XlCachePolicy::Kernel}) {
    Capture c(policy);
    ASSERT_EQ(xl_setmiterlimit(&c.w, 65535), 0);
    ASSERT_EQ(xl_setmiterlimit_r32(&c.w, 2.5f), 0);
    ASSERT_EQ(xl_setmiterlimit(&c.w, 65535), 0);
    ASSERT_EQ(xl_setmiterlimit(&c.w, 65535), 0);
    pxl::Job j = decodeOk(c.take());
    ASSERT_EQ(j.tags(), (Tags{0x73, 0x73, 0x73}));
    EXPECT_EQ(j.ops[1].find(0x49)->value.typeName(), "real32");
    EXPECT_EQ(j.ops[2].find(0x49)->value.typeName(), "uint16");
    EXPECT_EQ(j.ops[2].num(0x49), 65535);
  }
}

TEST(XlPrinter, CoordinateSystemIsWrittenWhenItChanges) {
  Capture c;
  Printer* p = Printer_Create(&c.w);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->jobControl, 1);
  EXPECT_EQ(p->pageControl, 1);
  EXPECT_EQ(p->cgs->control, 1);
  ynlxform m{1, 0, 0, 1, 10, 20};
  EXPECT_EQ(Printer_SetCoordinate(p, &m), 0);
  EXPECT_EQ(Printer_SetCoordinate(p, &m), 0);
  EXPECT_EQ(decodeOk(c.take()).all(0x74).size(), 1u);
  EXPECT_EQ(Printer_SetCGSControl(p, 0), 1);
  EXPECT_EQ(Printer_SetCoordinate(p, &m), 0);
  EXPECT_EQ(Printer_SetCoordinate(p, &m), 0);
  EXPECT_EQ(decodeOk(c.take()).all(0x74).size(), 2u);
  EXPECT_EQ(Printer_SetCGSControl(p, 1), 0);

  // A page start forgets the matrix and the cache.
  EXPECT_EQ(xl_setfillmode(&c.w, 0), 0);
  EXPECT_EQ(Printer_PageInitialize(p), 0);
  ynlxform got{};
  EXPECT_EQ(Printer_GetCoordinate(p, &got), 0);
  const ynlxform zero{0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&got, &zero, sizeof got), 0);
  EXPECT_EQ(Printer_SetCoordinate(p, &m), 0);
  EXPECT_EQ(xl_setfillmode(&c.w, 0), 0);
  EXPECT_EQ(decodeOk(c.take()).tags(), (Tags{0x6E, 0x74, 0x75, 0x77, 0x76, 0x6E}));

  // A matrix the stream already carries is only remembered.
  ynlxform v{2, 0, 0, 2, 0, 0};
  EXPECT_EQ(Printer_SetCoordinate_Virtual(p, &v), 0);
  EXPECT_EQ(Printer_SetCoordinate(p, &v), 0);
  EXPECT_TRUE(c.sink.bytes.empty());
  EXPECT_EQ(Printer_InitClip(p), 0);
  EXPECT_EQ(Printer_InitClip(p), 0);
  EXPECT_EQ(decodeOk(c.take()).tags(), Tags{0x69});

  // A failed write leaves the cached matrix as it was.
  c.sink.failAt = c.sink.writes;
  ynlxform n{3, 0, 0, 3, 0, 0};
  EXPECT_EQ(Printer_SetCoordinate(p, &n), -1);
  EXPECT_EQ(Printer_GetCoordinate(p, &got), 0);
  EXPECT_EQ(got.m11, 2.0f);
  EXPECT_EQ(Printer_Delete(p), 0);
}

}  // namespace
