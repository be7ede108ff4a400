// A test module with dialog templates, built from YAML by resbuild into the
// machine root and loaded as a data-only module.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/script.h"
#include "plat/win.h"

namespace desktoptest {

class DesktopTest : public ombrtest::MachineTest {
 protected:
  // Builds `yaml` into C:\test\<name>.vzk and loads it.
  HMODULE loadTemplates(const std::string& yaml, const std::string& name = "dlg") {
    std::string host = plat_HostPath(("C:\\test\\" + name + ".vzk").c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::string src = root_ + "/" + name + ".yaml";
    std::ofstream(src) << yaml;
    std::string cmd = ombrtest::buildDir() + "/bin/resbuild -o " + host + " " + src;
    if (std::system(cmd.c_str()) != 0) return nullptr;
    std::u16string win = u"C:\\test\\";
    for (char c : name) win += (char16_t)c;
    win += u".vzk";
    HMODULE m = LoadLibraryExW(win.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (m) modules_.push_back(m);
    return m;
  }
  void TearDown() override {
    EXPECT_EQ(plat_WindowCount(), 0u) << "a window outlived its test";
    for (HMODULE m : modules_) FreeLibrary(m);
    ombrtest::MachineTest::TearDown();
  }
  std::vector<HMODULE> modules_;
};

}  // namespace desktoptest
