// Typed-value helpers and the user-defined paper slots.
#include "defaults/cdm_values.h"

#include <cstring>

#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "util/qmlib.h"

namespace {

// Measures, converts, compares and copies values given as a type code and an untyped pointer, and
// finds the settings behind a user-defined paper. Numbers are read by byte copy, so they need no
// alignment. For strings, cdmCompare and cdm_SetValue expect the address of a text pointer, while
// cdmSetParamSize and cdmSetData take the text itself. The paper lookups go from a paper value to
// a slot, from the slot to three setting ids, and from those to the printer data.
const DWORD kStampSelect[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const COLORREF kStampColour[7] = {0x0033ff, 0x3399ff, 0x00ccff, 0x658963, 0xcc6633, 0x93518d, 0x000000};

size_t byteLength(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return (n + 1) * sizeof(WCHAR);
}

// Comparing instead of subtracting keeps the sign right at the ends of the range, where a
// difference could overflow.
template <typename T>
int order(T a, T b) {
  return a == b ? 0 : (a > b ? 1 : -1);
}

template <typename T>
T load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The slot of a paper value given as a value of `type`; -1 for none.
int slotOf(const void* paperValue, WORD type) {
  if (!paperValue) return -1;
  DWORD v = cdmDmConvertDWORD(type, paperValue);
  // Larger values are refused before the cast, which would otherwise cut 0x10100 down to 0x0100
  // and could hit a real slot.
  if (v > 0xFFFF) return -1;
  DWORD slot = qmLib_GetUsrDefPapIndex((WORD)v);
  return slot == QMLIB_USRDEFPAP_NONE ? -1 : (int)slot;
}

}  // namespace

DWORD cdmSetParamSize(const void* value, WORD type, INT size) {
  switch (type) {
    case DDMT_BOOL:
    case DDMT_LONG:
    case DDMT_DWORD:
    case DDMT_INT:
      return 4;
    case DDMT_SHORT:
    case DDMT_WORD:
      return 2;
    case DDMT_BYTE:
      return 1;
    case DDMT_LOGFONT:
      return DDM_LOGFONT_SIZE;
    case DDMT_STRING:
      // A given size is taken as it is; only -1 measures the text, terminator included, so "A4"
      // gives 6 bytes.
      if (size != -1) return (DWORD)size;
      return value ? (DWORD)byteLength((LPCWSTR)value) : 0;
    default:
      return 0;
  }
}

INT cdmDmConvertINT(WORD type, const void* value) { return (INT)cdmDmConvertDWORD(type, value); }

DWORD cdmDmConvertDWORD(WORD type, const void* value) {
  // Null and non-numeric types answer 0, which a caller cannot tell from a stored 0.
  if (!value) return 0;
  switch (type) {
    case DDMT_BOOL:
    case DDMT_LONG:
    case DDMT_DWORD:
    case DDMT_INT:
      return load<DWORD>(value);
    case DDMT_SHORT:
      // The sign is extended: a SHORT of -1 becomes 0xFFFFFFFF, while a WORD of 0xFFFF stays
      // 65535.
      return (DWORD)(INT)load<SHORT>(value);
    case DDMT_WORD:
      return load<WORD>(value);
    case DDMT_BYTE:
      return load<BYTE>(value);
    default:
      return 0;
  }
}

WORD cdmDmConvertWORD(WORD type, const void* value) { return (WORD)cdmDmConvertDWORD(type, value); }

INT cdmSetData(WORD type, void* destination, const void* source) {
  if (!destination || !source) return 0;
  if (type == DDMT_STRING) {
    // The destination receives the pointer, so the text has to outlive it.
    std::memcpy(destination, &source, sizeof source);  // the text itself is not copied
    return 1;
  }
  const DWORD width = ddm_NumberWidth(type);
  if (!width) return 0;
  std::memcpy(destination, source, width);
  return 1;
}

SHORT cdmCompare(WORD type, const void* a, const void* b) {
  // 2 means "not comparable" and stands apart from the results -1, 0 and 1, so a plain non-zero
  // test would mix it with "different".
  if (!a || !b) return 2;
  int r;
  switch (type) {
    case DDMT_BOOL:
    case DDMT_LONG:
    case DDMT_INT:
      r = order(load<int32_t>(a), load<int32_t>(b));
      break;
    case DDMT_SHORT:
      r = order(load<int16_t>(a), load<int16_t>(b));
      break;
    case DDMT_WORD:
      r = order(load<uint16_t>(a), load<uint16_t>(b));
      break;
    case DDMT_DWORD:
      r = order(load<uint32_t>(a), load<uint32_t>(b));
      break;
    case DDMT_BYTE:
      r = order(load<uint8_t>(a), load<uint8_t>(b));
      break;
    case DDMT_STRING: {
      // A text inside a packed record may start at an odd offset: its
      // characters are read byte-wise.
      const auto* sa = (const BYTE*)load<LPCWSTR>(a);
      const auto* sb = (const BYTE*)load<LPCWSTR>(b);
      if (!sa || !sb) return 2;
      char16_t ca = 0, cb = 0;
      for (;; sa += 2, sb += 2) {
        std::memcpy(&ca, sa, 2);
        std::memcpy(&cb, sb, 2);
        // Only the end of the first text needs a test, since an earlier end of the second shows up
        // as a difference. "AB" against "ABC" stops at 0 against C and gives -1.
        if (!ca || ca != cb) break;
      }
      r = order<char16_t>(ca, cb);
      break;
    }
    default:
      return 2;
  }
  return (SHORT)r;
}

INT cdm_SetValue(WORD settingId, LPVOID devmode, LPVOID printerData, INT size, WORD type, const void* value) {
  if (!value) return 0;
  DWORD bytes = (DWORD)size;
  if (size == -1) {
    const void* v = value;
    // The measuring function wants the text itself, so the pointer is first read out of the
    // variable.
    if (type == DDMT_STRING) v = load<LPCWSTR>(value);
    bytes = cdmSetParamSize(v, type, -1);
  }
  return ddm_SetValue(settingId, devmode, printerData, type, bytes, value) == DDM_OK ? 1 : 0;
}

INT cdmGetMaxDefineNum(void) { return CDM_DEFINE_NUM; }

INT cdmSearchDefineId(const void* paperValue, WORD type, WORD* widthId, WORD* lengthId, WORD* nameId,
                      LPWSTR defaultName) {
  int slot = slotOf(paperValue, type);
  // For a paper value without a slot, no output is written.
  if (slot < 0) return 0;
  if (widthId) *widthId = (WORD)(DDMID_USER_PAPER_WIDTH + slot);
  if (lengthId) *lengthId = (WORD)(DDMID_USER_PAPER_LENGTH + slot);
  if (nameId) *nameId = (WORD)(DDMID_USER_PAPER_NAME + slot);
  // The buffer must hold QMLIB_USRDEFPAP_NAME_CCH characters.
  if (defaultName) qmLib_GetUsrDefPap_DefaultName((DWORD)slot, defaultName);
  return 1;
}

INT cdmSearchDefineInfo(const void* paperValue, WORD type, LPVOID printerData, DWORD* width, DWORD* length,
                        LPCWSTR* name) {
  WORD w = 0, l = 0, n = 0;
  if (!cdmSearchDefineId(paperValue, type, &w, &l, &n, nullptr)) return 0;
  WORD t = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (width) {
    // Outputs are filled one after another, so a later failure leaves the earlier ones already
    // written.
    if (ddm_GetValue(w, nullptr, printerData, &t, &size, &v) != DDM_OK) return 0;
    *width = cdmDmConvertDWORD(t, &v);
  }
  if (length) {
    v = 0;
    if (ddm_GetValue(l, nullptr, printerData, &t, &size, &v) != DDM_OK) return 0;
    *length = cdmDmConvertDWORD(t, &v);
  }
  if (name) {
    v = 0;
    if (ddm_GetValue(n, nullptr, printerData, &t, &size, &v) != DDM_OK) return 0;
    *name = (LPCWSTR)v;
  }
  return 1;
}

INT cdmStampColorGet(DWORD code, COLORREF* colour, INT index) {
  if (index == -1) {
    // With index -1 the code is looked up, and 8 stands for "not found"; with any other index the
    // code is ignored. Code 3 sits at index 2 and gives 0x00ccff.
    index = 8;
    for (int i = 0; i < 8; ++i)
      if (kStampSelect[i] == code) index = i;
  }
  // There are eight codes but seven colours, so code 8, at index 7, answers 0 just like an unknown
  // code.
  if (index < 0 || index > 6) return 0;
  if (colour) *colour = kStampColour[index];
  return 1;
}
