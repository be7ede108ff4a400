/*
 * Answers Windows calls for time, version, names, locale, critical sections and process ids from a
 * simulated machine and the host system. Settings live in the shared MachineState; functions here
 * copy what they need under stateMutex and do their conversions after releasing it. Calendar times
 * pass through milliseconds since 1970 and a day count, in both directions. The clock has two
 * modes: once clockSet is true, ticks and sleeping follow the stored clock, otherwise the real
 * one.
 */
#include "plat/system.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "plat/control.h"
#include "plat/error.h"
#include "state.h"
#include "strutil.h"

namespace {

using plat::state;
using plat::stateMutex;

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeTo1970 = 116444736000000000LL;
constexpr int64_t kMsPerDay = 86400000LL;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day comes last and month lengths follow one formula.
  // For 1970-01-01 the year becomes 1969, which gives era 4, year 369 of the era and day 306 of
  // the year: 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Negative years are shifted first so that the division rounds down and the year of the era
  // stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = (unsigned)(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (int64_t)doe - 719468;
}

// The inverse of daysFromCivil, using the same 400-year eras of 146097 days and years that start
// in March.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = (unsigned)(z - era * 146097);
  // Takes out the leap days before dividing by 365: day 135080 of an era gives 134991 / 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so the calendar year is one
  // higher.
  y = (int64_t)yoe + era * 400 + (m <= 2);
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table directly.
unsigned daysInMonth(int64_t y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Milliseconds since 1970 -> SYSTEMTIME.
void msToSystemTime(int64_t ms, SYSTEMTIME* st) {
  // Rounds down for times before 1970, so that the rest is never negative: -1 ms becomes day -1
  // with 86399999 ms left, which is 23:59:59.999 on 1969-12-31.
  int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  int64_t rest = ms - days * kMsPerDay;
  int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  st->wYear = (WORD)y;
  st->wMonth = (WORD)m;
  st->wDay = (WORD)d;
  // The remainder can be as low as -6; adding 11 keeps the sum positive while adding the 4 for
  // Thursday. Day -1 gives 10 % 7 = 3, a Wednesday.
  st->wDayOfWeek = (WORD)(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  st->wHour = (WORD)(rest / 3600000);
  st->wMinute = (WORD)(rest / 60000 % 60);
  st->wSecond = (WORD)(rest / 1000 % 60);
  st->wMilliseconds = (WORD)(rest % 1000);
}

// The offset counts only while the simulated clock is set; with the real clock local time equals
// UTC. It takes stateMutex, which is not recursive, so callers must not hold it.
int32_t localOffsetMinutes() {
  std::lock_guard lk(stateMutex());
  return state().clockSet ? state().localOffsetMinutes : 0;
}

int64_t fileTimeValue(const FILETIME* ft) {
  return (int64_t)(((uint64_t)ft->dwHighDateTime << 32) | ft->dwLowDateTime);
}

void setFileTime(LPFILETIME ft, int64_t v) {
  ft->dwLowDateTime = (DWORD)(uint64_t)v;
  ft->dwHighDateTime = (DWORD)((uint64_t)v >> 32);
}

// Copies a text with the usual size protocol; *size in characters.
bool copyOut(const std::u16string& s, LPWSTR buf, DWORD* size) {
  // The terminator needs room too. The size is left alone here, because callers report different
  // counts through it.
  if (!buf || *size < s.size() + 1) return false;
  std::memcpy(buf, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return true;
}

// Milliseconds since the first call, not since the program or the machine started. The steady
// clock keeps changes of the wall clock from moving it backwards.
int64_t realTickOrigin() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

// --- time -------------------------------------------------------------------

void WINAPI GetSystemTime(LPSYSTEMTIME st) {
  if (st) msToSystemTime(plat::nowMs(), st);
}

void WINAPI GetLocalTime(LPSYSTEMTIME st) {
  if (st) msToSystemTime(plat::nowMs() + (int64_t)localOffsetMinutes() * 60000, st);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft) {
  // One millisecond is 10000 units of 100 nanoseconds.
  if (ft) setFileTime(ft, plat::nowMs() * 10000 + kFileTimeTo1970);
}

// The tests run in order, so the month is known to be valid before daysInMonth uses it. The day of
// the week is ignored, and the earliest year, 1601, is where file times begin.
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > daysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = daysFromCivil(st->wYear, st->wMonth, st->wDay);
  int64_t ms = days * kMsPerDay + st->wHour * 3600000LL + st->wMinute * 60000LL + st->wSecond * 1000LL +
               st->wMilliseconds;
  setFileTime(ft, ms * 10000 + kFileTimeTo1970);
  return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  // File times with the top bit set read as negative and are refused.
  if (!ft || !st || fileTimeValue(ft) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t v = fileTimeValue(ft) - kFileTimeTo1970;
  // Rounds down before 1970 as well: one unit before the epoch becomes -1 ms, not 0.
  int64_t ms = v >= 0 ? v / 10000 : -((-v + 9999) / 10000);
  msToSystemTime(ms, st);
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // One minute is 600000000 units of 100 nanoseconds.
  setFileTime(local, fileTimeValue(ft) + (int64_t)localOffsetMinutes() * 600000000LL);
  return TRUE;
}

// Subtracts the offset that FileTimeToLocalFileTime adds, so a round trip restores the value as
// long as the offset is unchanged.
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  setFileTime(ft, fileTimeValue(local) - (int64_t)localOffsetMinutes() * 600000000LL);
  return TRUE;
}

DWORD WINAPI GetTickCount(void) {
  {
    std::lock_guard lk(stateMutex());
    auto& s = state();
    // Cut to 32 bits, so the count starts again from 0 after about 49.7 days; intervals should be
    // taken by unsigned subtraction.
    if (s.clockSet) return (DWORD)(s.clockMs - s.clockStartMs);
  }
  return (DWORD)realTickOrigin();
}

int32_t _time32(int32_t* out) {
  int64_t ms = plat::nowMs();
  // Rounds down to whole seconds, so -1 ms gives -1 and not 0.
  int32_t t = (int32_t)(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  if (out) *out = t;
  return t;
}

// With the simulated clock no time is spent waiting: the clock jumps ahead by the requested amount
// and the call returns. An infinite sleep then leaves the clock alone and returns too, whereas
// with the real clock it never returns.
void WINAPI Sleep(DWORD ms) {
  bool simulated;
  {
    std::lock_guard lk(stateMutex());
    auto& s = state();
    simulated = s.clockSet;
    if (simulated && ms != INFINITE) s.clockMs += ms;
  }
  if (simulated) {
    // Runs after the lock is released, so another thread can use the shared state at once.
    std::this_thread::yield();
    return;
  }
  if (ms == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// --- version ----------------------------------------------------------------

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  // The caller's size field selects the plain or the extended structure; only these two exact
  // sizes are accepted.
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Only a holder for the four version values, read under one lock so that they belong together.
  plat::MachineState s;
  {
    std::lock_guard lk(stateMutex());
    s.verMajor = state().verMajor;
    s.verMinor = state().verMinor;
    s.verBuild = state().verBuild;
    s.spMajor = state().spMajor;
  }
  // Clears exactly the size the caller declared, which also wipes the size field; hence it is
  // written back next.
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = s.verMajor;
  info->dwMinorVersion = s.verMinor;
  info->dwBuildNumber = s.verBuild;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  // Without a service pack the text stays empty from the clearing above.
  if (s.spMajor) {
    std::u16string sp = plat::fromUtf8("Service Pack " + std::to_string(s.spMajor));
    std::memcpy(info->szCSDVersion, sp.c_str(), (sp.size() + 1) * sizeof(WCHAR));
  }
  // These fields lie beyond the plain structure and may be written only when the caller declared
  // the larger one.
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = (LPOSVERSIONINFOEXW)info;
    ex->wServicePackMajor = s.spMajor;
    ex->wProductType = VER_NT_WORKSTATION;
  }
  return TRUE;
}

// Each type bit owns three bits of the mask: type 2 is bit 1, so condition 3 lands in bits 3 to 5
// and gives 0x18. The old condition is cleared first, so a repeated call replaces it.
ULONGLONG WINAPI VerSetConditionMask(ULONGLONG mask, DWORD typeMask, BYTE condition) {
  for (int bit = 0; bit < 8; ++bit)
    if (typeMask & (1u << bit)) {
      mask &= ~(7ULL << (bit * 3));
      mask |= (ULONGLONG)(condition & 7) << (bit * 3);
    }
  return mask;
}

namespace {

// An unknown condition, including the 0 of one that was never set, fails the comparison.
bool compare(int64_t actual, int64_t wanted, int cond) {
  switch (cond) {
    case VER_EQUAL:
      return actual == wanted;
    case VER_GREATER:
      return actual > wanted;
    case VER_GREATER_EQUAL:
      return actual >= wanted;
    case VER_LESS:
      return actual < wanted;
    case VER_LESS_EQUAL:
      return actual <= wanted;
    default:
      return false;
  }
}

// Reads back what VerSetConditionMask stored. The type must be a single set bit, since counting
// the trailing zeros of 0 is undefined.
int conditionOf(DWORDLONG mask, DWORD typeBit) {
  int bit = __builtin_ctz(typeBit);
  return (int)((mask >> (bit * 3)) & 7);
}

}  // namespace

// Compares the machine's version with the wanted one in the fields typeMask names. The version
// parts are judged together first, then the other fields one by one; all must hold, and the first
// failure skips the rest.
BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG mask) {
  if (!info || typeMask == 0 || mask == 0) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  OSVERSIONINFOEXW cur{};
  cur.dwOSVersionInfoSize = sizeof cur;
  GetVersionExW((LPOSVERSIONINFOW)&cur);

  // Major, minor and the service pack form one version number compared as a
  // whole (6.0 is greater than 5.1), with the condition of the highest part
  // asked for.
  const DWORD parts[] = {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR, VER_SERVICEPACKMINOR};
  const int64_t have[] = {cur.dwMajorVersion, cur.dwMinorVersion, cur.wServicePackMajor,
                          cur.wServicePackMinor};
  const int64_t want[] = {info->dwMajorVersion, info->dwMinorVersion, info->wServicePackMajor,
                          info->wServicePackMinor};
  int cond = 0;
  // Takes the first non-zero condition in the order of `parts`; conditions given for lower parts
  // are then ignored.
  for (DWORD p : parts)
    if ((typeMask & p) && (cond = conditionOf(mask, p)) != 0) break;
  bool ok = true;
  if (typeMask & (VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR)) {
    if (cond == 0) {
      SetLastError(ERROR_BAD_ARGUMENTS);
      return FALSE;
    }
    int cmp = 0;
    // The first part that differs decides. A machine at 5.1 with service pack 2 against a wanted
    // 5.1 with service pack 3 gives -1, so greater-or-equal fails.
    for (int i = 0; i < 4 && cmp == 0; ++i)
      if (typeMask & parts[i]) cmp = have[i] < want[i] ? -1 : have[i] > want[i] ? 1 : 0;
    ok = compare(cmp, 0, cond);
  }
  if (ok && (typeMask & VER_BUILDNUMBER))
    ok = compare(cur.dwBuildNumber, info->dwBuildNumber, conditionOf(mask, VER_BUILDNUMBER));
  if (ok && (typeMask & VER_PLATFORMID))
    ok = compare(cur.dwPlatformId, info->dwPlatformId, conditionOf(mask, VER_PLATFORMID));
  if (ok && (typeMask & VER_PRODUCT_TYPE))
    ok = compare(cur.wProductType, info->wProductType, conditionOf(mask, VER_PRODUCT_TYPE));
  if (ok && (typeMask & VER_SUITENAME)) {
    int c = conditionOf(mask, VER_SUITENAME);
    // VER_OR is met by one common suite bit; other conditions need each wanted bit to be present.
    ok = c == VER_OR ? (cur.wSuiteMask & info->wSuiteMask) != 0
                     : (cur.wSuiteMask & info->wSuiteMask) == info->wSuiteMask;
  }
  if (!ok) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}

// --- user, computer, locale ---------------------------------------------------

BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size) {
  // The size is both input and output and counts the terminator on success as well as on failure:
  // a four-letter name reports 5 either way.
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name;
  {
    std::lock_guard lk(stateMutex());
    name = plat::fromUtf8(state().user);
  }
  if (!copyOut(name, buffer, size)) {
    *size = (DWORD)name.size() + 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *size = (DWORD)name.size() + 1;
  return TRUE;
}

// Unlike GetUserNameW, success reports the length without the terminator while a short buffer
// reports the room needed with it: 7 against 8 for a name of seven characters.
BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name;
  {
    std::lock_guard lk(stateMutex());
    name = plat::fromUtf8(state().computerName);
  }
  if (!copyOut(name, buffer, size)) {
    *size = (DWORD)name.size() + 1;
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  *size = (DWORD)name.size();
  return TRUE;
}

LCID WINAPI GetUserDefaultLCID(void) {
  std::lock_guard lk(stateMutex());
  return state().lcid;
}
LCID WINAPI GetSystemDefaultLCID(void) { return GetUserDefaultLCID(); }
LANGID WINAPI GetUserDefaultLangID(void) { return (LANGID)(GetUserDefaultLCID() & 0xFFFF); }
LANGID WINAPI GetSystemDefaultLangID(void) { return GetUserDefaultLangID(); }

// Returns the number of characters written, or needed when outChars is 0; a return of 0 means an
// error. The settings are copied under one lock so that they match each other.
int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int outChars) {
  int country, dateOrder, measure;
  UINT acp;
  LCID lcid;
  {
    std::lock_guard lk(stateMutex());
    auto& s = state();
    country = s.country;
    dateOrder = s.dateOrder;
    measure = s.measure;
    acp = s.acp;
    lcid = s.lcid;
  }
  // Besides the defaults and 0, only the machine's own locale id is known.
  if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != lcid && locale != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (outChars < 0 || (outChars > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool asNumber = (type & LOCALE_RETURN_NUMBER) != 0;
  DWORD value;
  // The two modifier flags are removed so that the remaining value names just the item.
  switch (type & ~(LOCALE_RETURN_NUMBER | LOCALE_NOUSEROVERRIDE)) {
    case LOCALE_ICOUNTRY:
      value = (DWORD)country;
      break;
    case LOCALE_IDATE:
      value = (DWORD)dateOrder;
      break;
    case LOCALE_IMEASURE:
      value = (DWORD)measure;
      break;
    case LOCALE_IDEFAULTANSICODEPAGE:
      value = acp;
      break;
    default:
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
  }
  if (asNumber) {
    // The number is stored as a DWORD in the first two characters.
    if (outChars == 0) return 2;
    if (outChars < 2) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(out, &value, sizeof value);
    return 2;
  }
  std::u16string text = plat::fromUtf8(std::to_string(value));
  // Counts the terminator: the text 1252 needs 5 characters.
  int need = (int)text.size() + 1;
  if (outChars == 0) return need;
  if (outChars < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, text.c_str(), need * sizeof(WCHAR));
  return need;
}

// --- critical sections, process and thread ---------------------------------------

namespace {
// Recursive, because a thread may enter a critical section again while it holds it. The object is
// created by InitializeCriticalSection, hangs on the section's lock field and is freed by
// DeleteCriticalSection.
struct CsLock {
  std::recursive_mutex mu;
};
CsLock* csLock(LPCRITICAL_SECTION cs) { return cs ? static_cast<CsLock*>(cs->lock) : nullptr; }
}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  std::memset(cs, 0, sizeof *cs);
  cs->lock = new CsLock;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
  if (!cs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InitializeCriticalSection(cs);
  // Has to follow the initialisation, which clears the whole structure.
  cs->spinCount = spinCount;
  return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (CsLock* l = csLock(cs)) {
    l->mu.lock();
    // The owner and the count are written only once the lock is held; LeaveCriticalSection depends
    // on both.
    cs->owningThread = GetCurrentThreadId();
    cs->recursionCount++;
  }
}

// Does not wait. The thread that already holds the section succeeds again and must leave once
// more.
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  CsLock* l = csLock(cs);
  if (!l || !l->mu.try_lock()) return FALSE;
  cs->owningThread = GetCurrentThreadId();
  cs->recursionCount++;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  CsLock* l = csLock(cs);
  // Leaving a section this thread does not hold would corrupt the lock.
  if (!l || cs->recursionCount <= 0 || cs->owningThread != GetCurrentThreadId()) return;
  // The owner is cleared before unlocking; done afterwards, it could wipe the id of the next
  // thread to enter.
  if (--cs->recursionCount == 0) cs->owningThread = 0;
  l->mu.unlock();
}

// No thread may hold the section at this point. With the lock pointer cleared, later calls to
// enter or leave do nothing.
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  delete csLock(cs);
  cs->lock = nullptr;
  cs->recursionCount = 0;
  cs->owningThread = 0;
}

DWORD WINAPI GetCurrentProcessId(void) { return (DWORD)getpid(); }
DWORD WINAPI GetCurrentThreadId(void) { return (DWORD)syscall(SYS_gettid); }

// Computes a * b / c with a 64-bit product, which two 32-bit factors cannot overflow. The result
// -1 stands for a zero divisor or a quotient out of range, but it can also be a true result.
int WINAPI MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t n = (int64_t)a * b;
  const int64_t d = c;
  // Halves round away from zero, whatever the signs.
  const bool negative = (n < 0) != (d < 0);
  const uint64_t un = n < 0 ? (uint64_t)(-n) : (uint64_t)n;
  const uint64_t ud = d < 0 ? (uint64_t)(-d) : (uint64_t)d;
  // Works on magnitudes, so adding half the divisor rounds both signs alike: 5 * 1 / 2 gives 6 / 2
  // = 3, and -5 * 1 / 2 gives -3.
  const uint64_t q = (un + ud / 2) / ud;
  // The negative range reaches one further than the positive one, so a magnitude of 0x80000000 is
  // accepted only with a minus sign.
  if (q > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return -1;
  return negative ? (int)-(int64_t)q : (int)q;
}

// --- control --------------------------------------------------------------------

void plat_SetComputerName(const char* name) {
  // The name is taken as UTF-8 and converted when GetComputerNameW reads it; null is stored as an
  // empty name.
  std::lock_guard lk(stateMutex());
  state().computerName = name ? name : "";
}

void plat_SetLocaleId(DWORD lcid) {
  // Changes the id alone; country, date order, measure and code page keep their values.
  std::lock_guard lk(stateMutex());
  state().lcid = lcid;
}
