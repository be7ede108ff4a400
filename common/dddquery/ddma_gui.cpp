// Control data: what a property-sheet control shows for a setting or one of
// its choices (name, value, icon).
#include "dddquery/query_internal.h"

using namespace dddq;

namespace dddq {

// Failures after the control block exists are collected in st, so that the record and the
// half-filled block are released in one place at the end.
WORD buildControlData(DddFile* primary, DddFile* companion, WORD settingId, WORD index, bool withIcon,
                      DddGUIData** guiData) {
  *guiData = nullptr;
  if (!primary || !companion) return DDD_ERROR;
  WORD category = 0;
  DDMIDtoCategory(settingId, nullptr, &category, nullptr);
  WORD kind = 0;
  void* rec = nullptr;
  // Index 0 passes no selector, which yields the setting's own record and not one of its choices.
  WORD st = index == 0 ? ddma_GetDataX(TRUE, primary, companion, settingId, nullptr, &kind, &rec)
                       : ddma_GetItemDataX(TRUE, primary, companion, settingId, index, &kind, &rec);
  if (st != DDD_SUCCESS) return st;
  auto* gui = (DddGUIData*)DALLOC_AllocData(primary, DDD_KIND_GUIDATA);
  if (!gui) {
    // The model name is a bare string and is freed with kind 0; records carry their own kind.
    ddd_Free(&rec, index == 0 && category == DDD_CAT_FILEINFO ? 0 : DDD_KIND_OWN);
    return DDD_NO_MEMORY;
  }
  if (index == 0 && category == DDD_CAT_FILEINFO) {
    // The model name: a name without value.
    gui->pName = (LPWSTR)rec;
    *guiData = gui;
    return DDD_SUCCESS;
  }
  LPCWSTR name = ddd_GetNameFromData(rec);
  // A missing name is no error and leaves pName null; only a failed copy is.
  if (name && !(gui->pName = copyString(name))) st = DDD_NO_MEMORY;
  switch (kind) {
    case DDD_CAT_INTRAY:
    case DDD_CAT_OUTTRAY:
    case DDD_CAT_PAPER: {
      // Trays and papers have no stored value, so their ID serves as one: the paper Legal gives 5.
      auto* id = (WORD*)allocBlock(sizeof(WORD));
      if (!id) {
        st = DDD_NO_MEMORY;
        break;
      }
      *id = ((DddRecordHeader*)rec)->wID;
      gui->pValue = id;
      gui->wValueType = 3;
      break;
    }
    case DDD_CAT_ITEM_PD:
    case DDD_CAT_ITEM_DM: {
      auto* item = (DddOptionItem*)rec;
      gui->wValueType = item->wValueType;
      // An item with an empty value keeps its type but leaves pValue null.
      if (item->pValue && item->dwValueSize) {
        // At least 4 bytes, so that a 32-bit read of any value stays inside.
        DWORD size = item->dwValueSize < 4 ? 4 : item->dwValueSize;
        gui->pValue = allocBlock(size);
        if (!gui->pValue) {
          st = DDD_NO_MEMORY;
          break;
        }
        std::memcpy(gui->pValue, item->pValue, item->dwValueSize);
      }
      break;
    }
    default:
      break;
  }
  // Other records are kept out because ddma_GetIconData answers them with DDD_ERROR, which would
  // fail the whole call.
  if (st == DDD_SUCCESS && withIcon && (isOption(rec) || isOptionItem(rec))) {
    WORD ist = ddma_GetIconData(primary, companion, rec, &gui->pIcon);
    if (ist != DDD_SUCCESS && ist != DDD_NO_ITEM) st = ist;  // no icon is not an error
  }
  // Name and value were copied above, so the record can go now.
  ddd_Free(&rec, DDD_KIND_OWN);
  if (st != DDD_SUCCESS) {
    void* g = gui;
    ddd_Free(&g, DDD_KIND_GUIDATA);
    return st;
  }
  *guiData = gui;
  return DDD_SUCCESS;
}

}  // namespace dddq

WORD ddma_GetGUIData(DddFile* primary, DddFile* companion, WORD settingId, WORD index, DddGUIData** guiData) {
  // Checked here because buildControlData writes through the pointer at once.
  if (!guiData) return DDD_ERROR;
  return buildControlData(primary, companion, settingId, index, true, guiData);
}

WORD ddma_GetIconData(DddFile* primary, DddFile* companion, void* record, DddIconRawData** icon) {
  if (!icon) return DDD_ERROR;
  *icon = nullptr;
  WORD iconID = 0;
  if (isOption(record))
    iconID = ((DddOption*)record)->iconID.wID;
  else if (isOptionItem(record))
    iconID = ((DddOptionItem*)record)->iconID.wID;
  else
    return DDD_ERROR;
  // Icon ID 0 means that the record has no icon.
  if (iconID == 0) return DDD_NO_ITEM;
  void* rec = nullptr;
  WORD st = ddd_GetDataByIDX(FALSE, primary, companion, DDD_CAT_ICON, iconID, 0, &rec);
  if (st != DDD_SUCCESS) return st;
  // The icon's raw data passes to the caller as a record of its own.
  auto* ic = (DddIcon*)rec;
  *icon = ic->pRaw;
  // Detached before the icon record is freed, as the block now belongs to the caller.
  ic->pRaw = nullptr;
  ddd_Free(&rec, DDD_CAT_ICON);
  // An icon record without raw data is an error, unlike a record that names no icon.
  return *icon ? DDD_SUCCESS : DDD_ERROR;
}
