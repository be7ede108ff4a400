// Built-in rules and range checks. The rules that are not in the device data
// (stamps, posters, binding edges, value ranges) are added here; until then
// no built-in rule concerns any setting and every value counts as in range,
// so the device-data rules alone decide.
#include "constraint/constraint.h"

WORD const_HardUpdateConstData(HANDLE, CnstSettings* settings, DevmodeValue* value, const ConstInfo*, ConstInfo* info,
                               WORD**, WORD*) {
  if (!settings || !value || !info) return CNST_ERROR;
  return CNST_NO_RULE;
}

WORD const_RangeCheckConstraints(HANDLE, CnstSettings* settings, DevmodeValue* value, CnstRangeInfo* range) {
  if (!settings || !value || !range) return CNST_ERROR;
  return CNST_ACCEPT;
}

WORD const_HardCheckConstraints(HANDLE, CnstSettings* settings, DevmodeValue* value, ConstInfo* info) {
  if (!settings || !value || !info) return CNST_ERROR;
  return CNST_ACCEPT;
}
