// Text output on a PDEV of the colour model written to a captured stream and
// read back by the strict PCL XL reader: device-font strings and their
// spacing, downloaded TrueType and bitmap fonts, vertical faces, the code
// rules of Shift-JIS and symbol device fonts, substitution and its fallback
// to download, turned text, simulated styles; and the character matrix with
// its float helpers.
#include "font/xltext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddi/tests/ddi_fixture.h"
#include "font/devfont.h"
#include "font/xlfont_cache.h"
#include "font/xltext_float.h"
#include "plat/engine_build.h"
#include "plat/engine_text_build.h"
#include "pxl_decoder.h"
#include "ttsubst/ttsubst.h"
#include "xl/tests/capture_sink.h"

namespace {

// Settings.
constexpr WORD kTTOption = 17, kSubstMode = 292, kTTAsBitmap = 1335;

// The results point into j.ops, so the job must outlive them; the tests therefore keep what
// decode() returns in a local.
std::vector<const pxl::Operator*> named(const pxl::Job& j, const std::string& name) {
  std::vector<const pxl::Operator*> out;
  for (const auto& op : j.ops)
    if (op.name == name) out.push_back(&op);
  return out;
}

// Null tells a missing attribute from one written with no elements. values() returns an empty
// vector for both, so the tests that expect an attribute to be absent ask here.
const pxl::Attribute* attr(const pxl::Operator* op, const std::string& name) {
  for (const auto& a : op->attributes)
    if (a.name == name) return &a;
  return nullptr;
}

std::vector<double> values(const pxl::Operator* op, const std::string& name) {
  const pxl::Attribute* a = attr(op, name);
  return a ? a->value.v : std::vector<double>{};
}

std::string fontName(const pxl::Operator* setFont) {
  const pxl::Attribute* a = attr(setFont, "FontName");
  return a ? a->value.text() : "";
}

// Each test calls open() first, then font(), text() and draw(), and decode() at the end. Drawing
// goes through pdev->job.writer into cap, so several draws before one decode() appear as one
// stream in call order. The vectors own the engine objects until TearDown().
class TextTest : public dditest::PdevTest {
 protected:
  Capture cap;
  PDEV* pdev = nullptr;
  std::vector<FONTOBJ*> fonts;
  std::vector<STROBJ*> strings;
  std::vector<BRUSHOBJ*> brushes;

  // Builds by hand the state a string needs: heap, signature, registered device fonts, writer and
  // font cache. The engine's font list comes last, because it is loaded with cRegistFonts and the
  // driver's query functions.
  void open(const dddqtest::Edits& edits = {}) {
    pdev = make(edits);
    pdev->hHeap = HeapCreate(0, 0, 0);
    pdev->dwSignature = PDEV_SIGNATURE;
    *pdev_EndSignature(pdev) = PDEV_SIGNATURE;
    pdev_AddLive(pdev);
    ASSERT_TRUE(EnableDriverDeviceFonts());
    ASSERT_EQ(EnablePDEVDeviceFonts(pdev), 1);
    pdev->job.writer = &cap.w;
    xlfont_InitCache(pdev);
    // The PDEV's address doubles as the engine's device handle. Loading the fonts, creating them
    // and forgetting them all pass this same value.
    pdev->hEngDevice = (HDEV)pdev;
    PlatDriverFontQueries q;
    q.dhpdev = (DHPDEV)pdev;
    q.queryFont = DDI_DrvQueryFont;
    q.queryFontTree = DDI_DrvQueryFontTree;
    q.queryAdvanceWidths = DDI_DrvQueryAdvanceWidths;
    ASSERT_TRUE(plat_EngLoadDeviceFonts((HDEV)pdev, pdev->cRegistFonts, &q));
  }
  // Strings are made from fonts and so go first. The font cache is deleted and the PDEV taken off
  // the live list while the heap still exists; HeapDestroy comes after everything that belongs to
  // the PDEV. A test that never got a PDEV skips that part.
  void TearDown() override {
    for (STROBJ* s : strings) plat_EngDeleteString(s);
    for (FONTOBJ* f : fonts) plat_EngDeleteFont(f);
    for (BRUSHOBJ* b : brushes) plat_EngDeleteBrush(b);
    if (pdev) {
      ttsb_FreeTrueTypeSubstTable(pdev->pTTSubstTable);
      plat_EngForgetDeviceFonts((HDEV)pdev);
      xlfont_DeleteCache(pdev);
      pdev_RemoveLive(pdev);
      HeapDestroy(pdev->hHeap);
    }
    DisableDriverDeviceFonts();
    PdevTest::TearDown();
  }
  // A negative lfHeight asks for the em height, not the cell height, so em = 50 comes out as a
  // CharSize of 50. The escapement is in tenths of a degree: 900 is a quarter turn. The zeroed
  // LOGFONTW terminates the face name, which must stay shorter than lfFaceName.
  FONTOBJ* font(const char16_t* face, LONG em = 50, LONG escapement = 0, LONG weight = 400) {
    LOGFONTW lf{};
    lf.lfHeight = -em;
    lf.lfWeight = weight;
    lf.lfEscapement = escapement;
    std::u16string s(face);
    memcpy(lf.lfFaceName, s.data(), s.size() * sizeof(WCHAR));
    FONTOBJ* f = plat_EngCreateDeviceFont((HDEV)pdev, &lf, 600, 600);
    EXPECT_NE(f, nullptr);
    fonts.push_back(f);
    return f;
  }
  // `at` is the origin of the first glyph. The string stays owned by the fixture, so a test may
  // change its glyph positions before drawing it, or draw it again.
  STROBJ* text(FONTOBJ* f, const std::u16string& s, POINTL at = {100, 200}, PlatStringOptions o = {}) {
    STROBJ* so = plat_EngCreateString(f, s.data(), (ULONG)s.size(), at, &o);
    EXPECT_NE(so, nullptr);
    strings.push_back(so);
    return so;
  }
  BRUSHOBJ* brush(ULONG colour = 0) {
    BRUSHOBJ* b = plat_EngCreateSolidBrush(colour, colour);
    brushes.push_back(b);
    return b;
  }
  // Hands over the string's own glyph array, so positions edited in s->pgp are the ones drawn. The
  // result is 1 for success and 0 for failure, unlike the 0 and -1 of xltext_SelectFont.
  int draw(FONTOBJ* f, STROBJ* s, int pass = 0) {
    return xltext_DrawGlyphs(pdev, brush(), s->cGlyphs, s->pgp, f, s, s->pwszOrg, 0x0D0D, pass);
  }
  // The captured stream holds only page content, without a session or page start, so the reader is
  // told to begin in the page state. A decoding error is reported with the listing and does not
  // stop the test.
  pxl::Job decode() {
    pxl::Result r = pxl::decodeFragment(cap.take(), pxl::Start::Page);
    EXPECT_TRUE(r.ok) << r.describe() << "\n" << pxl::listing(r.job);
    return r.job;
  }
};

// The simplest path: a font resident in the printer is selected by name, the text goes as
// character codes and nothing is downloaded.
TEST_F(TextTest, ADeviceFontStringGoesAsUnicodeWithItsAdvances) {
  open();
  FONTOBJ* f = font(u"Helvetica");
  ASSERT_EQ(f->flFontType & DEVICE_FONTTYPE, (FLONG)DEVICE_FONTTYPE);
  ASSERT_EQ(draw(f, text(f, u"AVA")), 1);
  pxl::Job j = decode();
  auto setFont = named(j, "SetFont");
  ASSERT_EQ(setFont.size(), 1u);
  EXPECT_EQ(fontName(setFont[0]), "Helvetica       ");
  EXPECT_EQ(values(setFont[0], "SymbolSet"), std::vector<double>{629});
  EXPECT_EQ(values(setFont[0], "CharSize"), std::vector<double>{50});
  auto t = named(j, "Text");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(values(t[0], "TextData"), (std::vector<double>{'A', 'V', 'A'}));
  // An advance of 667/1000 em at 50 pixels is 33.35, placed at whole pixels as 33. There is one
  // element per glyph, and the last is 0 because no glyph follows.
  EXPECT_EQ(values(t[0], "XSpacingData"), (std::vector<double>{33, 33, 0}));
  EXPECT_EQ(attr(t[0], "YSpacingData"), nullptr);
  auto cursor = named(j, "SetCursor");
  ASSERT_EQ(cursor.size(), 1u);
  EXPECT_EQ(values(cursor[0], "Point"), (std::vector<double>{100, 200}));
  EXPECT_TRUE(named(j, "BeginFontHeader").empty());
}

// Element i of a spacing array is the position of glyph i + 1 minus that of glyph i. An axis on
// which nothing moves has its attribute left out, except that a single glyph still gets an X
// array.
TEST_F(TextTest, SpacingArraysFollowThePositions) {
  open();
  FONTOBJ* f = font(u"Helvetica");
  // One glyph: an X spacing of one 0.
  ASSERT_EQ(draw(f, text(f, u"A")), 1);
  // Positions changed by hand: all x equal (Y only), both changing (both).
  STROBJ* v = text(f, u"ABC");
  // From the origin {100, 200} the y values run 200, 240, 290, which gives the Y spacing 40, 50,
  // 0.
  v->pgp[1].ptl = {100, 240};
  v->pgp[2].ptl = {100, 290};
  ASSERT_EQ(draw(f, v), 1);
  STROBJ* both = text(f, u"ABC");
  // Here x runs 100, 130, 170 and y runs 200, 210, 205, so the arrays are 30, 40, 0 and 10, -5, 0.
  both->pgp[1].ptl = {130, 210};
  both->pgp[2].ptl = {170, 205};
  ASSERT_EQ(draw(f, both), 1);
  // Fixed pitch run backwards: the advance negated, the last element 0.
  PlatStringOptions back;
  back.reversed = true;
  FONTOBJ* courier = font(u"Courier");
  STROBJ* r = text(courier, u"abcd", {400, 200}, back);
  // Courier advances 600/1000 em, 30 pixels at size 50. A non-zero ulCharInc marks the string as
  // fixed pitch, so the spacing comes from this one increment and SO_REVERSED gives it its sign.
  ASSERT_EQ(r->ulCharInc, 30u);
  ASSERT_TRUE(r->flAccel & SO_REVERSED);
  ASSERT_EQ(draw(courier, r), 1);
  pxl::Job j = decode();
  auto t = named(j, "Text");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(values(t[0], "XSpacingData"), std::vector<double>{0});
  EXPECT_EQ(attr(t[0], "YSpacingData"), nullptr);
  EXPECT_EQ(attr(t[1], "XSpacingData"), nullptr);
  EXPECT_EQ(values(t[1], "YSpacingData"), (std::vector<double>{40, 50, 0}));
  EXPECT_EQ(values(t[2], "XSpacingData"), (std::vector<double>{30, 40, 0}));
  EXPECT_EQ(values(t[2], "YSpacingData"), (std::vector<double>{10, -5, 0}));
  EXPECT_EQ(values(t[3], "XSpacingData"), (std::vector<double>{-30, -30, -30, 0}));
  EXPECT_EQ(attr(t[3], "YSpacingData"), nullptr);
}

// An outline font serves all sizes and has no size in its name, while a bitmap font belongs to one
// size. One outline font and two bitmap fonts are therefore expected from three strings of the
// same face.
TEST_F(TextTest, TrueTypeFontsDownloadAsOutlinesOrAsBitmapsPerSize) {
  open();
  FONTOBJ* f = font(u"DejaVu Sans");
  ASSERT_EQ(f->flFontType & TRUETYPE_FONTTYPE, (FLONG)TRUETYPE_FONTTYPE);
  ASSERT_EQ(draw(f, text(f, u"Hi")), 1);
  // Switched after the first string was drawn, so one stream holds both kinds of download.
  setWord(kTTAsBitmap, 1, 1);
  FONTOBJ *small = font(u"DejaVu Sans", 40), *large = font(u"DejaVu Sans", 60);
  ASSERT_EQ(draw(small, text(small, u"Hi")), 1);
  ASSERT_EQ(draw(large, text(large, u"Hi")), 1);
  pxl::Job j = decode();
  ASSERT_EQ(j.fonts.size(), 3u);
  EXPECT_EQ(j.fonts[0].name, "DejaVu Sans:OL");
  EXPECT_EQ(j.fonts[0].technology, 1);
  EXPECT_EQ(j.fonts[0].symbolSet, 590);
  // 40 and 60 pixels: 0x42200000 and 0x42700000, angle 0, x scale 1.0.
  EXPECT_EQ(j.fonts[1].name, "DejaVu Sans:42200000:0000:3F800000:BM");
  // The size stands in the name as the bits of a float: 60 is 1.875 times 2 to the 5th, which is
  // 42700000 in hexadecimal.
  EXPECT_EQ(j.fonts[2].name, "DejaVu Sans:42700000:0000:3F800000:BM");
  EXPECT_EQ(j.fonts[1].technology, 254);
  auto setFont = named(j, "SetFont");
  ASSERT_EQ(setFont.size(), 3u);
  EXPECT_EQ(values(setFont[1], "SymbolSet"), std::vector<double>{309});
  EXPECT_EQ(values(setFont[2], "CharSize"), std::vector<double>{60});
  // Codes are given out per downloaded font, starting at 0. "H" and "i" are therefore 0 and 1 in
  // all three fonts.
  for (const auto* t : named(j, "Text")) EXPECT_EQ(values(t, "TextData"), (std::vector<double>{0, 1}));
}

// The bitmap setting is not touched here: the "@" in front of the face name is enough to make the
// font a bitmap download.
TEST_F(TextTest, VerticalFacesGoAsBitmapsWithTheVerticalModes) {
  open();
  FONTOBJ* f = font(u"@DejaVu Sans");
  ASSERT_EQ(draw(f, text(f, u"Hi")), 1);
  pxl::Job j = decode();
  ASSERT_EQ(j.fonts.size(), 1u);
  EXPECT_EQ(j.fonts[0].technology, 254);
  // Only the 13 characters up to the first colon are compared; the rest of the name depends on
  // size and angle.
  EXPECT_EQ(j.fonts[0].name.substr(0, 13), "@DejaVu Sans:");
  auto sub = named(j, "SetCharSubMode");
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(values(sub[0], "CharSubModeArray"), std::vector<double>{1});
  auto attrs = named(j, "SetCharAttributes");
  ASSERT_EQ(attrs.size(), 1u);
  EXPECT_EQ(values(attrs[0], "WritingMode"), std::vector<double>{1});
}

// The character set in the device font's record decides how codes are written. The test changes
// that field of Helvetica's record between two strings instead of using separate fonts.
TEST_F(TextTest, CodeRulesOfShiftJisAndSymbolDeviceFonts) {
  open();
  FONTOBJ* f = font(u"Helvetica");
  pdev->pDevFontInfo[1]->charSet = 2;
  ASSERT_EQ(draw(f, text(f,
                         u"\xF041"
                         u"A")),
            1);
  pdev->pDevFontInfo[1]->charSet = 128;
  ASSERT_EQ(draw(f, text(f,
                         u"\x00A5\x00A0"
                         u"A")),
            1);
  pxl::Job j = decode();
  auto t = named(j, "Text");
  ASSERT_EQ(t.size(), 2u) << pxl::listing(j);
  // With character set 2 the private-use code U+F041 moves up by 0x100 to 0xF141, while the plain
  // "A" stays as it is.
  EXPECT_EQ(values(t[0], "TextData"), (std::vector<double>{0xF141, 'A'}));
  // With character set 128 the yen sign takes the backslash position 0x5C and the no-break space
  // becomes an ordinary space, 0x20.
  EXPECT_EQ(values(t[1], "TextData"), (std::vector<double>{0x5C, 0x20, 'A'}));
}

// A TrueType font may be replaced by a device font, but only if that font can show the whole
// string. The decision is taken again for each string.
TEST_F(TextTest, SubstitutedFontsFallBackToDownloadForCharactersTheDeviceFontLacks) {
  open();
  setWord(kTTOption, 3);
  setWord(kSubstMode, 0, 8);
  FONTOBJ* f = font(u"DejaVu Sans");
  ASSERT_EQ(f->flFontType & TRUETYPE_FONTTYPE, (FLONG)TRUETYPE_FONTTYPE);
  // Scoring picks Helvetica for a proportional Swiss face.
  int kind = -1;
  WORD index = 0;
  STROBJ* plain = text(f, u"AB");
  // Asks for the choice without drawing; `plain` is used again below to show that another mode
  // changes the answer for the same string.
  ASSERT_EQ(xltext_SelectFont(pdev, f, plain, &kind, &index), 0);
  EXPECT_EQ(kind, XLTEXT_KIND_DEVICE);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(draw(f, plain), 1);
  // "é" has an ANSI form but no width (Helvetica ends at 126); U+4E00 has
  // no ANSI form.
  ASSERT_EQ(draw(f, text(f, u"A\u00E9")), 1);
  ASSERT_EQ(draw(f, text(f, u"\u4E00A")), 1);
  pxl::Job j = decode();
  // The font in force at each Text (the writer leaves out a repeated SetFont).
  std::vector<std::string> inForce;
  std::string current;
  for (const auto& op : j.ops) {
    if (op.name == "SetFont") current = fontName(&op);
    if (op.name == "Text") inForce.push_back(current);
  }
  // The "A" in the second and third strings exists in Helvetica, yet the whole string goes to the
  // downloaded font: a string is never split between two fonts here.
  EXPECT_EQ(inForce, (std::vector<std::string>{"Helvetica       ", "DejaVu Sans:OL", "DejaVu Sans:OL"}));
  // A substitution mode other than 0 or 2 fails the string.
  setWord(kSubstMode, 1, 8);
  EXPECT_EQ(draw(f, text(f, u"AB")), 0);
  // Substitution through the table only: DejaVu Sans is not in it.
  setWord(kSubstMode, 2, 8);
  // The call still succeeds: a face without a table entry is downloaded as outlines and is not an
  // error.
  ASSERT_EQ(xltext_SelectFont(pdev, f, plain, &kind, &index), 0);
  EXPECT_EQ(kind, XLTEXT_KIND_OUTLINE);
}

// The turn goes into SetCharAngle and is taken out of the matrix, so both scales stay 1 and there
// is no shear.
TEST_F(TextTest, TurnedTextKeepsItsScaleAndAngle) {
  open();
  FONTOBJ* f = font(u"Helvetica", 50, 900);
  STROBJ* s = text(f, u"AV");
  ASSERT_EQ(draw(f, s), 1);
  XlFontGS gs{};
  TableInfo ti{};
  int kind = XLTEXT_KIND_DEVICE;
  // Kind and index are given as xltext_SelectFont would return them for Helvetica: a device font,
  // entry 1.
  ASSERT_EQ(xltext_CreateFontGS(pdev, f, s, &kind, 1, &gs, &ti), 0);
  EXPECT_EQ(gs.angle, 90);
  EXPECT_FLOAT_EQ(gs.scaleY, 1.0f);
  EXPECT_FLOAT_EQ(gs.scaleX, 1.0f);
  EXPECT_EQ(gs.shearX, 0.0f);
  EXPECT_FLOAT_EQ(gs.charSize, 50.0f);
  pxl::Job j = decode();
  auto angle = named(j, "SetCharAngle");
  ASSERT_FALSE(angle.empty());
  // The last SetCharAngle is the one in force; the check above keeps back() from being called on
  // an empty vector.
  EXPECT_EQ(values(angle.back(), "CharAngle"), std::vector<double>{90});
  auto t = named(j, "Text");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(attr(t[0], "XSpacingData"), nullptr);
  // Page y grows downwards, so text running up the page has negative spacing: the 33 pixels of the
  // "A" become -33 in Y, and X stays constant.
  EXPECT_EQ(values(t[0], "YSpacingData"), (std::vector<double>{-33, 0}));
}

TEST_F(TextTest, BoldAndItalicSimulationsOfDeviceFonts) {
  open();
  // Filled in here because font() has no italic parameter.
  LOGFONTW lf{};
  lf.lfHeight = -50;
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  // 20 bytes are the nine letters and the terminator, two bytes each.
  memcpy(lf.lfFaceName, u"Helvetica", 20);
  FONTOBJ* f = plat_EngCreateDeviceFont((HDEV)pdev, &lf, 600, 600);
  fonts.push_back(f);
  // The flags show that the engine found no bold or italic face and leaves both styles to the
  // driver, which must express them as a bold value and a shear.
  ASSERT_TRUE(f->flFontType & FO_SIM_BOLD);
  ASSERT_TRUE(f->flFontType & FO_SIM_ITALIC);
  ASSERT_EQ(draw(f, text(f, u"A")), 1);
  pxl::Job j = decode();
  auto bold = named(j, "SetCharBoldValue");
  ASSERT_EQ(bold.size(), 1u);
  EXPECT_FLOAT_EQ((float)values(bold[0], "CharBoldValue")[0], 0.015f);
  auto shear = named(j, "SetCharShear");
  ASSERT_EQ(shear.size(), 1u);
  EXPECT_FLOAT_EQ((float)values(shear[0], "CharShear")[0], 0.3162f);
}

TEST_F(TextTest, FailuresOfTheFontChoice) {
  open();
  FONTOBJ* f = font(u"Helvetica");
  STROBJ* s = text(f, u"A");
  int kind;
  WORD index;
  f->iFace = 3;  // beyond the registered fonts
  EXPECT_EQ(xltext_SelectFont(pdev, f, s, &kind, &index), -1);
  // iFace counts from 1 and pDevFontInfo from 0, so face 2 is entry 1. The face is valid again,
  // and the next failure comes from the font ID alone.
  f->iFace = 2;
  pdev->pDevFontInfo[1]->fontId = 0x7777;  // no record has the NTFM's ID
  EXPECT_EQ(xltext_SelectFont(pdev, f, s, &kind, &index), -1);
  EXPECT_EQ(draw(f, s), 0);
  // A string of no glyphs succeeds even though the font cannot be selected at this point.
  EXPECT_EQ(xltext_DrawGlyphs(pdev, brush(), 0, nullptr, f, s, nullptr, 0x0D0D, 0), 1);
  EXPECT_EQ(xltext_DrawGlyphs(pdev, brush(), 1, s->pgp, f, s, nullptr, 0x0D0D, 0), 0);
  EXPECT_EQ(DDI_DrvGetGlyphMode((DHPDEV)pdev, f), (ULONG)FO_GLYPHBITS);
}

// GetAngle takes x and y with y upwards and answers in whole degrees from 0 up to 359: (1, -1) is
// 315, not -45. A negative argument of foSqrt gives 0 and not a NaN.
TEST(TextMath, FloatHelpersAndTheCharacterMatrix) {
  EXPECT_EQ(GetAngle(1, 0), 0);
  EXPECT_EQ(GetAngle(0, 1), 90);
  EXPECT_EQ(GetAngle(-1, 0), 180);
  EXPECT_EQ(GetAngle(0, -1), 270);
  EXPECT_EQ(GetAngle(1, 1), 45);
  EXPECT_EQ(GetAngle(-1, 1), 135);
  EXPECT_EQ(GetAngle(1, -1), 315);
  EXPECT_FLOAT_EQ(foSqrt(4), 2);
  EXPECT_EQ(foSqrt(-1), 0);
  EXPECT_FLOAT_EQ(GetOblique(3, 4), 5);
  EXPECT_NEAR(foSin(0.5f), 0.4794255f, 1e-6);
  EXPECT_NEAR(foCos(1.0f), 0.5403023f, 1e-5);
  EXPECT_NEAR(foArctan(2.0f), 1.1071487f, 1e-5);
  EXPECT_EQ(foFact(5), 120);
  EXPECT_FLOAT_EQ(foPow(2, -2), 0.25f);
  // -0.5 radians is about -28.65 degrees; rounding to the nearest would give -29.
  EXPECT_EQ(RadToDeg(-0.5f), -28);  // truncated toward zero
  // Upright, turned by 90 degrees, mirrored and sheared transforms.
  struct {
    // The four values go to xltext_CalcCharMatrix in this order. In the second case the x axis is
    // (0, -0.05), which points up the page and so means 90 degrees. In the third, the mirroring
    // shows as a negative scaleY and not as a turn.
    float m[4];
    int angle;
    float scaleX, scaleY, shearX;
  } cases[] = {
      {{0.05f, 0, 0, 0.05f}, 0, 0.05f, 0.05f, 0},
      {{0, -0.05f, 0.05f, 0}, 90, 0.05f, 0.05f, 0},
      {{0.05f, 0, 0, -0.05f}, 0, 0.05f, -0.05f, 0},
  };
  for (const auto& c : cases) {
    XlFontGS gs{};
    xltext_CalcCharMatrix(c.m[0], c.m[1], c.m[2], c.m[3], 0, 0, &gs);
    EXPECT_EQ(gs.angle, c.angle);
    EXPECT_FLOAT_EQ(gs.scaleX, c.scaleX);
    EXPECT_FLOAT_EQ(gs.scaleY, c.scaleY);
    EXPECT_FLOAT_EQ(gs.shearX, c.shearX);
  }
  XlFontGS sheared{};
  // The third value tilts only the y axis. The x axis stays level, so the angle is 0 and the slant
  // must appear in shearX.
  xltext_CalcCharMatrix(0.05f, 0, 0.02f, 0.05f, 0, 0, &sheared);
  EXPECT_EQ(sheared.angle, 0);
  EXPECT_NE(sheared.shearX, 0.0f);
}

}  // namespace
