// The print harness run as a user runs it: what it prints, and how it ends
// when its temporary folder is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine_fixture.h"

namespace {

namespace fs = std::filesystem;

class PrintJobTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ombr-printjob-test-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  int run(const std::string& env, std::string out = {}) {
    if (out.empty()) out = (dir_ / "stdout").string();
    std::string cmd = env + " '" + ombrtest::buildDir() + "/bin/printjob' '" + ombrtest::buildDir() + "' >'" +
                      out + "' 2>'" + (dir_ / "stderr").string() + "'";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string text(const std::string& name) {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(PrintJobTool, PrintsTheHeaderAndLeavesNothingBehind) {
  fs::create_directory(dir_ / "tmp");
  ASSERT_EQ(run("TMPDIR='" + (dir_ / "tmp").string() + "'"), 0) << text("stderr");
  EXPECT_NE(text("stdout").find("---- job-control header ----"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(PrintJobTool, AMissingTemporaryFolderEndsWithAMessage) {
  EXPECT_EQ(run("TMPDIR='" + (dir_ / "missing").string() + "'"), 1);
  EXPECT_EQ(text("stderr").rfind("printjob: ", 0), 0u) << text("stderr");
}

TEST_F(PrintJobTool, OutputThatCannotBeWrittenEndsWithOne) {
  EXPECT_EQ(run("", "/dev/full"), 1);
  EXPECT_NE(text("stderr").find("standard output cannot be written"), std::string::npos) << text("stderr");
}

}  // namespace
