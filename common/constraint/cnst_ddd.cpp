// The model's constraint rules (device-data categories 7 and 8): evaluation
// of a setting's rules in check form, and writing of their solutions.
#include <cstring>
#include <string_view>
#include <vector>

#include "constraint/constraint.h"
#include "constraint/constraint_internal.h"
#include "dddquery/ddd_query.h"
#include "settings/ddm_access.h"

namespace {

// Both option categories are read through DddOption and both item categories through
// DddOptionItem. The casts below rest on these two tests.
bool isOptionKind(WORD kind) { return kind == DDD_CAT_OPTION_PD || kind == DDD_CAT_OPTION_DM; }
bool isItemKind(WORD kind) { return kind == DDD_CAT_ITEM_PD || kind == DDD_CAT_ITEM_DM; }

// The rule list of an option or option item record; null for other records.
DddList<DddID>* ruleList(void* record, BOOL categoryB) {
  // The kind in the header is read before any cast, because it alone tells which structure the
  // record has.
  if (!record) return nullptr;
  WORD kind = ((DddRecordHeader*)record)->wKind;
  if (isOptionKind(kind)) {
    auto* o = (DddOption*)record;
    return categoryB ? &o->constraintsB : &o->constraintsA;
  }
  if (isItemKind(kind)) {
    auto* it = (DddOptionItem*)record;
    return categoryB ? &it->constraintsB : &it->constraintsA;
  }
  return nullptr;
}

// Zero means that the record has no size reference, or is neither an option nor an item. The
// operator 9 condition treats zero as not met.
WORD sizeRefOf(void* record) {
  if (!record) return 0;
  WORD kind = ((DddRecordHeader*)record)->wKind;
  if (isOptionKind(kind)) return ((DddOption*)record)->sizeID.wID;
  if (isItemKind(kind)) return ((DddOptionItem*)record)->sizeID.wID;
  return 0;
}

// Address of the index-th value of an item value, in the form the comparison
// takes (for a string, the address of the string pointer).
const void* valueAt(DddDevValue& v, DWORD index) {
  // For a string, pValue is the text itself, so its own address has the form that the comparison
  // expects. The index has no effect here.
  if (v.wType == DDMT_STRING) return &v.pValue;
  return (const BYTE*)v.pValue + (size_t)index * v.dwSize;
}

// The form in which the device-data lookups take a value of a setting: the
// text itself for a string, else the address of the value.
const void* selectorOf(WORD type, const void* value) {
  // The reverse of valueAt for strings: one level of pointer is taken off. Numbers pass through
  // unchanged.
  if (!value) return nullptr;
  return type == DDMT_STRING ? (const void*)*(const LPCWSTR*)value : value;
}

// Reads a setting's current value into a buffer that holds any value.
WORD readCurrent(CnstSettings* s, WORD id, WORD* type, DWORD_PTR* buffer) {
  *buffer = 0;
  // The buffer is cleared first, so a value narrower than DWORD_PTR leaves no stray bytes. For a
  // string it receives the text pointer, and its address can then go straight to the comparison.
  DWORD size = 0;
  return ddm_GetValue(id, s->pDevmode, s->pPrinterData, type, &size, buffer);
}

// DDMT_BOOL is in neither of these two groups; the comparison handles it before it asks them.
bool isSigned(WORD t) { return t == DDMT_SHORT || t == DDMT_LONG || t == DDMT_INT; }
bool isUnsigned(WORD t) { return t == DDMT_WORD || t == DDMT_DWORD || t == DDMT_BYTE; }

DWORD loadUnsigned(WORD type, const void* p) {
  if (type == DDMT_BYTE) return *(const BYTE*)p;
  // The bytes are copied with memcpy because the value may lie at an address that is not aligned
  // for its type.
  if (type == DDMT_WORD || type == DDMT_SHORT) {
    WORD w;
    std::memcpy(&w, p, 2);
    return w;
  }
  DWORD d;
  std::memcpy(&d, p, 4);
  return d;
}

LONG loadSigned(WORD type, const void* p) {
  // A short must be widened with its sign: the bytes FF FF give -1 here, where the unsigned form
  // gives 65535.
  if (type == DDMT_SHORT) return (int16_t)loadUnsigned(type, p);
  return (LONG)loadUnsigned(type, p);
}

// Operators that compare for equality.
WORD normalise(WORD op) {
  // Operators 7, 8, 10, 11 and 12 are equality with a further size check, which the condition
  // check makes after the comparison. Operator 9 is not turned into equality; it is handled before
  // any comparison, and one that reached compareValues would give CNST_CMP_BAD_OPERATOR.
  switch (op) {
    case 0:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
      return 1;
    default:
      return op;
  }
}

// A small list of identifiers kept inline up to five entries.
struct SmallList {
  WORD inlineArray[CNST_INVOLVED_INLINE] = {};
  WORD* entries = inlineArray;
  WORD count = 0;
  SmallList() = default;
  // Copying is forbidden because entries can point at the object's own inline array, and a copy
  // would point into the original.
  SmallList(const SmallList&) = delete;
  SmallList& operator=(const SmallList&) = delete;
  ~SmallList() { clear(); }
  void clear() {
    // The count shows where the entries lie: up to the inline limit they are in the array, above
    // it in a block that must be freed. It can be reset only after this test.
    if (count > CNST_INVOLVED_INLINE) GlobalFree(entries);
    entries = inlineArray;
    count = 0;
  }
  WORD add(WORD v) { return cnstUtil_AddWordArray(v, CNST_INVOLVED_INLINE, &entries, &count); }
};

}  // namespace

// ---- Comparison ----------------------------------------------------------------------------

// The operators compare the setting's value `b` against the rule's `a`; the
// signed and unsigned forms differ only in how the 32 bits are read.
namespace {

// The setting's value stands on the left of the operator. With operator 3, a rule value of 10 and
// a setting of 5, the test is 5 < 10 and holds.
template <typename T>
WORD compareValues(WORD op, T a, T b) {
  bool holds;
  switch (normalise(op)) {
    case 1:
      holds = b == a;
      break;
    case 2:
      holds = b != a;
      break;
    case 3:
      holds = b < a;
      break;
    case 4:
      holds = b <= a;
      break;
    case 5:
      holds = b > a;
      break;
    case 6:
      holds = b >= a;
      break;
    default:
      return CNST_CMP_BAD_OPERATOR;
  }
  return holds ? CNST_CMP_HOLDS : CNST_CMP_FAILS;
}

}  // namespace

WORD cnstUtil_CompareSignedValue(WORD op, LONG a, LONG b) { return compareValues<LONG>(op, a, b); }

WORD cnstUtil_CompareUnSignedValue(WORD op, DWORD a, DWORD b) { return compareValues<DWORD>(op, a, b); }

// Both arguments are addresses of values, and for a string the address of the text pointer. The
// results are more than yes and no: null input, differing types, unknown types and unsuitable
// operators have codes of their own, so callers must test for both CNST_CMP_HOLDS and
// CNST_CMP_FAILS.
WORD cnstUtil_CompareDevmodeValue(WORD op, WORD typeA, const void* a, WORD typeB, const void* b) {
  if (!a || !b) return CNST_CMP_NULL;
  // Nothing is converted, so a WORD and a DWORD holding the same number are reported as differing
  // types.
  if (typeA != typeB) return CNST_CMP_TYPES_DIFFER;
  WORD eq = normalise(op);
  if (typeA == DDMT_STRING) {
    LPCWSTR sa = *(const LPCWSTR*)a;
    LPCWSTR sb = *(const LPCWSTR*)b;
    if (!sa || !sb) return CNST_CMP_NULL;
    // Text has no order here, so just equality and inequality are accepted. The comparison is
    // exact, including upper and lower case.
    if (eq != 1 && eq != 2) return CNST_CMP_BAD_OPERATOR;
    bool same = std::u16string_view(sa) == std::u16string_view(sb);
    return (same == (eq == 1)) ? CNST_CMP_HOLDS : CNST_CMP_FAILS;
  }
  if (typeA == DDMT_BOOL) {
    if (eq != 1 && eq != 2) return CNST_CMP_BAD_OPERATOR;
    return cnstUtil_CompareUnSignedValue(eq, loadUnsigned(typeA, a), loadUnsigned(typeB, b));
  }
  if (isSigned(typeA)) return cnstUtil_CompareSignedValue(op, loadSigned(typeA, a), loadSigned(typeB, b));
  if (isUnsigned(typeA))
    return cnstUtil_CompareUnSignedValue(op, loadUnsigned(typeA, a), loadUnsigned(typeB, b));
  return CNST_CMP_BAD_TYPE;
}

// ---- Writing values ------------------------------------------------------------------------

WORD cnstUtil_SetDevmodeValue(CnstSettings* settings, DevmodeValue* value) {
  if (!settings || !value || !value->pValue) return CNST_ERROR;
  DWORD size = ddm_NumberWidth(value->wType);
  if (value->wType == DDMT_STRING) {
    LPCWSTR text = *(const LPCWSTR*)value->pValue;
    if (!text) return CNST_ERROR;
    // The size is in bytes and includes the terminator: a text of two characters gives 2 * 2 + 2 =
    // 6.
    size = (DWORD)std::u16string_view(text).size() * 2 + 2;
  } else if (!size) {
    return CNST_ERROR;
  }
  WORD rc =
      ddm_SetValue(value->wID, settings->pDevmode, settings->pPrinterData, value->wType, size, value->pValue);
  return rc ? CNST_ERROR : CNST_OK;
}

// Compares for equality, so CNST_CMP_HOLDS means that the setting already has the given value and
// CNST_CMP_FAILS that it differs. Other comparison codes can come back too, for example when the
// types do not match.
WORD cnstUtil_IsDevmodeUpdated(CnstSettings* settings, DevmodeValue* value) {
  if (!settings || !value) return CNST_ERROR;
  WORD type = 0;
  DWORD_PTR current = 0;
  if (readCurrent(settings, value->wID, &type, &current)) return CNST_ERROR;
  return cnstUtil_CompareDevmodeValue(1, value->wType, value->pValue, type, &current);
}

// Replaces a default marker by the actual default, in place, so pValue must point to memory that
// may be changed. Other values and other types are left alone and give CNST_OK.
WORD cnstUtil_ConvertSolutionDEVMODEValue(CnstSettings* settings, DevmodeValue* value) {
  if (!settings || !value || !value->pValue || !settings->hCddd) return CNST_ERROR;
  if (value->wType != DDMT_SHORT && value->wType != DDMT_WORD) return CNST_OK;
  WORD marker;
  std::memcpy(&marker, value->pValue, 2);
  if (marker != 0x8000 && marker != 0x8001) return CNST_OK;
  // 0x8000: the setting's own device-data default; 0x8001: the default paper.
  WORD source = marker == 0x8000 ? value->wID : (WORD)8;
  void* def = nullptr;
  WORD defType = 0;
  if (ddma_GetDefaultPDEV(settings->hCddd->pPrimary, settings->hCddd->pCompanion, source, &def, &defType) !=
          DDD_SUCCESS ||
      !def) {
    if (def) ddd_Free(&def, 0);
    return CNST_ERROR;
  }
  std::memcpy(value->pValue, def, 2);
  ddd_Free(&def, 0);
  return CNST_OK;
}

// Writes the solutions of one rule in their order. A failure stops the loop but does not undo the
// settings already written. CNST_NO_CHANGE means that the rule has no solutions.
WORD cnstUtil_ApplySolution(CnstSettings* settings, DddConstraint* rule, WORD** changed, WORD* changedCount) {
  if (!settings || !rule) return CNST_ERROR;
  if (rule->solutions.wCount == 0) return CNST_NO_CHANGE;
  for (WORD i = 0; i < rule->solutions.wCount; ++i) {
    DddItem& sol = rule->solutions.pEntries[i];
    // A private copy: resolving a default marker must not alter the rule.
    const size_t bytes = sol.value.dwSize > 8 ? sol.value.dwSize : 8;
    auto* buffer = (BYTE*)GlobalAlloc(GPTR, bytes);
    if (!buffer) return CNST_ERROR;
    if (sol.value.wType == DDMT_STRING) {
      // Only the pointer is copied; the text stays in the rule, which must remain loaded until the
      // value has been set.
      std::memcpy(buffer, &sol.value.pValue, sizeof(void*));
    } else if (sol.value.pValue && sol.value.dwSize) {
      std::memcpy(buffer, sol.value.pValue, sol.value.dwSize);
    }
    DevmodeValue dv{sol.wSettingID, sol.value.wType, buffer};
    // The marker must be resolved before the value is written, or 0x8000 itself would be stored.
    // The buffer is freed before the status is tested, so the error path does not leak it.
    WORD st = cnstUtil_ConvertSolutionDEVMODEValue(settings, &dv);
    if (!st) st = cnstUtil_SetDevmodeValue(settings, &dv);
    GlobalFree(buffer);
    if (st) return st;
    if (changed && changedCount) {
      if (WORD ls = cnstUtil_AddWordArray(sol.wSettingID, CNST_INVOLVED_INLINE, changed, changedCount))
        return ls;
    }
  }
  return CNST_CHANGED;
}

// Loads each numbered rule of one category and applies its solutions. A rule without solutions
// does not end the loop, and the result is CNST_CHANGED as soon as one rule has written something.
WORD cnstDDD_ApplySolution(BOOL categoryA, CnstSettings* settings, WORD** changed, WORD* changedCount, WORD n,
                           const WORD* rules) {
  if (!settings || !settings->hCddd || (n && !rules)) return CNST_ERROR;
  WORD result = CNST_NO_CHANGE;
  for (WORD i = 0; i < n; ++i) {
    DddRecordHolder h;
    if (ddd_GetDataByIDX(TRUE, settings->hCddd->pPrimary, settings->hCddd->pCompanion,
                         categoryA ? DDD_CAT_CONSTRAINT_A : DDD_CAT_CONSTRAINT_B, rules[i], 0,
                         &h.record) != DDD_SUCCESS)
      return CNST_ERROR;
    WORD st = cnstUtil_ApplySolution(settings, (DddConstraint*)h.record, changed, changedCount);
    if (st == CNST_ERROR) return CNST_ERROR;
    if (st == CNST_CHANGED) result = CNST_CHANGED;
  }
  return result;
}

// Writes ready-made items, such as those that const_MakeHardSolution builds. Default markers are
// not resolved here, so the items must carry final values. Unlike the rule form above, it requires
// a list for the changed settings.
WORD cnstDDD_ApplySolutionData(CnstSettings* settings, WORD** changed, WORD* changedCount, WORD n,
                               const CnstSolutionItem* items) {
  if (!settings || !changed || !changedCount || !*changed || (n && !items)) return CNST_ERROR;
  WORD result = CNST_NO_CHANGE;
  for (WORD i = 0; i < n; ++i) {
    DevmodeValue dv{items[i].wID, items[i].wType, items[i].pValue};
    if (WORD st = cnstUtil_SetDevmodeValue(settings, &dv)) return st;
    result = CNST_CHANGED;
    if (cnstUtil_AddWordArray(items[i].wID, CNST_INVOLVED_INLINE, changed, changedCount)) return CNST_ERROR;
  }
  return result;
}

// ---- Conditions --------------------------------------------------------------------------

WORD cnstUtil_CheckConstAcceptCondition(CnstSettings* settings, DevmodeValue* value, DddItem* condition,
                                        void* itemRecord, WORD* sizeBits) {
  // The result is 1 when the condition holds, 0 when it does not and 2 on an error. The size bits
  // are cleared first and are filled in by the size checks alone.
  if (!settings || !condition || !sizeBits || !settings->hCddd) return 2;
  *sizeBits = 0;
  DddDevValue& cv = condition->value;
  const bool hasValue = cv.dwCount > 0 && cv.pValue;

  // Operator 9 does not compare the setting's value. It finds the size reference of the option or
  // item that the condition names and lets cnstUtil_SizeCheck decide.
  if (condition->bOperator == 9) {
    WORD sizeID = 0;
    bool fromItem = false;
    // The record already loaded by the caller can serve if the condition names the same setting:
    // an option record for a condition without a value, or an item record if the condition's value
    // equals the proposed one. Otherwise the record is looked up.
    if (itemRecord && value && condition->wSettingID == value->wID) {
      WORD kind = ((DddRecordHeader*)itemRecord)->wKind;
      if (isOptionKind(kind) && !hasValue) fromItem = true;
      if (isItemKind(kind) && hasValue && value->pValue &&
          cnstUtil_CompareDevmodeValue(1, cv.wType, valueAt(cv, 0), value->wType, value->pValue) ==
              CNST_CMP_HOLDS)
        fromItem = true;
    }
    if (fromItem) {
      sizeID = sizeRefOf(itemRecord);
    } else {
      void* record = nullptr;
      WORD kind = 0;
      // A record that cannot be found makes the condition fail; it is not an error.
      if (ddma_GetDataX(TRUE, settings->hCddd->pPrimary, settings->hCddd->pCompanion, condition->wSettingID,
                        hasValue ? selectorOf(cv.wType, valueAt(cv, 0)) : nullptr, &kind,
                        &record) != DDD_SUCCESS)
        return 0;
      if (isOptionKind(kind) || isItemKind(kind)) sizeID = sizeRefOf(record);
      ddd_Free(&record, kind ? DDD_KIND_OWN : 0);
    }
    if (!sizeID) return 0;
    WORD st = cnstUtil_SizeCheck(settings, value, sizeID, sizeBits);
    return st == CNST_CMP_HOLDS ? 1 : st == CNST_CMP_FAILS ? 0 : 2;
  }

  WORD type = 0;
  DWORD_PTR current = 0;
  // Code 1 from the read makes the condition fail, while any other nonzero code is an error that
  // stops the rule.
  if (WORD rc = readCurrent(settings, condition->wSettingID, &type, &current)) return rc == 1 ? 0 : 2;
  if (cv.wType == DDD_VALUE_GROUPED) {
    // A group lives in the file of the rule that holds the condition; the
    // rule evaluation notes that file, the primary is the fallback.
    DddFile* file = condition->hdr.pFile ? condition->hdr.pFile : settings->hCddd->pPrimary;
    if (DFILE_ExpandGroupedDevmodeValues(file, &cv) != DDD_SUCCESS) return 2;
  }
  // Checked again after the expansion, because the loop below needs real values and a usable
  // address.
  if (cv.wType == DDD_VALUE_GROUPED || cv.dwCount == 0 || !cv.pValue) return 2;

  bool holds = false;
  const bool notEqual = condition->bOperator == 2;
  // With several values, equality needs one match and inequality needs none. For the values 1, 2
  // and 3 and a current value of 2, operator 1 stops at the second and holds, while operator 2
  // returns 0 there. With a current value of 5, operator 2 holds after all three.
  holds = notEqual;
  for (DWORD k = 0; k < cv.dwCount; ++k) {
    WORD cmp = cnstUtil_CompareDevmodeValue(condition->bOperator, cv.wType, valueAt(cv, k), type, &current);
    if (cmp != CNST_CMP_HOLDS && cmp != CNST_CMP_FAILS) return 2;
    if (notEqual && cmp == CNST_CMP_FAILS) return 0;
    if (!notEqual && cmp == CNST_CMP_HOLDS) {
      holds = true;
      break;
    }
  }
  if (!holds) return 0;
  switch (condition->bOperator) {
    case 7:
    case 8:
    case 10:
    case 11:
    case 12: {
      // For these operators the match is only the first half: the tray and size check gives the
      // final answer and the size bits.
      WORD st = cnstUtil_TraySizeCheck(settings, value, condition, sizeBits);
      return st == CNST_CMP_HOLDS ? 1 : st == CNST_CMP_FAILS ? 0 : 2;
    }
    default:
      return 1;
  }
}

// Tells whether one of the listed settings is itself disabled: 1 for the first such setting, 0 for
// none, 2 on an error. The mode passed on is not the sweep mode, the one in which
// cnstUtil_CheckConstAccept calls this function.
WORD cnstUtil_isDimoutConditions(HANDLE hPrinter, CnstSettings* settings, const WORD* ids, WORD count) {
  if (count == 0) return 0;
  if (!settings || !ids) return 2;
  ConstInfo* info = const_AllocConstData();
  if (!info) return 2;
  WORD result = 0;
  for (WORD i = 0; i < count; ++i) {
    WORD st = const_UpdateConstDataX(CNST_MODE_INTERACTIVE, hPrinter, settings->hCddd, settings->pDevmode,
                                     settings->pPrinterData, nullptr, ids[i], 0, nullptr, info, nullptr, 0);
    if (st) {
      result = 2;
      break;
    }
    if (info->wAction == CNST_ACT_DISABLE) {
      result = 1;
      break;
    }
    // The same info serves the next setting, so the action and lists of this one must be cleared
    // first. Both early exits leave the loop and still reach the release below.
    cnstUtil_ClearConstInfo(info);
  }
  const_FreeConstData(info);
  return result;
}

// Notes the settings on which the outcome of a rule depends. For category B that is the rule
// item's setting, for category A the settings of its conditions. A list that cannot grow ends the
// work without an error, so the relations may then be incomplete.
WORD cnstUtil_CheckConstRelationID(BOOL categoryB, ConstInfo* info, DddConstraint* rule) {
  if (!info || !rule) return CNST_ERROR;
  auto& rel = info->relations;
  if (categoryB) {
    cnstUtil_AddWordArray(rule->item.wSettingID, CNST_RELATION_INLINE, &rel.pEntries, &rel.wCount);
    return CNST_OK;
  }
  for (WORD i = 0; i < rule->conditions.wCount; ++i)
    if (cnstUtil_AddWordArray(rule->conditions.pEntries[i].item.wSettingID, CNST_RELATION_INLINE,
                              &rel.pEntries, &rel.wCount))
      return CNST_OK;
  local_AddRelationID_Tray_Paper(rule->wAction, &rel.pEntries, &rel.wCount);
  return CNST_OK;
}

// Evaluates the conditions of one rule: 1 means that the rule applies, 0 that it does not, 2 an
// error. In the sweep and devmode modes a flag in the rule can exclude it, and in the defaults
// mode no rule applies.
WORD cnstUtil_CheckConstAccept(WORD mode, BOOL categoryB, HANDLE hPrinter, CnstSettings* settings,
                               DevmodeValue* value, void* itemRecord, DddConstraint* rule, WORD** involved,
                               WORD* involvedCount, WORD* sizeBits) {
  if (!settings || !value || !rule || !sizeBits) return 2;
  bool dimFilter = false;
  if (mode == CNST_MODE_SWEEP) {
    if (rule->wAction & CNST_RULE_SKIP_SWEEP) return 0;
    dimFilter = true;
  } else if (mode == CNST_MODE_DEVMODE) {
    if (rule->wAction & CNST_RULE_SKIP_DEVMODE) return 0;
  } else if (mode == CNST_MODE_DEFAULTS) {
    return 0;
  }
  const bool collect = involved && involvedCount && *involved;

  if (categoryB) {
    // Category B works the other way round: the rule applies when its item condition is not met.
    // Its setting is collected as involved in either case.
    WORD r = cnstUtil_CheckConstAcceptCondition(settings, value, &rule->item, itemRecord, sizeBits);
    if (r == 2) return 2;
    if (collect) cnstUtil_AddWordArray(rule->item.wSettingID, CNST_INVOLVED_INLINE, involved, involvedCount);
    return r == 1 ? 0 : 1;
  }

  const WORD n = rule->conditions.wCount;
  const DddConditionItem* c = rule->conditions.pEntries;
  // Conditions form chains. Connective 3 or 4 closes a chain, 2 joins alternatives, and any other
  // value requires the next condition too. With connectives 2, 1 and 3 the rule reads: first or
  // second, and third.
  auto ends = [](BYTE connector) { return connector == 3 || connector == 4; };
  SmallList held;
  WORD bits = 0;
  bool anyChain = false;
  WORD i = 0;
  while (i < n) {
    WORD condBits = 0;
    WORD r = cnstUtil_CheckConstAcceptCondition(settings, value, &rule->conditions.pEntries[i].item,
                                                itemRecord, &condBits);
    if (r == 2) return 2;
    WORD chainEnd = 0xFFFF;  // position of a condition that completes a holding chain
    if (r == 1) {
      // Settings and size bits are gathered for the current chain only and reach the caller once
      // the whole chain holds.
      bits |= condBits;
      if (held.add(c[i].item.wSettingID)) return 2;
      BYTE conn = c[i].bConnective;
      if (ends(conn)) {
        chainEnd = i;
      } else if (conn == 2) {
        // The rest of the OR group need not be tested; its last member says
        // how the chain goes on.
        WORD j = i + 1;
        while (j < n - 1 && c[j].bConnective == 2) ++j;
        // A group that runs to the end of the list is cut at the last condition, which keeps the
        // index inside the list.
        if (j >= n) j = n - 1;
        if (ends(c[j].bConnective)) {
          chainEnd = j;
        } else {
          i = j + 1;
          continue;
        }
      } else {
        ++i;
        continue;
      }
    } else {
      // A failed alternative leaves the chain open, since the next member of the group may still
      // hold.
      if (c[i].bConnective == 2) {
        ++i;
        continue;
      }
      // A required condition failed, so the rest of the chain is skipped and what it had gathered
      // is dropped. With connectives 1, 1 and 3, a failure of the first moves on to the fourth
      // condition.
      WORD k = i;
      while (k < n && !ends(c[k].bConnective)) ++k;
      held.clear();
      bits = 0;
      i = k + 1;
      continue;
    }

    // A chain holds.
    if (dimFilter) {
      // In a sweep, a chain that rests on a disabled setting does not count. It is dropped, and
      // the search goes on with the next chain.
      WORD d = cnstUtil_isDimoutConditions(hPrinter, settings, held.entries, held.count);
      if (d == 2) return 2;
      if (d == 1) {
        held.clear();
        bits = 0;
        i = chainEnd + 1;
        continue;
      }
    }
    *sizeBits |= bits;
    anyChain = true;
    // Without a list to fill, the first holding chain settles the answer. With one, the remaining
    // chains are walked as well, so that their settings are also reported.
    if (!collect) return 1;
    cnstUtil_MergeWordArray(CNST_INVOLVED_INLINE, involved, involvedCount, held.entries, held.count);
    held.clear();
    bits = 0;
    i = chainEnd + 1;
  }
  return anyChain ? 1 : 0;
}

WORD local_Check_ConstCondition_Normal(WORD mode, BOOL checkForm, BOOL categoryB, HANDLE hPrinter,
                                       CnstSettings* settings, DevmodeValue* value, ConstInfo* info,
                                       void* itemRecord, DddConstraint* rule, WORD** involved,
                                       WORD* involvedCount, WORD* sizeBits) {
  if (!settings || !value || !rule) return 2;
  // Code 3 marks a rule without conditions. The caller treats it like 1, subject to the size
  // checks that follow.
  if (rule->conditions.wCount == 0) return 3;
  // The relations are noted before the value is compared, so a rule that does not apply now still
  // tells which settings could change that.
  if (checkForm && info) cnstUtil_CheckConstRelationID(categoryB, info, rule);
  DddDevValue& iv = rule->item.value;
  if (iv.dwCount > 0 && iv.pValue) {
    if (rule->item.wSettingID != value->wID) return 2;
    WORD type = value->wType;
    DWORD_PTR current = 0;
    const void* b = value->pValue;
    // With no proposed value, the rule item is compared with the current one. The buffer must
    // outlive the comparison, as b points to it.
    if (!b) {
      if (readCurrent(settings, value->wID, &type, &current)) return 2;
      b = &current;
    }
    WORD cmp = cnstUtil_CompareDevmodeValue(rule->item.bOperator, iv.wType, valueAt(iv, 0), type, b);
    if (cmp == CNST_CMP_FAILS) return 0;
    if (cmp != CNST_CMP_HOLDS) return 2;
  }
  return cnstUtil_CheckConstAccept(mode, categoryB, hPrinter, settings, value, itemRecord, rule, involved,
                                   involvedCount, sizeBits);
}

// Walks the rules of one category attached to a record. In check form it writes rule numbers and
// the action to info; otherwise it applies the solutions of the rules that hold and needs the
// changed list.
WORD cnstUtil_CheckConstAcceptX(WORD mode, BOOL checkForm, BOOL categoryB, HANDLE hPrinter,
                                CnstSettings* settings, DevmodeValue* value, ConstInfo* info,
                                void* itemRecord, WORD** changed, WORD* changedCount, WORD** involved,
                                WORD* involvedCount) {
  if (!settings || !value || !itemRecord || !settings->hCddd) return CNST_ERROR;
  if (checkForm && !info) return CNST_ERROR;
  if (!checkForm && (!changed || !changedCount)) return CNST_ERROR;
  DddList<DddID>* list = ruleList(itemRecord, categoryB);
  if (!list) return CNST_ERROR;
  const WORD category = categoryB ? DDD_CAT_CONSTRAINT_B : DDD_CAT_CONSTRAINT_A;

  for (WORD r = 0; r < list->wCount; ++r) {
    const WORD number = list->pEntries[r].wID;
    DddRecordHolder h;
    if (ddd_GetDataByIndexX(TRUE, settings->hCddd->pPrimary, settings->hCddd->pCompanion, category, number,
                            &h.record) != DDD_SUCCESS)
      return CNST_ERROR;
    DddConstraint* rule = (DddConstraint*)h.record;
    // Grouped values of the rule item and the conditions are found in the
    // rule's own file.
    rule->item.hdr.pFile = rule->hdr.pFile;
    for (WORD c = 0; c < rule->conditions.wCount; ++c)
      rule->conditions.pEntries[c].item.hdr.pFile = rule->hdr.pFile;
    DddDevValue& iv = rule->item.value;
    // A rule whose grouped values cannot be expanded is passed over, and the remaining rules are
    // still checked.
    if (iv.wType == DDD_VALUE_GROUPED &&
        (!rule->hdr.pFile || DFILE_ExpandGroupedDevmodeValues(rule->hdr.pFile, &iv) != DDD_SUCCESS))
      continue;

    // Candidate values of the rule item; a rule item without values is one
    // candidate.
    const DWORD all = (iv.pValue && iv.dwCount) ? iv.dwCount : 0;
    std::vector<DWORD> candidates;
    // For an equality list of 16-bit values, the one that matches the proposed value is the only
    // candidate. With the values 1, 5 and 9 and a proposed 5, just index 1 is evaluated.
    if (all > 1 && (iv.wType == DDMT_SHORT || iv.wType == DDMT_WORD) && rule->item.bOperator == 1 &&
        value->pValue) {
      for (DWORD k = 0; k < all; ++k)
        if (cnstUtil_CompareDevmodeValue(1, iv.wType, valueAt(iv, k), value->wType, value->pValue) ==
            CNST_CMP_HOLDS) {
          candidates.push_back(k);
          break;
        }
      if (candidates.empty()) continue;  // the proposed value is none of them
    } else {
      // In the other cases the values are tried in turn until one holds. A rule item without
      // values gets a single pass, in which it is not narrowed.
      for (DWORD k = 0; k < (all ? all : 1); ++k) candidates.push_back(k);
    }

    WORD localBits = 0;
    WORD* bits = checkForm ? &info->wSizeBits : &localBits;
    bool holds = false;
    // Keeps the full list so that it can be put back after every candidate.
    const DddDevValue whole = iv;
    for (DWORD k : candidates) {
      // Evaluate with the rule item narrowed to this one value.
      if (all) {
        // Index 2 of a list of two byte values starts 4 bytes in. Strings stay at the start.
        iv.pValue = (BYTE*)whole.pValue + (iv.wType == DDMT_STRING ? 0 : (size_t)k * whole.dwSize);
        if (iv.wType == DDMT_STRING) iv.pValue = whole.pValue;
        iv.dwCount = 1;
      }
      WORD res = local_Check_ConstCondition_Normal(mode, checkForm, categoryB, hPrinter, settings, value,
                                                   info, itemRecord, rule, involved, involvedCount, bits);
      // The list is restored before the size checks run and before the next candidate computes its
      // address.
      iv.pValue = whole.pValue;
      iv.dwCount = whole.dwCount;
      // A rule that passed its conditions may still be bound to a paper or tray size. Kind 4 is
      // checked against the user-defined range, kinds 1 to 3 and 5 to 9 against paper and tray,
      // and their answer replaces the earlier one. Other kinds keep it.
      if (res == 1 || res == 3) {
        WORD kind = cnst_RuleSizeKind(rule->wAction);
        if (kind == 4) {
          res = local_Check_UserDefRange(mode, settings, value, rule);
        } else if ((kind >= 1 && kind <= 3) || (kind >= 5 && kind <= 9)) {
          res = local_Check_PaperTraySize(mode, settings, value, rule, info, itemRecord, involved,
                                          involvedCount, bits);
        }
      }
      // A result of 2 counts as not holding here, so an error in one candidate leads on to the
      // next and does not stop the walk.
      if (res == 1 || res == 3) {
        holds = true;
        break;
      }
    }
    if (!holds) continue;
    if (checkForm) {
      if (WORD st = cnstUtil_WriteConstInfo(categoryB, info, number)) return st;
      // Only the low byte of the rule's word is its action; the upper bits hold other information
      // and must not reach info.
      cnstUtil_UpdateAction(&info->wAction, (WORD)(rule->wAction & 0xFF));
    } else if (cnstUtil_ApplySolution(settings, rule, changed, changedCount) == CNST_ERROR) {
      return CNST_ERROR;
    }
  }
  return CNST_OK;
}

// Evaluates the rules of one setting in check form. CNST_NO_RULE means that the filter excludes
// the setting or that the device data has no record for it.
WORD const_DDDUpdateConstData(WORD mode, HANDLE hPrinter, CnstSettings* settings, DevmodeValue* value,
                              const WORD* filter, const ConstInfo* previous, ConstInfo* info, WORD** involved,
                              WORD* involvedCount, WORD itemRecordFlag) {
  if (!settings || !value || !previous || !info || !settings->hCddd) return CNST_ERROR;
  if (involved && !involvedCount) return CNST_ERROR;

  // The filter is a list ended by zero; a null or empty one lets all settings through. A setting
  // passes if it is listed or if one of its earlier relations is. With a filter of 270, setting
  // 272 is evaluated when its previous relations contain 270.
  if (filter && filter[0] != 0) {
    bool wanted = false;
    for (const WORD* f = filter; *f && !wanted; ++f) {
      if (*f == value->wID) wanted = true;
      for (WORD i = 0; i < previous->relations.wCount && !wanted; ++i)
        wanted = previous->relations.pEntries[i] == *f;
    }
    if (!wanted) return CNST_NO_RULE;
  }

  void* record = nullptr;
  WORD kind = 0;
  // A flag of 1 leaves out the value, so the record is looked up by the setting alone.
  const void* selector = itemRecordFlag != 1 ? selectorOf(value->wType, value->pValue) : nullptr;
  if (ddma_GetDataX(TRUE, settings->hCddd->pPrimary, settings->hCddd->pCompanion, value->wID, selector, &kind,
                    &record) != DDD_SUCCESS)
    return CNST_NO_RULE;
  const bool rules = isOptionKind(kind) || isItemKind(kind);
  WORD st = CNST_OK;
  if (rules) {
    // Category A is evaluated before category B, and both write to the same info. An error in the
    // first skips the second, but the record is released in either case.
    st = cnstUtil_CheckConstAcceptX(mode, TRUE, FALSE, hPrinter, settings, value, info, record, nullptr,
                                    nullptr, involved, involvedCount);
    if (!st)
      st = cnstUtil_CheckConstAcceptX(mode, TRUE, TRUE, hPrinter, settings, value, info, record, nullptr,
                                      nullptr, involved, involvedCount);
  }
  ddd_Free(&record, rules || kind ? DDD_KIND_OWN : 0);
  return st;
}
