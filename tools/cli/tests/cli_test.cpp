// The tools in build/bin as a user meets them: --help on standard output
// with status 0; a usage error with status 2 and, on standard error, one
// line saying what was wrong and one pointing to --help; a missing,
// unreadable or unfit input with status 1 and the path and reason on
// standard error; ombrprint leaves no temporary folder behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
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

const char* const kTools[] = {"dddc",    "resbuild",  "picgen",    "ombrprint",
                              "pxldump", "ombrbench", "imagebench"};

// Standard error of a usage error: what was wrong, then the hint.
void expectUsageError(const Outcome& r, const std::string& tool, const std::string& says) {
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find(tool + ": "), 0u) << r.err;
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  const std::string hint = "\nTry '" + tool + " --help' for more information.\n";
  ASSERT_GE(r.err.size(), hint.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - hint.size()), hint) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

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
    expectUsageError(run(tool, "--no-such-option"), tool, "unknown option --no-such-option");
  }
  EXPECT_TRUE(tmpEmpty());
}

TEST_F(Tools, AUsageErrorSaysWhatWasWrong) {
  const std::string model = std::string(OMBR_SOURCE_DIR) + "/models/ombrm28.yaml";
  struct Case {
    const char* tool;
    std::string args;
    const char* says;
  } cases[] = {
      {"dddc", "'" + model + "'", "-o DIR is missing"},
      {"dddc", "-o", "-o needs the output folder"},
      {"dddc", "--dump", "--dump needs a device-data FILE"},
      {"resbuild", "x.yaml", "-o or --section-source is missing"},
      {"resbuild", "-o out.res", "a source (source.yaml) is expected"},
      {"picgen", "", "-o FOLDER is missing"},
      {"picgen", "extra", "unexpected argument extra"},
      {"pxldump", "", "a FILE is expected"},
      {"pxldump", "a b", "one FILE only"},
      {"ombrprint", "a b", "unexpected argument b"},
      {"ombrprint", "--pages 0", "--pages 0: 1 to 1000 pages"},
      {"ombrbench", "--runs 0", "--runs 0: 1 to 100"},
      {"imagebench", "--rounds abc", "--rounds abc: a number of rounds from 1 to 1000"},
      {"imagebench", "--rounds 0", "--rounds 0: a number of rounds from 1 to 1000"},
      {"imagebench", "--rounds", "--rounds needs a number of rounds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    expectUsageError(run(c.tool, c.args), c.tool, c.says);
  }
  EXPECT_TRUE(tmpEmpty());
}

TEST_F(Tools, AMissingOrUnfitInputFailsNamingIt) {
  const std::string missing = dir_ + "/missing.yaml";
  fs::create_directories(dir_ + "/folder");
  std::ofstream(dir_ + "/short.dm") << "not a DEVMODE";
  struct Case {
    const char* tool;
    std::string args;
    std::string file;
    const char* says;
  } cases[] = {
      {"dddc", "'" + missing + "' -o '" + dir_ + "/c'", missing, "No such file"},
      {"resbuild", "-o '" + dir_ + "/x.res' '" + missing + "'", missing, "cannot be read: No such file"},
      {"resbuild", "-o '" + dir_ + "/x.res' '" + dir_ + "/folder'", dir_ + "/folder", "is a folder"},
      {"pxldump", "'" + missing + "'", missing, "cannot be read"},
      {"ombrprint", "-o '" + dir_ + "/j.prn' '" + missing + "'", missing, "cannot be read: No such file"},
      {"ombrprint", "-o '" + dir_ + "/j.prn' '" + dir_ + "/folder'", dir_ + "/folder", "is a folder"},
      {"ombrprint", "-o '" + dir_ + "/j.prn' /dev/zero", "/dev/zero", "more than a drawing script can be"},
      {"ombrprint", "--devmode /dev/zero -o '" + dir_ + "/j.prn'", "/dev/zero",
       "more than a DEVMODE of this driver can be"},
      {"ombrprint", "--devmode '" + missing + "' -o '" + dir_ + "/j.prn'", missing, "cannot be read"},
      {"ombrprint", "--devmode '" + dir_ + "/short.dm' -o '" + dir_ + "/j.prn'", dir_ + "/short.dm",
       "not a DEVMODE of this driver"},
      {"ombrprint", "--stamp-bitmap '" + dir_ + "/missing.bmp' -o '" + dir_ + "/j.prn'",
       dir_ + "/missing.bmp", "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    Outcome r = run(c.tool, c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.find(std::string(c.tool) + ": "), 0u) << r.err;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/j.prn"));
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
