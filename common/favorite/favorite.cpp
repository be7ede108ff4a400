// The favourites of the per-user store: saved driver DEVMODEs with name,
// comment and kind under "Favorite\UserSel%02d", their slot list
// "Favorite\UserIndex", the base favourites made from the device data, and
// each favourite's own paper margins under "...\PaperMargin".
#include "favorite/favorite.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "core/holders.h"
#include "defaults/cdm_defaults.h"
#include "favorite/favorite_internal.h"
#include "margins/ppmgn.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "upgrade/upgrade.h"
#include "userstore/userstore.h"

namespace {

constexpr WORD kFavoriteListId = 0x9018;  // the device data's favourite list
constexpr DWORD kModelNameChars = 32;
const WCHAR kFavoriteKey[] = u"Favorite";
const WCHAR kUserIndexValue[] = u"UserIndex";

bool validSlot(INT slot) { return slot >= 1 && slot <= USERSEL_MAX_SLOTS; }

std::u16string slotKey(INT slot) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", slot);
  std::u16string key = u"Favorite\\UserSel";
  for (const char* p = digits; *p; ++p) key += (char16_t)*p;
  return key;
}

std::u16string marginKey(INT slot) { return slotKey(slot) + u"\\PaperMargin"; }

// A value of the user's key, read without creating anything.
INT readUserValue(HANDLE hPrinter, const std::u16string& subkey, LPCWSTR valueName, void* buffer,
                  DWORD capacity, DWORD* size, DWORD* type = nullptr) {
  return ReadCurrentUserValue(hPrinter, subkey.c_str(), valueName, buffer, capacity, size, type);
}

// A stored text into a caller's buffer of `chars` characters: 0 unless it is
// a string that fits with its terminator.
INT readUserString(HANDLE hPrinter, const std::u16string& subkey, LPCWSTR valueName, LPWSTR out,
                   DWORD chars) {
  std::vector<WCHAR> text(chars + 1, 0);
  DWORD size = 0, type = 0;
  if (!readUserValue(hPrinter, subkey, valueName, text.data(), chars * sizeof(WCHAR), &size, &type)) return 0;
  if (type != REG_SZ || size % sizeof(WCHAR)) return 0;
  size_t n = size / sizeof(WCHAR);
  if (n && text[n - 1] == 0) --n;
  if (n >= chars) return 0;
  std::memcpy(out, text.data(), n * sizeof(WCHAR));
  out[n] = 0;
  return 1;
}

INT saveUserString(HANDLE hPrinter, const std::u16string& subkey, LPCWSTR valueName, LPCWSTR text,
                   DWORD chars) {
  size_t n = std::char_traits<char16_t>::length(text);
  // What could not be read back into the readers' buffers is refused here.
  if (n >= chars) return 0;
  return SaveCurrentUserData(hPrinter, text, (DWORD)((n + 1) * sizeof(WCHAR)), REG_SZ, subkey.c_str(),
                             valueName);
}

// The model name of a DEVMODE (at most 32 characters, not always terminated
// in a DEVMODE from elsewhere).
bool modelName(LPVOID devmode, LPVOID printerData, std::u16string& name) {
  auto* text = (const WCHAR*)ctl_GetDDMValue(devmode, printerData, DDMID_MODEL_NAME, 6);
  if (!text) return false;
  size_t n = 0;
  while (n < kModelNameChars && text[n]) ++n;
  name.assign(text, n);
  return true;
}

}  // namespace

// ---- slot list -------------------------------------------------------------------

INT SaveCurrentUserUserInfo(HANDLE hPrinter, const WORD* list56) {
  if (!list56) return 1;
  return SaveCurrentUserData(hPrinter, list56, USERSEL_LIST_SIZE, REG_BINARY, kFavoriteKey, kUserIndexValue);
}

INT LoadCurrentUserUserInfo(HANDLE hPrinter, WORD* out56) {
  if (!out56) return 1;
  WORD list[USERSEL_LIST_SIZE / sizeof(WORD)] = {};
  DWORD size = 0;
  if (!readUserValue(hPrinter, kFavoriteKey, kUserIndexValue, list, sizeof list, &size) ||
      size != USERSEL_LIST_SIZE)
    return 0;
  std::memcpy(out56, list, sizeof list);
  return 1;
}

// ---- one favourite ----------------------------------------------------------------

INT SaveCurrentUserUserSel(HANDLE hPrinter, INT slot, LPCVOID devmode, LPCWSTR name, LPCWSTR comment,
                           const DWORD* flag) {
  if (!hPrinter || !validSlot(slot)) return 0;
  std::u16string key = slotKey(slot);
  if (devmode &&
      !SaveCurrentUserData(hPrinter, devmode, USERSEL_DEVMODE_SIZE, REG_BINARY, key.c_str(), u"DEVMODE"))
    return 0;
  if (name && !saveUserString(hPrinter, key, u"Name", name, USERSEL_NAME_CCH)) return 0;
  if (comment && !saveUserString(hPrinter, key, u"Comment", comment, USERSEL_COMMENT_CCH)) return 0;
  if (flag && !SaveCurrentUserData(hPrinter, flag, sizeof(DWORD), REG_DWORD, key.c_str(), u"Flag")) return 0;
  return 1;
}

INT local_VerUpUserDevmode(HANDLE hPrinter, LPVOID devmode) {
  if (!hPrinter || !devmode) return 0;
  GlobalBlock<PRINTER_INFO_1W> info((PRINTER_INFO_1W*)MyGetPrinter(hPrinter, 1));
  if (!info || !info->pName) return 0;
  CdddScope data(hPrinter, nullptr);
  if (!data.get()) return 0;
  std::vector<BYTE> stored((const BYTE*)devmode, (const BYTE*)devmode + USERSEL_DEVMODE_SIZE);
  return UpgradeDefaultDevmode(stored.data(), devmode, info->pName, data.get()) == UPG_RESULT_FAILED ? 0 : 1;
}

INT LoadCurrentUserUserSel(HANDLE hPrinter, LPVOID currentDevmode, LPVOID printerData, INT slot,
                           LPVOID devmodeOut, LPWSTR nameOut, LPWSTR commentOut, DWORD* flagOut) {
  if (!hPrinter || !validSlot(slot)) return 0;
  std::u16string key = slotKey(slot);
  if (devmodeOut) {
    std::vector<BYTE> devmode(USERSEL_DEVMODE_SIZE);
    DWORD size = 0;
    // A favourite is a whole driver DEVMODE; anything else is not taken.
    if (!readUserValue(hPrinter, key, u"DEVMODE", devmode.data(), USERSEL_DEVMODE_SIZE, &size) ||
        size != USERSEL_DEVMODE_SIZE)
      return 0;
    // The model the favourite was saved for, from the stored record's own
    // layout: the upgrade gives a DEVMODE of another model the current
    // model's defaults, which must not pass for the user's favourite.
    std::u16string current, loaded;
    DevmodeKey storedKey{};
    bool storedModel = GetStoredDevmodeKey(devmode.data(), USERSEL_DEVMODE_SIZE, &storedKey) != 0;
    if (storedModel) loaded = storedKey.ModelName;
    if (!local_VerUpUserDevmode(hPrinter, devmode.data())) return 0;
    if (!storedModel && !modelName(devmode.data(), printerData, loaded)) loaded.clear();
    if (currentDevmode && modelName(currentDevmode, printerData, current) && loaded != current) {
      // A favourite of another model: the user's own cannot be used, the
      // base favourites are made anew for the current model.
      DWORD flag = 0, flagSize = 0;
      if (!readUserValue(hPrinter, key, u"Flag", &flag, sizeof flag, &flagSize) || flagSize != sizeof flag ||
          flag != 0)
        return 0;
      WORD list[USERSEL_LIST_SIZE / sizeof(WORD)] = {};
      BYTE index = 0;
      CdddScope data(hPrinter, nullptr);
      if (!data.get() || !CreateCurrentUserBaseSel(hPrinter, data.get(), current.c_str(), list, &index))
        return 0;
    }
    std::memcpy(devmodeOut, devmode.data(), USERSEL_DEVMODE_SIZE);
  }
  if (nameOut && !readUserString(hPrinter, key, u"Name", nameOut, USERSEL_NAME_CCH)) return 0;
  if (commentOut && !readUserString(hPrinter, key, u"Comment", commentOut, USERSEL_COMMENT_CCH)) return 0;
  if (flagOut) {
    DWORD flag = 0, size = 0;
    if (!readUserValue(hPrinter, key, u"Flag", &flag, sizeof flag, &size) || size != sizeof flag) return 0;
    *flagOut = flag;
  }
  return 1;
}

// ---- base favourites ----------------------------------------------------------------

INT CreateCurrentUserBaseSel(HANDLE hPrinter, CdddHandle* cddd, LPCWSTR deviceName, WORD* list56Out,
                             BYTE* flagOut) {
  if (!hPrinter || !cddd || !cddd->pPrimary || !list56Out) return 0;
  std::vector<BYTE> defaults(USERSEL_DEVMODE_SIZE, 0);
  if (!cdm_SetDefaultDevmode(cddd, defaults.data(), nullptr, deviceName)) return 0;

  // A model without a favourite list has no base favourites.
  WORD method = 0, err = 0;
  DWORD items = 0;
  void* option = nullptr;
  if (cdddGetSelectItemInfo(cddd, kFavoriteListId, &method, &items, nullptr, &option, &err))
    cdddSelectItemInfoFree(option);
  else
    items = 0;

  WORD list[USERSEL_LIST_SIZE / sizeof(WORD)] = {};
  size_t used = 0;
  const DWORD flagBase = 0;
  // Item 0 is the list's own first choice; items 1 .. n-1 are favourites.
  for (DWORD i = 1; i < items && used < USERSEL_MAX_SLOTS; ++i) {
    WORD kind = 0, refKind = 0;
    void* item = nullptr;
    void* favorite = nullptr;
    if (ddma_GetItemDataX(TRUE, cddd->pPrimary, cddd->pCompanion, kFavoriteListId, (WORD)(i + 1), &kind,
                          &item) != DDD_SUCCESS)
      return 0;
    WORD st = ddma_GetRefDataX(TRUE, cddd->pPrimary, cddd->pCompanion, item, &refKind, &favorite);
    std::u16string text = ddd_GetNameFromData(item) ? ddd_GetNameFromData(item) : u"";
    ddd_Free(&item, DDD_KIND_OWN);
    if (st != DDD_SUCCESS || refKind != DDD_CAT_FAVORITE) {
      ddd_Free(&favorite, DDD_KIND_OWN);
      return 0;
    }
    // "name" CR "comment"; a text without CR is all name.
    size_t cut = text.rfind(u'\r');
    std::u16string name = cut == std::u16string::npos ? text : text.substr(0, cut);
    std::u16string comment = cut == std::u16string::npos ? u"" : text.substr(cut + 1);

    std::vector<BYTE> devmode = defaults;
    WORD count = 0;
    bool ok = ddd_GetFavoriteSettingNum(favorite, &count) == DDD_SUCCESS;
    for (WORD k = 1; ok && k <= count; ++k) {
      WORD id = 0, type = 0;
      DWORD size = 0;
      DddValueSlot* slot = nullptr;
      ok = ddd_GetFavoriteSetting(favorite, k, &id, &size, &type, &slot) == DDD_SUCCESS &&
           ddm_SetValue(id, devmode.data(), nullptr, type, size,
                        type == 6 ? (LPCVOID)&slot->pString : (LPCVOID)slot->bytes) == DDM_OK;
    }
    ddd_Free(&favorite, DDD_KIND_OWN);
    if (!ok) return 0;
    if (!SaveCurrentUserUserSel(hPrinter, (INT)i, devmode.data(), name.c_str(), comment.c_str(), &flagBase))
      return 0;
    list[used++] = (WORD)i;
  }
  if (!SaveCurrentUserUserInfo(hPrinter, list)) return 0;
  std::memcpy(list56Out, list, sizeof list);
  if (flagOut) *flagOut = 0;
  return 1;
}

// ---- a favourite's paper margins ---------------------------------------------------------

INT OpenCurrentUserUserSelPpMgn(HANDLE hPrinter, HKEY* key, INT slot) {
  if (!key) return 0;
  *key = nullptr;
  if (!validSlot(slot)) return 0;
  return OpenCurrentUser(hPrinter, marginKey(slot).c_str(), key);
}

INT DeleteCurrentUserUserSelPpMgn(HANDLE hPrinter, INT slot) {
  if (!validSlot(slot)) return 0;
  return DeleteCurrentUser(hPrinter, marginKey(slot).c_str());
}

INT SaveCurrentUserUserSelPpMgnNum(HANDLE hPrinter, INT slot, DWORD count) {
  if (!validSlot(slot)) return 0;
  return SaveCurrentUserData(hPrinter, &count, sizeof count, REG_DWORD, marginKey(slot).c_str(), u"Num");
}

DWORD GetCurrentUserUserSelPpMgnNum(HANDLE hPrinter, INT slot) {
  if (!validSlot(slot)) return 0;
  DWORD count = 0, size = 0;
  if (!readUserValue(hPrinter, marginKey(slot), u"Num", &count, sizeof count, &size) || size != sizeof count)
    return 0;
  return count;
}

INT SaveCurrentUserUserSelPpMgnbyPaperID(HANDLE hPrinter, INT slot, WORD orientation, LPCWSTR valueName,
                                         const LONG* uiMargin) {
  if (!validSlot(slot) || !valueName || !uiMargin) return 0;
  LONG ui[4], stored[4];
  std::memcpy(ui, uiMargin, sizeof ui);
  if (PpMgn_TranslateMargin(1, orientation, stored, ui) != PPMGN_OK) return 0;
  return SaveCurrentUserData(hPrinter, stored, sizeof stored, REG_BINARY, marginKey(slot).c_str(), valueName);
}

INT GetCurrentUserUserSelPpMgnbyIndex(HANDLE, HKEY key, DWORD index, WORD orientation, LPWSTR nameOut,
                                      LONG* uiMarginOut) {
  if (!key || !nameOut || !uiMarginOut) return 0;
  WCHAR name[USERSEL_MARGIN_NAME_CCH] = {};
  DWORD chars = USERSEL_MARGIN_NAME_CCH, type = 0;
  LONG stored[4] = {};
  DWORD size = sizeof stored;
  if (RegEnumValueW(key, index, name, &chars, nullptr, &type, (LPBYTE)stored, &size) != ERROR_SUCCESS)
    return 0;
  // Only a margin record answers; the count value "Num" and anything else
  // of another size ends the walk as its end does.
  if (size != sizeof stored) return 0;
  LONG ui[4];
  if (PpMgn_TranslateMargin(2, orientation, stored, ui) != PPMGN_OK) return 0;
  std::memcpy(nameOut, name, (chars + 1) * sizeof(WCHAR));
  std::memcpy(uiMarginOut, ui, sizeof ui);
  return 1;
}

INT GetCurrentUserUserSelPpMgnbyPaperID(HANDLE, HKEY key, LPCWSTR valueName, WORD orientation,
                                        LONG* uiMarginOut) {
  if (!key || !valueName || !uiMarginOut) return 0;
  LONG stored[4] = {};
  DWORD size = sizeof stored, type = 0;
  if (RegQueryValueExW(key, valueName, nullptr, &type, (LPBYTE)stored, &size) != ERROR_SUCCESS ||
      size != sizeof stored)
    return 0;
  LONG ui[4];
  if (PpMgn_TranslateMargin(2, orientation, stored, ui) != PPMGN_OK) return 0;
  std::memcpy(uiMarginOut, ui, sizeof ui);
  return 1;
}

INT SaveCurrentUserUserSelPpMgn(HANDLE hPrinter, CdddHandle* cddd, INT userFirst, INT slot,
                                WORD orientation) {
  if (!hPrinter || !cddd || !cddd->pPrimary || !validSlot(slot)) return 0;
  LONG defaults[4];
  if (PpMgn_GetDefaultUiMargin(defaults, orientation) != PPMGN_OK) return 0;
  LPWSTR rawBase = nullptr;
  if (ddd_GetRegistry(cddd->pPrimary, 0, &rawBase) != DDD_SUCCESS) rawBase = nullptr;
  GlobalBlock<WCHAR> machineKeyBase(rawBase);
  struct SetEnd {
    void operator()(PpMgnDefaultSetting* s) const { PpMgn_DefaultSetting_End(s); }
  };
  std::unique_ptr<PpMgnDefaultSetting, SetEnd> set(PpMgn_DefaultSetting_Init(hPrinter));
  DeleteCurrentUserUserSelPpMgn(hPrinter, slot);

  DWORD stored = 0;
  WORD papers = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_PAPER);
  for (WORD i = 1; i <= papers; ++i) {
    void* record = nullptr;
    if (ddd_GetDataByIndexX(FALSE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_PAPER, i, &record) !=
            DDD_SUCCESS ||
        !record)
      return 0;
    WORD paperId = ((DddRecordHeader*)record)->wID;
    ddd_Free(&record, DDD_KIND_OWN);
    LONG ui[4];
    if (PpMgn_GetUiMargin_Priority(hPrinter, paperId, ui, machineKeyBase.get(), set.get(), userFirst,
                                   orientation) != PPMGN_OK)
      return 0;
    if (std::memcmp(ui, defaults, sizeof ui) == 0) continue;
    WCHAR valueName[12];
    wsprintfW(valueName, u"%u", (UINT)paperId);
    if (!SaveCurrentUserUserSelPpMgnbyPaperID(hPrinter, slot, orientation, valueName, ui)) return 0;
    ++stored;
  }
  return SaveCurrentUserUserSelPpMgnNum(hPrinter, slot, stored);
}
