// The application escapes through the driver host: the gate and its
// function table, the page colour mode, the layout overrides on a job's
// DEVMODE, and direct JPEG images gathered from their parts and found in the
// decoded job intact.
#include "ddi/pesc.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ddi/escape.h"
#include "host_fixture.h"
#include "job/job_ctrl.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"

namespace {

typedef ULONG (*EscapeFn)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
constexpr INT kHideDirectBlt = 1333, kOfferNewer = 1332;

// A JPEG of w x h pixels with 1 or 3 components: a gradient.
std::vector<BYTE> makeJpeg(int w, int h, int components) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<BYTE> row((size_t)w * components);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < components; ++k)
        row[(size_t)x * components + k] = (BYTE)(x * 7 + c.next_scanline * 3 + k * 80);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<BYTE> out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  free(buffer);
  return out;
}

// Width, height and components of a JPEG as libjpeg reads its header.
struct JpegHeader {
  int w = 0, h = 0, components = 0;
};
JpegHeader readJpeg(const std::vector<uint8_t>& data) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data.data(), (unsigned long)data.size());
  JpegHeader h;
  if (jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK) {
    h.w = (int)d.image_width;
    h.h = (int)d.image_height;
    h.components = d.num_components;
  }
  jpeg_destroy_decompress(&d);
  return h;
}

// One part of a direct image, as an application builds its block: header,
// image information at 40, bitmap header at 72, clip at 112, JPEG bytes at
// 120.
struct Part {
  DWORD total = 0;
  DWORD offset = 0;
  std::vector<BYTE> bytes;
  WORD id = 0;
  WORD rotation = 0;
  SHORT x = 100, y = 200;
  WORD dw = 0, dh = 0, sw = 0, sh = 0;
  bool clip = false;
  SHORT clipRect[4] = {0, 0, 0, 0};
  DWORD rop = PESC_SRCCOPY;
  DWORD compression = 4;
  WORD reserved = 0;
  LONG bitmapWidthChange = 0;  // the bitmap header's width differs from the source width by this
};
std::vector<BYTE> block(const Part& p) {
  std::vector<BYTE> b(120 + p.bytes.size(), 0);
  auto put32 = [&](size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); };
  auto put16 = [&](size_t at, WORD v) { std::memcpy(b.data() + at, &v, 2); };
  put32(0, (DWORD)b.size());
  put32(8, 40);
  put32(12, p.total);
  put32(16, p.offset);
  put32(20, (DWORD)p.bytes.size());
  put16(24, p.id);
  put16(26, p.rotation);
  put32(36, p.clip ? 112 : 0);
  put16(44, (WORD)p.x);
  put16(46, (WORD)p.y);
  put16(48, p.dw);
  put16(50, p.dh);
  put16(52, p.reserved);
  put16(56, p.sw);
  put16(58, p.sh);
  put32(60, 120);
  put32(64, 72);
  put32(68, p.rop);
  put32(72, 40);
  put32(76, (DWORD)(p.sw + p.bitmapWidthChange));
  put32(80, p.sh);
  put32(88, p.compression);
  for (int i = 0; i < 4; ++i) put16(112 + 2 * i, (WORD)p.clipRect[i]);
  std::memcpy(b.data() + 120, p.bytes.data(), p.bytes.size());
  return b;
}

class Pesc : public dditest::DocHostTest {
 protected:
  // Loads the colour model; `newer` offers applications the device's newer
  // PCL XL version (setting 1332).
  void open(bool newer = true) {
    load("c35");
    if (newer) {
      std::vector<BYTE> whole(YNLDEVMODE_SIZE, 0);
      std::memcpy(whole.data(), dm_.data(), YNLDEVMODE_DEVICE_SIZE);
      WORD type = 0;
      DWORD size = 0;
      DWORD_PTR old = 0;
      ASSERT_EQ(ddm_GetValue(kOfferNewer, whole.data(), pd_.data(), &type, &size, &old), 0);
      set(dm_, kOfferNewer, 1, type);
    }
    dev_ = drvhost_EnableDevice(host_, dm_.data(), name_.data());
    ASSERT_NE(dev_, nullptr) << GetLastError();
    esc_ = drvhost_Get<EscapeFn>(host_, INDEX_DrvEscape);
    ASSERT_NE(esc_, nullptr);
  }
  void TearDown() override {
    if (dev_) drvhost_DisableDevice(host_, dev_);
    dev_ = nullptr;
    DocHostTest::TearDown();
  }
  PDEV* pdev() { return (PDEV*)dev_->dhpdev; }
  INT escape(ULONG e, ULONG cjIn, const void* in, ULONG cjOut = 0, void* out = nullptr) {
    SURFOBJ* so = EngLockSurface(dev_->hsurf);
    ULONG r = esc_(so, e, cjIn, (PVOID)in, cjOut, out);
    EngUnlockSurface(so);
    return (INT)r;
  }
  INT query(WORD which) {
    DWORD asked = which;
    return escape(ESC_QUERYESCSUPPORT, sizeof asked, &asked);
  }
  INT gate(WORD sub, WORD function = 0, ULONG cjOut = 0, void* out = nullptr, DWORD size = 8) {
    BYTE in[8];
    std::memcpy(in, &size, 4);
    std::memcpy(in + 4, &sub, 2);
    std::memcpy(in + 6, &function, 2);
    return escape(ESC_APP_GATE, sizeof in, in, cjOut, out);
  }
  INT layout(WORD code, WORD value, WORD* answer = nullptr, DWORD size = 8) {
    BYTE in[8];
    std::memcpy(in, &size, 4);
    std::memcpy(in + 4, &code, 2);
    std::memcpy(in + 6, &value, 2);
    return escape(ESC_APP_LAYOUT, sizeof in, in, answer ? 2 : 0, answer);
  }
  INT color(WORD code) { return escape(ESC_APP_PAGECOLOR, sizeof code, &code); }
  INT blt(const Part& p) {
    auto b = block(p);
    return escape(ESC_APP_DIRECTBLT, (ULONG)b.size(), b.data());
  }
  void setting(WORD id, DWORD value) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(id, pdev()->devmode, pdev()->pPrinterData, &type, &size, &old), 0) << id;
    ASSERT_EQ(ctl_SetDDMValue(pdev()->devmode, pdev()->pPrinterData, id, type, value), 0) << id;
  }
  DWORD value(WORD id) { return (DWORD)CoreDDM_GetValueEx(pdev()->devmode, pdev()->pPrinterData, id, 2); }
  pxl::Result lastJob() {
    auto all = plat_GetJobs("C35");
    if (all.empty()) return pxl::Result{};
    return pxl::decode(all.back().data);
  }

  DrvHostDevice* dev_ = nullptr;
  EscapeFn esc_ = nullptr;
};

TEST_F(Pesc, TheGateTellsWhichFunctionsExist) {
  open();
  EXPECT_EQ(query(ESC_APP_GATE), 1);
  for (WORD e : {4210, 4211, 4212}) EXPECT_EQ(query(e), 0) << e;
  // The identification answers with the gate shut.
  DWORD id = 0;
  EXPECT_EQ(gate(0x6585, 0, 4, &id), 1);
  EXPECT_EQ(id, 0x514D5045u);
  EXPECT_EQ(gate(0x6585), -1);
  EXPECT_EQ(gate(1, 0, 0, nullptr, 7), -4);
  EXPECT_EQ(escape(ESC_APP_GATE, 8, nullptr), -1);
  BYTE shortIn[6] = {8, 0, 0, 0, 1, 0};
  EXPECT_EQ(escape(ESC_APP_GATE, sizeof shortIn, shortIn), -4);
  EXPECT_EQ(gate(9), -2);
  EXPECT_EQ(pdev()->job.pesc.gateOpen, 0u);

  EXPECT_EQ(gate(1), 1);
  for (WORD e : {4210, 4211, 4212}) EXPECT_EQ(query(e), 1) << e;

  // The rows: {size, escape, flags, second, third}, 18 bytes packed.
  struct Row {
    WORD function;
    INT answer;
    WORD escape;
    DWORD flags, second, third;
  };
  const DWORD layoutFlags = pdev()->job.pesc.deviceFlag ? 799u : 799u & ~0xCu;
  const Row rows[] = {
      {0x1101, 1, 4209, 15, 65280, 65280},    {0x1102, 1, 4210, 16, 0, 0}, {0x1103, 1, 4211, 31, 0, 0},
      {0x1104, 1, 4212, layoutFlags, 139, 0}, {0x1107, 1, 4215, 0, 0, 0},  {0x1108, -3, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    BYTE out[20] = {};
    const DWORD size = 18;
    std::memcpy(out, &size, 4);
    EXPECT_EQ(gate(3, r.function, 20, out), r.answer) << std::hex << r.function;
    if (r.answer != 1) continue;
    WORD escape = 0;
    DWORD v[3] = {};
    std::memcpy(&escape, out + 4, 2);
    std::memcpy(v, out + 6, 12);
    EXPECT_EQ(escape, r.escape) << std::hex << r.function;
    EXPECT_EQ(v[0], r.flags) << std::hex << r.function;
    EXPECT_EQ(v[1], r.second);
    EXPECT_EQ(v[2], r.third);
  }
  // The answer's size: the caller's field or the output size must be 18,
  // and the output must hold the answer.
  BYTE out[20] = {};
  EXPECT_EQ(gate(3, 0x1101, 20, out), -4);
  EXPECT_EQ(gate(3, 0x1101, 18, out), 1);
  const DWORD eighteen = 18;
  std::memcpy(out, &eighteen, 4);
  EXPECT_EQ(gate(3, 0x1101, 17, out), -4);
  EXPECT_EQ(gate(3, 0x1101), -1);

  // Setting 1333 hides the direct image: unknown to the table, not done.
  setting(kHideDirectBlt, 1);
  EXPECT_EQ(gate(3, 0x1102, 18, out), -3);
  auto jpeg = makeJpeg(8, 8, 3);
  Part p;
  p.total = (DWORD)jpeg.size();
  p.bytes = jpeg;
  p.dw = p.sw = p.dh = p.sh = 8;
  EXPECT_EQ(blt(p), 0);
  setting(kHideDirectBlt, 0);

  EXPECT_EQ(gate(2), 1);
  for (WORD e : {4210, 4211, 4212}) EXPECT_EQ(query(e), 0) << e;
  EXPECT_EQ(blt(p), 0);
  EXPECT_EQ(layout(4865, 0), 0);
  EXPECT_EQ(color(4609), 0);
}

TEST_F(Pesc, TheOlderVersionOffersLess) {
  open(false);
  ASSERT_EQ(gate(1), 1);
  BYTE out[18] = {};
  EXPECT_EQ(gate(3, 0x1102, 18, out), 1);
  DWORD flags = 7;
  std::memcpy(&flags, out + 6, 4);
  EXPECT_EQ(flags, 0u);                     // the 2.0.0 row
  EXPECT_EQ(gate(3, 0x1103, 18, out), -3);  // page colour needs 2.1.0
  EXPECT_EQ(color(4609), 0);
}

TEST_F(Pesc, PageColourModeTakesEffectAtThePageStart) {
  open();
  ASSERT_EQ(gate(1), 1);
  EXPECT_EQ(color(4608), -3);
  EXPECT_EQ(color(4614), -3);
  EXPECT_EQ(escape(ESC_APP_PAGECOLOR, 1, "\x01"), -4);
  EXPECT_EQ(color(4611), -6);  // the override is disabled
  EXPECT_EQ(color(4609), 1);
  EXPECT_EQ(pdev()->job.pesc.forcedPageColor, 0);
  EXPECT_EQ(color(4611), 1);
  EXPECT_EQ(pdev()->job.pesc.forcedPageColor, 1);

  ASSERT_TRUE(drvhost_StartDoc(host_, dev_, u"Colour"));
  EXPECT_EQ(color(4610), -6);  // not inside a document
  EXPECT_EQ(color(4609), -6);
  EXPECT_EQ(color(4612), 1);
  PEscapeStatus st{};
  EXPECT_EQ(escape(ESC_GETPESCAPESTATUS, 0, nullptr, sizeof st, &st), 1);
  EXPECT_EQ(st.gateOpen, 1u);
  EXPECT_EQ(st.pageColorEnabled, 1u);
  EXPECT_EQ(st.pageColorMode, 2);
  PEscapeStatus bad{1, 1, 3};
  EXPECT_EQ(escape(ESC_SETPESCAPESTATUS, sizeof bad, &bad), -1);
  ASSERT_TRUE(drvhost_StartPage(host_, dev_));
  ASSERT_EQ(jobCtrl_informStartDDI(&pdev()->job), 0);
  EXPECT_EQ(pdev()->job.pageCtrl.pageColor, 2u);
  EXPECT_EQ(value(270), 0u);  // the job's colour mode is automatic while the override is on
  ASSERT_TRUE(drvhost_SendPage(host_, dev_));
  EXPECT_EQ(color(4611), 1);  // for the next page
  ASSERT_TRUE(drvhost_StartPage(host_, dev_));
  ASSERT_EQ(jobCtrl_informStartDDI(&pdev()->job), 0);
  EXPECT_EQ(pdev()->job.pageCtrl.pageColor, 1u);
  ASSERT_TRUE(drvhost_SendPage(host_, dev_));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev_, 0));
  pxl::Result r = lastJob();
  EXPECT_TRUE(r.ok) << r.describe();
  EXPECT_EQ(color(4610), 1);
}

TEST_F(Pesc, LayoutOverridesHoldForTheJobAndAreTakenBack) {
  open();
  ASSERT_EQ(gate(1), 1);
  setting(16, 1);
  WORD answer = 0;
  EXPECT_EQ(layout(4865, 0, &answer), 1);
  EXPECT_EQ(answer, 4881);
  EXPECT_EQ(layout(4865, 0), -4);  // no output
  EXPECT_EQ(layout(4865, 0, &answer, 7), -4);
  EXPECT_EQ(layout(4869, 0, &answer), -3);

  // Duplex can be forced only where the DEVMODE offers it.
  const DWORD fields = value(6);
  setting(6, fields & ~0x1000u);
  EXPECT_EQ(layout(4866, 4882), -6);
  EXPECT_EQ(layout(4866, 4881), 1);
  setting(6, fields | 0x1000u);
  EXPECT_EQ(layout(4866, 4885), -5);
  EXPECT_EQ(layout(4866, 4883), 1);
  EXPECT_EQ(pdev()->job.pesc.overrides[PESC_OV_DUPLEX], 3);

  setting(295, 1);
  EXPECT_EQ(layout(4867, 0, &answer), 1);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(layout(4868, 3), -5);
  EXPECT_EQ(layout(4868, 64), -5);
  EXPECT_EQ(layout(4868, 4), 1);
  EXPECT_EQ(color(4609), 1);

  const DWORD before[] = {value(295), value(264), value(294), value(296), value(16), value(270)};
  ASSERT_TRUE(drvhost_StartDoc(host_, dev_, u"Layout"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev_));
  ASSERT_EQ(jobCtrl_informStartDDI(&pdev()->job), 0);
  EXPECT_EQ(value(295), 4u);
  EXPECT_EQ(value(264), 3u);
  EXPECT_EQ(value(294), 1u);
  EXPECT_EQ(value(296), 0u);
  EXPECT_EQ(value(16), 3u);
  EXPECT_EQ(value(270), 0u);
  EXPECT_EQ(pdev()->job.jobInfo.pagesPerSheet, 4);
  ASSERT_TRUE(drvhost_SendPage(host_, dev_));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev_, 0));
  const DWORD after[] = {value(295), value(264), value(294), value(296), value(16), value(270)};
  EXPECT_EQ(std::vector<DWORD>(after, after + 6), std::vector<DWORD>(before, before + 6));
  pxl::Result r = lastJob();
  EXPECT_TRUE(r.ok) << r.describe();

  // Value 0 takes the pages-per-sheet overrides away, 4884 the duplex one.
  EXPECT_EQ(layout(4868, 0), 1);
  EXPECT_EQ(layout(4866, 4884), 1);
  for (WORD o : pdev()->job.pesc.overrides) EXPECT_EQ(o, PESC_NO_OVERRIDE);
  setting(321, 1);
  EXPECT_EQ(layout(4867, 0, &answer), 1);
  EXPECT_EQ(answer, 0);  // a poster or booklet has no pages per sheet
}

TEST_F(Pesc, ADirectJpegLandsInThePageUnchanged) {
  open();
  ASSERT_EQ(gate(1), 1);
  const auto colour = makeJpeg(40, 30, 3);
  const auto grey = makeJpeg(16, 24, 1);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev_, u"Images"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev_));

  // The colour image in two parts, clipped; a drawing between the parts
  // cannot land inside its data, since nothing is written before its end.
  const size_t half = colour.size() / 2;
  Part first;
  first.total = (DWORD)colour.size();
  first.bytes.assign(colour.begin(), colour.begin() + (long)half);
  first.sw = 40;
  first.sh = 30;
  first.dw = 400;
  first.dh = 300;
  first.clip = true;
  const SHORT clip[4] = {110, 210, 450, 480};
  std::memcpy(first.clipRect, clip, sizeof clip);
  EXPECT_EQ(blt(first), 1);
  EXPECT_EQ(pdev()->job.pesc.currentImageId, 1);
  Part second = first;
  second.offset = (DWORD)half;
  second.id = 1;
  second.clip = false;
  second.bytes.assign(colour.begin() + (long)half, colour.end());
  EXPECT_EQ(blt(second), 1);
  EXPECT_EQ(pdev()->job.pesc.currentImageId, 0);
  EXPECT_EQ(pdev()->job.pesc.image, nullptr);

  // The grey one whole, turned by 90 degrees, clipped to the printable area.
  Part turned;
  turned.total = (DWORD)grey.size();
  turned.bytes = grey;
  turned.sw = 16;
  turned.sh = 24;
  turned.dw = 160;
  turned.dh = 240;
  turned.rotation = 90;
  turned.x = 300;
  turned.y = 500;
  EXPECT_EQ(blt(turned), 2);
  EXPECT_EQ(pdev()->job.pageCtrl.pageColor, 2u);
  ASSERT_TRUE(drvhost_SendPage(host_, dev_));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev_, 0));

  pxl::Result r = lastJob();
  ASSERT_TRUE(r.ok) << r.describe();
  const auto reads = r.job.all(0xB1);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0]->num(0x65), 2);  // JPEG
  EXPECT_EQ(reads[0]->data, std::vector<uint8_t>(colour.begin(), colour.end()));
  EXPECT_EQ(reads[1]->data, std::vector<uint8_t>(grey.begin(), grey.end()));
  const JpegHeader h0 = readJpeg(reads[0]->data), h1 = readJpeg(reads[1]->data);
  EXPECT_EQ(h0.w, 40);
  EXPECT_EQ(h0.h, 30);
  EXPECT_EQ(h0.components, 3);
  EXPECT_EQ(h1.components, 1);

  // The operators before each image, in the order they were written.
  const auto begins = r.job.all(0xB0);
  ASSERT_EQ(begins.size(), 2u);
  EXPECT_EQ(begins[0]->num(0x6C), 40);
  EXPECT_EQ(begins[0]->num(0x6B), 30);
  EXPECT_EQ(begins[0]->num(0x67, 0), 400);
  EXPECT_EQ(begins[0]->num(0x67, 1), 300);
  const pxl::Operator* space[2] = {};
  const pxl::Operator* cursor[2] = {};
  const pxl::Operator* clipOp = nullptr;
  std::vector<double> angles;
  int image = 0;
  for (const auto& op : r.job.ops) {
    if (image < 2 && &op == begins[image]) ++image;
    if (image == 2 && op.tag == 0x76) angles.push_back(op.num(0x29));
    if (image >= 2) continue;
    if (op.tag == 0x6A) space[image] = &op;
    if (op.tag == 0x6B) cursor[image] = &op;
    if (op.tag == 0x68 && image == 0) clipOp = &op;
    if (op.tag == 0x76 && image == 1) angles.push_back(op.num(0x29));
  }
  ASSERT_TRUE(space[0] && space[1] && cursor[0] && cursor[1] && clipOp);
  EXPECT_EQ(space[0]->num(0x03), 6);  // sRGB
  EXPECT_EQ(space[1]->num(0x03), 1);  // grey
  EXPECT_EQ(cursor[0]->num(0x4C, 0), 100);
  EXPECT_EQ(cursor[0]->num(0x4C, 1), 200);
  EXPECT_EQ(cursor[1]->num(0x4C, 0), 500);         // y
  EXPECT_EQ(cursor[1]->num(0x4C, 1), -300 - 240);  // -x - destination height
  EXPECT_EQ(angles, (std::vector<double>{270, 90}));
  const pxl::Attribute* box = clipOp->find(0x42);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->value.v, (std::vector<double>{110, 210, 450, 480}));
}

// Automatic colour: a page whose only drawing is a grey direct JPEG (one
// component) stays black and white; a JPEG of colour components makes its
// page colour.
TEST_F(Pesc, OnlyAColourJpegMakesAnAutomaticPageColour) {
  open();
  ASSERT_EQ(gate(1), 1);
  setting(270, 0);
  const auto grey = makeJpeg(16, 24, 1), colour = makeJpeg(16, 24, 3);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev_, u"Auto"));
  for (const auto* jpeg : {&grey, &colour}) {
    ASSERT_TRUE(drvhost_StartPage(host_, dev_));
    Part whole;
    whole.total = (DWORD)jpeg->size();
    whole.bytes = *jpeg;
    whole.sw = 16, whole.sh = 24, whole.dw = 160, whole.dh = 240;
    EXPECT_GT(blt(whole), 0);
    EXPECT_EQ(pdev()->job.pageCtrl.pageColor, jpeg == &grey ? 0u : 2u);
    ASSERT_TRUE(drvhost_SendPage(host_, dev_));
  }
  ASSERT_TRUE(drvhost_EndDoc(host_, dev_, 0));
  pxl::Result r = lastJob();
  ASSERT_TRUE(r.ok) << r.describe();
  std::vector<std::string> markers;
  for (const auto& op : r.job.ops)
    if (op.tag == 0x47 && op.find(0x81) && op.find(0x81)->value.text().rfind("QMPC=", 0) == 0)
      markers.push_back(op.find(0x81)->value.text());
  // The page markers: 01 a black-and-white page, 03 a colour one.
  EXPECT_EQ(markers, (std::vector<std::string>{"QMPC=01", "QMPC=03"}));
}

TEST_F(Pesc, BrokenPartsAreRefusedAndOversizedOnesNotWritten) {
  open();
  ASSERT_EQ(gate(1), 1);
  const auto jpeg = makeJpeg(24, 24, 3);
  ASSERT_GT(jpeg.size(), 600u);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev_, u"Parts"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev_));
  Part p;
  p.total = (DWORD)jpeg.size();
  p.sw = p.sh = 24;
  p.dw = p.dh = 48;
  // The first part must hold the frame header.
  p.bytes.assign(jpeg.begin(), jpeg.begin() + 400);

  // Refused before the image is touched.
  struct Case {
    const char* what;
    void (*change)(Part&);
    INT want;
  } cases[] = {
      {"raster operation", [](Part& c) { c.rop = 0x8800C6; }, 0},
      {"compression", [](Part& c) { c.compression = 3; }, -1},
      {"reserved word", [](Part& c) { c.reserved = 1; }, -5},
      {"source size", [](Part& c) { c.bitmapWidthChange = 1; }, -5},
      {"rotation", [](Part& c) { c.rotation = 45; }, -5},
      {"not a JPEG", [](Part& c) { c.bytes.assign(400, 0x11); }, -1},
      {"image past the limit", [](Part& c) { c.total = PESC_IMAGE_MAX + 1; }, -4},
      {"no image", [](Part& c) { c.total = 0; }, -4},
      {"first part not at 0", [](Part& c) { c.offset = 4; }, -4},
      {"first part with an identifier", [](Part& c) { c.id = 3; }, -4},
  };
  for (const Case& c : cases) {
    Part q = p;
    c.change(q);
    EXPECT_EQ(blt(q), c.want) << c.what;
    EXPECT_EQ(pdev()->job.pesc.currentImageId, 0) << c.what;
  }
  // A block whose records reach past it.
  auto b = block(p);
  EXPECT_EQ(escape(ESC_APP_DIRECTBLT, (ULONG)b.size() - 1, b.data()), -4);  // its size field says more
  DWORD smaller = 119 + 300;
  std::memcpy(b.data(), &smaller, 4);
  EXPECT_EQ(escape(ESC_APP_DIRECTBLT, (ULONG)b.size(), b.data()), -4);  // the JPEG bytes lie past it
  EXPECT_EQ(escape(ESC_APP_DIRECTBLT, 39, b.data()), -4);

  // A part that skips bytes breaks the image; its next part then finds none.
  const WORD last = pdev()->job.pesc.lastImageId;
  const INT id = blt(p);
  EXPECT_EQ(id, last + 1);
  Part skip = p;
  skip.id = (WORD)id;
  skip.offset = 401;
  skip.bytes.assign(jpeg.begin() + 401, jpeg.begin() + 500);
  EXPECT_EQ(blt(skip), -4);
  EXPECT_EQ(pdev()->job.pesc.currentImageId, 0);
  EXPECT_EQ(pdev()->job.pesc.image, nullptr);
  skip.offset = 400;
  skip.bytes.assign(jpeg.begin() + 400, jpeg.end());
  EXPECT_EQ(blt(skip), -4);

  // A wrong identifier, and a part past the total.
  EXPECT_EQ(blt(p), id + 1);
  skip.id = (WORD)(id + 2);
  EXPECT_EQ(blt(skip), -4);
  EXPECT_EQ(blt(p), id + 2);
  skip.id = (WORD)(id + 2);
  skip.bytes.push_back(0);
  EXPECT_EQ(blt(skip), -4);

  // A part of 65281 bytes is accepted, but its image is not written.
  Part big = p;
  big.bytes = jpeg;
  big.bytes.resize(65281, 0);
  big.total = 65281;
  EXPECT_EQ(blt(big), id + 3);
  EXPECT_EQ(pdev()->job.pesc.currentImageId, 0);
  ASSERT_TRUE(drvhost_SendPage(host_, dev_));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev_, 0));
  pxl::Result r = lastJob();
  ASSERT_TRUE(r.ok) << r.describe();
  EXPECT_TRUE(r.job.all(0xB0).empty());
}

TEST(PescParts, IdentifiersRunTo0x3FFFAndStartAgain) {
  PescPdev s{};
  ASSERT_EQ(pesc_ctl_initPescPdev(&s, 0x02000000, 0, 1), 0);
  EXPECT_EQ(pesc_imageContinue(&s, 0, 0, 10, 10), 1);
  s.lastImageId = 0x3FFE;
  EXPECT_EQ(pesc_imageContinue(&s, 0, 0, 10, 10), 0x3FFF);
  EXPECT_EQ(pesc_imageContinue(&s, 0, 0, 4, 10), 1);
  EXPECT_EQ(s.currentImageId, 1);
  EXPECT_EQ(pesc_imageContinue(&s, 1, 4, 6, 10), 1);
  EXPECT_EQ(s.currentImageId, 0);
  // A part size that would wrap the count is a part past the total.
  EXPECT_EQ(pesc_imageContinue(&s, 0, 0, 4, 10), 2);
  EXPECT_EQ(pesc_imageContinue(&s, 2, 4, 0xFFFFFFFF, 10), 0);
  EXPECT_EQ(s.currentImageId, 0);
}

TEST(PescParts, TheJpegWalkStopsAtTheFrameHeader) {
  DWORD n = 0;
  // Start, an APP0 segment, a restart marker, a frame header of 3 components.
  const std::vector<BYTE> good = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x01, 0x02, 0x00, 0x00, 0xFF,
                                  0xD0, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03};
  EXPECT_EQ(jpeg_GetParam(good.data(), &n, (DWORD)good.size()), 0);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(jpeg_GetParam(good.data(), &n, (DWORD)good.size() - 1), -1);  // the count is cut off
  const std::vector<BYTE> ended = {0xFF, 0xD8, 0xFF, 0xD9};
  EXPECT_EQ(jpeg_GetParam(ended.data(), &n, 4), 1);
  const std::vector<BYTE> again = {0xFF, 0xD8, 0xFF, 0xD8};
  EXPECT_EQ(jpeg_GetParam(again.data(), &n, 4), 1);
  const std::vector<BYTE> noMarker = {0x00, 0x01, 0x02, 0x03};
  EXPECT_EQ(jpeg_GetParam(noMarker.data(), &n, 4), -1);
  const std::vector<BYTE> zeroLength = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0xFF, 0xC0};
  EXPECT_EQ(jpeg_GetParam(zeroLength.data(), &n, 8), -1);
  EXPECT_EQ(jpeg_GetNextFFOffset(noMarker.data(), 0, 4), -1);
  const std::vector<BYTE> stuffed = {0x10, 0xFF, 0x00, 0xFF, 0xC4};
  EXPECT_EQ(jpeg_GetNextFFOffset(stuffed.data(), 0, 5), 3);
}

}  // namespace
