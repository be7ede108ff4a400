// Colour judging and few-colour counting: the grey tests, the judging of
// direct and indexed images on a page of automatic colour, and the counting
// of a page's colours with its limits and white mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "colorconv/colorconv.h"
#include "ddi/pdev.h"
#include "job/job_ctrl.h"
#include "plat/control.h"

namespace {

constexpr DWORD kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

struct Pixel {
  BYTE b0, b1, b2;
  bool vagueGray, strictGray;
};

TEST(ColorJudge, GreyTestsOfOnePixel) {
  const Pixel cases[] = {
      {200, 202, 198, true, false},   // average 200, tolerance 2
      {100, 106, 100, true, false},   // average 102, tolerance 5: 97 <= 100, 107 >= 106
      {100, 110, 100, false, false},  // average 103.3: 108.3 < 110
      {200, 204, 200, false, false},  // average 201.3, tolerance 2: 203.3 < 204
      {200, 201, 200, true, false},   // strict: any difference is colour
      {185, 185, 190, true, false},   // average 186.7, tolerance 5: 191.7 >= 190
      {192, 192, 197, false, false},  // average 193.7, tolerance 2 from 192 on: 195.7 < 197
      {185, 185, 196, false, false},  // average 188.7, tolerance 5: 193.7 < 196
      {0, 0, 0, true, true},         {255, 255, 255, true, true},
  };
  for (const Pixel& p : cases) {
    EXPECT_EQ(_ColoJudge_IsVagueGrayPixel(p.b0, p.b1, p.b2), p.vagueGray ? 1 : 0)
        << (int)p.b0 << "," << (int)p.b1 << "," << (int)p.b2;
    EXPECT_EQ(_ColoJudge_IsStrictGrayPixel(p.b0, p.b1, p.b2), p.strictGray ? 1 : 0);
  }
  // (0, 0, 5): average 5/3; 5/3 + 5 = 6.67 >= 5 and 5/3 - 5 <= 0: grey.
  EXPECT_EQ(_ColoJudge_IsVagueGrayPixel(0, 0, 5), 1);
  // (0, 0, 8): 8/3 + 5 = 7.67 < 8: colour.
  EXPECT_EQ(_ColoJudge_IsVagueGrayPixel(0, 0, 8), 0);
  // Exactly on the edge: (0, 3, 9) has average 4, and 4 + 5 = 9.
  EXPECT_EQ(_ColoJudge_IsVagueGrayPixel(0, 3, 9), 1);
  EXPECT_EQ(_ColoJudge_IsVagueGrayPixel(0, 3, 10), 0);
}

// A PDEV whose job has an open page of undecided colour (automatic colour).
class Judge : public ::testing::Test {
 protected:
  void SetUp() override {
    pdev_ = (PDEV*)calloc(1, PDEV_BLOCK_SIZE);
    pdev_->job.pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN;
    ASSERT_EQ(ColorJudge_InitColorJudgeInfo(&info_), 0);
    ASSERT_EQ(fewColor_init(few(), 1, 15, 0), 0);
  }
  void TearDown() override {
    EXPECT_EQ(ColorJudge_DisposeColorJudgeInfo(&info_), 0);
    EXPECT_EQ(info_, nullptr);
    free(pdev_);
  }
  FewColorInfo* few() { return &pdev_->job.pageCtrl.fewColor; }
  DWORD pageColor() const { return pdev_->job.pageCtrl.pageColor; }
  INT judge(const std::vector<BYTE>& data, LONG w, LONG h) {
    return ColorJudge_JudgeObjectColor(info_, few(), pdev_, data.data(), w, h, nullptr, 0, 4, 24, 0);
  }
  INT judgeIndex(const std::vector<BYTE>& data, LONG w, LONG h, const std::vector<BYTE>& palette,
                 DWORD bits) {
    return ColorJudge_JudgeObjectColor(info_, few(), pdev_, data.data(), w, h, palette.data(),
                                       (DWORD)palette.size() / 3, 11, bits, 0);
  }

  PDEV* pdev_ = nullptr;
  ColorJudgeInfo* info_ = nullptr;
};

TEST_F(Judge, DirectImageOfVagueGreysStaysBlackAndWhite) {
  pdev_->job.jobInfo.vagueAutoColor = 1;
  std::vector<BYTE> grey = {200, 202, 198, 100, 106, 100};
  EXPECT_EQ(judge(grey, 2, 1), 0);
  EXPECT_EQ(info_->judgement, COLORJUDGE_VAGUE_GRAY);
  EXPECT_EQ(pageColor(), 0u);
  // With the strict test of the job the same image is colour.
  pdev_->job.jobInfo.vagueAutoColor = 0;
  EXPECT_EQ(judge(grey, 2, 1), 0);
  EXPECT_EQ(info_->judgement, COLORJUDGE_COLOR);
  EXPECT_EQ(pageColor(), 2u);
}

TEST_F(Judge, TheFirstColourPixelSwitchesThePage) {
  std::vector<BYTE> img = {9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3};  // 2 x 2, the last pixel colour
  EXPECT_EQ(judge(img, 2, 2), 0);
  EXPECT_EQ(info_->judgement, COLORJUDGE_COLOR);
  EXPECT_EQ(pageColor(), 2u);
  // The page is decided: the next object is not judged but still counted.
  std::vector<BYTE> red = {0, 0, 255};
  EXPECT_EQ(judge(red, 1, 1), 0);
  EXPECT_EQ(info_->judgement, COLORJUDGE_NOT_JUDGED);
  EXPECT_EQ(few()->count, 3u);  // 0x090909, 0x010203, 0x0000FF
}

TEST_F(Judge, AllGreyPaletteIsGreyWithoutReadingPixels) {
  // The data hold indexes of entries that do not exist: an all-grey palette
  // is judged without them (counting is off, so they are not read at all).
  few()->enable = 0;
  std::vector<BYTE> palette = {0, 0, 0, 128, 128, 128, 255, 255, 255};
  std::vector<BYTE> data(16, 200);
  EXPECT_EQ(judgeIndex(data, 4, 4, palette, 8), 0);
  EXPECT_EQ(info_->judgement, COLORJUDGE_STRICT_GRAY);
  EXPECT_EQ(pageColor(), 0u);
}

TEST_F(Judge, IndexedImageIsColourOnlyWhereAColourEntryIsUsed) {
  // 4 bits: entries 0 grey, 1 red; high nibble first.
  std::vector<BYTE> palette = {50, 50, 50, 0, 0, 255};
  std::vector<BYTE> unusedRed = {0x00, 0x00};  // 3 x 1 pixels, row of 2 bytes
  EXPECT_EQ(judgeIndex(unusedRed, 3, 1, palette, 4), 0);
  EXPECT_EQ(info_->judgement, COLORJUDGE_STRICT_GRAY);
  EXPECT_EQ(pageColor(), 0u);
  // The odd width leaves the last low nibble out: a red index there is no pixel.
  std::vector<BYTE> padRed = {0x00, 0x01};
  EXPECT_EQ(judgeIndex(padRed, 3, 1, palette, 4), 0);
  EXPECT_EQ(pageColor(), 0u);
  std::vector<BYTE> usedRed = {0x00, 0x10};
  EXPECT_EQ(judgeIndex(usedRed, 3, 1, palette, 4), 0);
  EXPECT_EQ(info_->judgement, COLORJUDGE_COLOR);
  EXPECT_EQ(pageColor(), 2u);
}

TEST_F(Judge, OneBitImageReadsTheTopBitFirst) {
  std::vector<BYTE> palette = {255, 255, 255, 255, 0, 0};    // white, blue
  std::vector<BYTE> rows = {0x7F, 0x00};                     // 9 x 1: pixel 0 white, then blue
  EXPECT_EQ(judgeIndex({0x00, 0x7F}, 9, 1, palette, 1), 0);  // pixel 8 is white; bits past 9 are padding
  EXPECT_EQ(pageColor(), 0u);
  EXPECT_EQ(judgeIndex(rows, 9, 1, palette, 1), 0);
  EXPECT_EQ(pageColor(), 2u);
}

TEST_F(Judge, UnsupportedKindsAndMissingArguments) {
  std::vector<BYTE> px = {1, 2, 3};
  EXPECT_EQ(ColorJudge_JudgeObjectColor(nullptr, few(), pdev_, px.data(), 1, 1, nullptr, 0, 4, 24, 0), -1);
  EXPECT_EQ(ColorJudge_JudgeObjectColor(info_, nullptr, pdev_, px.data(), 1, 1, nullptr, 0, 4, 24, 0), -1);
  EXPECT_EQ(info_->judgement, COLORJUDGE_NOT_JUDGED);
  EXPECT_EQ(ColorJudge_JudgeObjectColor(info_, few(), pdev_, px.data(), 1, 1, nullptr, 0, 4, 32, 0), -1);
  EXPECT_EQ(ColorJudge_JudgeObjectColor(info_, few(), pdev_, px.data(), 1, 1, px.data(), 1, 11, 24, 0), -1);
  EXPECT_EQ(info_->judgement, COLORJUDGE_NOT_JUDGED);
  EXPECT_EQ(pageColor(), 0u);
  EXPECT_EQ(ColorJudge_InitColorJudgeInfo(nullptr), -1);
  EXPECT_EQ(ColorJudge_DisposeColorJudgeInfo(nullptr), -1);
}

TEST_F(Judge, AnIndexPastThePaletteReadsBlack) {
  // Two entries given for 8-bit data: index 200 is black, not a read past
  // the palette (counted as black).
  std::vector<BYTE> palette = {255, 255, 255, 10, 10, 10};
  EXPECT_EQ(judgeIndex({200, 1}, 2, 1, palette, 8), 0);
  EXPECT_EQ(few()->count, 2u);
  EXPECT_EQ(few()->colors[0], 0u);
  EXPECT_EQ(few()->colors[1], 0x0A0A0Au);
}

TEST_F(Judge, GreyQuestionOfTextAndGraphics) {
  std::vector<BYTE> grey = {7, 7, 7}, red = {0, 0, 255};
  auto ask = [&](const std::vector<BYTE>& px, DWORD useLast) {
    return ColorJudge_JudgeObjectColorForGrayH(info_, px.data(), 1, 1, 0, 0, 4, 24, 0, useLast);
  };
  EXPECT_EQ(ask(grey, 0), 2);
  EXPECT_EQ(ask(red, 0), 1);
  info_->judgement = COLORJUDGE_COLOR;
  EXPECT_EQ(ask(grey, 1), 1);  // the last judgement answers
  EXPECT_EQ(ask(grey, 0), 2);
  info_->judgement = COLORJUDGE_STRICT_GRAY;
  EXPECT_EQ(ask(red, 0), 2);  // a stored strict grey answers whatever use-last is
  info_->judgement = COLORJUDGE_VAGUE_GRAY;
  EXPECT_EQ(ask(red, 1), 1);
  EXPECT_EQ(ColorJudge_JudgeObjectColorForGrayH(info_, red.data(), 1, 1, 0, 0, 11, 8, 0, 0), -1);
  EXPECT_EQ(ColorJudge_JudgeObjectColorForGrayH(nullptr, red.data(), 1, 1, 0, 0, 4, 24, 0, 0), -1);
}

// ---- few-colour record ----------------------------------------------------------------

TEST(FewColor, LimitTwoWithoutWhite) {
  FewColorInfo r;
  ASSERT_EQ(fewColor_init(&r, 1, 2, 0), 0);
  for (DWORD c : {kWhite, kRed, kGreen, kRed}) EXPECT_EQ(fewColor_countColorsOnPixel(&r, c), 0);
  EXPECT_EQ(r.enable, 1u);
  EXPECT_EQ(r.count, 2u);
  EXPECT_EQ(r.colors[0], kRed);
  EXPECT_EQ(r.colors[1], kGreen);
  EXPECT_EQ(r.colors[2], kWhite);  // free slot
  BYTE arg = 2;
  EXPECT_EQ(fewColor_addColorCountBits(&r, &arg), 0);
  EXPECT_EQ(arg, 2 * 16 + 2);
  EXPECT_EQ(fewColor_countColorsOnPixel(&r, kBlue), 0);
  EXPECT_EQ(r.enable, 0u);
  arg = 2;
  EXPECT_EQ(fewColor_addColorCountBits(&r, &arg), 0);
  EXPECT_EQ(arg, 2);  // given up: unchanged
}

TEST(FewColor, LimitFifteenGivesUpAtTheSixteenth) {
  FewColorInfo r;
  ASSERT_EQ(fewColor_init(&r, 1, 15, 1), 0);
  for (DWORD i = 0; i < 15; ++i) EXPECT_EQ(fewColor_countColorsOnPixel(&r, i * 0x111), 0);
  EXPECT_EQ(r.enable, 1u);
  EXPECT_EQ(r.count, 15u);
  EXPECT_EQ(r.colors[14], 14u * 0x111);
  EXPECT_EQ(fewColor_countColorsOnPixel(&r, kWhite), 0);  // white mode 1: white counts
  EXPECT_EQ(r.enable, 0u);
  EXPECT_EQ(r.colors[15], kWhite);  // nothing written past the limit
}

TEST(FewColor, InitMergeAndBadRecords) {
  FewColorInfo r, o;
  EXPECT_EQ(fewColor_init(&r, 1, 16, 0), -1);
  EXPECT_EQ(fewColor_init(nullptr, 1, 2, 0), -1);
  ASSERT_EQ(fewColor_init(&r, 1, 3, 0), 0);
  ASSERT_EQ(fewColor_init(&o, 1, 3, 0), 0);
  fewColor_countColorsOnPixel(&r, kRed);
  fewColor_countColorsOnPixel(&o, kRed);
  fewColor_countColorsOnPixel(&o, kGreen);
  EXPECT_EQ(fewColor_margeInfo(&r, &o), 0);
  EXPECT_EQ(r.count, 2u);
  EXPECT_EQ(r.enable, 1u);
  // A page that gave up makes the merged pages give up.
  ASSERT_EQ(fewColor_giveup(&o), 0);
  EXPECT_EQ(fewColor_margeInfo(&r, &o), 0);
  EXPECT_EQ(r.enable, 0u);
  EXPECT_EQ(fewColor_margeInfo(&r, nullptr), -1);
  EXPECT_EQ(fewColor_giveup(nullptr), -1);
  // White mode 2 makes every count fail.
  ASSERT_EQ(fewColor_init(&r, 1, 3, 2), 0);
  EXPECT_EQ(fewColor_countColorsOnPixel(&r, kRed), -1);
  EXPECT_EQ(fewColor_countColorsOnPixel(nullptr, kRed), -1);
  // A record whose limit is out of range (read back damaged) never writes
  // past its slots.
  ASSERT_EQ(fewColor_init(&r, 1, 15, 1), 0);
  r.limit = 40;
  for (DWORD i = 0; i < 20; ++i) fewColor_countColorsOnPixel(&r, i);
  EXPECT_EQ(r.enable, 0u);
  EXPECT_EQ(r.count, 17u);
}

TEST(FewColor, RowCounters) {
  const BYTE palette[] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 1, 2, 3};  // 3-byte entries
  const BYTE grays[] = {0x00, 0x80, 0xFF, 0x10};
  FewColorInfo r;
  // 1 bit, palette mode 1: entry bytes with byte 0 most significant.
  fewColor_init(&r, 1, 15, 1);
  const BYTE bits1[] = {0x80};
  EXPECT_EQ(fewColor_countColorsInScanLine1Bit(&r, 2, bits1, palette, 1), 0);
  EXPECT_EQ(r.count, 2u);
  EXPECT_EQ(r.colors[0], 0x00FF00u);  // entry 1 first (top bit set)
  EXPECT_EQ(r.colors[1], 0xFF0000u);
  // 4 bits, odd width: the last low nibble is no pixel.
  fewColor_init(&r, 1, 15, 1);
  const BYTE bits4[] = {0x01, 0x23};
  EXPECT_EQ(fewColor_countColorsInScanLine4Bit(&r, 3, bits4, palette, 1), 0);
  EXPECT_EQ(r.count, 3u);
  EXPECT_EQ(r.colors[2], 0x0000FFu);
  // 8 bits, palette mode 0: grey entries g x 0x010101.
  fewColor_init(&r, 1, 15, 0);
  const BYTE bits8[] = {0, 1, 2, 3, 1};
  EXPECT_EQ(fewColor_countColorsInScanLine8Bit(&r, 5, bits8, grays, 0), 0);
  EXPECT_EQ(r.count, 3u);  // white left out
  EXPECT_EQ(r.colors[1], 0x808080u);
  EXPECT_EQ(r.colors[2], 0x101010u);
  // Pixels: byte order 1 and 0, grey bytes, a bad order.
  const BYTE px[] = {1, 2, 3};
  fewColor_init(&r, 1, 15, 0);
  EXPECT_EQ(fewColor_countColorsInBmpPixelOrder(&r, px, 1, 1, 1), 0);
  EXPECT_EQ(fewColor_countColorsInBmpPixelOrder(&r, px, 1, 0, 1), 0);
  EXPECT_EQ(fewColor_countColorsInBmpPixelOrder(&r, px, 3, 0, 0), 0);
  EXPECT_EQ(r.colors[0], 0x010203u);
  EXPECT_EQ(r.colors[1], 0x030201u);
  EXPECT_EQ(r.colors[2], 0x010101u);
  EXPECT_EQ(fewColor_countColorsInBmpPixelOrder(&r, px, 1, 2, 1), -1);
  // Missing row, palette, or no pixels.
  EXPECT_EQ(fewColor_countColorsInScanLine8Bit(&r, 0, bits8, grays, 0), -1);
  EXPECT_EQ(fewColor_countColorsInScanLine8Bit(&r, 1, bits8, nullptr, 0), -1);
  EXPECT_EQ(fewColor_countColorsInBmpPixelOrder(&r, nullptr, 1, 1, 1), -1);
}

TEST(FewColor, WholeImagesByDepthStopOnceGivenUp) {
  FewColorInfo r;
  // 24 bits, 2 x 2 with four colours, limit 2: given up after the third.
  fewColor_init(&r, 1, 2, 0);
  const BYTE img[] = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
  EXPECT_EQ(fewColor_countColorsInDIB(&r, img, 2, 2, 24, 1, nullptr), 0);
  EXPECT_EQ(r.enable, 0u);
  EXPECT_EQ(r.count, 3u);  // the fourth pixel was never read
  // 1-bit rows of (width + 7) / 8 bytes.
  const BYTE palette[] = {0, 0, 0, 9, 9, 9};
  const BYTE rows[] = {0x00, 0x00, 0x40, 0x00};  // 9 x 2: pixel 1 of row 2 is entry 1
  fewColor_init(&r, 1, 15, 0);
  EXPECT_EQ(fewColor_countColorsInDIB(&r, rows, 9, 2, 1, 1, palette), 0);
  EXPECT_EQ(r.count, 2u);
  EXPECT_EQ(fewColor_countColorsInDIB(&r, rows, 9, 2, 16, 1, palette), -1);
  EXPECT_EQ(fewColor_countColorsInDIB(&r, rows, 9, 2, 8, 1, nullptr), -1);
}

}  // namespace
