// Device-data defaults of settings in the kernel build: the paper family
// follows the model's letter bit and the letter-flag escape only (there is
// no locale), the paper group is 0, the paper region stays the device
// data's, there is no form folder, and the account mode is 1.
#include <cstring>

#include "ddd/ddd.h"
#include "dddquery/ddd_query.h"
#include "plat/win.h"
#include "settings/setting_ids.h"
#include "util/qmlib.h"

// The device data's own default (common/dddquery).
WORD local_GetDefaultPDEV_from_DDD(DddFile* primary, DddFile* companion, WORD settingId, void** value,
                                   WORD* valueType);

namespace {

constexpr DWORD kFlagsItem = 26;
constexpr DWORD kLetterRuleBit = 0x400000;
constexpr WORD kOutputPaperSetting = 327;
constexpr WORD kFormFolderSetting = 1829;

}  // namespace

WORD ddma_GetDefaultPDEV(DddFile* primary, DddFile* companion, WORD settingId, void** value,
                         WORD* valueType) {
  WORD st = local_GetDefaultPDEV_from_DDD(primary, companion, settingId, value, valueType);
  if (st != DDD_SUCCESS) return st;
  auto* bytes = (BYTE*)*value;
  bool paper = settingId == DDMID_PAPER_SIZE || settingId == 1824;
  if (paper || settingId == kOutputPaperSetting) {
    DWORD flags = ddd_GetPrinterInfo_orderedItem_Indirect(primary, kFlagsItem, 4, 0);
    bool letter = driver_get_letter_flag(flags & kLetterRuleBit) == DRIVER_LETTER_FLAG_LETTER;
    WORD v = paper ? (letter ? 1 : 9) : (letter ? 3 : 8);
    memcpy(bytes, &v, sizeof v);
  } else if (settingId == DDMID_PAPER_GROUP) {
    bytes[0] = 0;
  } else if (settingId == kFormFolderSetting) {
    // No form folder: the device data's text gives way to an empty one.
    void* empty = (void*)GlobalAlloc(GPTR, 4);
    if (!empty) return DDD_NO_MEMORY;
    GlobalFree((HGLOBAL)*value);
    *value = empty;
  } else if (settingId == DDMID_ACCOUNT_MODE) {
    bytes[0] = 1;
  }
  return DDD_SUCCESS;
}
