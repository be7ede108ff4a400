/*
 * Exercises the Win32 file calls of the platform layer against a machine whose drive C: is a
 * folder on the host. Tests act through the Win32 names and then look at the result from the other
 * side, by reading the host folder directly. The fixture creates C:\data before each test and
 * compares the number of open handles afterwards, so a test must close what it opens. Failing
 * calls are checked by their last error as well, which has to be read before another call can
 * change it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

// Holds the helpers shared by the tests. The machine root comes from the base class, and host
// paths are formed as root_ + "/c/" + the rest.
class PlatformFiles : public ombrtest::MachineTest {
 protected:
  // The base class goes first, since the folder needs its machine. The handle count is a baseline,
  // so handles that are open before the test starts are not held against it.
  void SetUp() override {
    MachineTest::SetUp();
    baseHandles_ = plat_OpenHandles();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\data", nullptr));
  }
  // The count is compared before the base class takes the machine down.
  void TearDown() override {
    EXPECT_EQ(plat_OpenHandles(), baseHandles_) << "a test left a handle open";
    MachineTest::TearDown();
  }

  // Flags of 0 become FILE_ATTRIBUTE_NORMAL. The security and template arguments are always null.
  static HANDLE open(const char16_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileW(name, access, share, nullptr, disposition, flags ? flags : FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  // Replaces any earlier content and shares nothing, so it fails while another handle with data
  // access is open on the file. A failed ASSERT leaves only this helper; the calling test goes on.
  static void put(const char16_t* name, const std::string& bytes) {
    HANDLE h = open(name, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr));
    ASSERT_TRUE(CloseHandle(h));
  }
  // Bypasses the Win32 calls. A file that does not exist reads as an empty string, so use
  // hostExists where the difference matters.
  std::string hostBytes(const std::string& rel) {
    std::ifstream in(root_ + "/c/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool hostExists(const std::string& rel) { return std::filesystem::exists(root_ + "/c/" + rel); }

  size_t baseHandles_ = 0;
};

TEST_F(PlatformFiles, WritesLandInTheMachineRootAndNamesAreCaseInsensitive) {
  HANDLE h = open(u"C:\\Data\\Report.TXT", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Handle values fit in 32 bits even where a pointer is wider.
  EXPECT_LE((uintptr_t)h, 0xFFFFFFFFu);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  // Reading at the end succeeds with nothing read.
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // Six back from the end of 11 bytes is offset 5. SetEndOfFile cuts there and leaves "hello".
  EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_END), 5u);
  ASSERT_TRUE(SetEndOfFile(h));
  // A move to before the start is refused. INVALID_SET_FILE_POINTER alone can also be the low half
  // of a valid position, so the last error is needed to tell.
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  ASSERT_TRUE(FlushFileBuffers(h));
  ASSERT_TRUE(CloseHandle(h));
  // The file was created as Data\Report.TXT, but its host name is in lower case.
  EXPECT_EQ(hostBytes("data/report.txt"), "hello");

  // Other spellings, "/" separators, "\\?\" and ".." name the same file.
  for (const char16_t* name : {u"c:\\DATA\\report.txt", u"C:/data/REPORT.txt", u"\\\\?\\C:\\data\\report.txt",
                               u"C:\\data\\sub\\..\\report.txt"}) {
    // This test never creates C:\data\sub, so ".." has to be resolved in the name itself, without
    // looking for the folder.
    HANDLE r = open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(r, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(r, nullptr), 5u);
    CloseHandle(r);
  }
  // A read-only handle cannot write, a write-only one cannot read.
  HANDLE r = open(u"C:\\data\\report.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(r);
  HANDLE w = open(u"C:\\data\\report.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_FALSE(ReadFile(w, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(w);
}

TEST_F(PlatformFiles, CreationDispositions) {
  put(u"C:\\data\\old.bin", "12345");
  // The rows run in order and build on each other: old.bin keeps its five bytes through the first
  // row and is emptied by the third.
  struct Case {
    DWORD disposition;
    const char16_t* name;
    bool ok;
    DWORD error;          // last error after the call
    const char* content;  // file content afterwards (nullptr: no file)
  } cases[] = {
      {CREATE_NEW, u"C:\\data\\old.bin", false, ERROR_FILE_EXISTS, "12345"},
      {CREATE_NEW, u"C:\\data\\new1.bin", true, NO_ERROR, ""},
      {CREATE_ALWAYS, u"C:\\data\\old.bin", true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, u"C:\\data\\new2.bin", true, NO_ERROR, ""},
      {OPEN_EXISTING, u"C:\\data\\missing.bin", false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_ALWAYS, u"C:\\data\\new3.bin", true, NO_ERROR, ""},
      {TRUNCATE_EXISTING, u"C:\\data\\missing.bin", false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, u"C:\\nofolder\\x.bin", false, ERROR_PATH_NOT_FOUND, nullptr},
      {CREATE_ALWAYS, u"C:\\nofolder\\x.bin", false, ERROR_PATH_NOT_FOUND, nullptr},
  };
  for (const auto& c : cases) {
    // The marker shows that a successful call sets the last error itself. Without it, a leftover
    // NO_ERROR would pass.
    SetLastError(0xDEAD);
    HANDLE h = open(c.name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.disposition;
    EXPECT_EQ(GetLastError(), c.error) << c.disposition;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.content) {
      // Cuts the root and the three characters "/c/" off the host path, which leaves a name such
      // as data/old.bin.
      std::string rel = plat_HostPath(c.name).substr(root_.size() + 3);
      EXPECT_EQ(hostBytes(rel), c.content) << rel;
    }
  }
  put(u"C:\\data\\old.bin", "12345");
  // OPEN_ALWAYS succeeds and keeps the content, yet reports ERROR_ALREADY_EXISTS. The last error
  // is therefore no sign of failure here; the handle decides.
  HANDLE h = open(u"C:\\data\\old.bin", GENERIC_WRITE, 0, OPEN_ALWAYS);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  CloseHandle(h);
  EXPECT_EQ(hostBytes("data/old.bin"), "12345");
  h = open(u"C:\\data\\old.bin", GENERIC_WRITE, 0, TRUNCATE_EXISTING);
  CloseHandle(h);
  EXPECT_EQ(hostBytes("data/old.bin"), "");
  // A folder is not a file.
  EXPECT_EQ(open(u"C:\\data", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST_F(PlatformFiles, SharingViolationsBetweenOpenHandles) {
  put(u"C:\\data\\s.bin", "x");
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = R | W;
  const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;
  // Sharing is tested both ways: the second access must be allowed by the first share mode, and
  // the first access by the second share mode. With {W, SR, R, SR} the reader is welcome to the
  // writer, but does not itself accept a writer, so the open fails.
  struct Case {
    DWORD access1, share1, access2, share2;
    bool secondOpens;
  } cases[] = {
      {R, SR, R, SR, true},       // readers sharing reads
      {R, 0, R, SR, false},       // first allows no one
      {R, SR, R, 0, false},       // second refuses the first's reading
      {R, SR, W, SR, false},      // writing not shared by the first
      {W, SR, R, SR, false},      // the first writes but the second refuses writers
      {W, SR, R, SR | SW, true},  // reader tolerating the writer
      {RW, SR | SW, RW, SR | SW, true},
      {0, 0, RW, 0, true},  // a handle without data access conflicts with nothing
  };
  for (const auto& c : cases) {
    HANDLE a = open(u"C:\\data\\s.bin", c.access1, c.share1, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    // Spelled differently on purpose: the conflict belongs to the file, not to the name used to
    // open it.
    HANDLE b = open(u"C:\\DATA\\S.BIN", c.access2, c.share2, OPEN_EXISTING);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.secondOpens)
        << c.access1 << "/" << c.share1 << " " << c.access2 << "/" << c.share2;
    if (b == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    else
      CloseHandle(b);
    CloseHandle(a);
  }
  // A closed handle no longer blocks anything.
  HANDLE a = open(u"C:\\data\\s.bin", RW, 0, OPEN_EXISTING);
  CloseHandle(a);
  HANDLE b = open(u"C:\\data\\s.bin", RW, 0, OPEN_EXISTING);
  EXPECT_NE(b, INVALID_HANDLE_VALUE);
  CloseHandle(b);

  // Deleting, copying over and moving respect open handles too.
  a = open(u"C:\\data\\s.bin", R, SR, OPEN_EXISTING);
  // The handle shares reading only. Deleting and moving need delete sharing, and copying over the
  // file needs write sharing, so all three are refused.
  EXPECT_FALSE(DeleteFileW(u"C:\\data\\s.bin"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileW(u"C:\\data\\s.bin", u"C:\\data\\t.bin"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  put(u"C:\\data\\u.bin", "u");
  EXPECT_FALSE(CopyFileW(u"C:\\data\\u.bin", u"C:\\data\\s.bin", FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  CloseHandle(a);
  EXPECT_TRUE(hostExists("data/s.bin"));

  // A handle that shares deletion lets the delete through; the file goes
  // with its last handle and cannot be opened meanwhile.
  a = open(u"C:\\data\\s.bin", R, SR | SD, OPEN_EXISTING);
  EXPECT_TRUE(DeleteFileW(u"C:\\data\\s.bin"));
  // Every kind of sharing is offered, so this is not a sharing conflict: the file is waiting to be
  // deleted, and the error is ERROR_ACCESS_DENIED instead.
  EXPECT_EQ(open(u"C:\\data\\s.bin", R, SR | SW | SD, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(hostExists("data/s.bin"));
  CloseHandle(a);
  EXPECT_FALSE(hostExists("data/s.bin"));
}

TEST_F(PlatformFiles, DeleteOnCloseAndTemporaryAttribute) {
  const DWORD flags = FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE;
  HANDLE h = open(u"C:\\data\\job.tmp", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, flags);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "spool", 5, &n, nullptr));
  EXPECT_TRUE(hostExists("data/job.tmp"));
  // The archive bit is added to the attribute asked for. Delete-on-close is a flag of the handle
  // and does not show up here.
  EXPECT_EQ(GetFileAttributesW(u"C:\\data\\job.tmp"),
            (DWORD)(FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_ARCHIVE));
  // The delete-on-close handle holds delete access: a reader must share deletion.
  EXPECT_EQ(open(u"C:\\data\\job.tmp", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  HANDLE r = open(u"C:\\data\\job.tmp", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The reader still holds the file; it goes with the last handle.
  EXPECT_TRUE(hostExists("data/job.tmp"));
  char buf[8];
  // Each handle has its own position. The writer stood at 5, but this one still starts at 0 and
  // gets all five bytes.
  ASSERT_TRUE(ReadFile(r, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "spool");
  CloseHandle(r);
  EXPECT_FALSE(hostExists("data/job.tmp"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\data\\job.tmp"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(PlatformFiles, AttributesReadOnlyGuardsTheFile) {
  put(u"C:\\data\\ro.txt", "keep");
  // put passes FILE_ATTRIBUTE_NORMAL, yet a new file carries the archive bit.
  EXPECT_EQ(GetFileAttributesW(u"C:\\data\\ro.txt"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(u"C:\\data"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  // Setting attributes replaces the whole set, so the archive bit is gone afterwards.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(u"C:\\DATA\\RO.TXT"),
            (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // Read-only stops both opening for writing and deleting. Reading still works.
  EXPECT_EQ(open(u"C:\\data\\ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(u"C:\\data\\ro.txt"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  HANDLE r = open(u"C:\\data\\ro.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(r, INVALID_HANDLE_VALUE);
  CloseHandle(r);
  // The read-only bit has to be cleared before the delete can succeed. FILE_ATTRIBUTE_NORMAL is
  // what a file with no other attribute reports.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"C:\\data\\ro.txt"), (DWORD)FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileW(u"C:\\data\\ro.txt"));
  EXPECT_FALSE(DeleteFileW(u"C:\\data\\ro.txt"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(PlatformFiles, FoldersCopyAndMove) {
  EXPECT_FALSE(CreateDirectoryW(u"C:\\data", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // Missing parents are not created on the way.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\a\\b", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\data\\Sub", nullptr));
  put(u"C:\\data\\sub\\f.txt", "abc");
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\data\\sub"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);

  // TRUE means fail if the target exists: the first copy goes through and the second is refused.
  ASSERT_TRUE(CopyFileW(u"C:\\data\\sub\\f.txt", u"C:\\data\\g.txt", TRUE));
  EXPECT_EQ(hostBytes("data/g.txt"), "abc");
  EXPECT_FALSE(CopyFileW(u"C:\\data\\sub\\f.txt", u"C:\\data\\g.txt", TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  // Gives the target other content, so that the overwriting copy below can be seen to have worked.
  put(u"C:\\data\\g.txt", "changed");
  EXPECT_TRUE(CopyFileW(u"C:\\data\\sub\\f.txt", u"C:\\data\\g.txt", FALSE));
  EXPECT_EQ(hostBytes("data/g.txt"), "abc");

  // The hidden attribute is a marker that must travel with the file when its folder is renamed.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\sub\\f.txt", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(MoveFileW(u"C:\\data\\sub", u"C:\\data\\moved"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\data\\moved\\f.txt"), (DWORD)FILE_ATTRIBUTE_HIDDEN);
  // Moving does not replace an existing target, unlike a copy with FALSE.
  EXPECT_FALSE(MoveFileW(u"C:\\data\\g.txt", u"C:\\data\\moved\\f.txt"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(DeleteFileW(u"C:\\data\\moved\\f.txt"));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\data\\moved"));
  EXPECT_FALSE(hostExists("data/moved"));

  // The current directory anchors relative names.
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\nowhere"));
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\data\\"));
  WCHAR cur[MAX_PATH];
  // On success the length comes without the terminator: "C:\data" is 7 characters. The trailing
  // backslash and the lower-case drive letter passed in are not kept.
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, cur), 7u);
  EXPECT_EQ(std::u16string(cur), u"C:\\data");
  EXPECT_EQ(GetCurrentDirectoryW(3, cur), 8u);  // too small: the size needed with the terminator
  put(u"rel.txt", "r");
  EXPECT_EQ(hostBytes("data/rel.txt"), "r");
  EXPECT_EQ(GetFileAttributesW(u"..\\data\\rel.txt"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(PlatformFiles, PathsThatCannotBeOnTheMachineAreRefused) {
  // Eight characters of folder and 260 of name make 268, more than MAX_PATH.
  std::u16string longName = u"C:\\data\\" + std::u16string(260, u'x');
  struct Case {
    std::u16string path;
    DWORD error;
  } cases[] = {
      {longName, ERROR_FILENAME_EXCED_RANGE},
      {u"C:\\data\\a<b", ERROR_INVALID_NAME},
      {u"C:\\data\\a|b", ERROR_INVALID_NAME},
      {u"\\\\server\\share\\x", ERROR_BAD_PATHNAME},
      {u"", ERROR_PATH_NOT_FOUND},
  };
  // CREATE_ALWAYS needs no existing file, so each refusal is due to the path.
  for (const auto& c : cases) {
    EXPECT_EQ(open(c.path.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // ".." never climbs out of the drive.
  put(u"C:\\..\\..\\escape.txt", "e");
  EXPECT_EQ(hostBytes("escape.txt"), "e");
  // A number that is not an open handle is reported as an error.
  EXPECT_FALSE(CloseHandle((HANDLE)(uintptr_t)0x1234));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST_F(PlatformFiles, FindFilesWithWildcards) {
  put(u"C:\\data\\a.txt", "1");
  put(u"C:\\data\\bb.txt", "22");
  put(u"C:\\data\\c.log", "333");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\data\\sub", nullptr));
  // Collects the matches in a set, because the order of the results is not part of the test.
  // FindFirstFileW already delivers the first match, hence the do loop. The last error is checked
  // before FindClose can change it. No match at all gives an empty set.
  auto find = [](const char16_t* pattern) {
    std::set<std::u16string> names;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(pattern, &d);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      names.insert(d.cFileName);
    } while (FindNextFileW(h, &d));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  EXPECT_EQ(find(u"C:\\data\\*.TXT"), (std::set<std::u16string>{u"a.txt", u"bb.txt"}));
  // "?" takes exactly one character, so bb.txt is left out although it also ends in "t".
  EXPECT_EQ(find(u"C:\\data\\?.*t"), (std::set<std::u16string>{u"a.txt"}));
  EXPECT_EQ(find(u"C:\\data\\*.?OG"), (std::set<std::u16string>{u"c.log"}));
  EXPECT_EQ(find(u"C:\\data\\*"),
            (std::set<std::u16string>{u".", u"..", u"a.txt", u"bb.txt", u"c.log", u"sub"}));
  // "*.*" matches names without a dot too: the three files, sub, "." and "..".
  EXPECT_EQ(find(u"C:\\data\\*.*").size(), 6u);
  EXPECT_EQ(find(u"C:\\data\\c.log"), (std::set<std::u16string>{u"c.log"}));

  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"C:\\data\\s*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
  h = FindFirstFileW(u"C:\\data\\bb.txt", &d);
  EXPECT_EQ(d.nFileSizeLow, 2u);
  FindClose(h);
  // An existing folder without a match and a missing folder give different errors.
  EXPECT_EQ(FindFirstFileW(u"C:\\data\\*.doc", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(u"C:\\none\\*", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(PlatformFiles, WellKnownFoldersAndTheirSizeProtocol) {
  WCHAR buf[MAX_PATH];
  // "C:\Windows\Temp\" has 16 characters with its closing backslash. Success returns that length;
  // a buffer that is too small gets 17, which counts the terminator.
  EXPECT_EQ(GetTempPathW(MAX_PATH, buf), 16u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\Temp\\");
  EXPECT_TRUE(hostExists("windows/temp"));
  EXPECT_EQ(GetTempPathW(16, buf), 17u);  // no room for the terminator
  EXPECT_EQ(GetTempPathW(0, nullptr), 17u);
  // Here the buffer comes before the size, the reverse of GetTempPathW, and the result has no
  // closing backslash.
  EXPECT_EQ(GetWindowsDirectoryW(buf, MAX_PATH), 10u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows");
  EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\system32");

  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
  EXPECT_EQ(std::u16string(buf), u"C:\\Documents and Settings\\All Users\\Documents");
  EXPECT_EQ(GetFileAttributesW(buf), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  // The switch stays on until it is turned off, so it is reset right after the check.
  plat_SetFolderPathFails(TRUE);
  EXPECT_TRUE(FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, buf)));
  plat_SetFolderPathFails(FALSE);

  put(u"C:\\data\\A Long Name.txt", "");
  // The long name itself comes back as the short one: 8 characters of folder and 15 of name make
  // 23. The file must exist, as the last call shows.
  EXPECT_EQ(GetShortPathNameW(u"C:\\data\\A Long Name.txt", buf, MAX_PATH), 23u);
  EXPECT_EQ(std::u16string(buf), u"C:\\data\\A Long Name.txt");
  EXPECT_EQ(GetShortPathNameW(u"C:\\data\\A Long Name.txt", buf, 5), 24u);
  EXPECT_EQ(GetShortPathNameW(u"C:\\data\\none.txt", buf, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(PlatformFiles, TempFileNamesAreCreatedExclusively) {
  WCHAR tempDir[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, tempDir);
  // A number of 0 lets the call choose one and create the file, which reserves the name.
  UINT first = GetTempFileNameW(tempDir, u"QMPX", 0, name);
  ASSERT_NE(first, 0u);
  std::u16string firstName = name;
  EXPECT_EQ(firstName.rfind(u"C:\\Windows\\Temp\\QMP", 0), 0u) << "prefix cut to three characters";
  EXPECT_EQ(firstName.substr(firstName.size() - 4), u".TMP");
  EXPECT_EQ(GetFileAttributesW(name), (DWORD)FILE_ATTRIBUTE_ARCHIVE) << "the call creates the file";

  // Someone else holds the next number already: it is skipped, not reused.
  WCHAR next[MAX_PATH];
  EXPECT_EQ(GetTempFileNameW(tempDir, u"QMP", first + 1, next), first + 1);
  EXPECT_EQ(GetFileAttributesW(next), INVALID_FILE_ATTRIBUTES) << "a given number creates nothing";
  // Occupies the number after the first one, where a simple count upwards would arrive next.
  put(next, "taken");
  std::set<std::u16string> seen{firstName, next};
  for (int i = 0; i < 20; ++i) {
    // The folder is given without its closing backslash this time. The set already holds the first
    // name and the occupied one, so handing out either again fails the insert.
    UINT n = GetTempFileNameW(u"C:\\Windows\\Temp", u"QMP", 0, name);
    ASSERT_NE(n, 0u);
    EXPECT_TRUE(seen.insert(name).second) << "number " << n << " handed out twice";
  }
  HANDLE h = CreateFileW(next, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char buf[8];
  DWORD got;
  ReadFile(h, buf, sizeof buf, &got, nullptr);
  CloseHandle(h);
  // The file in the way must keep its content, so it was neither reused nor truncated.
  EXPECT_EQ(std::string(buf, got), "taken");

  EXPECT_EQ(GetTempFileNameW(u"C:\\missing", u"QMP", 0, name), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
}

TEST_F(PlatformFiles, MappingReadsTheWholeFile) {
  // 70000 bytes is more than 64 KB, so that a second view can start at offset 65536. The factor 7
  // is odd, so the pattern runs through all 256 byte values before repeating.
  std::string content(70000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = (char)(i * 7);
  put(u"C:\\data\\model.ddd", content);
  HANDLE f = open(u"C:\\data\\model.ddd", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  CloseHandle(f);  // the mapping keeps the file
  // A length of 0 maps from the offset to the end of the file.
  const char* view = (const char*)MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, content.size()), content);
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0), nullptr) << "read-only mapping";
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 70001), nullptr) << "beyond the end";
  // View offsets must be multiples of the 64 KB allocation granularity. This view holds the
  // remaining 4464 bytes.
  const char* tail = (const char*)MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 0);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(std::string(tail, 70000 - 65536), content.substr(65536));
  EXPECT_TRUE(UnmapViewOfFile(tail));
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address no longer belongs to a view, so a second unmap fails.
  EXPECT_FALSE(UnmapViewOfFile(view));
  CloseHandle(m);

  // A writable view goes back to the file when it is unmapped.
  f = open(u"C:\\data\\model.ddd", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  m = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  char* w = (char*)MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 4);
  ASSERT_NE(w, nullptr);
  std::memcpy(w, "DDD!", 4);
  EXPECT_TRUE(UnmapViewOfFile(w));
  CloseHandle(m);
  CloseHandle(f);
  // Only the four mapped bytes change. The fifth is still content[4], that is 4 * 7 = 28.
  EXPECT_EQ(hostBytes("data/model.ddd").substr(0, 5), std::string("DDD!") + content[4]);

  put(u"C:\\data\\empty.bin", "");
  f = open(u"C:\\data\\empty.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // Sizes of 0 mean the size of the file, and a mapping of zero bytes cannot be made.
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_INVALID);
  CloseHandle(f);
}

}  // namespace

TEST_F(PlatformFiles, AFullDiskWritesPartOfOneWriteAndFailsIt) {
  HANDLE h = CreateFileW(u"C:\\full.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Arms a single failure: the second write from here on stores 3 bytes and then reports a full
  // disk.
  plat_FailFileWriteAfter(2, 3);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
  EXPECT_FALSE(WriteFile(h, "ghijkl", 6, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
  // The failed write still reports the bytes that reached the file.
  EXPECT_EQ(n, 3u);
  EXPECT_TRUE(WriteFile(h, "xy", 2, &n, nullptr));  // once only
  // 6 + 3 + 2 bytes: the partial write stays in the file and the next one continues after it.
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  CloseHandle(h);
}
