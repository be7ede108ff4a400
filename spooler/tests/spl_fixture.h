// Shared by the spooler side's tests: an NT 4.0 printer of the colour sample
// model with the deliverables installed, and control streams written the way
// the kernel-mode graphics DLL writes them (the private commands of
// xl_control.h around PCL XL operators, kernel writer policy).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "capture_sink.h"
#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "job/job_state.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/thread.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"
#include "spl_hooks.h"
#include "xl_control.h"
#include "xl_ops.h"
#include "xl_parse.h"

namespace spltest {

using Bytes = std::vector<uint8_t>;

// Groups the bytes on the job context as the parser thread does, read in
// direct mode (the bytes must live until it returns); the job's OK flag
// after them.
inline int parse(SplJob* ctx, const Bytes& input) {
  splJob_setDirectInput(ctx, input.data(), input.size());
  XLParseGroups(ctx);
  return ctx->ok.load();
}

// What a drawing writes through a PCL XL writer of the kernel's policy.
using Draw = std::function<void(XlWriter*)>;
inline Bytes written(const Draw& draw, XlCachePolicy policy = XlCachePolicy::Kernel) {
  Capture k(policy);
  draw(&k.w);
  return k.take();
}

// The page operators of the bytes that reached the printer, read strictly.
inline pxl::Job decodedPage(const Bytes& out) {
  pxl::Result r = pxl::decodeFragment(out, pxl::Start::Page);
  EXPECT_TRUE(r.ok) << r.describe();
  return r.job;
}

inline Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writes a control stream piece by piece.
struct Stream {
  Capture k{XlCachePolicy::Kernel};
  XlWriter* w() { return &k.w; }
  Bytes bytes;
  Stream& take() {
    Bytes b = k.take();
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
};

// The document start of a job: 128, 130 with the name.
inline void jobStart(Stream& s, const char16_t* name = u"doc") {
  xl_ic_enable(s.w());
  xl_ic_open(s.w(), name);
  s.take();
}

// The lazy job start: 142, the records, 150 and 152, the session and the
// two time marks.
inline void sessionStart(Stream& s, const Bytes& devmode) {
  xl_ic_startjob(s.w());
  JobInfo ji{};
  ji.colorMode = 2;
  LayoutInfo li{};
  li.resolutionX = li.resolutionY = 600;
  PageCtrl pc{};
  xl_ic_setjobinfo(s.w(), &ji);
  xl_ic_setlayoutinfo(s.w(), &li);
  xl_ic_setpagectrl(s.w(), &pc);
  xl_ic_setdevmode(s.w(), devmode.data());
  xl_ic_setdocname(s.w(), u"doc");
  xl_beginsession(s.w(), 600, 600, 0, 0);
  xl_opendatasource(s.w(), 0, 1);
  xl_ic_timeout(s.w(), XLIC_TM_JOBSTART);
  xl_ic_timeout(s.w(), XLIC_TM_VERSION);
  s.take();
}

// One page with a filled rectangle.
inline void page(Stream& s, uint8_t bgrRed = 0x30) {
  xl_ic_setcolormode(s.w(), 2, 2);
  xl_ic_startpage(s.w(), 0x02, 1, 2, 0, 0);
  xl_setcolorspace_simple(s.w(), 0, 2);
  xl_setbrushsource_rgb(s.w(), 0x10, 0x20, bgrRed);
  xl_newpath(s.w());
  xl_rectangle(s.w(), 100, 100, 500, 400);
  xl_paintpath(s.w());
  xl_ic_timeout(s.w(), XLIC_TM_STARTPAGE);
  xl_ic_showpage(s.w());
  xl_ic_endpage(s.w());
  s.take();
}

inline void jobEnd(Stream& s) {
  xl_ic_timeout(s.w(), XLIC_TM_ENDJOB);
  xl_closedatasource(s.w());
  xl_endsession(s.w());
  xl_ic_close(s.w());
  xl_ic_disable(s.w());
  s.take();
}

// The job as the reader takes it. The spooler side writes the stream header
// itself in front of every session; a job cut off before its first session
// gets a stand-in line so that its operators can still be read.
inline Bytes withStreamHeader(const Bytes& job) {
  static const std::string mark = ") HP-PCL XL;";
  if (std::search(job.begin(), job.end(), mark.begin(), mark.end()) != job.end()) return job;
  const std::string head = ") HP-PCL XL;2;1;test\n";
  return cat(Bytes(head.begin(), head.end()), job);
}

class SplMachine : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    threads_ = plat_RunningThreads();
    install();
  }
  void TearDown() override {
    EXPECT_EQ(plat_RunningThreads(), threads_);
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  void install() {
    std::string share = ombrtest::buildDir() + "/share/";
    std::string file = share + "ombrc35.ddd";
    const char* copies[] = {file.c_str(), nullptr};
    PlatPrinterSetup s{};
    s.name = "C35";
    s.driverVersion = 2;
    s.dataFile = "ombrc35.ddd";
    s.copyFiles = copies;
    s.installDeliverables = TRUE;
    std::string build = ombrtest::buildDir();
    s.buildDir = build.c_str();
    ASSERT_TRUE(plat_InstallPrinter(&s));
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &printer_, &all));
    CdddHandle* h = cddd_Open(printer_);
    ASSERT_NE(h, nullptr);
    devmode_.assign(YNLDEVMODE_SIZE, 0);
    std::vector<BYTE> pd(PD_BLOCK_SIZE);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, devmode_.data(), pd.data(), u"C35"), 1);
    cddd_Close(h);
  }
  void setMode(DWORD mode) {
    ASSERT_EQ(SetPrinterDataW(printer_, (LPWSTR)u"UmThroughMode", REG_DWORD, (LPBYTE)&mode, sizeof mode),
              (DWORD)ERROR_SUCCESS);
  }
  void deleteMode() { DeletePrinterDataW(printer_, (LPWSTR)u"UmThroughMode"); }
  // A whole one-page job.
  Bytes onePageJob() {
    Stream s;
    jobStart(s);
    sessionStart(s, devmode_);
    page(s);
    jobEnd(s);
    return s.bytes;
  }

  HANDLE printer_ = nullptr;
  Bytes devmode_;
  size_t threads_ = 0;
};

}  // namespace spltest
