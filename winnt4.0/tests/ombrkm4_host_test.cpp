// The NT 4.0 kernel-mode graphics DLL under the engine host: ombrkm4.dll
// loaded from the driver directory of an NT 4.0 printer with engine version
// 0x20000, and devices of the sample models enabled, reset and disabled
// through the engine's services alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "control_stream.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "drvhost.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/engine_build.h"
#include "plat/engine_km_build.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"

namespace {

constexpr WORD kPrivateSize = YNLDEVMODE_DEVICE_SIZE - 220;

class Ombrkm4Host : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    mem_ = plat_EngLiveMemBlocks(0);
    modules_ = plat_EngLiveModules();
    objects_ = plat_EngLiveObjects();
  }
  void TearDown() override {
    if (host_) drvhost_Unload(host_);
    host_ = nullptr;
    for (HANDLE p : printers_) ClosePrinter(p);
    // Nothing of the engine's is left: memory of any tag, modules, objects.
    EXPECT_EQ(plat_EngLiveMemBlocks(0), mem_);
    EXPECT_EQ(plat_EngLiveModules(), modules_);
    EXPECT_EQ(plat_EngLiveObjects(), objects_);
    MachineTest::TearDown();
  }

  // An NT 4.0 printer of a sample model ("c35", "m28") with the deliverables
  // in its driver directory; its default DEVMODE as an application holds it
  // (1580 bytes and room behind them) goes to dm_.
  void install(const std::string& model) {
    std::string share = ombrtest::buildDir() + "/share/";
    std::vector<std::string> files = {share + "ombr" + model + ".ddd"};
    if (model == "m28") files.push_back(share + "ombrm28x.ddd");
    std::vector<const char*> copies;
    for (auto& f : files) copies.push_back(f.c_str());
    copies.push_back(nullptr);
    std::string data = "ombr" + model + ".ddd";
    name_ = model == "c35" ? "C35" : "M28";
    PlatPrinterSetup s{};
    s.name = name_.c_str();
    s.driverVersion = 2;
    s.dataFile = data.c_str();
    s.copyFiles = copies.data();
    s.installDeliverables = TRUE;
    std::string build = ombrtest::buildDir();
    s.buildDir = build.c_str();
    ASSERT_TRUE(plat_InstallPrinter(&s));
    std::u16string n16(name_.begin(), name_.end());
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)n16.c_str(), &printer, nullptr));
    printers_.push_back(printer);
    CdddHandle* h = cddd_Open(printer);
    ASSERT_NE(h, nullptr);
    std::vector<BYTE> whole(YNLDEVMODE_SIZE), pd(PD_BLOCK_SIZE);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, whole.data(), pd.data(), u"P"), 1);
    cddd_Close(h);
    dm_.assign(whole.begin(), whole.begin() + YNLDEVMODE_DEVICE_SIZE);
    dm_.resize(YNLDEVMODE_DEVICE_SIZE + 16, 0);
  }

  void load() {
    std::u16string n16(name_.begin(), name_.end());
    host_ = drvhost_Load(n16.c_str(), DDI_DRIVER_VERSION_NT4);
    ASSERT_NE(host_, nullptr) << GetLastError();
  }

  void set(WORD id, WORD v, WORD type = 2) {
    std::vector<BYTE> whole(YNLDEVMODE_SIZE, 0), pd(PD_BLOCK_SIZE, 0);
    memcpy(whole.data(), dm_.data(), YNLDEVMODE_DEVICE_SIZE);
    ASSERT_EQ(ctl_SetDDMValue(whole.data(), pd.data(), id, type, v), 0) << id;
    memcpy(dm_.data(), whole.data(), YNLDEVMODE_DEVICE_SIZE);
  }
  WORD driverExtra() const {
    WORD w = 0;
    memcpy(&w, dm_.data() + offsetof(DEVMODEW, dmDriverExtra), 2);
    return w;
  }

  DrvHost* host_ = nullptr;
  std::vector<HANDLE> printers_;
  std::vector<BYTE> dm_;
  std::string name_;
  size_t mem_ = 0, modules_ = 0, objects_ = 0;
};

TEST_F(Ombrkm4Host, TheEngineLoadsItByNameAndGetsTwentyFourFunctions) {
  install("c35");
  load();
  const DRVENABLEDATA* ded = drvhost_EnableData(host_);
  EXPECT_EQ(ded->iDriverVersion, (ULONG)DDI_DRIVER_VERSION_NT4);
  EXPECT_EQ(ded->c, 24u);
  // No DrvDisableDriver, no DrvStretchBltROP.
  EXPECT_EQ(GetProcAddress(drvhost_Module(host_), "DrvDisableDriver"), nullptr);
  EXPECT_EQ(drvhost_Function(host_, INDEX_DrvStretchBltROP), nullptr);
}

TEST_F(Ombrkm4Host, EverySampleModelEnablesAndDisablesADevice) {
  for (const char* model : {"c35", "m28"}) {
    SCOPED_TRACE(model);
    install(model);
    load();
    DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
    ASSERT_NE(dev, nullptr) << GetLastError();
    EXPECT_EQ(dev->gdiInfo.ulTechnology, (ULONG)DT_RASPRINTER);
    EXPECT_GT(dev->gdiInfo.ulHorzRes, 0u);
    EXPECT_EQ(dev->devInfo.iDitherFormat, (ULONG)BMF_24BPP);
    ULONG mode = 0;
    std::vector<ULONG> colors;
    ASSERT_TRUE(plat_EngPaletteInfo(plat_DwordToHandle<HPALETTE>(dev->devInfo.hpalDefault), &mode, &colors));
    EXPECT_EQ(mode, (ULONG)PAL_BGR);
    EXPECT_EQ(plat_EngSurfaceHooks(dev->hsurf), 0x4EBu);
    EXPECT_GT(plat_EngLiveMemBlocks(plat_EngTag("Dpsh")), 0u);
    drvhost_DisableDevice(host_, dev);
    EXPECT_EQ(plat_EngLiveMemBlocks(plat_EngTag("Dpsh")), 0u);
    drvhost_Unload(host_);
    host_ = nullptr;
  }
}

// The NT 4.0 DEVINFO ends before flGraphicsCaps2: 296 bytes are written.
// Its fonts are those of the user-mode build: the colour model's default
// device font Helvetica (ID 0x1002, swiss proportional 0x21) at 10.5 point
// is -(105 x 600 / 720) = -87 pixels high at 600 dpi, and the ANSI fonts are
// copies named Helvetica (0x22) and Courier (0x31) in character set 0.
TEST_F(Ombrkm4Host, TheEnginesDevinfoOfNt4IsFilledTo296Bytes) {
  install("c35");
  set(20, 600);
  set(384, 0x1002, 3);
  set(385, 105, 3);
  load();
  auto enable = drvhost_Get<PFN_DrvEnablePDEV>(host_, INDEX_DrvEnablePDEV);
  auto disable = drvhost_Get<PFN_DrvDisablePDEV>(host_, INDEX_DrvDisablePDEV);
  HDEV hdev = plat_EngCreateDevice(drvhost_EnableData(host_));
  ASSERT_TRUE(plat_EngSetDevicePrinter(hdev, drvhost_Printer(host_)));
  GDIINFO gi{};
  std::vector<BYTE> di(sizeof(DEVINFO), 0xAA);
  HSURF patterns[HS_DDI_MAX];
  memset(patterns, 0x55, sizeof patterns);
  DHPDEV p = enable(dm_.data(), nullptr, HS_DDI_MAX, patterns, sizeof gi, (ULONG*)&gi, (ULONG)di.size(),
                    (DEVINFO*)di.data(), hdev, (LPWSTR)u"P", drvhost_Printer(host_));
  ASSERT_NE(p, nullptr);
  for (size_t i = 296; i < 300; ++i) EXPECT_EQ(di[i], 0xAA) << i;
  EXPECT_NE(di[0], 0xAA);
  DEVINFO info{};
  memcpy(&info, di.data(), 296);
  EXPECT_EQ(info.cFonts, 2u);
  EXPECT_EQ(std::u16string((const char16_t*)info.lfDefaultFont.lfFaceName), u"Helvetica");
  EXPECT_EQ(info.lfDefaultFont.lfHeight, -87);
  EXPECT_EQ(info.lfDefaultFont.lfWeight, 400);
  EXPECT_EQ(info.lfDefaultFont.lfPitchAndFamily, 0x21);
  EXPECT_EQ(std::u16string((const char16_t*)info.lfAnsiVarFont.lfFaceName), u"Helvetica");
  EXPECT_EQ(info.lfAnsiVarFont.lfPitchAndFamily, 0x22);
  EXPECT_EQ(info.lfAnsiVarFont.lfHeight, -87);
  EXPECT_EQ(std::u16string((const char16_t*)info.lfAnsiFixFont.lfFaceName), u"Courier");
  EXPECT_EQ(info.lfAnsiFixFont.lfPitchAndFamily, 0x31);
  EXPECT_EQ(info.lfAnsiFixFont.lfCharSet, 0);
  for (HSURF s : patterns) EXPECT_EQ(s, nullptr);
  disable(p);
  plat_EngSetDevicePrinter(hdev, nullptr);
  plat_EngDeleteDevice(hdev);
}

// The resource binding keeps the driver's module, through which it reads
// the driver's own strings (the resource file's name among them), for as
// long as a device uses it: with a device enabled the engine holds two data
// modules, the driver's file and the resource file, and a second device
// loads neither again; the last device's end frees both.
TEST_F(Ombrkm4Host, TheDriversModuleStaysLoadedWhileADeviceUsesIt) {
  install("c35");
  load();
  DrvHostDevice* first = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(plat_EngLiveModules(), modules_ + 2);
  DrvHostDevice* second = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(plat_EngLiveModules(), modules_ + 2);
  drvhost_DisableDevice(host_, first);
  EXPECT_EQ(plat_EngLiveModules(), modules_ + 2);
  drvhost_DisableDevice(host_, second);
  EXPECT_EQ(plat_EngLiveModules(), modules_);
}

TEST_F(Ombrkm4Host, MissingArgumentsAndForeignDevmodesAreRefused) {
  install("c35");
  load();
  auto enable = drvhost_Get<PFN_DrvEnablePDEV>(host_, INDEX_DrvEnablePDEV);
  HDEV hdev = plat_EngCreateDevice(drvhost_EnableData(host_));
  ASSERT_TRUE(plat_EngSetDevicePrinter(hdev, drvhost_Printer(host_)));
  GDIINFO gi{};
  DEVINFO di{};
  EXPECT_EQ(
      enable(dm_.data(), nullptr, 0, nullptr, sizeof gi, (ULONG*)&gi, sizeof di, &di, hdev, nullptr, nullptr),
      nullptr);
  EXPECT_EQ(enable(dm_.data(), nullptr, 0, nullptr, sizeof gi, nullptr, sizeof di, &di, hdev, nullptr,
                   drvhost_Printer(host_)),
            nullptr);
  DEVMODEW bare{};
  bare.dmSize = sizeof bare;
  SetLastError(0);
  EXPECT_EQ(enable(&bare, nullptr, 0, nullptr, sizeof gi, (ULONG*)&gi, sizeof di, &di, hdev, nullptr,
                   drvhost_Printer(host_)),
            nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // A device whose printer names no driver file cannot start its resources.
  HDEV orphan = plat_EngCreateDevice(drvhost_EnableData(host_));
  EXPECT_EQ(enable(dm_.data(), nullptr, 0, nullptr, sizeof gi, (ULONG*)&gi, sizeof di, &di, orphan, nullptr,
                   drvhost_Printer(host_)),
            nullptr);
  plat_EngDeleteDevice(orphan);
  plat_EngSetDevicePrinter(hdev, nullptr);
  plat_EngDeleteDevice(hdev);
}

TEST_F(Ombrkm4Host, ApplicationMarginsAreTakenOnlyInMarginMode) {
  install("c35");
  load();
  set(387, 1, 3);
  set(5, kPrivateSize + 10, 3);
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(driverExtra(), kPrivateSize);  // the margins were taken
  drvhost_DisableDevice(host_, dev);

  set(387, 0, 3);
  set(5, kPrivateSize + 10, 3);
  dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(driverExtra(), kPrivateSize + 10);  // left as it was
  drvhost_DisableDevice(host_, dev);
}

TEST_F(Ombrkm4Host, AResetKeepsTheNewDeviceAndRefusesStrangers) {
  install("m28");
  load();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(dev, nullptr);
  set(8, 11);  // another paper
  EXPECT_TRUE(drvhost_ResetDevice(host_, &dev, dm_.data(), u"P"));
  auto reset = drvhost_Get<PFN_DrvResetPDEV>(host_, INDEX_DrvResetPDEV);
  std::vector<BYTE> stranger(64, 0);
  SetLastError(0);
  EXPECT_FALSE(reset(dev->dhpdev, (DHPDEV)stranger.data()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(reset(dev->dhpdev, dev->dhpdev));
  drvhost_DisableDevice(host_, dev);
}

TEST_F(Ombrkm4Host, EntriesNotBuiltYetFailWithInvalidParameter) {
  install("c35");
  load();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(dev, nullptr);
  auto widths = drvhost_Get<BOOL (*)(DHPDEV, FONTOBJ*, ULONG, ULONG*, PVOID, ULONG)>(
      host_, INDEX_DrvQueryAdvanceWidths);
  SetLastError(0);
  EXPECT_FALSE(widths(dev->dhpdev, nullptr, 0, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  drvhost_DisableDevice(host_, dev);
}

// ---- documents: the control stream -------------------------------------------------

class Ombrkm4Document : public Ombrkm4Host {
 protected:
  // Prints `pages` empty pages of a document through the engine host and
  // answers the one spooled job's bytes; its writes go to writes_.
  std::vector<uint8_t> print(int pages) {
    if (host_) drvhost_Unload(host_);
    host_ = nullptr;
    load();
    DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
    EXPECT_NE(dev, nullptr);
    if (!dev) return {};
    EXPECT_TRUE(drvhost_StartDoc(host_, dev, u"Blank"));
    for (int i = 0; i < pages; ++i) {
      EXPECT_TRUE(drvhost_StartPage(host_, dev));
      EXPECT_TRUE(drvhost_SendPage(host_, dev));
    }
    EXPECT_TRUE(drvhost_EndDoc(host_, dev, 0));
    drvhost_DisableDevice(host_, dev);
    auto jobs = plat_GetJobs(name_.c_str());
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.empty()) return {};
    writes_ = jobs.back().writes;
    return jobs.back().data;
  }
  std::vector<ctlstream::Item> split(const std::vector<uint8_t>& stream) {
    std::vector<ctlstream::Item> items;
    std::string error;
    EXPECT_TRUE(ctlstream::split(stream, &items, &error)) << error;
    return items;
  }
  std::vector<PlatJobWrite> writes_;
};

// An escape on a device's surface.
ULONG escape(DrvHost* host, DrvHostDevice* dev, ULONG iEsc, ULONG cjIn, const void* pvIn, ULONG cjOut = 0,
             void* pvOut = nullptr) {
  auto f = drvhost_Get<ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(host, INDEX_DrvEscape);
  SURFOBJ* so = EngLockSurface(dev->hsurf);
  const ULONG r = f(so, iEsc, cjIn, (PVOID)pvIn, cjOut, pvOut);
  EngUnlockSurface(so);
  return r;
}

std::string readText(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  return text;
}

void writeFile(const std::string& path, const void* bytes, size_t n) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes, 1, n, f);
  fclose(f);
}

// The golden stream of a blank page on the colour model, with its listing
// beside it (platform/testsupport/testdata/control/): the spooler side's
// tests read the stream. OMBR_UPDATE_GOLDEN=1 writes both anew.
TEST_F(Ombrkm4Document, ABlankPageGivesTheGoldenStreamInTheProtocolsOrder) {
  install("c35");
  const std::vector<uint8_t> stream = print(1);
  const auto items = split(stream);
  const std::vector<int> expected = {128, 130,                 // document start
                                     150, 152,                 // page start before the job
                                     142, 151, 153, 154, 155,  // the lazy job start
                                     150, 152,                 // the job's graphics state
                                     145, 145,  // job start, version (after BeginSession, OpenDataSource)
                                     141, 154, 155, 138,  // physical page start
                                     145, 137,            // logical page start
                                     145, 139, 140, 145,  // page ends
                                     155, 145, 131};      // document end
  EXPECT_EQ(ctlstream::codes(items), expected);
  // The operators, with the page commands standing for their pages, are a
  // sound PCL XL job.
  const pxl::Result xl = pxl::decode(ctlstream::pclxlJob(items));
  EXPECT_TRUE(xl.ok) << xl.describe();
  // Session operators where the protocol puts them.
  std::vector<std::string> ops;
  for (const auto& it : items)
    if (!it.command) ops.push_back(pxl::operatorName(it.op));
  ASSERT_GE(ops.size(), 4u);
  EXPECT_EQ(ops.front(), "BeginSession");
  EXPECT_EQ(ops[1], "OpenDataSource");
  EXPECT_EQ(ops[ops.size() - 2], "CloseDataSource");
  EXPECT_EQ(ops.back(), "EndSession");
  // 131 is in the job's last engine write, at its end.
  ASSERT_FALSE(writes_.empty());
  const std::vector<uint8_t> tail(stream.end() - 5, stream.end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{0xC0, 131, 0xF8, 0xFF, 0xFF}));
  EXPECT_GE(writes_.back().taken, 5u);

  const std::string dir = std::string(OMBR_SOURCE_DIR) + "/platform/testsupport/testdata/control/";
  const std::string list = ctlstream::listing(items);
  if (getenv("OMBR_UPDATE_GOLDEN")) {
    writeFile(dir + "blank_c35.bin", stream.data(), stream.size());
    writeFile(dir + "blank_c35.txt", list.data(), list.size());
  }
  EXPECT_EQ(list, readText(dir + "blank_c35.txt"));
  const std::string golden = readText(dir + "blank_c35.bin");
  EXPECT_EQ(golden.size(), stream.size());
}

TEST_F(Ombrkm4Document, TwoUpAndPosterJobsStoreAndWriteOutTheirPages) {
  struct Setting {
    WORD id, value, type;
  };
  struct Case {
    const char* name;
    std::vector<Setting> settings;
  };
  // Automatic colour stores each sheet until its colour is known; a poster
  // (2 x 2 by default) stores its page and writes it out once per tile.
  const std::vector<Case> cases = {{"2-up", {{270, 0, 3}, {295, 2, 3}}},
                                   {"poster", {{321, 1, 3}}},
                                   {"2-up frames", {{295, 2, 3}, {1337, 1, 1}}},
                                   {"poster marks", {{321, 1, 3}, {1285, 1, 1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install("c35");
    for (const Setting& s : c.settings) set(s.id, s.value, s.type);
    const auto codes = ctlstream::codes(split(print(3)));
    if (std::string(c.name) != "2-up frames") {
      for (int code : {132, 133, 134, 135, 136}) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
      }
    }
    EXPECT_EQ(codes.back(), 131);
    if (std::string(c.name).rfind("poster", 0) == 0) {
      EXPECT_EQ(std::count(codes.begin(), codes.end(), 136), 4 * 3);
    }
    if (std::string(c.name) == "poster marks") {
      // Twelve crop-mark lines on each stored page, under the whole sheet's matrix.
      const auto items = split(plat_GetJobs(name_.c_str()).back().data);
      const pxl::Result xl = pxl::decode(ctlstream::pclxlJob(items));
      EXPECT_TRUE(xl.ok) << xl.describe();
      size_t paints = 0;
      for (const auto& it : items) paints += !it.command && pxl::operatorName(it.op) == "PaintPath";
      EXPECT_EQ(paints, 12u * 3);
    }
    if (std::string(c.name) == "2-up frames") {
      // Four lines around each page: two on the first sheet, one on the last.
      const auto items = split(plat_GetJobs(name_.c_str()).back().data);
      const pxl::Result xl = pxl::decode(ctlstream::pclxlJob(items));
      EXPECT_TRUE(xl.ok) << xl.describe();
      size_t paints = 0;
      for (const auto& it : items) paints += !it.command && pxl::operatorName(it.op) == "PaintPath";
      EXPECT_EQ(paints, 12u);
    }
    plat_ClearJobs();
  }
}

// The settings escapes forward what they receive once the document has
// started; a locked batch changes and writes nothing; stamps are bracketed.
TEST_F(Ombrkm4Document, SettingsEscapesForwardIntoTheStreamOnceTheDocumentStarted) {
  install("c35");
  load();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(dev, nullptr);
  std::vector<BYTE> devmode(YNLDEVMODE_SIZE), printerData(PD_BLOCK_SIZE);
  ASSERT_EQ(escape(host_, dev, 0x5002, 0, nullptr, (ULONG)devmode.size(), devmode.data()), 1u);
  // Before the document: only the PDEV's copy changes (nothing to write to).
  EXPECT_EQ(escape(host_, dev, 0x5005, (ULONG)devmode.size(), devmode.data()), 1u);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Doc"));
  EXPECT_EQ(escape(host_, dev, 0x5005, (ULONG)devmode.size(), devmode.data()), 1u);          // 150
  EXPECT_EQ(escape(host_, dev, 0x500B, (ULONG)printerData.size(), printerData.data()), 1u);  // 151
  // A job-header block: its size is the block's own (count 1, slot 8: 28
  // bytes); one that claims more than the input, or more than 32 bits,
  // fails without a byte forwarded.
  std::vector<BYTE> jcl(28, 0);
  const DWORD count = 1, slot = 8;
  memcpy(jcl.data(), &count, 4);
  memcpy(jcl.data() + 4, &slot, 4);
  EXPECT_EQ(escape(host_, dev, 0x5025, (ULONG)jcl.size(), jcl.data()), 1u);  // 156
  EXPECT_EQ(escape(host_, dev, 0x5025, (ULONG)jcl.size() - 1, jcl.data()), (ULONG)-1);
  const DWORD huge = 0x40000000;
  memcpy(jcl.data(), &huge, 4);
  EXPECT_EQ(escape(host_, dev, 0x5025, (ULONG)jcl.size(), jcl.data()), (ULONG)-1);
  // Page information: a wrong size fails; outside a page it is all zero.
  std::vector<BYTE> info(44, 0xAA);
  EXPECT_EQ(escape(host_, dev, 0x5001, 0, nullptr, 40, info.data()), (ULONG)-1);
  EXPECT_EQ(escape(host_, dev, 0x5001, 0, nullptr, 44, info.data()), 1u);
  EXPECT_EQ(info, std::vector<BYTE>(44, 0));
  EXPECT_TRUE(drvhost_StartPage(host_, dev));
  EXPECT_TRUE(drvhost_SendPage(host_, dev));
  // With the job header out, a batch is locked: answered 1, nothing written.
  const WORD open = 0, close = 1;
  EXPECT_EQ(escape(host_, dev, 0x5021, sizeof open, &open), 1u);
  EXPECT_EQ(escape(host_, dev, 0x5005, (ULONG)devmode.size(), devmode.data()), 1u);
  EXPECT_EQ(escape(host_, dev, 0x500B, (ULONG)printerData.size(), printerData.data()), 1u);
  EXPECT_EQ(escape(host_, dev, 0x5021, sizeof close, &close), 1u);
  EXPECT_TRUE(drvhost_EndDoc(host_, dev, 0));
  drvhost_DisableDevice(host_, dev);
  auto jobs = plat_GetJobs(name_.c_str());
  ASSERT_EQ(jobs.size(), 1u);
  const std::vector<int> codes = ctlstream::codes(split(jobs[0].data));
  const std::vector<int> head(codes.begin(), codes.begin() + 6);
  EXPECT_EQ(head, (std::vector<int>{128, 130, 150, 151, 156, 150}));
  // Besides the escapes' own: the page start's DEVMODE, the job start's
  // printer data and the job's graphics state.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 150), 3);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 151), 2);
  const std::vector<int> tail(codes.end() - 4, codes.end());
  EXPECT_EQ(tail, (std::vector<int>{145, 155, 145, 131}));
}

// A reset while the job is open: the new device goes on with the job's
// DEVMODE, taking from the DEVMODE of the reset only the orientation (7),
// the paper size (8), its length (9) and width (10), the default source
// (13) and the form name (19); the copies (12) and duplex (16) it asks for
// are not taken.
TEST_F(Ombrkm4Document, AResetOfAnOpenJobTakesOnlyThePaperOrientationSourceAndForm) {
  install("c35");
  load();
  struct Value {
    WORD id;
    WORD was, asked;
    bool taken;
  } const values[] = {{7, 1, 2, true},  {8, 9, 11, true},  {9, 2970, 2100, true}, {10, 2100, 1480, true},
                      {13, 7, 2, true}, {12, 1, 3, false}, {16, 1, 2, false}};
  std::vector<BYTE> whole(YNLDEVMODE_SIZE, 0), pd(PD_BLOCK_SIZE, 0);
  memcpy(whole.data(), dm_.data(), YNLDEVMODE_DEVICE_SIZE);
  auto application = [&](bool asked) {
    for (const Value& v : values)
      EXPECT_EQ(ctl_SetDDMValue(whole.data(), pd.data(), v.id, 2, asked ? v.asked : v.was), 0) << v.id;
    EXPECT_EQ(ctl_SetDDMValue(whole.data(), pd.data(), 19, DDMT_STRING, (DWORD_PTR)(asked ? u"A5" : u"A4")),
              0);
    std::vector<BYTE> dm(whole.begin(), whole.begin() + YNLDEVMODE_DEVICE_SIZE);
    dm.resize(YNLDEVMODE_DEVICE_SIZE + 16, 0);
    return dm;
  };
  std::vector<BYTE> first = application(false);
  DrvHostDevice* dev = drvhost_EnableDevice(host_, first.data(), u"P");
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Doc"));
  EXPECT_TRUE(drvhost_StartPage(host_, dev));
  EXPECT_TRUE(drvhost_SendPage(host_, dev));  // the job is open
  std::vector<BYTE> asked = application(true);
  const DWORD jobId = dev->jobId;
  ASSERT_TRUE(drvhost_ResetDevice(host_, &dev, asked.data(), u"P"));
  dev->jobId = jobId;
  std::vector<BYTE> now(YNLDEVMODE_SIZE, 0);
  ASSERT_EQ(escape(host_, dev, 0x5002, 0, nullptr, YNLDEVMODE_SIZE, now.data()), 1u);
  for (const Value& v : values)
    EXPECT_EQ(CoreDDM_GetValueEx(now.data(), pd.data(), v.id, 2), (DWORD_PTR)(v.taken ? v.asked : v.was))
        << v.id;
  const auto* form = (const char16_t*)CoreDDM_GetValueEx(now.data(), pd.data(), 19, DDMT_STRING);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(std::u16string(form), u"A5");
  EXPECT_TRUE(drvhost_StartPage(host_, dev));
  EXPECT_TRUE(drvhost_SendPage(host_, dev));
  EXPECT_TRUE(drvhost_EndDoc(host_, dev, 0));
  drvhost_DisableDevice(host_, dev);
}

// The stamp-mode escape answers the value it was last given, whether the
// switch it asked for was made or not: a job without a stamp refuses stamp
// drawing (1), and any value but 1 switches it off.
TEST_F(Ombrkm4Document, TheStampModeEscapeAnswersTheValueLastGiven) {
  install("c35");
  load();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Doc"));
  ASSERT_TRUE(drvhost_StartPage(host_, dev));
  const LONG offset[2] = {0, 0};
  ASSERT_EQ(escape(host_, dev, 0x5004, sizeof offset, offset), 1u);  // the page is open
  struct Case {
    DWORD value;
    ULONG answer;
  } cases[] = {{1, (ULONG)-1}, {2, 1}, {0, 1}, {7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(escape(host_, dev, 0x5003, sizeof c.value, &c.value), c.answer);
    DWORD mode = 0xAA;
    EXPECT_EQ(escape(host_, dev, 0x5003, 0, nullptr, sizeof mode, &mode), 1u);
    EXPECT_EQ(mode, c.value);
  }
  EXPECT_TRUE(drvhost_SendPage(host_, dev));
  EXPECT_TRUE(drvhost_EndDoc(host_, dev, 0));
  drvhost_DisableDevice(host_, dev);
}

TEST_F(Ombrkm4Document, AFormRegistrationJobWritesTimeMarksButNoSession) {
  install("c35");
  set(339, 1, 3);
  const auto items = split(print(1));
  for (const auto& it : items) {
    if (it.command) continue;
    const std::string name = pxl::operatorName(it.op);
    EXPECT_TRUE(name != "BeginSession" && name != "OpenDataSource" && name != "CloseDataSource" &&
                name != "EndSession")
        << name;
  }
  const auto codes = ctlstream::codes(items);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 145), codes.end());
  EXPECT_EQ(codes.back(), 131);
}

TEST_F(Ombrkm4Document, ADocumentAfterAResetGoesOnWithoutANewStart) {
  install("c35");
  load();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Doc"));
  EXPECT_TRUE(drvhost_StartPage(host_, dev));
  EXPECT_TRUE(drvhost_SendPage(host_, dev));
  const DWORD jobId = dev->jobId;
  ASSERT_TRUE(drvhost_ResetDevice(host_, &dev, dm_.data(), u"P"));
  dev->jobId = jobId;
  auto start = drvhost_Get<PFN_DrvStartDoc>(host_, INDEX_DrvStartDoc);
  SURFOBJ* so = EngLockSurface(dev->hsurf);
  EXPECT_TRUE(start(so, (LPWSTR)u"Doc", jobId));
  EngUnlockSurface(so);
  EXPECT_TRUE(drvhost_StartPage(host_, dev));
  EXPECT_TRUE(drvhost_SendPage(host_, dev));
  EXPECT_TRUE(drvhost_EndDoc(host_, dev, 0));
  drvhost_DisableDevice(host_, dev);
  auto jobs = plat_GetJobs(name_.c_str());
  ASSERT_EQ(jobs.size(), 1u);
  const auto codes = ctlstream::codes(split(jobs[0].data));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 128), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 130), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 138), 2);
  EXPECT_EQ(codes.back(), 131);
}

TEST_F(Ombrkm4Document, AStartDocWhoseCommandsCannotBeWrittenFails) {
  install("c35");
  load();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Doc"));
  EXPECT_TRUE(drvhost_StartPage(host_, dev));
  EXPECT_TRUE(drvhost_SendPage(host_, dev));
  // The job's flush fails: nothing more reaches the spooler.
  plat_FailPrinterWriteAfter(1, PLAT_WRITE_FAIL, 0, ERROR_WRITE_FAULT);
  EXPECT_TRUE(drvhost_EndDoc(host_, dev, 0));
  plat_FailPrinterWriteAfter(0, 0, 0, 0);
  // The next document cannot write 128 and 130: it fails, and so do its pages.
  SetLastError(0);
  EXPECT_FALSE(drvhost_StartDoc(host_, dev, u"Doc2"));
  EXPECT_FALSE(drvhost_StartPage(host_, dev));
  drvhost_EndDoc(host_, dev, 0);
  drvhost_DisableDevice(host_, dev);
}

// A document that ends with a page open marks the job's end (time mark 5)
// before that page ends: the shared job control's order.
TEST_F(Ombrkm4Document, AJobEndingWithAPageOpenMarksItsEndFirst) {
  install("c35");
  load();
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), u"P");
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(drvhost_StartDoc(host_, dev, u"Doc"));
  EXPECT_TRUE(drvhost_StartPage(host_, dev));
  // The paper-offset escape opens the page and sets its stamp matrix.
  const LONG offset[2] = {0, 0};
  EXPECT_EQ(escape(host_, dev, 0x5004, sizeof offset, offset), 1u);
  EXPECT_TRUE(drvhost_EndDoc(host_, dev, 0));
  drvhost_DisableDevice(host_, dev);
  const auto items = split(plat_GetJobs(name_.c_str()).back().data);
  std::vector<int> marks;
  for (const auto& it : items)
    if (it.command && it.code == 145) marks.push_back(it.payload.at(0));
  EXPECT_EQ(marks, (std::vector<int>{1, 6, 2, 5, 4, 3, 5}));
}

}  // namespace
