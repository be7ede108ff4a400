// The downloaded-font cache: order, codes, overflow, removal, checked on the
// RemoveFont operators the strict PCL XL reader finds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ddi/pdev.h"
#include "fault_driver.h"
#include "font/xlfont_cache.h"
#include "pxl_decoder.h"
#include "xl/tests/capture_sink.h"
#include "xl_ops.h"

namespace {

struct CacheTest : ::testing::Test {
  std::unique_ptr<PDEV> pdev = std::make_unique<PDEV>();
  Capture cap;
  void SetUp() override {
    pdev->job.writer = &cap.w;
    xlfont_InitCache(pdev.get());
  }
  void TearDown() override {
    cap.sink.failAt = -1;
    xlfont_DeleteCache(pdev.get());
  }
  std::vector<std::string> order() {
    std::vector<std::string> names;
    for (XlFontEntry* e = pdev->pFontCache; e; e = e->next) names.push_back(e->name);
    return names;
  }
  DWORD add(const char* name, DWORD large = 0, WORD chars = 1024) {
    DWORD exists = 7;
    EXPECT_EQ(xlfont_CheckAndAddFont(pdev.get(), XLFONT_KIND_OUTLINE, large, chars, name, &exists), 0);
    return exists;
  }
  // The names of the RemoveFont operators written since the last call.
  std::vector<std::string> removed() {
    pxl::Result r = pxl::decodeFragment(cap.take(), pxl::Start::Page);
    EXPECT_TRUE(r.ok) << r.describe();
    std::vector<std::string> names;
    for (const auto* op : r.job.all(0x55)) names.push_back(op->find(0xA8)->value.text());
    return names;
  }
};

TEST_F(CacheTest, MostRecentlyUsedFirstAndEmptiedFromTheLeastRecent) {
  EXPECT_EQ(add("First"), 0u);
  EXPECT_EQ(add("Second"), 0u);
  EXPECT_EQ(add("First"), 1u);
  EXPECT_EQ(add("Third"), 0u);
  EXPECT_EQ(order(), (std::vector<std::string>{"Third", "First", "Second"}));
  EXPECT_EQ(pdev->wFontCount, 3);
  // The head asked again changes nothing.
  EXPECT_EQ(add("Third"), 1u);
  EXPECT_EQ(order(), (std::vector<std::string>{"Third", "First", "Second"}));
  EXPECT_EQ(xlfont_DeleteCache(pdev.get()), 0);
  EXPECT_EQ(pdev->wFontCount, 0);
  EXPECT_EQ(pdev->pFontCache, nullptr);
  EXPECT_EQ(removed(), (std::vector<std::string>{"Second", "First", "Third"}));
}

TEST_F(CacheTest, OverflowCountsTheWholeStringAgainst1024Codes) {
  add("F");
  add("Big", 1, 1500);
  DWORD exists;
  WORD code;
  for (WORD g = 0; g < 1000; ++g)
    ASSERT_EQ(xlfont_CheckAndAddGlyphID(pdev.get(), g + 3, &code, "F", &exists), 0);
  EXPECT_EQ(code, 999);
  struct {
    const char* name;
    DWORD count;
    int want;
  } cases[] = {{"F", 30, 1}, {"F", 24, 1}, {"F", 23, 0}, {"F", 0, 0}, {"Big", 5000, 0}, {"None", 5000, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(xlfont_CheckOverflow(pdev.get(), c.name, c.count), c.want) << c.name << c.count;
}

TEST_F(CacheTest, AGlyphKeepsItsCodeAndNewGlyphsTakeTheNext) {
  add("A");
  add("B");
  WORD code = 9;
  DWORD exists = 9;
  const WORD glyphs[] = {40, 41, 40, 7};
  const WORD codes[] = {0, 1, 0, 2};
  const DWORD had[] = {0, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(xlfont_CheckAndAddGlyphID(pdev.get(), glyphs[i], &code, "A", &exists), 0);
    EXPECT_EQ(code, codes[i]);
    EXPECT_EQ(exists, had[i]);
  }
  // Codes are per font.
  ASSERT_EQ(xlfont_CheckAndAddGlyphID(pdev.get(), 7, &code, "B", &exists), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(exists, 0u);
  // An unknown font and an empty cache give no code.
  code = 5;
  EXPECT_EQ(xlfont_CheckAndAddGlyphID(pdev.get(), 7, &code, "C", &exists), -1);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(xlfont_DeleteCache(pdev.get()), 0);
  code = 5;
  EXPECT_EQ(xlfont_CheckAndAddGlyphID(pdev.get(), 7, &code, "A", &exists), -1);
  EXPECT_EQ(code, 0);
}

TEST_F(CacheTest, ALargeFontKeepsItsOwnTableAndTakesNoMoreThanItHolds) {
  add("L", 1, 3);
  XlFontEntry* e = pdev->pFontCache;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->large, 1u);
  EXPECT_EQ(e->capacity, 3);
  WORD code;
  DWORD exists;
  for (WORD g = 0; g < 3; ++g)
    ASSERT_EQ(xlfont_CheckAndAddGlyphID(pdev.get(), 100 + g, &code, "L", &exists), 0);
  EXPECT_EQ(e->outside[2], 102);
  EXPECT_EQ(e->glyphs[0], 0);
  ASSERT_EQ(xlfont_CheckAndAddGlyphID(pdev.get(), 101, &code, "L", &exists), 0);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(xlfont_CheckAndAddGlyphID(pdev.get(), 200, &code, "L", &exists), -1);
}

TEST_F(CacheTest, RemovingTheOnlyFontResetsTheFontState) {
  add("Solo");
  const uint16_t text[1] = {0};
  const int16_t dx[1] = {0};
  ASSERT_EQ(xl_SetFont(&cap.w, 4, "Solo", 12.0f, 590), 0);
  ASSERT_EQ(xl_Text(&cap.w, 1, text, dx, nullptr), 0);
  ASSERT_EQ(cap.w.cgs.fontInvalid, 0);
  add("Other");
  ASSERT_EQ(xlfont_DeleteLastFont(pdev.get()), 0);  // Solo; Other remains
  EXPECT_EQ(cap.w.cgs.fontInvalid, 0);
  ASSERT_EQ(xlfont_DeleteLastFont(pdev.get()), 0);
  EXPECT_EQ(cap.w.cgs.fontInvalid, 1);
  EXPECT_EQ(xlfont_DeleteLastFont(pdev.get()), -1);
  // The same name is set again by the next text.
  ASSERT_EQ(xl_SetFont(&cap.w, 4, "Solo", 12.0f, 590), 0);
  pxl::Result r = pxl::decodeFragment(cap.take(), pxl::Start::Page);
  ASSERT_TRUE(r.ok) << r.describe();
  EXPECT_EQ(r.job.all(0x6F).size(), 2u);
  EXPECT_STREQ(cap.w.cgs.fontName, "Solo");
  EXPECT_EQ(r.job.all(0x55).size(), 2u);
}

TEST_F(CacheTest, DeletingByName) {
  add("A");
  add("B");
  add("C");
  EXPECT_EQ(xlfont_DeleteFont(pdev.get(), "X"), -1);
  EXPECT_EQ(xlfont_DeleteFont(pdev.get(), "B"), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"C", "A"}));
  EXPECT_EQ(xlfont_DeleteFont(pdev.get(), "C"), 0);  // the head
  EXPECT_EQ(order(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(pdev->wFontCount, 1);
  EXPECT_EQ(removed(), (std::vector<std::string>{"B", "C"}));
  // A RemoveFont that cannot be written fails, the entry is gone anyway.
  cap.sink.failAt = 0;
  EXPECT_EQ(xlfont_DeleteFont(pdev.get(), "A"), -1);
  EXPECT_EQ(pdev->pFontCache, nullptr);
  EXPECT_EQ(pdev->wFontCount, 0);
  EXPECT_EQ(xlfont_DeleteFont(pdev.get(), "A"), -1);
}

TEST_F(CacheTest, EmptyingStopsAtTheFirstFailedRemoval) {
  add("A");
  add("B");
  cap.sink.failAt = 0;
  EXPECT_EQ(xlfont_DeleteCache(pdev.get()), -1);
  EXPECT_EQ(order(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(pdev->wFontCount, 1);
}

TEST_F(CacheTest, NoMemoryRegistersNothing) {
  ombrtest::runWithAllocationFaults([&](uint32_t) {
    DWORD exists = 0;
    if (xlfont_CheckAndAddFont(pdev.get(), XLFONT_KIND_BITMAP, 1, 2000, "Big", &exists) != 0) {
      EXPECT_EQ(pdev->pFontCache, nullptr);
      EXPECT_EQ(pdev->wFontCount, 0);
      return;
    }
    EXPECT_EQ(exists, 0u);
    EXPECT_EQ(pdev->wFontCount, 1);
    xlfont_DeleteCache(pdev.get());
    cap.take();
  });
}

}  // namespace
