// resbuild end to end: YAML source -> container file -> read back through the
// platform's resource functions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

namespace fs = std::filesystem;

class ResbuildTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    dir_ = plat_HostPath("C:\\src");
    fs::create_directories(dir_);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
  void writeBytes(const std::string& name, const std::vector<uint8_t>& b) {
    std::ofstream(dir_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  int build(const std::string& src, const std::string& out = "out.vzk") {
    std::string cmd = ombrtest::buildDir() + "/bin/resbuild -o '" + dir_ + "/" + out + "' '" + dir_ + "/" +
                      src + "' 2>'" + dir_ + "/errors.txt'";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string errors() {
    std::ifstream in(dir_ + "/errors.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  HMODULE load() { return LoadLibraryExW(u"C:\\src\\out.vzk", nullptr, DONT_RESOLVE_DLL_REFERENCES); }
  std::vector<uint8_t> resource(HMODULE h, WORD type, WORD name) {
    HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(name), MAKEINTRESOURCEW(type));
    if (!r) return {};
    auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(h, r)));
    return std::vector<uint8_t>(p, p + SizeofResource(h, r));
  }
  std::string dir_;
};

std::u16string loadString(HMODULE h, UINT id) {
  WCHAR buf[100];
  int n = LoadStringW(h, id, buf, 100);
  return std::u16string(buf, n > 0 ? n : 0);
}

TEST_F(ResbuildTest, EveryKindOfResourceReadsBack) {
  // A 1x1 24-bit picture: file header, 40-byte info header, one padded row.
  std::vector<uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40,   0,    0,    0, 1, 0,
                              0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,    0,    0,    0, 0, 0,
                              0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0x11, 0x22, 0x33, 0};
  writeBytes("dot.bmp", bmp);
  // An icon file with one 4-byte "image" at offset 22.
  std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0,  16, 16, 0, 0, 1, 0, 32,
                              0, 4, 0, 0, 0, 22, 0,  0,  0, 9, 8, 7, 6};
  writeBytes("app.ico", ico);
  write("more.yaml", "strings:\n  16: \"Sixteen\"\n");
  write("res.yaml", R"(
include: [more.yaml]
strings:
  0: "Zero"
  15: "Fifteen"
  9377: "Grüße 日本 𝄞"
  65535: "Last"
dialogs:
  100:
    caption: "Options"
    style: 0x80C80000
    rect: [0, 0, 200, 100]
    font: {name: "Sans", size: 8}
    controls:
      - {id: 1001, class: BUTTON, text: "OK", style: 0x50010001, rect: [10, 80, 50, 14]}
      - {id: -1, class: STATIC, rect: [10, 10, 100, 8]}
bitmaps:
  7: dot.bmp
icons:
  3: app.ico
data:
  - {type: 260, name: 6, hex: "DE AD be ef 01"}
  - {type: 10, name: 1, text: "abc"}
)");
  ASSERT_EQ(build("res.yaml"), 0) << errors();
  HMODULE h = load();
  ASSERT_NE(h, nullptr);

  EXPECT_EQ(loadString(h, 0), u"Zero");
  EXPECT_EQ(loadString(h, 15), u"Fifteen");
  EXPECT_EQ(loadString(h, 16), u"Sixteen");
  EXPECT_EQ(loadString(h, 9377), u"Grüße 日本 \U0001D11E");
  EXPECT_EQ(loadString(h, 65535), u"Last");
  EXPECT_EQ(loadString(h, 1), u"");

  // Block 1 holds strings 0..15: sixteen length-prefixed slots, empty ones 0.
  auto block = resource(h, 6, 1);
  ASSERT_EQ(block.size(), 2 + 8 + 14 * 2 + 2 + 14u);
  EXPECT_EQ(block[0], 4);
  EXPECT_EQ(std::memcmp(&block[2], u"Zero", 8), 0);
  EXPECT_EQ(block.size() % 2, 0u);

  EXPECT_EQ(resource(h, 260, 6), (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF, 0x01}));
  EXPECT_EQ(resource(h, 10, 1), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(resource(h, 2, 7), std::vector<uint8_t>(bmp.begin() + 14, bmp.end()));
  EXPECT_EQ(resource(h, 3, 3), (std::vector<uint8_t>{9, 8, 7, 6}));

  // Dialog: style, exstyle, rect, control count, font size, caption, font name.
  auto dlg = resource(h, 5, 100);
  ASSERT_GE(dlg.size(), 20u);
  uint32_t style;
  int16_t rect[4];
  uint16_t count, fontSize;
  std::memcpy(&style, &dlg[0], 4);
  std::memcpy(rect, &dlg[8], 8);
  std::memcpy(&count, &dlg[16], 2);
  std::memcpy(&fontSize, &dlg[18], 2);
  EXPECT_EQ(style, 0x80C80000u);
  EXPECT_EQ(rect[2], 200);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(fontSize, 8);
  size_t pos = 20;
  auto text = [&]() {
    uint16_t n;
    std::memcpy(&n, &dlg.at(pos), 2);
    std::u16string s(n, u'\0');
    // An empty text may end the template, so its characters start at the end.
    std::memcpy(s.data(), dlg.data() + pos + 2, n * 2);
    pos += 2 + n * 2;
    return s;
  };
  EXPECT_EQ(text(), u"Options");
  EXPECT_EQ(text(), u"Sans");
  int32_t id;
  std::memcpy(&id, &dlg[pos], 4);
  EXPECT_EQ(id, 1001);
  pos += 4 + 4 + 4 + 8;
  EXPECT_EQ(text(), u"BUTTON");
  EXPECT_EQ(text(), u"OK");
  std::memcpy(&id, &dlg[pos], 4);
  EXPECT_EQ(id, -1);
  pos += 20;
  EXPECT_EQ(text(), u"STATIC");
  EXPECT_EQ(text(), u"");
  EXPECT_EQ(pos, dlg.size());
  FreeLibrary(h);
}

TEST_F(ResbuildTest, BadSourcesAreRefusedWithoutOutput) {
  struct Case {
    const char* what;
    const char* yaml;
  } cases[] = {
      {"number given twice", "strings:\n  5: a\n  0x5: b\n"},
      {"number not a number", "strings:\n  five: a\n"},
      {"string number too large", "strings:\n  65536: a\n"},
      {"negative number", "strings:\n  -1: a\n"},
      {"unknown section", "menus: {}\n"},
      {"strings not a map", "strings: [a, b]\n"},
      {"include cycle", "include: [bad.yaml]\n"},
      {"missing include", "include: [nothere.yaml]\n"},
      {"missing bitmap file", "bitmaps:\n  1: nothere.bmp\n"},
      {"odd hex", "data:\n  - {type: 260, name: 6, hex: \"abc\"}\n"},
      {"data without content", "data:\n  - {type: 260, name: 6}\n"},
      {"dialog rect of three", "dialogs:\n  1: {rect: [1, 2, 3]}\n"},
      {"control without class", "dialogs:\n  1: {rect: [0,0,1,1], controls: [{id: 1, rect: [0,0,1,1]}]}\n"},
      {"coordinate too large", "dialogs:\n  1: {rect: [0, 0, 40000, 1]}\n"},
      {"string block also as data", "strings:\n  1: a\ndata:\n  - {type: 6, name: 1, text: x}\n"},
      {"not YAML", "strings: [\n"},
      {"overlong UTF-8", "strings:\n  1: \"\xC1\x81\"\n"},
      {"overlong UTF-8 of three bytes", "strings:\n  1: \"\xE0\x81\x81\"\n"},
      {"encoded surrogate", "strings:\n  1: \"\xED\xA0\x80\"\n"},
      {"above U+10FFFF", "strings:\n  1: \"\xF4\x90\x80\x80\"\n"},
      {"bitmap that is a folder", "bitmaps:\n  1: sub\n"},
      {"data file that is a folder", "data:\n  - {type: 260, name: 6, file: sub}\n"},
      {"unknown style name", "dialogs:\n  1: {style: \"WS_CHILD | WS_NOSUCH\", rect: [0, 0, 1, 1]}\n"},
      {"empty style part", "dialogs:\n  1: {style: \"WS_CHILD || 4\", rect: [0, 0, 1, 1]}\n"},
      {"style number too large", "dialogs:\n  1: {style: \"0x100000000\", rect: [0, 0, 1, 1]}\n"},
  };
  fs::create_directories(dir_ + "/sub");
  for (auto& c : cases) {
    write("bad.yaml", c.yaml);
    fs::remove(dir_ + "/out.vzk");
    EXPECT_EQ(build("bad.yaml"), 1) << c.what;
    EXPECT_FALSE(fs::exists(dir_ + "/out.vzk")) << c.what;
    EXPECT_NE(errors().find("bad.yaml"), std::string::npos) << c.what << ": " << errors();
  }
}

TEST_F(ResbuildTest, BadUtf8IsRefusedWithItsLine) {
  write("bad.yaml", "strings:\n  1: \"fine\"\n  2: \"\xED\xA0\x80\"\n");
  EXPECT_EQ(build("bad.yaml"), 1);
  EXPECT_NE(errors().find("bad.yaml:3: text is not UTF-8"), std::string::npos) << errors();
}

TEST_F(ResbuildTest, TargetsThatAreNotRegularFilesAreLeftAlone) {
  write("res.yaml", "strings:\n  1: \"one\"\n");
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  EXPECT_EQ(build("res.yaml", "fifo"), 1);
  EXPECT_NE(errors().find(dir_ + "/fifo: is not a regular file"), std::string::npos) << errors();
  EXPECT_EQ(fs::symlink_status(dir_ + "/fifo").type(), fs::file_type::fifo);
  EXPECT_EQ(build("res.yaml", "nowhere/out.vzk"), 1);
  EXPECT_NE(errors().find(dir_ + "/nowhere/out.vzk"), std::string::npos) << errors();
  // Nothing but what the test made is left in the folder.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"res.yaml", "fifo", "errors.txt"}));
}

TEST_F(ResbuildTest, AModuleWithoutStringsOfItsOwnIsRefused) {
  write("empty.yaml", "# nothing\n");
  write("data.yaml", "data:\n  - {type: 260, name: 6, hex: \"01\"}\n");
  for (const char* src : {"empty.yaml", "data.yaml"}) {
    std::string cmd = ombrtest::buildDir() + "/bin/resbuild --section-source '" + dir_ + "/mod.cpp' '" +
                      dir_ + "/" + src + "' 2>'" + dir_ + "/errors.txt'";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1) << src;
    EXPECT_NE(errors().find(std::string(src) + ": no strings"), std::string::npos) << errors();
    EXPECT_FALSE(fs::exists(dir_ + "/mod.cpp")) << src;
  }
  // A container file alone may hold data only.
  EXPECT_EQ(build("data.yaml"), 0) << errors();
}

TEST_F(ResbuildTest, StylesMayBeNamed) {
  write("res.yaml", R"(
dialogs:
  7:
    style: "WS_POPUP | DS_MODALFRAME | 0x4"
    rect: [0, 0, 10, 10]
    controls:
      - {id: 1, class: BUTTON, style: "WS_TABSTOP | BS_AUTOCHECKBOX", exstyle: WS_EX_CLIENTEDGE, rect: [0, 0, 5, 5]}
)");
  ASSERT_EQ(build("res.yaml"), 0) << errors();
  HMODULE h = load();
  ASSERT_NE(h, nullptr);
  std::vector<uint8_t> dlg = resource(h, 5, 7);
  ASSERT_GE(dlg.size(), 20u);
  uint32_t style, ctlStyle, ctlEx;
  std::memcpy(&style, &dlg[0], 4);
  EXPECT_EQ(style, 0x80000084u);
  // Header (20 bytes), empty caption and font name (2 + 2), then the control: id, style, exstyle.
  std::memcpy(&ctlStyle, &dlg[28], 4);
  std::memcpy(&ctlEx, &dlg[32], 4);
  EXPECT_EQ(ctlStyle, 0x00010003u);
  EXPECT_EQ(ctlEx, 0x00000200u);
  FreeLibrary(h);
}

TEST_F(ResbuildTest, SectionSourcePlacesTheContainerInItsOwnSection) {
  write("mod.yaml", "strings:\n  32767: \"ombrres.vzk\"\n");
  std::string cmd =
      ombrtest::buildDir() + "/bin/resbuild --section-source '" + dir_ + "/mod.cpp' '" + dir_ + "/mod.yaml'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir_ + "/mod.cpp");
  std::string src(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(src.find(".pushsection .rsrc"), std::string::npos);
  EXPECT_NE(src.find(".byte 79,77,82,67"), std::string::npos);  // the container's magic
}

}  // namespace
