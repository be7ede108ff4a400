// Constraint messages: resource formatting, value texts, display names and
// the single lines that the message texts are made of.
#include <cstdarg>
#include <cstring>
#include <string>

#include "constraint/cnst_msg_internal.h"
#include "core/le.h"
#include "dddquery/ddd_query.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "util/ordered_sprintf.h"
#include "util/qmlib.h"

namespace cnstmsg {

namespace {

// Longest string resource the messages load.
constexpr int kResourceMax = 2048;
// The plain printf writes at most this many characters with the terminator.
constexpr size_t kPlainMax = 1024;

// Settings whose value text is their name.
bool isNumberShownSetting(WORD id) {
  // These numbers are shown as digits by itemName and are not looked up as names in the device
  // data. 268 and 269 are divided by 10 there, the others by 1.
  return id == 12 || id == 263 || id == 268 || id == 269 || (id >= 274 && id <= 285);
}

Text numberText(long long v) {
  // The decimal text holds only a minus sign and digits, so widening it character by character is
  // enough.
  std::string s = std::to_string(v);
  return Text(s.begin(), s.end());
}

// Decimal places a power-of-ten divisor stands for; 0 for other divisors.
size_t decimalsOf(WORD divisor) {
  size_t n = 0;
  // A divisor of 100 goes 100, 10, 1 and gives 2. With 250 the first step passes, but 25 leaves a
  // remainder, so the result is 0, as it is for a divisor of 1.
  for (DWORD d = divisor; d > 1; d /= 10) {
    if (d % 10) return 0;
    ++n;
  }
  return n;
}

Text quotientText(bool negative, unsigned long long magnitude, WORD divisor, BOOL wholeNumber) {
  // The divisor must not be 0; local_ValueToString refuses that before calling. The sign comes
  // separately, so quotient and remainder are both taken from a non-negative number.
  const unsigned long long q = magnitude / divisor, r = magnitude % divisor;
  Text out;
  // A value between -1 and 0 keeps its sign when its decimals are shown.
  if (negative && (q != 0 || (!wholeNumber && r != 0))) out += u'-';
  out += numberText((long long)q);
  if (wholeNumber) return out;
  Text rest = numberText((long long)r);
  // The remainder needs its leading zeros back: 5 divided by 100 gives quotient 0 and remainder 5,
  // padded to two places as "0.05". Without the padding it would read "0.5".
  const size_t width = decimalsOf(divisor);
  if (rest.size() < width) rest.insert(0, width - rest.size(), u'0');
  return out + u'.' + rest;
}

// The plain printf of a resource with up to four arguments (strings or INT
// numbers as the resource's format wants them).
template <typename... Args>
bool plainFormat(HINSTANCE resources, UINT id, Text& out, Args... args) {
  Text format;
  if (!loadString(resources, id, format)) return false;
  // wsprintfW stops at 1024 characters by itself. The buffer has one more, and its last element is
  // set to 0 afterwards, so the copy into out ends inside the buffer. The arguments are not
  // checked against the format: pass string pointers or INT values in the order the resource names
  // them.
  WCHAR buffer[kPlainMax + 1] = {};
  wsprintfW(buffer, format.c_str(), args...);
  buffer[kPlainMax] = 0;
  out = buffer;
  return true;
}

// Name of a value from the device data, cut at its first line break.
bool deviceDataName(CnstSettings* s, WORD id, const void* value, Text& out) {
  LPWSTR name = nullptr;
  if (ddma_GetNameFromDDD(s->hCddd->pPrimary, s->hCddd->pCompanion, id, value, &name) != DDD_SUCCESS ||
      !name) {
    if (name) ddd_Free((void**)&name, 0);
    return false;
  }
  // The name is copied before its block is freed, so out stays valid. The failure path above also
  // frees a name that came back along with an error status.
  out = name;
  ddd_Free((void**)&name, 0);
  return true;
}

// Size suffix of a user-defined paper (703), in whole millimetres.
bool local_MakeUserDefPaperSizeString(HINSTANCE resources, CnstSettings* s, WORD paper, Text& out) {
  WORD width = 0, length = 0;
  if (!cnstUtil_getUserPaperSize(s, paper, &width, &length)) return false;
  // Sizes are held in tenths of a millimetre and the division drops the fraction: 2105 is shown as
  // 210.
  return plainFormat(resources, IDS_CNST_USER_PAPER_SIZE, out, (INT)(width / 10), (INT)(length / 10));
}

// Size suffix of a tray (704); empty when the tray takes no user-defined
// paper or has no record.
bool local_MakeBinSizeString(HINSTANCE resources, CnstSettings* s, WORD category, WORD tray, Text& out) {
  out.clear();
  WORD minW = 0, minL = 0, maxW = 0, maxL = 0;
  // Having no size range is a success with an empty suffix, so the caller shows the tray name
  // alone. False is left for a resource that can't be loaded or formatted.
  if (cnstUtil_getTrayAcceptableSize(s->hCddd, category, tray, &minW, &minL, &maxW, &maxL) != 0) return true;
  // The arguments go in as width range, then length range, which is the order string 704 expects
  // and not the order in which the sizes were read.
  return plainFormat(resources, IDS_CNST_TRAY_SIZE, out, (INT)(minW / 10), (INT)(maxW / 10), (INT)(minL / 10),
                     (INT)(maxL / 10));
}

bool userPaperName(HINSTANCE resources, CnstSettings* s, WORD paper, Text& out) {
  // The paper value is turned into a slot number, which also selects the setting that stores the
  // name: DDMID_USER_PAPER_NAME plus the slot. The range check must come first, or the sum would
  // name an unrelated setting.
  const DWORD slot = qmLib_GetUsrDefPapIndex(paper);
  if (slot >= QMLIB_USRDEFPAP_SLOTS) return false;
  WORD type = 0;
  DWORD_PTR buffer = 0;
  if (!readCurrent(s, (WORD)(DDMID_USER_PAPER_NAME + slot), &type, &buffer) || type != DDMT_STRING)
    return false;
  out = buffer ? (LPCWSTR)buffer : u"";
  if (out.empty()) {
    // A paper never named by the user is shown under its default name.
    WCHAR fallback[QMLIB_USRDEFPAP_NAME_CCH] = {};
    if (qmLib_GetUsrDefPap_DefaultName(slot, fallback)) out = fallback;
  }
  Text suffix;
  // The size is part of the name, so a paper whose size can't be read has no name at all and the
  // message being built fails.
  if (!local_MakeUserDefPaperSizeString(resources, s, paper, suffix)) return false;
  out += u' ';
  out += suffix;
  return true;
}

// This set is for settings lists and differs from the one for solutions: 443 is left out only
// here, 391 only there.
bool isExcludedFromList(WORD id) {
  return id == 342 || id == 343 || id == 346 || id == 348 || id == 8205 || id == 443;
}

bool isExcludedFromSolutions(WORD id) {
  return id == 342 || id == 343 || id == 346 || id == 348 || id == 391 || id == 8205;
}

// A rule of category 7 read by its position, freed when it goes.
struct Rule {
  // Null when the read failed; users test get() before touching the rule. Copying is disabled
  // because each Rule frees its record, and two owners would free it twice.
  void* record = nullptr;
  Rule(const Rule&) = delete;
  Rule& operator=(const Rule&) = delete;
  Rule(CnstSettings* s, WORD number) {
    if (ddd_GetDataByIndexX(TRUE, s->hCddd->pPrimary, s->hCddd->pCompanion, DDD_CAT_CONSTRAINT_A, number,
                            &record) != DDD_SUCCESS)
      record = nullptr;
  }
  ~Rule() {
    if (record) ddd_Free(&record, DDD_KIND_OWN);
  }
  DddConstraint* get() const { return (DddConstraint*)record; }
};

// The helpers that read values and names use these pointers without testing them, so the builders
// check this first.
bool usable(CnstSettings* s) { return s && s->hCddd && s->pDevmode && s->pPrinterData; }

}  // namespace

// ---- Bounded texts ----------------------------------------------------------------------------

void cutAtCharacter(Text& text, size_t maxLen) {
  if (text.size() <= maxLen) return;
  // If the last kept unit is the first half of a surrogate pair, it is dropped too, so the text
  // may end one unit short of maxLen. With maxLen 5 and such a unit at index 4, four units stay.
  size_t cut = maxLen;
  if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
  text.resize(cut);
}

void cutLines(Text& text, size_t maxLen) {
  if (text.size() <= maxLen) return;
  size_t cut = maxLen;
  // When the character just past the limit is a line break, the text up to it is already whole
  // lines. Otherwise the cut moves back to the previous break, which is dropped. For "\nab\ncd",
  // limits 3 and 4 both give "\nab". A break at index 0 is not used, since cutting there would
  // leave nothing; such a single long line is cut by characters.
  if (text[cut] != u'\n') {
    size_t lineStart = text.rfind(u'\n', cut);
    if (lineStart != Text::npos && lineStart > 0) cut = lineStart;
  }
  cutAtCharacter(text, cut);
}

bool loadString(HINSTANCE resources, UINT id, Text& out) {
  out.clear();
  if (!resources) return false;
  std::vector<WCHAR> buffer(kResourceMax + 1, 0);
  int n = LoadStringW(resources, id, buffer.data(), kResourceMax + 1);
  // A missing string and an empty one both count as failure. The length returned excludes the
  // terminator, so it can be used directly for the assignment.
  if (n <= 0) return false;
  out.assign(buffer.data(), (size_t)n);
  return true;
}

bool formatOrdered(HINSTANCE resources, UINT id, const std::vector<Text>& args, Text& out) {
  Text format;
  if (!loadString(resources, id, format)) return false;
  // Room for the whole result: the format and every argument, each at most
  // once per placeholder of the format.
  size_t placeholders = 0;
  for (char16_t c : format) placeholders += c == u'%';
  size_t longest = 0;
  for (const Text& a : args) longest = a.size() > longest ? a.size() : longest;
  // An upper estimate: each percent sign is counted, even those of a literal "%%", and is given
  // the longest argument plus 12 characters. A format of 20 characters with 2 placeholders and a
  // longest argument of 30 gets 20 + 2 * 42 + 1 = 105.
  const size_t room = format.size() + placeholders * (longest + 12) + 1;
  // The call below passes nine pointers whatever the number of arguments, so unused places hold an
  // empty string instead of a null or stray pointer.
  std::vector<LPCWSTR> p(ORDERED_SPRINTF_MAX_ARGS, u"");
  for (size_t i = 0; i < args.size() && i < p.size(); ++i) p[i] = args[i].c_str();
  std::vector<WCHAR> buffer(room + 1, 0);
  INT n = OrderedSprintf(buffer.data(), (INT)room, format.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6],
                         p[7], p[8]);
  out.assign(buffer.data(), (size_t)n);
  return true;
}

LPWSTR toGlobal(const Text& text, size_t chars) {
  if (chars == 0) return nullptr;
  // GPTR clears the block, and the text is cut to chars - 1, so the last element stays 0 and
  // serves as terminator. The chars count includes that terminator.
  auto* p = (LPWSTR)GlobalAlloc(GPTR, chars * sizeof(WCHAR));
  if (!p) return nullptr;
  Text copy = text;
  cutAtCharacter(copy, chars - 1);
  std::memcpy(p, copy.data(), copy.size() * sizeof(WCHAR));
  return p;
}

// Builds a message whose list arguments, named by index in lists, may be shortened to make it fit.
// The message is first formatted with those lists empty to measure the fixed part, then the
// remaining room is shared out and the message formatted again. The arguments are taken by value
// because the lists are cut in place.
bool makeFitted(HINSTANCE resources, LPWSTR* text, INT maxChars, UINT id, std::vector<Text> args,
                std::initializer_list<size_t> lists) {
  *text = nullptr;
  const size_t max = maxChars > 0 ? (size_t)maxChars : (size_t)CNST_MSG_DEFAULT_CCH;
  if (max < 2) return false;
  // With the default of 1024 the longest message is 1022 characters, the same limit that
  // CnsMkMsg_MakeMsg applies.
  const size_t limit = max - 2;  // a message must be shorter than max - 1

  // The fixed part: the message with its lists empty.
  std::vector<Text> fixedArgs = args;
  for (size_t i : lists)
    if (i < fixedArgs.size()) fixedArgs[i].clear();
  Text fixed;
  if (!formatOrdered(resources, id, fixedArgs, fixed)) return false;
  // Names and other fixed arguments are not shortened here, so if they alone are too long the
  // build fails. This also keeps the subtraction for the budget from wrapping below zero.
  if (fixed.size() > limit) return false;

  // Share what is left between the lists: short lists keep all their lines,
  // long ones are cut to an equal share of the rest.
  std::vector<Text*> cut;
  for (size_t i : lists)
    if (i < args.size()) cut.push_back(&args[i]);
  size_t budget = limit - fixed.size();
  // A list shows as often as the format names it; it is counted that often.
  std::vector<size_t> uses(cut.size(), 0);
  {
    Text format;
    loadString(resources, id, format);
    auto isKind = [](char16_t c) { return c == u's' || c == u'd' || c == u'S' || c == u'D'; };
    size_t placeholders = 0;
    for (size_t k = 0; k + 1 < format.size(); ++k) {
      if (format[k] != u'%') continue;
      size_t arg;
      char16_t kind;
      if (isKind(format[k + 1])) {
        // A placeholder without a number takes the argument at its own position among the
        // placeholders.
        arg = placeholders;
        kind = format[k + 1];
        ++k;
      } else if (format[k + 1] >= u'1' && format[k + 1] <= u'9' && k + 2 < format.size() &&
                 isKind(format[k + 2])) {
        // The digit counts from 1 while the argument indexes count from 0, so "%3s" refers to
        // args[2].
        arg = (size_t)(format[k + 1] - u'1');
        kind = format[k + 2];
        k += 2;
      } else {
        // Both characters of "%%" are passed over, otherwise the second could be taken for the
        // start of a placeholder.
        if (format[k + 1] == u'%') ++k;
        continue;
      }
      ++placeholders;
      if (kind != u's') continue;
      size_t li = 0;
      for (size_t i : lists) {
        if (i == arg && li < uses.size()) ++uses[li];
        ++li;
      }
    }
  }
  // A list the format does not name still counts as used once, because the share below is divided
  // by this number.
  for (size_t& u : uses) u = u ? u : 1;
  for (size_t left = cut.size(); left > 0; --left) {
    // The shortest list not yet placed goes first.
    size_t best = cut.size();
    for (size_t k = 0; k < cut.size(); ++k)
      if (cut[k] && (best == cut.size() || cut[k]->size() * uses[k] < cut[best]->size() * uses[best]))
        best = k;
    // Taking the shortest list first lets it hand on what it doesn't need. With 900 characters
    // left and lists of 200 and 1000, each used once, the first may have 450 but takes 200; the
    // second then gets all 700 that remain. Division rounds down and a list never exceeds its
    // share, so the budget can't go below zero.
    size_t share = budget / left / uses[best];
    cutLines(*cut[best], share);
    budget -= cut[best]->size() * uses[best];
    cut[best] = nullptr;
  }

  Text message;
  if (!formatOrdered(resources, id, args, message)) return false;
  if (message.size() > limit) return false;
  *text = toGlobal(message, max);
  return *text != nullptr;
}

// ---- Values and names -------------------------------------------------------------------------

bool local_ValueToString(BOOL wholeNumber, WORD divisor, WORD type, const void* value, Text& out) {
  out.clear();
  if (!value || divisor == 0) return false;
  // Strings have a text only with divisor 1; any other divisor makes them fail in the second
  // switch.
  if (divisor == 1) {
    switch (type) {
      case DDMT_SHORT:
        // The cast brings back the sign: the bits 0xFFFF give -1 here but 65535 for DDMT_WORD.
        out = numberText((int16_t)le_Load16(value));
        return true;
      case DDMT_WORD:
        out = numberText(le_Load16(value));
        return true;
      case DDMT_LONG:
      case DDMT_INT:
        out = numberText((int32_t)le_Load32(value));
        return true;
      case DDMT_DWORD:
        out = numberText(le_Load32(value));
        return true;
      case DDMT_BYTE:
        out = numberText(*(const BYTE*)value);
        return true;
      case DDMT_STRING: {
        // For a string, value points to the string pointer and not to the characters, the same
        // form that readCurrent leaves in its buffer.
        LPCWSTR s = *(const LPCWSTR*)value;
        if (!s) return false;
        out = s;
        return true;
      }
      default:
        return false;
    }
  }
  long long v;
  switch (type) {
    case DDMT_WORD:
      out = quotientText(false, le_Load16(value), divisor, wholeNumber);
      return true;
    case DDMT_DWORD:
      out = quotientText(false, le_Load32(value), divisor, wholeNumber);
      return true;
    case DDMT_SHORT:
      v = (int16_t)le_Load16(value);
      break;
    case DDMT_LONG:
    case DDMT_INT:
      v = (int32_t)le_Load32(value);
      break;
    case DDMT_BYTE:
      v = *(const BYTE*)value;
      break;
    default:
      return false;
  }
  // The value is held as a long long, so negating even the lowest 32-bit number can't overflow.
  out = quotientText(v < 0, (unsigned long long)(v < 0 ? -v : v), divisor, wholeNumber);
  return true;
}

bool readCurrent(CnstSettings* s, WORD id, WORD* type, DWORD_PTR* buffer) {
  *buffer = 0;
  DWORD size = 0;
  // The buffer receives a number directly, or the pointer of a string. Callers therefore pass the
  // address of their DWORD_PTR on as the value pointer that itemName expects.
  return ddm_GetValue(id, s->pDevmode, s->pPrinterData, type, &size, buffer) == 0;
}

bool itemName(BOOL sizeSuffix, HINSTANCE resources, CnstSettings* s, WORD id, const void* value, Text& out) {
  out.clear();
  if (!usable(s)) return false;
  bool found = false;
  if (value && isNumberShownSetting(id)) {
    // The current value is read only to learn the setting's type; the text is made from the value
    // passed in. For 268 a value of 905 becomes "90.5".
    WORD type = 0;
    DWORD_PTR current = 0;
    if (!readCurrent(s, id, &type, &current)) return false;
    found = local_ValueToString(FALSE, (id == 268 || id == 269) ? 10 : 1, type, value, out);
    if (!found) return false;
  } else if (value && (id == 8 || id == 262) && qmLib_IsUsrDefPaper(le_Load16(value))) {
    if (!userPaperName(resources, s, le_Load16(value), out)) return false;
    found = true;
  } else if (value && id == 5129) {
    LPCWSTR userId = *(const LPCWSTR*)value;
    if (userId && *userId)
      out = userId;
    else if (!loadString(resources, IDS_CNST_NO_USER_ID, out))
      return false;
    found = true;
  }
  if (!found) {
    WORD trayCategory = 0;
    if (value && sizeSuffix) {
      // The suffix is for trays only: 13, 265 and 389 look in the input trays, 266 in the output
      // trays. Value 15 of setting 13 and value 258 of setting 265 get no size range.
      const WORD v = le_Load16(value);
      if ((id == 13 && v != 15) || (id == 265 && v != 258) || id == 389) trayCategory = DDD_CAT_INTRAY;
      if (id == 266) trayCategory = DDD_CAT_OUTTRAY;
    }
    if (!deviceDataName(s, id, value, out)) return false;
    if (trayCategory) {
      Text suffix;
      if (!local_MakeBinSizeString(resources, s, trayCategory, le_Load16(value), suffix)) return false;
      // The separating space is added only with a suffix, so a tray without a size range does not
      // end in a blank.
      if (!suffix.empty()) out += u' ' + suffix;
    }
    if (!value && (id == 327 || id == 328)) {
      Text suffix;
      if (!loadString(resources, IDS_CNST_ALL_PAGES, suffix)) return false;
      out += suffix;
    }
  }
  // A name is shown on one line.
  const size_t lf = out.find(u'\n');
  if (lf != Text::npos) out.resize(lf);
  const size_t cr = out.find(u'\r');
  if (cr != Text::npos) out.resize(cr);
  cutAtCharacter(out, kNameMax);
  return true;
}

bool local_MakeConditionString(BOOL sizeSuffix, HINSTANCE resources, CnstSettings* s, WORD id,
                               const void* value, Text& out) {
  out.clear();
  // An empty line with a true result means "nothing to show". Callers append it without harm,
  // whereas false makes them give up the whole list. A name starting with an exclamation mark is
  // handled the same way, before its value is looked up.
  if (id == 342 || id == 343) return true;
  Text name, valueName;
  if (!itemName(FALSE, resources, s, id, nullptr, name)) return false;
  if (!name.empty() && name[0] == u'!') return true;
  if (!itemName(sizeSuffix, resources, s, id, value, valueName)) return false;
  return plainFormat(resources, IDS_CNST_LINE, out, name.c_str(), valueName.c_str());
}

// ---- Lists of lines ---------------------------------------------------------------------------

bool local_MakeConstraintsItemString(BOOL sizeSuffix, HINSTANCE resources, CnstSettings* s,
                                     const DevmodeValue* value, WORD ruleCount, const WORD* rules, WORD* used,
                                     Text& out) {
  // Walks each rule's conditions as chains. Connective 1 needs the next condition too, 2 offers it
  // as an alternative, and 3 or 4 ends the chain when skipping a failed one. In A(1) B(2) C(3), if
  // A holds and B fails, C is tried; if C holds, the chain is complete and all three settings are
  // candidates for a line. If A fails, the walk goes on after C.
  out.clear();
  if (!usable(s) || !value || (ruleCount && !rules)) return false;
  for (WORD r = 0; r < ruleCount; ++r) {
    Rule rule(s, rules[r]);
    DddConstraint* c = rule.get();
    if (!c) return false;
    if (c->wAction == CNST_ACT_SILENT) continue;
    const WORD n = c->conditions.wCount;
    DddConditionItem* conds = c->conditions.pEntries;
    WORD start = 0;
    WORD i = 0;
    while (i < n) {
      WORD bits = 0;
      WORD holds =
          cnstUtil_CheckConstAcceptCondition(s, (DevmodeValue*)value, &conds[i].item, nullptr, &bits);
      // 2 means the condition could not be evaluated, which fails the list; 1 means it holds, and
      // anything else that it doesn't.
      if (holds == 2) return false;
      if (holds == 1) {
        WORD last = i;
        if (conds[i].bConnective == 2) {
          // The rest of the OR group is not looked at; its last member
          // carries the connector that goes on.
          while (last + 1 < n && conds[last].bConnective == 2) ++last;
        }
        // Connective 1 means more conditions must still hold, so nothing is written yet and start
        // stays at the head of the chain. Writing earlier would list conditions of a chain that
        // may still fail.
        if (conds[last].bConnective != 1) {
          for (WORD k = start; k <= last; ++k) {
            const DddItem& item = conds[k].item;
            // The setting being changed is left out because value already describes it. Conditions
            // with operator 9 give no line either.
            if (item.wSettingID == value->wID || item.bOperator == 9) continue;
            bool listed = false;
            for (WORD u = 0; used && used[u]; ++u) listed = listed || used[u] == item.wSettingID;
            if (listed) continue;
            WORD type = 0;
            DWORD_PTR current = 0;
            // The line shows what the setting is now, not the value named in the condition.
            if (!readCurrent(s, item.wSettingID, &type, &current)) return false;
            Text line;
            if (!local_MakeConditionString(sizeSuffix, resources, s, item.wSettingID, &current, line))
              return false;
            out += line;
            // The setting is recorded even when its line came out empty. As the caller owns this
            // list, passing the same one to local_MakePaperTrayConstString keeps a setting from
            // being listed twice in one message. With a null list, repeats are not filtered.
            if (used) cnstUtil_AddChangedID(used, item.wSettingID);
          }
          start = (WORD)(last + 1);
        }
        i = (WORD)(last + 1);
        continue;
      }
      if (conds[i].bConnective == 2) {
        ++i;
        continue;
      }
      // The chain fails: the next one starts after its end.
      WORD end = i;
      while (end < n && conds[end].bConnective != 3 && conds[end].bConnective != 4) ++end;
      start = i = (WORD)(end + 1);
    }
  }
  return true;
}

bool local_MakeSolutionItemString(BOOL sizeSuffix, HINSTANCE resources, CnstSettings* s, WORD ruleCount,
                                  const WORD* rules, Text& out) {
  out.clear();
  if (!usable(s) || (ruleCount && !rules)) return false;
  // This list is separate from the one for conditions, so a setting can appear both as a condition
  // and as a solution. When several rules set the same setting, only the first solution is shown.
  WORD listed[CNST_USED_LIST_CCH] = {};
  for (WORD r = 0; r < ruleCount; ++r) {
    Rule rule(s, rules[r]);
    DddConstraint* c = rule.get();
    if (!c) return false;
    for (WORD k = 0; k < c->solutions.wCount; ++k) {
      const DddItem& sol = c->solutions.pEntries[k];
      if (isExcludedFromSolutions(sol.wSettingID)) continue;
      bool seen = false;
      for (WORD u = 0; listed[u]; ++u) seen = seen || listed[u] == sol.wSettingID;
      if (seen) continue;
      // A private copy: resolving the default marker must not alter the rule.
      BYTE buffer[16] = {};
      // For a string the pointer itself is copied, since a value of that type is read as a string
      // pointer. Other types copy the bytes pointed to, at most 16, and the rest of the buffer
      // stays zero.
      if (sol.value.wType == DDMT_STRING) {
        std::memcpy(buffer, &sol.value.pValue, sizeof(void*));
      } else if (sol.value.pValue && sol.value.dwSize) {
        std::memcpy(buffer, sol.value.pValue,
                    sol.value.dwSize < sizeof buffer ? sol.value.dwSize : sizeof buffer);
      }
      DevmodeValue dv{sol.wSettingID, sol.value.wType, buffer};
      // The conversion must come before the line is made: dv points at buffer, and the line is
      // then built from that same buffer.
      if (cnstUtil_ConvertSolutionDEVMODEValue(s, &dv) != CNST_OK) return false;
      Text line;
      if (!local_MakeConditionString(sizeSuffix, resources, s, sol.wSettingID, buffer, line)) return false;
      out += line;
      cnstUtil_AddChangedID(listed, sol.wSettingID);
    }
  }
  return true;
}

bool local_MakePaperTrayConstString(HINSTANCE resources, CnstSettings* s, WORD checkedId, WORD sizeBits,
                                    WORD* used, Text& out) {
  // The order is fixed by the meaning of sizeBits: bit b stands for entry b. A value of 0x5 lists
  // settings 8 and 13, unless one is the checked setting or already in used.
  static constexpr WORD kBitSettings[12] = {8, 262, 13, 265, 389, 266, 410, 411, 407, 408, 409, 333};
  out.clear();
  if (!usable(s)) return false;
  for (int b = 0; b < 12; ++b) {
    if (!(sizeBits & (1u << b))) continue;
    const WORD id = kBitSettings[b];
    if (id == checkedId) continue;
    bool listed = false;
    for (WORD u = 0; used && used[u]; ++u) listed = listed || used[u] == id;
    if (listed) continue;
    WORD type = 0;
    DWORD_PTR current = 0;
    if (!readCurrent(s, id, &type, &current)) return false;
    Text line;
    if (!local_MakeConditionString(TRUE, resources, s, id, &current, line)) return false;
    out += line;
    if (used) cnstUtil_AddChangedID(used, id);
  }
  return true;
}

bool local_MakeConditionEnum_AcceptNoMessage(HINSTANCE resources, CnstSettings* s, const WORD* ids,
                                             WORD count, Text& out) {
  out.clear();
  if (!usable(s) || !ids) return false;
  // Unlike the fixed used-settings list, this one grows, so repeats are still recognised in long
  // lists.
  std::vector<WORD> listed;
  // With count 0 the list ends at its first zero; otherwise exactly count entries are read and a
  // zero does not end it.
  for (WORD i = 0; count ? i < count : ids[i] != 0; ++i) {
    const WORD id = ids[i];
    if (isExcludedFromList(id)) continue;
    bool seen = false;
    for (WORD l : listed) seen = seen || l == id;
    if (seen) continue;
    WORD type = 0;
    DWORD_PTR current = 0;
    if (!readCurrent(s, id, &type, &current)) return false;
    Text line;
    if (!local_MakeConditionString(FALSE, resources, s, id, &current, line)) return false;
    out += line;
    listed.push_back(id);
  }
  return true;
}

bool local_MakeConditionEnum(HINSTANCE resources, CnstSettings* s, const WORD* ids, WORD count, Text& out) {
  // The stricter form: a list that gives no line at all also counts as failure, for messages that
  // make no sense without one.
  return local_MakeConditionEnum_AcceptNoMessage(resources, s, ids, count, out) && !out.empty();
}

}  // namespace cnstmsg

using namespace cnstmsg;

// ---- Public builders ------------------------------------------------------------------------------

BOOL CnsMkMsg_MakeMsg(HINSTANCE resources, LPWSTR* text, INT maxChars, UINT resourceId, ...) {
  if (!text) return FALSE;
  *text = nullptr;
  const size_t max = maxChars > 0 ? (size_t)maxChars : (size_t)CNST_MSG_DEFAULT_CCH;
  Text format;
  if (!loadString(resources, resourceId, format)) return FALSE;
  // Formatted with room to spare, so that a result too long for the caller's
  // maximum is seen as such rather than silently shortened: the ordered
  // printf leaves out a piece that does not fit, so a second pass with four
  // times the room must give the same result.
  const size_t room = max * 8 + format.size() + 64;
  std::vector<WCHAR> buffer(room * 4 + 1, 0);
  va_list args, again;
  va_start(args, resourceId);
  // The first formatting uses up args, so the second pass needs its own copy, made before that.
  va_copy(again, args);
  INT n = OrderedVSprintf(buffer.data(), (INT)room, format.c_str(), args);
  INT wide = OrderedVSprintf(buffer.data(), (INT)(room * 4), format.c_str(), again);
  va_end(again);
  va_end(args);
  // The buffer holds the second pass by now. Equal lengths show that nothing was left out in the
  // first, so n characters of it are the whole result. With the default maximum of 1024, up to
  // 1022 are accepted.
  if (max < 2 || n < 0 || n != wide || (size_t)n >= max - 1) return FALSE;
  *text = toGlobal(Text(buffer.data(), (size_t)n), max);
  return *text != nullptr;
}

BOOL CnsMkMsg_MakeFunctionItemName(BOOL sizeSuffix, HINSTANCE resources, CnstSettings* settings, LPWSTR* name,
                                   WORD settingId, const void* value) {
  if (!name) return FALSE;
  *name = nullptr;
  Text out;
  if (!itemName(sizeSuffix, resources, settings, settingId, value, out)) return FALSE;
  *name = toGlobal(out, out.size() + 1);
  // The block is sized to the text, so nothing is cut here. An empty name still yields a block
  // holding just the terminator, which keeps it distinct from failure.
  return *name != nullptr;
}

BOOL cnstUtil_ValueToString(BOOL wholeNumber, LPWSTR* text, WORD divisor, WORD valueType, const void* value) {
  if (!text) return FALSE;
  *text = nullptr;
  Text out;
  // The out parameter was set to null before this, so a type without a text or a zero divisor
  // leaves the caller nothing to free.
  if (!local_ValueToString(wholeNumber, divisor, valueType, value, out)) return FALSE;
  *text = toGlobal(out, out.size() + 1);
  return *text != nullptr;
}

WORD cnstUtil_AddChangedID(WORD* list, WORD settingId) {
  // 0 ends the list, so it can't be stored as an entry.
  if (!list || settingId == 0) return 0;
  WORD n = 0;
  while (n < CNST_USED_LIST_CCH && list[n]) {
    if (list[n] == settingId) return 0;
    ++n;
  }
  // The last place is kept for the terminator: the nineteenth entry goes to index 18 and the zero
  // to index 19. Once full, the list stays unchanged and the result is 0, the same as for an
  // identifier already present.
  if (n >= CNST_USED_LIST_CCH - 1) return 0;
  list[n] = settingId;
  list[n + 1] = 0;
  return 1;
}
