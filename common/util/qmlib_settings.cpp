// The helpers of qmlib.h that read or write settings.
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "util/qmlib.h"

namespace {

// Public DEVMODE settings the resolution limit works on.

// Longest side, in device pixels, that a page may have.
constexpr LONG kMaxPixels = 32000;
// Tenths of a millimetre per inch, times the pixel limit.
constexpr LONG kLimitTimesTenthsPerInch = kMaxPixels * 254;

bool readShort(LPVOID devmode, WORD id, SHORT* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD value = 0;
  if (ddm_GetValue(id, devmode, nullptr, &type, &size, &value) != DDM_OK || size != sizeof(SHORT))
    return false;
  *out = (SHORT)(value & 0xFFFF);
  return true;
}

bool writeShort(LPVOID devmode, WORD id, SHORT value) {
  return ddm_SetValue(id, devmode, nullptr, DDMT_SHORT, sizeof value, &value) == DDM_OK;
}

}  // namespace

INT qmLib_OptimizeResolution(LPVOID devmode) {
  SHORT width = 0, length = 0, quality = 0;
  if (!devmode || !readShort(devmode, DDMID_PAPER_WIDTH, &width) ||
      !readShort(devmode, DDMID_PAPER_LENGTH, &length))
    return 0;
  LONG longest = width > length ? width : length;
  if (longest <= 0) return 0;
  LONG highest = kLimitTimesTenthsPerInch / longest;
  if (highest == 0 || !readShort(devmode, DDMID_PRINT_QUALITY, &quality)) return 0;
  if (highest >= quality) return 1;
  SHORT fitting;
  if (highest > 600)
    fitting = 600;
  else if (highest > 300)
    fitting = 300;
  else if (highest > 200)
    fitting = 200;
  else
    return 0;
  if (!writeShort(devmode, DDMID_PRINT_QUALITY, fitting) || !writeShort(devmode, DDMID_Y_RESOLUTION, fitting))
    return 0;
  return 1;
}
