// Records by position and by ID, and the items of an option.
#include "dddquery/query_internal.h"

namespace dddq {

// Works in two steps that must stay in this order: the lookup sets the file position and tells
// which file holds the record, then the read parses it from that file.
WORD readRecord(BOOL fullRead, DddFile* primary, DddFile* companion, WORD tableFile, WORD mode, WORD category,
                WORD key, void** record) {
  *record = nullptr;
  WORD holder = 0;
  WORD st = DFILE_GotoData(mode, primary, companion, tableFile, category, key, &holder);
  if (st != DDD_SUCCESS) return st;
  st = DFILE_GetData(fullRead, holderFile(holder, primary, companion), primary, companion, category, record);
  // On success the holder is stamped into the header; ddd_GetItemDataByIndexX later uses it to
  // choose the item tables.
  if (st != DDD_SUCCESS) return st;
  ((DddRecordHeader*)*record)->wHolder = holder;
  return DDD_SUCCESS;
}

WORD modelName(DddFile* primary, LPWSTR* name) {
  *name = nullptr;
  DddFileInfo* info = nullptr;
  WORD st = ddd_GetFileInfo(primary, &info);
  // A model without a name gives an empty string, so null is left to mean failure.
  if (st != DDD_SUCCESS) return st;
  *name = copyString(info->pModelName ? info->pModelName : u"");
  DFREE_FreeFileInfo(info);
  return *name ? DDD_SUCCESS : DDD_NO_MEMORY;
}

}  // namespace dddq

using namespace dddq;

WORD ddd_GetNumOfData(DddFile* file, WORD category) {
  // Failures count as 0 records, so a caller cannot tell an unloaded file from an empty table.
  if (!loaded(file)) return 0;
  if (DFILE_GotoDataOffsetTable(file, category, 4) != DDD_SUCCESS) return 0;
  WORD count = 0;
  if (DFILE_ReadFile(file, &count, sizeof count) != DDD_SUCCESS) return 0;
  return count;
}

WORD ddd_GetDataByIndexX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD category, WORD index,
                         void** record) {
  if (!record) return DDD_ERROR;
  *record = nullptr;
  // Positions start at 1; 0 is a caller's error, while one past the table is reported by the
  // lookup.
  if (!primary || !companion || index == 0) return DDD_ERROR;
  return readRecord(fullRead, primary, companion, DDD_FILE_PRIMARY, 1, category, index, record);
}

WORD ddd_GetDataByIDX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD category, WORD id,
                      WORD itemIndex, void** record) {
  if (!record) return DDD_ERROR;
  *record = nullptr;
  if (!primary || !companion) return DDD_ERROR;
  return DFILE_GetDataByIDX(fullRead, primary, companion, category, id, itemIndex, record);
}

WORD ddd_GetItemDataByIndexX(BOOL fullRead, BOOL useDefault, DddFile* primary, DddFile* companion,
                             void* option, WORD index, WORD* kind, void** record) {
  if (!record || !kind) return DDD_ERROR;
  *record = nullptr;
  *kind = 0;
  if (!primary || !companion || !isOption(option)) return DDD_ERROR;
  auto* opt = (DddOption*)option;
  // The index argument is ignored when the default is asked for.
  if (useDefault) {
    // No default item, or one past the list, counts as no default.
    index = opt->wDefaultItem;
    if (index == 0 || index > opt->items.wCount) return DDD_ERROR;
  } else {
    if (index == 0) return DDD_ERROR;
    // Past the list is DDD_NO_ITEM, so a caller can count up from 1 until it appears.
    if (index > opt->items.wCount) return DDD_NO_ITEM;
  }
  // The items of an option are found in the tables of the file holding it.
  WORD table = opt->hdr.wHolder == DDD_FILE_COMPANION ? DDD_FILE_COMPANION : DDD_FILE_PRIMARY;
  // An item's category is its option's plus 10.
  WORD category = (WORD)(opt->hdr.wKind + 10);
  // The list holds item IDs, hence mode 0; the 1-based index 3 reads pEntries[2].
  WORD st = readRecord(fullRead, primary, companion, table, 0, category, opt->items.pEntries[index - 1].wID,
                       record);
  if (st == DDD_SUCCESS) *kind = category;
  return st;
}

WORD ddd_GetNameFromDDD(DddFile* primary, DddFile* companion, WORD category, WORD id, WORD itemIndex,
                        LPWSTR* name) {
  if (!name) return DDD_ERROR;
  *name = nullptr;
  if (!primary || !companion) return DDD_ERROR;
  WORD holder = 0;
  // Finds the record without parsing it, then takes the name alone from the file that holds it.
  WORD st = DFILE_GotoDataByID(primary, companion, DDD_FILE_PRIMARY, category, id, itemIndex, &holder);
  if (st != DDD_SUCCESS) return st;
  // With an item index the position is that of an item, so the name must be read by the item
  // layout.
  WORD kind = itemIndex ? (WORD)(category + 10) : category;
  return DFILE_GetNameFromDDD(holderFile(holder, primary, companion), kind, name);
}
