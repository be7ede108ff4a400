/*
 * Keeps one process-wide record of the module, its paths and a use count, and loads the resource
 * file from it on demand. The first resource_startToUse fills the record, resource_get_hInstance
 * loads through l_resource_load, and the release functions undo this when the count runs out.
 * Start-up must come first, since nothing is loaded while the count is zero.
 */
#include "startup/startup.h"

#include <algorithm>
#include <mutex>

#include "startup/startup_state.h"

namespace startup {

State& state() {
  static State s;
  return s;
}

size_t wlen(const WCHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace startup

using startup::state;
using startup::wlen;

namespace {

// Two threads may ask for the resource file at once; it is loaded once.
std::mutex& loadMutex() {
  static std::mutex m;
  return m;
}

// The own string 32767 of the DLL: the resource file's name. 0 when absent.
size_t resourceFileName(WCHAR (&name)[MAX_PATH + 1]) {
  name[0] = 0;
  if (!state().instance) return 0;
  int n = LoadStringW(state().instance, IDS_RESOURCE_FILE_NAME, name, MAX_PATH + 1);
  return n > 0 ? (size_t)n : 0;
}

}  // namespace

void resource_startToUse(HMODULE module, LPCWSTR modulePath) {
  auto& s = state();
  // Later calls only raise the count; their arguments are ignored.
  if (s.count == 0) {
    s.instance = module;
    // The paths survive a release, so a restart with a null path keeps them and renews only the
    // module.
    if (modulePath || !s.driverDir[0]) {
      if (modulePath) {
        size_t n = wlen(modulePath);
        if (n > MAX_PATH - 1) n = MAX_PATH - 1;
        std::copy_n(modulePath, n, s.dllPath);
        s.dllPath[n] = 0;
      } else if (!GetModuleFileNameW(module, s.dllPath, MAX_PATH)) {
        s.dllPath[0] = 0;
      }
      // The driver directory keeps its final backslash.
      size_t cut = 0;
      // For "C:\Drv\ombrui.dll" cut becomes 7, giving "C:\Drv\"; without a backslash it stays 0
      // and the directory is empty.
      for (size_t i = 0; s.dllPath[i]; ++i)
        if (s.dllPath[i] == u'\\') cut = i + 1;
      std::copy_n(s.dllPath, cut, s.driverDir);
      s.driverDir[cut] = 0;
      s.resourcePath[0] = 0;
      WCHAR name[MAX_PATH + 1];
      size_t nameLen = resourceFileName(name);
      // Judged against the DLL's path, as the name will replace its file name.
      if (nameLen && nameLen + wlen(s.dllPath) <= MAX_PATH) {
        std::copy_n(s.driverDir, cut, s.resourcePath);
        std::copy_n(name, nameLen + 1, s.resourcePath + cut);
      }
    }
  }
  ++s.count;
}

HINSTANCE resource_get_hInstance(void) {
  if (!state().resource) l_resource_load();
  return state().resource;
}

HINSTANCE resource_get_hInstance_forBitmap(void) { return resource_get_hInstance(); }

HINSTANCE driver_get_hInstance(void) { return state().instance; }

void l_resource_load(void) {
  auto& s = state();
  std::lock_guard lk(loadMutex());
  // Checked again under the lock, as another thread may have loaded the file meanwhile.
  if (s.count == 0 || s.resource) return;
  WCHAR path[MAX_PATH + 1];
  if (s.resourcePath[0]) {
    std::copy_n(s.resourcePath, MAX_PATH + 1, path);
  } else {
    // Measured against the directory alone, which can fit where start-up gave up: a 250-character
    // DLL path plus an 11-character name exceeds 260, but its 240-character directory plus the
    // name does not.
    WCHAR name[MAX_PATH + 1];
    size_t nameLen = resourceFileName(name);
    size_t dirLen = wlen(s.driverDir);
    if (!nameLen || dirLen + nameLen > MAX_PATH) return;
    std::copy_n(s.driverDir, dirLen, path);
    std::copy_n(name, nameLen + 1, path + dirLen);
  }
  // A data module: its texts, templates and pictures are read, nothing runs.
  s.resource = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

void resource_unload(void) {
  auto& s = state();
  if (s.count == 1) {
    s.instance = nullptr;
    std::lock_guard lk(loadMutex());
    if (s.resource) {
      FreeLibrary(s.resource);
      s.resource = nullptr;
    }
  }
  if (s.count > 0) --s.count;
}

void resource_finishToUse(void) {
  auto& s = state();
  if (s.count > 0) {
    // Makes resource_unload take its last-user branch and end at 0.
    s.count = 1;
    resource_unload();
  }
}

BOOL qmlib_GetDriverDirectory(LPWSTR dest, DWORD capacityBytes) {
  if (!dest || capacityBytes < MAX_PATH * sizeof(WCHAR)) return FALSE;
  DWORD chars = capacityBytes / sizeof(WCHAR);
  const WCHAR* dir = state().driverDir;
  size_t n = std::min<size_t>(wlen(dir), chars);
  std::copy_n(dir, n, dest);
  // Clears the whole rest of the buffer; the next line then guarantees a terminator even if the
  // directory filled it.
  std::fill(dest + n, dest + chars, u'\0');
  dest[chars - 1] = 0;
  return TRUE;
}

void startup_SetBuild(StartupBuild build) { state().build = build; }
StartupBuild startup_GetBuild(void) { return state().build; }
