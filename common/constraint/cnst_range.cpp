// Range check of an entered number: the built-in ranges of settings that
// have no control description, and the ranges the device data gives as the
// first two select items of a setting. Out of range, the caller's range
// record says what the message shows.
#include <cstring>
#include <iterator>

#include "constraint/constraint.h"
#include "constraint/constraint_internal.h"
#include "dddquery/ddd_query.h"
#include "defaults/cdm_values.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "startup/startup.h"
#include "util/uicom.h"

namespace {

// String resources heading the built-in ranges.
constexpr UINT kIdsRangeOffset = 300;
constexpr UINT kIdsRangeSize = 301;

struct BuiltinRange {
  WORD id;
  bool isSigned;
  LONG low, high;     // as stored
  WORD shownDivisor;  // the range as shown is low / shownDivisor .. high / shownDivisor
  UINT text;
  WORD divisor;  // divisor of the message's value texts
};

constexpr BuiltinRange kBuiltin[] = {
    {306, false, 7, 600, 1, kIdsRangeSize, 1},      {359, false, 5, 24, 1, kIdsRangeSize, 1},
    {385, false, 50, 240, 10, kIdsRangeSize, 1},    {309, true, -900, 900, 1, kIdsRangeOffset, 10},
    {310, true, -900, 900, 1, kIdsRangeOffset, 10}, {311, true, -900, 900, 1, kIdsRangeOffset, 10},
    {1856, true, 0, 10000, 1, kIdsRangeOffset, 10},
};

WORD typeWidth(WORD type) {
  return (type == DDMT_SHORT || type == DDMT_WORD) ? 2 : type == DDMT_BYTE ? 1 : 4;
}

// The value as a number: signed types sign-extended, the others
// zero-extended; a 32-bit value is taken whole.
int64_t numberOf(WORD type, const void* p, bool asSigned) {
  DWORD raw = 0;
  std::memcpy(&raw, p, typeWidth(type));
  if (!asSigned || type == DDMT_BYTE) return raw;
  if (type == DDMT_SHORT || type == DDMT_WORD) return (int16_t)raw;
  return (LONG)raw;
}

void setText(CnstRangeInfo* range, UINT id) {
  range->text[0] = 0;
  HINSTANCE res = resource_get_hInstance();
  if (res) LoadStringW(res, id, range->text, (int)std::size(range->text));
}

WORD builtinRange(DevmodeValue* value, WORD* messageKind, CnstRangeInfo* range) {
  for (const BuiltinRange& b : kBuiltin) {
    if (b.id != value->wID) continue;
    const int64_t v = numberOf(value->wType, value->pValue, b.isSigned);
    if (v >= b.low && v <= b.high) return CNST_ACCEPT;
    setText(range, b.text);
    range->lMinimum = b.low / b.shownDivisor;
    range->lMaximum = b.high / b.shownDivisor;
    range->iWholeNumber = 1;
    range->wDivisor = b.divisor;
    range->wValueType = value->wType;
    *messageKind = CNST_MSG_RANGE;
    return CNST_MESSAGE;
  }
  return CNST_ERROR;
}

// A select item's value widened to 32 bits as stored: 16 bits for the
// 16-bit types, else 32; false when the item holds less than that.
bool itemValue(void* record, DWORD* out) {
  auto* item = (DddOptionItem*)record;
  if (!item || !item->pValue) return false;
  const DWORD width = (item->wValueType == DDMT_SHORT || item->wValueType == DDMT_WORD) ? 2 : 4;
  if (item->dwValueSize < width) return false;
  *out = 0;
  std::memcpy(out, item->pValue, width);
  return true;
}

// The minimum and maximum of a setting: its first and second select items.
bool deviceRange(CdddHandle* h, WORD id, DWORD* minimum, DWORD* maximum) {
  void* option = nullptr;
  WORD kind = 0;
  if (ddma_GetDataX(TRUE, h->pPrimary, h->pCompanion, id, nullptr, &kind, &option) != DDD_SUCCESS)
    return false;
  bool ok = kind == DDD_CAT_OPTION_PD || kind == DDD_CAT_OPTION_DM;
  for (WORD index = 1; ok && index <= 2; ++index) {
    void* item = nullptr;
    WORD itemKind = 0;
    ok = ddd_GetItemDataByIndexX(TRUE, FALSE, h->pPrimary, h->pCompanion, option, index, &itemKind, &item) ==
             DDD_SUCCESS &&
         itemValue(item, index == 1 ? minimum : maximum);
    if (item) ddd_Free(&item, DDD_KIND_OWN);
  }
  ddd_Free(&option, DDD_KIND_OWN);
  return ok;
}

// A bound converted for display by the setting's own conversion; kept as it
// is when the conversion does not apply.
LONG calcForDisplay(WORD id, WORD type, LONG bound) {
  BYTE in[4] = {}, out[4] = {};
  std::memcpy(in, &bound, typeWidth(type));
  if (uiCalcSetData(UICALC_TO_DISPLAY, id, type, in, out) != 1) return bound;
  return cdmDmConvertINT(type, out);
}

}  // namespace

WORD const_RangeCheckConstraints(CnstSettings* settings, DevmodeValue* value, ConstInfo* info,
                                 WORD* messageKind, CnstRangeInfo* range) {
  if (!settings || !value || !info || !range || !messageKind) return CNST_ERROR;
  if (!value->pValue) return CNST_NO_CHANGE;
  if (range->wFlags & CNST_RANGE_BUILTIN) return builtinRange(value, messageKind, range);
  if (value->wID == DDMID_POSTER_OVERLAP) {
    DWORD on = 0;
    if (!cnst_ReadCurrentNumber(settings, DDMID_OVERLAP_ON, &on)) return CNST_ERROR;
    if (!on) return CNST_ACCEPT;
  }
  if (!settings->hCddd) return CNST_ERROR;
  DWORD rawMin = 0, rawMax = 0;
  if (!deviceRange(settings->hCddd, value->wID, &rawMin, &rawMax)) return CNST_ERROR;
  const LONG v = cdmDmConvertINT(value->wType, value->pValue);
  LONG minimum = cdmDmConvertINT(value->wType, &rawMin);
  LONG maximum = cdmDmConvertINT(value->wType, &rawMax);

  if (v >= minimum && v <= maximum) {
    if (value->wID != DDMID_NUMBER_ENTRY) return CNST_ACCEPT;
    DWORD limit = 0;
    if (!cnst_ReadCurrentNumber(settings, DDMID_BOOKLET_MAX, &limit)) return CNST_ERROR;
    // Over the limit the rule message of the caller's kind follows.
    return (WORD)limit < (WORD)v ? CNST_MESSAGE : CNST_ACCEPT;
  }

  range->iWholeNumber = 1;
  range->wDivisor = 1;
  if ((range->wFlags & (CNST_RANGE_CALC | CNST_RANGE_MM_INCH)) && range->iDecimals > 0) {
    range->iWholeNumber = 0;
    // Four places are the most a 16-bit divisor shows.
    const INT places = range->iDecimals > 4 ? 4 : range->iDecimals;
    WORD divisor = 1;
    for (INT i = 0; i < places; ++i) divisor = (WORD)(divisor * 10);
    range->wDivisor = divisor;
  }
  if (range->wFlags & CNST_RANGE_CALC) {
    minimum = calcForDisplay(value->wID, value->wType, minimum);
    maximum = calcForDisplay(value->wID, value->wType, maximum);
  }
  if ((range->wFlags & CNST_RANGE_MM_INCH) && range->dwUnit == CNST_UNIT_INCH) {
    minimum = uiMMToInchByDdmId(minimum, value->wID);
    maximum = uiMMToInchByDdmId(maximum, value->wID);
  }
  range->text[0] = 0;
  range->lMinimum = minimum;
  range->lMaximum = maximum;
  range->wValueType = value->wType;
  *messageKind = CNST_MSG_RANGE;
  return CNST_MESSAGE;
}
