#include "plat/profile.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/error.h"
#include "plat/file.h"
#include "plat/text.h"
#include "strutil.h"

namespace {

enum class Encoding { Ansi, Utf16, Utf8 };

struct IniFile {
  Encoding encoding = Encoding::Ansi;
  std::vector<std::u16string> lines;
};

// One profile call at a time: a read-modify-write must not interleave.
std::mutex& profileMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// A bare file name lives in the Windows folder.
std::u16string profilePath(LPCWSTR fileName) {
  std::u16string name(fileName, plat::wlen(fileName));
  if (name.find_first_of(u"\\/:") != std::u16string::npos) return name;
  WCHAR dir[MAX_PATH];
  UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return name;
  return std::u16string(dir, n) + u"\\" + name;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string trim(const std::u16string& s) {
  size_t a = 0, b = s.size();
  while (a < b && isBlank(s[a])) ++a;
  while (b > a && isBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

char16_t fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  return c;
}

bool sameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// False when the file cannot be read (missing, or opened exclusively).
bool load(const std::u16string& path, IniFile& ini) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char buf[8192];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  CloseHandle(h);
  std::u16string text;
  if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
    ini.encoding = Encoding::Utf16;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += (char16_t)((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8));
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    ini.encoding = Encoding::Utf8;
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, (int)bytes.size() - 3, nullptr, 0);
    if (n > 0) {
      text.resize(n);
      MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, (int)bytes.size() - 3, text.data(), n);
    }
  } else if (!bytes.empty()) {
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    if (n > 0) {
      text.resize(n);
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), text.data(), n);
    }
  }
  std::u16string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      ini.lines.push_back(line);
      line.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) ini.lines.push_back(line);
  return true;
}

bool save(const std::u16string& path, const IniFile& ini) {
  std::u16string text;
  for (auto& l : ini.lines) text += l + u"\r\n";
  std::string bytes;
  if (ini.encoding == Encoding::Utf16) {
    bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += (char)(c & 0xFF);
      bytes += (char)(c >> 8);
    }
  } else if (!text.empty()) {
    UINT cp = ini.encoding == Encoding::Utf8 ? CP_UTF8 : CP_ACP;
    int n = WideCharToMultiByte(cp, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    bytes.resize(n);
    WideCharToMultiByte(cp, 0, text.data(), (int)text.size(), bytes.data(), n, nullptr, nullptr);
    if (ini.encoding == Encoding::Utf8) bytes.insert(0, "\xEF\xBB\xBF");
  }
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
  DWORD err = GetLastError();
  CloseHandle(h);
  if (!ok) SetLastError(err);
  return ok;
}

// The name of a section header line, or nothing.
std::optional<std::u16string> sectionOf(const std::u16string& line) {
  std::u16string t = trim(line);
  if (t.empty() || t[0] != u'[') return std::nullopt;
  size_t close = t.find(u']');
  return trim(t.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
}

bool isEntry(const std::u16string& line) {
  std::u16string t = trim(line);
  return !t.empty() && t[0] != u';' && t[0] != u'[';
}

std::u16string keyOf(const std::u16string& line) {
  std::u16string t = trim(line);
  return trim(t.substr(0, t.find(u'=')));
}

std::u16string valueOf(const std::u16string& line) {
  std::u16string t = trim(line);
  size_t eq = t.find(u'=');
  if (eq == std::u16string::npos) return {};
  std::u16string v = trim(t.substr(eq + 1));
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
  return v;
}

// Line range [begin, end) of the entries of the first section of that name;
// begin is the header line itself. Nothing when the section is missing.
std::optional<std::pair<size_t, size_t>> findSection(const IniFile& ini, const std::u16string& name) {
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    auto s = sectionOf(ini.lines[i]);
    if (!s || !sameName(*s, name)) continue;
    size_t end = i + 1;
    while (end < ini.lines.size() && !sectionOf(ini.lines[end])) ++end;
    return std::make_pair(i, end);
  }
  return std::nullopt;
}

constexpr size_t kNone = (size_t)-1;

// Line of the first entry with that key in a section, or kNone.
size_t findKey(const IniFile& ini, std::pair<size_t, size_t> range, const std::u16string& key) {
  for (size_t i = range.first + 1; i < range.second; ++i)
    if (isEntry(ini.lines[i]) && sameName(keyOf(ini.lines[i]), key)) return i;
  return kNone;
}

// Copies one value; a value cut short keeps size - 1 characters.
DWORD copyValue(const std::u16string& v, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  size_t n = v.size();
  if (n > size - 1) {
    n = size - 1;
    SetLastError(ERROR_MORE_DATA);
  }
  std::memcpy(out, v.data(), n * sizeof(WCHAR));
  out[n] = 0;
  return (DWORD)n;
}

// Copies a list of NUL-terminated strings and the final NUL; a list cut
// short ends in two NULs and counts size - 2.
DWORD copyList(const std::vector<std::u16string>& items, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  std::u16string all;
  for (auto& s : items) {
    all += s;
    all += u'\0';
  }
  if (all.size() + 1 <= size) {
    std::memcpy(out, all.data(), all.size() * sizeof(WCHAR));
    out[all.size()] = 0;
    return (DWORD)all.size();
  }
  if (size < 2) {
    out[0] = 0;
    return 0;
  }
  std::memcpy(out, all.data(), (size - 2) * sizeof(WCHAR));
  out[size - 2] = 0;
  out[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

std::optional<std::u16string> lookup(LPCWSTR section, LPCWSTR key, LPCWSTR fileName) {
  IniFile ini;
  if (!load(profilePath(fileName), ini)) return std::nullopt;
  auto range = findSection(ini, std::u16string(section, plat::wlen(section)));
  if (!range) return std::nullopt;
  size_t line = findKey(ini, *range, std::u16string(key, plat::wlen(key)));
  if (line == kNone) return std::nullopt;
  return valueOf(ini.lines[line]);
}

}  // namespace

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out,
                                      DWORD size, LPCWSTR fileName) {
  if (!fileName || !out || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lk(profileMutex());
  if (!section || !key) {
    std::vector<std::u16string> names;
    IniFile ini;
    if (load(profilePath(fileName), ini)) {
      if (!section) {
        for (auto& l : ini.lines)
          if (auto s = sectionOf(l)) names.push_back(*s);
      } else if (auto range = findSection(ini, std::u16string(section, plat::wlen(section)))) {
        for (size_t i = range->first + 1; i < range->second; ++i)
          if (isEntry(ini.lines[i])) names.push_back(keyOf(ini.lines[i]));
      }
    }
    return copyList(names, out, size);
  }
  if (auto v = lookup(section, key, fileName)) return copyValue(*v, out, size);
  // The default loses its trailing blanks, as Windows does.
  std::u16string d = defaultValue ? std::u16string(defaultValue, plat::wlen(defaultValue)) : std::u16string();
  while (!d.empty() && isBlank(d.back())) d.pop_back();
  return copyValue(d, out, size);
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
  if (!section || !key || !fileName) return (UINT)defaultValue;
  std::optional<std::u16string> v;
  {
    std::lock_guard lk(profileMutex());
    v = lookup(section, key, fileName);
  }
  if (!v) return (UINT)defaultValue;
  // Leading digits in decimal, or in hex after "0x"; anything else reads as 0.
  const std::u16string& s = *v;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  uint32_t value = 0;
  if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    for (i += 2; i < s.size(); ++i) {
      char16_t c = s[i];
      int d = c >= u'0' && c <= u'9'   ? c - u'0'
              : c >= u'a' && c <= u'f' ? c - u'a' + 10
              : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                       : -1;
      if (d < 0) break;
      value = value * 16 + (uint32_t)d;
    }
  } else {
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) value = value * 10 + (uint32_t)(s[i] - u'0');
  }
  return negative ? (UINT)(0u - value) : (UINT)value;
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR fileName) {
  if (!section || !fileName || !out || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lk(profileMutex());
  std::vector<std::u16string> lines;
  IniFile ini;
  if (load(profilePath(fileName), ini))
    if (auto range = findSection(ini, std::u16string(section, plat::wlen(section))))
      for (size_t i = range->first + 1; i < range->second; ++i) {
        const std::u16string& l = ini.lines[i];
        if (!isEntry(l)) continue;
        lines.push_back(trim(l).find(u'=') == std::u16string::npos ? trim(l) : keyOf(l) + u"=" + valueOf(l));
      }
  return copyList(lines, out, size);
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR fileName) {
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, out, size, fileName);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (!section || !fileName) {
    // All null only asks to flush, and nothing is ever held back.
    if (!section && !key && !value && !fileName) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lk(profileMutex());
  const std::u16string path = profilePath(fileName);
  IniFile ini;
  if (!load(path, ini)) {
    DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND) return FALSE;  // unreadable, or a folder missing
    if (!key || !value) return TRUE;              // nothing to remove
  }
  const std::u16string sec(section, plat::wlen(section));
  auto range = findSection(ini, sec);
  if (!key) {
    if (range) ini.lines.erase(ini.lines.begin() + range->first, ini.lines.begin() + range->second);
  } else {
    const std::u16string k(key, plat::wlen(key));
    size_t line = range ? findKey(ini, *range, k) : kNone;
    if (!value) {
      if (line == kNone) return TRUE;
      ini.lines.erase(ini.lines.begin() + line);
    } else {
      std::u16string entry = k + u"=" + std::u16string(value, plat::wlen(value));
      if (line != kNone) {
        ini.lines[line] = entry;
      } else if (range) {
        // After the section's last entry, before any blank lines.
        size_t at = range->second;
        while (at > range->first + 1 && trim(ini.lines[at - 1]).empty()) --at;
        ini.lines.insert(ini.lines.begin() + at, entry);
      } else {
        ini.lines.push_back(u"[" + sec + u"]");
        ini.lines.push_back(entry);
      }
    }
  }
  return save(path, ini) ? TRUE : FALSE;
}
