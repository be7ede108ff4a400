// ombrkm4 runs inside the kernel graphics engine: of the platform's library
// it may import the engine's services alone, and it exports nothing but its
// entry point.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "machine_fixture.h"

namespace {

// The dynamic symbols of a library, defined or undefined, by name.
std::set<std::string> symbols(const std::string& lib, bool defined) {
  std::string cmd =
      std::string("nm -D ") + (defined ? "--defined-only " : "--undefined-only ") + "'" + lib + "'";
  std::set<std::string> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[1024];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    size_t sp = s.find_last_of(' ');
    std::string name = sp == std::string::npos ? s : s.substr(sp + 1);
    name = name.substr(0, name.find('@'));
    if (!name.empty()) out.insert(name);
  }
  EXPECT_EQ(pclose(p), 0) << cmd;
  return out;
}

bool isEngineService(const std::string& name) {
  return name.rfind("Eng", 0) == 0 || name.find("OBJ_") != std::string::npos;
}

TEST(Ombrkm4Imports, OnlyEngineServicesComeFromThePlatform) {
  const std::string lib = ombrtest::buildDir() + "/lib/";
  std::set<std::string> platform = symbols(lib + "libplatform.so", true);
  std::set<std::string> wanted = symbols(lib + "libombrkm4.so", false);
  ASSERT_FALSE(platform.empty());
  ASSERT_FALSE(wanted.empty());
  size_t engine = 0;
  for (const std::string& name : wanted) {
    if (!platform.count(name)) continue;
    EXPECT_TRUE(isEngineService(name)) << name << " is not an engine service";
    engine += isEngineService(name);
  }
  EXPECT_GT(engine, 10u);
}

TEST(Ombrkm4Imports, OnlyTheEntryPointIsExported) {
  const std::string lib = ombrtest::buildDir() + "/lib/libombrkm4.so";
  std::set<std::string> exported;
  for (const std::string& name : symbols(lib, true))
    if (name.rfind("OMBR", 0) != 0 && name.find('.') == std::string::npos) exported.insert(name);
  EXPECT_EQ(exported, std::set<std::string>{"DrvEnableDriver"});
}

}  // namespace
