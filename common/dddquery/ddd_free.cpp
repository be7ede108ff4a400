// Release of records, strings and values handed out by the queries.
#include "dddquery/query_internal.h"
#include "util/uicom.h"

namespace {

using FreeFn = BOOL (*)(void*);

BOOL freeSize(void* record) { return DFREE_FreeSizeData(record) == 1; }

FreeFn freeFunction(WORD kind) {
  switch (kind) {
    case 1:
      return DFREE_FreeFileInfo;
    case 2:
      return DFREE_FreePrinterInfo;
    case 3:
    case 4:
      return DFREE_FreeOption;
    case 5:
    case 6:
      return DFREE_FreeTray;
    case 7:
    case 8:
      return DFREE_FreeConstraints;
    case 9:
      return DFREE_FreeImCondition;
    case 10:
      return DFREE_FreePaper;
    case 11:
      return DFREE_FreeFont;
    case 12:
      return DFREE_FreeImage;
    case 13:
    case 14:
      return DFREE_FreeOptionItem;
    case 15:
      return DFREE_FreeKOVL;
    case 16:
      return DFREE_FreeYNL;
    case 17:
      return freeSize;
    case 18:
      return DFREE_FreeIcon;
    case 19:
      return DFREE_FreePaperType;
    case 20:
      return DFREE_FreeGroupedDevmodeValues;
    case 21:
      return DFREE_FreeFavorite;
    case 22:
      return DFREE_FreeDvqQuery;
    case 23:
      return DFREE_FreeTrayIndex;
    case DDD_KIND_ITEM:
      return DFREE_FreeITEM;
    case DDD_KIND_ICONRAW:
      return DFREE_FreeIconRawData;
    case DDD_KIND_GUIDATA:
      return DFREE_FreeGUIData;
    default:
      return nullptr;
  }
}

}  // namespace

WORD ddd_Free(void** record, WORD kind) {
  if (!record) return DDD_ERROR;
  void* r = *record;
  *record = nullptr;
  if (!r) return DDD_ERROR;
  if (kind == DDD_KIND_OWN) kind = dddq::kindOf(r);
  FreeFn fn = freeFunction(kind);
  if (!fn) {
    // Strings and values: one plain block.
    GlobalFree((HGLOBAL)r);
    return DDD_SUCCESS;
  }
  // A record of another kind is left alone: freeing it by the wrong layout
  // would release the wrong fields.
  if (dddq::kindOf(r) != kind) return DDD_ERROR;
  return fn(r) ? DDD_SUCCESS : DDD_ERROR;
}
