// Preview pictures: the pictures of the resource file, the tables that
// compose the layout picture, the makers on the colour model's settings,
// drawing (transparency, mirroring, device-data images) and every picture
// control drawn on a test dialog for two sets of settings.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "picture.h"
#include "picture_fixture.h"
#include "plat/prsht.h"
#include "startup/startup.h"
#include "ui_condwalk.h"

namespace {

using uitest::PictureTest;
using Entry = PictureTest::Entry;

// ---- Pictures and tables ------------------------------------------------------------

TEST_F(PictureTest, EveryPictureTheTablesNameIsInTheResourceFile) {
  useColour();
  std::set<int> ids = {373, 374, 529, 530, 5787, 5788, 5789};
  for (int n = 895; n <= 948; ++n) ids.insert(n);
  for (int n = 1013; n <= 1039; ++n)
    if (n != 1016 && n != 1017 && n != 1027 && n != 1028) ids.insert(n);
  for (DWORD t = 0; t < bmpAllTableCount; ++t)
    for (const BmpTblRow* r = bmpAllTables[t].rows; r->dwBmpA; ++r) {
      ids.insert((int)r->dwBmpA);
      if (r->dwBmpB) ids.insert((int)r->dwBmpB);
    }
  for (DWORD t = 0; t < mixAllTableCount; ++t)
    for (const MixTblRow* r = mixAllTables[t].rows; r->dwBmpA; ++r) {
      ids.insert((int)r->dwBmpA);
      if (r->dwBmpB) ids.insert((int)r->dwBmpB);
    }
  for (int id : ids) {
    HBITMAP b = LoadBitmapW(resource_get_hInstance(), MAKEINTRESOURCEW(id));
    EXPECT_NE(b, nullptr) << "bitmap " << id;
    if (b) DeleteObject(b);
  }
  std::vector<int> icons = {801, 802, 803, 804, 805, 806, 807, 808, 996, 997, 998, 999, 1000};
  for (int n = 358; n <= 372; ++n) icons.push_back(n);
  for (int id : icons) EXPECT_NE(LoadIconW(resource_get_hInstance(), MAKEINTRESOURCEW(id)), nullptr) << id;

  // The papers: 110 x 155 and 155 x 110 with the paper 2 pixels inside,
  // transparent around it.
  EXPECT_EQ(bitmapSize(530).cx, 110);
  EXPECT_EQ(bitmapSize(530).cy, 155);
  EXPECT_EQ(bitmapSize(529).cx, 155);
  EXPECT_EQ(bitmapSize(529).cy, 110);
  EXPECT_EQ(bitmapPixel(530, 2, 2), 0xFFFFFFu);
  EXPECT_EQ(bitmapPixel(530, 107, 152), 0xFFFFFFu);
  EXPECT_NE(bitmapPixel(530, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(bitmapPixel(530, 0, 0), 0xFF00FFu);
  EXPECT_EQ(bitmapPixel(529, 152, 107), 0xFFFFFFu);
}

TEST(BmpTables, EveryTableHasItsSizeEndAndDistinctKeys) {
  std::set<DWORD> sizes = {60, 100, 180, 500};
  for (DWORD t = 0; t < bmpAllTableCount; ++t) {
    const BmpTblInfo& info = bmpAllTables[t];
    SCOPED_TRACE(info.name);
    EXPECT_TRUE(sizes.count(info.bytes)) << info.bytes;
    const DWORD rows = info.bytes / sizeof(BmpTblRow);
    EXPECT_EQ(info.rows[rows - 1].dwKey, (DWORD)BMPTBL_END);
    EXPECT_EQ(info.rows[rows - 1].dwBmpA, 0u);
    std::set<DWORD> keys;
    for (DWORD i = 0; i + 1 < rows; ++i) {
      EXPECT_NE(info.rows[i].dwBmpA, 0u) << i;
      EXPECT_TRUE(keys.insert(info.rows[i].dwKey & 0xFF).second) << "key " << info.rows[i].dwKey;
    }
  }
  for (DWORD t = 0; t < mixAllTableCount; ++t) {
    const MixTblInfo& info = mixAllTables[t];
    const DWORD rows = info.bytes / sizeof(MixTblRow);
    EXPECT_EQ(info.rows[rows - 1].dwKey, (DWORD)BMPTBL_END) << info.name;
  }
}

// Every layout the sample models can ask for finds its layout row: N-up
// tables by every key of sheet, rotation and N-up orientation; one page,
// posters and booklets without N-up orientation.
TEST(BmpTables, EveryReachableLayoutFindsItsRows) {
  struct Case {
    SHORT comp, pages, order, div;
    bool nupOrient;
  };
  std::vector<Case> cases = {{0, 1, 0, 514, false},
                             {1, 1, 0, 514, false},
                             {1, 1, 0, 771, false},
                             {1, 1, 0, 1028, false},
                             {2, 1, 0, 514, false}};
  for (SHORT pages : {2, 4, 8, 16, 32})
    for (SHORT order : {0, 2, 4, 5, 6}) cases.push_back({0, pages, order, 514, true});
  for (const Case& c : cases)
    for (SHORT orientation : {1, 2})
      for (BYTE rotation = 0; rotation < 4; ++rotation)
        for (SHORT nup = 0; nup < (c.nupOrient ? 3 : 1); ++nup)
          for (SHORT duplex : {1, 2, 3})
            for (SHORT dir : {0, 1}) {
              LayoutOption o{};
              o.sComposition = c.comp;
              o.sPagesPerSheet = c.pages;
              o.sPageOrder = c.order;
              o.sPosterDiv = c.div;
              o.sOrientation = orientation;
              const bool square = c.pages == 1 || c.pages == 4 || c.pages == 16;
              o.sSheetOrient = (SHORT)(orientation == 1 ? (square ? 1 : 2) : (square ? 2 : 1));
              o.bRotation = rotation;
              o.sNupOrient = nup;
              o.sDuplex = duplex;
              o.sBookletDir = dir;
              DWORD key = 0, dkey = 0;
              ASSERT_EQ(local_SetSearchKey(&o, &key, &dkey), 1);
              BmpTblRow* layout = bmp_GetLayoutTBL(&o);
              BmpTblRow* paper = bmp_GetPaperTBL(&o);
              EXPECT_NE(bmp_SearchBmpTbl(layout, key), nullptr)
                  << "composition " << c.comp << " pages " << c.pages << " key " << key;
              EXPECT_NE(bmp_SearchBmpTbl(paper, key & 1), nullptr);
              if (c.comp != 2 && duplex != 1) {
                BmpTblRow* d = bmp_GetDuplexTBL(&o);
                EXPECT_NE(bmp_SearchBmpTbl(d, dkey), nullptr) << dkey;
                GlobalFree(d);
              }
              GlobalFree(layout);
              GlobalFree(paper);
            }
}

// The table getters' choices and the offsets they set.
TEST(BmpTables, GettersChooseByStapleAndPunchAndMoveThePages) {
  struct Case {
    SHORT staple, punch, duplex, sheet;
    LONG dx, dy, gx, gy;
  };
  const Case cases[] = {
      {4, 0, 1, 1, 0, 0, 0, 0},      {4, 0, 2, 1, -57, 0, 20, 0},  {4, 0, 3, 2, -48, 0, 20, 0},
      {4, 0, 2, 2, 0, 0, 0, 0},      {5, 0, 1, 1, -57, 0, 20, 0},  {5, 0, 1, 2, -48, 0, 20, 0},
      {6, 0, 2, 2, 0, -42, 0, 20},   {6, 0, 3, 1, -3, -27, 0, 20}, {7, 0, 1, 2, 0, -42, 0, 20},
      {11, 0, 1, 1, -3, -27, 0, 20}, {8, 0, 1, 2, 0, 0, 5, 0},     {8, 0, 2, 2, 0, -42, 5, 20},
      {0, 3, 1, 1, -57, 0, 20, 0},   {4, 3, 1, 1, 0, 0, 0, 0},     {0, 4, 2, 2, 0, -42, 0, 20},
      {6, 4, 1, 1, -57, 0, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "staple " << c.staple << " punch " << c.punch << " duplex " << c.duplex
                                    << " sheet " << c.sheet);
    LayoutOption o{};
    o.sStaple = c.staple;
    o.sPunch = c.punch;
    o.sDuplex = c.duplex;
    o.sSheetOrient = c.sheet;
    o.sPaperSize = 9;
    if (c.staple) GlobalFree(bmp_GetStapleTBL(&o));
    if (c.punch) GlobalFree(bmp_GetPunchTBL(&o));
    EXPECT_EQ(o.lLayerX, c.dx);
    EXPECT_EQ(o.lLayerY, c.dy);
    EXPECT_EQ(o.lBaseX, c.gx);
    EXPECT_EQ(o.lBaseY, c.gy);
    // The sheet with the pages lies where the pages moved to.
    BmpTblRow* paper = bmp_GetPaperTBL(&o);
    const BmpTblRow* row = bmp_SearchBmpTbl(paper, c.sheet == 1 ? 0 : 1);
    ASSERT_NE(row, nullptr);
    BmpTblRow* plainPaper = nullptr;
    {
      LayoutOption p{};
      p.sSheetOrient = c.sheet;
      plainPaper = bmp_GetPaperTBL(&p);
    }
    const BmpTblRow* plainRow = bmp_SearchBmpTbl(plainPaper, c.sheet == 1 ? 0 : 1);
    EXPECT_EQ((LONG)(row->dwPosA & 0xFF) - (LONG)(plainRow->dwPosA & 0xFF), c.dx);
    EXPECT_EQ((LONG)(row->dwPosA >> 8 & 0xFF) - (LONG)(plainRow->dwPosA >> 8 & 0xFF), c.dy);
    GlobalFree(paper);
    GlobalFree(plainPaper);
  }
  // Punch holes by unit kind and hole count; other unit kinds have none.
  LayoutOption o{};
  o.sPunch = 1;
  o.bPunchUnit = 2;
  EXPECT_EQ(bmp_GetPunchTBL(&o), nullptr);
  o.bPunchUnit = 0;
  o.bPunchHoles = 1;
  BmpTblRow* t = bmp_GetPunchTBL(&o);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0].dwBmpA, 2634u);  // four holes
  GlobalFree(t);
  o.bPunchUnit = 1;
  o.bPunchHoles = 2;
  t = bmp_GetPunchTBL(&o);
  EXPECT_EQ(t[0].dwBmpA, 2632u);  // three holes
  GlobalFree(t);
}

TEST(BmpTables, SearchKeysFailForDuplexAndNupOrientationOutsideTheirValues) {
  LayoutOption o{};
  o.sSheetOrient = 2;
  o.sDuplex = 3;
  o.bRotation = 2;
  o.sNupOrient = 2;
  DWORD key = 0, dkey = 0;
  ASSERT_EQ(local_SetSearchKey(&o, &key, &dkey), 1);
  EXPECT_EQ(key, 0x61u);
  EXPECT_EQ(dkey, 5u);
  o.sComposition = 2;  // booklets leave the N-up orientation out
  ASSERT_EQ(local_SetSearchKey(&o, &key, &dkey), 1);
  EXPECT_EQ(key, 0x41u);
  o.sComposition = 0;
  o.sNupOrient = 3;
  EXPECT_EQ(local_SetSearchKey(&o, &key, &dkey), 0);
  o.sNupOrient = 0;
  o.sDuplex = 4;
  EXPECT_EQ(local_SetSearchKey(&o, &key, &dkey), 0);
}

// ---- Layout picture on the dialog's settings -----------------------------------------------

class LayoutTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    useColour();
    dlg_ = pictureDialog({{1186, {10, 10, 180, 170}}});
    allowLayoutSettings(dlg_);
  }
  std::vector<Entry> layout(INT* status = nullptr) {
    DispList* list = nullptr;
    const INT st = bmp_MakeLayerLayout(resource_get_hInstance(), dlg_, 1186, devmode(dlg_), &list);
    if (status) *status = st;
    std::vector<Entry> out = entries(list);
    bmp_FreeBitmap(list);
    return out;
  }
  static bool has(const std::vector<Entry>& list, int id) {
    for (const Entry& e : list)
      if (e.id == id) return true;
    return false;
  }
  HWND dlg_ = nullptr;
};

TEST_F(LayoutTest, OnePagePortraitPlacesTheTableRowsWithTheOffsets) {
  set(dlg_, 7, 1);
  set(dlg_, 295, 1);
  set(dlg_, 18, 0);
  set(dlg_, 270, 1);
  INT status = -1;
  auto list = layout(&status);
  ASSERT_EQ(status, 0);
  // Paper, pages (83, 72) + 5 - 13, then the mark (57, 57) - 13.
  const std::vector<Entry> want = {{2400, 52, 40}, {346, 75, 64}, {306, 44, 44}};
  EXPECT_EQ(list, want);
}

TEST_F(LayoutTest, AKeyWithoutRowLeavesItsLayerOutAndABadDuplexDrawsNothing) {
  set(dlg_, 270, 1);
  set(dlg_, 294, 1);  // key 0x10: not in the one-page table
  INT status = -1;
  auto list = layout(&status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(has(list, 2400));
  EXPECT_FALSE(has(list, 346));
  EXPECT_FALSE(has(list, 306));
  set(dlg_, 294, 0);
  set(dlg_, 16, 4);
  list = layout(&status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(list.empty());
}

TEST_F(LayoutTest, ACollatedBookletMovesEveryPictureUpAndLeft) {
  set(dlg_, 270, 1);
  set(dlg_, 321, 2);
  set(dlg_, 18, 0);
  auto plain = layout();
  set(dlg_, 18, 1);
  auto collated = layout();
  ASSERT_EQ(collated.size(), plain.size() + 1);
  EXPECT_EQ(collated[0].id, 2534);  // the stack first
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(collated[i + 1].id, plain[i].id);
    EXPECT_EQ(collated[i + 1].x, plain[i].x - 13);
    EXPECT_EQ(collated[i + 1].y, plain[i].y - 13);
  }
  // Booklets never show a duplex mark.
  set(dlg_, 16, 2);
  for (const Entry& e : layout()) EXPECT_TRUE(e.id < 2600 || e.id > 2603) << e;
}

TEST_F(LayoutTest, BalloonForStaplesNineAndTenAndPunchFive) {
  set(dlg_, 270, 1);
  struct Case {
    DWORD staple, punch, size;
    bool balloon, staplePicture;
  };
  const Case cases[] = {{9, 0, 9, true, true},  {10, 0, 9, true, true}, {10, 0, 5, true, false},
                        {0, 5, 9, true, false}, {1, 0, 9, false, true}, {0, 0, 9, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "staple " << c.staple << " punch " << c.punch << " size " << c.size);
    set(dlg_, 320, c.staple);
    set(dlg_, 341, c.punch);
    set(dlg_, 8, c.size);
    auto list = layout();
    EXPECT_EQ(has(list, 2612), c.balloon);
    EXPECT_EQ(has(list, 2620) || has(list, 2621) || has(list, 2622), c.staplePicture);
  }
}

TEST_F(LayoutTest, TransparencyCountsOnlyForItsPaperSources) {
  set(dlg_, 270, 1);
  struct Case {
    DWORD source, type, autoType;
    bool ohp;
  };
  const Case cases[] = {{4, 3, 48, true}, {260, 3, 48, true}, {1, 3, 48, false},
                        {7, 0, 3, true},  {4, 0, 3, false},   {7, 3, 48, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << c.source << " type " << c.type << " auto " << c.autoType);
    set(dlg_, 265, c.source);
    set(dlg_, 388, c.type);
    set(dlg_, 453, c.autoType);
    auto list = layout();
    EXPECT_EQ(has(list, 2402), c.ohp);
    EXPECT_EQ(has(list, 2400), !c.ohp);
  }
}

TEST_F(LayoutTest, HiddenSettingsKeepTheirDefaults) {
  set(dlg_, 270, 1);
  set(dlg_, 7, 2);                                    // landscape ...
  ASSERT_EQ(uiTabSetFuncConstAction(dlg_, 7, 6), 1);  // ... but hidden: portrait
  auto list = layout();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0], (Entry{2400, 52, 40}));
}

// ---- Mixed sizes and folded sheets ------------------------------------------------------------

TEST_F(PictureTest, FoldedSheetPicturesByFoldKindFinishingAndStaple) {
  useColour();
  HWND dlg = pictureDialog({});
  struct Case {
    DWORD kind, o1, o2, finishing, staple;
    INT status, first;
    INT status1, second;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 1018, 6, 0},    {1, 0, 0, 0, 0, 0, 1019, 0, 1036},
      {1, 1, 0, 0, 0, 0, 1020, 0, 1037}, {1, 2, 0, 0, 0, 1, 0, 1, 0},
      {2, 0, 1, 0, 0, 0, 1022, 0, 1033}, {4, 0, 0, 0, 0, 0, 1025, 0, 1030},
      {5, 0, 0, 0, 0, 0, 1029, 0, 1038}, {0, 0, 0, 1, 0, 0, 1018, 0, 1038},
      {0, 0, 0, 2, 0, 0, 1018, 0, 1039}, {0, 0, 0, 0, 11, 0, 1018, 0, 1039},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fold " << c.kind << " " << c.o1 << " " << c.o2 << " finishing "
                                    << c.finishing << " staple " << c.staple);
    set(dlg, 448, c.kind);
    set(dlg, 449, c.o1);
    set(dlg, 450, c.o2);
    set(dlg, 465, c.finishing);
    set(dlg, 320, c.staple);
    DispList* list = nullptr;
    EXPECT_EQ(
        bmp_MakeLayerFoldPaperLayout(resource_get_hInstance(), 1766, devmode(dlg), printerData(dlg), &list),
        c.status);
    auto e = entries(list);
    if (c.first) {
      ASSERT_EQ(e.size(), 1u);
      EXPECT_EQ(e[0].id, c.first);
    } else {
      EXPECT_TRUE(e.empty());
    }
    bmp_FreeBitmap(list);
    list = nullptr;
    EXPECT_EQ(bmp_MakeLayerFoldPaperLayout1(resource_get_hInstance(), dlg, 3836, devmode(dlg),
                                            printerData(dlg), &list),
              c.status1);
    e = entries(list);
    if (c.second) {
      ASSERT_EQ(e.size(), 1u);
      EXPECT_EQ(e[0], (Entry{c.second, 0, 0}));
    } else {
      EXPECT_TRUE(e.empty());
    }
    bmp_FreeBitmap(list);
  }
}

TEST_F(PictureTest, MixedSizesPlaceTheOriginalsLettersStaplesAndHoles) {
  useColour();
  HWND dlg = pictureDialog({});
  set(dlg, 7, 1);
  set(dlg, 328, 2);
  set(dlg, 8, 9);
  set(dlg, 437, 1);
  set(dlg, 1329, 0);
  set(dlg, 342, 1);
  set(dlg, 343, 1);
  DispList* list = nullptr;
  ASSERT_EQ(bmp_MakeLayerMixsizeLayout(resource_get_hInstance(), 1527, devmode(dlg), printerData(dlg), &list),
            0);
  auto e = entries(list);
  bmp_FreeBitmap(list);
  // Base key 2 (small sheet landscape); paper key 6 (A4 is small); letters
  // rotated once; the staple and the holes by the base key.
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].id, 2702);
  EXPECT_EQ(e[1].id, 2720 + 2 * 4 + 1);
  EXPECT_EQ(e[2].id, 2706);
  EXPECT_EQ(e[3].id, 2736 + 2 * 4 + 1);
  EXPECT_EQ(e[4].id, 2620);
  EXPECT_EQ(e[0].x, 55 - 25);
  EXPECT_EQ(e[0].y, 30 - 10);
  // A size without letters table gives 2 and nothing.
  set(dlg, 8, 11);
  list = nullptr;
  EXPECT_EQ(bmp_MakeLayerMixsizeLayout(resource_get_hInstance(), 1527, devmode(dlg), printerData(dlg), &list),
            2);
  EXPECT_EQ(list, nullptr);
}

// ---- Colour pictures ----------------------------------------------------------------------------

TEST(BmpGraphics, ColourModeSearchTables) {
  struct Case {
    DWORD mode, quality, matching, type;
    INT bitmap;
  };
  const Case cases[] = {
      {1, 1, 0, 0, 903},    {1, 513, 0, 0, 901}, {1, 776, 0, 0, 902},  {1, 1032, 0, 0, -1},
      {2, 1, 1, 0, 896},    {2, 1, 4, 0, 917},   {2, 257, 2, 6, 931},  {2, 769, 2, 4, 942},
      {2, 1032, 2, 8, 923}, {2, 264, 2, 0, -1},  {0, 1, 3, 0, 914},    {3, 264, 2, 9, 1015},
      {0, 513, 2, 1, -1},   {3, 776, 2, 8, 918}, {0, 1032, 2, 2, 948}, {0, 2, 2, 0, -1},
      {4, 1, 1, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bmp_GetGraphicsBitmapId(c.mode, c.quality, c.matching, c.type), c.bitmap)
        << c.mode << " " << c.quality << " " << c.matching << " " << c.type;
}

TEST_F(PictureTest, GreyModeWithQuality1032ShowsNoColourPicture) {
  useColour();
  HWND dlg = pictureDialog({{1285, {0, 0, 96, 64}}});
  set(dlg, 270, 1);
  set(dlg, 271, 1032);
  DispList* list = nullptr;
  HPALETTE palette = nullptr;
  EXPECT_EQ(bmp_MakeLayerGraphics(resource_get_hInstance(), GetDlgItem(dlg, 1285), devmode(dlg),
                                  printerData(dlg), &list, &palette),
            6);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(palette, nullptr);
  set(dlg, 271, 1);
  ASSERT_EQ(bmp_MakeLayerGraphics(resource_get_hInstance(), GetDlgItem(dlg, 1285), devmode(dlg),
                                  printerData(dlg), &list, &palette),
            0);
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY first{};
  EXPECT_EQ(GetPaletteEntries(palette, 0, 1, &first), 1u);
  DeleteObject(palette);
  bmp_FreeBitmap(list);
}

// The adjusted colour table of the sample: the colours of index i.
class LccTest : public PictureTest {
 protected:
  std::vector<RGBQUAD> adjusted(HWND dlg) {
    EXPECT_EQ(bmp_InitLCC(resource_get_hInstance(), dlg), 0);
    const BmpLccSource* src = ui_.pLccSource;
    EXPECT_NE(src, nullptr);
    if (!src) return {};
    EXPECT_EQ(ChangeInfoHeaderLCC(devmode(dlg), printerData(dlg), src->pDib, src->pInfo), 0);
    const auto* t = (const RGBQUAD*)((const BYTE*)src->pInfo + 40);
    return std::vector<RGBQUAD>(t, t + 128);
  }
  static bool same(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
  }
};

TEST_F(LccTest, PerObjectAdjustmentChangesOnlyItsRangeAndGreyModeIsGrey) {
  useColour();
  HWND dlg = pictureDialog({{1282, {0, 0, 160, 100}}});
  set(dlg, 270, 2);
  for (WORD id = 274; id <= 285; ++id) set(dlg, id, 0);
  const auto* original =
      (const RGBQUAD*)((const BYTE*)LockResource(LoadResource(
                           resource_get_hInstance(),
                           FindResourceW(resource_get_hInstance(), MAKEINTRESOURCEW(373), RT_BITMAP))) +
                       40);
  // Text brightness only, per object: indexes 98 to 113 change.
  set(dlg, 1314, 1);
  set(dlg, 275, 60);
  auto t = adjusted(dlg);
  ASSERT_EQ(t.size(), 128u);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(same(t[i], original[i]), i < 98 || i > 113) << i;
  // Graphics contrast: 114 to 127 change as well.
  set(dlg, 284, 80);
  t = adjusted(dlg);
  for (int i = 114; i < 128; ++i) EXPECT_FALSE(same(t[i], original[i])) << i;
  for (int i = 2; i < 98; ++i) EXPECT_TRUE(same(t[i], original[i])) << i;
  // Without 1314 the common brightness moves every index from 2.
  set(dlg, 1314, 0);
  set(dlg, 274, -50);
  t = adjusted(dlg);
  for (int i = 2; i < 128; ++i) EXPECT_FALSE(same(t[i], original[i])) << i;
  // Grey mode: all three channels equal.
  set(dlg, 270, 1);
  t = adjusted(dlg);
  for (int i = 2; i < 128; ++i) {
    EXPECT_EQ(t[i].rgbRed, t[i].rgbGreen) << i;
    EXPECT_EQ(t[i].rgbRed, t[i].rgbBlue) << i;
  }
  EXPECT_EQ(bmp_EndLCC(dlg), 1);
  EXPECT_EQ(bmp_EndLCC(dlg), 0);
}

// ---- Printer with options -----------------------------------------------------------------------

TEST_F(PictureTest, ImageConditionsWithoutEntriesAlwaysHoldAndTheOptionPictureSkipsOtherSettings) {
  useColour({{"image_conditions:\n",
              "image_conditions:\n  - {conditions: [], x: 10, y: 60, image: logo}\n"
              "  - {conditions: [{setting: orientation, value: 1}], x: 70, y: 60, image: logo}\n"}});
  HWND dlg = pictureDialog({});
  set(dlg, 7, 1);
  set(dlg, 0x1005, 0);
  auto ids = [&](INT control) {
    DispList* list = nullptr;
    EXPECT_EQ(bmp_MakeLayerHardware(dlg, control, devmode(dlg), printerData(dlg), nullptr, &list), 0);
    auto e = entries(list);
    bmp_FreeBitmap(list);
    std::vector<std::pair<LONG, LONG>> at;
    for (const Entry& x : e) at.push_back({x.x, x.y});
    return at;
  };
  // 1187: both new records (orientation 1 holds) and the printer (duplex
  // unit 1 or 0); 1310: the orientation entry does not take part, so its
  // record does not hold.
  const std::vector<std::pair<LONG, LONG>> all = {{10, 60}, {70, 60}, {0, 0}};
  const std::vector<std::pair<LONG, LONG>> options = {{10, 60}, {0, 0}};
  EXPECT_EQ(ids(1187), all);
  EXPECT_EQ(ids(1310), options);
  set(dlg, 0x1005, 1);  // the finisher: its picture joins
  EXPECT_EQ(ids(1310).size(), 3u);
}

TEST_F(PictureTest, TheNt4BuildMakesTheOptionsPictureForTheContextItIsDrawnOn) {
  // A memory context still holding its monochrome stock bitmap: what is
  // made for it is monochrome. The 2000/XP build makes the pictures for the
  // screen whatever the context; the NT 4.0 build for the context.
  useColour();
  HWND dlg = pictureDialog({});
  set(dlg, 0x1005, 1);  // the finisher too
  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_NE(memory, nullptr);
  const std::pair<StartupBuild, WORD> cases[] = {{STARTUP_BUILD_2000, 32}, {STARTUP_BUILD_NT4, 1}};
  for (const auto& [build, bits] : cases) {
    startup_SetBuild(build);
    DispList* list = nullptr;
    EXPECT_EQ(bmp_MakeLayerHardware(dlg, 1187, devmode(dlg), printerData(dlg), memory, &list), 0);
    ASSERT_NE(list, nullptr);
    int pictures = 0;
    for (const DispList* e = list; e->hBmp; ++e, ++pictures) {
      BITMAP bm{};
      ASSERT_EQ(GetObjectW(e->hBmp, sizeof bm, &bm), (int)sizeof bm);
      EXPECT_EQ(bm.bmBitsPixel, bits) << build;
    }
    EXPECT_EQ(pictures, 2) << build;
    bmp_FreeBitmap(list);
  }
  startup_SetBuild(STARTUP_BUILD_2000);
  DeleteDC(memory);
}

TEST(ConditionWalk, ChainsAndAlternativesOfTheDeviceDataConditions) {
  // Each case: the conditions as (holds, connector) and whether the list
  // holds. Connector 2 joins an alternative, 3 and 4 end a chain, 0 and 1
  // join with "and"; the chains of a list are alternatives too.
  struct Case {
    std::vector<std::pair<INT, BYTE>> conditions;
    INT holds;
  };
  const Case cases[] = {
      {{}, 1},
      {{{1, 3}}, 1},
      {{{0, 3}}, 0},
      {{{0, 4}, {1, 3}}, 1},          // the first chain fails at its end: the second is tried
      {{{1, 1}, {0, 3}, {1, 3}}, 1},  // likewise after a holding condition
      {{{0, 1}, {1, 3}, {1, 3}}, 1},  // a chain failing inside goes on behind its end
      {{{0, 1}, {1, 3}, {0, 3}}, 0},
      {{{0, 2}, {1, 3}}, 1},          // the next alternative
      {{{1, 2}, {0, 3}}, 1},          // an alternative holds for its group
      {{{1, 2}, {0, 1}, {0, 3}}, 0},  // (A or B) and C
      {{{1, 2}, {0, 1}, {1, 3}}, 1},
      {{{1, 1}, {1, 1}}, 1},    // used up: the last condition looked at says
      {{{1, 1}, {-1, 3}}, -1},  // a setting that cannot be read stops the walk
  };
  for (const Case& c : cases) {
    std::vector<DddConditionItem> items(c.conditions.size());
    for (size_t i = 0; i < items.size(); ++i) items[i].bConnective = c.conditions[i].second;
    const INT got =
        uiCondWalk_Holds(items.data(), (WORD)items.size(), [&](WORD i) { return c.conditions[i].first; });
    std::string shown;
    for (const auto& [h, connector] : c.conditions)
      shown += std::to_string(h) + "/" + std::to_string(connector) + " ";
    EXPECT_EQ(got, c.holds) << shown;
  }
}

TEST(BmpHardware, ConditionComparesByValueType) {
  // Compared against settings of a zeroed DEVMODE through the entries'
  // value types; unknown types never hold.
  ombrtest::SettingsRecords rec;
  ddm_AccessUseLinked(TRUE);
  const DWORD zero = 0, one = 1;
  EXPECT_EQ(CheckCondition(rec.dm(), rec.pd(), 0, 7, 2, &zero, 2), 1);
  EXPECT_EQ(CheckCondition(rec.dm(), rec.pd(), 2, 7, 2, &zero, 2), 0);
  EXPECT_EQ(CheckCondition(rec.dm(), rec.pd(), 2, 7, 5, &one, 4), 1);
  EXPECT_EQ(CheckCondition(rec.dm(), rec.pd(), 0, 7, 9, &zero, 4), 0);
  EXPECT_EQ(CheckOptionFuncID(1310, 0x1005, 0), 1);
  EXPECT_EQ(CheckOptionFuncID(1310, 7, 0), 0);
  EXPECT_EQ(CheckOptionFuncID(1187, 4114, 0x100000), 0);
  EXPECT_EQ(CheckOptionFuncID(1187, 4114, 0), 1);
  ddm_AccessUseLinked(FALSE);
}

// ---- Display lists and drawing ------------------------------------------------------------------

// A packed 8 x 2 bitmap of 8 bits with a 2-colour table.
std::vector<BYTE> smallDib(DWORD clrUsed = 2) {
  std::vector<BYTE> d(40 + clrUsed * 4 + 16, 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 8;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biClrUsed = clrUsed;
  std::memcpy(d.data(), &h, 40);
  return d;
}

TEST_F(PictureTest, DeviceDataImagesMustFitTheirRecord) {
  useColour();
  DispList* list = nullptr;
  auto dib = smallDib();
  EXPECT_EQ(AddDispList(&list, dib.data(), (DWORD)dib.size(), 3, 4, nullptr), 0);
  EXPECT_EQ(AddDispList(&list, dib.data(), (DWORD)dib.size() - 1, 3, 4, nullptr), 6);  // rows cut short
  auto big = smallDib(200);
  EXPECT_EQ(AddDispList(&list, big.data(), 40 + 100 * 4, 3, 4, nullptr), 6);  // table beyond the record
  auto many = smallDib(0);  // 256 colours by the bit count: 1024 bytes it does not have
  EXPECT_EQ(AddDispList(&list, many.data(), (DWORD)many.size(), 3, 4, nullptr), 6);
  auto odd = smallDib();
  ((BITMAPINFOHEADER*)odd.data())->biBitCount = 16;
  EXPECT_EQ(AddDispList(&list, odd.data(), (DWORD)odd.size(), 0, 0, nullptr), 6);
  auto e = entries(list);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].x, 3);
  // The list grows by 5 when fewer than two slots are free.
  for (int i = 0; i < 11; ++i)
    ASSERT_EQ(AddDispList(&list, dib.data(), (DWORD)dib.size(), (DWORD)i, 0, nullptr), 0);
  EXPECT_EQ(entries(list).size(), 12u);
  EXPECT_EQ(GlobalSize((HGLOBAL)list) / sizeof(DispList), 15u);
  EXPECT_EQ(bmp_FreeBitmap(list), 0);
  EXPECT_EQ(bmp_FreeBitmap(nullptr), 1);
}

TEST_F(PictureTest, RightToLeftTargetsMirrorEveryEntryAndMagentaStaysTransparent) {
  useColour();
  HWND dlg = pictureDialog({{1105, {0, 0, 200, 170}}});
  HWND control = GetDlgItem(dlg, 1105);
  DispList* list = nullptr;
  ASSERT_EQ(bmp_AppendDispList(&list, LoadBitmapW(resource_get_hInstance(), MAKEINTRESOURCEW(530)), 10, 5),
            0);
  ASSERT_EQ(bmp_AppendDispList(&list, LoadBitmapW(resource_get_hInstance(), MAKEINTRESOURCEW(306)), 150, 20),
            0);
  HDC dc = GetDC(control);
  SetLayout(dc, LAYOUT_RTL);
  RECT r{0, 0, 200, 170};
  ASSERT_EQ(bmp_DrawLayerOnSpecifiedDC(resource_get_hInstance(), control, dc, &r, list, nullptr, 1, 1,
                                       BMP_BG_PATTERN),
            0);
  ReleaseDC(control, dc);
  EXPECT_EQ(list[0].x, 200u - 10 - 110);
  EXPECT_EQ(list[1].x, 200u - 150 - 12);
  bmp_FreeBitmap(list);

  // Transparent drawing keeps the background where the picture is magenta.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 200, 170);
  HGDIOBJ old = SelectObject(mem, canvas);
  list = nullptr;
  ASSERT_EQ(bmp_AppendDispList(&list, LoadBitmapW(resource_get_hInstance(), MAKEINTRESOURCEW(530)), 10, 5),
            0);
  ASSERT_EQ(bmp_DrawLayerOnSpecifiedDC(resource_get_hInstance(), nullptr, mem, &r, list, nullptr, 1, 1,
                                       BMP_BG_PATTERN),
            0);
  SelectObject(mem, old);
  EXPECT_EQ(pixelOf(canvas, 10, 5), 0xE0E0E8u);  // magenta in the picture: the pattern
  EXPECT_EQ(pixelOf(canvas, 12, 7), 0xFFFFFFu);  // the paper
  EXPECT_EQ(pixelOf(canvas, 1, 0), 0xE0E0E8u);
  bmp_FreeBitmap(list);
  DeleteObject(canvas);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// ---- Controls -----------------------------------------------------------------------------------

TEST_F(PictureTest, FoldPictureShowsOnlyWithAFoldABookletFinishingOrStapleEleven) {
  useColour();
  HWND dlg = pictureDialog({{3836, {0, 0, 96, 128}}});
  const ControlTbl row{3836, 0, nullptr, UI_CTL_DUMMY, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr};
  MsgInfo msg = msgOf(dlg);
  NMHDR active{dlg, 0, PSN_SETACTIVE};
  HWND control = GetDlgItem(dlg, 3836);
  set(dlg, 448, 0);
  set(dlg, 465, 0);
  set(dlg, 320, 0);
  EXPECT_EQ(uiBitmap(&msg, WM_NOTIFY, 0, (LPARAM)&active, &row, nullptr), 0);
  auto shown = [&] { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_FALSE(shown());
  EXPECT_FALSE(IsWindowEnabled(control));
  for (auto [id, value] : {std::pair<WORD, DWORD>{448, 1}, {465, 2}, {320, 11}}) {
    set(dlg, 448, 0);
    set(dlg, 465, 0);
    set(dlg, 320, 0);
    set(dlg, id, value);
    EXPECT_EQ(uiBitmap(&msg, UI_MSG_UPDATE, 0, 0, &row, nullptr), 0);
    EXPECT_TRUE(shown()) << id;
    EXPECT_TRUE(IsWindowEnabled(control)) << id;
  }
}

TEST_F(PictureTest, MarginIconsBySideAndKind) {
  useColour();
  HWND dlg = pictureDialog({{1199, {0, 0, 32, 32}, SS_ICON},
                            {1205, {40, 0, 32, 32}, SS_ICON},
                            {1508, {80, 0, 32, 32}, SS_ICON},
                            {1531, {120, 0, 32, 32}, SS_ICON}});
  auto icon = [&](INT id) {
    return plat_PictureResourceNumber((HANDLE)SendDlgItemMessageW(dlg, id, STM_GETICON, 0, 0));
  };
  struct Case {
    DWORD side, kind;
    int i1199, i1205;
  };
  const Case cases[] = {
      {0, 0, 358, 363}, {3, 2, 999, 364}, {7, 1, 360, 370}, {8, 3, 996, 372}, {6, 0, 362, 367}};
  for (const Case& c : cases) {
    set(dlg, 267, c.side);
    set(dlg, 437, c.kind);
    EXPECT_EQ(bmp_DrawMarginIcon(resource_get_hInstance(), dlg, devmode(dlg), 1199), 0);
    EXPECT_EQ(bmp_DrawMarginIcon(resource_get_hInstance(), dlg, devmode(dlg), 1205), 0);
    EXPECT_EQ(icon(1199), c.i1199) << c.side << " " << c.kind;
    EXPECT_EQ(icon(1205), c.i1205) << c.side << " " << c.kind;
  }
  // A side outside 0 to 8 (the settings refuse to store one) has no icon.
  EXPECT_EQ(GetIconID(1199, 9, 0), 0);
  EXPECT_EQ(GetIconID(1205, 9, 1), 0);
  set(dlg, 1291, 1);
  set(dlg, 322, 0);
  EXPECT_EQ(bmp_DrawMarginIcon(resource_get_hInstance(), dlg, devmode(dlg), 1531), 0);
  EXPECT_EQ(bmp_DrawMarginIcon(resource_get_hInstance(), dlg, devmode(dlg), 1508), 0);
  EXPECT_EQ(icon(1531), 808);
  EXPECT_EQ(icon(1508), 804);
  set(dlg, 1291, 0);
  set(dlg, 322, 1);
  EXPECT_EQ(bmp_DrawMarginIcon(resource_get_hInstance(), dlg, devmode(dlg), 1531), 0);
  EXPECT_EQ(icon(1531), 801);
}

}  // namespace
