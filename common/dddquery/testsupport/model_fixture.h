// Test support for the device-data queries and the handle: sample models (or
// variants of them compiled by dddc for the test) installed as the data file
// of a simulated printer, opened through the real handle.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cddd/cddd.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace dddqtest {

using Edits = std::vector<std::pair<std::string, std::string>>;

inline std::u16string wide(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(u"(null)"); }

class ModelTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    live_ = plat_LiveGlobalBlocks();
  }

  void TearDown() override {
    for (CdddHandle* h : handles_) cddd_Close(h);
    handles_.clear();
    EXPECT_EQ(plat_LiveGlobalBlocks(), live_) << "blocks left behind";
    for (HANDLE p : printers_) ClosePrinter(p);
    MachineTest::TearDown();
  }

  // Host path of a compiled sample file.
  static std::string sample(const std::string& file) { return ombrtest::buildDir() + "/share/" + file; }

  // Compiles a sample model with regular-expression edits of its description;
  // the folder holding the primary (and companion) file.
  std::string compile(const std::string& model, const Edits& edits) {
    std::ifstream in(std::string(OMBR_SOURCE_DIR) + "/models/" + model + ".yaml");
    std::stringstream text;
    text << in.rdbuf();
    std::string yaml = text.str();
    for (const auto& [pattern, replacement] : edits) {
      EXPECT_TRUE(std::regex_search(yaml, std::regex(pattern))) << "nothing to edit: " << pattern;
      yaml = std::regex_replace(yaml, std::regex(pattern), replacement);
    }
    std::string dir = root_ + "/models-" + std::to_string(++compiled_);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + model + ".yaml") << yaml;
    std::string cmd = ombrtest::buildDir() + "/bin/dddc '" + dir + "/" + model + ".yaml' -o '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return dir;
  }

  // Installs a printer whose data file is `dataFile`, copied with the other
  // host files into the driver directory; the printer is opened.
  HANDLE install(const std::string& name, const std::string& dataFile,
                 const std::vector<std::string>& hostFiles) {
    size_t before = plat_LiveGlobalBlocks();
    std::vector<const char*> copies;
    for (const std::string& f : hostFiles) copies.push_back(f.c_str());
    copies.push_back(nullptr);
    PlatPrinterSetup s{};
    s.name = name.c_str();
    s.driverFile = "OMBRGR.DLL";
    s.dataFile = dataFile.c_str();
    s.copyFiles = copies.data();
    EXPECT_TRUE(plat_InstallPrinter(&s));
    std::u16string wname(name.begin(), name.end());
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW((LPWSTR)wname.c_str(), &printer, nullptr));
    printers_.push_back(printer);
    live_ += plat_LiveGlobalBlocks() - before;  // what the printer itself holds
    return printer;
  }

  // Opens the device data of a printer; closed when the test ends.
  CdddHandle* open(HANDLE printer) {
    CdddHandle* h = cddd_Open(printer);
    EXPECT_NE(h, nullptr);
    if (h) handles_.push_back(h);
    return h;
  }

  CdddHandle* openColour() { return open(install("C35", "ombrc35.ddd", {sample("ombrc35.ddd")})); }
  CdddHandle* openMono() {
    return open(install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")}));
  }
  // A variant of the monochrome model (primary and companion).
  CdddHandle* openMonoVariant(const Edits& edits, const std::string& printer = "M28V") {
    std::string dir = compile("ombrm28", edits);
    return open(install(printer, "ombrm28.ddd", {dir + "/ombrm28.ddd", dir + "/ombrm28x.ddd"}));
  }

  // Closes a handle opened by open() before the test ends; its result.
  BOOL close(CdddHandle* h) {
    for (auto it = handles_.begin(); it != handles_.end(); ++it)
      if (*it == h) {
        handles_.erase(it);
        break;
      }
    return cddd_Close(h);
  }

  std::vector<CdddHandle*> handles_;
  std::vector<HANDLE> printers_;
  size_t live_ = 0;
  int compiled_ = 0;
};

}  // namespace dddqtest
