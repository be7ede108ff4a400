// Rules the driver knows without the device data: colour management needs
// the system's colour management, poster layout and stamps exclude each
// other, the stamp buttons follow the stamp store, and a poster must fit its
// paper. Also the solution that removes the stamp when poster layout is
// chosen, and the printable size of a paper that the poster check measures.
#include <cstring>
#include <iterator>
#include <string>

#include "constraint/cnst_msg.h"
#include "constraint/constraint.h"
#include "constraint/constraint_internal.h"
#include "dddquery/ddd_query.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "stamp/stamp.h"
#include "startup/startup.h"
#include "util/osver.h"
#include "util/qmlib.h"

namespace {

// Settings the built-in rules read or name.
constexpr WORD kSameAsPaperSize = 267;  // value of 262: take the paper of setting 8
// The layout value that the stamp and poster rules test for. The poster check returns CNST_OK for
// a readable layout with another value.
constexpr WORD kLayoutPoster = 1;
constexpr WORD kColourMatchingSystem = 3;
// The stamp controls of the pages.
constexpr WORD kRegisterStamp = 36865;
constexpr WORD kStampControl = 36866;
constexpr WORD kDeleteStamp = 36867;

// String resources of the stamp-removing solution.
constexpr UINT kIdsStampSetting = 302;
constexpr UINT kIdsNoStamp = 426;

// Related settings: a change of any of them can alter the setting's result.
struct Related {
  // Both ends of the range count as part of it. The ranges do not overlap, so the order of the
  // table rows does not matter; a new row must keep this, because the search stops at the first
  // match.
  WORD first, last;
  WORD ids[4];
  WORD count;
};
// The last number of a row says how many of its four places are used, and it must agree with the
// list before it. Setting 275, for example, falls in the range 274 to 277 and yields 271, 270 and
// 293.
constexpr Related kRelated[] = {
    {272, 272, {271, 270, 293, 1314}, 4},
    {274, 277, {271, 270, 293}, 3},
    {282, 285, {271, 270, 293}, 3},
    {1314, 1314, {271, 270, 293}, 3},
    {278, 281, {293, 270}, 2},
    {296, 296, {297}, 1},
    {301, 301, {300}, 1},
    {303, 303, {1288}, 1},
    {1286, 1286, {296, 297}, 2},
    {36865, 36867, {296, 297}, 2},
    {1289, 1289, {270}, 1},
    {5121, 5121, {5127}, 1},
};

// Width in bytes of a value of a type as a DevmodeValue carries it.
DWORD typeWidth(WORD type) {
  // A type for which ddm_NumberWidth gives zero is taken as four bytes wide, the size of the DWORD
  // that proposed() fills.
  const DWORD width = ddm_NumberWidth(type);
  return width ? width : 4;
}

// A string setting's current text (pointing into the settings); null when
// it cannot be read.
LPCWSTR readText(CnstSettings* s, WORD id) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  // A nonzero result of ddm_GetValue means failure. A setting of another type is refused as well,
  // because its value would be a number and not a pointer to text.
  if (ddm_GetValue(id, s->pDevmode, s->pPrinterData, &type, &size, &value) || type != DDMT_STRING)
    return nullptr;
  // A string setting without text reads as empty, not as null. The callers depend on the
  // difference: null makes them return CNST_ERROR, while an empty text means that no stamp is
  // chosen.
  return value ? (LPCWSTR)value : u"";
}

// The proposed value as a zero-extended number.
DWORD proposed(const DevmodeValue* v) {
  // Starting from zero leaves the upper bytes clear when a one or two byte value is copied in, so
  // the result can be compared with the constants above.
  DWORD out = 0;
  std::memcpy(&out, v->pValue, typeWidth(v->wType));
  return out;
}

// Gives an empty string when the module handle is null or the resource cannot be loaded. The
// solution lines are still built then, just without that piece of text.
std::u16string loadString(UINT id) {
  WCHAR text[256] = {};
  HINSTANCE res = resource_get_hInstance();
  if (res && LoadStringW(res, id, text, 256) > 0) return text;
  return {};
}

LPWSTR newText(const std::u16string& text) {
  // The size includes the terminator, which the copy takes from c_str(). The block belongs to the
  // caller, who releases it with GlobalFree.
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR));
  if (out) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return out;
}

// An empty string value for a solution item: one block holding the string
// pointer that the item's value designates and the empty string it points to.
struct EmptyString {
  // Points at the text member of the same block, so one GlobalFree releases both the pointer and
  // the string. The block must not be copied elsewhere and then freed, since the pointer would
  // still lead to the old place.
  LPWSTR pText;
  WCHAR text[2];
};

void* newEmptyStringValue() {
  auto* v = (EmptyString*)GlobalAlloc(GPTR, sizeof(EmptyString));
  if (v) v->pText = v->text;
  return v;
}

}  // namespace

// Adds the fixed relations of a setting to those already in info. A setting outside the table adds
// nothing and still gives CNST_OK.
WORD local_AddRelationID(WORD settingId, ConstInfo* info) {
  if (!info) return CNST_ERROR;
  for (const Related& r : kRelated) {
    if (settingId < r.first || settingId > r.last) continue;
    return cnstUtil_MergeWordArray(CNST_RELATION_INLINE, &info->relations.pEntries, &info->relations.wCount,
                                   r.ids, r.count);
  }
  return CNST_OK;
}

// Works out the built-in action for one setting. A value with a null pValue asks about the setting
// as it stands, one with a pValue about a proposed change, and several cases answer the two
// differently. CNST_NO_RULE tells the caller that no built-in rule applies, in which case
// info->wAction is left as it was.
WORD const_HardUpdateConstData(HANDLE hPrinter, CnstSettings* settings, DevmodeValue* value,
                               const ConstInfo* previous, ConstInfo* info, WORD** involved,
                               WORD* involvedCount) {
  if (!settings || !value || !previous || !info) return CNST_ERROR;
  if (involved && !involvedCount) return CNST_ERROR;

  bool concerned = true;
  WORD action = CNST_ACT_NONE;
  WORD named[2] = {};
  WORD namedCount = 0;
  // The array has room for two identifiers and there is no bounds check. No case below names more
  // than two; a case that needs more must enlarge the array.
  auto name = [&](WORD id) { named[namedCount++] = id; };

  switch (value->wID) {
    case DDMID_ICM_MODE:
      if (value->pValue) {
        if (value->wType != DDMT_WORD) return CNST_ERROR;
        if (proposed(value) == kColourMatchingSystem) {
          WORD version = 0;
          // A negative result is a failed query and becomes an error. Zero disables the choice,
          // and a positive result leaves it without an action.
          INT icm = osVer_IsAvaliableICM(&version);
          if (icm < 0) return CNST_ERROR;
          if (icm == 0) action = CNST_ACT_DISABLE;
        }
      }
      break;
    case DDMID_COMPOSITION: {
      LPCWSTR stamp = readText(settings, DDMID_STAMP_TEXT);
      if (!stamp) return CNST_ERROR;
      // The warning needs both a proposed poster layout and a stamp text. const_MakeHardSolution
      // tests the same pair before it offers to remove the stamp.
      if (value->pValue && proposed(value) == kLayoutPoster && stamp[0]) action = CNST_ACT_WARNING;
      name(DDMID_STAMP_TEXT);
      break;
    }
    case 1284:
      action = CNST_ACT_HIDE;
      break;
    // These two are concerned but carry no action, so the function ends with CNST_OK and
    // CNST_ACT_NONE instead of CNST_NO_RULE.
    case 1333:
    case 5138:
      break;
    case 298:
    case DDMID_STAMP_ON:
    case kRegisterStamp:
    case kStampControl:
    case kDeleteStamp: {
      DWORD layout = 0;
      LPCWSTR stamp = readText(settings, DDMID_STAMP_TEXT);
      // Both settings are read before the cases part, so an unreadable layout or stamp text is an
      // error for all five settings, even for 298, which then reports no rule.
      if (!cnst_ReadCurrentNumber(settings, DDMID_COMPOSITION, &layout) || !stamp) return CNST_ERROR;
      const bool poster = (WORD)layout == kLayoutPoster;
      const bool noValue = value->pValue == nullptr;
      if (value->wID == 298) {
        concerned = false;
      } else if (value->wID == kRegisterStamp) {
        // Poster layout disables the button only while no value is proposed. With a value, or
        // under another layout, the number of stored stamps decides.
        if (noValue && poster) {
          action = CNST_ACT_DISABLE;
          name(DDMID_POSTER_SIZE);
        } else {
          // A full store makes the button ask first (and then refuse).
          DWORD stored = 0;
          if (qmStamp_GetEntryNum(hPrinter, &stored, settings->hCddd) != QMSTAMP_OK) return CNST_ERROR;
          if (stored >= QMSTAMP_MAX_ENTRIES) action = CNST_ACT_BUTTON_WARNING;
          name(DDMID_STAMP_TEXT);
        }
      } else {
        if (noValue) {
          bool off = poster || !stamp[0];
          // The store is asked only when neither the layout nor an empty text has already switched
          // the control off. A stamp that fails the elimination check cannot be deleted, so its
          // delete button is disabled.
          if (!off && value->wID == kDeleteStamp)
            off = qmStamp_EliminationCheck(hPrinter, stamp, settings->hCddd) != QMSTAMP_OK;
          if (off) action = CNST_ACT_DISABLE;
        }
        name(DDMID_POSTER_SIZE);
        name(DDMID_STAMP_TEXT);
      }
      break;
    }
    case 301:
    case 303:
    case 5121: {
      const WORD source = value->wID == 301 ? 300 : value->wID == 303 ? 1288 : 5127;
      DWORD current = 0;
      // The value read is not used further; what counts is that the source setting can be read.
      // Failure is an error, success ends as no rule.
      if (!cnst_ReadCurrentNumber(settings, source, &current)) return CNST_ERROR;
      concerned = false;
      break;
    }
    default:
      concerned = false;
      break;
  }

  // Relations are added before the test for a rule, so a setting without one still reports them.
  // Setting 272 takes the default case and returns CNST_NO_RULE, yet info gains 271, 270, 293 and
  // 1314.
  if (WORD st = local_AddRelationID(value->wID, info)) return st;
  if (!concerned) return CNST_NO_RULE;
  info->wAction = action;
  // The named settings are dropped when the caller passes no list or a list pointer that is null.
  if (involved && *involved)
    if (WORD st = cnstUtil_MergeWordArray(CNST_INVOLVED_INLINE, involved, involvedCount, named, namedCount))
      return st;
  return CNST_OK;
}

// Decides what happens when the user acts on a setting. Only 272 and the register button are
// handled here; for the button, a full store gives CNST_MESSAGE with the kind of message to show,
// and messageKind is written in that case alone.
WORD const_HardCheckConstraints(HANDLE hPrinter, CnstSettings* settings, DevmodeValue* value, ConstInfo*,
                                WORD* messageKind) {
  if (!settings || !value || !messageKind) return CNST_ERROR;
  switch (value->wID) {
    case 272:
      return CNST_ACCEPT;
    case kRegisterStamp: {
      if (!hPrinter) return CNST_ERROR;
      DWORD stored = 0;
      if (qmStamp_GetEntryNum(hPrinter, &stored, settings->hCddd) != QMSTAMP_OK) return CNST_ERROR;
      if (stored < QMSTAMP_MAX_ENTRIES) return CNST_NO_CHANGE;  // the button acts
      *messageKind = CNST_MSG_STAMP_FULL;
      return CNST_MESSAGE;
    }
    default:
      return CNST_ERROR;
  }
}

// ---- The stamp-removing solution ---------------------------------------------------------

void cnstUtil_FreeHardSolution(LPWSTR* lineBefore, LPWSTR* lineAfter, WORD* count, CnstSolutionItem** items) {
  if (lineBefore && *lineBefore) GlobalFree(*lineBefore);
  if (lineAfter && *lineAfter) GlobalFree(*lineAfter);
  if (items && *items) {
    // The item values are separate blocks and must go before the list that holds their pointers.
    // The count is needed for this loop, which is why it is reset last.
    for (WORD i = 0; count && i < *count; ++i)
      if ((*items)[i].pValue) GlobalFree((*items)[i].pValue);
    GlobalFree(*items);
  }
  if (lineBefore) *lineBefore = nullptr;
  if (lineAfter) *lineAfter = nullptr;
  if (items) *items = nullptr;
  if (count) *count = 0;
}

// Builds the two text lines and the two items that empty both stamp text settings. On success the
// caller owns all of it and releases it with cnstUtil_FreeHardSolution; on failure everything is
// freed and the outputs are null and zero.
WORD const_SetSolution_StampNone(void* devmode, void* printerData, LPWSTR* lineBefore, LPWSTR* lineAfter,
                                 WORD* count, CnstSolutionItem** items) {
  if (!devmode || !printerData || !lineBefore || !lineAfter || !count || !items) return CNST_ERROR;
  *lineBefore = *lineAfter = nullptr;
  *items = nullptr;
  *count = 0;
  // The device data handle can stay null because readText uses just the two settings blocks.
  CnstSettings s{nullptr, devmode, printerData};
  LPCWSTR stamp = readText(&s, DDMID_STAMP_TEXT);
  if (!stamp) return CNST_ERROR;

  const std::u16string setting = loadString(kIdsStampSetting);
  const std::u16string none = loadString(kIdsNoStamp);
  *lineBefore = newText(u"\n    " + setting + u" : " + stamp);
  *lineAfter = newText(u"\n    " + setting + u" : " + none);
  auto* list = (CnstSolutionItem*)GlobalAlloc(GPTR, 2 * sizeof(CnstSolutionItem));
  *items = list;
  if (list) {
    // The count covers the items as soon as they exist, so that a failure
    // below frees exactly what was made.
    *count = 2;
    list[0] = {DDMID_STAMP_TEXT, DDMT_STRING, 4, newEmptyStringValue()};
    list[1] = {DDMID_STAMP_TEXT_2, DDMT_STRING, 4, newEmptyStringValue()};
  }
  // One test after all the allocations covers every partial failure, since the free function skips
  // null pointers.
  if (!*lineBefore || !*lineAfter || !list || !list[0].pValue || !list[1].pValue) {
    cnstUtil_FreeHardSolution(lineBefore, lineAfter, count, items);
    return CNST_NO_MEMORY;
  }
  return CNST_OK;
}

// CNST_OK with empty data means that there is nothing to remove. The data is cleared without being
// freed, so a solution left from an earlier call must be released first.
WORD const_MakeHardSolution(HANDLE, CnstSettings* settings, DevmodeValue* value, CnstSolutionData* data,
                            ConstInfo*) {
  if (!settings || !value || !data) return CNST_ERROR;
  *data = {};
  if (value->wID != DDMID_POSTER_SIZE && value->wID != DDMID_COMPOSITION) return CNST_ERROR;
  // A change of the layout needs a solution only if it selects the poster. A change of the poster
  // size goes straight on to the stamp text.
  if (value->wID == DDMID_COMPOSITION && (!value->pValue || proposed(value) != kLayoutPoster)) return CNST_OK;
  LPCWSTR stamp = readText(settings, DDMID_STAMP_TEXT);
  if (!stamp) return CNST_ERROR;
  if (!stamp[0]) return CNST_OK;
  return const_SetSolution_StampNone(settings->pDevmode, settings->pPrinterData, &data->pLineBefore,
                                     &data->pLineAfter, &data->wCount, &data->pItems);
}

// ---- Poster size -------------------------------------------------------------------------

WORD local_GetCurrentValue(void* devmode, void* printerData, WORD checkedId, WORD wantedId,
                           const void* proposedValue, void* out, DWORD size) {
  if (!out) return 0;
  // The setting under test is taken from the proposed value, and a null one counts as unreadable
  // instead of falling back to the current value.
  if (wantedId == checkedId) {
    if (!proposedValue) return 0;
    std::memcpy(out, proposedValue, size);
    return 1;
  }
  WORD type = 0;
  DWORD got = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(wantedId, devmode, printerData, &type, &got, &value)) return 0;
  std::memcpy(out, &value, size < sizeof value ? size : sizeof value);
  return 1;
}

// Predefined papers take the lower size of their record directly. For a user-defined paper with a
// width of 2100, margins of 50 and 50 and limits of 900 and 3000, the result is 2000; a width of
// 80 gives -20 and is raised to 900. On CNST_ERROR the outputs are not written.
WORD cnstUtil_GetRealImageableArea(CnstSettings* settings, WORD paperId, WORD* width, WORD* length) {
  if (!settings || !settings->hCddd || !width || !length) return CNST_ERROR;
  void* record = nullptr;
  if (ddd_GetDataByIDX(TRUE, settings->hCddd->pPrimary, settings->hCddd->pCompanion, DDD_CAT_PAPER, paperId,
                       0, &record) != DDD_SUCCESS)
    return CNST_ERROR;
  WORD result = CNST_ERROR;
  DddPOINT* lower = ddd_GetImageableSizeLower(record);
  DddPOINT* upper = ddd_GetImageableSizeUpper(record);
  if (!qmLib_IsUsrDefPaper(paperId)) {
    if (lower) {
      *width = lower->x;
      *length = lower->y;
      result = CNST_OK;
    }
  } else {
    WORD w = 0, l = 0;
    DddPOINT *m1 = nullptr, *m2 = nullptr;
    if (lower && upper && cnstUtil_getUserPaperSize(settings, paperId, &w, &l) &&
        ddd_GetMarginDefault(record, &m1, &m2) == DDD_SUCCESS) {
      // The paper less its default margins, kept within the printable sizes
      // the paper record allows; a paper smaller than its margins counts as
      // the smallest printable size.
      auto clamp = [](LONG v, WORD lo, WORD hi) -> WORD {
        if (v < (LONG)lo) return lo;
        if (v > (LONG)hi) return hi;
        return (WORD)v;
      };
      *width = clamp((LONG)w - m1->x - m2->x, lower->x, upper->x);
      *length = clamp((LONG)l - m1->y - m2->y, lower->y, upper->y);
      result = CNST_OK;
    }
  }
  // Every path after a successful lookup comes through here, so the record is released whether or
  // not a size was found.
  ddd_Free(&record, DDD_KIND_OWN);
  return result;
}

// Returns CNST_OK, one of two faults, or CNST_ERROR. Only a fault hands out a list, which the
// caller must free.
WORD cnst_HardCheckPOSTERCheck(CnstSettings* settings, DevmodeValue* value, WORD** settingsList) {
  if (!settingsList) return CNST_ERROR;
  *settingsList = nullptr;
  if (!settings || !value) return CNST_ERROR;
  void* dm = settings->pDevmode;
  void* pd = settings->pPrinterData;
  const DWORD width = typeWidth(value->wType);
  // Each setting the check measures: the proposed value when it is the one
  // being changed, else its current value.
  auto take = [&](WORD id, DWORD* out) {
    *out = 0;
    return local_GetCurrentValue(dm, pd, value->wID, id, value->pValue, out, id == value->wID ? width : 4) !=
           0;
  };
  DWORD poster = 0, layout = 0;
  if (!take(DDMID_POSTER_SIZE, &poster) || !take(DDMID_COMPOSITION, &layout)) return CNST_ERROR;
  if ((WORD)layout != kLayoutPoster) return CNST_OK;
  // The poster size packs two counts into one value: 0x0203 means 2 across and 3 down.
  const LONG across = (poster >> 8) & 0xFF;
  const LONG down = poster & 0xFF;
  DWORD overlapOn = 0;
  if (!take(DDMID_OVERLAP_ON, &overlapOn)) return CNST_ERROR;
  if (!overlapOn) return CNST_OK;

  DWORD paper8 = 0, paper = 0, overlap = 0;
  if (!take(DDMID_PAPER_SIZE, &paper8) || !take(DDMID_OUTPUT_PAPER, &paper) ||
      !take(DDMID_POSTER_OVERLAP, &overlap))
    return CNST_ERROR;
  if ((WORD)paper == kSameAsPaperSize) paper = paper8;
  WORD w8 = 0, l8 = 0, w = 0, l = 0;
  if (cnstUtil_GetRealImageableArea(settings, (WORD)paper8, &w8, &l8) ||
      cnstUtil_GetRealImageableArea(settings, (WORD)paper, &w, &l))
    return CNST_ERROR;

  // Wide arithmetic: the products of 16-bit sizes and the overlap can pass
  // 32 bits, and the comparisons must not wrap.
  const int64_t o = (WORD)overlap;
  // With both widths 2000 and 2 across, an overlap value of 150 leaves 400000 - 300000 = 100000,
  // which passes. A value of 250 leaves -100000, the overlap fault. A value of 100 leaves 200000,
  // a full sheet width times 100, and is the sheet fault if the length leaves as much.
  const int64_t x = (int64_t)w * across * 100 - (int64_t)w8 * o;
  const int64_t y = (int64_t)l * down * 100 - (int64_t)l8 * o;
  WORD result = CNST_OK;
  if (x < 0 || y < 0) result = CNST_POSTER_FAULT_OVERLAP;
  if (x >= (int64_t)w * 100 && y >= (int64_t)l * 100) result = CNST_POSTER_FAULT_SHEET;
  if (result == CNST_OK) return CNST_OK;

  static constexpr WORD kInvolved[] = {DDMID_PAPER_SIZE, DDMID_OUTPUT_PAPER, DDMID_POSTER_SIZE,
                                       DDMID_OVERLAP_ON, DDMID_POSTER_OVERLAP};
  // GPTR zeroes the block and the extra entry stays zero, so the list ends with a zero even when
  // all five identifiers are stored.
  auto* list = (WORD*)GlobalAlloc(GPTR, (std::size(kInvolved) + 1) * sizeof(WORD));
  if (!list) return CNST_ERROR;
  WORD n = 0;
  for (WORD id : kInvolved)
    if (id != value->wID) list[n++] = id;
  *settingsList = list;
  return result;
}

WORD cnst_HardCheckPOSTER(HWND window, CnstSettings* settings, DevmodeValue* value) {
  WORD* list = nullptr;
  const WORD check = cnst_HardCheckPOSTERCheck(settings, value, &list);
  WORD result = CNST_ERROR;
  if (check == CNST_OK) {
    result = CNST_ACCEPT;
  } else if (check == CNST_POSTER_FAULT_OVERLAP || check == CNST_POSTER_FAULT_SHEET) {
    const WORD message = check == CNST_POSTER_FAULT_OVERLAP ? 17 : 16;
    // An answer of zero from the message accepts the value despite the fault; any other answer
    // keeps the old setting. The list must live until the message returns and is freed after it.
    result = cnstMsg_POSTERMessage(window, message, nullptr, settings, value, nullptr, nullptr, list) == 0
                 ? CNST_ACCEPT
                 : CNST_NO_CHANGE;
  }
  if (list) GlobalFree(list);
  return result;
}
