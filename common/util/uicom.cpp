/*
 * Converts setting values between stored and shown form, converts lengths between millimetres and
 * inches, and finds file names in paths. uiCalcSetData picks the conversion by setting id and
 * copies what it does not know. The length functions share one rounding helper, and none of the
 * code keeps state.
 */
#include "util/uicom.h"

#include <cstdint>
#include <cstring>

namespace {

// Settings kept in tenths and shown whole.
bool isTenthsSetting(WORD id) { return id == 268 || id == 269 || id == 311 || id == 324 || id == 1856; }
// Margins whose shown inch value is limited.
bool isLimitedMargin(WORD id) { return id == 268 || id == 269 || id == 324; }

// Base of a memory-size setting (392-403), 0 for any other.
uint64_t memorySizeBase(WORD id) {
  if (id < 392 || id > 403) return 0;
  static const uint64_t bases[3] = {1, 256, 65536};
  // The bases repeat every three ids: 397 gives (397 - 392) % 3 = 2, so 65536.
  return bases[(id - 392) % 3];
}

size_t valueWidth(WORD valueType) {
  switch (valueType) {
    case 8:
      return 1;
    case 2:
    case 3:
      return 2;
    default:
      return 4;
  }
}

// Rounds the magnitude and puts the sign back, so -v gives the negative of v. The scaled value
// keeps one extra digit for rounding: 50 in uiMMToInch is 50000 / 254 = 196, then 201 / 10 = 20.
LONG signedRound(LONG value, int64_t mul, int64_t div) {
  int64_t a = value < 0 ? -(int64_t)value : value;
  int64_t r = (a * mul / div + 5) / 10;
  return (LONG)(value < 0 ? -r : r);
}

}  // namespace

INT uiCalcSetData(INT direction, WORD settingId, WORD valueType, LPCVOID value, LPVOID result) {
  if (!value || !result) return 0;
  if (isTenthsSetting(settingId)) {
    SHORT v;
    std::memcpy(&v, value, sizeof v);
    int32_t r = direction == UICALC_TO_STORED ? v * 10 : v / 10;
    // 3276 is stored as 32760, but 3277 would need 32770 and is refused.
    if (r < INT16_MIN || r > INT16_MAX) return 0;
    SHORT out = (SHORT)r;
    std::memcpy(result, &out, sizeof out);
    return 1;
  }
  if (uint64_t base = memorySizeBase(settingId)) {
    if (direction == UICALC_TO_STORED) {
      LONG step;
      std::memcpy(&step, value, sizeof step);
      uint64_t r;
      if (step < -3)
        r = base / 2;
      else if (step + 3 > 32)
        return 0;
      else
        r = base << (step + 3);
      // With base 65536, step 12 gives 2^31 and fits; step 13 gives 2^32 and is refused.
      if (r > UINT32_MAX) return 0;
      DWORD out = (DWORD)r;
      std::memcpy(result, &out, sizeof out);
    } else {
      DWORD stored;
      std::memcpy(&stored, value, sizeof stored);
      LONG step = -4;
      if (stored >= base) {
        step = -3;
        // Sizes between two steps round up: base 256 and 1000 stored pass 512 and reach 1024, step
        // -1. The 64-bit counter can pass the largest stored value without wrapping.
        for (uint64_t v = base; v < stored; v <<= 1) ++step;
      }
      std::memcpy(result, &step, sizeof step);
    }
    return 1;
  }
  // memmove allows value and result to overlap.
  std::memmove(result, value, valueWidth(valueType));
  return 0;
}

LONG uiMMToInch(LONG value) { return signedRound(value, 1000, 254); }

LONG uiInchToMM(LONG value) { return signedRound(value, 254, 10); }

LONG uiMMToInchByDdmId(LONG value, WORD settingId) {
  LONG r = uiMMToInch(value);
  if (isLimitedMargin(settingId)) {
    if (r > 19) r = 19;
    if (r < -19) r = -19;
  }
  return r;
}

LONG uiInchToMMByDdmId(LONG value, WORD settingId) {
  (void)settingId;
  return uiInchToMM(value);
}

LPCWSTR uiCom_GetFileNamePointer(LPCWSTR path) {
  if (!path) return nullptr;
  LPCWSTR name = path;
  for (LPCWSTR p = path; *p; ++p)
    if (*p == u'\\') name = p + 1;
  return name;
}

INT DFREE_FreeSizeData(LPVOID record, SHORT kind) {
  (void)kind;
  if (!record) return 0;
  GlobalFree((HGLOBAL)record);
  return 1;
}
