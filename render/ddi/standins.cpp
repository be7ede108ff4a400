// Stand-ins for the functions of the rendering core that are built
// elsewhere and not in yet (colour judging and conversion, deferred images).
// Each keeps its module's contract with a neutral answer; the change that
// builds the real function deletes its stand-in here.
#include <cstring>

#include "services.h"

// Every colour is accepted.
INT ColorJudge_JudgeObjectColor(void*, FewColorInfo*, PDEV*, const BYTE*, LONG, LONG, const BYTE*, DWORD,
                                DWORD, DWORD, DWORD) {
  return 0;
}
// Colours go out as they are.
INT ColorConv_ConvertTextGraph(void*, void*, PDEV*, LPVOID, const BYTE* source, BYTE* out, LONG width,
                               LONG height, DWORD, DWORD objectKind, DWORD) {
  if (!source || !out || width <= 0 || height <= 0 || (objectKind != 0 && objectKind != 1)) return -1;
  memcpy(out, source, (size_t)width * (size_t)height * 3);
  return 1;
}
// No image is ever held back.
INT Image_OutputZIVImage(PDEV* pdev, INT keepEngine) {
  (void)pdev;
  (void)keepEngine;
  return 0;
}
