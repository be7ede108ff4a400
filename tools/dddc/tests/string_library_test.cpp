// The string library of the sample models (build/share/ombrstr.dll), loaded
// as a data-only module the way the device-data reader loads it: every
// string that a model refers to is there, with the text stored beside the
// reference.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <string>

#include "dddc.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace fs = std::filesystem;

namespace {

std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class StringLibrary : public ombrtest::MachineTest {};

}  // namespace

TEST_F(StringLibrary, HoldsEveryReferencedText) {
  std::string dir = plat_HostPath(u"C:\\drv");
  fs::create_directories(dir);
  fs::copy_file(fs::path(ombrtest::buildDir()) / "share" / "ombrstr.dll", fs::path(dir) / "ombrstr.dll",
                fs::copy_options::overwrite_existing);
  HMODULE lib = LoadLibraryExW(u"C:\\drv\\ombrstr.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(lib, nullptr);
  YAML::Node strings = YAML::LoadFile(std::string(OMBR_SOURCE_DIR) + "/models/ombrstr.yaml")["strings"];
  ASSERT_TRUE(strings.IsMap());
  for (auto it = strings.begin(); it != strings.end(); ++it) {
    WCHAR buf[512];
    int n = LoadStringW(lib, static_cast<UINT>(std::stoul(it->first.Scalar())), buf, 512);
    EXPECT_EQ(std::u16string(buf, n > 0 ? n : 0), utf16(it->second.Scalar())) << it->first.Scalar();
  }
  FreeLibrary(lib);
}
