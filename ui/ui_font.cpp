/*
 * Builds the font choices for a stamp editor and finds the installed font that stands in for a
 * stored font name. The list builder enumerates the screen's TrueType families through a callback
 * into a linked list, then reads the device font records into a name array; any failure releases
 * everything gathered so far. The lookup works on the separate LOGFONTW array in `UiData`, which
 * must be filled beforehand, trying the stored name first, then the face of a matching device
 * font, then the default face.
 */
#include "ui_font.h"

#include <cstring>
#include <string>

#include "ddd/ddd.h"
#include "settings/ddm_access.h"

namespace {

size_t chars(LPCWSTR s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// Exact, case-sensitive comparison; a null on either side never matches, not even another null.
bool sameText(LPCWSTR a, LPCWSTR b) { return a && b && std::u16string_view(a) == std::u16string_view(b); }

// A device font record of table 11 (full read: with its metrics), or null.
DddFont* fontRecord(CdddHandle* cddd, WORD index, BOOL full) {
  void* record = nullptr;
  if (ddd_GetDataByIndexX(full, cddd->pPrimary, cddd->pCompanion, DDD_CAT_FONT, index, &record) !=
      DDD_SUCCESS) {
    // A failed read may still leave a record behind, so it is released here as well.
    if (record) ddd_Free(&record, DDD_KIND_OWN);
    return nullptr;
  }
  return static_cast<DddFont*>(record);
}

void freeFont(DddFont* font) {
  void* record = font;
  if (record) ddd_Free(&record, DDD_KIND_OWN);
}

WORD fontCount(CdddHandle* cddd) {
  return cddd && cddd->pPrimary ? ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_FONT) : 0;
}

// `tail` holds the address of the link to fill next: first the list's `pFirst`, then each new
// node's `pNext`. Appending thus needs no special case for an empty list.
struct EnumState {
  StampFontInfo* info;
  StampFontNode** tail;
  bool failed;
};

}  // namespace

int CALLBACK uiCom_EnumFontInfoProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  auto* state = reinterpret_cast<EnumState*>(lParam);
  if (!state || !font) return 0;
  // Answering 1 skips a font that is not TrueType but keeps the enumeration going; 0 would end it.
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  // GPTR zeroes the memory, so `pNext` is already null and the list is terminated after every
  // append.
  auto* node = static_cast<StampFontNode*>(GlobalAlloc(GPTR, sizeof(StampFontNode)));
  const size_t n = chars(font->lfFaceName);
  LPWSTR face = node ? static_cast<LPWSTR>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR))) : nullptr;
  if (!face) {
    if (node) GlobalFree(node);
    // Tells the caller that the list is incomplete, so it is discarded instead of being offered
    // cut short.
    state->failed = true;
    return 0;
  }
  memcpy(face, font->lfFaceName, n * sizeof(WCHAR));
  node->pFaceName = face;
  node->lf = *font;
  // With width 0 GDI picks the width that suits the height, so the enumerated size does not
  // distort the face.
  node->lf.lfWidth = 0;
  *state->tail = node;
  state->tail = &node->pNext;
  ++state->info->wTrueTypeNum;
  return 1;
}

INT uiCom_FreeStampFontInfo(StampFontInfo* info) {
  if (!info) return 0;
  for (StampFontNode* node = info->pFirst; node;) {
    StampFontNode* next = node->pNext;
    if (node->pFaceName) GlobalFree(node->pFaceName);
    GlobalFree(node);
    node = next;
  }
  if (info->pDeviceName) GlobalFree(info->pDeviceName);
  GlobalFree(info);
  return 1;
}

StampFontInfo* uiCom_GetStampFontInfo(CdddHandle* cddd) {
  if (!cddd) return nullptr;
  auto* info = static_cast<StampFontInfo*>(GlobalAlloc(GPTR, sizeof(StampFontInfo)));
  if (!info) return nullptr;
  EnumState state{info, &info->pFirst, false};
  HDC screen = GetDC(nullptr);
  if (!screen) {
    uiCom_FreeStampFontInfo(info);
    return nullptr;
  }
  EnumFontFamiliesW(screen, nullptr, uiCom_EnumFontInfoProc, reinterpret_cast<LPARAM>(&state));
  ReleaseDC(nullptr, screen);
  if (state.failed) {
    uiCom_FreeStampFontInfo(info);
    return nullptr;
  }
  const WORD count = fontCount(cddd);
  if (count) {
    info->pDeviceName = static_cast<WCHAR(*)[UI_DEVFONT_NAME_CHARS]>(
        GlobalAlloc(GPTR, sizeof(WCHAR[UI_DEVFONT_NAME_CHARS]) * count));
    if (!info->pDeviceName) {
      uiCom_FreeStampFontInfo(info);
      return nullptr;
    }
  }
  // Device font records are numbered from 1.
  for (WORD index = 1; index <= count; ++index) {
    DddFont* font = fontRecord(cddd, index, FALSE);
    if (!font) {
      uiCom_FreeStampFontInfo(info);
      return nullptr;
    }
    WCHAR name[UI_DEVFONT_NAME_CHARS] = {};
    const size_t n = chars(font->pDeviceName);
    // At most 32 characters are copied into the zeroed 33-character buffer, so a longer name is
    // cut and still terminated.
    memcpy(name, font->pDeviceName, (n < UI_DEVFONT_NAME_CHARS - 1 ? n : UI_DEVFONT_NAME_CHARS - 1) * 2);
    freeFont(font);
    // Device fonts of one name in a row (their sizes or styles) are offered once.
    if (info->wDeviceNum && sameText(info->pDeviceName[info->wDeviceNum - 1], name)) continue;
    memcpy(info->pDeviceName[info->wDeviceNum++], name, sizeof name);
  }
  return info;
}

// The result points into the `UiData` array, so the caller must not free it.
LOGFONTW* uiGetLogFontList(UiData* uiData, LPCWSTR faceName, INT* status) {
  INT s = 2;
  LOGFONTW* found = nullptr;
  if (uiData && faceName) {
    s = 10;
    if (uiData->pLogFont && uiData->dwLogFontNum) {
      s = 11;
      for (DWORD i = 0; i < uiData->dwLogFontNum && !found; ++i)
        if (sameText(uiData->pLogFont[i].lfFaceName, faceName)) found = &uiData->pLogFont[i];
      if (found) s = 0;
    }
  }
  if (status) *status = s;
  return found;
}

INT local_DevFontToTTFontName(HINSTANCE resource, LPCWSTR deviceName, LPWSTR face, INT size) {
  if (!face || size <= 0) return 0;
  face[0] = 0;
  WCHAR name[LF_FACESIZE] = {};
  INT target = IDS_DEVFONT_FACE_DEFAULT;
  for (auto [from, to] :
       {std::pair{IDS_DEVFONT_NAME1, IDS_DEVFONT_FACE1}, {IDS_DEVFONT_NAME2, IDS_DEVFONT_FACE2}})
    if (LoadStringW(resource, from, name, LF_FACESIZE) > 0 && sameText(name, deviceName)) {
      target = to;
      break;
    }
  return LoadStringW(resource, target, face, size) > 0 ? 1 : 0;
}

LOGFONTW* uiCom_GetLogFont(HWND dialog, UiData* uiData, WORD fontSetting, INT* kind, BYTE* charSet,
                           BYTE* pitchAndFamily) {
  if (kind) *kind = UI_LOGFONT_NONE;
  LPVOID devmode = nullptr, printerData = nullptr;
  if (!uiData || !uiGetDdmPrtDataByHDlg(dialog, &devmode, &printerData)) return nullptr;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(fontSetting, devmode, printerData, &type, &size, &value) != 0 || !value) return nullptr;
  // The setting's value is used as a pointer to its text.
  const std::u16string setting(reinterpret_cast<LPCWSTR>(value));
  INT status = 0;
  INT chosen = UI_LOGFONT_INSTALLED;
  LOGFONTW* found = uiGetLogFontList(uiData, setting.c_str(), &status);
  BYTE deviceCharSet = 0, devicePitch = 0;
  HINSTANCE resource = uiGetDlgHInst(dialog);
  WCHAR face[LF_FACESIZE] = {};
  if (!found) {
    // A device font: drawn with the TrueType face its record or the
    // resource strings give.
    chosen = UI_LOGFONT_FALLBACK;
    CdddHandle* cddd = uiData->hCddd;
    const WORD count = fontCount(cddd);
    // The loop ends at the first match, because `chosen` then changes; an unreadable record is
    // merely passed over.
    for (WORD index = 1; index <= count && chosen == UI_LOGFONT_FALLBACK; ++index) {
      DddFont* font = fontRecord(cddd, index, TRUE);
      if (!font) continue;
      if (sameText(font->pDeviceName, setting.c_str())) {
        chosen = UI_LOGFONT_DEVICE;
        if (font->wCountB && font->ppListB && font->ppListB[0] && font->ppListB[0][0]) {
          const size_t n = chars(font->ppListB[0]);
          memcpy(face, font->ppListB[0], (n < LF_FACESIZE - 1 ? n : LF_FACESIZE - 1) * sizeof(WCHAR));
        } else {
          local_DevFontToTTFontName(resource, setting.c_str(), face, LF_FACESIZE);
        }
        // Byte 30 is the last one read, so the block must hold at least 31 bytes; otherwise both
        // values stay 0.
        if (font->pQFM && font->dwQFMSize > 30) {
          deviceCharSet = font->pQFM[25] == 200 ? 0 : font->pQFM[25];
          // Adding 1 turns a low bit of 0 into FIXED_PITCH (1) and 1 into VARIABLE_PITCH (2): 0x31
          // gives 0x32, 0x30 gives 0x31.
          devicePitch = (BYTE)(((font->pQFM[30] & 0xF0) | (font->pQFM[30] & 0x1)) + 1);
        }
      }
      freeFont(font);
    }
    if (chosen == UI_LOGFONT_FALLBACK) LoadStringW(resource, IDS_DEVFONT_FACE_DEFAULT, face, LF_FACESIZE);
    found = face[0] ? uiGetLogFontList(uiData, face, &status) : nullptr;
    if (!found) {
      WCHAR fallback[LF_FACESIZE] = {};
      if (LoadStringW(resource, IDS_DEVFONT_FACE_DEFAULT, fallback, LF_FACESIZE) > 0)
        found = uiGetLogFontList(uiData, fallback, &status);
      // Replacing the device kind here also makes the character set and pitch below come from the
      // installed default font, not from the device metrics.
      chosen = found ? UI_LOGFONT_DEFAULT : UI_LOGFONT_NONE;
    }
  }
  if (!found) return nullptr;
  if (kind) *kind = chosen;
  if (charSet) *charSet = chosen == UI_LOGFONT_DEVICE ? deviceCharSet : found->lfCharSet;
  if (pitchAndFamily) *pitchAndFamily = chosen == UI_LOGFONT_DEVICE ? devicePitch : found->lfPitchAndFamily;
  return found;
}
