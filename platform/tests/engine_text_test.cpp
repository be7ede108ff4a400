// The engine stand-in's text objects: the font table, fonts realized from
// logical fonts (metrics, transform, glyph bitmaps and outlines, font file)
// and strings laid out in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plat/control.h"
#include "plat/engine.h"
#include "plat/engine_build.h"
#include "plat/engine_text_build.h"

namespace {

// The face is copied without its terminator. The zeroed struct supplies it, so a name must be
// shorter than the 32-unit lfFaceName array. A negative height asks for the em size, not the cell
// height, which lets the tests expect a scale of height / 2048. The escapement is in tenths of a
// degree.
LOGFONTW logFont(const char16_t* face, LONG height, LONG weight = 400, BYTE italic = 0, LONG escapement = 0) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfEscapement = escapement;
  std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
  return lf;
}

// The name is reached through an offset stored in the metrics. A font without metrics gives an
// empty string, so a comparison fails instead of following a null pointer.
std::u16string faceOf(FONTOBJ* pfo) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  return ifi ? std::u16string(ifi_Text(ifi, ifi->dpwszFaceName)) : u"";
}

// Runs after each test, so a test has to delete its strings and fonts itself. A failed ASSERT
// returns early, skips those deletes and can therefore be reported here a second time.
struct EngineText : ::testing::Test {
  void TearDown() override { EXPECT_EQ(plat_EngLiveTextObjects(), 0u); }
};

TEST_F(EngineText, TheFontTableListsTheDejaVuFamilies) {
  auto families = plat_EngTrueTypeFamilies();
  ASSERT_FALSE(families.empty());
  EXPECT_EQ(families[0], u"DejaVu Sans");
  EXPECT_NE(std::find(families.begin(), families.end(), u"DejaVu Sans Mono"), families.end());
}

// The names the driver asks for are families of the table that draw with
// the DejaVu files; a test may replace the table.
TEST_F(EngineText, TheFontTableMapsTheWindowsNamesToDejaVuFilesAndCanBeReplaced) {
  auto families = plat_EngTrueTypeFamilies();
  for (const char16_t* name : {u"Arial", u"Times New Roman", u"Symbol", u"@Arial"})
    EXPECT_NE(std::find(families.begin(), families.end(), name), families.end()) << (const char*)name;
  EXPECT_EQ(std::find(families.begin(), families.end(), u"System"), families.end());  // raster

  // The size of the font file stands for its identity: two faces with equal sizes are taken to
  // draw with the same file. A face that cannot be created gives an empty name and size 0.
  auto fileSize = [](const char16_t* face) {
    LOGFONTW lf = logFont(face, -20);
    FONTOBJ* pfo = plat_EngCreateFont(&lf, 96, 96);
    ULONG size = 0;
    if (pfo) FONTOBJ_pvTrueTypeFontFile(pfo, &size);
    std::u16string got = pfo ? faceOf(pfo) : u"";
    if (pfo) plat_EngDeleteFont(pfo);
    return std::make_pair(got, size);
  };
  auto serif = fileSize(u"DejaVu Serif");
  // Asked for in lower case; the name that comes back has the table's spelling.
  auto times = fileSize(u"times new roman");
  EXPECT_EQ(times.first, u"Times New Roman");
  EXPECT_EQ(times.second, serif.second);
  EXPECT_EQ(fileSize(u"Arial").second, fileSize(u"DejaVu Sans").second);
  EXPECT_NE(serif.second, fileSize(u"DejaVu Sans").second);

  // The raster family in the middle must be left out of the TrueType list, although it names the
  // same files as "Mono".
  const PlatFontFamily mine[] = {{"Serif Only", PLAT_FONT_TRUETYPE, "DejaVu Serif", 0},
                                 {"Dots", PLAT_FONT_RASTER, "DejaVu Sans Mono", 0},
                                 {"Mono", PLAT_FONT_TRUETYPE, "DejaVu Sans Mono", 0}};
  ASSERT_TRUE(plat_SetFontFamilies(mine, 3));
  EXPECT_EQ(plat_EngTrueTypeFamilies(), (std::vector<std::u16string>{u"Serif Only", u"Mono"}));
  // An unknown face takes the first TrueType family.
  EXPECT_EQ(fileSize(u"Nowhere").second, serif.second);
  // A family whose files cannot be found makes the whole call fail.
  const PlatFontFamily bad[] = {{"X", PLAT_FONT_TRUETYPE, "No Such Files", 0}};
  EXPECT_FALSE(plat_SetFontFamilies(bad, 1));
  // A null table brings back the built-in one. TearDown does not do this, so it has to happen
  // here, and the last check compares with the list taken at the start.
  ASSERT_TRUE(plat_SetFontFamilies(nullptr, 0));
  EXPECT_EQ(plat_EngTrueTypeFamilies(), families);
}

TEST_F(EngineText, AFontCarriesItsMetricsTransformAndFile) {
  LOGFONTW lf = logFont(u"dejavu sans", -100);
  FONTOBJ* pfo = plat_EngCreateFont(&lf, 600, 600);
  ASSERT_NE(pfo, nullptr);
  EXPECT_EQ(pfo->flFontType & (TRUETYPE_FONTTYPE | FO_SIM_BOLD | FO_SIM_ITALIC), (ULONG)TRUETYPE_FONTTYPE);
  EXPECT_EQ(pfo->sizLogResPpi.cx, 600);
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
  EXPECT_EQ(faceOf(pfo), u"DejaVu Sans");
  EXPECT_EQ(std::u16string(ifi_Text(ifi, ifi->dpwszFamilyName)), u"DejaVu Sans");
  EXPECT_EQ(ifi->fsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC), 0);
  EXPECT_GT(ifi->fwdWinAscender, 1500);
  EXPECT_GE(ifi->cjThis, sizeof(IFIMETRICS));
  XFORML x;
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  ASSERT_NE(pxo, nullptr);
  XFORMOBJ_iGetXform(pxo, &x);
  // The height is already in device pixels, so the scale is 100 / 2048, about 0.049 pixels per
  // design unit, and the 600 ppi does not enter into it.
  EXPECT_FLOAT_EQ(x.eM11, 100.0f / 2048);
  EXPECT_FLOAT_EQ(x.eM22, 100.0f / 2048);
  EXPECT_EQ(x.eM12, 0.0f);
  ULONG size = 0;
  auto* file = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(pfo, &size));
  ASSERT_NE(file, nullptr);
  EXPECT_GT(size, 100000u);
  // TrueType files are big-endian and start with version 1.0, so this shows that the pointer is at
  // the start of the file.
  EXPECT_EQ(file[0] << 24 | file[1] << 16 | file[2] << 8 | file[3], 0x00010000);
  // A null buffer asks for the count alone; the second call fills a buffer of that size. Handles
  // are numbered from 0, so the last one is count - 1.
  ULONG count = FONTOBJ_cGetAllGlyphHandles(pfo, nullptr);
  std::vector<HGLYPH> all(count);
  EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(pfo, all.data()), count);
  EXPECT_EQ(all.back(), count - 1);
  plat_EngDeleteFont(pfo);
}

TEST_F(EngineText, StylesComeFromTheirFilesOrAreSimulated) {
  LOGFONTW bold = logFont(u"DejaVu Sans", -50, 700);
  FONTOBJ* b = plat_EngCreateFont(&bold, 300, 300);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->flFontType & FO_SIM_BOLD, 0u);  // DejaVuSans-Bold.ttf
  EXPECT_TRUE(FONTOBJ_pifi(b)->fsSelection & FM_SEL_BOLD);
  LOGFONTW italic = logFont(u"DejaVu Sans", -50, 400, 1);
  FONTOBJ* i = plat_EngCreateFont(&italic, 300, 300);
  ASSERT_NE(i, nullptr);
  // Whether an italic file is found can differ between machines. Either outcome passes, but
  // exactly one must hold: the file is italic itself, or the slant is simulated.
  bool own = FONTOBJ_pifi(i)->fsSelection & FM_SEL_ITALIC;
  EXPECT_NE(own, (i->flFontType & FO_SIM_ITALIC) != 0);
  // An unknown face gets the first family; "@" asks for the vertical face.
  LOGFONTW other = logFont(u"@No Such Face", -50);
  FONTOBJ* o = plat_EngCreateFont(&other, 300, 300);
  ASSERT_NE(o, nullptr);
  // The "@" survives the fallback to the first family.
  EXPECT_EQ(faceOf(o), u"@DejaVu Sans");
  EXPECT_TRUE(o->flFontType & FO_VERT_FACE);
  plat_EngDeleteFont(b);
  plat_EngDeleteFont(i);
  plat_EngDeleteFont(o);
}

TEST_F(EngineText, StringsFollowTheFontsAdvances) {
  LOGFONTW lf = logFont(u"DejaVu Sans", -100);
  FONTOBJ* pfo = plat_EngCreateFont(&lf, 600, 600);
  STROBJ* so = plat_EngCreateString(pfo, (const WCHAR*)u"AVA", 3, {1000, 2000}, nullptr);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->cGlyphs, 3u);
  EXPECT_TRUE(so->flAccel & SO_HORIZONTAL);
  EXPECT_TRUE(so->flAccel & SO_FLAG_DEFAULT_PLACEMENT);
  // A proportional font has no common advance, so 0 tells the caller to use the position of each
  // glyph.
  EXPECT_EQ(so->ulCharInc, 0u);
  ASSERT_NE(so->pgp, nullptr);
  EXPECT_EQ(so->pgp[0].ptl.x, 1000);
  EXPECT_EQ(so->pgp[0].ptl.y, 2000);
  EXPECT_GT(so->pgp[1].ptl.x, 1050);
  EXPECT_EQ(so->pgp[2].ptl.y, 2000);
  EXPECT_EQ(so->pgp[0].hg, so->pgp[2].hg);
  EXPECT_NE(so->pgp[0].hg, so->pgp[1].hg);
  // The background covers the font's ascent and descent around the baseline at y = 2000. Device y
  // grows downwards, so the top is the smaller value.
  EXPECT_LT(so->rclBkGround.top, 2000 - 70);
  EXPECT_GT(so->rclBkGround.bottom, 2000 + 15);
  EXPECT_EQ(std::u16string((const char16_t*)so->pwszOrg, 3), u"AVA");
  plat_EngDeleteString(so);
  // Fixed pitch gives the advance; enumeration hands out batches.
  LOGFONTW mono = logFont(u"DejaVu Sans Mono", -100);
  FONTOBJ* m = plat_EngCreateFont(&mono, 600, 600);
  PlatStringOptions opt;
  // With enumeration on, pgp stays null and the positions can only be had through STROBJ_bEnum.
  opt.enumerate = true;
  opt.batch = 2;
  so = plat_EngCreateString(m, (const WCHAR*)u"abcde", 5, {0, 0}, &opt);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->pgp, nullptr);
  // 1233 * 100 / 2048 is 60.2, rounded to 60.
  EXPECT_EQ(so->ulCharInc, 60u);  // 1233 of 2048 units
  STROBJ_vEnumStart(so);
  std::vector<ULONG> batches;
  std::vector<LONG> xs;
  ULONG c;
  GLYPHPOS* gp;
  BOOL more;
  // The return value says whether more glyphs follow, so the batch that comes with FALSE still
  // holds glyphs. Testing before using it would lose the fifth one.
  do {
    more = STROBJ_bEnum(so, &c, &gp);
    batches.push_back(c);
    for (ULONG k = 0; k < c; ++k) xs.push_back(gp[k].ptl.x);
  } while (more);
  EXPECT_EQ(batches, (std::vector<ULONG>{2, 2, 1}));
  // Each step is the rounded 60. Adding up 60.2 would put the last glyph at 240.8 instead of 240.
  EXPECT_EQ(xs, (std::vector<LONG>{0, 60, 120, 180, 240}));
  plat_EngDeleteString(so);
  plat_EngDeleteFont(m);
  plat_EngDeleteFont(pfo);
}

TEST_F(EngineText, TurnedTextRunsUpThePage) {
  // An escapement of 900 is 90 degrees counterclockwise.
  LOGFONTW lf = logFont(u"DejaVu Sans", -100, 400, 0, 900);
  FONTOBJ* pfo = plat_EngCreateFont(&lf, 600, 600);
  XFORML x;
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &x);
  EXPECT_EQ(x.eM11, 0.0f);
  // The baseline now runs towards smaller y, which is up the page, hence the minus sign.
  EXPECT_FLOAT_EQ(x.eM12, -100.0f / 2048);
  EXPECT_FLOAT_EQ(x.eM21, 100.0f / 2048);
  EXPECT_EQ(x.eM22, 0.0f);
  STROBJ* so = plat_EngCreateString(pfo, (const WCHAR*)u"HH", 2, {500, 500}, nullptr);
  EXPECT_TRUE(so->flAccel & SO_VERTICAL);
  EXPECT_EQ(so->pgp[1].ptl.x, 500);
  // An 'H' advances 1540 units, about 75 pixels, so the second one lies near y = 425.
  EXPECT_LT(so->pgp[1].ptl.y, 440);
  // The glyph bitmap lies on its side: wider than tall.
  HGLYPH h = so->pgp[0].hg;
  GLYPHDATA* gd = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &h, (PVOID*)&gd), 1u);
  EXPECT_GT(gd->gdf.pgb->sizlBitmap.cx, gd->gdf.pgb->sizlBitmap.cy);
  plat_EngDeleteString(so);
  plat_EngDeleteFont(pfo);
}

TEST_F(EngineText, GlyphsComeAsBitmapsAndOutlines) {
  LOGFONTW lf = logFont(u"DejaVu Sans", -100);
  FONTOBJ* pfo = plat_EngCreateFont(&lf, 600, 600);
  STROBJ* so = plat_EngCreateString(pfo, (const WCHAR*)u"H", 1, {0, 0}, nullptr);
  HGLYPH h = so->pgp[0].hg;
  GLYPHDATA* gd = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &h, (PVOID*)&gd), 1u);
  GLYPHBITS* gb = gd->gdf.pgb;
  // 'H' stands on the baseline, 1493 of 2048 units tall.
  EXPECT_NEAR(gb->sizlBitmap.cy, 73, 1);
  // The origin is the bitmap's top left corner relative to the baseline point, so it is negative
  // for a glyph that stands above the baseline.
  EXPECT_NEAR(gb->ptlOrigin.y, -73, 1);
  EXPECT_GT(gb->ptlOrigin.x, 0);
  // One bit per pixel with rows padded to whole bytes: a width of 57 would take 8 bytes. The top
  // bit of a byte is its leftmost pixel.
  LONG row = (gb->sizlBitmap.cx + 7) / 8;
  // The left stem: the first pixel of the middle row is set.
  EXPECT_TRUE(gb->aj[row * (gb->sizlBitmap.cy / 2)] & 0x80);
  EXPECT_EQ(gd->hg, h);
  // fxD is a 28.4 fixed-point number, so dividing by 16 gives pixels: about 75.2 here. The path
  // bounds below use the same format.
  EXPECT_NEAR(gd->fxD / 16.0, 1540 * 100.0 / 2048, 1);
  ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &h, (PVOID*)&gd), 1u);
  PATHOBJ* po = gd->gdf.ppo;
  ASSERT_NE(po, nullptr);
  RECTFX box;
  PATHOBJ_vGetBounds(po, &box);
  EXPECT_NEAR((box.yBottom - box.yTop) / 16.0, 73, 1);
  PATHOBJ_vEnumStart(po);
  PATHDATA pd;
  int figures = 0;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(po, &pd);
    // A figure may be spread over several records, but only its first one carries this flag. 'H'
    // is a single closed outline.
    if (pd.flags & PD_BEGINSUBPATH) ++figures;
  } while (more);
  EXPECT_EQ(figures, 1);
  // A TrueType font holds at most 65535 glyphs, so this handle can name none of them.
  HGLYPH bad = 1u << 20;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &bad, (PVOID*)&gd), 0u);
  plat_EngDeleteString(so);
  plat_EngDeleteFont(pfo);
}

TEST_F(EngineText, UnicodeTextConvertsToTheAnsiCodePage) {
  char out[8] = {};
  ULONG n = 0;
  // Sizes and counts are in bytes on both sides: 4 bytes are two UTF-16 units and become two ANSI
  // bytes. The way back reports 4.
  EngUnicodeToMultiByteN(out, sizeof out, &n, (const WCHAR*)u"A\u00e9", 4);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::string(out, 2), "A\xE9");
  WCHAR back[4] = {};
  EngMultiByteToUnicodeN(back, sizeof back, &n, out, 2);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(back[1], u'\u00e9');
  // Only one byte of room is offered; the count must not exceed it.
  EngUnicodeToMultiByteN(out, 1, &n, (const WCHAR*)u"AB", 4);
  EXPECT_LE(n, 1u);
}

}  // namespace
