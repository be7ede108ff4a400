// The tools in build/bin as a user meets them: --help on standard output
// with status 0, a usage error on standard error with status 2, a failure
// with status 1 and the path and reason on standard error; ombrprint leaves
// no temporary folder behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ombr-cli-XXXXXX";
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
  // Runs a tool of build/bin with its temporary folder inside the test's own.
  Outcome run(const std::string& tool, const std::string& args) {
    const std::string cmd = "TMPDIR='" + dir_ + "/tmp' '" + ombrtest::buildDir() + "/bin/" + tool + "' " +
                            args + " >'" + dir_ + "/out' 2>'" + dir_ + "/err' </dev/null";
    Outcome r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir_ + "/out");
    r.err = slurp(dir_ + "/err");
    return r;
  }
  bool tmpEmpty() const { return fs::is_empty(dir_ + "/tmp"); }
  std::string dir_;
};

const char* const kTools[] = {"dddc", "resbuild", "picgen", "ombrprint", "pxldump", "ombrbench"};

TEST_F(Tools, HelpGoesToStandardOutputWithStatusZero) {
  for (const char* tool : kTools) {
    SCOPED_TRACE(tool);
    Outcome r = run(tool, "--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: "), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Tools, AnUnknownOptionIsAUsageError) {
  for (const char* tool : kTools) {
    SCOPED_TRACE(tool);
    Outcome r = run(tool, "--no-such-option");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << r.err;
  }
  EXPECT_TRUE(tmpEmpty());
}

TEST_F(Tools, DddcTakesItsOptionsInAnyOrderAndNamesWhatFailed) {
  const std::string model = std::string(OMBR_SOURCE_DIR) + "/models/ombrm28.yaml";
  Outcome r = run("dddc", "-o '" + dir_ + "/a' '" + model + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  r = run("dddc", "'" + model + "' -o '" + dir_ + "/b'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir_ + "/a/ombrm28.ddd"), slurp(dir_ + "/b/ombrm28.ddd"));
  EXPECT_FALSE(slurp(dir_ + "/a/ombrm28.ddd").empty());

  r = run("dddc", "'" + model + "'");  // no output folder
  EXPECT_EQ(r.status, 2);
  r = run("dddc", "'" + dir_ + "/missing.yaml' -o '" + dir_ + "/c'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir_ + "/missing.yaml"), std::string::npos) << r.err;

  // A damaged file: what could be read on standard output, the damage and
  // the file's path on standard error.
  std::string bytes = slurp(dir_ + "/a/ombrm28.ddd");
  const std::string cut = dir_ + "/cut.ddd";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 400);
  r = run("dddc", "'" + cut + "' --dump");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("DAMAGED"), std::string::npos);
  EXPECT_NE(r.err.find(cut), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("DAMAGED"), std::string::npos) << r.err;
}

TEST_F(Tools, PxldumpNamesAFileItCannotRead) {
  Outcome r = run("pxldump", "'" + dir_ + "/missing.pxl'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir_ + "/missing.pxl"), std::string::npos) << r.err;
  r = run("pxldump", "");
  EXPECT_EQ(r.status, 2);
}

TEST_F(Tools, OmbrprintLeavesNoTemporaryFolderOnAnyExit) {
  Outcome r = run("ombrprint", "--pages 1 -o '" + dir_ + "/job.prn'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Job-control header"), std::string::npos);
  EXPECT_TRUE(tmpEmpty());

  r = run("ombrprint", "--build '" + dir_ + "/no-build'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir_ + "/no-build"), std::string::npos) << r.err;
  EXPECT_TRUE(tmpEmpty());

  // A build folder without the deliverables or device data.
  fs::create_directories(dir_ + "/empty/share");
  r = run("ombrprint", "--build '" + dir_ + "/empty' -o '" + dir_ + "/none.prn'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err, "");
  EXPECT_FALSE(fs::exists(dir_ + "/none.prn"));
  EXPECT_TRUE(tmpEmpty());

  r = run("ombrprint", "a b");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(tmpEmpty());
}

}  // namespace
