// The all-settings constraint pass the Default button runs, and its skip
// array of settings that keep conflicting.
#include <cstring>
#include <vector>

#include "constraint/constraint.h"
#include "devmode/devmode.h"
#include "printerdata/printerdata.h"
#include "selitem/selitem.h"
#include "selitem/selitem_internal.h"
#include "settings/ddm_access.h"

namespace {

constexpr INT kPassComplete = 1;
constexpr INT kPassChanged = 2;
constexpr INT kPassError = -1;
constexpr INT kErrorTextChars = 108;  // 107 characters and the terminator

// A list of changed settings: inline first, then a global block (the
// engine's list rules).
struct ChangedList {
  WORD inlineEntries[CNST_INVOLVED_INLINE] = {};
  WORD* entries = inlineEntries;
  WORD count = 0;
  ChangedList() = default;
  ChangedList(const ChangedList&) = delete;
  ChangedList& operator=(const ChangedList&) = delete;
  ~ChangedList() {
    if (entries != inlineEntries) GlobalFree(entries);
  }
  // A new zero-terminated copy; null when memory runs out.
  WORD* handOut() const {
    auto* out = (WORD*)GlobalAlloc(GPTR, ((size_t)count + 1) * sizeof(WORD));
    if (out) std::memcpy(out, entries, (size_t)count * sizeof(WORD));
    return out;
  }
};

struct InfoHolder {
  ConstInfo* info = const_AllocConstData();
  cdmSelectInfo* select = nullptr;
  ~InfoHolder() {
    const_FreeConstData(info);
    cdmSelectInfoFree(select);
  }
};

// Checks one setting with its current value and applies the solutions of
// the rules that hold. 1 settings changed, 0 nothing changed, -1 error.
INT checkAndSolve(HANDLE hPrinter, CdddHandle* cddd, LPVOID devmode, LPVOID printerData, WORD id, WORD type,
                  DWORD_PTR* value, ConstInfo* info, ChangedList* changed) {
  if (const_UpdateConstDataX(CNST_MODE_SWEEP, hPrinter, cddd, devmode, printerData, nullptr, id, type, value,
                             info, nullptr, 0) != CNST_OK)
    return -1;
  if (info->wAction == CNST_ACT_NONE || (info->rulesA.wCount == 0 && info->rulesB.wCount == 0)) return 0;
  // What counts is whether the settings are different afterwards: a
  // solution that writes the values already there changes nothing.
  std::vector<BYTE> dmBefore((const BYTE*)devmode, (const BYTE*)devmode + YNLDEVMODE_SIZE);
  std::vector<BYTE> pdBefore((const BYTE*)printerData, (const BYTE*)printerData + PD_BLOCK_SIZE);
  CnstSettings settings{cddd, devmode, printerData};
  // The rule lists are copied first: applying a solution reads the device
  // data again but never touches the result record.
  std::vector<WORD> rulesA(info->rulesA.pEntries, info->rulesA.pEntries + info->rulesA.wCount);
  std::vector<WORD> rulesB(info->rulesB.pEntries, info->rulesB.pEntries + info->rulesB.wCount);
  WORD st = cnstDDD_ApplySolution(TRUE, &settings, &changed->entries, &changed->count, (WORD)rulesA.size(),
                                  rulesA.data());
  if (st == CNST_ERROR) return -1;
  st = cnstDDD_ApplySolution(FALSE, &settings, &changed->entries, &changed->count, (WORD)rulesB.size(),
                             rulesB.data());
  if (st == CNST_ERROR) return -1;
  return std::memcmp(dmBefore.data(), devmode, YNLDEVMODE_SIZE) != 0 ||
                 std::memcmp(pdBefore.data(), printerData, PD_BLOCK_SIZE) != 0
             ? 1
             : 0;
}

void reportKeptConflict(HINSTANCE resource, HWND owner, WORD id) {
  WCHAR reason[kErrorTextChars] = {};
  if (resource) LoadStringW(resource, IDS_CDM_DEFAULT_SET_ERROR, reason, kErrorTextChars);
  WCHAR text[1024];
  wsprintfW(text, u"DDMID = 0x%0x%s", (UINT)id, reason);
  text[kErrorTextChars - 1] = 0;
  MessageBoxW(owner, text, u"Default Set Err", MB_OK | MB_ICONERROR);
}

}  // namespace

// ---- Skip array -----------------------------------------------------------------------

cdmSkipArray* cdmNewSkipArray(void) { return (cdmSkipArray*)GlobalAlloc(GPTR, sizeof(cdmSkipArray)); }

void cdmInitSkipFlag(cdmSkipArray* skip) {
  if (!skip) return;
  for (auto& e : skip->entries) e.flag = 0;
}

INT cdmSkipAddID(cdmSkipArray* skip, WORD settingId) {
  if (!skip || settingId == 0) return 0;
  for (auto& e : skip->entries) {
    if (e.id == 0) e.id = settingId;  // the first free entry
    if (e.id == settingId) {
      e.flag = 1;
      return 1;
    }
  }
  return 0;
}

INT cdmFindSkipDataByDdmID(cdmSkipArray* skip, WORD settingId) {
  if (!skip || settingId == 0) return 0;
  for (auto& e : skip->entries) {
    if (e.id == 0) return 0;
    if (e.id == settingId) {
      e.flag = 1;
      return 1;
    }
  }
  return 0;
}

INT cdmIsSkipFlagOffAll(const cdmSkipArray* skip, WORD* first) {
  if (!skip) return 1;
  for (const auto& e : skip->entries) {
    if (e.id == 0) break;
    if (e.flag) {
      if (first) *first = e.id;
      return 0;
    }
  }
  return 1;
}

// ---- The pass ---------------------------------------------------------------------------

INT cdmAllDataConstUpdate(HINSTANCE resource, HANDLE hPrinter, CdddHandle* cddd, LPVOID devmode,
                          LPVOID printerData, WORD** changed, HWND owner, cdmSkipArray* skip, WORD* lastId) {
  if (changed) *changed = nullptr;
  if (!cddd || !devmode || !printerData || !skip || !lastId) return kPassError;
  cdmInitSkipFlag(skip);
  InfoHolder h;
  if (!h.info) return kPassError;

  for (DWORD group = 0; group < CDM_GROUP_COUNT; ++group) {
    const CdmFuncTblRow* table = cdmGetGroupFuncTbl(group);
    if (!table) continue;
    for (WORD r = 0; r < table->count; ++r) {
      const auto id = (WORD)table->rows[r].id;
      cdmSelectInfoFree(h.select);
      h.select = local_CreateSelectInfoExceptItemInfo(hPrinter, cddd, id, resource, 0, nullptr, devmode,
                                                      printerData);
      if (!h.select) continue;  // offered as no choice
      WORD type = 0;
      DWORD size = 0;
      DWORD_PTR value = 0;
      if (ddm_GetValue(id, devmode, printerData, &type, &size, &value) != DDM_OK) return kPassError;
      const WORD method = cdmGetSelMethod(h.select);
      if (method == CDM_SELMETHOD_NONE) return kPassError;
      if (method == CDM_SELMETHOD_SPIN || method == CDM_SELMETHOD_INPUT) continue;

      ChangedList list;
      const INT result = checkAndSolve(hPrinter, cddd, devmode, printerData, id, type, &value, h.info, &list);
      if (result < 0) return kPassError;
      if (result == 0) continue;
      if (cdmFindSkipDataByDdmID(skip, id)) continue;
      // Changed twice in a row: it goes into the skip array and is
      // reported once the pass is through.
      if (id == *lastId && !cdmSkipAddID(skip, id)) return kPassError;
      *lastId = id;
      if (changed && !(*changed = list.handOut())) return kPassError;
      return kPassChanged;
    }
  }
  WORD first = 0;
  if (!cdmIsSkipFlagOffAll(skip, &first)) {
    reportKeptConflict(resource, owner, first);
    return kPassError;
  }
  return kPassComplete;
}
