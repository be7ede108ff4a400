// The NT 4.0 spooler's route of ombrkm4's jobs: for a printer whose printer
// data "SPLUserModePrinterDriver" names a spooler-side DLL (here a recording
// stand-in), the engine's job start loads that DLL, every byte ombrkm4
// writes goes to its DrvSplWritePrinter, the pages and the end of the
// document reach its hooks in the spooler's order, and what the DLL writes
// with WritePrinter on the printer handle is the job. A refused write loses
// the job; a DLL that cannot be loaded stops the document at its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control_stream.h"
#include "drvhost.h"
#include "km_printer_fixture.h"
#include "plat/control.h"
#include "plat/engine_build.h"
#include "plat/win.h"

namespace {

using kmtest::Bytes;

// What the stand-in spooler-side DLL saw and does.
struct Recorder {
  std::vector<std::string> calls;  // "start", "write N", "page", "endpage", "end", "abort", "close"
  Bytes stream;                    // every byte handed to DrvSplWritePrinter
  HANDLE printer = nullptr;
  DWORD jobId = 0;
  size_t refuseAfter = SIZE_MAX;  // bytes taken before it refuses a write
  int context = 0;                // the job handle it gives out
};
Recorder g_rec;

HANDLE WINAPI fakeStartDoc(HANDLE printer, DWORD jobId) {
  g_rec.calls.push_back("start");
  g_rec.printer = printer;
  g_rec.jobId = jobId;
  return &g_rec.context;
}
BOOL WINAPI fakeWrite(HANDLE job, LPVOID bytes, DWORD count, LPDWORD written) {
  if (job != &g_rec.context) return FALSE;
  g_rec.calls.push_back("write " + std::to_string(count));
  if (g_rec.stream.size() + count > g_rec.refuseAfter) {
    *written = 0;
    return FALSE;
  }
  const auto* p = static_cast<const uint8_t*>(bytes);
  g_rec.stream.insert(g_rec.stream.end(), p, p + count);
  *written = count;
  return TRUE;
}
BOOL WINAPI fakeStartPage(HANDLE) {
  g_rec.calls.push_back("page");
  return TRUE;
}
BOOL WINAPI fakeEndPage(HANDLE) {
  g_rec.calls.push_back("endpage");
  return TRUE;
}
// The finished job: one line, written to the printer as the real DLL writes
// its PCL XL job.
BOOL WINAPI fakeEndDoc(HANDLE) {
  g_rec.calls.push_back("end");
  DWORD n = 0;
  char line[] = "finished job\n";
  return WritePrinter(g_rec.printer, line, sizeof line - 1, &n);
}
BOOL WINAPI fakeAbort(HANDLE) {
  g_rec.calls.push_back("abort");
  return TRUE;
}
void WINAPI fakeClose(HANDLE) { g_rec.calls.push_back("close"); }

class Ombrkm4Route : public kmtest::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    g_rec = Recorder{};
    static const PlatFakeExport hooks[] = {
        {"DrvSplStartDoc", (void*)fakeStartDoc},   {"DrvSplWritePrinter", (void*)fakeWrite},
        {"DrvSplStartPage", (void*)fakeStartPage}, {"DrvSplEndPage", (void*)fakeEndPage},
        {"DrvSplEndDoc", (void*)fakeEndDoc},       {"DrvSplAbort", (void*)fakeAbort},
        {"DrvSplClose", (void*)fakeClose},
    };
    ASSERT_TRUE(plat_RegisterFakeModule("recordspl.dll", hooks, sizeof hooks / sizeof hooks[0]));
  }

  // An NT 4.0 printer whose spooler-side DLL is `dll`.
  std::vector<BYTE> printer(const char16_t* dll) {
    std::vector<BYTE> dm = install("R", 2);
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW((LPWSTR)u"R", &admin, &all));
    const DWORD bytes = (DWORD)(std::char_traits<char16_t>::length(dll) * sizeof(char16_t));
    EXPECT_EQ(SetPrinterDataW(admin, (LPWSTR)u"SPLUserModePrinterDriver", REG_SZ, (LPBYTE)dll, bytes),
              (DWORD)ERROR_SUCCESS);
    ClosePrinter(admin);
    return dm;
  }

  // One blank page through the engine: the results of the document's end.
  BOOL printPage(std::vector<BYTE> dm, BOOL* started = nullptr) {
    DrvHost* host = drvhost_Load(u"R", DDI_DRIVER_VERSION_NT4);
    EXPECT_NE(host, nullptr) << GetLastError();
    if (!host) return FALSE;
    DrvHostDevice* dev = drvhost_EnableDevice(host, dm.data(), u"R");
    EXPECT_NE(dev, nullptr);
    BOOL ended = FALSE;
    if (dev) {
      const BOOL s = drvhost_StartDoc(host, dev, u"Routed");
      if (started) *started = s;
      if (s) {
        pagesOk_ = drvhost_StartPage(host, dev) && drvhost_SendPage(host, dev);
        ended = drvhost_EndDoc(host, dev, 0);
        lastError_ = GetLastError();
      }
      drvhost_DisableDevice(host, dev);
    }
    drvhost_Unload(host);
    return ended;
  }

  DWORD lastError_ = 0;
  bool pagesOk_ = false;
};

TEST_F(Ombrkm4Route, TheKernelStreamGoesThroughTheHooksAndTheirOutputIsTheJob) {
  const std::vector<BYTE> dm = printer(u"recordspl.dll");
  ASSERT_TRUE(printPage(dm));
  EXPECT_TRUE(pagesOk_);
  // The DLL had the job from its start, with the RAW job's handle and id.
  ASSERT_FALSE(g_rec.calls.empty());
  EXPECT_EQ(g_rec.calls.front(), "start");
  const std::vector<PlatJob> jobs = plat_GetJobs("R");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(g_rec.jobId, jobs[0].id);
  EXPECT_EQ(jobs[0].state, "printed");
  // What it wrote is the job; the kernel's bytes are not.
  EXPECT_EQ(std::string(jobs[0].data.begin(), jobs[0].data.end()), "finished job\n");
  // It got the whole control stream: the page's start and end commands
  // among the private commands, every operator group whole.
  std::vector<ctlstream::Item> items;
  std::string error;
  ASSERT_TRUE(ctlstream::split(g_rec.stream, &items, &error)) << error;
  const std::vector<int> codes = ctlstream::codes(items);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 138), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 140), codes.end());
  // The page hook comes once the page has begun, behind an empty buffer;
  // the end of the page, the document and the close follow in order.
  std::vector<std::string> order;
  for (const std::string& c : g_rec.calls)
    if (c.rfind("write", 0) != 0 || c == "write 0") order.push_back(c);
  EXPECT_EQ(order, (std::vector<std::string>{"start", "write 0", "page", "endpage", "end", "close"}));
  const auto page = std::find(g_rec.calls.begin(), g_rec.calls.end(), "page");
  EXPECT_NE(std::find(g_rec.calls.begin(), page, "write 0"), page);
  EXPECT_GT(std::count_if(g_rec.calls.begin(), page,
                          [](const std::string& c) { return c.rfind("write ", 0) == 0 && c != "write 0"; }),
            0);
}

TEST_F(Ombrkm4Route, ARefusedWriteLosesTheJobAndTheDocumentEndSaysSo) {
  const std::vector<BYTE> dm = printer(u"recordspl.dll");
  g_rec.refuseAfter = 64;
  EXPECT_FALSE(printPage(dm));
  EXPECT_EQ(lastError_, (DWORD)ERROR_PRINT_CANCELLED);
  const std::vector<PlatJob> jobs = plat_GetJobs("R");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, "aborted");
  // The DLL still ended and closed its job.
  ASSERT_GE(g_rec.calls.size(), 2u);
  EXPECT_EQ(g_rec.calls.back(), "close");
}

TEST_F(Ombrkm4Route, ADllThatCannotBeLoadedStopsTheDocumentAtItsStart) {
  const std::vector<BYTE> dm = printer(u"missingspl.dll");
  BOOL started = TRUE;
  EXPECT_FALSE(printPage(dm, &started));
  EXPECT_FALSE(started);
  for (const PlatJob& j : plat_GetJobs("R")) EXPECT_EQ(j.state, "aborted");
  EXPECT_TRUE(g_rec.calls.empty());
}

TEST_F(Ombrkm4Route, WithoutTheValueTheKernelStreamIsTheJob) {
  const std::vector<BYTE> dm = install("R", 2);
  ASSERT_TRUE(printPage(dm));
  const std::vector<PlatJob> jobs = plat_GetJobs("R");
  ASSERT_EQ(jobs.size(), 1u);
  std::vector<ctlstream::Item> items;
  std::string error;
  EXPECT_TRUE(ctlstream::split(jobs[0].data, &items, &error)) << error;
  EXPECT_TRUE(g_rec.calls.empty());
}

}  // namespace
