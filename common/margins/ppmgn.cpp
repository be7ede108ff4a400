// The paper-margin store.
#include "margins/ppmgn.h"

#include <cstring>
#include <string>

#include "core/holders.h"
#include "margins/ppmgn_internal.h"
#include "printerdata/printerdata.h"
#include "startup/startup.h"
#include "userstore/userstore.h"

namespace {

// Finds and keeps the four margins of each paper ID in up to three tiers: the current user's
// registry key, an administrator set kept in the printer's data, and this built-in default. The
// administrator set is loaded into memory by Init, changed there, written back only by Save and
// released by End, while user margins go to the registry on each call. Margins are stored in one
// fixed order, and the Ui functions reorder them for the orientation on the way in and out.
// PpMgn_GetUiMargin_Priority ties the tiers together by taking the first one that has an answer.
constexpr LONG DefaultMgn[4] = {46, 46, 46, 46};
const WCHAR kSubkey[] = u"Paper Margin";

// The NT 4.0 build keeps two tiers only, the user's margins and the
// built-in default: it never reads or writes the administrator's set.
bool twoTiers() { return startup_GetBuild() == STARTUP_BUILD_NT4; }

void freeSet(PpMgnDefaultSetting* set) {
  if (set->pMargins) GlobalFree((HGLOBAL)set->pMargins);
  // Clearing the pointer and the counts leaves a valid empty set, so a second call does nothing.
  set->pMargins = nullptr;
  set->dwSize = set->dwCount = 0;
}

}  // namespace

// Direction 1 turns UI order into stored order, and 2 does the reverse. Only the target array is
// written, and on a bad argument neither is.
SHORT PpMgn_TranslateMargin(INT direction, WORD orientation, LONG* stored, LONG* ui) {
  if (!stored || !ui || (direction != 1 && direction != 2)) return PPMGN_BAD_ARGUMENT;
  // Index of the stored value shown at each UI place.
  static const int kPortrait[4] = {0, 1, 3, 2}, kLandscape[4] = {2, 3, 0, 1};
  const int* map = orientation == 1 ? kPortrait : orientation == 2 ? kLandscape : nullptr;
  if (!map) return PPMGN_BAD_ARGUMENT;
  LONG result[4];
  // Stored {10, 20, 30, 40} becomes {10, 20, 40, 30} for orientation 1 and {30, 40, 10, 20} for
  // orientation 2. Each map is its own inverse, so translating there and back gives the first
  // values again; a changed map need not be, which is why the two directions index differently.
  for (int i = 0; i < 4; ++i) {
    if (direction == 2)
      result[i] = stored[map[i]];
    else
      result[map[i]] = ui[i];
  }
  std::memcpy(direction == 2 ? ui : stored, result, sizeof result);
  return PPMGN_OK;
}

SHORT PpMgn_GetDefaultMargin(LONG* out) {
  if (!out) return PPMGN_BAD_ARGUMENT;
  std::memcpy(out, DefaultMgn, sizeof DefaultMgn);
  return PPMGN_OK;
}

SHORT PpMgn_GetDefaultUiMargin(LONG* out, WORD orientation) {
  LONG stored[4];
  PpMgn_GetDefaultMargin(stored);
  // The four defaults are equal, so reordering changes nothing today, but it would matter once
  // they differ. This call also rejects a null `out` or an unknown orientation.
  return PpMgn_TranslateMargin(2, orientation, stored, out);
}

// ---- administrator set ---------------------------------------------------------

PpMgnDefaultSetting* PpMgn_DefaultSetting_Init(HANDLE hPrinter) {
  // GPTR zero-fills the block, so the set starts out empty. Null comes back only when this
  // allocation fails; a printer without stored margins gives an empty set.
  auto* set = (PpMgnDefaultSetting*)GlobalAlloc(GPTR, sizeof(PpMgnDefaultSetting));
  if (!set) return nullptr;
  DWORD size = 0;
  LPVOID block = nullptr;
  // An array that cannot be read counts as empty.
  if (!twoTiers() && hPrinter &&
      qmGetPrinterDataFromRegistry(hPrinter, &size, PD_KIND_PAPERMARGIN, 0, &block, FALSE) && block &&
      size >= sizeof(PaperMargin)) {
    // The set takes over the block, which freeSet or a later SetMargin releases. The division
    // drops an incomplete record at the end: data two and a half records long counts as two.
    set->pMargins = (PaperMargin*)block;
    set->dwCount = size / sizeof(PaperMargin);
    set->dwSize = set->dwCount * sizeof(PaperMargin);
  } else if (block) {
    GlobalFree((HGLOBAL)block);
  }
  return set;
}

SHORT PpMgn_DefaultSetting_Save(HANDLE hPrinter, PpMgnDefaultSetting* set) {
  // An empty set is refused, so saving cannot clear the stored array; PpMgn_DeleteRegData does
  // that.
  if (!set || !set->pMargins || set->dwCount == 0) return PPMGN_BAD_ARGUMENT;
  if (twoTiers()) return PPMGN_WRITE_REFUSED;
  return qmSavePrinterDataToRegistry(hPrinter, set->pMargins, set->dwCount * sizeof(PaperMargin),
                                     PD_KIND_PAPERMARGIN, 0)
             ? PPMGN_OK
             : PPMGN_WRITE_REFUSED;
}

SHORT PpMgn_DefaultSetting_End(PpMgnDefaultSetting* set) {
  if (!set) return PPMGN_NO_MEMORY;
  freeSet(set);
  GlobalFree((HGLOBAL)set);
  return PPMGN_OK;
}

SHORT PpMgn_DefaultSetting_GetMargin(HANDLE, PpMgnDefaultSetting* set, WORD paperId, LONG* out) {
  if (!set || !out) return PPMGN_NO_MEMORY;
  for (DWORD i = 0; i < set->dwCount; ++i) {
    if (set->pMargins[i].wPaperID == paperId) {
      std::memcpy(out, set->pMargins[i].lMargin, sizeof(set->pMargins[i].lMargin));
      return PPMGN_OK;
    }
  }
  // This code also means that the paper is not in the set. `out` is untouched then, and callers go
  // on to the next tier.
  return PPMGN_NO_MEMORY;
}

SHORT PpMgn_DefaultSetting_SetMargin(HANDLE, PpMgnDefaultSetting* set, WORD paperId, const LONG* margin) {
  if (!set || !margin) return PPMGN_NO_MEMORY;
  for (DWORD i = 0; i < set->dwCount; ++i) {
    if (set->pMargins[i].wPaperID == paperId) {
      std::memcpy(set->pMargins[i].lMargin, margin, sizeof(set->pMargins[i].lMargin));
      return PPMGN_OK;
    }
  }
  // The larger array is filled before the old one is freed, so a failed allocation leaves the set
  // as it was. With two records, a block of three is made and the new paper goes to index 2.
  auto* grown = (PaperMargin*)GlobalAlloc(GPTR, (set->dwCount + 1) * sizeof(PaperMargin));
  if (!grown) return PPMGN_NO_MEMORY;
  if (set->dwCount) std::memcpy(grown, set->pMargins, set->dwCount * sizeof(PaperMargin));
  grown[set->dwCount].wPaperID = paperId;
  std::memcpy(grown[set->dwCount].lMargin, margin, sizeof(grown->lMargin));
  if (set->pMargins) GlobalFree((HGLOBAL)set->pMargins);
  set->pMargins = grown;
  set->dwCount += 1;
  set->dwSize += sizeof(PaperMargin);
  return PPMGN_OK;
}

SHORT PpMgn_DefaultSetting_GetUiMargin(HANDLE hPrinter, WORD paperId, LONG* uiMargin,
                                       PpMgnDefaultSetting* set, WORD orientation) {
  if (!uiMargin) return PPMGN_BAD_ARGUMENT;
  LONG stored[4];
  SHORT rc = PpMgn_DefaultSetting_GetMargin(hPrinter, set, paperId, stored);
  if (rc != PPMGN_OK) return rc;
  return PpMgn_TranslateMargin(2, orientation, stored, uiMargin);
}

SHORT PpMgn_DefaultSetting_SetUiMargin(HANDLE hPrinter, WORD paperId, const LONG* uiMargin,
                                       PpMgnDefaultSetting* set, WORD orientation) {
  if (!uiMargin) return PPMGN_BAD_ARGUMENT;
  LONG stored[4], ui[4];
  // PpMgn_TranslateMargin takes non-const pointers, so it gets a copy of the caller's values.
  std::memcpy(ui, uiMargin, sizeof ui);
  SHORT rc = PpMgn_TranslateMargin(1, orientation, stored, ui);
  if (rc != PPMGN_OK) return rc;
  return PpMgn_DefaultSetting_SetMargin(hPrinter, set, paperId, stored);
}

// ---- user margins --------------------------------------------------------------------

SHORT local_MakeSubkeyName(LPCWSTR machineKeyBase, LPWSTR* out) {
  if (!out) return PPMGN_NO_MEMORY;
  *out = nullptr;
  if (!machineKeyBase) return PPMGN_NO_MEMORY;
  std::u16string path = machineKeyBase;
  // Adds the separator only when the base lacks one, so a base with or without a final backslash
  // gives the same path. The caller frees the result with GlobalFree.
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  path += kSubkey;
  auto* block = (LPWSTR)GlobalAlloc(GPTR, (path.size() + 1) * sizeof(WCHAR));
  if (!block) return PPMGN_NO_MEMORY;
  std::memcpy(block, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  *out = block;
  return PPMGN_OK;
}

// No length is passed: `out` must hold at least 6 characters, for "65535" and its terminator.
SHORT local_MakeValueName(WORD paperId, LPWSTR out) {
  if (!out) return PPMGN_BAD_ARGUMENT;
  std::string digits = std::to_string((unsigned)paperId);
  for (size_t i = 0; i <= digits.size(); ++i) out[i] = (WCHAR)(i < digits.size() ? digits[i] : 0);
  return PPMGN_OK;
}

// On success the caller owns the key and, when asked for, the path copy; on failure both are null.
// Since a missing key is created here, even reading a margin can add the user's key.
SHORT local_OpenSubkey(HANDLE hPrinter, LPCWSTR machineKeyBase, HKEY* key, LPWSTR* pathOut) {
  if (!key) return PPMGN_BAD_ARGUMENT;
  *key = nullptr;
  if (pathOut) *pathOut = nullptr;
  LPWSTR raw = nullptr;
  if (!GetCurrentUserPpMgnKey(hPrinter, &raw)) return PPMGN_NO_MEMORY;
  GlobalBlock<WCHAR> path(raw);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.get(), 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.get(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &opened, nullptr) != ERROR_SUCCESS)
      return PPMGN_NO_KEY;
    // A new user key starts as a copy of the machine's margins, once.
    LPWSTR machinePath = nullptr;
    // Seeding is best effort: without a machine key the new user key just stays empty and the call
    // still succeeds.
    if (machineKeyBase && local_MakeSubkeyName(machineKeyBase, &machinePath) == PPMGN_OK) {
      GlobalBlock<WCHAR> holder(machinePath);
      HKEY machine = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, machinePath, 0, KEY_READ, &machine) == ERROR_SUCCESS) {
        RegCopyAll(opened, machine);
        RegCloseKey(machine);
      }
    }
  }
  if (pathOut) {
    size_t bytes = (std::char_traits<char16_t>::length(path.get()) + 1) * sizeof(WCHAR);
    auto* copy = (LPWSTR)GlobalAlloc(GPTR, bytes);
    if (!copy) {
      // The key is not handed out on this path, so it has to be closed here.
      RegCloseKey(opened);
      return PPMGN_NO_PATH_COPY;
    }
    std::memcpy(copy, path.get(), bytes);
    *pathOut = copy;
  }
  *key = opened;
  return PPMGN_OK;
}

SHORT PpMgn_GetMargin(HANDLE hPrinter, LPCWSTR machineKeyBase, WORD paperId, LONG* out) {
  if (!out) return PPMGN_BAD_ARGUMENT;
  HKEY raw = nullptr;
  SHORT rc = local_OpenSubkey(hPrinter, machineKeyBase, &raw, nullptr);
  if (rc != PPMGN_OK) return rc;
  UniqueKey key(raw);
  WCHAR name[12];
  local_MakeValueName(paperId, name);
  PaperMargin record{};
  DWORD type = 0, size = sizeof record;
  // A value of any other length counts as missing, which keeps a partly filled record from being
  // returned.
  if (RegQueryValueExW(key.get(), name, nullptr, &type, (LPBYTE)&record, &size) != ERROR_SUCCESS ||
      size != sizeof record)
    return PPMGN_NOT_FOUND;
  std::memcpy(out, record.lMargin, sizeof record.lMargin);
  return PPMGN_OK;
}

SHORT PpMgn_SetMargin(HANDLE hPrinter, LPCWSTR machineKeyBase, WORD paperId, const LONG* margin) {
  if (!margin) return PPMGN_BAD_ARGUMENT;
  HKEY raw = nullptr;
  SHORT rc = local_OpenSubkey(hPrinter, machineKeyBase, &raw, nullptr);
  // Whatever kept the key from opening, a caller that sets margins sees a refused write.
  if (rc != PPMGN_OK) return PPMGN_WRITE_REFUSED;
  UniqueKey key(raw);
  WCHAR name[12];
  local_MakeValueName(paperId, name);
  PaperMargin record{};
  record.wPaperID = paperId;
  std::memcpy(record.lMargin, margin, sizeof record.lMargin);
  return RegSetValueExW(key.get(), name, 0, REG_BINARY, (const BYTE*)&record, sizeof record) == ERROR_SUCCESS
             ? PPMGN_OK
             : PPMGN_WRITE_REFUSED;
}

SHORT PpMgn_GetUiMargin(HANDLE hPrinter, WORD paperId, LONG* uiMargin, LPCWSTR machineKeyBase,
                        WORD orientation) {
  if (!uiMargin) return PPMGN_BAD_ARGUMENT;
  // Checked before the read, because PpMgn_GetMargin may create the user's key and a bad call
  // should not do that.
  if (orientation != 1 && orientation != 2) return PPMGN_BAD_ARGUMENT;
  LONG stored[4];
  SHORT rc = PpMgn_GetMargin(hPrinter, machineKeyBase, paperId, stored);
  if (rc != PPMGN_OK) return rc;
  return PpMgn_TranslateMargin(2, orientation, stored, uiMargin);
}

SHORT PpMgn_SetUiMargin(HANDLE hPrinter, WORD paperId, const LONG* uiMargin, LPCWSTR machineKeyBase,
                        WORD orientation) {
  if (!uiMargin) return PPMGN_BAD_ARGUMENT;
  LONG stored[4], ui[4];
  std::memcpy(ui, uiMargin, sizeof ui);
  // Translating first means a bad orientation is refused before the registry is touched.
  SHORT rc = PpMgn_TranslateMargin(1, orientation, stored, ui);
  if (rc != PPMGN_OK) return rc;
  return PpMgn_SetMargin(hPrinter, machineKeyBase, paperId, stored);
}

SHORT PpMgn_DeleteRegData(HANDLE hPrinter, INT perUser, LPCWSTR machineKeyBase) {
  // The NT 4.0 build has no administrator set, so there a request to delete it clears the user's
  // margins instead.
  if (!perUser && !twoTiers())
    return qmDeleatePrinterData(hPrinter, PD_KIND_PAPERMARGIN) ? PPMGN_OK : PPMGN_NO_MEMORY;
  HKEY raw = nullptr;
  LPWSTR pathRaw = nullptr;
  SHORT rc = local_OpenSubkey(hPrinter, machineKeyBase, &raw, &pathRaw);
  if (rc != PPMGN_OK) return rc;
  // Only the path is needed from here on. A key deleted while a handle is open stays marked for
  // deletion, and creating it again would fail.
  RegCloseKey(raw);
  GlobalBlock<WCHAR> path(pathRaw);
  // Emptied, not removed: an existing key is never seeded again, so the
  // administrator's and the built-in margins apply after a reset.
  RegDeleteKeyW(HKEY_CURRENT_USER, path.get());
  HKEY again = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.get(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &again, nullptr) == ERROR_SUCCESS)
    RegCloseKey(again);
  return rc;
}

SHORT PpMgn_GetUiMargin_Priority(HANDLE hPrinter, WORD paperId, LONG* out, LPCWSTR machineKeyBase,
                                 PpMgnDefaultSetting* set, INT userFirst, WORD orientation) {
  // With the arguments checked here, the built-in default at the end cannot fail, so a valid call
  // always gets margins.
  if (!out || (orientation != 1 && orientation != 2)) return PPMGN_BAD_ARGUMENT;
  if (twoTiers()) {
    userFirst = 1;
    set = nullptr;
  }
  // Any failure, not just a missing paper, moves on to the next tier. With userFirst 0 the user's
  // margins are left out altogether, not tried later.
  if (userFirst && PpMgn_GetUiMargin(hPrinter, paperId, out, machineKeyBase, orientation) == PPMGN_OK)
    return PPMGN_OK;
  if (set && PpMgn_DefaultSetting_GetUiMargin(hPrinter, paperId, out, set, orientation) == PPMGN_OK)
    return PPMGN_OK;
  return PpMgn_GetDefaultUiMargin(out, orientation);
}

// Finds out whether the caller may write machine settings by doing it: a scratch value is written
// under HKEY_LOCAL_MACHINE and deleted again. Opening the key with full access already fails for a
// user without those rights.
SHORT PpMgn_WriteCheck(void) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS)
    return PPMGN_WRITE_REFUSED;
  UniqueKey key(raw);
  DWORD one = 1;
  if (RegSetValueExW(key.get(), u"WriteCheck", 0, REG_DWORD, (const BYTE*)&one, sizeof one) != ERROR_SUCCESS)
    return PPMGN_WRITE_REFUSED;
  RegDeleteValueW(key.get(), u"WriteCheck");
  return PPMGN_OK;
}
