#include "spl_output.h"

#include <new>

#include "job/fax_ctrl.h"
#include "job/job_output_sink.h"
#include "job/job_services.h"
#include "job/kovlcmnt.h"
#include "job/page_store.h"
#include "jobdata.h"
#include "spl_hooks.h"
#include "xl_printer.h"
#include "xl_writer.h"

namespace {

// The job output's PCL XL writer writes through PutData, the one way out of
// the parser thread to the printer.
class PutDataSink final : public XlSink {
 public:
  explicit PutDataSink(SplJob* ctx) : ctx_(ctx) {}
  int32_t spoolWrite(const uint8_t* bytes, uint32_t count) override {
    return PutData(ctx_, bytes, count) < 0 ? -1 : (int32_t)count;
  }

 private:
  SplJob* ctx_;
};

constexpr DWORD kOpenBits =
    PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN | PAGECTRL_LOGICAL_OPEN;

void dropPrinter(SplJob* ctx) {
  if (ctx->job.printer) Printer_Delete(ctx->job.printer);
  ctx->job.printer = nullptr;
}

}  // namespace

INT jobOutput_enable(SplJob* ctx) {
  if (!ctx) return -1;
  dropPrinter(ctx);
  JobState& job = ctx->job;
  job.hPrinter = ctx->hPrinter;
  job.devmode = job.jobDevmode;
  job.printerData = ctx->printerData;
  if (jobOutput_enable(&job) != 0) return -1;
  auto* sink = new (std::nothrow) PutDataSink(ctx);
  if (!sink) {
    jobOutput_disable(&job);
    return -1;
  }
  delete job.xlSink;
  job.xlSink = sink;
  xlwriter_init(job.xlWriter, sink, XlCachePolicy::WriteAlways);
  job.printer = Printer_Create(job.xlWriter);
  if (!job.printer) {
    jobOutput_disable(&job);
    return -1;
  }
  // Control 0: the page matrix is written every time it is set.
  Printer_SetCGSControl(job.printer, 0);
  return 0;
}

INT jobOutput_disable(SplJob* ctx) {
  if (!ctx) return -1;
  dropPrinter(ctx);
  ctx->outputOpen.store(0);
  return jobOutput_disable(&ctx->job);
}

INT jobOutput_open(SplJob* ctx, HANDLE hPrinter, LPCWSTR outputName, LPCWSTR documentName, DWORD flags) {
  if (!ctx) return -1;
  JobState& job = ctx->job;
  // A second open would reset the sink's page-store file while it is in use
  // and lose its handle: an open sink or a store in use refuses it.
  if (jobOutput_isOpened(ctx) == 1 || job.pageCtrl.storing != 0) return -1;
  fewColor_init(&job.pageCtrl.fewColor, 0, 0, 0);
  const INT rc = jobOutput_open(&job, hPrinter, outputName, documentName, flags);
  if (rc == 0) job.pageCtrl.state |= kOpenBits;
  ctx->outputOpen.store(rc == 0 ? 1 : 0);
  return rc;
}

INT jobOutput_close(SplJob* ctx, BOOL success) {
  if (!ctx) return -1;
  INT rc = 0;
  if (jobOutput_isOpened(ctx) == 1) rc = jobOutput_close(&ctx->job, success);
  ctx->outputOpen.store(0);
  ctx->job.pageCtrl.state &= ~kOpenBits;
  if (faxctrl_DeleteAddressInfo(ctx) != 0) rc = -1;
  return rc;
}

INT jobOutput_isOpened(SplJob* ctx) {
  if (!ctx) return -1;
  if (!ctx->job.jobData) return 0;
  return jobData_isOpened(ctx->job.jobData) ? 1 : 0;
}

INT jobOutput_isFixedAutoColorMode(SplJob* ctx) {
  return ctx ? jobOutput_isFixedAutoColorMode(&ctx->job) : -1;
}

INT jobOutput_pageStoring_init(SplJob* ctx, WORD kind, WORD argument) {
  return ctx ? jobOutput_pageStoring_init(&ctx->job, kind, argument) : -1;
}

INT jobOutput_pageStoring_start(SplJob* ctx, WORD page, DWORD colorMode, DWORD flags, DWORD fewEnable,
                                DWORD fewLimit, DWORD fewExtra) {
  return ctx ? jobOutput_pageStoring_start(&ctx->job, page, colorMode, flags, fewEnable, fewLimit, fewExtra)
             : -1;
}

INT jobOutput_pageStoring_stop(SplJob* ctx, WORD page) {
  return ctx ? jobOutput_pageStoring_stop(&ctx->job, page) : -1;
}

INT jobOutput_pageStoring_dispose(SplJob* ctx) { return ctx ? jobOutput_pageStoring_dispose(&ctx->job) : -1; }

INT jobOutput_output_aStoredPage_withOtherPageColor(SplJob* ctx, WORD page, DWORD flags,
                                                    const ynlxform* matrix, LONG otherPage,
                                                    DWORD colorArgument, WORD colorArgument2) {
  if (!ctx) return -1;
  return jobOutput_output_aStoredPage_withOtherPageColor(&ctx->job, page, flags, matrix, otherPage,
                                                         colorArgument, colorArgument2);
}

INT jobOutput_redirect_setcoordinate(SplJob* ctx, const ynlxform* matrix) {
  return ctx ? jobOutput_redirect_setcoordinate(&ctx->job, matrix) : -1;
}

INT jobOutput_redirect_startpage(SplJob* ctx, INT colorArg, INT inputBin, INT mediaSize, FLOAT customWidth,
                                 FLOAT customHeight) {
  if (!ctx) return -1;
  return jobOutput_redirect_startpage(&ctx->job, colorArg, inputBin, mediaSize, customWidth, customHeight);
}

INT jobOutput_redirect_showpage(SplJob* ctx) { return ctx ? jobOutput_redirect_showpage(&ctx->job) : -1; }

INT jobOutput_redirect_endpage(SplJob* ctx) { return ctx ? jobOutput_redirect_endpage(&ctx->job) : -1; }

INT jobOutput_changeSpool_forFormRegister(SplJob* ctx) {
  return ctx ? jobOutput_changeSpool_forFormRegister(&ctx->job) : -1;
}

INT jobOutput_stopSpool_forFormRegister(SplJob* ctx) {
  return ctx ? jobOutput_stopSpool_forFormRegister(&ctx->job) : -1;
}

INT faxctrl_DeleteAddressInfo(SplJob* ctx) {
  if (!ctx) return -1;
  const INT rc = faxctrl_DeleteAddressInfo(&ctx->job);
  ctx->job.faxCtrl.addressInfo = nullptr;
  return rc;
}

INT kovlcmnt_initKOVLComment(SplJob* ctx) { return ctx ? kovlcmnt_initKOVLComment(&ctx->job) : -1; }
INT kovlcmnt_endKOVLComment(SplJob* ctx) { return ctx ? kovlcmnt_endKOVLComment(&ctx->job) : -1; }
INT kovlcmnt_setJobInfo(SplJob* ctx) { return ctx ? kovlcmnt_setJobInfo(&ctx->job) : -1; }
INT kovlcmnt_setPageInfo(SplJob* ctx) { return ctx ? kovlcmnt_setPageInfo(&ctx->job) : -1; }
