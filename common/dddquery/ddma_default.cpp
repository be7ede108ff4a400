// Device-data defaults of settings as the device data gives them, and the
// standard-equipment test. The overrides of a build's defaults
// (ddma_GetDefaultPDEV) live with the build's system side:
// ddma_default_locale.cpp for the user-mode builds.

#include "dddquery/query_internal.h"
#include "settings/setting_ids.h"
#include "util/qmlib.h"

using namespace dddq;

namespace {

constexpr DWORD kStandardEquipmentItem = 12;

}  // namespace

WORD local_GetDefaultPDEV_from_DDD(DddFile* primary, DddFile* companion, WORD settingId, void** value,
                                   WORD* valueType) {
  if (!value || !valueType) return DDD_ERROR;
  *value = nullptr;
  *valueType = 0;
  if (!primary || !companion) return DDD_ERROR;
  WORD category = 0, id = 0;
  DDMIDtoCategory(settingId, nullptr, &category, &id);
  if (category != DDD_CAT_OPTION_PD && category != DDD_CAT_OPTION_DM) return DDD_ERROR;
  void* option = nullptr;
  WORD st = ddd_GetDataByIDX(FALSE, primary, companion, category, id, 0, &option);
  if (st != DDD_SUCCESS) return st;
  WORD kind = 0;
  void* rec = nullptr;
  st = ddd_GetItemDataByIndexX(FALSE, TRUE, primary, companion, option, 0, &kind, &rec);
  ddd_Free(&option, DDD_KIND_OWN);
  if (st != DDD_SUCCESS) return st;
  auto* item = (DddOptionItem*)rec;
  // Zero-padded to at least 4 bytes: callers read 16- and 32-bit values and
  // patch single bytes of it.
  DWORD size = item->dwValueSize < 4 ? 4 : item->dwValueSize;
  void* copy = allocBlock(size);
  if (!copy) {
    ddd_Free(&rec, DDD_KIND_OWN);
    return DDD_NO_MEMORY;
  }
  if (item->pValue) std::memcpy(copy, item->pValue, item->dwValueSize);
  *valueType = item->wValueType;
  *value = copy;
  ddd_Free(&rec, DDD_KIND_OWN);
  return DDD_SUCCESS;
}

WORD ddma_IsDefaultOption(DddFile* primary, DddFile* companion, WORD settingId) {
  (void)companion;
  if (settingId < 0x1001 || settingId > 0x1020) return 1;
  DWORD mask = 0;
  if (ddd_GetPrinterInfo_orderedItem(primary, kStandardEquipmentItem, 4, 0, &mask) != DDD_SUCCESS) return 1;
  return (mask >> (settingId - 0x1001)) & 1 ? 0 : 1;
}
