// Temporary files, their names, the registry record of live files and its
// clean-up, and the growable item array.
#include "tempfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "drvio.h"
#include "output_fixture.h"

namespace ombrtest {
namespace {

namespace fs = std::filesystem;

class TempFileTest : public OutputTest {
 protected:
  std::u16string subkey(const std::u16string& path) {
    std::u16string s = path;
    for (auto& c : s)
      if (c == u'\\') c = u'/';
    return std::u16string(TFREG_BASE_KEY) + u"\\" + s;
  }
  bool recorded(const std::u16string& path) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey(path).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
      return false;
    RegCloseKey(k);
    return true;
  }
  void record(const std::u16string& path) { ASSERT_EQ(TFReg_Entry(path.c_str()), 0); }
  static bool exists(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  static void makeFile(const std::u16string& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  TempFile file_{};
};

TEST_F(TempFileTest, OpenRecordsTheFileWithSlashesAndCloseRemovesBoth) {
  plat_SetClock(1138712709, 0);  // 2006-01-31 13:05:09
  ASSERT_EQ(tempFile_init(&file_, FALSE, resources_), 0);
  EXPECT_EQ(tempFile_status(&file_), -1);
  ASSERT_EQ(tempFile_open(&file_), 0);
  std::u16string path = file_.szPath;
  EXPECT_EQ(path.rfind(u"C:\\Windows\\Temp\\QMP", 0), 0u) << std::string(path.begin(), path.end());
  EXPECT_EQ(tempFile_status(&file_), 1);
  EXPECT_TRUE(TFReg_IsOwnTempFile(path.c_str()));
  // One subkey named by the path with forward slashes, the creation time as
  // its default value.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey(path).c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  WCHAR value[64] = {};
  DWORD size = sizeof(value), type = 0;
  EXPECT_EQ(RegQueryValueExW(k, nullptr, nullptr, &type, (LPBYTE)value, &size), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_EQ(std::u16string(value), u"[2006,01/31,13:05:09]");
  EXPECT_EQ(tempFile_closeAndDelete(&file_), 0);
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(recorded(path));
  EXPECT_EQ(file_.szPath[0], 0);
  EXPECT_EQ(file_.hInstance, resources_);
  EXPECT_EQ(plat_OpenHandles(), 1u);  // the test's printer handle
}

TEST_F(TempFileTest, WriteReadAndSeekStayWithinTheWrittenSize) {
  tempFile_init(&file_, FALSE, resources_);
  ASSERT_EQ(tempFile_open(&file_), 0);
  auto bytes = pattern(5000);
  EXPECT_EQ(tempFile_write(&file_, bytes.data(), 5000), 5000);
  EXPECT_EQ(tempFile_getWritten(&file_), 5000);
  EXPECT_EQ(tempFile_write(&file_, bytes.data(), 0), 0);
  EXPECT_EQ(tempFile_write(&file_, nullptr, 5), -1);
  EXPECT_EQ(tempFile_seekSet(&file_, 5001), -1);
  EXPECT_EQ(tempFile_seekSet(&file_, -1), -1);
  EXPECT_EQ(tempFile_seekSet(&file_, 1000), 1000);
  std::vector<uint8_t> back(4000);
  EXPECT_EQ(tempFile_read(&file_, back.data(), 4000), 4000);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin() + 1000));
  // A read that would end past the written size reads nothing.
  EXPECT_EQ(tempFile_seekSet(&file_, 4990), 4990);
  back.assign(20, 0xEE);
  EXPECT_EQ(tempFile_read(&file_, back.data(), 11), -1);
  EXPECT_EQ(back[0], 0xEE);
  EXPECT_EQ(file_.dwPosition, 4990u);
  EXPECT_EQ(tempFile_read(&file_, back.data(), 10), 10);
  // Overwriting inside keeps the written size; writing on from the end grows it.
  EXPECT_EQ(tempFile_seekSet(&file_, 0), 0);
  EXPECT_EQ(tempFile_write(&file_, bytes.data(), 10), 10);
  EXPECT_EQ(tempFile_getWritten(&file_), 5000);
  EXPECT_EQ(tempFile_seekLast(&file_), 5000);
  EXPECT_EQ(tempFile_write(&file_, bytes.data(), 10), 10);
  EXPECT_EQ(tempFile_getWritten(&file_), 5010);
  EXPECT_EQ(tempFile_stop_access(&file_), 0);
  EXPECT_EQ(tempFile_write(&file_, bytes.data(), 10), -1);
  EXPECT_EQ(tempFile_read(&file_, back.data(), 1), -1);
  EXPECT_EQ(tempFile_getWritten(&file_), -1);
  EXPECT_EQ(tempFile_status(&file_), -1);
  EXPECT_EQ(tempFile_closeAndDelete(&file_), 0);
  EXPECT_EQ(tempFile_status(nullptr), -1);
  EXPECT_EQ(tempFile_init(nullptr, FALSE, nullptr), -1);
}

TEST_F(TempFileTest, FullDiskAsksWithTheDriveLetterOkWritesTheRestCancelStopsAccess) {
  for (int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    plat_ClearMessageBoxes();
    tempFile_init(&file_, FALSE, resources_);
    ASSERT_EQ(tempFile_open(&file_), 0);
    auto bytes = pattern(3000);
    plat_PushMessageBoxAnswer(answer);
    plat_FailFileWriteAfter(1, 1000);
    LONG n = tempFile_write(&file_, bytes.data(), 3000);
    auto log = plat_MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    std::u16string expected(1024, 0);
    wsprintfW(expected.data(), loadString(IDS_TEMPFILE_WRITE_ERROR).c_str(), u'C');
    EXPECT_EQ(log[0].text, std::u16string(expected.c_str()));
    EXPECT_EQ(log[0].caption, loadString(IDS_OUTPUT_CAPTION));
    EXPECT_EQ(log[0].flags, (UINT)(MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_DEFBUTTON2));
    if (answer == IDOK) {
      EXPECT_EQ(n, 3000);
      std::vector<uint8_t> back(3000);
      EXPECT_EQ(tempFile_seekSet(&file_, 0), 0);
      EXPECT_EQ(tempFile_read(&file_, back.data(), 3000), 3000);
      EXPECT_EQ(back, bytes);
    } else {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(file_.dwAccess, 0u);
      EXPECT_EQ(file_.dwWritten, 1000u);
    }
    EXPECT_EQ(tempFile_closeAndDelete(&file_), 0);
  }
}

TEST_F(TempFileTest, TheBoxHasBuiltInTextsWithoutTheResourceFile) {
  TempFile f{};
  tempFile_init(&f, FALSE, nullptr);
  lstrcpyW(f.szPath, u"d:\\x\\QMP1.tmp");
  EXPECT_EQ(_tempFile_writeErrorMessageBox(&f), IDCANCEL);
  lstrcpyW(f.szPath, u"\\\\server\\share");
  _tempFile_writeErrorMessageBox(&f);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].caption, u"WARNING");
  EXPECT_EQ(
      log[0].text,
      u"Cannot write to file.\nPlease check Drive D has enough space.\n\nClick [OK] to continue.\nClick "
      u"[Cancel] to abort.");
  EXPECT_NE(log[1].text.find(u"Drive   has"), std::u16string::npos);
  EXPECT_EQ(_tempFile_writeErrorMessageBox(nullptr), IDCANCEL);
}

TEST_F(TempFileTest, NamesFallBackFolderByFolderAndLastToTheFixedName) {
  WCHAR name[MAX_PATH];
  // The temporary folder unusable: the Windows folder.
  WCHAR tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  fs::remove_all(plat_HostPath(tmp));
  std::ofstream(plat_HostPath(u"C:\\Windows\\Temp")) << "x";
  ASSERT_EQ(drvio_tmpFileName_make(name), 1);
  EXPECT_EQ(std::u16string(name).rfind(u"C:\\Windows\\QMP", 0), 0u);
  EXPECT_TRUE(exists(name));
  EXPECT_TRUE(TFReg_IsOwnTempFile(name));
  DeleteFileW(name);
  // All four folders unusable: the fixed name, made anew.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));
  fs::remove_all(plat_HostPath(u"C:\\Windows"));
  std::ofstream(plat_HostPath(u"C:\\Windows")) << "x";
  fs::remove_all(plat_HostPath(u"C:\\work"));
  ASSERT_EQ(drvio_tmpFileName_makeEx(name, u"QMX"), 1);
  EXPECT_EQ(std::u16string(name), u"c:\\qmynl.tmp");
  EXPECT_TRUE(TFReg_IsOwnTempFile(name));
  // Taken already: no name.
  name[0] = u'x';
  EXPECT_EQ(drvio_tmpFileName_make(name), 0);
  EXPECT_EQ(name[0], 0);
  TempFile f{};
  tempFile_init(&f, FALSE, nullptr);
  EXPECT_EQ(tempFile_open(&f), -1);
  EXPECT_EQ(f.szPath[0], 0);
  EXPECT_EQ(tempFile_status(&f), -1);
  EXPECT_EQ(drvio_tmpFileName_make(nullptr), 0);
}

TEST_F(TempFileTest, CleanUpDeletesStaleFilesAndLeavesALockedOne) {
  WCHAR a[MAX_PATH], b[MAX_PATH];
  ASSERT_EQ(drvio_tmpFileName_make(a), 1);
  ASSERT_EQ(drvio_tmpFileName_make(b), 1);
  record(a);
  record(b);
  // b is in use by a live job.
  HANDLE locked = CreateFileW(b, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  // A record whose file is gone.
  std::u16string gone = std::u16string(a).substr(0, std::u16string(a).rfind(u'\\') + 1) + u"QMPFFFF.tmp";
  record(gone);
  EXPECT_EQ(TFReg_TryAllDelete(), 0);
  EXPECT_FALSE(exists(a));
  EXPECT_FALSE(recorded(a));
  EXPECT_FALSE(recorded(gone));
  EXPECT_TRUE(exists(b));
  EXPECT_TRUE(recorded(b));
  CloseHandle(locked);
  // Opening a sink's page-store record cleans up: now b goes too.
  TempFile f{};
  tempFile_init(&f, TRUE, nullptr);
  EXPECT_FALSE(exists(b));
  EXPECT_FALSE(recorded(b));
}

TEST_F(TempFileTest, CleanUpNeverDeletesAFileThatIsNotTheDriversOwn) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  const std::u16string foreign[] = {
      u"C:\\Data\\report.doc",
      u"C:\\Data\\QMP1.tmp",               // own name, foreign folder
      u"C:\\Windows\\Temp\\QMP12345.tmp",  // too many digits
      u"C:\\Windows\\Temp\\QMPxy.tmp",     // not hexadecimal
      u"C:\\Windows\\Temp\\..\\..\\Data\\QMP2.tmp",
  };
  for (auto& p : foreign) {
    if (p.find(u"..") == std::u16string::npos) makeFile(p);
    record(p);
    EXPECT_FALSE(TFReg_IsOwnTempFile(p.c_str())) << std::string(p.begin(), p.end());
  }
  makeFile(u"C:\\Data\\QMP2.tmp");
  EXPECT_EQ(TFReg_TryAllDelete(), 0);
  for (auto& p : foreign) {
    if (p.find(u"..") == std::u16string::npos) {
      EXPECT_TRUE(exists(p)) << std::string(p.begin(), p.end());
    }
    EXPECT_FALSE(recorded(p));
  }
  EXPECT_TRUE(exists(u"C:\\Data\\QMP2.tmp"));
  EXPECT_TRUE(TFReg_IsOwnTempFile(u"c:\\WINDOWS\\system32\\qmpa0.TMP"));
}

TEST_F(TempFileTest, RecordFailuresDoNotStopTheFile) {
  plat_SetAdministrator(FALSE);  // the machine key cannot be written
  tempFile_init(&file_, TRUE, nullptr);
  ASSERT_EQ(tempFile_open(&file_), 0);
  EXPECT_FALSE(recorded(file_.szPath));
  EXPECT_EQ(TFReg_TryAllDelete(), -1);
  std::u16string path = file_.szPath;
  // A second open closes and deletes the first file.
  ASSERT_EQ(tempFile_open(&file_), 0);
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(tempFile_closeAndDelete(&file_), 0);
}

TEST_F(TempFileTest, ConvertTurnsSlashesBothWays) {
  WCHAR s[] = u"C:\\a\\b/c";
  ConvertEntoSura(s);
  EXPECT_EQ(std::u16string(s), u"C:/a/b/c");
  ConvertSuratoEn(s);
  EXPECT_EQ(std::u16string(s), u"C:\\a\\b\\c");
}

TEST_F(TempFileTest, ExpandingAnArrayKeepsItsItemsAndAddsZeroedOnes) {
  VariableArray a{};
  ASSERT_EQ(variableArray_create(&a, 12, 10), 0);
  EXPECT_EQ(variableArray_getArrayNum(&a), 10);
  EXPECT_EQ(variableArray_getBlockSize(&a), 12);
  for (WORD i = 0; i < 10; ++i) ASSERT_EQ(variableArray_setFillData(&a, i, (BYTE)(i + 1)), 0);
  ASSERT_EQ(variableArray_expand(&a), 0);
  EXPECT_EQ(variableArray_getArrayNum(&a), 20);
  uint8_t item[12];
  for (WORD i = 0; i < 20; ++i) {
    ASSERT_EQ(variableArray_getItem(&a, i, item), 0);
    EXPECT_EQ(item[0], i < 10 ? i + 1 : 0);
    EXPECT_EQ(item[11], i < 10 ? i + 1 : 0);
  }
  EXPECT_EQ(variableArray_getItem(&a, 20, item), -1);
  EXPECT_EQ(variableArray_setFillData(&a, 20, 1), -1);
  std::memset(item, 0x5A, sizeof(item));
  EXPECT_EQ(variableArray_setItem(&a, 19, item), 0);
  uint8_t back[12] = {};
  EXPECT_EQ(variableArray_getItem(&a, 19, back), 0);
  EXPECT_EQ(std::memcmp(back, item, 12), 0);
  EXPECT_EQ(variableArray_dispose(&a), 0);
  EXPECT_EQ(a.pItems, nullptr);
  EXPECT_EQ(variableArray_create(&a, 0, 10), -1);
  EXPECT_EQ(variableArray_create(&a, 12, 0), -1);
  // The count is 16 bits wide: growth past 65535 is refused, the items kept.
  ASSERT_EQ(variableArray_create(&a, 1, 40000), 0);
  EXPECT_EQ(variableArray_expand(&a), -1);
  EXPECT_EQ(variableArray_getArrayNum(&a), 40000);
  variableArray_dispose(&a);
  plat_FailAllocationAfter(1);
  EXPECT_EQ(variableArray_create(&a, 12, 10), -1);
  plat_FailAllocationAfter(0);
  EXPECT_EQ(plat_LiveGlobalBlocks(), 0u);
}

}  // namespace
}  // namespace ombrtest
