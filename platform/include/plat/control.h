// Control interface of the operating-system stand-in, for tests, tools and the
// demo. Nothing in the driver calls these; they set up the simulated machine.
#pragma once
#include <string>
#include <vector>

#include "plat/types.h"

// Machine root: the host folder that holds the simulated Windows file system
// (drive C: is <root>/c), and later the registry, printers and spooled jobs.
// Taken from OMBR_MACHINE_ROOT when not set here; a fresh temporary folder
// when neither is given.
PLATAPI void plat_SetMachineRoot(const char* hostPath);
PLATAPI const char* plat_GetMachineRoot(void);
// Host path of a Windows path ("C:\\x\\y.txt" -> "<root>/c/x/y.txt").
// Empty when the path is not one the stand-in can map.
std::string plat_HostPath(const WCHAR* windowsPath) __attribute__((visibility("default")));
std::string plat_HostPath(const char* windowsPathUtf8) __attribute__((visibility("default")));

// Simulated user and rights.
PLATAPI void plat_SetUser(const char* userName);
PLATAPI void plat_SetAdministrator(BOOL isAdmin);
PLATAPI BOOL plat_IsAdministrator(void);

// Clock: seconds since 1970 (UTC) and the local offset in minutes. Once set,
// time only moves when the tests move it (plat_AdvanceClockMs).
PLATAPI void plat_SetClock(int64_t unixSeconds, int32_t localOffsetMinutes);
PLATAPI void plat_AdvanceClockMs(uint32_t ms);
PLATAPI void plat_UseRealClock(void);

// Windows version reported to the driver (5.1 unless set).
PLATAPI void plat_SetVersion(DWORD major, DWORD minor, DWORD build, WORD servicePackMajor);
// Locale answers: country code, date order and measurement system (0 metric, 1 US).
PLATAPI void plat_SetLocale(int country, int dateOrder, int measure);
// ANSI code page used by the "A" conversions (1252 unless set; 932, 936, 949, 950 supported).
PLATAPI void plat_SetAnsiCodePage(UINT codePage);

// Computer name (GetComputerNameW) and the locale identifier reported as
// both the user and the system default (0x0409 unless set).
PLATAPI void plat_SetComputerName(const char* name);
PLATAPI void plat_SetLocaleId(DWORD lcid);
// Makes SHGetFolderPathW fail (E_FAIL) while set.
PLATAPI void plat_SetFolderPathFails(BOOL fails);
// The Windows directory GetWindowsDirectoryW reports ("C:\Windows" unless
// set; null sets it back). Only the answer changes: the simulated files of
// the Windows folder stay under C:.
PLATAPI void plat_SetWindowsDirectory(const char16_t* path);
// Handles of the stand-in still open (files, searches, mappings, ...).
PLATAPI size_t plat_OpenHandles(void);

// GDI objects of the stand-in still alive (device contexts, palettes,
// bitmaps, icons; plat/gdi.h), for leak checks.
PLATAPI size_t plat_OpenGdiObjects(void);
// What an icon was made of (CreateIcon): its size, format, mask and colour
// bits as given (rows top-down, whole 16-bit words).
struct PlatIconBits {
  int width = 0, height = 0;
  int planes = 0, bitsPixel = 0;
  std::vector<BYTE> mask;
  std::vector<BYTE> colour;
};
BOOL plat_GetIconBits(HICON icon, PlatIconBits* out) __attribute__((visibility("default")));

// The machine's installed font families (EnumFontFamiliesW, the engine's
// fonts, the desktop's text). Each draws with a DejaVu family of the
// machine ("DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", ...); raster
// and vector families are listed without TRUETYPE_FONTTYPE. By default the
// table holds the DejaVu families, "Arial" (DejaVu Sans), "Times New
// Roman" (DejaVu Serif), "Symbol" (DejaVu Sans, symbol character set),
// "@Arial" (its vertical form), the raster family "System" and the vector
// family "Modern". A null table (or count 0) restores the default.
#define PLAT_FONT_TRUETYPE 0
#define PLAT_FONT_RASTER 1
#define PLAT_FONT_VECTOR 2
struct PlatFontFamily {
  const char* name;       // UTF-8
  int kind;               // PLAT_FONT_*
  const char* drawsWith;  // the DejaVu family whose files it uses
  int charSet;            // 0 ANSI, 2 symbol, ...
};
PLATAPI BOOL plat_SetFontFamilies(const PlatFontFamily* families, size_t count);

// A picture of a window: the window and its visible children drawn into one
// image (a sheet frame with its tabs above the pages) and written as a PNG
// file to the host path; FALSE for an unknown window or an unwritable path.
// A top-level window with a caption is drawn in its frame: a border of
// PLAT_PICTURE_BORDER pixels and above its client area the caption bar,
// PLAT_PICTURE_CAPTION pixels high, with its text and close box.
// The stand-in draws the standard controls, their texts in the window's
// font (a dialog's: its template's, whose size also gives the dialog's
// units); dialogs paint themselves with WM_PAINT before their controls show;
// owner-drawn controls draw through their parent's WM_DRAWITEM and
// subclassed ones through their own WM_PAINT.
#define PLAT_PICTURE_BORDER 3
#define PLAT_PICTURE_CAPTION 18
PLATAPI BOOL plat_WriteWindowPicture(HWND window, const char* hostPath);
// Called with the window whenever a modal dialog starts waiting and
// whenever a sheet shows a page (with the sheet's frame), for recording
// pictures of what a test shows; null switches it off.
typedef void (*PlatShownHook)(HWND window);
PLATAPI void plat_SetShownHook(PlatShownHook hook);
// The resource number a bitmap or icon was loaded from (LoadBitmapW,
// LoadIconW, LoadImageW); 0 for others.
PLATAPI int plat_PictureResourceNumber(HANDLE picture);

// Message boxes: each MessageBoxW call takes the next scripted answer, or its
// default button's answer when the script is empty, and is logged.
struct PlatMessageBox {
  std::u16string caption;
  std::u16string text;
  UINT flags = 0;
  HWND owner = nullptr;
  int answer = 0;
  bool scripted = false;  // the answer came from the script
};
PLATAPI void plat_PushMessageBoxAnswer(int answer);
std::vector<PlatMessageBox> plat_MessageBoxLog(void) __attribute__((visibility("default")));
// Empties both the log and the script.
PLATAPI void plat_ClearMessageBoxes(void);
// Scripted answers not yet used.
PLATAPI size_t plat_PendingMessageBoxAnswers(void);

// Allocation faults: the n-th allocation from now (1 = the next) fails;
// 0 switches injection off. plat_AllocationsSoFar counts every allocation.
PLATAPI void plat_FailAllocationAfter(uint32_t n);
PLATAPI uint64_t plat_AllocationsSoFar(void);
// Blocks of global memory and heaps still alive (leak checks in tests).
PLATAPI size_t plat_LiveGlobalBlocks(void);

// Modules (plat/module.h). An installed printer's driver directory holds the
// deliverables and data files under their Windows names: this copies
// <buildDir>/lib/libombrX.so to <driverDir>\ombrX.dll for the six
// deliverables and <buildDir>/share/ombrres.vzk, ombrres4.vzk beside them,
// creating the folder. A null buildDir means OMBR_BUILD_DIR. FALSE when a
// file is missing or cannot be written.
PLATAPI BOOL plat_InstallDriverFiles(const WCHAR* driverDir, const char* buildDir);
// In-process stand-ins for outside libraries: LoadLibraryW of `name` (matched
// by file name, any folder, ".dll" assumed without an extension) gives a
// module whose GetProcAddress answers from the table. A "DllInitialize" or
// "DllEntryPoint" row is called as the module's entry point. The table is
// copied; names are case-sensitive like any symbol. Registering a name again
// replaces its table for later loads.
struct PlatFakeExport {
  const char* name;
  void* function;
};
PLATAPI BOOL plat_RegisterFakeModule(const char* name, const PlatFakeExport* exports, size_t count);
// Reference count of a loaded module; 0 when the handle names none.
PLATAPI DWORD plat_ModuleRefCount(HMODULE module);
PLATAPI size_t plat_LoadedModuleCount(void);
// Every entry-point call the loader made since the last call (or reset):
// the module's Windows path and the reason (1 attach, 0 detach).
struct PlatEntryCall {
  std::string module;
  DWORD reason;
};
std::vector<PlatEntryCall> plat_TakeEntryCalls() __attribute__((visibility("default")));

// Windows (plat/window.h): a window under `parent` (null: a top-level
// window) made by the module `instance`; null when the parent names no
// window. Handles of destroyed windows are handed out again, lowest first.
// Destroying a window destroys its children; FALSE when it names none.
PLATAPI HWND plat_CreateWindow(HWND parent, HINSTANCE instance);
PLATAPI BOOL plat_DestroyWindow(HWND window);
// Makes a window the active one (GetActiveWindow); null for none.
PLATAPI void plat_SetActiveWindow(HWND window);

// Puts the whole simulated machine back to its defaults (root excepted).
PLATAPI void plat_Reset(void);

// ---- Printers, spooled jobs and their faults --------------------------------
#include <vector>

// An installed printer and its driver. Strings are UTF-8; a null string
// takes the default named beside it. The driver's files are looked for in
// the driver directory of its version.
struct PlatPrinterSetup {
  const char* name;        // required
  const char* driverName;  // default: the printer's name
  const char* port;        // default "LPT1:"
  DWORD attributes;        // PRINTER_ATTRIBUTE_* (shared, network, ...)
  const char* shareName;
  const char* comment;
  const char* location;
  DWORD driverVersion;                // 3 (Windows 2000/XP, the default) or 2 (NT 4.0)
  const char* driverFile;             // default "ombrgr.dll", or "ombrkm4.dll" for version 2
  const char* configFile;             // default "ombrui.dll", or "ombrui4.dll" for version 2
  const char* dataFile;               // the device-data file (file name in the driver directory)
  const char* helpFile;               // optional
  const char* const* dependentFiles;  // optional, ended by a null entry
  const void* devmode;                // the printer's default DEVMODE, optional
  DWORD devmodeSize;
  const char* const* copyFiles;  // host files copied into the driver directory, ended by null
  // With TRUE the built deliverables and resource files are put into the
  // driver directory too (plat_InstallDriverFiles, from buildDir or, when
  // null, OMBR_BUILD_DIR), so that the driver's modules load from there.
  BOOL installDeliverables;
  const char* buildDir;
};
// Installs (or replaces) a printer; FALSE when the name is missing or a file
// cannot be copied.
PLATAPI BOOL plat_InstallPrinter(const PlatPrinterSetup* setup);
PLATAPI BOOL plat_RemovePrinter(const char* name);
// The driver directory of a driver version as a Windows path
// ("C:\WINDOWS\system32\spool\drivers\w32x86\3\").
std::string plat_DriverDirectory(DWORD driverVersion) __attribute__((visibility("default")));

// WritePrinter faults: the n-th WritePrinter call from now (1 = the next)
// fails (kind PLAT_WRITE_FAIL: FALSE, nothing taken, last error `error`) or
// takes only `shortBytes` bytes (kind PLAT_WRITE_SHORT: TRUE). 0 switches
// injection off.
#define PLAT_WRITE_FAIL 1
#define PLAT_WRITE_SHORT 2
PLATAPI void plat_FailPrinterWriteAfter(uint32_t n, int kind, uint32_t shortBytes, DWORD error);
// A full disk: the n-th WriteFile call from now (1 = the next) writes only
// `shortBytes` bytes and fails with ERROR_DISK_FULL; once. 0 switches it off.
PLATAPI void plat_FailFileWriteAfter(uint32_t n, uint32_t shortBytes);
// The n-th printer-data change from now (SetPrinterDataW/ExW) fails with
// ERROR_CANTWRITE; 0 switches it off.
PLATAPI void plat_FailPrinterDataSetAfter(uint32_t n);

// A spooled job as the stand-in recorded it.
struct PlatJobWrite {
  uint32_t requested;  // bytes offered to WritePrinter
  uint32_t taken;      // bytes it reported written
  bool ok;             // its result
  uint32_t page;       // pages started before the call
};
struct PlatJob {
  DWORD id;
  std::string printer, document, outputFile, datatype;
  std::string state;  // "spooling", "printed" or "aborted"
  uint32_t pages;
  std::vector<uint8_t> data;  // every byte taken, in order (when asked for)
  std::string dataFile;       // the host file that holds them
  std::vector<PlatJobWrite> writes;
};
// The jobs of one printer (all printers for null), oldest first; without
// `withData` the bytes are left in their file (a long job need not be held
// in memory to be copied).
std::vector<PlatJob> plat_GetJobs(const char* printerName, bool withData = true)
    __attribute__((visibility("default")));
PLATAPI void plat_ClearJobs(void);
