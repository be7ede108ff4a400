// Helpers shared by the query source files.
#pragma once
#include <cstring>

#include "dddquery/ddd_query.h"

namespace dddq {

inline bool loaded(const DddFile* file) { return file && file->pView && file->pImage; }

inline DddFile* holderFile(WORD holder, DddFile* primary, DddFile* companion) {
  return holder == DDD_FILE_PRIMARY ? primary : companion;
}

inline WORD kindOf(const void* record) { return record ? ((const DddRecordHeader*)record)->wKind : 0; }

inline bool isOption(const void* record) {
  WORD k = kindOf(record);
  return k == DDD_CAT_OPTION_PD || k == DDD_CAT_OPTION_DM;
}
inline bool isOptionItem(const void* record) {
  WORD k = kindOf(record);
  return k == DDD_CAT_ITEM_PD || k == DDD_CAT_ITEM_DM;
}

// A new zero-filled block; null when memory runs out.
inline void* allocBlock(size_t bytes) { return (void*)GlobalAlloc(GPTR, bytes ? bytes : 1); }

// A new copy of a NUL-terminated UTF-16 text; null for null or out of memory.
inline LPWSTR copyString(LPCWSTR text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  auto* copy = (LPWSTR)allocBlock((n + 1) * sizeof(WCHAR));
  if (copy) std::memcpy(copy, text, n * sizeof(WCHAR));
  return copy;
}

// Reads a record by its table entry (mode 1: position, else ID) in the tables
// of tableFile and records which file held it.
WORD readRecord(BOOL fullRead, DddFile* primary, DddFile* companion, WORD tableFile, WORD mode, WORD category,
                WORD key, void** record);

// The model name of the primary's header as a new string.
WORD modelName(DddFile* primary, LPWSTR* name);

// Control data of a setting (index 0) or of its index-th choice; the icon
// only when withIcon.
WORD buildControlData(DddFile* primary, DddFile* companion, WORD settingId, WORD index, bool withIcon,
                      DddGUIData** guiData);

}  // namespace dddq

// Declared for the module's own sources and tests only.
// The value of an option's default item as stored (a new allocation of at
// least 4 zero-padded bytes). 1 for a setting that is not an option or whose
// default item number is 0 or past the item count, 2 when no option exists.
WORD local_GetDefaultPDEV_from_DDD(DddFile* primary, DddFile* companion, WORD settingId, void** value,
                                   WORD* valueType);
