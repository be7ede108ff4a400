// Single fields of parsed records. The optional fields are gated on the
// format version of the primary file opened last, as the records carry no
// version of their own.
#include "dddquery/query_internal.h"

using namespace dddq;

namespace {

// Hands out single fields of records parsed earlier, mostly as pointers into the record, which
// therefore die with it and must not be freed on their own. Each getter first checks the record's
// kind, usually through as, which yields null for a kind other than the two given; a caller with
// one kind passes it twice. Listed entries are reached by 1-based index. The picture functions
// differ: they load an image record from the opened pair, detach its picture and leave the caller
// to free it.
template <class T>
T* as(void* record, WORD a, WORD b) {
  WORD k = kindOf(record);
  return record && (k == a || k == b) ? (T*)record : nullptr;
}

// The value is read afresh on each call and belongs to the process, not to the record. Opening
// another primary changes the gate for records already held, so read optional fields before doing
// that.
DWORD formatVersion() { return dwDACCESSSTATICPackedDDDFormatVersion; }

// The index-th (1-based) entry of a list; 2 past its end.
template <class E>
WORD listEntry(const DddList<E>& list, WORD index, E** entry) {
  // Zero has to be refused before the subtraction below, which would otherwise address the element
  // ahead of the array. For a list of 2, index 2 reads entry 1 and index 3 gives DDD_NO_ITEM. On
  // failure *entry is not written, so callers preset it.
  if (index == 0) return DDD_ERROR;
  if (index > list.wCount || !list.pEntries) return DDD_NO_ITEM;
  *entry = &list.pEntries[index - 1];
  return DDD_SUCCESS;
}

}  // namespace

// Kinds 5 and 6, input and output trays, share the DddTray layout, so one cast serves both.
DddPOINT* ddd_GetTrayLowerPaper(void* tray) {
  auto* t = as<DddTray>(tray, 5, 6);
  return t ? &t->lower : nullptr;
}

DddPOINT* ddd_GetTrayUpperPaper(void* tray) {
  auto* t = as<DddTray>(tray, 5, 6);
  return t ? &t->upper : nullptr;
}

WORD ddd_GetAcceptablePaperID(void* tray, WORD index, DddID** entry) {
  auto* t = as<DddTray>(tray, 5, 6);
  if (!t || !entry) return DDD_ERROR;
  *entry = nullptr;
  return listEntry(t->papers, index, entry);
}

WORD ddd_GetAcceptableFeedID(void* tray, WORD index, WORD* id) {
  auto* t = as<DddTray>(tray, 5, 6);
  if (!t || !id) return DDD_ERROR;
  DddID* e = nullptr;
  // The ID is copied out, so it outlives the record; on failure *id keeps whatever the caller had
  // in it.
  WORD st = listEntry(t->feeds, index, &e);
  if (st == DDD_SUCCESS) *id = e->wID;
  return st;
}

DddPOINT* ddd_GetPaperLower(void* paper) {
  auto* p = as<DddPaper>(paper, 10, 10);
  return p ? &p->paperLower : nullptr;
}

DddPOINT* ddd_GetPaperUpper(void* paper) {
  auto* p = as<DddPaper>(paper, 10, 10);
  return p ? &p->paperUpper : nullptr;
}

WORD ddd_GetMarginDefault(void* paper, DddPOINT** first, DddPOINT** second) {
  auto* p = as<DddPaper>(paper, 10, 10);
  if (!p || !first || !second) return DDD_ERROR;
  *first = &p->margin1;
  *second = &p->margin2;
  return DDD_SUCCESS;
}

DddPOINT* ddd_GetImageableSizeLower(void* paper) {
  auto* p = as<DddPaper>(paper, 10, 10);
  return p ? &p->imageableLower : nullptr;
}

DddPOINT* ddd_GetImageableSizeUpper(void* paper) {
  auto* p = as<DddPaper>(paper, 10, 10);
  return p ? &p->imageableUpper : nullptr;
}

WORD ddd_GetSubstFontName(void* font, WORD index, LPWSTR* name) {
  auto* f = as<DddFont>(font, 11, 11);
  if (!f || !name) return DDD_ERROR;
  *name = nullptr;
  if (index == 0) return DDD_ERROR;
  // The name returned is the record's own string, not a copy.
  if (index > f->wCountA || !f->ppListA) return DDD_NO_ITEM;
  *name = f->ppListA[index - 1];
  return DDD_SUCCESS;
}

BYTE* ddd_GetQFMData(void* font) {
  auto* f = as<DddFont>(font, 11, 11);
  return f ? f->pQFM : nullptr;
}

WORD ddd_GetNumOfDataEx(void* record, WORD* count) {
  if (!count) return DDD_ERROR;
  // A font keeps a bare count and array, a query a DddList; this function and ddd_GetDataEx must
  // pick the same pair for each kind, or the count would not fit the entries.
  if (auto* f = as<DddFont>(record, 11, 11)) {
    *count = f->wExtCount;
    return DDD_SUCCESS;
  }
  if (auto* q = as<DddDvqQuery>(record, 22, 22)) {
    *count = q->values.wCount;
    return DDD_SUCCESS;
  }
  return DDD_ERROR;
}

// DDD_SUCCESS alone does not prove that the outputs were written: index 0 or one past the count
// also gives it. Callers bound the index with ddd_GetNumOfDataEx or preset the outputs.
WORD ddd_GetDataEx(void* record, WORD index, DWORD* size, WORD* type, void** value) {
  if (!size || !type || !value) return DDD_ERROR;
  DddTypeSizeValue* entries = nullptr;
  WORD count = 0;
  if (auto* f = as<DddFont>(record, 11, 11)) {
    entries = f->pExt;
    count = f->wExtCount;
  } else if (auto* q = as<DddDvqQuery>(record, 22, 22)) {
    entries = q->values.pEntries;
    count = q->values.wCount;
  } else {
    return DDD_ERROR;
  }
  // An index outside the entries answers without output.
  if (index == 0 || index > count || !entries) return DDD_SUCCESS;
  // For type 6 the slot holds a pointer, so the string is returned itself; other values lie inside
  // the slot. Either way the memory stays the record's.
  DddTypeSizeValue& e = entries[index - 1];
  *size = e.dwSize;
  *type = e.wType;
  *value = e.wType == 6 ? (void*)e.slot.pString : (void*)&e.slot;
  return DDD_SUCCESS;
}

LPWSTR ddd_GetKOVLCommand(void* command) {
  auto* c = as<DddKovlCommand>(command, 15, 15);
  return c ? c->pCommand : nullptr;
}

LPWSTR ddd_GetKOVLArgument(void* command) {
  auto* c = as<DddKovlCommand>(command, 15, 15);
  return c ? c->pArgument : nullptr;
}

WORD ddd_GetAdditionalFlag(void* record, WORD* flag) {
  if (!flag) return DDD_ERROR;
  DWORD v = formatVersion();
  // Each kind has its own layout and its own minimum version, so the check must precede the read
  // in every case. Below the minimum, *flag is left as it was.
  switch (kindOf(record)) {
    case 10:
      if (v < DDD_FMT_FLAGS) return DDD_ERROR;
      *flag = ((DddPaper*)record)->wFlag;
      return DDD_SUCCESS;
    case 11:
      if (v < DDD_FMT_FONT_FLAG) return DDD_ERROR;
      *flag = ((DddFont*)record)->wFlag;
      return DDD_SUCCESS;
    case 15:
      if (v < DDD_FMT_FLAGS) return DDD_ERROR;
      *flag = ((DddKovlCommand*)record)->wFlag;
      return DDD_SUCCESS;
    case 22:
      if (v < DDD_FMT_DVQ_FLAG) return DDD_ERROR;
      *flag = ((DddDvqQuery*)record)->wFlag;
      return DDD_SUCCESS;
    default:
      return DDD_ERROR;
  }
}

WORD ddd_GetPaperTypeDuplexAvailability(void* paperType, BYTE* duplex) {
  auto* t = as<DddPaperType>(paperType, 19, 19);
  if (!t || !duplex || formatVersion() < DDD_FMT_DUPLEX) return DDD_ERROR;
  *duplex = t->bDuplex;
  return DDD_SUCCESS;
}

WORD ddd_GetFavoriteSettingNum(void* favorite, WORD* count) {
  auto* f = as<DddFavorite>(favorite, 21, 21);
  if (!f || !count || formatVersion() < DDD_FMT_FAVORITE) return DDD_ERROR;
  *count = f->wCount;
  return DDD_SUCCESS;
}

WORD ddd_GetFavoriteSetting(void* favorite, WORD index, WORD* settingId, DWORD* size, WORD* type,
                            DddValueSlot** valueSlot) {
  auto* f = as<DddFavorite>(favorite, 21, 21);
  if (!f || !settingId || !size || !type || !valueSlot || formatVersion() < DDD_FMT_FAVORITE)
    return DDD_ERROR;
  if (index == 0) return DDD_ERROR;
  if (index > f->wCount || !f->pEntries) return DDD_NO_ITEM;
  // Unlike ddd_GetDataEx, the slot's address is returned for every type, so for a string the
  // caller still has to take the pointer out of the slot.
  DddFavoriteEntry& e = f->pEntries[index - 1];
  *settingId = e.wSettingID;
  *size = e.dwSize;
  *type = e.wType;
  *valueSlot = &e.slot;
  return DDD_SUCCESS;
}

WORD ddd_GetQueryString(void* query, WORD index, LPWSTR* text) {
  auto* q = as<DddDvqQuery>(query, 22, 22);
  if (!q || !text) return DDD_ERROR;
  DddStrData* e = nullptr;
  // Both an index of 0 and one past the end become DDD_ERROR here, so a walk over the strings
  // cannot tell its end from a bad argument by the status.
  if (listEntry(q->strings, index, &e) != DDD_SUCCESS) return DDD_ERROR;
  *text = e->pText;
  return DDD_SUCCESS;
}

namespace {

// The picture of an image record and its two WORDs; the picture passes to
// the caller.
WORD takePicture(DddFile* primary, DddFile* companion, WORD imageId, WORD* first, WORD* second,
                 BYTE** picture) {
  void* rec = nullptr;
  WORD st = ddd_GetDataByIDX(TRUE, primary, companion, DDD_CAT_IMAGE, imageId, 0, &rec);
  if (st != DDD_SUCCESS) return st;
  auto* image = (DddImage*)rec;
  *first = image->wFirst;
  *second = image->wSecond;
  *picture = image->pPicture;
  // Detaching the picture keeps ddd_Free from releasing it together with the record.
  image->pPicture = nullptr;
  ddd_Free(&rec, DDD_CAT_IMAGE);
  // A record without a picture counts as a failure, although both WORDs have been written by then.
  return *picture ? DDD_SUCCESS : DDD_ERROR;
}

}  // namespace

WORD ddd_GetImageFromImageCondition(DddFile* primary, DddFile* companion, void* condition, WORD* first,
                                    WORD* second, BYTE** picture) {
  auto* c = as<DddImCondition>(condition, 9, 9);
  if (!c || !first || !second || !picture) return DDD_ERROR;
  *picture = nullptr;
  // Saved first, because takePicture writes the image record's own WORDs through the same two
  // output pointers.
  WORD a = c->im.wFirst, b = c->im.wSecond;
  if (takePicture(primary, companion, c->im.id.wID, first, second, picture) != DDD_SUCCESS) return DDD_ERROR;
  // The placement comes from the condition, not from the image record.
  *first = a;
  *second = b;
  return DDD_SUCCESS;
}

BYTE* ddd_GetPrinterLogoBitmap(DddFile* primary, DddFile* companion, WORD* first, WORD* second) {
  if (!first || !second) return nullptr;
  WORD imageId = 0;
  // An image ID of 0 means no logo. Here the two WORDs remain those of the image record, with no
  // condition to replace them.
  if (ddd_GetPrinterInfo_orderedItem(primary, 1, 2, 0, &imageId) != DDD_SUCCESS || imageId == 0)
    return nullptr;
  BYTE* picture = nullptr;
  if (takePicture(primary, companion, imageId, first, second, &picture) != DDD_SUCCESS) return nullptr;
  return picture;
}

// ---- Accessors the graphics side reads ----------------------------------------------

WORD ddd_GetTrayYNLArg(void* tray, WORD* arg) {
  // Only kind 5 is accepted, so an output tray gives DDD_ERROR here although the other tray
  // getters take it.
  auto* t = as<DddTray>(tray, 5, 5);
  if (!t || !arg) return DDD_ERROR;
  *arg = t->wMediaSource;
  return DDD_SUCCESS;
}

WORD ddd_GetTrayDuplexAvailability(void* tray, BYTE* duplex) {
  auto* t = as<DddTray>(tray, 5, 6);
  if (!t || !duplex || formatVersion() < DDD_FMT_DUPLEX) return DDD_ERROR;
  *duplex = t->bDuplex;
  return DDD_SUCCESS;
}

WORD ddd_GetPortraitArg(void* paper) {
  auto* p = as<DddPaper>(paper, 10, 10);
  return p ? p->wPortraitArg : 0;
}

WORD ddd_GetPaperDuplexAvailability(void* paper, BYTE* duplex, DddPOINT** upper, DddPOINT** lower) {
  auto* p = as<DddPaper>(paper, 10, 10);
  // The version gate covers all three outputs, which are either all written or all left untouched.
  if (!p || !duplex || !upper || !lower || formatVersion() < DDD_FMT_DUPLEX) return DDD_ERROR;
  *duplex = p->bDuplex;
  *upper = &p->duplexUpper;
  *lower = &p->duplexLower;
  return DDD_SUCCESS;
}

DWORD ddd_GetQFMSize(void* font) {
  auto* f = as<DddFont>(font, 11, 11);
  return f ? f->dwQFMSize : 0;
}
