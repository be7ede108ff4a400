// Temporary direct-fax file list. Failures of the registry or the file
// system are passed over: the list only serves to tidy up, and a later
// cleaning tries again.
#include "regfile/regfile.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Longest value name looked at, in characters without the terminator.
constexpr DWORD kMaxValueName = 260;

size_t local_Chars(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

char16_t local_Upper(char16_t c) { return c >= u'a' && c <= u'z' ? (char16_t)(c - u'a' + u'A') : c; }

bool local_EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (local_Upper(a[i]) != local_Upper(b[i])) return false;
  return true;
}

bool local_IsHex(char16_t c) {
  c = local_Upper(c);
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// True when `path` names a file the document sheet made: directly inside the
// temporary folder, named "QMF", one to four hexadecimal digits and ".tmp"
// (case ignored). Any other path found in the list, wherever it points, is
// not the driver's to delete.
bool local_IsOwnTempFile(LPCWSTR path) {
  WCHAR temp[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return false;
  std::u16string_view folder(temp, n);
  if (folder.back() != u'\\') return false;
  std::u16string_view whole(path);
  if (whole.size() <= folder.size() || !local_EqualNoCase(whole.substr(0, folder.size()), folder))
    return false;
  std::u16string_view name = whole.substr(folder.size());
  const std::u16string_view prefix = REGFILE_FILE_PREFIX, ext = u".tmp";
  if (name.size() < prefix.size() + 1 + ext.size() || name.size() > prefix.size() + 4 + ext.size())
    return false;
  if (!local_EqualNoCase(name.substr(0, prefix.size()), prefix) ||
      !local_EqualNoCase(name.substr(name.size() - ext.size()), ext))
    return false;
  for (char16_t c : name.substr(prefix.size(), name.size() - prefix.size() - ext.size()))
    if (!local_IsHex(c)) return false;
  return true;
}

// Reads an entry with the record's own size; false for a value of another
// size or a path without its terminator.
bool local_ReadEntry(HKEY key, LPCWSTR name, DFaxTmpFileEntry* entry) {
  DWORD type = 0, size = sizeof *entry;
  std::memset(entry, 0, sizeof *entry);
  if (RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)entry, &size) != ERROR_SUCCESS) return false;
  if (size != sizeof *entry) return false;
  for (WCHAR c : entry->szPath)
    if (c == 0) return true;
  return false;
}

// The application that recorded the entry still runs: its window exists
// and still belongs to the same module instance (a reused handle does not).
bool local_IsLive(const DFaxTmpFileEntry& entry) {
  HWND window = (HWND)(ULONG_PTR)entry.hWnd;
  return IsWindow(window) && (DWORD)GetWindowLongW(window, GWL_HINSTANCE) == entry.hInstance;
}

std::u16string local_EntryName(DWORD number) {
  std::u16string name = REGFILE_ENTRY_PREFIX;
  for (char c : std::to_string(number)) name.push_back((char16_t)c);
  return name;
}

}  // namespace

BOOL _IsDFaxInfoEntry(LPCWSTR valueName) {
  if (!valueName) return FALSE;
  const std::u16string_view prefix = REGFILE_ENTRY_PREFIX;
  return std::u16string_view(valueName).substr(0, prefix.size()) == prefix ? TRUE : FALSE;
}

BOOL _IsThereFile(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(file);
  return TRUE;
}

void _RegTempFile_TryAllDelete(LPCWSTR keyPath) {
  if (!keyPath) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  DWORD index = 0;
  for (;;) {
    WCHAR name[kMaxValueName + 1] = {};
    DWORD nameChars = kMaxValueName + 1;
    LONG r = RegEnumValueW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || !_IsDFaxInfoEntry(name)) {  // a longer name, or not an entry
      ++index;
      continue;
    }
    DFaxTmpFileEntry entry;
    if (!local_ReadEntry(key, name, &entry)) {
      ++index;
      continue;
    }
    bool exists = _IsThereFile(entry.szPath);
    if (exists && local_IsLive(entry)) {
      ++index;
      continue;
    }
    if (RegDeleteValueW(key, name) != ERROR_SUCCESS) {
      ++index;
      continue;
    }
    if (exists && local_IsOwnTempFile(entry.szPath)) DeleteFileW(entry.szPath);
    index = 0;  // the values moved up: start again
  }
  RegCloseKey(key);
}

void _RegTempFile_Add(LPCWSTR path, HWND window, HINSTANCE instance) {
  if (!path || !*path) return;
  size_t chars = local_Chars(path);
  if (chars >= MAX_PATH) return;  // no room for it in an entry
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, REGFILE_KEY_CURRENT, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;

  DFaxTmpFileEntry entry{};
  std::memcpy(entry.szPath, path, chars * sizeof(WCHAR));
  entry.hWnd = (DWORD)(ULONG_PTR)window;
  entry.hInstance = (DWORD)(ULONG_PTR)instance;

  // Already recorded by the same window of the same application?
  for (DWORD index = 0;; ++index) {
    WCHAR name[kMaxValueName + 1] = {};
    DWORD nameChars = kMaxValueName + 1;
    LONG r = RegEnumValueW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || !_IsDFaxInfoEntry(name)) continue;
    DFaxTmpFileEntry old;
    if (local_ReadEntry(key, name, &old) && old.hWnd == entry.hWnd && old.hInstance == entry.hInstance &&
        local_EqualNoCase(old.szPath, entry.szPath)) {
      RegCloseKey(key);
      return;
    }
  }

  for (DWORD number = 1; number != 0; ++number) {
    std::u16string name = local_EntryName(number);
    DWORD size = 0;
    LONG r = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size);
    if (r == ERROR_FILE_NOT_FOUND) {
      RegSetValueExW(key, name.c_str(), 0, REG_BINARY, (const BYTE*)&entry, sizeof entry);
      break;
    }
    if (r != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
}

void RegFile_DeleteTmpFile(void) {
  _RegTempFile_TryAllDelete(REGFILE_KEY_CURRENT);
  _RegTempFile_TryAllDelete(REGFILE_KEY_EARLIER);
}

void RegFile_SetTmpFile(HWND window, LPCWSTR path, DWORD /*reserved*/) {
  RegFile_DeleteTmpFile();
  if (!path) return;
  HWND top = GetAncestor(window, GA_ROOT);
  if (!top) top = window;
  HINSTANCE instance = (HINSTANCE)(ULONG_PTR)(DWORD)GetWindowLongW(top, GWL_HINSTANCE);
  _RegTempFile_Add(path, top, instance);
}
