// The kernel forms of the escape handlers' per-build steps (render/ddi/
// escape.h): the spooler side keeps its own DEVMODE, printer data and
// job-header block, so what the handlers receive is forwarded into the
// control stream; stamps and header/footer drawing are bracketed by 146 and
// 147 for it; the paper-offset matrix is written directly; the stamp-mode
// escape answers the value it was last given (PdevBuildPart::dwStampMode).
#include <cstdint>
#include <cstring>

#include "escape.h"
#include "km_ctl.h"
#include "km_real.h"

namespace {
constexpr DWORD kJclHeaderHead = 16;
}  // namespace

INT esc_SettingsReplaced(PDEV* pdev, ULONG escape) {
  if (!pdev) return -1;
  // Before the document starts the spooler side takes the settings with the
  // job; afterwards they are sent again.
  if (!(pdev->job.pageCtrl.state & PAGECTRL_DOC_STARTED)) return 0;
  const BOOL sent = escape == ESC_SETDEVMODE ? pdl_setdevmode(pdev) : pdl_setprinterdata(pdev);
  return sent ? 0 : -1;
}

INT esc_KeepJclHeader(PDEV* pdev, const BYTE* block, ULONG size) {
  if (!pdev || !block || size < kJclHeaderHead) return -1;
  DWORD count = 0, slotSize = 0;
  std::memcpy(&count, block, 4);
  std::memcpy(&slotSize, block + 4, 4);
  // The block's own size, in 64 bits: a count or slot size that makes it
  // larger than the input (or than 32 bits) is refused before a byte of it
  // is read past its head.
  const uint64_t total = (uint64_t)count * ((uint64_t)slotSize + 4) + kJclHeaderHead;
  if (total > size || total > 0xFFFFFFFFull) return -1;
  return pdl_setJCLHeaders(pdev, (DWORD)total, block);
}

INT esc_StampBracket(PDEV* pdev, BOOL on) {
  if (!pdev) return -1;
  return (on ? pdl_beginstamp(pdev) : pdl_endstamp(pdev)) ? 0 : -1;
}

DWORD esc_StampModeAnswer(PDEV* pdev) { return pdev ? pdev->pBuild->dwStampMode : 0; }

void esc_KeepStampMode(PDEV* pdev, DWORD value) {
  if (pdev) pdev->pBuild->dwStampMode = value;
}

INT esc_SetStampMatrix(PDEV* pdev, const ynlxform* matrix) {
  if (!pdev || !matrix) return -1;
  const FLOAT m[6] = {matrix->m11, matrix->m12, matrix->m21, matrix->m22, matrix->dx, matrix->dy};
  FLOATOBJ f[6];
  if (conv_ynlxform_foxform(f, m) != 0) return -1;
  return pdl_setcoordinate(pdev, f) && pdl_initclip(pdev) ? 0 : -1;
}
