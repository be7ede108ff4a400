// Images through the driver host: the bitmap calls of a page printed on the
// colour model, the job read back with the strict PCL XL reader (image
// placement, size, colour space, palette, compression and, where the rows
// go uncompressed, the pixels), the dispatcher's ROP4 cases, the source
// point, rotation, stretching, mask images and the deferred images.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ddi/image_out.h"
#include "ddi/pdev.h"
#include "host_fixture.h"
#include "job/job_ctrl.h"
#include "plat/engine_build.h"
#include "pxl_decoder.h"

namespace {

using PFN_BitBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                            BRUSHOBJ*, POINTL*, ROP4);
using PFN_CopyBits = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
using PFN_StretchBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                RECTL*, RECTL*, POINTL*, ULONG);
using PFN_StretchBltROP = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                                   POINTL*, RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4);

constexpr uint8_t kSetColorSpace = 0x6A, kSetCursor = 0x6B, kSetPageRotation = 0x76, kSetROP = 0x7B,
                  kRectangle = 0xA0, kBeginImage = 0xB0, kReadImage = 0xB1, kEndImage = 0xB2, kEndPage = 0x44;
constexpr uint16_t kColorSpace = 0x03, kPaletteData = 0x06, kPageAngle = 0x29, kROP3 = 0x2C, kPoint = 0x4C,
                   kColorDepth = 0x62, kBlockHeight = 0x63, kColorMapping = 0x64, kCompressMode = 0x65,
                   kDestinationSize = 0x67, kSourceHeight = 0x6B, kSourceWidth = 0x6C, kPadBytes = 0x6E;
constexpr int kNoCompression = 0, kRLE = 1, kJPEG = 2, kDeltaRow = 3;

// An engine bitmap, top-down, filled by the test.
struct Bitmap {
  HBITMAP h = nullptr;
  SURFOBJ* so = nullptr;
  Bitmap(LONG cx, LONG cy, ULONG format) {
    h = EngCreateBitmap(SIZEL{cx, cy}, 0, format, BMF_TOPDOWN, nullptr);
    so = h ? EngLockSurface((HSURF)h) : nullptr;
  }
  ~Bitmap() {
    if (so) EngUnlockSurface(so);
    if (h) EngDeleteSurface((HSURF)h);
  }
  uint8_t* row(LONG y) { return static_cast<uint8_t*>(so->pvScan0) + static_cast<int64_t>(y) * so->lDelta; }
  // 24-bit pixel in memory order: blue, green, red.
  void set24(LONG x, LONG y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = row(y) + x * 3;
    p[0] = b, p[1] = g, p[2] = r;
  }
};

// One image of the job: BeginImage, its ReadImage blocks and what was set
// before it.
struct Image {
  const pxl::Operator* begin = nullptr;
  std::vector<const pxl::Operator*> reads;
  const pxl::Operator* cursor = nullptr;
  const pxl::Operator* colourSpace = nullptr;
  const pxl::Operator* rop = nullptr;
  int rotationBefore = 0;  // SetPageRotation right before (0: none)
  int rotationAfter = 0;   // right after EndImage
  int width() const { return (int)begin->num(kSourceWidth); }
  int height() const { return (int)begin->num(kSourceHeight); }
  int destWidth() const { return (int)begin->num(kDestinationSize, 0); }
  int destHeight() const { return (int)begin->num(kDestinationSize, 1); }
  int compression() const { return reads.empty() ? -1 : (int)reads[0]->num(kCompressMode); }
  // Rows of uncompressed blocks without their fill bytes.
  std::vector<std::vector<uint8_t>> rows(int bitsPerPixel) const {
    std::vector<std::vector<uint8_t>> out;
    const size_t rowBytes = ((size_t)width() * bitsPerPixel + 7) / 8;
    for (const pxl::Operator* r : reads) {
      if (r->num(kCompressMode) != kNoCompression) return {};
      const size_t pad = r->has(kPadBytes) ? (size_t)r->num(kPadBytes) : 4;
      const size_t stride = (rowBytes + pad - 1) / pad * pad;
      for (size_t y = 0; y < (size_t)r->num(kBlockHeight); ++y)
        out.emplace_back(r->data.begin() + y * stride, r->data.begin() + y * stride + rowBytes);
    }
    return out;
  }
};

std::vector<Image> imagesOf(const pxl::Job& job) {
  std::vector<Image> out;
  const pxl::Operator* cursor = nullptr;
  const pxl::Operator* space = nullptr;
  const pxl::Operator* rop = nullptr;
  const pxl::Operator* previous = nullptr;
  Image* open = nullptr;
  bool justEnded = false;
  for (const pxl::Operator& op : job.ops) {
    if (justEnded && op.tag == kSetPageRotation) out.back().rotationAfter = (int)op.num(kPageAngle);
    justEnded = false;
    if (op.tag == kSetCursor) cursor = &op;
    if (op.tag == kSetColorSpace) space = &op;
    if (op.tag == kSetROP) rop = &op;
    if (op.tag == kBeginImage) {
      out.push_back(Image{&op, {}, cursor, space, rop, 0, 0});
      for (auto it = &op - 1; it >= job.ops.data() && it >= &op - 4; --it)
        if (it->tag == kSetPageRotation) out.back().rotationBefore = (int)it->num(kPageAngle);
      open = &out.back();
    }
    if (op.tag == kReadImage && open) open->reads.push_back(&op);
    if (op.tag == kEndImage) {
      open = nullptr;
      justEnded = true;
    }
    previous = &op;
  }
  (void)previous;
  return out;
}

class Images : public dditest::DocHostTest {
 protected:
  void SetUp() override {
    DocHostTest::SetUp();
    load(model());
  }
  virtual const char* model() const { return "c35"; }

  // Prints one page on the colour model with image compression `compression`
  // (setting 330) and resolution conversion off (setting 1302); `draw` makes
  // the page's calls on the device surface. The job read back.
  // `settings` are further (identifier, value, type) to set.
  pxl::Job print(WORD compression, const std::function<void(DrvHostDevice*, SURFOBJ*)>& draw,
                 const std::vector<std::array<WORD, 3>>& settings = {}) {
    std::vector<BYTE> dm = dm_;
    set(dm, 330, compression, 8);
    set(dm, 1302, 0, 8);
    for (const auto& [id, value, type] : settings) set(dm, id, value, type);
    const size_t blocks = plat_LiveGlobalBlocks();
    DrvHostDevice* dev = drvhost_EnableDevice(host_, dm.data(), name_.data());
    EXPECT_NE(dev, nullptr) << GetLastError();
    if (!dev) return {};
    EXPECT_TRUE(drvhost_StartDoc(host_, dev, u"Images"));
    EXPECT_TRUE(drvhost_StartPage(host_, dev));
    SURFOBJ* so = EngLockSurface(dev->hsurf);
    draw(dev, so);
    EngUnlockSurface(so);
    EXPECT_TRUE(drvhost_SendPage(host_, dev));
    EXPECT_TRUE(drvhost_EndDoc(host_, dev, 0));
    drvhost_DisableDevice(host_, dev);
    EXPECT_EQ(plat_LiveGlobalBlocks(), blocks) << "every image block is freed";
    auto all = plat_GetJobs(model() == std::string("c35") ? "C35" : "M28");
    EXPECT_EQ(all.size(), 1u);
    if (all.empty()) return {};
    pxl::Result r = pxl::decode(all.back().data);
    EXPECT_TRUE(r.ok) << r.describe() << "\n" << pxl::listing(r.job);
    plat_ClearJobs();
    return r.job;
  }

  PDEV* pdevOf(DrvHostDevice* dev) { return (PDEV*)dev->dhpdev; }
  // Puts a 2 x 1 image at (x, 10) into the deferred list, as a deferred
  // source copy is kept: pixels (red, 2, 1) and (red, 5, 4).
  static void deferImage(ImageLinkAnchor* list, CLIPOBJ* clip, uint8_t red, LONG x) {
    ImageHdr hdr;
    hdr.x = (float)x;
    hdr.y = 10;
    hdr.width = 2;
    hdr.height = 1;
    hdr.colourKind = IMAGE_KIND_RGB24;
    hdr.dataSize = 6;
    hdr.destWidth = 2;
    hdr.destHeight = 1;
    hdr.scale[0] = hdr.scale[3] = 1;
    HGLOBAL h = GlobalAlloc(GHND, 6);
    LPBYTE d = (LPBYTE)GlobalLock(h);
    d[0] = 1, d[1] = 2, d[2] = red, d[3] = 4, d[4] = 5, d[5] = red;
    RECTL target{x, 10, x + 2, 11};
    ASSERT_EQ(Image_SaveDataToImagelink(list, clip, &target, &hdr, &h, &d), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(d, nullptr);
  }
  PFN_BitBlt bitBlt() { return drvhost_Get<PFN_BitBlt>(host_, INDEX_DrvBitBlt); }
  PFN_CopyBits copyBits() { return drvhost_Get<PFN_CopyBits>(host_, INDEX_DrvCopyBits); }
  PFN_StretchBlt stretchBlt() { return drvhost_Get<PFN_StretchBlt>(host_, INDEX_DrvStretchBlt); }
  PFN_StretchBltROP stretchBltROP() { return drvhost_Get<PFN_StretchBltROP>(host_, INDEX_DrvStretchBltROP); }
};

// The width and height in a JPEG's frame header.
bool jpegSize(const std::vector<uint8_t>& j, int* width, int* height, int* components) {
  if (j.size() < 4 || j[0] != 0xFF || j[1] != 0xD8) return false;
  size_t i = 2;
  while (i + 9 < j.size()) {
    if (j[i] != 0xFF) return false;
    const uint8_t marker = j[i + 1];
    const size_t len = (size_t)j[i + 2] << 8 | j[i + 3];
    if (marker == 0xC0) {
      *height = j[i + 5] << 8 | j[i + 6];
      *width = j[i + 7] << 8 | j[i + 8];
      *components = j[i + 9];
      return true;
    }
    i += 2 + len;
  }
  return false;
}

TEST_F(Images, APageWithAPhotoAOneBitImageAndAMaskedImage) {
  // A 1200 x 800 photo-like picture (smooth shades with a little grain),
  // scaled to 10 x 6.67 cm.
  Bitmap photo(1200, 800, BMF_24BPP);
  ASSERT_NE(photo.so, nullptr);
  uint32_t seed = 7;
  for (LONG y = 0; y < 800; ++y)
    for (LONG x = 0; x < 1200; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = (int)((seed >> 16) % 9) - 4;
      auto clampByte = [](int v) { return (uint8_t)std::max(0, std::min(255, v)); };
      photo.set24(x, y, clampByte(x * 255 / 1199 + grain), clampByte(y * 255 / 799 + grain),
                  clampByte(128 + (x - y) / 16 + grain));
    }
  // A 1-bit image 70 x 20: columns alternate in groups of 3.
  Bitmap mono(70, 20, BMF_1BPP);
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 70; ++x)
      if ((x / 3 + y) % 2) mono.row(y)[x / 8] |= (uint8_t)(0x80 >> (x % 8));
  const ULONG monoTable[2] = {0x000000, 0xFFFFFF};
  XLATEOBJ* monoXlate = plat_EngCreateXlateTable(monoTable, 2, nullptr, 0);
  // A black-and-white 24-bit image drawn with ROP 0xB8 and a solid brush:
  // a mask.
  Bitmap mask(40, 30, BMF_24BPP);
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 40; ++x) {
      const uint8_t v = (x < 20) == (y < 15) ? 0xFF : 0;
      mask.set24(x, y, v, v, v);
    }
  BRUSHOBJ* brush = plat_EngCreateSolidBrush(0x0000FF, 0x0000FF);

  LONG dpi = 0, photoW = 0, photoH = 0;
  pxl::Job job = print(2, [&](DrvHostDevice*, SURFOBJ* so) {
    dpi = (LONG)get(dm_, 20);  // the output resolution: device pixels an inch
    photoW = (LONG)(100.0 / 25.4 * dpi + 0.5);
    photoH = (LONG)(66.7 / 25.4 * dpi + 0.5);
    RECTL dst{300, 400, 300 + photoW, 400 + photoH}, src{0, 0, 1200, 800};
    EXPECT_TRUE(stretchBlt()(so, photo.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dst, &src, nullptr,
                             COLORONCOLOR));
    RECTL monoDst{100, 3000, 240, 3040};
    POINTL origin{0, 0};
    EXPECT_TRUE(copyBits()(so, mono.so, nullptr, monoXlate, &monoDst, &origin));
    RECTL maskDst{500, 3500, 540, 3530};
    POINTL brushOrg{0, 0};
    EXPECT_TRUE(bitBlt()(so, mask.so, nullptr, nullptr, nullptr, &maskDst, &origin, nullptr, brush, &brushOrg,
                         0xB8B8));
  });
  plat_EngDeleteBrush(brush);
  plat_EngDeleteXlate(monoXlate);
  ASSERT_GT(dpi, 0);

  const std::vector<Image> images = imagesOf(job);
  ASSERT_EQ(images.size(), 3u) << pxl::listing(job);

  // The photo: JPEG, direct RGB, at its corner, full size, scaled.
  const Image& p = images[0];
  EXPECT_EQ(p.width(), 1200);
  EXPECT_EQ(p.height(), 800);
  EXPECT_EQ(p.destWidth(), photoW);
  EXPECT_EQ(p.destHeight(), photoH);
  EXPECT_EQ(p.begin->num(kColorMapping), 0);
  EXPECT_EQ(p.begin->num(kColorDepth), 2);
  ASSERT_TRUE(p.cursor && p.colourSpace);
  EXPECT_EQ(p.cursor->num(kPoint, 0), 300);
  EXPECT_EQ(p.cursor->num(kPoint, 1), 400);
  EXPECT_EQ(p.colourSpace->num(kColorSpace), 2);
  ASSERT_EQ(p.reads.size(), 1u);
  EXPECT_EQ(p.compression(), kJPEG);
  int jw = 0, jh = 0, jc = 0;
  ASSERT_TRUE(jpegSize(p.reads[0]->data, &jw, &jh, &jc));
  EXPECT_EQ(jw, 1200);
  EXPECT_EQ(jh, 800);
  EXPECT_EQ(jc, 3);
  EXPECT_LT(p.reads[0]->data.size(), 1200u * 800 * 3 / 4);

  // The 1-bit image: indexed, 1 bit, its palette black then white, rows as
  // drawn.
  const Image& m = images[1];
  EXPECT_EQ(m.width(), 70);
  EXPECT_EQ(m.height(), 20);
  EXPECT_EQ(m.destWidth(), 140);
  EXPECT_EQ(m.destHeight(), 40);
  EXPECT_EQ(m.begin->num(kColorMapping), 1);
  EXPECT_EQ(m.begin->num(kColorDepth), 0);
  EXPECT_EQ(m.cursor->num(kPoint, 0), 100);
  EXPECT_EQ(m.cursor->num(kPoint, 1), 3000);
  EXPECT_EQ(m.colourSpace->num(kColorSpace), 2);
  EXPECT_EQ(m.colourSpace->find(kPaletteData)->value.bytes(), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
  EXPECT_EQ(m.compression(), kNoCompression);
  auto monoRows = m.rows(1);
  ASSERT_EQ(monoRows.size(), 20u);
  for (LONG y = 0; y < 20; ++y) EXPECT_EQ(0, memcmp(monoRows[y].data(), mono.row(y), 9)) << y;

  // The masked image: 1 bit, black and white palette, white pixels 1.
  const Image& k = images[2];
  EXPECT_EQ(k.width(), 40);
  EXPECT_EQ(k.height(), 30);
  EXPECT_EQ(k.begin->num(kColorMapping), 1);
  EXPECT_EQ(k.begin->num(kColorDepth), 0);
  EXPECT_EQ(k.cursor->num(kPoint, 0), 500);
  EXPECT_EQ(k.cursor->num(kPoint, 1), 3500);
  EXPECT_EQ(k.colourSpace->find(kPaletteData)->value.bytes(), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
  ASSERT_TRUE(k.rop);
  EXPECT_EQ(k.rop->num(kROP3), 0xB8);
  auto maskRows = k.rows(1);
  ASSERT_EQ(maskRows.size(), 30u);
  EXPECT_EQ(maskRows[0], (std::vector<uint8_t>{0xFF, 0xFF, 0xF0, 0x00, 0x00}));
  EXPECT_EQ(maskRows[29], (std::vector<uint8_t>{0x00, 0x00, 0x0F, 0xFF, 0xFF}));
}

TEST_F(Images, DirectRowsGoInRedGreenBlueOrderCompressedAsTheModelAsks) {
  Bitmap bmp(5, 3, BMF_24BPP);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 5; ++x) bmp.set24(x, y, (uint8_t)(10 * x), (uint8_t)(100 + y), 200);
  auto draw = [&](DrvHostDevice*, SURFOBJ* so) {
    RECTL dst{10, 20, 15, 23};
    POINTL origin{0, 0};
    EXPECT_TRUE(copyBits()(so, bmp.so, nullptr, nullptr, &dst, &origin));
  };
  // None: the rows as sent.
  const pxl::Job plainJob = print(0, draw);
  std::vector<Image> plain = imagesOf(plainJob);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].compression(), kNoCompression);
  auto rows = plain[0].rows(24);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1],
            (std::vector<uint8_t>{0, 101, 200, 10, 101, 200, 20, 101, 200, 30, 101, 200, 40, 101, 200}));
  // Run-length or delta-row (any other value): delta-row in RGB.
  const pxl::Job packedJob = print(1, draw);
  std::vector<Image> packed = imagesOf(packedJob);
  ASSERT_EQ(packed.size(), 1u);
  EXPECT_EQ(packed[0].compression(), kDeltaRow);
  // JPEG is not worth it for so small an image: sent as it is.
  const pxl::Job smallJob = print(2, draw);
  std::vector<Image> small = imagesOf(smallJob);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].compression(), kNoCompression);
}

TEST_F(Images, TheRop4DecidesBetweenFillsImagesAndTheEngine) {
  Bitmap bmp(8, 8, BMF_24BPP);
  Bitmap eight(8, 8, BMF_8BPP);
  BRUSHOBJ* brush = plat_EngCreateSolidBrush(0x00FF00, 0x00FF00);
  std::vector<PlatEngCall> calls;
  pxl::Job job = print(0, [&](DrvHostDevice* dev, SURFOBJ* so) {
    RECTL r{0, 0, 8, 8};
    POINTL origin{0, 0};
    // A source that is not a plain bitmap: the target is erased to white.
    EXPECT_TRUE(copyBits()(so, so, nullptr, nullptr, &r, &origin));
    // A mask with 0xAAF0 goes to the engine; without one it is a brush fill.
    EXPECT_TRUE(
        bitBlt()(so, nullptr, bmp.so, nullptr, nullptr, &r, nullptr, &origin, brush, &origin, 0xAAF0));
    EXPECT_TRUE(
        bitBlt()(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush, &origin, 0xAAF0));
    // Black and white fills.
    EXPECT_TRUE(
        bitBlt()(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0x0000));
    EXPECT_TRUE(
        bitBlt()(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
    // 24 bits without a translation are drawn; 8 bits without one fail.
    EXPECT_TRUE(
        bitBlt()(so, bmp.so, nullptr, nullptr, nullptr, &r, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_FALSE(
        bitBlt()(so, eight.so, nullptr, nullptr, nullptr, &r, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    // Missing arguments.
    SetLastError(0);
    EXPECT_FALSE(
        bitBlt()(nullptr, bmp.so, nullptr, nullptr, nullptr, &r, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(copyBits()(so, nullptr, nullptr, nullptr, &r, &origin));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(
        stretchBlt()(so, bmp.so, nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, 3));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    calls = plat_EngRecordedCalls(dev->hsurf);
  });
  plat_EngDeleteBrush(brush);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "EngEraseSurface");
  EXPECT_EQ(calls[0].rop4, 0xFFFFFFFFu);
  EXPECT_EQ(calls[1].name, "EngBitBlt");
  EXPECT_EQ(calls[1].rop4, 0xAAF0u);
  // The brush fill and the two solid fills are rectangles; one image.
  EXPECT_EQ(job.all(kRectangle).size(), 3u) << pxl::listing(job);
  EXPECT_EQ(imagesOf(job).size(), 1u);
}

TEST_F(Images, TheSourcePointIsKeptInsideTheSource) {
  Bitmap bmp(100, 2, BMF_24BPP);
  for (LONG x = 0; x < 100; ++x) bmp.set24(x, 0, (uint8_t)x, 0, 0), bmp.set24(x, 1, (uint8_t)x, 1, 1);
  pxl::Job job = print(0, [&](DrvHostDevice*, SURFOBJ* so) {
    RECTL r{0, 0, 100, 2};
    POINTL at{-5, 0};
    EXPECT_TRUE(bitBlt()(so, bmp.so, nullptr, nullptr, nullptr, &r, &at, nullptr, nullptr, nullptr, 0xCCCC));
  });
  auto images = imagesOf(job);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width(), 95);
  EXPECT_EQ(images[0].destWidth(), 100);
  auto rows = images[0].rows(24);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], 0) << "from source column 0";
  EXPECT_EQ(rows[0][3 * 94], 94);
}

TEST_F(Images, OnATurnedPageOnlyImagesOver64PixelsBothWaysAreTurned) {
  Bitmap tall(64, 1000, BMF_24BPP);
  Bitmap square(65, 65, BMF_24BPP);
  square.set24(0, 0, 255, 0, 0);  // top left red
  pxl::Job job = print(0, [&](DrvHostDevice* dev, SURFOBJ* so) {
    // The page is started as a drawing call starts it; then its images are
    // turned.
    ASSERT_EQ(jobCtrl_informStartDDI(&pdevOf(dev)->job), 0);
    pdevOf(dev)->job.pageCtrl.imageRotation = 1;
    RECTL r1{0, 0, 64, 1000}, r2{200, 300, 265, 365};
    POINTL origin{0, 0};
    EXPECT_TRUE(
        bitBlt()(so, tall.so, nullptr, nullptr, nullptr, &r1, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_TRUE(
        bitBlt()(so, square.so, nullptr, nullptr, nullptr, &r2, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  });
  auto images = imagesOf(job);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].rotationBefore, 0);
  EXPECT_EQ(images[0].width(), 64);
  EXPECT_EQ(images[0].height(), 1000);
  EXPECT_EQ(images[1].rotationBefore, 90);
  EXPECT_EQ(images[1].rotationAfter, 270);
  EXPECT_EQ(images[1].cursor->num(kPoint, 0), -(300 + 65));
  EXPECT_EQ(images[1].cursor->num(kPoint, 1), 200);
  // Turned clockwise: the first row is the last column.
  auto rows = images[1].rows(24);
  ASSERT_EQ(rows.size(), 65u);
  EXPECT_EQ(rows[0][64 * 3], 255);
  EXPECT_EQ(rows[0][0], 0);
}

TEST_F(Images, ALargerSourceGoesAtFullSizeWithTheTargetsSize) {
  Bitmap bmp(200, 100, BMF_24BPP);
  pxl::Job job = print(0, [&](DrvHostDevice*, SURFOBJ* so) {
    RECTL dst{50, 60, 150, 110}, src{0, 0, 200, 100};
    BRUSHOBJ* none = nullptr;
    EXPECT_TRUE(stretchBltROP()(so, bmp.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dst, &src, nullptr,
                                COLORONCOLOR, none, 0xCCCC));
  });
  auto images = imagesOf(job);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width(), 200);
  EXPECT_EQ(images[0].height(), 100);
  EXPECT_EQ(images[0].destWidth(), 100);
  EXPECT_EQ(images[0].destHeight(), 50);
}

TEST_F(Images, DeferredImagesAreWrittenByTheFlushRopAndAtThePageEnd) {
  const RECTL page{0, 0, 4000, 4000};
  CLIPOBJ* clip = plat_EngCreateClipRect(&page);
  auto defer = [&](PDEV* pdev, uint8_t red, LONG x) { deferImage(pdev->job.imageList, clip, red, x); };
  size_t waitingAfterFlush = 99;
  pxl::Job job = print(0, [&](DrvHostDevice* dev, SURFOBJ* so) {
    PDEV* pdev = pdevOf(dev);
    defer(pdev, 0x30, 100);
    defer(pdev, 0x31, 200);
    RECTL r{0, 0, 8, 8};
    EXPECT_TRUE(
        bitBlt()(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xAAAA));
    waitingAfterFlush = pdev->job.imageList->count;
    defer(pdev, 0x32, 300);
  });
  plat_EngDeleteClip(clip);
  EXPECT_EQ(waitingAfterFlush, 0u);
  auto images = imagesOf(job);
  ASSERT_EQ(images.size(), 3u) << pxl::listing(job);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(images[i].cursor->num(kPoint, 0), 100 * (i + 1));
    EXPECT_EQ(images[i].rop->num(kROP3), 0xCC);
    auto rows = images[i].rows(24);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<uint8_t>{(uint8_t)(0x30 + i), 2, 1, (uint8_t)(0x30 + i), 5, 4}));
  }
  // The flush wrote only the images; the last one went out before the page end.
  EXPECT_TRUE(job.all(kRectangle).empty());
  const pxl::Operator* lastEnd = job.all(kEndImage).back();
  EXPECT_LT(lastEnd, job.all(kEndPage).back());
}

TEST_F(Images, DeferredImagesOfAnAbortedJobAreFreed) {
  const RECTL page{0, 0, 4000, 4000};
  CLIPOBJ* clip = plat_EngCreateClipRect(&page);
  const size_t blocks = plat_LiveGlobalBlocks();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr) << GetLastError();
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Images"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev));
  ASSERT_EQ(jobCtrl_informStartDDI(&pdevOf(dev)->job), 0);
  deferImage(pdevOf(dev)->job.imageList, clip, 0x40, 10);
  deferImage(pdevOf(dev)->job.imageList, clip, 0x41, 20);
  EXPECT_EQ(pdevOf(dev)->job.imageList->count, 2u);
  EXPECT_TRUE(drvhost_EndDoc(host_, dev, ED_ABORTDOC));
  EXPECT_EQ(pdevOf(dev)->job.imageList, nullptr);
  drvhost_DisableDevice(host_, dev);
  plat_EngDeleteClip(clip);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks);
  plat_ClearJobs();
}

TEST(ImageOut, AnImageWithoutAClipObjectIsNotDeferred) {
  ImageLinkAnchor* list = nullptr;
  ASSERT_EQ(Imagelink_AllocImagelink(&list), 0);
  ImageHdr hdr;
  HGLOBAL h = GlobalAlloc(GHND, 6);
  LPBYTE d = (LPBYTE)GlobalLock(h);
  const RECTL target{0, 0, 2, 1};
  EXPECT_EQ(Image_SaveDataToImagelink(list, nullptr, &target, &hdr, &h, &d), -1);
  EXPECT_EQ(Image_SaveDataToImagelink(nullptr, nullptr, &target, &hdr, &h, &d), -1);
  EXPECT_EQ(list->count, 0u);
  EXPECT_NE(h, nullptr) << "the data stay the caller's";
  EXPECT_NE(d, nullptr);
  ImageClipInfo info{};
  CLIPOBJ odd{1, {0, 0, 1, 1}, 2, 0, 0, 0};
  EXPECT_EQ(Image_MakeClipInfo(&target, &odd, &info), -1) << "an unknown complexity";
  GlobalUnlock(h);
  GlobalFree(h);
  Imagelink_FreeImagelink(&list);
}

TEST_F(Images, PaletteImagesTakeTheTranslationsColoursInRedGreenBlueOrder) {
  Bitmap eight(4, 2, BMF_8BPP), four(4, 2, BMF_4BPP);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) eight.row(y)[x] = (uint8_t)((x + y) % 4);
  four.row(0)[0] = 0x01, four.row(0)[1] = 0x23, four.row(1)[0] = 0x32, four.row(1)[1] = 0x10;
  const ULONG table[4] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  XLATEOBJ* xlate = plat_EngCreateXlateTable(table, 4, nullptr, 0);
  const pxl::Job job = print(0, [&](DrvHostDevice*, SURFOBJ* so) {
    RECTL r{0, 0, 4, 2};
    POINTL origin{0, 0};
    EXPECT_TRUE(copyBits()(so, eight.so, nullptr, xlate, &r, &origin));
    EXPECT_TRUE(copyBits()(so, four.so, nullptr, xlate, &r, &origin));
  });
  plat_EngDeleteXlate(xlate);
  auto images = imagesOf(job);
  ASSERT_EQ(images.size(), 2u) << pxl::listing(job);
  const std::vector<uint8_t> palette{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
  // A four-entry table under an 8-bit and a 4-bit image: each palette has
  // exactly the entries its depth can index, the table's four first and
  // black after them.
  const size_t entries[2] = {256, 16};
  for (size_t k = 0; k < 2; ++k) {
    const Image& i = images[k];
    EXPECT_EQ(i.begin->num(kColorMapping), 1);
    EXPECT_EQ(i.colourSpace->num(kColorSpace), 2);
    std::vector<uint8_t> sent = i.colourSpace->find(kPaletteData)->value.bytes();
    ASSERT_EQ(sent.size(), 3 * entries[k]);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 12), palette);
    EXPECT_EQ(std::count(sent.begin() + 12, sent.end(), 0), (long)sent.size() - 12);
  }
  EXPECT_EQ(images[0].begin->num(kColorDepth), 2);
  EXPECT_EQ(images[0].rows(8)[1], (std::vector<uint8_t>{1, 2, 3, 0}));
  EXPECT_EQ(images[1].begin->num(kColorDepth), 1);
  EXPECT_EQ(images[1].rows(4)[1], (std::vector<uint8_t>{0x32, 0x10}));
}

TEST_F(Images, ADeferredImageIsDrawnInsideItsOwnComplexClip) {
  const RECTL parts[2] = {{0, 0, 50, 50}, {50, 50, 100, 100}};
  CLIPOBJ* clip = plat_EngCreateClipComplex(parts, 2, nullptr);
  const pxl::Job job = print(0, [&](DrvHostDevice* dev, SURFOBJ* so) {
    ASSERT_EQ(jobCtrl_informStartDDI(&pdevOf(dev)->job), 0);
    deferImage(pdevOf(dev)->job.imageList, clip, 0x50, 10);
    ASSERT_NE(pdevOf(dev)->job.imageList->first, nullptr);
    EXPECT_NE(pdevOf(dev)->job.imageList->first->clip.pathData, nullptr) << "the clip's outline is kept";
    RECTL r{0, 0, 8, 8};
    EXPECT_TRUE(
        bitBlt()(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xAAAA));
  });
  plat_EngDeleteClip(clip);
  auto images = imagesOf(job);
  ASSERT_EQ(images.size(), 1u);
  // The clip path is set between the image's ROP and the image.
  const pxl::Operator* clipOp = nullptr;
  for (const pxl::Operator& op : job.ops)
    if (op.tag == 0x62 && &op > images[0].rop && &op < images[0].begin) clipOp = &op;
  EXPECT_NE(clipOp, nullptr) << pxl::listing(job);
}

TEST_F(Images, AnInvertedTargetMirrorsTheImage) {
  Bitmap bmp(3, 2, BMF_24BPP);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) bmp.set24(x, y, (uint8_t)(10 * x + y), 0, 0);
  const pxl::Job job = print(0, [&](DrvHostDevice*, SURFOBJ* so) {
    RECTL mirrored{13, 22, 10, 20}, src{0, 0, 3, 2};
    EXPECT_TRUE(stretchBlt()(so, bmp.so, nullptr, nullptr, nullptr, nullptr, nullptr, &mirrored, &src,
                             nullptr, COLORONCOLOR));
  });
  auto images = imagesOf(job);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].cursor->num(kPoint, 0), 10);
  EXPECT_EQ(images[0].cursor->num(kPoint, 1), 20);
  auto rows = images[0].rows(24);
  ASSERT_EQ(rows.size(), 2u);
  // Right to left and bottom to top: the first row sent is the last source
  // row, its first pixel the source's last column.
  EXPECT_EQ(rows[0][0], 21);
  EXPECT_EQ(rows[0][6], 1);
  EXPECT_EQ(rows[1][0], 20);
}

TEST_F(Images, AReductionToTheTargetResolutionSendsFewerPixels) {
  Bitmap bmp(400, 200, BMF_24BPP);
  for (LONG y = 0; y < 200; ++y)
    for (LONG x = 0; x < 400; ++x) bmp.set24(x, y, 80, 160, 240);
  LONG dpi = 0;
  const pxl::Job job = print(0,
                             [&](DrvHostDevice*, SURFOBJ* so) {
                               dpi = (LONG)get(dm_, 20);
                               RECTL r{0, 0, 400, 200};
                               POINTL origin{0, 0};
                               EXPECT_TRUE(bitBlt()(so, bmp.so, nullptr, nullptr, nullptr, &r, &origin,
                                                    nullptr, nullptr, nullptr, 0xCCCC));
                             },
                             {{1302, 1, 8}, {350, 300, 3}});
  ASSERT_EQ(dpi, 600);
  auto images = imagesOf(job);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width(), 200);
  EXPECT_EQ(images[0].height(), 100);
  EXPECT_EQ(images[0].destWidth(), 400);
  EXPECT_EQ(images[0].destHeight(), 200);
  auto rows = images[0].rows(24);
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows[50][3 * 100], 80);
  EXPECT_EQ(rows[50][3 * 100 + 2], 240);
}

class MonoImages : public Images {
 protected:
  const char* model() const override { return "m28"; }
};

TEST_F(MonoImages, ColourImagesGoAsGreyRunLengthImages) {
  Bitmap bmp(6, 3, BMF_24BPP);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 6; ++x) bmp.set24(x, y, 255, 255, 255);
  bmp.set24(0, 0, 0, 0, 0);
  const pxl::Job job = print(1, [&](DrvHostDevice*, SURFOBJ* so) {
    RECTL r{10, 10, 16, 13};
    POINTL origin{0, 0};
    EXPECT_TRUE(
        bitBlt()(so, bmp.so, nullptr, nullptr, nullptr, &r, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  });
  auto images = imagesOf(job);
  ASSERT_EQ(images.size(), 1u) << pxl::listing(job);
  EXPECT_EQ(images[0].colourSpace->num(kColorSpace), 1);
  EXPECT_EQ(images[0].begin->num(kColorMapping), 0);
  EXPECT_EQ(images[0].width(), 6);
  EXPECT_EQ(images[0].compression(), kRLE);
  // The run-length (PackBits) block unpacked: rows of 6 grey bytes and 2 fill bytes.
  std::vector<uint8_t> raw;
  const std::vector<uint8_t>& packed = images[0].reads[0]->data;
  for (size_t i = 0; i < packed.size();) {
    const int8_t n = (int8_t)packed[i++];
    if (n >= 0) {
      for (int k = 0; k <= n && i < packed.size(); ++k) raw.push_back(packed[i++]);
    } else if (n != -128 && i < packed.size()) {
      raw.insert(raw.end(), (size_t)(1 - n), packed[i++]);
    }
  }
  ASSERT_EQ(raw.size(), 24u);
  EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + 6),
            (std::vector<uint8_t>{0, 255, 255, 255, 255, 255}));
  EXPECT_EQ(raw[8], 255);
}

// The image/colour engine: it learns each image of a series and then
// converts each (here it inverts every byte).
std::vector<std::string> g_engine;
DWORD WINAPI zivLoad(LPCWSTR) { return 9; }
INT WINAPI zivFree(DWORD) { return 0; }
INT WINAPI zivBegin(DWORD, BYTE) {
  g_engine.push_back("Begin");
  return 0;
}
INT WINAPI zivLearn(DWORD, const BYTE*, LONG width, LONG height) {
  g_engine.push_back("Learn " + std::to_string(width) + "x" + std::to_string(height));
  return 0;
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

TEST_F(Images, BandsOfOnePictureWaitForTheEngineAndGoOutBeforeTheNextDrawing) {
  static const PlatFakeExport engine[] = {
      {"ZIV_LoadZIV32", (void*)zivLoad},
      {"ZIV_FreeZIV32", (void*)zivFree},
      {"ZIV_CreateParam_Begin32", (void*)zivBegin},
      {"ZIV_CreateParam32", (void*)zivLearn},
      {"ZIV_CreateParam_End32", (void*)zivEnd},
      {"ZIV_DeleteParam32", (void*)zivDelete},
      {"ZIV_ColorConvert32", (void*)zivConvert},
  };
  plat_RegisterFakeModule("ombrziv.dll", engine, 7);
  g_engine.clear();
  Bitmap band(10, 4, BMF_24BPP);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 10; ++x) band.set24(x, y, 200, 100, (uint8_t)(x + y));
  CLIPOBJ* clip = plat_EngCreateClipTrivial();
  std::vector<DWORD> waiting;
  // Colour management on with the image/colour engine.
  const pxl::Job job = print(0,
                             [&](DrvHostDevice* dev, SURFOBJ* so) {
                               PDEV* pdev = pdevOf(dev);
                               POINTL origin{0, 0};
                               for (LONG i = 0; i < 2; ++i) {
                                 RECTL r{100, 100 + 4 * i, 110, 104 + 4 * i};
                                 EXPECT_TRUE(bitBlt()(so, band.so, nullptr, clip, nullptr, &r, &origin,
                                                      nullptr, nullptr, nullptr, 0xCCCC));
                                 waiting.push_back(pdev->job.imageList->count);
                               }
                               // A fill is drawn after the waiting bands.
                               RECTL fill{0, 0, 8, 8};
                               EXPECT_TRUE(bitBlt()(so, nullptr, nullptr, nullptr, nullptr, &fill, nullptr,
                                                    nullptr, nullptr, nullptr, 0));
                               waiting.push_back(pdev->job.imageList->count);
                             },
                             {{293, 2, 3}, {270, 2, 3}, {291, 1, 3}});
  plat_EngDeleteClip(clip);
  EXPECT_EQ(waiting, (std::vector<DWORD>{1, 2, 0}));
  // One learning pass and one converting pass for the series; the last
  // Delete is the job end's.
  EXPECT_EQ(g_engine, (std::vector<std::string>{"Begin", "Learn 10x4", "Learn 10x4", "End", "Convert",
                                                "Convert", "Delete", "Delete"}));
  auto images = imagesOf(job);
  ASSERT_EQ(images.size(), 2u) << pxl::listing(job);
  const pxl::Operator* rect = job.all(kRectangle).empty() ? nullptr : job.all(kRectangle).front();
  ASSERT_NE(rect, nullptr);
  EXPECT_LT(job.all(kEndImage).back(), rect);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(images[i].cursor->num(kPoint, 1), 100 + 4 * i);
    auto rows = images[i].rows(24);
    ASSERT_EQ(rows.size(), 4u);
    // Red, green, blue of (200, 100, 3 + y) as the engine turned them.
    EXPECT_EQ(rows[3][0], 55);
    EXPECT_EQ(rows[3][1], 155);
    EXPECT_EQ(rows[3][2], 252);
  }
}

}  // namespace
