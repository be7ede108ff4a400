/*
 * Keeps one last-error code for each thread, starting at zero.
 */
#include "plat/error.h"

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD WINAPI GetLastError(void) { return t_lastError; }
void WINAPI SetLastError(DWORD code) { t_lastError = code; }
