// TrueType substitution table: building, reading, editing and storing.
#include "ttsubst/ttsubst.h"

#include <cstring>
#include <string>
#include <string_view>

#include "printerdata/printerdata.h"

namespace {

// The default table's buffer starts at this size and grows by the step.
constexpr DWORD kDefaultFirstBytes = 1279;
constexpr DWORD kDefaultGrowBytes = 1280;

// Zero characters put after a stored table, so that a value that lost its
// final strings still ends in a face, a device name and the empty end.
constexpr DWORD kStoredPadChars = 3;

size_t local_Chars(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Characters of a table up to and including its final empty string.
size_t local_TableChars(LPCWSTR table) {
  LPCWSTR p = table;
  while (*p) {
    p += local_Chars(p) + 1;  // face
    p += local_Chars(p) + 1;  // device font
  }
  return (size_t)(p - table) + 1;
}

// A new global block holding the characters and a final empty string.
LPWSTR local_NewTable(const std::u16string& pairs) {
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (pairs.size() + 1) * sizeof(WCHAR));
  if (out) std::memcpy(out, pairs.data(), pairs.size() * sizeof(WCHAR));
  return out;
}

// Appends `pair` (both names with terminators) to a growing global buffer.
bool local_AppendGrowing(LPWSTR* buffer, DWORD* capacity, DWORD* used, const std::u16string& pair) {
  DWORD bytes = (DWORD)(pair.size() * sizeof(WCHAR));
  DWORD needed = *capacity;
  while (*used + bytes + sizeof(WCHAR) > needed) needed += kDefaultGrowBytes;
  if (needed != *capacity) {
    auto* grown = (LPWSTR)GlobalAlloc(GPTR, needed);
    if (!grown) return false;
    std::memcpy(grown, *buffer, *used);
    GlobalFree(*buffer);
    *buffer = grown;
    *capacity = needed;
  }
  std::memcpy((BYTE*)*buffer + *used, pair.data(), bytes);
  *used += bytes;
  return true;
}

}  // namespace

LPWSTR ttsb_CurrentTrueTypeSubstTableNODEFAULT(HANDLE hPrinter, DWORD /*reserved*/) {
  DWORD size = 0;
  LPVOID stored = nullptr;
  if (!qmGetPrinterDataFromRegistry(hPrinter, &size, PD_KIND_FONTSUBTABLE, 0, &stored, FALSE) || !stored)
    return nullptr;
  // The stored bytes are only trusted to be bytes: the copy is padded with
  // empty strings so that a table cut short still ends.
  DWORD chars = (size + 1) / sizeof(WCHAR) + kStoredPadChars;
  auto* table = (LPWSTR)GlobalAlloc(GPTR, chars * sizeof(WCHAR));
  if (table) std::memcpy(table, stored, size);
  GlobalFree(stored);
  return table;
}

LPWSTR ttsb_CurrentTrueTypeSubstTable(HANDLE hPrinter, DWORD reserved) {
  if (LPWSTR stored = ttsb_CurrentTrueTypeSubstTableNODEFAULT(hPrinter, reserved)) return stored;
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return nullptr;
  LPWSTR table = ttsb_DefaultTrueTypeSubstTable(cddd);
  cddd_Close(cddd);
  return table;
}

LPWSTR ttsb_DefaultTrueTypeSubstTable(CdddHandle* cddd) {
  if (!cddd || !cddd->pPrimary || !cddd->pCompanion) return nullptr;
  DWORD capacity = kDefaultFirstBytes, used = 0;
  auto* table = (LPWSTR)GlobalAlloc(GPTR, capacity);
  if (!table) return nullptr;
  WORD fonts = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_FONT);
  for (WORD index = 1; index <= fonts; ++index) {
    void* font = nullptr;
    LPWSTR deviceName = nullptr;
    if (ddd_GetDataByIndexX(FALSE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_FONT, index, &font) !=
            DDD_SUCCESS ||
        !(deviceName = ddd_GetNameFromData(font))) {
      ddd_Free(&font, DDD_KIND_OWN);
      GlobalFree(table);
      return nullptr;
    }
    bool ok = true;
    LPWSTR face = nullptr;
    for (WORD sub = 1; ok && ddd_GetSubstFontName(font, sub, &face) == DDD_SUCCESS; ++sub) {
      // An empty face would end the table early; such a name substitutes
      // nothing.
      if (!face || !*face) continue;
      std::u16string pair = face;
      pair.push_back(0);
      pair += deviceName;
      pair.push_back(0);
      ok = local_AppendGrowing(&table, &capacity, &used, pair);
    }
    ddd_Free(&font, DDD_KIND_OWN);
    if (!ok) {
      GlobalFree(table);
      return nullptr;
    }
  }
  // The buffer is zero-filled: the final empty string is already there.
  return table;
}

LPCWSTR ttsb_FindTrueTypeSubstTable(LPCWSTR table, LPCWSTR faceName) {
  if (!table || !faceName) return nullptr;
  for (LPCWSTR p = table; *p;) {
    size_t faceChars = local_Chars(p);
    LPCWSTR device = p + faceChars + 1;
    if (std::u16string_view(p, faceChars) == std::u16string_view(faceName)) return device;
    p = device + local_Chars(device) + 1;
  }
  return nullptr;
}

BOOL ttsb_SetTrueTypeSubstTable(HANDLE hPrinter, DWORD /*reserved*/, LPCWSTR table) {
  if (!hPrinter || !table) return FALSE;
  DWORD bytes = (DWORD)(local_TableChars(table) * sizeof(WCHAR));
  return qmSavePrinterDataToRegistry(hPrinter, table, bytes, PD_KIND_FONTSUBTABLE, 0) ? TRUE : FALSE;
}

LPWSTR ttsb_ModifyTrueTypeSubstTable(LPCWSTR table, LPCWSTR faceName, LPCWSTR deviceName) {
  if (!table || !faceName || !*faceName) return nullptr;
  const std::u16string_view face(faceName);
  std::u16string pairs;
  bool found = false;
  for (LPCWSTR p = table; *p;) {
    std::u16string_view thisFace(p, local_Chars(p));
    LPCWSTR device = p + thisFace.size() + 1;
    std::u16string_view thisDevice(device, local_Chars(device));
    p = device + thisDevice.size() + 1;
    if (!found && thisFace == face) {
      found = true;
      if (!deviceName) continue;  // removed
      thisDevice = deviceName;
    }
    pairs.append(thisFace).push_back(0);
    pairs.append(thisDevice).push_back(0);
  }
  if (!found && deviceName) {
    size_t pairBytes = (face.size() + 1 + local_Chars(deviceName) + 1) * sizeof(WCHAR);
    // A pair longer than the names a face and a device font can have is
    // refused rather than cut to a name that matches nothing.
    if (pairBytes > TTSB_MAX_APPENDED_PAIR) return nullptr;
    pairs.append(face).push_back(0);
    pairs.append(deviceName).push_back(0);
  }
  return local_NewTable(pairs);
}

void ttsb_FreeTrueTypeSubstTable(LPVOID table) {
  if (table) GlobalFree(table);
}

BOOL UpgradeTrueTypeSubstTable(HANDLE hPrinter, DWORD reserved, CdddHandle* cddd) {
  if (LPWSTR stored = ttsb_CurrentTrueTypeSubstTableNODEFAULT(hPrinter, reserved)) {
    ttsb_FreeTrueTypeSubstTable(stored);
    return TRUE;
  }
  LPWSTR table = ttsb_DefaultTrueTypeSubstTable(cddd);
  if (!table) return FALSE;
  BOOL stored = ttsb_SetTrueTypeSubstTable(hPrinter, reserved, table);
  ttsb_FreeTrueTypeSubstTable(table);
  return stored;
}
