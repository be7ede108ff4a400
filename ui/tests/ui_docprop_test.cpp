// Who opened a sheet, told by the module of its top-level window and the
// title below it, and the administrator test through the process token.
#include "ui_docprop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "startup/startup.h"

namespace {

class OpenerTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
  }
  void TearDown() override {
    for (HMODULE m : modules_) FreeLibrary(m);
    resource_finishToUse();
    FreeLibrary(dll_);
    MachineTest::TearDown();
  }
  // A module loaded from a file of that name.
  HMODULE moduleAt(const std::u16string& path) {
    for (size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
      CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    EXPECT_TRUE(CopyFileW(u"C:\\Drv\\ombrres.vzk", path.c_str(), FALSE));
    HMODULE m = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(m, nullptr);
    modules_.push_back(m);
    return m;
  }
  HMODULE dll_ = nullptr;
  std::vector<HMODULE> modules_;
};

TEST_F(OpenerTest, TheTopWindowsModuleAndTheTitleBelowItTellTheOpener) {
  struct {
    const char16_t* module;
    const char16_t* title;  // of the window just below the top
    INT type;
    INT shell;
  } cases[] = {
      {u"C:\\Windows\\system32\\SHELL32.dll", u"Printing Preferences", UI_OPENER_SHELL, 1},
      {u"C:\\Windows\\explorer.exe", u"M28 Printing Defaults", UI_OPENER_SHELL_DEFAULTS, 1},
      {u"C:\\Windows\\explorer.exe", u"Printing Preferences", UI_OPENER_SHELL, 1},
      {u"C:\\App\\writer.exe", u"Printing Defaults", UI_OPENER_APPLICATION, 0},
      {u"C:\\App\\shell32x.dll", u"Printing Preferences", UI_OPENER_APPLICATION, 0},
  };
  for (auto& c : cases) {
    HWND top = plat_CreateWindow(nullptr, moduleAt(c.module));
    HWND below = plat_CreateWindow(top, nullptr);
    HWND page = plat_CreateWindow(below, nullptr);
    SetWindowTextW(below, c.title);
    SetWindowTextW(page, u"Printing Defaults");  // only the window below the top counts
    EXPECT_EQ(GetDocuPropTypeWin2K(page), c.type);
    EXPECT_EQ(IsDocuPropWin2K(page), c.shell);
    DestroyWindow(top);
  }
  EXPECT_EQ(GetDocuPropTypeWin2K(nullptr), UI_OPENER_APPLICATION);
  EXPECT_EQ(IsDocuPropWin2K(nullptr), 0);
}

TEST_F(OpenerTest, PermissionFollowsTheAdministratorsGroup) {
  const size_t open = plat_OpenHandles();
  plat_SetAdministrator(TRUE);
  EXPECT_EQ(uiGetUserPermission(), 1);
  plat_SetAdministrator(FALSE);
  EXPECT_EQ(uiGetUserPermission(), 0);
  EXPECT_EQ(plat_OpenHandles(), open);  // the token was closed
}

}  // namespace
