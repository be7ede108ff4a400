// Test support for the kernel build's drawing: a device of the colour sample
// model enabled in-process through the kernel's own DDI handlers (over the
// platform's engine), engine objects made the engine's way, and the output
// buffer taken and read back: the private commands of the control stream
// apart, the object kinds of SetColorSpace removed as the spooler side
// removes them, the rest decoded with the strict PCL XL reader.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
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

struct Pt {
  int x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};
inline std::ostream& operator<<(std::ostream& os, const Pt& p) {
  return os << "(" << p.x << "," << p.y << ")";
}

// A LinePath's points in absolute device pixels from the current point
// `cur` (advanced): an end point, or a run of absolute or relative points of
// the run's point type.
inline std::vector<Pt> pathPoints(const pxl::Operator& op, Pt& cur) {
  std::vector<Pt> out;
  if (const pxl::Attribute* e = op.find(0x45)) {
    out.push_back(Pt{(int)e->value.at(0), (int)e->value.at(1)});
    cur = out.back();
    return out;
  }
  const bool rel = op.tag == 0x9D || op.tag == 0x95;
  const int n = (int)op.num(0x4D);
  const int type = (int)op.num(0x50);
  size_t at = 0;
  auto read = [&]() -> int {
    const std::vector<uint8_t>& d = op.data;
    int v;
    switch (type) {
      case 0:
        v = d.at(at);
        at += 1;
        break;
      case 1:
        v = (int8_t)d.at(at);
        at += 1;
        break;
      case 2:
        v = d.at(at) | d.at(at + 1) << 8;
        at += 2;
        break;
      default:
        v = (int16_t)(d.at(at) | d.at(at + 1) << 8);
        at += 2;
        break;
    }
    return v;
  };
  for (int i = 0; i < n; ++i) {
    const int x = read();
    const int y = read();
    cur = rel ? Pt{cur.x + x, cur.y + y} : Pt{x, y};
    out.push_back(cur);
  }
  return out;
}

// A path of pixel points (28.4 in the engine).
inline POINTFIX fx(int x, int y) { return POINTFIX{x * 16, y * 16}; }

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
    for (PATHOBJ* p : paths_) EngDeletePath(p);
    for (CLIPOBJ* c : clips_) plat_EngDeleteClip(c);
    for (BRUSHOBJ* b : brushes_) plat_EngDeleteBrush(b);
    for (XLATEOBJ* x : xlates_) plat_EngDeleteXlate(x);
    for (XFORMOBJ* x : xforms_) plat_EngDeleteXform(x);
    for (SURFOBJ* s : bitmaps_) {
      HSURF h = s->hsurf;
      EngUnlockSurface(s);
      EngDeleteSurface(h);
    }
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

  PATHOBJ* path() {
    paths_.push_back(plat_EngCreatePath());
    return paths_.back();
  }
  PATHOBJ* polygon(const std::vector<POINTFIX>& pts, bool close = true) {
    PATHOBJ* p = path();
    plat_EngPathMoveTo(p, pts[0]);
    plat_EngPathLinesTo(p, pts.data() + 1, (ULONG)pts.size() - 1);
    if (close) plat_EngPathCloseFigure(p);
    return p;
  }
  PATHOBJ* rect(int l, int t, int r, int b) { return polygon({fx(l, t), fx(r, t), fx(r, b), fx(l, b)}); }
  CLIPOBJ* clipRect(LONG l, LONG t, LONG r, LONG b) {
    RECTL rc{l, t, r, b};
    clips_.push_back(plat_EngCreateClipRect(&rc));
    return clips_.back();
  }
  CLIPOBJ* clipTrivial() {
    clips_.push_back(plat_EngCreateClipTrivial());
    return clips_.back();
  }
  CLIPOBJ* clipPath(PATHOBJ* outline) {
    RECTFX b;
    PATHOBJ_vGetBounds(outline, &b);
    RECTL rc{b.xLeft >> 4, b.yTop >> 4, (b.xRight >> 4) + 1, (b.yBottom >> 4) + 1};
    clips_.push_back(plat_EngCreateClipComplex(&rc, 1, outline));
    return clips_.back();
  }
  BRUSHOBJ* solid(ULONG colour) {
    brushes_.push_back(plat_EngCreateSolidBrush(colour, colour));
    return brushes_.back();
  }
  // A bitmap over the caller's rows (`delta` bytes each, the bottom row
  // first in memory when bottomUp).
  SURFOBJ* bitmap(LONG cx, LONG cy, ULONG format, const void* bits = nullptr, LONG delta = 0,
                  bool bottomUp = false) {
    SIZEL size{cx, cy};
    HBITMAP h = EngCreateBitmap(size, delta, format, bottomUp ? 0 : BMF_TOPDOWN, (PVOID)bits);
    SURFOBJ* s = EngLockSurface((HSURF)h);
    bitmaps_.push_back(s);
    return s;
  }
  XLATEOBJ* table(const std::vector<ULONG>& t) {
    xlates_.push_back(plat_EngCreateXlateTable(t.data(), (ULONG)t.size(), nullptr, 0));
    return xlates_.back();
  }
  BRUSHOBJ* pattern(SURFOBJ* bits, XLATEOBJ* xlo, ULONG hatch = HS_DDI_MAX) {
    brushes_.push_back(plat_EngCreatePatternBrush(so_, bits, nullptr, xlo, hatch, 0));
    return brushes_.back();
  }
  XFORMOBJ* xform(const XFORML& m) {
    xforms_.push_back(plat_EngCreateXform(&m));
    return xforms_.back();
  }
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
  std::vector<PATHOBJ*> paths_;
  std::vector<CLIPOBJ*> clips_;
  std::vector<BRUSHOBJ*> brushes_;
  std::vector<XLATEOBJ*> xlates_;
  std::vector<XFORMOBJ*> xforms_;
  std::vector<SURFOBJ*> bitmaps_;
};

}  // namespace kmtest
