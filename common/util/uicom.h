// Small helpers the property sheets and the settings library share: unit and
// display conversions of setting values, and file-name and folder helpers.
#pragma once
#include "plat/win.h"

// Conversion directions of uiCalcSetData.
#define UICALC_TO_STORED 1
#define UICALC_TO_DISPLAY 2

// Converts a setting's value between its stored form and the form the sheets
// show. Margins and offsets (268, 269, 311, 324, 1856; 16-bit values) are kept
// in tenths and shown whole (direction 2 divides by 10, direction 1 multiplies
// by 10). The memory sizes 392-403 (32-bit values) are shown as a step: the
// stored value is base x 2^(step + 3), with base 1 (392, 395, 398, 401), 256
// (393, 396, 399, 402) or 65536 (394, 397, 400, 403); a stored value below the
// base shows as -4, and steps below -3 store half the base. Answers 1 when it
// converted. Any other setting is copied unchanged with the width of its value
// type (1 byte for type 8, 2 for types 2 and 3, else 4) and answers 0; 0 also
// for a null pointer or a result that does not fit the setting's width.
INT uiCalcSetData(INT direction, WORD settingId, WORD valueType, LPCVOID value, LPVOID result);

// Tenths of a millimetre to hundredths of an inch and back, rounded, with the
// sign of the value.
LONG uiMMToInch(LONG value);
LONG uiInchToMM(LONG value);
// As uiMMToInch; the margins 268, 269 and 324 are then limited to -19..19.
LONG uiMMToInchByDdmId(LONG value, WORD settingId);
// As uiInchToMM, whatever the setting.
LONG uiInchToMMByDdmId(LONG value, WORD settingId);

// The part of a path after its last backslash, or the path itself; null for
// null. Points into the path.
LPCWSTR uiCom_GetFileNamePointer(LPCWSTR path);
inline LPWSTR uiCom_GetFileNamePointer(LPWSTR path) {
  return const_cast<LPWSTR>(uiCom_GetFileNamePointer(static_cast<LPCWSTR>(path)));
}

// Frees a size record (kind 17) of the device-data reader: 1, or 0 for null.
// A size record owns nothing else, so the kind is not looked at.
INT DFREE_FreeSizeData(LPVOID record, SHORT kind = 17);

// Creates every folder of a path, one level after another from the first
// backslash on (levels that exist are passed over), then the whole path.
// Answers the result of creating the last level: non-zero when it was
// created, 0 when that failed or it existed already.
BOOL uiCom_CreateDirectory(LPCWSTR path);
