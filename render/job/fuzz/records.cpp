// Fuzzes the derivation of the job records from an application's settings
// and the forms: any values must give a record or a clean failure, never
// undefined behaviour. The input is the version, printer-information item
// 26 and the two forms, then pairs of (setting, value) written over a
// workable set of settings, so that every derivation step is reached.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "job/job_records.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"

namespace {

// Every setting the derivations read.
constexpr WORD kIds[] = {7,    12,   13,   16,   18,   20,   21,   262,  263,  264,  265,  267,  268,  269,
                         270,  294,  295,  296,  321,  322,  323,  324,  326,  332,  333,  334,  336,  339,
                         344,  351,  352,  353,  354,  355,  356,  382,  383,  387,  405,  406,  408,  409,
                         437,  441,  446,  459,  460,  461,  465,  1281, 1283, 1285, 1286, 1287, 1288, 1289,
                         1291, 1292, 1293, 1294, 1295, 1296, 1297, 1298, 1299, 1300, 1301, 1312, 1313, 1320,
                         1332, 1334, 1834, 1853, 4099, 5126, 5149, 5153, 5158, 8205, 8211};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool linked = (ddm_AccessUseLinked(TRUE), true);
  (void)linked;
  size_t at = 0;
  auto take = [&](void* to, size_t n) {
    const size_t k = size - at < n ? size - at : n;
    std::memcpy(to, data + at, k);
    at += k;
  };
  DWORD version = 0x02000000, item26 = 0;
  PrinterForm forms[2] = {};
  take(&version, sizeof version);
  take(&item26, sizeof item26);
  for (PrinterForm& f : forms) take(&f.imageableLeft, 8 * sizeof(LONG));

  ombrtest::SettingsRecords rec;
  const std::pair<WORD, DWORD> base[] = {{7, 1}, {16, 1}, {295, 1}, {270, 2}, {263, 100}};
  for (const auto& [id, value] : base) rec.set(id, value);
  while (size - at >= 5) {
    const WORD id = kIds[data[at] % (sizeof kIds / sizeof kIds[0])];
    DWORD value = 0;
    std::memcpy(&value, data + at + 1, 4);
    at += 5;
    rec.set(id, value);
  }

  JobState job;
  job.devmode = rec.dm();
  job.printerData = rec.pd();
  job.docForm = &forms[0];
  job.outForm = &forms[1];
  job.layoutInfo.appMargins[0] = (SHORT)item26;
  job.layoutInfo.appMargins[1] = (SHORT)(item26 >> 16);
  _getPDLVersion(&job);
  jobInfo_getPDLVersion_forApplink(version, rec.dm(), rec.pd());
  if (jobInfo_jobInfo_initAtJobStart(&job.jobInfo, version, rec.dm(), rec.pd(), item26) == 0) {
    _getInputPaper(&job);
    _getOutputPaper(&job);
    _getInputTray(&job);
    jobInfo_layoutInfo_initAtJobStart(&job.layoutInfo, &job.jobInfo, rec.dm());
  }
  return 0;
}
