// The records behind setting identifiers, and the option item that holds a
// setting's value.
#include <cstdio>

#include "dddquery/query_internal.h"
#include "settings/setting_ids.h"

using namespace dddq;

namespace {

// Setting whose first choice stands for any value (the number itself is
// shown as its name).

template <class T>
T readValue(const void* p, DWORD available) {
  // Starts from zero, so a stored value shorter than T is widened: on a little-endian machine the
  // bytes 05 00 read as a DWORD give 5.
  T v{};
  std::memcpy(&v, p, available < sizeof(T) ? available : sizeof(T));
  return v;
}

bool wideEqual(LPCWSTR a, LPCWSTR b) {
  // A null text matches nothing, not even another null.
  if (!a || !b) return false;
  while (*a && *a == *b) ++a, ++b;
  // Both must have ended together: "A4" against "A4R" stops at NUL versus R and differs.
  return *a == *b;
}

// Whether an option item holds the value that `value` points to (a value of
// the setting's type).
bool itemMatches(WORD optionId, const DddOptionItem* item, const void* value) {
  // The caller must supply as many readable bytes as the case reads: four for the 32-bit types and
  // the float, two for the 16-bit ones, and NUL-terminated text for type 6.
  const void* stored = item->pValue;
  DWORD size = item->dwValueSize;
  switch (item->wValueType) {
    case 1:
    case 4:
    case 5:
    case 10:
      return stored && readValue<DWORD>(value, 4) == readValue<DWORD>(stored, size);
    case 2:
      return stored && readValue<WORD>(value, 2) == readValue<WORD>(stored, size);
    case 3:
      // Any number is accepted, so the search stops at the first listed choice.
      if (optionId == DDMID_NUMBER_ENTRY) return true;
      return stored && readValue<WORD>(value, 2) == readValue<WORD>(stored, size);
    case 6:
      return stored && wideEqual((LPCWSTR)value, (LPCWSTR)stored);
    case 7:
      // A float shorter than four bytes is refused instead of being padded, as padding would give
      // a different number.
      return stored && size >= 4 && readValue<float>(value, 4) == readValue<float>(stored, size);
    case 8:
      return stored && size >= 1 && *(const BYTE*)value == *(const BYTE*)stored;
    default:
      // Byte blocks and anything else are not compared: the item is taken.
      return true;
  }
}

// An option's item by the number its list gives, taken as the item's 1-based
// position in the item table. A file whose item records are not numbered in
// table order is still read right: the item is then found by its ID.
WORD readListedItem(BOOL fullRead, DddFile* primary, DddFile* companion, const DddOption* option, WORD number,
                    void** item) {
  WORD category = (WORD)(option->hdr.wKind + 10);
  WORD st = readRecord(fullRead, primary, companion, DDD_FILE_PRIMARY, 1, category, number, item);
  if (st == DDD_SUCCESS && ((DddRecordHeader*)*item)->wID == number) return DDD_SUCCESS;
  // Out of memory is reported at once; a lookup by ID is for a wrong or absent position.
  if (st == DDD_NO_MEMORY) return st;
  // The record of the wrong ID must go first, since readRecord clears the pointer and the block
  // would be lost.
  if (*item) ddd_Free(item, DDD_KIND_OWN);
  WORD table = option->hdr.wHolder == DDD_FILE_COMPANION ? DDD_FILE_COMPANION : DDD_FILE_PRIMARY;
  return readRecord(fullRead, primary, companion, table, 0, category, number, item);
}

}  // namespace

void DDMIDtoCategory(WORD settingId, const void* selector, WORD* category, WORD* id) {
  WORD c = DDD_CAT_OPTION_DM, i = settingId;
  // Only the pseudo identifiers use the selector as a record ID; without one they ask for ID 0.
  WORD selected = selector ? readValue<WORD>(selector, 2) : 0;
  if (settingId >= 0x1001 && settingId <= 0x110A) {
    c = DDD_CAT_OPTION_PD;
  } else if (settingId == 1 || settingId == 259) {
    c = DDD_CAT_FILEINFO;
  } else if (settingId >= 274 && settingId <= 285) {
    // Groups of four settings share the record of their first: 277 gives 274 + 3 / 4 * 4 = 274,
    // and 280 gives 274 + 6 / 4 * 4 = 278.
    i = (WORD)(274 + (settingId - 274) / 4 * 4);
  } else if (settingId == DDMID_PSEUDO_PAPER) {
    c = DDD_CAT_PAPER, i = selected;
  } else if (settingId == DDMID_PSEUDO_INTRAY) {
    c = DDD_CAT_INTRAY, i = selected;
  } else if (settingId == DDMID_PSEUDO_OUTTRAY) {
    c = DDD_CAT_OUTTRAY, i = selected;
  } else if (settingId == DDMID_PSEUDO_PAPERTYPE) {
    c = DDD_CAT_PAPERTYPE, i = selected;
  }
  if (category) *category = c;
  if (id) *id = i;
}

WORD ddma_GetItemDataByDEVMODE(BOOL fullRead, DddFile* primary, DddFile* companion, void* option,
                               const void* value, WORD* kind, void** item) {
  if (!item || !kind) return DDD_ERROR;
  *item = nullptr;
  *kind = 0;
  if (!primary || !companion || !value || !isOption(option)) return DDD_ERROR;
  auto* opt = (DddOption*)option;
  for (WORD k = 0; k < opt->items.wCount; ++k) {
    void* rec = nullptr;
    WORD st = readListedItem(fullRead, primary, companion, opt, opt->items.pEntries[k].wID, &rec);
    // A listed item that cannot be read ends the search with its status; later items are not
    // tried.
    if (st != DDD_SUCCESS) return st;
    // The first match in list order wins, and its record passes to the caller, who frees it.
    if (itemMatches(opt->hdr.wID, (DddOptionItem*)rec, value)) {
      *item = rec;
      *kind = kindOf(rec);
      return DDD_SUCCESS;
    }
    ddd_Free(&rec, DDD_KIND_OWN);
  }
  return DDD_NO_ITEM;
}

WORD ddma_GetDataX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD settingId, const void* selector,
                   WORD* kind, void** record) {
  if (!record) return DDD_ERROR;
  *record = nullptr;
  if (kind) *kind = 0;
  if (!primary || !companion || !kind) return DDD_ERROR;
  WORD category = 0, id = 0;
  DDMIDtoCategory(settingId, selector, &category, &id);
  // The result here is a plain string without a record header, so kind stays 0 and the caller
  // frees it with kind 0.
  if (category == DDD_CAT_FILEINFO) return modelName(primary, (LPWSTR*)record);
  // With a selector the answer is the item holding that value; without one it falls through to the
  // option record itself.
  if ((category == DDD_CAT_OPTION_PD || category == DDD_CAT_OPTION_DM) && selector) {
    void* option = nullptr;
    WORD st = ddd_GetDataByIDX(fullRead, primary, companion, category, id, 0, &option);
    if (st != DDD_SUCCESS) return st;
    st = ddma_GetItemDataByDEVMODE(fullRead, primary, companion, option, selector, kind, record);
    // The option is needed just for its item list and is freed whether or not an item matched.
    ddd_Free(&option, DDD_KIND_OWN);
    return st;
  }
  WORD st = ddd_GetDataByIDX(fullRead, primary, companion, category, id, 0, record);
  if (st == DDD_SUCCESS) *kind = category;
  return st;
}

WORD ddma_GetNameFromDDD(DddFile* primary, DddFile* companion, WORD settingId, const void* value,
                         LPWSTR* name) {
  if (!name) return DDD_ERROR;
  *name = nullptr;
  if (!primary || !companion) return DDD_ERROR;
  if (settingId == DDMID_NUMBER_ENTRY && value) {
    char digits[8];
    // A WORD has at most five digits ("65535"), so the text and its NUL fit in eight chars.
    int n = std::snprintf(digits, sizeof digits, "%u", (unsigned)readValue<WORD>(value, 2));
    auto* text = (LPWSTR)allocBlock((size_t)(n + 1) * sizeof(WCHAR));
    if (!text) return DDD_ERROR;
    // The NUL is already there, because allocBlock returns zero-filled memory.
    for (int k = 0; k < n; ++k) text[k] = (WCHAR)digits[k];
    *name = text;
    return DDD_SUCCESS;
  }
  WORD category = 0;
  // The category is worked out again here because kind alone does not tell that the result is a
  // bare string.
  DDMIDtoCategory(settingId, value, &category, nullptr);
  WORD kind = 0;
  void* rec = nullptr;
  if (ddma_GetDataX(FALSE, primary, companion, settingId, value, &kind, &rec) != DDD_SUCCESS)
    return DDD_ERROR;
  if (category == DDD_CAT_FILEINFO) {
    *name = (LPWSTR)rec;
    return DDD_SUCCESS;
  }
  *name = copyString(ddd_GetNameFromData(rec));
  ddd_Free(&rec, DDD_KIND_OWN);
  // A record without a name and a failed copy both end as DDD_ERROR.
  return *name ? DDD_SUCCESS : DDD_ERROR;
}
