// Resource requests answered from a loaded module's container.
#include "plat/resource.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "module_table.h"
#include "plat/error.h"

using namespace plat;

namespace {

// A found resource: its module, type and name. HRSRC and the HGLOBAL of
// LoadResource are the same small number naming one of these.
struct ResRef {
  DWORD module;
  uint16_t type;
  uint16_t name;
};

struct ResTable {
  std::vector<ResRef> refs;
  std::map<std::tuple<DWORD, uint16_t, uint16_t>, DWORD> byKey;
};

ResTable& table() {
  static ResTable* t = new ResTable;
  return *t;
}

constexpr DWORD kResHandleBase = 0x50000000;

// A resource type or name: a number, or "#<number>". Named resources are not
// carried by the container, so any other string names nothing.
bool resourceNumber(LPCWSTR s, uint16_t& out) {
  if (!s) return false;
  if (IS_INTRESOURCE(s)) {
    out = (uint16_t)(uintptr_t)s;
    return true;
  }
  if (s[0] != u'#' || !s[1]) return false;
  uint32_t v = 0;
  for (const WCHAR* p = s + 1; *p; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    v = v * 10 + (*p - u'0');
    if (v > 0xFFFF) return false;
  }
  out = (uint16_t)v;
  return true;
}

HRSRC findResource(HMODULE module, LPCWSTR type, LPCWSTR name) {
  uint16_t t, n;
  if (!resourceNumber(type, t)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!resourceNumber(name, n)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard lk(module_Lock());
  const ResContainer* c = module_Resources(module);
  if (!c || !c->find(t, n)) {
    SetLastError(c ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  auto& tb = table();
  auto key = std::make_tuple(plat_HandleToDword(module), t, n);
  auto it = tb.byKey.find(key);
  if (it == tb.byKey.end()) {
    DWORD h = kResHandleBase + (DWORD)tb.refs.size() * 4;
    tb.refs.push_back({plat_HandleToDword(module), t, n});
    it = tb.byKey.emplace(key, h).first;
  }
  return plat_DwordToHandle<HRSRC>(it->second);
}

// The bytes behind a resource handle while its module is still loaded.
std::optional<std::span<const uint8_t>> resolveRef(const void* h) {
  DWORD v = plat_HandleToDword(h);
  auto& tb = table();
  if (v < kResHandleBase || (v - kResHandleBase) % 4 != 0) return std::nullopt;
  size_t i = (v - kResHandleBase) / 4;
  if (i >= tb.refs.size()) return std::nullopt;
  const ResRef& r = tb.refs[i];
  const ResContainer* c = module_Resources(plat_DwordToHandle<HMODULE>(r.module));
  return c ? c->find(r.type, r.name) : std::nullopt;
}

}  // namespace

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lk(module_Lock());
  const ResContainer* c = module_Resources(instance);
  std::optional<std::u16string_view> text = c ? c->string(id) : std::nullopt;
  if (bufferMax == 0) {
    // The caller asks for the text in place, read-only and not terminated.
    *reinterpret_cast<const WCHAR**>(buffer) = text ? text->data() : nullptr;
    if (!text) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return text ? (int)text->size() : 0;
  }
  if (bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = 0;
  if (!text) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  size_t n = std::min(text->size(), (size_t)bufferMax - 1);
  std::copy_n(text->data(), n, buffer);
  buffer[n] = 0;
  return (int)n;
}

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  return findResource(module, type, name);
}

HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  // Containers hold one language; every request is answered from it.
  (void)language;
  return findResource(module, type, name);
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
  std::lock_guard lk(module_Lock());
  auto bytes = resolveRef(resource);
  if (!bytes || (module && table().refs[(plat_HandleToDword(resource) - kResHandleBase) / 4].module !=
                               plat_HandleToDword(module))) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return (HGLOBAL)resource;
}

LPVOID WINAPI LockResource(HGLOBAL data) {
  std::lock_guard lk(module_Lock());
  auto bytes = resolveRef(data);
  return bytes ? const_cast<uint8_t*>(bytes->data()) : nullptr;
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
  (void)module;
  std::lock_guard lk(module_Lock());
  auto bytes = resolveRef(resource);
  if (!bytes) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return (DWORD)bytes->size();
}

BOOL WINAPI FreeResource(HGLOBAL data) {
  // Resource data lives as long as its module; there is nothing to free.
  (void)data;
  return FALSE;
}
