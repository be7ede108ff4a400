// Stand-ins for the kernel build's handlers and services of parts built
// later (drawing, fonts, pages, documents, escapes). Each keeps its
// contract with a neutral answer: a DDI entry fails with error 87
// (ERROR_INVALID_PARAMETER), the driver-wide device fonts are a no-op. The
// change that builds the real function deletes its stand-in here.
#include "job/crop_marks.h"
#include "job/job_services.h"
#include "km_codepage.h"
#include "km_ddi.h"
#include "services.h"

// Job control's steps the kernel build has no drawing for yet: the fax
// cover sheet writes nothing.
INT _faxctrl_SendSheetPage(JobState* job, BYTE* record) {
  (void)record;
  return job ? 0 : -1;
}
