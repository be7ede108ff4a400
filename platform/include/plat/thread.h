// Threads and events of the simulated machine.
//
// A thread is a host thread running the given procedure; its handle is
// signalled when the procedure returns and holds its exit code. Events are
// auto-reset (a wait that succeeds clears the event) or manual-reset. Waits
// truly block the calling thread: INFINITE waits until the object is
// signalled, a finite time-out is real time (the simulated clock of
// plat_SetClock does not move it). CloseHandle on a thread's handle does not
// stop the thread; the host thread is joined once it has ended and its last
// handle is closed, or at process exit.
#pragma once
#include "plat/file.h"
#include "plat/system.h"
#include "plat/types.h"

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004

// Null with ERROR_INVALID_PARAMETER for a missing procedure or
// CREATE_SUSPENDED (not supported), ERROR_NOT_ENOUGH_MEMORY when the thread
// cannot be started.
PLATAPI HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                                   LPVOID parameter, DWORD flags, LPDWORD threadId);
PLATAPI BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Names are not supported: a named event fails with ERROR_INVALID_PARAMETER.
PLATAPI HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState,
                                   LPCWSTR name);
PLATAPI BOOL WINAPI SetEvent(HANDLE event);
PLATAPI BOOL WINAPI ResetEvent(HANDLE event);
// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED (ERROR_INVALID_HANDLE) for a
// handle that is neither a thread nor an event.
PLATAPI DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Control: host threads started by CreateThread that have not yet returned.
PLATAPI size_t plat_RunningThreads(void);
