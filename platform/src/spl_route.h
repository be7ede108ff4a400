// The NT 4.0 spooler's route of a kernel-mode driver's job through the
// printer's spooler-side DLL (plat/spldriver.h). The engine starts a route
// for each document of a printer whose driver is of version 2 (NT 4.0) and
// whose printer data "SPLUserModePrinterDriver" names a DLL: the DLL is
// loaded from the driver directory and DrvSplStartDoc gets the printer
// handle that holds the RAW job, with the job's id. From then on every
// EngWritePrinter of that handle goes to DrvSplWritePrinter, the engine's
// page starts (once the driver has begun the page, behind an empty buffer
// that the DLL takes once it has parsed all before it) and page ends to
// DrvSplStartPage and DrvSplEndPage, and the end of
// the document to DrvSplEndDoc (DrvSplAbort for an aborted one) and
// DrvSplClose, before the RAW job ends. The spooler-side DLL writes the
// finished job with WritePrinter on the same handle, which goes to the port
// (the job's file) as any application's write does: only the engine's
// writes are routed.
// A printer of a version-3 driver, or one without the value, is not routed:
// the driver's bytes reach the job as written (the kernel-mode tests read the
// control stream that way).
// The hooks are called outside every lock of the stand-in: the spooler-side
// DLL's parser thread writes to the job while DrvSplWritePrinter waits.
#pragma once
#include "plat/types.h"

namespace plat::splroute {

// Starts the route of the printer handle's RAW job when the printer asks for
// one; TRUE also when it does not. FALSE (with the last error) when the DLL
// named cannot be loaded or DrvSplStartDoc refuses the job.
BOOL start(HANDLE printer, DWORD jobId);
// True when the handle's job is routed: the bytes went to the hook, whose
// answer is in *result.
bool write(HANDLE printer, LPVOID bytes, DWORD count, LPDWORD written, BOOL* result);
void startPage(HANDLE printer);
void endPage(HANDLE printer);
// Ends the route of the handle's job, if any: DrvSplEndDoc, or DrvSplAbort
// when `aborted`, then DrvSplClose; the DLL is released. False when the DLL
// refused a write of the job (its parser stopped on the stream): what it
// wrote is not a whole job, and the caller aborts the RAW job.
bool end(HANDLE printer, bool aborted);

}  // namespace plat::splroute
