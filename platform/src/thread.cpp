// Threads and events: host threads and condition variables behind handles.
#include "plat/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "handles.h"
#include "plat/error.h"
#include "plat/system.h"

namespace {

std::atomic<size_t> g_running{0};
std::atomic<DWORD> g_nextThreadId{0x100};

// What a wait can wait for: a flag under a lock, cleared by a successful wait
// when the object resets itself.
struct Waitable {
  std::mutex mu;
  std::condition_variable cv;
  bool signalled = false;
  bool autoReset = false;
  DWORD exitCode = STILL_ACTIVE;

  void signal() {
    {
      std::lock_guard lk(mu);
      signalled = true;
    }
    if (autoReset)
      cv.notify_one();
    else
      cv.notify_all();
  }
  DWORD wait(DWORD ms) {
    std::unique_lock lk(mu);
    auto ready = [this] { return signalled; };
    if (ms == INFINITE) {
      cv.wait(lk, ready);
    } else if (!cv.wait_for(lk, std::chrono::milliseconds(ms), ready)) {
      return WAIT_TIMEOUT;
    }
    if (autoReset) signalled = false;
    return WAIT_OBJECT_0;
  }
};

class EventObject final : public plat::HandleObject {
 public:
  std::shared_ptr<Waitable> w = std::make_shared<Waitable>();
};

class ThreadObject final : public plat::HandleObject {
 public:
  std::shared_ptr<Waitable> w = std::make_shared<Waitable>();
};

std::shared_ptr<Waitable> waitableOf(HANDLE h) {
  auto obj = plat::handleGet(h);
  if (auto e = std::dynamic_pointer_cast<EventObject>(obj)) return e->w;
  if (auto t = std::dynamic_pointer_cast<ThreadObject>(obj)) return t->w;
  return nullptr;
}

}  // namespace

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD flags, LPDWORD threadId) {
  if (!start || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto obj = std::make_shared<ThreadObject>();
  std::shared_ptr<Waitable> w = obj->w;
  HANDLE h = plat::handleAdd(obj);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const DWORD id = g_nextThreadId.fetch_add(4);
  ++g_running;
  try {
    // The host thread keeps its state alive by itself, so closing the
    // handle early neither stops nor frees it.
    std::thread([w, start, parameter] {
      const DWORD code = start(parameter);
      {
        std::lock_guard lk(w->mu);
        w->exitCode = code;
      }
      --g_running;
      w->signal();
    }).detach();
  } catch (...) {
    --g_running;
    plat::handleClose(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = id;
  return h;
}

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto t = plat::handleGetAs<ThreadObject>(thread);
  if (!t || !exitCode) {
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lk(t->w->mu);
  *exitCode = t->w->exitCode;
  return TRUE;
}

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto obj = std::make_shared<EventObject>();
  obj->w->autoReset = !manualReset;
  obj->w->signalled = initialState != FALSE;
  HANDLE h = plat::handleAdd(obj);
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

BOOL WINAPI SetEvent(HANDLE event) {
  auto e = plat::handleGetAs<EventObject>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  e->w->signal();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE event) {
  auto e = plat::handleGetAs<EventObject>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lk(e->w->mu);
  e->w->signalled = false;
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  auto w = waitableOf(object);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return w->wait(milliseconds);
}

size_t plat_RunningThreads(void) { return g_running.load(); }
