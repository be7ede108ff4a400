// The per-device state of the user-mode graphics DLL (the PDEV), the forms
// it prints on, and the small helpers every DDI handler uses: the PDEV test,
// setting readers and unit conversions.
//
// The PDEV is one zero-filled block from a private heap of its own; the
// signature "KWTD" stands in its first and in its last double word (the last
// four bytes of the block). Every DDI handler tests it first
// (bValidatePDEV); a pointer that is not one of this DLL's live PDEVs is
// refused before anything behind it is read.
//
// The DDI code is part of `ombr_render`, linked into ombrgr. `entry.cpp`
// holds the exported entry points (each DDI export a one-line forwarder to
// its `DDI_` handler) and the table `gadrvfn`, which lists the handlers built
// so far in the table's order.
//
// The PDEV life cycle and the helpers of this folder:
//
// - The PDEV is one zero-filled block from a private heap: the record, then
//   the end signature as the block's last double word. It embeds the job's
//   `JobState` (render/job) and fills its settings members (DEVMODE, printer
//   data, device-data handle, forms, device name). `bValidatePDEV` looks
//   at a pointer only when it is one of the DLL's live PDEVs, then at both
//   signatures; every handler refuses a failing PDEV with error 87.
// - `DrvEnablePDEV`: value accessor (`ddm_AccessInit`), application margins
//   (a private part of 1370 bytes gives back 1360 and its 10 bytes of margins),
//   the device-data files under `hDddSemaphore`, `FillPsDevData` (printer data,
//   DEVMODE, forms, copies, TrueType substitution, logical resolution, fax
//   flag), GDIINFO and DEVINFO. Any failure frees everything.
// - `DrvResetPDEV` moves the job (the whole `JobState` but the new PDEV's
//   own settings members) from a PDEV in a document to its successor;
//   copies of both PDEVs are kept first, so a failing step puts both back
//   whole (the new PDEV's own output-paper record is freed only on success).
// - `forms.cpp`: document and output form from the DEVMODE, the forms
//   database and the device data's papers; user-defined papers (262-266,
//   287-301) take no part in the search by size; a user-sized sheet needs the
//   model's step (printer-info item 10).
// - `devcaps.cpp`: GDIINFO (304 bytes) and DEVINFO (300 bytes), copied no
//   further than the engine's buffers.
// - Shared and per-build: `pdev.cpp`, `devcaps.cpp`, `forms.cpp` and
//   `units.cpp` are the PDEV logic both graphics DLLs run (kernel/ compiles
//   them into ombrkm4); `pdev_usermode.cpp` holds ombrgr's own DrvEnablePDEV,
//   DrvDisablePDEV, DrvEnableSurface and DrvResetPDEV, which call the shared
//   helpers (`pdev_TakeAppMargins`, `pdev_CreateSurface`, `pdev_MoveJob`,
//   ...). `PDEV::pBuild` points to a build's own part (null in ombrgr;
//   kernel/km_pdev.h in ombrkm4).
// - `brush.cpp`: `DrvRealizeBrush` into a 36-byte header (`brush.h`), rows of
//   whole 32-bit words, the colour table behind them.
// - `document_services.cpp` (both builds): the duplex test, the
//   device-function test and the copy of the fax settings.
// - `escape.cpp` is shared; its per-build steps are `escape_usermode.cpp`
//   here and kernel/km_escape.cpp in the kernel build (escape.h).
// - `document.cpp`: `DrvStartDoc`, `DrvStartPage`, `DrvSendPage`,
//   `DrvEndDoc` drive job control through the PDEV's job state and keep the
//   PDEV's state flags; a failing step sets the error flag, after which page
//   starts fail at once; `DrvEndDoc` always releases the job (an aborted
//   document is aborted in job control first, so its output closes as
//   failed).
// - `graph.h`: brushes, colours, ROPs, the clip state (`clip`) and the
//   path calls.
// - `image_out.h`: the bitmap calls (DrvCopyBits, DrvBitBlt, DrvStretchBlt,
//   DrvStretchBltROP) as PCL XL fills and images.
// - `escape.h`: DrvEscape, the private escapes that hand a job's settings
//   over from the printer-interface DLL, each payload size checked first.
// - `pesc.h`: the application escapes 4209-4212 (gate, direct JPEG image,
//   page colour mode, layout overrides).
#pragma once
#include "cddd/cddd.h"
#include "core/escrec.h"
#include "ddd/ddd.h"
#include "devmode/devmode.h"
#include "job/job_state.h"
#include "plat/engine.h"
#include "plat/win.h"

#define PDEV_SIGNATURE 0x4B575444u  // 'K' 'W' 'T' 'D', most significant byte first

// State flags.
#define PDEVF_INDOC 0x00000004u
#define PDEVF_ERROR 0x00000008u
#define PDEVF_JOBBEGUN 0x00004000u
#define PDEVF_INPAGE 0x00008000u
#define PDEVF_RESETPENDING 0x00100000u

// Units: PS real = 1/18432 inch; dmm = 0.1 mm.
#define PSREAL_PER_INCH 18432

// The forms (PrinterForm, job/job_state.h): the document form and the
// output form. A form owns its device-data paper record.
inline DddPaper* form_Paper(const PrinterForm* form) { return (DddPaper*)form->paperRecord; }

// The part of the PDEV that only one build has (the kernel build's output
// buffer and graphics state), defined by that build; null in a build
// without one.
struct PdevBuildPart;

// The clip last sent to the printer (ddi/graph.h): kind 0 page, 1
// rectangle, 2 path, 3 undetermined; the rectangle; the copy of the last
// clip path sent (a PathData block on the PDEV heap), its size in bytes and
// its record count.
struct GraphClipState {
  LONG kind;
  RECTL rect;
  PATHDATA* cache;
  DWORD cacheSize;
  DWORD cacheCount;
};

struct PDEV {
  DWORD dwSignature;
  BYTE devmode[YNLDEVMODE_SIZE];  // the driver DEVMODE of this device
  LPVOID pPrinterData;            // 4492 bytes from the PDEV heap
  HANDLE hHeap;
  HANDLE hPrinter;
  LONG lLogicalResolution;  // resolution x scale / 100
  LONG lCopyCount;
  HDEV hEngDevice;
  HSURF hSurface;
  HPALETTE hDefaultPalette;
  DWORD dwStateFlags;
  PrinterForm docForm;
  PrinterForm outForm;
  DddFile* pDddFiles[2];  // primary, companion
  CdddHandle* pCddd;      // a handle over the two files, for job control
  WCHAR szDeviceName[MAX_PATH];
  // Device fonts (render/font/devfont.h), on the PDEV heap.
  struct NTFM** pNTFM;                // registered fonts, by engine face index - 1
  ULONG cRegistFonts;                 // NTFM records: the fonts the engine is told of
  LPWSTR pTTSubstTable;               // the TrueType substitution table
  struct DEVFONTINFO** pDevFontInfo;  // every device-font record, in record order
  WORD* pAllIndex;                    // their record indexes, ended by 0
  ULONG cDevFonts;                    // DEVFONTINFO records
  LONG bStartDoc;                     // escape 0x5020 arrived; cleared at job release
  // The job: its records, its objects (sink, printer object, colour and
  // image objects, fax and escape state, header blocks) and the DEVMODE of
  // its job header. DrvResetPDEV moves it from PDEV to PDEV.
  JobState job;
  // The downloaded-font cache (render/font/xlfont_cache.h): its font count
  // and its most recently used font.
  WORD wFontCount;
  struct XlFontEntry* pFontCache;
  PdevBuildPart* pBuild;
  GraphClipState clip;
  // The last double word of the block holds the end signature
  // (pdev_EndSignature); it is not a member, so no padding can follow it.
};

// The PDEV block is the record followed by the end signature, its last
// double word.
inline constexpr size_t PDEV_BLOCK_SIZE = sizeof(PDEV) + sizeof(DWORD);
inline DWORD* pdev_EndSignature(PDEV* pdev) { return (DWORD*)((BYTE*)pdev + sizeof(PDEV)); }

// ---- the PDEV logic both builds run (pdev.cpp) --------------------------------

// 1 when `pdev` is a live PDEV of this DLL whose first and last double words
// hold the signature, else 0 (nothing behind an unknown pointer is read).
BOOL bValidatePDEV(PDEV* pdev);
// bValidatePDEV, setting ERROR_INVALID_PARAMETER when it fails.
BOOL pdev_Check(PDEV* pdev);
BOOL FillPsDevData(PDEV* pdev, LPVOID devmode);
void FreePdevMemory(PDEV* pdev);
BOOL PDL_CopyDEVDATA(PDEV* oldPdev, PDEV* newPdev);
BOOL PDL_ClearDEVDATA(PDEV* pdev);
// The PDEVs of this DLL: a PDEV is known to bValidatePDEV from pdev_AddLive
// until pdev_Release (which frees it with FreePdevMemory).
void pdev_AddLive(PDEV* pdev);
void pdev_RemoveLive(PDEV* pdev);
// How many PDEVs of this DLL are alive.
size_t pdev_LiveCount(void);
void pdev_Release(PDEV* pdev);
// An application DEVMODE that says it holds the driver's public and private
// parts.
bool pdev_IsDriverDevmode(const void* devmode);
// With application-margin mode 1 (setting 387) and a private part 10 bytes
// longer than the driver's, the private size goes back to the driver's in
// the caller's DEVMODE and the 10 bytes behind the first 1580 are the
// margins.
bool pdev_TakeAppMargins(LPVOID devmode, AppMarginInfo* out);
// A new PDEV in the zero-filled block of PDEV_BLOCK_SIZE bytes from the
// heap, for the printer and engine device, with the device name (cut to
// MAX_PATH - 1 characters).
PDEV* pdev_Place(void* block, HANDLE heap, HANDLE printer, HDEV engineDevice, LPCWSTR deviceName);
// DrvEnablePDEV's steps of both builds once the PDEV is known and its
// device data open: the device fonts, the records of the DEVMODE, the
// capabilities and the device information (cjDevInfo bytes of it), the
// build's own step (`buildStep`, may be null), then the patterns cleared and
// the device data's record reset. FALSE when a step fails, with the default
// palette deleted; the caller releases the PDEV.
BOOL pdev_EnableFromDevmode(PDEV* pdev, LPVOID devmode, const AppMarginInfo* appMargins, ULONG cjCaps,
                            ULONG* devCaps, ULONG cjDevInfo, DEVINFO* devInfo, ULONG cPat, HSURF* patterns,
                            BOOL (*buildStep)(PDEV* pdev));
// The device surface over the document form's imageable area, associated
// with the engine device with the build's hooks.
HSURF pdev_CreateSurface(PDEV* pdev, FLONG hooks);
// DrvResetPDEV's work on two valid PDEVs: the job (when the old PDEV is in a
// document or had the start-document escape) moves to the new PDEV, which
// inherits the old PDEV's state flags of `inheritedFlags`; on failure both
// PDEVs are put back whole.
BOOL pdev_MoveJob(PDEV* oldPdev, PDEV* newPdev, DWORD inheritedFlags);

// ---- the user-mode DDI handlers (pdev_usermode.cpp) ------------------------------

// The process-wide lock for opening device-data files.
extern CRITICAL_SECTION hDddSemaphore;

DHPDEV DDI_DrvEnablePDEV(void* pdm, LPWSTR logAddress, ULONG cPat, HSURF* patterns, ULONG cjCaps,
                         ULONG* devCaps, ULONG cjDevInfo, DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName,
                         HANDLE hDriver);
BOOL DDI_DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
void DDI_DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void DDI_DrvDisablePDEV(DHPDEV dhpdev);
HSURF DDI_DrvEnableSurface(DHPDEV dhpdev);
void DDI_DrvDisableSurface(DHPDEV dhpdev);
BOOL DDI_DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlo,
                         ULONG hatch);

// ---- document calls and the services beside them (document.cpp) --------------------

// Each answers FALSE for a null surface, and FALSE with ERROR_INVALID_PARAMETER
// when the surface's PDEV is not valid.
BOOL DDI_DrvStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD jobId);
BOOL DDI_DrvStartPage(SURFOBJ* pso);
// A page whose end fails has aborted the job, so the call also sets the
// error flag: later page starts and drawing calls fail at once instead of
// writing into a job that is gone.
BOOL DDI_DrvSendPage(SURFOBJ* pso);
// TRUE for a valid PDEV whose job went out whole (or was aborted by the
// caller); FALSE with ERROR_PRINT_CANCELLED when job control could not end
// the job, its output refused among them, as the NT 4.0 path reports a job
// its spooler-side DLL could not write.
BOOL DDI_DrvEndDoc(SURFOBJ* pso, FLONG flags);
// 1 when the device's version (setting 8205) reaches the function's packed
// version, else 0.
INT Qf_IsSupportFunction(PDEV* pdev, DWORD function);

// ---- setting readers and units (units.cpp) -------------------------------------

DWORD DDMS_GetBool(PDEV* pdev, WORD id);
WORD DDMS_GetWord(PDEV* pdev, WORD id);
LPVOID DDMS_GetPStr(PDEV* pdev, WORD id);
LONG PSRealToPixel(DWORD psReal, LONG resolution);
LONG PSRealToMicron(DWORD psReal);
LONG MicronToPSReal(LONG micron);
LONG w40c_Round(LONG a, LONG b, LONG c);
ULONG PickDefaultHTPatSize(ULONG xDpi, ULONG yDpi, BOOL reduce);

// ---- forms (forms.cpp) --------------------------------------------------------------

BOOL SetFormMetrics(PDEV* pdev);
BOOL GetCurForm(PDEV* pdev, PrinterForm* form);
BOOL GetOutForm(PDEV* pdev, PrinterForm* docForm, PrinterForm* outForm);
BOOL GetDefaultPrinterForm(PDEV* pdev, PrinterForm* form);
void AdjustPrinterFormLandscape(PDEV* pdev, PrinterForm* form);
BOOL SetPrinterForm(DddPaper* paper, PrinterForm* form, BOOL fullSheet);
BOOL SetPrinterFormImageableArea(PrinterForm* form, DddPaper* paper, WORD widthDmm, WORD heightDmm,
                                 BOOL fullSheet);
BOOL getMarginDefaultEx(DddPaper* paper, BOOL fullSheet, DddPOINT* first, DddPOINT* second);
BOOL AdjustCustomPaper(PDEV* pdev, LONG widthDmm, LONG heightDmm, PrinterForm* form);
BOOL ReviseBuiltinFormName(PDEV* pdev, PrinterForm* form);
WORD GetDddPaperByFormName(DddFile** files, PrinterForm* form, DddPaper** paper);
WORD GetDddPaperByFormID(DddFile** files, WORD paperId, DddPaper** paper);
WORD GetSameDddPaper(DddFile** files, LONG widthPs, LONG heightPs, DddPaper** paper);
WORD GetDefaultDddPaper(DddFile** files, DddPaper** paper);
BOOL IsCustomDddPaper(DddPaper* paper);
BOOL IsValidSize(DddPaper* paper, LONG widthPs, LONG heightPs);
BOOL IsCutSize(DddPaper* paper, LONG widthPs, LONG heightPs);
// (The job records read it too, through a record pointer.)
INT IsValidCommand(void* paper);
// Frees a form's paper record.
void form_FreePaper(PrinterForm* form);

// ---- what the engine is told (devcaps.cpp) ------------------------------------------

BOOL FillPsDevCaps(PDEV* pdev, const AppMarginInfo* appMargins, ULONG cjCaps, ULONG* devCaps);
BOOL FillPsDevInfo(PDEV* pdev, ULONG cjDevInfo, DEVINFO* devInfo);
