// The spooler hooks of ombrsp4, the rendezvous between the spooler's thread
// and the job's parser thread, and the parser thread itself.
//
// Hooks. The NT 4.0 spooler loads ombrsp4 for a printer whose printer data
// "SPLUserModePrinterDriver" names it and calls, per job: DrvSplStartDoc
// (printer handle with the RAW job, job id) -> job context; DrvSplWritePrinter
// for every buffer of the control stream; DrvSplStartPage/DrvSplEndPage
// around pages (the first start page takes the DEVMODE snapshot of the job
// header); DrvSplEndDoc; DrvSplAbort for a cancelled job; DrvSplClose. Each
// forwards to its DDI_ function.
//
// Rendezvous. DrvSplWritePrinter publishes its buffer, sets "data available"
// and waits for "data consumed" (both auto-reset events). The parser thread
// takes bytes with GetData, which may span buffers; it sets "data consumed"
// after copying the last byte of a buffer (at once for an empty one), and
// whenever it stops. The end of the stream is the count -1 with "data
// available" (close and abort).
//
// No hang. Once the OK flag is clear (a parse error, a failed colour stage)
// or the parser thread has ended, DrvSplWritePrinter answers FALSE with 0
// bytes written at once, without waiting; the parser sets "data consumed"
// as it stops, so a write already waiting is released. Abort and close
// always return: they mark the end of the stream and wait for the thread,
// which ends at the end of the stream or has already ended.
//
// Pass-through mode. Each parser thread reads the printer data value
// "UmThroughMode" (REG_DWORD) once and keeps it for its job
// (SplJob::mode); the process-wide value (the last one read) is only the
// fallback when the value cannot be read, so jobs running together never
// change each other's mode. 1 copies the raw stream (pieces of 1..1024
// bytes), 2 discards it, 3 writes every group unchanged, 4 discards every
// group, 5 writes every token, 6 discards every token; in 1..6 the job
// output is opened as "test doc" at the start and closed at the end and no
// private command runs. Above 6 the output is opened as "test doc" and the
// stream processed normally; 0 or negative is normal processing.
#pragma once
#include <cstdint>

#include "spl_job.h"

extern "C" {
DRVEXPORT HANDLE WINAPI DrvSplStartDoc(HANDLE hPrinter, DWORD jobId);
DRVEXPORT BOOL WINAPI DrvSplWritePrinter(HANDLE hDriver, LPVOID buffer, DWORD count, LPDWORD written);
DRVEXPORT BOOL WINAPI DrvSplStartPage(HANDLE hDriver);
DRVEXPORT BOOL WINAPI DrvSplEndPage(HANDLE hDriver);
DRVEXPORT BOOL WINAPI DrvSplEndDoc(HANDLE hDriver);
DRVEXPORT BOOL WINAPI DrvSplAbort(HANDLE hDriver);
DRVEXPORT void WINAPI DrvSplClose(HANDLE hDriver);
}

HANDLE DDI_DrvSplStartDoc(HANDLE hPrinter, DWORD jobId);
BOOL DDI_DrvSplWritePrinter(HANDLE hDriver, LPVOID buffer, DWORD count, LPDWORD written);
BOOL DDI_DrvSplStartPage(HANDLE hDriver);
BOOL DDI_DrvSplEndPage(HANDLE hDriver);
BOOL DDI_DrvSplEndDoc(HANDLE hDriver);
BOOL DDI_DrvSplAbort(HANDLE hDriver);
void DDI_DrvSplClose(HANDLE hDriver);

// The spooler's side of the rendezvous: the OK flag.
int DataAvail(SplJob* ctx, const void* buffer, DWORD count, LPDWORD written);
// The parser's side: copies up to `wanted` bytes, waiting for buffers; fewer
// only at the end of the stream or when the OK flag is clear.
uint64_t GetData(SplJob* ctx, void* destination, uint64_t wanted);
// Writes to the job output: count, or -1 after an abort or when the write fails.
int64_t PutData(SplJob* ctx, const void* bytes, uint64_t count);
// The parser thread's procedure.
DWORD WINAPI Parser(LPVOID ctx);
INT PDL_InitINIDRIVER(SplJob* ctx);

// The process-wide pass-through mode (the fallback of the next job).
int32_t splThroughMode_get(void);
// Prepares a context for parsing `bytes` without a spooler thread (tests,
// fuzzing): OK set, the whole stream as the current buffer.
void splJob_setDirectInput(SplJob* ctx, const void* bytes, uint64_t count);
