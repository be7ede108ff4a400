// The tools' output writer: whole outputs or none, never through anything
// but a regular file, nothing left behind on failure.
#include "toolio.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

class ToolOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ombr-toolio-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path at(const std::string& name) const { return dir_ / name; }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  fs::path dir_;
};

TEST_F(ToolOutput, WritesNewFilesAndReplacesOldOnes) {
  write(at("old.bin"), "former contents");
  ::chmod(at("old.bin").c_str(), 0640);
  std::string big(200000, 'x');
  EXPECT_EQ(toolio::writeOutputs({{at("new.bin"), "fresh"}, {at("old.bin"), big}}), "");
  EXPECT_EQ(read(at("new.bin")), "fresh");
  EXPECT_EQ(read(at("old.bin")), big);
  // The replaced file keeps its mode; the new one gets the process's mask.
  struct stat st;
  ASSERT_EQ(::stat(at("old.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_EQ(::stat(at("new.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
  EXPECT_EQ(names(), (std::set<std::string>{"new.bin", "old.bin"}));
  // An empty output is a file too.
  EXPECT_EQ(toolio::writeOutputs({{at("empty.bin"), ""}}), "");
  EXPECT_TRUE(fs::is_regular_file(at("empty.bin")));
  EXPECT_EQ(fs::file_size(at("empty.bin")), 0u);
}

TEST_F(ToolOutput, TargetsThatAreNotRegularFilesAreRefusedBeforeAnythingIsWritten) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_directory(at("folder"));
  fs::create_symlink("/dev/null", at("null"));
  write(at("real"), "kept");
  fs::create_symlink(at("real"), at("link"));
  for (const char* target : {"fifo", "folder", "null", "link"}) {
    SCOPED_TRACE(target);
    write(at("first"), "untouched");
    std::string error = toolio::writeOutputs({{at("first"), "changed"}, {at(target), "data"}});
    EXPECT_NE(error.find(at(target).string()), std::string::npos) << error;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // The pair is written whole or not at all.
    EXPECT_EQ(read(at("first")), "untouched");
    EXPECT_EQ(names(), (std::set<std::string>{"fifo", "folder", "null", "real", "link", "first"}));
  }
  EXPECT_EQ(fs::symlink_status(at("fifo")).type(), fs::file_type::fifo);
  EXPECT_EQ(fs::symlink_status(at("null")).type(), fs::file_type::symlink);
  EXPECT_EQ(read(at("real")), "kept");
}

TEST_F(ToolOutput, AFullDiskLosesNothing) {
  // The file-size limit stands in for a full disk: writes beyond it fail.
  toolio::reportFileSizeLimitAsError();
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  write(at("primary"), "former primary");
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error =
      toolio::writeOutputs({{at("primary"), "new primary"}, {at("companion"), std::string(5000, 'c')}});
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_NE(error.find(at("companion").string() + ": cannot be written: "), std::string::npos) << error;
  EXPECT_EQ(read(at("primary")), "former primary");
  EXPECT_EQ(names(), (std::set<std::string>{"primary"}));
}

// An output copied from a file larger than the copy's piece arrives whole;
// a source that cannot be read fails the write and leaves the target as it
// was.
TEST_F(ToolOutput, AnOutputCopiedFromAFileArrivesWholeOrNotAtAll) {
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = (char)(i * 7 + i / 4099);
  write(at("source"), big);
  EXPECT_EQ(toolio::copyToOutput(at("copy"), at("source")), "");
  EXPECT_EQ(read(at("copy")), big);
  write(at("target"), "kept");
  const std::string error = toolio::copyToOutput(at("target"), at("missing"));
  EXPECT_NE(error.find(at("missing").string() + ": cannot be read"), std::string::npos) << error;
  EXPECT_EQ(read(at("target")), "kept");
  EXPECT_EQ(names(), (std::set<std::string>{"source", "copy", "target"}));
}

TEST_F(ToolOutput, AMissingFolderIsReported) {
  std::string error = toolio::writeOutputs({{at("nowhere/file"), "data"}});
  EXPECT_NE(error.find(at("nowhere/file").string()), std::string::npos) << error;
  EXPECT_TRUE(names().empty());
}

TEST_F(ToolOutput, ReadingTakesRegularFilesOnly) {
  write(at("file"), "abc");
  std::vector<uint8_t> bytes;
  EXPECT_EQ(toolio::readRegularFile(at("file"), bytes), "");
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));
  fs::create_directory(at("folder"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  for (const char* name : {"folder", "fifo"}) {
    std::string error = toolio::readRegularFile(at(name), bytes);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << name << ": " << error;
  }
  EXPECT_NE(toolio::readRegularFile(at("missing"), bytes), "");
}

}  // namespace
