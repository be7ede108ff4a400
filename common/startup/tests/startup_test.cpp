// Start-up of a DLL: driver directory, the lazily loaded resource file and
// its reference count. The DLL here is a built deliverable installed in a
// driver directory and mapped as data, so its own string 32767 names the
// resource file exactly as in a real start-up.
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "startup/startup_state.h"
#include "startup/testsupport/startup_reset.h"

namespace {

std::u16string str(const WCHAR* s) { return std::u16string(s); }

class StartupTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    resetState();
  }
  void TearDown() override {
    resource_finishToUse();
    if (dll_) FreeLibrary(dll_);
    resetState();
    MachineTest::TearDown();
  }
  // Each test starts as a freshly loaded DLL would.
  static void resetState() { ombrtest::resetStartup(true); }
  // Installs the driver files into `dir` and maps its ombrui.dll as the DLL.
  HMODULE install(const std::u16string& dir) {
    EXPECT_TRUE(plat_InstallDriverFiles(dir.c_str(), ombrtest::buildDir().c_str()));
    dll_ = LoadLibraryExW((dir + u"\\ombrui.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    EXPECT_NE(dll_, nullptr);
    return dll_;
  }
  std::u16string driverDirectory() {
    WCHAR buf[MAX_PATH];
    return qmlib_GetDriverDirectory(buf, sizeof buf) ? str(buf) : u"<refused>";
  }
  HMODULE dll_ = nullptr;
};

TEST_F(StartupTest, FirstStartRecordsPathsAndLoadsTheResourceFileOnFirstUse) {
  HMODULE dll = install(u"C:\\Drv\\3");
  EXPECT_EQ(driver_get_hInstance(), nullptr);
  resource_startToUse(dll, nullptr);
  EXPECT_EQ(driver_get_hInstance(), dll);
  EXPECT_EQ(driverDirectory(), u"C:\\Drv\\3\\");
  EXPECT_EQ(str(startup::state().resourcePath), u"C:\\Drv\\3\\ombrres.vzk");
  EXPECT_EQ(startup::state().resource.load(), nullptr);  // not before it is asked for

  HINSTANCE res = resource_get_hInstance();
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(resource_get_hInstance_forBitmap(), res);
  EXPECT_EQ(plat_ModuleRefCount(res), 1u);  // loaded once, however often asked
  WCHAR text[64];
  EXPECT_GT(LoadStringW(res, IDS_FORM_FOLDER, text, 64), 0);
}

TEST_F(StartupTest, DriverDirectoryNeedsRoomForAFullPath) {
  resource_startToUse(install(u"C:\\Drv"), nullptr);
  WCHAR buf[300];
  std::fill(std::begin(buf), std::end(buf), u'x');
  EXPECT_FALSE(qmlib_GetDriverDirectory(buf, 518));
  EXPECT_EQ(buf[0], u'x');
  EXPECT_TRUE(qmlib_GetDriverDirectory(buf, 520));
  EXPECT_EQ(str(buf), u"C:\\Drv\\");
  EXPECT_EQ(buf[259], 0);
  EXPECT_EQ(buf[260], u'x');  // nothing written past the capacity
  EXPECT_FALSE(qmlib_GetDriverDirectory(nullptr, 520));
}

TEST_F(StartupTest, LaterStartsOnlyCount) {
  HMODULE dll = install(u"C:\\Drv");
  resource_startToUse(dll, nullptr);
  resource_startToUse(dll, u"C:\\Elsewhere\\other.dll");
  EXPECT_EQ(driverDirectory(), u"C:\\Drv\\");
  EXPECT_EQ(startup::state().count, 2u);
}

TEST_F(StartupTest, OnlyTheLastReleaseFreesTheResourceFile) {
  HMODULE dll = install(u"C:\\Drv");
  resource_startToUse(dll, nullptr);
  resource_startToUse(dll, nullptr);
  HINSTANCE res = resource_get_hInstance();
  ASSERT_NE(res, nullptr);
  resource_unload();
  EXPECT_EQ(plat_ModuleRefCount(res), 1u);
  EXPECT_EQ(driver_get_hInstance(), dll);
  resource_unload();
  EXPECT_EQ(plat_ModuleRefCount(res), 0u);
  EXPECT_EQ(driver_get_hInstance(), nullptr);
  // Released: nothing is loaded again until the next start.
  EXPECT_EQ(resource_get_hInstance(), nullptr);
  resource_unload();
  EXPECT_EQ(startup::state().count, 0u);
}

TEST_F(StartupTest, FinishReleasesWhateverTheCount) {
  HMODULE dll = install(u"C:\\Drv");
  for (int i = 0; i < 3; ++i) resource_startToUse(dll, nullptr);
  HINSTANCE res = resource_get_hInstance();
  ASSERT_NE(res, nullptr);
  resource_finishToUse();
  EXPECT_EQ(plat_ModuleRefCount(res), 0u);
  EXPECT_EQ(startup::state().count, 0u);
  EXPECT_EQ(driver_get_hInstance(), nullptr);
}

// The DLL's path plus the resource name is over the limit while the driver
// directory plus the name is not: nothing is stored at start-up and the first
// request builds the path from the driver directory.
TEST_F(StartupTest, OverLongDllPathFallsBackToTheDriverDirectory) {
  // "ombrui.dll" is 10 characters, "ombrres.vzk" 11: a directory of 245
  // (with its backslash) gives 255 for the DLL, 266 with the name, 256 for
  // directory and name.
  std::u16string dir = u"C:\\" + std::u16string(241, u'd');
  ASSERT_EQ(dir.size() + 1, 245u);
  resource_startToUse(install(dir), nullptr);
  EXPECT_EQ(driverDirectory(), dir + u"\\");
  EXPECT_EQ(startup::state().resourcePath[0], 0);
  HINSTANCE res = resource_get_hInstance();
  ASSERT_NE(res, nullptr);
  WCHAR path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(res, path, MAX_PATH), 0u);
  EXPECT_EQ(str(path), dir + u"\\ombrres.vzk");
}

TEST_F(StartupTest, ResourcePathBeyondTheLimitIsNeverLoaded) {
  // Directory (252 with its backslash) + "ombrres.vzk" = 263. No DLL loads
  // from there, but a caller may name such a path.
  std::u16string dir = u"C:\\" + std::u16string(248, u'e');
  HMODULE dll = install(u"C:\\Drv");
  resource_startToUse(dll, (dir + u"\\x.dll").c_str());
  EXPECT_EQ(driverDirectory(), dir + u"\\");
  EXPECT_EQ(resource_get_hInstance(), nullptr);
  EXPECT_EQ(resource_get_hInstance(), nullptr);
}

TEST_F(StartupTest, MissingResourceFileIsTriedAgainOnEachRequest) {
  HMODULE dll = install(u"C:\\Drv");
  std::string host = plat_HostPath("C:\\Drv\\ombrres.vzk");
  std::filesystem::rename(host, host + ".away");
  resource_startToUse(dll, nullptr);
  EXPECT_EQ(resource_get_hInstance(), nullptr);
  std::filesystem::rename(host + ".away", host);
  EXPECT_NE(resource_get_hInstance(), nullptr);
}

TEST_F(StartupTest, ModuleWithoutOwnResourceNameHasNoResourceFile) {
  // A resource container as "the DLL": it lacks string 32767.
  plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str());
  HMODULE notDll = LoadLibraryExW(u"C:\\Drv\\ombrres.vzk", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(notDll, nullptr);
  resource_startToUse(notDll, nullptr);
  EXPECT_EQ(driverDirectory(), u"C:\\Drv\\");
  EXPECT_EQ(resource_get_hInstance(), nullptr);
  resource_finishToUse();
  FreeLibrary(notDll);
}

}  // namespace
