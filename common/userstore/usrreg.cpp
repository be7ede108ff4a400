// Generic reads and writes of the current user's per-printer key.
#include <cstring>
#include <vector>

#include "userstore/userstore.h"
#include "userstore/userstore_internal.h"

namespace {

// The block includes the terminator. It is handed out as the callers' result, so the receiver
// releases it with GlobalFree.
LPWSTR newString(const std::u16string& s) {
  LPWSTR block = (LPWSTR)GlobalAlloc(GPTR, (s.size() + 1) * sizeof(WCHAR));
  if (block) std::memcpy(block, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return block;
}

}  // namespace

// Built on ensuredUserKeyPath, so a call can create both the identifier and the key; a caller that
// must leave the registry untouched uses ReadCurrentUserValue instead. On success the caller owns
// the key and closes it.
INT OpenCurrentUser(HANDLE hPrinter, LPCWSTR subkey, HKEY* key) {
  if (!hPrinter || !key) return 0;
  *key = nullptr;
  std::u16string path;
  if (!userstore::ensuredUserKeyPath(hPrinter, subkey, path)) return 0;
  return RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, key, nullptr) == ERROR_SUCCESS;
}

// RegDeleteKeyW refuses a key that still has subkeys, so "Stamps\Others" has to go before
// "Stamps". A key that does not exist also gives 0.
INT DeleteCurrentUser(HANDLE hPrinter, LPCWSTR subkey) {
  if (!hPrinter) return 0;
  std::u16string path;
  if (!userstore::ensuredUserKeyPath(hPrinter, subkey, path)) return 0;
  return RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS;
}

INT SaveCurrentUserData(HANDLE hPrinter, LPCVOID data, DWORD size, DWORD registryType, LPCWSTR subkey,
                        LPCWSTR valueName) {
  if (!hPrinter || (!data && size)) return 0;
  HKEY raw = nullptr;
  if (!OpenCurrentUser(hPrinter, subkey, &raw)) return 0;
  UniqueKey key(raw);
  return RegSetValueExW(key.get(), valueName, 0, registryType, (const BYTE*)data, size) == ERROR_SUCCESS;
}

// A result of 0 says nothing about the stored type; a caller that depends on the type reads
// through ReadCurrentUserValue.
INT LoadCurrentUserData(HANDLE hPrinter, LPVOID buffer, DWORD capacity, DWORD, LPCWSTR subkey,
                        LPCWSTR valueName) {
  if (!hPrinter || !buffer) return 1;
  std::u16string base;
  // The base path comes first so that missing device data gives -1 even when the identifier is
  // missing too.
  if (userstore::userBasePath(hPrinter, base) != 1) return -1;
  BYTE prnid[PRNID_SIZE] = {};
  if (!getPRNID(hPrinter, prnid)) return 1;
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, userstore::userKeyPath(base, prnid, subkey).c_str(), 0, KEY_READ,
                    &raw) != ERROR_SUCCESS)
    return 1;
  UniqueKey key(raw);
  DWORD type = 0, size = capacity;
  // A stored value larger than the caller's buffer is refused, not cut.
  return RegQueryValueExW(key.get(), valueName, nullptr, &type, (LPBYTE)buffer, &size) == ERROR_SUCCESS ? 0
                                                                                                        : 1;
}

INT ReadCurrentUserValue(HANDLE hPrinter, LPCWSTR subkey, LPCWSTR valueName, void* buffer, DWORD capacity,
                         DWORD* size, DWORD* type) {
  std::u16string base;
  if (userstore::userBasePath(hPrinter, base) != 1) return 0;
  BYTE prnid[PRNID_SIZE] = {};
  if (!getPRNID(hPrinter, prnid)) return 0;
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, userstore::userKeyPath(base, prnid, subkey).c_str(), 0, KEY_READ,
                    &raw) != ERROR_SUCCESS)
    return 0;
  UniqueKey key(raw);
  // got goes in as the buffer's capacity and comes back as the stored size; with a null buffer the
  // query only reports that size.
  DWORD t = 0, got = capacity;
  if (RegQueryValueExW(key.get(), valueName, nullptr, &t, (LPBYTE)buffer, &got) != ERROR_SUCCESS) return 0;
  if (size) *size = got;
  if (type) *type = t;
  return 1;
}

INT GetCurrentUserStampKey(HANDLE hPrinter, LPWSTR* out, INT listKind) {
  if (!out) return 0;
  *out = nullptr;
  if (!hPrinter || (listKind != 0 && listKind != 1)) return 0;
  std::u16string path;
  // This may create the identifier, but the key itself is neither opened nor created, so a
  // returned path does not prove that the key exists.
  if (!userstore::ensuredUserKeyPath(hPrinter, listKind == 0 ? u"Stamps" : u"Stamps\\Others", path)) return 0;
  *out = newString(path);
  return *out != nullptr;
}

INT GetCurrentUserPpMgnKey(HANDLE hPrinter, LPWSTR* out) {
  if (!out) return 0;
  *out = nullptr;
  std::u16string path;
  if (!hPrinter || !userstore::ensuredUserKeyPath(hPrinter, u"Paper Margin", path)) return 0;
  *out = newString(path);
  return *out != nullptr;
}

// Copies the values first, then recurses into each subkey. Destination values with a matching name
// are overwritten and the others kept. A result of 0 can leave a partial copy behind, which the
// caller has to deal with.
INT RegCopyAll(HKEY destination, HKEY source) {
  if (!destination || !source) return 0;
  DWORD maxName = 0, maxData = 0, maxSub = 0;
  if (RegQueryInfoKeyW(source, nullptr, nullptr, nullptr, nullptr, &maxSub, nullptr, nullptr, &maxName,
                       &maxData, nullptr, nullptr) != ERROR_SUCCESS)
    return 0;
  // The reported maximum leaves out the terminator, so a longest name of 12 characters gets a
  // buffer of 14. The extra room also keeps both buffers non-empty for a key without values.
  std::vector<WCHAR> name(maxName + 2);
  std::vector<BYTE> data(maxData + 2);
  for (DWORD i = 0;; ++i) {
    // Both sizes are set again on each pass because RegEnumValueW replaces them with the lengths
    // it read. Left at 3 after a short name, they would make the next longer name fail and end the
    // copy.
    DWORD nameChars = (DWORD)name.size(), size = (DWORD)data.size(), type = 0;
    LONG rc = RegEnumValueW(source, i, name.data(), &nameChars, nullptr, &type, data.data(), &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return 0;
    // A value that cannot be set is passed over.
    RegSetValueExW(destination, name.data(), 0, type, data.data(), size);
  }
  std::vector<WCHAR> sub(maxSub + 2);
  for (DWORD i = 0;; ++i) {
    DWORD subChars = (DWORD)sub.size();
    LONG rc = RegEnumKeyExW(source, i, sub.data(), &subChars, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return 0;
    HKEY from = nullptr, to = nullptr;
    if (RegOpenKeyExW(source, sub.data(), 0, KEY_READ, &from) != ERROR_SUCCESS) return 0;
    UniqueKey fromKey(from);
    if (RegCreateKeyExW(destination, sub.data(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &to, nullptr) != ERROR_SUCCESS)
      return 0;
    UniqueKey toKey(to);
    if (!RegCopyAll(toKey.get(), fromKey.get())) return 0;
  }
  return 1;
}
