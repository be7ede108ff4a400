#include "plat/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "handles.h"
#include "plat/control.h"
#include "plat/error.h"
#include "registry_store.h"
#include "state.h"
#include "strutil.h"

namespace fs = std::filesystem;

namespace plat::registry {

namespace {

char16_t fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return (char16_t)(c - 32);
  // Latin-1 lower-case letters (the division sign excepted).
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (char16_t)(c - 32);
  return c;
}

std::u16string folded(const std::u16string& s) {
  std::u16string out(s);
  for (auto& c : out) c = fold(c);
  return out;
}

struct Key {
  std::u16string name;
  std::vector<Value> values;                  // in the order first set
  std::vector<std::unique_ptr<Key>> subkeys;  // sorted by folded name

  Key* child(const std::u16string& n) const {
    for (auto& k : subkeys)
      if (sameName(k->name, n)) return k.get();
    return nullptr;
  }
  Key* addChild(const std::u16string& n) {
    auto k = std::make_unique<Key>();
    k->name = n;
    std::u16string f = folded(n);
    auto at = std::find_if(subkeys.begin(), subkeys.end(), [&](auto& s) { return folded(s->name) > f; });
    return subkeys.insert(at, std::move(k))->get();
  }
  Value* value(const std::u16string& n) {
    for (auto& v : values)
      if (sameName(v.name, n)) return &v;
    return nullptr;
  }
};

struct Hive {
  Key root;
  bool present = false;  // the file existed when it was read
  int64_t stampSeconds = 0, stampNanos = 0;
  uintmax_t size = 0;
};

// What tells a hive file's versions apart, in one system call: whether it
// exists, its modification time and size.
struct FileStamp {
  bool exists = false;
  int64_t seconds = 0, nanos = 0;
  uintmax_t size = 0;
};
FileStamp stampOf(const std::string& file) {
  struct stat st;
  FileStamp f;
  if (::stat(file.c_str(), &st) != 0) return f;
  f.exists = true;
  f.seconds = st.st_mtim.tv_sec;
  f.nanos = st.st_mtim.tv_nsec;
  f.size = (uintmax_t)st.st_size;
  return f;
}

std::mutex g_mu;
std::map<std::string, Hive> g_hives;

// ---- file format ---------------------------------------------------------
// A text file: a first line "ombr-registry 1", then for every key a line
// "[path]" (components joined by "\") followed by its values, one per line:
// "v <type> :<name> <hex data>". Names are UTF-8 with '%', '[', ']', '\',
// ':' and characters below '!' written as %XX.

std::string escape(const std::u16string& s) {
  std::string u = toUtf8(s), out;
  for (unsigned char c : u) {
    if (c < 0x21 || c == '%' || c == '[' || c == ']' || c == '\\' || c == ':') {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    } else {
      out += (char)c;
    }
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unescape(const std::string& s, std::u16string* out) {
  std::string u;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      if (i + 2 >= s.size()) return false;
      int h = hexDigit(s[i + 1]), l = hexDigit(s[i + 2]);
      if (h < 0 || l < 0) return false;
      u += (char)(h * 16 + l);
      i += 2;
    } else {
      u += s[i];
    }
  }
  *out = fromUtf8(u);
  return true;
}

// Keys are written depth first without recursion; each key's line carries
// its whole path.
void writeHive(std::ostream& os, const Key& root) {
  static const char* hex = "0123456789abcdef";
  struct Pending {
    const Key* key;
    std::string path;
  };
  std::vector<Pending> stack{{&root, ""}};
  while (!stack.empty()) {
    Pending p = std::move(stack.back());
    stack.pop_back();
    os << '[' << p.path << "]\n";
    for (auto& v : p.key->values) {
      os << "v " << v.type << " :" << escape(v.name) << ' ';
      for (BYTE b : v.data) os << hex[b >> 4] << hex[b & 15];
      os << '\n';
    }
    // Pushed last first, so that subkeys come out in their order.
    for (auto it = p.key->subkeys.rbegin(); it != p.key->subkeys.rend(); ++it)
      stack.push_back(
          {it->get(), p.path.empty() ? escape((*it)->name) : p.path + "\\" + escape((*it)->name)});
  }
}

// Reads what is well formed; a damaged line is passed over. A key line
// beyond the registry's limits (a name of more than 255 characters or one
// holding a backslash or NUL, more than 512 levels) is damaged: it and its
// values are passed over.
void parse(std::istream& is, Key* root) {
  std::string line;
  Key* cur = root;
  bool first = true;
  while (std::getline(is, line)) {
    if (first) {
      first = false;
      if (line != "ombr-registry 1") return;
      continue;
    }
    if (!line.empty() && line[0] == '[' && line.back() == ']') {
      // The whole path must be valid before any key of it is made.
      std::string body = line.substr(1, line.size() - 2);
      Path path;
      bool ok = true;
      for (size_t at = 0; ok && !body.empty() && at <= body.size();) {
        size_t end = body.find('\\', at);
        if (end == std::string::npos) end = body.size();
        std::u16string name;
        ok = end > at && unescape(body.substr(at, end - at), &name) && name.size() <= kMaxKeyNameChars &&
             path.size() < kMaxKeyDepth &&
             name.find_first_of(std::u16string_view(u"\\\0", 2)) == std::u16string::npos;
        path.push_back(name);
        at = end + 1;
      }
      cur = ok ? root : nullptr;
      for (size_t i = 0; cur && i < path.size(); ++i) {
        Key* c = cur->child(path[i]);
        cur = c ? c : cur->addChild(path[i]);
      }
      continue;
    }
    if (!cur || line.rfind("v ", 0) != 0) continue;
    std::istringstream ls(line.substr(2));
    std::string type, name, hexData;
    ls >> type >> name >> hexData;
    if (name.empty() || name[0] != ':' || type.empty() || type.size() > 10) continue;
    if (!std::all_of(type.begin(), type.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    Value v;
    v.type = (DWORD)std::stoul(type);
    if (!unescape(name.substr(1), &v.name) || hexData.size() % 2) continue;
    bool ok = true;
    for (size_t i = 0; i < hexData.size(); i += 2) {
      int h = hexDigit(hexData[i]), l = hexDigit(hexData[i + 1]);
      if (h < 0 || l < 0) {
        ok = false;
        break;
      }
      v.data.push_back((BYTE)(h * 16 + l));
    }
    if (!ok || cur->value(v.name)) continue;
    cur->values.push_back(std::move(v));
  }
}

Hive& load(const std::string& file) {
  Hive& h = g_hives[file];
  const FileStamp f = stampOf(file);
  if (f.exists == h.present && f.seconds == h.stampSeconds && f.nanos == h.stampNanos && f.size == h.size)
    return h;
  h.root = Key{};
  h.present = f.exists;
  h.stampSeconds = f.seconds;
  h.stampNanos = f.nanos;
  h.size = f.size;
  if (f.exists) {
    std::ifstream in(file);
    parse(in, &h.root);
  }
  return h;
}

LONG save(const std::string& file, Hive& h) {
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  std::string tmp = file + ".new";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << "ombr-registry 1\n";
    writeHive(out, h.root);
    if (!out.flush()) return ERROR_CANTWRITE;
  }
  fs::rename(tmp, file, ec);
  if (ec) return ERROR_CANTWRITE;
  const FileStamp f = stampOf(file);
  h.present = f.exists;
  h.stampSeconds = f.seconds;
  h.stampNanos = f.nanos;
  h.size = f.size;
  return ERROR_SUCCESS;
}

Key* find(Hive& h, const Path& path) {
  Key* k = &h.root;
  for (auto& c : path) {
    k = k->child(c);
    if (!k) return nullptr;
  }
  return k;
}

std::string fileSafe(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      out += (char)std::tolower(c);
    } else {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    }
  }
  if (out.empty() || out[0] == '.') out = "%" + out;
  return out;
}

}  // namespace

std::string machineHiveFile() { return std::string(plat_GetMachineRoot()) + "/registry/machine.reg"; }

std::string userHiveFile() {
  std::string user;
  {
    std::lock_guard lk(stateMutex());
    user = state().user;
  }
  return std::string(plat_GetMachineRoot()) + "/registry/users/" + fileSafe(user) + ".reg";
}

bool sameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool splitPath(const std::u16string& text, Path* out) {
  out->clear();
  if (text.empty()) return true;
  if (text[0] == u'\\') return false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(u'\\', at);
    if (end == std::u16string::npos) end = text.size();
    if (end == at || end - at > kMaxKeyNameChars || out->size() >= kMaxKeyDepth) return false;
    out->push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

LONG createKey(const std::string& file, const Path& path, bool* created) {
  std::lock_guard lk(g_mu);
  Hive& h = load(file);
  Key* k = &h.root;
  bool made = false;
  for (auto& c : path) {
    Key* n = k->child(c);
    if (!n) {
      n = k->addChild(c);
      made = true;
    }
    k = n;
  }
  if (created) *created = made;
  return made ? save(file, h) : ERROR_SUCCESS;
}

bool keyExists(const std::string& file, const Path& path) {
  std::lock_guard lk(g_mu);
  return find(load(file), path) != nullptr;
}

LONG setValue(const std::string& file, const Path& path, const std::u16string& name, DWORD type,
              const BYTE* data, DWORD size) {
  std::lock_guard lk(g_mu);
  Hive& h = load(file);
  Key* k = find(h, path);
  if (!k) return ERROR_KEY_DELETED;
  Value* v = k->value(name);
  if (!v) {
    k->values.push_back(Value{name, type, {}});
    v = &k->values.back();
  }
  v->type = type;
  v->data.assign(data, data + size);
  return save(file, h);
}

LONG getValue(const std::string& file, const Path& path, const std::u16string& name, Value* out) {
  std::lock_guard lk(g_mu);
  Hive& h = load(file);
  Key* k = find(h, path);
  if (!k) return ERROR_KEY_DELETED;
  Value* v = k->value(name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  *out = *v;
  return ERROR_SUCCESS;
}

LONG deleteValue(const std::string& file, const Path& path, const std::u16string& name) {
  std::lock_guard lk(g_mu);
  Hive& h = load(file);
  Key* k = find(h, path);
  if (!k) return ERROR_KEY_DELETED;
  auto it = std::find_if(k->values.begin(), k->values.end(), [&](auto& v) { return sameName(v.name, name); });
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  k->values.erase(it);
  return save(file, h);
}

LONG deleteKey(const std::string& file, const Path& path, bool recursive) {
  if (path.empty()) return ERROR_ACCESS_DENIED;  // never a hive's root
  std::lock_guard lk(g_mu);
  Hive& h = load(file);
  Path parentPath(path.begin(), path.end() - 1);
  Key* parent = find(h, parentPath);
  if (!parent) return ERROR_FILE_NOT_FOUND;
  auto it = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                         [&](auto& k) { return sameName(k->name, path.back()); });
  if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
  if (!recursive && !(*it)->subkeys.empty()) return ERROR_ACCESS_DENIED;
  parent->subkeys.erase(it);
  return save(file, h);
}

LONG listValues(const std::string& file, const Path& path, std::vector<Value>* out) {
  std::lock_guard lk(g_mu);
  Key* k = find(load(file), path);
  if (!k) return ERROR_KEY_DELETED;
  *out = k->values;
  return ERROR_SUCCESS;
}

LONG listSubkeys(const std::string& file, const Path& path, std::vector<std::u16string>* out) {
  std::lock_guard lk(g_mu);
  Key* k = find(load(file), path);
  if (!k) return ERROR_KEY_DELETED;
  out->clear();
  for (auto& s : k->subkeys) out->push_back(s->name);
  return ERROR_SUCCESS;
}

}  // namespace plat::registry

// ---- the Windows-named functions ------------------------------------------

namespace {

namespace reg = plat::registry;

constexpr DWORD kMaximumAllowed = 0x02000000;
constexpr DWORD kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE |
                               0x00040000 /*WRITE_DAC*/ | 0x00080000 /*WRITE_OWNER*/;

struct OpenKey {
  std::string hive;
  bool machine = false;
  reg::Path path;
  REGSAM access = 0;
};

// An opened key in the stand-in's handle table.
struct KeyObject : plat::HandleObject {
  explicit KeyObject(OpenKey k) : key(std::move(k)) {}
  OpenKey key;
};

bool isAdmin() { return plat_IsAdministrator() != FALSE; }

LONG resolve(HKEY key, OpenKey* out) {
  auto v = (uintptr_t)key;
  if (v == (uintptr_t)HKEY_LOCAL_MACHINE) {
    *out = OpenKey{reg::machineHiveFile(), true, {}, (REGSAM)KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  if (v == (uintptr_t)HKEY_CURRENT_USER) {
    *out = OpenKey{reg::userHiveFile(), false, {}, (REGSAM)KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  auto obj = plat::handleGetAs<KeyObject>((HANDLE)key);
  if (!obj) return ERROR_INVALID_HANDLE;
  *out = obj->key;
  return ERROR_SUCCESS;
}

HKEY newHandle(OpenKey k) { return (HKEY)plat::handleAdd(std::make_shared<KeyObject>(std::move(k))); }

std::u16string text(LPCWSTR s) { return s ? std::u16string(s, plat::wlen(s)) : std::u16string(); }

bool subPath(const OpenKey& base, LPCWSTR sub, reg::Path* out) {
  reg::Path rel;
  if (!reg::splitPath(text(sub), &rel)) return false;
  if (base.path.size() + rel.size() > reg::kMaxKeyDepth) return false;
  *out = base.path;
  out->insert(out->end(), rel.begin(), rel.end());
  return true;
}

// The access actually granted when opening an existing key.
LONG grant(bool machine, REGSAM asked, REGSAM* granted) {
  if (asked & kMaximumAllowed) {
    *granted = (machine && !isAdmin()) ? (REGSAM)KEY_READ : (REGSAM)KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  if (machine && (asked & kWriteRights) && !isAdmin()) return ERROR_ACCESS_DENIED;
  *granted = asked;
  return ERROR_SUCCESS;
}

// A change through this key: its rights, and HKEY_LOCAL_MACHINE's owner.
LONG mayChange(const OpenKey& k, REGSAM right) {
  if (!(k.access & right)) return ERROR_ACCESS_DENIED;
  if (k.machine && !isAdmin()) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

LONG copyName(const std::u16string& name, LPWSTR out, LPDWORD chars) {
  if (!out || !chars) return ERROR_INVALID_PARAMETER;
  if (*chars < name.size() + 1) return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), out);
  out[name.size()] = 0;
  *chars = (DWORD)name.size();
  return ERROR_SUCCESS;
}

// The size-query protocol shared by the value readers.
LONG copyData(const std::vector<BYTE>& data, LPBYTE out, LPDWORD size) {
  if (!size) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD need = (DWORD)data.size();
  if (!out) {
    *size = need;
    return ERROR_SUCCESS;
  }
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  if (need) std::memcpy(out, data.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

}  // namespace

LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey base;
  if (LONG r = resolve(key, &base)) return r;
  OpenKey k{base.hive, base.machine, {}, 0};
  if (!subPath(base, subKey, &k.path)) return ERROR_BAD_PATHNAME;
  if (!reg::keyExists(k.hive, k.path)) return ERROR_FILE_NOT_FOUND;
  if (LONG r = grant(k.machine, access, &k.access)) return r;
  *result = newHandle(std::move(k));
  return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LONG WINAPI RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  return RegOpenKeyExW(key, subKey, 0, kMaximumAllowed, result);
}

LONG WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, LPVOID,
                            PHKEY result, LPDWORD disposition) {
  if (!result || !subKey) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey base;
  if (LONG r = resolve(key, &base)) return r;
  OpenKey k{base.hive, base.machine, {}, 0};
  if (!subPath(base, subKey, &k.path)) return ERROR_BAD_PATHNAME;
  if (!reg::keyExists(k.hive, k.path)) {
    if (!reg::keyExists(base.hive, base.path)) return ERROR_KEY_DELETED;
    if (LONG r = mayChange(base, KEY_CREATE_SUB_KEY)) return r;
    if (LONG r = reg::createKey(k.hive, k.path, nullptr)) return r;
    k.access = (access & kMaximumAllowed) ? (REGSAM)KEY_ALL_ACCESS : access;
    if (disposition) *disposition = REG_CREATED_NEW_KEY;
  } else {
    if (LONG r = grant(k.machine, access, &k.access)) return r;
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
  }
  *result = newHandle(std::move(k));
  return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LONG WINAPI RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  return RegCreateKeyExW(key, subKey ? subKey : u"", 0, nullptr, 0, kMaximumAllowed, nullptr, result,
                         nullptr);
}

LONG WINAPI RegCloseKey(HKEY key) {
  auto v = (uintptr_t)key;
  if (v == (uintptr_t)HKEY_LOCAL_MACHINE || v == (uintptr_t)HKEY_CURRENT_USER) return ERROR_SUCCESS;
  if (!plat::handleGetAs<KeyObject>((HANDLE)key)) return ERROR_INVALID_HANDLE;
  plat::handleClose((HANDLE)key);
  return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  OpenKey k;
  if (LONG r = resolve(key, &k)) return r;
  if (LONG r = mayChange(k, KEY_SET_VALUE)) return r;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  return reg::setValue(k.hive, k.path, text(valueName), type, data, size);
}

LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  OpenKey k;
  if (LONG r = resolve(key, &k)) return r;
  if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  reg::Value v;
  if (LONG r = reg::getValue(k.hive, k.path, text(valueName), &v)) return r;
  if (type) *type = v.type;
  return copyData(v.data, data, size);
}

LONG WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  OpenKey k;
  if (LONG r = resolve(key, &k)) return r;
  if (LONG r = mayChange(k, KEY_SET_VALUE)) return r;
  return reg::deleteValue(k.hive, k.path, text(valueName));
}

LONG WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  OpenKey base;
  if (LONG r = resolve(key, &base)) return r;
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  reg::Path path;
  if (!subPath(base, subKey, &path)) return ERROR_BAD_PATHNAME;
  if (!reg::keyExists(base.hive, path)) return ERROR_FILE_NOT_FOUND;
  if (base.machine && !isAdmin()) return ERROR_ACCESS_DENIED;
  return reg::deleteKey(base.hive, path, false);
}

LONG WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPWSTR keyClass,
                          LPDWORD classChars, PFILETIME lastWrite) {
  OpenKey k;
  if (LONG r = resolve(key, &k)) return r;
  if (!(k.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  std::vector<std::u16string> names;
  if (LONG r = reg::listSubkeys(k.hive, k.path, &names)) return r;
  if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
  if (LONG r = copyName(names[index], name, nameChars)) return r;
  if (keyClass && classChars && *classChars) {
    keyClass[0] = 0;
    *classChars = 0;
  }
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG WINAPI RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars) {
  return RegEnumKeyExW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
}

LONG WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type,
                          LPBYTE data, LPDWORD size) {
  OpenKey k;
  if (LONG r = resolve(key, &k)) return r;
  if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<reg::Value> values;
  if (LONG r = reg::listValues(k.hive, k.path, &values)) return r;
  if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
  const reg::Value& v = values[index];
  if (LONG r = copyName(v.name, name, nameChars)) return r;
  if (type) *type = v.type;
  return copyData(v.data, data, size);
}

LONG WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD, LPDWORD subKeys,
                             LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values,
                             LPDWORD maxValueNameChars, LPDWORD maxValueSize, LPDWORD securityDescriptorSize,
                             PFILETIME lastWrite) {
  OpenKey k;
  if (LONG r = resolve(key, &k)) return r;
  if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<std::u16string> names;
  std::vector<reg::Value> vals;
  if (LONG r = reg::listSubkeys(k.hive, k.path, &names)) return r;
  if (LONG r = reg::listValues(k.hive, k.path, &vals)) return r;
  if (keyClass && classChars && *classChars) keyClass[0] = 0;
  if (classChars) *classChars = 0;
  if (subKeys) *subKeys = (DWORD)names.size();
  if (maxSubKeyChars) {
    size_t m = 0;
    for (auto& n : names) m = std::max(m, n.size());
    *maxSubKeyChars = (DWORD)m;
  }
  if (maxClassChars) *maxClassChars = 0;
  if (values) *values = (DWORD)vals.size();
  size_t mn = 0, md = 0;
  for (auto& v : vals) {
    mn = std::max(mn, v.name.size());
    md = std::max(md, v.data.size());
  }
  if (maxValueNameChars) *maxValueNameChars = (DWORD)mn;
  if (maxValueSize) *maxValueSize = (DWORD)md;
  if (securityDescriptorSize) *securityDescriptorSize = 0;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return ERROR_SUCCESS;
}
