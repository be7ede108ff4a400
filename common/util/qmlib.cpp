/*
 * Maps user-defined paper slots to identifiers and back, builds their default names, and parses
 * numbers. Slots run without a gap while the identifiers lie in two ranges, so both mappings
 * change range at slot 5 and must stay each other's inverse. Nothing here keeps state between
 * calls.
 */
#include "util/qmlib.h"

#include <charconv>
#include <climits>
#include <string>

#include "settings/setting_ids.h"

namespace {

constexpr WORD kFirstLowPaper = 262;   // slots 0-4
constexpr WORD kFirstHighPaper = 287;  // slots 5-19
constexpr DWORD kLowSlots = 5;
constexpr WORD kLastSizeSetting = 5928;

}  // namespace

INT qmLib_IsUsrDefPaper(WORD paperId) { return qmLib_GetUsrDefPapIndex(paperId) != QMLIB_USRDEFPAP_NONE; }

INT qmLib_IsUsrDefPapSizeDdmId(WORD settingId) {
  return settingId >= DDMID_USER_PAPER_WIDTH && settingId <= kLastSizeSetting ? 1 : 0;
}

DWORD qmLib_GetUsrDefPapIndex(WORD paperId) {
  if (paperId >= kFirstLowPaper && paperId < kFirstLowPaper + kLowSlots) return paperId - kFirstLowPaper;
  // This range has 20 - 5 = 15 identifiers: 287 gives slot 5 and 301 gives slot 19.
  if (paperId >= kFirstHighPaper && paperId < kFirstHighPaper + (QMLIB_USRDEFPAP_SLOTS - kLowSlots))
    return paperId - kFirstHighPaper + kLowSlots;
  return QMLIB_USRDEFPAP_NONE;
}

DWORD qmLib_GetUsrDefPapID(DWORD slot) {
  if (slot < kLowSlots) return kFirstLowPaper + slot;
  if (slot < QMLIB_USRDEFPAP_SLOTS) return kFirstHighPaper + (slot - kLowSlots);
  return QMLIB_USRDEFPAP_NONE;
}

INT qmLib_MakeUsrDefPapName(LPCWSTR base, DWORD slot, LPWSTR destination) {
  if (!destination) return 0;
  std::u16string text = base ? base : u"";
  while (!text.empty() && text.back() >= u'0' && text.back() <= u'9') text.pop_back();
  char digits[16];
  // Widening before the addition keeps slot 0xFFFFFFFF from wrapping to 0. Its ten digits,
  // 4294967296, still leave room for 4 characters of the base.
  auto r = std::to_chars(digits, digits + sizeof digits, (uint64_t)slot + 1);
  std::u16string number(digits, r.ptr);
  size_t room = QMLIB_USRDEFPAP_NAME_CCH - 1 - number.size();
  if (text.size() > room) text.resize(room);
  text += number;
  text.copy(destination, text.size());
  destination[text.size()] = 0;
  return 1;
}

INT qmLib_IsSupportFuncWithVersion(DWORD version, DWORD required) { return version >= required ? 1 : 0; }

INT qmLib_atoi(LPCWSTR text) {
  if (!text) return 0;
  while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  int64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // Holding the value at each digit keeps the product within 64 bits however long the text is.
    // The bound is one above INT_MAX so that -2147483648 stays exact; a positive value is cut to
    // INT_MAX below.
    if (value > (int64_t)INT_MAX + 1) value = (int64_t)INT_MAX + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return (INT)value;
}
