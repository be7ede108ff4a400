#include "drvhost.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/engine_build.h"
#include "plat/engine_km_build.h"
#include "plat/engine_text_build.h"
#include "spl_route.h"

struct DrvHost {
  HANDLE printer = nullptr;
  HMODULE module = nullptr;
  DRVENABLEDATA ded{};
  std::vector<DRVFN> table;
  ULONG refusals = 0;
  std::vector<DrvHostDevice*> devices;
};

namespace {

// The drivers enabled in this process, by module: how many hosts use each.
struct Enabled {
  int users = 0;
  std::vector<DRVFN> table;
  ULONG version = 0;
};
std::map<HMODULE, Enabled>& enabled() {
  static auto* m = new std::map<HMODULE, Enabled>;  // used until exit
  return *m;
}
std::mutex& enabledLock() {
  static auto* m = new std::mutex;
  return *m;
}

// The driver file named by the printer's driver record (level 2).
std::u16string driverPath(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed)) return {};
  auto* info = (DRIVER_INFO_2W*)buf.data();
  return info->pDriverPath ? std::u16string(info->pDriverPath) : std::u16string();
}

// The hooked function of that index, or null (not counted as a refusal:
// the engine looks for optional functions this way).
PFN hooked(DrvHost* host, ULONG index) {
  for (ULONG i = 0; i < host->ded.c; ++i)
    if (host->ded.pdrvfn[i].iFunc == index) return host->ded.pdrvfn[i].pfn;
  return nullptr;
}

void disableDevice(DrvHost* host, DrvHostDevice* dev) {
  if (dev->hdev) plat_EngForgetDeviceFonts(dev->hdev);
  if (dev->hsurf) {
    if (auto f = drvhost_Get<PFN_DrvDisableSurface>(host, INDEX_DrvDisableSurface)) f(dev->dhpdev);
    dev->hsurf = nullptr;
  }
  if (dev->dhpdev) {
    if (auto f = drvhost_Get<PFN_DrvDisablePDEV>(host, INDEX_DrvDisablePDEV)) f(dev->dhpdev);
    dev->dhpdev = nullptr;
  }
  if (dev->hdev) {
    plat_EngSetDevicePrinter(dev->hdev, nullptr);
    plat_EngDeleteDevice(dev->hdev);
  }
  dev->hdev = nullptr;
}

DrvHostDevice* enableDevice(DrvHost* host, void* devmode, LPCWSTR deviceName) {
  auto enable = drvhost_Get<PFN_DrvEnablePDEV>(host, INDEX_DrvEnablePDEV);
  auto complete = drvhost_Get<PFN_DrvCompletePDEV>(host, INDEX_DrvCompletePDEV);
  auto surface = drvhost_Get<PFN_DrvEnableSurface>(host, INDEX_DrvEnableSurface);
  if (!enable || !complete || !surface) return nullptr;
  auto dev = std::make_unique<DrvHostDevice>();
  dev->hdev = plat_EngCreateDevice(&host->ded);
  if (!dev->hdev) return nullptr;
  // The kernel engine services answer for the device's printer.
  plat_EngSetDevicePrinter(dev->hdev, host->printer);
  std::u16string name = deviceName ? deviceName : u"";
  dev->dhpdev = enable(devmode, nullptr, HS_DDI_MAX, dev->patterns, sizeof(GDIINFO), (ULONG*)&dev->gdiInfo,
                       sizeof(DEVINFO), &dev->devInfo, dev->hdev, name.data(), host->printer);
  if (!dev->dhpdev) {
    disableDevice(host, dev.get());
    return nullptr;
  }
  plat_EngSetDevicePdev(dev->hdev, dev->dhpdev);
  complete(dev->dhpdev, dev->hdev);
  dev->hsurf = surface(dev->dhpdev);
  if (!dev->hsurf) {
    disableDevice(host, dev.get());
    return nullptr;
  }
  // The engine learns the device's fonts; a driver whose queries fail
  // leaves the device without device fonts.
  PlatDriverFontQueries queries;
  queries.dhpdev = dev->dhpdev;
  queries.queryFont = (PFN_DrvQueryFont)(void*)hooked(host, INDEX_DrvQueryFont);
  queries.queryFontTree = (PFN_DrvQueryFontTree)(void*)hooked(host, INDEX_DrvQueryFontTree);
  queries.queryAdvanceWidths = (PFN_DrvQueryAdvanceWidths)(void*)hooked(host, INDEX_DrvQueryAdvanceWidths);
  if (dev->devInfo.cFonts && queries.queryFont && queries.queryFontTree)
    plat_EngLoadDeviceFonts(dev->hdev, dev->devInfo.cFonts, &queries);
  return dev.release();
}

}  // namespace

DrvHost* drvhost_Load(LPCWSTR printerName, ULONG engineVersion) {
  if (!printerName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto host = std::make_unique<DrvHost>();
  std::u16string name = printerName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &host->printer, &defaults)) return nullptr;
  std::u16string path = driverPath(host->printer);
  if (path.empty() || !(host->module = LoadLibraryW(path.c_str()))) {
    DWORD e = GetLastError();
    ClosePrinter(host->printer);
    SetLastError(e ? e : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A driver is enabled once while it is loaded, as the engine keeps one
  // driver object however many devices use it: DrvDisableDriver ends the
  // driver for good.
  std::lock_guard lk(enabledLock());
  Enabled& shared = enabled()[host->module];
  if (shared.users++ > 0) {
    host->table = shared.table;
    host->ded = DRVENABLEDATA{shared.version, (ULONG)host->table.size(), host->table.data()};
    return host.release();
  }
  auto enableDriver = (PFN_DrvEnableDriver)(void*)GetProcAddress(host->module, "DrvEnableDriver");
  DRVENABLEDATA ded{};
  if (!enableDriver || !enableDriver(engineVersion, sizeof ded, &ded) || (ded.c && !ded.pdrvfn)) {
    enabled().erase(host->module);
    DWORD e = enableDriver ? GetLastError() : ERROR_PROC_NOT_FOUND;
    FreeLibrary(host->module);
    ClosePrinter(host->printer);
    SetLastError(e);
    return nullptr;
  }
  host->table.assign(ded.pdrvfn, ded.pdrvfn + ded.c);
  host->ded = DRVENABLEDATA{ded.iDriverVersion, ded.c, host->table.data()};
  shared.table = host->table;
  shared.version = ded.iDriverVersion;
  return host.release();
}

void drvhost_Unload(DrvHost* host) {
  if (!host) return;
  while (!host->devices.empty()) drvhost_DisableDevice(host, host->devices.back());
  // A document never ended is given up on the spooler side too.
  plat::splroute::end(host->printer, true);
  {
    std::lock_guard lk(enabledLock());
    auto it = enabled().find(host->module);
    if (it == enabled().end() || --it->second.users == 0) {
      if (it != enabled().end()) enabled().erase(it);
      if (auto disable = (PFN_DrvDisableDriver)(void*)GetProcAddress(host->module, "DrvDisableDriver"))
        disable();
    }
  }
  FreeLibrary(host->module);
  ClosePrinter(host->printer);
  delete host;
}

HMODULE drvhost_Module(DrvHost* host) { return host ? host->module : nullptr; }
HANDLE drvhost_Printer(DrvHost* host) { return host ? host->printer : nullptr; }
const DRVENABLEDATA* drvhost_EnableData(DrvHost* host) { return host ? &host->ded : nullptr; }
ULONG drvhost_Refusals(DrvHost* host) { return host ? host->refusals : 0; }

PFN drvhost_Function(DrvHost* host, ULONG index) {
  if (!host) return nullptr;
  for (const DRVFN& f : host->table)
    if (f.iFunc == index && f.pfn) return f.pfn;
  ++host->refusals;
  return nullptr;
}

DrvHostDevice* drvhost_EnableDevice(DrvHost* host, void* devmode, LPCWSTR deviceName) {
  if (!host) return nullptr;
  DrvHostDevice* dev = enableDevice(host, devmode, deviceName);
  if (dev) host->devices.push_back(dev);
  return dev;
}

BOOL drvhost_ResetDevice(DrvHost* host, DrvHostDevice** device, void* newDevmode, LPCWSTR deviceName) {
  if (!host || !device || !*device) return FALSE;
  auto reset = drvhost_Get<PFN_DrvResetPDEV>(host, INDEX_DrvResetPDEV);
  if (!reset) return FALSE;
  DrvHostDevice* fresh = enableDevice(host, newDevmode, deviceName);
  if (!fresh) return FALSE;
  BOOL ok = reset((*device)->dhpdev, fresh->dhpdev);
  if (!ok) {
    disableDevice(host, fresh);
    delete fresh;
    return FALSE;
  }
  DrvHostDevice* old = *device;
  auto it = std::find(host->devices.begin(), host->devices.end(), old);
  if (it != host->devices.end()) *it = fresh;
  disableDevice(host, old);
  delete old;
  *device = fresh;
  return TRUE;
}

void drvhost_DisableDevice(DrvHost* host, DrvHostDevice* device) {
  if (!host || !device) return;
  auto it = std::find(host->devices.begin(), host->devices.end(), device);
  if (it != host->devices.end()) host->devices.erase(it);
  disableDevice(host, device);
  delete device;
}

namespace {

// Calls `f` with the device's surface locked.
template <class F>
BOOL onSurface(DrvHostDevice* device, F f) {
  SURFOBJ* so = EngLockSurface(device->hsurf);
  if (!so) return FALSE;
  const BOOL r = f(so);
  EngUnlockSurface(so);
  return r;
}

}  // namespace

BOOL drvhost_StartDoc(DrvHost* host, DrvHostDevice* device, LPCWSTR documentName) {
  if (!host || !device) return FALSE;
  auto start = drvhost_Get<PFN_DrvStartDoc>(host, INDEX_DrvStartDoc);
  if (!start) return FALSE;
  std::u16string name = documentName ? documentName : u"";
  DOC_INFO_1W doc{name.data(), nullptr, (LPWSTR)u"RAW"};
  device->jobId = StartDocPrinterW(host->printer, 1, (LPBYTE)&doc);
  if (!device->jobId) return FALSE;
  // An NT 4.0 printer's spooler-side DLL takes the job's bytes from here on.
  if (!plat::splroute::start(host->printer, device->jobId)) {
    const DWORD e = GetLastError();
    AbortPrinter(host->printer);
    device->jobId = 0;
    SetLastError(e);
    return FALSE;
  }
  return onSurface(device, [&](SURFOBJ* so) { return start(so, name.data(), device->jobId); });
}

BOOL drvhost_StartPage(DrvHost* host, DrvHostDevice* device) {
  if (!host || !device) return FALSE;
  auto f = drvhost_Get<PFN_DrvStartPage>(host, INDEX_DrvStartPage);
  if (!f) return FALSE;
  const BOOL r = onSurface(device, [&](SURFOBJ* so) { return f(so); });
  // The spooler hears of the page once the driver has begun it: an NT 4.0
  // driver sends the page's settings as it starts its first page.
  plat::splroute::startPage(host->printer);
  return r;
}

BOOL drvhost_SendPage(DrvHost* host, DrvHostDevice* device) {
  if (!host || !device) return FALSE;
  auto f = drvhost_Get<PFN_DrvSendPage>(host, INDEX_DrvSendPage);
  if (!f) return FALSE;
  const BOOL r = onSurface(device, [&](SURFOBJ* so) { return f(so); });
  plat::splroute::endPage(host->printer);
  return r;
}

BOOL drvhost_EndDoc(DrvHost* host, DrvHostDevice* device, FLONG flags) {
  if (!host || !device) return FALSE;
  auto f = drvhost_Get<PFN_DrvEndDoc>(host, INDEX_DrvEndDoc);
  if (!f) return FALSE;
  const BOOL r = onSurface(device, [&](SURFOBJ* so) { return f(so, flags); });
  BOOL whole = TRUE;
  if (device->jobId) {
    // A job whose bytes an NT 4.0 spooler-side DLL refused is lost.
    whole = plat::splroute::end(host->printer, (flags & ED_ABORTDOC) != 0);
    if ((flags & ED_ABORTDOC) || !whole) {
      AbortPrinter(host->printer);
    } else {
      EndDocPrinter(host->printer);
    }
    device->jobId = 0;
  }
  if (!whole) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  return r;
}
