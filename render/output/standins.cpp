// Stand-ins for the page store until it is built: it holds nothing, so a
// page cannot be stored.
#include "jobdata.h"

INT jobData_page_enable(JobData* sink) {
  if (!sink) return -1;
  sink->wFirstStoredPage = 0;
  sink->wStoredPages = 0;
  variableArray_dispose(&sink->pageInfo);
  variableArray_dispose(&sink->pageIndex);
  tempFile_init(&sink->pageFile, FALSE, sink->hInstance);
  return 0;
}

INT jobData_page_disable(JobData* sink) {
  if (!sink) return -1;
  if (tempFile_status(&sink->pageFile) == 1 || sink->pageFile.szPath[0])
    tempFile_closeAndDelete(&sink->pageFile);
  return jobData_page_enable(sink);
}

INT jobData_page_writeStream(JobData*, DWORD, const void*) { return -1; }
