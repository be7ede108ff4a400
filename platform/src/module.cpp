// The module loader: the driver's shared objects through dlopen, resource
// containers as data-only modules, and registered fakes for outside
// libraries, all behind small 32-bit module handles.
#include "plat/module.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "module_table.h"
#include "plat/control.h"
#include "plat/error.h"
#include "plat/file.h"
#include "plat/text.h"
#include "strutil.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

enum class Kind { Code, Data, Fake };

struct Module {
  DWORD handle = 0;
  Kind kind = Kind::Data;
  std::u16string winPath;  // as the module was loaded by
  std::string key;         // identity: kind + host path, or the fake's name
  DWORD refs = 0;
  void* dl = nullptr;
  uintptr_t dlBase = 0;
  std::map<std::string, void*> fakeExports;
  std::vector<uint8_t> rsrcBytes;  // a container, 4-byte aligned
  std::optional<ResContainer> rsrc;
  PLAT_DLL_ENTRY entry = nullptr;
};

struct Loader {
  std::recursive_mutex mu;
  std::map<DWORD, std::unique_ptr<Module>> mods;
  // Handles are never given out twice, so a stale handle never names a
  // module loaded later.
  DWORD next = 0x60000000;
  std::map<std::string, std::map<std::string, void*>> fakes;  // lower-case file name -> exports
  std::vector<PlatEntryCall> entryLog;
};

Loader& loader() {
  static Loader* l = new Loader;  // never destroyed: modules may outlive static destruction
  return *l;
}

constexpr DWORD kProgramHandle = 0x00400000;
// Largest file mapped as a data-only module; resource files are far smaller.
constexpr uintmax_t kMaxDataFile = 256u << 20;

// The system directory searched for bare module names.
std::u16string module_SystemDirectory() {
  WCHAR buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::u16string(buf, n) : std::u16string(u"C:\\Windows\\system32");
}

std::string lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// File-name part of a Windows path, lower case, ".dll" added when the name
// has no extension, as the loader looks names up.
std::string moduleFileName(const std::u16string& winPath) {
  std::u16string base = winPath;
  if (auto p = base.find_last_of(u"\\/:"); p != std::u16string::npos) base = base.substr(p + 1);
  std::string s = lower(toUtf8(base));
  if (s.find('.') == std::string::npos) s += ".dll";
  return s;
}

bool hasRoot(const std::u16string& p) {
  return (p.size() >= 2 && p[1] == u':') || p.rfind(u"\\\\", 0) == 0 || p.rfind(u"//", 0) == 0;
}

std::u16string folderOf(const std::u16string& winPath) {
  auto p = winPath.find_last_of(u"\\/");
  return p == std::u16string::npos ? std::u16string() : winPath.substr(0, p);
}

bool readFile(const std::string& host, std::vector<uint8_t>& out) {
  std::error_code ec;
  auto size = fs::file_size(host, ec);
  if (ec || size > kMaxDataFile) return false;
  std::ifstream in(host, std::ios::binary);
  if (!in) return false;
  out.resize(size);
  in.read(reinterpret_cast<char*>(out.data()), (std::streamsize)size);
  return (uintmax_t)in.gcount() == size;
}

// The shared object a code address lies in, as a loaded code module.
Module* moduleAt(const void* addr) {
  Dl_info info{};
  if (!addr || !dladdr(addr, &info)) return nullptr;
  for (auto& [h, m] : loader().mods)
    if (m->kind == Kind::Code && m->dlBase == (uintptr_t)info.dli_fbase) return m.get();
  return nullptr;
}

// A symbol the shared object defines itself, not one of its dependencies.
void* ownSymbol(const Module& m, const char* name) {
  void* p = dlsym(m.dl, name);
  Dl_info info{};
  if (!p || !dladdr(p, &info) || (uintptr_t)info.dli_fbase != m.dlBase) return nullptr;
  return p;
}

Module* findByKey(const std::string& key) {
  for (auto& [h, m] : loader().mods)
    if (m->key == key) return m.get();
  return nullptr;
}

Module* findHandle(HMODULE h) {
  auto& l = loader();
  auto it = l.mods.find(plat_HandleToDword(h));
  return it == l.mods.end() ? nullptr : it->second.get();
}

// Finds the file a module name stands for (the rule is in plat/module.h):
// a rooted path maps into the machine root; a bare name is looked for in
// the loading module's folder, then in the system directory.
bool resolve(const std::u16string& name, const void* caller, std::u16string& winPath, std::string& host) {
  std::vector<std::u16string> tries;
  if (hasRoot(name)) {
    tries.push_back(name);
  } else {
    if (Module* m = moduleAt(caller)) tries.push_back(folderOf(m->winPath) + u"\\" + name);
    tries.push_back(module_SystemDirectory() + u"\\" + name);
  }
  for (auto& t : tries) {
    std::string h = plat_HostPath(t.c_str());
    std::error_code ec;
    if (!h.empty() && fs::is_regular_file(h, ec)) {
      winPath = t.rfind(u"\\\\?\\", 0) == 0 ? t.substr(4) : t;
      std::replace(winPath.begin(), winPath.end(), u'/', u'\\');
      host = h;
      return true;
    }
  }
  return false;
}

void takeContainer(Module& m, std::span<const uint8_t> bytes) {
  m.rsrcBytes.assign(bytes.begin(), bytes.end());  // fresh, aligned storage
  m.rsrc = ResContainer::parse(m.rsrcBytes);
  if (!m.rsrc) m.rsrcBytes.clear();
}

HMODULE attach(std::unique_ptr<Module> owned) {
  auto& l = loader();
  Module* m = owned.get();
  m->handle = l.next;
  l.next += 0x10;
  m->refs = 1;
  l.mods[m->handle] = std::move(owned);
  if (m->entry) {
    l.entryLog.push_back({toUtf8(m->winPath), DLL_PROCESS_ATTACH});
    if (!m->entry(plat_DwordToHandle<HINSTANCE>(m->handle), DLL_PROCESS_ATTACH, nullptr)) {
      void* dl = m->dl;
      l.mods.erase(m->handle);
      if (dl) dlclose(dl);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
  }
  return plat_DwordToHandle<HMODULE>(m->handle);
}

}  // namespace

std::recursive_mutex& module_Lock() { return loader().mu; }

const ResContainer* module_Resources(HMODULE h) {
  Module* m = findHandle(h);
  return m && m->rsrc ? &*m->rsrc : nullptr;
}

void module_ResetForTests() {
  auto& l = loader();
  std::lock_guard lk(l.mu);
  l.fakes.clear();
  l.entryLog.clear();
}

}  // namespace plat

using namespace plat;

static HMODULE loadModule(LPCWSTR fileName, DWORD flags, const void* caller) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string name(fileName, wlen(fileName));
  if (name.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  bool dataOnly = (flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE)) != 0;
  auto& l = loader();
  std::lock_guard lk(l.mu);

  std::string file = moduleFileName(name);
  if (auto f = l.fakes.find(file); f != l.fakes.end()) {
    std::string key = "fake:" + file;
    if (Module* m = findByKey(key)) {
      ++m->refs;
      return plat_DwordToHandle<HMODULE>(m->handle);
    }
    auto m = std::make_unique<Module>();
    m->kind = Kind::Fake;
    m->winPath = name;
    m->key = key;
    m->fakeExports = f->second;
    for (const char* e : {"DllInitialize", "DllEntryPoint"}) {
      if (auto it = m->fakeExports.find(e); it != m->fakeExports.end() && !m->entry) {
        m->entry = reinterpret_cast<PLAT_DLL_ENTRY>(it->second);
      }
    }
    return attach(std::move(m));
  }

  std::map<std::string, void*> builtin;
  if (builtin_Exports(file, builtin)) {
    std::string key = "builtin:" + file;
    if (Module* m = findByKey(key)) {
      ++m->refs;
      return plat_DwordToHandle<HMODULE>(m->handle);
    }
    auto m = std::make_unique<Module>();
    m->kind = Kind::Fake;
    m->winPath =
        name.find_first_of(u"\\/") == std::u16string::npos ? module_SystemDirectory() + u"\\" + name : name;
    m->key = key;
    m->fakeExports = std::move(builtin);
    return attach(std::move(m));
  }

  std::u16string winPath;
  std::string host;
  if (!resolve(name, caller, winPath, host)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  if (!readFile(host, bytes)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  bool elf = resource_IsElf(bytes);
  if (!elf) dataOnly = true;  // nothing to run: a resource container
  std::error_code ec;
  std::string canon = fs::weakly_canonical(host, ec).string();
  std::string key = (dataOnly ? "data:" : "code:") + (ec ? host : canon);
  if (Module* m = findByKey(key)) {
    ++m->refs;
    return plat_DwordToHandle<HMODULE>(m->handle);
  }

  auto m = std::make_unique<Module>();
  m->kind = dataOnly ? Kind::Data : Kind::Code;
  m->winPath = winPath;
  m->key = key;
  if (elf) {
    if (auto sec = resource_ElfSection(bytes, kResElfSection)) takeContainer(*m, *sec);
  } else {
    takeContainer(*m, bytes);
    if (!m->rsrc) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
  }
  if (!dataOnly) {
    m->dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m->dl) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    link_map* lm = nullptr;
    if (dlinfo(m->dl, RTLD_DI_LINKMAP, &lm) == 0 && lm) {
      // The object's base address (its dynamic section lies inside it), to
      // tell its own symbols from those of its dependencies.
      Dl_info info{};
      if (dladdr(lm->l_ld, &info)) m->dlBase = (uintptr_t)info.dli_fbase;
    }
    for (const char* e : {"DllInitialize", "DllEntryPoint"}) {
      if (!m->entry) m->entry = reinterpret_cast<PLAT_DLL_ENTRY>(ownSymbol(*m, e));
    }
  }
  return attach(std::move(m));
}

HMODULE WINAPI LoadLibraryW(LPCWSTR fileName) { return loadModule(fileName, 0, __builtin_return_address(0)); }

HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags) {
  if (reserved) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return loadModule(fileName, flags, __builtin_return_address(0));
}

static std::u16string ansiName(LPCSTR s) {
  if (!s) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string w((size_t)n, 0);
  MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
  w.resize((size_t)n - 1);
  return w;
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  if (!fileName) return loadModule(nullptr, 0, nullptr);
  std::u16string w = ansiName(fileName);
  return loadModule(w.c_str(), 0, __builtin_return_address(0));
}

HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags) {
  if (reserved) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!fileName) return loadModule(nullptr, flags, nullptr);
  std::u16string w = ansiName(fileName);
  return loadModule(w.c_str(), flags, __builtin_return_address(0));
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return GetModuleHandleW(nullptr);
  std::u16string w = ansiName(moduleName);
  return GetModuleHandleW(w.c_str());
}

BOOL WINAPI FreeLibrary(HMODULE h) {
  auto& l = loader();
  std::lock_guard lk(l.mu);
  Module* m = findHandle(h);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--m->refs > 0) return TRUE;
  DWORD handle = m->handle;
  if (m->entry) {
    l.entryLog.push_back({toUtf8(m->winPath), DLL_PROCESS_DETACH});
    m->entry(h, DLL_PROCESS_DETACH, nullptr);
  }
  // The entry point may have loaded or freed other modules meanwhile.
  auto it = l.mods.find(handle);
  if (it == l.mods.end()) return TRUE;
  void* dl = it->second->dl;
  l.mods.erase(it);
  if (dl) dlclose(dl);
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE h, LPCSTR procName) {
  auto& l = loader();
  std::lock_guard lk(l.mu);
  Module* m = findHandle(h);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* p = nullptr;
  // Exports are asked by name only; ordinals are not carried.
  if (procName && !IS_INTRESOURCE(procName)) {
    if (m->kind == Kind::Code) {
      p = ownSymbol(*m, procName);
    } else if (m->kind == Kind::Fake) {
      if (auto it = m->fakeExports.find(procName); it != m->fakeExports.end()) p = it->second;
    }
  }
  if (!p) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(p);
}

DWORD WINAPI GetModuleFileNameW(HMODULE h, LPWSTR out, DWORD size) {
  std::u16string path;
  {
    auto& l = loader();
    std::lock_guard lk(l.mu);
    if (!h || plat_HandleToDword(h) == kProgramHandle) {
      std::string exe = program_invocation_short_name;
      path = module_SystemDirectory() + u"\\" + fromUtf8(exe) + u".exe";
    } else if (Module* m = findHandle(h)) {
      path = m->winPath;
    } else {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
  }
  if (!out || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    std::copy_n(path.data(), size - 1, out);
    out[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(path.begin(), path.end(), out);
  out[path.size()] = 0;
  return (DWORD)path.size();
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
  if (!moduleName) return plat_DwordToHandle<HMODULE>(kProgramHandle);
  std::u16string name(moduleName, wlen(moduleName));
  auto& l = loader();
  std::lock_guard lk(l.mu);
  bool byPath = name.find_first_of(u"\\/") != std::u16string::npos;
  std::string host = byPath ? plat_HostPath(moduleName) : std::string();
  std::string file = moduleFileName(name);
  for (auto& [h, m] : l.mods) {
    if (m->kind == Kind::Data) continue;
    bool same = byPath ? (m->kind == Kind::Code ? plat_HostPath(m->winPath.c_str()) == host
                                                : moduleFileName(m->winPath) == file)
                       : moduleFileName(m->winPath) == file;
    if (same) return plat_DwordToHandle<HMODULE>(h);
  }
  // KERNEL32 is always there, as in every process: asked for, it is loaded
  // once and stays.
  if (file == "kernel32.dll") {
    std::map<std::string, void*> exports;
    if (builtin_Exports(file, exports)) {
      if (HMODULE k = loadModule(u"KERNEL32", 0, nullptr)) return k;
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE h) {
  std::lock_guard lk(loader().mu);
  if (!findHandle(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// ---- control interface ----

BOOL plat_RegisterFakeModule(const char* name, const PlatFakeExport* exports, size_t count) {
  if (!name || !*name || (count && !exports)) return FALSE;
  std::map<std::string, void*> table;
  for (size_t i = 0; i < count; ++i)
    if (exports[i].name) table[exports[i].name] = exports[i].function;
  auto& l = loader();
  std::lock_guard lk(l.mu);
  l.fakes[moduleFileName(fromUtf8(name))] = std::move(table);
  return TRUE;
}

DWORD plat_ModuleRefCount(HMODULE h) {
  std::lock_guard lk(loader().mu);
  Module* m = findHandle(h);
  return m ? m->refs : 0;
}

size_t plat_LoadedModuleCount(void) {
  std::lock_guard lk(loader().mu);
  return loader().mods.size();
}

std::vector<PlatEntryCall> plat_TakeEntryCalls() {
  std::lock_guard lk(loader().mu);
  return std::exchange(loader().entryLog, {});
}

BOOL plat_InstallDriverFiles(const WCHAR* driverDir, const char* buildDir) {
  std::string build = buildDir ? buildDir : "";
  if (build.empty())
    if (const char* e = std::getenv("OMBR_BUILD_DIR")) build = e;
  std::string dir = plat_HostPath(driverDir);
  if (build.empty() || dir.empty()) return FALSE;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return FALSE;
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* d : {"ombrui", "ombrgr", "ombrmon", "ombrui4", "ombrkm4", "ombrsp4"})
    files.push_back({build + "/lib/lib" + d + ".so", std::string(d) + ".dll"});
  for (const char* r : {"ombrres.vzk", "ombrres4.vzk"}) files.push_back({build + "/share/" + r, r});
  BOOL ok = TRUE;
  for (auto& [from, to] : files) {
    // Copy beside and rename over, so that a copy already loaded from this
    // folder keeps its mapping intact.
    std::string target = dir + "/" + to;
    std::string tmp = target + ".new";
    if (!fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec)) {
      ok = FALSE;
      fs::remove(tmp, ec);
      continue;
    }
    fs::rename(tmp, target, ec);
    if (ec) ok = FALSE;
  }
  return ok;
}
