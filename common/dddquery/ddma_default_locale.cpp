// The device-data defaults of the user-mode builds: the paper family follows
// the model's paper rule and the user's locale, and the paper group and
// region the user's country.
#include <initializer_list>

#include "dddquery/query_internal.h"
#include "settings/setting_ids.h"
#include "util/qmlib.h"

using namespace dddq;

namespace {

constexpr DWORD kFlagsItem = 26;
constexpr DWORD kLetterRuleBit = 0x400000;

// Settings whose default paper follows the paper family.
constexpr WORD kPaperSettings[] = {8, 1824};
constexpr WORD kOutputPaperSetting = 327;

// The user's country code (the locale's country number), 0 when unknown.
int userCountry() {
  WCHAR text[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 8) <= 0) return 0;
  int n = 0;
  for (int k = 0; k < 7 && text[k] >= u'0' && text[k] <= u'9'; ++k) n = n * 10 + (text[k] - u'0');
  return n;
}

bool among(int country, std::initializer_list<int> list) {
  for (int c : list)
    if (c == country) return true;
  return false;
}

// Paper-group and region values of a country; region -1 keeps the device
// data's value.
void countryDefaults(int country, BYTE* group, int* region) {
  *region = -1;
  if (among(country, {1, 2})) {
    *group = 4;
  } else if (among(country, {51, 52, 54, 55, 56, 57, 58, 593})) {
    *group = 3;
  } else if (among(country, {60, 62, 63, 65, 66, 82, 84, 886})) {
    *group = 2;
    *region = 0;
  } else if (among(country, {86, 852})) {
    *group = 2;
    *region = 1;
  } else if (country == 81) {
    *group = 1;
  } else {
    *group = 0;
  }
}

}  // namespace

WORD ddma_GetDefaultPDEV(DddFile* primary, DddFile* companion, WORD settingId, void** value,
                         WORD* valueType) {
  WORD st = local_GetDefaultPDEV_from_DDD(primary, companion, settingId, value, valueType);
  if (st != DDD_SUCCESS) return st;
  auto* bytes = (BYTE*)*value;
  bool paper = settingId == kPaperSettings[0] || settingId == kPaperSettings[1];
  if (paper || settingId == kOutputPaperSetting) {
    DWORD flags = ddd_GetPrinterInfo_orderedItem_Indirect(primary, kFlagsItem, 4, 0);
    bool letter = driver_get_letter_flag(flags & kLetterRuleBit) == DRIVER_LETTER_FLAG_LETTER;
    WORD v = paper ? (letter ? 1 : 9) : (letter ? 3 : 8);
    std::memcpy(bytes, &v, sizeof v);
  } else if (settingId == DDMID_PAPER_GROUP || settingId == DDMID_PAPER_REGION) {
    BYTE group = 0;
    int region = -1;
    countryDefaults(userCountry(), &group, &region);
    if (settingId == DDMID_PAPER_GROUP)
      bytes[0] = group;
    else if (region >= 0)
      bytes[0] = (BYTE)region;
  } else if (settingId == DDMID_ACCOUNT_MODE) {
    bytes[0] = 1;
  }
  return DDD_SUCCESS;
}
