// The NT 4.0 spooler's route of a kernel-mode driver's job through the
// spooler-side DLL (spl_route.h), and the DLL's loader (plat/spldriver.h).
#include "spl_route.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/error.h"
#include "plat/module.h"
#include "plat/spldriver.h"
#include "plat/spooler.h"

namespace {

// The level-2 driver record of the printer, or false.
bool driverInfo(HANDLE printer, std::vector<BYTE>* buf) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return false;
  buf->assign(needed, 0);
  return GetPrinterDriverW(printer, nullptr, 2, buf->data(), needed, &needed) != FALSE;
}

std::u16string driverDirectory(HANDLE printer) {
  std::vector<BYTE> buf;
  if (!driverInfo(printer, &buf)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  if (!info->pDriverPath) return {};
  const std::u16string path(info->pDriverPath);
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

template <class F>
void bind(HMODULE module, const char* name, F& fn) {
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// One routed job: the DLL, its hooks and the job context DrvSplStartDoc gave.
struct Route {
  HMODULE module = nullptr;
  PlatSplHooks hooks{};
  HANDLE job = nullptr;
  std::atomic<bool> refused{false};  // a write was refused: the job is lost
};

std::mutex g_routesMu;
std::map<HANDLE, std::shared_ptr<Route>>& routes() {
  static auto* m = new std::map<HANDLE, std::shared_ptr<Route>>;  // used until exit
  return *m;
}

std::shared_ptr<Route> routeOf(HANDLE printer) {
  std::lock_guard lk(g_routesMu);
  auto it = routes().find(printer);
  return it == routes().end() ? nullptr : it->second;
}

}  // namespace

BOOL plat_SplDriverName(HANDLE printer, WCHAR* name, DWORD capacity) {
  if (!name || capacity < 2) return FALSE;
  name[0] = 0;
  DWORD type = 0, needed = 0;
  std::vector<WCHAR> value(capacity + 1, 0);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), &type, (LPBYTE)value.data(),
                      (capacity - 1) * sizeof(WCHAR), &needed) != ERROR_SUCCESS ||
      type != REG_SZ)
    return FALSE;
  const std::u16string text(value.data());
  // A plain file name: the DLL is looked for in the driver directory only.
  if (text.empty() || text.find_first_of(u"\\/:") != std::u16string::npos || text == u"." || text == u"..")
    return FALSE;
  std::copy(text.begin(), text.end(), name);
  name[text.size()] = 0;
  return TRUE;
}

HMODULE plat_SplLoadDriver(HANDLE printer, LPCWSTR fallbackName, PlatSplHooks* hooks) {
  if (!hooks) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *hooks = PlatSplHooks{};
  WCHAR name[MAX_PATH] = {};
  std::u16string dll;
  if (plat_SplDriverName(printer, name, MAX_PATH))
    dll = name;
  else if (fallbackName && *fallbackName)
    dll = fallbackName;
  if (dll.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const std::u16string path = driverDirectory(printer) + dll;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return nullptr;
  PlatSplHooks h{};
  bind(module, "DrvSplStartDoc", h.startDoc);
  bind(module, "DrvSplWritePrinter", h.writePrinter);
  bind(module, "DrvSplStartPage", h.startPage);
  bind(module, "DrvSplEndPage", h.endPage);
  bind(module, "DrvSplEndDoc", h.endDoc);
  bind(module, "DrvSplAbort", h.abort);
  bind(module, "DrvSplClose", h.close);
  if (!h.startDoc || !h.writePrinter || !h.startPage || !h.endPage || !h.endDoc || !h.abort || !h.close) {
    FreeLibrary(module);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  *hooks = h;
  return module;
}

namespace plat::splroute {

BOOL start(HANDLE printer, DWORD jobId) {
  std::vector<BYTE> buf;
  if (!driverInfo(printer, &buf) || reinterpret_cast<const DRIVER_INFO_2W*>(buf.data())->cVersion != 2)
    return TRUE;
  WCHAR name[MAX_PATH] = {};
  if (!plat_SplDriverName(printer, name, MAX_PATH)) return TRUE;
  auto route = std::make_shared<Route>();
  route->module = plat_SplLoadDriver(printer, nullptr, &route->hooks);
  if (!route->module) return FALSE;
  route->job = route->hooks.startDoc(printer, jobId);
  if (!route->job) {
    const DWORD e = GetLastError();
    FreeLibrary(route->module);
    SetLastError(e ? e : ERROR_CANCELLED);
    return FALSE;
  }
  std::lock_guard lk(g_routesMu);
  routes()[printer] = route;
  return TRUE;
}

bool write(HANDLE printer, LPVOID bytes, DWORD count, LPDWORD written, BOOL* result) {
  const std::shared_ptr<Route> r = routeOf(printer);
  if (!r) return false;
  DWORD n = 0;
  *result = r->hooks.writePrinter(r->job, bytes, count, &n);
  if (!*result) r->refused = true;
  if (written) *written = n;
  return true;
}

void startPage(HANDLE printer) {
  const std::shared_ptr<Route> r = routeOf(printer);
  if (!r) return;
  // An empty buffer is taken only once the DLL's parser has worked through
  // every byte before it: the page hook then sees the stream's state as far
  // as the driver has written it (the settings it takes at the first page),
  // whatever the timing of the two threads.
  BYTE none = 0;
  DWORD n = 0;
  r->hooks.writePrinter(r->job, &none, 0, &n);
  r->hooks.startPage(r->job);
}

void endPage(HANDLE printer) {
  if (const std::shared_ptr<Route> r = routeOf(printer)) r->hooks.endPage(r->job);
}

bool end(HANDLE printer, bool aborted) {
  std::shared_ptr<Route> r;
  {
    std::lock_guard lk(g_routesMu);
    auto it = routes().find(printer);
    if (it == routes().end()) return true;
    r = it->second;
    routes().erase(it);
  }
  if (aborted)
    r->hooks.abort(r->job);
  else
    r->hooks.endDoc(r->job);
  r->hooks.close(r->job);
  FreeLibrary(r->module);
  return !r->refused;
}

}  // namespace plat::splroute
