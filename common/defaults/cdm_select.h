// The select-information records that the property sheets read and the
// setting handlers (modes 4 and 8 of defaults/cdm_defaults.h) fill through
// the request record: the records themselves, the setters the handlers call,
// and the list of names gathered elsewhere (stamp names). The handlers sit in
// the defaults, so these sit beside them; building whole records from the
// handlers or the device data is selitem/selitem.h.
#pragma once
#include "defaults/cdm_defaults.h"
#include "plat/win.h"

// The resource string of the stamp list's first choice ("none").
#define IDS_CDM_STAMP_NONE 426

// Select methods.
#define CDM_SELMETHOD_NONE 0
#define CDM_SELMETHOD_ONOFF 1
#define CDM_SELMETHOD_LIST 2
#define CDM_SELMETHOD_SINGLE 3
#define CDM_SELMETHOD_SPIN 4
#define CDM_SELMETHOD_INPUT 6

// One choice. `value` is the value itself (widened to 32 bits), or for a
// list of strings (value type 6) an owned string. The text, icon and palette
// are owned too; each may be null.
struct cdmSelectItem {
  DWORD_PTR value;
  LPWSTR text;
  HICON icon;
  HPALETTE palette;
};

// One setting's choices. A free input's first two choices are its limits
// (16-bit numbers), whatever the setting's own type, and its third has no
// value.
struct cdmSelectInfo {
  WORD id;
  LPWSTR name;     // owned, or null
  WORD method;     // CDM_SELMETHOD_*
  WORD valueType;  // type of the choices' values
  INT count;
  cdmSelectItem* items;  // count records, owned
};

// Lists a handler offers that come from elsewhere: for the stamp name list
// (0x12a) the registered stamp names, each terminated, ended by one more 0.
struct cdmEnumItemData {
  DWORD count;
  DWORD size;    // bytes of `names`
  LPWSTR names;  // owned, or null
};
// The n-th (0-based) name of the list, or null.
LPCWSTR cdmGetEnumItemName(const cdmEnumItemData* data, DWORD n);

// ---- Setters for the handlers (modes 4 and 8) -------------------------------------
// The request record (CdmParam) carries the record being built, the index of
// the choice asked for and the resource module. Each answers 1, or 0 for a
// missing request, an index outside the choices, a missing resource text or
// no memory.

// Method and count; with a string number (not -1) the display name from the
// resource module (at most 128 characters).
INT cdmSetParamSelectItemInfoData(WORD method, INT count, INT stringId, CdmParam* request);
// The choice at the request's index: its value (`value` points to it; for
// type 6 to the text) and as text either resource string base + index (at
// most 256 characters) or, with base 0, `text` (null: no text).
INT cdmSetParamSelectItemListData(INT base, LPCWSTR text, const void* value, WORD valueType,
                                  CdmParam* request);
// Choices 0, 1 and 2: minimum, maximum and step.
INT cdmSetParamSelectItemMaxMinData(DWORD minimum, DWORD maximum, DWORD step, WORD valueType,
                                    CdmParam* request);
// Choices 0 and 1: the off and the on value.
INT cdmSetParamSelectItemBoolData(DWORD off, DWORD on, WORD valueType, CdmParam* request);
// Choices 0 and 1 the two limits as 16-bit values; choice 2 no value.
INT cdmSetParamSelectItemInputData(WORD first, WORD second, CdmParam* request);

// Helpers that the select-information code shares with the setters.
namespace cdmsel {
// A new copy (GlobalAlloc) of a string; null for null or no memory.
LPWSTR copyString(LPCWSTR s);
// Frees a choice's value when the record owns it, and clears it.
void clearItemValue(const cdmSelectInfo* info, cdmSelectItem* item);
// Sets a choice's value from `value` of the type. Strings are copied for a
// list of strings; a free input keeps numbers only. Every choice of a list
// has the list's type.
bool setItemValue(cdmSelectInfo* info, cdmSelectItem* item, const void* value, WORD type);
}  // namespace cdmsel
