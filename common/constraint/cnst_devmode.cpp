// Whole-settings check: settings that come from elsewhere (an application's
// DEVMODE, stored settings, a favourite) are validated as a whole before a
// property sheet shows them, corrected in place, and the user is told what
// changed.
#include <cstring>
#include <string_view>

#include "constraint/cnst_msg.h"
#include "constraint/constraint.h"
#include "dddquery/ddd_query.h"
#include "forms/forms.h"
#include "preconfig/preconfig.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "settings/transedge.h"

namespace {

// Pre-configuration property flag: the file enforces the setting.
constexpr WORD kPreConfigEnforced = 0x2;

// Both ends belong to the range, so {8, 8} stands for one setting and 0x1401 to 0x144E for 78. An
// entry whose first is 0 ends the table: cnstDev_CheckDDD has no other bound, so the {0, 0} must
// stay last.
struct IdRange {
  WORD first, last;
};
// The settings whose rules are applied, in this order.
constexpr IdRange checkIDs[] = {
    {0x1001, 0x110A}, {0x1401, 0x144E}, {8, 8},     {16, 16}, {13, 13}, {7, 7},
    {12, 12},         {262, 262},       {265, 265}, {14, 14}, {18, 18}, {0, 0},
};

// The changed list: kept inline up to five entries, then in a block.
struct ChangedList {
  WORD inlineArray[CNST_INVOLVED_INLINE] = {};
  // Points into the object itself until the list outgrows the array, which is why copying is
  // deleted: a copy would point into the array of another object.
  WORD* entries = inlineArray;
  WORD count = 0;
  ChangedList() = default;
  ChangedList(const ChangedList&) = delete;
  ChangedList& operator=(const ChangedList&) = delete;
  ~ChangedList() {
    // The count alone tells who owns the memory. cnstUtil_AddWordArray moves to a block just
    // before it stores the first entry past the inline array, so a larger count means a block from
    // GlobalAlloc.
    if (count > CNST_INVOLVED_INLINE) GlobalFree(entries);
  }
};

// A device-data record freed when it goes.
struct Record {
  void* p = nullptr;
  Record() = default;
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record() { release(); }
  void release() {
    if (p) ddd_Free(&p, DDD_KIND_OWN);
  }
};

// Types not named here, text included, fall through to 4 bytes.
WORD typeWidth(WORD type) {
  return (type == DDMT_SHORT || type == DDMT_WORD) ? 2 : type == DDMT_BYTE ? 1 : 4;
}

bool readValue(CnstSettings* s, WORD id, WORD* type, DWORD_PTR* value) {
  DWORD size = 0;
  *value = 0;
  // A narrow value may not fill the DWORD_PTR, so it is cleared beforehand. For DDMT_STRING the
  // callers treat the result as a pointer to the text.
  return ddm_GetValue(id, s->pDevmode, s->pPrinterData, type, &size, value) == 0;
}

// Keeps the low 16 bits only, and leaves *out as it was when the read fails.
bool readWord(CnstSettings* s, WORD id, WORD* out) {
  WORD type = 0;
  DWORD_PTR value = 0;
  if (!readValue(s, id, &type, &value)) return false;
  *out = (WORD)value;
  return true;
}

bool writeScalar(CnstSettings* s, WORD id, WORD type, DWORD value) {
  // The low bytes of a DWORD come first in memory on Windows, so a width of 1 or 2 taken from its
  // address still yields the right number.
  return ddm_SetValue(id, s->pDevmode, s->pPrinterData, type, typeWidth(type), &value) == 0;
}

// An identifier already listed counts as success and is not added twice. The call may move the
// list to a new block, so no copy of the old pointer may be used afterwards.
WORD addChanged(WORD id, WORD** changed, WORD* count) {
  return cnstUtil_AddWordArray(id, CNST_INVOLVED_INLINE, changed, count);
}

// Brings one position chosen relative to the binding edge in line with the
// orientation and binding side: writes the translated value into the target
// setting when it differs, and lists the target. false on any failure.
bool alignEdge(CnstSettings* s, WORD positionId, WORD targetId, WORD** changed, WORD* count) {
  TransEdgeRecord record{};
  if (!readWord(s, DDMID_ORIENTATION, &record.orientation) ||
      !readWord(s, DDMID_BINDING_SIDE, &record.side) || !readWord(s, positionId, &record.value))
    return false;
  WORD wanted = 0;
  const WORD translated = targetId == DDMID_MARGIN
                              ? TransEdge_TranslateOtherToMargin(&record, &wanted)
                              : TransEdge_TranslateOtherToPos(targetId, &record, &wanted);
  if (translated != 0) return false;
  WORD type = 0;
  DWORD_PTR current = 0;
  // Read for the type as much as for the value: the write below stores the new position with the
  // type the setting already has.
  if (!readValue(s, targetId, &type, &current)) return false;
  // Equal values return before the write, so a setting that was already right never reaches the
  // changed list.
  if ((WORD)current == wanted) return true;
  return writeScalar(s, targetId, type, wanted) && addChanged(targetId, changed, count) == CNST_OK;
}

}  // namespace

// Swaps a form number for the model's own paper of the same name. CNST_OK means the lookup may go
// on, not that something was written: it also comes back when the number was fine already or a
// nameless paper ended the search.
WORD cnstDev_ChangeFormIdToPaperId(HANDLE hPrinter, CnstSettings* settings) {
  if (!hPrinter || !settings || !settings->hCddd) return CNST_ERROR;
  WORD form = 0;
  if (!readWord(settings, DDMID_PAPER_SIZE, &form)) return CNST_ERROR;
  if (IsSystemBuiltinPaperID(hPrinter, form) && CheckPaperIDinDDD(hPrinter, form)) return CNST_OK;
  LPWSTR formName = GetFormNameByID(hPrinter, form);
  if (!formName) return 2;
  // Only a view of formName, so the string must outlive the loop. Each way out of the loop is a
  // break, which leads to the one GlobalFree below it.
  const std::u16string_view wanted(formName);

  DddFile* primary = settings->hCddd->pPrimary;
  DddFile* companion = settings->hCddd->pCompanion;
  WORD result = CNST_OK;
  // Items count from 1 and no total is known; the first status other than DDD_SUCCESS ends the
  // search and becomes the result.
  for (WORD index = 1;; ++index) {
    Record item, paper;
    WORD kind = 0;
    WORD st = ddma_GetItemDataX(TRUE, primary, companion, DDMID_PAPER_SIZE, index, &kind, &item.p);
    // Two records are needed per paper: the name is read from the one referred to, the identifier
    // from the item itself.
    if (st == DDD_SUCCESS) st = ddma_GetRefDataX(TRUE, primary, companion, item.p, &kind, &paper.p);
    if (st != DDD_SUCCESS) {
      result = st;
      break;
    }
    LPCWSTR paperName = ddd_GetNameFromData(paper.p);
    if (!paperName) break;  // nothing to compare with: nothing replaced
    if (wanted != std::u16string_view(paperName)) continue;
    auto* it = (DddOptionItem*)item.p;
    WORD paperId = 0;
    if (!it->pValue || it->dwValueSize < 2) {
      result = CNST_ERROR;
      break;
    }
    std::memcpy(&paperId, it->pValue, 2);
    result =
        ddm_SetValue(DDMID_PAPER_SIZE, settings->pDevmode, settings->pPrinterData, DDMT_SHORT, 2, &paperId)
            ? CNST_ERROR
            : CNST_OK;
    break;
  }
  GlobalFree(formName);
  return result;
}

WORD cnstDev_CheckPaperSize(BOOL formConversion, HANDLE hPrinter, CnstSettings* settings, WORD** changed,
                            WORD* changedCount) {
  if (!hPrinter || !settings || !settings->hCddd || !changed || !changedCount) return CNST_ERROR;
  DddFile* primary = settings->hCddd->pPrimary;
  DddFile* companion = settings->hCddd->pCompanion;
  // Running out of memory says nothing about the paper: it must not be
  // replaced for that.
  const WORD converted = formConversion ? cnstDev_ChangeFormIdToPaperId(hPrinter, settings) : CNST_OK;
  if (converted == DDD_NO_MEMORY) return CNST_ERROR;
  // Any other failure of the conversion, such as a form without a name, skips the lookup and goes
  // on to the default paper. A form converted to a known paper returns below without entering the
  // changed list.
  if (converted == CNST_OK) {
    WORD type = 0;
    DWORD_PTR paper = 0;
    if (readValue(settings, DDMID_PAPER_SIZE, &type, &paper)) {
      Record known;
      WORD kind = 0;
      // Only the status matters here: finding a record for the value proves that the model knows
      // the paper.
      const WORD st = ddma_GetDataX(TRUE, primary, companion, DDMID_PAPER_SIZE, &paper, &kind, &known.p);
      if (st == DDD_SUCCESS) return CNST_OK;
      if (st == DDD_NO_MEMORY) return CNST_ERROR;
    }
  }
  // Not a paper of the model: its default paper takes its place.
  void* def = nullptr;
  WORD defType = 0;
  if (ddma_GetDefaultPDEV(primary, companion, DDMID_PAPER_SIZE, &def, &defType) != DDD_SUCCESS || !def) {
    if (def) ddd_Free(&def, 0);
    return CNST_ERROR;
  }
  WORD paper = 0;
  std::memcpy(&paper, def, 2);
  ddd_Free(&def, 0);
  if (ddm_SetValue(DDMID_PAPER_SIZE, settings->pDevmode, settings->pPrinterData, DDMT_SHORT, 2, &paper))
    return CNST_ERROR;
  return addChanged(DDMID_PAPER_SIZE, changed, changedCount) == CNST_OK ? CNST_OK : CNST_ERROR;
}

WORD cnstDev_CheckDDD(HANDLE hPrinter, CnstSettings* settings, WORD** changed, WORD* changedCount) {
  if (!hPrinter || !settings || !settings->hCddd || !changed || !changedCount) return CNST_ERROR;
  DddFile* primary = settings->hCddd->pPrimary;
  DddFile* companion = settings->hCddd->pCompanion;

  // The orientation's rules are applied with the other orientation in the
  // settings; it is put back whatever happens.
  struct Orientation {
    CnstSettings* s;
    bool swapped = false;
    WORD type = 0;
    DWORD value = 0;
    bool restore() {
      // The flag is cleared before the write, so the explicit calls and the destructor together
      // put the value back once at most.
      if (!swapped) return true;
      swapped = false;
      return writeScalar(s, DDMID_ORIENTATION, type, value);
    }
    ~Orientation() { restore(); }
  } orientation{settings};

  WORD walk = CNST_OK;
  for (const IdRange* r = checkIDs; r->first && walk == CNST_OK; ++r) {
    for (DWORD id = r->first; id <= r->last && walk == CNST_OK; ++id) {
      WORD type = 0;
      DWORD_PTR value = 0;
      // A setting that cannot be read is skipped and is no error.
      if (!readValue(settings, (WORD)id, &type, &value)) continue;
      if (id == DDMID_ORIENTATION) {
        orientation.type = type;
        orientation.value = (DWORD)value;
        // 2 becomes 1 and anything else becomes 2. Only the stored setting changes: with 1 stored,
        // the settings now hold 2 while value, which the lookup and the rules receive, is still 1.
        const DWORD other = (WORD)value == 2 ? 1 : 2;
        if (!writeScalar(settings, DDMID_ORIENTATION, type, other)) {
          walk = CNST_ERROR;
          break;
        }
        orientation.swapped = true;
      }
      Record record;
      WORD kind = 0;
      // The select item of the value (a text is looked up by itself); the
      // copies' rules hang on the option record.
      const void* selector = type == DDMT_STRING ? (const void*)value : (const void*)&value;
      if (id == DDMID_COPIES) selector = nullptr;
      const WORD st = ddma_GetDataX(TRUE, primary, companion, (WORD)id, selector, &kind, &record.p);
      if (st == DDD_NO_ITEM) {
        // Must happen before the next identifier, whose rules would otherwise be judged against
        // the swapped orientation.
        if (!orientation.restore()) walk = CNST_ERROR;
        continue;
      }
      if (st != DDD_SUCCESS) {
        walk = CNST_ERROR;
        break;
      }
      DevmodeValue withValue{(WORD)id, type, &value};
      DevmodeValue asWhole{(WORD)id, type, nullptr};
      // Two passes over the same record: first the rules for the current value, then those for the
      // setting as a whole, marked by a null value. The second runs only if the first returns 0.
      if (cnstUtil_CheckConstAcceptX(CNST_MODE_DEVMODE, FALSE, FALSE, hPrinter, settings, &withValue, nullptr,
                                     record.p, changed, changedCount, nullptr, nullptr) ||
          cnstUtil_CheckConstAcceptX(CNST_MODE_DEVMODE, FALSE, TRUE, hPrinter, settings, &asWhole, nullptr,
                                     record.p, changed, changedCount, nullptr, nullptr))
        walk = CNST_ERROR;
      record.release();
      if (!orientation.restore()) walk = CNST_ERROR;
    }
  }
  // Catches the breaks that leave the loop with the orientation still swapped. It has to precede
  // alignEdge, which reads the orientation to translate the positions.
  if (!orientation.restore()) walk = CNST_ERROR;

  // Runs even when the walk failed, and after the rules because they may have changed the settings
  // it reads. The first failure stops the remaining edges.
  if (!alignEdge(settings, DDMID_MARGIN_EDGE, DDMID_MARGIN, changed, changedCount) ||
      !alignEdge(settings, DDMID_STAPLE_EDGE, DDMID_STAPLE, changed, changedCount) ||
      !alignEdge(settings, DDMID_PUNCH_EDGE, DDMID_PUNCH, changed, changedCount))
    return CNST_ERROR;
  return walk;
}

// Corrects the DEVMODE in place, paper first so that the rules meet a paper settled beforehand. An
// error can therefore leave earlier corrections behind. *messageText is set only with
// CNST_CHANGED; in all other cases it stays null.
WORD const_CheckAndSolveDEVMODE(BOOL formConversion, HINSTANCE resources, HANDLE hPrinter, CdddHandle* hCddd,
                                void* devmode, void* printerData, INT messageOption, LPWSTR* messageText) {
  if (!messageText) return CNST_ERROR;
  *messageText = nullptr;
  if (!resources || !hPrinter || !hCddd || !devmode || !printerData) return CNST_ERROR;
  CnstSettings settings{hCddd, devmode, printerData};
  ChangedList changed;

  if (cnstDev_CheckPaperSize(formConversion, hPrinter, &settings, &changed.entries, &changed.count))
    return CNST_ERROR;
  if (cnstDev_CheckDDD(hPrinter, &settings, &changed.entries, &changed.count)) return CNST_ERROR;

  // A job mode that sends a user ID needs one.
  WORD type = 0;
  DWORD_PTR userId = 0;
  if (!readValue(&settings, DDMID_SECURE_USER, &type, &userId) || type != DDMT_STRING) return CNST_ERROR;
  // A null pointer and an empty text both count as no user ID.
  if (!userId || !((LPCWSTR)userId)[0]) {
    WORD jobType = 0;
    DWORD_PTR job = 0;
    if (!readValue(&settings, DDMID_JOB_TYPE, &jobType, &job)) return CNST_ERROR;
    if ((WORD)job == 1 || (WORD)job == 2) {
      WORD flags = 0;
      PreConfig_GetPropertyFlg(DDMID_JOB_TYPE, hCddd->pPreConfig, &flags);
      // An enforced job mode may not be altered, so the check fails instead. Otherwise a job type
      // of 1 or 2 becomes 0 and is listed.
      if (flags & kPreConfigEnforced) return CNST_ERROR;
      if (!writeScalar(&settings, DDMID_JOB_TYPE, jobType, 0)) return CNST_ERROR;
      if (WORD st = addChanged(DDMID_JOB_TYPE, &changed.entries, &changed.count)) return st;
    }
  }
  if (changed.count == 0) return CNST_NO_CHANGE;

  LPWSTR text = nullptr;
  if (!cnsMkMsg_ConfirmUpdatedDEVMODE(&text, resources, &settings, changed.entries, changed.count,
                                      messageOption))
    return CNST_ERROR;
  if (!text) return CNST_ERROR;
  // The corrections stay in the settings although the result is CNST_NO_CHANGE.
  if (!text[0]) {
    // Only settings that messages never name were changed: nothing to tell.
    GlobalFree(text);
    return CNST_NO_CHANGE;
  }
  *messageText = text;
  return CNST_CHANGED;
}

// On CNST_MESSAGE the caller receives a GlobalAlloc block with the text; on the other results
// *messageText is null.
WORD const_CheckDEVMODE_POSTER(HINSTANCE resources, HANDLE hPrinter, CdddHandle* hCddd, void* devmode,
                               void* printerData, LPWSTR* messageText) {
  if (!messageText) return CNST_ERROR;
  *messageText = nullptr;
  if (!resources || !hPrinter || !hCddd || !devmode || !printerData) return CNST_ERROR;
  CnstSettings settings{hCddd, devmode, printerData};
  DevmodeValue none{0, 0, nullptr};  // every setting as it stands
  WORD* list = nullptr;
  const WORD check = cnst_HardCheckPOSTERCheck(&settings, &none, &list);
  if (check == CNST_OK) return CNST_POSTER_FITS;
  if (check != CNST_POSTER_FAULT_OVERLAP && check != CNST_POSTER_FAULT_SHEET) return CNST_ERROR;

  const WORD message = check == CNST_POSTER_FAULT_OVERLAP ? 19 : 18;
  LPWSTR text = nullptr;
  const BOOL built = cnsMkMsg_MakePOSTERMessage(&text, message, resources, &settings, &none, nullptr, nullptr,
                                                nullptr, list);
  // The message is built from this list, so it can go only now, whether or not the building
  // worked.
  GlobalFree(list);
  if (!built || !text) {
    if (text) GlobalFree(text);
    return CNST_ERROR;
  }
  // The caller's text is a buffer of 1024 bytes.
  constexpr size_t kChars = 1024 / sizeof(WCHAR);
  auto* out = (LPWSTR)GlobalAlloc(GPTR, kChars * sizeof(WCHAR));
  if (out) {
    const size_t n = std::u16string_view(text).size();
    // GPTR zeroes the buffer, which supplies the terminator. With room for 512 characters, a text
    // of 511 is copied whole and one of 600 is cut to its first 511.
    std::memcpy(out, text, (n < kChars ? n : kChars - 1) * sizeof(WCHAR));
  }
  GlobalFree(text);
  if (!out) return CNST_ERROR;
  *messageText = out;
  return CNST_MESSAGE;
}
