/*
 * Sorts the running system into an OS code whose low byte ranks the generation within its family,
 * and answers the narrower questions from that code or from a direct version test. The
 * colour-management test calls osVer_GetOS and looks at the low byte alone, so one comparison
 * serves both families. The XP test asks VerifyVersionInfoW instead and keeps its answer in an
 * atomic for later calls.
 */
#include "util/osver.h"

#include <atomic>

#include "plat/system.h"

#ifndef VER_PLATFORM_WIN32_WINDOWS
#define VER_PLATFORM_WIN32_WINDOWS 1
#endif

namespace {

// Cached answer of the XP test: -1 until known.
std::atomic<INT> g_isXPorLater{-1};

}  // namespace

INT osVer_GetOS(WORD* code) {
  if (!code) return -1;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return -1;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      if (info.dwMajorVersion < 4)
        *code = OSVER_WIN9X_OLD;
      else if (info.dwMajorVersion == 4 && info.dwMinorVersion == 0)
        *code = OSVER_WIN95;
      else
        *code = OSVER_WIN9X_LATER;
      break;
    case VER_PLATFORM_WIN32_NT:
      if (info.dwMajorVersion < 4)
        *code = OSVER_NT_OLD;
      else if (info.dwMajorVersion == 4)
        *code = OSVER_NT4;
      else
        *code = OSVER_NT5_OR_LATER;
      break;
    default:
      *code = OSVER_OTHER;
      break;
  }
  return 1;
}

INT osVer_IsAvaliableICM(WORD* icmVersion) {
  WORD code = 0;
  if (!icmVersion || osVer_GetOS(&code) != 1) return -1;
  // 0x101 and 0x201 have low byte 1 and stop here, as does OSVER_OTHER with 0; 0x102 and 0x202
  // pass.
  if ((code & 0xFF) < 2) return 0;
  *icmVersion = OSVER_ICM_VERSION;
  return 1;
}

INT osVer_IsWindowsXPorLater(void) {
  INT known = g_isXPorLater.load();
  if (known >= 0) return known;
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof want;
  want.dwMajorVersion = 5;
  want.dwMinorVersion = 1;
  ULONGLONG mask = 0;
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  // Major and minor are compared as one version, so 6.0 passes although its minor 0 is below 1.
  INT answer = VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask) ? 1 : 0;
  g_isXPorLater = answer;
  return answer;
}
