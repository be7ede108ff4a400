// Windows of the simulated desktop: handle, parent and module instance.
// Destroyed handles are handed out again, lowest first, as a real desktop
// reuses them, so that tests can put another application's window under a
// handle recorded earlier.
#include <mutex>

#include "plat/control.h"
#include "plat/win.h"
#include "state.h"

namespace {

constexpr uint32_t kFirstWindow = 0x00010010;
constexpr uint32_t kWindowStep = 2;

// The window behind a handle, or null; call with the state lock held.
const plat::WindowRecord* findWindow(HWND window) {
  auto& windows = plat::state().windows;
  auto it = windows.find((uint32_t)(ULONG_PTR)window);
  return it == windows.end() ? nullptr : &it->second;
}

}  // namespace

BOOL WINAPI IsWindow(HWND window) {
  std::lock_guard lk(plat::stateMutex());
  return findWindow(window) ? TRUE : FALSE;
}

HWND WINAPI GetAncestor(HWND window, UINT flags) {
  std::lock_guard lk(plat::stateMutex());
  const plat::WindowRecord* w = findWindow(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  switch (flags) {
    case GA_PARENT:
      return (HWND)(ULONG_PTR)w->parent;
    case GA_ROOT:
    case GA_ROOTOWNER: {
      uint32_t current = (uint32_t)(ULONG_PTR)window;
      // Parents always exist while their children do (destroying a window
      // destroys its children), so the climb ends at a top-level window.
      while (w->parent) {
        current = w->parent;
        w = findWindow((HWND)(ULONG_PTR)current);
        if (!w) return nullptr;
      }
      return (HWND)(ULONG_PTR)current;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

LONG WINAPI GetWindowLongW(HWND window, int index) {
  std::lock_guard lk(plat::stateMutex());
  const plat::WindowRecord* w = findWindow(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index != GWL_HINSTANCE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return (LONG)w->instance;
}

HWND plat_CreateWindow(HWND parent, HINSTANCE instance) {
  std::lock_guard lk(plat::stateMutex());
  if (parent && !findWindow(parent)) return nullptr;
  auto& windows = plat::state().windows;
  uint32_t handle = kFirstWindow;
  while (windows.count(handle)) handle += kWindowStep;
  windows[handle] = plat::WindowRecord{(uint32_t)(ULONG_PTR)parent, (uint32_t)(ULONG_PTR)instance};
  return (HWND)(ULONG_PTR)handle;
}

BOOL plat_DestroyWindow(HWND window) {
  std::lock_guard lk(plat::stateMutex());
  auto& windows = plat::state().windows;
  uint32_t handle = (uint32_t)(ULONG_PTR)window;
  if (!windows.erase(handle)) return FALSE;
  // Children go with their parent, grandchildren with them.
  for (bool removed = true; removed;) {
    removed = false;
    for (auto it = windows.begin(); it != windows.end();) {
      if (it->second.parent && !windows.count(it->second.parent)) {
        it = windows.erase(it);
        removed = true;
      } else {
        ++it;
      }
    }
  }
  return TRUE;
}

HWND WINAPI GetActiveWindow(void) {
  std::lock_guard lk(plat::stateMutex());
  uint32_t active = plat::state().activeWindow;
  return active && plat::state().windows.count(active) ? (HWND)(ULONG_PTR)active : nullptr;
}

void plat_SetActiveWindow(HWND window) {
  std::lock_guard lk(plat::stateMutex());
  plat::state().activeWindow = (uint32_t)(ULONG_PTR)window;
}
