// The layout tables: groups, rows, places in the records, bit-flag masks and
// favourites item numbers.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "settings/ddm_layout.h"
#include "settings/dma_access.h"

namespace {

// Collects a group's identifiers in table order by counting the index up until 0 comes back. It
// relies on 0 never being a valid identifier and on the lookup answering 0 at the end of the
// group.
std::vector<WORD> enumerate(WORD group) {
  std::vector<WORD> ids;
  for (WORD i = 0;; ++i) {
    const WORD id = dmGetDevmodeDdmID(group, i);
    if (id == 0) break;
    ids.push_back(id);
  }
  return ids;
}

// An area number other than the two named ones is taken as printer data, so a wrong number is not
// noticed here; the group test checks the numbers themselves.
DWORD areaSize(WORD area) {
  switch (area) {
    case DDMA_DEVMODE:
      return YNLDEVMODE_DEVICE_SIZE;
    case DDMA_NONDEV:
      return YNLDEVMODE_NONDEV_SIZE;
    default:
      return PD_BLOCK_SIZE;
  }
}

// Goes by range only: 0x1021 and 0x1039 to 0x103b also answer true although they have no flag, so
// ask only about identifiers that have a row.
bool isFlag(WORD id) {
  return (id >= 0x501 && id <= 0x560) || (id >= 0x1001 && id <= 0x1040) || (id >= 0x1201 && id <= 0x1220);
}

}  // namespace

TEST(SettingsLayout, GroupsHaveTheirRowCountsAreasAndRanges) {
  struct Group {
    WORD area, first, last;
    size_t rows;
  };
  // The row count can be smaller than the range, because ranges may have gaps: 0x101 to 0x12f
  // spans 47 identifiers but has 45 rows, while 0x501 to 0x560 is full with 96.
  const Group expected[DDM_GROUP_COUNT] = {
      {0, 0x101, 0x12f, 45},   {0, 0x130, 0x15f, 46},   {0, 0x160, 0x18f, 47},    {0, 0x190, 0x1bf, 28},
      {0, 0x1c0, 0x1d1, 18},   {0, 0x501, 0x560, 96},   {1, 0x701, 0x746, 70},    {2, 0x1001, 0x110a, 70},
      {2, 0x1201, 0x1220, 32}, {2, 0x1401, 0x144e, 71}, {2, 0x1601, 0x2013, 178}, {0, 0x001, 0x019, 25},
  };
  // Shared by all groups, so an identifier that appears in two groups is caught as well as one
  // repeated within a group.
  std::set<WORD> seen;
  for (WORD g = 0; g < DDM_GROUP_COUNT; ++g) {
    WORD area = 0xFFFF;
    ASSERT_EQ(dmGetDevmodeTableKind(g, &area), 1);
    EXPECT_EQ(area, expected[g].area) << g;
    EXPECT_EQ(aId_FuncTbl[g].first, expected[g].first);
    EXPECT_EQ(aId_FuncTbl[g].last, expected[g].last);
    const auto ids = enumerate(g);
    EXPECT_EQ(ids.size(), expected[g].rows) << "group " << g;
    for (WORD id : ids) {
      EXPECT_TRUE(id >= expected[g].first && id <= expected[g].last) << std::hex << id;
      EXPECT_TRUE(seen.insert(id).second) << "twice: " << std::hex << id;
    }
  }
  // One entry follows the last group; its null rows pointer marks the end for code that walks the
  // table.
  EXPECT_EQ(aId_FuncTbl[DDM_GROUP_COUNT].rows, nullptr);
  WORD untouched = 0xABCD;
  // Group 12 is one past the last. The call fails and must leave the output variable alone.
  EXPECT_EQ(dmGetDevmodeTableKind(12, &untouched), 0);
  EXPECT_EQ(untouched, 0xABCD);
  EXPECT_EQ(dmGetDevmodeDdmID(12, 0), 0);
  EXPECT_EQ(dmGetDevmodeDdmID(11, 25), 0);   // the terminating row
  EXPECT_EQ(dmGetDevmodeDdmID(11, 900), 0);  // beyond it: still 0, nothing read past the table
}

TEST(SettingsLayout, EnumerationOrderOfTheFurtherPrinterData) {
  const auto ids = enumerate(10);
  ASSERT_EQ(ids.size(), 178u);
  // 0x2009-0x200f come between 0x1616 and 0x1801.
  EXPECT_EQ(ids[21], 0x1616);
  for (WORD k = 0; k < 7; ++k) EXPECT_EQ(ids[22 + k], 0x2009 + k);
  EXPECT_EQ(ids[29], 0x1801);
  // User papers: twenty widths, then twenty lengths, then twenty names.
  const size_t papers = 29 + 75 + 10;
  for (WORD s = 0; s < 20; ++s) {
    EXPECT_EQ(ids[papers + s], 0x1701 + s);
    EXPECT_EQ(ids[papers + 20 + s], 0x1715 + s);
    EXPECT_EQ(ids[papers + 40 + s], 0x1729 + s);
  }
  EXPECT_EQ(ids.back(), 0x2013);
  // The stamp font block comes before its members.
  const auto g1 = enumerate(1);
  EXPECT_EQ(g1[0], 0x130);
  EXPECT_EQ(g1[1], 0x131);
  EXPECT_EQ(g1[15], 0x13f);
  EXPECT_EQ(g1[16], 0x140);
}

TEST(SettingsLayout, EveryRowLiesInsideItsAreaAndOverlapsOnlyWhereFieldsAreShared) {
  // A half-open byte range within one area: end is the first byte no longer used, so fields that
  // merely touch do not overlap.
  struct Extent {
    WORD id;
    WORD area;
    DWORD begin, end;
  };
  std::vector<Extent> extents;
  std::map<WORD, const DdmTableRow*> rows;
  for (WORD g = 0; g < DDM_GROUP_COUNT; ++g) {
    for (const DdmTableRow* r = aId_FuncTbl[g].rows; r->id; ++r) {
      rows[r->id] = r;
      DWORD bytes = 0;
      // Texts and font blocks carry their byte size in the row. Other types must have 0 there, and
      // their width comes from dma_GetDataSize.
      if (r->type == DDMT_STRING || r->type == DDMT_LOGFONT) {
        bytes = r->size;
        EXPECT_GT(bytes, 0u) << std::hex << r->id;
      } else {
        EXPECT_EQ(r->size, 0u) << std::hex << r->id;
        ASSERT_EQ(dma_GetDataSize(r->id, r->type, &bytes), 1);
      }
      if (r->type == DDMT_LOGFONT) {
        EXPECT_EQ(r->size, DDM_LOGFONT_SIZE);
      }
      EXPECT_EQ(r->zero, 0);
      // Two separate extents keep bytes 92 to 96, which lie between the fields, from counting as
      // part of the pair.
      if (r->id == 0x00e) {  // the resolution pair is two 16-bit fields
        extents.push_back({r->id, 0, 90, 92});
        extents.push_back({r->id, 0, 96, 98});
      } else {
        extents.push_back({r->id, aId_FuncTbl[g].area, r->offset, r->offset + bytes});
      }
      EXPECT_LE(r->offset + bytes, areaSize(aId_FuncTbl[g].area)) << std::hex << r->id;
      // Type alone does not make a flag: Booleans in other groups, such as 0x1430, are whole
      // fields and have no mask.
      EXPECT_EQ(isFlag(r->id),
                r->type == DDMT_BOOL && aId_FuncTbl[g].area != DDMA_NONDEV && (g == 5 || g == 7 || g == 8))
          << std::hex << r->id;
    }
  }
  auto within = [&](WORD inner, WORD font) {
    const DdmTableRow* f = rows[font];
    return rows[inner]->offset >= f->offset && rows[inner]->offset < f->offset + f->size;
  };
  // Lists the overlaps that are intended; any other one fails the test. A new setting that shares
  // bytes on purpose has to be added here. The 96 DEVMODE flags lie in the three words 0x104,
  // 0x105 and 0x1ce, 32 to a word.
  auto shared = [&](WORD a, WORD b) {
    auto pair = [&](WORD x, WORD y) { return (a == x && b == y) || (a == y && b == x); };
    const std::set<WORD> flagWords = {0x104, 0x105, 0x1ce};
    if ((isFlag(a) || flagWords.count(a)) && (isFlag(b) || flagWords.count(b))) return true;
    if (a >= 0x188 && a <= 0x193 && b >= 0x188 && b <= 0x193) return true;  // byte lanes
    if ((a == 0x130 && within(b, 0x130)) || (b == 0x130 && within(a, 0x130))) return true;
    if ((a == 0x165 && within(b, 0x165)) || (b == 0x165 && within(a, 0x165))) return true;
    return pair(0x129, 0x12a) || pair(0x135, 0x137) || pair(0x16a, 0x16c) || pair(0x00e, 0x014) ||
           pair(0x00e, 0x015);
  };
  for (size_t i = 0; i < extents.size(); ++i) {
    for (size_t j = i + 1; j < extents.size(); ++j) {
      const Extent& a = extents[i];
      const Extent& b = extents[j];
      // Areas are separate buffers, so equal offsets in two of them do not collide. The identifier
      // check skips the two halves of 0x00e.
      if (a.area != b.area || a.id == b.id) continue;
      if (a.begin < b.end && b.begin < a.end) {
        EXPECT_TRUE(shared(a.id, b.id)) << std::hex << a.id << " overlaps " << b.id;
      }
    }
  }
}

TEST(SettingsLayout, PresentedTypes) {
  const DdmTableRow* r = ddm_FindRow(0x504);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->presented, DDMT_DWORD);
  // A presented type of 0 means that the row names no type besides its stored one; these flags are
  // presented as bytes.
  for (WORD id = 0x510; id <= 0x516; ++id) EXPECT_EQ(ddm_FindRow(id)->presented, DDMT_BYTE);
  EXPECT_EQ(ddm_FindRow(0x52a)->presented, DDMT_WORD);
  EXPECT_EQ(ddm_FindRow(0x534)->presented, DDMT_WORD);
  EXPECT_EQ(ddm_FindRow(0x505)->presented, 0);
  EXPECT_EQ(ddm_FindRow(0x15a)->presented, 0);  // a plain byte
  EXPECT_EQ(ddm_FindRow(0x159)->presented, DDMT_WORD);
  // Every presented type widens a stored byte or narrows a flag.
  for (WORD g = 0; g < DDM_GROUP_COUNT; ++g) {
    for (const DdmTableRow* row = aId_FuncTbl[g].rows; row->id; ++row) {
      if (!row->presented) continue;
      EXPECT_TRUE((row->type == DDMT_BYTE && row->presented == DDMT_WORD) || row->type == DDMT_BOOL)
          << std::hex << row->id;
    }
  }
}

TEST(SettingsLayout, BitFlagMasks) {
  struct Case {
    WORD id;
    DWORD mask;
  };
  // The bit is the distance from the first identifier of a 32-bit word: 0x520 - 0x501 = 31, and
  // 0x521 starts the next word at bit 0. Gaps keep their bit, so 0x1022 is bit 1 although 0x1021
  // does not exist.
  for (Case c : {Case{0x501, 1u}, Case{0x520, 1u << 31}, Case{0x521, 1u}, Case{0x560, 1u << 31},
                 Case{0x1001, 1u}, Case{0x1020, 1u << 31}, Case{0x1022, 1u << 1}, Case{0x1038, 1u << 23},
                 Case{0x103c, 1u << 27}, Case{0x1040, 1u << 31}, Case{0x1201, 1u}, Case{0x1220, 1u << 31}}) {
    DWORD mask = 0;
    EXPECT_EQ(dma_GetBitFlagValue(c.id, &mask), 1) << std::hex << c.id;
    EXPECT_EQ(mask, c.mask) << std::hex << c.id;
  }
  for (WORD id : {0x1021, 0x1039, 0x103a, 0x103b, 0x1041, 0x500, 0x561, 0x1200, 0x1221}) {
    EXPECT_EQ(dma_GetBitFlagValue(id, nullptr), 0) << std::hex << id;
  }
  // Every flag row has a mask, every mask a flag row.
  size_t masks = 0;
  for (const DdmBitFlagRow* t : {DevmodeBitFlagTbl, OptionTbl, PrinterDataBitFlagTbl}) {
    for (const DdmBitFlagRow* r = t; r->id; ++r) {
      ++masks;
      const DdmTableRow* row = ddm_FindRow((WORD)r->id);
      ASSERT_NE(row, nullptr) << std::hex << r->id;
      EXPECT_EQ(row->type, DDMT_BOOL);
    }
  }
  // The middle table has 60 entries because four of the 64 identifiers from 0x1001 to 0x1040 are
  // unused.
  EXPECT_EQ(masks, 96u + 60u + 32u);
}

namespace {

// Item number of a favourites file -> setting identifier, as the favourites
// import reads it.
WORD itemToId(WORD item, WORD version = 0) {
  // The old table is searched first, and an item it does not list falls through to the current
  // ranges.
  if (version == DDM_FAVORITES_OLD_VERSION) {
    for (const CnvFnkIDPair* p = CnvFnkID_0x5002IDtoCurrentID; p->item; ++p) {
      if (p->item == item) return p->id;
    }
  }
  for (const ConvertFuncIDRange* r = SerchConvertFuncID_Tbl; r->pairs; ++r) {
    if (item < r->first || item > r->last) continue;
    for (const CnvFnkIDPair* p = r->pairs; p->item; ++p) {
      if (p->item == item) return p->id;
    }
    // The first range that contains the item decides; without a pair there, later ranges are not
    // tried.
    return 0;
  }
  return 0;
}

}  // namespace

TEST(SettingsLayout, FavouritesItemNumbers) {
  size_t pairs = 0;
  // No setting may be the target of two item numbers, so the mapping can also be followed
  // backwards.
  std::set<WORD> ids;
  int ranges = 0;
  for (const ConvertFuncIDRange* r = SerchConvertFuncID_Tbl; r->pairs; ++r, ++ranges) {
    for (const CnvFnkIDPair* p = r->pairs; p->item; ++p) {
      ++pairs;
      EXPECT_TRUE(p->item >= r->first && p->item <= r->last) << std::hex << p->item;
      EXPECT_NE(ddm_FindRow(p->id), nullptr) << "no setting " << std::hex << p->id;
      EXPECT_TRUE(ids.insert(p->id).second) << "twice " << std::hex << p->id;
    }
  }
  EXPECT_EQ(ranges, DDM_ITEM_RANGE_COUNT);
  EXPECT_EQ(pairs, 648u);
  EXPECT_EQ(itemToId(0x402), 0x535);  // into a DEVMODE flag
  EXPECT_EQ(itemToId(0x40d), 0x1c8);  // into a DEVMODE byte
  EXPECT_EQ(itemToId(0x121), 0x728);
  EXPECT_EQ(itemToId(0x1001), 0x1c0);
  EXPECT_EQ(itemToId(0x53d), 0x1801);
  EXPECT_EQ(itemToId(0x613), 0x173c);
  EXPECT_EQ(itemToId(0x3c2), 0);  // inside a range, without a pair
  EXPECT_EQ(itemToId(0x700), 0);
  // The same item number leads to different settings depending on the file version, so the version
  // must be known before an item is looked up.
  EXPECT_EQ(itemToId(0x501), 0x2009);
  EXPECT_EQ(itemToId(0x501, DDM_FAVORITES_OLD_VERSION), 0x501);
  size_t old = 0;
  for (const CnvFnkIDPair* p = CnvFnkID_0x5002IDtoCurrentID; p->item; ++p, ++old) EXPECT_EQ(p->item, p->id);
  EXPECT_EQ(old, 53u);
  // The printer-data groups 0x1601-0x1616 have no item numbers.
  for (WORD id = 0x1601; id <= 0x1616; ++id) EXPECT_EQ(ids.count(id), 0u);
}
