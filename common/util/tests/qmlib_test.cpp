/*
 * Checks the helpers of qmlib.h and uicom.h, mostly with values at the edges of their ranges. The
 * paper cases run each identifier through both mappings, so a shift in one direction alone is
 * caught. uiCalcSetData takes bare pointers, so the variables passed to it must be as wide as the
 * value it reads or writes. The tests share no state.
 */
#include "util/qmlib.h"

#include <gtest/gtest.h>

#include <string>

#include "util/uicom.h"

TEST(UserPaperSlots, IdentifiersAndSlots) {
  // The first and last slot of each of the two identifier ranges.
  struct Case {
    DWORD slot;
    WORD id;
  } cases[] = {{0, 262}, {4, 266}, {5, 287}, {19, 301}};
  for (const auto& c : cases) {
    EXPECT_EQ(qmLib_GetUsrDefPapID(c.slot), c.id);
    EXPECT_EQ(qmLib_GetUsrDefPapIndex(c.id), c.slot);
    EXPECT_EQ(qmLib_IsUsrDefPaper(c.id), 1);
  }
  // The direct neighbours of both ranges, where an off-by-one would show.
  for (WORD id : {261, 267, 286, 302}) {
    EXPECT_EQ(qmLib_GetUsrDefPapIndex(id), 0xFFFFu) << id;
    EXPECT_EQ(qmLib_IsUsrDefPaper(id), 0) << id;
  }
  EXPECT_EQ(qmLib_GetUsrDefPapID(20), 0xFFFFu);
  EXPECT_EQ(qmLib_IsUsrDefPapSizeDdmId(5889), 1);
  EXPECT_EQ(qmLib_IsUsrDefPapSizeDdmId(5928), 1);
  EXPECT_EQ(qmLib_IsUsrDefPapSizeDdmId(5929), 0);
  EXPECT_EQ(qmLib_IsUsrDefPapSizeDdmId(5888), 0);
}

TEST(UserPaperSlots, DefaultNameCutsTrailingDigitsAndKeepsToTheCallersRoom) {
  // For slot 19 the number takes two of the 14 usable places, so a long base is cut to 12
  // characters, here including its last blank.
  struct Case {
    const char16_t* base;
    DWORD slot;
    const char16_t* name;
  } cases[] = {
      {u"User Defined", 0, u"User Defined1"},
      {u"User Defined", 19, u"User Defined20"},  // 14 characters: the most there is room for
      {u"Paper 12", 2, u"Paper 3"},              // digits cut, the blank kept
      {u"A very long paper name", 19, u"A very long 20"},
      {u"", 4, u"5"},
  };
  for (const auto& c : cases) {
    char16_t out[QMLIB_USRDEFPAP_NAME_CCH + 4];
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(qmLib_MakeUsrDefPapName(c.base, c.slot, out), 1);
    EXPECT_EQ(std::u16string(out), c.name);
    EXPECT_EQ(out[QMLIB_USRDEFPAP_NAME_CCH], u'#');  // nothing past the room
  }
  EXPECT_EQ(qmLib_MakeUsrDefPapName(u"x", 0, nullptr), 0);
}

TEST(QmLib, AtoiAndVersions) {
  EXPECT_EQ(qmLib_atoi(u"  -42x"), -42);
  EXPECT_EQ(qmLib_atoi(u"+7"), 7);
  EXPECT_EQ(qmLib_atoi(u"abc"), 0);
  EXPECT_EQ(qmLib_atoi(nullptr), 0);
  EXPECT_EQ(qmLib_atoi(u"99999999999"), 2147483647);
  // 2147483648 does not fit an int literal, so the minimum is written as a subtraction.
  EXPECT_EQ(qmLib_atoi(u"-2147483648"), -2147483647 - 1);
  EXPECT_EQ(qmLib_atoi(u"-99999999999"), -2147483647 - 1);
  EXPECT_EQ(qmLib_IsSupportFuncWithVersion(0x200, 0x200), 1);
  EXPECT_EQ(qmLib_IsSupportFuncWithVersion(0x1FF, 0x200), 0);
}

TEST(UnitConversions, MillimetresAndInches) {
  // Lengths are tenths of a millimetre and hundredths of an inch: 254 is 25.4 mm, one inch, hence
  // 100.
  EXPECT_EQ(uiMMToInch(254), 100);
  EXPECT_EQ(uiMMToInch(-254), -100);
  EXPECT_EQ(uiMMToInch(0), 0);
  EXPECT_EQ(uiInchToMM(100), 254);
  EXPECT_EQ(uiInchToMM(-100), -254);
  // A 10 mm margin is 39 hundredths of an inch, limited to 19.
  EXPECT_EQ(uiMMToInchByDdmId(100, 268), 19);
  EXPECT_EQ(uiMMToInchByDdmId(-100, 324), -19);
  // Setting 460 is not limited, so the full 39 comes back.
  EXPECT_EQ(uiMMToInchByDdmId(100, 460), 39);
  // 39 hundredths are 99.06 tenths of a millimetre, so a round trip from 100 loses one. The limit
  // of 19 does not apply in this direction.
  EXPECT_EQ(uiInchToMMByDdmId(39, 268), 99);
}

TEST(UnitConversions, CalcSetDataTenths) {
  SHORT v = -35, r = 0;
  EXPECT_EQ(uiCalcSetData(UICALC_TO_DISPLAY, 268, 2, &v, &r), 1);
  // -3.5 is cut toward zero, not rounded down to -4.
  EXPECT_EQ(r, -3);
  v = 12;
  EXPECT_EQ(uiCalcSetData(UICALC_TO_STORED, 1856, 2, &v, &r), 1);
  EXPECT_EQ(r, 120);
  // A result beyond the 16-bit field is refused, the result left alone.
  v = 4000;
  r = 7;
  EXPECT_EQ(uiCalcSetData(UICALC_TO_STORED, 311, 2, &v, &r), 0);
  EXPECT_EQ(r, 7);
}

TEST(UnitConversions, CalcSetDataMemorySteps) {
  // For setting 392 step 0 stores 8 and each step doubles or halves it, so -3 gives 1 and -4 gives
  // 0. Setting 393 stores 256 times as much: 2048 at step 0 and 128 at -4. Its step -9 also gives
  // 128, so lower steps are held at -4.
  struct Case {
    WORD id;
    LONG step;
    DWORD stored;
  } toStored[] = {{392, -3, 1},          {392, 0, 8},  {393, -3, 256},
                  {394, 1, 65536u << 4}, {392, -4, 0}, {393, -9, 128}};
  for (const auto& c : toStored) {
    DWORD r = 0xDEAD;
    EXPECT_EQ(uiCalcSetData(UICALC_TO_STORED, c.id, 5, &c.step, &r), 1);
    EXPECT_EQ(r, c.stored) << c.id << " " << c.step;
  }
  // A value between two powers of two goes up to the next step: 5 gives 0 like 8, and 9 gives 1
  // like 16. A stored 0 gives the lowest step, -4.
  struct Back {
    WORD id;
    DWORD stored;
    LONG step;
  } toDisplay[] = {{392, 8, 0}, {392, 0, -4},   {392, 1, -3},         {392, 5, 0},
                   {395, 9, 1}, {399, 255, -4}, {403, 0xFFFFFFFF, 13}};
  for (const auto& c : toDisplay) {
    LONG r = 99;
    EXPECT_EQ(uiCalcSetData(UICALC_TO_DISPLAY, c.id, 5, &c.stored, &r), 1);
    EXPECT_EQ(r, c.step) << c.id << " " << c.stored;
  }
  // A step whose value does not fit 32 bits is refused.
  LONG step = 14;
  DWORD r = 0;
  // Setting 394 stores 2^19 at step 0, so step 14 would need 2^33.
  EXPECT_EQ(uiCalcSetData(UICALC_TO_STORED, 394, 5, &step, &r), 0);
}

TEST(UnitConversions, CalcSetDataCopiesOtherSettingsByTheirWidth) {
  BYTE in[4] = {1, 2, 3, 4};
  BYTE out[4] = {9, 9, 9, 9};
  // The answer is 0 although two bytes are copied; the third keeps its 9 and shows where the copy
  // stops.
  EXPECT_EQ(uiCalcSetData(UICALC_TO_DISPLAY, 100, 3, in, out), 0);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 9);
  EXPECT_EQ(uiCalcSetData(UICALC_TO_DISPLAY, 100, 2, nullptr, out), 0);
}

TEST(Paths, FileNamePointer) {
  const char16_t* p = u"C:\\forms\\a.frm";
  EXPECT_EQ(uiCom_GetFileNamePointer(p), p + 9);
  const char16_t* q = u"plain.txt";
  EXPECT_EQ(uiCom_GetFileNamePointer(q), q);
  const char16_t* r = u"C:\\dir\\";
  // A path ending in a backslash gives a pointer to its terminator, an empty name and not null.
  EXPECT_EQ(uiCom_GetFileNamePointer(r), r + 7);
  EXPECT_EQ(uiCom_GetFileNamePointer((const char16_t*)nullptr), nullptr);
}

TEST(SizeRecord, FreedWhateverTheKind) {
  void* rec = GlobalAlloc(GPTR, 16);
  EXPECT_EQ(DFREE_FreeSizeData(rec, 3), 1);
  EXPECT_EQ(DFREE_FreeSizeData(nullptr), 0);
}
