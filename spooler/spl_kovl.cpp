// The job header, trailer and stream header of the spooler side: the job
// start and end output of the graphics DLL (job/job_startend.h) run on the
// job scope of the job context with the spooler side's build parameters.
#include <cstring>

#include "cddd/cddd.h"
#include "docmon/docmon.h"
#include "job/job_startend.h"
#include "spl_output.h"
#include "spl_stages.h"

namespace {

// The spooler side's form of the header: see job/job_startend.h.
KovlBuild spoolerBuild(SplJob* ctx) {
  KovlBuild b{};
  b.limitVersion = FALSE;
  b.fallbackMajor = 4;
  b.fallbackMinor = 0;
  b.versionDevmode = ctx->devmode;
  b.sheetsFromBookletFlag = TRUE;
  b.handOverInTemp = FALSE;
  b.ownerRequired = FALSE;
  b.documentName = ctx->docName;
  b.portName = ctx->portName;
  b.printerName = ctx->printerName;
  return b;
}

// The slot of a kept header block that the next session takes: the i-th
// session of a job takes slot i, the last slot when there are fewer (a fax
// job's passes, one per recipient, in the recipients' order).
WORD sessionSlot(SplJob* ctx) {
  auto* copy = static_cast<const JclHeaderCopy*>(ctx->job.jclHeader);
  DWORD count = 0;
  if (copy) std::memcpy(&count, copy->bytes, 4);
  const DWORD session = ctx->kovlSessions;
  if (count == 0) return 0;
  return (WORD)(session < count ? session : count - 1);
}

}  // namespace

INT OutputKOVL(SplJob* ctx, INT head) {
  if (!ctx) return 0;
  JobState& job = ctx->job;
  // The device-data files of the printer, for the writer's texts.
  CdddHandle* cddd = cddd_Open(ctx->hPrinter);
  if (!cddd) return 0;
  CdddHandle* before = job.ddd;
  job.ddd = cddd;
  job.hPrinter = ctx->hPrinter;
  job.printerData = ctx->printerData;
  INT rc = 0;
  if (head) {
    const WORD slot = sessionSlot(ctx);
    ++ctx->kovlSessions;
    job.deviceMonitor = nullptr;
    rc = kovl_send(&job, KOVL_HEAD, slot, spoolerBuild(ctx));
    if (job.deviceMonitor) {
      // An earlier session's registration has its job written by now.
      if (ctx->monitorJob) zqdm_Go(ctx->monitorJob);
      ctx->monitorJob = job.deviceMonitor;
      job.deviceMonitor = nullptr;
    }
  } else {
    kovlcmnt_setJobInfo(ctx);
    rc = kovl_send(&job, KOVL_TAIL, 0, spoolerBuild(ctx));
  }
  job.ddd = before;
  cddd_Close(cddd);
  return rc == 0 ? 1 : 0;
}

INT OutputHeader(SplJob* ctx) {
  if (!ctx) return 0;
  ctx->job.printerData = ctx->printerData;
  kovl_streamHeader(&ctx->job, spoolerBuild(ctx));
  return 0;
}
