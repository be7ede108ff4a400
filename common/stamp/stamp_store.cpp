// The user's stamp key and the operations on its records.
#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "core/holders.h"
#include "plat/win.h"
#include "stamp/stamp.h"
#include "stamp/stamp_internal.h"
#include "userstore/userstore.h"

namespace {

// Keeps stamps as fixed-size binary values in the current user's registry key. An operation that
// needs stored stamps gets the key from openKey, which seeds it on first use, and then walks the
// values with forEachRecord, passing a small function that counts, collects or searches. Stamps
// are matched by the name inside the record; the registry's value name matters only for deleting
// and overwriting. Nothing is remembered between calls, so each one sees the registry as it is
// then. Changes are made after the walk has ended, because enumeration goes by index.
const WCHAR kVersionValue[] = u"Stamp Version";
// Written as its four characters, without terminator.
const WCHAR kVersionText[] = u"0.01";
// The enumeration buffer for value names: stamp names have at most 32
// characters, so a value whose name is longer than 66 is no stamp.
constexpr DWORD kValueNameChars = 67;

// Removes a key with everything below it.
void deleteTree(HKEY root, const std::u16string& path) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &raw) == ERROR_SUCCESS) {
    UniqueKey key(raw);
    // The names are collected before anything is deleted, since deleting during the enumeration
    // would shift the indexes and skip subkeys.
    std::vector<std::u16string> subkeys;
    WCHAR name[MAX_PATH + 1];
    for (DWORD i = 0;; ++i) {
      // The call replaces this with the length of the name found, so it must be set to the full
      // capacity on every round.
      DWORD chars = MAX_PATH + 1;
      if (RegEnumKeyExW(key.get(), i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      subkeys.emplace_back(name);
    }
    // The handle is closed before the recursion, so that it does not keep the key alive once it is
    // deleted.
    key.reset();
    for (const auto& sub : subkeys) deleteTree(root, path + u"\\" + sub);
  }
  // RegDeleteKeyW refuses a key that still has subkeys, hence the children go first. The result is
  // not passed on, so callers do not learn whether the key is gone.
  RegDeleteKeyW(root, path.c_str());
}

// Takes over the global block: the pointer must not be used or freed by the caller afterwards. A
// null block gives an empty string.
std::u16string takeString(LPWSTR block) {
  GlobalBlock<WCHAR> holder(block);
  return block ? std::u16string(block) : std::u16string();
}

// Length of a field that may lack its terminator.
size_t boundedLength(const WCHAR* s, size_t chars) {
  size_t n = 0;
  while (n < chars && s[n]) ++n;
  return n;
}

std::u16string field(const WCHAR* s, size_t chars) { return std::u16string(s, boundedLength(s, chars)); }

bool equalNoCase(const std::u16string& a, LPCWSTR b) { return lstrcmpiW(a.c_str(), b) == 0; }

// Calls fn(valueName, record) for every stamp record of the key in
// enumeration order until fn answers true. A stamp record is a REG_BINARY
// value of exactly 832 bytes; other values, and values whose name or data do
// not fit the buffers, are passed over, so that one stray value cannot hide
// the user's stamps. 1 when the walk ended, 9 on a registry error.
template <class Fn>
WORD forEachRecord(HKEY key, Fn&& fn) {
  // fn must not add or delete values of this key, because the index i would then point at a
  // different value.
  for (DWORD i = 0;; ++i) {
    WCHAR name[kValueNameChars] = {};
    // Both sizes are input and output of RegEnumValueW, so they are declared inside the loop to
    // start at full capacity for each value.
    DWORD nameChars = kValueNameChars, type = 0;
    StampInfo record{};
    DWORD size = sizeof record;
    LONG rc = RegEnumValueW(key, i, name, &nameChars, nullptr, &type, (LPBYTE)&record, &size);
    if (rc == ERROR_NO_MORE_ITEMS) return QMSTAMP_OK;
    // Returned when the name exceeds 66 characters or the data exceeds 832 bytes; continue still
    // advances i, so the walk goes on behind that value.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) return QMSTAMP_ENUM_ERROR;
    if (type != REG_BINARY || size != sizeof record) continue;
    // Stored strings are read as terminated within their fields.
    record.szName[QMSTAMP_NAME_CCH - 1] = 0;
    record.szText[QMSTAMP_TEXT_CCH - 1] = 0;
    record.szBitmapFile[QMSTAMP_FILE_CCH - 1] = 0;
    // An early stop gives the same code as a walk to the end, so a caller that searches needs its
    // own found flag.
    if (fn(std::u16string(name), record)) return QMSTAMP_OK;
  }
}

// The user's key through the caller's or a temporary device-data handle.
WORD openKey(HANDLE hPrinter, CdddHandle* cddd, UniqueKey& key) {
  // The scope has to last until _qmStamp_OpenSubKey returns, as the machine key's path is read
  // through this handle.
  CdddScope data(hPrinter, cddd);
  HKEY raw = nullptr;
  WORD rc = _qmStamp_OpenSubKey(&raw, hPrinter, data.get());
  key.reset(raw);
  return rc;
}

// lfQuality is left out: fonts that differ only in it count as the same. The face name is compared
// up to its terminator, so leftover characters behind it do not matter.
bool sameFont(const LOGFONTW& a, const LOGFONTW& b) {
  return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
         a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
         a.lfPitchAndFamily == b.lfPitchAndFamily &&
         field(a.lfFaceName, LF_FACESIZE) == field(b.lfFaceName, LF_FACESIZE);
}

}  // namespace

// The caller owns the returned block; this file hands it to takeString. For kind 1 the bases
// "Base\Drv" and "Base\Drv\" both give "Base\Drv\Stamps\Others".
WORD local_MakeRegName(INT kind, CdddHandle* cddd, LPWSTR* out) {
  if (!out) return QMSTAMP_ERROR;
  *out = nullptr;
  if (!cddd || !cddd->pPrimary || (kind != 0 && kind != 1)) return QMSTAMP_ERROR;
  LPWSTR base = nullptr;
  if (ddd_GetRegistry(cddd->pPrimary, 0, &base) != DDD_SUCCESS || !base) {
    // A block may have been handed over even though the call reported failure.
    if (base) GlobalFree((HGLOBAL)base);
    return QMSTAMP_ERROR;
  }
  std::u16string path = takeString(base);
  if (path.empty()) return QMSTAMP_ERROR;
  // Item 33 names a folder key; its closing backslash may be left out.
  if (path.back() != u'\\') path += u'\\';
  path += kind == 0 ? u"Stamps" : u"Stamps\\Others";
  auto* block = (LPWSTR)GlobalAlloc(GPTR, (path.size() + 1) * sizeof(WCHAR));
  if (!block) return QMSTAMP_ERROR;
  std::memcpy(block, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  *out = block;
  return QMSTAMP_OK;
}

WORD _qmStamp_CreateDefaultStamps(HKEY* key, HANDLE hPrinter, CdddHandle*) {
  if (!key) return QMSTAMP_ERROR;
  *key = nullptr;
  // Both paths are fetched before any key is created, so a failure here leaves nothing to undo.
  LPWSTR rawStamps = nullptr, rawOthers = nullptr;
  if (!GetCurrentUserStampKey(hPrinter, &rawStamps, 0)) return QMSTAMP_ERROR;
  std::u16string stampsPath = takeString(rawStamps);
  if (!GetCurrentUserStampKey(hPrinter, &rawOthers, 1)) return QMSTAMP_ERROR;
  std::u16string othersPath = takeString(rawOthers);

  HKEY raw = nullptr;
  // Tells undo whether the key was created by this call or was there before.
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, stampsPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &raw, &disposition) != ERROR_SUCCESS)
    return QMSTAMP_WRITE_ERROR;
  UniqueKey stamps(raw);
  // Only what was made here is removed again: never a key the user had.
  auto undo = [&](WORD code) {
    // The handle is closed first because deleteTree opens the key again by path and then deletes
    // it.
    stamps.reset();
    if (disposition == REG_CREATED_NEW_KEY) deleteTree(HKEY_CURRENT_USER, stampsPath);
    return code;
  };

  HKEY rawOthersKey = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, othersPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &rawOthersKey, nullptr) != ERROR_SUCCESS)
    return undo(QMSTAMP_ERROR);
  UniqueKey others(rawOthersKey);
  // The array takes 10 bytes with its terminator; 8 are written.
  LONG rc = RegSetValueExW(others.get(), kVersionValue, 0, REG_SZ, (const BYTE*)kVersionText,
                           (DWORD)(sizeof kVersionText - sizeof(WCHAR)));
  // Closed before the result is checked, so that undo never deletes the subkey while this handle
  // is open.
  others.reset();
  if (rc != ERROR_SUCCESS) return undo(QMSTAMP_WRITE_ERROR);

  StampInfo record;
  for (const StampValue& row : QmStampValue) {
    SetValueStampInfo(&record, &row);
    // The value is named after the record's own szName, as in qmStamp_Registration, so value name
    // and record name agree.
    if (RegSetValueExW(stamps.get(), record.szName, 0, REG_BINARY, (const BYTE*)&record, sizeof record) !=
        ERROR_SUCCESS)
      return undo(QMSTAMP_WRITE_ERROR);
  }
  *key = stamps.release();
  return QMSTAMP_OK;
}

// Tries three sources in turn: the user's existing key, a copy of the machine key, the built-in
// set. Once the path is known, every failure to seed becomes 8, which callers answer with built-in
// stamps or pass on.
WORD _qmStamp_OpenSubKey(HKEY* key, HANDLE hPrinter, CdddHandle* cddd) {
  if (!key) return QMSTAMP_ERROR;
  *key = nullptr;
  LPWSTR rawPath = nullptr;
  if (!GetCurrentUserStampKey(hPrinter, &rawPath, 0)) return QMSTAMP_ERROR;
  std::u16string path = takeString(rawPath);
  // An existing key is taken as it is, even when it holds no stamps; seeding happens only when it
  // cannot be opened.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, key) == ERROR_SUCCESS)
    return QMSTAMP_OK;

  // A new user takes the administrator's stamps when there are any.
  LPWSTR rawMachine = nullptr;
  // Without device data there is no machine path, and the built-in set is used.
  if (local_MakeRegName(0, cddd, &rawMachine) == QMSTAMP_OK) {
    std::u16string machinePath = takeString(rawMachine);
    HKEY rawSource = nullptr;
    // Read access is enough for copying, and ordinary users normally have no write access below
    // HKEY_LOCAL_MACHINE.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, machinePath.c_str(), 0, KEY_READ, &rawSource) == ERROR_SUCCESS) {
      UniqueKey source(rawSource);
      HKEY created = nullptr;
      // There is no fallback to the built-in set here, as it would need the same user key.
      if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &created, nullptr) != ERROR_SUCCESS)
        return QMSTAMP_NO_KEY;
      if (RegCopyAll(created, source.get())) {
        *key = created;
        return QMSTAMP_OK;
      }
      // A half copy would stay for good, as an existing key is never seeded
      // again: remove it, the next use tries anew.
      RegCloseKey(created);
      deleteTree(HKEY_CURRENT_USER, path);
      return QMSTAMP_NO_KEY;
    }
  }
  return _qmStamp_CreateDefaultStamps(key, hPrinter, cddd) == QMSTAMP_OK ? QMSTAMP_OK : QMSTAMP_NO_KEY;
}

WORD qmStamp_GetEntryNum(HANDLE hPrinter, DWORD* count, CdddHandle* cddd) {
  if (!count) return QMSTAMP_ERROR;
  *count = 0;
  UniqueKey key;
  if (openKey(hPrinter, cddd, key) != QMSTAMP_OK) return QMSTAMP_NO_KEY;
  // Answering false keeps the walk going to the end. The count is raised in place, which is why it
  // holds the partial number after a registry error.
  return forEachRecord(key.get(), [&](const std::u16string&, const StampInfo&) {
    ++*count;
    return false;
  });
}

WORD qmStamp_GetStampInfo(HANDLE hPrinter, LPCWSTR name, StampInfo* out, BOOL builtInOnly, CdddHandle* cddd) {
  if (!out) return QMSTAMP_ERROR;
  // Answered before the key is opened, so asking for the not-found stamp does not seed a new
  // user's key.
  if (!name || !*name) {
    SetValueStampInfo(out, &DefaultStampValue);
    return QMSTAMP_OK;
  }
  if (builtInOnly) {
    // The result is 1 in either case; only the record's name tells the caller whether the built-in
    // stamp was found.
    if (local_GetDefaultStampInfo(name, out) != QMSTAMP_OK) SetValueStampInfo(out, &DefaultStampValue);
    return QMSTAMP_OK;
  }
  UniqueKey key;
  if (openKey(hPrinter, cddd, key) != QMSTAMP_OK) return local_GetDefaultStampInfo(name, out);
  bool found = false;
  WORD rc = forEachRecord(key.get(), [&](const std::u16string&, const StampInfo& record) {
    if (lstrcmpW(record.szName, name) != 0) return false;
    *out = record;
    found = true;
    return true;
  });
  // On a registry error out is left unwritten, unlike the not-found case below.
  if (rc != QMSTAMP_OK) return rc;
  if (found) return QMSTAMP_OK;
  // The caller still gets a stamp it can show.
  SetValueStampInfo(out, &DefaultStampValue);
  return QMSTAMP_ERROR;
}

WORD qmStamp_GetStampList(HANDLE hPrinter, LPWSTR out, DWORD* count, DWORD* size, CdddHandle* cddd) {
  if (!count || !size) return QMSTAMP_ERROR;
  UniqueKey key;
  if (openKey(hPrinter, cddd, key) != QMSTAMP_OK) return local_GetDefaultStampNameList(out, count, size);
  std::vector<std::u16string> names;
  WORD rc = forEachRecord(key.get(), [&](const std::u16string&, const StampInfo& record) {
    names.emplace_back(record.szName);
    // Stops at 32 names, while qmStamp_GetEntryNum has no such limit: with 35 records in the key
    // this list reports 32 and that function 35.
    return names.size() >= QMSTAMP_MAX_ENTRIES;
  });
  // *size keeps the caller's capacity here, since no needed size is known.
  if (rc != QMSTAMP_OK) {
    *count = 0;
    return rc;
  }
  return stamp::fillNameList(names, out, count, size);
}

WORD qmStamp_EliminationCheck(HANDLE hPrinter, LPCWSTR name, CdddHandle* cddd) {
  if (!name) return QMSTAMP_ERROR;
  // Built-in names are settled without opening the key, so this answer comes even when the key
  // cannot be had. The test is case-sensitive.
  if (_qmStamp_IsDefaultStamp(name)) return QMSTAMP_BUILTIN;
  UniqueKey key;
  WORD rc = openKey(hPrinter, cddd, key);
  if (rc != QMSTAMP_OK) return QMSTAMP_NO_KEY;
  bool found = false;
  rc = forEachRecord(key.get(), [&](const std::u16string&, const StampInfo& record) {
    // The assignment is intended: its value records the match and also ends the walk.
    return found = lstrcmpW(record.szName, name) == 0;
  });
  if (rc != QMSTAMP_OK) return rc;
  return found ? QMSTAMP_OK : QMSTAMP_ERROR;
}

WORD qmStamp_Elimination(HANDLE hPrinter, LPCWSTR name, CdddHandle* cddd) {
  if (!name) return QMSTAMP_ERROR;
  if (_qmStamp_IsDefaultStamp(name)) return QMSTAMP_BUILTIN;
  UniqueKey key;
  if (openKey(hPrinter, cddd, key) != QMSTAMP_OK) return QMSTAMP_NO_KEY;
  // Deleting goes by value name, which can differ from the szName that was matched, so the value
  // name is kept from the walk.
  std::u16string valueName;
  bool found = false;
  WORD rc = forEachRecord(key.get(), [&](const std::u16string& value, const StampInfo& record) {
    if (lstrcmpW(record.szName, name) != 0) return false;
    valueName = value;
    return found = true;
  });
  // An enumeration error is reported as 11 here, whereas qmStamp_EliminationCheck passes on the 9.
  if (rc != QMSTAMP_OK) return QMSTAMP_DELETE_ERROR;
  if (!found) return QMSTAMP_ERROR;
  return RegDeleteValueW(key.get(), valueName.c_str()) == ERROR_SUCCESS ? QMSTAMP_OK : QMSTAMP_DELETE_ERROR;
}

WORD qmStamp_RegistrationCheck(HANDLE hPrinter, LPCWSTR name, CdddHandle* cddd, INT dialog) {
  if (!name) return QMSTAMP_ERROR;
  const bool bitmapEditor = dialog == QMSTAMP_DLG_BITMAP_NEW || dialog == QMSTAMP_DLG_BITMAP_EDIT;
  const bool textEditor = dialog == QMSTAMP_DLG_TEXT_NEW || dialog == QMSTAMP_DLG_TEXT_EDIT;
  if (_qmStamp_IsDefaultStamp(name)) return bitmapEditor ? QMSTAMP_BUILTIN_NAME : QMSTAMP_NAME_TAKEN;
  UniqueKey key;
  if (openKey(hPrinter, cddd, key) != QMSTAMP_OK) return QMSTAMP_NO_KEY;
  DWORD stored = 0;
  WORD answer = 0;
  WORD rc = forEachRecord(key.get(), [&](const std::u16string&, const StampInfo& record) {
    ++stored;
    // Case is ignored because registry value names ignore it. If "DRAFT" is stored with a text,
    // asking for "Draft" gives 15 from a bitmap editor and 2 from a text editor.
    if (!equalNoCase(record.szName, name)) return false;
    // An empty text is what marks a bitmap stamp.
    const bool hasText = record.szText[0] != 0;
    if (bitmapEditor)
      answer = hasText ? QMSTAMP_TEXT_STAMP : QMSTAMP_NAME_TAKEN;
    else if (textEditor)
      answer = hasText ? QMSTAMP_NAME_TAKEN : QMSTAMP_BITMAP_STAMP;
    else
      answer = QMSTAMP_NAME_TAKEN;
    return true;
  });
  if (rc != QMSTAMP_OK) return rc;
  // Must come before the limit test: the walk stopped at the match, so stored is not the total
  // then, and a taken name matters more than a full list.
  if (answer) return answer;
  // With 31 stored stamps one more may be registered; with 32 the answer is 4.
  return stored < QMSTAMP_MAX_ENTRIES ? QMSTAMP_OK : QMSTAMP_LIST_FULL;
}

// Does not call qmStamp_RegistrationCheck and does not refuse built-in names. A stored stamp with
// exactly this name is replaced.
WORD qmStamp_Registration(HANDLE hPrinter, const StampInfo* record, CdddHandle* cddd) {
  if (!record) return QMSTAMP_ERROR;
  // At most 32 characters are read, so a name that fills all 33 places is cut to 32 and leaves
  // room for the terminator.
  std::u16string name = field(record->szName, QMSTAMP_NAME_CCH - 1);
  if (name.empty()) return QMSTAMP_ERROR;
  UniqueKey key;
  if (openKey(hPrinter, cddd, key) != QMSTAMP_OK) return QMSTAMP_NO_KEY;
  DWORD stored = 0;
  bool exists = false, caseTwin = false;
  WORD rc = forEachRecord(key.get(), [&](const std::u16string& value, const StampInfo& other) {
    ++stored;
    // With "Draft" to be stored, a record named "Draft" sets exists and one named "DRAFT" sets
    // caseTwin. The value name is checked as well, because that is what RegSetValueExW would
    // overwrite.
    if (name == other.szName)
      exists = true;
    else if (equalNoCase(name, other.szName) || equalNoCase(name, value.c_str()))
      caseTwin = true;
    // The walk never stops early: an exact match may follow a twin, and the limit test needs the
    // full count.
    return false;
  });
  if (rc != QMSTAMP_OK) return rc;
  // Value names compare without regard to case: writing this one would
  // replace another stamp whose name differs only in case.
  if (!exists && caseTwin) return QMSTAMP_NAME_TAKEN;
  // Replacing an existing stamp adds no entry, so it is allowed even when the store is full.
  if (!exists && stored >= QMSTAMP_MAX_ENTRIES) return QMSTAMP_LIST_FULL;
  StampInfo copy = *record;
  // Clears the whole field so that characters behind the caller's terminator are not stored.
  std::memset(copy.szName, 0, sizeof copy.szName);
  std::memcpy(copy.szName, name.c_str(), name.size() * sizeof(WCHAR));
  // Exactly 832 bytes are written as REG_BINARY, the only form that forEachRecord accepts as a
  // stamp.
  return RegSetValueExW(key.get(), name.c_str(), 0, REG_BINARY, (const BYTE*)&copy, sizeof copy) ==
                 ERROR_SUCCESS
             ? QMSTAMP_OK
             : QMSTAMP_WRITE_ERROR;
}

WORD qmStamp_AdjustmentCheck(HANDLE hPrinter, const StampInfo* record, CdddHandle* cddd) {
  if (!record) return QMSTAMP_ERROR;
  // Cut to 32 characters just as in qmStamp_Registration, so an overlong name still finds the
  // record stored under its shortened form.
  std::u16string name = field(record->szName, QMSTAMP_NAME_CCH - 1);
  UniqueKey key;
  if (openKey(hPrinter, cddd, key) != QMSTAMP_OK) return QMSTAMP_NO_KEY;
  bool found = false, same = false;
  WORD rc = forEachRecord(key.get(), [&](const std::u16string&, const StampInfo& stored) {
    if (name != stored.szName) return false;
    found = true;
    // The bitmap's scale and file are not part of the comparison.
    same = field(record->szText, QMSTAMP_TEXT_CCH) == field(stored.szText, QMSTAMP_TEXT_CCH) &&
           record->crColor == stored.crColor && record->wColorCode == stored.wColorCode &&
           record->dwTransparent == stored.dwTransparent && record->wFrame == stored.wFrame &&
           record->wPosition == stored.wPosition && record->dwRepeat == stored.dwRepeat &&
           sameFont(record->lfFont, stored.lfFont);
    // The first record of that name decides, whether it is the same or not.
    return true;
  });
  if (rc != QMSTAMP_OK) return rc;
  // Tested before same, which is also false when no record was found.
  if (!found) return QMSTAMP_NOT_STORED;
  return same ? QMSTAMP_OK : QMSTAMP_DIFFERENT;
}
