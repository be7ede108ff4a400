// The rendezvous between the spooler's thread and the parser thread, and the
// parser's way out to the job output.
#include <algorithm>
#include <cstring>

#include "docmon/docmon.h"
#include "jobdata.h"
#include "spl_hooks.h"
#include "spl_output.h"

namespace {

// Drops the document-monitor registration: the job is not going to the
// printer as registered.
void dropRegistration(SplJob* ctx) {
  if (!ctx->monitorJob) return;
  zqdm_Reset(ctx->monitorJob);
  ctx->monitorJob = nullptr;
}

}  // namespace

void splJob_setDirectInput(SplJob* ctx, const void* bytes, uint64_t count) {
  ctx->direct = true;
  ctx->buffer = static_cast<const uint8_t*>(bytes);
  ctx->remaining = (int64_t)count;
  ctx->taken = 1;
  ctx->ok.store(1);
}

int DataAvail(SplJob* ctx, const void* buffer, DWORD count, LPDWORD written) {
  if (written) *written = 0;
  // A stopped parser takes nothing more: answer at once instead of waiting
  // for a consumer that is gone.
  if (!ctx->ok.load() || ctx->parserEnded.load()) return 0;
  ctx->buffer = static_cast<const uint8_t*>(buffer);
  ctx->remaining = count;
  SetEvent(ctx->dataAvail);
  WaitForSingleObject(ctx->dataConsumed, INFINITE);
  const int ok = ctx->ok.load();
  if (written) *written = ok ? count : 0;
  return ok;
}

uint64_t GetData(SplJob* ctx, void* destination, uint64_t wanted) {
  if (!ctx->ok.load()) {
    dropRegistration(ctx);
    jobOutput_disable(ctx);
    if (ctx->dataConsumed) SetEvent(ctx->dataConsumed);
    return 0;
  }
  if (ctx->state.load() & SPLJOB_ABORTED) dropRegistration(ctx);
  auto* out = static_cast<uint8_t*>(destination);
  uint64_t got = 0;
  while (got < wanted) {
    if (!ctx->taken) {
      if (ctx->direct) return got;
      WaitForSingleObject(ctx->dataAvail, INFINITE);
      ctx->taken = 1;
    }
    if (ctx->remaining < 0) {
      // The end of the stream: the registered job may now be monitored.
      if (ctx->monitorJob) zqdm_Go(ctx->monitorJob);
      ctx->monitorJob = nullptr;
      return got;
    }
    const uint64_t n = std::min<uint64_t>((uint64_t)ctx->remaining, wanted - got);
    if (n) std::memcpy(out + got, ctx->buffer, (size_t)n);
    ctx->buffer += n;
    ctx->remaining -= (int64_t)n;
    got += n;
    if (ctx->remaining == 0) {
      ctx->taken = 0;
      if (!ctx->direct) SetEvent(ctx->dataConsumed);
    }
  }
  return got;
}

int64_t PutData(SplJob* ctx, const void* bytes, uint64_t count) {
  if (!ctx || (ctx->state.load() & SPLJOB_ABORTED)) return -1;
  if (count > 0xFFFFFFFFull) return -1;
  if (ctx->capture)
    return ctx->capture->spoolWrite(static_cast<const uint8_t*>(bytes), (uint32_t)count) < 0 ? -1
                                                                                             : (int64_t)count;
  // The gate is the open sink (command 130 to 131), not the job-state bits
  // of a received PageCtrl.
  return jobData_spool_write(ctx->job.jobData, (DWORD)count, bytes) == (LONG)count ? (int64_t)count : -1;
}
