// The sheets' small tests and conversions: administrator and folder tests,
// the range text of a length edit, file-name characters and code pages.
#include "ui_com.h"

#include <gtest/gtest.h>

#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "startup/startup.h"

namespace {

// Runs each test with the driver's files installed in C:\Drv and ombrui.dll set as the resource
// module, so that resource_get_hInstance() has strings to give.
class UiComTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    // The files must be installed first, as this loads the copy just made. The flag maps the DLL
    // without running its entry point, which is enough for reading resources.
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
  }
  void TearDown() override {
    // Must come before FreeLibrary, as the resource code still refers to this module until then.
    resource_finishToUse();
    FreeLibrary(dll_);
    MachineTest::TearDown();
  }
  HMODULE dll_ = nullptr;
};

TEST_F(UiComTest, AdministratorIsTheOneWhoMayWriteTheMachineRoot) {
  plat_SetAdministrator(TRUE);
  EXPECT_EQ(uiCom_IsAdmin(), 1);
  DWORD size = 0;
  // The check for rights must leave no trace: no value of this name may remain in the machine
  // root.
  EXPECT_NE(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"WriteCheck", nullptr, nullptr, nullptr, &size),
            ERROR_SUCCESS);
  plat_SetAdministrator(FALSE);
  EXPECT_EQ(uiCom_IsAdmin(), 0);
  plat_SetAdministrator(TRUE);
}

TEST_F(UiComTest, AFolderIsEnteredAndTheCurrentOneKept) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  WCHAR before[MAX_PATH], after[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  EXPECT_EQ(uiComExistDir(u"C:\\Data"), 1);
  EXPECT_EQ(uiComExistDir(u"C:\\Missing"), 0);
  EXPECT_EQ(uiComExistDir(u""), 0);
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_EQ(std::u16string(after), std::u16string(before));
}

TEST_F(UiComTest, RangeTextsInBothUnits) {
  LPWSTR s = nullptr;
  ASSERT_EQ(uiCom_MakeMmInchRangeString(resource_get_hInstance(), -15, 300, 1, 1, &s), 1);
  // With both flags 1 the limits are tenths, so -15 becomes -1.5 and 300 becomes 30.0. With both
  // 0, as below, 5 and 24 print as they are, in mm.
  EXPECT_EQ(std::u16string(s), u"(-1.5 to 30.0 inch)");
  GlobalFree(s);
  ASSERT_EQ(uiCom_MakeMmInchRangeString(resource_get_hInstance(), 5, 24, 0, 0, &s), 1);
  EXPECT_EQ(std::u16string(s), u"(5 to 24 mm)");
  GlobalFree(s);
  // Without a module the call fails and clears the output, so s no longer holds the pointer just
  // freed.
  EXPECT_EQ(uiCom_MakeMmInchRangeString(nullptr, 5, 24, 0, 0, &s), 0);
  EXPECT_EQ(s, nullptr);
}

TEST_F(UiComTest, FileNameCharactersAndCodePages) {
  WCHAR name[] = u"a\\b/c:d*e";
  ASSERT_EQ(uiComNotFileChar(name, u"\\/:*"), 1);
  EXPECT_EQ(std::u16string(name), u"abcde");
  LPSTR a = nullptr;
  INT n = 0;
  ASSERT_EQ(uiComWideCharToMultiByte(u"caf\u00e9", &a, &n), 1);
  // The byte count leaves out the terminator, while the character count of the way back includes
  // it: 4 here, 5 below for the same word.
  EXPECT_EQ(n, 4);
  LPWSTR w = nullptr;
  INT count = 0;
  ASSERT_EQ(uiComMultiByteToWideChar(a, &w, &count), 1);
  EXPECT_EQ(std::u16string(w), u"caf\u00e9");
  EXPECT_EQ(count, 5);
  GlobalFree(a);
  GlobalFree(w);
  EXPECT_EQ(uiComWideCharToMultiByte(nullptr, &a, &n), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(uiCom_CheckPrinterSupportColor(nullptr), -1);
  EXPECT_EQ(uiCom_IsUiGray(nullptr, nullptr), -1);
}

}  // namespace
