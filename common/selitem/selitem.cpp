// Building, reading and freeing select information, the setters the
// handlers fill it with, and the text form of a value.
#include "selitem/selitem.h"

#include <cstring>
#include <string_view>

#include "core/wtext.h"
#include "forms/forms.h"
#include "selitem/selitem_internal.h"
#include "settings/ddm_access.h"
#include "util/ordered_sprintf.h"
#include "util/qmlib.h"

namespace {

using cdmsel::clearItemValue;
using cdmsel::copyString;
using cdmsel::setItemValue;

constexpr INT kItemTextChars = 256;  // text of a list choice
constexpr INT kMaxUserPapers = 20;
// The choice of a paper list that stands for the tray's own paper size.
constexpr DWORD kTraySizePaper = 275;

// The record is passed along because a list of strings owns its values while other choices hold
// plain numbers. Zeroing the slot at the end leaves no freed text or handle behind in it.
void clearItem(const cdmSelectInfo* info, cdmSelectItem* item) {
  if (item->text) GlobalFree(item->text);
  clearItemValue(info, item);
  if (item->icon) DestroyIcon(item->icon);
  if (item->palette) DeleteObject(item->palette);
  *item = {};
}

// The size text of a user-defined paper: resource 703 with the width and the
// length in whole millimetres, given to it either as texts (two "%s") or as
// numbers (two "%d" or "%u"). False when the resource text is missing or of
// neither form.
bool sizeText(HINSTANCE resource, DWORD width, DWORD length, WCHAR (&out)[kItemTextChars]) {
  // Emptied first, so a caller that gets false finds an empty text.
  out[0] = 0;
  WCHAR format[kItemTextChars] = {};
  if (!resource || LoadStringW(resource, IDS_CDM_USERPAPER_SIZE, format, kItemTextChars) <= 0) return false;
  // wsprintfW writes at most 1024 characters, so the text is formatted in a buffer of that size
  // and then copied into the smaller out.
  WCHAR text[1024];
  // The format comes from a resource, so its conversions are matched with the argument types
  // before it reaches wsprintfW; a "%s" given a number would be read as a pointer. The sizes are
  // in tenths of a millimetre: 2100 by 2970 gives "210" and "297".
  if (FormatHoldsConversions(format, u"ss")) {
    WCHAR w[12], l[12];
    wsprintfW(w, u"%u", width / 10);
    wsprintfW(l, u"%u", length / 10);
    wsprintfW(text, format, w, l);
  } else if (FormatHoldsConversions(format, u"dd") || FormatHoldsConversions(format, u"uu")) {
    wsprintfW(text, format, (INT)(width / 10), (INT)(length / 10));
  } else {
    return false;
  }
  wtext_Copy(out, kItemTextChars, text);
  return true;
}

// The copy is made before the old text is freed, so when memory runs out the choice still owns its
// former text.
bool replaceText(cdmSelectItem* item, LPCWSTR text) {
  LPWSTR copy = copyString(text);
  if (!copy) return false;
  if (item->text) GlobalFree(item->text);
  item->text = copy;
  return true;
}

bool isPaperList(WORD id) {
  return id == 0x008 || id == 0x106 || id == 0x720 || (id >= 0x1801 && id <= 0x180a);
}

// A returned 0 can be a real value, so *ok tells whether the read worked. Strings and font records
// are refused because they have no number to convert.
DWORD readNumber(WORD id, LPVOID devmode, LPVOID printerData, bool* ok) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  *ok = ddm_GetValue(id, devmode, printerData, &type, &size, &v) == DDM_OK && type != DDMT_STRING &&
        type != DDMT_LOGFONT;
  return *ok ? cdmDmConvertDWORD(type, &v) : 0;
}

// Paper lists show each user-defined paper with its name and size, and the
// tray's own size for the choice that stands for it. A missing size text
// leaves a choice as the device data names it; only a lack of memory fails.
bool editPaperTexts(cdmSelectInfo* info, HINSTANCE resource, LPVOID devmode, LPVOID printerData) {
  // The choices of a free input are limits and those of a string list are pointers, so neither may
  // be read as paper numbers below.
  if (!isPaperList(info->id) || info->method == CDM_SELMETHOD_INPUT || info->valueType == DDMT_STRING)
    return true;
  INT userPapers = 0;
  bool trayDone = false;
  for (INT i = 0; i < info->count; ++i) {
    cdmSelectItem* item = &info->items[i];
    const auto paper = (WORD)item->value;
    // The range test keeps the cast to WORD honest: a value of 0x10005 would otherwise be taken
    // for paper 5. The count goes up before the lookup, so a paper that is not found also uses one
    // of the 20 places, and papers past the limit keep the text they have.
    if (item->value <= 0xFFFF && qmLib_IsUsrDefPaper(paper) && userPapers < kMaxUserPapers && printerData) {
      ++userPapers;
      DWORD width = 0, length = 0;
      LPCWSTR name = nullptr;
      WORD value = paper;
      if (!cdmSearchDefineInfo(&value, DDMT_WORD, printerData, &width, &length, &name) || !name) continue;
      WCHAR size[kItemTextChars];
      if (!sizeText(resource, width, length, size)) continue;
      WCHAR text[1024];
      wsprintfW(text, u"%s %s", name, size);
      if (!replaceText(item, text)) return false;
    } else if (item->value == kTraySizePaper && !trayDone) {
      // Set before the lookups, so a later choice with the same value is left alone even when this
      // one finds no size.
      trayDone = true;
      WORD widthId = 0, lengthId = 0;
      if (!ioBinLib_GetDimIdByConfigTray(info->id, &widthId, &lengthId)) continue;
      bool ok1 = false, ok2 = false;
      DWORD width = readNumber(widthId, devmode, printerData, &ok1);
      DWORD length = readNumber(lengthId, devmode, printerData, &ok2);
      WCHAR size[kItemTextChars];
      if (!ok1 || !ok2 || !sizeText(resource, width, length, size)) continue;
      if (!replaceText(item, size)) return false;
    }
  }
  return true;
}

// The arguments of both entry points in one bundle. The pointers are borrowed; create frees none
// of them.
struct Build {
  HANDLE hPrinter;
  CdddHandle* cddd;
  WORD id;
  HINSTANCE resource;
  INT nameCount;
  const LPCWSTR* names;
  LPVOID devmode;
  LPVOID printerData;
};

// The choices from the device data's items 1 .. count.
bool itemsFromDeviceData(const Build& b, cdmSelectInfo* info) {
  for (INT i = 0; i < info->count; ++i) {
    cdmSelectItem* item = &info->items[i];
    DddGUIData* gui = nullptr;
    WORD err = 0;
    // Device data numbers its items from 1 while the array starts at 0, so choice 0 reads item 1.
    if (!cdddGetSelectItemData(b.cddd, b.id, (WORD)(i + 1), &gui, &err)) {
      // A free input's third choice carries nothing of its own.
      if (info->method == CDM_SELMETHOD_INPUT && i == 2 && err == CDDD_ERR_NO_ITEM) continue;
      return false;
    }
    void* value = nullptr;
    LPWSTR name = nullptr;
    WORD type = 0;
    DddIconRawData* icon = nullptr;
    cdddGetSelectItemForDataTbl(gui, &value, &name, &type, &icon);
    // Failures from here on are noted rather than returned, so that the item data is freed on
    // every path. Name, value and picture come out of that data and must be used before it goes.
    bool ok = true;
    if (name && !(item->text = copyString(name))) ok = false;
    // The third choice of a free input takes a text at most; its value stays zero.
    if (ok && !(info->method == CDM_SELMETHOD_INPUT && i == 2)) ok = setItemValue(info, item, value, type);
    // A picture the icon cannot be made of leaves the choice without icon.
    if (ok && icon) cdmCreateSelectItemIcon(b.resource, icon, &item->icon, &item->palette);
    cdddSelectItemDataFree(gui);
    if (!ok) return false;
  }
  return true;
}

cdmSelectInfo* create(const Build& b, bool withItems) {
  // The zero fill matters: when a later step fails, cdmSelectInfoFree must find null pointers for
  // whatever was not yet filled in.
  auto* info = (cdmSelectInfo*)GlobalAlloc(GPTR, sizeof(cdmSelectInfo));
  if (!info) return nullptr;
  info->id = b.id;
  const CdmDmDataFunc* row = cdmSerchDmDataFuncTbl(b.id);
  cdmEnumItemData enumData{};
  CdmParam request{};
  request.devmode = b.devmode;
  request.printerData = b.printerData;
  request.selectInfo = info;
  request.resource = b.resource;
  request.nameCount = b.nameCount;
  request.names = b.names;
  request.enumData = &enumData;

  bool ok = cdmCreateEnumItemData(b.hPrinter, b.id, &enumData, b.cddd) != 0;
  if (ok) {
    // Method, count and name come from the handler, which writes them through request.selectInfo,
    // or from the device data. The source of the choices is decided separately further down, so a
    // setting may mix the two.
    if (cdmIsFuncSupported(row, CDM_MODE_SELINFO)) {
      ok = row->pFunc->pFunc && row->pFunc->pFunc(b.cddd, CDM_MODE_SELINFO, b.id, &request);
    } else {
      WORD method = 0, err = 0;
      DWORD count = 0;
      LPWSTR name = nullptr;
      void* option = nullptr;
      ok = cdddGetSelectItemInfo(b.cddd, b.id, &method, &count, &name, &option, &err) != 0;
      if (ok) {
        info->method = method;
        info->count = (INT)count;
        if (name && !(info->name = copyString(name))) ok = false;
        cdddSelectItemInfoFree(option);
      }
    }
  }
  // A device data count above 0x7FFFFFFF turns negative in the cast to INT and is refused here,
  // before it can size the array.
  ok = ok && info->count >= 0;
  if (ok && withItems && info->count > 0) {
    // Zero-filled as well, so a list that fails halfway can be freed over its full count.
    info->items = (cdmSelectItem*)GlobalAlloc(GPTR, (size_t)info->count * sizeof(cdmSelectItem));
    ok = info->items != nullptr;
    if (ok && cdmIsFuncSupported(row, CDM_MODE_SELITEM)) {
      for (INT i = 0; ok && i < info->count; ++i) {
        request.index = i;
        ok = row->pFunc->pFunc && row->pFunc->pFunc(b.cddd, CDM_MODE_SELITEM, b.id, &request);
      }
    } else if (ok) {
      ok = itemsFromDeviceData(b, info);
    }
    // Runs after either source has filled the choices, since it reads their values and replaces
    // texts already set.
    if (ok) ok = editPaperTexts(info, b.resource, b.devmode, b.printerData);
  }
  // The request points to this data, so it is released after the last handler call, on success and
  // failure alike.
  cdmDestroyEnumItemData(&enumData);
  if (!ok) {
    cdmSelectInfoFree(info);
    return nullptr;
  }
  return info;
}

}  // namespace

cdmSelectInfo* cdmCreateSelectItemInfo(HANDLE hPrinter, CdddHandle* cddd, WORD settingId, HINSTANCE resource,
                                       INT nameCount, const LPCWSTR* names, LPVOID devmode,
                                       LPVOID printerData) {
  return create({hPrinter, cddd, settingId, resource, nameCount, names, devmode, printerData}, true);
}

cdmSelectInfo* local_CreateSelectInfoExceptItemInfo(HANDLE hPrinter, CdddHandle* cddd, WORD settingId,
                                                    HINSTANCE resource, INT nameCount, const LPCWSTR* names,
                                                    LPVOID devmode, LPVOID printerData) {
  return create({hPrinter, cddd, settingId, resource, nameCount, names, devmode, printerData}, false);
}

INT cdmSelectInfoFree(cdmSelectInfo* info) {
  if (!info) return 0;
  if (info->name) GlobalFree(info->name);
  if (info->items) {
    // The count must still be the one the array was allocated with, because it bounds this loop.
    // The record itself goes last, as clearItem reads it.
    for (INT i = 0; i < info->count; ++i) clearItem(info, &info->items[i]);
    GlobalFree(info->items);
  }
  GlobalFree(info);
  return 1;
}

// ---- Readers ----------------------------------------------------------------------

LPCWSTR cdmGetSelectFuncName(const cdmSelectInfo* info) { return info ? info->name : nullptr; }
cdmSelectItem* cdmGetSelectItem(const cdmSelectInfo* info) { return info ? info->items : nullptr; }

cdmSelectItem* cdmGetSelectItemData(const cdmSelectInfo* info, INT index) {
  // A record made without its choices keeps its count but has no array, so a valid index alone is
  // not enough.
  if (!info || !info->items || index < 0 || index >= info->count) return nullptr;
  return &info->items[index];
}

// The pointer leads into the record itself and is valid until the record is freed.
const void* cdmGetSelectItemDevData(const cdmSelectInfo* info, INT index) {
  cdmSelectItem* item = cdmGetSelectItemData(info, index);
  return item ? &item->value : nullptr;
}

LPCWSTR cdmGetSelectItemName(const cdmSelectInfo* info, INT index) {
  cdmSelectItem* item = cdmGetSelectItemData(info, index);
  return item ? item->text : nullptr;
}

const void* cdmGetSelectItemDevDataByItemName(const cdmSelectInfo* info, LPCWSTR text) {
  if (!info || !info->items || !text) return nullptr;
  for (INT i = 0; i < info->count; ++i) {
    LPCWSTR t = info->items[i].text;
    // The whole text must match, including case; choices without a text are passed over.
    if (t && std::u16string_view(t) == std::u16string_view(text)) return &info->items[i].value;
  }
  return nullptr;
}

// The record keeps ownership: cdmSelectInfoFree destroys the icon, so a caller must neither
// destroy it nor use it afterwards. The same holds for the palette below.
HICON cdmGetIconHandle(const cdmSelectInfo* info, INT index) {
  cdmSelectItem* item = cdmGetSelectItemData(info, index);
  return item ? item->icon : nullptr;
}

HPALETTE cdmGetPaletteHandle(const cdmSelectInfo* info, INT index) {
  cdmSelectItem* item = cdmGetSelectItemData(info, index);
  return item ? item->palette : nullptr;
}

WORD cdmGetSelMethod(const cdmSelectInfo* info) { return info ? info->method : 0; }

// Changes the method field alone; choices already built are not rebuilt.
INT cdmSetSelMethod(cdmSelectInfo* info, WORD method) {
  if (!info) return 0;
  info->method = method;
  return 1;
}

// The -1 sets a missing record apart from one that has no choices, which gives 0.
INT cdmGetSelectItemNum(const cdmSelectInfo* info) { return info ? info->count : -1; }

// ---- Text of a value ----------------------------------------------------------------

LPWSTR cdmDmConvertStr(WORD type, const void* value, LPWSTR destination) {
  if (!value || !destination) return nullptr;
  switch (type) {
    case DDMT_BOOL:
    case DDMT_SHORT:
    case DDMT_WORD:
    case DDMT_BYTE:
    case DDMT_INT:
      // The longest result is "-2147483648", 11 characters and the terminator, which is why 12 are
      // enough for a number.
      wsprintfW(destination, u"%d", cdmDmConvertINT(type, value));
      return destination;
    case DDMT_LONG:
    case DDMT_DWORD:
      wsprintfW(destination, u"%ld", cdmDmConvertINT(type, value));
      return destination;
    case DDMT_STRING: {
      // One more level of indirection than for numbers, matching the value slot that
      // cdmGetSelectItemDevData returns for a list of strings.
      LPCWSTR s = *(LPCWSTR const*)value;
      if (!s) return nullptr;
      size_t n = 0;
      while (s[n]) ++n;
      // The terminator moves along: "abc" takes 4 characters, 8 bytes. memmove allows the
      // destination to overlap the source string.
      std::memmove(destination, s, (n + 1) * sizeof(WCHAR));
      return destination;
    }
    default:
      return nullptr;
  }
}
