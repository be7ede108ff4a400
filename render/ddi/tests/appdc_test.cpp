// The application device context of a printer over the graphics DLL: the
// print subsystem's order of document events and DDI calls, what an event's
// failure undoes, the DEVMODE an event hands back, a reset between pages,
// what is refused, and the capabilities and text measures the context gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "doc_library_fake.h"
#include "host_fixture.h"
#include "plat/engine_build.h"
#include "pxl_decoder.h"

namespace {

// A printer-interface DLL that records its document events.
struct EventLog {
  std::vector<int> events;
  std::vector<bool> withDc;
  int failAt = 0;                  // an event answered -1
  const void* handBack = nullptr;  // the DEVMODE CREATEDCPRE hands back
  const void* seenDevmode = nullptr;
  std::u16string docName;
  LONG jobId = 0;
  int escapeAnswer = -99;
  bool drawAtEndPage = false;
  BOOL drewAtEndPage = FALSE;
};
EventLog* g_log = nullptr;

int documentEvent(HANDLE printer, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG, PVOID pvOut) {
  EventLog& l = *g_log;
  if (!printer) return -1;
  l.events.push_back(iEsc);
  l.withDc.push_back(hdc != nullptr);
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE:
      if (cbIn == sizeof(DOCEVENT_CREATEDCPRE)) l.seenDevmode = ((DOCEVENT_CREATEDCPRE*)pvIn)->pdm;
      if (l.handBack) *(const void**)pvOut = l.handBack;
      break;
    case DOCUMENTEVENT_STARTDOC: {
      const DOCINFOW* info = *(const DOCINFOW**)pvIn;
      l.docName = info->lpszDocName;
      // The escape batch of a printer-interface DLL starts here.
      DWORD query = 0x5002;
      l.escapeAnswer = ExtEscape(hdc, QUERYESCSUPPORT, sizeof query, (LPCSTR)&query, 0, nullptr);
      break;
    }
    case DOCUMENTEVENT_STARTDOCPOST:
      l.jobId = *(LONG*)pvIn;
      break;
    case DOCUMENTEVENT_ENDPAGE:
      if (l.drawAtEndPage) l.drewAtEndPage = Rectangle(hdc, 100, 100, 201, 151);
      break;
    default:
      break;
  }
  return iEsc == l.failAt ? -1 : 1;
}

class AppDc : public dditest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ombrtest::registerDocumentLibraryFake();
    static const PlatFakeExport ui[] = {{"DrvDocumentEvent", (void*)&documentEvent}};
    plat_RegisterFakeModule("evtui.dll", ui, 1);
    g_log = &log_;
  }
  void TearDown() override {
    g_log = nullptr;
    HostTest::TearDown();
  }
  // The colour model installed again as "Events", its printer-interface DLL
  // the recording one; the application's DEVMODE at 100 % scale.
  void prepare() {
    load("c35");
    const std::string data = ombrtest::buildDir() + "/share/ombrc35.ddd";
    const char* copies[] = {data.c_str(), nullptr};
    PlatPrinterSetup s{};
    s.name = "Events";
    s.dataFile = "ombrc35.ddd";
    s.configFile = "evtui.dll";
    s.copyFiles = copies;
    ASSERT_TRUE(plat_InstallPrinter(&s));
    set(dm_, 11, 100);
  }
  std::vector<PlatJob> jobs() { return plat_GetJobs("Events"); }
  EventLog log_;
};

TEST_F(AppDc, EventsAndDdiCallsComeInThePrintSubsystemsOrder) {
  prepare();
  const size_t engine = plat_EngLiveObjects(), gdi = plat_OpenGdiObjects();
  log_.drawAtEndPage = true;
  HDC dc = CreateDCW(nullptr, u"Events", nullptr, dm_.data());
  ASSERT_NE(dc, nullptr) << GetLastError();
  EXPECT_EQ(log_.seenDevmode, dm_.data());
  DOCINFOW info{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  EXPECT_EQ(log_.jobId, job);
  EXPECT_EQ(log_.docName, u"Report");
  // The escape reached the graphics DLL from inside the event (0 would be
  // its answer without a DrvEscape).
  EXPECT_GE(log_.escapeAnswer, 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_TRUE(Rectangle(dc, 600, 600, 1201, 901));
    ASSERT_GT(EndPage(dc), 0);
  }
  EXPECT_TRUE(log_.drewAtEndPage);
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_EQ(plat_EngLiveObjects(), engine);
  EXPECT_EQ(plat_OpenGdiObjects(), gdi);

  using E = std::vector<int>;
  EXPECT_EQ(log_.events, (E{DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_STARTDOC,
                            DOCUMENTEVENT_ESCAPE, DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_STARTPAGE,
                            DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDPAGE,
                            DOCUMENTEVENT_ENDDOC, DOCUMENTEVENT_ENDDOCPOST, DOCUMENTEVENT_DELETEDC}));
  EXPECT_FALSE(log_.withDc[0]);  // the context is made after CREATEDCPRE
  for (size_t i = 1; i < log_.withDc.size(); ++i) EXPECT_TRUE(log_.withDc[i]) << i;

  auto all = jobs();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, (DWORD)job);
  pxl::Result r = pxl::decode(all[0].data);
  ASSERT_TRUE(r.ok) << r.describe();
  // Each page: the application's rectangle, then the one drawn at ENDPAGE.
  std::vector<std::vector<double>> boxes;
  for (const pxl::Operator& op : r.job.ops)
    if (op.name == "Rectangle") boxes.push_back(op.attributes[0].value.v);
  using B = std::vector<double>;
  EXPECT_EQ(boxes, (std::vector<B>{B{600, 600, 1200, 900}, B{100, 100, 200, 150}, B{600, 600, 1200, 900},
                                   B{100, 100, 200, 150}}));
}

TEST_F(AppDc, AFailingEventUndoesItsCall) {
  prepare();
  const size_t engine = plat_EngLiveObjects(), gdi = plat_OpenGdiObjects();
  log_.failAt = DOCUMENTEVENT_CREATEDCPRE;
  EXPECT_EQ(CreateDCW(nullptr, u"Events", nullptr, dm_.data()), nullptr);
  EXPECT_EQ(plat_EngLiveObjects(), engine);
  EXPECT_EQ(plat_OpenGdiObjects(), gdi);

  log_.failAt = DOCUMENTEVENT_STARTDOC;
  HDC dc = CreateDCW(nullptr, u"Events", nullptr, dm_.data());
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), u"Refused", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
  EXPECT_TRUE(jobs().empty());
  // No document: no pages, no drawing.
  EXPECT_EQ(StartPage(dc), 0);
  EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));
  log_.failAt = DOCUMENTEVENT_STARTDOCPOST;
  EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
  auto all = jobs();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].state, "aborted");
  log_.failAt = 0;
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(EndPage(dc), 0);
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_EQ(log_.events.back(), DOCUMENTEVENT_DELETEDC);
  EXPECT_EQ(plat_EngLiveObjects(), engine);
}

TEST_F(AppDc, TheDevmodeAnEventHandsBackAndAResetBetweenPagesAreUsed) {
  prepare();
  std::vector<BYTE> a3 = dm_;
  set(a3, 6, (WORD)(get(a3, 6) | 0x3), 5);
  set(a3, 8, 8);  // A3
  log_.handBack = a3.data();
  HDC dc = CreateDCW(nullptr, u"Events", nullptr, dm_.data());
  ASSERT_NE(dc, nullptr);
  log_.handBack = nullptr;
  DOCINFOW info{sizeof(DOCINFOW), u"Sizes", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(ResetDCW(dc, dm_.data()), nullptr);  // not inside a page
  ASSERT_GT(EndPage(dc), 0);
  std::vector<BYTE> a4 = dm_;
  set(a4, 6, (WORD)(get(a4, 6) | 0x3), 5);
  set(a4, 8, 9);  // A4
  ASSERT_EQ(ResetDCW(dc, a4.data()), dc);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_TRUE(DeleteDC(dc));
  auto all = jobs();
  ASSERT_EQ(all.size(), 1u);
  pxl::Result r = pxl::decode(all[0].data);
  ASSERT_TRUE(r.ok) << r.describe();
  std::vector<double> sizes;
  for (const pxl::Operator& op : r.job.ops)
    if (op.name == "BeginPage")
      for (const auto& a : op.attributes)
        if (a.name == "MediaSize") sizes.push_back(a.value.at(0));
  EXPECT_EQ(sizes, (std::vector<double>{5, 2}));  // A3, then A4
  const std::vector<int> reset{DOCUMENTEVENT_RESETDCPRE, DOCUMENTEVENT_RESETDCPOST};
  EXPECT_NE(std::search(log_.events.begin(), log_.events.end(), reset.begin(), reset.end()),
            log_.events.end());
}

TEST_F(AppDc, CapabilitiesMeasuresAndAnInformationContext) {
  prepare();
  HDC ic = CreateICW(nullptr, u"Events", nullptr, dm_.data());
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALWIDTH), 4961);  // A4 at 600 dpi
  EXPECT_GT(GetDeviceCaps(ic, HORZRES), 4500);
  EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 24);
  DOCINFOW info{sizeof(DOCINFOW), u"No", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocW(ic, &info), SP_ERROR);  // queries only

  // The device font: Courier is 600/1000 em wide; 12 points are 100 pixels.
  LOGFONTW lf{};
  lf.lfHeight = -100;
  std::memcpy(lf.lfFaceName, u"Courier", 16);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(ic, font);
  SIZE s{};
  ASSERT_TRUE(GetTextExtentPoint32W(ic, u"abcd", 4, &s));
  EXPECT_EQ(s.cx, 240);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(ic, &tm));
  EXPECT_NE(tm.tmPitchAndFamily & 0x08, 0);  // a device font
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  RECT r{100, 100, 100, 100};
  EXPECT_EQ(DrawTextW(ic, u"ab\ncd", -1, &r, DT_CALCRECT), 2 * tm.tmHeight);
  EXPECT_EQ(r.right, 220);
  ASSERT_TRUE(GetTextExtentPoint32W(ic, u"", 0, &s));
  EXPECT_EQ(s.cx, 0);
  SelectObject(ic, old);
  DeleteObject(font);
  // A handle of another kind is refused, never used.
  EXPECT_EQ(StartPage((HDC)font), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  HDC display = GetDC(nullptr);
  EXPECT_EQ(ExtEscape(display, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(StartDocW(display, &info), SP_ERROR);
  ReleaseDC(nullptr, display);
  ASSERT_TRUE(DeleteDC(ic));
  EXPECT_FALSE(DeleteDC(ic));
}

}  // namespace
