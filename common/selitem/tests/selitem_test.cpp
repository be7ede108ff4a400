// Select information on the compiled sample models, the handlers' choices,
// icons from pictures, the text of values, the skip array and the
// all-settings constraint pass.
#include "selitem/selitem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "defaults/testsupport/settings_fixture.h"
#include "selitem/selitem_internal.h"
#include "stamp/stamp.h"

using settingstest::Buffers;
using settingstest::set;
using settingstest::value;

namespace {

class SelectInfo : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    gdiBefore_ = plat_OpenGdiObjects();
  }
  void TearDown() override {
    EXPECT_EQ(plat_OpenGdiObjects(), gdiBefore_) << "GDI objects left behind";
    resource_finishToUse();
    if (dll_) FreeLibrary(dll_);
    SettingsTest::TearDown();
  }

  // The colour model installed with the resource file beside it; its
  // defaults in b_.
  CdddHandle* openC35() {
    printer_ = installModel("c35");
    // The driver's own module beside the model, so that its resource file
    // is found as the spooler would find it.
    EXPECT_TRUE(plat_InstallDriverFiles(driverDir_.c_str(), ombrtest::buildDir().c_str()));
    std::u16string dll = driverDir_ + u"ombrui.dll";
    dll_ = LoadLibraryExW(dll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    resource_finishToUse();
    resource_startToUse(dll_, dll.c_str());
    res_ = resource_get_hInstance();
    EXPECT_NE(res_, nullptr);
    CdddHandle* h = open(printer_);
    EXPECT_EQ(cdm_SetDefaultDevmode(h, b_.dm.data(), b_.pd.data(), u"C35"), 1);
    return h;
  }

  cdmSelectInfo* create(CdddHandle* h, WORD id, INT nameCount = 0, const LPCWSTR* names = nullptr) {
    return cdmCreateSelectItemInfo(printer_, h, id, res_, nameCount, names, b_.dm.data(), b_.pd.data());
  }

  static std::u16string str(LPCWSTR s) { return s ? std::u16string(s) : u"(null)"; }

  HANDLE printer_ = nullptr;
  HINSTANCE res_ = nullptr;
  HMODULE dll_ = nullptr;
  Buffers b_;
  size_t gdiBefore_ = 0;
};

TEST_F(SelectInfo, DeviceDataListWithValuesTextsAndIcons) {
  CdddHandle* h = openC35();
  cdmSelectInfo* info = create(h, 270);  // colour mode
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(str(cdmGetSelectFuncName(info)), u"Colour mode");
  EXPECT_EQ(cdmGetSelMethod(info), 3);
  ASSERT_EQ(cdmGetSelectItemNum(info), 4);
  const char16_t* texts[] = {u"Automatic", u"Black and white", u"Colour", u"Automatic (vague)"};
  for (INT i = 0; i < 4; ++i) {
    EXPECT_EQ(str(cdmGetSelectItemName(info, i)), texts[i]);
    EXPECT_EQ(*(const DWORD_PTR*)cdmGetSelectItemDevData(info, i), (DWORD_PTR)i);
  }
  EXPECT_EQ(cdmGetSelectItemData(info, -1), nullptr);
  EXPECT_EQ(cdmGetSelectItemData(info, 4), nullptr);
  EXPECT_EQ(cdmGetSelectItemDevDataByItemName(info, u"Colour"), cdmGetSelectItemDevData(info, 2));
  EXPECT_EQ(cdmGetSelectItemDevDataByItemName(info, u"colour"), nullptr);

  // The pictures are 16 x 16 bitmaps of 24 bits: an icon of 16 x 8 with its
  // mask in the upper half, and no palette (no colour table).
  EXPECT_EQ(cdmGetIconHandle(info, 0), nullptr);
  HICON icon = cdmGetIconHandle(info, 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(cdmGetPaletteHandle(info, 1), nullptr);
  PlatIconBits bits;
  ASSERT_TRUE(plat_GetIconBits(icon, &bits));
  EXPECT_EQ(bits.width, 16);
  EXPECT_EQ(bits.height, 8);
  EXPECT_EQ(bits.bitsPixel, 32);
  // The colour image is the picture's lower half: its last row is the
  // frame (black), the row above it the fill (80, 80, 80) between two frame
  // pixels.
  ASSERT_EQ(bits.colour.size(), 16u * 8 * 4);
  EXPECT_EQ(bits.colour[7 * 64 + 4], 0);
  EXPECT_EQ(bits.colour[6 * 64 + 0], 0);
  EXPECT_EQ(bits.colour[6 * 64 + 4], 80);
  EXPECT_EQ(cdmSelectInfoFree(info), 1);
}

// An on/off setting of the device data keeps the model's order: collate
// lists "On" first, as its check box needs.
TEST_F(SelectInfo, OnOffHasTwoChoicesInTheModelsOrder) {
  CdddHandle* h = openC35();
  cdmSelectInfo* info = create(h, 0x012);  // collate
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(cdmGetSelMethod(info), CDM_SELMETHOD_ONOFF);
  ASSERT_EQ(cdmGetSelectItemNum(info), 2);
  EXPECT_EQ(str(cdmGetSelectItemName(info, 0)), u"On");
  EXPECT_EQ(cdmGetSelectItem(info)[0].value, 1u);
  EXPECT_EQ(cdmGetSelectItem(info)[1].value, 0u);
  cdmSelectInfoFree(info);
}

TEST_F(SelectInfo, HandlerChoicesOfCopiesFacesAndStamps) {
  CdddHandle* h = openC35();
  cdmSelectInfo* copies = create(h, 0x00c);
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(cdmGetSelMethod(copies), CDM_SELMETHOD_SPIN);
  ASSERT_EQ(cdmGetSelectItemNum(copies), 3);
  EXPECT_EQ(copies->items[0].value, 1u);
  EXPECT_EQ(copies->items[1].value, 999u);
  EXPECT_EQ(copies->items[2].value, 1u);
  cdmSelectInfoFree(copies);

  LPCWSTR fonts[] = {u"Arial", u"Courier New"};
  cdmSelectInfo* faces = create(h, 0x131, 2, fonts);
  ASSERT_NE(faces, nullptr);
  EXPECT_EQ(cdmGetSelMethod(faces), CDM_SELMETHOD_LIST);
  EXPECT_EQ(faces->valueType, 6);
  ASSERT_EQ(cdmGetSelectItemNum(faces), 2);
  EXPECT_EQ(str(cdmGetSelectItemName(faces, 1)), u"Courier New");
  EXPECT_EQ(str(*(LPCWSTR const*)cdmGetSelectItemDevData(faces, 1)), u"Courier New");
  EXPECT_NE(*(LPCWSTR const*)cdmGetSelectItemDevData(faces, 1), fonts[1]);  // an own copy
  cdmSelectInfoFree(faces);

  // The stamps: "none" first, then the registered stamps (the built-in ones
  // of a new printer), each valued by its name.
  DWORD count = 0, size = 0;
  ASSERT_EQ(qmStamp_GetStampList(printer_, nullptr, &count, &size, h), 12);
  cdmSelectInfo* stamps = create(h, 0x12a);
  ASSERT_NE(stamps, nullptr);
  ASSERT_EQ(cdmGetSelectItemNum(stamps), (INT)count + 1);
  WCHAR none[64] = {};
  LoadStringW(res_, IDS_CDM_STAMP_NONE, none, 64);
  EXPECT_EQ(str(cdmGetSelectItemName(stamps, 0)), str(none));
  EXPECT_EQ(str(*(LPCWSTR const*)cdmGetSelectItemDevData(stamps, 0)), u"");
  EXPECT_EQ(str(cdmGetSelectItemName(stamps, 1)), u"Confidential");
  EXPECT_EQ(str(*(LPCWSTR const*)cdmGetSelectItemDevData(stamps, 1)), u"Confidential");
  EXPECT_EQ(
      local_CreateSelectInfoExceptItemInfo(printer_, h, 0x001, res_, 0, nullptr, b_.dm.data(), b_.pd.data()),
      nullptr);  // the printer name offers no choice
  cdmSelectInfoFree(stamps);
}

TEST_F(SelectInfo, UserDefinedPapersShowTheirNameAndSize) {
  CdddHandle* h = openC35();
  ASSERT_TRUE(set(0x1701, nullptr, b_.pd.data(), 2100));
  ASSERT_TRUE(set(0x1715, nullptr, b_.pd.data(), 2970));
  LPCWSTR name = u"Invoice";
  ASSERT_EQ(ddm_SetValue(0x1729, nullptr, b_.pd.data(), 6, 16, &name), DDM_OK);
  cdmSelectInfo* info = create(h, 0x008);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(cdmGetSelectItemNum(info), 27);
  EXPECT_EQ(str(cdmGetSelectItemName(info, 1)), u"A4");
  EXPECT_EQ(str(cdmGetSelectItemName(info, 7)), u"Invoice (210 x 297 mm)");
  EXPECT_EQ(str(cdmGetSelectItemName(info, 8)),
            settingstest::text(0x172a, nullptr, b_.pd.data()) + u" (210 x 297 mm)");
  EXPECT_EQ(cdmGetSelectItem(info)[7].value, 262u);
  cdmSelectInfoFree(info);
  // Without choices: the same method and count.
  info =
      local_CreateSelectInfoExceptItemInfo(printer_, h, 0x008, res_, 0, nullptr, b_.dm.data(), b_.pd.data());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(cdmGetSelectItemNum(info), 27);
  EXPECT_EQ(cdmGetSelectItem(info), nullptr);
  cdmSelectInfoFree(info);
}

TEST(SelectInfoReaders, NullRecord) {
  EXPECT_EQ(cdmGetSelMethod(nullptr), 0);
  EXPECT_EQ(cdmSetSelMethod(nullptr, 2), 0);
  EXPECT_EQ(cdmGetSelectItemNum(nullptr), -1);
  EXPECT_EQ(cdmGetSelectFuncName(nullptr), nullptr);
  EXPECT_EQ(cdmGetSelectItemDevData(nullptr, 0), nullptr);
  EXPECT_EQ(cdmGetSelectItemDevDataByItemName(nullptr, u"x"), nullptr);
  EXPECT_EQ(cdmSelectInfoFree(nullptr), 0);
}

TEST(SelectInfoText, ValueAsText) {
  WCHAR out[64];
  const DWORD minus = (DWORD)-5;
  const WORD big = 0xFFFE;
  const SHORT neg = -2;
  const BYTE byte = 200;
  LPCWSTR s = u"text";
  struct {
    WORD type;
    const void* value;
    const char16_t* want;
  } cases[] = {
      {1, &minus, u"-5"},  {2, &neg, u"-2"},   {3, &big, u"65534"}, {8, &byte, u"200"},
      {10, &minus, u"-5"}, {4, &minus, u"-5"}, {5, &minus, u"-5"},  {6, &s, u"text"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(cdmDmConvertStr(c.type, c.value, out), out) << c.type;
    EXPECT_EQ(std::u16string(out), c.want) << c.type;
  }
  LOGFONTW font{};
  EXPECT_EQ(cdmDmConvertStr(9, &font, out), nullptr);
  EXPECT_EQ(cdmDmConvertStr(7, &minus, out), nullptr);
  EXPECT_EQ(cdmDmConvertStr(2, &neg, nullptr), nullptr);
}

// ---- Icons --------------------------------------------------------------------------

// A picture of an icon: 8 bits per pixel, two colours, the colour image and
// the mask stacked (height 2 x side).
std::vector<BYTE> iconPicture(LONG width, LONG side, size_t cut = 0) {
  const size_t row = ((size_t)width * 8 + 31) / 32 * 4;
  std::vector<BYTE> b(40 + 2 * 4 + row * side + 4 * side, 0);
  BITMAPINFOHEADER h{40, width, 2 * side, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
  std::memcpy(b.data(), &h, 40);
  const RGBQUAD table[2] = {{0, 0, 0, 0}, {0x30, 0x20, 0x10, 0}};
  std::memcpy(b.data() + 40, table, sizeof table);
  for (LONG y = 0; y < side; ++y) b[48 + row * y] = 1;  // the first column in colour 1
  // Mask: the bottom row transparent.
  DWORD ones = 0xFFFFFFFF;
  std::memcpy(b.data() + 48 + row * side, &ones, 4);
  b.resize(b.size() - cut);
  return b;
}

TEST(SelectInfoIcon, PaletteOfTheColourTableAndTheMaskTopDown) {
  size_t before = plat_OpenGdiObjects();
  std::vector<BYTE> pic = iconPicture(32, 32);
  DddIconRawData raw{};
  raw.dwCount = (DWORD)pic.size();
  raw.pBytes = pic.data();
  HICON icon = nullptr;
  HPALETTE pal = nullptr;
  ASSERT_EQ(cdmCreateSelectItemIcon(nullptr, &raw, &icon, &pal), 1);
  ASSERT_NE(pal, nullptr);
  PALETTEENTRY e[2] = {};
  ASSERT_EQ(GetPaletteEntries(pal, 0, 2, e), 2u);
  EXPECT_EQ(e[1].peRed, 0x10);
  EXPECT_EQ(e[1].peBlue, 0x30);
  PlatIconBits bits;
  ASSERT_TRUE(plat_GetIconBits(icon, &bits));
  EXPECT_EQ(bits.width, 32);
  EXPECT_EQ(bits.height, 32);
  ASSERT_EQ(bits.mask.size(), 32u * 4);
  EXPECT_EQ(bits.mask[31 * 4], 0xFF);  // the picture's bottom row is the icon's last
  EXPECT_EQ(bits.mask[0], 0x00);
  EXPECT_EQ(bits.colour[0], 0x30);  // first pixel in colour 1, blue first
  DestroyIcon(icon);
  DeleteObject(pal);
  EXPECT_EQ(plat_OpenGdiObjects(), before);
}

TEST(SelectInfoIcon, RefusesWhatTheMaskCannotHoldAndShortPictures) {
  size_t before = plat_OpenGdiObjects();
  struct {
    LONG width, side;
    size_t cut;
  } cases[] = {{33, 32, 0}, {32, 33, 0}, {16, 16, 1}, {0, 16, 0}};
  for (const auto& c : cases) {
    std::vector<BYTE> pic = iconPicture(c.width, c.side, c.cut);
    DddIconRawData raw{};
    raw.dwCount = (DWORD)pic.size();
    raw.pBytes = pic.data();
    HICON icon = (HICON)1;
    HPALETTE pal = (HPALETTE)1;
    EXPECT_EQ(cdmCreateSelectItemIcon(nullptr, &raw, &icon, &pal), 0) << c.width << "x" << c.side;
    EXPECT_EQ(icon, nullptr);
    EXPECT_EQ(pal, nullptr);
  }
  EXPECT_EQ(plat_OpenGdiObjects(), before);
  BITMAPINFOHEADER h{40, 1, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(cdmDIBNumColors(&h), 0);
  h.biBitCount = 4;
  EXPECT_EQ(cdmDIBNumColors(&h), 16);
  h.biClrUsed = 3;
  EXPECT_EQ(cdmDIBNumColors(&h), 3);
}

// ---- Skip array and the pass ----------------------------------------------------------

TEST(SkipArray, HoldsAHundredIdentifiers) {
  cdmSkipArray* skip = cdmNewSkipArray();
  ASSERT_NE(skip, nullptr);
  WORD first = 0;
  EXPECT_EQ(cdmIsSkipFlagOffAll(skip, &first), 1);
  for (WORD i = 1; i <= 100; ++i) ASSERT_EQ(cdmSkipAddID(skip, 0x100 + i), 1) << i;
  EXPECT_EQ(cdmSkipAddID(skip, 0x500), 0);
  EXPECT_EQ(cdmSkipAddID(skip, 0x150), 1);  // present: found again
  EXPECT_EQ(cdmIsSkipFlagOffAll(skip, &first), 0);
  EXPECT_EQ(first, 0x101);
  cdmInitSkipFlag(skip);
  EXPECT_EQ(cdmIsSkipFlagOffAll(skip, &first), 1);
  EXPECT_EQ(cdmFindSkipDataByDdmID(skip, 0x500), 0);
  EXPECT_EQ(cdmFindSkipDataByDdmID(skip, 0x164), 1);
  EXPECT_EQ(cdmIsSkipFlagOffAll(skip, &first), 0);
  EXPECT_EQ(first, 0x164);
  GlobalFree(skip);
}

class AllSettingsPass : public SelectInfo {
 protected:
  INT run(CdddHandle* h, cdmSkipArray* skip, WORD* last, std::vector<WORD>* changed = nullptr) {
    WORD* list = nullptr;
    INT r = cdmAllDataConstUpdate(res_, printer_, h, b_.dm.data(), b_.pd.data(), &list, nullptr, skip, last);
    if (changed) changed->clear();
    for (WORD* p = list; p && *p; ++p)
      if (changed) changed->push_back(*p);
    if (list) GlobalFree(list);
    return r;
  }
};

TEST_F(AllSettingsPass, StopsAtTheFirstChangeThenCompletes) {
  CdddHandle* h = openC35();
  cdmSkipArray* skip = cdmNewSkipArray();
  WORD last = 0;
  EXPECT_EQ(run(h, skip, &last), 1);  // the defaults agree with every rule

  // 2-sided printing on A5 paper: the rule's solution turns it off.
  ASSERT_TRUE(set(0x008, b_.dm.data(), b_.pd.data(), 11));
  ASSERT_TRUE(set(0x010, b_.dm.data(), b_.pd.data(), 2));
  std::vector<WORD> changed;
  EXPECT_EQ(run(h, skip, &last, &changed), 2);
  EXPECT_EQ(last, 0x010);
  EXPECT_EQ(changed, std::vector<WORD>{0x010});
  EXPECT_EQ(value(0x010, b_.dm.data(), b_.pd.data()), 1u);
  EXPECT_EQ(run(h, skip, &last), 1);
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  GlobalFree(skip);
}

TEST_F(AllSettingsPass, TheHundredAndFirstKeptConflictEndsThePass) {
  CdddHandle* h = openC35();
  cdmSkipArray* skip = cdmNewSkipArray();
  for (WORD i = 0; i < 100; ++i) ASSERT_EQ(cdmSkipAddID(skip, 0x7000 + i), 1);
  ASSERT_TRUE(set(0x008, b_.dm.data(), b_.pd.data(), 11));
  ASSERT_TRUE(set(0x010, b_.dm.data(), b_.pd.data(), 2));
  WORD last = 0x010;  // it changed in the previous call too
  EXPECT_EQ(run(h, skip, &last), -1);
  GlobalFree(skip);
}

TEST_F(AllSettingsPass, AKeptConflictIsReportedOnceAtTheEnd) {
  CdddHandle* h = openC35();
  cdmSkipArray* skip = cdmNewSkipArray();
  ASSERT_TRUE(set(0x008, b_.dm.data(), b_.pd.data(), 11));
  ASSERT_TRUE(set(0x010, b_.dm.data(), b_.pd.data(), 2));
  WORD last = 0x010;
  // Changed twice in a row: into the skip array, and the caller goes on.
  EXPECT_EQ(run(h, skip, &last), 2);
  ASSERT_EQ(skip->entries[0].id, 0x010);
  ASSERT_TRUE(set(0x010, b_.dm.data(), b_.pd.data(), 3));
  EXPECT_EQ(run(h, skip, &last), -1);
  auto boxes = plat_MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Default Set Err");
  EXPECT_EQ(boxes[0].text.substr(0, 13), u"DDMID = 0x10 ");
  EXPECT_LE(boxes[0].text.size(), 107u);
  EXPECT_EQ(boxes[0].flags & MB_ICONMASK, (UINT)MB_ICONERROR);
  GlobalFree(skip);
}

}  // namespace
