// Constraint messages: the message texts, each a string resource with its
// names and lists of lines.
#include "constraint/cnst_msg_internal.h"
#include "dddquery/ddd_query.h"

using namespace cnstmsg;

namespace {

// Builds the message texts in a common pattern: clear *text, check the inputs, collect names and
// lists of lines, then let makeFitted format them into a global buffer that the caller frees. A
// step that fails returns FALSE with *text still null. TRUE normally means there is a text, except
// in cnsMkMsg_ShowChangeDevmodeConfirm, where a null text with TRUE means nothing to tell. The
// helpers find names, filter rules by action and read rule records, freeing each record before
// moving on. This check guards the builders that look up names or rules directly.
bool usable(CnstSettings* s) { return s && s->hCddd && s->pDevmode && s->pPrinterData; }

// The name given by the caller, or the looked-up one.
bool nameOr(LPCWSTR given, BOOL sizeSuffix, HINSTANCE resources, CnstSettings* s, WORD id, const void* value,
            Text& out) {
  // Only null counts as not given; an empty string is used as the name. Because the given name may
  // be of any length, it is cut to kNameMax to keep the fixed part of the message small.
  if (given) {
    out = given;
    cutAtCharacter(out, kNameMax);
    return true;
  }
  return itemName(sizeSuffix, resources, s, id, value, out);
}

// Name of the proposed value, or of the current one when none is proposed.
bool valueNameOrCurrent(LPCWSTR given, BOOL sizeSuffix, HINSTANCE resources, CnstSettings* s,
                        const DevmodeValue* value, Text& out) {
  // With a name given, nameOr returns before it looks at the value, so the null passed here is
  // never used.
  if (given) return nameOr(given, sizeSuffix, resources, s, value->wID, nullptr, out);
  if (value->pValue) return itemName(sizeSuffix, resources, s, value->wID, value->pValue, out);
  WORD type = 0;
  DWORD_PTR current = 0;
  // One DWORD_PTR is enough for any type, since a string is stored as its pointer. Its address is
  // then passed on in the same way as a proposed value.
  if (!readCurrent(s, value->wID, &type, &current)) return false;
  return itemName(sizeSuffix, resources, s, value->wID, &current, out);
}

// The category-7 rules of a record whose action byte is `action`.
bool rulesOfAction(CnstSettings* s, const ConstInfo* info, WORD action, std::vector<WORD>& out) {
  out.clear();
  for (WORD i = 0; i < info->rulesA.wCount; ++i) {
    void* record = nullptr;
    if (ddd_GetDataByIndexX(TRUE, s->hCddd->pPrimary, s->hCddd->pCompanion, DDD_CAT_CONSTRAINT_A,
                            info->rulesA.pEntries[i], &record) != DDD_SUCCESS)
      return false;
    // Only the low byte is compared, so flags in the high byte do not matter: 0x0105 matches
    // action 0x05. The entries keep their order from rulesA.
    if ((((DddConstraint*)record)->wAction & 0xFF) == action) out.push_back(info->rulesA.pEntries[i]);
    ddd_Free(&record, DDD_KIND_OWN);
  }
  return true;
}

// Name of the current value of the first condition on a margin setting (267
// or 320) among the rules whose value has a name.
bool marginValueName(CnstSettings* s, const ConstInfo* info, Text& out) {
  // Rules and conditions are searched in order and the first named value wins. A margin value
  // without a name lets the search go on, but a record or current value that cannot be read ends
  // it with false.
  for (WORD i = 0; i < info->rulesA.wCount; ++i) {
    void* record = nullptr;
    if (ddd_GetDataByIndexX(TRUE, s->hCddd->pPrimary, s->hCddd->pCompanion, DDD_CAT_CONSTRAINT_A,
                            info->rulesA.pEntries[i], &record) != DDD_SUCCESS)
      return false;
    auto* rule = (DddConstraint*)record;
    bool found = false, failed = false;
    for (WORD k = 0; k < rule->conditions.wCount && !found && !failed; ++k) {
      const WORD id = rule->conditions.pEntries[k].item.wSettingID;
      if (id != 267 && id != 320) continue;
      WORD type = 0;
      DWORD_PTR current = 0;
      if (!readCurrent(s, id, &type, &current)) {
        // Leaves the loop instead of returning, so that the record is still freed below.
        failed = true;
        break;
      }
      LPWSTR name = nullptr;
      if (ddma_GetNameFromDDD(s->hCddd->pPrimary, s->hCddd->pCompanion, id, &current, &name) == DDD_SUCCESS &&
          name) {
        // Copied before the name is freed just below.
        out = name;
        found = true;
      }
      if (name) ddd_Free((void**)&name, 0);
    }
    // The single release point for the record; both the failed and the found exits come after it.
    ddd_Free(&record, DDD_KIND_OWN);
    if (failed) return false;
    if (found) {
      // Keeps only the first line of the name. For "Wide" followed by CR and LF, the first pass
      // cuts at index 5 and leaves the CR, and the second cuts at index 4 and leaves "Wide".
      for (char16_t stop : {u'\n', u'\r'}) {
        const size_t at = out.find(stop);
        if (at != Text::npos) out.resize(at);
      }
      cutAtCharacter(out, kNameMax);
      return true;
    }
  }
  return false;
}

}  // namespace

BOOL cnsMkMsg_RangeOver(LPWSTR* text, HINSTANCE resources, CnstSettings* settings, WORD divisor,
                        BOOL wholeNumber, WORD settingId, LPCWSTR rangeText, WORD valueType,
                        const LONG* minimum, const LONG* maximum) {
  if (!text) return FALSE;
  *text = nullptr;
  if (!minimum || !maximum) return FALSE;
  Text name, low, high;
  // With a non-empty rangeText the settings are not touched and may be null. An empty one counts
  // as absent, and the name is then looked up from settingId.
  if (rangeText && *rangeText) {
    name = rangeText;
    cutAtCharacter(name, kNameMax);
  } else if (!usable(settings) || !itemName(FALSE, resources, settings, settingId, nullptr, name)) {
    return FALSE;
  }
  // Both limits go through the same type, divisor and whole-number choice, so they appear in the
  // same unit. A divisor of 0 or a type without a text fails the whole message.
  if (!local_ValueToString(wholeNumber, divisor, valueType, minimum, low) ||
      !local_ValueToString(wholeNumber, divisor, valueType, maximum, high))
    return FALSE;
  // No argument is marked as a list, so nothing may be shortened and the text must fit as it is.
  return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, IDS_CNST_RANGE_OVER, {name, low, high}, {});
}

BOOL cnsMkMsg_MakeConfirm7or8(LPWSTR* text, BOOL warning, HINSTANCE resources, CnstSettings* settings,
                              DevmodeValue* value, LPCWSTR extraConditions, LPCWSTR extraSolutions,
                              LPCWSTR name, LPCWSTR valueName, const ConstInfo* info) {
  if (!text) return FALSE;
  *text = nullptr;
  if (!usable(settings) || !value || !info) return FALSE;
  // Any size bit turns on the size suffix for the condition, solution and value names, and also
  // adds the paper tray lines below. The setting's own name is looked up without the suffix.
  const BOOL sizeSuffix = info->wSizeBits != 0;
  // Starts zeroed and goes to both condition builders in turn, so the paper tray step receives the
  // list as the first step left it.
  WORD used[CNST_USED_LIST_CCH] = {};
  Text conditions, solutions, setting, valueText;
  if (!local_MakeConstraintsItemString(sizeSuffix, resources, settings, value, info->rulesA.wCount,
                                       info->rulesA.pEntries, used, conditions))
    return FALSE;
  // Appended with no separator. Lines in these lists start with a line feed, so the caller's text
  // has to begin with one to stand on its own line.
  if (extraConditions) conditions += extraConditions;
  if (sizeSuffix) {
    Text lines;
    if (!local_MakePaperTrayConstString(resources, settings, value->wID, info->wSizeBits, used, lines))
      return FALSE;
    conditions += lines;
  }
  // Solutions belong to the warning wording only; for a prohibition extraSolutions has no effect.
  if (warning) {
    if (!local_MakeSolutionItemString(sizeSuffix, resources, settings, info->rulesA.wCount,
                                      info->rulesA.pEntries, solutions))
      return FALSE;
    if (extraSolutions) solutions += extraSolutions;
  }
  if (!nameOr(name, FALSE, resources, settings, value->wID, nullptr, setting)) return FALSE;
  // The current value is not used as a substitute here. Without a proposed value or a name for it,
  // a string with no place for a value is chosen.
  const bool hasValue = valueName || value->pValue;
  if (hasValue && !nameOr(valueName, sizeSuffix, resources, settings, value->wID, value->pValue, valueText))
    return FALSE;
  // The last argument gives the positions of the lists that may be cut, and it must follow the
  // argument order. With a value the lists are at 2 and 3; without it they move to 1 and 2. A
  // wrong index would cut a name and leave a long list whole.
  if (warning) {
    if (hasValue)
      return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, IDS_CNST_WARNING_VALUE,
                        {setting, valueText, conditions, solutions}, {2, 3});
    return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, IDS_CNST_WARNING,
                      {setting, conditions, solutions}, {1, 2});
  }
  if (hasValue)
    return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, IDS_CNST_PROHIBIT_VALUE,
                      {setting, valueText, conditions}, {2});
  return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, IDS_CNST_PROHIBIT, {setting, conditions}, {1});
}

BOOL cnsMkMsg_ConfirmMargin(LPWSTR* text, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                            const ConstInfo* info) {
  if (!text) return FALSE;
  *text = nullptr;
  if (!usable(settings) || !value || !info) return FALSE;
  const BOOL sizeSuffix = info->wSizeBits != 0;
  Text solutions, setting, valueText, margin;
  // The margin name is required: if no rule supplies one, the message fails before any other
  // lookup.
  if (!marginValueName(settings, info, margin)) return FALSE;
  if (!local_MakeSolutionItemString(sizeSuffix, resources, settings, info->rulesA.wCount,
                                    info->rulesA.pEntries, solutions))
    return FALSE;
  // Unlike the warning texts, this one always has a place for a value, so the current value's name
  // is used when none is proposed.
  if (!itemName(FALSE, resources, settings, value->wID, nullptr, setting) ||
      !valueNameOrCurrent(nullptr, sizeSuffix, resources, settings, value, valueText))
    return FALSE;
  return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, IDS_CNST_MARGIN,
                    {setting, valueText, margin, solutions}, {3});
}

BOOL cnsMkMsg_ConfirmNotOpen(LPWSTR* text, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                             const ConstInfo* info) {
  if (!text) return FALSE;
  *text = nullptr;
  if (!usable(settings) || !value || !info) return FALSE;
  WORD used[CNST_USED_LIST_CCH] = {};
  Text conditions, setting;
  // The conditions explain why the dialog stays closed. The text names only the setting, so no
  // value name is looked up.
  if (!local_MakeConstraintsItemString(info->wSizeBits != 0, resources, settings, value, info->rulesA.wCount,
                                       info->rulesA.pEntries, used, conditions))
    return FALSE;
  if (!itemName(FALSE, resources, settings, value->wID, nullptr, setting)) return FALSE;
  return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, IDS_CNST_NOT_OPEN, {setting, conditions}, {1});
}

BOOL cnsMkMsg_ConfirmMixStaplePunch(LPWSTR* text, HINSTANCE resources, CnstSettings* settings,
                                    DevmodeValue* value, const ConstInfo* info) {
  if (!text) return FALSE;
  *text = nullptr;
  if (!usable(settings) || !value || !info) return FALSE;
  UINT id;
  // The A and B variants of an action share one string. Any other action fails here, before id
  // could be used without a value.
  switch (info->wAction) {
    case CNST_ACT_MIX_STAPLE_A:
    case CNST_ACT_MIX_STAPLE_B:
      id = IDS_CNST_MIX_STAPLE;
      break;
    case CNST_ACT_MIX_PUNCH_A:
    case CNST_ACT_MIX_PUNCH_B:
      id = IDS_CNST_MIX_PUNCH;
      break;
    default:
      return FALSE;
  }
  Text setting, valueText;
  if (!itemName(FALSE, resources, settings, value->wID, nullptr, setting) ||
      !valueNameOrCurrent(nullptr, FALSE, resources, settings, value, valueText))
    return FALSE;
  return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, id, {setting, valueText}, {});
}

BOOL cnsMkMsg_MakeConfirm40(LPWSTR* text, HINSTANCE resources, CnstSettings* settings, WORD settingId) {
  if (!text) return FALSE;
  *text = nullptr;
  if (!usable(settings)) return FALSE;
  // The null value pointer makes valueNameOrCurrent read the setting's current value.
  DevmodeValue current{settingId, 0, nullptr};
  Text setting, valueText;
  if (!itemName(FALSE, resources, settings, settingId, nullptr, setting) ||
      !valueNameOrCurrent(nullptr, FALSE, resources, settings, &current, valueText))
    return FALSE;
  return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, IDS_CNST_CURRENT_VALUE, {setting, valueText}, {});
}

BOOL cnsMkMsg_MakeConfirm40EX(LPWSTR* text, HINSTANCE resources, CnstSettings* settings,
                              const ConstInfo* info) {
  if (!text) return FALSE;
  *text = nullptr;
  if (!usable(settings) || !info) return FALSE;
  std::vector<WORD> rules;
  // The result may mix rules of several actions, so only the change notices are kept. An empty
  // selection is a failure, which avoids a box that announces a change and lists none.
  if (!rulesOfAction(settings, info, CNST_ACT_CHANGE_NOTICE, rules) || rules.empty()) return FALSE;
  Text solutions;
  // The cast loses nothing, because rulesOfAction adds at most one entry per step of a WORD
  // counter.
  if (!local_MakeSolutionItemString(info->wSizeBits != 0, resources, settings, (WORD)rules.size(),
                                    rules.data(), solutions))
    return FALSE;
  return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, IDS_CNST_CHANGED, {solutions}, {0});
}

BOOL cnsMkMsg_ShowChangeDevmodeConfirm(LPWSTR* text, HINSTANCE resources, CnstSettings* settings,
                                       const WORD* ids, WORD count) {
  if (!text) return FALSE;
  *text = nullptr;
  Text list;
  if (!local_MakeConditionEnum_AcceptNoMessage(resources, settings, ids, count, list)) return FALSE;
  // Success with *text left null; the caller must test for it before showing anything.
  if (list.empty()) return TRUE;  // nothing to tell
  return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, IDS_CNST_DEVMODE_CHANGED, {list}, {0});
}

BOOL cnsMkMsg_ConfirmUpdatedDEVMODE(LPWSTR* text, HINSTANCE resources, CnstSettings* settings,
                                    const WORD* ids, WORD count, INT option) {
  if (!text) return FALSE;
  *text = nullptr;
  // A count of 0 means a zero-terminated array, so a leading zero there is an empty list and is
  // rejected. With a positive count the first id is not examined.
  if (!ids || (count == 0 && ids[0] == 0)) return FALSE;
  Text list;
  if (!local_MakeConditionEnum_AcceptNoMessage(resources, settings, ids, count, list)) return FALSE;
  // An empty list comes here whatever the option is, and gives TRUE with an empty string in the
  // buffer, not a null text as in cnsMkMsg_ShowChangeDevmodeConfirm.
  if (list.empty() || option == CNST_MSG_BARE_LIST) {
    // Cut to one character less than the buffer, which leaves room for the terminator. Doing it by
    // lines first means toGlobal has nothing left to cut in the middle of a line.
    cutLines(list, CNST_MSG_DEFAULT_CCH - 1);
    *text = toGlobal(list, CNST_MSG_DEFAULT_CCH);
    return *text != nullptr;
  }
  // Any other option is taken as the id of the string that frames the list, so it has to be
  // positive.
  if (option <= 0) return FALSE;
  return makeFitted(resources, text, CNST_MSG_DEFAULT_CCH, (UINT)option, {list}, {0});
}

BOOL cnsMkMsg_MakePOSTERMessage(LPWSTR* text, WORD number, HINSTANCE resources, CnstSettings* settings,
                                DevmodeValue* value, const void*, LPCWSTR name, LPCWSTR valueName,
                                const WORD* ids) {
  if (!text) return FALSE;
  *text = nullptr;
  Text list;
  // Runs before the kind is checked, so every kind needs at least one setting that gives a line.
  // The 0 passed as count means that ids must end with a zero.
  if (!local_MakeConditionEnum(resources, settings, ids, 0, list)) return FALSE;
  // The higher bits are dropped, so 0x13 and 0x03 both give kind 3; the box function reads bit
  // 0x10 for its buttons.
  const WORD kind = number & 0x0F;
  if (kind == 2 || kind == 3)
    return makeFitted(resources, text, CNST_MSG_POSTER_CCH,
                      kind == 2 ? IDS_CNST_POSTER_18 : IDS_CNST_POSTER_19, {list}, {0});
  // Kinds 2 and 3 have already returned with only the list, so value may be null for them. Kinds 0
  // and 1 name a setting and need it, and 4 to 15 have no text.
  if (kind > 1 || !value) return FALSE;
  Text setting, valueText;
  if (!nameOr(name, FALSE, resources, settings, value->wID, nullptr, setting) ||
      !valueNameOrCurrent(valueName, FALSE, resources, settings, value, valueText))
    return FALSE;
  // Only the list at position 2 may be shortened; the setting and value names stay whole.
  return makeFitted(resources, text, CNST_MSG_POSTER_CCH, kind == 0 ? IDS_CNST_POSTER_16 : IDS_CNST_POSTER_17,
                    {setting, valueText, list}, {2});
}
