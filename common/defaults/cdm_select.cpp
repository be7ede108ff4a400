// The setters the setting handlers fill select information with, and the
// helpers they share with the select-information code.
#include "defaults/cdm_select.h"

#include <cstring>

#include "settings/ddm_access.h"

namespace {

// Fills the select-information record that a request carries. A handler sets method and count
// first; choices follow one at a time at the request's index, or as a fixed batch, and are reached
// through a bounds check against that count. Method and value type together decide whether a
// choice's value is an owned string or a plain number, so neither may change while old strings are
// still held.
constexpr INT kNameChars = 128;      // display name of a setting
constexpr INT kItemTextChars = 256;  // text of a list choice

// A resource string (at most `chars` characters with the terminator) as a
// new string; null when it is missing or memory runs out.
LPWSTR loadString(HINSTANCE resource, INT id, INT chars) {
  if (!resource || id < 0 || id > 0xFFFF) return nullptr;
  auto* buf = (LPWSTR)GlobalAlloc(GPTR, (size_t)chars * sizeof(WCHAR));
  if (!buf) return nullptr;
  // An empty resource string also loads with length 0 and is treated as missing.
  if (LoadStringW(resource, (UINT)id, buf, chars) <= 0) {
    GlobalFree(buf);
    return nullptr;
  }
  return buf;
}

// The answer follows the record's current type and method, not the item, so values must be cleared
// before either is changed.
bool ownsStrings(const cdmSelectInfo* info) {
  return info->valueType == DDMT_STRING && info->method != CDM_SELMETHOD_INPUT;
}

cdmSelectItem* requestItem(CdmParam* request, INT index) {
  if (!request || !request->selectInfo) return nullptr;
  cdmSelectInfo* info = request->selectInfo;
  if (!info->items || index < 0 || index >= info->count) return nullptr;
  return &info->items[index];
}

}  // namespace

namespace cdmsel {

LPWSTR copyString(LPCWSTR s) {
  if (!s) return nullptr;
  size_t n = 0;
  while (s[n]) ++n;
  // The extra character is left to the zero fill, which supplies the terminator.
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR));
  if (out) std::memcpy(out, s, n * sizeof(WCHAR));
  return out;
}

void clearItemValue(const cdmSelectInfo* info, cdmSelectItem* item) {
  if (ownsStrings(info) && item->value) GlobalFree((HGLOBAL)item->value);
  item->value = 0;
}

bool setItemValue(cdmSelectInfo* info, cdmSelectItem* item, const void* value, WORD type) {
  // The first value fixes the type of a list that has none yet; a later value of another type is
  // refused, and its item keeps what it had.
  if (info->valueType == 0 && info->method != CDM_SELMETHOD_INPUT) info->valueType = type;
  if (info->method != CDM_SELMETHOD_INPUT && type != info->valueType) return false;
  clearItemValue(info, item);
  if (!value) return true;
  if (ownsStrings(info)) {
    item->value = (DWORD_PTR)copyString((LPCWSTR)value);
    return item->value != 0;
  }
  // These types have no 32-bit form: a list refuses them, while a free input accepts the call with
  // the value left at 0.
  if (type == DDMT_STRING || type == DDMT_LOGFONT || type == DDMT_FLOAT)
    return info->method == CDM_SELMETHOD_INPUT;
  item->value = cdmDmConvertDWORD(type, value);
  return true;
}

}  // namespace cdmsel

using cdmsel::clearItemValue;
using cdmsel::copyString;
using cdmsel::setItemValue;

// ---- Setters ------------------------------------------------------------------------

INT cdmSetParamSelectItemInfoData(WORD method, INT count, INT stringId, CdmParam* request) {
  if (!request || !request->selectInfo || count < 0) return 0;
  cdmSelectInfo* info = request->selectInfo;
  // Method and count are already stored when the name fails to load, so an answer of 0 does not
  // mean an unchanged record.
  info->method = method;
  info->count = count;
  if (stringId != -1) {
    LPWSTR name = loadString(request->resource, stringId, kNameChars + 1);
    if (!name) return 0;
    if (info->name) GlobalFree(info->name);
    info->name = name;
  }
  return 1;
}

INT cdmSetParamSelectItemListData(INT base, LPCWSTR text, const void* value, WORD valueType,
                                  CdmParam* request) {
  cdmSelectItem* item = requestItem(request, request ? request->index : -1);
  if (!item) return 0;
  LPWSTR t = nullptr;
  if (base) {
    // The index is added to the base, so a base of 500 at index 2 loads string 502.
    if (!(t = loadString(request->resource, base + request->index, kItemTextChars + 1))) return 0;
  } else if (text && !(t = copyString(text))) {
    return 0;
  }
  if (!setItemValue(request->selectInfo, item, value, valueType)) {
    if (t) GlobalFree(t);
    return 0;
  }
  // The old text is kept until the new text and value are both in place. With base 0 and no text,
  // the item ends up without one.
  if (item->text) GlobalFree(item->text);
  item->text = t;
  return 1;
}

// Numeric choices of the setters below: the record takes the given type.
static INT setNumbers(const DWORD* values, INT n, WORD valueType, CdmParam* request) {
  if (valueType == DDMT_STRING || valueType == DDMT_LOGFONT || valueType == DDMT_FLOAT) return 0;
  // Every item is checked before the first write, so too small a count leaves the record
  // untouched.
  for (INT i = 0; i < n; ++i)
    if (!requestItem(request, i)) return 0;
  cdmSelectInfo* info = request->selectInfo;
  // Clearing comes before the type change, because the old type tells whether the values are
  // strings to free.
  for (INT i = 0; i < n; ++i) clearItemValue(info, &info->items[i]);
  info->valueType = valueType;
  for (INT i = 0; i < n; ++i) info->items[i].value = values[i];
  return 1;
}

INT cdmSetParamSelectItemMaxMinData(DWORD minimum, DWORD maximum, DWORD step, WORD valueType,
                                    CdmParam* request) {
  const DWORD values[3] = {minimum, maximum, step};
  return setNumbers(values, 3, valueType, request);
}

INT cdmSetParamSelectItemBoolData(DWORD off, DWORD on, WORD valueType, CdmParam* request) {
  const DWORD values[2] = {off, on};
  return setNumbers(values, 2, valueType, request);
}

INT cdmSetParamSelectItemInputData(WORD first, WORD second, CdmParam* request) {
  cdmSelectItem* items[3] = {requestItem(request, 0), requestItem(request, 1), requestItem(request, 2)};
  if (!items[0] || !items[1] || !items[2]) return 0;
  // Old values are overwritten without being freed, which suits a free input, whose values are not
  // owned.
  items[0]->value = first;
  items[1]->value = second;
  items[2]->value = 0;
  return 1;
}

LPCWSTR cdmGetEnumItemName(const cdmEnumItemData* data, DWORD n) {
  if (!data || !data->names || n >= data->count) return nullptr;
  const DWORD chars = data->size / sizeof(WCHAR);
  DWORD i = 0;
  // Each round skips one name and its terminator. For "ab" and "c", stored as a, b, 0, c, 0, 0, n
  // = 1 stops at 2 and steps to 3, where "c" starts. The size bound ends the walk even if count is
  // too high.
  for (DWORD k = 0; k < n; ++k) {
    while (i < chars && data->names[i]) ++i;
    ++i;
  }
  return i < chars && data->names[i] ? data->names + i : nullptr;
}
