#include "spl_hooks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "cddd/cddd.h"
#include "colorconv/colorconv.h"
#include "ddd/ddd.h"
#include "docmon/docmon.h"
#include "image_geom.h"
#include "spl_output.h"
#include "spl_stages.h"
#include "tempfile.h"
#include "upgrade/printer_block.h"
#include "xl_parse.h"

namespace {

// The mode of the last job that could read "UmThroughMode".
std::atomic<int32_t> g_throughMode{0};

constexpr DWORD kCopyPiece = 1024;

SplJob* contextOf(HANDLE h) {
  auto* ctx = static_cast<SplJob*>(h);
  return ctx && ctx->signature == SPLJOB_SIGNATURE ? ctx : nullptr;
}

void copyName(WCHAR* out, size_t cap, LPCWSTR in) {
  size_t n = 0;
  for (; in && in[n] && n + 1 < cap; ++n) out[n] = in[n];
  out[n] = 0;
}

// Port and printer name from the printer's level-2 information; both stay
// empty when it cannot be had.
void readPrinterNames(SplJob* ctx) {
  DWORD needed = 0;
  GetPrinterW(ctx->hPrinter, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W) || !ctx->heap) return;
  auto* info = static_cast<BYTE*>(HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, needed));
  if (!info) return;
  if (GetPrinterW(ctx->hPrinter, 2, info, needed, &needed)) {
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info);
    copyName(ctx->portName, 260, p2->pPortName);
    copyName(ctx->printerName, 256, p2->pPrinterName);
  }
  HeapFree(ctx->heap, 0, info);
}

// Printer data and the temporary-file registry root from the device data.
bool readDeviceData(SplJob* ctx) {
  CdddHandle* cddd = cddd_Open(ctx->hPrinter);
  if (!cddd) return false;
  const bool ok = pd_GetPrinterData(ctx->hPrinter, ctx->printerData, cddd) != FALSE;
  LPWSTR root = nullptr;
  if (ok && ddd_GetRegistry(cddd->pPrimary, 0, &root) == DDD_SUCCESS && root) TFReg_SetRegRoot(root);
  if (root) GlobalFree((HGLOBAL)root);
  cddd_Close(cddd);
  return ok;
}

// The job's pass-through mode: the printer's value when it can be read,
// else the last one any job read.
int32_t readThroughMode(SplJob* ctx) {
  DWORD type = 0;
  DWORD needed = 0;
  int32_t value = 0;
  if (GetPrinterDataW(ctx->hPrinter, const_cast<LPWSTR>(u"UmThroughMode"), &type, (LPBYTE)&value,
                      sizeof value, &needed) == ERROR_SUCCESS &&
      type == REG_DWORD && needed == sizeof value) {
    g_throughMode.store(value);
    return value;
  }
  return g_throughMode.load();
}

void freeKeptHeader(SplJob* ctx) {
  if (ctx->job.jclHeader) GlobalFree(ctx->job.jclHeader);
  ctx->job.jclHeader = nullptr;
}

// What a job still holds when its stream ends early: the colour stage, the
// kept header, the job-information list, the collected link operators and
// the job output.
void releaseJob(SplJob* ctx) {
  ExitXLCC(ctx);
  // A colour space still held kept the rotation handle through ExitXLCC.
  if (ctx->job.imageRotation) imgrot_DeleteHandle(static_cast<ImgrotHandle*>(ctx->job.imageRotation));
  ctx->job.imageRotation = nullptr;
  ColorConv_DisposeParam(&ctx->job.colorConv);
  ColorJudge_DisposeColorJudgeInfo(&ctx->job.colorJudge);
  freeKeptHeader(ctx);
  kovlcmnt_endKOVLComment(ctx);
  XLDataListFree(ctx, ctx->linkList);
  ctx->linkList = nullptr;
}

// Marks the end of the stream and waits for the parser thread.
void endStream(SplJob* ctx) {
  if (!ctx->thread) return;
  ctx->buffer = nullptr;
  ctx->remaining = SPLJOB_END_OF_STREAM;
  SetEvent(ctx->dataAvail);
  WaitForSingleObject(ctx->thread, INFINITE);
}

void freeContext(SplJob* ctx) {
  if (ctx->thread) CloseHandle(ctx->thread);
  if (ctx->dataAvail) CloseHandle(ctx->dataAvail);
  if (ctx->dataConsumed) CloseHandle(ctx->dataConsumed);
  if (ctx->heap) HeapDestroy(ctx->heap);
  ctx->signature = 0;
  delete ctx;
}

void passRaw(SplJob* ctx, bool write) {
  uint8_t piece[kCopyPiece];
  for (;;) {
    const uint64_t n = GetData(ctx, piece, sizeof piece);
    if (n == 0) break;
    if (write) PutData(ctx, piece, n);
  }
}

void passTokens(SplJob* ctx, bool write) {
  while (XLData* node = ParseTag(ctx)) {
    if (write)
      OutputOperator(ctx, node);
    else
      FreeOperator(ctx, node);
  }
}

}  // namespace

int32_t splThroughMode_get(void) { return g_throughMode.load(); }

// ---- Hooks --------------------------------------------------------------------------

HANDLE WINAPI DrvSplStartDoc(HANDLE hPrinter, DWORD jobId) { return DDI_DrvSplStartDoc(hPrinter, jobId); }
BOOL WINAPI DrvSplWritePrinter(HANDLE hDriver, LPVOID buffer, DWORD count, LPDWORD written) {
  return DDI_DrvSplWritePrinter(hDriver, buffer, count, written);
}
BOOL WINAPI DrvSplStartPage(HANDLE hDriver) { return DDI_DrvSplStartPage(hDriver); }
BOOL WINAPI DrvSplEndPage(HANDLE hDriver) { return DDI_DrvSplEndPage(hDriver); }
BOOL WINAPI DrvSplEndDoc(HANDLE hDriver) { return DDI_DrvSplEndDoc(hDriver); }
BOOL WINAPI DrvSplAbort(HANDLE hDriver) { return DDI_DrvSplAbort(hDriver); }
void WINAPI DrvSplClose(HANDLE hDriver) { DDI_DrvSplClose(hDriver); }

HANDLE DDI_DrvSplStartDoc(HANDLE hPrinter, DWORD jobId) {
  auto* ctx = new (std::nothrow) SplJob;
  if (!ctx) return nullptr;
  ctx->signature = SPLJOB_SIGNATURE;
  ctx->hPrinter = hPrinter;
  ctx->jobId = jobId;
  ctx->state.store(SPLJOB_STARTED);
  ctx->heap = HeapCreate(0, 1, 0);
  if (!ctx->heap) {
    freeContext(ctx);
    return nullptr;
  }
  readPrinterNames(ctx);
  ctx->dataAvail = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ctx->dataConsumed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!ctx->dataAvail || !ctx->dataConsumed || !readDeviceData(ctx)) {
    freeContext(ctx);
    return nullptr;
  }
  ctx->ok.store(1);
  PDL_InitINIDRIVER(ctx);
  ctx->thread = CreateThread(nullptr, 0, Parser, ctx, 0, nullptr);
  if (!ctx->thread) {
    freeContext(ctx);
    return nullptr;
  }
  return ctx;
}

BOOL DDI_DrvSplWritePrinter(HANDLE hDriver, LPVOID buffer, DWORD count, LPDWORD written) {
  SplJob* ctx = contextOf(hDriver);
  // No context, or bytes promised without a buffer: nothing is taken.
  if (!ctx || (!buffer && count)) {
    if (written) *written = 0;
    return FALSE;
  }
  ++ctx->writeCalls;
  return DataAvail(ctx, buffer, count, written) ? TRUE : FALSE;
}

BOOL DDI_DrvSplStartPage(HANDLE hDriver) {
  SplJob* ctx = contextOf(hDriver);
  if (!ctx) return TRUE;
  if (ctx->startPageCalls++ == 0) {
    std::lock_guard lk(ctx->devmodeLock);
    std::memcpy(ctx->job.jobDevmode, ctx->devmode, SPLJOB_DEVMODE_SIZE);
  }
  return TRUE;
}

BOOL DDI_DrvSplEndPage(HANDLE hDriver) {
  if (SplJob* ctx = contextOf(hDriver)) ++ctx->endPageCalls;
  return TRUE;
}

BOOL DDI_DrvSplEndDoc(HANDLE hDriver) {
  if (SplJob* ctx = contextOf(hDriver)) ctx->state.fetch_or(SPLJOB_ENDDOC);
  return TRUE;
}

BOOL DDI_DrvSplAbort(HANDLE hDriver) {
  SplJob* ctx = contextOf(hDriver);
  if (!ctx) return FALSE;
  ctx->state.fetch_or(SPLJOB_ABORTED);
  if (!ctx->outputOpen.load()) return FALSE;
  endStream(ctx);
  releaseJob(ctx);
  PDL_InitINIDRIVER(ctx);
  jobOutput_close(ctx, FALSE);
  jobOutput_disable(ctx);
  return TRUE;
}

void DDI_DrvSplClose(HANDLE hDriver) {
  SplJob* ctx = contextOf(hDriver);
  if (!ctx) return;
  endStream(ctx);
  // A stream that ended without its closing commands leaves the job output
  // and the stages' state behind; they go with the job.
  releaseJob(ctx);
  if (ctx->outputOpen.load()) jobOutput_close(ctx, FALSE);
  jobOutput_disable(ctx);
  PDL_InitINIDRIVER(ctx);
  if (ctx->monitorJob) zqdm_Reset(ctx->monitorJob);
  ctx->monitorJob = nullptr;
  freeContext(ctx);
}

INT PDL_InitINIDRIVER(SplJob*) { return 1; }

// ---- Parser thread -----------------------------------------------------------------------

DWORD WINAPI Parser(LPVOID param) {
  auto* ctx = static_cast<SplJob*>(param);
  const int32_t mode = readThroughMode(ctx);
  ctx->mode = mode;
  if (mode > 0) {
    jobOutput_enable(ctx);
    jobOutput_open(ctx, ctx->hPrinter, nullptr, u"test doc", 0);
  }
  switch (mode) {
    case 1:
    case 2:
      passRaw(ctx, mode == 1);
      break;
    case 5:
    case 6:
      passTokens(ctx, mode == 5);
      break;
    default:
      XLParseGroups(ctx);
      break;
  }
  if (mode >= 1 && mode <= 6) {
    jobOutput_close(ctx, TRUE);
    jobOutput_disable(ctx);
  } else {
    ExitXLCC(ctx);
    ExitXLCGS(ctx);
  }
  if (!ctx->ok.load()) {
    // The job is lost: nothing more goes to the printer, and the monitor
    // client lets go of it.
    if (ctx->monitorJob) zqdm_Reset(ctx->monitorJob);
    ctx->monitorJob = nullptr;
    jobOutput_disable(ctx);
  }
  // Release a spooler thread that waits for a buffer nobody takes any more.
  ctx->parserEnded.store(1);
  SetEvent(ctx->dataConsumed);
  return 0;
}
