// Test support for the kernel build's drawing: a device of the colour sample
// model enabled in-process through the kernel's own DDI handlers (over the
// platform's engine), engine objects made the engine's way, and the output
// buffer taken and read back: the private commands of the control stream
// apart, the object kinds of SetColorSpace removed as the spooler side
// removes them, the rest decoded with the strict PCL XL reader.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "engine_objects.h"
#include "km_ddi.h"
#include "km_platform.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/engine_build.h"
#include "plat/engine_km_build.h"
#include "printerdata/printerdata.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"

namespace kmtest {

using Bytes = std::vector<uint8_t>;

// A control stream split into what the spooler side reads: the PCL XL
// operators (decoded) and the private commands, each with the index of the
// operator it stands before.
struct Stream {
  pxl::Result xl;
  struct Command {
    int code;
    size_t beforeOp;
  };
  std::vector<Command> commands;
  std::vector<int> codes() const {
    std::vector<int> c;
    for (const Command& k : commands) c.push_back(k.code);
    return c;
  }
  const pxl::Job& job() const { return xl.job; }
  std::vector<uint8_t> tags() const { return xl.job.tags(); }
  size_t count(uint8_t tag) const { return xl.job.all(tag).size(); }
};

// Splits the bytes: "ubyte k, attribute 254" out of SetColorSpace, private
// commands (ubyte code, attribute 255, operator 0xFF, optional payload) out.
inline Stream split(const Bytes& in) {
  Bytes out;
  std::vector<std::pair<int, size_t>> at;  // code, offset in `out`
  for (size_t i = 0; i < in.size(); ++i) {
    if (i + 4 < in.size() && in[i] == 0xC0 && in[i + 2] == 0xF8 && in[i + 3] == 0xFE && in[i + 4] == 0x6A) {
      i += 3;
      continue;
    }
    if (i + 4 < in.size() && in[i] == 0xC0 && in[i + 2] == 0xF8 && in[i + 3] == 0xFF && in[i + 4] == 0xFF) {
      at.push_back({in[i + 1], out.size()});
      i += 4;
      if (i + 2 < in.size() && in[i + 1] == 0xFB) {
        i += 2 + in[i + 2];
      } else if (i + 5 < in.size() && in[i + 1] == 0xFA) {
        i += 5 + (in[i + 2] | in[i + 3] << 8 | in[i + 4] << 16 | (size_t)in[i + 5] << 24);
      }
      continue;
    }
    out.push_back(in[i]);
  }
  Stream s;
  s.xl = pxl::decodeFragment(out, pxl::Start::Page);
  for (auto [code, offset] : at) {
    size_t n = 0;
    while (n < s.xl.job.ops.size() && s.xl.job.ops[n].offset < offset) ++n;
    s.commands.push_back({code, n});
  }
  return s;
}

using ombrtest::fx;
using ombrtest::pathPoints;
using ombrtest::Pt;

class KmDraw : public ombrtest::MachineTest {
 protected:
  // A PDEV as DrvEnablePDEV leaves it, made by hand: the shared PDEV code's
  // heaps are the system's in a test program, not the kernel's. It carries
  // the colour model's default DEVMODE and printer data, writes to a RAW
  // spooler job, and owns a device surface of the engine device made from
  // the driver's table, so the engine realizes brushes through the driver.
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    std::string share = ombrtest::buildDir() + "/share/";
    const std::string file = share + "ombrc35.ddd";
    const char* copies[] = {file.c_str(), nullptr};
    PlatPrinterSetup s{};
    s.name = "C35";
    s.driverVersion = 2;
    s.dataFile = "ombrc35.ddd";
    s.copyFiles = copies;
    ASSERT_TRUE(plat_InstallPrinter(&s));
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &printer_, nullptr));
    CdddHandle* h = cddd_Open(printer_);
    ASSERT_NE(h, nullptr);
    std::vector<BYTE> whole(YNLDEVMODE_SIZE);
    pd_.assign(PD_BLOCK_SIZE, 0);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, whole.data(), pd_.data(), u"P"), 1);
    cddd_Close(h);
    DOC_INFO_1W di{(LPWSTR)u"Doc", nullptr, (LPWSTR)u"RAW"};
    ASSERT_NE(StartDocPrinterW(printer_, 1, (BYTE*)&di), 0u);

    pdev_ = (PDEV*)calloc(1, PDEV_BLOCK_SIZE);
    pdev_->dwSignature = PDEV_SIGNATURE;
    *pdev_EndSignature(pdev_) = PDEV_SIGNATURE;
    memcpy(pdev_->devmode, whole.data(), YNLDEVMODE_SIZE);
    pdev_->pPrinterData = pd_.data();
    pdev_->hPrinter = printer_;
    pdev_->hHeap = HEAPCREATE();
    part_ = (PdevBuildPart*)calloc(1, sizeof(PdevBuildPart));
    pdev_->pBuild = part_;
    // In a document, with a page open: job control lets drawing start.
    pdev_->job.pageCtrl.state =
        PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN | PAGECTRL_LOGICAL_OPEN;
    psinitbuf(pdev_);
    ASSERT_TRUE(km_ImageLinkCreate(pdev_));
    pdev_AddLive(pdev_);

    ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded_, &ded_));
    hdev_ = plat_EngCreateDevice(&ded_);
    pdev_->hEngDevice = hdev_;
    plat_EngSetDevicePdev(hdev_, (DHPDEV)pdev_);
    hsurf_ = EngCreateDeviceSurface((DHSURF)pdev_, SIZEL{4800, 6800}, BMF_24BPP);
    ASSERT_TRUE(EngAssociateSurface(hsurf_, hdev_, 0));
    so_ = EngLockSurface(hsurf_);
    ASSERT_NE(so_, nullptr);
    // The page start clears the graphics state.
    init_cgs(pdev_);
    take();
  }
  void TearDown() override {
    objects_.clear();
    if (so_) EngUnlockSurface(so_);
    if (hsurf_) EngDeleteSurface(hsurf_);
    if (hdev_) plat_EngDeleteDevice(hdev_);
    if (pdev_) {
      pdev_RemoveLive(pdev_);
      km_ImageLinkFree(pdev_);
      init_cgs(pdev_);
      HEAPDESTROY(pdev_->hHeap);
      free(part_);
      free(pdev_);
    }
    if (printer_) {
      EndDocPrinter(printer_);
      ClosePrinter(printer_);
    }
    MachineTest::TearDown();
  }

  PDEV* pdev() { return pdev_; }
  // What the PDEV wrote since the last take: the engine's writes to the
  // spooler job (the buffer flushed first), then empty.
  Bytes take() {
    psflush(pdev());
    Bytes out;
    const auto jobs = plat_GetJobs("C35");
    if (!jobs.empty() && jobs.back().data.size() > consumed_) {
      out.assign(jobs.back().data.begin() + (ptrdiff_t)consumed_, jobs.back().data.end());
      consumed_ = jobs.back().data.size();
    }
    KmOutBuf* b = km_OutBuf(pdev());
    out.insert(out.end(), b->bytes, b->bytes + b->count);
    psinitbuf(pdev());
    return out;
  }
  Stream stream() {
    Stream s = split(take());
    EXPECT_TRUE(s.xl.ok) << s.xl.describe();
    return s;
  }
  // The next engine write fails: a full buffer that cannot be flushed.
  void failOutput() { pdev()->dwStateFlags |= PDEVF_OUTPUTFAILED; }

  PATHOBJ* path() { return objects_.path(); }
  PATHOBJ* polygon(const std::vector<POINTFIX>& pts, bool close = true) {
    return objects_.polygon(pts, close);
  }
  PATHOBJ* rect(int l, int t, int r, int b) { return polygon({fx(l, t), fx(r, t), fx(r, b), fx(l, b)}); }
  CLIPOBJ* clipRect(LONG l, LONG t, LONG r, LONG b) { return objects_.clipRect(l, t, r, b); }
  CLIPOBJ* clipTrivial() { return objects_.clipTrivial(); }
  CLIPOBJ* clipPath(PATHOBJ* outline) {
    RECTFX b;
    PATHOBJ_vGetBounds(outline, &b);
    return objects_.clipComplex({RECTL{b.xLeft >> 4, b.yTop >> 4, (b.xRight >> 4) + 1, (b.yBottom >> 4) + 1}},
                                outline);
  }
  BRUSHOBJ* solid(ULONG colour) { return objects_.solid(colour); }
  // A bitmap over the caller's rows (`delta` bytes each, the bottom row
  // first in memory when bottomUp).
  SURFOBJ* bitmap(LONG cx, LONG cy, ULONG format, const void* bits = nullptr, LONG delta = 0,
                  bool bottomUp = false) {
    return objects_.bitmap(cx, cy, format, bits, delta, bottomUp);
  }
  XLATEOBJ* table(const std::vector<ULONG>& t) { return objects_.table(t); }
  BRUSHOBJ* pattern(SURFOBJ* bits, XLATEOBJ* xlo, ULONG hatch = HS_DDI_MAX) {
    return objects_.pattern(so_, bits, xlo, hatch);
  }
  XFORMOBJ* xform(const XFORML& m) { return objects_.xform(m); }
  static LINEATTRS cosmetic() {
    LINEATTRS la{};
    la.elWidth.l = 1;
    la.eMiterLimit = 10;
    return la;
  }

  HANDLE printer_ = nullptr;
  std::vector<BYTE> pd_;
  PDEV* pdev_ = nullptr;
  PdevBuildPart* part_ = nullptr;
  size_t consumed_ = 0;
  DRVENABLEDATA ded_{};
  HDEV hdev_ = nullptr;
  HSURF hsurf_ = nullptr;
  SURFOBJ* so_ = nullptr;
  ombrtest::EngineObjects objects_;
};

}  // namespace kmtest
