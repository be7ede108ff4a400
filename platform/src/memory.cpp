/*
 * Implements the Global, Local and Heap allocation calls on top of malloc and free, recording the
 * requested size of each block so that it can be looked up, measured and released later. A global
 * block is either fixed, where the handle is the pointer itself, or movable, where the handle is a
 * counter value that GlobalLock turns into a pointer. Heap blocks are recorded per heap. The
 * records sit in one state object behind one mutex, and block memory comes from rawAlloc, where a
 * failure can be forced.
 */
#include "plat/memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plat/control.h"
#include "plat/error.h"
#include "state.h"

namespace {

// size is the byte count asked for, which may be 0 although rawAlloc then reserves one byte; locks
// counts GlobalLock calls not yet undone by GlobalUnlock.
struct Movable {
  void* p = nullptr;
  size_t size = 0;
  int locks = 0;
};

struct Heap {
  std::unordered_map<void*, size_t> blocks;
};

struct MemState {
  std::mutex mu;
  std::unordered_map<void*, size_t> fixed;         // fixed global/local blocks
  std::unordered_map<uintptr_t, Movable> movable;  // handle value -> block
  uintptr_t nextMovable = 0x10004;
  std::unordered_map<uintptr_t, Heap> heaps;  // handle value -> heap
  // One step above kProcessHeap, so the first created heap gets 0x20004 and does not clash with
  // the process heap.
  uintptr_t nextHeap = 0x20004;
};

MemState& mem() {
  static MemState* s = new MemState;  // never destroyed: used until exit
  return *s;
}

// A request for 0 bytes reserves one, so a null result means failure and not an empty block.
// Setting the last error is left to the callers.
void* rawAlloc(size_t bytes, bool zero) {
  if (plat::allocationShouldFail()) return nullptr;
  void* p = zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  return p;
}

constexpr uintptr_t kProcessHeap = 0x20000;

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  void* p = rawAlloc(bytes, (flags & GMEM_ZEROINIT) != 0);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto& m = mem();
  std::lock_guard lk(m.mu);
  if (flags & GMEM_MOVEABLE) {
    uintptr_t h = m.nextMovable;
    m.nextMovable += 4;
    m.movable[h] = Movable{p, bytes, 0};
    return (HGLOBAL)h;
  }
  m.fixed[p] = bytes;
  return (HGLOBAL)p;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
  auto& m = mem();
  std::unique_lock lk(m.mu);
  // Copies the smaller of the two sizes: going from 10 to 16 bytes copies 10 and, with
  // GMEM_ZEROINIT, clears the last 6. The old block is not freed here, so the caller still has it
  // when the allocation fails.
  auto grow = [&](void* old, size_t oldSize) -> void* {
    lk.unlock();
    void* p = rawAlloc(bytes, false);
    lk.lock();
    if (!p) return nullptr;
    std::memcpy(p, old, oldSize < bytes ? oldSize : bytes);
    if ((flags & GMEM_ZEROINIT) && bytes > oldSize) std::memset((char*)p + oldSize, 0, bytes - oldSize);
    return p;
  };
  if (auto it = m.movable.find((uintptr_t)h); it != m.movable.end()) {
    void* p = grow(it->second.p, it->second.size);
    if (!p) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::free(it->second.p);
    // The handle keeps its value while the address changes, so a pointer from an earlier
    // GlobalLock is no longer valid.
    it->second.p = p;
    it->second.size = bytes;
    return h;
  }
  if (auto it = m.fixed.find(h); it != m.fixed.end()) {
    // A fixed block may move only when the caller allows it.
    if (!(flags & GMEM_MOVEABLE) && bytes > it->second) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    size_t oldSize = it->second;
    void* p = grow(h, oldSize);
    if (!p) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // Here the pointer doubles as the handle, so the record moves to a new key and the caller must
    // use the returned value from now on.
    m.fixed.erase(h);
    std::free(h);
    m.fixed[p] = bytes;
    return (HGLOBAL)p;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL h) {
  if (!h) return nullptr;
  auto& m = mem();
  std::lock_guard lk(m.mu);
  if (auto it = m.movable.find((uintptr_t)h); it != m.movable.end()) {
    it->second.locks++;
    return it->second.p;
  }
  // A fixed handle is already the address, and no lock count is kept for it.
  if (m.fixed.count(h)) return h;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL WINAPI GlobalUnlock(HGLOBAL h) {
  auto& m = mem();
  std::lock_guard lk(m.mu);
  if (auto it = m.movable.find((uintptr_t)h); it != m.movable.end()) {
    // After two locks, the first unlock leaves 1 and returns TRUE; the second reaches 0 and
    // returns FALSE with NO_ERROR, which is how a caller tells "now unlocked" from a failure.
    if (it->second.locks > 0) it->second.locks--;
    if (it->second.locks > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
  }
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL h) {
  if (!h) return nullptr;
  auto& m = mem();
  std::lock_guard lk(m.mu);
  if (auto it = m.movable.find((uintptr_t)h); it != m.movable.end()) {
    std::free(it->second.p);
    m.movable.erase(it);
    return nullptr;
  }
  if (auto it = m.fixed.find(h); it != m.fixed.end()) {
    std::free(h);
    m.fixed.erase(it);
    return nullptr;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  // Handing the handle back signals failure; null means success.
  return h;
}

SIZE_T WINAPI GlobalSize(HGLOBAL h) {
  auto& m = mem();
  std::lock_guard lk(m.mu);
  if (auto it = m.movable.find((uintptr_t)h); it != m.movable.end()) return it->second.size;
  if (auto it = m.fixed.find(h); it != m.fixed.end()) return it->second;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID p) {
  auto& m = mem();
  std::lock_guard lk(m.mu);
  if (m.fixed.count(const_cast<void*>(p))) return const_cast<void*>(p);
  // Movable blocks are keyed by handle, so finding one by address takes a scan, and only the start
  // address of a block matches.
  for (auto& [h, b] : m.movable)
    if (b.p == p) return (HGLOBAL)h;
  return nullptr;
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
HLOCAL WINAPI LocalFree(HLOCAL h) { return GlobalFree(h); }

HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T) {
  if (plat::allocationShouldFail()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto& m = mem();
  std::lock_guard lk(m.mu);
  uintptr_t h = m.nextHeap;
  m.nextHeap += 4;
  // The subscript alone creates the empty heap entry.
  m.heaps[h];
  return (HANDLE)h;
}

BOOL WINAPI HeapDestroy(HANDLE heap) {
  auto& m = mem();
  std::lock_guard lk(m.mu);
  auto it = m.heaps.find((uintptr_t)heap);
  if (it == m.heaps.end() || (uintptr_t)heap == kProcessHeap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Blocks still allocated go with their heap, so the caller need not free them one by one first.
  for (auto& [p, n] : it->second.blocks) std::free(p);
  m.heaps.erase(it);
  return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  void* p = rawAlloc(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
  auto& m = mem();
  std::lock_guard lk(m.mu);
  auto it = m.heaps.find((uintptr_t)heap);
  if (it == m.heaps.end()) {
    // The memory was obtained before the heap was looked up, so it must be given back; free
    // accepts null if that allocation failed too.
    std::free(p);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  it->second.blocks[p] = bytes;
  return p;
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID old, SIZE_T bytes) {
  void* p = rawAlloc(bytes, false);
  auto& m = mem();
  std::lock_guard lk(m.mu);
  auto it = m.heaps.find((uintptr_t)heap);
  // For an unknown heap the iterator is only a placeholder; the test below stops at its first half
  // and never compares it.
  auto bt = it == m.heaps.end() ? decltype(it->second.blocks.end()){} : it->second.blocks.find(old);
  if (it == m.heaps.end() || bt == it->second.blocks.end()) {
    std::free(p);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The old block is still recorded and unchanged at this point, so it stays usable after a
  // failure.
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t oldSize = bt->second;
  std::memcpy(p, old, oldSize < bytes ? oldSize : bytes);
  if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize) std::memset((char*)p + oldSize, 0, bytes - oldSize);
  std::free(old);
  it->second.blocks.erase(bt);
  it->second.blocks[p] = bytes;
  return p;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID p) {
  if (!p) return TRUE;
  auto& m = mem();
  std::lock_guard lk(m.mu);
  auto it = m.heaps.find((uintptr_t)heap);
  // erase returns 0 for a pointer this heap has not recorded, so a block belonging to another heap
  // is refused and not freed.
  if (it == m.heaps.end() || !it->second.blocks.erase(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::free(p);
  return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE heap, DWORD, LPCVOID p) {
  auto& m = mem();
  std::lock_guard lk(m.mu);
  auto it = m.heaps.find((uintptr_t)heap);
  // Failure is reported as -1 because 0 is a valid size for a block allocated with 0 bytes.
  if (it == m.heaps.end()) return (SIZE_T)-1;
  auto bt = it->second.blocks.find(const_cast<void*>(p));
  return bt == it->second.blocks.end() ? (SIZE_T)-1 : bt->second;
}

HANDLE WINAPI GetProcessHeap(void) {
  auto& m = mem();
  std::lock_guard lk(m.mu);
  // Creates the process heap on the first call and finds it again later; until then its handle
  // counts as unknown in the other heap calls.
  m.heaps[kProcessHeap];
  return (HANDLE)kProcessHeap;
}

size_t plat_LiveGlobalBlocks(void) {
  auto& m = mem();
  std::lock_guard lk(m.mu);
  size_t n = m.fixed.size() + m.movable.size();
  // Heaps add their blocks, not themselves, so an empty heap leaves the total unchanged.
  for (auto& [h, heap] : m.heaps) n += heap.blocks.size();
  return n;
}
