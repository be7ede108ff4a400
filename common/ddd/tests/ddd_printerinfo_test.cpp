// Printer-info items read through the static item table.
#include <gtest/gtest.h>

#include "ddd/ddd.h"
#include "ddd_sample.h"
#include "ddd_test_util.h"

using namespace dddtest;

// Each lookup takes an item number, an element size in bytes and an element index. The plain form
// returns a status and writes through a pointer, while the _Indirect form returns the number
// itself.
TEST(DddPrinterInfo, NumbersAfterItemsWithStoredCounts) {
  Pair p(sampleBuilder(0x500).build());
  // Item 4 lies behind item 3, whose two 2-byte elements follow a stored count.
  WORD copies = 0;
  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem(&p.primary, 4, 2, 0, &copies), 0);
  EXPECT_EQ(copies, 999);
  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&p.primary, 5, 1, 0), 2u);
  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&p.primary, 26, 4, 0), 0x40000u);
  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&p.primary, 3, 2, 1), 0x2222u);
  // Item 30: index 1 is the second element; index 2 of two reads the first.
  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&p.primary, 30, 2, 1), 12u);
  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&p.primary, 30, 2, 2), 11u);
  // The static row of item 30 has a count of 0 although two elements were just read, so wCount
  // cannot be used as the number of elements present.
  const DddPrinterInfoDef* row = ddd_GotoPrinterInfoDef(&p.primary, 30);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->wCount, 0);
  EXPECT_EQ(row->wElementSize, 2);
  EXPECT_EQ(ddd_GotoPrinterInfoDef(&p.primary, 43), nullptr);
  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem(&p.primary, 43, 2, 0, &copies), DDD_ERROR);
  // The _Indirect form has no status, so a missing item and a stored 0 look the same to its
  // caller.
  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&p.primary, 43, 2, 0), 0u);
  // Item 4 holds 999, yet asking for it with an element size of 8 gives 0.
  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&p.primary, 4, 8, 0), 0u);

  DWORD count = 0;
  void* buf = nullptr;
  ASSERT_EQ(ddd_GetPrinterInfo_allItems(&p.primary, 37, 2, &count, &buf), 0);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(((WORD*)buf)[2], 262);
  GlobalFree(buf);
  // An empty list is a success with a count of 0 and no block. buf still holds the pointer freed
  // above, so the null check also proves that the call overwrites it.
  ASSERT_EQ(ddd_GetPrinterInfo_allItems(&p.primary, 42, 4, &count, &buf), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(buf, nullptr);
}

TEST(DddPrinterInfo, TextsModuleNamesAndRegistryPaths) {
  Pair p(sampleBuilder(0x500).build());
  LPWSTR s = nullptr;
  ASSERT_EQ(ddd_GetPrinterInfo_orderedString(&p.primary, 39, 4, &s), 0);
  EXPECT_EQ(w(s), u"extra4.dll");
  GlobalFree(s);
  // Index 4 was the last text of item 39. The failed call must reset s, which still holds the
  // freed pointer from the line before.
  EXPECT_EQ(ddd_GetPrinterInfo_orderedString(&p.primary, 39, 5, &s), DDD_ERROR);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(ddd_GetPrinterInfo_orderedString(&p.primary, 4, 0, &s), DDD_ERROR);  // not a text item

  struct Case {
    DWORD type;
    WORD status;
    const char16_t* name;
  } cases[] = {{1, 0, u"colour.icc"}, {2, 0, u"spool4.dll"},  {6, 0, u"devcfg.dll"}, {7, 0, u"cfg1.ini"},
               {9, 0, u"extra3.dll"}, {16, 0, u"extra4.dll"}, {10, 1, nullptr},      {3, 1, nullptr}};
  for (auto& c : cases) {
    LPWSTR name = nullptr;
    EXPECT_EQ(ddd_GetDLLName(&p.primary, c.type, &name), c.status) << c.type;
    // A null name marks the types that yield no module name; for those rows only the status is
    // compared.
    if (c.name) {
      EXPECT_EQ(w(name), c.name) << c.type;
    }
    if (name) GlobalFree(name);
  }
  // Selector 0 gives the same path as item 33, which is read directly below, and selector 1 gives
  // the user path. Each returned string is a block the caller releases with GlobalFree.
  ASSERT_EQ(ddd_GetRegistry(&p.primary, 0, &s), 0);
  EXPECT_EQ(w(s), u"SOFTWARE\\Test\\");
  GlobalFree(s);
  ASSERT_EQ(ddd_GetRegistry(&p.primary, 1, &s), 0);
  EXPECT_EQ(w(s), u"Software\\Test\\User\\");
  GlobalFree(s);
  EXPECT_EQ(ddd_GetRegistry(&p.primary, 2, &s), DDD_ERROR);
  s = ddd_GetPrinterInfo_orderedString_Indirect(&p.primary, 33, 0);
  EXPECT_EQ(w(s), u"SOFTWARE\\Test\\");
  GlobalFree(s);
  EXPECT_EQ(ddd_GetPrinterInfo_orderedString_Indirect(&p.primary, 33, 1), nullptr);
}

TEST(DddPrinterInfo, ModuleNamesThatLeaveTheDriverDirectoryAreRefused) {
  for (const char* bad : {"..\\evil.dll", "sub/x.dll", "C:x.dll", "..", "\\\\server\\x.dll", "a|b"}) {
    DddBuilder b = sampleBuilder(0x500);
    // Item 19 is the text behind module type 2, so replacing it changes what the lookup below
    // finds. The builder is made anew on each pass, which keeps one bad name from carrying over.
    b.info[19] = Bytes().str(bad);
    Pair p(b.build());
    LPWSTR name = nullptr;
    EXPECT_EQ(ddd_GetDLLName(&p.primary, 2, &name), DDD_ERROR) << bad;
    EXPECT_EQ(name, nullptr);
  }
  EXPECT_TRUE(DFILE_IsPlainFileName(u"ombrstr.dll"));
  // Two dots inside a longer name are no path step, so this one passes, while "." and ".." on
  // their own are refused.
  EXPECT_TRUE(DFILE_IsPlainFileName(u"a..b.dll"));
  EXPECT_FALSE(DFILE_IsPlainFileName(u""));
  EXPECT_FALSE(DFILE_IsPlainFileName(u"."));
  EXPECT_FALSE(DFILE_IsPlainFileName(nullptr));
}
