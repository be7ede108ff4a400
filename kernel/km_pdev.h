// The kernel build's PDEV: the shared PDEV record (render/ddi/pdev.h) with
// the kernel's own part behind pBuild, allocated from the PDEV heap: the
// 4096-byte output buffer in front of the engine's printer write, the
// kernel graphics state and the cached values the kernel DDI code keeps.
//
// The kernel-mode graphics DLL (ombrkm4) imports nothing from libplatform.so
// but engine services (plat/engine.h, plat/engine_km.h; winnt4.0/tests checks
// the import list). It runs the shared PDEV logic of render/ddi (pdev.cpp,
// devcaps.cpp, forms.cpp, units.cpp) and is made of:
//
// - `km_entry.cpp`: DrvEnableDriver (version 0x20000, 24 forwarders to `DDI_`
//   handlers), the device-data and font-name semaphores, the linked value
//   accessor.
// - `km_pdev.cpp`: DrvEnablePDEV, DrvDisablePDEV, DrvEnableSurface and
//   DrvResetPDEV around the shared PDEV logic; the PDEV and its `PdevBuildPart`
//   come from the PDEV heap; DEVINFO is NT 4.0's 296 bytes.
// - `km_platform.cpp`: the PDEV heap (a pointer-sized link per block),
//   `NTKernel_MAlloc`, `km_LoadString`.
// - `km_output.cpp`: the 4096-byte output buffer. Writes that do not fit flush
//   it and go to the engine in blocks of at most 4096 bytes until at most 1024
//   remain; the first failed or short write marks the PDEV, and every later
//   write and flush fails.
// - The kernel forms of the settings library's system side, each replacing a
//   whole common source when linked: `km_ddd_host.cpp` (MAPFILE and the
//   device-data reader's files, text and string libraries), `km_system.cpp`
//   (the letter flag from the device data's bit and the escape only, no user,
//   NT 4.0 without colour management), `km_defaults.cpp`
//   (`ddma_GetDefaultPDEV`), `km_codepage.cpp`, `km_switch.cpp` (the log
//   status from "\SystemRoot\system32\spool\drivers\w32x86\2\.cfg").
// - `km_float.cpp`: the FLOATOBJ mathematics (Taylor sine, continued-fraction
//   arctangent, Newton square root through 32-bit floats, Moler-Morrison
//   hypotenuse, vector angles) and the kernel forms of the PS-real
//   conversions; ombrgr's float forms are `render/ddi/units_float.cpp`.
// - `km_cgs.cpp`: `init_cgs`, the kernel graphics state of `PdevBuildPart`:
//   the page matrix as six FLOATOBJs, clip kind 3 with the cached clip path
//   freed, and the writer's cache of ROP, miter limit and font state made
//   unknown.
// - `km_ctl.cpp` (km_ctl.h): the control-stream job output, senders and the
//   kernel job data; `km_jobctrl.cpp`, `km_layout.cpp`, `km_escape.cpp`
//   (km_jobctrl.h): the kernel forms of job control's and the escapes'
//   per-build steps over the shared job control; `km_document.cpp`: the
//   document entries.
// - `kernel/ksys/` (linked into the deliverable only, never into a test
//   program): the Windows names the shared code calls, made of engine
//   services (heaps on the PDEV heap, global memory on tagged engine memory,
//   modules, strings, printer data and forms) or answering as a system
//   without the service would (files, profiles, registry, GDI, data
//   protection, user, locale and version: not found or not supported), so the
//   shared code takes its fallbacks.
// - Parts not built yet answer from `standins.cpp` (drawing and document
//   entries fail with error 87).
#pragma once
#include "ddi/pdev.h"
#include "plat/engine_km.h"
#include "xl_writer.h"

// State flags of the kernel build (the others are the shared PDEV's).
#define PDEVF_OUTPUTFAILED PDEVF_ERROR  // a write to the engine's printer failed
#define PDEVF_DEVMODERESET 0x00100000u  // the DEVMODE was replaced by DrvResetPDEV
#define PDEVF_NODRAW 0x00200000u        // drawing is suppressed

// The output buffer.
inline constexpr DWORD KM_OUTBUF_SIZE = 4096;
// Writes that leave more than this behind a flush go to the engine at once.
inline constexpr DWORD KM_OUTBUF_DIRECT = 1024;
struct KmOutBuf {
  DWORD capacity;
  DWORD position;  // where the next byte goes
  DWORD count;     // bytes buffered
  BYTE bytes[KM_OUTBUF_SIZE];
};

// Clip kinds of the kernel graphics state.
#define KM_CLIP_PAGE 0
#define KM_CLIP_RECT 1
#define KM_CLIP_PATH 2
#define KM_CLIP_UNKNOWN 3  // after a reset: the next clip decision starts from the page

// The kernel graphics state: what stands for the user-mode PCL XL state
// cache, reset at every page start (init_cgs).
#define KM_GS_TEMPMATRIX 0x4  // a temporary coordinate matrix is in force
struct KmGraphicsState {
  DWORD flags;
  FLOATOBJ lineXform[6];  // the saved line transform
  FLOATOBJ ctm[6];        // the current page matrix a, b, c, d, dx, dy
  DWORD clipKind;
  RECTL clipRect;
  LPVOID clipPath;  // the cached clip path (engine memory), its size and records
  DWORD clipPathSize;
  DWORD clipPathRecords;
  DWORD state[2];
};

// The font part of the writer's cache.
struct KmFontCache {
  BYTE force;  // 1: the next font setter writes whatever the cache says
  WORD angle;
  FLOATOBJ scaleX, scaleY, shearX, shearY, bold;
  BYTE attributes;
  CHAR name[32];  // 8-bit text
  FLOATOBJ size;
  WORD symbolSet;
};

// The values the kernel writer caches: the ROP, the miter limit (16-bit and
// real) and the font state.
struct KmXlCache {
  BYTE rop;
  WORD miterLimit;
  FLOATOBJ miterLimitReal;
  KmFontCache font;
};

// The kernel job data (km_ctl.h, km_jobctrl.h): where the control stream
// goes and the records of the stored pages; the stored pages themselves are
// the spooler side's. Job control reaches it as JobState::jobData.
struct KmPageRecord {
  DWORD paper[8];  // the page's PaperInfo
  DWORD value;     // its orientation
};
static_assert(sizeof(KmPageRecord) == 36);
inline constexpr DWORD KM_SPOOL_SIZE = 2048;
struct KmJobData {
  DWORD direction;  // 0 closed, 1 printer
  HANDLE printer;
  WORD firstStored;
  WORD storedCount;
  WORD storeKind;
  KmPageRecord* pages;  // engine memory
  DWORD pageCapacity;
  BOOL imageLinkOpen;  // a linked-image bracket is open
  // A spool buffer the kernel build never fills: every byte goes through
  // the output buffer.
  DWORD spoolCount;
  BYTE spool[KM_SPOOL_SIZE];
};

struct PdevBuildPart {
  KmOutBuf out;
  DWORD dwCachedPrintOrder;  // the cached value of setting 348
  DWORD dwStampMode;         // the value GetSetStampMode was last given
  KmGraphicsState gs;
  KmXlCache xl;
  // The PCL XL writer on the output buffer (km_xl.h), made on first use;
  // its sink object lives in sinkStorage.
  XlWriter writer;
  alignas(void*) BYTE sinkStorage[2 * sizeof(void*)];
  KmJobData jobData;
  struct KmImageLink* imageLink;  // the image-link state (km_image.h), PDEV heap
};

inline KmOutBuf* km_OutBuf(PDEV* pdev) { return &pdev->pBuild->out; }

// ---- the output buffer (km_output.cpp) ------------------------------------------

void psinitbuf(PDEV* pdev);
// Appends n bytes, flushing and writing large blocks straight to the engine;
// FALSE once any write to the engine has failed.
BOOL pswrite(PDEV* pdev, const void* bytes, DWORD n);
// Writes what is buffered; FALSE when the write fails or failed before.
BOOL psflush(PDEV* pdev);
// EngWritePrinter of n bytes; n = 0 succeeds without a call; a null printer,
// or null bytes with n > 0, fails. *written: the count written on success,
// else 0.
BOOL drvio_printer_write(HANDLE printer, const void* bytes, DWORD n, DWORD* written);

// ---- the graphics state (km_cgs.cpp) -------------------------------------------------

// Resets the kernel graphics state (identity matrix, clip unknown, cached
// clip path freed, flag and state words cleared) and the writer's cache.
void init_cgs(PDEV* pdev);
// Every cached writer value unknown (bytes 0xFF, words 0xFFFF, the real
// miter limit -1), then the font cache reset.
void xl_initcgs(PDEV* pdev);
// The font cache: forced, angle 0, scale 1 and 1, shear 0 and 0, bold 0,
// attributes 0, name "No Font", size 0, symbol set 0.
void xl_initfontcgs(PDEV* pdev);
