// The small services of the document calls that job control and
// DrvResetPDEV use in both graphics DLLs: the device-function test, the
// copy of a DEVMODE's fax settings and the duplex test.
#include "dddquery/ddd_query.h"
#include "job/job_ctrl.h"
#include "job/job_settings.h"
#include "pdev.h"
#include "services.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "util/qmlib.h"

namespace {

constexpr SHORT kTrayAuto = 7;
constexpr SHORT kTrayManual = 4;
constexpr WORD kPaperType = 388;

// A setting's value as job control reads it; 0 when it cannot be read.
WORD settingWord(const JobState* job, WORD id) {
  const DWORD_PTR v = CoreDDM_GetValueEx(job->devmode, job->printerData, id, DDMT_WORD);
  return v == DDM_VALUE_ERROR ? 0 : (WORD)v;
}

// Value 0 allows duplex; otherwise the device-data record behind it refuses
// only when it is found and its availability reads 0.
bool recordAllowsDuplex(const JobState* job, WORD pseudoId, WORD value) {
  if (value == 0) return true;
  if (!job->ddd || !job->ddd->pPrimary) return true;
  WORD kind = 0;
  void* record = nullptr;
  if (ddma_GetDataX(FALSE, job->ddd->pPrimary, job->ddd->pCompanion, pseudoId, &value, &kind, &record) != 0 ||
      !record)
    return true;
  BYTE duplex = 1;
  const WORD status = pseudoId == DDMID_PSEUDO_PAPERTYPE ? ddd_GetPaperTypeDuplexAvailability(record, &duplex)
                                                         : ddd_GetTrayDuplexAvailability(record, &duplex);
  ddd_Free(&record, kind);
  return (status & 1) || duplex != 0;
}

bool _queryDup_isEnableDuplex_Tray(const JobState* job, WORD pseudoId, WORD tray) {
  return recordAllowsDuplex(job, pseudoId, tray);
}

bool _queryDup_isEnableDuplex_PaperType(const JobState* job) {
  return recordAllowsDuplex(job, DDMID_PSEUDO_PAPERTYPE, settingWord(job, kPaperType));
}

bool paperAllowsDuplex(const PaperInfo* paper) { return !paper || paper->flag != 0; }

}  // namespace

// ---- services ------------------------------------------------------------------

INT Qf_IsSupportFunction(PDEV* pdev, DWORD function) {
  if (!pdev) return 0;
  const DWORD_PTR version =
      CoreDDM_GetValueEx(pdev->devmode, pdev->pPrinterData, DDMID_PDL_VERSION, DDMT_DWORD);
  if (version == DDM_VALUE_ERROR) return 0;
  return qmLib_IsSupportFuncWithVersion((DWORD)version, function) ? 1 : 0;
}

void copyFAXDATA(LPVOID target, LPVOID source) {
  if (!target || !source) return;
  static const WORD kWords[] = {376, 377, 379, 380, 381};
  for (WORD id : kWords) {
    const DWORD_PTR v = CoreDDM_GetValueEx(source, nullptr, id, DDMT_WORD);
    if (v == DDM_VALUE_ERROR) continue;
    const WORD w = (WORD)v;
    CoreDDM_SetValue(target, nullptr, id, DDMT_WORD, &w);
  }
  // The texts go into the target's own string area.
  static const WORD kTexts[] = {DDMID_FAX_DATA_FILE, DDMID_FAVOURITES_FILE};
  for (WORD id : kTexts) {
    const DWORD_PTR text = ctl_GetDDMValue(source, nullptr, id, DDMT_STRING);
    if (text) ctl_SetDDMValue(target, nullptr, id, DDMT_STRING, text);
  }
}

INT queryDup_isEnableDuplex(JobState* job, const PaperInfo* paper, SHORT tray) {
  if (!job) return 0;
  bool allowed;
  if (tray == kTrayAuto) {
    allowed = paperAllowsDuplex(paper);
  } else {
    allowed = _queryDup_isEnableDuplex_Tray(job, DDMID_PSEUDO_INTRAY, (WORD)tray);
    if (allowed && tray == kTrayManual)
      allowed = paperAllowsDuplex(paper) && _queryDup_isEnableDuplex_PaperType(job);
  }
  if (allowed)
    allowed = _queryDup_isEnableDuplex_Tray(job, DDMID_PSEUDO_OUTTRAY, settingWord(job, DDMID_OUTPUT_TRAY));
  return allowed ? 1 : 0;
}
