// The constraint result record, its growable identifier lists and the check
// entry points.
#include <cstring>

#include "constraint/constraint.h"

namespace {

struct ActionPriority {
  WORD action;
  WORD priority;
};

// The order of importance of constraint actions: the highest wins when
// several rules hold.
constexpr ActionPriority kPriorities[] = {
    {6, 900},  {1, 800},  {7, 700}, {8, 600}, {15, 590}, {14, 580}, {12, 555}, {10, 550},
    {13, 545}, {11, 540}, {2, 500}, {5, 400}, {3, 300},  {9, 270},  {4, 200},  {0, 100},
};

// Capacity of a list of `count` entries: the inline array until it is
// outgrown, then the smallest inline + 5k that holds them.
DWORD listCapacity(WORD inlineCapacity, WORD count) {
  if (count <= inlineCapacity) return inlineCapacity;
  DWORD over = (DWORD)count - inlineCapacity;
  return inlineCapacity + (over + CNST_LIST_STEP - 1) / CNST_LIST_STEP * CNST_LIST_STEP;
}

template <WORD N>
void freeList(ConstWordList<N>& list) {
  if (list.wCount > N && list.pEntries && list.pEntries != list.aInline) GlobalFree(list.pEntries);
  list.pEntries = list.aInline;
}

template <WORD N>
WORD copyList(ConstWordList<N>& to, const ConstWordList<N>& from) {
  to.wCount = from.wCount;
  std::memcpy(to.aInline, from.aInline, sizeof(to.aInline));
  to.pEntries = to.aInline;
  if (from.wCount <= N) return CNST_OK;
  DWORD words = listCapacity(N, from.wCount);
  auto* block = (WORD*)GlobalAlloc(GPTR, words * sizeof(WORD));
  if (!block) {
    to.wCount = 0;
    return CNST_NO_MEMORY;
  }
  if (from.pEntries) std::memcpy(block, from.pEntries, (size_t)from.wCount * sizeof(WORD));
  to.pEntries = block;
  return CNST_OK;
}

void pointInline(ConstInfo* info) {
  info->rulesA.pEntries = info->rulesA.aInline;
  info->rulesB.pEntries = info->rulesB.aInline;
  info->relations.pEntries = info->relations.aInline;
}

}  // namespace

WORD cnstUtil_ActionPriority(WORD action) {
  for (const ActionPriority& p : kPriorities)
    if (p.action == action) return p.priority;
  return 0;
}

ConstInfo* const_AllocConstData(void) {
  auto* info = (ConstInfo*)GlobalAlloc(GPTR, sizeof(ConstInfo));
  if (!info) return nullptr;
  pointInline(info);
  return info;
}

WORD const_FreeConstData(ConstInfo* info) {
  if (!info) return 0;
  freeList(info->rulesA);
  freeList(info->rulesB);
  freeList(info->relations);
  GlobalFree(info);
  return 1;
}

WORD cnstUtil_ClearConstInfo(ConstInfo* info) {
  if (!info) return CNST_OK;
  freeList(info->rulesA);
  freeList(info->rulesB);
  freeList(info->relations);
  std::memset(info, 0, sizeof(*info));
  pointInline(info);
  return CNST_OK;
}

WORD cnstUtil_CopyConstInfo(ConstInfo* destination, const ConstInfo* source) {
  if (!destination || !source) return CNST_ERROR;
  destination->wAction = source->wAction;
  destination->wSizeBits = source->wSizeBits;
  // Each list either gets its own block or points at the destination's own
  // inline array; a failed list is left empty so the record stays valid.
  WORD a = copyList(destination->rulesA, source->rulesA);
  WORD b = copyList(destination->rulesB, source->rulesB);
  WORD r = copyList(destination->relations, source->relations);
  return (a || b || r) ? CNST_NO_MEMORY : CNST_OK;
}

WORD cnstUtil_AddWordArray(WORD value, WORD inlineCapacity, WORD** entries, WORD* count) {
  if (!entries || !count || !*entries) return CNST_ERROR;
  for (WORD i = 0; i < *count; ++i)
    if ((*entries)[i] == value) return CNST_OK;
  if (*count == 0xFFFF) return CNST_NO_MEMORY;
  DWORD capacity = listCapacity(inlineCapacity, *count);
  if (*count >= capacity) {
    auto* block = (WORD*)GlobalAlloc(GPTR, (capacity + CNST_LIST_STEP) * sizeof(WORD));
    if (!block) return CNST_NO_MEMORY;
    std::memcpy(block, *entries, (size_t)*count * sizeof(WORD));
    if (*count > inlineCapacity) GlobalFree(*entries);
    *entries = block;
  }
  (*entries)[(*count)++] = value;
  return CNST_OK;
}

WORD cnstUtil_MergeWordArray(WORD inlineCapacity, WORD** entries, WORD* count, const WORD* values, WORD n) {
  if (!entries || !count) return CNST_ERROR;
  if (!values || n == 0) return CNST_OK;
  for (WORD i = 0; i < n; ++i)
    if (WORD st = cnstUtil_AddWordArray(values[i], inlineCapacity, entries, count)) return st;
  return CNST_OK;
}

WORD cnstUtil_WriteConstInfo(BOOL categoryB, ConstInfo* info, WORD rule) {
  if (!info) return CNST_ERROR;
  auto& list = categoryB ? info->rulesB : info->rulesA;
  return cnstUtil_AddWordArray(rule, CNST_RULES_INLINE, &list.pEntries, &list.wCount);
}

void cnstUtil_UpdateAction(WORD* action, WORD newAction) {
  if (!action) return;
  WORD next = cnstUtil_ActionPriority(newAction);
  if (next == 0) return;  // an unknown action never wins
  if (next > cnstUtil_ActionPriority(*action)) *action = newAction;
}

// ---- Check entry -------------------------------------------------------------------------

namespace {

// A ConstInfo on the stack that frees its blocks when it goes.
struct LocalInfo {
  ConstInfo info{};
  LocalInfo() { pointInline(&info); }
  ~LocalInfo() { cnstUtil_ClearConstInfo(&info); }
  LocalInfo(const LocalInfo&) = delete;
  LocalInfo& operator=(const LocalInfo&) = delete;
};

void freeInvolved(WORD** involved) {
  if (involved && *involved) {
    GlobalFree(*involved);
    *involved = nullptr;
  }
}

// Steps shared by the check and the whole-setting pre-check of the sweep.
WORD updateOnce(WORD mode, HANDLE hPrinter, CnstSettings* settings, DevmodeValue* value, const WORD* filter,
                ConstInfo* info, WORD** involved, WORD itemRecordFlag) {
  WORD inlineList[CNST_INVOLVED_INLINE] = {};
  WORD* list = inlineList;
  WORD count = 0;
  const bool collect = involved != nullptr;
  auto release = [&] {
    if (count > CNST_INVOLVED_INLINE) GlobalFree(list);
    list = inlineList;
    count = 0;
  };

  LocalInfo previous;
  if (WORD st = cnstUtil_CopyConstInfo(&previous.info, info)) return st;
  cnstUtil_ClearConstInfo(info);
  if (!hPrinter) return CNST_ERROR;

  WORD hard = const_HardUpdateConstData(hPrinter, settings, value, &previous.info, info,
                                        collect ? &list : nullptr, collect ? &count : nullptr);
  if (hard != CNST_OK && hard != CNST_NO_RULE) {
    release();
    return hard;
  }
  WORD result =
      const_DDDUpdateConstData(mode, hPrinter, settings, value, filter, &previous.info, info,
                               collect ? &list : nullptr, collect ? &count : nullptr, itemRecordFlag);
  if (result == CNST_NO_RULE) {
    result = CNST_OK;
    if (hard == CNST_NO_RULE) {
      // Nothing concerns the setting: the previous result stands.
      cnstUtil_ClearConstInfo(info);
      result = cnstUtil_CopyConstInfo(info, &previous.info);
    }
  }

  if (collect) {
    if (count == 0) {
      *involved = nullptr;
    } else {
      WORD st = cnstUtil_AddWordArray(value->wID, CNST_INVOLVED_INLINE, &list, &count);
      // Setting identifiers are never 0, so the 0 always ends the list.
      if (!st) st = cnstUtil_AddWordArray(0, CNST_INVOLVED_INLINE, &list, &count);
      if (st) {
        release();
        *involved = nullptr;
        return st;
      }
      if (count <= CNST_INVOLVED_INLINE) {
        auto* out = (WORD*)GlobalAlloc(GPTR, (size_t)count * sizeof(WORD));
        if (!out) {
          release();
          *involved = nullptr;
          return CNST_NO_MEMORY;
        }
        std::memcpy(out, list, (size_t)count * sizeof(WORD));
        *involved = out;
      } else {
        *involved = list;  // the grown block passes to the caller
        list = inlineList;
        count = 0;
      }
    }
  }
  release();
  return result;
}

// The result of the check kinds that need no range or built-in check: the
// rule message (with the poster check after it for 68 and 100), nothing to
// check for 1, an error for a kind the engine does not know.
WORD local_SetCheckResult(WORD checkKind, WORD* messageKind) {
  switch (checkKind) {
    case CNST_KIND_NONE:
      return CNST_NO_CHANGE;
    case CNST_KIND_RULE:
    case 36:   // also builds the stamp-removing solution first (the caller's part)
    case 132:  // also translates the binding edges afterwards (the caller's part)
      *messageKind = CNST_MSG_RULE;
      return CNST_MESSAGE;
    case 68:
    case 100:
      *messageKind = CNST_MSG_RULE_POSTER;
      return CNST_MESSAGE;
    default:
      return CNST_ERROR;
  }
}

}  // namespace

WORD const_UpdateConstDataX(WORD mode, HANDLE hPrinter, CdddHandle* hCddd, void* devmode, void* printerData,
                            const WORD* filter, WORD settingId, WORD valueType, void* value, ConstInfo* info,
                            WORD** involved, WORD itemRecordFlag) {
  if (involved) *involved = nullptr;
  if (!hCddd || !devmode || !printerData || !info) return CNST_ERROR;
  DevmodeValue dv{settingId, valueType, value};
  CnstSettings settings{hCddd, devmode, printerData};

  if (mode == CNST_MODE_SWEEP && value) {
    // In the sweep a setting that is switched off as a whole does not report
    // its current value as a conflict.
    LocalInfo whole;
    if (cnstUtil_CopyConstInfo(&whole.info, info) == CNST_OK) {
      DevmodeValue asWhole{settingId, valueType, nullptr};
      WORD st = updateOnce(mode, hPrinter, &settings, &asWhole, filter, &whole.info, involved, 0);
      if (st == CNST_OK) {
        WORD a = whole.info.wAction;
        if (a == CNST_ACT_DISABLE || a == CNST_ACT_HIDE || a == CNST_ACT_NO_DIALOG ||
            a == CNST_ACT_BUTTON_WARNING) {
          freeInvolved(involved);
          cnstUtil_ClearConstInfo(info);
          WORD copied = cnstUtil_CopyConstInfo(info, &whole.info);
          info->wAction = CNST_ACT_NONE;
          return copied;
        }
      }
      freeInvolved(involved);
    }
  }
  return updateOnce(mode, hPrinter, &settings, &dv, filter, info, involved, itemRecordFlag);
}

WORD const_CheckConstToChangeDevValue(HANDLE hPrinter, CnstSettings* settings, DevmodeValue* value,
                                      ConstInfo* info, WORD checkKind, WORD* messageKind,
                                      CnstRangeInfo* range) {
  if (!settings || !value || !info || !messageKind || !range) return CNST_ERROR;
  *messageKind = CNST_MSG_RULE;
  switch (checkKind) {
    case CNST_KIND_RANGE_RULE: {
      WORD st = const_RangeCheckConstraints(settings, value, info, messageKind, range);
      if (st == CNST_ACCEPT) {
        *messageKind = CNST_MSG_RULE;  // in range: the rule check follows
        return CNST_MESSAGE;
      }
      return st;
    }
    case CNST_KIND_RANGE:
      return const_RangeCheckConstraints(settings, value, info, messageKind, range);
    case CNST_KIND_BUILTIN:
      return const_HardCheckConstraints(hPrinter, settings, value, info, messageKind);
    default:
      return local_SetCheckResult(checkKind, messageKind);
  }
}
