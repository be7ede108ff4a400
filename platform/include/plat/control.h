// Control interface of the operating-system stand-in, for tests, tools and the
// demo. Nothing in the driver calls these; they set up the simulated machine.
#pragma once
#include <string>
#include <vector>

#include "plat/types.h"

// Machine root: the host folder that holds the simulated Windows file system
// (drive C: is <root>/c), and later the registry, printers and spooled jobs.
// Taken from OMBR_MACHINE_ROOT when not set here; a fresh temporary folder
// when neither is given.
PLATAPI void plat_SetMachineRoot(const char* hostPath);
PLATAPI const char* plat_GetMachineRoot(void);
// Host path of a Windows path ("C:\\x\\y.txt" -> "<root>/c/x/y.txt").
// Empty when the path is not one the stand-in can map.
std::string plat_HostPath(const WCHAR* windowsPath) __attribute__((visibility("default")));
std::string plat_HostPath(const char* windowsPathUtf8) __attribute__((visibility("default")));

// Simulated user and rights.
PLATAPI void plat_SetUser(const char* userName);
PLATAPI void plat_SetAdministrator(BOOL isAdmin);
PLATAPI BOOL plat_IsAdministrator(void);

// Clock: seconds since 1970 (UTC) and the local offset in minutes. Once set,
// time only moves when the tests move it (plat_AdvanceClockMs).
PLATAPI void plat_SetClock(int64_t unixSeconds, int32_t localOffsetMinutes);
PLATAPI void plat_AdvanceClockMs(uint32_t ms);
PLATAPI void plat_UseRealClock(void);

// Windows version reported to the driver (5.1 unless set).
PLATAPI void plat_SetVersion(DWORD major, DWORD minor, DWORD build, WORD servicePackMajor);
// Locale answers: country code, date order and measurement system (0 metric, 1 US).
PLATAPI void plat_SetLocale(int country, int dateOrder, int measure);
// ANSI code page used by the "A" conversions (1252 unless set; 932, 936, 949, 950 supported).
PLATAPI void plat_SetAnsiCodePage(UINT codePage);

// Computer name (GetComputerNameW) and the locale identifier reported as
// both the user and the system default (0x0409 unless set).
PLATAPI void plat_SetComputerName(const char* name);
PLATAPI void plat_SetLocaleId(DWORD lcid);
// Makes SHGetFolderPathW fail (E_FAIL) while set.
PLATAPI void plat_SetFolderPathFails(BOOL fails);
// Handles of the stand-in still open (files, searches, mappings, ...).
PLATAPI size_t plat_OpenHandles(void);

// Message boxes: each MessageBoxW call takes the next scripted answer, or its
// default button's answer when the script is empty, and is logged.
struct PlatMessageBox {
  std::u16string caption;
  std::u16string text;
  UINT flags = 0;
  HWND owner = nullptr;
  int answer = 0;
  bool scripted = false;  // the answer came from the script
};
PLATAPI void plat_PushMessageBoxAnswer(int answer);
std::vector<PlatMessageBox> plat_MessageBoxLog(void) __attribute__((visibility("default")));
// Empties both the log and the script.
PLATAPI void plat_ClearMessageBoxes(void);
// Scripted answers not yet used.
PLATAPI size_t plat_PendingMessageBoxAnswers(void);

// Allocation faults: the n-th allocation from now (1 = the next) fails;
// 0 switches injection off. plat_AllocationsSoFar counts every allocation.
PLATAPI void plat_FailAllocationAfter(uint32_t n);
PLATAPI uint64_t plat_AllocationsSoFar(void);
// Blocks of global memory and heaps still alive (leak checks in tests).
PLATAPI size_t plat_LiveGlobalBlocks(void);

// Puts the whole simulated machine back to its defaults (root excepted).
PLATAPI void plat_Reset(void);
