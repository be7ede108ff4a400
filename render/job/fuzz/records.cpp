// Fuzzes the derivation of the job records from an application's DEVMODE,
// the printer data and the forms: any bytes must give a record or a clean
// failure, never undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "job/job_records.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool linked = (ddm_AccessUseLinked(TRUE), true);
  (void)linked;
  std::vector<BYTE> dm(YNLDEVMODE_SIZE, 0), pd(PD_BLOCK_SIZE, 0);
  PrinterForm forms[2] = {};
  size_t at = 0;
  auto take = [&](void* to, size_t n) {
    const size_t k = size - at < n ? size - at : n;
    std::memcpy(to, data + at, k);
    at += k;
  };
  DWORD version = 0, item26 = 0;
  take(&version, sizeof version);
  take(&item26, sizeof item26);
  for (PrinterForm& f : forms) take(&f.imageableLeft, 8 * sizeof(LONG));
  take(dm.data(), dm.size());
  take(pd.data(), pd.size());

  JobState job;
  job.devmode = dm.data();
  job.printerData = pd.data();
  job.docForm = &forms[0];
  job.outForm = &forms[1];
  _getPDLVersion(&job);
  jobInfo_getPDLVersion_forApplink(version, dm.data(), pd.data());
  if (jobInfo_jobInfo_initAtJobStart(&job.jobInfo, version, dm.data(), pd.data(), item26) == 0) {
    _getInputPaper(&job);
    _getOutputPaper(&job);
    _getInputTray(&job);
    jobInfo_layoutInfo_initAtJobStart(&job.layoutInfo, &job.jobInfo, dm.data());
  }
  return 0;
}
