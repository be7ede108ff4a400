// Setting readers of the PDEV and the integer helpers of the rendering core.
// The PS-real conversions are each build's own: units_float.cpp in ombrgr,
// the FLOATOBJ forms in the kernel build.
#include <cstdint>

#include "pdev.h"
#include "settings/ddm_access.h"

namespace {

// One setting of the PDEV's DEVMODE and printer data; 0 when it cannot be read.
DWORD_PTR readSetting(PDEV* pdev, WORD id) {
  if (!pdev) return 0;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(id, pdev->devmode, pdev->pPrinterData, &type, &size, &value) != 0) return 0;
  return value;
}

}  // namespace

DWORD DDMS_GetBool(PDEV* pdev, WORD id) { return (DWORD)readSetting(pdev, id); }
WORD DDMS_GetWord(PDEV* pdev, WORD id) { return (WORD)readSetting(pdev, id); }
LPVOID DDMS_GetPStr(PDEV* pdev, WORD id) { return (LPVOID)readSetting(pdev, id); }

LONG w40c_Round(LONG a, LONG b, LONG c) {
  if (c == 0) return 0;
  // 32-bit signed arithmetic, wrapping as the original does.
  int32_t p = (int32_t)((uint32_t)a * (uint32_t)b);
  if (c == -1) return (LONG)(0u - (uint32_t)p);
  int32_t q = p / c, rem = p % c;
  int32_t ten = (int32_t)((uint32_t)rem * 10u);
  if (ten / c >= 5) ++q;
  return q;
}

ULONG PickDefaultHTPatSize(ULONG xDpi, ULONG yDpi, BOOL reduce) {
  ULONG dpi = xDpi < yDpi ? xDpi : yDpi;
  ULONG size = dpi >= 2400   ? 15
               : dpi >= 1800 ? 13
               : dpi >= 1200 ? 11
               : dpi >= 900  ? 9
               : dpi >= 400  ? 7
               : dpi >= 180  ? 5
                             : 3;
  return reduce ? size - 2 : size;
}
