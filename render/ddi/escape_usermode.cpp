// The user-mode forms of the escape handlers' per-build steps (escape.h):
// the settings stay in this process, the job-header block is kept as a
// checked copy, stamps need no bracket, and the paper-offset matrix goes
// through the job's printer object.
#include "escape.h"
#include "job/job_ctrl.h"
#include "job/job_startend.h"
#include "xl_printer.h"

INT esc_SettingsReplaced(PDEV* pdev, ULONG) { return pdev ? 0 : -1; }

INT esc_KeepJclHeader(PDEV* pdev, const BYTE* block, ULONG size) {
  if (!pdev) return -1;
  JclHeaderCopy* copy = jclHeader_makeCopy(block, size);
  if (!copy) return -1;
  if (pdev->job.jclHeader) GlobalFree(pdev->job.jclHeader);
  pdev->job.jclHeader = copy;
  return 0;
}

INT esc_StampBracket(PDEV* pdev, BOOL) { return pdev ? 0 : -1; }

DWORD esc_StampModeAnswer(PDEV* pdev) { return pdev ? (DWORD)jobCtrl_isStampDrawMode(&pdev->job) : 0; }
void esc_KeepStampMode(PDEV*, DWORD) {}

INT esc_SetStampMatrix(PDEV* pdev, const ynlxform* matrix) {
  if (!pdev || !matrix) return -1;
  Printer* printer = pdev->job.printer;
  if (!printer || Printer_SetCoordinate(printer, matrix) != 0 || Printer_InitClip(printer) != 0) return -1;
  return 0;
}
