/*
 * Checks the system calls for time, version, names, locale, critical sections and MulDiv. Where an
 * answer depends on the machine, a plat_Set call fixes it first, and the test then compares exact
 * results, including the sizes and errors that a short buffer gives. Time is simulated and is
 * moved on by plat_AdvanceClockMs and Sleep, which is what makes exact tick counts possible. The
 * critical section test starts real threads, and MulDiv needs no machine, so its test uses no
 * fixture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

class PlatformSystem : public ombrtest::MachineTest {};

bool operator==(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
         a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
         a.wMilliseconds == b.wMilliseconds;
}

TEST_F(PlatformSystem, TimeComesFromTheSettableClock) {
  // 2023-11-14 22:13:20 UTC, a Tuesday; the local clock runs 9 hours ahead.
  plat_SetClock(1700000000, 9 * 60);
  // Setting the clock also restarts the tick count at zero.
  EXPECT_EQ(GetTickCount(), 0u);
  plat_AdvanceClockMs(1500);
  Sleep(250);  // moves the simulated clock, no waiting
  EXPECT_EQ(GetTickCount(), 1750u);
  // Whole seconds are cut off, not rounded: 1750 ms past the start counts as 1 second.
  EXPECT_EQ(_time32(nullptr), 1700000001);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_TRUE(st == (SYSTEMTIME{2023, 11, 2, 14, 22, 13, 21, 750}));
  GetLocalTime(&st);
  // Nine hours after 22:13 is 07:13 on the next day, so the date and the day of the week move on
  // too.
  EXPECT_TRUE(st == (SYSTEMTIME{2023, 11, 3, 15, 7, 13, 21, 750}));
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  uint64_t v = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  // File times count units of 100 ns from 1601. The milliseconds since 1970 are multiplied by
  // 10000, and the constant adds the span between the two epochs.
  EXPECT_EQ(v, (1700000000ULL * 1000 + 1750) * 10000 + 116444736000000000ULL);
  FILETIME local;
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
  ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
  EXPECT_EQ(st.wHour, 7);
  int32_t t = 0;
  _time32(&t);
  EXPECT_EQ(t, 1700000001);
}

TEST_F(PlatformSystem, SystemTimeAndFileTimeConvertBothWays) {
  struct Case {
    SYSTEMTIME st;
    uint64_t fileTime;
  } cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},  // the epoch of file times, a Monday
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
      {{2024, 2, 4, 29, 23, 59, 59, 999}, (1709251199999ULL) * 10000 + 116444736000000000ULL},
      {{2000, 3, 3, 1, 12, 0, 0, 0}, (951912000000ULL) * 10000 + 116444736000000000ULL},
  };
  for (const auto& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
    EXPECT_EQ(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime, c.fileTime) << c.st.wYear;
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    // The way back works out the day of the week from the date alone, so this also checks the
    // weekday column of the table.
    EXPECT_TRUE(back == c.st) << c.st.wYear << " day of week " << back.wDayOfWeek;
  }
  // In order: 29 February in a common year, month 13, a year before the file time epoch, and hour
  // 24.
  SYSTEMTIME bad[] = {{2023, 2, 0, 29, 0, 0, 0, 0},
                      {2024, 13, 0, 1, 0, 0, 0, 0},
                      {1600, 12, 0, 31, 0, 0, 0, 0},
                      {2024, 1, 0, 1, 24, 0, 0, 0}};
  for (const auto& st : bad) {
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
  }
}

TEST_F(PlatformSystem, VersionAndItsCheck) {
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW((LPOSVERSIONINFOW)&ex));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOW info{};
  // The size field tells the call which structure it was given, and 100 matches neither form.
  info.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExW(&info));

  // The mask holds one comparison for each field. The minor version decides only when the major
  // versions are equal, so against 5.1 a machine at 6.0 passes although 0 is below 1, and one at
  // 4.9 fails although 9 is above 1.
  auto atLeast = [](DWORD major, DWORD minor) {
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = major;
    want.dwMinorVersion = minor;
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask);
  };
  struct Case {
    DWORD major, minor;  // the machine's version
    BOOL xpOrLater;
  } cases[] = {{5, 0, FALSE}, {5, 1, TRUE}, {5, 2, TRUE}, {6, 0, TRUE}, {4, 9, FALSE}};
  for (const auto& c : cases) {
    plat_SetVersion(c.major, c.minor, 2600, 0);
    EXPECT_EQ(atLeast(5, 1), c.xpOrLater) << c.major << "." << c.minor;
    if (!c.xpOrLater) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_OLD_WIN_VERSION);
    }
  }
  plat_SetVersion(5, 1, 2600, 2);
  // The structure still carries the wrong size from above, so it is set right before reuse.
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(std::u16string(info.szCSDVersion), u"Service Pack 2");
}

TEST_F(PlatformSystem, UserAndComputerNameSizeRules) {
  plat_SetUser("Alice");
  DWORD size = 0;
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 6u);
  WCHAR buf[64];
  // Five units hold the letters of "Alice" but not the terminator, so this is the largest size
  // that must fail.
  size = 5;
  EXPECT_FALSE(GetUserNameW(buf, &size));
  // The call writes to size, even on failure, so it is set again before each attempt.
  size = 64;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"Alice");
  EXPECT_EQ(size, 6u);  // with the terminator

  plat_SetComputerName("PRINTHOST");
  size = 3;
  EXPECT_FALSE(GetComputerNameW(buf, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
  // On failure the size is 10 and includes the terminator, while success below reports 9 without
  // it. The error code also differs from the one GetUserNameW gives.
  EXPECT_EQ(size, 10u);
  size = 64;
  ASSERT_TRUE(GetComputerNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"PRINTHOST");
  EXPECT_EQ(size, 9u);  // without the terminator
}

TEST_F(PlatformSystem, LocaleAnswers) {
  auto info = [](LCID lcid, LCTYPE type) {
    WCHAR buf[16] = {};
    return GetLocaleInfoW(lcid, type, buf, 16) ? std::u16string(buf) : std::u16string(u"<fail>");
  };
  EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), u"1");
  EXPECT_EQ(info(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY), u"1");
  // The three values are country code 81, date order 2 and measure 0, as the queries below read
  // them back.
  plat_SetLocale(81, 2, 0);
  plat_SetLocaleId(0x0411);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
  EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"81");
  EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_IDATE), u"2");
  EXPECT_EQ(info(0x0411, LOCALE_IMEASURE), u"0");
  // A size of 0 asks for the length: two digits and the terminator.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 3);
  WCHAR one[1];
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, one, 1), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  DWORD number = 0;
  // With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD, but its size is still counted in
  // 16-bit units, so four bytes are passed and returned as 2.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, (LPWSTR)&number, 2),
            2);
  EXPECT_EQ(number, 81u);
  EXPECT_EQ(info(LOCALE_USER_DEFAULT, 0x7777), u"<fail>");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
}

TEST_F(PlatformSystem, CriticalSectionsAreRecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // the owner may enter again
  // Starting at -1 tells a thread that never ran from one that was refused, which stores 0. The
  // attempt needs a second thread, because the owner would be let in again.
  std::atomic<int> otherGotIn{-1};
  std::thread([&] { otherGotIn = TryEnterCriticalSection(&cs); }).join();
  EXPECT_EQ(otherGotIn, 0);
  // The section was entered twice, so one leave brings the depth from 2 to 1 and others stay shut
  // out.
  LeaveCriticalSection(&cs);
  std::thread([&] { otherGotIn = TryEnterCriticalSection(&cs); }).join();
  EXPECT_EQ(otherGotIn, 0) << "still held once";
  LeaveCriticalSection(&cs);

  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&cs);
        // Reading and writing back are separate steps, so two threads inside at once would lose
        // counts and the total would fall below 4 * 10000.
        long v = counter;
        counter = v + 1;
        LeaveCriticalSection(&cs);
      }
    });
  // All threads must be done before the counter is read and the section deleted.
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&cs);
  EXPECT_NE(GetCurrentThreadId(), 0u);
  EXPECT_NE(GetCurrentProcessId(), 0u);
}

}  // namespace

namespace {

TEST(System, MulDivRoundsHalvesAwayFromZeroAndRefusesWhatDoesNotFit) {
  // 10 * 600 / 72 is 83.3 and gives 83, while 5 * 1 / 2 is 2.5 and gives 3, or -3 with one sign
  // changed. A zero divisor and a result beyond 32 bits both return -1. In 0x7FFFFFFF * 2 / 2 only
  // the product is too large for 32 bits, so it must be held in a wider type.
  struct Case {
    int a, b, c, want;
  } cases[] = {
      {10, 600, 72, 83},      {-10, 600, 72, -83},
      {5, 1, 2, 3},           {-5, 1, 2, -3},
      {5, -1, 2, -3},         {-5, -1, -2, -3},
      {1, 1, 0, -1},          {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
      {0x7FFFFFFF, 2, 1, -1}, {-0x7FFFFFFF - 1, 1, 1, -0x7FFFFFFF - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << " " << c.b << " " << c.c;
}

}  // namespace
