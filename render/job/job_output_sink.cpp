#include "job/job_output_sink.h"

#include <new>

#include "jobdata.h"
#include "xl_writer.h"

namespace {

// The PCL XL writer's way into the job's sink.
class JobDataXlSink final : public XlSink {
 public:
  explicit JobDataXlSink(JobData* sink) : sink_(sink) {}
  int32_t spoolWrite(const uint8_t* bytes, uint32_t count) override {
    return jobData_spool_write(sink_, count, bytes);
  }

 private:
  JobData* sink_;
};

void freeSink(JobState* job) {
  if (job->writer == job->xlWriter) job->writer = nullptr;
  delete job->xlWriter;
  delete job->xlSink;
  job->xlWriter = nullptr;
  job->xlSink = nullptr;
  jobData_disable(job->jobData);
  job->jobData = nullptr;
}

}  // namespace

INT jobOutput_enable(JobState* job) {
  if (!job) return -1;
  job->pageCtrl.storing = 0;
  freeSink(job);
  job->jobData = jobData_enable((HINSTANCE)job->resourceModule);
  if (!job->jobData) return -1;
  job->xlSink = new (std::nothrow) JobDataXlSink(job->jobData);
  job->xlWriter = new (std::nothrow) XlWriter;
  if (!job->xlSink || !job->xlWriter) {
    freeSink(job);
    return -1;
  }
  xlwriter_init(job->xlWriter, job->xlSink, XlCachePolicy::DropRepeated);
  // A PDEV without a writer of its own writes through the job's.
  if (!job->writer) job->writer = job->xlWriter;
  return 0;
}

INT jobOutput_disable(JobState* job) {
  if (!job) return -1;
  job->pageCtrl.storing = 0;
  freeSink(job);
  return 0;
}

INT jobOutput_open(JobState* job, HANDLE hSpooler, LPCWSTR outputName, LPCWSTR documentName, DWORD flags) {
  if (!job) return -1;
  job->pageCtrl.storing = 0;
  job->pageCtrl.fewColor.enable = 0;
  job->pageCtrl.fewColor.limit = 0;
  return jobData_open(job->jobData, hSpooler, outputName, documentName, flags);
}

INT jobOutput_close(JobState* job, BOOL ok) {
  if (!job) return -1;
  if (!jobData_isOpened(job->jobData)) return 0;
  return jobData_close(job->jobData, ok);
}

INT jobOutput_spool_write(JobState* job, DWORD count, const void* bytes) {
  if (!job || !(job->pageCtrl.state & PAGECTRL_DOC_INFO_SET)) return -1;
  return jobData_spool_write(job->jobData, count, bytes) < 0 ? -1 : 0;
}

INT jobOutput_openPrinter(JobState* job) {
  if (!job) return -1;
  const INT rc =
      jobData_openPrinter(job->jobData, (HANDLE)(uintptr_t)job->jobInfo.spoolerHandle,
                          job->jobInfo.outputName, job->jobInfo.documentName, job->jobInfo.printerOutputArg);
  // The new spooler job's stream starts afresh: a write that failed in the
  // job before, and the state the writer took the printer to be in, belong
  // to that job.
  if (rc == 0 && job->xlWriter) xlwriter_init(job->xlWriter, job->xlSink, job->xlWriter->policy);
  return rc;
}

INT jobOutput_closePrinter(JobState* job, BOOL ok) {
  if (!job || !job->jobData) return -1;
  if (job->jobData->hPrinter == (HANDLE)(uintptr_t)job->jobInfo.spoolerHandle)
    return jobData_close(job->jobData, ok);
  return jobData_closePrinter(job->jobData, ok);
}

// The records live in this process: the job output keeps no copies.
INT jobOutput_startjob(JobState* job) { return job ? 0 : -1; }
INT jobOutput_endjob(JobState* job) { return job ? 0 : -1; }
