// The kernel graphics state and the writer's cache after a reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "km_float.h"
#include "km_pdev.h"
#include "plat/engine_km_build.h"

namespace {

// One test fills a zeroed device with leftover values, calls init_cgs and checks that the graphics
// state and the writer's cache no longer hold them. It also compares the engine's count of live
// memory blocks around the reset, to see that the stored clip path is released.
bool eqL(FLOATOBJ a, LONG l) { return FLOATOBJ_EqualLong(&a, l); }

TEST(KmGraphicsState, AResetGivesIdentityAnUnknownClipAndAnUnknownCache) {
  PDEV* pdev = (PDEV*)calloc(1, PDEV_BLOCK_SIZE);
  auto* part = (PdevBuildPart*)calloc(1, sizeof(PdevBuildPart));
  pdev->pBuild = part;
  // Counted before the clip path is allocated; an equal count later means that block was freed.
  size_t before = plat_EngLiveMemBlocks(0);
  part->gs.flags = KM_GS_TEMPMATRIX;
  part->gs.ctm[0] = fo_Long(5);
  part->gs.ctm[4] = fo_Long(100);
  part->gs.clipKind = KM_CLIP_PATH;
  part->gs.clipRect = RECTL{1, 2, 3, 4};
  // The block must come from the engine's allocator, since the reset gives it back there and the
  // count covers it.
  part->gs.clipPath = EngAllocMem(0, 64, plat_EngTag("Dpsm"));
  part->gs.clipPathSize = 64;
  part->gs.clipPathRecords = 2;
  part->xl.rop = 0xCC;
  part->xl.miterLimit = 10;
  part->xl.font.force = 0;
  part->xl.font.angle = 90;
  strcpy(part->xl.font.name, "Courier");

  init_cgs(pdev);
  const KmGraphicsState& gs = part->gs;
  EXPECT_EQ(gs.flags, 0u);
  const LONG identity[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(eqL(gs.ctm[i], identity[i])) << i;
  EXPECT_EQ(gs.clipKind, (DWORD)KM_CLIP_UNKNOWN);
  EXPECT_EQ(gs.clipRect.right, 0);
  EXPECT_EQ(gs.clipPath, nullptr);
  EXPECT_EQ(gs.clipPathSize, 0u);
  EXPECT_EQ(plat_EngLiveMemBlocks(0), before);  // the kept clip path is freed

  const KmXlCache& c = part->xl;
  // The cache is not simply zeroed: these fields are expected at 0xFF, 0xFFFF and -1, so a plain
  // memset would fail here.
  EXPECT_EQ(c.rop, 0xFF);
  EXPECT_EQ(c.miterLimit, 0xFFFF);
  EXPECT_TRUE(eqL(c.miterLimitReal, -1));
  EXPECT_EQ(c.font.force, 1);
  EXPECT_EQ(c.font.angle, 0);
  EXPECT_TRUE(eqL(c.font.scaleX, 1) && eqL(c.font.scaleY, 1));
  EXPECT_TRUE(eqL(c.font.shearX, 0) && eqL(c.font.shearY, 0) && eqL(c.font.bold, 0));
  EXPECT_STREQ(c.font.name, "No Font");
  EXPECT_TRUE(eqL(c.font.size, 0));
  EXPECT_EQ(c.font.symbolSet, 0);
  // The first reset left clipPath null, so a second one must cope with no path to release.
  init_cgs(pdev);  // nothing kept: nothing freed twice
  free(part);
  free(pdev);
}

}  // namespace
