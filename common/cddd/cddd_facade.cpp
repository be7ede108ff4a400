// The questions asked of a printer's device data most often, answered with
// BOOL results and an error word.
#include <cstring>

#include "cddd/cddd.h"

namespace {

// Item numbers for ddd_GetPrinterInfo_orderedItem. Each is read with a fixed byte size that must
// match the receiving variable: 2 bytes for item 4, 1 byte for items 5 and 7.
constexpr DWORD kMaxCopiesItem = 4;
constexpr DWORD kColorItem = 5;
constexpr DWORD kIcmVersionItem = 7;
constexpr LONG kSamePaperTolerance = 10;  // 1 mm

// The error word is optional throughout the facade, so it is written only through here.
void setErr(WORD* err, WORD code) {
  if (err) *err = code;
}

// Both records must exist even for a model without companion file: its companion record is then
// present but not loaded.
bool usable(const CdddHandle* handle) { return handle && handle->pPrimary && handle->pCompanion; }

// Null is returned for a null text as well as for a failed allocation, so a caller that must tell
// the two apart checks the source pointer again, as cdddGetDefaultPaperName and cdddSamePaper do.
LPWSTR copyString(LPCWSTR text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  auto* copy = (LPWSTR)GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR));
  // The terminator is not copied: GPTR fills the block with zeros, and the extra character stays
  // 0.
  if (copy) std::memcpy(copy, text, n * sizeof(WCHAR));
  return copy;
}

// Case-sensitive, and a null string equals nothing, not even another null.
bool wideEqual(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return false;
  while (*a && *a == *b) ++a, ++b;
  // The loop stops at the first difference or at the end of a, so the characters are equal here
  // only when both strings have ended. "A4" against "A4x" stops at 0 and x and is unequal.
  return *a == *b;
}

// The paper record of the setting's default choice.
DddPaper* defaultPaper(CdddHandle* handle, WORD settingId, WORD* err) {
  // Two lookups: the setting's default value first, then the choice holding that value, followed
  // to the record it refers to.
  void* value = nullptr;
  WORD type = 0;
  WORD st = ddma_GetDefaultPDEV(handle->pPrimary, handle->pCompanion, settingId, &value, &type);
  if (st != DDD_SUCCESS) {
    setErr(err, cdddErrSet(st));
    return nullptr;
  }
  WORD kind = 0;
  void* record = cdddGetPaperSizeInfo(handle, settingId, value, &kind, err);
  // The value serves only as search key. It is freed before the record is examined, so that no
  // later return can leak it.
  GlobalFree(value);
  // The default may refer to something other than a paper, whose record must not be read as
  // DddPaper. The lookup itself succeeded and set no error, so the error word is written again
  // here.
  if (record && kind != DDD_CAT_PAPER) {
    cdddGetPaperSizeInfoFree(record);
    setErr(err, CDDD_ERR_ERROR);
    return nullptr;
  }
  return (DddPaper*)record;
}

}  // namespace

BOOL cdddGetDefaultDataInfo(CdddHandle* handle, WORD settingId, DWORD_PTR* value, WORD* type, WORD* err) {
  if (value) *value = 0;
  if (type) *type = 0;
  // The type is required along with the value, because without it the caller could not know
  // whether the value is a string to be freed.
  if (!usable(handle) || !value || !type) {
    setErr(err, CDDD_ERR_ERROR);
    return FALSE;
  }
  void* v = nullptr;
  WORD t = 0;
  WORD st = ddma_GetDefaultPDEV(handle->pPrimary, handle->pCompanion, settingId, &v, &t);
  if (st != DDD_SUCCESS) {
    setErr(err, cdddErrSet(st));
    return FALSE;
  }
  // Only type 6 hands the buffer itself over. It must not be freed here, while any other buffer is
  // used up by the copy below.
  if (t == 6) {
    *value = (DWORD_PTR)v;  // the string itself passes to the caller
  } else {
    DWORD n = 0;
    // Four bytes are taken whatever the type. A paper default of 9 comes out as 9, and a default
    // filling all four bytes, such as 0x02580258, comes out whole.
    std::memcpy(&n, v, sizeof n);  // default buffers hold at least 4 bytes
    *value = n;
    GlobalFree(v);
  }
  *type = t;
  setErr(err, CDDD_ERR_NONE);
  return TRUE;
}

// FALSE means only that the value was 0. A numeric default of 0 gives that answer too and leaves
// nothing to free, so the result is no sign of a leak.
BOOL cdddGetDefaultDataFree(DWORD_PTR value, WORD type) {
  if (!value) return FALSE;
  if (type == 6) GlobalFree((HGLOBAL)value);
  return TRUE;
}

BOOL cdddGetDefaultPDEV(CdddHandle* handle, WORD settingId, void** value, WORD* err) {
  if (value) *value = nullptr;
  if (!usable(handle) || !value) {
    setErr(err, CDDD_ERR_ERROR);
    return FALSE;
  }
  WORD type = 0;
  WORD st = ddma_GetDefaultPDEV(handle->pPrimary, handle->pCompanion, settingId, value, &type);
  setErr(err, cdddErrSet(st));
  return st == DDD_SUCCESS && *value;
}

BOOL cdddGetDefaultPDEVFree(void* value) {
  if (!value) return FALSE;
  GlobalFree(value);
  return TRUE;
}

BOOL cdddGetSelectItemInfo(CdddHandle* handle, WORD settingId, WORD* selectionMethod, DWORD* itemCount,
                           LPWSTR* name, void** option, WORD* err) {
  if (selectionMethod) *selectionMethod = 0;
  if (itemCount) *itemCount = 0;
  if (name) *name = nullptr;
  if (option) *option = nullptr;
  if (!usable(handle) || !option) {
    setErr(err, CDDD_ERR_ERROR);
    return FALSE;
  }
  WORD category = 0;
  DDMIDtoCategory(settingId, nullptr, &category, nullptr);
  // Only these two categories have records laid out as DddOption. The check comes before the
  // lookup, so a pseudo id such as DDMID_PSEUDO_PAPER is refused rather than its record misread.
  if (category != DDD_CAT_OPTION_PD && category != DDD_CAT_OPTION_DM) {
    setErr(err, CDDD_ERR_ERROR);
    return FALSE;
  }
  WORD kind = 0;
  void* record = nullptr;
  WORD st = ddma_GetDataX(TRUE, handle->pPrimary, handle->pCompanion, settingId, nullptr, &kind, &record);
  if (st != DDD_SUCCESS) {
    setErr(err, cdddErrSet(st));
    return FALSE;
  }
  auto* opt = (DddOption*)record;
  if (selectionMethod) *selectionMethod = opt->wSelectionMethod;
  if (itemCount) *itemCount = opt->items.wCount;
  if (name) *name = opt->pName;
  *option = opt;
  setErr(err, CDDD_ERR_NONE);
  return TRUE;
}

// ddd_Free gets the address of this function's own parameter, so the caller's pointer is not
// cleared and must not be used afterwards.
BOOL cdddSelectItemInfoFree(void* option) { return option && ddd_Free(&option, DDD_KIND_OWN) == DDD_SUCCESS; }

BOOL cdddGetSelectItemData(CdddHandle* handle, WORD settingId, WORD index, DddGUIData** guiData, WORD* err) {
  if (guiData) *guiData = nullptr;
  if (!usable(handle) || !guiData) {
    setErr(err, CDDD_ERR_ERROR);
    return FALSE;
  }
  WORD st = ddma_GetGUIData(handle->pPrimary, handle->pCompanion, settingId, index, guiData);
  setErr(err, cdddErrSet(st));
  return st == DDD_SUCCESS;
}

// Control data has its own kind for ddd_Free. Option and paper records go with DDD_KIND_OWN, so
// the free functions are not interchangeable.
BOOL cdddSelectItemDataFree(DddGUIData* guiData) {
  void* r = guiData;
  return r && ddd_Free(&r, DDD_KIND_GUIDATA) == DDD_SUCCESS;
}

// Nothing is copied: value, name and icon still belong to the control data and end with
// cdddSelectItemDataFree.
BOOL cdddGetSelectItemForDataTbl(DddGUIData* guiData, void** value, LPWSTR* name, WORD* type,
                                 DddIconRawData** icon) {
  if (!guiData) return FALSE;
  if (value) *value = guiData->pValue;
  if (name) *name = guiData->pName;
  if (type) *type = guiData->wValueType;
  if (icon) *icon = guiData->pIcon;
  return TRUE;
}

BOOL cdddSearchItemData(CdddHandle* handle, WORD settingId, const void* value) {
  if (!usable(handle)) return FALSE;
  WORD category = 0;
  // The category is needed only for the release below, where a file-information answer is freed
  // with kind 0 and any other record with DDD_KIND_OWN.
  DDMIDtoCategory(settingId, value, &category, nullptr);
  WORD kind = 0;
  void* record = nullptr;
  if (ddma_GetDataX(FALSE, handle->pPrimary, handle->pCompanion, settingId, value, &kind, &record) !=
      DDD_SUCCESS)
    return FALSE;
  // Finding the record is the whole answer, so it is released at once.
  ddd_Free(&record, category == DDD_CAT_FILEINFO ? 0 : DDD_KIND_OWN);
  return TRUE;
}

void* cdddGetPaperSizeInfo(CdddHandle* handle, WORD settingId, const void* value, WORD* kind, WORD* err) {
  if (kind) *kind = 0;
  WORD category = 0;
  DDMIDtoCategory(settingId, value, &category, nullptr);
  // File-information ids are refused because their answers are not freed as DDD_KIND_OWN, which is
  // what cdddGetPaperSizeInfoFree uses. The kind output is required, since the caller cannot
  // interpret the record without it.
  if (!usable(handle) || !kind || !value || category == DDD_CAT_FILEINFO) {
    setErr(err, CDDD_ERR_ERROR);
    return nullptr;
  }
  void* record = nullptr;
  WORD k = 0;
  WORD st = ddma_GetDataX(FALSE, handle->pPrimary, handle->pCompanion, settingId, value, &k, &record);
  // A choice of a setting only refers to its paper, so one more step is needed: value 11 of
  // setting 8 finds the choice, and the reference leads to the paper 1480 wide. With
  // DDMID_PSEUDO_PAPER the first lookup gives the paper itself and this step is skipped.
  if (st == DDD_SUCCESS && (k == DDD_CAT_ITEM_PD || k == DDD_CAT_ITEM_DM)) {
    void* target = nullptr;
    st = ddma_GetRefDataX(FALSE, handle->pPrimary, handle->pCompanion, record, &k, &target);
    // The choice is released whether or not its reference could be followed. A failed reference is
    // reported through st below.
    ddd_Free(&record, DDD_KIND_OWN);
    record = target;
  }
  if (st != DDD_SUCCESS) {
    setErr(err, cdddErrSet(st));
    return nullptr;
  }
  *kind = k;
  setErr(err, CDDD_ERR_NONE);
  return record;
}

BOOL cdddGetPaperSizeInfoFree(void* record) {
  return record && ddd_Free(&record, DDD_KIND_OWN) == DDD_SUCCESS;
}

BOOL cdddGetPaperSize(CdddHandle* handle, WORD settingId, const void* value, WORD* minWidth, WORD* minLength,
                      WORD* maxWidth, WORD* maxLength, WORD* err) {
  WORD* outs[] = {minWidth, minLength, maxWidth, maxLength};
  // Cleared before the lookup, so every failure leaves zeros in the sizes the caller asked for.
  for (WORD* o : outs)
    if (o) *o = 0;
  WORD kind = 0;
  void* record = cdddGetPaperSizeInfo(handle, settingId, value, &kind, err);
  if (!record) return FALSE;
  // The lookup can succeed with a record that has no paper size, such as a tray. Its success code
  // is then replaced by an error.
  if (kind != DDD_CAT_PAPER) {
    cdddGetPaperSizeInfoFree(record);
    setErr(err, CDDD_ERR_ERROR);
    return FALSE;
  }
  auto* paper = (DddPaper*)record;
  if (minWidth) *minWidth = paper->paperLower.x;
  if (minLength) *minLength = paper->paperLower.y;
  if (maxWidth) *maxWidth = paper->paperUpper.x;
  if (maxLength) *maxLength = paper->paperUpper.y;
  cdddGetPaperSizeInfoFree(record);
  return TRUE;
}

BOOL cdddGetDefaultPaperSize(CdddHandle* handle, WORD settingId, WORD* width, WORD* length, WORD* err) {
  if (width) *width = 0;
  if (length) *length = 0;
  // Both outputs are required here, whereas cdddGetPaperSize lets each one be null.
  if (!usable(handle) || !width || !length) {
    setErr(err, CDDD_ERR_ERROR);
    return FALSE;
  }
  DddPaper* paper = defaultPaper(handle, settingId, err);
  if (!paper) return FALSE;
  *width = paper->paperLower.x;
  *length = paper->paperLower.y;
  cdddGetPaperSizeInfoFree(paper);
  setErr(err, CDDD_ERR_NONE);
  return TRUE;
}

LPWSTR cdddGetDefaultPaperName(CdddHandle* handle, WORD settingId, WORD* err) {
  if (!usable(handle)) {
    setErr(err, CDDD_ERR_ERROR);
    return nullptr;
  }
  DddPaper* paper = defaultPaper(handle, settingId, err);
  if (!paper) return nullptr;
  LPWSTR name = copyString(paper->pName);
  // A missing copy has two causes: the paper has a name but memory ran out, or the paper has no
  // name. The paper's own pointer decides, so this must come before the record is freed.
  WORD code = name ? CDDD_ERR_NONE : paper->pName ? CDDD_ERR_NO_MEMORY : CDDD_ERR_ERROR;
  cdddGetPaperSizeInfoFree(paper);
  setErr(err, code);
  return name;
}

BOOL cdddSamePaper(CdddHandle* handle, WORD settingId, WORD mode, const CdddPaperKey* key,
                   CdddPaperKey* answer, WORD* err) {
  // Overwritten without freeing, so an answer still holding a name from an earlier call must go
  // through cdddSamePaperFree first.
  if (answer) std::memset(answer, 0, sizeof *answer);
  if (!usable(handle) || !key || !answer || (mode == CDDD_SAME_PAPER_NAME && !key->pName)) {
    setErr(err, CDDD_ERR_ERROR);
    return FALSE;
  }
  DWORD count = 0;
  void* option = nullptr;
  if (!cdddGetSelectItemInfo(handle, settingId, nullptr, &count, nullptr, &option, err)) return FALSE;
  // The option record was needed only for its item count.
  cdddSelectItemInfoFree(option);
  // Choices start at 1, because index 0 is the setting itself. The counter is wider than the WORD
  // index, so that even a count of 65535 ends the loop.
  for (DWORD index = 1; index <= count; ++index) {
    DddGUIData* gui = nullptr;
    // A choice that cannot be read ends the whole search with its error, unlike a choice without a
    // paper, which is passed over.
    if (!cdddGetSelectItemData(handle, settingId, (WORD)index, &gui, err)) return FALSE;
    WORD kind = 0;
    // A choice without a paper behind it (e.g. "same as the input paper")
    // is no candidate.
    void* record =
        gui->pValue ? cdddGetPaperSizeInfo(handle, settingId, gui->pValue, &kind, nullptr) : nullptr;
    // Only now, because the value used as search key above lies in the control data.
    cdddSelectItemDataFree(gui);
    if (!record) continue;
    auto* paper = (DddPaper*)record;
    bool match = false;
    if (kind == DDD_CAT_PAPER) {
      switch (mode) {
        case CDDD_SAME_PAPER_ID:
          match = paper->hdr.wID == key->wPaperID;
          break;
        case CDDD_SAME_PAPER_SIZE:
          // Only the paper's minimum size is compared, and a turned key matches too: 2970 x 2105
          // finds the A4 paper of 2100 x 2970.
          match = cdddIsSamePaperSize(paper->paperLower.x, paper->paperLower.y, key->wWidth, key->wLength);
          break;
        case CDDD_SAME_PAPER_NAME:
          match = wideEqual(paper->pName, key->pName);
          break;
        // An unknown mode matches nothing, so the search runs through and ends with
        // CDDD_ERR_NO_ITEM.
        default:
          break;
      }
    }
    if (match) {
      // The answer is the paper's own data, not the key's: a key given turned or a little off
      // returns the paper's exact size in its own orientation.
      answer->wPaperID = paper->hdr.wID;
      answer->wWidth = paper->paperLower.x;
      answer->wLength = paper->paperLower.y;
      answer->pName = copyString(paper->pName);
      // A paper without a name is a valid match with a null name. Only a name that could not be
      // copied makes the call fail.
      bool lost = paper->pName && !answer->pName;
      cdddGetPaperSizeInfoFree(record);
      if (lost) {
        std::memset(answer, 0, sizeof *answer);
        setErr(err, CDDD_ERR_NO_MEMORY);
        return FALSE;
      }
      setErr(err, CDDD_ERR_NONE);
      return TRUE;
    }
    cdddGetPaperSizeInfoFree(record);
  }
  setErr(err, CDDD_ERR_NO_ITEM);
  return FALSE;
}

// FALSE also for a match whose paper had no name. The pointer is cleared, so a second call frees
// nothing.
BOOL cdddSamePaperFree(CdddPaperKey* answer) {
  if (!answer || !answer->pName) return FALSE;
  GlobalFree(answer->pName);
  answer->pName = nullptr;
  return TRUE;
}

BOOL cdddIsSamePaperSize(LONG width1, LONG length1, LONG width2, LONG length2) {
  // Equal sides count as neither orientation, so a square is compared crosswise: 2100 x 2100
  // against 2105 x 2095 compares 2100 with 2095 and 2100 with 2105, and agrees.
  bool sameOrientation = (width1 > length1 && width2 > length2) || (width1 < length1 && width2 < length2);
  LONG a = sameOrientation ? width2 : length2;
  LONG b = sameOrientation ? length2 : width2;
  // The limit is inclusive: 2970 and 2980 agree, 2970 and 2981 do not.
  auto within = [](LONG x, LONG y) { return (x > y ? x - y : y - x) <= kSamePaperTolerance; };
  return within(width1, a) && within(length1, b);
}

LPWSTR cdddGetModelName(CdddHandle* handle, WORD* err) {
  if (!usable(handle)) {
    setErr(err, CDDD_ERR_ERROR);
    return nullptr;
  }
  WORD kind = 0;
  void* name = nullptr;
  // Id 1 is the model name and takes no value. The string found passes to the caller, who frees it
  // with GlobalFree as cddd_Open does.
  WORD st = ddma_GetDataX(FALSE, handle->pPrimary, handle->pCompanion, 1, nullptr, &kind, &name);
  setErr(err, cdddErrSet(st));
  return st == DDD_SUCCESS ? (LPWSTR)name : nullptr;
}

INT cdddGetMaxCopies(CdddHandle* handle) {
  if (!usable(handle)) return 0;
  WORD copies = 0;
  if (ddd_GetPrinterInfo_orderedItem(handle->pPrimary, kMaxCopiesItem, 2, 0, &copies) != DDD_SUCCESS)
    return 0;
  return copies;
}

INT cdddGetPrinterColor(CdddHandle* handle) {
  if (!usable(handle)) return -1;
  BYTE color = 0;
  // A stored 0 counts as no capability and gives the same -1 as an item that cannot be read.
  if (ddd_GetPrinterInfo_orderedItem(handle->pPrimary, kColorItem, 1, 0, &color) != DDD_SUCCESS || color == 0)
    return -1;
  // Only exactly 2 means colour; other nonzero values, 18 or 255 for instance, give 1.
  return color == 2 ? 2 : 1;
}

INT cdddGetICMVersion(CdddHandle* handle) {
  if (!usable(handle)) return -1;
  BYTE version = 0;
  if (ddd_GetPrinterInfo_orderedItem(handle->pPrimary, kIcmVersionItem, 1, 0, &version) != DDD_SUCCESS)
    return -1;
  // The item is one byte, so a version is 0 to 255 and cannot be confused with the -1 for failure.
  return version;
}

bool cddd_GetPlainDllName(HANDLE hPrinter, DWORD dllType, std::u16string& name) {
  name.clear();
  if (!hPrinter) return false;
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return false;
  LPWSTR text = nullptr;
  // The null test must come before the name check. A name that fails the check is still freed
  // below.
  bool ok = ddd_GetDLLName(cddd->pPrimary, dllType, &text) == 0 && text && DFILE_IsPlainFileName(text);
  // Copied before the text is freed and the device data closed.
  if (ok) name = text;
  if (text) ddd_Free((void**)&text, 0);
  cddd_Close(cddd);
  return ok;
}
