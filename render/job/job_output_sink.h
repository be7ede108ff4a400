// Job-control side of the output sink: each function takes the job state,
// checks it and works on the job's sink (render/output/jobdata.h). 0 or -1;
// -1 for a missing job state.
#pragma once
#include "job/job_state.h"

// Clears the storing flags and gives the job a new sink (resource module of
// the job for its messages) with a PCL XL writer on it (JobState::xlWriter,
// dropping repeated state); -1 when memory runs out.
INT jobOutput_enable(JobState* job);
// Clears the storing flags and frees the writer and the sink with its page store.
INT jobOutput_disable(JobState* job);
// Clears the storing flags and the page's few-colour record and opens the
// sink on the job's spooler job.
INT jobOutput_open(JobState* job, HANDLE hSpooler, LPCWSTR outputName, LPCWSTR documentName, DWORD flags);
// Closes the sink when it holds a handle (0 when there is nothing to close).
INT jobOutput_close(JobState* job, BOOL ok);
// Only once the document information is set (PAGECTRL_DOC_INFO_SET).
INT jobOutput_spool_write(JobState* job, DWORD count, const void* bytes);
// A second RAW job on the job's printer (fax jobs sent per address), and its
// end; the end only closes the sink when it writes to the job's own handle.
// The writer starts each second job afresh; a job ended as failed is
// aborted (drvio.h).
INT jobOutput_openPrinter(JobState* job);
INT jobOutput_closePrinter(JobState* job, BOOL ok);
