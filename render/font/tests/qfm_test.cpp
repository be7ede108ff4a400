// Device-font metrics: the QFM width reader over blocks made in the test,
// the NTFM built from the colour model's device fonts (and from damaged
// copies of them), which records are registered, and the scoring that picks
// the device font printing a TrueType face.
#include "font/qfm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddi/tests/ddi_fixture.h"
#include "font/devfont.h"
#include "font/fontsel.h"
#include "plat/control.h"
#include "plat/engine_text_build.h"
#include "ttsubst/ttsubst.h"

namespace {

// A QFM block being made: fields at block offsets, tables at body offsets.
struct Qfm {
  std::vector<BYTE> b = std::vector<BYTE>(200, 0);
  void u8(DWORD at, BYTE v) { grow(at + 1), b[at] = v; }
  void u16(DWORD at, WORD v) { grow(at + 2), b[at] = (BYTE)v, b[at + 1] = (BYTE)(v >> 8); }
  void u32(DWORD at, DWORD v) { u16(at, (WORD)v), u16(at + 2, (WORD)(v >> 16)); }
  void body16(DWORD at, WORD v) { u16(QFM_HEAD_SIZE + at, v); }
  void body32(DWORD at, DWORD v) { u32(QFM_HEAD_SIZE + at, v); }
  void text(DWORD bodyAt, const char* s) {
    for (DWORD i = 0; i <= strlen(s); ++i) u8(QFM_HEAD_SIZE + bodyAt + i, (BYTE)s[i]);
  }
  void grow(size_t n) {
    if (b.size() < n) b.resize(n, 0);
  }
  const BYTE* body() const { return b.data() + QFM_HEAD_SIZE; }
  DWORD bodySize() const { return (DWORD)b.size() - QFM_HEAD_SIZE; }
};

// First character 32, last 34, a direct table of three widths, and search
// tables for codes outside that range: character table {0x2000: 700},
// default ranges {0x100-0x1FF: 450}, area {0x3000-0x3002: widths 10, 20, 30}.
Qfm searchFont(bool withDirectory = true) {
  Qfm q;
  q.u8(QFM_FIRSTCHAR, 32);
  q.u8(QFM_LASTCHAR, 34);
  q.u16(57, 100);  // direct table at body 100
  q.body16(100, 500), q.body16(102, 600), q.body16(104, 0x8010);
  if (withDirectory) {
    q.u16(77, 120);          // directory at body 120
    q.body32(120 + 6, 140);  // default ranges
    q.body16(140, 1), q.body16(142, 0x100), q.body16(144, 0x1FF), q.body16(146, 450);
    q.body32(120 + 10, 160);  // areas
    q.body16(164, 1), q.body16(166, 0x3000), q.body16(168, 0x3002), q.body32(170, 180);
    q.body16(180, 10), q.body16(182, 20), q.body16(184, 30);
    q.body32(120 + 14, 190);  // character table
    q.body16(190, 1), q.body16(192, 0x2000), q.body16(194, 700);
  }
  return q;
}

TEST(QfmReader, WidthsComeFromTheDirectTableOrTheSearchTablesInOrder) {
  Qfm q = searchFont();
  YnlFontInfo info;
  ASSERT_EQ(setYnlFontInfo(q.body(), &info, q.bodySize()), 0);
  const struct {
    WORD code;
    int width;
  } cases[] = {
      {32, 500},     {33, 600},    {34, 0x8010},  // the direct table as it stands
      {0x2000, 700},                              // a one-entry character table finds its code
      {0x1FE, 450},  {0x2001, -1},                // the default ranges, else none
      {0x3001, 20},  {0x3003, -1}, {31, -1},      // the area table; below the first character
  };
  for (const auto& c : cases) EXPECT_EQ(qfm_getCharWidth(&info, c.code), c.width) << c.code;
  EXPECT_EQ(qfm_getCharWidth(nullptr, 32), -1);
  EXPECT_EQ(setYnlFontInfo(nullptr, &info, 0), -1);
}

TEST(QfmReader, WithoutSearchTablesOnlyTheDirectRangeAnswers) {
  Qfm q = searchFont(false);
  YnlFontInfo info;
  ASSERT_EQ(setYnlFontInfo(q.body(), &info, q.bodySize()), 0);
  EXPECT_EQ(qfm_getCharWidth(&info, 33), 600);
  EXPECT_EQ(qfm_getCharWidth(&info, 31), -1);
  EXPECT_EQ(qfm_getCharWidth(&info, 0x2000), -1);
  q.u16(57, 0);  // no direct table either
  ASSERT_EQ(setYnlFontInfo(q.body(), &info, q.bodySize()), 0);
  EXPECT_EQ(qfm_getCharWidth(&info, 33), -1);
}

TEST(QfmReader, ReadsBeyondTheBlockGiveZeroAndClearTheStatus) {
  // Tables that point past the end of the block: a width of 0, never a read
  // outside it.
  Qfm q = searchFont();
  q.u16(57, 0xFFF0);
  q.u8(QFM_LASTCHAR, 255);
  q.body32(120 + 14, 0xFFFFFFF0u);  // character table past the end (and wrapping)
  q.body32(120 + 10, 196);          // an area table whose entries run off the end
  q.b.resize(QFM_HEAD_SIZE + 198);
  YnlFontInfo info;
  ASSERT_EQ(setYnlFontInfo(q.body(), &info, q.bodySize()), 0);
  EXPECT_EQ(qfm_getCharWidth(&info, 200), 0);
  EXPECT_EQ(info.status, 0u);
  EXPECT_EQ(qfm_getCharWidth(&info, 0x2000), -1);
  EXPECT_EQ(qfm_getCharWidth(&info, 0x3001), -1);
}

TEST(QfmReader, IdStringsReadAsSixteenBitHexadecimal) {
  EXPECT_EQ(qfmStrToHex("1A2b"), 0x1A2B);
  EXPECT_EQ(qfmStrToHex("1G"), 0xFFFF);
  EXPECT_EQ(qfmStrToHex(""), 0);
  EXPECT_EQ(qfmStrToHex(nullptr), 0xFFFF);
  EXPECT_EQ(qfmStrToHex("12345"), 0x2345);  // 16 bits kept
  EXPECT_EQ(HEXStr2DWORD("1002", 4), 0x1002u);
}

TEST(QfmReader, IntegerHypotenuseRoundsUp) {
  const LONG cases[][3] = {{3, 4, 5}, {1, 1, 2},   {0, -7, 7},           {-9, 0, 9},
                           {0, 0, 0}, {-3, -4, 5}, {65536, 65536, 92682}};
  for (const auto& c : cases) EXPECT_EQ(iHipot(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

// ---- font selection ---------------------------------------------------------------

DEVFONTINFO devFont(const char16_t* face, BYTE charSet = 0, BYTE pf = 0x21, WORD weight = 400,
                    BYTE italic = 0) {
  DEVFONTINFO f{};
  std::u16string s(face);
  memcpy(f.faceName, s.data(), s.size() * sizeof(WCHAR));
  f.charSet = charSet;
  f.pitchAndFamily = pf;
  f.weight = weight;
  f.italic = italic;
  return f;
}

class FontSelTest : public ::testing::Test {
 protected:
  void SetUp() override { common_set_Fontset(2); }
  void TearDown() override { common_set_Fontset(2); }
};

TEST_F(FontSelTest, FaceNamesScoreThroughTheAliasGroups) {
  const INT helvetica = aliasGroupOf(u"Helvetica Narrow");
  EXPECT_EQ(helvetica, 0);  // joins the group of "Helv" by the common length
  EXPECT_EQ(scoreNames(u"Arial", u"Helvetica Narrow", helvetica), 2);
  EXPECT_EQ(scoreNames(u"arial", u"ARIAL", aliasGroupOf(u"ARIAL")), 4);
  EXPECT_EQ(scoreNames(u"Courier", u"Helvetica Narrow", helvetica), 1);
  const INT none = aliasGroupOf(u"Wingdings");
  EXPECT_EQ(none, 3);  // the group count of font set 2
  EXPECT_EQ(scoreNames(u"Arial", u"Wingdings", none), 1);
  // A vertical face against an upright one, and missing names.
  EXPECT_EQ(scoreNames(u"Arial", u"@Arial", aliasGroupOf(u"@Arial")), 0);
  EXPECT_EQ(scoreNames(u"@Mincho", u"Arial", 0), 0);
  EXPECT_EQ(scoreNames(u"", u"Arial", 0), 0);
  EXPECT_EQ(scoreNames(u"Arial", nullptr, 0), 0);
}

TEST_F(FontSelTest, SingleScores) {
  EXPECT_EQ(scoreCharset(0, 0), 16);
  EXPECT_EQ(scoreCharset(128, 0), 0);
  EXPECT_EQ(scoreNearCharset(2, 0), 16);
  EXPECT_EQ(scoreNearCharset(128, 128), 16);
  EXPECT_EQ(scoreNearCharset(129, 128), 0);
  EXPECT_EQ(scoreNearCharset(128, 1), 0);
  // Proportional device font for a variable-pitch Swiss face.
  EXPECT_EQ(scorePAndF(u"Verdana", 0x21, 0x22), 24);
  EXPECT_EQ(scorePAndF(u"Verdana", 0x30, 0x22), 0);
  EXPECT_EQ(scorePAndF(u"Lucida", 0x30, 0x31), 24);
  EXPECT_EQ(scorePAndF(u"arial narrow", 0x30, 0x22), 4);  // Modern device family for an Arial face
  EXPECT_EQ(scorePAndF(u"Garamond", 0x11, 0x22), 20);
  EXPECT_EQ(scoreIAndB(400, 400, 0, FALSE), 97);
  EXPECT_EQ(scoreIAndB(700, 400, 0, FALSE), 64);
  EXPECT_EQ(scoreIAndB(400, 700, 0, TRUE), 82);
  EXPECT_EQ(scoreIAndB(400, 400, 1, FALSE), 40);
}

TEST_F(FontSelTest, FontSetsSelectTheirTables) {
  INT groups = 0;
  ASSERT_EQ(aliasTableFuncs(1, &groups, 0, 0, nullptr), 1);
  EXPECT_EQ(groups, 3);
  EXPECT_EQ(common_set_Fontset(1), 1);
  aliasTableFuncs(1, &groups, 0, 0, nullptr);
  EXPECT_EQ(groups, 15);
  EXPECT_EQ(aliasGroupOf(u"Bookman"), 11);
  EXPECT_EQ(common_set_Fontset(0), 1);
  aliasTableFuncs(1, &groups, 0, 0, nullptr);
  EXPECT_EQ(groups, 7);
  EXPECT_EQ(aliasGroupOf(u"Times"), 6);
  const WCHAR* name = nullptr;
  ASSERT_EQ(aliasTableFuncs(2, nullptr, 1, 0, &name), 1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name[0], u'@');
  ASSERT_EQ(aliasTableFuncs(2, nullptr, 1, 3, &name), 1);
  EXPECT_EQ(name, nullptr);  // the group's end
  EXPECT_EQ(aliasTableFuncs(2, nullptr, 7, 0, &name), 0);
  EXPECT_EQ(common_set_Fontset(3), 0);
  aliasTableFuncs(1, &groups, 0, 0, nullptr);
  EXPECT_EQ(groups, 7);  // unchanged
}

class DeviceFontTest : public dditest::PdevTest {
 protected:
  void TearDown() override {
    if (pdev_ && pdev_->hHeap) HeapDestroy(pdev_->hHeap);
    for (FONTOBJ* f : fonts_) plat_EngDeleteFont(f);
    common_set_Fontset(2);
    PdevTest::TearDown();
  }
  PDEV* open(const dddqtest::Edits& edits = {}) {
    PDEV* p = make(edits);
    p->hHeap = HeapCreate(0, 0, 0);
    return p;
  }
  FONTOBJ* font(const char16_t* face, LONG weight = 400, BYTE italic = 0) {
    LOGFONTW lf{};
    lf.lfHeight = -50;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    std::u16string s(face);
    memcpy(lf.lfFaceName, s.data(), s.size() * sizeof(WCHAR));
    FONTOBJ* f = plat_EngCreateFont(&lf, 600, 600);
    fonts_.push_back(f);
    return f;
  }
  std::vector<FONTOBJ*> fonts_;
};

TEST_F(DeviceFontTest, ScoringPicksTheBestAndTheFirstOfEqualFonts) {
  PDEV* pdev = open();
  common_set_Fontset(2);
  DEVFONTINFO a = devFont(u"CS Courier", 0, 0x30), b = devFont(u"Arial"), c = devFont(u"Arial");
  DEVFONTINFO vertical = devFont(u"@Arial");
  DEVFONTINFO* list[] = {&a, &b, &c, &vertical};
  ULONG index = 99;
  // "DejaVu Sans" is in no alias group and not in the substitution table:
  // pitch and family decide, and of the two equal Arials the first wins.
  LPWSTR table = nullptr;
  EXPECT_EQ(common_selectDevFont(&table, font(u"DejaVu Sans"), u"DejaVu Sans", pdev->hPrinter, (HDEV)1, 4,
                                 list, &index),
            FONTSEL_FOUND);
  EXPECT_EQ(index, 1u);
  // The wanted face "Courier New" shares the group of "CS Courier".
  EXPECT_EQ(common_selectDevFont(&table, font(u"DejaVu Sans"), u"Courier New", pdev->hPrinter, (HDEV)1, 4,
                                 list, &index),
            FONTSEL_FOUND);
  EXPECT_EQ(index, 0u);
  // A vertical face goes to the vertical device font.
  EXPECT_EQ(common_selectDevFont(&table, font(u"@DejaVu Sans"), u"@Arial", pdev->hPrinter, (HDEV)1, 4, list,
                                 &index),
            FONTSEL_FOUND);
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(common_selectDevFont(&table, nullptr, u"Arial", pdev->hPrinter, (HDEV)1, 4, list, &index),
            FONTSEL_BADARG);
  EXPECT_EQ(common_selectSubstFont(&table, font(u"DejaVu Sans"), u"Arial", pdev->hPrinter, (HDEV)1, 0, list,
                                   &index),
            FONTSEL_NOTFOUND);
  // A device font without a face name fails the scoring.
  DEVFONTINFO unnamed = devFont(u"");
  DEVFONTINFO* broken[] = {&b, &unnamed};
  EXPECT_EQ(
      common_selectDevFont(&table, font(u"DejaVu Sans"), u"Gill", pdev->hPrinter, (HDEV)1, 2, broken, &index),
      FONTSEL_BADARG);
  ttsb_FreeTrueTypeSubstTable(table);
}

TEST_F(DeviceFontTest, TheSubstitutionTableNamesTheDeviceFont) {
  PDEV* pdev = open();
  // The model's table pairs Arial with Helvetica and Courier New with Courier.
  DEVFONTINFO courier = devFont(u"Courier", 0, 0x30), helvetica = devFont(u"Helvetica"),
              bold = devFont(u"Helvetica", 0, 0x21, 700), symbol = devFont(u"Helvetica", 2);
  DEVFONTINFO* list[] = {&courier, &bold, &helvetica, &symbol};
  LPWSTR table = nullptr;
  ULONG index = 99;
  ASSERT_EQ(common_selectSubstFont(&table, font(u"DejaVu Sans"), u"Arial", pdev->hPrinter, (HDEV)1, 4, list,
                                   &index),
            FONTSEL_FOUND);
  EXPECT_EQ(index, 2u);       // the regular weight of the substitute, before the symbol set's copy
  ASSERT_NE(table, nullptr);  // cached in the slot
  EXPECT_EQ(common_selectSubstFont(&table, font(u"DejaVu Sans", 700), u"Arial", pdev->hPrinter, (HDEV)1, 4,
                                   list, &index),
            FONTSEL_FOUND);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(common_selectSubstFont(&table, font(u"DejaVu Sans"), u"Times New Roman", pdev->hPrinter, (HDEV)1,
                                   4, list, &index),
            FONTSEL_NOTFOUND);
  ttsb_FreeTrueTypeSubstTable(table);
}

// ---- records, NTFM and DEVFONTINFO ---------------------------------------------------

TEST_F(DeviceFontTest, TheColourModelOffersItsTwoFontsWithTheirMetrics) {
  PDEV* pdev = open();
  ASSERT_EQ(EnablePDEVDeviceFonts(pdev), 1);
  ASSERT_EQ(pdev->cDevFonts, 2u);
  ASSERT_EQ(pdev->cRegistFonts, 2u);
  EXPECT_EQ(pdev->pAllIndex[0], 1);
  EXPECT_EQ(pdev->pAllIndex[1], 2);
  EXPECT_EQ(pdev->pAllIndex[2], 0);
  const DEVFONTINFO* courier = pdev->pDevFontInfo[0];
  EXPECT_EQ(std::u16string((const char16_t*)courier->faceName), u"Courier");
  EXPECT_EQ(std::string(courier->xlName), "Courier         ");
  EXPECT_EQ(courier->symbolSet, 629);
  EXPECT_EQ(courier->fontId, 0x1001u);
  EXPECT_EQ(courier->pitchAndFamily, 0x30);
  EXPECT_EQ(FontID2FontIndex(pdev, 0x1002), 1);
  EXPECT_EQ(FontID2FontIndex(pdev, 0x1003), -1);

  NTFM* c = pdev->pNTFM[0];
  NTFM* h = pdev->pNTFM[1];
  const IFIMETRICS* ci = ntfm_Ifi(c);
  const IFIMETRICS* hi = ntfm_Ifi(h);
  EXPECT_EQ(c->version, (DWORD)NTFM_VERSION);
  EXPECT_EQ(std::u16string((const char16_t*)((const BYTE*)hi + hi->dpwszFaceName)), u"Helvetica");
  EXPECT_EQ(std::u16string((const char16_t*)((const BYTE*)hi + hi->dpwszFamilyName)), u"Helvetica");
  EXPECT_EQ(hi->fwdUnitsPerEm, 1000);
  EXPECT_EQ(hi->jWinPitchAndFamily, 0x22);
  EXPECT_EQ(ci->jWinPitchAndFamily, 0x31);
  EXPECT_EQ(ci->flInfo, 0x483010u);
  EXPECT_EQ(hi->flInfo, 0x82010u);
  EXPECT_EQ(hi->fwdWinAscender, 905);
  EXPECT_EQ(hi->fwdWinDescender, 95);
  EXPECT_EQ(hi->fwdTypoDescender, -95);
  EXPECT_EQ(hi->fwdTypoLineGap, 1150);
  EXPECT_EQ(hi->fwdAveCharWidth, 513);
  EXPECT_EQ(hi->fwdMaxCharInc, 1015);
  EXPECT_EQ(hi->fwdStrikeoutPosition, 145);
  EXPECT_EQ(hi->fwdUnderscorePosition, -25);
  EXPECT_EQ(hi->cjThis, (ULONG)hi->dpFontSim + 72);
  EXPECT_EQ(h->widths['A'], 667);
  EXPECT_EQ(h->widths[200], 278);  // outside the table: the default character's width
  EXPECT_EQ(c->widths['W'], 600);
  // Kerning pairs in Unicode, ended by an empty pair.
  ASSERT_EQ(h->kernCount, 3u);
  const FD_KERNINGPAIR* k = ntfm_Kern(h);
  EXPECT_EQ(k[0].wcFirst, u'A');
  EXPECT_EQ(k[0].wcSecond, u'V');
  EXPECT_EQ(k[0].fwdKern, -70);
  EXPECT_EQ(k[3].wcFirst, 0);
  EXPECT_EQ(c->kernCount, 0u);
  EXPECT_EQ(ntfm_Kern(c), nullptr);
  // The width reader over the NTFM's own copy of the QFM.
  ASSERT_EQ(h->readerOk, 1u);
  EXPECT_EQ(qfm_getCharWidth(&h->reader, 'W'), 944);
  EXPECT_EQ(qfm_getCharWidth(&h->reader, 200), -1);
  // The simulations.
  const auto* sim = (const FONTSIM*)((const BYTE*)hi + hi->dpFontSim);
  const auto* bold = (const FONTDIFF*)((const BYTE*)sim + sim->dpBold);
  const auto* boldItalic = (const FONTDIFF*)((const BYTE*)sim + sim->dpBoldItalic);
  EXPECT_EQ(sim->dpItalic, 32);
  EXPECT_EQ(bold->usWinWeight, 700);
  EXPECT_EQ(bold->fwdAveCharWidth, 514);
  EXPECT_EQ(boldItalic->fsSelection, FM_SEL_BOLD | FM_SEL_ITALIC);
  EXPECT_EQ(boldItalic->ptlCaret.y, 3);
}

TEST_F(DeviceFontTest, WesternFacesShareTheDefaultGlyphSetAndShiftJisNeedsTheResource) {
  PDEV* pdev = open();
  ASSERT_EQ(EnablePDEVDeviceFonts(pdev), 1);
  ASSERT_TRUE(EnableDriverDeviceFonts());
  FD_GLYPHSET* western = GetYNLGlyphSet(pdev, 1);
  ASSERT_NE(western, nullptr);
  EXPECT_EQ(GetYNLGlyphSet(pdev, 2), western);
  EXPECT_EQ(western->cGlyphsSupported, 256u);
  EXPECT_EQ(GetYNLGlyphSet(pdev, 3), nullptr);
  // The resource file of the test holds no glyph-set resource.
  ntfm_Ifi(pdev->pNTFM[0])->jWinCharSet = 128;
  EXPECT_EQ(GetYNLGlyphSet(pdev, 1), nullptr);
  DisableDriverDeviceFonts();
}

// The default glyph set is made when the driver is enabled: a query makes
// nothing, and a driver that cannot make it does not start.
TEST_F(DeviceFontTest, TheDefaultGlyphSetIsMadeWhenTheDriverIsEnabled) {
  PDEV* pdev = open();
  ASSERT_EQ(EnablePDEVDeviceFonts(pdev), 1);
  ASSERT_TRUE(EnableDriverDeviceFonts());
  const uint64_t before = plat_AllocationsSoFar();
  FD_GLYPHSET* western = GetYNLGlyphSet(pdev, 1);
  EXPECT_EQ(plat_AllocationsSoFar(), before) << "made at the first query";
  ASSERT_NE(western, nullptr);
  EXPECT_EQ(western->cGlyphsSupported, 256u);
  DisableDriverDeviceFonts();
  plat_FailAllocationAfter(1);
  EXPECT_FALSE(EnableDriverDeviceFonts());
  plat_FailAllocationAfter(0);
  DisableDriverDeviceFonts();
}

// A device face name of more than 32 characters keeps its first 32: the
// description and the engine's metrics carry them, and a TrueType face of
// that name finds the font.
TEST_F(DeviceFontTest, ALongDeviceFaceNameKeepsItsFirst32Characters) {
  PDEV* pdev = open();
  BYTE* block = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(GetQFM(pdev, &block, &size, 2, nullptr, nullptr));
  std::vector<BYTE> q(block, block + size);
  QFMFree(block);
  // The names moved to the block's end: a 40-character face, then a family.
  const std::string face = "Helvetica Condensed Light Oblique Narrow";
  ASSERT_EQ(face.size(), 40u);
  const DWORD names = (DWORD)q.size() - QFM_HEAD_SIZE;
  q.insert(q.end(), face.begin(), face.end());
  q.push_back(0);
  for (char c : std::string("Helvetica")) q.push_back((BYTE)c);
  q.push_back(0);
  for (int i = 0; i < 4; ++i) q[QFM_NAMES + i] = (BYTE)(names >> (8 * i));
  const std::u16string first32 = u"Helvetica Condensed Light Obliqu";
  ASSERT_EQ(first32.size(), 32u);

  char xlName[QFM_XLNAME_SIZE + 1] = "Helvetica       ";
  DEVFONTINFO* info = GetDevfontInfo(pdev, q.data(), (DWORD)q.size(), xlName, 590);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string((const char16_t*)info->faceName), first32);
  NTFM* n = pntfmConvertQfmToNtm(pdev, q.data(), (DWORD)q.size());
  ASSERT_NE(n, nullptr);
  const IFIMETRICS* ifi = ntfm_Ifi(n);
  EXPECT_EQ(std::u16string((const char16_t*)((const BYTE*)ifi + ifi->dpwszFaceName)), first32);
  EXPECT_EQ(std::u16string((const char16_t*)((const BYTE*)ifi + ifi->dpwszFamilyName)), u"Helvetica");

  DEVFONTINFO courier = devFont(u"Courier", 0, 0x30);
  DEVFONTINFO* list[] = {&courier, info};
  LPWSTR table = nullptr;
  ULONG index = 99;
  EXPECT_EQ(common_selectDevFont(&table, font(u"DejaVu Sans"), (LPCWSTR)first32.c_str(), pdev->hPrinter,
                                 (HDEV)1, 2, list, &index),
            FONTSEL_FOUND);
  EXPECT_EQ(index, 1u);
  ttsb_FreeTrueTypeSubstTable(table);
}

TEST_F(DeviceFontTest, AnAverageWidthOfZeroIsTheMeanAndOddWeightsReportAsRegular) {
  PDEV* pdev = open();
  BYTE* block = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(GetQFM(pdev, &block, &size, 2, nullptr, nullptr));
  std::vector<BYTE> q(block, block + size);
  QFMFree(block);
  q[QFM_AVGWIDTH] = q[QFM_AVGWIDTH + 1] = 0;
  q[QFM_WEIGHT] = 1200 & 0xFF, q[QFM_WEIGHT + 1] = 1200 >> 8;
  NTFM* n = pntfmConvertQfmToNtm(pdev, q.data(), (DWORD)q.size());
  ASSERT_NE(n, nullptr);
  LONG sum = 0;
  for (int c = 32; c <= 126; ++c) sum += n->widths[c];
  EXPECT_EQ(ntfm_Ifi(n)->fwdAveCharWidth, (95 / 2 + sum) / 95);
  EXPECT_EQ(ntfm_Ifi(n)->usWinWeight, 400);
  EXPECT_EQ(ntfm_Ifi(n)->panose.bWeight, 5);
}

TEST_F(DeviceFontTest, DamagedBlocksAreReadWithinTheirSize) {
  PDEV* pdev = open();
  BYTE* block = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(GetQFM(pdev, &block, &size, 2, nullptr, nullptr));
  std::vector<BYTE> whole(block, block + size);
  QFMFree(block);
  // Every table offset pointing off the end, and every truncation of the block.
  std::vector<BYTE> q = whole;
  for (DWORD at :
       {DWORD(QFM_NAMES), DWORD(QFM_METRICS), DWORD(QFM_WIDTHS), DWORD(QFM_KERNING), DWORD(QFM_FONTID)})
    q[at] = q[at + 1] = q[at + 2] = q[at + 3] = 0xFF;
  NTFM* n = pntfmConvertQfmToNtm(pdev, q.data(), (DWORD)q.size());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kernCount, 0u);
  EXPECT_EQ(n->widths['A'], 0);
  for (DWORD cut = 0; cut < whole.size(); cut += 7) {
    std::vector<BYTE> part(whole.begin(), whole.begin() + cut);
    NTFM* p = pntfmConvertQfmToNtm(pdev, part.data(), cut);
    if (cut < QFM_HEAD_SIZE) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr) << cut;
    EXPECT_LE(p->kernCount, 3u);
  }
  // A kerning count larger than the block holds keeps to the pairs there.
  q = whole;
  const DWORD kern = QFM_HEAD_SIZE + QfmBlock{q.data(), (DWORD)q.size()}.u32(QFM_KERNING);
  q[kern] = 0xFF, q[kern + 1] = 0x7F;
  n = pntfmConvertQfmToNtm(pdev, q.data(), (DWORD)q.size());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kernCount, (q.size() - kern - 2) / 4);
}

// Kerning pairs convert in the code page of the font's charset (symbol as
// ANSI) and end at an all-zero record.
TEST_F(DeviceFontTest, KerningPairsConvertInTheCharsetsCodePage) {
  PDEV* pdev = open();
  BYTE* block = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(GetQFM(pdev, &block, &size, 2, nullptr, nullptr));
  std::vector<BYTE> q(block, block + size);
  QFMFree(block);
  const DWORD kern = QFM_HEAD_SIZE + QfmBlock{q.data(), (DWORD)q.size()}.u32(QFM_KERNING);
  const QfmBlock view{q.data(), (DWORD)q.size()};
  ASSERT_GE(view.u16(kern), 3);
  q[kern + 2] = 0xA1, q[kern + 3] = 0xDF;
  struct Case {
    BYTE charset;
    WCHAR first, second;
  } cases[] = {{222, 0x0E01, 0x0E3F}, {2, 0x00A1, 0x00DF}, {0, 0x00A1, 0x00DF}};
  for (const Case& c : cases) {
    q[QFM_CHARSET] = c.charset;
    NTFM* n = pntfmConvertQfmToNtm(pdev, q.data(), (DWORD)q.size());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(ntfm_Kern(n)[0].wcFirst, c.first) << (int)c.charset;
    EXPECT_EQ(ntfm_Kern(n)[0].wcSecond, c.second) << (int)c.charset;
    HeapFree(pdev->hHeap, 0, n);
  }
  std::vector<BYTE> ended = q;
  for (int i = 0; i < 4; ++i) ended[kern + 2 + 4 + i] = 0;
  NTFM* n = pntfmConvertQfmToNtm(pdev, ended.data(), (DWORD)ended.size());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kernCount, 1u);
  HeapFree(pdev->hHeap, 0, n);
}

TEST_F(DeviceFontTest, RepeatedFamiliesAndInstalledTrueTypeNamesAreNotRegistered) {
  // The second font's family repeats the first's: described, not registered.
  PDEV* pdev = open({{"      family: Helvetica\n", "      family: Courier\n"}});
  ASSERT_EQ(EnablePDEVDeviceFonts(pdev), 1);
  EXPECT_EQ(pdev->cDevFonts, 2u);
  EXPECT_EQ(pdev->cRegistFonts, 1u);
  EXPECT_EQ(pdev->pNTFM[0]->fontId, 0x1001u);
  EXPECT_EQ(pdev->pDevFontInfo[1]->fontId, 0x1002u);
}

TEST_F(DeviceFontTest, ADeviceNamedAsAnInstalledFamilyIsNotRegistered) {
  const auto families = plat_EngTrueTypeFamilies();
  ASSERT_FALSE(families.empty());
  PDEV* pdev = open({{"    device_name: CS Courier\n", "    device_name: DejaVu Sans\n"}});
  LPWSTR list = GetSystemTrueTypeFontFamilyList((HDEV) nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string((const char16_t*)list), families[0]);
  GlobalFree((HGLOBAL)list);
  ASSERT_EQ(EnablePDEVDeviceFonts(pdev), 1);
  EXPECT_EQ(pdev->cDevFonts, 2u);
  ASSERT_EQ(pdev->cRegistFonts, 1u);
  EXPECT_EQ(pdev->pNTFM[0]->fontId, 0x1002u);
}

}  // namespace
