// Time, version, user, locale and threading services of the simulated
// machine. Time comes from the clock of plat/control.h (plat_SetClock).
#pragma once
#include "plat/types.h"

typedef DWORD LCID;
typedef DWORD LCTYPE;
typedef WORD LANGID;

// Time. Local time is the simulated UTC time plus the simulated offset.
PLATAPI void WINAPI GetLocalTime(LPSYSTEMTIME st);
PLATAPI void WINAPI GetSystemTime(LPSYSTEMTIME st);
PLATAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft);
PLATAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
PLATAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
PLATAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local);
PLATAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft);
// Milliseconds since the clock was set (or since start-up on the real clock).
PLATAPI DWORD WINAPI GetTickCount(void);
// Seconds since 1 January 1970 UTC, as the C run-time's 32-bit time call
// gives them; stored through *out as well when out is given.
PLATAPI int32_t _time32(int32_t* out);
// On the simulated clock, Sleep moves the clock on instead of waiting.
PLATAPI void WINAPI Sleep(DWORD ms);
#define INFINITE 0xFFFFFFFF

// Version.
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1
#define VER_MINORVERSION 0x0000001
#define VER_MAJORVERSION 0x0000002
#define VER_BUILDNUMBER 0x0000004
#define VER_PLATFORMID 0x0000008
#define VER_SERVICEPACKMINOR 0x0000010
#define VER_SERVICEPACKMAJOR 0x0000020
#define VER_SUITENAME 0x0000040
#define VER_PRODUCT_TYPE 0x0000080
#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6
#define VER_OR 7

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284);

// dwOSVersionInfoSize must be the size of one of the two records.
PLATAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info);
PLATAPI BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG conditionMask);
PLATAPI ULONGLONG WINAPI VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);

// User and computer. *size counts characters; see the Windows rules for what
// it holds afterwards (with the terminator for the user name, without it for
// the computer name).
#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15
PLATAPI BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size);
PLATAPI BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size);

// Locale.
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_RETURN_NUMBER 0x20000000
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_IDATE 0x00000021
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
PLATAPI int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int outChars);
PLATAPI LCID WINAPI GetUserDefaultLCID(void);
PLATAPI LCID WINAPI GetSystemDefaultLCID(void);
PLATAPI LANGID WINAPI GetUserDefaultLangID(void);
PLATAPI LANGID WINAPI GetSystemDefaultLangID(void);

// Critical sections (recursive). The record only holds the stand-in's lock.
typedef struct _CRITICAL_SECTION {
  void* lock;
  LONG recursionCount;
  DWORD owningThread;
  ULONG_PTR spinCount;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;
PLATAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
PLATAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
PLATAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
PLATAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
PLATAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);
PLATAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);

PLATAPI DWORD WINAPI GetCurrentProcessId(void);
PLATAPI DWORD WINAPI GetCurrentThreadId(void);

// a x b / c in 64 bits, rounded to the nearest integer (halves away from
// zero); -1 when c is 0 or the result does not fit 32 bits.
PLATAPI int WINAPI MulDiv(int a, int b, int c);
