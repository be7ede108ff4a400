// The choices of a setting, the records they refer to and their names.
#include "dddquery/query_internal.h"

using namespace dddq;

// Lists what a setting offers and resolves what a choice stands for. A setting identifier is
// mapped to a category, which decides whether the choices are the items of one option or the paper
// or tray records themselves. An option item can then be followed to the record it refers to, and
// names are either borrowed from a record or moved out of freshly built control data. Records
// handed out belong to the caller.
WORD ddma_GetItemDataX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD settingId, WORD index,
                       WORD* kind, void** record) {
  if (!record || !kind) return DDD_ERROR;
  *record = nullptr;
  *kind = 0;
  if (!primary || !companion || index == 0) return DDD_ERROR;
  WORD category = 0, id = 0;
  DDMIDtoCategory(settingId, nullptr, &category, &id);
  switch (category) {
    case DDD_CAT_OPTION_PD:
    case DDD_CAT_OPTION_DM: {
      void* option = nullptr;
      WORD st = ddd_GetDataByIDX(FALSE, primary, companion, category, id, 0, &option);
      if (st != DDD_SUCCESS) return st;
      st = ddd_GetItemDataByIndexX(fullRead, FALSE, primary, companion, option, index, kind, record);
      // The option was only needed to find the item, so it is freed whether or not that worked.
      ddd_Free(&option, DDD_KIND_OWN);
      return st;
    }
    case DDD_CAT_PAPER:
    case DDD_CAT_INTRAY:
    case DDD_CAT_OUTTRAY: {
      WORD st = ddd_GetDataByIndexX(fullRead, primary, companion, category, index, record);
      // For papers and trays the category number doubles as the record kind; on failure *kind
      // stays 0.
      if (st == DDD_SUCCESS) *kind = category;
      return st;
    }
    default:
      // The paper type identifier 0x800B ends here too, as its records are not listed as choices.
      return DDD_NO_ITEM;
  }
}

WORD ddma_GetRefDataX(BOOL fullRead, DddFile* primary, DddFile* companion, void* item, WORD* kind,
                      void** record) {
  if (!record || !kind) return DDD_ERROR;
  *record = nullptr;
  *kind = 0;
  if (!primary || !companion || !isOptionItem(item)) return DDD_ERROR;
  auto* it = (DddOptionItem*)item;
  WORD st = ddd_GetDataByIDX(fullRead, primary, companion, it->wRefCategory, it->refID.wID, 0, record);
  if (st == DDD_SUCCESS) *kind = it->wRefCategory;
  return st;
}

LPWSTR ddd_GetNameFromData(void* record) {
  switch (kindOf(record)) {
    case 3:
    case 4:
      return ((DddOption*)record)->pName;
    case 5:
    case 6:
      return ((DddTray*)record)->pName;
    case 10:
      return ((DddPaper*)record)->pName;
    case 11:
      return ((DddFont*)record)->pName;
    case 13:
    case 14:
      return ((DddOptionItem*)record)->pName;
    default:
      return nullptr;
  }
}

WORD ddma_GetNameAndDEVMODE(DddFile* primary, DddFile* companion, WORD settingId, WORD index, LPWSTR* name,
                            void** value, WORD* valueType) {
  if (!name || !value || !valueType) return DDD_ERROR;
  *name = nullptr;
  *value = nullptr;
  *valueType = 0;
  DddGUIData* gui = nullptr;
  WORD st = buildControlData(primary, companion, settingId, index, false, &gui);
  if (st != DDD_SUCCESS) return st;
  *name = gui->pName;
  *value = gui->pValue;
  *valueType = gui->wValueType;
  // Ownership of name and value has moved to the caller; clearing both fields keeps the ddd_Free
  // below from releasing them with the block.
  gui->pName = nullptr;
  gui->pValue = nullptr;
  void* r = gui;
  ddd_Free(&r, DDD_KIND_GUIDATA);
  return DDD_SUCCESS;
}
