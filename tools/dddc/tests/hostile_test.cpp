// Descriptions and targets that try to make the compiler run away, write
// outside its folder or lose a file: each is refused with a message, and
// nothing is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "dddc.h"
#include "machine_fixture.h"

namespace {

namespace fs = std::filesystem;

const char kFile[] = "file: {name: M.DDD, version: \"M:1.0.0\", format: 0x400, model: M}\n";

std::string refusal(const std::string& yaml) {
  try {
    dddc::compileText(yaml);
  } catch (const dddc::CompileError& e) {
    return e.what();
  }
  return "(compiled)";
}

TEST(HostileDescription, AnAliasThatNamesItselfIsRefusedWithItsLine) {
  std::string e = refusal(std::string(kFile) + "x: &x [1, *x]\n");
  EXPECT_NE(e.find("line 2"), std::string::npos) << e;
  e = refusal(std::string(kFile) + "y:\n  z: &z {a: *z}\n");
  EXPECT_NE(e.find("line 3"), std::string::npos) << e;
}

TEST(HostileDescription, AliasesThatMultiplyAreRefusedBeforeTheyGrow) {
  // Ten lines that would expand to ten thousand million scalars.
  std::string yaml = std::string(kFile) + "b0: &b0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 10; ++i) {
    std::string prev = "*b" + std::to_string(i - 1);
    yaml += "b" + std::to_string(i) + ": &b" + std::to_string(i) + " [";
    for (int k = 0; k < 10; ++k) yaml += (k ? ", " : "") + prev;
    yaml += "]\n";
  }
  std::string e = refusal(yaml);
  EXPECT_NE(e.find("description, line "), std::string::npos) << e;
  EXPECT_NE(e.find("MB"), std::string::npos) << e;
}

TEST(HostileDescription, FileNamesArePlainNames) {
  for (const char* name : {"../up.ddd", "/tmp/abs.ddd", "sub/x.ddd", "a\\b.ddd", "..", ".", "c:x.ddd"}) {
    std::string e =
        refusal(std::string("file: {name: '") + name + "', version: \"M:1.0.0\", format: 0x400, model: M}\n");
    EXPECT_NE(e.find("file, name: \"" + std::string(name) + "\" is not a plain file name"), std::string::npos)
        << e;
    e = refusal(std::string("file: {name: M.DDD, companion: '") + name +
                "', version: \"M:1.0.0\", format: 0x400, model: M}\n");
    EXPECT_NE(e.find("file, companion: \"" + std::string(name) + "\" is not a plain file name"),
              std::string::npos)
        << e;
  }
  EXPECT_NO_THROW(
      dddc::compileText("file: {name: M.DDD, companion: MX.DDD, version: \"M:1.0.0\", format: 0x400, "
                        "model: M}\n"));
}

TEST(HostileDescription, HeaderBufferSizeMustBePositive) {
  for (const char* size : {"0", "-1", "-2147483648", "0x80000000"}) {
    std::string e = refusal(std::string(kFile) + "printer_info: {header_buffer_size: " + size + "}\n");
    EXPECT_NE(e.find("header_buffer_size"), std::string::npos) << size << ": " << e;
  }
  EXPECT_NO_THROW(dddc::compileText(std::string(kFile) + "printer_info: {header_buffer_size: 1}\n"));
}

TEST(HostileDescription, TextsAreStrictUtf8AndMissingCharactersAreNamedInHex) {
  // U+0100 has no place in code page 1252.
  std::string e = refusal("file: {name: M.DDD, version: \"M:1.0.0\", format: 0x400, model: \"\xC4\x80\"}\n");
  EXPECT_NE(e.find("character U+0100 has"), std::string::npos) << e;
  // An overlong "A", an encoded surrogate, a value above U+10FFFF.
  for (const char* bad : {"\xC1\x81", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    e = refusal(std::string("file: {name: M.DDD, version: \"M:1.0.0\", format: 0x400, model: \"") + bad +
                "\"}\n");
    EXPECT_NE(e.find("text is not UTF-8"), std::string::npos) << e;
  }
}

// The tool itself, run on a folder of its own.
class DddcTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ombr-dddc-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    out_ = dir_ / "out";
    fs::create_directory(out_);
    std::ofstream(dir_ / "pair.yaml")
        << "file: {name: P.DDD, companion: PX.DDD, version: \"P:1.0.0\", format: 0x400, "
           "model: P}\nprinter_info: {about_product: \""
        << std::string(3000, 'n') << "\"}\n";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Runs a shell command line with the tool's path in $DDDC; the exit code.
  int run(const std::string& line) {
    std::string cmd = "DDDC='" + ombrtest::buildDir() + "/bin/dddc'; cd '" + dir_.string() + "' && (" + line +
                      ") >'" + (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() + "'";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string text(const std::string& name) {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> outNames() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(out_)) names.insert(e.path().filename().string());
    return names;
  }
  fs::path dir_, out_;
};

TEST_F(DddcTool, APairIsWrittenWholeOrNotAtAll) {
  ASSERT_EQ(run("\"$DDDC\" pair.yaml -o out"), 0) << text("stderr");
  EXPECT_EQ(outNames(), (std::set<std::string>{"P.DDD", "PX.DDD"}));
  auto primary = fs::file_size(out_ / "P.DDD"), companion = fs::file_size(out_ / "PX.DDD");
  ASSERT_GT(primary, 3000u);
  // A disk that fills up (here: a file-size limit of 2 KB) loses nothing:
  // the former pair stays, no temporary file is left, and the tool says so.
  fs::remove(out_ / "PX.DDD");
  std::ofstream(out_ / "PX.DDD") << "old companion";
  EXPECT_EQ(run("ulimit -f 2; exec \"$DDDC\" pair.yaml -o out"), 1);
  EXPECT_NE(text("stderr").find("dddc: out/P.DDD: cannot be written: "), std::string::npos) << text("stderr");
  EXPECT_EQ(outNames(), (std::set<std::string>{"P.DDD", "PX.DDD"}));
  EXPECT_EQ(fs::file_size(out_ / "P.DDD"), primary);
  EXPECT_EQ(text("out/PX.DDD"), "old companion");
  (void)companion;
}

TEST_F(DddcTool, AFifoOrFolderIsNeverAnOutput) {
  ASSERT_EQ(::mkfifo((out_ / "PX.DDD").c_str(), 0600), 0);
  // Before, the tool opened the FIFO and waited for a reader for ever.
  EXPECT_EQ(run("timeout 20 \"$DDDC\" pair.yaml -o out"), 1);
  EXPECT_NE(text("stderr").find("dddc: out/PX.DDD: is not a regular file"), std::string::npos)
      << text("stderr");
  EXPECT_EQ(fs::symlink_status(out_ / "PX.DDD").type(), fs::file_type::fifo);
  EXPECT_EQ(outNames(), (std::set<std::string>{"PX.DDD"}));
  fs::remove(out_ / "PX.DDD");
  fs::create_directory(out_ / "P.DDD");
  EXPECT_EQ(run("\"$DDDC\" pair.yaml -o out"), 1);
  EXPECT_NE(text("stderr").find("is not a regular file"), std::string::npos) << text("stderr");
  EXPECT_EQ(outNames(), (std::set<std::string>{"P.DDD"}));
}

TEST_F(DddcTool, DumpOfAFolderOrOfAFileNamingAFolderEndsWithAMessage) {
  EXPECT_EQ(run("\"$DDDC\" --dump out"), 1);
  EXPECT_NE(text("stderr").find("dddc: out: is not a regular file"), std::string::npos) << text("stderr");
  ASSERT_EQ(run("\"$DDDC\" pair.yaml -o out"), 0) << text("stderr");
  for (const char* companion : {".", ".."}) {
    SCOPED_TRACE(companion);
    std::string yaml = std::string("file: {name: Q.DDD, companion: \"") + companion +
                       "\", version: \"Q:1.0.0\", format: 0x400, model: Q}\n";
    // Such a description is refused; a file whose header names "." is made by hand.
    std::fstream f(out_ / "P.DDD", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(160);
    f.write(companion, static_cast<std::streamsize>(std::strlen(companion) + 1));
    f.close();
    int rc = run("\"$DDDC\" --dump out/P.DDD");
    EXPECT_TRUE(rc == 0 || rc == 1) << rc << text("stderr");
    EXPECT_NE(text("stdout").find("file:"), std::string::npos) << text("stdout");
    EXPECT_NE(refusal(yaml).find("is not a plain file name"), std::string::npos);
  }
}

TEST_F(DddcTool, ACompanionNamedLikeItsPrimaryIsRefusedAndNothingIsWritten) {
  for (const char* companion : {"Q.DDD", "q.ddd"}) {
    SCOPED_TRACE(companion);
    std::ofstream(dir_ / "same.yaml") << "file: {name: Q.DDD, companion: " << companion
                                      << ", version: \"Q:1.0.0\", format: 0x400, model: Q}\n";
    EXPECT_EQ(run("\"$DDDC\" same.yaml -o out"), 1);
    EXPECT_NE(text("stderr").find("same.yaml: file, companion: \"" + std::string(companion) +
                                  "\" is the primary's own name \"Q.DDD\""),
              std::string::npos)
        << text("stderr");
    EXPECT_TRUE(outNames().empty());
  }
}

TEST_F(DddcTool, ErrorsOfTheDescriptionEndWithOne) {
  std::ofstream(dir_ / "cycle.yaml") << kFile << "x: &x [1, *x]\n";
  EXPECT_EQ(run("\"$DDDC\" cycle.yaml -o out"), 1);
  EXPECT_NE(text("stderr").find("cycle.yaml: description, line 2"), std::string::npos) << text("stderr");
  EXPECT_TRUE(outNames().empty());
}

}  // namespace
