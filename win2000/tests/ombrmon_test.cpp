// libombrmon.so on its own: loaded with dlopen, reached only through its two
// exported entry points, it must answer the accessor's whole contract.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"
#include "settings/testsupport/accessor_cases.h"

namespace {

void* openOmbrmon() {
  static void* handle = [] {
    const std::string path = ombrtest::buildDir() + "/lib/libombrmon.so";
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }();
  return handle;
}

ombrtest::AccessorEntry exported() {
  void* h = openOmbrmon();
  if (!h) return {nullptr, nullptr};
  return {reinterpret_cast<PFN_dma_GetValue>(dlsym(h, "dma_GetValue")),
          reinterpret_cast<PFN_dma_SetValue>(dlsym(h, "dma_SetValue"))};
}

}  // namespace

TEST(Ombrmon, ExportsExactlyTheTwoEntryPoints) {
  void* h = openOmbrmon();
  ASSERT_NE(h, nullptr) << dlerror();
  EXPECT_NE(dlsym(h, "dma_GetValue"), nullptr);
  EXPECT_NE(dlsym(h, "dma_SetValue"), nullptr);
  // Every defined dynamic symbol of the library.
  const std::string cmd = "nm -D --defined-only " + ombrtest::buildDir() + "/lib/libombrmon.so";
  FILE* nm = popen(cmd.c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> functions;
  char line[512];
  while (fgets(line, sizeof line, nm)) {
    char kind = 0;
    char name[400] = {};
    if (sscanf(line, "%*s %c %399s", &kind, name) == 2 &&
        (kind == 'T' || kind == 'D' || kind == 'B' || kind == 'R' || kind == 'W')) {
      functions.insert(name);
    }
  }
  EXPECT_EQ(pclose(nm), 0);
  EXPECT_EQ(functions, (std::set<std::string>{"dma_GetValue", "dma_SetValue"}));
}

// The printer-interface DLLs and the spooler-side DLL load the library from
// their driver directory at process attach and release it at detach.
class OmbrmonUsers : public ombrtest::MachineTest {};

TEST_F(OmbrmonUsers, LoadedAtAttachAndReleasedAtDetach) {
  const std::u16string dir = u"C:\\Drivers\\ombr";
  ASSERT_TRUE(plat_InstallDriverFiles(dir.c_str(), ombrtest::buildDir().c_str()));
  std::vector<HMODULE> users;
  DWORD expected = 0;
  for (const char16_t* dll : {u"ombrui.dll", u"ombrui4.dll", u"ombrsp4.dll"}) {
    HMODULE user = LoadLibraryW((dir + u"\\" + dll).c_str());
    ASSERT_NE(user, nullptr) << GetLastError();
    users.push_back(user);
    HMODULE library = GetModuleHandleW(u"ombrmon.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(plat_ModuleRefCount(library), ++expected);
    WCHAR path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(library, path, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(path), dir + u"\\ombrmon.dll");
  }
  for (HMODULE user : users) EXPECT_TRUE(FreeLibrary(user));
  EXPECT_EQ(GetModuleHandleW(u"ombrmon.dll"), nullptr);
}

using ombrtest::AccessorCases;
INSTANTIATE_TEST_SUITE_P(Exported, AccessorCases, ::testing::Values(exported()));
