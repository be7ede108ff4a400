// Text through the driver host: a page of the colour model with three lines
// in one of its device fonts and three in DejaVu Sans (downloaded), one
// bold, one underlined and one turned by 90 degrees, printed as the engine
// prints it and read back from the spooler job by the strict PCL XL reader;
// and the parts of a text call: the opaque rectangle of a string without
// glyphs, glyphs enumerated in batches, the underline and strike-out
// rectangles, the two passes of a transparent stamp and refused calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ddi/tests/host_fixture.h"
#include "plat/control.h"
#include "plat/engine_build.h"
#include "plat/engine_text_build.h"
#include "pxl_decoder.h"

namespace {

const pxl::Attribute* attr(const pxl::Operator& op, const std::string& name) {
  for (const auto& a : op.attributes)
    if (a.name == name) return &a;
  return nullptr;
}
std::vector<double> values(const pxl::Operator& op, const std::string& name) {
  const pxl::Attribute* a = attr(op, name);
  return a ? a->value.v : std::vector<double>{};
}

// One Text operator with the font state in force when it was written.
struct Shown {
  std::string font;
  double size = 0, angle = 0, bold = 0;
  std::vector<double> cursor, codes, xs, ys;
  size_t op = 0;
};

std::vector<Shown> shown(const pxl::Job& j) {
  std::vector<Shown> out;
  Shown state;
  for (size_t i = 0; i < j.ops.size(); ++i) {
    const pxl::Operator& op = j.ops[i];
    if (op.name == "SetFont") {
      state.font = attr(op, "FontName")->value.text();
      state.size = values(op, "CharSize")[0];
    } else if (op.name == "SetCursor") {
      state.cursor = values(op, "Point");
    } else if (op.name == "SetCharAngle") {
      state.angle = values(op, "CharAngle")[0];
    } else if (op.name == "SetCharBoldValue") {
      state.bold = values(op, "CharBoldValue")[0];
    } else if (op.name == "Text") {
      Shown s = state;
      s.codes = values(op, "TextData");
      s.xs = values(op, "XSpacingData");
      s.ys = values(op, "YSpacingData");
      s.op = i;
      out.push_back(s);
    }
  }
  return out;
}

class TextHostTest : public dditest::DocHostTest {
 protected:
  void TearDown() override {
    for (STROBJ* s : strings_) plat_EngDeleteString(s);
    for (FONTOBJ* f : fonts_) plat_EngDeleteFont(f);
    if (brush_) plat_EngDeleteBrush(brush_);
    if (clip_) plat_EngDeleteClip(clip_);
    DocHostTest::TearDown();
  }
  FONTOBJ* font(DrvHostDevice* dev, const char16_t* face, LONG weight = 400, LONG escapement = 0) {
    LOGFONTW lf{};
    lf.lfHeight = -50;
    lf.lfWeight = weight;
    lf.lfEscapement = escapement;
    std::u16string s(face);
    memcpy(lf.lfFaceName, s.data(), s.size() * sizeof(WCHAR));
    FONTOBJ* f = plat_EngCreateDeviceFont(dev->hdev, &lf, 600, 600);
    fonts_.push_back(f);
    return f;
  }
  // DrvTextOut of one line at `at` with the rectangles given.
  BOOL line(DrvHostDevice* dev, FONTOBJ* f, const std::u16string& text, POINTL at, RECTL* extra = nullptr,
            RECTL* opaque = nullptr, const PlatStringOptions* options = nullptr) {
    STROBJ* s = plat_EngCreateString(f, text.data(), (ULONG)text.size(), at, options);
    if (!s) return FALSE;
    strings_.push_back(s);
    return textOut(dev, s, f, extra, opaque, brush_);
  }
  BOOL textOut(DrvHostDevice* dev, STROBJ* s, FONTOBJ* f, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore) {
    auto call = drvhost_Get<PFN_DrvTextOut>(host_, INDEX_DrvTextOut);
    if (!call) return FALSE;
    SURFOBJ* so = EngLockSurface(dev->hsurf);
    POINTL origin{0, 0};
    const BOOL ok = call(so, s, f, clip_, extra, opaque, fore, opaque ? brush_ : nullptr, &origin, 0x0D0D);
    EngUnlockSurface(so);
    return ok;
  }
  // The job of the one document printed, decoded.
  pxl::Job printed() {
    auto jobs = plat_GetJobs("C35");
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.empty()) return {};
    pxl::Result r = pxl::decode(jobs[0].data);
    EXPECT_TRUE(r.ok) << r.describe() << "\n" << pxl::listing(r.job);
    return r.job;
  }
  std::vector<FONTOBJ*> fonts_;
  std::vector<STROBJ*> strings_;
  BRUSHOBJ* brush_ = nullptr;
  CLIPOBJ* clip_ = nullptr;
};

TEST_F(TextHostTest, SixLinesInADeviceFontAndInDownloadedDejaVuSans) {
  load("c35");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.c_str());
  ASSERT_NE(dev, nullptr);
  brush_ = plat_EngCreateSolidBrush(0, 0);
  clip_ = plat_EngCreateClipTrivial();
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Text"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev));
  FONTOBJ* helvetica = font(dev, u"Helvetica");
  ASSERT_EQ(helvetica->flFontType & DEVICE_FONTTYPE, (FLONG)DEVICE_FONTTYPE);
  FONTOBJ* bold = font(dev, u"Helvetica", 700);
  FONTOBJ* turned = font(dev, u"Helvetica", 400, 900);
  FONTOBJ* dejavu = font(dev, u"DejaVu Sans");
  FONTOBJ* dejavuBold = font(dev, u"DejaVu Sans", 700);
  ASSERT_EQ(dejavu->flFontType & TRUETYPE_FONTTYPE, (FLONG)TRUETYPE_FONTTYPE);
  ASSERT_TRUE(line(dev, helvetica, u"Device one", {300, 400}));
  ASSERT_TRUE(line(dev, bold, u"Device two", {300, 500}));
  ASSERT_TRUE(line(dev, turned, u"Device three", {200, 2000}));
  ASSERT_TRUE(line(dev, dejavu, u"Download one", {300, 700}));
  RECTL underline[2] = {{300, 806, 620, 810}, {0, 0, 0, 0}};
  ASSERT_TRUE(line(dev, dejavu, u"Download two", {300, 800}, underline));
  ASSERT_TRUE(line(dev, dejavuBold, u"Download three", {300, 900}));
  ASSERT_TRUE(drvhost_SendPage(host_, dev));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev, 0));
  drvhost_DisableDevice(host_, dev);

  pxl::Result r;
  r.job = printed();
  const std::vector<Shown> t = shown(r.job);
  ASSERT_EQ(t.size(), 6u) << pxl::listing(r.job);
  auto unicode = [](const std::u16string& s) { return std::vector<double>(s.begin(), s.end()); };
  // The device font by its PCL XL name, the text in Unicode at its origin.
  const std::u16string device[3] = {u"Device one", u"Device two", u"Device three"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].font, "Helvetica       ") << i;
    EXPECT_EQ(t[i].size, 50) << i;
    EXPECT_EQ(t[i].codes, unicode(device[i])) << i;
  }
  EXPECT_EQ(t[0].cursor, (std::vector<double>{300, 400}));
  EXPECT_EQ(t[0].angle, 0);
  EXPECT_EQ(t[0].bold, 0);
  EXPECT_FLOAT_EQ((float)t[1].bold, 0.015f);
  EXPECT_EQ(t[1].cursor, (std::vector<double>{300, 500}));
  EXPECT_EQ(t[2].angle, 90);
  EXPECT_EQ(t[2].cursor, (std::vector<double>{200, 2000}));
  EXPECT_TRUE(t[2].xs.empty());
  ASSERT_EQ(t[2].ys.size(), 12u);
  EXPECT_LT(t[2].ys[0], 0);  // running up the page
  // "D" of Helvetica is 722/1000 em: 36 pixels to the "e".
  EXPECT_EQ(t[0].xs[0], 36);
  // DejaVu Sans downloaded as TrueType outlines, regular and bold.
  std::vector<std::string> names;
  for (const auto& f : r.job.fonts) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DejaVu Sans:OL", "DejaVu Sans:OL:B"}));
  EXPECT_EQ(t[3].font, "DejaVu Sans:OL");
  EXPECT_EQ(t[4].font, "DejaVu Sans:OL");
  EXPECT_EQ(t[5].font, "DejaVu Sans:OL:B");
  EXPECT_EQ(t[3].cursor, (std::vector<double>{300, 700}));
  EXPECT_EQ(t[5].cursor, (std::vector<double>{300, 900}));
  // The codes of the downloaded font: one per distinct glyph, the same
  // glyph the same code across strings of the font.
  std::map<char16_t, double> code;
  const std::u16string dl[2] = {u"Download one", u"Download two"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(t[3 + i].codes.size(), dl[i].size());
    for (size_t k = 0; k < dl[i].size(); ++k) {
      auto it = code.emplace(dl[i][k], t[3 + i].codes[k]).first;
      EXPECT_EQ(it->second, t[3 + i].codes[k]) << (char)dl[i][k];
    }
  }
  std::map<double, char16_t> back;
  for (const auto& [c, v] : code) EXPECT_TRUE(back.emplace(v, c).second) << "code " << v << " twice";
  // The underline after its line, as a rectangle.
  bool underlined = false;
  for (size_t i = t[4].op; i < t[5].op; ++i) {
    const pxl::Operator& op = r.job.ops[i];
    if (op.name == "Rectangle")
      underlined = values(op, "BoundingBox") == std::vector<double>{300, 806, 620, 810};
  }
  EXPECT_TRUE(underlined) << pxl::listing(r.job);
}

TEST_F(TextHostTest, RectanglesBatchesStampPassesAndRefusedCalls) {
  load("c35");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.c_str());
  ASSERT_NE(dev, nullptr);
  brush_ = plat_EngCreateSolidBrush(0, 0);
  clip_ = plat_EngCreateClipTrivial();
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Text"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev));
  FONTOBJ* f = font(dev, u"Helvetica");
  // No glyphs: only the opaque rectangle, given right to left and bottom up.
  RECTL opaque{300, 250, 100, 190};
  ASSERT_TRUE(line(dev, f, u"", {100, 200}, nullptr, &opaque));
  // Batches of two glyphs, then the underline and strike-out rectangles up
  // to the empty one.
  PlatStringOptions batches;
  batches.enumerate = true;
  batches.batch = 2;
  RECTL extra[4] = {{100, 405, 166, 408}, {100, 390, 166, 392}, {0, 0, 0, 0}, {1, 1, 1, 1}};
  ASSERT_TRUE(line(dev, f, u"AVA", {100, 400}, extra, nullptr, &batches));
  // A transparent stamp: the string twice.
  PDEV* pdev = (PDEV*)dev->dhpdev;
  pdev->job.pageCtrl.stampDrawMode = 1;
  pdev->job.jobInfo.pageStamp = 1;
  pdev->job.jobInfo.stampTransparency = 1;
  ASSERT_TRUE(line(dev, f, u"AB", {100, 600}));
  pdev->job.pageCtrl.stampDrawMode = 0;
  pdev->job.jobInfo.pageStamp = 0;
  pdev->job.jobInfo.stampTransparency = 0;
  // Refused calls: no string, no foreground brush.
  STROBJ* s = strings_.back();
  SetLastError(0);
  EXPECT_FALSE(textOut(dev, nullptr, f, nullptr, nullptr, brush_));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(textOut(dev, s, f, nullptr, nullptr, nullptr));
  ASSERT_TRUE(drvhost_SendPage(host_, dev));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev, 0));
  drvhost_DisableDevice(host_, dev);

  const pxl::Job j = printed();
  std::vector<const pxl::Operator*> texts, rects;
  for (const auto& op : j.ops) {
    if (op.name == "Text") texts.push_back(&op);
    if (op.name == "Rectangle") rects.push_back(&op);
  }
  ASSERT_EQ(texts.size(), 4u) << pxl::listing(j);
  ASSERT_EQ(rects.size(), 3u) << pxl::listing(j);
  EXPECT_EQ(values(*rects[0], "BoundingBox"), (std::vector<double>{100, 190, 300, 250}));
  EXPECT_LT(rects[0]->offset, texts[0]->offset);
  EXPECT_EQ(values(*texts[0], "TextData"), (std::vector<double>{'A', 'V'}));
  EXPECT_EQ(values(*texts[1], "TextData"), std::vector<double>{'A'});
  EXPECT_GT(rects[1]->offset, texts[1]->offset);
  EXPECT_EQ(values(*rects[2], "BoundingBox"), (std::vector<double>{100, 390, 166, 392}));
  EXPECT_EQ(values(*texts[2], "TextData"), (std::vector<double>{'A', 'B'}));
  EXPECT_EQ(values(*texts[3], "TextData"), (std::vector<double>{'A', 'B'}));
}

}  // namespace
