// Colour judging and conversion in whole jobs, read back with the strict PCL
// XL reader: automatic colour decided by the judged objects with the page's
// colours counted, the ICC warning at the job start, and the graphics DLL
// loading and ending the image/colour engine through the driver host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../ddi/tests/host_fixture.h"
#include "../../job/tests/job_fixture.h"
#include "colorconv/colorconv.h"
#include "ddi/pdev.h"
#include "job/job_ctrl.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "pxl_decoder.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "startup/testsupport/startup_reset.h"

namespace {

constexpr uint8_t kComment = 0x47, kBeginPage = 0x43;
constexpr uint16_t kCommentData = 0x81;

// The colour markers of the page starts, in order.
std::vector<std::string> colourMarkers(const pxl::Job& job) {
  std::vector<std::string> out;
  for (const pxl::Operator& op : job.ops) {
    if (op.tag != kComment) continue;
    const pxl::Attribute* a = op.find(kCommentData);
    if (a && a->value.text().rfind("QMPC=", 0) == 0) out.push_back(a->value.text());
  }
  return out;
}

// Job control on the job state of a PDEV of the colour model, writing a
// spooler job.
class ColourJob : public jobtest::JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    pdev_ = (PDEV*)calloc(1, PDEV_BLOCK_SIZE);
    job().pesc = PescPdev{};  // nothing asked by applications, as a new PDEV has it
    apply(jobtest::basePreset());
    prepare(job());
    job().writer = nullptr;  // the job writes through its own sink
    resetStartup();
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
    job().resourceModule = resource_get_hInstance();
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &spool_, nullptr));
    DOC_INFO_1W doc{(LPWSTR)u"Report", nullptr, (LPWSTR)u"RAW"};
    ASSERT_NE(StartDocPrinterW(spool_, 1, (LPBYTE)&doc), 0u);
    job().hPrinter = spool_;
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    jobCtrl_Disable(&job());
    ClosePrinter(spool_);
    resource_finishToUse();
    if (dll_) FreeLibrary(dll_);
    resetStartup();
    free(pdev_);
    plat_ClearMessageBoxes();
    JobTest::TearDown();
  }
  static void resetStartup() { ombrtest::resetStartup(true); }
  JobState& job() { return pdev_->job; }
  ColorJudgeInfo* judge() { return job().colorJudge; }
  // Judges one drawn object of w x h BGR pixels on the open (or a new) page.
  void drawObject(const std::vector<BYTE>& bgr, LONG w, LONG h) {
    ASSERT_EQ(jobCtrl_informStartDDI(&job()), 0);
    ASSERT_EQ(ColorJudge_JudgeObjectColor(judge(), &job().pageCtrl.fewColor, pdev_, bgr.data(), w, h, nullptr,
                                          0, COLORCONV_KIND_BGR24, 24, 0),
              0);
  }
  pxl::Job decoded() {
    auto jobs = plat_GetJobs("C35");
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.empty()) return {};
    pxl::Result r = pxl::decode(jobs.back().data);
    EXPECT_TRUE(r.ok) << r.describe() << "\n" << pxl::listing(r.job);
    return r.job;
  }

  PDEV* pdev_ = nullptr;
  HANDLE spool_ = nullptr;
  HMODULE dll_ = nullptr;
};

TEST_F(ColourJob, AutomaticColourFollowsTheJudgedObjectsAndCountsTheirColours) {
  // Automatic colour with the strict test; few-colour pages counted up to 3
  // colours, white left out.
  apply({{270, 0}, {1289, 0}, {1295, 1}, {5153, 1}, {5126, 3}});
  ASSERT_EQ(jobCtrl_Enable(&job(), spool_), 0);
  ASSERT_EQ(jobCtrl_StartDoc(&job(), u"Report", nullptr), 0);
  ASSERT_NE(judge(), nullptr);
  ASSERT_NE(job().colorConv, nullptr);
  ASSERT_EQ(job().jobInfo.fewColorMode, 1u);
  // Page 1: grey, then white and two colours: colour with 2 colours counted
  // (the grey page part counts too: 3 in all).
  drawObject({40, 40, 40}, 1, 1);
  EXPECT_EQ(job().pageCtrl.pageColor, 0u);
  drawObject({255, 255, 255, 0, 0, 255, 0, 0, 255, 0, 200, 0}, 2, 2);
  EXPECT_EQ(judge()->judgement, COLORJUDGE_COLOR);
  ASSERT_EQ(jobCtrl_EndPage(&job()), 0);
  // Page 2: vague greys only, judged strictly: colour, but 4 colours give
  // counting up.
  drawObject({200, 202, 198, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 1);
  ASSERT_EQ(jobCtrl_EndPage(&job()), 0);
  // Page 3: true greys only: black and white.
  drawObject({10, 10, 10, 250, 250, 250}, 2, 1);
  ASSERT_EQ(jobCtrl_EndPage(&job()), 0);
  ASSERT_EQ(jobCtrl_EndDoc(&job()), 0);
  const pxl::Job out = decoded();
  EXPECT_EQ(out.all(kBeginPage).size(), 3u);
  EXPECT_EQ(colourMarkers(out), (std::vector<std::string>{"QMPC=03", "QMPC=03", "QMPC=01"}))
      << pxl::listing(out);
  // The job information counts the colours of the colour pages: 3 on the
  // first, none on the second (counting gave up).
  const auto jobs = plat_GetJobs("C35");
  ASSERT_FALSE(jobs.empty());
  const std::string text(jobs.back().data.begin(), jobs.back().data.end());
  std::vector<std::string> counts;
  for (size_t at = text.find("COLORS["); at != std::string::npos; at = text.find("COLORS[", at + 1))
    counts.push_back(text.substr(at, text.find(']', at) - at + 1));
  EXPECT_EQ(counts, (std::vector<std::string>{"COLORS[3]", "COLORS[0]"}));
}

TEST_F(ColourJob, UnusableProfileWarnsAtTheJobStart) {
  apply({{293, 2}, {286, 2}, {1303, 1}});
  ASSERT_EQ(rec_.setText(1832, u"C:\\Profiles\\gone.icc"), DDM_OK);
  // Cancel fails the start.
  ASSERT_EQ(jobCtrl_Enable(&job(), spool_), 0);
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(jobCtrl_StartDoc(&job(), u"Report", nullptr), -1);
  EXPECT_EQ(job().colorConv, nullptr);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, u"WARNING");
  EXPECT_NE(log[0].text.find(u"C:\\Profiles\\gone.icc"), std::u16string::npos);
  jobCtrl_Disable(&job());
  // OK prints without the profile.
  EndDocPrinter(spool_);
  plat_ClearJobs();
  DOC_INFO_1W doc{(LPWSTR)u"Report", nullptr, (LPWSTR)u"RAW"};
  ASSERT_NE(StartDocPrinterW(spool_, 1, (LPBYTE)&doc), 0u);
  ASSERT_EQ(jobCtrl_Enable(&job(), spool_), 0);
  plat_PushMessageBoxAnswer(IDOK);
  ASSERT_EQ(jobCtrl_StartDoc(&job(), u"Report", nullptr), 0);
  ASSERT_NE(job().colorConv, nullptr);
  EXPECT_EQ(job().colorConv->profile1, nullptr);
  ASSERT_EQ(jobCtrl_informStartDDI(&job()), 0);
  ASSERT_EQ(jobCtrl_EndPage(&job()), 0);
  ASSERT_EQ(jobCtrl_EndDoc(&job()), 0);
  EXPECT_EQ(decoded().all(kBeginPage).size(), 1u);
  EXPECT_EQ(plat_MessageBoxLog().size(), 2u);
}

// ---- through the driver host -------------------------------------------------------------

std::vector<std::string> g_calls;
DWORD WINAPI hostLoad(LPCWSTR) {
  g_calls.push_back("Load");
  return 9;
}
INT WINAPI hostFree(DWORD) {
  g_calls.push_back("Free");
  return 0;
}
INT WINAPI hostDelete(DWORD) {
  g_calls.push_back("Delete");
  return 0;
}
INT WINAPI hostOther() { return 0; }

class HostJob : public dditest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    jobtest::registerDocumentLibrary();
    g_calls.clear();
    static const PlatFakeExport engine[] = {
        {"ZIV_LoadZIV32", (void*)hostLoad},
        {"ZIV_FreeZIV32", (void*)hostFree},
        {"ZIV_CreateParam_Begin32", (void*)hostOther},
        {"ZIV_CreateParam32", (void*)hostOther},
        {"ZIV_CreateParam_End32", (void*)hostOther},
        {"ZIV_DeleteParam32", (void*)hostDelete},
        {"ZIV_ColorConvert32", (void*)hostOther},
    };
    plat_RegisterFakeModule("ombrziv.dll", engine, 7);
  }
};

TEST_F(HostJob, TheGraphicsDllLoadsTheEngineForTheJobAndEndsItWithTheJob) {
  load("c35");
  std::vector<BYTE> dm = dm_;
  set(dm, 293, 2, 3);  // colour management on
  set(dm, 270, 2, 3);
  set(dm, 291, 1, 3);  // the image/colour engine
  set(dm, 286, 1, 3);  // white point and gamma
  set(dm, 287, 1, 3);
  set(dm, 288, 3, 3);
  const size_t blocks = plat_LiveGlobalBlocks();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Report"));
  ColorConvParam* conv = ((PDEV*)dev->dhpdev)->job.colorConv;
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(conv->engineHandle, 9u);
  EXPECT_NE(conv->wpgm, nullptr);
  EXPECT_EQ(g_calls, std::vector<std::string>{"Load"});
  ASSERT_TRUE(drvhost_StartPage(host_, dev));
  ASSERT_TRUE(drvhost_SendPage(host_, dev));
  ASSERT_TRUE(drvhost_EndDoc(host_, dev, 0));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Load", "Delete", "Free"}));
  drvhost_DisableDevice(host_, dev);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks);
  auto all = plat_GetJobs("C35");
  ASSERT_EQ(all.size(), 1u);
  pxl::Result r = pxl::decode(all[0].data);
  ASSERT_TRUE(r.ok) << r.describe();
  EXPECT_EQ(r.job.all(kBeginPage).size(), 1u);
}

}  // namespace
