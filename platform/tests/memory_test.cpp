#include <gtest/gtest.h>

#include <cstring>

#include "plat/control.h"
#include "plat/win.h"

TEST(PlatformMemory, FixedBlockHandleIsItsAddressAndZeroFilled) {
  auto* p = (BYTE*)GlobalAlloc(GPTR, 64);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(GlobalLock(p), p);
  EXPECT_EQ(GlobalSize(p), 64u);
  EXPECT_EQ(GlobalFree(p), nullptr);
}

TEST(PlatformMemory, MovableHandleFitsIn32BitsAndKeepsContentsOnRealloc) {
  HGLOBAL h = GlobalAlloc(GHND, 8);
  ASSERT_NE(h, nullptr);
  EXPECT_LE((uintptr_t)h, 0xFFFFFFFFu);
  auto* p = (char*)GlobalLock(h);
  std::strcpy(p, "abcdefg");
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_ZEROINIT), h);
  p = (char*)GlobalLock(h);
  EXPECT_STREQ(p, "abcdefg");
  EXPECT_EQ(p[4095], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  // A second free of the same handle is an error, not a crash.
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(PlatformMemory, HeapDestroyFreesEverythingInIt) {
  size_t before = plat_LiveGlobalBlocks();
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  for (int i = 0; i < 10; ++i) ASSERT_NE(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100 + i), nullptr);
  EXPECT_EQ(plat_LiveGlobalBlocks(), before + 10);
  EXPECT_TRUE(HeapDestroy(heap));
  EXPECT_EQ(plat_LiveGlobalBlocks(), before);
  EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
}

TEST(PlatformMemory, InjectedAllocationFailureHitsExactlyTheNthAllocation) {
  plat_FailAllocationAfter(2);
  void* a = GlobalAlloc(GPTR, 1);
  void* b = GlobalAlloc(GPTR, 1);
  void* c = GlobalAlloc(GPTR, 1);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_NE(c, nullptr);
  GlobalFree(a);
  GlobalFree(c);
}
