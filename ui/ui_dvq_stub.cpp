// Binding of the device-configuration library: the loader functions are
// bound once per process, the library path per thread, and every wrapper
// loads the library, calls one entry point by name and releases it.
#include <cstring>
#include <mutex>

#include "ui_dvq.h"

namespace {

typedef HMODULE(WINAPI* PFN_LoadLibraryExA)(LPCSTR, HANDLE, DWORD);
typedef BOOL(WINAPI* PFN_FreeLibrary)(HMODULE);
typedef FARPROC(WINAPI* PFN_GetProcAddress)(HMODULE, LPCSTR);

typedef HANDLE(WINAPI* PFN_OpenDevice)(LPCSTR, LPCSTR, DWORD);
typedef INT(WINAPI* PFN_SetAttribute)(HANDLE, LPCSTR, LPVOID);
typedef INT(WINAPI* PFN_SelectDevice)(HANDLE, HWND, LPCSTR, LPCSTR, LPCSTR);
typedef INT(WINAPI* PFN_GetValueBoolean)(HANDLE, LPCSTR, DWORD, DWORD*);
typedef INT(WINAPI* PFN_GetValueInteger)(HANDLE, LPCSTR, DWORD, LONG*);
typedef INT(WINAPI* PFN_GetValueUInteger)(HANDLE, LPCSTR, DWORD, DWORD*);
typedef INT(WINAPI* PFN_GetValueString)(HANDLE, LPCSTR, DWORD, LPSTR);
typedef INT(WINAPI* PFN_CloseDevice)(HANDLE);

constexpr size_t kPathChars = 260;

std::mutex g_bindLock;
PFN_LoadLibraryExA g_loadLibraryExA = nullptr;
PFN_FreeLibrary g_freeLibrary = nullptr;
PFN_GetProcAddress g_getProcAddress = nullptr;

// The library path of the operation running on this thread.
thread_local char t_path[kPathChars];
thread_local bool t_bound = false;

// Loads the bound library, looks the entry point up and calls it; `failure`
// when any step fails.
template <class Fn, class R, class... A>
R callEntry(const char* entry, R failure, A... args) {
  if (!startupStub() || !t_bound) return failure;
  PFN_LoadLibraryExA load;
  PFN_FreeLibrary release;
  PFN_GetProcAddress lookUp;
  {
    std::lock_guard<std::mutex> lock(g_bindLock);
    load = g_loadLibraryExA;
    release = g_freeLibrary;
    lookUp = g_getProcAddress;
  }
  if (!load || !release || !lookUp) return failure;
  HMODULE library = load(t_path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return failure;
  R result = failure;
  if (auto fn = (Fn)(void*)lookUp(library, entry)) result = fn(args...);
  release(library);
  return result;
}

}  // namespace

INT DEVARO_StubInit(LPCSTR path) {
  if (!path) return 0;
  size_t length = std::strlen(path);
  if (length >= kPathChars) return 0;
  std::memcpy(t_path, path, length + 1);
  t_bound = true;
  return 1;
}

INT startupStub(void) {
  std::lock_guard<std::mutex> lock(g_bindLock);
  if (g_loadLibraryExA && g_freeLibrary && g_getProcAddress) return 1;
  HMODULE kernel = GetModuleHandleA("KERNEL32");
  if (kernel) {
    g_loadLibraryExA = (PFN_LoadLibraryExA)(void*)GetProcAddress(kernel, "LoadLibraryExA");
    g_freeLibrary = (PFN_FreeLibrary)(void*)GetProcAddress(kernel, "FreeLibrary");
    g_getProcAddress = (PFN_GetProcAddress)(void*)GetProcAddress(kernel, "GetProcAddress");
  }
  if (g_loadLibraryExA && g_freeLibrary && g_getProcAddress) return 1;
  g_loadLibraryExA = nullptr;
  g_freeLibrary = nullptr;
  g_getProcAddress = nullptr;
  return 0;
}

HANDLE DEVARO_OpenDevice(LPCSTR openName1, LPCSTR openName2, DWORD reserved) {
  return callEntry<PFN_OpenDevice, HANDLE>("DEVARO_OpenDevice", nullptr, openName1, openName2, reserved);
}

INT DEVARO_SetAttribute(HANDLE device, LPCSTR name, LPVOID value) {
  return callEntry<PFN_SetAttribute, INT>("DEVARO_SetAttribute", 1, device, name, value);
}

INT DEVARO_SelectDevice(HANDLE device, HWND owner, LPCSTR portName, LPCSTR modelName, LPCSTR selection) {
  return callEntry<PFN_SelectDevice, INT>("DEVARO_SelectDevice", 1, device, owner, portName, modelName,
                                          selection);
}

INT DEVARO_GetValueBoolean(HANDLE device, LPCSTR name, DWORD index, DWORD* result) {
  return callEntry<PFN_GetValueBoolean, INT>("DEVARO_GetValueBoolean", 1, device, name, index, result);
}

INT DEVARO_GetValueInteger(HANDLE device, LPCSTR name, DWORD index, LONG* result) {
  return callEntry<PFN_GetValueInteger, INT>("DEVARO_GetValueInteger", 1, device, name, index, result);
}

INT DEVARO_GetValueUInteger(HANDLE device, LPCSTR name, DWORD index, DWORD* result) {
  return callEntry<PFN_GetValueUInteger, INT>("DEVARO_GetValueUInteger", 1, device, name, index, result);
}

INT DEVARO_GetValueString(HANDLE device, LPCSTR name, DWORD index, LPSTR buffer) {
  return callEntry<PFN_GetValueString, INT>("DEVARO_GetValueString", 1, device, name, index, buffer);
}

INT DEVARO_CloseDevice(HANDLE device) {
  return callEntry<PFN_CloseDevice, INT>("DEVARO_CloseDevice", 1, device);
}
