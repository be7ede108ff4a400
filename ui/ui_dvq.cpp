// The configuration and address queries: opening the device, reading values,
// the items of the device data's device-query records, and the result record.
#include "ui_dvq.h"

#include <cstring>
#include <string>

#include "dddquery/ddd_query.h"
#include "defaults/cdm_values.h"
#include "startup/startup.h"
#include "ui_com.h"
#include "ui_dvq_internal.h"

// The trays step (ui_dvq_tray.cpp).
INT local_GetInputTrayInfo(CdddHandle* cddd, HANDLE device, const std::vector<DvqItemInfo>& firstList,
                           INT userPaperNum, const DvqUserPaper* userPapers,
                           std::vector<DvqItemInfo>& trayList);

namespace {

constexpr UINT kLangIdString = 5146;
constexpr DWORD kDllTypeLibrary = 6, kDllTypeOpen1 = 7, kDllTypeOpen2 = 8;
constexpr DWORD kSelectionItem = 40;
// Bit 0x1 picks the index passed to the device and 0x8 blanks the stored value. The remaining bits
// each choose a lookup rule in itemSpecial, which tests them in a fixed order, so only the first
// matching rule applies.
constexpr WORD kFlagUseIndex = 0x1, kFlagStoreZero = 0x8, kFlagRomVersion = 0x40, kFlagMemoryLevel = 0x80,
               kFlagFaxExtMemory = 0x100, kFlagPaperSizeGroup = 0x200, kFlagTrayModule = 0x400,
               kFlagTrayModule2 = 0x1000;
// Each name of a tray-module record gets one bit of a DWORD, so 32 names is the limit.
constexpr WORD kMaxTrayModuleStrings = 32;

// The result is a global block that the caller must free with GlobalFree; null text and a failed
// conversion both give null.
LPSTR toAnsi(LPCWSTR text) {
  LPSTR out = nullptr;
  INT length = 0;
  if (!text || !uiComWideCharToMultiByte_forDeviceUI(text, &out, &length)) return nullptr;
  return out;
}

void freeAnsi(LPSTR& text) {
  if (text) GlobalFree(text);
  text = nullptr;
}

size_t wideLength(LPCWSTR text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

LPWSTR copyWide(LPCWSTR text) {
  size_t n = wideLength(text);
  // One character more than the text is allocated, and GPTR zeroes the block, so copying n
  // characters leaves the terminator in place.
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR));
  if (out) std::memcpy(out, text, n * sizeof(WCHAR));
  return out;
}

// Closes an open device when the operation ends.
struct DeviceHolder {
  HANDLE device;
  explicit DeviceHolder(HANDLE d) : device(d) {}
  // A copied holder would close the same handle a second time.
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;
  ~DeviceHolder() {
    if (device) DEVARO_CloseDevice(device);
  }
};

// Only a type 6 item holds a pointer in its value; for other types the same slot is a plain number
// and must not reach GlobalFree.
void freeItems(std::vector<DvqItemInfo>& items) {
  for (DvqItemInfo& item : items)
    if (item.wType == 6 && item.value) GlobalFree((HGLOBAL)item.value);
  items.clear();
}

// Owns the partial lists of a query until they pass into the result.
struct ItemLists {
  std::vector<DvqItemInfo> address, first, tray, second;
  ~ItemLists() {
    freeItems(address);
    freeItems(first);
    freeItems(tray);
    freeItems(second);
  }
};

// ---- Items of the device-query records -------------------------------------------

// A value of a special pair copied into an item's value slot (strings are
// copied, since the record they live in is freed).
bool setPairValue(const DvqSpecialEntry& pair, DvqItemInfo& item) {
  if (pair.wValueType == 6) {
    // A null string is stored as a new empty string, so that null from copyWide can only mean that
    // memory ran out.
    LPWSTR copy = copyWide(pair.value ? (LPCWSTR)pair.value : u"");
    if (!copy) return false;
    item.value = (DWORD_PTR)copy;
    return true;
  }
  // Starts at zero so that the bytes a narrower type does not write stay zero in the item.
  DWORD_PTR slot = 0;
  if (!cdmSetData(pair.wValueType, &slot, &pair.value)) return false;
  item.value = slot;
  return true;
}

DWORD pairKey(const DvqSpecialEntry& pair) { return cdmDmConvertDWORD(pair.wKeyType, &pair.key); }

bool readInteger(HANDLE device, LPCWSTR name, DWORD index, LONG* value) {
  return local_DvqGetValue(DVQ_KIND_INTEGER, device, name, index, value) == 1;
}

// Results of the item makers: an item, no item (the record is passed over),
// or an allocation failure that ends the query.
enum class ItemResult { Item, None, NoMemory };

ItemResult itemCommon(HANDLE device, DddDvqQuery* q, DWORD index, WORD flag, DvqItemInfo& item) {
  LPWSTR name = nullptr;
  // A plain record must name exactly one device value; with none or several the record is passed
  // over.
  if (q->strings.wCount != 1 || ddd_GetQueryString(q, 1, &name) != DDD_SUCCESS) return ItemResult::None;
  item = DvqItemInfo{q->wSecond, q->wValueType, q->wValueSize, 0};
  bool isString = q->wByte == DVQ_KIND_STRING;
  // The kind asked of the device and the stored type must agree about being a string. Otherwise a
  // number could end up in a type 6 item and later be freed as a pointer.
  if (isString != (q->wValueType == 6)) return ItemResult::None;
  if (isString) {
    WCHAR text[DVQ_VALUE_CHARS] = {};
    if (!local_DvqGetValue(q->wByte, device, name, index, text)) return ItemResult::None;
    // With the store-zero flag the device has still been asked: an unreadable value yields no
    // item, while a readable one is stored as an empty string, or as 0 in the numeric branch
    // below.
    LPWSTR copy = copyWide(flag & kFlagStoreZero ? u"" : text);
    if (!copy) return ItemResult::NoMemory;
    item.value = (DWORD_PTR)copy;
    // The size is in bytes and includes the terminator: two characters give 2 * 2 + 2 = 6.
    item.dwSize = (DWORD)(2 * wideLength(copy) + 2);
    return ItemResult::Item;
  }
  // Boolean and both integer kinds deliver exactly four bytes, so one DWORD serves them all. A
  // negative integer keeps its 32-bit pattern and is not sign-extended in the wider slot.
  DWORD value = 0;
  if (!local_DvqGetValue(q->wByte, device, name, index, &value)) return ItemResult::None;
  item.value = flag & kFlagStoreZero ? 0 : value;
  return ItemResult::Item;
}

// Turns the device's answers into one number and looks it up among the record's key and value
// pairs; the value of the chosen pair becomes the item. The flag decides how the number is formed
// and whether the key must match exactly or may lie above it.
ItemResult itemSpecial(HANDLE device, DddDvqQuery* q, DWORD index, WORD flag, DvqItemInfo& item) {
  std::vector<DvqSpecialEntry> table;
  if (!local_MakeSpecialDataTable(q, table) || table.empty()) return ItemResult::None;
  WORD count = q->strings.wCount;
  // Query strings are numbered from 1, which is why the loops below ask for i + 1.
  auto name = [&](WORD i) {
    LPWSTR text = nullptr;
    return ddd_GetQueryString(q, i, &text) == DDD_SUCCESS ? text : nullptr;
  };
  item = DvqItemInfo{q->wSecond, q->wValueType, q->wValueSize, 0};
  const DvqSpecialEntry* chosen = nullptr;
  bool oneByte = false;
  if (flag & kFlagRomVersion) {
    // local_GetDvqItem_RomVersion
    if (count != 3) return ItemResult::None;
    LONG part[3] = {};
    for (WORD i = 0; i < 3; ++i)
      if (!name(i + 1) || !readInteger(device, name(i + 1), index, &part[i])) return ItemResult::None;
    // The three parts are packed so that versions compare as numbers: 2, 5 and 7 give 2 * 65536 +
    // 5 * 256 + 7 = 132359.
    DWORD version = (DWORD)part[0] * 65536 + (DWORD)part[1] * 256 + (DWORD)part[2];
    // Takes the first pair whose key is strictly above the version, or the last pair when none is.
    // With keys 131072 and 196608, version 132359 takes the second, and so does 131072 itself,
    // since it is not above its own key reversed. The pairs are searched in record order, so keys
    // must ascend for this to find the nearest one.
    chosen = &table.back();
    for (const auto& pair : table)
      if (pairKey(pair) > version) {
        chosen = &pair;
        break;
      }
  } else if (flag & (kFlagMemoryLevel | kFlagFaxExtMemory | kFlagPaperSizeGroup)) {
    // local_GetDvqItem_MemoryLevel, _FaxExtMemory, _PaperSizeGroup
    LONG value = 0;
    if (count != 1 || !name(1) || !readInteger(device, name(1), index, &value)) return ItemResult::None;
    if (flag & kFlagMemoryLevel) {
      // A memory level needs an exactly equal key; without one the record gives no item.
      for (const auto& pair : table)
        if (pairKey(pair) == (DWORD)value) {
          chosen = &pair;
          break;
        }
    } else if (flag & kFlagFaxExtMemory) {
      // Rounds up to the next key, here counting an equal key as a match, and falls back to the
      // last pair. With keys 2, 4 and 8, a value of 3 or 4 takes 4, and 9 takes 8. This too relies
      // on ascending keys.
      chosen = &table.back();
      for (const auto& pair : table)
        if (pairKey(pair) >= (DWORD)value) {
          chosen = &pair;
          break;
        }
    } else {
      // The paper size group matches exactly like the memory level, but only the low byte of the
      // pair's value is kept.
      oneByte = true;
      for (const auto& pair : table)
        if (pairKey(pair) == (DWORD)value) {
          chosen = &pair;
          break;
        }
    }
    if (!chosen) return ItemResult::None;
  } else if (flag & (kFlagTrayModule | kFlagTrayModule2)) {
    // local_GetDvqItem_TrayModuleSelect
    if (count > kMaxTrayModuleStrings) return ItemResult::None;
    // Gathers one yes/no answer per name into a bit mask, the first name in bit 0. With the first
    // and third modules present the mask is 1 + 4 = 5, and the pair with key 5 is chosen. One
    // unreadable answer drops the record, because a partial mask could match the wrong pair.
    DWORD bits = 0;
    for (WORD i = 0; i < count; ++i) {
      DWORD on = 0;
      if (!name(i + 1) || !local_DvqGetValue(DVQ_KIND_BOOLEAN, device, name(i + 1), index, &on))
        return ItemResult::None;
      if (on) bits |= 1u << i;
    }
    oneByte = true;
    for (const auto& pair : table)
      if (pairKey(pair) == bits) {
        chosen = &pair;
        break;
      }
    // Unlike the exact lookups above, a combination without a pair still gives an item, with the
    // value 0 set at initialisation.
    if (!chosen) return ItemResult::Item;  // value 0
  } else {
    return ItemResult::None;
  }
  // Narrows a numeric value to its low byte, so 0x0102 becomes 2. Strings skip this and are copied
  // whole by setPairValue.
  if (oneByte && chosen->wValueType != 6) {
    item.value = (BYTE)cdmDmConvertDWORD(chosen->wValueType, &chosen->value);
    return ItemResult::Item;
  }
  return setPairValue(*chosen, item) ? ItemResult::Item : ItemResult::NoMemory;
}

// local_GetDvqItemInfo: false only when memory ran out.
bool getDvqItemInfo(CdddHandle* cddd, HANDLE device, ItemLists& lists) {
  WORD records = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_DVQ);
  for (WORD i = 1; i <= records; ++i) {
    // The holder lives for one pass of the loop, so whatever an item keeps from the record must
    // have been copied by the end of the pass.
    DddRecordHolder record;
    if (ddd_GetDataByIndexX(TRUE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_DVQ, i, &record.record) !=
        DDD_SUCCESS)
      continue;
    auto* q = (DddDvqQuery*)record.record;
    WORD flag = 0;
    // Records that cannot be read, or whose flags cannot be had, are skipped without failing the
    // query; only lack of memory ends it.
    if (ddd_GetAdditionalFlag(q, &flag) != DDD_SUCCESS) continue;
    DWORD index = flag & kFlagUseIndex ? q->wLast : 0;
    DvqItemInfo item{};
    ItemResult r = q->wByte == DVQ_KIND_SPECIAL ? itemSpecial(device, q, index, flag, item)
                                                : itemCommon(device, q, index, flag, item);
    // Items gathered so far stay in the lists and are freed by the caller's ItemLists.
    if (r == ItemResult::NoMemory) return false;
    if (r == ItemResult::None) continue;
    auto& list = q->wFirst == 3 ? lists.first : lists.second;
    list.push_back(item);
  }
  return true;
}

// A global-block copy of a list; the strings pass into it. False on no memory
// (the strings stay with the vector).
bool takeList(std::vector<DvqItemInfo>& items, DvqItemInfo** out, WORD* count) {
  *out = nullptr;
  *count = 0;
  // An empty list counts as success and is represented by a null pointer with count 0.
  if (items.empty()) return true;
  auto* list = (DvqItemInfo*)GlobalAlloc(GPTR, items.size() * sizeof(DvqItemInfo));
  if (!list) return false;
  std::memcpy(list, items.data(), items.size() * sizeof(DvqItemInfo));
  *out = list;
  *count = (WORD)items.size();
  // The copy is shallow, so both lists point at the same strings for a moment. Clearing the vector
  // without freeItems leaves the new block as their only owner.
  items.clear();
  return true;
}

// local_MakeDvqInfo
DvqInfo* makeDvqInfo(ItemLists& lists) {
  // The zeroed block lets DvqCtl_DelInfo run after a failure at any step, since lists not yet
  // taken are null with count 0.
  auto* info = (DvqInfo*)GlobalAlloc(GPTR, sizeof(DvqInfo));
  if (!info) return nullptr;
  // The record has no field for this count; DvqCtl_DelInfo assumes exactly one address item
  // whenever the pointer is set.
  WORD addressNum = 0;
  if (takeList(lists.address, &info->pAddress, &addressNum) &&
      takeList(lists.first, &info->pFirst, &info->wFirstNum) &&
      takeList(lists.tray, &info->pTray, &info->wTrayNum) &&
      takeList(lists.second, &info->pSecond, &info->wSecondNum))
    return info;
  // Frees the lists already moved into the record; those still in the vectors are freed by
  // ItemLists.
  DvqCtl_DelInfo(info);
  return nullptr;
}

}  // namespace

// ---- Parameters and the open ------------------------------------------------------

DvqConfigFiles* local_GetConfigFiles(CdddHandle* cddd, LPCWSTR portName, LPCWSTR modelName,
                                     LPCWSTR printerName) {
  if (!cddd || !cddd->pPrimary || !portName || !modelName || !printerName) return nullptr;
  // Zeroed so that local_DeleteConfigFiles can free a partly filled record.
  auto* files = (DvqConfigFiles*)GlobalAlloc(GPTR, sizeof(DvqConfigFiles));
  if (!files) return nullptr;
  bool ok = false;
  LPWSTR module = nullptr, open1 = nullptr, open2 = nullptr, selection = nullptr;
  WCHAR dir[MAX_PATH + 1] = {};
  if (qmlib_GetDriverDirectory(dir, sizeof dir) &&
      ddd_GetDLLName(cddd->pPrimary, kDllTypeLibrary, &module) == DDD_SUCCESS &&
      ddd_GetDLLName(cddd->pPrimary, kDllTypeOpen1, &open1) == DDD_SUCCESS &&
      ddd_GetDLLName(cddd->pPrimary, kDllTypeOpen2, &open2) == DDD_SUCCESS &&
      ddd_GetPrinterInfo_orderedString(cddd->pPrimary, kSelectionItem, 0, &selection) == DDD_SUCCESS) {
    // No separator is added here, so the directory has to end with one already.
    std::u16string path = std::u16string(dir) + module;
    files->pPortName = toAnsi(portName);
    files->pModelName = toAnsi(modelName);
    files->pLibraryPath = toAnsi(path.c_str());
    files->pOpenName1 = toAnsi(open1);
    files->pOpenName2 = toAnsi(open2);
    files->pSelection = toAnsi(selection);
    files->pPrinterName = toAnsi(printerName);
    // The conversions are checked together at the end; a single missing string rejects the whole
    // record.
    ok = files->pPortName && files->pModelName && files->pLibraryPath && files->pOpenName1 &&
         files->pOpenName2 && files->pSelection && files->pPrinterName;
  }
  // The device-data strings are released on success and failure alike, since the record holds its
  // own ANSI copies. Those never obtained are still null and are skipped.
  for (LPWSTR* s : {&module, &open1, &open2, &selection})
    if (*s) ddd_Free((void**)s, 0);
  if (!ok) {
    local_DeleteConfigFiles(files);
    return nullptr;
  }
  return files;
}

INT local_DeleteConfigFiles(DvqConfigFiles* files) {
  if (!files) return 0;
  for (LPSTR* s : {&files->pPortName, &files->pModelName, &files->pLibraryPath, &files->pOpenName1,
                   &files->pOpenName2, &files->pSelection, &files->pPrinterName})
    freeAnsi(*s);
  GlobalFree(files);
  return 1;
}

// Takes ownership of the record and frees it whether or not the device opens, so the caller must
// not touch it afterwards. The result is either null or a device that has been selected and that
// the caller must close.
HANDLE local_DVQ_GetHandle(HWND owner, DvqConfigFiles* files, INT mode, LPCWSTR tryAddress) {
  if (!files) return nullptr;
  HANDLE device = nullptr;
  if (DEVARO_StubInit(files->pLibraryPath))
    device = DEVARO_OpenDevice(files->pOpenName1, files->pOpenName2, 0);
  if (device) {
    bool ok = false;
    // Room for four digits and the terminator.
    WCHAR lang[5] = {};
    if (LoadStringW(resource_get_hInstance(), kLangIdString, lang, 5) > 0) {
      DWORD language = 0;
      // Reads decimal digits up to the first other character, so "1033" gives 1033 and a text
      // without leading digits gives 0.
      for (const WCHAR* c = lang; *c >= u'0' && *c <= u'9'; ++c) language = language * 10 + (*c - u'0');
      DWORD modeValue = (DWORD)mode;
      // The wrappers answer 0 for success, the reverse of this file's own functions. Language and
      // mode are both required: if either is refused, the device is not selected.
      ok = DEVARO_SetAttribute(device, "_DEVARO_LangId", &language) == 0 &&
           DEVARO_SetAttribute(device, "_DEVARO_Mode", &modeValue) == 0;
    }
    if (ok && mode == DVQ_MODE_ADDRESS && tryAddress && *tryAddress) {
      if (LPSTR address = toAnsi(tryAddress)) {
        // The address to try is only a hint: neither a failed conversion nor a refused attribute
        // stops the selection.
        DEVARO_SetAttribute(device, "_DEVARO_EWSTryAddress", address);
        GlobalFree(address);
      }
    }
    if (ok) {
      DEVARO_SetAttribute(device, "_DEVARO_IconName", files->pPrinterName);
      ok = DEVARO_SelectDevice(device, owner, files->pPortName, files->pModelName, files->pSelection) == 0;
    }
    // A device that opened but could not be set up is closed here, because the caller would see
    // only null and could not close it.
    if (!ok) {
      DEVARO_CloseDevice(device);
      device = nullptr;
    }
  }
  local_DeleteConfigFiles(files);
  return device;
}

// Converts the name, asks the wrapper for the kind and answers 1 only when a value was stored. On
// failure the output is left untouched. It must have room for four bytes for the numeric kinds and
// DVQ_VALUE_CHARS characters for a string; an unlisted kind answers 0.
INT local_DvqGetValue(WORD kind, HANDLE device, LPCWSTR name, DWORD index, LPVOID out) {
  if (!device || !name || !out) return 0;
  LPSTR ansi = toAnsi(name);
  if (!ansi) return 0;
  INT result = 0;
  switch (kind) {
    case DVQ_KIND_BOOLEAN:
    case DVQ_KIND_UINTEGER: {
      DWORD value = 0;
      INT r = kind == DVQ_KIND_BOOLEAN ? DEVARO_GetValueBoolean(device, ansi, index, &value)
                                       : DEVARO_GetValueUInteger(device, ansi, index, &value);
      if (r == 0) {
        std::memcpy(out, &value, sizeof value);
        result = 1;
      }
      break;
    }
    case DVQ_KIND_INTEGER: {
      LONG value = 0;
      if (DEVARO_GetValueInteger(device, ansi, index, &value) == 0) {
        std::memcpy(out, &value, sizeof value);
        result = 1;
      }
      break;
    }
    case DVQ_KIND_STRING: {
      // The answer comes from outside: it must end inside its buffer.
      char buffer[DVQ_VALUE_CHARS] = {};
      if (DEVARO_GetValueString(device, ansi, index, buffer) != 0 || !std::memchr(buffer, 0, sizeof buffer))
        break;
      LPWSTR wide = nullptr;
      INT count = 0;
      if (!uiComMultiByteToWideChar_forDeviceUI(buffer, &wide, &count)) break;
      size_t length = wideLength(wide);
      // The length is checked again after conversion because the caller's buffer is counted in
      // wide characters: at most 255 fit beside the terminator.
      if (length < DVQ_VALUE_CHARS) {
        std::memcpy(out, wide, (length + 1) * sizeof(WCHAR));
        result = 1;
      }
      GlobalFree(wide);
      break;
    }
    default:
      break;
  }
  GlobalFree(ansi);
  return result;
}

// Reads the record's data as alternating keys and values numbered from 1: entries 1 and 2 form the
// first pair, 3 and 4 the second. An odd count or an unreadable entry fails the whole table and
// leaves it empty. String slots point into the record, so the table must not outlive it.
bool local_MakeSpecialDataTable(void* record, std::vector<DvqSpecialEntry>& table) {
  table.clear();
  WORD count = 0;
  if (ddd_GetNumOfDataEx(record, &count) != DDD_SUCCESS || count % 2) return false;
  for (WORD i = 1; i + 1 <= count; i += 2) {
    DvqSpecialEntry entry{};
    DWORD keySize = 0, valueSize = 0;
    void* key = nullptr;
    void* value = nullptr;
    if (ddd_GetDataEx(record, i, &keySize, &entry.wKeyType, &key) != DDD_SUCCESS || !key ||
        ddd_GetDataEx(record, i + 1, &valueSize, &entry.wValueType, &value) != DDD_SUCCESS || !value) {
      table.clear();
      return false;
    }
    // A string's slot receives its pointer; other values are copied by type.
    if (!cdmSetData(entry.wKeyType, &entry.key, key) || !cdmSetData(entry.wValueType, &entry.value, value)) {
      table.clear();
      return false;
    }
    table.push_back(entry);
  }
  return true;
}

// Frees the strings of the type 6 items and then the array itself; the count must match the array,
// since it has no end mark.
INT local_FreeDvqItemInfo(DvqItemInfo* list, WORD count) {
  if (!list) return 0;
  for (WORD i = 0; i < count; ++i)
    if (list[i].wType == 6 && list[i].value) GlobalFree((HGLOBAL)list[i].value);
  GlobalFree(list);
  return 1;
}

// ---- Operations ---------------------------------------------------------------------

INT DvqCtl_GetInfo(HWND owner, CdddHandle* cddd, LPCWSTR portName, LPCWSTR modelName, LPCWSTR printerName,
                   INT userPaperNum, const DvqUserPaper* userPapers, DvqInfo** info) {
  if (!info) return 0;
  *info = nullptr;
  DvqConfigFiles* files = local_GetConfigFiles(cddd, portName, modelName, printerName);
  if (!files) return 0;
  // The holder closes the device on every return below, and the handle call has already disposed
  // of the configuration record.
  DeviceHolder device(local_DVQ_GetHandle(owner, files, DVQ_MODE_CONFIG, nullptr));
  if (!device.device) return 0;
  ItemLists lists;
  // local_GetNetworkInfo
  WCHAR address[DVQ_VALUE_CHARS] = {};
  // The network address is required: if it cannot be read, the whole query fails before any record
  // is looked at.
  if (!local_DvqGetValue(DVQ_KIND_STRING, device.device, u"_DEVARO_NetworkAddress", 0, address)) return 0;
  LPWSTR copy = copyWide(address);
  if (!copy) return 0;
  // From here the list owns the copied string, so the later returns need no cleanup of their own.
  lists.address.push_back(
      DvqItemInfo{DVQ_ID_NETWORK_ADDRESS, 6, (DWORD)(2 * wideLength(copy) + 2), (DWORD_PTR)copy});
  if (!getDvqItemInfo(cddd, device.device, lists)) return 0;
  // Has to follow getDvqItemInfo, because the tray step takes the filled first list as input.
  if (!local_GetInputTrayInfo(cddd, device.device, lists.first, userPaperNum, userPapers, lists.tray))
    return 0;
  *info = makeDvqInfo(lists);
  return *info ? 1 : 0;
}

INT DvqCtl_GetDeviceIPAddress(HWND owner, CdddHandle* cddd, LPCWSTR portName, LPCWSTR modelName,
                              LPCWSTR printerName, LPCWSTR tryAddress, LPWSTR address) {
  if (!address) return 0;
  DvqConfigFiles* files = local_GetConfigFiles(cddd, portName, modelName, printerName);
  if (!files) return 0;
  DeviceHolder device(local_DVQ_GetHandle(owner, files, DVQ_MODE_ADDRESS, tryAddress));
  if (!device.device) return 0;
  // The wrapper writes straight into the caller's buffer, and does so only on success; the holder
  // then closes the device.
  return local_DvqGetValue(DVQ_KIND_STRING, device.device, u"_DEVARO_NetworkAddress", 0, address);
}

INT DvqCtl_DelInfo(DvqInfo* info) {
  if (!info) return 0;
  // The address list carries no count of its own, so a set pointer stands for one item. Null lists
  // are ignored by the helper, which lets a partly built record be freed too.
  local_FreeDvqItemInfo(info->pAddress, info->pAddress ? 1 : 0);
  local_FreeDvqItemInfo(info->pFirst, info->wFirstNum);
  local_FreeDvqItemInfo(info->pTray, info->wTrayNum);
  local_FreeDvqItemInfo(info->pSecond, info->wSecondNum);
  GlobalFree(info);
  return 1;
}
