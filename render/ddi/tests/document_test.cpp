// The document calls through the driver host: whole jobs of blank pages on
// both sample models read back with the strict PCL XL reader, the state
// rules of the calls, a job moved by a reset, failing steps at every
// allocation; and the duplex and device-function tests on a hand-made PDEV;
// documents printed in the page-storing modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ddi/pdev.h"
#include "fault_driver.h"
#include "host_fixture.h"
#include "job/job_ctrl.h"
#include "job/job_settings.h"
#include "pxl_decoder.h"
#include "settings/ddm_layout.h"
#include "settings/setting_ids.h"
#include "xl_ops.h"

namespace {

constexpr uint8_t kBeginPage = 0x43, kEndPage = 0x44, kComment = 0x47;
constexpr uint16_t kMediaSize = 0x25, kOrientation = 0x28, kCommentData = 0x81;

class Document : public dditest::DocHostTest {
 protected:
  PDEV* pdevOf(DrvHostDevice* dev) { return (PDEV*)dev->dhpdev; }
  std::string printerName() const { return name_ == u"C35" ? "C35" : "M28"; }
  std::vector<PlatJob> jobs() { return plat_GetJobs(printerName().c_str()); }
  // The driver's own DrvStartDoc on the device, without a spooler job of the
  // host's (as the engine calls it on the PDEV a reset made).
  BOOL startDocOnly(DrvHostDevice* dev, DWORD jobId) {
    auto f = drvhost_Get<PFN_DrvStartDoc>(host_, INDEX_DrvStartDoc);
    SURFOBJ* so = EngLockSurface(dev->hsurf);
    BOOL r = f(so, (LPWSTR)u"Report", jobId);
    EngUnlockSurface(so);
    return r;
  }
  // The sheet sides the job ended, by the job's own time marks.
  static size_t physicalPageEnds(const pxl::Job& job) {
    size_t n = 0;
    for (const pxl::Operator* c : job.all(kComment)) {
      const pxl::Attribute* a = c->find(kCommentData);
      if (a && a->value.text().find("EndPage of Physical") != std::string::npos) ++n;
    }
    return n;
  }
  BOOL printPages(DrvHostDevice* dev, int pages) {
    for (int i = 0; i < pages; ++i) {
      if (!drvhost_StartPage(host_, dev) || !drvhost_SendPage(host_, dev)) return FALSE;
    }
    return TRUE;
  }
};

// ---- whole jobs -------------------------------------------------------------------

struct JobCase {
  const char* model;
  WORD paper;         // dmPaperSize
  WORD orientation;   // dmOrientation
  int mediaSize;      // PCL XL media size of the paper
  int xlOrientation;  // BeginPage stays portrait: the page matrix turns a landscape page
};

class WholeJob : public Document, public ::testing::WithParamInterface<JobCase> {};

TEST_P(WholeJob, ThreeBlankPagesRunFromStartDocToEndDoc) {
  const JobCase& c = GetParam();
  load(c.model);
  std::vector<BYTE> dm = dm_;
  set(dm, 6, (WORD)(get(dm, 6) | 0x3), 5);  // orientation and paper size given
  set(dm, 7, c.orientation);
  set(dm, 8, c.paper);
  const size_t blocks = plat_LiveGlobalBlocks();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm.data(), name_.data());
  ASSERT_NE(dev, nullptr) << GetLastError();
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Report"));
  ASSERT_TRUE(printPages(dev, 3));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev, 0));
  EXPECT_EQ(pdevOf(dev)->dwStateFlags & (PDEVF_INDOC | PDEVF_JOBBEGUN | PDEVF_INPAGE | PDEVF_ERROR), 0u);
  EXPECT_EQ(pdevOf(dev)->job.jobData, nullptr);
  drvhost_DisableDevice(host_, dev);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks);

  auto all = jobs();
  ASSERT_EQ(all.size(), 1u);
  const std::vector<uint8_t>& bytes = all[0].data;
  pxl::Result r = pxl::decode(bytes);
  ASSERT_TRUE(r.ok) << r.describe() << "\n" << pxl::listing(r.job);
  EXPECT_EQ(physicalPageEnds(r.job), 3u) << pxl::listing(r.job);
  auto begins = r.job.all(kBeginPage);
  EXPECT_EQ(r.job.all(kEndPage).size(), begins.size());
  for (const pxl::Operator* b : begins) {
    EXPECT_EQ(b->num(kMediaSize), c.mediaSize);
    EXPECT_EQ(b->num(kOrientation), c.xlOrientation);
  }
  const std::vector<uint8_t> tags = r.job.tags();
  EXPECT_EQ(tags.front(), 0x41);  // BeginSession
  EXPECT_EQ(tags.back(), 0x42);   // EndSession
  // The model's job-control header before the stream and its tail after it.
  const std::string text(bytes.begin(), bytes.end());
  const size_t stream = text.find(") HP-PCL XL;2;1;");
  ASSERT_NE(stream, std::string::npos);
  EXPECT_EQ(text.find("\x1b%-12345X"), 0u);
  if (std::string(c.model) == "c35") {
    EXPECT_LT(text.find("@PJL"), stream);
    EXPECT_NE(text.find("@PJL COMMENT QMJOBINFO LOGICALPAGES=3", stream), std::string::npos);
    EXPECT_NE(text.find("@PJL EOJ", stream), std::string::npos);
  } else {
    EXPECT_EQ(text.find("@PJL"), std::string::npos) << text.substr(0, stream);
    EXPECT_NE(text.rfind("\x1b%-12345X"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, WholeJob,
                         ::testing::Values(JobCase{"c35", 9, 1, 2, 0}, JobCase{"c35", 8, 2, 5, 0},
                                           JobCase{"m28", 9, 1, 2, 0}, JobCase{"m28", 1, 2, 0, 0}),
                         [](const auto& info) {
                           return std::string(info.param.model) +
                                  (info.param.orientation == 2 ? "Landscape" : "Portrait");
                         });

// ---- state rules ------------------------------------------------------------------------

TEST_F(Document, ADocumentWithoutPagesIsDisabledButNotEnded) {
  load("c35");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Report"));
  PDEV* pdev = pdevOf(dev);
  EXPECT_EQ(pdev->dwStateFlags & (PDEVF_INDOC | PDEVF_JOBBEGUN), PDEVF_INDOC);
  EXPECT_NE(pdev->job.jobData, nullptr);
  EXPECT_NE(pdev->job.printer, nullptr);
  ASSERT_TRUE(drvhost_EndDoc(host_, dev, 0));
  // Disabled: sink and job objects gone; not ended: no job end in the stream.
  EXPECT_EQ(pdev->job.jobData, nullptr);
  EXPECT_EQ(pdev->job.printer, nullptr);
  EXPECT_EQ(pdev->job.pageCtrl.state, 0u);
  EXPECT_EQ(pdev->dwStateFlags & PDEVF_INDOC, 0u);
  auto all = jobs();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].data.empty());
  drvhost_DisableDevice(host_, dev);
}

TEST_F(Document, ASecondStartPageChangesNothing) {
  load("m28");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Report"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev));
  PDEV* pdev = pdevOf(dev);
  EXPECT_EQ(pdev->dwStateFlags & (PDEVF_JOBBEGUN | PDEVF_INPAGE), PDEVF_JOBBEGUN | PDEVF_INPAGE);
  const DWORD flags = pdev->dwStateFlags;
  std::vector<BYTE> job(sizeof(JobInfo) + sizeof(LayoutInfo) + sizeof(PageCtrl));
  std::memcpy(job.data(), &pdev->job.jobInfo, job.size());
  EXPECT_TRUE(drvhost_StartPage(host_, dev));
  EXPECT_EQ(pdev->dwStateFlags, flags);
  EXPECT_EQ(0, std::memcmp(job.data(), &pdev->job.jobInfo, job.size()));
  ASSERT_TRUE(drvhost_SendPage(host_, dev));
  EXPECT_EQ(pdev->dwStateFlags & PDEVF_INPAGE, 0u);
  ASSERT_TRUE(drvhost_EndDoc(host_, dev, 0));
  drvhost_DisableDevice(host_, dev);
}

TEST_F(Document, ANullOrForeignSurfaceIsRefused) {
  load("c35");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  auto startDoc = drvhost_Get<PFN_DrvStartDoc>(host_, INDEX_DrvStartDoc);
  auto startPage = drvhost_Get<PFN_DrvStartPage>(host_, INDEX_DrvStartPage);
  auto sendPage = drvhost_Get<PFN_DrvSendPage>(host_, INDEX_DrvSendPage);
  auto endDoc = drvhost_Get<PFN_DrvEndDoc>(host_, INDEX_DrvEndDoc);
  ASSERT_TRUE(startDoc && startPage && sendPage && endDoc);
  EXPECT_FALSE(startDoc(nullptr, (LPWSTR)u"x", 1));
  EXPECT_FALSE(startPage(nullptr));
  EXPECT_FALSE(sendPage(nullptr));
  EXPECT_FALSE(endDoc(nullptr, 0));
  SURFOBJ so = {};
  std::vector<BYTE> notAPdev(64, 0);
  so.dhpdev = (DHPDEV)notAPdev.data();
  SetLastError(0);
  EXPECT_FALSE(startDoc(&so, (LPWSTR)u"x", 1));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(endDoc(&so, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  drvhost_DisableDevice(host_, dev);
}

TEST_F(Document, AnAbortedDocumentEndsNothingButReleasesItsJob) {
  load("c35");
  const size_t blocks = plat_LiveGlobalBlocks();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Report"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev, ED_ABORTDOC));
  PDEV* pdev = pdevOf(dev);
  EXPECT_EQ(pdev->job.jobData, nullptr);
  EXPECT_EQ(pdev->job.printer, nullptr);
  EXPECT_EQ(pdev->dwStateFlags & (PDEVF_INDOC | PDEVF_JOBBEGUN), 0u);
  auto all = jobs();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].state, "aborted");
  pxl::Result r = pxl::decode(all[0].data);
  EXPECT_TRUE(r.job.all(kEndPage).empty());
  drvhost_DisableDevice(host_, dev);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks);
}

TEST_F(Document, AJobMovedByAResetGoesOnWithoutAStartOfItsOwn) {
  load("c35");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Report"));
  ASSERT_TRUE(printPages(dev, 1));
  std::vector<BYTE> landscape = dm_;
  set(landscape, 6, (WORD)(get(landscape, 6) | 0x1), 5);
  set(landscape, 7, 2);
  ASSERT_TRUE(drvhost_ResetDevice(host_, &dev, landscape.data(), name_.data()));
  PDEV* pdev = pdevOf(dev);
  ASSERT_TRUE(pdev->dwStateFlags & PDEVF_RESETPENDING);
  JobData* sink = pdev->job.jobData;
  const DWORD state = pdev->job.pageCtrl.state;
  // The engine starts the document on the new PDEV: job control is not asked.
  EXPECT_TRUE(startDocOnly(dev, dev->jobId));
  EXPECT_EQ(pdev->job.jobData, sink);
  EXPECT_EQ(pdev->job.pageCtrl.state, state);
  EXPECT_TRUE(pdev->dwStateFlags & PDEVF_INDOC);
  ASSERT_TRUE(drvhost_StartPage(host_, dev));
  EXPECT_EQ(pdev->dwStateFlags & PDEVF_RESETPENDING, 0u);
  ASSERT_TRUE(drvhost_SendPage(host_, dev));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev, 0));
  drvhost_DisableDevice(host_, dev);

  auto all = jobs();
  ASSERT_EQ(all.size(), 1u);
  pxl::Result r = pxl::decode(all[0].data);
  ASSERT_TRUE(r.ok) << r.describe() << "\n" << pxl::listing(r.job);
  EXPECT_EQ(physicalPageEnds(r.job), 2u) << pxl::listing(r.job);
  // Both pages start portrait: the page matrix turns a landscape page.
  auto begins = r.job.all(kBeginPage);
  ASSERT_EQ(begins.size(), 2u);
  EXPECT_EQ(begins[0]->num(kOrientation), 0);
  EXPECT_EQ(begins[1]->num(kOrientation), 0);
}

// Every allocation of a device's life with a document fails in turn: a
// failed start blocks the pages and still releases the job at DrvEndDoc, a
// failed page blocks the later ones, DrvEndDoc succeeds only for a job that
// went out whole, and nothing is left behind.
TEST_F(Document, FailingStepsBlockLaterCallsAndLeaveNothingBehind) {
  load("c35");
  ombrtest::FaultDriverOptions options;
  options.denseUpTo = 60;
  options.stride = 37;
  ombrtest::runWithAllocationFaults(
      [&](uint32_t n) {
        SCOPED_TRACE(::testing::Message() << "fault " << n);
        DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
        if (!dev) return;
        const BOOL started = drvhost_StartDoc(host_, dev, u"Report");
        if (!started && dev->jobId) {
          EXPECT_FALSE(drvhost_StartPage(host_, dev));
        }
        bool failed = !started;
        for (int page = 0; page < 2 && !failed; ++page) {
          const BOOL opened = drvhost_StartPage(host_, dev);
          const BOOL sent = opened && drvhost_SendPage(host_, dev);
          if (!sent) {
            failed = true;
            EXPECT_FALSE(drvhost_StartPage(host_, dev));
          }
        }
        // The document's end says whether the job went out whole: a job
        // that failed on its way fails it, and a job it reports as ended is
        // whole.
        const BOOL ended = drvhost_EndDoc(host_, dev, 0);
        if (started && failed) {
          EXPECT_FALSE(ended);
        }
        if (started && ended) {
          const std::vector<PlatJob> jobs = plat_GetJobs("C35");
          ASSERT_EQ(jobs.size(), 1u);
          const pxl::Result r = pxl::decode(jobs[0].data);
          EXPECT_TRUE(r.ok) << r.describe();
          EXPECT_EQ(r.job.all(kBeginPage).size(), 2u);
        }
        EXPECT_EQ(pdevOf(dev)->job.jobData, nullptr);
        EXPECT_EQ(pdevOf(dev)->job.printer, nullptr);
        drvhost_DisableDevice(host_, dev);
        plat_ClearJobs();
      },
      options);
}

// ---- duplex and device-function tests ------------------------------------------------------------

class Queries : public dditest::PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    make();
    handle_ = CdddHandle{pdev_->pDddFiles[0], pdev_->pDddFiles[1], nullptr};
    pdev_->job.devmode = pdev_->devmode;
    pdev_->job.printerData = (BYTE*)pdev_->pPrinterData;
    pdev_->job.ddd = &handle_;
  }
  CdddHandle handle_{};
};

TEST_F(Queries, DuplexFollowsTheTraysThePaperAndThePaperType) {
  PaperInfo noDuplex{};
  PaperInfo duplex{};
  duplex.flag = 1;
  struct Case {
    SHORT tray;
    const PaperInfo* paper;
    WORD outputTray;
    INT expected;
  } cases[] = {
      {0, nullptr, 0, 1},    // no tray and no output tray setting
      {0, &noDuplex, 0, 1},  // the paper counts only for automatic and manual feed
      {7, nullptr, 0, 1},    // automatic: the paper alone decides
      {7, &duplex, 0, 1},   {7, &noDuplex, 0, 0}, {1, &noDuplex, 0, 1},  // Tray 1 takes duplex
      {264, &duplex, 0, 0},                                              // the inserter does not
      {4, &duplex, 0, 0},                                                // the bypass tray does not
      {1, &duplex, 1, 1},                                                // Main tray
      {7, &duplex, 99, 1},  // an output tray without a record refuses nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tray " << c.tray << " output tray " << c.outputTray);
    setWord(DDMID_OUTPUT_TRAY, c.outputTray, 3);
    EXPECT_EQ(queryDup_isEnableDuplex(&pdev_->job, c.paper, c.tray), c.expected);
  }
  EXPECT_EQ(queryDup_isEnableDuplex(nullptr, &duplex, 7), 0);
}

TEST_F(Queries, DeviceFunctionsFollowTheDeviceVersion) {
  struct Case {
    DWORD version, function;
    INT expected;
  } cases[] = {
      {0x01020000, 0x01020000, 1},
      {0x01010902, 0x01020000, 0},
      {0x01010902, 0x01010902, 1},
      {0x02000000, 0x01010902, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ctl_SetDDMValue(pdev_->devmode, pdev_->pPrinterData, DDMID_PDL_VERSION, DDMT_DWORD, c.version),
              0);
    EXPECT_EQ(Qf_IsSupportFunction(pdev_, c.function), c.expected) << std::hex << c.version;
  }
  EXPECT_EQ(Qf_IsSupportFunction(nullptr, 0x01020000), 0);
}

// ---- documents in the page-storing modes -----------------------------------------------
// A 6-page document whose page n carries a filled 200 x 200 rectangle at a
// position of the logical page that encodes n (column n % 2, row n / 2 of
// a 2 x 3 grid), printed on the colour model 4-up duplex, as a 2 x 2
// poster, as a booklet and in 2 collated copies. Drawing calls are not
// hooked yet: each page's drawing is the job-control step a drawing call
// makes, then the rectangle through the PDEV's writer. The decoded job
// gives each sheet side's rectangles with their page number (from the
// rectangle's own coordinates) and where they land on the sheet (through
// the page coordinate system the job set: SetPageDefaultCTM, SetPageOrigin,
// SetPageScale, SetPageRotation, with PushGS/PopGS around).

constexpr uint8_t kPushGS = 0x61, kPopGS = 0x60, kSetPageOrigin = 0x75, kSetPageScale = 0x77,
                  kSetPageRotation = 0x76, kSetPageDefaultCTM = 0x74, kRectangle = 0xA0, kPaintPath = 0x86;
constexpr uint16_t kPageOrigin = 0x2A, kPageScale = 0x2B, kPageAngle = 0x29, kBoundingBox = 0x42,
                   kMediaSource = 0x26;

// The type under which a setting is written.
WORD typeOf(WORD id) {
  for (const DdmGroupRow* g = aId_FuncTbl; g->rows; ++g) {
    if (id < g->first || id > g->last) continue;
    for (const DdmTableRow* r = g->rows; r->id; ++r)
      if (r->id == id) return r->presented ? r->presented : r->type;
  }
  return DDMT_SHORT;
}

// Where page n draws its rectangle (surface pixels, 600 dpi).
int rectX(int n) { return 600 + (n % 2) * 2400; }
int rectY(int n) { return 600 + (n / 2) * 2000; }

// The page coordinate system as the operators set it: origin, scale and a
// turn in quarters (90: the page's x axis runs up the sheet).
struct Ctm {
  double ox = 0, oy = 0, sx = 1, sy = 1;
  int angle = 0;
  void map(double x, double y, double* X, double* Y) const {
    double a = sx * x, b = sy * y, u = a, v = b;
    switch (angle) {
      case 90:
        u = b, v = -a;
        break;
      case 180:
        u = -a, v = -b;
        break;
      case 270:
        u = -b, v = a;
        break;
      default:
        break;
    }
    *X = ox + u;
    *Y = oy + v;
  }
};

struct Mark {
  int page = -1;        // from the rectangle's coordinates
  double x = 0, y = 0;  // its centre on the sheet
  double size = 0;      // its side on the sheet
  int angle = 0;
};
struct Side {
  int source = -1;  // the BeginPage's media source
  std::vector<Mark> marks;
  size_t paths = 0;           // PaintPath operators (crop marks, frames)
  std::vector<Ctm> pathCtms;  // the coordinate system of each
  std::string pages() const {
    std::string s;
    for (const Mark& m : marks) s += (s.empty() ? "p" : " p") + std::to_string(m.page);
    return s.empty() ? "blank" : s;
  }
};

// Sheet size of A4 at 600 dpi.
constexpr double kSheetW = 4960.6, kSheetH = 7015.7;

class StoredPages : public Document {
 protected:
  void SetUp() override {
    Document::SetUp();
    load("c35");
  }

  // Prints the 6-page document with the settings given; the sheet sides.
  std::vector<Side> print(const std::vector<std::pair<WORD, WORD>>& settings, JobInfo* info = nullptr) {
    std::vector<BYTE> dm = dm_;
    for (const auto& [id, value] : settings) set(dm, id, value, typeOf(id));
    DrvHostDevice* dev = drvhost_EnableDevice(host_, dm.data(), name_.data());
    EXPECT_NE(dev, nullptr) << GetLastError();
    if (!dev) return {};
    EXPECT_TRUE(drvhost_StartDoc(host_, dev, u"Report"));
    PDEV* pdev = (PDEV*)dev->dhpdev;
    for (int n = 0; n < 6; ++n) {
      EXPECT_TRUE(drvhost_StartPage(host_, dev));
      // What a drawing call of the page does first, then the page's drawing.
      EXPECT_EQ(jobCtrl_informStartDDI(&pdev->job), 0) << n;
      XlWriter* w = pdev->job.writer;
      EXPECT_EQ(xl_setcolorspace_simple(w, 1), 0);
      EXPECT_EQ(xl_setbrushsource_rgb(w, 0, 0, 0), 0);
      EXPECT_EQ(xl_newpath(w), 0);
      EXPECT_EQ(xl_rectangle(w, rectX(n), rectY(n), rectX(n) + 200, rectY(n) + 200), 0);
      EXPECT_TRUE(drvhost_SendPage(host_, dev)) << n;
    }
    if (info) *info = pdev->job.jobInfo;
    EXPECT_TRUE(drvhost_EndDoc(host_, dev, 0));
    drvhost_DisableDevice(host_, dev);

    auto all = plat_GetJobs("C35");
    EXPECT_EQ(all.size(), 1u);
    if (all.empty()) return {};
    pxl::Result r = pxl::decode(all.back().data);
    EXPECT_TRUE(r.ok) << r.describe() << "\n" << pxl::listing(r.job);
    plat_ClearJobs();
    std::vector<Side> sides;
    Side side;
    bool open = false;
    Ctm ctm;
    std::vector<Ctm> stack;
    for (const pxl::Operator& op : r.job.ops) {
      switch (op.tag) {
        case kBeginPage:
          EXPECT_FALSE(open) << "a page inside a page";
          open = true;
          side = Side{};
          side.source = (int)op.num(kMediaSource);
          ctm = Ctm{};
          stack.clear();
          break;
        case kEndPage:
          EXPECT_TRUE(open) << "a page end without a page";
          open = false;
          sides.push_back(side);
          break;
        case kPushGS:
          stack.push_back(ctm);
          break;
        case kPopGS:
          EXPECT_FALSE(stack.empty());
          if (!stack.empty()) ctm = stack.back(), stack.pop_back();
          break;
        case kSetPageDefaultCTM:
          ctm = Ctm{};
          break;
        case kSetPageOrigin: {
          // The writer sets the origin on the default CTM.
          ctm.ox = op.num(kPageOrigin, 0);
          ctm.oy = op.num(kPageOrigin, 1);
          break;
        }
        case kSetPageScale:
          ctm.sx = op.num(kPageScale, 0);
          ctm.sy = op.num(kPageScale, 1);
          break;
        case kSetPageRotation:
          ctm.angle = (int)op.num(kPageAngle);
          break;
        case kPaintPath:
          side.paths++;
          side.pathCtms.push_back(ctm);
          break;
        case kRectangle: {
          EXPECT_TRUE(open) << "a rectangle outside a page";
          const double l = op.num(kBoundingBox, 0), t = op.num(kBoundingBox, 1);
          Mark m;
          for (int n = 0; n < 6; ++n)
            if (rectX(n) == l && rectY(n) == t) m.page = n;
          EXPECT_GE(m.page, 0) << l << "," << t;
          double x0, y0, x1, y1;
          ctm.map(l, t, &x0, &y0);
          ctm.map(l + 200, t + 200, &x1, &y1);
          m.x = (x0 + x1) / 2;
          m.y = (y0 + y1) / 2;
          m.size = std::fabs(x1 - x0);
          m.angle = ctm.angle;
          side.marks.push_back(m);
          break;
        }
        default:
          break;
      }
    }
    return sides;
  }
  static std::vector<std::string> pages(const std::vector<Side>& sides) {
    std::vector<std::string> out;
    for (const Side& s : sides) out.push_back(s.pages());
    return out;
  }
};

TEST_F(StoredPages, FourUpDuplex) {
  const auto sides = print({{295, 4}, {16, 2}, {264, 3}, {1337, 1}});
  ASSERT_EQ(pages(sides), (std::vector<std::string>{"p0 p1 p2 p3", "p4 p5"}));
  // A frame of four lines around each page of the sheet, drawn in the
  // sheet's own coordinates.
  EXPECT_EQ(sides[0].paths, 16u);
  EXPECT_EQ(sides[1].paths, 8u);
  for (const Side& s : sides) {
    for (const Ctm& c : s.pathCtms) {
      EXPECT_EQ(c.ox, 0);
      EXPECT_EQ(c.oy, 0);
      EXPECT_EQ(c.sx, 1);
    }
  }
  // Each page at half size in its quarter of the sheet, in reading order,
  // the rectangle where it sits on its page.
  for (const Side& s : sides) {
    for (const Mark& m : s.marks) {
      SCOPED_TRACE(m.page);
      const int k = m.page % 4;
      const double cellX = 99 + (k % 2) * (kSheetW - 198) / 2, cellY = 99 + (k / 2) * (kSheetH - 198) / 2;
      const double r = m.size / 200;
      EXPECT_NEAR(r, 0.5, 0.02);
      EXPECT_NEAR(m.x, cellX + r * (rectX(m.page) + 100), 3);
      EXPECT_NEAR(m.y, cellY + r * (rectY(m.page) + 100), 3);
      EXPECT_EQ(m.angle, 0);
    }
  }
}

TEST_F(StoredPages, TwoByTwoPosterWritesEachPageAsFourTiles) {
  const auto sides = print({{321, 1}, {296, 514}, {1285, 1}});
  ASSERT_EQ(sides.size(), 24u);
  for (int n = 0; n < 6; ++n) {
    // The page doubled over four tiles; its rectangle shows on the one tile
    // whose part of the page holds it, at its doubled place less the tile's
    // offset.
    const int column = rectX(n) + 100 < 2381 ? 0 : 1, row = rectY(n) + 100 < 3408 ? 0 : 1;
    int shown = 0;
    for (int tile = 0; tile < 4; ++tile) {
      const Side& s = sides[n * 4 + tile];
      ASSERT_EQ(s.marks.size(), 1u) << n << " " << tile;
      EXPECT_EQ(s.marks[0].page, n);
      EXPECT_NEAR(s.marks[0].size, 400, 1);
      // Every tile carries its twelve crop marks, drawn on the tile's own
      // imageable area (not moved with the enlarged page).
      EXPECT_EQ(s.paths, 12u) << n << " " << tile;
      for (const Ctm& c : s.pathCtms) {
        EXPECT_EQ(c.ox, 99);
        EXPECT_EQ(c.oy, 99);
        EXPECT_EQ(c.sx, 1);
        EXPECT_EQ(c.angle, 0);
      }
      const Mark& m = s.marks[0];
      const bool inside = m.x > 99 && m.x < kSheetW - 99 && m.y > 99 && m.y < kSheetH - 99;
      if (!inside) continue;
      ++shown;
      EXPECT_EQ(tile, row * 2 + column) << n;
      EXPECT_NEAR(m.x, 99 + 2 * (rectX(n) + 100) - column * (kSheetW - 198), 3) << n;
      EXPECT_NEAR(m.y, 99 + 2 * (rectY(n) + 100) - row * (kSheetH - 198), 3) << n;
    }
    EXPECT_EQ(shown, 1) << n;
  }
}

TEST_F(StoredPages, BookletImposesTheSixPagesOnFourSides) {
  JobInfo info{};
  const auto sides = print({{321, 2}, {322, 1}}, &info);
  ASSERT_EQ(info.booklet, 1u);
  // Bound on side 2: the larger page of a side comes first. Without
  // mirroring the sides carry (4, 3), (2, 5), (-, 1), (0, -); mirrored
  // (0, -), (-, 1), (2, 5), (4, 3).
  const std::vector<std::string> plain = {"p4 p3", "p5 p2", "p1", "p0"};
  const std::vector<std::string> mirrored = {"p0", "p1", "p5 p2", "p4 p3"};
  ASSERT_EQ(pages(sides), info.bookletMirrored ? mirrored : plain);
  // Left pages (0, 2, 4) on one half of the portrait sheet, right pages on
  // the other, each turned by a quarter at the size of A4 on A5.
  double leftHalf = 0;
  for (const Side& s : sides) {
    for (const Mark& m : s.marks) {
      SCOPED_TRACE(m.page);
      EXPECT_NEAR(m.size, 200 * 0.699, 2);
      EXPECT_TRUE(m.angle == 90 || m.angle == 270) << m.angle;
      EXPECT_EQ(m.angle, s.marks[0].angle);
      const double half = m.y < kSheetH / 2 ? -1 : 1;
      if (m.page % 2 == 0) {
        if (leftHalf == 0) leftHalf = half;
        EXPECT_EQ(half, leftHalf);
      } else {
        EXPECT_EQ(half, -leftHalf);
      }
      EXPECT_GT(m.x, 99);
      EXPECT_LT(m.x, kSheetW - 99);
    }
  }
}

// A booklet divided into sections of one sheet, its pages from tray 1
// (media source 4) and its cover from another tray: only the sides that
// carry page 0, and page 1 when the cover tray can print both sides, come
// from the cover tray, not the outer sheet of every section. Bound on side
// 1, not mirrored: a section of pages f..l has N sides, side s carries
// f + N - s - 1 and f + N + s (one of them on the left by the binding rule;
// a page beyond l is blank).
TEST_F(StoredPages, OnlyTheFirstPagesOfABookletComeFromTheCoverTray) {
  struct Case {
    WORD coverTray;
    std::vector<std::string> pages;
    std::vector<int> sources;
  } cases[] = {
      // Tray 2 (media source 5) prints both sides: sections 0-3 and 4-5; the
      // whole first sheet is the cover.
      {2, {"p2 p1", "p3 p0", "p5", "p4"}, {5, 5, 4, 4}},
      // The bypass tray (3) prints one side: the first section holds pages
      // 0 and 1 on the cover's one side, then pages 2-5.
      {4, {"p1 p0", "p4 p3", "p5 p2"}, {3, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coverTray);
    JobInfo info{};
    const auto sides =
        print({{321, 2}, {322, 1}, {446, 2}, {323, 1}, {265, 1}, {332, 1}, {333, c.coverTray}}, &info);
    ASSERT_EQ(info.booklet, 1u);
    ASSERT_EQ(info.bookletMirrored, 0u);
    EXPECT_EQ(info.coverNoDuplex, c.coverTray == 4 ? 1u : 0u);
    EXPECT_EQ(pages(sides), c.pages);
    std::vector<int> sources;
    for (const Side& s : sides) sources.push_back(s.source);
    EXPECT_EQ(sources, c.sources);
  }
}

TEST_F(StoredPages, TwoCollatedCopies) {
  JobInfo info{};
  const auto sides = print({{12, 2}, {18, 1}}, &info);
  std::vector<std::string> once = {"p0", "p1", "p2", "p3", "p4", "p5"};
  std::vector<std::string> expected = once;
  // The driver makes the copies when the device lets it; the colour model
  // leaves collated copies to the printer (printer-information item 26
  // without 0x30000), which makes them from the job's one copy of each page.
  EXPECT_EQ(info.collate, 1u);
  if (info.driverCopies) expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(pages(sides), expected) << "driver copies " << info.driverCopies;
  // One page a sheet: the rectangle where it sits on the page, moved by the
  // imageable area's corner.
  for (const Side& s : sides) {
    for (const Mark& m : s.marks) {
      EXPECT_NEAR(m.x, 99 + rectX(m.page) + 100, 1) << m.page;
      EXPECT_NEAR(m.y, 99 + rectY(m.page) + 100, 1) << m.page;
      EXPECT_NEAR(m.size, 200, 0.5);
    }
  }
}

}  // namespace
