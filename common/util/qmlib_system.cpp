// The helpers of qmlib.h that ask the system.
#include <atomic>
#include <string>

#include "plat/file.h"
#include "plat/registry.h"
#include "plat/system.h"
#include "plat/text.h"
#include "util/qmlib.h"
#include "util/uicom.h"

namespace {

// Paper-family flag of the process; 0 until known. A race computes the same
// value twice.
std::atomic<WORD> g_letterFlag{0};

// Codes 55 and 593 lie in the gaps between the ranges and so count as A4.
bool isLetterCountry(int country) {
  return country == 1 || country == 2 || (country >= 50 && country <= 54) ||
         (country >= 56 && country <= 59) || (country >= 500 && country <= 592) ||
         (country >= 594 && country <= 599);
}

WORD letterFlagFromLocale() {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0 || !text[0])
    return DRIVER_LETTER_FLAG_A4;
  // A text with a character other than a digit gives A4, where qmLib_atoi would have accepted the
  // digits before it.
  for (const WCHAR* p = text; *p; ++p)
    if (*p < u'0' || *p > u'9') return DRIVER_LETTER_FLAG_A4;
  return isLetterCountry(qmLib_atoi(text)) ? DRIVER_LETTER_FLAG_LETTER : DRIVER_LETTER_FLAG_A4;
}

// Copies text into the caller's buffer, cut to its size.
INT copyName(const std::u16string& name, LPWSTR buffer, LPDWORD size) {
  // One place is kept for the terminator. *size must be at least 1, since 0 would wrap around in
  // the subtraction; qmLib_GetUserName refuses 0 beforehand.
  size_t n = name.size() < (size_t)*size - 1 ? name.size() : (size_t)*size - 1;
  name.copy(buffer, n);
  buffer[n] = 0;
  *size = (DWORD)n + 1;
  return 1;
}

// The machine's default logon user, the name a service context prints under.
bool defaultLogonUser(std::u16string* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  WCHAR value[UNLEN + 1] = {};
  DWORD type = 0;
  DWORD bytes = sizeof value - sizeof(WCHAR);  // keeps a terminator whatever is stored
  LONG rc = RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, (LPBYTE)value, &bytes);
  RegCloseKey(key);
  // A name too long for the buffer makes the query fail, so it counts as missing and is not cut.
  if (rc != ERROR_SUCCESS || type != REG_SZ || !value[0]) return false;
  *name = value;
  return true;
}

}  // namespace

INT driver_put_letter_flag(WORD flag) {
  if (flag != DRIVER_LETTER_FLAG_LETTER && flag != DRIVER_LETTER_FLAG_A4) return 0;
  // A stored flag takes precedence over the user's country, because driver_get_letter_flag asks
  // the locale only while the flag is 0.
  g_letterFlag = flag;
  return 1;
}

WORD driver_get_letter_flag(DWORD useLocale) {
  // This answer is not stored, so a later call with useLocale set still consults the flag or the
  // locale.
  if (!useLocale) return DRIVER_LETTER_FLAG_A4;
  WORD flag = g_letterFlag.load();
  if (!flag) {
    flag = letterFlagFromLocale();
    g_letterFlag = flag;
  }
  return flag;
}

INT qmLib_GetUserName(LPWSTR buffer, LPDWORD size) {
  if (!buffer || !size || *size == 0) return 0;
  std::u16string name(UNLEN + 1, u'\0');
  DWORD n = (DWORD)name.size();
  if (GetUserNameW(name.data(), &n)) {
    // The string was created full of zeros; without this cut they would count as part of the name
    // and the comparisons with "System" would not match.
    name.resize(std::char_traits<char16_t>::length(name.data()));
    if (!name.empty() && name != u"System" && name != u"SYSTEM") return copyName(name, buffer, size);
  }
  if (defaultLogonUser(&name)) return copyName(name, buffer, size);
  return copyName(u"UnknownUser", buffer, size);
}

BOOL drvio_file_delete(LPCWSTR fileName) { return DeleteFileW(fileName); }

// Creates the parent directories first, since CreateDirectoryW makes one level at a time. For
// C:\a\b the search starts after the first backslash, so the loop creates C:\a and the last call
// C:\a\b. An existing level makes CreateDirectoryW fail, so the parents' results are not looked
// at; only the last one decides the answer.
BOOL uiCom_CreateDirectory(LPCWSTR path) {
  if (!path) return FALSE;
  std::u16string p(path);
  size_t first = p.find(u'\\');
  if (first != std::u16string::npos) {
    for (size_t pos = p.find(u'\\', first + 1); pos != std::u16string::npos; pos = p.find(u'\\', pos + 1)) {
      std::u16string level = p.substr(0, pos);
      CreateDirectoryW(level.c_str(), nullptr);
    }
  }
  return CreateDirectoryW(p.c_str(), nullptr) ? TRUE : FALSE;
}
