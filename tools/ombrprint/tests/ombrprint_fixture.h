// The print harness as a user runs it, for its tests: a fresh working folder
// per test, ombrprint run there with its output and status caught, scripts
// written there and jobs read back with the strict PCL XL reader.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "pxl_decoder.h"

namespace ombrprinttest {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

class Ombrprint : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ombr-print-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ + "/tmp");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  Outcome run(const std::string& args) {
    const std::string cmd = "cd '" + dir_ + "' && TMPDIR='" + dir_ + "/tmp' '" + ombrtest::buildDir() +
                            "/bin/ombrprint' " + args + " >'" + dir_ + "/out' 2>'" + dir_ +
                            "/err' </dev/null";
    Outcome r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir_ + "/out");
    r.err = slurp(dir_ + "/err");
    return r;
  }
  std::string script(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  // Decodes a job file; fails the test when the reader refuses it.
  pxl::Result decode(const std::string& path) {
    const std::string bytes = slurp(path);
    pxl::Result r = pxl::decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(r.ok) << r.describe();
    return r;
  }
  std::string dir_;
};

}  // namespace ombrprinttest
