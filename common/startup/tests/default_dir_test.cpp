// Default folders for forms, favourites and accounting files, built from the
// shared documents folder (or the Windows drive on NT 4.0) and the folder
// names of the resource file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "startup/testsupport/startup_reset.h"

namespace {

class DefaultDirTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    resetState();
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
  }
  void TearDown() override {
    resource_finishToUse();
    FreeLibrary(dll_);
    resetState();
    MachineTest::TearDown();
  }
  static void resetState() { ombrtest::resetStartup(true); }
  // Replaces the installed resource file with one built from `yaml`.
  void resourceFileFrom(const std::string& yaml) {
    std::string src = plat_HostPath("C:\\src\\r.yaml");
    std::filesystem::create_directories(std::filesystem::path(src).parent_path());
    std::ofstream(src) << yaml;
    std::string cmd = ombrtest::buildDir() + "/bin/resbuild -o '" + plat_HostPath("C:\\Drv\\ombrres.vzk") +
                      "' '" + src + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::u16string text(UINT id) {
    WCHAR buf[300];
    int n = LoadStringW(resource_get_hInstance(), id, buf, 300);
    return std::u16string(buf, n > 0 ? n : 0);
  }
  std::u16string documents() {
    WCHAR buf[MAX_PATH];
    return SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, buf))
               ? buf
               : u"";
  }
  std::u16string get(int kind, DWORD capacity = MAX_PATH) {
    WCHAR buf[400];
    return qmLib_GetDefaultDirectory(kind, buf, capacity) ? buf : u"<refused>";
  }
  HMODULE dll_ = nullptr;
};

TEST_F(DefaultDirTest, EachKindBelowTheSharedDocuments) {
  resource_startToUse(dll_, nullptr);
  std::u16string base = documents() + u"\\" + text(IDS_DEFAULT_FOLDER);
  ASSERT_FALSE(text(IDS_DEFAULT_FOLDER).empty());
  EXPECT_EQ(get(QMLIB_DIR_BASE), base);
  EXPECT_EQ(get(QMLIB_DIR_FORMS), base + u"\\" + text(IDS_FORM_FOLDER));
  EXPECT_EQ(get(QMLIB_DIR_FAVORITES), base + u"\\" + text(IDS_FAVORITE_FOLDER));
  EXPECT_EQ(get(QMLIB_DIR_ACCOUNTING), base + u"\\" + text(IDS_ACCOUNTING_FOLDER));
  EXPECT_EQ(get(4), u"<refused>");
  EXPECT_EQ(get(-1), u"<refused>");
  // Not created here.
  EXPECT_FALSE(std::filesystem::exists(plat_HostPath(get(QMLIB_DIR_FORMS).c_str())));

  // The result must be shorter than the capacity.
  std::u16string forms = get(QMLIB_DIR_FORMS);
  EXPECT_EQ(get(QMLIB_DIR_FORMS, (DWORD)forms.size()), u"<refused>");
  EXPECT_EQ(get(QMLIB_DIR_FORMS, (DWORD)forms.size() + 1), forms);

  LPWSTR formDir = qmLib_GetFormDirDefault();
  ASSERT_NE(formDir, nullptr);
  EXPECT_EQ(std::u16string(formDir), forms + u"\\");
  GlobalFree(formDir);
}

TEST_F(DefaultDirTest, RootsWithoutTheSharedDocuments) {
  resource_startToUse(dll_, nullptr);
  std::u16string tail = u"\\" + text(IDS_DEFAULT_FOLDER);
  plat_SetFolderPathFails(TRUE);
  EXPECT_EQ(get(QMLIB_DIR_BASE), u"C:" + tail);
  plat_SetFolderPathFails(FALSE);
  // The NT 4.0 build: the drive of the Windows directory.
  startup_SetBuild(STARTUP_BUILD_NT4);
  // Its second level is only in its own resource file.
  EXPECT_EQ(get(QMLIB_DIR_BASE), u"<refused>");
}

TEST_F(DefaultDirTest, MissingFolderStringOrResourceFileRefuses) {
  resourceFileFrom("strings:\n  9374: \"Base\"\n  9378: \"Fav\"\n");
  resource_startToUse(dll_, nullptr);
  EXPECT_EQ(get(QMLIB_DIR_BASE), documents() + u"\\Base");
  EXPECT_EQ(get(QMLIB_DIR_FORMS), u"<refused>");
  EXPECT_EQ(get(QMLIB_DIR_FAVORITES), documents() + u"\\Base\\Fav");
  EXPECT_EQ(qmLib_GetFormDirDefault(), nullptr);
  resource_finishToUse();

  std::filesystem::remove(plat_HostPath("C:\\Drv\\ombrres.vzk"));
  resource_startToUse(dll_, nullptr);
  EXPECT_EQ(get(QMLIB_DIR_BASE), u"<refused>");
}

// The working buffer holds 260 characters and a terminator; each joining
// step needs room for its backslash and its text.
TEST_F(DefaultDirTest, JoiningStopsAtTheWorkingBuffer) {
  size_t root = documents().size();
  ASSERT_LT(root, 200u);
  struct Case {
    size_t baseLen;
    bool baseFits, formsFits;
  } cases[] = {
      {259 - root, true, false},  // base exactly 260 long; no room for "\Forms"
      {260 - root, false, false},
      {253 - root, true, true},  // 254 + "\Forms" (6) = 260
      {254 - root, true, false},
  };
  for (auto& c : cases) {
    resourceFileFrom("strings:\n  9374: \"" + std::string(c.baseLen, 'b') + "\"\n  9377: \"Forms\"\n");
    resource_startToUse(dll_, nullptr);
    EXPECT_EQ(get(QMLIB_DIR_BASE, 400) != u"<refused>", c.baseFits) << c.baseLen;
    EXPECT_EQ(get(QMLIB_DIR_FORMS, 400) != u"<refused>", c.formsFits) << c.baseLen;
    resource_finishToUse();
  }
}

}  // namespace

namespace {

TEST_F(DefaultDirTest, TheNt4RootIsTheDriveOfTheWindowsDirectory) {
  startup_SetBuild(STARTUP_BUILD_NT4);
  struct Case {
    const char16_t* windows;
    DWORD room;
    std::u16string root;
    DWORD left;
  } cases[] = {
      {u"D:\\WINNT", 10, u"D:", 8},
      {u"D:\\WINNT", 3, u"D:", 1},
      {u"E:", 10, u"E:", 8},               // no backslash: taken whole
      {u"Volume7\\Windows", 6, u"C:", 4},  // does not fit: "C:"
      {u"Volume7\\Windows", 8, u"Volume7", 1},
      {u"D:\\WINNT", 2, u"", 2},  // not even "C:" fits
  };
  for (const Case& c : cases) {
    plat_SetWindowsDirectory(c.windows);
    WCHAR out[16] = {};
    DWORD room = c.room;
    EXPECT_EQ(local_GetRootDirectory(out, &room), 1);
    EXPECT_TRUE(std::u16string(out) == c.root);
    EXPECT_EQ(room, c.left);
  }
  plat_SetWindowsDirectory(nullptr);
  DWORD room = 5;
  EXPECT_EQ(local_GetRootDirectory(nullptr, &room), 0);
  // The default folders hang from it, two levels where the 2000 build has
  // one; a missing second level refuses.
  plat_SetWindowsDirectory(u"D:\\WINNT");
  resourceFileFrom("strings:\n  9374: \"Base\"\n  9375: \"Two\"\n  9378: \"Fav\"\n");
  resource_startToUse(dll_, nullptr);
  EXPECT_EQ(get(QMLIB_DIR_FAVORITES), u"D:\\Base\\Two\\Fav");
  resource_finishToUse();
  resourceFileFrom("strings:\n  9374: \"Base\"\n  9378: \"Fav\"\n");
  resource_startToUse(dll_, nullptr);
  EXPECT_EQ(get(QMLIB_DIR_FAVORITES), u"<refused>");
  plat_SetWindowsDirectory(nullptr);
}

}  // namespace
