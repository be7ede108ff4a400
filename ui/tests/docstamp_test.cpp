// Stamps and header/footer texts drawn on the application's device context of
// a printer, through the graphics DLL into the spooled job: the escapes that
// frame the drawing, where the texts and bitmaps land, and the extra page at
// the document end.
#include "docstamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appdc_fixture.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"

namespace {

// PCL XL tags the checks read.
constexpr uint8_t kText = 0xA8, kBeginImage = 0xB0, kBeginPage = 0x43, kSetPageOrigin = 0x75;
constexpr uint16_t aTextData = 0xAB, aDestinationSize = 0x67, aPageOrigin = 0x2A;

// One private escape the drawing sent, with its input.
struct Sent {
  int number;
  std::vector<BYTE> in;
  LONG x() const { return in.size() >= 8 ? *(const LONG*)in.data() : 0; }
  LONG y() const { return in.size() >= 8 ? *(const LONG*)(in.data() + 4) : 0; }
};

// What the stand-in printer-interface DLL hands over and records.
struct Events {
  std::vector<BYTE> devmode;  // sent whole at STARTDOC (escape 0x5005)
  HeaderFooterInfo header{};  // sent at STARTDOC (escape 0x5007) when `header.on`
  std::vector<int> events;
  std::vector<Sent> escapes;
  std::vector<int> results;  // of stampCheckAndCall
};
Events* g_ev = nullptr;

// The printer-interface DLL's document events, reduced to what the stamp
// drawing needs: the job's DEVMODE and header texts at STARTDOC, the drawing
// at ENDPAGE and ENDDOC.
int documentEvent(HANDLE, HDC hdc, int iEsc, ULONG, PVOID pvIn, ULONG, PVOID) {
  Events& e = *g_ev;
  e.events.push_back(iEsc);
  switch (iEsc) {
    case DOCUMENTEVENT_STARTDOC:
      if (ExtEscape(hdc, ESC_SETDEVMODE, (int)e.devmode.size(), (LPCSTR)e.devmode.data(), 0, nullptr) <= 0)
        return -1;
      if (e.header.on &&
          ExtEscape(hdc, ESC_SETHEADERFOOTER, sizeof e.header, (LPCSTR)&e.header, 0, nullptr) <= 0)
        return -1;
      break;
    case DOCUMENTEVENT_ESCAPE: {
      const auto* in = (const DOCEVENT_ESCAPE*)pvIn;
      const BYTE* p = (const BYTE*)in->pvInData;
      e.escapes.push_back({in->iEscape, std::vector<BYTE>(p, p + in->cjInput)});
      break;
    }
    case DOCUMENTEVENT_ENDPAGE:
      e.results.push_back(stampCheckAndCall(hdc, 0));
      return e.results.back();
    case DOCUMENTEVENT_ENDDOC:
      e.results.push_back(stampCheckAndCall(hdc, 1));
      return e.results.back();
    default:
      break;
  }
  return 1;
}

class DocStamp : public uitest::AppDcTest {
 protected:
  void SetUp() override {
    AppDcTest::SetUp();
    static const PlatFakeExport ui[] = {{"DrvDocumentEvent", (void*)&documentEvent}};
    plat_RegisterFakeModule("stampui.dll", ui, 1);
    g_ev = &ev_;
    installPrinter("Stamps", "stampui.dll");

    // A stamp needs a name.
    setText(297, u"Test");
  }
  void TearDown() override {
    g_ev = nullptr;
    AppDcTest::TearDown();
  }
  void setFont(WORD id, LONG points, LONG escapement = 0, LONG weight = FW_NORMAL) {
    LOGFONTW lf{};
    lf.lfHeight = points;
    lf.lfEscapement = lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    std::memcpy(lf.lfFaceName, u"Courier", 16);
    const LOGFONTW* p = &lf;
    ASSERT_EQ(ddm_SetValue(id, devmode_.data(), pd_.data(), DDMT_LOGFONT, sizeof lf, &p), DDM_OK) << id;
  }

  // Prints `pages` pages of one small rectangle; the job's decoded operators.
  pxl::Job print(int pages) {
    ev_.devmode = devmode_;
    std::vector<BYTE> app = appDevmode();
    HDC dc = CreateDCW(nullptr, u"Stamps", nullptr, app.data());
    EXPECT_NE(dc, nullptr) << GetLastError();
    if (!dc) return {};
    DOCINFOW info{sizeof(DOCINFOW), u"Stamped", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    for (int i = 0; i < pages; ++i) {
      EXPECT_GT(StartPage(dc), 0);
      EXPECT_TRUE(Rectangle(dc, 10, 10, 20, 20));
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    auto jobs = plat_GetJobs("Stamps");
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.empty()) return {};
    pxl::Result r = pxl::decode(jobs.back().data);
    EXPECT_TRUE(r.ok) << r.describe();
    return r.job;
  }

  std::vector<std::string> texts(const pxl::Job& job) {
    std::vector<std::string> out;
    for (const pxl::Operator* op : job.all(kText)) out.push_back(op->find(aTextData)->value.text());
    return out;
  }
  // A 24-bit bitmap file of w x h pixels; its path.
  std::u16string bmp(LONG w, LONG h, LONG pelsPerMeter) {
    const DWORD row = ((DWORD)w * 24 + 31) / 32 * 4, bits = row * (DWORD)h;
    std::vector<BYTE> b(54 + bits, 0x80);
    auto put = [&](size_t at, DWORD v, int n) { std::memcpy(&b[at], &v, (size_t)n); };
    b[0] = 'B';
    b[1] = 'M';
    put(2, (DWORD)b.size(), 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, (DWORD)w, 4);
    put(22, (DWORD)h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(30, 0, 4);
    put(34, bits, 4);
    put(38, (DWORD)pelsPerMeter, 4);
    put(42, (DWORD)pelsPerMeter, 4);
    put(46, 0, 4);
    put(50, 0, 4);
    const std::string host = plat_HostPath("C:\\stamp\\mark.bmp");
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    return u"C:\\stamp\\mark.bmp";
  }
  std::vector<Sent> sent(int number) {
    std::vector<Sent> out;
    for (const Sent& s : ev_.escapes)
      if (s.number == number) out.push_back(s);
    return out;
  }

  Events ev_;
};

TEST_F(DocStamp, PartsSharingAPositionAreDrawnAsOneTextInHeaderMode) {
  // User name and date top left, the document name bottom right.
  for (WORD i = 0; i < 6; ++i) set((WORD)(1296 + i), i == 0 || i == 2 || i == 4);
  set(351, 0x101);
  set(353, 0x303);
  set(355, 0x101);
  setFont(357, 10);
  ev_.header.on = 1;
  std::memcpy(ev_.header.userName, u"alice", 12);
  std::memcpy(ev_.header.date, u"2026/12/18", 22);
  std::memcpy(ev_.header.documentName, u"Stamped", 16);
  pxl::Job job = print(1);
  EXPECT_EQ(texts(job), (std::vector<std::string>{"alice : 2026/12/18", "Stamped"}));
  // Header mode frames the texts; each aligned text has its page offset.
  std::vector<int> order;
  for (const Sent& s : ev_.escapes)
    if (s.number == ESC_GETSETHEADERMODE || s.number == ESC_SETPAPEROFFSET) order.push_back(s.number);
  EXPECT_EQ(order, (std::vector<int>{ESC_GETSETHEADERMODE, ESC_SETPAPEROFFSET, ESC_SETPAPEROFFSET,
                                     ESC_GETSETHEADERMODE}));
  EXPECT_EQ(ev_.results, (std::vector<int>{1, 1}));
}

TEST_F(DocStamp, ABitmapIsDrawnAtItsNaturalSizeTimesTheScaleAtTheJobsResolution) {
  setText(1857, bmp(100, 50, 3780).c_str());
  set(1856, 1000);
  set(303, 0x202);  // centred
  ASSERT_EQ(settingstest::value(20, devmode_.data(), pd_.data()), 600u);
  pxl::Job job = print(1);
  auto images = job.all(kBeginImage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->find(aDestinationSize)->value.v, (std::vector<double>{624, 312}));
  // Stamp mode frames the drawing; an aligned stamp on the document's area
  // needs no page offset.
  std::vector<int> modes;
  for (const Sent& s : sent(ESC_GETSETSTAMPMODE)) modes.push_back(s.in[0]);
  EXPECT_EQ(modes, (std::vector<int>{1, 0}));
  EXPECT_TRUE(sent(ESC_SETPAPEROFFSET).empty());
}

TEST_F(DocStamp, ATiledBitmapSendsEachTilesPageOffsetBeforeIt) {
  // 0 pixels per metre count as 3780: 624 x 312 at 600 dpi.
  setText(1857, bmp(100, 50, 0).c_str());
  set(1856, 1000);
  set(1288, 1);
  pxl::Job job = print(1);
  auto offsets = sent(ESC_SETPAPEROFFSET);
  ASSERT_FALSE(offsets.empty());
  EXPECT_EQ(job.all(kBeginImage).size(), offsets.size());
  LONG columns = 0;
  while (columns < (LONG)offsets.size() && offsets[columns].y() == 0) ++columns;
  ASSERT_GT(columns, 1);
  EXPECT_EQ(offsets.size() % columns, 0u);
  for (size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(offsets[i].x(), 624 * (LONG)(i % columns)) << i;
    EXPECT_EQ(offsets[i].y(), 312 * (LONG)(i / columns)) << i;
  }
}

TEST_F(DocStamp, ARepeatedTextSendsOnePageOffsetBeforeEachPlacement) {
  // "STAMP" in 84-point Courier: 5 x 0.6 x 700 = 2100 pixels, three across
  // an A4 sheet of 4961.
  setText(299, u"STAMP");
  setFont(304, 84);
  set(1288, 1);
  set(301, 0x0000FF);
  pxl::Job job = print(1);
  auto offsets = sent(ESC_SETPAPEROFFSET);
  ASSERT_GE(offsets.size(), 3u);
  EXPECT_EQ(offsets[0].x(), 0);
  EXPECT_EQ(offsets[1].x(), 2100);
  EXPECT_EQ(offsets[2].x(), 4200);
  EXPECT_EQ(offsets[3].x(), 0);
  EXPECT_GT(offsets[3].y(), 0);
  EXPECT_EQ(offsets.size() % 3, 0u);
  // Each copy is the same text at the same place on a page moved to its
  // tile: the page origin before each Text is the first one plus its offset
  // (within the graphics DLL's rounding of the page scale).
  std::vector<std::vector<double>> origins;
  const pxl::Operator* origin = nullptr;
  for (const pxl::Operator& op : job.ops) {
    if (op.tag == kSetPageOrigin) origin = &op;
    if (op.tag == kText && origin) origins.push_back(origin->find(aPageOrigin)->value.v);
  }
  ASSERT_EQ(origins.size(), offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_NEAR(origins[i][0], origins[0][0] + offsets[i].x(), 2) << i;
    EXPECT_NEAR(origins[i][1], origins[0][1] + offsets[i].y(), 2) << i;
  }
  EXPECT_EQ(texts(job), std::vector<std::string>(offsets.size(), "STAMP"));
}

TEST_F(DocStamp, FramesAreDrawnInTheTextColourAroundTheCentredText) {
  // "MARK" in bold 60-point Courier is 4 x 300 pixels wide: the rectangle
  // frame is 1.2 times the text (with a pen of 500 x 0.07 = 35 pixels, half
  // of it inside); the circle is drawn as curves.
  setText(299, u"MARK");
  setFont(304, 60, 0, FW_BOLD);
  set(301, 0x0000FF);  // red
  set(303, 0x202);
  for (DWORD kind : {1u, 2u}) {
    SCOPED_TRACE(kind);
    set(302, kind);
    ev_.escapes.clear();
    plat_ClearJobs();
    pxl::Job job = print(1);
    EXPECT_EQ(texts(job), (std::vector<std::string>{"MARK"}));
    bool pen = false, red = false, curves = false;
    std::vector<std::vector<double>> frames;
    for (const pxl::Operator& op : job.ops) {
      if (op.name == "SetPenWidth") pen = op.attributes[0].value.at(0) == 35;
      if (op.name == "SetPenSource") red = op.attributes[0].value.v == std::vector<double>{255, 0, 0};
      if (pen && red && op.name == "Rectangle") frames.push_back(op.attributes[0].value.v);
      if (pen && red && (op.name == "BezierPath" || op.name == "BezierRelPath")) curves = true;
    }
    if (kind == 1) {
      ASSERT_EQ(frames.size(), 1u) << pxl::listing(job);
      EXPECT_EQ(frames[0][2] - frames[0][0], 1440);
      EXPECT_NEAR(frames[0][3] - frames[0][1], 600, 5);
    } else {
      EXPECT_TRUE(curves) << pxl::listing(job);
    }
    EXPECT_TRUE(sent(ESC_SETPAPEROFFSET).empty());  // aligned on the document's area
  }
}

TEST_F(DocStamp, AHeaderAloneAtTheDocumentEndGetsOneExtraPage) {
  set(295, 2);  // two pages on a sheet
  set(1296, 1);
  set(351, 0x303);
  setFont(357, 10);
  ev_.header.on = 1;
  std::memcpy(ev_.header.userName, u"bob", 8);
  pxl::Job job = print(1);
  EXPECT_EQ(texts(job), (std::vector<std::string>{"bob"}));
  EXPECT_EQ(std::count(ev_.events.begin(), ev_.events.end(), DOCUMENTEVENT_STARTPAGE), 2);
  EXPECT_EQ(std::count(ev_.events.begin(), ev_.events.end(), DOCUMENTEVENT_ENDPAGE), 2);
  EXPECT_EQ(job.all(kBeginPage).size(), 1u);
  // The application's page, the extra page (drawing nothing itself), the
  // document end.
  EXPECT_EQ(ev_.results, (std::vector<int>{1, 1, 1}));
}

}  // namespace

namespace {

TEST(DocStampGeometry, FontsFramesAndAreas) {
  LOGFONTW points{};
  points.lfHeight = 10;
  points.lfWidth = -5;
  LOGFONTW px;
  stpMakeLOGFONT(&points, 600, &px);
  EXPECT_EQ(px.lfHeight, -83);
  EXPECT_EQ(px.lfWidth, 42);

  INT pen = 0;
  HPEN p = MakeFramePen(0xFF, -100, FW_BOLD, &pen);
  EXPECT_EQ(pen, 7);
  DeleteObject(p);
  p = MakeFramePen(0xFF, -100, FW_NORMAL, &pen);
  EXPECT_EQ(pen, 6);
  DeleteObject(p);

  WmlSize frame{};
  ASSERT_TRUE(GetFrameBBoxSize(1, 100, 50, 6, &frame));
  EXPECT_FLOAT_EQ(frame.cx, 126);
  EXPECT_FLOAT_EQ(frame.cy, 66);
  ASSERT_TRUE(GetFrameBBoxSize(2, 30, 40, 5, &frame));
  EXPECT_FLOAT_EQ(frame.cx, 60);
  EXPECT_FLOAT_EQ(frame.cy, 60);
  EXPECT_FALSE(GetFrameBBoxSize(3, 30, 40, 5, &frame));

  // A rectangle's corners are inset by half the pen and moved by -offset; a
  // circle's box is centred on the square's centre.
  WmlSize page{1000, 1000}, box{126, 66};
  WmlContext c;
  ASSERT_EQ(wml_create_wmc(&page, &box, 0, 1, 0x101, &c), 1);
  POINT pts[4];
  ASSERT_TRUE(GetFramePoint(1, &box, 6, &c, 0, POINT{10, 20}, pts));
  EXPECT_EQ(pts[0].x, -7);
  EXPECT_EQ(pts[0].y, -17);
  EXPECT_EQ(pts[2].x, 113);
  EXPECT_EQ(pts[2].y, 43);
  EXPECT_FALSE(GetFramePoint(1, &box, 6, &c, 1, POINT{0, 0}, pts));  // no second copy
  WmlSize square{60, 60};
  ASSERT_EQ(wml_create_wmc(&page, &square, 45, 2, 0x202, &c), 1);
  ASSERT_TRUE(GetFramePoint(2, &square, 4, &c, 0, POINT{0, 0}, pts));
  EXPECT_EQ(pts[0].x, 472);
  EXPECT_EQ(pts[1].x, 528);

  StampPageInfo info{};
  const FLOAT doc[4] = {100, 200, 50, 900}, out[4] = {0, 0, 4961, 7016};
  std::memcpy(info.documentArea, doc, sizeof doc);
  std::memcpy(info.outputArea, out, sizeof out);
  FLOAT w, h;
  ASSERT_TRUE(GetImageableSize(&info, 1, &w, &h));
  EXPECT_FLOAT_EQ(w, 50);
  EXPECT_FLOAT_EQ(h, 700);
  ASSERT_TRUE(GetImageableSize(&info, 0, &w, &h));
  EXPECT_FLOAT_EQ(w, 4961);
}

}  // namespace
