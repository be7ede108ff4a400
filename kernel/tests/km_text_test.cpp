// The kernel build's text: symbol fonts mapped through their 'cmap', every
// read of it bounded; the charset table; the TrueType family list file and
// its place; and text drawn through the kernel's DrvTextOut read back with
// the strict PCL XL reader.
#include "km_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font/devfont.h"
#include "font/xltext_download.h"
#include "km_draw_fixture.h"
#include "plat/engine_text_build.h"
#include "plat/file.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, unsigned v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}
void put32(Bytes& b, unsigned v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

struct Segment {
  unsigned start, end, delta;
  std::vector<unsigned> glyphs;  // through the glyph index array when not empty
};

// A 'cmap' with one subtable of format 4 for (platform, encoding) after a
// (1, 0) record that points at the same subtable.
Bytes makeCmap(unsigned platform, unsigned encoding, std::vector<Segment> segs) {
  segs.push_back({0xFFFF, 0xFFFF, 1, {}});
  const unsigned n = (unsigned)segs.size();
  Bytes sub;
  put16(sub, 4);
  put16(sub, 0);  // length, set below
  put16(sub, 0);
  put16(sub, 2 * n);
  put16(sub, 0), put16(sub, 0), put16(sub, 0);
  for (const Segment& s : segs) put16(sub, s.end);
  put16(sub, 0);
  for (const Segment& s : segs) put16(sub, s.start);
  for (const Segment& s : segs) put16(sub, s.delta);
  // Range offsets: from each entry to its glyphs behind all the offsets.
  unsigned behind = 0;
  std::vector<unsigned> glyphArray;
  for (unsigned i = 0; i < n; ++i) {
    const Segment& s = segs[i];
    if (s.glyphs.empty()) {
      put16(sub, 0);
      continue;
    }
    put16(sub, 2 * (n - i) + 2 * (unsigned)glyphArray.size());
    glyphArray.insert(glyphArray.end(), s.glyphs.begin(), s.glyphs.end());
  }
  (void)behind;
  for (unsigned g : glyphArray) put16(sub, g);
  sub[2] = (uint8_t)(sub.size() >> 8), sub[3] = (uint8_t)sub.size();
  Bytes cmap;
  put16(cmap, 0);
  put16(cmap, 2);
  put16(cmap, 1), put16(cmap, 0), put32(cmap, 20);
  put16(cmap, platform), put16(cmap, encoding), put32(cmap, 20);
  cmap.insert(cmap.end(), sub.begin(), sub.end());
  return cmap;
}

// The symbol fixture: 0xF020 (the default character) glyph 3, 0xF041 and
// 0xF042 glyphs 7 and 9 through the glyph index array, 0xF050..0xF05F by
// delta from glyph 20.
Bytes symbolCmap(unsigned encoding = 0) {
  return makeCmap(3, encoding,
                  {{0xF020, 0xF020, (unsigned)(3 - 0xF020) & 0xFFFF, {}},
                   {0xF041, 0xF042, 0, {7, 9}},
                   {0xF050, 0xF05F, (unsigned)(20 - 0xF050) & 0xFFFF, {}}});
}

TEST(KmCmap, SymbolCharactersMapThroughTheWindowsSymbolSubtable) {
  const Bytes cmap = symbolCmap();
  BOOL has4 = FALSE, symbol = FALSE;
  ASSERT_EQ(km_CmapCheck(cmap.data(), (DWORD)cmap.size(), &has4, &symbol), 0);
  EXPECT_TRUE(has4);
  EXPECT_TRUE(symbol);
  struct Case {
    std::u16string text;
    WCHAR first, last;
    std::vector<WORD> glyphs;
  };
  const Case cases[] = {
      // 0x41, 0x42 are the glyphs of 0xF041 and 0xF042.
      {u"AB", 0xF020, 0xF0FF, {7, 9}},
      {u"\xF041\x0051", 0xF020, 0xF0FF, {7, 21}},
      // Outside first..last: the default character's glyph.
      {u"AQ", 0xF020, 0xF045, {7, 3}},
      // No segment starts at or below it: the default glyph as well.
      {u"\x0030", 0xF020, 0xF0FF, {3}},
  };
  for (const Case& c : cases) {
    std::vector<WORD> out(c.text.size(), 0xEEEE);
    ASSERT_EQ(km_CmapSymbolGlyphs(cmap.data(), (DWORD)cmap.size(), c.first, c.last, 0xF020,
                                  (ULONG)c.text.size(), (const WCHAR*)c.text.data(), out.data()),
              0);
    EXPECT_EQ(out, c.glyphs);
  }
}

TEST(KmCmap, EncodingAndMissingSubtablesAreTold) {
  BOOL has4 = TRUE, symbol = TRUE;
  const Bytes unicode = symbolCmap(1);
  ASSERT_EQ(km_CmapCheck(unicode.data(), (DWORD)unicode.size(), &has4, &symbol), 0);
  EXPECT_TRUE(has4);
  EXPECT_FALSE(symbol);
  const Bytes mac = makeCmap(1, 0, {});
  ASSERT_EQ(km_CmapCheck(mac.data(), (DWORD)mac.size(), &has4, &symbol), 0);
  EXPECT_FALSE(has4);
  WORD g = 0;
  const WCHAR a = u'A';
  EXPECT_EQ(km_CmapSymbolGlyphs(mac.data(), (DWORD)mac.size(), 0xF020, 0xF0FF, 0xF020, 1, &a, &g), -1);
}

TEST(KmCmap, EveryCutOfTheTableIsReadWithinIt) {
  const Bytes whole = symbolCmap();
  const std::u16string text = u"ABQ";
  for (size_t n = 0; n < whole.size(); ++n) {
    // A copy of exactly n bytes: the sanitizers see any read beyond it.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + (ptrdiff_t)n);
    BOOL has4 = FALSE, symbol = FALSE;
    const int check = km_CmapCheck(cut.data(), (DWORD)n, &has4, &symbol);
    // The first platform-3 record's format is the last read of the check.
    EXPECT_EQ(check, n < 22 ? -1 : 0) << n;
    WORD out[3];
    EXPECT_EQ(
        km_CmapSymbolGlyphs(cut.data(), (DWORD)n, 0xF020, 0xF0FF, 0xF020, 3, (const WCHAR*)text.data(), out),
        -1)
        << n;
  }
  // A subtable length that claims more than the table has is cut to it; one
  // that claims less cuts the arrays.
  Bytes shortSub = whole;
  shortSub[20 + 2] = 0, shortSub[20 + 3] = 20;
  WORD out[3];
  EXPECT_EQ(km_CmapSymbolGlyphs(shortSub.data(), (DWORD)shortSub.size(), 0xF020, 0xF0FF, 0xF020, 3,
                                (const WCHAR*)text.data(), out),
            -1);
}

TEST(KmCharsets, TheFourteenRowsBothWays) {
  const std::pair<UINT, UINT> rows[] = {{0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},
                                        {136, 950},  {177, 1255}, {178, 1256}, {161, 1253}, {162, 1254},
                                        {186, 1257}, {238, 1250}, {204, 1251}, {222, 874}};
  for (auto [charset, cp] : rows) {
    KmCharsetInfo a{}, b{};
    ASSERT_EQ(MyTranslateCharsetInfo(charset, &a, KM_TCI_SRCCHARSET), 1) << charset;
    EXPECT_EQ(a.codePage, cp);
    ASSERT_EQ(MyTranslateCharsetInfo(cp, &b, KM_TCI_SRCCODEPAGE), 1) << cp;
    EXPECT_EQ(b.charset, charset);
  }
  KmCharsetInfo c{};
  EXPECT_EQ(MyTranslateCharsetInfo(2, &c, KM_TCI_SRCCHARSET), 0);
  EXPECT_EQ(MyTranslateCharsetInfo(0, &c, 3), 0);
  EXPECT_EQ(MyTranslateCharsetInfo(437, &c, KM_TCI_SRCCODEPAGE), 0);
}

Bytes listFile(const std::vector<std::u16string>& names) {
  Bytes list;
  for (const std::u16string& n : names) {
    for (char16_t c : n) list.push_back((uint8_t)c), list.push_back((uint8_t)(c >> 8));
    list.push_back(0), list.push_back(0);
  }
  list.push_back(0), list.push_back(0);
  Bytes out;
  const uint32_t n = (uint32_t)list.size();
  for (int i = 0; i < 4; ++i) out.push_back((uint8_t)(n >> (8 * i)));
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

TEST(KmTTList, OnlyAWholeClosedListIsTaken) {
  const Bytes good = listFile({u"Arial", u"Symbol"});
  ASSERT_EQ(good.size(), 4u + 28u);
  LPWSTR list = km_TTListFromBytes(good.data(), (ULONG)good.size());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string((const char16_t*)list), u"Arial");
  EXPECT_EQ(std::u16string((const char16_t*)list + 6), u"Symbol");
  GlobalFree((HGLOBAL)list);
  const Bytes empty = listFile({});
  list = km_TTListFromBytes(empty.data(), (ULONG)empty.size());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], 0);
  GlobalFree((HGLOBAL)list);

  Bytes longer = good;
  longer.push_back(0);  // size is not the count plus 4
  Bytes shorter(good.begin(), good.end() - 2);
  Bytes odd = good;  // an odd count
  odd[0] = 27;
  odd.pop_back();
  Bytes open = good;  // the last name not followed by an empty one
  open[0] = 26;
  open.resize(open.size() - 2);
  Bytes zero = {0, 0, 0, 0};
  for (const Bytes* b : {&longer, &shorter, &odd, &open, &zero})
    EXPECT_EQ(km_TTListFromBytes(b->data(), (ULONG)b->size()), nullptr);
  EXPECT_EQ(km_TTListFromBytes(good.data(), 3), nullptr);
}

// The list file's path: "system32" found backwards, case aside; none, no
// path.
TEST(KmTTList, ThePathEndsAtTheLastSystem32) {
  struct Case {
    std::u16string data, path;
  } cases[] = {
      {u"C:\\WINNT\\SYSTEM32\\spool\\DRIVERS\\W32X86\\2\\c35.ddd", u"C:\\WINNT\\SYSTEM32\\qmxttpcl.tmp"},
      {u"D:\\system32\\x\\System32\\y.ddd", u"D:\\system32\\x\\System32\\qmxttpcl.tmp"},
      {u"C:\\drivers\\c35.ddd", u""},
      {u"system3", u""},
  };
  for (const Case& c : cases) {
    LPWSTR p = km_TTListPath((LPCWSTR)c.data.c_str(), (LPCWSTR)KM_TTLIST_NAME);
    EXPECT_EQ(p ? std::u16string((const char16_t*)p) : u"", c.path);
    if (p) EngFreeMem(p);
  }
}

class KmText : public kmtest::KmDraw {
 protected:
  void TearDown() override {
    for (STROBJ* s : strings_) plat_EngDeleteString(s);
    for (FONTOBJ* f : fonts_) plat_EngDeleteFont(f);
    KmDraw::TearDown();
  }
  FONTOBJ* font(const char16_t* face, LONG weight = 400, LONG height = -50) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::u16string s(face);
    memcpy(lf.lfFaceName, s.data(), s.size() * sizeof(WCHAR));
    fonts_.push_back(plat_EngCreateFont(&lf, 600, 600));
    return fonts_.back();
  }
  BOOL text(FONTOBJ* f, const std::u16string& t, POINTL at = {300, 400}) {
    STROBJ* s = plat_EngCreateString(f, (const WCHAR*)t.data(), (ULONG)t.size(), at, nullptr);
    if (!s) return FALSE;
    strings_.push_back(s);
    BRUSHOBJ* fore = plat_EngCreateSolidBrush(0, 0);
    POINTL origin{0, 0};
    const BOOL ok = DDI_DrvTextOut(so_, s, f, nullptr, nullptr, nullptr, fore, nullptr, &origin, 0x0D0D);
    plat_EngDeleteBrush(fore);
    return ok;
  }
  std::vector<FONTOBJ*> fonts_;
  std::vector<STROBJ*> strings_;
};

size_t countNamed(const kmtest::Stream& s, const char* name) {
  size_t n = 0;
  for (const pxl::Operator& op : s.job().ops) n += op.name == name;
  return n;
}

TEST_F(KmText, TrueTypeAndVerticalFacesReachTheStream) {
  FONTOBJ* arial = font(u"Arial");
  ASSERT_NE(arial, nullptr);
  ASSERT_TRUE(text(arial, u"ABA"));
  kmtest::Stream s = stream();
  ASSERT_TRUE(s.xl.ok);
  EXPECT_EQ(countNamed(s, "BeginFontHeader"), 1u);
  EXPECT_EQ(countNamed(s, "ReadChar"), 2u);
  EXPECT_EQ(countNamed(s, "Text"), 1u);
  // A vertical face goes as bitmaps, never as outlines.
  FONTOBJ* vertical = font(u"@Arial");
  ASSERT_NE(vertical, nullptr);
  ASSERT_TRUE(text(vertical, u"AB"));
  kmtest::Stream v = stream();
  ASSERT_TRUE(v.xl.ok);
  bool bitmap = false;
  for (const pxl::Operator& op : v.job().ops)
    if (op.name == "BeginFontHeader") {
      const std::string n = op.attributes.empty() ? "" : op.attributes[0].value.text();
      bitmap = n.find(":BM") != std::string::npos;
      EXPECT_EQ(n.find(":OL"), std::string::npos) << n;
    }
  EXPECT_TRUE(bitmap);
}

// The font names of the downloads in a stream.
std::vector<std::string> headers(const kmtest::Stream& s) {
  std::vector<std::string> out;
  for (const pxl::Operator& op : s.job().ops)
    if (op.name == "BeginFontHeader")
      out.push_back(op.attributes.empty() ? "" : op.attributes[0].value.text());
  return out;
}

// A symbol font (charset 2) whose first Windows subtable is of format 4 goes
// as outlines while its characters stay below 256; one more character
// makes it a bitmap font.
TEST_F(KmText, ASymbolFontGoesAsBitmapsForACharacterAbove255) {
  FONTOBJ* symbol = font(u"Symbol");
  ASSERT_NE(symbol, nullptr);
  ASSERT_EQ(FONTOBJ_pifi(symbol)->jWinCharSet, SYMBOL_CHARSET);
  ASSERT_TRUE(text(symbol, u"AB"));
  std::vector<std::string> h = headers(stream());
  ASSERT_EQ(h.size(), 1u);
  EXPECT_NE(h[0].find(":OL"), std::string::npos) << h[0];
  ASSERT_TRUE(text(symbol, u"A\x2022"));
  h = headers(stream());
  ASSERT_EQ(h.size(), 1u);
  EXPECT_NE(h[0].find(":BM"), std::string::npos) << h[0];
}

// Simulated bold bitmaps at 600 dpi: no version test in this build, so a
// 12-point glyph (s = 1200) grows by 1 each way and a 6-point one does not.
TEST_F(KmText, SimulatedBoldGrowsTwelvePointCellsByOne) {
  ASSERT_EQ(DDMS_GetWord(pdev(), 20), 600);
  alignas(GLYPHBITS) BYTE bits[sizeof(GLYPHBITS) + 64] = {};
  auto* gb = (GLYPHBITS*)bits;
  gb->sizlBitmap = SIZEL{10, 12};
  struct Case {
    FLOAT size;
    LONG grow;
  } cases[] = {{100.0f, 1}, {50.0f, 0}};
  for (const Case& c : cases) {
    XlFontGS gs{};
    gs.charSize = c.size;
    SIZEL size{};
    LONG margins[4];
    BOOL changed = TRUE;
    ASSERT_EQ(xltext_CalcSimBoldBitmap(pdev(), gb, &gs, &size, margins, &changed), 0);
    EXPECT_EQ(size.cx, 10 + c.grow) << c.size;
    EXPECT_EQ(size.cy, 12 + c.grow) << c.size;
    EXPECT_EQ(changed != 0, c.grow != 0);
  }
}

TEST_F(KmText, AnOpenImageLinkIsClosedAndSuppressedDrawingSucceeds) {
  FONTOBJ* arial = font(u"Arial");
  ASSERT_NE(arial, nullptr);
  pdev()->dwStateFlags |= PDEVF_NODRAW;
  ASSERT_TRUE(text(arial, u"AB"));
  EXPECT_TRUE(take().empty());
  pdev()->dwStateFlags &= ~PDEVF_NODRAW;
  failOutput();
  EXPECT_FALSE(text(arial, u"AB"));
}

// The list file beside the "system32" of the printer's data-file path.
TEST_F(KmText, TheFamilyListComesFromTheSystemDirectory) {
  ASSERT_TRUE(plat_EngSetDevicePrinter(hdev_, printer_));
  const WCHAR* data = EngGetPrinterDataFileName(hdev_);
  ASSERT_NE(data, nullptr);
  LPWSTR name = GetSysTTFListFileName(hdev_, (LPCWSTR)KM_TTLIST_NAME);
  ASSERT_NE(name, nullptr) << "no system32 in the data-file path";
  const std::u16string path((const char16_t*)name);
  EngFreeMem(name);
  EXPECT_EQ(path.substr(path.size() - 21), u"system32\\qmxttpcl.tmp");
  EXPECT_EQ(GetSystemTrueTypeFontFamilyList(hdev_), nullptr);  // no file yet
  const Bytes file = listFile({u"Arial", u"Symbol"});
  HANDLE h = CreateFileW((LPCWSTR)path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, file.data(), (DWORD)file.size(), &written, nullptr));
  CloseHandle(h);
  LPWSTR list = GetSystemTrueTypeFontFamilyList(hdev_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string((const char16_t*)list + 6), u"Symbol");
  GlobalFree((HGLOBAL)list);
  // A name that would reach 260 characters is refused.
  std::u16string longName = u"\\" + std::u16string(300, u'x');
  EXPECT_EQ(GetSysTTFListFileName(hdev_, (LPCWSTR)longName.c_str()), nullptr);
}

}  // namespace
