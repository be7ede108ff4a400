// The kernel build's blits, images and image links: the raster operations
// each entry classifies, the images and their pixels as the strict PCL XL
// reader reads them, and the link commands around bands of one picture.
#include "km_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "km_draw_fixture.h"
#include "pesc.h"

namespace {

using kmtest::Bytes;

enum : uint8_t {
  kSetBrushSource = 0x63,
  kSetCursor = 0x6B,
  kSetPageRotation = 0x76,
  kSetROP = 0x7B,
  kRectangle = 0xA0,
  kBeginImage = 0xB0,
  kReadImage = 0xB1,
  kEndImage = 0xB2,
};
enum : uint16_t {
  aGrayLevel = 0x09,
  aRGBColor = 0x0B,
  aPageAngle = 0x29,
  aROP3 = 0x2C,
  aBoundingBox = 0x42,
  aPoint = 0x4C,
  aColorDepth = 0x62,
  aColorMapping = 0x64,
  aDestinationSize = 0x67,
  aSourceHeight = 0x6B,
  aSourceWidth = 0x6C,
};

class KmImage : public kmtest::KmDraw {
 protected:
  // A top-down bitmap of the given rows (each padded to 32 bits).
  SURFOBJ* image(LONG cx, LONG cy, ULONG format, const std::vector<BYTE>& rows) {
    const LONG bpp = format == BMF_1BPP    ? 1
                     : format == BMF_4BPP  ? 4
                     : format == BMF_8BPP  ? 8
                     : format == BMF_16BPP ? 16
                     : format == BMF_24BPP ? 24
                                           : 32;
    const LONG stride = (cx * bpp + 31) / 32 * 4;
    keep_.push_back(rows);
    keep_.back().resize((size_t)stride * cy, 0);
    return bitmap(cx, cy, format, keep_.back().data(), stride);
  }
  // A 24-bit band of w x h whose pixel (x, y) is (x, y, 7).
  SURFOBJ* band(LONG w, LONG h) {
    std::vector<BYTE> px((size_t)((w * 3 + 3) / 4 * 4) * h);
    const LONG stride = (w * 3 + 3) / 4 * 4;
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        px[y * stride + 3 * x] = (BYTE)x;
        px[y * stride + 3 * x + 1] = (BYTE)y;
        px[y * stride + 3 * x + 2] = 7;
      }
    return image(w, h, BMF_24BPP, px);
  }
  XLATEOBJ* identity() { return objects_.identity(); }
  BOOL copy(SURFOBJ* src, RECTL dest, POINTL at = {0, 0}, XLATEOBJ* xlo = nullptr) {
    return DDI_DrvCopyBits(so_, src, nullptr, xlo, &dest, &at);
  }
  BOOL blt(SURFOBJ* src, SURFOBJ* mask, RECTL dest, ROP4 rop, BRUSHOBJ* brush = nullptr,
           XLATEOBJ* xlo = nullptr, POINTL at = {0, 0}) {
    POINTL maskAt{0, 0};
    return DDI_DrvBitBlt(so_, src, mask, nullptr, xlo, &dest, src ? &at : nullptr, mask ? &maskAt : nullptr,
                         brush, nullptr, rop);
  }
  // The image data of the n-th ReadImage.
  static std::vector<uint8_t> data(const kmtest::Stream& s, size_t n = 0) {
    return s.job().all(kReadImage).at(n)->data;
  }
  std::vector<std::vector<BYTE>> keep_;
};

TEST_F(KmImage, BlacknessAndWhitenessFillWithGreyAndAPlainCopyOfTheDestinationWritesOnlyALinkEnd) {
  struct Case {
    ROP4 rop;
    double grey;
  };
  for (const Case& c : {Case{0x0000, 0}, Case{0xFFFF, 255}}) {
    ASSERT_TRUE(blt(nullptr, nullptr, RECTL{10, 20, 110, 220}, c.rop));
    kmtest::Stream s = stream();
    ASSERT_EQ(s.count(kSetBrushSource), 1u) << c.rop;
    EXPECT_EQ(s.job().all(kSetBrushSource)[0]->num(aGrayLevel), c.grey);
    // ROP 240, written once: the writer skips a repeated ROP.
    if (c.rop == 0x0000) {
      EXPECT_EQ(s.job().all(kSetROP).at(0)->num(aROP3), 240);
    } else {
      EXPECT_EQ(s.count(kSetROP), 0u);
    }
    ASSERT_EQ(s.count(kRectangle), 1u);
    EXPECT_EQ(s.job().all(kRectangle)[0]->find(aBoundingBox)->value.v,
              (std::vector<double>{10, 20, 110, 220}));
  }
  // With a link open, 0xAAAA closes it and writes nothing else.
  ASSERT_TRUE(copy(band(20, 4), RECTL{0, 0, 20, 4}));
  EXPECT_EQ(stream().codes(), (std::vector<int>{148}));
  ASSERT_TRUE(blt(nullptr, nullptr, RECTL{0, 0, 5, 5}, 0xAAAA));
  kmtest::Stream s = stream();
  EXPECT_EQ(s.codes(), (std::vector<int>{149}));
  EXPECT_TRUE(s.job().ops.empty());
}

TEST_F(KmImage, PatternAndDestinationWithAMaskGoToTheEngineWithoutOneTheyFill) {
  SURFOBJ* mask = image(8, 8, BMF_1BPP, std::vector<BYTE>(32, 0xF0));
  ASSERT_TRUE(blt(nullptr, mask, RECTL{0, 0, 8, 8}, 0xAAF0, solid(0x0000FF)));
  const auto calls = plat_EngRecordedCalls(hsurf_);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "EngBitBlt");
  EXPECT_EQ(calls[0].rop4, 0xAAF0u);
  EXPECT_TRUE(stream().job().ops.empty());

  ASSERT_TRUE(blt(nullptr, nullptr, RECTL{0, 0, 8, 8}, 0xAAF0, solid(0x0000FF)));
  kmtest::Stream s = stream();
  EXPECT_EQ(plat_EngRecordedCalls(hsurf_).size(), 1u);
  EXPECT_EQ(s.job().all(kSetBrushSource)[0]->find(aRGBColor)->value.v, (std::vector<double>{0xFF, 0, 0}));
  EXPECT_EQ(s.count(kRectangle), 1u);
}

TEST_F(KmImage, EqualRopBytesIgnoreTheMask) {
  SURFOBJ* mask = image(4, 4, BMF_1BPP, std::vector<BYTE>(16, 0x50));
  ASSERT_TRUE(blt(band(4, 4), mask, RECTL{0, 0, 4, 4}, 0xCCCC));
  kmtest::Stream s = stream();
  EXPECT_EQ(s.job().all(kSetROP)[0]->num(aROP3), 0xCC);
  ASSERT_EQ(s.count(kBeginImage), 1u);
  EXPECT_EQ(plat_EngRecordedCalls(hsurf_).size(), 0u);
  // A plain copy of a 24-bit source: a link of its own.
  EXPECT_EQ(s.codes(), (std::vector<int>{148}));
}

TEST_F(KmImage, BandsOfOnePictureFormOneLinkAndAnotherEntryStartsANewOne) {
  ASSERT_TRUE(copy(band(1000, 64), RECTL{0, 0, 1000, 64}));
  ASSERT_TRUE(copy(band(1000, 64), RECTL{0, 64, 1000, 128}));
  ASSERT_TRUE(copy(band(1000, 20), RECTL{0, 128, 1000, 148}));
  kmtest::Stream s = stream();
  ASSERT_TRUE(s.xl.ok) << s.xl.describe();
  EXPECT_EQ(s.codes(), (std::vector<int>{148}));
  EXPECT_EQ(s.count(kBeginImage), 3u);
  // The pixels as the source holds them, blue first.
  const std::vector<uint8_t> first = data(s, 0);
  ASSERT_EQ(first.size(), 1000u * 64 * 3);
  EXPECT_EQ(std::vector<uint8_t>(first.begin() + 3 * 1000 * 5 + 3 * 9, first.begin() + 3 * 1000 * 5 + 3 * 10),
            (std::vector<uint8_t>{9, 5, 7}));

  RECTL dest{0, 148, 1000, 212}, src{0, 0, 1000, 64};
  ASSERT_TRUE(DDI_DrvStretchBlt(so_, band(1000, 64), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src,
                                nullptr, COLORONCOLOR));
  kmtest::Stream next = stream();
  EXPECT_EQ(next.codes(), (std::vector<int>{149, 148}));
  ASSERT_EQ(next.commands[1].beforeOp, next.commands[0].beforeOp);
  // A fill closes the link before it draws.
  ASSERT_TRUE(blt(nullptr, nullptr, RECTL{0, 0, 5, 5}, 0xFFFF));
  EXPECT_EQ(stream().codes(), (std::vector<int>{149}));
}

TEST_F(KmImage, ABlackAndWhiteSourceUnderTheMaskRopsGoesAsAOneBitImage) {
  // 4 bits, 7 pixels wide: a white pixel where the index is 1.
  const std::vector<BYTE> rows = {0x10, 0x10, 0x11, 0x00, 0x01, 0x01, 0x01, 0x10, 0x00, 0x00, 0x00, 0x10};
  XLATEOBJ* bw = table({0x000000, 0xFFFFFF, 0x000000, 0x000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(blt(image(7, 3, BMF_4BPP, rows), nullptr, RECTL{0, 0, 7, 3}, 0xB8B8, solid(0x0000FF), bw));
  kmtest::Stream s = stream();
  ASSERT_EQ(s.count(kBeginImage), 1u);
  const pxl::Operator* begin = s.job().all(kBeginImage)[0];
  EXPECT_EQ(begin->num(aColorDepth), 0);  // one bit
  EXPECT_EQ(begin->num(aColorMapping), 1);
  // Pixels 1 0 1 0 1 1 0 / 0 1 0 1 0 1 1 / 0 0 0 0 0 0 1.
  EXPECT_EQ(data(s), (std::vector<uint8_t>{0xAC, 0x56, 0x02}));
  EXPECT_EQ(s.codes(), (std::vector<int>{}));  // no link for a mask

  // A grey pixel keeps it an image.
  XLATEOBJ* grey = table({0x000000, 0x808080, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(blt(image(7, 3, BMF_4BPP, rows), nullptr, RECTL{0, 0, 7, 3}, 0xB8B8, solid(0x0000FF), grey));
  EXPECT_EQ(stream().job().all(kBeginImage)[0]->num(aColorDepth), 1);
}

TEST_F(KmImage, AMirroredEightBitMaskReversesEveryRowBitByBit) {
  // 10 x 2, 8 bits: white where the index is 1.
  const std::vector<BYTE> rows = {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  XLATEOBJ* bw = table(std::vector<ULONG>{0x000000, 0xFFFFFF});
  ASSERT_TRUE(blt(image(10, 2, BMF_8BPP, rows), nullptr, RECTL{110, 0, 100, 2}, 0xE2E2, solid(0), bw));
  kmtest::Stream s = stream();
  ASSERT_EQ(s.count(kBeginImage), 1u);
  EXPECT_EQ(s.job().all(kSetCursor)[0]->find(aPoint)->value.v, (std::vector<double>{100, 0}));
  EXPECT_EQ(s.job().all(kBeginImage)[0]->find(aDestinationSize)->value.v, (std::vector<double>{10, 2}));
  // 1100000001 becomes 1000000011, 0010000000 becomes 0000000100.
  EXPECT_EQ(data(s), (std::vector<uint8_t>{0x80, 0xC0, 0x01, 0x00}));
}

TEST_F(KmImage, ARectangleWithRightLeftOfLeftIsDrawnMirroredWithAPositiveWidth) {
  ASSERT_TRUE(copy(band(3, 2), RECTL{50, 10, 20, 40}));
  kmtest::Stream s = stream();
  EXPECT_EQ(s.job().all(kSetCursor)[0]->find(aPoint)->value.v, (std::vector<double>{20, 10}));
  EXPECT_EQ(s.job().all(kBeginImage)[0]->find(aDestinationSize)->value.v, (std::vector<double>{30, 30}));
  EXPECT_EQ(data(s), (std::vector<uint8_t>{2, 0, 7, 1, 0, 7, 0, 0, 7, 2, 1, 7, 1, 1, 7, 0, 1, 7}));
  // Flipped: the last row first.
  ASSERT_TRUE(copy(band(3, 2), RECTL{20, 40, 50, 10}));
  EXPECT_EQ(data(stream()), (std::vector<uint8_t>{0, 1, 7, 1, 1, 7, 2, 1, 7, 0, 0, 7, 1, 0, 7, 2, 0, 7}));
}

TEST_F(KmImage, OnlyImagesOfAtLeastSixtyFivePixelsBothWaysAreTurned) {
  pdev()->job.pageCtrl.imageRotation = 1;
  ASSERT_TRUE(copy(band(64, 2000), RECTL{0, 0, 64, 2000}));
  kmtest::Stream tall = stream();
  EXPECT_EQ(tall.count(kSetPageRotation), 0u);
  const pxl::Operator* b = tall.job().all(kBeginImage)[0];
  EXPECT_EQ(b->num(aSourceWidth), 64);
  EXPECT_EQ(b->num(aSourceHeight), 2000);

  // Square, so the reader accepts the rows the spooler side turns later.
  ASSERT_TRUE(copy(band(70, 70), RECTL{10, 20, 80, 90}));
  kmtest::Stream turned = stream();
  const auto rotations = turned.job().all(kSetPageRotation);
  ASSERT_EQ(rotations.size(), 2u);
  EXPECT_EQ(rotations[0]->num(aPageAngle), 90);
  EXPECT_EQ(rotations[1]->num(aPageAngle), 270);
  EXPECT_EQ(turned.job().all(kBeginImage)[0]->find(aDestinationSize)->value.v, (std::vector<double>{70, 70}));
  EXPECT_EQ(turned.job().all(kSetCursor)[0]->find(aPoint)->value.v, (std::vector<double>{-90, 10}));
}

TEST_F(KmImage, TranslationsOfDeepSourcesGiveDevicePixels) {
  // One 32-bit pixel 0x00112233 (bytes 33 22 11 00) and one 16-bit 5-6-5
  // white pixel.
  const std::vector<BYTE> deep = {0x33, 0x22, 0x11, 0x00};
  ASSERT_TRUE(copy(image(1, 1, BMF_32BPP, deep), RECTL{0, 0, 1, 1}, {0, 0}, identity()));
  EXPECT_EQ(data(stream()), (std::vector<uint8_t>{0x33, 0x22, 0x11}));
  XLATEOBJ* masks =
      objects_.keep(plat_EngCreateXlateMasks(0x0000FF, 0x00FF00, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF));
  ASSERT_TRUE(copy(image(1, 1, BMF_32BPP, deep), RECTL{0, 0, 1, 1}, {0, 0}, masks));
  EXPECT_EQ(data(stream()), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
  masks = objects_.keep(plat_EngCreateXlateMasks(0xF800, 0x07E0, 0x001F, 0xFF0000, 0x00FF00, 0x0000FF));
  ASSERT_TRUE(copy(image(1, 1, BMF_16BPP, {0xFF, 0xFF}), RECTL{0, 0, 1, 1}, {0, 0}, masks));
  EXPECT_EQ(data(stream()), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  // A 1-bit source starting inside a byte is shifted to its first pixel.
  ASSERT_TRUE(copy(image(12, 1, BMF_1BPP, {0x5A, 0xC0}), RECTL{0, 0, 9, 1}, {3, 0}, table({0, 0xFFFFFF})));
  kmtest::Stream one = stream();
  EXPECT_EQ(one.job().all(kBeginImage)[0]->num(aColorDepth), 0);
  EXPECT_EQ(data(one), (std::vector<uint8_t>{0xD6, 0x00}));  // 110101100 from bit 3 on
  // An 8-bit source keeps its indexes under a palette of its table.
  ASSERT_TRUE(copy(image(2, 1, BMF_8BPP, {1, 0}), RECTL{0, 0, 2, 1}, {0, 0}, table({0x0000FF, 0x00FF00})));
  kmtest::Stream s = stream();
  EXPECT_EQ(data(s), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(s.job().all(kBeginImage)[0]->num(aColorMapping), 1);
}

TEST_F(KmImage, SourcesAreReadOnlyInsideTheirBitmap) {
  // A bottom-up 2 x 2 source: its first row in memory is the bottom one.
  const std::vector<BYTE> mem = {1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0};
  keep_.push_back(mem);
  SURFOBJ* up = bitmap(2, 2, BMF_24BPP, keep_.back().data(), 8, true);
  ASSERT_TRUE(copy(up, RECTL{0, 0, 2, 2}));
  EXPECT_EQ(data(stream()), (std::vector<uint8_t>{3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));
  // A negative source point shrinks the image; one beyond the bitmap draws
  // nothing and succeeds.
  ASSERT_TRUE(copy(band(4, 4), RECTL{0, 0, 4, 4}, {-1, -2}));
  const kmtest::Stream shrunk = stream();
  const pxl::Operator* b = shrunk.job().all(kBeginImage)[0];
  EXPECT_EQ(b->num(aSourceWidth), 3);
  EXPECT_EQ(b->num(aSourceHeight), 2);
  ASSERT_TRUE(copy(band(4, 4), RECTL{0, 0, 4, 4}, {4, 0}));
  ASSERT_TRUE(copy(band(4, 4), RECTL{0, 0, 4, 4}, {2, 3}));
  kmtest::Stream cut = stream();
  ASSERT_EQ(cut.count(kBeginImage), 1u);
  EXPECT_EQ(cut.job().all(kBeginImage)[0]->num(aSourceWidth), 2);
  EXPECT_EQ(cut.job().all(kBeginImage)[0]->num(aSourceHeight), 1);
  // An inverted StretchBlt source rectangle names the same pixels.
  RECTL dest{0, 0, 2, 2}, src{3, 3, 1, 1};
  ASSERT_TRUE(DDI_DrvStretchBlt(so_, band(4, 4), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src,
                                nullptr, COLORONCOLOR));
  EXPECT_EQ(data(stream()), (std::vector<uint8_t>{1, 1, 7, 2, 1, 7, 1, 2, 7, 2, 2, 7}));
}

TEST_F(KmImage, AnImageBeyondReadImagesLengthIsRefusedBeforeItIsWritten) {
  // A surface that claims 70000 x 70000 pixels; its rows are never read.
  BYTE few[16] = {};
  SURFOBJ fake{};
  fake.iType = STYPE_BITMAP;
  fake.iBitmapFormat = BMF_24BPP;
  fake.sizlBitmap = SIZEL{70000, 70000};
  fake.lDelta = 210000;
  fake.pvScan0 = few;
  fake.cjBits = 210000u * 70000u;
  EXPECT_FALSE(copy(&fake, RECTL{0, 0, 70000, 70000}));
  EXPECT_EQ(stream().count(kBeginImage), 0u);
  // A stride shorter than a row is refused too.
  fake.sizlBitmap = SIZEL{10, 1};
  fake.lDelta = 12;
  EXPECT_FALSE(copy(&fake, RECTL{0, 0, 10, 1}));
}

TEST_F(KmImage, CopyBitsErasesForeignSourcesAndRefusesForeignDestinations) {
  SURFOBJ device = *so_;
  device.iType = STYPE_DEVICE;
  RECTL r{0, 0, 10, 10};
  POINTL at{0, 0};
  ASSERT_TRUE(DDI_DrvCopyBits(so_, &device, nullptr, nullptr, &r, &at));
  const auto calls = plat_EngRecordedCalls(hsurf_);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "EngEraseSurface");
  SURFOBJ* target = band(10, 10);
  target->dhpdev = (DHPDEV)pdev();
  SetLastError(0);
  EXPECT_FALSE(DDI_DrvCopyBits(target, band(4, 4), nullptr, nullptr, &r, &at));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(KmImage, APlainCopyIsReducedToTheTargetResolutionInItsOwnEngineMemory) {
  ASSERT_EQ(ctl_SetDDMValue(pdev()->devmode, pd_.data(), 1302, 8, 1), 0);
  ASSERT_EQ(ctl_SetDDMValue(pdev()->devmode, pd_.data(), 350, 3, 300), 0);
  ASSERT_EQ(DDMS_GetWord(pdev(), 20), 600);
  ASSERT_TRUE(copy(band(40, 20), RECTL{0, 0, 40, 20}));
  kmtest::Stream s = stream();
  const pxl::Operator* b = s.job().all(kBeginImage).at(0);
  EXPECT_EQ(b->num(aSourceWidth), 20);
  EXPECT_EQ(b->num(aSourceHeight), 10);
  EXPECT_EQ(b->find(aDestinationSize)->value.v, (std::vector<double>{40, 20}));
  const std::vector<uint8_t> d = data(s);
  ASSERT_EQ(d.size(), 20u * 10 * 3);
  EXPECT_EQ(d[2], 7);  // the third byte of every pixel stays
  EXPECT_EQ(plat_EngLiveMemBlocks(KM_TAG_RESCONV), 0u);
  // An image drawn as a mask or with another ROP is never reduced.
  ASSERT_TRUE(blt(band(40, 20), nullptr, RECTL{0, 0, 40, 20}, 0x6666));
  EXPECT_EQ(stream().job().all(kBeginImage).at(0)->num(aSourceWidth), 40);
}

TEST_F(KmImage, AWriteThatFailsInsideAnImageFailsTheCall) {
  EndDocPrinter(printer_);
  EXPECT_FALSE(copy(band(1000, 64), RECTL{0, 0, 1000, 64}));
  EXPECT_TRUE(pdev()->dwStateFlags & PDEVF_OUTPUTFAILED);
  EXPECT_FALSE(blt(nullptr, nullptr, RECTL{0, 0, 5, 5}, 0x0000));
  DOC_INFO_1W di{(LPWSTR)u"Doc", nullptr, (LPWSTR)u"RAW"};
  StartDocPrinterW(printer_, 1, (BYTE*)&di);
}

// A direct JPEG image of one part: the kernel closes an open image link
// before its first part, clips through its own clip state to the printable
// area and leaves the page colour alone.
TEST_F(KmImage, ADirectImageClosesTheLinkAndLeavesThePageColour) {
  ASSERT_TRUE(copy(band(20, 4), RECTL{0, 0, 20, 4}));
  EXPECT_EQ(stream().codes(), (std::vector<int>{148}));
  pdev()->job.pesc.gateOpen = 1;
  pdev()->job.pesc.appPdlVersion = 0x02010000;
  // Start of image, a frame header of 2 x 2 pixels and 3 components, end.
  const std::vector<BYTE> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x02, 0x00, 0x02, 0x03,
                                  0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00, 0xFF, 0xD9};
  std::vector<BYTE> b(120 + jpeg.size(), 0);
  auto put32 = [&](size_t at, DWORD v) { memcpy(b.data() + at, &v, 4); };
  auto put16 = [&](size_t at, WORD v) { memcpy(b.data() + at, &v, 2); };
  put32(0, (DWORD)b.size());
  put32(8, 40);
  put32(12, (DWORD)jpeg.size());  // the whole image in this part
  put32(20, (DWORD)jpeg.size());
  put16(44, 100);  // x, y, destination and source sizes
  put16(46, 200);
  put16(48, 20);
  put16(50, 20);
  put16(56, 2);
  put16(58, 2);
  put32(60, 120);
  put32(64, 72);
  put32(68, PESC_SRCCOPY);
  put32(72, 40);
  put32(76, 2);
  put32(80, 2);
  put32(88, 4);
  memcpy(b.data() + 120, jpeg.data(), jpeg.size());
  EXPECT_GT(pesc_ctlfc_DirectBlt(pdev(), (ULONG)b.size(), b.data(), 0, nullptr, FALSE), 0);
  kmtest::Stream s = stream();
  EXPECT_EQ(s.codes(), (std::vector<int>{149}));
  EXPECT_EQ(s.commands[0].beforeOp, 0u);
  ASSERT_EQ(s.count(kBeginImage), 1u);
  EXPECT_EQ(data(s), jpeg);
  EXPECT_EQ(s.count(0x68), 1u);  // SetClipRectangle of the printable area
  EXPECT_EQ(pdev()->job.pageCtrl.pageColor, 0u);
}

TEST_F(KmImage, AFailedOutputFailsEveryBlit) {
  failOutput();
  EXPECT_FALSE(copy(band(4, 4), RECTL{0, 0, 4, 4}));
  EXPECT_FALSE(blt(nullptr, nullptr, RECTL{0, 0, 5, 5}, 0x0000));
  EXPECT_TRUE(take().empty());
}

}  // namespace
