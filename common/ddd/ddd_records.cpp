// Typed records: allocation, release, values, lists, and one parser per
// category. A record is parsed completely or not at all: the first failing
// step frees everything the record had taken.
#include <cstring>

#include "core/le.h"
#include "ddd/ddd.h"
#include "ddd/ddd_internal.h"

using namespace ddd_internal;

// Returns the status of a failing step from the enclosing function.
#define DDD_TRY(expr)                   \
  do {                                  \
    WORD st_ = (expr);                  \
    if (st_ != DDD_SUCCESS) return st_; \
  } while (0)

namespace {

// The size of a record or list entry by its kind. DALLOC_AllocData allocates by it, and
// LOCAL_ReadList and freeList use it as the distance between entries. An unknown kind gives 0,
// which DALLOC_AllocData refuses.
size_t recordSize(WORD kind) {
  switch (kind) {
    case 1:
      return sizeof(DddFileInfo);
    case 2:
      return sizeof(DddPrinterInfo);
    case 3:
    case 4:
      return sizeof(DddOption);
    case 5:
    case 6:
      return sizeof(DddTray);
    case 7:
    case 8:
      return sizeof(DddConstraint);
    case 9:
      return sizeof(DddImCondition);
    case 10:
      return sizeof(DddPaper);
    case 11:
      return sizeof(DddFont);
    case 12:
      return sizeof(DddImage);
    case 13:
    case 14:
      return sizeof(DddOptionItem);
    case 15:
      return sizeof(DddKovlCommand);
    case 16:
      return sizeof(DddYnlData);
    case 17:
      return sizeof(DddSize);
    case 18:
      return sizeof(DddIcon);
    case 19:
      return sizeof(DddPaperType);
    case 20:
      return sizeof(DddGroupedDevmodeValues);
    case 21:
      return sizeof(DddFavorite);
    case 22:
      return sizeof(DddDvqQuery);
    case 23:
      return sizeof(DddTrayIndex);
    case DDD_KIND_ID:
      return sizeof(DddID);
    case DDD_KIND_ITEM:
      return sizeof(DddItem);
    case DDD_KIND_IMSTRUCT:
      return sizeof(DddImStruct);
    case DDD_KIND_POINT:
      return sizeof(DddPOINT);
    case DDD_KIND_STRDATA:
      return sizeof(DddStrData);
    case DDD_KIND_CONDITION:
      return sizeof(DddConditionItem);
    case DDD_KIND_ICONRAW:
      return sizeof(DddIconRawData);
    case DDD_KIND_GUIDATA:
      return sizeof(DddGUIData);
    case DDD_KIND_INDEXEDTRAY:
      return sizeof(DddIndexedTray);
    case DDD_KIND_TYPESIZEVALUE:
      return sizeof(DddTypeSizeValue);
    default:
      return 0;
  }
}

// Smallest number of file bytes one list entry of a kind takes; a count that
// cannot fit in the rest of the image is refused before anything is allocated.
DWORD minEntryBytes(WORD kind) {
  switch (kind) {
    case DDD_KIND_ID:
      return 2;
    case DDD_KIND_ITEM:
      // Number 2, operator 1 and setting ID 2, then a value of at least type 1 and stored size 2.
      return 8;
    case DDD_KIND_IMSTRUCT:
      return 6;
    case DDD_KIND_STRDATA:
      // An empty string still stores its 16-bit length.
      return 2;
    case DDD_KIND_CONDITION:
      // An item of at least 8 bytes and its connective byte.
      return 9;
    case DDD_KIND_INDEXEDTRAY:
      return 6;
    case DDD_KIND_TYPESIZEVALUE:
      return 3;
    default:
      // Marks a kind that can't stand in a list; LOCAL_ReadList refuses it.
      return 0;
  }
}

// The product is taken in 64 bits so that a large count can't wrap into one that seems to fit.
bool countFits(DddFile* file, DWORD count, DWORD minBytes) {
  return (uint64_t)count * minBytes <= (uint64_t)(file->dwSize - file->dwPos);
}

// Each record starts with this frame of 6 bytes, 4 skipped and 2 of ID. DFILE_GotoDataByID and
// DFILE_GetNameFromDDD step over it by that size.
WORD readFrame(DddFile* file, DddRecordHeader* hdr) {
  DDD_TRY(skip(file, 4));
  return readU16(file, &hdr->wID);
}

// Frees what one list entry owns (not the entry itself).
void freeEntryContents(WORD kind, void* entry) {
  // Entries lie inside one array, so just the memory hanging from them is released here. Kinds
  // without a case own nothing; a new kind that owns memory needs one.
  switch (kind) {
    case DDD_KIND_ITEM:
      DFREE_FreeDevmodeValue(&((DddItem*)entry)->value);
      break;
    case DDD_KIND_CONDITION:
      DFREE_FreeDevmodeValue(&((DddConditionItem*)entry)->item.value);
      break;
    case DDD_KIND_STRDATA:
      freeMem(((DddStrData*)entry)->pText);
      break;
    case DDD_KIND_TYPESIZEVALUE: {
      auto* v = (DddTypeSizeValue*)entry;
      // The slot is a union of pointer and plain bytes in use. Without this test the bytes of a
      // number would be freed as an address.
      if (v->bStringAllocated) freeMem(v->slot.pString);
      break;
    }
    default:
      break;
  }
}

// The array goes last because the pointers to the entries' own memory are stored in it.
void freeList(WORD kind, WORD count, void* array) {
  if (!array) return;
  size_t size = recordSize(kind);
  for (WORD k = 0; k < count; ++k) freeEntryContents(kind, (BYTE*)array + size * k);
  freeMem(array);
}

// Also clears the list, so that releasing it twice does nothing the second time.
template <class T>
void freeListOf(WORD kind, DddList<T>& list) {
  freeList(kind, list.wCount, list.pEntries);
  list.wCount = 0;
  list.pEntries = nullptr;
}

template <class T>
WORD readListOf(WORD kind, DddFile* file, DddList<T>& list) {
  return LOCAL_ReadList(kind, file, &list.wCount, (void**)&list.pEntries);
}

// Skips a list by its byte length.
WORD skipList(DddFile* file) {
  // The length counts what follows it, the 16-bit entry count included. LOCAL_ReadList ignores the
  // length and goes by the count, so both must end at the same place for the next field to be read
  // correctly.
  DWORD length = 0;
  DDD_TRY(readU32(file, &length));
  return skip(file, length);
}

// A typed value kept inline in 4 bytes, or a string.
WORD readAnyType(DddFile* file, WORD* type, DWORD* size, DddValueSlot* slot, BOOL* stringAllocated) {
  // Stored as a type byte, a 16-bit size and the value. Numbers and short values are kept in the
  // slot itself, so they stay usable without the file image.
  BYTE t = 0;
  WORD stored = 0;
  DDD_TRY(readU8(file, &t));
  DDD_TRY(readU16(file, &stored));
  *type = t;
  *size = 0;
  // Clears the slot first, so a 2-byte value leaves its last two bytes zero and a failure leaves
  // no stale pointer.
  std::memset(slot, 0, sizeof(*slot));
  *stringAllocated = FALSE;
  if (stored == 0) return DDD_SUCCESS;
  // Types 1 and 10 read one and four bytes whatever the stored size says, and both report 4 bytes.
  // A flag byte of 7 becomes 1.
  if (t == 1) {
    BYTE b = 0;
    DDD_TRY(readU8(file, &b));
    slot->dw = b ? 1 : 0;
    *size = 4;
  } else if (t == 10) {
    DDD_TRY(readU32(file, &slot->dw));
    *size = 4;
  } else if (t == 6) {
    DWORD length = 0;
    // The one case in which the slot holds a pointer. The flag set below tells the release code to
    // free it.
    DDD_TRY(readStoredString(file, stored, TRUE, &slot->pString, &length));
    *stringAllocated = slot->pString != nullptr;
    *size = length;
  } else {
    // Longer values have no place in the 4-byte slot: refused rather than cut.
    if (stored > 4) return DDD_ERROR;
    // At most 4 bytes by now, which is what the slot can take.
    const BYTE* p = LOCAL_ReferFile(file, stored);
    if (!p) return DDD_ERROR;
    std::memcpy(slot->bytes, p, stored);
    *size = stored;
  }
  return DDD_SUCCESS;
}

// The common course of the parsers: allocate, read the frame, run the body, and on failure release
// what was taken so far. The read position must be at the record's start. The bodies are lambdas
// without captures, as a plain function pointer requires, so extra arguments reach them through
// ctx.
template <class Rec>
WORD parseWith(DddFile* file, WORD kind, void** record, BOOL (*freeFn)(void*), WORD allocFailure,
               WORD (*body)(DddFile*, Rec*, void*), void* ctx) {
  if (!record) return DDD_ERROR;
  *record = nullptr;
  // Needed before allocation too, since the reads that follow take the image for granted.
  if (!loaded(file)) return DDD_ERROR;
  auto* r = (Rec*)DALLOC_AllocData(file, kind);
  if (!r) return allocFailure;
  WORD st = readFrame(file, &r->hdr);
  if (st == DDD_SUCCESS) st = body(file, r, ctx);
  if (st != DDD_SUCCESS) {
    // The release function may meet a half-filled record. This works because the kind is set at
    // allocation and fields not yet reached are expected to be zero.
    freeFn(r);
    return st;
  }
  *record = r;
  return DDD_SUCCESS;
}

bool isKind(WORD kind, WORD a, WORD b) { return kind == a || kind == b; }

}  // namespace

// ---- Allocation -------------------------------------------------------------

void* DALLOC_AllocData(DddFile* file, WORD kind) {
  // The result is tagged with its kind, which the release functions test, and with the file it
  // came from, which it doesn't own. The parsers rely on the rest being zero, so that unread
  // pointers and counts are harmless on release.
  size_t size = recordSize(kind);
  if (!size) return nullptr;
  auto* hdr = (DddRecordHeader*)allocMem(size);
  if (!hdr) return nullptr;
  hdr->wKind = kind;
  hdr->pFile = file;
  return hdr;
}

// ---- Release ----------------------------------------------------------------

namespace {

// Every release function starts here. The kind is read before the type is certain, which needs hdr
// to be the first member of each record. A null or a record of another kind gives null, and the
// caller then returns FALSE without freeing. Functions for a single kind pass it twice.
template <class Rec>
Rec* ofKind(void* record, WORD a, WORD b) {
  if (!record) return nullptr;
  auto* r = (Rec*)record;
  return (r->hdr.wKind == a || r->hdr.wKind == b) ? r : nullptr;
}

}  // namespace

// Releases the contents but not the structure, which is part of a larger record or entry. A value
// that refers into the file image is just forgotten. Type, size and count keep their old contents.
BOOL DFREE_FreeDevmodeValue(DddDevValue* value) {
  if (!value) return FALSE;
  if (value->bAllocated) freeMem(value->pValue);
  value->bAllocated = FALSE;
  value->pValue = nullptr;
  return TRUE;
}

// The strings go before the record, since the pointers to them are stored in it. The same order
// holds in the release functions below.
BOOL DFREE_FreeFileInfo(void* record) {
  auto* r = ofKind<DddFileInfo>(record, 1, 1);
  if (!r) return FALSE;
  freeMem(r->pName);
  freeMem(r->pModelName);
  freeMem(r->pCompanionName);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreePrinterInfo(void* record) {
  auto* r = ofKind<DddPrinterInfo>(record, 2, 2);
  if (!r) return FALSE;
  freeMem(r);
  return TRUE;
}

// Serves both option categories, 3 and 4, which share one layout. A file of an older format leaves
// pSecond null.
BOOL DFREE_FreeOption(void* record) {
  auto* r = ofKind<DddOption>(record, 3, 4);
  if (!r) return FALSE;
  freeMem(r->pName);
  freeListOf(DDD_KIND_ID, r->items);
  freeListOf(DDD_KIND_ID, r->constraintsA);
  freeListOf(DDD_KIND_ID, r->constraintsB);
  freeMem(r->pSecond);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreeTray(void* record) {
  auto* r = ofKind<DddTray>(record, 5, 6);
  if (!r) return FALSE;
  freeMem(r->pName);
  freeListOf(DDD_KIND_ID, r->papers);
  freeListOf(DDD_KIND_ID, r->feeds);
  freeMem(r->pSecond);
  freeMem(r);
  return TRUE;
}

// The item is embedded in the record, so its value alone is released. Conditions and solutions are
// lists whose entries may own values too.
BOOL DFREE_FreeConstraints(void* record) {
  auto* r = ofKind<DddConstraint>(record, 7, 8);
  if (!r) return FALSE;
  freeMem(r->pMessage);
  DFREE_FreeDevmodeValue(&r->item.value);
  freeListOf(DDD_KIND_CONDITION, r->conditions);
  freeListOf(DDD_KIND_ITEM, r->solutions);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreeImCondition(void* record) {
  auto* r = ofKind<DddImCondition>(record, 9, 9);
  if (!r) return FALSE;
  freeListOf(DDD_KIND_CONDITION, r->conditions);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreePaper(void* record) {
  auto* r = ofKind<DddPaper>(record, 10, 10);
  if (!r) return FALSE;
  freeMem(r->pName);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreeFont(void* record) {
  auto* r = ofKind<DddFont>(record, 11, 11);
  if (!r) return FALSE;
  freeMem(r->pName);
  freeMem(r->pDeviceName);
  // Each name is an allocation of its own. After a parse that broke off, the names not reached are
  // still null.
  if (r->ppListA)
    for (WORD k = 0; k < r->wCountA; ++k) freeMem(r->ppListA[k]);
  freeMem(r->ppListA);
  if (r->ppListB)
    for (WORD k = 0; k < r->wCountB; ++k) freeMem(r->ppListB[k]);
  freeMem(r->ppListB);
  freeMem(r->pQFM);
  // The extension values aren't kept in a DddList, so the count and array are passed separately.
  freeList(DDD_KIND_TYPESIZEVALUE, r->wExtCount, r->pExt);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreeImage(void* record) {
  auto* r = ofKind<DddImage>(record, 12, 12);
  if (!r) return FALSE;
  freeMem(r->pPicture);
  freeMem(r);
  return TRUE;
}

// The value's fields lie directly in this record instead of in a DddDevValue, hence the separate
// test of bAllocated. Without that flag pValue points into the file image and must not be freed.
BOOL DFREE_FreeOptionItem(void* record) {
  auto* r = ofKind<DddOptionItem>(record, 13, 14);
  if (!r) return FALSE;
  freeMem(r->pName);
  freeListOf(DDD_KIND_ID, r->constraintsA);
  freeListOf(DDD_KIND_ID, r->constraintsB);
  if (r->bAllocated) freeMem(r->pValue);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreeKOVL(void* record) {
  auto* r = ofKind<DddKovlCommand>(record, 15, 15);
  if (!r) return FALSE;
  freeListOf(DDD_KIND_CONDITION, r->conditions);
  freeMem(r->pCommand);
  freeMem(r->pArgument);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreeYNL(void* record) {
  auto* r = ofKind<DddYnlData>(record, 16, 16);
  if (!r) return FALSE;
  freeListOf(DDD_KIND_CONDITION, r->conditions);
  freeMem(r->pData);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreeIconRawData(void* record) {
  auto* r = ofKind<DddIconRawData>(record, DDD_KIND_ICONRAW, DDD_KIND_ICONRAW);
  if (!r) return FALSE;
  freeMem(r->pBytes);
  freeMem(r);
  return TRUE;
}

// The raw data is a tagged record with its own release function, which returns without action when
// the parse failed before creating it.
BOOL DFREE_FreeIcon(void* record) {
  auto* r = ofKind<DddIcon>(record, 18, 18);
  if (!r) return FALSE;
  DFREE_FreeIconRawData(r->pRaw);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreePaperType(void* record) {
  auto* r = ofKind<DddPaperType>(record, 19, 19);
  if (!r) return FALSE;
  freeMem(r->pName);
  freeMem(r->pSecond);
  freeMem(r);
  return TRUE;
}

// Records parsed by LOCAL_GetGroupedDevmodeValues point into the file image and have bAllocated
// FALSE, so their values are left alone.
BOOL DFREE_FreeGroupedDevmodeValues(void* record) {
  auto* r = ofKind<DddGroupedDevmodeValues>(record, 20, 20);
  if (!r) return FALSE;
  if (r->bAllocated) freeMem(r->pValues);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreeFavorite(void* record) {
  auto* r = ofKind<DddFavorite>(record, 21, 21);
  if (!r) return FALSE;
  freeMem(r->pName);
  // Favorite entries carry a setting ID beside the value and aren't one of the list kinds, so
  // freeList can't handle them. The strings are released entry by entry.
  if (r->pEntries)
    for (WORD k = 0; k < r->wCount; ++k)
      if (r->pEntries[k].bStringAllocated) freeMem(r->pEntries[k].slot.pString);
  freeMem(r->pEntries);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreeDvqQuery(void* record) {
  auto* r = ofKind<DddDvqQuery>(record, 22, 22);
  if (!r) return FALSE;
  freeListOf(DDD_KIND_STRDATA, r->strings);
  freeListOf(DDD_KIND_TYPESIZEVALUE, r->values);
  freeMem(r);
  return TRUE;
}

BOOL DFREE_FreeTrayIndex(void* record) {
  auto* r = ofKind<DddTrayIndex>(record, 23, 23);
  if (!r) return FALSE;
  freeListOf(DDD_KIND_CONDITION, r->conditions);
  freeListOf(DDD_KIND_INDEXEDTRAY, r->map);
  freeMem(r);
  return TRUE;
}

// For an item with an allocation of its own. Entries of a solutions list carry the same kind and
// would pass the test, but they lie inside an array and must be released with that list.
BOOL DFREE_FreeITEM(void* record) {
  auto* r = ofKind<DddItem>(record, DDD_KIND_ITEM, DDD_KIND_ITEM);
  if (!r) return FALSE;
  DFREE_FreeDevmodeValue(&r->value);
  freeMem(r);
  return TRUE;
}

// Releases the icon through its own function because it is a tagged record that owns bytes, while
// name and value are plain buffers.
BOOL DFREE_FreeGUIData(void* record) {
  auto* r = ofKind<DddGUIData>(record, DDD_KIND_GUIDATA, DDD_KIND_GUIDATA);
  if (!r) return FALSE;
  freeMem(r->pName);
  freeMem(r->pValue);
  DFREE_FreeIconRawData(r->pIcon);
  freeMem(r);
  return TRUE;
}

// ---- Values and entries -------------------------------------------------------

WORD LOCAL_ReadDEVValue_refer(DddFile* file, DddDevValue* value) {
  // Reads a type byte, a 16-bit stored size and the value. Types 1, 6 and 10 get new memory; other
  // types point straight into the file image and are valid as long as the image is. bAllocated
  // tells the two apart.
  if (!value) return DDD_ERROR;
  // Overwrites whatever was there without releasing it, so the caller must pass a value that owns
  // nothing.
  std::memset(value, 0, sizeof(*value));
  BYTE type = 0;
  WORD stored = 0;
  DDD_TRY(readU8(file, &type));
  DDD_TRY(readU16(file, &stored));
  value->wType = type;
  // A type without data succeeds with a null pointer, size 0 and count 0.
  if (stored == 0) return DDD_SUCCESS;
  if (type == 1 || type == 10) {
    // One byte for a flag, four for a signed number, whatever the stored size.
    DWORD v = 0;
    if (type == 1) {
      BYTE b = 0;
      DDD_TRY(readU8(file, &b));
      v = b ? 1 : 0;
    } else {
      DDD_TRY(readU32(file, &v));
    }
    // Flags and numbers both become a DWORD of 4 bytes, so readers of the value needn't know the
    // stored width.
    auto* p = (DWORD*)allocMem(sizeof(DWORD));
    if (!p) return DDD_NO_MEMORY;
    *p = v;
    value->pValue = p;
    value->dwSize = 4;
    value->bAllocated = TRUE;
  } else if (type == 6) {
    LPWSTR text = nullptr;
    DWORD length = 0;
    // The size reported below is the length of the string as read, not the stored size, since the
    // text may have been converted or looked up.
    DDD_TRY(readStoredString(file, stored, TRUE, &text, &length));
    value->pValue = text;
    value->dwSize = length;
    value->bAllocated = TRUE;
  } else {
    const BYTE* p = LOCAL_ReferFile(file, stored);
    if (!p) return DDD_ERROR;
    // The cast drops const, but the bytes belong to the image: they must be neither written nor
    // freed.
    value->pValue = (void*)p;
    value->dwSize = stored;
  }
  // A single value counts as one element; DFILE_ExpandGroupedDevmodeValues is what puts in other
  // counts.
  value->dwCount = 1;
  return DDD_SUCCESS;
}

// Like LOCAL_ReadDEVValue_refer, but the caller owns the result in every case and must free it. A
// type without data gives null and size 0.
WORD DFILE_ReadDEVValue(DddFile* file, WORD* type, DWORD* size, void** value) {
  if (!type || !size || !value) return DDD_ERROR;
  *value = nullptr;
  *size = 0;
  DddDevValue v;
  DDD_TRY(LOCAL_ReadDEVValue_refer(file, &v));
  // Bytes that lie in the image are copied, so the result can outlive the file.
  if (v.pValue && !v.bAllocated) {
    void* copy = allocMem(v.dwSize);
    if (!copy) return DDD_NO_MEMORY;
    std::memcpy(copy, v.pValue, v.dwSize);
    v.pValue = copy;
  }
  *type = v.wType;
  *size = v.dwSize;
  *value = v.pValue;
  return DDD_SUCCESS;
}

// Used where a value must be kept in the 4-byte slot. Types other than 1, 6 and 10 fail if they
// store more than 4 bytes, while LOCAL_ReadDEVValue_refer takes any stored size it can refer to.
WORD LOCAL_ReadDEVValue_toAnyType(DddFile* file, DddTypeSizeValue* value) {
  if (!value) return DDD_ERROR;
  return readAnyType(file, &value->wType, &value->dwSize, &value->slot, &value->bStringAllocated);
}

WORD DFILE_ReadID(DddFile* file, DddID* entry) {
  if (!entry) return DDD_ERROR;
  entry->hdr.wKind = DDD_KIND_ID;
  return readU16(file, &entry->wID);
}

WORD DFILE_ReadPOINT(DddFile* file, DddPOINT* entry) {
  if (!entry) return DDD_ERROR;
  DDD_TRY(readU16(file, &entry->x));
  return readU16(file, &entry->y);
}

// Number, operator and setting ID take 5 bytes before the value. The value may refer into the file
// image, so an item must not outlive its file.
WORD DFILE_ReadITEM(DddFile* file, DddItem* entry) {
  if (!entry) return DDD_ERROR;
  entry->hdr.wKind = DDD_KIND_ITEM;
  DDD_TRY(readU16(file, &entry->wNumber));
  DDD_TRY(readU8(file, &entry->bOperator));
  DDD_TRY(readU16(file, &entry->wSettingID));
  return LOCAL_ReadDEVValue_refer(file, &entry->value);
}

WORD DFILE_ReadImStruct(DddFile* file, DddImStruct* entry) {
  if (!entry) return DDD_ERROR;
  entry->hdr.wKind = DDD_KIND_IMSTRUCT;
  DDD_TRY(readU16(file, &entry->wFirst));
  DDD_TRY(readU16(file, &entry->wSecond));
  return DFILE_ReadID(file, &entry->id);
}

namespace {

// Reads one entry in place. A new list kind needs a case here, in recordSize and in minEntryBytes,
// and one in freeEntryContents if it owns memory.
WORD readEntry(WORD kind, DddFile* file, void* entry) {
  switch (kind) {
    case DDD_KIND_ID:
      return DFILE_ReadID(file, (DddID*)entry);
    case DDD_KIND_ITEM:
      return DFILE_ReadITEM(file, (DddItem*)entry);
    case DDD_KIND_IMSTRUCT:
      return DFILE_ReadImStruct(file, (DddImStruct*)entry);
    case DDD_KIND_STRDATA: {
      auto* e = (DddStrData*)entry;
      return readStringField(file, &e->pText, &e->dwLength);
    }
    case DDD_KIND_CONDITION: {
      auto* e = (DddConditionItem*)entry;
      DDD_TRY(DFILE_ReadITEM(file, &e->item));
      // Must come after DFILE_ReadITEM, which tags the entry as a plain item. With the new tag,
      // DFREE_FreeITEM refuses it.
      e->item.hdr.wKind = DDD_KIND_CONDITION;
      return readU8(file, &e->bConnective);
    }
    case DDD_KIND_INDEXEDTRAY: {
      auto* e = (DddIndexedTray*)entry;
      DDD_TRY(readU16(file, &e->wFirst));
      DDD_TRY(readU16(file, &e->wTrayID));
      return readU16(file, &e->wTrayIndex);
    }
    case DDD_KIND_TYPESIZEVALUE:
      return LOCAL_ReadDEVValue_toAnyType(file, (DddTypeSizeValue*)entry);
    default:
      return DDD_ERROR;
  }
}

}  // namespace

// Reads a list into one new array. The outputs are cleared first and set at the very end, so a
// failed read leaves the record with an empty list and nothing to free twice.
WORD LOCAL_ReadList(WORD entryKind, DddFile* file, WORD* count, void** array) {
  if (!count || !array) return DDD_ERROR;
  *count = 0;
  *array = nullptr;
  DWORD minBytes = minEntryBytes(entryKind);
  if (!minBytes) return DDD_ERROR;
  WORD n = 0;
  // Passes the list's byte length; the entry count decides how much is read.
  DDD_TRY(skip(file, 4));
  DDD_TRY(readU16(file, &n));
  if (n == 0) return DDD_SUCCESS;
  // A count of 1000 conditions needs at least 9000 bytes in the rest of the image. Entries can be
  // longer than the minimum, so each read is still checked on its own.
  if (!countFits(file, n, minBytes)) return DDD_ERROR;
  size_t size = recordSize(entryKind);
  BYTE* entries = (BYTE*)allocMem(size * n);
  if (!entries) return DDD_NO_MEMORY;
  for (WORD k = 0; k < n; ++k) {
    WORD st = readEntry(entryKind, file, entries + size * k);
    if (st != DDD_SUCCESS) {
      // The failing entry counts too, hence k + 1: a condition may have read its value and failed
      // on the connective. Its unread fields are expected to be zero from the allocation.
      freeList(entryKind, (WORD)(k + 1), entries);
      return st;
    }
  }
  *count = n;
  *array = entries;
  return DDD_SUCCESS;
}

// ---- Parsers ------------------------------------------------------------------

WORD LOCAL_GetOptionData(BOOL, DddFile* file, WORD kind, void** record) {
  // Categories 3 and 4 share this layout. The first argument is ignored, as an option is read in
  // full either way.
  if (!isKind(kind, 3, 4)) return DDD_ERROR;
  return parseWith<DddOption>(
      file, kind, record, DFREE_FreeOption, DDD_NO_MEMORY,
      [](DddFile* f, DddOption* r, void*) -> WORD {
        BYTE method = 0;
        DDD_TRY(readStringField(f, &r->pName, &r->dwNameLength));
        DDD_TRY(readU8(f, &method));
        r->wSelectionMethod = method;
        DDD_TRY(readU16(f, &r->wDefaultItem));
        DDD_TRY(DFILE_ReadID(f, &r->sizeID));
        // DFILE_GotoDataByID reaches this list by counting bytes from the record's start. A change
        // to the fields before it must be made there as well.
        DDD_TRY(readListOf(DDD_KIND_ID, f, r->items));
        DDD_TRY(readListOf(DDD_KIND_ID, f, r->constraintsA));
        DDD_TRY(readListOf(DDD_KIND_ID, f, r->constraintsB));
        DDD_TRY(DFILE_ReadID(f, &r->iconID));
        // Older formats end at the icon ID. Reading on would take bytes that belong to whatever
        // comes next as a text.
        if (f->dwFormatVersion >= DDD_FMT_SECOND_TEXT)
          DDD_TRY(readStringField(f, &r->pSecond, &r->dwSecondLength));
        return DDD_SUCCESS;
      },
      nullptr);
}

// The tray stores the ID of a size record, not the size. The ID goes out through sizeIDs, and
// DFILE_GetData looks it up once the parse is done; until then lower and upper are unset.
WORD LOCAL_GetTrayData(BOOL, DddFile* file, WORD kind, void** record, WORD* sizeIDs) {
  if (!isKind(kind, 5, 6) || !sizeIDs) return DDD_ERROR;
  return parseWith<DddTray>(
      file, kind, record, DFREE_FreeTray, DDD_NO_MEMORY,
      [](DddFile* f, DddTray* r, void* ctx) -> WORD {
        DDD_TRY(readStringField(f, &r->pName, &r->dwNameLength));
        DDD_TRY(readU16(f, (WORD*)ctx));
        DDD_TRY(readU16(f, &r->wMediaSource));
        DDD_TRY(readListOf(DDD_KIND_ID, f, r->papers));
        DDD_TRY(readListOf(DDD_KIND_ID, f, r->feeds));
        // Fields added by later formats stand at the end in this order. In an older file they are
        // not read and keep their zero.
        if (f->dwFormatVersion >= DDD_FMT_DUPLEX) DDD_TRY(readU8(f, &r->bDuplex));
        if (f->dwFormatVersion >= DDD_FMT_SECOND_TEXT)
          DDD_TRY(readStringField(f, &r->pSecond, &r->dwSecondLength));
        return DDD_SUCCESS;
      },
      sizeIDs);
}

// Conditions carry a connective byte after each item, solutions are plain items, so the two lists
// need different entry kinds although both start alike.
WORD LOCAL_GetConstraintsData(BOOL, DddFile* file, WORD kind, void** record) {
  if (!isKind(kind, 7, 8)) return DDD_ERROR;
  return parseWith<DddConstraint>(
      file, kind, record, DFREE_FreeConstraints, DDD_NO_MEMORY,
      [](DddFile* f, DddConstraint* r, void*) -> WORD {
        DDD_TRY(DFILE_ReadITEM(f, &r->item));
        DDD_TRY(readU16(f, &r->wAction));
        DDD_TRY(readStringField(f, &r->pMessage, &r->dwMessageLength));
        DDD_TRY(readListOf(DDD_KIND_CONDITION, f, r->conditions));
        return readListOf(DDD_KIND_ITEM, f, r->solutions);
      },
      nullptr);
}

// The conditions come first, followed by a single DddImStruct that is embedded in the record and
// owns nothing.
WORD LOCAL_GetImConditionData(BOOL, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_IMCONDITION) return DDD_ERROR;
  return parseWith<DddImCondition>(
      file, kind, record, DFREE_FreeImCondition, DDD_NO_MEMORY,
      [](DddFile* f, DddImCondition* r, void*) -> WORD {
        DDD_TRY(readListOf(DDD_KIND_CONDITION, f, r->conditions));
        return DFILE_ReadImStruct(f, &r->im);
      },
      nullptr);
}

// Hands out size IDs as LOCAL_GetTrayData does, but up to four of them, so sizeIDs must have room
// for four WORDs.
WORD LOCAL_GetPaperData(BOOL, DddFile* file, WORD kind, void** record, WORD* sizeIDs) {
  if (kind != DDD_CAT_PAPER || !sizeIDs) return DDD_ERROR;
  return parseWith<DddPaper>(
      file, kind, record, DFREE_FreePaper, DDD_NO_MEMORY,
      [](DddFile* f, DddPaper* r, void* ctx) -> WORD {
        WORD* ids = (WORD*)ctx;  // paper size, imageable size, margin, duplex size
        BYTE b = 0;
        // Formats without duplex data never set this ID. The 0 tells DFILE_GetData to leave out
        // that lookup.
        ids[3] = 0;
        DDD_TRY(readStringField(f, &r->pName, &r->dwNameLength));
        DDD_TRY(readU8(f, &b));
        r->wByte = b;
        DDD_TRY(readU16(f, &ids[0]));
        DDD_TRY(readU16(f, &ids[1]));
        DDD_TRY(readU16(f, &ids[2]));
        DDD_TRY(readU16(f, &r->wPortraitArg));
        DDD_TRY(readU16(f, &r->wSecondArg));
        // The flag and the ID belong together and are both read from this format on.
        if (f->dwFormatVersion >= DDD_FMT_DUPLEX) {
          DDD_TRY(readU8(f, &r->bDuplex));
          DDD_TRY(readU16(f, &ids[3]));
        }
        if (f->dwFormatVersion >= DDD_FMT_FLAGS) DDD_TRY(readU16(f, &r->wFlag));
        return DDD_SUCCESS;
      },
      sizeIDs);
}

namespace {

// A count, that many 16-bit lengths, then that many stored strings.
WORD readNameList(DddFile* f, WORD* count, LPWSTR** list) {
  // The lengths stand together in front of the texts, unlike readStringField, where each length
  // precedes its own text.
  WORD n = 0;
  DDD_TRY(readU16(f, &n));
  if (n == 0) return DDD_SUCCESS;
  // The pointer goes into the image, so it stays good while the strings behind it are read.
  const BYTE* lengths = LOCAL_ReferFile(f, 2 * (DWORD)n);
  if (!lengths) return DDD_ERROR;
  *list = (LPWSTR*)allocMem(sizeof(LPWSTR) * n);
  if (!*list) return DDD_NO_MEMORY;
  *count = n;  // set now so that a failure below frees what was read
  for (WORD k = 0; k < n; ++k) {
    DWORD length = 0;
    // Puts the 16-bit length together from single bytes, low byte first, because the pointer may
    // be at an odd address: 2C 01 gives 300.
    DWORD stored = (DWORD)(lengths[2 * k] | (lengths[2 * k + 1] << 8));
    DDD_TRY(readStoredString(f, stored, TRUE, &(*list)[k], &length));
  }
  return DDD_SUCCESS;
}

}  // namespace

// fullRead decides whether the QFM block is copied. It reaches the body as a null or non-null ctx,
// which is tested and not dereferenced.
WORD LOCAL_GetFontData(BOOL fullRead, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_FONT) return DDD_ERROR;
  return parseWith<DddFont>(
      file, kind, record, DFREE_FreeFont, DDD_NO_MEMORY,
      [](DddFile* f, DddFont* r, void* ctx) -> WORD {
        bool full = ctx != nullptr;
        WORD skipped = 0;
        DDD_TRY(readStringField(f, &r->pName, &r->dwNameLength));
        DDD_TRY(readStringField(f, &r->pDeviceName, &r->dwDeviceNameLength));
        DDD_TRY(readNameList(f, &r->wCountA, &r->ppListA));
        DDD_TRY(readNameList(f, &r->wCountB, &r->ppListB));
        // A block with its own 16-bit length that the record doesn't keep.
        DDD_TRY(readU16(f, &skipped));
        DDD_TRY(skip(f, skipped));
        DWORD qfmSize = 0;
        DDD_TRY(readU32(f, &qfmSize));
        // Done in both modes, as it also moves the read position past the block to the flag. The
        // size is reported even when pQFM stays null.
        const BYTE* qfm = LOCAL_ReferFile(f, qfmSize);
        if (!qfm) return DDD_ERROR;
        r->dwQFMSize = qfmSize;
        if (full && qfmSize) {
          r->pQFM = (BYTE*)allocMem(qfmSize);
          if (!r->pQFM) return DDD_NO_MEMORY;
          std::memcpy(r->pQFM, qfm, qfmSize);
        }
        DDD_TRY(readU16(f, &r->wFlag));
        if (f->dwFormatVersion >= DDD_FMT_SECOND_TEXT) {
          WORD n = 0;
          DDD_TRY(readU16(f, &n));
          if (n) {
            // At least 3 bytes per value, type and stored size, must remain before memory is taken
            // for them.
            if (!countFits(f, n, minEntryBytes(DDD_KIND_TYPESIZEVALUE))) return DDD_ERROR;
            r->pExt = (DddTypeSizeValue*)allocMem(sizeof(DddTypeSizeValue) * n);
            if (!r->pExt) return DDD_NO_MEMORY;
            // Set before the loop so that DFREE_FreeFont releases the strings already read if a
            // later value fails. Values not reached have no allocated string.
            r->wExtCount = n;
            for (WORD k = 0; k < n; ++k) DDD_TRY(LOCAL_ReadDEVValue_toAnyType(f, &r->pExt[k]));
          }
        }
        return DDD_SUCCESS;
      },
      fullRead ? (void*)1 : nullptr);
}

// Without fullRead the record gets the two leading words but no picture, and the picture size
// stays 0.
WORD LOCAL_GetImageData(BOOL fullRead, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_IMAGE) return DDD_ERROR;
  return parseWith<DddImage>(
      file, kind, record, DFREE_FreeImage, DDD_NO_MEMORY,
      [](DddFile* f, DddImage* r, void* ctx) -> WORD {
        bool full = ctx != nullptr;
        BYTE format = 0;
        WORD skipped = 0;
        DWORD n = 0;
        DDD_TRY(readU8(f, &format));
        DDD_TRY(readU16(f, &r->wFirst));
        DDD_TRY(readU16(f, &r->wSecond));
        DDD_TRY(readU16(f, &skipped));
        DDD_TRY(skip(f, skipped));
        DDD_TRY(readU32(f, &n));
        const BYTE* bits = LOCAL_ReferFile(f, n);
        if (!bits) return DDD_ERROR;
        // The format is checked after this point, so a short read accepts an image of any format.
        if (!full) return DDD_SUCCESS;
        // A bitmap file: its 14-byte file header goes, the packed DIB stays.
        if ((format != 1 && format != 2) || n <= 14) return DDD_ERROR;
        // More than 14 bytes are certain here, so the size can't wrap: a stored block of 1014
        // bytes gives a picture of 1000.
        r->pPicture = (BYTE*)allocMem(n - 14);
        if (!r->pPicture) return DDD_NO_MEMORY;
        std::memcpy(r->pPicture, bits + 14, n - 14);
        r->dwPictureSize = n - 14;
        return DDD_SUCCESS;
      },
      fullRead ? (void*)1 : nullptr);
}

// Without fullRead the size ID and both constraint lists are passed over and stay empty. Name,
// reference, value and icon ID are read in both modes.
WORD LOCAL_GetOptionItemData(BOOL fullRead, DddFile* file, WORD kind, void** record) {
  if (!isKind(kind, 13, 14)) return DDD_ERROR;
  return parseWith<DddOptionItem>(
      file, kind, record, DFREE_FreeOptionItem, DDD_NO_MEMORY,
      [](DddFile* f, DddOptionItem* r, void* ctx) -> WORD {
        bool full = ctx != nullptr;
        DDD_TRY(readStringField(f, &r->pName, &r->dwNameLength));
        DDD_TRY(readU16(f, &r->wRefCategory));
        DDD_TRY(DFILE_ReadID(f, &r->refID));
        if (full) {
          DDD_TRY(DFILE_ReadID(f, &r->sizeID));
          DDD_TRY(readListOf(DDD_KIND_ID, f, r->constraintsA));
          DDD_TRY(readListOf(DDD_KIND_ID, f, r->constraintsB));
        } else {
          // Must pass exactly what the other branch reads, 2 bytes of size ID and two lists, so
          // that both modes arrive at the value.
          DDD_TRY(skip(f, 2));
          DDD_TRY(skipList(f));
          DDD_TRY(skipList(f));
        }
        DddDevValue v;
        // No step between this read and the hand-over to the record can fail, so an allocated
        // value can't be lost. After that the record owns it, also when the icon ID fails.
        DDD_TRY(LOCAL_ReadDEVValue_refer(f, &v));
        r->wValueType = v.wType;
        r->dwValueSize = v.dwSize;
        // May point into the file image when bAllocated is FALSE, so the record must not outlive
        // the file.
        r->pValue = v.pValue;
        r->bAllocated = v.bAllocated;
        return DFILE_ReadID(f, &r->iconID);
      },
      fullRead ? (void*)1 : nullptr);
}

// The conditions are read before the command and argument texts. Older formats have no flag, which
// then stays 0.
WORD LOCAL_GetKOVLData(BOOL, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_KOVL) return DDD_ERROR;
  return parseWith<DddKovlCommand>(
      file, kind, record, DFREE_FreeKOVL, DDD_NO_MEMORY,
      [](DddFile* f, DddKovlCommand* r, void*) -> WORD {
        DDD_TRY(readU16(f, &r->wValueSettingID));
        DDD_TRY(readListOf(DDD_KIND_CONDITION, f, r->conditions));
        DDD_TRY(readStringField(f, &r->pCommand, &r->dwCommandLength));
        DDD_TRY(readStringField(f, &r->pArgument, &r->dwArgumentLength));
        if (f->dwFormatVersion >= DDD_FMT_FLAGS) DDD_TRY(readU16(f, &r->wFlag));
        return DDD_SUCCESS;
      },
      nullptr);
}

WORD LOCAL_GetYNLData(BOOL, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_YNL) return DDD_ERROR;
  return parseWith<DddYnlData>(
      file, kind, record, DFREE_FreeYNL, DDD_NO_MEMORY,
      [](DddFile* f, DddYnlData* r, void*) -> WORD {
        WORD n = 0;
        DDD_TRY(readListOf(DDD_KIND_CONDITION, f, r->conditions));
        DDD_TRY(readU8(f, &r->bFirst));
        DDD_TRY(readU8(f, &r->bSecond));
        DDD_TRY(readU16(f, &n));
        const BYTE* data = LOCAL_ReferFile(f, n);
        if (!data) return DDD_ERROR;
        // An empty block leaves pData null and the count 0. The count is set after the copy, so it
        // describes bytes that are there.
        if (n) {
          r->pData = (BYTE*)allocMem(n);
          if (!r->pData) return DDD_NO_MEMORY;
          std::memcpy(r->pData, data, n);
          r->wDataCount = n;
        }
        return DDD_SUCCESS;
      },
      nullptr);
}

WORD LOCAL_GetSizeData(BOOL, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_SIZE) return DDD_ERROR;
  // A size record owns nothing besides itself.
  auto freeSize = [](void* r) -> BOOL {
    freeMem(r);
    return TRUE;
  };
  return parseWith<DddSize>(
      file, kind, record, freeSize, DDD_NO_MEMORY,
      [](DddFile* f, DddSize* r, void*) -> WORD {
        // Two points of two WORDs each, 8 bytes in all, lower before upper.
        DDD_TRY(DFILE_ReadPOINT(f, &r->lower));
        return DFILE_ReadPOINT(f, &r->upper);
      },
      nullptr);
}

WORD LOCAL_GetIconData(BOOL, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_ICON) return DDD_ERROR;
  return parseWith<DddIcon>(
      file, kind, record, DFREE_FreeIcon, DDD_NO_MEMORY,
      [](DddFile* f, DddIcon* r, void*) -> WORD {
        WORD n = 0;
        DDD_TRY(readU16(f, &n));
        const BYTE* bytes = LOCAL_ReferFile(f, n);
        if (!bytes) return DDD_ERROR;
        // Hung into the record at once, so that DFREE_FreeIcon finds it if the next allocation
        // fails. An icon without bytes still gets a raw record, with null bytes and count 0.
        r->pRaw = (DddIconRawData*)DALLOC_AllocData(f, DDD_KIND_ICONRAW);
        if (!r->pRaw) return DDD_NO_MEMORY;
        if (n) {
          r->pRaw->pBytes = (BYTE*)allocMem(n);
          if (!r->pRaw->pBytes) return DDD_NO_MEMORY;
          std::memcpy(r->pRaw->pBytes, bytes, n);
          r->pRaw->dwCount = n;
        }
        return DDD_SUCCESS;
      },
      nullptr);
}

WORD LOCAL_GetPaperTypeData(BOOL, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_PAPERTYPE) return DDD_ERROR;
  // Files of an older format are refused before parsing. parseWith isn't reached then, so the
  // output is cleared here. It also means the body can read bDuplex without a version test.
  if (!loaded(file) || file->dwFormatVersion < DDD_FMT_DUPLEX) {
    if (record) *record = nullptr;
    return DDD_ERROR;
  }
  return parseWith<DddPaperType>(
      file, kind, record, DFREE_FreePaperType, DDD_NO_MEMORY,
      [](DddFile* f, DddPaperType* r, void*) -> WORD {
        DDD_TRY(readStringField(f, &r->pName, &r->dwNameLength));
        DDD_TRY(readU8(f, &r->bDuplex));
        if (f->dwFormatVersion >= DDD_FMT_SECOND_TEXT)
          DDD_TRY(readStringField(f, &r->pSecond, &r->dwSecondLength));
        return DDD_SUCCESS;
      },
      nullptr);
}

// Fills a record supplied by the caller and takes no memory: the values point into the file image.
// That lets DFILE_ExpandGroupedDevmodeValues use a local record without releasing anything.
WORD LOCAL_GetGroupedDevmodeValues_readOnly(DddFile* file, DddGroupedDevmodeValues* r) {
  if (!r || !loaded(file)) return DDD_ERROR;
  // Wipes the header that DALLOC_AllocData may have filled, so kind and file are set again below.
  std::memset(r, 0, sizeof(*r));
  r->hdr.wKind = DDD_CAT_GROUPED;
  r->hdr.pFile = file;
  BYTE type = 0;
  DDD_TRY(readFrame(file, &r->hdr));
  DDD_TRY(readU16(file, &r->wFirst));
  DDD_TRY(readU8(file, &type));
  r->wValueType = type;
  DDD_TRY(readU16(file, &r->wElementSize));
  DDD_TRY(skip(file, 4));
  DDD_TRY(readU16(file, &r->wCount));
  // Two 16-bit factors give at most 65535 * 65535 = 4294836225, which still fits a DWORD.
  const BYTE* values = LOCAL_ReferFile(file, (DWORD)r->wElementSize * r->wCount);
  if (!values) return DDD_ERROR;
  r->pValues = (void*)values;
  r->bAllocated = FALSE;
  return DDD_SUCCESS;
}

// Does its own allocation and clean-up instead of using parseWith, because the shared reader
// already reads the frame.
WORD LOCAL_GetGroupedDevmodeValues(BOOL, DddFile* file, WORD kind, void** record) {
  if (!record) return DDD_ERROR;
  *record = nullptr;
  if (kind != DDD_CAT_GROUPED) return DDD_ERROR;
  auto* r = (DddGroupedDevmodeValues*)DALLOC_AllocData(file, kind);
  if (!r) return DDD_ERROR;
  WORD st = LOCAL_GetGroupedDevmodeValues_readOnly(file, r);
  if (st != DDD_SUCCESS) {
    // Freeing the record is enough, as the values belong to the image.
    freeMem(r);
    return st;
  }
  *record = r;
  return DDD_SUCCESS;
}

WORD LOCAL_GetFavoriteData(BOOL, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_FAVORITE) return DDD_ERROR;
  return parseWith<DddFavorite>(
      file, kind, record, DFREE_FreeFavorite, DDD_NO_MEMORY,
      [](DddFile* f, DddFavorite* r, void*) -> WORD {
        WORD n = 0;
        DDD_TRY(readStringField(f, &r->pName, &r->dwNameLength));
        // The 4 bytes in front of the count are passed over, as LOCAL_ReadList does.
        DDD_TRY(skip(f, 4));
        DDD_TRY(readU16(f, &n));
        if (n == 0) return DDD_SUCCESS;
        // An entry takes at least 5 bytes: a setting ID of 2, a type of 1 and a stored size of 2.
        if (!countFits(f, n, 5)) return DDD_ERROR;
        r->pEntries = (DddFavoriteEntry*)allocMem(sizeof(DddFavoriteEntry) * n);
        if (!r->pEntries) return DDD_NO_MEMORY;
        // Set before the entries are read, so that DFREE_FreeFavorite also releases the strings of
        // a list that breaks off.
        r->wCount = n;
        for (WORD k = 0; k < n; ++k) {
          DddFavoriteEntry& e = r->pEntries[k];
          DDD_TRY(readU16(f, &e.wSettingID));
          DDD_TRY(readAnyType(f, &e.wType, &e.dwSize, &e.slot, &e.bStringAllocated));
        }
        return DDD_SUCCESS;
      },
      nullptr);
}

WORD LOCAL_GetDvqQueryData(BOOL, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_DVQ) return DDD_ERROR;
  return parseWith<DddDvqQuery>(
      file, kind, record, DFREE_FreeDvqQuery, DDD_NO_MEMORY,
      [](DddFile* f, DddDvqQuery* r, void*) -> WORD {
        BYTE type = 0, b = 0;
        DDD_TRY(readU16(f, &r->wFirst));
        DDD_TRY(readU16(f, &r->wSecond));
        DDD_TRY(readU8(f, &type));
        r->wValueType = type;
        DDD_TRY(readU16(f, &r->wValueSize));
        // Flags take 4 bytes once read, as in readAnyType, so the size follows the value in memory
        // and not the stored one.
        if (type == 1) r->wValueSize = 4;
        DDD_TRY(readU8(f, &b));
        r->wByte = b;
        DDD_TRY(readU16(f, &r->wFlag));
        DDD_TRY(readU16(f, &r->wLast));
        DDD_TRY(readListOf(DDD_KIND_STRDATA, f, r->strings));
        return readListOf(DDD_KIND_TYPESIZEVALUE, f, r->values);
      },
      nullptr);
}

// The conditions come before the map, whose entries are three WORDs and own nothing.
WORD LOCAL_GetTrayIndexData(BOOL, DddFile* file, WORD kind, void** record) {
  if (kind != DDD_CAT_TRAYINDEX) return DDD_ERROR;
  return parseWith<DddTrayIndex>(
      file, kind, record, DFREE_FreeTrayIndex, DDD_NO_MEMORY,
      [](DddFile* f, DddTrayIndex* r, void*) -> WORD {
        DDD_TRY(readListOf(DDD_KIND_CONDITION, f, r->conditions));
        return readListOf(DDD_KIND_INDEXEDTRAY, f, r->map);
      },
      nullptr);
}

// ---- Dispatch and lookups ----------------------------------------------------

WORD LOCAL_setSizeData(DddFile* primary, DddFile* companion, WORD sizeID, DddPOINT* lower, DddPOINT* upper) {
  // Looks a size ID up in the primary file's table, though the size record itself may lie in the
  // companion. It moves read positions, so it must run after the record that named the ID has been
  // parsed.
  if (!lower || !upper) return DDD_ERROR;
  WORD holder = 0;
  DDD_TRY(DFILE_GotoData(0, primary, companion, DDD_FILE_PRIMARY, DDD_CAT_SIZE, sizeID, &holder));
  DddFile* file = holder == DDD_FILE_PRIMARY ? primary : companion;
  void* rec = nullptr;
  DDD_TRY(LOCAL_GetSizeData(FALSE, file, DDD_CAT_SIZE, &rec));
  auto* size = (DddSize*)rec;
  lower->x = size->lower.x;
  lower->y = size->lower.y;
  upper->x = size->upper.x;
  upper->y = size->upper.y;
  // A size record owns no further memory, so no release function of its own is needed.
  freeMem(size);
  return DDD_SUCCESS;
}

// Parses the record at readFile's current position, then fills in the sizes of trays and papers
// from their IDs. primary and companion serve these size lookups and may be other handles than
// readFile. The record is handed out once both steps have succeeded.
WORD DFILE_GetData(BOOL fullRead, DddFile* readFile, DddFile* primary, DddFile* companion, WORD category,
                   void** record) {
  if (!record) return DDD_ERROR;
  *record = nullptr;
  WORD ids[4] = {0, 0, 0, 0};
  void* r = nullptr;
  WORD st = DDD_ERROR;
  switch (category) {
    case 3:
    case 4:
      st = LOCAL_GetOptionData(fullRead, readFile, category, &r);
      break;
    case 5:
    case 6:
      st = LOCAL_GetTrayData(fullRead, readFile, category, &r, ids);
      break;
    case 7:
    case 8:
      st = LOCAL_GetConstraintsData(fullRead, readFile, category, &r);
      break;
    case 9:
      st = LOCAL_GetImConditionData(fullRead, readFile, category, &r);
      break;
    case 10:
      st = LOCAL_GetPaperData(fullRead, readFile, category, &r, ids);
      break;
    case 11:
      st = LOCAL_GetFontData(fullRead, readFile, category, &r);
      break;
    case 12:
      st = LOCAL_GetImageData(fullRead, readFile, category, &r);
      break;
    case 13:
    case 14:
      st = LOCAL_GetOptionItemData(fullRead, readFile, category, &r);
      break;
    case 15:
      st = LOCAL_GetKOVLData(fullRead, readFile, category, &r);
      break;
    case 16:
      st = LOCAL_GetYNLData(fullRead, readFile, category, &r);
      break;
    case 17:
      st = LOCAL_GetSizeData(fullRead, readFile, category, &r);
      break;
    case 18:
      st = LOCAL_GetIconData(fullRead, readFile, category, &r);
      break;
    case 19:
      st = LOCAL_GetPaperTypeData(fullRead, readFile, category, &r);
      break;
    case 20:
      st = LOCAL_GetGroupedDevmodeValues(fullRead, readFile, category, &r);
      break;
    case 21:
      st = LOCAL_GetFavoriteData(fullRead, readFile, category, &r);
      break;
    case 22:
      st = LOCAL_GetDvqQueryData(fullRead, readFile, category, &r);
      break;
    case 23:
      st = LOCAL_GetTrayIndexData(fullRead, readFile, category, &r);
      break;
    default:
      return DDD_ERROR;
  }
  if (st != DDD_SUCCESS) return st;
  if (category == 5 || category == 6) {
    auto* t = (DddTray*)r;
    // A tray whose size can't be found is released and the status returned, so no tray goes out
    // without its size.
    st = LOCAL_setSizeData(primary, companion, ids[0], &t->lower, &t->upper);
    if (st != DDD_SUCCESS) DFREE_FreeTray(t);
  } else if (category == 10) {
    auto* p = (DddPaper*)r;
    st = LOCAL_setSizeData(primary, companion, ids[0], &p->paperLower, &p->paperUpper);
    // Each lookup runs if the ones before it succeeded, and the first failure decides the status.
    // The IDs are stored as paper, imageable, margin, so margin is ids[2].
    if (st == DDD_SUCCESS) st = LOCAL_setSizeData(primary, companion, ids[2], &p->margin1, &p->margin2);
    if (st == DDD_SUCCESS)
      st = LOCAL_setSizeData(primary, companion, ids[1], &p->imageableLower, &p->imageableUpper);
    // An ID of 0 means the paper has no duplex size, either by its data or because the format is
    // too old; its fields then stay zero.
    if (st == DDD_SUCCESS && ids[3])
      st = LOCAL_setSizeData(primary, companion, ids[3], &p->duplexLower, &p->duplexUpper);
    if (st != DDD_SUCCESS) DFREE_FreePaper(p);
  }
  if (st != DDD_SUCCESS) return st;
  *record = r;
  return DDD_SUCCESS;
}

// Finds a record through the primary file's tables and parses it from the file that holds it. With
// an itemIndex above 0 the result is an option's item, not the option.
WORD DFILE_GetDataByIDX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD category, WORD id,
                        WORD itemIndex, void** record) {
  if (!record) return DDD_ERROR;
  *record = nullptr;
  WORD holder = 0;
  DDD_TRY(DFILE_GotoDataByID(primary, companion, DDD_FILE_PRIMARY, category, id, itemIndex, &holder));
  DddFile* file = holder == DDD_FILE_PRIMARY ? primary : companion;
  // Category 3 with itemIndex 2 is parsed as kind 13, matching the table DFILE_GotoDataByID
  // searched.
  WORD kind = itemIndex ? (WORD)(category + 10) : category;
  // A failure must return here, since the record pointer is null then and the next statement
  // writes through it.
  DDD_TRY(DFILE_GetData(fullRead, file, primary, companion, kind, record));
  ((DddRecordHeader*)*record)->wHolder = holder;
  return DDD_SUCCESS;
}

// Reads just the name of the record at the read position, without parsing the rest. The kinds let
// through store the name directly behind the frame. The caller owns the text.
WORD DFILE_GetNameFromDDD(DddFile* file, WORD kind, LPWSTR* name) {
  if (!name) return DDD_ERROR;
  *name = nullptr;
  switch (kind) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 13:
    case 14:
      break;
    default:
      return DDD_ERROR;
  }
  DWORD length = 0;
  DDD_TRY(skip(file, 6));
  DDD_TRY(readStringField(file, name, &length));
  // A stored length of 0 leaves the name null, which counts as no item rather than as an empty
  // text.
  return *name ? DDD_SUCCESS : DDD_NO_ITEM;
}

// Replaces a value that names a group by the group's own values. Other values, and empty ones,
// return unchanged with success, so callers needn't test the type first.
WORD DFILE_ExpandGroupedDevmodeValues(DddFile* file, DddDevValue* value) {
  if (!value) return DDD_ERROR;
  if (value->wType != DDD_VALUE_GROUPED || !value->pValue || value->dwSize == 0) return DDD_SUCCESS;
  if (!loaded(file)) return DDD_ERROR;
  if (value->dwSize < 2) return DDD_ERROR;
  const BYTE* ref = (const BYTE*)value->pValue;
  // The value holds a 16-bit little-endian number, the 1-based place of the group in its
  // category's table. A 0 fails in DFILE_GotoDataOffsetByIndex.
  WORD position = le_Load16(ref);
  // A copy of the handle finds the group in the same file without moving the
  // caller's read position.
  DddFile copy = *file;
  WORD holder = 0;
  // The copy stands for both files, so the group is read from this image whatever file number its
  // entry carries.
  DDD_TRY(DFILE_GotoData(1, &copy, &copy, DDD_FILE_PRIMARY, DDD_CAT_GROUPED, position, &holder));
  DddGroupedDevmodeValues group;
  DDD_TRY(LOCAL_GetGroupedDevmodeValues_readOnly(&copy, &group));
  // Points into the image that the copy shares with the caller's file, so it stays valid after the
  // copy is gone.
  void* values = group.pValues;
  DWORD size = group.wElementSize;
  BOOL allocated = FALSE;
  if (group.wValueType == 1 || group.wValueType == 10) {
    DWORD need = group.wValueType == 1 ? 1 : 4;
    // An element must hold the whole value: numbers with an element size of 2 are refused, since
    // reading 4 bytes would run into the next element or past the last one.
    if (group.wCount && group.wElementSize < need) return DDD_ERROR;
    values = nullptr;
    if (group.wCount) {
      auto* out = (DWORD*)allocMem(sizeof(DWORD) * group.wCount);
      if (!out) return DDD_NO_MEMORY;
      const BYTE* in = (const BYTE*)group.pValues;
      for (WORD k = 0; k < group.wCount; ++k) {
        // Steps by the stored element size, not by the value's width: numbers stored 6 bytes apart
        // are read at 0, 6 and 12 and come out as adjacent DWORDs.
        const BYTE* e = in + (size_t)k * group.wElementSize;
        out[k] = group.wValueType == 1 ? (e[0] ? 1u : 0u) : le_Load32(e);
      }
      values = out;
      allocated = TRUE;
    }
    // The size is that of one element and the count stands beside it, so three flags give size 4
    // and count 3.
    size = 4;
  }
  // Waits until nothing can fail any more, so an error leaves the caller's value as it was. The
  // reference isn't read after this point.
  DFREE_FreeDevmodeValue(value);
  value->wType = group.wValueType;
  value->dwSize = size;
  value->pValue = values;
  value->dwCount = group.wCount;
  value->bAllocated = allocated;
  return DDD_SUCCESS;
}
