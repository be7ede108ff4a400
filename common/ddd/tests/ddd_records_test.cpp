// Every record category parsed into its typed record and freed again, the
// format-version gates, item lookups and grouped values.
#include <gtest/gtest.h>

#include <cstring>

#include "ddd/ddd.h"
#include "ddd_sample.h"
#include "ddd_test_util.h"

using namespace dddtest;

namespace {

// Fetches one record and casts it unchecked, so T must match the category. With a nonzero
// itemIndex the result is an item of the option, not the option itself, and T must be
// DddOptionItem. r starts as null, so a failed read returns null. The caller owns the record and
// must pass it to the free function of its kind.
template <class T>
T* get(Pair& p, WORD category, WORD id, BOOL full = TRUE, WORD itemIndex = 0, WORD* status = nullptr) {
  void* r = nullptr;
  WORD st = DFILE_GetDataByIDX(full, &p.primary, &p.companion, category, id, itemIndex, &r);
  if (status) *status = st;
  return (T*)r;
}

// Values that point into the image may be unaligned.
DWORD dw(const void* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}
// The index counts 2-byte words, so index 1 reads bytes 2 and 3.
WORD wd(const void* p, int index = 0) {
  WORD v;
  std::memcpy(&v, (const BYTE*)p + 2 * index, 2);
  return v;
}

// Compares the number of live global blocks before and after each test, so a record or string left
// unfreed fails the test even when its fields were right. A Pair declared in the test body is
// destroyed before TearDown counts. An ASSERT that stops a test early skips the frees after it, so
// a block mismatch may only be a follow-up of the first failure.
class DddRecords : public ::testing::Test {
 protected:
  void SetUp() override { live_ = plat_LiveGlobalBlocks(); }
  void TearDown() override { EXPECT_EQ(plat_LiveGlobalBlocks(), live_); }
  size_t live_ = 0;
};

}  // namespace

TEST_F(DddRecords, PaperAndTrayResolveTheirSizes) {
  Pair p(sampleBuilder(0x500).build());
  ASSERT_EQ(p.status, 0);
  auto* a4 = get<DddPaper>(p, 10, 9);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->hdr.wKind, 10);
  EXPECT_EQ(a4->hdr.wID, 9);
  // Holder 2 means the record came from the primary file; records found in the companion carry 1.
  EXPECT_EQ(a4->hdr.wHolder, 2);
  EXPECT_EQ(w(a4->pName), u"A4");
  // The length is in bytes and includes the terminator: two characters plus one, at 2 bytes each,
  // make 6.
  EXPECT_EQ(a4->dwNameLength, 6u);
  EXPECT_EQ(a4->wByte, 1);
  // The paper record stores only IDs of size records. The parser follows them and copies the
  // points in, so these values test the lookup as well as the paper itself.
  EXPECT_EQ(a4->paperLower.x, 2100);
  EXPECT_EQ(a4->paperUpper.y, 2970);
  EXPECT_EQ(a4->imageableLower.x, 2000);
  EXPECT_EQ(a4->margin1.x, 50);
  EXPECT_EQ(a4->margin1.y, 60);
  EXPECT_EQ(a4->margin2.x, 70);
  EXPECT_EQ(a4->margin2.y, 80);
  EXPECT_EQ(a4->wPortraitArg, 2);
  EXPECT_EQ(a4->wSecondArg, 0x77);
  EXPECT_EQ(a4->bDuplex, 1);
  EXPECT_EQ(a4->duplexLower.x, 1000);
  EXPECT_EQ(a4->duplexUpper.y, 4200);
  EXPECT_EQ(a4->wFlag, 0x55);
  EXPECT_TRUE(DFREE_FreePaper(a4));

  auto* tray = get<DddTray>(p, 5, 1);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(w(tray->pName), u"Tray 1");
  EXPECT_EQ(w(tray->pSecond), u"T1");
  EXPECT_EQ(tray->lower.x, 900);
  EXPECT_EQ(tray->upper.y, 4300);
  EXPECT_EQ(tray->wMediaSource, 4);
  ASSERT_EQ(tray->papers.wCount, 2);
  EXPECT_EQ(tray->papers.pEntries[1].wID, 10);
  // Entries of an ID list have a header of their own, with a kind that is not a record category.
  EXPECT_EQ(tray->papers.pEntries[1].hdr.wKind, DDD_KIND_ID);
  ASSERT_EQ(tray->feeds.wCount, 2);
  EXPECT_EQ(tray->feeds.pEntries[0].wID, 1);
  EXPECT_EQ(tray->bDuplex, 1);
  // A free function checks the kind in the header first. Given the wrong kind it returns FALSE and
  // leaves the record whole, which is why the tray can still be freed properly on the next line.
  EXPECT_FALSE(DFREE_FreePaper(tray));
  EXPECT_TRUE(DFREE_FreeTray(tray));

  // An empty second text parses as none.
  auto* out = get<DddTray>(p, 6, 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->pSecond, nullptr);
  EXPECT_EQ(out->papers.pEntries, nullptr);
  DFREE_FreeTray(out);
}

// The version given to the builder decides which fields a record has. A field the format lacks
// must come out as zero or null without failing the record, and a category the format lacks must
// fail the read. The values 0x1FF and 0x200 lie on either side of one such step.
TEST_F(DddRecords, FormatVersionGatesOptionalFields) {
  {
    // 0x100: no duplex fields, no flag, no paper types.
    Pair p(sampleBuilder(0x100).build());
    auto* a4 = get<DddPaper>(p, 10, 9);
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->bDuplex, 0);
    EXPECT_EQ(a4->duplexLower.x, 0);
    EXPECT_EQ(a4->wFlag, 0);
    DFREE_FreePaper(a4);
    WORD st = 0;
    EXPECT_EQ(get<DddPaperType>(p, 19, 1, TRUE, 0, &st), nullptr);
    EXPECT_EQ(st, DDD_ERROR);
  }
  {
    // 0x200 with a duplex size ID of 0 leaves the duplex slots zero.
    Pair p(sampleBuilder(0x200).build());
    auto* letter = get<DddPaper>(p, 10, 10);
    ASSERT_NE(letter, nullptr);
    // The duplex flag is read independently of the size: it is set here although no duplex size is
    // referenced.
    EXPECT_EQ(letter->bDuplex, 1);
    EXPECT_EQ(letter->duplexLower.x, 0);
    EXPECT_EQ(letter->duplexUpper.y, 0);
    DFREE_FreePaper(letter);
  }
  {
    // 0x1FF: the tray has neither duplex byte nor second text.
    Pair p(sampleBuilder(0x1FF).build());
    auto* tray = get<DddTray>(p, 5, 1);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->bDuplex, 0);
    EXPECT_EQ(tray->pSecond, nullptr);
    // The size must still resolve when the optional fields are absent, which shows that the parser
    // did not consume bytes for them.
    EXPECT_EQ(tray->upper.y, 4300);
    DFREE_FreeTray(tray);
  }
  {
    Pair p(sampleBuilder(0x400).build());
    auto* pt = get<DddPaperType>(p, 19, 1);
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(w(pt->pName), u"Plain");
    EXPECT_EQ(pt->bDuplex, 1);
    EXPECT_EQ(w(pt->pSecond), u"Plain 2");
    DFREE_FreePaperType(pt);
  }
}

// An option lists the IDs of its items, and items are fetched by their place in that list, counted
// from 1. Items of category 4 options come back as kind 14 and those of category 3 as kind 13.
TEST_F(DddRecords, OptionsAndTheirItems) {
  Pair p(sampleBuilder(0x500).build());
  auto* opt = get<DddOption>(p, 4, 8);
  ASSERT_NE(opt, nullptr);
  EXPECT_EQ(w(opt->pName), u"Paper Size");
  EXPECT_EQ(opt->wSelectionMethod, 2);
  EXPECT_EQ(opt->wDefaultItem, 1);
  ASSERT_EQ(opt->items.wCount, 3);
  EXPECT_EQ(opt->items.pEntries[2].wID, 3);
  ASSERT_EQ(opt->constraintsA.wCount, 1);
  EXPECT_EQ(opt->constraintsB.wCount, 0);
  EXPECT_EQ(opt->iconID.wID, 1);
  EXPECT_EQ(w(opt->pSecond), u"Paper");
  DFREE_FreeOption(opt);

  // By item index: the option's second item, through category 14.
  auto* flag = get<DddOptionItem>(p, 4, 8, TRUE, 2);
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->hdr.wKind, 14);
  EXPECT_EQ(w(flag->pName), u"Flag");
  // A flag carries one byte whatever its stored size; the icon ID after it
  // is read from the right place.
  EXPECT_EQ(flag->wValueType, 1);
  // The flag is widened to a 4-byte value in a block of its own, hence bAllocated below, whereas
  // the word value of the first item stays in the image.
  EXPECT_EQ(flag->dwValueSize, 4u);
  EXPECT_EQ(dw(flag->pValue), 1u);
  EXPECT_TRUE(flag->bAllocated);
  EXPECT_EQ(flag->iconID.wID, 7);
  ASSERT_EQ(flag->constraintsB.wCount, 2);
  EXPECT_EQ(flag->constraintsB.pEntries[1].wID, 3);
  DFREE_FreeOptionItem(flag);

  // Without a full read the size ID and lists stay empty; value and icon come.
  auto* a4 = get<DddOptionItem>(p, 4, 8, FALSE, 1);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->sizeID.wID, 0);
  EXPECT_EQ(a4->constraintsA.wCount, 0);
  EXPECT_EQ(a4->constraintsB.pEntries, nullptr);
  EXPECT_EQ(a4->wRefCategory, 10);
  EXPECT_EQ(a4->refID.wID, 9);
  EXPECT_EQ(a4->wValueType, 3);
  EXPECT_EQ(wd(a4->pValue), 9);
  EXPECT_FALSE(a4->bAllocated);  // points into the image
  EXPECT_EQ(a4->iconID.wID, 1);
  DFREE_FreeOptionItem(a4);

  WORD st = 0;
  // The option has three items, so index 4 is past the end and gives DDD_NO_ITEM. Asking for an
  // item of a paper, a category without items, gives DDD_ERROR instead.
  EXPECT_EQ(get<DddOptionItem>(p, 4, 8, TRUE, 4, &st), nullptr);
  EXPECT_EQ(st, DDD_NO_ITEM);
  EXPECT_EQ(get<DddOptionItem>(p, 10, 9, TRUE, 1, &st), nullptr);
  EXPECT_EQ(st, DDD_ERROR);

  auto* installed = get<DddOptionItem>(p, 3, 0x1001, TRUE, 1);
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->hdr.wKind, 13);
  EXPECT_EQ(installed->wValueType, 10);
  EXPECT_EQ(dw(installed->pValue), 0x12345678u);
  DFREE_FreeOptionItem(installed);

  LPWSTR name = nullptr;
  WORD holder = 0;
  // The name reader takes no ID and works from the current file position, so GotoData has to place
  // the file on the record first.
  ASSERT_EQ(DFILE_GotoData(0, &p.primary, &p.companion, 2, 4, 8, &holder), 0);
  EXPECT_EQ(DFILE_GetNameFromDDD(&p.primary, 4, &name), 0);
  EXPECT_EQ(w(name), u"Paper Size");
  GlobalFree(name);
  EXPECT_EQ(DFILE_GetNameFromDDD(&p.primary, 12, &name), DDD_ERROR);
}

TEST_F(DddRecords, ValueCopiedOutOfTheImage) {
  Pair p(sampleBuilder(0x500).build());
  // The value of item 1 of option 8: after the name, the referenced category
  // and ID, the size ID and the two lists.
  WORD holder = 0;
  ASSERT_EQ(DFILE_GotoDataByID(&p.primary, &p.companion, 2, 4, 8, 1, &holder), 0);
  DddFile* f = &p.primary;
  WORD len = 0;
  DWORD listLength = 0;
  // Method 1 moves relative to the current position. Six bytes of the record come before the
  // length word of the name.
  ASSERT_EQ(DFILE_Seek(f, 1, 6), 0);
  ASSERT_EQ(DFILE_ReadFile(f, &len, 2), 0);
  // Skips the text of len bytes and three 2-byte words: the referenced category, the referenced ID
  // and the size ID.
  ASSERT_EQ(DFILE_Seek(f, 1, len + 6), 0);
  for (int k = 0; k < 2; ++k) {
    // Each list starts with its length in bytes, not counting the length field, so it can be
    // passed over without parsing its entries.
    ASSERT_EQ(DFILE_ReadFile(f, &listLength, 4), 0);
    ASSERT_EQ(DFILE_Seek(f, 1, (LONG)listLength), 0);
  }
  WORD type = 0;
  DWORD size = 0;
  void* v = nullptr;
  // Must start exactly at the value's type word; any slip in the steps above would make it read a
  // wrong type and size. Unlike the value inside a parsed item, the result here belongs to the
  // caller.
  ASSERT_EQ(DFILE_ReadDEVValue(f, &type, &size, &v), 0);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(wd(v), 9);
  EXPECT_NE(GlobalSize(v), 0u);  // a block of its own
  GlobalFree(v);
}

TEST_F(DddRecords, ConstraintsConditionsAndCommands) {
  Pair p(sampleBuilder(0x500).build());
  auto* c = get<DddConstraint>(p, 7, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->item.wSettingID, 8);
  EXPECT_EQ(c->item.bOperator, 1);
  EXPECT_EQ(c->item.value.dwCount, 1u);
  EXPECT_EQ(c->wAction, 0x0103);
  EXPECT_EQ(w(c->pMessage), u"Not with A4");
  // Conditions and solutions are arrays nested in the constraint. Their values and the message
  // text go with it in the one free call, as the block count of the fixture confirms.
  ASSERT_EQ(c->conditions.wCount, 2);
  EXPECT_EQ(c->conditions.pEntries[1].item.hdr.wKind, DDD_KIND_CONDITION);
  EXPECT_EQ(c->conditions.pEntries[1].item.wSettingID, 24);
  EXPECT_EQ(c->conditions.pEntries[1].bConnective, 3);
  ASSERT_EQ(c->solutions.wCount, 1);
  EXPECT_EQ(c->solutions.pEntries[0].wNumber, 5);
  EXPECT_EQ(dw(c->solutions.pEntries[0].value.pValue), 1u);
  DFREE_FreeConstraints(c);

  // Category 8 shares its record type and free function with category 7. This sample leaves the
  // optional parts empty, and both the value and the message must then be null.
  auto* c8 = get<DddConstraint>(p, 8, 1);
  ASSERT_NE(c8, nullptr);
  EXPECT_EQ(c8->item.value.dwCount, 0u);  // a size of 0 is no value
  EXPECT_EQ(c8->item.value.pValue, nullptr);
  EXPECT_EQ(c8->pMessage, nullptr);
  DFREE_FreeConstraints(c8);

  auto* k = get<DddKovlCommand>(p, 15, 1);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->wValueSettingID, 0x10);
  EXPECT_EQ(w(k->pCommand), u"@PJL SET");
  EXPECT_EQ(w(k->pArgument), u"COPIES=%d");
  EXPECT_EQ(k->wFlag, 1);
  EXPECT_EQ(k->conditions.wCount, 1);
  DFREE_FreeKOVL(k);

  auto* im = get<DddImCondition>(p, 9, 1);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->im.wFirst, 10);
  EXPECT_EQ(im->im.wSecond, 20);
  EXPECT_EQ(im->im.id.wID, 1);
  EXPECT_EQ(im->conditions.pEntries[0].bConnective, 4);
  DFREE_FreeImCondition(im);

  auto* ti = get<DddTrayIndex>(p, 23, 1);
  ASSERT_NE(ti, nullptr);
  ASSERT_EQ(ti->map.wCount, 1);
  EXPECT_EQ(ti->map.pEntries[0].wTrayID, 1);
  EXPECT_EQ(ti->map.pEntries[0].wTrayIndex, 3);
  DFREE_FreeTrayIndex(ti);
}

TEST_F(DddRecords, FontsWithAndWithoutMetrics) {
  Pair p(sampleBuilder(0x500).build());
  // Without a full read only the metric block is left out. Its size is still reported, so a null
  // pQFM beside a nonzero dwQFMSize is a valid state that users of the record must expect.
  for (BOOL full : {TRUE, FALSE}) {
    auto* f = get<DddFont>(p, 11, 1, full);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(w(f->pName), u"Courier");
    EXPECT_EQ(w(f->pDeviceName), u"CourierDev");
    ASSERT_EQ(f->wCountA, 2);
    EXPECT_EQ(w(f->ppListA[0]), u"Courier New");
    EXPECT_EQ(w(f->ppListA[1]), u"Cour");
    ASSERT_EQ(f->wCountB, 1);
    EXPECT_EQ(w(f->ppListB[0]), u"CN");
    EXPECT_EQ(f->dwQFMSize, 32u);
    if (full) {
      ASSERT_NE(f->pQFM, nullptr);
      EXPECT_EQ(f->pQFM[31], 31);
    } else {
      EXPECT_EQ(f->pQFM, nullptr);
    }
    // The flag and extension entries after the metric block are read in
    // both cases.
    EXPECT_EQ(f->wFlag, 0x77);
    ASSERT_EQ(f->wExtCount, 2);
    // wType tells which member of slot is valid: 10 holds a number in place and 6 a string
    // pointer. The size of "ext" is 8, from four characters with the terminator at 2 bytes each.
    EXPECT_EQ(f->pExt[0].wType, 10);
    EXPECT_EQ(f->pExt[0].slot.dw, 42u);
    EXPECT_EQ(f->pExt[1].wType, 6);
    EXPECT_EQ(w(f->pExt[1].slot.pString), u"ext");
    EXPECT_EQ(f->pExt[1].dwSize, 8u);
    DFREE_FreeFont(f);
  }
}

TEST_F(DddRecords, PicturesIconsAndData) {
  Pair p(sampleBuilder(0x500).build());
  auto* img = get<DddImage>(p, 12, 1);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->wFirst, 3);
  EXPECT_EQ(img->wSecond, 4);
  // The size counts only what is kept: 54 stored bytes less the 14 of the file header leave 40.
  // The sample bytes equal their own index, so the first and last show that the cut is in the
  // right place.
  ASSERT_EQ(img->dwPictureSize, 40u);
  EXPECT_EQ(img->pPicture[0], 0);  // the 14-byte file header is gone
  EXPECT_EQ(img->pPicture[39], 39);
  DFREE_FreeImage(img);
  // Leaving out the full read drops the picture but still yields a record.
  img = get<DddImage>(p, 12, 1, FALSE);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->pPicture, nullptr);
  DFREE_FreeImage(img);

  auto* icon = get<DddIcon>(p, 18, 1);
  ASSERT_NE(icon, nullptr);
  // The raw icon bytes sit in a nested record with its own header and kind. DFREE_FreeIcon
  // releases that one too, so it must not be freed separately.
  ASSERT_NE(icon->pRaw, nullptr);
  EXPECT_EQ(icon->pRaw->hdr.wKind, DDD_KIND_ICONRAW);
  EXPECT_EQ(icon->pRaw->dwCount, 4u);
  EXPECT_EQ(icon->pRaw->pBytes[3], 4);
  DFREE_FreeIcon(icon);

  auto* y = get<DddYnlData>(p, 16, 1);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->bFirst, 1);
  EXPECT_EQ(y->bSecond, 2);
  ASSERT_EQ(y->wDataCount, 3);
  EXPECT_EQ(y->pData[2], 9);
  DFREE_FreeYNL(y);

  auto* fav = get<DddFavorite>(p, 21, 1);
  ASSERT_NE(fav, nullptr);
  EXPECT_EQ(w(fav->pName), u"Eco");
  ASSERT_EQ(fav->wCount, 2);
  EXPECT_EQ(fav->pEntries[0].wSettingID, 8);
  EXPECT_EQ(fav->pEntries[0].wType, 3);
  // A word value is kept inside the slot itself, low byte first, so 9 shows up in bytes[0]. The
  // text entry holds a pointer instead, and bStringAllocated records that the string is a block to
  // be freed with the favorite.
  EXPECT_EQ(fav->pEntries[0].slot.bytes[0], 9);
  EXPECT_EQ(w(fav->pEntries[1].slot.pString), u"abc");
  EXPECT_TRUE(fav->pEntries[1].bStringAllocated);
  DFREE_FreeFavorite(fav);

  auto* q = get<DddDvqQuery>(p, 22, 1);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->wValueType, 1);
  EXPECT_EQ(q->wValueSize, 4);  // forced for a flag
  EXPECT_EQ(q->wByte, 3);
  EXPECT_EQ(q->wFlag, 4);
  EXPECT_EQ(q->wLast, 5);
  ASSERT_EQ(q->strings.wCount, 2);
  EXPECT_EQ(w(q->strings.pEntries[1].pText), u"Q2");
  ASSERT_EQ(q->values.wCount, 1);
  EXPECT_EQ(q->values.pEntries[0].slot.dw, 42u);
  DFREE_FreeDvqQuery(q);
}

// A grouped value holds only the 2-byte ID of a group. Expanding it rewrites the DddDevValue in
// place with the type, element size, element count and data of that group.
TEST_F(DddRecords, GroupedValuesExpandIntoTheirElements) {
  Pair p(sampleBuilder(0x500).build());
  auto* g = get<DddOptionItem>(p, 4, 8, TRUE, 3);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->wValueType, DDD_VALUE_GROUPED);
  // v starts out with the pointer of g, counted as one element. After the expansion v has a block
  // of its own, so v and g are each freed once.
  DddDevValue v{g->wValueType, g->dwValueSize, g->pValue, 1, g->bAllocated};
  ASSERT_EQ(DFILE_ExpandGroupedDevmodeValues(&p.primary, &v), 0);
  EXPECT_EQ(v.wType, 10);
  // dwSize is the size of one element, not of the block: three elements of 4 bytes take 12 bytes.
  EXPECT_EQ(v.dwSize, 4u);
  ASSERT_EQ(v.dwCount, 3u);
  ASSERT_TRUE(v.bAllocated);
  auto* n = (const DWORD*)v.pValue;
  EXPECT_EQ(n[0], 1u);
  EXPECT_EQ(n[2], 0xFFFFFFFFu);
  EXPECT_TRUE(DFREE_FreeDevmodeValue(&v));
  EXPECT_EQ(v.pValue, nullptr);
  DFREE_FreeOptionItem(g);

  // Group ID 2 as a little-endian word. The array lives on the stack, so the value is marked as
  // not allocated and no free function may release it.
  BYTE ref2[2] = {2, 0};
  DddDevValue flags{DDD_VALUE_GROUPED, 2, ref2, 1, FALSE};
  ASSERT_EQ(DFILE_ExpandGroupedDevmodeValues(&p.primary, &flags), 0);
  EXPECT_EQ(flags.wType, 1);
  ASSERT_EQ(flags.dwCount, 2u);
  // Flags are widened to one DWORD each, as with a single flag value, so they need a new block and
  // a free call.
  EXPECT_EQ(((DWORD*)flags.pValue)[0], 0u);
  EXPECT_EQ(((DWORD*)flags.pValue)[1], 1u);
  DFREE_FreeDevmodeValue(&flags);

  BYTE ref3[2] = {3, 0};
  DddDevValue words{DDD_VALUE_GROUPED, 2, ref3, 1, FALSE};
  ASSERT_EQ(DFILE_ExpandGroupedDevmodeValues(&p.primary, &words), 0);
  EXPECT_EQ(words.wType, 3);
  EXPECT_EQ(words.dwSize, 2u);
  EXPECT_FALSE(words.bAllocated);  // other types stay in the image
  EXPECT_EQ(wd(words.pValue, 1), 6);

  // A missing group leaves the reference in place; other types are untouched.
  BYTE ref9[2] = {9, 0};
  DddDevValue missing{DDD_VALUE_GROUPED, 2, ref9, 1, FALSE};
  EXPECT_EQ(DFILE_ExpandGroupedDevmodeValues(&p.primary, &missing), DDD_NO_ITEM);
  EXPECT_EQ(missing.pValue, ref9);
  DddDevValue plain{3, 2, ref9, 1, FALSE};
  EXPECT_EQ(DFILE_ExpandGroupedDevmodeValues(&p.primary, &plain), 0);
  EXPECT_EQ(plain.pValue, ref9);
  // A size of 1 cannot hold the 2-byte group ID, so the call reports DDD_ERROR rather than
  // DDD_NO_ITEM, which stands for a readable ID without a group.
  DddDevValue shortRef{DDD_VALUE_GROUPED, 1, ref9, 1, FALSE};
  EXPECT_EQ(DFILE_ExpandGroupedDevmodeValues(&p.primary, &shortRef), DDD_ERROR);
  EXPECT_EQ(DFILE_ExpandGroupedDevmodeValues(nullptr, &missing), DDD_ERROR);
}

TEST_F(DddRecords, MissingSizeRecordFailsOnlyThatRecord) {
  DddBuilder b = sampleBuilder(0x500);
  Bytes paper;
  // The first ID after the byte is 77, for which the sample has no size record; 2 and 3 are IDs
  // that do resolve.
  paper.str("Odd").u8(0).u16(77).u16(2).u16(3).u16(0).u16(0).u8(0).u16(0).u16(0);
  b.add(10, 50, paper);
  Pair p(b.build());
  WORD st = 0;
  // One unresolved size discards the whole paper instead of returning it half filled. The fixture
  // also checks that the partly read record, name included, was released.
  EXPECT_EQ(get<DddPaper>(p, 10, 50, TRUE, 0, &st), nullptr);
  EXPECT_EQ(st, DDD_NO_ITEM);
  // The failure must not stick to the open files: a good paper still reads afterwards.
  auto* a4 = get<DddPaper>(p, 10, 9);
  EXPECT_NE(a4, nullptr);
  DFREE_FreePaper(a4);
}

TEST_F(DddRecords, OptionInTheCompanionFindsItsItemsThroughTheCompanionTables) {
  // The companion holds option 300 and its items; the primary's table only
  // points at the option.
  DddBuilder c;
  c.name = "COMP.DDD";
  Bytes opt;
  opt.str("Punch").u8(2).u16(1).u16(0).ids({1, 2}).ids({}).ids({}).u16(0).str("");
  // Both items are listed by IDs that have meaning only in the companion's own category 14 table.
  c.addAs(1, 4, 300, opt);
  c.addAs(1, 14, 1, Bytes().str("Off").u16(0).u16(0).u16(0).ids({}).ids({}).raw(u16Value(0)).u16(0));
  c.addAs(1, 14, 2, Bytes().str("On").u16(0).u16(0).u16(0).ids({}).ids({}).raw(u16Value(1)).u16(0));
  auto comp = c.build();
  DddBuilder b = sampleBuilder(0x500);
  b.companion = "COMP.DDD";
  // Adds a table entry to the primary that has no data there: holder 1 sends the reader to the
  // companion, at the offset the option has in that image.
  b.addForeign(4, 300, 1, c.offsetOf(4, 300));
  Pair p(b.build(), comp);
  ASSERT_EQ(p.status, 0);
  auto* opt300 = get<DddOption>(p, 4, 300);
  ASSERT_NE(opt300, nullptr);
  EXPECT_EQ(opt300->hdr.wHolder, 1);
  EXPECT_EQ(w(opt300->pName), u"Punch");
  DFREE_FreeOption(opt300);
  // The primary has category 14 items of its own, so a lookup in the wrong table would miss "On"
  // or return another item. The name and holder 1 together prove that the search stayed with the
  // file holding the option.
  auto* on = get<DddOptionItem>(p, 4, 300, TRUE, 2);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(w(on->pName), u"On");
  EXPECT_EQ(on->hdr.wHolder, 1);
  DFREE_FreeOptionItem(on);
  // The primary's own option still finds its items in the primary.
  auto* flag = get<DddOptionItem>(p, 4, 8, TRUE, 2);
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(w(flag->pName), u"Flag");
  DFREE_FreeOptionItem(flag);
}

TEST_F(DddRecords, AllocatorKnowsItsKindsAndFreeFunctionsCheckThem) {
  DddFile f{};
  for (WORD kind : {1, 2, 3, 17, 23, 515, 517, 518, 519, 520, 521, 522, 523, 526, 527}) {
    // The allocator fills in the kind and the owning file, and the free functions later rely on
    // that kind. A fresh block owns nothing else yet, so a plain GlobalFree is enough here.
    auto* h = (DddRecordHeader*)DALLOC_AllocData(&f, kind);
    ASSERT_NE(h, nullptr) << kind;
    EXPECT_EQ(h->wKind, kind);
    EXPECT_EQ(h->pFile, &f);
    GlobalFree(h);
  }
  // The valid kinds are not one unbroken range: 516, 524 and 525 lie between accepted numbers and
  // are still refused.
  for (WORD kind : {0, 24, 514, 516, 524, 525, 528}) EXPECT_EQ(DALLOC_AllocData(&f, kind), nullptr) << kind;
  auto* gui = (DddGUIData*)DALLOC_AllocData(&f, DDD_KIND_GUIDATA);
  gui->pName = (LPWSTR)GlobalAlloc(GPTR, 8);
  gui->pIcon = (DddIconRawData*)DALLOC_AllocData(&f, DDD_KIND_ICONRAW);
  // The wrong free function must leave the name and icon untouched. The right one then releases
  // all three blocks, which the fixture verifies by its count.
  EXPECT_FALSE(DFREE_FreeITEM(gui));
  EXPECT_TRUE(DFREE_FreeGUIData(gui));
  auto* pi = DALLOC_AllocData(&f, 2);
  EXPECT_TRUE(DFREE_FreePrinterInfo(pi));
  // Null is reported as FALSE, like a wrong kind, so callers may pass a record that was never
  // read.
  EXPECT_FALSE(DFREE_FreeTray(nullptr));
  EXPECT_FALSE(DFREE_FreeDevmodeValue(nullptr));
}
