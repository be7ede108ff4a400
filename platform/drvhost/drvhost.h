// The driver host: plays the graphics engine's part towards a printer
// graphics DLL, for tests, the print harness and the NT 4.0 host. It loads
// the DLL of an installed printer by its Windows name from the printer's
// driver directory, enables it (DrvEnableDriver), and runs the device
// lifecycle through the functions the driver hooked:
//   DrvEnablePDEV -> DrvCompletePDEV -> DrvEnableSurface -> ... ->
//   DrvDisableSurface -> DrvDisablePDEV, and DrvDisableDriver at unload.
// Between them it prints documents the way the engine does: a RAW spooler
// job on the printer, DrvStartDoc, DrvStartPage/DrvSendPage per page,
// DrvEndDoc, the end of the spooler job.
// A function the driver did not hook is never called: drvhost_Function
// answers null for it and counts the refusal. Hosts of the same driver DLL
// share its enabling: DrvEnableDriver runs at the first load, DrvDisableDriver
// when the last host using it unloads.
#pragma once
#include "plat/engine.h"
#include "plat/win.h"

struct DrvHost;

// One enabled device: what DrvEnablePDEV reported and the objects made for it.
struct DrvHostDevice {
  DHPDEV dhpdev = nullptr;
  HDEV hdev = nullptr;    // the engine device (plat_EngCreateDevice)
  HSURF hsurf = nullptr;  // the surface DrvEnableSurface returned
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF patterns[HS_DDI_MAX]{};
  DWORD jobId = 0;  // the spooler job of the document in progress, 0 outside one
};

// Opens the printer (use access), asks the spooler for its driver record
// (level 2) and loads the graphics DLL it names, then enables the driver
// with the engine version given (DDI_DRIVER_VERSION_NT5 for Windows 2000/XP,
// DDI_DRIVER_VERSION_NT4 for NT 4.0). Null on any failure, with the last
// error of the failing step.
DrvHost* drvhost_Load(LPCWSTR printerName, ULONG engineVersion);
// DrvDisableDriver when the DLL exports it, then the DLL and the printer are
// released. Devices still enabled are disabled first.
void drvhost_Unload(DrvHost* host);

HMODULE drvhost_Module(DrvHost* host);
HANDLE drvhost_Printer(DrvHost* host);
// The driver's table as DrvEnableDriver reported it.
const DRVENABLEDATA* drvhost_EnableData(DrvHost* host);
// The hooked function of that index, or null (counted as a refusal) when the
// driver did not hook it.
PFN drvhost_Function(DrvHost* host, ULONG index);
ULONG drvhost_Refusals(DrvHost* host);

// Typed form of drvhost_Function.
template <class F>
F drvhost_Get(DrvHost* host, ULONG index) {
  return (F)drvhost_Function(host, index);
}

// Enables a device for a DEVMODE (the driver DEVMODE an application would
// pass; the host does not change it): DrvEnablePDEV, DrvCompletePDEV,
// DrvEnableSurface. Null when a step fails (what was enabled is undone).
DrvHostDevice* drvhost_EnableDevice(DrvHost* host, void* devmode, LPCWSTR deviceName);
// The engine's ResetDC: a new device is enabled for the new DEVMODE and
// DrvResetPDEV(old, new) is called. On success the old device is disabled
// and *device becomes the new one; on failure the new one is disabled and
// the old one is kept. The result of DrvResetPDEV (FALSE also when the new
// device cannot be enabled).
BOOL drvhost_ResetDevice(DrvHost* host, DrvHostDevice** device, void* newDevmode, LPCWSTR deviceName);
// DrvDisableSurface, DrvDisablePDEV, and the engine device goes.
void drvhost_DisableDevice(DrvHost* host, DrvHostDevice* device);

// The document calls on an enabled device's surface. drvhost_StartDoc starts
// a RAW spooler job on the host's printer (the one the driver writes to)
// and calls DrvStartDoc with its job identifier; drvhost_EndDoc calls
// DrvEndDoc (flags: ED_ABORTDOC for an aborted document) and ends the
// spooler job. Each answers the driver's result; FALSE when the driver did
// not hook the call (nothing is called then) or the spooler job could not be
// started.
// For a printer of an NT 4.0 driver with a spooler-side DLL the job goes
// through that DLL's hooks (platform/src/spl_route.h): drvhost_StartDoc
// fails when the DLL cannot take the job, the page calls tell it of each
// page, and drvhost_EndDoc aborts the spooler job and answers FALSE
// (ERROR_PRINT_CANCELLED) when the DLL refused any of the job's bytes.
BOOL drvhost_StartDoc(DrvHost* host, DrvHostDevice* device, LPCWSTR documentName);
BOOL drvhost_StartPage(DrvHost* host, DrvHostDevice* device);
BOOL drvhost_SendPage(DrvHost* host, DrvHostDevice* device);
BOOL drvhost_EndDoc(DrvHost* host, DrvHostDevice* device, FLONG flags);
