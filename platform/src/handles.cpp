/*
 * Maps 32-bit handle values to shared objects under one mutex, and backs CloseHandle and
 * plat_OpenHandles. handleGet hands out a further shared reference, so an object fetched earlier
 * outlives its handle for as long as that reference is held.
 */
#include "handles.h"

#include <mutex>
#include <unordered_map>

#include "plat/control.h"
#include "plat/error.h"
#include "plat/file.h"

namespace plat {

namespace {

// Values start well away from the memory handles and step by 4, as Windows
// handle values do; a freed value is not reused until the counter wraps.
constexpr uint32_t kFirstHandle = 0x01000004;
constexpr uint32_t kLastHandle = 0x7FFFFFFC;

struct Table {
  std::mutex mu;
  std::unordered_map<uint32_t, std::shared_ptr<HandleObject>> objects;
  uint32_t next = kFirstHandle;
};

Table& table() {
  static Table* t = new Table;  // used until exit
  return *t;
}

}  // namespace

HANDLE handleAdd(std::shared_ptr<HandleObject> obj) {
  if (!obj) return nullptr;
  auto& t = table();
  std::lock_guard lk(t.mu);
  for (uint32_t tries = 0; tries < (kLastHandle - kFirstHandle) / 4; ++tries) {
    uint32_t v = t.next;
    t.next = v >= kLastHandle ? kFirstHandle : v + 4;
    // emplace leaves an existing entry alone and reports false, so after a wrap a value that is
    // still open is skipped.
    if (t.objects.emplace(v, obj).second) return (HANDLE)(uintptr_t)v;
  }
  return nullptr;
}

std::shared_ptr<HandleObject> handleGet(HANDLE h) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  auto it = t.objects.find((uint32_t)(uintptr_t)h);
  // The cast in the lookup drops the high bits; without this test 0x101000004 would match
  // 0x01000004.
  if ((uintptr_t)h > 0xFFFFFFFFu || it == t.objects.end()) return nullptr;
  return it->second;
}

bool handleClose(HANDLE h) {
  // Declared outside the locked block so that onClose, and the destructor if this is the last
  // reference, run with the mutex released and may use the table themselves.
  std::shared_ptr<HandleObject> obj;
  {
    auto& t = table();
    std::lock_guard lk(t.mu);
    auto it = (uintptr_t)h > 0xFFFFFFFFu ? t.objects.end() : t.objects.find((uint32_t)(uintptr_t)h);
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    obj = std::move(it->second);
    t.objects.erase(it);
  }
  return obj->onClose();
}

size_t handleCount() {
  auto& t = table();
  std::lock_guard lk(t.mu);
  return t.objects.size();
}

}  // namespace plat

BOOL WINAPI CloseHandle(HANDLE h) { return plat::handleClose(h) ? TRUE : FALSE; }

size_t plat_OpenHandles(void) { return plat::handleCount(); }
