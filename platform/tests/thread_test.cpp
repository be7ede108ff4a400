// Threads and events: waits block until the object is signalled, an
// auto-reset event lets one wait through per signal, thread handles keep
// their exit code.
#include "plat/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "plat/win.h"

namespace {

struct PingPong {
  HANDLE ping;
  HANDLE pong;
  std::atomic<int> rounds{0};
};

DWORD WINAPI answer(LPVOID p) {
  auto* pp = static_cast<PingPong*>(p);
  for (int i = 0; i < 100; ++i) {
    if (WaitForSingleObject(pp->ping, INFINITE) != WAIT_OBJECT_0) return 1;
    ++pp->rounds;
    SetEvent(pp->pong);
  }
  return 42;
}

TEST(Threads, AutoResetEventsHandOverOneSignalAtATime) {
  PingPong pp;
  pp.ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  pp.pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(pp.ping && pp.pong);
  HANDLE t = CreateThread(nullptr, 0, answer, &pp, 0, nullptr);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 100; ++i) {
    SetEvent(pp.ping);
    ASSERT_EQ(WaitForSingleObject(pp.pong, INFINITE), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(pp.rounds.load(), i + 1);
    // The successful wait took the signal: the event is clear again.
    EXPECT_EQ(WaitForSingleObject(pp.pong, 0), (DWORD)WAIT_TIMEOUT);
  }
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
  // A thread handle stays signalled and keeps the exit code.
  EXPECT_EQ(WaitForSingleObject(t, 0), (DWORD)WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(t));
  EXPECT_TRUE(CloseHandle(pp.ping));
  EXPECT_TRUE(CloseHandle(pp.pong));
  EXPECT_EQ(plat_RunningThreads(), 0u);
}

TEST(Threads, ManualResetEventsStaySignalledUntilReset) {
  HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(e));
}

TEST(Threads, BadArgumentsFail) {
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"named"), nullptr);
  EXPECT_EQ(WaitForSingleObject((HANDLE)(uintptr_t)0x7FFFFFF0, 0), (DWORD)WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(nullptr));
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
}

}  // namespace
