// The built deliverables of both builds: what they export, and how they load
// by their Windows names from an installed driver directory.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

struct Deliverable {
  const char* name;
  const char* mapFile;  // below the source tree
  const char16_t* resourceFile;
  const char* entry;  // exported entry point the loader calls, or null
};

constexpr Deliverable kDeliverables[] = {
    {"ombrui", "win2000/ombrui.map", u"ombrres.vzk", "DllInitialize"},
    {"ombrgr", "win2000/ombrgr.map", u"ombrres.vzk", "DllEntryPoint"},
    {"ombrmon", "win2000/ombrmon.map", u"ombrres.vzk", nullptr},
    {"ombrui4", "winnt4.0/ombrui4.map", u"ombrres4.vzk", "DllInitialize"},
    {"ombrkm4", "winnt4.0/ombrkm4.map", u"ombrres4.vzk", nullptr},
    {"ombrsp4", "winnt4.0/ombrsp4.map", u"ombrres4.vzk", "DllEntryPoint"},
};

// The names an export map makes global.
std::set<std::string> mapExports(const std::string& path) {
  std::ifstream in(path);
  std::set<std::string> names;
  std::string line;
  bool global = false;
  while (std::getline(in, line)) {
    std::string t;
    for (char c : line)
      if (!std::isspace((unsigned char)c)) t += c;
    if (t == "global:") global = true;
    if (t == "local:") global = false;
    if (global && !t.empty() && t.back() == ';') names.insert(t.substr(0, t.size() - 1));
  }
  return names;
}

std::set<std::string> definedDynamicSymbols(const std::string& lib) {
  std::set<std::string> names;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("nm -D --defined-only '" + lib + "'").c_str(), "r"), pclose);
  if (!p) return names;
  char buf[512];
  while (fgets(buf, sizeof buf, p.get())) {
    std::istringstream l(buf);
    std::string addr, type, name;
    if (l >> addr >> type >> name) names.insert(name);
  }
  return names;
}

TEST(Deliverables, ExportOnlyWhatTheirMapsList) {
  for (const auto& d : kDeliverables) {
    std::string lib = ombrtest::buildDir() + "/lib/lib" + d.name + ".so";
    auto allowed = mapExports(std::string(OMBR_SOURCE_DIR) + "/" + d.mapFile);
    ASSERT_FALSE(allowed.empty()) << d.mapFile;
    auto exported = definedDynamicSymbols(lib);
    for (const auto& s : exported) EXPECT_TRUE(allowed.count(s)) << d.name << " exports " << s;
    if (d.entry) {
      EXPECT_TRUE(exported.count(d.entry)) << d.name;
    }
  }
}

class DeliverableLoad : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(plat_InstallDriverFiles(kDir, ombrtest::buildDir().c_str()));
    plat_TakeEntryCalls();
  }
  static constexpr const char16_t* kDir = u"C:\\Windows\\system32\\spool\\DRIVERS\\W32X86\\3";
};

TEST_F(DeliverableLoad, EachLoadsByItsWindowsNameAndCarriesItsOwnStrings) {
  for (const auto& d : kDeliverables) {
    std::u16string path = std::u16string(kDir) + u"\\";
    for (const char* c = d.name; *c; ++c) path += (char16_t)*c;
    path += u".dll";
    HMODULE h = LoadLibraryW(path.c_str());
    ASSERT_NE(h, nullptr) << d.name << " error " << GetLastError();

    WCHAR buf[MAX_PATH];
    ASSERT_EQ(GetModuleFileNameW(h, buf, MAX_PATH), path.size());
    EXPECT_EQ(std::u16string(buf), path);
    ASSERT_GT(LoadStringW(h, 32767, buf, MAX_PATH), 0) << d.name;
    EXPECT_EQ(std::u16string(buf), d.resourceFile);
    ASSERT_GT(LoadStringW(h, 32766, buf, MAX_PATH), 0) << d.name;
    EXPECT_EQ(std::u16string(buf), u"ombrmon.dll");

    // Its own exports only, never those of the libraries it links.
    EXPECT_EQ(GetProcAddress(h, "GlobalAlloc"), nullptr);
    if (d.entry) {
      EXPECT_NE(GetProcAddress(h, d.entry), nullptr);
    }

    EXPECT_TRUE(FreeLibrary(h));
    auto calls = plat_TakeEntryCalls();
    if (d.entry) {
      ASSERT_EQ(calls.size(), 2u) << d.name;
      EXPECT_EQ(calls[0].reason, 1u);
      EXPECT_EQ(calls[1].reason, 0u);
    } else {
      EXPECT_TRUE(calls.empty()) << d.name;
    }
  }
}

TEST_F(DeliverableLoad, SecondLoadSharesTheModuleAndDetachComesWithTheLastRelease) {
  std::u16string path = std::u16string(kDir) + u"\\OMBRUI.DLL";
  HMODULE a = LoadLibraryW(path.c_str());
  HMODULE b = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetModuleHandleW(u"ombrui.dll"), a);
  // A data-only load of the same file is a module of its own, without entry call.
  HMODULE data = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data, a);
  EXPECT_EQ(GetProcAddress(data, "DllInitialize"), nullptr);
  WCHAR name[32];
  EXPECT_GT(LoadStringW(data, 32767, name, 32), 0);
  FreeLibrary(data);

  FreeLibrary(a);
  EXPECT_EQ(plat_TakeEntryCalls().size(), 1u);  // attach only
  FreeLibrary(b);
  auto calls = plat_TakeEntryCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].reason, 0u);
  EXPECT_EQ(GetModuleHandleW(u"ombrui.dll"), nullptr);
}

}  // namespace
