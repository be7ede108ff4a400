// Helpers that ask the simulated machine. The letter flag and the XP test are
// answered once per process, so their first answers are checked in a fresh
// process of their own.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/file.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/win.h"
#include "util/codepage.h"
#include "util/osver.h"
#include "util/qmlib.h"
#include "util/uicom.h"

namespace {

// The tests set the simulated machine through plat_ calls and then ask the helpers. An answer that
// is kept for the process must be asked inside EXPECT_IN_FRESH_PROCESS, or an earlier test could
// have fixed it already.
class SystemHelpers : public ombrtest::MachineTest {};

// Runs `check` (which answers true when it holds) in a new process, where
// nothing is cached yet.
#define EXPECT_IN_FRESH_PROCESS(check)                                         \
  do {                                                                         \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                            \
    EXPECT_EXIT(std::exit((check) ? 0 : 1), ::testing::ExitedWithCode(0), ""); \
  } while (0)

// Sets the country before the first question, so the result means something only in a process that
// has not asked for the flag yet.
bool firstLetterFlag(int country, WORD expected) {
  plat_SetLocale(country, 1, 0);
  return driver_get_letter_flag(1) == expected;
}

bool firstXpAnswer(DWORD major, DWORD minor, INT expected) {
  plat_SetVersion(major, minor, 1, 0);
  return osVer_IsWindowsXPorLater() == expected;
}

// Reads the name through a buffer of `room` characters. The cell just behind that room must still
// hold '#', which shows that nothing was written past the size passed in; `room` must therefore
// stay below 64.
std::u16string userName(DWORD room) {
  WCHAR buf[64];
  std::fill(std::begin(buf), std::end(buf), u'#');
  DWORD size = room;
  EXPECT_EQ(qmLib_GetUserName(buf, &size), 1);
  EXPECT_EQ(buf[room], u'#');
  return buf;
}

}  // namespace

TEST_F(SystemHelpers, LetterFlagFollowsTheCountryOnce) {
  // The parent sees only the exit code, so all steps are folded into one bool, and a failed step
  // skips the later ones.
  EXPECT_IN_FRESH_PROCESS([] {
    plat_SetLocale(1, 0, 1);
    bool ok = driver_get_letter_flag(0x400000) == 1;
    // As a first answer country 49 would give 2, as LetterCountries shows; here the 1 from country
    // 1 stays.
    plat_SetLocale(49, 1, 0);  // kept from the first answer
    ok = ok && driver_get_letter_flag(1) == 1;
    ok = ok && driver_get_letter_flag(0) == 2;  // the model does not follow the locale
    // A put of 2 is accepted and replaces the kept answer; the put of 3 below is refused with 0
    // and leaves the 2 in place.
    ok = ok && driver_put_letter_flag(2) == 1 && driver_get_letter_flag(1) == 2;
    ok = ok && driver_put_letter_flag(3) == 0 && driver_get_letter_flag(1) == 2;
    return ok;
  }());
}

// The child of a death test leaves through exit without its TearDown: its
// machine root must go all the same. The test program runs one such test in
// a temporary folder of its own and watches what is made there.
TEST(TestHygiene, DeathTestsLeaveNoMachineRootBehind) {
  char self[4096];
  // readlink does not terminate its result, so one byte is held back for the NUL.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  // mkdtemp replaces the X's in place, so it needs a writable string, and the final name can be
  // copied only after the call.
  std::string tmpl = (std::filesystem::temp_directory_path() / "ombr-hygiene-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string dir = tmpl;
  // Non-blocking, so that the read loop below ends when the queue is empty instead of waiting for
  // another event.
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch must stand before the child program starts, or its first folders would go uncounted.
  ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
  std::string cmd = "TMPDIR='" + dir + "' '" + self +
                    "' --gtest_filter=SystemHelpers.LetterFlagFollowsTheCountryOnce >/dev/null 2>&1";
  // std::system waits for the program to end, so its folder events are queued before they are
  // read.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  // An empty folder at the end would also be found if the program had never used it. Counting the
  // creations shows that roots were made there and then removed.
  int made = 0;
  alignas(inotify_event) char events[4096];
  // Events have variable length: each step skips the fixed header plus the `len` bytes of name
  // behind it.
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
    for (char* p = events; p < events + got; p += sizeof(inotify_event) + ((inotify_event*)p)->len) ++made;
  close(watch);
  // The test's own root and its child's.
  EXPECT_GE(made, 2);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

// The values sit on both sides of the changes at 49/50, 59/60, 499/500 and 599/600. 55 and 593
// answer 2 although their listed neighbours answer 1. Each case needs its own process because the
// first answer is kept.
TEST_F(SystemHelpers, LetterCountries) {
  struct Case {
    int country;
    WORD flag;
  } cases[] = {{1, 1},   {2, 1},   {49, 2},  {50, 1},  {55, 2},  {59, 1},  {60, 2},
               {499, 2}, {500, 1}, {592, 1}, {593, 2}, {594, 1}, {599, 1}, {600, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country);
    EXPECT_IN_FRESH_PROCESS(firstLetterFlag(c.country, c.flag));
  }
}

// One process is enough here, since both answers follow each new version. 3.51 and 4.0 have codes
// of their own, while 5.0, 5.1 and 6.1 share 0x202 and are the ones with colour management.
TEST_F(SystemHelpers, OsCodeAndColourManagement) {
  struct Case {
    DWORD major, minor;
    WORD code;
    INT icm;
  } cases[] = {{3, 51, 0x200, 0}, {4, 0, 0x201, 0}, {5, 0, 0x202, 1}, {5, 1, 0x202, 1}, {6, 1, 0x202, 1}};
  for (const auto& c : cases) {
    plat_SetVersion(c.major, c.minor, 2600, 0);
    // 0xFFFF is none of the expected codes, so a call that leaves the output untouched is noticed.
    WORD code = 0xFFFF, icm = 0;
    EXPECT_EQ(osVer_GetOS(&code), 1);
    EXPECT_EQ(code, c.code) << c.major << "." << c.minor;
    EXPECT_EQ(osVer_IsAvaliableICM(&icm), c.icm);
    EXPECT_EQ(icm, c.icm ? 0x200 : 0);
  }
  // Null gives -1, which keeps a bad call apart from the plain "no" of 0.
  EXPECT_EQ(osVer_GetOS(nullptr), -1);
  EXPECT_EQ(osVer_IsAvaliableICM(nullptr), -1);
}

TEST_F(SystemHelpers, XpTestIsAnsweredOnce) {
  EXPECT_IN_FRESH_PROCESS(firstXpAnswer(5, 0, 0));
  EXPECT_IN_FRESH_PROCESS(firstXpAnswer(5, 1, 1));
  // 6.0 has a lower minor number than 5.1, so this case fails if the minor number is compared
  // without regard to the major one.
  EXPECT_IN_FRESH_PROCESS(firstXpAnswer(6, 0, 1));
  EXPECT_IN_FRESH_PROCESS([] {
    plat_SetVersion(5, 0, 2195, 4);
    bool ok = osVer_IsWindowsXPorLater() == 0;
    // 5.1 would answer 1 in a fresh process; the 0 given for 5.0 has to stay.
    plat_SetVersion(5, 1, 2600, 2);
    return ok && osVer_IsWindowsXPorLater() == 0;
  }());
}

TEST_F(SystemHelpers, UserNameIsCutToTheBuffer) {
  plat_SetUser("alice");
  EXPECT_EQ(userName(32), u"alice");
  // The size counts the terminator: room for 4 leaves three letters and the NUL.
  EXPECT_EQ(userName(4), u"ali");
  // No default logon name has been stored by this test yet, so the system account falls back to
  // the fixed text.
  plat_SetUser("SYSTEM");
  EXPECT_EQ(userName(32), u"UnknownUser");
  // A service context prints under the machine's default logon user.
  plat_SetAdministrator(TRUE);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                            0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t bob[] = u"bob";
  // The size of a REG_SZ value is in bytes and includes the terminator: four 2-byte characters, 8
  // bytes.
  ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, (const BYTE*)bob, sizeof bob), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(userName(32), u"bob");
  // The account name is recognised in this spelling too, and the name from the registry is cut
  // like any other.
  plat_SetUser("System");
  EXPECT_EQ(userName(3), u"bo");
  DWORD size = 0;
  WCHAR buf[4];
  EXPECT_EQ(qmLib_GetUserName(buf, &size), 0);
  EXPECT_EQ(qmLib_GetUserName(nullptr, &size), 0);
}

TEST_F(SystemHelpers, CreateDirectoryMakesEveryLevel) {
  EXPECT_TRUE(uiCom_CreateDirectory(u"C:\\forms\\a\\b"));
  EXPECT_TRUE(std::filesystem::is_directory(plat_HostPath(u"C:\\forms\\a\\b")));
  // The last level exists already.
  EXPECT_FALSE(uiCom_CreateDirectory(u"C:\\forms\\a\\b"));
  // Only the last level is new; the existing ones above it do not turn the answer into a failure.
  EXPECT_TRUE(uiCom_CreateDirectory(u"C:\\forms\\a\\c"));
  EXPECT_FALSE(uiCom_CreateDirectory(nullptr));
}

TEST_F(SystemHelpers, FileDelete) {
  ASSERT_TRUE(uiCom_CreateDirectory(u"C:\\t"));
  HANDLE h = CreateFileW(u"C:\\t\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file was opened with share mode 0, so the handle has to be closed before the file can be
  // deleted.
  CloseHandle(h);
  EXPECT_TRUE(drvio_file_delete(u"C:\\t\\x.txt"));
  EXPECT_FALSE(drvio_file_delete(u"C:\\t\\x.txt"));
}

TEST_F(SystemHelpers, CodePages) {
  plat_SetAnsiCodePage(1252);
  // 0 stands for the machine's ANSI code page, and an unknown page such as 12345 falls back to it
  // as well.
  EXPECT_EQ(GetValidCodePage(0), 1252u);
  EXPECT_EQ(GetValidCodePage(932), 932u);
  EXPECT_EQ(GetValidCodePage(12345), 1252u);

  // Shift-JIS: "a", a double-byte character, "b".
  const char sjis[] =
      "a\x82\xa0"
      "b";
  WCHAR wide[8];
  // The answer counts characters without the terminator: four bytes of text make three characters.
  EXPECT_EQ(CopyStr2WideChar(932, nullptr, sjis, 0), 3);
  EXPECT_EQ(CopyStr2WideChar(932, wide, sjis, 8), 3);
  EXPECT_EQ(std::u16string(wide), u"a\u3042b");
  // Room for two gives "a" and the NUL, yet the answer is still the full length of 3, so it does
  // not tell how much was written.
  EXPECT_EQ(CopyStr2WideChar(932, wide, sjis, 2), 3);
  EXPECT_EQ(std::u16string(wide), u"a");

  char mb[8];
  std::fill(std::begin(mb), std::end(mb), '#');
  // In this direction the size query includes the terminator: 1 + 2 + 1 bytes and the NUL make 5.
  // A null buffer with a non-zero size is refused with 0.
  EXPECT_EQ(copyWideCharStr2MultiByteStr(932, u"a\u3042b", nullptr, 0), 5);
  EXPECT_EQ(copyWideCharStr2MultiByteStr(932, u"a\u3042b", nullptr, 5), 0);
  EXPECT_EQ(copyWideCharStr2MultiByteStr(932, u"a\u3042b", mb, -1), 0);
  // Room for two bytes: the double-byte character is not split.
  EXPECT_EQ(copyWideCharStr2MultiByteStr(932, u"a\u3042b", mb, 3), 1);
  EXPECT_EQ(std::string(mb), "a");
  // The '#' filled in above survives behind the terminator at index 1, so no half of the
  // double-byte character was left there.
  EXPECT_EQ(mb[2], '#');
  // With a buffer the answer is the bytes written without the NUL, 4 here against 5 from the size
  // query.
  EXPECT_EQ(copyWideCharStr2MultiByteStr(932, u"a\u3042b", mb, 8), 4);
  EXPECT_EQ(std::string(mb), sjis);

  // Page 0 resolves to 1252 as set above, where the accented letter is the single byte E9. The
  // caller owns the block and frees it with GlobalFree.
  LPSTR a = allocAndCopyWC2MB(0, u"caf\u00e9");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a), "caf\xe9");
  GlobalFree(a);
  INT count = -1;
  LPWSTR w = allocAndCopyMB2WC(932, sjis, &count);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::u16string(w), u"a\u3042b");
  GlobalFree(w);
  // A null text also resets the count, which still held 3 from the call before.
  EXPECT_EQ(allocAndCopyMB2WC(0, nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
}
